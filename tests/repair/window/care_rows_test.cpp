// The rows of the repair window's lists as a person uses them: clicks in the
// detail zone, the detail timers, double clicks and Enter, the pop-up menus and
// their commands, the clipboard copy, and the floating log preview.
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

#include "platform/ui/shell.h"
#include "platform/ui/twips.h"
#include "repair/window/care_fixture.h"
#include "repair/window/clogpreview.h"
#include "support/listview.h"
#include "shell/info.h"
#include "support/testmain.h"
#include "support/windowtables.h"

using cwin::Shop;

namespace {

using testsupport::cell;
using testsupport::click;
using testsupport::doubleClick;
using testsupport::menuItems;

const QString kTwelve = "一二三四五六七八九十壱弐";  // a company name of 12 characters

// Two repairs in progress (会社A; the long company name) and one done (客C, no
// company), all unpaid; two logs of 会社A and one of the long name.
QStringList repairs() {
    return {
        cwin::insert({1, "続行", "持込", "2024/01/05(金)", "客A", "会社A"}),
        cwin::insert({2, "続行", "出張", "2024/01/06(土)", "客B", kTwelve}),
        cwin::insert({3, "完了", "持込", "2024/01/04(木)", "客C", ""}),
        cwin::log(1, 1, 0, "2024/02/01(木)", "山田", "一行目"),
        cwin::log(2, 1, 0, "2024/02/02(金)", "佐藤", "二件目"),
        cwin::log(3, 2, 0, "2024/02/03(土)", "鈴木", "三件目"),
    };
}

care& openShop(Shop& shop, const QStringList& settings = {}) {
    QStringList rows = repairs();
    for (const QString& s : settings) rows << "UPDATE 設定 SET " + s + " WHERE 設定ID = 1";
    shop.addRepairFile("修理店", rows);
    return Shop::openRepair("修理店");
}

// The row of repair `id` (part 2 of the key) in a repair list.
int rowOf(ui::ListView* list, int id) {
    for (int i = 1; i <= list->count(); ++i)
        if (list->item(i).key().split('-').value(2) == QString::number(id)) return i;
    return 0;
}

// A point of the list's empty part, below its rows.
QPoint belowRows(ui::ListView* list, int column) {
    const QRect last = list->visualRect(list->model()->index(list->count() - 1, column - 1));
    return QPoint(last.center().x(), last.bottom() + 20);
}

// What the hooks of the windows that do not live here were asked to do.
struct Opened {
    QStringList calls;
    bool editorShows = true;
    Opened() {
        care::Hooks& h = care::hooks();
        h.repairInfo = [this] { calls << "repairInfo"; };
        h.unpaidInfo = [this] { calls << "unpaidInfo"; };
        h.newRepair = [this] { calls << "newRepair"; };
        h.repairReferenceAdd = [this] { calls << "referenceAdd"; };
        h.newLog = [this](const QString& t) { calls << "newLog:" + t; };
        h.repairChange = [this](const QString& t) {
            calls << "repairChange:" + t;
            return editorShows;
        };
        h.logChange = [this](const QString& t) {
            calls << "logChange:" + t;
            return editorShows;
        };
    }
};

// Brings up the repair list (0) or the unpaid list (1), filled, as the tree does.
void showFrame(care& c, int frame) {
    c.showFrame(frame);
    if (frame == 1) Module3::MisyuListClose(), Module3::MisyuListQuery(), Module3::MisyuListHyouzi();
}

void logSearch(const QString& where) {
    Module3::CareRogSqlWhere = where;
    Module3::RogListClose(), Module3::RogListQuery(), Module3::RogListHyouzi();
    Module3::CareRogSearchOn = true;
}

}  // namespace

class CareRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void clickInTheDetailZone_data() {
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("acts");
        QTest::newRow("column 5 chosen, column 3") << 0 << 5 << 3 << true << false;
        QTest::newRow("column 5 chosen, column 5") << 0 << 5 << 5 << true << true;
        QTest::newRow("every column, first") << 0 << 0 << 1 << true << true;
        QTest::newRow("every column, last") << 0 << 0 << 10 << true << true;
        QTest::newRow("box clear") << 0 << 0 << 2 << false << true;
        QTest::newRow("unpaid, column 7 chosen, column 4") << 1 << 7 << 4 << true << false;
        QTest::newRow("unpaid, column 7 chosen, column 7") << 1 << 7 << 7 << true << true;
    }
    void clickInTheDetailZone() {
        QFETCH(int, list);
        QFETCH(int, setting);
        QFETCH(int, column);
        QFETCH(bool, ticked);
        QFETCH(bool, acts);
        Shop shop;
        Opened opened;
        care& c = openShop(shop, {QString("%1 = %2").arg(list == 0 ? "修理詳細表示列位置" : "未収詳細表示列位置")
                                      .arg(setting)});
        showFrame(c, list);
        QCoreApplication::processEvents();  // the list as the person sees it before clicking
        ui::ListView* lv = c.recordList(list);
        ui::Timer* timer = list == 0 ? c.Timer1 : c.Timer2;
        c.chksyosai[static_cast<size_t>(list)]->setChecked(ticked);
        QCOMPARE(c.ListView3->count(), 0);
        click(lv, rowOf(lv, 1), column);
        QCOMPARE(c.ListView3->count(), acts ? 2 : 0);
        QCOMPARE(c.lblRohyozi->text(), acts ? QString("会社A のログ") : QString("ログ"));
        QCOMPARE(timer->enabled(), acts && ticked);
        // Outside the zone the click stays pending.
        QCOMPARE(c.ItemHit, !acts);
        // The timer opens the information window once, for the list it belongs to.
        timer->fireNow();
        QCOMPARE(opened.calls, acts && ticked ? QStringList{list == 0 ? "repairInfo" : "unpaidInfo"} : QStringList{});
        QVERIFY(!timer->enabled());
    }

    void releaseBelowTheRowsDoesNothing() {
        Shop shop;
        care& c = openShop(shop, {"修理詳細表示列位置 = 5"});
        c.chksyosai[0]->setChecked(true);
        click(c.ListView1, rowOf(c.ListView1, 1), 3);  // outside the chosen column: pending
        QVERIFY(c.ItemHit);
        QTest::mouseClick(c.ListView1->viewport(), Qt::LeftButton, {}, belowRows(c.ListView1, 5));
        QVERIFY(c.ItemHit);
        QCOMPARE(c.ListView3->count(), 0);
        QVERIFY(!c.Timer1->enabled());
        // A log search result is left alone by a click that acts on nothing.
        logSearch(" WHERE 修理ID = 2");
        QTest::mouseClick(c.ListView1->viewport(), Qt::LeftButton, {}, belowRows(c.ListView1, 5));
        QVERIFY(Module3::CareRogSearchOn);
        QCOMPARE(c.ListView3->count(), 1);
        // In the chosen column a click on a row acts and ends the search result.
        click(c.ListView1, rowOf(c.ListView1, 1), 5);
        QCOMPARE(c.ListView3->count(), 2);
        QVERIFY(!Module3::CareRogSearchOn);
    }

    void doubleClickOpensTheEditorOnly_data() {
        QTest::addColumn<int>("list");
        QTest::addColumn<bool>("search");
        QTest::addColumn<QString>("call");
        QTest::newRow("repairs") << 0 << false << "repairChange:会社A 修理情報を編集";
        QTest::newRow("unpaid") << 1 << false << "repairChange:会社A 修理情報を編集";
        QTest::newRow("logs") << 2 << false << "logChange:会社A ログ情報を編集";
        QTest::newRow("logs of a search") << 2 << true << "logChange:ログ情報を編集";
    }
    void doubleClickOpensTheEditorOnly() {
        QFETCH(int, list);
        QFETCH(bool, search);
        QFETCH(QString, call);
        Shop shop;
        Opened opened;
        care& c = openShop(shop);
        showFrame(c, list == 1 ? 1 : 0);
        for (QCheckBox* box : c.chksyosai) box->setChecked(true);
        ui::ListView* repairs = c.visibleList();
        click(repairs, rowOf(repairs, 1), 1);  // loads the logs of 会社A
        if (search) logSearch(" WHERE 修理ID = 1");
        c.chksyosai[2]->setChecked(false);
        ui::ListView* lv = c.recordList(list);
        doubleClick(lv, list < 2 ? rowOf(lv, 1) : 1, 1);
        QCOMPARE(opened.calls, QStringList{call});
        // The list's pending information window does not open.
        if (list < 2) QVERIFY(!(list == 0 ? c.Timer1 : c.Timer2)->enabled());
        // A double click where there is no row opens nothing.
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, belowRows(lv, 1));
        c.ListView_DblClick(list);
        QCOMPARE(opened.calls.size(), 1);
        Module3::CareRogSearchOn = false;
    }

    void enterOpensTheEditorAndLettersAreSwallowed() {
        Shop shop;
        Opened opened;
        care& c = openShop(shop);
        c.ListView1->item(rowOf(c.ListView1, 2)).setSelected();
        c.Timer1->setEnabled(true);
        ui::KeyArgs enter{Qt::Key_Return, Qt::NoModifier, "\r"};
        c.ListView_KeyPress(0, enter);
        QCOMPARE(opened.calls, QStringList{"repairChange:" + kTwelve + " 修理情報を編集"});
        QVERIFY(!c.Timer1->enabled());
        QVERIFY(enter.text.isEmpty());
        // An editor that could not be loaded leaves the key as it was.
        opened.editorShows = false;
        ui::KeyArgs again{Qt::Key_Return, Qt::NoModifier, "\r"};
        c.ListView_KeyPress(0, again);
        QCOMPARE(again.text, QString("\r"));
        ui::KeyArgs letter{Qt::Key_A, Qt::NoModifier, "a"};
        c.ListView_KeyPress(0, letter);
        QVERIFY(letter.text.isEmpty());
        // On an empty list nothing happens and every key goes on.
        QCOMPARE(c.ListView3->count(), 0);
        ui::KeyArgs onEmpty{Qt::Key_Return, Qt::NoModifier, "\r"};
        c.ListView_KeyPress(2, onEmpty);
        ui::KeyArgs letterOnEmpty{Qt::Key_A, Qt::NoModifier, "a"};
        c.ListView_KeyPress(2, letterOnEmpty);
        QCOMPARE(onEmpty.text, QString("\r"));
        QCOMPARE(letterOnEmpty.text, QString("a"));
        QCOMPARE(opened.calls.size(), 2);
    }

    // Keys as the person presses them: arrow to a row, then Enter opens it, whether or
    // not the list's detail box is ticked.
    void arrowThenEnterOpensTheRow_data() {
        QTest::addColumn<bool>("detail");
        QTest::newRow("detail ticked") << true;
        QTest::newRow("detail not ticked") << false;
    }
    void arrowThenEnterOpensTheRow() {
        QFETCH(bool, detail);
        Shop shop;
        Opened opened;
        care& c = openShop(shop);
        c.chksyosai[0]->setChecked(detail);
        c.ListView1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(c.ListView1, Qt::Key_Down);
        QTest::keyClick(c.ListView1, Qt::Key_Down);
        QCoreApplication::processEvents();
        opened.calls.clear();
        QTest::keyClick(c.ListView1, Qt::Key_Return);
        QCOMPARE(opened.calls.size(), 1);
        QVERIFY(opened.calls.front().startsWith("repairChange:"));
    }

    void repairListMenu() {
        Shop shop;
        care& c = openShop(shop);
        // The empty part: only the items that need no row.
        ui::testing::setNextMenuChoices({""});
        QTest::mouseClick(c.ListView1->viewport(), Qt::RightButton, {}, belowRows(c.ListView1, 1));
        QCOMPARE(ui::testing::popups().back().menuName, QString("ListView1Menu"));
        QCOMPARE(menuItems(false), (QStringList{"修理追加", "ログ追加", "情報表示", "参照追加", "リスト内容コピー"}));
        QCOMPARE(menuItems(true), (QStringList{"修理追加", "リスト内容コピー"}));
        // A row: its short name in the captions, its logs (whole name) in the log list.
        c.chksyosai[0]->setChecked(true);
        click(c.ListView1, rowOf(c.ListView1, 1), 1);
        QVERIFY(c.Timer1->enabled());
        ui::testing::setNextMenuChoices({""});
        click(c.ListView1, rowOf(c.ListView1, 2), 1, Qt::RightButton);
        QVERIFY(!c.Timer1->enabled());
        const QString shortName = "【 一二三四五六七八九十 】";
        QCOMPARE(menuItems(true), (QStringList{"修理追加", shortName + "ログ追加", shortName + "情報表示",
                                               shortName + "参照追加", "リスト内容コピー"}));
        QCOMPARE(c.lblRohyozi->text(), kTwelve + " のログ");
        QCOMPARE(c.lblRohyozi->toolTip(), kTwelve + " のログ");
        QCOMPARE(c.ListView3->count(), 1);
        QVERIFY(!c.ItemHit);
        // A disabled item keeps the caption of the last right click on a row.
        ui::testing::setNextMenuChoices({""});
        QTest::mouseClick(c.ListView1->viewport(), Qt::RightButton, {}, belowRows(c.ListView1, 1));
        QCOMPARE(menuItems(false).value(1), shortName + "ログ追加");
        QCOMPARE(menuItems(true), (QStringList{"修理追加", "リスト内容コピー"}));
    }

    // The menu key and Shift+F10 on the repair list: the menu of the row selected with
    // the arrows, at that row, its logs shown as a right click shows them; Shift+F10
    // there runs no list command.
    void menuKeysOpenTheSelectedRowsMenu_data() { testsupport::menuKeysData(); }
    void menuKeysOpenTheSelectedRowsMenu() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Shop shop;
        care& c = openShop(shop);
        const QString heading = c.lblCahyozi->text();
        if (info::loaded()) info::instance().Label1_Click();  // the notice read and clicked away
        c.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&c));
        c.ListView1->setFocus(Qt::TabFocusReason);
        const int twelve = rowOf(c.ListView1, 2);
        for (int i = 0; i < 5 && testsupport::selectedRow(c.ListView1) < twelve; ++i) QTest::keyClick(c.ListView1, Qt::Key_Down);
        ui::testing::setNextMenuChoices({""});
        QTest::keyClick(c.ListView1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(int(ui::testing::popups().size()), 1);
        QCOMPARE(ui::testing::popups().back().menuName, QString("ListView1Menu"));
        const QString shortName = "【 一二三四五六七八九十 】";
        QCOMPARE(menuItems(true), (QStringList{"修理追加", shortName + "ログ追加", shortName + "情報表示",
                                               shortName + "参照追加", "リスト内容コピー"}));
        QVERIFY(testsupport::menuAtRow(c.ListView1, twelve));
        QCOMPARE(c.lblRohyozi->text(), kTwelve + " のログ");
        QCOMPARE(c.lblCahyozi->text(), heading);
        QCOMPARE(c.focusWidget(), static_cast<QWidget*>(c.ListView1));
    }

    void repairListCommands_data() {
        QTest::addColumn<int>("frame");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("call");
        QTest::newRow("修理追加") << 0 << "修理追加" << "newRepair";
        QTest::newRow("ログ追加") << 0 << "【 会社A 】ログ追加" << "newLog:会社A ログを追加";
        QTest::newRow("情報表示") << 0 << "【 会社A 】情報表示" << "repairInfo";
        QTest::newRow("情報表示 unpaid") << 1 << "【 会社A 】情報表示" << "unpaidInfo";
        QTest::newRow("参照追加") << 0 << "【 会社A 】参照追加" << "referenceAdd";
    }
    void repairListCommands() {
        QFETCH(int, frame);
        QFETCH(QString, item);
        QFETCH(QString, call);
        Shop shop;
        Opened opened;
        care& c = openShop(shop);
        showFrame(c, frame);
        ui::ListView* lv = c.visibleList();
        ui::testing::setNextMenuChoices({item});
        click(lv, rowOf(lv, 1), 2, Qt::RightButton);
        QCOMPARE(ui::testing::popups().back().chosen, item);
        QCOMPARE(opened.calls, QStringList{call});
    }

    void logListMenu_data() {
        QTest::addColumn<bool>("search");
        QTest::addColumn<QStringList>("enabled");
        QTest::newRow("the logs of a repair")
            << false << QStringList{"【 会社A 】ログを追加", "【 会社A 】ログを表示", "リスト内容コピー"};
        QTest::newRow("a search result") << true
                                         << QStringList{"【 会社A 】ログを表示", "この修理を表示", "リスト内容コピー"};
    }
    void logListMenu() {
        QFETCH(bool, search);
        QFETCH(QStringList, enabled);
        Shop shop;
        Opened opened;
        care& c = openShop(shop);
        click(c.ListView1, rowOf(c.ListView1, 1), 1);
        if (search) logSearch(" WHERE 修理ID = 2");
        // The empty part of the log list: only the copy.
        ui::testing::setNextMenuChoices({""});
        QTest::mouseClick(c.ListView3->viewport(), Qt::RightButton, {}, belowRows(c.ListView3, 1));
        QCOMPARE(ui::testing::popups().back().menuName, QString("ListView3Menu"));
        QCOMPARE(menuItems(true), QStringList{"リスト内容コピー"});
        ui::testing::setNextMenuChoices({search ? "" : "【 会社A 】ログを追加"});
        click(c.ListView3, 1, 1, Qt::RightButton);
        QCOMPARE(menuItems(true), enabled);
        QCOMPARE(opened.calls, search ? QStringList{} : QStringList{"newLog:会社A ログを追加"});
        Module3::CareRogSearchOn = false;
    }

    void showThisRepairFiltersTheVisibleList_data() {
        QTest::addColumn<int>("frame");
        QTest::newRow("repair list") << 0;
        QTest::newRow("unpaid list") << 1;
    }
    void showThisRepairFiltersTheVisibleList() {
        QFETCH(int, frame);
        Shop shop;
        care& c = openShop(shop);
        showFrame(c, frame);
        const QString unpaidHeader = c.lblMihyozi->text();
        logSearch(" WHERE 修理ID = 2");
        ui::testing::setNextMenuChoices({"この修理を表示"});
        click(c.ListView3, 1, 1, Qt::RightButton);
        ui::ListView* lv = c.visibleList();
        QCOMPARE(lv->count(), 1);
        QCOMPARE(lv->item(1).subItem(4), kTwelve);
        if (frame == 0) {
            QCOMPARE(c.lblCahyozi->text(), QString("修理表示"));
            QVERIFY(!Module3::CareSpecialOn);
        } else {
            QCOMPARE(c.lblMihyozi->text(), unpaidHeader);
            QCOMPARE(c.ListView1->count(), 2);  // the repair list is left as it was
        }
        // The log list keeps the search result.
        QVERIFY(Module3::CareRogSearchOn);
        QCOMPARE(c.ListView3->count(), 1);
        Module3::CareRogSearchOn = false;
    }

    void copyTheLogList() {
        Shop shop;
        care& c = openShop(shop, {"並べ05 = 0", "並べ06 = 0"});
        click(c.ListView1, rowOf(c.ListView1, 1), 1);
        ui::testing::setNextMenuChoices({"リスト内容コピー"});
        click(c.ListView3, 1, 1, Qt::RightButton);
        QCOMPARE(ui::clipboardText(), QString("記録日\t記録者\tログ\r\n2024/02/01(木)\t山田\t一行目\r\n"
                                              "2024/02/02(金)\t佐藤\t二件目"));
    }

    // The preview opens at its stored place, or with none stored over the log list's
    // rows, clear of the log band's title.
    void logPreviewOpensAtItsStoredPlace_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::newRow("stored place") << 1500 << 3000;
        QTest::newRow("none stored") << 0 << 0;
    }
    void logPreviewOpensAtItsStoredPlace() {
        QFETCH(int, left);
        QFETCH(int, top);
        Shop shop;
        care& c = openShop(shop, {QString("ログプレ横位置 = %1").arg(left), QString("ログプレ縦位置 = %1").arg(top),
                                  "ログプレ横幅 = 4500", "ログプレ縦幅 = 1500", "並べ05 = 0", "並べ06 = 0"});
        c.show();
        click(c.ListView1, rowOf(c.ListView1, 1), 1);
        // Box clear: the click shows nothing.
        c.chksyosai[2]->setChecked(false);
        click(c.ListView3, 1, 3);
        QVERIFY(!clogpreview::loaded());
        c.chksyosai[2]->setChecked(true);
        click(c.ListView3, 1, 3);
        QVERIFY(clogpreview::loaded());
        clogpreview& p = clogpreview::instance();
        QVERIFY(p.isVisible());
        QCOMPARE(p.rogu->toPlainText(), QString("【 2024/02/01(木) 】　　【 山田 】\n【 ロ グ 】\n一行目"));
        if (left != 0 || top != 0) {
            QCOMPARE(p.pos(), ui::pointFromTwips(left, top));
            QCOMPARE(p.size(), ui::sizeFromTwips(4500, 1500));
        } else {
            const QRect list(c.ListView3->mapToGlobal(QPoint(0, 0)), c.ListView3->size());
            QVERIFY(p.frameGeometry().intersects(list));
            testsupport::checkClearOf(p.frameGeometry(), c.ListView3, {c.lblRohaikei});
        }
        QVERIFY(!c.ItemHit);
        // The menu item writes another log into the open preview.
        ui::testing::setNextMenuChoices({"【 会社A 】ログを表示"});
        click(c.ListView3, 2, 1, Qt::RightButton);
        QVERIFY(p.rogu->toPlainText().contains("【 佐藤 】"));
    }

    void previewClosesOnActivationUnlessOnTop_data() {
        QTest::addColumn<int>("onTop");
        QTest::newRow("not on top") << 0;
        QTest::newRow("on top") << 1;
    }
    void previewClosesOnActivationUnlessOnTop() {
        QFETCH(int, onTop);
        Shop shop;
        care& c = openShop(shop, {QString("ログプレ手前 = %1").arg(onTop)});
        click(c.ListView1, rowOf(c.ListView1, 1), 1);
        ui::testing::setNextMenuChoices({"【 会社A 】ログを表示"});
        click(c.ListView3, 1, 1, Qt::RightButton);
        QVERIFY(clogpreview::loaded());
        QCOMPARE(clogpreview::instance().staysOnTop(), onTop == 1);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&c, &activate);
        QCOMPARE(clogpreview::loaded(), onTop == 1);
        // Closing the window always closes it.
        c.unload();
        QVERIFY(!clogpreview::loaded());
    }

    void previewStoresItsSettingsInTheRepairFile_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(ui::Yes);
        QTest::newRow("no") << int(ui::No);
    }
    void previewStoresItsSettingsInTheRepairFile() {
        QFETCH(int, answer);
        Shop shop;
        care& c = openShop(shop);
        click(c.ListView1, rowOf(c.ListView1, 1), 1);
        c.ListView3->item(1).setSelected();
        c.MenuRogListLogPreview_Click();
        clogpreview& p = clogpreview::instance();
        const QString row = "SELECT * FROM 設定 WHERE 設定ID = 1";
        // Always on top is stored at once.
        p.temae_Click();
        QCOMPARE(cwin::cell(row, "ログプレ手前").toInt(), 1);
        QVERIFY(p.staysOnTop());
        p.move(ui::pointFromTwips(600, 900));
        p.resize(ui::sizeFromTwips(6000, 2400));
        ui::testing::setNextAnswers({answer});
        p.ichi_Click();
        QCOMPARE(ui::testing::messages().back().prompt, QString("現在の表示位置・サイズを保存しますか？"));
        const bool yes = answer == ui::Yes;
        QCOMPARE(cwin::cell(row, "ログプレ横位置").toInt(), yes ? 600 : 0);
        QCOMPARE(cwin::cell(row, "ログプレ縦位置").toInt(), yes ? 900 : 0);
        QCOMPARE(cwin::cell(row, "ログプレ横幅").toInt(), yes ? 6000 : 9150);
        QCOMPARE(cwin::cell(row, "ログプレ縦幅").toInt(), yes ? 2400 : 2085);
    }
};

VARLO_TEST(CareRowsTest)
#include "care_rows_test.moc"
