#include "conversion/merge.h"

#include <QDateTime>
#include <QFileInfo>
#include <sqlite3.h>

#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/db/value.h"

namespace conversion {

namespace {

const char* const kSource = "merge_source";

// A failure of one step, with the table it belongs to (empty: none).
struct StepError {
    QString table;
    QString reason;
};

QString quoted(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QLatin1Char('[') + q + QLatin1Char(']');
}

QString sqliteMessage(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

// Runs one statement built by this file from schema names (never from typed text).
void run(sqlite3* db, const QString& sql, const QString& table) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString reason = err ? QString::fromUtf8(err) : sqliteMessage(db);
        sqlite3_free(err);
        throw StepError{table, reason};
    }
}

// The first column of the first row of a query, or `fallback` when it is Null or absent.
qint64 number(sqlite3* db, const QString& sql, const QString& table, qint64 fallback = 0) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw StepError{table, sqliteMessage(db)};
    qint64 v = fallback;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) v = sqlite3_column_int64(st, 0);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        const QString reason = sqliteMessage(db);
        sqlite3_finalize(st);
        throw StepError{table, reason};
    }
    sqlite3_finalize(st);
    return v;
}

struct Column {
    QString name;
    bool rowId = false;
};

std::vector<Column> columnsOf(sqlite3* db, const QString& schema, const QString& table) {
    std::vector<Column> cols;
    sqlite3_stmt* st = nullptr;
    const QString sql = QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, quoted(table));
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw StepError{table, sqliteMessage(db)};
    while (sqlite3_step(st) == SQLITE_ROW) {
        Column c;
        c.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        c.rowId = sqlite3_column_int(st, 5) > 0;
        cols.push_back(c);
    }
    sqlite3_finalize(st);
    if (cols.empty()) throw StepError{table, QStringLiteral("テーブル「%1」がありません。").arg(table)};
    return cols;
}

// The append of one table: the columns both files have, except the destination's
// row ID (numbered afresh) and 最近更新日時 (left empty on merged rows).
QString appendStatement(sqlite3* db, const MergeTable& t, qint64 n, qint64 p, qint64 q) {
    const std::vector<Column> dest = columnsOf(db, QStringLiteral("main"), t.table);
    const std::vector<Column> src = columnsOf(db, QString::fromLatin1(kSource), t.table);
    QStringList targets, values;
    for (const Column& c : dest) {
        if (c.rowId || c.name == QStringLiteral("最近更新日時")) continue;
        bool inSource = false;
        for (const Column& s : src) inSource = inSource || s.name == c.name;
        if (!inSource) continue;
        QString value = quoted(c.name);
        if (t.raised.contains(c.name)) value = QStringLiteral("%1 + %2").arg(value).arg(n);
        if (c.name == QStringLiteral("順位") && t.order != OrderShift::None)
            value = QStringLiteral("%1 + %2").arg(value).arg(t.order == OrderShift::FreeItemNames ? p : q);
        targets << quoted(c.name);
        values << value;
    }
    return QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM %4.%1")
        .arg(quoted(t.table), targets.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
             QString::fromLatin1(kSource));
}

QString rowIdColumn(sqlite3* db, const QString& table) {
    for (const Column& c : columnsOf(db, QStringLiteral("main"), table))
        if (c.rowId) return c.name;
    throw StepError{table, QStringLiteral("行番号の列がありません。")};
}

// Attaches the source read-only for the life of the object.
class Attached {
public:
    Attached(sqlite3* db, const QString& path) : db_(db) {
        // A URI asks for read-only where the library understands one; otherwise the
        // plain path (checked to exist when the source was opened) is attached and
        // only ever read by the statements below.
        const bool uri = sqlite3_compileoption_used("USE_URI") != 0;
        QByteArray name = QFileInfo(path).absoluteFilePath().toUtf8();
        if (uri) name = "file:" + name.toPercentEncoding("/") + "?mode=ro";
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QByteArray("ATTACH DATABASE ? AS ") + kSource;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            throw StepError{QString(), sqliteMessage(db)};
        sqlite3_bind_text(st, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) throw StepError{QString(), sqliteMessage(db)};
    }
    ~Attached() { sqlite3_exec(db_, (QByteArray("DETACH DATABASE ") + kSource).constData(), nullptr, nullptr, nullptr); }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

private:
    sqlite3* db_;
};

MergeTable table(const char* name, const char* caption, const char* status, QStringList raised,
                 const char* hatsuban = "", const char* hatsubanFrom = "", OrderShift order = OrderShift::None) {
    MergeTable t;
    t.table = QString::fromUtf8(name);
    t.caption = QString::fromUtf8(caption);
    t.status = QString::fromUtf8(status);
    t.raised = std::move(raised);
    t.order = order;
    t.hatsubanColumn = QString::fromUtf8(hatsuban);
    t.hatsubanFrom = QString::fromUtf8(hatsubanFrom);
    return t;
}

}  // namespace

