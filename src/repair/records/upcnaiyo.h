#pragma once
// The repair's free-item content editor "自由項目内容編集", opened by a double
// click on the information window's free-item list: the shared editor on the
// repair file, for the repair the information window shows.
#include "common/freeitems.h"

class upcnaiyo : public common::FreeItemEditorOf<upcnaiyo> {
    Q_OBJECT
public:
    upcnaiyo();
};
