#pragma once
// The delivery editor "納品情報編集": adds, changes and deletes one delivery of a
// customer, with a look-up in the shop's product master whose rows can be copied
// into the product fields. An add ends with the offer to put an unknown model
// into the master.
#include <QLineEdit>

#include "common/masterpick.h"
#include "common/recordeditor.h"
#include "platform/ui/controls.h"

class upknohin : public common::RecordEditorOf<upknohin> {
    Q_OBJECT
public:
    upknohin();

    ui::DatePicker* DTPicker3;  // 納入日
    QLineEdit* nohin1;          // ﾒｰｶｰ
    QLineEdit* nohin2;          // 品名
    QLineEdit* nohin3;          // 型番
    QLineEdit* nohin4;          // ｼﾘｱﾙ
    QLineEdit* nohin5;          // 定価 (digits)
    QLineEdit* nohin6;          // 売値 (digits)
    QLineEdit* nohin7;          // 仕切 (digits)
    QLineEdit* nohin8;          // 備考

    // The product look-up.
    common::MasterSearchPane* search;
    QLineEdit* Text17;        // search text
    QPushButton* Command5;    // "検索"
    ui::ListView* ListView2;  // ﾒｰｶｰ, 商品名, 型名, 定価, 仕切

    // A product of the master into the fields: ﾒｰｶｰ名, 商品名, 型名, 定価, 仕切 go to
    // ﾒｰｶｰ, 品名, 型番, 定価, 仕切; the other fields keep their values.
    void takeProduct(const QStringList& values);

private:
    QStringList lastParts_;  // the key parts of the last write (they name the customer)
};
