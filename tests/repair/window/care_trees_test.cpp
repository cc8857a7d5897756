// The repair window's index tree: what it holds after a file opens, and what a
// click on each node lists.
#include "repair/window/care_find_fixture.h"
#include "repair/window/care_trees.h"
#include "shell/info.h"
#include "support/testmain.h"
#include "support/windowtables.h"

using cwin::Shop;
using namespace cfind;

namespace {

// Opens the repair window on sample repairs and checks its index tree: how the nodes are numbered,
// and which list, heading and mode flags a node click leaves behind. Each test makes its own Shop
// and gets the window from openSample, then selects nodes by their 1-based index, so the expected
// numbers depend on the order in which the tree is built. The window and the tests share the
// Module3 conditions and flags. Where a test lists again by hand it calls close, query and display
// in that order, which shows what condition the click left stored.
QStringList childTexts(const ui::TreeNode& n) {
    QStringList out;
    for (int i = 1; i <= n.childCount(); ++i) out << n.child(i).text();
    return out;
}

// Calls the node handler directly, without mouse events or a change of selection;
// clickWithTheMouse and treeNodeChosenByKeys cover the real input path.
void click(care& c, int index) { c.TreeView1_NodeClick(c.TreeView1->node(index)); }

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. As Q_OBJECT stands in a .cpp file, the generated moc file has to be
// included at the end.
class CareTreesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test and every data row; the tests below count messages exactly, so they
    // rely on starting from a clean state.
    void init() { ui::testing::reset(); }

    void treeIsBuiltInItsOrder() {
        Shop shop;
        care& c = openSample(shop);
        ui::TreeView& t = *c.TreeView1;
        // Numbering runs depth first: 1 is the root, 2 and 3 its states, 4 to 6 and 7 to 9 the two
        // intake groups, 10 the unpaid list, 11 to 18 the week, 19 the recent changes, and 20 to
        // 24 the saved searches.
        QCOMPARE(t.count(), 24);
        QCOMPARE(t.node(1).text(), QString("修理"));
        QCOMPARE(childTexts(t.node(1)),
                 (QStringList{"続行", "完了", "持込", "出張", "未収一覧", "最近一週間", "最近更新", "ｶｽﾀﾑ検索"}));
        QCOMPARE(t.node(4).text(), QString("持込"));
        QCOMPARE(childTexts(t.node(4)), (QStringList{"続行", "完了"}));
        QCOMPARE(childTexts(t.node(7)), (QStringList{"続行", "完了"}));
        QStringList days;
        // Today comes first, so node 12 + i stands for i days ago: node 12 is today and node 18
        // six days ago.
        for (int i = 0; i <= 6; ++i) days << cwin::dayText(-i);
        QCOMPARE(childTexts(t.node(11)), days);
        QCOMPARE(t.node(19).text(), QString("最近更新"));
        QCOMPARE(childTexts(t.node(20)), (QStringList{"", "O'Neil", "続行持込", "["}));
        for (int open : {1, 4, 7, 11, 20}) QVERIFY2(t.node(open).expanded(), qPrintable(QString::number(open)));
        // The list keeps what the open sequence chose: no node is clicked.
        QCOMPARE(customers(c.ListView1), (QStringList{"客A", "客B", "客D"}));
    }

    void fileWithoutSavedSearchesHasTwentyNodes() {
        Shop shop;
        care& c = openSample(shop, {"DELETE FROM カスタム検索"});
        // The four saved searches are the last nodes, so 24 - 4 = 20 remain and no other index
        // moves.
        QCOMPARE(c.TreeView1->count(), 20);
        QCOMPARE(c.TreeView1->node(20).childCount(), 0);
    }

