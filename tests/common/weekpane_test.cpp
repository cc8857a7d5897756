/*
 * Drives three parts of the user interface with simulated mouse and keyboard input: the week pane,
 * the copying of a list to the clipboard and the log preview window. The pane tests put entries
 * into a temporary data file, and callbacks record what the pane asks its owner to do. The preview
 * works on settings held in memory, so a test can read what was saved. Menu choices and message
 * answers are queued in ui::testing before the input that needs them, because the menu or message
 * opens while that input is handled.
 */
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "common/clipboardcopy.h"
#include "common/logpreview.h"
#include "common/weekpane.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/shell.h"
#include "platform/ui/testing.h"
#include "platform/ui/twips.h"
#include "sidetest.h"
#include "support/testmain.h"

namespace {

// Builds the INSERT for one entry. The IDs and the update time are the same for every entry, so
// the end of its key is known. An empty time becomes NULL, without quotes. The text goes between
// single quotes unescaped and must not contain one.
QString entry(const QString& day, const QString& time, const QString& text) {
    return QString("INSERT INTO 予定 (予定ID, 予定識別ID, 日付, 時刻, 予定, 更新日時) VALUES (1, 0, '%1', %2, '%3', "
                   "#2024/01/02 03:04:05#)")
        .arg(day, time.isEmpty() ? QString("NULL") : "'" + time + "'", text);
}

// A pane on a fresh data file of one side, in a window of its own.
struct Pane {
    // The callbacks given to the pane capture `this`, so a Pane has to stay where it was created.
    // Its public fields are both the input, such as `shown` and `hizuke`, and the record of what
    // the callbacks received.
    sidetest::OpenFile file;
    std::unique_ptr<common::SideFile> sideFile;
    QWidget window;
    QFrame* frame = new QFrame(&window);
    QLabel* hizuke = new QLabel(&window);
    ui::Toolbar* toolbar = new ui::Toolbar(&window);
    bool shown = true;
    QPoint click;
    QList<QDate> added;
    QStringList changed;
    // Declared last so that it is destroyed first, while the window, the widgets and the file it
    // works with still exist.
    std::unique_ptr<common::WeekPane> pane;

    bool open(common::Side side, const QStringList& rows) {
        if (!file.open(side)) return false;
        // The file helper's own connection has done its part once the data file exists. The pane
        // works through the connection of the SideFile, so the entries are written through that
        // one too.
        file.cn.close();
        sideFile = std::make_unique<common::SideFile>(side);
        sideFile->cn = std::make_unique<db::Connection>();
        sideFile->cn->open(file.path, core::databasePassword());
        for (const QString& r : rows) sideFile->cn->execute(r);
        // The toolbar's buttons are addressed by number starting from 1, and the tests ask for
        // numbers up to 17.
        for (int i = 1; i <= 17; ++i) toolbar->addButton(QIcon(), QString::number(i));
        common::WeekPaneConfig c;
        c.file = sideFile.get();
        c.shown = [this] { return shown; };
        c.toolbar = toolbar;
        c.hizuke = hizuke;
        c.storeClick = [this](int x, int y) { click = QPoint(x, y); };
        c.lastClick = [this] { return click; };
        c.openAdd = [this](const QDate& d) { added << d; };
        // Each call appends four strings, so one opened entry leaves key, day, time and text at
        // positions 0 to 3.
        c.openChange = [this](const QString& key, const QString& day, const QString& time, const QString& text) {
            changed << key << day << time << text;
        };
        frame->setGeometry(0, 20, 900, 120);
        pane = std::make_unique<common::WeekPane>(frame, std::move(c));
        window.resize(1000, 400);
        window.show();
        return true;
    }
    // The entries of one day, 0 for Monday to 6 for Sunday, each as time, space and text. List
    // items count from 1. An entry without a time begins with the space, as in " wed".
    QStringList day(int i) const {
        QStringList out;
        const ui::ListView* l = pane->ListView8[static_cast<size_t>(i)];
        for (int r = 1; r <= l->count(); ++r) out << l->item(r).text() + " " + l->item(r).subItem(1);
        return out;
    }
    QStringList captions() const {
        QStringList out;
        for (QLabel* l : pane->date1) out << l->text();
        return out;
    }
};

// The seven captions expected for a week, in the form the pane shows, such as 2024/03/18(月). The
// date passed in has to be a Monday.
QStringList weekOf(const QDate& monday) {
    QStringList out;
    for (int i = 0; i < 7; ++i) out << db::dateText(monday.addDays(i));
    return out;
}

}  // namespace

class WeekPaneTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void weekRunsMondayToSundayWithEntriesInTheirDays_data() {
        sidetest::addSideColumn();
        QTest::newRow("customer") << common::Side::Customer;
        QTest::newRow("repair") << common::Side::Repair;
    }
    void weekRunsMondayToSundayWithEntriesInTheirDays() {
        QFETCH(common::Side, side);
        Pane p;
        // 10:00 is inserted before 09:30 so that the list has to sort them. The last entry falls
        // one day after the week and must stay out of it.
        QVERIFY(p.open(side, {entry("2024/03/11(月)", "10:00", "mon10"), entry("2024/03/11(月)", "09:30", "mon930"),
                              entry("2024/03/13(水)", "", "wed"), entry("2024/03/13(ｽ)", "11:00", "odd form"),
                              entry("2024/03/14(木)", "08:00", "thu"), entry("2024/03/17(日)", "23:00", "sun"),
                              entry("2024/03/18(月)", "00:00", "next week")}));
        p.hizuke->setText("2024/03/17");  // a Sunday
        p.pane->YoteiPaneSet();
        // The pane writes the Monday it worked out back into the label: from Sunday the 17th it
        // goes back six days to the 11th.
        QCOMPARE(p.hizuke->text(), QString("2024/03/11"));
        QCOMPARE(p.captions(), weekOf(QDate(2024, 3, 11)));
        QCOMPARE(p.day(0), (QStringList{"09:30 mon930", "10:00 mon10"}));
        QCOMPARE(p.day(1), QStringList());
        QCOMPARE(p.day(2), QStringList{" wed"});
        // The entry dated in another form goes nowhere and hides nothing after it.
        QCOMPARE(p.day(3), QStringList{"08:00 thu"});
        QCOMPARE(p.day(6), QStringList{"23:00 sun"});
        // The key ends with the entry's two IDs, 0 and 1, and its update time. The hour loses its
        // leading zero there, so 03:04:05 reads 3:04:05.
        QVERIFY(p.pane->ListView8[0]->item(1).key().endsWith("-0-1-2024/01/02 3:04:05"));

        p.hizuke->setText("2024/03/18");  // a Monday starts its own week
        p.pane->YoteiDayHyouzi();
        p.pane->YoteiListHyouzi();
        QCOMPARE(p.captions().first(), QString("2024/03/18(月)"));
        // The entry left out of the week before now appears, on the first day of its own week.
        QCOMPARE(p.day(0), QStringList{"00:00 next week"});
    }

    void todayIsHighlightedOnlyInItsWeek() {
        Pane p;
        QVERIFY(p.open(common::Side::Customer, {}));
        p.pane->thisWeek();
        const QDate today = QDate::currentDate();
        // Qt counts the days of the week from 1 for Monday, the lists from 0. On a Wednesday col
        // is 2, and going back two days gives the Monday.
        const int col = today.dayOfWeek() - 1;
        QCOMPARE(p.captions(), weekOf(today.addDays(-col)));
        // Checks both directions: the column of today has the highlight, and the other six do not.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(p.pane->dayColor(i) == common::WeekPane::todayColor(), i == col);
        QCOMPARE(p.pane->ListView8[static_cast<size_t>(col)]->palette().color(QPalette::Base),
                 common::WeekPane::todayColor());
        p.pane->weekForward();
        for (int i = 0; i < 7; ++i) QVERIFY(p.pane->dayColor(i) != common::WeekPane::todayColor());
        QCOMPARE(p.pane->dayColor(5), QColor(0xC0, 0xC0, 0xFF));
        QCOMPARE(p.pane->dayColor(6), QColor(0xFF, 0xC0, 0xC0));
        // Once its week is left, the column must return to its own ordinary color, which differs
        // between weekdays, Saturday and Sunday.
        QCOMPARE(p.pane->dayColor(col), common::WeekPane::normalColor(col));
        p.pane->weekBack();
        QCOMPARE(p.pane->dayColor(col), common::WeekPane::todayColor());
    }

    void hiddenPaneHidesItsButtonsAndIsNotFilled() {
        Pane p;
        QVERIFY(p.open(common::Side::Repair, {entry(db::dateText(QDate::currentDate()), "10:00", "today")}));
        p.shown = false;
        p.hizuke->setText(QDate::currentDate().toString("yyyy/MM/dd"));
        p.pane->YoteiPaneSet();
        QVERIFY(!p.frame->isVisibleTo(&p.window));
        // These five buttons belong to the pane and go with it. Button 8, just before them, has to
        // stay, which shows that the toolbar as a whole is not hidden.
        for (int b : {9, 10, 11, 12, 17}) QVERIFY(!p.toolbar->button(b)->isVisible());
        QVERIFY(p.toolbar->button(8)->isVisible());
        // The entry and the date are both there, so an empty caption shows that a hidden pane
        // skips the filling too.
        QCOMPARE(p.captions().first(), QString());
        p.shown = true;
        // The pane asks the `shown` callback again on each call, so the same object fills itself
        // once the answer has changed.
        p.pane->YoteiPaneSet();
        QVERIFY(p.frame->isVisibleTo(&p.window));
        QVERIFY(p.toolbar->button(17)->isVisible());
        QCOMPARE(p.pane->ListView8[static_cast<size_t>(QDate::currentDate().dayOfWeek() - 1)]->count(), 1);
    }

    void dayListsOpenTheEditor() {
        Pane p;
        QVERIFY(p.open(common::Side::Customer, {entry("2024/03/13(水)", "10:00", "wed")}));
        p.hizuke->setText("2024/03/13");
        p.pane->YoteiPaneSet();
        ui::ListView* wed = p.pane->ListView8[2];
        const QRect row = wed->visualRect(wed->model()->index(0, 0));
        // A double click on empty space does nothing.
        QTest::mouseClick(wed->viewport(), Qt::LeftButton, {}, QPoint(5, row.bottom() + 30));
        // The handler is called directly and takes its position from lastClick. The click before
        // it was stored 30 pixels below the only row, where there is no entry to open.
        p.pane->ListView8_DblClick(2);
        QCOMPARE(p.changed, QStringList());
        QTest::mouseClick(wed->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(wed->viewport(), Qt::LeftButton, {}, row.center());
        // The key in front is checked separately, by its end only.
        QCOMPARE(p.changed.mid(1), (QStringList{"2024/03/13(水)", "10:00", "wed"}));
        QVERIFY(p.changed.value(0).endsWith("-0-1-2024/01/02 3:04:05"));
        // A right click offers an entry for its day and keeps the stored position.
        const QPoint before = p.click;
        // List 4 is the Friday of that week, the 15th, and the menu text must carry that date for
        // the queued choice to match.
        ui::testing::setNextMenuChoices({"【 2024/03/15(金) 】予定追加"});
        QTest::mouseClick(p.pane->ListView8[4]->viewport(), Qt::RightButton, {}, QPoint(20, 40));
        QCOMPARE(p.click, before);
        QCOMPARE(ui::testing::popups().back().menuName, QString("YoteiMenu"));
        QCOMPARE(p.added, QList<QDate>{QDate(2024, 3, 15)});
    }
};

class ClipboardCopyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void copiesHeaderAndRowsAsShown_data() {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("text");
        // The expected text is the header line alone when there are no rows. Each row adds a line
        // break before itself, so the text never ends with one. Empty cells keep their tabs, which
        // holds the columns in place.
        const QString head = "刷/表示名\t自宅TEL\t会社TEL\tE-MAIL";
        QTest::newRow("empty") << QList<QStringList>{} << head;
        QTest::newRow("two rows") << QList<QStringList>{{"A", "B", "", "C"}, {"D", "", "", ""}}
                                  << head + "\r\nA\tB\t\tC\r\nD\t\t\t";
        // Tabs, line breaks and outer spaces inside a value are copied unchanged, without quotes.
        QTest::newRow("values as they are") << QList<QStringList>{{" x\ty ", "1\r\n2", "", ""}}
                                            << head + "\r\n x\ty \t1\r\n2\t\t";
    }
    void copiesHeaderAndRowsAsShown() {
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, text);
        ui::ListView list;
        list.setCheckBoxes(true);
        for (const char* h : {"刷/表示名", "自宅TEL", "会社TEL", "E-MAIL"}) list.addColumn(QString::fromUtf8(h), 1000);
        for (const QStringList& r : rows) {
            ui::ListItem it = list.add({}, r[0]);
            // All rows are checked, yet the expected texts contain no trace of it: the check mark
            // is not copied.
            it.setChecked(true);
            for (int i = 1; i < r.size(); ++i) it.setSubItem(i, r[i]);
        }
        // With some other text there first, a copy that did nothing could not pass.
        ui::setClipboardText("old");
        common::sendListToClipboard(list);
        QCOMPARE(ui::clipboardText(), text);
    }
};

