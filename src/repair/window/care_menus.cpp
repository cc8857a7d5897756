// The pop-up menus of the repair window's lists, their commands, and the copy of
// a list to the clipboard.
#include <QAction>
#include <QLabel>
#include <QMenu>

#include "common/clipboardcopy.h"
#include "common/commandbar.h"
#include "common/listrows.h"
#include "platform/ui/msgbox.h"
#include "repair/window/care.h"
#include "repair/window/care_trees.h"
#include "repair/window/clogpreview.h"
#include "repair/window/module3_lists.h"
#include "shell/module1.h"

namespace {

// Calling an empty std::function throws, so the test lets an entry whose hook is unfilled do
// nothing.
void runHook(const std::function<void()>& hook) {
    if (hook) hook();
}

}  // namespace

// Stores each created action in its member, which ListView_RightUp uses for captions and enabled
// states. The members are null until this has run, so it must come before the first right click.
void care::buildMenus() {
    ListView1Menu = common::buildPopupMenu(
        this, "ListView1Menu",
        {{&MenuCareListCareAdd, "MenuCareListCareAdd", "修理追加"},
         {&MenuCareListRogAdd, "MenuCareListRogAdd", "ログ追加"},
         {},
         {&MenuCareHyouzi, "MenuCareHyouzi", "情報表示"},
         {&MenuCareListCareSansyoAdd, "MenuCareListCareSansyoAdd", "参照追加"},
         {},
         {&ClipBoard1, "ClipBoard1", "リスト内容コピー"}});
    ListView3Menu = common::buildPopupMenu(
        this, "ListView3Menu",
        {{&MenuRogListAdd, "MenuRogListAdd", "ログ追加"},
         {&MenuRogListLogPreview, "MenuRogListLogPreview", "ログ表示"},
         {},
         {&MenuRogCareHyouzi, "MenuRogCareHyouzi", "この修理を表示"},
         {},
         {&ClipBoard3, "ClipBoard3", "リスト内容コピー"}});

    // The handlers read hooks() and visibleList() when an entry is chosen. A hook filled after the
    // menus are built therefore still runs, and the menu shared by two lists copies whichever is
    // in front at that moment.
    connect(MenuCareListCareAdd, &QAction::triggered, this, [] { runHook(hooks().newRepair); });
    connect(MenuCareListRogAdd, &QAction::triggered, this, [this] { MenuCareListRogAdd_Click(); });
    connect(MenuCareHyouzi, &QAction::triggered, this, [this] { MenuCareHyouzi_Click(); });
    connect(MenuCareListCareSansyoAdd, &QAction::triggered, this, [] { runHook(hooks().repairReferenceAdd); });
    connect(ClipBoard1, &QAction::triggered, this, [this] { SendToClipboard(visibleList()); });
    connect(MenuRogListAdd, &QAction::triggered, this, [this] { MenuRogListAdd_Click(); });
    connect(MenuRogListLogPreview, &QAction::triggered, this, [this] { MenuRogListLogPreview_Click(); });
    connect(MenuRogCareHyouzi, &QAction::triggered, this, [this] { MenuRogCareHyouzi_Click(); });
    connect(ClipBoard3, &QAction::triggered, this, [this] { SendToClipboard(ListView3); });
}

