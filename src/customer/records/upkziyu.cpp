/*
 * Fills the shared free-item editor's protocol with the customer side's steps for adding,
 * numbering, updating and deleting an item. The callbacks run later, on the editor's demand, and
 * leave their SQL and key parts in Module1.
 */
#include "customer/records/upkziyu.h"

#include "customer/records/editorparts.h"
#include "customer/records/kset.h"
#include "customer/records/module2_settings.h"
#include "customer/window/module2_core.h"
#include "shell/module1.h"

upkziyu::upkziyu() {
    common::RecordProtocol& p = protocol();
    p.file = &Module2::KyakuFile();
    p.add = [](const QStringList&) { return Module2::SettingsPages().ZiyuAdd(); };
    p.numberingCode = 8;
    // The template row names the item by the number just given to it.
    p.number = [](int code) {
        // A number of 0 means failure: the && then skips the template row and the step returns
        // false.
        const qint64 id = Module2::HatsubanSet(code);
        return id != 0 && Module2::SettingsPages().ZiyuNaiyoAdd(id);
    };
    // The key is read from kset's list at the moment of the call, so it follows the current
    // selection.
    p.recordKey = [] { return kset::instance().ListView1->selectedItem().key(); };
    p.stampPart = 3;
    p.rowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = common::freeItemRowSql(parts);
        return Module1::SqlText;
    };
    p.updateCheck = [](const QString& sql, const QString& stamp) { return Module2::UpdateCheck(sql, stamp); };
    p.update = [](const QStringList&, const QString& sql) {
        Module1::SqlText = sql;
        return Module2::SettingsPages().ZiyuUpdate(sql);
    };
    p.deleteStatements = [](const QStringList& parts) { return common::freeItemDeleteStatements(parts); };
    p.refresh = [](common::EditorAction) {
        Module2::SettingsPages().ZiyuListHyouzi();
        kset::instance().ziyuTab().editorWrote();
    };
}
