#pragma once
// The administrator window (管理者メニュー): one page at a time, chosen in Combo1 —
// the administrator account, the customer or repair data files, the product or the
// part master. Each list page has an edit panel below its list for adding and changing.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "common/sides.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "shell/masters.h"

class admin : public ui::FormOf<admin> {
    Q_OBJECT
public:
    admin();

    // Pages in Combo1's order.
    enum Page { None, Account, CustomerFiles, RepairFiles, Products, Parts };

    QComboBox* Combo1;
    // 0 account, 1 data-file list, 2 its edit panel, 3 product list, 4 its edit
    // panel, 5 part list, 6 its edit panel.
    std::array<QFrame*, 7> PictureA{};
    QPushButton* exit;  // 閉じる

    // Account page.
    std::array<QLineEdit*, 2> adminText{};  // name, password
    QPushButton* Command1;                   // 変　更

    // Data-file page.
    QLabel* Label4;  // "顧客管理データ" or "修理管理データ": the side the page shows
    ui::ListView* ListView1;
    QPushButton* kokyakuAdd;
    QPushButton* kokyakuUp;
    QPushButton* kokyakuDel;
    QLabel* Label5;
    std::array<QLineEdit*, 2> kokyaku{};  // data name, lock password
    QPushButton* kokyakuRun;               // caption "追加" or "変更": the panel's mode
    QPushButton* kokyakuExit;

    // Product page.
    QLabel* Label8;
    ui::ListView* ListView2;
    QPushButton* syohinAdd;
    QPushButton* syohinUp;
    QPushButton* syohinDel;
    QLabel* Label9;
    std::array<QLineEdit*, 5> syohin{};
    QPushButton* syohinRun;
    QPushButton* Command3;

    // Part page.
    QLabel* Label15;
    ui::ListView* ListView3;
    QPushButton* buhinAdd;
    QPushButton* buhinUp;
    QPushButton* buhinDel;
    QLabel* Label20;
    std::array<QLineEdit*, 5> buhin{};
    QPushButton* buhinRun;
    QPushButton* Command4;

    QString OldAdminName;
    QString OldDataName;
    // The selected row's values when the change panel opened (prices as whole numbers).
    Module1::MasterFields OldSyohin;
    Module1::MasterFields OldBuhin;

    // The side the data-file page shows, told by its title.
    common::Side dataSide() const;

    void Combo1_Click();
    void Command1_Click();
    void exit_Click();
    void Command3_Click();
    void Command4_Click();
    void ListView1_ItemClick();
    void ListView2_ItemClick();
    void ListView3_ItemClick();
    void kokyakuAdd_Click();
    void kokyakuUp_Click();
    void kokyakuRun_Click();
    void kokyakuDel_Click();
    void kokyakuExit_Click();
    void syohinAdd_Click();
    void syohinUp_Click();
    void syohinRun_Click();
    void syohinDel_Click();
    void buhinAdd_Click();
    void buhinUp_Click();
    void buhinRun_Click();
    void buhinDel_Click();

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    // The controls of one master page; the product and part pages are one mechanism.
    struct MasterPage {
        int kind = 0;
        ui::ListView* list = nullptr;
        QPushButton* add = nullptr;
        QPushButton* up = nullptr;
        QPushButton* del = nullptr;
        QFrame* panel = nullptr;
        std::array<QLineEdit*, 5> boxes{};
        QPushButton* run = nullptr;
        Module1::MasterFields* old = nullptr;
    };
    void buildMasterPage(MasterPage& page, int listPanel, int editPanel, QLabel*& listTitle,
                         QLabel*& editTitle, QPushButton*& close);
    void masterListLoad(MasterPage& page);
    void masterItemClick(MasterPage& page);
    void masterAddClick(MasterPage& page);
    void masterUpClick(MasterPage& page);
    void masterRunClick(MasterPage& page);
    void masterDelClick(MasterPage& page);

    MasterPage products_;
    MasterPage parts_;
    bool indexChanged_ = false;
};
