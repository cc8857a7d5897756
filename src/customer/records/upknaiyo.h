#pragma once
// The customer's free-item content editor "自由項目内容編集", opened by a double
// click on the information window's free-item list: the shared editor on the
// customer file, for the customer the information window shows.
#include "common/freeitems.h"

class upknaiyo : public common::FreeItemEditorOf<upknaiyo> {
    Q_OBJECT
public:
    upknaiyo();
};
