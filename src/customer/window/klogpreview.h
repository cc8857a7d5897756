#pragma once
// The customer window's floating log preview: the shared preview on the customer
// file's settings row (ログプレ手前 and the stored position and size).
#include "common/logpreview.h"

class klogpreview : public common::LogPreview {
    Q_OBJECT
public:
    klogpreview();
    static klogpreview& instance() { return ui::defaultInstance<klogpreview>(); }
    static bool loaded() { return ui::isLoaded<klogpreview>(); }
};
