/*
 * Builds the two search trees of the customer window and turns a click on a node into a list
 * query. Nodes are recognised by their index alone, so the order in which TreeIndexBuild adds them
 * has to agree with the index constants and the kana table. A click sets either the parts of a
 * condition or a complete custom query in shared Module2 variables, then closes, queries and shows
 * the list again. Saved searches are appended after the fixed nodes, which is why the click
 * handlers treat every higher index as one of them.
 */
#include "customer/window/kokyaku_trees.h"

#include <QAction>
#include <QMenu>

#include "common/treeindex.h"
#include "customer/window/kokyaku.h"
#include "customer/window/module2_lists.h"
#include "platform/ui/msgbox.h"
#include "shell/module1.h"

namespace {

// Node 1 and the kana rows, single kana and letter groups of the customer tree,
// in the order they are added: a row node, then its children.
struct KanaRow {
    const char* text;
    const char* range;  // empty: the あ row's own four-part condition
    // The first image is for the row node, the second is shared by its children.
    int image, childImage;
    // A child's range is a single character or a span; both fit between the brackets of a Like
    // pattern.
    std::vector<std::pair<const char*, const char*>> children;  // text, range
};

// The 11 rows and their 55 children make 66 nodes, which take the indexes 2 to 67 after the root.
// Adding or removing an entry moves all later nodes, so kKanaLast and the constants after it have
// to move too.
const std::vector<KanaRow>& kanaRows() {
    static const std::vector<KanaRow> rows = {
        {"あ行", "", 16, 17, {{"あ", "ｱ"}, {"い", "ｲ"}, {"う", "ｳ"}, {"え", "ｴ"}, {"お", "ｵ"}}},
        {"か行", "ｶ-ｺ", 18, 19, {{"か", "ｶ"}, {"き", "ｷ"}, {"く", "ｸ"}, {"け", "ｹ"}, {"こ", "ｺ"}}},
        {"さ行", "ｻ-ｿ", 20, 21, {{"さ", "ｻ"}, {"し", "ｼ"}, {"す", "ｽ"}, {"せ", "ｾ"}, {"そ", "ｿ"}}},
        {"た行", "ﾀ-ﾄ", 22, 23, {{"た", "ﾀ"}, {"ち", "ﾁ"}, {"つ", "ﾂ"}, {"て", "ﾃ"}, {"と", "ﾄ"}}},
        {"な行", "ﾅ-ﾉ", 24, 25, {{"な", "ﾅ"}, {"に", "ﾆ"}, {"ぬ", "ﾇ"}, {"ね", "ﾈ"}, {"の", "ﾉ"}}},
        {"は行", "ﾊ-ﾎ", 26, 27, {{"は", "ﾊ"}, {"ひ", "ﾋ"}, {"ふ", "ﾌ"}, {"へ", "ﾍ"}, {"ほ", "ﾎ"}}},
        {"ま行", "ﾏ-ﾓ", 16, 17, {{"ま", "ﾏ"}, {"み", "ﾐ"}, {"む", "ﾑ"}, {"め", "ﾒ"}, {"も", "ﾓ"}}},
        {"や行", "ﾔ-ﾖ", 18, 19, {{"や", "ﾔ"}, {"ゆ", "ﾕ"}, {"よ", "ﾖ"}}},
        {"ら行", "ﾗ-ﾛ", 20, 21, {{"ら", "ﾗ"}, {"り", "ﾘ"}, {"る", "ﾙ"}, {"れ", "ﾚ"}, {"ろ", "ﾛ"}}},
        {"わ行", "ﾜ-ﾝ", 22, 23, {{"わ", "ﾜ"}, {"を", "ｦ"}, {"ん", "ﾝ"}}},
        {"ＡＢＣ", "A-Z", 24, 25,
         {{"ABC", "A-C"}, {"DEF", "D-F"}, {"GHI", "G-I"}, {"JKL", "J-L"}, {"MNO", "M-O"}, {"PQR", "P-R"},
          {"STU", "S-U"}, {"VWX", "V-X"}, {"YZ", "Y-Z"}}},
    };
    return rows;
}

// The Like range of customer-tree nodes 3 to 67, by node index.
const QHash<int, QString>& kanaRanges() {
    static const QHash<int, QString> ranges = [] {
        QHash<int, QString> r;
        // Starts at the root's index and is raised before each insert, so it counts exactly as
        // TreeIndexBuild adds nodes: あ行 is 2, its children are 3 to 7, か行 is 8 and か is 9. The
        // empty range stored for node 2 is not used, because that node has its own condition.
        int index = 1;
        for (const KanaRow& row : kanaRows()) {
            r.insert(++index, QString::fromUtf8(row.range));
            for (const auto& child : row.children) r.insert(++index, QString::fromUtf8(child.second));
        }
        return r;
    }();
    return ranges;
}

// Customer tree.
constexpr int kKanaFirst = 2, kKanaLast = 67, kOtherRows = 68, kCustomerRecent = 69, kCustomerSaved = 70;
// Subject tree.
constexpr int kPerson = 4, kPersonOpen = 5, kPersonClosed = 6, kWeek = 7, kFirstDay = 8, kLastDay = 14,
              kSubjectRecent = 15, kSubjectSaved = 16;

void setHeading(QLabel* label, const QString& text) {
    label->setText(text);
    label->setToolTip(text);
}

}  // namespace