const MergeSide& customerMerge() {
    static const MergeSide side = [] {
        MergeSide s;
        // The customer side numbers 最新発番 by the largest row ID of each table.
        s.tables = {
            table("ユーザー", "顧客", "顧客情報をコンバート中", {"ユーザー識別ID"}, "ユーザー"),
            table("件名", "件名", "件名情報をコンバート中", {"件名識別ID"}, "件名"),
            table("ログ", "ログ", "ログ情報をコンバート中", {"ログ識別ID"}, "ログ"),
            table("納品リスト", "納品", "納品情報をコンバート中", {"納品識別ID"}, "納品"),
            table("リースリスト", "リース", "リース情報をコンバート中", {"リース識別ID"}, "リース"),
            table("ユーザー関連ファイル", "関連ファイル", "ユーザー関連ファイル情報をコンバート中", {"ユーザー関連識別ID"},
                  "ユーザー関連"),
            table("件名関連ファイル", "関連ファイル", "件名関連ファイル情報をコンバート中", {"件名関連識別ID"}, "件名関連"),
            table("自由項目名", "自由項目名", "自由項目名情報をコンバート中", {"項目識別ID"}, "自由項目名", "",
                  OrderShift::FreeItemNames),
            table("項目内容", "項目内容", "自由項目内容情報をコンバート中", {"ユーザー識別ID", "内容識別ID"}),
            table("カスタム検索", "カスタム検索", "カスタム検索情報をコンバート中", {"カスタム検索識別ID"}, "カスタム検索",
                  "", OrderShift::SavedSearches),
            table("予定", "予定", "予定情報をコンバート中", {"予定識別ID"}, "予定"),
        };
        s.refreshOrder = {0, 1, 2, 3, 4, 5, 6, 7, 10, 9};
        s.finishStatus = QStringLiteral("終了処理中");
        return s;
    }();
    return side;
}

const MergeSide& repairMerge() {
    static const MergeSide side = [] {
        MergeSide s;
        // The repair side numbers 最新発番 by the largest business number of each table.
        s.tables = {
            table("修理", "修理", "修理情報をコンバート中", {"修理識別ID"}, "修理", "修理ID"),
            table("修理ログ", "ログ", "修理ログ情報をコンバート中", {"修理ログ識別ID"}, "ログ", "修理ログID"),
            table("修理詳細", "修理部品", "修理詳細情報をコンバート中", {"詳細識別ID"}, "詳細", "詳細ID"),
            table("修理関連ファイル", "関連ファイル", "修理関連情報をコンバート中", {"修理関連識別ID"}, "修理関連",
                  "修理関連ID"),
            table("担当者", "担当者", "担当者情報をコンバート中", {"担当識別ID"}, "担当者", "担当ID"),
            table("修理先", "修理先", "修理先情報をコンバート中", {"修理先識別ID"}, "修理先", "修理先ID"),
            table("自由項目名", "自由項目名", "自由項目名情報をコンバート中", {"項目識別ID"}, "自由項目名", "項目ID",
                  OrderShift::FreeItemNames),
            table("項目内容", "項目内容", "自由項目内容情報をコンバート中", {"修理識別ID", "内容識別ID"}),
            table("カスタム検索", "カスタム検索", "カスタム検索情報をコンバート中", {"カスタム検索識別ID"},
                  "カスタム検索", "カスタム検索ID", OrderShift::SavedSearches),
            table("予定", "予定", "予定情報をコンバート中", {"予定識別ID"}, "予定", "予定ID"),
        };
        s.refreshOrder = {0, 1, 2, 3, 4, 5, 6, 8, 9};
        s.companyBox = 10;
        s.companyStatus = QStringLiteral("自社情報をコンバート中");
        return s;
    }();
    return side;
}

namespace {

bool isTicked(const MergeRequest& r, int k) { return k >= 0 && size_t(k) < r.ticked.size() && r.ticked[size_t(k)]; }

void say(const MergeRequest& r, const QString& text) {
    if (r.progress) r.progress(text);
}

// Overwrites the destination's 自社 row with the source's (Nulls become empty texts).
// Returns whether anything was copied.
bool copyCompany(sqlite3* db, db::Connection& destination) {
    const QString company = QStringLiteral("自社");
    const QString where = QStringLiteral(" WHERE [自社ID] = 1");
    if (number(db, QStringLiteral("SELECT count(*) FROM %1.[自社]").arg(QString::fromLatin1(kSource)) + where, company) == 0)
        return false;
    if (number(db, QStringLiteral("SELECT count(*) FROM main.[自社]") + where, company) == 0)
        throw StepError{company, QStringLiteral("コンバート先に自社情報の行がありません。")};
    QStringList sets;
    for (const char* c : {"自社名", "自社住所", "自社TEL", "自社FAX", "自社MAIL", "自社URL"}) {
        const QString col = quoted(QString::fromUtf8(c));
        sets << QStringLiteral("%1 = coalesce((SELECT %1 FROM %2.[自社]%3), '')")
                    .arg(col, QString::fromLatin1(kSource), where);
    }
    run(db, QStringLiteral("UPDATE main.[自社] SET ") + sets.join(QStringLiteral(", ")) + where, company);
    try {
        destination.execute(QStringLiteral("UPDATE [自社] SET [更新日時] = ? WHERE [自社ID] = 1"),
                            {db::Value(db::nowStamp())});
    } catch (const db::Error& e) {
        throw StepError{company, e.description()};
    }
    return true;
}

}  // namespace

