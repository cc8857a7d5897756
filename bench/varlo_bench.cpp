// varlo_bench generate <out.mdb> <customers> <schema.sql>...  makes a customer file of that size:
//     every column filled, stamps set; 3 subjects and 10 logs per customer
// varlo_bench indexes <file.mdb>   prepares the file as the program's first open of it does
//     (prepare.h: indexes, search texts), printing the time it took on the standard
//     error; run also does it first
// varlo_bench run <file.mdb>   the program's steps on it, each beside raw SQLite doing the
//     same work in the same process; prints one tab-separated line per step
//     (step, ours ms, raw ms, our rows, raw rows), best of 3; bench/run makes the table.
//     Each F6 search is timed on 1, 2 and 8 threads and, on 2, folding every row (a file
//     without search texts); a file without them first gets them, as an open does (the
//     time and the file's growth go to stderr). The log adds are removed afterwards.
//     VARLO_BENCH_ONLY=<start of a search's name> times that search alone (for a profile).
//
// "Ours" goes through the database layer as the program does (Jet SQL translated,
// the folded collation, our Like and &, the recordset the lists keep open, the
// record editors' insert); "raw" is the closest thing SQLite does on its own
// (NOCASE, ||, LIKE, LIMIT) for the same rows.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/script.h"
#include "platform/db/connection_impl.h"
#include "platform/db/error.h"
#include "platform/db/internal.h"
#include "platform/db/jetsql.h"
#include "platform/db/keysort.h"
#include "platform/db/recordset.h"
#include "platform/db/searchtext.h"
#include "common/recordeditor.h"
#include "common/upgrade.h"
#include "platform/core/programfolder.h"
#include "platform/core/settings.h"
#include "prepare.h"

