/*
 * Sets up the shared log preview for the customer window, reading its flags and position from the
 * settings row at each call.
 */
#include "customer/window/klogpreview.h"

#include "common/sides.h"
#include "customer/window/kokyaku.h"
#include "customer/window/module2_core.h"

namespace {
common::LogPreviewSettings customerSettings() {
    using namespace common::setting;
    common::LogPreviewSettings s;
    s.file = &Module2::KyakuFile();
    s.onTop = [] { return Module2::SetteiValues[kPreviewOnTop] != 0; };
    s.geometryTwips = [] {
        // Four consecutive settings hold left, top, width and height, so the QRect carries twips,
        // not pixels.
        const auto& v = Module2::SetteiValues;
        return QRect(v[kPreviewLeft], v[kPreviewLeft + 1], v[kPreviewLeft + 2], v[kPreviewLeft + 3]);
    };
    s.savePosition = &Module2::LogPreviewPosSave;
    // Without a loaded main window there is no list to stand beside, hence the null.
    s.beside = []() -> QWidget* { return kokyaku::loaded() ? kokyaku::instance().ListView3 : nullptr; };
    s.toggleOnTop = &Module2::LogPreviewTemaeSave;
    return s;
}
}  // namespace

klogpreview::klogpreview() : common::LogPreview(customerSettings()) {}
