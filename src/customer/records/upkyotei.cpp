/*
 * Fits the shared schedule editor to the customer side: one structure of callbacks, built once and
 * handed to the base constructor, carries its file, SQL and row numbering. The statement and key
 * parts are also left in Module1 on the way.
 */
#include "customer/records/upkyotei.h"

#include "customer/records/editorparts.h"
#include "customer/window/kokyakulink.h"
#include "customer/records/module2_edit.h"
#include "customer/window/module2_core.h"
#include "shell/module1.h"

namespace {
common::ScheduleSide customerSchedule() {
    common::ScheduleSide s;
    s.file = &Module2::KyakuFile();
    s.add = [] { return Module2::YoteiAdd(); };
    s.update = [](const QString& sql) {
        Module1::SqlText = sql;
        return Module2::YoteiUpdate(sql);
    };
    s.rowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        return Module1::SqlText = common::scheduleRowSql(parts);
    };
    s.clear = [] { Module2::YoteiEditClear(); };
    s.updateCheck = [](const QString& sql, const QString& stamp) { return Module2::UpdateCheck(sql, stamp); };
    s.numberRow = [](int code) { return Module2::HatsubanSet(code); };
    s.numberingCode = 9;
    // The link is looked up at call time, so a refresh set later still counts and an unset one is
    // skipped.
    s.refreshWeekPane = [] {
        if (Module2::kokyakuLink().weekPaneRefresh) Module2::kokyakuLink().weekPaneRefresh();
    };
    return s;
}
}  // namespace

upkyotei::upkyotei() : ScheduleEditor(customerSchedule()) {}
