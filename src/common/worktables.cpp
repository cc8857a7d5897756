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

namespace {

struct FreeItemOwner {
    QString id, origin, table;
};

FreeItemOwner freeItemOwner(Side side) {
    if (side == Side::Customer)
        return {QStringLiteral("ﾕｰｻﾞｰID"), QStringLiteral("ﾕｰｻﾞｰ識別ID"), QStringLiteral("ユーザー")};
    return {QStringLiteral("修理ID"), QStringLiteral("修理識別ID"), QStringLiteral("修理")};
}

// Free items three to a row: the select gives the owner (ID, 識別ID), then each
// item's name and content, grouped by owner in the items' order. With no row, the
// placeholder "項目なし" for the given owner. A select over many records is read in
// pieces (see db::Connection::Packing).
void addFreeItems(db::Connection& cn, const QString& select, const std::vector<db::Value>& params, qint64 placeholderId,
                  qint64 placeholderOrigin, bool inPieces = false) {
    static const db::Connection::Packing one{
        QStringLiteral("２印刷自由項目内容"),
        {QStringLiteral("上部連結"), QStringLiteral("上部連結識別")},
        QStringLiteral("順位"),
        {{QStringLiteral("印刷項目1"), QStringLiteral("印刷内容1")},
         {QStringLiteral("印刷項目2"), QStringLiteral("印刷内容2")},
         {QStringLiteral("印刷項目3"), QStringLiteral("印刷内容3")}}};
    static const db::Connection::Packing pieces = [] {
        db::Connection::Packing p = one;
        p.inPieces = true;
        return p;
    }();
    const db::Connection::Packing& packing = inPieces ? pieces : one;
    if (cn.insertPacked(packing, select, params) > 0) return;
    WorkRow row = {{QStringLiteral("上部連結"), db::Value(static_cast<long long>(placeholderId))},
                   {QStringLiteral("上部連結識別"), db::Value(static_cast<long long>(placeholderOrigin))},
                   {QStringLiteral("順位"), db::Value(1)},
                   {QStringLiteral("印刷項目1"), db::Value(QStringLiteral("項目なし"))}};
    for (const char* c : {"印刷内容1", "印刷項目2", "印刷内容2", "印刷項目3", "印刷内容3"})
        row.push_back({QString::fromUtf8(c), db::Value(QString())});
    addWorkRow(cn, packing.table, row);
}

}  // namespace

void addRecordFreeItems(db::Connection& cn, Side side, qint64 id, qint64 origin) {
    const FreeItemOwner o = freeItemOwner(side);
    addFreeItems(cn,
                 QStringLiteral("SELECT 項目内容.%1, 項目内容.%2, 自由項目名.項目名, 項目内容.項目内容 "
                                "FROM 自由項目名 LEFT JOIN 項目内容 ON (自由項目名.項目識別ID = 項目内容.内容識別ID) AND "
                                "(自由項目名.項目ID = 項目内容.項目ID) WHERE ((項目内容.%1 = ? AND 項目内容.%2 = ?) "
                                "And (自由項目名.印字表示='する')) ORDER BY 項目内容.%2, 項目内容.%1, 自由項目名.順位")
                     .arg(o.id, o.origin),
                 {db::Value(static_cast<long long>(id)), db::Value(static_cast<long long>(origin))}, id, origin);
    linkLastRow(cn, QStringLiteral("２印刷自由項目内容"), id, origin);
}

void addListFreeItems(db::Connection& cn, Side side, const QString& where) {
    const FreeItemOwner o = freeItemOwner(side);
    // Read in pieces of records by ID, walking the records by the index on their ID.
    // The list's condition stays one term ("Not Not (...)", true where it is true), so
    // that an index on its columns never leads instead: every piece would then read all
    // the records it selects. The owner is selected from the records too (the items'
    // columns hold the same values): the rows come in the order of the first column.
    QString condition = where.trimmed();
    if (condition.startsWith(QLatin1String("WHERE"), Qt::CaseInsensitive)) condition = condition.mid(5);
    addFreeItems(cn,
                 QStringLiteral("SELECT %3.%1, %3.%2, 自由項目名.項目名, 項目内容.項目内容 FROM 自由項目名 "
                                "RIGHT JOIN (項目内容 LEFT JOIN %3 ON (項目内容.%1 = %3.%1) AND (項目内容.%2 = %3.%2)) "
                                "ON (自由項目名.項目ID = 項目内容.項目ID) AND (自由項目名.項目識別ID = 項目内容.内容識別ID) "
                                "WHERE Not Not (")
                         .arg(o.id, o.origin, o.table) +
                     condition +
                     QStringLiteral(") AND %3.%1 >= ? AND %3.%1 < ? ORDER BY %3.%1, %3.%2, 自由項目名.順位")
                         .arg(o.id, o.origin, o.table),
                 {}, 0, 0, true);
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
