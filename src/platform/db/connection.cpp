#include "platform/db/connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <cstring>
#include <unistd.h>

#include <cstdio>

#include "platform/core/characters.h"
#include "platform/db/coltypes.h"
#include "platform/db/connection_impl.h"
#include "platform/db/files.h"
#include "platform/db/fold.h"
#include "platform/db/internal.h"
#include "platform/db/searchblocks.h"
#include "platform/db/searchtext.h"

namespace db {
namespace {

std::function<void()>& packedRowHook() {
    static std::function<void()> hook;
    return hook;
}

std::function<void()>& pieceEndHook() {
    static std::function<void()> hook;
    return hook;
}

std::function<int(const std::string&)>& transactionEndHook() {
    static std::function<int(const std::string&)> hook;
    return hook;
}

std::function<void()>& turnWaitHook() {
    static std::function<void()> hook;
    return hook;
}

// The turn of `file` (Connection::takeTurn): at once when nobody else has it, else
// through `shown`.
void takeTurnOf(internal::HeldFile& file, const Connection::WaitShown& shown) {
    if (file.takeTurn(false)) return;
    if (const auto& hook = turnWaitHook()) hook();
    const auto wait = [&file] { file.takeTurn(true); };
    if (shown) shown(wait);
    else wait();
}

constexpr const char* kMetaTable = "__varlo_meta";
constexpr int kBusyTimeoutMs = 5000;      // short lock waits of shared use never surface

void ensureSodium() {
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw Error(ErrorKind::Other, QStringLiteral("暗号ライブラリを初期化できません。"));
}

// The database password is checked against a salted hash kept in the file. The
// hash is deliberately cheap: the file itself is not encrypted, so the check only
// keeps the program from opening a file with the wrong password, and opening a
// file must stay quick.
std::string hashPassword(const QString& password) {
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN) != 0)
        throw Error(ErrorKind::Other, QStringLiteral("パスワードを記録できません。"));
    return out;
}

bool verifyPassword(const std::string& hash, const QString& password) {
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(hash.c_str(), pw.constData(),
                                    static_cast<unsigned long long>(pw.size())) == 0;
}

// SQLite's count of the memory it holds takes one lock for the whole process on
// every allocation: searches that read a file in parts on several threads would
// queue on it. Nothing here asks for that count. (Set before SQLite starts; the
// call is refused, harmlessly, if it has started already.)
[[maybe_unused]] const bool memoryCountOff = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
}();

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) internal::throwSqlite(db, sqlite3_extended_errcode(db));
}

// A page cache sized for the file: a small file is held whole, a large one gets a
// bounded cache (the lists read keys first and rows by key, so they do not depend
// on holding the whole table). Pages are allocated only as they are read.
void configure(sqlite3* db, const QString& path) {
    constexpr qint64 kMinKb = 2 * 1024, kMaxKb = 64 * 1024;
    const qint64 fileKb = QFileInfo(path).size() / 1024 + 1024;
    const qint64 kb = std::clamp(fileKb, kMinKb, kMaxKb);
    const std::string sql = "PRAGMA cache_size=-" + std::to_string(kb);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

Error fileInUse(const QString& path) { return internal::fileInUseError(path); }

Error damaged(const QString& path) {
    return Error(ErrorKind::Damaged, internal::damagedText(QFileInfo(path).fileName()));
}

Error notDatabase(const QString& path) {
    return Error(ErrorKind::NotDatabase,
                 QStringLiteral("ファイル '%1' はこのプログラムのデータベースではありません。")
                     .arg(QFileInfo(path).fileName()));
}

}  // namespace

// ---- Statement -------------------------------------------------------------

Statement::Statement(sqlite3* db, const std::string& sql) : db_(db) {
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st_, &tail);
    if (rc != SQLITE_OK) {
        const Error e = internal::sqliteError(db, sqlite3_extended_errcode(db));
        sqlite3_finalize(st_);
        st_ = nullptr;
        throw e;
    }
    if (!st_) throw Error(ErrorKind::Syntax, QStringLiteral("SQL ステートメントが空です。"));
}

Statement::~Statement() {
    if (st_) sqlite3_finalize(st_);
}

void Statement::bind(const std::vector<Value>& params, const std::vector<QString>* columns) {
    const int n = sqlite3_bind_parameter_count(st_);
    if (static_cast<int>(params.size()) < n)
        throw Error(ErrorKind::Syntax,
                    QStringLiteral("パラメーターが足りません。%1 個のパラメーターが必要です。").arg(n));
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        bindValue(st_, i + 1, params[k], columns && k < columns->size() ? (*columns)[k] : QString());
    }
}

bool Statement::step() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw internal::sqliteError(db_, rc);
}

// ---- KeptStatement ---------------------------------------------------------

namespace {
// Statements a connection keeps prepared: enough for the levels of a report and the
// lists of a window, each read in one or two forms (every column, or a few).
constexpr std::size_t kKeptStatements = 24;
}  // namespace

KeptStatement::KeptStatement(Connection::Impl& cn, const std::string& sql) : cn_(cn) {
    Connection::Impl::Kept* free = nullptr;
    for (const auto& k : cn.statements)
        if (k->sql == sql) {
            free = k.get();
            break;
        }
    if (free && !free->inUse) {
        free->inUse = true;
        free->lastUse = ++cn.statementUses;
        st_ = free->st;
        kept_ = true;
        return;
    }
    Statement fresh(cn.db, sql);
    // (One of that text already in use: a read within a read uses its own.)
    if (free) {
        st_ = fresh.release();
        return;
    }
    if (cn.statements.size() >= kKeptStatements) {
        auto oldest = cn.statements.end();
        for (auto it = cn.statements.begin(); it != cn.statements.end(); ++it)
            if (!(*it)->inUse && (oldest == cn.statements.end() || (*it)->lastUse < (*oldest)->lastUse)) oldest = it;
        if (oldest != cn.statements.end()) {
            sqlite3_finalize((*oldest)->st);
            cn.statements.erase(oldest);
        }
    }
    auto k = std::make_unique<Connection::Impl::Kept>();
    k->sql = sql;
    k->st = st_ = fresh.release();
    k->inUse = true;
    k->lastUse = ++cn.statementUses;
    cn.statements.push_back(std::move(k));
    kept_ = true;
}

KeptStatement::~KeptStatement() {
    if (!kept_) {
        sqlite3_finalize(st_);
        return;
    }
    // Reset at once: a statement left stepping would hold the file's read lock.
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    for (const auto& k : cn_.statements)
        if (k->st == st_) k->inUse = false;
}

bool KeptStatement::step() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw internal::sqliteError(cn_.db, rc);
}

void Connection::Impl::finalizeStatements() noexcept {
    for (const auto& k : statements) sqlite3_finalize(k->st);
    statements.clear();
}

