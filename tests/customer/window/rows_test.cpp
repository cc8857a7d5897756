/*
 * Drives the customer window with real mouse and key events and checks what its lists, menus,
 * timers, editors and tables then hold. The row builders make INSERT statements, openShop writes
 * them into a new file and opens it through the menu, and the tests find a row by its key or
 * position and act on it. Answers, menu choices, files and handlers for modal editors have to be
 * queued before the action that uses them, because that action runs through to its end. Search
 * state and filter live in Module2 and outlast a window, so tests that change them put them back.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "common/linkedfiles.h"
#include "common/weekpane.h"
#include "customer/records/upkenmei.h"
#include "customer/records/upkokyaku.h"
#include "customer/records/upkrog.h"
#include "customer/records/upkyotei.h"
#include "customer/window/klogpreview.h"
#include "customer/window/kokyaku_fixture.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/shell.h"
#include "support/listview.h"
#include "shell/info.h"
#include "support/testmain.h"
#include "support/windowtables.h"

using kwin::Shop;

namespace {

using testsupport::cell;
using testsupport::click;
using testsupport::doubleClick;
using testsupport::menuItems;

// The update time given to each built row, as a date literal for the SQL. It comes back at the end
// of the row keys without the hour's leading zero, as 2024/01/02 3:04:05, so changing it means
// changing the keys the tests look for.
const QString kStamp = "#2024/01/02 03:04:05#";

// The number is filled in first and the texts together in a second step, so a text holding a
// percent sign and a digit would not be filled in again. The print mark starts at 0 and the origin
// is 0. The reading decides the row's place in the list, not the number.
QString customer(int id, const QString& kana, const QString& name, const QString& home = "", const QString& mail = "") {
    return QString("INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名, 自宅TEL, [E-MAIL], Y印字, 更新日時) "
                   "VALUES (%1, 0, '%2', '%3', '%4', '%5', 0, %6)")
        .arg(id)
        .arg(kana, name, home, mail, kStamp);
}

// The number fills two places: it is also the day of the registration date, so subject 3 is dated
// 2024/01/03. Subjects thus sort by date in the order of their numbers. This holds for numbers 1
// to 9; a 10 would give a day of three digits. The weekday is fixed text and does not follow the
// date.
QString subject(int id, int user, const QString& title) {
    return QString("INSERT INTO 件名 (件名ID, 件名識別ID, ユーザーID, 登録日, 件名, 判定, K印字, 更新日時) "
                   "VALUES (%1, 0, %2, '2024/01/0%1(火)', '%3', '続行', 0, %4)")
        .arg(id)
        .arg(user)
        .arg(title, kStamp);
}

// The logs belong to customer 1 and share one date whatever their number, so the date alone does
// not tell two of them apart in a sorted list.
QString log(int id, int subjectId, const QString& who, const QString& text) {
    return QString("INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ユーザーID, 登録日, 記録者, Rログ, 更新日時) "
                   "VALUES (%1, 0, %2, 1, '2024/01/06(土)', '%3', '%4', %5)")
        .arg(id)
        .arg(subjectId)
        .arg(who, text, kStamp);
}

// Two customers (乙 first by reading), subjects s1 of 甲 and s2 of 乙, two logs of s1.
kokyaku& openShop(Shop& shop, const QStringList& settings = {}, QStringList rows = {}) {
    const QString path = shop.add("店");
    // Rows passed by the caller replace the default set instead of adding to it.
    if (rows.isEmpty())
        rows = {customer(1, "ｺｳ", "甲", "03-1", "a@x"), customer(2, "ｵﾂ", "乙"), subject(1, 1, "s1"),
                subject(2, 2, "s2"), log(1, 1, "山田", "一行目"), log(2, 1, "佐藤", "二件目")};
    // The settings are written to the file before it is opened, because the window reads them at
    // opening.
    for (const QString& s : settings) rows << "UPDATE 設定 SET " + s + " WHERE 設定ID = 1";
    Shop::exec(path, rows);
    Shop::openFromMenu("店");
    kokyaku& k = kokyaku::instance();
    // The filter is a global and could still hold the search of an earlier test. It is cleared and
    // the customer list closed, queried and shown again, so that each test starts from the full
    // list.
    Module2::KyakuSqlWhere.clear();
    Module2::KyakuListClose(), Module2::KyakuListQuery(), Module2::KyakuListHyouzi();
    return k;
}

// Counts the detail windows the timers would open.
struct DetailWindows {
    int customer = 0, subject = 0;
    // The hooks hold a pointer to this object, so it must stay where it is while they are set.
    // They stand in for opening the windows: a test reads the counters instead of looking for a
    // window.
    DetailWindows() {
        kokyaku::customerDetailHook() = [this] { ++customer; };
        kokyaku::subjectDetailHook() = [this] { ++subject; };
    }
    // Clears both hooks, so a timer that fires later cannot call into an object that is gone.
    ~DetailWindows() {
        kokyaku::customerDetailHook() = nullptr;
        kokyaku::subjectDetailHook() = nullptr;
    }
};

QString title;  // the title line of the last editor shown
template <class T>
void captureTitle() {
    // Registers what to do when an editor of type T comes up. The title is read before the unload,
    // and the unload ends the modal editor so that the click or key that opened it can return.
    ui::testing::onModal<T>([](T& f) {
        title = f.Label->text();
        f.unload();
    });
}

}  // namespace

class KokyakuRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The title is emptied so that one captured by an earlier test cannot satisfy a comparison in
    // this one.
    void init() {
        ui::testing::reset();
        title.clear();
    }

    // Setting 0 lets a click in any of the tried columns open the details; another value names the
    // one column that does. Columns count from 1, with the name as 1, so setting 2 is 自宅TEL and a
    // click on column 3 stays without effect.
    void detailZoneStartsTheTimer_data() {
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("opens");
        QTest::newRow("all columns, name") << 0 << 1 << 1 << true;
        QTest::newRow("all columns, 会社TEL") << 0 << 2 << 3 << true;
        QTest::newRow("自宅TEL chosen, name") << 2 << 1 << 1 << false;
        QTest::newRow("自宅TEL chosen, 自宅TEL") << 2 << 2 << 2 << true;
        QTest::newRow("自宅TEL chosen, 会社TEL") << 2 << 1 << 3 << false;
    }
    void detailZoneStartsTheTimer() {
        QFETCH(int, setting);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, opens);
        Shop shop;
        kokyaku& k = openShop(shop, {QString("顧客詳細表示列位置 = %1").arg(setting)});
        // Declared after the shop, so it is destroyed first and the hooks are gone before the shop
        // is taken down.
        DetailWindows detail;
        k.chksyosai[0]->setChecked(true);
        click(k.ListView1, row, column);
        QCOMPARE(k.ListView1->selectedItem().index(), row);
        QCOMPARE(k.Timer1->enabled(), opens);
        QCOMPARE(k.Timer1->interval(), 150);
        // The fifth node of the tree stands for the person chosen. A click in the zone gives it
        // the name and 件名, while one outside selects the row but leaves the plain caption.
        const ui::TreeNode person = k.TreeView2->node(4);
        QVERIFY(person);
        QCOMPARE(person.text(), opens ? k.ListView1->item(row).text() + " 件名" : QString("個々"));
        // Fires the timer by hand instead of waiting 150 ms. The result tells whether it was
        // running, and the timer must be off afterwards, so one click opens one detail window.
        QCOMPARE(k.Timer1->fireNow(), opens);
        QCOMPARE(detail.customer, opens ? 1 : 0);
        QVERIFY(!k.Timer1->enabled());
        // The click stays pending outside the zone: a release in the zone then acts.
        QCOMPARE(k.ItemClicked, !opens);
    }

    void clickBelowTheRowsDoesNothing() {
        Shop shop;
        kokyaku& k = openShop(shop);
        k.chksyosai[0]->setChecked(true);
        // The model counts rows from 0, so row 1 is the second and last customer. The click lands
        // 20 pixels below it, inside the list but on no row.
        const QRect last = k.ListView1->visualRect(k.ListView1->model()->index(1, 0));
        QTest::mouseClick(k.ListView1->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 20));
        QVERIFY(!k.Timer1->enabled());
        QCOMPARE(k.TreeView2->node(4).text(), QString("個々"));
    }

    // With the detail box off, a click in the zone still loads the subject's logs and names the
    // customer in the tree; it merely leaves the detail timer alone. Setting 3 makes the title
    // column the zone.
    void subjectClickLoadsItsLogsWithoutDetailBox() {
        Shop shop;
        kokyaku& k = openShop(shop, {"件顧詳細表示列位置 = 3"});
        k.SSTab1->setTab(1);
        k.chksyosai[1]->setChecked(false);
        // Found by key because its position depends on the sort order in force.
        const int s1 = k.ListView2->findItem("1-0-1-1-2024/01/02 3:04:05").index();
        click(k.ListView2, s1, 2);  // 表示名: outside the zone
        QCOMPARE(k.ListView3->count(), 0);
        click(k.ListView2, s1, 3);  // 件名
        QCOMPARE(k.ListView3->count(), 2);
        QCOMPARE(k.lblRohyozi->text(), QString("s1 のログ"));
        QCOMPARE(k.TreeView2->node(4).text(), QString("甲"));
        QVERIFY(!k.Timer2->enabled());
        QVERIFY(!Module2::RogSearchOn);
    }

    // Row 1 is double clicked in each list. Among the customers that is 乙, whose reading ｵﾂ sorts
    // before ｺｳ, although its number is the higher one.
    void doubleClickOpensOnlyTheEditor_data() {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("title");
        QTest::newRow("customers") << 0 << "乙 顧客情報を編集";
        QTest::newRow("subjects") << 1 << "甲 件名情報を編集";
        QTest::newRow("logs") << 2 << "s1 ログ情報を編集";
    }
    // The first press of a double click may start the detail timer as a single click does. The
    // double click has to stop it again, or a detail window would follow the editor.
    void doubleClickOpensOnlyTheEditor() {
        QFETCH(int, list);
        QFETCH(QString, title);
        Shop shop;
        kokyaku& k = openShop(shop);
        DetailWindows detail;
        // The boxes are on for customers and subjects, where a detail window could wrongly come
        // up, and off for the logs, where a click would open the preview.
        for (QCheckBox* c : k.chksyosai) c->setChecked(list < 2);
        if (list > 0) {
            k.SSTab1->setTab(1);
            // A click on s1 fills the log list. The timer it may start is switched off, so the
            // check at the end concerns the double click alone.
            click(k.ListView2, k.ListView2->findItem("1-0-1-1-2024/01/02 3:04:05").index(), 3);
            k.Timer2->setEnabled(false);
        }
        ui::ListView* lv = k.recordList(list);
        // All three editors are captured, so a wrong one would be closed as well and show up by
        // its title.
        captureTitle<upkokyaku>();
        captureTitle<upkenmei>();
        captureTitle<upkrog>();
        doubleClick(lv, 1, 1);
        // The plain name is the expected title fetched above; the qualified one is the title
        // captured from the editor.
        QCOMPARE(::title, title);
        QCOMPARE(ui::testing::modalForms().size(), 1);
        QVERIFY(!k.Timer1->enabled() && !k.Timer2->enabled());
        QCOMPARE(detail.customer + detail.subject, 0);
        // A double click where there is no row does nothing.
        const QRect last = lv->visualRect(lv->model()->index(lv->count() - 1, 0));
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 20));
        // The handler is called directly after a click below the last row. A row may still be
        // selected from before, but that must not be enough to open an editor, so the number of
        // modal forms stays at 1.
        k.ListView_DblClick(list);
        QCOMPARE(ui::testing::modalForms().size(), 1);
    }

    // Enter gives titles of its own for the customers and the logs, without the name a double
    // click shows for a customer. For the logs the title also depends on whether they came from a
    // search, when no single subject stands above them.
    void enterOpensTheEditor_data() {
        QTest::addColumn<int>("list");
        QTest::addColumn<bool>("logSearch");
        QTest::addColumn<QString>("title");
        QTest::newRow("customers") << 0 << false << "顧客情報を編集";
        QTest::newRow("subjects") << 1 << false << "甲 件名情報を編集";
        QTest::newRow("logs") << 2 << false << "s1 ログを編集";
        QTest::newRow("logs of a search") << 2 << true << "ログ情報を編集";
    }
    void enterOpensTheEditor() {
        QFETCH(int, list);
        QFETCH(bool, logSearch);
        QFETCH(QString, title);
        Shop shop;
        kokyaku& k = openShop(shop);
        if (list > 0) {
            k.SSTab1->setTab(1);
            k.ListView2->findItem("1-0-1-1-2024/01/02 3:04:05").setSelected();
            // Loads the logs without a mouse click, so no click is left pending when Enter is
            // pressed.
            Module2::RogListForSelectedSubject();
            k.ListView2->findItem("1-0-1-1-2024/01/02 3:04:05").setSelected();
        }
        // Set after the logs are listed, so both log cases work on the same two rows and differ in
        // this flag alone.
        Module2::RogSearchOn = logSearch;
        ui::ListView* lv = k.recordList(list);
        lv->item(1).setSelected();
        // Started by hand, as if a click had just been made: Enter has to stop the waiting detail
        // timer before the editor opens.
        if (list == 0) k.Timer1->setEnabled(true);
        captureTitle<upkokyaku>();
        captureTitle<upkenmei>();
        captureTitle<upkrog>();
        QTest::keyClick(lv, Qt::Key_Return);
        QCOMPARE(::title, title);
        QVERIFY(!k.Timer1->enabled());
        // Letters are swallowed: no type-ahead, nothing opens.
        QTest::keyClick(lv, Qt::Key_S);
        QCOMPARE(ui::testing::modalForms().size(), 1);
        // The flag belongs to Module2, not to the window, and would otherwise carry over into the
        // next test.
        Module2::RogSearchOn = false;
    }

    void printMarkShowsWhatIsStored_data() { testsupport::printMarkData("ユーザー", "ユーザーID", 1, 0, -1); }
    // Ticks the print mark of a row that another user may have changed meanwhile. The tick shown
    // must agree with what the table holds afterwards, whatever answer was given.
    void printMarkShowsWhatIsStored() {
        QFETCH(QString, otherUser);
        QFETCH(QList<int>, answers);
        QFETCH(int, stored);
        QFETCH(bool, ticked);
        Shop shop;
        kokyaku& k = openShop(shop);
        // Runs behind the window's back, after the list was read, so the row on screen no longer
        // matches the table when the mark is set.
        if (!otherUser.isEmpty()) Module2::KyakuCn->execute(otherUser);
        const QString key = "1-0-1-2024/01/02 3:04:05";
        ui::ListItem row = k.ListView1->findItem(key);
        ui::testing::setNextAnswers(answers);
        // Sets the check state through the model, as a click on the box would. List items count
        // from 1 and model rows from 0, hence the minus one.
        k.ListView1->model()->setData(k.ListView1->model()->index(row.index() - 1, 0), Qt::Checked,
                                      Qt::CheckStateRole);
        QCOMPARE(row.checked(), ticked);
        const db::Value flag = kwin::cell("SELECT Y印字 FROM ユーザー WHERE ユーザーID = 1", "Y印字");
        // An empty field is turned into -1, so the data rows can tell it from a stored 0.
        QCOMPARE(flag.isNull() ? -1 : int(flag.toInt()), stored);
        // The key ends with the update time. It must change when the mark was stored as 1 and stay
        // as it was in the other cases.
        QCOMPARE(row.key() == key, stored != 1);
    }

    // The captions name the row by its first characters as the person counts them: 𠮷
    // (two UTF-16 units) is one, and never shown in half.
    void customerMenuNamesTheRowAndShowsItsSubjects_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ten");
        QTest::addColumn<QString>("eight");
        QTest::newRow("twelve characters") << "甲乙丙丁戊己庚辛壬癸子丑" << "甲乙丙丁戊己庚辛壬癸" << "甲乙丙丁戊己庚辛";
        // 𠮷 is the eighth character and takes units eight and nine. Cutting after eight units
        // would keep half of it, so the short name needs nine units and the menu's ten characters
        // need eleven.
        QTest::newRow("two units for the eighth") << "乙丙丁戊己庚辛𠮷壬癸子丑" << "乙丙丁戊己庚辛𠮷壬癸" << "乙丙丁戊己庚辛𠮷";
    }
    void customerMenuNamesTheRowAndShowsItsSubjects() {
        QFETCH(QString, name);
        QFETCH(QString, ten);
        QFETCH(QString, eight);
        // Builds a caption the way the menu does, with the name cut to ten characters in brackets
        // before the action.
        const auto named = [&](const char* action) { return "【 " + ten + " 】" + QString::fromUtf8(action); };
        Shop shop;
        kokyaku& k = openShop(shop, {}, {customer(1, "ｺｳ", name), customer(2, "ｵﾂ", "乙"),
                                         subject(1, 1, "s1"), subject(2, 2, "s2"), subject(3, 1, "s3")});
        // A right click on the empty part: only the items that need no row.
        ui::testing::setNextMenuChoices({""});
        QTest::mouseClick(k.ListView1->viewport(), Qt::RightButton, {}, QPoint(30, 200));
        QCOMPARE(ui::testing::popups().back().menuName, QString("ListView1Menu"));
        QCOMPARE(menuItems(true), (QStringList{"顧客追加", "リスト内容をコピー"}));
        // With true the helper lists the enabled items, with false the disabled ones too. Before a
        // first right click on a row the captions carry no name.
        QCOMPARE(menuItems(false), (QStringList{"顧客追加", "件名追加", "情報表示", "件名表示", "参照追加", "リスト内容をコピー"}));

        const int row = k.ListView1->findItem("1-0-1-2024/01/02 3:04:05").index();
        ui::testing::setNextMenuChoices({named("件名表示")});
        click(k.ListView1, row, 1, Qt::RightButton);
        QCOMPARE(menuItems(true), (QStringList{"顧客追加", named("件名追加"), named("情報表示"), named("件名表示"),
                                               named("参照追加"), "リスト内容をコピー"}));
        // The choice moves to the subject tab and lists s1 and s3 of this customer, without s2 of
        // the other one. The heading takes the full name, the tree the one cut to eight
        // characters.
        QCOMPARE(k.SSTab1->tab(), 1);
        QCOMPARE(kwin::texts(k.ListView2).size(), 2);
        QCOMPARE(k.ListView2->item(1).subItem(2) + k.ListView2->item(2).subItem(2), QString("s1s3"));
        QCOMPARE(k.lblKehyozi->text(), name + " の件名表示");
        QCOMPARE(k.TreeView2->node(4).text(), eight);
        // The logs belonged to whatever subject was shown before, so the log list is emptied and
        // its heading goes back to the plain word.
        QCOMPARE(k.ListView3->count(), 0);
        QCOMPARE(k.lblRohyozi->text(), QString("ログ"));
        // The disabled items keep the captions of the last right click on a row.
        ui::testing::setNextMenuChoices({""});
        QTest::mouseClick(k.ListView1->viewport(), Qt::RightButton, {}, QPoint(30, 200));
        QVERIFY(menuItems(false).contains(named("参照追加")));
        QVERIFY(!menuItems(true).contains(named("参照追加")));
    }

    // The menu key and Shift+F10 on the customer list: the menu of the row selected with
    // the arrows, at that row; Shift+F10 there runs no list command.
    void menuKeysOpenTheSelectedRowsMenu_data() { testsupport::menuKeysData(); }
    void menuKeysOpenTheSelectedRowsMenu() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Shop shop;
        kokyaku& k = openShop(shop);
        const QString heading = k.lblKehyozi->text();
        if (info::loaded()) info::instance().Label1_Click();  // the notice read and clicked away
        k.activateWindow();
        // Key events and focus need an active window, so the test waits for it before giving the
        // list the focus.
        QVERIFY(QTest::qWaitForWindowActive(&k));
        k.ListView1->setFocus(Qt::TabFocusReason);
        const int kou = k.ListView1->findItem("1-0-1-2024/01/02 3:04:05").index();
        // Goes down with the arrow key until the row of 甲 is selected. The limit of five presses
        // ends the loop if the selection does not move.
        for (int i = 0; i < 5 && testsupport::selectedRow(k.ListView1) < kou; ++i) QTest::keyClick(k.ListView1, Qt::Key_Down);
        QCOMPARE(k.ListView1->selectedItem().text(), QString("甲"));
        ui::testing::setNextMenuChoices({""});
        QTest::keyClick(k.ListView1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(int(ui::testing::popups().size()), 1);
        QCOMPARE(ui::testing::popups().back().menuName, QString("ListView1Menu"));
        QCOMPARE(menuItems(true), (QStringList{"顧客追加", "【 甲 】件名追加", "【 甲 】情報表示", "【 甲 】件名表示",
                                               "【 甲 】参照追加", "リスト内容をコピー"}));
        QVERIFY(testsupport::menuAtRow(k.ListView1, kou));
        // The tab, the heading of the subjects and the focus stay as they were, which shows that
        // the key opened the menu and did nothing else.
        QCOMPARE(k.SSTab1->tab(), 0);
        QCOMPARE(k.lblKehyozi->text(), heading);
        QCOMPARE(k.focusWidget(), static_cast<QWidget*>(k.ListView1));
    }

    // The captions mix two names: adding a subject and showing the customer carry the customer 甲,
    // while adding a log and showing the files carry the subject s1. The editor that opens must be
    // headed by the subject.
    void subjectMenuAddsUnderTheRightNames() {
        Shop shop;
        kokyaku& k = openShop(shop);
        k.SSTab1->setTab(1);
        const int s1 = k.ListView2->findItem("1-0-1-1-2024/01/02 3:04:05").index();
        captureTitle<upkrog>();
        ui::testing::setNextMenuChoices({"【 s1 】ログ追加"});
        click(k.ListView2, s1, 1, Qt::RightButton);
        QCOMPARE(menuItems(true), (QStringList{"顧客追加", "【 甲 】件名追加", "【 s1 】ログ追加", "【 甲 】顧客情報",
                                               "【 s1 】関連ﾌｧｲﾙ表示", "リスト内容をコピー"}));
        QCOMPARE(::title, QString("s1 ログを追加"));
        // The right click loaded the subject's logs as a left click does.
        QCOMPARE(k.ListView3->count(), 2);
    }

    void logMenuFollowsTheSearchState_data() {
        QTest::addColumn<bool>("search");
        QTest::newRow("subject's logs") << false;
        QTest::newRow("search result") << true;
    }
    // The same two logs are listed in both cases; the search flag decides which menu comes up.
    // Logs of one subject offer to add another under its name, logs of a search offer to show the
    // subject of the clicked log.
    void logMenuFollowsTheSearchState() {
        QFETCH(bool, search);
        Shop shop;
        kokyaku& k = openShop(shop);
        k.SSTab1->setTab(1);
        click(k.ListView2, k.ListView2->findItem("1-0-1-1-2024/01/02 3:04:05").index(), 3);
        Module2::RogSearchOn = search;
        if (search) {
            // A search can leave the subject list empty: nothing may fail.
            k.ListView2->clear();
            // The subject list is empty here, so the subject has to be found from the log itself.
            // It comes back as the one row s1 under the plain heading.
            ui::testing::setNextMenuChoices({"この件名表示"});
        } else {
            ui::testing::setNextMenuChoices({""});
        }
        click(k.ListView3, 1, 1, Qt::RightButton);
        QCOMPARE(ui::testing::popups().back().menuName, QString("ListView3Menu"));
        if (search) {
            QCOMPARE(menuItems(true), (QStringList{"ログ表示", "この件名表示", "リスト内容をコピー"}));
            QCOMPARE(kwin::texts(k.ListView2).size(), 1);
            QCOMPARE(k.ListView2->item(1).subItem(2), QString("s1"));
            QCOMPARE(k.lblKehyozi->text(), QString("件名表示"));
        } else {
            QCOMPARE(menuItems(true), (QStringList{"【 s1 】ログを追加", "【 s1 】ログを表示", "リスト内容をコピー"}));
        }
        Module2::RogSearchOn = false;
    }

    void logPreviewOpensFromTheLogList() {
        Shop shop;
        kokyaku& k = openShop(shop);
        k.SSTab1->setTab(1);
        click(k.ListView2, k.ListView2->findItem("1-0-1-1-2024/01/02 3:04:05").index(), 3);
        k.chksyosai[2]->setChecked(true);
        // A single click opens the preview at once, with no timer to fire. It shows log 1, written
        // by 山田.
        click(k.ListView3, 1, 3);
        QVERIFY(klogpreview::loaded());
        QVERIFY(klogpreview::instance().isVisible());
        QVERIFY(klogpreview::instance().rogu->toPlainText().contains("【 山田 】"));
        // With no place stored it opens at the log list, not over the window's title bar.
        const QRect list(k.ListView3->mapToGlobal(QPoint(0, 0)), k.ListView3->size());
        const QRect shown = klogpreview::instance().geometry();
        QVERIFY2(shown.intersects(list) && shown.topLeft() != QPoint(0, 0),
                 qPrintable(QString("preview %1,%2 list %3,%4 %5x%6").arg(shown.x()).arg(shown.y())
                                .arg(list.x()).arg(list.y()).arg(list.width()).arg(list.height())));
        // Over the log list's rows, clear of the log band's title.
        testsupport::checkClearOf(klogpreview::instance().frameGeometry(), k.ListView3, {k.lblRohaikei});
        QVERIFY(!k.ItemClicked);
        // A click on another row changes the text of the preview that is already open.
        click(k.ListView3, 2, 3);
        QVERIFY(klogpreview::instance().rogu->toPlainText().contains("【 佐藤 】"));
    }

    void copiesTheShownPageOnly() {
        Shop shop;
        QStringList rows;
        // Nine customers with readings that sort in the order of their numbers. Customer 2 alone
        // has a mail address, to show that values land in the right column.
        for (int i = 1; i <= 9; ++i) rows << customer(i, QString("ｱ%1").arg(i), QString("c%1").arg(i), "", i == 2 ? "m" : "");
        kokyaku& k = openShop(shop, {}, rows);
        const QRectF g = k.twips(k.ListView1);
        k.setTwips(k.ListView1, g.left(), g.top(), g.width(), 2000);  // pages of six rows
        // Switches the list to pages after its height was set, so the first page holds six of the
        // nine customers.
        k.optKokya[1]->setChecked(true);
        QCOMPARE(k.ListView1->count(), 6);
        ui::testing::setNextMenuChoices({"リスト内容をコピー"});
        click(k.ListView1, 1, 1, Qt::RightButton);
        // The heading line comes first. Columns are parted by tabs and lines by CR LF, with none
        // after the last line. Empty fields keep their tabs: row 1 is c1 and three tabs, row 2 has
        // m after them.
        QString expected = "刷/表示名\t自宅TEL\t会社TEL\tE-MAIL";
        for (int i = 1; i <= 6; ++i) expected += QString("\r\nc%1\t\t\t%2").arg(i).arg(i == 2 ? "m" : "");
        QCOMPARE(ui::clipboardText(), expected);
    }

    // Another file opened while a subject's files show, its layout kept as it was: the
    // window comes up on the new file's subject list, not on the files of a subject of
    // the file before.
    void anotherFileOpensOnItsSubjects() {
        Shop shop;
        kokyaku& k = openShop(shop);
        // The second file has its own stored tab, 1, which is the subject list.
        Shop::exec(shop.add("別店"), {customer(1, "ﾍｲ", "丙"), subject(1, 1, "別の件名"),
                                      "UPDATE 設定 SET 前回表示 = 1 WHERE 設定ID = 1"});
        k.SSTab1->setTab(1);
        k.ListView2->findItem("1-0-1-1-2024/01/02 3:04:05").setSelected();
        ui::testing::setNextMenuChoices({"【 s1 】関連ﾌｧｲﾙ表示"});
        click(k.ListView2, k.ListView2->selectedItem().index(), 1, Qt::RightButton);
        QCOMPARE(k.SSTab1->tab(), 2);
        // F3 in the file list opens the dialog for choosing a file. The same window stays in use,
        // so the reference taken above still serves after the change.
        QTest::keyClick(k.ListView7, Qt::Key_F3);
        dopen& d = dopen::instance();
        // The row is looked up by its text, since the order of the files in the dialog is not
        // given here.
        for (int i = 1; i <= d.ListView1->count(); ++i)
            if (d.ListView1->item(i).text() == "別店") click(d.ListView1, i, 1);
        d.Command1->click();
        QCOMPARE(Module2::DataName, QString("別店"));
        QCOMPARE(k.SSTab1->tab(), 1);
        // The tab and the markers must agree: the marker of the subjects is on and that of the
        // files is off.
        QVERIFY(k.marker(1) && !k.marker(2));
        QCOMPARE(kwin::texts(k.ListView2).size(), 1);
        QVERIFY(ui::testing::messages().empty());
    }

    void subjectFilesLinkDroppedFilesAndUnlink() {
        Shop shop;
        kokyaku& k = openShop(shop);
        QTemporaryDir dir;
        for (const char* f : {"a.txt", "b.docx"}) {
            QFile file(dir.filePath(f));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // A folder whose name looks like a file with an extension. It is dropped together with the
        // two files and must not be linked.
        QVERIFY(QDir(dir.path()).mkdir("folder.abc"));
        k.SSTab1->setTab(1);
        k.ListView2->findItem("1-0-1-1-2024/01/02 3:04:05").setSelected();
        ui::testing::setNextMenuChoices({"【 s1 】関連ﾌｧｲﾙ表示"});
        click(k.ListView2, k.ListView2->selectedItem().index(), 1, Qt::RightButton);
        QCOMPARE(k.SSTab1->tab(), 2);
        QCOMPARE(k.Label1->text(), QString("s1 関連ﾌｧｲﾙ"));
        QVERIFY(!k.Command7->isEnabled());
        // Emits the signal of a drop directly, with full paths. The list shows the file name in
        // the first column and the path in the second.
        Q_EMIT k.ListView7->filesDropped({dir.filePath("a.txt"), dir.filePath("b.docx"), dir.filePath("folder.abc")}, 0, 0);
        QCOMPARE(kwin::texts(k.ListView7), (QStringList{"a.txt", "b.docx"}));
        QCOMPARE(k.ListView7->item(1).subItem(1), dir.filePath("a.txt"));
        QCOMPARE(k.ListView7->item(1).foreColor(), ui::qbColor(0));
        QCOMPARE(k.ListView7->item(2).subItem(1), QString(dir.filePath("b.docx")));
        // The two kinds of file are told apart by colour: the text file gets colour 0, the
        // document colour 9.
        QCOMPARE(k.ListView7->item(2).foreColor(), ui::qbColor(9));
        // Checks the links in the table as well: both belong to subject 1 and customer 1, and each
        // has been numbered, its own number equal to its update number.
        QCOMPARE(kwin::cell("SELECT count(*) AS n FROM 件名関連ファイル WHERE 件名ID = 1 AND 件名関連識別ID = 0 AND "
                            "ユーザーID = 1 AND 件名関連ID = 件名関連更新ID", "n").toInt(), 2);
        // The subject was built without a value in this field, so a value here was set by linking
        // the files.
        QVERIFY(!kwin::cell("SELECT 最近更新日時 FROM 件名 WHERE 件名ID = 1", "最近更新日時").isNull());

        // Unlinking asks; No keeps the link, Yes removes the row and leaves the file.
        click(k.ListView7, 1, 1);
        QVERIFY(k.Command7->isEnabled());
        ui::testing::setNextAnswers({ui::No});
        k.Command7->click();
        QCOMPARE(ui::testing::messages().back().prompt, QString("a.txt を削除しますか？"));
        QCOMPARE(ui::testing::messages().back().style, int(ui::YesNo + ui::Exclamation));
        QCOMPARE(k.ListView7->count(), 2);
        // Emptied again, so that the value checked below can come from the unlinking alone and not
        // from the linking before it.
        Module2::KyakuCn->execute("UPDATE 件名 SET 最近更新日時 = NULL WHERE 件名ID = 1");
        k.ListView7->item(1).setSelected();
        ui::testing::setNextAnswers({ui::Yes});
        k.Command7->click();
        QCOMPARE(kwin::texts(k.ListView7), QStringList{"b.docx"});
        QVERIFY(!k.Command7->isEnabled());
        QVERIFY(QFile::exists(dir.filePath("a.txt")));
        QVERIFY(!kwin::cell("SELECT 最近更新日時 FROM 件名 WHERE 件名ID = 1", "最近更新日時").isNull());

        // A double click opens the file with the shell; the dialog links a file too.
        doubleClick(k.ListView7, 1, 1);
        // After the unlinking, row 1 is b.docx. The test records the path handed to the shell.
        QCOMPARE(ui::testing::shellTargets(), QStringList{dir.filePath("b.docx")});
        // Queues one choice for the file dialog. The first press of the button uses it up and adds
        // the file at the end of the list; the second press finds none and counts as cancelled.
        ui::testing::setNextFiles({{dir.filePath("a.txt")}});
        k.Command6->click();
        QCOMPARE(kwin::texts(k.ListView7), (QStringList{"b.docx", "a.txt"}));
        k.Command6->click();  // cancelled: nothing changes, nothing is shown
        QCOMPARE(k.ListView7->count(), 2);
    }

    void weekPaneOpensTheScheduleEditor() {
        Shop shop;
        const QString today = db::dateText(QDate::currentDate());
        kokyaku& k = openShop(shop, {}, {"INSERT INTO 予定 (予定ID, 予定識別ID, 日付, 時刻, 予定, 更新日時) VALUES "
                                         "(1, 0, '" + today + "', '09:15', '朝会', " + kStamp + ")"});
        common::WeekPane* pane = k.weekPane();
        QVERIFY(k.Frame4->isVisible());
        // Qt numbers the days from Monday as 1 to Sunday as 7, so Monday is column 0 and Sunday
        // column 6.
        const int col = QDate::currentDate().dayOfWeek() - 1;
        ui::ListView* day = pane->ListView8[static_cast<size_t>(col)];
        QCOMPARE(day->count(), 1);
        QCOMPARE(pane->dayColor(col), common::WeekPane::todayColor());
        QString picked, time, text;
        // The fields are read while the editor is open, before the unload. The variables are
        // captured by reference and must outlive the double click that runs this handler.
        ui::testing::onModal<upkyotei>([&](upkyotei& f) {
            title = f.Label->text();
            picked = f.DTPicker6->storedText();
            time = f.DTPicker7->time().toString("HH:mm");
            text = f.yotei1->text();
            f.unload();
        });
        doubleClick(day, 1, 2);
        QCOMPARE(title, QString("予定情報を編集"));
        QCOMPARE(picked + time + text, today + "09:15朝会");
        // The column after today's, wrapping round at the end of the week: on a Sunday, (6 + 1) %
        // 7 gives column 0, the Monday. The expected date is read from that column's own heading.
        const QString next = pane->date1[static_cast<size_t>((col + 1) % 7)]->text();
        ui::testing::onModal<upkyotei>([&](upkyotei& f) {
            title = f.Label->text();
            picked = f.DTPicker6->storedText();
            f.unload();
        });
        ui::testing::setNextMenuChoices({"【 " + next + " 】予定追加"});
        // A right click on a column without entries, since the one entry is today's. The day
        // therefore comes from the column itself, and the new entry's editor must start with it.
        QTest::mouseClick(pane->ListView8[static_cast<size_t>((col + 1) % 7)]->viewport(), Qt::RightButton, {},
                          QPoint(10, 40));
        QCOMPARE(title, QString("新しい予定を追加する"));
        QCOMPARE(picked, next);
    }
};

VARLO_TEST(KokyakuRowsTest)
#include "rows_test.moc"
