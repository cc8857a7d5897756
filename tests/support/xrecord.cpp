/*
 * Records, through the X server's RECORD extension, the requests and presses that bear on who has
 * the keyboard, and turns those it recognizes into XRecordEntry values. Constructing a log opens
 * two connections: one sets the recording up and ends it, the other carries the recorded data to a
 * reader thread. That thread splits each answer into protocol elements, decodes them by byte
 * offset and appends entries under a lock. The constructor returns once recording has begun or
 * could not begin; stop() ends it, joins the thread and hands back the list.
 */
#include "support/xrecord.h"

#include <QGuiApplication>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <xcb/record.h>
#include <xcb/xcb.h>

namespace testsupport {

namespace {
// The atom is created if the server does not know it yet, so XCB_ATOM_NONE comes back only when
// the request itself failed.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
}

// Copied bytewise because recorded data need not be aligned for a quint32; the value is taken in
// this machine's byte order.
quint32 u32(const uint8_t* p) {
    quint32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// The client that made a window: the resource-id base its ids share.
quint32 baseOf(quint32 id, quint32 mask) { return id & ~mask; }

// Core protocol opcodes. kReparentWindow to kUnmapWindow is asked for as one range, 7 to 10, so
// opcode 9 arrives too and request() drops it.
constexpr uint8_t kSendEvent = 25, kSetInputFocus = 42, kChangeProperty = 18, kReparentWindow = 7, kMapWindow = 8,
                  kUnmapWindow = 10;
constexpr uint8_t kStartOfData = 4, kEndOfData = 5, kFromServer = 0, kFromClient = 1;
}  // namespace

struct XRecordLog::Impl {
    xcb_connection_t* control = nullptr;
    // Given over to the stream of answers once the context is enabled, which is why disabling must
    // come over `control`.
    xcb_connection_t* data = nullptr;
    xcb_record_context_t context = 0;
    std::thread reader;
    // Guards `entries`, `started` and `ended`, which the reader thread writes. `running` needs no
    // lock, as the reader never touches it.
    std::mutex lock;
    QList<XRecordEntry> entries;
    // A base of 0 means that client is not known, and whoIs() then matches nobody to it.
    quint32 mask = 0, programBase = 0, windowManagerBase = 0, harnessBase = 0;
    xcb_atom_t active = XCB_ATOM_NONE, userTime = XCB_ATOM_NONE, wmState = XCB_ATOM_NONE;
    xcb_atom_t protocols = XCB_ATOM_NONE, takeFocus = XCB_ATOM_NONE;
    xcb_window_t root = XCB_NONE;
    bool running = false;
    // Recording has begun: the X server's first answer to the enabling (start of data) has
    // come, or the enabling failed (`ended` without it).
    std::condition_variable startOrEnd;
    bool started = false, ended = false;

    XRecordEntry::Who whoIs(quint32 base) const {
        if (programBase && base == programBase) return XRecordEntry::Program;
        if (windowManagerBase && base == windowManagerBase) return XRecordEntry::WindowManager;
        if (harnessBase && base == harnessBase) return XRecordEntry::Harness;
        return XRecordEntry::SomeoneElse;
    }