class LogPreviewTest : public QObject {
    Q_OBJECT
    struct Stored {
        // Holds in memory what the preview reads and saves: the on-top flag, the position and size
        // in twips, and the number of saves. The callbacks made by settingsOf refer to the test's
        // own object, so a change made through the window shows there at once.
        int onTop = 0;
        QRect geometry{1500, 3000, 9150, 2085};
        int saves = 0;
    };
    static common::LogPreviewSettings settingsOf(Stored& s) {
        common::LogPreviewSettings c;
        c.onTop = [&s] { return s.onTop != 0; };
        c.geometryTwips = [&s] { return s.geometry; };
        c.savePosition = [&s](double l, double t, double w, double h) {
            s.geometry = QRect(int(l), int(t), int(w), int(h));
            ++s.saves;
            return true;
        };
        c.toggleOnTop = [&s] {
            s.onTop = s.onTop == 0 ? 1 : 0;
            return true;
        };
        return c;
    }
    static QPoint inText(common::LogPreview& p) { return QPoint(20, 20); }

private Q_SLOTS:
    void init() { ui::testing::reset(); }
    void cleanup() {
        // Unloads windows that a test left open. Objects handed to deleteLater go only when their
        // event is delivered, and no event loop runs between tests, so those events are sent here
        // by hand.
        ui::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void opensWhereStoredAndTogglesOnTop() {
        Stored s;
        auto* p = new common::LogPreview(settingsOf(s));
        p->load();
        p->showModeless();
        QCOMPARE(p->pos(), ui::pointFromTwips(1500, 3000));
        QCOMPARE(p->size(), ui::sizeFromTwips(9150, 2085));
        QVERIFY(!p->staysOnTop());
        ui::testing::setNextMenuChoices({"常に手前表示"});
        QTest::mousePress(p->rogu->viewport(), Qt::RightButton, {}, inText(*p));
        QCOMPARE(s.onTop, 1);
        QVERIFY(p->staysOnTop());
        QVERIFY(p->isVisible());
        // An empty choice picks nothing. The menu is opened only to read its second item, which
        // must now offer to end staying on top.
        ui::testing::setNextMenuChoices({""});
        QTest::mousePress(p->rogu->viewport(), Qt::RightButton, {}, inText(*p));
        QCOMPARE(ui::testing::popups().back().items[1].text, QString("常に手前解除"));
        p->unload();
        // A new window has to take the flag from the settings when it loads, without any use of
        // the menu.
        s.onTop = 1;
        auto* q = new common::LogPreview(settingsOf(s));
        q->load();
        QVERIFY(q->staysOnTop());
        q->unload();
    }

    void savesPositionOnlyWhenAsked_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(ui::Yes);
        QTest::newRow("no") << int(ui::No);
    }
    void savesPositionOnlyWhenAsked() {
        QFETCH(int, answer);
        Stored s;
        auto* p = new common::LogPreview(settingsOf(s));
        p->load();
        p->showModeless();
        // Moves and resizes the window away from the stored geometry, so that saved values can be
        // told from the old ones. The numbers have to come back unchanged after going from twips
        // to pixels and back.
        p->move(ui::pointFromTwips(600, 900));
        p->resize(ui::sizeFromTwips(6000, 3000));
        ui::testing::setNextAnswers({answer});
        ui::testing::setNextMenuChoices({"位置サイズ保存"});
        QTest::mousePress(p->rogu->viewport(), Qt::RightButton, {}, inText(*p));
        QCOMPARE(ui::testing::messages().back().prompt, QString("現在の表示位置・サイズを保存しますか？"));
        QCOMPARE(ui::testing::messages().back().style, int(ui::YesNo + ui::Question));
        // The question is asked in both cases, but only the answer Yes may reach savePosition.
        QCOMPARE(s.saves, answer == ui::Yes ? 1 : 0);
        if (answer == ui::Yes) QCOMPARE(s.geometry, QRect(600, 900, 6000, 3000));
    }

