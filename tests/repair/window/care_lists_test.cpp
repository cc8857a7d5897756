// The repair window's three lists, opened through the open dialog: what they show
// at open, the overdue emphasis, the unpaid and log lists, paging by scroll bar,
// options and arrow keys, and the print mark.
#include "platform/ui/twips.h"
#include "repair/window/care_fixture.h"
#include "shell/info.h"
#include "support/testmain.h"
#include "support/windowtables.h"

using cwin::Repair;
using cwin::Shop;
using kwin::texts;

namespace {

// Six repairs: five in progress (one by visit), three unpaid; logs of repair 1.
QStringList sampleRepairs() {
    // The last three dates are counted from today, so ages of 0, 10 and 11 days hold whenever the
    // test runs and lie on both sides of the ten-day limit used below. Repairs 1, 3 and 4 are the
    // unpaid ones; 3 is also done, so it belongs to the unpaid list but not to the repair list.
    // The third log differs in its third value, 7, which keeps it out of the logs shown for repair
    // 1.
    return {
        cwin::insert({1, "続行", "持込", "2024/01/05(金)", "客A", "会社A", "未入", "1", 1200, 1500}),
        cwin::insert({2, "続行", "出張", "2024/01/03(水)", "客B", "", "済み", "NULL"}),
        cwin::insert({3, "完了", "持込", "2024/01/01(月)", "客C", "会社C", "未入", "0"}),
        cwin::insert({4, "続行", "持込", cwin::dayText(0), "客D", "会社D", "未入"}),
        cwin::insert({5, "続行", "持込", cwin::dayText(-10), "客E", "会社E", "済み"}),
        cwin::insert({6, "続行", "持込", cwin::dayText(-11), "客F", "会社F", "済み"}),
        cwin::log(1, 1, 0, "2024/02/02(金)", "山田", "二つ目"),
        cwin::log(2, 1, 0, "2024/02/01(木)", "佐藤", "一つ目"),
        cwin::log(3, 1, 7, "2024/02/03(土)", "他", "別の由来"),
    };
}

}  // namespace

