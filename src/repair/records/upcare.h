#pragma once
// The repair editor "修理情報編集": accepts a repair (page "修理受付"), and for a
// saved repair its details and parts lines (page "修理明細"). Its mode is the
// captions of Command1/Command2; its values live in its controls, which the
// repair procedures (module3_care.h) read and fill.
#include <QCheckBox>
#include <QComboBox>
#include <QPoint>
#include <QPushButton>
#include <array>

#include "common/recordeditor.h"
#include "platform/ui/controls.h"

class upcare : public common::RecordEditorOf<upcare> {
    Q_OBJECT
public:
    upcare();

    ui::TabStrip* SSTab1;  // 0 "修理受付", 1 "修理明細"

    // Page "修理受付".
    QComboBox* Combo11;        // 状況: "続行", "完了" (choice only)
    QComboBox* Combo5;         // 区分: "持込", "出張" (choice only)
    ui::DatePicker* DTPicker8; // 受付日
    ui::DatePicker* DTPicker1; // 完了日
    QComboBox* Combo6;         // 受付者 (free text; the customer data names)
    QComboBox* Combo7;         // メーカー (free text; the repair destinations)
    QComboBox* Combo8;         // 見積: "必要", "不必要" (choice only)
    QComboBox* Combo9;         // 納期: "必要", "不必要" (choice only)
    QPushButton* Command5;     // "検索": the customer look-up
    // 0 お客様名, 1 自宅TEL, 2 自宅住所, 3 会社名, 4 会社TEL, 5 会社住所, 6 品名,
    // 7 型番, 8 シリアル, 9 付属品, 10 故障内容 (page 1); 11 受付番号, 12 処置内容,
    // 13 備考 (page 2). Boxes 2, 5, 9, 10, 12 and 13 are multi-line; common::fieldText
    // and setFieldText read and fill either kind.
    std::array<QWidget*, 14> CareText{};

    // Page "修理明細".
    QComboBox* Combo12;        // 有無償 (free text: "", "無償", "有償")
    QComboBox* Combo13;        // 入金 (free text: "", "未入", "済み")
    QComboBox* Combo14;        // 担当者 (free text; the staff)
    ui::ListView* ListView1;   // parts lines and their totals row
    QPushButton* Command6;     // "追加": a new parts line

    QCheckBox* chkcare;        // 印刷出力 (S印字)

    // The page guard: the details page only for a saved repair.
    void SSTab1_Click(int previousTab);
    void Command5_Click();
    // The parts list's "追加" and double click: the parts-line editor.
    void Command6_Click();
    void ListView1_DblClick();
    // The parts line in the parts dialog, to be changed (a double click or Enter on it).
    void openPartsLine(const ui::ListItem& row);

protected:
    void Form_Load() override;

private:
    QPoint lastUp_;  // the parts list's last mouse-up, twips
};
