#pragma once
// The customer look-up "顧客名検索" of the repair editor: searches the customer
// file open in the customer window by the reading of the display name, lists the
// customers found and, for the customer clicked, its deliveries. A double click
// (or Enter) copies a customer's names, telephones and addresses, or a delivery's maker,
// article, model and serial, into the repair editor. It writes to no database.
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

class upcsearch1 : public ui::FormOf<upcsearch1> {
    Q_OBJECT
public:
    upcsearch1();

    QLineEdit* Text18;        // the reading searched for
    QPushButton* Command6;    // "検索"
    ui::ListView* ListView3;  // customers
    ui::ListView* ListView4;  // the clicked customer's deliveries
    QPushButton* Command3;    // "閉じる"

    void Command6_Click();
    void ListView3_ItemClick();
    void ListView3_DblClick();
    void ListView4_DblClick();

protected:
    void Form_Load() override;

private:
    void takeCustomer();  // the selected customer's fields into the repair editor
    void takeDelivery();  // the selected delivery's fields into the repair editor
    QPoint lastUp_;  // the last mouse-up over either list, twips
};
