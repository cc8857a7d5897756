// The customer window as a person meets it on the desktop: editors open on their first
// field and belong to the window, Enter starts a search, every toolbar button shows a
// picture and names its function and key.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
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
#include "platform/ui/controls.h"
#include "support/focuswatch.h"
#include "support/testmain.h"
#include "support/windowtables.h"

using namespace finding;
using kwin::Shop;

namespace {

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

    // Every editor the window opens, by its key (and the settings form's button for the
    // editors of the settings form), comes up with the focus in its first field: never
    // on a tab strip or a button, so that the first typing lands in the entry.
    void editorsOpenOnTheirFirstField_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("page");     // the settings form's page, or -1
        QTest::addColumn<QString>("then");  // the settings form's button, or ""
        QTest::addColumn<QString>("form");
        const int shift = Qt::ShiftModifier, none = Qt::NoModifier;
        QTest::newRow("schedule") << int(Qt::Key_F1) << shift << 0 << -1 << "" << "upkyotei";
        QTest::newRow("customer") << int(Qt::Key_F2) << shift << 0 << -1 << "" << "upkokyaku";
        QTest::newRow("subject") << int(Qt::Key_F3) << shift << 1 << -1 << "" << "upkenmei";
        QTest::newRow("log") << int(Qt::Key_F4) << shift << 1 << -1 << "" << "upkrog";
        QTest::newRow("settings") << int(Qt::Key_F5) << none << 0 << -1 << "" << "kset";
        QTest::newRow("free item name") << int(Qt::Key_F5) << none << 0 << 1 << "Command1" << "upkziyu";
        QTest::newRow("saved search") << int(Qt::Key_F5) << none << 0 << 2 << "Command10" << "upkcustm";
    }
    void editorsOpenOnTheirFirstField() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, tab);
        QFETCH(int, page);
        QFETCH(QString, then);
        QFETCH(QString, form);
        Shop shop;
        kokyaku& k = openAndReadNotice(shop);
        k.SSTab1->setTab(tab);
        testsupport::checkOpensOnAField(&k, k.ListView1, key, modifiers, QStringLiteral("kset"), page, then, form);
    }

    // However an editor is closed, the window that opened it has the activation back, with
    // the focus where the person left it, every time (20 editors in a row).
    void closedEditorGivesTheFocusBack_data() { testsupport::editorCloseData(); }
    void closedEditorGivesTheFocusBack() {
        QFETCH(int, way);
        Shop shop;
        kokyaku& k = openAndReadNotice(shop);
        k.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&k));
        k.ListView1->setFocus();
        for (int i = 0; i < 20; ++i) {
            ui::testing::reset();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2, Qt::ShiftModifier);
            QVERIFY(upkokyaku::loaded());
            upkokyaku& f = upkokyaku::instance();
            QTRY_COMPARE(QApplication::activeWindow(), &f);
            QCOMPARE(QApplication::focusWidget(), f.txtkokyaku[0]);
            testsupport::typeText(QStringLiteral("ﾃｽﾄ"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(!common::fieldText(f.txtkokyaku[1]).isEmpty());  // the name, from the reading
            testsupport::closeEditor(way, f.Command3, f.Command1);
            QVERIFY2(!upkokyaku::loaded(), qPrintable(QString::number(i)));
            QCOMPARE(ui::testing::messages().size(), way == testsupport::CloseByEscapeYes ? size_t(1) : size_t(0));
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&k));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(k.ListView1));
        }
        const QString saved = QStringLiteral("SELECT count(*) AS n FROM ユーザー WHERE 表示名フリガナ = 'ﾃｽﾄ'");
        QCOMPARE(kwin::cell(saved, QStringLiteral("n")).toInt(), way == testsupport::CloseBySave ? 20 : 0);
    }

    // A freshly opened window starts on its list; Shift+Tab from there goes to the index
    // tree beside it; every stop of Tab is a control the person can use, and every stop
    // other than the lists and trees shows that it has the focus.
    void tabReachesTheListAndShowsEachStop() {
        Shop shop;
        kokyaku& w = openAndReadNotice(shop);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        testsupport::checkTabRing(&w, w.ListView1, w.TreeView1);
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
