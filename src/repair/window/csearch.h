#pragma once
// The repair side's search dialog: a text (or two, joined by OR or AND) in the
// repairs, their free items, their parts lines, the unpaid repairs or the repair
// logs; the result replaces the SQL parts of the matching list of the repair window.
#include "common/searchframe.h"

class csearch : public common::SearchFrame {
    Q_OBJECT
public:
    csearch();
    static csearch& instance() { return ui::defaultInstance<csearch>(); }
    static bool loaded() { return ui::isLoaded<csearch>(); }

protected:
    bool search() override;
};
