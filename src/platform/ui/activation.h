#pragma once
// Who has the activation on the desktop, and the rule by which a window of the program
// takes it back.
//
// The keys go to the window the window manager made active, and that is the window the
// window manager records (on X11 the root window's _NET_ACTIVE_WINDOW). Qt's own view
// (QApplication::activeWindow) follows the focus events the program has read so far and
// can lag behind it, or disagree with it: after a close on a busy desktop the window
// manager was seen naming the window just destroyed while Qt named the window below it,
// and the next keys went nowhere. So the program decides from the window manager's
// record where it keeps one, and from Qt's view only where it keeps none (Wayland, other
// systems, the offscreen platform of the tests). The record is trusted only while the
// window manager that writes it runs: one that has quit leaves its last record behind.
//
// Neither of them says for sure that the person went to another program: while the
// keyboard moves from one client to another a window manager may record nobody for a
// moment, and Qt sees only the program's own windows. The X server does: the input
// focus on a window of another client is the person's choice, and nothing of the
// program takes the activation from it.
//
//   const ui::ActiveRecord wm = ui::windowManagerRecord();
//   const ui::InputFocus focus = ui::inputFocus();
//   switch (ui::heirAnswer(wm, focus, QApplication::activeWindow(), closedForm)) {
//   case ui::HeirAnswer::Take: heir->activateWindow(); break;
//   case ui::HeirAnswer::Wait: break;                // judged again at the next answer
//   case ui::HeirAnswer::Never: stopFollowing(); break;
//   }
//
// Tests stand in for the window manager (testing::setWindowManagerRecord) and for the X
// server's focus (testing::setInputFocus): each of their answers is then a case of a
// unit test, and an answer "arriving" is signalled as the real one's change is.
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace ui {

// What the window manager names as the active window.
struct ActiveRecord {
    enum Kind {
        NoRecord,  // it keeps no record the program can read: Qt's view decides
        Nobody,    // no window
        Gone,      // a window that exists no more, or a window of the program that is hidden
        Disabled,  // a shown but disabled window of the program
        Program,   // a shown, enabled window of the program
        Other,     // a window of another program
    };
    Kind kind = NoRecord;
    QPointer<QWidget> window;  // the program's window it names (Disabled, Program)
};

// The record now: the test's stand-in when one is set, else the window manager's. A
// record that no running window manager vouches for (on X11: the root's
// _NET_SUPPORTING_WM_CHECK names a live window whose own _NET_SUPPORTING_WM_CHECK names
// itself) is none.
ActiveRecord windowManagerRecord();

// Where the X server has the keyboard's input focus.
struct InputFocus {
    enum Kind {
        Unknown,  // no X server to ask (other systems, the offscreen platform): no answer
        Nobody,   // no window (None), the root window or PointerRoot, or a window the
                  // window manager keeps the focus on while no client has it
        Program,  // a window of the program, a window within one, or its frame
        Other,    // a window of another client: the person went there
    };
    Kind kind = Unknown;
};

// The input focus now: the test's stand-in when one is set, else the X server's.
InputFocus inputFocus();
// What the input focus on the X window `window` means (0 is None, 1 PointerRoot);
// Unknown where there is no X server.
InputFocus focusOn(quint32 window);

// The X server's time of the last input that may lead the program to move the keyboard:
// the person's last key or button press in the program, or the window manager's last
// activation of a window of the program (its WM_TAKE_FOCUS, which answers the person's
// click on a title bar, a pick in a taskbar or a switch from the keyboard), whichever came
// later; 0 before the first one, and where there is no X server. Every request by which
// the program moves the keyboard carries it, never a later time (activation.cpp). A press
// another client sent is no input of the person's, and an event another client sent brings
// no time into the program at all (Qt's own clock included).
quint32 inputTimeOfRequests();

// True when the X server has the keyboard on `window` (a top-level window of the program)
// or on a window within it; false elsewhere, and where there is no X server.
bool holdsInputFocus(const QWidget* window);

// Gives the keyboard to `window`, a shown window of the program, at once: on X11 the
// program's own SetInputFocus with the time of the person's last press (a program may move
// the keyboard among its own windows while one of them has it), elsewhere as Qt activates a
// window. For a window of the program that has the keyboard and is about to go: the focus
// moves before it goes, so that the window manager never sees a focused window go (some give
// the keyboard to its owner then, with a time of their own, which can come after the
// person's switch to another program and undo it).
// False where nothing was asked: on X11 before any input of the person's or the window
// manager's (the request would carry the X server's now, which wins over anything).
bool moveInputFocus(QWidget* window);

// How many answers the window manager has given since the program started (a change of
// its record, or the focus leaving a window of the program, that came after the program's
// last request that moves the keyboard; a test's stand-in's each time; where the desktop
// keeps no record, each change of Qt's active window). An answer that was under way when
// the program asked again is no answer to that request.
quint64 windowManagerAnswers();

// What the window that inherits the activation does about it now.
enum class HeirAnswer {
    Take,   // it takes the activation
    Wait,   // not now: a window of the program has it; a later answer is judged again
    Never,  // the person went to another client: it takes nothing more from this change
};

// The rule, for the window that inherits the activation when the window that had it
// goes: after a window of the program (`closed`) was closed or hidden, the window it was
// opened from; after the person's click made way for a new window (`closed` null: the
// clicked window went and the rest of that double click lands where it was, on the
// desktop), the new window.
//  - the input focus is on a window of another client: never (the person went there);
//  - else the record names a window of another program: never (the person went there);
//  - it names no window, a gone one, or a disabled window of the program: take;
//  - it names a shown window of the program: wait, that window has the activation;
//  - no record: take unless Qt names a window of the program, other than `closed`, that
//    the person can work in (a pop-up menu or a drop-down's list is none); then wait.
HeirAnswer heirAnswer(const ActiveRecord& record, const InputFocus& focus, const QWidget* qtActive,
                      const QWidget* closed);

// True where the program reads an X server: who has the keys is then the X server's
// input focus, and the activations are its events (ActiveRecordWatch::activated); false
// elsewhere (Wayland, other systems, the offscreen platform of the tests), where Qt's own
// activation is the one there is.
bool readsTheXServer();

// Tells when the window manager changes its record (on X11: a change of the root
// window's _NET_ACTIVE_WINDOW, which the window manager writes whenever it activates a
// window or none), when a window of the program loses the input focus (on X11: its
// FocusOut), and when the window manager gives a window of the program the keyboard
// (activated). Never signals where there is nothing to read.
class ActiveRecordWatch : public QObject {
    Q_OBJECT
public:
    static ActiveRecordWatch& instance();
Q_SIGNALS:
    void changed();
    void focusLost();
    // The window manager gave `window`, a top-level window of the program, the keyboard
    // (its WM_TAKE_FOCUS), with the time of what led to it.
    void activated(QWidget* window);

private:
    ActiveRecordWatch();
};

namespace testing {
// From now on the window manager's record is `record`, and the watch signals its change
// as the window manager's answer does. reset() (testing.h) goes back to the real record.
void setWindowManagerRecord(const ActiveRecord& record);
void useRealWindowManagerRecord();
// From now on the input focus is `focus`, and the watch signals a loss of it when it
// is on another client's window or on nobody, as the X server's FocusOut does. reset()
// goes back to the real focus.
void setInputFocus(const InputFocus& focus);
void useRealInputFocus();
// As at the program's start: no press of the person's read, no activation of the window
// manager's (inputTimeOfRequests() is 0 until the next).
void forgetInput();
}  // namespace testing

}  // namespace ui
