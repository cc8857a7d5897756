#pragma once
// The floating customer information window: one customer of the open customer
// file on three tabs (the customer's fields with its free items; its deliveries
// with the lease of the clicked delivery; its linked files). The customer window
// opens it for the selected row of its customer or subject list; a key pressed
// without Shift, Ctrl or Alt closes it, and Up or Down with a modifier on the tab
// strip steps through the main window's list.
#include <QLabel>
#include <QPushButton>
#include <array>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace common {
class FieldCopyMenu;
class FreeItemList;
class LinkedFiles;
}  // namespace common

class johokokyaku : public ui::FormOf<johokokyaku> {
    Q_OBJECT
public:
    johokokyaku();
    ~johokokyaku() override;

    // The update ID of the row the window was filled from (ﾕｰｻﾞｰ更新ID, or 件名更新ID
    // from the subject list), the customer's ﾕｰｻﾞｰ識別ID and ﾕｰｻﾞｰID, joined by "-".
    QString Tag;

    ui::TabStrip* SSTab1;
    std::array<QLabel*, 3> Tab2{};  // the tab pages' headings

    // tab 0: the customer's fields and free items
    std::array<QLabel*, 17> UserText{};
    std::array<QLabel*, 17> Label{};
    QLabel* Label25;  // 会社連絡先
    QLabel* Label26;  // 個人連絡先
    QPushButton* MAIL;
    QPushButton* URL;
    ui::ListView* ListView4;

    // tab 1: deliveries and the lease of the clicked one
    QLabel* Label27;
    ui::ListView* ListView5;
    QPushButton* Command9;   // 追加
    QPushButton* Command10;  // ﾘｰｽ情報
    QPushButton* Command11;  // 編集
    QString Command11Tag;    // the key of the lease on show
    std::array<QLabel*, 5> risu{};  // risu1 .. risu5 (index 0 .. 4)

    // tab 2: linked files
    QLabel* Label29;
    QLabel* Label5;
    ui::ListView* ListView6;
    QPushButton* Command4;  // 追加
    QPushButton* Command5;  // 削除

    common::FieldCopyMenu* fieldMenu() const { return fieldMenu_; }
    common::FreeItemList* freeItems() const { return freeItems_; }
    common::LinkedFiles* linkedFiles() const { return files_; }

    // Handlers.
    void SSTab1_Click(int previousTab);
    void SSTab1_KeyDown(ui::KeyArgs& key);
    void MAIL_Click();
    void URL_Click();
    void Command9_Click();
    void Command10_Click();
    void Command11_Click();
    void ListView5_ItemClick();
    void ListView5_MouseUp(int x, int y);
    void ListView5_DblClick();

protected:
    void Form_KeyDown(ui::KeyArgs& key) override;

private:
    void build();
    common::FieldCopyMenu* fieldMenu_ = nullptr;
    common::FreeItemList* freeItems_ = nullptr;
    common::LinkedFiles* files_ = nullptr;
    bool deliveryClicked_ = false;
    int mouseX_ = 0, mouseY_ = 0;
};

namespace Module2 {

// Fills the first tab (fields, Tag, caption) from the selected row of the customer
// list (KyakuJohoHyouzi) or, for its customer, of the subject list
// (KenKyakuJohoHyouzi). False after a reported failure.
bool KyakuJohoHyouzi();
bool KenKyakuJohoHyouzi();
// Loads the window's current tab for the row selected in the main window's visible list.
void JohoTabLoad();
// The shown customer's free items (ListView4). False after a reported failure.
bool NaiyoListHyouzi();
// The deliveries of the customer in Module1::KeyParts (part 2 ﾕｰｻﾞｰID, part 1 識別ID),
// newest 納入日 first; the lease display emptied and both lease buttons disabled.
void NohinListHyouzi();
// The lease of the selected delivery.
void RisuHyouzi();
// The shown customer's linked files (ListView6).
void KyakuFileListHyouzi();

// Opens the window for the selected row of the customer list (0) or the subject
// list (1), at the stored position; shown only when it could be filled.
void openKyakuJoho(int list);

// Lets the customer window open and close the information window (its detail
// timers, its "情報表示" menu items, its activation).
void connectJohoKokyaku();

}  // namespace Module2
