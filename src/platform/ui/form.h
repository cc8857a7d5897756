#pragma once
// Forms: windows with the life cycle the program is written against.
//
// A form is a class derived from ui::Form (or ui::FormOf<T>, which adds T::instance()).
// Its constructor builds the controls (members, public so that modules and tests can
// read and fill them); its handlers are virtual overrides (Form_Load ...) and slots
// connected to the controls' signals.
//
//   class version : public ui::FormOf<version> {
//       Q_OBJECT
//   public:
//       version();                    // builds Label5, Command1..3, connects clicks
//       QLabel* Label5;
//       QPushButton* Command3;
//   protected:
//       void Form_Load() override { Label5->setText(...); }
//   };
//   ...
//   version::instance().showModal();   // loads (Form_Load) and waits until unloaded
//   // in Command3's slot:  unload();
//
// Default instance: one per class. Referring to it (ui::defaultInstance<T>() or
// T::instance()) loads it when it is not loaded: the object is created and Form_Load
// runs. unload() runs Form_QueryUnload and Form_Unload (either may refuse), hides the
// window, ends a modal showing, re-enables disabled owners and destroys the object
// (deleteLater); the next reference makes a new one with fresh controls. The close box
// (the window's ×, Alt+F4) closes as the person does (closeAsPerson): a form that asks
// on Escape before input is lost asks there too.
//
// Modal: showModal() returns when the form is hidden or unloaded; modeless: showModeless(),
// optionally with owner windows that stay disabled while it is open. While testing
// (see testing.h) showModal() never waits.
//
// Desktop conventions every form gets when it is shown (modal or modeless):
// - owner: a form that is not a main window (setMainWindow) belongs to the window that
//   opened it (the active window, else the form shown or activated last): it is made
//   transient for it, is a dialog to the window manager (no taskbar entry of its own),
//   and is centred over it unless the form placed itself (move/setGeometry). A main
//   window that did not place itself is centred on its screen;
// - focus: when no control of the form has been given the focus, its first control
//   takes it (firstControl(): the first of its tab order that is not a button or a tab
//   strip);
// - going back: when a form that had the activation is hidden or unloaded, its owner
//   windows are enabled first, and the window it was shown for is activated again with
//   the control that had the focus there, by the rule of activation.h: whenever the
//   window manager names no window, a gone one or a disabled one of the program while
//   the close is being answered (5 s at most), never when it names another program's
//   window or the input focus is on one;
// - a double click: a form shown by the person's click (a button that makes way for it)
//   takes the activation back by the same rule, within the desktop's double-click
//   interval from that click, when the rest of the double click landed where the clicked
//   window was and the window manager gave the activation to nobody;
// - a disabled window: one that the person chooses (a click in it, greyed as it is, or the
//   window manager's activation of it) hands the keys on at once to the form that disabled
//   it (showModeless), or to the form that disabled that one in turn, and to a modal
//   window in front of that form (keysBelongTo, giveKeysFor);
// - closing with the opener: of the forms that belong together (setClosesWithOpener),
//   one opened from another is closed first, as the person closes it (closeAsPerson),
//   when that other one is unloaded; when it stays open, so does its opener;
// - Enter on a focused push or tool button clicks it, as on Windows (a field's own key
//   handlers and the form's key preview see the key first);
// - Escape clicks the form's cancel button (setCancelButton), as on Windows.
#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <typeindex>

class QEventLoop;

namespace ui {

namespace detail {
// The person pressed a key or a mouse button on `target` (a control or a window).
void personWorksIn(QObject* target);
}  // namespace detail

// Where the keys belong when `chosen`, a window of the program, is chosen (the person's
// click in it, the window manager's activation of it, a request of the program's or Qt's
// for it): the window in front of it, the one the person can type in. That is the form
// that keeps it greyed (showModeless), the last of a chain of them, and in front of that a
// modal window that blocks it (a message box); else `chosen` itself. The one rule by which
// the program decides where its keys go: no request moves the keyboard to a window that
// another window in front blocks (activation.cpp).
QWidget* keysBelongTo(QWidget* chosen);

// The person chose `chosen` (`pressed`: by a press in it that the program read; else the
// window manager or the desktop activated it): the window the keys belong to takes them,
// asked for once, with the time of that input. Nothing is asked where that window has the
// keys already, or where it is `chosen` itself (the window manager's activation was the
// answer), nor, where nothing of the person's was read in the program, when the keyboard is
// on another client's window: the person went there, and an activation that was under way
// takes nothing from it.
void giveKeysFor(QWidget* chosen, bool pressed);

// `going`, a window of the program, is about to be hidden: where it has the keyboard, the
// window the keys then belong to (keysBelongTo(heir), `going` aside) takes it first (see
// Form::setVisible). True when `heir` itself took it.
bool handKeyboardOver(QWidget* going, QWidget* heir);

// A dialog of Qt's (a message box, an input box, a file or print dialog) that hands the
// keyboard to the window it was opened from before it goes, as a form does.
template <class Dialog>
class HandsKeyboardOver : public Dialog {
public:
    using Dialog::Dialog;
    void setVisible(bool visible) override {
        if (!visible && this->isVisible()) handKeyboardOver(this, this->parentWidget());
        Dialog::setVisible(visible);
    }
};

// A key as the form's and the controls' key handlers see it.
struct KeyArgs {
    int key = 0;  // Qt::Key; a key-down handler sets 0 to keep it from the control
    Qt::KeyboardModifiers modifiers;
    QString text;  // the character typed, if any; a key-press handler clears it to swallow it
    bool isEnter() const {
        return key == Qt::Key_Return || key == Qt::Key_Enter || text == QLatin1String("\r");
    }
    bool shift() const { return modifiers & Qt::ShiftModifier; }
    bool ctrl() const { return modifiers & Qt::ControlModifier; }
    bool alt() const { return modifiers & Qt::AltModifier; }
    bool anyModifier() const {
        return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    }
};

class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    // Runs Form_Load once; done for you by defaultInstance() and the show functions.
    void load();
    bool isLoaded() const { return loaded_ && !unloading_; }

