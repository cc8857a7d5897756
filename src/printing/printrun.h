#pragma once
// One print, the same on both sides. The work tables the report reads are made
// private to the side's connection for the print (db::PrivateTables): the
// preparation fills them, the report's rows are read, and they are dropped again;
// only then does the preview open. The file's own work tables are never written, so
// two users printing from one shared file never see each other's rows, and the print
// takes no write lock on the file: another user saves while a long print prepares. A
// failure anywhere is shown with its description.
//
//   printing::PrintJob job{cn, common::customerWorkTables(), [&] { prepareSheet(cn, key); }};
//   printing::showFormPrint(layout, {job, *env, hiddenSections, &printForm}, reportTitle);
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
    QStringList workTables;             // private to the print, empty when the preparation starts
    std::function<void()> prepare = {};  // fills the work tables; throws on failure
    QStringList keptRows = {};          // of workTables, those that start with the file's rows
    // The preparation reads the file in pieces, letting other users save between them
    // (a list's free items, the leases ending this month), so it is never held in one
    // read nor made again (see readPrint): its rows hang below records by the records'
    // own keys, which no change moves, or every level the report reads is of the
    // private tables, which the preparation filled from the file.
    bool preparedInPieces = false;
};

// The rows of the layout's command, read from freshly prepared private work tables;
// the levels read from them are held whole, and the tables are dropped before this
// returns. The work rows and the levels read from the file above them are of one
// moment of the file: when another user commits a change between the preparation and
// the reading of the levels, both are made again in one read of the file (unless
// preparedInPieces). Throws; the file's work tables are untouched either way.
std::unique_ptr<report::RowSet> readPrint(const PrintJob& job, report::DataEnvironment& env, const QString& command);

// The report laid out from freshly prepared rows, with the margins of the file's
// settings row and the title. Throws (db::Error or another std::exception).
std::unique_ptr<report::Document> buildPrint(const PrintJob& job, report::Layout& layout,
                                             report::DataEnvironment& env, const QString& title);

// One print started by a button of a print form (either side's): what the form chose.
// Without a form the print only builds and shows the report.
struct FormPrint {
    PrintJob job;
    report::DataEnvironment& env;        // made anew for each print on the side's connection
    QList<int> hiddenSections = {};       // 1-based indexes of the sections switched off
    ui::Form* form = nullptr;             // the print form, unloaded once the report is ready
    bool unloadFormAfterPreview = false;  // keep the form until the preview has closed
};

// The display procedure of both sides' print forms: builds the report under the
// hourglass, then unloads the form and shows the modal preview (from which the user
// prints or saves a PDF); returns when the preview is closed. A failure is shown with its description in
// an OK-only message box with the program's title, the work tables are left empty and
// the form stays open with the user's choices; false is returned.
bool showFormPrint(report::Layout layout, const FormPrint& print, const QString& title);

namespace testing {
// Runs after each print's preparation, before its rows are read (tests: what another
// user does meanwhile); again when the print prepares again. An empty function removes
// it.
void setAfterPreparation(std::function<void()> hook);
}  // namespace testing

}  // namespace printing
