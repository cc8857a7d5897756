// The customer information window driven from the customer window as a person
// does: opened by a click in the detail zone, its three tabs, its free-item
// editor, its delivery list with the lease display, its linked files, its keys
// and the stepping through the main list.
#include <QAction>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>

#include "common/freeitems.h"
#include "customer/records/johoeditors.h"
#include "customer/records/johokokyaku.h"
#include "customer/records/upknaiyo.h"
#include "customer/window/kokyaku_fixture.h"
#include "customer/window/ksearch.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/shell.h"
#include "shell/msgboxf.h"
#include "platform/ui/valuelabel.h"
#include "support/listview.h"
#include "support/screens.h"
#include "support/windowtables.h"
#include "support/testmain.h"

using kwin::Shop;

namespace {

// Written in the # form the SQL date columns take. The year 2001 lies well in the past, so a test
// can tell that a save touched a row by finding a later year in 最近更新日時.
const QString kOld = "#2001/02/03 04:05:06#";

// `%1` fills the reading, company, company address and web address as well as the ID: customer 2
// gets 会社2 and 東京都2, which tests look up by number. `extra` goes into the e-mail column. Name and
// mail are pasted into the SQL as they are, so they must hold no single quote and no place marker
// such as `%4`, which a later arg() would fill.
QString customer(int id, const QString& name, int print = 1, const QString& extra = {}) {
    return QString("INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名, 会社名, 会社住所, [E-MAIL], URL, "
                   "Y印字, 更新日時, 最近更新日時) VALUES (%1, 0, 'ﾌﾘ%1', '%2', '会社%1', '東京都%1', '%3', 'http://x/%1', %4, "
                   "%5, %5)")
        .arg(id)
        .arg(name, extra)
        .arg(print)
        .arg(kOld);
}
// The ID doubles as the day of the month, so it must be a single digit: 2 gives 2024/01/02, while
// 10 would give a three-digit day. The weekday in brackets is fixed text and is not worked out
// from the date.
QString subject(int id, int user, const QString& title) {
    return QString("INSERT INTO 件名 (件名ID, 件名識別ID, ユーザーID, 登録日, 件名, 判定, K印字, 更新日時) "
                   "VALUES (%1, 0, %2, '2024/01/0%1(火)', '%3', '続行', 0, %4)")
        .arg(id)
        .arg(user)
        .arg(title, kOld);
}
// A free item with its template row.
QStringList item(int id, const QString& name, int order, const QString& shown) {
    // `order` is the item's place in the list and `shown` is する or しない, the latter keeping the
    // item out of the information window. The template is the 項目内容 row of user 0 with an empty
    // text; a customer's own text is a separate row, made by content().
    return {QString("INSERT INTO 自由項目名 (項目ID, 項目識別ID, 項目名, 順位, 通常表示, 更新日時) VALUES (%1, 0, '%2', %3, '%4', %5)")
                .arg(id)
                .arg(name)
                .arg(order)
                .arg(shown, kOld),
            QString("INSERT INTO 項目内容 (ユーザーID, ユーザー識別ID, 項目ID, 内容識別ID, 項目内容, 更新日時) VALUES (0, 0, %1, 0, '', %2)")
                .arg(id)
                .arg(kOld)};
}
// The text one customer has for one item. A customer without such a row still gets the item
// listed, with an empty text, which is how the tests tell adding from changing.
QString content(int user, int itemId, const QString& text) {
    return QString("INSERT INTO 項目内容 (ユーザーID, ユーザー識別ID, 項目ID, 内容識別ID, 項目内容, 更新日時) VALUES (%1, 0, %2, 0, '%3', %4)")
        .arg(user)
        .arg(itemId)
        .arg(text, kOld);
}
// Maker and list price are fixed, so a test can expect M社 without passing it. The date is stored
// as text with its weekday in brackets, as in 2024/02/01(木).
QString delivery(int id, int user, const QString& date, const QString& name) {
    return QString("INSERT INTO 納品リスト (納品ID, 納品識別ID, ユーザーID, 納入日, メーカー, 品名, 定価, 更新日時) "
                   "VALUES (%1, 0, %2, '%3', 'M社', '%4', 1000, %5)")
        .arg(id)
        .arg(user)
        .arg(date, name, kOld);
}
// The lease is tied to its delivery by `deliveryId`, but its ユーザーID is fixed at 1, so use it for
// deliveries of customer 1. Dates, monthly payment and note are fixed too, and
// deliveriesAndTheirLease expects just these values.
QString lease(int id, int deliveryId, const QString& name) {
    return QString("INSERT INTO リースリスト (リースID, リース識別ID, 納品ID, ユーザーID, リース名, 開始日, 終了日, 月々支払, 備考, 更新日時) "
                   "VALUES (%1, 0, %2, 1, '%3', '2024/01/01(月)', '2026/12/31(木)', 5000, 'メモ', %4)")
        .arg(id)
        .arg(deliveryId)
        .arg(name, kOld);
}

// A customer with the widest realistic values: 30-character names, addresses of three
// lines, an e-mail address of 58 characters and a web address of 82, a note of several
// long lines, 8-digit yen;
// a subject of it, a delivery with its lease and a free item.
const QString kWidestName = "株式会社山田商事ホールディングス東京本社営業本部第一営業部門";
// 30 characters long, like the display name above. everyValueWholeOrScrolledTo checks both lengths
// first, so a change of wording has to keep the count.
const QString kWidestUser = "勅使河原 三郎左衛門（東京本社営業本部第一営業部 部長代理）";
// Stored as both the company and the home address. It has to need more than a narrow column gives,
// yet fit on two lines on the large screen, where rowsStayTogetherAndAddressesTakeTheWidth
// measures it.
const QString kWidestAddress = "〒100-0005 東京都千代田区丸の内一丁目1番1号 山田ビルディング12階 営業本部受付";
// The customer is inserted with the display name and mail, then an UPDATE fills the other columns.
// That UPDATE has no WHERE, so it would give the same values to a second customer added before it.
// The delivery and its lease share ID 1, which ties the lease to the row the tests click.
QStringList widestRows() {
    const QString mail = "support.sales-department.tokyo@yamada-shoji-holdings.co.jp";
    const QString url = "https://www.yamada-shoji-holdings.co.jp/support/contact/sales-department/index.htm";
    // The line breaks are part of the note, so its label has to cope with both given breaks and
    // lines that wrap.
    const QString note = "毎月第三水曜日に定期訪問。請求書は経理部宛に郵送のこと。担当者が不在の時は総務部の山田様に連絡。\n"
                         "駐車場なし（近隣のコインパーキングを利用）。\n"
                         "複合機のトナーは予備を二本置いておくこと。";
    QStringList rows{customer(1, kWidestName, 1, mail), subject(1, 1, "複合機の定期点検と消耗品の補充"),
                     "UPDATE ユーザー SET 表示名フリガナ = 'ｶﾌﾞｼｷｶﾞｲｼｬﾔﾏﾀﾞｼｮｳｼﾞﾎｰﾙﾃﾞｨﾝｸﾞｽ ﾄｳｷｮｳﾎﾝｼｬ', "
                     "会社名フリガナ = 'ﾔﾏﾀﾞｼｮｳｼﾞﾎｰﾙﾃﾞｨﾝｸﾞｽ', 会社名 = '株式会社山田商事ホールディングス 東京本社営業本部', "
                     "部署 = '東京本社営業本部第一営業部 法人営業第二課 課長代理', ユーザー名フリガナ = 'ﾃｼｶﾞﾜﾗ ｻﾌﾞﾛｳｻﾞｴﾓﾝ', "
                     "ユーザー名 = '" + kWidestUser + "', 会社TEL = '03-9999-0000(代)', 会社FAX = '03-9999-0001', "
                     "自宅TEL = '090-9999-0000', 自宅FAX = '042-999-0002', 会社住所 = '" + kWidestAddress + "', "
                     "自宅住所 = '" + kWidestAddress + "', URL = '" + url + "', 備考 = '" + note + "'",
                     "INSERT INTO 納品リスト (納品ID, 納品識別ID, ユーザーID, 納入日, メーカー, 品名, 型番, シリアル, 定価, 売値, "
                     "仕切, 備考, 更新日時) VALUES (1, 0, 1, '2026/12/14(月)', 'ＡＢＣ電機株式会社', '液晶パネル 15.6型 フルHD', "
                     "'LCD-156FHD-N01', 'SN-0123456789', 12345678, 23456789, 99999999, '設置は三階の会議室', " + kOld + ")",
                     "INSERT INTO リースリスト (リースID, リース識別ID, 納品ID, ユーザーID, リース名, 開始日, 終了日, 月々支払, 備考, "
                     "更新日時) VALUES (1, 0, 1, 1, '山田リース株式会社 複合機リース第2024-0158号', '2024/01/01(月)', "
                     "'2028/12/31(日)', 12345678, '満了の三か月前に更新の案内', " + kOld + ")"};
    // Added last, as the item brings two statements and the customer's text for it a third. The
    // order of inserts within these rows is customer, subject, delivery, lease, item, text.
    rows << item(1, "保守契約番号", 1, "する") << content(1, 1, "HSK-2024-000158（年間保守・部品代込み）");
    return rows;
}

// Two customers made to differ: 甲 is printed, has a mail address and a text for each item; 乙 is
// not printed, has no mail and no text for 型. Item 2 is set to しない, so its text must not appear
// anywhere in the list, and 型 is row 2 there although its ID is 3. The tests count on these
// positions.
QStringList baseRows() {
    QStringList rows{customer(1, "甲", 1, "a@x"), customer(2, "乙", 0), subject(1, 1, "s1"), subject(2, 2, "s2")};
    rows << item(1, "色", 1, "する") << item(2, "隠し", 2, "しない") << item(3, "型", 3, "する");
    rows << content(1, 1, "赤") << content(1, 2, "見えない") << content(1, 3, "大") << content(2, 1, "青");
    return rows;
}

// Fills a new customer file, opens it from the menu and lists its customers. `rows` is taken by
// value because the settings are appended to it; they are written before the window opens, so that
// it starts with them. The caller declares the Shop first and keeps it for as long as it uses the
// window.
kokyaku& openShop(Shop& shop, QStringList rows = baseRows(), const QStringList& settings = {}) {
    const QString path = shop.add("店");
    // An entry is what follows SET, so it may hold one assignment or several parted by commas;
    // opensAtItsPlaceOrOverTheList passes both positions in one entry.
    for (const QString& s : settings) rows << "UPDATE 設定 SET " + s + " WHERE 設定ID = 1";
    Shop::exec(path, rows);
    Shop::openFromMenu("店");
    kokyaku& k = kokyaku::instance();
    // The search condition lives outside the window, so one left by an earlier test would narrow
    // this list. It is cleared before the list is closed, queried and displayed again, in that
    // order.
    Module2::KyakuSqlWhere.clear();
    Module2::KyakuListClose(), Module2::KyakuListQuery(), Module2::KyakuListHyouzi();
    return k;
}

// Returns the row counted from 1, or 0 when no row has the text. Column 0 means the item's own
// text and n its n-th sub-item. With equal texts the first row wins.
int rowOf(ui::ListView* list, const QString& text, int column = 0) {
    for (int i = 1; i <= list->count(); ++i)
        if ((column == 0 ? list->item(i).text() : list->item(i).subItem(column)) == text) return i;
    return 0;
}

// Row and column count from 1 here, while the model counts from 0. Column 1 is the item's own
// text, the one rowOf() and column() call 0. The point is in the viewport's coordinates.
QPoint cell(ui::ListView* list, int row, int column) {
    return list->visualRect(list->model()->index(row - 1, column - 1)).center();
}
// The event goes to the viewport, the widget that receives the mouse in an item view and the one
// cell() measures in.
void click(ui::ListView* list, int row, int column = 1, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseClick(list->viewport(), b, {}, cell(list, row, column));
}
// Starts with a plain click, as a person's double click does, so whatever a single click sets off,
// such as selecting the row, has happened before the double click arrives. The release ends the
// sequence.
void doubleClick(ui::ListView* list, int row, int column = 1) {
    click(list, row, column);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell(list, row, column));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cell(list, row, column));
}

