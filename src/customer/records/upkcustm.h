#pragma once
// The saved-search dialog "カスタム検索編集" of the customer side: adds, changes and
// deletes one search named in the settings form's editable list; 種別 "顧客"
// searches the customer list, "件名" the subject list. Shown modal over kset.
#include "common/settingseditors.h"

class upkcustm : public common::SavedSearchEditorOf<upkcustm> {
    Q_OBJECT
public:
    upkcustm();
};