    void copiesItsSelectionAndClosesOnDoubleClick() {
        Stored s;
        auto* p = new common::LogPreview(settingsOf(s));
        p->load();
        p->setText("【 2024/01/06(土) 】　　【 山田 】\r\n【 ロ グ 】\r\n一行目");
        p->showModeless();
        QTextCursor c = p->rogu->textCursor();
        // Going to the end and then back to the start of the line with the anchor kept selects
        // just the last line, 一行目.
        c.movePosition(QTextCursor::End);
        c.movePosition(QTextCursor::StartOfLine, QTextCursor::KeepAnchor);
        p->rogu->setTextCursor(c);
        ui::setClipboardText("old");
        QTest::keyPress(p->rogu, Qt::Key_Shift);
        QTest::keyPress(p->rogu, Qt::Key_Control, Qt::ShiftModifier);
        QCOMPARE(ui::clipboardText(), QString("old"));  // Shift first: no copy
        // Pressing Control alone copies the selection at once; no letter key is needed.
        QTest::keyPress(p->rogu, Qt::Key_Control, Qt::ControlModifier);
        QCOMPARE(ui::clipboardText(), QString("一行目"));
        QTest::keyClick(p->rogu, Qt::Key_A);  // typing changes nothing
        QVERIFY(p->rogu->toPlainText().endsWith("一行目"));
        // With nothing selected, コピー leaves the clipboard empty.
        c.clearSelection();
        // textCursor() hands out a copy, so a changed cursor takes effect only when it is set
        // again.
        p->rogu->setTextCursor(c);
        ui::testing::setNextMenuChoices({"コピー"});
        QTest::keyClick(p->rogu, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(ui::clipboardText(), QString());
        // The double click may delete the window. A QPointer turns null in that case, so the last
        // check can ask about it without touching a deleted object.
        QPointer<common::LogPreview> guard(p);
        // Both presses of the double click on the text.
        QTest::mouseClick(p->rogu->viewport(), Qt::LeftButton, {}, inText(*p));
        // A single click must leave the window open; only the double click after it may close it.
        QVERIFY(guard && guard->isLoaded());
        QTest::mouseDClick(p->rogu->viewport(), Qt::LeftButton, {}, inText(*p));
        QVERIFY(!guard || !guard->isLoaded());
    }

    void movesWithThePointerAfterMove() {
        Stored s;
        auto* p = new common::LogPreview(settingsOf(s));
        p->load();
        p->showModeless();
        const QPoint start = p->pos();
        ui::testing::setNextMenuChoices({"移動"});
        QTest::mousePress(p->rogu->viewport(), Qt::RightButton, {}, QPoint(20, 20));
        QVERIFY(p->MoveMode);
        // The press is given in the viewport's coordinates, but StartX is measured in those of the
        // text widget around it, so the point is mapped before the comparison.
        const QPoint at = p->rogu->viewport()->mapTo(p->rogu, QPoint(20, 20));
        QCOMPARE(p->StartX, double(ui::pxToTwips(at.x())));
        // The event carries no pressed button: after 移動 the window follows the bare pointer until
        // a button is released. From (20, 20) to (30, 45) the window moves by 10 and 25 pixels.
        QMouseEvent move(QEvent::MouseMove, QPointF(30, 45), p->rogu->viewport()->mapToGlobal(QPointF(30, 45)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(p->rogu->viewport(), &move);
        QCOMPARE(p->pos(), start + QPoint(10, 25));
        QTest::mouseRelease(p->rogu->viewport(), Qt::LeftButton, {}, QPoint(30, 45));
        QVERIFY(!p->MoveMode);
    }
};

// The Q_OBJECT classes are defined in this .cpp, so their moc output is included at the end, after
// the classes are complete.
VARLO_TEST(WeekPaneTest)
VARLO_TEST(ClipboardCopyTest)
VARLO_TEST(LogPreviewTest)
#include "weekpane_test.moc"
