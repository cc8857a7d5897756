/*
 * Binds the shared settings form to the repair side. repairProcs gathers the callbacks through
 * which the form reads, checks, saves and reloads the repair settings and redraws the repair
 * window, and the constructor hands them to the base class. buildDisplayPage adds the page of
 * display options, and openSettings shows the form over the repair window. Several callbacks leave
 * their SQL and key parts in the shared Module1 fields, so a later call overwrites what an earlier
 * one put there.
 */
#include "repair/records/cset.h"

#include <QGridLayout>
#include <QLabel>

#include "common/settingseditors.h"
#include "common/weekpane.h"
#include "platform/ui/msgbox.h"
#include "repair/records/module3_settings.h"
#include "repair/records/upccustm.h"
#include "repair/records/upcziyu.h"
#include "repair/window/care.h"
#include "repair/window/care_trees.h"
#include "repair/window/module3_core.h"
#include "repair/window/module3_lists.h"
#include "shell/module1.h"

namespace {

common::SettingsFormProcs repairProcs() {
    common::SettingsFormProcs p;
    p.sideDef = &common::repairSide();
    p.sideName = QStringLiteral("修理");
    // Gives null while the repair window is not loaded, since instance() is asked for after
    // loaded() alone.
    p.window = []() -> QWidget* { return care::loaded() ? &care::instance() : nullptr; };
    p.setting = [](int index) { return Module3::CareSettei[static_cast<size_t>(index)]; };
    // The statement is kept in Module1::SqlText and checked from there against CareSetteiTime, the
    // time held for the settings.
    p.updateCheck = [](const QString& sql) {
        Module1::SqlText = sql;
        return Module3::UpdateCheck(Module1::SqlText, Module3::CareSetteiTime);
    };
    p.inform = [](const QString& text) { Module1::ShowMessage(text, ui::Information); };
    p.saveDisplay = &Module3::SetteiSave;
    p.saveMargins = &Module3::PrintMarginSave;
    p.reloadSettings = &Module3::SetteiLoad;
    p.sortOrderSet = &Module3::SortOrderSet;
    // Takes the repair window without asking whether it is loaded, so it must be open when this
    // runs. The pane and the window are laid out first, then the three lists are requeried, each
    // with its own close, query and show functions.
    p.refreshWindow = [] {
        care& c = care::instance();
        c.weekPane()->YoteiPaneSet();
        if (Module3::CareSettei[18] == 0) c.weekPane()->YoteiPaneLayout();
        c.CareLayout();
        common::requeryList(Module3::CareListClose, Module3::CareListQuery, Module3::CareListHyouzi);
        common::requeryList(Module3::MisyuListClose, Module3::MisyuListQuery, Module3::MisyuListHyouzi);
        common::requeryList(Module3::RogListClose, Module3::RogListQuery, Module3::RogListHyouzi);
    };
    p.pages = &Module3::SettingsPages;
    p.rebuildTree = &Module3::TreeIndexBuild;
    p.freeItemEditor = []() -> common::FreeItemNameEditor& { return upcziyu::instance(); };
    p.searchEditor = []() -> common::SavedSearchEditor& { return upccustm::instance(); };
    // The key parts go to Module1::KeyParts as well as into the statement, so both shared fields
    // describe the same row afterwards; searchRowSql below does likewise.
    p.freeItemRowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = common::freeItemRowSql(parts);
        return Module1::SqlText;
    };
    p.searchRowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = common::savedSearchRowSql(parts);
        return Module1::SqlText;
    };
    return p;
}

}  // namespace

// build() is called here and not left to a base constructor, because a virtual call made there
// would not yet reach the overrides of this class.
cset::cset() : SettingsFormOf(repairProcs()) { build(); }

cset::~cset() = default;