// Decides anew at each right-button release which entries apply, then pops up the menu. Entries
// that need a row are disabled first and enabled only when ItemHit says that an item click came
// before.
void care::ListView_RightUp(int list) {
    if (list < 2) {
        (list == 0 ? Timer1 : Timer2)->setEnabled(false);
        const std::array<QAction*, 3> rowItems{MenuCareListRogAdd, MenuCareListCareSansyoAdd, MenuCareHyouzi};
        for (QAction* a : rowItems) a->setEnabled(false);
        // ItemHit is one flag for all three lists and can still be set from a click in another
        // one, so the count also has to show that this list has rows.
        if (ItemHit && recordList(list)->count() > 0) {
            const QString name = Module3::CareSelKeyGet();
            MenuCareListRogAdd->setText(common::shortNamed(name, QStringLiteral("ログ追加")));
            MenuCareHyouzi->setText(common::shortNamed(name, QStringLiteral("情報表示")));
            MenuCareListCareSansyoAdd->setText(common::shortNamed(name, QStringLiteral("参照追加")));
            for (QAction* a : rowItems) a->setEnabled(true);
            // The right-clicked repair's logs, as a left click loads them.
            Module3::RogListForSelectedRepair();
            // The log list now holds the logs of one repair and no search result; the log menu and
            // the log editor's title depend on this flag.
            Module3::CareRogSearchOn = false;
        }
        ui::popupMenu(*ListView1Menu);
    } else {
        for (QAction* a : {MenuRogListAdd, MenuRogListLogPreview, MenuRogCareHyouzi}) a->setEnabled(false);
        if (ItemHit && ListView3->selectedItem()) {
            // The captions name the repair selected in the visible repair list; a log
            // search can list logs while that list has no row, and then they name none.
            const bool repair = !visibleList()->selectedItem().isNull();
            const QString name = repair ? Module3::CareSelKeyGet() : QString();
            MenuRogListLogPreview->setText(repair ? common::shortNamed(name, QStringLiteral("ログを表示"))
                                                  : QStringLiteral("ログ表示"));
            MenuRogListLogPreview->setEnabled(true);
            // At most one of the two entries is enabled: a log search can list logs of different
            // repairs, so it offers the jump to a repair, while the logs of a selected repair
            // offer adding another.
            if (Module3::CareRogSearchOn) {
                MenuRogCareHyouzi->setEnabled(true);
            } else {
                MenuRogListAdd->setText(repair ? common::shortNamed(name, QStringLiteral("ログを追加"))
                                               : QStringLiteral("ログ追加"));
                MenuRogListAdd->setEnabled(repair);  // a new log needs its repair
            }
        }
        ui::popupMenu(*ListView3Menu);
    }
    // Spends the click, so that a later release on empty space does not enable the row entries.
    ItemHit = false;
}

void care::MenuCareListRogAdd_Click() {
    if (!visibleList()->selectedItem()) return;
    const QString title = Module3::CareSelKeyGet() + QStringLiteral(" ログを追加");
    if (hooks().newLog) hooks().newLog(title);
}

void care::MenuCareHyouzi_Click() { runHook(unpaidShown() ? hooks().unpaidInfo : hooks().repairInfo); }

void care::MenuRogListAdd_Click() {
    if (!visibleList()->selectedItem()) return;
    const QString title = Module3::CareSelKeyGet() + QStringLiteral(" ログを追加");
    if (hooks().newLog) hooks().newLog(title);
}

void care::MenuRogListLogPreview_Click() {
    // The preview is filled before its window is shown; on false the window is not opened.
    if (!Module3::RogPreviewHyouzi()) return;
    clogpreview& p = clogpreview::instance();
    if (!p.isVisible()) p.showModeless();
}

// Narrows the visible repair list to the repair of the selected log. If parts 1 and 2 of the key
// are 3 and 120, the condition is 修理ID = 120 AND 修理識別ID = 3.
void care::MenuRogCareHyouzi_Click() {
    const ui::ListItem row = ListView3->selectedItem();
    if (!row) return;
    // A log's key: part 1 its 識別ID (the repair's 修理識別ID), part 2 its 修理ID.
    Module1::KeyParts = row.key().split(u'-');
    const QString id = Module1::KeyParts.value(2);
    const QString origin = Module1::KeyParts.value(1);
    if (!unpaidShown()) {
        // Leaves the 最近更新 query that a tree click may have set up, so that the condition set next
        // takes its place.
        Module3::CareSpecialOn = false;
        Module3::CareSqlWhereSet(QStringLiteral(" WHERE 修理ID = ") + id + QStringLiteral(" AND 修理識別ID = ") + origin);
        Module3::CareListClose();
        Module3::CareListQuery();
        Module3::CareListHyouzi();
        lblCahyozi->setText(QStringLiteral("修理表示"));
        lblCahyozi->setToolTip(lblCahyozi->text());
    } else {
        // The unpaid list keeps its header.
        Module3::MisyuSqlSelect = QStringLiteral("SELECT * FROM 修理 WHERE 入金='未入' and 修理ID = ") + id +
                                  QStringLiteral(" and 修理識別ID = ") + origin;
        // The whole condition already stands in MisyuSqlSelect, so one left from an earlier query
        // must go. As 入金='未入' is kept, a repair with another 入金 value gives an empty list.
        Module3::MisyuSqlWhere.clear();
        Module3::MisyuListClose();
        Module3::MisyuListQuery();
        Module3::MisyuListHyouzi();
    }
}

void care::SendToClipboard(ui::ListView* lv) { common::sendListToClipboard(*lv); }
