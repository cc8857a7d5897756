#include "repair/records/upcrog.h"

#include "platform/db/error.h"
#include "repair/records/module3_care.h"
#include "repair/records/module3_rog.h"
#include "repair/window/care.h"
#include "repair/window/module3_core.h"
#include "repair/window/module3_lists.h"
#include "shell/module1.h"

namespace {
// The log list closed, queried and filled again under its current condition.
void refreshLogList() {
    Module3::RogListClose();
    Module3::RogListQuery();
    Module3::RogListHyouzi();
}

// Marks the repair a key names as recently changed (its 更新日時, its list key, stays).
void touchRepair(const QStringList& keyParts) {
    Module1::SqlText = Module3::RepairOfKeySql(keyParts);
    Module3::CareTouch();
}
}  // namespace

upcrog::upcrog() {
    common::RecordProtocol& p = protocol();
    p.file = &Module3::CareFile();
    p.table = QStringLiteral("修理ログ");
    p.textColumns = {{Combo2, QStringLiteral("記録者")}, {rogu, QStringLiteral("ログ")}};
    // A new entry belongs to the repair selected in the visible repair list.
    p.parentKey = [] { return care::loaded() ? care::instance().visibleList()->selectedItem().key() : QString(); };
    p.parentSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = Module3::RepairOfKeySql(parts);
        return Module1::SqlText;
    };
    p.parentCheck = [](const QString& sql) { return Module3::ParentCheck(sql); };
    p.add = [](const QStringList& repair) { return Module3::RogAdd(repair); };
    p.numberingCode = 2;
    p.number = [](int code) { return Module3::HatsubanSet(code) != 0; };

    // A changed or deleted entry is the row selected in the log list: 修理ログ更新ID -
    // 修理ログ識別ID - 修理ID - 修理ログID - 更新日時.
    p.recordKey = [] { return care::loaded() ? care::instance().ListView3->selectedItem().key() : QString(); };
    p.stampPart = 4;
    p.rowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = QStringLiteral("Select * From 修理ログ Where 修理ログ更新ID =") + parts.value(0);
        return Module1::SqlText;
    };
    p.updateCheck = [](const QString& sql, const QString& stamp) { return Module3::UpdateCheck(sql, stamp); };
    p.update = [](const QStringList&, const QString& sql) {
        Module1::SqlText = sql;
        return Module3::RogUpdate(sql);
    };
    p.deleteStatements = [](const QStringList& parts) {
        return QStringList{QStringLiteral("DELETE FROM 修理ログ Where 修理ログ更新ID =") + parts.value(0)};
    };
    // On an add the parts are the selected repair's; on a change or delete the log's
    // own, so that after a log search the entry's own repair is the one stamped.
    p.touch = [](common::EditorAction, const QStringList& parts) { touchRepair(parts); };
    p.refresh = [](common::EditorAction) { refreshLogList(); };
    p.clear = [] { Module3::RogEditClear(); };
    p.clearFocus = [this] { return static_cast<QWidget*>(DTPicker2); };
}

QStringList upcrog::writerNames() const {
    QStringList names;
    if (!care::loaded()) return names;
    const QComboBox* siyo = care::instance().cboSiyo;
    for (int i = 0; i < siyo->count(); ++i) names << siyo->itemText(i);
    return names;
}
