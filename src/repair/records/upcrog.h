#pragma once
// The repair side's log editor "ログ情報編集": adds, changes and deletes one log
// entry of a repair. A new entry belongs to the repair selected in the repair
// window's visible list; a changed or deleted one is the row selected in its
// log list.
#include "common/logeditor.h"

class upcrog : public common::LogEditor {
    Q_OBJECT
public:
    upcrog();
    static upcrog& instance() { return ui::defaultInstance<upcrog>(); }
    static bool loaded() { return ui::isLoaded<upcrog>(); }

protected:
    // The data names of all customer files, as the repair window lists them.
    QStringList writerNames() const override;
};
