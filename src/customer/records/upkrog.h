#pragma once
// The log editor "ログ情報編集": adds, changes and deletes one log entry of a subject.
#include "common/logeditor.h"

class upkrog : public common::LogEditor {
    Q_OBJECT
public:
    upkrog();
    static upkrog& instance() { return ui::defaultInstance<upkrog>(); }
    static bool loaded() { return ui::isLoaded<upkrog>(); }

protected:
    // The customer files' data names.
    QStringList writerNames() const override;
};
