// The rows of the customer window's lists: item clicks and mouse releases in
// the detail zone, the detail timers, double clicks and Enter opening the
// editors, the print marks, and the wiring of the week pane, the log preview and
// the linked files of the selected subject.
#include <QAction>
#include <QLabel>
#include <QMenu>

#include "common/datacore.h"
#include "common/linkedfiles.h"
#include "common/listengine.h"
#include "common/listrows.h"
#include "common/recordeditor.h"
#include "common/sides.h"
#include "common/weekpane.h"
#include "customer/window/kokyakulink.h"
#include "customer/window/klogpreview.h"
#include "customer/window/kokyaku.h"
#include "customer/window/module2_lists.h"
#include "customer/window/module2_yotei.h"
#include "platform/core/characters.h"
#include "platform/db/recordset.h"
#include "platform/ui/msgbox.h"
#include "shell/module1.h"

namespace {

// The settings that choose each list's detail column (0: all columns).
constexpr int kDetailColumnSetting[3] = {34, 35, 36};

// Null until the window is loaded, so the four Module2 functions below do nothing when there is no
// window.
common::WeekPane* pane() {
    return kokyaku::loaded() ? kokyaku::instance().weekPane() : nullptr;
}

// The subject selected in the subject list, as the links of the files tab see it.
std::optional<common::LinkOwner> selectedSubject() {
    // Without a loaded window or a selected row there is no owner, and the caller has to test the
    // optional before using its queries.
    if (!kokyaku::loaded()) return std::nullopt;
    const ui::ListItem row = kokyaku::instance().ListView2->selectedItem();
    if (!row) return std::nullopt;
    // Key parts are used by position: 1 is the 件名識別ID, 2 the ﾕｰｻﾞｰID and 3 the 件名ID. With part 1 =
    // 2 and part 3 = 15 the owner query ends in "件名ID = 15 AND 件名識別ID = 2". The values go into the
    // SQL unquoted, so they have to be numbers.
    const QStringList p = common::splitKey(row.key());
    common::LinkOwner o;
    o.ownerSql = QStringLiteral("SELECT * From 件名 WHERE 件名ID = ") + p.value(3) + QStringLiteral(" AND 件名識別ID = ") +
                 p.value(1);
    o.listSql = QStringLiteral("SELECT * From 件名関連ファイル WHERE 件名ID =") + p.value(3) +
                QStringLiteral(" and 件名関連識別ID =") + p.value(1);
    o.columns = {{QStringLiteral("件名関連識別ID"), db::Value(p.value(1))},
                 {QStringLiteral("件名ID"), db::Value(p.value(3))},
                 {QStringLiteral("ﾕｰｻﾞｰID"), db::Value(p.value(2))}};
    o.title = row.subItem(2) + QStringLiteral(" 関連ﾌｧｲﾙ");
    return o;
}

}  // namespace

namespace Module2 {
void YoteiPaneSet() {
    if (common::WeekPane* p = pane()) p->YoteiPaneSet();
}
void YoteiDayHyouzi() {
    if (common::WeekPane* p = pane()) p->YoteiDayHyouzi();
}
void YoteiListHyouzi() {
    if (common::WeekPane* p = pane()) p->YoteiListHyouzi();
}
void YoteiPaneLayout() {
    if (common::WeekPane* p = pane()) p->YoteiPaneLayout();
}
}  // namespace Module2

