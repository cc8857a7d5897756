#pragma once
// The test screens (support/testmain.cpp): the primary one of 1280 x 800, one of
// 1600 x 1000 and one of 1024 x 768. A window moved onto a screen opens its own windows there.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace testsupport {

// The screen of that size, or null.
inline QScreen* screenOfSize(QSize size) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().size() == size) return s;
    return nullptr;
}

// Puts the window at the top left of the screen's desktop (as its person would drag it).
inline void putOn(QWidget& window, QScreen* screen) {
    const QPoint at = screen->availableGeometry().topLeft() + QPoint(10, 10);
    if (QWindow* w = window.windowHandle()) w->setScreen(screen);
    window.move(at);
}

// Shows the main window on the screen, no larger than its desktop (as its person has it
// on a small one), and makes it the active window. False when it did not become active.
inline bool showOn(QWidget& window, QScreen* screen) {
    window.show();
    putOn(window, screen);
    window.resize(window.size().boundedTo(screen->availableGeometry().size() - QSize(20, 40)));
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

}  // namespace testsupport
