#include "platform/ui/form.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleHints>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "platform/ui/activation.h"
#include "platform/ui/clock.h"
#include "platform/ui/controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/testing.h"

namespace ui {

namespace {
std::unordered_map<std::type_index, QPointer<Form>>& defaults() {
    static std::unordered_map<std::type_index, QPointer<Form>> d;
    return d;
}
QList<Form*>& allForms() {
    static QList<Form*> forms;
    return forms;
}
// Forms in the order they were shown or last activated; the last is the most recent.
QList<QPointer<Form>>& shownOrder() {
    static QList<QPointer<Form>> order;
    return order;
}
void markShown(Form* f) {
    auto& o = shownOrder();
    o.removeAll(QPointer<Form>(f));
    o.removeAll(QPointer<Form>());
    o.append(f);
}
void markHidden(Form* f) {
    shownOrder().removeAll(QPointer<Form>(f));
}

// A window that can own a dialog: a visible ordinary window or dialog, never the form
// itself nor a window that already belongs to it.
bool canOwn(QWidget* w, const Form* self) {
    if (!w) return false;
    w = w->window();
    if (w == self || !w->isVisible()) return false;
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
        break;
    default:
        return false;  // splash, tool windows, pop-ups
    }
    if (!self) return true;
    const QWindow* mine = self->windowHandle();
    for (const QWindow* t = w->windowHandle(); t && mine; t = t->transientParent())
        if (t == mine) return false;
    return true;
}

// The window a form is being opened for: the modal window in front, else the form shown
// or activated last (the window manager's activation arrives late), else the active one.
QWidget* findOpener(const Form* self) {
    if (QWidget* m = QApplication::activeModalWidget(); canOwn(m, self)) return m->window();
    const auto order = shownOrder();
    for (auto it = order.crbegin(); it != order.crend(); ++it)
        if (canOwn(it->data(), self)) return it->data();
    if (QWidget* a = QApplication::activeWindow(); canOwn(a, self)) return a->window();
    return nullptr;
}

bool takesTabFocus(QWidget* w, QWidget* window) {
    return w->window() == window && w->isEnabled() && w->isVisibleTo(window) &&
           (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// A control that can have the focus now (or once its window is shown).
bool usable(QWidget* w, QWidget* window) { return w->window() == window && w->isEnabled() && w->isVisibleTo(window); }

bool isButton(const QWidget* w) { return qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w); }

bool isTabStrip(const QWidget* w) { return qobject_cast<const QTabBar*>(w) != nullptr; }

// The control a person starts at. The focus chain is a ring (setTabOrder orders the
// controls relative to each other), so where it starts is the order of creation; forms
// build their buttons first as often as last. Buttons end a form's tab order, so the
// ring starts at the first control that follows a button; with no such control (only
// buttons, or none), at the first control. From there the first control that takes
// input is where the person starts: a tab strip or a button is where the focus lands
// only when the form has nothing else.
QWidget* firstInTabOrder(QWidget* window) {
    QList<QWidget*> ring;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (takesTabFocus(w, window)) ring << w;
    int start = 0;
    for (int i = 0; i < ring.size(); ++i) {
        QWidget* before = ring[(i + ring.size() - 1) % ring.size()];
        if (!isButton(ring[i]) && isButton(before)) {
            start = i;
            break;
        }
    }
    for (int k = 0; k < ring.size(); ++k) {
        QWidget* w = ring[(start + k) % ring.size()];
        if (!isButton(w) && !isTabStrip(w)) return w;
    }
    return ring.value(start);
}

// A window that can take the activation back: shown and enabled.
bool canTakeActivation(const QWidget* w) { return w && w->isVisible() && w->isEnabled(); }

// The window that is handing the keyboard over to its heir as it goes (handOverKeyboard).
QPointer<QWidget>& goingWindow() {
    static QPointer<QWidget> w;
    return w;
}

// Activates a window that takes the activation back, its focus where it was (or on its
// first control).
void activateForm(QWidget* target) {
    if (!target->focusWidget())
        if (QWidget* w = firstInTabOrder(target)) w->setFocus(Qt::OtherFocusReason);
    target->activateWindow();
}

// Who takes the activation when `self` goes: its owner, or the modal window in front,
// else the form shown or activated last that can take it, else a main window.
QWidget* activationHeir(const Form* self, QWidget* owner) {
    QList<QWidget*> candidates;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->window() != self)
        candidates << modal->window();
    else if (owner)
        candidates << owner->window();
    const auto order = shownOrder();
    for (auto it = order.crbegin(); it != order.crend(); ++it)
        if (canOwn(it->data(), self)) candidates << it->data();
    for (auto it = order.crbegin(); it != order.crend(); ++it)
        if (*it && (*it)->isMainWindow()) candidates << it->data();
    for (QWidget* w : candidates)
        if (w != self && canTakeActivation(w)) return w;
    return nullptr;
}

// How long after a form closed the window manager's answer is looked for where it keeps
// no record of the active window: then the heir takes the activation if, to Qt, nobody
// has it.
constexpr int kLateCloseAnswerMs = 600;
// Where it keeps one, its answers to a close are followed this long: each change of its
// record is judged when it comes, and the record is read once more at the end. A busy
// desktop answers late; the person's next key or click, a form shown or another
// program's window ends it sooner.
constexpr int kCloseAnswersMs = 5000;
// A window manager that keeps naming a gone window is asked this many times at most
// for one close.
constexpr int kMostRequests = 6;

// How many times a form was shown since the program started.
quint64& formsShown() {
    static quint64 n = 0;
    return n;
}

// While every form is unloaded at once, no window is activated.
bool& closingAll() {
    static bool c = false;
    return c;
}

// Lets a window that was just shown take its activation from the window manager first,
// so that a window shown right after it is not put behind it a moment later.
void awaitActivation(QWidget* window) {
    const qint64 shownAt = window->property("ui_shownAt").toLongLong();
    if (window->isActiveWindow() || clockMs() - shownAt > 1000) return;
    const qint64 start = clockMs();
    QPointer<QWidget> w(window);
    // At most 700 ms, in steps of at least 10 ms: the step count bounds the wait when
    // the clock stands still.
    for (int step = 0; step < 70 && w && !w->isActiveWindow() && w->isVisible() && clockMs() - start < 700; ++step) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

// When the person last pressed a key or a mouse button in the program, and whether the
// person pressed one since a moment. Only the window system's events are the person's: a
// key the program delivers again itself (a form's key preview passes it on, or the
// character of a key it took) is the same press, and so is a key or a press that goes on
// from a control to the controls around it, which Qt delivers as the program's own. So
// the watch sees each press before any form's key preview can take it (watchFirst), and
// counts what the window system delivers: a press reaches the window, then its control,
// before anything it does (closing a form) is done, so the count after it is the same
// however many of them it reached.
class InputWatch : public QObject {
public:
    using QObject::QObject;
    qint64 last = -1;     // on clockMs(); none yet
    qint64 click = -1;    // when the last press was a mouse button's in a window: its time
    quint64 presses = 0;  // grows with each of the person's presses: only a change means anything
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (!e->spontaneous()) return QObject::eventFilter(watched, e);
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:  // a second press where the first was, as a control gets it
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::KeyPress:
            last = clockMs();
            ++presses;
            click = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick ? last : -1;
            detail::personWorksIn(watched);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, e);
    }
};
InputWatch* inputWatch() {
    static QPointer<InputWatch> watch;
    if (!watch && qApp) {
        watch = new InputWatch(qApp);
        qApp->installEventFilter(watch);
    }
    return watch;
}
bool inputSince(qint64 msecs) {
    const InputWatch* w = inputWatch();
    return !w || w->last >= msecs;
}
quint64 personPresses() {
    const InputWatch* w = inputWatch();
    return w ? w->presses : 0;
}
// The application's event filters run the last installed first: installed again, the
// watch comes before a filter installed since.
void watchFirst() {
    if (InputWatch* w = inputWatch()) qApp->installEventFilter(w);
}
}  // namespace

