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
            d.liveCopies << *name;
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

namespace {

std::atomic<int> asideCount{0};

// Renames the private copy `name` to a hidden name, returned (empty when it could
// not be renamed).
QString putAside(sqlite3* db, const QString& name) {
    const QString hidden = QStringLiteral("__varlo_dropped_%1").arg(++asideCount);
    const std::string rename = "ALTER TABLE temp." + coltypes::quoteName(name.toStdString()) + " RENAME TO " +
                               coltypes::quoteName(hidden.toStdString());
    return sqlite3_exec(db, rename.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? hidden : QString();
}

bool privateTableThere(sqlite3* db, const QString& name) {
    sqlite3_stmt* st = nullptr;
    bool there = false;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = ?1", -1, &st,
                           nullptr) == SQLITE_OK) {
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
        there = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return there;
}

bool dropPrivateTable(sqlite3* db, const QString& name) {
    const std::string sql = "DROP TABLE IF EXISTS temp." + coltypes::quoteName(name.toStdString());
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

void PrivateTables::dropAll() noexcept {
    Connection::Impl& d = *cn_.impl();
    if (!d.db) return;
    for (const QString& t : made_) {
        d.liveCopies.removeOne(t);
        // Inside a transaction the drop (or the rename) holds only if it is committed:
        // the copy stays listed, to be dropped again should a rollback bring it back.
        const bool inTransaction = !sqlite3_get_autocommit(d.db);
        if (dropPrivateTable(d.db, t)) {
            if (inTransaction) d.leftCopies.push_back({t, t});
            continue;
        }
        // SQLite refuses to drop a table while a statement of the connection is
        // stepping. Renaming is allowed then: the copy takes a hidden name, so the
        // file's table is seen again at once, and the copy is dropped once no
        // statement steps (at the connection's next statement, or with it). One that
        // cannot even be renamed still stands in for the file's table until then.
        const QString hidden = putAside(d.db, t);
        d.leftCopies.push_back({hidden.isEmpty() ? t : hidden, t});
    }
    made_.clear();
    d.invalidateSchema();
}

void Connection::Impl::dropLeftCopies() noexcept {
    if (!db || leftCopies.empty()) return;
    bool stepping = false;
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st && !stepping; st = sqlite3_next_stmt(db, st))
        stepping = sqlite3_stmt_busy(st);
    const bool outside = sqlite3_get_autocommit(db) != 0;
    bool changed = false;
    std::vector<LeftCopy> still;
    try {
        for (const LeftCopy& c : leftCopies) {
            bool gone = true;
            const auto clear = [&](const QString& name) {
                if (!privateTableThere(db, name)) return;
                if (!stepping) {
                    if (dropPrivateTable(db, name)) changed = true;
                    else gone = false;
                    return;
                }
                // While a statement steps, one back under its own name is put out of
                // the way at once, to be dropped at a later try.
                if (name == c.own) {
                    if (const QString hidden = putAside(db, name); !hidden.isEmpty()) {
                        still.push_back({hidden, c.own});
                        changed = true;
                        return;
                    }
                }
                gone = false;
            };
            // Under its own name (a rollback undid the drop or the rename), unless a
            // copy in use has that name now.
            if (!liveCopies.contains(c.own)) clear(c.own);
            if (c.name != c.own) clear(c.name);
            if (!gone || !outside) still.push_back(c);
        }
    } catch (...) {
        return;  // (no memory) the list stays as it was
    }
    leftCopies = std::move(still);
    if (changed) invalidateSchema();
}

}  // namespace db
