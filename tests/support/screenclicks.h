#pragma once
// The person's clicks as the window system delivers them: to the window under a point of
// the screen, stamped with the window system's time, so that Qt itself decides which
// press is the second of a double click (two presses of one button, close in time and
// place, wherever they landed), as it does with the X server's presses.
//
//   QVERIFY(testsupport::doubleClickOnScreen(buttonCentre));
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testsupport {

// Presses and releases the left button at `global` on the window there, `afterMs` of the
// window system's time after the last mouse event a test sent. False when no window of
// the program lies there.
inline bool clickOnScreen(QPoint global, int afterMs) {
    QWidget* top = QApplication::topLevelAt(global);
    const QPointer<QWindow> window = top ? top->windowHandle() : nullptr;
    if (!window) return false;
    const QPointF local = window->mapFromGlobal(QPointF(global));
    QTest::lastMouseTimestamp += afterMs;
    qt_handleMouseEvent(window, local, QPointF(global), Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {},
                        QTest::lastMouseTimestamp);
    if (window)  // not destroyed by the press
        qt_handleMouseEvent(window, local, QPointF(global), Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                            {}, QTest::lastMouseTimestamp);
    QCoreApplication::processEvents();
    return true;
}

// A double click at `global`: a click on the window there, and once the program has acted
// on it, a second one at the same point, half the desktop's double-click interval later,
// on whatever window then lies there. The tests' later mouse events come after the
// interval, so none of them joins it.
inline bool doubleClickOnScreen(QPoint global) {
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (!clickOnScreen(global, interval + 1)) return false;
    const bool second = clickOnScreen(global, interval / 2);
    QTest::lastMouseTimestamp += interval + 1;
    return second;
}

}  // namespace testsupport