namespace {

// Gives the activation to the heir of a closed form by the rule of activation.h: at
// once, and again whenever the window manager answers the close by naming no window, a
// gone one or a disabled one of the program (a busy window manager was seen naming the
// closed window after the heir had asked for the activation, with the keys going
// nowhere), until the answers are over. Where the window manager keeps no record, Qt's
// view decides, once the events of the close are handled and once more on the clock's
// kLateCloseAnswerMs. The same for a window the person's click showed, while the rest of
// a double click may still come (afterClick). A window of another program named active,
// or holding the input focus, ends it: the person went there; so the focus leaving a
// window of the program has it looked at once. So does the person's next key or click
// in the program, and a form shown meanwhile (which takes the activation itself).
//
// One request for one decision: once the heir has asked for the activation (or was given
// the keyboard as the closed form went, see Form::handOverKeyboard), it asks again only
// after a new answer of the window manager's (a change of its record, or the focus leaving
// a window of the program) that still leaves the activation to it. A window manager
// handles a request late on a busy desktop; a request repeated without cause is one more
// for it to act on after the person has moved on.
class ActivationReturn : public QObject {
public:
    static void afterClose(QWidget* heir, QWidget* closed, bool handedOver) {
        auto* r = new ActivationReturn(heir, closed);
        r->asked_ = handedOver;
        r->answersAtAsk_ = windowManagerAnswers();
        r->look();
        if (r->done_) return;
        r->follow();
        const bool recorded = windowManagerRecord().kind != ActiveRecord::NoRecord;
        afterMs(0, r, [r] { r->look(); });
        afterMs(kLateCloseAnswerMs, r, [r, recorded] {
            r->look();
            if (!recorded) r->finish();
        });
        if (recorded) r->endAfter(kCloseAnswersMs);
    }

