#include "common/headerbar.h"

#include <QFont>
#include <QPalette>
#include <algorithm>

#include "platform/ui/twips.h"

namespace common {

QLabel* headerBar(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 128));
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    return l;
}

QLabel* headerTitle(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

void buildPagingHeader(QWidget* parent, double left, double top,
                       const std::function<void(QWidget*, double, double, double, double)>& place,
                       const PagingHeader& into) {
    auto* scroll = new ui::ScrollBar(Qt::Horizontal, parent);
    scroll->setMin(1);
    scroll->setMax(1);
    scroll->setValue(1);
    scroll->setEnabled(false);
    place(scroll, left, top + 30, 1100, 255);
    // Each label is as wide as its widest value needs in the label's font (pages to
    // five digits, rows to seven), the design's width at the least; each control
    // follows the one before it.
    double x = left + 1150;
    auto label = [&](const QString& text, const QString& widest, double designWidth) {
        auto* l = new QLabel(text, parent);
        const double need = ui::pxToTwips(l->fontMetrics().horizontalAdvance(widest) + 4);
        const double width = std::max(designWidth, need);
        place(l, x, top, width, 315);
        x += width;
        return l;
    };
    auto* current = label(QStringLiteral("現在:0"), QStringLiteral("現在:99999"), 700);
    auto* pages = label(QStringLiteral("最大:0"), QStringLiteral("最大:99999"), 700);
    auto* total = label(QStringLiteral("合計:0"), QStringLiteral("合計:9999999"), 1000);
    auto* detail = new QCheckBox(QStringLiteral("詳細"), parent);
    place(detail, x, top, std::max(750.0, static_cast<double>(ui::pxToTwips(detail->sizeHint().width()))), 315);
    for (QWidget* w : {static_cast<QWidget*>(current), static_cast<QWidget*>(pages), static_cast<QWidget*>(total),
                       static_cast<QWidget*>(detail)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        w->setPalette(p);
    }
    // A style sheet set again on a container (the customer window's tab strip, at each
    // layout) resets the palette of the check boxes in it; a rule of the box's own keeps
    // its caption white.
    detail->setStyleSheet(QStringLiteral("QCheckBox { color: white; }"));
    into.scroll = scroll;
    into.current = current;
    into.pages = pages;
    into.total = total;
    into.detail = detail;
}

}  // namespace common
