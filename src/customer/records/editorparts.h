#pragma once
// Pieces the customer-side editors share: the selected key of one of the
// customer window's lists, and the side's connection for the protocol.
#include <QString>
#include <functional>

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace common {
class PagedList;
}

namespace Module2 {

// The selected row's key of a list of the customer window; empty when there is
// no such list or no selected row.
QString selectedListKey(const std::function<common::PagedList*()>& which);
// The list's recordset on the row of its selected item: the page the scroll bar
// shows (page 1 when the list shows everything), then the item's place on it.
// Throws when the list has no open recordset or no selected row.
db::Recordset& selectedListRow(const std::function<common::PagedList*()>& which);
// The customer connection (an error when no customer file is open).
db::Connection& editorConnection();

}  // namespace Module2