// A click on a customer (or subject) row with its 詳細 box ticked, and the 150 ms later.
johokokyaku& openOn(kokyaku& k, int list, const QString& text) {
    // `list` is 0 for the customers and 1 for the subjects, and picks the list, its 詳細 box and its
    // timer together.
    ui::ListView* lv = list == 0 ? k.ListView1 : k.ListView2;
    k.chksyosai[list]->setChecked(true);
    // The customer list has the name as the item's text; the subject list has it in sub-item 1. So
    // `text` is a customer's name in both cases, not a subject's title.
    const int row = rowOf(lv, text, list == 0 ? 0 : 1);
    // The click starts the wait and fireNow() ends it at once, so no test spends the 150 ms. The
    // box must be ticked before the click.
    click(lv, row);
    (list == 0 ? k.Timer1 : k.Timer2)->fireNow();
    return johokokyaku::instance();
}

void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(w, key, mods); }

// The texts come in the order shown, so comparing the result with a list checks order and number
// of rows as well as their content.
QStringList column(ui::ListView* list, int sub) {
    QStringList out;
    for (int i = 1; i <= list->count(); ++i) out << (sub == 0 ? list->item(i).text() : list->item(i).subItem(sub));
    return out;
}

}  // namespace

// A test builds its own Shop, opens it with openShop() and brings up the information window with
// openOn(). After that it acts through widgets and reads the outcome from the window, from the
// recorded dialogs or from the database. Answers to dialogs are queued before the action that
// raises them.
class JohoKokyakuTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each of its data rows. Checks such as messages().front() or one
    // popup so far count from this point.
    void init() { ui::testing::reset(); }

    // Measures the window at three sizes: its preferred one, the same with the delivery tab in
    // front, and the smallest it allows. A value may not be cut at any of them; at the smallest,
    // scrolling has to make up for the missing room.
    void widestValuesShowWholeAndTheWindowResizes() {
        Shop shop;
        QStringList rows{customer(1, "山田商事株式会社 山田太郎", 1, "taro@example.co.jp"),
                         "UPDATE ユーザー SET 会社名 = '山田商事株式会社', 部署 = '営業本部第一営業部', ユーザー名 = '山田 太郎', "
                         "会社TEL = '03-9999-0000(代)', 会社FAX = '03-9999-0000(代)', 自宅TEL = '03-9999-0000(代)', "
                         "自宅FAX = '03-9999-0000(代)', URL = 'https://www.example.co.jp/'",
                         delivery(1, 1, "2026/12/14(月)", "複合機"), delivery(2, 1, "2025/01/01(水)", "プリンター"),
                         lease(1, 1, "山田リース株式会社")};
        kokyaku& k = openShop(shop, rows);
        johokokyaku& w = openOn(k, 0, "山田商事株式会社 山田太郎");
        QVERIFY(w.isVisible());
        // A window of fixed size has equal minimum and maximum sizes.
        QVERIFY(w.minimumSize() != w.maximumSize());  // the person can resize it
        // Its size makes room for the widest values (the test screen is smaller than a desktop's).
        w.resize(w.sizeHint().expandedTo(w.size()));
        // grab() lays out and paints the window, so the widths and the cut-off state read next
        // belong to the new size. The same call precedes the later measurements.
        w.grab();
        // The addresses (9 and 12) and the note (15) are left out here; they may take several
        // lines and are measured in longValuesShowWholeOnEitherScreen.
        for (int i : {1, 3, 4, 6, 7, 8, 10, 11, 13, 14, 16}) {
            auto* v = qobject_cast<ui::ValueLabel*>(w.UserText[static_cast<size_t>(i)]);
            QVERIFY(v);
            QVERIFY2(!v->isElided(), qPrintable(v->text() + " " + QString::number(v->width()) + " " + QString::number(v->sizeHint().width()) + " " + QString::number(v->fontMetrics().horizontalAdvance(v->text()))));
        }
        // The lease of the clicked delivery: dates and captions apart, whole.
        w.SSTab1->setTab(1);
        QCOMPARE(w.ListView5->count(), 2);
        click(w.ListView5, 1);  // the newest delivery, the one with a lease
        QCOMPARE(w.risu[0]->text(), QString("山田リース株式会社"));
        QCOMPARE(w.risu[2]->text(), QString("2026/12/31(木)"));
        w.grab();
        for (QLabel* l : w.risu) QVERIFY2(!qobject_cast<ui::ValueLabel*>(l)->isElided(), qPrintable(l->text()));
        // The two dates share a line, so the right edge of the start date must lie before the left
        // edge of the end date.
        QVERIFY(w.risu[1]->geometry().right() < w.risu[2]->geometry().left());
        QVERIFY(testsupport::showsWhole(w.ListView5, 1, 1));
        // Made as small as it goes, no value is cut: the page scrolls, also sideways, to
        // what the window no longer shows, the web address whole on its line.
        w.SSTab1->setTab(0);
        w.resize(w.minimumSize());
        // The new size has to reach the layouts before grab() paints, or the scroll bars would be
        // read in their old state.
        QCoreApplication::processEvents();
        w.grab();
        auto* url = qobject_cast<ui::ValueLabel*>(w.UserText[14]);
        // Not cut and without a tooltip: the value itself is readable, so there is nothing a
        // tooltip would have to give.
        QVERIFY(!url->isElided());
        QVERIFY(url->toolTip().isEmpty());
        // A scroll area keeps its page inside a viewport widget, so the area is the page's
        // grandparent.
        auto* page = qobject_cast<QScrollArea*>(w.pages[0]->parentWidget()->parentWidget());
        QVERIFY(page && page->horizontalScrollBar()->isVisibleTo(page));
        testsupport::checkValuesWholeOrReachable(&w, "made small");
    }
    // On a 1280×800 screen the window shows the widest realistic values whole at the size
    // it opens with (whole on the screen), and made wider it gives the width to its
    // values; the captions keep their width. Its delivery list shows a long maker,
    // product, model and serial whole, an empty note taking none of the width.
    void realisticValuesShowWhole_data() {
        // A row gives the added width and the mail address. The third row's address is eight
        // characters longer than the other two's, so part of the added width is needed before it
        // fits.
        QTest::addColumn<int>("wider");  // px the person adds to the window's width
        QTest::addColumn<QString>("mail");
        const QString mail = "sales-department.tokyo@yamada-shoji-holdings.co.jp";
        QTest::newRow("as it opens") << 0 << mail;
        QTest::newRow("made 400 px wider") << 400 << mail;
        // Wider than the window opens for: the added width goes to it first.
        QTest::newRow("a longer e-mail, made 400 px wider") << 400 << "support.sales-department.tokyo@yamada-shoji-holdings.co.jp";
    }
    // Takes the widths as the window opens, widens it by `wider` and compares field by field. With
    // 0 added, the same checks hold for the window as it opened.
    void realisticValuesShowWhole() {
        QFETCH(int, wider);
        QFETCH(QString, mail);
        Shop shop;
        QStringList rows{customer(1, "株式会社山田商事 勅使河原 三郎左衛門", 1, mail),
                         "UPDATE ユーザー SET 会社名 = '株式会社山田商事 東京本社営業部', 部署 = '東京本社営業本部第一営業部', "
                         "ユーザー名 = '勅使河原 三郎左衛門', 会社TEL = '03-9999-0000(代)', "
                         "会社住所 = '東京都千代田区丸の内一丁目1番1号 山田ビル12階', "
                         "URL = 'https://www.yamada-shoji-holdings.co.jp/support/'",
                         "INSERT INTO 納品リスト (納品ID, 納品識別ID, ユーザーID, 納入日, メーカー, 品名, 型番, シリアル, 定価, 売値, "
                         "仕切, 更新日時) VALUES (1, 0, 1, '2026/12/14(月)', 'ＡＢＣ電機株式会社', '液晶パネル 15.6型 フルHD', "
                         "'LCD-156FHD-N01', 'SN-0123456789', 12345678, 23456789, 99999999, " + kOld + ")"};
        kokyaku& k = openShop(shop, rows);
        johokokyaku& w = openOn(k, 0, "株式会社山田商事 勅使河原 三郎左衛門");
        w.grab();
        // frameGeometry() includes title bar and borders, and availableGeometry() leaves out what
        // the desktop reserves. This is checked before widening, as the promise covers the opening
        // size only.
        QVERIFY(w.screen()->availableGeometry().contains(w.frameGeometry()));
        QList<int> captionWidths, valueWidths;
        for (int i = 0; i < 17; ++i) captionWidths << w.Label[static_cast<size_t>(i)]->width();
        for (int i = 0; i < 17; ++i) valueWidths << w.UserText[static_cast<size_t>(i)]->width();
        w.resize(w.width() + wider, w.height());
        w.grab();
        for (int i = 0; i < 17; ++i) {
            QCOMPARE(w.Label[static_cast<size_t>(i)]->width(), captionWidths[i]);
            // A value may keep its width but not lose any: the added width must not be gained by
            // narrowing another field.
            QVERIFY(w.UserText[static_cast<size_t>(i)]->width() >= valueWidths[i]);
        }
        // The three value columns (company, contacts, e-mail and web) took the width.
        int gained = 0;
        // One field stands for each column. Their gains are added up and may fall 16 px short of
        // the added width: of 400 px at least 384 must arrive in the values, not in margins or
        // captions.
        for (int i : {3, 7, 13}) gained += w.UserText[static_cast<size_t>(i)]->width() - valueWidths[i];
        QVERIFY2(gained >= wider - 16, qPrintable(QString::number(gained)));
        // 表示名, 会社名, 部署, ﾕｰｻﾞｰ, E-MAIL, URL
        for (int i : {1, 3, 4, 6, 13, 14}) {
            auto* v = qobject_cast<ui::ValueLabel*>(w.UserText[static_cast<size_t>(i)]);
            QVERIFY2(!v->isElided(), qPrintable(v->text() + " " + QString::number(v->width())));
        }
        w.SSTab1->setTab(1);
        QCoreApplication::processEvents();
        w.grab();
        QCOMPARE(w.ListView5->count(), 1);
        // Columns 1 to 8 must show whole; the note in column 9 is empty in this row and has its
        // own check below.
        for (int col = 1; col <= 8; ++col)
            QVERIFY2(testsupport::showsWhole(w.ListView5, 1, col),
                     qPrintable(w.ListView5->columnText(col) + " " + QString::number(w.ListView5->header()->sectionSize(col - 1))));
        // Without this, whole cells could still lie outside the view, reached by scrolling
        // sideways.
        QVERIFY(!w.ListView5->horizontalScrollBar()->isVisible());
        // The empty note is no wider than its header needs.
        QVERIFY(w.ListView5->header()->sectionSize(8) <
                w.ListView5->header()->fontMetrics().horizontalAdvance(w.ListView5->columnText(9)) + 24);
    }

    // On either screen the window opens showing the widest realistic values whole: the
    // numbers, the e-mail and web addresses on their one line, the addresses and the
    // names on as many lines as they need; a long note whole or in a box that scrolls.
    void longValuesShowWholeOnEitherScreen_data() {
        QTest::addColumn<QSize>("screenSize");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1600x1000") << QSize(1600, 1000);
    }
    // Puts the customer window on the screen asked for first, so that the information window opens
    // there, then checks three groups of fields by three rules: one line, several lines, and a box
    // that may scroll.
    void longValuesShowWholeOnEitherScreen() {
        QFETCH(QSize, screenSize);
        const QString mail = "support.sales-department.tokyo@yamada-shoji-holdings.co.jp";
        const QString url = "https://www.yamada-shoji-holdings.co.jp/support/contact/sales-department/";
        const QString address = "〒100-0005 東京都千代田区丸の内一丁目1番1号 山田ビルディング12階";
        QString note;
        // Twelve numbered sentences without a line break, so the label has to wrap them itself and
        // the note grows far taller than a usual one.
        for (int i = 1; i <= 12; ++i)
            note += QString("%1. 毎月第二火曜日に定期点検。複合機のトナーは予備を二本置いておくこと。").arg(i);
        // Guards the test data: with shorter addresses the one-line checks below would prove
        // little.
        QVERIFY(mail.size() >= 55 && url.size() >= 65);
        QStringList rows{customer(1, "株式会社山田商事ホールディングス 勅使河原 三郎左衛門", 1, mail),
                         "UPDATE ユーザー SET 会社名 = '株式会社山田商事ホールディングス 東京本社', "
                         "部署 = '東京本社営業本部第一営業部 法人営業課', ユーザー名 = '勅使河原 三郎左衛門', "
                         "会社TEL = '03-9999-0000(代)', 会社FAX = '03-9999-0001', 自宅TEL = '090-9999-0000', "
                         "自宅FAX = '042-999-0002', 会社住所 = '" + address + "', 自宅住所 = '" + address + "', "
                         "URL = '" + url + "', 備考 = '" + note + "'"};
        Shop shop;
        kokyaku& k = openShop(shop, rows);
        QScreen* screen = testsupport::screenOfSize(screenSize);
        QVERIFY(screen);
        k.show();
        testsupport::putOn(k, screen);
        k.activateWindow();
        // The customer window must be active before the other one opens. An activation that
        // reached it later would close the information window, as activatingTheMainWindowClosesIt
        // shows.
        QVERIFY(QTest::qWaitForWindowActive(&k));
        johokokyaku& w = openOn(k, 0, "株式会社山田商事ホールディングス 勅使河原 三郎左衛門");
        QVERIFY(w.isVisible());
        QCoreApplication::processEvents();
        w.grab();
        QVERIFY(screen->availableGeometry().contains(w.frameGeometry()));
        // TEL, FAX, E-MAIL, URL: whole on one line.
        for (int i : {7, 8, 10, 11, 13, 14}) {
            auto* v = qobject_cast<ui::ValueLabel*>(w.UserText[static_cast<size_t>(i)]);
            // A value wrapped onto two lines is not cut either, so isElided() alone would let it
            // pass. Comparing the inner width with the text's width on one line rules that out.
            QVERIFY2(!v->isElided() && v->contentsRect().width() >= v->fontMetrics().horizontalAdvance(v->text()),
                     qPrintable(v->text() + " " + QString::number(v->width())));
        }
        // The addresses, the names: whole, on more lines where needed.
        for (int i : {1, 3, 4, 6, 9, 12}) {
            auto* v = qobject_cast<ui::ValueLabel*>(w.UserText[static_cast<size_t>(i)]);
            QVERIFY2(!v->isElided(), qPrintable(v->text() + " " + QString::number(v->width()) + "x" +
                                                QString::number(v->height())));
        }
        // An address takes no more than four lines: the window gives it width.
        auto* home = w.UserText[12];
        // Four line heights plus 4 px for rounding and edges. A narrow column could show the
        // address whole as well, but as a tall, thin block.
        QVERIFY2(home->height() <= home->fontMetrics().lineSpacing() * 4 + 4, qPrintable(QString::number(home->height())));
        // The note: all its lines in its label, shown whole or scrolled to.
        auto* noteLabel = qobject_cast<ui::ValueLabel*>(w.UserText[15]);
        QCOMPARE(noteLabel->text(), note);
        QVERIFY(!noteLabel->isElided());
        auto* box = qobject_cast<QScrollArea*>(noteLabel->parentWidget()->parentWidget());
        QVERIFY(box);
        // The viewport's height is the part of the note seen at once, and at least two lines of it
        // must be.
        const int shown = box->viewport()->height();
        QVERIFY(shown >= noteLabel->fontMetrics().lineSpacing() * 2);
        // Either the whole label fits, or the bar is there and its range covers the rest: with a
        // label of 200 px and 80 px shown, the maximum must be 120 or more.
        QVERIFY2(shown >= noteLabel->height() ||
                     (box->verticalScrollBar()->isVisibleTo(box) && box->verticalScrollBar()->maximum() >= noteLabel->height() - shown),
                 qPrintable(QString("%1 of %2").arg(shown).arg(noteLabel->height())));
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
        // Scrolled to the end, the label's lower edge must lie inside the viewport. In the example
        // above it lands at 200 - 120 = 80, just within the 80 px shown.
        QVERIFY(noteLabel->mapTo(box->viewport(), QPoint(0, noteLabel->height())).y() <= shown);
    }

    // Opened over the customer or the subject list with no place saved, on a small, the
    // smallest usual and a large screen, with the widest values: on every page each
    // value shows whole, or the page scrolls down to it; the page is as wide as the
    // window, nothing on it reached by scrolling sideways; no line is cut in half, none
    // begins with a sound mark; the window stays clear of the band titles through every
    // change of tab.
    void everyValueWholeOrScrolledTo_data() { testsupport::infoWindowScreensData("customers", "subjects"); }
    // Opens the window from the list the data row names and hands the checks on each tab to
    // checkEveryTab(). `bands` are the title bands of that list, which the window has to leave
    // uncovered: one for the customers, two for the subjects with their log.
    void everyValueWholeOrScrolledTo() {
        QFETCH(QSize, screenSize);
        QFETCH(int, list);
        // Text lengths are checked against the lengths the test is meant for, here and for mail
        // and web address below, so that an edit of the samples cannot quietly make the test
        // easier.
        QCOMPARE(kWidestName.size(), 30);
        QCOMPARE(kWidestUser.size(), 30);
        Shop shop;
        kokyaku& k = openShop(shop, widestRows());
        QScreen* screen = testsupport::screenOfSize(screenSize);
        QVERIFY(screen);
        QVERIFY(testsupport::showOn(k, screen));
        if (list == 1) {
            // The subject list is queried after its tab has come to the front and before openOn()
            // looks for a row in it.
            k.SSTab1->setTab(1);
            Module2::KenListClose(), Module2::KenListQuery(), Module2::KenListHyouzi();
        }
        QCoreApplication::processEvents();
        johokokyaku& w = openOn(k, list, kWidestName);
        QVERIFY(w.isVisible());
        QCOMPARE(w.UserText[6]->text(), kWidestUser);
        QCOMPARE(w.UserText[13]->text().size(), 58);
        QCOMPARE(w.UserText[14]->text().size(), 82);
        ui::ListView* from = list == 0 ? k.ListView1 : k.ListView2;
        const QList<QWidget*> bands = list == 0 ? QList<QWidget*>{k.lblKohaikei} : QList<QWidget*>{k.lblKehaikei, k.lblRohaikei};
        // Called with the number of the tab. The lease fields stay empty until a delivery is
        // clicked, so without this click they would be measured with nothing in them.
        testsupport::checkEveryTab(&w, w.SSTab1, screen, from, bands, [&](int tab) {
            if (tab == 1) click(w.ListView5, 1);  // the delivery's lease
        });
        // Shows that the click above did fill the lease: 12345678 is its monthly payment.
        QCOMPARE(w.risu[3]->text(), QString("12345678"));
        if (screenSize.width() == 1024) {
            // Too narrow for the web address on one line: it goes on after a separator, and
            // the columns gave way in proportion, none of the names and addresses squeezed
            // down to its least.
            QVERIFY(qobject_cast<ui::ValueLabel*>(w.UserText[14])->lines().size() > 1);
            // Company, user and company address must be wider than one and a half times their
            // least width: with a least of 100 px, 151 px passes and 150 does not.
            for (int i : {3, 6, 9}) {
                QLabel* v = w.UserText[static_cast<size_t>(i)];
                QVERIFY2(v->width() > v->minimumSizeHint().width() * 3 / 2,
                         qPrintable(QString("%1: %2 px, its least %3").arg(v->text()).arg(v->width()).arg(v->minimumSizeHint().width())));
            }
        }
    }

    // On a large screen the widest values lie in their columns row under row, each row
    // as high as its lines, what the window has more below them, also when the person
    // makes it taller; the addresses take the width the window has (two lines).
    void rowsStayTogetherAndAddressesTakeTheWidth() {
        // The second round adds 200 px to the height and measures again. Rows that shared out the
        // extra height would drift apart and fail there.
        Shop shop;
        kokyaku& k = openShop(shop, widestRows());
        QScreen* screen = testsupport::screenOfSize(QSize(1600, 1000));
        QVERIFY(screen);
        QVERIFY(testsupport::showOn(k, screen));
        johokokyaku& w = openOn(k, 0, kWidestName);
        QVERIFY(w.isVisible());
        for (int taller : {0, 200}) {
            w.resize(w.width(), w.height() + taller);
            QCoreApplication::processEvents();
            w.grab();
            // QRect::bottom() is the last pixel inside the field, so two fields that touch give 1,
            // not 0. All gaps are measured alike, so this does not disturb the comparison.
            auto gap = [&](int above, int below) {
                return w.UserText[static_cast<size_t>(below)]->geometry().top() -
                       w.UserText[static_cast<size_t>(above)]->geometry().bottom();
            };
            const int rowGap = gap(0, 1);  // the reading over the display name
            // Neighbours within a column, upper field first. 6 and 7 are not a pair, since 7
            // begins the second column.
            const QList<QPair<int, int>> pairs{{2, 3}, {3, 4}, {4, 5}, {5, 6}, {7, 8}, {8, 9}, {10, 11}, {11, 12}};
            for (const auto& [above, below] : pairs)
                QVERIFY2(gap(above, below) == rowGap, qPrintable(QString("%1 px between fields %2 and %3, %4 px above the name")
                                                                     .arg(gap(above, below)).arg(above).arg(below).arg(rowGap)));
            for (int i : {9, 12}) {
                QLabel* address = w.UserText[static_cast<size_t>(i)];
                QCOMPARE(address->text(), kWidestAddress);
                QVERIFY2(address->height() <= address->fontMetrics().lineSpacing() * 2 + 4,
                         qPrintable(QString("%1 px high, %2 px wide").arg(address->height()).arg(address->width())));
            }
        }
    }

    void opensAtItsPlaceOrOverTheList_data() { testsupport::infoWindowPlaceData(); }
    // Both positions are stored before the window opens. The test then goes through the two lists
    // in turn, since with no usable place saved the window is placed by the list it was opened
    // from.
    void opensAtItsPlaceOrOverTheList() {
        QFETCH(int, left);
        QFETCH(int, top);
        Shop shop;
        kokyaku& k = openShop(shop, baseRows(), {QString("顧客詳細横位置 = %1, 顧客詳細縦位置 = %2").arg(left).arg(top)});
        k.show();
        for (int list : {0, 1}) {
            if (list == 1) {
                k.SSTab1->setTab(1);
                Module2::KenListClose(), Module2::KenListQuery(), Module2::KenListHyouzi();
            }
            johokokyaku& w = openOn(k, list, "甲");
            QVERIFY(w.isVisible());
            testsupport::checkInfoWindowPlace(&w, &k, k.Toolbar1, list == 0 ? k.ListView1 : k.ListView2, left, top,
                                              list == 0 ? QList<QWidget*>{k.lblKohaikei}
                                                        : QList<QWidget*>{k.lblKehaikei, k.lblRohaikei});
            // Unloaded so that the second round tests an opening again, not a window that is
            // already in place.
            w.unload();
            QCoreApplication::processEvents();
        }
    }

    // The editor hooks some tests set capture local variables by reference, so they must be gone
    // once the test returns. Qt Test calls this after a failed check too, where a reset at the end
    // of the test would have been skipped.
    void cleanup() { Module2::johoEditors() = {}; }

    // ---- the window and its first tab

    void showsTheClickedCustomer_data() {
        // The two customers cover both print marks, and a mail address that is present as well as
        // one that is missing.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("printMark");
        QTest::addColumn<QString>("mail");
        QTest::newRow("printed") << "甲" << "する" << "a@x";
        QTest::newRow("not printed") << "乙" << "なし" << "";
    }
    // The window is given a stored place, so its position can be compared exactly. The other
    // checks follow the customer's values from the database into fields and Tag.
    void showsTheClickedCustomer() {
        QFETCH(QString, name);
        QFETCH(QString, printMark);
        QFETCH(QString, mail);
        Shop shop;
        kokyaku& k = openShop(shop, baseRows(), {"顧客詳細横位置 = 1500", "顧客詳細縦位置 = 900"});
        johokokyaku& w = openOn(k, 0, name);
        QVERIFY(w.isVisible());
        QCOMPARE(w.caption(), name);
        // The settings are in twips, 15 to a pixel: 1500 / 15 = 100 and 900 / 15 = 60.
        QCOMPARE(w.pos(), QPoint(100, 60));
        QCOMPARE(w.SSTab1->tab(), 0);
        QCOMPARE(w.UserText[1]->text(), name);
        QCOMPARE(w.UserText[16]->text(), printMark);
        QCOMPARE(w.UserText[13]->text(), mail);
        QCOMPARE(w.UserText[4]->text(), QString());  // 部署: no value
        const QString id = name == "甲" ? "1" : "2";
        QCOMPARE(w.UserText[9]->text(), "東京都" + id);
        // The Tag has three parts joined by hyphens: the update ID of the row clicked, then 0,
        // then the customer's ID. For 甲 the last two read 0-1.
        QCOMPARE(w.Tag.section('-', 1), "0-" + id);
        QCOMPARE(w.Tag.section('-', 0, 0), kwin::cell("SELECT * FROM ユーザー WHERE ユーザーID = " + id, "ユーザー更新ID").toString());
    }

    // A subject row leads to its customer's data, but the first part of the Tag is then the
    // subject's update ID instead of the customer's.
    void aSubjectRowShowsItsCustomer() {
        Shop shop;
        kokyaku& k = openShop(shop);
        k.SSTab1->setTab(1);
        Module2::KenListClose(), Module2::KenListQuery(), Module2::KenListHyouzi();
        johokokyaku& w = openOn(k, 1, "乙");
        QVERIFY(w.isVisible());
        QCOMPARE(w.caption(), QString("乙"));
        QCOMPARE(w.UserText[3]->text(), QString("会社2"));
        const QString subjectRow = kwin::cell("SELECT * FROM 件名 WHERE 件名ID = 2", "件名更新ID").toString();
        QCOMPARE(w.Tag, subjectRow + "-0-2");
        // The free items follow the customer.
        QCOMPARE(column(w.ListView4, 1), QStringList({"青", ""}));
    }

    void activatingTheMainWindowClosesIt() {
        Shop shop;
        kokyaku& k = openShop(shop);
        openOn(k, 0, "甲");
        QVERIFY(johokokyaku::loaded());
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&k, &activate);
        // A window that goes by deleteLater() is not deleted while the test function runs without
        // returning to an event loop, so the pending deletions are carried out here before
        // loaded() is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!johokokyaku::loaded());
    }

    // `stays` tells whether the window is still there after the key, `search` whether the search
    // window came up. F6 does both, closing and searching; with Ctrl it searches and the window
    // stays.
    void keysCloseTheWindow_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<bool>("search");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << false << false;
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << false << false;
        QTest::newRow("letter") << int(Qt::Key_A) << 0 << false << false;
        QTest::newRow("F6") << int(Qt::Key_F6) << 0 << false << true;
        QTest::newRow("Ctrl+F6") << int(Qt::Key_F6) << int(Qt::ControlModifier) << true << true;
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << true << false;
    }
    void keysCloseTheWindow() {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(bool, stays);
        QFETCH(bool, search);
        Shop shop;
        kokyaku& k = openShop(shop);
        // The search window is modal and would hold up the test, so it is unloaded as soon as it
        // opens. That it did open is read from modalForms() at the end.
        ui::testing::onEveryModal<ksearch>([](ksearch& s) { s.unload(); });
        johokokyaku& w = openOn(k, 0, "甲");
        // The key goes to the tab bar, a child of the window, so the window has to notice keys
        // while one of its controls has them.
        press(w.SSTab1->tabBar(), Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(johokokyaku::loaded(), stays);
        QCOMPARE(ui::testing::modalForms().contains("ksearch"), search);
    }

    // An address that already begins with the mail prefix, in whatever case the sample has it, is
    // passed on unchanged. An empty one opens nothing.
    void mailAndWebButtons_data() {
        QTest::addColumn<QString>("mail");
        QTest::addColumn<QString>("opened");
        QTest::newRow("plain") << "a@x" << "mailto:a@x";
        QTest::newRow("prefixed") << "MailTo:b@y" << "MailTo:b@y";
        QTest::newRow("empty") << "" << "";
    }
    void mailAndWebButtons() {
        QFETCH(QString, mail);
        QFETCH(QString, opened);
        Shop shop;
        kokyaku& k = openShop(shop, {customer(1, "甲", 1, mail)});
        johokokyaku& w = openOn(k, 0, "甲");
        w.MAIL->click();
        QCOMPARE(ui::testing::shellTargets(), opened.isEmpty() ? QStringList() : QStringList{opened});
        w.URL->click();
        // The targets pile up, so the web address is the last of them, after the mail target if
        // there was one.
        QCOMPARE(ui::testing::shellTargets().last(), QString("http://x/1"));
    }

    // The menu choice and the answer are queued before the right click, as the popup and the
    // question appear while the click is being handled.
    void fieldMenuCopiesAndSavesThePosition() {
        Shop shop;
        kokyaku& k = openShop(shop);
        johokokyaku& w = openOn(k, 0, "甲");
        // A known text put there first, so that the comparison cannot pass on what an earlier test
        // left behind.
        ui::setClipboardText("前の内容");
        ui::testing::setNextMenuChoices({"住所 の内容をコピー"});
        QTest::mouseClick(w.UserText[9], Qt::RightButton);
        QCOMPARE(ui::testing::popups().back().menuName, QString("KyakuJohoCopy"));
        QCOMPARE(ui::clipboardText(), QString("東京都1"));
        // A left click offers nothing.
        QTest::mouseClick(w.UserText[9], Qt::LeftButton);
        QCOMPARE(ui::testing::popups().size(), size_t(1));

        w.move(200, 120);
        ui::testing::setNextMenuChoices({"位置保存"});
        ui::testing::setNextAnswers({ui::No});
        QTest::mouseClick(w.UserText[1], Qt::RightButton);
        QCOMPARE(ui::testing::messages().back().prompt, QString("現在の表示位置を保存しますか？"));
        QCOMPARE(ui::testing::messages().back().style, ui::YesNo + ui::Question);
        // After No the column still holds the 0 it started with.
        QCOMPARE(kwin::cell("SELECT * FROM 設定 WHERE 設定ID = 1", "顧客詳細横位置").toInt(), 0);
        ui::testing::setNextMenuChoices({"位置保存"});
        ui::testing::setNextAnswers({ui::Yes});
        QTest::mouseClick(w.UserText[1], Qt::RightButton);
        // Saved in twips: 200 px times 15 is 3000, and 120 px times 15 is 1800. The value held in
        // memory, checked below, must change along with the table.
        QCOMPARE(kwin::cell("SELECT * FROM 設定 WHERE 設定ID = 1", "顧客詳細横位置").toInt(), 3000);
        QCOMPARE(kwin::cell("SELECT * FROM 設定 WHERE 設定ID = 1", "顧客詳細縦位置").toInt(), 1800);
        QCOMPARE(Module2::SetteiValues[32], 3000);
    }

    // ---- free items

    void freeItemsListTheDisplayedItems() {
        // 隠し is set to しない and missing from both columns, though 甲 has a text for it. The key of
        // an item with a text has four parts; without one it has two, which
        // emptyingATextAsksToDelete checks.
        Shop shop;
        kokyaku& k = openShop(shop);
        johokokyaku& w = openOn(k, 0, "甲");
        QCOMPARE(column(w.ListView4, 0), QStringList({"色", "型"}));
        QCOMPARE(column(w.ListView4, 1), QStringList({"赤", "大"}));
        QCOMPARE(w.ListView4->item(1).key().split('-').size(), 4);
        QCOMPARE(w.ListView4->item(1).foreColor(), ui::qbColor(0));
        QCOMPARE(w.ListView4->item(2).foreColor(), ui::qbColor(9));
    }

    // Follows one new text all the way: the editor opens on an item without a text, Enter moves
    // the focus, the button saves, and the list behind shows the result with no reopening.
    void addingAText() {
        Shop shop;
        kokyaku& k = openShop(shop);
        johokokyaku& w = openOn(k, 0, "乙");
        QCOMPARE(column(w.ListView4, 1), QStringList({"青", ""}));
        doubleClick(w.ListView4, 2);
        QVERIFY(upknaiyo::loaded());
        upknaiyo& e = upknaiyo::instance();
        QCOMPARE(e.Label->text(), QString("型 の項目内容を編集"));
        QCOMPARE(e.Command1->text(), QString("追　加"));
        QVERIFY(e.naiyo->text().isEmpty());
        // Both windows behind are disabled while the editor is open, and have to be usable again
        // once it closes, as checked further down.
        QVERIFY(!k.isEnabled());
        QVERIFY(!w.isEnabled());
        // Enter moves on without saving.
        e.activateWindow();
        // focusWidget() gives nothing while no window of the program is active, so the focus check
        // below needs this wait.
        QVERIFY(QTest::qWaitForWindowActive(&e));
        e.naiyo->setFocus();
        e.naiyo->insert("小");  // as the input method commits it
        press(e.naiyo, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), e.Command1);
        // The one row is 青, which was there from the start: Enter has stored nothing.
        QCOMPARE(kwin::cell("SELECT count(*) AS n FROM 項目内容 WHERE ユーザーID = 2", "n").toInt(), 1);
        e.Command1->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!upknaiyo::loaded());
        QVERIFY(k.isEnabled() && w.isEnabled());
        QCOMPARE(kwin::cell("SELECT * FROM 項目内容 WHERE ユーザーID = 2 AND 項目ID = 3", "項目内容").toString(), QString("小"));
        QCOMPARE(kwin::cell("SELECT * FROM 項目内容 WHERE ユーザーID = 2 AND 項目ID = 3", "ユーザー識別ID").toInt(), 0);
        // Saving a text also renews the customer's own 最近更新日時, which began in 2001.
        QVERIFY(kwin::cell("SELECT * FROM ユーザー WHERE ユーザーID = 2", "最近更新日時").toDateTime().date().year() > 2001);
        QCOMPARE(column(w.ListView4, 1), QStringList({"青", "小"}));
        // The key has grown to four parts, so the next double click on this row finds a text to
        // change rather than one to add.
        QCOMPARE(w.ListView4->item(2).key().split('-').size(), 4);
    }

    // Even when the message is answered with OK, nothing is stored and the editor stays for
    // another try. Command3 then leaves it and frees both windows.
    void anEmptyAddIsRefused() {
        Shop shop;
        kokyaku& k = openShop(shop);
        johokokyaku& w = openOn(k, 0, "乙");
        doubleClick(w.ListView4, 2);
        upknaiyo& e = upknaiyo::instance();
        ui::testing::setNextAnswers({ui::Ok});
        e.Command1->click();
        QCOMPARE(ui::testing::messages().back().prompt, QString("項目内容は空白禁止です。"));
        QCOMPARE(ui::testing::messages().back().style, ui::OkCancel + ui::Critical);
        QVERIFY(upknaiyo::loaded());
        QCOMPARE(kwin::cell("SELECT count(*) AS n FROM 項目内容 WHERE ユーザーID = 2", "n").toInt(), 1);
        e.Command3->click();
        QVERIFY(k.isEnabled() && w.isEnabled());
    }

    void changingKeepsTheRow() {
        Shop shop;
        kokyaku& k = openShop(shop);
        johokokyaku& w = openOn(k, 0, "甲");
        // The row's own ID is kept to show that a change rewrites this row. Deleting it and
        // inserting another would leave nothing to find under the ID.
        const qint64 before = kwin::cell("SELECT * FROM 項目内容 WHERE ユーザーID = 1 AND 項目ID = 1", "項目内容更新ID").toInt();
        doubleClick(w.ListView4, 1);
        upknaiyo& e = upknaiyo::instance();
        QCOMPARE(e.Command1->text(), QString("変　更"));
        QCOMPARE(e.Command2->text(), QString("削　除"));
        QCOMPARE(e.naiyo->text(), QString("赤"));
        e.naiyo->setText("朱");
        e.Command1->click();
        QCOMPARE(kwin::cell("SELECT * FROM 項目内容 WHERE 項目内容更新ID = " + QString::number(before), "項目内容").toString(),
                 QString("朱"));
        QCOMPARE(column(w.ListView4, 1), QStringList({"朱", "大"}));
    }

    void emptyingATextAsksToDelete_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("OK") << int(ui::Ok) << true;
        QTest::newRow("キャンセル") << int(ui::Cancel) << false;
    }
    // Pressing the change button with an empty text turns the change into a delete once the person
    // agrees.
    void emptyingATextAsksToDelete() {
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        Shop shop;
        kokyaku& k = openShop(shop);
        johokokyaku& w = openOn(k, 0, "甲");
        doubleClick(w.ListView4, 1);
        upknaiyo& e = upknaiyo::instance();
        e.naiyo->clear();
        ui::testing::setNextAnswers({answer});
        e.Command1->click();
        // The question is the first message; キャンセル brings a second one, so back() would not find
        // it in that case.
        QCOMPARE(ui::testing::messages().front().prompt, QString("項目内容は空白禁止です。削除でよろしいてすか？"));
        QCOMPARE(ui::testing::messages().front().style, ui::OkCancel + ui::Critical);
        QCOMPARE(kwin::cell("SELECT count(*) AS n FROM 項目内容 WHERE ユーザーID = 1 AND 項目ID = 1", "n").toInt(), deleted ? 0 : 1);
        QCOMPARE(upknaiyo::loaded(), !deleted);
        if (!deleted) QCOMPARE(ui::testing::messages().back().prompt, QString("編集は行われませんでした。"));
        QCOMPARE(w.ListView4->item(1).subItem(1), deleted ? QString() : QString("赤"));
        // The item stays in the list after its text is deleted, but its key shrinks from four
        // parts to two, and it counts as one to be added again.
        QCOMPARE(w.ListView4->item(1).key().split('-').size(), deleted ? 2 : 4);
    }

    // Runs the delete twice against a row altered after the editor read it: refused at the second
    // question the first time, carried through the second time.
    void deleteButtonAndAChangedRow() {
        Shop shop;
        kokyaku& k = openShop(shop);
        johokokyaku& w = openOn(k, 0, "甲");
        doubleClick(w.ListView4, 2);
        upknaiyo& e = upknaiyo::instance();
        // Another user changed the text meanwhile: the delete asks before going on.
        Module2::KyakuCn->execute("UPDATE 項目内容 SET 更新日時 = #2030/01/01 00:00:00# WHERE ユーザーID = 1 AND 項目ID = 3");
        // Answers are used in order: Yes to the delete itself, No to the question about the
        // changed data. The second is the message at index 1.
        ui::testing::setNextAnswers({ui::Yes, ui::No});
        e.Command2->click();
        QVERIFY(ui::testing::messages().at(1).prompt.startsWith("すでにデータが更新されている"));
        QCOMPARE(kwin::cell("SELECT count(*) AS n FROM 項目内容 WHERE ユーザーID = 1 AND 項目ID = 3", "n").toInt(), 1);
        QVERIFY(upknaiyo::loaded());
        ui::testing::setNextAnswers({ui::Yes, ui::Yes});
        e.Command2->click();
        QCOMPARE(kwin::cell("SELECT count(*) AS n FROM 項目内容 WHERE ユーザーID = 1 AND 項目ID = 3", "n").toInt(), 0);
        QCOMPARE(column(w.ListView4, 1), QStringList({"赤", ""}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!upknaiyo::loaded());
        QVERIFY(k.isEnabled() && w.isEnabled());
    }

    // ---- deliveries and leases

    void deliveriesAndTheirLease() {
        QStringList rows = baseRows();
        rows << delivery(1, 1, "2023/05/01(月)", "旧機") << delivery(2, 1, "2024/02/01(木)", "新機")
             << delivery(3, 2, "2024/03/01(金)", "他人") << lease(1, 1, "L1");
        Shop shop;
        kokyaku& k = openShop(shop, rows);
        QStringList heading;
        QStringList changed;
        Module2::johoEditors().deliveryAdd = [&](const QString& h) { heading << h; };
        Module2::johoEditors().deliveryChange = [&](const QString& h, const QStringList& row) { heading << h, changed = row; };
        Module2::johoEditors().leaseAdd = [&](const QString& h) { heading << h; };
        Module2::johoEditors().leaseChange = [&](const QString& h, const QStringList& l) { heading << h, changed = l; };
        johokokyaku& w = openOn(k, 0, "甲");
        w.SSTab1->setTab(1);
        QCOMPARE(w.Label27->text(), QString("甲 納品ﾘｽﾄ"));
        // Newest first: 新機 of 2024 is row 1 and 旧機 of 2023 row 2. The third delivery belongs to
        // customer 2 and must not be listed.
        QCOMPARE(column(w.ListView5, 2), QStringList({"新機", "旧機"}));
        QVERIFY(!w.Command10->isEnabled() && !w.Command11->isEnabled());
        // A click below the rows shows nothing.
        QTest::mouseClick(w.ListView5->viewport(), Qt::LeftButton, {}, cell(w.ListView5, 2, 1) + QPoint(0, 60));
        QVERIFY(!w.Command10->isEnabled());
        click(w.ListView5, 1);  // no lease
        // Command10 adds a lease and Command11 changes one, so the clicked delivery enables one or
        // the other, depending on whether it has a lease.
        QVERIFY(w.Command10->isEnabled() && !w.Command11->isEnabled());
        w.Command10->click();
        click(w.ListView5, 2);
        QVERIFY(!w.Command10->isEnabled() && w.Command11->isEnabled());
        QCOMPARE(w.risu[0]->text(), QString("L1"));
        QCOMPARE(w.risu[3]->text(), QString("5000"));
        QCOMPARE(w.Command11Tag.section('-', 1, 2), QString("0-1"));
        w.Command11->click();
        // The editor gets the dates without the weekday: 2024/01/01(月) arrives as 2024/01/01.
        QCOMPARE(changed, QStringList({"L1", "2024/01/01", "2026/12/31", "5000", "メモ"}));
        doubleClick(w.ListView5, 1);
        QCOMPARE(changed.mid(0, 3), QStringList({"2024/02/01", "M社", "新機"}));
        w.Command9->click();
        // The headings in the order of the four calls. Those for a lease begin with the product's
        // name, those for a delivery with the customer's.
        QCOMPARE(heading, QStringList({"新機 のリース情報", "旧機 のリース情報編集", "甲 の納品情報編集", "甲 の納品情報追加"}));
    }

    // ---- linked files

    void linkingAndUnlinkingFiles() {
        // An empty file is enough, since its path is what gets linked. It has to exist, so that
        // the end of the test can show that removing the link leaves the file alone.
        QTemporaryDir dir;
        const QString file = dir.filePath("a.txt");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        Shop shop;
        kokyaku& k = openShop(shop);
        johokokyaku& w = openOn(k, 0, "甲");
        w.SSTab1->setTab(2);
        QCOMPARE(w.Label29->text(), QString("甲 関連ﾌｧｲﾙ"));
        QVERIFY(!w.Command5->isEnabled());
        ui::testing::setNextFiles({{file}});
        w.Command4->click();
        QCOMPARE(column(w.ListView6, 0), QStringList({"a.txt"}));
        QCOMPARE(column(w.ListView6, 1), QStringList({file}));
        // A new link gets the same value as its ID and its update ID.
        QCOMPARE(kwin::cell("SELECT * FROM ユーザー関連ファイル", "ユーザー関連ID"),
                 kwin::cell("SELECT * FROM ユーザー関連ファイル", "ユーザー関連更新ID"));
        QCOMPARE(kwin::cell("SELECT * FROM ユーザー関連ファイル", "ユーザーID").toInt(), 1);
        QVERIFY(kwin::cell("SELECT * FROM ユーザー WHERE ユーザーID = 1", "最近更新日時").toDateTime().date().year() > 2001);
        doubleClick(w.ListView6, 1);
        QCOMPARE(ui::testing::shellTargets(), QStringList({file}));

        // The program's own box: キャンセル keeps the link, OK removes it (never the file).
        QVERIFY(w.Command5->isEnabled());
        QString asked;
        // Set before the click, because click() returns only after the box has closed. The check
        // that the customer window is disabled has to be made inside, while the box is open.
        ui::testing::onModal<msgboxf>([&](msgboxf& b) {
            asked = b.Label->text();
            QVERIFY(!k.isEnabled());
            b.Command2->click();
        });
        w.Command5->click();
        QCOMPARE(asked, QString("a.txt ショートカットを削除しますか？"));
        QCOMPARE(w.ListView6->count(), 1);
        QVERIFY(k.isEnabled() && w.isEnabled());
        // A handler is set again for the second box, this time pressing the other button.
        ui::testing::onModal<msgboxf>([](msgboxf& b) { b.Command1->click(); });
        w.Command5->click();
        QCOMPARE(w.ListView6->count(), 0);
        QCOMPARE(kwin::cell("SELECT count(*) AS n FROM ユーザー関連ファイル", "n").toInt(), 0);
        QVERIFY(QFile::exists(file));
        QVERIFY(!w.Command5->isEnabled());
        QVERIFY(k.isEnabled() && w.isEnabled());
    }

    // ---- stepping through the main list

    void steppingThePagedCustomerList_data() {
        // 15 customers at 6 to a page give pages of 6, 6 and 3. Ctrl goes row by row and crosses
        // to the next page at an edge: page 2 row 6 is c12, and the next is c13, page 3 row 1.
        // Shift goes a page at a time and keeps the row, or takes the last one on a shorter page:
        // row 5 becomes row 3. At the end of the list nothing moves.
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("expPage");
        QTest::addColumn<int>("expRow");
        const int up = Qt::Key_Up, down = Qt::Key_Down, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
        QTest::newRow("Ctrl+Down last of page 2") << 2 << 6 << down << ctrl << 3 << 1;
        QTest::newRow("Ctrl+Down last of last page") << 3 << 3 << down << ctrl << 3 << 3;
        QTest::newRow("Ctrl+Up first of page 3") << 3 << 1 << up << ctrl << 2 << 6;
        QTest::newRow("Ctrl+Down inside") << 1 << 2 << down << ctrl << 1 << 3;
        QTest::newRow("Shift+Down row 5 onto short page") << 2 << 5 << down << shift << 3 << 3;
        QTest::newRow("Shift+Up row 2") << 3 << 2 << up << shift << 2 << 2;
    }
    // Sets up a paged list of known size, opens the window on the starting row and presses one
    // key. List, page display and window must then agree on the same customer.
    void steppingThePagedCustomerList() {
        QFETCH(int, page);
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, expPage);
        QFETCH(int, expRow);
        QStringList rows;
        for (int i = 1; i <= 15; ++i) rows << customer(i, QString("c%1").arg(i, 2, 10, QChar('0')));
        Shop shop;
        kokyaku& k = openShop(shop, rows);
        const QRectF g = k.twips(k.ListView1);
        // The list is given a fixed height before paging is switched on, as the page size depends
        // on how many rows fit. The data rows are worked out for 6, hence the check that follows.
        k.setTwips(k.ListView1, g.left(), g.top(), g.width(), 2000);
        k.optKokya[1]->setChecked(true);
        QCOMPARE(Module2::KyakuPageSize, 6L);
        k.HScroll1->setValue(page);
        // Taken from the page on show, so the scroll bar must be set first.
        johokokyaku& w = openOn(k, 0, k.ListView1->item(row).text());
        press(w.SSTab1->tabBar(), Qt::Key(key), Qt::KeyboardModifiers(mods));
        QVERIFY(johokokyaku::loaded());
        QCOMPARE(k.HScroll1->value(), expPage);
        QCOMPARE(k.lblKogen[0]->text(), QString("現在:%1").arg(expPage));
        QCOMPARE(k.ListView1->selectedItem().index(), expRow);
        QCOMPARE(w.caption(), k.ListView1->selectedItem().text());
        QCOMPARE(w.UserText[1]->text(), k.ListView1->selectedItem().text());
    }

    void shiftWithTheWholeListChangesNothing() {
        Shop shop;
        kokyaku& k = openShop(shop);
        johokokyaku& w = openOn(k, 0, "乙");
        // A marker that a reload would overwrite with the customer's name. If it is still there
        // after the key, the window has not been filled again.
        w.UserText[1]->setText("-");
        press(w.SSTab1->tabBar(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(k.ListView1->selectedItem().text(), QString("乙"));
        QCOMPARE(w.UserText[1]->text(), QString("-"));  // not reloaded
    }

    // Steps from a subject of 甲 to one of 乙 with the delivery tab in front. The log list, the
    // delivery list and the Tag must all follow, not just the first tab.
    void steppingSubjectsFollowsWithTheLogListAndEveryTab() {
        QStringList rows = baseRows();
        rows << delivery(1, 2, "2024/02/01(木)", "乙の機械");
        Shop shop;
        kokyaku& k = openShop(shop, rows);
        k.SSTab1->setTab(1);
        Module2::KenListClose(), Module2::KenListQuery(), Module2::KenListHyouzi();
        QString added;
        Module2::johoEditors().deliveryAdd = [&](const QString& h) { added = h; };
        johokokyaku& w = openOn(k, 1, "甲");
        w.SSTab1->setTab(1);
        // 甲 has no delivery here, so the row that appears after the step can come from 乙 only.
        QCOMPARE(w.ListView5->count(), 0);
        press(w.SSTab1->tabBar(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(k.ListView2->selectedItem().subItem(1), QString("乙"));
        QCOMPARE(k.lblRohyozi->text(), QString("s2 のログ"));
        QCOMPARE(w.Label27->text(), QString("乙 納品ﾘｽﾄ"));
        QCOMPARE(column(w.ListView5, 2), QStringList({"乙の機械"}));
        // What is added from this tab goes to the customer now on show.
        QCOMPARE(w.Tag.section('-', 1, 2), QString("0-2"));
        w.Command9->click();
        QCOMPARE(added, QString("乙 の納品情報追加"));
    }
};

VARLO_TEST(JohoKokyakuTest)
#include "johokokyaku_test.moc"
