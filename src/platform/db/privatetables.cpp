#include "platform/db/privatetables.h"

#include <sqlite3.h>

#include <atomic>

#include "platform/db/coltypes.h"
#include "platform/db/connection_impl.h"
#include "platform/db/fold.h"
#include "platform/db/internal.h"

namespace db {
namespace {

void exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) internal::throwSqlite(db, sqlite3_extended_errcode(db));
}

// The file's own definition of a table (main schema), as SQLite keeps it.
std::string fileDefinition(sqlite3* db, const QString& table) {
    Statement st(db, "SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ?1");
    const QByteArray n = table.toUtf8();
    sqlite3_bind_text(st.get(), 1, n.constData(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
    if (!st.step()) return {};
    const char* sql = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
    return sql ? sql : "";
}

Error noSuchTable(const QString& name) {
    return Error(ErrorKind::NoSuchTable,
                 QStringLiteral("テーブル「%1」が見つかりません。").arg(name));
}

}  // namespace

PrivateTables::PrivateTables(Connection& cn, const QStringList& tables, const QStringList& withRows) : cn_(cn) {
    Connection::Impl& d = *cn.impl();
    d.ensureOpen();
    d.dropLeftCopies();
    QStringList rowsOf;
    for (const QString& t : withRows) rowsOf << fold(t);
    try {
        for (const QString& wanted : tables) {
            const auto name = d.table(wanted);
            const std::string definition = name ? fileDefinition(d.db, *name) : std::string();
            // SQLite keeps every definition as "CREATE TABLE name (...)".
            static const std::string kCreate = "CREATE TABLE ";
            if (definition.compare(0, kCreate.size(), kCreate) != 0) throw noSuchTable(wanted);
            const std::string quoted = coltypes::quoteName(name->toStdString());
            // A copy left by a connection that failed to drop it holds nothing of use.
            exec(d.db, "DROP TABLE IF EXISTS temp." + quoted);
            exec(d.db, "CREATE TEMP TABLE " + definition.substr(kCreate.size()));
            made_ << *name;
            ++d.privateTables;
            d.invalidateSchema();
            if (rowsOf.contains(fold(*name)))
                exec(d.db, "INSERT INTO temp." + quoted + " SELECT * FROM main." + quoted);
        }
    } catch (...) {
        dropAll();
        throw;
    }
}

PrivateTables::~PrivateTables() { dropAll(); }

void PrivateTables::dropAll() noexcept {
    Connection::Impl& d = *cn_.impl();
    if (!d.db) return;
    for (const QString& t : made_) {
        const std::string quoted = coltypes::quoteName(t.toStdString());
        if (sqlite3_exec(d.db, ("DROP TABLE IF EXISTS temp." + quoted).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            // SQLite refuses to drop a table while a statement of the connection is
            // stepping. Renaming is allowed then: the copy takes a hidden name, so the
            // file's table is seen again at once, and the copy is dropped once no
            // statement steps (at the connection's next statement, or with it).
            static std::atomic<int> aside{0};
            const QString hidden = QStringLiteral("__varlo_dropped_%1").arg(++aside);
            const std::string rename = "ALTER TABLE temp." + quoted + " RENAME TO " +
                                       coltypes::quoteName(hidden.toStdString());
            const bool renamed = sqlite3_exec(d.db, rename.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
            d.leftCopies << (renamed ? hidden : t);
            // One that cannot even be renamed still stands in for the file's table.
            if (!renamed) continue;
        }
        --d.privateTables;
    }
    made_.clear();
    d.invalidateSchema();
}

void Connection::Impl::dropLeftCopies() noexcept {
    if (!db) return;
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
        if (sqlite3_stmt_busy(st)) return;  // the drop would be refused again
    QStringList still;
    for (const QString& t : leftCopies) {
        const std::string sql = "DROP TABLE IF EXISTS temp." + coltypes::quoteName(t.toStdString());
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) still << t;
        else if (!isHiddenTable(t)) --privateTables;
    }
    leftCopies = still;
    invalidateSchema();
}

}  // namespace db
