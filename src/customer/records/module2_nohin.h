#pragma once
// The record procedures of deliveries (upknohin) and leases (upkrisu). Like the
// other record procedures they read and fill the dialogs' controls through each
// dialog's single instance, write on Module2::KyakuCn, and report their own
// failures; the add and update procedures return false after one.
#include <QString>

namespace Module2 {

// upknohin back to a new delivery: 納入日 today, texts empty, prices "0". The
// product search keeps its text and list.
void NohinEditClear();
// Inserts a 納品リスト row for the customer `customer` names (the parts of a customer
// or subject key: ID in part 2, origin in part 1).
bool NohinAdd(const QStringList& customer);
// Writes upknohin into the 納品リスト row `sql` selects.
bool NohinUpdate(const QString& sql);

// upkrisu back to a new lease: name and remark empty, both dates today, 月々支払 "0".
void RisuEditClear();
// Inserts a リースリスト row for the delivery `delivery` names (the parts of its key
// on the information window's deliveries page).
bool RisuAdd(const QStringList& delivery);
// Writes upkrisu into the リースリスト row `sql` selects.
bool RisuUpdate(const QString& sql);

}  // namespace Module2
