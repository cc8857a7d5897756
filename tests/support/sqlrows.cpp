/*
 * Steps a statement on the connection's own SQLite handle and flattens each row to text; the count
 * is parsed back from that text.
 */
#include "support/sqlrows.h"

#include <sqlite3.h>

#include "platform/db/connection.h"

namespace testsupport {

QStringList sqlRows(db::Connection& cn, const QString& sql) {
    QStringList out;
    sqlite3_stmt* st = nullptr;
    // A failed prepare leaves `st` null, so returning here leaks no statement.
    if (sqlite3_prepare_v2(cn.handle(), sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return {QStringLiteral("ERROR ") + QString::fromUtf8(sqlite3_errmsg(cn.handle()))};
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList cells;
        // Null is told apart by type first, since its text would otherwise read like an empty
        // string.
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            cells << (sqlite3_column_type(st, i) == SQLITE_NULL
                          ? QStringLiteral("<null>")
                          : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
        out << cells.join(QLatin1Char('|'));
    }
    sqlite3_finalize(st);
    return out;
}

// Needs a one-column query: "3" gives 3, but "3|x", "<null>", an ERROR line or no row gives 0.
int sqlCount(db::Connection& cn, const QString& sql) { return sqlRows(cn, sql).value(0).toInt(); }

}  // namespace testsupport
