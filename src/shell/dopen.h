#pragma once
// The data-file dialog: lists the data files of one side from the catalogue, asks
// for a file's lock password, and opens the chosen file into that side's main
// window, then shows the notice window `info` with counts from the file.
//
// The main windows live above the shell, so each side registers what opening a
// file into its window means (registerSideWindow); the dialog itself only knows
// the catalogue, the lock password and the order of the hand-over. The registry is
// also the one way a side, the printing or the conversion reaches another side's
// open file and window.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <vector>

#include "common/sidefile.h"
#include "common/sides.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace shell {

// What a side's window library offers the open dialog and the rest of the program.
struct SideWindow {
    // The side's open file (its data name is empty while none is open).
    common::SideFile* file = nullptr;
    // Opens `dataName` at `path` into the side's main window, up to filled lists;
    // `customerNames` are the data names of every customer file. False: the file
    // could not be opened (reported); the side's window and file are as they were.
    std::function<bool(const QString& dataName, const QString& path, bool exclusive,
                       const QStringList& customerNames)>
        openFile;
    std::function<bool()> windowVisible;
    // Shows the window modeless in the normal state.
    std::function<void()> showWindow;
    // Shows the window modeless in the state it was left in for the other side's
    // window; returns it so that the caller can bring it to the front.
    std::function<QWidget*()> restoreWindow;
    // The notice for the file just opened.
    std::function<QString()> notice;
};
void registerSideWindow(common::Side side, SideWindow window);
const SideWindow* sideWindow(common::Side side);
// The side's open file as its window holds it; null when no window is registered.
common::SideFile* sideFile(common::Side side);

// The path of a data file: the program folder, the side's folder, name + ".mdb".
QString dataFilePath(common::Side side, const QString& dataName);

// The menu's data-file buttons (after the menu has unloaded itself): dopen in the
// side's mode, the first file selected with "データを開く" enabled, "メインメニューへ"
// in place of "閉じる", BackToMenu set, shown modeless. side: 0 customer, 1 repair
// (common::Side).
void openDopenFromMenu(int side);

// A main window's command for a data file of `side` (its own side's F3, the other
// side's F1 while that side has no file open): dopen in that mode with the first
// file selected ("データを開く" enabled too when `enableOpen`), "閉じる" in place of
// "メインメニューへ", shown modal.
void openDopenFromWindow(common::Side side, bool enableOpen);

// A main window's state as the windows keep it between switches: 0 normal,
// 1 minimised, 2 maximised; and setting it back.
int windowStateNumber(const QWidget& w);
void setWindowStateNumber(QWidget& w, int state);

// A side's main window W (a form with one default instance) as its SideWindow
// sees it: visible while loaded and on screen; restored by showing it modeless
// in the state `state` it was left in.
template <class W>
bool windowVisibleOf() {
    return W::loaded() && W::instance().isVisible();
}
template <class W>
QWidget* restoreWindowOf(int state) {
    W& w = W::instance();
    w.showModeless();
    setWindowStateNumber(w, state);
    return &w;
}

}  // namespace shell

class dopen : public ui::FormOf<dopen> {
    Q_OBJECT
public:
    dopen();

    QLabel* Image1;  // 顧客管理 banner: customer mode while visible
    QLabel* Image2;  // 修理管理 banner: repair mode while visible
    ui::ListView* ListView1;
    QLabel* Label1;
    QCheckBox* ChkDB;  // 他接続不可
    QPushButton* Command1;  // データを開く
    QPushButton* Command3;  // 閉じる
    QPushButton* Command4;  // メインメニューへ
    // Hidden list of every customer data name, in list order (both modes).
    QComboBox* Combo2;

    // Which side the dialog opens (the visible banner).
    common::Side mode() const;

    void Command1_Click();
    void ListView1_ItemClick();
    void ListView1_DblClick();
    void ListView1_KeyPress(ui::KeyArgs& key);

protected:
    void Form_Unload(bool& cancel) override;

private:
    friend void DopenListLoad();
    // The stored lock of each list item, at the item's position (never shown:
    // it is a password hash; empty means no lock).
    std::vector<QString> locks_;
};

// Fills dopen's list and hidden lists for the mode whose banner the caller made
// visible, in place of what an earlier fill put there (a dialog still open may be
// filled again).
void DopenListLoad();
