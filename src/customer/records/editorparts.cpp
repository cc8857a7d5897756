#include "customer/records/editorparts.h"

#include "common/listengine.h"
#include "customer/window/module2_core.h"
#include "platform/db/error.h"

namespace Module2 {

QString selectedListKey(const std::function<common::PagedList*()>& which) {
    common::PagedList* l = which ? which() : nullptr;
    return l ? l->selectedKey() : QString();
}

db::Recordset& selectedListRow(const std::function<common::PagedList*()>& which) {
    common::PagedList* l = which ? which() : nullptr;
    db::Recordset* rs = l ? l->recordset() : nullptr;
    if (!rs || !rs->isOpen())
        throw db::Error(db::ErrorKind::Closed, QStringLiteral("リストが表示されていません。"));
    const ui::ListItem item = l->controls().list->selectedItem();
    if (!item) throw db::Error(db::ErrorKind::NoCurrentRow, QStringLiteral("行が選択されていません。"));
    rs->setAbsolutePage(l->pagedMode() ? l->controls().scroll->value() : 1);
    rs->move(item.index() - 1);
    if (rs->eof()) throw db::Error(db::ErrorKind::NoCurrentRow, QStringLiteral("行が選択されていません。"));
    return *rs;
}

db::Connection& editorConnection() {
    if (!KyakuCn || !KyakuCn->isOpen())
        throw db::Error(db::ErrorKind::Closed, QStringLiteral("顧客管理のデータが開かれていません。"));
    return *KyakuCn;
}

}  // namespace Module2
