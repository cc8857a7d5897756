#include "support/xdesktop.h"
#include "support/keeper.h"
#include "support/xrecord.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xtest.h>

namespace testsupport {

namespace {

// Watches the desktop's X server while the desktop runs, on a thread and a connection of
// its own: it asks the server a question (a round trip, which changes nothing) once a
// second, and when an answer has not come for tellEveryMs() it says so at that pace until
// the answer comes. A server that stops answering once the harness has connected (stopped,
// or hung) holds the harness's and the program's X calls with no limit of theirs, until
// CTest's limit for the test; this tells that wait, whatever call it holds.
class ServerWatch {
public:
    // Watches through `c`, a connection the server has answered, which the watch takes;
    // `who` names the server. Null when the harness has no pipe to end the watch by.
    static std::unique_ptr<ServerWatch> start(xcb_connection_t* c, const QString& who) {
        int wake[2];
        if (::pipe2(wake, O_CLOEXEC) != 0) {
            xcb_disconnect(c);
            return nullptr;
        }
        return std::unique_ptr<ServerWatch>(new ServerWatch(c, who, wake));
    }
    ~ServerWatch() {
        ::close(wake_[1]);  // the thread sees the pipe close, and ends
        thread_.join();
        ::close(wake_[0]);
        xcb_disconnect(c_);
    }
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

private:
    static constexpr int kAskEveryMs = 1000;

    ServerWatch(xcb_connection_t* c, const QString& who, const int wake[2]) : c_(c), who_(who), wake_{wake[0], wake[1]} {
        thread_ = std::thread([this] { run(); });
    }

    // Waits up to `ms`, woken by the server's answer too where `answer`; true when the
    // watch is to end.
    bool ended(int ms, bool answer) {
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {xcb_get_file_descriptor(c_), POLLIN, 0}};
        return ::poll(fds, answer ? 2 : 1, ms) > 0 && fds[0].revents != 0;
    }

    void run() {
        while (!ended(kAskEveryMs, false)) {
            const unsigned int asked = xcb_get_input_focus(c_).sequence;
            xcb_flush(c_);
            const auto since = std::chrono::steady_clock::now();
            PacedWait wait([&] {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
                return QStringLiteral("%1 has not answered a question of the harness's for %2 s")
                    .arg(who_)
                    .arg(static_cast<double>(ms.count()) / 1000.0, 0, 'f', 1);
            });
            for (;;) {
                void* reply = nullptr;
                xcb_generic_error_t* error = nullptr;
                const bool answered = xcb_poll_for_reply(c_, asked, &reply, &error);
                std::free(reply);
                std::free(error);
                // The events every client gets (a keyboard's new mapping) are dropped.
                while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
                // A server that has gone is told by its keeper, not here.
                if (xcb_connection_has_error(c_)) return;
                if (answered) break;
                if (ended(wait.pace(kAskEveryMs), true)) return;
            }
        }
    }

    xcb_connection_t* c_;
    const QString who_;
    const int wake_[2];
    std::thread thread_;
};

struct Desktop {
    // The keepers (support/keeper.h) of the X server, the session bus (for xfwm4) and the
    // window manager.
    pid_t server = 0;
    pid_t bus = 0;
    pid_t windowManager = 0;
    QString missing = QStringLiteral("no X desktop was asked for (VARLO_TEST_X_WM is not set)");
    QString wm;
    QString fault;
    std::string folder;  // the window manager's home and settings, the bus's configuration
    std::unique_ptr<ServerWatch> watch;
    pid_t watcher = 0;  // the process whose thread watches (not a child forked from it)
};

Desktop& desk() {
    static Desktop d;
    return d;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= all.size()) {
        const size_t end = all.find(':', start);
        const std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// How often a wait of the start looks again where nothing wakes it.
constexpr int kLookAgainMs = 20;

// The first line a program writes on the pipe `fd` (Xvfb its display's number, dbus-daemon
// its bus's address), without its end; empty when the program closed the pipe (or ended)
// first. The pipe is closed then. `waiting` says what is waited for, while it is.
std::string firstLine(int fd, pid_t keeper, const QString& waiting) {
    std::string line;
    bool whole = false;
    PacedWait wait([&] { return waiting; });
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, wait.pace(1000));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;
        char c = 0;
        if (ready < 0 || ::read(fd, &c, 1) != 1) break;
        if (c == '\n') {
            whole = true;
            break;
        }
        line += c;
    }
    ::close(fd);
    if (whole) return line;
    // A program that ends closes the pipe as it goes, a moment before its end can be
    // collected: its end says how it went.
    PacedWait ending([&] { return waiting + QStringLiteral(": it closed its pipe and has not ended"); });
    while (keptRuns(keeper)) ending.sleep(kLookAgainMs);
    return {};
}

// A part of the desktop that ended before it was up: named, with how it ended and what it
// said last.
QString endedBefore(const QString& part, pid_t keeper, const QString& before) {
    return QStringLiteral("%1 %2 %3%4").arg(part, endOfKept(keeper), before, lastWords(keeper));
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
}

// The first 32-bit value of a property, if it has one.
bool property32(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type, quint32& value) {
    xcb_get_property_reply_t* p = xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 1), nullptr);
    const bool has = p && p->format == 32 && xcb_get_property_value_length(p) >= 4;
    if (has) value = *static_cast<const quint32*>(xcb_get_property_value(p));
    std::free(p);
    return has;
}

// Why the harness has no connection to the X server.
QString cannotConnect(const std::string& display) {
    return QStringLiteral("the harness could not connect to the X server (Xvfb, display %1)")
        .arg(QString::fromStdString(display));
}

