// The rows of the repair window's lists: item clicks and releases in the detail
// zone (the logs of the clicked repair, the detail timers, the log preview),
// double clicks and Enter opening the row's editor.
#include "common/listrows.h"
#include "platform/ui/form.h"
#include "repair/window/care.h"
#include "repair/window/clogpreview.h"
#include "repair/window/module3_lists.h"
#include "shell/module1.h"

namespace {

// The settings that choose each list's detail column (0: every column).
constexpr size_t kDetailColumnSetting[3] = {34, 35, 36};

}  // namespace

void care::buildClicks() {
    hooks().unloadPreview = [] { ui::unload<clogpreview>(); };
    for (int i = 0; i < 3; ++i) common::connectRecordList(this, recordList(i), i);
    buildMenus();
}

void care::ListView_ItemClick(int /*list*/) { ItemHit = true; }

void care::ListView_MouseUp(int list, Qt::MouseButton button, int x, int y) {
    if (button == Qt::RightButton) {
        ListView_RightUp(list);
        return;
    }
    lastMouseX_ = x;
    lastMouseY_ = y;
    const int column = Module3::CareSettei[kDetailColumnSetting[list]];
    if (!common::inDetailZone(*recordList(list), column, x, y)) return;  // a pending click stays pending
    if (list < 2) {
        if (!ItemHit) return;
        Module3::RogListForSelectedRepair();
        Module3::CareRogSearchOn = false;
        if (chksyosai[static_cast<size_t>(list)]->isChecked()) (list == 0 ? Timer1 : Timer2)->setEnabled(true);
    } else if (ItemHit && chksyosai[2]->isChecked()) {
        if (!Module3::RogPreviewHyouzi()) return;  // reported; the click stays pending
        clogpreview& p = clogpreview::instance();
        if (!p.isVisible()) p.showModeless();
    }
    ItemHit = false;
}

bool care::openRowEditor(int list) {
    if (list < 2) {
        (list == 0 ? Timer1 : Timer2)->setEnabled(false);  // the pending detail window does not open
        const QString title = Module3::CareSelKeyGet() + QStringLiteral(" 修理情報を編集");
        return hooks().repairChange && hooks().repairChange(title);
    }
    // Outside a search the title names the repair selected in the visible list; with
    // none selected there (a log search can list logs of repairs not shown) it names none.
    const bool named = !Module3::CareRogSearchOn && visibleList()->selectedItem();
    const QString title = named ? Module3::CareSelKeyGet() + QStringLiteral(" ログ情報を編集")
                                : QStringLiteral("ログ情報を編集");
    return hooks().logChange && hooks().logChange(title);
}

void care::ListView_DblClick(int list) {
    // The release that ends the double click acts on nothing.
    ItemHit = false;
    Module1::ListItemX = recordList(list)->hitTest(lastMouseX_, lastMouseY_);
    if (!Module1::ListItemX) return;
    openRowEditor(list);
}

void care::ListView_KeyPress(int list, ui::KeyArgs& key) {
    if (recordList(list)->count() == 0) return;
    if (key.isEnter() && !openRowEditor(list)) return;  // not shown: the key goes on
    // No type-ahead search in the lists.
    key.text.clear();
    key.key = 0;
}
