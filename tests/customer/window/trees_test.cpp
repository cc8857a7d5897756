/*
 * Runs the two trees of the customer window against a small shop of known customers and subjects.
 * Each test opens a window of its own and passes a tree node, or a mouse button, straight to the
 * window's handler; only the keyboard test sends real key events. It then reads back the rows,
 * captions and totals, and in some tests the conditions and flags in Module2, which outlive a
 * click and decide what the next re-list shows. Nodes are addressed by index, so the first test,
 * which pins the order of the trees, is what gives the numbers in the others their meaning.
 */
#include "customer/window/finding_fixture.h"
#include "customer/window/kokyaku_trees.h"
#include "shell/info.h"
#include "support/testmain.h"
#include "support/windowtables.h"

using namespace finding;
using kwin::Shop;

class TreesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before every test function and every data row. The popup counts and the
    // empty message lists checked below hold only from a fresh start.
    void init() { ui::testing::reset(); }

    // Indexes start at 1 and run depth first, a parent before its children: か行 is 8 because あ行 (2)
    // is followed by its five kana, 3 to 7. The first 70 nodes are fixed and the three saved
    // searches follow as 71 to 73, which makes 73.
    void treesAreBuiltInTheirOrder() {
        Shop shop;
        kokyaku& k = openShop(shop);
        ui::TreeView& t1 = *k.TreeView1;
        QCOMPARE(t1.count(), 73);
        const QList<QPair<int, QString>> fixed{{1, "顧客管理"}, {2, "あ行"}, {3, "あ"}, {8, "か行"}, {44, "や行"},
                                               {47, "よ"},     {54, "わ行"}, {56, "を"}, {57, "ん"}, {58, "ＡＢＣ"},
                                               {59, "ABC"},    {67, "YZ"},   {68, "他行"}, {69, "最近更新"},
                                               {70, "ｶｽﾀﾑ検索"}};
        for (const auto& [index, text] : fixed) QCOMPARE(t1.node(index).text(), text);
        QCOMPARE(t1.node(9).parent().index(), 8);
        QCOMPARE(t1.node(68).parent().index(), 1);
        // Saved searches of 種別 顧客 by 識別ID, then 順位; the others under the subject tree.
        QCOMPARE(childTexts(t1.node(70)), (QStringList{"商店", "O'Neil", "工業"}));
        QVERIFY(t1.node(1).expanded());
        QVERIFY(!t1.node(2).expanded());
        QVERIFY(t1.node(70).expanded());

        ui::TreeView& t2 = *k.TreeView2;
        // The count is made up of the root, 続行, 完了, 個々 with its two children (5, 6), the week with
        // seven days (8 to 14), 最近更新 (15), and the saved group (16) with two searches (17, 18).
        QCOMPARE(t2.count(), 18);
        QCOMPARE(childTexts(t2.node(1)), (QStringList{"続行", "完了", "個々", "最近一週間", "最近更新", "ｶｽﾀﾑ検索"}));
        QCOMPARE(childTexts(t2.node(4)), (QStringList{"続行", "完了"}));
        QStringList days;
        // Today comes first and the oldest day last, so node 8 is today, 9 yesterday and 14 six
        // days ago. The subject rows further down rely on this.
        for (int i = 0; i <= 6; ++i) days << day(-i);
        QCOMPARE(childTexts(t2.node(7)), days);
        QCOMPARE(t2.node(8).text(), day(0));
        QCOMPARE(childTexts(t2.node(16)), (QStringList{"見積", ""}));
        QVERIFY(t2.node(4).expanded() && t2.node(7).expanded() && t2.node(16).expanded());
    }

    // The displayed name does not settle the group: O'Neil is found under お and デルタ under DEF. A
    // row node such as あ行 takes in everything its kana nodes list, here nodes 3, 4 and 7 together.
    void customerNodesListTheirRows_data() {
        QTest::addColumn<int>("node");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("heading");
        QTest::newRow("あ行") << 2 << QStringList{"O'Neil", "伊藤", "青木", "青木(旧)"} << "あ行 表示";
        QTest::newRow("あ") << 3 << QStringList{"青木", "青木(旧)"} << "あ 表示";
        QTest::newRow("い (hiragana reading)") << 4 << QStringList{"伊藤"} << "い 表示";
        QTest::newRow("お") << 7 << QStringList{"O'Neil"} << "お 表示";
        QTest::newRow("か行 (voiced and hiragana)") << 8 << QStringList{"学校", "小林"} << "か行 表示";
        QTest::newRow("か (voiced)") << 9 << QStringList{"学校"} << "か 表示";
        QTest::newRow("こ") << 13 << QStringList{"小林"} << "こ 表示";
        // A group with no customers still changes the heading, and the total has to read 0.
        QTest::newRow("さ行") << 14 << QStringList{} << "さ行 表示";
        QTest::newRow("わ行") << 54 << QStringList{"を田"} << "わ行 表示";
        QTest::newRow("を") << 56 << QStringList{"を田"} << "を 表示";
        QTest::newRow("ＡＢＣ") << 58 << QStringList{"ゼータ", "デルタ", "ブラウン"} << "ＡＢＣ 表示";
        QTest::newRow("ABC") << 59 << QStringList{"ブラウン"} << "ABC 表示";
        QTest::newRow("DEF (full-width letters)") << 60 << QStringList{"デルタ"} << "DEF 表示";
        QTest::newRow("YZ") << 67 << QStringList{"ゼータ"} << "YZ 表示";
        QTest::newRow("他行") << 68 << QStringList{"数字"} << "他行 表示";
        // The apostrophe in the search text has to get through the query unharmed, and the heading
        // shows it inside its own quotes.
        QTest::newRow("saved O'Neil") << 72 << QStringList{"O'Neil"} << "'O'Neil'を含む表示";
        QTest::newRow("saved company") << 73 << QStringList{"小林"} << "'工業'を含む表示";
    }
    void customerNodesListTheirRows() {
        QFETCH(int, node);
        QFETCH(QStringList, names);
        QFETCH(QString, heading);
        Shop shop;
        kokyaku& k = openShop(shop);
        k.TreeView1_NodeClick(k.TreeView1->node(node));
        // Both sides are sorted, so this test says nothing about the order of rows; the test of
        // recent changes checks that.
        QCOMPARE(sorted(column(k.ListView1, 0)), sorted(names));
        QCOMPARE(k.lblKohyozi->text(), heading);
        QCOMPARE(k.lblKohyozi->toolTip(), heading);
        QCOMPARE(k.lblTotal[0]->text(), QString("合計:%1").arg(names.size()));
        QVERIFY(ui::testing::messages().empty());
        // A later re-list (after an edit, say) repeats the node's condition.
        Module2::KyakuListClose(), Module2::KyakuListQuery(), Module2::KyakuListHyouzi();
        QCOMPARE(sorted(column(k.ListView1, 0)), sorted(names));
    }

    // The customer tree from the keyboard: from the root, Down to あ行, then the key.
    void treeNodeChosenByKeys_data() { testsupport::treeKeysData(); }
    // A row whose key is 0 stops after Down, so it shows what moving the selection does by itself.
    // Where `lists` is false, the 他行 list and its heading must stay as they were.
    void treeNodeChosenByKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, lists);
        Shop shop;
        kokyaku& k = openShop(shop);
        k.TreeView1_NodeClick(k.TreeView1->node(68));  // 他行: another list on show
        const QStringList before = column(k.ListView1, 0);
        if (info::loaded()) info::instance().Label1_Click();  // the notice read and clicked away
        k.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&k));
        // Makes the root current without going through the click handler. The root is expanded, so
        // one Down lands on its first child, あ行.
        k.TreeView1->setCurrentItem(k.TreeView1->node(1).widgetItem());
        k.TreeView1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(k.TreeView1, Qt::Key_Down);
        QCOMPARE(k.TreeView1->selectedNode().text(), QString("あ行"));
        if (key) QTest::keyClick(k.TreeView1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (lists) {
            QCOMPARE(sorted(column(k.ListView1, 0)), (QStringList{"O'Neil", "伊藤", "青木", "青木(旧)"}));
            QCOMPARE(k.lblKohyozi->text(), QString("あ行 表示"));
        } else {
            QCOMPARE(column(k.ListView1, 0), before);
            QCOMPARE(k.lblKohyozi->text(), QString("他行 表示"));
        }
        // Whether or not the key listed anything, the focus stays in the tree, so the person can
        // go on moving through it.
        QCOMPARE(k.focusWidget(), static_cast<QWidget*>(k.TreeView1));
    }

    void recentlyChangedCustomersNewestFirst() {
        Shop shop;
        kokyaku& k = openShop(shop);
        // Leaves the あ condition behind, which the re-list at the end of this test must find
        // again.
        k.TreeView1_NodeClick(k.TreeView1->node(3));
        k.TreeView1_NodeClick(k.TreeView1->node(69));
        // Compared unsorted on purpose: newest first is part of what is tested.
        QCOMPARE(column(k.ListView1, 0), (QStringList{"青木", "伊藤"}));  // 学校 is a day too old
        const QString caption = QDate::currentDate().toString("yyyy/MM/dd") + " ～ " +
                                QDate::currentDate().addDays(-3).toString("yyyy/MM/dd") + " 更新";
        QCOMPARE(k.lblKohyozi->text(), caption);
        QVERIFY(Module2::KyakuCustomOn);
        // The root ends the 最近更新 list without re-listing; the next re-list is the あ node's.
        k.TreeView1_NodeClick(k.TreeView1->node(1));
        QVERIFY(!Module2::KyakuCustomOn);
        QCOMPARE(column(k.ListView1, 0), (QStringList{"青木", "伊藤"}));
        QCOMPARE(k.lblKohyozi->text(), caption);
        // 青木(旧) comes back and 伊藤 goes, so the 最近更新 list was shown without overwriting the
        // condition stored by node 3.
        Module2::KyakuListClose(), Module2::KyakuListQuery(), Module2::KyakuListHyouzi();
        QCOMPARE(sorted(column(k.ListView1, 0)), (QStringList{"青木", "青木(旧)"}));
    }

    // Nodes 4 to 6 list the subjects of one customer and need that customer written on node 4
    // first, hence `personNamed`. Open and closed split the full list: 他所, 点検 and 見積 against 修理,
    // and for 青木, 点検 against 修理.
    void subjectNodesListTheirRows_data() {
        QTest::addColumn<int>("node");
        QTest::addColumn<bool>("personNamed");
        QTest::addColumn<QStringList>("subjects");
        QTest::addColumn<QString>("heading");
        QTest::newRow("all") << 1 << false << QStringList{"他所", "修理", "点検", "見積"} << "全ての件名表示";
        QTest::newRow("open") << 2 << false << QStringList{"他所", "点検", "見積"} << "続行の件名表示";
        QTest::newRow("closed") << 3 << false << QStringList{"修理"} << "完了の件名表示";
        QTest::newRow("one customer") << 4 << true << QStringList{"修理", "点検"} << "青木-全ての件名表示";
        QTest::newRow("one customer, open") << 5 << true << QStringList{"点検"} << "青木-続行の件名表示";
        QTest::newRow("one customer, closed") << 6 << true << QStringList{"修理"} << "青木-完了の件名表示";
        QTest::newRow("today") << 8 << false << QStringList{"点検"} << day(0) + "の件名表示";
        QTest::newRow("yesterday (due)") << 9 << false << QStringList{"修理"} << day(-1) + "の件名表示";
        QTest::newRow("six days ago") << 14 << false << QStringList{} << day(-6) + "の件名表示";
        QTest::newRow("saved") << 17 << false << QStringList{"見積"} << "'見積'を含む件名表示";
        QTest::newRow("saved, empty text") << 18 << false << QStringList{"他所", "修理", "点検", "見積"}
                                           << "''を含む件名表示";
    }
    void subjectNodesListTheirRows() {
        QFETCH(int, node);
        QFETCH(bool, personNamed);
        QFETCH(QStringList, subjects);
        QFETCH(QString, heading);
        Shop shop;
        kokyaku& k = openShop(shop);
        if (personNamed) {
            // What a click on 青木's row leaves on the 個々 node.
            k.TreeView1_NodeClick(k.TreeView1->node(3));
            // List items count from 1. The name is checked before use, because the key taken from
            // this row decides whose subjects are listed.
            const ui::ListItem row = k.ListView1->item(1);
            QCOMPARE(row.text(), QString("青木"));
            ui::TreeNode person = k.TreeView2->node(4);
            // The node's text takes at most six characters of the name, while the tag keeps it
            // whole. 青木 has two, so the text becomes "青木 件名".
            person.setText(row.text().left(6) + " 件名");
            person.setKey(row.key());
            person.setTag(row.text());
        }
        // Logs of a subject on show, to be emptied by the click.
        k.ListView2->item(1).setSelected();
        Module2::RogListForSelectedSubject();
        // Without logs on show beforehand, the check for an empty log list after the click would
        // prove nothing.
        QVERIFY(k.ListView3->count() > 0);
        k.optRog[1]->setChecked(true);

        k.TreeView2_NodeClick(k.TreeView2->node(node));
        QCOMPARE(sorted(column(k.ListView2, 2)), sorted(subjects));
        QCOMPARE(k.lblKehyozi->text(), heading);
        QCOMPARE(k.lblKehyozi->toolTip(), heading);
        // The logs belonged to a subject of the former list, so the list, its caption and its
        // three counters go back to their empty state. The scroll bar's empty state is 1 of 1, not
        // 0.
        QCOMPARE(k.ListView3->count(), 0);
        QCOMPARE(k.lblRohyozi->text(), QString("ログ"));
        QCOMPARE(k.lblTotal[2]->text(), QString("合計:0"));
        QCOMPARE(k.lblKogen[2]->text(), QString("現在:0"));
        QCOMPARE(k.lblKomax[2]->text(), QString("最大:0"));
        QCOMPARE(k.HScroll3->value(), 1);
        QCOMPARE(k.HScroll3->max(), 1);
        QVERIFY(ui::testing::messages().empty());
    }

    void recentlyChangedSubjects() {
        Shop shop;
        kokyaku& k = openShop(shop);
        k.TreeView2_NodeClick(k.TreeView2->node(15));
        // The span here is seven days, against three for customers, so 見積 misses it by one day.
        QCOMPARE(column(k.ListView2, 2), (QStringList{"点検"}));  // 見積 was changed eight days ago
        QCOMPARE(k.lblKehyozi->text(), QDate::currentDate().toString("yyyy/MM/dd") + " ～ " +
                                           QDate::currentDate().addDays(-7).toString("yyyy/MM/dd") + " 更新");
        QVERIFY(Module2::KenCustomOn);
        QVERIFY(ui::testing::messages().empty());
    }

    void nodesThatDoNothing_data() {
        QTest::addColumn<int>("tree");
        QTest::addColumn<int>("node");
        QTest::newRow("customer root") << 1 << 1;
        QTest::newRow("customer saved group") << 1 << 70;
        QTest::newRow("week") << 2 << 7;
        QTest::newRow("subject saved group") << 2 << 16;
        // The same nodes 4 and 5 list subjects once a customer is named on node 4; with none, the
        // click must leave the list alone.
        QTest::newRow("個々 with no customer") << 2 << 4;
        QTest::newRow("個々 open with no customer") << 2 << 5;
    }
    void nodesThatDoNothing() {
        QFETCH(int, tree);
        QFETCH(int, node);
        Shop shop;
        kokyaku& k = openShop(shop);
        const QStringList customers = column(k.ListView1, 0), subjects = column(k.ListView2, 2);
        const QString where = Module2::KyakuSqlWhere, kenWhere = Module2::KenSqlWhere, hantei = Module2::KenSqlHantei;
        const QString kohyozi = k.lblKohyozi->text(), kehyozi = k.lblKehyozi->text();
        // Both flags are raised by hand so that their fall can be seen. Even a click that lists
        // nothing ends the 最近更新 state of its own tree.
        Module2::KyakuCustomOn = Module2::KenCustomOn = true;
        if (tree == 1) k.TreeView1_NodeClick(k.TreeView1->node(node));
        else k.TreeView2_NodeClick(k.TreeView2->node(node));
        QCOMPARE(tree == 1 ? Module2::KyakuCustomOn : Module2::KenCustomOn, false);
        QCOMPARE(column(k.ListView1, 0), customers);
        QCOMPARE(column(k.ListView2, 2), subjects);
        QCOMPARE(Module2::KyakuSqlWhere, where);
        QCOMPARE(Module2::KenSqlWhere, kenWhere);
        QCOMPARE(Module2::KenSqlHantei, hantei);
        QCOMPARE(k.lblKohyozi->text(), kohyozi);
        QCOMPARE(k.lblKehyozi->text(), kehyozi);
    }

    void treeMenuClosesAndOpensAll() {
        Shop shop;
        kokyaku& k = openShop(shop);
        ui::TreeView& t = *k.TreeView1;
        // The choice is queued before the button is released, since the menu opens and is answered
        // inside the handler.
        ui::testing::setNextMenuChoices({"全て開く"});
        k.TreeView1_MouseUp(Qt::RightButton);
        QCOMPARE(ui::testing::popups().size(), size_t(1));
        QCOMPARE(ui::testing::popups()[0].menuName, QString("TreeView1Menu"));
        for (int i : {1, 2, 8, 58, 70}) QVERIFY(t.node(i).expanded());
        ui::testing::setNextMenuChoices({"全て閉じる"});
        k.TreeView1_MouseUp(Qt::RightButton);
        // Closing all spares the root; were it closed too, the whole tree would shrink to a single
        // line.
        QVERIFY(t.node(1).expanded());
        for (int i : {2, 8, 58, 70}) QVERIFY(!t.node(i).expanded());
        k.TreeView1_MouseUp(Qt::LeftButton);
        // The count stays at the two menus opened so far, so the left button opened none.
        QCOMPARE(ui::testing::popups().size(), size_t(2));
    }

    void rebuildForgetsTheCustomer() {
        Shop shop;
        kokyaku& k = openShop(shop);
        // Writes a customer onto the 個々 node by hand, in the same three places as a click on a
        // row: text, key and tag.
        ui::TreeNode person = k.TreeView2->node(4);
        person.setText("青木 件名");
        person.setKey("1-0-1-2024/01/02 3:04:05");
        person.setTag("青木");
        Module2::TreeIndexBuild();
        QCOMPARE(k.TreeView2->node(4).text(), QString("個々"));
        QVERIFY(k.TreeView2->node(4).tag().isEmpty());
        // Still 73 and not 146: building again replaces the nodes and does not add a second set.
        QCOMPARE(k.TreeView1->count(), 73);
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is declared in a .cpp file;
// without it the class's meta-object code would be missing at link time.
VARLO_TEST(TreesTest)
#include "trees_test.moc"
