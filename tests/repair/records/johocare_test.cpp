// The repair information window driven from the repair window as a person does:
// opened by a click in the detail zone or the pop-up menu, its three tabs, its keys
// and field menu, its free items with their editor, its linked files, and the
// stepping through the repair window's lists across page borders.
#include <QApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "common/datacore.h"
#include "common/freeitems.h"
#include "platform/ui/clock.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/shell.h"
#include "repair/records/johocare.h"
#include "repair/records/upcnaiyo.h"
#include "repair/window/care_fixture.h"
#include "repair/window/csearch.h"
#include "shell/msgboxf.h"
#include "platform/ui/valuelabel.h"
#include "support/listview.h"
#include "support/testmain.h"
#include "support/screens.h"
#include "support/windowtables.h"

using cwin::Shop;

namespace {

// Old stamp given to each row these helpers insert. The tests take a repair's year later than 2001
// in 最近更新日時 as proof that an edit stamped it, so a date from recent years here would make
// touched() true from the start.
const QString kOld = "#2001/02/03 04:05:06#";

// Values of one 修理 row that the tests vary; repair() derives the rest from the id, so repair 7 has
// 品7, No7 and 担7. The defaults give an unpaid repair with a reception date, and tests rely on them
// when they pass just the first two or three fields.
struct R {
    int id;
    QString customer;
    QString company;  // empty: NULL
    QString received = "2024/01/05(金)";
    // Goes into 見積納期, which the window shows as two values. " 0 1" reads as estimate 必要 and
    // delivery 不必要, " 1 0" as the reverse, so a 0 stands for 必要 in both places.
    QString flags = " 0 1";
    // Goes into S印字; the window shows 1 as する and 0 as なし.
    int mark = 1;
    QString paid = "未入";
};

// Builds the INSERT in steps because each arg() fills the lowest place marker left: the id takes
// every %1, the five texts take %2 to %6 in a single pass, then the mark takes %7 and the stamp
// both %8. Adding a column means keeping the markers in that order.
QString repair(const R& r) {
    return QString("INSERT INTO 修理 (修理ID, 修理識別ID, 状況, 区分, 受付日, お客様名, 自宅TEL, 自宅住所, 会社名, 会社TEL, "
                   "会社住所, メーカー名, 品名, 型番, シリアル, 付属品, 見積納期, 故障内容, 受付者, 受付番号, 担当者, 仕切, 売値, "
                   "入金, 有無償, 処置内容, 備考, S印字, 更新日時, 最近更新日時) VALUES (%1, 0, '続行', '持込', %2, '%3', "
                   "'03-%1', '自宅住所%1', %4, '06-%1', '会社住所%1', 'ﾒｰｶｰ%1', '品%1', '型%1', 'S%1', '付属%1', '%5', "
                   "'故障%1', '受%1', 'No%1', '担%1', 300, 500, '%6', '有償', '処置%1', '備考%1', %7, %8, %8)")
        .arg(r.id)
        .arg(cwin::quoted(r.received), r.customer, cwin::quoted(r.company), r.flags, r.paid)
        .arg(r.mark)
        .arg(kOld);
}

// A free item with its template row.
QStringList item(int id, const QString& name, int order, const QString& shown) {
    // Two statements are returned: the item's name row and an empty 項目内容 row for 修理ID 0, the
    // template. Tests that count an item's texts must allow for that template, so item 3 counts 1
    // before a repair has a text for it and 2 after.
    return {QString("INSERT INTO 自由項目名 (項目ID, 項目識別ID, 項目名, 順位, 通常表示, 更新日時) VALUES (%1, 0, '%2', %3, '%4', %5)")
                .arg(id)
                .arg(name)
                .arg(order)
                .arg(shown, kOld),
            QString("INSERT INTO 項目内容 (修理ID, 修理識別ID, 項目ID, 内容識別ID, 項目内容, 更新日時) VALUES (0, 0, %1, 0, '', %2)")
                .arg(id)
                .arg(kOld)};
}
// A repair's own text for a free item, told apart from the template by a 修理ID other than 0.
QString content(int repairId, int itemId, const QString& text) {
    return QString("INSERT INTO 項目内容 (修理ID, 修理識別ID, 項目ID, 内容識別ID, 項目内容, 更新日時) VALUES (%1, 0, %2, 0, '%3', %4)")
        .arg(repairId)
        .arg(itemId)
        .arg(text, kOld);
}
// One number, order, serves as 詳細ID, 順位 and the end of the part number: line(1, 2, "ギア", ...)
// gives 詳細ID 2, 順位 2 and B-2. Lines added to one file therefore need different orders, even when
// they belong to different repairs.
QString line(int repairId, int order, const QString& name, int list, int sell, int trade) {
    return QString("INSERT INTO 修理詳細 (詳細ID, 詳細識別ID, 修理ID, 順位, 名称, 部番, 部品定価, 部品売値, 部品仕切, 更新日時) "
                   "VALUES (%1, 0, %2, %1, '%3', 'B-%1', %4, %5, %6, %7)")
        .arg(order)
        .arg(repairId)
        .arg(name)
        .arg(list)
        .arg(sell)
        .arg(trade)
        .arg(kOld);
}

// Two contrasting repairs. Repair 1 has a company, a date, two parts lines and a text under the
// hidden item 2; repair 2 has no company, no date and no parts, and its flags, mark and payment
// are the opposite ones. Many tests count on exactly these texts, so a change here reaches far.
QStringList baseRows() {
    QStringList rows{repair({1, "客A", "会社A"}), repair({2, "客B", "", "", " 1 0", 0, "済"})};
    rows << item(1, "色", 1, "する") << item(2, "隠し", 2, "しない") << item(3, "型", 3, "する");
    rows << content(1, 1, "赤") << content(1, 2, "見えない") << content(2, 1, "青");
    rows << line(1, 1, "ベルト", 1000, 800, 600) << line(1, 2, "ギア", 2000, 1500, 1000);
    return rows;
}

// Settings are appended to the rows as UPDATE statements, so they are in the file before the
// repair window opens and reads them. The rows come by value, which lets the function extend its
// own copy and leave the caller's list alone.
care& openShop(Shop& shop, QStringList rows = baseRows(), const QStringList& settings = {}) {
    shop.add("本店");
    for (const QString& s : settings) rows << "UPDATE 設定 SET " + s + " WHERE 設定ID = 1";
    shop.addRepairFile("修理店", rows);
    return Shop::openRepair("修理店");
}

// Finds a repair by the third part of the row key, the 修理ID; the parts before it are the row's
// 修理更新ID and 修理識別ID, and the stamp follows. The result counts from 1, and 0 means that the repair
// is not among the rows now in the list, as with one on another page.
int rowOf(ui::ListView* list, int id) {
    for (int i = 1; i <= list->count(); ++i)
        if (list->item(i).key().split('-').value(2) == QString::number(id)) return i;
    return 0;
}

// Rows and columns count from 1 as in the list's own calls, while the Qt model counts from 0,
// hence the two subtractions. The point is in viewport coordinates, so mouse events must go to the
// viewport and not to the list.
QPoint cell(ui::ListView* list, int row, int column) {
    return list->visualRect(list->model()->index(row - 1, column - 1)).center();
}
void click(ui::ListView* list, int row, int column = 2, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseClick(list->viewport(), b, {}, cell(list, row, column));
}
// Sends the events in the order a real double click makes them: a full click first, then the
// double click on the same cell, then the release that ends it.
void doubleClick(ui::ListView* list, int row, int column = 1) {
    click(list, row, column);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell(list, row, column));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cell(list, row, column));
}

