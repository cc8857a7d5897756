// The repair settings form and its two dialogs, driven from the repair window as a
// person drives them: F5 or the toolbar, the lists, the arrows, the keys and the
// answers to the questions; checked by what the person sees (the form, the
// window's lists, tree and week pane) and by what the repair file holds.
#include <QApplication>

#include "common/datacore.h"
#include "common/recordeditor.h"
#include "platform/ui/msgbox.h"
#include "repair/records/cset.h"
#include "repair/records/module3_settings.h"
#include "repair/records/upccustm.h"
#include "repair/records/upcziyu.h"
#include "repair/window/care_fixture.h"
#include "repair/window/module3_core.h"
#include "support/settingsclose.h"
#include "support/testmain.h"

using cwin::Shop;

namespace {

// Builds a fresh repair file from SQL rows for each run, opens it in the repair window and works
// the settings form with real widget events. Results are then read from three places that must
// agree: the file, the values cached in Module3 and the lists and tree of the window. Dialogs and
// questions block the click that raises them, so their callbacks and answers are registered before
// that click. Messages pile up during a run, so a test's first, last and counted prompts depend on
// the order of its steps.
const QString kStamp = cwin::kStamp;

// updateId fills both 項目更新ID and 項目ID, while order goes to 順位 alone, so item(3, 7, "C") is item 3
// at rank 7. 印字表示 is fixed at する.
QString item(int updateId, int order, const QString& name, const QString& normal = "する") {
    return QString("INSERT INTO 自由項目名 (項目更新ID, 項目ID, 項目識別ID, 項目名, 順位, 通常表示, 印字表示, 更新日時) "
                   "VALUES (%1, %1, 0, '%2', %3, '%4', 'する', %5)")
        .arg(updateId)
        .arg(name)
        .arg(order)
        .arg(normal, kStamp);
}
// A repair of 0 makes the item's template row, which belongs to no repair; any other number ties
// the text to that repair.
QString content(int repair, int itemId, const QString& text) {
    return QString("INSERT INTO 項目内容 (修理ID, 修理識別ID, 項目ID, 内容識別ID, 項目内容, 更新日時) "
                   "VALUES (%1, 0, %2, 0, '%3', %4)")
        .arg(repair)
        .arg(itemId)
        .arg(text, kStamp);
}
// updateId fills both the update ID and the search ID. origin becomes カスタム検索識別ID, which the form
// sorts by before 順位.
QString search(int updateId, int origin, int order, const QString& text) {
    return QString("INSERT INTO カスタム検索 (カスタム検索更新ID, カスタム検索ID, カスタム検索識別ID, 種別, 文字列, 順位, "
                   "更新日時) VALUES (%1, %1, %2, '修理', '%3', %4, %5)")
        .arg(updateId)
        .arg(origin)
        .arg(text)
        .arg(order)
        .arg(kStamp);
}

// settings is the bare SET list of an UPDATE. It runs after the rows as part of building the file,
// so the values are in place before the window opens and reads them.
care& openShop(Shop& shop, const QStringList& rows = {}, const QString& settings = {}) {
    QStringList all = rows;
    if (!settings.isEmpty()) all << "UPDATE 設定 SET " + settings + " WHERE 設定ID = 1";
    shop.addRepairFile("修理店", all);
    return Shop::openRepair("修理店");
}

cset& openSettings(care& c) {
    QTest::keyClick(c.ListView1, Qt::Key_F5);
    // QVERIFY returns without a value on failure, which a function returning a reference can't do,
    // so it sits in a void lambda. A failure is still recorded, but openSettings carries on past
    // it.
    [] { QVERIFY(cset::loaded()); }();
    cset& f = cset::instance();
    // The tests that follow keyboard focus wait for this form to become the active window.
    f.activateWindow();
    return f;
}

// Reads the file itself and not Module3::CareSettei, so a value that was only cached does not pass
// as saved.
db::Value setting(const QString& column) {
    return cwin::cell("SELECT " + column + " FROM 設定 WHERE 設定ID = 1", column);
}

// Holds every message since the last reset, questions included, in the order they were shown.
QStringList prompts() {
    QStringList p;
    for (const auto& m : ui::testing::messages()) p << m.prompt;
    return p;
}

// Rows count from 1. A sub of 0 gives the item's own text, and a higher number gives that column,
// such as the rank in the order lists.
QStringList texts(ui::ListView* list, int sub = 0) {
    QStringList out;
    for (int i = 1; i <= list->count(); ++i) out << (sub ? list->item(i).subItem(sub) : list->item(i).text());
    return out;
}

// Test rows count from 1 and model rows from 0, so row 3 is index 2. visualRect answers in
// viewport coordinates, which is why the mouse events go to the viewport and not to the list.
QPoint cell(ui::ListView* list, int row) { return list->visualRect(list->model()->index(row - 1, 0)).center(); }
void click(ui::ListView* list, int row) { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell(list, row)); }
// Sends the sequence a real double click gives: a click that picks the row, the double-click
// event, then a closing release.
void doubleClick(ui::ListView* list, int row) {
    click(list, row);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell(list, row));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cell(list, row));
}

