#include "printing/printrun.h"

#include "common/datacore.h"
#include "common/worktables.h"
#include "platform/db/transaction.h"
#include "platform/report/output.h"
#include "platform/ui/form.h"

namespace printing {

namespace {

// Reads every row of every level now, while the work tables still hold them; the
// pages are painted later, after the rows have been deleted.
void readWhole(const report::RowSet& set) {
    if (!set.columnNames().isEmpty())
        for (int r = 0; r < set.rowCount(); ++r) (void)set.value(r, 0);
    for (const auto& child : set.children()) readWhole(*child);
}

}  // namespace

std::unique_ptr<report::Document> buildPrint(const PrintJob& job, report::Layout& layout,
                                             report::DataEnvironment& env, const QString& title) {
    layout.margins = report::settingsMargins(job.cn);
    layout.title = title;
    db::Transaction trans(job.cn);
    common::emptyWorkTables(job.cn, job.workTables);
    if (job.prepare) job.prepare();
    auto rows = env.execute(layout.command);
    readWhole(*rows);
    auto doc = std::make_unique<report::Document>(layout, std::move(rows));
    common::emptyWorkTables(job.cn, job.workTables);
    trans.commit();
    return doc;
}

bool runPrint(const PrintJob& job, report::Layout& layout, report::DataEnvironment& env, const QString& title) {
    std::unique_ptr<report::Document> doc;
    try {
        ui::BusyCursor busy;
        doc = buildPrint(job, layout, env, title);
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
    report::showPreview(std::move(doc));
    return true;
}

}  // namespace printing
