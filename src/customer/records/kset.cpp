/*
 * Gives the shared settings form its customer side. customerProcs bundles the callbacks for
 * setting values, saving, reloading, refreshing and editing, and the kset constructor hands that
 * bundle to the base class before build runs. buildDisplayPage lays out the customer's own display
 * page, which has one combo more than the base provides, and openSettings shows the form. The SQL
 * callbacks share Module1::SqlText and Module1::KeyParts, so a call overwrites what an earlier one
 * left there.
 */
#include "customer/records/kset.h"

#include <QGridLayout>
#include <QLabel>

#include "common/settingseditors.h"
#include "customer/records/module2_settings.h"
#include "customer/records/upkcustm.h"
#include "customer/records/upkziyu.h"
#include "customer/window/kokyaku.h"
#include "customer/window/kokyaku_trees.h"
#include "customer/window/module2_core.h"
#include "customer/window/module2_lists.h"
#include "customer/window/module2_yotei.h"
#include "platform/ui/msgbox.h"
#include "shell/module1.h"

namespace {

common::SettingsFormProcs customerProcs() {
    common::SettingsFormProcs p;
    p.sideDef = &common::customerSide();
    p.sideName = QStringLiteral("顧客");
    p.window = []() -> QWidget* { return kokyaku::loaded() ? &kokyaku::instance() : nullptr; };
    // The caller must pass an index inside SetteiValues; the cast only converts the index type and
    // does not check the range.
    p.setting = [](int index) { return Module2::SetteiValues[static_cast<size_t>(index)]; };
    p.updateCheck = [](const QString& sql) {
        Module1::SqlText = sql;
        return Module2::UpdateCheck(Module1::SqlText, Module2::SetteiTime);
    };
    p.inform = [](const QString& text) { Module1::ShowMessage(text, ui::Information); };
    p.saveDisplay = &Module2::SetteiSave;
    p.saveMargins = &Module2::PrintMarginSave;
    p.reloadSettings = &Module2::SetteiLoad;
    p.sortOrderSet = &Module2::SortOrderSet;
    // Expects the customer window to be open, since it takes instance() without asking loaded().
    // Panes, layout and the subject list's header are brought up to date first, then the three
    // lists are queried again and refilled.
    p.refreshWindow = [] {
        kokyaku& k = kokyaku::instance();
        Module2::YoteiPaneSet();
        if (Module2::SetteiValues[18] == 0) Module2::YoteiPaneLayout();
        k.KokyakuLayout();
        k.ListView2->setColumnText(1, Module2::KenListFirstHeader());
        common::requeryList(Module2::KyakuListClose, Module2::KyakuListQuery, Module2::KyakuListHyouzi);
        common::requeryList(Module2::KenListClose, Module2::KenListQuery, Module2::KenListHyouzi);
        common::requeryList(Module2::RogListClose, Module2::RogListQuery, Module2::RogListHyouzi);
    };
    p.pages = &Module2::SettingsPages;
    p.rebuildTree = &Module2::TreeIndexBuild;
    // The return type is spelled out because a lambda without one would return by value; the form
    // has to work on the editor's single instance through its base type.
    p.freeItemEditor = []() -> common::FreeItemNameEditor& { return upkziyu::instance(); };
    p.searchEditor = []() -> common::SavedSearchEditor& { return upkcustm::instance(); };
    p.freeItemRowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = common::freeItemRowSql(parts);
        return Module1::SqlText;
    };
    // A search is found by its record identity (business number and origin).
    p.searchRowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        // Part 2 is the ID and part 1 the origin; part 0 is not used in the text. Parts 0, 3, 12
        // give "カスタム検索ID =12 And カスタム検索識別ID=3". The values go in unquoted and value() yields an
        // empty string for a missing part, so both must be present and numeric.
        Module1::SqlText = QStringLiteral("Select * From カスタム検索 Where カスタム検索ID =") + parts.value(2) +
                           QStringLiteral(" And カスタム検索識別ID=") + parts.value(1);
        return Module1::SqlText;
    };
    return p;
}

}  // namespace

// build runs here, not in the base constructor, because virtual calls reach kset's overrides only
// once the base part is complete.
kset::kset() : SettingsFormOf(customerProcs()) { build(); }

kset::~kset() = default;

