/*
 * Gives input fields their key handling: handlers registered per field, moving on with Enter,
 * toggling a check box with a full-width space, and input method modes. A filter object attached
 * to a field sees each key press first and runs the key-down handlers, then the key-press
 * handlers, on one shared KeyArgs. The Enter and space conventions then act on what the handlers
 * left. Whatever remains goes to deliverRest, which lets an unchanged key pass or sends a
 * replacement, with a busy flag that keeps the resent key from being handled twice.
 */
#include "platform/ui/keys.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <vector>

#include "platform/ui/controls.h"

namespace ui {

namespace {

constexpr char16_t kFullWidthSpace = u'\u3000';

// Per-widget key handling: the field's own handlers, then the conventions.
class KeyHook : public QObject {
public:
    explicit KeyHook(QWidget* field) : QObject(field), field_(field) {
        setObjectName(QStringLiteral("ui_keyhook"));
        field->installEventFilter(this);
    }
    // Finds the field's hook by its object name and creates it on first use, so handlers and flags
    // set by separate calls collect in one hook.
    static KeyHook* of(QWidget* w) {
        for (QObject* c : w->children())
            if (c->objectName() == QLatin1String("ui_keyhook")) return static_cast<KeyHook*>(c);
        return new KeyHook(w);
    }

    std::vector<std::function<void(KeyArgs&)>> downs, presses;
    bool enterMoves = false;
    bool fullWidth = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o != field_) return false;
        if (e->type() == QEvent::InputMethod && fullWidth) {
            auto* ie = static_cast<QInputMethodEvent*>(e);
            // A full-width space composed by an input method arrives as committed text, not as a
            // key press, so it is caught here as well as below.
            if (ie->commitString() == QString(QChar(kFullWidthSpace))) {
                toggle();
                return true;
            }
            return false;
        }
        // While busy_ is set, the key is the one deliverRest is sending, and it must reach the
        // field untouched.
        if (e->type() != QEvent::KeyPress || busy_) return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        KeyArgs args{ke->key(), ke->modifiers(), ke->text()};
        QPointer<QWidget> alive(field_);
        for (auto& fn : downs) {
            fn(args);
            // A handler may destroy the field, and this hook with it. From then on no member may
            // be touched, and the event must not go on to the field.
            if (!alive) return true;
        }
        // A key-down handler that sets key to 0 but leaves the text still gets the key-press
        // handlers run.
        if (!args.text.isEmpty()) {
            for (auto& fn : presses) {
                fn(args);
                if (!alive) return true;
            }
        }
        // isEnter() is also true for the text "\r" alone, so key is tested separately: a key-down
        // handler that set it to 0 stops the convention.
        if (enterMoves && args.isEnter() && args.key != 0 && isMultiLine() && !args.alt() &&
            (args.ctrl() || args.shift())) {
            // Ctrl+Enter or Shift+Enter types the line break Enter alone does not (a
            // character of the box's limit, refused as typing is where none is left).
            if (auto* t = qobject_cast<QTextEdit*>(field_)) t->insertPlainText(QStringLiteral("\n"));
            else typeText(field_, QStringLiteral("\n"));
            ke->accept();
            return true;
        }
        // A handler that has dealt with Enter itself must zero the key or clear the text, or the
        // focus moves on as well. Shift+Enter in a single-line field gets here and moves forward
        // like plain Enter.
        if (enterMoves && args.isEnter() && args.key != 0 && !args.text.isEmpty() &&
            !(args.modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
            if (auto* b = qobject_cast<QPushButton*>(field_)) b->click();
            else focusNextField(field_);
            ke->accept();
            return true;
        }
        if (fullWidth && args.text == QString(QChar(kFullWidthSpace))) {
            toggle();
            ke->accept();
            return true;
        }
        return detail::deliverRest(field_, ke, args, busy_, false);
    }

private:
    bool isMultiLine() const {
        if (auto* t = qobject_cast<QTextEdit*>(field_)) return !t->isReadOnly();
        if (auto* p = qobject_cast<QPlainTextEdit*>(field_)) return !p->isReadOnly();
        return false;
    }
    // A partially checked box becomes checked. Setting the state directly does not emit clicked().
    void toggle() {
        if (auto* c = qobject_cast<QCheckBox*>(field_))
            c->setCheckState(c->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    QWidget* field_;
    bool busy_ = false;
};

bool isField(QWidget* w) {
    // Line edits inside combo and spin boxes belong to their box.
    if (qobject_cast<QLineEdit*>(w))
        return !qobject_cast<QComboBox*>(w->parentWidget()) &&
               !qobject_cast<QAbstractSpinBox*>(w->parentWidget());
    return qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
           qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
           qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
           qobject_cast<QPushButton*>(w);
}

// isVisibleTo() ignores whether the window itself is shown, so this also works before the form
// appears.
bool canTakeFocus(QWidget* w, QWidget* window) {
    return w->window() == window && w->isEnabled() && w->isVisibleTo(window) &&
           (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

}  // namespace

// Covers the fields that exist at the time of the call; one added later needs another call.
void enterMovesFocus(QWidget* form) {
    for (QWidget* w : form->findChildren<QWidget*>())
        if (isField(w)) KeyHook::of(w)->enterMoves = true;
}

void fullWidthSpaceToggles(QWidget* form) {
    for (QCheckBox* c : form->findChildren<QCheckBox*>()) KeyHook::of(c)->fullWidth = true;
}

QWidget* focusNextField(QWidget* from) {
    QWidget* window = from->window();
    // The focus chain is a ring, so the search ends when it comes back to the start; then the
    // focus stays put and the result is null.
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (from->isAncestorOf(w)) continue;  // the field's own parts
        if (!canTakeFocus(w, window)) continue;
        // A move by key, as Tab's: the window shows the focus frame (check boxes and
        // option buttons draw it only after a keyboard move).
        window->setAttribute(Qt::WA_KeyboardFocusChange);
        w->setFocus(Qt::TabFocusReason);
        w->update();
        return w;
    }
    return nullptr;
}

// Handlers add up and run in the order registered, each seeing the changes of those before it.
void onKeyDown(QWidget* field, std::function<void(KeyArgs&)> handler) {
    KeyHook::of(field)->downs.push_back(std::move(handler));
}

void onKeyPress(QWidget* field, std::function<void(KeyArgs&)> handler) {
    KeyHook::of(field)->presses.push_back(std::move(handler));
}

void setImeMode(QWidget* field, ImeMode mode) {
    const Qt::InputMethodHints latin = Qt::ImhPreferLatin | Qt::ImhNoPredictiveText;
    // The Latin hints are removed first, so that leaving Off clears them while the field's other
    // hints stay.
    Qt::InputMethodHints hints = field->inputMethodHints() & ~latin;
    const char* name = "";
    switch (mode) {
    case ImeMode::NoControl: name = ""; break;
    case ImeMode::Hiragana: name = "hiragana"; break;
    case ImeMode::HalfKatakana: name = "halfKatakana"; break;
    case ImeMode::Off:
        name = "off";
        hints |= latin;
        break;
    case ImeMode::Disabled: name = "disabled"; break;
    }
    field->setAttribute(Qt::WA_InputMethodEnabled, mode != ImeMode::Disabled);
    field->setInputMethodHints(hints);
    field->setProperty("imeMode", QString::fromLatin1(name));
    // The input method is told at once only for the field that has the focus.
    if (field->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImHints | Qt::ImEnabled);
}

// Reads back the property setImeMode stored; a field never given a mode counts as NoControl.
ImeMode imeMode(const QWidget* field) {
    const QString n = field->property("imeMode").toString();
    if (n == QLatin1String("hiragana")) return ImeMode::Hiragana;
    if (n == QLatin1String("off")) return ImeMode::Off;
    if (n == QLatin1String("halfKatakana")) return ImeMode::HalfKatakana;
    if (n == QLatin1String("disabled")) return ImeMode::Disabled;
    return ImeMode::NoControl;
}

namespace detail {
// Only looks for a hook and never creates one, so asking leaves the field as it was.
bool enterMoves(const QWidget* field) {
    for (QObject* c : field->children())
        if (c->objectName() == QLatin1String("ui_keyhook")) return static_cast<KeyHook*>(c)->enterMoves;
    return false;
}

// Returns true when the caller must stop the original event. An unchanged key is left to its
// normal course unless redeliverUntouched asks for it to be sent from here.
bool deliverRest(QWidget* target, QKeyEvent* original, const KeyArgs& args, bool& busy,
                 bool redeliverUntouched) {
    const bool untouched = args.key == original->key() && args.text == original->text();
    if (untouched && !redeliverUntouched) return false;
    QPointer<QWidget> alive(target);
    if (untouched) {
        busy = true;
        QApplication::sendEvent(target, original);
        // busy may be a member of an object that dies with the target, as KeyHook's is, so it is
        // reset only while the target lives.
        if (alive) busy = false;
        original->accept();
        return true;
    }
    original->accept();  // replaced or swallowed: it goes no further
    // With key 0 and text "a", the field gets Key_unknown carrying "a": the character is typed,
    // but the key itself does nothing. With the key kept and the text cleared, the key is still
    // sent, without a character.
    int key = args.key != 0 ? args.key : Qt::Key_unknown;
    QString text = args.text;
    // A kept character is delivered alone; backspace erases as a character does.
    if (args.key == 0 && original->key() == Qt::Key_Backspace && !text.isEmpty())
        key = Qt::Key_Backspace;
    // With key 0, a control character such as Enter's "\r" is dropped here; backspace, restored
    // above, goes through.
    if (args.key == 0 && (text.isEmpty() || (!text.at(0).isPrint() && key != Qt::Key_Backspace)))
        return true;  // nothing left
    QKeyEvent rest(QEvent::KeyPress, key, original->modifiers(), text, original->isAutoRepeat());
    busy = true;
    QApplication::sendEvent(target, &rest);
    if (alive) busy = false;
    return true;
}
}  // namespace detail

}  // namespace ui
