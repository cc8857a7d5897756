#pragma once
// The repair side's schedule entry editor "予定編集" (the dialog is shared).
#include "common/scheduleeditor.h"

class upcyotei : public common::ScheduleEditor {
    Q_OBJECT
public:
    upcyotei();
    static upcyotei& instance() { return ui::defaultInstance<upcyotei>(); }
    static bool loaded() { return ui::isLoaded<upcyotei>(); }
};