// The harness's first connection to the desktop's X server, the watch's, once the server
// has answered it; null, with `why`, when the server refused it or closed it. A server
// that has told its display listens on its socket, and the kernel takes a connection into
// the socket's backlog at once; the server's answer (its setup) comes only once the server
// reads it, and xcb_connect waits for that answer with no limit: a server that stops
// answering (stopped, or hung) would hold the start in silence until CTest's limit. The
// connection is made on a thread of its own while this one waits for it, told at a pace.
// The thread has ended when this returns (what the harness starts, it starts while it has
// one thread).
xcb_connection_t* answeredConnection(const std::string& display, pid_t server, QString& why) {
    std::future<xcb_connection_t*> connecting = std::async(std::launch::async, [display] {
        int screen = 0;
        return xcb_connect(display.c_str(), &screen);
    });
    PacedWait wait([&] {
        return QStringLiteral("Xvfb (display %1, its keeper process %2) has not answered the harness's connection")
            .arg(QString::fromStdString(display))
            .arg(server);
    });
    // Woken only to tell the wait: the connection's end wakes it too.
    while (connecting.wait_for(std::chrono::milliseconds(wait.pace(tellEveryMs()))) != std::future_status::ready) {}
    xcb_connection_t* c = connecting.get();
    if (!xcb_connection_has_error(c)) return c;
    xcb_disconnect(c);
    why = cannotConnect(display);
    return nullptr;
}

// A later connection of the harness's to the X server; null, with `why`, when the server
// refused it or closed it. The server has answered the watch's connection by then: where
// it stops answering, this waits for it, and the watch tells that.
xcb_connection_t* connectToServer(const std::string& display, QString& why) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display.c_str(), &screen);
    if (!xcb_connection_has_error(c)) return c;
    xcb_disconnect(c);
    why = cannotConnect(display);
    return nullptr;
}

// The window manager is up once it names its check window on the root; empty then, else
// why it is not.
QString windowManagerUp(const std::string& display, pid_t wm, const QString& name) {
    QString refused;
    xcb_connection_t* c = connectToServer(display, refused);
    if (!c) return refused;
    auto disconnect = qScopeGuard([c] { xcb_disconnect(c); });
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    PacedWait wait([&] {
        return QStringLiteral("the window manager %1 (its keeper process %2) has not come up (no "
                              "_NET_SUPPORTING_WM_CHECK on the root)")
            .arg(name)
            .arg(wm);
    });
    for (;;) {
        quint32 w = 0;
        if (property32(c, root, check, XCB_ATOM_WINDOW, w) && w != 0) return {};
        if (!keptRuns(wm)) return endedBefore(QStringLiteral("the window manager ") + name, wm,
                                              QStringLiteral("before it came up"));
        wait.sleep(kLookAgainMs);
    }
}

