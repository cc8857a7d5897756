/*
 * Drives the dopen dialog, which lists the catalogue's files for the customer or repair side and
 * opens a chosen one in the kokyaku window. A test first fills a catalogue through a local Shop,
 * then brings the dialog up and works it by clicks and keys. The result is read from which windows
 * are loaded, from the messages and prompts that ui::testing records, and from shared state in
 * Module1 and Module2. Answers to prompts are queued beforehand, as the prompt comes up inside the
 * call that opens the file.
 */
#include "customer/window/kokyaku_fixture.h"
#include "platform/core/passwordhash.h"
#include "platform/ui/msgbox.h"
#include "shell/menu.h"
#include "support/screenclicks.h"
#include "support/testmain.h"

// Lets an optional string be a test data column, so that lockPassword can tell a cancelled prompt
// (no value) from an empty answer.
Q_DECLARE_METATYPE(std::optional<QString>)

using kwin::Shop;

class DopenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsTheFilesOfItsMode_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("positions");
        QTest::newRow("customer") << 0 << QStringList{"A店", "B店"} << QStringList{"0", "1"};
        QTest::newRow("repair") << 1 << QStringList{"R店"} << QStringList{"0"};
    }
    void listsTheFilesOfItsMode() {
        QFETCH(int, side);
        QFETCH(QStringList, names);
        QFETCH(QStringList, positions);
        Shop shop;
        // Added out of name order and with the repair file in between, so neither the order of
        // adding nor a position counted over both sides would give the expected A店 0, B店 1.
        shop.add("B店", "顧客管理", {}, false);
        shop.add("R店", "修理管理", {}, false);
        shop.add("A店", "顧客管理", {}, false);
        shell::openDopenFromMenu(side);
        dopen& d = dopen::instance();
        QCOMPARE(kwin::texts(d.ListView1), names);
        // List items count from 1 but the position after the key's dash counts from 0, so item 1
        // is compared with positions[0]. The comparison of names above has already fixed the
        // count, which keeps the index in range.
        for (int i = 1; i <= d.ListView1->count(); ++i)
            QCOMPARE(d.ListView1->item(i).key().section('-', 1), positions[i - 1]);
        QVERIFY(d.ListView1->item(1).selected());
        QVERIFY(d.Command1->isEnabled());
        QVERIFY(!d.Command3->isVisibleTo(&d));
        QVERIFY(d.Command4->isVisibleTo(&d));
        QVERIFY(d.isVisible());
        QCOMPARE(d.Combo2->count(), 2);  // every customer name, in both modes
        QCOMPARE(d.Combo2->itemText(0), QString("A店"));
        // Set while the dialog stands in for the menu; lockPassword checks that a successful open
        // clears it.
        QVERIFY(Module1::BackToMenu);
    }

    // A dialog still open is filled again (the menu's button pressed twice, a main
    // window asking while the menu's dialog is up): the list holds the second fill's
    // files alone, with no message.
    void fillingAgainReplacesTheList_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("customer twice") << 0 << 0 << QStringList{"A店", "B店"};
        QTest::newRow("customer, then repair") << 0 << 1 << QStringList{"R店"};
        QTest::newRow("repair, then customer") << 1 << 0 << QStringList{"A店", "B店"};
    }
    void fillingAgainReplacesTheList() {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QStringList, names);
        Shop shop;
        shop.add("B店", "顧客管理", {}, false);
        shop.add("R店", "修理管理", {}, false);
        // Unlike the other two, this entry is opened below, so it is added without the false
        // argument; missingFileKeepsTheDialog shows that an entry added with false only yields a
        // message when opened.
        shop.add("A店");
        shell::openDopenFromMenu(first);
        dopen& d = dopen::instance();
        shell::openDopenFromMenu(second);
        // The second call must refill the same dialog; a new instance would also leave the
        // reference d pointing at the old one.
        QCOMPARE(&dopen::instance(), &d);
        QCOMPARE(ui::testing::messages().size(), size_t(0));
        QCOMPARE(kwin::texts(d.ListView1), names);
        QCOMPARE(d.mode(), second == 1 ? common::Side::Repair : common::Side::Customer);
        QCOMPARE(d.Combo2->count(), 2);
        QVERIFY(d.ListView1->item(1).selected());
        // Positions start again at 0 on the second fill: after customer twice the keys end in 0
        // and 1, not 2 and 3.
        for (int i = 1; i <= d.ListView1->count(); ++i)
            QCOMPARE(d.ListView1->item(i).key().section('-', 1), QString::number(i - 1));
        // The rest checks the customer window, so the repair case ends here.
        if (second == 1) return;
        // The first file of the second fill opens.
        d.Command1->click();
        QCOMPARE(ui::testing::messages().size(), size_t(0));
        QVERIFY(kokyaku::loaded());
        QCOMPARE(Module2::DataName, QString("A店"));
    }

    // Opened from a main window (F1, F3) the open button waits for a choice; the only
    // file is shown when the dialog shows, and Enter alone chooses and opens it.
    void onlyFileOpensByEnterAlone() {
        Shop shop;
        shop.add("店");
        shell::openDopenFromWindow(common::Side::Customer, false);
        dopen& d = dopen::instance();
        // The application has a focus widget only while one of its windows is active, so the focus
        // checks must wait for this.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.ListView1));
        QVERIFY(d.ListView1->item(1).selected());
        // The row is selected by the dialog, not by the user, so it does not yet count as a choice
        // and the button stays disabled.
        QVERIFY(!d.Command1->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(!dopen::loaded());
        QVERIFY(kokyaku::loaded());
        QCOMPARE(Module2::DataName, QString("店"));
    }

    void emptyCatalogueOpensNothing() {
        Shop shop;
        shell::openDopenFromMenu(0);
        dopen& d = dopen::instance();
        QCOMPARE(d.ListView1->count(), 0);
        QVERIFY(!d.Command1->isEnabled());
        // With no row to choose, Enter must neither open a file nor close the dialog.
        QTest::keyClick(d.ListView1, Qt::Key_Return);
        QVERIFY(!kokyaku::loaded());
        QVERIFY(dopen::loaded());
    }

    void lockPassword_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("messages");
        // Cancelling is silent, whereas the empty answer two rows below is treated as a wrong
        // password and gets the message.
        QTest::newRow("cancel") << std::optional<QString>() << false << QStringList{};
        // Differs from the right password only in the case of its first letter, so the check has
        // to be case-sensitive.
        QTest::newRow("wrong") << std::optional<QString>("Secret") << false << QStringList{"ﾊﾟｽﾜｰﾄﾞが違います。"};
        QTest::newRow("empty") << std::optional<QString>("") << false << QStringList{"ﾊﾟｽﾜｰﾄﾞが違います。"};
        QTest::newRow("right") << std::optional<QString>("secret") << true << QStringList{};
    }
    void lockPassword() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, opens);
        QFETCH(QStringList, messages);
        Shop shop;
        // The catalogue entry is given the hash, while the queued answer is plain text.
        shop.add("鍵店", "顧客管理", core::hashPassword("secret"));
        ui::testing::setNextInputs({answer});
        Shop::openFromMenu("鍵店");
        // One prompt in every case: a wrong answer is not followed by a second try.
        QCOMPARE(ui::testing::inputs().size(), size_t(1));
        QCOMPARE(ui::testing::inputs()[0].prompt, QString("ﾊﾟｽﾜｰﾄﾞﾛｯｸされています,ﾊﾟｽﾜｰﾄﾞを入力して下さい。"));
        QVERIFY(ui::testing::inputs()[0].masked);
        QStringList shown;
        for (const auto& m : ui::testing::messages()) shown << m.prompt;
        QCOMPARE(shown, messages);
        if (!messages.isEmpty()) QCOMPARE(ui::testing::messages()[0].style, 16);
        // Exactly one of the two windows remains: the dialog stays for another attempt unless the
        // file opened.
        QCOMPARE(dopen::loaded(), !opens);
        QCOMPARE(kokyaku::loaded(), opens);
        if (opens) {
            QCOMPARE(kokyaku::instance().caption(), QString("鍵店"));
            QVERIFY(kokyaku::instance().isVisible());
            QVERIFY(!Module1::BackToMenu);
        }
    }

    void noticeCountsTheFile() {
        Shop shop;
        const QString today = db::dateText(QDate::currentDate());
        const QString path = shop.add("店");
        // Two of the three subjects are 続行 and one is 完了, so the notice counts 2; no lease is
        // entered, giving 0, and the one schedule entry carries today's date, giving 1.
        Shop::exec(path, {
            "INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名) VALUES (1, 0, '甲')",
            "INSERT INTO 件名 (件名ID, 件名識別ID, ユーザーID, 件名, 判定) VALUES (1, 0, 1, 'a', '続行')",
            "INSERT INTO 件名 (件名ID, 件名識別ID, ユーザーID, 件名, 判定) VALUES (2, 0, 1, 'b', '続行')",
            "INSERT INTO 件名 (件名ID, 件名識別ID, ユーザーID, 件名, 判定) VALUES (3, 0, 1, 'c', '完了')",
            "INSERT INTO 予定 (予定ID, 予定識別ID, 日付) VALUES (1, 0, '" + today + "')",
        });
        Shop::openFromMenu("店");
        QVERIFY(info::loaded());
        const QString text = info::instance().Label1->text();
        QCOMPARE(text, QString("■　お　知　ら　せ　■\r\n\r\n続行中の件名： 2 件\r\n\r\n"
                               "今月終了リース件数： 0 件\r\n\r\n今日の予定数： 1 件\r\n\r\n一覧は印刷にて確認出来ます。"));
        QVERIFY(info::instance().isVisible());
        QTest::keyClick(info::instance().Label1, Qt::Key_Return);
        QVERIFY(!info::loaded());
    }

    // A customer file without one of its tables: the main window's lists, its
    // week pane and the notice's counts read it, yet the fault is told once.
    void missingTableToldOnce_data() {
        QTest::addColumn<QString>("table");
        QTest::newRow("subjects") << "件名";
        QTest::newRow("schedule") << "予定";
    }
    void missingTableToldOnce() {
        QFETCH(QString, table);
        Shop shop;
        // The table is dropped before the file is opened, so every reader in the main window and
        // the notice meets the fault.
        Shop::exec(shop.add("店"), {"DROP TABLE " + table});
        Shop::openFromMenu("店");
        QCoreApplication::processEvents();
        QStringList shown;
        for (const auto& m : ui::testing::messages()) shown << m.prompt;
        // Comparing the whole list, not just its first entry, is what proves that the message is
        // not repeated.
        QCOMPARE(shown, QStringList{"テーブル「" + table + "」が見つかりません。"});
        QVERIFY(kokyaku::loaded() && info::loaded());
    }

    void exclusiveUseLocksTheFile() {
        Shop shop;
        const QString path = shop.add("店");
        shell::openDopenFromMenu(0);
        // The box must be ticked before the click, because the click itself opens the file.
        dopen::instance().ChkDB->setChecked(true);
        dopen::instance().Command1->click();
        QVERIFY(kokyaku::loaded());
        db::Connection other;
        QVERIFY_THROWS_EXCEPTION(db::Error, other.open(path, core::databasePassword()));
    }

    void missingFileKeepsTheDialog() {
        Shop shop;
        shop.add("無い店", "顧客管理", {}, false);
        Shop::openFromMenu("無い店");
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QVERIFY(ui::testing::messages()[0].prompt.startsWith("''無い店"));
        QVERIFY(dopen::loaded());
        QVERIFY(!kokyaku::loaded());
        // A failed open leaves the shared state as it was before: no path is set and BackToMenu
        // still holds.
        QVERIFY(Module2::KyakuDbPath.isEmpty());
        QVERIFY(Module1::BackToMenu);
    }

    // A double click on the main menu's 顧客管理: its first press makes way for this
    // dialog, whose list then lies under the pointer, and its second press lands on a
    // row there. That press is a click on the row: the row is chosen, no file opens.
    void aDoubleClickOnTheMenusButtonOpensNoFile() {
        Shop shop;
        shop.add("顧客A");
        shop.add("顧客B");
        // Where 顧客B's row lies when the menu's button shows the dialog.
        shell::openDopenFromMenu(0);
        ui::ListView* list = dopen::instance().ListView1;
        // The row's rectangle is in viewport coordinates, so it is mapped through the viewport to
        // a screen point that stays usable after this dialog has closed. Model rows count from 0,
        // so index 1 is 顧客B.
        const QPoint row = list->viewport()->mapToGlobal(list->visualRect(list->model()->index(1, 0)).center());
        dopen::instance().Command4->click();
        QVERIFY(menu::loaded());
        menu& m = menu::instance();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        QPushButton* button = m.Command[menu::Customer];
        // Shifts the menu by the gap between the row and the button's centre: with the row at x
        // 500 and the centre at x 300, the window moves 200 to the right and the button lies on
        // the point.
        m.move(m.pos() + row - button->mapToGlobal(button->rect().center()));

        // Aimed at a screen point and not at a widget, so the second press goes to whatever lies
        // there once the first has replaced the menu.
        QVERIFY(testsupport::doubleClickOnScreen(row));
        QVERIFY(!menu::loaded());
        QVERIFY(dopen::loaded());
        dopen& d = dopen::instance();
        QVERIFY(d.isVisible());
        // The dialog selects its first row when opened from the menu, so finding the second row
        // selected shows that the second press reached the list.
        QCOMPARE(d.ListView1->selectedItem().text(), QString("顧客B"));
        QVERIFY(!kokyaku::loaded());
        QVERIFY(Module2::DataName.isEmpty());
        QCOMPARE(ui::testing::messages().size(), size_t(0));
    }

    void closingWithoutOpeningReturnsToTheMenu() {
        Shop shop;
        shop.add("店");
        shell::openDopenFromMenu(0);
        dopen::instance().Command4->click();
        QVERIFY(!dopen::loaded());
        QVERIFY(menu::loaded());
        // Leaving the dialog without a file must put this flag back on along with the menu.
        QVERIFY(Module1::QuitOnMenuClose);
    }
};
VARLO_TEST(DopenTest)
#include "dopen_test.moc"
