#pragma once
// The repair window's floating log preview: the shared preview on the repair
// file's settings row (ログプレ手前 and the stored position and size).
#include "common/logpreview.h"

class clogpreview : public common::LogPreview {
    Q_OBJECT
public:
    clogpreview();
    static clogpreview& instance() { return ui::defaultInstance<clogpreview>(); }
    static bool loaded() { return ui::isLoaded<clogpreview>(); }
};

namespace Module3 {
// Writes the log selected in the repair window's log list into the preview (loading
// it, hidden, when it is not loaded). False after a failure it reported.
bool RogPreviewHyouzi();
}  // namespace Module3
