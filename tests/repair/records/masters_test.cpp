// The repair side's schedule editor, destinations and staff masters and the
// shop's own details, opened from the repair window as a person opens them and
// driven through their fields, keys and buttons; checked by what the person sees
// and what the repair file holds.
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "common/datacore.h"
#include "common/weekpane.h"
#include "platform/ui/keys.h"
#include "platform/ui/shell.h"
#include "repair/records/module3_masters.h"
#include "repair/records/upcmeka.h"
#include "repair/records/upctanto.h"
#include "repair/records/upcyotei.h"
#include "repair/records/upczisya.h"
#include "repair/window/care_fixture.h"
#include "support/datetyping.h"
#include "support/testmain.h"

using cwin::Shop;

namespace {

// Key_unknown carries the character as the event's text, so kanji and kana, which have no key of
// their own, go in as well. The text is added to what the box holds; common::setFieldText is used
// below where a loaded value has to be replaced.
void type(QWidget* w, const QString& text) {
    w->setFocus();
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The list grows from the last ui::testing::reset(), in the order shown. A comparison with the
// whole list therefore also proves that no further message came up; checks on first() or last()
// leave that open.
QStringList prompts() {
    QStringList p;
    for (const auto& m : ui::testing::messages()) p << m.prompt;
    return p;
}

// A composite field may give the focus to an unnamed inner widget or to one of Qt's own, named
// qt_..., so the search climbs to the nearest parent with a name of ours. The result is empty when
// nothing has the focus.
QString focused() {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) return w->objectName();
    return {};
}

// Rows count from 1, as the list's items do. Column 0 is the item's own text; higher columns are
// its subitems, so column 1 of a day list is the entry's text beside its time.
QStringList texts(ui::ListView* list, int column = 0) {
    QStringList out;
    for (int i = 1; i <= list->count(); ++i) out << (column == 0 ? list->item(i).text() : list->item(i).subItem(column));
    return out;
}

// A point (twips) on row `index` of a list, found by its own hit test.
QPoint pointOnRow(ui::ListView* list, int index) {
    // The 15 twip step is one pixel at 96 dpi. A row that is not met above 6000 twips, or does not
    // exist, gives (-1, -1), which doubleClickRow refuses.
    for (int y = 0; y < 6000; y += 15)
        if (const ui::ListItem r = list->hitTest(30, y); r && r.index() == index) return {30, y};
    return {-1, -1};
}

// A release of the left button on row `index`, then the double click.
void doubleClickRow(ui::ListView* list, int index) {
    // A failed QVERIFY leaves just this helper: the test is marked as failed, but its next lines
    // still run.
    const QPoint p = pointOnRow(list, index);
    QVERIFY(p.y() >= 0);
    list->item(index).setSelected();
    // dblClick carries no position, so the release has to come first to tell where the pointer
    // was. Selecting the row is not enough: masterRowGoneElsewhere selects one and releases below
    // it, and nothing opens.
    Q_EMIT list->mouseUp(Qt::LeftButton, Qt::NoModifier, p.x(), p.y());
    Q_EMIT list->dblClick();
}

// The dialog as the active window, so that the focus behaves as on screen.
void activate(QWidget& w) {
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// The argument is pasted in behind FROM, so it may bring its own WHERE clause, as in
// enterOpensTheMasterRow.
int count(const QString& table) { return cwin::cell("SELECT count(*) as n FROM " + table, "n").toInt(); }

// The rows are whole SQL statements of whatever kind; tests below also pass UPDATE, DELETE and
// DROP TABLE. They belong here rather than after the opening because the window reads the file as
// it opens, for instance to fill the pick lists of the masters.
care& openShop(Shop& shop, const QStringList& rows = {}) {
    shop.addRepairFile("修理店", rows);
    return Shop::openRepair("修理店");
}

}  // namespace

// Each test builds its own Shop and opens the repair window on it, then reaches the dialogs
// through their static instance() and the file through Module3::CareCn. Writing through CareCn
// goes past the dialogs and stands for a change made on another machine. A slot ending in _data
// supplies the rows for the test of the same name.
class RepairMastersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test and every data row, so prompts() starts empty each time
    // and can be compared exactly.
    void init() { ui::testing::reset(); }

    // ---------------------------------------------------------------- schedule

