/*
 * Links a list on screen to its detail zone, its menu captions and its recordset. selectedListRow
 * moves the list's own recordset and returns a reference to it, so a later call changes the row
 * that an earlier reference reads.
 */
#include "common/listrows.h"

#include <cmath>

#include "common/listengine.h"
#include "platform/core/characters.h"
#include "platform/db/error.h"
#include "platform/ui/controls.h"

namespace common {

bool inDetailZone(const ui::ListView& list, int column, int x, int y) {
    const int c = column == 0 ? list.columnCount() : column;
    const long left = std::lround(static_cast<double>(list.columnLeft(c)));
    const long right = left + std::lround(static_cast<double>(list.columnWidth(c)));
    // One extra row stands for the header: with 3 items the zone ends 4 row heights down, and that
    // edge itself is outside.
    const long bottom = std::lround((list.count() + 1) * kPagedRowTwips);
    return (column == 0 || left < x) && x < right && y < bottom;
}

QString shortNamed(const QString& name, const QString& action) {
    return QStringLiteral("【 ") + core::firstCharacters(name, 10) + QStringLiteral(" 】") + action;
}

db::Recordset& selectedListRow(PagedList* list) {
    db::Recordset* rs = list ? list->recordset() : nullptr;
    if (!rs || !rs->isOpen()) throw db::Error(db::ErrorKind::Closed, QStringLiteral("リストが表示されていません。"));
    const ui::ListItem item = list->controls().list->selectedItem();
    if (!item) throw db::Error(db::ErrorKind::NoCurrentRow, QStringLiteral("行が選択されていません。"));
    // The page comes first because the move counts from its first row; item 3 then moves 2 rows
    // on.
    rs->setAbsolutePage(list->pagedMode() ? list->controls().scroll->value() : 1);
    rs->move(item.index() - 1);
    if (rs->eof()) throw db::Error(db::ErrorKind::NoCurrentRow, QStringLiteral("行が選択されていません。"));
    return *rs;
}

}  // namespace common