namespace {

// The database password of the tests' program folder (so the windows benchmark,
// which opens the files through it, can open them), when that folder is known; else
// a password of our own.
QString kPassword = QStringLiteral("bench");

// ---- data -------------------------------------------------------------------

struct Name {
    const char* kanji;
    const char* kana;  // half-width katakana reading
};
const Name kSurnames[] = {
    {"佐藤", "ｻﾄｳ"}, {"鈴木", "ｽｽﾞｷ"}, {"高橋", "ﾀｶﾊｼ"}, {"田中", "ﾀﾅｶ"}, {"伊藤", "ｲﾄｳ"},
    {"渡辺", "ﾜﾀﾅﾍﾞ"}, {"山本", "ﾔﾏﾓﾄ"}, {"中村", "ﾅｶﾑﾗ"}, {"小林", "ｺﾊﾞﾔｼ"}, {"加藤", "ｶﾄｳ"},
    {"吉田", "ﾖｼﾀﾞ"}, {"山田", "ﾔﾏﾀﾞ"}, {"佐々木", "ｻｻｷ"}, {"山口", "ﾔﾏｸﾞﾁ"}, {"松本", "ﾏﾂﾓﾄ"},
    {"井上", "ｲﾉｳｴ"}, {"木村", "ｷﾑﾗ"}, {"林", "ﾊﾔｼ"}, {"斎藤", "ｻｲﾄｳ"}, {"清水", "ｼﾐｽﾞ"},
    {"山崎", "ﾔﾏｻﾞｷ"}, {"森", "ﾓﾘ"}, {"池田", "ｲｹﾀﾞ"}, {"橋本", "ﾊｼﾓﾄ"}, {"阿部", "ｱﾍﾞ"},
    {"石川", "ｲｼｶﾜ"}, {"後藤", "ｺﾞﾄｳ"}, {"岡田", "ｵｶﾀﾞ"}, {"長谷川", "ﾊｾｶﾞﾜ"}, {"藤田", "ﾌｼﾞﾀ"},
    {"近藤", "ｺﾝﾄﾞｳ"}, {"坂本", "ｻｶﾓﾄ"}, {"遠藤", "ｴﾝﾄﾞｳ"}, {"青木", "ｱｵｷ"}, {"藤井", "ﾌｼﾞｲ"},
    {"西村", "ﾆｼﾑﾗ"}, {"福田", "ﾌｸﾀﾞ"}, {"太田", "ｵｵﾀ"}, {"三浦", "ﾐｳﾗ"}, {"和田", "ﾜﾀﾞ"},
    {"原田", "ﾊﾗﾀﾞ"}, {"野村", "ﾉﾑﾗ"}, {"渡部", "ﾜﾀﾍﾞ"}, {"ポール", "ﾎﾟｰﾙ"}, {"Smith", "ｽﾐｽ"}};
const Name kGiven[] = {
    {"太郎", "ﾀﾛｳ"}, {"花子", "ﾊﾅｺ"}, {"一郎", "ｲﾁﾛｳ"}, {"健", "ｹﾝ"}, {"美咲", "ﾐｻｷ"},
    {"翔太", "ｼｮｳﾀ"}, {"陽子", "ﾖｳｺ"}, {"大輔", "ﾀﾞｲｽｹ"}, {"直樹", "ﾅｵｷ"}, {"由美", "ﾕﾐ"},
    {"誠", "ﾏｺﾄ"}, {"恵", "ﾒｸﾞﾐ"}, {"浩", "ﾋﾛｼ"}, {"さくら", "ｻｸﾗ"}, {"拓也", "ﾀｸﾔ"}};
const Name kCompanies[] = {
    {"株式会社山田商事", "ﾔﾏﾀﾞｼｮｳｼﾞ"}, {"有限会社ミドリ電機", "ﾐﾄﾞﾘﾃﾞﾝｷ"}, {"東和システム株式会社", "ﾄｳﾜｼｽﾃﾑ"},
    {"さくら工業", "ｻｸﾗｺｳｷﾞｮｳ"}, {"ABCトレーディング", "ｴｰﾋﾞｰｼｰﾄﾚｰﾃﾞｨﾝｸﾞ"}, {"北斗建設", "ﾎｸﾄｹﾝｾﾂ"},
    {"ひまわり保育園", "ﾋﾏﾜﾘﾎｲｸｴﾝ"}, {"丸一運送", "ﾏﾙｲﾁｳﾝｿｳ"}, {"", ""}, {"", ""}};
const char* kCities[] = {"東京都千代田区丸の内", "大阪府大阪市北区梅田", "愛知県名古屋市中区栄",
                         "北海道札幌市中央区北一条", "福岡県福岡市博多区博多駅前", "神奈川県横浜市西区みなとみらい",
                         "京都府京都市下京区四条通", "宮城県仙台市青葉区一番町"};
const char* kDepts[] = {"営業部", "総務部", "経理課", "システム部", "", "製造部"};
const char* kNotes[] = {"", "", "紹介：山田様より", "年賀状送付先", "ﾒｰﾙでの連絡を希望", "DM不要",
                        "支払いは月末締め翌月払い", "担当者変更あり（2023年）"};
const char* kSubjects[] = {"パソコン入替", "ネットワーク設定", "プリンター修理", "保守契約更新", "ホームページ制作",
                           "サーバー移行", "ソフト導入", "見積依頼"};
const char* kLogs[] = {"電話にて問い合わせあり。見積を送付する。", "訪問。現地調査を実施。",
                       "メールで資料を送付した。", "納品完了。動作確認済み。", "請求書発行。",
                       "先方の担当者が不在のため、後日かけ直す。", "ﾌｫﾛｰ連絡。特に問題なし。"};
const char* kStaff[] = {"鈴木", "田中", "高橋", "管理者"};

template <typename T, size_t N>
const T& pick(const T (&a)[N], QRandomGenerator& r) {
    return a[r.bounded(static_cast<int>(N))];
}

QString dateOf(QRandomGenerator& r) {
    const QDate d = QDate(2015, 1, 1).addDays(r.bounded(3650));
    return db::dateText(d);
}
QString stampOf(QRandomGenerator& r) {
    return QDateTime(QDate(2015, 1, 1).addDays(r.bounded(3650)), QTime(r.bounded(24), r.bounded(60), r.bounded(60)))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
QString phone(QRandomGenerator& r) {
    return QStringLiteral("0%1-%2-%3").arg(r.bounded(10, 99)).arg(r.bounded(100, 9999)).arg(r.bounded(1000, 9999));
}

void check(sqlite3* h, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(h));
        std::exit(1);
    }
}

