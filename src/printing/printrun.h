#pragma once
// One print, the same on both sides: in one short transaction on the side's own
// connection the work tables are emptied, the preparation fills them, the report's
// rows are read and laid out, and the tables are emptied again; only then does the
// preview open. Two users printing from one shared file therefore never see each
// other's rows, and a failure anywhere is shown with its description and leaves the
// work tables empty.
//
//   printing::PrintJob job{cn, common::customerWorkTables(), [&] { prepareSheet(cn, key); }};
//   printing::runPrint(job, layout, *env, reportTitle);
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/db/connection.h"
#include "platform/report/dataenv.h"
#include "platform/report/document.h"
#include "platform/report/layout.h"

namespace printing {

struct PrintJob {
    db::Connection& cn;                 // the side's connection: settings, work tables, rows
    QStringList workTables;             // emptied before the preparation and after reading
    std::function<void()> prepare = {};  // fills the work tables; throws on failure
};

// The report laid out from freshly prepared rows, with the margins of the file's
// settings row and the title. Throws (db::Error or another std::exception); the work
// tables are empty afterwards either way.
std::unique_ptr<report::Document> buildPrint(const PrintJob& job, report::Layout& layout,
                                             report::DataEnvironment& env, const QString& title);

// The display procedure: builds the report and shows its modal preview; returns when
// the preview is closed. A failure is shown in an OK-only message box (the program's
// title) and false returned.
bool runPrint(const PrintJob& job, report::Layout& layout, report::DataEnvironment& env, const QString& title);

}  // namespace printing
