#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QValidator>
#include <algorithm>

#include "platform/core/characters.h"
#include "platform/ui/controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/msgbox.h"

namespace ui {

namespace {
bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case 0x0B:    // vertical tab
    case 0x0C:    // form feed
    case 0x85:    // next line
    case 0x2028:  // line separator
    case 0x2029:  // paragraph separator
        return true;
    default:
        return false;
    }
}

// The text with each line break a space; pos, a place in it, follows.
bool putOnOneLine(QString& text, int& pos) {
    if (std::none_of(text.cbegin(), text.cend(), isLineBreak)) return false;
    QString out;
    out.reserve(text.size());
    int newPos = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool crLf = c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
        out += isLineBreak(c) ? QChar(u' ') : c;
        if (i < pos) newPos = static_cast<int>(out.size());
        if (crLf) ++i;
    }
    text = out;
    pos = newPos;
    return true;
}

// A one-line box's own limit when nobody set one: the number Qt's own box keeps to,
// counted in characters (its own count, in UTF-16 units, is raised out of the way).
constexpr int kNoLimit = 32767;
constexpr const char* kLimitProperty = "ui_characterLimit";

int limitSet(const QWidget* box) { return box->property(kLimitProperty).toInt(); }

// The limit a box keeps to: the one set, else a one-line box's own, else none (0).
int limitOf(const QWidget* box) {
    const int set = limitSet(box);
    return set > 0 ? set : qobject_cast<const QLineEdit*>(box) ? kNoLimit : 0;
}

class OneLineValidator : public QValidator {
public:
    OneLineValidator(QLineEdit* box, const QValidator* own) : QValidator(box), box_(box), own_(own) {
        note(box->text());
        connect(box, &QLineEdit::textChanged, this, &OneLineValidator::note);
    }
    // An edit that would leave more characters than the box takes, or half of one, is
    // refused whole, as typing past the end is (a paste, a drop and the input method's
    // text are cut to fit before they come here). A value the program put in stands,
    // and an edit that shortens it is taken.
    State validate(QString& input, int& pos) const override {
        putOnOneLine(input, pos);
        const qsizetype count = core::characterCount(input);
        if (count > limitOf(box_) && count > shownCount_) return Invalid;
        if (!shownHasHalf_ && core::loneHalfAt(input)) return Invalid;
        return own_ ? own_->validate(input, pos) : Acceptable;
    }
    void fixup(QString& input) const override {
        int pos = 0;
        putOnOneLine(input, pos);
        if (own_) own_->fixup(input);
    }

private:
    // What the box shows now, against which validate weighs an edit.
    void note(const QString& shown) {
        shownCount_ = core::characterCount(shown);
        shownHasHalf_ = core::loneHalfAt(shown) != 0;
    }
    QLineEdit* box_;
    QPointer<const QValidator> own_;
    qsizetype shownCount_ = 0;
    bool shownHasHalf_ = false;
};

// How a text came to a box, for the message that tells what was left out of it.
enum class Way { Paste, Drop, Input };

QString leftOutText(Way way, qsizetype given, qsizetype leftOut, int limit, qsizetype room) {
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    auto n = [&](qsizetype v) { return japanese.toString(v); };
    const QString came = way == Way::Paste ? QStringLiteral("貼り付けた")
                         : way == Way::Drop ? QStringLiteral("ドロップした")
                                            : QStringLiteral("入力した");
    const QString notIn = way == Way::Paste ? QStringLiteral("貼り付けていません") : QStringLiteral("入れていません");
    if (leftOut < given)
        return QStringLiteral("%1 %2 文字のうち、%3 文字はこの欄に入りきらないため%4。この欄に入るのは %5 文字までです。")
            .arg(came, n(given), n(leftOut), notIn, n(limit));
    if (room <= 0)
        return QStringLiteral("この欄にはすでに上限の %1 文字が入っているため、%2 %3 文字は%4。")
            .arg(n(limit), came, n(given), notIn);
    // Room is left, but not for the first character as the person sees it (a letter
    // with its marks, an emoji of several parts).
    return QStringLiteral("%1 %2 文字はこの欄に入りきらないため%3。この欄に入るのは %4 文字までで、残りは %5 文字です。")
        .arg(came, n(given), notIn, n(limit), n(room));
}

// The text a multi-line box takes from a paste or a drop (it takes plain text only).
QString plainTextOf(const QMimeData* data) { return data && data->hasText() ? data->text() : QString(); }