    // The person's click (a button's) made way for `shown`, which asked for the
    // activation as it was shown; the window clicked may be gone, and the rest of a double
    // click then lands where it was, on the desktop, where a window manager may give the
    // activation to nobody. Until `ms` of the clock have passed, such an answer is taken
    // back as one to a close is, once `shown` has had the activation: what the window
    // manager does before answers the clicked window's going, not the person (it may give
    // the keys for a moment to the window that had them before, of another program, until
    // it takes in the new window), and so does a record of another window it keeps until
    // it has written down the new window's activation.
    static void afterClick(QWidget* shown, int ms) {
        auto* r = new ActivationReturn(shown, nullptr);
        r->untilActivated_ = true;
        shown->installEventFilter(r);
        r->follow();
        r->endAfter(ms);
    }

private:
    // Made a child of the heir: it goes with it.
    ActivationReturn(QWidget* heir, QWidget* closed)
        : QObject(heir), heir_(heir), closed_(closed), shownBefore_(formsShown()), pressesBefore_(personPresses()) {}

    // Each answer of the window manager's, and the focus leaving a window of the program.
    void follow() {
        connect(&ActiveRecordWatch::instance(), &ActiveRecordWatch::changed, this, &ActivationReturn::look);
        connect(&ActiveRecordWatch::instance(), &ActiveRecordWatch::focusLost, this, &ActivationReturn::look);
    }
    // A last look, on the clock's `ms`, and no more.
    void endAfter(int ms) {
        afterMs(ms, this, [this] {
            look();
            finish();
        });
    }

    void look() {
        if (done_) return;
        QWidget* heir = heir_.data();
        if (!heir || closingAll() || !canTakeActivation(heir) || formsShown() != shownBefore_ ||
            personPresses() != pressesBefore_) {
            finish();
            return;
        }
        const ActiveRecord wm = windowManagerRecord();
        // Asked last, as near to the request as can be: the window manager may name
        // nobody for a moment while the keyboard goes to another program.
        const InputFocus focus = inputFocus();
        if (untilActivated_) {
            heirActivated_ = heirActivated_ || heir->isActiveWindow();
            if (wm.window == heir)
                untilActivated_ = false;
            else if (!heirActivated_ || (focus.kind != InputFocus::Other && (wm.kind == ActiveRecord::Other ||
                                                                              wm.kind == ActiveRecord::Program)))
                return;
        }
        switch (heirAnswer(wm, focus, QApplication::activeWindow(), closed_.data())) {
        case HeirAnswer::Never:
            finish();
            return;
        case HeirAnswer::Wait:
            return;
        case HeirAnswer::Take:
            break;
        }
        if (asked_ && windowManagerAnswers() == answersAtAsk_) return;  // nothing new since it asked
        if (requests_ >= kMostRequests) {
            finish();
            return;
        }
        ++requests_;
        activateForm(heir);
        asked_ = true;
        answersAtAsk_ = windowManagerAnswers();
    }
    void finish() {
        if (done_) return;
        done_ = true;
        deleteLater();
    }
    // The heir had the activation, as Qt saw it (a look may come only after it lost it).
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == heir_ && e->type() == QEvent::WindowActivate) heirActivated_ = true;
        return QObject::eventFilter(watched, e);
    }

    QPointer<QWidget> heir_;
    QPointer<QWidget> closed_;
    const quint64 shownBefore_;
    const quint64 pressesBefore_;
    int requests_ = 0;
    bool asked_ = false;        // the heir has asked for the activation (or was given the keyboard)
    quint64 answersAtAsk_ = 0;  // the window manager's answers when it last asked
    bool untilActivated_ = false;  // until the record names the heir: the answers count once it had the activation
    bool heirActivated_ = false;   // Qt saw the heir activated
    bool done_ = false;
};

