#pragma once
// The saved-search dialog "カスタム検索編集" of the repair side: adds, changes and
// deletes one search named in the settings form's editable list. Every search of
// a repair file searches the repair list (種別 "修理"). Shown modal over cset.
#include "common/settingseditors.h"

class upccustm : public common::SavedSearchEditorOf<upccustm> {
    Q_OBJECT
public:
    upccustm();
};