// A window of the harness's own, shown on the new desktop and withdrawn again before the
// program shows any: where one runs, the window manager has taken it in (framed it or
// given it its WM_STATE, and mapped it) once it has finished starting. The window manager gets what a
// client's requests bring about in the order the client sent them, and handles it in that
// order, so once it has answered a question asked after the window was mapped, and again
// one asked after that answer, it has decided about the window: unless it took it in, it
// dropped it, and the desktop is unfit.
//
// Openbox 3.6 near the end of its start-up moves the X events that have come in so far
// (a window mapped meanwhile among them) into a queue of its own; its main loop then
// sleeps until the next event comes in before it handles any of them, so a window mapped
// while it starts stays unshown until something else reaches it. The question asked again
// while no answer comes is that something. Nothing is mapped again: a window the window
// manager dropped stays dropped and is reported.
//
// The questions are all asked about one window of the harness's, never shown: the frame it
// would get (_NET_REQUEST_FRAME_EXTENTS). The window manager answers each such request by
// setting the window's _NET_FRAME_EXTENTS, which the X server tells the harness each time,
// and it answers the requests one by one in the order they came: the n-th answer that
// comes answers the n-th question. A window manager that let a request go unanswered would
// make the answers count for earlier questions than they answer, and the harness wait the
// longer, never conclude the sooner.
//
// Empty when the window came and went; else what went wrong.
QString showsAWindow(const std::string& display, pid_t wm) {
    constexpr int kAskAgainMs = 200;
    QString refused;
    xcb_connection_t* c = connectToServer(display, refused);
    if (!c) return refused;
    auto disconnect = qScopeGuard([c] { xcb_disconnect(c); });
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t root = s->root;
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    const xcb_atom_t requestExtents = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t frameExtents = atom(c, "_NET_FRAME_EXTENTS");
    const bool managed = wm > 0;

    std::vector<xcb_window_t> made;  // destroyed at the end
    auto destroyAll = qScopeGuard([&] {
        for (const xcb_window_t w : made) xcb_destroy_window(c, w);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    });
    auto makeWindow = [&](uint32_t events) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 120, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          s->root_visual, XCB_CW_EVENT_MASK, &events);
        made.push_back(w);
        return w;
    };
    // The window the questions are about, and how many were asked and answered so far.
    const xcb_window_t question = managed ? makeWindow(XCB_EVENT_MASK_PROPERTY_CHANGE) : xcb_window_t{XCB_NONE};
    int asked = 0, answered = 0;
    auto ask = [&] {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = question;
        e.type = requestExtents;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&e));
        xcb_flush(c);
        ++asked;
    };
    // Whether any event came within `ms` (false: nothing came); the answers among them are
    // counted.
    auto wait = [&](int ms) {
        bool any = false;
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        xcb_flush(c);
        ::poll(&p, 1, ms);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            any = true;
            const auto* n = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && n->window == question &&
                n->atom == frameExtents && n->state == XCB_PROPERTY_NEW_VALUE)
                ++answered;
            std::free(e);
        }
        return any;
    };
    auto parentOf = [&](xcb_window_t w) {
        xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        const xcb_window_t parent = t ? t->parent : XCB_NONE;
        std::free(t);
        return parent;
    };
    auto viewable = [&](xcb_window_t w) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool is = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return is;
    };
    // Taken in: framed, or in the normal or iconic state by its WM_STATE; without a window
    // manager, on the screen.
    auto takenIn = [&](xcb_window_t w) {
        if (!managed) return viewable(w);
        quint32 state = 0;
        return parentOf(w) != root || (property32(c, w, wmState, wmState, state) && (state == 1 || state == 3));
    };
    // Where the window is, for a message.
    auto stateOf = [&](xcb_window_t w) {
        quint32 state = 0;
        const bool hasState = property32(c, w, wmState, wmState, state);
        const xcb_window_t parent = parentOf(w);
        return QStringLiteral("its parent %1, WM_STATE %2, %3")
            .arg(parent == root ? QStringLiteral("the root") : QStringLiteral("0x%1").arg(parent, 0, 16))
            .arg(hasState ? QString::number(state) : QStringLiteral("none"))
            .arg(viewable(w) ? QStringLiteral("viewable") : QStringLiteral("not viewable"));
    };
    // Withdrawn: off the screen, and back on the root with no WM_STATE or the withdrawn one.
    auto withdrawn = [&](xcb_window_t w) {
        if (!managed) return !viewable(w);
        quint32 state = 0;
        return !viewable(w) && parentOf(w) == root && (!property32(c, w, wmState, wmState, state) || state == 0);
    };
    const QString name = xWindowManager();
    auto gone = [&] { return managed ? endOfKept(wm) : QString(); };

    // Waits until `done`. What the window manager does in answer to an event it has read
    // is done by the time it answers a question asked after it, and a question asked after
    // that answer is answered after the next round of its work: once it has answered a
    // question asked after the wait began, and then one asked after that answer, without
    // `done`, it will not do it (`Answered`). What it leaves for when it has nothing else
    // to do (metacity maps a window it has framed so), it does in its own time: that is
    // waited for as long as it runs (`InItsOwnTime`), with a question whenever it has been
    // quiet for a while, not one after each answer: no round is to be completed, and the
    // questions are to wake it, not to keep it busy. Without a window manager the X server
    // does it at once. Empty when done; else why not.
    enum Wait { Answered, InItsOwnTime };
    auto await = [&](const std::function<bool()>& done, const QString& what, Wait how) -> QString {
        const int askedBefore = asked;  // the questions asked before the wait: their answers tell nothing
        int roundFrom = asked;          // the first question of the round
        int rounds = 0;                 // rounds answered: a question of each
        if (managed) ask();
        PacedWait waiting([&] {
            return QStringLiteral("the window manager %1 is still to %2%3; it has answered %4 of the %5 questions "
                                  "the harness has asked it since")
                .arg(name, what,
                     how == InItsOwnTime ? QStringLiteral(", which it does in its own time") : QString())
                .arg(std::max(0, answered - askedBefore))
                .arg(asked - askedBefore);
        });
        while (!done()) {
            if (!managed) return QStringLiteral("the X server did not %1").arg(what);
            if (rounds == 2 && how == Answered)
                return QStringLiteral("the window manager %1 did not %2: it answered two questions asked after it "
                                      "without doing so")
                    .arg(name, what);
            if (const QString how = gone(); !how.isEmpty())
                return QStringLiteral("the window manager %1 %2 before it would %3%4").arg(name, how, what, lastWords(wm));
            const bool any = wait(waiting.pace(kAskAgainMs));
            const bool roundAnswered = answered > roundFrom;
            if (roundAnswered) {
                ++rounds;
                roundFrom = asked;
            }
            if ((roundAnswered && how == Answered) || !any) ask();
        }
        return {};
    };

    // The window manager answers at all: it handles events.
    if (managed) {
        ask();
        PacedWait waiting([&] {
            return QStringLiteral("the window manager %1 has answered none of the %2 questions the harness has asked "
                                  "it since it came up")
                .arg(name)
                .arg(asked);
        });
        while (answered == 0) {
            if (const QString how = gone(); !how.isEmpty())
                return QStringLiteral("the window manager %1 %2 while starting%3").arg(name, how, lastWords(wm));
            if (!wait(waiting.pace(kAskAgainMs))) ask();
        }
    }

    // What the window manager and the harness ask of the X server from here on, for a
    // failure to be read.
    XRecordLog log(display, xcb_generate_id(c));
    auto withLog = [&](const QString& fault) {
        return log.isRecording() ? fault + QStringLiteral("\nWhat the X server was asked meanwhile:\n") +
                                       XRecordLog::describe(log.stop())
                                 : fault;
    };

    // The window, mapped and taken in.
    const xcb_window_t probe = makeWindow(XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, probe, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 13, "varlo-xdesktop");
    xcb_map_window(c, probe);
    if (const QString why = await([&] { return takenIn(probe); },
                                  QStringLiteral("take in a window mapped after its start-up (frame it or give it "
                                                 "its WM_STATE)"),
                                  Answered);
        !why.isEmpty())
        return withLog(QStringLiteral("%1 (%2)").arg(why, stateOf(probe)));
    // ... and map it: a window withdrawn before the window manager maps it is mapped after
    // all, and metacity, which withdrew it on the harness's word (reparenting it, still
    // mapped, to the root), took it in anew.
    if (const QString why = await([&] { return viewable(probe); },
                                  QStringLiteral("map a window it has taken in"), InItsOwnTime);
        !why.isEmpty())
        return withLog(QStringLiteral("%1 (%2)").arg(why, stateOf(probe)));

    // Withdrawn as a program withdraws a window: unmapped, and told to the window manager.
    xcb_unmap_window(c, probe);
    xcb_unmap_notify_event_t u{};
    u.response_type = XCB_UNMAP_NOTIFY;
    u.event = root;
    u.window = probe;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&u));
    if (const QString why = await([&] { return withdrawn(probe); },
                                  QStringLiteral("let go of a withdrawn window (unmapped, and back on the root "
                                                 "without WM_STATE)"),
                                  Answered);
        !why.isEmpty())
        return withLog(QStringLiteral("%1 (%2)").arg(why, stateOf(probe)));
    return {};
}

