#pragma once
// The repair job behind its editor (upcare): the procedures that move a repair
// between the table 修理 and the editor's controls, the stamp of a repair whose
// dependent rows changed, the parts lines (修理詳細) of a repair with their
// totals, and the openers the repair window reaches through its hooks.
//
// Like the dialogs they serve, the procedures read and fill the editors through
// their single instances; the writers work on Module3::CareCn, report their own
// failures (the description, OK only) and return false after one, leaving the
// tables as before the call.
#include <QString>
#include <QStringList>
#include <utility>

#include "platform/db/connection.h"

namespace ui {
class ListView;
}

namespace Module3 {

// ---- the repair (修理)
// Page one of the editor back to a new repair: 続行, 持込, both dates today, the
// names, article and fault empty, 見積 and 納期 "必要". Page two, 印刷出力 and the
// parts list keep what they hold.
void CareEditClear();
// A new 修理 row from the editor: origin 0, page one's fields, page two's empty,
// totals 0, stamped now. The caller numbers it (HatsubanSet 1) in the same transaction.
bool CareAdd();
// Every field of the editor into the row Module1::SqlText selects, stamped now;
// the totals and the three IDs stay.
bool CareUpdate();
// The editor filled from the selected row of the repair window's visible list, as
// its recordset holds it, parts list included. False after a reported failure (a
// stored value the editor cannot show names its field): the editor is then not shown.
bool CareEditLoad();
// 最近更新日時 := now on the repair Module1::SqlText selects; nothing else.
bool CareTouch();
// The repair with its parts lines, logs, linked files and free-item contents, by
// the parts of its list key (0 修理更新ID, 1 修理識別ID, 2 修理ID).
QStringList CareDeleteStatements(const QStringList& keyParts);
// "SELECT * From 修理 WHERE 修理ID = " part 2 " AND 修理識別ID = " part 1.
QString CareOfKeySql(const QStringList& keyParts);

// The text form of 見積納期 for two list positions (0 必要, 1 不必要): " 1 0".
QString MitumoriNoukiText(int estimate, int delivery);
// Its two positions back; false when the text is not in that form.
bool MitumoriNoukiParse(const QString& text, int& estimate, int& delivery);

// The key parts of the repair the editor works on (修理更新ID, 修理識別ID, 修理ID, 更新日時):
// the one it was opened for once it is shown, the one selected in the repair window
// while the editor is being filled. Its parts lines and totals belong to it.
QStringList EditorRepairParts();

// ---- parts lines (修理詳細)
// The lines of one repair into `list` (columns No, 名称, 部番, 定価, 売値, 仕切)
// in 順位 order, coloured, then the totals row "合 計" in light red. A price
// with no value counts as 0. False after a reported failure (the rows added so far
// stay, without totals). Serves the editor's list and any other list of lines.
bool MeisaiListFill(ui::ListView& list, db::Connection& cn, const QString& repairId, const QString& origin);
// The editor's parts list for its repair (EditorRepairParts).
bool MeisaiListHyouzi();
// A new line of the selected repair from the parts-line editor's five fields, at
// the next position. The caller numbers it (HatsubanSet 3) in the same transaction.
bool MeisaiAdd(const QStringList& repairParts);
// The five fields into the line Module1::SqlText selects, stamped now.
bool MeisaiUpdate();
// The editor's repair's 仕切 and 売値 := the sums of the editor's totals row;
// neither 更新日時 nor 最近更新日時 changes.
bool CareTotalUpdate();
// The repair's 仕切 and 売値 := the sums of its stored lines (repairParts: 修理更新ID,
// 修理識別ID, 修理ID), run in the transaction that wrote a line so that a line whose
// sums leave the Long range is not kept: then "オーバーフローしました。" is shown and
// the result is false. Neither stamp of the repair changes.
bool CareTotalStore(const QStringList& repairParts);
// The 仕切 and 売値 sums of the repair's stored lines, the line with 詳細更新ID
// `leftOut` left out; throws db::Error (Overflow, "オーバーフローしました。") when
// a sum leaves the Long range.
std::pair<qint64, qint64> CareLineTotals(const QStringList& repairParts, const QString& leftOut = {});

// ---- openers (the repair window's hooks)
// A new repair (modeless, the repair window disabled until the editor unloads).
void openRepairAdd();
// A new repair filled from the selected one (modal).
void openRepairReferenceAdd();
// The selected repair for a change; false when none is selected or it could not
// be loaded (the editor is not shown).
bool openRepairChange(const QString& title);
// Fills the repair window's hooks for the repair editor.
void registerCareEditor();

}  // namespace Module3
