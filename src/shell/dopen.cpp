/*
 * Runs the dialog that picks a data file and hands it to the main window of its side. An opener
 * sets one banner visible first, because DopenListLoad and mode() read the side back from the
 * banners. The list load puts each row's position into its key, and Command1_Click uses that
 * position to find the row's lock before calling the openFile registered for the side.
 * Module1::BackToMenu decides what closing leads to: Form_Unload shows the menu while it is set,
 * so a successful open clears it first.
 */
#include "shell/dopen.h"

#include <QGuiApplication>
#include <QPixmap>
#include <map>
#include <optional>

#include "common/datacore.h"
#include "common/programtitle.h"
#include "platform/core/passwordhash.h"
#include "platform/core/programfolder.h"
#include "platform/db/recordset.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"
#include "shell/catalogue.h"
#include "shell/info.h"
#include "shell/menu.h"
#include "shell/module1.h"
#include "shell/resources.h"

namespace shell {

namespace {
// A function-local static is built on first use, so a side may register from its own static
// initialiser whatever the order of start-up.
std::map<common::Side, SideWindow>& registry() {
    static std::map<common::Side, SideWindow> windows;
    return windows;
}
}  // namespace

const QString kCustomerKind = QStringLiteral("顧客管理");
const QString kRepairKind = QStringLiteral("修理管理");

void registerSideWindow(common::Side side, SideWindow window) { registry()[side] = std::move(window); }

// An entry whose openFile is empty counts as not registered. The pointer leads into the map, whose
// nodes stay put when the other side registers later.
const SideWindow* sideWindow(common::Side side) {
    auto it = registry().find(side);
    return it == registry().end() || !it->second.openFile ? nullptr : &it->second;
}

common::SideFile* sideFile(common::Side side) {
    const SideWindow* w = sideWindow(side);
    return w ? w->file : nullptr;
}

QString dataFilePath(common::Side side, const QString& dataName) {
    const char* folder = side == common::Side::Customer ? core::kCustomerFolder : core::kRepairFolder;
    return core::programPath(QString::fromLatin1(folder) + QLatin1Char('/') + dataName + QStringLiteral(".mdb"));
}

namespace {
// The dialog's mode is its one visible banner; a dialog still open from the other side
// shows the other one, which goes.
void showModeBanner(dopen& d, common::Side side) {
    d.Image1->setVisible(side == common::Side::Customer);
    d.Image2->setVisible(side == common::Side::Repair);
}
}  // namespace

void openDopenFromMenu(int side) {
    dopen& d = dopen::instance();
    // A value other than Repair's falls back to customer mode. The banner must be set before
    // DopenListLoad, which puts nothing into the visible list while both are hidden.
    showModeBanner(d, side == static_cast<int>(common::Side::Repair) ? common::Side::Repair : common::Side::Customer);
    DopenListLoad();
    if (d.ListView1->count() > 0) {
        // Items count from 1. DopenListLoad has just disabled the button, so enabling it has to
        // follow the load.
        d.ListView1->item(1).setSelected();
        d.Command1->setEnabled(true);
    }
    d.Command3->setVisible(false);
    d.Command4->setVisible(true);
    Module1::BackToMenu = true;
    d.showModeless();
}

void openDopenFromWindow(common::Side side, bool enableOpen) {
    dopen& d = dopen::instance();
    showModeBanner(d, side);
    DopenListLoad();
    if (d.ListView1->count() > 0) {
        d.ListView1->item(1).setSelected();
        // Without enableOpen the first row is selected but the button stays disabled, so Enter
        // does nothing until ListView1_ItemClick has run.
        if (enableOpen) d.Command1->setEnabled(true);
    }
    d.Command3->setVisible(true);
    d.Command4->setVisible(false);
    d.showModal();
}

int windowStateNumber(const QWidget& w) {
    // Qt can hold both flags at once; a maximised window that has been minimised reports 1.
    if (w.windowState() & Qt::WindowMinimized) return 1;
    if (w.windowState() & Qt::WindowMaximized) return 2;
    return 0;
}

void setWindowStateNumber(QWidget& w, int state) {
    // Only these two bits are replaced, so other state flags survive; a number other than 1 or 2
    // gives the normal state.
    Qt::WindowStates s = w.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == 1) s |= Qt::WindowMinimized;
    else if (state == 2) s |= Qt::WindowMaximized;
    w.setWindowState(s);
}

}  // namespace shell

