#include <QAbstractSpinBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QValidator>
#include <algorithm>

#include "platform/ui/controls.h"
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

class OneLineValidator : public QValidator {
public:
    OneLineValidator(QLineEdit* box, const QValidator* own) : QValidator(box), own_(own) {}
    State validate(QString& input, int& pos) const override {
        putOnOneLine(input, pos);
        return own_ ? own_->validate(input, pos) : Acceptable;
    }
    void fixup(QString& input) const override {
        int pos = 0;
        putOnOneLine(input, pos);
        if (own_) own_->fixup(input);
    }

private:
    QPointer<const QValidator> own_;
};

// A box's own length when nobody set one.
constexpr int kNoLimit = 32767;

// Pastes the clipboard (or the X selection) into the box as the box's own paste does,
// the text first put on one line so that a line break counts as the one space it
// becomes. A text longer than the room left takes what fits, and the person is told
// how much was left out.
void pasteTelling(QLineEdit* box, QClipboard::Mode mode) {
    const QString text = oneLine(QGuiApplication::clipboard()->text(mode));
    if (text.isEmpty() && !box->hasSelectedText()) return;
    const int kept = static_cast<int>(box->text().size() - box->selectedText().size());
    box->insert(text);
    const int room = box->maxLength() - kept;
    // A validator that refused the paste is no matter of length: the box stays as it was.
    if (text.size() <= room || box->text().size() != box->maxLength()) return;
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    msgBox(QStringLiteral("貼り付けた %1 文字のうち、%2 文字はこの欄に入りきらないため貼り付けていません。"
                          "この欄に入るのは %3 文字までです。")
               .arg(japanese.toString(text.size()), japanese.toString(text.size() - std::max(room, 0)),
                    japanese.toString(box->maxLength())),
           Exclamation);
}

// The paste of a box with a length limit, by key (Ctrl+V, Shift+Insert), by the box's
// menu and by the middle button (the X selection), goes through pasteTelling. Typing
// past the end is refused without a word, as before.
class PasteWatch : public QObject {
public:
    explicit PasteWatch(QLineEdit* box) : QObject(box), box_(box) { box->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* e) override {
        // Only these events are looked at: others come while the box is being destroyed
        // (the focus leaving it), when it is no longer a line box to ask.
        const QEvent::Type t = e->type();
        if (watched != box_ ||
            (t != QEvent::KeyPress && t != QEvent::MouseButtonRelease && t != QEvent::ContextMenu))
            return false;
        if (box_->isReadOnly() || box_->maxLength() >= kNoLimit) return false;
        switch (t) {
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent*>(e)->matches(QKeySequence::Paste)) return false;
            pasteTelling(box_, QClipboard::Clipboard);
            return true;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(e)->button() != Qt::MiddleButton ||
                !QGuiApplication::clipboard()->supportsSelection())
                return false;
            // Where the press put the cursor, as the box's own middle click.
            box_->deselect();
            pasteTelling(box_, QClipboard::Selection);
            return true;
        case QEvent::ContextMenu: {
            QMenu* menu = box_->createStandardContextMenu();
            if (!menu) return false;
            // The menu's 貼り付け is the action the box connected to its paste (by name in
            // some versions of the toolkit, by pointer in others).
            for (QAction* a : menu->actions()) {
                const bool byName = QObject::disconnect(a, SIGNAL(triggered()), box_, SLOT(paste()));
                if (byName || QObject::disconnect(a, &QAction::triggered, box_, &QLineEdit::paste))
                    connect(a, &QAction::triggered, box_, [box = box_] { pasteTelling(box, QClipboard::Clipboard); });
            }
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(static_cast<QContextMenuEvent*>(e)->globalPos());
            return true;
        }
        default:
            return false;
        }
    }

private:
    QLineEdit* box_;
};

class OneLineWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Polish)
            if (auto* box = qobject_cast<QLineEdit*>(watched); box && qobject_cast<Form*>(box->window()))
                keepOnOneLine(box);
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
    box->setValidator(new OneLineValidator(box, box->validator()));
    new PasteWatch(box);
    QString text = box->text();
    int cursor = box->cursorPosition();
    if (putOnOneLine(text, cursor)) {
        box->setText(text);
        box->setCursorPosition(cursor);
    }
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