// A window shown by the person's click (see ActivationReturn::afterClick) keeps the
// activation it was given while the rest of a double click may still come: for the
// desktop's double-click interval from the click's press.
void followClick(QWidget* shown) {
    const InputWatch* w = inputWatch();
    if (!w || w->click < 0) return;
    const qint64 left = QGuiApplication::styleHints()->mouseDoubleClickInterval() - (clockMs() - w->click);
    if (left > 0) ActivationReturn::afterClick(shown, static_cast<int>(left));
}

// The last close that handed the activation to the window it was opened from: while the
// window manager answers it (kCloseAnswersMs) and the person has pressed no key or button
// and no form was shown since, an activation of another window is the window manager's
// own choice.
struct HandOver {
    QPointer<QWidget> heir;
    quint64 presses = 0;
    quint64 shown = 0;
    qint64 at = 0;
};
HandOver& lastHandOver() {
    static HandOver h;
    return h;
}
bool windowManagersOwn(const QWidget* activated) {
    const HandOver& h = lastHandOver();
    return h.heir && h.heir != activated && h.presses == personPresses() && h.shown == formsShown() &&
           clockMs() - h.at <= kCloseAnswersMs;
}

void forgetDefault(Form* f) {
    auto& d = defaults();
    for (auto it = d.begin(); it != d.end(); ++it) {
        if (it->second == f) {
            d.erase(it);
            return;
        }
    }
}
}  // namespace

namespace detail {
Form* findDefault(std::type_index type) {
    auto& d = defaults();
    auto it = d.find(type);
    if (it == d.end()) return nullptr;
    Form* f = it->second.data();
    if (!f || !f->isLoaded()) {
        d.erase(it);
        return nullptr;
    }
    return f;
}
void registerDefault(std::type_index type, Form* form) { defaults()[type] = form; }

void personWorksIn(QObject* target) {
    auto* w = qobject_cast<QWidget*>(target);
    auto* form = w ? qobject_cast<Form*>(w->window()) : nullptr;
    if (!form || !form->activationOwed_ || !form->isActiveWindow()) return;
    form->activationOwed_ = false;
    if (form->isLoaded()) form->Form_Activate();
}
}  // namespace detail

bool activationIsWindowManagersOwn(const QWidget* window) { return windowManagersOwn(window); }

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window) {
    allForms().append(this);
    inputWatch();
    // The window manager gave a window of the program the keyboard: where a window in front
    // blocks it, the keys go on to that window, with the time of that activation.
    static const bool watching = [] {
        QObject::connect(&ActiveRecordWatch::instance(), &ActiveRecordWatch::activated,
                         [](QWidget* window) { giveKeysFor(window, false); });
        return true;
    }();
    Q_UNUSED(watching);
    detail::keepEveryBoxOnOneLine();
}

Form::~Form() {
    allForms().removeAll(this);
    markHidden(this);
    forgetDefault(this);
    releaseOwners();
    endModal();
    if (keyPreview_ && qApp) qApp->removeEventFilter(this);
}

void Form::load() {
    if (loaded_) return;
    loaded_ = true;
    Form_Load();
}

bool Form::unload() {
    if (!loaded_ || unloading_) return true;
    if (!closeFormsOpenedHere()) return false;
    bool cancel = false;
    Form_QueryUnload(cancel);
    if (cancel) return false;
    Form_Unload(cancel);
    if (cancel) return false;
    unloading_ = true;
    forgetDefault(this);
    for (Timer* t : findChildren<Timer*>()) t->setEnabled(false);
    hide();  // enables the owners, then gives the activation back (setVisible, hideEvent)
    endModal();
    Q_EMIT unloaded();
    deleteLater();
    return true;
}