dopen::dopen() {
    shell::initResources();
    setCaption(QStringLiteral("データを開く"));
    setFixedSize(ui::sizeFromTwips(4200, 5700));
    Image1 = new QLabel(this);
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/banner_customer.png")));
    Image1->setScaledContents(true);
    Image1->setGeometry(ui::rectFromTwips(0, 0, 4200, 900));
    Image1->setVisible(false);
    Image2 = new QLabel(this);
    Image2->setPixmap(QPixmap(QStringLiteral(":/pictures/banner_repair.png")));
    Image2->setScaledContents(true);
    Image2->setGeometry(ui::rectFromTwips(0, 0, 4200, 900));
    Image2->setVisible(false);

    ListView1 = new ui::ListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->addColumn(QStringLiteral("データ名"), 3600);
    ListView1->setGeometry(ui::rectFromTwips(120, 1000, 3960, 2900));

    Label1 = new QLabel(QStringLiteral("モード："), this);
    Label1->setGeometry(ui::rectFromTwips(120, 4020, 900, 300));
    ChkDB = new QCheckBox(QStringLiteral("他接続不可"), this);
    ChkDB->setGeometry(ui::rectFromTwips(1020, 4000, 2000, 330));

    Command1 = new QPushButton(QStringLiteral("データを開く"), this);
    Command1->setGeometry(ui::rectFromTwips(120, 4420, 3960, 450));
    Command1->setEnabled(false);
    Command3 = new QPushButton(QStringLiteral("閉じる"), this);
    setCancelButton(Command3);  // Escape presses it
    Command3->setGeometry(ui::rectFromTwips(120, 4980, 3960, 450));
    Command4 = new QPushButton(QStringLiteral("メインメニューへ"), this);
    Command4->setGeometry(ui::rectFromTwips(120, 4980, 3960, 450));

    Combo2 = new QComboBox(this);
    Combo2->setVisible(false);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { unload(); });
    // Both buttons just unload; whether the menu returns depends on BackToMenu in Form_Unload, not
    // on the button pressed.
    connect(Command4, &QPushButton::clicked, this, [this] { unload(); });
    connect(ListView1, &ui::ListView::itemClick, this, [this](ui::ListItem) { ListView1_ItemClick(); });
    connect(ListView1, &ui::ListView::dblClick, this, [this] { ListView1_DblClick(); });
    connect(ListView1, &ui::ListView::keyPress, this, [this](ui::KeyArgs& k) { ListView1_KeyPress(k); });
}

common::Side dopen::mode() const {
    // isVisibleTo asks whether the banner would show if the dialog were shown, so the answer holds
    // before the dialog is on screen, when isVisible would be false.
    return Image2->isVisibleTo(this) ? common::Side::Repair : common::Side::Customer;
}

void DopenListLoad() {
    dopen& d = dopen::instance();
    const bool customerMode = d.Image1->isVisibleTo(&d);
    const bool repairMode = d.Image2->isVisibleTo(&d);
    long customerPos = 0;
    long repairPos = 0;
    d.ListView1->clear();
    d.locks_.clear();
    d.Combo2->clear();
    d.Command1->setEnabled(false);  // until an item is chosen again
    try {
        Module1::SqlText = QStringLiteral("select * from main ORDER BY [ﾃﾞｰﾀ]");
        // A missing connection is thrown as an error so that it ends in the same report as a
        // failed read, with the lists left empty.
        if (!Module1::MainCn || !Module1::MainCn->isOpen())
            throw db::Error(db::ErrorKind::Closed, QStringLiteral("main.mdb が開かれていません。"));
        // The customer names go to Combo2 in both modes.
        std::vector<common::Side> sides{common::Side::Customer};
        if (repairMode) sides.push_back(common::Side::Repair);
        Module1::readDataEntries(sides, [&](const Module1::DataEntry& e) {
            const QString no = QString::number(e.no);
            if (e.side == common::Side::Customer) {
                d.Combo2->addItem(e.name);
                if (customerMode) {
                    // The key joins the entry number and the zero-based row position: entry 7
                    // listed first gets "7-0", entry 9 after it "9-1". Position and locks_ grow
                    // together, so the second part of the key indexes the lock.
                    d.ListView1->add(no + QLatin1Char('-') + QString::number(customerPos), e.name);
                    d.locks_.push_back(e.lock);
                    ++customerPos;
                }
            } else if (repairMode) {
                d.ListView1->add(no + QLatin1Char('-') + QString::number(repairPos), e.name);
                d.locks_.push_back(e.lock);
                ++repairPos;
            }
        });
    } catch (const std::exception& e) {
        common::reportError(e);
    }
}

