#include "repair/records/module3_settings.h"

#include "common/datacore.h"
#include "common/settingseditors.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "repair/records/cset.h"
#include "repair/records/upccustm.h"
#include "repair/records/upcziyu.h"
#include "repair/window/care.h"
#include "repair/window/module3_core.h"
#include "shell/dopen.h"
#include "shell/module1.h"

namespace Module3 {

qint32 CareZiyuCount = 0;

namespace {
// The repair connection, or nullptr after the reason was shown.
db::Connection* connection() { return CareFile().connectionReported(); }

const common::SettingsPageProcs& pages() {
    static const common::SettingsPageProcs p{
        &CareFile(), []() -> common::SettingsForm& { return cset::instance(); },
        []() -> const common::FreeItemNameEditor& { return upcziyu::instance(); },
        []() -> const common::SavedSearchEditor& { return upccustm::instance(); }, QStringLiteral("修理ID")};
    return p;
}
}  // namespace

// ---------------------------------------------------------------- free items

bool ZiyuCountLoad() {
    db::Connection* cn = connection();
    if (!cn) return false;
    Module1::SqlText = QStringLiteral("SELECT count(*) as ma1 From 自由項目名 ");
    try {
        db::Recordset rs;
        rs.open(Module1::SqlText, *cn);
        CareZiyuCount = static_cast<qint32>(rs.field(QStringLiteral("ma1")).toInt());
        return true;
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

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

// ---------------------------------------------------------------- registration

void registerCareSettings() {
    care::hooks().settings = &openSettings;

    const shell::SideWindow* registered = shell::sideWindow(common::Side::Repair);
    if (!registered || !registered->openFile) return;
    shell::SideWindow w = *registered;
    w.openFile = [open = registered->openFile](const QString& dataName, const QString& path, bool exclusive,
                                                const QStringList& customerNames) {
        CareZiyuCount = 0;
        if (!open(dataName, path, exclusive, customerNames)) return false;
        ZiyuCountLoad();
        return true;
    };
    shell::registerSideWindow(common::Side::Repair, std::move(w));
}

}  // namespace Module3