struct Insert {
    sqlite3* h;
    sqlite3_stmt* st = nullptr;
    Insert(sqlite3* db, const char* sql) : h(db) { check(h, sqlite3_prepare_v2(h, sql, -1, &st, nullptr)); }
    ~Insert() { sqlite3_finalize(st); }
    int n = 0;
    Insert& operator<<(const QString& s) {
        const QByteArray b = s.toUtf8();
        ++n;
        sqlite3_bind_text(st, n, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert& operator<<(long long v) {
        sqlite3_bind_int64(st, ++n, v);
        return *this;
    }
    void go() {
        check(h, sqlite3_step(st));
        sqlite3_reset(st);
        n = 0;
    }
};

const char* const kJudgementsAll[] = {"続行", "完了", "完了", "完了", "失注"};  // a fifth still open

int generate(const QStringList& schemaFiles, const QString& out, long long customers) {
    QFile::remove(out);
    db::Connection cn;
    cn.create(out, kPassword);
    for (const QString& file : schemaFiles)
        for (const QString& st : db::scriptFileStatements(file)) cn.execute(st);
    sqlite3* h = cn.handle();
    sqlite3_exec(h, "PRAGMA cache_size=-262144", nullptr, nullptr, nullptr);
    QRandomGenerator r(20240601);
    cn.beginTrans();
    Insert user(h,
                "INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名, ユーザー名フリガナ, ユーザー名, "
                "自宅TEL, 自宅FAX, 自宅住所, 会社名フリガナ, 会社名, 部署, 会社TEL, 会社FAX, 会社住所, [E-MAIL], URL, "
                "備考, Y印字, 更新日時, 最近更新日時) VALUES (?1,0,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,"
                "?17,1,?18,?19)");
    Insert subject(h,
                   "INSERT INTO 件名 (件名ID, 件名識別ID, ユーザーID, 登録日, 件名, 備考, 判定, 完了日, K印字, 更新日時, "
                   "最近更新日時, 予定日) VALUES (?1,0,?2,?3,?4,?5,?6,?7,1,?8,?9,?10)");
    Insert log(h,
               "INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ユーザーID, 登録日, 記録者, Rログ, 更新日時) VALUES "
               "(?1,0,?2,?3,?4,?5,?6,?7)");
    long long subjectId = 0, logId = 0;
    // Progress on stderr: on a terminal a line redrawn at each percent, else a line at
    // each tenth (a log).
    const bool terminal = isatty(STDERR_FILENO);
    const long long step = std::max(1LL, customers / (terminal ? 100 : 10));
    const auto progress = [&](long long done) {
        std::fprintf(stderr, terminal ? "\rmaking the file: %3lld%% (%lld of %lld customers)" : "making the file: %lld%% (%lld of %lld customers)\n",
                     done * 100 / customers, done, customers);
        std::fflush(stderr);
    };
    if (customers > 0) progress(0);
    for (long long u = 1; u <= customers; ++u) {
        if (u % step == 0 && u < customers) progress(u);
        const Name& s = pick(kSurnames, r);
        const Name& g = pick(kGiven, r);
        const Name* c = &pick(kCompanies, r);
        while (!c->kanji[0]) c = &pick(kCompanies, r);
        const QString name = QString::fromUtf8(s.kanji) + QStringLiteral("　") + QString::fromUtf8(g.kanji);
        const QString kana = QString::fromUtf8(s.kana) + QLatin1Char(' ') + QString::fromUtf8(g.kana);
        const bool company = r.bounded(3) == 0;
        const QString city = QString::fromUtf8(pick(kCities, r));
        QString dept = QString::fromUtf8(pick(kDepts, r));
        if (dept.isEmpty()) dept = QStringLiteral("本社");
        QString note = QString::fromUtf8(pick(kNotes, r));
        if (note.isEmpty()) note = QStringLiteral("特記事項なし");
        user << u << (company ? QString::fromUtf8(c->kana) : kana) << (company ? QString::fromUtf8(c->kanji) : name)
             << kana << name << phone(r) << phone(r)
             << city + QStringLiteral("%1-%2-%3").arg(r.bounded(1, 9)).arg(r.bounded(1, 30)).arg(r.bounded(1, 20))
             << QString::fromUtf8(c->kana) << QString::fromUtf8(c->kanji) << dept << phone(r) << phone(r)
             << city + QStringLiteral("%1-%2").arg(r.bounded(1, 9)).arg(r.bounded(1, 30))
             << QStringLiteral("user%1@example.co.jp").arg(u) << QStringLiteral("https://www.example.jp/%1/").arg(u)
             << note << stampOf(r) << stampOf(r);
        user.go();
        for (int k = 0; k < 3; ++k) {
            ++subjectId;
            QString subjectNote = QString::fromUtf8(pick(kNotes, r));
            if (subjectNote.isEmpty()) subjectNote = QStringLiteral("特記事項なし");
            subject << subjectId << u << dateOf(r) << QString::fromUtf8(pick(kSubjects, r)) << subjectNote
                    << QString::fromUtf8(pick(kJudgementsAll, r)) << dateOf(r) << stampOf(r) << stampOf(r)
                    << dateOf(r);
            subject.go();
            for (int l = 0; l < (k == 2 ? 4 : 3); ++l) {  // 10 logs per customer
                ++logId;
                log << logId << subjectId << u << dateOf(r) << QString::fromUtf8(pick(kStaff, r))
                    << QString::fromUtf8(pick(kLogs, r)) << stampOf(r);
                log.go();
            }
        }
    }
    const QString numbers = QStringLiteral("UPDATE 最新発番 SET ユーザー = %1, 件名 = %2, ログ = %3")
                                .arg(customers).arg(subjectId).arg(logId);
    cn.execute(numbers);
    if (customers > 0) progress(customers);
    std::fprintf(stderr, "%swriting the file and its statistics ...\n", terminal ? "\n" : "");
    cn.commitTrans();
    check(h, sqlite3_exec(h, "ANALYZE", nullptr, nullptr, nullptr));
    std::printf("generated %lld customers, %lld subjects, %lld logs in %s\n", customers, subjectId, logId,
                qPrintable(out));
    return 0;
}

// ---- timing -------------------------------------------------------------------

double bestOf(int runs, const std::function<long long()>& f, long long* rows) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        *rows = f();
        best = std::min(best, static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

struct Raw {
    sqlite3* h;
    // Steps a query to its end (or `limit` rows), reading every column as SQLite gives it.
    long long rows(const std::string& sql, long long limit = -1) const {
        sqlite3_stmt* st = nullptr;
        check(h, sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr));
        long long n = 0;
        const int cols = sqlite3_column_count(st);
        volatile size_t sink = 0;
        int rc;
        while ((limit < 0 || n < limit) && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < cols; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    sink = sink + static_cast<size_t>(sqlite3_column_bytes(st, c)) +
                           static_cast<size_t>(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                                 sqlite3_column_bytes(st, c)).size());
                else
                    sink = sink + static_cast<size_t>(sqlite3_column_int64(st, c));
            }
            ++n;
        }
        sqlite3_finalize(st);
        return n;
    }
    std::vector<long long> ids(const std::string& sql) const {
        sqlite3_stmt* st = nullptr;
        check(h, sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr));
        std::vector<long long> out;
        while (sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        return out;
    }
    long long count(const std::string& sql) const { return ids(sql).empty() ? 0 : ids(sql)[0]; }
    // The keys of a sorted result, then the first `page` rows' columns by key: what a
    // list needs to show its count and first page.
    long long keysThenPage(const std::string& keysSql, const std::string& rowSql, long long page) const {
        const std::vector<long long> keys = ids(keysSql);
        sqlite3_stmt* st = nullptr;
        check(h, sqlite3_prepare_v2(h, rowSql.c_str(), -1, &st, nullptr));
        volatile size_t sink = 0;
        for (long long i = 0; i < page && i < static_cast<long long>(keys.size()); ++i) {
            sqlite3_bind_int64(st, 1, keys[static_cast<size_t>(i)]);
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(st); ++c) sink = sink + static_cast<size_t>(sqlite3_column_bytes(st, c));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        return static_cast<long long>(keys.size());
    }
};