void Form::showModal() {
    load();
    if (!isLoaded()) return;
    QPointer<Form> self(this);
    ++modalDepth_;
    prepareShowing();
    if (testing::active()) {
        show();
        testing::detail::runModalHook(*this);
        if (self) --modalDepth_;
        return;
    }
    if (isVisible()) hide();
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    followClick(this);
    QEventLoop loop;
    loop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    if (!self) return;
    loop_ = nullptr;
    --modalDepth_;
    setWindowModality(Qt::NonModal);
}

void Form::showModeless(const QList<QWidget*>& ownersToDisable) {
    load();
    if (!isLoaded()) return;
    for (QWidget* w : ownersToDisable) {
        if (!w || w == this) continue;
        disabledOwners_.append(DisabledOwner{w, w->window()->focusWidget()});
        w->setEnabled(false);
    }
    prepareShowing();
    if (owner_ && !testing::active()) {
        // The owner's activation, waited for here, may close this form (a main window
        // closes its information window when the person comes back to it): then it
        // stays closed, and is gone once the wait has handled its deletion.
        QPointer<Form> self(this);
        awaitActivation(owner_);
        if (!self || unloading_) return;
    }
    show();
    raise();
    activateWindow();
    followClick(this);
}

void Form::prepareShowing() {
    if (isVisible()) return;  // already placed; showing it again only raises it
    owner_ = mainWindow_ ? nullptr : findOpener(this);
    if (owner_ && windowType() == Qt::Window)
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint | (windowFlags() & Qt::WindowStaysOnTopHint));
    ensurePolished();
    if (!testAttribute(Qt::WA_Resized)) adjustSize();
    // A dialog keeps the size it opens with, as a fixed dialog does: the window
    // manager then offers it neither resizing nor maximising, only closing.
    if (windowType() == Qt::Dialog && !resizable_) setFixedSize(size());
    winId();  // the native window, so that it can be tied to its owner
    if (QWindow* w = windowHandle())
        w->setTransientParent(owner_ ? owner_->window()->windowHandle() : nullptr);
    if (framePosition_) {
        // The window and its native window agree on the place, and the native window is
        // placed by its frame.
        move(*framePosition_);
        if (QWindow* w = windowHandle()) w->setFramePosition(*framePosition_);
        framePosition_.reset();
    }

    if (!testAttribute(Qt::WA_Moved)) {
        const QPoint centre = owner_ ? owner_->window()->frameGeometry().center()
                                     : (screen() ? screen()->availableGeometry().center() : QPoint());
        QScreen* s = QGuiApplication::screenAt(centre);
        if (!s) s = screen();
        QRect r(QPoint(0, 0), size());
        r.moveCenter(centre);
        if (s) {
            const QRect avail = s->availableGeometry();
            r.moveRight(std::min(r.right(), avail.right()));
            r.moveBottom(std::min(r.bottom(), avail.bottom()));
            r.moveLeft(std::max(r.left(), avail.left()));
            r.moveTop(std::max(r.top(), avail.top()));
        }
        move(r.topLeft());
    }

    QWidget* focused = focusWidget();
    if (!focused || !usable(focused, this))
        if (QWidget* w = firstControl()) w->setFocus(Qt::TabFocusReason);
}

QWidget* Form::firstControl() { return firstInTabOrder(this); }

void Form::moveFrame(const QPoint& topLeft) {
    framePosition_ = topLeft;
    setAttribute(Qt::WA_Moved);  // placed by the form: not centred over its owner
    if (isVisible()) {
        if (QWindow* w = windowHandle()) w->setFramePosition(topLeft);
        framePosition_.reset();
    }
}

void Form::releaseOwners() {
    const auto owners = disabledOwners_;
    disabledOwners_.clear();
    for (const DisabledOwner& o : owners) {
        if (!o.window) continue;
        o.window->setEnabled(true);
        // Disabling the window took the focus from its control; the control has it again,
        // so that the window goes on where the person left it.
        QWidget* top = o.window->window();
        if (o.focus && !top->focusWidget() && usable(o.focus, top)) o.focus->setFocus(Qt::OtherFocusReason);
    }
}