    // A request of a client, as the server handled it.
    void request(quint32 base, quint32 at, const uint8_t* r, size_t size) {
        XRecordEntry e;
        e.who = whoIs(base);
        e.serverTime = at;
        // Each branch checks the size before reading its fields, which start after the 4-byte
        // request header: here the window at byte 4 and the time at byte 8.
        if (r[0] == kSetInputFocus && size >= 12) {
            e.kind = XRecordEntry::Focus;
            e.window = u32(r + 4);
            e.time = u32(r + 8);
        } else if ((r[0] == kMapWindow || r[0] == kUnmapWindow) && size >= 8) {
            e.kind = r[0] == kMapWindow ? XRecordEntry::Map : XRecordEntry::Unmap;
            e.window = u32(r + 4);
        } else if (r[0] == kReparentWindow && size >= 12) {
            // `time` holds the new parent window here, not a time; describe() prints it in
            // hexadecimal for that reason.
            e.kind = XRecordEntry::Reparent;
            e.window = u32(r + 4);
            e.time = u32(r + 8);
        } else if (r[0] == kSendEvent && size >= 44 && (r[12] & 0x7f) == XCB_UNMAP_NOTIFY) {
            // The event inside a SendEvent starts at byte 12 and is 32 bytes long, hence 44. The
            // mask takes off the bit that marks an event as sent. `source` 1 tells this notice
            // from a real UnmapWindow request.
            e.kind = XRecordEntry::Unmap;
            e.window = u32(r + 12 + 8);
            e.source = 1;
        } else if (r[0] == kSendEvent && size >= 44) {
            const uint8_t* ev = r + 12;
            if ((ev[0] & 0x7f) != XCB_CLIENT_MESSAGE) return;
            // Within a client message the window is at byte 4, the message type at 8 and the data
            // from 12: for this protocol first the atom, then the time.
            if (u32(ev + 8) == protocols && protocols != XCB_ATOM_NONE && u32(ev + 12) == takeFocus) {
                e.kind = XRecordEntry::TakeFocus;
                e.window = u32(ev + 4);
                e.time = u32(ev + 16);
            } else if (u32(ev + 8) == active) {
                e.kind = XRecordEntry::Activate;
                e.window = u32(ev + 4);
                e.source = u32(ev + 12);
                e.time = u32(ev + 16);
                // A pager's request is the person's choice, whichever client sends it.
                if (e.source == 2 && e.who != XRecordEntry::Program && e.who != XRecordEntry::WindowManager)
                    e.who = XRecordEntry::Person;
            } else {
                return;
            }
        } else if (r[0] == kChangeProperty && size >= 28) {
            // The length counts values, not bytes. Only the first value, at byte 24, is looked at,
            // and a change that writes none is passed over.
            const quint32 window = u32(r + 4), property = u32(r + 8), length = u32(r + 20);
            if (length < 1 || size < 28) return;
            const quint32 value = u32(r + 24);
            if (property == userTime) {
                e.kind = XRecordEntry::UserTime;
                e.window = window;
                e.time = value;
            } else if (property == active && window == root) {
                // The window is the property's value, not the root it is written on, so 0 here
                // means that no window is recorded as active.
                e.kind = XRecordEntry::Record;
                e.window = value;
            } else if (property == wmState && wmState != XCB_ATOM_NONE) {
                // `time` holds the state's number here, as describe() shows it.
                e.kind = XRecordEntry::State;
                e.window = window;
                e.time = value;
            } else {
                return;
            }
        } else {
            return;
        }
        // The window manager's doings with windows of its own (its frames' parts) tell
        // nothing of who has the keyboard.
        if ((e.kind == XRecordEntry::Map || e.kind == XRecordEntry::Unmap || e.kind == XRecordEntry::Reparent) &&
            e.who == XRecordEntry::WindowManager && baseOf(e.window, mask) == windowManagerBase)
            return;
        // Tells who made the window, whoever sent the request. With a mask of 0x1fffff, window
        // 0x40000a has the base 0x400000, and that is compared with the program's.
        e.programsWindow = programBase && baseOf(e.window, mask) == programBase;
        std::lock_guard<std::mutex> g(lock);
        entries << e;
    }

    // A device event, as the server made it.
    void deviceEvent(quint32 at, const uint8_t* ev) {
        const uint8_t type = ev[0] & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_BUTTON_PRESS) return;
        XRecordEntry e;
        e.kind = type == XCB_KEY_PRESS ? XRecordEntry::Key : XRecordEntry::Button;
        e.who = XRecordEntry::Person;
        e.serverTime = at;
        e.time = u32(ev + 4);
        e.window = u32(ev + 12);
        std::lock_guard<std::mutex> g(lock);
        entries << e;
    }

    // Runs on the reader thread. One enabling request is answered many times, so the same cookie
    // is asked again until the end of data, or until no answer comes.
    void read(xcb_record_enable_context_cookie_t cookie) {
        // The flag is set under the lock, so that start() cannot miss the change between testing
        // its condition and going to sleep.
        auto tell = [this](bool end) {
            std::lock_guard<std::mutex> g(lock);
            (end ? ended : started) = true;
            startOrEnd.notify_all();
        };
        for (;;) {
            xcb_record_enable_context_reply_t* r = xcb_record_enable_context_reply(data, cookie, nullptr);
            if (!r) break;
            const uint8_t category = r->category;
            if (category == kStartOfData) tell(false);
            if (category == kFromClient || category == kFromServer) {
                // Whether a time stands before each element is told by a separate header bit for
                // each direction.
                const bool timed = (r->element_header & (category == kFromClient ? XCB_RECORD_H_TYPE_FROM_CLIENT_TIME
                                                                                  : XCB_RECORD_H_TYPE_FROM_SERVER_TIME)) != 0;
                // A negative length is raised to 0 first, as the cast to size_t would turn it into
                // a huge one.
                elements(category, r->xid_base, r->server_time, timed, xcb_record_enable_context_data(r),
                         static_cast<size_t>(std::max(0, xcb_record_enable_context_data_length(r))));
            }
            std::free(r);
            if (category == kEndOfData) break;
        }
        // Told on a failed enabling as well; otherwise start() would wait forever.
        tell(true);
    }

