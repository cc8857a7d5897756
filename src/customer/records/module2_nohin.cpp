/*
 * Clears the delivery and lease dialogs and writes their contents to the customer database. Each
 * kind has one field writer used by both add and update; an add first sets the ID columns that tie
 * the new row to its customer or delivery, while an update leaves those columns alone. A missing
 * connection is reported and ends the call with false before any row is touched.
 */
#include "customer/records/module2_nohin.h"

#include "common/datacore.h"
#include "common/recordeditor.h"
#include "customer/records/editorparts.h"
#include "customer/records/module2_edit.h"
#include "customer/records/nohinopen.h"
#include "customer/records/upknohin.h"
#include "customer/records/upkrisu.h"
#include "platform/db/recordset.h"
#include "shell/module1.h"

namespace Module2 {

namespace {
const QString kStamp = QStringLiteral("更新日時");

// The customer connection for a procedure that reports its own failures: null
// (after the message) when no customer file is open.
db::Connection* connectionReported() {
    try {
        return &editorConnection();
    } catch (const std::exception& e) {
        common::reportError(e);
        return nullptr;
    }
}

// Passes the box's text on unconverted, prices included.
db::Value textValue(const QLineEdit* e) { return db::Value(e->text()); }
}  // namespace

// ============================================================== deliveries

void NohinEditClear() {
    upknohin& f = upknohin::instance();
    f.DTPicker3->setValue(QDate::currentDate());
    for (QLineEdit* e : {f.nohin1, f.nohin2, f.nohin3, f.nohin4, f.nohin8}) e->clear();
    for (QLineEdit* e : {f.nohin5, f.nohin6, f.nohin7}) e->setText(QStringLiteral("0"));
}

namespace {
// Matches the row callback's signature, so NohinUpdate passes it directly. A column added here is
// saved by both add and update.
void writeDeliveryFields(db::Recordset& rs) {
    const upknohin& f = upknohin::instance();
    rs.setField(QStringLiteral("納入日"), db::Value(f.DTPicker3->storedText()));
    rs.setField(QStringLiteral("ﾒｰｶｰ"), textValue(f.nohin1));
    rs.setField(QStringLiteral("品名"), textValue(f.nohin2));
    rs.setField(QStringLiteral("型番"), textValue(f.nohin3));
    rs.setField(QStringLiteral("ｼﾘｱﾙ"), textValue(f.nohin4));
    rs.setField(QStringLiteral("定価"), textValue(f.nohin5));
    rs.setField(QStringLiteral("売値"), textValue(f.nohin6));
    rs.setField(QStringLiteral("仕切"), textValue(f.nohin7));
    rs.setField(QStringLiteral("備考"), textValue(f.nohin8));
    // Each save renews the stamp, on an add as well as on an update.
    rs.setField(kStamp, db::Value(db::nowStamp()));
}
}  // namespace

bool NohinAdd(const QStringList& customer) {
    db::Connection* cn = connectionReported();
    if (!cn) return false;
    // Customer parts 12, 0, 45 give the row 納品識別ID 0 and ﾕｰｻﾞｰID 45. The false asks for no
    // transaction.
    return common::writeNewRow(*cn, QStringLiteral("納品リスト"), false, [&](db::Recordset& rs) {
        rs.setField(QStringLiteral("納品識別ID"), db::Value(customer.value(1)));
        rs.setField(QStringLiteral("ﾕｰｻﾞｰID"), db::Value(customer.value(2)));
        writeDeliveryFields(rs);
    });
}

bool NohinUpdate(const QString& sql) {
    db::Connection* cn = connectionReported();
    if (!cn) return false;
    // `sql` alone chooses the row, and since no ID column is written the delivery stays with its
    // customer.
    return common::writeRow(*cn, sql, false, writeDeliveryFields);
}

// ============================================================== leases

void RisuEditClear() {
    upkrisu& f = upkrisu::instance();
    f.risu1->clear();
    f.DTPicker4->setValue(QDate::currentDate());
    f.DTPicker5->setValue(QDate::currentDate());
    f.risu2->setText(QStringLiteral("0"));
    f.risu3->clear();
}

namespace {
// Leaves out the link to the delivery, which RisuAdd sets once, so an update can't move a lease to
// another delivery.
void writeLeaseFields(db::Recordset& rs) {
    const upkrisu& f = upkrisu::instance();
    rs.setField(QStringLiteral("ﾘｰｽ名"), textValue(f.risu1));
    rs.setField(QStringLiteral("開始日"), db::Value(f.DTPicker4->storedText()));
    rs.setField(QStringLiteral("終了日"), db::Value(f.DTPicker5->storedText()));
    rs.setField(QStringLiteral("月々支払"), textValue(f.risu2));
    rs.setField(QStringLiteral("備考"), textValue(f.risu3));
    rs.setField(kStamp, db::Value(db::nowStamp()));
}
}  // namespace

bool RisuAdd(const QStringList& delivery) {
    db::Connection* cn = connectionReported();
    if (!cn) return false;
    // The shared KeyParts now name the delivery, and they keep doing so even when the insert below
    // fails. Without a connection they are left as they were.
    Module1::KeyParts = delivery;
    return common::writeNewRow(*cn, QStringLiteral("リースリスト"), false, [&](db::Recordset& rs) {
        // A delivery key 31-0-45-8 gives the lease origin 0, delivery 8 and customer 45. Part 0,
        // the delivery's update ID, is not stored because it identifies the delivery's row and not
        // the lease.
        rs.setField(QStringLiteral("ﾘｰｽ識別ID"), db::Value(delivery.value(1)));
        rs.setField(QStringLiteral("納品ID"), db::Value(delivery.value(3)));
        rs.setField(QStringLiteral("ﾕｰｻﾞｰID"), db::Value(delivery.value(2)));
        writeLeaseFields(rs);
    });
}

bool RisuUpdate(const QString& sql) {
    db::Connection* cn = connectionReported();
    if (!cn) return false;
    return common::writeRow(*cn, sql, false, writeLeaseFields);
}

}  // namespace Module2
