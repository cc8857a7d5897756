/*
 * Supplies the shared schedule editor with the repair side's callbacks. Adding, updating,
 * numbering and checking go through Module3, while the row and update callbacks also leave their
 * key parts and SQL in Module1's shared variables.
 */
#include "repair/records/upcyotei.h"

#include "common/weekpane.h"
#include "platform/db/error.h"
#include "repair/records/module3_masters.h"
#include "repair/window/care.h"
#include "repair/window/module3_core.h"
#include "shell/module1.h"

namespace {
common::ScheduleSide repairSchedule() {
    common::ScheduleSide s;
    s.file = &Module3::CareFile();
    s.add = [] { return Module3::YoteiAdd(); };
    s.update = [](const QString& sql) {
        Module1::SqlText = sql;
        return Module3::YoteiUpdate(sql);
    };
    s.rowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        return Module1::SqlText = common::scheduleRowSql(parts);
    };
    s.clear = [] { Module3::YoteiEditClear(); };
    s.updateCheck = [](const QString& sql, const QString& stamp) { return Module3::UpdateCheck(sql, stamp); };
    s.numberRow = [](int code) { return Module3::HatsubanSet(code); };
    s.numberingCode = 6;
    s.refreshWeekPane = [] {
        // loaded() is asked first so that instance() is used only when the repair window exists,
        // and the pane itself may still be null.
        if (care::loaded() && care::instance().weekPane()) care::instance().weekPane()->YoteiListHyouzi();
    };
    return s;
}
}  // namespace

upcyotei::upcyotei() : ScheduleEditor(repairSchedule()) {
    chkrenzo->setStyleSheet(QStringLiteral("color: red;"));
}
