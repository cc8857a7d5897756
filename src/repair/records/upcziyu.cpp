/*
 * Gives the shared free-item name editor its repair-side callbacks, with the rows handled by
 * Module3's settings pages. Changes and deletes take their key from the row selected in cset's
 * list. After a write, refresh rebuilds that list and tells the settings tab, while CareZiyuCount
 * follows the number of items.
 */
#include "repair/records/upcziyu.h"

#include "repair/records/cset.h"
#include "repair/records/module3_settings.h"
#include "repair/window/module3_core.h"
#include "shell/module1.h"

upcziyu::upcziyu() {
    common::RecordProtocol& p = protocol();
    p.file = &Module3::CareFile();
    p.add = [](const QStringList&) { return Module3::SettingsPages().ZiyuAdd(); };
    p.numberingCode = 5;
    // The template row names the item by the number just given to it; the count
    // grows only once the item is stored with its number and template.
    p.number = [](int code) {
        const qint64 id = Module3::HatsubanSet(code);
        // A number of 0 means that numbering failed; the || stops there, so no template row is
        // written for it.
        if (id == 0 || !Module3::SettingsPages().ZiyuNaiyoAdd(id)) return false;
        ++Module3::CareZiyuCount;
        return true;
    };
    p.recordKey = [] { return cset::instance().ListView1->selectedItem().key(); };
    p.stampPart = 3;
    p.rowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = common::freeItemRowSql(parts);
        return Module1::SqlText;
    };
    p.updateCheck = [](const QString& sql, const QString& stamp) { return Module3::UpdateCheck(sql, stamp); };
    p.update = [](const QStringList&, const QString& sql) {
        Module1::SqlText = sql;
        return Module3::SettingsPages().ZiyuUpdate(sql);
    };
    p.deleteStatements = [](const QStringList& parts) { return common::freeItemDeleteStatements(parts); };
    p.refresh = [](common::EditorAction action) {
        // The count drops before the list is rebuilt. Adding has already raised it in p.number,
        // and a change leaves it alone.
        if (action == common::EditorAction::Delete) --Module3::CareZiyuCount;
        Module3::SettingsPages().ZiyuListHyouzi();
        cset::instance().ziyuTab().editorWrote();
    };
}