    // Dates and times typed into the schedule editor are stored as typed, or refused
    // by name until corrected.
    void scheduleDatesAsTyped_data() { testsupport::typedDatesData(); }
    // The typing and checking are shared with other date fields, so the helper gets two callbacks:
    // how many rows 予定 holds, and what a named column of it contains.
    void scheduleDatesAsTyped() {
        Shop shop;
        openShop(shop);
        Module3::openScheduleAdd(QDate(2026, 12, 14));
        QVERIFY(upcyotei::loaded());
        upcyotei& f = upcyotei::instance();
        activate(f);
        testsupport::typeScheduleDates(
            f, [] { return count("予定"); },
            [](const QString& column) { return cwin::cell("SELECT * FROM 予定", column).toString(); });
        // A successful save may already have closed the editor, while a refused one leaves it
        // open; it is unloaded here if it is still there, so that the next data row starts afresh.
        if (upcyotei::loaded()) upcyotei::instance().unload();
    }

    void scheduleAddedChangedAndDeletedFromTheWeekPane() {
        Shop shop;
        care& c = openShop(shop);
        common::WeekPane& pane = *c.weekPane();
        // The pop-up item of the third day presets that day.
        const QString day = pane.date1[2]->text();
        // The choice is queued before the right click because the menu is opened and answered
        // inside that call. The text has to match the menu item, day included.
        ui::testing::setNextMenuChoices({"【 " + day + " 】予定追加"});
        // Day columns count from 0 and start on Monday, so index 2 is Wednesday.
        pane.ListView8_MouseUp(2, Qt::RightButton, 100, 100);
        QVERIFY(upcyotei::loaded());
        upcyotei& f = upcyotei::instance();
        QCOMPARE(f.Label->text(), QString("新しい予定を追加する"));
        QCOMPARE(f.DTPicker6->storedText(), day);
        QCOMPARE(f.DTPicker7->time(), QTime(0, 0));
        // The text is still empty here, so the save is refused with a critical message and nothing
        // is written.
        f.Command1->click();
        QCOMPARE(prompts(), QStringList{"予定は空白禁止です。"});
        QCOMPARE(ui::testing::messages()[0].style, ui::Critical);
        QCOMPARE(count("予定"), 0);
        f.DTPicker7->setTime(QTime(9, 30));
        type(f.yotei1, "部品入荷");
        f.Command1->click();
        QVERIFY(!upcyotei::loaded());
        const QString row = "SELECT * FROM 予定";
        // The date is stored as the pane words it, weekday included, in the form 2030/01/07(月),
        // and the time as hours and minutes. A check against a bare date would fail.
        QCOMPARE(cwin::cell(row, "日付").toString(), day);
        QCOMPARE(cwin::cell(row, "時刻").toString(), QString("09:30"));
        QCOMPARE(cwin::cell(row, "予定識別ID").toInt(), 0);
        // A new entry gets one number for both its 予定ID and its 予定更新ID, and 最新発番 keeps that number
        // in the column named after the table.
        const int id = cwin::cell(row, "予定更新ID").toInt();
        QCOMPARE(cwin::cell(row, "予定ID").toInt(), id);
        QCOMPARE(cwin::cell("SELECT * FROM 最新発番", "予定").toInt(), id);
        QCOMPARE(texts(pane.ListView8[2]), QStringList{"09:30"});
        QCOMPARE(texts(pane.ListView8[2], 1), QStringList{"部品入荷"});

        // A double click on the entry opens it for a change, moved to the next day.
        doubleClickRow(pane.ListView8[2], 1);
        QVERIFY(upcyotei::loaded());
        upcyotei& g = upcyotei::instance();  // loaded afresh
        QCOMPARE(g.Label->text(), QString("予定情報を編集"));
        QCOMPARE(g.Command1->text(), QString("変　更"));
        // Continuous entry makes sense for new entries, so its box is disabled while an existing
        // one is changed.
        QVERIFY(!g.chkrenzo->isEnabled());
        QCOMPARE(g.yotei1->text(), QString("部品入荷"));
        QCOMPARE(g.DTPicker7->time(), QTime(9, 30));
        g.DTPicker6->setStoredText(pane.date1[3]->text());
        g.Command1->click();
        QVERIFY(!upcyotei::loaded());
        QCOMPARE(cwin::cell(row, "日付").toString(), pane.date1[3]->text());
        // The pane has to follow the save without being asked: the entry leaves the old day and
        // appears under the new one.
        QCOMPARE(pane.ListView8[2]->count(), 0);
        QCOMPARE(texts(pane.ListView8[3], 1), QStringList{"部品入荷"});

        // Deleting asks first; No keeps the row.
        doubleClickRow(pane.ListView8[3], 1);
        upcyotei& h = upcyotei::instance();
        // Answers are queued before the click, since the question is asked and answered inside it.
        ui::testing::setNextAnswers({ui::No});
        h.Command2->click();
        QVERIFY(upcyotei::loaded());
        QCOMPARE(count("予定"), 1);
        ui::testing::setNextAnswers({ui::Yes});
        h.Command2->click();
        QVERIFY(!upcyotei::loaded());
        QCOMPARE(count("予定"), 0);
        QCOMPARE(pane.ListView8[3]->count(), 0);
        // Both clicks asked, the one answered No and the one answered Yes.
        QCOMPARE(prompts().count("削除しますか？"), 2);
    }

