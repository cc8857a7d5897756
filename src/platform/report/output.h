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
// of that name only once complete. Throws db::Error, saying why, when the file cannot
// be written; the file saved earlier under that name is then left as it was.
//
// The PDF is written into a new hidden file in the target's folder,
// ".<name>.varlo-<host>-<pid>-XXXXXX", which takes the target's name when complete and
// on disk; the same on every file system (network shares and USB sticks included). The
// save holds a lock on it (and on its parts in the temporary folder) until then. One
// that a killed save left is removed by the next save into that folder, once the
// process named in it is gone and its lock is free. The name keeps less of the
// target's name where the file system takes only shorter names.
void writePdf(const Document& doc, const QString& path);

// Steps of writing a PDF, where tests stop a save (a failure, or the process killed).
enum class PdfStep {
    PageWritten,   // a writer has written a page after its first
    PartsWritten,  // the writers' parts are complete, before they are joined
    Joining,       // the parts are being joined into the file
};
namespace detail {
void reachedPdfStep(PdfStep step);
}  // namespace detail
// Calls on the files of a save (the new file beside the target, the parts in the
// temporary folder), where tests make the system fail as a full disk, a folder that
// takes no new files or a file in use do.
enum class PdfFileCall {
    Create,   // a new file is made
    Write,    // bytes are written into it
    Sync,     // it is flushed to disk
    Replace,  // it takes the target's name
};
namespace testing {
// The process id the names of this process's save files carry (0: its own), as a
// process in another process-id space names them.
void setPdfNameProcessId(qint64 pid);
// Runs at each step (in the thread that reaches it); an exception thrown there fails
// the save. An empty function removes it.
void setPdfStepHook(std::function<void(PdfStep)> hook);
// Asked before each call on a file of a save (in the thread making it): a nonzero error
// number (errno) makes the call fail with it, as the system would. An empty function
// removes it.
void setPdfFileFault(std::function<int(PdfFileCall, const QString& file)> fault);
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