namespace Module2 {

// Clears and refills both trees. Parents are given by index, with 0 for the root, and a new node's
// own index follows from the order of the calls, so no call may be moved without changing the
// constants.
void TreeIndexBuild() {
    kokyaku& k = kokyaku::instance();
    ui::TreeView& t1 = *k.TreeView1;
    t1.clear();
    common::addTreeNode(t1, 0, QStringLiteral("顧客管理"), 1);
    for (const KanaRow& row : kanaRows()) {
        const ui::TreeNode rowNode = common::addTreeNode(t1, 1, QString::fromUtf8(row.text), row.image);
        // Making the first row visible opens the root; doing it for one child is enough.
        if (rowNode.index() == 2) common::makeVisible(rowNode);
        for (const auto& child : row.children)
            common::addTreeNode(t1, rowNode.index(), QString::fromUtf8(child.first), row.childImage);
    }
    // These three become nodes 68, 69 and 70, the last being the parent of the saved customer
    // searches.
    common::addTreeNode(t1, 1, QStringLiteral("他行"), 26);
    common::addTreeNode(t1, 1, QStringLiteral("最近更新"), 16);
    common::addTreeNode(t1, 1, QStringLiteral("ｶｽﾀﾑ検索"), 18);

    ui::TreeView& t2 = *k.TreeView2;
    t2.clear();
    common::addTreeNode(t2, 0, QStringLiteral("件名"), 1);
    common::addTreeNode(t2, 1, QStringLiteral("続行"), 16);
    common::makeVisible(common::addTreeNode(t2, 1, QStringLiteral("完了"), 18));
    common::makeVisible(common::addTreeNode(t2, 1, QStringLiteral("個々"), 20));
    // The two children of 個々 are added before 最近一週間, so they are nodes 5 and 6 and the week is
    // node 7.
    common::addTreeNode(t2, kPerson, QStringLiteral("続行"), 21);
    common::makeVisible(common::addTreeNode(t2, kPerson, QStringLiteral("完了"), 21));
    common::makeVisible(common::addTreeNode(t2, 1, QStringLiteral("最近一週間"), 22));
    ui::TreeNode day;
    // The day nodes have to fill 8 to 14, so seven texts are needed; with another number, 最近更新 and
    // ｶｽﾀﾑ検索 would miss their indexes 15 and 16. The last day is kept to open the week node.
    for (const QString& text : common::recentDayTexts()) day = common::addTreeNode(t2, kWeek, text, 23);
    common::makeVisible(day);
    common::addTreeNode(t2, 1, QStringLiteral("最近更新"), 24);
    common::addTreeNode(t2, 1, QStringLiteral("ｶｽﾀﾑ検索"), 26);

    // Has to come last: the saved searches then start at 71 in the customer tree and at 17 in the
    // subject tree, above the fixed nodes.
    CustmTreeAdd();
}

// Hangs the saved searches under the last fixed node of each tree. It only appends, so those
// parents have to exist, and a second call without clearing the trees would add the searches
// twice. Without a connection the trees keep just their fixed nodes.
void CustmTreeAdd() {
    kokyaku& k = kokyaku::instance();
    if (!KyakuCn) return;
    Module1::SqlText = QStringLiteral("Select * From カスタム検索 ORDER BY カスタム検索識別ID,順位");
    ui::TreeNode lastCustomer, lastSubject;
    for (const common::SavedSearch& s : common::readSavedSearches(*KyakuCn)) {
        // Every kind other than 顧客 goes to the subject tree.
        if (s.kind == QStringLiteral("顧客"))
            lastCustomer = common::addTreeNode(*k.TreeView1, kCustomerSaved, s.text, 19);
        else
            lastSubject = common::addTreeNode(*k.TreeView2, kSubjectSaved, s.text, 27);
    }
    if (lastCustomer) common::makeVisible(lastCustomer);
    if (lastSubject) common::makeVisible(lastSubject);
}

// Sets the plain customer query with a new condition in place of the old one. The SELECT text ends
// without a blank, so the callers here start their condition with one.
void KyakuSqlWhereSet(const QString& where) {
    KyakuSqlSelect = QStringLiteral("SELECT ユーザー.* FROM ユーザー");
    KyakuSqlWhere = where;
}

}  // namespace Module2