    void scheduleChangedElsewhereAsksBeforeOverwriting() {
        Shop shop;
        care& c = openShop(shop, {QString("INSERT INTO 予定 (予定ID, 予定識別ID, 日付, 時刻, 予定, 更新日時) "
                                          "VALUES (1, 0, '%1', '10:00', '来店', %2)")
                                      .arg(cwin::dayText(0), cwin::kStamp)});
        // The pane is brought to the current week, where the entry dated today must appear.
        c.weekPane()->thisWeek();
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, the pane's lists from 0 to 6: on a
        // Wednesday 3 becomes 2.
        const int today = QDate::currentDate().dayOfWeek() - 1;
        doubleClickRow(c.weekPane()->ListView8[today], 1);
        upcyotei& f = upcyotei::instance();
        // Text and stamp are both changed while the editor is open, as a save from another machine
        // would do. The editor still holds the row as it was loaded.
        Module3::CareCn->execute("UPDATE 予定 SET 予定 = '他の端末', 更新日時 = #2025/01/01 00:00:00#");
        f.yotei1->setText("変更");
        // No must leave the other machine's text in the file and the editor open, so that the
        // person's own text is not lost.
        ui::testing::setNextAnswers({ui::No});
        f.Command1->click();
        QVERIFY(upcyotei::loaded());
        QCOMPARE(cwin::cell("SELECT * FROM 予定", "予定").toString(), QString("他の端末"));
        QCOMPARE(prompts().first(), QString("すでにデータが更新されている可能性があります、このまま更新しますか？"));
    }

    void continuousEntryStartsAgainAtToday() {
        Shop shop;
        care& c = openShop(shop);
        QTest::keyClick(c.ListView1, Qt::Key_F1, Qt::ShiftModifier);
        QVERIFY(upcyotei::loaded());
        upcyotei& f = upcyotei::instance();
        activate(f);
        QCOMPARE(f.DTPicker6->value(), QDate::currentDate());
        // A day far from today, so that the return to today after the save can be told from a date
        // left as it was.
        f.DTPicker6->setValue(QDate(2030, 1, 7));
        f.chkrenzo->setChecked(true);
        type(f.yotei1, " ");  // one blank is a text
        f.Command1->click();
        QVERIFY(upcyotei::loaded());
        QCOMPARE(f.DTPicker6->value(), QDate::currentDate());
        QCOMPARE(f.yotei1->text(), QString());
        QCOMPARE(focused(), QString("DTPicker6"));
        // The date is not touched for the second entry, so it goes in under today while the first
        // keeps 2030.
        type(f.yotei1, "二件目");
        f.Command1->click();
        QCOMPARE(count("予定"), 2);
        // cwin::cell reads the first row of the result; sorting by 予定更新ID makes that the entry
        // saved first.
        QCOMPARE(cwin::cell("SELECT * FROM 予定 ORDER BY 予定更新ID", "日付").toString(), QString("2030/01/07(月)"));
        // Neither of the two saves showed a message, the one with a single blank as its text
        // included.
        QCOMPARE(prompts(), QStringList());
        f.Command3->click();
        QVERIFY(!upcyotei::loaded());
    }

    // ---------------------------------------------------------------- masters

    void masterKeptInItsDialog_data() {
        // One test serves both masters: the key that opens the dialog together with Shift, the
        // table and the name column are what differ. For the staff, table and column have the same
        // name.
        QTest::addColumn<QString>("master");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("code");
        QTest::newRow("destinations") << "meka" << int(Qt::Key_F4) << "修理先" << "メーカー名" << 9;
        QTest::newRow("staff") << "tanto" << int(Qt::Key_F3) << "担当者" << "担当者" << 8;
    }
    void masterKeptInItsDialog() {
        QFETCH(QString, master);
        QFETCH(int, key);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, code);
        Shop shop;
        care& c = openShop(shop, {QString("INSERT INTO %1 (%2, TEL, 更新日時) VALUES ('ｻｸﾗ', '03-1', %3)")
                                      .arg(table, column, cwin::kStamp)});
        const bool meka = master == "meka";
        // A reference to the global pick list, not a copy, so the later comparisons see each
        // refill.
        QStringList& pick = meka ? Module3::cboMeka : Module3::cboTanto;
        QCOMPARE(pick, QStringList{"ｻｸﾗ"});  // filled when the file was opened
        QTest::keyClick(c.ListView1, Qt::Key(key), Qt::ShiftModifier);
        // The casts to the common base are needed because both branches of ?: must have one type.
        Module3::MasterDialog& f = meka ? static_cast<Module3::MasterDialog&>(upcmeka::instance())
                                        : static_cast<Module3::MasterDialog&>(upctanto::instance());
        QVERIFY(f.isVisible());
        activate(f);
        QCOMPARE(texts(f.list), QStringList{"ｻｸﾗ"});
        QCOMPARE(f.Command1->text(), QString("追　加"));