void Form::returnActivation() {
    if (mainWindow_ || closingAll() || !qApp) return;
    // The window manager hands the activation over once this window is gone, and may
    // pass it to nobody, or keep naming the gone window (after menus, pastes, resizes
    // and closes on a busy desktop). The heir takes it by the rule, now and as the
    // window manager answers; the person's own choice of a window, of the program or
    // another program, is never overruled. The answers are followed on the heir, not on
    // this form: an unload destroys the form before they come.
    if (QWidget* heir = activationHeir(this, owner_)) {
        lastHandOver() = HandOver{heir, personPresses(), formsShown(), clockMs()};
        ActivationReturn::afterClose(heir, this, handedTo_ == heir);
    }
}

void Form::handOverKeyboard() {
    handedTo_ = nullptr;
    if (mainWindow_) return;
    QWidget* heir = activationHeir(this, owner_);
    if (handKeyboardOver(this, heir)) handedTo_ = heir;
}

bool handKeyboardOver(QWidget* going, QWidget* heir) {
    // Where the window that goes has the keyboard, the window it hands the activation to
    // takes it before it goes: a window manager that sees a window with the keyboard go
    // gives the keyboard to a window of its choice, with a time of its own, and one that is
    // busy does that late, after the person may have gone to another program, and takes the
    // keyboard back from there; with none, the keyboard goes to the root window, where no
    // key reaches the program. A window that goes without the keyboard leaves nothing to it.
    if (!heir || !going || closingAll() || !qApp || !holdsInputFocus(going)) return false;
    heir = heir->window();
    const QPointer<QWidget> before = goingWindow();
    goingWindow() = going->window();
    // The window in front of the heir, the one that goes aside, takes it.
    QWidget* to = keysBelongTo(heir);
    bool moved = false;
    if (to && canTakeActivation(to)) {
        if (!to->focusWidget())
            if (QWidget* w = firstInTabOrder(to)) w->setFocus(Qt::OtherFocusReason);
        moved = moveInputFocus(to);
    }
    goingWindow() = before;
    return moved && to == heir;
}

bool Form::closeFormsOpenedHere() {
    if (!closesWithOpener_) return true;
    // Closing one may close others: the forms are looked at anew each time, the one
    // shown last first.
    for (int n = 0; n < 64; ++n) {
        QPointer<Form> next;
        const auto order = shownOrder();
        for (auto it = order.crbegin(); it != order.crend() && !next; ++it)
            if (Form* f = it->data(); f && f != this && f->closesWithOpener_ && f->isLoaded() && f->owner_ == this)
                next = f;
        if (!next) return true;
        next->closeAsPerson();
        if (next && next->isLoaded()) {
            // The person kept its input: it stays, in front, and so does this window.
            next->raise();
            next->activateWindow();
            return false;
        }
    }
    return false;
}

Form* Form::holderOf(QWidget* window) {
    Form* holder = nullptr;
    // A form may be disabled in turn by a form opened over it: the last of the chain
    // holds the activation (the bound keeps a loop of windows from going round).
    for (int depth = 0; window && depth < 16; ++depth) {
        Form* next = nullptr;
        const auto order = shownOrder();
        for (auto it = order.crbegin(); it != order.crend() && !next; ++it) {
            Form* f = it->data();
            if (!f || f == window || !f->isLoaded() || !f->isVisible()) continue;
            for (const DisabledOwner& o : f->disabledOwners_)
                if (o.window && o.window->window() == window) next = f;
        }
        if (!next) break;
        holder = next;
        if (holder->isEnabled()) break;
        window = holder;
    }
    return holder;
}

QWidget* keysBelongTo(QWidget* chosen) {
    if (!chosen) return nullptr;
    QWidget* w = chosen->window();
    if (!w->isEnabled())
        if (Form* holder = Form::holderOf(w)) w = holder;
    // A modal window blocks every other window but those that belong to it; one modal to
    // its own window only, that window and those it belongs to. A window that is handing
    // the keyboard over as it goes blocks nothing any more.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->window() == w || modal->window() == goingWindow()) return w;
    modal = modal->window();
    const QWindow* mine = w->windowHandle();
    const QWindow* front = modal->windowHandle();
    if (!mine || !front) return w;
    if (modal->windowModality() == Qt::WindowModal) {
        for (const QWindow* t = front->transientParent(); t; t = t->transientParent())
            if (t == mine) return modal;
        return w;
    }
    for (const QWindow* t = mine->transientParent(); t; t = t->transientParent())
        if (t == front) return w;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Popup || type == Qt::ToolTip ? w : modal;
}

