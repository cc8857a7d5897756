#pragma once
// The customer side's schedule entry editor "予定編集" (the dialog is shared).
#include "common/scheduleeditor.h"

class upkyotei : public common::ScheduleEditor {
    Q_OBJECT
public:
    upkyotei();
    static upkyotei& instance() { return ui::defaultInstance<upkyotei>(); }
    static bool loaded() { return ui::isLoaded<upkyotei>(); }
};
