#pragma once
#include <QCheckBox>
#include <QLabel>
#include <QString>
#include <functional>

#include "platform/ui/controls.h"

namespace common {

// The dark blue bar above a list of a main window, and the bold white title on it.
QLabel* headerBar(QWidget* parent);
QLabel* headerTitle(const QString& text, QWidget* parent);

// The paging controls on a list's header bar, from `left`, `top` (twips) on:
// the page scroll bar (disabled until a list pages), 現在:, 最大:, 合計: and the
// 詳細 box, in white. `place` puts a control at twips in the window's own way;
// each control goes into the member of the window that `into` names.
struct PagingHeader {
    ui::ScrollBar*& scroll;
    QLabel*& current;
    QLabel*& pages;
    QLabel*& total;
    QCheckBox*& detail;
};
void buildPagingHeader(QWidget* parent, double left, double top,
                       const std::function<void(QWidget*, double, double, double, double)>& place,
                       const PagingHeader& into);

}  // namespace common
