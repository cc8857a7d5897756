#pragma once
// Pieces the customer-side editors share: the selected key of one of the
// customer window's lists, and the side's connection for the protocol.
#include <QString>
#include <functional>

#include "platform/db/connection.h"

namespace common {
class PagedList;
}

namespace Module2 {

// The selected row's key of a list of the customer window; empty when there is
// no such list or no selected row.
QString selectedListKey(const std::function<common::PagedList*()>& which);
// The customer connection (an error when no customer file is open).
db::Connection& editorConnection();

}  // namespace Module2
