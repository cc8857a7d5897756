/*
 * Plugs the repair side into the shared log preview. The base class is built from one settings
 * object, whose callbacks read the open repair file's settings row at each call and write through
 * Module3. Text travels the other way: RogPreviewHyouzi takes the selected row of the log list and
 * pushes it into the window.
 */
#include "repair/window/clogpreview.h"

#include "common/datacore.h"
#include "common/listrows.h"
#include "common/sides.h"
#include "repair/window/care.h"
#include "repair/window/module3_core.h"

namespace {
common::LogPreviewSettings repairSettings() {
    using namespace common::setting;
    common::LogPreviewSettings s;
    s.file = &Module3::CareFile();
    s.onTop = [] { return Module3::CareSettei[kPreviewOnTop] != 0; };
    s.geometryTwips = [] {
        const auto& v = Module3::CareSettei;
        // Four neighbouring settings starting at kPreviewLeft: left, top, width, height, the order
        // in which LogPreviewPosSave takes them.
        return QRect(v[kPreviewLeft], v[kPreviewLeft + 1], v[kPreviewLeft + 2], v[kPreviewLeft + 3]);
    };
    s.savePosition = &Module3::LogPreviewPosSave;
    s.beside = []() -> QWidget* { return care::loaded() ? care::instance().ListView3 : nullptr; };
    s.toggleOnTop = &Module3::LogPreviewTemaeSave;
    return s;
}
}  // namespace

clogpreview::clogpreview() : common::LogPreview(repairSettings()) {}

namespace Module3 {

bool RogPreviewHyouzi() {
    try {
        if (!care::loaded()) return false;
        const db::Recordset& rs = common::selectedListRow(&care::instance().list(2));
        const QString t =
            common::logPreviewText(rs.field(QStringLiteral("記録日")).toString(),
                                   rs.field(QStringLiteral("記録者")).toString(), rs.field(QStringLiteral("ログ")).toString());
        clogpreview::instance().setText(t);
        return true;
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

}  // namespace Module3