    // Unloads: Form_QueryUnload(cancel), then Form_Unload(cancel); when neither
    // cancels, the form is hidden, a modal showing ends, owners are re-enabled and the
    // object is destroyed once control returns to the event loop. Returns false when
    // refused. Safe to call from the form's own handlers.
    bool unload();

    // Shows the form and waits until it is hidden or unloaded (nested event loop).
    void showModal();
    // Shows the form without waiting. Every window in ownersToDisable is disabled now
    // and enabled again when this form is hidden, unloaded or destroyed.
    void showModeless(const QList<QWidget*>& ownersToDisable = {});
    bool isShownModal() const { return modalDepth_ > 0; }
    // Hiding enables the owners first (see showModeless).
    void setVisible(bool visible) override;

    // A dialog keeps the size it opens with unless it is resizable (a window whose
    // values the person may want to see wider).
    void setResizable(bool on) { resizable_ = on; }

    // Main windows stand on their own: no owner, an entry of their own in the taskbar.
    void setMainWindow(bool on) { mainWindow_ = on; }
    bool isMainWindow() const { return mainWindow_; }
    // The window this form was last shown for (see above); null for a main window or
    // when nothing was open.
    QWidget* owner() const { return owner_.data(); }

    // Closes the form as its own 閉じる does, asking first where the form asks (input not
    // saved); false when it stays open. Unloads it unless the form says otherwise.
    virtual bool closeAsPerson() { return unload(); }
    // Forms that belong together (those working on one file): such a form is closed
    // (closeAsPerson) before the window it was opened from is unloaded when that window
    // is one of them too, and that window stays open when the form does. A window of
    // another kind (a notice, a menu) that goes leaves the forms opened over it alone.
    void setClosesWithOpener(bool on) { closesWithOpener_ = on; }

    // Places the form so that its frame, title bar included, has its top left corner at
    // the point (screen pixels) when it is shown, whenever the window manager learns its
    // frame's size. (move() places the inside of a window that has been shown before.)
    void moveFrame(const QPoint& topLeft);

    QString caption() const { return windowTitle(); }
    void setCaption(const QString& text) { setWindowTitle(text); }

    // Key preview: Form_KeyDown / Form_KeyPress see every key of the form's controls
    // before the control does (Tab and Shift+Tab excepted). A key-down handler that sets
    // key to 0 keeps the key from the control, but a character it types still arrives
    // (as the original runtime did); a key-press handler that clears text swallows it.
    void setKeyPreview(bool on);
    bool keyPreview() const { return keyPreview_; }

