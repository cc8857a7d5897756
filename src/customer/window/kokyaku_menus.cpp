// The pop-up menus of the customer window's three lists, their commands, and the
// copy of a list to the clipboard.
#include <QAction>
#include <QLabel>
#include <QMenu>

#include "common/clipboardcopy.h"
#include "common/commandbar.h"
#include "common/listrows.h"
#include "customer/window/klogpreview.h"
#include "customer/window/kokyaku.h"
#include "customer/window/module2_lists.h"
#include "platform/core/characters.h"
#include "platform/ui/msgbox.h"
#include "shell/module1.h"

namespace {

// The tooltip repeats the text, so a heading too long for its label can still be read.
void heading(QLabel* label, const QString& text) {
    label->setText(text);
    label->setToolTip(text);
}

void runHook(const std::function<void()>& hook) {
    if (hook) hook();
}

}  // namespace

// Builds the three menus, then connects their actions. buildPopupMenu receives the addresses of
// the action members and fills them in, so no connection can be made before its menu exists.
void kokyaku::buildMenus() {
    ListView1Menu = common::buildPopupMenu(
        this, "ListView1Menu",
        {{&MenuUserListKyakuAdd, "MenuUserListKyakuAdd", "顧客追加"},
         {&MenuUserListKenAdd, "MenuUserListKenAdd", "件名追加"},
         {},
         {&MenuKyakuHyouzi, "MenuKyakuHyouzi", "情報表示"},
         {&MenuKenHyouzi, "MenuKenHyouzi", "件名表示"},
         {&MenuUserListKyakuSansyoAdd, "MenuUserListKyakuSansyoAdd", "参照追加"},
         {},
         {&ClipBoard1, "ClipBoard1", "リスト内容をコピー"}});
    ListView2Menu = common::buildPopupMenu(
        this, "ListView2Menu",
        {{&MenuKenListKokyakuAdd, "MenuKenListKokyakuAdd", "顧客追加"},
         {&MenuKenListKenAdd, "MenuKenListKenAdd", "件名追加"},
         {&MenuKenListRogAdd, "MenuKenListRogAdd", "ログ追加"},
         {},
         {&MenuKenKyakuHyozi, "MenuKenKyakuHyozi", "情報表示"},
         {&MenuKanrneHyouzi, "MenuKanrneHyouzi", "件名関連ファイル表示"},
         {},
         {&ClipBoard2, "ClipBoard2", "リスト内容をコピー"}});
    ListView3Menu = common::buildPopupMenu(
        this, "ListView3Menu",
        {{&MenuRogListAdd, "MenuRogListAdd", "ログ追加"},
         {&MenuRogListLogPreview, "MenuRogListLogPreview", "ログ表示"},
         {},
         {&MenuRogKenHyouzi, "MenuRogKenHyouzi", "この件名表示"},
         {},
         {&ClipBoard3, "ClipBoard3", "リスト内容をコピー"}});

    // The hooks are looked up when the action is triggered, not now, so one that is set or
    // replaced after this point is still used.
    connect(MenuUserListKyakuAdd, &QAction::triggered, this, [] { runHook(hooks().customerAdd); });
    connect(MenuKenListKokyakuAdd, &QAction::triggered, this, [] { runHook(hooks().customerAdd); });
    connect(MenuUserListKenAdd, &QAction::triggered, this, [] { runHook(hooks().subjectAdd); });
    connect(MenuKenListKenAdd, &QAction::triggered, this, [] { runHook(hooks().subjectAdd); });
    connect(MenuKenListRogAdd, &QAction::triggered, this, [] { runHook(hooks().logAdd); });
    connect(MenuRogListAdd, &QAction::triggered, this, [] { runHook(hooks().logAdd); });
    connect(MenuUserListKyakuSansyoAdd, &QAction::triggered, this, [] { runHook(hooks().customerReferenceAdd); });
    // The information window opens as the detail timers open it.
    connect(MenuKyakuHyouzi, &QAction::triggered, this, [] { runHook(customerDetailHook()); });
    connect(MenuKenKyakuHyozi, &QAction::triggered, this, [] { runHook(subjectDetailHook()); });
    connect(MenuRogListLogPreview, &QAction::triggered, this, [this] { MenuRogListLogPreview_Click(); });
    connect(MenuKenHyouzi, &QAction::triggered, this, [this] { MenuKenHyouzi_Click(); });
    connect(MenuRogKenHyouzi, &QAction::triggered, this, [this] { MenuRogKenHyouzi_Click(); });
    connect(MenuKanrneHyouzi, &QAction::triggered, this, [this] { MenuKanrneHyouzi_Click(); });
    connect(ClipBoard1, &QAction::triggered, this, [this] { SendToClipboard(ListView1); });
    connect(ClipBoard2, &QAction::triggered, this, [this] { SendToClipboard(ListView2); });
    connect(ClipBoard3, &QAction::triggered, this, [this] { SendToClipboard(ListView3); });
}

