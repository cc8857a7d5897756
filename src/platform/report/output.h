#pragma once
// Where a laid-out report goes: a PDF file, a printer (through the system's print
// dialog, or the test seam in ui/testing.h), and the modal preview. A print form runs
// each print through printing::showFormPrint (src/printing/printrun.h), which reads the
// margins here, lays the report out and shows it with showPreview.
#include <QString>
#include <functional>
#include <memory>

#include "platform/db/connection.h"
#include "platform/report/dataenv.h"
#include "platform/report/document.h"
#include "platform/report/layout.h"

class QPrinter;
class QWidget;

namespace report {

// Every page into a PDF file (A4 portrait, fonts embedded), put in place of any file
// of that name only once complete. Throws db::Error when the file cannot be written;
// the file saved earlier under that name is then left as it was.
void writePdf(const Document& doc, const QString& path);

// Steps of writing a PDF, where tests stop a save (a failure, or the process killed).
enum class PdfStep {
    PageWritten,  // a writer has written a page after its first
    Joining,      // the parts are being joined into the file
};
namespace detail {
void reachedPdfStep(PdfStep step);
}  // namespace detail
namespace testing {
// Runs at each step (in the thread that reaches it); an exception thrown there fails
// the save. An empty function removes it.
void setPdfStepHook(std::function<void(PdfStep)> hook);
}  // namespace testing

// Pages fromPage..toPage (1-based; 0 = first or last) on a printer set up by the caller.
// Returns false when the printer could not start.
bool printPages(const Document& doc, QPrinter& printer, int fromPage = 0, int toPage = 0);

// The system's print dialog (while testing, the answer queued by
// ui::testing::setNextPrintAnswers), then printing. False when cancelled or failed.
bool printWithDialog(const Document& doc, QWidget* parent);

// The print margins 上 左 右 下 of the settings row 設定ID = 1, in twips. Throws db::Error
// when the row is missing or a margin is empty (Null).
Margins settingsMargins(db::Connection& settingsCn);

// The modal preview of a laid-out report, as wide as the screen and 400 twips less high
// than the screen; returns when the user has closed it.
void showPreview(std::unique_ptr<Document> doc);

}  // namespace report
