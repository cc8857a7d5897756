#pragma once
// The index tree of the repair window (TreeView1): all repairs, by 状況, by 区分
// with or without 状況, the unpaid list, the last seven receipt days, 最近更新 and
// the saved searches. The click is care::TreeView1_NodeClick.
#include <QString>

namespace Module3 {

// Clears and builds the tree, then adds the saved searches. Run when a repair file
// is opened and whenever the saved searches change; the day nodes take today's dates.
void TreeIndexBuild();
// Adds a node per saved search under the "ｶｽﾀﾑ検索" node.
void CustmTreeAdd();

// The repair text expression: the 25 columns of 修理 joined into one text, so that a
// text anywhere in a repair (even across two neighbouring values) matches.
QString CareTextExpression();

// Replaces the repair list's condition by `where` over the plain select part, the
// two further parts emptied. The free-item and parts-line searches join another
// table and select DISTINCT repairs; every other condition goes back to the plain
// select, so the parts always make one working statement.
void CareSqlWhereSet(const QString& where);

// Fills the hooks of the repair window that belong to the tree and the search.
void installTreeAndSearchHooks();

}  // namespace Module3
