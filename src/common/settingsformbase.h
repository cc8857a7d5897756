#pragma once
// The settings form "設定" of either side: display and sort options, free-item
// names, saved searches and print margins of the open data file, each page with
// its own apply button. Opened modeless from the side's window, which stays
// disabled until the form is closed; closing saves nothing, and asks first when a value
// was changed and not applied (Escape, or the side's window closing).
//
// The pages, the loading and every handler are written once here. What differs
// by side comes in as SettingsFormProcs (the side's procedures, its window, its
// word in messages) and through buildDisplayPage, which lays out the side's own
// display and sort options.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

#include "common/sidefile.h"
#include "common/settingsform.h"
#include "common/sides.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

class QGridLayout;
class QVBoxLayout;

namespace common {

class FreeItemNameEditor;
class SavedSearchEditor;
struct SettingsPageProcs;

// The side's part of a settings form.
struct SettingsFormProcs {
    const SideSpec* sideDef = nullptr;  // which combo box fills which settings index
    QString sideName;                   // "顧客" / "修理": in the page intros and messages
    // The side's window while it is loaded, otherwise nullptr.
    std::function<QWidget*()> window;
    // The in-memory settings array by index.
    std::function<qint32(int index)> setting;
    // The update check of the settings row `sql` selects against the stamp last
    // loaded; database errors are thrown.
    std::function<int(const QString& sql)> updateCheck;
    // An information box with the program's title.
    std::function<void(const QString& text)> inform;
    // The display page's list positions by combo number (SetteiSave).
    std::function<bool(const std::map<int, int>& positions)> saveDisplay;
    // top, left, right, bottom (PrintMarginSave).
    std::function<bool(const QString&, const QString&, const QString&, const QString&)> saveMargins;
    std::function<void()> reloadSettings;  // SetteiLoad
    std::function<void()> sortOrderSet;    // SortOrderSet
    // After a display change, while the side's window is loaded: its panes laid
    // out again and its lists queried again.
    std::function<void()> refreshWindow;
    // The side's procedures of the free-item and saved-search pages: the rows
    // listed, their new order saved.
    const SettingsPageProcs& (*pages)() = nullptr;
    // The saved-search tree of the side's window built again (TreeIndexBuild).
    std::function<void()> rebuildTree;
    std::function<FreeItemNameEditor&()> freeItemEditor;
    std::function<SavedSearchEditor&()> searchEditor;
    // The row whose 順位 an order tab writes, from the item's key parts.
    std::function<QString(const QStringList& parts)> freeItemRowSql;
    std::function<QString(const QStringList& parts)> searchRowSql;
};

class SettingsForm : public ui::Form {
    Q_OBJECT
public:
    ~SettingsForm() override;

    ui::TabStrip* SSTab1;
    // page 0 "表示・並べ替え"
    QComboBox *Combo1, *Combo2, *Combo3, *Combo4, *Combo5, *Combo6, *Combo7, *Combo8, *Combo9, *Combo10,
        *Combo11, *Combo12, *Combo13, *Combo14;
    QPushButton* Command5;  // 適用する
    // page 1 "自由項目"
    ui::ListView* ListView1;  // editable list
    ui::ListView* ListView2;  // order list
    QPushButton *Command1, *Command2, *Command3, *Command4;
    // page 2 "ｶｽﾀﾑ検索"
    ui::ListView* ListView3;
    ui::ListView* ListView4;
    QPushButton *Command10, *Command7, *Command8, *Command9;
    // page 3 "印字余白": top, left, right, bottom
    QLineEdit *Text2, *Text3, *Text5, *Text4;
    ui::ScrollBar *VScroll1, *HScroll1, *HScroll2, *VScroll2;
    QPushButton* Command6;   // 適用する
    QPushButton* Command13;  // 閉じる

    // ComboN by its number (1 to 14; a side with more combo boxes adds its own).
    virtual QComboBox* combo(int n) const;
    OrderTab& ziyuTab() { return *ziyuTab_; }
    OrderTab& custmTab() { return *custmTab_; }

    void Command5_Click();
    void Command6_Click();
    void Command13_Click();
    // free items
    void Command1_Click();
    void ListView1_DblClick();
    void Command4_Click();
    // saved searches
    void Command10_Click();
    void ListView3_DblClick();
    void Command9_Click();