void kokyaku::buildRows() {
    if (hooks().connectRecords) hooks().connectRecords();

    // ---- the week pane
    hizuke->setVisible(false);
    // Created before the refresh callbacks below are installed, because they reach the pane
    // through pane().
    weekPane_ = new common::WeekPane(
        Frame4, common::mainWindowWeekPane(this, Module2::KyakuFile(), ClickX, ClickY), this);
    Module2::kokyakuLink().weekPaneRefresh = &Module2::YoteiListHyouzi;
    // Captures nothing and looks the pane up at call time, so a call after the window has gone is
    // harmless. moveWeek calls it after writing a new date to hizuke: the days are redrawn first,
    // then the entries.
    weekPaneRebuildHook() = [] {
        if (common::WeekPane* p = pane()) {
            p->YoteiDayHyouzi();
            p->YoteiListHyouzi();
        }
    };

    // ---- the log preview
    Module2::kokyakuLink().setLogPreviewText = [](const QString& t) { klogpreview::instance().setText(t); };
    floatingWindows().unloadPreview = [] { ui::unload<klogpreview>(); };

    // ---- the linked files of the selected subject
    Label6->setText(QStringLiteral("ドラックアンドドロップでも追加できます。ダブルクリックで起動します。"));
    common::LinkedFilesConfig files;
    files.file = &Module2::KyakuFile();
    files.side = &common::customerSide();
    files.numberCode = 7;
    files.table = QStringLiteral("件名関連ファイル");
    // The order fixes the positions that the lambdas below read from a link's key: 件名関連識別ID is
    // part 1, 件名ID part 3 and 件名関連ID part 4. Moving a field here means changing those indexes too.
    files.keyFields = {QStringLiteral("件名関連更新ID"), QStringLiteral("件名関連識別ID"), QStringLiteral("ﾕｰｻﾞｰID"),
                       QStringLiteral("件名ID"), QStringLiteral("件名関連ID"), QStringLiteral("更新日時")};
    files.owner = &selectedSubject;
    files.rowSql = [](const QStringList& p) {
        return QStringLiteral("Select * From 件名関連ファイル Where 件名関連ID =") + p.value(4) +
               QStringLiteral(" AND 件名関連識別ID =") + p.value(1);
    };
    files.deleteSql = [](const QStringList& p) {
        return QStringLiteral("DELETE FROM 件名関連ファイル Where 件名関連ID =") + p.value(4) +
               QStringLiteral(" and 件名関連識別ID=") + p.value(1);
    };
    files.ownerSqlOfLink = [](const QStringList& p) {
        return QStringLiteral("SELECT * From 件名 WHERE 件名ID = ") + p.value(3) + QStringLiteral(" AND 件名識別ID = ") +
               p.value(1);
    };
    // Any answer other than No counts as consent to the removal.
    files.confirmRemove = [](const QString& fileName) {
        Module1::MsgText = fileName + QStringLiteral(" を削除しますか？");
        return Module1::ShowMessage(Module1::MsgText, ui::YesNo + ui::Exclamation) != ui::No;
    };
    files.setTitle = [this](const QString& t) {
        Label1->setText(t);
        Label1->setToolTip(t);
    };
    // The configuration is moved into the object, so every field has to be set above this line.
    // The button handler and KenFileListHyouzi use linkedFiles_ without a null test and rely on it
    // being set here.
    linkedFiles_ = new common::LinkedFiles(ListView7, Command7, std::move(files), this);
    connect(Command6, &QPushButton::clicked, this, [this] { linkedFiles_->addFromDialog(); });

    // ---- the record lists
    for (int i = 0; i < 3; ++i) {
        ui::ListView* l = recordList(i);
        common::connectRecordList(this, l, i);
        // Only the customer and subject lists handle ticks; ListView_ItemCheck has no case for the
        // log list.
        if (i < 2)
            connect(l, &ui::ListView::itemCheck, this, [this, i](ui::ListItem it) { ListView_ItemCheck(i, it); });
    }
    buildMenus();
}

void kokyaku::KenFileListHyouzi() { linkedFiles_->listLinks(); }

// Marks that a row was hit. The mouse release reads the mark to tell a click on a row from one on
// empty space, so this has to run before the release is handled.
void kokyaku::ListView_ItemClick(int /*list*/) { ItemClicked = true; }

// Handles the release for all three lists: the right button goes to the menus, the left one
// selects and may start the detail display. Both need the mark left by ListView_ItemClick.
void kokyaku::ListView_MouseUp(int list, Qt::MouseButton button, int x, int y) {
    if (button == Qt::RightButton) {
        ListView_RightUp(list);
        return;
    }
    ui::ListView* lv = recordList(list);
    const int k = Module2::SetteiValues[static_cast<size_t>(kDetailColumnSetting[list])];
    // Stored before the zone test, because ListView_DblClick finds its row from this position
    // wherever in the list the click fell.
    ClickX = x;
    ClickY = y;
    const bool inZone = common::inDetailZone(*lv, k, x, y);
    if (!inZone) return;
    if (!ItemClicked) return;
    const ui::ListItem row = lv->selectedItem();
    if (list == 0) {
        if (row) {
            // Node 4 of the subject tree stands for one chosen customer. TreeView2_NodeClick later
            // takes the IDs from its key and the full name from its tag; the visible text is cut
            // to six characters. A key that the node refuses does not stop the release from being
            // handled.
            if (ui::TreeNode node = TreeView2->node(4)) {
                node.setText(core::firstCharacters(row.text(), 6) + QStringLiteral(" 件名"));
                try {
                    node.setKey(row.key());
                } catch (const std::exception&) {
                }
                node.setTag(row.text());
            }
        }
        // The detail window is left to a timer instead of being opened here, which gives a double
        // click the chance to stop it in ListView_DblClick.
        if (chksyosai[0]->isChecked()) Timer1->setEnabled(true);
    } else if (list == 1) {
        if (row) {
            if (ui::TreeNode node = TreeView2->node(4)) {
                node.setText(core::firstCharacters(row.subItem(1), 8));
                try {
                    node.setKey(row.key());
                } catch (const std::exception&) {
                }
                node.setTag(row.subItem(1));
            }
            // The log list now follows the selected subject, so it no longer counts as a search
            // result. The menu of the log list depends on this flag.
            Module2::RogListForSelectedSubject();
            Module2::RogSearchOn = false;
        }
        if (chksyosai[1]->isChecked()) Timer2->setEnabled(true);
    } else if (chksyosai[2]->isChecked()) {
        if (!hooks().logPreview || !hooks().logPreview()) return;  // reported; the click stays pending
        klogpreview& p = klogpreview::instance();
        if (!p.isVisible()) p.showModeless();
    }
    ItemClicked = false;
}

