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
}  // namespace

// ---------------------------------------------------------------- free items

void ZiyuListHyouzi() {
    Module1::SqlText = QStringLiteral("Select * From 自由項目名 ORDER BY 順位");
    if (db::Connection* cn = connection()) kset::instance().ziyuTab().list(*cn);
}

namespace {
common::FreeItemName dialogItem() {
    const upkziyu& f = upkziyu::instance();
    return {f.ziyu->text(), f.Combo3->currentText(), f.Combo4->currentText()};
}
}  // namespace

bool ZiyuAdd() {
    db::Connection* cn = connection();
    if (!cn) return false;
    return common::addFreeItemName(*cn, dialogItem(), kset::instance().ziyuTab().itemCount() + 1);
}

bool ZiyuUpdate() {
    db::Connection* cn = connection();
    if (!cn) return false;
    return common::updateFreeItemName(*cn, Module1::SqlText, dialogItem());
}

bool ZiyuNaiyoAdd(qint64 itemId) {
    db::Connection* cn = connection();
    if (!cn) return false;
    return common::addFreeItemTemplate(*cn, QStringLiteral("ユーザーID"), itemId);
}

bool ZiyuJuniSave() {
    db::Connection* cn = connection();
    if (!cn) return false;
    return kset::instance().ziyuTab().saveOrder(*cn);
}

// ---------------------------------------------------------------- saved searches

void CustmListHyouzi() {
    Module1::SqlText = QStringLiteral("Select * From カスタム検索 ORDER BY カスタム検索識別ID,順位");
    if (db::Connection* cn = connection()) kset::instance().custmTab().list(*cn);
}

bool CustmAdd() {
    db::Connection* cn = connection();
    if (!cn) return false;
    const upkcustm& f = upkcustm::instance();
    return common::addSavedSearch(*cn, f.Combo1->currentText(), f.custm->text(),
                                  kset::instance().custmTab().itemCount() + 1);
}

bool CustmUpdate() {
    db::Connection* cn = connection();
    if (!cn) return false;
    const upkcustm& f = upkcustm::instance();
    return common::updateSavedSearch(*cn, Module1::SqlText, f.Combo1->currentText(), f.custm->text());
}

bool CustmJuniSave() {
    db::Connection* cn = connection();
    if (!cn) return false;
    return kset::instance().custmTab().saveOrder(*cn);
}

}  // namespace Module2
