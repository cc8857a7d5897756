#include "platform/ui/valuelabel.h"

#include <QEvent>
#include <algorithm>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace ui {

ValueLabel::ValueLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A window made wider gives the width to its values.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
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
    const int m = 2 * margin() + 2;
    QSize s = QLabel::sizeHint();
    if (!widest_.isEmpty()) s.setWidth(fm.horizontalAdvance(widest_) + m);
    // A one-line value wider than that asks for its own width, so that a window made
    // wider gives its width first to the values it cuts.
    if (!wordWrap() && !text().isEmpty()) {
        QString line = text();
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        s.setWidth(std::max(s.width(), fm.horizontalAdvance(line) + m));
    }
    if (!wordWrap()) s.setHeight(fm.height() + m);
    return s;
}

QSize ValueLabel::minimumSizeHint() const {
    const QFontMetrics fm(font());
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

}  // namespace ui
