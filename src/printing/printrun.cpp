#include "printing/printrun.h"

#include "common/datacore.h"
#include "common/worktables.h"
#include "platform/db/privatetables.h"
#include "platform/report/output.h"
#include "platform/ui/form.h"

namespace printing {

namespace {

std::function<void()>& afterPreparation() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

std::unique_ptr<report::RowSet> readPrint(const PrintJob& job, report::DataEnvironment& env, const QString& command) {
    db::PrivateTables work(job.cn, job.workTables, job.keptRows);
    if (job.prepare) job.prepare();
    if (const auto hook = afterPreparation()) hook();  // a copy: the hook may replace itself
    // The levels that read the private tables are read whole now: the tables are
    // dropped before the pages are laid out and painted. Other levels read the file.
    return env.execute(command, work.tables());
}

std::unique_ptr<report::Document> buildPrint(const PrintJob& job, report::Layout& layout,
                                             report::DataEnvironment& env, const QString& title) {
    layout.margins = report::settingsMargins(job.cn);
    layout.title = title;
    return std::make_unique<report::Document>(layout, readPrint(job, env, layout.command));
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

namespace testing {
void setAfterPreparation(std::function<void()> hook) { afterPreparation() = std::move(hook); }
}  // namespace testing

}  // namespace printing
