#pragma once
// The free-item name dialog "自由項目名編集" of the customer side: adds, changes and
// deletes one item named in the settings form's editable list. Shown modal over
// kset; every successful save or delete closes it.
#include "common/settingseditors.h"

class upkziyu : public common::FreeItemNameEditorOf<upkziyu> {
    Q_OBJECT
public:
    upkziyu();
};
