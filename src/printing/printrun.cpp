#include "printing/printrun.h"

#include <optional>

#include "common/datacore.h"
#include "common/worktables.h"
#include "platform/db/privatetables.h"
#include "platform/db/snapshot.h"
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
    // The prepared rows hang below rows the command reads from the file afterwards (a
    // delivery below its customer): read at two moments, a delivery another user moves
    // in between prints below its former customer, or nowhere, and its new customer
    // with nothing below it. So when another user committed a change between the start
    // of the preparation and the end of the reading of the levels, both are made again,
    // in one read of the file this time (another user's save waits for it, as long as
    // one sheet's rows take to read). Rows read by key later are checked against their
    // levels as they are read (report::RowSet::exists).
    for (const bool oneRead : {false, true}) {
        db::PrivateTables work(job.cn, job.workTables, job.keptRows);
        std::optional<db::Snapshot> snapshot;
        if (oneRead) snapshot.emplace(job.cn);
        const bool checked = !oneRead && job.prepare && !job.preparedInPieces;
        const long long before = checked ? job.cn.othersChangeCount() : 0;
        if (job.prepare) job.prepare();
        if (const auto hook = afterPreparation()) hook();  // a copy: the hook may replace itself
        // The levels that read the private tables are read whole now: the tables are
        // dropped before the pages are laid out and painted. Other levels read the file.
        auto rows = env.execute(command, work.tables());
        if (!checked || job.cn.othersChangeCount() == before) return rows;
    }
    Q_UNREACHABLE();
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
