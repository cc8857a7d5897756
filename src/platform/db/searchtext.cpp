#include "platform/db/searchtext.h"

#include <sqlite3.h>

#include "platform/db/coltypes.h"
#include "platform/db/connection.h"
#include "platform/db/connection_impl.h"
#include "platform/db/error.h"
#include "platform/db/internal.h"
#include "platform/db/transaction.h"

namespace db {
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
    r.text = lines.join(QLatin1Char('\n'));
    return r;
}

std::string textTable(const QString& table) { return q(QStringLiteral("__varlo_search_") + table); }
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

// The kept columns' names in the text table, and their values in the row `row`.
std::string keptNames(const Resolved& r) {
    std::string s;
    for (int i = 0; i < r.kept.size(); ++i) s += ", k" + std::to_string(i);
    return s;
}
std::string keptValues(const Resolved& r, const std::string& row) {
    std::string s;
    for (const QString& k : r.kept) s += ", " + row + "." + q(k);
    return s;
}

void exec(Connection& cn, const std::string& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(cn.handle(), sql.c_str(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) internal::throwSqlite(cn.handle(), rc);
}

long long count(Connection& cn, const std::string& sql) {
    Statement st(cn.handle(), sql);
    return st.step() ? sqlite3_column_int64(st.get(), 0) : 0;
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

}  // namespace

bool hasSearchText(Connection& cn, const SearchTextDef& def) {
    const Resolved r = resolve(cn, def);
    if (catalogueText(cn, r.table) != r.text) return false;
    // Triggers go with their table when it is dropped: without all of them the texts
    // may be out of date (the same check as Connection::Impl::loadSchema's).
    Statement st(cn.handle(), "SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1), "
                              "(SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND substr(name, 1, ?3) = ?2)");
    const QByteArray t = (QStringLiteral("__varlo_search_") + r.table).toUtf8();
    const QString prefix = triggerPrefix(r.table);
    const QByteArray g = prefix.toUtf8();
    sqlite3_bind_text(st.get(), 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st.get(), 2, g.constData(), static_cast<int>(g.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st.get(), 3, static_cast<int>(prefix.size()));
    if (!st.step()) return false;
    long long others = 0;
    for (const SearchTextPart& p : r.parts) others += p.from.isEmpty() ? 0 : 1;
    return sqlite3_column_int64(st.get(), 0) == 1 && sqlite3_column_int64(st.get(), 1) == searchTextTriggers(others);
}

bool searchTextPossible(Connection& cn, const SearchTextDef& def) {
    const auto t = cn.impl()->table(def.table);
    return t && !rowidColumn(cn, *t).isEmpty();
}

long long searchTextRows(Connection& cn, const SearchTextDef& def) {
    const auto t = cn.impl()->table(def.table);
    return t ? count(cn, "SELECT count(*) FROM " + q(*t)) : 0;
}

void makeSearchText(Connection& cn, const SearchTextDef& def) {
    const Resolved r = resolve(cn, def);
    // The texts share the rows' rowids: only a table whose rowid is a column of its
    // own keeps them when the file is compacted.
    if (rowidColumn(cn, r.table).isEmpty())
        throw Error(ErrorKind::Other, QStringLiteral("テーブル「%1」には検索用の文字列を作れません。").arg(r.table));
    const std::string table = q(r.table), texts = textTable(r.table);
    const QString prefix = triggerPrefix(r.table);
    auto trigger = [&](const QString& name) { return q(prefix + name); };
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
    // An INTEGER PRIMARY KEY, so that compacting the file keeps the rowids it shares
    // with the table.
    // The kept values without a type: each keeps its own.
    exec(cn, "CREATE TABLE " + texts + " (id INTEGER PRIMARY KEY, t TEXT" + keptNames(r) + ")");
    exec(cn, "CREATE TABLE IF NOT EXISTS __varlo_search (tbl TEXT PRIMARY KEY, def TEXT)");

    // The rows' own columns, the keys that find the other rows, and the rowid.
    QStringList watched;
    for (const SearchTextPart& p : r.parts) {
        if (p.from.isEmpty()) watched << p.column;
        watched << p.keys;
    }
    watched << r.kept;
    watched << rowidColumn(cn, r.table);
    watched.removeDuplicates();
    std::string of;
    for (const QString& c : watched) of += (of.empty() ? "" : ", ") + q(c);

    const std::string put = "INSERT OR REPLACE INTO " + texts + " (id, t" + keptNames(r) + ") VALUES (NEW.rowid, " +
                            textOf(r, "NEW") + keptValues(r, "NEW") + ");";
    exec(cn, "CREATE TRIGGER " + trigger(QStringLiteral("insert")) + " AFTER INSERT ON " + table + " BEGIN " + put + " END");
    exec(cn, "CREATE TRIGGER " + trigger(QStringLiteral("update")) + " AFTER UPDATE OF " + of + " ON " + table +
                 " BEGIN DELETE FROM " + texts + " WHERE id = OLD.rowid; " + put + " END");
    exec(cn, "CREATE TRIGGER " + trigger(QStringLiteral("delete")) + " AFTER DELETE ON " + table + " BEGIN DELETE FROM " +
                 texts + " WHERE id = OLD.rowid; END");

    // The other rows a text takes a value from: when one of them is added, changed or
    // removed, the texts of the rows it belongs to are made again.
    int n = 0;
    for (const SearchTextPart& p : r.parts) {
        if (p.from.isEmpty()) continue;
        ++n;
        auto remake = [&](const char* row) {
            std::string where;
            for (int i = 0; i < p.keys.size(); ++i)
                where += (i ? " AND " : "") + table + "." + q(p.keys[i]) + " = " + row + "." + q(p.fromKeys[i]);
            return "UPDATE " + texts + " SET t = (SELECT " + textOf(r, table) + " FROM " + table + " WHERE " + table +
                   ".rowid = " + texts + ".id) WHERE id IN (SELECT " + table + ".rowid FROM " + table + " WHERE " +
                   where + ");";
        };
        QStringList fromWatched = p.fromKeys;
        fromWatched << p.column;
        fromWatched.removeDuplicates();
        std::string fromOf;
        for (const QString& c : fromWatched) fromOf += (fromOf.empty() ? "" : ", ") + q(c);
        const std::string from = q(p.from);
        exec(cn, "CREATE TRIGGER " + trigger(QStringLiteral("from%1insert").arg(n)) + " AFTER INSERT ON " + from +
                     " BEGIN " + remake("NEW") + " END");
        exec(cn, "CREATE TRIGGER " + trigger(QStringLiteral("from%1update").arg(n)) + " AFTER UPDATE OF " + fromOf +
                     " ON " + from + " BEGIN " + remake("OLD") + " " + remake("NEW") + " END");
        exec(cn, "CREATE TRIGGER " + trigger(QStringLiteral("from%1delete").arg(n)) + " AFTER DELETE ON " + from +
                     " BEGIN " + remake("OLD") + " END");
    }

    exec(cn, "INSERT INTO " + texts + " (id, t" + keptNames(r) + ") SELECT rowid, " + textOf(r, table) +
                 keptValues(r, table) + " FROM " + table);
    {
        Statement st(cn.handle(), "INSERT OR REPLACE INTO __varlo_search (tbl, def) VALUES (?1, ?2)");
        const QByteArray t = r.table.toUtf8(), d = r.text.toUtf8();
        sqlite3_bind_text(st.get(), 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st.get(), 2, d.constData(), static_cast<int>(d.size()), SQLITE_TRANSIENT);
        st.step();
    }
    trans.commit();
}

}  // namespace db
