#pragma once
// A report-view list as a person sees and uses it: its rows' colours and selected
// row, cells by row and column (both 1-based), clicks and double clicks on them,
// and the items of the last pop-up menu shown.
#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QColor>
#include <QHeaderView>
#include <QLabel>
#include <QStyleOptionViewItem>
#include <QList>
#include <QPoint>
#include <QStringList>
#include <QtTest>

#include "platform/ui/controls.h"
#include "platform/ui/testing.h"

namespace testsupport {

// Each row's colour as its QBColor number (-1: none of them); -2 when a sub-item
// has a colour of its own.
inline QList<int> colours(ui::ListView* list) {
    QList<int> out;
    for (int i = 1; i <= list->count(); ++i) {
        const QColor c = list->item(i).foreColor();
        int n = -1;
        for (int k = 0; k < 16; ++k)
            if (ui::qbColor(k) == c) n = k;
        bool same = true;  // every sub-item has the row's colour
        for (int s = 1; s < list->columnCount(); ++s) same = same && list->item(i).subItemForeColor(s) == c;
        out << (same ? n : -2);
    }
    return out;
}

// The selected row (1-based), 0 when none is.
inline int selectedRow(ui::ListView* list) { return list->selectedItem() ? list->selectedItem().index() : 0; }

// True when the cell shows its text whole: the item delegate needs no more width to
// paint it unelided (in the list's font, with its check box) than the column has.
inline bool showsWhole(ui::ListView* list, int row, int column) {
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.widget = list;
    option.font = list->font();
    const QModelIndex index = list->model()->index(row - 1, column - 1);
    return list->itemDelegate()->sizeHint(option, index).width() <= list->header()->sectionSize(column - 1);
}

// True when the label's text fits its width in the label's font.
inline bool showsWhole(const QLabel* label) {
    return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
}

inline QPoint cell(ui::ListView* list, int row, int column) {
    return list->visualRect(list->model()->index(row - 1, column - 1)).center();
}

// The person drags the list's scroll bar to its top or bottom: the row then shown first
// or last (1-based), its rows made and the columns laid out as on screen.
inline int scrollToEnd(ui::ListView* list, bool bottom) {
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(bottom ? bar->maximum() : bar->minimum());
    const int row = bottom ? list->count() : 1;
    list->item(row);  // made as the painting makes it
    QCoreApplication::processEvents();
    list->viewport()->repaint();
    QCoreApplication::processEvents();
    return row;
}

// The tool tip the person sees resting the pointer on a cell (scrolled into view
// first); empty when none shows.
inline QString cellToolTip(ui::ListView* list, int row, int column) {
    // The tip shown before is gone (hideText lets it linger a moment).
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel")) w->hide();
    list->scrollTo(list->model()->index(row - 1, column - 1));
    const QPoint at = cell(list, row, column);
    QHelpEvent e(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &e);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

inline void click(ui::ListView* list, int row, int column, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseClick(list->viewport(), b, {}, cell(list, row, column));
}

inline void doubleClick(ui::ListView* list, int row, int column) {
    // As the person does it: a click, the second press of the double click, its release.
    click(list, row, column);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell(list, row, column));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cell(list, row, column));
}

// The captions of the last pop-up menu (separators left out), the enabled ones only
// when `enabledOnly`.
inline QStringList menuItems(bool enabledOnly) {
    QStringList out;
    for (const auto& it : ui::testing::popups().back().items)
        if (!it.separator && (it.enabled || !enabledOnly)) out << it.text;
    return out;
}

// True when the last pop-up menu opened at row `row` of the list, as one opened from
// the keyboard does: its corner on the row's lower edge, within the list's width.
inline bool menuAtRow(ui::ListView* list, int row) {
    const QRect r = list->visualRect(list->model()->index(row - 1, 0));
    const QPoint below = list->viewport()->mapToGlobal(QPoint(0, r.bottom() + 1));
    const QPoint at = ui::testing::popups().back().at;
    const int left = list->mapToGlobal(QPoint(0, 0)).x();
    return at.y() == below.y() && at.x() >= left && at.x() < left + list->width();
}

}  // namespace testsupport
