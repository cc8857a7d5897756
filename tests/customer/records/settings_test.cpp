// The customer settings form and its two dialogs, driven from the customer window
// as a person drives them: F5 or the toolbar, the lists, the arrows, the keys and
// the answers to the questions; checked by what the person sees (the form, the
// window's lists, trees and week pane) and by what the customer file holds.
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>

#include "common/datacore.h"
#include "common/recordeditor.h"
#include "customer/records/kset.h"
#include "customer/records/upkcustm.h"
#include "customer/records/upkziyu.h"
#include "customer/window/kokyaku_fixture.h"
#include "platform/ui/msgbox.h"
#include "support/listview.h"
#include "support/settingsclose.h"
#include "support/testmain.h"

using kwin::Shop;

namespace {

// The stamp that every row built by the helpers below carries. Being fixed and long past, it lets
// a test tell whether a save restamped a row: the order test still finds three rows with it, the
// change test expects it gone. The # signs belong to the SQL date literal, so it is spliced in
// without quotes.
const QString kStamp = "#2024/01/02 03:04:05#";
// The same moment as kStamp in the form common::stampText is compared with, the hour without its
// leading zero. It is used in a "differs from" check only, so a wrong format here would let that
// check pass without testing anything.
const QString kStampText = "2024/01/02 3:04:05";

// The values are spliced into the SQL text as they are, so a name with an apostrophe would end the
// literal early. The id fills %1 first; the three strings then fill %2 to %4 in one pass.
QString customer(int id, const QString& kana, const QString& name) {
    return QString("INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名, Y印字, 更新日時) "
                   "VALUES (%1, 0, '%2', '%3', 0, %4)")
        .arg(id)
        .arg(kana, name, kStamp);
}
// The id also supplies the day of 登録日, so it must be a single digit: 1 gives 2024/01/01 and 2
// gives 2024/01/02, while 10 would give 2024/01/010. The weekday text is a constant and does not
// follow the date.
QString subject(int id, int user, const QString& title) {
    return QString("INSERT INTO 件名 (件名ID, 件名識別ID, ユーザーID, 登録日, 件名, 判定, K印字, 更新日時) "
                   "VALUES (%1, 0, %2, '2024/01/0%1(火)', '%3', '続行', 0, %4)")
        .arg(id)
        .arg(user)
        .arg(title, kStamp);
}
// One number serves as both 項目更新ID and 項目ID. Each arg call fills the lowest place marker left, so
// the calls must stay in marker order: id, name, order, then the display choice with the stamp.
// 印字表示 is always する here.
QString item(int updateId, int order, const QString& name, const QString& normal = "する") {
    return QString("INSERT INTO 自由項目名 (項目更新ID, 項目ID, 項目識別ID, 項目名, 順位, 通常表示, 印字表示, 更新日時) "
                   "VALUES (%1, %1, 0, '%2', %3, '%4', 'する', %5)")
        .arg(updateId)
        .arg(name)
        .arg(order)
        .arg(normal, kStamp);
}
// User 0 makes the item's template row, the same shape the form itself writes when an item is
// added. Other user numbers make a customer's value of that item.
QString content(int user, int itemId, const QString& text) {
    return QString("INSERT INTO 項目内容 (ユーザーID, ユーザー識別ID, 項目ID, 内容識別ID, 項目内容, 更新日時) "
                   "VALUES (%1, 0, %2, 0, '%3', %4)")
        .arg(user)
        .arg(itemId)
        .arg(text, kStamp);
}
// An origin of 0 marks a search as this file's own, any other value one merged from elsewhere. The
// saved search list puts origin 0 first whatever the 順位, which the tests below depend on.
QString search(int updateId, int origin, int order, const QString& kind, const QString& text) {
    return QString("INSERT INTO カスタム検索 (カスタム検索更新ID, カスタム検索ID, カスタム検索識別ID, 種別, 文字列, 順位, "
                   "更新日時) VALUES (%1, %1, %2, '%3', '%4', %5, %6)")
        .arg(updateId)
        .arg(origin)
        .arg(kind, text)
        .arg(order)
        .arg(kStamp);
}

// Opens a customer file with two customers and their subjects, plus `rows`;
// `settings` are "column = value" texts for the settings row.
kokyaku& openShop(Shop& shop, const QStringList& rows = {}, const QStringList& settings = {}) {
    const QString path = shop.add("店");
    // One subject for each customer, with titles and dates rising together: s1 belongs to 甲 and s2
    // to 乙. The display test starts from this order and expects it turned round.
    QStringList all = {customer(1, "ｺｳ", "甲"), customer(2, "ｵﾂ", "乙"), subject(1, 1, "s1"), subject(2, 2, "s2")};
    all << rows;
    // One entry may hold several assignments separated by commas, since it is placed whole between
    // SET and WHERE.
    for (const QString& s : settings) all << "UPDATE 設定 SET " + s + " WHERE 設定ID = 1";
    // The file is filled before the window is opened, so that the window's first lists and its
    // loaded settings already include these rows.
    Shop::exec(path, all);
    Shop::openFromMenu("店");
    return kokyaku::instance();
}

// Returns with the form still open, since it is not run as a modal dialog, and the test goes on to
// drive it. Activation is only asked for here; a test that depends on keyboard focus waits for it
// with qWaitForWindowActive.
kset& openSettings(kokyaku& k) {
    QTest::keyClick(k.ListView2, Qt::Key_F5);
    // QVERIFY expands to a plain return, which a function returning a reference cannot contain, so
    // a void lambda holds it. A failure is recorded but leaves only the lambda; the lines below
    // still run.
    [] { QVERIFY(kset::loaded()); }();
    kset& f = kset::instance();
    f.activateWindow();
    return f;
}

// Reads the settings row by a query at each call, so it shows what was saved and not what the form
// or Module2 has in memory.
db::Value setting(const QString& column) {
    return kwin::cell("SELECT " + column + " FROM 設定 WHERE 設定ID = 1", column);
}

// Gathers the questions and notices in the order they came up. Comparing the whole list, as most
// tests do, therefore also proves that no unexpected message appeared.
QStringList prompts() {
    QStringList p;
    for (const auto& m : ui::testing::messages()) p << m.prompt;
    return p;
}

// Rows count from 1. A sub of 0 reads the first column, and a sub of n reads column n + 1, so
// texts(k.ListView2, 2) is the third column.
QStringList texts(ui::ListView* list, int sub = 0) {
    QStringList out;
    for (int i = 1; i <= list->count(); ++i) out << (sub ? list->item(i).subItem(sub) : list->item(i).text());
    return out;
}

// Turns the 1-based row into the model's 0-based one. The point is in viewport coordinates, which
// is why the mouse events go to viewport() and not to the list itself.
QPoint cell(ui::ListView* list, int row) { return list->visualRect(list->model()->index(row - 1, 0)).center(); }
void click(ui::ListView* list, int row) { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell(list, row)); }
// A plain click selects the row, then the double click and its release complete the sequence. A
// dialog opened this way runs and closes inside these calls, so a test must register its onModal
// handler beforehand.
void doubleClick(ui::ListView* list, int row) {
    click(list, row);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell(list, row));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cell(list, row));
}
// Uses a fixed point because an empty list has no index from which cell() could take a rectangle.
// It tests the empty case only while the list has no row at that spot.
void doubleClickEmpty(ui::ListView* list) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
}

