#include "platform/ui/activation.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <optional>
#include <xcb/xcb.h>

namespace ui {

namespace {

std::optional<ActiveRecord>& testRecord() {
    static std::optional<ActiveRecord> r;
    return r;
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
        const xcb_setup_t* setup = xcb_get_setup(cn_);
        if ((id & ~setup->resource_id_mask) == setup->resource_id_base) {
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

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        if (p->window == root_ && p->atom == active_ && !testRecord())
            // After Qt has handled what came with it (the focus events of the same change).
            QMetaObject::invokeMethod(&ActiveRecordWatch::instance(), &ActiveRecordWatch::changed,
                                      Qt::QueuedConnection);
        return false;
    }

private:
    X11Record(xcb_connection_t* cn, xcb_window_t root, xcb_atom_t active) : cn_(cn), root_(root), active_(active) {}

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
        static const char name[] = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(cn, xcb_intern_atom(cn, 0, sizeof name - 1, name), nullptr);
        if (!atom) return nullptr;
        const xcb_atom_t active = atom->atom;
        std::free(atom);
        // The root's property changes, added to what Qt already takes from it.
        if (xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(cn, xcb_get_window_attributes(cn, root), nullptr)) {
            const uint32_t mask = a->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
            std::free(a);
            xcb_change_window_attributes(cn, root, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(cn);
        }
        auto* r = new X11Record(cn, root, active);
        qApp->installNativeEventFilter(r);
        return r;
    }

    xcb_connection_t* cn_;
    xcb_window_t root_;
    xcb_atom_t active_;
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

bool heirTakesActivation(const ActiveRecord& record, const QWidget* qtActive, const QWidget* closed) {
    switch (record.kind) {
    case ActiveRecord::Nobody:
    case ActiveRecord::Gone:
    case ActiveRecord::Disabled:
        return true;
    case ActiveRecord::Program:
    case ActiveRecord::Other:
        return false;
    case ActiveRecord::NoRecord:
        break;
    }
    if (!qtActive) return true;
    const QWidget* w = qtActive->window();
    if (w == closed || !w->isVisible()) return true;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Popup || type == Qt::ToolTip;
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
}  // namespace testing

}  // namespace ui
