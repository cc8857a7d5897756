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
// systems, the offscreen platform of the tests).
//
//   const ui::ActiveRecord wm = ui::windowManagerRecord();
//   if (ui::heirTakesActivation(wm, QApplication::activeWindow(), closedForm))
//       heir->activateWindow();
//
// Tests stand in for the window manager (testing::setWindowManagerRecord): each of its
// answers is then a case of a unit test, and an answer "arriving" is signalled as the
// real record's change is.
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

// The record now: the test's stand-in when one is set, else the window manager's.
ActiveRecord windowManagerRecord();

// The rule, after a window of the program (`closed`) was closed or hidden: does the
// window that inherits the activation from it take it now?
//  - the record names no window, a gone one, or a disabled window of the program: yes;
//  - it names a window of another program: never (the person went there);
//  - it names a shown window of the program: no, that window has the activation;
//  - no record: yes unless Qt names a window of the program, other than `closed`, that
//    the person can work in (a pop-up menu or a drop-down's list is none).
bool heirTakesActivation(const ActiveRecord& record, const QWidget* qtActive, const QWidget* closed);

// Tells when the window manager changes its record (on X11: a change of the root
// window's _NET_ACTIVE_WINDOW, which the window manager writes whenever it activates a
// window or none). Never signals where there is no record to read.
class ActiveRecordWatch : public QObject {
    Q_OBJECT
public:
    static ActiveRecordWatch& instance();
Q_SIGNALS:
    void changed();

private:
    ActiveRecordWatch();
};

namespace testing {
// From now on the window manager's record is `record`, and the watch signals its change
// as the window manager's answer does. reset() (testing.h) goes back to the real record.
void setWindowManagerRecord(const ActiveRecord& record);
void useRealWindowManagerRecord();
}  // namespace testing

}  // namespace ui
