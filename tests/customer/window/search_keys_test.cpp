/*
 * Drives the customer window the way a person does, with key presses and toolbar clicks, and
 * checks the lists, headings, tabs and dialogs that result. Each test opens its own Shop and
 * window, acts on it, then reads both the widgets and the Module2 globals, where the window keeps
 * its SQL clauses and search flags. Dialogs are modal, so a handler is registered before the key
 * or click that opens one. Searches go through searchFor, which both the search and the subject
 * filter tests use. Data rows carry the expected results, and list contents are mostly compared
 * sorted, so row order is rarely part of a check.
 */
#include "customer/records/upkenmei.h"
#include "customer/records/upkokyaku.h"
#include "customer/records/upkrog.h"
#include "customer/records/upkyotei.h"
#include "customer/window/finding_fixture.h"
#include "customer/window/ksearch.h"
#include "platform/db/connection_impl.h"
#include "platform/db/jetsql.h"
#include "platform/ui/keys.h"
#include "support/testmain.h"
#include "support/windowtables.h"

using namespace finding;
using kwin::Shop;

namespace {

// Expected result when a pattern matches any text. The names are sorted before comparing, so only
// membership and number matter here, not order.
const QStringList kEveryCustomerWithText{"青木", "伊藤", "学校", "小林", "ブラウン", "デルタ", "O'Neil",
                                         "数字", "空",   "無",   "を田", "ゼータ",   "青木(旧)"};

// F6, then the dialog filled and started as a person does.
void searchFor(kokyaku& k, int area, const QString& text1, int condition = 0, const QString& text2 = {}) {
    // The handler must be in place before F6 is sent, since the dialog is worked while that key
    // click is being handled. The arguments are captured by copy.
    ui::testing::onModal<ksearch>([=](ksearch& s) {
        // Areas count from 1 and combo indexes from 0, so area 3 picks index 2.
        s.Combo2->setCurrentIndex(area - 1);
        s.Text1->setText(text1);
        s.Combo1->setCurrentIndex(condition);
        // Runs the click handler directly so that Text2 is enabled for OR and AND before its text
        // is set; dialogFieldsAndClose checks that effect.
        s.Combo1_Click();
        s.Text2->setText(text2);
        s.Command1->click();
    });
    QTest::keyClick(k.ListView1, Qt::Key_F6);
}

// Gathers the prompts of the messages recorded so far. An empty list is how the tests assert that
// no message appeared.
QStringList messagesShown() {
    QStringList out;
    for (const auto& m : ui::testing::messages()) out << m.prompt;
    return out;
}

}  // namespace