void stopAtExit() { stopXDesktop(); }

}  // namespace

void startXDesktop() {
    Desktop& d = desk();
    const QByteArray wm = qgetenv("VARLO_TEST_X_WM");
    if (wm.isEmpty() || d.server) return;
    d.wm = QString::fromLocal8Bit(wm);
    if (!onPath("Xvfb")) {
        d.missing = QStringLiteral("Xvfb is not installed (Debian: xvfb)");
        return;
    }
    const bool noWindowManager = wm == "none";
    if (!noWindowManager && !onPath(wm.toStdString())) {
        d.missing = QStringLiteral("the window manager %1 is not installed").arg(d.wm);
        return;
    }
    // xfwm4 reads its settings from xfconfd, which a session bus of its own starts.
    const bool needsBus = wm == "xfwm4";
    if (needsBus && !onPath("dbus-daemon")) {
        d.missing = QStringLiteral("xfwm4 needs a session bus: dbus-daemon is not installed (Debian: dbus-daemon)");
        return;
    }
    // The desktop's folder, in the temporary folder: the home of the window manager and
    // its session bus (their caches, sessions and settings go with the desktop), and what
    // the desktop's programs said last.
    QByteArray folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/varlo-xdesktop-XXXXXX"));
    if (!::mkdtemp(folder.data())) {
        d.missing = d.fault = QStringLiteral("the harness could not make the desktop's folder %1: %2")
                                  .arg(QFile::decodeName(folder), QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    d.folder = folder.toStdString();
    // What the desktop's programs write is added to the file VARLO_TEST_X_LOG names, with
    // the window manager's debugging output on where it has any.
    const std::string log = qEnvironmentVariable("VARLO_TEST_X_LOG").toStdString();
    auto program = [&](const std::string& name, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, int keepFd) {
        return KeptProgram{name, args, env, keepFd, d.folder + "/" + name + ".said", log};
    };

    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        stopXDesktop();
        d.missing = d.fault = QStringLiteral("the harness has no pipe for Xvfb");
        return;
    }
    // Reached through its abstract socket alone: it makes no socket in /tmp, nor the
    // folder /tmp/.X11-unix where a machine without X has none. It writes its display's
    // number once it takes connections.
    d.server = startKept(program("Xvfb",
                                 {"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1280x800x24",
                                  "-nolisten", "tcp", "-nolisten", "unix", "-noreset"},
                                 {}, pipeFds[1]));
    ::close(pipeFds[1]);
    const std::string number =
        firstLine(pipeFds[0], d.server, QStringLiteral("Xvfb (its keeper process %1) has not told its display").arg(d.server));
    if (number.empty() || !keptRuns(d.server)) {
        const QString why = endedBefore(QStringLiteral("Xvfb"), d.server, QStringLiteral("before it took connections"));
        stopXDesktop();
        d.missing = d.fault = why;
        return;
    }
    const std::string display = ":" + number;
    // The watch's connection first: from here on the harness's and the program's X calls
    // are made on a server that has answered, and a server that stops answering is told.
    // Its thread starts once the desktop's programs are started.
    QString refused;
    xcb_connection_t* watched = answeredConnection(display, d.server, refused);
    if (!watched) {
        stopXDesktop();
        d.missing = d.fault = refused;
        return;
    }
    auto dropWatched = qScopeGuard([&] {
        if (watched) xcb_disconnect(watched);
    });
    // The window manager with its own settings as shipped (an empty configuration
    // folder) and a home of its own.
    const std::string home = d.folder + "/home", runtime = d.folder + "/run";
    for (const std::string& made : {home, home + "/.config", runtime}) ::mkdir(made.c_str(), 0700);
    std::vector<std::string> env{"DISPLAY=" + display,
                                 "GSETTINGS_BACKEND=memory",
                                 "NO_AT_BRIDGE=1",
                                 "HOME=" + home,
                                 "XDG_CONFIG_HOME=" + home + "/.config",
                                 "XDG_CACHE_HOME=" + home + "/.cache",
                                 "XDG_DATA_HOME=" + home + "/.local/share",
                                 "XDG_STATE_HOME=" + home + "/.local/state",
                                 "XDG_RUNTIME_DIR=" + runtime};
    std::vector<std::string> args{wm.toStdString()};
    if (needsBus) {
        // The bus listens on an abstract socket, named after the desktop's folder: a socket
        // file's path is limited to 107 bytes, which a long temporary folder's exceeds, and
        // a killed bus would leave its file behind.
        const std::string conf = d.folder + "/bus.conf";
        const std::string address = "unix:abstract=" + d.folder.substr(d.folder.rfind('/') + 1) + "-" +
                                    std::to_string(::getpid()) + "-bus";
        QFile bus(QString::fromStdString(conf));
        const bool written = bus.open(QIODevice::WriteOnly) &&
                             bus.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>)" + QByteArray::fromStdString(address) + R"(</listen>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)") > 0 && bus.flush();
        bus.close();
        if (!written || ::pipe(pipeFds) != 0) {
            const QString why = QStringLiteral("the harness could not write the session bus's configuration %1: %2")
                                    .arg(bus.fileName(), bus.errorString());
            stopXDesktop();
            d.missing = d.fault = why;
            return;
        }
        // Started by the harness, not by dbus-run-session: its failure is told as its own,
        // and what it starts on demand (xfconfd) is kept with it.
        d.bus = startKept(program("dbus-daemon",
                                  {"dbus-daemon", "--config-file=" + conf, "--nofork",
                                   "--print-address=" + std::to_string(pipeFds[1])},
                                  env, pipeFds[1]));
        ::close(pipeFds[1]);
        const std::string told = firstLine(
            pipeFds[0], d.bus,
            QStringLiteral("the session bus (dbus-daemon, its keeper process %1) has not told its address").arg(d.bus));
        if (told.empty() || !keptRuns(d.bus)) {
            const QString why = endedBefore(QStringLiteral("the session bus (dbus-daemon)"), d.bus,
                                            QStringLiteral("before it took connections"));
            stopXDesktop();
            d.missing = d.fault = why;
            return;
        }
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + told);
        args.insert(args.end(), {"--compositor=off", "--sm-client-disable"});
    }
    if (wm == "metacity") args.insert(args.end(), {"--sm-disable", "--compositor=none"});
    if (!log.empty()) {
        if (wm == "openbox") args.insert(args.end(), {"--debug", "--debug-focus"});
        // Metacity's debugging output, by topic (focus, events, window state, ...): all.
        if (wm == "metacity") env.push_back("META_DEBUG=all");
        // xfwm4 as Debian builds it has no debugging output (its build for debugging
        // writes it into a file of its own): its output and GLib's debugging messages.
        if (wm == "xfwm4") env.push_back("G_MESSAGES_DEBUG=all");
    }
    if (!noWindowManager) d.windowManager = startKept(program(wm.toStdString(), args, env, -1));
    d.watch = ServerWatch::start(std::exchange(watched, nullptr),
                                 QStringLiteral("Xvfb (display %1, its keeper process %2)")
                                     .arg(QString::fromStdString(display))
                                     .arg(d.server));
    d.watcher = ::getpid();
    if (!d.watch) {
        stopXDesktop();
        d.missing = d.fault = QStringLiteral("the harness has no pipe for its watch of the X server");
        return;
    }
    if (!noWindowManager) {
        if (const QString why = windowManagerUp(display, d.windowManager, d.wm); !why.isEmpty()) {
            stopXDesktop();
            d.missing = d.fault = why;
            return;
        }
    }
    // No window of the program's before the window manager has finished starting.
    if (const QString fault = showsAWindow(display, d.windowManager); !fault.isEmpty()) {
        stopXDesktop();
        d.missing = d.fault = fault;
        return;
    }
    std::atexit(stopAtExit);
    d.missing.clear();
    qputenv("DISPLAY", QByteArray::fromStdString(display));
    qputenv("QT_QPA_PLATFORM", "xcb");
}

