#include "platform/ui/valuelabel.h"

#include <QEvent>
#include <algorithm>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

namespace ui {

namespace {
// The narrowest a label that may take further lines is made: a few characters a line.
int fewCharacters(const QFontMetrics& fm) { return fm.horizontalAdvance(QStringLiteral("東京都千代田")); }
}  // namespace

ValueLabel::ValueLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A window made wider gives the width to its values.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ValueLabel::setFit(Fit fit) {
    fit_ = fit;
    setWordWrap(fit == Lines || fit == Wrap);
    updateGeometry();
}

int ValueLabel::oneLineWidth() const {
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QFontMetrics(font()).horizontalAdvance(line) + 2 * margin() + 2 + contentsMargins().left() +
           contentsMargins().right();
}

bool ValueLabel::isElided() const {
    const QString t = text();
    if (t.isEmpty()) return false;
    const QRect r = contentsRect();
    const QFontMetrics fm(font());
    if (!wordWrap()) return t.contains(QLatin1Char('\n')) || fm.horizontalAdvance(t) > r.width();
    const QRect need = fm.boundingRect(QRect(0, 0, r.width(), 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, t);
    return need.height() > r.height();
}

QSize ValueLabel::sizeHint() const {
    const QFontMetrics fm(font());
    const int m = 2 * margin() + 2 + contentsMargins().left() + contentsMargins().right();
    QSize s = QLabel::sizeHint();
    if (!widest_.isEmpty()) s.setWidth(fm.horizontalAdvance(widest_) + m);
    // A one-line value wider than that asks for its own width, so that a window made
    // wider gives its width first to the values it cuts; one that may take further
    // lines asks for one.
    if (fit_ != Wrap && !text().isEmpty()) s.setWidth(std::max(s.width(), oneLineWidth()));
    if (!wordWrap()) s.setHeight(fm.height() + m);
    else s.setHeight(heightForWidth(s.width()));
    return s;
}

QSize ValueLabel::minimumSizeHint() const {
    const QFontMetrics fm(font());
    switch (fit_) {
    case Whole:
        if (!text().isEmpty()) return {oneLineWidth(), fm.height()};
        break;
    case Lines:
    case Wrap:
        return {std::min(fewCharacters(fm), sizeHint().width()), fm.height()};
    case Cut:
        break;
    }
    return {fm.horizontalAdvance(QStringLiteral("…")) * 2, fm.height()};
}

void ValueLabel::paintEvent(QPaintEvent* e) {
    // The tool tip follows what the label can show at its present size.
    const bool cut = isElided();
    const QString tip = cut ? text() : QString();
    if (toolTip() != tip) setToolTip(tip);
    if (wordWrap() || !cut) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString shown = QFontMetrics(font()).elidedText(line, Qt::ElideRight, r.width());
    style()->drawItemText(&p, r, QStyle::visualAlignment(layoutDirection(), alignment()), palette(), isEnabled(),
                          shown, foregroundRole());
}

bool ValueLabel::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        // Asked before the label was painted at its present size: decide now.
        const QString tip = isElided() ? text() : QString();
        if (toolTip() != tip) setToolTip(tip);
    }
    return QLabel::event(e);
}

// ------------------------------------------------------------------ WholeScroll

WholeScroll::WholeScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setWidget(content);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The widget lies on the background of the box's parent, unless it was given a
    // palette of its own (a page of its own colour).
    setBackgroundRole(QPalette::NoRole);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(content->testAttribute(Qt::WA_SetPalette));
    // The widget's new size (a new text in it) asks the layout again: the widget asks
    // its parent, the viewport.
    viewport()->installEventFilter(this);
}

int WholeScroll::heightForWidth(int width) const {
    const QWidget* content = widget();
    const QMargins m = contentsMargins();
    if (!content) return m.top() + m.bottom();
    const int least = content->minimumSizeHint().width();
    int inner = std::max(1, width - m.left() - m.right());
    int extra = m.top() + m.bottom();
    if (inner < least && horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        // Laid out at its least width, reached with the scroll bar below it.
        inner = least;
        extra += horizontalScrollBar()->sizeHint().height();
    }
    const int h = content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
    return std::max(h, content->minimumSizeHint().height()) + extra;
}

QSize WholeScroll::sizeHint() const {
    const QMargins m = contentsMargins();
    const QWidget* content = widget();
    if (!content) return {m.left() + m.right(), m.top() + m.bottom()};
    // Room for the scroll bar beside the widget's width: given less height than it asks
    // for, the box keeps the widget's width.
    const int w = std::max(content->sizeHint().width(), content->minimumSizeHint().width()) + m.left() + m.right();
    return {w + verticalScrollBar()->sizeHint().width(), heightForWidth(w)};
}

QSize WholeScroll::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    const int line = fontMetrics().lineSpacing();
    const int bar = verticalScrollBar()->sizeHint().width();
    return {std::max(line * 4, bar * 3) + bar + m.left() + m.right(),
            std::max(line * 2, verticalScrollBar()->minimumSizeHint().height()) + m.top() + m.bottom()};
}

bool WholeScroll::eventFilter(QObject* watched, QEvent* e) {
    if (watched == viewport() && e->type() == QEvent::LayoutRequest) {
        updateGeometry();
        QEvent again(QEvent::LayoutRequest);
        QScrollArea::event(&again);  // the widget's width and height anew
    }
    return QScrollArea::eventFilter(watched, e);
}

// ------------------------------------------------------------------ ValueScroll

ValueScroll::ValueScroll(QWidget* parent) : WholeScroll(new ValueLabel, parent) {
    label_ = static_cast<ValueLabel*>(widget());
    label_->setFit(ValueLabel::Wrap);
    // A note never scrolls sideways: its lines wrap at the box's width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    label_->setAutoFillBackground(false);
}

int ValueScroll::heightForWidth(int width) const {
    // The height the label takes for that many lines.
    const QString lines = QString(kMostLines - 1, QLatin1Char('\n')) + QLatin1Char('X');
    const QRect r = label_->fontMetrics().boundingRect(0, 0, 1 << 20, 1 << 20, Qt::AlignLeft | Qt::AlignTop, lines);
    const QMargins m = contentsMargins(), lm = label_->contentsMargins();
    const int most = r.height() + 2 * label_->margin() + lm.top() + lm.bottom() + m.top() + m.bottom();
    return std::min(WholeScroll::heightForWidth(width), most);
}

QSize ValueScroll::minimumSizeHint() const {
    // A line and the scroll bar's arrows.
    const QMargins m = contentsMargins();
    const int line = label_->fontMetrics().lineSpacing();
    return {label_->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() + m.left() + m.right(),
            std::max(line, verticalScrollBar()->minimumSizeHint().height()) + m.top() + m.bottom()};
}

}  // namespace ui
