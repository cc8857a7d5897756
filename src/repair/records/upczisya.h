#pragma once
// The shop's own details "自社情報編集" (the one row of 自社, printed on the repair
// reports). The dialog only changes that row; its save button always reads
// "変　更". Tag holds the row's 更新日時 as last read or written.
#include <QList>
#include <QWidget>

#include "common/recordeditor.h"

class upczisya : public common::RecordEditorOf<upczisya> {
    Q_OBJECT
public:
    upczisya();

    // 自社名, 住所 (multi-line), TEL, FAX, E-MAIL, URL
    QList<QWidget*> zisya;
    QString Tag;
};
