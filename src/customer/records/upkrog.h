#pragma once
// The log editor "ログ情報編集": adds, changes and deletes one log entry of a subject.
#include <QComboBox>
#include <QPlainTextEdit>

#include "common/recordeditor.h"
#include "platform/ui/controls.h"

class upkrog : public common::RecordEditorOf<upkrog> {
    Q_OBJECT
public:
    upkrog();

    ui::DatePicker* DTPicker2;  // 記録日
    QComboBox* Combo2;          // 記録者: the customer files' data names, or any typed name
    QPlainTextEdit* rogu;       // ログ

protected:
    void Form_Load() override;
};
