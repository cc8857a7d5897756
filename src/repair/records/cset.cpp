#include "repair/records/cset.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/datacore.h"
#include "common/settingseditors.h"
#include "common/sides.h"
#include "common/weekpane.h"
#include "repair/records/module3_settings.h"
#include "repair/records/upccustm.h"
#include "repair/records/upcziyu.h"
#include "repair/window/care.h"
#include "repair/window/care_trees.h"
#include "repair/window/module3_core.h"
#include "repair/window/module3_lists.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"
#include "shell/module1.h"

namespace {

QComboBox* newCombo(QWidget* parent, int n) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("Combo") + QString::number(n));
    return c;
}

const QStringList kYesNo = {QStringLiteral("0：する"), QStringLiteral("1：しない")};
const QStringList kDirection = {QStringLiteral("0：昇順"), QStringLiteral("1：降順")};

// Shows a stored value as a list position; a value the list does not hold shows
// nothing (and is then not written back).
void showPosition(QComboBox* c, qint32 value) {
    c->setCurrentIndex(value >= 0 && value < c->count() ? value : -1);
}

void requery(void (*close)(), void (*query)(), void (*fill)()) {
    close();
    query();
    fill();
}

}  // namespace

cset::cset() {
    setCaption(QStringLiteral("設定"));
    SSTab1 = new ui::TabStrip(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    buildDisplayPage(SSTab1->addPage(QStringLiteral("表示・並べ替え")));
    buildFreeItemPage(SSTab1->addPage(QStringLiteral("自由項目")));
    buildSearchPage(SSTab1->addPage(QStringLiteral("ｶｽﾀﾑ検索")));
    buildMarginPage(SSTab1->addPage(QStringLiteral("印字余白")));
    Command13 = common::settingsButton(this, QStringLiteral("Command13"), QStringLiteral("閉じる"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(SSTab1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Command13);
    outer->addLayout(bottom);

    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command13, &QPushButton::clicked, this, [this] { Command13_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { ziyuTab_->moveToOrder(); });
    connect(Command3, &QPushButton::clicked, this, [this] { ziyuTab_->moveBack(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(ListView1, &ui::ListView::itemClick, this, [this](ui::ListItem) { ziyuTab_->itemClick(); });
    connect(ListView1, &ui::ListView::dblClick, this, [this] { ListView1_DblClick(); });
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { custmTab_->moveToOrder(); });
    connect(Command8, &QPushButton::clicked, this, [this] { custmTab_->moveBack(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(ListView3, &ui::ListView::itemClick, this, [this](ui::ListItem) { custmTab_->itemClick(); });
    connect(ListView3, &ui::ListView::dblClick, this, [this] { ListView3_DblClick(); });
    resize(ui::twipsToPx(9000), ui::twipsToPx(7000));
}

cset::~cset() = default;

QComboBox* cset::combo(int n) const {
    const std::array<QComboBox*, 15> all = {nullptr, Combo1, Combo2,  Combo3,  Combo4,  Combo5,  Combo6, Combo7,
                                            Combo8,  Combo9, Combo10, Combo11, Combo12, Combo13, Combo14};
    return n >= 1 && n <= 14 ? all[static_cast<size_t>(n)] : nullptr;
}

QWidget* cset::buildDisplayPage(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    v->addWidget(common::settingsHeading(page, QStringLiteral("表示・並べ替え")));
    auto* grid = new QGridLayout;
    v->addLayout(grid);
    Combo1 = newCombo(page, 1), Combo2 = newCombo(page, 2), Combo3 = newCombo(page, 3);
    Combo4 = newCombo(page, 4), Combo5 = newCombo(page, 5), Combo6 = newCombo(page, 6);
    Combo7 = newCombo(page, 7), Combo8 = newCombo(page, 8), Combo9 = newCombo(page, 9);
    Combo10 = newCombo(page, 10), Combo11 = newCombo(page, 11), Combo12 = newCombo(page, 12);
    Combo13 = newCombo(page, 13), Combo14 = newCombo(page, 14);
    common::settingsCombo(Combo9, kYesNo);
    common::settingsCombo(Combo1, {QStringLiteral("0：受付日"), QStringLiteral("1：お客様名"), QStringLiteral("2：自宅TEL"),
                                   QStringLiteral("3：会社名"), QStringLiteral("4：会社TEL"), QStringLiteral("5:：ｰｶｰ"),
                                   QStringLiteral("6：品名"), QStringLiteral("7：型番"), QStringLiteral("8：ｼﾘｱﾙ"),
                                   QStringLiteral("9：受付者"), QStringLiteral("10：担当者")});
    common::settingsCombo(Combo3, {QStringLiteral("0：受付日"), QStringLiteral("1：お客様名"), QStringLiteral("2：自宅TEL"),
                                   QStringLiteral("3：会社名"), QStringLiteral("4：会社TEL"),
                                   QStringLiteral("5：有償・無償"), QStringLiteral("6：仕切"), QStringLiteral("7：売値"),
                                   QStringLiteral("8：担当者")});
    common::settingsCombo(Combo5, {QStringLiteral("0：登録日"), QStringLiteral("1：記録者"), QStringLiteral("2：ログ")});
    for (QComboBox* c : {Combo2, Combo4, Combo6}) common::settingsCombo(c, kDirection);
    common::settingsCombo(Combo7, kYesNo);
    common::settingsCombo(Combo8, {QStringLiteral("0：全列"), QStringLiteral("1：印/状"), QStringLiteral("2：区分"),
                                   QStringLiteral("3：受付日"), QStringLiteral("4：お客様名"), QStringLiteral("5：会社名"),
                                   QStringLiteral("6：ﾒｰｶｰ"), QStringLiteral("7：品番"), QStringLiteral("8：型番"),
                                   QStringLiteral("9：受付者"), QStringLiteral("10：担当者")});
    common::settingsCombo(Combo11, {QStringLiteral("0：全列"), QStringLiteral("1：印/状"), QStringLiteral("2：区分"),
                                    QStringLiteral("3：受付日"), QStringLiteral("4：お客様名"), QStringLiteral("5：会社名"),
                                    QStringLiteral("6：有無"), QStringLiteral("7：仕切"), QStringLiteral("8：売値"),
                                    QStringLiteral("9：入金"), QStringLiteral("10：担当者")});
    common::settingsCombo(Combo10, {QStringLiteral("0：全列"), QStringLiteral("1：記録日"), QStringLiteral("2：記録者"),
                                    QStringLiteral("3：ログ")});
    common::settingsCombo(Combo14, common::dayCountItems());
    common::settingsCombo(Combo13, {QStringLiteral("0：なし"), QStringLiteral("1：あり")});
    common::settingsCombo(Combo12, common::dayCountItems());

    int row = 0;
    auto line = [&](const QString& label, QComboBox* a, QComboBox* b = nullptr) {
        grid->addWidget(new QLabel(label, page), row, 0);
        grid->addWidget(a, row, 1);
        if (b) {
            grid->addWidget(b, row, 2);
            grid->addWidget(new QLabel(QStringLiteral("の並び順です。"), page), row, 3);
        }
        ++row;
    };
    line(QStringLiteral("予定欄表示"), Combo9);
    line(QStringLiteral("修理リスト表示は"), Combo1, Combo2);
    line(QStringLiteral("未収リスト表示は"), Combo3, Combo4);
    line(QStringLiteral("ログリスト表示は"), Combo5, Combo6);
    line(QStringLiteral("前回表示を記憶"), Combo7);
    line(QStringLiteral("修理リスト内情報表示列ｸﾘｯｸ位置"), Combo8);
    line(QStringLiteral("未収リスト内情報表示列ｸﾘｯｸ位置"), Combo11);
    line(QStringLiteral("ログリスト内ﾌﾟﾚﾋﾞｭｰ表示列ｸﾘｯｸ位置"), Combo10);
    line(QStringLiteral("修理リスト最近更新表示日数"), Combo14);
    line(QStringLiteral("修理超過強調"), Combo13);
    grid->addWidget(Combo12, row - 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("日以上強調"), page), row - 1, 3);
    auto* past = new QLabel(QStringLiteral("過ぎ"), page);
    past->setStyleSheet(QStringLiteral("color: red"));
    grid->addWidget(past, row - 1, 4);

    Command5 = common::settingsButton(page, QStringLiteral("Command5"), QStringLiteral("適用する"));
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(Command5);
    v->addStretch(1);
    v->addLayout(h);
    common::enterChain({Combo9, Combo1, Combo2, Combo3, Combo4, Combo5, Combo6, Combo7, Combo8, Combo11, Combo10,
                        Combo14, Combo13, Combo12, Command5});
    return page;
}

QWidget* cset::buildFreeItemPage(QWidget* page) {
    common::OrderPageLayout l;
    l.caption = QStringLiteral("自由項目");
    l.intro = QStringLiteral("修理情報の自由項目名を追加・変更・削除・順序の変更します。");
    l.editableName = QStringLiteral("ListView1");
    l.orderName = QStringLiteral("ListView2");
    l.editableColumns = {QStringLiteral("項目名"), QStringLiteral("通常表示"), QStringLiteral("印字表示")};
    l.orderColumns = {QStringLiteral("項目名"), QStringLiteral("表示順位"), QStringLiteral("通常表示"),
                      QStringLiteral("印字表示")};
    l.addName = QStringLiteral("Command1");
    l.addCaption = QStringLiteral("項目名を追加する");
    l.toOrderName = QStringLiteral("Command2");
    l.backName = QStringLiteral("Command3");
    l.applyName = QStringLiteral("Command4");
    const common::OrderPageWidgets w = common::buildOrderPage(page, l);
    ListView1 = w.editable, ListView2 = w.order;
    Command1 = w.add, Command2 = w.toOrder, Command3 = w.back, Command4 = w.apply;
    ziyuTab_ = std::make_unique<common::OrderTab>(
        ListView1, ListView2, Command2, Command3, Command4, common::freeItemOrderSpec([](const QStringList& parts) {
            Module1::KeyParts = parts;
            Module1::SqlText = common::freeItemRowSql(parts);
            return Module1::SqlText;
        }));
    return page;
}

QWidget* cset::buildSearchPage(QWidget* page) {
    common::OrderPageLayout l;
    l.caption = QStringLiteral("ｶｽﾀﾑ検索");
    l.intro = QStringLiteral("修理リストのカスタム検索の追加・変更・削除・順序の変更します。");
    l.editableName = QStringLiteral("ListView3");
    l.orderName = QStringLiteral("ListView4");
    l.editableColumns = {QStringLiteral("検索名"), QStringLiteral("種別")};
    l.orderColumns = {QStringLiteral("検索名"), QStringLiteral("種別"), QStringLiteral("表示順位")};
    l.addName = QStringLiteral("Command10");
    l.addCaption = QStringLiteral("検索名を追加する");
    l.toOrderName = QStringLiteral("Command7");
    l.backName = QStringLiteral("Command8");
    l.applyName = QStringLiteral("Command9");
    const common::OrderPageWidgets w = common::buildOrderPage(page, l);
    ListView3 = w.editable, ListView4 = w.order;
    Command10 = w.add, Command7 = w.toOrder, Command8 = w.back, Command9 = w.apply;
    auto rowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = common::savedSearchRowSql(parts);
        return Module1::SqlText;
    };
    custmTab_ = std::make_unique<common::OrderTab>(ListView3, ListView4, Command7, Command8, Command9,
                                                   common::savedSearchOrderSpec(rowSql));
    return page;
}

QWidget* cset::buildMarginPage(QWidget* page) {
    const common::MarginPageWidgets w = common::buildMarginPage(page);
    Text2 = w.Text2, Text3 = w.Text3, Text5 = w.Text5, Text4 = w.Text4;
    VScroll1 = w.VScroll1, HScroll1 = w.HScroll1, HScroll2 = w.HScroll2, VScroll2 = w.VScroll2;
    Command6 = w.Command6;
    return page;
}

// ------------------------------------------------------------------ loading

void cset::Form_Load() {
    const auto& s = Module3::CareSettei;
    for (const common::FormCombo& fc : common::repairSide().formCombos)
        if (QComboBox* c = combo(fc.combo)) showPosition(c, s[static_cast<size_t>(fc.index)]);
    common::showMargin(Text2, VScroll1, s[common::setting::kMarginTop]);
    common::showMargin(Text3, HScroll1, s[common::setting::kMarginLeft]);
    common::showMargin(Text5, HScroll2, s[common::setting::kMarginRight]);
    common::showMargin(Text4, VScroll2, s[common::setting::kMarginBottom]);
    Module3::ZiyuListHyouzi();
    Module3::CustmListHyouzi();
    SSTab1->setTab(0);
}

void cset::Form_Unload(bool&) {
    if (care::loaded()) care::instance().setEnabled(true);
}

void cset::Command13_Click() { unload(); }

namespace {
// The update check of the settings row against the stamp last loaded; false
// (after the check's own message, or a database error shown) ends an apply.
bool settingsRowUnchanged() {
    Module1::SqlText = common::settingsRowSql();
    try {
        return Module3::UpdateCheck(Module1::SqlText, Module3::CareSetteiTime) == common::kGoOn;
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}
}  // namespace

void cset::Command5_Click() {
    if (!settingsRowUnchanged()) return;
    std::map<int, int> positions;
    for (const common::FormCombo& fc : common::repairSide().formCombos)
        if (QComboBox* c = combo(fc.combo); c && c->currentIndex() >= 0) positions[fc.combo] = c->currentIndex();
    Module3::SetteiSave(positions);
    Module3::SetteiLoad();
    Module3::SortOrderSet();
    if (care::loaded()) {
        care& c = care::instance();
        c.weekPane()->YoteiPaneSet();
        if (Module3::CareSettei[18] == 0) c.weekPane()->YoteiPaneLayout();
        c.CareLayout();
        requery(Module3::CareListClose, Module3::CareListQuery, Module3::CareListHyouzi);
        requery(Module3::MisyuListClose, Module3::MisyuListQuery, Module3::MisyuListHyouzi);
        requery(Module3::RogListClose, Module3::RogListQuery, Module3::RogListHyouzi);
    }
    Module1::ShowMessage(QStringLiteral("修理管理の表示設定が変更されました。"), ui::Information);
}

void cset::Command6_Click() {
    if (!settingsRowUnchanged()) return;
    Module3::PrintMarginSave(Text2->text(), Text3->text(), Text5->text(), Text4->text());
    Module3::SetteiLoad();
    Module1::ShowMessage(QStringLiteral("修理管理の印刷余白設定が変更されました。"), ui::Information);
}

// ------------------------------------------------------------------ free items

void cset::Command1_Click() {
    common::showFreeItemAdd(upcziyu::instance());
}

void cset::ListView1_DblClick() {
    if (ListView1->count() == 0) return;
    const ui::ListItem item = ListView1->selectedItem();
    if (!item) return;
    common::showFreeItemChange(upcziyu::instance(), item);
}

void cset::Command4_Click() {
    Module3::ZiyuJuniSave();
    Module3::ZiyuListHyouzi();
    ListView2->clear();
    Command2->setEnabled(false);
    Command3->setEnabled(false);
    Command4->setEnabled(false);
    Module1::ShowMessage(QStringLiteral("修理管理の自由項目設定が変更されました。"), ui::Information);
}

// ------------------------------------------------------------------ saved searches

void cset::Command10_Click() {
    common::showSavedSearchAdd(upccustm::instance());
}

void cset::ListView3_DblClick() {
    if (ListView3->count() == 0) return;
    const ui::ListItem item = ListView3->selectedItem();
    if (!item) return;
    common::showSavedSearchChange(upccustm::instance(), item);
}

void cset::Command9_Click() {
    Module3::CustmJuniSave();
    Module3::CustmListHyouzi();
    if (care::loaded()) Module3::TreeIndexBuild();
    Command8->setEnabled(false);
    Command9->setEnabled(false);
    Module1::ShowMessage(QStringLiteral("修理管理のカスタム検索順が変更されました。"), ui::Information);
}

// ------------------------------------------------------------------ opening

namespace Module3 {
void openSettings() {
    if (care::loaded()) care::instance().setEnabled(false);
    cset::instance().showModeless();
}
}  // namespace Module3
