#pragma once
// What the main windows of both sides do with the rows of their record lists
// beyond showing them: whether a mouse release falls in a list's detail zone,
// the captions that name a row in the pop-up menus, and the list's recordset
// put on the row of its selected item for the loaders that read it.
#include <QObject>
#include <QString>

#include "platform/db/recordset.h"
#include "platform/ui/controls.h"

namespace common {

class PagedList;

// The detail zone of a list: the chosen column (1-based; 0 means every column up
// to the right edge of the last one), from the top of the header down to the
// bottom of the rows, the header counted as one row of kPagedRowTwips. (x, y) is a
// release in twips within the list; a point exactly on a column edge is outside.
bool inDetailZone(const ui::ListView& list, int column, int x, int y);

// "【 " & the first 10 characters of `name` & " 】" & `action`: a pop-up item that
// names the row it acts on.
QString shortNamed(const QString& name, const QString& action);

// The list's recordset on the row of its selected item: the page the scroll bar
// shows (page 1 when the list shows everything), then the item's place on it.
// Throws when the list has no open recordset or no selected row.
db::Recordset& selectedListRow(PagedList* list);

// Connects a record list of a main window W to the window's handlers for list
// number `i`: item click, mouse release (button, twips), double click, key press.
template <class W>
void connectRecordList(W* window, ui::ListView* l, int i) {
    QObject::connect(l, &ui::ListView::itemClick, window, [window, i](ui::ListItem) { window->ListView_ItemClick(i); });
    QObject::connect(l, &ui::ListView::mouseUp, window,
                     [window, i](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
                         window->ListView_MouseUp(i, b, x, y);
                     });
    QObject::connect(l, &ui::ListView::dblClick, window, [window, i] { window->ListView_DblClick(i); });
    QObject::connect(l, &ui::ListView::keyPress, window, [window, i](ui::KeyArgs& k) { window->ListView_KeyPress(i, k); });
}

}  // namespace common
