// The repair window's function keys and toolbar. Keys and buttons lead to one set
// of commands; a key-down that ran (or had) a command is consumed, so that the
// lists and boxes see only Enter and the arrows.
#include <QApplication>
#include <QStyle>

#include "common/commandbar.h"
#include "common/sides.h"
#include "common/treeindex.h"
#include "common/weekpane.h"
#include "platform/core/programfolder.h"
#include "platform/ui/shell.h"
#include "repair/window/care.h"
#include "repair/window/care_trees.h"
#include "repair/window/module3_lists.h"
#include "shell/dopen.h"
#include "shell/module1.h"

using namespace Module3;

namespace {

// Numbered for the shared command frame: 0 is none.
enum Command : int {
    None = 0,
    SwitchToCustomer,
    Close,
    OpenAnother,
    Print,
    Settings,
    Search,
    WeekBack,
    WeekNow,
    WeekForward,
    OpenRepairs,
    CompletedRepairs,
    AllRepairs,
    NewSchedule,
    OwnCompany,
    Staff,
    Destinations,
    NewRepair,
    NewLog,
    Help,
};

const common::FrameCommands kFrame{Command::Close,   Command::OpenAnother, Command::Print,
                                   Command::Settings, Command::Search,      Command::WeekBack,
                                   Command::WeekNow,  Command::WeekForward, Command::Help};

// Toolbar buttons by index; Command::None marks a separator.
const std::vector<common::ToolButton>& buttons() {
    static const std::vector<common::ToolButton> b = common::mainToolButtons(
        {Command::SwitchToCustomer, "tool_customer_window", "顧客", "顧客管理へ切り替え (F1)"}, kFrame,
        {
            {Command::OpenRepairs, "tool_list_open", "続行", "続行の修理表示 (F10)"},
            {Command::CompletedRepairs, "tool_list_done", "完了", "完了の修理表示 (F11)"},
            {Command::AllRepairs, "tool_list_all", "全件", "全ての修理表示 (F12)"},
        },
        {
            {Command::NewSchedule, "tool_new_schedule", "予定追加", "予定の追加 (Shift+F1)"},
            {Command::OwnCompany, "tool_own_company", "自社", "自社情報 (Shift+F2)"},
            {Command::Staff, "tool_staff", "担当者", "担当者 (Shift+F3)"},
            {Command::Destinations, "tool_destinations", "修理先", "修理先 (Shift+F4)"},
            {Command::NewRepair, "tool_new_repair", "修理追加", "修理の追加 (Shift+F5)"},
            {Command::NewLog, "tool_new_log", "ログ追加", "ログの追加 (Shift+F6)"},
        });
    return b;
}

// The function keys; with Shift (or any modifier but on F4) F1 to F6 add and open.
const std::vector<common::FunctionKey>& functionKeys() {
    static const std::vector<common::FunctionKey> k = common::mainFunctionKeys(
        Command::SwitchToCustomer, kFrame, {Command::OpenRepairs, Command::CompletedRepairs, Command::AllRepairs},
        {Command::NewSchedule, Command::OwnCompany, Command::Staff, Command::Destinations, Command::NewRepair,
         Command::NewLog});
    return k;
}

void runHook(const std::function<void()>& hook) {
    if (hook) hook();
}

// F1: the customer window in the state it was left in, this one minimised; with no
// customer file open, the open dialog for one (this window stays as it is).
void switchToCustomer(care& c) {
    CareWinState = shell::windowStateNumber(c);
    const shell::SideWindow* customer = shell::sideWindow(common::Side::Customer);
    if (customer && customer->file && !customer->file->path.isEmpty() && customer->restoreWindow) {
        QWidget* k = customer->restoreWindow();
        shell::setWindowStateNumber(c, 1);
        k->raise();
        k->activateWindow();
        return;
    }
    shell::openDopenFromWindow(common::Side::Customer, false);
}

// F10 to F12: the repair list by 状況, the log list emptied, the repair list in front.
void filterRepairs(care& c, const QString& condition, const QString& header) {
    CareSpecialOn = false;
    CareSqlWhereSet(condition);
    c.lblCahyozi->setText(header);
    CareListClose();
    CareListQuery();
    CareListHyouzi();
    common::emptyLogList(c.list(2), c.lblRohyozi);
    c.showFrame(0);
    c.ListView1->setFocus();
}

// Runs a command. False: it needed a list that has no rows and did nothing.
bool run(care& c, Command cmd, bool fromButton) {
    const care::Hooks& h = care::hooks();
    switch (cmd) {
    case Command::None: break;
    case Command::SwitchToCustomer: switchToCustomer(c); break;
    case Command::Close: c.unload(); break;
    case Command::OpenAnother: shell::openDopenFromWindow(common::Side::Repair, true); break;
    case Command::Print:
        if (h.print) h.print(*c.visibleList());
        break;
    case Command::Settings: runHook(h.settings); break;
    case Command::Search:
        if (!fromButton) {
            c.Timer1->setEnabled(false);
            c.Timer2->setEnabled(false);
        }
        runHook(h.search);
        break;
    case Command::WeekBack: c.weekPane()->weekBack(); break;
    case Command::WeekNow: c.weekPane()->thisWeek(); break;
    case Command::WeekForward: c.weekPane()->weekForward(); break;
    case Command::OpenRepairs:
        filterRepairs(c, QStringLiteral(" WHERE 状況 = '続行'"), QStringLiteral("全て-続行の修理"));
        break;
    case Command::CompletedRepairs:
        filterRepairs(c, QStringLiteral(" WHERE 状況 = '完了'"), QStringLiteral("全て-完了の修理"));
        break;
    case Command::AllRepairs: filterRepairs(c, QString(), QStringLiteral("全ての修理")); break;
    case Command::NewSchedule: runHook(h.newSchedule); break;
    case Command::OwnCompany: runHook(h.ownCompany); break;
    case Command::Staff: runHook(h.staff); break;
    case Command::Destinations: runHook(h.destinations); break;
    case Command::NewRepair: runHook(h.newRepair); break;
    case Command::NewLog: {
        // A new log belongs to a selected repair: with none, nothing is offered.
        if (c.visibleList()->count() == 0 || !c.visibleList()->selectedItem()) return false;
        const QString title = Module3::CareSelKeyGet() + QStringLiteral(" ログを追加");
        if (h.newLog) h.newLog(title);
        break;
    }
    case Command::Help:
        Module1::HelpFile = core::programPath(QStringLiteral("ヴァルロ３ヘルプ.chm"));
        ui::showHelp(Module1::HelpFile);
        break;
    }
    return true;
}

}  // namespace

void care::buildToolbar() {
    common::fillToolbar(Toolbar1, buttons());
    connect(Toolbar1, &ui::Toolbar::buttonClick, this, [this](int i) { Toolbar1_ButtonClick(i); });
}

void care::Toolbar1_ButtonClick(int index) {
    run(*this, static_cast<Command>(common::toolButtonCommand(buttons(), index)), true);
}

void care::Form_KeyDown(ui::KeyArgs& key) {
    common::functionKeyDown(key, functionKeys(), [this] { unload(); },
                            [this](int c) { return run(*this, static_cast<Command>(c), false); });
}
