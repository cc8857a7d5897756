#pragma once
// The preparations of the customer reports: they fill the print work tables
// (common/worktables.h) straight from the data tables, in the caller's transaction.
// Every failure is thrown to the print's one handler (printrun.h).
#include <QDate>
#include <QString>
#include <QStringList>

#include "platform/db/connection.h"

namespace printing {

// The customer sheet of the customer (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID): its free items marked for
// printing three to a row (or "項目なし"), its deliveries newest first each with its
// lease (or "納品情報なし"), and its subjects marked for printing in the subject list's
// order (subjectOrder: the list's ORDER BY with its tie-break). Each level that leads
// on is linked on its highest-ranked row.
void prepareCustomerSheet(db::Connection& cn, qint64 userId, qint64 originId, const QString& subjectOrder);

// The free items of every customer the customer list's condition selects (its text
// opens with " WHERE (" and is closed here), all items holding a content, three to a
// row; no row links on. With none, a placeholder no listed customer shows.
void prepareCustomerFreeItems(db::Connection& cn, const QString& condition);

// "yyyy/MM/" of the day: the month the ending-lease list is about, taken once per print.
QString endingLeaseMonth(const QDate& today);

// The tables the ending-lease list reads, made private to its print (printrun.h): its
// work table ３印刷納品, and リースリスト, 納品リスト and ユーザー, which its preparation
// fills with the file's rows the list prints.
QStringList endingLeaseTables();

// One ３印刷納品 row per delivery and lease whose 終了日 lies in the month ("yyyy/MM/"),
// by end date, keyed to the customer; no rank, no link. The leases, their deliveries
// and their customers are first copied into the private tables (endingLeaseTables)
// from the file, in pieces, each a short read (db::Connection::copyInPieces): another
// user's save never waits for the whole month, and every row of the list, the
// customers it prints under (the list's command reads the same tables) included, comes
// from those copies.
void prepareEndingLeases(db::Connection& cn, const QString& month);

}  // namespace printing