MergeResult mergeDataFile(const MergeSide& side, db::Connection& destination, const MergeRequest& request) {
    MergeResult result;
    const QString same = QStringLiteral("同じデータにコンバートできません。");
    if (QFileInfo(request.sourcePath).canonicalFilePath() == QFileInfo(destination.path()).canonicalFilePath()) {
        result.message = same;
        return result;
    }
    // The source must be ours, match the password and not be held by another user.
    // It stays open (shared) until the merge ends, so that nobody takes it for
    // exclusive use, compacts or renames it while it is read.
    db::Connection check;
    try {
        check.open(request.sourcePath, request.password);
    } catch (const db::Error& e) {
        result.message = QStringLiteral("コンバート元のデータを開けません。\n") + e.description();
        return result;
    }

    sqlite3* db = destination.handle();
    QString currentTable;
    try {
        Attached attached(db, request.sourcePath);
        db::Transaction tx(destination);

        if (number(db, QStringLiteral("SELECT count(*) FROM main.[最新発番] WHERE [発番ID] = 1"),
                   QStringLiteral("最新発番")) == 0)
            throw StepError{QStringLiteral("最新発番"), QStringLiteral("発番の行がありません。")};
        const qint64 n =
            number(db, QStringLiteral("SELECT max([コンバート後識別ID]) FROM main.[コンバート情報]"),
                   QStringLiteral("コンバート情報")) + 1;
        result.conversionNo = int(n);
        const qint64 p = number(db, QStringLiteral("SELECT max([順位]) FROM main.[自由項目名]"), QStringLiteral("自由項目名"));
        const qint64 q = number(db, QStringLiteral("SELECT max([順位]) FROM main.[カスタム検索]"), QStringLiteral("カスタム検索"));

        std::vector<bool> merged(side.tables.size(), false);
        int copied = 0;
        for (size_t k = 0; k < side.tables.size(); ++k) {
            if (!isTicked(request, int(k))) continue;
            const MergeTable& t = side.tables[k];
            say(request, t.status);
            run(db, appendStatement(db, t, n, p, q), t.table);
            copied += sqlite3_changes(db);
            merged[k] = true;
        }
        if (side.companyBox >= 0 && isTicked(request, side.companyBox)) {
            say(request, side.companyStatus);
            if (copyCompany(db, destination)) ++copied;
        }
        if (!side.finishStatus.isEmpty()) say(request, side.finishStatus);
        for (int k : side.refreshOrder) {
            if (!merged[size_t(k)]) continue;
            const MergeTable& t = side.tables[size_t(k)];
            const QString from = t.hatsubanFrom.isEmpty() ? rowIdColumn(db, t.table) : t.hatsubanFrom;
            const qint64 v = number(db, QStringLiteral("SELECT max(%1) FROM main.%2").arg(quoted(from), quoted(t.table)),
                                    QStringLiteral("最新発番"));
            try {
                destination.execute(QStringLiteral("UPDATE [最新発番] SET %1 = ?, [更新日時] = ? WHERE [発番ID] = 1")
                                        .arg(quoted(t.hatsubanColumn)),
                                    {db::Value(v), db::Value(db::nowStamp())});
            } catch (const db::Error& e) {
                throw StepError{QStringLiteral("最新発番"), e.description()};
            }
        }
        // A merge that copied nothing records no conversion.
        if (copied > 0) {
            try {
                destination.execute(
                    QStringLiteral("INSERT INTO [コンバート情報] ([コンバート後識別ID], [コンバート元データNo], "
                                   "[コンバート元データ名], [コンバート日時]) VALUES (?, ?, ?, ?)"),
                    {db::Value(n), db::Value(request.sourceNo), db::Value(request.sourceName),
                     db::Value(db::nowStamp())});
            } catch (const db::Error& e) {
                throw StepError{QStringLiteral("コンバート情報"), e.description()};
            }
        }
        say(request, QString());
        tx.commit();
        result.ok = true;
        return result;
    } catch (const StepError& e) {
        result.failedTable = e.table;
        result.message = e.table.isEmpty()
                             ? QStringLiteral("コンバートに失敗しました。何も書き込んでいません。\n%1").arg(e.reason)
                             : QStringLiteral("「%1」のコンバートに失敗しました。何も書き込んでいません。\n%2")
                                   .arg(e.table, e.reason);
    } catch (const db::Error& e) {
        result.message = QStringLiteral("コンバートに失敗しました。何も書き込んでいません。\n") + e.description();
    }
    say(request, QString());
    return result;
}

}  // namespace conversion
