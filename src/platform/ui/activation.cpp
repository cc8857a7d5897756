#include "platform/ui/activation.h"

#include "platform/ui/form.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

namespace ui {

namespace {

// X server times run on and wrap around: `a` is later than `b` within half the circle.
bool later(quint32 a, quint32 b) { return static_cast<qint32>(a - b) > 0; }

// What the requests on Qt's connection that move the keyboard are stamped with (see the
// definitions of xcb_send_event, xcb_change_property and xcb_set_input_focus at the end).
struct RequestStamps {
    std::atomic<xcb_connection_t*> qt{nullptr};  // set once the program reads the X server
    xcb_atom_t active = XCB_ATOM_NONE;
    xcb_atom_t userTime = XCB_ATOM_NONE;
    xcb_atom_t protocols = XCB_ATOM_NONE;
    xcb_atom_t takeFocus = XCB_ATOM_NONE;
    // The time of the latest input that may lead the program to move the keyboard (see
    // noteInput), and when the program noted it (on the steady clock, in ms).
    std::atomic<quint32> input{0};
    std::atomic<qint64> inputNotedAt{0};
    // The X server's event Qt is handling now, as handling(): from the event until Qt has
    // handled it (the X server's next event, or the first event of the program's own).
    std::atomic<quint64> handling{0};
    uint8_t xinput = 0;               // the input extension's major opcode (0: none)
    // The sequence number of the program's last request that moves the keyboard. An event
    // carries the number of the last request of the program's the X server had handled when
    // it made it: that of the request itself for what the request brought about, a later
    // one (a request that does nothing is sent right after it) for what came after.
    std::atomic<quint32> lastRequest{0};
    std::atomic<quint64> answers{0};
    // The latest time of the X server's own that the program has read in an event: Qt's
    // clock follows the times of the events it reads (see the native event filter).
    std::atomic<quint32> serverTime{0};
};
RequestStamps& stamps() {
    static RequestStamps s;
    return s;
}

// The time of the last input that may lead the program to move the keyboard (a press of
// the person's, or a title-bar click, a taskbar pick or a switch from the keyboard by which
// the window manager activated a window of the program, of which the program reads no
// press). CurrentTime before the first.
quint32 inputTime() { return stamps().input.load(); }

// Notes an input's time. A press the program reads is the latest input there is: the X
// server hands its events over in the order it made them, so a press comes after all it
// has handed over before. The window manager's activation carries the time of what led to
// it, which may be older than a press read since (it was under way): it counts only when
// later. Times of the X server wrap around, and one more than 24.8 days later compares as
// earlier: an input noted that long ago is no measure.
void noteInput(quint32 time, bool press) {
    constexpr qint64 kComparableMs = qint64(20) * 24 * 3600 * 1000;
    if (time == XCB_CURRENT_TIME) return;
    RequestStamps& st = stamps();
    const qint64 now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const quint32 current = st.input.load();
    if (press || current == XCB_CURRENT_TIME || now - st.inputNotedAt.load() > kComparableMs || later(time, current)) {
        st.input.store(time);
        st.inputNotedAt.store(now);
    }
}

// Where a core event carries a time of the X server's, the byte it begins at; 0 where it
// carries none, or one that another client chose (a SelectionRequest carries the
// requestor's time: see the native event filter).
std::size_t timeAt(uint8_t type) {
    switch (type) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY:
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
    case XCB_SELECTION_CLEAR:
    case XCB_SELECTION_NOTIFY:
        return 4;
    case XCB_PROPERTY_NOTIFY:
        return 12;
    default:
        return 0;
    }
}

std::optional<ActiveRecord>& testRecord() {
    static std::optional<ActiveRecord> r;
    return r;
}

std::optional<InputFocus>& testFocus() {
    static std::optional<InputFocus> f;
    return f;
}

// The program's top-level window whose native window is `id`, shown or not.
QWidget* programWindow(WId id) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->internalWinId() == id) return w;
    return nullptr;
}

ActiveRecord recordOf(QWidget* w) {
    ActiveRecord r;
    if (!w->isVisible()) r.kind = ActiveRecord::Gone;  // hidden: being closed, or closed
    else r.kind = w->isEnabled() ? ActiveRecord::Program : ActiveRecord::Disabled;
    if (r.kind != ActiveRecord::Gone) r.window = w;
    return r;
}

