#include "repair/records/upcnaiyo.h"

#include "repair/records/johocare.h"
#include "repair/records/module3_care.h"
#include "repair/window/module3_core.h"

namespace {
common::FreeItemEditorConfig repairConfig() {
    common::FreeItemEditorConfig c;
    c.file = &Module3::CareFile();
    // The window's Tag: 修理更新ID-修理識別ID-修理ID.
    c.ownerSql = [](const QStringList& t) { return Module3::CareOfKeySql(t); };
    c.ownerColumns = [](const QStringList& t) {
        return std::vector<std::pair<QString, db::Value>>{{QStringLiteral("修理ID"), db::Value(t.value(2))},
                                                          {QStringLiteral("修理識別ID"), db::Value(t.value(1))}};
    };
    // The repair is stamped once its text is stored, never for an insert that failed.
    c.touchBeforeAdd = false;
    // A save closes the editor once the list shows what was saved.
    c.saveUnloadsOnlyWhenListed = true;
    c.refill = [] { return Module3::NaiyoListHyouzi(); };
    return c;
}
}  // namespace

upcnaiyo::upcnaiyo() : FreeItemEditorOf(repairConfig()) {}