void dopen::ListView1_ItemClick() { Command1->setEnabled(true); }

void dopen::ListView1_DblClick() {
    if (Command1->isEnabled()) Command1->click();
}

void dopen::ListView1_KeyPress(ui::KeyArgs& key) {
    if (!key.isEnter()) return;
    // The key is used up before the click, which may unload the dialog.
    key.text.clear();
    key.key = 0;
    if (Command1->isEnabled()) Command1->click();
}

void dopen::Command1_Click() {
    const ui::ListItem item = ListView1->selectedItem();
    if (!item) return;
    Module1::KeyParts = item.key().split(QLatin1Char('-'));
    const int pos = Module1::KeyParts.value(1).toInt();
    const QString lock = pos >= 0 && pos < static_cast<int>(locks_.size()) ? locks_[static_cast<size_t>(pos)]
                                                                            : QString();
    if (!lock.isEmpty()) {
        const auto typed = ui::passwordBox(
            QStringLiteral("ﾊﾟｽﾜｰﾄﾞﾛｯｸされています,ﾊﾟｽﾜｰﾄﾞを入力して下さい。"), common::programTitle());
        if (!typed) return;
        if (!core::passwordMatches(lock, *typed)) {
            Module1::MsgText = QStringLiteral("ﾊﾟｽﾜｰﾄﾞが違います。");
            common::message(Module1::MsgText, ui::Critical);
            return;
        }
    }

    const common::Side side = mode();
    const shell::SideWindow* window = shell::sideWindow(side);
    if (!window) {
        common::message(QStringLiteral("このデータを開くウィンドウがありません。"), ui::Critical);
        return;
    }
    const QString name = item.text();
    QStringList customerNames;
    // openFile is given the customer names for a repair file as well, which is why DopenListLoad
    // fills Combo2 in both modes.
    for (int i = 0; i < Combo2->count(); ++i) customerNames << Combo2->itemText(i);

    // The window's lists and the notice's counts read the same tables: a fault of
    // the file (a table missing) is told once, not by each of them.
    std::optional<common::OneReportPerFault> once(std::in_place);
    bool opened = false;
    {
        ui::BusyCursor hourglass;
        opened = window->openFile(name, shell::dataFilePath(side, name), ChkDB->isChecked(), customerNames);
    }
    if (!opened) return;  // reported by the side; the dialog stays for another choice
    // Has to come before unload(), because Form_Unload would otherwise bring the menu back
    // although a file is open.
    Module1::BackToMenu = false;

    // The dialog goes before the main window shows, so that no modal window is up
    // when the window and the notice come.
    const bool show = !window->windowVisible();
    const QString notice = window->notice();
    once.reset();
    unload();
    if (show) window->showWindow();
    // Shown last, since info unloads itself when it loses the focus; a main window shown after it
    // could close it.
    info& box = info::instance();
    box.Label1->setText(notice);
    box.showModeless();
}

void dopen::Form_Unload(bool& /*cancel*/) {
    // Undoes the false that menuHandOver set when it closed the menu, and does so before the menu
    // can show again.
    Module1::QuitOnMenuClose = true;
    if (Module1::BackToMenu) shell::showMenu();
}
