// The repair window on the desktop: a main window of its own, every toolbar button
// with a picture and a tool tip naming its function and key, and the notice after
// opening a file belonging to the window.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QHeaderView>
#include <QScrollBar>
#include <QWindow>

#include "common/recordeditor.h"
#include "platform/ui/controls.h"
#include "repair/records/upcare.h"
#include "repair/window/care_fixture.h"
#include "shell/info.h"
#include "support/focuswatch.h"
#include "support/testmain.h"
#include "support/windowtables.h"

using cwin::Shop;

namespace {

// A repair file with two repairs, opened as a person opens it, the notice clicked away.
care& openReadNotice(Shop& shop) {
    shop.addRepairFile(QStringLiteral("修理店"), {cwin::insert({1, "続行", "持込", "2024/01/05(金)", "客A", "会社A"}),
                                                 cwin::insert({2, "続行", "出張", "2024/01/06(土)", "客B", "会社B"})});
    care& c = Shop::openRepair(QStringLiteral("修理店"));
    if (info::loaded()) info::instance().Label1_Click();
    c.activateWindow();
    [&] { QVERIFY(QTest::qWaitForWindowActive(&c)); }();
    return c;
}

}  // namespace

class CareDesktopTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void toolbarPicturesNoticeAndOwner() {
        Shop shop;
        shop.addRepairFile(QStringLiteral("修理店"), {cwin::insert({1, "続行", "持込", "2024/01/05(金)", "客A", "会社A"})});
        care& c = Shop::openRepair(QStringLiteral("修理店"));
        QVERIFY(c.isVisible());
        QVERIFY(c.isMainWindow());
        QVERIFY(!c.windowHandle()->transientParent());

        int buttons = 0;
        for (int i = 1; i <= c.Toolbar1->count(); ++i) {
            QAction* a = c.Toolbar1->button(i);
            if (a->isSeparator()) continue;
            ++buttons;
            QVERIFY2(!a->icon().isNull() && !a->icon().pixmap(16, 16).isNull(), qPrintable(a->toolTip()));
            QVERIFY2(a->toolTip() == QStringLiteral("ヘルプ") || a->toolTip().contains(QStringLiteral("F")),
                     qPrintable(a->toolTip()));
        }
        QCOMPARE(buttons, 19);

