#pragma once
// Filling the print work tables of a data file. A print prepares its rows in
// copies of the tables private to the side's connection (printing/printrun.h) and
// reads them from there; the rows of one level hang below the level above through
// the link columns, and the next level hangs below the level's highest-ranked row.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "common/sides.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"

namespace common {

// One work row: its columns and their values, by name.
using WorkRow = std::vector<std::pair<QString, db::Value>>;

// Adds one row to a work table; a text value is stored exactly as given.
void addWorkRow(db::Connection& cn, const QString& table, const WorkRow& row);

// Sets 下部連結 and 下部連結識別 of the row with the highest 順位 (ranks compare as
// numbers). Does nothing when the table holds no row.
void linkLastRow(db::Connection& cn, const QString& table, qint64 lower, qint64 lowerId);

// One record's free items marked for printing (印字表示 'する') that hold a content row
// for it, in the items' order, three to a row in ２印刷自由項目内容 (or the placeholder
// "項目なし"); the row with the highest 順位 is linked to the record, so the next level
// of the report hangs below the last free-item row. The record is a customer
// (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID) or a repair (修理ID, 修理識別ID).
void addRecordFreeItems(db::Connection& cn, Side side, qint64 id, qint64 origin);

// Every free item holding a content of the records a list selects, whether marked for
// printing or not, three to a row, a new row for each record, no link. `where` is the
// list's WHERE clause over the side's record table (ユーザー or 修理) and 項目内容. With no
// content at all, a placeholder owned by record 0, which no listed record shows. The
// file is read in pieces of records, each a short read of its own: another user's save
// never waits for the whole list, and each record's items come from one read.
void addListFreeItems(db::Connection& cn, Side side, const QString& where);

// Deletes every row of the tables ("DELETE FROM <table>").
void emptyWorkTables(db::Connection& cn, const QStringList& tables);

// The customer file's work tables a customer sheet fills.
QStringList customerWorkTables();
// The repair file's work tables a repair report starts empty.
QStringList repairReportWorkTables();
// The repair file's two caption tables: one fixed row each, which a repair report
// starts from and overwrites.
QStringList repairLabelTables();

}  // namespace common