using namespace Module2;

// Picks the customer query by node index and refreshes the list. The root and the parent of the
// saved searches list nothing. The tests run upwards through the indexes, so each branch relies on
// the ones before it having taken the lower numbers.
void kokyaku::TreeView1_NodeClick(const ui::TreeNode& node) {
    KyakuCustomOn = false;
    const int index = node.index();
    if (index == 1 || index == kCustomerSaved) return;
    QString heading;
    if (index == kKanaFirst) {
        // The あ row is matched in four forms: hiragana, small hiragana, half-width katakana and
        // small half-width katakana. One bracket range per form is needed, joined with or.
        KyakuSqlWhereSet(QStringLiteral(" WHERE 表示名ﾌﾘｶﾞﾅ Like '[あ-お]%' ") +
                         QStringLiteral("or 表示名ﾌﾘｶﾞﾅ Like '[ぁ-ぉ]%' ") +
                         QStringLiteral("or 表示名ﾌﾘｶﾞﾅ Like '[ｱ-ｵ]%' ") + QStringLiteral("or 表示名ﾌﾘｶﾞﾅ Like '[ｧ-ｫ]%'"));
        heading = node.text() + QStringLiteral(" 表示");
    } else if (index <= kKanaLast) {
        // Node 8 gives Like '[ｶ-ｺ]%', its child 9 gives '[ｶ]%', and node 59 gives '[A-C]%'.
        KyakuSqlWhereSet(QStringLiteral(" WHERE 表示名ﾌﾘｶﾞﾅ Like '[") + kanaRanges().value(index) +
                         QStringLiteral("]%'"));
        heading = node.text() + QStringLiteral(" 表示");
    } else if (index == kOtherRows) {
        // The exclamation mark negates a bracket, and the eleven conditions are joined with and: a
        // reading that starts with 5 passes them all, one that starts with ｶ fails the second. An
        // empty reading does not match, since the bracket needs one character.
        KyakuSqlWhereSet(
            QStringLiteral(" WHERE 表示名ﾌﾘｶﾞﾅ Like '[!ｱ-ｵ]%' and 表示名ﾌﾘｶﾞﾅ Like '[!ｶ-ｺ]%' and 表示名ﾌﾘｶﾞﾅ Like '[!ｻ-ｿ]%' ") +
            QStringLiteral("and 表示名ﾌﾘｶﾞﾅ Like '[!ﾀ-ﾄ]%' and 表示名ﾌﾘｶﾞﾅ Like '[!ﾅ-ﾉ]%' and 表示名ﾌﾘｶﾞﾅ Like '[!ﾊ-ﾎ]%' ") +
            QStringLiteral("and 表示名ﾌﾘｶﾞﾅ Like '[!ﾏ-ﾓ]%' and 表示名ﾌﾘｶﾞﾅ Like '[!ﾔ-ﾖ]%' and 表示名ﾌﾘｶﾞﾅ Like '[!ﾗ-ﾛ]%' ") +
            QStringLiteral("and 表示名ﾌﾘｶﾞﾅ Like '[!ﾜ-ﾝ]%' and 表示名ﾌﾘｶﾞﾅ Like '[!A-Z]%'"));
        heading = node.text() + QStringLiteral(" 表示");
    } else if (index == kCustomerRecent) {
        const common::RecentRange range = common::recentRange(SetteiValues[37]);
        // ORDER BY is joined on without a blank, so the text from condition() has to end with one.
        KyakuCustomSql = QStringLiteral("SELECT * FROM ユーザー WHERE ") + range.condition(QStringLiteral("最近更新日時")) +
                         QStringLiteral("ORDER BY 最近更新日時 DESC");
        KyakuCustomOn = true;
        heading = range.caption();
    } else {
        // A saved search, index 71 or higher. The fields are joined into one string, so a single
        // Like finds the text in any of them, and also where it runs across the end of one field
        // into the next. The node's text is itself the search text.
        KyakuSqlWhereSet(QStringLiteral(" WHERE (表示名ﾌﾘｶﾞﾅ & 表示名 & ") + QStringLiteral("ﾕｰｻﾞｰ名ﾌﾘｶﾞﾅ & ﾕｰｻﾞｰ名 ") +
                         QStringLiteral("& 自宅ＴＥＬ & 自宅ＦＡＸ & 自宅住所 & 会社名ﾌﾘｶﾞﾅ ") +
                         QStringLiteral("& 会社名 & 部署 & 会社ＴＥＬ & 会社ＦＡＸ & 会社住所 ") +
                         QStringLiteral("& [E-MAIL] & [URL] & 備考 ) Like '%") + common::doubleQuotes(node.text()) +
                         QStringLiteral("%'"));
        heading = QStringLiteral("'") + node.text() + QStringLiteral("'を含む表示");
    }
    KyakuListClose();
    KyakuListQuery();
    KyakuListHyouzi();
    setHeading(lblKohyozi, heading);
}

