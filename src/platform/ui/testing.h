#pragma once
// Test seams of the windows layer.
//
// Everything that would wait for a person (modal forms, message boxes, input boxes,
// file dialogs, pop-up menus) or leave the program (shell, help) goes through this
// layer. While testing is active nothing blocks and nothing external starts: answers
// come from queues the test fills, and every request is recorded for the test to read.
//
// Testing is active when the application runs on the "offscreen" platform (as every
// test executable does) or after setActive(true). Call reset() at the start of each
// test (init()) so queues and records of one test never leak into the next, and
// ui::unloadAll() (form.h) in cleanup() so no form of one test survives into the next.
//
//   ui::testing::reset();
//   ui::testing::setNextAnswers({ui::Yes});                  // next question box: はい
//   ui::testing::onModal<upkokyaku>([](upkokyaku& f) {      // next modal upkokyaku
//       f.txtkokyaku[0]->setText("ﾔﾏﾀﾞ");
//       f.Command1->click();                                  // adds and unloads
//   });
//   kokyaku::instance().doSomethingThatOpensTheEditor();
//   QCOMPARE(ui::testing::messages().size(), 0);
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <typeindex>
#include <vector>

namespace ui {
class Form;

namespace testing {

bool active();
void setActive(bool on);

// Clears every queue and record below and every modal hook, and goes back to the real
// clock (clock.h).
void reset();

// Whether runLongWork() runs its work on a worker thread while testing (without
// its progress window), so that a test sees the window's events go on meanwhile.
// Off by default (and after reset()): the work runs directly.
bool longWorkAside();
void setLongWorkAside(bool on);
// The texts of the progress windows runLongWork() put up meanwhile (none are shown).
const QStringList& longWorkWindows();
void recordLongWorkWindow(const QString& text);
// How long the long work has run, in ms, as runLongWork() reads it: the test's clock
// when set (so that a test decides what "long" is), else empty (the real time).
const std::function<qint64()>& longWorkClock();
void setLongWorkClock(std::function<qint64()> elapsedMs);

// ---- message boxes (ui::msgBox) --------------------------------------------
struct Message {
    QString prompt;
    int style = 0;
    QString title;
    int answer = 0;  // what msgBox returned
};
const std::vector<Message>& messages();
// Answers for the next boxes that have a choice (style 1, 3 or 4), in order.
// An OK-only box never takes one: it answers 1 and leaves the queue alone.
// With the queue empty a box answers its first (default) button.
void setNextAnswers(const QList<int>& answers);
int pendingAnswers();

// ---- input boxes (ui::inputBox, ui::passwordBox) ---------------------------
struct Input {
    QString prompt;
    QString title;
    QString defaultText;
    bool masked = false;
    std::optional<QString> answer;  // nullopt = キャンセル
};
const std::vector<Input>& inputs();
// Next answers in order; std::nullopt stands for キャンセル. With the queue empty
// an input box answers OK with its default text.
void setNextInputs(const QList<std::optional<QString>>& answers);

// ---- file dialogs (ui::openFileName ...) ------------------------------------
enum class FileDialogKind { Open, OpenMany, Save, Folder };
struct FileRequest {
    FileDialogKind kind;
    QString caption;
    QString directory;
    QString filter;
    QStringList answer;  // empty = キャンセル
};
const std::vector<FileRequest>& fileRequests();
// Next answers in order; an empty list is キャンセル. Single-file dialogs take the
// first name of their entry. With the queue empty a dialog is cancelled.
void setNextFiles(const QList<QStringList>& answers);

// ---- pop-up menus (ui::popupMenu) -------------------------------------------
struct MenuItem {
    QString text;
    bool enabled = true;
    bool separator = false;
};
struct Popup {
    QString menuName;          // the menu's objectName
    std::vector<MenuItem> items;  // as they were when it popped up
    QString chosen;            // text of the item triggered, empty for none
    QPoint at;                 // where it popped up (global)
};
const std::vector<Popup>& popups();
// Next choices in order, by item text; an empty text closes the menu with no choice.
// A choice naming a disabled or missing item chooses nothing.
void setNextMenuChoices(const QStringList& texts);

// ---- print dialogs (a report preview's 印刷) -----------------------------------
struct PrintRequest {
    QString document;   // the report's window caption
    int pageCount = 0;
    QString answer;     // the PDF file the chosen "printer" writes; empty = キャンセル
};
const std::vector<PrintRequest>& printRequests();
// Next answers in order: a file name stands for a printer that writes that PDF file;
// an empty text is キャンセル. With the queue empty a print dialog is cancelled.
void setNextPrintAnswers(const QStringList& answers);

// ---- shell and help ------------------------------------------------------------
const QStringList& shellTargets();  // every target given to ui::shellOpen
const QStringList& helpFiles();     // every file given to ui::showHelp

// ---- modal forms ------------------------------------------------------------------
// While testing, Form::showModal() never waits: it shows the form, runs the hook
// registered for the form's class (if any) with the form visible and loaded, and
// returns. A form the hook leaves open stays open (modeless) for the test to drive.
// Each registration serves one showing, in order of registration.
template <class T>
void onModal(std::function<void(T&)> hook);
// The same, for every showing until reset().
template <class T>
void onEveryModal(std::function<void(T&)> hook);
// Class names of the forms shown modal, in order.
const QStringList& modalForms();

namespace detail {
void addModalHook(std::type_index type, std::function<void(Form&)> hook, bool every);
void runModalHook(Form& form);  // called by Form::showModal
void recordMessage(Message m);
std::optional<int> takeAnswer();
void recordInput(Input in);
std::optional<std::optional<QString>> takeInput();
void recordFileRequest(FileRequest r);
std::optional<QStringList> takeFiles();
void recordPopup(Popup p);
std::optional<QString> takeMenuChoice();
void recordPrintRequest(PrintRequest r);
std::optional<QString> takePrintAnswer();
void recordShell(const QString& target);
void recordHelp(const QString& file);
}  // namespace detail

template <class T>
void onModal(std::function<void(T&)> hook) {
    detail::addModalHook(typeid(T), [hook](Form& f) { hook(static_cast<T&>(f)); }, false);
}
template <class T>
void onEveryModal(std::function<void(T&)> hook) {
    detail::addModalHook(typeid(T), [hook](Form& f) { hook(static_cast<T&>(f)); }, true);
}

}  // namespace testing
}  // namespace ui
