#pragma once
// The free-item name dialog "自由項目名編集" of the repair side: adds, changes and
// deletes one item named in the settings form's editable list. Shown modal over
// cset; every successful save or delete closes it.
#include "common/settingseditors.h"

class upcziyu : public common::FreeItemNameEditorOf<upcziyu> {
    Q_OBJECT
public:
    upcziyu();
};