    // The repair tree from the keyboard: from the root, Down twice to 完了, then the key.
    void treeNodeChosenByKeys_data() { testsupport::treeKeysData(); }
    void treeNodeChosenByKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, lists);
        Shop shop;
        care& c = openSample(shop);
        // List and heading are kept from before any key, for the rows whose key must not list
        // anything.
        const QStringList before = customers(c.ListView1);
        const QString heading = c.lblCahyozi->text();
        if (info::loaded()) info::instance().Label1_Click();  // the notice read and clicked away
        c.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&c));
        c.TreeView1->setCurrentItem(c.TreeView1->node(1).widgetItem());
        c.TreeView1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(c.TreeView1, Qt::Key_Down);
        QTest::keyClick(c.TreeView1, Qt::Key_Down);
        // The root is expanded, so two Downs go from node 1 over 2 to 3.
        QCOMPARE(c.TreeView1->selectedNode().index(), 3);
        // A key of 0 sends nothing, which leaves just the two Down presses.
        if (key) QTest::keyClick(c.TreeView1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (lists) {
            QCOMPARE(customers(c.ListView1), sorted(QStringList{"客C", "客E", "O'Neil"}));
            QCOMPARE(c.lblCahyozi->text(), QString("全て-完了の修理"));
        } else {
            // Both Downs have already moved the selection here, so this also shows that moving
            // through the tree does not query by itself.
            QCOMPARE(customers(c.ListView1), before);
            QCOMPARE(c.lblCahyozi->text(), heading);
        }
        QCOMPARE(c.focusWidget(), static_cast<QWidget*>(c.TreeView1));
    }

    void nodeListsItsRepairs_data() {
        QTest::addColumn<int>("node");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("heading");
        QTest::newRow("all") << 1 << kEveryone << "全ての修理";
        QTest::newRow("続行") << 2 << QStringList{"客A", "客B", "客D"} << "全て-続行の修理";
        QTest::newRow("完了") << 3 << QStringList{"客C", "客E", "O'Neil"} << "全て-完了の修理";
        QTest::newRow("持込") << 4 << QStringList{"客A", "客C", "客D", "O'Neil"} << "持込-全ての修理";
        QTest::newRow("持込-続行") << 5 << QStringList{"客A", "客D"} << "持込-続行の修理";
        QTest::newRow("持込-完了") << 6 << QStringList{"客C", "O'Neil"} << "持込-完了の修理";
        QTest::newRow("出張") << 7 << QStringList{"客B", "客E"} << "出張-全ての修理";
        QTest::newRow("出張-続行") << 8 << QStringList{"客B"} << "出張-続行の修理";
        QTest::newRow("出張-完了") << 9 << QStringList{"客E"} << "出張-完了の修理";
        QTest::newRow("today") << 12 << QStringList{"客D"} << cwin::dayText(0) + "の修理表示";
        QTest::newRow("yesterday") << 13 << QStringList{"客E"} << cwin::dayText(-1) + "の修理表示";
        // A day without repairs gives an empty list, yet the heading still changes to that day.
        QTest::newRow("six days ago") << 18 << QStringList{} << cwin::dayText(-6) + "の修理表示";
        // The apostrophe in the search text must not end the SQL string early.
        QTest::newRow("saved, quote") << 22 << QStringList{"O'Neil"} << "'O'Neil'を含む表示";
        QTest::newRow("saved, empty") << 21 << kEveryone << "''を含む表示";
        // The text is found where a state and an intake value are joined: 続行 followed by 持込, which
        // gives the same repairs as node 5.
        QTest::newRow("saved, across two columns") << 23 << QStringList{"客A", "客D"} << "'続行持込'を含む表示";
    }
    // Puts the window into a state the click has to undo: logs listed, unpaid list in front and
    // recent mode on. Without that setup the checks for an emptied log list, a hidden unpaid list
    // and a cleared flag would pass trivially.
    void nodeListsItsRepairs() {
        QFETCH(int, node);
        QFETCH(QStringList, rows);
        QFETCH(QString, heading);
        Shop shop;
        care& c = openSample(shop);
        c.optRog[1]->click();  // the log list in page mode, with a repair's logs shown
        Module3::CareRogSqlWhere = " WHERE 修理ID = 1";
        Module3::RogListClose(), Module3::RogListQuery(), Module3::RogListHyouzi();
        QCOMPARE(c.ListView3->count(), 1);
        click(c, 10);  // from the unpaid list: the repair list comes back
        Module3::CareSpecialOn = true;
        click(c, node);
        QCOMPARE(messagesShown(), QStringList{});
        QVERIFY(!c.unpaidShown());
        // Both sides are compared in sorted order, so the row order in the data table carries no
        // meaning.
        QCOMPARE(customers(c.ListView1), sorted(rows));
        QCOMPARE(c.lblCahyozi->text(), heading);
        QCOMPARE(c.lblCahyozi->toolTip(), heading);
        QVERIFY(!Module3::CareSpecialOn);
        // The log list is emptied without a query.
        QCOMPARE(c.ListView3->count(), 0);
        QCOMPARE(c.lblRohyozi->text(), QString("ログ"));
        QCOMPARE(c.lblTotal[2]->text(), QString("合計:0"));
        QCOMPARE(c.lblCagen[2]->text(), QString("現在:0"));
        QCOMPARE(c.lblCamax[2]->text(), QString("最大:0"));
        // A later re-list repeats the node's condition.
        Module3::CareListClose(), Module3::CareListQuery(), Module3::CareListHyouzi();
        QCOMPARE(customers(c.ListView1), sorted(rows));
    }

    void unpaidNodeShowsTheUnpaidList() {
        Shop shop;
        care& c = openSample(shop);
        // A leftover narrowing to repair 1 would list 客A alone; the three rows expected below show
        // that the click drops it.
        Module3::MisyuSqlWhere = " and 修理ID = 1";
        click(c, 10);
        QVERIFY(c.unpaidShown());
        QCOMPARE(customers(c.ListView2), (QStringList{"客A", "客C", "客D"}));
        QCOMPARE(c.lblMihyozi->text(), QString("未　集　一　覧"));
        // Clicked again while it shows: queried again, still in front.
        cwin::Shop::exec(Module3::CareDbPath, {"UPDATE 修理 SET 入金 = '済み' WHERE 修理ID = 1"});
        // The payment was written straight to the database file, so 客A can only disappear if the
        // second click really queries again.
        click(c, 10);
        QVERIFY(c.unpaidShown());
        QCOMPARE(customers(c.ListView2), (QStringList{"客C", "客D"}));
        click(c, 2);
        QVERIFY(!c.unpaidShown());
    }

    void recentChangesNewestFirst() {
        Shop shop;
        care& c = openSample(shop, {"UPDATE 設定 SET 最近更新修理表示日数 = 7 WHERE 設定ID = 1"});
        click(c, 19);
        QVERIFY(Module3::CareSpecialOn);
        QStringList rows;
        // Read row by row from the customer column, because the order itself is under test.
        for (int i = 1; i <= c.ListView1->count(); ++i) rows << c.ListView1->item(i).subItem(3);
        QCOMPARE(rows, (QStringList{"客A", "客B"}));
        const QDate today = QDate::currentDate();
        // The range runs backwards from today: with 7 days, 2024/03/10 gives "2024/03/10 ～
        // 2024/03/03 更新".
        const QString heading = today.toString("yyyy/MM/dd") + " ～ " + today.addDays(-7).toString("yyyy/MM/dd") + " 更新";
        QCOMPARE(c.lblCahyozi->text(), heading);
        // 最近一週間 and ｶｽﾀﾑ検索 change no list but end the recent mode: a re-list uses
        // the condition chosen before.
        for (int quiet : {11, 20}) {
            // Needed in each pass, since the quiet click ends the recent mode and the re-list at
            // the end replaces its rows.
            click(c, 19);
            click(c, quiet);
            QVERIFY(!Module3::CareSpecialOn);
            QCOMPARE(c.lblCahyozi->text(), heading);
            QCOMPARE(c.ListView1->count(), 2);
            Module3::CareListClose(), Module3::CareListQuery(), Module3::CareListHyouzi();
            // These are the 続行 repairs listed when the file opened; the recent list never replaced
            // that stored condition.
            QCOMPARE(customers(c.ListView1), (QStringList{"客A", "客B", "客D"}));
        }
    }

    // Zero days still includes today: 客B, listed with 7 days, drops out and 客A stays.
    void recentChangesOfTodayOnly() {
        Shop shop;
        care& c = openSample(shop, {"UPDATE 設定 SET 最近更新修理表示日数 = 0 WHERE 設定ID = 1"});
        click(c, 19);
        QCOMPARE(customers(c.ListView1), QStringList{"客A"});
    }

    void malformedSavedSearchChangesNothing() {
        Shop shop;
        care& c = openSample(shop);
        // Sets a known condition, list and heading, so that anything the failing search changes
        // would show up.
        click(c, 3);
        const QString where = Module3::CareSqlWhere;
        // The lone bracket is not a valid pattern: one message appears, and the stored condition,
        // heading and rows stay those of node 3.
        click(c, 24);  // "["
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(Module3::CareSqlWhere, where);
        QCOMPARE(c.lblCahyozi->text(), QString("全て-完了の修理"));
        QCOMPARE(customers(c.ListView1), sorted({"客C", "客E", "O'Neil"}));
    }

    void clickWithTheMouse() {
        Shop shop;
        care& c = openSample(shop);
        ui::TreeNode n = c.TreeView1->node(7);
        const QRect r = c.TreeView1->visualItemRect(n.widgetItem());
        // The item's rectangle is in viewport coordinates, and the viewport is the widget that
        // receives an item view's mouse events.
        QTest::mouseClick(c.TreeView1->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(c.lblCahyozi->text(), QString("出張-全ての修理"));
        QCOMPARE(customers(c.ListView1), (QStringList{"客B", "客E"}));
    }
};

VARLO_TEST(CareTreesTest)
#include "care_trees_test.moc"