// What Qt is handling: an event of the X server's type `type` that tells of `window` (a map
// of one of the program's windows, a window's focus or its loss, the window manager's
// WM_TAKE_FOCUS, a press of the person's; 0 for any other event).
quint64 handling(uint8_t type, xcb_window_t window) { return (quint64(type) << 32) | window; }

// Qt handles an X event (and asks what it asks in answer, see xcb_send_event) before it
// delivers any event of the program's own: the first one delivered ends that handling (so
// does the X server's next event).
class EventHandled : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        std::atomic<quint64>& handling = stamps().handling;
        if (handling.load(std::memory_order_relaxed) != 0) handling.store(0);
        return QObject::eventFilter(watched, e);
    }
};

// The window manager's record on X11, read on Qt's own connection to the X server.
class X11Record : public QAbstractNativeEventFilter {
public:
    static X11Record* instance() {
        static X11Record* r = make();
        return r;
    }

    ActiveRecord read() const {
        ActiveRecord r;
        if (!windowManager()) return r;  // none runs: what it left on the root is no record
        xcb_get_property_cookie_t c = xcb_get_property(cn_, 0, root_, active_, XCB_ATOM_WINDOW, 0, 1);
        xcb_get_property_reply_t* p = xcb_get_property_reply(cn_, c, nullptr);
        if (!p) return r;
        // No such property: the window manager keeps no record (or there is none).
        const bool kept = p->type == XCB_ATOM_WINDOW && p->format == 32 && xcb_get_property_value_length(p) >= 4;
        const xcb_window_t id = kept ? *static_cast<const xcb_window_t*>(xcb_get_property_value(p)) : 0;
        std::free(p);
        if (!kept) return r;
        if (id == XCB_WINDOW_NONE) {
            r.kind = ActiveRecord::Nobody;
            return r;
        }
        if (QWidget* w = programWindow(id)) return recordOf(w);
        // A window made on the program's connection that the program no longer has.
        if (isProgram(id)) {
            r.kind = ActiveRecord::Gone;
            return r;
        }
        xcb_generic_error_t* error = nullptr;
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(cn_, xcb_get_window_attributes(cn_, id), &error);
        r.kind = a ? ActiveRecord::Other : ActiveRecord::Gone;
        std::free(a);
        std::free(error);
        return r;
    }

    // Where the X server has the input focus. A window that goes while it is looked at
    // gave the focus back to an ancestor (or to nobody): the server is asked again.
    InputFocus readFocus() const {
        for (int attempt = 0; attempt < 3; ++attempt) {
            xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(cn_, xcb_get_input_focus(cn_), nullptr);
            if (!f) return {};
            const xcb_window_t id = f->focus;
            std::free(f);
            if (const std::optional<InputFocus::Kind> kind = focusOwner(id)) return {*kind};
        }
        return {InputFocus::Nobody};
    }