// What a list does with its recordset: count, then the texts of the rows shown.
long long listRows(db::Connection& cn, const QString& sql, const QStringList& fields, long long shown,
                   long long page = 1) {
    db::Recordset rs;
    rs.open(sql, cn);
    const long long total = rs.recordCount();
    std::vector<int> cols;
    for (const QString& f : fields)
        for (int i = 0; i < rs.fieldCount(); ++i)
            if (rs.fieldName(i) == f) {
                cols.push_back(i);
                break;
            }
    if (page > 1) {
        rs.setPageSize(shown);
        rs.setAbsolutePage(page);
    }
    volatile size_t sink = 0;
    for (long long n = 0; (shown < 0 || n < shown) && !rs.eof(); ++n) {
        for (int c : cols) sink = sink + static_cast<size_t>(rs.fieldText(c).size());
        rs.moveNext();
    }
    return total;
}

long peakMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM")) return line.mid(6).trimmed().split(' ')[0].toLong() / 1024;
    return 0;
}

void line(const char* step, double ours, double raw, long long oursRows, long long rawRows) {
    std::printf("%s\t%.2f\t%.2f\t%lld\t%lld\n", step, ours, raw, oursRows, rawRows);
    std::fflush(stdout);
}

int indexes(const QString& file) {
    db::Connection cn;
    cn.open(file, kPassword);
    return bench::prepareAsTheFirstOpenDoes(cn, stderr) ? 0 : 1;
}

