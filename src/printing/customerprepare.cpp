/*
 * Fills the work tables the customer reports print from. The customer sheet runs free items,
 * deliveries and subjects in turn for one customer, while the customer list needs free items
 * alone. The ending-lease list first copies its month's leases, deliveries and customers into
 * private tables and then builds its rows from those copies. Absent values become empty text or 0
 * on the way in, and nothing here catches an exception or commits, so the caller's transaction
 * decides what stays.
 */
#include "printing/customerprepare.h"

#include <QDate>

#include "common/worktables.h"
#include "platform/db/recordset.h"

namespace printing {

namespace {

using V = db::Value;

QString s(const char* t) { return QString::fromUtf8(t); }

// An absent text prints as an empty one.
V text(const V& v) { return V(v.isNull() ? QString() : v.toString()); }
// An absent or empty amount is 0.
V amount(const V& v) { return v.isNull() || v.toString().isEmpty() ? V(0) : v; }

// Both deliveries() and prepareEndingLeases() write this table, so a change to its columns
// concerns both, as well as the command in endingLeaseCommand that reads it by name.
const QString kDeliveries = s("３印刷納品");
const QString kSubjects = s("４印刷件名");

// Reads the customer's deliveries newest first and looks up one lease inside the loop for each.
// The rank counts up from 1, so three deliveries get 1, 2 and 3 with the newest at 1, and after
// the loop it equals the number of rows written.
void deliveries(db::Connection& cn, qint64 userId, qint64 originId) {
    db::Recordset rs, lease;
    rs.open(s("SELECT ユーザーID,納品識別ID,納入日,ﾒｰｶｰ,品名,型番,ｼﾘｱﾙ,定価,売値,仕切,備考,納品ID From 納品リスト "
              "Where 納品リスト.ユーザーID = ? AND 納品リスト.納品識別ID = ? ORDER BY 納品リスト.納入日 DESC, 納品リスト.納品ID"),
            cn, {V(static_cast<long long>(userId)), V(static_cast<long long>(originId))});
    int rank = 0;
    for (; !rs.eof(); rs.moveNext()) {
        common::WorkRow row = {
            {s("上部連結"), rs.field(s("ユーザーID"))}, {s("上部連結識別"), rs.field(s("納品識別ID"))},
            {s("順位"), V(++rank)},
            {s("納入日"), text(rs.field(s("納入日")))}, {s("ﾒｰｶｰ"), text(rs.field(s("ﾒｰｶｰ")))},
            {s("品名"), text(rs.field(s("品名")))}, {s("型番"), text(rs.field(s("型番")))},
            {s("ｼﾘｱﾙ"), text(rs.field(s("ｼﾘｱﾙ")))}, {s("定価"), amount(rs.field(s("定価")))},
            {s("売値"), amount(rs.field(s("売値")))}, {s("仕切"), amount(rs.field(s("仕切")))},
            {s("備考"), text(rs.field(s("備考")))}};
        // One lease per delivery, the same one every time: the lowest lease number.
        lease.open(s("SELECT * From リースリスト WHERE 納品ID = ? AND ﾘｰｽ識別ID = ? ORDER BY ﾘｰｽID"), cn,
                   {rs.field(s("納品ID")), rs.field(s("納品識別ID"))});
        // Tested once, because a delivery without a lease still gets all five lease columns, with
        // empty texts and a payment of 0.
        const bool has = !lease.eof();
        row.push_back({s("リース名"), has ? text(lease.field(s("ﾘｰｽ名"))) : V(QString())});
        row.push_back({s("開始日"), has ? text(lease.field(s("開始日"))) : V(QString())});
        row.push_back({s("終了日"), has ? text(lease.field(s("終了日"))) : V(QString())});
        row.push_back({s("月々支払"), has ? amount(lease.field(s("月々支払"))) : V(0)});
        row.push_back({s("備考2"), has ? text(lease.field(s("備考"))) : V(QString())});
        // The same recordset is opened again for the next delivery, so it is closed on every pass.
        lease.close();
        common::addWorkRow(cn, kDeliveries, row);
    }
    rs.close();
    // A rank still at 0 means the loop wrote nothing. The placeholder takes its keys from the
    // parameters, since there is no record to read them from, and carries its message in the 納入日
    // column.
    if (rank == 0)
        common::addWorkRow(cn, kDeliveries,
                           {{s("上部連結"), V(static_cast<long long>(userId))},
                            {s("上部連結識別"), V(static_cast<long long>(originId))},
                            {s("順位"), V(0)}, {s("納入日"), V(s("納品情報なし"))},
                            {s("ﾒｰｶｰ"), V(QString())}, {s("品名"), V(QString())}, {s("型番"), V(QString())},
                            {s("ｼﾘｱﾙ"), V(QString())}, {s("定価"), V(0)}, {s("売値"), V(0)}, {s("仕切"), V(0)},
                            {s("備考"), V(QString())}, {s("リース名"), V(QString())}, {s("開始日"), V(QString())},
                            {s("終了日"), V(QString())}, {s("月々支払"), V(0)}, {s("備考2"), V(QString())}});
    // Must follow the rows: the link goes on the highest rank, which is 3 for three deliveries and
    // the placeholder's 0 for none.
    common::linkLastRow(cn, kDeliveries, userId, originId);
}

// The order text is joined directly to the final 1 of the condition and is not a bound value, so
// it has to be complete SQL from the program itself. Unlike deliveries(), no rank is given and no
// placeholder is written when no subject qualifies. The left join keeps a subject whose customer
// is not found.
void subjects(db::Connection& cn, qint64 userId, qint64 originId, const QString& order) {
    db::Recordset rs;
    rs.open(s("SELECT 件名.* FROM 件名 LEFT JOIN ユーザー ON (件名.件名識別ID = ユーザー.ﾕｰｻﾞｰ識別ID) AND "
              "(件名.ﾕｰｻﾞｰID = ユーザー.ﾕｰｻﾞｰID) Where 件名.ユーザーID = ? AND 件名.件名識別ID = ? AND 件名.K印字 = 1") +
                order,
            cn, {V(static_cast<long long>(userId)), V(static_cast<long long>(originId))});
    for (; !rs.eof(); rs.moveNext()) {
        common::WorkRow row = {
            {s("上部連結"), rs.field(s("ユーザーID"))}, {s("上部連結識別"), rs.field(s("件名識別ID"))},
            {s("登録日"), text(rs.field(s("登録日")))}, {s("件名"), text(rs.field(s("件名")))},
            {s("備考"), text(rs.field(s("備考")))}, {s("判定"), text(rs.field(s("判定")))},
            {s("完了日"), text(rs.field(s("完了日")))},
            {s("下部連結"), rs.field(s("件名ID"))}, {s("下部連結識別"), rs.field(s("件名識別ID"))}};
        // 予定日 is left out of the row when it is empty, where the other texts are written as empty
        // ones.
        const QString planned = rs.field(s("予定日")).toString();
        if (!planned.isEmpty()) row.push_back({s("予定日"), V(planned)});
        common::addWorkRow(cn, kSubjects, row);
    }
    rs.close();
}

}  // namespace

// The condition arrives with one parenthesis open: " WHERE (Y印字 =1 " becomes " WHERE (Y印字 =1 )"
// here.
void prepareCustomerFreeItems(db::Connection& cn, const QString& condition) {
    common::addListFreeItems(cn, common::Side::Customer, condition + s(")"));
}

// 5 March 2024 gives "2024/03/". The month keeps its leading zero because the result is compared
// as text with the stored dates.
QString endingLeaseMonth(const QDate& today) { return today.toString(s("yyyy/MM/")); }

QStringList endingLeaseTables() { return {kDeliveries, s("リースリスト"), s("納品リスト"), s("ユーザー")}; }

void prepareEndingLeases(db::Connection& cn, const QString& month) {
    // "2024/03/" becomes "2024/03/%", which matches any day text that follows the month.
    const V ending(month + s("%"));
    // The leases ending in the month, each with its delivery and its customer, copied
    // from the file in pieces by the leases' own numbers: each lease once, with the
    // delivery and customer it has in that piece's read (a delivery or customer copied
    // again for a later lease is kept as the later read has it).
    const QString range = s(" WHERE リースリスト.終了日 LIKE ? AND リースリスト.ﾘｰｽ更新ID >= ? AND リースリスト.ﾘｰｽ更新ID < ?");
    // Each statement has three placeholders but just the month is passed here; the two number
    // bounds come from copyInPieces for each piece. The lower bound is included and the upper one
    // excluded, so a lease whose number is the border of two pieces falls in one of them.
    cn.copyInPieces(
        {{s("リースリスト"), s("SELECT リースリスト.* FROM リースリスト") + range + s(" ORDER BY リースリスト.ﾘｰｽ更新ID")},
         {s("納品リスト"), s("SELECT 納品リスト.* FROM 納品リスト INNER JOIN リースリスト ON (納品リスト.納品識別ID = "
                            "リースリスト.ﾘｰｽ識別ID) AND (納品リスト.納品ID = リースリスト.納品ID)") +
                              range},
         {s("ユーザー"), s("SELECT ユーザー.* FROM ユーザー INNER JOIN リースリスト ON (リースリスト.ﾘｰｽ識別ID = "
                          "ユーザー.ﾕｰｻﾞｰ識別ID) AND (リースリスト.ﾕｰｻﾞｰID = ユーザー.ﾕｰｻﾞｰID)") +
                            range}},
        {ending});
    // The rows, from the copies.
    db::Recordset rs;
    // The condition on 終了日 drops deliveries without a matching lease in spite of the left join. A
    // delivery with two different leases ending in the month gives two rows. Both tables have a
    // 備考, so the lease's is renamed 備考2.
    rs.open(s("SELECT DISTINCT 納品リスト.*, リースリスト.ﾘｰｽ名, リースリスト.開始日, リースリスト.終了日, "
              "リースリスト.月々支払, リースリスト.備考 AS 備考2 FROM 納品リスト LEFT JOIN リースリスト ON "
              "(納品リスト.納品識別ID = リースリスト.ﾘｰｽ識別ID) AND (納品リスト.納品ID = リースリスト.納品ID) "
              "WHERE リースリスト.終了日 LIKE ? ORDER BY リースリスト.終了日"),
            cn, {ending});
    // The two key columns are what endingLeaseCommand relates to a customer's ユーザーID and ユーザー識別ID;
    // a row with other keys would print under no customer or the wrong one.
    for (; !rs.eof(); rs.moveNext())
        common::addWorkRow(
            cn, kDeliveries,
            {{s("上部連結"), rs.field(s("ユーザーID"))}, {s("上部連結識別"), rs.field(s("納品識別ID"))},
             {s("納入日"), text(rs.field(s("納入日")))}, {s("ﾒｰｶｰ"), text(rs.field(s("ﾒｰｶｰ")))},
             {s("品名"), text(rs.field(s("品名")))}, {s("型番"), text(rs.field(s("型番")))},
             {s("ｼﾘｱﾙ"), text(rs.field(s("ｼﾘｱﾙ")))}, {s("定価"), amount(rs.field(s("定価")))},
             {s("売値"), amount(rs.field(s("売値")))}, {s("仕切"), amount(rs.field(s("仕切")))},
             {s("備考"), text(rs.field(s("備考")))}, {s("リース名"), text(rs.field(s("ﾘｰｽ名")))},
             {s("開始日"), text(rs.field(s("開始日")))}, {s("終了日"), text(rs.field(s("終了日")))},
             {s("月々支払"), amount(rs.field(s("月々支払")))}, {s("備考2"), text(rs.field(s("備考2")))}});
    rs.close();
}

// Hands the same pair of numbers to all three steps, so their rows share one customer. An
// exception in one step skips those after it.
void prepareCustomerSheet(db::Connection& cn, qint64 userId, qint64 originId, const QString& subjectOrder) {
    common::addRecordFreeItems(cn, common::Side::Customer, userId, originId);
    deliveries(cn, userId, originId);
    subjects(cn, userId, originId, subjectOrder);
}

}  // namespace printing
