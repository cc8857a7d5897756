#pragma once
// Importing a data file of the previous version of the program (ヴァルロ２, a Jet
// 4.0 database read through mdb::Reader) into a new data file of this version.
//
// The old file is read whole and mapped into the new file's rows before anything
// is made; then the new file is copied from the side's template under a hidden
// name (db::NewFileBuild) and filled in one transaction: every imported row keeps
// its old business number with origin number (識別ID) 0, the AutoNumber sequences
// are raised past the highest imported numbers, and 最新発番 is set. Only then
// does the file take its data name and get its catalogue row; any failure of the
// file removes it and leaves no catalogue row.
//
// Odd old values do not stop the import: a date with a time keeps its date, a
// text longer than its column is cut (and kept whole in the row's 備考 where it
// has one), a row with an unusable ID or without its parent is left out. Such
// rows are counted in the closing message and listed in a text file beside the
// new data file (<name>_コンバート一覧.txt).
//
//   conversion::ImportRequest r{common::Side::Customer, folder, "店A", oldPass, "店A"};
//   r.status = [&](const QString& s) { label->setText(s); };
//   const conversion::ImportResult res = conversion::importPreviousVersion(r);
//   if (!res.ok) show(res.message);
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "common/sides.h"
#include "platform/db/value.h"

namespace mdb {
class Reader;
}

namespace conversion {

// ---- the previous installation ------------------------------------------------

// One data file named by the previous version's catalogue.
struct PreviousDataFile {
    QString no;            // its number there (使用者No / 修理No), as text
    QString name;          // its data name (使用者名 / 修理名)
    QString lockPassword;  // as the previous version kept it (in the clear), at most
                           // its first ten characters; "" when it has none
};

// The customer (使用者) or repair (修理) data files of the previous version's
// catalogue main.mdb in `installFolder` (found in any letter case), in the order
// the table holds them. Throws db::Error with a description for the user.
std::vector<PreviousDataFile> previousDataFiles(common::Side side, const QString& installFolder);

// The previous version's data file of a data name: varlt/<name>.mdb (customer) or
// care/<name>.mdb (repair) in `installFolder`, in any letter case; "" when missing.
QString previousDataFilePath(common::Side side, const QString& installFolder, const QString& dataName);

// ---- the new data name ----------------------------------------------------------

enum class NameProblem {
    None,
    Empty,       // "データ名は空白禁止です。"
    Characters,  // a character a file name cannot hold, or dots alone
    Clash        // a catalogue row of the side, or a file (or its journal) in the
                 // side's folder, of that name in any letter case
};
NameProblem checkNewDataName(common::Side side, const QString& name);
// The words that tell the user of a problem ("" for None).
QString nameProblemText(NameProblem problem);

// ---- the mapping ----------------------------------------------------------------

// The rows one table of the new file receives. 更新日時 is stamped when written.
struct NewTable {
    QString table;        // as the schema spells it
    QString part;         // its name in the status caption "データを書き込み中（…）"
    QString idColumn;     // the column that names a row in a failure's message
    QStringList columns;
    QList<QList<db::Value>> rows;
    bool overwritesRowOne = false;  // 自社: the template's row 自社ID = 1 takes the one row
};

// One old row the import brought over changed, or left out: a line of the list
// saved beside the new data file.
struct ImportNote {
    QString table;     // the old file's table
    QString oldId;     // the row's ID there (as it was; "" when it had none)
    QString column;    // the column concerned ("" for the whole row)
    QString oldValue;  // its value there
    QString done;      // what was done, in the program's words
    bool leftOut = false;
};

// The new file's rows in the order they are written, mapped from the previous
// version's customer or repair data file. A row that cannot be written at all
// (an ID that is empty or no number, a parent that is not there) is left out and
// noted in `leftOut`. Throws db::Error (a table or column the old file lacks, a
// damaged file).
std::vector<NewTable> customerImportRows(const mdb::Reader& old, std::vector<ImportNote>* leftOut = nullptr);
std::vector<NewTable> repairImportRows(const mdb::Reader& old, std::vector<ImportNote>* leftOut = nullptr);

// ---- the import -------------------------------------------------------------------

struct ImportRequest {
    common::Side side = common::Side::Customer;
    QString installFolder;    // the previous installation
    QString oldDataName;      // the data file picked there
    QString oldLockPassword;  // its lock password there ("" none): stored as a hash
    QString newDataName;      // the name of the new data file (checked again here)
    // Called on the thread the import runs on (it touches no widget itself).
    std::function<void(const QString&)> status;            // the step under way ("" at the end)
    std::function<void(int value, int maximum)> progress;  // rows written of the table under way
};

struct ImportResult {
    bool ok = false;
    QString message;  // what went wrong, or (ok) the closing message, in the program's words
    QString path;     // the new data file (ok only)
    QString listPath; // the list of changed and left-out rows beside it ("" when none)
    int written = 0, changed = 0, leftOut = 0;  // rows of the old file (ok only)
};

// Runs the whole import; reports nothing itself.
ImportResult importPreviousVersion(const ImportRequest& request);

}  // namespace conversion
