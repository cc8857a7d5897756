// The customer window's function keys and toolbar, and the wiring of its trees.
// Keys and buttons lead to one set of commands; a key-down that ran (or had) a
// command is consumed, so that the lists and boxes see only Enter and the arrows.
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QMenu>
#include <QStyle>

#include "common/commandbar.h"
#include "common/sides.h"
#include "common/treeindex.h"
#include "customer/window/kokyaku.h"
#include "customer/window/ksearch.h"
#include "customer/window/module2_lists.h"
#include "platform/core/programfolder.h"
#include "platform/ui/shell.h"
#include "shell/dopen.h"
#include "shell/module1.h"

using namespace Module2;

namespace {

// An unset hook is skipped, since calling an empty std::function throws.
void runHook(const std::function<void()>& hook) {
    if (hook) hook();
}

// Numbered for the shared command frame: 0 is none.
enum Command : int {
    None = 0,
    SwitchToRepair,
    Close,
    OpenAnother,
    Print,
    Settings,
    Search,
    WeekBack,
    WeekNow,
    WeekForward,
    OpenSubjects,
    ClosedSubjects,
    AllSubjects,
    NewSchedule,
    NewCustomer,
    NewSubject,
    NewLog,
    Help,
};

// Toolbar buttons by index; Command::None marks a separator.
const std::vector<common::ToolButton>& buttons() {
    // Built once, on the first call. The tooltips name the keys assigned in functionKeys(), so a
    // changed key has to be changed in both places.
    static const std::vector<common::ToolButton> b = common::mainToolButtons(
        {Command::SwitchToRepair, "tool_repair_window", "修理", "修理管理へ切り替え (F1)"},
        {Command::Close, Command::OpenAnother, Command::Print, Command::Settings, Command::Search,
         Command::WeekBack, Command::WeekNow, Command::WeekForward, Command::Help},
        {
            {Command::OpenSubjects, "tool_list_open", "続行", "続行の件名表示 (F10)"},
            {Command::ClosedSubjects, "tool_list_done", "完了", "完了の件名表示 (F11)"},
            {Command::AllSubjects, "tool_list_all", "全件", "全ての件名表示 (F12)"},
        },
        {
            {Command::NewSchedule, "tool_new_schedule", "予定追加", "予定の追加 (Shift+F1)"},
            {Command::NewCustomer, "tool_new_customer", "顧客追加", "顧客の追加 (Shift+F2)"},
            {Command::NewSubject, "tool_new_subject", "件名追加", "件名の追加 (Shift+F3)"},
            {Command::NewLog, "tool_new_log", "ログ追加", "ログの追加 (Shift+F4)"},
        });
    return b;
}

// The function keys: with no modifier, with any (F4: Shift alone).
const std::vector<common::FunctionKey>& functionKeys() {
    // Each row gives the key, the command without a modifier and the command with one. F5 to F12
    // name the same command twice, so a modifier makes no difference there.
    static const std::vector<common::FunctionKey> k = {
        {Qt::Key_F1, Command::SwitchToRepair, Command::NewSchedule},
        {Qt::Key_F2, Command::Close, Command::NewCustomer},
        {Qt::Key_F3, Command::OpenAnother, Command::NewSubject},
        {Qt::Key_F4, Command::Print, Command::NewLog, true},
        {Qt::Key_F5, Command::Settings, Command::Settings},
        {Qt::Key_F6, Command::Search, Command::Search},
        {Qt::Key_F7, Command::WeekBack, Command::WeekBack},
        {Qt::Key_F8, Command::WeekNow, Command::WeekNow},
        {Qt::Key_F9, Command::WeekForward, Command::WeekForward},
        {Qt::Key_F10, Command::OpenSubjects, Command::OpenSubjects},
        {Qt::Key_F11, Command::ClosedSubjects, Command::ClosedSubjects},
        {Qt::Key_F12, Command::AllSubjects, Command::AllSubjects},
    };
    return k;
}

void showOpenDialog(common::Side side, bool enableOpen) { shell::openDopenFromWindow(side, enableOpen); }

// Brings the repair window forward if that side has a data file open, and otherwise offers the
// open dialog for it. This window is minimised only in the first case.
void switchToRepair(kokyaku& k) {
    // Taken before the window is minimised below, so it records the state the user had chosen.
    KyakuWinState = shell::windowStateNumber(k);
    const shell::SideWindow* repair = shell::sideWindow(common::Side::Repair);
    if (repair && repair->file && !repair->file->dataName.isEmpty() && repair->showWindow) {
        repair->showWindow();
        // The flag is added to the present state, so a maximised window comes back maximised.
        k.setWindowState(k.windowState() | Qt::WindowMinimized);
        return;
    }
    showOpenDialog(common::Side::Repair, false);
}

// Moves the week pane's reference date; the pane rebuilds itself from it.
void moveWeek(kokyaku& k, int days) {
    // The hidden hizuke label is the store of the reference date; only its first ten characters
    // are read as a date. A step of -7 from the 10th writes the 3rd. Zero days means today,
    // whatever the label holds. Unreadable text also falls back to today, but the step still
    // applies, giving a week before or after it.
    const QString form = QStringLiteral("yyyy/MM/dd");
    QDate date = days == 0 ? QDate::currentDate() : QDate::fromString(k.hizuke->text().left(10), form);
    if (!date.isValid()) date = QDate::currentDate();
    k.hizuke->setText(date.addDays(days).toString(form));
    if (kokyaku::weekPaneRebuildHook()) kokyaku::weekPaneRebuildHook()();
}

// F10 to F12: the subject list by 判定, the log list emptied, the subject page in front.
void filterSubjects(kokyaku& k, const QString& state) {
    // KenCustomOn makes KenCustomSql the current query, so it is cleared for the condition parts
    // set here to count.
    KenCustomOn = false;
    KenSqlWhere.clear();
    QString title;
    if (state.isEmpty()) {
        KenSqlJoin.clear();
        KenSqlHantei.clear();
        title = QStringLiteral("全ての件名表示");
    } else {
        // KenSqlWhere is empty here, so the 判定 condition has to bring its own WHERE; for 続行 the
        // parts read " WHERE 件名.判定 = '続行'". The state goes between the apostrophes as it is and
        // must not contain one itself.
        KenSqlJoin = QStringLiteral(" WHERE");
        KenSqlHantei = QStringLiteral(" 件名.判定 = '") + state + QStringLiteral("'");
        title = state + QStringLiteral("の件名表示");
    }
    k.lblKehyozi->setText(title);
    k.lblKehyozi->setToolTip(title);
    // The list is closed, queried and shown in this order, after the condition parts are complete.
    KenListClose();
    KenListQuery();
    KenListHyouzi();
    common::emptyLogList(k.list(2), k.lblRohyozi);
    // The page comes to the front first, so that the list is visible when it takes the focus.
    k.SSTab1->setTab(1);
    k.ListView2->setFocus();
}

// Runs a command. False: it needed a list that has no rows and did nothing.
bool run(kokyaku& k, Command c, bool fromButton) {
    switch (c) {
    case Command::None:
        break;
    case Command::SwitchToRepair:
        switchToRepair(k);
        break;
    case Command::Close:
        k.unload();
        break;
    case Command::OpenAnother:
        // The dialog's open choice is enabled from the button and not from F3.
        showOpenDialog(common::Side::Customer, fromButton);
        break;
    case Command::Print:
        if (kokyaku::hooks().print) kokyaku::hooks().print(*k.ListView1);
        break;
    case Command::Settings:
        runHook(kokyaku::hooks().settings);
        break;
    case Command::Search:
        // From the keyboard, a detail timer still running from an earlier click is stopped before
        // the modal search opens; the button leaves the timers alone.
        if (!fromButton) {
            k.Timer1->setEnabled(false);
            k.Timer2->setEnabled(false);
        }
        ksearch::instance().showModal();
        break;
    case Command::WeekBack:
        moveWeek(k, -7);
        break;
    case Command::WeekNow:
        moveWeek(k, 0);
        break;
    case Command::WeekForward:
        moveWeek(k, 7);
        break;
    case Command::OpenSubjects:
        filterSubjects(k, QStringLiteral("続行"));
        break;
    case Command::ClosedSubjects:
        filterSubjects(k, QStringLiteral("完了"));
        break;
    case Command::AllSubjects:
        filterSubjects(k, QString());
        break;
    case Command::NewSchedule:
        // The null date says that no particular day was chosen.
        if (kokyaku::hooks().scheduleAdd) kokyaku::hooks().scheduleAdd(QDate());
        break;
    case Command::NewCustomer:
        runHook(kokyaku::hooks().customerAdd);
        break;
    case Command::NewSubject:
        // A new subject needs a customer, taken from the customer list on page 0 and from the
        // subject list on the other pages. Only the number of rows is tested here, not whether one
        // is selected.
        if ((k.SSTab1->tab() == 0 ? k.ListView1 : k.ListView2)->count() == 0) return false;
        runHook(kokyaku::hooks().subjectAdd);
        break;
    case Command::NewLog:
        if (k.ListView2->count() == 0) return false;
        runHook(kokyaku::hooks().logAdd);
        break;
    case Command::Help:
        Module1::HelpFile = core::programPath(QStringLiteral("ヴァルロ３ヘルプ.chm"));
        ui::showHelp(Module1::HelpFile);
        break;
    }
    return true;
}

}  // namespace


