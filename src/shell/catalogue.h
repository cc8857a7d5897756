#pragma once
// The catalogue's administrator account and its list of data files (table main).
// The windows pass what the person typed; these procedures check and store it on
// the catalogue connection Module1::MainCn and report failures themselves.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "common/sides.h"
#include "platform/db/value.h"

namespace ui {
class ListView;
}

namespace Module1 {

// ---- administrator account -------------------------------------------------------
// True when name and password match the administrator row exactly (case, width and
// blanks count; an empty password matches "no password"), false when they do not;
// nullopt when the row could not be read (the error has been shown).
std::optional<bool> AdminCheck(const QString& name, const QString& password);
// The administrator's name; the password is never read back. False after a reported error.
bool AdminLoad(QString& name);
// Writes the name; a non-empty password replaces the stored one, an empty one keeps it.
bool AdminSave(const QString& name, const QString& newPassword);

// ---- data files -------------------------------------------------------------------
// 種類 of a side's rows: '顧客管理' or '修理管理'.
QString dataKindText(common::Side side);
// ProgramFolder/Varlo or ProgramFolder/Care.
QString dataFolder(common::Side side);
// The data file of a data name: dataFolder(side)/name.mdb.
QString dataFilePath(common::Side side, const QString& dataName);
// The side's template: ProgramFolder/Varlo.mdb or ProgramFolder/Care.mdb.
QString templatePath(common::Side side);
// True when the name can be used as a data file's name: not blank, no leading dot
// (no hidden file, nothing like the program's own working files), none of
// \ / : * ? < > | ", no control, format, separator (other than the half- and
// full-width space) or private-use character.
bool isPlainDataName(const QString& dataName);

// True when a database with these tables (db::sqliteTableNames) is a catalogue
// main.mdb of this version: the list of data files and the masters of products and parts.
bool hasCatalogueTables(const QStringList& tables);

// The mask the lists show where a lock password is set.
QString passwordMask();

// One entry of the data-file list.
struct DataEntry {
    qint64 no = 0;       // [No]
    common::Side side = common::Side::Customer;
    QString name;        // ﾃﾞｰﾀ
    QString lock;        // ﾊﾟｽﾜｰﾄﾞ as stored (a hash; empty: none)
    bool hasPassword = false;
};
// Every list of data names reads them here (the administrator's page, the open
// dialog, the compaction and the conversion windows): the data folders of `sides`
// are settled first (settleDataFolder; what cannot be settled is told once per
// program run), then each entry of those sides goes to `each`, in the order of the
// data names. Throws what reading the catalogue throws; entries given stay given.
void readDataEntries(const std::vector<common::Side>& sides, const std::function<void(const DataEntry&)>& each);
// Fills a list with the entries of a side: key "@" & [No], text the data name,
// second column the mask where a lock password is set. Reports a failure; the list
// keeps the entries read so far.
void DataListLoad(common::Side side, ui::ListView& list);

// What became of a change of the data-file list (an add, a rename, a delete); true
// only when the entry and its file both changed. The person has been told of
// anything else.
class DataChange {
public:
    enum Outcome {
        Done,
        Refused,   // nothing changed
        Outdated,  // nothing changed: another user changed the list meanwhile; show it again
        EntryOnly  // the entry changed, its file did not (missing, or left aside for the next settle)
    };
    DataChange(Outcome outcome) : outcome_(outcome) {}
    explicit operator bool() const { return outcome_ == Done; }
    Outcome outcome() const { return outcome_; }

private:
    Outcome outcome_;
};

// Each change of the data names is one decision under the catalogue's write lock
// (a transaction begun at once on main.mdb; another administrator waits for it up
// to the busy time-out, or is told the catalogue is in use): the entry (or the
// name's absence) is read again under it, then the file is made or set aside, the
// catalogue committed, and the file settled. A change of an entry that another
// user changed meanwhile is refused, saying what changed (Outdated).
//
// Makes the file from the side's template (never over an existing file) and adds the
// row. A file of that name without an entry is kept and the entry names it, unless
// a running add holds it. A failure is reported and leaves no new row and no new
// file.
DataChange DataAdd(common::Side side, const QString& dataName, const QString& lockPassword);
// Adds the catalogue row of a data file whose file exists: its name, kind, stamp and
// the lock password's hash (Null for none). Throws db::Error; reports nothing.
void addDataRow(common::Side side, const QString& dataName, const QString& lockPassword);
// The words shown when a data name holds characters a file name cannot.
QString dataNameCharactersText();
// Renames the entry and its file together: the file is set aside
// (db::SetAsideFile) while the entry's change is committed, then takes the new name;
// a commit that fails puts it back and says so. A non-empty password replaces the
// stored one, an empty one keeps it. The rename never overwrites a file, and a file
// someone has open, or another user is renaming or deleting, is refused. When the
// old file is missing, or the new name cannot be given after the commit (the file
// then waits aside), the row change stays and the person is told (EntryOnly).
DataChange DataUpdate(common::Side side, qint64 no, const QString& oldName, const QString& newName,
                      const QString& lockPassword);
// Removes a data file's catalogue row and the file itself: the file is set aside
// while the row's delete is committed, then removed; a commit that fails puts it
// back and says so. A file someone has open, or another user is renaming or
// deleting, is refused and its row stays. A file already gone, or one that cannot
// be removed after the commit (it then waits aside), only says so (EntryOnly).
DataChange DataDelete(common::Side side, qint64 no, const QString& dataName);
// Whether DataDelete would be refused now, changing nothing: Done when nothing stands in
// its way; otherwise the person has been told why, with the delete's own words (Refused;
// Outdated: another user changed the entry meanwhile, the list is to be shown again).
// For the question before a delete: a refusal known already is told instead of it.
DataChange DataDeleteCheck(common::Side side, qint64 no, const QString& dataName);
// Settles what a delete or rename left set aside in the side's data folder (killed
// half-way, or its last step failed), by the entry each file belongs to: back under
// the entry's name (its old one when the change was not committed, the new one when
// a rename was), removed when the entry's delete was committed; and removes the file
// an add (or an import) killed before its entry was committed made, when it is still
// that file as made. A file set aside or made by a running program is left to it.
// All of it under the catalogue's write lock, as a change of the data names (a
// catalogue busy longer than a save waits: left for the next list). Returns, in
// words for the person (with `tell`), each file that could not be settled (its name
// taken, or the step failed), once per program run.
QStringList settleDataFolder(common::Side side, bool tell = true);
// The same, telling nothing: what cannot be settled is told by the next list.
void settleLeftovers(common::Side side);
// Lets every open of a data file that is not at its name tell, by the catalogue,
// a file on its way to the new name of its entry (another user's rename not yet
// ended) from a missing one. Called once the catalogue is open.
void findEntriesOfFiles();

namespace testing {
// Runs in a rename or delete of a data name, under the catalogue's lock, when the
// entry's file is neither at its name nor left aside, before the change asks
// whether another change of the entry is ending (tests: another user's step
// forced in between). An empty function removes it.
void setBetweenLooksHook(std::function<void()> hook);
}  // namespace testing

// Runs a statement that changes rows on the catalogue; reports a failure and returns false.
bool MainExecute(const QString& sql, const std::vector<db::Value>& params = {});

// The description shown when a file to rename or delete is missing.
QString fileMissingText();

}  // namespace Module1
