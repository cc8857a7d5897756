#pragma once
// A fresh data file in a temporary folder, and raw SQLite helpers for tests.
#include <QMetaType>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/value.h"

Q_DECLARE_METATYPE(db::Value)

namespace dbtest {

inline const QString kPassword = QStringLiteral("shop-secret");

struct TempDb {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("test.mdb"));
    db::Connection cn;
    TempDb() { cn.create(path, kPassword); }
};

// One value of a raw SQLite query: "NULL", or the value as text.
inline QString scalar(sqlite3* h, const QString& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(h));
    QString out;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        out = sqlite3_column_type(st, 0) == SQLITE_NULL
                  ? QStringLiteral("NULL")
                  : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    else if (rc != SQLITE_DONE)
        out = QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_finalize(st);
    return out;
}

template <typename F>
db::ErrorKind errorKindOf(F&& f, QString* description = nullptr) {
    try {
        f();
    } catch (const db::Error& e) {
        if (description) *description = e.description();
        return e.kind();
    }
    return static_cast<db::ErrorKind>(-1);
}

}  // namespace dbtest
