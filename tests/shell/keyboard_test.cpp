// The shell's windows worked from the keyboard alone: a list row chosen with the
// arrows enables what a click enables, Escape does what the window's close button
// does, F1 on the menu opens the help and Enter closes the version window.
#include "admintest.h"
#include "common/sides.h"
#include "platform/core/programfolder.h"
#include "shell/admin.h"
#include "shell/catalogue.h"
#include "shell/dopen.h"
#include "shell/info.h"
#include "shell/login.h"
#include "shell/menu.h"
#include "shell/saiteki.h"
#include "shell/version.h"
#include "support/testmain.h"

using namespace admintest;

namespace {
// A shell window listing the customer data files, shown; its list and the buttons a
// chosen row enables.
std::pair<ui::ListView*, QList<QPushButton*>> showDataList(const QString& window) {
    // The pointers returned belong to the window's shared instance; callers only borrow them. Each
    // branch shows its window first, so the list and buttons are ready for key events when the
    // test gets them.
    if (window == "dopen") {
        shell::openDopenFromWindow(common::Side::Customer, false);  // as after F1 in a side's window
        return {dopen::instance().ListView1, {dopen::instance().Command1}};
    }
    if (window == "saiteki") {
        saiteki::instance().showModeless();
        return {saiteki::instance().ListView1, {saiteki::instance().Command1}};
    }
    // Any name other than the two above ends here; the tests pass "admin". The page has to be
    // picked in Combo1, because ListView1 and its buttons are also used for the repair files.
    admin& a = admin::instance();
    a.showModeless();
    a.Combo1->setCurrentIndex(admin::CustomerFiles);
    return {a.ListView1, {a.kokyakuUp, a.kokyakuDel}};
}
}  // namespace

