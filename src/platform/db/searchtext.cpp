#include "platform/db/searchtext.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <thread>

#include "platform/db/coltypes.h"
#include "platform/db/connection.h"
#include "platform/db/connection_impl.h"
#include "platform/db/error.h"
#include "platform/db/internal.h"
#include "platform/db/keysort.h"
#include "platform/db/searchblocks.h"
#include "platform/db/transaction.h"

namespace db {
namespace blocks = internal::blocks;
namespace {

std::string q(const QString& name) { return coltypes::quoteName(name.toStdString()); }

QString schemaColumn(Connection& cn, const QString& table, const QString& column) {
    const auto c = cn.impl()->column(table, column);
    if (!c) throw Error(ErrorKind::NoSuchColumn, QStringLiteral("列「%1.%2」が見つかりません。").arg(table, column));
    return *c;
}

// The definition in schema spellings, and as the catalogue records it.
struct Resolved {
    QString table;
    std::vector<SearchTextPart> parts;
    QStringList kept;
    QString text;
    // A part from another table: a row whose text is Null may have one there (see
    // packBlocks).
    bool fromOthers() const { return !others().empty(); }
    // The parts that are the first from their other table: a block keeps the rowid of
    // that table's row beside each text (after the kept values), so that a search
    // joining the table need not look the row up.
    std::vector<const SearchTextPart*> others() const {
        std::vector<const SearchTextPart*> out;
        QStringList seen;
        for (const SearchTextPart& p : parts)
            if (!p.from.isEmpty() && !seen.contains(p.from)) {
                seen << p.from;
                out.push_back(&p);
            }
        return out;
    }
};

Resolved resolve(Connection& cn, const SearchTextDef& def) {
    Resolved r;
    const auto t = cn.impl()->table(def.table);
    if (!t) throw Error(ErrorKind::NoSuchTable, QStringLiteral("テーブル「%1」が見つかりません。").arg(def.table));
    r.table = *t;
    QStringList lines;
    for (const SearchTextPart& p : def.parts) {
        SearchTextPart x;
        if (p.from.isEmpty()) {
            x.column = schemaColumn(cn, r.table, p.column);
        } else {
            const auto f = cn.impl()->table(p.from);
            if (!f) throw Error(ErrorKind::NoSuchTable, QStringLiteral("テーブル「%1」が見つかりません。").arg(p.from));
            x.from = *f;
            x.column = schemaColumn(cn, x.from, p.column);
            for (const QString& k : p.keys) x.keys << schemaColumn(cn, r.table, k);
            for (const QString& k : p.fromKeys) x.fromKeys << schemaColumn(cn, x.from, k);
            if (x.keys.isEmpty() || x.keys.size() != x.fromKeys.size())
                throw Error(ErrorKind::Other, QStringLiteral("検索文字列の定義が正しくありません。"));
        }
        lines << QStringList{x.column, x.from, x.keys.join(QLatin1Char(',')), x.fromKeys.join(QLatin1Char(','))}.join(
                     QLatin1Char('\t'));
        r.parts.push_back(std::move(x));
    }
    for (const QString& k : def.kept) r.kept << schemaColumn(cn, r.table, k);
    // A line of two fields, which a reader of only the parts takes for a definition
    // it does not know (and so searches by the columns).
    if (!r.kept.isEmpty()) lines << QStringLiteral("kept\t") + r.kept.join(QLatin1Char(','));
    // The same: a reader that knows no blocks, or blocks of another form, takes it for
    // a definition it does not know, and one that knows texts a row each (or blocks of
    // another form) makes them again.
    lines << QStringLiteral("blocks\t%1\t%2").arg(blocks::kRows).arg(blocks::kFormat);
    r.text = lines.join(QLatin1Char('\n'));
    return r;
}

std::string textTable(const QString& table) { return q(QStringLiteral("__varlo_search_") + table); }
std::string staleTable(const QString& table) { return q(QStringLiteral("__varlo_stale_") + table); }
QString triggerPrefix(const QString& table) { return QStringLiteral("__varlo_search_") + table + QStringLiteral("$"); }

// The search text of the row `row` ("NEW", "OLD" or the quoted table): Null when a
// value from another table has not exactly one row to come from.
std::string textOf(const Resolved& r, const std::string& row) {
    std::string s = "jet_search_text(", only;
    for (size_t i = 0; i < r.parts.size(); ++i) {
        const SearchTextPart& p = r.parts[i];
        if (i) s += ", ";
        if (p.from.isEmpty()) {
            s += row + "." + q(p.column);
            continue;
        }
        std::string where;
        for (int k = 0; k < p.keys.size(); ++k)
            where += (k ? " AND " : "") + q(p.from) + "." + q(p.fromKeys[k]) + " = " + row + "." + q(p.keys[k]);
        s += "(SELECT " + q(p.from) + "." + q(p.column) + " FROM " + q(p.from) + " WHERE " + where + " LIMIT 1)";
        only += (only.empty() ? "" : " AND ") + std::string("(SELECT count(*) FROM (SELECT 1 FROM ") + q(p.from) +
                " WHERE " + where + " LIMIT 2)) = 1";
    }
    s += ")";
    return only.empty() ? s : "CASE WHEN " + only + " THEN " + s + " END";
}

// The kept values of the row `row`: its kept columns, then the rowids of the other
// tables' rows its text takes values from.
std::string keptValues(const Resolved& r, const std::string& row) {
    std::string s;
    for (const QString& k : r.kept) s += ", " + row + "." + q(k);
    for (const SearchTextPart* p : r.others()) {
        std::string where;
        for (int k = 0; k < p->keys.size(); ++k)
            where += (k ? " AND " : "") + q(p->from) + "." + q(p->fromKeys[k]) + " = " + row + "." + q(p->keys[k]);
        s += ", (SELECT " + q(p->from) + ".rowid FROM " + q(p->from) + " WHERE " + where + " LIMIT 1)";
    }
    return s;
}

void exec(Connection& cn, const std::string& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(cn.handle(), sql.c_str(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) internal::throwSqlite(cn.handle(), rc);
}

// The longest sleep of SQLite's busy handler between two looks at a lock.
constexpr std::chrono::milliseconds kLongestBusySleep{100};

std::function<void()>& blockHook() {
    static std::function<void()> hook;
    return hook;
}

long long count(Connection& cn, const std::string& sql) {
    Statement st(cn.handle(), sql);
    return st.step() ? sqlite3_column_int64(st.get(), 0) : 0;
}

// Makes again the blocks of the rows whose rowids lie in [lo, hi] (whole blocks),
// reading their texts and kept values from the table itself; `eachBlock` runs after
// each block is written.
void packBlocks(Connection& cn, const Resolved& r, std::int64_t lo, std::int64_t hi,
                const std::function<void()>& eachBlock = {}) {
    const std::string table = q(r.table);
    Statement rows(cn.handle(), "SELECT rowid, " + textOf(r, table) + keptValues(r, table) + " FROM " + table +
                                    " WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid");
    sqlite3_bind_int64(rows.get(), 1, lo);
    sqlite3_bind_int64(rows.get(), 2, hi);
    Statement put(cn.handle(), "INSERT OR REPLACE INTO " + textTable(r.table) + " (b, m, t, k) VALUES (?1, ?2, ?3, ?4)");
    Statement stale(cn.handle(), "INSERT OR IGNORE INTO " + staleTable(r.table) + " (b) VALUES (?1)");
    const int keptCount = static_cast<int>(r.kept.size() + r.others().size());
    blocks::BlockWriter block;
    // A row whose text takes a value from another table has none where that table has
    // no row or several rows for it: a search then reads the columns of each joined
    // row, so its block stays stale.
    bool irregular = false;
    // Every block holding a row is written, also one whose rows have no text, so that
    // a block missing where rows are is told from one that has no rows.
    const auto flush = [&] {
        if (irregular) {
            sqlite3_bind_int64(stale.get(), 1, block.number);
            stale.step();
            sqlite3_reset(stale.get());
        } else {
            block.finish();
            sqlite3_bind_int64(put.get(), 1, block.number);
            sqlite3_bind_int64(put.get(), 2, static_cast<std::int64_t>(block.mask));
            sqlite3_bind_blob(put.get(), 3, block.t.data(), static_cast<int>(block.t.size()), SQLITE_STATIC);
            sqlite3_bind_blob(put.get(), 4, block.k.data(), static_cast<int>(block.k.size()), SQLITE_STATIC);
            put.step();
            sqlite3_reset(put.get());
        }
        irregular = false;
        if (eachBlock) eachBlock();
    };
    const bool fromOthers = r.fromOthers();
    bool any = false;
    std::string& kept = block.kept;
    while (rows.step()) {
        sqlite3_stmt* st = rows.get();
        const std::int64_t id = sqlite3_column_int64(st, 0);
        if (!any || blocks::blockOf(id) != block.number) {
            if (any) flush();
            block.start(blocks::blockOf(id), keptCount);
            any = true;
        }
        // A row without a text of its own columns is found by no Like (Like on Null
        // is Null).
        if (sqlite3_column_type(st, 1) == SQLITE_NULL) {
            irregular = irregular || fromOthers;
            continue;
        }
        if (!block.addText(id, std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                                static_cast<std::size_t>(sqlite3_column_bytes(st, 1)))))
            throw Error(ErrorKind::Other, QStringLiteral("検索用の文字列が長すぎます。"));
        for (int k = 0; k < keptCount; ++k) {
            const int col = 2 + k;
            switch (sqlite3_column_type(st, col)) {
            case SQLITE_NULL: blocks::appendKept(kept, blocks::kNull, id, 0, 0, nullptr, 0); break;
            case SQLITE_INTEGER:
                blocks::appendKept(kept, blocks::kInt, id, sqlite3_column_int64(st, col), 0, nullptr, 0);
                break;
            case SQLITE_FLOAT: blocks::appendKept(kept, blocks::kReal, id, 0, sqlite3_column_double(st, col), nullptr, 0); break;
            case SQLITE_TEXT:
                blocks::appendKept(kept, blocks::kText, id, 0, 0, reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                   static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
                break;
            default:
                blocks::appendKept(kept, blocks::kBlob, id, 0, 0, static_cast<const char*>(sqlite3_column_blob(st, col)),
                                   static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
                break;
            }
        }
    }
    if (any) flush();
}

QString catalogueText(Connection& cn, const QString& table) {
    if (count(cn, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '__varlo_search'") == 0)
        return {};
    Statement st(cn.handle(), "SELECT def FROM __varlo_search WHERE tbl = ?1");
    const QByteArray t = table.toUtf8();
    sqlite3_bind_text(st.get(), 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    if (!st.step()) return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
}

// The table's INTEGER PRIMARY KEY (its rowid under a name); empty when it has none.
QString rowidColumn(Connection& cn, const QString& table) {
    Statement pk(cn.handle(), "SELECT name, upper(type), (SELECT count(*) FROM pragma_table_info(?1) WHERE pk > 0) "
                              "FROM pragma_table_info(?1) WHERE pk = 1");
    const QByteArray t = table.toUtf8();
    sqlite3_bind_text(pk.get(), 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    if (!pk.step() || sqlite3_column_int64(pk.get(), 2) != 1) return {};
    if (std::string(reinterpret_cast<const char*>(sqlite3_column_text(pk.get(), 1))) != "INTEGER") return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(pk.get(), 0)));
}

// The definition in the catalogue: the texts are there as it says.
void record(Connection& cn, const Resolved& r) {
    Statement st(cn.handle(), "INSERT OR REPLACE INTO __varlo_search (tbl, def) VALUES (?1, ?2)");
    const QByteArray t = r.table.toUtf8(), d = r.text.toUtf8();
    sqlite3_bind_text(st.get(), 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st.get(), 2, d.constData(), static_cast<int>(d.size()), SQLITE_TRANSIENT);
    st.step();
}

// The blocks of a table's texts, the stale table, and the triggers that mark a block
// stale when a row of it is added, changed (in a column its text or kept values come
// from) or removed. Marking is all a write does: the texts are folded when the blocks
// are made again (refreshSearchBlocks), and until then a search reads those rows
// from the table. Inside the caller's transaction.
void makeBlocks(Connection& cn, const Resolved& r) {
    const std::string table = q(r.table), texts = textTable(r.table), stale = staleTable(r.table);
    const QString prefix = triggerPrefix(r.table);
    auto trigger = [&](const QString& name) { return q(prefix + name); };
    // b as an INTEGER PRIMARY KEY: a block is found by its number without an index.
    exec(cn, "CREATE TABLE " + texts + " (b INTEGER PRIMARY KEY, m INTEGER, t BLOB, k BLOB)");
    // The blocks' numbers without reading the blocks (the open's check reads them all).
    exec(cn, "CREATE INDEX " + q(QStringLiteral("__varlo_search_") + r.table + QStringLiteral("$numbers")) + " ON " +
                 texts + " (m)");
    exec(cn, "CREATE TABLE " + stale + " (b INTEGER PRIMARY KEY)");
    // The row's own columns, the keys that find the other rows, the kept columns and
    // the rowid.
    QStringList watched;
    for (const SearchTextPart& p : r.parts) {
        if (p.from.isEmpty()) watched << p.column;
        watched << p.keys;
    }
    watched << r.kept;
    watched << rowidColumn(cn, r.table);
    watched.removeDuplicates();
    const auto list = [](const QStringList& columns) {
        std::string of;
        for (const QString& c : columns) of += (of.empty() ? "" : ", ") + q(c);
        return of;
    };
    const std::string shift = std::to_string(blocks::kShift);
    auto mark = [&](const char* row) {
        return "INSERT OR IGNORE INTO " + stale + " (b) VALUES (" + row + ".rowid >> " + shift + ");";
    };
    exec(cn, "CREATE TRIGGER " + trigger(QStringLiteral("insert")) + " AFTER INSERT ON " + table + " BEGIN " +
                 mark("NEW") + " END");
    exec(cn, "CREATE TRIGGER " + trigger(QStringLiteral("update")) + " AFTER UPDATE OF " + list(watched) + " ON " +
                 table + " BEGIN " + mark("OLD") + " " + mark("NEW") + " END");
    exec(cn, "CREATE TRIGGER " + trigger(QStringLiteral("delete")) + " AFTER DELETE ON " + table + " BEGIN " +
                 mark("OLD") + " END");
    // The other rows a text takes a value from: when one of them is added, changed or
    // removed, the blocks of the rows it belongs to are stale.
    int n = 0;
    for (const SearchTextPart& p : r.parts) {
        if (p.from.isEmpty()) continue;
        ++n;
        auto markTheirs = [&](const char* row) {
            std::string where;
            for (int i = 0; i < p.keys.size(); ++i)
                where += (i ? " AND " : "") + table + "." + q(p.keys[i]) + " = " + row + "." + q(p.fromKeys[i]);
            return "INSERT OR IGNORE INTO " + stale + " (b) SELECT " + table + ".rowid >> " + shift + " FROM " + table +
                   " WHERE " + where + ";";
        };
        QStringList fromWatched = p.fromKeys;
        fromWatched << p.column;
        if (const QString rowid = rowidColumn(cn, p.from); !rowid.isEmpty()) fromWatched << rowid;
        fromWatched.removeDuplicates();
        const std::string from = q(p.from);
        exec(cn, "CREATE TRIGGER " + trigger(QStringLiteral("from%1insert").arg(n)) + " AFTER INSERT ON " + from +
                     " BEGIN " + markTheirs("NEW") + " END");
        exec(cn, "CREATE TRIGGER " + trigger(QStringLiteral("from%1update").arg(n)) + " AFTER UPDATE OF " +
                     list(fromWatched) + " ON " + from + " BEGIN " + markTheirs("OLD") + " " + markTheirs("NEW") + " END");
        exec(cn, "CREATE TRIGGER " + trigger(QStringLiteral("from%1delete").arg(n)) + " AFTER DELETE ON " + from +
                     " BEGIN " + markTheirs("OLD") + " END");
    }
    packBlocks(cn, r, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), blockHook());
    record(cn, r);
}

}  // namespace

bool hasSearchText(Connection& cn, const SearchTextDef& def) {
    const Resolved r = resolve(cn, def);
    if (catalogueText(cn, r.table) != r.text) return false;
    // Triggers go with their table when it is dropped: without all of them the texts
    // may be out of date (the same check as Connection::Impl::loadSchema's).
    Statement st(cn.handle(), "SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1), "
                              "(SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND substr(name, 1, ?3) = ?2), "
                              "(SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?4)");
    const QByteArray t = (QStringLiteral("__varlo_search_") + r.table).toUtf8();
    const QByteArray stale = (QStringLiteral("__varlo_stale_") + r.table).toUtf8();
    sqlite3_bind_text(st.get(), 4, stale.constData(), static_cast<int>(stale.size()), SQLITE_TRANSIENT);
    const QString prefix = triggerPrefix(r.table);
    const QByteArray g = prefix.toUtf8();
    sqlite3_bind_text(st.get(), 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st.get(), 2, g.constData(), static_cast<int>(g.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st.get(), 3, static_cast<int>(prefix.size()));
    if (!st.step()) return false;
    long long others = 0;
    for (const SearchTextPart& p : r.parts) others += p.from.isEmpty() ? 0 : 1;
    return sqlite3_column_int64(st.get(), 0) == 1 && sqlite3_column_int64(st.get(), 1) == searchTextTriggers(others) &&
           sqlite3_column_int64(st.get(), 2) == 1;
}

bool searchTextPossible(Connection& cn, const SearchTextDef& def) {
    const auto t = cn.impl()->table(def.table);
    return t && !rowidColumn(cn, *t).isEmpty();
}

void makeSearchText(Connection& cn, const SearchTextDef& def) {
    const Resolved r = resolve(cn, def);
    // The texts share the rows' rowids: only a table whose rowid is a column of its
    // own keeps them when the file is compacted.
    if (rowidColumn(cn, r.table).isEmpty())
        throw Error(ErrorKind::Other, QStringLiteral("テーブル「%1」には検索用の文字列を作れません。").arg(r.table));
    const std::string texts = textTable(r.table);
    const QString prefix = triggerPrefix(r.table);
    Transaction trans(cn);
    {
        // What an earlier definition left.
        std::vector<std::string> old;
        Statement st(cn.handle(), "SELECT name FROM sqlite_master WHERE type = 'trigger' AND substr(name, 1, ?2) = ?1");
        const QByteArray p = prefix.toUtf8();
        sqlite3_bind_text(st.get(), 1, p.constData(), static_cast<int>(p.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st.get(), 2, static_cast<int>(prefix.size()));
        while (st.step()) old.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        for (const std::string& name : old) exec(cn, "DROP TRIGGER " + coltypes::quoteName(name));
    }
    exec(cn, "DROP TABLE IF EXISTS " + texts);
    exec(cn, "DROP TABLE IF EXISTS " + staleTable(r.table));
    exec(cn, "CREATE TABLE IF NOT EXISTS __varlo_search (tbl TEXT PRIMARY KEY, def TEXT)");
    makeBlocks(cn, r);
    trans.commit();
}

long long staleSearchBlocks(Connection& cn, const SearchTextDef& def) {
    const Resolved r = resolve(cn, def);
    if (!hasSearchText(cn, def)) return 0;
    return count(cn, "SELECT count(*) FROM " + staleTable(r.table));
}

long long checkSearchBlocks(Connection& cn, const SearchTextDef& def) {
    const Resolved r = resolve(cn, def);
    if (!hasSearchText(cn, def)) return 0;
    const std::string table = q(r.table);
    const auto numbers = [&](const std::string& sql) {
        std::vector<std::int64_t> out;
        Statement st(cn.handle(), sql);
        while (st.step()) out.push_back(sqlite3_column_int64(st.get(), 0));
        return out;
    };
    // (Read from the index of the blocks, sorted here.)
    std::vector<std::int64_t> made = numbers("SELECT b FROM " + textTable(r.table));
    std::sort(made.begin(), made.end());
    const std::vector<std::int64_t> stale = numbers("SELECT b FROM " + staleTable(r.table) + " ORDER BY b");
    std::vector<std::int64_t> known, lost;
    std::set_union(made.begin(), made.end(), stale.begin(), stale.end(), std::back_inserter(known));
    // Rows between the blocks there are: their block is missing.
    Statement rowsIn(cn.handle(), "SELECT DISTINCT rowid >> " + std::to_string(blocks::kShift) + " FROM " + table +
                                      " WHERE rowid BETWEEN ?1 AND ?2");
    blocks::forEachGap(blocks::kFirstBlock, blocks::kLastBlock, known, [&](std::int64_t from, std::int64_t to) {
        sqlite3_reset(rowsIn.get());
        sqlite3_bind_int64(rowsIn.get(), 1, blocks::firstRowid(from));
        sqlite3_bind_int64(rowsIn.get(), 2, blocks::lastRowid(to));
        while (rowsIn.step()) lost.push_back(sqlite3_column_int64(rowsIn.get(), 0));
    });
    // Blocks beyond the table's first and last rows (a number changed outside the
    // program). A block in a gap between rows is no harm: its check (which holds its
    // number) fails, and the first search that reads it marks it.
    // (Two queries, each answered from one end of the table.)
    Statement ends(cn.handle(), "SELECT (SELECT min(rowid) FROM " + table + ") >> " + std::to_string(blocks::kShift) +
                                    ", (SELECT max(rowid) FROM " + table + ") >> " + std::to_string(blocks::kShift));
    ends.step();
    const bool empty = sqlite3_column_type(ends.get(), 0) == SQLITE_NULL;
    const std::int64_t first = empty ? blocks::kLastBlock : sqlite3_column_int64(ends.get(), 0);
    const std::int64_t last = empty ? blocks::kFirstBlock : sqlite3_column_int64(ends.get(), 1);
    for (const std::int64_t b : made)
        if ((b < first || b > last) && !std::binary_search(stale.begin(), stale.end(), b)) lost.push_back(b);
    if (lost.empty()) return 0;
    // (Rows written meanwhile are marked by their triggers: marking them too is no harm.)
    Transaction trans(cn);
    Statement mark(cn.handle(), "INSERT OR IGNORE INTO " + staleTable(r.table) + " (b) VALUES (?1)");
    for (const std::int64_t b : lost) {
        sqlite3_bind_int64(mark.get(), 1, b);
        mark.step();
        sqlite3_reset(mark.get());
    }
    trans.commit();
    return static_cast<long long>(lost.size());
}

void refreshSearchBlocks(Connection& cn, const SearchTextDef& def) {
    const Resolved r = resolve(cn, def);
    if (!hasSearchText(cn, def)) return;
    sqlite3* const h = cn.handle();
    // Inside the caller's transaction the caller holds the lock anyway: all at once.
    std::optional<Transaction> whole;
    if (!sqlite3_get_autocommit(h)) whole.emplace(cn);
    // The blocks stale now; blocks that rows written meanwhile mark are left for the
    // next open (one user saving all the time never keeps this going).
    std::vector<std::int64_t> stale;
    {
        Statement st(h, "SELECT b FROM " + staleTable(r.table) + " ORDER BY b");
        while (st.step()) stale.push_back(sqlite3_column_int64(st.get(), 0));
    }
    Statement drop(h, "DELETE FROM " + textTable(r.table) + " WHERE b = ?1");
    Statement fresh(h, "DELETE FROM " + staleTable(r.table) + " WHERE b = ?1");
    const auto run = [](Statement& st, std::int64_t b) {
        sqlite3_bind_int64(st.get(), 1, b);
        st.step();
        sqlite3_reset(st.get());
    };
    // A block is taken off the stale list in the write that makes it again, so that no
    // block is ever fresh without its texts. One no longer listed was made meanwhile
    // (another user's open).
    const auto remake = [&](std::int64_t b) {
        run(fresh, b);
        if (sqlite3_changes(h) == 0) return;
        run(drop, b);
        if (const auto& hook = blockHook()) hook();
        // Every rowid of the block (marked stale again when it cannot be made).
        const std::int64_t lo = static_cast<std::int64_t>(static_cast<std::uint64_t>(b) << blocks::kShift);
        packBlocks(cn, r, lo, lo + (blocks::kRows - 1));
    };
    if (whole) {
        for (const std::int64_t b : stale) remake(b);
        whole->commit();
        return;
    }
    // Else in short writes, each holding the write lock about as long as a piece of a
    // read in pieces holds the read lock (at least one block), so that another user's
    // save waits no longer than that. The next write waits for the lock as any write
    // does: when that runs out (FileInUse) the blocks made so far stay made.
    using Clock = std::chrono::steady_clock;
    const std::string version = "PRAGMA schema_version";
    long long schema = count(cn, version);
    for (std::size_t next = 0; next < stale.size();) {
        Transaction trans(cn);
        const Clock::time_point start = Clock::now();
        // Another user changed the schema in between: go on only while the texts are
        // still as defined here (else they are left to the next open).
        if (const long long now = count(cn, version); now != schema) {
            cn.impl()->checkSchemaVersion();
            if (!hasSearchText(cn, def)) return;
            schema = now;
        }
        do remake(stale[next++]);
        while (next < stale.size() && Clock::now() - start < internal::pieceTime());
        trans.commit();
        internal::pieceEnded();
        if (next == stale.size()) break;
        // A save of another user's waiting for the lock takes no lock while it waits: it
        // looks again after sleeps of up to 100 ms (SQLite's busy handler), and a write
        // begun at once would keep it out. So the lock stays free as long as it was held,
        // up to that longest sleep: free half the time, a waiting save gets in at one of
        // its looks. Nobody else has the file open: nobody can be waiting.
        if (cn.impl()->file.othersMayUse())
            std::this_thread::sleep_for(std::min<Clock::duration>(Clock::now() - start, kLongestBusySleep));
    }
}

namespace testing {
void setSearchBlockHook(std::function<void()> hook) { blockHook() = std::move(hook); }
}  // namespace testing

}  // namespace db
