// Who has the activation on a real desktop (an X server and window manager of the
// tests' own, see support/xdesktop.h), with keys and clicks that the window manager
// sees as a person's: after an editor closes the keys reach the window below it; a click
// on a window greyed by an open editor gives the keys to that editor; a switch to
// another program at any moment after a close keeps that program active; the input focus
// is read as the person's choice of a client, and the window manager's record only while
// a window manager vouches for it. The program's delayed looks run on the windows layer's
// test clock, moved on by the test, so that when they run depends on the test and never
// on how fast the machine is; what the window manager does is waited for, with a
// generous limit. The executable runs under each window manager and under none.
#include <QApplication>
#include <algorithm>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>
#include <QAbstractEventDispatcher>
#include <xcb/xcb.h>

#include "platform/ui/activation.h"
#include "platform/ui/clock.h"
#include "platform/ui/form.h"
#include "platform/ui/testing.h"
#include "support/testmain.h"
#include "support/xdesktop.h"
#include "support/xrecord.h"

#include "platform/ui/x11/x11kit.h"

namespace {
using namespace x11test;

class Menu : public MainWindow {
public:
    explicit Menu(ui::Form* next) : MainWindow(QStringLiteral("メインメニュー")) {
        button = new QPushButton(QStringLiteral("管理者"), this);
        button->setFixedSize(200, 80);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, button);
        connect(button, &QPushButton::clicked, this, [this, next = QPointer<ui::Form>(next)] {
            unload();
            if (next) next->showModeless();
        });
    }
    QPushButton* button;
};

}  // namespace