void bindValue(sqlite3_stmt* st, int index, const Value& v, const QString& column) {
    switch (v.type()) {
    case Value::Type::Null: sqlite3_bind_null(st, index); break;
    case Value::Type::Integer: sqlite3_bind_int64(st, index, std::get<std::int64_t>(v.raw())); break;
    case Value::Type::Real: sqlite3_bind_double(st, index, std::get<double>(v.raw())); break;
    case Value::Type::Text: {
        const QString& text = std::get<QString>(v.raw());
        // Its UTF-8 would hold a "?" in place of the half: refused, never changed.
        if (const qsizetype at = core::loneHalfAt(text))
            throw column.isEmpty() ? halfCharacterInParameter(index, at) : halfCharacterInField(column, at);
        const QByteArray t = text.toUtf8();
        sqlite3_bind_text(st, index, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case Value::Type::DateTime: {
        const QDateTime& t = std::get<QDateTime>(v.raw());
        if (!t.isValid()) {
            sqlite3_bind_null(st, index);
            break;
        }
        const QByteArray s = internal::storedDateTimeText(t);
        sqlite3_bind_text(st, index, s.constData(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

// ---- ends of transactions and savepoints (see internal.h) ------------------------

namespace internal {

int endTransaction(sqlite3* db, const std::string& sql) {
    if (const auto& hook = transactionEndHook())
        if (const int rc = hook(sql); rc != SQLITE_OK) return rc;
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    sqlite3_free(err);
    return rc == SQLITE_OK ? SQLITE_OK : sqlite3_extended_errcode(db);
}

bool rollBackAll(sqlite3* db) noexcept {
    if (sqlite3_get_autocommit(db)) return true;
    try {
        endTransaction(db, "ROLLBACK");
    } catch (...) {
    }
    return sqlite3_get_autocommit(db) != 0;
}

bool undoSavepoint(sqlite3* db, const std::string& name, bool began) noexcept {
    if (began) return rollBackAll(db);
    try {
        return endTransaction(db, "ROLLBACK TO " + name) == SQLITE_OK &&
               endTransaction(db, "RELEASE " + name) == SQLITE_OK;
    } catch (...) {
        return false;
    }
}

std::optional<Error> releaseSavepoint(sqlite3* db, const std::string& name, bool began, bool& undone) {
    undone = false;
    const int rc = endTransaction(db, "RELEASE " + name);
    // Released, a savepoint that began the transaction has ended it.
    if (rc == SQLITE_OK && (!began || sqlite3_get_autocommit(db))) return std::nullopt;
    Error failure = rc == SQLITE_OK ? Error(ErrorKind::Other, QStringLiteral("トランザクションを終了できませんでした。"))
                                    : sqliteError(db, rc);
    undone = undoSavepoint(db, name, began);
    return failure;
}

}  // namespace internal

namespace {
Error notEnded() { return Error(ErrorKind::Other, QStringLiteral("トランザクションを終了できませんでした。")); }
}  // namespace

void Connection::Impl::abandonTransaction(const Error& cause, int open) noexcept {
    // A rollback of SQLite's own came first: that failure is the cause.
    noticeLostTransaction();
    // Nothing of it is kept: a transaction SQLite left open after a failed end would
    // hold the lock and swallow every later write of this connection.
    const bool ended = internal::rollBackAll(db);
    // The caller's levels still open go on refusing, so that what they write next
    // never reaches the file on its own (in autocommit) without what came before.
    transDepth = open;
    if (open == 0 && ended) failure.reset();
    else if (!failure) failure = cause;
    invalidateSchema();
    schemaVersion = -1;
    dropLeftCopies();
}

void Connection::Impl::noticeLostTransaction() noexcept {
    if (!db || transDepth == 0 || failure || !sqlite3_get_autocommit(db)) return;
    // SQLite rolled the transaction back on its own, after a failure of one of its
    // statements (a full disk, an I/O error): the caller's levels are still open.
    failure = internal::rollbackCause(db).value_or(
        Error(ErrorKind::Other, QStringLiteral("エラーのため、トランザクションは取り消されました。")));
    invalidateSchema();
    schemaVersion = -1;
    dropLeftCopies();
}

void Connection::Impl::refuseIfFailed() {
    noticeLostTransaction();
    if (!failure) return;
    // With no level open only a rollback is owed: tried again now.
    if (transDepth == 0 && internal::rollBackAll(db)) {
        failure.reset();
        return;
    }
    throw *failure;
}

void Connection::Impl::keepSavepoint(const char* name, bool began) {
    bool undone = false;
    if (auto cause = internal::releaseSavepoint(db, name, began, undone)) {
        if (!undone && transDepth > 0) abandonTransaction(*cause, transDepth);
        invalidateSchema();
        throw failure ? *failure : *cause;
    }
}

void Connection::Impl::undoSavepoint(const char* name, bool began) noexcept {
    if (!internal::undoSavepoint(db, name, began) && transDepth > 0) abandonTransaction(notEnded(), transDepth);
    invalidateSchema();
}

bool isHiddenTable(const QString& name) {
    return name.startsWith(QLatin1String("__varlo"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

// ---- schema ----------------------------------------------------------------

void Connection::Impl::ensureOpen() const {
    if (!db) throw Error(ErrorKind::Closed, QStringLiteral("データベースが開かれていません。"));
}

void Connection::Impl::invalidateSchema() {
    schemaLoaded = false;
    tableByFolded.clear();
    tableInfo.clear();
    translations.clear();
    fileTranslations.clear();
}

void Connection::Impl::checkSchemaVersion() {
    Statement st(db, "PRAGMA schema_version");
    long long v = -1;
    if (st.step()) v = sqlite3_column_int64(st.get(), 0);
    if (v != schemaVersion) {
        invalidateSchema();
        schemaVersion = v;
    }
}

void Connection::Impl::loadSchema() const {
    if (schemaLoaded) return;
    tableByFolded.clear();
    tableInfo.clear();
    searchBlockDefs.clear();
    bool searchCatalogue = false;
    // A connection's private tables (privatetables.h) are found by name as well; one
    // that stands in for a table of the file has the file's spelling. (Without them
    // the temporary schema is left alone: reading it would open it.)
    const bool withPrivate = !liveCopies.isEmpty() || !leftCopies.empty();
    Statement st(db, withPrivate ? "SELECT name FROM main.sqlite_master WHERE type='table' "
                                   "UNION ALL SELECT name FROM temp.sqlite_master WHERE type='table'"
                                 : "SELECT name FROM main.sqlite_master WHERE type='table'");
    while (st.step()) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        if (name == QLatin1String("__varlo_search")) searchCatalogue = true;
        if (isHiddenTable(name)) continue;
        tableByFolded.insert(fold(name), name);
    }
    if (searchCatalogue) {
        // A search text counts only with its table and every one of its triggers (they
        // go with their table when it is dropped; one made again has rows the texts
        // do not describe).
        Statement s(db,
                    "SELECT c.tbl, c.def, (SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND "
                    "substr(name, 1, length(c.tbl) + 16) = '__varlo_search_' || c.tbl || '$'), "
                    "(SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '__varlo_stale_' || c.tbl) "
                    "FROM __varlo_search AS c "
                    "WHERE EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '__varlo_search_' || c.tbl)");
        while (s.step()) {
            const QString table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
            const QString def = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1)));
            const long long triggers = sqlite3_column_int64(s.get(), 2);
            const bool staleTable = sqlite3_column_int64(s.get(), 3) == 1;
            std::vector<SearchColumn> cols;
            QStringList kept;
            bool blocks = false;
            long long others = 0;
            for (const QString& line : def.split(QLatin1Char('\n'))) {
                const QStringList f = line.split(QLatin1Char('\t'));
                if (f.size() == 2 && f[0] == QLatin1String("kept") && kept.isEmpty()) {
                    kept = f[1].split(QLatin1Char(','));
                    continue;
                }
                // Blocks of the size this build reads, or a definition it does not know.
                if (f.size() == 3 && f[0] == QLatin1String("blocks") && !blocks &&
                    f[1] == QString::number(internal::blocks::kRows) &&
                    f[2] == QString::number(internal::blocks::kFormat)) {
                    blocks = true;
                    continue;
                }
                if (f.size() != 4) {
                    cols.clear();
                    break;
                }
                const bool other = !f[1].isEmpty();
                others += other ? 1 : 0;
                cols.push_back({other ? f[1] : table, f[0], other,
                                other ? f[2].split(QLatin1Char(',')) : QStringList(),
                                other ? f[3].split(QLatin1Char(',')) : QStringList()});
            }
            // (Texts a row each, from an earlier build, are made again in blocks on open.)
            if (cols.empty() || !blocks || !staleTable || triggers != searchTextTriggers(others)) continue;
            QStringList otherTables;
            for (const SearchColumn& c : cols)
                if (c.other && !otherTables.contains(c.table)) otherTables << c.table;
            searchBlockDefs.insert(table, {std::move(cols), kept, otherTables});
        }
    }
    schemaLoaded = true;
}

const Connection::Impl::TableInfo* Connection::Impl::info(const QString& schemaName) const {
    loadSchema();
    if (auto it = tableInfo.constFind(schemaName); it != tableInfo.constEnd()) return it->get();
    auto ti = std::make_shared<TableInfo>();
    ti->name = schemaName;
    Statement st(db, "SELECT name, type FROM pragma_table_info(?1)");
    const QByteArray n = schemaName.toUtf8();
    sqlite3_bind_text(st.get(), 1, n.constData(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
    while (st.step()) {
        const QString col = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        const char* type = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
        const QString key = fold(col);
        if (!ti->byFolded.contains(key)) ti->byFolded.insert(key, static_cast<int>(ti->columns.size()));
        ti->columns << col;
        ti->kinds.push_back(coltypes::kindOfDeclared(type ? type : ""));
        // The length as the file declares it ("TEXT(255)"): files made by older
        // versions may have other lengths than the templates.
        int length = 0;
        if (ti->kinds.back() == coltypes::Kind::Text && type) {
            const QString t = QString::fromUtf8(type);
            const qsizetype open = t.indexOf(QLatin1Char('(')), close = t.indexOf(QLatin1Char(')'));
            if (open > 0 && close > open) length = t.mid(open + 1, close - open - 1).trimmed().toInt();
        }
        ti->lengths.push_back(length);
    }
    Statement ix(db,
                 "SELECT ii.name FROM pragma_index_list(?1) AS il, pragma_index_info(il.name) AS ii "
                 "WHERE ii.seqno = 0 UNION SELECT name FROM pragma_table_info(?1) WHERE pk = 1 AND "
                 "upper(type) = 'INTEGER'");
    sqlite3_bind_text(ix.get(), 1, n.constData(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
    while (ix.step()) {
        const char* col = reinterpret_cast<const char*>(sqlite3_column_text(ix.get(), 0));
        if (col) ti->indexed << fold(QString::fromUtf8(col));
    }
    tableInfo.insert(schemaName, ti);
    return ti.get();
}

std::optional<QString> Connection::Impl::table(const QString& anySpelling) const {
    loadSchema();
    const auto it = tableByFolded.constFind(fold(anySpelling));
    if (it == tableByFolded.constEnd()) return std::nullopt;
    return *it;
}

std::optional<QString> Connection::Impl::column(const QString& tableName, const QString& anySpelling) const {
    const auto t = table(tableName);
    if (!t) return std::nullopt;
    const TableInfo* ti = info(*t);
    const auto it = ti->byFolded.constFind(fold(anySpelling));
    if (it == ti->byFolded.constEnd()) return std::nullopt;
    return ti->columns[*it];
}

QStringList Connection::Impl::columns(const QString& tableName) const {
    const auto t = table(tableName);
    if (!t) return {};
    return info(*t)->columns;
}

bool Connection::Impl::isTextColumn(const QString& tableName, const QString& col) const {
    const auto t = table(tableName);
    if (!t) return true;
    const TableInfo* ti = info(*t);
    const auto it = ti->byFolded.constFind(fold(col));
    if (it == ti->byFolded.constEnd()) return true;
    const coltypes::Kind k = ti->kinds[static_cast<size_t>(*it)];
    return k == coltypes::Kind::Text || k == coltypes::Kind::Memo || k == coltypes::Kind::Untyped;
}

bool Connection::Impl::isIndexed(const QString& tableName, const QString& col) const {
    const auto t = table(tableName);
    if (!t) return true;
    return info(*t)->indexed.contains(fold(col));
}

bool Connection::Impl::isDateColumn(const QString& tableName, const QString& col) const {
    const auto t = table(tableName);
    if (!t) return false;
    const TableInfo* ti = info(*t);
    const auto it = ti->byFolded.constFind(fold(col));
    return it != ti->byFolded.constEnd() && ti->kinds[static_cast<size_t>(*it)] == coltypes::Kind::DateTime;
}

namespace {
std::atomic<bool> searchTextsUsed{true};
std::atomic<int> searchTextsGeneration{0};
}  // namespace

void internal::setSearchTextsUsed(bool used) {
    searchTextsUsed = used;
    ++searchTextsGeneration;
}

const jet::SchemaLookup::SearchBlocks* Connection::Impl::searchBlocks(const QString& tableName) const {
    if (!searchTextsUsed) return nullptr;
    loadSchema();
    const auto it = searchBlockDefs.constFind(tableName);
    return it == searchBlockDefs.constEnd() ? nullptr : &*it;
}

std::shared_ptr<const jet::Translation> Connection::Impl::translation(const QString& jetSql, bool fileTables) {
    if (!leftCopies.empty()) dropLeftCopies();
    checkSchemaVersion();
    if (translationsSearchGeneration != searchTextsGeneration) {
        translations.clear();
        fileTranslations.clear();
        translationsSearchGeneration = searchTextsGeneration;
    }
    auto& kept = fileTables ? fileTranslations : translations;
    if (auto it = kept.constFind(jetSql); it != kept.constEnd()) return *it;
    auto tr = std::make_shared<const jet::Translation>(jet::translate(jetSql, *this, fileTables));
    if (!tr->changesSchema) kept.insert(jetSql, tr);
    return tr;
}

int Connection::Impl::selectInto(const jet::Translation& tr, const std::vector<Value>& params) {
    std::string create = "CREATE TABLE " + coltypes::quoteName(tr.intoTable.toStdString()) + " (";
    {
        Statement probe(db, tr.selectSql);
        const int n = sqlite3_column_count(probe.get());
        for (int i = 0; i < n; ++i) {
            const char* name = sqlite3_column_name(probe.get(), i);
            const char* decl = sqlite3_column_decltype(probe.get(), i);
            const std::string q = coltypes::quoteName(name ? name : "");
            const std::string d = decl ? decl : "";
            coltypes::Kind kind = coltypes::kindOfDeclared(d);
            if (kind == coltypes::Kind::AutoNumber) kind = coltypes::Kind::Long;
            int length = 0;
            if (const auto p = d.find('('); kind == coltypes::Kind::Text && p != std::string::npos)
                length = std::atoi(d.c_str() + p + 1);
            if (i) create += ", ";
            create += q + " " + coltypes::columnDefinition(kind, q, length);
        }
    }
    create += ")";
    const std::string insert =
        "INSERT INTO " + coltypes::quoteName(tr.intoTable.toStdString()) + " " + tr.selectSql;
    const bool began = sqlite3_get_autocommit(db) != 0;
    exec(db, "SAVEPOINT jet_select_into");
    int changed = 0;
    try {
        exec(db, create.c_str());
        Statement ins(db, insert);
        ins.bind(params);
        while (ins.step()) {
        }
        changed = sqlite3_changes(db);
    } catch (...) {
        undoSavepoint("jet_select_into", began);
        throw;
    }
    keepSavepoint("jet_select_into", began);
    invalidateSchema();
    return changed;
}

// ---- Use lock ------------------------------------------------------------------
// SQLite holds no lock while a connection sits idle, so on its own it cannot tell
// an exclusive opener that others have the file open. Every connection therefore
// holds an open-file-description lock on one byte far beyond anything SQLite
// touches: shared users a read lock, an exclusive user a write lock, through the
// one descriptor this process keeps of the file (openfiles.h), counted among the
// process's connections. The locks conflict across processes and, by that count,
// between connections of one process alike, and are released when the last user
// of the process closes (or the process dies).
namespace internal {
Error fileInUseError(const QString& path) {
    return Error(ErrorKind::FileInUse,
                 QStringLiteral("ファイル '%1' は既に使用されています。他のユーザーが排他モードで開いているか、"
                                "ロックされています。").arg(QFileInfo(path).fileName()));
}
}  // namespace internal

// ---- Connection ------------------------------------------------------------

Connection::Connection() : d_(std::make_unique<Impl>()) {}

Connection::~Connection() { close(); }

void Connection::open(const QString& path, const QString& password, Mode mode, const WaitShown& turn) {
    close();
    const QFileInfo fi(path);
    if (const int err = lookUpError(path)) throw fileError(err, path, FileStep::Read);
    if (!fi.isFile()) throw notDatabase(path);
    // The file as this process holds it (openfiles.h): its header is read and its use
    // lock taken through the one descriptor of it that stays open while anything of this
    // process has the file, so that no read of it ever closes a descriptor under SQLite's
    // locks (POSIX locks go with ANY descriptor of the file the process closes).
    internal::HeldFile file;
    bool notHeldExclusively = false;
    for (int attempt = 0;; ++attempt) {
        file = internal::HeldFile(path);
        if (!file.isHeld()) throw fileError(file.openError(), path, FileStep::Read);
        // Nothing is written to a file before it is known to be a database: SQLite
        // would give an empty file a header at the first write lock.
        switch (file.shape()) {
        case internal::FileShape::Empty:
        case internal::FileShape::NotSqlite: throw notDatabase(path);
        // A file that looks cut short is judged again below, under the read's lock: another
        // user's save may have grown it between the reads of its size and of its header.
        case internal::FileShape::Truncated:
        case internal::FileShape::Sqlite: break;
        }
        const internal::HeldFile::Use use = file.takeUse(mode == Mode::Exclusive);
        if (use == internal::HeldFile::Use::Refused) throw fileError(file.refusal(), path, FileStep::File);
        if (use == internal::HeldFile::Use::InUse) throw fileInUse(path);
        notHeldExclusively = mode == Mode::Shared && use == internal::HeldFile::Use::Taken;
        // The lock guards the file held: the name must still name it when SQLite opens it
        // (another user may have renamed or replaced it just before the lock was taken;
        // under the lock nobody does).
        if (file.isFileAt(path)) break;
        if (attempt == 2) throw fileInUse(path);
    }
    // Before the first read: a preparer's write, which holds the file's lock for as
    // long as it takes, is waited for here, not through the busy time-out.
    if (turn) takeTurnOf(file, turn);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        const int ext = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        if ((ext & 0xff) == SQLITE_CANTOPEN)
            if (const int err = lookUpError(path)) throw fileError(err, path, FileStep::Read);
        throw internal::sqliteError(nullptr, ext);
    }
    sqlite3_extended_result_codes(db, 1);
    internal::registerJetFunctions(db);
    configure(db, path);
    // The first read waits for the lock as a save does: another user saving, or making
    // search blocks again, holds it now and then. A file held exclusively is told by the
    // use lock at once, without waiting.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    try {
        if (mode == Mode::Exclusive) {
            // Take the write lock now and keep it: in exclusive locking mode it
            // is never released until the connection closes.
            if (const int rc = internal::holdExclusively(db, path); rc != SQLITE_OK) internal::throwSqlite(db, rc);
        }
        std::string hash;
        bool found = false;
        {
            Statement st(db, std::string("SELECT value FROM ") + kMetaTable + " WHERE key='password'");
            const bool row = st.step();
            // While the row is current the read holds the file's lock, so no save changes
            // the file's size or header meanwhile.
            if (file.shape() == internal::FileShape::Truncated)
                throw Error(ErrorKind::Damaged, QString());
            if (row) {
                const char* h = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
                if (h) {
                    hash = h;
                    found = true;
                }
            }
        }
        if (!found) throw Error(ErrorKind::NoSuchTable, QString());  // an SQLite file, not one of ours
        if (!verifyPassword(hash, password))
            throw Error(ErrorKind::WrongPassword,
                        QStringLiteral("データベースのパスワードが正しくありません。"));
    } catch (const Error& e) {
        sqlite3_close_v2(db);  // (before the file is let go)
        switch (e.kind()) {
        // Nobody holds the file exclusively when this shared use lock could be taken:
        // others kept it busy longer than a save waits, as a save is told.
        case ErrorKind::FileInUse:
            if (notHeldExclusively) throw;
            throw fileInUse(path);
        case ErrorKind::Damaged:
        // The header says SQLite, yet SQLite cannot read it: damaged, not foreign.
        case ErrorKind::NotDatabase: throw damaged(path);
        case ErrorKind::NoSuchTable: throw notDatabase(path);
        default: throw;
        }
    }
    d_->db = db;
    d_->file = std::move(file);
    d_->path = path;
    d_->mode = mode;
    d_->transDepth = 0;
    d_->schemaVersion = -1;
    d_->invalidateSchema();
    removeStaleTemporaries(fi.absolutePath());
    removeStaleBuilds(fi.absolutePath());
}

void Connection::create(const QString& path, const QString& password) {
    close();
    if (QFileInfo::exists(path))
        throw Error(ErrorKind::Other,
                    QStringLiteral("ファイル '%1' は既に存在します。").arg(QDir::toNativeSeparators(path)));
    sqlite3* db = nullptr;
    // Made owner-only (or for the group of a shared folder) before SQLite writes to it,
    // and held as every file of this process's connections is (openfiles.h).
    const bool made = createEmptyFile(path);
    internal::HeldFile file = made ? internal::HeldFile(path) : internal::HeldFile();
    const int rc = made && file.isHeld() ? sqlite3_open_v2(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr)
                        : SQLITE_CANTOPEN;
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        if (made) QFile::remove(path);
        throw Error(ErrorKind::Other,
                    QStringLiteral("ファイル '%1' を作成できません。").arg(QDir::toNativeSeparators(path)));
    }
    sqlite3_extended_result_codes(db, 1);
    internal::registerJetFunctions(db);
    configure(db, path);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    try {
        exec(db, "PRAGMA journal_mode=DELETE");
        exec(db, (std::string("CREATE TABLE ") + kMetaTable + " (key TEXT PRIMARY KEY, value TEXT)").c_str());
        Statement st(db, std::string("INSERT INTO ") + kMetaTable + " (key, value) VALUES ('password', ?1)");
        const std::string h = hashPassword(password);
        sqlite3_bind_text(st.get(), 1, h.c_str(), static_cast<int>(h.size()), SQLITE_TRANSIENT);
        st.step();
    } catch (...) {
        sqlite3_close_v2(db);
        QFile::remove(path);
        throw;
    }
    d_->db = db;
    d_->file = std::move(file);
    d_->path = path;
    d_->mode = Mode::Shared;
    d_->transDepth = 0;
    d_->schemaVersion = -1;
    d_->invalidateSchema();
}

bool Connection::isOpen() const { return d_->db != nullptr; }

void Connection::close() {
    if (!d_->db) return;
    d_->searchParts.reset();
    d_->invalidateSchema();
    d_->finalizeStatements();
    if (sqlite3_close(d_->db) != SQLITE_OK) {
        // A statement of it still unfinalized: SQLite closes the file only with that
        // statement, and keeps its locks till then. The descriptors stay open with them.
        sqlite3_close_v2(d_->db);
        d_->file.keepOpenForGood();
        for (auto& a : d_->attached) a.second.keepOpenForGood();
    }
    d_->db = nullptr;
    d_->attached.clear();
    d_->file.release();
    d_->transDepth = 0;
    d_->failure.reset();
    d_->liveCopies.clear();  // a connection's temporary tables end with it
    d_->leftCopies.clear();
}

const QString& Connection::path() const { return d_->path; }

void Connection::takeTurn(const WaitShown& shown) {
    d_->ensureOpen();
    takeTurnOf(d_->file, shown);
}

void Connection::dropTurn() noexcept { d_->file.dropTurn(); }

bool Connection::holdsTurn() const { return d_->db && d_->file.holdsTurn(); }

int Connection::execute(const QString& jetSql, const std::vector<Value>& params) {
    d_->ensureOpen();
    d_->refuseIfFailed();
    const auto tr = d_->translation(jetSql);
    if (tr->kind == jet::StatementKind::SelectInto) return d_->selectInto(*tr, params);
    int changed = 0;
    {
        Statement st(d_->db, tr->sql);
        st.bind(params, &tr->parameterColumns);
        while (st.step()) {
        }
        if (tr->kind == jet::StatementKind::Insert || tr->kind == jet::StatementKind::Update ||
            tr->kind == jet::StatementKind::Delete)
            changed = sqlite3_changes(d_->db);
    }
    if (tr->changesSchema) d_->invalidateSchema();
    return changed;
}

namespace {
// SQLite's own SQL as UTF-8. A half of a character in it would become a "?" there,
// stored in place of what was meant: refused, as a Jet statement's is.
std::string nativeSql(const QString& sql) {
    if (const qsizetype at = core::loneHalfAt(sql)) throw halfCharacterInSql(at);
    return sql.toStdString();
}
}  // namespace

int Connection::executeNative(const QString& sql, const std::vector<Value>& params) {
    d_->ensureOpen();
    d_->refuseIfFailed();
    if (!d_->leftCopies.empty()) d_->dropLeftCopies();
    const int before = sqlite3_total_changes(d_->db);
    {
        Statement st(d_->db, nativeSql(sql));
        st.bind(params);
        while (st.step()) {
        }
    }
    d_->invalidateSchema();
    return sqlite3_total_changes(d_->db) - before;
}

namespace {
Value columnValue(sqlite3_stmt* st, int col) {
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL: return Value();
    case SQLITE_INTEGER: return Value(static_cast<long long>(sqlite3_column_int64(st, col)));
    case SQLITE_FLOAT: return Value(sqlite3_column_double(st, col));
    default:
        return Value(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                       sqlite3_column_bytes(st, col)));
    }
}
}  // namespace

std::vector<std::vector<Value>> Connection::queryNative(const QString& sql, const std::vector<Value>& params) {
    d_->ensureOpen();
    d_->refuseIfFailed();
    if (!d_->leftCopies.empty()) d_->dropLeftCopies();
    Statement st(d_->db, nativeSql(sql));
    st.bind(params);
    std::vector<std::vector<Value>> out;
    const int n = sqlite3_column_count(st.get());
    while (st.step()) {
        std::vector<Value> row;
        row.reserve(size_t(n));
        for (int i = 0; i < n; ++i) row.push_back(columnValue(st.get(), i));
        out.push_back(std::move(row));
    }
    return out;
}

Value Connection::scalarNative(const QString& sql, const std::vector<Value>& params) {
    d_->ensureOpen();
    d_->refuseIfFailed();
    if (!d_->leftCopies.empty()) d_->dropLeftCopies();
    Statement st(d_->db, nativeSql(sql));
    st.bind(params);
    if (!st.step() || sqlite3_column_count(st.get()) == 0) return Value();
    return columnValue(st.get(), 0);
}

namespace {
bool plainAlias(const QString& alias) {
    if (alias.isEmpty()) return false;
    for (QChar c : alias)
        if (!(c.isLetter() && c.unicode() < 128) && c != QLatin1Char('_')) return false;
    return true;
}
}  // namespace

void Connection::attachReadOnly(const QString& path, const QString& alias) {
    d_->ensureOpen();
    d_->refuseIfFailed();
    if (!plainAlias(alias)) throw Error(ErrorKind::Syntax, QStringLiteral("接続名が正しくありません。"));
    if (const int err = lookUpError(path)) throw fileError(err, path, FileStep::Read);
    // A URI names the file and asks for read-only use; its path is percent-encoded,
    // so no character of it changes what the statement does.
    const QByteArray uri = "file:" + QFile::encodeName(QFileInfo(path).absoluteFilePath()).toPercentEncoding("/") +
                           "?mode=ro";
    // Held while attached, as the connection's own file is (openfiles.h).
    internal::HeldFile file(path);
    if (!file.isHeld()) throw fileError(file.openError(), path, FileStep::Read);
    Statement st(d_->db, ("ATTACH DATABASE ?1 AS " + alias.toStdString()));
    sqlite3_bind_text(st.get(), 1, uri.constData(), static_cast<int>(uri.size()), SQLITE_TRANSIENT);
    st.step();
    d_->attached.emplace_back(alias, std::move(file));
    d_->invalidateSchema();
}

void Connection::detach(const QString& alias) {
    d_->ensureOpen();
    d_->refuseIfFailed();
    if (!plainAlias(alias)) throw Error(ErrorKind::Syntax, QStringLiteral("接続名が正しくありません。"));
    exec(d_->db, ("DETACH DATABASE " + alias.toStdString()).c_str());
    d_->invalidateSchema();
    auto& a = d_->attached;
    a.erase(std::remove_if(a.begin(), a.end(),
                           [&](const auto& f) { return f.first.compare(alias, Qt::CaseInsensitive) == 0; }),
            a.end());
}

namespace {

Error notInOrder() { return Error(ErrorKind::Other, QStringLiteral("まとめて追加する行が順に並んでいません。")); }

// What a read in pieces does with what it reads (see readInPieces).
struct PieceWork {
    std::function<void()> row;                            // the select's current row
    std::function<void(long long from, long long to)> end;  // the piece's rows are read: [from, to)
    std::function<void()> undo;                           // after a failure
    double rowsShare = 1.0;  // of a piece's time, what its rows may take until a piece has shown it
};

// Reads a SELECT, in pieces or in one read: in pieces, its rows come ordered by the first
// column, a whole number, and its parameters `rangeParam` - 1 and `rangeParam` bound that
// column to a piece's range [from, to). Each piece (or the whole select) is one read of
// the file in a savepoint of its own: its read lock is taken at the first step and
// released with the savepoint (which commits what the piece wrote when there is no
// transaction around it). `work.row` runs for each row, `work.end` once the piece's rows
// are read, still within its read. A piece ends at the first change of the first column
// once it has read for internal::pieceTime() (give or take one value's rows), less the
// share of it `end` took in the last piece that read rows (`work.rowsShare` before), and
// the next piece's range is sized by the values the last one read in its time. (A range bounded on both sides also keeps SQLite from
// scanning a joined table whole at the start of every piece to build a filter for the
// join.) Rows out of that order are refused. On a failure the piece is undone,
// `work.undo` runs and the failure is thrown.
void readInPieces(Connection::Impl& d, Statement& select, int rangeParam, bool inPieces, const PieceWork& work) {
    using Clock = std::chrono::steady_clock;
    const auto pieceTime = internal::pieceTime();
    constexpr long long kLowest = std::numeric_limits<long long>::min(), kHighest = std::numeric_limits<long long>::max();
    long long from = kLowest, to = kHighest, span = 256;
    double rowsShare = work.rowsShare;  // of a piece's time, what its rows may take
    const auto saturatedAdd = [](long long a, long long b) { return a > kHighest - b ? kHighest : a + b; };
    const auto bindRange = [&] {
        to = saturatedAdd(from, span);
        sqlite3_bind_int64(select.get(), rangeParam - 1, from);
        sqlite3_bind_int64(select.get(), rangeParam, to);
    };
    if (inPieces) bindRange();
    for (bool more = true; more;) {
        const bool began = sqlite3_get_autocommit(d.db) != 0;
        exec(d.db, "SAVEPOINT jet_packed");
        try {
            const Clock::time_point start = Clock::now();
            const auto budget = std::chrono::duration_cast<Clock::duration>(pieceTime * rowsShare);
            long long first = from, key = from, cutAt = from;
            bool any = false, cut = false;
            while (select.step()) {
                if (const auto& hook = packedRowHook()) hook();
                if (inPieces) {
                    const long long now = sqlite3_column_int64(select.get(), 0);
                    if (now < key || now >= to) throw notInOrder();
                    if (any && now != key && Clock::now() - start >= budget) {
                        cut = true;
                        cutAt = now;
                        break;
                    }
                    if (!any) first = now;
                    key = now;
                    any = true;
                }
                work.row();
            }
            const Clock::time_point rowsRead = Clock::now();
            work.end(from, cut ? cutAt : to);
            sqlite3_reset(select.get());
            if (inPieces) {
                const Clock::time_point done = Clock::now();
                const double whole = std::chrono::duration<double>(done - start).count();
                if (any && whole > 0)
                    rowsShare = std::clamp(std::chrono::duration<double>(rowsRead - start).count() / whole, 0.1, 1.0);
                if (cut) {
                    span = std::max(1LL, cutAt - first);
                    from = cutAt;
                } else {
                    // Read whole in less than its time: the next range is wider. (A piece
                    // time of 0 ends a piece at every change of the value; the ranges still grow.)
                    const double took = pieceTime.count() > 0 ? std::chrono::duration<double>(done - start) / pieceTime
                                                              : 0.0;  // in piece times
                    const double grow = took < 0.5 ? std::min(8.0, 1.0 / took) : 1.0;
                    span = static_cast<double>(span) * grow >= static_cast<double>(kHighest)
                               ? kHighest
                               : static_cast<long long>(static_cast<double>(span) * grow);
                    from = to;
                }
            }
            more = inPieces && (cut || to != kHighest);
        } catch (...) {
            sqlite3_reset(select.get());
            d.undoSavepoint("jet_packed", began);
            work.undo();
            throw;
        }
        try {
            d.keepSavepoint("jet_packed", began);
        } catch (...) {
            work.undo();
            throw;
        }
        if (inPieces) internal::pieceEnded();
        if (more) bindRange();
    }
}

}  // namespace

int Connection::insertPacked(const Packing& packing, const QString& jetSelect, const std::vector<Value>& params) {
    d_->ensureOpen();
    d_->refuseIfFailed();
    const auto tr = d_->translation(jetSelect);
    if (tr->kind != jet::StatementKind::Select)
        throw Error(ErrorKind::Syntax, QStringLiteral("まとめて追加できるのは SELECT の行だけです。"));
    const auto table = d_->table(packing.table);
    if (!table) throw Error(ErrorKind::NoSuchTable, QStringLiteral("テーブル「%1」が見つかりません。").arg(packing.table));
    // In pieces, a piece that ends at an owner would lose the rows of the owners before
    // it that the query gives later: the query must give its rows in the order of the
    // owner's first column, which no piece could tell when it holds one owner only.
    if (packing.inPieces && !tr->orderedByFirstColumn) throw notInOrder();
    const auto column = [&](const QString& c) {
        const auto name = d_->column(*table, c);
        if (!name) throw Error(ErrorKind::NoSuchColumn, QStringLiteral("フィールド '%1' が見つかりません。").arg(c));
        return coltypes::quoteName(name->toStdString());
    };
    const int owners = static_cast<int>(packing.owner.size());
    const int slots = static_cast<int>(packing.slots.size());
    const int perSlot = slots ? static_cast<int>(packing.slots[0].size()) : 0;
    if (owners == 0 || slots == 0 || perSlot == 0)
        throw Error(ErrorKind::Syntax, QStringLiteral("まとめて追加する列がありません。"));
    std::string into, marks;
    const auto add = [&](const std::string& col) {
        into += (into.empty() ? "" : ",") + col;
        marks += (marks.empty() ? "?" : ",?") + std::to_string(std::count(marks.begin(), marks.end(), '?') + 1);
    };
    for (const QString& o : packing.owner) add(column(o));
    add(column(packing.rank));
    for (const QStringList& slot : packing.slots) {
        if (slot.size() != perSlot)
            throw Error(ErrorKind::Syntax, QStringLiteral("まとめて追加する列の数が合いません。"));
        for (const QString& c : slot) add(column(c));
    }

    // One pass over the query's rows (in pieces, one pass a piece); the rows are written
    // through one prepared statement, all of them or none.
    Statement select(d_->db, tr->sql);
    std::vector<Value> args = params;
    if (packing.inPieces) args.insert(args.end(), 2, Value(0));  // the piece's range, bound for each piece
    const int pieceParam = static_cast<int>(args.size());
    select.bind(args);
    if (sqlite3_column_count(select.get()) < owners + perSlot)
        throw Error(ErrorKind::Syntax, QStringLiteral("まとめて追加する列の数が合いません。"));
    const std::string quotedTable = coltypes::quoteName(table->toStdString());
    Statement insert(d_->db, "INSERT INTO " + quotedTable + " (" + into + ") VALUES (" + marks + ")");
    struct Held {  // a value kept past the step that read it
        sqlite3_value* v = nullptr;
        ~Held() { sqlite3_value_free(v); }
        void take(sqlite3_value* from) {
            sqlite3_value_free(v);
            v = sqlite3_value_dup(from);
        }
    };
    std::vector<Held> owner(static_cast<std::size_t>(owners));
    int filled = 0, rank = 0;
    // A slot's values are bound as their row is read (binding copies them); an absent
    // value and the slots left empty are written as empty texts.
    const int firstSlotParam = owners + 2;
    const auto bindSlotValue = [&](int index, sqlite3_value* v) {
        if (v && sqlite3_value_type(v) != SQLITE_NULL) sqlite3_bind_value(insert.get(), firstSlotParam + index, v);
        else sqlite3_bind_text(insert.get(), firstSlotParam + index, "", 0, SQLITE_STATIC);
    };
    const auto write = [&] {
        int at = 1;
        for (const Held& o : owner) sqlite3_bind_value(insert.get(), at++, o.v);
        sqlite3_bind_int64(insert.get(), at++, ++rank);
        for (int i = filled * perSlot; i < slots * perSlot; ++i) bindSlotValue(i, nullptr);
        insert.step();
        sqlite3_reset(insert.get());
        filled = 0;
    };
    const auto sameOwner = [&] {
        for (int i = 0; i < owners; ++i) {
            sqlite3_value* now = sqlite3_column_value(select.get(), i);
            sqlite3_value* was = owner[static_cast<std::size_t>(i)].v;
            const int type = sqlite3_value_type(now);
            if (type != sqlite3_value_type(was)) return false;
            if (type == SQLITE_INTEGER) {
                if (sqlite3_value_int64(now) != sqlite3_value_int64(was)) return false;
            } else if (type == SQLITE_FLOAT) {
                if (sqlite3_value_double(now) != sqlite3_value_double(was)) return false;
            } else if (type != SQLITE_NULL) {
                const void* a = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(now)) : sqlite3_value_blob(now);
                const void* b = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(was)) : sqlite3_value_blob(was);
                const int n = sqlite3_value_bytes(now);
                if (n != sqlite3_value_bytes(was) || (n > 0 && std::memcmp(a, b, static_cast<std::size_t>(n)) != 0))
                    return false;
            }
        }
        return true;
    };
    // Where the rows of earlier pieces begin, to remove them again on a failure.
    const Value before = packing.inPieces ? scalarNative(QString::fromStdString(
                                                "SELECT coalesce(max(rowid), 0) FROM " + quotedTable))
                                          : Value();
    readInPieces(*d_, select, pieceParam, packing.inPieces,
                 {[&] {
                      if (filled > 0 && !sameOwner()) write();
                      if (filled == 0)
                          for (int i = 0; i < owners; ++i)
                              owner[static_cast<std::size_t>(i)].take(sqlite3_column_value(select.get(), i));
                      for (int k = 0; k < perSlot; ++k)
                          bindSlotValue(filled * perSlot + k, sqlite3_column_value(select.get(), owners + k));
                      if (++filled == slots) write();
                  },
                  [&](long long, long long) {
                      if (filled > 0) write();  // the owner's rows end with the piece
                  },
                  [&] {
                      // The rows of the pieces written before the failure.
                      if (!packing.inPieces) return;
                      const std::string undo =
                          "DELETE FROM " + quotedTable + " WHERE rowid > " + std::to_string(before.toInt());
                      sqlite3_exec(d_->db, undo.c_str(), nullptr, nullptr, nullptr);
                  }});
    return rank;
}

int Connection::copyInPieces(const std::vector<PieceCopy>& copies, const std::vector<Value>& params) {
    d_->ensureOpen();
    d_->refuseIfFailed();
    if (copies.empty()) throw Error(ErrorKind::Syntax, QStringLiteral("写す行がありません。"));
    // Each copy: its select over the file's own tables, and the insert of its rows into
    // the private table, which replaces a row of the same key.
    struct Copy {
        Statement select, insert;
        int columns = 0;
    };
    std::vector<std::unique_ptr<Copy>> made;
    std::vector<Value> args = params;
    args.insert(args.end(), 2, Value(0));  // the piece's range, bound for each piece
    const int pieceParam = static_cast<int>(args.size());
    for (const PieceCopy& c : copies) {
        const auto tr = d_->translation(c.select, true);
        if (tr->kind != jet::StatementKind::Select)
            throw Error(ErrorKind::Syntax, QStringLiteral("まとめて追加できるのは SELECT の行だけです。"));
        if (made.empty() && !tr->orderedByFirstColumn) throw notInOrder();
        const auto table = d_->table(c.table);
        if (!table || !d_->liveCopies.contains(*table))
            throw Error(ErrorKind::NoSuchTable, QStringLiteral("テーブル「%1」が見つかりません。").arg(c.table));
        const QStringList columns = d_->columns(*table);
        const int n = static_cast<int>(columns.size());
        Statement select(d_->db, tr->sql);
        // The select gives the table's columns first, in order.
        bool same = sqlite3_column_count(select.get()) >= n;
        std::string into, marks;
        for (int i = 0; same && i < n; ++i) {
            same = QString::fromUtf8(sqlite3_column_name(select.get(), i)) == columns[i];
            into += (i ? "," : "") + coltypes::quoteName(columns[i].toStdString());
            marks += (i ? ",?" : "?") + std::to_string(i + 1);
        }
        if (!same) throw Error(ErrorKind::Syntax, QStringLiteral("まとめて追加する列の数が合いません。"));
        auto copy = std::make_unique<Copy>(Copy{std::move(select),
                                                Statement(d_->db, "INSERT OR REPLACE INTO temp." +
                                                                      coltypes::quoteName(table->toStdString()) + " (" +
                                                                      into + ") VALUES (" + marks + ")"),
                                                n});
        copy->select.bind(args);
        made.push_back(std::move(copy));
    }
    const auto copyRow = [](Copy& c) {
        for (int i = 0; i < c.columns; ++i) sqlite3_bind_value(c.insert.get(), i + 1, sqlite3_column_value(c.select.get(), i));
        c.insert.step();
        sqlite3_reset(c.insert.get());
    };
    Copy& lead = *made.front();
    int rows = 0;
    readInPieces(*d_, lead.select, pieceParam, true,
                 {[&] {
                      copyRow(lead);
                      ++rows;
                  },
                  [&](long long from, long long to) {
                      // In the piece's read: the rows that go with the lead's rows of its range.
                      for (std::size_t k = 1; k < made.size(); ++k) {
                          Copy& c = *made[k];
                          sqlite3_bind_int64(c.select.get(), pieceParam - 1, from);
                          sqlite3_bind_int64(c.select.get(), pieceParam, to);
                          try {
                              while (c.select.step()) copyRow(c);
                          } catch (...) {
                              sqlite3_reset(c.select.get());
                              throw;
                          }
                          sqlite3_reset(c.select.get());
                      }
                  },
                  [] {},
                  // (Each copy's rows take about as long as the lead's, at first.)
                  1.0 / static_cast<double>(made.size())});
    return rows;
}

namespace internal {
void pieceEnded() {
    if (const auto& hook = pieceEndHook()) hook();
}
}  // namespace internal

namespace testing {
void setPackedRowHook(std::function<void()> hook) { packedRowHook() = std::move(hook); }
void setPieceEndHook(std::function<void()> hook) { pieceEndHook() = std::move(hook); }
void setTransactionEndHook(std::function<int(const std::string&)> hook) { transactionEndHook() = std::move(hook); }
void setTurnWaitHook(std::function<void()> hook) { turnWaitHook() = std::move(hook); }
}  // namespace testing

namespace {
Error notInTransaction() {
    return Error(ErrorKind::Other, QStringLiteral("トランザクションが開始されていません。"));
}
}  // namespace

void Connection::beginTrans() {
    d_->ensureOpen();
    d_->refuseIfFailed();
    if (d_->transDepth == 0) {
        exec(d_->db, "BEGIN IMMEDIATE");
        internal::forgetRollbackCause(d_->db);
    } else {
        exec(d_->db, ("SAVEPOINT jet_trans_" + std::to_string(d_->transDepth)).c_str());
    }
    ++d_->transDepth;
}

// A level that cannot be committed takes the whole transaction with it: rolled back,
// and the failure reported (a commit that failed is never taken for one that held).
// The outer levels still open refuse every statement and commit with that failure
// until the outermost is ended (see Impl::failure).
void Connection::commitTrans() {
    d_->ensureOpen();
    d_->noticeLostTransaction();
    if (d_->failure) {
        const Error failure = *d_->failure;
        // The level ends with the refusal, as with any commit that failed.
        if (d_->transDepth > 0) --d_->transDepth;
        if (d_->transDepth == 0 && internal::rollBackAll(d_->db)) d_->failure.reset();
        throw failure;
    }
    if (d_->transDepth == 0) throw notInTransaction();
    const std::string end = d_->transDepth == 1 ? std::string("COMMIT")
                                                : "RELEASE jet_trans_" + std::to_string(d_->transDepth - 1);
    if (const int rc = internal::endTransaction(d_->db, end); rc != SQLITE_OK) {
        const Error failure = internal::sqliteError(d_->db, rc);
        d_->abandonTransaction(failure, d_->transDepth - 1);
        throw d_->failure ? *d_->failure : failure;
    }
    if (--d_->transDepth == 0) {
        if (!sqlite3_get_autocommit(d_->db)) {  // a COMMIT that left a transaction open
            d_->abandonTransaction(notEnded(), 0);
            throw notEnded();
        }
        d_->dropLeftCopies();
    }
}

// An inner level that cannot be rolled back alone is rolled back with the whole.
// After a failure ended the transaction (see commitTrans) an inner level ends quietly,
// and the outermost level's rollback makes the connection usable again.
void Connection::rollbackTrans() {
    d_->ensureOpen();
    d_->noticeLostTransaction();
    std::optional<Error> failure;
    if (d_->failure) {
        if (d_->transDepth > 1) {
            --d_->transDepth;
            return;
        }
        d_->abandonTransaction(*d_->failure, 0);
        failure = d_->failure;  // a rollback that failed even now: tried again before the next statement
    } else if (d_->transDepth == 0) {
        throw notInTransaction();
    } else if (d_->transDepth == 1) {
        if (const int rc = internal::endTransaction(d_->db, "ROLLBACK"); rc != SQLITE_OK)
            failure = internal::sqliteError(d_->db, rc);
        d_->abandonTransaction(failure ? *failure : notEnded(), 0);  // (nothing left to roll back)
    } else {
        const std::string n = "jet_trans_" + std::to_string(d_->transDepth - 1);
        int rc = internal::endTransaction(d_->db, "ROLLBACK TO " + n);
        if (rc == SQLITE_OK) rc = internal::endTransaction(d_->db, "RELEASE " + n);
        if (rc != SQLITE_OK) {
            failure = internal::sqliteError(d_->db, rc);
            d_->abandonTransaction(*failure, d_->transDepth - 1);
        } else {
            --d_->transDepth;
        }
    }
    // A rolled back schema change leaves the cached schema behind, and a private copy
    // dropped since (privatetables.h) is back.
    d_->invalidateSchema();
    d_->schemaVersion = -1;
    d_->dropLeftCopies();
    if (failure) throw *failure;
}

bool Connection::inTransaction() const {
    if (!d_->db || d_->transDepth == 0) return false;
    // A transaction a failure ended is still the caller's to roll back.
    d_->noticeLostTransaction();
    return true;
}

long long Connection::othersChangeCount() const {
    d_->ensureOpen();
    Statement st(d_->db, "PRAGMA data_version");
    st.step();
    return sqlite3_column_int64(st.get(), 0);
}

std::int64_t Connection::lastInsertId() const {
    d_->ensureOpen();
    return sqlite3_last_insert_rowid(d_->db);
}

QStringList Connection::tableNames() const {
    d_->ensureOpen();
    d_->loadSchema();
    QStringList out;
    Statement st(d_->db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid");
    while (st.step()) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        if (!isHiddenTable(name)) out << name;
    }
    return out;
}

QStringList Connection::indexNames() const {
    d_->ensureOpen();
    QStringList out;
    Statement st(d_->db, "SELECT name, tbl_name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY rowid");
    while (st.step())
        if (!isHiddenTable(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)))))
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    return out;
}

