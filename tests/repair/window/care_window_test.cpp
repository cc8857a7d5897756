// The repair window as a whole: its function keys and toolbar, switching to and
// from the customer window, its layout, and closing it.
#include <QScrollBar>

#include "common/weekpane.h"
#include "customer/window/kokyaku.h"
#include "platform/ui/twips.h"
#include "repair/window/care_fixture.h"
#include "shell/menu.h"
#include "support/listview.h"
#include "support/looks.h"
#include "support/testmain.h"

using cwin::Shop;

namespace {

QStringList repairs() {
    return {
        cwin::insert({1, "続行", "持込", "2024/01/05(金)", "客A", "会社A"}),
        cwin::insert({2, "完了", "持込", "2024/01/03(水)", "客B", "会社B"}),
        cwin::insert({3, "完了", "出張", "2024/01/04(木)", "客C", ""}),
        cwin::log(1, 1, 0, "2024/02/01(木)", "山田", "ログ"),
    };
}

}  // namespace

class CareWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void statusKeysFilterTheRepairList_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("customers");
        QTest::newRow("F10") << int(Qt::Key_F10) << 0 << "全て-続行の修理" << QStringList{"客A"};
        QTest::newRow("F11") << int(Qt::Key_F11) << 0 << "全て-完了の修理" << QStringList{"客B", "客C"};
        QTest::newRow("F12") << int(Qt::Key_F12) << 0 << "全ての修理" << QStringList{"客B", "客C", "客A"};
        QTest::newRow("button 14") << 0 << 14 << "全て-完了の修理" << QStringList{"客B", "客C"};
        QTest::newRow("button 15") << 0 << 15 << "全ての修理" << QStringList{"客B", "客C", "客A"};
    }
    void statusKeysFilterTheRepairList() {
        QFETCH(int, key);
        QFETCH(int, button);
        QFETCH(QString, header);
        QFETCH(QStringList, customers);
        Shop shop;
        shop.addRepairFile("修理店", repairs() << "UPDATE 設定 SET ログ表示方法 = 1 WHERE 設定ID = 1");
        care& c = Shop::openRepair("修理店");
        QTest::keyClick(c.ListView1, Qt::Key_Down);  // loads the logs of 客A
        QCOMPARE(c.ListView3->count(), 1);
        // The recent-change list and the unpaid frame end with the filter.
        Module3::CareSpecialOn = true;
        Module3::CareSpecialSql = "SELECT * FROM 修理 WHERE 修理ID = 0";
        Module3::CareSqlWhere2 = " AND 修理ID > 100";
        c.showFrame(1);
        if (key)
            QTest::keyClick(c.ListView2, Qt::Key(key));
        else
            c.Toolbar1->click(button);
        QVERIFY(!Module3::CareSpecialOn);
        QVERIFY(Module3::CareSqlWhere2.isEmpty());
        QCOMPARE(c.lblCahyozi->text(), header);
        QStringList shown;
        for (int i = 1; i <= c.ListView1->count(); ++i) shown << c.ListView1->item(i).subItem(3);
        QCOMPARE(shown, customers);
        QVERIFY(!c.unpaidShown());
        QCOMPARE(c.ListView3->count(), 0);
        QCOMPARE(c.lblRohyozi->text(), QString("ログ"));
        QCOMPARE(c.lblTotal[2]->text(), QString("合計:0"));
        QCOMPARE(c.lblCagen[2]->text(), QString("現在:0"));
        QCOMPARE(c.lblCamax[2]->text(), QString("最大:0"));
    }

    void onlyTheArrowsMoveInTheList_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("row");  // selected afterwards; row 2 before
        QTest::newRow("down") << int(Qt::Key_Down) << int(Qt::NoModifier) << 3;
        QTest::newRow("up") << int(Qt::Key_Up) << int(Qt::NoModifier) << 1;
        QTest::newRow("home") << int(Qt::Key_Home) << int(Qt::NoModifier) << 2;
        QTest::newRow("end") << int(Qt::Key_End) << int(Qt::NoModifier) << 2;
        QTest::newRow("page down") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << 2;
        QTest::newRow("letter") << int(Qt::Key_C) << int(Qt::NoModifier) << 2;
        QTest::newRow("ctrl F4") << int(Qt::Key_F4) << int(Qt::ControlModifier) << 2;
    }
    void onlyTheArrowsMoveInTheList() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, row);
        Shop shop;
        shop.addRepairFile("修理店", repairs());
        care& c = Shop::openRepair("修理店");
        QTest::keyClick(c.ListView1, Qt::Key_F12);
        QCOMPARE(c.ListView1->count(), 3);
        c.ListView1->item(2).setSelected();
        QTest::keyClick(c.ListView1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(cwin::selectedRow(c.ListView1), row);
        QVERIFY(care::loaded());
        QVERIFY(ui::testing::modalForms().isEmpty());
    }

    void newLogNamesTheSelectedRepair() {
        Shop shop;
        shop.addRepairFile("修理店", repairs());
        care& c = Shop::openRepair("修理店");
        QStringList titles;
        care::hooks().newLog = [&titles](const QString& t) { titles << t; };
        QTest::keyClick(c.ListView1, Qt::Key_F6, Qt::ShiftModifier);
        c.Toolbar1->click(22);
        QCOMPARE(titles, (QStringList{"会社A ログを追加", "会社A ログを追加"}));
        // On an empty visible list nothing happens and the key goes on.
        c.showFrame(1);
        QList<int> seen;
        QObject::connect(c.ListView2, &ui::ListView::keyDown, &c, [&seen](ui::KeyArgs& a) { seen << a.key; });
        QTest::keyClick(c.ListView2, Qt::Key_F6, Qt::ControlModifier);
        QCOMPARE(titles.size(), 2);
        QCOMPARE(seen, QList<int>{int(Qt::Key_F6)});
    }

    void windowKeys() {
        Shop shop;
        shop.addRepairFile("修理店", repairs());
        shop.add("別修理", "修理管理");
        shop.add("顧客店");
        care& c = Shop::openRepair("修理店");
        // F3: another repair file, the first one selected and ready to open.
        QTest::keyClick(c.ListView1, Qt::Key_F3);
        QCOMPARE(ui::testing::modalForms(), QStringList{"dopen"});
        dopen& d = dopen::instance();
        QCOMPARE(d.mode(), common::Side::Repair);
        QCOMPARE(d.ListView1->count(), 2);
        QCOMPARE(d.ListView1->selectedItem().index(), 1);
        QVERIFY(d.Command1->isEnabled());
        QVERIFY(d.Command3->isVisibleTo(&d) && !d.Command4->isVisibleTo(&d));
        d.Command3->click();
        QCOMPARE(Module3::CareDataName, QString("修理店"));
        // F1 with no customer file: the open dialog for one, this window unchanged.
        QTest::keyClick(c.ListView1, Qt::Key_F1);
        QCOMPARE(dopen::instance().mode(), common::Side::Customer);
        QVERIFY(!dopen::instance().Command1->isEnabled());
        dopen::instance().unload();
        QVERIFY(!(c.windowState() & Qt::WindowMinimized));
        // F7 on the week of 2024/03/04 shows the week before; F8 the current one.
        c.hizuke->setText("2024/03/04");
        QTest::keyClick(c.ListView1, Qt::Key_F7, Qt::ShiftModifier);
        QCOMPARE(c.hizuke->text(), QString("2024/02/26"));
        QCOMPARE(c.weekPane()->date1[0]->text(), QString("2024/02/26(月)"));
        QTest::keyClick(c.ListView1, Qt::Key_F8);
        const QDate today = QDate::currentDate();
        QCOMPARE(c.hizuke->text(), today.addDays(1 - today.dayOfWeek()).toString("yyyy/MM/dd"));
        // Help.
        c.Toolbar1->click(24);
        QCOMPARE(ui::testing::helpFiles().size(), 1);
        QVERIFY(ui::testing::helpFiles()[0].endsWith("ヴァルロ３ヘルプ.chm"));
        // F6 stops the detail timers; button 7 does not.
        c.Timer1->setEnabled(true);
        c.Timer2->setEnabled(true);
        c.Toolbar1->click(7);
        QVERIFY(c.Timer1->enabled() && c.Timer2->enabled());
        QTest::keyClick(c.ListView1, Qt::Key_F6);
        QVERIFY(!c.Timer1->enabled() && !c.Timer2->enabled());
        // Alt+F4 closes the window; no customer file is open, so the menu comes back.
        QTest::keyClick(c.ListView1, Qt::Key_F4, Qt::AltModifier);
        QVERIFY(!care::loaded());
        QVERIFY(menu::loaded());
    }

    void switchingKeepsEachWindowsState() {
        Shop shop;
        shop.addRepairFile("修理店", repairs());
        shop.add("顧客店");
        kwin::Shop::openFromMenu("顧客店");
        kokyaku& k = kokyaku::instance();
        // The customer window's F1 opens the repair side's dialog; the file opens there.
        QTest::keyClick(k.ListView1, Qt::Key_F1);
        dopen& d = dopen::instance();
        QCOMPARE(d.mode(), common::Side::Repair);
        QVERIFY(!d.Command1->isEnabled());  // until a row is clicked
        QTest::mouseClick(d.ListView1->viewport(), Qt::LeftButton, {},
                          d.ListView1->visualRect(d.ListView1->model()->index(0, 0)).center());
        d.Command1->click();
        care& c = care::instance();
        QVERIFY(c.isVisible());
        QVERIFY(!(c.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)));
        c.setWindowState(Qt::WindowMaximized);
        // F1: the customer window as it was left, this one minimised.
        QTest::keyClick(c.ListView1, Qt::Key_F1);
        QVERIFY(k.isVisible());
        QVERIFY(!(k.windowState() & Qt::WindowMinimized));
        QVERIFY(c.windowState() & Qt::WindowMinimized);
        // And back: maximised stays maximised.
        QTest::keyClick(k.ListView1, Qt::Key_F1);
        QVERIFY(c.windowState() & Qt::WindowMaximized);
        QVERIFY(!(c.windowState() & Qt::WindowMinimized));
        QVERIFY(k.windowState() & Qt::WindowMinimized);
        // Closing the repair window brings the customer window back, normal; no menu.
        c.Toolbar1->click(3);
        QVERIFY(!care::loaded());
        QVERIFY(Module3::CareDataName.isEmpty() && Module3::CareDbPath.isEmpty());
        QVERIFY(!Module3::CareCn);
        QVERIFY(!(k.windowState() & Qt::WindowMinimized));
        QVERIFY(!menu::loaded());
    }

    void listsShowTheWidestValuesWhole() {
        Shop shop;
        cwin::Repair r{1, "続行", "出張", "2026/12/14(月)", "山田 太郎兵衛", "山田商事株式会社"};
        r.shikiri = 99999999;
        r.urine = 99999999;
        shop.addRepairFile("修理店", {cwin::insert(r),
                                      "UPDATE 修理 SET メーカー名 = 'ＡＢＣ電機', 品名 = 'ノートパソコン', "
                                      "型番 = 'ABC-1234-5678X', 受付者 = '山田 太郎', 担当者 = '山田 太郎'",
                                      cwin::log(1, 1, 0, "2026/12/14(月)", "山田 太郎", "ログ")});
        care& c = Shop::openRepair("修理店");
        c.show();
        testsupport::click(c.ListView1, 1, 4);  // loads the repair's logs
        for (ui::ListView* list : {c.ListView1, c.ListView3}) {
            QVERIFY(list->count() > 0);
            for (int col = 1; col <= list->columnCount(); ++col)
                QVERIFY2(testsupport::showsWhole(list, 1, col),
                         qPrintable(list->objectName() + " " + list->columnText(col) + " " + list->item(1).subItem(col - 1) + " " + QString::number(list->header()->sectionSize(col - 1))));
            // The last column reaches the list's right edge: no width is left empty.
            const QHeaderView* h = list->header();
            QVERIFY(h->sectionPosition(h->count() - 1) + h->sectionSize(h->count() - 1) >= list->viewport()->width());
        }
        c.showFrame(1);  // the unpaid list
        Module3::MisyuListClose(), Module3::MisyuListQuery(), Module3::MisyuListHyouzi();
        QVERIFY(c.ListView2->count() > 0);
        for (int col = 1; col <= c.ListView2->columnCount(); ++col)
            QVERIFY2(testsupport::showsWhole(c.ListView2, 1, col), qPrintable(c.ListView2->columnText(col)));
        // The paging labels hold a million rows and five-digit pages.
        c.lblTotal[0]->setText("合計:1000000");
        c.lblCagen[0]->setText("現在:10000");
        c.lblCamax[0]->setText("最大:10000");
        for (QLabel* l : {c.lblTotal[0], c.lblCagen[0], c.lblCamax[0]}) QVERIFY2(testsupport::showsWhole(l), qPrintable(l->text()));
        QVERIFY(c.lblTotal[0]->geometry().right() < c.chksyosai[0]->geometry().left());
    }

    // On a 1280×800 screen the window opens 1280 wide: the names in the repair and unpaid
    // lists get the width the states, dates and amounts leave, also when the row holding
    // the widest values lies far down a long list. Where the list is narrower than all of
    // them together, only the widest (the company with its branch) is cut, showing whole
    // as its cell's tool tip.
    void listsGiveTheirRoomToTheNames_data() {
        QTest::addColumn<int>("others");  // rows with short values, before and after it
        QTest::newRow("one row") << 0;
        QTest::newRow("far down a long list") << 1500;
    }
    void listsGiveTheirRoomToTheNames() {
        QFETCH(int, others);
        Shop shop;
        // The row sits in the middle by date and by number, so far from either end.
        const int middle = others / 2 + 1;
        cwin::Repair r{middle, "続行", "出張", "2015/06/15(月)", "勅使河原 三郎左衛門", "株式会社山田商事 東京本社営業部"};
        r.shikiri = 99999999;
        r.urine = 99999999;
        QStringList rows{cwin::insert(r),
                         QString("UPDATE 修理 SET メーカー名 = 'ABC電機株式会社', 品名 = '液晶パネル 15.6型 フルHD', "
                                 "型番 = 'LCD-156FHD-N01', 受付者 = '山田 太郎', 担当者 = '山田 太郎' WHERE 修理ID = %1")
                             .arg(middle)};
        for (int i = 1; i <= others + 1; ++i) {
            if (i == middle) continue;
            cwin::Repair o{i, "続行", "持込", QString(i < middle ? "2010" : "2020") + "/06/0" + QString::number(1 + i % 7) + "(火)",
                           "客", "会社"};
            o.shikiri = 1000;
            rows << cwin::insert(o);
        }
        shop.addRepairFile("修理店", rows);
        care& c = Shop::openRepair("修理店");
        c.show();
        c.resize(1280, 800 - ui::twipsToPx(400));
        QCoreApplication::processEvents();
        for (int f : {0, 1}) {
            c.showFrame(f);
            if (f == 1) Module3::MisyuListClose(), Module3::MisyuListQuery(), Module3::MisyuListHyouzi();
            ui::ListView* list = f == 0 ? c.ListView1 : c.ListView2;
            QCOMPARE(list->count(), others + 1);
            // The person scrolls down to the row.
            int row = list->count();
            while (row > 1 && list->item(row).subItem(3) != QString("勅使河原 三郎左衛門")) --row;
            QCOMPARE(list->item(row).subItem(3), QString("勅使河原 三郎左衛門"));
            QVERIFY(others == 0 || (row > others / 4 && row < list->count() - others / 4));
            list->item(row).ensureVisible();
            QCoreApplication::processEvents();
            int needed = 0;
            QList<int> need;
            QString widths;
            for (int col = 1; col <= list->columnCount(); ++col) {
                need << list->cellWidthPx(col, list->item(row).subItem(col - 1));
                needed += need.last();
                widths += QString(" %1/%2").arg(list->header()->sectionSize(col - 1)).arg(need.last());
            }
            // Cut only where the row needs more than the list has, and then only the widest.
            int wholeWidest = 0;
            QList<int> cut;
            for (int col = 1; col <= list->columnCount(); ++col) {
                const QString value = list->item(row).subItem(col - 1);
                if (testsupport::showsWhole(list, row, col)) {
                    wholeWidest = std::max(wholeWidest, need[col - 1]);
                    QCOMPARE(testsupport::cellToolTip(list, row, col), QString());
                } else {
                    cut << col;
                    QCOMPARE(testsupport::cellToolTip(list, row, col), value);
                }
            }
            const QString at = widths + " in " + QString::number(list->viewport()->width());
            QVERIFY2(needed > list->viewport()->width() || cut.isEmpty(), qPrintable(at));
            QVERIFY2(cut.size() <= 2, qPrintable(at));
            for (int col : cut) QVERIFY2(need[col - 1] > wholeWidest, qPrintable(at));
            const QHeaderView* h = list->header();
            QCOMPARE(h->sectionPosition(h->count() - 1) + h->sectionSize(h->count() - 1), list->viewport()->width());
            QVERIFY(!list->horizontalScrollBar()->isVisible());
        }
    }

    // The 詳細 boxes on the dark bars above the lists read in white.
    void detailBoxesReadWhiteOnTheirBars() {
        Shop shop;
        shop.addRepairFile("修理店", {});
        care& c = Shop::openRepair("修理店");
        c.show();
        for (int list : {0, 2})
            QVERIFY2(testsupport::lightCaptionPixels(c.chksyosai[static_cast<size_t>(list)]) > 10, qPrintable(QString::number(list)));
    }

    void layoutSizesTheBands_data() {
        QTest::addColumn<int>("pane");  // 予定表示
        QTest::newRow("with the week pane") << 0;
        QTest::newRow("without") << 1;
    }
    void layoutSizesTheBands() {
        QFETCH(int, pane);
        Shop shop;
        shop.addRepairFile("修理店", repairs() << QString("UPDATE 設定 SET 予定表示 = %1, 修理表示方法 = 1 WHERE 設定ID = 1").arg(pane));
        care& c = Shop::openRepair("修理店");
        QCOMPARE(c.Frame4->isVisibleTo(&c), pane == 0);
        QCOMPARE(c.Toolbar1->button(9)->isVisible(), pane == 0);
        for (const QSize size : {QSize(1000, 700), QSize(800, 500)}) {
            c.resize(size);
            QCoreApplication::processEvents();
            const double W = ui::pxToTwips(c.frameGeometry().width());
            const double H = ui::pxToTwips(c.height());
            const QRectF frame = c.twips(c.FTab[0]);
            const double bandHeight = ((pane == 0 ? H - c.twips(c.Frame4).height() : H) - 340) * 0.768;
            QCOMPARE(frame.top(), pane == 0 ? 2070.0 : 420.0);
            QCOMPARE(frame.width(), W - 120);
            QCOMPARE(frame.height(), bandHeight);
            QCOMPARE(c.twips(c.FTab[1]), frame);
            QCOMPARE(c.twips(c.TreeView1).top(), pane == 0 ? 2460.0 : 810.0);
            QCOMPARE(c.twips(c.TreeView1).height(), bandHeight - 400);
            // The tree is at least the design's 2380 twips wide (wider when its texts
            // need it); the lists start 40 twips after it and end 60 before the band's edge.
            const QRectF tree = c.twips(c.TreeView1);
            QVERIFY(tree.width() >= 2380);
            QCOMPARE(c.twips(c.ListView1).left(), tree.right() + 40);
            QCOMPARE(c.twips(c.ListView1).width(), W - 120 - (tree.right() + 40) - 60);
            QCOMPARE(c.twips(c.ListView2).left(), c.twips(c.ListView1).left());
            QCOMPARE(c.twips(c.ListView1).height(), bandHeight - 370);
            QCOMPARE(c.twips(c.ListView2).height(), bandHeight - 370);
            // The title starts after the paging controls (at 6120 twips at the least) and
            // ends 30 twips before the band's edge.
            QVERIFY(c.twips(c.lblCahyozi).left() >= 6120);
            QVERIFY(c.twips(c.lblCahyozi).left() > c.twips(c.chksyosai[0]).right());
            QCOMPARE(c.twips(c.lblCahyozi).right(), W - 120 - 30);
            // The log list starts 380 twips below the list band and reaches 15 twips past the bottom.
            QCOMPARE(c.twips(c.ListView3).top(), frame.bottom() + 380);
            QCOMPARE(c.twips(c.ListView3).bottom(), H + 15);
            QCOMPARE(c.twips(c.ListView3).width(), W - 90);
            // A page holds as many rows as the laid-out list height gives.
            Module3::CareListClose(), Module3::CareListQuery(), Module3::CareListHyouzi();
            QCOMPARE(Module3::CarePageSize, long(std::floor((bandHeight - 370) / 255.1181)) - 1);
        }
        // A minimised window is not laid out.
        const QRectF before = c.twips(c.FTab[0]);
        c.setWindowState(Qt::WindowMinimized);
        c.resize(500, 400);
        c.CareLayout();
        QCOMPARE(c.twips(c.FTab[0]), before);
    }

    void closeSavesTheDisplayState_data() {
        QTest::addColumn<int>("keep");  // 前回表示
        QTest::addColumn<QList<int>>("saved");  // 修理初期ﾀﾌﾞ, 修理表示方法, ログ表示方法, 未収金詳細表示
        QTest::newRow("saved") << 0 << QList<int>{1, 1, 1, 0};
        QTest::newRow("kept as it was") << 1 << QList<int>{0, 0, 0, 1};
    }
    void closeSavesTheDisplayState() {
        QFETCH(int, keep);
        QFETCH(QList<int>, saved);
        Shop shop;
        const QString path =
            shop.addRepairFile("修理店", repairs() << QString("UPDATE 設定 SET 前回表示 = %1 WHERE 設定ID = 1").arg(keep));
        care& c = Shop::openRepair("修理店");
        c.optCare[1]->click();
        c.optRog[1]->click();
        c.chksyosai[1]->setChecked(false);
        c.showFrame(1);
        QTest::keyClick(c.ListView1, Qt::Key_F2);
        QVERIFY(!care::loaded());
        QVERIFY(menu::loaded());
        db::Connection cn;
        cn.open(path, core::databasePassword());
        db::Recordset rs;
        rs.open("SELECT * FROM 設定 WHERE 設定ID = 1", cn);
        QCOMPARE((QList<int>{int(rs.field("修理初期ﾀﾌﾞ").toInt()), int(rs.field("修理表示方法").toInt()),
                             int(rs.field("ログ表示方法").toInt()), int(rs.field("未収金詳細表示").toInt())}),
                 saved);
        rs.close();
        cn.close();
        if (keep == 1) return;
        // Opened again, the window comes back as it was left.
        care& again = Shop::openRepair("修理店");
        QVERIFY(again.unpaidShown());
        QVERIFY(again.optCare[1]->isChecked() && again.optRog[1]->isChecked() && again.optMisyu[0]->isChecked());
        QVERIFY(again.HScroll1->isEnabled() && !again.HScroll2->isEnabled());
        QVERIFY(!again.chksyosai[1]->isChecked() && again.chksyosai[0]->isChecked());
    }
};

VARLO_TEST(CareWindowTest)
#include "care_window_test.moc"
