// The repair window on the desktop: a main window of its own, every toolbar button
// with a picture and a tool tip naming its function and key, and the notice after
// opening a file belonging to the window.
#include <QAction>
#include <QHeaderView>
#include <QScrollBar>
#include <QWindow>

#include "repair/window/care_fixture.h"
#include "shell/info.h"
#include "support/testmain.h"

using cwin::Shop;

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