QStringList Connection::columnNames(const QString& table) const {
    d_->ensureOpen();
    return d_->columns(table);
}

int Connection::textLength(const QString& table, const QString& column) const {
    d_->ensureOpen();
    const auto t = d_->table(table);
    if (!t) return 0;
    const Impl::TableInfo* ti = d_->info(*t);
    const auto it = ti->byFolded.constFind(fold(column));
    return it == ti->byFolded.constEnd() ? 0 : ti->lengths[static_cast<size_t>(*it)];
}

bool Connection::hasTable(const QString& name) const {
    d_->ensureOpen();
    return d_->table(name).has_value();
}

bool Connection::hasColumn(const QString& table, const QString& column) const {
    d_->ensureOpen();
    return d_->column(table, column).has_value();
}

void Connection::compactInto(const QString& targetPath) {
    d_->ensureOpen();
    d_->refuseIfFailed();
    // An empty file made beforehand (with the permissions it must have) is filled.
    if (QFileInfo::exists(targetPath) && QFileInfo(targetPath).size() > 0)
        throw Error(ErrorKind::Other,
                    QStringLiteral("ファイル '%1' は既に存在します。").arg(QDir::toNativeSeparators(targetPath)));
    // An empty file made beforehand is held while SQLite writes it (openfiles.h).
    const internal::HeldFile target = QFileInfo::exists(targetPath) ? internal::HeldFile(targetPath) : internal::HeldFile();
    Statement st(d_->db, "VACUUM INTO ?1");
    const QByteArray t = QFile::encodeName(targetPath);
    sqlite3_bind_text(st.get(), 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    try {
        st.step();
    } catch (...) {
        QFile::remove(targetPath);
        throw;
    }
}

sqlite3* Connection::handle() const { return d_->db; }

namespace internal {
NoBusyWait::NoBusyWait(sqlite3* db) : db_(db) {
    if (!db_) return;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA busy_timeout", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        wait_ = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_busy_timeout(db_, 0);
}

NoBusyWait::~NoBusyWait() {
    if (db_) sqlite3_busy_timeout(db_, wait_);
}
}  // namespace internal

NoLockWait::NoLockWait(Connection& cn) : wait_(std::make_unique<internal::NoBusyWait>(cn.handle())) {}

NoLockWait::~NoLockWait() = default;

}  // namespace db
