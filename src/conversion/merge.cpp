#include "conversion/merge.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>

#include "common/datacore.h"
#include "common/upgrade.h"
#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/db/value.h"

namespace conversion {

namespace {

const QString kSource = QStringLiteral("merge_source");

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

// Runs what `work` does against the destination; a database error becomes the
// failure of `table`'s step.
template <typename Work>
auto step(const QString& table, Work&& work) {
    try {
        return work();
    } catch (const db::Error& e) {
        throw StepError{table, e.description()};
    }
}

// The first column of the first row of a query (built here from schema names,
// never from typed text), or `fallback` when it is Null or absent.
qint64 number(db::Connection& cn, const QString& sql, const QString& table, qint64 fallback = 0) {
    const db::Value v = step(table, [&] { return cn.scalarNative(sql); });
    return v.isNull() ? fallback : v.toInt();
}

struct Column {
    QString name;
    bool rowId = false;
};

std::vector<Column> columnsOf(db::Connection& cn, const QString& schema, const QString& table) {
    std::vector<Column> cols;
    const auto rows = step(table, [&] {
        return cn.queryNative(QStringLiteral("SELECT name, pk FROM pragma_table_info(?1, ?2)"), {table, schema});
    });
    for (const auto& r : rows) cols.push_back({r[0].toString(), r[1].toInt() > 0});
    if (cols.empty()) throw StepError{table, QStringLiteral("テーブル「%1」がありません。").arg(table)};
    return cols;
}

// The append of one table: the destination's columns that the source has too,
// except the row ID (numbered afresh) and 最近更新日時 (left empty on merged rows).
// A column only the destination has is left to its default (or to what its
// triggers compute); the versions of both files are checked beforehand, so that
// no column of the source is left behind.
QString appendStatement(db::Connection& cn, const MergeTable& t, qint64 n, qint64 p, qint64 q) {
    const std::vector<Column> dest = columnsOf(cn, QStringLiteral("main"), t.table);
    const std::vector<Column> src = columnsOf(cn, kSource, t.table);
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
        .arg(quoted(t.table), targets.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), kSource);
}

QString rowIdColumn(db::Connection& cn, const QString& table) {
    for (const Column& c : columnsOf(cn, QStringLiteral("main"), table))
        if (c.rowId) return c.name;
    throw StepError{table, QStringLiteral("行番号の列がありません。")};
}

// Attaches the source read-only for the life of the object.
class Attached {
public:
    Attached(db::Connection& cn, const QString& path) : cn_(cn) {
        step(QString(), [&] { cn.attachReadOnly(path, kSource); });
    }
    ~Attached() {
        try {
            cn_.detach(kSource);
        } catch (const db::Error&) {
            // Detached with the connection when it closes.
        }
    }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

private:
    db::Connection& cn_;
};

// The conversion number: above every number recorded in コンバート情報 and above
// every origin number the destination's records carry. A record the destination
// received by an earlier merge (directly, or through a file that was itself
// merged into) may carry an origin number larger than any recorded one; a new
// merge under such a number would join two records of one business number.
// Every source row keeps its own origin number m >= 0 and arrives as m + n, so
// no merged record can meet a record already in the destination.
qint64 conversionNumber(db::Connection& cn, const MergeSide& side) {
    qint64 highest = number(cn, QStringLiteral("SELECT max([コンバート後識別ID]) FROM main.[コンバート情報]"),
                            QStringLiteral("コンバート情報"));
    for (const MergeTable& t : side.tables)
        for (const QString& c : t.raised) {
            if (!cn.hasColumn(t.table, c)) continue;
            highest = std::max(highest, number(cn, QStringLiteral("SELECT max(%1) FROM main.%2").arg(quoted(c), quoted(t.table)),
                                               t.table));
        }
    return highest + 1;
}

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
        s.kind = common::Side::Customer;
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
        s.kind = common::Side::Repair;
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
bool copyCompany(db::Connection& cn) {
    const QString company = QStringLiteral("自社");
    const QString where = QStringLiteral(" WHERE [自社ID] = 1");
    if (number(cn, QStringLiteral("SELECT count(*) FROM %1.[自社]").arg(kSource) + where, company) == 0) return false;
    if (number(cn, QStringLiteral("SELECT count(*) FROM main.[自社]") + where, company) == 0)
        throw StepError{company, QStringLiteral("コンバート先に自社情報の行がありません。")};
    QStringList sets;
    for (const char* c : {"自社名", "自社住所", "自社TEL", "自社FAX", "自社MAIL", "自社URL"}) {
        const QString col = quoted(QString::fromUtf8(c));
        sets << QStringLiteral("%1 = coalesce((SELECT %1 FROM %2.[自社]%3), '')").arg(col, kSource, where);
    }
    sets << QStringLiteral("[更新日時] = ?1");
    step(company, [&] {
        return cn.executeNative(QStringLiteral("UPDATE main.[自社] SET ") + sets.join(QStringLiteral(", ")) + where,
                                {db::Value(db::nowStamp())});
    });
    return true;
}

// The version both files must be at, checked before anything is written: a source
// of another version is refused (it is only read, so it is not upgraded here); a
// destination still at the previous schema is upgraded inside the merge's own
// transaction, so that no column of the source is left behind.
enum class DestinationVersion { Current, Previous };

DestinationVersion checkVersions(db::Connection& source, db::Connection& destination) {
    const QString current = common::currentVersion(), previous = common::previousVersion();
    const auto unknown = [](const QString& whose, const QString& version) {
        return StepError{QString(), QStringLiteral("%1のデータの形式（%2）はコンバートできません。")
                                        .arg(whose, version.isEmpty() ? QStringLiteral("不明") : version)};
    };
    const QString sourceVersion = step(QString(), [&] { return common::readVersion(source); });
    if (sourceVersion == previous)
        throw StepError{QString(), QStringLiteral("コンバート元のデータは古い形式です。一度開いて新しい形式に更新してから"
                                                  "コンバートして下さい。")};
    if (sourceVersion != current) throw unknown(QStringLiteral("コンバート元"), sourceVersion);
    const QString destinationVersion = step(QString(), [&] { return common::readVersion(destination); });
    if (destinationVersion == current) return DestinationVersion::Current;
    if (destinationVersion == previous) return DestinationVersion::Previous;
    throw unknown(QStringLiteral("コンバート先"), destinationVersion);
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
        result.message = QStringLiteral("コンバート元のデータを開けません。\n") +
                         (common::isBeingChanged(e) ? common::beingChangedText(request.sourceName) : e.description());
        return result;
    }