class ActivationX11Test : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::XPerson> person;
    x11test::KeyOpener opener;

    // The main window shown and active, with a letter the person typed in its box (the
    // program has read a time of the X server's).
    bool showWithALetter(MainWindow& m) {
        if (!showActive(m)) return false;
        person->type(QStringLiteral("a"));
        return waitFor([&] { return m.box->text() == QLatin1String("a"); });
    }
    // The person copies `text` from the main window's box (Ctrl+C), and the program has
    // handled the key.
    void copyAsThePerson(MainWindow& m, const QString& text) {
        m.box->setText(text);
        m.box->selectAll();
        person->key(0xffe3, 'c');  // Control
        QVERIFY(person->settle());
    }
    // Shows the main window and activates it as the person does; true once the window
    // manager names it active.
    bool showActive(MainWindow& m) {
        m.showModeless();
        if (!person->activate(&m)) return false;
        m.box->setFocus();
        return true;
    }
    // The person opens an editor over `owners` (disabled while it is open) with a key of
    // the window that has the keys; true once the window manager names it active.
    bool openEditor(Editor& e, const QList<QWidget*>& owners) { return whyNotOpened(e, owners).isEmpty(); }
    // The same, saying what went wrong, with what the X server was asked meanwhile when a
    // log is given; `modal`: the editor blocks the program's other windows instead.
    QString whyNotOpened(Editor& e, const QList<QWidget*>& owners, testsupport::XRecordLog* log = nullptr,
                         bool modal = false) {
        opener.next(&e, owners, modal);
        person->key(x11test::kF2);
        QString why;
        if (!waitFor([&] { return e.isVisible(); }))
            why = QStringLiteral("F2 did not show the editor: the focus on 0x%1 (in 0x%2), the window manager names "
                                 "0x%3, the program's active window 0x%4, its focus on %5")
                      .arg(person->inputFocus(), 0, 16)
                      .arg(person->topLevelOf(person->inputFocus()), 0, 16)
                      .arg(person->activeWindow(), 0, 16)
                      .arg(QApplication::activeWindow() ? QApplication::activeWindow()->winId() : 0, 0, 16)
                      .arg(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                       : "nothing");
        else if (!person->waitUntilActive(&e))
            why = QStringLiteral("the editor 0x%1 never became active: the window manager names 0x%2, the focus on 0x%3")
                      .arg(e.winId(), 0, 16)
                      .arg(person->activeWindow(), 0, 16)
                      .arg(person->inputFocus(), 0, 16);
        if (!why.isEmpty() && log) why += QLatin1Char('\n') + testsupport::XRecordLog::describe(log->stop());
        return why;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(testsupport::xDesktopFault().isEmpty(), qPrintable(testsupport::xDesktopFault()));
        // Not installed: each function skips (init). A skip here would also stop the
        // executable's later classes, which Qt Test then runs as having nothing to run.
        if (!testsupport::xDesktopMissing().isEmpty()) return;
        person = std::make_unique<testsupport::XPerson>();
        QVERIFY2(person->isReady(), "no connection of the person's to the X server");
        qInfo("window manager: %s", qPrintable(testsupport::xWindowManager()));
    }
    void init() {
        if (!testsupport::xDesktopMissing().isEmpty()) QSKIP(qPrintable(testsupport::xDesktopMissing()));
        ui::testing::reset();
        ui::testing::useTestClock();
    }
    void cleanup() {
        ui::unloadAll();
        flushDeletes();
        if (person) QVERIFY(person->settle());
    }

    // The window manager's record as the program reads it: a shown window of the
    // program, a disabled one, another program's window.
    void theRecordNamesWhatTheWindowManagerActivated() {
        MainWindow m(QStringLiteral("顧客A"));
        if (!person->hasWindowManager()) {
            // Nothing keeps one: the program decides as where none is kept.
            QVERIFY(showActive(m));
            QCOMPARE(ui::windowManagerRecord().kind, ui::ActiveRecord::NoRecord);
            return;
        }
        QVERIFY(showActive(m));
        ui::ActiveRecord r = ui::windowManagerRecord();
        QCOMPARE(r.kind, ui::ActiveRecord::Program);
        QCOMPARE(r.window.data(), static_cast<QWidget*>(&m));

        // Greyed by nobody's editor: nothing to hand the activation on to.
        MainWindow grey(QStringLiteral("顧客B"));
        QVERIFY(showActive(grey));
        grey.setEnabled(false);
        QVERIFY(person->settle());
        r = ui::windowManagerRecord();
        QCOMPARE(r.kind, ui::ActiveRecord::Disabled);
        QCOMPARE(r.window.data(), static_cast<QWidget*>(&grey));

        const quint32 other = person->otherProgram(QRect(1000, 620, 260, 150));
        QVERIFY(other);
        person->click(person->otherProgramPlace().center());
        QVERIFY(person->waitUntilActive(other));
        QCOMPARE(ui::windowManagerRecord().kind, ui::ActiveRecord::Other);
    }

    // Each close of an editor on Return: the window manager names the main window and
    // the next letters reach its box, ten closes in a row.
    void keysReachTheMainWindowAfterEachClose() {
        MainWindow m(QStringLiteral("顧客A"));
        QVERIFY(showActive(m));
        int reached = 0;
        QStringList lost;
        for (int i = 0; i < 10; ++i) {
            QPointer<Editor> e = new Editor(QStringLiteral("件名情報編集"));
            testsupport::XRecordLog log;
            if (const QString why = whyNotOpened(*e, {&m}, &log); !why.isEmpty()) {
                lost << QStringLiteral("%1: %2").arg(i).arg(why);
                break;  // the rounds after it would meet the editor still open
            }
            person->type(QStringLiteral("x"));
            if (!waitFor([&] { return e && e->box->text() == QLatin1String("x"); })) {
                lost << QStringLiteral("%1: the editor did not take the letter").arg(i);
                continue;
            }
            person->key(kReturn);
            if (!waitFor([&] { return !e; })) {
                lost << QStringLiteral("%1: Return did not close the editor").arg(i);
                continue;
            }
            ui::testing::advanceClock(600);
            const QString before = m.box->text();
            if (!person->waitUntilActive(&m)) {
                lost << QStringLiteral("%1: the window manager named 0x%2").arg(i).arg(person->activeWindow(), 0, 16);
                continue;
            }
            person->type(QStringLiteral("a"));
            if (waitFor([&] { return m.box->text() == before + QLatin1Char('a'); })) ++reached;
            else lost << QStringLiteral("%1: the letter went nowhere").arg(i);
        }
        for (const QString& l : lost) qWarning("%s", qPrintable(l));
        QVERIFY2(lost.isEmpty(), qPrintable(lost.value(0).section(QLatin1Char('\n'), 0, 0)));
        QCOMPARE(reached, 10);
    }

    // A click on the greyed main window while an editor is open: the editor has the
    // activation again at once, and the letters typed next are the editor's. With a
    // second editor opened over the first (which it greys), the last of the chain has
    // them.
    void clickOnAGreyedWindowGivesTheKeysToItsEditor_data() {
        QTest::addColumn<int>("editors");
        QTest::newRow("one editor") << 1;
        QTest::newRow("an editor over an editor") << 2;
    }
    void clickOnAGreyedWindowGivesTheKeysToItsEditor() {
        QFETCH(int, editors);
        MainWindow m(QStringLiteral("修理B"));
        QVERIFY(showActive(m));
        Editor first(QStringLiteral("修理情報編集"));
        QVERIFY(openEditor(first, {&m}));
        Editor second(QStringLiteral("部品情報編集"));
        if (editors == 2) QVERIFY(openEditor(second, {&first}));
        Editor& last = editors == 2 ? second : first;
        QVERIFY(!m.isEnabled());

        for (int click = 0; click < 3; ++click) {
            const QPoint at = person->uncovered(&m);
            QVERIFY2(!at.isNull(), "no part of the greyed window is uncovered");
            person->click(at);
            QVERIFY(person->settle());
            QVERIFY2(person->waitUntilActive(&last),
                     qPrintable(QStringLiteral("click %1: the window manager names 0x%2")
                                    .arg(click)
                                    .arg(person->activeWindow(), 0, 16)));
            const QString expected = last.box->text() + QStringLiteral("ab");
            person->type(QStringLiteral("ab"));
            QVERIFY(waitFor([&] { return last.box->text() == expected; }));
        }
        QCOMPARE(last.box->text(), QStringLiteral("ababab"));
        QCOMPARE(m.box->text(), QString());
        if (editors == 2) QCOMPARE(first.box->text(), QString());
    }

    // The person comes back to a window greyed by an open editor through the window
    // manager, which the program reads no press of: a click on the window's title bar, a
    // pick in the taskbar, the window manager's own switch from the keyboard. The window
    // manager activates the greyed window; the program hands the activation on to the
    // editor, and the letters typed next are the editor's. After the editor closes, the
    // main window is active for the program, and its function key works. Five rounds.
    void aGreyedWindowChosenThroughTheWindowManagerHandsTheKeysToItsEditor_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("a click in it") << "click";
        if (!person || !person->hasWindowManager()) return;  // no title bar, taskbar or window switcher
        QTest::newRow("a click on its title bar") << "title bar";
        QTest::newRow("a pick in the taskbar") << "taskbar";
        QTest::newRow("the window manager's keyboard switch") << "keyboard";
        // Qt hands the window manager's activation of a window that a modal window blocks
        // on to that window itself.
        QTest::newRow("a click on its title bar, blocked by a modal window") << "modal title bar";
        // A message box over the editor: the person types where it is.
        QTest::newRow("a click on its title bar, a message box over the editor") << "message box title bar";
        QTest::newRow("a pick in the taskbar, a message box over the editor") << "message box taskbar";
    }
    void aGreyedWindowChosenThroughTheWindowManagerHandsTheKeysToItsEditor() {
        QFETCH(QString, how);
        // The other program's window is there, as on a person's desktop: the window
        // manager's switch lists it. Openbox and metacity list the windows by their last
        // activation (the editor, the main window, the other program), xfwm4 puts the
        // window an open dialog belongs to after the others.
        QVERIFY(person->otherProgram(QRect(1000, 620, 260, 150)));
        const int tabs = testsupport::xWindowManager() == QLatin1String("xfwm4") ? 2 : 1;
        MainWindow m(QStringLiteral("修理B"));
        m.moveFrame(QPoint(60, 60));
        QVERIFY(showActive(m));
        QStringList lost;
        for (int round = 0; round < 5; ++round) {
            QVERIFY(person->activate(&m));
            testsupport::XRecordLog log;
            QVERIFY(log.isRecording());
            QPointer<Editor> e = new Editor(QStringLiteral("修理情報編集"));
            const bool modal = how.startsWith(QLatin1String("modal"));
            const QString notOpened = whyNotOpened(*e, modal ? QList<QWidget*>{} : QList<QWidget*>{&m}, &log, modal);
            QVERIFY2(notOpened.isEmpty(), qPrintable(notOpened));
            if (modal) QCOMPARE(QGuiApplication::modalWindow(), e->windowHandle());
            else QVERIFY(!m.isEnabled());
            // The message box, opened by a key in the editor, blocks every other window.
            QPointer<Editor> box;
            if (how.startsWith(QLatin1String("message box"))) {
                box = new Editor(QStringLiteral("確認"));
                const QString why = whyNotOpened(*box, {}, &log, true);
                QVERIFY2(why.isEmpty(), qPrintable(why));
                QCOMPARE(QGuiApplication::modalWindow(), box->windowHandle());
            }
            // Where the person types after the gesture.
            const QPointer<Editor> front = box ? box : e;
            if (how == "click") {
                const QPoint at = person->uncovered(&m);
                QVERIFY2(!at.isNull(), "no part of the greyed window is uncovered");
                person->click(at);
            } else if (how.endsWith(QLatin1String("title bar"))) {
                QVERIFY2(person->clickTitleBar(&m), "no title bar of the main window to click");
            } else if (how.endsWith(QLatin1String("taskbar"))) {
                QVERIFY(person->pickInTaskbar(&m));
            } else {
                person->switchWithKeyboard(tabs);
            }
            QVERIFY(person->settle());
            auto record = [&] {
                return QStringLiteral("; the window manager names 0x%1, the focus on 0x%2 (main window 0x%3, the "
                                      "editor 0x%4, the message box 0x%5)\n%6")
                    .arg(person->activeWindow(), 0, 16)
                    .arg(person->inputFocus(), 0, 16)
                    .arg(m.winId(), 0, 16)
                    .arg(e ? e->winId() : 0, 0, 16)
                    .arg(box ? box->winId() : 0, 0, 16)
                    .arg(testsupport::XRecordLog::describe(log.stop()));
            };
            const QString frontName = box ? QStringLiteral("message box") : QStringLiteral("editor");
            if (!person->waitUntilActive(front.data(), 10000)) {
                lost << QStringLiteral("round %1: the %2 did not get the keys back%3").arg(round).arg(frontName, record());
                break;
            }
            person->type(QStringLiteral("ab"));
            if (!waitFor([&] { return front && front->box->text() == QLatin1String("ab"); })) {
                lost << QStringLiteral("round %1: the letters did not reach the %2 (its box: %3)%4")
                            .arg(round)
                            .arg(frontName, front ? front->box->text() : QString(), record());
                break;
            }
            const auto boxWindow = box ? static_cast<quint32>(box->winId()) : 0u;
            if (box) {
                // Escape closes the message box, and the editor has the keys again.
                person->key(kEscape);
                if (!waitFor([&] { return !box; }, 10000) ||
                    !waitFor([&] { return e && QApplication::activeWindow() == e; }, 10000)) {
                    lost << QStringLiteral("round %1: Escape did not close the message box back to the editor%2")
                                .arg(round)
                                .arg(record());
                    break;
                }
            }
            const auto editor = static_cast<quint32>(e->winId());
            person->key(kEscape);
            QVERIFY(waitFor([&] { return !e; }));
            const int before = m.f3;
            if (!waitFor([&] { return QApplication::activeWindow() == &m; }, 10000)) {
                lost << QStringLiteral("round %1: after the close the program names 0x%2 active%3")
                            .arg(round)
                            .arg(QApplication::activeWindow() ? QApplication::activeWindow()->winId() : 0, 0, 16)
                            .arg(record());
                break;
            }
            person->key(kF3);
            if (!waitFor([&] { return m.f3 == before + 1; }, 10000)) {
                lost << QStringLiteral("round %1: F3 did not reach the main window%2").arg(round).arg(record());
                break;
            }
            const QList<testsupport::XRecordEntry> entries = log.stop();
            QStringList faults = unwarranted(entries);
            if (const QString order = handedOverFirst(entries, editor, static_cast<quint32>(m.winId())); !order.isEmpty())
                faults << order;
            if (boxWindow)
                if (const QString order = handedOverFirst(entries, boxWindow, editor); !order.isEmpty()) faults << order;
            // What the person did reached the window manager: it activated the greyed window.
            using E = testsupport::XRecordEntry;
            const auto mapped = std::find_if(entries.begin(), entries.end(), [&](const E& x) {
                return x.who == E::Program && x.kind == E::Map && x.window == editor;
            });
            if (person->hasWindowManager() && std::none_of(mapped, entries.end(), [&](const E& x) {
                    return x.who == E::WindowManager && (x.kind == E::TakeFocus || x.kind == E::Record) &&
                           x.window == static_cast<quint32>(m.winId());
                }))
                faults << QStringLiteral("nothing: the window manager never activated the greyed window");
            if (!faults.isEmpty())
                lost << QStringLiteral("round %1: the program asked %2\n%3")
                            .arg(round)
                            .arg(faults.join(QStringLiteral("; ")), testsupport::XRecordLog::describe(entries));
        }
        // The records are long: whole in the output, the first line in the failure.
        for (const QString& l : lost) qWarning("%s", qPrintable(l));
        QVERIFY2(lost.isEmpty(), qPrintable(lost.value(0).section(QLatin1Char('\n'), 0, 0)));
    }

    // What the program stamps its requests with: the X server's own presses, each the
    // person's latest however long after the one before it came (the server's times wrap
    // around after 49.7 days, and one more than 24.8 days later compares as earlier);
    // never a press another client sent, whatever time it carries (one far ahead would
    // let every later request of the program's carry the X server's now).
    void onlyTheXServersPressesAreThePersons() {
        MainWindow m(QStringLiteral("顧客A"));
        QVERIFY(showActive(m));
        // The window manager's answer to that activation (its WM_TAKE_FOCUS) may come after
        // the press, with a later time of its own: then that is the input time, as it should.
        testsupport::XRecordLog log;
        QVERIFY(log.isRecording());
        person->type(QStringLiteral("a"));
        QVERIFY(waitFor([&] { return m.box->text() == QLatin1String("a"); }));
        const quint32 pressed = ui::inputTimeOfRequests();
        QVERIFY(pressed != 0);
        const quint32 sentTime = pressed + 3600000;
        person->keySentBySomeoneElse(&m, 'b', sentTime);
        QVERIFY(waitFor([&] { return m.box->text() == QLatin1String("ab"); }));
        const quint32 input = ui::inputTimeOfRequests();
        const QList<testsupport::XRecordEntry> entries = log.stop();
        QVERIFY2(input != sentTime, "the program took the time of a key another client sent");
        using E = testsupport::XRecordEntry;
        const bool answered = std::any_of(entries.begin(), entries.end(), [&](const E& e) {
            return e.who == E::WindowManager && e.kind == E::TakeFocus && e.programsWindow && e.time == input;
        });
        QVERIFY2(input == pressed || answered,
                 qPrintable(QStringLiteral("the input time %1 is neither the press (%2) nor a WM_TAKE_FOCUS's\n%3")
                                .arg(input)
                                .arg(pressed)
                                .arg(testsupport::XRecordLog::describe(entries))));

        // A press as the X server hands it over, 24.8 days and a little after the last.
        auto pressAt = [&](quint32 time) {
            xcb_key_press_event_t k{};
            k.response_type = XCB_KEY_PRESS;
            k.time = time;
            k.event = static_cast<xcb_window_t>(m.winId());
            qintptr result = 0;
            QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &k, &result);
        };
        auto back = qScopeGuard([&] { pressAt(pressed); });
        const quint32 muchLater = pressed + 0x80000010u;
        pressAt(muchLater);
        QCOMPARE(ui::inputTimeOfRequests(), muchLater);
    }

    // An event another client sent, with a time an hour ahead of the X server's (a key, a
    // button, the pointer's motion, a property's change), or another program's request for
    // the clipboard stamped so: what the program asks afterwards with Qt's own clock still
    // counts. Another program copies, then a copy makes the program the clipboard's owner
    // again, and the other program pastes the text (a SetSelectionOwner stamped with that
    // future time is one the X server ignores); the functions after this one meet a program
    // whose clock is the X server's, whatever their order.
    void aTimeAnotherClientChoseLeavesTheClipboardWorking_data() {
        QTest::addColumn<int>("event");
        QTest::newRow("a key sent") << int(XCB_KEY_PRESS);
        QTest::newRow("a button press sent") << int(XCB_BUTTON_PRESS);
        QTest::newRow("a motion of the pointer sent") << int(XCB_MOTION_NOTIFY);
        QTest::newRow("a property's change sent") << int(XCB_PROPERTY_NOTIFY);
        QTest::newRow("a paste stamped ahead") << int(XCB_SELECTION_REQUEST);
    }
    void aTimeAnotherClientChoseLeavesTheClipboardWorking() {
        QFETCH(int, event);
        MainWindow m(QStringLiteral("顧客A"));
        QVERIFY(showWithALetter(m));
        XClient other;
        QVERIFY(other.ok());
        const quint32 ahead = other.serverTime() + 3600000;
        if (event == XCB_KEY_PRESS) {
            person->keySentBySomeoneElse(&m, 'b', ahead);
            QVERIFY(waitFor([&] { return m.box->text() == QLatin1String("ab"); }));
        } else if (event == XCB_SELECTION_REQUEST) {
            copyAsThePerson(m, QStringLiteral("顧客A"));
            // The clipboard answers it, as one from after it took the text.
            QCOMPARE(other.pasted(ahead), QStringLiteral("顧客A"));
        } else {
            other.sendTo(static_cast<xcb_window_t>(m.winId()), static_cast<uint8_t>(event), ahead);
            QVERIFY(person->settle());
        }
        for (const QString& text : {QStringLiteral("𠮷野家 ab"), QStringLiteral("顧客ab")}) {
            other.takeClipboard();
            copyAsThePerson(m, text);
            QCOMPARE(other.pasted(), text);
        }
    }

    // What another client chose as the time of an event is not what Qt's clock reads: an
    // event another client sent carries, when Qt reads it, the latest time of the X server's
    // own that the program has read (never CurrentTime, which Qt would take after 24.8 days
    // of the server's clock), whatever its kind; a request for the clipboard stamped ahead of
    // that carries that latest time, and one stamped before it keeps its own (the clipboard
    // refuses a request from before it took the text). The event is handed to the program's
    // filter as Qt hands it over, and what Qt would read of it is read back.
    void whatAnotherClientChoseIsNoTimeOfTheProgram_data() {
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("at");  // the byte the time begins at
        QTest::addColumn<bool>("ahead");
        QTest::newRow("a key press sent") << int(XCB_KEY_PRESS) << 4 << true;
        QTest::newRow("a key release sent") << int(XCB_KEY_RELEASE) << 4 << true;
        QTest::newRow("a button press sent") << int(XCB_BUTTON_PRESS) << 4 << true;
        QTest::newRow("a button release sent") << int(XCB_BUTTON_RELEASE) << 4 << true;
        QTest::newRow("a motion sent") << int(XCB_MOTION_NOTIFY) << 4 << true;
        QTest::newRow("an entry of the pointer sent") << int(XCB_ENTER_NOTIFY) << 4 << true;
        QTest::newRow("a leave of the pointer sent") << int(XCB_LEAVE_NOTIFY) << 4 << true;
        QTest::newRow("a property's change sent") << int(XCB_PROPERTY_NOTIFY) << 12 << true;
        QTest::newRow("a selection's clearing sent") << int(XCB_SELECTION_CLEAR) << 4 << true;
        QTest::newRow("a selection's answer sent") << int(XCB_SELECTION_NOTIFY) << 4 << true;
        QTest::newRow("a paste stamped ahead") << int(XCB_SELECTION_REQUEST) << 4 << true;
        QTest::newRow("a paste stamped before") << int(XCB_SELECTION_REQUEST) << 4 << false;
    }
    void whatAnotherClientChoseIsNoTimeOfTheProgram() {
        QFETCH(int, event);
        QFETCH(int, at);
        QFETCH(bool, ahead);
        MainWindow m(QStringLiteral("顧客A"));
        QVERIFY(showWithALetter(m));
        XClient other;
        QVERIFY(other.ok());
        const quint32 now = other.serverTime();
        QVERIFY(now > 1000);
        const quint32 chosen = ahead ? now + 3600000 : now - 1000;
        xcb_generic_event_t ev[8]{};
        auto* bytes = reinterpret_cast<uint8_t*>(ev);
        bytes[0] = static_cast<uint8_t>(event);
        if (event != XCB_SELECTION_REQUEST) bytes[0] |= 0x80;  // another client sent it
        std::memcpy(bytes + at, &chosen, 4);
        qintptr result = 0;
        QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", ev, &result);
        quint32 read = 0;
        std::memcpy(&read, bytes + at, 4);
        if (!ahead) {
            QCOMPARE(read, chosen);
            return;
        }
        QVERIFY2(read != XCB_CURRENT_TIME, "Qt would read CurrentTime");
        QVERIFY2(static_cast<qint32>(read - now) <= 0,
                 qPrintable(QStringLiteral("Qt would read %1, later than the X server's %2").arg(read).arg(now)));
    }

    // A window that had the keyboard goes before the person pressed anything in the
    // program (the person picked it in the taskbar, the program closed it): the keyboard
    // goes to its heir with the time of the window manager's activation, never with the X
    // server's now; and before any input at all (of the person's or the window manager's)
    // the program asks nothing with no time: the window manager, or the X server, decides.
    void aHandOverBeforeAnyPressCarriesTheWindowManagersTime_data() {
        QTest::addColumn<bool>("anyInput");
        QTest::newRow("the window manager's activation before it") << true;
        QTest::newRow("no input at all") << false;
    }
    void aHandOverBeforeAnyPressCarriesTheWindowManagersTime() {
        QFETCH(bool, anyInput);
        ui::testing::forgetInput();
        MainWindow m(QStringLiteral("顧客A"));
        QVERIFY(showActive(m));
        auto log = std::make_unique<testsupport::XRecordLog>();
        QVERIFY(log->isRecording());
        QPointer<Editor> e = new Editor(QStringLiteral("件名情報編集"));
        e->showModeless();
        QVERIFY(person->activate(e.data()));
        QVERIFY(person->settle());
        const auto editor = static_cast<quint32>(e->winId());
        if (!anyInput) {
            // The record from here on holds no input, and the program has noted none: nothing
            // is read between here and the close.
            log->stop();
            log = std::make_unique<testsupport::XRecordLog>();
            QVERIFY(log->isRecording());
            ui::testing::forgetInput();
            QCOMPARE(ui::inputTimeOfRequests(), 0u);
            QVERIFY(ui::holdsInputFocus(e.data()));
        }
        e->unload();
        QVERIFY(waitFor([&] { return QApplication::activeWindow() == &m; }));
        QVERIFY(person->settle());
        const QList<testsupport::XRecordEntry> entries = log->stop();
        // Until the program has read an input, what it asks carries Qt's own clock, which may
        // be later than an activation of the window manager's still on its way to it: then
        // only a request with no time is a fault.
        QStringList faults = unwarranted(entries);
        if (!anyInput) faults = faults.filter(QStringLiteral("with no time"));
        if (const QString order = handedOverFirst(entries, editor, static_cast<quint32>(m.winId()));
            anyInput && !order.isEmpty())
            faults << order;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; ")) + QLatin1Char('\n') +
                                              testsupport::XRecordLog::describe(entries)));
    }

    // A window manager's activation of a window greyed by an open editor that comes after the
    // person went to another program (it was under way, or a busy window manager sends it
    // late): the keyboard is elsewhere, and the program hands nothing on. The other program
    // keeps the keys. The test's own stands in for the late activation: a WM_TAKE_FOCUS
    // where a window manager runs (it writes the record itself), else a record naming the
    // greyed window, kept by a window manager of the test's that vouches for it.
    void aLateActivationOfAGreyedWindowTakesNothingFromTheOtherProgram_data() {
        QTest::addColumn<bool>("takeFocus");
        if (person && person->hasWindowManager()) QTest::newRow("a WM_TAKE_FOCUS after the switch") << true;
        else QTest::newRow("a record naming it after the switch") << false;
    }
    void aLateActivationOfAGreyedWindowTakesNothingFromTheOtherProgram() {
        QFETCH(bool, takeFocus);
        const quint32 other = person->otherProgram(QRect(1000, 620, 260, 150));
        QVERIFY(other);
        MainWindow m(QStringLiteral("修理B"));
        m.moveFrame(QPoint(60, 60));
        QVERIFY(showActive(m));
        QVERIFY2(!m.frameGeometry().intersects(person->otherProgramPlace()),
                 "the other program's window lies over the main window");
        Editor e(QStringLiteral("修理情報編集"));
        QVERIFY(openEditor(e, {&m}));
        QVERIFY(!m.isEnabled());
        QVERIFY(person->switchToOtherProgram());
        QVERIFY(person->waitUntilActive(other));
        QVERIFY(person->settle());
        const quint32 otherTop = person->topLevelOf(other);
        QVERIFY(waitFor([&] { return person->topLevelOf(person->inputFocus()) == otherTop; }));

        testsupport::XRecordLog log;
        QVERIFY(log.isRecording());
        QSignalSpy activated(&ui::ActiveRecordWatch::instance(), &ui::ActiveRecordWatch::activated);
        QSignalSpy changed(&ui::ActiveRecordWatch::instance(), &ui::ActiveRecordWatch::changed);
        QSignalSpy& read = takeFocus ? activated : changed;
        XClient wm;
        QVERIFY(wm.ok());
        auto cleanUp = qScopeGuard([&] { wm.forgetRecord(); });
        if (takeFocus) {
            cleanUp.dismiss();
            wm.takeFocus(static_cast<xcb_window_t>(m.winId()), ui::inputTimeOfRequests());
        } else {
            wm.recordActive(static_cast<xcb_window_t>(m.winId()));
        }
        // The program answers before the test's spy hears of it.
        QVERIFY(waitFor([&] { return !read.isEmpty(); }));
        elapse(100);
        QVERIFY(person->settle());
        const QList<testsupport::XRecordEntry> entries = log.stop();
        using E = testsupport::XRecordEntry;
        const bool asked = std::any_of(entries.begin(), entries.end(), [](const E& x) { return x.isProgramsActivation(); });
        QVERIFY2(!asked, qPrintable(QStringLiteral("the program asked for the keyboard:\n") +
                                    testsupport::XRecordLog::describe(entries)));
        QCOMPARE(person->topLevelOf(person->inputFocus()), otherTop);
        QCOMPARE(person->activeWindow(), other);
    }

    // What Qt asks as it handles the X server's event, at the one place every request
    // passes: its request for a window's activation is sent only where it answers an input,
    // and never for a window that a window in front blocks. Where a window manager runs, not
    // at the map of the window asked for (the window manager activates a window it maps:
    // only the map's one request); not at a window's focus, its loss, or the window manager's
    // WM_TAKE_FOCUS (Qt hands the activation of a window a modal window blocks on to that
    // modal window then; the program answers the activation itself, with its time, and a
    // loss of the focus went where the window manager or the person put it); not for the
    // window the person pressed a button in when a window in front blocks it (the keys are
    // in front already); and the same request asked again with nothing new since goes once.
    // The event is handed to the program's filter as Qt hands it over, and Qt's request
    // follows as its handler makes it.
    void whatQtAsksAsItHandlesAnEventIsSentOnlyForAnInput_data() {
        QTest::addColumn<int>("event");
        QTest::addColumn<QString>("about");    // the window the event tells of
        QTest::addColumn<QString>("askedFor");  // the window Qt asks for
        QTest::addColumn<int>("requests");     // Qt's, as it handles the event
        QTest::addColumn<int>("sent");
        const bool wm = person && person->hasWindowManager();
        QTest::newRow("the window's map") << int(XCB_MAP_NOTIFY) << "editor" << "editor" << 1 << (wm ? 0 : 1);
        QTest::newRow("the window's map, asked twice") << int(XCB_MAP_NOTIFY) << "editor" << "editor" << 2 << 1;
        QTest::newRow("another window's map") << int(XCB_MAP_NOTIFY) << "main" << "editor" << 1 << 1;
        QTest::newRow("a window's loss of the focus") << int(XCB_FOCUS_OUT) << "main" << "editor" << 1 << 0;
        QTest::newRow("a window's focus") << int(XCB_FOCUS_IN) << "main" << "editor" << 1 << 0;
        if (wm) QTest::newRow("the window manager's WM_TAKE_FOCUS") << int(XCB_CLIENT_MESSAGE) << "main" << "editor" << 1 << 0;
        QTest::newRow("a press in the greyed window") << int(XCB_BUTTON_PRESS) << "main" << "main" << 1 << 0;
        QTest::newRow("another event") << int(XCB_PROPERTY_NOTIFY) << "main" << "editor" << 1 << 1;
        QTest::newRow("another event, asked twice") << int(XCB_PROPERTY_NOTIFY) << "main" << "editor" << 2 << 1;
    }
    void whatQtAsksAsItHandlesAnEventIsSentOnlyForAnInput() {
        QFETCH(int, event);
        QFETCH(QString, about);
        QFETCH(QString, askedFor);
        QFETCH(int, requests);
        QFETCH(int, sent);
        MainWindow m(QStringLiteral("顧客A"));
        QVERIFY(showActive(m));
        Editor e(QStringLiteral("件名情報編集"));
        QVERIFY(openEditor(e, {&m}));
        QVERIFY(person->settle());
        const auto editor = static_cast<xcb_window_t>(e.winId());
        const auto main = static_cast<xcb_window_t>(m.winId());
        const xcb_window_t told = about == "main" ? main : editor;
        QWindow* asked = askedFor == "main" ? m.windowHandle() : e.windowHandle();
        // A new input (the editor was asked for with the time of the key that opened it).
        const quint32 before = ui::inputTimeOfRequests();
        person->key(0xffe1);  // Shift
        QVERIFY(waitFor([&] { return ui::inputTimeOfRequests() != before; }));
        testsupport::XRecordLog log;
        QVERIFY(log.isRecording());
        {
            XClient x;
            QVERIFY(x.ok());
            xcb_generic_event_t ev[8]{};  // 32 bytes and more, as the X server's events are
            auto* bytes = reinterpret_cast<uint8_t*>(ev);
            bytes[0] = static_cast<uint8_t>(event);
            if (event == XCB_MAP_NOTIFY) {
                auto* map = reinterpret_cast<xcb_map_notify_event_t*>(ev);
                map->event = map->window = told;
            } else if (event == XCB_FOCUS_OUT || event == XCB_FOCUS_IN) {
                auto* focus = reinterpret_cast<xcb_focus_in_event_t*>(ev);
                focus->event = told;
                focus->detail = XCB_NOTIFY_DETAIL_NONLINEAR;
                focus->mode = XCB_NOTIFY_MODE_NORMAL;
            } else if (event == XCB_CLIENT_MESSAGE) {
                auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
                m->response_type = XCB_CLIENT_MESSAGE | 0x80;  // the window manager sends it
                m->format = 32;
                m->window = told;
                m->type = x.atom("WM_PROTOCOLS");
                m->data.data32[0] = x.atom("WM_TAKE_FOCUS");
                m->data.data32[1] = ui::inputTimeOfRequests();
            } else if (event == XCB_BUTTON_PRESS) {
                auto* press = reinterpret_cast<xcb_button_press_event_t*>(ev);
                press->event = told;
                press->detail = 1;
                press->time = ui::inputTimeOfRequests();
            } else {
                auto* property = reinterpret_cast<xcb_property_notify_event_t*>(ev);
                property->window = told;
                property->atom = XCB_ATOM_WM_NAME;
                property->time = ui::inputTimeOfRequests();
            }
            qintptr result = 0;
            QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", ev, &result);
            // Qt's handler asks at once, before any other event.
            for (int i = 0; i < requests; ++i) asked->requestActivate();
            QCoreApplication::processEvents();
        }
        QVERIFY(person->settle());
        const QList<testsupport::XRecordEntry> entries = log.stop();
        const auto n = std::count_if(entries.begin(), entries.end(),
                                     [&](const testsupport::XRecordEntry& r) { return r.isProgramsActivation(); });
        QVERIFY2(n == sent, qPrintable(QStringLiteral("%1 of %2 requests sent\n%3")
                                           .arg(n)
                                           .arg(requests)
                                           .arg(testsupport::XRecordLog::describe(entries))));
    }

    // The record the tests judge by holds what any client asked right after it began: the
    // X server starts recording a moment after it is asked to.
    void theRecordHoldsEverythingFromItsStart() {
        XClient x;
        QVERIFY(x.ok());
        const xcb_window_t w = x.window();
        auto destroy = qScopeGuard([&] {
            x.destroy(w);
            x.sync();
        });
        auto recorded = [&](const QList<testsupport::XRecordEntry>& entries, quint32 time) {
            return std::any_of(entries.begin(), entries.end(), [&](const testsupport::XRecordEntry& e) {
                return e.kind == testsupport::XRecordEntry::UserTime && e.window == w && e.time == time;
            });
        };
        for (quint32 i = 1; i <= 50; ++i) {
            testsupport::XRecordLog log;
            QVERIFY(log.isRecording());
            x.setCardinals(w, "_NET_WM_USER_TIME", {i});
            x.sync();
            const QList<testsupport::XRecordEntry> entries = log.stop();
            QVERIFY2(recorded(entries, i), qPrintable(QStringLiteral("start %1: %2").arg(i).arg(
                                               testsupport::XRecordLog::describe(entries))));
        }
    }

    // Where the X server has the input focus, read as whose choice it is: nobody's on no
    // window, PointerRoot, the root or the window manager's own window; the program's on
    // its windows, a window within one and the frame round one; another client's on that
    // client's window, a window within it and its frame.
    void theInputFocusIsReadAsWhoHasTheKeys_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("kind");
        // Else no frames, no window of its own (and with no desktop, each row skips).
        const bool wm = person && person->hasWindowManager();
        QTest::newRow("None") << "none" << int(ui::InputFocus::Nobody);
        QTest::newRow("PointerRoot") << "pointer root" << int(ui::InputFocus::Nobody);
        QTest::newRow("the root window") << "root" << int(ui::InputFocus::Nobody);
        if (wm) QTest::newRow("the window manager's own window") << "window manager" << int(ui::InputFocus::Nobody);
        QTest::newRow("a window of the program") << "program" << int(ui::InputFocus::Program);
        QTest::newRow("a window within one of the program's") << "program child" << int(ui::InputFocus::Program);
        if (wm)
            QTest::newRow("the frame of a window of the program") << "program frame" << int(ui::InputFocus::Program);
        QTest::newRow("another client's window") << "other" << int(ui::InputFocus::Other);
        QTest::newRow("a window within another client's") << "other child" << int(ui::InputFocus::Other);
        if (wm) QTest::newRow("the frame of another client's window") << "other frame" << int(ui::InputFocus::Other);
    }
    void theInputFocusIsReadAsWhoHasTheKeys() {
        QFETCH(QString, window);
        QFETCH(int, kind);
        MainWindow m(QStringLiteral("顧客A"));
        auto* inner = new QWidget(&m);
        inner->setAttribute(Qt::WA_NativeWindow);
        m.layout()->addWidget(inner);
        QVERIFY(showActive(m));
        const quint32 other = person->otherProgram(QRect(1000, 620, 260, 150));
        QVERIFY(other);
        XClient x;
        QVERIFY(x.ok());
        const auto program = static_cast<quint32>(m.winId());
        quint32 id = 0;
        if (window == "none") id = 0;
        else if (window == "pointer root") id = 1;
        else if (window == "root") id = x.root();
        else if (window == "program") id = program;
        else if (window == "program child") id = static_cast<quint32>(inner->winId());
        else if (window == "other") id = other;
        else if (window == "other child") id = person->otherProgramChild();
        else {
            if (window == "window manager") id = person->windowManagerWindow();
            else if (window == "program frame") id = person->topLevelOf(program);
            else if (window == "other frame") id = person->topLevelOf(other);
            QVERIFY(id);
            if (window.endsWith("frame"))
                QVERIFY2(id != program && id != other, "the window manager put no frame round the window");
        }
        if (window == "program child") QVERIFY(id != program);
        QCOMPARE(int(ui::focusOn(id).kind), kind);
    }

    // The window manager's record counts only while the window manager that wrote it
    // vouches for it: the root names its check window, and that window names itself. A
    // record left by one that quit (its window gone, or the name of a window that is
    // another's by now) is none, and the program decides as where none is kept. Written
    // only where no window manager runs, so that nothing else writes there; where one
    // runs, its own record counts.
    void theRecordCountsOnlyWhileItsWindowManagerRuns_data() {
        QTest::addColumn<QString>("check");
        QTest::addColumn<bool>("trusted");
        if (person && person->hasWindowManager()) {
            QTest::newRow("the window manager that runs") << "running" << true;
            return;
        }
        QTest::newRow("no check window named") << "" << false;
        QTest::newRow("a gone window named") << "gone" << false;
        QTest::newRow("a window that names another") << "names another" << false;
        QTest::newRow("a window that names itself") << "names itself" << true;
    }
    void theRecordCountsOnlyWhileItsWindowManagerRuns() {
        QFETCH(QString, check);
        QFETCH(bool, trusted);
        const quint32 other = person->otherProgram(QRect(1000, 620, 260, 150));
        QVERIFY(other);
        if (check == "running") {
            QVERIFY(person->switchToOtherProgram());
            QVERIFY(person->waitUntilActive(other));
            QCOMPARE(ui::windowManagerRecord().kind, ui::ActiveRecord::Other);
            return;
        }
        XClient wm;
        QVERIFY(wm.ok());
        const xcb_window_t root = wm.root();
        auto cleanUp = qScopeGuard([&] { wm.forgetRecord(); });
        wm.setWindow(root, "_NET_ACTIVE_WINDOW", other);
        if (check == "gone") {
            const xcb_window_t w = wm.window();
            wm.setWindow(w, "_NET_SUPPORTING_WM_CHECK", w);
            wm.setWindow(root, "_NET_SUPPORTING_WM_CHECK", w);
            wm.destroy(w);
        } else if (check == "names another") {
            const xcb_window_t w = wm.window();
            wm.setWindow(w, "_NET_SUPPORTING_WM_CHECK", other);
            wm.setWindow(root, "_NET_SUPPORTING_WM_CHECK", w);
        } else if (check == "names itself") {
            const xcb_window_t w = wm.window();
            wm.setWindow(w, "_NET_SUPPORTING_WM_CHECK", w);
            wm.setWindow(root, "_NET_SUPPORTING_WM_CHECK", w);
        }
        wm.sync();
        QCOMPARE(ui::windowManagerRecord().kind, trusted ? ui::ActiveRecord::Other : ui::ActiveRecord::NoRecord);
    }

    // A record naming a window the program made that is no window of its forms (one of
    // Qt's own) names no other program's window: to the rule it is a window of the
    // program's that is gone, and the window below a closed form takes the activation.
    // Where no window manager runs, a record of the test's own, vouched for by a check
    // window of the test's.
    void aRecordOfAWindowOfTheProgramsOwnIsNoOtherProgramsWindow() {
        QWindow own;
        own.setTitle(QStringLiteral("Qt"));
        own.setGeometry(300, 300, 160, 100);
        own.show();
        const auto id = static_cast<quint32>(own.winId());
        XClient wm;
        QVERIFY(wm.ok());
        auto cleanUp = qScopeGuard([&] { wm.forgetRecord(); });
        if (person->hasWindowManager()) {
            cleanUp.dismiss();
            QVERIFY2(person->activate(id), qPrintable(QStringLiteral("the window manager names 0x%1")
                                                                 .arg(person->activeWindow(), 0, 16)));
        } else {
            wm.recordActive(id);
        }
        QCOMPARE(ui::windowManagerRecord().kind, ui::ActiveRecord::Gone);
    }

    // A double click on a menu button that makes way for the next window: the first click
    // unloads the menu and shows the next window, the second lands where the menu was, on
    // the desktop (a window manager may then give the activation to nobody). The next
    // window keeps the keys and the letters typed next reach it. A click on another
    // program right after that (the program still following the answers to the double
    // click) keeps that program, once every look has run.
    void aDoubleClickOnAButtonThatMakesWayLeavesTheKeysInTheNextWindow_data() {
        QTest::addColumn<bool>("thenOtherProgram");
        QTest::newRow("the letters typed next") << false;
        QTest::newRow("a click on another program right after") << true;
    }
    void aDoubleClickOnAButtonThatMakesWayLeavesTheKeysInTheNextWindow() {
        QFETCH(bool, thenOtherProgram);
        const quint32 other = person->otherProgram(QRect(1000, 620, 260, 150));
        QVERIFY(other);
        QPointer<Editor> next = new Editor(QStringLiteral("ログイン"));
        next->moveFrame(QPoint(820, 60));
        QPointer<Menu> menu = new Menu(next);
        menu->moveFrame(QPoint(40, 40));
        QVERIFY(showActive(*menu));
        QVERIFY2(!menu->frameGeometry().intersects(person->otherProgramPlace()),
                 "the other program's window lies over the menu");
        const QPoint at = menu->button->mapToGlobal(menu->button->rect().center());
        person->click(at);
        QVERIFY(person->waitUntilActive(next.data()));
        QVERIFY(!menu || !menu->isVisible());
        QVERIFY2(!next->frameGeometry().contains(at), "the next window lies where the button was");
        // Everything the showing asked of the window manager is done before the second
        // click, which comes later than it does from a quick hand on an idle machine.
        QVERIFY(person->settle());
        person->click(at);
        QVERIFY(person->settle());
        QVERIFY2(person->waitUntilActive(next.data()),
                 qPrintable(QStringLiteral("the window manager names 0x%1, the focus on 0x%2")
                                .arg(person->activeWindow(), 0, 16)
                                .arg(person->inputFocus(), 0, 16)));
        if (!thenOtherProgram) {
            person->type(QStringLiteral("ab"));
            QVERIFY(waitFor([&] { return next && next->box->text() == QLatin1String("ab"); }));
            return;
        }
        QVERIFY(person->switchToOtherProgram());
        // What the click brought about has been done, and the program has taken in that it
        // lost the keyboard; then its last look runs.
        QVERIFY(person->settle());
        const quint32 otherTop = person->topLevelOf(other);
        QVERIFY2(waitFor([&] {
                     return !QApplication::activeWindow() || person->topLevelOf(person->inputFocus()) != otherTop;
                 }),
                 "the program never took in that it lost the keyboard");
        ui::testing::advanceClock(10000);
        QCoreApplication::processEvents();
        QVERIFY(person->settle());
        const quint32 focus = person->inputFocus();
        QVERIFY2(person->topLevelOf(focus) == otherTop && (!person->hasWindowManager() || person->activeWindow() == other),
                 qPrintable(QStringLiteral("taken back: the focus on 0x%1, 0x%2 active")
                                .arg(focus, 0, 16)
                                .arg(person->activeWindow(), 0, 16)));
    }

    // The person closes an editor (by Return, by Escape) and then clicks another
    // program's window, at moments over the whole time the program follows the answers
    // to the close, nothing waiting for the window manager before the click: once every
    // look has run, the other program still has the keyboard and is the active window.
    // Without a window manager, also with a record that names nobody all along, kept by a
    // window manager of the test's that vouches for it (as one names nobody for a moment
    // while the keyboard goes from one client to another).
    void aSwitchToAnotherProgramAfterACloseKeepsIt_data() {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("nobodyNamed");
        for (bool nobody : {false, true}) {
            if (nobody && person && person->hasWindowManager()) continue;
            for (int delay : {100, 300, 500, 1000, 2000, 4000})
                QTest::newRow(qPrintable(QStringLiteral("%1 ms after the close%2")
                                             .arg(delay)
                                             .arg(nobody ? QStringLiteral(", nobody named") : QString())))
                    << delay << nobody;
        }
    }
    void aSwitchToAnotherProgramAfterACloseKeepsIt() {
        QFETCH(int, delayMs);
        QFETCH(bool, nobodyNamed);
        XClient wm;
        QVERIFY(wm.ok());
        auto cleanUp = qScopeGuard([&] { wm.forgetRecord(); });
        if (nobodyNamed) {
            wm.recordActive(XCB_WINDOW_NONE);
            QCOMPARE(ui::windowManagerRecord().kind, ui::ActiveRecord::Nobody);
        } else {
            cleanUp.dismiss();
        }
        MainWindow m(QStringLiteral("顧客A"));
        QVERIFY(showActive(m));
        const quint32 other = person->otherProgram(QRect(1000, 620, 260, 150));
        QVERIFY(other);
        QVERIFY2(!m.frameGeometry().intersects(person->otherProgramPlace()),
                 "the other program's window lies over the main window");
        const quint32 otherTop = person->topLevelOf(other);
        QStringList taken, asked;
        for (const quint32 closeKey : {kEscape, kReturn, kEscape}) {
            const QString close = closeKey == kReturn ? QStringLiteral("Return") : QStringLiteral("Escape");
            QVERIFY(person->activate(&m));
            testsupport::XRecordLog log;
            QVERIFY(log.isRecording());
            QPointer<Editor> e = new Editor(QStringLiteral("件名情報編集"));
            const QString notOpened = whyNotOpened(*e, {&m}, &log);
            QVERIFY2(notOpened.isEmpty(), qPrintable(notOpened));
            const auto editor = static_cast<quint32>(e->winId());
            person->key(closeKey);
            QVERIFY(waitFor([&] { return !e; }));
            elapse(delayMs);
            QVERIFY(person->switchToOtherProgram());
            // What the click brought about has been done, and the program has taken in
            // that it lost the keyboard (to Qt, none of its windows is active), as it has
            // by the time its late looks come; then every look runs.
            QVERIFY(person->settle());
            QVERIFY2(waitFor([&] {
                         return !QApplication::activeWindow() || person->topLevelOf(person->inputFocus()) != otherTop;
                     }),
                     "the program never took in that it lost the keyboard");
            ui::testing::advanceClock(10000);
            QCoreApplication::processEvents();
            QVERIFY(person->settle());
            const quint32 focus = person->inputFocus();
            const quint32 active = person->activeWindow();
            const QList<testsupport::XRecordEntry> entries = log.stop();
            QStringList faults = unwarranted(entries);
            if (const QString order = handedOverFirst(entries, editor, static_cast<quint32>(m.winId())); !order.isEmpty())
                faults << order;
            const QString what = QStringLiteral("\n%1\n(main window 0x%2, the other program 0x%3)")
                                     .arg(testsupport::XRecordLog::describe(entries))
                                     .arg(m.winId(), 0, 16)
                                     .arg(other, 0, 16);
            if (!faults.isEmpty()) asked << QStringLiteral("after %1: %2%3").arg(close, faults.join(QStringLiteral("; ")), what);
            if (person->topLevelOf(focus) != otherTop || (person->hasWindowManager() && active != other))
                taken << QStringLiteral("after %1: the focus on 0x%2, 0x%3 active%4")
                             .arg(close)
                             .arg(focus, 0, 16)
                             .arg(active, 0, 16)
                             .arg(what);
        }
        QVERIFY2(asked.isEmpty(), qPrintable(QStringLiteral("the program asked ") + asked.join(QStringLiteral("; "))));
        QVERIFY2(taken.isEmpty(), qPrintable(QStringLiteral("taken back ") + taken.join(QStringLiteral("; "))));
    }
};

VARLO_TEST(ActivationX11Test)
#include "activation_x11_test.moc"
