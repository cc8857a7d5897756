#pragma once
// What reached the X server of the tests' desktop (support/xdesktop.h), in the order it
// handled it and with its times, read through the server's RECORD extension: the requests
// by which the program and the window manager move the keyboard (SetInputFocus, a
// _NET_ACTIVE_WINDOW request, _NET_WM_USER_TIME, the window manager's record of the active
// window) and the person's presses (keys and buttons, from the test extension as from a
// keyboard). The log tells apart what the program asked from what the window manager did
// by itself, and says which times each request carried.
//
//   XRecordLog log;            // records from now on
//   ... the person's and the program's doings ...
//   const auto entries = log.stop();
//
// The program is this process's own Qt connection to the X server; the window manager is
// the client that made the window its _NET_SUPPORTING_WM_CHECK names. Recording has begun
// when the constructor returns: the X server has started sending what it records.
#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <string>

namespace testsupport {

struct XRecordEntry {
    enum Kind {
        Focus,     // SetInputFocus(window, time)
        Activate,  // a request to the window manager: _NET_ACTIVE_WINDOW (window, source, time)
        TakeFocus, // the window manager's WM_TAKE_FOCUS to `window` (time)
        UserTime,  // _NET_WM_USER_TIME (time) written on `window`
        Record,    // the window manager's record: _NET_ACTIVE_WINDOW on the root names `window`
        Key,       // a key pressed (time)
        Button,    // a mouse button pressed (time) at the pointer over `window` (the root)
        Map,       // MapWindow(window)
        Unmap,     // UnmapWindow(window), or the synthetic UnmapNotify by which a client
                   // withdraws a window (source 1)
        Reparent,  // ReparentWindow(window, into `time`)
        State,     // WM_STATE `time` written on `window`
    };
    enum Who { Program, WindowManager, Person, SomeoneElse, Harness };
    Kind kind = Focus;
    Who who = SomeoneElse;
    quint32 serverTime = 0;  // when the X server handled it
    quint32 window = 0;
    quint32 time = 0;    // the time it carries (0: CurrentTime)
    quint32 source = 0;  // of an activation request: 1 a program, 2 a pager (the person's choice)
    bool programsWindow = false;  // `window` is one the program made

    bool isProgramsActivation() const { return who == Program && (kind == Focus || kind == Activate); }
    QString describe() const;
};

class XRecordLog {
public:
    XRecordLog();  // starts recording; nothing is recorded where there is no X desktop
    // Recording on `display` before the program has connected: `harness` is a window the
    // harness made (its requests are the harness's).
    XRecordLog(const std::string& display, quint32 harness);
    ~XRecordLog();
    XRecordLog(const XRecordLog&) = delete;
    XRecordLog& operator=(const XRecordLog&) = delete;

    // The client whose requests are the harness's in every log made from now on: the
    // person's connection (support/xdesktop.h), which stands in for the other program
    // (without a window manager it takes the keyboard for it) and for the taskbar (a
    // pager's request is told as the person's). 0: none.
    static void setHarness(quint32 resourceBase);

    bool isRecording() const;
    // Everything handled up to now (a round trip ends what the program and the window
    // manager sent before), and recording ends.
    QList<XRecordEntry> stop();

    // One line an entry.
    static QString describe(const QList<XRecordEntry>& entries);

private:
    void start(const char* display);
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace testsupport
