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

#include "common/infowindow.h"
#include "platform/ui/controls.h"

class johokokyaku : public common::InfoWindowOf<johokokyaku> {
    Q_OBJECT
public:
    johokokyaku();
    ~johokokyaku() override;

    // Tag (the window's): the update ID of the row the window was filled from
    // (ﾕｰｻﾞｰ更新ID, or 件名更新ID from the subject list), the customer's ﾕｰｻﾞｰ識別ID and
    // ﾕｰｻﾞｰID, joined by "-".

    // tab 0: the customer's fields and free items (ListView4)
    std::array<QLabel*, 17> UserText{};
    std::array<QLabel*, 17> Label{};
    QLabel* Label25;  // 会社連絡先
    QLabel* Label26;  // 個人連絡先
    QPushButton* MAIL;
    QPushButton* URL;

    // tab 1: deliveries and the lease of the clicked one
    QLabel* Label27;
    ui::ListView* ListView5;
    QPushButton* Command9;   // 追加
    QPushButton* Command10;  // ﾘｰｽ情報
    QPushButton* Command11;  // 編集
    QString Command11Tag;    // the key of the lease on show
    std::array<QLabel*, 5> risu{};  // risu1 .. risu5 (index 0 .. 4)

    // Handlers.
    void SSTab1_Click(int previousTab) override;
    void SSTab1_KeyDown(ui::KeyArgs& key) override;
    void MAIL_Click();
    void URL_Click();
    void Command9_Click();
    void Command10_Click();
    void Command11_Click();
    void ListView5_ItemClick();
    void ListView5_MouseUp(int x, int y);
    void ListView5_DblClick();

private:
    void buildFields(QWidget* page);
    void buildDeliveries(QWidget* page);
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