void giveKeysFor(QWidget* chosen, bool pressed) {
    if (!chosen || closingAll()) return;
    chosen = chosen->window();
    QWidget* front = keysBelongTo(chosen);
    if (!front || front == chosen || !canTakeActivation(front) || !chosen->isVisible()) return;
    if (!pressed && inputFocus().kind == InputFocus::Other) return;
    if (readsTheXServer() ? holdsInputFocus(front) : QApplication::activeWindow() == front) return;
    activateForm(front);
}

void Form::setVisible(bool visible) {
    // The owners are enabled before the window goes, and the keyboard handed over, so that
    // whatever the window manager does when it goes away meets them usable.
    if (!visible && isVisible()) {
        releaseOwners();
        handOverKeyboard();
    }
    QWidget::setVisible(visible);
}

void Form::endModal() {
    if (loop_) {
        loop_->quit();
        loop_ = nullptr;
    }
}

void Form::setKeyPreview(bool on) {
    if (on == keyPreview_) return;
    keyPreview_ = on;
    if (on) {
        qApp->installEventFilter(this);
        watchFirst();
    } else {
        qApp->removeEventFilter(this);
    }
}

void Form::closeEvent(QCloseEvent* e) {
    // The window's × (the window manager's close, Alt+F4) closes as Escape and the form's
    // own 閉じる do: a form holding input not saved asks first, and stays when the person
    // keeps it.
    if (unloading_) {
        e->accept();
        return;
    }
    if (closeAsPerson()) e->accept();
    else e->ignore();
}

void Form::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (e->spontaneous()) return;  // minimising is not leaving the form
    markHidden(this);
    releaseOwners();
    endModal();
    returnActivation();
}

void Form::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (loaded_ && !unloading_) Form_Resize();
}

void Form::keyPressEvent(QKeyEvent* e) {
    // Enter that no control took: on a focused button it presses the button.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QWidget* f = focusWidget();
        auto* b = qobject_cast<QAbstractButton*>(f);
        if (b && (qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b)) && b->isEnabled() &&
            b->isVisible()) {
            e->accept();
            b->click();
            return;
        }
    }
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        QPointer<Form> self(this);
        if (escapePressed()) {
            if (self) e->accept();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

bool Form::escapePressed() {
    QAbstractButton* cancel = cancelButton_.data();
    if (!cancel || !cancel->isEnabled() || !cancel->isVisible()) return false;
    cancel->click();
    return true;
}

bool Form::event(QEvent* e) {
    if (e->type() == QEvent::Show) {
        ++formsShown();
        markShown(this);
        setProperty("ui_shownAt", clockMs());
    }
    if (e->type() == QEvent::WindowActivate && keysBelongTo(this) != this) {
        // Greyed or blocked, it takes no key: the window in front has the activation, as on
        // the desktop the program came from. On X the activation itself is answered
        // (ActiveRecordWatch::activated); elsewhere Qt's is the one there is, answered once
        // the events that came with it are handled: an activation asked for before the
        // window was greyed can arrive after the form that greys it, and a window shown
        // since takes the activation itself.
        if (!readsTheXServer())
            afterMs(0, this, [this] {
                if (QApplication::activeWindow() == this) giveKeysFor(this, false);
            });
        return QWidget::event(e);
    }
    if (e->type() == QEvent::WindowActivate) markShown(this);
    if (e->type() == QEvent::WindowActivate && loaded_ && !unloading_) {
        // The window manager's own choice after a close is no person's click on this
        // window: what the form does when the person comes to it waits for the person's
        // first key or click in it.
        activationOwed_ = activationIsWindowManagersOwn(this);
        if (!activationOwed_) Form_Activate();
    }
    if (e->type() == QEvent::WindowDeactivate) activationOwed_ = false;
    if (e->type() == QEvent::WindowDeactivate && loaded_ && !unloading_) windowDeactivated();
    return QWidget::event(e);
}

void Form::windowDeactivated() {
    // The window manager activates a window it has just mapped, and on a busy machine
    // that can come after a form opened over it has been activated: such a late
    // activation of the owner, with no key or click from the person since the form
    // opened, does not count as leaving the form.
    constexpr qint64 kLateActivationMs = 3000;
    const qint64 shownAt = property("ui_shownAt").toLongLong();
    if (!owner_ || clockMs() - shownAt > kLateActivationMs || inputSince(shownAt)) {
        Form_LostFocus();
        return;
    }
    // A click that moved the activation reaches the program just after the activation
    // itself; look again once it would have come.
    afterMs(200, this, [this, shownAt] {
        if (!isLoaded() || !isVisible() || isActiveWindow()) return;
        QWidget* active = QApplication::activeWindow();
        if (!inputSince(shownAt) && owner_ && active && active->window() == owner_->window()) {
            raise();
            activateWindow();
        } else {
            Form_LostFocus();
        }
    });
}

bool Form::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress || redispatching_ || !keyPreview_ || !isLoaded())
        return QWidget::eventFilter(watched, e);
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this || !isEnabled()) return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) return false;

    KeyArgs args{ke->key(), ke->modifiers(), ke->text()};
    QPointer<Form> self(this);
    QPointer<QWidget> target(w);
    Form_KeyDown(args);
    if (!self || !target) return true;
    if (!args.text.isEmpty()) {
        Form_KeyPress(args);
        if (!self || !target) return true;
    }
    return detail::deliverRest(target, ke, args, redispatching_, true);
}

