#pragma once
// The subject editor "件名情報編集": adds, changes and deletes one subject of a
// customer. The planned date is entered only while 予定入力 is ticked.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

#include "common/recordeditor.h"
#include "platform/ui/controls.h"

class upkenmei : public common::RecordEditorOf<upkenmei> {
    Q_OBJECT
public:
    upkenmei();

    ui::DatePicker* DTPicker1;  // 登録日
    QCheckBox* chkYotei;        // 予定入力
    ui::DatePicker* DTPicker2;  // 予定日, enabled while chkYotei is ticked
    QPlainTextEdit* kenmei1;    // 件名
    QPlainTextEdit* kenmei2;    // 備考
    QComboBox* Combo1;          // 判定: 続行 / 完了
    QCheckBox* chkkenmei;       // 印刷出力 (K印字)

    void chkYotei_Click();
};
