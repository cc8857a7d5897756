#include "common/worktables.h"

#include "platform/db/recordset.h"

namespace common {

void addWorkRow(db::Connection& cn, const QString& table, const WorkRow& row) {
    QStringList columns, marks;
    std::vector<db::Value> params;
    params.reserve(row.size());
    for (const auto& [column, value] : row) {
        columns << QLatin1Char('[') + column + QLatin1Char(']');
        marks << QStringLiteral("?");
        params.push_back(value);
    }
    cn.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                   QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
               params);
}

void linkLastRow(db::Connection& cn, const QString& table, qint64 lower, qint64 lowerId) {
    db::Recordset rs;
    rs.open(QStringLiteral("Select * From ") + table + QStringLiteral(" ORDER BY 順位 DESC"), cn);
    if (!rs.eof()) {
        rs.setField(QStringLiteral("下部連結"), db::Value(static_cast<long long>(lower)));
        rs.setField(QStringLiteral("下部連結識別"), db::Value(static_cast<long long>(lowerId)));
        rs.update();
    }
    rs.close();
}

std::pair<qint64, qint64> addFreeItemRows(db::Connection& cn, db::Recordset& rs, const QString& idColumn,
                                          const QString& originColumn, qint64 placeholderId, qint64 placeholderOrigin) {
    const QString table = QStringLiteral("２印刷自由項目内容");
    const auto text = [](const db::Value& v) { return db::Value(v.isNull() ? QString() : v.toString()); };
    int rank = 0;
    std::pair<qint64, qint64> owner{placeholderId, placeholderOrigin};
    WorkRow row;
    const auto flush = [&] {
        for (int slot = static_cast<int>(row.size()) / 2 + 1; slot <= 3; ++slot) {
            row.push_back({QStringLiteral("印刷項目%1").arg(slot), db::Value(QString())});
            row.push_back({QStringLiteral("印刷内容%1").arg(slot), db::Value(QString())});
        }
        row.push_back({QStringLiteral("上部連結"), db::Value(static_cast<long long>(owner.first))});
        row.push_back({QStringLiteral("上部連結識別"), db::Value(static_cast<long long>(owner.second))});
        row.push_back({QStringLiteral("順位"), db::Value(++rank)});
        addWorkRow(cn, table, row);
        row.clear();
    };
    for (; !rs.eof(); rs.moveNext()) {
        const std::pair<qint64, qint64> rowOwner{rs.field(idColumn).toInt(), rs.field(originColumn).toInt()};
        if (!row.empty() && rowOwner != owner) flush();
        owner = rowOwner;
        const int slot = static_cast<int>(row.size()) / 2 + 1;
        row.push_back({QStringLiteral("印刷項目%1").arg(slot), text(rs.field(QStringLiteral("項目名")))});
        row.push_back({QStringLiteral("印刷内容%1").arg(slot), text(rs.field(QStringLiteral("項目内容")))});
        if (slot == 3) flush();
    }
    if (!row.empty()) flush();
    if (rank == 0) {
        row.push_back({QStringLiteral("印刷項目1"), db::Value(QStringLiteral("項目なし"))});
        row.push_back({QStringLiteral("印刷内容1"), db::Value(QString())});
        flush();
    }
    return owner;
}

void emptyWorkTables(db::Connection& cn, const QStringList& tables) {
    for (const QString& t : tables) cn.execute(QStringLiteral("DELETE FROM ") + t);
}

QStringList customerWorkTables() {
    return {QStringLiteral("２印刷自由項目内容"), QStringLiteral("３印刷納品"), QStringLiteral("４印刷件名")};
}

}  // namespace common
