/*
 * Holds the script and the log of a UI test in one process-wide state object. A test fills the
 * answer queues and registers modal hooks beforehand; the windows layer takes answers from the
 * front through the detail functions and appends each request to a record, which the test reads
 * afterwards. An empty queue is reported as nullopt, so the default answer is left to the caller.
 * reset() starts a new test, but keeps the switch made by setActive().
 */
#include "platform/ui/testing.h"

#include <QGuiApplication>
#include <deque>
#include <unordered_map>

#include "platform/ui/activation.h"
#include "platform/ui/clock.h"
#include "platform/ui/form.h"
#include "platform/ui/shell.h"

namespace ui::testing {

namespace {
struct Hook {
    std::function<void(Form&)> fn;
    // False uses the hook up in one showing; true leaves it at the front of its queue.
    bool every = false;
};
struct State {
    // Empty until setActive() is called; then either value overrides the environment and the
    // platform.
    std::optional<bool> forced;
    bool longWorkAside = false;
    QStringList longWorkWindows;
    std::function<qint64()> longWorkClock;
    std::vector<Message> messages;
    std::deque<int> answers;
    std::vector<Input> inputs;
    std::deque<std::optional<QString>> inputAnswers;
    std::vector<FileRequest> files;
    std::deque<QStringList> fileAnswers;
    std::vector<Popup> popups;
    std::deque<QString> menuChoices;
    std::vector<PrintRequest> prints;
    std::deque<QString> printAnswers;
    QStringList shell;
    QStringList help;
    QStringList modal;
    std::unordered_map<std::type_index, std::deque<Hook>> hooks;
};
// Built on first call, so no other static's initialisation order matters.
State& st() {
    static State s;
    return s;
}
}  // namespace

// The environment is asked anew on each call while nothing is forced; a variable that is unset or
// not a number reads as 0. setActive(false) turns testing off even on the offscreen platform.
bool active() {
    if (st().forced) return *st().forced;
    if (qEnvironmentVariableIntValue("VARLO_UI_TESTING") == 1) return true;
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}
void setActive(bool on) { st().forced = on; }
bool longWorkAside() { return st().longWorkAside; }
void setLongWorkAside(bool on) { st().longWorkAside = on; }
const QStringList& longWorkWindows() { return st().longWorkWindows; }
void recordLongWorkWindow(const QString& text) { st().longWorkWindows << text; }
const std::function<qint64()>& longWorkClock() { return st().longWorkClock; }
void setLongWorkClock(std::function<qint64()> elapsedMs) { st().longWorkClock = std::move(elapsedMs); }

void reset() {
    // Saved because the assignment below wipes the whole state.
    auto forced = st().forced;
    st() = State{};
    st().forced = forced;
    useRealClock();
    useRealWindowManagerRecord();
    useRealInputFocus();
    // Otherwise a target opened again soon after the previous test would pass for a repeat, and
    // shellOpen would return before recording it.
    forgetLaunchRequests();
}

const std::vector<Message>& messages() { return st().messages; }
// Adds behind answers still waiting: {6} and then {7} are taken as 6, 7.
void setNextAnswers(const QList<int>& answers) {
    for (int a : answers) st().answers.push_back(a);
}
int pendingAnswers() { return static_cast<int>(st().answers.size()); }

const std::vector<Input>& inputs() { return st().inputs; }
void setNextInputs(const QList<std::optional<QString>>& answers) {
    for (const auto& a : answers) st().inputAnswers.push_back(a);
}

const std::vector<FileRequest>& fileRequests() { return st().files; }
void setNextFiles(const QList<QStringList>& answers) {
    for (const auto& a : answers) st().fileAnswers.push_back(a);
}

const std::vector<Popup>& popups() { return st().popups; }
void setNextMenuChoices(const QStringList& texts) {
    for (const auto& t : texts) st().menuChoices.push_back(t);
}

const std::vector<PrintRequest>& printRequests() { return st().prints; }
void setNextPrintAnswers(const QStringList& answers) {
    for (const auto& a : answers) st().printAnswers.push_back(a);
}

const QStringList& shellTargets() { return st().shell; }
const QStringList& helpFiles() { return st().help; }
const QStringList& modalForms() { return st().modal; }

namespace detail {
void addModalHook(std::type_index type, std::function<void(Form&)> hook, bool every) {
    st().hooks[type].push_back(Hook{std::move(hook), every});
}
// Hooks match the form's exact dynamic type, so one registered for a base class does not run for a
// derived form. The showing is recorded even when no hook is found. A lasting hook at the front
// hides those registered after it for the same type: once, every, once runs the first, then the
// second at each later showing.
void runModalHook(Form& form) {
    st().modal.append(QString::fromLatin1(form.metaObject()->className()));
    auto it = st().hooks.find(typeid(form));
    if (it == st().hooks.end() || it->second.empty()) return;
    // A copy, since the pop destroys the queued one and the hook may itself register hooks, show
    // another modal form or call reset().
    Hook hook = it->second.front();
    if (!hook.every) it->second.pop_front();
    hook.fn(form);
}
void recordMessage(Message m) { st().messages.push_back(std::move(m)); }
std::optional<int> takeAnswer() {
    if (st().answers.empty()) return std::nullopt;
    int a = st().answers.front();
    st().answers.pop_front();
    return a;
}
void recordInput(Input in) { st().inputs.push_back(std::move(in)); }
// The outer nullopt means that the queue is empty, the inner one a scripted cancel.
std::optional<std::optional<QString>> takeInput() {
    if (st().inputAnswers.empty()) return std::nullopt;
    auto a = st().inputAnswers.front();
    st().inputAnswers.pop_front();
    return a;
}
void recordFileRequest(FileRequest r) { st().files.push_back(std::move(r)); }
// An engaged but empty list is a scripted cancel, distinct from nullopt for an empty queue.
std::optional<QStringList> takeFiles() {
    if (st().fileAnswers.empty()) return std::nullopt;
    auto a = st().fileAnswers.front();
    st().fileAnswers.pop_front();
    return a;
}
void recordPopup(Popup p) { st().popups.push_back(std::move(p)); }
std::optional<QString> takeMenuChoice() {
    if (st().menuChoices.empty()) return std::nullopt;
    auto a = st().menuChoices.front();
    st().menuChoices.pop_front();
    return a;
}
void recordPrintRequest(PrintRequest r) { st().prints.push_back(std::move(r)); }
std::optional<QString> takePrintAnswer() {
    if (st().printAnswers.empty()) return std::nullopt;
    QString a = st().printAnswers.front();
    st().printAnswers.pop_front();
    return a;
}
void recordShell(const QString& target) { st().shell.append(target); }
void recordHelp(const QString& file) { st().help.append(file); }
}  // namespace detail

}  // namespace ui::testing