void stopXDesktop() {
    Desktop& d = desk();
    // A process forked from the one that watches has no such thread to end.
    if (d.watcher == ::getpid()) d.watch.reset();
    else (void)d.watch.release();
    endKept(d.windowManager);
    endKept(d.bus);
    endKept(d.server);
    if (!d.folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(d.folder, ignored);
        d.folder.clear();
    }
}

QString xDesktopMissing() { return desk().missing; }
QString xDesktopFault() { return desk().fault; }
QString xWindowManager() { return desk().wm; }

// ---------------------------------------------------------------- the person

// Sees the program read a message of the person's: the X server hands a client the
// events meant for it in the order they came about, and the program handles them in that
// order, so by then it has handled everything sent to it before the message.
struct ReadMark : QAbstractNativeEventFilter {
    xcb_atom_t type = XCB_ATOM_NONE;
    quint32 read = 0;  // the number of the last message read
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if (eventType != "xcb_generic_event_t" || (e->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
        if (m->type != type) return false;
        read = m->data.data32[0];
        return true;
    }
};

struct XPerson::Impl {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t active = 0, requestExtents = 0, frameExtents = 0, netName = 0, utf8 = 0, clock = 0;
    xcb_window_t probe = 0;  // asks the window manager its question (settle), tells the time
    xcb_window_t other = 0;
    std::vector<xcb_keysym_t> keysyms;
    int keysymsPerCode = 0;
    xcb_keycode_t minCode = 0;
    bool windowManager = true;
    ReadMark mark;
    quint32 marksSent = 0;
    QElapsedTimer lastTitleClick;  // since the person last clicked a title bar

    xcb_keycode_t codeOf(quint32 keysym) const {
        for (size_t i = 0; i < keysyms.size(); ++i)
            if (keysyms[i] == keysym) return static_cast<xcb_keycode_t>(minCode + i / keysymsPerCode);
        return 0;
    }