// Shows the menu for the list. Actions that need a row are switched off first and switched on
// again only if a row was clicked; adding a customer and copying the list stay available on empty
// space.
void kokyaku::ListView_RightUp(int list) {
    ui::ListView* lv = recordList(list);
    // A selected row alone is not enough, since the selection remains when empty space is clicked.
    // The log list skips the row count here and relies on its test of the selected item below.
    const bool onRow = ItemClicked && (list == 2 || lv->count() > 0);
    if (list == 0) {
        // A left click just before may have started the timer; stopping it keeps the detail window
        // from opening over the menu.
        Timer1->setEnabled(false);
        for (QAction* a : {MenuUserListKenAdd, MenuUserListKyakuSansyoAdd, MenuKyakuHyouzi, MenuKenHyouzi})
            a->setEnabled(false);
        const ui::ListItem row = ListView1->selectedItem();
        if (onRow && row) {
            const QString name = row.text();
            MenuUserListKenAdd->setText(common::shortNamed(name, QStringLiteral("件名追加")));
            MenuKyakuHyouzi->setText(common::shortNamed(name, QStringLiteral("情報表示")));
            MenuKenHyouzi->setText(common::shortNamed(name, QStringLiteral("件名表示")));
            MenuUserListKyakuSansyoAdd->setText(common::shortNamed(name, QStringLiteral("参照追加")));
            for (QAction* a : {MenuUserListKenAdd, MenuUserListKyakuSansyoAdd, MenuKyakuHyouzi, MenuKenHyouzi})
                a->setEnabled(true);
            // The chosen customer is handed to node 4 of the subject tree, as a left click does,
            // so that its 続行 and 完了 children filter this customer. Here the text is the first
            // eight characters of the name; the tag keeps all of it.
            if (ui::TreeNode node = TreeView2->node(4)) {
                node.setText(core::firstCharacters(name, 8));
                try {
                    node.setKey(row.key());
                } catch (const std::exception&) {
                }
                node.setTag(name);
            }
        }
        ui::popupMenu(*ListView1Menu);
    } else if (list == 1) {
        Timer2->setEnabled(false);
        for (QAction* a : {MenuKenListKenAdd, MenuKenListRogAdd, MenuKanrneHyouzi, MenuKenKyakuHyozi})
            a->setEnabled(false);
        const ui::ListItem row = ListView2->selectedItem();
        if (onRow && row) {
            // In a subject row, column 1 supplies the name for the customer commands and column 2
            // the name for the log and file commands.
            MenuKenListKenAdd->setText(common::shortNamed(row.subItem(1), QStringLiteral("件名追加")));
            MenuKenListRogAdd->setText(common::shortNamed(row.subItem(2), QStringLiteral("ログ追加")));
            MenuKenKyakuHyozi->setText(common::shortNamed(row.subItem(1), QStringLiteral("顧客情報")));
            MenuKanrneHyouzi->setText(common::shortNamed(row.subItem(2), QStringLiteral("関連ﾌｧｲﾙ表示")));
            for (QAction* a : {MenuKenListKenAdd, MenuKenListRogAdd, MenuKanrneHyouzi, MenuKenKyakuHyozi})
                a->setEnabled(true);
            // A right click also changes the selected subject, so the log list has to follow it
            // and stops being a search result.
            Module2::RogListForSelectedSubject();
            Module2::RogSearchOn = false;
        }
        ui::popupMenu(*ListView2Menu);
    } else {
        for (QAction* a : {MenuRogListAdd, MenuRogListLogPreview, MenuRogKenHyouzi}) a->setEnabled(false);
        if (onRow && ListView3->selectedItem()) {
            // The captions name the subject whose logs are listed; after a log search
            // there may be none selected, and the captions then name no subject.
            const ui::ListItem subject = ListView2->selectedItem();
            MenuRogListLogPreview->setText(subject ? common::shortNamed(subject.subItem(2), QStringLiteral("ログを表示"))
                                                   : QStringLiteral("ログ表示"));
            MenuRogListLogPreview->setEnabled(true);
            // The log list has two modes. After a search the rows may belong to different
            // subjects, so the menu offers the jump to the row's subject but no new log. Otherwise
            // a log can be added, provided a subject is selected to receive it.
            if (Module2::RogSearchOn) {
                MenuRogKenHyouzi->setEnabled(true);
            } else {
                MenuRogListAdd->setText(subject ? common::shortNamed(subject.subItem(2), QStringLiteral("ログを追加"))
                                                : QStringLiteral("ログ追加"));
                MenuRogListAdd->setEnabled(!subject.isNull());
            }
        }
        ui::popupMenu(*ListView3Menu);
    }
    // The click is used up, so a later release on empty space does not act on this row.
    ItemClicked = false;
}

