/*
 * Lists, searches, adds, changes and deletes rows of the two shared master tables, products and
 * parts, in the catalogue database. One set of routines serves both: masterSpec supplies the table
 * and column names, and position i in MasterFields belongs to columns[i]. A row gets its business
 * ID in a second step, when MasterIdSet copies the number the database gave the insert, so that
 * call must follow the insert on the same connection. Database failures are caught here, reported
 * through ReportError and turned into false or 0 where there is a result.
 */
#include "shell/masters.h"

#include <optional>
#include <QRegularExpression>

#include "common/datacore.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/msgbox.h"
#include "shell/module1.h"
#include "platform/db/transaction.h"

namespace Module1 {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kStampColumn = QStringLiteral("更新日時");


// Doubles single quotes for use inside an SQL literal: O'Neil becomes O''Neil, so the apostrophe
// does not end the text.
QString quoted(const QString& typed) {
    QString t = typed;
    return t.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// One list row per recordset row: text the first column, sub-items the other four.
void fillRows(db::Recordset& rs, const MasterSpec& masterDef, ui::ListView& list, bool withKey) {
    for (; !rs.eof(); rs.moveNext()) {
        // With a key, a row carries "update ID-business ID-origin", for example "12-12-0" for a
        // row that offerAdd inserted and MasterIdSet numbered; the 0 is the origin insertRow
        // writes.
        QString key;
        if (withKey)
            key = rs.field(masterDef.updateIdColumn).toString() + QLatin1Char('-') +
                  rs.field(masterDef.businessIdColumn).toString() + QLatin1Char('-') +
                  rs.field(masterDef.originColumn).toString();
        ListItemX = list.add(key, rs.field(masterDef.columns[0]).toString());
        for (int i = 1; i < 5; ++i) ListItemX.setSubItem(i, rs.field(masterDef.columns[i]).toString());
    }
}

bool insertRow(const MasterSpec& masterDef, const MasterFields& fields, bool fromEditor) {
    try {
        db::Recordset rs;
        rs.open(masterDef.table, CatalogueConnection());
        rs.addNew();
        if (fromEditor) rs.setField(masterDef.originColumn, 0);
        for (int i = 0; i < 5; ++i) rs.setField(masterDef.columns[i], fields[i]);
        // Only parts added through MasterAdd are stamped here; offerAdd's rows get their stamp
        // from MasterIdSet.
        if (masterDef.stampOnWrite && !fromEditor) rs.setField(kStampColumn, db::nowStamp());
        rs.update();
        return true;
    } catch (const std::exception& e) {
        ReportError(e);
        return false;
    }
}

// The question of a check; on Yes the row is added and numbered.
bool offerAdd(int kind, const QString& question, const MasterFields& fields) {
    if (ShowMessage(question, ui::YesNo | ui::Exclamation) == ui::No) return false;
    if (!insertRow(masterSpec(kind), fields, true)) return false;
    MasterIdSet(kind);  // a failure is reported; the row stays without its number
    return true;
}
}  // namespace

// A kind other than kProductMaster yields the part master. The specs are static, so a reference to
// one stays valid.
const MasterSpec& masterSpec(int kind) {
    static const MasterSpec product{
        kProductMaster,
        QStringLiteral("共通商品"),
        QStringLiteral("商品更新ID"),
        QStringLiteral("商品ID"),
        QStringLiteral("商品識別ID"),
        {QStringLiteral("ﾒｰｶｰ名"), QStringLiteral("商品名"), QStringLiteral("型名"), QStringLiteral("定価"),
         QStringLiteral("仕切")},
        3,
        QStringLiteral("ﾒｰｶｰ名,商品名"),
        false};
    static const MasterSpec part{
        kPartMaster,
        QStringLiteral("共通部品"),
        QStringLiteral("部品更新ID"),
        QStringLiteral("部品ID"),
        QStringLiteral("部品識別ID"),
        {QStringLiteral("名称"), QStringLiteral("部番"), QStringLiteral("定価"), QStringLiteral("売値"),
         QStringLiteral("仕切")},
        2,
        QStringLiteral("名称,部番"),
        true};
    return kind == kProductMaster ? product : part;
}

void MasterListLoad(int kind, ui::ListView& list) {
    const MasterSpec& masterDef = masterSpec(kind);
    // Cleared before the query, so a query that fails leaves an empty list, not rows that may be
    // out of date.
    list.clear();
    try {
        db::Recordset rs;
        rs.open(QStringLiteral("select * from %1 ORDER BY %2").arg(masterDef.table, masterDef.orderBy), CatalogueConnection());
        fillRows(rs, masterDef, list, true);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

bool MasterAdd(int kind, const MasterFields& fields) { return insertRow(masterSpec(kind), fields, false); }

bool MasterUpdate(int kind, qint64 updateId, MasterFields& fields) {
    const MasterSpec& masterDef = masterSpec(kind);
    db::Connection* cn = nullptr;
    std::optional<db::Transaction> trans;
    try {
        cn = &CatalogueConnection();
        db::Recordset rs;
        rs.open(QStringLiteral("Select * From %1 Where %2 = ?").arg(masterDef.table, masterDef.updateIdColumn), *cn,
                {db::Value(updateId)});
        trans.emplace(*cn);
        for (int i = 0; i < 5; ++i) {
            // The array belongs to the caller: an empty price comes back as "0" there too, even
            // when the update then fails.
            if (masterDef.isPrice(i) && fields[i].isEmpty()) fields[i] = QStringLiteral("0");
            rs.setField(masterDef.columns[i], fields[i]);
        }
        if (masterDef.stampOnWrite) rs.setField(kStampColumn, db::nowStamp());
        rs.update();
        trans->commit();
        return true;
    } catch (const std::exception& e) {
        // The transaction does not exist until the row has been opened, so an earlier failure has
        // nothing to roll back.
        if (trans) trans->rollback();
        ReportError(e);
        return false;
    }
}

// Must run before another insert on the catalogue connection, or the number fetched would be that
// of the other row. Returns the ID, or 0 on failure.
qint64 MasterIdSet(int kind) {
    const MasterSpec& masterDef = masterSpec(kind);
    db::Connection* cn = nullptr;
    std::optional<db::Transaction> trans;
    try {
        cn = &CatalogueConnection();
        // The row this connection has just inserted, by its own AutoNumber: with
        // several users adding at once, the highest number may be someone else's.
        const qint64 id = cn->lastInsertId();
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * From %1 Where %2 = ?").arg(masterDef.table, masterDef.updateIdColumn), *cn,
                {db::Value(id)});
        trans.emplace(*cn);
        // Update ID and business ID become equal: a row inserted as 57 gets 57 in both.
        rs.setField(masterDef.businessIdColumn, db::Value(id));
        rs.setField(kStampColumn, db::nowStamp());
        rs.update();
        trans->commit();
        return id;
    } catch (const std::exception& e) {
        if (trans) trans->rollback();
        ReportError(e);
        return 0;
    }
}

bool MasterDelete(int kind, qint64 updateId) {
    const MasterSpec& masterDef = masterSpec(kind);
    try {
        // The names filled in by arg() come from the fixed spec, while the ID is bound as a
        // parameter. True tells that the statement ran, not how many rows went.
        CatalogueConnection().execute(QStringLiteral("DELETE FROM %1 Where %2 = ?").arg(masterDef.table, masterDef.updateIdColumn),
                         {db::Value(updateId)});
        return true;
    } catch (const std::exception& e) {
        ReportError(e);
        return false;
    }
}

// ------------------------------------------------------------------ services

void SyohinSearchLoad(const QString& text, ui::ListView& list) {
    const QString t = quoted(text);
    // Each of the five columns is tried for the text at any place: "AB" gives Like '%AB%'. There
    // is no ORDER BY, so the row order is up to the database.
    SqlText = QStringLiteral("select * from 共通商品 WHERE (ﾒｰｶｰ名 Like '%") + t +
              QStringLiteral("%' or 商品名 Like '%") + t + QStringLiteral("%'") +
              QStringLiteral("or 型名 Like '%") + t + QStringLiteral("%'") +
              QStringLiteral("or 定価 Like '%") + t + QStringLiteral("%'") +
              QStringLiteral("or 仕切 Like '%") + t + QStringLiteral("%')");
    try {
        db::Recordset rs;
        rs.open(SqlText, CatalogueConnection());
        // Cleared only after the query has opened, so the previous hits stay when it fails.
        list.clear();
        fillRows(rs, masterSpec(kProductMaster), list, false);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

void BuhinSearchLoad(const QString& text, ui::ListView& list) {
    const QString t = quoted(text);
    // Parts are searched by name and part number only, not by price, and come out sorted by both.
    SqlText = QStringLiteral("SELECT * FROM 共通部品 ") + QStringLiteral("WHERE (名称 Like '%") + t +
              QStringLiteral("%' ") + QStringLiteral("or 部番 Like '%") + t + QStringLiteral("%') ") +
              QStringLiteral("ORDER BY 名称,部番");
    try {
        db::Recordset rs;
        rs.open(SqlText, CatalogueConnection());
        list.clear();
        fillRows(rs, masterSpec(kPartMaster), list, false);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

bool SyohinCheckAdd(const MasterFields& product) {
    // Index 2 is 型名 in the product spec. It alone decides: a product with the same 型名 from another
    // maker counts as present.
    const QString& model = product[2];
    try {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * From 共通商品 WHERE 型名 = ?"), CatalogueConnection(), {model});
        if (!rs.eof()) return false;
    } catch (const std::exception& e) {
        ReportError(e);
        return false;
    }
    return offerAdd(kProductMaster,
                    QStringLiteral("共通商品リストに型名 ") + model +
                        QStringLiteral(" は,ありません。新しく追加しますか？"),
                    product);
}

// All five values must match, so a known part with a different price counts as new and is offered.
// True comes back only when a row was added.
bool BuhinCheckAdd(const MasterFields& part) {
    try {
        // The prices enter the query as numbers only; a text that is not one ends
        // the check with the database's own type-mismatch description.
        std::vector<db::Value> params{part[0], part[1]};
        for (int i = 2; i < 5; ++i) params.emplace_back(static_cast<long long>(db::Value(part[i]).toInt()));
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * From 共通部品 WHERE 名称 = ? AND 部番 = ? AND 定価 = ? AND 売値 = ? "
                               "AND 仕切 = ?"),
                CatalogueConnection(), params);
        if (!rs.eof()) return false;
    } catch (const std::exception& e) {
        ReportError(e);
        return false;
    }
    QStringList lines{QStringLiteral("共通部品リストに")};
    static const char* labels[] = {"名称 『 ", "部番 『 ", "定価 『 ", "売値 『 ", "仕切 『 "};
    for (int i = 0; i < 5; ++i) lines << QString::fromUtf8(labels[i]) + part[i] + QStringLiteral(" 』");
    lines << QStringLiteral("は,ありません。新しく追加しますか？");
    return offerAdd(kPartMaster, lines.join(kCrLf), part);
}

// Adds without looking for a duplicate or asking first, and does not number the row: the business
// ID is not written here.
bool SyohinAddFromNohin(const MasterFields& product) {
    return insertRow(masterSpec(kProductMaster), product, true);
}

// The row gets origin 0 but no stamp, because insertRow skips the stamp when fromEditor is true.
bool BuhinAddFromSearch(const MasterFields& part) { return insertRow(masterSpec(kPartMaster), part, true); }

}  // namespace Module1
