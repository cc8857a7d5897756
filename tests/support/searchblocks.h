#pragma once
// The rows of a table's search text blocks (platform/db/searchblocks.h) as a file
// holds them, read and written with raw SQLite, for tests that damage them.
#include <QByteArray>
#include <QString>
#include <sqlite3.h>

#include <optional>
#include <vector>

#include "platform/db/searchblocks.h"

namespace testsupport {

struct BlockRow {
    qint64 b = 0, m = 0;
    QByteArray t, k;
    // Whether the database layer reads it as a block.
    bool readsAsBlock() const {
        db::internal::blocks::Block block;
        return block.read(b, std::uint64_t(m), t.isNull() ? nullptr : t.constData(), std::size_t(t.size()),
                          k.isNull() ? nullptr : k.constData(), std::size_t(k.size()));
    }
};

// The blocks of `table`'s search text, by number.
inline std::vector<BlockRow> blockRows(sqlite3* h, const QString& table) {
    std::vector<BlockRow> out;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("SELECT b, m, t, k FROM \"__varlo_search_%1\" ORDER BY b").arg(table).toUtf8();
    sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1),
                       QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 2)), sqlite3_column_bytes(st, 2)),
                       QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 3)), sqlite3_column_bytes(st, 3))});
    sqlite3_finalize(st);
    return out;
}

// Writes `row` over the block numbered `number` (its number too), or, without one, adds it.
inline void putBlockRow(sqlite3* h, const QString& table, const BlockRow& row, std::optional<qint64> number = {}) {
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = (number ? QStringLiteral("UPDATE \"__varlo_search_%1\" SET b = ?2, m = ?3, t = ?4, k = ?5 WHERE b = ?1")
                                   : QStringLiteral("INSERT INTO \"__varlo_search_%1\" (b, m, t, k) VALUES (?2, ?3, ?4, ?5)"))
                               .arg(table)
                               .toUtf8();
    sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    if (number) sqlite3_bind_int64(st, 1, *number);
    sqlite3_bind_int64(st, 2, row.b);
    sqlite3_bind_int64(st, 3, row.m);
    sqlite3_bind_blob(st, 4, row.t.constData(), int(row.t.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 5, row.k.constData(), int(row.k.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

}  // namespace testsupport
