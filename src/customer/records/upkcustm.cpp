/*
 * Fills the shared record protocol with callbacks that join the editor to the customer file, the
 * settings pages and the settings form's list. The row callback leaves its key parts and SQL in
 * Module1's globals, and the update callback stores its SQL there before the settings page writes.
 * After a write, the refresh reloads the settings list before it tells the form's tab.
 */
#include "customer/records/upkcustm.h"

#include "customer/records/editorparts.h"
#include "customer/records/kset.h"
#include "customer/records/module2_settings.h"
#include "customer/window/kokyaku.h"
#include "customer/window/kokyaku_trees.h"
#include "customer/window/module2_core.h"
#include "shell/module1.h"

upkcustm::upkcustm() : SavedSearchEditorOf({QStringLiteral("顧客"), QStringLiteral("件名")}) {
    common::RecordProtocol& p = protocol();
    p.file = &Module2::KyakuFile();
    p.add = [](const QStringList&) { return Module2::SettingsPages().CustmAdd(); };
    p.numberingCode = 10;
    p.number = [](int code) { return Module2::HatsubanSet(code) != 0; };
    p.recordKey = [] { return kset::instance().ListView3->selectedItem().key(); };
    p.stampPart = 3;
    p.rowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = common::savedSearchRowSql(parts);
        return Module1::SqlText;
    };
    p.updateCheck = [](const QString& sql, const QString& stamp) { return Module2::UpdateCheck(sql, stamp); };
    p.update = [](const QStringList&, const QString& sql) {
        Module1::SqlText = sql;
        return Module2::SettingsPages().CustmUpdate(sql);
    };
    p.deleteStatements = [](const QStringList& parts) { return common::savedSearchDeleteStatements(parts); };
    p.refresh = [](common::EditorAction) {
        Module2::SettingsPages().CustmListHyouzi();
        // The tree index is rebuilt only while the customer window is loaded; the settings list is
        // refilled either way.
        if (kokyaku::loaded()) Module2::TreeIndexBuild();
        kset::instance().custmTab().editorWrote();
    };
}