        // Only an empty name is refused; the dialog stays as it was.
        QWidget* tel = f.boxes[meka ? 2 : 1];
        // The phone number goes in while the name is still empty, so that the refusal can be seen
        // to keep it. It is box 2 for destinations and box 1 for staff.
        type(tel, "0120");
        f.Command1->click();
        // The wording comes from the dialog's own definition, which also names the two ID columns,
        // so the test holds for either master.
        QCOMPARE(prompts(), QStringList{f.definition().requiredMessage});
        QCOMPARE(common::fieldText(tel), QString("0120"));
        type(f.boxes[0], "ｱｵｲ");
        f.Command1->click();
        QCOMPARE(count(table), 2);
        const QString added = QString("SELECT * FROM %1 WHERE %2 = 'ｱｵｲ'").arg(table, column);
        QCOMPARE(cwin::cell(added, "TEL").toString(), QString("0120"));
        // As in the schedule, a new row has the same number in both ID columns, and 最新発番 has a
        // column named after the table that holds it.
        QCOMPARE(cwin::cell(added, f.definition().businessId).toInt(), cwin::cell(added, f.definition().updateId).toInt());
        QCOMPARE(cwin::cell("SELECT * FROM 最新発番", table).toInt(), cwin::cell(added, f.definition().updateId).toInt());
        QVERIFY(code > 0);
        // Still open in add mode, emptied, the lists refilled by name.
        QVERIFY(f.isVisible());
        QCOMPARE(f.Command1->text(), QString("追　加"));
        QCOMPARE(common::fieldText(tel), QString());
        QCOMPARE(focused(), f.boxes[0]->objectName());
        // ｱｵｲ was added last but stands first: the lists are in name order, not in the order of
        // entry.
        QCOMPARE(texts(f.list), (QStringList{"ｱｵｲ", "ｻｸﾗ"}));
        QCOMPARE(cwin::colours(f.list), (QList<int>{0, 9}));
        QCOMPARE(pick, (QStringList{"ｱｵｲ", "ｻｸﾗ"}));

        // A double click on the second row loads it as stored; the change writes it
        // back and returns to add mode.
        Module3::CareCn->execute(QString("UPDATE %1 SET [E-MAIL] = 'a@b' WHERE %2 = 'ｻｸﾗ'").arg(table, column));
        // The e-mail was written to the file after the list was last filled, so finding it in the
        // box proves that the double click reads the row afresh.
        doubleClickRow(f.list, 2);
        QCOMPARE(f.Command1->text(), QString("変　更"));
        QCOMPARE(f.Command2->text(), QString("削　除"));
        QCOMPARE(common::fieldText(f.boxes[0]), QString("ｻｸﾗ"));
        QCOMPARE(common::fieldText(f.boxes[meka ? 4 : 2]), QString("a@b"));
        common::setFieldText(f.boxes[0], "ﾂﾊﾞｷ");
        f.Command1->click();
        QCOMPARE(f.Command1->text(), QString("追　加"));
        QCOMPARE(texts(f.list), (QStringList{"ｱｵｲ", "ﾂﾊﾞｷ"}));
        QCOMPARE(pick, (QStringList{"ｱｵｲ", "ﾂﾊﾞｷ"}));
        // After a change the focus returns to the list, ready for the next row; after an addition
        // it went to the first field, ready for the next name.
        QCOMPARE(focused(), f.list->objectName());
        QCOMPARE(common::fieldText(f.boxes[0]), QString());

