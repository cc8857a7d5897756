#pragma once
// The customer side's procedures behind the settings form's free-item and
// saved-search pages and their dialogs. Like the dialogs they serve, they read
// and fill the controls of kset, upkziyu and upkcustm through the forms' single
// instances and write on Module2::KyakuCn. Each reports its own failure (the
// error's description, OK only); those that write return false then.
#include <QtGlobal>

namespace Module2 {

// ---- free-item names (kset page "自由項目", upkziyu)
// Every item into kset.ListView1 in 順位 order; kset.ListView2 emptied.
void ZiyuListHyouzi();
// Inserts the item of upkziyu after every item kset lists (順位 = their number + 1).
bool ZiyuAdd();
// Writes upkziyu into the item `sql` selects.
bool ZiyuUpdate(const QString& sql);
// The template content row (ユーザーID 0) of the item numbered `itemId`.
bool ZiyuNaiyoAdd(qint64 itemId);
// 順位 of every item of kset.ListView2, as numbered there.
bool ZiyuJuniSave();

// ---- saved searches (kset page "ｶｽﾀﾑ検索", upkcustm)
void CustmListHyouzi();
bool CustmAdd();
bool CustmUpdate(const QString& sql);
bool CustmJuniSave();

}  // namespace Module2
