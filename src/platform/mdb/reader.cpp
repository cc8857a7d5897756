/*
 * Answers lookups by table and column name from rows held in memory. Names are folded both when
 * stored and when asked for, so the two spellings meet in the hash. The rows of a table share one
 * column index through a shared pointer, so a Row handed out keeps working after its table is
 * replaced.
 */
#include "platform/mdb/reader.h"

#include "platform/core/settings.h"
#include "platform/db/error.h"
#include "platform/db/fold.h"

namespace mdb {

// A default-constructed Row has no index and so knows no column.
int Row::position(QStringView column) const {
    if (!index_) return -1;
    return index_->value(db::fold(column), -1);
}

bool Row::hasColumn(QStringView column) const { return position(column) >= 0; }

QString Row::text(QStringView column) const {
    const int i = position(column);
    // The index and the values are passed to Row separately, so a position can lie past the end of
    // a short list.
    if (i < 0 || i >= values_.size())
        throw db::Error(db::ErrorKind::NoSuchColumn,
                        QStringLiteral("列「%1」が見つかりません。").arg(column));
    const QString& v = values_[i];
    return v.isNull() ? QStringLiteral("") : v;
}

bool Row::isNull(QStringView column) const {
    const int i = position(column);
    if (i < 0 || i >= values_.size())
        throw db::Error(db::ErrorKind::NoSuchColumn,
                        QStringLiteral("列「%1」が見つかりません。").arg(column));
    return values_[i].isNull();
}

bool Reader::hasTable(QStringView table) const {
    const QString folded = db::fold(table);
    for (const QString& t : tables())
        if (db::fold(t) == folded) return true;
    return false;
}

void MemoryReader::addTable(const QString& name, const QStringList& columns,
                            const QList<QStringList>& rows) {
    auto index = std::make_shared<QHash<QString, int>>();
    for (int i = 0; i < columns.size(); ++i) {
        const QString key = db::fold(columns[i]);
        if (!index->contains(key)) index->insert(key, i);  // duplicates: the first
    }
    Table t{name, columns, {}};
    t.rows.reserve(rows.size());
    for (const QStringList& r : rows) {
        // Resizing also cuts a long row: with 3 columns, 2 texts gain a null third and 4 texts
        // lose the last.
        QList<QString> values = r;
        // A short row reads Null in its missing columns (a whole one stays shared).
        if (values.size() != columns.size()) values.resize(columns.size());
        t.rows.append(Row(index, std::move(values)));
    }
    const QString key = db::fold(name);
    // A replaced table keeps its slot, so the positions in byName_ stay right and tables() keeps
    // its order.
    if (const auto it = byName_.constFind(key); it != byName_.constEnd()) {
        tables_[*it] = std::move(t);
    } else {
        byName_.insert(key, tables_.size());
        tables_.append(std::move(t));
    }
}

// The reference holds only until the next addTable, which may move or overwrite the table.
const MemoryReader::Table& MemoryReader::table(QStringView name) const {
    const auto it = byName_.constFind(db::fold(name));
    if (it == byName_.constEnd())
        throw db::Error(db::ErrorKind::NoSuchTable,
                        QStringLiteral("テーブル「%1」が見つかりません。").arg(name));
    return tables_[*it];
}

QStringList MemoryReader::tables() const {
    QStringList names;
    for (const Table& t : tables_) names.append(t.name);
    return names;
}

QStringList MemoryReader::columns(QStringView name) const { return table(name).columns; }

QList<Row> MemoryReader::rows(QStringView name) const { return table(name).rows; }

std::unique_ptr<Reader> openPreviousVersionFile(const QString& path) {
    return openFile(path, core::previousVersionPassword());
}

}  // namespace mdb