        // Deleting: No keeps the row, Yes removes it from the list and the pick list.
        doubleClickRow(f.list, 2);
        QCOMPARE(common::fieldText(f.boxes[0]), QString("ﾂﾊﾞｷ"));
        // After No the dialog stays in change mode with the row loaded, so the second click on the
        // same button can delete it.
        ui::testing::setNextAnswers({ui::No});
        f.Command2->click();
        QCOMPARE(count(table), 2);
        QCOMPARE(f.Command2->text(), QString("削　除"));
        ui::testing::setNextAnswers({ui::Yes});
        f.Command2->click();
        QCOMPARE(count(table), 1);
        QCOMPARE(texts(f.list), QStringList{"ｱｵｲ"});
        QCOMPARE(pick, QStringList{"ｱｵｲ"});
        QCOMPARE(f.Command1->text(), QString("追　加"));
        f.Command3->click();
        // f is used after the dialog has closed, so closing a master must not destroy the object.
        // The schedule editor is asked through loaded() instead.
        QVERIFY(!f.isVisible());
    }

    // Enter on a master list opens the row the arrows chose, as a double click does;
    // the typing goes on in its first field and the change is stored.
    void enterOpensTheMasterRow_data() {
        // Toolbar1 opens the staff with button 19 and the destinations with 20; button 18, used
        // further down, opens the shop's own details.
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::newRow("staff") << 19 << "担当者" << "担当者";
        QTest::newRow("destinations") << 20 << "修理先" << "メーカー名";
    }
    void enterOpensTheMasterRow() {
        QFETCH(int, button);
        QFETCH(QString, table);
        QFETCH(QString, column);
        Shop shop;
        // The places are the table, the name column, the name, the phone number and the stamp. The
        // differing phone numbers show later which of the two rows was opened.
        const QString row = QString("INSERT INTO %1 (%2, TEL, 更新日時) VALUES ('%3', '%4', %5)");
        care& c = openShop(shop, {row.arg(table, column, "佐藤", "03-1", cwin::kStamp),
                                  row.arg(table, column, "山田", "03-2", cwin::kStamp)});
        c.Toolbar1->click(button);
        Module3::MasterDialog& f = button == 19 ? static_cast<Module3::MasterDialog&>(upctanto::instance())
                                                : static_cast<Module3::MasterDialog&>(upcmeka::instance());
        activate(f);
        QCOMPARE(texts(f.list), (QStringList{"佐藤", "山田"}));
        f.list->setFocus(Qt::TabFocusReason);
        // No row is chosen at first: the first Down takes 佐藤, the second 山田.
        QTest::keyClick(f.list, Qt::Key_Down);
        QTest::keyClick(f.list, Qt::Key_Down);
        QCOMPARE(f.list->selectedItem().text(), QString("山田"));
        QTest::keyClick(f.list, Qt::Key_Return);
        QCOMPARE(f.Command1->text(), QString("変　更"));
        QCOMPARE(common::fieldText(f.boxes[0]), QString("山田"));
        QCOMPARE(common::fieldText(f.boxes[button == 19 ? 1 : 2]), QString("03-2"));
        QCOMPARE(focused(), f.boxes[0]->objectName());
        common::setFieldText(f.boxes[0], "鈴木");
        f.Command1->click();
        // The new name beside the old phone number, and no 山田 left, show that the opened row was
        // changed and not a second one added.
        QCOMPARE(count(table + " WHERE " + column + " = '鈴木' AND TEL = '03-2'"), 1);
        QCOMPARE(count(table + " WHERE " + column + " = '山田'"), 0);
        QCOMPARE(texts(f.list), (QStringList{"佐藤", "鈴木"}));
    }

    void masterRowGoneElsewhere() {
        Shop shop;
        // 山田 is entered first, but the list sorts by name, so row 1 is 佐藤, the one deleted below.
        care& c = openShop(shop, {QString("INSERT INTO 担当者 (担当者, 更新日時) VALUES ('山田', %1)").arg(cwin::kStamp),
                                  QString("INSERT INTO 担当者 (担当者, 更新日時) VALUES ('佐藤', %1)").arg(cwin::kStamp)});
        c.Toolbar1->click(19);
        upctanto& f = upctanto::instance();
        QCOMPARE(texts(f.ListView7), (QStringList{"佐藤", "山田"}));
        // Loaded, then deleted on another machine: the save writes nothing anywhere.
        doubleClickRow(f.ListView7, 1);
        Module3::CareCn->execute("DELETE FROM 担当者 WHERE 担当者 = '佐藤'");
        common::setFieldText(f.tanto[0], "鈴木");
        f.Command1->click();
        QVERIFY(prompts().first().startsWith("データが削除されている為、更新できません。"));
        // The one row left must still be 山田: a save that missed its row must not write 鈴木 into
        // another.
        QCOMPARE(cwin::cell("SELECT * FROM 担当者", "担当者").toString(), QString("山田"));
        // The failed save keeps change mode, so the typed name stays with the person.
        QCOMPARE(f.Command1->text(), QString("変　更"));
        // Deleted before the double click: the load fails and the dialog is back in add mode.
        Module3::CareCn->execute("DELETE FROM 担当者");
        ui::testing::reset();
        // The list still shows rows although the table is now empty, because a deletion made past
        // the dialog does not refresh it. That is how a double click can meet a missing row.
        doubleClickRow(f.ListView7, 1);
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(f.Command1->text(), QString("追　加"));
        QCOMPARE(common::fieldText(f.tanto[0]), QString());
        // A double click below the last row opens nothing.
        f.ListView7->item(1).setSelected();
        // The release is given by hand since doubleClickRow needs a row to aim at. Row 1 is
        // selected but the pointer lies below it, and the pointer decides.
        Q_EMIT f.ListView7->mouseUp(Qt::LeftButton, Qt::NoModifier, 200, 5900);
        Q_EMIT f.ListView7->dblClick();
        QCOMPARE(f.Command1->text(), QString("追　加"));
    }

    void enterWalksTheMasterFields() {
        Shop shop;
        care& c = openShop(shop);
        c.Toolbar1->click(20);
        upcmeka& f = upcmeka::instance();
        activate(f);
        // The input method follows the field: Hiragana for the name, off for box 2, the phone
        // number.
        QCOMPARE(ui::imeMode(f.meka[0]), ui::ImeMode::Hiragana);
        QCOMPARE(ui::imeMode(f.meka[2]), ui::ImeMode::Off);
        f.meka[0]->setFocus();
        QStringList walked;
        for (int i = 0; i < 9; ++i) {
            // The key goes to whichever widget has the focus now, so every press starts from where
            // the last one led. From meka0, eight presses reach meka1 to meka8 and the ninth the
            // button.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            walked << focused();
        }
        QCOMPARE(walked, (QStringList{"meka1", "meka2", "meka3", "meka4", "meka5", "meka6", "meka7", "meka8",
                                      "Command1"}));
        // A box that holds several lines would take Enter as a line break; here it has to move on
        // and leave no trace in the text.
        for (QWidget* w : f.meka) QVERIFY(!common::fieldText(w).contains('\n'));
        QCOMPARE(count("修理先"), 0);  // Enter on the last field saved nothing
    }

    // The boxes for an e-mail or web address show a long one whole as the dialog opens
    // with it, and its start again when the person leaves the box.
    void mailAndWebBoxesShowTheWholeAddress_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("value");
        const QString mail = "sales-department.tokyo@yamada-shoji-holdings.co.jp";
        QTest::newRow("own e-mail") << "zisya" << 4 << mail;
        QTest::newRow("own web") << "zisya" << 5 << "https://www.yamada-shoji-holdings.co.jp/support/";
        QTest::newRow("staff e-mail") << "tanto" << 2 << mail;
        QTest::newRow("destination e-mail") << "meka" << 4 << mail;
    }
    void mailAndWebBoxesShowTheWholeAddress() {
        QFETCH(QString, dialog);
        QFETCH(int, box);
        QFETCH(QString, value);
        Shop shop;
        // Box 5 occurs for the shop's web address alone, so it settles the column by itself.
        // [E-MAIL] needs its brackets because of the hyphen, which SQL would read as a minus.
        const QString column = box == 5 ? "自社URL" : dialog == "zisya" ? "自社MAIL" : "[E-MAIL]";
        QStringList rows;
        // The shop's details are a single row that the file already has, so it is updated; a
        // master starts without rows and gets one inserted.
        if (dialog == "zisya") rows << QString("UPDATE 自社 SET 自社名 = '店', %1 = '%2'").arg(column, value);
        else
            rows << QString("INSERT INTO %1 (%2, %3, 更新日時) VALUES ('ｻｸﾗ', '%4', %5)")
                        .arg(dialog == "meka" ? "修理先" : "担当者", dialog == "meka" ? "メーカー名" : "担当者", column, value,
                             cwin::kStamp);
        care& c = openShop(shop, rows);
        QLineEdit* e = nullptr;
        QWidget* other = nullptr;
        if (dialog == "zisya") {
            QTest::keyClick(c.ListView1, Qt::Key_F2, Qt::ShiftModifier);
            // This dialog shows its row as it opens, whereas a master opens in add mode and needs
            // the double click below to load one.
            e = qobject_cast<QLineEdit*>(upczisya::instance().zisya[box]);
            other = upczisya::instance().zisya[0];
        } else {
            QTest::keyClick(c.ListView1, dialog == "meka" ? Qt::Key_F4 : Qt::Key_F3, Qt::ShiftModifier);
            Module3::MasterDialog& f = dialog == "meka" ? static_cast<Module3::MasterDialog&>(upcmeka::instance())
                                                        : static_cast<Module3::MasterDialog&>(upctanto::instance());
            activate(f);
            doubleClickRow(f.list, 1);
            e = qobject_cast<QLineEdit*>(f.boxes[box]);
            other = f.boxes[0];
        }
        // The cast gives null if the box is not a single-line edit.
        QVERIFY(e);
        activate(*e->window());
        QCOMPARE(e->text(), value);
        const QMargins m = e->textMargins();
        // The width left for text: the contents less both text margins and 4 pixels more. With 400
        // pixels and no margins, an address may be 396 wide.
        const int room = e->contentsRect().width() - m.left() - m.right() - 4;
        QVERIFY2(e->fontMetrics().horizontalAdvance(value) <= room,
                 qPrintable(QString("%1 needs %2, box has %3").arg(value).arg(e->fontMetrics().horizontalAdvance(value)).arg(room)));
        // With the cursor at 0 an address too long for its box would show its beginning and not
        // its end.
        QCOMPARE(e->cursorPosition(), 0);
        e->setFocus();
        // End moves the cursor away from 0 first; without that the check after leaving the box
        // would pass even if nothing put it back.
        QTest::keyClick(e, Qt::Key_End);
        QVERIFY(e->hasFocus());
        QCOMPARE(e->cursorPosition(), value.size());
        other->setFocus();
        QVERIFY(!e->hasFocus());
        QCOMPARE(e->cursorPosition(), 0);
    }

    // ---------------------------------------------------------------- own company

    void ownCompanyDetailsChanged() {
        Shop shop;
        care& c = openShop(shop, {"UPDATE 自社 SET 自社名 = '旧店', 自社TEL = '01'"});
        QTest::keyClick(c.ListView1, Qt::Key_F2, Qt::ShiftModifier);
        upczisya& f = upczisya::instance();
        QVERIFY(f.isVisible());
        QCOMPARE(common::fieldText(f.zisya[0]), QString("旧店"));
        QCOMPARE(common::fieldText(f.zisya[2]), QString("01"));
        QCOMPARE(f.Command1->text(), QString("変　更"));
        // The name is the one detail that may not be blank; the phone number emptied further down
        // is saved without complaint.
        common::setFieldText(f.zisya[0], "");
        f.Command1->click();
        QCOMPARE(prompts(), QStringList{"自社名は空白禁止です。"});
        common::setFieldText(f.zisya[0], "新店");
        common::setFieldText(f.zisya[1], "東京都\n港区");
        common::setFieldText(f.zisya[2], "");
        f.Command1->click();
        QCOMPARE(prompts().last(), QString("自社情報が変更されました。"));
        QCOMPARE(ui::testing::messages().back().style, ui::Information);
        const QString row = "SELECT * FROM 自社 WHERE 自社ID = 1";
        QCOMPARE(cwin::cell(row, "自社名").toString(), QString("新店"));
        QCOMPARE(cwin::cell(row, "自社住所").toString(), QString("東京都\n港区"));
        QCOMPARE(cwin::cell(row, "自社TEL").toString(), QString());
        // The dialog stays open after a save, which lets the same opening save again below.
        QVERIFY(f.isVisible());
        // A second save of this opening asks nothing; a save by someone else does.
        f.Command1->click();
        // Three messages so far: the refused blank name and one confirmation for each of the two
        // saves. A question before the second save would make it four.
        QCOMPARE(prompts().size(), 3);
        Module3::CareCn->execute("UPDATE 自社 SET 自社名 = '他店', 更新日時 = #2025/05/05 05:05:05#");
        ui::testing::setNextAnswers({ui::No});
        f.Command1->click();
        QCOMPARE(cwin::cell(row, "自社名").toString(), QString("他店"));
        // After No the dialog adds a message of its own, asking for the display to be refreshed,
        // and the other person's name stays in the file.
        QCOMPARE(prompts().last(), QString("リスト表示を更新して下さい"));
    }

    // A multi-line box whose column has a length (the shop's address in a file that
    // gives it 20 characters) keeps the person's text where a paste or a drop goes:
    // what fits of it goes in at the cursor, the rest is told, Ctrl+Z takes it back,
    // and what is saved is what the box shows.
    void limitedAddressKeepsThePersonsText_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("message");
        // The room depends on the length of the text and not on the cursor: 20 less the 5 of 東京都港区
        // leaves 15, so 3 of the 18 stay out wherever the paste goes. The line break counts as one
        // character.
        const QString paste = QStringLiteral("貼り付けた 18 文字のうち、3 文字はこの欄に入りきらないため貼り付けていません。"
                                             "この欄に入るのは 20 文字までです。");
        // The 15 characters left of the 18: 芝公園四丁目二番八号, the line break, 東京タワ.
        QTest::newRow("paste at its start") << "paste" << 0 << "芝公園四丁目二番八号\n東京タワ東京都港区" << paste;
        QTest::newRow("paste in its middle") << "paste" << 3 << "東京都芝公園四丁目二番八号\n東京タワ港区" << paste;
        // A drop follows the same limit but has its own wording, so that the message names what
        // the person did.
        QTest::newRow("drop at its end")
            << "drop" << 5 << "東京都港区芝公園四丁目二番八号\n東京タワ"
            << QStringLiteral("ドロップした 18 文字のうち、3 文字はこの欄に入りきらないため入れていません。"
                              "この欄に入るのは 20 文字までです。");
    }
    void limitedAddressKeepsThePersonsText() {
        QFETCH(QString, way);
        QFETCH(int, cursor);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        const QString own = QStringLiteral("東京都港区");
        const QString incoming = QStringLiteral("芝公園四丁目二番八号\n東京タワー前の");
        Shop shop;
        // The table is built anew with an address column of 20 characters, since the length of the
        // column is what limits the box.
        care& c = openShop(shop, {"DROP TABLE 自社",
                                  "CREATE TABLE 自社 (自社ID Long, 自社名 Text(255), 自社住所 Text(20), 自社TEL Text(255), "
                                  "自社FAX Text(255), 自社MAIL Text(255), 自社URL Text(255), 更新日時 DateTime)",
                                  "INSERT INTO 自社 (自社ID, 自社名, 自社住所) VALUES (1, '店', '" + own + "')"});
        QTest::keyClick(c.ListView1, Qt::Key_F2, Qt::ShiftModifier);
        upczisya& f = upczisya::instance();
        QVERIFY(f.isVisible());
        activate(f);
        auto* box = qobject_cast<QPlainTextEdit*>(f.zisya[1]);
        QVERIFY(box);
        QCOMPARE(box->toPlainText(), own);
        box->setFocus();
        QTextCursor at = box->textCursor();
        at.setPosition(cursor);
        // textCursor() returns a copy, so the moved cursor has to be set back into the box to take
        // effect.
        box->setTextCursor(at);
        if (way == "paste") {
            ui::setClipboardText(incoming);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else {
            QMimeData data;
            data.setText(incoming);
            // cursorRect() is in the viewport's coordinates, so the point serves for events sent
            // to the viewport, and the drop lands where the cursor was placed.
            const QPoint point = box->cursorRect().center();
            QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            // The box gets the drag's entry before its drop, as it would from a real drag.
            QCoreApplication::sendEvent(box->viewport(), &enter);
            QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(box->viewport(), &drop);
            QCoreApplication::sendPostedEvents();  // its message, once the drop is over
        }
        QCOMPARE(box->toPlainText(), kept);
        QCOMPARE(prompts(), QStringList{message});
        // One Ctrl+Z has to bring back the whole old text, so the shortened insertion must be a
        // single undo step; Ctrl+Y then restores the same shortened text, not the full 18
        // characters.
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->toPlainText(), own);
        QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(box->toPlainText(), kept);
        f.Command1->click();
        QCOMPARE(prompts().last(), QString("自社情報が変更されました。"));
        QCOMPARE(cwin::cell("SELECT * FROM 自社 WHERE 自社ID = 1", "自社住所").toString(), kept);
    }

    void ownCompanyRowMissing() {
        Shop shop;
        care& c = openShop(shop, {"DELETE FROM 自社"});
        c.Toolbar1->click(18);
        upczisya& f = upczisya::instance();
        // The missing row is reported once as the dialog opens, and the fields stay empty.
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(common::fieldText(f.zisya[0]), QString());
        // With a name filled in, the save gets past the check for a blank, so the second message
        // comes from the missing row. No new row is inserted in its place.
        common::setFieldText(f.zisya[0], "新店");
        f.Command1->click();
        QCOMPARE(ui::testing::messages().size(), size_t(2));
        QVERIFY(!prompts().contains("自社情報が変更されました。"));
        QCOMPARE(count("自社"), 0);
    }
};

VARLO_TEST(RepairMastersTest)
#include "masters_test.moc"
