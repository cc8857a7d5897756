/*
 * Binds the settings procedures shared by both sides to the repair side's dialogs and file, and
 * keeps the number of free items for the open file. registerCareSettings wraps the repair side's
 * openFile: the count is zeroed before the open and read again after it succeeds.
 */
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
}  // namespace

const common::SettingsPageProcs& SettingsPages() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid. It holds the address of Module1::SqlText, not a copy of its text.
    static const common::SettingsPageProcs p =
        common::settingsPagesOf<cset, upcziyu, upccustm>(CareFile(), QStringLiteral("修理ID"), &Module1::SqlText);
    return p;
}

// ---------------------------------------------------------------- free items

bool ZiyuCountLoad() {
    db::Connection* cn = connection();
    if (!cn) return false;
    // The alias gives the count a column name to read it by. An empty table still yields one row,
    // holding 0.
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

// ---------------------------------------------------------------- registration

void registerCareSettings() {
    care::hooks().settings = &openSettings;

    const shell::SideWindow* registered = shell::sideWindow(common::Side::Repair);
    // Without an openFile to wrap, only the settings hook is set.
    if (!registered || !registered->openFile) return;
    shell::SideWindow w = *registered;
    w.openFile = [open = registered->openFile](const QString& dataName, const QString& path, bool exclusive,
                                                const QStringList& customerNames) {
        // Zeroed before the open, so neither a failed open nor a failed count leaves the previous
        // file's number behind.
        CareZiyuCount = 0;
        if (!open(dataName, path, exclusive, customerNames)) return false;
        // A failed count has been reported by then; the file stays open with the count at 0.
        ZiyuCountLoad();
        return true;
    };
    shell::registerSideWindow(common::Side::Repair, std::move(w));
}

}  // namespace Module3
