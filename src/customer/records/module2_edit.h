#pragma once
// The customer side's record procedures: loading, clearing, adding and updating
// customers, subjects, log entries and schedule entries, the touches that mark a
// customer or subject as recently changed, and the print flag of a list row.
//
// Like the dialogs they serve, they read and fill the dialogs' controls through
// each dialog's single instance; the update procedures write the row their `sql`
// selects, the touch procedures the row Module1::SqlText selects (the dialogs set
// it before the update). They write on Module2::KyakuCn. Each reports
// its own failures (the error's description, OK only) and rolls back what it
// began; the add and update procedures return false after a failure.
#include <QString>
#include <QStringList>

namespace Module2 {

// ---- customers (upkokyaku)
// Fills upkokyaku from the selected row of the customer list. False after a
// reported error (the dialog is then not shown).
bool KyakuEditLoad();
// Inserts a ユーザー row from upkokyaku (識別ID 0), in a transaction.
bool KyakuAdd();
// Writes upkokyaku into the ユーザー row `sql` selects, in a transaction.
bool KyakuUpdate(const QString& sql);
// Stamps 最近更新日時 of the ユーザー row SqlText selects.
void KyakuTouch();
// Writes the print flag (Y印字 on the customer tab, else K印字) of the row SqlText
// selects, and gives list item itemIndex (of the tab's list) a key with the new
// stamp. The window calls it after the update check passed.
void InjiFlagUpdate(qint32& flag, qint32& itemIndex);
// The statements that delete a customer and everything that belongs to it.
QStringList KyakuDeleteStatements(const QStringList& keyParts);

// ---- subjects (upkenmei)
bool KenEditLoad();
void KenEditClear();
// The key of a new subject's customer: the customer list's selected row on the
// customer tab, else the subject list's selected row (a sibling of the same customer).
QString KenParentKey();
// A new 件名 row for the customer of `customer` (the parts of a customer or subject key).
bool KenAdd(const QStringList& customer);
bool KenUpdate(const QString& sql);
// Stamps 最近更新日時 of the 件名 row SqlText selects.
void KenTouch();
QStringList KenDeleteStatements(const QStringList& keyParts);

// ---- log entries (upkrog)
void RogEditClear();
bool RogEditLoad();
// A new ログ row for the subject of `subject` (the parts of its key).
bool RogAdd(const QStringList& subject);
bool RogUpdate(const QString& sql);
// Writes the selected log entry into the floating preview. False after a reported error.
bool RogPreviewHyouzi();
// The preview's text for an entry.
QString RogPreviewText(const QString& date, const QString& writer, const QString& log);

// ---- schedule entries (upkyotei)
void YoteiEditClear();
bool YoteiAdd();
bool YoteiUpdate(const QString& sql);

// ---- shared steps of the customer window's refresh
// The log list emptied: no rows, heading "ログ", "最大:0", "現在:0", "合計:0".
void LogListEmpty();
// After a customer or subject is deleted: the subject tree's 個々 node reset and
// the subject list's heading back to "件名表示".
void SubjectSelectionReset();

// ---- reading aid of upkokyaku
// What a reading becomes in the name box: each character in its half-width form,
// blanks left out, the full-width yen sign as "\".
QString ReadingAsTyped(const QString& reading);

}  // namespace Module2