    // The next event on the person's connection that `wanted` takes, handling the
    // program's events meanwhile; the others are dropped. Null after the limit.
    template <typename F>
    xcb_generic_event_t* nextEvent(F wanted, int limitMs) const {
        QDeadlineTimer limit(limitMs);
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                if (wanted(e)) return e;
                std::free(e);
            }
            if (limit.hasExpired() || xcb_connection_has_error(c)) return nullptr;
            QTest::qWait(5);
        }
    }

    // The X server's time now: that of a change it reports, made for the purpose.
    xcb_timestamp_t serverTime() const {
        xcb_change_property(c, XCB_PROP_MODE_APPEND, probe, clock, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(c);
        xcb_generic_event_t* e = nextEvent(
            [this](xcb_generic_event_t* e) {
                const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                return (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && p->window == probe && p->atom == clock;
            },
            60000);
        const xcb_timestamp_t t = e ? reinterpret_cast<const xcb_property_notify_event_t*>(e)->time : XCB_CURRENT_TIME;
        std::free(e);
        return t;
    }

    // A pager's request to the window manager for `window`: the person's choice in a
    // taskbar. It carries the time of the choice, now: a window manager weighs a request
    // without one against what happened last. False when the X server did not tell the time.
    bool pick(xcb_window_t window) const {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = window;
        e.type = active;
        e.data.data32[0] = 2;  // from a pager
        e.data.data32[1] = serverTime();
        if (e.data.data32[1] == XCB_CURRENT_TIME) return false;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&e));
        xcb_flush(c);
        return true;
    }

    // Waits until the program has handled what the X server sent it before now (the
    // person's clicks and keys among it): a message sent now to a window of the program
    // has been read. False after the limit.
    bool programHasRead(const QDeadlineTimer& limit) {
        xcb_window_t to = XCB_NONE;
        for (QWindow* w : QGuiApplication::allWindows())
            if (w->handle() && (!to || w->isVisible())) to = static_cast<xcb_window_t>(w->winId());
        if (!to) return true;  // no window of the program: nothing of the person's reaches it
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = to;
        e.type = mark.type;
        e.data.data32[0] = ++marksSent;
        // With no event mask the server gives it to the client that made the window.
        xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(c);
        while (mark.read != marksSent) {
            if (limit.hasExpired()) return false;
            QTest::qWait(5);
        }
        return true;
    }

    // Where a window lies on the screen (empty when the X server tells nothing of it).
    QRect placeOf(xcb_window_t w) const {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
        const QRect r = g && t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
        std::free(g);
        std::free(t);
        return r;
    }

    // The top-level window the X server has at a point of the screen: the highest one there.
    xcb_window_t topAt(QPoint at) const {
        xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, root, root, static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y())),
            nullptr);
        const xcb_window_t child = r ? r->child : XCB_NONE;
        std::free(r);
        return child;
    }

    // The window of a top level (a child of the root) that `w` lies in.
    xcb_window_t topLevelOf(xcb_window_t w) const {
        for (int depth = 0; depth < 64 && w != XCB_NONE && w != root; ++depth) {
            xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
            if (!t) return XCB_NONE;
            const xcb_window_t parent = t->parent;
            std::free(t);
            if (parent == root) return w;
            w = parent;
        }
        return XCB_NONE;
    }
};

XPerson::XPerson() : d(std::make_unique<Impl>()) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    int screen = 0;
    d->c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(d->c)) {
        xcb_disconnect(d->c);
        d->c = nullptr;
        return;
    }
    const xcb_setup_t* setup = xcb_get_setup(d->c);
    xcb_screen_t* s = xcb_setup_roots_iterator(setup).data;
    d->root = s->root;
    d->active = atom(d->c, "_NET_ACTIVE_WINDOW");
    d->requestExtents = atom(d->c, "_NET_REQUEST_FRAME_EXTENTS");
    d->frameExtents = atom(d->c, "_NET_FRAME_EXTENTS");
    d->netName = atom(d->c, "_NET_WM_NAME");
    d->utf8 = atom(d->c, "UTF8_STRING");
    d->clock = atom(d->c, "VARLO_TEST_CLOCK");
    d->mark.type = atom(d->c, "VARLO_TEST_READ_MARK");
    qApp->installNativeEventFilter(&d->mark);
    d->windowManager = xWindowManager() != QLatin1String("none");
    d->minCode = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    if (xcb_get_keyboard_mapping_reply_t* m = xcb_get_keyboard_mapping_reply(
            d->c, xcb_get_keyboard_mapping(d->c, setup->min_keycode, count), nullptr)) {
        const xcb_keysym_t* k = xcb_get_keyboard_mapping_keysyms(m);
        d->keysyms.assign(k, k + xcb_get_keyboard_mapping_keysyms_length(m));
        d->keysymsPerCode = m->keysyms_per_keycode;
        std::free(m);
    }
    XRecordLog::setHarness(setup->resource_id_base);
    d->probe = xcb_generate_id(d->c);
    const uint32_t probeEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(d->c, XCB_COPY_FROM_PARENT, d->probe, d->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_EVENT_MASK, &probeEvents);
    xcb_flush(d->c);
}

XPerson::~XPerson() {
    if (d->c) XRecordLog::setHarness(0);
    if (qApp) qApp->removeNativeEventFilter(&d->mark);
    if (d->c) xcb_disconnect(d->c);
}

bool XPerson::isReady() const { return d->c && d->keysymsPerCode > 0; }

bool XPerson::hasWindowManager() const { return d->windowManager; }

quint32 XPerson::activeWindow() const {
    if (!d->c) return 0;
    if (!d->windowManager) return d->topLevelOf(inputFocus());
    quint32 w = 0;
    return property32(d->c, d->root, d->active, XCB_ATOM_WINDOW, w) ? w : 0;
}

quint32 XPerson::inputFocus() const {
    if (!d->c) return 0;
    xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(d->c, xcb_get_input_focus(d->c), nullptr);
    const quint32 w = f ? f->focus : 0;
    std::free(f);
    return w;
}

quint32 XPerson::topLevelOf(quint32 window) const { return d->c ? d->topLevelOf(window) : 0; }

quint32 XPerson::windowManagerWindow() const {
    quint32 w = 0;
    return d->c && d->windowManager && property32(d->c, d->root, atom(d->c, "_NET_SUPPORTING_WM_CHECK"),
                                                  XCB_ATOM_WINDOW, w)
               ? w
               : 0;
}

bool XPerson::waitUntilActive(quint32 window, int limitMs) const {
    QDeadlineTimer limit(limitMs);
    while (activeWindow() != window) {
        if (limit.hasExpired()) return false;
        QTest::qWait(10);
    }
    return true;
}

bool XPerson::waitUntilActive(const QWidget* window, int limitMs) const {
    return window && waitUntilActive(static_cast<quint32>(window->window()->winId()), limitMs);
}