void kokyaku::MenuRogListLogPreview_Click() {
    // Without the hook, or when it returns false, the preview stays as it is. Unlike a left click
    // on the log list, the menu does not ask for the third detail box to be ticked.
    if (!hooks().logPreview || !hooks().logPreview()) return;
    klogpreview& p = klogpreview::instance();
    if (!p.isVisible()) p.showModeless();
}

// Lists the subjects of the selected customer and brings the subject page to the front. It
// replaces all parts of the subject query, moves the customer into the subject tree, reruns the
// list and empties the logs.
void kokyaku::MenuKenHyouzi_Click() {
    const ui::ListItem row = ListView1->selectedItem();
    if (!row) return;
    Module1::KeyParts = row.key().split(u'-');
    // With a customer key whose part 1 is 2 and part 2 is 15, this gives " WHERE ユーザー.ユーザーID = 15
    // and 件名識別ID = 2".
    Module2::KenSqlWhere = QStringLiteral(" WHERE ユーザー.ユーザーID = ") + Module1::KeyParts.value(2) +
                           QStringLiteral(" and 件名識別ID = ") + Module1::KeyParts.value(1);
    // Cleared so that a 判定 filter from an earlier tree click or function key does not narrow this
    // customer's subjects.
    Module2::KenSqlJoin.clear();
    Module2::KenSqlHantei.clear();
    Module2::KenCustomOn = false;
    // Starts as the row's text, so the heading has a name even if the tree has no node 4.
    QString tag = row.text();
    if (ui::TreeNode node = TreeView2->node(4)) {
        node.setText(core::firstCharacters(row.text(), 8));
        try {
            node.setKey(row.key());
        } catch (const std::exception&) {
        }
        node.setTag(row.text());
        tag = node.tag();
    }
    Module2::KenListClose();
    Module2::KenListQuery();
    Module2::KenListHyouzi();
    heading(lblKehyozi, tag + QStringLiteral(" の件名表示"));
    // The log list is emptied without a query.
    if (hooks().logListEmpty) hooks().logListEmpty();
    if (optRog[1]->isChecked()) {
        // Raised while the scroll bar is set back to the single position 1, marking these changes
        // as a reset and not as scrolling. It has to be lowered again before the user scrolls.
        Module2::RogListBusy = true;
        HScroll3->setMax(1);
        HScroll3->setMin(1);
        HScroll3->setValue(1);
        lblKogen[2]->setText(QStringLiteral("現在:0"));
        lblKomax[2]->setText(QStringLiteral("最大:0"));
        Module2::RogListBusy = false;
    }
    SSTab1->setTab(1);
}

// Lists the one subject that the selected log belongs to. Nothing here empties the log list or
// changes the page, so the search result can be used for the next jump.
void kokyaku::MenuRogKenHyouzi_Click() {
    const ui::ListItem row = ListView3->selectedItem();
    if (!row) return;
    Module1::KeyParts = row.key().split(u'-');
    // A log key has the subject in the same places as a subject key: part 3 is the 件名ID and part 1
    // the 件名識別ID.
    Module2::KenSqlWhere = QStringLiteral("WHERE 件名.件名ID=") + Module1::KeyParts.value(3) +
                           QStringLiteral(" AND 件名.件名識別ID = ") + Module1::KeyParts.value(1);
    Module2::KenSqlJoin.clear();
    Module2::KenSqlHantei.clear();
    Module2::KenCustomOn = false;
    heading(lblKehyozi, QStringLiteral("件名表示"));
    Module2::KenListClose();
    Module2::KenListQuery();
    Module2::KenListHyouzi();
}

void kokyaku::MenuKanrneHyouzi_Click() {
    // Entering the files tab lists the selected subject's links (or says there is none).
    SSTab1->setTab(2);
}

void kokyaku::SendToClipboard(ui::ListView* list) { common::sendListToClipboard(*list); }
