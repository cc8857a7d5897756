/*
 * Opens customer files made from the template in the customer window and checks what its lists,
 * labels, paging, layout and closing show. Test data is written by SQL before the file is opened,
 * then the file is opened through the menu's dialog, and the expectations are read from the
 * window's controls and the shared state in Module2. At opening only the subject list is filled,
 * so tests of the customer list first clear Module2::KyakuSqlWhere and then list again, by an
 * option button or by the close, query, show calls. The Shop has to outlive the window reference
 * taken from kokyaku::instance(), because its destructor unloads the windows and clears that
 * shared state.
 */
#include <QScrollBar>
#include <sqlite3.h>

#include "customer/window/kokyaku_fixture.h"
#include "platform/ui/twips.h"
#include "shell/menu.h"
#include "support/listview.h"
#include "support/looks.h"
#include "support/testmain.h"
#include "support/windowtables.h"

using kwin::Shop;
using kwin::texts;

namespace {

// The update stamp shared by the rows built here. The lists end their row keys with it, but with
// no leading zero on the hour: 03:04:05 comes back as 3:04:05, and the keys expected below are
// spelled that way.
const QString kStamp = "#2024/01/02 03:04:05#";

// The ID also makes the phone and the mail, so customer 2 gets 03-2 and c2@x. `ymark` goes in
// unquoted as the number for Y印字, which decides whether the row is ticked. The kana and the name
// are put between quotes as they are, so they must hold no apostrophe.
QString customer(int id, const QString& kana, const QString& name, const QString& ymark = "1") {
    return QString("INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名, 自宅TEL, [E-MAIL], Y印字, 更新日時) "
                   "VALUES (%1, 0, '%2', '%3', '03-%1', 'c%1@x', %4, %5)")
        .arg(id)
        .arg(kana, name, ymark, kStamp);
}

// An empty `due` becomes an unquoted NULL, while a given one is quoted. `kmark` fills K印字, the
// tick of the row, and the memo is derived from the ID: subject 2 gets memo2.
QString subject(int id, int ident, int user, const QString& entered, const QString& due, const QString& title,
                const QString& state, int kmark = 1) {
    // The order of the arg calls matters, since each call fills the lowest markers still left: the
    // three IDs take %1 to %3, the four texts together %4 to %7, then the mark and the stamp %8
    // and %9.
    return QString("INSERT INTO 件名 (件名ID, 件名識別ID, ユーザーID, 登録日, 予定日, 件名, 備考, 判定, K印字, 更新日時) "
                   "VALUES (%1, %2, %3, '%4', %5, '%6', 'memo%1', '%7', %8, %9)")
        .arg(id)
        .arg(ident)
        .arg(user)
        .arg(entered, due.isEmpty() ? QString("NULL") : "'" + due + "'", title, state)
        .arg(kmark)
        .arg(kStamp);
}

// Due dates have to be relative to today, because the row colours depend on whether a subject is
// overdue or due today.
QString dayText(int offset) { return db::dateText(QDate::currentDate().addDays(offset)); }

// Two customers, six subjects of which three are listed at open (open, and with
// their customer), and two logs of the subject "s3", one of them without a date.
QStringList sampleShop() {
    // The three subjects kept out of the list each differ in one way: s4 is 完了, s5 names customer
    // 9, who does not exist, and s6 has 識別ID 5 while both customers have 0. Customer 2 and subject
    // 2 carry a print mark of 0, which gives the tests an unticked row in both lists.
    return {
        customer(1, "ｺｳ", "甲"),
        customer(2, "ｵﾂ", "乙", "0"),
        subject(1, 0, 1, "2024/01/05(金)", dayText(-1), "s1", "続行"),
        subject(2, 0, 1, "2024/01/03(水)", dayText(0), "s2", "続行", 0),
        subject(3, 0, 2, "2024/01/04(木)", dayText(1), "s3", "続行"),
        subject(4, 0, 2, "2024/01/01(月)", "", "s4", "完了"),
        subject(5, 0, 9, "2024/01/02(火)", "", "s5", "続行"),
        subject(6, 5, 1, "2024/01/02(火)", "", "s6", "続行"),
        "INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ユーザーID, 登録日, 記録者, Rログ, 更新日時) "
        "VALUES (1, 0, 3, 2, '2024/01/06(土)', '山田', '一行目\r\n二行目', " + kStamp + ")",
        "INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ユーザーID, 登録日, 記録者, Rログ, 更新日時) "
        "VALUES (2, 0, 3, 2, NULL, '佐藤', 'no date', " + kStamp + ")",
        "INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ユーザーID, 登録日, 記録者, Rログ, 更新日時) "
        "VALUES (3, 7, 3, 2, '2024/01/07(日)', '他', 'merged', " + kStamp + ")",
    };
}

using testsupport::colours;
using testsupport::selectedRow;

// Fifteen customers ｱ01 .. ｱ15 in a customer list 2000 twips high: pages of six rows.
kokyaku& pagedCustomers(Shop& shop) {
    // Returns the window with page 1 of 3 showing: fifteen rows at six a page make pages of 6, 6
    // and 3, so page 3 starts at c13.
    const QString path = shop.add("店");
    QStringList rows;
    // The reading is padded to two digits so that sorting by text gives the numeric order;
    // unpadded, ｱ10 would come before ｱ2. The names stay unpadded, c1 to c15.
    for (int i = 1; i <= 15; ++i) rows << customer(i, QString("ｱ%1").arg(i, 2, 10, QChar('0')), QString("c%1").arg(i));
    Shop::exec(path, rows);
    Shop::openFromMenu("店");
    kokyaku& k = kokyaku::instance();
    const QRectF g = k.twips(k.ListView1);
    // The height is set before the option is switched, so that the listing it starts already
    // counts its page size from the small list.
    k.setTwips(k.ListView1, g.left(), g.top(), g.width(), 2000);
    Module2::KyakuSqlWhere.clear();
    // Option 1 lists page by page and option 0 the whole list at once. Switching to it is what
    // fills the list, which is empty after opening.
    k.optKokya[1]->setChecked(true);
    return k;
}

}  // namespace

