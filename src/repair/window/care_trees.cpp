/*
 * Fills the index tree of the repair window and turns a click on a node into a query for the
 * repair list or the unpaid list. Builder and click handler are tied together only by node index,
 * so nodes must be added in the order of the constants below. Saved searches come after the fixed
 * nodes, and an index above the last constant counts as one. A click sets the shared query text
 * first, then closes, queries and shows the list, and finally empties the log list.
 */
#include "repair/window/care_trees.h"

#include "common/treeindex.h"
#include "repair/window/care.h"
#include "repair/window/csearch.h"
#include "repair/window/module3_lists.h"
#include "shell/module1.h"

namespace {

// Nodes by index, in the order the builder adds them; the click decides by index.
constexpr int kAll = 1, kOpen = 2, kDone = 3, kBrought = 4, kBroughtDone = 6, kVisit = 7, kVisitDone = 9,
              kUnpaid = 10, kWeek = 11, kFirstDay = 12, kLastDay = 18, kRecent = 19, kSaved = 20;

void setHeading(QLabel* label, const QString& text) {
    label->setText(text);
    label->setToolTip(text);
}

care& window() { return care::instance(); }

}  // namespace

namespace Module3 {

// Joins the columns into one string, so that a single Like test searches them together for a saved
// text.
QString CareTextExpression() {
    return QStringLiteral("状況 & 区分 & 受付日 & 完了日 & お客様名 & 自宅TEL & 自宅住所 & 会社名 & 会社TEL & 会社住所 & "
                          "メーカー名 & 品名 & 型番 & シリアル & 付属品 & 故障内容 & 受付者 & 担当者 & 受付番号 & "
                          "有無償 & 処置内容 & 仕切 & 売値 & 入金 & 備考");
}

// Starts a new repair query; an empty condition selects every repair. It clears the second and
// third parts, so a caller that needs them sets them afterwards, and it leaves CareSpecialOn to
// the caller.
void CareSqlWhereSet(const QString& where) {
    CareSqlSelect = QStringLiteral("SELECT * FROM 修理");
    CareSqlWhere = where;
    CareSqlWhere2.clear();
    CareSqlWhere3.clear();
}

void TreeIndexBuild() {
    ui::TreeView& t = *window().TreeView1;
    t.clear();
    common::addTreeNode(t, 0, QStringLiteral("修理"), 1);
    common::addTreeNode(t, kAll, QStringLiteral("続行"), 2);
    common::addTreeNode(t, kAll, QStringLiteral("完了"), 4);
    common::makeVisible(common::addTreeNode(t, kAll, QStringLiteral("持込"), 6));
    common::addTreeNode(t, kBrought, QStringLiteral("続行"), 7);
    common::makeVisible(common::addTreeNode(t, kBrought, QStringLiteral("完了"), 7));
    common::makeVisible(common::addTreeNode(t, kAll, QStringLiteral("出張"), 8));
    common::addTreeNode(t, kVisit, QStringLiteral("続行"), 9);
    common::makeVisible(common::addTreeNode(t, kVisit, QStringLiteral("完了"), 9));
    common::addTreeNode(t, kAll, QStringLiteral("未収一覧"), 10);
    common::makeVisible(common::addTreeNode(t, kAll, QStringLiteral("最近一週間"), 12));
    ui::TreeNode day;
    // Must give exactly seven texts, for indexes 12 to 18; any other number would shift 最近更新 from
    // 19 and the saved searches' parent from 20.
    for (const QString& text : common::recentDayTexts()) day = common::addTreeNode(t, kWeek, text, 13);
    common::makeVisible(day);
    common::addTreeNode(t, kAll, QStringLiteral("最近更新"), 2);
    common::addTreeNode(t, kAll, QStringLiteral("ｶｽﾀﾑ検索"), 4);
    CustmTreeAdd();
}

void CustmTreeAdd() {
    if (!CareCn) return;
    Module1::SqlText = QStringLiteral("Select * From カスタム検索 ORDER BY カスタム検索識別ID,順位");
    // Every saved search of the repair file is a repair search, whatever its 種別.
    ui::TreeNode last;
    for (const common::SavedSearch& s : common::readSavedSearches(*CareCn))
        last = common::addTreeNode(*window().TreeView1, kSaved, s.text, 5);
    // Stays empty when the file has no saved searches, and then there is no node to bring into
    // view.
    if (last) common::makeVisible(last);
}

void installTreeAndSearchHooks() {
    care::Hooks& h = care::hooks();
    h.buildTree = &TreeIndexBuild;
    h.search = [] { csearch::instance().showModal(); };
}

}  // namespace Module3

