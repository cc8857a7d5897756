// The repair editor as a person uses it from the repair window: adding, changing
// and deleting repairs, the page guard and continuous entry, the parts lines with
// their totals and their editor (with the parts master search), and the customer
// look-up; checked by what the person sees and what the repair file holds.
#include <QApplication>
#include <QClipboard>
#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QWindow>

#include "common/recordeditor.h"
#include "customer/window/module2_core.h"
#include "platform/ui/clock.h"
#include "platform/ui/keys.h"
#include "platform/ui/shell.h"
#include "platform/ui/msgbox.h"
#include "repair/records/module3_care.h"
#include "repair/records/upcare.h"
#include "repair/records/upcrog.h"
#include "repair/records/upcsearch1.h"
#include "repair/records/upcsearch2.h"
#include "repair/window/care_trees.h"
#include "shell/info.h"
#include "repair/window/care_fixture.h"
#include "support/focuswatch.h"
#include "support/listview.h"
#include "support/dropdown.h"
#include "support/testmain.h"
#include "support/windowtables.h"

using cwin::Shop;

namespace {

// The text that the seeded stamp cwin::kStamp reads back as. Tests compare 更新日時 with it to tell
// whether a step rewrote a repair's own stamp or left it alone.
const QString kStampText = "2024/01/02 3:04:05";

// The prompts of the message boxes recorded since the last ui::testing::reset(), in the order
// shown. The list keeps growing within a test, so a later count still includes earlier boxes
// unless the test resets in between.
QStringList prompts() {
    QStringList p;
    for (const auto& m : ui::testing::messages()) p << m.prompt;
    return p;
}

// Climbs from the focus widget to the nearest ancestor with a name of its own, passing over
// unnamed widgets and Qt's internal "qt_" ones. Focus in the inner line edit of an editable combo
// box is thus reported as the box, such as Combo13. The result is empty when no widget has the
// focus.
QString focused() {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) return w->objectName();
    return {};
}

// Sends each character as a key event of its own, so input filters see them one by one as they
// would from a keyboard. The key code is Key_unknown, leaving the text as the only content:
// commands such as Enter or Down have to be sent with keyClick instead.
void type(QWidget* w, const QString& text) {
    w->setFocus();
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Key presses and focus checks depend on the window being active, so this waits for the window
// system to confirm it. QVERIFY returns from this helper alone: after a failed wait the calling
// test is marked as failed but runs on.
void activate(QWidget& w) {
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Turns the list's row and column, both counted from 1, into a model index counted from 0: row 2,
// column 1 becomes index(1, 0). The point is in viewport coordinates, so mouse events that use it
// must go to viewport() and not to the list itself.
QPoint cell(ui::ListView* list, int row, int column) {
    return list->visualRect(list->model()->index(row - 1, column - 1)).center();
}
// A plain click comes first, so the row has been clicked once before the double click arrives, as
// it would be by hand. Column 2 by default is the name column of the repair editor's parts list.
void doubleClick(ui::ListView* list, int row, int column = 2) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell(list, row, column));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell(list, row, column));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cell(list, row, column));
}

// A repair row: 修理ID, origin, names, state, payment, totals, and readable flags.
QString repair(int id, int origin, const QString& customer, const QString& company, const QString& paid = "未入",
               int shikiri = 300, int urine = 500) {
    // Each arg(x) fills every place of the lowest marker left, so %1 puts the id into the maker,
    // product, serial, number and staff texts at once: id 1 gives S-1 and 受付1. The 見積納期 value ' 0
    // 1' holds the list positions of Combo8 and Combo9, so such a repair opens with 必要 and 不必要.
    return QString("INSERT INTO 修理 (修理ID, 修理識別ID, 状況, 区分, 受付日, お客様名, 会社名, メーカー名, 品名, "
                   "シリアル, 見積納期, 受付番号, 担当者, 仕切, 売値, 入金, 有無償, 処置内容, S印字, 更新日時) VALUES "
                   "(%1, %2, '続行', '出張', '2024/01/05(金)', %3, %4, 'ﾒｰｶｰ%1', '品%1', 'S-%1', ' 0 1', "
                   "'受付%1', '担当%1', %5, %6, '%7', '有償', '交換', 1, %8)")
        .arg(id)
        .arg(origin)
        .arg(cwin::quoted(customer), cwin::quoted(company))
        .arg(shikiri)
        .arg(urine)
        .arg(paid, cwin::kStamp);
}

// A parts line belongs to a repair through both 修理ID and 詳細識別ID, so lines of two origins can share
// a repair number. The name goes between quotes as it stands, so it must hold no single quote.
// 詳細ID is 0 for every line made here.
QString line(int repairId, int origin, int order, const QString& name, int list, int sell, int trade) {
    return QString("INSERT INTO 修理詳細 (詳細ID, 詳細識別ID, 修理ID, 順位, 名称, 部番, 部品定価, 部品売値, 部品仕切, "
                   "更新日時) VALUES (0, %1, %2, %3, '%4', '', %5, %6, %7, %8)")
        .arg(origin)
        .arg(repairId)
        .arg(order)
        .arg(name)
        .arg(list)
        .arg(sell)
        .arg(trade)
        .arg(cwin::kStamp);
}

// The argument is put straight after FROM, so it may be a bare table name or a table with its
// WHERE clause, as in "修理 WHERE 修理識別ID = 7".
qint64 count(const QString& tableAndWhere) {
    return cwin::cell("SELECT count(*) as n FROM " + tableAndWhere, "n").toInt();
}

// Looks the repair up by number and origin together, because 修理ID alone is not unique: the
// deletion test holds repair 1 of origin 0 beside repair 1 of origin 7.
db::Value repairValue(int id, const QString& column, int origin = 0) {
    return cwin::cell(QString("SELECT * FROM 修理 WHERE 修理ID = %1 AND 修理識別ID = %2").arg(id).arg(origin), column);
}

// The third part of a row's key, split at "-", is the repair number; the second is its origin.
// Returns the row counted from 1, or 0 when the repair is not listed, which tests use to show that
// it has left the list. With one number under two origins the first row found wins.
int rowOf(ui::ListView* list, int id) {
    for (int i = 1; i <= list->count(); ++i)
        if (list->item(i).key().split('-').value(2) == QString::number(id)) return i;
    return 0;
}

// Each entry of rows is one SQL statement for the new repair file. Order matters to callers that
// first insert a repair and then adjust it with an UPDATE in the same list.
care& openShop(Shop& shop, const QStringList& rows) {
    shop.add("本店");
    shop.addRepairFile("修理店", rows);
    return Shop::openRepair("修理店");
}

// Enter on repair `id` of the repair list (0) or the unpaid list (1).
void openRepair(care& c, int id, int list = 0) {
    c.showFrame(list);
    // The unpaid list is filled when its frame is brought up, as the tree does.
    if (list == 1) Module3::MisyuListClose(), Module3::MisyuListQuery(), Module3::MisyuListHyouzi();
    ui::ListView* lv = list == 0 ? c.ListView1 : c.ListView2;
    // The repair must be in the list on show. The repair list holds only repairs in progress at
    // first, so a test that needs a completed one has to widen the list beforehand; otherwise
    // rowOf gives 0, which is no row.
    lv->item(rowOf(lv, id)).setSelected();
    QTest::keyClick(lv, Qt::Key_Return);
}

// Handles what is waiting, and what that brought about: an activation the program asks
// for comes back from the window system as an event of its own.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// sub 0 is the row's own text and higher numbers are its sub-items, so sub is one less than the
// column number that cell() takes. In the parts list the last entry is that of the totals row.
QStringList column(ui::ListView* list, int sub) {
    QStringList out;
    for (int i = 1; i <= list->count(); ++i) out << (sub == 0 ? list->item(i).text() : list->item(i).subItem(sub));
    return out;
}

}  // namespace

class RepairEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each of its data rows. Comparing the whole
    // of prompts() with an expected list works only because the messages of the row before are
    // gone.
    void init() { ui::testing::reset(); }

    // ------------------------------------------------------------------ the repair

    void addFromEveryEntry_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("Shift+F5") << "key";
        QTest::newRow("toolbar 21") << "toolbar";
        QTest::newRow("pop-up 修理追加") << "menu";
    }
    // The three ways in must lead to the same blank form, so every check runs for each of them:
    // the starting values, the refusal, the smallest repair that can be saved, and that repair
    // opened again.
    void addFromEveryEntry() {
        QFETCH(QString, entry);
        Shop shop;
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A")});
        if (entry == "key") QTest::keyClick(c.ListView1, Qt::Key_F5, Qt::ShiftModifier);
        else if (entry == "toolbar") c.Toolbar1->click(21);
        else c.MenuCareListCareAdd->trigger();
        QVERIFY(upcare::loaded());
        upcare& f = upcare::instance();
        QCOMPARE(f.windowTitle(), QString("修理情報編集"));
        QCOMPARE(f.Label->text(), QString("新しい修理を追加する"));
        QCOMPARE(f.Command1->text(), QString("追　加"));
        QCOMPARE(f.Command2->text(), QString("初期化"));
        QVERIFY(f.chkrenzo->isEnabled() && !f.chkrenzo->isChecked());
        QVERIFY(f.chkcare->isChecked());
        // The repair window is disabled for as long as the editor is loaded and is enabled again
        // once it closes. Later tests check the pair together, as one without the other would
        // leave the person stuck.
        QVERIFY(!c.isEnabled());
        QCOMPARE(f.Combo11->currentText(), QString("続行"));
        QCOMPARE(f.Combo5->currentText(), QString("持込"));
        QCOMPARE(f.Combo8->currentText(), QString("必要"));
        QCOMPARE(f.Combo9->currentText(), QString("必要"));
        QCOMPARE(f.DTPicker8->value(), QDate::currentDate());
        QCOMPARE(f.DTPicker1->value(), QDate::currentDate());
        QCOMPARE(f.Combo6->count(), c.cboSiyo->count());
        QCOMPARE(f.Combo6->itemText(0), c.cboSiyo->itemText(0));

        // Neither name: refused, nothing written.
        f.Command1->click();
        // One of the two names is enough, but not having either is an error. The editor stays
        // open, and the count is still that of the one seeded repair.
        QCOMPARE(prompts(), QStringList{"お客様名・会社名はどちらか入力必要です。"});
        QCOMPARE(ui::testing::messages()[0].style, int(ui::Critical));
        QVERIFY(upcare::loaded());
        QCOMPARE(count("修理"), 1);

        // Only 会社名, 見積 不必要 and 納期 必要.
        common::setFieldText(f.CareText[3], "新会社");
        f.Combo8->setCurrentIndex(1);
        f.Command1->click();
        QVERIFY(!upcare::loaded());
        QVERIFY(c.isEnabled());
        QCOMPARE(prompts().size(), 1);
        const QString row = "SELECT * FROM 修理 WHERE 会社名 = '新会社'";
        // A new repair takes the row's own 修理更新ID as its 修理ID, under origin 0, and 最新発番 remembers
        // that number as the latest one given out. The three values must agree.
        const qint64 id = cwin::cell(row, "修理更新ID").toInt();
        QCOMPARE(cwin::cell(row, "修理ID").toInt(), id);
        QCOMPARE(cwin::cell(row, "修理識別ID").toInt(), 0);
        // These fields belong to page two, which cannot be reached before the repair exists. They
        // are stored as empty text, and the amounts as 0.
        QCOMPARE(cwin::cell(row, "入金").toString(), QString());
        QCOMPARE(cwin::cell(row, "有無償").toString(), QString());
        QCOMPARE(cwin::cell(row, "仕切").toInt(), 0);
        QCOMPARE(cwin::cell(row, "売値").toInt(), 0);
        QCOMPARE(cwin::cell(row, "S印字").toInt(), 1);
        // A space and the list position for each of the two boxes: Combo8 was moved to position 1
        // (不必要) and Combo9 stayed at 0 (必要), which gives " 1 0".
        QCOMPARE(cwin::cell(row, "見積納期").toString(), QString(" 1 0"));
        // The picker shows today's date, yet no completion date is stored, because the repair was
        // saved as 続行. The date counts only once 状況 is 完了.
        QCOMPARE(cwin::cell(row, "完了日").toString(), QString());
        QCOMPARE(cwin::cell(row, "受付日").toString(), db::dateText(QDate::currentDate()));
        QVERIFY(!cwin::cell(row, "最近更新日時").isNull());
        QCOMPARE(cwin::cell("SELECT * FROM 最新発番", "修理").toInt(), id);
        // The list shows it; the log pane is empty.
        QCOMPARE(c.ListView1->count(), 2);
        QCOMPARE(c.lblRohyozi->text(), QString("ログ"));
        QCOMPARE(c.ListView3->count(), 0);
        QCOMPARE(c.lblTotal[2]->text(), QString("合計:0"));

        // It loads back as it was typed.
        openRepair(c, static_cast<int>(id));
        QVERIFY(upcare::loaded());
        upcare& g = upcare::instance();
        QCOMPARE(g.Label->text(), QString("新会社 修理情報を編集"));
        QCOMPARE(g.Combo8->currentText(), QString("不必要"));
        QCOMPARE(g.Combo9->currentText(), QString("必要"));
    }

    // One editor stays open through the whole test, because continuous entry keeps it loaded after
    // a save. The checks therefore depend on each other: what the first save leaves on page two is
    // still there when 初期化 is tried.
    void pageGuardContinuousEntryAndClear() {
        Shop shop;
        care& c = openShop(shop, {});
        QTest::keyClick(c.ListView1, Qt::Key_F5, Qt::ShiftModifier);
        upcare& f = upcare::instance();
        activate(f);
        f.SSTab1->setTab(1);
        // The refused change leaves page one in front, so the guard has to put the tab back as
        // well as show its message.
        QCOMPARE(f.SSTab1->tab(), 0);
        QCOMPARE(prompts(), QStringList{"修理受付後から編集できます。"});
        QCOMPARE(ui::testing::messages()[0].style, int(ui::Exclamation));

        common::setFieldText(f.CareText[0], "客X");
        // This field is on page two. It is filled from code although the page cannot be opened, to
        // show that a new repair stores nothing from there even when the box holds text.
        common::setFieldText(f.CareText[11], "受付99");
        common::setFieldText(f.CareText[10], "電源が入らない");
        f.Combo11->setCurrentIndex(1);
        f.DTPicker1->setValue(QDate(2030, 1, 1));
        f.chkcare->setChecked(false);
        f.chkrenzo->setChecked(true);
        f.Command1->click();
        QVERIFY(upcare::loaded());
        const QString row = "SELECT * FROM 修理 WHERE お客様名 = '客X'";
        QCOMPARE(cwin::cell(row, "S印字").toInt(), 0);
        QCOMPARE(cwin::cell(row, "状況").toString(), QString("完了"));
        // The second entry of Combo11 is 完了, so now the date of the picker is stored. The weekday
        // is part of the stored text: the first of January 2030 is a Tuesday, hence (火).
        QCOMPARE(cwin::cell(row, "完了日").toString(), QString("2030/01/01(火)"));
        QCOMPARE(cwin::cell(row, "故障内容").toString(), QString("電源が入らない"));
        QCOMPARE(cwin::cell(row, "受付番号").toString(), QString());  // page two is stored empty
        // Page one starts again; page two, 印刷出力 and continuous entry stay.
        QCOMPARE(f.Combo11->currentText(), QString("続行"));
        QCOMPARE(f.DTPicker1->value(), QDate::currentDate());
        QCOMPARE(common::fieldText(f.CareText[0]), QString());
        QCOMPARE(common::fieldText(f.CareText[10]), QString());
        QCOMPARE(common::fieldText(f.CareText[11]), QString("受付99"));
        QVERIFY(!f.chkcare->isChecked());
        QVERIFY(f.chkrenzo->isChecked());
        // The focus returns to the first field of page one, ready for the next repair to be typed
        // without the mouse.
        QCOMPARE(focused(), QString("Combo11"));

        // 初期化 clears page one only.
        common::setFieldText(f.CareText[3], "会社Y");
        f.Combo5->setCurrentIndex(1);
        f.Command2->click();
        QCOMPARE(common::fieldText(f.CareText[3]), QString());
        QCOMPARE(f.Combo5->currentText(), QString("持込"));
        QCOMPARE(common::fieldText(f.CareText[11]), QString("受付99"));
        // Still the one repair saved above: clearing the fields writes nothing.
        QCOMPARE(count("修理"), 1);

        // Enter: the fault goes to 印刷出力, then to 連続して入力 while it is enabled.
        f.CareText[10]->setFocus();
        QTest::keyClick(f.CareText[10], Qt::Key_Return);
        QCOMPARE(focused(), QString("chkcare"));
        QTest::keyClick(f.chkcare, Qt::Key_Return);
        QCOMPARE(focused(), QString("chkrenzo"));
        // The box takes long text, so the Enter that moved the focus on must not have left a line
        // break in it.
        QCOMPARE(common::fieldText(f.CareText[10]), QString());
    }

    void changeFromEitherList_data() {
        QTest::addColumn<int>("list");
        QTest::newRow("repair list") << 0;
        QTest::newRow("unpaid list") << 1;
    }
    // The same change is made from either list, because the editor has to renew whichever list is
    // on show after saving. The second repair stays unpaid and in progress, so exactly one row
    // must be left in both cases.
    void changeFromEitherList() {
        QFETCH(int, list);
        Shop shop;
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A"), repair(2, 0, "客B", "")});
        openRepair(c, 1, list);
        QVERIFY(upcare::loaded());
        upcare& f = upcare::instance();
        activate(f);
        QCOMPARE(f.Label->text(), QString("会社A 修理情報を編集"));
        QCOMPARE(f.Command1->text(), QString("変　更"));
        QVERIFY(!f.chkrenzo->isEnabled());
        QVERIFY(!c.isEnabled());
        QCOMPARE(f.Combo5->currentText(), QString("出張"));
        QCOMPARE(f.Combo9->currentText(), QString("不必要"));
        QCOMPARE(f.DTPicker8->storedText(), QString("2024/01/05(金)"));
        // No completion date is stored for this repair, so the picker offers today. Once a date is
        // stored, it is shown instead, as the end of this test checks.
        QCOMPARE(f.DTPicker1->value(), QDate::currentDate());
        QCOMPARE(common::fieldText(f.CareText[8]), QString("S-1"));
        QCOMPARE(common::fieldText(f.CareText[11]), QString("受付1"));
        QCOMPARE(common::fieldText(f.CareText[12]), QString("交換"));
        QCOMPARE(f.Combo7->currentText(), QString("ﾒｰｶｰ1"));
        QCOMPARE(f.Combo13->currentText(), QString("未入"));
        QCOMPARE(f.Combo14->currentText(), QString("担当1"));
        QCOMPARE(f.ListView1->count(), 1);  // the totals row
        // Enter on 印刷出力 goes to the save button: continuous entry is off.
        f.chkcare->setFocus();
        QTest::keyClick(f.chkcare, Qt::Key_Return);
        QCOMPARE(focused(), QString("Command1"));

        f.Combo11->setCurrentIndex(1);
        f.DTPicker1->setValue(QDate(2030, 2, 3));
        f.Combo13->setEditText("済み");
        common::setFieldText(f.CareText[13], "納品済");
        f.Command1->click();
        QVERIFY(!upcare::loaded());
        QVERIFY(c.isEnabled());
        QCOMPARE(prompts(), QStringList());
        QCOMPARE(repairValue(1, "完了日").toString(), QString("2030/02/03(日)"));
        QCOMPARE(repairValue(1, "入金").toString(), QString("済み"));
        QCOMPARE(repairValue(1, "備考").toString(), QString("納品済"));
        // Saving the editor leaves the amounts alone. This repair has no parts lines, so sums
        // taken from its lines at this point would turn 300 and 500 into 0.
        QCOMPARE(repairValue(1, "仕切").toInt(), 300);
        QCOMPARE(repairValue(1, "売値").toInt(), 500);
        QVERIFY(repairValue(1, "更新日時").toString() != kStampText);
        // The visible list was queried again: the paid repair left the unpaid list;
        // the repair list (in progress only) lost the completed one.
        ui::ListView* shown = list == 0 ? c.ListView1 : c.ListView2;
        QCOMPARE(shown->count(), 1);
        QCOMPARE(rowOf(shown, 1), 0);

        // Saved again unchanged, the completion date stays.
        Module3::CareSqlWhereSet(QString());
        // The repair is completed by now and would be missing from a list limited to repairs in
        // progress. The condition set above takes effect only when the list is closed, queried and
        // filled again, in that order; openRepair then finds the row.
        Module3::CareListClose(), Module3::CareListQuery(), Module3::CareListHyouzi();
        openRepair(c, 1, 0);
        upcare& g = upcare::instance();
        QCOMPARE(g.DTPicker1->value(), QDate(2030, 2, 3));
        g.Command1->click();
        QCOMPARE(repairValue(1, "完了日").toString(), QString("2030/02/03(日)"));
    }

    // The editor opens with the start of a long customer name and product on show.
    void changeShowsTheStartOfLongValues() {
        const QString customer = QStringLiteral("株式会社山田商事ホールディングス東京本社営業本部第一営業部門");
        const QString product = QStringLiteral("液晶パネル 15.6型 フルHD ノートパソコン用交換部品一式（ベゼル・ケーブル付）");
        QCOMPARE(customer.size(), 30);
        Shop shop;
        // repair() writes a fixed 品名, so a second statement, run after the insert, puts the long
        // product name in its place.
        care& c = openShop(shop, {repair(1, 0, customer, "会社A"),
                                  "UPDATE 修理 SET 品名 = '" + product + "' WHERE 修理ID = 1"});
        openRepair(c, 1);
        upcare& f = upcare::instance();
        activate(f);
        // Position 0 is the customer's name and 6 the product, both boxes of a single line.
        for (int i : {0, 6}) {
            auto* box = qobject_cast<QLineEdit*>(f.CareText[static_cast<size_t>(i)]);
            QVERIFY(box);
            QCOMPARE(box->text(), i == 0 ? customer : product);
            // The check on the cursor means something only if the text really is wider than its
            // box. The box must also be without the focus, since entering it could move the
            // cursor.
            QVERIFY(box->fontMetrics().horizontalAdvance(box->text()) > box->width());
            QVERIFY(!box->hasFocus());
            QCOMPARE(box->cursorPosition(), 0);
        }
    }

    // 有無償, 入金 and 担当者 drop their lists on entry with the text shown selected:
    // the keys go into the box, the first one replacing that text, and Enter keeps
    // what was typed unless an item was chosen with the arrows. Tab and Shift+Tab
    // leave an open list keeping the text, forward and back.
    void dropDownsKeepWhatIsTyped_data() {
        // Each row is one visit to a box: page is its tab, entry the key that brings the person
        // in, typed the text and downs the number of arrow presses made there, leave the key that
        // goes out, and stored the value expected in the box and in the file. Empty typed with no
        // Downs means the box is left untouched.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QString>("stored");
        QTest::newRow("有無償 typed") << 1 << "Combo12" << "有無償" << "Enter" << "山田 太郎" << 0 << "Enter" << "山田 太郎";
        QTest::newRow("入金 typed") << 1 << "Combo13" << "入金" << "Enter" << "山田 太郎" << 0 << "Enter" << "山田 太郎";
        QTest::newRow("担当者 typed") << 1 << "Combo14" << "担当者" << "Enter" << "山田 太郎" << 0 << "Enter" << "山田 太郎";
        QTest::newRow("入金 by Down") << 1 << "Combo13" << "入金" << "Enter" << "" << 1 << "Enter" << "済み";
        // Typing 無 keeps the list open, as 無償 begins with it, and one Down then takes that item.
        // The stored value is the item and not the single character typed.
        QTest::newRow("有無償 by typing and Down") << 1 << "Combo12" << "有無償" << "Enter" << "無" << 1 << "Enter" << "無償";
        QTest::newRow("入金 未入 typed over after Tab") << 1 << "Combo13" << "入金" << "Tab" << "一部入金" << 0 << "Enter"
                                                  << "一部入金";
        QTest::newRow("有無償 有償 typed over after Tab") << 1 << "Combo12" << "有無償" << "Tab" << "保証" << 0 << "Enter"
                                                    << "保証";
        QTest::newRow("担当者 typed over after Tab") << 1 << "Combo14" << "担当者" << "Tab" << "山田 太郎" << 0 << "Enter"
                                                << "山田 太郎";
        QTest::newRow("入金 left open by Tab") << 1 << "Combo13" << "入金" << "Tab" << "済" << 0 << "Tab" << "済";
        QTest::newRow("有無償 left open by Shift+Tab") << 1 << "Combo12" << "有無償" << "Tab" << "無" << 0 << "Shift+Tab"
                                                   << "無";
        QTest::newRow("入金 left open by Tab untouched") << 1 << "Combo13" << "入金" << "Tab" << "" << 0 << "Tab" << "未入";
        QTest::newRow("入金 left closed by Tab") << 1 << "Combo13" << "入金" << "Tab" << "一部入金" << 0 << "Tab"
                                               << "一部入金";
        QTest::newRow("受付者 typed") << 0 << "Combo6" << "受付者" << "Enter" << "勅使河原 三郎左衛門" << 0 << "Enter"
                                    << "勅使河原 三郎左衛門";
        QTest::newRow("メーカー typed over after Tab") << 0 << "Combo7" << "メーカー名" << "Tab" << "山田電機" << 0
                                                  << "Enter" << "山田電機";
        QTest::newRow("メーカー left open by Shift+Tab") << 0 << "Combo7" << "メーカー名" << "Tab" << "" << 0
                                                    << "Shift+Tab" << "ﾒｰｶｰ1";
    }
    // Follows one value the whole way: read from the file into the box, replaced or kept by keys
    // alone, shown after the box is left, and written by the save button. The check of the file at
    // the end proves that the visible text was what got stored.
    void dropDownsKeepWhatIsTyped() {
        QFETCH(int, page);
        QFETCH(QString, box);
        QFETCH(QString, column);
        QFETCH(QString, entry);
        QFETCH(QString, typed);
        QFETCH(int, downs);
        QFETCH(QString, leave);
        QFETCH(QString, stored);
        Shop shop;
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A")});
        openRepair(c, 1);
        upcare& f = upcare::instance();
        activate(f);
        f.SSTab1->setTab(page);
        auto* combo = f.findChild<QComboBox*>(box);
        QVERIFY(combo);
        const QString shown = combo->currentText();
        QCOMPARE(shown, repairValue(1, column).toString());
        // Entered from the field before it, as a person moves along.
        const int at = f.fields().indexOf(combo);
        // fields() gives the order in which the keys move through the form. The test needs a
        // neighbour on each side: the field before, from which the box is entered, and the one
        // after, where Enter or Tab leads.
        QVERIFY(at > 0);
        f.fields()[at - 1]->setFocus();
        testsupport::pressMoveKey(entry);
        QCOMPARE(focused(), box);
        // A box whose list is empty drops nothing, so what is expected depends on whether it has
        // items.
        QCOMPARE(combo->view()->isVisible(), combo->count() > 0);  // a list with items drops down
        QCOMPARE(combo->lineEdit()->selectedText(), shown);
        // Sends the key to whichever widget has the focus at that moment and not to the box, as a
        // real keyboard does. With the list open, this shows that the keys still reach the text.
        auto key = [](int k, const QString& text) {
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key(k), text, Qt::NoModifier);
        };
        for (const QChar ch : typed) key(Qt::Key_unknown, QString(ch));
        for (int i = 0; i < downs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // The list stays open while an item begins with the text.
        bool matches = false;
        // Works out whether the list should still be open. 済 keeps it open because 済み begins with
        // it, while 一部入金 matches no item and closes it. With nothing typed, every item counts as a
        // match, so the list is open whenever it has items.
        for (int r = 0; r < combo->count(); ++r) matches = matches || combo->itemText(r).startsWith(typed);
        QCOMPARE(combo->view()->isVisible(), matches);
        testsupport::pressMoveKey(leave);
        QCoreApplication::processEvents();
        QVERIFY(!combo->view()->isVisible());
        QCOMPARE(combo->currentText(), stored);
        // Shift+Tab has to arrive at the field before the box, and Enter and Tab at the one after.
        // The key must close the list and move the focus in one press.
        QCOMPARE(focused(), f.fields()[leave == "Shift+Tab" ? at - 1 : at + 1]->objectName());
        f.Command1->click();
        QCOMPARE(prompts(), QStringList());
        QVERIFY(!upcare::loaded());
        QCOMPARE(repairValue(1, column).toString(), stored);
    }

    // A list the person opens in the box (F4, Alt+Down) over a text no item has keeps
    // that text on Enter, and 変更 stores it; an item moved to with Down is taken.
    void aListOpenedInTheBoxKeepsTheText_data() {
        // The typed texts are chosen so that no item equals them. open names the key that drops
        // the list again, and downs how often the arrow is pressed in it: with 0 the typed text
        // must be stored, otherwise the item reached.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("open");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("stored");
        QTest::newRow("担当者, F4") << 1 << "Combo14" << "担当者" << "佐藤" << "F4" << 0 << "佐藤";
        QTest::newRow("担当者, Alt+Down") << 1 << "Combo14" << "担当者" << "佐藤" << "Alt+Down" << 0 << "佐藤";
        QTest::newRow("担当者, F4, Down") << 1 << "Combo14" << "担当者" << "佐藤" << "F4" << 1 << "勅使河原 三郎左衛門";
        QTest::newRow("受付者, F4") << 0 << "Combo6" << "受付者" << "佐藤" << "F4" << 0 << "佐藤";
        QTest::newRow("受付者, Alt+Down, Down") << 0 << "Combo6" << "受付者" << "佐藤" << "Alt+Down" << 1 << "本店";
        QTest::newRow("入金, F4") << 1 << "Combo13" << "入金" << "一部" << "F4" << 0 << "一部";
        QTest::newRow("入金, Alt+Down") << 1 << "Combo13" << "入金" << "一部" << "Alt+Down" << 0 << "一部";
        QTest::newRow("入金, F4, Down twice") << 1 << "Combo13" << "入金" << "一部" << "F4" << 2 << "未入";
    }
    // Differs from the test before in who opens the list. Here it has already closed because
    // nothing matched, and the person asks for it again, so an open list must not by itself mean
    // that an item was chosen.
    void aListOpenedInTheBoxKeepsTheText() {
        QFETCH(int, page);
        QFETCH(QString, box);
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, open);
        QFETCH(int, downs);
        QFETCH(QString, stored);
        Shop shop;
        // The two staff names make sure that the box of 担当者 has a list to open. The first of them
        // is the item that a single Down reaches there.
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A"),
                                  QString("INSERT INTO 担当者 (担当者, 更新日時) VALUES ('勅使河原 三郎左衛門', %1)").arg(cwin::kStamp),
                                  QString("INSERT INTO 担当者 (担当者, 更新日時) VALUES ('山田', %1)").arg(cwin::kStamp)});
        openRepair(c, 1);
        upcare& f = upcare::instance();
        activate(f);
        f.SSTab1->setTab(page);
        auto* combo = f.findChild<QComboBox*>(box);
        QVERIFY(combo);
        QVERIFY(combo->count() > 0);
        // If the typed text were an item, keeping the text and taking the item would look the
        // same, and the test would prove nothing.
        QCOMPARE(combo->findText(typed), -1);
        // Typed over the value on entry: no item begins with it, the list closes.
        const int at = f.fields().indexOf(combo);
        f.fields()[at - 1]->setFocus();
        testsupport::pressMoveKey("Enter");
        QCOMPARE(focused(), box);
        for (const QChar ch : typed)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QVERIFY(!combo->view()->isVisible());
        QCOMPARE(combo->currentText(), typed);
        if (open == "F4") QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
        else QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
        QVERIFY(combo->view()->isVisible());
        // The reopened list must offer all its items, not only those that go with the typed text,
        // since none of them does.
        QCOMPARE(testsupport::itemsSeen(combo), testsupport::items(combo));
        // Nothing is selected when the list opens, so Enter has no item to take and the text
        // stays. A preselected first item would replace 佐藤 on a plain Enter.
        QVERIFY(combo->view()->selectionModel()->selectedIndexes().isEmpty());
        // Starting from no selection, the first Down lands on the first item. In the box of 受付者
        // that is 本店, and in the box of 入金 two presses end on 未入.
        for (int i = 0; i < downs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(!combo->view()->isVisible());
        QCOMPARE(combo->currentText(), stored);
        QCOMPARE(focused(), f.fields()[at + 1]->objectName());
        f.Command1->click();
        QCOMPARE(prompts(), QStringList());
        QVERIFY(!upcare::loaded());
        QCOMPARE(repairValue(1, column).toString(), stored);
    }

    // A repair changed and saved by 変更 gives the activation back to the repair window
    // whatever the person did in the editor before: pop-up menus opened and closed (the
    // window system still naming a closed one the active window as the editor goes), a
    // paste of two lines, the editor and the window resized. Events are processed as
    // they come, nothing waited for.
    void savedEditorGivesTheActivationBackAfterMenus_data() {
        // Step names are joined with a comma and a space and carried out in that order. The loop
        // below knows "field menu", "menu" and "paste" by name; any other word is run as a resize.
        QTest::addColumn<QString>("steps");
        QTest::newRow("a pop-up menu") << "menu";
        QTest::newRow("a pop-up menu, a resize") << "menu, resize";
        QTest::newRow("a field's menu, a pop-up menu, a paste, a resize") << "field menu, menu, paste, resize";
        QTest::newRow("a paste, a resize") << "paste, resize";
    }
    // The activation is checked after a single round of events and not with a waiting helper, so a
    // repair window that becomes active only later fails the test.
    void savedEditorGivesTheActivationBackAfterMenus() {
        QFETCH(QString, steps);
        Shop shop;
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A")});
        // The repair window has to be active before the editor opens, so that there is an
        // activation to hand over and, at the end, one to give back.
        c.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&c));
        openRepair(c, 1);
        QCoreApplication::processEvents();
        QVERIFY(upcare::loaded());
        upcare& f = upcare::instance();
        QCOMPARE(f.Command1->text(), QStringLiteral("変　更"));
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&f));
        // The list of 状況, dropped as the editor opened, closed; the person clicks in
        // お客様名.
        f.Combo11->hidePopup();
        // The list of 状況 is dropped when the editor opens, and an open popup takes the mouse. It
        // is closed first so that this click reaches the name field.
        QTest::mouseClick(f.CareText[0], Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY2(!QApplication::activePopupWidget(), qPrintable(focused()));
        QMenu menu(&f);
        menu.addAction(QStringLiteral("行追加"));
        for (const QString& step : steps.split(QStringLiteral(", "))) {
            if (step == QLatin1String("field menu")) {
                // The menu key on a field: its own menu of editing commands pops up;
                // Escape closes it.
                QWidget* field = f.CareText[0];
                field->setFocus(Qt::TabFocusReason);
                // The event is built by hand as a context menu asked for from the keyboard.
                // sendEvent delivers it at once, but the menu is looked for only after the waiting
                // events have been handled.
                QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(4, 4), field->mapToGlobal(QPoint(4, 4)));
                QCoreApplication::sendEvent(field, &menuKey);
                QCoreApplication::processEvents();
                QWidget* shown = QApplication::activePopupWidget();
                QVERIFY(shown);
                QTest::keyClick(shown, Qt::Key_Escape);
                QCoreApplication::processEvents();
                QVERIFY(!QApplication::activePopupWidget());
            } else if (step == QLatin1String("menu")) {
                // Opened without waiting for a choice, unlike exec(), so the test goes on and can
                // send Escape to the menu itself.
                menu.popup(f.mapToGlobal(QPoint(20, 20)));
                QCoreApplication::processEvents();
                QCOMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(&menu));
                QTest::keyClick(&menu, Qt::Key_Escape);
                QCoreApplication::processEvents();
                QVERIFY(!menu.isVisible());
                // The window system names the closed menu the active window.
                QApplication::setActiveWindow(&menu);
            } else if (step == QLatin1String("paste")) {
                ui::setClipboardText(QStringLiteral("一行目\n二行目"));
                // Box 9 takes several lines, so the second line of the paste has to be there
                // afterwards.
                f.CareText[9]->setFocus(Qt::TabFocusReason);
                QTest::keyClick(f.CareText[9], Qt::Key_V, Qt::ControlModifier);
                QCoreApplication::processEvents();
                QVERIFY(common::fieldText(f.CareText[9]).contains(QStringLiteral("二行目")));
            } else {
                // Both windows change size, the editor growing and the repair window shrinking, so
                // each has window events of its own before the save.
                f.resize(f.width() + 40, f.height() + 30);
                c.resize(c.width() - 20, c.height() - 20);
                QCoreApplication::processEvents();
            }
        }
        type(f.CareText[0], QStringLiteral("ﾃｽﾄ"));
        // The steps may leave the cursor anywhere in the text, so the expected value is read from
        // the box after typing. The file is compared with it at the end.
        const QString typed = common::fieldText(f.CareText[0]);
        QVERIFY(typed.contains(QStringLiteral("ﾃｽﾄ")));
        QTest::keyClick(f.Command1, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(!upcare::loaded());
        QCOMPARE(prompts(), QStringList());
        QVERIFY(c.isEnabled());
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&c));
        // Being the active window is not enough: the list must have the focus too, so that the
        // person can go on with the keys.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(c.ListView1));
        QCOMPARE(repairValue(1, "お客様名").toString(), typed);
    }

    // Two lines pasted into 型番 and saved by Enter on 変更 are stored and listed as one
    // line (a space for the break; 付属品, a box of several lines, keeps them), and the
    // repair window has the activation back even when the window manager answers the
    // closing late, naming a window that is gone: the look on the clock's 600 ms gives
    // it back.
    void pastedLinesAndALateAnswerAfterEnterOnChange() {
        // Two things are followed here through one save: what becomes of pasted line breaks, and
        // who has the activation once the editor is gone. The second part runs on the test clock
        // and goes through the delay step by step.
        Shop shop;
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A")});
        if (info::loaded()) info::instance().Label1_Click();  // the notice read and clicked away
        // From here time moves only when the test advances it, so the delayed look cannot come
        // early on a slow machine or be missed on a fast one.
        ui::testing::useTestClock();
        c.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&c));
        openRepair(c, 1);
        QCoreApplication::processEvents();
        upcare& f = upcare::instance();
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&f));
        // Box 7 is 型番, a single line, and box 9 is 付属品, which takes several. The same clipboard
        // text goes into both, so the difference in what is stored comes from the boxes alone.
        for (int i : {7, 9}) {
            ui::setClipboardText(QStringLiteral("A-1399\n一行目"));
            f.CareText[i]->setFocus(Qt::TabFocusReason);
            QTest::keyClick(f.CareText[i], Qt::Key_V, Qt::ControlModifier);
        }
        f.Command1->setFocus();
        QTest::keyClick(f.Command1, Qt::Key_Return);
        settle();  // the first look, and the activation it asked for
        // Objects given to deleteLater() are not removed by a plain processEvents() call here.
        // This carries out the waiting deletions, so the editor is really gone before the late
        // answer arrives.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!upcare::loaded());
        QCOMPARE(prompts(), QStringList());
        QCOMPARE(repairValue(1, "型番").toString(), QStringLiteral("A-1399 一行目"));
        QCOMPARE(repairValue(1, "付属品").toString(), QStringLiteral("A-1399\n一行目"));
        QCOMPARE(column(c.ListView1, 7), QStringList{QStringLiteral("A-1399 一行目")});
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&c));

        // The window manager's late answer: the editor's window, gone, is named active.
        QWindow gone;
        // A bare window plays the part of the editor's window. It is shown, made active and then
        // destroyed, which leaves the application with no active window at all: the state that the
        // delayed look has to mend.
        gone.show();
        gone.requestActivate();
        settle();
        gone.destroy();
        settle();
        QVERIFY(!QApplication::activeWindow());
        // Checks the limit from both sides: after 599 ms nothing has happened, and one more
        // millisecond brings the activation back.
        ui::testing::advanceClock(599);
        settle();
        QVERIFY(!QApplication::activeWindow());
        ui::testing::advanceClock(1);
        settle();
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&c));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(c.ListView1));
    }

    // Escape on a changed repair editor asks first; 閉じる closes as before.
    void escapeAsksAfterAChange_data() { testsupport::escapeOnEditorData(); }
    // The data rows say whether the text is changed, which button answers the question and whether
    // the editor should then be gone. An untouched editor must close without asking.
    void escapeAsksAfterAChange() {
        QFETCH(bool, change);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        Shop shop;
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A")});
        openRepair(c, 1);
        upcare& f = upcare::instance();
        activate(f);
        f.CareText[0]->setFocus();
        // Moves the cursor behind the name, so that typing 様 gives 客A様 and does not replace or
        // split what is there.
        QTest::keyClick(f.CareText[0], Qt::Key_End);
        if (change) type(f.CareText[0], "様");
        // An answer of 0 stands for no question expected, so none is queued for that row.
        if (answer) ui::testing::setNextAnswers({answer});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        if (change) {
            QCOMPARE(prompts(), QStringList{testsupport::closeUnsavedQuestion()});
            QCOMPARE(ui::testing::messages()[0].style, testsupport::closeUnsavedStyle());
        } else {
            QCOMPARE(prompts(), QStringList());
        }
        QCOMPARE(!upcare::loaded(), closes);
        // When the person decides to stay, the typed text and the focus must be as they were. The
        // recorded messages are then cleared, so that the close button can be shown to ask nothing
        // even though the change is still unsaved.
        if (!closes) {
            QCOMPARE(common::fieldText(f.CareText[0]), QString("客A様"));
            QCOMPARE(focused(), QString("CareText0"));
            ui::testing::reset();
            f.Command3->click();
            QVERIFY(!upcare::loaded());
            QCOMPARE(prompts(), QStringList());
        }
        QVERIFY(c.isEnabled());
        // However the editor was closed, the file still holds the old name: neither way out saves.
        QCOMPARE(repairValue(1, "お客様名").toString(), QString("客A"));
    }

    // The editor compares the 更新日時 it loaded with the one in the file at the moment of saving. A
    // difference means that somebody else saved in between, and the person decides which version
    // stays.
    void changedElsewhereAsksFirst() {
        Shop shop;
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A")});
        openRepair(c, 1);
        upcare& f = upcare::instance();
        // Plays the other user: the row gets a new stamp and a new remark while the editor is open
        // and knows nothing of it.
        Module3::CareCn->execute("UPDATE 修理 SET 更新日時 = #2030/01/01 00:00:00#, 備考 = '他' WHERE 修理ID = 1");
        common::setFieldText(f.CareText[13], "こちら");
        // With No, nothing is written, and the editor stays open with the typed remark, so the
        // person can still copy it or try again.
        ui::testing::setNextAnswers({ui::No});
        f.Command1->click();
        QVERIFY(upcare::loaded());
        QCOMPARE(repairValue(1, "備考").toString(), QString("他"));
        QCOMPARE(common::fieldText(f.CareText[13]), QString("こちら"));
        // With Yes, the typed remark replaces the one from the other user, and the editor closes
        // as after any save.
        ui::testing::setNextAnswers({ui::Yes});
        f.Command1->click();
        QVERIFY(!upcare::loaded());
        QCOMPARE(repairValue(1, "備考").toString(), QString("こちら"));
    }

    void storedValuesTheEditorCannotShowKeepItClosed_data() {
        // set is the assignment put behind UPDATE 修理 SET, and field is the column that the message
        // must name right after its opening words.
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("field");
        QTest::newRow("見積納期 in another form") << "見積納期 = '10'" << "見積納期";
        QTest::newRow("見積納期 empty") << "見積納期 = Null" << "見積納期";
        QTest::newRow("状況 outside its list") << "状況 = '保留'" << "状況";
        QTest::newRow("区分 outside its list") << "区分 = '店頭'" << "区分";
        QTest::newRow("受付日 no date") << "受付日 = 'いつか'" << "受付日";
    }
    // A value the controls cannot show would be replaced by whatever they show instead at the next
    // save. Such a repair is therefore not opened at all, and the message names the column so that
    // it can be put right.
    void storedValuesTheEditorCannotShowKeepItClosed() {
        QFETCH(QString, set);
        QFETCH(QString, field);
        Shop shop;
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A"), "UPDATE 修理 SET " + set});
        QTest::keyClick(c.ListView1, Qt::Key_F12);  // every repair, whatever its 状況
        openRepair(c, 1);
        QVERIFY(!upcare::loaded());
        QVERIFY(c.isEnabled());
        // Exactly one message, about the first value that cannot be shown, and the repair window
        // stays usable because no editor was loaded.
        QCOMPARE(prompts().size(), 1);
        QVERIFY2(prompts()[0].startsWith("保存されている" + field), qPrintable(prompts()[0]));
        // 参照追加 refuses it alike.
        c.MenuCareListCareSansyoAdd->trigger();
        QVERIFY(!upcare::loaded());
    }

    // The copy is a new repair: what describes the customer and the device is taken over, while
    // everything from the handling of the old one starts empty. The source has a reception number,
    // a payment state, amounts and a parts line, so anything copied by mistake would show.
    void referenceAddCopiesPageOneOnly() {
        Shop shop;
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A"), line(1, 0, 1, "部品", 10, 20, 5)});
        c.ListView1->item(1).setSelected();
        c.MenuCareListCareSansyoAdd->trigger();
        QVERIFY(upcare::loaded());
        upcare& f = upcare::instance();
        QCOMPARE(ui::testing::modalForms(), QStringList{"upcare"});
        QCOMPARE(f.Label->text(), QString("新しい修理を追加する"));
        QCOMPARE(f.Command1->text(), QString("追　加"));
        QCOMPARE(common::fieldText(f.CareText[0]), QString("客A"));
        f.Command1->click();
        QVERIFY(!upcare::loaded());
        QCOMPARE(count("修理"), 2);
        const QString copy = "SELECT * FROM 修理 ORDER BY 修理更新ID DESC";
        // The highest 修理更新ID is the row written last, so ordering downwards puts the copy first,
        // and cwin::cell is read from there.
        QCOMPARE(cwin::cell(copy, "会社名").toString(), QString("会社A"));
        QCOMPARE(cwin::cell(copy, "シリアル").toString(), QString("S-1"));
        QCOMPARE(cwin::cell(copy, "見積納期").toString(), QString(" 0 1"));
        QCOMPARE(cwin::cell(copy, "受付番号").toString(), QString());
        QCOMPARE(cwin::cell(copy, "入金").toString(), QString());
        QCOMPARE(cwin::cell(copy, "売値").toInt(), 0);
        // Still only the line of the source repair: its parts are not copied. The unchanged stamp
        // in the next check shows that the source itself was not written either.
        QCOMPARE(count("修理詳細"), 1);
        QCOMPARE(repairValue(1, "更新日時").toString(), kStampText);
    }

    void deleteTakesTheRepairsOwnRowsOrNone_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("deleted") << false;
        QTest::newRow("a statement fails midway") << true;
    }
    // Deleting has to reach the rows of a repair in several tables, but only those of its own
    // origin, and either all of them or none. The second data row breaks one of the tables to try
    // the "none".
    void deleteTakesTheRepairsOwnRowsOrNone() {
        QFETCH(bool, fails);
        QStringList rows;
        // Builds two repairs that share the number 1 and differ only in origin, 0 and 7, each with
        // a parts line, a log entry, a related file and a free item. A deletion that went by
        // number alone would take the rows of both.
        for (int origin : {0, 7}) {
            rows << repair(1, origin, "客" + QString::number(origin), "") << line(1, origin, 1, "部品", 1, 2, 3)
                 << cwin::log(origin + 1, 1, origin, "2024/02/01(木)", "山田", "記録")
                 << QString("INSERT INTO 修理関連ファイル (修理関連ID, 修理関連識別ID, 修理ID, ファイル名, 場所) "
                            "VALUES (%1, %1, 1, 'a.txt', '/tmp/a.txt')")
                        .arg(origin)
                 << QString("INSERT INTO 項目内容 (修理ID, 修理識別ID, 内容識別ID, 項目ID, 項目内容) "
                            "VALUES (1, %1, 0, 1, 'x')")
                        .arg(origin);
        }
        Shop shop;
        care& c = openShop(shop, rows);
        QCOMPARE(c.ListView1->count(), 2);
        c.ListView1->item(1).setSelected();
        // The test does not rely on which of the two is listed first: it reads the origin from the
        // second part of the row's key.
        const int origin = c.ListView1->item(1).key().split('-').value(1).toInt();
        QTest::keyClick(c.ListView1, Qt::Key_Return);
        upcare& f = upcare::instance();
        QCOMPARE(f.Command2->text(), QString("削　除"));
        ui::testing::setNextAnswers({ui::No});
        f.Command2->click();
        QVERIFY(upcare::loaded());
        QCOMPARE(count("修理"), 2);

        // With this table gone, one of the statements of the deletion fails after the person has
        // agreed to it.
        if (fails) Module3::CareCn->execute("DROP TABLE 修理関連ファイル");
        ui::testing::setNextAnswers({ui::Yes});
        f.Command2->click();
        // Each table by the column that holds its row's origin.
        const QStringList owned = {"修理 WHERE 修理識別ID", "修理詳細 WHERE 詳細識別ID", "修理ログ WHERE 修理ログ識別ID",
                                   "項目内容 WHERE 修理識別ID"};
        if (fails) {
            QVERIFY(upcare::loaded());
            // The question answered with No, the question answered with Yes, and the report of the
            // failure. After that every owned row must still be there, which shows that the
            // deletions already made were taken back.
            QCOMPARE(prompts().size(), 3);
            for (const QString& t : owned) QCOMPARE(count(t + QString(" = %1").arg(origin)), 1);
            return;
        }
        QVERIFY(!upcare::loaded());
        QVERIFY(c.isEnabled());
        for (const QString& t : owned) {
            QCOMPARE(count(t + QString(" = %1").arg(origin)), 0);
            // 7 - origin is the other of the two origins: 7 for 0, and 0 for 7. Its rows must all
            // have been left alone.
            QCOMPARE(count(t + QString(" = %1").arg(7 - origin)), 1);
        }
        QCOMPARE(count("修理関連ファイル WHERE 修理関連識別ID = " + QString::number(origin)), 0);
        QCOMPARE(count("修理関連ファイル"), 1);
        QCOMPARE(c.ListView1->count(), 1);
    }

    // ------------------------------------------------------------------ parts lines

    void linesAddedOneAfterAnotherUpdateTheTotals() {
        // The repair starts with amounts of 0 and without lines, so whatever the totals show later
        // comes from the three lines added here.
        Shop shop;
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A", "未入", 0, 0)});
        openRepair(c, 1);
        upcare& f = upcare::instance();
        activate(f);
        f.SSTab1->setTab(1);
        QCOMPARE(f.SSTab1->tab(), 1);
        QCOMPARE(f.ListView1->count(), 1);
        QCOMPARE(f.ListView1->item(1).subItem(2), QString("合 計"));
        QCOMPARE(column(f.ListView1, 3), QStringList{"0"});

        f.Command6->click();
        QVERIFY(upcsearch2::loaded());
        upcsearch2& d = upcsearch2::instance();
        activate(d);
        QCOMPARE(d.windowTitle(), QString("修理部品編集"));
        QCOMPARE(d.Command1->text(), QString("追　加"));
        QVERIFY(d.chkrenzo->isEnabled());
        QCOMPARE(d.Meisai[2]->text(), QString("0"));
        // Keeps the dialog open after each line. Without it the dialog would close after the first
        // one, and the loop below could not go on.
        d.chkrenzo->setChecked(true);
        struct Line {
            QString name, number, list, sell, trade;
        };
        const QList<Line> lines = {{"ベルト", "", "1200", "1500", "800"},
                                   {"ギア", "G-1", "100", "200", "150"},
                                   {"値引", "", "0", "-200", "0"}};
        // Each line is a part that the master does not hold, so each one brings a question whether
        // to add it there. Three answers are laid out in advance, one per line.
        ui::testing::setNextAnswers({ui::No, ui::No, ui::No});
        for (const Line& l : lines) {
            d.Meisai[0]->setText(l.name);
            d.Meisai[1]->setText(l.number);
            d.Meisai[2]->setText(l.list);
            d.Meisai[3]->setText(l.sell);
            d.Meisai[4]->setText(l.trade);
            d.Command1->click();
            QVERIFY(upcsearch2::loaded());
            // After a line is stored the dialog is ready for the next: the texts are empty, the
            // prices are back at 0 and the cursor is in the name.
            QCOMPARE(d.Meisai[0]->text(), QString());
            QCOMPARE(d.Meisai[3]->text(), QString("0"));
            // The dialog's own focus: which window the offscreen platform keeps active
            // after a scripted modal show is not what is tested here.
            QCOMPARE(d.focusWidget(), static_cast<QWidget*>(d.Meisai[0]));
        }
        // Each new line offered its part to the master once.
        QCOMPARE(prompts().size(), 3);
        QCOMPARE(prompts()[0], QString("共通部品リストに\r\n名称 『 ベルト 』\r\n部番 『  』\r\n定価 『 1200 』\r\n"
                                       "売値 『 1500 』\r\n仕切 『 800 』\r\nは,ありません。新しく追加しますか？"));
        // The lines are numbered in the order in which they were added. The totals row comes last
        // and has no number.
        QCOMPARE(column(f.ListView1, 0), QStringList({"1", "2", "3", ""}));
        QCOMPARE(column(f.ListView1, 1), QStringList({"ベルト", "ギア", "値引", ""}));
        QCOMPARE(f.ListView1->item(4).subItem(2), QString("合 計"));
        // List prices 1200 + 100 + 0 make 1300, selling prices 1500 + 200 - 200 make 1500, and
        // trade prices 800 + 150 + 0 make 950. The negative price of the discount line is
        // subtracted in the sum like any other amount.
        QCOMPARE(column(f.ListView1, 3).last(), QString("1300"));
        QCOMPARE(column(f.ListView1, 4).last(), QString("1500"));
        QCOMPARE(column(f.ListView1, 5).last(), QString("950"));
        QCOMPARE(cwin::colours(f.ListView1), QList<int>({0, 9, 0, 12}));
        QCOMPARE(count("修理詳細 WHERE 修理ID = 1 AND 順位 = 3 AND 名称 = '値引' AND 部品売値 = -200"), 1);
        const QString last = "SELECT * FROM 修理詳細 ORDER BY 詳細更新ID DESC";
        // A new line takes its row's own 詳細更新ID as its 詳細ID, and 最新発番 remembers it as the latest
        // number, in the same way as for repairs.
        QCOMPARE(cwin::cell(last, "詳細ID").toInt(), cwin::cell(last, "詳細更新ID").toInt());
        QCOMPARE(cwin::cell("SELECT * FROM 最新発番", "詳細").toInt(), cwin::cell(last, "詳細更新ID").toInt());
        // The repair holds the sums and is marked recently changed; its own stamp stays.
        QCOMPARE(repairValue(1, "売値").toInt(), 1500);
        QCOMPARE(repairValue(1, "仕切").toInt(), 950);
        QCOMPARE(repairValue(1, "更新日時").toString(), kStampText);
        QVERIFY(!repairValue(1, "最近更新日時").isNull());

        d.Command3->click();
        QVERIFY(!upcsearch2::loaded());
        // The editor's own save still passes its update check without a question.
        f.Command1->click();
        // Adding lines changed the stored repair while its editor was open. The save passes
        // without a question only because the lines mark 最近更新日時 and leave 更新日時, which the editor
        // compares, as it was.
        QVERIFY(!upcare::loaded());
        QCOMPARE(prompts().size(), 3);
    }

    // Changing a line must renew the sums, and deleting one must also close the gap in the order
    // numbers. The line of origin 7 has the same repair number and must not be listed, counted or
    // renumbered.
    void aLineChangedAndDeleted() {
        Shop shop;
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A"), line(1, 0, 1, "一", 10, 100, 1),
                                  line(1, 0, 2, "二", 20, 500, 2), line(1, 0, 3, "三", 30, 300, 3),
                                  line(1, 0, 4, "四", 40, 400, 4), line(1, 7, 1, "他", 1, 1, 1), "UPDATE 修理詳細 SET 部品定価 = Null WHERE 名称 = '三'"});
        openRepair(c, 1);
        upcare& f = upcare::instance();
        activate(f);
        f.SSTab1->setTab(1);
        QCOMPARE(column(f.ListView1, 1), QStringList({"一", "二", "三", "四", ""}));
        // 10 + 20 + 0 + 40 gives 70. The third line has no list price in the file and is shown as
        // 0.
        QCOMPARE(column(f.ListView1, 3), QStringList({"10", "20", "0", "40", "70"}));  // no price counts as 0

        // The totals row opens nothing.
        doubleClick(f.ListView1, 5);
        QVERIFY(!upcsearch2::loaded());

        doubleClick(f.ListView1, 2);
        QVERIFY(upcsearch2::loaded());
        upcsearch2& d = upcsearch2::instance();
        QCOMPARE(d.Command1->text(), QString("変　更"));
        QCOMPARE(d.Command2->text(), QString("削　除"));
        QVERIFY(!d.chkrenzo->isEnabled());
        QCOMPARE(d.Meisai[0]->text(), QString("二"));
        QCOMPARE(d.Meisai[3]->text(), QString("500"));
        d.Meisai[3]->setText("700");
        d.Command1->click();
        QVERIFY(!upcsearch2::loaded());
        QCOMPARE(count("修理詳細 WHERE 名称 = '二' AND 部品売値 = 700 AND 順位 = 2"), 1);
        // 100 + 700 + 300 + 400 gives 1500, where the lines made 1300 with the old price of 500.
        // The sum goes to the repair's row and to the totals row alike.
        QCOMPARE(repairValue(1, "売値").toInt(), 1500);
        QCOMPARE(column(f.ListView1, 4).last(), QString("1500"));

        doubleClick(f.ListView1, 2);
        upcsearch2& e = upcsearch2::instance();
        ui::testing::setNextAnswers({ui::Yes});
        e.Command2->click();
        QVERIFY(!upcsearch2::loaded());
        QCOMPARE(count("修理詳細 WHERE 名称 = '二'"), 0);
        // The lines numbered 3 and 4 have moved up to 2 and 3, in the list and, as the count below
        // shows, in the file.
        QCOMPARE(column(f.ListView1, 0), QStringList({"1", "2", "3", ""}));
        QCOMPARE(column(f.ListView1, 1), QStringList({"一", "三", "四", ""}));
        QCOMPARE(count("修理詳細 WHERE 修理ID = 1 AND 詳細識別ID = 0 AND 順位 <= 3"), 3);
        QCOMPARE(count("修理詳細 WHERE 名称 = '他' AND 順位 = 1"), 1);  // another origin's line stays
        // Without the deleted line the selling prices are 100 + 300 + 400, which is 800, and the
        // trade prices 1 + 3 + 4, which is 8.
        QCOMPARE(repairValue(1, "売値").toInt(), 800);
        QCOMPARE(repairValue(1, "仕切").toInt(), 8);
        QCOMPARE(repairValue(1, "更新日時").toString(), kStampText);
    }

    // Enter on a parts line chosen with the arrows opens it as a double click does; on
    // the totals row it opens nothing. The change made there is stored.
    void enterOpensAPartsLine() {
        // The whole way is made with keys alone, beginning at the Tab order that leads into the
        // list and out of it again.
        Shop shop;
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A"), line(1, 0, 1, "一", 10, 100, 1),
                                  line(1, 0, 2, "液晶パネル 15.6型 フルHD", 20, 500, 2)});
        openRepair(c, 1);
        upcare& f = upcare::instance();
        activate(f);
        f.SSTab1->setTab(1);
        QCOMPARE(column(f.ListView1, 1), QStringList({"一", "液晶パネル 15.6型 フルHD", ""}));
        // The list is the next Tab stop after 備考, its button the one after it.
        f.CareText[13]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.CareText[13], Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.ListView1));
        QTest::keyClick(f.ListView1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Command6));
        QTest::keyClick(f.Command6, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.ListView1));
        // The list has two lines and the totals row, so three presses of Down end on row 3, the
        // totals. One press of Up then goes back to the second line.
        for (int i = 0; i < 3; ++i) QTest::keyClick(f.ListView1, Qt::Key_Down);
        QCOMPARE(f.ListView1->selectedItem().index(), 3);
        QTest::keyClick(f.ListView1, Qt::Key_Return);
        QVERIFY(!upcsearch2::loaded());
        QTest::keyClick(f.ListView1, Qt::Key_Up);
        QTest::keyClick(f.ListView1, Qt::Key_Return);
        QVERIFY(upcsearch2::loaded());
        upcsearch2& d = upcsearch2::instance();
        QCOMPARE(d.Command1->text(), QString("変　更"));
        QCOMPARE(d.Meisai[0]->text(), QString("液晶パネル 15.6型 フルHD"));
        QCOMPARE(d.Meisai[3]->text(), QString("500"));
        d.Meisai[3]->setText("12345678");
        d.Command1->click();
        QVERIFY(!upcsearch2::loaded());
        QCOMPARE(count("修理詳細 WHERE 名称 = '液晶パネル 15.6型 フルHD' AND 部品売値 = 12345678 AND 順位 = 2"), 1);
        QCOMPARE(column(f.ListView1, 4).value(1), QString("12345678"));
    }

    // The dialog stays the same one throughout, going from a refused save over the price boxes and
    // the master search to a line that is stored.
    void lineFieldsAndThePartsMaster() {
        Shop shop;
        // The quote in the name is there to test the search and the comparison with the master,
        // and the missing list price to test how an empty amount is taken over.
        Module1::MainCn->execute("INSERT INTO 共通部品 (部品ID, 部品識別ID, 名称, 部番, 定価, 売値, 仕切) VALUES "
                                 "(1, 0, 'O''リング', 'OR-1', Null, 50, 30)");
        Module1::MainCn->execute("INSERT INTO 共通部品 (部品ID, 部品識別ID, 名称, 部番, 定価, 売値, 仕切) VALUES "
                                 "(2, 0, 'ネジ', 'N-1', 5, 8, 3)");
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A")});
        openRepair(c, 1);
        upcare& f = upcare::instance();
        f.SSTab1->setTab(1);
        f.Command6->click();
        upcsearch2& d = upcsearch2::instance();
        activate(d);

        // No name: nothing written, nothing numbered.
        d.Command1->click();
        // The name is checked before anything else happens, so a refused line does not use up a
        // number: 最新発番 still stands at 0.
        QCOMPARE(prompts(), QStringList{"名称を入力して下さい。"});
        QCOMPARE(ui::testing::messages()[0].style, int(ui::Exclamation));
        QCOMPARE(count("修理詳細"), 0);
        QCOMPARE(cwin::cell("SELECT * FROM 最新発番", "詳細").toInt(), 0);

        // Prices take digits and "-" only; a text that is no number becomes "0".
        d.Meisai[2]->clear();
        // Typed key by key: the letters and the point are dropped as they come, and 1, 2 and 3
        // remain.
        type(d.Meisai[2], "1a2.x3");
        QCOMPARE(d.Meisai[2]->text(), QString("123"));
        d.Meisai[3]->clear();
        // A minus sign alone is let through, because a discount may follow it, but it is not a
        // number yet. The check on leaving the box catches it, sets 0 and keeps the focus there.
        type(d.Meisai[3], "-");
        QTest::keyClick(d.Meisai[3], Qt::Key_Return);
        QCOMPARE(prompts().last(), QString("数字のみ入力して下さい。"));
        QCOMPARE(d.Meisai[3]->text(), QString("0"));
        QCOMPARE(focused(), QString("Meisai3"));

        // The master search: a quote in the text, an empty text does nothing.
        d.Text19->setText("'");
        // A single quote as search text must reach the database as text and not end the string in
        // the query. It finds O'リング and leaves out ネジ.
        d.Command10->click();
        QCOMPARE(column(d.ListView5, 0), QStringList{"O'リング"});
        // A pasted control character is refused before the search, the list kept.
        ui::testing::reset();
        // setText stands in for a paste: it puts a character of code 0 behind the letter, which
        // could not be typed. The result of the earlier search has to stay in the list.
        d.Text19->setText(QString("O") + QChar(0));
        d.Command10->click();
        QCOMPARE(prompts(), QStringList{testsupport::controlCharacterMessage("制御文字")});
        QCOMPARE(column(d.ListView5, 0), QStringList{"O'リング"});
        QCOMPARE(focused(), QString("Text19"));
        d.Text19->clear();
        // An empty search text is no request for all parts: the list keeps its one row and does
        // not show both.
        d.Command10->click();
        QCOMPARE(d.ListView5->count(), 1);
        // Enter in the search text moves on to 検索; Enter on the list takes the row.
        d.Text19->setFocus();
        QTest::keyClick(d.Text19, Qt::Key_Return);
        QCOMPARE(focused(), QString("Command10"));
        // A text that differs from the master's name, so that the next check can only pass if the
        // row was really taken over. The same is done again before the double click.
        d.Meisai[0]->setText("入力済");
        d.ListView5->setFocus();
        d.ListView5->item(1).setSelected();
        QTest::keyClick(d.ListView5, Qt::Key_Return);
        QCOMPARE(d.Meisai[0]->text(), QString("O'リング"));
        d.Meisai[0]->setText("入力済");
        doubleClick(d.ListView5, 1, 1);
        QCOMPARE(d.Meisai[0]->text(), QString("O'リング"));
        QCOMPARE(d.Meisai[1]->text(), QString("OR-1"));
        QCOMPARE(d.Meisai[2]->text(), QString("0"));  // the master has no list price
        QCOMPARE(d.Meisai[3]->text(), QString("50"));
        // A part the master holds with exactly these values asks nothing.
        d.Meisai[2]->setText("0");
        // The comparison with the master covers the prices too. The stored list price was empty
        // while the line says 0, so it is set to 0 here to make the two agree in every value.
        Module1::MainCn->execute("UPDATE 共通部品 SET 定価 = 0 WHERE 部品ID = 1");
        const size_t before = ui::testing::messages().size();
        d.Command1->click();
        QVERIFY(!upcsearch2::loaded());
        // The number of messages is the same as before the click, so no question was put about
        // adding the part to the master.
        QCOMPARE(ui::testing::messages().size(), before);
        QCOMPARE(count("修理詳細 WHERE 名称 = 'O''リング' AND 順位 = 1 AND 部品売値 = 50"), 1);
    }

    // The parts lists at their default sizes: the repair editor's lines and the parts
    // found in the master show a long name and part number whole beside eight-digit
    // amounts, which keep the width they need. The parts dialog opens with its first
    // heading at its top, no empty band above it.
    void partsListsShowNamesAndNumbersWhole() {
        // The same long name, part number and amounts stand in the repair's line and in the
        // master, so both lists are measured against the same contents.
        Shop shop;
        const QString name = "液晶パネル 15.6型 フルHD", number = "LCD-156FHD-N01";
        Module1::MainCn->execute("INSERT INTO 共通部品 (部品ID, 部品識別ID, 名称, 部番, 定価, 売値, 仕切) VALUES "
                                 "(1, 0, '" + name + "', '" + number + "', 12345678, 23456789, 99999999)");
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A", "未入", 0, 0),
                                  "INSERT INTO 修理詳細 (詳細ID, 詳細識別ID, 修理ID, 順位, 名称, 部番, 部品定価, 部品売値, "
                                  "部品仕切, 更新日時) VALUES (1, 0, 1, 1, '" + name + "', '" + number +
                                      "', 12345678, 23456789, 99999999, " + cwin::kStamp + ")"});
        openRepair(c, 1);
        upcare& f = upcare::instance();
        activate(f);
        f.SSTab1->setTab(1);
        QCOMPARE(f.ListView1->count(), 2);  // the line and the totals
        // Every column that holds a value must show it uncut, and without a scroll bar: making the
        // columns wide enough by pushing the last ones out of sight would not do.
        for (int col = 1; col <= 6; ++col)
            QVERIFY2(testsupport::showsWhole(f.ListView1, 1, col), qPrintable(f.ListView1->columnText(col)));
        QVERIFY(!f.ListView1->horizontalScrollBar()->isVisible());

        f.Command6->click();
        upcsearch2& d = upcsearch2::instance();
        activate(d);
        QVERIFY(!d.Label->isVisible());
        // The first label among the children of the name box's parent is the heading of the entry
        // fields. Its distance from the dialog's top may be no larger than the layout's own
        // margin.
        const QLabel* firstBar = d.Meisai[0]->parentWidget()->findChildren<QLabel*>().value(0);
        QVERIFY(firstBar && firstBar->text() == QString("修理明細 編集欄"));
        QVERIFY2(firstBar->mapTo(&d, QPoint(0, 0)).y() <= d.layout()->contentsMargins().top(),
                 qPrintable(QString::number(firstBar->mapTo(&d, QPoint(0, 0)).y())));
        d.Text19->setText("液晶");
        d.Command10->click();
        QCOMPARE(d.ListView5->count(), 1);
        // Drawing the dialog into a picture brings its layout up to date, so the widths measured
        // next are the final ones.
        d.grab();
        for (int col = 1; col <= 5; ++col)
            QVERIFY2(testsupport::showsWhole(d.ListView5, 1, col), qPrintable(d.ListView5->columnText(col)));
        QVERIFY(!d.ListView5->horizontalScrollBar()->isVisible());
        d.Command3->click();
    }

    // A price pasted into a parts-line box is kept only as a whole number (a minus
    // allowed: a discount line); anything else is refused on leaving the box.
    void partsLinePricesAreWholeNumbers_data() {
        // pasted goes into the box, after is what the box holds once Enter was pressed, and
        // refused says whether the message must appear. 1e3 and -2.0 have whole values but are
        // refused for their form.
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("refused");
        QTest::newRow("decimal") << "1.5" << "0" << true;
        QTest::newRow("exponent") << "1e3" << "0" << true;
        QTest::newRow("minus decimal") << "-2.0" << "0" << true;
        QTest::newRow("discount") << "-200" << "-200" << false;
        QTest::newRow("whole") << "1500" << "1500" << false;
    }
    // The three price boxes are tried one after another in the same dialog, and the line is then
    // saved to see that the file holds what the boxes showed.
    void partsLinePricesAreWholeNumbers() {
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        QFETCH(bool, refused);
        Shop shop;
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A")});
        openRepair(c, 1);
        upcare& f = upcare::instance();
        f.SSTab1->setTab(1);
        f.Command6->click();
        upcsearch2& d = upcsearch2::instance();
        activate(d);
        for (int i = 2; i < 5; ++i) {
            // The messages are cleared for each box, so that a refusal in one is not counted for
            // the next.
            ui::testing::reset();
            d.Meisai[static_cast<size_t>(i)]->setFocus();
            // setText goes past the filter that drops single keys, as a paste can, and leaves the
            // work to the check made when the box is left.
            d.Meisai[static_cast<size_t>(i)]->setText(pasted);
            QTest::keyClick(d.Meisai[static_cast<size_t>(i)], Qt::Key_Return);
            QCOMPARE(d.Meisai[static_cast<size_t>(i)]->text(), after);
            QCOMPARE(prompts(), refused ? QStringList{"数字のみ入力して下さい。"} : QStringList());
            // A value that is accepted moves the focus on: from Meisai2 to Meisai3, then Meisai4,
            // then chkrenzo. A refused one keeps it in the same box.
            const QString next = i < 4 ? QString("Meisai%1").arg(i + 1) : QString("chkrenzo");
            QCOMPARE(focused(), refused ? QString("Meisai%1").arg(i) : next);
        }
        d.Meisai[0]->setText("ベルト");
        ui::testing::setNextAnswers({ui::No});
        d.Command1->click();
        QVERIFY(!upcsearch2::loaded());
        // One arg() fills all three places of %1, so the row is counted only if the three prices
        // are all the expected value.
        QCOMPARE(count(QString("修理詳細 WHERE 部品定価 = %1 AND 部品売値 = %1 AND 部品仕切 = %1").arg(after)), 1);
    }

    // A text box takes at most its column's length as the open file declares it:
    // 300 characters pasted into the parts line's 名称 (Text(255)) leave 255, more
    // typed adds nothing, and the line is saved whole.
    void pasteStopsAtTheColumnsLength() {
        Shop shop;
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A")});
        openRepair(c, 1);
        upcare& f = upcare::instance();
        activate(f);
        // The repair's own boxes too (品名 Text(255); 故障内容 has no length), the
        // editable lists included.
        QCOMPARE(ui::characterLimit(f.CareText[6]), 255);
        // A limit of 0 means that the box takes text of any length, which goes with a column that
        // declares none.
        QCOMPARE(ui::characterLimit(f.CareText[10]), 0);
        for (QComboBox* box : {f.Combo6, f.Combo7, f.Combo12, f.Combo13, f.Combo14})
            QVERIFY2(ui::characterLimit(box->lineEdit()) == 255, qPrintable(box->objectName()));
        {
            const QString long300(300, QChar(u'担'));
            QApplication::clipboard()->setText(long300);
            f.SSTab1->setTab(1);
            f.Combo14->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            // Pasted into the editable list as a person would do it. Enter then leaves the box,
            // and the text must still be the first 255 characters and not an item of the list.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(f.Combo14->currentText(), long300.left(255));
            f.SSTab1->setTab(0);
        }
        f.SSTab1->setTab(1);
        f.Command6->click();
        upcsearch2& d = upcsearch2::instance();
        activate(d);
        const QString long300(300, QChar(u'部'));
        QApplication::clipboard()->setText(long300);
        d.Meisai[0]->setFocus();
        QTest::keyClick(d.Meisai[0], Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(d.Meisai[0]->text(), long300.left(255));
        // The box is full, so one more character is dropped and does not push out another.
        type(d.Meisai[0], "x");
        QCOMPARE(d.Meisai[0]->text(), long300.left(255));
        ui::testing::setNextAnswers({ui::No});
        d.Command1->click();
        QVERIFY(!upcsearch2::loaded());
        QCOMPARE(cwin::cell("SELECT * FROM 修理詳細", "名称").toString(), long300.left(255));
    }

    // A line whose sums leave the range of the repair's totals is not kept: the
    // repair and its lines stay as they were, the dialog stays open with what was typed.
    void partsLineThatOverflowsTheTotalsIsNotKept_data() {
        // Both ways of storing a line are tried, since each one makes the new sums from other
        // figures: a line more, or one line's price exchanged.
        QTest::addColumn<bool>("change");
        QTest::newRow("add") << false;
        QTest::newRow("change") << true;
    }
    // The lines hold 2147483000 and 10, and the largest signed 32-bit number is 2147483647. Adding
    // 1000 would make 2147484010, and changing the 10 into 1000 would make 2147484000, so both go
    // over.
    void partsLineThatOverflowsTheTotalsIsNotKept() {
        QFETCH(bool, change);
        Shop shop;
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A", "未入", 1, 2147483000), line(1, 0, 1, "一", 0, 2147483000, 1),
                                  line(1, 0, 2, "二", 0, 10, 0)});
        openRepair(c, 1);
        upcare& f = upcare::instance();
        activate(f);
        f.SSTab1->setTab(1);
        // The list's column and the last number given out are noted before the attempt, to be
        // compared with afterwards: a line that is not kept must not use up a number either.
        const QStringList sums = column(f.ListView1, 4);
        const qint64 numbered = cwin::cell("SELECT * FROM 最新発番", "詳細").toInt();
        if (change) {
            doubleClick(f.ListView1, 2);
        } else {
            f.Command6->click();
        }
        QVERIFY(upcsearch2::loaded());
        upcsearch2& d = upcsearch2::instance();
        d.Meisai[0]->setText("高額部品");
        d.Meisai[3]->setText("1000");
        d.Command1->click();
        // The overflow is the only message. The question about adding the part to the master is
        // not put for a line that could not be kept.
        QCOMPARE(prompts(), QStringList{"オーバーフローしました。"});
        QVERIFY(upcsearch2::loaded());
        QCOMPARE(d.Meisai[0]->text(), QString("高額部品"));
        QCOMPARE(d.Meisai[3]->text(), QString("1000"));
        QCOMPARE(count("修理詳細"), 2);
        QCOMPARE(count("修理詳細 WHERE 名称 = '二' AND 部品売値 = 10 AND 更新日時 = " + cwin::kStamp), 1);
        QCOMPARE(cwin::cell("SELECT * FROM 最新発番", "詳細").toInt(), numbered);
        // The seeded amount leaves out the 10 of the second line on purpose of the check: had the
        // sums been written at all, 2147483010 would stand here.
        QCOMPARE(repairValue(1, "売値").toInt(), 2147483000);
        QCOMPARE(repairValue(1, "仕切").toInt(), 1);
        QVERIFY(repairValue(1, "最近更新日時").isNull());
        QCOMPARE(column(f.ListView1, 4), sums);
        // A price that fits is then kept, with the totals.
        ui::testing::setNextAnswers({ui::No});
        d.Meisai[3]->setText("600");
        d.Command1->click();
        QVERIFY(!upcsearch2::loaded());
        // With 600 the sums fit: 2147483000 + 600 gives 2147483600 when the 10 was exchanged, and
        // 2147483610 when a line was added beside it.
        QCOMPARE(repairValue(1, "売値").toInt(), change ? 2147483600 : 2147483610);
    }

    // Taking a discount line away may overflow the totals too: then the line stays.
    void deletingALineThatOverflowsTheTotalsKeepsIt() {
        Shop shop;
        // The sum of the three lines fits only thanks to the discount: 2147483000 + 1000 - 1000.
        // Without the discount line it would be 2147484000, above the limit of 2147483647.
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A", "未入", 0, 2147483000), line(1, 0, 1, "一", 0, 2147483000, 0),
                                  line(1, 0, 2, "二", 0, 1000, 0), line(1, 0, 3, "値引", 0, -1000, 0)});
        openRepair(c, 1);
        upcare& f = upcare::instance();
        activate(f);
        f.SSTab1->setTab(1);
        doubleClick(f.ListView1, 3);
        QVERIFY(upcsearch2::loaded());
        upcsearch2& d = upcsearch2::instance();
        ui::testing::setNextAnswers({ui::Yes});
        d.Command2->click();
        // The person is asked first, and the overflow shows only when the deletion is carried out.
        // The line must be back afterwards, with the dialog still open.
        QCOMPARE(prompts(), (QStringList{"削除しますか？", "オーバーフローしました。"}));
        QVERIFY(upcsearch2::loaded());
        QCOMPARE(count("修理詳細"), 3);
        QCOMPARE(repairValue(1, "売値").toInt(), 2147483000);
        // Taking the other line away fits, and the totals follow in the same step.
        d.Command3->click();
        doubleClick(f.ListView1, 2);
        ui::testing::setNextAnswers({ui::Yes});
        upcsearch2::instance().Command2->click();
        QVERIFY(!upcsearch2::loaded());
        QCOMPARE(count("修理詳細"), 2);
        // Without the line of 1000 the sum is 2147483000 - 1000, which is 2147482000. It fits, so
        // this deletion goes through.
        QCOMPARE(repairValue(1, "売値").toInt(), 2147482000);
        // The discount line has moved up from 3 to 2 in the same step.
        QCOMPARE(count("修理詳細 WHERE 名称 = '値引' AND 順位 = 2"), 1);
    }

    // ------------------------------------------------------------------ customer look-up

    void customerLookUp() {
        // Goes through the look-up twice: first with no customer file open, where a search can
        // only end in a message, and then with one, where the rows found are copied into the
        // editor behind it.
        Shop shop;
        care& c = openShop(shop, {});
        QTest::keyClick(c.ListView1, Qt::Key_F5, Qt::ShiftModifier);
        upcare& f = upcare::instance();
        f.Command5->click();
        QVERIFY(upcsearch1::loaded());
        upcsearch1& s = upcsearch1::instance();
        QCOMPARE(s.windowTitle(), QString("顧客名検索"));
        // Nothing to search with: nothing happens, even without a customer file.
        s.Command6->click();
        // The empty search text is noticed before the customer file is asked for, which is why no
        // message appears here although none is open.
        QCOMPARE(prompts(), QStringList());
        s.Text18->setText("ﾔﾏ");
        s.Command6->click();
        QCOMPARE(prompts(), QStringList{"顧客管理のデータを開いてください。"});
        QCOMPARE(ui::testing::messages()[0].style, int(ui::Exclamation));
        QCOMPARE(s.ListView3->count(), 0);
        s.Command3->click();
        QVERIFY(!upcsearch1::loaded());

        // A customer file open in the customer window.
        Module2::KyakuDbPath = shell::dataFilePath(common::Side::Customer, "本店");
        QVERIFY(Module2::OpenKyakuDb("本店"));
        Module2::DataName = "本店";
        // The first customer has a quote in the reading, to test the search text. Customer 5 has
        // two deliveries with different origins, 2 and 0, and only the first of them belongs to
        // the customer of origin 2.
        for (const QString& sql :
             {QString("INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名, ユーザー名, 自宅TEL, 自宅住所, "
                      "会社名, 会社TEL, 会社住所) VALUES (5, 2, 'ﾔﾏﾀﾞ''S', '山田商店', '山田太郎', '03-1', '東京', "
                      "'山田商店', '03-2', '大阪')"),
              QString("INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名) VALUES (6, 0, 'ｽｽﾞｷ', '鈴木')"),
              QString("INSERT INTO 納品リスト (納品ID, 納品識別ID, ユーザーID, メーカー, 品名, 型番, シリアル) "
                      "VALUES (1, 2, 5, 'ﾒｰｶｰX', 'コピー機', 'C-10', 'SN1')"),
              QString("INSERT INTO 納品リスト (納品ID, 納品識別ID, ユーザーID, メーカー, 品名) VALUES (2, 0, 5, '他', '他')")})
            Module2::KyakuCn->execute(sql);
        f.Command5->click();
        upcsearch1& t = upcsearch1::instance();
        activate(t);
        QCOMPARE(focused(), QString("Text18"));
        // A pasted control character is refused before the search.
        ui::testing::reset();
        t.Text18->setText(QString("ﾀﾞ") + QChar(0));
        t.Command6->click();
        QCOMPARE(prompts(), QStringList{testsupport::controlCharacterMessage("制御文字")});
        QCOMPARE(t.ListView3->count(), 0);
        QCOMPARE(focused(), QString("Text18"));
        ui::testing::reset();
        // The text stands in the middle of the reading ﾔﾏﾀﾞ'S, so the search has to find parts of
        // a reading and also cope with the quote.
        t.Text18->setText("ﾀﾞ'");
        QTest::keyClick(t.Text18, Qt::Key_Return);
        QCOMPARE(focused(), QString("Command6"));
        QCOMPARE(t.ListView3->count(), 0);  // Enter alone does not search
        t.Command6->click();
        QCOMPARE(t.ListView3->count(), 1);
        // The row's text is made of origin and customer number, here 2 and 5. Both are needed to
        // find the deliveries of the right customer.
        QCOMPARE(t.ListView3->item(1).text(), QString("2-5"));
        QCOMPARE(t.ListView3->item(1).subItem(8), QString("山田商店"));
        // A single click only fills the delivery list. Nothing is copied into the editor before a
        // row is double-clicked or taken with Enter.
        QTest::mouseClick(t.ListView3->viewport(), Qt::LeftButton, {}, cell(t.ListView3, 1, 8));
        QCOMPARE(column(t.ListView4, 0), QStringList{"ﾒｰｶｰX"});  // its own origin's deliveries only
        doubleClick(t.ListView3, 1, 8);
        doubleClick(t.ListView4, 1, 1);
        // Taking a row leaves the look-up open, so that a customer and then one of the deliveries
        // can be copied in one visit.
        QVERIFY(upcsearch1::loaded());
        QCOMPARE(common::fieldText(f.CareText[0]), QString("山田太郎"));
        QCOMPARE(common::fieldText(f.CareText[1]), QString("03-1"));
        QCOMPARE(common::fieldText(f.CareText[2]), QString("東京"));
        QCOMPARE(common::fieldText(f.CareText[3]), QString("山田商店"));
        QCOMPARE(common::fieldText(f.CareText[4]), QString("03-2"));
        QCOMPARE(common::fieldText(f.CareText[5]), QString("大阪"));
        QCOMPARE(f.Combo7->currentText(), QString("ﾒｰｶｰX"));
        QCOMPARE(common::fieldText(f.CareText[6]), QString("コピー機"));
        QCOMPARE(common::fieldText(f.CareText[7]), QString("C-10"));
        QCOMPARE(common::fieldText(f.CareText[8]), QString("SN1"));
        QCOMPARE(prompts(), QStringList());

        // The same with the keys: Enter on a list takes its selected row.
        for (int i : {0, 6}) common::setFieldText(f.CareText[static_cast<size_t>(i)], QString());
        // The name and the product were emptied just before, so the checks cannot pass on what the
        // double clicks had left there.
        t.ListView3->setFocus();
        QTest::keyClick(t.ListView3, Qt::Key_Return);
        QCOMPARE(common::fieldText(f.CareText[0]), QString("山田太郎"));
        t.ListView4->setFocus();
        QTest::keyClick(t.ListView4, Qt::Key_Return);
        QCOMPARE(common::fieldText(f.CareText[6]), QString("コピー機"));
        // The look-up never lies over the editor's buttons.
        for (QPushButton* b : {f.Command1, f.Command2, f.Command3})
            QVERIFY(!t.frameGeometry().intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())));
        // Escape closes it as 閉じる does.
        QTest::keyClick(t.ListView4, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(!upcsearch1::loaded());
    }

    // The look-up's customer list carries the values a double click copies in columns of
    // no width: they stay hidden, and the reading and the name show from the list's left edge.
    // Its delivery list shows a long maker, product, model and serial whole.
    void customerLookUpShowsOnlyTheNames() {
        // The customer and the delivery are given long values in the columns that are shown, so
        // that a column that is too narrow would cut them.
        Shop shop;
        care& c = openShop(shop, {});
        QTest::keyClick(c.ListView1, Qt::Key_F5, Qt::ShiftModifier);
        upcare& f = upcare::instance();
        Module2::KyakuDbPath = shell::dataFilePath(common::Side::Customer, "本店");
        QVERIFY(Module2::OpenKyakuDb("本店"));
        Module2::DataName = "本店";
        Module2::KyakuCn->execute("INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名, ユーザー名, 自宅TEL, "
                                  "会社名, 会社TEL) VALUES (1, 0, 'ﾔﾏﾀﾞｼｮｳｼﾞ', '山田商事株式会社 山田太郎', '山田 太郎', "
                                  "'090-1234-5678', '山田商事株式会社', '03-9999-0000')");
        Module2::KyakuCn->execute("INSERT INTO 納品リスト (納品ID, 納品識別ID, ユーザーID, メーカー, 品名, 型番, シリアル) "
                                  "VALUES (1, 0, 1, 'ＡＢＣ電機株式会社', '液晶パネル 15.6型 フルHD', 'LCD-156FHD-N01', "
                                  "'SN-0123456789')");
        f.Command5->click();
        upcsearch1& t = upcsearch1::instance();
        activate(t);
        t.Text18->setText("ﾔﾏ");
        t.Command6->click();
        QCOMPARE(t.ListView3->count(), 1);
        t.grab();
        // Columns 1 to 7, counted from 1, must be both hidden and of no width, so that they cannot
        // take room or be dragged open by accident.
        for (int col = 1; col <= 7; ++col) {
            QVERIFY2(t.ListView3->isColumnHidden(col), qPrintable(QString::number(col)));
            QCOMPARE(t.ListView3->columnWidth(col), 0);
        }
        QCOMPARE(t.ListView3->columnLeft(8), 0);
        // The point lies in the list's upper left corner. The model counts from 0, so its column 7
        // is the eighth column, the first one visible.
        QCOMPARE(t.ListView3->indexAt(QPoint(2, 2)).column(), 7);
        QVERIFY(testsupport::showsWhole(t.ListView3, 1, 8));
        QVERIFY(testsupport::showsWhole(t.ListView3, 1, 9));
        QVERIFY(!t.ListView3->horizontalScrollBar()->isVisible());
        QTest::mouseClick(t.ListView3->viewport(), Qt::LeftButton, {}, cell(t.ListView3, 1, 8));
        QCOMPARE(t.ListView4->count(), 1);
        t.grab();
        // The loop counts columns from 1 while sub-items and header sections count from 0, hence
        // the col - 1 in the message shown on failure.
        for (int col = 1; col <= 4; ++col)
            QVERIFY2(testsupport::showsWhole(t.ListView4, 1, col),
                     qPrintable(t.ListView4->item(1).subItem(col - 1) + " " + QString::number(t.ListView4->header()->sectionSize(col - 1))));
        QVERIFY(!t.ListView4->horizontalScrollBar()->isVisible());
        t.Command3->click();
    }

    // ------------------------------------------------------------------ the log editor's guard

    void noSelectedRepairOffersNoLogEditor() {
        // The key, the toolbar button and the menu entry for a new log entry each have to check
        // the selection for themselves. None may open the log editor without a repair to attach
        // the entry to.
        Shop shop;
        care& c = openShop(shop, {repair(1, 0, "客A", "会社A")});
        // An empty ListItem takes the selection away although the list still has a row. This is a
        // different case from an empty list, and the next line makes sure that it was reached.
        c.ListView1->setSelectedItem(ui::ListItem());
        QVERIFY(!c.ListView1->selectedItem());
        QTest::keyClick(c.ListView1, Qt::Key_F6, Qt::ShiftModifier);
        QVERIFY(!upcrog::loaded());
        c.Toolbar1->click(22);
        QVERIFY(!upcrog::loaded());
        c.MenuCareListRogAdd->trigger();
        QVERIFY(!upcrog::loaded());
        // Enter has no row to open either. As with the log entries, nothing happens, and the
        // person is not shown a message.
        QTest::keyClick(c.ListView1, Qt::Key_Return);
        QVERIFY(!upcare::loaded());
        QCOMPARE(prompts(), QStringList());
    }
};

VARLO_TEST(RepairEditorTest)
#include "upcare_test.moc"
