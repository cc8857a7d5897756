#pragma once
// The procedures of the repair log editor (upcrog) and its openers. Like the
// dialog they serve, they read and fill its fields through its single instance;
// the writers work on Module3::CareCn, report their own failures (the error's
// description, OK only) and return false after one.
#include <QString>

namespace Module3 {

// Today, the open customer file's data name (empty when none is open), no note.
void RogEditClear();
// The log list's recordset put on its selected row, and that entry into the
// fields. False after a reported failure (a date that is no date among them).
bool RogEditLoad();
// A 修理ログ row for the repair `repair` names (the parts of its list key, left in
// Module1::KeyParts), from the fields, stamped now.
bool RogAdd(const QStringList& repair);
// The fields into the 修理ログ row `sql` selects, stamped now.
bool RogUpdate(const QString& sql);

// The SELECT of a repair by 修理ID (key part 2) and 修理識別ID (part 1), for a
// key of the repair lists or of the log list alike.
QString RepairOfKeySql(const QStringList& keyParts);

// Openers (modal), as the repair window's hooks call them with the heading.
void openLogAdd(const QString& title);
// False when the entry could not be loaded (the editor was not shown).
bool openLogChange(const QString& title);

}  // namespace Module3
