// The desktop conventions every form gets from the forms runtime: owner windows,
// the first field's focus, Enter on buttons, Japanese under a C locale, date and time
// boxes that take typed digits, pictures, trees that show their texts whole.
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <stdexcept>

#include "platform/ui/clock.h"
#include "platform/ui/controls.h"
#include "platform/ui/desktop.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/testing.h"
#include "support/screenclicks.h"
#include "support/testmain.h"

namespace {

// A main window with a button that opens a dialog.
class Owner : public ui::FormOf<Owner> {
    Q_OBJECT
public:
    Owner() {
        setMainWindow(true);
        resize(600, 400);
    }
};

// Counts a window's activations as they reach it: polling sees an activation that is
// soon taken back only when the machine is quick enough, the event is always seen.
class ActivationCount : public QObject {
public:
    explicit ActivationCount(QWidget* window) { window->installEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::WindowActivate) ++count;
        return false;
    }
};

// A dialog whose buttons are built before its fields, as many forms are: the tab order
// puts the fields first.
class Entry : public ui::FormOf<Entry> {
    Q_OBJECT
public:
    Entry() {
        auto* l = new QVBoxLayout(this);
        ok = new QPushButton(QStringLiteral("追　加"), this);
        tool = new QToolButton(this);
        first = new QLineEdit(this);
        second = new QLineEdit(this);
        l->addWidget(first);
        l->addWidget(second);
        l->addWidget(ok);
        l->addWidget(tool);
        setTabOrder(first, second);
        setTabOrder(second, ok);
        setTabOrder(ok, tool);
        connect(ok, &QPushButton::clicked, this, [this] { ++clicks; });
        connect(tool, &QToolButton::clicked, this, [this] { ++clicks; });
    }
    QPushButton* ok;
    QToolButton* tool;
    QLineEdit* first;
    QLineEdit* second;
    int clicks = 0;
    static inline bool focusSecond = false;

protected:
    void Form_Load() override {
        if (focusSecond) second->setFocus();
    }
};

// Two files in a list that opens the one double-clicked; a button over the list that goes
// when clicked.
class FileList : public ui::FormOf<FileList> {
    Q_OBJECT
public:
    FileList() {
        setFixedSize(300, 200);
        list = new ui::ListView(this);
        list->setGeometry(10, 10, 280, 180);
        list->addColumn(QStringLiteral("データ名"), 3000);
        list->add(QStringLiteral("1"), QStringLiteral("顧客A"));
        list->add(QStringLiteral("2"), QStringLiteral("顧客B"));
        cover = new QPushButton(QStringLiteral("一覧"), this);
        cover->setGeometry(10, 10, 280, 150);
        cover->hide();
        connect(cover, &QPushButton::clicked, cover, &QWidget::hide);
        connect(list, &ui::ListView::dblClick, this, [this] { opened << list->selectedItem().text(); });
    }
    ui::ListView* list;
    QPushButton* cover;
    QStringList opened;
};

// A menu whose button makes way for the list.
class ListMenu : public ui::FormOf<ListMenu> {
    Q_OBJECT
public:
    ListMenu() {
        setFixedSize(200, 100);
        button = new QPushButton(QStringLiteral("顧客管理"), this);
        button->setGeometry(20, 20, 160, 60);
        connect(button, &QPushButton::clicked, this, [this] {
            unload();
            FileList::instance().showModeless();
        });
    }
    QPushButton* button;
};

}  // namespace

class DesktopTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        ui::testing::reset();
        Entry::focusSecond = false;
    }
    void cleanup() {
        ui::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void dialogBelongsToItsOpener() {
        Owner& main = Owner::instance();
        main.move(100, 100);
        main.showModeless();
        QVERIFY(!main.windowHandle()->transientParent());

        QPointer<Entry> seen;
        QPoint centre;
        ui::testing::onModal<Entry>([&](Entry& e) {
            seen = &e;
            centre = e.geometry().center();
        });
        Entry::instance().showModal();
        QVERIFY(seen);
        QCOMPARE(seen->owner(), &main);
        QCOMPARE(seen->windowHandle()->transientParent(), main.windowHandle());
        QCOMPARE(seen->windowType(), Qt::Dialog);  // no taskbar entry of its own
        QVERIFY2((centre - main.frameGeometry().center()).manhattanLength() <= 10,
                 qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
        // A fixed dialog: only a close box, and a size that cannot change (so that no
        // window manager offers resizing or maximising); the main window stays sizable.
        QVERIFY(seen->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(seen->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(seen->minimumSize(), seen->size());
        QCOMPARE(seen->maximumSize(), seen->size());
        QVERIFY(main.maximumSize() != main.minimumSize());

        // A dialog opened from that dialog belongs to it, not to the main window.
        Entry& first = *seen;
        class Second : public ui::FormOf<Second> {};
        Second::instance().showModeless();
        QCOMPARE(Second::instance().owner(), &first);
        QCOMPARE(Second::instance().windowHandle()->transientParent(), first.windowHandle());
    }

    // A form opened right after its owner: the owner's activation by the window manager
    // arriving late does not count as the person leaving the form; a click on the owner
    // does.
    void lateActivationOfTheOwnerIsNotLeaving() {
        class Notice : public ui::FormOf<Notice> {
        public:
            int left = 0;

        protected:
            void Form_LostFocus() override { ++left; }
        };
        Owner& main = Owner::instance();
        main.showModeless();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        Notice& notice = Notice::instance();
        notice.showModeless();
        QVERIFY(QTest::qWaitForWindowActive(&notice));

        ActivationCount mainActivated(&main);
        main.activateWindow();  // as the window manager does, nobody having touched anything
        QTRY_VERIFY(mainActivated.count > 0);
        QTRY_VERIFY(notice.isActiveWindow());  // the form takes it back
        QCOMPARE(notice.left, 0);

        QTest::mouseClick(&main, Qt::LeftButton, {}, QPoint(20, 20));
        main.activateWindow();
        QTRY_COMPARE(notice.left, 1);
        QVERIFY(main.isActiveWindow());
    }

    // A form that places its frame (title bar included) keeps that place: it is not
    // centred over its owner, and the window is placed by its frame.
    void formPlacedByItsFrame() {
        class Placed : public ui::FormOf<Placed> {
        protected:
            void Form_Load() override {
                resize(200, 100);
                moveFrame(QPoint(30, 0));
            }
        };
        Owner& main = Owner::instance();
        main.move(100, 100);
        main.showModeless();
        Placed& p = Placed::instance();
        p.showModeless();
        QCOMPARE(p.owner(), &main);
        QCOMPARE(p.windowHandle()->framePosition(), QPoint(30, 0));
        QCOMPARE(p.frameGeometry().topLeft(), QPoint(30, 0));
    }

    void firstFieldHasTheFocus() {
        Entry& e = Entry::instance();
        e.showModeless();
        QCOMPARE(e.focusWidget(), e.first);
        ui::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A form that chose its field keeps it.
        Entry::focusSecond = true;
        Entry& f = Entry::instance();
        f.showModeless();
        QCOMPARE(f.focusWidget(), f.second);
    }

    void enterPressesTheFocusedButton() {
        Entry& e = Entry::instance();
        e.showModeless();
        e.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        e.ok->setFocus();
        QTest::keyClick(e.ok, Qt::Key_Return);
        QCOMPARE(e.clicks, 1);
        QTest::keyClick(e.ok, Qt::Key_Enter);
        QCOMPARE(e.clicks, 2);
        e.tool->setFocus();
        QTest::keyClick(e.tool, Qt::Key_Return);
        QCOMPARE(e.clicks, 3);
        // Enter in a box is not a click, nor Ctrl+Enter on a button.
        e.first->setFocus();
        QTest::keyClick(e.first, Qt::Key_Return);
        QCOMPARE(e.clicks, 3);
        e.ok->setFocus();
        QTest::keyClick(e.ok, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(e.clicks, 3);
    }

    void japaneseUnderACLocale() {
        QCOMPARE(qgetenv("LC_ALL"), QByteArray("C.UTF-8"));  // as CTest runs it
        QCOMPARE(QLocale().language(), QLocale::Japanese);

        ui::DatePicker picker;
        picker.setValue(QDate(2026, 12, 14));
        QCalendarWidget* calendar = picker.calendarWidget();
        QVERIFY(calendar);
        auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        QCOMPARE(month->text(), QStringLiteral("12月"));
        QCOMPARE(calendar->locale().dayName(1, QLocale::ShortFormat), QStringLiteral("月"));

        // File dialogs: Japanese words, and a Japanese description of "every file".
        ui::testing::setNextFiles({{QStringLiteral("/tmp/a")}});
        ui::openFileName(QStringLiteral("ファイル選択"));
        QCOMPARE(ui::testing::fileRequests().back().filter, QStringLiteral("すべてのファイル (*)"));
        QFileDialog dialog(nullptr, QString(), QString(), ui::allFilesFilter());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        QCOMPARE(types->currentText(), QStringLiteral("すべてのファイル (*)"));
        const QString label = dialog.labelText(QFileDialog::FileType);
        QVERIFY2(label != QStringLiteral("Files of type:") && label.contains(QStringLiteral("ファイル")), qPrintable(label));
        QCOMPARE(dialog.labelText(QFileDialog::Reject), QStringLiteral("キャンセル"));
    }

    void messageTitleIsTheProgramAlone() {
        ui::msgBox(QStringLiteral("x"));
        QCOMPARE(ui::testing::messages().back().title, QStringLiteral("ヴァルロ３"));
        // The toolkit appends a display name to every window title when one is set.
        QVERIFY(QGuiApplication::applicationDisplayName() == QCoreApplication::applicationName());
    }

    void typedDigitsFillTheSections_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("section");  // clicked at the start of this section
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("time 1430") << "time" << 0 << "1430" << "14:30";
        QTest::newRow("time 9 then 5") << "time" << 0 << "905" << "09:05";
        QTest::newRow("minutes only") << "time" << 1 << "45" << "00:45";
        QTest::newRow("time with colon") << "time" << 0 << "7:3" << "07:03";
        QTest::newRow("date whole") << "date" << 0 << "20270305" << "2027/03/05";
        QTest::newRow("date day 4") << "date" << 2 << "4" << "2026/12/04";
        QTest::newRow("date month 2 day 23") << "date" << 1 << "223" << "2026/02/23";
    }
    void typedDigitsFillTheSections() {
        QFETCH(QString, box);
        QFETCH(int, section);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QWidget window;
        auto* l = new QVBoxLayout(&window);
        auto* date = new ui::DatePicker(&window);
        date->setValue(QDate(2026, 12, 14));
        auto* time = new ui::TimePicker(&window);
        l->addWidget(date);
        l->addWidget(time);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QDateTimeEdit* edit = box == QLatin1String("time") ? static_cast<QDateTimeEdit*>(time) : date;
        auto* line = edit->findChild<QLineEdit*>();
        QVERIFY(line);
        // One click at the start of the section.
        const QString text = line->text();
        int pos = 0;
        for (int i = 0; i < section; ++i) pos = text.indexOf(QRegularExpression(QStringLiteral("\\D")), pos) + 1;
        int x = 0;
        while (x < line->width() && line->cursorPositionAt(QPoint(x, line->height() / 2)) <= pos) ++x;
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(x, line->height() / 2));
        // The box takes the section clicked once its own focus handling is done (a
        // call queued behind the click).
        QCoreApplication::processEvents();
        QTest::keyClicks(edit, typed);
        const QString got = box == QLatin1String("time") ? time->time().toString(QStringLiteral("HH:mm"))
                                                        : date->value().toString(QStringLiteral("yyyy/MM/dd"));
        QCOMPARE(got, shown);
    }

    // A year typed with one or two digits is the year ending in them nearest today's,
    // whatever today is; three or four digits are the year as typed. A date outside
    // the box's range is refused with the range and the year's four-digit form, one
    // that does not exist with its own message.
    void shortYearsAreTheNearestToToday_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");   // empty: refused
        QTest::addColumn<QString>("message");  // what the refusal says
        const QDate y2026(2026, 2, 15);
        const QString range = QStringLiteral("「%1」は入力できる範囲（1752/09/14 ～ 9999/12/31）の外の日付です。"
                                             "年は「%2」のように西暦4桁で入力して下さい。");
        QTest::newRow("25/9/9") << y2026 << "25/9/9" << "2025/09/09" << "";
        QTest::newRow("25:99") << y2026 << "25:99" << "2025/09/09" << "";
        QTest::newRow("9/12/16") << y2026 << "9/12/16" << "2009/12/16" << "";
        QTest::newRow("98/1/2") << y2026 << "98/1/2" << "1998/01/02" << "";
        QTest::newRow("0/3/1") << y2026 << "0/3/1" << "2000/03/01" << "";
        QTest::newRow("75: 49 years on") << y2026 << "75/1/1" << "2075/01/01" << "";
        QTest::newRow("76: 50 years either way") << y2026 << "76/1/1" << "1976/01/01" << "";
        QTest::newRow("25 in 2080") << QDate(2080, 1, 1) << "25/1/1" << "2125/01/01" << "";
        QTest::newRow("30 in 2080") << QDate(2080, 1, 1) << "30/1/1" << "2030/01/01" << "";
        QTest::newRow("25 in 1990") << QDate(1990, 6, 1) << "25/1/1" << "2025/01/01" << "";
        QTest::newRow("2026/2/4 whole") << y2026 << "2026/2/4" << "2026/02/04" << "";
        QTest::newRow("1000/12/14") << y2026 << "1000/12/14" << "" << range.arg("1000/12/14").arg(2026);
        QTest::newRow("25/1/1 three digits") << QDate(2031, 1, 1) << "025/1/1" << ""
                                             << range.arg("0025/01/01").arg(2031);
        QTest::newRow("1752/9/13") << y2026 << "1752/9/13" << "" << range.arg("1752/09/13").arg(2026);
        QTest::newRow("26/2/30") << y2026 << "26/2/30" << ""
                                 << "「2026/02/30」という日付はありません。正しい日付を入力して下さい。";
    }
    void shortYearsAreTheNearestToToday() {
        QFETCH(QDate, today);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        ui::testing::setToday(today);
        QWidget window;
        auto* l = new QVBoxLayout(&window);
        auto* date = new ui::DatePicker(&window);
        date->setValue(QDate(2026, 12, 14));
        auto* next = new QLineEdit(&window);
        l->addWidget(date);
        l->addWidget(next);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        date->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QTest::keyClicks(date, typed);
        next->setFocus(Qt::TabFocusReason);
        QStringList prompts;
        for (const auto& m : ui::testing::messages()) prompts << m.prompt;
        if (stored.isEmpty()) {
            QCOMPARE(prompts, QStringList{message});
            QVERIFY(date->hasFocus());
        } else {
            QCOMPARE(prompts, QStringList());
            QCOMPARE(date->value().toString(QStringLiteral("yyyy/MM/dd")), stored);
            QVERIFY(next->hasFocus());
        }
    }

    // Tab steps through the sections of what was typed; past the last one it leaves
    // the box, which is refused while the typed time does not exist, the box keeping
    // it. Corrected, Tab leaves the box with the time as typed.
    void tabOutOfATimeThatDoesNotExist() {
        QWidget window;
        auto* l = new QVBoxLayout(&window);
        auto* time = new ui::TimePicker(&window);
        auto* next = new QLineEdit(&window);
        l->addWidget(time);
        l->addWidget(next);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        time->setFocus();
        QTest::keyClicks(time, QStringLiteral("24:00"));
        QTest::keyClick(time, Qt::Key_Tab);
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(ui::testing::messages().back().prompt,
                 QStringLiteral("「24:00」という時刻はありません。正しい時刻を入力して下さい。"));
        QVERIFY(time->hasFocus());
        auto* line = time->findChild<QLineEdit*>();
        QCOMPARE(line->text(), QStringLiteral("24:00"));
        QCOMPARE(ui::typedDateRefused(time), QStringLiteral("24:00"));
        QTest::keyClick(time, Qt::Key_Backtab);
        QTest::keyClicks(time, QStringLiteral("2359"));
        QCOMPARE(ui::typedDateRefused(time), QString());
        QTest::keyClick(time, Qt::Key_Tab);
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(time->time(), QTime(23, 59));
        QVERIFY(next->hasFocus());
        // A value the program sets replaces what was typed.
        time->setFocus();
        QTest::keyClicks(time, QStringLiteral("2500"));
        QCOMPARE(ui::typedDateRefused(time), QStringLiteral("25:00"));
        time->setTime(QTime(7, 0));
        QCOMPARE(ui::typedDateRefused(time), QString());
        QCOMPARE(line->text(), QStringLiteral("07:00"));
        next->setFocus();
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(time->time(), QTime(7, 0));
    }

    void picturesAndToolbar() {
        QVERIFY(!ui::picture(QStringLiteral("tool_close")).isNull());
        QVERIFY(ui::picture(QStringLiteral("tool_close")).availableSizes().contains(QSize(16, 16)));
        QVERIFY(ui::picture(QStringLiteral("no_such_picture")).isNull());
        ui::Toolbar bar;
        const int i = bar.addButton("tool_help", QStringLiteral("ヘルプ"), QStringLiteral("ヘルプ"));
        QVERIFY(!bar.button(i)->icon().isNull());
        QCOMPARE(bar.button(i)->toolTip(), QStringLiteral("ヘルプ"));
    }

    void treeShowsItsTextsWhole() {
        ui::TreeView tree;
        tree.resize(60, 200);
        ui::TreeNode root = tree.add(QStringLiteral("件名"));
        const QString day = QStringLiteral("2026/12/14(月)");
        tree.addChild(root, day);
        root.setExpanded(true);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QCOMPARE(tree.textElideMode(), Qt::ElideNone);
        QVERIFY(tree.header()->sectionSize(0) >= tree.fontMetrics().horizontalAdvance(day) + tree.indentation());
    }

    // A double click is two presses on one control: its second press on a row opens the
    // row only where the first went to the same list. Where the first press went to a
    // button that made way for the list (its window, or itself) the second is a click on
    // the row under the pointer: the row is chosen, nothing opens.
    void aDoubleClickIsTwoPressesOnOneControl_data() {
        QTest::addColumn<QString>("first");  // "row", "menu": another window's button, "cover": the list's window's
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("both on the row") << "row" << QStringList{QStringLiteral("顧客B")};
        QTest::newRow("the first on a button whose window made way for the list") << "menu" << QStringList{};
        QTest::newRow("the first on a button over the list that went") << "cover" << QStringList{};
    }
    void aDoubleClickIsTwoPressesOnOneControl() {
        QFETCH(QString, first);
        QFETCH(QStringList, opened);
        FileList& files = FileList::instance();
        files.move(300, 200);
        files.showModeless();
        QVERIFY(QTest::qWaitForWindowExposed(&files));
        const QRect second = files.list->visualRect(files.list->model()->index(1, 0));
        const QPoint at = files.list->viewport()->mapToGlobal(second.center());
        QCOMPARE(files.list->selectedItem().text(), QStringLiteral("顧客A"));
        if (first == "menu") {
            files.hide();
            ListMenu& menu = ListMenu::instance();
            menu.showModeless();
            QVERIFY(QTest::qWaitForWindowExposed(&menu));
            menu.move(menu.pos() + at - menu.button->mapToGlobal(menu.button->rect().center()));
            QCOMPARE(menu.button->mapToGlobal(menu.button->rect().center()), at);
        } else if (first == "cover") {
            files.cover->show();
            files.cover->raise();
        }
        QVERIFY(testsupport::doubleClickOnScreen(at));
        QVERIFY(files.isVisible());
        QVERIFY(!files.cover->isVisible());
        QCOMPARE(files.list->selectedItem().text(), QStringLiteral("顧客B"));
        QCOMPARE(files.opened, opened);
    }

    void longWorkRunsAndReportsItsFailure() {
        bool ran = false;
        ui::runLongWork(QStringLiteral("最適化"), QStringLiteral("最適化しています"), [&] { ran = true; });
        QVERIFY(ran);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ui::runLongWork(QStringLiteral("最適化"), QString(), [] {
            throw std::runtime_error("x");
        }));
    }

    // Long work given a time shows its window only once it has run longer than that (a
    // test's clock says how long it has run); without one, at once.
    void longWorkShowsItsWindowAfterItsTime_data() {
        QTest::addColumn<int>("showAfter");
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<bool>("shown");
        QTest::newRow("at once") << 0 << qint64(0) << true;
        QTest::newRow("sooner") << 1000 << qint64(999) << false;
        QTest::newRow("just then") << 1000 << qint64(1000) << false;
        QTest::newRow("later") << 1000 << qint64(1001) << true;
    }
    void longWorkShowsItsWindowAfterItsTime() {
        QFETCH(int, showAfter);
        QFETCH(qint64, elapsed);
        QFETCH(bool, shown);
        ui::testing::setLongWorkAside(true);
        ui::testing::setLongWorkClock([elapsed] { return elapsed; });
        bool ran = false;
        ui::runLongWork(QStringLiteral("準備"), QStringLiteral("準備しています"), [&] { ran = true; }, showAfter);
        const QStringList windows = ui::testing::longWorkWindows();
        ui::testing::reset();
        QVERIFY(ran);
        QCOMPARE(windows, shown ? QStringList{QStringLiteral("準備しています")} : QStringList{});
    }
};

VARLO_TEST(DesktopTest)
#include "desktop_test.moc"
