#pragma once
// A combo box's open list as a person sees it.
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QStringList>
#include <QtTest>

namespace testsupport {

// The items of the box's open list the person can see, top to bottom: shown rows
// whose whole line lies inside the list (none while the list is closed, and none
// in a list opened with no height).
inline QStringList itemsSeen(const QComboBox* box) {
    QStringList seen;
    auto* list = qobject_cast<QListView*>(box->view());
    if (!list || !list->isVisible()) return seen;
    const QRect area = list->viewport()->rect();
    for (int r = 0; r < box->count(); ++r) {
        const QRect at = list->visualRect(box->model()->index(r, box->modelColumn()));
        if (!list->isRowHidden(r) && !at.isEmpty() && area.contains(at)) seen << box->itemText(r);
    }
    return seen;
}

inline QStringList items(const QComboBox* box) {
    QStringList all;
    for (int r = 0; r < box->count(); ++r) all << box->itemText(r);
    return all;
}

// A key a person moves between fields with, by its name ("Enter", "Tab" or
// "Shift+Tab"), pressed where the focus is.
inline void pressMoveKey(const QString& name) {
    QWidget* w = QApplication::focusWidget();
    if (name == QLatin1String("Tab")) QTest::keyClick(w, Qt::Key_Tab);
    else if (name == QLatin1String("Shift+Tab")) QTest::keyClick(w, Qt::Key_Backtab, Qt::ShiftModifier);
    else QTest::keyClick(w, Qt::Key_Return);
    QCoreApplication::processEvents();
}

}  // namespace testsupport
