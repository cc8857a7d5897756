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

std::unique_ptr<report::RowSet> readPrint(const PrintJob& job, report::DataEnvironment& env, const QString& command) {
    db::Transaction trans(job.cn);
    common::emptyWorkTables(job.cn, job.workTables);
    if (job.prepare) job.prepare();
    auto rows = env.execute(command);
    readWhole(*rows);
    common::emptyWorkTables(job.cn, job.workTables);
    trans.commit();
    return rows;
}

std::unique_ptr<report::Document> buildPrint(const PrintJob& job, report::Layout& layout,
                                             report::DataEnvironment& env, const QString& title) {
    layout.margins = report::settingsMargins(job.cn);
    layout.title = title;
    return std::make_unique<report::Document>(layout, readPrint(job, env, layout.command));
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

bool showFormPrint(report::Layout layout, const FormPrint& print, const QString& title) {
    for (int index : print.hiddenSections) layout.setSectionVisible(index, false);
    std::unique_ptr<report::Document> doc;
    try {
        ui::BusyCursor busy;
        doc = buildPrint(print.job, layout, print.env, title);
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
    if (print.form && !print.unloadFormAfterPreview) print.form->unload();
    report::showPreview(std::move(doc));
    if (print.form && print.unloadFormAfterPreview) print.form->unload();
    return true;
}

}  // namespace printing
