#pragma once
// The conversion window: one mode list, one frame of controls per mode. Modes 1 and
// 2 import a data file of the previous version (frames 1 and 2, whose work the
// import attaches through convert::Hooks); modes 3 and 4 merge one data file of this
// version into another of the same kind (frames 3 and 4, merge.h).
//
// The menu opens it modeless and makes way for it; closing it shows the menu again.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <array>
#include <functional>

#include "common/sides.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

class QGroupBox;

class convert : public ui::FormOf<convert> {
    Q_OBJECT
public:
    convert();

    // The modes, as the index of Combo1.
    enum Mode { NoMode = 0, ImportCustomer = 1, ImportRepair = 2, MergeCustomer = 3, MergeRepair = 4 };

    QLabel* Image1;              // banner
    QComboBox* Combo1;           // the mode
    QLabel* Label;               // status line of the start buttons
    QProgressBar* ProgressBar1;  // hidden until an import drives it
    QPushButton* exit;           // 閉じる
    // Frame[1] .. Frame[4] (index 0 unused); at most one is visible.
    std::array<QGroupBox*, 5> Frame{};

    // Frame 1: the previous version's customer files.
    QLabel* Label2;
    QPushButton* Command3;       // 選択
    ui::ListView* ListView1;     // データ名, パスワード保護
    QPushButton* Command4;       // コンバート開始
    // Frame 2: the previous version's repair files.
    QLabel* Label1;
    QPushButton* Command5;       // 選択
    ui::ListView* ListView2;
    QPushButton* Command6;       // コンバート開始

    // Frame 3: customer merge. Combo5 / Combo6 (never shown) hold, at the index of each
    // data name of Combo2 / Combo3, the stored form (hash) of its lock password.
    QLabel* Label4;              // コンバート元
    QComboBox* Combo2;
    QLabel* Label7;              // →→
    QLabel* Label6;              // コンバート先
    QComboBox* Combo3;
    QComboBox* Combo5;
    QComboBox* Combo6;
    QLabel* Label12;             // コンバートオプション
    std::array<QCheckBox*, 11> Check1{};
    QPushButton* Command9;       // コンバート開始
    // Frame 4: repair merge, the same over Combo9 / Combo4 and Combo7 / Combo8.
    QLabel* Label8;
    QComboBox* Combo9;
    QLabel* Label10;
    QLabel* Label9;
    QComboBox* Combo4;
    QComboBox* Combo7;
    QComboBox* Combo8;
    QLabel* Label14;
    std::array<QCheckBox*, 11> Check2{};
    QPushButton* Command10;

    // The stored lock password of the data file being chosen.
    QString KeyPass;

    // Handlers.
    void Combo1_Click();
    void Combo2_Click();
    void Combo3_Click();
    void Combo9_Click();
    void Combo4_Click();
    void Check1_Click(int index);
    void Check2_Click(int index);
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void ListView1_ItemClick(ui::ListItem item);
    void ListView2_ItemClick(ui::ListItem item);
    void Command9_Click();
    void Command10_Click();
    void exit_Click();

    // Chooses mode `index` of Combo1 as code does (runs the mode handler).
    void setMode(int index);
    // Shows a step in the status line at once.
    void setStatus(const QString& text);

    // The import of the previous version's files attaches itself here: each member,
    // when set, is what the control does (frames 1 and 2 do nothing until then). It is
    // filled once at start-up (main.cpp), before the window is first made.
    struct Hooks {
        std::function<void(convert&)> Command3_Click;  // 選択 (customer)
        std::function<void(convert&)> Command5_Click;  // 選択 (repair)
        std::function<void(convert&, ui::ListItem)> ListView1_ItemClick;
        std::function<void(convert&, ui::ListItem)> ListView2_ItemClick;
        std::function<void(convert&)> Command4_Click;  // コンバート開始 (customer import)
        std::function<void(convert&)> Command6_Click;  // コンバート開始 (repair import)
    };
    static Hooks& hooks();

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    // One merge frame's controls, so that the two frames share their handlers.
    struct MergeFrame {
        common::Side side;
        QComboBox* source;
        QComboBox* sourceLocks;
        QComboBox* destination;
        QComboBox* destinationLocks;
        std::array<QCheckBox*, 11>* boxes;
        QPushButton* start;
    };
    MergeFrame mergeFrame(common::Side side);
    void listDataFiles(const MergeFrame& f);
    void fileChosen(const MergeFrame& f, bool sourceList);
    void boxChanged(common::Side side, int index);
    void runMerge(const MergeFrame& f);
};

namespace conversion {
// Makes the menu's コンバート button open the conversion window (main.cpp).
void registerConvertWindow();
}  // namespace conversion
