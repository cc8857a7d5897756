#pragma once
// The lease editor "リース情報編集": adds, changes and deletes the lease of one
// delivery. No continuous entry: every save closes it.
#include <QLineEdit>

#include "common/recordeditor.h"
#include "platform/ui/controls.h"

class upkrisu : public common::RecordEditorOf<upkrisu> {
    Q_OBJECT
public:
    upkrisu();

    QLineEdit* risu1;           // ﾘｰｽ名
    ui::DatePicker* DTPicker4;  // 開始日
    ui::DatePicker* DTPicker5;  // 終了日
    QLineEdit* risu2;           // 月々支払 (digits)
    QLineEdit* risu3;           // 備考
};