// Keeps a text box's limit where the box itself would not: a paste, a drop and the input
// method's text put in what fits and tell what was left out; in a multi-line box (which
// has no validator) typing past the end is refused. A one-line box's typing is refused by
// its validator. A half of a pair in a text from outside comes in as U+FFFD. Watched
// are the box, the drop-down a one-line box belongs to (which hands its keys, input
// method and menu events to its box directly, past the box's filters) and a multi-line
// box's viewport (its mouse, drops and menu).
class TextWatch : public QObject {
public:
    static TextWatch* of(QWidget* box) {
        if (auto* w = box->findChild<TextWatch*>(QStringLiteral("ui_textwatch"), Qt::FindDirectChildrenOnly)) return w;
        return new TextWatch(box);
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        // Only these events are looked at: others come while the box is being destroyed
        // (the focus leaving it), when it is no longer a text box to ask.
        const QEvent::Type t = e->type();
        if (t != QEvent::KeyPress && t != QEvent::MouseButtonRelease && t != QEvent::ContextMenu &&
            t != QEvent::Drop && t != QEvent::InputMethod)
            return false;
        if (busy_ || readOnly()) return false;
        switch (t) {
        case QEvent::KeyPress: {
            auto* ke = static_cast<QKeyEvent*>(e);
            if (ke->matches(QKeySequence::Paste)) return paste(modeOf(ke));
            return plain_ && refusesTyping(ke);
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection()) return false;
            if (line_ && watched == line_) {
                // Where the press put the cursor, as the box's own middle click.
                line_->deselect();
                return paste(QClipboard::Selection);
            }
            if (plain_ && watched == plain_->viewport()) {
                const QString text = plainTextOf(QGuiApplication::clipboard()->mimeData(QClipboard::Selection));
                if (!needsCare(text, roomLeft())) return false;
                plain_->setTextCursor(plain_->cursorForPosition(me->position().toPoint()));
                putIn(text, Way::Paste);
                return true;
            }
            return false;
        }
        case QEvent::ContextMenu: return showMenu(static_cast<QContextMenuEvent*>(e)->globalPos());
        case QEvent::Drop: return drop(static_cast<QDropEvent*>(e));
        case QEvent::InputMethod: return input(watched, static_cast<QInputMethodEvent*>(e));
        default: return false;
        }
    }

    // A paste of the clipboard or the X selection. True when done here; false leaves it
    // to the box (a multi-line box's paste that fits as it is).
    bool paste(QClipboard::Mode mode) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (line_) {
            // Put on one line first, so that a line break counts as the one space it
            // becomes (and the box's validator leaves the text, and its undo, alone).
            const QString text = oneLine(clipboard->text(mode));
            if (text.isEmpty() && !line_->hasSelectedText()) return true;
            putIn(text, Way::Paste);
            return true;
        }
        const QString text = plainTextOf(clipboard->mimeData(mode));
        if (!needsCare(text, roomLeft())) return false;
        putIn(text, Way::Paste);
        return true;
    }

    void type(const QString& text) {
        if (line_) {
            line_->insert(text);  // the validator refuses what does not fit
        } else if (plain_ && !core::loneHalfAt(text) && fits(text, roomLeft())) {
            plain_->insertPlainText(text);
        }
    }

