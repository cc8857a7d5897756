/*
 * Fills the record protocol of the shared saved-search editor so that it works on the repair file.
 * The record to change comes from the row selected in the settings form, and a finished write goes
 * back there as a redrawn list. Statements are also left in Module1::SqlText on the way.
 */
#include "repair/records/upccustm.h"

#include "repair/records/cset.h"
#include "repair/records/module3_settings.h"
#include "repair/window/care.h"
#include "repair/window/care_trees.h"
#include "repair/window/module3_core.h"
#include "shell/module1.h"

upccustm::upccustm() : SavedSearchEditorOf({QStringLiteral("修理")}) {
    common::RecordProtocol& p = protocol();
    p.file = &Module3::CareFile();
    p.add = [](const QStringList&) { return Module3::SettingsPages().CustmAdd(); };
    p.numberingCode = 7;
    p.number = [](int code) { return Module3::HatsubanSet(code) != 0; };
    p.recordKey = [] { return cset::instance().ListView3->selectedItem().key(); };
    // Parts count from zero, so the stamp is the fourth part of the selected row's key.
    p.stampPart = 3;
    p.rowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = common::savedSearchRowSql(parts);
        return Module1::SqlText;
    };
    p.updateCheck = [](const QString& sql, const QString& stamp) { return Module3::UpdateCheck(sql, stamp); };
    p.update = [](const QStringList&, const QString& sql) {
        Module1::SqlText = sql;
        return Module3::SettingsPages().CustmUpdate(sql);
    };
    p.deleteStatements = [](const QStringList& parts) { return common::savedSearchDeleteStatements(parts); };
    p.refresh = [](common::EditorAction) {
        Module3::SettingsPages().CustmListHyouzi();
        // The tree index is rebuilt only while the repair window is loaded; the settings list is
        // redrawn either way.
        if (care::loaded()) Module3::TreeIndexBuild();
        cset::instance().custmTab().editorWrote();
    };
}