    try {
        const DestinationVersion version = checkVersions(check, destination);
        Attached attached(destination, request.sourcePath);
        db::Transaction tx(destination);
        if (version == DestinationVersion::Previous) {
            say(request, QStringLiteral("データ形式を更新中"));
            step(QStringLiteral("バージョン情報"), [&] { common::upgradeInTransaction(destination, common::sideSpec(side.kind)); });
        }

        if (number(destination, QStringLiteral("SELECT count(*) FROM main.[最新発番] WHERE [発番ID] = 1"),
                   QStringLiteral("最新発番")) == 0)
            throw StepError{QStringLiteral("最新発番"), QStringLiteral("発番の行がありません。")};
        const qint64 n = conversionNumber(destination, side);
        result.conversionNo = int(n);
        const qint64 p = number(destination, QStringLiteral("SELECT max([順位]) FROM main.[自由項目名]"), QStringLiteral("自由項目名"));
        const qint64 q = number(destination, QStringLiteral("SELECT max([順位]) FROM main.[カスタム検索]"), QStringLiteral("カスタム検索"));

        std::vector<bool> merged(side.tables.size(), false);
        bool anyStep = false;
        for (size_t k = 0; k < side.tables.size(); ++k) {
            if (!isTicked(request, int(k))) continue;
            const MergeTable& t = side.tables[k];
            say(request, t.status);
            const QString sql = appendStatement(destination, t, n, p, q);
            step(t.table, [&] { return destination.executeNative(sql); });
            merged[k] = true;
            anyStep = true;
        }
        if (side.companyBox >= 0 && isTicked(request, side.companyBox)) {
            say(request, side.companyStatus);
            copyCompany(destination);
            anyStep = true;
        }
        if (!side.finishStatus.isEmpty()) say(request, side.finishStatus);
        for (int k : side.refreshOrder) {
            if (!merged[size_t(k)]) continue;
            const MergeTable& t = side.tables[size_t(k)];
            const QString from = t.hatsubanFrom.isEmpty() ? rowIdColumn(destination, t.table) : t.hatsubanFrom;
            const qint64 v = number(destination, QStringLiteral("SELECT max(%1) FROM main.%2").arg(quoted(from), quoted(t.table)),
                                    QStringLiteral("最新発番"));
            step(QStringLiteral("最新発番"), [&] {
                return destination.execute(QStringLiteral("UPDATE [最新発番] SET %1 = ?, [更新日時] = ? WHERE [発番ID] = 1")
                                               .arg(quoted(t.hatsubanColumn)),
                                           {db::Value(v), db::Value(db::nowStamp())});
            });
        }
        // Every completed merge records its number, also one whose tables were empty:
        // a later merge then never takes it again. A merge with no box ticked did nothing.
        if (anyStep) {
            step(QStringLiteral("コンバート情報"), [&] {
                return destination.execute(
                    QStringLiteral("INSERT INTO [コンバート情報] ([コンバート後識別ID], [コンバート元データNo], "
                                   "[コンバート元データ名], [コンバート日時]) VALUES (?, ?, ?, ?)"),
                    {db::Value(n), db::Value(request.sourceNo), db::Value(request.sourceName),
                     db::Value(db::nowStamp())});
            });
        }
        say(request, QString());
        step(QString(), [&] { tx.commit(); });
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