// Brings up the repair list (0) or the unpaid list (1), filled, as the tree does.
void showFrame(care& c, int list) {
    // The frame is switched first. The unpaid list then has its earlier query closed before it is
    // queried again and filled; the repair list needs no such steps here.
    c.showFrame(list);
    if (list == 1) Module3::MisyuListClose(), Module3::MisyuListQuery(), Module3::MisyuListHyouzi();
}

// A click on repair `id` with the list's 詳細 box ticked, and the 150 ms later.
johocare& openOn(care& c, int list, int id) {
    ui::ListView* lv = c.recordList(list);
    // The box has to be ticked before the click, since a click on a list whose box is clear opens
    // nothing.
    c.chksyosai[static_cast<size_t>(list)]->setChecked(true);
    // The repair must be on the page now in the list: for one that is not, rowOf() gives 0 and the
    // click lands on no row. The timer is then fired by hand, so no test waits for the real delay.
    click(lv, rowOf(lv, id));
    (list == 0 ? c.Timer1 : c.Timer2)->fireNow();
    return johocare::instance();
}

void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(w, key, mods); }

// Reads one column from top to bottom. 0 is the item's own text and n its n-th sub-item, so
// column(list, 1) returns what the person sees in the second column.
QStringList column(ui::ListView* list, int sub) {
    QStringList out;
    for (int i = 1; i <= list->count(); ++i) out << (sub == 0 ? list->item(i).text() : list->item(i).subItem(sub));
    return out;
}

// Reads from the open repair file and not from a window, so a test can compare what was saved with
// what is shown.
db::Value repairValue(int id, const QString& columnName) {
    return cwin::cell(QString("SELECT * FROM 修理 WHERE 修理ID = %1").arg(id), columnName);
}
// True once 最近更新日時 has moved on from the 2001 stamp that repair() wrote. It tells whether an edit
// reached this repair, and just as usefully that it left the other one alone.
bool touched(int id) { return repairValue(id, "最近更新日時").toDateTime().date().year() > 2001; }
// Every message since the last reset, in the order shown; comparing the whole list also proves
// that no further message appeared.
QStringList prompts() {
    QStringList p;
    for (const auto& m : ui::testing::messages()) p << m.prompt;
    return p;
}
// The argument carries the table and its condition together, as in "項目内容 WHERE 項目ID = 3". The
// alias n gives the count a column name by which cell() can fetch it.
qint64 count(const QString& tableAndWhere) { return cwin::cell("SELECT count(*) AS n FROM " + tableAndWhere, "n").toInt(); }

// Creates an empty file. QVERIFY in a helper returns from the helper alone: the test is marked as
// failed, but its next line still runs.
void makeFile(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
}

// Plays a drag from the desktop with two events on the list's viewport. Both are sent directly and
// handled before sendEvent() returns, and neither takes ownership of the mime data, so it can be
// deleted at the end but not earlier.
void drop(ui::ListView* list, const QStringList& paths) {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    // The drop goes where the drag entered.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    QDropEvent ev(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &ev);
    delete mime;
}

// Fifteen repairs, all unpaid, received on consecutive days; both lists six rows a page.
care& openPaged(Shop& shop, int list) {
    QStringList rows;
    // The day is padded to two digits, so repair 3 gets 2024/01/03 and the dates sort the same as
    // text and as days. The payment keeps its default 未入, which puts all fifteen on the unpaid
    // list as well. At six rows a page they make pages of 6, 6 and 3.
    for (int i = 1; i <= 15; ++i)
        rows << repair({i, QString("客%1").arg(i), QString("会社%1").arg(i),
                        QString("2024/01/%1(月)").arg(i, 2, 10, QChar('0'))});
    care& c = openShop(shop, rows);
    showFrame(c, list);
    ui::ListView* lv = c.recordList(list);
    // Just the height changes; place and width are put back as they were. The measure is in twips,
    // 15 to a pixel, so 2000 is about 133 pixels. It is set before the option button is clicked so
    // that paging starts with this height, and a different one would upset the expected rows of
    // the stepping tests.
    const QRectF g = c.twips(lv);
    c.setTwips(lv, g.left(), g.top(), g.width(), 2000);
    (list == 0 ? c.optCare : c.optMisyu)[1]->click();
    return c;
}

}  // namespace

