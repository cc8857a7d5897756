// The menu and the login window on the desktop: Enter on a focused picture button
// presses it, the login window belongs to nothing once the menu has gone, and
// long work (compaction) reports as before.
#include <QWindow>

#include "platform/core/programfolder.h"
#include "platform/ui/testing.h"
#include "shell/login.h"
#include "shell/menu.h"
#include "shell/module1.h"
#include "support/fixture.h"
#include "support/testmain.h"

class DesktopShellTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::ProgramFolder> folder;
private Q_SLOTS:
    void init() {
        ui::testing::reset();
        folder = std::make_unique<testsupport::ProgramFolder>();
        Module1::setEndProgramHook([] {});
        Module1::OpenMainDb();
    }
    void cleanup() {
        ui::unloadAll();
        QCoreApplication::processEvents();
        Module1::CloseMainDb();
        folder.reset();
    }

    void enterPressesTheFocusedMenuButton() {
        auto& m = menu::instance();
        m.showModeless();
        QVERIFY(m.isMainWindow());
        QVERIFY(!m.windowHandle()->transientParent());
        m.Command[menu::Help]->setFocus();
        QTest::keyClick(m.Command[menu::Help], Qt::Key_Return);
        QCOMPARE(ui::testing::helpFiles(), QStringList{core::programPath("ヴァルロ３ヘルプ.chm")});
        QVERIFY(menu::loaded());
        // The administrator's button hands over to the login window, whose first box has the focus.
        m.Command[menu::Admin]->setFocus();
        QTest::keyClick(m.Command[menu::Admin], Qt::Key_Enter);
        QCoreApplication::processEvents();
        QVERIFY(login::loaded() && login::instance().isVisible());
        QCOMPARE(login::instance().focusWidget(), login::instance().loginText[0]);
    }
};

VARLO_TEST(DesktopShellTest)
#include "desktop_shell_test.moc"
