#include "customer/records/module2_settings.h"

#include "common/datacore.h"
#include "common/settingseditors.h"
#include "customer/records/editorparts.h"
#include "customer/records/kset.h"
#include "customer/records/upkcustm.h"
#include "customer/records/upkziyu.h"
#include "shell/module1.h"

namespace Module2 {

namespace {
// The customer connection, or nullptr after the reason was shown.
db::Connection* connection() {
    try {
        return &editorConnection();
    } catch (const std::exception& e) {
        common::reportError(e);
        return nullptr;
    }
}

const common::SettingsPageProcs& pages() {
    static const common::SettingsPageProcs p{
        connection, []() -> common::SettingsForm& { return kset::instance(); },
        []() -> const common::FreeItemNameEditor& { return upkziyu::instance(); },
        []() -> const common::SavedSearchEditor& { return upkcustm::instance(); }, QStringLiteral("ユーザーID")};
    return p;
}
}  // namespace

// ---------------------------------------------------------------- free items

void ZiyuListHyouzi() {
    Module1::SqlText = QStringLiteral("Select * From 自由項目名 ORDER BY 順位");
    pages().ziyuList();
}

bool ZiyuAdd() { return pages().ziyuAdd(); }

bool ZiyuUpdate() { return pages().ziyuUpdate(Module1::SqlText); }

bool ZiyuNaiyoAdd(qint64 itemId) { return pages().ziyuNaiyoAdd(itemId); }

bool ZiyuJuniSave() { return pages().ziyuJuniSave(); }

// ---------------------------------------------------------------- saved searches

void CustmListHyouzi() {
    Module1::SqlText = QStringLiteral("Select * From カスタム検索 ORDER BY カスタム検索識別ID,順位");
    pages().custmList();
}

bool CustmAdd() { return pages().custmAdd(); }

bool CustmUpdate() { return pages().custmUpdate(Module1::SqlText); }

bool CustmJuniSave() { return pages().custmJuniSave(); }

}  // namespace Module2