void cset::buildDisplayPage(QWidget* page) {
    DisplayGrid g = beginDisplayPage(page);
    // In the lists written out here the number heading an entry is its position, counted from 0.
    // An entry put in between shifts the later ones, whose numbers must then change too.
    common::settingsCombo(Combo1, {QStringLiteral("0：受付日"), QStringLiteral("1：お客様名"), QStringLiteral("2：自宅TEL"),
                                   QStringLiteral("3：会社名"), QStringLiteral("4：会社TEL"), QStringLiteral("5:：ｰｶｰ"),
                                   QStringLiteral("6：品名"), QStringLiteral("7：型番"), QStringLiteral("8：ｼﾘｱﾙ"),
                                   QStringLiteral("9：受付者"), QStringLiteral("10：担当者")});
    common::settingsCombo(Combo3, {QStringLiteral("0：受付日"), QStringLiteral("1：お客様名"), QStringLiteral("2：自宅TEL"),
                                   QStringLiteral("3：会社名"), QStringLiteral("4：会社TEL"),
                                   QStringLiteral("5：有償・無償"), QStringLiteral("6：仕切"), QStringLiteral("7：売値"),
                                   QStringLiteral("8：担当者")});
    common::settingsCombo(Combo8, {QStringLiteral("0：全列"), QStringLiteral("1：印/状"), QStringLiteral("2：区分"),
                                   QStringLiteral("3：受付日"), QStringLiteral("4：お客様名"), QStringLiteral("5：会社名"),
                                   QStringLiteral("6：ﾒｰｶｰ"), QStringLiteral("7：品番"), QStringLiteral("8：型番"),
                                   QStringLiteral("9：受付者"), QStringLiteral("10：担当者")});
    common::settingsCombo(Combo11, {QStringLiteral("0：全列"), QStringLiteral("1：印/状"), QStringLiteral("2：区分"),
                                    QStringLiteral("3：受付日"), QStringLiteral("4：お客様名"), QStringLiteral("5：会社名"),
                                    QStringLiteral("6：有無"), QStringLiteral("7：仕切"), QStringLiteral("8：売値"),
                                    QStringLiteral("9：入金"), QStringLiteral("10：担当者")});
    common::settingsCombo(Combo14, common::dayCountItems());
    common::settingsCombo(Combo13, {QStringLiteral("0：なし"), QStringLiteral("1：あり")});

    g.line(QStringLiteral("予定欄表示"), Combo9);
    g.line(QStringLiteral("修理リスト表示は"), Combo1, Combo2);
    g.line(QStringLiteral("未収リスト表示は"), Combo3, Combo4);
    g.line(QStringLiteral("ログリスト表示は"), Combo5, Combo6);
    g.line(QStringLiteral("前回表示を記憶"), Combo7);
    g.line(QStringLiteral("修理リスト内情報表示列ｸﾘｯｸ位置"), Combo8);
    g.line(QStringLiteral("未収リスト内情報表示列ｸﾘｯｸ位置"), Combo11);
    g.line(QStringLiteral("ログリスト内ﾌﾟﾚﾋﾞｭｰ表示列ｸﾘｯｸ位置"), Combo10);
    g.line(QStringLiteral("修理リスト最近更新表示日数"), Combo14);
    g.line(QStringLiteral("修理超過強調"), Combo13);
    // g.row already points past the line just added, so row - 1 is the row of 修理超過強調: had that
    // line taken row 9, g.row would be 10. These additions must therefore directly follow that
    // line, before another one is added.
    g.grid->addWidget(Combo12, g.row - 1, 2);
    g.grid->addWidget(new QLabel(QStringLiteral("日以上強調"), page), g.row - 1, 3);
    auto* past = new QLabel(QStringLiteral("過ぎ"), page);
    past->setStyleSheet(QStringLiteral("color: red"));
    g.grid->addWidget(past, g.row - 1, 4);

    // The combos are handed over in the order they stand on the page, not by their numbers; a new
    // line needs its combo at the matching place here.
    endDisplayPage(g, {Combo9, Combo1, Combo2, Combo3, Combo4, Combo5, Combo6, Combo7, Combo8, Combo11, Combo10,
                       Combo14, Combo13, Combo12});
}

namespace Module3 {
void openSettings() {
    // The window stays disabled until 設定 closes, and a click on it hands the keys to 設定.
    QList<QWidget*> owners;
    // Without a loaded repair window the list stays empty and the form opens with no owner.
    if (care::loaded()) owners << &care::instance();
    cset::instance().showModeless(owners);
}
}  // namespace Module3