    // The protocol elements of one client and category in an answer of the X server's (n
    // bytes at p), each after its time where the answer says so.
    void elements(uint8_t category, quint32 base, quint32 serverTime, bool timed, const uint8_t* p, size_t n) {
        const size_t head = timed ? 4 : 0;
        // At least four bytes past the time must be there, because the length of a request is read
        // from its bytes 2 and 3.
        for (size_t at = 0; at + head + 4 <= n;) {
            const quint32 time = timed ? u32(p + at) : serverTime;
            const uint8_t* e = p + at + head;
            size_t length = 32;  // an event
            if (category == kFromClient) {
                // The length is in words of four bytes: bytes 3 and 0 give 12, a SetInputFocus.
                // With a time before it, the walk then moves on by 16.
                length = 4u * (static_cast<size_t>(e[2]) | static_cast<size_t>(e[3]) << 8);
                // A big request (BIG-REQUESTS): its length in words follows the header.
                if (length == 0 && at + head + 8 <= n) length = 4u * static_cast<size_t>(u32(e + 4));
                if (length < 4) return;  // out of form: nothing more of it can be read
            }
            // An element cut short at the end of the data is dropped rather than read past the
            // buffer.
            if (at + head + length > n) return;
            // In a big request the extra length word moves the fields four bytes on, so
            // request()'s offsets would not fit it.
            if (category == kFromServer) deviceEvent(time, e);
            else if ((e[2] | e[3]) != 0) request(base, time, e, length);  // nothing of ours is that big
            at += head + length;
        }
    }
};

namespace {
quint32& harnessConnection() {
    static quint32 base = 0;
    return base;
}
}  // namespace

// Takes effect for logs made afterwards with the default constructor, which reads the value once.
// It may be any id of that connection, as start() cuts it down to the base.
void XRecordLog::setHarness(quint32 base) { harnessConnection() = base; }

// Without an application on X11 nothing is opened: isRecording() is false, and stop() returns an
// empty list.
XRecordLog::XRecordLog() : d(std::make_unique<Impl>()) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return;
    d->programBase = xcb_get_setup(x11->connection())->resource_id_base;
    d->harnessBase = harnessConnection();
    start(nullptr);
}

// The program's base stays 0 here, so no entry is put down to the program.
XRecordLog::XRecordLog(const std::string& display, quint32 harness) : d(std::make_unique<Impl>()) {
    d->harnessBase = harness;
    start(display.c_str());
}

void XRecordLog::start(const char* display) {
    d->control = xcb_connect(display, nullptr);
    d->data = xcb_connect(display, nullptr);
    // xcb_connect() gives an object even on failure, so the error has to be asked for; the
    // destructor disconnects both in either case.
    if (xcb_connection_has_error(d->control) || xcb_connection_has_error(d->data)) return;
    const xcb_setup_t* setup = xcb_get_setup(d->control);
    d->mask = setup->resource_id_mask;
    d->harnessBase = baseOf(d->harnessBase, d->mask);
    d->root = xcb_setup_roots_iterator(setup).data->root;
    d->active = internAtom(d->control, "_NET_ACTIVE_WINDOW");
    d->protocols = internAtom(d->control, "WM_PROTOCOLS");
    d->takeFocus = internAtom(d->control, "WM_TAKE_FOCUS");
    d->userTime = internAtom(d->control, "_NET_WM_USER_TIME");
    d->wmState = internAtom(d->control, "WM_STATE");
    // Read once, so the window manager must already be running. Otherwise its base stays 0 and its
    // requests count as another client's.
    const xcb_atom_t check = internAtom(d->control, "_NET_SUPPORTING_WM_CHECK");
    if (xcb_get_property_reply_t* p = xcb_get_property_reply(
            d->control, xcb_get_property(d->control, 0, d->root, check, XCB_ATOM_WINDOW, 0, 1), nullptr)) {
        if (p->format == 32 && xcb_get_property_value_length(p) >= 4)
            d->windowManagerBase = baseOf(*static_cast<const quint32*>(xcb_get_property_value(p)), d->mask);
        std::free(p);
    }

    xcb_record_range_t ranges[6] = {};
    ranges[0].core_requests = {kSendEvent, kSendEvent};
    ranges[1].core_requests = {kSetInputFocus, kSetInputFocus};
    ranges[2].core_requests = {kChangeProperty, kChangeProperty};
    ranges[3].core_requests = {kReparentWindow, kUnmapWindow};
    ranges[4].device_events = {XCB_KEY_PRESS, XCB_KEY_PRESS};
    ranges[5].device_events = {XCB_BUTTON_PRESS, XCB_BUTTON_PRESS};
    const xcb_record_client_spec_t all = XCB_RECORD_CS_ALL_CLIENTS;
    d->context = xcb_generate_id(d->control);
    // Waits for the server's verdict: the context is enabled over the other connection, and
    // requests on two connections have no order between them.
    xcb_generic_error_t* error = xcb_request_check(
        d->control, xcb_record_create_context_checked(
                        d->control, d->context,
                        XCB_RECORD_H_TYPE_FROM_SERVER_TIME | XCB_RECORD_H_TYPE_FROM_CLIENT_TIME, 1, 6, &all, ranges));
    if (error) {
        std::free(error);
        d->context = 0;
        return;
    }
    const xcb_record_enable_context_cookie_t cookie = xcb_record_enable_context(d->data, d->context);
    xcb_flush(d->data);
    d->reader = std::thread([this, cookie] { d->read(cookie); });
    // Recording has begun once the X server has sent the start of the data: what any client
    // asks from then on is recorded. An enabling that failed ends the reading instead.
    std::unique_lock<std::mutex> g(d->lock);
    // The condition is tested before sleeping, so an answer that came before this point is not
    // waited for again.
    d->startOrEnd.wait(g, [this] { return d->started || d->ended; });
    d->running = d->started;
    if (!d->running) {
        // stop() joins only while running, so the thread that has ended is joined here; destroying
        // a joinable std::thread terminates the process.
        g.unlock();
        d->reader.join();
    }
}