// Sets the subject query from the clicked node, refreshes the list and empties the logs, which
// belonged to the former selection. The parents of the days and of the saved searches only group
// their children and return at once.
void kokyaku::TreeView2_NodeClick(const ui::TreeNode& node) {
    KenCustomOn = false;
    const int index = node.index();
    if (index == kWeek || index == kSubjectSaved) return;
    QString heading;
    if (index == 1) {
        KenSqlWhere.clear(), KenSqlJoin.clear(), KenSqlHantei.clear();
        heading = QStringLiteral("全ての件名表示");
    } else if (index == 2 || index == 3) {
        KenSqlWhere.clear();
        KenSqlJoin = QStringLiteral(" WHERE");
        // The node's caption is used as the 判定 value, so renaming 続行 or 完了 in the tree would
        // change the query as well.
        KenSqlHantei = QStringLiteral(" 件名.判定 = '") + node.text() + QStringLiteral("'");
        heading = node.text() + QStringLiteral("の件名表示");
    } else if (index >= kPerson && index <= kPersonClosed) {
        const ui::TreeNode person = TreeView2->node(kPerson);
        // The tag is set when a customer is chosen in the customer list; while it is empty there
        // is no customer to filter by, and the list stays unchanged.
        if (person.tag().isEmpty()) return;
        Module1::KeyParts = person.key().split(QLatin1Char('-'));
        KenSqlWhere = QStringLiteral(" WHERE ユーザー.ユーザーID = ") + Module1::KeyParts.value(2) +
                      QStringLiteral(" and 件名識別ID = ") + Module1::KeyParts.value(1);
        if (index == kPerson) {
            KenSqlJoin.clear(), KenSqlHantei.clear();
            heading = person.tag() + QStringLiteral("-") + QStringLiteral("全ての件名表示");
        } else {
            // The customer condition already holds WHERE, so 判定 is added with AND, unlike for
            // nodes 2 and 3.
            KenSqlJoin = QStringLiteral(" AND");
            KenSqlHantei = QStringLiteral(" 件名.判定 = '") + node.text() + QStringLiteral("'");
            heading = person.tag() + QStringLiteral("-") + node.text() + QStringLiteral("の件名表示");
        }
    } else if (index >= kFirstDay && index <= kLastDay) {
        // No wildcard is added, so the caption has to match the whole stored date; the day texts
        // must keep the form used in 登録日 and 予定日. A subject is listed if either date matches.
        KenSqlWhere = QStringLiteral("WHERE 件名.登録日  Like '") + node.text() + QStringLiteral("' ") +
                      QStringLiteral("OR 件名.予定日  Like '") + node.text() + QStringLiteral("'");
        KenSqlJoin.clear(), KenSqlHantei.clear();
        heading = node.text() + QStringLiteral("の件名表示");
    } else if (index == kSubjectRecent) {
        const common::RecentRange range = common::recentRange(SetteiValues[38]);
        KenCustomSql =
            QStringLiteral("SELECT DISTINCT ") +
            QStringLiteral("件名.件名更新ID, 件名.件名ID, 件名.件名識別ID, 件名.登録日, 件名.予定日, 件名.件名, "
                           "件名.備考 as 件備考, 件名.判定, 件名.K印字, 件名.更新日時 as 件更新日時, 件名.最近更新日時, "
                           "ユーザー.* ") +
            QStringLiteral("FROM ") + QStringLiteral("ユーザー ") + QStringLiteral("INNER JOIN ") +
            QStringLiteral("件名 ") + QStringLiteral("ON ") + QStringLiteral("(ユーザー.ﾕｰｻﾞｰ識別ID = 件名.件名識別ID) ") +
            QStringLiteral("AND ") + QStringLiteral("(ユーザー.ﾕｰｻﾞｰID = 件名.ﾕｰｻﾞｰID) ") + QStringLiteral(" WHERE ") +
            range.condition(QStringLiteral("件名.最近更新日時")) + QStringLiteral("ORDER BY 件名.最近更新日時 DESC");
        KenCustomOn = true;
        heading = range.caption();
    } else {
        // As in the customer tree, the columns are joined so that one Like covers them all, here
        // including the customer's display name and the 判定.
        KenSqlWhere = QStringLiteral("WHERE (件名.登録日 & ユーザー.表示名 & 件名.件名 & 件名.備考 & ") +
                      QStringLiteral("件名.判定) Like '%") + common::doubleQuotes(node.text()) + QStringLiteral("%'");
        KenSqlJoin.clear(), KenSqlHantei.clear();
        heading = QStringLiteral("'") + node.text() + QStringLiteral("'を含む件名表示");
    }
    setHeading(lblKehyozi, heading);
    KenListClose();
    KenListQuery();
    KenListHyouzi();
    common::emptyLogList(list(2), lblRohyozi);
}

void kokyaku::TreeView1_MouseUp(Qt::MouseButton button) {
    if (button == Qt::RightButton) ui::popupMenu(*TreeView1Menu);
}

void kokyaku::TreeView1Close_Click() { common::collapseTree(*TreeView1); }

void kokyaku::TreeView1open_Click() { common::expandTree(*TreeView1); }
