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
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/db/connection.h"
#include "platform/report/dataenv.h"
#include "platform/report/document.h"
#include "platform/report/layout.h"

namespace ui {
class Form;
}

namespace printing {

struct PrintJob {
    db::Connection& cn;                 // the side's connection: settings, work tables, rows
    QStringList workTables;             // emptied before the preparation and after reading
    std::function<void()> prepare = {};  // fills the work tables; throws on failure
};

// The rows of the layout's command, read whole from freshly prepared work tables in
// one transaction that empties the tables again before it ends. Throws; the work
// tables are empty afterwards either way.
std::unique_ptr<report::RowSet> readPrint(const PrintJob& job, report::DataEnvironment& env, const QString& command);

// The report laid out from freshly prepared rows, with the margins of the file's
// settings row and the title. Throws (db::Error or another std::exception); the work
// tables are empty afterwards either way.
std::unique_ptr<report::Document> buildPrint(const PrintJob& job, report::Layout& layout,
                                             report::DataEnvironment& env, const QString& title);

// The display procedure: builds the report and shows its modal preview; returns when
// the preview is closed. A failure is shown in an OK-only message box (the program's
// title) and false returned.
bool runPrint(const PrintJob& job, report::Layout& layout, report::DataEnvironment& env, const QString& title);

// One print started by a button of a print form (either side's): what the form chose.
struct FormPrint {
    PrintJob job;
    report::DataEnvironment& env;        // made anew for each print on the side's connection
    QList<int> hiddenSections = {};       // 1-based indexes of the sections switched off
    ui::Form* form = nullptr;             // the print form, unloaded once the report is ready
    bool unloadFormAfterPreview = false;  // keep the form until the preview has closed
};

// The display procedure of a print form: builds the report under the hourglass, then
// unloads the form and shows the modal preview (from which the user prints or saves a
// PDF); returns when the preview is closed. A failure is shown with its description in
// an OK-only message box with the program's title, the work tables are left empty and
// the form stays open with the user's choices; false is returned.
bool showFormPrint(report::Layout layout, const FormPrint& print, const QString& title);

}  // namespace printing
