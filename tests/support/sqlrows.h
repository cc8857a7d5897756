#pragma once
// Reading a data file's rows straight from SQLite in tests, apart from the
// program's own recordsets: every row of a query as one text, cells joined by
// "|", Null as "<null>"; a query that fails gives one line "ERROR <reason>".
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace testsupport {

QStringList sqlRows(db::Connection& cn, const QString& sql);
// The first cell of the first row as a number (a count).
int sqlCount(db::Connection& cn, const QString& sql);

}  // namespace testsupport
