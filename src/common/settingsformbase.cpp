/*
 * Runs the settings dialog that both sides share, with everything that differs by side supplied
 * through SettingsFormProcs. build() creates the pages and connects the buttons, and Form_Load()
 * fills them and takes a snapshot of what is shown. The apply handlers first ask the file bond
 * whether the file is still open; those for display options and margins also check the settings
 * row, then save, reload and renew their snapshot. valuesChanged() compares against the snapshots
 * when the person closes the form. SettingsPageProcs links the order tabs and the two editor
 * dialogs to the open file's connection.
 */
#include "common/settingsformbase.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <array>

#include "common/datacore.h"
#include "common/recordeditor.h"
#include "common/settingseditors.h"
#include "common/settingsrow.h"
#include "platform/ui/twips.h"

namespace common {

namespace {

// An entry's position is the stored value itself, and the number in front of the text repeats it.
// Inserting or reordering entries would change the meaning of settings already stored.
const QStringList kYesNo = {QStringLiteral("0：する"), QStringLiteral("1：しない")};
const QStringList kDirection = {QStringLiteral("0：昇順"), QStringLiteral("1：降順")};

// Shows a stored value as a list position; a value the list does not hold shows
// nothing (and is then not written back).
void showPosition(QComboBox* c, qint32 value) {
    // Index -1 leaves the combo without a selection. With 2 entries, 1 is shown as it is, while 2
    // or -3 gives -1.
    c->setCurrentIndex(value >= 0 && value < c->count() ? value : -1);
}

}  // namespace

// Only takes over the procedures. The controls exist after build(), which must have run before
// Form_Load() or an apply handler.
SettingsForm::SettingsForm(SettingsFormProcs procs) : procs_(std::move(procs)) {}

SettingsForm::~SettingsForm() = default;

// The pages come first because the connections below need the buttons and lists those builders
// create. The order of the addPage calls fixes the tab numbers, and Form_Load() selects tab 0, the
// display page.
void SettingsForm::build() {
    setCaption(QStringLiteral("設定"));
    SSTab1 = new ui::TabStrip(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    buildDisplayPage(SSTab1->addPage(QStringLiteral("表示・並べ替え")));
    buildFreeItemPage(SSTab1->addPage(QStringLiteral("自由項目")));
    buildSearchPage(SSTab1->addPage(QStringLiteral("ｶｽﾀﾑ検索")));
    buildMarginPage(SSTab1->addPage(QStringLiteral("印字余白")));
    Command13 = settingsButton(this, QStringLiteral("Command13"), QStringLiteral("閉じる"));
    setCancelButton(Command13);  // Escape presses it
    // The file is looked up through the function each time it is called, not stored here, and
    // without a pages procedure the answer is null.
    bond_ = new FileBond(this, [this] { return procs_.pages ? procs_.pages().file : nullptr; });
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
    // The arrows go straight to the order tab without asking the file bond, as a move changes only
    // the lists on screen.
    connect(Command2, &QPushButton::clicked, this, [this] { ziyuTab_->moveToOrder(); });
    connect(Command3, &QPushButton::clicked, this, [this] { ziyuTab_->moveBack(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(ListView1, &ui::ListView::itemClick, this, [this](ui::ListItem) { ziyuTab_->itemClick(); });
    connect(ListView1, &ui::ListView::dblClick, this, [this] { ListView1_DblClick(); });
    // Entering an item and double-clicking it share one handler, which reads the selected item
    // itself and so ignores the signal's argument.
    connect(ListView1, &ui::ListView::itemEnter, this, [this](ui::ListItem) { ListView1_DblClick(); });
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { custmTab_->moveToOrder(); });
    connect(Command8, &QPushButton::clicked, this, [this] { custmTab_->moveBack(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(ListView3, &ui::ListView::itemClick, this, [this](ui::ListItem) { custmTab_->itemClick(); });
    connect(ListView3, &ui::ListView::dblClick, this, [this] { ListView3_DblClick(); });
    connect(ListView3, &ui::ListView::itemEnter, this, [this](ui::ListItem) { ListView3_DblClick(); });
    resize(ui::twipsToPx(9000), ui::twipsToPx(7000));
}

// The empty slot 0 lets the combo's number serve as the index. A number outside 1 to 14 gives
// null, which the loops over formCombos skip.
QComboBox* SettingsForm::combo(int n) const {
    const std::array<QComboBox*, 15> all = {nullptr, Combo1, Combo2,  Combo3,  Combo4,  Combo5,  Combo6, Combo7,
                                            Combo8,  Combo9, Combo10, Combo11, Combo12, Combo13, Combo14};
    return n >= 1 && n <= 14 ? all[static_cast<size_t>(n)] : nullptr;
}

QComboBox* SettingsForm::newCombo(QWidget* parent, int n) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("Combo") + QString::number(n));
    return c;
}

// A line with one combo fills columns 0 and 1; a sort line adds its direction combo and the
// closing words in columns 2 and 3. The row advances either way, so lines appear in the order of
// the calls.
void SettingsForm::DisplayGrid::line(const QString& label, QComboBox* a, QComboBox* b) {
    grid->addWidget(new QLabel(label, page), row, 0);
    grid->addWidget(a, row, 1);
    if (b) {
        grid->addWidget(b, row, 2);
        grid->addWidget(new QLabel(QStringLiteral("の並び順です。"), page), row, 3);
    }
    ++row;
}

// Creates all fourteen combos but fills only those whose choices are the same on both sides.
// Combo1, 3, 8, 11, 13 and 14 leave here empty, and showPosition() can select nothing in them
// until they have entries. The returned grid is meant for line() and then endDisplayPage().
SettingsForm::DisplayGrid SettingsForm::beginDisplayPage(QWidget* page) {
    DisplayGrid g{page, new QVBoxLayout(page), nullptr};
    g.v->addWidget(settingsHeading(page, QStringLiteral("表示・並べ替え")));
    g.grid = new QGridLayout;
    g.v->addLayout(g.grid);
    Combo1 = newCombo(page, 1), Combo2 = newCombo(page, 2), Combo3 = newCombo(page, 3);
    Combo4 = newCombo(page, 4), Combo5 = newCombo(page, 5), Combo6 = newCombo(page, 6);
    Combo7 = newCombo(page, 7), Combo8 = newCombo(page, 8), Combo9 = newCombo(page, 9);
    Combo10 = newCombo(page, 10), Combo11 = newCombo(page, 11), Combo12 = newCombo(page, 12);
    Combo13 = newCombo(page, 13), Combo14 = newCombo(page, 14);
    // The options alike on both sides: the week pane, the log list's sort and
    // preview column, the directions, remembering the last view, and the second
    // day count.
    settingsCombo(Combo9, kYesNo);
    settingsCombo(Combo5, {QStringLiteral("0：登録日"), QStringLiteral("1：記録者"), QStringLiteral("2：ログ")});
    for (QComboBox* c : {Combo2, Combo4, Combo6}) settingsCombo(c, kDirection);
    settingsCombo(Combo7, kYesNo);
    settingsCombo(Combo10, {QStringLiteral("0：全列"), QStringLiteral("1：記録日"), QStringLiteral("2：記録者"),
                            QStringLiteral("3：ログ")});
    settingsCombo(Combo12, dayCountItems());
    return g;
}

// The chain is a copy, so adding the apply button does not alter the caller's list. As its last
// member the button receives the focus from Enter but gets no handler of its own.
void SettingsForm::endDisplayPage(DisplayGrid& g, QList<QWidget*> chain) {
    Command5 = settingsButton(g.page, QStringLiteral("Command5"), QStringLiteral("適用する"));
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(Command5);
    g.v->addStretch(1);
    g.v->addLayout(h);
    chain.append(Command5);
    enterChain(chain);
}

// Names the controls, has the shared builder lay them out and hands them to an order tab. The tab
// keeps plain pointers, so the page's controls must outlive its use.
void SettingsForm::buildFreeItemPage(QWidget* page) {
    OrderPageLayout l;
    l.caption = QStringLiteral("自由項目");
    l.intro = procs_.sideName + QStringLiteral("情報の自由項目名を追加・変更・削除・順序の変更します。");
    l.editableName = QStringLiteral("ListView1");
    l.orderName = QStringLiteral("ListView2");
    l.editableColumns = {QStringLiteral("項目名"), QStringLiteral("通常表示"), QStringLiteral("印字表示")};
    // 表示順位 is the second column and therefore sub-item 1, as freeItemOrderSpec() sets it. The two
    // have to change together.
    l.orderColumns = {QStringLiteral("項目名"), QStringLiteral("表示順位"), QStringLiteral("通常表示"),
                      QStringLiteral("印字表示")};
    l.addName = QStringLiteral("Command1");
    l.addCaption = QStringLiteral("項目名を追加する");
    l.toOrderName = QStringLiteral("Command2");
    l.backName = QStringLiteral("Command3");
    l.applyName = QStringLiteral("Command4");
    const OrderPageWidgets w = buildOrderPage(page, l);
    ListView1 = w.editable, ListView2 = w.order;
    Command1 = w.add, Command2 = w.toOrder, Command3 = w.back, Command4 = w.apply;
    ziyuTab_ = std::make_unique<OrderTab>(ListView1, ListView2, Command2, Command3, Command4,
                                          freeItemOrderSpec(procs_.freeItemRowSql));
}

void SettingsForm::buildSearchPage(QWidget* page) {
    OrderPageLayout l;
    l.caption = QStringLiteral("ｶｽﾀﾑ検索");
    l.intro = procs_.sideName + QStringLiteral("リストのカスタム検索の追加・変更・削除・順序の変更します。");
    l.editableName = QStringLiteral("ListView3");
    l.orderName = QStringLiteral("ListView4");
    l.editableColumns = {QStringLiteral("検索名"), QStringLiteral("種別")};
    // Here 表示順位 is the third column, sub-item 2, matching savedSearchOrderSpec().
    l.orderColumns = {QStringLiteral("検索名"), QStringLiteral("種別"), QStringLiteral("表示順位")};
    l.addName = QStringLiteral("Command10");
    l.addCaption = QStringLiteral("検索名を追加する");
    l.toOrderName = QStringLiteral("Command7");
    l.backName = QStringLiteral("Command8");
    l.applyName = QStringLiteral("Command9");
    const OrderPageWidgets w = buildOrderPage(page, l);
    ListView3 = w.editable, ListView4 = w.order;
    Command10 = w.add, Command7 = w.toOrder, Command8 = w.back, Command9 = w.apply;
    custmTab_ = std::make_unique<OrderTab>(ListView3, ListView4, Command7, Command8, Command9,
                                           savedSearchOrderSpec(procs_.searchRowSql));
}

void SettingsForm::buildMarginPage(QWidget* page) {
    // The namespace has to be written out: inside the class the plain name finds this member,
    // which hides the shared builder.
    const MarginPageWidgets w = common::buildMarginPage(page);
    Text2 = w.Text2, Text3 = w.Text3, Text5 = w.Text5, Text4 = w.Text4;
    VScroll1 = w.VScroll1, HScroll1 = w.HScroll1, HScroll2 = w.HScroll2, VScroll2 = w.VScroll2;
    Command6 = w.Command6;
}

// The old recordset is closed before the query runs again, and the list is filled last from the
// new result.
void requeryList(void (*close)(), void (*query)(), void (*fill)()) {
    close();
    query();
    fill();
}

// ------------------------------------------------------------------ loading

void SettingsForm::Form_Load() {
    // Combos the form does not have are skipped, and a stored value outside a combo's list leaves
    // it blank.
    for (const FormCombo& fc : procs_.sideDef->formCombos)
        if (QComboBox* c = combo(fc.combo)) showPosition(c, procs_.setting(fc.index));
    showMargin(Text2, VScroll1, procs_.setting(setting::kMarginTop));
    showMargin(Text3, HScroll1, procs_.setting(setting::kMarginLeft));
    showMargin(Text5, HScroll2, procs_.setting(setting::kMarginRight));
    showMargin(Text4, VScroll2, procs_.setting(setting::kMarginBottom));
    // Both lists are read again from the database, so rows placed but not applied earlier do not
    // carry over.
    procs_.pages().ZiyuListHyouzi();
    procs_.pages().CustmListHyouzi();
    SSTab1->setTab(0);
    // The snapshots come last, once every control shows its stored value. Taken earlier, they
    // would make an untouched form look changed.
    shownDisplay_ = displayState();
    shownMargins_ = marginState();
}

void SettingsForm::Command13_Click() { unload(); }

// The entries follow the order of formCombos, so two states can be compared position by position.
QStringList SettingsForm::displayState() const {
    QStringList out;
    for (const FormCombo& fc : procs_.sideDef->formCombos)
        if (const QComboBox* c = combo(fc.combo)) out << fieldState(c);
    return out;
}

// Compares text, not numbers: typing 010 over a shown 10 counts as a change.
QStringList SettingsForm::marginState() const {
    return {Text2->text(), Text3->text(), Text5->text(), Text4->text()};
}

// A row waiting in either order list also counts, since its new place has not been written yet.
bool SettingsForm::valuesChanged() const {
    return displayState() != shownDisplay_ || marginState() != shownMargins_ || ListView2->count() > 0 ||
           ListView4->count() > 0;
}

// False leaves the key unhandled when the close button is hidden or disabled. True means Escape
// was dealt with, even if the person then chose to keep the form open.
bool SettingsForm::escapePressed() {
    if (!Command13->isEnabled() || !Command13->isVisible()) return false;
    closeAsPerson();
    return true;
}

// The result comes from the load state after the click, so a form that is still loaded is reported
// as not closed.
bool SettingsForm::closeAsPerson() {
    if (!closeOnEscapeAgreed(valuesChanged())) return false;
    Command13_Click();
    return !isLoaded();
}

// The update check of the settings row against the stamp last loaded; false
// (after the check's own message, or a database error shown) ends an apply.
bool SettingsForm::settingsRowUnchanged() {
    // An exception from the check counts as a changed row, so the apply handlers stop before
    // writing.
    const QString sql = settingsRowSql();
    try {
        return procs_.updateCheck(sql) == kGoOn;
    } catch (const std::exception& e) {
        reportError(e);
        return false;
    }
}

void SettingsForm::Command5_Click() {
    if (!bond_->stillOpen() || !settingsRowUnchanged()) return;
    // Maps combo number to list position: Combo5 on its third entry is stored as 5 to 2. A combo
    // without a selection is left out, so no position is handed over for it.
    std::map<int, int> positions;
    for (const FormCombo& fc : procs_.sideDef->formCombos)
        if (QComboBox* c = combo(fc.combo); c && c->currentIndex() >= 0) positions[fc.combo] = c->currentIndex();
    procs_.saveDisplay(positions);
    // Reloading precedes the sort order and the window refresh, so both work from the settings
    // just saved. It also renews what the next update check compares against.
    procs_.reloadSettings();
    procs_.sortOrderSet();
    if (procs_.window()) procs_.refreshWindow();
    // From here the applied values count as the shown ones, so closing no longer sees them as
    // changes. The margins keep their own snapshot and may still be pending.
    shownDisplay_ = displayState();
    procs_.inform(procs_.sideName + QStringLiteral("管理の表示設定が変更されました。"));
}

void SettingsForm::Command6_Click() {
    if (!bond_->stillOpen() || !settingsRowUnchanged()) return;
    // A refused box stores none of them, and nothing is reported as changed.
    if (!procs_.saveMargins(Text2->text(), Text3->text(), Text5->text(), Text4->text())) return;
    // Reached only after all four margins were accepted. After a refusal the old snapshot stays,
    // so the typed values still count as unsaved.
    procs_.reloadSettings();
    shownMargins_ = marginState();
    procs_.inform(procs_.sideName + QStringLiteral("管理の印刷余白設定が変更されました。"));
}

// ------------------------------------------------------------------ free items

void SettingsForm::Command1_Click() {
    if (bond_->stillOpen()) showFreeItemAdd(procs_.freeItemEditor());
}

void SettingsForm::ListView1_DblClick() {
    // The empty list is tested first, so a double click on it does not even run the file check.
    // The selection is tested separately, as a filled list may have none.
    if (ListView1->count() == 0 || !bond_->stillOpen()) return;
    const ui::ListItem item = ListView1->selectedItem();
    if (!item) return;
    showFreeItemChange(procs_.freeItemEditor(), item);
}

void SettingsForm::Command4_Click() {
    if (!bond_->stillOpen()) return;
    // The order must be saved before the refill: list() empties the order list that saveOrder()
    // reads. The refill then shows the rows sorted by their stored 順位.
    procs_.pages().ZiyuJuniSave();
    procs_.pages().ZiyuListHyouzi();
    ListView2->clear();
    // The refilled list has no clicked row and nothing is placed, so the tab goes back to its
    // starting state.
    Command2->setEnabled(false);
    Command3->setEnabled(false);
    Command4->setEnabled(false);
    procs_.inform(procs_.sideName + QStringLiteral("管理の自由項目設定が変更されました。"));
}

// ------------------------------------------------------------------ saved searches

void SettingsForm::Command10_Click() {
    if (bond_->stillOpen()) showSavedSearchAdd(procs_.searchEditor());
}

void SettingsForm::ListView3_DblClick() {
    if (ListView3->count() == 0 || !bond_->stillOpen()) return;
    const ui::ListItem item = ListView3->selectedItem();
    if (!item) return;
    showSavedSearchChange(procs_.searchEditor(), item);
}

void SettingsForm::Command9_Click() {
    if (!bond_->stillOpen()) return;
    // Saving comes before the refill for the same reason as with the free items. The tree is
    // rebuilt after both, and only while the side's window exists.
    procs_.pages().CustmJuniSave();
    procs_.pages().CustmListHyouzi();
    if (procs_.window()) procs_.rebuildTree();
    Command8->setEnabled(false);
    Command9->setEnabled(false);
    procs_.inform(procs_.sideName + QStringLiteral("管理のカスタム検索順が変更されました。"));
}

// ------------------------------------------------------------------ page procedures

namespace {
// Takes the values as the dialog shows them at the moment of the call; the switches travel as
// their text, not as list positions.
FreeItemName dialogItem(const FreeItemNameEditor& f) {
    return {f.ziyu->text(), f.Combo3->currentText(), f.Combo4->currentText()};
}
}  // namespace

// The SQL text is recorded only when the side supplies a place for it. The list itself is read
// with the listSql of freeItemOrderSpec(), so a change to this query has to be made in both
// places.
void SettingsPageProcs::ZiyuListHyouzi() const {
    if (sqlText) *sqlText = QStringLiteral("Select * From 自由項目名 ORDER BY 順位");
    if (db::Connection* cn = file->connectionReported()) form().ziyuTab().list(*cn);
}

// The new row goes behind all others: with 3 rows in the editable list and 2 already placed, it
// gets position 6. Without a connection nothing is read or written, and the result is false.
bool SettingsPageProcs::ZiyuAdd() const {
    db::Connection* cn = file->connectionReported();
    if (!cn) return false;
    return addFreeItemName(*cn, dialogItem(freeItemEditor()), form().ziyuTab().itemCount() + 1);
}

// The caller's SQL selects the row; only the dialog's values are passed on, so a change leaves the
// position alone.
bool SettingsPageProcs::ZiyuUpdate(const QString& sql) const {
    db::Connection* cn = file->connectionReported();
    if (!cn) return false;
    return updateFreeItemName(*cn, sql, dialogItem(freeItemEditor()));
}

// The owner column is the one part of the template row that depends on the side.
bool SettingsPageProcs::ZiyuNaiyoAdd(qint64 itemId) const {
    db::Connection* cn = file->connectionReported();
    if (!cn) return false;
    return addFreeItemTemplate(*cn, ownerColumn, itemId);
}

// The numbers come from the order list on screen, so this has to run before the lists are
// refilled.
bool SettingsPageProcs::ZiyuJuniSave() const {
    db::Connection* cn = file->connectionReported();
    if (!cn) return false;
    return form().ziyuTab().saveOrder(*cn);
}

// As with the free items, the recorded text repeats the listSql of savedSearchOrderSpec() and must
// stay equal to it.
void SettingsPageProcs::CustmListHyouzi() const {
    if (sqlText) *sqlText = QStringLiteral("Select * From カスタム検索 ORDER BY カスタム検索識別ID,順位");
    if (db::Connection* cn = file->connectionReported()) form().custmTab().list(*cn);
}

// 種別 is passed before the text; both are strings, so swapping them would still compile. The
// position again counts the rows of both lists.
bool SettingsPageProcs::CustmAdd() const {
    db::Connection* cn = file->connectionReported();
    if (!cn) return false;
    const SavedSearchEditor& f = searchEditor();
    return addSavedSearch(*cn, f.Combo1->currentText(), f.custm->text(), form().custmTab().itemCount() + 1);
}

// Takes the same two values in the same order as CustmAdd(), but no position, since the row keeps
// its place.
bool SettingsPageProcs::CustmUpdate(const QString& sql) const {
    db::Connection* cn = file->connectionReported();
    if (!cn) return false;
    const SavedSearchEditor& f = searchEditor();
    return updateSavedSearch(*cn, sql, f.Combo1->currentText(), f.custm->text());
}

// False means that there was no connection or that a row failed; in the second case the rows
// before it already have their new numbers.
bool SettingsPageProcs::CustmJuniSave() const {
    db::Connection* cn = file->connectionReported();
    if (!cn) return false;
    return form().custmTab().saveOrder(*cn);
}

}  // namespace common
