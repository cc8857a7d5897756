#pragma once
// Sorting a search's keys here rather than in SQLite: the values of the ORDER BY
// terms are folded once per row instead of once per comparison, and a large table
// is searched in parts at once, each by a connection of its own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/jetsql.h"

struct sqlite3;

namespace db::internal {

struct KeyScan {
    std::string sql;  // each row: `arity` rowids, then one value per term
    int arity = 1;
    // Found whole on the caller's connection when it cannot be split (otherwise the
    // caller reads its keys in order as it would without a scan).
    bool wholeToo = true;
    std::vector<jet::Translation::OrderTerm> terms;
    // Splitting the scan (see jet::Translation::scanSplit); `path` is the file for
    // the connections that search the parts: empty when they would not see what
    // the caller's connection sees (a transaction, a file held exclusively).
    std::string split, splitTable, splitCount;
    std::string path;
    // Finding the rows in a search text's blocks instead (see
    // jet::Translation::blockSql); arity 1. Then split by blocks.
    std::string blockSql, termSql;
    std::vector<int> blockKept, blockKeys;
    int blockKeptColumns = 0;
};

// Runs the scan and returns the rowids, `arity` a row, in the order SQLite's ORDER
// BY of the terms gives: Null first, numbers, then texts (folded for text terms,
// bytes otherwise), then blobs; a DESC term reversed; `bytes` terms then compared
// byte-wise; rows equal in all of that by their rowids. `rowsRead` grows by the
// rows the scan returned. Nothing when the scan was not split and not wholeToo.
std::optional<std::vector<std::int64_t>> sortedKeys(sqlite3* db, const KeyScan& scan, long long& rowsRead);

// The rowid span from which a scan is split (tests set it low).
void setScanSplitMinimum(long long rows);
// The number of parts a split scan makes; 0 (the default): one a processor, up to 8.
void setScanParts(int parts);

}  // namespace db::internal
