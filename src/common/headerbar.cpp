#include "common/headerbar.h"

#include <QFont>
#include <QPalette>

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
    auto* current = new QLabel(QStringLiteral("現在:0"), parent);
    place(current, left + 1150, top, 700, 315);
    auto* pages = new QLabel(QStringLiteral("最大:0"), parent);
    place(pages, left + 1850, top, 700, 315);
    auto* total = new QLabel(QStringLiteral("合計:0"), parent);
    place(total, left + 2550, top, 1000, 315);
    auto* detail = new QCheckBox(QStringLiteral("詳細"), parent);
    place(detail, left + 3550, top, 750, 315);
    for (QWidget* w : {static_cast<QWidget*>(current), static_cast<QWidget*>(pages), static_cast<QWidget*>(total),
                       static_cast<QWidget*>(detail)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        w->setPalette(p);
    }
    into.scroll = scroll;
    into.current = current;
    into.pages = pages;
    into.total = total;
    into.detail = detail;
}

}  // namespace common
