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
    if (window == "dopen") {
        shell::openDopenFromWindow(common::Side::Customer, false);  // as after F1 in a side's window
        return {dopen::instance().ListView1, {dopen::instance().Command1}};
    }
    if (window == "saiteki") {
        saiteki::instance().showModeless();
        return {saiteki::instance().ListView1, {saiteki::instance().Command1}};
    }
    admin& a = admin::instance();
    a.showModeless();
    a.Combo1->setCurrentIndex(admin::CustomerFiles);
    return {a.ListView1, {a.kokyakuUp, a.kokyakuDel}};
}
}  // namespace

class ShellKeyboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        ui::testing::reset();
        Module1::setEndProgramHook([] {});
    }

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
        QVERIFY(list->count() >= 2);
        for (QPushButton* b : actions) QVERIFY(!b->isEnabled());
        list->setFocus();
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(list->selectedItem().index(), list->count());
        for (QPushButton* b : actions) QVERIFY2(b->isEnabled(), qPrintable(b->text()));
    }

    // A list whose first row is shown selected but chosen by nobody: the first key
    // chooses a row (and enables what a click enables) without passing over the row
    // shown; the next arrow moves on from there.
    void firstKeyChoosesFromNothingChosen_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("chosen");  // 0: the last row
        QTest::addColumn<int>("thenDown");
        const int none = Qt::NoModifier;
        QTest::newRow("Down") << int(Qt::Key_Down) << none << 1 << 2;
        QTest::newRow("Up") << int(Qt::Key_Up) << none << 1 << 2;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << none << 1 << 2;
        QTest::newRow("Home") << int(Qt::Key_Home) << none << 1 << 2;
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
        for (const char* name : {"山田商事", "鈴木商店", "田中工業"}) QVERIFY(Module1::DataAdd(common::Side::Customer, name, {}));
        const auto [list, actions] = showDataList("admin");
        QCOMPARE(list->count(), 3);
        QList<ui::ListItem> told;
        QObject listening;  // ends with the test, the window may stay
        connect(list, &ui::ListView::itemClick, &listening, [&](ui::ListItem it) { told << it; });
        QVERIFY(QTest::qWaitForWindowActive(list->window()));
        list->setFocus(Qt::TabFocusReason);
        QVERIFY(told.isEmpty());  // a list of several rows is not chosen by the focus
        for (QPushButton* b : actions) QVERIFY(!b->isEnabled());
        QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        const int expected = chosen == 0 ? list->count() : chosen;
        QCOMPARE(list->selectedItem().index(), expected);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().index(), expected);
        for (QPushButton* b : actions) QVERIFY2(b->isEnabled(), qPrintable(b->text()));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->selectedItem().index(), thenDown == 0 ? list->count() : thenDown);
        QCOMPARE(told.size(), thenDown == 0 ? 1 : 2);  // Down on the last row chose it already
    }

    // The only row of a list is chosen when the list takes the focus (the arrows could
    // not reach it); a click on it chooses it as before.
    void onlyRowIsChosenByTheFocus_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("compaction") << "saiteki";
        QTest::newRow("administrator") << "admin";
    }
    void onlyRowIsChosenByTheFocus() {
        QFETCH(QString, window);
        Catalogue cat;
        QVERIFY(cat.open());
        QVERIFY(Module1::DataAdd(common::Side::Customer, "山田商事", {}));
        const auto [list, actions] = showDataList(window);
        QCOMPARE(list->count(), 1);
        for (QPushButton* b : actions) QVERIFY(!b->isEnabled());
        QVERIFY(QTest::qWaitForWindowActive(list->window()));
        list->setFocus(Qt::TabFocusReason);
        QCOMPARE(list->selectedItem().index(), 1);
        for (QPushButton* b : actions) QVERIFY2(b->isEnabled(), qPrintable(b->text()));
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
        QWidget* focus = f->focusWidget() ? f->focusWidget() : f;
        QTest::keyClick(focus, Qt::Key_Escape);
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
        QCOMPARE(ui::testing::helpFiles(), QStringList{core::programPath("ヴァルロ３ヘルプ.chm")});
    }

    void versionClosesWithEnter() {
        Catalogue cat;
        QVERIFY(cat.open());
        version& v = version::instance();
        v.showModeless();
        QVERIFY(QTest::qWaitForWindowActive(&v));
        QCOMPARE(v.focusWidget(), v.Command3);
        QTest::keyClick(v.focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(!version::loaded());
    }
};

VARLO_TEST(ShellKeyboardTest)
#include "keyboard_test.moc"
