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
        ui::ListView* list = nullptr;
        QList<QPushButton*> actions;
        if (window == "dopen") {
            shell::openDopenFromWindow(common::Side::Customer, false);  // as after F1 in a side's window
            list = dopen::instance().ListView1;
            actions = {dopen::instance().Command1};
        } else if (window == "saiteki") {
            saiteki::instance().showModeless();
            list = saiteki::instance().ListView1;
            actions = {saiteki::instance().Command1};
        } else {
            admin& a = admin::instance();
            a.showModeless();
            a.Combo1->setCurrentIndex(admin::CustomerFiles);
            list = a.ListView1;
            actions = {a.kokyakuUp, a.kokyakuDel};
        }
        QVERIFY(list->count() >= 2);
        for (QPushButton* b : actions) QVERIFY(!b->isEnabled());
        list->setFocus();
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(list->selectedItem().index(), list->count());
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
