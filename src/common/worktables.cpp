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

namespace {

struct FreeItemOwner {
    QString id, origin, table;
};

FreeItemOwner freeItemOwner(Side side) {
    if (side == Side::Customer)
        return {QStringLiteral("ﾕｰｻﾞｰID"), QStringLiteral("ﾕｰｻﾞｰ識別ID"), QStringLiteral("ユーザー")};
    return {QStringLiteral("修理ID"), QStringLiteral("修理識別ID"), QStringLiteral("修理")};
}

}  // namespace

void addRecordFreeItems(db::Connection& cn, Side side, qint64 id, qint64 origin) {
    const FreeItemOwner o = freeItemOwner(side);
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT 項目内容.内容識別ID, 項目内容.%1, 項目内容.%2, 項目内容.項目内容, 自由項目名.項目名 "
                           "FROM 自由項目名 LEFT JOIN 項目内容 ON (自由項目名.項目識別ID = 項目内容.内容識別ID) AND "
                           "(自由項目名.項目ID = 項目内容.項目ID) WHERE ((項目内容.%1 = ? AND 項目内容.%2 = ?) "
                           "And (自由項目名.印字表示='する')) ORDER BY 項目内容.%2, 項目内容.%1, 自由項目名.順位")
                .arg(o.id, o.origin),
            cn, {db::Value(static_cast<long long>(id)), db::Value(static_cast<long long>(origin))});
    addFreeItemRows(cn, rs, o.id, o.origin, id, origin);
    rs.close();
    linkLastRow(cn, QStringLiteral("２印刷自由項目内容"), id, origin);
}

void addListFreeItems(db::Connection& cn, Side side, const QString& where) {
    const FreeItemOwner o = freeItemOwner(side);
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT 項目内容.%1, 項目内容.%2, 項目内容.項目ID, 項目内容.内容識別ID, 項目内容.項目内容, "
                           "自由項目名.項目名 FROM 自由項目名 RIGHT JOIN (項目内容 LEFT JOIN %3 ON (項目内容.%1 = "
                           "%3.%1) AND (項目内容.%2 = %3.%2)) ON (自由項目名.項目ID = 項目内容.項目ID) "
                           "AND (自由項目名.項目識別ID = 項目内容.内容識別ID) ")
                    .arg(o.id, o.origin, o.table) +
                where + QStringLiteral(" ORDER BY 項目内容.%2, 項目内容.%1, 自由項目名.順位").arg(o.id, o.origin),
            cn);
    addFreeItemRows(cn, rs, o.id, o.origin, 0, 0);
    rs.close();
}

void emptyWorkTables(db::Connection& cn, const QStringList& tables) {
    for (const QString& t : tables) cn.execute(QStringLiteral("DELETE FROM ") + t);
}

QStringList customerWorkTables() {
    return {QStringLiteral("２印刷自由項目内容"), QStringLiteral("３印刷納品"), QStringLiteral("４印刷件名")};
}

QStringList repairReportWorkTables() {
    return {QStringLiteral("２印刷自由項目内容"), QStringLiteral("４印刷ログ"), QStringLiteral("６印刷修理詳細")};
}

QStringList repairLabelTables() { return {QStringLiteral("３印刷ラベル１"), QStringLiteral("５印刷ラベル２")}; }

}  // namespace common