bool XPerson::activate(const QWidget* window, int limitMs) const {
    if (!d->c || !window) return false;
    QDeadlineTimer limit(limitMs);
    // The program may close the window meanwhile (a main window closes its information
    // window when the person comes back to it): then it was not activated.
    const QPointer<const QWidget> top = window->window();
    // Mapped first: a window manager activates only a window it has taken in.
    while (top && !(top->windowHandle() && top->windowHandle()->isExposed())) {
        if (limit.hasExpired()) return false;
        QTest::qWait(10);
    }
    if (!top ||
        !activate(static_cast<quint32>(top->winId()), static_cast<int>(std::max<qint64>(1, limit.remainingTime()))))
        return false;
    // The person sees the window active once the program has taken in its activation
    // (and shows it so), and goes on from there.
    while (top && !top->isActiveWindow()) {
        if (limit.hasExpired()) return false;
        QTest::qWait(10);
    }
    return !top.isNull();
}

bool XPerson::activate(quint32 window, int limitMs) const {
    if (!d->c || !window) return false;
    QDeadlineTimer limit(limitMs);
    if (!d->windowManager) {
        // Nobody hands the keyboard over: the person clicks the window, and its program
        // takes the keyboard on the click.
        const QPoint at = uncovered(window);
        if (at.isNull()) return false;
        click(at);
        return waitUntilActive(window, static_cast<int>(std::max<qint64>(1, limit.remainingTime())));
    }
    // One request, as one choice; a window manager that does not grant it has refused the
    // person.
    if (!d->pick(window)) return false;
    return waitUntilActive(window, static_cast<int>(std::max<qint64>(1, limit.remainingTime())));
}