int run(const QString& file) {
    db::Connection cn;
    QElapsedTimer t;
    t.start();
    cn.open(file, kPassword);
    const double openMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    if (!bench::prepareAsTheFirstOpenDoes(cn, stderr)) return 1;
    sqlite3* h = cn.handle();
    Raw raw{h};
    const int runs = 3;
    long long a = 0, b = 0;
    // What every open does besides: look for blocks of search texts lost or left
    // without rows (nothing to mark in a sound file).
    const double checkMs = bestOf(runs, [&] {
        long long marked = 0;
        for (const db::SearchTextDef& d : common::searchTextDefs(common::Side::Customer))
            marked += db::checkSearchBlocks(cn, d);
        return marked;
    }, &a);
    const long long customers = raw.count("SELECT count(*) FROM ユーザー");
    const long long pageRows = 30;  // a list's page on a usual window

    // The log editor's add: the insert through a recordset on the table, then its number.
    long long subject = customers;  // some customer's subject
    auto addLog = [&](bool ours) {
        cn.beginTrans();
        if (ours) {
            common::writeNewRow(cn, QStringLiteral("ログ"), false, [&](db::Recordset& rs) {
                rs.setField(QStringLiteral("ログ識別ID"), db::Value(0));
                rs.setField(QStringLiteral("件名ID"), db::Value(subject));
                rs.setField(QStringLiteral("ユーザーID"), db::Value(1));
                rs.setField(QStringLiteral("登録日"), db::Value(db::dateText(QDate::currentDate())));
                rs.setField(QStringLiteral("記録者"), db::Value(QStringLiteral("管理者")));
                rs.setField(QStringLiteral("Rログ"), db::Value(QStringLiteral("ベンチマークの記録")));
                rs.setField(QStringLiteral("更新日時"), db::Value(db::nowStamp()));
            });
        } else {
            const std::string sql = "INSERT INTO ログ (ログ識別ID, 件名ID, ユーザーID, 登録日, 記録者, Rログ, 更新日時) VALUES "
                                    "(0, " + std::to_string(subject) + ", 1, '2024/06/01(土)', '管理者', "
                                    "'ベンチマークの記録', '2024-06-01 10:00:00')";
            check(h, sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr));
        }
        // Its number, as the numbering does it (the same statements for both).
        const std::string number = "UPDATE 最新発番 SET ログ = ログ + 1; UPDATE ログ SET ログID = (SELECT ログ FROM 最新発番) "
                                   "WHERE rowid = " + std::to_string(sqlite3_last_insert_rowid(h));
        check(h, sqlite3_exec(h, number.c_str(), nullptr, nullptr, nullptr));
        cn.commitTrans();
        return 1LL;
    };
    // The rows the adds make are removed afterwards: the kept file stays as made.
    const long long lastLog = raw.count("SELECT max(rowid) FROM ログ");
    const long long lastNumber = raw.count("SELECT ログ FROM 最新発番");
    auto removeAdded = [&] {
        const std::string sql = "DELETE FROM ログ WHERE rowid > " + std::to_string(lastLog) +
                                "; UPDATE 最新発番 SET ログ = " + std::to_string(lastNumber);
        check(h, sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr));
    };
    const long long readBefore = db::Recordset::rowsRead();
    double ours = bestOf(runs, [&] { return addLog(true); }, &a);
    const long long readByAdd = db::Recordset::rowsRead() - readBefore;
    double builtin = bestOf(runs, [&] { return addLog(false); }, &b);
    line("log add (rows read by the add: see rows)", ours, builtin, readByAdd, b);
    // The same add without the trigger that marks the log's block of search texts stale
    // (what keeping them costs a write).
    {
        sqlite3_stmt* st = nullptr;
        check(h, sqlite3_prepare_v2(h, "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = '__varlo_search_ログ$insert'",
                                    -1, &st, nullptr));
        const std::string trigger = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
        sqlite3_finalize(st);
        if (!trigger.empty()) {
            check(h, sqlite3_exec(h, "DROP TRIGGER \"__varlo_search_ログ$insert\"", nullptr, nullptr, nullptr));
            const double without = bestOf(runs, [&] { return addLog(true); }, &a);
            check(h, sqlite3_exec(h, trigger.c_str(), nullptr, nullptr, nullptr));
            line("log add without its search-text trigger", without, builtin, a, b);
        }
    }
    removeAdded();

    // The window's first list: the open subjects, sorted by date, first page.
    const QString ken = QStringLiteral(
        "SELECT 件名.件名更新ID ,件名.件名ID ,件名.件名識別ID ,件名.登録日 ,件名.予定日 ,件名.件名 ,件名.備考 as 件備考 ,"
        "件名.判定 , 件名.K印字 , 件名.更新日時 as 件更新日時 , ユーザー.* FROM ユーザー INNER JOIN 件名 ON "
        "(ユーザー.ﾕｰｻﾞｰ識別ID = 件名.件名識別ID) AND (ユーザー.ﾕｰｻﾞｰID = 件名.ﾕｰｻﾞｰID) ");
    const QString kenOrder = QStringLiteral(" ORDER BY 件名.登録日 ,件名.件名ID");
    const QStringList kenFields = {QStringLiteral("件名更新ID"), QStringLiteral("件名識別ID"), QStringLiteral("ユーザーID"),
                                   QStringLiteral("件名ID"), QStringLiteral("件更新日時"), QStringLiteral("登録日"),
                                   QStringLiteral("表示名"), QStringLiteral("件名"), QStringLiteral("件備考"),
                                   QStringLiteral("判定"), QStringLiteral("K印字"), QStringLiteral("予定日")};
    const std::string rawKen =
        "SELECT 件名.件名更新ID, 件名.件名ID, 件名.件名識別ID, 件名.登録日, 件名.予定日, 件名.件名, 件名.備考, 件名.判定, "
        "件名.K印字, 件名.更新日時, ユーザー.* FROM ユーザー INNER JOIN 件名 ON ユーザー.ユーザー識別ID = 件名.件名識別ID "
        "AND ユーザー.ユーザーID = 件名.ユーザーID ";
    const std::string rawKenKeys =
        "SELECT 件名.rowid FROM ユーザー INNER JOIN 件名 ON ユーザー.ユーザー識別ID = 件名.件名識別ID "
        "AND ユーザー.ユーザーID = 件名.ユーザーID ";
    ours = bestOf(runs, [&] {
        return listRows(cn, ken + QStringLiteral("WHERE 件名.判定 = '続行'") + kenOrder, kenFields, pageRows);
    }, &a);
    builtin = bestOf(runs, [&] {
        return raw.keysThenPage(rawKenKeys + "WHERE 件名.判定 = '続行' ORDER BY 件名.登録日, 件名.件名ID",
                                rawKen + "WHERE 件名.rowid = ?1", pageRows);
    }, &b);
    line("open subjects listed (count + first page)", ours, builtin, a, b);

    // The whole customer list, sorted by reading: first screen, then every row.
    const QString kyaku = QStringLiteral("SELECT ユーザー.* FROM ユーザー ORDER BY ユーザー.表示名ﾌﾘｶﾞﾅ ,ユーザー.ﾕｰｻﾞｰID");
    const QStringList kyakuFields = {QStringLiteral("ユーザー更新ID"), QStringLiteral("ユーザー識別ID"),
                                     QStringLiteral("ユーザーID"), QStringLiteral("更新日時"), QStringLiteral("表示名"),
                                     QStringLiteral("自宅TEL"), QStringLiteral("会社TEL"), QStringLiteral("E-MAIL"),
                                     QStringLiteral("Y印字")};
    const std::string rawKyakuCols =
        "SELECT ユーザー更新ID, ユーザー識別ID, ユーザーID, 更新日時, 表示名, 自宅TEL, 会社TEL, \"E-MAIL\", Y印字 FROM ユーザー ";
    ours = bestOf(runs, [&] { return listRows(cn, kyaku, kyakuFields, 40); }, &a);
    builtin = bestOf(runs, [&] {
        return raw.keysThenPage("SELECT rowid FROM ユーザー ORDER BY 表示名フリガナ COLLATE NOCASE, ユーザーID",
                                rawKyakuCols + "WHERE rowid = ?1", 40);
    }, &b);
    line("whole customer list, first screen", ours, builtin, a, b);
    ours = bestOf(runs, [&] { return listRows(cn, kyaku, kyakuFields, -1); }, &a);
    builtin = bestOf(runs, [&] {
        return raw.rows(rawKyakuCols + "ORDER BY 表示名フリガナ COLLATE NOCASE, ユーザーID");
    }, &b);
    line("whole customer list, every row's text", ours, builtin, a, b);

    // Page turns on the paged customer list (within the pages that exist).
    {
        db::Recordset rs;
        rs.open(kyaku, cn);
        rs.setPageSize(pageRows);
        const long long pages = rs.pageCount();
        QRandomGenerator r(7);
        QElapsedTimer pt;
        pt.start();
        const int turns = 200;
        volatile size_t sink = 0;
        for (int i = 0; i < turns; ++i) {
            rs.setAbsolutePage(1 + r.bounded(static_cast<int>(pages)));
            for (long long n = 0; n < pageRows && !rs.eof(); ++n) {
                sink = sink + static_cast<size_t>(rs.fieldText(4).size());
                rs.moveNext();
            }
        }
        ours = static_cast<double>(pt.nsecsElapsed()) / 1e6 / turns;
        // Each raw turn reads the table up to its page: a few turns give its mean
        // (200 of them take a quarter of an hour at 1M customers).
        const int rawTurns = 10;
        QElapsedTimer rt;
        rt.start();
        for (int i = 0; i < rawTurns; ++i)
            raw.rows(rawKyakuCols + "ORDER BY 表示名フリガナ COLLATE NOCASE, ユーザーID LIMIT " +
                     std::to_string(pageRows) + " OFFSET " +
                     std::to_string(pageRows * r.bounded(static_cast<int>(pages))));
        builtin = static_cast<double>(rt.nsecsElapsed()) / 1e6 / rawTurns;
        line("page turn (mean of 200; raw: of 10, LIMIT/OFFSET)", ours, builtin, pages, pages);
    }

    // F6 searches: each lists its hits sorted, count and first page; on 1, 2 and 8
    // threads, and on 2 threads joining and folding the columns of every row (what a
    // file without search texts does). Raw SQLite runs on one thread.
    auto searchLines = [&](const std::string& name, const std::function<long long()>& oursFn,
                           const std::function<long long()>& rawFn) {
        const QByteArray only = qgetenv("VARLO_BENCH_ONLY");  // a profile of one search: its name's start
        if (!only.isEmpty() && name.rfind(only.toStdString(), 0) != 0) return;
        const double rawMs = bestOf(runs, rawFn, &b);
        // Each thread count from the same state: its connections have searched once
        // (each part's connection keeps what it read); then, after a write to the file
        // (which empties the caches of every connection but the writer's), once more.
        const auto write = [&] {
            check(h, sqlite3_exec(h, "UPDATE ユーザー SET Y印字 = Y印字 WHERE rowid = 1", nullptr, nullptr, nullptr));
        };
        for (int threads : {1, 2, 8}) {
            db::internal::setScanParts(threads);
            const std::string label = name + ", " + std::to_string(threads) + (threads == 1 ? " thread" : " threads");
            oursFn();
            const double ms = bestOf(runs, oursFn, &a);
            line(label.c_str(), ms, rawMs, a, b);
            double after = 1e300;
            for (int i = 0; i < runs; ++i) {
                write();
                after = std::min(after, bestOf(1, oursFn, &a));
            }
            line((label + ", after a write").c_str(), after, rawMs, a, b);
        }
        db::internal::setScanParts(2);
        db::internal::setSearchTextsUsed(false);
        const double folding = bestOf(runs, oursFn, &a);
        db::internal::setSearchTextsUsed(true);
        db::internal::setScanParts(0);
        line((name + ", 2 threads, folding every row").c_str(), folding, rawMs, a, b);
    };
    const QString concat = QStringLiteral(
        "(表示名ﾌﾘｶﾞﾅ & 表示名 & ﾕｰｻﾞｰ名ﾌﾘｶﾞﾅ & ﾕｰｻﾞｰ名 & 自宅ＴＥＬ & 自宅ＦＡＸ & 自宅住所 & 会社名ﾌﾘｶﾞﾅ "
        "& 会社名 & 部署 & 会社ＴＥＬ & 会社ＦＡＸ & 会社住所 & [E-MAIL] & [URL] & 備考 )");
    const std::string rawConcat =
        "(ifnull(表示名フリガナ,'') || ifnull(表示名,'') || ifnull(ユーザー名フリガナ,'') || ifnull(ユーザー名,'') || "
        "ifnull(自宅TEL,'') || ifnull(自宅FAX,'') || ifnull(自宅住所,'') || ifnull(会社名フリガナ,'') || "
        "ifnull(会社名,'') || ifnull(部署,'') || ifnull(会社TEL,'') || ifnull(会社FAX,'') || ifnull(会社住所,'') || "
        "ifnull(\"E-MAIL\",'') || ifnull(URL,'') || ifnull(備考,''))";
    searchLines("F6 customer search, 16 columns '%ﾔﾏﾀﾞ%'", [&] {
        return listRows(cn, QStringLiteral("SELECT ユーザー.* FROM ユーザー WHERE ") + concat +
                                QStringLiteral(" Like '%ﾔﾏﾀﾞ%' ORDER BY ユーザー.表示名ﾌﾘｶﾞﾅ ,ユーザー.ﾕｰｻﾞｰID"),
                        kyakuFields, pageRows);
    }, [&] {
        return raw.keysThenPage("SELECT rowid FROM ユーザー WHERE " + rawConcat +
                                    " LIKE '%ﾔﾏﾀﾞ%' ORDER BY +表示名フリガナ COLLATE NOCASE, ユーザーID",
                                rawKyakuCols + "WHERE rowid = ?1", pageRows);
    });

    searchLines("F6 subject search '見積'", [&] {
        return listRows(cn, ken + QStringLiteral("WHERE (件名.登録日 & ユーザー.表示名 & 件名.件名 & 件名.備考 & 件名.判定) "
                                                 "Like '%見積%' ") + kenOrder,
                        kenFields, pageRows);
    }, [&] {
        return raw.keysThenPage(rawKenKeys + "WHERE (ifnull(件名.登録日,'') || ifnull(ユーザー.表示名,'') || "
                                             "ifnull(件名.件名,'') || ifnull(件名.備考,'') || ifnull(件名.判定,'')) "
                                             "LIKE '%見積%' ORDER BY +件名.登録日, 件名.件名ID",
                                rawKen + "WHERE 件名.rowid = ?1", pageRows);
    });

    searchLines("F6 log search '見積'", [&] {
        return listRows(cn, QStringLiteral("SELECT * FROM ログ WHERE (登録日 & 記録者 & Rログ) Like '%見積%' "
                                           "ORDER BY 登録日 ,ログID"),
                        {QStringLiteral("ログ更新ID"), QStringLiteral("登録日"), QStringLiteral("記録者"),
                         QStringLiteral("Rログ"), QStringLiteral("更新日時")},
                        pageRows);
    }, [&] {
        return raw.keysThenPage("SELECT rowid FROM ログ WHERE (ifnull(登録日,'') || ifnull(記録者,'') || "
                                "ifnull(Rログ,'')) LIKE '%見積%' ORDER BY +登録日, ログID",
                                "SELECT ログ更新ID, 登録日, 記録者, Rログ, 更新日時 FROM ログ WHERE rowid = ?1", pageRows);
    });

    // The log list of one subject (what an arrow key in the subject list re-reads).
    ours = bestOf(runs, [&] {
        return listRows(cn, QStringLiteral("SELECT * FROM ログ  WHERE 件名ID = %1 ORDER BY 登録日 ,ログID").arg(subject / 2),
                        {QStringLiteral("ログ更新ID"), QStringLiteral("登録日"), QStringLiteral("記録者"),
                         QStringLiteral("Rログ")},
                        pageRows);
    }, &a);
    builtin = bestOf(runs, [&] {
        return raw.rows("SELECT ログ更新ID, 登録日, 記録者, Rログ FROM ログ WHERE 件名ID = " + std::to_string(subject / 2) +
                        " ORDER BY 登録日, ログID");
    }, &b);
    line("log list of one subject", ours, builtin, a, b);

    line("open the file (password check)", openMs, 0, 0, 0);
    line("check of the search blocks on open", checkMs, 0, 0, 0);
    std::printf("peak memory\t%ld\n", peakMb());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!qEnvironmentVariable("VARLO_PRISTINE_DIR").isEmpty()) {
        core::setProgramFolder(qEnvironmentVariable("VARLO_PRISTINE_DIR"));
        const QString pw = core::databasePassword();
        if (!pw.isEmpty()) kPassword = pw;
    }
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() >= 4 && args[0] == QLatin1String("generate"))
            return generate(args.mid(3), args[1], args[2].toLongLong());
        if (args.size() == 2 && args[0] == QLatin1String("run")) return run(args[1]);
        if (args.size() == 2 && args[0] == QLatin1String("indexes")) return indexes(args[1]);
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    std::fprintf(stderr, "usage: varlo_bench generate <out.mdb> <customers> <schema.sql>... | varlo_bench run|indexes <file.mdb>\n");
    return 2;
}
