#include "common/upgrade.h"

#include <QFile>
#include <QScopeGuard>
#include <algorithm>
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
#include "platform/ui/desktop.h"

// The schema files are compiled into the library (resources/schema/schema.qrc).
static void initSchemaResource() { Q_INIT_RESOURCE(schema); }

namespace common {

namespace {

const QString kVersionSql = QStringLiteral("SELECT * FROM バージョン情報 WHERE [No] = 1");
const QString kVersionColumn = QStringLiteral("ﾊﾞｰｼﾞｮﾝ");
const QString kOldVersion = QStringLiteral("3.0.0");
const QString kNewVersion = QStringLiteral("3.1.1");

std::vector<const SchemaIndex*> missingIndexes(db::Connection& cn, Side side);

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
    const std::vector<const SchemaIndex*> missing = missingIndexes(cn, side);
    // Each in a write of its own, so that other users' saves wait no longer than the
    // largest one takes, not all of them together: a file left without the rest is
    // only slower, and the next open adds them.
    int made = 0;
    for (const SchemaIndex* ix : missing) {
        db::Transaction trans(cn);
        // Another user's open may have added it since it was looked for.
        bool there = false;
        for (const QString& name : cn.indexNames()) there = there || db::fold(name) == db::fold(ix->name);
        if (there) continue;
        cn.execute(ix->statement);
        trans.commit();
        ++made;
    }
    return made;
}

namespace {

db::SearchTextDef own(const QString& table, const QString& columns) {
    db::SearchTextDef d{table, {}};
    for (const QString& c : columns.split(QStringLiteral(" & "))) d.parts.push_back({c.trimmed(), {}, {}, {}});
    return d;
}

std::vector<db::SearchTextDef> makeSearchTextDefs(Side side) {
    if (side == Side::Customer) {
        db::SearchTextDef subject = own(QStringLiteral("件名"), QStringLiteral("登録日 & 件名 & 備考 & 判定"));
        // The subject search joins the customer's name after the date.
        subject.parts.insert(subject.parts.begin() + 1,
                             {QStringLiteral("表示名"), QStringLiteral("ユーザー"),
                              {QStringLiteral("ユーザーID"), QStringLiteral("件名識別ID")},
                              {QStringLiteral("ユーザーID"), QStringLiteral("ユーザー識別ID")}});
        // The searches sort by these: kept beside the texts (with the subject's customer
        // row), a search reads no row of the tables but the page it shows.
        subject.kept = {QStringLiteral("登録日"), QStringLiteral("件名ID")};
        db::SearchTextDef customer = own(QStringLiteral("ユーザー"),
                                         QStringLiteral("表示名フリガナ & 表示名 & ユーザー名フリガナ & ユーザー名 & 自宅TEL & "
                                                        "自宅FAX & 自宅住所 & 会社名フリガナ & 会社名 & 部署 & 会社TEL & "
                                                        "会社FAX & 会社住所 & E-MAIL & URL & 備考"));
        customer.kept = {QStringLiteral("表示名フリガナ"), QStringLiteral("ユーザーID")};
        db::SearchTextDef log = own(QStringLiteral("ログ"), QStringLiteral("登録日 & 記録者 & Rログ"));
        log.kept = {QStringLiteral("登録日"), QStringLiteral("ログID")};
        return {customer,
                subject,
                log,
                own(QStringLiteral("納品リスト"),
                    QStringLiteral("納入日 & メーカー & 品名 & 型番 & シリアル & 定価 & 売値 & 仕切 & 備考"))};
    }
    return {own(QStringLiteral("修理"),
                QStringLiteral("状況 & 区分 & 受付日 & 完了日 & お客様名 & 自宅TEL & 自宅住所 & 会社名 & 会社TEL & "
                               "会社住所 & メーカー名 & 品名 & 型番 & シリアル & 付属品 & 故障内容 & 受付者 & 担当者 & "
                               "受付番号 & 有無償 & 処置内容 & 仕切 & 売値 & 入金 & 備考")),
            own(QStringLiteral("修理ログ"), QStringLiteral("記録日 & 記録者 & ログ")),
            own(QStringLiteral("修理詳細"), QStringLiteral("名称 & 部番 & 部品定価 & 部品売値 & 部品仕切"))};
}

bool tablesThere(db::Connection& cn, const db::SearchTextDef& d) {
    if (!tableExists(cn, d.table) || !db::searchTextPossible(cn, d)) return false;
    for (const db::SearchTextPart& p : d.parts) {
        const QString t = p.from.isEmpty() ? d.table : p.from;
        if (!columnExists(cn, t, p.column)) return false;
        for (const QString& k : p.keys)
            if (!columnExists(cn, d.table, k)) return false;
        for (const QString& k : p.fromKeys)
            if (!columnExists(cn, p.from, k)) return false;
    }
    return true;
}

std::vector<const db::SearchTextDef*> missingSearchTexts(db::Connection& cn, Side side) {
    std::vector<const db::SearchTextDef*> out;
    for (const db::SearchTextDef& d : searchTextDefs(side))
        if (tablesThere(cn, d) && !db::hasSearchText(cn, d)) out.push_back(&d);
    return out;
}

std::vector<const SchemaIndex*> missingIndexes(db::Connection& cn, Side side) {
    QSet<QString> present;
    for (const QString& name : cn.indexNames()) present.insert(db::fold(name));
    std::vector<const SchemaIndex*> missing;
    for (const SchemaIndex& ix : schemaIndexes(side)) {
        if (present.contains(db::fold(ix.name))) continue;
        bool there = tableExists(cn, ix.table);
        for (const QString& c : ix.columns) there = there && columnExists(cn, ix.table, c);
        if (there) missing.push_back(&ix);
    }
    return missing;
}

}  // namespace

const std::vector<db::SearchTextDef>& searchTextDefs(Side side) {
    static const std::vector<db::SearchTextDef> customer = makeSearchTextDefs(Side::Customer);
    static const std::vector<db::SearchTextDef> repair = makeSearchTextDefs(Side::Repair);
    return side == Side::Customer ? customer : repair;
}

int ensureSearchTexts(db::Connection& cn, Side side) {
    const std::vector<const db::SearchTextDef*> missing = missingSearchTexts(cn, side);
    // Each in a write of its own, as the indexes (ensureIndexes).
    int made = 0;
    for (const db::SearchTextDef* d : missing) {
        db::Transaction trans(cn);
        // Another user's open may have made it since it was looked for.
        if (db::hasSearchText(cn, *d)) continue;
        db::makeSearchText(cn, *d);
        trans.commit();
        ++made;
    }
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

namespace {

// A failure an open's check of its file tells the person once the file's turn is given
// back (another user's open waits for the turn meanwhile), in the order met.
struct Told {
    std::exception_ptr error;
    QString before = {};  // a line the error's description follows, or empty
    int style = 0;
};

void tell(const Told& t) {
    try {
        std::rethrow_exception(t.error);
    } catch (const std::exception& e) {
        if (t.before.isEmpty()) reportError(e);
        else message(t.before + QStringLiteral("\r\n") + errorDescription(e), t.style);
    }
}

// Another user's lock, held longer than the busy time-out: while this open has the
// turn, no other open prepares the file, so that is a user's long write (a merge,
// say), and the open is refused rather than gone on with the file half prepared.
bool anotherUsersLock(const std::exception& e) {
    const auto* dbError = dynamic_cast<const db::Error*>(&e);
    return dbError && dbError->kind() == db::ErrorKind::FileInUse;
}

struct TurnOutcome {
    bool opens = true;
    bool prepared = false;  // at the current version: the blocks written since are made again
    std::vector<const db::SearchTextDef*> made = {};  // search texts made just now
};

TurnOutcome refused() {
    TurnOutcome out;
    out.opens = false;
    return out;
}

// What the open of a file of this version has to prepare in it, with the turn held.
TurnOutcome prepareInTurn(db::Connection& cn, const SideSpec& sideDef, std::vector<Told>& told) {
    TurnOutcome out;
    const auto keep = [&told](const QString& before = {}, int style = 0) {
        told.push_back({std::current_exception(), before, style});
    };
    // First, so that the upgrade below finds the subject work table to widen.
    try {
        ensureWorkTables(cn, sideDef);
    } catch (const std::exception& e) {
        keep();
        if (anotherUsersLock(e)) return refused();
    }
    QString version;
    try {
        version = readVersion(cn);
    } catch (const std::exception& e) {
        keep();
        // Any other failure to read it: the open goes on, the file left as it is.
        return anotherUsersLock(e) ? refused() : out;
    }
    if (version == kOldVersion) {
        try {
            db::Transaction trans(cn);
            upgrade311(cn, sideDef);
            trans.commit();
        } catch (const std::exception&) {
            keep(QStringLiteral("データファイルを新しい形式に更新できませんでした。"), 16);
            return refused();
        }
    } else if (version != kNewVersion) {
        return out;
    }
    // Only a speed matter: the lists and searches work without them, so another failure
    // is told and the open goes on.
    try {
        out.made = missingSearchTexts(cn, sideDef.side);
        ensureIndexes(cn, sideDef.side);
        ensureSearchTexts(cn, sideDef.side);
    } catch (const std::exception& e) {
        keep();
        if (anotherUsersLock(e)) return refused();
    }
    out.prepared = true;
    return out;
}

// Blocks of search texts that rows written since made stale, or that were lost or
// changed outside the program, are searched the slow way until made again: made here,
// in short writes, by whoever opens the file. Another user writing the file now only
// leaves them for the next open.
void remakeStaleBlocks(db::Connection& cn, Side side, const std::vector<const db::SearchTextDef*>& made) {
    for (const db::SearchTextDef& d : searchTextDefs(side)) {
        if (std::find(made.begin(), made.end(), &d) != made.end()) continue;
        try {
            if (!tablesThere(cn, d)) continue;
            db::checkSearchBlocks(cn, d);
            if (db::staleSearchBlocks(cn, d)) db::refreshSearchBlocks(cn, d);
        } catch (const db::Error& e) {
            if (e.kind() != db::ErrorKind::FileInUse) throw;
        }
    }
}

}  // namespace

bool checkVersion(db::Connection& cn, const SideSpec& sideDef) {
    // One user at a time (openDataFile took the turn before the open's first read).
    if (cn.isOpen() && !cn.holdsTurn()) cn.takeTurn(waitForTurn);
    std::vector<Told> told;
    bool opens = true;
    const auto work = [&] {
        TurnOutcome turn;
        {
            const auto giveBack = qScopeGuard([&cn] { cn.dropTurn(); });
            turn = prepareInTurn(cn, sideDef, told);
        }
        opens = turn.opens;
        if (!turn.opens || !turn.prepared) return;
        try {
            remakeStaleBlocks(cn, sideDef.side, turn.made);
        } catch (const std::exception&) {
            told.push_back({std::current_exception()});
        }
    };
    // A window once it has taken a while (a file made before them, many rows written).
    constexpr int kAWhileMs = 1000;
    ui::runLongWork(ui::programTitle(), QStringLiteral("データファイルを準備しています。しばらくお待ちください…"), work,
                    kAWhileMs);
    for (const Told& t : told) tell(t);
    return opens;
}

}  // namespace common