    // True when a value of the display or margin page differs from what was shown or
    // last applied, or an order page holds a new order not applied yet.
    bool valuesChanged() const;
    // Closes as 閉じる does; after a change only when the person agrees to lose it.
    bool closeAsPerson() override;

protected:
    explicit SettingsForm(SettingsFormProcs procs);
    // Builds the controls; run from the side's constructor (the display page
    // through buildDisplayPage).
    void build();
    virtual void buildDisplayPage(QWidget* page) = 0;

    // The display page while it is laid out: one line of the grid per option.
    struct DisplayGrid {
        QWidget* page;
        QVBoxLayout* v;
        QGridLayout* grid;
        int row = 0;
        // label, a combo box and, for a sort choice, its direction with "の並び順です。".
        void line(const QString& label, QComboBox* a, QComboBox* b = nullptr);
    };
    // The heading and Combo1 .. Combo14, those alike on both sides filled.
    DisplayGrid beginDisplayPage(QWidget* page);
    // The apply button under the grid; Enter moves along `chain`, then to it.
    void endDisplayPage(DisplayGrid& g, QList<QWidget*> chain);
    static QComboBox* newCombo(QWidget* parent, int n);

    void Form_Load() override;
    bool escapePressed() override;

private:
    void buildFreeItemPage(QWidget* page);
    void buildSearchPage(QWidget* page);
    void buildMarginPage(QWidget* page);
    bool settingsRowUnchanged();
    QStringList displayState() const;
    QStringList marginState() const;

    SettingsFormProcs procs_;
    // The file the form was shown for: nothing is applied to another one.
    FileBond* bond_ = nullptr;
    std::unique_ptr<OrderTab> ziyuTab_;
    std::unique_ptr<OrderTab> custmTab_;
    // The display and margin pages as shown or last applied.
    QStringList shownDisplay_, shownMargins_;
};

// The procedures behind a settings form's two order pages and their dialogs:
// the free items (自由項目名) and the saved searches (カスタム検索) listed, added,
// changed and given their new 順位 on the side's connection. One object per side
// (Module2::SettingsPages(), Module3::SettingsPages()); the procedures keep the
// names the side's module gives them. Each reports its own failure; those that
// write return false then.
struct SettingsPageProcs {
    // The side's open file.
    SideFile* file = nullptr;
    std::function<SettingsForm&()> form;
    std::function<const FreeItemNameEditor&()> freeItemEditor;
    std::function<const SavedSearchEditor&()> searchEditor;
    QString ownerColumn;  // the owner column of 項目内容 ("ユーザーID" / "修理ID")
    // The side's scratch SQL text: a listing leaves its SQL there.
    QString* sqlText = nullptr;

    // Every item into the form's ListView1 in 順位 order; ListView2 emptied.
    void ZiyuListHyouzi() const;
    // The dialog's item after every item the form lists (順位 = their number + 1).
    bool ZiyuAdd() const;
    // The dialog's item into the row `sql` selects.
    bool ZiyuUpdate(const QString& sql) const;
    // The template content row (owner 0) of the item numbered `itemId`.
    bool ZiyuNaiyoAdd(qint64 itemId) const;
    // 順位 of every item of the form's ListView2, as numbered there.
    bool ZiyuJuniSave() const;
    // The same for the saved searches (ListView3, ListView4).
    void CustmListHyouzi() const;
    bool CustmAdd() const;
    bool CustmUpdate(const QString& sql) const;
    bool CustmJuniSave() const;
};

// A side's page procedures over its settings form and dialogs (classes with a
// single instance).
template <class Form, class FreeItemDialog, class SearchDialog>
SettingsPageProcs settingsPagesOf(SideFile& file, const QString& ownerColumn, QString* sqlText) {
    return {&file,
            []() -> SettingsForm& { return Form::instance(); },
            []() -> const FreeItemNameEditor& { return FreeItemDialog::instance(); },
            []() -> const SavedSearchEditor& { return SearchDialog::instance(); },
            ownerColumn,
            sqlText};
}

// Closes, queries and fills one list of the side's window again.
void requeryList(void (*close)(), void (*query)(), void (*fill)());

// Base that gives a settings form class T::instance() and T::loaded().
template <class T>
class SettingsFormOf : public SettingsForm {
public:
    using SettingsForm::SettingsForm;
    static T& instance() { return ui::defaultInstance<T>(); }
    static bool loaded() { return ui::isLoaded<T>(); }
};

}  // namespace common