// Sends each character as a key press of its own, so the box's key filtering runs, which setText
// would bypass. The text travels with Key_unknown, so characters without a key code, such as 血,
// can be typed too. Text is added to what the box holds.
void type(QWidget* w, const QString& text) {
    w->setFocus();
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The parent caption of the node with `text` in `tree` ("" when there is none).
QString parentOf(ui::TreeView* tree, const QString& text) {
    // The first node with the caption decides, so a test's search text should not equal a caption
    // the tree already has elsewhere.
    for (int i = 1; i <= tree->count(); ++i)
        if (tree->node(i).text() == text) return tree->node(i).parent().text();
    return {};
}

// A condition is required; "1 = 1" counts the whole table.
qint64 count(const QString& table, const QString& where) {
    return kwin::cell("SELECT count(*) as v FROM " + table + " WHERE " + where, "v").toInt();
}

}  // namespace

// Each test fills a customer file of its own, opens the window on it, reaches the form with F5 or
// the toolbar and then compares the form, the window and the file. A slot ending in _data supplies
// the rows for the slot of the same name without that ending, so the two must be renamed together.
class SettingsFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test and each data row. The comparisons of whole message lists
    // depend on it, as they expect only the messages of their own case.
    void init() { ui::testing::reset(); }

    // ---------------------------------------------------------------- opening

    void opensOverTheDisabledWindow_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("F5") << true;
        QTest::newRow("toolbar button 6") << false;
    }
    void opensOverTheDisabledWindow() {
        QFETCH(bool, byKey);
        Shop shop;
        // The four margins all differ, so a box or spin bar tied to another edge's column fails
        // the comparisons below.
        kokyaku& k = openShop(shop, {}, {"上 = 100, 左 = 200, 右 = 300, 下 = 400, 並べ03 = 3, 並べ04 = 1",
                                         "予定表示 = 1, 最近更新顧客表示日数 = 31, 件名予定強調 = 1"});
        if (byKey) QTest::keyClick(k.ListView2, Qt::Key_F5);
        else k.Toolbar1->click(6);
        // Both ways in return with the form still open, so it can be inspected from here without
        // an onModal handler.
        QVERIFY(kset::loaded());
        kset& f = kset::instance();
        QVERIFY(f.isVisible());
        QVERIFY(!k.isEnabled());
        QCOMPARE(f.caption(), QString("設定"));
        QCOMPARE(f.SSTab1->tab(), 0);
        // The stored number is the position in the list, and for this setting 1 is the "no"
        // choice: 予定表示 = 1 means the week pane is not shown. Combo15 follows 件名予定強調 in the same
        // sense.
        QCOMPARE(f.Combo9->currentText(), QString("1：しない"));
        QCOMPARE(f.Combo3->currentText(), QString("3：件名"));
        QCOMPARE(f.Combo4->currentText(), QString("1：降順"));
        QCOMPARE(f.Combo11->currentText(), QString("31"));
        QCOMPARE(f.Combo15->currentText(), QString("1：しない"));
        // Each margin at its own edge, each spin bar at its box's number.
        QCOMPARE(QStringList({f.Text2->text(), f.Text3->text(), f.Text5->text(), f.Text4->text()}),
                 QStringList({"100", "200", "300", "400"}));
        QCOMPARE(QList<int>({f.VScroll1->value(), f.HScroll1->value(), f.HScroll2->value(), f.VScroll2->value()}),
                 QList<int>({100, 200, 300, 400}));
        // Nothing is selected and nothing has been moved yet, so the buttons that move rows
        // between the lists and the two that apply an order start disabled.
        QVERIFY(!f.Command2->isEnabled() && !f.Command3->isEnabled() && !f.Command4->isEnabled());
        QVERIFY(!f.Command7->isEnabled() && !f.Command8->isEnabled() && !f.Command9->isEnabled());

        // Closing saves nothing and gives the window back.
        f.Combo9->setCurrentIndex(0);
        // Unlike Escape, this button drops the changed Combo9 without a question, which the empty
        // message list at the end confirms.
        f.Command13->click();
        QVERIFY(!kset::loaded());
        QVERIFY(k.isEnabled());
        QCOMPARE(setting("予定表示").toInt(), 1);
        QVERIFY(ui::testing::messages().empty());
    }

    // Escape on 設定 after a value was changed and not applied asks, as an editor does,
    // whether to close without saving; いいえ keeps 設定 with the value. Nothing changed,
    // or the change applied, it closes at once and the window is usable again.
    void escapeAsksBeforeAChangedValueIsDropped_data() { testsupport::settingsChangeData(); }
    void escapeAsksBeforeAChangedValueIsDropped() {
        Shop shop;
        kokyaku& k = openShop(shop);
        // The data slot and this helper come from the same support header: the one sets up the
        // columns that the other fetches, so they have to be changed as a pair.
        testsupport::escapeAfterChange(openSettings(k), k);
    }

    // ---------------------------------------------------------------- display page

    void displayApplyWritesAndRefreshesTheWindow() {
        Shop shop;
        kokyaku& k = openShop(shop);
        // The starting state is checked first; without it, the later checks could pass on a window
        // that had never shown the pane or the rising order.
        QVERIFY(k.Frame4->isVisible());
        QCOMPARE(texts(k.ListView2, 2), QStringList({"s1", "s2"}));
        kset& f = openSettings(k);
        f.Combo9->setCurrentIndex(1);   // no week pane
        f.Combo3->setCurrentIndex(3);   // subjects by 件名
        f.Combo4->setCurrentIndex(1);   // descending
        f.Combo14->setCurrentIndex(1);  // 予定日 in the first column
        // Position 20 stands for 20 days, as the saved value below shows.
        f.Combo12->setCurrentIndex(20);
        f.Command5->click();

        QCOMPARE(prompts(), QStringList{"顧客管理の表示設定が変更されました。"});
        QCOMPARE(ui::testing::messages()[0].style, int(ui::Information));
        QCOMPARE(setting("予定表示").toInt(), 1);
        QCOMPARE(setting("並べ03").toInt(), 3);
        QCOMPARE(setting("並べ04").toInt(), 1);
        QCOMPARE(setting("件名表示日").toInt(), 1);
        QCOMPARE(setting("最近更新件名ログ表示日数").toInt(), 20);
        QCOMPARE(Module2::SetteiValues[18], 1);
        // The program's remembered stamp must equal the one just written. An apply compares the
        // two to notice another user's change, so a stale copy would make the next apply ask about
        // the form's own save.
        QCOMPARE(Module2::SetteiTime, common::stampText(setting("更新日時")));
        // The window shows it at once: no week pane, the new header, the new order.
        QVERIFY(!k.Frame4->isVisible());
        QCOMPARE(k.ListView2->columnText(1), QString("刷/予定日"));
        QCOMPARE(texts(k.ListView2, 2), QStringList({"s2", "s1"}));
        QVERIFY(kset::loaded());

        // The first apply reloaded the stamp: the margin page passes without a question.
        f.Text2->setText("250");
        f.Command6->click();
        QCOMPARE(prompts().last(), QString("顧客管理の印刷余白設定が変更されました。"));
        QCOMPARE(setting("上").toInt(), 250);
        QCOMPARE(setting("予定表示").toInt(), 1);  // the other page's columns stay

        // And back: the pane shows again.
        f.Combo9->setCurrentIndex(0);
        f.Command5->click();
        QVERIFY(k.Frame4->isVisible());
        // One message for each of the three applies: display, margins, display again. A question
        // in between would make it four.
        QCOMPARE(ui::testing::messages().size(), size_t(3));
    }

    // Both pages write the same settings row and share its stamp, so each has to notice the change
    // and respect both answers.
    void applyAfterAnotherUserChangedTheRow_data() {
        QTest::addColumn<bool>("marginPage");
        QTest::addColumn<int>("answer");
        QTest::newRow("display, No") << false << int(ui::No);
        QTest::newRow("display, Yes") << false << int(ui::Yes);
        QTest::newRow("margins, No") << true << int(ui::No);
        QTest::newRow("margins, Yes") << true << int(ui::Yes);
    }
    void applyAfterAnotherUserChangedTheRow() {
        QFETCH(bool, marginPage);
        QFETCH(int, answer);
        Shop shop;
        kokyaku& k = openShop(shop);
        kset& f = openSettings(k);
        // Plays the other user: the row gets a stamp unlike the one loaded when the window opened.
        // It also gets values of its own, 0 and 5, so that they can be told from the 1 and 700
        // picked in the form.
        Module2::KyakuCn->execute("UPDATE 設定 SET 更新日時 = #2030/01/01 00:00:00#, 予定表示 = 0, 上 = 5 WHERE 設定ID = 1");
        f.Combo9->setCurrentIndex(1);
        f.Text2->setText("700");
        // The question comes up inside the click, so its answer has to be waiting before the
        // button is pressed.
        ui::testing::setNextAnswers({answer});
        (marginPage ? f.Command6 : f.Command5)->click();
        QCOMPARE(prompts().first(), QString("すでにデータが更新されている可能性があります、このまま更新しますか？"));
        const bool written = answer == ui::Yes;
        // On the margin page, Yes leaves 700 in 上 and No leaves the other user's 5; on the display
        // page, Yes leaves 1 in 予定表示 and No leaves 0.
        QCOMPARE(setting(marginPage ? "上" : "予定表示").toInt(), written ? (marginPage ? 700 : 1) : (marginPage ? 5 : 0));
        if (!written) QCOMPARE(prompts().last(), QString("リスト表示を更新して下さい"));
        QCOMPARE(f.Combo9->currentIndex(), 1);  // the choices stay as picked
    }

    void enterWalksTheListsToTheApplyButton() {
        Shop shop;
        kokyaku& k = openShop(shop);
        kset& f = openSettings(k);
        // Without an active window, QApplication::focusWidget() would not give the form's control,
        // and the key below would have no target.
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // The order Enter follows, which is not the order of the control numbers: Combo13 comes
        // between Combo8 and Combo10.
        const QList<QWidget*> chain = {f.Combo9, f.Combo1, f.Combo2, f.Combo3, f.Combo4, f.Combo5, f.Combo6, f.Combo7,
                                       f.Combo8, f.Combo13, f.Combo10, f.Combo11, f.Combo12, f.Combo14, f.Combo15,
                                       f.Command5};
        f.Combo9->setFocus();
        for (int i = 1; i < chain.size(); ++i) {
            // The key goes to whatever holds the focus now, so each step starts from where the
            // last one really ended. Fifteen presses lead from Combo9 to Command5, and none is
            // sent to the button itself, which is why nothing is applied.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), chain[i]);
        }
        QVERIFY(ui::testing::messages().empty());  // focus only: nothing applied
    }

    // ---------------------------------------------------------------- margin page

    void marginBoxesTakeDigitsAndSpinBarsOverwrite() {
        Shop shop;
        kokyaku& k = openShop(shop, {}, {"上 = 100, 左 = 200, 右 = 300, 下 = 400"});
        kset& f = openSettings(k);
        f.SSTab1->setTab(3);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // The box opens with the stored 100; since type() adds to the text, it has to be emptied
        // first.
        f.Text2->clear();
        type(f.Text2, "1a2-x3");
        // Only the digits of "1a2-x3" get through: a, - and x are dropped one by one as they are
        // typed.
        QCOMPARE(f.Text2->text(), QString("123"));
        QTest::keyClick(f.Text2, Qt::Key_Backspace);
        QCOMPARE(f.Text2->text(), QString("12"));
        QTest::keyClick(f.Text2, Qt::Key_Return);
        // Enter stays in a margin box, unlike on the lists of the display page, where it moves on.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Text2));
        QCOMPARE(f.VScroll1->value(), 100);  // typing does not move the spin bar
        // The spin bar steps from its own value and overwrites the typed number.
        f.VScroll1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // The box shows 12 but the bar still stands at 100, so one step of 10 gives 110, not 22.
        QCOMPARE(f.Text2->text(), QString("110"));
        f.HScroll2->triggerAction(QAbstractSlider::SliderPageStepSub);
        // A page step also moves by 10 here: 300 becomes 290.
        QCOMPARE(f.Text5->text(), QString("290"));
        // An emptied box keeps its margin.
        f.Text3->clear();
        f.Command6->click();
        QCOMPARE(prompts(), QStringList{"顧客管理の印刷余白設定が変更されました。"});
        // 左 is still 200 although its box was empty at the apply; an empty box must not be saved
        // as 0. 上 and 右 take the numbers the spin bars wrote.
        QCOMPARE(QList<qint64>({setting("上").toInt(), setting("左").toInt(), setting("右").toInt(), setting("下").toInt()}),
                 QList<qint64>({110, 200, 290, 400}));
        // The copy in memory must agree with the file, and for the emptied box that means the old
        // 200 here as well.
        QCOMPARE(Module2::SetteiValues[12], 200);
        QCOMPARE(Module2::SetteiValues[13], 290);
    }

    // ---------------------------------------------------------------- free items

    void freeItemAddNumbersListsLastAndAddsItsTemplate() {
        Shop shop;
        kokyaku& k = openShop(shop, {item(1, 1, "誕生日"), item(2, 2, "趣味")});
        kset& f = openSettings(k);
        f.SSTab1->setTab(1);
        QCOMPARE(texts(f.ListView1), QStringList({"誕生日", "趣味"}));
        // The checks inside the handler run only if the dialog opens. This flag keeps the test
        // from passing when it never does.
        bool seen = false;
        ui::testing::onModal<upkziyu>([&](upkziyu& d) {
            seen = true;
            QCOMPARE(d.Label->text(), QString("新しい自由項目を追加する"));
            QCOMPARE(d.Command1->text(), common::captionAdd());
            QCOMPARE(d.Combo3->currentText(), QString("する"));
            // The refusal must leave the dialog open, because the same dialog is filled in and
            // confirmed further down.
            d.Command1->click();  // empty name
            QCOMPARE(prompts(), QStringList{"項目名は空白禁止です。"});
            QCOMPARE(ui::testing::messages()[0].style, int(ui::Critical));
            QVERIFY(upkziyu::loaded());
            type(d.ziyu, "血液型");
            d.Combo4->setCurrentIndex(1);
            d.Command1->click();
        });
        f.Command1->click();
        QVERIFY(seen);
        QVERIFY(!upkziyu::loaded());
        const QString row = "SELECT * FROM 自由項目名 WHERE 項目名 = '血液型'";
        // A new item takes one issued number for both 項目更新ID and 項目ID, and 最新発番 must hold that
        // same number afterwards, so that the next item gets another.
        const qint64 id = kwin::cell(row, "項目更新ID").toInt();
        QCOMPARE(kwin::cell(row, "項目ID").toInt(), id);
        QCOMPARE(kwin::cell(row, "項目識別ID").toInt(), 0);
        // The two items present have 順位 1 and 2, so the new one is placed at 3, the end of the
        // list.
        QCOMPARE(kwin::cell(row, "順位").toInt(), 3);
        QCOMPARE(kwin::cell(row, "印字表示").toString(), QString("しない"));
        QCOMPARE(kwin::cell("SELECT 自由項目名 FROM 最新発番", "自由項目名").toInt(), id);
        // Adding an item also writes exactly one 項目内容 row: the template, with user 0 and empty
        // content, and none for the two customers.
        QCOMPARE(count("項目内容", "項目ID = " + QString::number(id)), 1);
        const QString tmpl = "SELECT * FROM 項目内容 WHERE 項目ID = " + QString::number(id);
        QCOMPARE(kwin::cell(tmpl, "ユーザーID").toInt(), 0);
        QCOMPARE(kwin::cell(tmpl, "内容識別ID").toInt(), 0);
        QCOMPARE(kwin::cell(tmpl, "項目内容").toString(), QString());
        QCOMPARE(texts(f.ListView1), QStringList({"誕生日", "趣味", "血液型"}));
        QCOMPARE(texts(f.ListView1, 2), QStringList({"する", "する", "しない"}));
    }

    void freeItemChangeAndDelete() {
        Shop shop;
        // Item 2 has a template and two customers' values, and item 1 a template and one value.
        // Deleting item 2 must take its three rows and leave the two of item 1.
        kokyaku& k = openShop(shop, {item(1, 1, "誕生日"), item(2, 2, "趣味", "しない"), content(0, 2, ""),
                                     content(1, 2, "釣り"), content(2, 2, "碁"), content(0, 1, ""),
                                     content(1, 1, "1月")});
        kset& f = openSettings(k);
        f.SSTab1->setTab(1);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        ui::testing::onModal<upkziyu>([](upkziyu& d) {
            QCOMPARE(d.Label->text(), QString("自由項目を編集する"));
            QCOMPARE(d.Command1->text(), common::captionChange());
            QCOMPARE(d.ziyu->text(), QString("趣味"));
            QCOMPARE(d.Combo3->currentText(), QString("しない"));
            d.ziyu->setText("趣味・特技");
            d.Combo3->setCurrentIndex(0);
            d.Command1->click();
        });
        doubleClick(f.ListView1, 2);
        QVERIFY(!upkziyu::loaded());
        const QString row = "SELECT * FROM 自由項目名 WHERE 項目更新ID = 2";
        QCOMPARE(kwin::cell(row, "項目名").toString(), QString("趣味・特技"));
        QCOMPARE(kwin::cell(row, "通常表示").toString(), QString("する"));
        QCOMPARE(kwin::cell(row, "順位").toInt(), 2);
        // A change made in the dialog renews the row's stamp, which is how another user's open
        // form can notice it. Applying a new order does not, as a later test shows.
        QVERIFY(common::stampText(kwin::cell(row, "更新日時")) != kStampText);
        QCOMPARE(texts(f.ListView1), QStringList({"誕生日", "趣味・特技"}));

        // No keeps everything; Yes removes the item and every customer's value of it.
        for (int answer : {int(ui::No), int(ui::Yes)}) {
            // The answer and the handler are set again on each pass, since each opening of the
            // dialog needs its own. No goes first, so the row is still there for Yes to delete.
            ui::testing::setNextAnswers({answer});
            ui::testing::onModal<upkziyu>([](upkziyu& d) { d.Command2->click(); });
            doubleClick(f.ListView1, 2);
        }
        QCOMPARE(prompts(), QStringList({"削除しますか？", "削除しますか？"}));
        QCOMPARE(count("自由項目名", "項目更新ID = 2"), 0);
        QCOMPARE(count("項目内容", "項目ID = 2"), 0);
        QCOMPARE(count("項目内容", "項目ID = 1"), 2);
        QCOMPARE(texts(f.ListView1), QStringList({"誕生日"}));
    }

    void freeItemChangeOfARowChangedElsewhereAsks() {
        Shop shop;
        kokyaku& k = openShop(shop, {item(1, 1, "誕生日")});
        kset& f = openSettings(k);
        f.SSTab1->setTab(1);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // The change comes after the form has listed the item, so the stamp known to the form is
        // older than the one in the file.
        Module2::KyakuCn->execute("UPDATE 自由項目名 SET 項目名 = '他', 更新日時 = #2030/01/01 00:00:00#");
        ui::testing::setNextAnswers({ui::No});
        ui::testing::onModal<upkziyu>([](upkziyu& d) {
            d.ziyu->setText("私");
            d.Command1->click();
            // After No, the dialog stays open with the typed name, so nothing the person entered
            // is lost. Command3 then closes it without saving, and the file keeps 他.
            QVERIFY(upkziyu::loaded());
            QCOMPARE(d.ziyu->text(), QString("私"));
            d.Command3->click();
        });
        doubleClick(f.ListView1, 1);
        QCOMPARE(kwin::cell("SELECT 項目名 FROM 自由項目名", "項目名").toString(), QString("他"));
        QCOMPARE(prompts().last(), QString("リスト表示を更新して下さい"));
    }

    // A ten-character item name shows whole in both lists, and every header of the order
    // list shows with no sideways scrolling.
    void freeItemListsShowLongNamesAndEveryHeader() {
        Shop shop;
        const QString name = "保守契約の更新予定日";
        kokyaku& k = openShop(shop, {item(1, 1, name), item(2, 2, "趣味")});
        kset& f = openSettings(k);
        f.SSTab1->setTab(1);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // The long name is moved across to the order list so that it can be measured there too,
        // while the other item stays behind in the first list.
        click(f.ListView1, 1);
        f.Command2->click();
        QCOMPARE(texts(f.ListView2), QStringList({name}));
        // Lets pending layout and scroll bar changes take place before anything is measured.
        QCoreApplication::processEvents();
        QVERIFY(testsupport::showsWhole(f.ListView1, 1, 1));
        QVERIFY(testsupport::showsWhole(f.ListView2, 1, 1));
        for (ui::ListView* list : {f.ListView1, f.ListView2}) {
            QVERIFY(!list->horizontalScrollBar()->isVisible());
            const QHeaderView* h = list->header();
            for (int c = 0; c < h->count(); ++c)
                QVERIFY2(h->fontMetrics().horizontalAdvance(list->columnText(c + 1)) < h->sectionSize(c),
                         qPrintable(list->columnText(c + 1)));
            // The right edge of the last header must lie inside the viewport; a hidden scroll bar
            // alone would not show that the column is not cut off.
            QVERIFY(h->sectionPosition(h->count() - 1) + h->sectionSize(h->count() - 1) <= list->viewport()->width());
        }
    }

    // Enter on the free item list and on the saved search list opens the row the
    // arrows chose, as a double click does.
    void enterOpensTheRowsEditor_data() {
        QTest::addColumn<int>("tab");
        QTest::newRow("free items") << 1;
        QTest::newRow("saved searches") << 2;
    }
    void enterOpensTheRowsEditor() {
        QFETCH(int, tab);
        Shop shop;
        kokyaku& k = openShop(shop, {item(1, 1, "誕生日"), item(2, 2, "趣味"), search(1, 0, 1, "顧客", "大阪"),
                                     search(2, 0, 2, "件名", "東京")});
        kset& f = openSettings(k);
        f.SSTab1->setTab(tab);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        ui::ListView* list = tab == 1 ? f.ListView1 : f.ListView3;
        QString opened;
        if (tab == 1)
            ui::testing::onModal<upkziyu>([&opened](upkziyu& d) {
                // The name is copied out because the dialog is gone by the time of the comparison.
                // If Enter opened nothing, the text stays empty and the comparison fails.
                opened = d.ziyu->text();
                d.Command3->click();
            });
        else
            ui::testing::onModal<upkcustm>([&opened](upkcustm& d) {
                opened = d.custm->text();
                d.Command3->click();
            });
        list->setFocus(Qt::TabFocusReason);
        // No row is current at first, so the first Down lands on row 1 and the second on row 2.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->selectedItem().index(), 2);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(opened, tab == 1 ? QString("趣味") : QString("東京"));
    }

    void freeItemOrderRenumbersAndApplies() {
        Shop shop;
        // C has 順位 7, leaving a gap after 2, so the test can see that the order list counts 1, 2,
        // 3 afresh instead of keeping the stored numbers.
        kokyaku& k = openShop(shop, {item(1, 1, "A"), item(2, 2, "B"), item(3, 7, "C")});
        kset& f = openSettings(k);
        f.SSTab1->setTab(1);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        doubleClickEmpty(f.ListView2);  // the order list offers no editing
        click(f.ListView1, 1);
        QVERIFY(f.Command2->isEnabled());
        // One click serves three presses: after each move, the next remaining row must be selected
        // by itself. Command4 stays disabled until the first list is empty, so an order can be
        // applied only when it covers every item.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!f.Command4->isEnabled());
            f.Command2->click();
        }
        QVERIFY(f.Command4->isEnabled());
        QVERIFY(!f.Command2->isEnabled());
        QCOMPARE(texts(f.ListView2), QStringList({"A", "B", "C"}));
        QCOMPARE(texts(f.ListView2, 1), QStringList({"1", "2", "3"}));
        // The second goes back: the third moves up to 2.
        f.ListView2->item(2).setSelected();
        f.Command3->click();
        QCOMPARE(texts(f.ListView2), QStringList({"A", "C"}));
        QCOMPARE(texts(f.ListView2, 1), QStringList({"1", "2"}));
        QCOMPARE(texts(f.ListView1), QStringList({"B"}));
        QVERIFY(!f.Command4->isEnabled());
        QVERIFY(f.Command2->isEnabled());
        // B is selected again on its return, so no click is needed. It now goes to the end, making
        // the order A, C, B.
        f.Command2->click();
        QCOMPARE(texts(f.ListView2, 3), QStringList({"する", "する", "する"}));
        f.Command4->click();

        QCOMPARE(prompts(), QStringList{"顧客管理の自由項目設定が変更されました。"});
        // No handler was registered for the double click on the empty order list, so an editor
        // opened by it would still be listed here.
        QVERIFY(ui::testing::modalForms().isEmpty());
        QCOMPARE(kwin::cell("SELECT 順位 FROM 自由項目名 WHERE 項目名 = 'A'", "順位").toInt(), 1);
        QCOMPARE(kwin::cell("SELECT 順位 FROM 自由項目名 WHERE 項目名 = 'C'", "順位").toInt(), 2);
        QCOMPARE(kwin::cell("SELECT 順位 FROM 自由項目名 WHERE 項目名 = 'B'", "順位").toInt(), 3);
        // All three rows still carry the stamp they were inserted with: renumbering leaves 更新日時
        // alone.
        QCOMPARE(count("自由項目名", "更新日時 = " + kStamp), 3);  // no stamp
        QCOMPARE(texts(f.ListView1), QStringList({"A", "C", "B"}));
        QCOMPARE(f.ListView2->count(), 0);
        QVERIFY(!f.Command2->isEnabled() && !f.Command3->isEnabled() && !f.Command4->isEnabled());
    }

    // ---------------------------------------------------------------- saved searches

    void searchAddChangeDeleteRebuildTheTrees() {
        Shop shop;
        // The second search has origin 3, so it counts as merged from elsewhere and is listed
        // after this file's own even though both have 順位 1.
        kokyaku& k = openShop(shop, {search(1, 0, 1, "顧客", "大阪"), search(2, 3, 1, "件名", "他所")});
        kset& f = openSettings(k);
        f.SSTab1->setTab(2);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QCOMPARE(texts(f.ListView3), QStringList({"大阪", "他所"}));
        ui::testing::onModal<upkcustm>([](upkcustm& d) {
            QCOMPARE(d.caption(), QString("カスタム検索編集"));
            QCOMPARE(d.Label->text(), QString("新しい検索名を追加する"));
            QCOMPARE(d.Combo1->currentText(), QString("顧客"));
            d.Command1->click();
            QCOMPARE(prompts(), QStringList{"検索名は空白禁止です。"});
            type(d.custm, "東京");
            d.Combo1->setCurrentIndex(1);
            d.Command1->click();
        });
        f.Command10->click();
        const QString row = "SELECT * FROM カスタム検索 WHERE 文字列 = '東京'";
        const qint64 id = kwin::cell(row, "カスタム検索更新ID").toInt();
        QCOMPARE(kwin::cell(row, "カスタム検索ID").toInt(), id);
        QCOMPARE(kwin::cell(row, "カスタム検索識別ID").toInt(), 0);
        QCOMPARE(kwin::cell(row, "種別").toString(), QString("件名"));
        // Both rows present have 順位 1, yet the new one gets 3, so the number is not simply one
        // past the highest 順位.
        QCOMPARE(kwin::cell(row, "順位").toInt(), 3);
        QCOMPARE(kwin::cell("SELECT カスタム検索 FROM 最新発番", "カスタム検索").toInt(), id);
        // Listed after this file's own searches, before the merged one.
        QCOMPARE(texts(f.ListView3), QStringList({"大阪", "東京", "他所"}));
        // 件名 searches belong in TreeView2 and 顧客 searches in TreeView1. Both trees are checked
        // each time, so a node left behind in the wrong one is noticed.
        QCOMPARE(parentOf(k.TreeView2, "東京"), QString("ｶｽﾀﾑ検索"));
        QCOMPARE(parentOf(k.TreeView1, "東京"), QString());

        // 件名 → 顧客 moves the node to the customer tree.
        ui::testing::onModal<upkcustm>([](upkcustm& d) {
            QCOMPARE(d.Label->text(), QString("検索名を編集する"));
            QCOMPARE(d.custm->text(), QString("東京"));
            QCOMPARE(d.Combo1->currentText(), QString("件名"));
            d.Combo1->setCurrentIndex(0);
            d.Command1->click();
        });
        doubleClick(f.ListView3, 2);
        QCOMPARE(kwin::cell(row, "種別").toString(), QString("顧客"));
        QCOMPARE(parentOf(k.TreeView1, "東京"), QString("ｶｽﾀﾑ検索"));
        QCOMPARE(parentOf(k.TreeView2, "東京"), QString());

        ui::testing::setNextAnswers({ui::Yes});
        ui::testing::onModal<upkcustm>([](upkcustm& d) { d.Command2->click(); });
        doubleClick(f.ListView3, 2);
        QCOMPARE(count("カスタム検索", "文字列 = '東京'"), 0);
        // Only 東京 is gone; the file's other search and the merged one remain.
        QCOMPARE(count("カスタム検索", "1 = 1"), 2);
        QCOMPARE(parentOf(k.TreeView1, "東京"), QString());
        QCOMPARE(parentOf(k.TreeView1, "大阪"), QString("ｶｽﾀﾑ検索"));
        QCOMPARE(texts(f.ListView3), QStringList({"大阪", "他所"}));
    }

    void searchOrderKeepsOwnOriginFirst() {
        Shop shop;
        kokyaku& k = openShop(shop, {search(1, 0, 1, "顧客", "X"), search(2, 0, 2, "顧客", "Y"),
                                     search(3, 5, 1, "顧客", "M")});
        kset& f = openSettings(k);
        f.SSTab1->setTab(2);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        doubleClickEmpty(f.ListView4);
        // The list reads X, Y, M. Picking from the bottom keeps the row numbers valid as rows
        // leave: 3 takes M, 2 takes Y and 1 takes X, so the order list becomes M, Y, X.
        for (int pick : {3, 2, 1}) {
            click(f.ListView3, pick);
            f.Command7->click();
        }
        QCOMPARE(texts(f.ListView4), QStringList({"M", "Y", "X"}));
        QCOMPARE(texts(f.ListView4, 1), QStringList({"顧客", "顧客", "顧客"}));
        QCOMPARE(texts(f.ListView4, 2), QStringList({"1", "2", "3"}));
        QVERIFY(f.Command9->isEnabled());
        f.Command9->click();
        QCOMPARE(prompts(), QStringList{"顧客管理のカスタム検索順が変更されました。"});
        QCOMPARE(kwin::cell("SELECT 順位 FROM カスタム検索 WHERE 文字列 = 'M'", "順位").toInt(), 1);
        QCOMPARE(kwin::cell("SELECT 順位 FROM カスタム検索 WHERE 文字列 = 'Y'", "順位").toInt(), 2);
        QCOMPARE(kwin::cell("SELECT 順位 FROM カスタム検索 WHERE 文字列 = 'X'", "順位").toInt(), 3);
        // M was saved with 順位 1 but has origin 5, so it still comes after Y (2) and X (3), which
        // are the file's own.
        QCOMPARE(texts(f.ListView3), QStringList({"Y", "X", "M"}));
        QVERIFY(!f.Command8->isEnabled() && !f.Command9->isEnabled());
        // The customer tree's saved searches follow the new order.
        QStringList nodes;
        for (int i = 1; i <= k.TreeView1->count(); ++i)
            if (k.TreeView1->node(i).parent().text() == "ｶｽﾀﾑ検索") nodes << k.TreeView1->node(i).text();
        QCOMPARE(nodes, QStringList({"Y", "X", "M"}));
    }

    void doubleClickOnAnEmptyListOpensNothing() {
        Shop shop;
        kokyaku& k = openShop(shop);
        kset& f = openSettings(k);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.SSTab1->setTab(1);
        doubleClickEmpty(f.ListView1);
        f.SSTab1->setTab(2);
        doubleClickEmpty(f.ListView3);
        // With no onModal handler registered, an editor opened by either double click would be
        // found here.
        QVERIFY(ui::testing::modalForms().isEmpty());
    }
};

VARLO_TEST(SettingsFormTest)
#include "settings_test.moc"