    InputFocus focusOn(xcb_window_t id) const { return {focusOwner(id).value_or(InputFocus::Nobody)}; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        RequestStamps& st = stamps();
        st.handling.store(handlingOf(e));
        // An event another client sent (the X server marks it so) is no press of the
        // person's, whatever it says: its time may be any.
        const bool sent = (e->response_type & 0x80) != 0;
        // Qt takes the times of the events it reads as its clock, and stamps with it what
        // it asks that nothing here stamps: the clipboard's SetSelectionOwner among it. A
        // key another client sent an hour ahead made every later copy one the X server
        // ignores (a time later than its own). So an event another client sent brings no
        // time into the program: it carries the latest of the X server's own read so far,
        // which Qt has already taken. The window manager's WM_TAKE_FOCUS, a client message,
        // keeps its time: it is the activation the program answers.
        if (const std::size_t at = timeAt(e->response_type & 0x7f)) {
            auto* time = static_cast<uint8_t*>(message) + at;
            if (sent) {
                const quint32 server = st.serverTime.load();
                std::memcpy(time, &server, 4);
            } else {
                quint32 t = 0;
                std::memcpy(&t, time, 4);
                noteServerTime(t);
            }
        }
        switch (e->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST: {
            // Another program asks for the clipboard with a time of its own choosing, and Qt
            // takes it as its clock before its clipboard answers: a request stamped an hour
            // ahead made every later copy one the X server ignores. A time later than the
            // latest the program has taken in is made that latest: the clipboard, which
            // refuses only a request from before it owned the selection, answers it as
            // before, and Qt's clock stays the X server's. An earlier time stays as it is.
            auto* r = static_cast<xcb_selection_request_event_t*>(message);
            const quint32 latest = st.serverTime.load();
            if (r->time != XCB_CURRENT_TIME && latest != XCB_CURRENT_TIME && later(r->time, latest)) r->time = latest;
            break;
        }
        case XCB_KEY_PRESS:
            if (!sent) notePress(reinterpret_cast<const xcb_key_press_event_t*>(e)->time);
            break;
        case XCB_BUTTON_PRESS:
            if (!sent) notePress(reinterpret_cast<const xcb_button_press_event_t*>(e)->time);
            break;
        case XCB_CLIENT_MESSAGE: {
            // The window manager gives a window of the program the keyboard (WM_TAKE_FOCUS),
            // with the time of what led to it: the person's click on the window's title bar,
            // a pick in a taskbar, its own switch from the keyboard. What the program asks in
            // answer carries that time.
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
            if (isTakeFocus(e) && isProgram(m->window)) {
                noteInput(m->data.data32[1], false);
                // Qt takes it as its clock too.
                noteServerTime(m->data.data32[1]);
                tellActivated(m->window);
            }
            break;
        }
        case XCB_GE_GENERIC: {
            // The input extension's presses (Qt reads the mouse through it): its device
            // events carry the event type at byte 8 and the time at byte 12.
            const auto* g = reinterpret_cast<const xcb_ge_generic_event_t*>(e);
            const auto* bytes = reinterpret_cast<const uint8_t*>(e);
            if (st.xinput && g->extension == st.xinput && !sent) {
                quint16 evtype = 0;
                quint32 time = 0;
                std::memcpy(&evtype, bytes + 8, 2);
                std::memcpy(&time, bytes + 12, 4);
                noteServerTime(time);
                constexpr quint16 kKeyPress = 2, kButtonPress = 4, kTouchBegin = 18;
                if (evtype == kKeyPress || evtype == kButtonPress || evtype == kTouchBegin) notePress(time);
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            if (p->window == root_ && p->atom == active_ && !testRecord()) {
                noteAnswer(e);
                // After Qt has handled what came with it (the focus events of the same change).
                QMetaObject::invokeMethod(&ActiveRecordWatch::instance(), &ActiveRecordWatch::changed,
                                          Qt::QueuedConnection);
            }
            break;
        }
        case XCB_FOCUS_OUT: {
            // The focus left a window of the program for another window, not for one within
            // it; a keyboard grab (the window manager's window switcher) moves nothing yet.
            const auto* f = reinterpret_cast<const xcb_focus_out_event_t*>(e);
            if (f->detail != XCB_NOTIFY_DETAIL_INFERIOR && f->mode != XCB_NOTIFY_MODE_GRAB &&
                f->mode != XCB_NOTIFY_MODE_UNGRAB && !testFocus()) {
                noteAnswer(e);
                QMetaObject::invokeMethod(&ActiveRecordWatch::instance(), &ActiveRecordWatch::focusLost,
                                          Qt::QueuedConnection);
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

    // The window manager's check window while one runs that vouches for its record: the
    // root names the window, and the window names itself (the window of a window manager
    // that has quit is gone, or another client's by now).
    xcb_window_t windowManager() const {
        xcb_window_t named = XCB_NONE;
        if (!windowProperty(root_, check_, named) || named == XCB_NONE) return XCB_NONE;
        xcb_window_t self = XCB_NONE;
        if (!windowProperty(named, check_, self) || self != named) return XCB_NONE;
        return named;
    }

    // Whether the input focus is on `window` or a window within it.
    bool focusWithin(xcb_window_t window) const {
        xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(cn_, xcb_get_input_focus(cn_), nullptr);
        if (!f) return false;
        xcb_window_t w = f->focus;
        std::free(f);
        for (int depth = 0; depth < 64 && w != XCB_NONE && w != XCB_INPUT_FOCUS_POINTER_ROOT && w != root_; ++depth) {
            if (w == window) return true;
            xcb_query_tree_reply_t* t = xcb_query_tree_reply(cn_, xcb_query_tree(cn_, w), nullptr);
            if (!t) return false;
            w = t->parent;
            std::free(t);
        }
        return false;
    }

    // False, and nothing asked, where no input of the person's or the window manager's has
    // come yet: the time of the request would be the X server's now (CurrentTime), which
    // wins over whatever the person did meanwhile.
    bool setFocus(xcb_window_t window) const {
        const quint32 time = inputTime();
        if (time == XCB_CURRENT_TIME) return false;
        xcb_set_input_focus(cn_, XCB_INPUT_FOCUS_PARENT, window, time);
        xcb_flush(cn_);
        return true;
    }

private:
    // What Qt handles when it handles `e`: a map of a window of the program as the window
    // itself is told of it, the focus coming to a window or leaving it; else nothing that
    // counts.
    static quint64 handlingOf(const xcb_generic_event_t* e) {
        switch (e->response_type & 0x7f) {
        case XCB_MAP_NOTIFY: {
            const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e);
            return m->event == m->window ? handling(XCB_MAP_NOTIFY, m->window) : 0;
        }
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT:
            return handling(e->response_type & 0x7f, reinterpret_cast<const xcb_focus_in_event_t*>(e)->event);
        case XCB_CLIENT_MESSAGE:
            return isTakeFocus(e) ? handling(XCB_CLIENT_MESSAGE, reinterpret_cast<const xcb_client_message_event_t*>(e)->window)
                                  : 0;
        case XCB_BUTTON_PRESS:
            return handling(XCB_BUTTON_PRESS, reinterpret_cast<const xcb_button_press_event_t*>(e)->event);
        case XCB_GE_GENERIC: {
            // The input extension's button press (Qt reads the mouse through it): the event
            // type at byte 8, the window at byte 24.
            const auto* g = reinterpret_cast<const xcb_ge_generic_event_t*>(e);
            const auto* bytes = reinterpret_cast<const uint8_t*>(e);
            quint16 evtype = 0;
            xcb_window_t window = XCB_NONE;
            std::memcpy(&evtype, bytes + 8, 2);
            std::memcpy(&window, bytes + 24, 4);
            constexpr quint16 kButtonPress = 4, kTouchBegin = 18;
            return stamps().xinput && g->extension == stamps().xinput && (evtype == kButtonPress || evtype == kTouchBegin)
                       ? handling(XCB_BUTTON_PRESS, window)
                       : 0;
        }
        default:
            return 0;
        }
    }

    // The window manager's WM_TAKE_FOCUS, with a time.
    static bool isTakeFocus(const xcb_generic_event_t* e) {
        const RequestStamps& st = stamps();
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
        return (e->response_type & 0x7f) == XCB_CLIENT_MESSAGE && m->format == 32 && m->type == st.protocols &&
               st.protocols != XCB_ATOM_NONE && m->data.data32[0] == st.takeFocus &&
               m->data.data32[1] != XCB_CURRENT_TIME;
    }

    // Tells that the keyboard was given to the program's top-level window `id`, once Qt has
    // handled the event that told it.
    static void tellActivated(xcb_window_t id) {
        QPointer<QWidget> to = programWindow(id);
        if (!to) return;
        QMetaObject::invokeMethod(
            &ActiveRecordWatch::instance(), [to] { Q_EMIT ActiveRecordWatch::instance().activated(to.data()); },
            Qt::QueuedConnection);
    }

    // An answer counts when the X server made its event after handling the program's last
    // request: the event carries the sequence number of the last request of the program's
    // the server had handled then.
    static void noteAnswer(const xcb_generic_event_t* e) {
        RequestStamps& st = stamps();
        const quint32 last = st.lastRequest.load();
        if (last == 0 || later(e->full_sequence, last)) ++st.answers;
    }

    static void notePress(quint32 time) { noteInput(time, true); }

    static void noteServerTime(quint32 time) {
        std::atomic<quint32>& server = stamps().serverTime;
        const quint32 current = server.load();
        if (time != XCB_CURRENT_TIME && (current == XCB_CURRENT_TIME || later(time, current))) server.store(time);
    }

    X11Record(xcb_connection_t* cn, xcb_window_t root, xcb_atom_t active, xcb_atom_t check)
        : cn_(cn), root_(root), active_(active), check_(check) {
        const xcb_setup_t* setup = xcb_get_setup(cn_);
        mask_ = setup->resource_id_mask;
        base_ = setup->resource_id_base;
    }

    // The client that made a window: the X server hands each client a range of
    // identifiers of its own.
    xcb_window_t clientOf(xcb_window_t id) const { return id & ~mask_; }
    bool isProgram(xcb_window_t id) const { return clientOf(id) == base_; }

    bool windowProperty(xcb_window_t w, xcb_atom_t name, xcb_window_t& value) const {
        xcb_get_property_reply_t* p =
            xcb_get_property_reply(cn_, xcb_get_property(cn_, 0, w, name, XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool has = p && p->type == XCB_ATOM_WINDOW && p->format == 32 && xcb_get_property_value_length(p) >= 4;
        if (has) value = *static_cast<const xcb_window_t*>(xcb_get_property_value(p));
        std::free(p);
        return has;
    }

    // Whose window the focus is on, from the window up to the root and from its
    // top-level window down: a window of the program, or one within it, or a frame
    // around one (a window manager may keep the focus on the frame of the window it
    // activated); a window of the window manager that holds no client (where it keeps
    // the focus while no window has it) is nobody's; anything else is another client's.
    // Nothing when the window went meanwhile.
    std::optional<InputFocus::Kind> focusOwner(xcb_window_t id) const {
        if (id == XCB_NONE || id == XCB_INPUT_FOCUS_POINTER_ROOT || id == root_) return InputFocus::Nobody;
        xcb_window_t top = id;
        for (int depth = 0; depth < 64; ++depth) {
            if (isProgram(top)) return InputFocus::Program;
            xcb_query_tree_reply_t* t = xcb_query_tree_reply(cn_, xcb_query_tree(cn_, top), nullptr);
            if (!t) return std::nullopt;
            const xcb_window_t parent = t->parent;
            std::free(t);
            if (parent == root_ || parent == XCB_NONE) break;
            top = parent;
        }
        // The clients within the top-level window, a few levels down (a frame holds the
        // client's window, in some window managers within a window of its own).
        const xcb_window_t wm = windowManager();
        bool otherClient = !(wm != XCB_NONE && clientOf(top) == clientOf(wm));
        std::vector<xcb_window_t> level{top};
        for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
            std::vector<xcb_query_tree_cookie_t> cookies;
            for (xcb_window_t w : level) cookies.push_back(xcb_query_tree(cn_, w));
            std::vector<xcb_window_t> next;
            for (xcb_query_tree_cookie_t c : cookies) {
                xcb_query_tree_reply_t* t = xcb_query_tree_reply(cn_, c, nullptr);
                if (!t) continue;
                const xcb_window_t* children = xcb_query_tree_children(t);
                for (int i = 0; i < xcb_query_tree_children_length(t) && next.size() < 256; ++i)
                    next.push_back(children[i]);
                std::free(t);
            }
            for (xcb_window_t w : next) {
                if (isProgram(w)) return InputFocus::Program;
                if (wm == XCB_NONE || clientOf(w) != clientOf(wm)) otherClient = true;
            }
            level = std::move(next);
        }
        return otherClient ? InputFocus::Other : InputFocus::Nobody;
    }

    static X11Record* make() {
        auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* cn = x11 ? x11->connection() : nullptr;
        if (!cn || xcb_connection_has_error(cn)) return nullptr;
        // The root window of the display's screen the program runs on.
        char* host = nullptr;
        int display = 0, screen = 0;
        if (!xcb_parse_display(nullptr, &host, &display, &screen)) screen = 0;
        std::free(host);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(cn));
        for (int i = 0; i < screen && it.rem > 1; ++i) xcb_screen_next(&it);
        if (!it.data) return nullptr;
        const xcb_window_t root = it.data->root;
        const xcb_atom_t active = internAtom(cn, "_NET_ACTIVE_WINDOW");
        const xcb_atom_t check = internAtom(cn, "_NET_SUPPORTING_WM_CHECK");
        if (active == XCB_ATOM_NONE || check == XCB_ATOM_NONE) return nullptr;
        // The root's property changes, added to what Qt already takes from it.
        if (xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(cn, xcb_get_window_attributes(cn, root), nullptr)) {
            const uint32_t mask = a->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
            std::free(a);
            xcb_change_window_attributes(cn, root, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(cn);
        }
        auto* r = new X11Record(cn, root, active, check);
        qApp->installNativeEventFilter(r);
        qApp->installEventFilter(new EventHandled(qApp));
        RequestStamps& st = stamps();
        st.active = active;
        st.userTime = internAtom(cn, "_NET_WM_USER_TIME");
        st.protocols = internAtom(cn, "WM_PROTOCOLS");
        st.takeFocus = internAtom(cn, "WM_TAKE_FOCUS");
        static const char xinput[] = "XInputExtension";
        if (xcb_query_extension_reply_t* q = xcb_query_extension_reply(
                cn, xcb_query_extension(cn, sizeof xinput - 1, xinput), nullptr)) {
            if (q->present) st.xinput = q->major_opcode;
            std::free(q);
        }
        st.qt.store(cn);
        return r;
    }

    static xcb_atom_t internAtom(xcb_connection_t* cn, const char* name) {
        xcb_intern_atom_reply_t* a =
            xcb_intern_atom_reply(cn, xcb_intern_atom(cn, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = a ? a->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(a);
        return atom;
    }

    xcb_connection_t* cn_;
    xcb_window_t root_;
    xcb_atom_t active_;
    xcb_atom_t check_;
    uint32_t mask_ = 0;
    uint32_t base_ = 0;
};

X11Record* x11Record() {
    if (!qApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    return X11Record::instance();
}

}  // namespace

ActiveRecord windowManagerRecord() {
    if (const auto& t = testRecord()) {
        // A window of the program named by the test is seen as it is now.
        if (t->kind == ActiveRecord::Disabled || t->kind == ActiveRecord::Program) {
            if (!t->window) return ActiveRecord{ActiveRecord::Gone, nullptr};
            return recordOf(t->window);
        }
        return *t;
    }
    if (X11Record* x = x11Record()) return x->read();
    return {};
}

InputFocus inputFocus() {
    if (const auto& t = testFocus()) return *t;
    if (X11Record* x = x11Record()) return x->readFocus();
    return {};
}

InputFocus focusOn(quint32 window) {
    if (X11Record* x = x11Record()) return x->focusOn(window);
    return {};
}

quint32 inputTimeOfRequests() { return inputTime(); }

bool readsTheXServer() { return x11Record() != nullptr; }

quint64 windowManagerAnswers() { return stamps().answers.load(); }

bool holdsInputFocus(const QWidget* window) {
    X11Record* x = x11Record();
    if (!x || !window || !window->window()->internalWinId()) return false;
    return x->focusWithin(static_cast<xcb_window_t>(window->window()->internalWinId()));
}

bool moveInputFocus(QWidget* window) {
    QWidget* top = window->window();
    X11Record* x = x11Record();
    if (!x || !top->internalWinId()) {
        top->activateWindow();
        return true;
    }
    return x->setFocus(static_cast<xcb_window_t>(top->internalWinId()));
}

HeirAnswer heirAnswer(const ActiveRecord& record, const InputFocus& focus, const QWidget* qtActive,
                      const QWidget* closed) {
    if (focus.kind == InputFocus::Other) return HeirAnswer::Never;
    switch (record.kind) {
    case ActiveRecord::Nobody:
    case ActiveRecord::Gone:
    case ActiveRecord::Disabled:
        return HeirAnswer::Take;
    case ActiveRecord::Program:
        return HeirAnswer::Wait;
    case ActiveRecord::Other:
        return HeirAnswer::Never;
    case ActiveRecord::NoRecord:
        break;
    }
    if (!qtActive) return HeirAnswer::Take;
    const QWidget* w = qtActive->window();
    if (w == closed || !w->isVisible()) return HeirAnswer::Take;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Popup || type == Qt::ToolTip ? HeirAnswer::Take : HeirAnswer::Wait;
}

ActiveRecordWatch& ActiveRecordWatch::instance() {
    static ActiveRecordWatch* w = new ActiveRecordWatch;
    return *w;
}

ActiveRecordWatch::ActiveRecordWatch() {
    // Where the desktop keeps no record, Qt's view is the one answer there is.
    if (!x11Record() && qApp)
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [] { ++stamps().answers; });
}

namespace testing {
void setWindowManagerRecord(const ActiveRecord& record) {
    testRecord() = record;
    ++stamps().answers;
    // As the window manager's answer arrives: from the event loop.
    QMetaObject::invokeMethod(&ActiveRecordWatch::instance(), &ActiveRecordWatch::changed, Qt::QueuedConnection);
}
void useRealWindowManagerRecord() { testRecord().reset(); }
void setInputFocus(const InputFocus& focus) {
    testFocus() = focus;
    if (focus.kind == InputFocus::Other || focus.kind == InputFocus::Nobody) {
        ++stamps().answers;
        QMetaObject::invokeMethod(&ActiveRecordWatch::instance(), &ActiveRecordWatch::focusLost,
                                  Qt::QueuedConnection);
    }
}
void useRealInputFocus() { testFocus().reset(); }
void forgetInput() { stamps().input.store(0); }
}  // namespace testing


// ---------------------------------------------------------------- the times of the requests
//
// The window manager and the X server weigh a request that moves the keyboard by the time it
// carries: the latest wins, and a window manager refuses a program's request with a time
// older than the person's last doing elsewhere. So a request of the program's carrying a
// time after the person's switch to another program takes the keyboard back from it. Qt
// stamps its requests (_NET_ACTIVE_WINDOW, SetInputFocus, and the _NET_WM_USER_TIME by which
// a window manager decides whether to activate a window it maps) with the latest server
// time it has seen, which may come after that switch: the window manager's own changes of
// its properties bring new times all the time. The time that belongs to such a request is
// that of the person's input that led to it, the program's last key or button press.
//
// These definitions of libxcb's functions, exported by the program (the link options of
// the windows layer), come before libxcb's own for Qt's window-system plugin: on Qt's
// connection they put the person's last press in place of a later time, then hand the
// request to libxcb. Other connections (the tests' own) pass unchanged.
//
// Every request that moves the keyboard passes one gate (shouldSend), the requests of Qt's
// own among them. Qt asks for the activation of the window the person pressed a button in,
// hands the focus of a window that a modal window blocks on to the modal window (at the
// window's focus, at its loss, and at the window manager's WM_TAKE_FOCUS), and asks again for
// a window once it is mapped. The program decides where the keys go in one place
// (giveKeysFor, form.h): the window in front of what the person chose (keysBelongTo). So:
//  - a request for a window that a window in front blocks is never sent: the decision for the
//    input that led to it answers instead (for Qt's request at a press in that window, the
//    press; else the request's own cause). Sent, it moved the keyboard to a window that takes
//    no key, and a window manager then names that window active;
//  - what Qt asks while it handles a window's focus, its loss, or the window manager's
//    WM_TAKE_FOCUS is not sent: the program answers the window manager's activation itself
//    (ActiveRecordWatch::activated), with its time. The focus comes before that message,
//    and a request then carried an older time, one the window manager refuses; where no
//    such message comes, the person's next press in the window is answered, the one input
//    whose time the program has. At a loss of the focus nothing is asked: the focus went
//    where the person or the window manager put it;
//  - the one request of the window manager's that Qt makes as it handles the map of the
//    window it asks for is not sent: the window manager activates a window it maps by
//    itself, and a busy one was seen acting on the second request late, after the window
//    had gone, giving the keyboard to its owner after the person had gone to another program;
//  - the same request asked again with nothing new since is not sent (askedBefore).

namespace {
using SendEvent = xcb_void_cookie_t (*)(xcb_connection_t*, uint8_t, xcb_window_t, uint32_t, const char*);
using ChangeProperty = xcb_void_cookie_t (*)(xcb_connection_t*, uint8_t, xcb_window_t, xcb_atom_t, xcb_atom_t,
                                             uint8_t, uint32_t, const void*);
using SetInputFocus = xcb_void_cookie_t (*)(xcb_connection_t*, uint8_t, xcb_window_t, xcb_timestamp_t);

// libxcb's own functions, found once, at the first request on any connection (the program's
// start): without them no request reaches the X server, and the program says so and ends
// there rather than at a call through nothing.
struct Libxcb {
    SendEvent sendEvent;
    ChangeProperty changeProperty;
    SetInputFocus setInputFocus;
};
template <typename F>
F libxcbs(const char* name) {
    dlerror();
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        const char* why = dlerror();
        std::fprintf(stderr, "varlo3: libxcb's %s was not found (%s): the program cannot use the X server\n", name,
                     why ? why : "no such symbol after the program's own");
        std::abort();
    }
    return reinterpret_cast<F>(f);
}
const Libxcb& libxcb() {
    static const Libxcb l{libxcbs<SendEvent>("xcb_send_event"), libxcbs<ChangeProperty>("xcb_change_property"),
                          libxcbs<SetInputFocus>("xcb_set_input_focus")};
    return l;
}

// The time a request of the program's may carry instead of `time`: that of the input that
// led to it when `time` is later (CurrentTime, and any time before the first input, stay).
quint32 stamped(quint32 time) {
    const quint32 input = inputTime();
    return time != XCB_CURRENT_TIME && input != XCB_CURRENT_TIME && later(time, input) ? input : time;
}

bool onQtsConnection(xcb_connection_t* c) { return c && c == stamps().qt.load(); }

// One request for one decision: a window's activation reaches the program several times
// (the window's focus, the window manager's record, its WM_TAKE_FOCUS; Qt hands each on to
// the window a modal window blocks, the program's greyed windows to the form that greys
// them), and a request for the same window with the same time, with no answer of the
// window manager's since, is the same decision asked again: one more for a busy window
// manager to act on after the person has moved on. True for such a request (it is not
// sent); else it is noted as the last.
bool askedBefore(xcb_window_t window, quint32 time) {
    struct Asked {
        xcb_window_t window = XCB_NONE;
        quint32 time = XCB_CURRENT_TIME;
        quint64 answers = 0;
    };
    static Asked last;
    const quint64 answers = stamps().answers.load();
    if (time != XCB_CURRENT_TIME && window == last.window && time == last.time && answers == last.answers) return true;
    last = Asked{window, time, answers};
    return false;
}

// Whether the request that moves the keyboard to `window` (with `time`, already stamped)
// goes out; see the rules above. `toWindowManager`: a _NET_ACTIVE_WINDOW request, by which
// the window manager is asked (Qt sets the focus itself where none that takes them runs).
bool shouldSend(xcb_window_t window, quint32 time, bool toWindowManager) {
    RequestStamps& st = stamps();
    const quint64 h = st.handling.load();
    const auto type = static_cast<uint8_t>(h >> 32);
    if (QWidget* chosen = programWindow(window); chosen && keysBelongTo(chosen) != chosen) {
        const bool pressed = type == XCB_BUTTON_PRESS;
        QPointer<QWidget> w(chosen);
        // Once Qt has handled what it handles now, and not from within its request.
        QMetaObject::invokeMethod(
            qApp, [w, pressed] { if (w) giveKeysFor(w, pressed); }, Qt::QueuedConnection);
        return false;
    }
    if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT || type == XCB_CLIENT_MESSAGE) return false;
    if (type == XCB_MAP_NOTIFY && static_cast<xcb_window_t>(h) == window && toWindowManager) {
        st.handling.store(0);
        return false;
    }
    return !askedBefore(window, time);
}

// Notes the request `sent` as the program's last that moves the keyboard.
xcb_void_cookie_t noted(xcb_connection_t* c, xcb_void_cookie_t sent) {
    stamps().lastRequest.store(sent.sequence);
    xcb_no_operation(c);
    return sent;
}
}  // namespace

}  // namespace ui

extern "C" xcb_void_cookie_t xcb_send_event(xcb_connection_t* c, uint8_t propagate, xcb_window_t destination,
                                            uint32_t eventMask, const char* event) {
    const auto real = ui::libxcb().sendEvent;
    if (!ui::onQtsConnection(c) || !event) return real(c, propagate, destination, eventMask, event);
    xcb_client_message_event_t m;
    std::memcpy(&m, event, sizeof m);
    const ui::RequestStamps& st = ui::stamps();
    if ((m.response_type & 0x7f) != XCB_CLIENT_MESSAGE || m.type != st.active || m.format != 32 ||
        m.data.data32[0] != 1)
        return real(c, propagate, destination, eventMask, event);
    m.data.data32[1] = ui::stamped(m.data.data32[1]);
    if (!ui::shouldSend(m.window, m.data.data32[1], true)) return xcb_void_cookie_t{0};
    return ui::noted(c, real(c, propagate, destination, eventMask, reinterpret_cast<const char*>(&m)));
}

extern "C" xcb_void_cookie_t xcb_change_property(xcb_connection_t* c, uint8_t mode, xcb_window_t window,
                                                 xcb_atom_t property, xcb_atom_t type, uint8_t format,
                                                 uint32_t length, const void* data) {
    const auto real = ui::libxcb().changeProperty;
    if (!ui::onQtsConnection(c) || property != ui::stamps().userTime || format != 32 || length != 1 || !data)
        return real(c, mode, window, property, type, format, length, data);
    quint32 time = 0;
    std::memcpy(&time, data, 4);
    time = ui::stamped(time);
    return real(c, mode, window, property, type, format, length, &time);
}

extern "C" xcb_void_cookie_t xcb_set_input_focus(xcb_connection_t* c, uint8_t revertTo, xcb_window_t focus,
                                                 xcb_timestamp_t time) {
    const auto real = ui::libxcb().setInputFocus;
    if (!ui::onQtsConnection(c)) return real(c, revertTo, focus, time);
    time = ui::stamped(time);
    if (!ui::shouldSend(focus, time, false)) return xcb_void_cookie_t{0};
    return ui::noted(c, real(c, revertTo, focus, time));
}
