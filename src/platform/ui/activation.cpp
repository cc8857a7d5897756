#include "platform/ui/activation.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

namespace ui {

namespace {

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
        switch (e->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            if (p->window == root_ && p->atom == active_ && !testRecord())
                // After Qt has handled what came with it (the focus events of the same change).
                QMetaObject::invokeMethod(&ActiveRecordWatch::instance(), &ActiveRecordWatch::changed,
                                          Qt::QueuedConnection);
            break;
        }
        case XCB_FOCUS_OUT: {
            // The focus left a window of the program for another window, not for one within
            // it; a keyboard grab (the window manager's window switcher) moves nothing yet.
            const auto* f = reinterpret_cast<const xcb_focus_out_event_t*>(e);
            if (f->detail != XCB_NOTIFY_DETAIL_INFERIOR && f->mode != XCB_NOTIFY_MODE_GRAB &&
                f->mode != XCB_NOTIFY_MODE_UNGRAB && !testFocus())
                QMetaObject::invokeMethod(&ActiveRecordWatch::instance(), &ActiveRecordWatch::focusLost,
                                          Qt::QueuedConnection);
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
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
        return r;
    }

    static xcb_atom_t internAtom(xcb_connection_t* cn, const char* name) {
        xcb_intern_atom_reply_t* a =
            xcb_intern_atom_reply(cn, xcb_intern_atom(cn, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = a ? a->atom : XCB_ATOM_NONE;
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

ActiveRecordWatch::ActiveRecordWatch() { x11Record(); }

namespace testing {
void setWindowManagerRecord(const ActiveRecord& record) {
    testRecord() = record;
    // As the window manager's answer arrives: from the event loop.
    QMetaObject::invokeMethod(&ActiveRecordWatch::instance(), &ActiveRecordWatch::changed, Qt::QueuedConnection);
}
void useRealWindowManagerRecord() { testRecord().reset(); }
void setInputFocus(const InputFocus& focus) {
    testFocus() = focus;
    if (focus.kind == InputFocus::Other || focus.kind == InputFocus::Nobody)
        QMetaObject::invokeMethod(&ActiveRecordWatch::instance(), &ActiveRecordWatch::focusLost,
                                  Qt::QueuedConnection);
}
void useRealInputFocus() { testFocus().reset(); }
}  // namespace testing

}  // namespace ui