XRecordLog::~XRecordLog() {
    // The reader must be joined before its connection is closed and Impl is freed.
    stop();
    if (d->control) xcb_disconnect(d->control);
    if (d->data) xcb_disconnect(d->data);
}

bool XRecordLog::isRecording() const { return d->running; }

// May be called again: later calls skip the ending and return the same entries.
QList<XRecordEntry> XRecordLog::stop() {
    if (d->running) {
        // What the program sent before now has been handled.
        if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
            xcb_connection_t* qt = x11->connection();
            std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
        }
        // Disabling makes the server send the end of data on the other connection, on which read()
        // returns.
        xcb_record_disable_context(d->control, d->context);
        xcb_record_free_context(d->control, d->context);
        // The round trip also sends out the two requests before it, which xcb would otherwise keep
        // buffered while join() waited for their effect.
        std::free(xcb_get_input_focus_reply(d->control, xcb_get_input_focus(d->control), nullptr));
        d->reader.join();
        d->running = false;
    }
    std::lock_guard<std::mutex> g(d->lock);
    return d->entries;
}

QString XRecordEntry::describe() const {
    // Indexed by `who`, so the order must follow the values of XRecordEntry::Who.
    static const char* const whom[] = {"the program", "the window manager", "the person", "another client",
                                       "the harness"};
    const QString w = QStringLiteral("0x%1").arg(window, 0, 16);
    QString what;
    switch (kind) {
    case Focus: what = QStringLiteral("SetInputFocus(%1, time %2)").arg(w).arg(time); break;
    case Activate: what = QStringLiteral("_NET_ACTIVE_WINDOW request for %1, source %2, time %3").arg(w).arg(source).arg(time); break;
    case TakeFocus: what = QStringLiteral("WM_TAKE_FOCUS to %1, time %2").arg(w).arg(time); break;
    case UserTime: what = QStringLiteral("_NET_WM_USER_TIME %1 on %2").arg(time).arg(w); break;
    case Record: what = QStringLiteral("records %1 active").arg(w); break;
    case Key: what = QStringLiteral("key press, time %1").arg(time); break;
    case Button: what = QStringLiteral("button press, time %1").arg(time); break;
    case Map: what = QStringLiteral("MapWindow(%1)").arg(w); break;
    case Unmap:
        what = source == 1 ? QStringLiteral("UnmapNotify of %1 sent to the root").arg(w)
                           : QStringLiteral("UnmapWindow(%1)").arg(w);
        break;
    case Reparent: what = QStringLiteral("ReparentWindow(%1 into 0x%2)").arg(w).arg(time, 0, 16); break;
    case State: what = QStringLiteral("WM_STATE %1 on %2").arg(time).arg(w); break;
    }
    // Gives, for example, "5000 the window manager: SetInputFocus(0x40000a, time 4990)": first the
    // server's time, then the time the request itself carried.
    return QStringLiteral("%1 %2: %3").arg(serverTime).arg(QLatin1String(whom[who]), what);
}

QString XRecordLog::describe(const QList<XRecordEntry>& entries) {
    QStringList lines;
    for (const XRecordEntry& e : entries) lines << e.describe();
    return lines.join(QLatin1Char('\n'));
}

}  // namespace testsupport
