#pragma once
// Sorting a search's keys here rather than in SQLite: the values of the ORDER BY
// terms are folded once per row instead of once per comparison, and a large table
// is searched in parts at once, each by a connection of its own.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/internal.h"
#include "platform/db/jetsql.h"
#include "platform/db/openfiles.h"
#include "platform/db/value.h"

struct sqlite3;

namespace db::internal {

struct KeyScan {
    std::string sql;  // each row: `arity` rowids, then one value per term
    // The query's own values (?1..?n in sql and splitCount).
    std::vector<Value> params;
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
    std::string blockSql, termSql, blockStaleSql, blockRowsSql, blockMarkSql;
    std::vector<int> blockKept, blockKeys;
    int blockKeptColumns = 0;
    // The connections that search the parts, kept by the caller's connection; none:
    // each part opens one for the search.
    class SearchParts* parts = nullptr;
    // Read in pieces (a report's rows): the rows are found by ranges of `split`'s
    // values (column splitKey of a row of `sql`), each range one short read of the
    // file, ended once it has read for pieceTime() at the next change of that value,
    // so that another user's save never waits for the whole scan. The same query even
    // where an index would give the rows in order, and on the caller's connection
    // when the table is too small to split. A row is found by its rowid, which no save
    // changes: each row is found once, with its values at the moment of its piece,
    // whatever is saved meanwhile (a row added meanwhile may or may not be found).
    // Without `split` (outer joins) the scan is one read.
    bool inPieces = false;
    // Also in pieces where the search is not split in parts (a report's levels); when
    // false (a window's lists) such a search stays the one read an index makes quick.
    bool unsplitInPieces = true;
    int splitKey = 0;
};

// Read-only connections to one file that search its parts, kept between searches
// with what they have read (the schema, the pages in their caches), so that a search
// in parts starts where the last one left off instead of opening and reading the
// file anew. Closed when this goes (with the connection that keeps it).
class SearchParts {
public:
    explicit SearchParts(std::string path);
    ~SearchParts();
    SearchParts(const SearchParts&) = delete;
    SearchParts& operator=(const SearchParts&) = delete;
    // A connection for part `part` (the one that searched that part last time, when
    // it is free), or null when the file cannot be opened.
    sqlite3* take(int part);
    void give(sqlite3* db);

private:
    struct Slot {
        sqlite3* db = nullptr;
        bool busy = false;
    };
    std::string path_;
    // The file, held while its connections are open (openfiles.h).
    HeldFile file_;
    std::mutex mutex_;
    std::vector<Slot> slots_;
};

// Runs the scan and returns the rowids, `arity` a row, in the order SQLite's ORDER
// BY of the terms gives: Null first, numbers, then texts (folded for text terms,
// bytes otherwise), then blobs; a DESC term reversed; `bytes` terms then compared
// byte-wise; rows equal in all of that by their rowids. `rowsRead` grows by the
// rows the scan returned. Nothing when the scan was not split and not wholeToo.
// Blocks found not to read as blocks, or missing where rows are, are marked stale on
// db (when it can write) so that the next open makes them again.
std::optional<std::vector<std::int64_t>> sortedKeys(sqlite3* db, const KeyScan& scan, long long& rowsRead);

// Runs for each row a key read reads while it holds the file's read lock (tests: a
// read slower than another user's lock wait). See db::testing::setKeyRowHook.
std::function<void()>& keyRowHook();

// The rowid span from which a scan is split (tests set it low).
void setScanSplitMinimum(long long rows);
// The number of parts a split scan makes; 0 (the default): one a processor this
// process may run on, up to 8, and fewer on a smaller table (a part of at least half
// the split's minimum).
void setScanParts(int parts);

}  // namespace db::internal
