#pragma once
// A combo box's open list as a person sees it.
#include <QComboBox>
#include <QListView>
#include <QStringList>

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

}  // namespace testsupport
