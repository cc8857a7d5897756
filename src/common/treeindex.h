#pragma once
// What the index trees and search dialogs of both main windows share: the quote
// doubling of a typed or saved text, the Like check of a search text, the seven
// day nodes, the 最近更新 date range, the saved searches, the tree's pictures,
// opening and closing a tree, and emptying a log list after a tree click.
// The windows own their node tables and SQL texts; these helpers only do the
// parts that are the same on both sides.
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/db/connection.h"
#include "platform/ui/controls.h"

class QLabel;
class QLineEdit;

namespace common {

class PagedList;

// The text with every single quote written twice, so that it can stand inside a
// quoted SQL literal. Only a one-byte quote is doubled (a quote is always one
// byte); every other character, Like's wildcards and brackets included, is kept.
QString doubleQuotes(const QString& text);

// True when `pattern` is a well-formed Like pattern (every "[" closed, ranges in
// order). Otherwise shows the database's description in an OK-only box and
// returns false, so that a search can stop before it changes anything.
bool likePatternOk(db::Connection& cn, const QString& pattern);

// True when the search text typed or pasted into `box` holds no control character (a
// NUL, a tab, a line break...), which no search can be written with. Otherwise names
// the first one in a message, selects it in the box and gives the box the focus, so
// that the search stops before anything is asked of the database.
bool searchTextAccepted(QLineEdit* box);

// The texts of the seven day nodes: today, yesterday, ... six days ago, each as
// dates are stored ("yyyy/mm/dd(aaa)").
QStringList recentDayTexts();

// The range of the 最近更新 nodes: from `days` days before today at 00:00:00 to
// today at 23:59:59, both included.
struct RecentRange {
    QString later;    // "yyyy/mm/dd 23:59:59" of today
    QString earlier;  // "yyyy/mm/dd 00:00:00" of `days` days ago
    // "(column BETWEEN #later# AND #earlier#) ", the later bound first.
    QString condition(const QString& column) const;
    // "later date ～ earlier date 更新".
    QString caption() const;
};
RecentRange recentRange(int days);

// One row of カスタム検索, in the order of カスタム検索識別ID, 順位.
struct SavedSearch {
    QString kind;  // 種別
    QString text;  // 文字列; empty for Null
};
// Reads the saved searches on `cn`. A failure is reported (OK-only box with the
// error's description) and the rows read before it are returned.
std::vector<SavedSearch> readSavedSearches(db::Connection& cn);

// The picture of image number `n` of a tree's image list.
QIcon treeImage(int n);
// Adds a node with its picture (parentIndex 0: a root).
ui::TreeNode addTreeNode(ui::TreeView& tree, int parentIndex, const QString& text, int image);
// Expands every ancestor of the node, so that it shows.
void makeVisible(const ui::TreeNode& node);
// "全て閉じる" / "全て開く": nodes 2 to the last (the root keeps its state).
void collapseTree(ui::TreeView& tree);
void expandTree(ui::TreeView& tree);

// Empties the log list's display after an index click without querying it: the
// heading reads "ログ", the rows go, 合計:0; in page mode the scroll bar stands at
// 1 of 1 with 現在:0 and 最大:0. The list's recordset and SQL are left alone.
void emptyLogList(PagedList& logList, QLabel* heading);

}  // namespace common
