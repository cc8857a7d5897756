#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>
#include <algorithm>

#include "platform/ui/controls.h"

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
    QString text = box->text();
    int cursor = box->cursorPosition();
    if (putOnOneLine(text, cursor)) {
        box->setText(text);
        box->setCursorPosition(cursor);
    }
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