private:
    explicit TextWatch(QWidget* box)
        : QObject(box), line_(qobject_cast<QLineEdit*>(box)), plain_(qobject_cast<QPlainTextEdit*>(box)) {
        setObjectName(QStringLiteral("ui_textwatch"));
        box->installEventFilter(this);
        if (line_)
            if (auto* dropDown = qobject_cast<QComboBox*>(line_->parentWidget())) dropDown->installEventFilter(this);
        if (plain_) plain_->viewport()->installEventFilter(this);
    }

    bool readOnly() const { return line_ ? line_->isReadOnly() : !plain_ || plain_->isReadOnly(); }
    QString text() const { return line_ ? line_->text() : plain_->toPlainText(); }

    // The characters the box has room for once what the new text takes the place of
    // (the selection, and `replaced` units after the cursor's place once it is gone) is out.
    qsizetype roomLeft(int replacedFrom = 0, int replaced = 0) const {
        QString rest = text();
        int cursor = 0;
        if (line_) {
            cursor = line_->hasSelectedText() ? line_->selectionStart() : line_->cursorPosition();
            if (line_->hasSelectedText()) rest.remove(cursor, line_->selectedText().size());
        } else {
            const QTextCursor c = plain_->textCursor();
            cursor = c.selectionStart();
            rest.remove(cursor, c.selectionEnd() - cursor);
        }
        qsizetype kept = core::characterCount(rest);
        if (replaced > 0) {
            const qsizetype from = std::clamp<qsizetype>(cursor + replacedFrom, 0, rest.size());
            kept -= core::characterCount(QStringView(rest).mid(from, std::min<qsizetype>(replaced, rest.size() - from)));
        }
        return limitOf(box()) - kept;
    }
    QWidget* box() const { return line_ ? static_cast<QWidget*>(line_) : plain_; }
    bool limited() const { return limitOf(box()) > 0; }
    bool fits(const QString& text, qsizetype room) const {
        return !limited() || core::characterCount(text) <= room;
    }
    bool needsCare(const QString& text, qsizetype room) const { return core::loneHalfAt(text) || !fits(text, room); }

    // Puts in, in place of the selection, what fits of `text` (a paste, or a drop at the
    // cursor), as one step of the box's undo, and tells what was left out.
    void putIn(QString text, Way way) {
        text = core::withLoneHalvesReplaced(text);
        const qsizetype room = roomLeft();
        const qsizetype fit = limited() ? core::fittingLength(text, room) : text.size();
        const QString part = text.left(fit);
        if (!part.isEmpty() || text.isEmpty()) {
            const QString before = this->text();
            if (line_) {
                separateUndo();
                line_->insert(part);
                separateUndo();
            } else {
                QTextCursor c = plain_->textCursor();
                c.beginEditBlock();
                c.insertText(part);
                c.endEditBlock();
                plain_->setTextCursor(c);
                plain_->ensureCursorVisible();
            }
            // A validator of the box's own that refused the text is no matter of length.
            if (!part.isEmpty() && this->text() == before) return;
        }
        if (fit < text.size()) tell(way, core::characterCount(text), core::characterCount(QStringView(text).mid(fit)), room);
    }

    void tell(Way way, qsizetype given, qsizetype leftOut, qsizetype room) {
        const QString message = leftOutText(way, given, leftOut, limitOf(box()), room);
        if (way == Way::Paste) {
            msgBox(message, Exclamation);
        } else {
            // After the drop or the input method's step is over: a message box in the
            // middle of either would hold up the drag or the input method.
            QMetaObject::invokeMethod(qApp, [message] { msgBox(message, Exclamation); }, Qt::QueuedConnection);
        }
    }

    // A one-line box joins a paste to the typing before it in one step of its undo
    // unless the cursor moved in between: it is moved away and back, as the box's own
    // paste separates itself. (With a selection, taking it out separates.)
    void separateUndo() {
        if (line_->hasSelectedText() || line_->text().isEmpty()) return;
        const int at = line_->cursorPosition();
        line_->setCursorPosition(at > 0 ? at - 1 : at + 1);
        line_->setCursorPosition(at);
    }

    static QClipboard::Mode modeOf(const QKeyEvent* ke) {
        // Ctrl+Shift+Insert pastes the X selection, as the boxes' own key does.
        return ke->key() == Qt::Key_Insert && ke->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                       QGuiApplication::clipboard()->supportsSelection()
                   ? QClipboard::Selection
                   : QClipboard::Clipboard;
    }

    // A key that would type past a multi-line box's limit, or half of a character.
    bool refusesTyping(const QKeyEvent* ke) const {
        const Qt::KeyboardModifiers mods = ke->modifiers();
        QString typed = ke->text();
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && !(mods & Qt::AltModifier)) {
            // A line break, unless Enter moves to the next field.
            if (!(mods & (Qt::ControlModifier | Qt::ShiftModifier)) && detail::enterMoves(plain_)) return false;
            typed = QStringLiteral("\n");
        } else if (typed.isEmpty() || (mods & Qt::ControlModifier)) {
            return false;
        } else if (const QList<uint> codes = typed.toUcs4(); !QChar::isPrint(codes.value(0))) {
            return core::loneHalfAt(typed) != 0;  // a control key; half of a pair is no character
        }
        return core::loneHalfAt(typed) || !fits(typed, roomLeft());
    }

    bool showMenu(const QPoint& at) {
        QMenu* menu = line_ ? line_->createStandardContextMenu() : plain_->createStandardContextMenu();
        if (!menu) return false;
        for (QAction* a : menu->actions()) {
            bool isPaste = a->objectName() == QLatin1String("edit-paste");
            if (line_) {
                // A line box's 貼り付け is the action connected to its paste (by name in
                // some versions of the toolkit, by pointer in others).
                const bool byName = QObject::disconnect(a, SIGNAL(triggered()), line_, SLOT(paste()));
                isPaste = byName || QObject::disconnect(a, &QAction::triggered, line_, &QLineEdit::paste) || isPaste;
            }
            if (!isPaste) continue;
            QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
            connect(a, &QAction::triggered, this, [this] {
                if (!paste(QClipboard::Clipboard)) plain_->paste();
            });
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
        return true;
    }

    bool drop(QDropEvent* e) {
        if (!e->mimeData()->hasText()) return false;
        QString text = plainTextOf(e->mimeData());
        // A move inside a multi-line box takes the text away where it was.
        if (plain_ && (e->source() == plain_ || e->source() == plain_->viewport()) && e->dropAction() == Qt::MoveAction)
            return false;
        // The drop goes in at its place and leaves the selection: only it takes room.
        QString all = this->text();
        const qsizetype room = limitOf(box()) - core::characterCount(all);
        const bool breaks = line_ && oneLine(text) != text;
        if (line_) text = oneLine(text);
        if (!breaks && !needsCare(text, room)) return false;
        // What is left out stays where it came from.
        e->setDropAction(Qt::CopyAction);
        e->accept();
        const QPoint at = e->position().toPoint();
        if (line_) line_->setCursorPosition(line_->cursorPositionAt(at));
        else plain_->setTextCursor(plain_->cursorForPosition(at));
        // The box's mark of where the drop would go goes, as after its own drop.
        QDragLeaveEvent over;
        QCoreApplication::sendEvent(line_ ? static_cast<QWidget*>(line_) : plain_->viewport(), &over);
        putIn(text, Way::Drop);
        return true;
    }

    // The input method's commit, cut to what fits and passed on in its place.
    bool input(QObject* target, QInputMethodEvent* e) {
        const QString commit = e->commitString();
        if (commit.isEmpty()) return false;
        const QString text = core::withLoneHalvesReplaced(line_ ? oneLine(commit) : commit);
        const qsizetype room = roomLeft(e->replacementStart(), e->replacementLength());
        if (text == commit && fits(text, room)) return false;
        const qsizetype fit = limited() ? core::fittingLength(text, room) : text.size();
        QInputMethodEvent cut(e->preeditString(), e->attributes());
        cut.setCommitString(text.left(fit), e->replacementStart(), e->replacementLength());
        busy_ = true;
        QPointer<QObject> alive(this);
        QCoreApplication::sendEvent(target, &cut);
        if (!alive) return true;
        busy_ = false;
        if (fit < text.size()) tell(Way::Input, core::characterCount(text), core::characterCount(QStringView(text).mid(fit)), room);
        return true;
    }

    QLineEdit* line_;
    QPlainTextEdit* plain_;
    bool busy_ = false;
};

class OneLineWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Polish) {
            if (auto* box = qobject_cast<QLineEdit*>(watched); box && qobject_cast<Form*>(box->window()))
                keepOnOneLine(box);
            // A multi-line box takes no half of a character from a paste, a drop or
            // the input method either.
            else if (auto* text = qobject_cast<QPlainTextEdit*>(watched); text && qobject_cast<Form*>(text->window()))
                TextWatch::of(text);
        }
        return QObject::eventFilter(watched, e);
    }
};
}  // namespace

QString oneLine(const QString& text) {
    QString t = text;
    int pos = 0;
    putOnOneLine(t, pos);
    return t;
}

void keepOnOneLine(QLineEdit* box) {
    if (!box || box->property("ui_oneLine").toBool()) return;
    if (qobject_cast<QAbstractSpinBox*>(box->parentWidget())) return;
    box->setProperty("ui_oneLine", true);
    QString text = box->text();
    int cursor = box->cursorPosition();
    // The box's own count is in UTF-16 units, which would cut a character in two
    // (𠮷 takes two): it is raised out of the way of the limit counted in characters.
    if (box->maxLength() < 2 * kNoLimit) {
        box->setMaxLength(2 * kNoLimit);
        box->setCursorPosition(cursor);
    }
    box->setValidator(new OneLineValidator(box, box->validator()));
    TextWatch::of(box);
    if (putOnOneLine(text, cursor)) {
        box->setText(text);
        box->setCursorPosition(cursor);
    }
}

void setCharacterLimit(QWidget* box, int characters) {
    if (auto* dropDown = qobject_cast<QComboBox*>(box)) box = dropDown->lineEdit();
    if (!box) return;
    box->setProperty(kLimitProperty, characters > 0 ? QVariant(characters) : QVariant());
    if (auto* line = qobject_cast<QLineEdit*>(box)) keepOnOneLine(line);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(box)) TextWatch::of(text);
}

int characterLimit(const QWidget* box) {
    if (auto* dropDown = qobject_cast<const QComboBox*>(box)) box = dropDown->lineEdit();
    return box ? limitSet(box) : 0;
}

void typeText(QWidget* box, const QString& text) {
    if (qobject_cast<QLineEdit*>(box) || qobject_cast<QPlainTextEdit*>(box)) TextWatch::of(box)->type(text);
}

QString characterName(QChar c) {
    if (c == u'\t') return QStringLiteral("タブ");
    if (isLineBreak(c)) return QStringLiteral("改行");
    return QStringLiteral("制御文字");
}

namespace detail {
void keepEveryBoxOnOneLine() {
    static QPointer<OneLineWatch> watch;
    if (!watch && qApp) {
        watch = new OneLineWatch(qApp);
        qApp->installEventFilter(watch);
    }
}
}  // namespace detail

}  // namespace ui