// Each test writes its rows and settings into a repair file first and opens it afterwards, because
// the window reads them at open. Settings are plain UPDATE statements appended after the inserts.
// List rows and sub-items count from 1, while Qt string lists and model indexes count from 0,
// hence the "- 1" in many checks.
class CareListsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each data row as well as before each plain test.
    // missingTableToldOnce compares the whole list of messages, so it relies on this reset.
    void init() { ui::testing::reset(); }

    void openShowsTheOpenRepairs_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QStringList>("customers");
        QTest::addColumn<QList<int>>("colours");
        // Without emphasis the colours just alternate, 0 on odd rows and 9 on even ones. The
        // default order is by date, oldest first.
        QTest::newRow("default") << "" << QStringList{"客B", "客A", "客F", "客E", "客D"} << QList<int>{0, 9, 0, 9, 0};
        // 12 marks an overdue row and replaces the alternating colour. The limit itself is not
        // overdue: with 10 days, 客F at 11 days gets 12, while 客E at exactly 10 keeps the 9 of row
        // 4.
        QTest::newRow("overdue") << "修理超過強調 = 1, 超過日数 = 10" << QStringList{"客B", "客A", "客F", "客E", "客D"}
                                 << QList<int>{12, 12, 12, 9, 0};
        // With a limit of 0 the repair of 10 days ago turns overdue, but the one dated today still
        // does not, since 0 days is not more than 0.
        QTest::newRow("overdue, 0 days") << "修理超過強調 = 1, 超過日数 = 0"
                                         << QStringList{"客B", "客A", "客F", "客E", "客D"}
                                         << QList<int>{12, 12, 12, 12, 0};
        // 客B has no company, and the empty name sorts last in descending order. The colours follow
        // the position in the list, not the repair, so they alternate as in the default case.
        QTest::newRow("by company, descending") << "並べ01 = 3, 並べ02 = 1"
                                                << QStringList{"客F", "客E", "客D", "客A", "客B"}
                                                << QList<int>{0, 9, 0, 9, 0};
    }
    void openShowsTheOpenRepairs() {
        QFETCH(QString, settings);
        QFETCH(QStringList, customers);
        QFETCH(QList<int>, colours);
        Shop shop;
        QStringList rows = sampleRepairs();
        // An empty setting must be skipped, as the UPDATE would have nothing between SET and
        // WHERE.
        if (!settings.isEmpty()) rows << "UPDATE 設定 SET " + settings + " WHERE 設定ID = 1";
        shop.addRepairFile("修理店", rows);
        care& c = Shop::openRepair("修理店");
        QVERIFY(c.isVisible());
        QCOMPARE(c.caption(), QString("修理店"));
        QCOMPARE(Module3::CareDataName, QString("修理店"));
        QStringList shown;
        for (int i = 1; i <= c.ListView1->count(); ++i) shown << c.ListView1->item(i).subItem(3);
        QCOMPARE(shown, customers);
        QCOMPARE(cwin::colours(c.ListView1), colours);
        QCOMPARE(c.lblTotal[0]->text(), QString("合計:5"));
        // The unpaid list is queried but not filled; the log list is empty.
        QCOMPARE(c.ListView2->count(), 0);
        QCOMPARE(c.lblTotal[1]->text(), QString("合計:3"));
        QCOMPARE(c.ListView3->count(), 0);
        QCOMPARE(c.lblTotal[2]->text(), QString("合計:0"));
        QVERIFY(!c.unpaidShown());

        // The key ends with the repair's time stamp. The third part is the repair's number, which
        // the other tests also use to find a row.
        const ui::ListItem r1 = c.ListView1->findItem("1-0-1-2024/01/02 3:04:05");
        QVERIFY(r1);
        QCOMPARE(r1.text(), QString("続行"));
        const QStringList subs{"持込", "2024/01/05(金)", "客A", "会社A", "ﾒｰｶｰ1", "品1", "型1", "受1", "担1"};
        for (int s = 1; s <= 9; ++s) QCOMPARE(r1.subItem(s), subs[s - 1]);
        QVERIFY(r1.checked());
        QVERIFY(!c.ListView1->findItem("2-0-2-2024/01/02 3:04:05").checked());  // S印字 Null
        // Column 1 is the row's own text, so column 6 heads sub-item 5, here ﾒｰｶｰ1.
        QCOMPARE(c.ListView1->columnText(6), QString("ﾒｰｶｰ"));

        // The notice counts from the file.
        QVERIFY(info::loaded());
        // In progress are 1, 4, 5 and 6 brought in plus 2 by visit, which gives 5 (4 and 1). The
        // unpaid count of 3 includes repair 3, although it is done.
        QCOMPARE(info::instance().Label1->text(),
                 QString("■　お　知　ら　せ　■\r\n\r\n続行中の修理： 5 件（持込 4 件/出張 1 件）\r\n\r\n未収件数： 3 件"
                         "\r\n\r\n今日の予定数： 0 件\r\n\r\n一覧は印刷にて確認出来ます。"));
    }

    // A repair file without its schedule table: the week pane and the notice's
    // count read it, yet the fault is told once.
    void missingTableToldOnce() {
        Shop shop;
        shop.addRepairFile("修理店", {"DROP TABLE 予定"});
        Shop::openRepair("修理店");
        // Lets events posted during the open run before the messages are read, so that a late
        // second message would be caught.
        QCoreApplication::processEvents();
        QStringList shown;
        for (const auto& m : ui::testing::messages()) shown << m.prompt;
        QCOMPARE(shown, QStringList{"テーブル「予定」が見つかりません。"});
        QVERIFY(care::loaded() && info::loaded());
    }

    void unpaidListShowsAmountsWithoutEmphasis() {
        Shop shop;
        shop.addRepairFile("修理店", sampleRepairs() << "UPDATE 設定 SET 修理超過強調 = 1 WHERE 設定ID = 1");
        care& c = Shop::openRepair("修理店");
        // Opening has already queried the unpaid list, so it only has to be brought up and filled
        // here, without a new query.
        c.showFrame(1);
        Module3::MisyuListHyouzi();
        QVERIFY(c.unpaidShown());
        QCOMPARE(texts(c.ListView2), (QStringList{"完了", "続行", "続行"}));  // by 受付日
        const ui::ListItem r1 = c.ListView2->findItem("1-0-1-2024/01/02 3:04:05");
        const QStringList subs{"持込", "2024/01/05(金)", "客A", "会社A", "有償", "1200", "1500", "未入", "担1"};
        for (int s = 1; s <= 9; ++s) QCOMPARE(r1.subItem(s), subs[s - 1]);
        // Repair 1 stands in row 2 and keeps the alternating 9 even though the emphasis is
        // switched on.
        QCOMPARE(cwin::colours(c.ListView2), (QList<int>{0, 9, 0}));
        QCOMPARE(c.ListView2->columnText(7), QString("仕切"));
    }

    // A file opened with the unpaid list on show (the list it was left on, or the one a
    // kept layout leaves showing from the file open before) shows its unpaid repairs at
    // once, under the list's own heading, as a click on 未収一覧 would.
    void unpaidListOnShowIsFilledAtOpen_data() {
        QTest::addColumn<bool>("fromAnotherFile");
        QTest::newRow("left on the unpaid list") << false;
        QTest::newRow("kept from the file open before") << true;
    }
    void unpaidListOnShowIsFilledAtOpen() {
        QFETCH(bool, fromAnotherFile);
        Shop shop;
        // Left on the unpaid list: its tab saved; kept: the layout on show stays.
        shop.addRepairFile("修理店", sampleRepairs() << (fromAnotherFile
                                                           ? "UPDATE 設定 SET 前回表示 = 1, 修理初期ﾀﾌﾞ = 0 WHERE 設定ID = 1"
                                                           : "UPDATE 設定 SET 修理初期ﾀﾌﾞ = 1 WHERE 設定ID = 1"));
        // In the kept case the file's own starting tab is 0, so the unpaid list can only be
        // showing because the layout of 前の店 was carried over.
        if (fromAnotherFile) {
            shop.addRepairFile("前の店", {cwin::insert({7, "続行", "持込", "2024/01/07(日)", "前の客", "", "未入"})});
            care& before = Shop::openRepair("前の店");
            // This node brings up and fills the unpaid list. The row check that follows makes sure
            // the layout to be kept really is the unpaid one.
            before.TreeView1_NodeClick(before.TreeView1->node(10));
            QCOMPARE(texts(before.ListView2), QStringList{"続行"});
            // A heading left by a search in the old file; if opening did not write the heading
            // anew, the check at the end would find this text.
            before.lblMihyozi->setText("前の店の検索（未収）");
            QTest::keyClick(before.ListView2, Qt::Key_F3);
            dopen& d = dopen::instance();
            // The row is looked up by name, so the test does not depend on the order of files in
            // the dialog.
            for (int i = 1; i <= d.ListView1->count(); ++i)
                if (d.ListView1->item(i).text() == "修理店") d.ListView1->item(i).setSelected();
            d.Command1->click();
            QCOMPARE(Module3::CareDataName, QString("修理店"));
        } else {
            Shop::openRepair("修理店");
        }
        care& c = care::instance();
        QVERIFY(c.unpaidShown());
        QCOMPARE(c.lblTotal[1]->text(), QString("合計:3"));
        QStringList customers;
        for (int i = 1; i <= c.ListView2->count(); ++i) customers << c.ListView2->item(i).subItem(3);
        // Sorted because this test is about which repairs are shown, not their order.
        customers.sort();
        QCOMPARE(customers, (QStringList{"客A", "客C", "客D"}));
        QCOMPARE(c.lblMihyozi->text(), QString("未　集　一　覧"));
        QCOMPARE(c.lblMihyozi->toolTip(), QString("未　集　一　覧"));
        QCOMPARE(c.ListView3->count(), 0);
    }

    void arrowKeyLoadsTheLogsOfTheRepair() {
        Shop shop;
        shop.addRepairFile("修理店", sampleRepairs() << "UPDATE 設定 SET 並べ06 = 1 WHERE 設定ID = 1");
        care& c = Shop::openRepair("修理店");
        // Selecting from code only sets the starting row; the key press after it is what loads the
        // logs. Down arrives on row 2, 客A, whose heading uses the company name. Where the company
        // is empty, as for 客B, the customer's name is used.
        c.ListView1->item(1).setSelected();  // 客B, no logs and no company
        QTest::keyClick(c.ListView1, Qt::Key_Down);
        QCOMPARE(cwin::selectedRow(c.ListView1), 2);
        QCOMPARE(c.lblRohyozi->text(), QString("会社A のログ"));
        QCOMPARE(c.lblRohyozi->toolTip(), QString("会社A のログ"));
        QCOMPARE(texts(c.ListView3), (QStringList{"2024/02/02(金)", "2024/02/01(木)"}));  // 記録日, descending
        QCOMPARE(c.ListView3->item(1).subItem(1), QString("山田"));
        QCOMPARE(c.ListView3->item(1).subItem(2), QString("二つ目"));
        QCOMPARE(c.ListView3->item(1).key(), QString("1-0-1-1-2024/01/02 3:04:05"));
        QCOMPARE(c.lblTotal[2]->text(), QString("合計:2"));
        QCOMPARE(cwin::colours(c.ListView3), (QList<int>{0, 9}));
        // Up on the first row moves nothing but loads the log list again, named by the customer.
        c.ListView1->item(1).setSelected();
        QTest::keyClick(c.ListView1, Qt::Key_Up);
        QCOMPARE(cwin::selectedRow(c.ListView1), 1);
        QCOMPARE(c.lblRohyozi->text(), QString("客B のログ"));
        QCOMPARE(c.ListView3->count(), 0);
        QCOMPARE(c.lblTotal[2]->text(), QString("合計:0"));
    }

    void arrowKeysTurnPages_data() { testsupport::pagingKeysData(); }
    void arrowKeysTurnPages() {
        QFETCH(int, page);
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, expPage);
        QFETCH(int, expRow);
        Shop shop;
        QStringList rows;
        // The day is padded to two digits, so date order equals number order and 客7 is the seventh
        // row of the whole list.
        for (int i = 1; i <= 15; ++i)
            rows << cwin::insert({i, "続行", "持込", QString("2024/01/%1(月)").arg(i, 2, 10, QChar('0')),
                                  QString("客%1").arg(i), QString("会社%1").arg(i)});
        shop.addRepairFile("修理店", rows);
        care& c = Shop::openRepair("修理店");
        const QRectF g = c.twips(c.ListView1);
        // The height has to be set before the option is clicked, because the page size is worked
        // out from it then. 2000 twips gives six rows, and 15 repairs make pages of 6, 6 and 3.
        c.setTwips(c.ListView1, g.left(), g.top(), g.width(), 2000);
        c.optCare[1]->click();  // ページ: queried again with six rows a page
        QCOMPARE(Module3::CarePageSize, 6L);
        QVERIFY(c.HScroll1->isEnabled());
        QCOMPARE(c.lblCagen[0]->text(), QString("現在:1"));
        QCOMPARE(c.lblCamax[0]->text(), QString("最大:3"));
        QCOMPARE(c.lblTotal[0]->text(), QString("合計:15"));
        c.HScroll1->setValue(page);
        QCOMPARE(c.lblCagen[0]->text(), QString("現在:%1").arg(page));
        c.ListView1->item(row).setSelected();
        QTest::keyClick(c.ListView1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(c.HScroll1->value(), expPage);
        QCOMPARE(c.lblCagen[0]->text(), QString("現在:%1").arg(expPage));
        QCOMPARE(cwin::selectedRow(c.ListView1), expRow);
        // Turns page and row into the place in the whole list: with six rows a page, row 1 of page
        // 2 is 客7.
        const int shownRow = testsupport::pagedRow(expPage, expRow);
        QCOMPARE(c.ListView1->selectedItem().subItem(3), QString("客%1").arg(shownRow));
        // Up and down load the logs of the repair they arrive on (or stay on).
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            QCOMPARE(c.lblRohyozi->text(), QString("会社%1 のログ").arg(shownRow));
        // Back to the whole list: every row, the scroll bar off.
        c.optCare[0]->click();
        QVERIFY(!c.HScroll1->isEnabled());
        QCOMPARE(c.ListView1->count(), 15);
        QCOMPARE(c.lblCagen[0]->text(), QString("現在:0"));
        QCOMPARE(c.lblCamax[0]->text(), QString("最大:0"));
    }

    void detailBoxStartsTheTimer_data() {
        QTest::addColumn<bool>("ticked");
        QTest::newRow("ticked") << true;
        QTest::newRow("not ticked") << false;
    }
    void detailBoxStartsTheTimer() {
        QFETCH(bool, ticked);
        Shop shop;
        shop.addRepairFile("修理店", sampleRepairs());
        care& c = Shop::openRepair("修理店");
        int opened = 0;
        // Counts the requests for the information window instead of opening it.
        care::hooks().repairInfo = [&opened] { ++opened; };
        c.chksyosai[0]->setChecked(ticked);
        QTest::keyClick(c.ListView1, Qt::Key_Down);
        QCOMPARE(c.Timer1->enabled(), ticked);
        // Fires the timer without waiting. With the box clear the timer was never started, so
        // firing it must open nothing; afterwards it must be off in both cases, as it runs once
        // per key press.
        c.Timer1->fireNow();
        QCOMPARE(opened, ticked ? 1 : 0);
        QVERIFY(!c.Timer1->enabled());
    }

    void printMarkShowsWhatIsStored_data() { testsupport::printMarkData("修理", "修理ID", 2, -1, -2); }
    void printMarkShowsWhatIsStored() {
        QFETCH(QString, otherUser);
        QFETCH(QList<int>, answers);
        QFETCH(int, stored);
        QFETCH(bool, ticked);
        Shop shop;
        shop.addRepairFile("修理店", sampleRepairs());
        care& c = Shop::openRepair("修理店");
        // Runs after the list was filled, so the window still holds the old state of the row when
        // the box is ticked.
        if (!otherUser.isEmpty()) Module3::CareCn->execute(otherUser);
        const QString key = "2-0-2-2024/01/02 3:04:05";
        ui::ListItem row = c.ListView1->findItem(key);
        // The answers must be queued before the tick, since a question would come up while the
        // tick is being handled.
        ui::testing::setNextAnswers(answers);
        auto* model = c.ListView1->model();
        model->setData(model->index(row.index() - 1, 0), Qt::Checked, Qt::CheckStateRole);
        QCOMPARE(row.checked(), ticked);
        const db::Value mark = cwin::cell("SELECT S印字 FROM 修理 WHERE 修理ID = 2", "S印字");
        const db::Value recent = cwin::cell("SELECT 最近更新日時 FROM 修理 WHERE 修理ID = 2", "最近更新日時");
        // One number for three outcomes: the stored mark itself, -1 when the repair exists but its
        // mark is still Null, and -2 when the repair is gone from the table.
        const int got = !mark.isNull() ? int(mark.toInt())
                        : cwin::cell("SELECT count(*) as ma1 FROM 修理 WHERE 修理ID = 2", "ma1").toInt() ? -1 : -2;
        QCOMPARE(got, stored);
        QVERIFY(recent.isNull());  // a print mark is no change of the repair
        // A successful write gives the repair a new stamp and so the row a new key. The row object
        // still refers to the same row, whereas a search for the old key would no longer find it.
        QCOMPARE(row.key() == key, stored != 1);
        if (stored != 1) return;
        // Unticking at once writes without a question: the row has the new stamp.
        const int messages = int(ui::testing::messages().size());
        model->setData(model->index(row.index() - 1, 0), Qt::Unchecked, Qt::CheckStateRole);
        QCOMPARE(int(ui::testing::messages().size()), messages);
        QCOMPARE(cwin::cell("SELECT S印字 FROM 修理 WHERE 修理ID = 2", "S印字").toInt(), 0);
        QVERIFY(!row.checked());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc file has to be included after the class
// definition.
VARLO_TEST(CareListsTest)
#include "care_lists_test.moc"
