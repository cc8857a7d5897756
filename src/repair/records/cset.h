#pragma once
// The repair settings form "設定": display and sort options, free-item names,
// saved searches and print margins of the open repair file, each page with its
// own apply button. Opened modeless from the repair window, which stays
// disabled until the form is closed; closing saves nothing.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <memory>

#include "common/settingsform.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

class cset : public ui::FormOf<cset> {
    Q_OBJECT
public:
    cset();
    ~cset() override;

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
    QPushButton* Command6;  // 適用する
    QPushButton* Command13;  // 閉じる

    // ComboN by its number (1 to 14).
    QComboBox* combo(int n) const;
    common::OrderTab& ziyuTab() { return *ziyuTab_; }
    common::OrderTab& custmTab() { return *custmTab_; }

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

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    QWidget* buildDisplayPage(QWidget* page);
    QWidget* buildFreeItemPage(QWidget* page);
    QWidget* buildSearchPage(QWidget* page);
    QWidget* buildMarginPage(QWidget* page);
    std::unique_ptr<common::OrderTab> ziyuTab_;
    std::unique_ptr<common::OrderTab> custmTab_;
};

namespace Module3 {
// F5 and toolbar button 6 of the repair window: the window disabled, cset shown
// modeless.
void openSettings();
}  // namespace Module3
