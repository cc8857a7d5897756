#pragma once
// The repair side's print form "印刷": the repair report of the selected repair (the
// customer's copy, or the shop's copy with its log), the repair list of one kind and
// state or the unpaid list, and the maker, staff and schedule lists of the repair file.
// Shown modal from the repair window (F4, toolbar 印刷) over the list the window shows
// (the repair list or the unpaid list), whose selected row is the repair to print; the
// lists' orders come from the repair file.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <functional>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

class cprint : public ui::FormOf<cprint> {
    Q_OBJECT
public:
    cprint();

    ui::TabStrip* SSTab2;
    // tab 0 "修理ﾚﾎﾟｰﾄ"
    QLabel* Label8;
    std::array<QLabel*, 4> Label{};  // Label[1..3]: the instruction of each tab
    std::array<QRadioButton*, 2> Option3{};  // お客様用レポート, レポート控え
    QGroupBox* Frame4;
    QCheckBox* Check4;  // 自由項目
    QPushButton* Command3;
    // tab 1 "修理リスト"
    QLabel* Label2;
    QWidget* Frame3;
    std::array<QRadioButton*, 2> Option5{};  // 修理リスト, 未集金リスト
    QGroupBox* Frame2;
    QLabel* Label9;
    QComboBox* Combo1;                       // 区分: 持込, 出張
    std::array<QRadioButton*, 2> Option4{};  // 続行中の修理, 完了済の修理
    QGroupBox* Frame6;
    QCheckBox* Check5;  // 自由項目
    QPushButton* Command4;
    // tab 2 "その他リスト"
    QLabel* Label11;
    QWidget* Frame7;
    std::array<QRadioButton*, 3> Option6{};  // メーカー一覧, 担当者一覧, 予定一覧
    ui::DatePicker* DTPicker1;
    ui::DatePicker* DTPicker2;
    QPushButton* Command7;

    QPushButton* Command5;  // 閉じる

    void Command3_Click();
    void Command4_Click();
    void Command7_Click();
    void Command5_Click();
    void Option6_Click(int index);
    void SSTab2_Click(int previousTab);

    // The repair window's shown list, set before the form is shown.
    const ui::ListView* shown = nullptr;

private:
    void buildReportTab(QWidget* page);
    void buildListTab(QWidget* page);
    void buildOtherTab(QWidget* page);
};

namespace printing {

// The repair window's print command (F4, toolbar 印刷): cprint, modal, over the list
// the window shows.
void showCprint(const ui::ListView& shown);
// Puts showCprint into the repair window's print hook; main calls it once at start-up.
void registerCarePrint(std::function<void(const ui::ListView&)>& printHook);

}  // namespace printing