// Fills the toolbar and connects it, both trees and the customer tree's pop-up menu. The toolbar
// is filled from the same table that Toolbar1_ButtonClick uses to turn an index back into a
// command.
void kokyaku::buildFinding() {
    common::fillToolbar(Toolbar1, buttons());
    connect(Toolbar1, &ui::Toolbar::buttonClick, this, [this](int i) { Toolbar1_ButtonClick(i); });

    connect(TreeView1, &ui::TreeView::nodeClick, this, [this](const ui::TreeNode& n) { TreeView1_NodeClick(n); });
    connect(TreeView2, &ui::TreeView::nodeClick, this, [this](const ui::TreeNode& n) { TreeView2_NodeClick(n); });
    connect(TreeView1, &ui::TreeView::mouseUp, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers, int, int) { TreeView1_MouseUp(button); });
    TreeView1Menu = new QMenu(this);
    TreeView1Menu->setObjectName(QStringLiteral("TreeView1Menu"));
    TreeView1Close = TreeView1Menu->addAction(QStringLiteral("全て閉じる"));
    TreeView1open = TreeView1Menu->addAction(QStringLiteral("全て開く"));
    connect(TreeView1Close, &QAction::triggered, this, [this] { TreeView1Close_Click(); });
    connect(TreeView1open, &QAction::triggered, this, [this] { TreeView1open_Click(); });
}

void kokyaku::Toolbar1_ButtonClick(int index) {
    // A separator gives None, which run() ignores. The result is dropped, because a button press
    // has no key to pass on.
    run(*this, static_cast<Command>(common::toolButtonCommand(buttons(), index)), true);
}

void kokyaku::Form_KeyDown(ui::KeyArgs& key) {
    // The result of run() goes back to the shared key handling, so F-keys for a new subject or log
    // report when the list was empty. Passing false for fromButton selects the keyboard behaviour
    // of F3 and F6.
    common::functionKeyDown(key, functionKeys(), [this] { unload(); },
                            [this](int c) { return run(*this, static_cast<Command>(c), false); });
}
