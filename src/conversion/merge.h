#pragma once
// Merging one data file of this version into another of the same kind.
//
// The source is attached read-only to the destination's connection and every
// ticked table is appended with one INSERT ... SELECT over the columns both files
// share (both are at the current version first), origin numbers (識別ID) raised
// by the conversion number n (above every origin number of the destination) and
// the display order of free-item names and saved searches moved past the
// destination's own.
// All tables, the 最新発番 refresh and the コンバート情報 row are written in one
// transaction: a failure leaves the destination as it was and names the table.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "common/sides.h"

namespace db {
class Connection;
}

namespace conversion {

// Which display order a table's 順位 follows after the merge.
enum class OrderShift { None, FreeItemNames, SavedSearches };

// One table of a side's merge list, in merge order (the index of its option box).
struct MergeTable {
    QString table;            // as the schema spells it
    QString caption;          // the option box's caption
    QString status;           // the progress caption while it is copied
    QStringList raised;       // origin-number columns raised by n
    OrderShift order = OrderShift::None;
    QString hatsubanColumn;   // its column in 最新発番 (empty: none)
    QString hatsubanFrom;     // the column whose largest value goes there (empty: the row ID)
};

// What differs between the customer and the repair merge.
struct MergeSide {
    common::Side kind = common::Side::Customer;
    std::vector<MergeTable> tables;
    // The order in which the 最新発番 columns are refreshed (indexes into tables).
    std::vector<int> refreshOrder;
    // Index of the 自社 box (the shop's own details), or -1 when the side has none.
    int companyBox = -1;
    QString companyStatus;
    QString finishStatus;     // shown while the numbering is refreshed (may be empty)
};

const MergeSide& customerMerge();
const MergeSide& repairMerge();

struct MergeRequest {
    QString sourcePath;       // the source data file (only read)
    QString password;         // the database password the source must match
    qint64 sourceNo = 0;      // the catalogue's [No] of the source
    QString sourceName;       // the source's data name
    std::vector<bool> ticked; // per box of the side's list (missing = not ticked)
    std::function<void(const QString&)> progress;  // the status caption, per step
};

struct MergeResult {
    bool ok = false;
    int conversionNo = 0;     // n of this merge (also on failure: the one it tried)
    QString failedTable;      // the table whose step failed (empty: another step)
    QString message;          // in the program's words, for the message box
};

// Runs the whole merge into `destination` (open, outside any transaction).
MergeResult mergeDataFile(const MergeSide& side, db::Connection& destination, const MergeRequest& request);

}  // namespace conversion