void XPerson::key(quint32 keysym) const {
    const xcb_keycode_t code = d->codeOf(keysym);
    if (!d->c || !code) return;
    xcb_test_fake_input(d->c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(d->c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(d->c);
}

void XPerson::key(quint32 held, quint32 keysym) const {
    const xcb_keycode_t modifier = d->codeOf(held), code = d->codeOf(keysym);
    if (!d->c || !modifier || !code) return;
    xcb_test_fake_input(d->c, XCB_KEY_PRESS, modifier, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(d->c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(d->c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(d->c, XCB_KEY_RELEASE, modifier, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(d->c);
}

void XPerson::keySentBySomeoneElse(const QWidget* window, quint32 keysym, quint32 time) const {
    const xcb_keycode_t code = d->codeOf(keysym);
    if (!d->c || !code || !window) return;
    const auto to = static_cast<xcb_window_t>(window->window()->winId());
    for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
        xcb_key_press_event_t k{};
        k.response_type = type;
        k.detail = code;
        k.time = time;
        k.root = d->root;
        k.event = to;
        k.same_screen = 1;
        xcb_send_event(d->c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&k));
    }
    xcb_flush(d->c);
}

void XPerson::type(const QString& text) const {
    for (const QChar ch : text) key(ch.unicode());
}

void XPerson::click(const QPoint& at) const {
    if (!d->c) return;
    xcb_test_fake_input(d->c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, d->root, static_cast<int16_t>(at.x()),
                        static_cast<int16_t>(at.y()), 0);
    xcb_test_fake_input(d->c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(d->c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(d->c);
}

bool XPerson::clickTitleBar(const QWidget* window) const {
    if (!d->c || !window || !d->windowManager) return false;
    const auto client = static_cast<xcb_window_t>(window->window()->winId());
    const xcb_window_t frame = d->topLevelOf(client);
    if (!frame || frame == client) return false;
    const QRect outer = d->placeOf(frame), inner = d->placeOf(client);
    if (outer.isEmpty() || inner.isEmpty() || inner.top() - outer.top() < 6) return false;
    // The title's middle: the window's menu and its buttons lie at the ends of the bar.
    const QPoint at(outer.center().x(), (outer.top() + inner.top()) / 2);
    if (d->topAt(at) != frame) return false;
    // One click, as the person means it: two on a title bar within a window manager's
    // double-click time (250 ms for xfwm4, 500 for openbox) are a double click, which
    // maximises or shades the window instead of activating it.
    constexpr qint64 kOneClickApartMs = 700;
    if (d->lastTitleClick.isValid() && d->lastTitleClick.elapsed() < kOneClickApartMs)
        QTest::qWait(static_cast<int>(kOneClickApartMs - d->lastTitleClick.elapsed()));
    click(at);
    d->lastTitleClick.start();
    return true;
}

bool XPerson::pickInTaskbar(const QWidget* window) const {
    return d->c && window && d->windowManager && d->pick(static_cast<xcb_window_t>(window->window()->winId()));
}

void XPerson::switchWithKeyboard(int tabs) const {
    const xcb_keycode_t alt = d->codeOf(0xffe9), tab = d->codeOf(0xff09);  // Alt_L, Tab
    if (!d->c || !alt || !tab) return;
    xcb_test_fake_input(d->c, XCB_KEY_PRESS, alt, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (int i = 0; i < tabs; ++i) {
        xcb_test_fake_input(d->c, XCB_KEY_PRESS, tab, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(d->c, XCB_KEY_RELEASE, tab, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    // Alt is let go once the window manager has taken the switch in, as a person's hand
    // does: one that is still setting its switch up when Alt comes up ends it only at the
    // next key, and takes that key.
    xcb_flush(d->c);
    settle();
    xcb_test_fake_input(d->c, XCB_KEY_RELEASE, alt, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(d->c);
}

QPoint XPerson::uncovered(const QWidget* window) const {
    return window ? uncovered(static_cast<quint32>(window->window()->winId())) : QPoint();
}

QPoint XPerson::uncovered(quint32 window) const {
    if (!d->c || !window) return {};
    const QRect inside = d->placeOf(window);
    const quint32 top = topLevelOf(window);
    if (inside.isEmpty() || !top) return {};
    for (int y = inside.top() + 8; y < inside.bottom() - 8; y += 8)
        for (int x = inside.left() + 8; x < inside.right() - 8; x += 16)
            if (d->topAt(QPoint(x, y)) == top) return QPoint(x, y);
    return {};
}

bool XPerson::settle(int limitMs) const {
    if (!d->c) return false;
    QDeadlineTimer limit(limitMs);
    for (int round = 0; round < 2; ++round) {
        // Without a window manager the program acts on the person's clicks itself (it
        // takes the keyboard for the window clicked): it has read them first.
        if (!d->windowManager && !d->programHasRead(limit)) return false;
        // What the program asked for reaches the X server first: its events handled,
        // its requests sent and answered.
        QCoreApplication::processEvents();
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t* qt = x11->connection();
            std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
        }
        if (!d->windowManager) {
            QCoreApplication::processEvents();
            continue;
        }
        xcb_delete_property(d->c, d->probe, d->frameExtents);
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = d->probe;
        e.type = d->requestExtents;
        xcb_send_event(d->c, 0, d->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&e));
        xcb_flush(d->c);
        quint32 left = 0;
        while (!property32(d->c, d->probe, d->frameExtents, XCB_ATOM_CARDINAL, left)) {
            if (limit.hasExpired()) return false;
            QTest::qWait(5);
        }
    }
    QCoreApplication::processEvents();
    return true;
}

quint32 XPerson::otherProgram(const QRect& place) {
    if (!d->c) return 0;
    if (d->other) return d->other;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(d->c)).data;
    d->other = xcb_generate_id(d->c);
    // Its clicks are seen: without a window manager it takes the keyboard on them.
    const uint32_t values[] = {s->white_pixel, XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(d->c, XCB_COPY_FROM_PARENT, d->other, d->root, static_cast<int16_t>(place.x()),
                      static_cast<int16_t>(place.y()), static_cast<uint16_t>(place.width()),
                      static_cast<uint16_t>(place.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const QByteArray name = QStringLiteral("他のプログラム").toUtf8();
    xcb_change_property(d->c, XCB_PROP_MODE_REPLACE, d->other, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 5, "other");
    xcb_change_property(d->c, XCB_PROP_MODE_REPLACE, d->other, d->netName, d->utf8, 8, name.size(), name.constData());
    static const char wmClass[] = "other\0Other";
    xcb_change_property(d->c, XCB_PROP_MODE_REPLACE, d->other, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof wmClass, wmClass);
    // It takes the keyboard when the window manager gives it the activation.
    const uint32_t hints[9] = {1 /* InputHint */, 1 /* input */, 0, 0, 0, 0, 0, 0, 0};
    xcb_change_property(d->c, XCB_PROP_MODE_REPLACE, d->other, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    // Placed where asked, as a program that remembers its place asks.
    uint32_t sizeHints[18] = {};
    sizeHints[0] = 1 | 2;  // USPosition, USSize
    sizeHints[1] = static_cast<uint32_t>(place.x());
    sizeHints[2] = static_cast<uint32_t>(place.y());
    sizeHints[3] = static_cast<uint32_t>(place.width());
    sizeHints[4] = static_cast<uint32_t>(place.height());
    xcb_change_property(d->c, XCB_PROP_MODE_REPLACE, d->other, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, 18, sizeHints);
    xcb_map_window(d->c, d->other);
    xcb_flush(d->c);
    // Taken in and shown, as the person sees it come: the window manager gives it its
    // WM_STATE and maps it (metacity maps a window it took in later, when it is idle, and
    // gives it the keyboard then); without one, it is there once the server shows it.
    const xcb_atom_t wmState = atom(d->c, "WM_STATE");
    QDeadlineTimer limit(60000);
    quint32 state = 0;
    auto shown = [this] {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(d->c, xcb_get_window_attributes(d->c, d->other), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return viewable;
    };
    while (!((!d->windowManager || property32(d->c, d->other, wmState, wmState, state)) && shown())) {
        if (limit.hasExpired()) return 0;
        QTest::qWait(10);
    }
    // What the window manager does with a window it maps (give it the keyboard) is done
    // before the person goes on.
    return settle(static_cast<int>(std::max<qint64>(1, limit.remainingTime()))) ? d->other : 0;
}

quint32 XPerson::otherProgramChild() {
    if (!d->c || !d->other) return 0;
    static xcb_window_t child = 0;
    if (child) return child;
    child = xcb_generate_id(d->c);
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(d->c)).data;
    xcb_create_window(d->c, XCB_COPY_FROM_PARENT, child, d->other, 10, 10, 50, 30, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      s->root_visual, 0, nullptr);
    xcb_map_window(d->c, child);
    std::free(xcb_get_input_focus_reply(d->c, xcb_get_input_focus(d->c), nullptr));
    return child;
}

bool XPerson::switchToOtherProgram() {
    if (!d->c || !d->other) return false;
    const QRect place = otherProgramPlace();
    // Drops what came before the click.
    while (xcb_generic_event_t* e = xcb_poll_for_event(d->c)) std::free(e);
    click(place.center());
    if (d->windowManager) return true;  // it gives the other program the keyboard
    xcb_generic_event_t* e = d->nextEvent(
        [this](xcb_generic_event_t* e) {
            return (e->response_type & 0x7f) == XCB_BUTTON_PRESS &&
                   reinterpret_cast<const xcb_button_press_event_t*>(e)->event == d->other;
        },
        60000);
    if (!e) return false;
    const xcb_timestamp_t time = reinterpret_cast<const xcb_button_press_event_t*>(e)->time;
    std::free(e);
    xcb_set_input_focus(d->c, XCB_INPUT_FOCUS_POINTER_ROOT, d->other, time);
    xcb_flush(d->c);
    return true;
}

QRect XPerson::otherProgramPlace() const {
    if (!d->c || !d->other) return {};
    return d->placeOf(d->other);
}

}  // namespace testsupport
