#pragma once
// The staff master "担当者情報編集": the people who can be in charge of a repair.
#include "repair/records/masterdialog.h"

class upctanto : public Module3::MasterDialogOf<upctanto> {
    Q_OBJECT
public:
    upctanto();

    ui::ListView* ListView7;
    // 担当者, TEL, E-MAIL
    QList<QWidget*> tanto;
};
