#pragma once
// The customer side's print dialog ("印刷"): on three pages one customer's sheet
// or the customer list by kana rows, the subject list of open or completed
// subjects, and the leases ending this month or the schedule between two days.
// Each print button prepares what its report needs, builds the report, closes the
// dialog and shows the report's preview; a failure is shown and keeps the dialog.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <functional>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

class kprint : public ui::FormOf<kprint> {
    Q_OBJECT
public:
    kprint();

    ui::TabStrip* SSTab1;
    QPushButton* Command5;  // 閉じる

    // page 0: 顧客印刷
    QLabel* Label4;
    std::array<QLabel*, 1> Label{};
    std::array<QRadioButton*, 2> Option1{};  // ユーザー 個別 / ユーザー 一覧
    std::array<QGroupBox*, 2> Frame{};
    std::array<QCheckBox*, 3> Check1{};      // 自由項目, 納品・ﾘｰｽ情報, 件名・ログ
    std::array<QCheckBox*, 13> Check2{};     // the twelve kana rows, then 自由項目
    QPushButton* Command6;                   // 全ﾁｪｯｸを外す / 全ﾁｪｯｸを付ける
    QPushButton* Command1;
    // page 1: 件名印刷
    QLabel* Label6;
    QLabel* Label1;
    QWidget* Frame1;
    std::array<QRadioButton*, 2> Option2{};  // 続行中の件名 / 完了の件名
    QGroupBox* Frame5;
    QCheckBox* Check3;                       // ログ
    QPushButton* Command2;
    // page 2: その他リスト
    QLabel* Label13;
    QLabel* Label15;
    QWidget* Frame8;
    std::array<QRadioButton*, 2> Option7{};  // 今月終了リースリスト / 予定リスト
    ui::DatePicker* DTPicker1;
    QLabel* Label17;
    ui::DatePicker* DTPicker2;
    QPushButton* Command8;

    // The customer list of the main window: the one-customer print takes its selected row.
    void setCustomerList(const ui::ListView* list) { customers_ = list; }

    void Command1_Click();
    void Command2_Click();
    void Command5_Click();
    void Command6_Click();
    void Command8_Click();
    void Option1_Click(int index);
    void Option7_Click(int index);
    void SSTab1_Click(int previousTab);

private:
    void oneCustomer();
    void customerList();
    const ui::ListView* customers_ = nullptr;
};

namespace printing {
// The customer window's print command (F4, toolbar button 5): kprint, modal, over
// the window's customer list.
void showKprint(const ui::ListView& customers);
// Puts showKprint into the customer window's print hook; main calls it once at start-up.
void registerKokyakuPrint(std::function<void(const ui::ListView&)>& printHook);
}  // namespace printing