QComboBox* kset::combo(int n) const { return n == 15 ? Combo15 : SettingsForm::combo(n); }

void kset::buildDisplayPage(QWidget* page) {
    DisplayGrid g = beginDisplayPage(page);
    // Created before anything below fills or places it; the other combos used in this method are
    // members of the base form.
    Combo15 = newCombo(page, 15);
    // Each text begins with its own position in the list, counted from 0, so an item inserted in
    // the middle means renumbering those after it. Combos not filled in this method, such as
    // Combo2 and Combo9, are only placed on the page here.
    common::settingsCombo(Combo1, {QStringLiteral("0：表示名(ﾌﾘｶﾞﾅ)"), QStringLiteral("1：会社TEL"),
                                   QStringLiteral("2：自宅TEL"), QStringLiteral("3：E-MAIL")});
    common::settingsCombo(Combo3, {QStringLiteral("0：登録日"), QStringLiteral("1：予定日"), QStringLiteral("2：表示名"),
                                   QStringLiteral("3：件名"), QStringLiteral("4：備考"), QStringLiteral("5：判定")});
    common::settingsCombo(Combo8, {QStringLiteral("0：全列"), QStringLiteral("1：表示名"), QStringLiteral("2：自宅TEL"),
                                   QStringLiteral("3：会社TEL"), QStringLiteral("4：E-MAEL")});
    common::settingsCombo(Combo13, {QStringLiteral("0：全列"), QStringLiteral("1：登録/予定日"),
                                    QStringLiteral("2：表示名"), QStringLiteral("3：件名"), QStringLiteral("4：備考"),
                                    QStringLiteral("5：判定")});
    common::settingsCombo(Combo11, common::dayCountItems());
    common::settingsCombo(Combo14, {QStringLiteral("0：登録日"), QStringLiteral("1：予定日")});
    common::settingsCombo(Combo15, {QStringLiteral("0：する"), QStringLiteral("1：しない")});

    g.line(QStringLiteral("予定欄表示"), Combo9);
    g.line(QStringLiteral("顧客リスト表示は"), Combo1, Combo2);
    g.line(QStringLiteral("件名リスト表示は"), Combo3, Combo4);
    g.line(QStringLiteral("ログリスト表示は"), Combo5, Combo6);
    g.line(QStringLiteral("前回表示を記憶"), Combo7);
    g.line(QStringLiteral("顧客リスト内情報表示列ｸﾘｯｸ位置"), Combo8);
    g.line(QStringLiteral("件名リスト内情報表示列ｸﾘｯｸ位置"), Combo13);
    g.line(QStringLiteral("ログリスト内ﾌﾟﾚﾋﾞｭｰ表示列ｸﾘｯｸ位置"), Combo10);
    g.line(QStringLiteral("顧客リスト最近更新表示日数"), Combo11);
    g.line(QStringLiteral("件名リスト最近更新表示日数"), Combo12);
    g.line(QStringLiteral("件名リスト表示日"), Combo14);
    g.line(QStringLiteral("件名リスト予定日強調"), Combo15);
    auto* today = new QLabel(QStringLiteral("当日"), page);
    today->setStyleSheet(QStringLiteral("color: green"));
    auto* past = new QLabel(QStringLiteral("過ぎ"), page);
    past->setStyleSheet(QStringLiteral("color: red"));
    // The two colour samples belong beside Combo15. g.row has already moved past the line just
    // added, hence the minus 1; a further line added before this point would pull the samples down
    // to it.
    g.grid->addWidget(today, g.row - 1, 2);
    g.grid->addWidget(past, g.row - 1, 3);

    // The combos are listed in the order of the lines above, not by number, so one moved there has
    // to be moved here as well.
    endDisplayPage(g, {Combo9, Combo1, Combo2, Combo3, Combo4, Combo5, Combo6, Combo7, Combo8, Combo13, Combo10,
                       Combo11, Combo12, Combo14, Combo15});
}

namespace Module2 {
void openSettings() {
    // The window stays disabled until 設定 closes, and a click on it hands the keys to 設定.
    QList<QWidget*> owners;
    // Without a loaded customer window the owner list stays empty and the form is shown with no
    // window to disable.
    if (kokyaku::loaded()) owners << &kokyaku::instance();
    kset::instance().showModeless(owners);
}
}  // namespace Module2