// Qt Test runs each slot once for every row of the _data slot of the same name. The tests that use
// a list add their rows to a fresh Catalogue before showing the window, and the counts they check
// rest on that order.
class ShellKeyboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every data row, not just once per test, so each row starts with
    // the reset and with an end-of-program hook that does nothing.
    void init() {
        ui::testing::reset();
        Module1::setEndProgramHook([] {});
    }

    // The names are the ones showDataList tells apart.
    void arrowsAloneEnableTheListsActions_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("open dialog") << "dopen";
        QTest::newRow("compaction") << "saiteki";
        QTest::newRow("administrator") << "admin";
    }
    void arrowsAloneEnableTheListsActions() {
        QFETCH(QString, window);
        Catalogue cat;
        QVERIFY(cat.open());
        QVERIFY(Module1::DataAdd(common::Side::Customer, "山田商事", {}));
        QVERIFY(Module1::DataAdd(common::Side::Customer, "鈴木商店", {}));
        const auto [list, actions] = showDataList(window);
        // With fewer than two rows, End could not land on a row other than the first, and the test
        // would not show that the key moved anything.
        QVERIFY(list->count() >= 2);
        // The buttons must be off before the key; otherwise finding them on afterwards would prove
        // nothing.
        for (QPushButton* b : actions) QVERIFY(!b->isEnabled());
        list->setFocus();
        QTest::keyClick(list, Qt::Key_End);
        // Row indexes count from 1, so the last row's index equals the count: 2 of 2 when the list
        // holds just the two files added.
        QCOMPARE(list->selectedItem().index(), list->count());
        for (QPushButton* b : actions) QVERIFY2(b->isEnabled(), qPrintable(b->text()));
    }

    // A list whose first row is shown selected but chosen by nobody: the first key
    // chooses a row (and enables what a click enables) without passing over the row
    // shown; the next arrow moves on from there.
    void firstKeyChoosesFromNothingChosen_data() {
        // Keys and modifiers travel as plain int, because QFETCH needs the exact type of the
        // column; the test casts them back to the Qt enums.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("chosen");  // 0: the last row
        // The row chosen after one further Down, with 0 again standing for the last row.
        QTest::addColumn<int>("thenDown");
        const int none = Qt::NoModifier;
        QTest::newRow("Down") << int(Qt::Key_Down) << none << 1 << 2;
        QTest::newRow("Up") << int(Qt::Key_Up) << none << 1 << 2;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << none << 1 << 2;
        QTest::newRow("Home") << int(Qt::Key_Home) << none << 1 << 2;
        // With three rows End chooses row 3, and the Down that follows has nowhere to go, hence 0
        // in both columns.
        QTest::newRow("End") << int(Qt::Key_End) << none << 0 << 0;
        QTest::newRow("Space") << int(Qt::Key_Space) << none << 1 << 2;
        QTest::newRow("Ctrl+Space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << 1 << 2;
        QTest::newRow("Enter") << int(Qt::Key_Return) << none << 1 << 2;
    }
    void firstKeyChoosesFromNothingChosen() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, chosen);
        QFETCH(int, thenDown);
        Catalogue cat;
        QVERIFY(cat.open());
        // Three rows keep the outcomes apart: the first row (1), the one after it (2) and the last
        // (3).
        for (const char* name : {"山田商事", "鈴木商店", "田中工業"}) QVERIFY(Module1::DataAdd(common::Side::Customer, name, {}));
        const auto [list, actions] = showDataList("admin");
        QCOMPARE(list->count(), 3);
        // Collects each itemClick, so its size tells how often a row was chosen and not only which
        // row ended up selected.
        QList<ui::ListItem> told;
        QObject listening;  // ends with the test, the window may stay
        // The lambda writes to the local list by reference. The context object is declared after
        // that list and so destroyed before it, which cuts the connection while the list still
        // exists.
        connect(list, &ui::ListView::itemClick, &listening, [&](ui::ListItem it) { told << it; });
        // Without an active window setFocus would not give the list real keyboard focus, and the
        // checks on what focus alone does would test nothing.
        QVERIFY(QTest::qWaitForWindowActive(list->window()));
        list->setFocus(Qt::TabFocusReason);
        QVERIFY(told.isEmpty());  // a list of several rows is not chosen by the focus
        for (QPushButton* b : actions) QVERIFY(!b->isEnabled());
        QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        const int expected = chosen == 0 ? list->count() : chosen;
        QCOMPARE(list->selectedItem().index(), expected);
        // One key must report one choice: a key that both moved to a row and clicked it separately
        // would give 2 here.
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().index(), expected);
        for (QPushButton* b : actions) QVERIFY2(b->isEnabled(), qPrintable(b->text()));
        QTest::keyClick(list, Qt::Key_Down);
        // For the "Down" row of data the selection goes from 1 to 2 and two choices are reported;
        // for "End" it stays at 3 and the count stays at 1.
        QCOMPARE(list->selectedItem().index(), thenDown == 0 ? list->count() : thenDown);
        QCOMPARE(told.size(), thenDown == 0 ? 1 : 2);  // Down on the last row chose it already
    }

    // The only row of a list is shown when the list takes the focus but chosen by
    // nobody: what a chosen row enables stays off until a key chooses it.
    void onlyRowIsChosenByAKeyNotByTheFocus_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("key");
        // Two windows times three keys make six rows, named like "saiteki, Space".
        for (const char* window : {"saiteki", "admin"}) {
            QTest::addRow("%s, Space", window) << window << int(Qt::Key_Space);
            QTest::addRow("%s, Enter", window) << window << int(Qt::Key_Return);
            QTest::addRow("%s, Down", window) << window << int(Qt::Key_Down);
        }
    }
    void onlyRowIsChosenByAKeyNotByTheFocus() {
        QFETCH(QString, window);
        QFETCH(int, key);
        Catalogue cat;
        QVERIFY(cat.open());
        QVERIFY(Module1::DataAdd(common::Side::Customer, "山田商事", {}));
        const auto [list, actions] = showDataList(window);
        QCOMPARE(list->count(), 1);
        for (QPushButton* b : actions) QVERIFY(!b->isEnabled());
        QVERIFY(QTest::qWaitForWindowActive(list->window()));
        list->setFocus(Qt::TabFocusReason);
        // The row already reads as selected here although nobody chose it, so the selection cannot
        // tell the two states apart; the buttons do. The next line checks the same row through
        // Qt's index, which counts from 0.
        QCOMPARE(list->selectedItem().index(), 1);
        QCOMPARE(list->currentIndex().row(), 0);
        for (QPushButton* b : actions) QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
        QTest::keyClick(list, Qt::Key(key));
        // The index is 1 both before and after the key; what changes is that the buttons come on.
        QCOMPARE(list->selectedItem().index(), 1);
        for (QPushButton* b : actions) QVERIFY2(b->isEnabled(), qPrintable(b->text()));
    }

    // The administrator's add panel with typed entries, the focus taken back with
    // Shift+Tab to the page's list of one row: the panel stays open with the entries,
    // 変更 and 削除 stay off, and the panel's button stores what was typed.
    void typedEntryKeptWhenTheOneRowListTakesTheFocus_data() {
        // The value serves both as the index set in Combo1 and as the switch between the two sets
        // of widgets below.
        QTest::addColumn<int>("page");
        QTest::newRow("products") << int(admin::Products);
        QTest::newRow("data files") << int(admin::CustomerFiles);
    }
    void typedEntryKeptWhenTheOneRowListTakesTheFocus() {
        QFETCH(int, page);
        Catalogue cat;
        QVERIFY(cat.open());
        admin& a = admin::instance();
        const bool products = page == admin::Products;
        if (products) {
            QVERIFY(Module1::MasterAdd(Module1::kProductMaster, {"A社", "品", "M", "1", "1"}));
            QVERIFY(Module1::MasterIdSet(Module1::kProductMaster) > 0);
        } else {
            QVERIFY(Module1::DataAdd(common::Side::Customer, "山田商事", {}));
        }
        a.showModeless();
        QVERIFY(QTest::qWaitForWindowActive(&a));
        a.Combo1->setCurrentIndex(page);
        // From here the widgets are picked per page, so that the steps after them run the same for
        // products (two boxes) and data files (one box).
        ui::ListView* list = products ? a.ListView2 : a.ListView1;
        QPushButton* add = products ? a.syohinAdd : a.kokyakuAdd;
        QList<QPushButton*> rowButtons = products ? QList<QPushButton*>{a.syohinUp, a.syohinDel}
                                                  : QList<QPushButton*>{a.kokyakuUp, a.kokyakuDel};
        QFrame* panel = products ? a.PictureA[4] : a.PictureA[2];
        QList<QLineEdit*> boxes = products ? QList<QLineEdit*>{a.syohin[0], a.syohin[1]} : QList<QLineEdit*>{a.kokyaku[0]};
        QPushButton* run = products ? a.syohinRun : a.kokyakuRun;
        QCOMPARE(list->count(), 1);
        add->click();
        // Typing starts in the first box because opening the panel puts the focus there.
        QCOMPARE(a.focusWidget(), static_cast<QWidget*>(boxes[0]));
        const QStringList typed = products ? QStringList{"株式会社山田商事", "液晶パネル 15.6型 フルHD"} : QStringList{"鈴木商店"};
        for (int i = 0; i < boxes.size(); ++i) {
            type(boxes[i], typed[i]);
            // Tab is sent between boxes but not after the last one, so the way back to the list
            // starts from the last box typed in.
            if (i + 1 < boxes.size()) QTest::keyClick(boxes[i], Qt::Key_Tab);
        }
        // The focused widget is read anew each round, as every Shift+Tab moves it. The limit of
        // ten makes an unreachable list fail the next check instead of looping for ever.
        for (int i = 0; i < 10 && a.focusWidget() != list; ++i)
            QTest::keyClick(a.focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(a.focusWidget(), static_cast<QWidget*>(list));
        QVERIFY(panel->isVisible());
        for (int i = 0; i < boxes.size(); ++i) QCOMPARE(boxes[i]->text(), typed[i]);
        // The caption shows that the panel is still adding, not changing the row that the list
        // shows selected.
        QCOMPARE(run->text(), QStringLiteral("追加"));
        for (QPushButton* b : rowButtons) QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
        run->click();
        QVERIFY(!panel->isVisible());
        // A product is looked up in its table by both typed values and must be there exactly once;
        // a data file is looked for in the text of the list.
        if (products)
            QCOMPARE(count("SELECT count(*) AS n FROM 共通商品 WHERE ﾒｰｶｰ名 = ? AND 商品名 = ?",
                           {db::Value(typed[0]), db::Value(typed[1])}),
                     1);
        else
            QVERIFY(rows(*list).join("/").contains(typed[0]));
        // The row added at the start plus the one just stored.
        QCOMPARE(list->count(), 2);
    }

    // A row chosen on one administrator page, then another page shown and the first
    // again: neither page has a row chosen, so 変更 and 削除 are off on both.
    void changeAndDeleteOffAfterSwitchingPages_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("customer to repair files") << int(admin::CustomerFiles) << int(admin::RepairFiles);
        QTest::newRow("products to parts") << int(admin::Products) << int(admin::Parts);
        QTest::newRow("parts to the account") << int(admin::Parts) << int(admin::Account);
    }
    void changeAndDeleteOffAfterSwitchingPages() {
        QFETCH(int, from);
        QFETCH(int, to);
        Catalogue cat;
        QVERIFY(cat.open());
        QVERIFY(Module1::DataAdd(common::Side::Customer, "山田商事", {}));
        // Both masters get a row whichever pages are tested, so products and parts each have
        // something to choose.
        for (int kind : {Module1::kProductMaster, Module1::kPartMaster}) {
            QVERIFY(Module1::MasterAdd(kind, {"A社", "品", "1", "1", "1"}));
            QVERIFY(Module1::MasterIdSet(kind) > 0);
        }
        admin& a = admin::instance();
        a.showModeless();
        QVERIFY(QTest::qWaitForWindowActive(&a));
        // Customer and repair files both fall through to the last line: they share one list and
        // one pair of buttons. The account page has no list, so it gives a null pointer and no
        // buttons.
        auto page = [&a](int p) -> std::pair<ui::ListView*, QList<QPushButton*>> {
            if (p == admin::Products) return {a.ListView2, {a.syohinUp, a.syohinDel}};
            if (p == admin::Parts) return {a.ListView3, {a.buhinUp, a.buhinDel}};
            if (p == admin::Account) return {nullptr, {}};
            return {a.ListView1, {a.kokyakuUp, a.kokyakuDel}};
        };
        a.Combo1->setCurrentIndex(from);
        const auto [list, buttons] = page(from);
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Space);
        // Proves that a row really was chosen; without it the buttons being off later would say
        // nothing about switching pages.
        for (QPushButton* b : buttons) QVERIFY(b->isEnabled());
        a.Combo1->setCurrentIndex(to);
        // For the account page this loop has nothing to check, and that row rests on the checks
        // after the return to the first page.
        for (QPushButton* b : page(to).second) QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
        a.Combo1->setCurrentIndex(from);
        for (QPushButton* b : buttons) QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
        QCOMPARE(list->selectedItem().index(), 1);  // shown, not chosen
    }

    void escapeDoesWhatTheCloseButtonDoes_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("compaction") << "saiteki";
        QTest::newRow("administrator") << "admin";
        QTest::newRow("version") << "version";
        QTest::newRow("login") << "login";
        QTest::newRow("notice") << "info";
    }
    void escapeDoesWhatTheCloseButtonDoes() {
        QFETCH(QString, window);
        Catalogue cat;
        QVERIFY(cat.open());
        ui::Form* f = nullptr;
        if (window == "saiteki") f = &saiteki::instance();
        else if (window == "admin") f = &admin::instance();
        else if (window == "version") f = &version::instance();
        else if (window == "info") f = &info::instance();
        else f = &login::instance();
        f->showModeless();
        QVERIFY(QTest::qWaitForWindowActive(f));
        // A window where no child has the focus gets the key itself.
        QWidget* focus = f->focusWidget() ? f->focusWidget() : f;
        QTest::keyClick(focus, Qt::Key_Escape);
        // Lets events queued by the key run before the window is checked.
        QCoreApplication::processEvents();
        QVERIFY(!f->isVisible());
    }

    void menuF1OpensTheHelp() {
        Catalogue cat;
        QVERIFY(cat.open());
        menu& m = menu::instance();
        m.showModeless();
        QVERIFY(QTest::qWaitForWindowActive(&m));
        QTest::keyClick(m.focusWidget() ? m.focusWidget() : &m, Qt::Key_F1);
        // The whole list is compared, so F1 must open exactly one help file, at its path in the
        // program folder.
        QCOMPARE(ui::testing::helpFiles(), QStringList{core::programPath("ヴァルロ３ヘルプ.chm")});
    }

    void versionClosesWithEnter() {
        Catalogue cat;
        QVERIFY(cat.open());
        version& v = version::instance();
        v.showModeless();
        QVERIFY(QTest::qWaitForWindowActive(&v));
        // Return goes to the focused widget, so Command3 must have the focus as soon as the window
        // opens, without a Tab first.
        QCOMPARE(v.focusWidget(), v.Command3);
        QTest::keyClick(v.focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        // Asks more than being hidden, which is all the Escape test checks: the window must no
        // longer count as loaded. The reference v is not used after the key.
        QVERIFY(!version::loaded());
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
VARLO_TEST(ShellKeyboardTest)
#include "keyboard_test.moc"
