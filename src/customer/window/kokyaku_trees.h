#pragma once
// The two index trees of the customer window: TreeView1 over the customer list
// (kana rows, single kana, letter groups, 他行, 最近更新, saved searches of 種別
// "顧客") and TreeView2 over the subject list (status, one customer's subjects,
// the last seven days, 最近更新, the other saved searches). The clicks are
// kokyaku's TreeView1_NodeClick and TreeView2_NodeClick.
#include <QString>

namespace Module2 {

// Clears and builds both trees, then adds the saved searches. Run when a customer
// file is opened and whenever the saved searches change; the 個々 node forgets its
// customer and the day nodes take today's dates.
void TreeIndexBuild();
// Adds a node per saved search under the "ｶｽﾀﾑ検索" node of its tree.
void CustmTreeAdd();

// Replaces the customer list's condition by `where` over the plain select part. The
// free-item and delivery searches join another table and select DISTINCT customers;
// every other condition goes back to the plain select, so the two parts always
// make one working statement.
void KyakuSqlWhereSet(const QString& where);

}  // namespace Module2
