#pragma once
// The arrow keys on a main window's paged list, one table for both sides: fifteen
// rows in a list six rows high (pages 1 to 3, the last with three rows), the row
// `row` of page `page` selected, then `key` with `modifiers`; the page and row
// selected afterwards.
#include <QtTest>

namespace testsupport {

inline void pagingKeysData() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expPage");
    QTest::addColumn<int>("expRow");
    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    QTest::newRow("down leaves page 1") << 1 << 6 << int(Qt::Key_Down) << none << 2 << 1;
    QTest::newRow("up leaves page 2") << 2 << 1 << int(Qt::Key_Up) << none << 1 << 6;
    QTest::newRow("down within page") << 1 << 2 << int(Qt::Key_Down) << none << 1 << 3;
    QTest::newRow("shift down to the short page") << 2 << 5 << int(Qt::Key_Down) << shift << 3 << 3;
    QTest::newRow("shift up keeps the row") << 2 << 4 << int(Qt::Key_Up) << shift << 1 << 4;
    QTest::newRow("down on the last row") << 3 << 3 << int(Qt::Key_Down) << none << 3 << 3;
    QTest::newRow("up on the first row") << 1 << 1 << int(Qt::Key_Up) << none << 1 << 1;
    QTest::newRow("shift up on page 1") << 1 << 3 << int(Qt::Key_Up) << shift << 1 << 3;
    QTest::newRow("ctrl down as down") << 1 << 6 << int(Qt::Key_Down) << ctrl << 2 << 1;
    QTest::newRow("right is swallowed") << 1 << 2 << int(Qt::Key_Right) << none << 1 << 2;
    QTest::newRow("page down moves nothing") << 1 << 2 << int(Qt::Key_PageDown) << none << 1 << 2;
}

// The row of the whole list shown at `row` of `page`.
inline int pagedRow(int page, int row) { return (page - 1) * 6 + row; }

}  // namespace testsupport
