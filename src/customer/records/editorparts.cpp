/*
 * Resolves a list accessor to its selected key or record and supplies the customer file's
 * connection.
 */
#include "customer/records/editorparts.h"

#include "common/listengine.h"
#include "common/listrows.h"
#include "customer/window/module2_core.h"
#include "platform/db/error.h"

namespace Module2 {

QString selectedListKey(const std::function<common::PagedList*()>& which) {
    common::PagedList* l = which ? which() : nullptr;
    return l ? l->selectedKey() : QString();
}

db::Recordset& selectedListRow(const std::function<common::PagedList*()>& which) {
    // An unset accessor is passed on as null, because calling it would throw.
    return common::selectedListRow(which ? which() : nullptr);
}

db::Connection& editorConnection() { return KyakuFile().openConnection(); }

}  // namespace Module2
