#include "common/upgrade.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "common/datacore.h"
#include "common/settingsrow.h"
#include "platform/db/error.h"
#include "platform/db/fold.h"
#include "platform/db/recordset.h"
#include "platform/db/script.h"
#include "platform/db/value.h"
#include "platform/db/transaction.h"

// The schema files are compiled into the library (resources/schema/schema.qrc).
static void initSchemaResource() { Q_INIT_RESOURCE(schema); }

namespace common {

namespace {

const QString kVersionSql = QStringLiteral("SELECT * FROM バージョン情報 WHERE [No] = 1");
const QString kVersionColumn = QStringLiteral("ﾊﾞｰｼﾞｮﾝ");
const QString kOldVersion = QStringLiteral("3.0.0");
const QString kNewVersion = QStringLiteral("3.1.1");

std::vector<SchemaIndex> readSchemaIndexes(Side side) {
    initSchemaResource();
    const QString kind = side == Side::Customer ? QStringLiteral("customer") : QStringLiteral("repair");
    static const QRegularExpression createIndex(
        QStringLiteral("^CREATE\\s+(?:UNIQUE\\s+)?INDEX\\s+\\[([^\\]]+)\\]\\s+ON\\s+\\[([^\\]]+)\\]\\s*\\((.*)\\)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression column(QStringLiteral("\\[([^\\]]+)\\]"));
    std::vector<SchemaIndex> out;
    for (const QString& version : {kOldVersion, kNewVersion}) {
        for (const QString& st : db::scriptFileStatements(QStringLiteral(":/schema/%1-%2.sql").arg(kind, version))) {
            const auto m = createIndex.match(st.trimmed());
            if (!m.hasMatch()) continue;
            SchemaIndex ix{m.captured(1), m.captured(2), {}, st.trimmed()};
            for (auto it = column.globalMatch(m.captured(3)); it.hasNext();) ix.columns << it.next().captured(1);
            out.push_back(std::move(ix));
        }
    }
    return out;
}

void upgrade311(db::Connection& cn, const SideSpec& sideDef) {
    // Another user of a shared file may have upgraded it since we looked.
    if (readVersion(cn) != kOldVersion) return;
    for (const AddedColumn& a : sideDef.upgrade)
        if (!columnExists(cn, a.table, a.column)) cn.execute(a.statement());

    db::Recordset rs;
    rs.open(settingsRowSql(), cn);
    if (rs.eof())
        throw db::Error(db::ErrorKind::NoCurrentRow, QStringLiteral("設定のデータがみつかりません。"));
    for (const AddedColumn& a : sideDef.upgrade)
        if (a.firstValue) rs.setField(a.column, db::Value(*a.firstValue));
    rs.setField(QStringLiteral("更新日時"), db::Value(db::nowStamp()));
    rs.update();
    rs.close();

    for (const AddedColumn& a : sideDef.upgrade)
        if (!columnExists(cn, a.table, a.column))
            throw db::Error(db::ErrorKind::NoSuchColumn,
                            QStringLiteral("列 ") + a.table + QLatin1Char('.') + a.column +
                                QStringLiteral(" を追加できませんでした。"));

    rs.open(kVersionSql, cn);
    if (rs.eof())
        throw db::Error(db::ErrorKind::NoCurrentRow, QStringLiteral("バージョン情報がみつかりません。"));
    rs.setField(kVersionColumn, db::Value(kNewVersion));
    rs.update();
    rs.close();

    ensureIndexes(cn, sideDef.side);
}

}  // namespace

bool columnExists(db::Connection& cn, const QString& table, const QString& column) {
    const QString t = db::fold(table), c = db::fold(column);
    for (const QString& name : cn.tableNames()) {
        if (db::fold(name) != t) continue;
        for (const QString& col : cn.columnNames(name))
            if (db::fold(col) == c) return true;
        return false;
    }
    return false;
}

bool tableExists(db::Connection& cn, const QString& table) {
    const QString t = db::fold(table);
    for (const QString& name : cn.tableNames())
        if (db::fold(name) == t) return true;
    return false;
}

void ensureWorkTables(db::Connection& cn, const SideSpec& sideDef) {
    bool missing = false;
    for (const WorkTable& w : sideDef.workTables) missing = missing || !tableExists(cn, w.name);
    if (!missing) return;
    db::Transaction trans(cn);
    for (const WorkTable& w : sideDef.workTables) {
        if (tableExists(cn, w.name)) continue;
        cn.execute(w.createSql);
        if (!w.firstRow.isEmpty()) cn.execute(w.firstRow);
    }
    trans.commit();
}

const std::vector<SchemaIndex>& schemaIndexes(Side side) {
    static const std::vector<SchemaIndex> customer = readSchemaIndexes(Side::Customer);
    static const std::vector<SchemaIndex> repair = readSchemaIndexes(Side::Repair);
    return side == Side::Customer ? customer : repair;
}

int ensureIndexes(db::Connection& cn, Side side) {
    QSet<QString> present;
    for (const QString& name : cn.indexNames()) present.insert(db::fold(name));
    std::vector<const SchemaIndex*> missing;
    for (const SchemaIndex& ix : schemaIndexes(side))
        if (!present.contains(db::fold(ix.name))) missing.push_back(&ix);
    if (missing.empty()) return 0;
    int made = 0;
    db::Transaction trans(cn);
    for (const SchemaIndex* ix : missing) {
        bool there = tableExists(cn, ix->table);
        for (const QString& c : ix->columns) there = there && columnExists(cn, ix->table, c);
        if (!there) continue;
        cn.execute(ix->statement);
        ++made;
    }
    trans.commit();
    return made;
}

QString readVersion(db::Connection& cn) {
    db::Recordset rs;
    rs.open(kVersionSql, cn);
    QString version;
    if (!rs.eof()) version = rs.field(kVersionColumn).toString();
    rs.close();
    return version;
}

QString currentVersion() { return kNewVersion; }
QString previousVersion() { return kOldVersion; }

void upgradeInTransaction(db::Connection& cn, const SideSpec& sideDef) {
    ensureWorkTables(cn, sideDef);
    upgrade311(cn, sideDef);
}

bool checkVersion(db::Connection& cn, const SideSpec& sideDef) {
    // First, so that the upgrade below finds the subject work table to widen.
    try {
        ensureWorkTables(cn, sideDef);
    } catch (const std::exception& e) {
        reportError(e);
    }
    QString version;
    try {
        version = readVersion(cn);
    } catch (const std::exception& e) {
        reportError(e);
        return true;
    }
    if (version == kNewVersion) {
        // Only a speed matter: the lists work without them, so the open goes on.
        try {
            ensureIndexes(cn, sideDef.side);
        } catch (const std::exception& e) {
            reportError(e);
        }
        return true;
    }
    if (version != kOldVersion) return true;
    try {
        db::Transaction trans(cn);
        upgrade311(cn, sideDef);
        trans.commit();
        return true;
    } catch (const std::exception& e) {
        message(QStringLiteral("データファイルを新しい形式に更新できませんでした。") + QStringLiteral("\r\n") +
                    errorDescription(e),
                16);
        return false;
    }
}

}  // namespace common
