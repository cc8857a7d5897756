#pragma once
// The repair destinations master "修理先情報編集": the makers the shop sends items
// to for repair, with their contact data and how each handles and settles repairs.
#include "repair/records/masterdialog.h"

class upcmeka : public Module3::MasterDialogOf<upcmeka> {
    Q_OBJECT
public:
    upcmeka();

    ui::ListView* ListView6;
    // メーカー名, 住所, TEL, FAX, E-MAIL, 担当者, 処理方法, 決済方法, 備考
    QList<QWidget*> meka;
};
