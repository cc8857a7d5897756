#pragma once
// The repair side's schedule entry editor "予定編集": adds, changes and deletes
// one entry of the week schedule. While changing, the entry's key is in Tag.
#include <QLineEdit>
#include <QTimeEdit>

#include "common/recordeditor.h"
#include "platform/ui/controls.h"

class upcyotei : public common::RecordEditorOf<upcyotei> {
    Q_OBJECT
public:
    upcyotei();

    ui::DatePicker* DTPicker6;  // 予定日
    QTimeEdit* DTPicker7;       // 時間, "HH:mm"
    QLineEdit* yotei1;          // 予定内容

    // The key of the entry being changed (予定更新ID-予定識別ID-予定ID-更新日時).
    QString Tag;
};