// QtTest runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. As the class is defined in a .cpp file, its moc output has to be included at the
// end.
class SearchKeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before every test and again before every data row. Checks such as "exactly
    // one message" count from here.
    void init() { ui::testing::reset(); }

    void searchFindsThroughItsArea_data() {
        QTest::addColumn<int>("area");
        QTest::addColumn<QString>("text1");
        QTest::addColumn<int>("condition");  // 0 なし, 1 OR, 2 AND
        QTest::addColumn<QString>("text2");
        QTest::addColumn<QStringList>("rows");  // customers' names, subjects' titles or logs' dates
        QTest::addColumn<QString>("heading");
        // The apostrophe is also the SQL string delimiter, so this customer is found only if the
        // text survives being put into a statement.
        QTest::newRow("quote") << 1 << "O'Neil" << 0 << "" << QStringList{"O'Neil"} << "O'Neil の検索";
        // The word found is not part of the name 小林, so the match has to come from another of the
        // customer's fields.
        QTest::newRow("company") << 1 << "工業" << 0 << "" << QStringList{"小林"} << "工業 の検索";
        QTest::newRow("e-mail") << 1 << "c12@" << 0 << "" << QStringList{"ゼータ"} << "c12@ の検索";
        // The underscore stands for any one character, here the ラ of ブラウン, while the heading shows
        // it as typed.
        QTest::newRow("wildcard typed") << 1 << "ブ_ウン" << 0 << "" << QStringList{"ブラウン"} << "ブ_ウン の検索";
        QTest::newRow("empty text") << 1 << "" << 0 << "" << kEveryCustomerWithText << " の検索";
        QTest::newRow("OR") << 1 << "青木商店" << 1 << "工業" << QStringList{"青木", "小林"} << "青木商店 OR 工業 の検索";
        QTest::newRow("AND") << 1 << "c1" << 2 << "青木" << QStringList{"青木"} << "c1 AND 青木 の検索";
        // An empty second text matches every row with text. AND therefore narrows nothing and
        // leaves 小林, while OR in the next row widens the result to the whole list. The heading
        // keeps both spaces around the empty word.
        QTest::newRow("AND empty") << 1 << "工業" << 2 << "" << QStringList{"小林"} << "工業 AND  の検索";
        QTest::newRow("OR empty") << 1 << "工業" << 1 << "" << kEveryCustomerWithText << "工業 OR  の検索";
        // One 伊藤 is expected; a customer listed twice would make the lists differ in length.
        QTest::newRow("free item once") << 2 << "赤" << 0 << "" << QStringList{"伊藤"} << "自由項目 赤 の検索";
        QTest::newRow("free item OR") << 2 << "赤" << 1 << "青い" << QStringList{"伊藤", "小林"}
                                      << "自由項目 赤 OR 青い の検索";
        QTest::newRow("free item of a merged customer") << 2 << "緑" << 0 << "" << QStringList{"青木(旧)"}
                                                        << "自由項目 緑 の検索";
        QTest::newRow("delivery") << 3 << "プリンタ" << 0 << "" << QStringList{"学校"} << "納品情報 プリンタ の検索";
        QTest::newRow("delivery price") << 3 << "50000" << 0 << "" << QStringList{"学校"} << "納品情報 50000 の検索";
        QTest::newRow("delivery of another origin") << 3 << "コピー" << 0 << "" << QStringList{}
                                                    << "納品情報 コピー の検索";
        QTest::newRow("delivery AND") << 3 << "北村" << 2 << "スキャナ" << QStringList{"学校"}
                                      << "納品情報 北村 AND スキャナ の検索";
        // None of these titles contains 青木, so the subject search must look beyond the title. 見積
        // is the subject it leaves out, which subjectFilters relies on.
        QTest::newRow("subjects") << 4 << "青木" << 0 << "" << QStringList{"他所", "修理", "点検"} << "青木 の検索";
        QTest::newRow("subjects by state") << 4 << "完了" << 0 << "" << QStringList{"修理"} << "完了 の検索";
        QTest::newRow("subjects OR") << 4 << "見積" << 1 << "他所" << QStringList{"他所", "見積"} << "見積 OR 他所 の検索";
        QTest::newRow("logs") << 5 << "部品" << 0 << "" << QStringList{"2024/02/01(木)"} << "部品 の検索";
        // Headings are compared exactly, spaces included; the log heading joins OR directly to the
        // first word.
        QTest::newRow("logs OR") << 5 << "部品" << 1 << "佐藤" << QStringList{"2024/02/01(木)", "2024/02/02(金)"}
                                 << "部品OR 佐藤 の検索";
    }
    void searchFindsThroughItsArea() {
        QFETCH(int, area);
        QFETCH(QString, text1);
        QFETCH(int, condition);
        QFETCH(QString, text2);
        QFETCH(QStringList, rows);
        QFETCH(QString, heading);
        Shop shop;
        kokyaku& k = openShop(shop);
        // Both flags start as true so that the checks below prove the search cleared them.
        // Starting from false, they would pass even if the search did nothing.
        Module2::KyakuCustomOn = Module2::KenCustomOn = true;
        searchFor(k, area, text1, condition, text2);
        QCOMPARE(ui::testing::modalForms(), QStringList{"ksearch"});
        // A search that succeeds closes its dialog; malformedPatternChangesNothing covers the case
        // where it stays open.
        QVERIFY(!ksearch::loaded());
        QCOMPARE(messagesShown(), QStringList{});
        // Areas 1 to 3 fill the customer list on tab 0, area 4 the subject list and area 5 the log
        // list, both on tab 1.
        ui::ListView* list = area <= 3 ? k.ListView1 : area == 4 ? k.ListView2 : k.ListView3;
        QLabel* label = area <= 3 ? k.lblKohyozi : area == 4 ? k.lblKehyozi : k.lblRohyozi;
        // Subject titles are in column 2; customer names and log dates are in column 0.
        QCOMPARE(sorted(column(list, area == 4 ? 2 : 0)), sorted(rows));
        QCOMPARE(label->text(), heading);
        QCOMPARE(label->toolTip(), heading);
        QCOMPARE(k.SSTab1->tab(), area <= 3 ? 0 : 1);
        if (area <= 3) QVERIFY(!Module2::KyakuCustomOn);
        if (area == 4) QVERIFY(!Module2::KenCustomOn);
        QCOMPARE(Module2::RogSearchOn, area == 5);
        // The customer, subject and log searches read the rows' folded search texts in
        // blocks, with their sort values (and the subject's customer) kept there.
        if (area == 1 || area == 4 || area == 5) {
            using namespace Module2;
            // Puts together the statement from the clauses the search left in Module2. Only the
            // subject statement has join and hantei parts.
            const QString sql = area == 1 ? KyakuSqlSelect + KyakuSqlWhere + KyakuSqlOrder + KyakuSqlOrder2
                                : area == 4 ? KenSqlSelect + KenSqlWhere + KenSqlJoin + KenSqlHantei + KenSqlOrder + KenSqlOrder2
                                            : RogSqlSelect + RogSqlWhere + RogSqlOrder + RogSqlOrder2;
            const db::jet::Translation tr = db::jet::translate(sql, *KyakuCn->impl());
            // The translation must use the block matcher and leave no term SQL behind; the
            // statement is printed when it does not.
            QVERIFY2(QString::fromStdString(tr.blockSql).contains(QStringLiteral("jet_block_like(\"__block\".t")) &&
                         tr.termSql.empty(),
                     qPrintable(sql));
        }
        // A later re-list (after an edit, say) repeats the search, each row once.
        if (area <= 3) {
            // Lists again without the dialog, so the rows can only come from the clauses still
            // held in Module2. The old result is closed before the query is run and shown.
            Module2::KyakuListClose(), Module2::KyakuListQuery(), Module2::KyakuListHyouzi();
            QCOMPARE(sorted(column(list, 0)), sorted(rows));
            QCOMPARE(messagesShown(), QStringList{});
            // and a node afterwards makes a working statement of its own.
            k.TreeView1_NodeClick(k.TreeView1->node(3));
            // The expected names are the same for every data row, so any condition left over from
            // the search would show up here.
            QCOMPARE(sorted(column(list, 0)), (QStringList{"青木", "青木(旧)"}));
            QCOMPARE(messagesShown(), QStringList{});
        }
    }

    // The rows come from shared support code and must supply the area, text1, condition, text2 and
    // says columns fetched below.
    void malformedPatternChangesNothing_data() { testsupport::malformedPatternData(3, "北村"); }
    void malformedPatternChangesNothing() {
        QFETCH(int, area);
        QFETCH(QString, text1);
        QFETCH(int, condition);
        QFETCH(QString, text2);
        Shop shop;
        kokyaku& k = openShop(shop);
        // Puts a known list and heading on show first, so that there is something a rejected
        // search could wrongly replace.
        k.TreeView1_NodeClick(k.TreeView1->node(2));
        const QStringList customers = column(k.ListView1, 0), subjects = column(k.ListView2, 2);
        // These are copies taken before the search, not references, so the later comparisons are
        // against the old clauses.
        const QString select = Module2::KyakuSqlSelect, where = Module2::KyakuSqlWhere, rog = Module2::RogSqlWhere;
        const QString heading = k.lblKohyozi->text();
        searchFor(k, area, text1, condition, text2);
        QFETCH(QString, says);
        // QCOMPARE leaves the test on failure, so the first message is indexed only when there is
        // exactly one.
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QVERIFY2(messagesShown()[0].startsWith(says), qPrintable(messagesShown()[0]));
        QVERIFY(ksearch::loaded());  // still open with what was typed
        QCOMPARE(ksearch::instance().Text1->text(), text1);
        QCOMPARE(column(k.ListView1, 0), customers);
        QCOMPARE(column(k.ListView2, 2), subjects);
        // The clauses matter as much as the visible rows: had the rejected pattern got into them,
        // the next re-list would run it.
        QCOMPARE(Module2::KyakuSqlSelect, select);
        QCOMPARE(Module2::KyakuSqlWhere, where);
        QCOMPARE(Module2::RogSqlWhere, rog);
        QCOMPARE(k.lblKohyozi->text(), heading);
        QVERIFY(!Module2::RogSearchOn);
    }

    void dialogFieldsAndClose() {
        Shop shop;
        kokyaku& k = openShop(shop);
        k.TreeView1_NodeClick(k.TreeView1->node(2));
        const QStringList customers = column(k.ListView1, 0);
        // An empty handler leaves the dialog loaded after F6 returns, so the test can work its
        // fields step by step.
        ui::testing::onModal<ksearch>([](ksearch&) {});
        QTest::keyClick(k.ListView1, Qt::Key_F6);
        ksearch& s = ksearch::instance();
        QCOMPARE(s.caption(), QString("検索"));
        QCOMPARE(s.Combo2->currentText(), QString("1：ユーザー"));
        QCOMPARE(s.Combo1->currentText(), QString("なし"));
        QVERIFY(!s.Text2->isEnabled());
        QCOMPARE(ui::imeMode(s.Text1), ui::ImeMode::Hiragana);
        QCOMPARE(ui::imeMode(s.Combo2), ui::ImeMode::Off);
        // Enter moves along the fields.
        QTest::keyClick(s.Combo2, Qt::Key_Return);
        QCOMPARE(s.focusWidget(), static_cast<QWidget*>(s.Text1));
        QTest::keyClick(s.Text1, Qt::Key_Return);
        QCOMPARE(s.focusWidget(), static_cast<QWidget*>(s.Combo1));
        s.Combo1->setCurrentIndex(2);
        // Choosing a condition enables Text2, which makes it the next stop for Enter; with なし,
        // Enter skips it.
        s.Combo1_Click();
        QVERIFY(s.Text2->isEnabled());
        QTest::keyClick(s.Combo1, Qt::Key_Return);
        QCOMPARE(s.focusWidget(), static_cast<QWidget*>(s.Text2));
        s.Text2->setText("x");
        QTest::keyClick(s.Text2, Qt::Key_Return);
        QCOMPARE(s.focusWidget(), static_cast<QWidget*>(s.Command1));
        // Back to なし: Enter empties the second text and goes to 検索開始.
        s.Combo1->setCurrentIndex(0);
        // Focus is already on Command1 from the step before. Moving it away first makes the last
        // check prove that Enter moved it.
        s.Text1->setFocus();
        QTest::keyClick(s.Combo1, Qt::Key_Return);
        QCOMPARE(s.Text2->text(), QString());
        QCOMPARE(s.focusWidget(), static_cast<QWidget*>(s.Command1));
        // 閉じる changes nothing.
        s.Text1->setText("青木");
        s.Command3->click();
        QVERIFY(!ksearch::loaded());
        QCOMPARE(column(k.ListView1, 0), customers);
        QCOMPARE(k.lblKohyozi->text(), QString("あ行 表示"));
    }

    void subjectFilters_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("subjects");
        // A row sets either a key or a button and leaves the other 0. F10, F11 and F12 expect the
        // same results as buttons 13, 14 and 15.
        QTest::newRow("F10") << int(Qt::Key_F10) << 0 << "続行の件名表示" << QStringList{"他所", "点検", "見積"};
        QTest::newRow("F11") << int(Qt::Key_F11) << 0 << "完了の件名表示" << QStringList{"修理"};
        QTest::newRow("F12") << int(Qt::Key_F12) << 0 << "全ての件名表示" << QStringList{"他所", "修理", "点検", "見積"};
        QTest::newRow("button 13") << 0 << 13 << "続行の件名表示" << QStringList{"他所", "点検", "見積"};
        QTest::newRow("button 14") << 0 << 14 << "完了の件名表示" << QStringList{"修理"};
        QTest::newRow("button 15") << 0 << 15 << "全ての件名表示" << QStringList{"他所", "修理", "点検", "見積"};
    }
    void subjectFilters() {
        QFETCH(int, key);
        QFETCH(int, button);
        QFETCH(QString, heading);
        QFETCH(QStringList, subjects);
        Shop shop;
        kokyaku& k = openShop(shop);
        // A subject search and its logs on show, the customer page in front.
        searchFor(k, 4, "青木");
        // List items count from 1, so count() is the index of the last one. The logs are then
        // listed for the selected subject.
        k.ListView2->item(k.ListView2->count()).setSelected();  // 点検, which has a log
        Module2::RogListForSelectedSubject();
        // Without logs on show at this point, the later check for an empty log list would prove
        // nothing.
        QVERIFY(k.ListView3->count() > 0);
        // Starts from the customer page so that the check for tab 1 shows the filter itself
        // switched pages.
        k.SSTab1->setTab(0);
        Module2::KenCustomOn = true;
        if (key) QTest::keyClick(k.ListView1, Qt::Key(key));
        else k.Toolbar1->click(button);
        QVERIFY(!Module2::KenCustomOn);
        // The search for 青木 left out 見積, yet F10 and F12 list it: a filter replaces the search
        // instead of narrowing it.
        QCOMPARE(sorted(column(k.ListView2, 2)), sorted(subjects));
        QCOMPARE(k.lblKehyozi->text(), heading);
        QCOMPARE(k.lblKehyozi->toolTip(), heading);
        QCOMPARE(k.ListView3->count(), 0);
        QCOMPARE(k.lblRohyozi->text(), QString("ログ"));
        QCOMPARE(k.lblTotal[2]->text(), QString("合計:0"));
        QCOMPARE(k.SSTab1->tab(), 1);
        QCOMPARE(k.focusWidget(), static_cast<QWidget*>(k.ListView2));
    }

    void weekKeysMoveTheReferenceDate() {
        Shop shop;
        kokyaku& k = openShop(shop);
        int rebuilt = 0;
        // Set after the window has opened, so only the moves made below are counted.
        kokyaku::weekPaneRebuildHook() = [&rebuilt] { ++rebuilt; };
        const QDate today = QDate::currentDate();
        const auto shown = [&k] { return QDate::fromString(k.hizuke->text(), "yyyy/MM/dd"); };
        // The pane opened on this week, which starts on its Monday.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        QCOMPARE(shown(), monday);
        QTest::keyClick(k.ListView1, Qt::Key_F9);
        QCOMPARE(shown(), monday.addDays(7));
        k.Toolbar1->click(11);
        QCOMPARE(shown(), monday.addDays(14));
        QTest::keyClick(k.ListView1, Qt::Key_F7);
        QCOMPARE(shown(), monday.addDays(7));
        k.Toolbar1->click(9);
        QCOMPARE(shown(), monday);
        // Steps a week back first so that button 10 has a distance to cover. It goes to today
        // itself, not to the Monday of this week.
        QTest::keyClick(k.ListView1, Qt::Key_F7);
        k.Toolbar1->click(10);
        QCOMPARE(shown(), today);
        // Six moves were made, three by key and three by button, and each must rebuild the pane
        // once.
        QCOMPARE(rebuilt, 6);
        // The hook refers to the local counter, so it must not outlive this test.
        kokyaku::weekPaneRebuildHook() = nullptr;
    }

    void newEntryKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("title");
        // Plain ints, because the modifiers column holds int and the combined value is cast back
        // to Qt's flags when the key is sent.
        const int shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
        QTest::newRow("Shift+F1") << int(Qt::Key_F1) << shift << 0 << 0 << "upkyotei" << "新しい予定を追加する";
        QTest::newRow("Ctrl+F1") << int(Qt::Key_F1) << ctrl << 0 << 0 << "upkyotei" << "新しい予定を追加する";
        QTest::newRow("button 17") << 0 << 0 << 17 << 0 << "upkyotei" << "新しい予定を追加する";
        QTest::newRow("Alt+F2") << int(Qt::Key_F2) << alt << 0 << 0 << "upkokyaku" << "新しい顧客を追加する";
        QTest::newRow("button 18") << 0 << 0 << 18 << 0 << "upkokyaku" << "新しい顧客を追加する";
        QTest::newRow("Shift+Ctrl+F3 on subjects") << int(Qt::Key_F3) << (shift | ctrl) << 0 << 1 << "upkenmei"
                                                   << "伊藤 件名を追加";
        // The tab decides: F3 with Shift opens the subject form from tab 1 but nothing from tab 0.
        // An empty form name means no dialog may open.
        QTest::newRow("Shift+F3, no customers") << int(Qt::Key_F3) << shift << 0 << 0 << "" << "";
        QTest::newRow("button 19 on subjects") << 0 << 0 << 19 << 1 << "upkenmei" << "伊藤 件名を追加";
        QTest::newRow("Shift+F4") << int(Qt::Key_F4) << shift << 0 << 0 << "upkrog" << "見積 ログを追加";
        QTest::newRow("button 20") << 0 << 0 << 20 << 1 << "upkrog" << "見積 ログを追加";
        // Ctrl does not stand in for Shift on F4, although it does on F1.
        QTest::newRow("Ctrl+F4") << int(Qt::Key_F4) << ctrl << 0 << 0 << "" << "";
        QTest::newRow("F5") << int(Qt::Key_F5) << 0 << 0 << 0 << "" << "";
    }
    void newEntryKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, button);
        QFETCH(int, tab);
        QFETCH(QString, form);
        QFETCH(QString, title);
        Shop shop;
        kokyaku& k = openShop(shop);
        k.SSTab1->setTab(tab);
        QString shownTitle;
        // All four forms get a handler, so a wrong form would record its title too. If none opens,
        // the title stays empty, as the rows without a form expect.
        ui::testing::onEveryModal<upkyotei>([&](upkyotei& f) { shownTitle = f.Label->text(); });
        ui::testing::onEveryModal<upkokyaku>([&](upkokyaku& f) { shownTitle = f.Label->text(); });
        ui::testing::onEveryModal<upkenmei>([&](upkenmei& f) { shownTitle = f.Label->text(); });
        ui::testing::onEveryModal<upkrog>([&](upkrog& f) { shownTitle = f.Label->text(); });
        if (key) QTest::keyClick(k.ListView1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        else k.Toolbar1->click(button);
        QCOMPARE(ui::testing::modalForms(), form.isEmpty() ? QStringList{} : QStringList{form});
        QCOMPARE(shownTitle, title);
    }

    void onlyEnterAndArrowsReachTheLists_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("reaches");
        QTest::newRow("down") << int(Qt::Key_Down) << true;
        QTest::newRow("left") << int(Qt::Key_Left) << true;
        QTest::newRow("enter") << int(Qt::Key_Return) << true;
        QTest::newRow("delete") << int(Qt::Key_Delete) << false;
        QTest::newRow("home") << int(Qt::Key_Home) << false;
        QTest::newRow("F10") << int(Qt::Key_F10) << false;
    }
    void onlyEnterAndArrowsReachTheLists() {
        QFETCH(int, key);
        QFETCH(bool, reaches);
        Shop shop;
        kokyaku& k = openShop(shop);
        QList<int> seen;
        // Listens on the list's own signal, so a key that the window keeps for itself leaves the
        // record empty.
        QObject::connect(k.ListView2, &ui::ListView::keyDown, &k, [&seen](ui::KeyArgs& a) { seen << a.key; });
        QTest::keyClick(k.ListView2, Qt::Key(key));
        QCOMPARE(!seen.isEmpty(), reaches);
    }

    void windowKeys() {
        Shop shop;
        shop.add("別店");
        kokyaku& k = openShop(shop);
        // F1 with no repair file: the open dialog in repair mode, this window unchanged.
        QTest::keyClick(k.ListView1, Qt::Key_F1);
        QCOMPARE(ui::testing::modalForms(), QStringList{"dopen"});
        QCOMPARE(dopen::instance().mode(), common::Side::Repair);
        // isVisibleTo asks whether the button would show inside the dialog, whether or not the
        // dialog itself is on screen.
        QVERIFY(dopen::instance().Command3->isVisibleTo(&dopen::instance()));
        QVERIFY(!dopen::instance().Command4->isVisibleTo(&dopen::instance()));
        // Each dialog is unloaded before the next key, so that the following checks see a newly
        // opened one.
        dopen::instance().unload();
        QVERIFY(k.isVisible());
        QVERIFY(!(k.windowState() & Qt::WindowMinimized));
        // F3: another customer file, "データを開く" waiting for a click; button 4 enables it.
        QTest::keyClick(k.ListView1, Qt::Key_F3);
        QCOMPARE(dopen::instance().mode(), common::Side::Customer);
        QVERIFY(!dopen::instance().Command1->isEnabled());
        dopen::instance().unload();
        k.Toolbar1->click(4);
        // The same dialog opened by F3 had this button disabled; the route taken makes the
        // difference.
        QVERIFY(dopen::instance().Command1->isEnabled());
        dopen::instance().unload();
        // Help.
        k.Toolbar1->click(22);
        QCOMPARE(ui::testing::helpFiles().size(), 1);
        QVERIFY(ui::testing::helpFiles()[0].endsWith("ヴァルロ３ヘルプ.chm"));
        // F6 stops the detail timers; button 7 does not.
        k.Timer1->setEnabled(true);
        k.Timer2->setEnabled(true);
        k.Toolbar1->click(7);
        QVERIFY(k.Timer1->enabled() && k.Timer2->enabled());
        ksearch::instance().unload();
        QTest::keyClick(k.ListView1, Qt::Key_F6);
        QVERIFY(!k.Timer1->enabled() && !k.Timer2->enabled());
        ksearch::instance().unload();
        // F2 closes the window.
        QTest::keyClick(k.ListView1, Qt::Key_F2);
        // Closing also clears the name of the open data in Module2, which outlives the window.
        QVERIFY(!kokyaku::loaded());
        QVERIFY(Module2::DataName.isEmpty());
    }

    // Toolbar button 3 closes the window just as F2 does in windowKeys.
    void closeButton() {
        Shop shop;
        kokyaku& k = openShop(shop);
        k.Toolbar1->click(3);
        QVERIFY(!kokyaku::loaded());
    }
};

VARLO_TEST(SearchKeysTest)
#include "search_keys_test.moc"
