#pragma once
// A desktop of the tests' own, for what only a real X server and window manager show:
// who has the activation after a window closes or a greyed window is clicked, and where
// the keys then go.
//
// The test executable is started with VARLO_TEST_X_WM=openbox (or xfwm4, metacity, or
// none for a desktop without a window manager): before the QApplication is made,
// startXDesktop() starts Xvfb on a free display and that window manager on it, and the
// program's windows then live there (the xcb platform); xfwm4 gets a session bus of its
// own, through which it reads its settings. Each is kept by a process of the harness's
// own (support/keeper.h): it, and whatever it started, ends when the executable ends,
// however that ends (killed with its process group too).
// The desktop is handed over once the window manager has finished starting: it has taken
// in a window of the harness's own, shown and withdrawn again.
// Where Xvfb or the window manager is not installed, nothing runs on X: the application
// stays on the offscreen platform and each test skips, saying why (xDesktopMissing()).
// Where one is installed and does not come up (it ends first, or does not take in that
// window, or let go of it), each test class fails, saying so (xDesktopFault()): the part
// that ended is named, with how it ended and its last lines. A start that goes on (an X
// server that has told its display and does not answer a connection among them) is
// waited for, with no limit of the harness's own: CTest's limit for the test ends it, and
// the test's output says what is waited for once every 20 s meanwhile, with what it has
// counted (the questions the window manager answered of those the harness asked it).
// Once the X server has answered the harness's first connection, a thread of the
// harness's asks it a question once a second on that connection for as long as the
// desktop runs: an answer that has not come for 20 s (the server stopped or hung, while
// the desktop starts or while the tests run) is told every 20 s until it comes.
// VARLO_TEST_X_LOG=file adds each line the desktop's programs write to that file, with the
// window manager's debugging output on where it has any.
//
// XPerson is the person at that desktop: keys and clicks go through the X server's test
// extension, as a keyboard's and a mouse's do, so that the window manager sees them; it
// reads what the window manager records and has a window of another program to switch
// to. Its waits poll with a generous limit and return as soon as the answer is there.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <memory>

class QWidget;

namespace testsupport {

// Starts Xvfb and the window manager named by VARLO_TEST_X_WM, when it is set. Call
// before the QApplication is made; the environment then points Qt at that display.
void startXDesktop();
// Ends the window manager and the X server (done at exit as well).
void stopXDesktop();
// Why the X tests cannot run (empty while the desktop runs): a test skips with it.
QString xDesktopMissing();
// What the desktop did wrong while it started (a window of the harness's that the window
// manager did not take in, or did not let go of), empty if nothing: a test fails with it.
QString xDesktopFault();
// The window manager the desktop runs ("openbox", ...).
QString xWindowManager();

class XPerson {
public:
    XPerson();
    ~XPerson();
    XPerson(const XPerson&) = delete;
    XPerson& operator=(const XPerson&) = delete;

    bool isReady() const;
    // False on a desktop without a window manager.
    bool hasWindowManager() const;

    // The window the window manager records as active (_NET_ACTIVE_WINDOW); 0 for none.
    // Without a window manager: the top-level window that has the input focus.
    quint32 activeWindow() const;
    // The window that has the X server's input focus (0 None, 1 PointerRoot).
    quint32 inputFocus() const;
    // The top-level window (a child of the root: a window manager's frame, or a window
    // nobody framed) that `window` lies in.
    quint32 topLevelOf(quint32 window) const;
    // The window manager's own window (its _NET_SUPPORTING_WM_CHECK); 0 without one.
    quint32 windowManagerWindow() const;
    // True once the window manager names `window` (a top-level widget's native window,
    // or a window of another program) active; false after the limit.
    bool waitUntilActive(quint32 window, int limitMs = 60000) const;
    bool waitUntilActive(const QWidget* window, int limitMs = 60000) const;

    // Activates a window as a person does: from the taskbar (one request of a pager's to
    // the window manager, with the time of the choice, which it grants whatever the
    // window's program did last), or without a window manager by a click in the window (on
    // which the program takes the keyboard itself); returns once the window is active
    // (for a window of the program: and the program has taken that in), false after the
    // limit (a request the window manager did not grant).
    bool activate(const QWidget* window, int limitMs = 60000) const;
    bool activate(quint32 window, int limitMs = 60000) const;

    // A key pressed and let go (an X keysym: 'a', 0xff0d Return, 0xffc0 F3, ...); with
    // `held` (Shift 0xffe1, Control 0xffe3) held down meanwhile.
    void key(quint32 keysym) const;
    void key(quint32 held, quint32 keysym) const;
    // A key press and release that another client sends to `window` (as a program that
    // types into others does: the X server marks the events as sent), carrying `time`.
    void keySentBySomeoneElse(const QWidget* window, quint32 keysym, quint32 time) const;
    // Lower-case letters and digits, one key each.
    void type(const QString& text) const;
    // A click of the left button at a point of the screen.
    void click(const QPoint& at) const;
    // A click on the title bar of `window`'s frame, between its buttons, as a person
    // clicks it to raise or move the window: the window manager reads it, the window's
    // program reads no press. False where no frame with a title bar lies round the window
    // or that part of it is covered.
    bool clickTitleBar(const QWidget* window) const;
    // The person picks `window` in the taskbar: one request of a pager's to the window
    // manager, with the time of the choice. Returns once sent (what the window manager
    // makes of it is not waited for); false without a window manager.
    bool pickInTaskbar(const QWidget* window) const;
    // The window manager's own switch between windows from the keyboard: Alt held, Tab
    // pressed `tabs` times, Alt let go (the window manager reads the keys while it holds
    // the keyboard; the program reads none of them).
    void switchWithKeyboard(int tabs = 1) const;
    // A point inside `window` (not on its frame: the title bar holds the window
    // manager's menu and buttons), near its top left, where the X server has no other
    // window over it now: what a click there reaches. Where the window is, and what lies
    // over it, are the X server's (the program's own idea of its windows' places lags
    // behind the window manager's doings). A null point when all of it is covered.
    QPoint uncovered(const QWidget* window) const;
    QPoint uncovered(quint32 window) const;

    // Waits until everything the program and the person have sent has reached the
    // window manager and it has acted on it (its record written): a question it must
    // answer, asked twice, so that what it did in answer to the earlier events has
    // been done too. Without a window manager the program is the one that acts on the
    // person's clicks: it has read everything the X server sent it, and the X server has
    // done what it asked for in answer, twice. False after the limit.
    bool settle(int limitMs = 60000) const;

    // A window of another program (a client of its own on the display), asked for at
    // `place` and returned once the window manager has taken it in (it may have made it
    // active); made once, then the same window. 0 when it was not taken in within the
    // limit.
    quint32 otherProgram(const QRect& place);
    // Where that window is on the screen now.
    QRect otherProgramPlace() const;
    // A window within it (made once).
    quint32 otherProgramChild();
    // The person clicks the other program's window; without a window manager that
    // program takes the keyboard on the click, as programs do there. Returns at once
    // where a window manager hands the keyboard over; false when the click did not reach
    // the other program within the limit.
    bool switchToOtherProgram();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace testsupport