        // The notice of the opened file belongs to the window, centred over it.
        QVERIFY(info::loaded());
        info& notice = info::instance();
        QCOMPARE(notice.owner(), &c);
        QCOMPARE(notice.windowHandle()->transientParent(), c.windowHandle());
        QCOMPARE(notice.caption(), QStringLiteral("Info"));
    }

    // The index tree is as wide as its texts: with every node open, the days of 最近一週間
    // and every caption show whole, without scrolling sideways, and the lists start
    // where the tree ends.
    // Every editor the window opens, by its key (and the settings form's button for the
    // editors of the settings form), comes up with the focus in its first field.
    void editorsOpenOnTheirFirstField_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("page");     // the settings form's page, or -1
        QTest::addColumn<QString>("then");  // the settings form's button, or ""
        QTest::addColumn<QString>("form");
        const int shift = Qt::ShiftModifier, none = Qt::NoModifier;
        QTest::newRow("schedule") << int(Qt::Key_F1) << shift << -1 << "" << "upcyotei";
        QTest::newRow("own company") << int(Qt::Key_F2) << shift << -1 << "" << "upczisya";
        QTest::newRow("staff") << int(Qt::Key_F3) << shift << -1 << "" << "upctanto";
        QTest::newRow("repair destinations") << int(Qt::Key_F4) << shift << -1 << "" << "upcmeka";
        QTest::newRow("repair") << int(Qt::Key_F5) << shift << -1 << "" << "upcare";
        QTest::newRow("log") << int(Qt::Key_F6) << shift << -1 << "" << "upcrog";
        QTest::newRow("settings") << int(Qt::Key_F5) << none << -1 << "" << "cset";
        QTest::newRow("free item name") << int(Qt::Key_F5) << none << 1 << "Command1" << "upcziyu";
        QTest::newRow("saved search") << int(Qt::Key_F5) << none << 2 << "Command10" << "upccustm";
    }
    void editorsOpenOnTheirFirstField() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, page);
        QFETCH(QString, then);
        QFETCH(QString, form);
        Shop shop;
        care& c = openReadNotice(shop);
        c.ListView1->item(1).setSelected();
        testsupport::checkOpensOnAField(&c, c.ListView1, key, modifiers, QStringLiteral("cset"), page, then, form);
    }

    // The repair editor opened by Shift+F5 takes the typing at once: its first field
    // 状況 has the focus with its list down, the arrow and Enter choose 完了 and move
    // on to 区分, and text typed further along lands in the boxes.
    void repairEditorTakesTheFirstTyping() {
        Shop shop;
        care& c = openReadNotice(shop);
        c.ListView1->setFocus();
        QTest::keyClick(c.ListView1, Qt::Key_F5, Qt::ShiftModifier);
        QVERIFY(upcare::loaded());
        upcare& f = upcare::instance();
        QTRY_COMPARE(QApplication::activeWindow(), &f);
        QCOMPARE(f.focusWidget(), static_cast<QWidget*>(f.Combo11));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(f.Combo11->currentText(), QStringLiteral("完了"));
        QCOMPARE(f.focusWidget(), static_cast<QWidget*>(f.Combo5));
        f.CareText[0]->setFocus(Qt::TabFocusReason);
        testsupport::typeText(QStringLiteral("勅使河原 三郎左衛門"));
        QCOMPARE(common::fieldText(f.CareText[0]), QStringLiteral("勅使河原 三郎左衛門"));
    }

    // However an editor is closed, the window that opened it has the activation back, with
    // the focus where the person left it, every time (20 editors in a row).
    void closedEditorGivesTheFocusBack_data() { testsupport::editorCloseData(); }
    void closedEditorGivesTheFocusBack() {
        QFETCH(int, way);
        Shop shop;
        care& c = openReadNotice(shop);
        c.ListView1->setFocus();
        for (int i = 0; i < 20; ++i) {
            ui::testing::reset();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5, Qt::ShiftModifier);
            QVERIFY(upcare::loaded());
            upcare& f = upcare::instance();
            QTRY_COMPARE(QApplication::activeWindow(), &f);
            QVERIFY(!c.isEnabled());
            QTest::mouseClick(f.CareText[0], Qt::LeftButton);
            testsupport::typeText(QStringLiteral("ﾃｽﾄ"));
            testsupport::closeEditor(way, f.Command3, f.Command1);
            QVERIFY2(!upcare::loaded(), qPrintable(QString::number(i)));
            QCOMPARE(ui::testing::messages().size(), way == testsupport::CloseByEscapeYes ? size_t(1) : size_t(0));
            QVERIFY(c.isEnabled());
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&c));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(c.ListView1));
        }
        const QString saved = QStringLiteral("SELECT count(*) AS n FROM 修理 WHERE お客様名 = 'ﾃｽﾄ'");
        QCOMPARE(cwin::cell(saved, QStringLiteral("n")).toInt(), way == testsupport::CloseBySave ? 20 : 0);
    }

    // A freshly opened window starts on its list; Shift+Tab from there goes to the index
    // tree beside it; every stop of Tab is a control the person can use, and every stop
    // other than the lists and trees shows that it has the focus.
    void tabReachesTheListAndShowsEachStop() {
        Shop shop;
        care& w = openReadNotice(shop);
        testsupport::checkTabRing(&w, w.ListView1, w.TreeView1);
    }

    void indexTreeShowsItsTextsWhole() {
        Shop shop;
        shop.addRepairFile(QStringLiteral("修理店"), {});
        care& c = Shop::openRepair(QStringLiteral("修理店"));
        if (info::loaded()) info::instance().Label1_Click();
        c.TreeView1->expandAll();
        QVERIFY(c.TreeView1->isVisible());
        QTRY_VERIFY(c.TreeView1->header()->sectionSize(0) > 0);
        QTRY_COMPARE(c.TreeView1->horizontalScrollBar()->maximum(), 0);
        const QRect tree(c.TreeView1->mapTo(&c, QPoint(0, 0)), c.TreeView1->size());
        for (QWidget* list : {static_cast<QWidget*>(c.ListView1), static_cast<QWidget*>(c.ListView2)}) {
            QVERIFY(list->mapTo(&c, QPoint(0, 0)).x() > tree.right());
            QVERIFY(list->geometry().right() <= list->parentWidget()->width());
        }
        bool days = false;
        for (int i = 1; i <= c.TreeView1->count(); ++i) {
            const ui::TreeNode n = c.TreeView1->node(i);
            if (n.text() != QStringLiteral("最近一週間")) continue;
            QCOMPARE(n.childCount(), 7);
            days = true;
        }
        QVERIFY(days);
    }
};

VARLO_TEST(CareDesktopTest)
#include "care_desktop_test.moc"