using namespace Module3;

void care::TreeView1_NodeClick(const ui::TreeNode& node) {
    const int index = node.index();
    // A saved text the database cannot search for (an unclosed "[") changes nothing.
    if (index > kSaved &&
        (!CareCn || !common::likePatternOk(*CareCn, QStringLiteral("%") + node.text() + QStringLiteral("%"))))
        return;
    CareSpecialOn = false;
    // These two nodes only group others: a click on them changes neither the lists nor the frame
    // in front.
    if (index == kWeek || index == kSaved) return;

    showFrame(index == kUnpaid ? 1 : 0);
    if (index == kUnpaid) {
        MisyuAllSet();
        MisyuListClose();
        MisyuListQuery();
        MisyuListHyouzi();
        common::emptyLogList(list(2), lblRohyozi);
        return;
    }

    // The node's caption doubles as the 状況 value in the query, so renaming 続行 or 完了 in the tree
    // would change what is searched. Other nodes leave this text unused.
    const QString state = QStringLiteral(" 状況 = '") + node.text() + QStringLiteral("'");
    QString heading;
    if (index == kAll) {
        CareSqlWhereSet(QString());
        heading = QStringLiteral("全ての修理");
    } else if (index == kOpen || index == kDone) {
        CareSqlWhereSet(QStringLiteral(" WHERE") + state);
        heading = QStringLiteral("全て-") + node.text() + QStringLiteral("の修理");
    } else if (index >= kBrought && index <= kVisitDone) {
        // Indexes 4 to 6 are the 持込 branch and 7 to 9 the 出張 branch.
        const bool visit = index >= kVisit;
        const QString kind = visit ? QStringLiteral("出張") : QStringLiteral("持込");
        CareSqlWhereSet(QStringLiteral(" WHERE 区分 = '") + kind + QStringLiteral("'"));
        if (index == kBrought || index == kVisit) {
            heading = kind + QStringLiteral("-全ての修理");
        } else {
            // Has to follow CareSqlWhereSet, which clears both parts. For index 9 the three parts
            // read WHERE 区分 = '出張' AND 状況 = '完了'.
            CareSqlWhere2 = QStringLiteral(" AND");
            CareSqlWhere3 = state;
            heading = kind + QStringLiteral("-") + node.text() + QStringLiteral("の修理");
        }
    } else if (index >= kFirstDay && index <= kLastDay) {
        CareSqlWhereSet(QStringLiteral(" WHERE 受付日 Like '") + node.text() + QStringLiteral("'"));
        heading = node.text() + QStringLiteral("の修理表示");
    } else if (index == kRecent) {
        // Condition and heading come from the same range, so they agree. This query brings its own
        // ordering, so it is kept whole in CareSpecialSql and chosen by the flag instead of being
        // split into where parts.
        const common::RecentRange range = common::recentRange(CareSettei[37]);
        CareSpecialSql = QStringLiteral("SELECT * FROM 修理 WHERE ") + range.condition(QStringLiteral("最近更新日時")) +
                         QStringLiteral("ORDER BY 最近更新日時 DESC");
        CareSpecialOn = true;
        heading = range.caption();
    } else {
        // The saved text goes through doubleQuotes because it stands inside a quoted literal; the
        // heading shows it unchanged.
        CareSqlWhereSet(QStringLiteral(" WHERE (") + CareTextExpression() + QStringLiteral(" ) Like '%") +
                        common::doubleQuotes(node.text()) + QStringLiteral("%' "));
        heading = QStringLiteral("'") + node.text() + QStringLiteral("'を含む表示");
    }
    setHeading(lblCahyozi, heading);
    CareListClose();
    CareListQuery();
    CareListHyouzi();
    // The logs listed so far belonged to a repair of the previous list.
    common::emptyLogList(list(2), lblRohyozi);
}
