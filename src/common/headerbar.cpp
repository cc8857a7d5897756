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

PagingHeader buildPagingHeader(QWidget* parent, double left, double top,
                               const std::function<void(QWidget*, double, double, double, double)>& place) {
    PagingHeader h{};
    h.scroll = new ui::ScrollBar(Qt::Horizontal, parent);
    h.scroll->setMin(1);
    h.scroll->setMax(1);
    h.scroll->setValue(1);
    h.scroll->setEnabled(false);
    place(h.scroll, left, top + 30, 1100, 255);
    h.current = new QLabel(QStringLiteral("現在:0"), parent);
    place(h.current, left + 1150, top, 700, 315);
    h.pages = new QLabel(QStringLiteral("最大:0"), parent);
    place(h.pages, left + 1850, top, 700, 315);
    h.total = new QLabel(QStringLiteral("合計:0"), parent);
    place(h.total, left + 2550, top, 1000, 315);
    h.detail = new QCheckBox(QStringLiteral("詳細"), parent);
    place(h.detail, left + 3550, top, 750, 315);
    for (QWidget* w : {static_cast<QWidget*>(h.current), static_cast<QWidget*>(h.pages),
                       static_cast<QWidget*>(h.total), static_cast<QWidget*>(h.detail)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        w->setPalette(p);
    }
    return h;
}

}  // namespace common