// Sends one key event per character so that the box's own key handling sees each of them, which
// setText would bypass. QTest::keyClicks reduces characters to Latin-1 and could not type names
// such as 電源.
void type(QWidget* w, const QString& text) {
    w->setFocus();
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The saved-search nodes of the repair window's index tree, in tree order.
QStringList searchNodes(care& c) {
    QStringList nodes;
    // Nodes are numbered across the whole tree, so each is kept or skipped by its parent's text.
    // The heading is in half-width kana and must match exactly.
    for (int i = 1; i <= c.TreeView1->count(); ++i)
        if (c.TreeView1->node(i).parent().text() == "ｶｽﾀﾑ検索") nodes << c.TreeView1->node(i).text();
    return nodes;
}

qint64 count(const QString& table, const QString& where) {
    // The alias v gives cell a column name to read. The condition can't be empty; pass 1 = 1 to
    // count the whole table.
    return cwin::cell("SELECT count(*) as v FROM " + table + " WHERE " + where, "v").toInt();
}

QStringList customers(care& c) {
    QStringList shown;
    for (int i = 1; i <= c.ListView1->count(); ++i) shown << c.ListView1->item(i).subItem(3);
    return shown;
}

// 客A has the earlier date and the lower name, so the order by date and the order by descending
// name are opposites and a changed sort can be seen.
QStringList twoRepairs() {
    cwin::Repair a;
    a.id = 1;
    a.received = cwin::dayText(-3);
    a.customer = "客A";
    cwin::Repair b;
    b.id = 2;
    b.received = cwin::dayText(-1);
    b.customer = "客B";
    return {cwin::insert(a), cwin::insert(b)};
}

}  // namespace

class RepairSettingsFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every slot and every data row, so message counts start from zero
    // each time.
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
        // The columns get differing values so that a list or box filled from the wrong one shows
        // up, as with 並べ03 = 5 and 並べ04 = 1.
        care& c = openShop(shop, {}, "上 = 100, 左 = 200, 右 = 300, 下 = 400, 並べ03 = 5, 並べ04 = 1, 予定表示 = 1, "
                                     "最近更新修理表示日数 = 31, 修理超過強調 = 1, 超過日数 = 20, 未収詳細表示列位置 = 9");
        if (byKey) QTest::keyClick(c.ListView1, Qt::Key_F5);
        else c.Toolbar1->click(6);
        QVERIFY(cset::loaded());
        cset& f = cset::instance();
        QVERIFY(f.isVisible());
        // The form blocks the repair window by disabling it, so closing has to enable it again;
        // otherwise the window would stay unusable.
        QVERIFY(!c.isEnabled());
        QCOMPARE(f.caption(), QString("設定"));
        QCOMPARE(f.SSTab1->tab(), 0);
        QCOMPARE(f.Combo9->currentText(), QString("1：しない"));
        QCOMPARE(f.Combo3->currentText(), QString("5：有償・無償"));
        QCOMPARE(f.Combo4->currentText(), QString("1：降順"));
        QCOMPARE(f.Combo11->currentText(), QString("9：入金"));
        QCOMPARE(f.Combo14->currentText(), QString("31"));
        QCOMPARE(f.Combo13->currentText(), QString("1：あり"));
        QCOMPARE(f.Combo12->currentText(), QString("20"));
        // Text5 comes before Text4 because the boxes are read as 上, 左, 右, 下, and 右 is in Text5.
        QCOMPARE(QStringList({f.Text2->text(), f.Text3->text(), f.Text5->text(), f.Text4->text()}),
                 QStringList({"100", "200", "300", "400"}));
        // Each margin has a scroll bar beside its box, and both must start from the stored value.
        QCOMPARE(QList<int>({f.VScroll1->value(), f.HScroll1->value(), f.HScroll2->value(), f.VScroll2->value()}),
                 QList<int>({100, 200, 300, 400}));
        // The move and apply buttons of both order pages stay off while nothing is chosen or
        // ordered.
        QVERIFY(!f.Command2->isEnabled() && !f.Command3->isEnabled() && !f.Command4->isEnabled());
        QVERIFY(!f.Command7->isEnabled() && !f.Command8->isEnabled() && !f.Command9->isEnabled());

        // Closing saves nothing and gives the window back.
        f.Combo9->setCurrentIndex(0);
        f.Command13->click();
        QVERIFY(!cset::loaded());
        QVERIFY(c.isEnabled());
        // The list was set to index 0 just before closing, yet the file still holds 1.
        QCOMPARE(setting("予定表示").toInt(), 1);
        QVERIFY(ui::testing::messages().empty());
    }

    // Escape on 設定 after a value was changed and not applied asks, as an editor does,
    // whether to close without saving; いいえ keeps 設定 with the value. Nothing changed,
    // or the change applied, it closes at once and the window is usable again.
    void escapeAsksBeforeAChangedValueIsDropped_data() { testsupport::settingsChangeData(); }
    void escapeAsksBeforeAChangedValueIsDropped() {
        Shop shop;
        care& c = openShop(shop);
        testsupport::escapeAfterChange(openSettings(c), c);
    }

    // ---------------------------------------------------------------- display page

    void displayApplyWritesAndRefreshesTheWindow() {
        Shop shop;
        care& c = openShop(shop, twoRepairs());
        QVERIFY(c.Frame4->isVisible());
        QCOMPARE(customers(c), QStringList({"客A", "客B"}));
        cset& f = openSettings(c);
        f.Combo9->setCurrentIndex(1);   // no week pane
        f.Combo1->setCurrentIndex(1);   // repairs by お客様名
        f.Combo2->setCurrentIndex(1);   // descending
        f.Combo11->setCurrentIndex(6);
        f.Combo12->setCurrentIndex(15);
        f.Command5->click();

        QCOMPARE(prompts(), QStringList{"修理管理の表示設定が変更されました。"});
        QCOMPARE(ui::testing::messages()[0].style, int(ui::Information));
        // These lists store the chosen index itself, so index 6 is saved as 6 and index 15 as 15
        // days.
        QCOMPARE(setting("予定表示").toInt(), 1);
        QCOMPARE(setting("並べ01").toInt(), 1);
        QCOMPARE(setting("並べ02").toInt(), 1);
        QCOMPARE(setting("未収詳細表示列位置").toInt(), 6);
        QCOMPARE(setting("超過日数").toInt(), 15);
        // The program also works from this cached array, where element 18 is 予定表示 and 35 is
        // 未収詳細表示列位置. An apply has to refresh it together with the file.
        QCOMPARE(Module3::CareSettei[18], 1);
        QCOMPARE(Module3::CareSettei[35], 6);
        // This stamp is what the next apply compares with the file's row. Left at its old value,
        // it would make the form take its own save for another user's.
        QCOMPARE(Module3::CareSetteiTime, common::stampText(setting("更新日時")));
        // The window shows it at once: no week pane, the repairs in the new order.
        QVERIFY(!c.Frame4->isVisible());
        QCOMPARE(customers(c), QStringList({"客B", "客A"}));
        QVERIFY(cset::loaded());

        // The apply reloaded the stamp: the margin page passes without a question.
        f.Text2->setText("250");
        f.Command6->click();
        QCOMPARE(prompts().last(), QString("修理管理の印刷余白設定が変更されました。"));
        QCOMPARE(setting("上").toInt(), 250);
        QCOMPARE(setting("予定表示").toInt(), 1);  // the other page's columns stay

        f.Combo9->setCurrentIndex(0);
        f.Command5->click();
        QVERIFY(c.Frame4->isVisible());
        // Two display applies and one margin apply give three messages; a question about changed
        // data would have added a fourth.
        QCOMPARE(ui::testing::messages().size(), size_t(3));
    }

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
        care& c = openShop(shop);
        cset& f = openSettings(c);
        // Stands in for the other user: the row gets a later stamp than the one the form loaded.
        // It also sets a column of each page, so a refused apply can be told apart by the values 0
        // and 5.
        Module3::CareCn->execute("UPDATE 設定 SET 更新日時 = #2030/01/01 00:00:00#, 予定表示 = 0, 上 = 5 WHERE 設定ID = 1");
        // Both pages are edited though only one is applied.
        f.Combo9->setCurrentIndex(1);
        f.Text2->setText("700");
        ui::testing::setNextAnswers({answer});
        (marginPage ? f.Command6 : f.Command5)->click();
        QCOMPARE(prompts().first(), QString("すでにデータが更新されている可能性があります、このまま更新しますか？"));
        const bool written = answer == ui::Yes;
        // After はい the form's value is stored, 700 for the margin or 1 for the week pane. After
        // いいえ the other user's 5 or 0 must still be there.
        QCOMPARE(setting(marginPage ? "上" : "予定表示").toInt(), written ? (marginPage ? 700 : 1) : (marginPage ? 5 : 0));
        if (!written) QCOMPARE(prompts().last(), QString("リスト表示を更新して下さい"));
    }

    void enterWalksTheListsToTheApplyButton() {
        Shop shop;
        care& c = openShop(shop);
        cset& f = openSettings(c);
        // QApplication::focusWidget is null until one of the application's windows is active, so
        // the walk can't start earlier.
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // The order differs from the numbers in the names: Combo11 comes before Combo10, and
        // Combo14 and Combo13 before Combo12.
        const QList<QWidget*> chain = {f.Combo9,  f.Combo1,  f.Combo2,  f.Combo3,  f.Combo4,  f.Combo5,
                                       f.Combo6,  f.Combo7,  f.Combo8,  f.Combo11, f.Combo10, f.Combo14,
                                       f.Combo13, f.Combo12, f.Command5};
        f.Combo9->setFocus();
        for (int i = 1; i < chain.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), chain[i]);
        }
        // Fourteen presses bring the focus to the apply button, and the last of them must not also
        // press it.
        QVERIFY(ui::testing::messages().empty());
    }

    // ---------------------------------------------------------------- margin page

    void marginBoxesTakeDigitsAndAnEmptyBoxKeepsItsMargin() {
        Shop shop;
        care& c = openShop(shop, {}, "上 = 100, 左 = 200, 右 = 300, 下 = 400");
        cset& f = openSettings(c);
        f.SSTab1->setTab(3);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.Text2->clear();
        // Only digits get through the box's key handling, so 1a2-x3 leaves 123.
        type(f.Text2, "1a2-x3");
        QCOMPARE(f.Text2->text(), QString("123"));
        // One step of the scroll bar is 10, and the box follows it from 400 to 410.
        f.VScroll2->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(f.Text4->text(), QString("410"));
        // Left empty on purpose: applying must keep the stored 左 of 200 and neither store 0 nor
        // refuse the page.
        f.Text3->clear();
        f.Command6->click();
        QCOMPARE(prompts(), QStringList{"修理管理の印刷余白設定が変更されました。"});
        QCOMPARE(QList<qint64>({setting("上").toInt(), setting("左").toInt(), setting("右").toInt(), setting("下").toInt()}),
                 QList<qint64>({123, 200, 300, 410}));
        QCOMPARE(Module3::CareSettei[11], 123);
    }

    void aRefusedMarginStoresNoneAndReportsNoChange() {
        Shop shop;
        care& c = openShop(shop, {}, "上 = 100, 左 = 200, 右 = 300, 下 = 400");
        cset& f = openSettings(c);
        f.SSTab1->setTab(3);
        f.Text2->setText("150");
        // 2500 is above the limit of 2000, while the 150 in Text2 is valid. The valid one must not
        // be stored either, so all boxes have to pass before anything is written.
        f.Text5->setText("2500");
        f.Command6->click();
        QCOMPARE(prompts(), QStringList{"余白は0から2000までの数値で入力して下さい。"});
        QCOMPARE(QList<qint64>({setting("上").toInt(), setting("左").toInt(), setting("右").toInt(), setting("下").toInt()}),
                 QList<qint64>({100, 200, 300, 400}));
        // Element 11 caches 上; after a refusal it must still match the file.
        QCOMPARE(Module3::CareSettei[11], 100);
        QVERIFY(cset::loaded());
    }

    // ---------------------------------------------------------------- free items

    void freeItemAddCountsBothListsNumbersAndAddsItsTemplate() {
        Shop shop;
        care& c = openShop(shop, {item(1, 1, "保証"), item(2, 2, "付属品")});
        QCOMPARE(Module3::CareZiyuCount, 2);  // counted when the file opened
        cset& f = openSettings(c);
        f.SSTab1->setTab(1);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // One item already in the order list still counts.
        click(f.ListView1, 1);
        f.Command2->click();
        QCOMPARE(texts(f.ListView1), QStringList({"付属品"}));
        bool seen = false;
        // The click on Command1 below does not return until the dialog closes, so the dialog's
        // steps are registered first. seen proves that they ran.
        ui::testing::onModal<upcziyu>([&](upcziyu& d) {
            seen = true;
            QCOMPARE(d.caption(), QString("自由項目名編集"));
            QCOMPARE(d.Label->text(), QString("新しい自由項目を追加する"));
            QCOMPARE(d.Command1->text(), common::captionAdd());
            QCOMPARE(d.Combo3->currentText(), QString("する"));
            // The first press comes with an empty name: it is refused and the dialog stays open,
            // so the second press works on the same dialog.
            d.Command1->click();
            QCOMPARE(prompts(), QStringList{"項目名は空白禁止です。"});
            QVERIFY(upcziyu::loaded());
            type(d.ziyu, "電源");
            d.Combo4->setCurrentIndex(1);
            d.Command1->click();
        });
        f.Command1->click();
        QVERIFY(seen);
        QVERIFY(!upcziyu::loaded());
        const QString row = "SELECT * FROM 自由項目名 WHERE 項目名 = '電源'";
        const qint64 id = cwin::cell(row, "項目更新ID").toInt();
        // An item added here takes its own update ID as its 項目ID, with 0 as its origin.
        QCOMPARE(cwin::cell(row, "項目ID").toInt(), id);
        QCOMPARE(cwin::cell(row, "項目識別ID").toInt(), 0);
        // One item left in ListView1, one in ListView2, plus one gives 3. Counting ListView1 alone
        // would give 2, a rank already taken by 付属品.
        QCOMPARE(cwin::cell(row, "順位").toInt(), 3);
        QCOMPARE(cwin::cell(row, "印字表示").toString(), QString("しない"));
        // 最新発番 records the last number issued, so it must move along with the new row.
        QCOMPARE(cwin::cell("SELECT 自由項目名 FROM 最新発番", "自由項目名").toInt(), id);
        // Adding an item also creates one 項目内容 row with 修理ID 0, the item's template.
        const QString tmpl = "SELECT * FROM 項目内容 WHERE 項目ID = " + QString::number(id);
        QCOMPARE(count("項目内容", "項目ID = " + QString::number(id)), 1);
        QCOMPARE(cwin::cell(tmpl, "修理ID").toInt(), 0);
        QCOMPARE(cwin::cell(tmpl, "内容識別ID").toInt(), 0);
        QCOMPARE(Module3::CareZiyuCount, 3);
        // Refilled: the partial order is gone, the move buttons are off.
        QCOMPARE(texts(f.ListView1), QStringList({"保証", "付属品", "電源"}));
        QCOMPARE(f.ListView2->count(), 0);
        QVERIFY(!f.Command2->isEnabled() && !f.Command3->isEnabled());
    }

    void freeItemChangeAndDelete() {
        Shop shop;
        // Both items get a template row and a row of repair 1, so deleting item 2 can be seen to
        // take its two rows and leave item 1's two.
        care& c = openShop(shop, {item(1, 1, "保証"), item(2, 2, "付属品", "しない"), content(0, 2, ""),
                                  content(1, 2, "箱"), content(0, 1, ""), content(1, 1, "1年")});
        cset& f = openSettings(c);
        f.SSTab1->setTab(1);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        ui::testing::onModal<upcziyu>([](upcziyu& d) {
            QCOMPARE(d.Label->text(), QString("自由項目を編集する"));
            QCOMPARE(d.Command1->text(), common::captionChange());
            QCOMPARE(d.ziyu->text(), QString("付属品"));
            QCOMPARE(d.Combo3->currentText(), QString("しない"));
            d.ziyu->setText("付属品・箱");
            d.Combo3->setCurrentIndex(0);
            d.Command1->click();
        });
        doubleClick(f.ListView1, 2);
        QVERIFY(!upcziyu::loaded());
        const QString row = "SELECT * FROM 自由項目名 WHERE 項目更新ID = 2";
        QCOMPARE(cwin::cell(row, "項目名").toString(), QString("付属品・箱"));
        QCOMPARE(cwin::cell(row, "通常表示").toString(), QString("する"));
        QCOMPARE(cwin::cell(row, "順位").toInt(), 2);
        // Renaming an item touches neither its template nor the repairs' contents.
        QCOMPARE(count("項目内容", "項目ID = 2"), 2);

        // いいえ comes first: the item has to survive it, or the second pass would find no row 2 to
        // double-click. The answer and the dialog's steps are set anew for each pass.
        for (int answer : {int(ui::No), int(ui::Yes)}) {
            ui::testing::setNextAnswers({answer});
            ui::testing::onModal<upcziyu>([](upcziyu& d) { d.Command2->click(); });
            doubleClick(f.ListView1, 2);
        }
        QCOMPARE(prompts(), QStringList({"削除しますか？", "削除しますか？"}));
        QCOMPARE(count("自由項目名", "項目更新ID = 2"), 0);
        QCOMPARE(count("項目内容", "項目ID = 2"), 0);
        QCOMPARE(count("項目内容", "項目ID = 1"), 2);
        QCOMPARE(Module3::CareZiyuCount, 1);
        QCOMPARE(texts(f.ListView1), QStringList({"保証"}));
    }

    void freeItemOrderRenumbersAndApplies() {
        Shop shop;
        // The ranks 1, 2 and 7 leave a gap, which shows that applying renumbers from 1.
        care& c = openShop(shop, {item(1, 1, "A"), item(2, 2, "B"), item(3, 7, "C")});
        cset& f = openSettings(c);
        f.SSTab1->setTab(1);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        click(f.ListView1, 1);
        // Only the first row is clicked. After each move the next row must be selected by itself
        // for the button to work again, and the apply button stays off until all three have moved.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!f.Command4->isEnabled());
            f.Command2->click();
        }
        QVERIFY(f.Command4->isEnabled());
        // Takes B back out of A, B, C. The rest close up to ranks 1 and 2, and moving B again puts
        // it last.
        f.ListView2->item(2).setSelected();
        f.Command3->click();
        QCOMPARE(texts(f.ListView2), QStringList({"A", "C"}));
        QCOMPARE(texts(f.ListView2, 1), QStringList({"1", "2"}));
        f.Command2->click();
        f.Command4->click();
        QCOMPARE(prompts(), QStringList{"修理管理の自由項目設定が変更されました。"});
        // C goes from rank 7 to 2 and B from 2 to 3, as ordered in ListView2.
        QCOMPARE(cwin::cell("SELECT 順位 FROM 自由項目名 WHERE 項目名 = 'C'", "順位").toInt(), 2);
        QCOMPARE(cwin::cell("SELECT 順位 FROM 自由項目名 WHERE 項目名 = 'B'", "順位").toInt(), 3);
        QCOMPARE(count("自由項目名", "更新日時 = " + kStamp), 3);  // no stamp
        QCOMPARE(texts(f.ListView1), QStringList({"A", "C", "B"}));
        QVERIFY(!f.Command2->isEnabled() && !f.Command3->isEnabled() && !f.Command4->isEnabled());
    }

    // ---------------------------------------------------------------- saved searches

    void searchAddChangeDeleteRebuildTheTree() {
        Shop shop;
        // 他所 has origin 3 and 大阪 origin 0, both at rank 1, so only the origin decides which comes
        // first.
        care& c = openShop(shop, {search(1, 0, 1, "大阪"), search(2, 3, 1, "他所")});
        cset& f = openSettings(c);
        f.SSTab1->setTab(2);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QCOMPARE(texts(f.ListView3), QStringList({"大阪", "他所"}));
        ui::testing::onModal<upccustm>([](upccustm& d) {
            QCOMPARE(d.caption(), QString("カスタム検索編集"));
            QCOMPARE(d.Label->text(), QString("新しい検索名を追加する"));
            QCOMPARE(d.Combo1->count(), 1);
            QCOMPARE(d.Combo1->currentText(), QString("修理"));
            d.Command1->click();
            QCOMPARE(prompts(), QStringList{"検索名は空白禁止です。"});
            type(d.custm, "東京");
            d.Command1->click();
        });
        f.Command10->click();
        const QString row = "SELECT * FROM カスタム検索 WHERE 文字列 = '東京'";
        const qint64 id = cwin::cell(row, "カスタム検索更新ID").toInt();
        QCOMPARE(cwin::cell(row, "カスタム検索ID").toInt(), id);
        QCOMPARE(cwin::cell(row, "種別").toString(), QString("修理"));
        // The new rank is the two existing searches plus one. 東京 still shows second, because its
        // origin 0 sorts it ahead of 他所 at rank 1.
        QCOMPARE(cwin::cell(row, "順位").toInt(), 3);
        QCOMPARE(cwin::cell("SELECT カスタム検索 FROM 最新発番", "カスタム検索").toInt(), id);
        QCOMPARE(texts(f.ListView3), QStringList({"大阪", "東京", "他所"}));
        // The tree behind the form is rebuilt as soon as the dialog saves, without closing 設定.
        QCOMPARE(searchNodes(c), QStringList({"大阪", "東京", "他所"}));

        ui::testing::onModal<upccustm>([](upccustm& d) {
            QCOMPARE(d.Label->text(), QString("検索名を編集する"));
            QCOMPARE(d.custm->text(), QString("東京"));
            d.custm->setText("京都");
            d.Command1->click();
        });
        doubleClick(f.ListView3, 2);
        // A rename keeps the rank, so 京都 stays where 東京 was.
        QCOMPARE(cwin::cell("SELECT 順位 FROM カスタム検索 WHERE 文字列 = '京都'", "順位").toInt(), 3);
        QCOMPARE(searchNodes(c), QStringList({"大阪", "京都", "他所"}));

        ui::testing::setNextAnswers({ui::Yes});
        ui::testing::onModal<upccustm>([](upccustm& d) { d.Command2->click(); });
        doubleClick(f.ListView3, 2);
        QCOMPARE(prompts().last(), QString("削除しますか？"));
        QCOMPARE(count("カスタム検索", "1 = 1"), 2);
        QCOMPARE(searchNodes(c), QStringList({"大阪", "他所"}));
        QCOMPARE(texts(f.ListView3), QStringList({"大阪", "他所"}));
    }

    void searchOrderKeepsOwnOriginFirst() {
        Shop shop;
        care& c = openShop(shop, {search(1, 0, 1, "X"), search(2, 0, 2, "Y"), search(3, 5, 1, "M")});
        cset& f = openSettings(c);
        f.SSTab1->setTab(2);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // Picks from the bottom up because a moved row leaves ListView3: after M is gone, row 2 is
        // still Y and row 1 still X.
        for (int pick : {3, 2, 1}) {
            click(f.ListView3, pick);
            f.Command7->click();
        }
        QCOMPARE(texts(f.ListView4), QStringList({"M", "Y", "X"}));
        // The rank is in column 2 of this list, unlike ListView2, which has it in column 1.
        QCOMPARE(texts(f.ListView4, 2), QStringList({"1", "2", "3"}));
        f.Command9->click();
        QCOMPARE(prompts(), QStringList{"修理管理のカスタム検索順が変更されました。"});
        QCOMPARE(cwin::cell("SELECT 順位 FROM カスタム検索 WHERE 文字列 = 'M'", "順位").toInt(), 1);
        QCOMPARE(cwin::cell("SELECT 順位 FROM カスタム検索 WHERE 文字列 = 'X'", "順位").toInt(), 3);
        // The saved ranks are M 1, Y 2, X 3, but rank only orders searches within one origin. Y
        // and X of origin 0 therefore stay ahead of M of origin 5, here and in the tree.
        QCOMPARE(texts(f.ListView3), QStringList({"Y", "X", "M"}));
        QCOMPARE(searchNodes(c), QStringList({"Y", "X", "M"}));
        QVERIFY(!f.Command8->isEnabled() && !f.Command9->isEnabled());
    }
};

VARLO_TEST(RepairSettingsFormTest)
#include "cset_test.moc"
