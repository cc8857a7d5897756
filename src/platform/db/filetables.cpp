#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include "platform/db/error.h"
#include "platform/db/files.h"
#include "platform/db/internal.h"
#include "platform/db/openfiles.h"

namespace db {

std::optional<QStringList> sqliteTableNames(const QString& path) {
    if (const int err = lookUpError(path)) throw fileError(err, path, FileStep::Read);
    if (!QFileInfo(path).isFile()) return std::nullopt;
    // Held while SQLite reads it, so that the descriptor its header was read through
    // stays open under any lock this process's connections hold on the file.
    const internal::HeldFile file(path);
    if (!file.isHeld()) throw fileError(file.openError(), path, FileStep::Read);
    const internal::FileShape shape = file.shape();
    if (shape == internal::FileShape::Empty || shape == internal::FileShape::NotSqlite) return std::nullopt;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &db,
                             SQLITE_OPEN_READONLY, nullptr);
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        // A look, not a save: another user's commit is waited for, a long change is not.
        sqlite3_busy_timeout(db, 1000);
        rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr);
    }
    while (rc == SQLITE_OK) {
        const int step = sqlite3_step(st);
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) {
            rc = step;
            break;
        }
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) {
        const Error e = internal::sqliteError(db, rc);
        internal::forgetRollbackCause(db);
        sqlite3_close_v2(db);
        throw e;
    }
    sqlite3_close(db);
    return tables;
}

}  // namespace db
