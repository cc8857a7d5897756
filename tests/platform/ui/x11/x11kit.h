#pragma once
// What the tests of the program's windows on a real desktop (support/xdesktop.h) share:
// a main window and an editor as the program's are made, another client of the X server
// that stands in for a window manager or another program, the waits, and the reading of
// the X server's record of what the program asked.
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>
#include <xcb/xcb.h>

#include "platform/ui/clock.h"
#include "platform/ui/form.h"
#include "support/xrecord.h"

namespace x11test {
constexpr quint32 kReturn = 0xff0d;

constexpr quint32 kF3 = 0xffc0;

constexpr quint32 kF2 = 0xffbf;

// The person opens a form with a key (F2) of the window that has the keys, as the
// program's windows open their editors: in the window's key preview (Form_KeyDown), so that
// the form is shown, over the owners it greys, in answer to a key the program has read, and
// what the program asks of the window manager for it carries the time of that press.
class KeyOpener {
public:
    KeyOpener() { current() = this; }
    ~KeyOpener() {
        if (current() == this) current() = nullptr;
    }
    KeyOpener(const KeyOpener&) = delete;
    KeyOpener& operator=(const KeyOpener&) = delete;
    // The next F2 the program reads shows `form` over `owners`; or, `modal`, as a window
    // that blocks the program's other windows (as a message box does), a dialog of `over`
    // when given (tied to it, as a message box to the window it was opened from).
    void next(ui::Form* form, const QList<QWidget*>& owners = {}, bool modal = false, QWidget* over = nullptr) {
        form_ = form;
        owners_ = owners;
        modal_ = modal;
        over_ = over;
    }
    // For a window's key preview: true when the key showed the next form.
    static bool take(const ui::KeyArgs& key) { return key.key == Qt::Key_F2 && current() && current()->open(); }

private:
    static KeyOpener*& current() {
        static KeyOpener* c = nullptr;
        return c;
    }
    bool open() {
        const QPointer<ui::Form> form = form_;
        form_ = nullptr;
        if (!form) return false;
        if (modal_) {
            form->load();
            if (over_) {
                form->setWindowFlags(Qt::Dialog);
                form->winId();
                form->windowHandle()->setTransientParent(over_->window()->windowHandle());
                const QRect o = over_->window()->frameGeometry();
                form->move(o.left() + 40, o.top() + 60);
            }
            form->setWindowModality(Qt::ApplicationModal);
            form->show();
            form->activateWindow();
        } else {
            form->showModeless(owners_);
        }
        return true;
    }
    QPointer<ui::Form> form_;
    QList<QWidget*> owners_;
    bool modal_ = false;
    QPointer<QWidget> over_;
};

// A main window with a box that has the focus; its function key F3 (seen through the
// window's key preview, as the main windows' keys are) is counted.
class MainWindow : public ui::Form {
public:
    explicit MainWindow(const QString& title) {
        setMainWindow(true);
        setCaption(title);
        setKeyPreview(true);
        auto* l = new QVBoxLayout(this);
        box = new QLineEdit(this);
        l->addWidget(box);
        l->addStretch(1);
        resize(700, 500);
    }
    QLineEdit* box;
    int f3 = 0;

protected:
    void Form_KeyDown(ui::KeyArgs& key) override {
        if (KeyOpener::take(key)) key.key = 0;
        if (key.key != Qt::Key_F3) return;
        ++f3;
        key.key = 0;
    }
};

constexpr quint32 kEscape = 0xff1b;

// An editor: a box; Return in it closes the editor, as saving does, and Escape presses
// its 閉じる.
class Editor : public ui::Form {
public:
    explicit Editor(const QString& title) {
        setCaption(title);
        auto* l = new QVBoxLayout(this);
        box = new QLineEdit(this);
        l->addWidget(box);
        auto* close = new QPushButton(QStringLiteral("閉じる"), this);
        close->setFocusPolicy(Qt::NoFocus);
        l->addWidget(close);
        setCancelButton(close);
        connect(box, &QLineEdit::returnPressed, this, [this] { unload(); });
        connect(close, &QPushButton::clicked, this, [this] { unload(); });
        setKeyPreview(true);
        resize(260, 120);
    }
    QLineEdit* box;

protected:
    void Form_KeyDown(ui::KeyArgs& key) override {
        if (KeyOpener::take(key)) key.key = 0;
    }
};

// A main menu: its button makes way for the next window (the menu is unloaded and the
// next window shown), as the main menu's buttons do.
// A client of the X server of the test's own, that writes on the root window what a
// window manager writes there.
class XClient {
public:
    XClient() {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) return;
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    ~XClient() { xcb_disconnect(c_); }
    bool ok() const { return screen_ != nullptr; }
    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return screen_->root; }
    xcb_atom_t atom(const char* name) const {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(r);
        return a;
    }
    xcb_window_t window() const {
        const xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root(), -50, -50, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        return w;
    }
    void destroy(xcb_window_t w) const { xcb_destroy_window(c_, w); }
    void setWindow(xcb_window_t on, const char* name, xcb_window_t value) const {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, on, atom(name), XCB_ATOM_WINDOW, 32, 1, &value);
    }
    void remove(xcb_window_t on, const char* name) const { xcb_delete_property(c_, on, atom(name)); }
    // A WM_TAKE_FOCUS to `window` with `time`, as a window manager gives a window the keyboard.
    void takeFocus(xcb_window_t window, quint32 time) const {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = window;
        m.type = atom("WM_PROTOCOLS");
        m.data.data32[0] = atom("WM_TAKE_FOCUS");
        m.data.data32[1] = time;
        xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        sync();
    }
    void setCardinals(xcb_window_t on, const char* name, const std::vector<quint32>& values) const {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, on, atom(name), XCB_ATOM_CARDINAL, 32,
                            static_cast<uint32_t>(values.size()), values.data());
    }
    // Where no window manager runs: a record naming `active` (XCB_WINDOW_NONE: nobody),
    // vouched for by a check window of this client's that names itself.
    void recordActive(xcb_window_t active) const {
        const xcb_window_t check = window();
        setWindow(check, "_NET_SUPPORTING_WM_CHECK", check);
        setWindow(root(), "_NET_SUPPORTING_WM_CHECK", check);
        setWindow(root(), "_NET_ACTIVE_WINDOW", active);
        sync();
    }
    // Takes back a record of the test's own (recordActive) and its check window's name.
    void forgetRecord() const {
        remove(root(), "_NET_ACTIVE_WINDOW");
        remove(root(), "_NET_SUPPORTING_WM_CHECK");
        sync();
    }
    // An event of `type` (a key, a button press and its release, the pointer's motion, a
    // property's change) sent to `window` as another program sends one, carrying `time`.
    void sendTo(xcb_window_t window, uint8_t type, quint32 time) const {
        uint8_t e[32] = {};
        e[0] = type;
        if (type == XCB_PROPERTY_NOTIFY) {
            std::memcpy(e + 4, &window, 4);
            const xcb_atom_t a = atom("VARLO_TEST_SENT");
            std::memcpy(e + 8, &a, 4);
            std::memcpy(e + 12, &time, 4);
        } else {
            e[1] = type == XCB_KEY_PRESS ? 0 : 1;  // a keycode would type; the first button
            std::memcpy(e + 4, &time, 4);
            const xcb_window_t r = root();
            std::memcpy(e + 8, &r, 4);
            std::memcpy(e + 12, &window, 4);
            e[30] = 1;  // on the same screen
        }
        xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(e));
        if (type == XCB_BUTTON_PRESS) {
            e[0] = XCB_BUTTON_RELEASE;
            xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(e));
        }
        sync();
    }
    // Everything asked for is done.
    void sync() const { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    // The X server's time now: that of a change it reports, made for the purpose.
    quint32 serverTime() const {
        const xcb_window_t w = xcb_generate_id(c_);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root(), -50, -50, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        auto destroy = qScopeGuard([&] { this->destroy(w); });
        xcb_change_property(c_, XCB_PROP_MODE_APPEND, w, atom("VARLO_TEST_CLOCK"), XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(c_);
        while (xcb_generic_event_t* e = xcb_wait_for_event(c_)) {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            const bool mine = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && p->window == w;
            const quint32 time = mine ? p->time : 0;
            std::free(e);
            if (mine) return time;
        }
        return 0;
    }

    // Another program copies: it owns the clipboard from the X server's now on, so that the
    // program's next copy has to take it over.
    void takeClipboard() const {
        if (!owner_) owner_ = window();
        xcb_set_selection_owner(c_, owner_, atom("CLIPBOARD"), serverTime());
        sync();
    }

    // What another program pastes from the clipboard (its text as UTF-8), while the program
    // answers in its event loop, asked with `time` (CurrentTime: the X server's now); empty
    // when nobody gives it within the limit.
    QString pasted(quint32 time = XCB_CURRENT_TIME) const {
        const xcb_window_t w = window();
        auto destroy = qScopeGuard([&] { this->destroy(w); });
        const xcb_atom_t into = atom("VARLO_PASTE");
        xcb_convert_selection(c_, w, atom("CLIPBOARD"), atom("UTF8_STRING"), into, time);
        xcb_flush(c_);
        QDeadlineTimer limit(60000);
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                const bool answer = (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
                                    reinterpret_cast<xcb_selection_notify_event_t*>(e)->requestor == w;
                const bool refused = answer && reinterpret_cast<xcb_selection_notify_event_t*>(e)->property == XCB_NONE;
                std::free(e);
                if (refused) return QString();
                if (!answer) continue;
                xcb_get_property_reply_t* p =
                    xcb_get_property_reply(c_, xcb_get_property(c_, 1, w, into, XCB_GET_PROPERTY_TYPE_ANY, 0, 65536), nullptr);
                const QString text = p ? QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(p)),
                                                           xcb_get_property_value_length(p))
                                       : QString();
                std::free(p);
                return text;
            }
            if (limit.hasExpired()) return QString();
            QTest::qWait(10);
        }
    }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    mutable xcb_window_t owner_ = XCB_NONE;
};

