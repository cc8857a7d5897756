#pragma once
// The catalogue's administrator account and its list of data files (table main).
// The windows pass what the person typed; these procedures check and store it on
// the catalogue connection Module1::MainCn and report failures themselves.
#include <QString>
#include <vector>

#include "common/sides.h"
#include "platform/db/value.h"

namespace ui {
class ListView;
}

namespace Module1 {

// ---- administrator account -------------------------------------------------------
// True when name and password match the administrator row exactly (case, width and
// blanks count; an empty password matches "no password").
bool AdminCheck(const QString& name, const QString& password);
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

// The mask the lists show where a lock password is set.
QString passwordMask();

// One entry of the data-file list.
struct DataEntry {
    qint64 no = 0;       // [No]
    QString name;        // ﾃﾞｰﾀ
    bool hasPassword = false;
};
// The entries of one side, ordered by data name. Reports a failure and returns what
// it read so far.
std::vector<DataEntry> dataEntries(common::Side side);
// Fills a list with the entries of a side: key "@" & [No], text the data name,
// second column the mask where a lock password is set.
void DataListLoad(common::Side side, ui::ListView& list);

// Makes the file from the side's template (never over an existing file) and adds the
// row. A failure is reported and leaves no new row and no new file; returns false.
bool DataAdd(common::Side side, const QString& dataName, const QString& lockPassword);
// Adds the catalogue row of a data file whose file exists: its name, kind, stamp and
// the lock password's hash (Null for none). Throws db::Error; reports nothing.
void addDataRow(common::Side side, const QString& dataName, const QString& lockPassword);
// The words shown when a data name holds characters a file name cannot.
QString dataNameCharactersText();
// Renames the entry and its file together, both or neither: the file is set aside
// (db::SetAsideFile) while the entry's change is committed, then takes the new name;
// a commit that fails puts it back and says so. A non-empty password replaces the
// stored one, an empty one keeps it. The rename never overwrites a file, and a file
// someone has open is refused with the in-use message. When the old file is missing
// the row change stays and the failure is reported (false).
bool DataUpdate(common::Side side, qint64 no, const QString& oldName, const QString& newName,
                const QString& lockPassword);
// Removes a data file's catalogue row and the file itself, both or neither: the
// file is set aside while the row's delete is committed, then removed; a commit
// that fails puts it back and says so. A file someone has open is refused with the
// in-use message and its row stays. A file already gone only says so. False after
// a reported failure.
bool DataDelete(common::Side side, qint64 no, const QString& dataName);
// Settles what a delete or rename killed half-way left set aside in the side's data
// folder, by the entry each file belongs to: back under the entry's name (its old
// one when the change was not committed, the new one when a rename was), removed
// when the entry's delete was committed. A file whose name is taken meanwhile, or
// whose entry cannot be read, stays aside untouched. Run where a side's list of
// data names is shown (and before a change of one).
void settleDataFolder(common::Side side);

// Runs a statement that changes rows on the catalogue; reports a failure and returns false.
bool MainExecute(const QString& sql, const std::vector<db::Value>& params = {});

// The description shown when a file to rename or delete is missing.
QString fileMissingText();

}  // namespace Module1
