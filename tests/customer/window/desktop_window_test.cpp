// The customer window as a person meets it on the desktop: editors open on their first
// field and belong to the window, Enter starts a search, every toolbar button shows a
// picture and names its function and key.
#include <QAction>
#include <QHeaderView>
#include <QScrollBar>
#include <QMenu>
#include <QWindow>

#include "common/recordeditor.h"
#include "customer/records/upkenmei.h"
#include "customer/records/upkokyaku.h"
#include "customer/records/upkrog.h"
#include "customer/records/upkyotei.h"
#include "customer/window/finding_fixture.h"
#include "customer/window/ksearch.h"
#include "shell/info.h"
#include "support/testmain.h"

using namespace finding;
using kwin::Shop;

namespace {

// The first field of an editor a person can type into.
QWidget* firstField(common::RecordEditor& f) {
    for (QWidget* w : f.fields())
        if (w->isEnabled() && w->isVisibleTo(&f)) return w;
    return nullptr;
}

// The file opened as a person opens it, the notice read and clicked away.
kokyaku& openAndReadNotice(Shop& shop) {
    kokyaku& k = openShop(shop);
    if (info::loaded()) info::instance().Label1_Click();
    return k;
}

}  // namespace

class DesktopWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void editorsOpenOnTheirFirstField_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("form");
        QTest::newRow("schedule") << 17 << 0 << "upkyotei";
        QTest::newRow("customer") << 18 << 0 << "upkokyaku";
        QTest::newRow("subject") << 19 << 1 << "upkenmei";
        QTest::newRow("log") << 20 << 1 << "upkrog";
    }
    void editorsOpenOnTheirFirstField() {
        QFETCH(int, button);
        QFETCH(int, tab);
        QFETCH(QString, form);
        Shop shop;
        kokyaku& k = openAndReadNotice(shop);
        k.SSTab1->setTab(tab);
        QWidget *focused = nullptr, *first = nullptr, *owner = nullptr;
        QWindow* transient = nullptr;
        auto look = [&](common::RecordEditor& f) {
            focused = f.focusWidget();
            first = firstField(f);
            owner = f.owner();
            transient = f.windowHandle() ? f.windowHandle()->transientParent() : nullptr;
        };
        ui::testing::onModal<upkyotei>([&](upkyotei& f) { look(f); });
        ui::testing::onModal<upkokyaku>([&](upkokyaku& f) { look(f); });
        ui::testing::onModal<upkenmei>([&](upkenmei& f) { look(f); });
        ui::testing::onModal<upkrog>([&](upkrog& f) { look(f); });
        k.Toolbar1->click(button);
        QCOMPARE(ui::testing::modalForms(), QStringList{form});
        QVERIFY(first);
        QCOMPARE(focused, first);
        QCOMPARE(owner, &k);
        QCOMPARE(transient, k.windowHandle());
    }

    void enterOnStartSearches() {
        Shop shop;
        kokyaku& k = openAndReadNotice(shop);
        QWidget* owner = nullptr;
        QWidget *focused = nullptr, *first = nullptr;
        ui::testing::onModal<ksearch>([&](ksearch& s) {
            owner = s.owner();
            focused = s.focusWidget();
            first = s.Combo2;
            s.Text1->setText(QStringLiteral("工業"));
            // Enter walks the fields to 検索開始, and Enter there starts the search.
            QTest::keyClick(s.Combo2, Qt::Key_Return);
            QTest::keyClick(s.Text1, Qt::Key_Return);
            QTest::keyClick(s.Combo1, Qt::Key_Return);
            QCOMPARE(s.focusWidget(), s.Command1);
            QTest::keyClick(s.Command1, Qt::Key_Return);
        });
        QTest::keyClick(k.ListView1, Qt::Key_F6);
        QCOMPARE(owner, &k);
        QVERIFY(first);
        QCOMPARE(focused, first);  // the first field of the dialog's Enter chain
        QVERIFY(!ksearch::loaded());
        QCOMPARE(column(k.ListView1, 0), QStringList{QStringLiteral("小林")});
        QCOMPARE(k.lblKohyozi->text(), QStringLiteral("工業 の検索"));
    }

    void everyToolbarButtonHasAPictureAndItsKey() {
        Shop shop;
        kokyaku& k = openAndReadNotice(shop);
        int buttons = 0;
        for (int i = 1; i <= k.Toolbar1->count(); ++i) {
            QAction* a = k.Toolbar1->button(i);
            if (a->isSeparator()) continue;
            ++buttons;
            QVERIFY2(!a->icon().isNull(), qPrintable(a->toolTip()));
            QVERIFY2(!a->icon().pixmap(16, 16).isNull(), qPrintable(a->toolTip()));
            QVERIFY2(a->toolTip() == QStringLiteral("ヘルプ") || a->toolTip().contains(QStringLiteral("F")),
                     qPrintable(a->toolTip()));
        }
        QCOMPARE(buttons, 17);
        // Menus of the window that show pictures show real ones.
        for (QMenu* m : k.findChildren<QMenu*>())
            for (QAction* a : m->actions())
                if (!a->icon().isNull()) QVERIFY(!a->icon().pixmap(16, 16).isNull());
    }

    // The index trees are as wide as their texts: with every node open, the days of
    // 最近一週間 and every caption show whole, without scrolling sideways, and the lists
    // start where the trees end.
    void indexTreesShowTheirTextsWhole() {
        Shop shop;
        kokyaku& k = openAndReadNotice(shop);
        const struct {
            int tab;
            ui::TreeView* tree;
            QWidget* list;
        } panes[] = {{0, k.TreeView1, k.ListView1}, {1, k.TreeView2, k.ListView2}};
        for (const auto& pane : panes) {
            k.SSTab1->setTab(pane.tab);
            pane.tree->expandAll();
            QVERIFY(pane.tree->isVisible());
            QTRY_VERIFY(pane.tree->header()->sectionSize(0) > 0);
            QTRY_COMPARE(pane.tree->horizontalScrollBar()->maximum(), 0);
            QVERIFY(pane.list->geometry().left() >= pane.tree->geometry().right());
            QVERIFY(pane.list->geometry().right() <= pane.list->parentWidget()->width());
        }
        // The subject tree holds the seven days, in the widest form a date takes.
        const ui::TreeNode week = k.TreeView2->node(7);
        QCOMPARE(week.text(), QStringLiteral("最近一週間"));
        QCOMPARE(week.childCount(), 7);
        QCOMPARE(week.child(1).text().size(), QStringLiteral("2026/12/14(月)").size());
    }
};

VARLO_TEST(DesktopWindowTest)
#include "desktop_window_test.moc"
