#include "customer/records/module2_settings.h"

#include "common/datacore.h"
#include "common/settingseditors.h"
#include "customer/records/editorparts.h"
#include "customer/records/kset.h"
#include "customer/records/upkcustm.h"
#include "customer/records/upkziyu.h"
#include "customer/window/module2_core.h"
#include "shell/module1.h"

namespace Module2 {

namespace {
// The customer connection, or nullptr after the reason was shown.
const common::SettingsPageProcs& pages() {
    static const common::SettingsPageProcs p{
        &KyakuFile(), []() -> common::SettingsForm& { return kset::instance(); },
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

bool ZiyuUpdate(const QString& sql) { return pages().ziyuUpdate(sql); }

bool ZiyuNaiyoAdd(qint64 itemId) { return pages().ziyuNaiyoAdd(itemId); }

bool ZiyuJuniSave() { return pages().ziyuJuniSave(); }

// ---------------------------------------------------------------- saved searches

void CustmListHyouzi() {
    Module1::SqlText = QStringLiteral("Select * From カスタム検索 ORDER BY カスタム検索識別ID,順位");
    pages().custmList();
}

bool CustmAdd() { return pages().custmAdd(); }

bool CustmUpdate(const QString& sql) { return pages().custmUpdate(sql); }

bool CustmJuniSave() { return pages().custmJuniSave(); }

}  // namespace Module2
