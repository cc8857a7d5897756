#pragma once
// A person's mouse on a report-view list: cells by row and column (both 1-based),
// clicks and double clicks on them, and the items of the last pop-up menu shown.
#include <QPoint>
#include <QStringList>
#include <QtTest>

#include "platform/ui/controls.h"
#include "platform/ui/testing.h"

namespace testsupport {

inline QPoint cell(ui::ListView* list, int row, int column) {
    return list->visualRect(list->model()->index(row - 1, column - 1)).center();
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

}  // namespace testsupport