// Every test builds its own Shop and so starts from a new program folder and catalogue. A slot
// ending in _data supplies the rows for the test of the same name, which runs once per row.
class KokyakuTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before each data row too, so the message counts checked below start from
    // zero.
    void init() { ui::testing::reset(); }

    // `settings` is the SET part of an UPDATE on the settings row, and empty text leaves the
    // template's values alone.
    void openShowsTheOpenSubjects_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<int>>("colours");
        QTest::addColumn<QString>("header");
        // Sorted by entry date the rows are s2, s3, s1. s2 is due today and gets 2, s1 was due
        // yesterday and gets 12. s3, due tomorrow, has no emphasis and shows 9 only because it
        // stands on an even row.
        QTest::newRow("default") << "" << QStringList{"2024/01/03(水)", "2024/01/04(木)", "2024/01/05(金)"}
                                 << QList<int>{2, 9, 12} << "刷/登録日";
        QTest::newRow("descending") << "並べ04 = 1" << QStringList{"2024/01/05(金)", "2024/01/04(木)", "2024/01/03(水)"}
                                    << QList<int>{12, 9, 2} << "刷/登録日";
        // With the emphasis off only the alternation of rows is left, 0 on odd rows and 9 on even
        // ones.
        QTest::newRow("no emphasis") << "件名予定強調 = 1"
                                     << QStringList{"2024/01/03(水)", "2024/01/04(木)", "2024/01/05(金)"}
                                     << QList<int>{0, 9, 0} << "刷/登録日";
        // The first column now shows the due date instead of the entry date, and the header
        // changes with it. s3 moves to the third row, an odd one, so its colour is 0 here and not
        // 9.
        QTest::newRow("by name") << "並べ03 = 3, 件名表示日 = 1" << QStringList{dayText(-1), dayText(0), dayText(1)}
                                 << QList<int>{12, 2, 0} << "刷/予定日";
    }
    void openShowsTheOpenSubjects() {
        QFETCH(QString, settings);
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, colours);
        QFETCH(QString, header);
        Shop shop;
        const QString path = shop.add("店");
        QStringList statements = sampleShop();
        // Appended last, so the setting is in the file before the window reads it.
        if (!settings.isEmpty()) statements << "UPDATE 設定 SET " + settings + " WHERE 設定ID = 1";
        Shop::exec(path, statements);
        Shop::openFromMenu("店");
        kokyaku& k = kokyaku::instance();
        QCOMPARE(k.caption(), QString("店"));
        // Customers and logs stay empty at opening; only the subjects are listed.
        QCOMPARE(k.ListView1->count(), 0);
        QCOMPARE(k.ListView3->count(), 0);
        QCOMPARE(k.lblTotal[0]->text(), QString("合計:0"));
        QCOMPARE(k.lblTotal[2]->text(), QString("合計:0"));
        QCOMPARE(k.lblTotal[1]->text(), QString("合計:3"));
        QCOMPARE(k.lblRohyozi->text(), QString("ログ"));
        QCOMPARE(texts(k.ListView2), rows);
        // The leading :: is needed because the fetched variable `colours` hides the helper of the
        // same name.
        QCOMPARE(::colours(k.ListView2), colours);
        QCOMPARE(k.ListView2->columnText(1), header);
        // The key is built from the subject's ID, its 識別ID, the customer's ID, the subject's ID
        // again and the stamp. Finding s2 by it shows that the row carries the right identity,
        // whatever its position.
        const ui::ListItem s2 = k.ListView2->findItem("2-0-1-2-2024/01/02 3:04:05");
        QVERIFY(s2);
        QCOMPARE(s2.subItem(1), QString("甲"));
        QCOMPARE(s2.subItem(2), QString("s2"));
        QCOMPARE(s2.subItem(3), QString("memo2"));
        QCOMPARE(s2.subItem(4), QString("続行"));
        // s2 was written with K印字 0 and s3 with 1, so one row is unticked and the other ticked.
        QVERIFY(!s2.checked());
        QVERIFY(k.ListView2->findItem("3-0-2-3-2024/01/02 3:04:05").checked());
        QCOMPARE(k.cboSiyo->count(), 1);
    }

    void customerRowsShowTheirFields() {
        Shop shop;
        const QString path = shop.add("店");
        Shop::exec(path, sampleShop());
        Shop::openFromMenu("店");
        kokyaku& k = kokyaku::instance();
        Module2::KyakuSqlWhere.clear();
        // Listing again takes these three calls in this order: drop the old result, run the query,
        // show the rows. The comma operator keeps them running from left to right.
        Module2::KyakuListClose(), Module2::KyakuListQuery(), Module2::KyakuListHyouzi();
        QCOMPARE(texts(k.ListView1), (QStringList{"乙", "甲"}));  // ｵﾂ before ｺｳ
        const ui::ListItem first = k.ListView1->item(1);
        QCOMPARE(first.key(), QString("2-0-2-2024/01/02 3:04:05"));
        QCOMPARE(first.subItem(1), QString("03-2"));
        QCOMPARE(first.subItem(2), QString(""));
        QCOMPARE(first.subItem(3), QString("c2@x"));
        QVERIFY(!first.checked());
        QVERIFY(k.ListView1->item(2).checked());
        QCOMPARE(::colours(k.ListView1), (QList<int>{0, 9}));
        QCOMPARE(k.lblTotal[0]->text(), QString("合計:2"));
        // The literal is a long because ListTotal is one, and QCOMPARE wants both sides of the
        // same type.
        QCOMPARE(Module1::ListTotal, 2L);
    }

    void arrowKeysTurnPages_data() { testsupport::pagingKeysData(); }
    void arrowKeysTurnPages() {
        QFETCH(int, page);
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, expPage);
        QFETCH(int, expRow);
        // The first row is worked out from the expected page: with six rows a page, page 2 starts
        // at c7 and page 3 at c13.
        const QString expFirst = QString("c%1").arg(testsupport::pagedRow(expPage, 1));
        Shop shop;
        kokyaku& k = pagedCustomers(shop);
        QCOMPARE(Module2::KyakuPageSize, 6L);
        QCOMPARE(k.lblKomax[0]->text(), QString("最大:3"));
        QCOMPARE(k.lblTotal[0]->text(), QString("合計:15"));
        // The page is chosen before the row, since changing the page refills the list and a row
        // selected earlier would be gone.
        k.HScroll1->setValue(page);
        k.ListView1->item(row).setSelected();
        QTest::keyClick(k.ListView1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(k.HScroll1->value(), expPage);
        QCOMPARE(k.lblKogen[0]->text(), QString("現在:%1").arg(expPage));
        QCOMPARE(selectedRow(k.ListView1), expRow);
        QCOMPARE(k.ListView1->item(1).text(), expFirst);
        // The alternation of colours starts anew on each page, so the first row is 0 wherever the
        // page begins.
        QCOMPARE(::colours(k.ListView1).value(0), 0);
    }

    void scrollBarChoosesThePage() {
        Shop shop;
        kokyaku& k = pagedCustomers(shop);
        QVERIFY(k.HScroll1->isEnabled());
        QCOMPARE(k.lblKogen[0]->text(), QString("現在:1"));
        k.HScroll1->setValue(3);
        QCOMPARE(texts(k.ListView1), (QStringList{"c13", "c14", "c15"}));
        QCOMPARE(k.lblKogen[0]->text(), QString("現在:3"));
        // setValue does not emit sliderMoved, so the signal is sent by hand to stand for a drag in
        // progress.
        Q_EMIT k.HScroll1->sliderMoved(2);  // dragging: the label follows, the page waits
        QCOMPARE(k.lblKogen[0]->text(), QString("現在:2"));
        QCOMPARE(k.ListView1->item(1).text(), QString("c13"));
        // With the whole list on show there are no pages: the bar is disabled and both page labels
        // fall to 0, while the total still counts all 15.
        k.optKokya[0]->setChecked(true);  // 全体
        QVERIFY(!k.HScroll1->isEnabled());
        QCOMPARE(k.ListView1->count(), 15);
        QCOMPARE(k.lblKogen[0]->text(), QString("現在:0"));
        QCOMPARE(k.lblKomax[0]->text(), QString("最大:0"));
        QCOMPARE(k.lblTotal[0]->text(), QString("合計:15"));
        k.ListView1->item(15).setSelected();
        // On the last row with no further page, Down has nowhere to go and the selection stays.
        QTest::keyClick(k.ListView1, Qt::Key_Down);
        QCOMPARE(selectedRow(k.ListView1), 15);
        k.ListView1->item(3).setSelected();
        QTest::keyClick(k.ListView1, Qt::Key_Down, Qt::ShiftModifier);  // left to the list itself
        QCOMPARE(selectedRow(k.ListView1), 4);
    }

    // 33000 pages lie beyond 32767, the largest signed 16-bit number, so a page number kept in 16
    // bits would fail here.
    void shortListPagesRowByRowBeyond32767() {
        Shop shop;
        const QString path = shop.add("店");
        {
            // The block ends this connection's life before the window opens the same file.
            db::Connection cn;
            cn.open(path, core::databasePassword());
            // One recursive statement makes all the rows inside SQLite, counting i from 1 until it
            // reaches 33000. The five-digit padding keeps the order by reading the same as the
            // order by number.
            const char* sql =
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 33000) "
                "INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名, Y印字) "
                "SELECT i, 0, printf('ｶ%05d', i), printf('客%05d', i), 1 FROM n";
            QCOMPARE(sqlite3_exec(cn.handle(), sql, nullptr, nullptr, nullptr), SQLITE_OK);
        }
        Shop::openFromMenu("店");
        kokyaku& k = kokyaku::instance();
        const QRectF g = k.twips(k.ListView1);
        k.setTwips(k.ListView1, g.left(), g.top(), g.width(), 300);  // not two rows high
        Module2::KyakuSqlWhere.clear();
        k.optKokya[1]->setChecked(true);
        // A list too low for two rows still pages by one row and never by zero, so the number of
        // pages equals the number of customers.
        QCOMPARE(Module2::KyakuPageSize, 1L);
        QCOMPARE(k.lblKomax[0]->text(), QString("最大:33000"));
        k.HScroll1->setValue(33000);
        QCOMPARE(texts(k.ListView1), QStringList{"客33000"});
        // The only row of the page is also its first, so Up turns back to page 32999.
        QTest::keyClick(k.ListView1, Qt::Key_Up);
        QCOMPARE(texts(k.ListView1), QStringList{"客32999"});
        QCOMPARE(k.lblKogen[0]->text(), QString("現在:32999"));
    }

    void subjectArrowsLoadTheLogs() {
        Shop shop;
        const QString path = shop.add("店");
        Shop::exec(path, sampleShop());
        Shop::openFromMenu("店");
        kokyaku& k = kokyaku::instance();
        // The default order is s2, s3, s1, so row 1 is s2 and the next one down is s3, the subject
        // that has the logs.
        k.ListView2->item(1).setSelected();
        QTest::keyClick(k.ListView2, Qt::Key_Down);  // to s3
        QCOMPARE(selectedRow(k.ListView2), 2);
        QCOMPARE(k.lblRohyozi->text(), QString("s3 のログ"));
        QCOMPARE(k.lblRohyozi->toolTip(), QString("s3 のログ"));
        // The log without a date does not stop the fill; the merged file's log is not s3's.
        QCOMPARE(texts(k.ListView3), (QStringList{"", "2024/01/06(土)"}));
        QCOMPARE(k.ListView3->item(2).subItem(2), QString("一行目\r\n二行目"));
        // Log ID, 識別ID, customer, subject, log ID again, then the stamp.
        QCOMPARE(k.ListView3->item(2).key(), QString("1-0-2-3-1-2024/01/02 3:04:05"));
        QCOMPARE(k.lblTotal[2]->text(), QString("合計:2"));
        k.ListView2->item(1).setSelected();
        QTest::keyClick(k.ListView2, Qt::Key_Up);  // nothing moves, the logs still follow
        QCOMPARE(k.lblRohyozi->text(), QString("s2 のログ"));
        QCOMPARE(k.ListView3->count(), 0);
        QCOMPARE(k.lblTotal[2]->text(), QString("合計:0"));
    }

    void layoutFollowsTheWindow_data() {
        QTest::addColumn<int>("pane");  // 予定表示
        QTest::addColumn<int>("top");
        QTest::newRow("pane shown") << 0 << 2070;
        QTest::newRow("pane hidden") << 1 << 420;
    }
    // Hiding the schedule pane moves the tabs up from 2070 to 420 twips, and everything below is
    // measured from the tab control. The sizes go down and up again, so the layout must follow in
    // both directions.
    void layoutFollowsTheWindow() {
        QFETCH(int, pane);
        QFETCH(int, top);
        Shop shop;
        const QString path = shop.add("店");
        Shop::exec(path, {QString("UPDATE 設定 SET 予定表示 = %1 WHERE 設定ID = 1").arg(pane)});
        Shop::openFromMenu("店");
        kokyaku& k = kokyaku::instance();
        for (const QSize size : {QSize(1000, 700), QSize(700, 480), QSize(1200, 800)}) {
            k.resize(size);
            // Lets the window handle the resize before its controls are measured.
            QCoreApplication::processEvents();
            const QRectF tab = k.twips(k.SSTab1);
            QCOMPARE(tab.top(), double(top));
            QCOMPARE(tab.bottom(), double(ui::pxToTwips(k.height())));
            QCOMPARE(tab.width(), double(ui::pxToTwips(k.frameGeometry().width()) - 120));
            QCOMPARE(k.twips(k.TreeView2).height(), tab.height() * 0.66);
            QCOMPARE(k.twips(k.ListView3).bottom(), tab.height() - 30);
            QCOMPARE(k.twips(k.ListView1).height(), tab.height() - 890);
            // The left edge sits at a third of the tab's width, less 110, plus 160: a tab 9000
            // twips wide puts it at 3000 - 110 + 160 = 3050.
            QCOMPARE(k.twips(k.Tab1[1]).left(), tab.width() / 3 - 110 + 160);
        }
        const QRectF before = k.twips(k.SSTab1);
        // While minimized, the layout must leave the controls as they are, even when it is called
        // directly after a change of size.
        k.setWindowState(Qt::WindowMinimized);
        k.resize(500, 400);
        k.KokyakuLayout();
        QCOMPARE(k.twips(k.SSTab1), before);
    }

    // The customer list shares its width by what its rows hold: a long name and a long
    // e-mail address show whole at the window's width on a 1280 screen and narrowed to
    // 1080, also when their row lies last of a long list.
    void customerListGivesItsRoomToWhatItHolds_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("kana");  // sorts the row first (ｱ) or last (ﾝ)
        QTest::newRow("1280, first") << 1280 << "ｱｱ";
        QTest::newRow("1280, last") << 1280 << "ﾝﾝ";
        QTest::newRow("1080, last") << 1080 << "ﾝﾝ";
    }
    void customerListGivesItsRoomToWhatItHolds() {
        QFETCH(int, width);
        QFETCH(QString, kana);
        Shop shop;
        const QString path = shop.add("店");
        // The helper always writes a short mail, so an UPDATE puts in the long address and the
        // company phone afterwards.
        QStringList rows{customer(1, kana, "株式会社山田商事 勅使河原 三郎左衛門"),
                         "UPDATE ユーザー SET [E-MAIL] = 'sales-department.tokyo@yamada-shoji-holdings.co.jp', "
                         "会社TEL = '03-9999-0000(代)' WHERE ユーザーID = 1"};
        // Starts at 2 because ID 1 is the long row, which makes 1500 customers in all. Their
        // readings begin with ｶ and so fall between ｱｱ and ﾝﾝ.
        for (int i = 2; i <= 1500; ++i) rows << customer(i, QString("ｶ%1").arg(i, 4, 10, QChar('0')), QString("c%1").arg(i));
        Shop::exec(path, rows);
        Shop::openFromMenu("店");
        kokyaku& k = kokyaku::instance();
        // The window has to be shown, or the check at the end that the scroll bar is not visible
        // would hold for a hidden window whatever the columns did.
        k.show();
        k.resize(width, k.height());
        Module2::KyakuSqlWhere.clear();
        Module2::KyakuListClose(), Module2::KyakuListQuery(), Module2::KyakuListHyouzi();
        QCoreApplication::processEvents();
        ui::ListView* list = k.ListView1;
        QCOMPARE(list->count(), 1500);
        // Scrolls to the end only when the long row sorts last, and gives back the row to look at.
        // The name is checked next, so that the widths are not measured on a short row.
        const int row = testsupport::scrollToEnd(list, !kana.startsWith("ｱ"));
        QCOMPARE(list->item(row).text(), QString("株式会社山田商事 勅使河原 三郎左衛門"));
        // Columns count from 1 here, but the header's sections count from 0, hence the col - 1 in
        // the message.
        for (int col = 1; col <= list->columnCount(); ++col)
            QVERIFY2(testsupport::showsWhole(list, row, col),
                     qPrintable(list->columnText(col) + " " + QString::number(list->header()->sectionSize(col - 1))));
        QVERIFY(!list->horizontalScrollBar()->isVisible());
    }

    // The 詳細 boxes on the dark bars above the three lists read in white, as the
    // repair window's do.
    void detailBoxesReadWhiteOnTheirBars() {
        Shop shop;
        Shop::exec(shop.add("店"), {});
        Shop::openFromMenu("店");
        kokyaku& k = kokyaku::instance();
        k.show();
        for (int tab : {0, 1}) {
            k.SSTab1->setTab(tab);
            // Box 0 lies on the first tab and boxes 1 and 2 on the second, so a box is looked at
            // only while its own tab is in front.
            for (int list : tab == 0 ? QList<int>{0} : QList<int>{1, 2})
                QVERIFY2(testsupport::lightCaptionPixels(k.chksyosai[static_cast<size_t>(list)]) > 10, qPrintable(QString::number(list)));
        }
    }

    void subjectFilesPageNeedsASubject() {
        Shop shop;
        shop.add("店");
        Shop::openFromMenu("店");
        kokyaku& k = kokyaku::instance();
        // No subject is selected, so the third page is refused: one message appears and the window
        // goes to tab 1, with the marker on it as well.
        k.SSTab1->setTab(2);
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(ui::testing::messages()[0].prompt, QString("件名が選択されていません。"));
        QCOMPARE(ui::testing::messages()[0].style, 48);
        QCOMPARE(k.SSTab1->tab(), 1);
        QVERIFY(k.marker(1));
        QVERIFY(!k.marker(2));
    }

    // The file starts with display mode 0 and the test switches to 1. With 前回表示 at 0 closing
    // writes the 1, and with 前回表示 at 1 the stored 0 stays.
    void closeSavesTheDisplayAndShowsTheMenu_data() {
        QTest::addColumn<int>("keep");  // 前回表示
        QTest::addColumn<int>("savedMode");
        QTest::newRow("saved") << 0 << 1;
        QTest::newRow("kept as it was") << 1 << 0;
    }
    void closeSavesTheDisplayAndShowsTheMenu() {
        QFETCH(int, keep);
        QFETCH(int, savedMode);
        Shop shop;
        const QString path = shop.add("店");
        Shop::exec(path, {QString("UPDATE 設定 SET 前回表示 = %1, 件名表示方法 = 0 WHERE 設定ID = 1").arg(keep)});
        Shop::openFromMenu("店");
        kokyaku& k = kokyaku::instance();
        k.optKen[1]->setChecked(true);
        QVERIFY(k.unload());
        QVERIFY(menu::loaded());
        QVERIFY(Module2::DataName.isEmpty());
        QVERIFY(Module2::KyakuDbPath.isEmpty());
        QVERIFY(!Module2::KyakuCn || !Module2::KyakuCn->isOpen());
        // The window's own connection is gone after the unload, so the saved setting is read from
        // the file through a new one.
        db::Connection cn;
        cn.open(path, core::databasePassword());
        db::Recordset rs;
        rs.open("SELECT * FROM 設定 WHERE 設定ID = 1", cn);
        QCOMPARE(rs.field("件名表示方法").toInt(), qint64(savedMode));
    }

    void anotherFileReplacesTheOpenOneOnlyWhenItOpens() {
        Shop shop;
        Shop::exec(shop.add("A店"), sampleShop());
        shop.add("B店");
        shop.add("C店", "顧客管理", {}, false);  // listed, but its file is missing
        Shop::openFromMenu("A店");
        kokyaku& k = kokyaku::instance();
        // A custom subject search is left switched on as a trace: only an opening that succeeds
        // may clear it.
        Module2::KenCustomOn = true;
        Module2::KenCustomSql = "SELECT * FROM 件名";
        // Prepares the dialog as it is when reached from the window instead of the menu, then
        // selects the file by name and confirms.
        auto openFromWindow = [](const QString& name) {
            dopen& d = dopen::instance();
            d.Image1->setVisible(true);
            DopenListLoad();
            d.Command4->setVisible(false);
            d.Command1->setEnabled(true);  // as the toolbar button does
            for (int i = 1; i <= d.ListView1->count(); ++i)
                if (d.ListView1->item(i).text() == name) d.ListView1->item(i).setSelected();
            d.Command1->click();
        };
        // The failed opening must give one message and leave the name, the connection and the
        // caption of A店 untouched.
        openFromWindow("C店");
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(Module2::DataName, QString("A店"));
        QVERIFY(Module2::KyakuCn && Module2::KyakuCn->isOpen());
        QCOMPARE(k.caption(), QString("A店"));
        // The old file still serves the window: its lists page and re-list.
        Module2::KenCustomOn = false;
        // With the custom search off, the same three subjects as at opening come back, which shows
        // that the old connection still answers queries.
        Module2::KenListClose(), Module2::KenListQuery(), Module2::KenListHyouzi();
        QCOMPARE(k.ListView2->count(), 3);
        QVERIFY(dopen::loaded());
        // The dialog stays loaded after a failure, so it is closed here and the next attempt
        // begins with a new one.
        dopen::instance().unload();

        // Switched on again, so that the check below can see the successful opening clear it.
        Module2::KenCustomOn = true;
        openFromWindow("B店");
        QCOMPARE(Module2::DataName, QString("B店"));
        QCOMPARE(k.caption(), QString("B店"));
        QVERIFY(!Module2::KenCustomOn);
        // B店 comes straight from the template and has no subjects, so a row left here would belong
        // to A店.
        QCOMPARE(k.ListView2->count(), 0);
        QVERIFY(Module2::KyakuDbPath.endsWith("B店.mdb"));
        QVERIFY(info::loaded());
    }
};
VARLO_TEST(KokyakuTest)
#include "kokyaku_test.moc"