// Polls `done` while the program handles its events; false after the limit.
inline bool waitFor(const std::function<bool()>& done, int limitMs = 60000) {
    QDeadlineTimer limit(limitMs);
    while (!done()) {
        if (limit.hasExpired()) return false;
        QTest::qWait(10);
    }
    return true;
}

inline void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Lets `ms` milliseconds pass, on the real clock as on the test's: the looks due by then
// have run, and the window manager has had that time.
inline void elapse(int ms) {
    for (int passed = 0; passed < ms; passed += 10) {
        QTest::qWait(10);
        ui::testing::advanceClock(std::min(10, ms - passed));
    }
    QCoreApplication::processEvents();
}

// What the program asked of the X server in `log` beyond what the input that led to it
// warrants. The input: the person's presses, the person's pick in a taskbar, the window
// manager's activation of a window of the program (its WM_TAKE_FOCUS, answering a click on
// a title bar or a switch from the keyboard). Faults:
//  - a request that moves the keyboard (SetInputFocus, _NET_ACTIVE_WINDOW, a window's
//    _NET_WM_USER_TIME) with a time later than that input (the window manager and the X
//    server would let it win over a switch the person made meanwhile), or with no time at
//    all (CurrentTime: the X server's now, which wins over anything);
//  - a request for the window it asked for last with the time it asked with, where neither
//    the person nor the window manager did anything since (one request for one decision: a
//    window manager's answer may call for another);
//  - a _NET_ACTIVE_WINDOW request for a window the program mapped, with no input since: the
//    window manager activates a window it maps by itself, and acts on such a second request
//    late on a busy desktop.
inline QStringList unwarranted(const QList<testsupport::XRecordEntry>& log) {
    using E = testsupport::XRecordEntry;
    QStringList faults;
    quint32 input = 0;
    bool any = false;
    quint32 last = 0;           // the window the program asked for last, 0 after something new
    quint32 lastTime = 0;       // ... and the time it asked with
    QList<quint32> mappedSince;  // windows the program mapped since the last input
    for (const E& e : log) {
        const bool press = e.who == E::Person && (e.kind == E::Key || e.kind == E::Button);
        const bool pick = e.who == E::Person && e.kind == E::Activate;
        const bool granted = e.who == E::WindowManager && e.kind == E::TakeFocus && e.programsWindow;
        if (press || pick || granted) {
            // A press is the latest input there is; a pick or the window manager's
            // activation may carry an older time (it was under way).
            if (e.time != 0 && (press || !any || static_cast<qint32>(e.time - input) > 0)) {
                input = e.time;
                any = true;
            }
            last = 0;
            mappedSince.clear();
        } else if ((e.who == E::WindowManager && (e.kind == E::Record || e.kind == E::Focus || e.kind == E::TakeFocus)) ||
                   (e.who == E::Harness && e.kind == E::Focus)) {
            last = 0;  // the window manager answered, or the other program took the keyboard
        }
        if (e.who == E::Program && e.kind == E::Map) mappedSince << e.window;
        if (e.who != E::Program || !(e.kind == E::Focus || e.kind == E::Activate || e.kind == E::UserTime)) continue;
        if (any && e.time != 0 && static_cast<qint32>(e.time - input) > 0)
            faults << QStringLiteral("later than the input that led to it (%1): %2").arg(input).arg(e.describe());
        if (e.time == 0 && e.kind != E::UserTime)
            faults << QStringLiteral("with no time (the X server's now): %1").arg(e.describe());
        if (e.kind == E::UserTime) continue;
        if (last == e.window && lastTime == e.time)
            faults << QStringLiteral("asked again, nothing new since: %1").arg(e.describe());
        if (e.kind == E::Activate && mappedSince.contains(e.window))
            faults << QStringLiteral("asked for a window the window manager activates as it maps it: %1").arg(e.describe());
        last = e.window;
        lastTime = e.time;
    }
    return faults;
}

// Where the program's window `closed` had the keyboard when the person's key closed it: the
// program gave the keyboard to `heir` before it unmapped `closed` (a window manager that
// sees a window with the keyboard go gives the keyboard to a window of its choice, with a
// time of its own). Empty when it did; else what the log shows.
inline QString handedOverFirst(const QList<testsupport::XRecordEntry>& log, quint32 closed, quint32 heir) {
    using E = testsupport::XRecordEntry;
    bool handed = false;
    for (const E& e : log) {
        if (e.who == E::Person && (e.kind == E::Key || e.kind == E::Button)) handed = false;
        if (e.who == E::Program && e.kind == E::Focus && e.window == heir) handed = true;
        if (e.who == E::Program && e.kind == E::Unmap && e.window == closed)
            return handed ? QString()
                          : QStringLiteral("0x%1 was unmapped before the keyboard went to 0x%2").arg(closed, 0, 16).arg(heir, 0, 16);
    }
    return QStringLiteral("0x%1 was never unmapped").arg(closed, 0, 16);
}

}  // namespace x11test
