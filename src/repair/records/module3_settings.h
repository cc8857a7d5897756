#pragma once
// The repair side's procedures behind the settings form's free-item and
// saved-search pages and their dialogs. Like the dialogs they serve, they read
// and fill the controls of cset, upcziyu and upccustm through the forms' single
// instances and write on Module3::CareCn. Each reports its own failure (the
// error's description, OK only); those that write return false then.
#include <QtGlobal>

namespace Module3 {

// ---- free-item names (cset page "自由項目", upcziyu)
// The number of free items of the open repair file: set when the file is opened,
// kept up to date by the free-item dialog; the information window lists as many
// template rows.
extern qint32 CareZiyuCount;
// Counts every row of 自由項目名 into CareZiyuCount; false after a reported failure.
bool ZiyuCountLoad();
// Every item into cset.ListView1 in 順位 order; cset.ListView2 emptied.
void ZiyuListHyouzi();
// Inserts the item of upcziyu after every item cset lists (順位 = their number + 1).
bool ZiyuAdd();
// Writes upcziyu into the item `sql` selects.
bool ZiyuUpdate(const QString& sql);
// The template content row (修理ID 0) of the item numbered `itemId`.
bool ZiyuNaiyoAdd(qint64 itemId);
// 順位 of every item of cset.ListView2, as numbered there.
bool ZiyuJuniSave();

// ---- saved searches (cset page "ｶｽﾀﾑ検索", upccustm)
void CustmListHyouzi();
bool CustmAdd();
bool CustmUpdate(const QString& sql);
bool CustmJuniSave();

// Fills the repair window's settings hook (F5, toolbar button 6) and has the free
// items counted each time a repair file is opened into the window. Run after the
// repair window registered with the open dialog.
void registerCareSettings();

}  // namespace Module3