// Each test builds its own Shop and repair file, opens the repair window on it and reaches the
// information window through openOn() or the menu, then checks both the widgets and the rows in
// the file. Answers, menu choices, files and modal handlers have to be queued before the action
// that needs them, because the dialog runs inside that action.
class JohoCareTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The recorded messages and queued answers belong to the whole process and not to a test.
    // Without this reset, checks on prompts() or on the number of messages would see what an
    // earlier test left behind.
    void init() { ui::testing::reset(); }

    // ---- the window and its pages

    void showsTheClickedRepair_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("estimate");
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QStringList>("totals");
        // The totals are sums over the two parts lines of baseRows(): 1000 + 2000 = 3000, 800 +
        // 1500 = 2300 and 600 + 1000 = 1600.
        QTest::newRow("with company") << 1 << "会社A" << "2024年01月05日 金曜日" << "必要" << "不必要" << "する"
                                      << QStringList{"3000", "2300", "1600"};
        // Without a company the caption falls back to the customer's name, and an empty reception
        // date shows as an empty text. With no parts lines the totals are still shown, as zeros.
        QTest::newRow("customer only") << 2 << "客B" << "" << "不必要" << "必要" << "なし"
                                       << QStringList{"0", "0", "0"};
    }
    void showsTheClickedRepair() {
        QFETCH(int, id);
        QFETCH(QString, caption);
        QFETCH(QString, date);
        QFETCH(QString, estimate);
        QFETCH(QString, delivery);
        QFETCH(QString, mark);
        QFETCH(QStringList, totals);
        Shop shop;
        // The saved place is in twips: 1500 / 15 = 100 and 900 / 15 = 60 pixels, the position
        // checked below.
        care& c = openShop(shop, baseRows(), {"修理詳細横位置 = 1500", "修理詳細縦位置 = 900"});
        johocare& w = openOn(c, 0, id);
        QVERIFY(w.isVisible());
        QCOMPARE(w.caption(), caption);
        QCOMPARE(w.pos(), QPoint(100, 60));
        QCOMPARE(w.SSTab1->tab(), 0);
        const QString n = QString::number(id);
        QCOMPARE(w.CareText[25]->text(), "No" + n);
        QCOMPARE(w.CareText[22]->text(), mark);
        QCOMPARE(w.CareText[0]->text(), QString("続行"));
        QCOMPARE(w.CareText[2]->text(), date);
        QCOMPARE(w.CareText[3]->text(), id == 1 ? QString("客A") : QString("客B"));
        QCOMPARE(w.CareText[6]->text(), id == 1 ? QString("会社A") : QString());
        QCOMPARE(w.CareText[8]->text(), "会社住所" + n);
        QCOMPARE(w.CareText[10]->text(), "品" + n);
        QCOMPARE(w.CareText[14]->text(), estimate);
        QCOMPARE(w.CareText[15]->text(), delivery);
        QCOMPARE(w.CareText[16]->text(), "故障" + n);
        QCOMPARE(w.CareLabel[10]->text(), QString("品名 "));
        // The array has a gap at 23, where the pointer is null, so code that walks CareText has to
        // test each entry.
        QVERIFY(!w.CareText[23]);
        const QString row = cwin::cell("SELECT * FROM 修理 WHERE 修理ID = " + n, "修理更新ID").toString();
        // The Tag joins 修理更新ID, 修理識別ID (0 here) and 修理ID with hyphens. Other tests take its third
        // part to learn which repair the window is showing.
        QCOMPARE(w.Tag, row + "-0-" + n);

        // Tab 1: the work details and the parts lines with their totals.
        w.SSTab1->setTab(1);
        QCOMPARE(w.CareText[19]->text(), "No" + n);
        QCOMPARE(w.CareText[20]->text(), QString("有償"));
        QCOMPARE(w.CareText[24]->text(), id == 1 ? QString("未入") : QString("済"));
        QCOMPARE(w.CareText[18]->text(), "担" + n);
        QCOMPARE(w.CareText[21]->text(), "処置" + n);
        QCOMPARE(w.CareText[26]->text(), "備考" + n);
        // The totals row is part of the list and comes last with an empty name, so a repair
        // without parts still has one row.
        QCOMPARE(column(w.ListView3, 1), id == 1 ? QStringList({"ベルト", "ギア", ""}) : QStringList({""}));
        const ui::ListItem total = w.ListView3->item(w.ListView3->count());
        QCOMPARE(total.subItem(2), QString("合 計"));
        QCOMPARE(QStringList({total.subItem(3), total.subItem(4), total.subItem(5)}), totals);
        QCOMPARE(cwin::colours(w.ListView3).last(), 12);

        // Tab 2: the links' title names the repair.
        w.SSTab1->setTab(2);
        QCOMPARE(w.Label29->text(), caption + " 関連ﾌｧｲﾙ");
        QCOMPARE(w.Label29->toolTip(), caption + " 関連ﾌｧｲﾙ");
        // Nothing is linked yet, so there is nothing that the delete button could remove.
        QVERIFY(!w.Command5->isEnabled());
    }

    // A 30-character customer and a long product: whole on one line on the larger
    // screen, whole (on further lines if need be) on the smaller one; the window whole
    // on its screen; a long note whole or in a box that scrolls.
    void longValuesShowWholeOnEitherScreen_data() {
        QTest::addColumn<QSize>("screenSize");
        QTest::addColumn<bool>("oneLine");
        QTest::newRow("1280x800") << QSize(1280, 800) << false;
        QTest::newRow("1600x1000") << QSize(1600, 1000) << true;
    }
    void longValuesShowWholeOnEitherScreen() {
        QFETCH(QSize, screenSize);
        QFETCH(bool, oneLine);
        const QString customer = "株式会社山田商事ホールディングス東京本社営業本部第一営業部門";
        const QString product = "液晶パネル 15.6型 フルHD ノートパソコン用交換部品一式（ベゼル・ケーブル付）";
        QString fault;
        for (int i = 1; i <= 10; ++i) fault += QString("%1. 電源を入れると数秒後に画面が消え、ファンが高速で回り続ける。").arg(i);
        // Guards the test data itself: a shortened name would let the layout checks pass without
        // testing a long value.
        QCOMPARE(customer.size(), 30);
        Shop shop;
        care& c = openShop(shop, {repair({1, customer, "株式会社山田商事ホールディングス 東京本社"}),
                                  "UPDATE 修理 SET 品名 = '" + product + "', 自宅TEL = '090-9999-0000', 会社TEL = "
                                  "'03-9999-0000(代)', 故障内容 = '" + fault + "', 備考 = '" + fault + "'"});
        QScreen* screen = testsupport::screenOfSize(screenSize);
        QVERIFY(screen);
        // The repair window is shown, moved to the wanted screen and made active before the
        // information window opens, because opening happens from it and the result is checked
        // against that same screen.
        c.show();
        testsupport::putOn(c, screen);
        c.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&c));
        johocare& w = openOn(c, 0, 1);
        QVERIFY(w.isVisible());
        QCoreApplication::processEvents();
        // Rendering the window makes its pending layouts take effect, so the sizes read below are
        // the final ones.
        w.grab();
        QVERIFY(screen->availableGeometry().contains(w.frameGeometry()));
        auto value = [&](int i) { return qobject_cast<ui::ValueLabel*>(w.CareText[static_cast<size_t>(i)]); };
        QCOMPARE(value(3)->text(), customer);
        QCOMPARE(value(10)->text(), product);
        // Customer, product and company, the longest of the names. Whole means not elided on
        // either screen; on the larger one the text's width must also fit within the label, which
        // rules out a second line.
        for (int i : {3, 10, 6}) {
            ui::ValueLabel* v = value(i);
            QVERIFY2(!v->isElided(), qPrintable(v->text() + " " + QString::number(v->width())));
            if (oneLine)
                QVERIFY2(v->contentsRect().width() >= v->fontMetrics().horizontalAdvance(v->text()),
                         qPrintable(v->text() + " " + QString::number(v->width())));
        }
        for (int i : {4, 7})  // the telephone numbers
            QVERIFY(value(i)->contentsRect().width() >= value(i)->fontMetrics().horizontalAdvance(value(i)->text()));
        // The notes: all their lines in their labels, shown whole or scrolled to.
        auto noteShown = [&](int i) {
            ui::ValueLabel* v = value(i);
            // A widget placed in a QScrollArea becomes a child of its viewport, so the area itself
            // is two parents up. The cast gives null for a note that is not in such a box, and the
            // check then fails.
            auto* box = qobject_cast<QScrollArea*>(v->parentWidget()->parentWidget());
            if (!box || v->isElided()) return false;
            const int shown = box->viewport()->height();
                // Passes when the box is as tall as the note, or when its scroll bar is visible
                // and reaches the end: a note 200 pixels high in a 120 pixel box needs a maximum
                // of at least 80.
                return shown >= v->height() ||
                   (box->verticalScrollBar()->isVisibleTo(box) && box->verticalScrollBar()->maximum() >= v->height() - shown);
        };
        QVERIFY(noteShown(16));
        // The work notes are on another page, so that page has to be brought up and laid out
        // before their sizes mean anything.
        w.SSTab1->setTab(1);
        QCoreApplication::processEvents();
        w.grab();
        QVERIFY(noteShown(21));
        QVERIFY(noteShown(26));
    }

    // Opened over the repair or the unpaid list with no place saved, on a small, the
    // smallest usual and a large screen, with the widest values: on every page each
    // value shows whole, or the page scrolls down to it; the page is as wide as the
    // window, nothing on it reached by scrolling sideways; no line is cut in half, none
    // begins with a sound mark; the window stays clear of the band titles through every
    // change of tab.
    void everyValueWholeOrScrolledTo_data() { testsupport::infoWindowScreensData("repairs", "unpaid"); }
    void everyValueWholeOrScrolledTo() {
        QFETCH(QSize, screenSize);
        QFETCH(int, list);
        const QString customer = "株式会社山田商事ホールディングス東京本社営業本部第一営業部門";
        const QString address = "〒100-0005 東京都千代田区丸の内一丁目1番1号 山田ビルディング12階 営業本部受付";
        const QString lines = "電源を入れると数秒後に画面が消える。\nファンが高速で回り続ける。\n落下の跡あり（本体右下）。\n"
                              "データの保存は不要とのこと。";
        // A serial number of 50 characters in groups, as copied from a label.
        const QString serial = "SN-2026-0158-ABCD-EFGH-1234-5678-90AB-CDEF-0000-12";
        // These two guards keep the sample values at the lengths the test is about.
        QCOMPARE(customer.size(), 30);
        QCOMPARE(serial.size(), 50);
        QStringList rows{repair({1, customer, "株式会社山田商事ホールディングス 東京本社営業本部"}),
                         "UPDATE 修理 SET 自宅TEL = '090-9999-0000', 会社TEL = '03-9999-0000(代)', 自宅住所 = '" + address +
                             "', 会社住所 = '" + address + "', 受付番号 = '2026-000158', 受付者 = '勅使河原 三郎左衛門', "
                             "担当者 = '勅使河原 三郎左衛門', メーカー名 = 'ＡＢＣ電機株式会社 サービス部', "
                             "品名 = 'ノートパソコン 15.6型 フルHD 業務用モデル（法人向け）', 型番 = 'LCD-156FHD-N01-JP-2026-BLK', "
                             "シリアル = '" + serial + "', 付属品 = 'ACアダプター、マウス、キャリングケース、保証書', "
                             "故障内容 = '" + lines + "', 処置内容 = '" + lines + "', 備考 = '" + lines + "'"};
        // One parts line alone, so the totals row repeats its amounts; that is why the last check
        // expects 99999999 in the totals.
        rows << line(1, 1, "液晶パネル 15.6型 フルHD ノングレア", 12345678, 23456789, 99999999)
             << item(1, "保守契約番号", 1, "する") << content(1, 1, "HSK-2024-000158（年間保守・部品代込み）");
        Shop shop;
        care& c = openShop(shop, rows);
        QScreen* screen = testsupport::screenOfSize(screenSize);
        QVERIFY(screen);
        QVERIFY(testsupport::showOn(c, screen));
        showFrame(c, list);
        // Lets the list and its bands settle in their final places first, since the window's
        // position is checked against them.
        QCoreApplication::processEvents();
        johocare& w = openOn(c, list, 1);
        QVERIFY(w.isVisible());
        QCOMPARE(w.CareText[3]->text(), customer);
        QCOMPARE(w.CareText[12]->text(), serial);
        // Besides the window and its tabs, the check gets the list it was opened from and the band
        // titles it must keep clear of, so the band has to match the list.
        testsupport::checkEveryTab(&w, w.SSTab1, screen, c.recordList(list),
                                   {list == 0 ? c.lblCahaikei : c.lblMihaikei, c.lblRohaikei});
        QCOMPARE(w.ListView3->item(w.ListView3->count()).subItem(5), QString("99999999"));
    }

    // Typical widest values at the window's default size first, then one very long company name at
    // the smallest size. The first part allows no cut at all; the second allows wrapping and
    // scrolling but still no cut.
    void widestValuesShowWholeAndTheWindowResizes() {
        Shop shop;
        QStringList rows{repair({1, "山田 太郎兵衛", "山田商事株式会社", "2026/12/14(月)"}),
                         "UPDATE 修理 SET 自宅TEL = '03-9999-0000(代)', 会社TEL = '03-9999-0000(代)', 受付番号 = '9999999', "
                         "メーカー名 = 'ＡＢＣ電機株式会社', 品名 = 'ノートパソコン', 型番 = 'ABC-1234-5678X', "
                         "シリアル = 'SN0123456789', 受付者 = '山田 太郎', 担当者 = '山田 太郎兵衛'"};
        care& c = openShop(shop, rows);
        johocare& w = openOn(c, 0, 1);
        QVERIFY(w.isVisible());
        QVERIFY(w.minimumSize() != w.maximumSize());  // the person can resize it
        // Indexes of first-page values that have to fit; the addresses and the fault note are left
        // to the tests with longer texts.
        const QList<int> firstTab{25, 22, 0, 1, 17, 2, 3, 4, 6, 7, 9, 10, 11, 12, 14, 15};
        w.grab();
        for (int i : firstTab) {
            auto* v = qobject_cast<ui::ValueLabel*>(w.CareText[static_cast<size_t>(i)]);
            QVERIFY(v);
            QVERIFY2(!v->isElided(), qPrintable(v->text()));
            // A value shown whole has no tooltip here, so one that appears would mean that the
            // label thinks its text is cut.
            QVERIFY(v->toolTip().isEmpty());
        }
        w.SSTab1->setTab(1);
        w.grab();
        for (int i : {19, 20, 24, 18})
            QVERIFY2(!qobject_cast<ui::ValueLabel*>(w.CareText[static_cast<size_t>(i)])->isElided(),
                     qPrintable(w.CareText[static_cast<size_t>(i)]->text()));
        // Made as small as it goes, no value is cut: the names take further lines and the
        // page scrolls to what the window no longer shows.
        w.SSTab1->setTab(0);
        // The long name goes straight into the label and not through the file, so just the layout
        // is under test from here on.
        const QString longName = "山田商事株式会社 東京本社 営業本部 第一営業部 第二課";
        w.CareText[6]->setText(longName);
        w.resize(w.minimumSize());
        QCoreApplication::processEvents();
        w.grab();
        auto* company = qobject_cast<ui::ValueLabel*>(w.CareText[6]);
        QCOMPARE(company->text(), longName);
        // Taller than two lines of text, which shows that the name wrapped instead of being cut or
        // widening the window.
        QVERIFY(company->height() > company->fontMetrics().height() * 2);
        // The page sits in a scroll area, again two parents up. Its bar has to be visible, as the
        // smallest window cannot hold the whole page.
        auto* page = qobject_cast<QScrollArea*>(w.pages[0]->parentWidget()->parentWidget());
        QVERIFY(page && page->verticalScrollBar()->isVisibleTo(page));
        testsupport::checkValuesWholeOrReachable(&w, "made small");
    }

    // The parts tab at the window's default size: names and part numbers share what the
    // eight-digit amounts leave; every amount (仕切 last) shows whole with no sideways scrolling.
    void partsTabShowsTheAmountsWhole() {
        Shop shop;
        QStringList rows{repair({1, "山田 太郎兵衛", "山田商事株式会社"})};
        rows << line(1, 1, "液晶パネル 15.6型 フルHD", 12345678, 23456789, 34567890)
             << line(1, 2, "ACアダプター 65W", 99999999, 99999999, 99999999)
             << "UPDATE 修理詳細 SET 部番 = 'LCD-156FHD-N01' WHERE 詳細ID = 1";
        care& c = openShop(shop, rows);
        johocare& w = openOn(c, 0, 1);
        w.SSTab1->setTab(1);
        w.grab();
        ui::ListView* list = w.ListView3;
        QCOMPARE(list->count(), 3);  // two lines and their totals
        // 34567890 + 99999999 = 134567889: the total has nine digits, one more than any line, so
        // it is the widest amount that the column must hold.
        QCOMPARE(list->item(3).subItem(5), QString("134567889"));
        for (int row = 1; row <= 3; ++row)
            for (int col : {1, 4, 5, 6})
                QVERIFY2(testsupport::showsWhole(list, row, col), qPrintable(list->columnText(col) + " " + list->item(row).subItem(col - 1)));
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        const QHeaderView* h = list->header();
        // Header sections count from 0, so section 5 is the sixth column, 仕切. Its right edge must
        // meet the viewport's edge exactly: a gap would waste width and an overlap would bring
        // sideways scrolling.
        QCOMPARE(h->sectionPosition(5) + h->sectionSize(5), list->viewport()->width());
        // Widened, the name and the part number take the width.
        const int name = h->sectionSize(1), part = h->sectionSize(2), amount = h->sectionSize(5);
        w.resize(w.width() + 300, w.height());
        w.grab();
        QCOMPARE(h->sectionSize(5), amount);
        // Of the 300 pixels added, the two text columns together must take all but 8 at most,
        // while the amount column keeps its width. Their texts, not checked at the default size,
        // have to fit after this.
        QVERIFY(h->sectionSize(1) + h->sectionSize(2) >= name + part + 300 - 8);
        QVERIFY(testsupport::showsWhole(list, 1, 2));
        QVERIFY(testsupport::showsWhole(list, 1, 3));
    }

    void opensAtItsPlaceOrOverTheList_data() { testsupport::infoWindowPlaceData(); }
    void opensAtItsPlaceOrOverTheList() {
        QFETCH(int, left);
        QFETCH(int, top);
        Shop shop;
        care& c = openShop(shop, baseRows(), {QString("修理詳細横位置 = %1, 修理詳細縦位置 = %2").arg(left).arg(top)});
        c.show();
        // Both lists are tried with the same saved place, each with its own band title to keep
        // clear of.
        for (int list : {0, 1}) {
            showFrame(c, list);
            johocare& w = openOn(c, list, 1);
            QVERIFY(w.isVisible());
            testsupport::checkInfoWindowPlace(&w, &c, c.Toolbar1, c.recordList(list), left, top,
                                              {list == 0 ? c.lblCahaikei : c.lblMihaikei, c.lblRohaikei});
            // Unloaded so that the second round opens a new window and places it afresh instead of
            // finding the first one still open.
            w.unload();
            QCoreApplication::processEvents();
        }
    }

    // Opens through the menu entry, so neither the 詳細 box nor the timer plays a part, and the
    // selected row alone decides the repair.
    void opensFromTheUnpaidListOnItsPage() {
        Shop shop;
        care& c = openPaged(shop, 1);
        QCOMPARE(Module3::MisyuPageSize, 6L);
        // Paging the unpaid list must leave the repair list's own option as it was.
        QVERIFY(c.optCare[0]->isChecked());
        // Page 3 holds the last three of the fifteen repairs, so row 2 exists there. A window that
        // took row 2 of the first page would show another customer and fail below.
        c.HScroll2->setValue(3);
        c.ListView2->item(2).setSelected();
        c.MenuCareHyouzi->trigger();
        QVERIFY(johocare::loaded() && johocare::instance().isVisible());
        johocare& w = johocare::instance();
        QCOMPARE(w.CareText[3]->text(), c.ListView2->selectedItem().subItem(3));
        QCOMPARE(w.Tag.section('-', 2), c.ListView2->selectedItem().key().section('-', 2, 2));
    }

    // The free-item editor opened from the window closes (by Escape, by 追加), with or
    // without a click on the greyed repair window while it was open; the window manager
    // then activates the repair window by itself. The information window stays until the
    // person clicks in the repair window.
    void theWindowStaysAfterItsEditorCloses_data() {
        QTest::addColumn<QString>("close");
        QTest::addColumn<bool>("greyClick");
        QTest::newRow("Escape") << "Escape" << false;
        QTest::newRow("Escape, after a click on the greyed window") << "Escape" << true;
        QTest::newRow("追加") << "追加" << false;
        QTest::newRow("追加, after a click on the greyed window") << "追加" << true;
    }
    void theWindowStaysAfterItsEditorCloses() {
        QFETCH(QString, close);
        QFETCH(bool, greyClick);
        // Handling one event may post others, hence several rounds. Deferred deletions are sent
        // explicitly, because processEvents() called from a test does not by itself deliver them.
        auto settle = [] {
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        auto makeActive = [&](QWidget& w) {
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            settle();
        };
        Shop shop;
        care& c = openShop(shop);
        // The test clock must be in use before the windows start any timer, or advancing it later
        // would not reach them.
        ui::testing::useTestClock();
        makeActive(c);
        johocare& w = openOn(c, 0, 1);
        c.chksyosai[0]->setChecked(false);  // a later click on the list opens nothing
        makeActive(w);
        // Row 3 is 型, for which repair 1 has no text, so the editor opens to add one.
        doubleClick(w.ListView4, 3);
        QVERIFY(upcnaiyo::loaded());
        upcnaiyo& e = upcnaiyo::instance();
        // While the editor is open both windows behind it are disabled; its closing has to enable
        // them again.
        QVERIFY(!c.isEnabled() && !w.isEnabled());
        makeActive(e);
        if (greyClick) {
            click(c.ListView1, 1);
            c.activateWindow();
            settle();
            // The click and the activation on the disabled window must not take the focus away
            // from the editor.
            QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&e));
        }
        if (close == "Escape") {
            QTest::keyClick(e.naiyo, Qt::Key_Escape);
        } else {
            e.naiyo->setFocus();
            QTest::keyClicks(e.naiyo, "ab");
            QTest::mouseClick(e.Command1, Qt::LeftButton);
        }
        QVERIFY(!upcnaiyo::loaded());
        settle();
        // After the editor goes, the information window is the active one, not the repair window
        // from which it was opened.
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&w));

        // The window manager's own activation of the repair window, and its later answers.
        c.activateWindow();
        settle();
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&c));
        // Moves the clock on by 6 seconds, so that anything put off by a timer has had its turn
        // before the window is checked.
        ui::testing::advanceClock(6000);
        settle();
        QVERIFY(johocare::loaded());
        QVERIFY(w.isVisible());
        // Escape leaves the item empty; 追加 has put the typed text into the list without reopening
        // the window.
        QCOMPARE(w.ListView4->item(3).subItem(1), close == "Escape" ? QString() : QString("ab"));

        // The person's click in the repair window: the information window goes.
        click(c.ListView1, 1);
        settle();
        QVERIFY(!johocare::loaded());
    }

    void activatingTheRepairWindowClosesIt() {
        Shop shop;
        care& c = openShop(shop);
        openOn(c, 0, 1);
        // The activation is sent as a bare event, with no editor closed just before it. In that
        // plain case the information window goes, unlike in the test above.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&c, &activate);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!johocare::loaded());
    }

    void keysCloseTheWindow_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<bool>("search");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << false << false;
        QTest::newRow("Down") << int(Qt::Key_Down) << 0 << false << false;
        // F6 closes the window and opens the search; with Shift the search opens as well, but the
        // window stays.
        QTest::newRow("F6") << int(Qt::Key_F6) << 0 << false << true;
        QTest::newRow("Shift+F6") << int(Qt::Key_F6) << int(Qt::ShiftModifier) << true << true;
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << true << false;
    }
    void keysCloseTheWindow() {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(bool, stays);
        QFETCH(bool, search);
        Shop shop;
        care& c = openShop(shop);
        // The search window is modal and would hold up the key press for good, so a handler
        // unloads it as soon as it appears.
        ui::testing::onEveryModal<csearch>([](csearch& s) { s.unload(); });
        johocare& w = openOn(c, 0, 1);
        press(w.SSTab1->tabBar(), Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(johocare::loaded(), stays);
        QCOMPARE(ui::testing::modalForms().contains("csearch"), search);
    }

    void fieldMenuCopiesAndSavesThePosition() {
        Shop shop;
        care& c = openShop(shop);
        johocare& w = openOn(c, 0, 1);
        // The two spaces are meant: the field's label is "品名 " with a space of its own, and the
        // menu text adds another before の. The choice has to match the entry exactly.
        ui::testing::setNextMenuChoices({"品名  の内容をコピー"});
        QTest::mouseClick(w.CareText[10], Qt::RightButton);
        QCOMPARE(ui::testing::popups().back().menuName, QString("CareJohoCopy"));
        QCOMPARE(ui::clipboardText(), QString("品1"));
        ui::testing::setNextMenuChoices({"受付日 の内容をコピー"});
        QTest::mouseClick(w.CareText[2], Qt::RightButton);
        // What is copied is the text on show, not the stored 2024/01/05(金).
        QCOMPARE(ui::clipboardText(), QString("2024年01月05日 金曜日"));

        // At 15 twips a pixel, (200, 120) is saved as 3000 and 1800. The last check makes sure
        // that the settings held in memory follow the file, so the next opening uses the new place
        // without reloading them.
        w.move(200, 120);
        ui::testing::setNextMenuChoices({"位置保存"});
        ui::testing::setNextAnswers({ui::Yes});
        QTest::mouseClick(w.CareText[3], Qt::RightButton);
        QCOMPARE(ui::testing::messages().back().prompt, QString("現在の表示位置を保存しますか？"));
        QCOMPARE(ui::testing::messages().back().style, ui::YesNo + ui::Question);
        QCOMPARE(cwin::cell("SELECT * FROM 設定 WHERE 設定ID = 1", "修理詳細横位置").toInt(), 3000);
        QCOMPARE(cwin::cell("SELECT * FROM 設定 WHERE 設定ID = 1", "修理詳細縦位置").toInt(), 1800);
        QCOMPARE(Module3::CareSettei[33], 1800);
    }

    // ---- free items

    void freeItemsListEveryTemplate() {
        Shop shop;
        care& c = openShop(shop);
        johocare& w = openOn(c, 0, 1);
        QCOMPARE(column(w.ListView4, 0), QStringList({"色", "隠し", "型"}));
        // An item not shown for everyday use is listed without the repair's text.
        QCOMPARE(column(w.ListView4, 1), QStringList({"赤", "", ""}));
        // The key's length tells whether a text was loaded for the item: four parts with one, two
        // without. The hidden item has two although the file holds a text for it.
        QCOMPARE(w.ListView4->item(1).key().split('-').size(), 4);
        QCOMPARE(w.ListView4->item(2).key().split('-').size(), 2);
        QCOMPARE(cwin::colours(w.ListView4), QList<int>({0, 9, 0}));
    }

    // The list gives no sign that the hidden item has a text, so the editor must look it up in the
    // file. If it trusted the list it would offer 追加 and insert a second row; the count of 1 rules
    // that out.
    void aHiddenItemWithATextIsChangedNotDoubled() {
        Shop shop;
        care& c = openShop(shop);
        johocare& w = openOn(c, 0, 1);
        doubleClick(w.ListView4, 2);
        QVERIFY(upcnaiyo::loaded());
        upcnaiyo& e = upcnaiyo::instance();
        QCOMPARE(e.Label->text(), QString("隠し の項目内容を編集"));
        QCOMPARE(e.Command1->text(), QString("変　更"));
        QCOMPARE(e.naiyo->text(), QString("見えない"));
        e.naiyo->setText("見える");
        e.Command1->click();
        QCOMPARE(count("項目内容 WHERE 修理ID = 1 AND 項目ID = 2"), 1);
        QCOMPARE(cwin::cell("SELECT * FROM 項目内容 WHERE 修理ID = 1 AND 項目ID = 2", "項目内容").toString(),
                 QString("見える"));
        QVERIFY(touched(1));
    }

    void aTextAddedAfterSteppingGoesToTheRepairOnShow() {
        Shop shop;
        care& c = openShop(shop);
        // The ids are read from the list, so the test does not depend on the order in which it
        // sorts the two repairs.
        auto idAt = [&c](int row) { return c.ListView1->item(row).key().section('-', 2, 2).toInt(); };
        const int first = idAt(1), second = idAt(2);
        johocare& w = openOn(c, 0, first);
        press(w.SSTab1->tabBar(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(cwin::selectedRow(c.ListView1), 2);
        QCOMPARE(w.caption(), second == 1 ? QString("会社A") : QString("客B"));
        // Items 2 and 3 are empty for both repairs, so just the first text tells which one has
        // been loaded.
        QCOMPARE(column(w.ListView4, 1), QStringList({second == 1 ? "赤" : "青", "", ""}));
        doubleClick(w.ListView4, 3);
        upcnaiyo& e = upcnaiyo::instance();
        QCOMPARE(e.Command1->text(), QString("追　加"));
        QVERIFY(!c.isEnabled() && !w.isEnabled());
        e.naiyo->setText("丸");
        e.Command1->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!upcnaiyo::loaded());
        QVERIFY(c.isEnabled() && w.isEnabled());
        // Condition 修理ID <> 0 leaves out the template, so the row found is the new text. It must
        // carry the id of the repair stepped to, not of the one the window was opened on.
        QCOMPARE(cwin::cell("SELECT * FROM 項目内容 WHERE 項目ID = 3 AND 修理ID <> 0", "修理ID").toInt(), second);
        QCOMPARE(count("項目内容 WHERE 項目ID = 3"), 2);
        QVERIFY(touched(second));
        QVERIFY(!touched(first));
        QCOMPARE(w.ListView4->item(3).subItem(1), QString("丸"));
    }

    void aFailedInsertKeepsTheEditorAndStampsNothing() {
        Shop shop;
        care& c = openShop(shop);
        johocare& w = openOn(c, 0, 1);
        char* err = nullptr;
        // A TEMP trigger lives in the connection that created it, so it is made on the repair
        // window's own connection, through which the editor saves. RAISE(ABORT) makes the insert
        // fail like a real database error and changes nothing lasting in the file.
        QCOMPARE(sqlite3_exec(Module3::CareCn->handle(),
                              "CREATE TEMP TRIGGER refuse BEFORE INSERT ON 項目内容 BEGIN SELECT RAISE(ABORT, 'refused'); END",
                              nullptr, nullptr, &err),
                 SQLITE_OK);
        doubleClick(w.ListView4, 3);
        upcnaiyo& e = upcnaiyo::instance();
        e.naiyo->setText("大");
        e.Command1->click();
        QCOMPARE(ui::testing::messages().size(), size_t(1));  // the failure's description
        QVERIFY(upcnaiyo::loaded());
        QCOMPARE(e.naiyo->text(), QString("大"));
        QVERIFY(!touched(1));
        // Just the template row is left: the refused text was not stored under any repair.
        QCOMPARE(count("項目内容 WHERE 項目ID = 3"), 1);
    }

    void changingAndEmptyingAText() {
        Shop shop;
        care& c = openShop(shop);
        johocare& w = openOn(c, 0, 1);
        // The row's own id is kept so that the next check can show the change was made in that
        // row, not by deleting it and inserting another.
        const qint64 row = cwin::cell("SELECT * FROM 項目内容 WHERE 修理ID = 1 AND 項目ID = 1", "項目内容更新ID").toInt();
        doubleClick(w.ListView4, 1);
        upcnaiyo& e = upcnaiyo::instance();
        QCOMPARE(e.Command2->text(), QString("削　除"));
        e.naiyo->setText("朱");
        e.Command1->click();
        QCOMPARE(cwin::cell("SELECT * FROM 項目内容 WHERE 項目内容更新ID = " + QString::number(row), "項目内容").toString(),
                 QString("朱"));
        QVERIFY(touched(1));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Emptied: the delete question; OK removes the text and the item shows empty.
        doubleClick(w.ListView4, 1);
        upcnaiyo& f = upcnaiyo::instance();
        // Saving an empty text counts as a request to delete, and 変更 then asks first; the answer
        // has to be queued before the click.
        f.naiyo->clear();
        ui::testing::setNextAnswers({ui::Ok});
        f.Command1->click();
        QCOMPARE(ui::testing::messages().back().prompt, QString("項目内容は空白禁止です。削除でよろしいてすか？"));
        QCOMPARE(count("項目内容 WHERE 修理ID = 1 AND 項目ID = 1"), 0);
        QCOMPARE(w.ListView4->item(1).subItem(1), QString());
        // With the text gone the key is back to two parts, so a later edit of this item would add
        // a text again.
        QCOMPARE(w.ListView4->item(1).key().split('-').size(), 2);
    }

    // ---- linked files

    void linkingOpeningAndUnlinking() {
        QTemporaryDir dir;
        const QString file = dir.filePath("見積 書.xlsx");
        makeFile(file);
        Shop shop;
        care& c = openShop(shop);
        johocare& w = openOn(c, 0, 1);
        w.SSTab1->setTab(2);
        ui::testing::setNextFiles({{file}});
        w.Command4->click();
        QCOMPARE(column(w.ListView6, 0), QStringList({"見積 書.xlsx"}));
        QCOMPARE(column(w.ListView6, 1), QStringList({file}));
        // A new link uses a single number for 修理関連ID and 修理関連更新ID, and 最新発番 records it as the last
        // one given out.
        QCOMPARE(cwin::cell("SELECT * FROM 修理関連ファイル", "修理関連ID"), cwin::cell("SELECT * FROM 修理関連ファイル", "修理関連更新ID"));
        QCOMPARE(cwin::cell("SELECT * FROM 最新発番", "修理関連"), cwin::cell("SELECT * FROM 修理関連ファイル", "修理関連更新ID"));
        QCOMPARE(cwin::cell("SELECT * FROM 修理関連ファイル", "修理ID").toInt(), 1);
        QVERIFY(touched(1));
        // The path goes to the desktop as it is, spaces and all.
        doubleClick(w.ListView6, 1);
        QCOMPARE(ui::testing::shellTargets(), QStringList({file}));

        // キャンセル keeps the link; a link changed meanwhile is kept when the person declines.
        QVERIFY(w.Command5->isEnabled());
        QString asked;
        // The handler runs while the question is open, the one moment when both windows can be
        // seen to be disabled.
        ui::testing::onModal<msgboxf>([&](msgboxf& b) {
            asked = b.Label->text();
            QVERIFY(!c.isEnabled() && !w.isEnabled());
            b.Command2->click();
        });
        w.Command5->click();
        QCOMPARE(asked, QString("見積 書.xlsx ショートカットを削除しますか？"));
        QCOMPARE(w.ListView6->count(), 1);
        QVERIFY(c.isEnabled() && w.isEnabled());
        // Changes the link's stamp behind the window's back, so it no longer matches the one the
        // list was filled with. Confirming the deletion then brings a second question, and its No
        // keeps the link.
        Module3::CareCn->execute("UPDATE 修理関連ファイル SET 更新日時 = #2030/01/01 00:00:00#");
        ui::testing::onModal<msgboxf>([](msgboxf& b) { b.Command1->click(); });
        ui::testing::setNextAnswers({ui::No});
        w.Command5->click();
        QCOMPARE(count("修理関連ファイル"), 1);
        QVERIFY(c.isEnabled() && w.isEnabled());
        // OK removes the link, never the file.
        w.ListView6->item(1).setSelected();
        click(w.ListView6, 1, 1);
        ui::testing::onModal<msgboxf>([](msgboxf& b) { b.Command1->click(); });
        ui::testing::setNextAnswers({ui::Yes});
        w.Command5->click();
        QCOMPARE(count("修理関連ファイル"), 0);
        QCOMPARE(w.ListView6->count(), 0);
        QVERIFY(QFile::exists(file));
        QVERIFY(!w.Command5->isEnabled());
    }

    // A path longer than the link table's 場所 is refused with a message saying so;
    // nothing is linked, numbered or stamped.
    void aPathTooLongForTheLinkListIsRefused() {
        // 5 characters of /tmp/, 987 letters and the 8 of /見積.xlsx make 1000, far over the 255
        // allowed. No such file has to exist, as the path is refused for its length.
        const QString path = "/tmp/" + QString(987, 'd') + "/見積.xlsx";
        QCOMPARE(path.size(), 1000);
        Shop shop;
        care& c = openShop(shop);
        johocare& w = openOn(c, 0, 1);
        w.SSTab1->setTab(2);
        ui::testing::setNextFiles({{path}});
        w.Command4->click();
        QCOMPARE(prompts(), QStringList{"ファイルの場所が長すぎるため、関連ファイルに登録できません。\n"
                                        "関連ファイルの場所は 255 文字までです（このファイルの場所は 1000 文字）。\n見積.xlsx"});
        QCOMPARE(ui::testing::messages()[0].style, int(ui::Exclamation));
        QCOMPARE(count("修理関連ファイル"), 0);
        QCOMPARE(w.ListView6->count(), 0);
        QCOMPARE(cwin::cell("SELECT * FROM 最新発番", "修理関連").toInt(), 0);
        QVERIFY(!touched(1));
    }

    void droppedFilesAreLinkedFoldersSkipped() {
        QTemporaryDir dir;
        const QString a = dir.filePath("写真.jpeg"), b = dir.filePath("README");
        makeFile(a);
        makeFile(b);
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        Shop shop;
        care& c = openShop(shop);
        johocare& w = openOn(c, 0, 2);
        // Kept from before the drop because linking a file may move 最近更新日時 but not 更新日時, which the
        // list's key carries. If both moved, the next edit from the list would look like a
        // conflict.
        const QString stamp = common::stampText(repairValue(2, "更新日時"));
        w.SSTab1->setTab(2);
        // The folder stands between the two files, so the check also shows that skipping it does
        // not stop the rest.
        drop(w.ListView6, {a, dir.filePath("folder"), b});
        QCOMPARE(column(w.ListView6, 0), QStringList({"写真.jpeg", "README"}));
        QCOMPARE(count("修理関連ファイル WHERE 修理ID = 2 AND 修理関連識別ID = 0"), 2);
        QVERIFY(touched(2));
        QVERIFY(!touched(1));
        QCOMPARE(common::stampText(repairValue(2, "更新日時")), stamp);
        // The repair window's list key still passes the update check.
        QCOMPARE(c.ListView1->item(rowOf(c.ListView1, 2)).key().section('-', 3), stamp);
    }

    // ---- stepping through the repair window's lists

    void steppingAcrossPages_data() {
        // Pages and rows count from 1, on pages of 6, 6 and 3 rows. Ctrl and Alt with an arrow
        // move by one row and cross page borders; Shift moves by a page and keeps the row number
        // where it can.
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("expPage");
        QTest::addColumn<int>("expRow");
        const int up = Qt::Key_Up, down = Qt::Key_Down, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier,
                  alt = Qt::AltModifier;
        QTest::newRow("Ctrl+Down last of page 1") << 0 << 1 << 6 << down << ctrl << 2 << 1;
        // At the last row of the last page there is nowhere to go, so both the page and the row
        // stay.
        QTest::newRow("Ctrl+Down last of last page") << 0 << 3 << 3 << down << ctrl << 3 << 3;
        QTest::newRow("Ctrl+Up first of page 2") << 0 << 2 << 1 << up << ctrl << 1 << 6;
        QTest::newRow("Ctrl+Up first of page 1") << 0 << 1 << 1 << up << ctrl << 1 << 1;
        QTest::newRow("Alt+Down inside") << 0 << 1 << 2 << down << alt << 1 << 3;
        // Page 3 has just three rows, so row 5 of page 2 lands on the last of them, row 3.
        QTest::newRow("Shift+Down row 5 onto short page") << 0 << 2 << 5 << down << shift << 3 << 3;
        QTest::newRow("Shift+Up row 5") << 0 << 3 << 2 << up << shift << 2 << 2;
        QTest::newRow("unpaid Ctrl+Down last of page 1") << 1 << 1 << 6 << down << ctrl << 2 << 1;
        QTest::newRow("unpaid Ctrl+Up first of page 3") << 1 << 3 << 1 << up << ctrl << 2 << 6;
        QTest::newRow("unpaid Shift+Down") << 1 << 1 << 4 << down << shift << 2 << 4;
    }
    void steppingAcrossPages() {
        QFETCH(int, list);
        QFETCH(int, page);
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, expPage);
        QFETCH(int, expRow);
        Shop shop;
        care& c = openPaged(shop, list);
        ui::ListView* lv = c.recordList(list);
        ui::ScrollBar* sb = list == 0 ? c.HScroll1 : c.HScroll2;
        sb->setValue(page);
        // Read after the page is set, because the list holds the rows of the current page alone.
        const int id = lv->item(row).key().section('-', 2, 2).toInt();
        johocare& w = openOn(c, list, id);
        // Stepping is started from the second tab to show, at the end, that loading another repair
        // does not jump back to the first.
        w.SSTab1->setTab(1);
        press(w.SSTab1->tabBar(), Qt::Key(key), Qt::KeyboardModifiers(mods));
        QVERIFY(johocare::loaded());
        QCOMPARE(sb->value(), expPage);
        QCOMPARE(c.lblCagen[static_cast<size_t>(list)]->text(), QString("現在:%1").arg(expPage));
        QCOMPARE(cwin::selectedRow(lv), expRow);
        const ui::ListItem sel = lv->selectedItem();
        QCOMPARE(w.caption(), sel.subItem(4));
        QCOMPARE(w.Tag.section('-', 2), sel.key().section('-', 2, 2));
        QCOMPARE(w.CareText[19]->text(), "No" + sel.key().section('-', 2, 2));
        // The repair window follows as well: its log title has to name the newly selected repair,
        // or the log would seem to belong to another one.
        QCOMPARE(c.lblRohyozi->text(), sel.subItem(4) + " のログ");
        QCOMPARE(w.SSTab1->tab(), 1);
    }

    // With the list not split into pages, Shift+Up has no page to go to. The selection stays, and
    // the information window is left as it is.
    void aPageStepOnAWholeListMovesNothing() {
        Shop shop;
        care& c = openShop(shop);
        johocare& w = openOn(c, 0, 2);
        // Marks that a reload would overwrite: the dash must survive, while the log title below is
        // expected to be written again even though nothing moved.
        w.CareText[3]->setText("-");
        c.lblRohyozi->setText("ログ");
        press(w.SSTab1->tabBar(), Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(c.ListView1->selectedItem().key().section('-', 2, 2), QString("2"));
        QCOMPARE(w.CareText[3]->text(), QString("-"));  // not reloaded
        QCOMPARE(c.lblRohyozi->text(), QString("客B のログ"));
    }
};

// The class is declared in this .cpp, so the moc output has to be included at the end, after the
// class is complete; without it the Q_OBJECT parts would not link.
VARLO_TEST(JohoCareTest)
#include "johocare_test.moc"