    // The button Escape presses (a dialog's cancel or close button): Escape that no
    // control took clicks it when it is enabled and shown, so it asks and closes
    // exactly as a click does.
    void setCancelButton(QAbstractButton* button) { cancelButton_ = button; }
    QAbstractButton* cancelButton() const { return cancelButton_.data(); }

Q_SIGNALS:
    void unloaded();  // after Form_Unload accepted, before destruction

protected:
    virtual void Form_Load() {}
    // The form became the active window: the person came to it, or the program gave it
    // the activation. An activation the window manager gives by itself while the
    // activation of a closed form is being handed to the window it was opened from (see
    // activationIsWindowManagersOwn) is not the person's: it runs at the person's first
    // key or click in the form, if that comes while the form is still active.
    virtual void Form_Activate() {}
    virtual void Form_Resize() {}
    // Escape that no control took: presses the cancel button when it is enabled and
    // shown (true: the key was used). A form that asks first overrides it.
    virtual bool escapePressed();
    virtual void Form_QueryUnload(bool& cancel) {}
    virtual void Form_Unload(bool& cancel) {}
    virtual void Form_KeyDown(KeyArgs& key) {}
    virtual void Form_KeyPress(KeyArgs& key) {}
    // The form was the active window and the person moved away from it (clicked or typed
    // elsewhere, went to another program). When the window manager hands the activation
    // to the owner a moment after the form opened, without the person doing anything
    // (the owner was shown just before it and its activation came late), the form takes
    // the activation back instead and this is not called.
    virtual void Form_LostFocus() {}
    // The control that takes the focus when the form is shown and none has it yet.
    virtual QWidget* firstControl();

    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend void unloadAll();
    friend void detail::personWorksIn(QObject* target);
    void releaseOwners();
    void endModal();
    void prepareShowing();
    void windowDeactivated();
    void handOverKeyboard();
    void returnActivation();
    bool closeFormsOpenedHere();
    friend QWidget* keysBelongTo(QWidget* chosen);
    // The form that keeps `window` disabled, the last of a chain of them; null when none
    // that is shown does.
    static Form* holderOf(QWidget* window);

    bool loaded_ = false;
    bool unloading_ = false;
    bool keyPreview_ = false;
    bool redispatching_ = false;
    bool mainWindow_ = false;
    bool resizable_ = false;
    bool closesWithOpener_ = false;
    bool activationOwed_ = false;  // activated by the window manager alone: Form_Activate waits
    QPointer<QWidget> owner_;
    QPointer<QWidget> handedTo_;  // the window given the keyboard as this one went (handOverKeyboard)
    QPointer<QAbstractButton> cancelButton_;
    std::optional<QPoint> framePosition_;
    int modalDepth_ = 0;
    QEventLoop* loop_ = nullptr;
    // The windows disabled while this form is open, each with the control that had its
    // focus (disabling a window takes the focus from its controls).
    struct DisabledOwner {
        QPointer<QWidget> window;
        QPointer<QWidget> focus;
    };
    QList<DisabledOwner> disabledOwners_;
};

namespace detail {
Form* findDefault(std::type_index type);
void registerDefault(std::type_index type, Form* form);
}  // namespace detail

// The default instance of T, loaded (created and Form_Load run) on first reference
// and again after each unload.
template <class T>
T& defaultInstance() {
    if (auto* f = detail::findDefault(typeid(T))) return static_cast<T&>(*f);
    T* f = new T();
    detail::registerDefault(typeid(T), f);
    f->load();
    return *f;
}
// True while T's default instance is loaded; never loads it.
template <class T>
bool isLoaded() {
    return detail::findDefault(typeid(T)) != nullptr;
}
// Unloads T's default instance when it is loaded (no-op otherwise). False when refused.
template <class T>
bool unload() {
    auto* f = detail::findDefault(typeid(T));
    return f ? f->unload() : true;
}
// Unloads every loaded form (default instances and others) without asking them;
// used when the program ends and between tests. No window is activated meanwhile.
void unloadAll();

// Base that gives a form class T::instance() and T::loaded().
template <class T>
class FormOf : public Form {
public:
    using Form::Form;
    static T& instance() { return defaultInstance<T>(); }
    static bool loaded() { return ui::isLoaded<T>(); }
};

// True while the activation of a closed form is being handed to the window it was opened
// from (as long as the window manager's answers to a close are followed) and nothing of
// the person's has come since the close (no key, no click, no form shown): an activation
// of another window than that one is then the window manager's own choice (it activates
// a main window below, say), not the person's.
bool activationIsWindowManagersOwn(const QWidget* window);

// The window a dialog opened now belongs to: the modal window in front, else the form
// shown or activated last, else the active window; null when none is open.
QWidget* currentWindow();

// Where a window with no place of its own opens over the list it was opened from: the
// top left corner of its frame (as moveFrame takes it) and the window's height. Its
// right edge is on the list's right edge and the top of its frame on the top of the
// list's rows, so that what lies above them stays clear: the list's column headers, the
// title of its band, the title bar and toolbar of its window. When another band lies
// below the list in its window, the window is made no taller than reaches it (as long
// as its least height allows), so that band's title stays clear too; else it may reach
// the screen's bottom. The whole window is on the list's screen. A window not yet shown
// is taken to get the frame the list's window has (none when it is frameless).
// `bottom` is the lowest screen row the frame may take there (the row above the next
// band, else the screen's last): a window that grows later keeps to it.
struct OverList {
    QPoint frameTopLeft;
    int height;
    int bottom;
};
OverList placeOverList(const QWidget* window, const QWidget* list);

// The hourglass pointer for the lifetime of the object.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace ui