void kokyaku::ListView_DblClick(int list) {
    // The release that ends the double click opens no detail window.
    ItemClicked = false;
    // Uses the position of the last left release; a double click that hits no row ends here.
    Module1::ListItemX = recordList(list)->hitTest(ClickX, ClickY);
    if (!Module1::ListItemX) return;
    if (list == 0) {
        Timer1->setEnabled(false);
        // The argument tells the two ways in apart: false for a double click, true for Enter in
        // ListView_KeyPress. The log editor's first argument works the same way.
        if (hooks().customerChange) hooks().customerChange(false);
    } else if (list == 1) {
        Timer2->setEnabled(false);
        if (hooks().subjectChange) hooks().subjectChange();
    } else {
        if (hooks().logChange) hooks().logChange(false, Module2::RogSearchOn);
    }
}

void kokyaku::ListView_KeyPress(int list, ui::KeyArgs& key) {
    // An empty list leaves the key untouched, Enter included, so it can still be handled
    // elsewhere.
    if (recordList(list)->count() == 0) return;
    if (key.isEnter()) {
        bool shown = false;
        if (list == 0) {
            Timer1->setEnabled(false);
            // An unset hook gives false, just like an editor that did not open; in both cases
            // Enter is passed on below instead of being consumed.
            shown = hooks().customerChange && hooks().customerChange(true);
        } else if (list == 1) {
            Timer2->setEnabled(false);
            shown = hooks().subjectChange && hooks().subjectChange();
        } else {
            shown = hooks().logChange && hooks().logChange(true, Module2::RogSearchOn);
        }
        if (!shown) return;  // the loader reported why; the key goes on
    }
    // No type-ahead search in the lists.
    key.text.clear();
    key.key = 0;
}

// Writes the print mark for a ticked or unticked row, then reads the row back so that the box
// agrees with the database. The box has already changed when this runs, so flag holds the wanted
// state, not the old one.
void kokyaku::ListView_ItemCheck(int list, ui::ListItem item) {
    if (!item) return;
    qint32 flag = item.checked() ? 1 : 0;
    Module1::KeyParts = common::splitKey(item.key());
    // A reference to the global, not a copy: code that assigns KeyParts changes p as well. rowSql
    // is therefore built before any other call is made.
    const QStringList& p = Module1::KeyParts;
    QString rowSql;
    if (list == 0)
        rowSql = QStringLiteral("SELECT * From ﾕｰｻﾞｰ WHERE ﾕｰｻﾞｰID = ") + p.value(2) + QStringLiteral(" AND ﾕｰｻﾞｰ識別ID = ") +
                 p.value(1);
    else
        rowSql = QStringLiteral("Select * From 件名 Where 件名ID =") + p.value(3) + QStringLiteral(" AND 件名識別ID =") +
                 p.value(1);
    Module1::SqlText = rowSql;
    try {
        // The update check gets key part 3 for a customer and part 4 for a subject, since a
        // subject key has one more ID in front. Only kGoOn leads to a write.
        if (Module2::UpdateCheck(rowSql, p.value(list == 0 ? 3 : 4)) == common::kGoOn) {
            ui::BusyCursor busy;
            qint32 index = item.index();
            // Set again so that the global holds this row's query when the hook runs, whatever the
            // check left in it.
            Module1::SqlText = rowSql;
            if (hooks().printMark) hooks().printMark(flag, index);
        }
    } catch (const std::exception& e) {
        common::reportError(e);
    }
    // The box shows what is stored: a declined or failed write takes the tick back.
    try {
        db::Recordset rs;
        rs.open(rowSql, *Module2::KyakuCn);
        const bool stored = !rs.eof() && rs.field(list == 0 ? QStringLiteral("Y印字") : QStringLiteral("K印字"))
                                                 .toString() == QStringLiteral("1");
        // With the row gone there is nothing to show, so the tick is reversed: after ticking, flag
        // is 1 and the box is cleared. A failed read below does the same.
        if (rs.eof()) item.setChecked(flag == 0);
        else item.setChecked(stored);
    } catch (const std::exception&) {
        item.setChecked(flag == 0);
    }
}
