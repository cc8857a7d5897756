#pragma once
// The customer side's search dialog: a text (or two, joined by OR or AND) in the
// customers, their free items, their deliveries, the subjects or the logs; the
// result replaces the SQL parts of the matching list of the customer window.
#include "common/searchframe.h"

class ksearch : public common::SearchFrame {
    Q_OBJECT
public:
    ksearch();
    static ksearch& instance() { return ui::defaultInstance<ksearch>(); }
    static bool loaded() { return ui::isLoaded<ksearch>(); }

protected:
    bool search() override;
};