void unloadAll() {
    closingAll() = true;
    const auto forms = allForms();
    for (Form* f : forms) {
        QPointer<Form> p(f);
        if (!p || !p->isLoaded()) continue;
        // Unconditional: no handler is asked.
        p->unloading_ = true;
        forgetDefault(p);
        for (Timer* t : p->findChildren<Timer*>()) t->setEnabled(false);
        p->hide();
        p->releaseOwners();
        p->endModal();
        p->deleteLater();
    }
    defaults().clear();
    closingAll() = false;
}

QWidget* currentWindow() { return findOpener(nullptr); }

namespace {
// The top of the highest widget of the list's window that lies below the list across
// its width (the next band), in global coordinates; INT_MAX when none does.
int nextBandTop(const QWidget* list) {
    const QRect l(list->mapToGlobal(QPoint(0, 0)), list->size());
    int top = std::numeric_limits<int>::max();
    for (const QWidget* inner = list; inner && !inner->isWindow(); inner = inner->parentWidget()) {
        const QWidget* parent = inner->parentWidget();
        if (!parent) break;
        for (const QObject* o : parent->children()) {
            const auto* w = qobject_cast<const QWidget*>(o);
            if (!w || w == inner || w->isWindow() || !w->isVisible()) continue;
            const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
            if (r.top() >= l.bottom() && r.left() <= l.right() && r.right() >= l.left()) top = std::min(top, r.top());
        }
    }
    return top;
}
}  // namespace

OverList placeOverList(const QWidget* window, const QWidget* list) {
    auto margins = [](const QWidget* w) {
        const QRect outer = w->frameGeometry(), inner = w->geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    };
    QMargins frame;
    if (!(window->windowFlags() & Qt::FramelessWindowHint))
        frame = window->isVisible() ? margins(window) : margins(list->window());
    int height = window->height();
    const QSize outer = QSize(window->width(), height).grownBy(frame);
    const QRect l(list->mapToGlobal(QPoint(0, 0)), list->size());
    int top = l.top();
    if (const auto* view = qobject_cast<const QAbstractScrollArea*>(list))
        top = view->viewport()->mapToGlobal(QPoint(0, 0)).y();  // below the column headers
    QRect at(QPoint(l.right() + 1 - outer.width(), top), outer);
    QRect screen;
    if (const QScreen* s = list->screen()) screen = s->availableGeometry();
    int bottom = screen.isValid() ? screen.bottom() : std::numeric_limits<int>::max();
    bottom = std::min(bottom, nextBandTop(list) - 1);
    if (at.bottom() > bottom && bottom != std::numeric_limits<int>::max()) {
        const int least = std::max(window->minimumHeight(), window->minimumSizeHint().height());
        height = std::max(least, height - (at.bottom() - bottom));
        at.setHeight(height + frame.top() + frame.bottom());
    }
    if (screen.isValid()) {
        at.moveLeft(std::clamp(at.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - at.width())));
        at.moveTop(std::clamp(at.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - at.height())));
    }
    return {at.topLeft(), height, bottom};
}

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace ui
