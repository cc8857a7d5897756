// varlo_bench generate <out.mdb> <schema.sql>...  makes a large customer file
// varlo_bench run <file.mdb>                      our layer against SQLite's built-ins
//
// The figures compare what the program does through the database layer (Jet SQL,
// translated, with the folded collation and our Like and &) with the closest thing
// SQLite offers on its own (NOCASE, ||, LIKE, GLOB, LIMIT/OFFSET) on the same data.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/script.h"
#include "platform/db/connection_impl.h"
#include "platform/db/error.h"
#include "platform/db/jetsql.h"
#include "platform/db/recordset.h"

namespace {

const QString kPassword = QStringLiteral("bench");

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
const char* kJudgements[] = {"受注", "失注", "保留", "見込み"};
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
    static const char16_t wd[] = u"日月火水木金土";
    return d.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char('(') + QChar(wd[d.dayOfWeek() % 7]) +
           QLatin1Char(')');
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
        if (s.isEmpty()) sqlite3_bind_null(st, n);
        else sqlite3_bind_text(st, n, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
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

int generate(const QStringList& schemaFiles, const QString& out) {
    QFile::remove(out);
    db::Connection cn;
    cn.create(out, kPassword);
    for (const QString& file : schemaFiles)
        for (const QString& st : db::scriptFileStatements(file)) cn.execute(st);
    sqlite3* h = cn.handle();
    QRandomGenerator r(20240601);
    cn.beginTrans();
    Insert user(h,
                "INSERT INTO ユーザー (ユーザーID, 表示名フリガナ, 表示名, ユーザー名フリガナ, ユーザー名, 自宅TEL, "
                "自宅FAX, 自宅住所, 会社名フリガナ, 会社名, 部署, 会社TEL, 会社FAX, 会社住所, [E-MAIL], URL, 備考, "
                "更新日時, 最近更新日時) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19)");
    Insert subject(h,
                   "INSERT INTO 件名 (件名ID, ユーザーID, 登録日, 件名, 備考, 判定, 完了日, 更新日時, 最近更新日時, "
                   "予定日) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
    Insert log(h,
               "INSERT INTO ログ (ログID, 件名ID, ユーザーID, 登録日, 記録者, Rログ, 更新日時) VALUES "
               "(?1,?2,?3,?4,?5,?6,?7)");
    const int customers = 100000, subjectsPer = 3;
    long long subjectId = 0, logId = 0;
    for (int u = 1; u <= customers; ++u) {
        const Name& s = pick(kSurnames, r);
        const Name& g = pick(kGiven, r);
        const Name& c = pick(kCompanies, r);
        const QString name = QString::fromUtf8(s.kanji) + QStringLiteral("　") + QString::fromUtf8(g.kanji);
        const QString kana = QString::fromUtf8(s.kana) + QLatin1Char(' ') + QString::fromUtf8(g.kana);
        const bool company = c.kanji[0] && r.bounded(3) == 0;
        const QString city = QString::fromUtf8(pick(kCities, r));
        user << u << (company ? QString::fromUtf8(c.kana) : kana) << (company ? QString::fromUtf8(c.kanji) : name)
             << kana << name << phone(r) << (r.bounded(2) ? phone(r) : QString())
             << city + QStringLiteral("%1-%2-%3").arg(r.bounded(1, 9)).arg(r.bounded(1, 30)).arg(r.bounded(1, 20))
             << QString::fromUtf8(c.kana) << QString::fromUtf8(c.kanji) << QString::fromUtf8(pick(kDepts, r))
             << (c.kanji[0] ? phone(r) : QString()) << QString() << (c.kanji[0] ? city : QString())
             << QStringLiteral("user%1@example.co.jp").arg(u) << (r.bounded(4) ? QString() : QStringLiteral("https://www.example.jp/"))
             << QString::fromUtf8(pick(kNotes, r)) << stampOf(r) << stampOf(r);
        user.go();
        for (int k = 0; k < subjectsPer; ++k) {
            ++subjectId;
            subject << subjectId << u << dateOf(r) << QString::fromUtf8(pick(kSubjects, r))
                    << QString::fromUtf8(pick(kNotes, r)) << QString::fromUtf8(pick(kJudgements, r))
                    << (r.bounded(2) ? dateOf(r) : QString()) << stampOf(r) << stampOf(r)
                    << (r.bounded(3) ? QString() : dateOf(r));
            subject.go();
            const int logs = (subjectId % 3 == 0) ? 4 : 3;  // 1,000,000 logs over 300,000 subjects
            for (int l = 0; l < logs && logId < 1000000; ++l) {
                ++logId;
                log << logId << subjectId << u << dateOf(r) << QString::fromUtf8(pick(kStaff, r))
                    << QString::fromUtf8(pick(kLogs, r)) << stampOf(r);
                log.go();
            }
        }
    }
    cn.commitTrans();
    std::printf("generated %d customers, %lld subjects, %lld logs in %s\n", customers, subjectId, logId,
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

// Steps a raw SQLite query to its end, reading every column as SQLite gives it.
long long rawRows(sqlite3* h, const char* sql, int limitRows = -1) {
    sqlite3_stmt* st = nullptr;
    check(h, sqlite3_prepare_v2(h, sql, -1, &st, nullptr));
    long long n = 0;
    const int cols = sqlite3_column_count(st);
    volatile size_t sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) {
            if (sqlite3_column_type(st, c) == SQLITE_TEXT) sink = sink + static_cast<size_t>(sqlite3_column_bytes(st, c));
            else sink = sink + static_cast<size_t>(sqlite3_column_int64(st, c));
        }
        ++n;
        if (limitRows > 0 && n >= limitRows) break;
    }
    sqlite3_finalize(st);
    return n;
}

long long oursRows(db::Connection& cn, const QString& sql) {
    db::Recordset rs;
    rs.open(sql, cn);
    return rs.recordCount();
}

void report(const char* what, double ours, long long oursN, double builtin, long long builtinN) {
    std::printf("%-44s ours %9.1f ms (%7lld rows)   built-in %9.1f ms (%7lld rows)   ratio %.2f\n", what, ours,
                oursN, builtin, builtinN, ours / builtin);
}

int run(const QString& file) {
    db::Connection cn;
    {
        QElapsedTimer t;
        t.start();
        cn.open(file, kPassword);
        std::printf("%-44s %9.2f ms\n", "open the file (password check)", static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    sqlite3* h = cn.handle();
    const int runs = 3;
    long long a = 0, b = 0;

    // 1. A list sorted by reading.
    double ours = bestOf(runs, [&] {
        return oursRows(cn, QStringLiteral("SELECT ユーザーID, 表示名ﾌﾘｶﾞﾅ, 表示名 FROM ユーザー ORDER BY 表示名ﾌﾘｶﾞﾅ"));
    }, &a);
    double builtin = bestOf(runs, [&] {
        return rawRows(h, "SELECT ユーザーID, 表示名フリガナ, 表示名 FROM ユーザー ORDER BY 表示名フリガナ COLLATE NOCASE");
    }, &b);
    report("ORDER BY reading (JETTEXT vs NOCASE)", ours, a, builtin, b);

    // 2. The sixteen-column & search.
    const QString concat = QStringLiteral(
        "(表示名ﾌﾘｶﾞﾅ & 表示名 & ﾕｰｻﾞｰ名ﾌﾘｶﾞﾅ & ﾕｰｻﾞｰ名 & 自宅ＴＥＬ & 自宅ＦＡＸ & 自宅住所 & 会社名ﾌﾘｶﾞﾅ "
        "& 会社名 & 部署 & 会社ＴＥＬ & 会社ＦＡＸ & 会社住所 & [E-MAIL] & [URL] & 備考 )");
    const char* rawConcat =
        "(ifnull(表示名フリガナ,'') || ifnull(表示名,'') || ifnull(ユーザー名フリガナ,'') || ifnull(ユーザー名,'') || "
        "ifnull(自宅TEL,'') || ifnull(自宅FAX,'') || ifnull(自宅住所,'') || ifnull(会社名フリガナ,'') || "
        "ifnull(会社名,'') || ifnull(部署,'') || ifnull(会社TEL,'') || ifnull(会社FAX,'') || ifnull(会社住所,'') || "
        "ifnull(\"E-MAIL\",'') || ifnull(URL,'') || ifnull(備考,''))";
    for (const char* needle : {"ﾔﾏﾀﾞ", "example", "梅田"}) {
        const QString n = QString::fromUtf8(needle);
        ours = bestOf(runs, [&] {
            return oursRows(cn, QStringLiteral("SELECT ユーザーID FROM ユーザー WHERE ") + concat +
                                    QStringLiteral(" Like '%") + n + QStringLiteral("%'"));
        }, &a);
        const QByteArray sql = QByteArray("SELECT ユーザーID FROM ユーザー WHERE ") + rawConcat + " LIKE '%" + needle + "%'";
        builtin = bestOf(runs, [&] { return rawRows(h, sql.constData()); }, &b);
        report(qPrintable(QStringLiteral("16-col & Like '%%1%' (vs ifnull || LIKE)").arg(n)), ours, a, builtin, b);
    }

    // 3. A kana row of the index tree.
    ours = bestOf(runs, [&] {
        return oursRows(cn, QStringLiteral("SELECT ユーザーID, 表示名 FROM ユーザー WHERE 表示名ﾌﾘｶﾞﾅ Like '[ｶ-ｺ]%'"));
    }, &a);
    builtin = bestOf(runs, [&] {
        return rawRows(h, "SELECT ユーザーID, 表示名 FROM ユーザー WHERE 表示名フリガナ GLOB '[ｶ-ｺ]*'");
    }, &b);
    report("Like '[ｶ-ｺ]%' (vs GLOB '[ｶ-ｺ]*')", ours, a, builtin, b);
    ours = bestOf(runs, [&] {
        return oursRows(cn, QStringLiteral(
                                "SELECT ユーザーID FROM ユーザー WHERE 表示名ﾌﾘｶﾞﾅ Like '[!ｱ-ｵ]%' and 表示名ﾌﾘｶﾞﾅ Like '[!ｶ-ｺ]%' "
                                "and 表示名ﾌﾘｶﾞﾅ Like '[!ｻ-ｿ]%' and 表示名ﾌﾘｶﾞﾅ Like '[!ﾀ-ﾄ]%' and 表示名ﾌﾘｶﾞﾅ Like '[!ﾅ-ﾉ]%' "
                                "and 表示名ﾌﾘｶﾞﾅ Like '[!ﾊ-ﾎ]%' and 表示名ﾌﾘｶﾞﾅ Like '[!ﾏ-ﾓ]%' and 表示名ﾌﾘｶﾞﾅ Like '[!ﾔ-ﾖ]%' "
                                "and 表示名ﾌﾘｶﾞﾅ Like '[!ﾗ-ﾛ]%' and 表示名ﾌﾘｶﾞﾅ Like '[!ﾜ-ﾝ]%' and 表示名ﾌﾘｶﾞﾅ Like '[!A-Z]%'"));
    }, &a);
    builtin = bestOf(runs, [&] {
        return rawRows(h,
                       "SELECT ユーザーID FROM ユーザー WHERE 表示名フリガナ GLOB '[^ｱ-ｵ]*' AND 表示名フリガナ GLOB '[^ｶ-ｺ]*' "
                       "AND 表示名フリガナ GLOB '[^ｻ-ｿ]*' AND 表示名フリガナ GLOB '[^ﾀ-ﾄ]*' AND 表示名フリガナ GLOB '[^ﾅ-ﾉ]*' "
                       "AND 表示名フリガナ GLOB '[^ﾊ-ﾎ]*' AND 表示名フリガナ GLOB '[^ﾏ-ﾓ]*' AND 表示名フリガナ GLOB '[^ﾔ-ﾖ]*' "
                       "AND 表示名フリガナ GLOB '[^ﾗ-ﾛ]*' AND 表示名フリガナ GLOB '[^ﾜ-ﾝ]*' AND 表示名フリガナ GLOB '[^A-Z]*'");
    }, &b);
    report("other rows: 11 negated sets (vs GLOB [^..])", ours, a, builtin, b);

    // 4. A list of all customers, paged: open, count, page 1,000 of 100.
    auto page = [&](long long* shown) {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM ユーザー ORDER BY ユーザーID"), cn);
        rs.setPageSize(100);
        const long long pages = rs.pageCount();
        rs.setAbsolutePage(1000);
        long long n = 0;
        for (; n < 100 && !rs.eof(); ++n) {
            for (int f = 0; f < rs.fieldCount(); ++f) rs.field(f);
            rs.moveNext();
        }
        *shown = n;
        return pages * 100;
    };
    long long shown = 0;
    ours = bestOf(runs, [&] { return page(&shown); }, &a);
    builtin = bestOf(runs, [&] {
        rawRows(h, "SELECT count(*) FROM ユーザー");
        return rawRows(h, "SELECT * FROM ユーザー ORDER BY ユーザーID LIMIT 100 OFFSET 99900");
    }, &b);
    report("open 100,000 rows, page 1,000 (vs count+OFFSET)", ours, a, builtin, b);
    builtin = bestOf(runs, [&] { return rawRows(h, "SELECT * FROM ユーザー ORDER BY ユーザーID"); }, &b);
    report("open 100,000 rows, page 1,000 (vs reading all)", ours, a, builtin, b);

    // Translation: what one uncached translation of the search costs (the
    // connection caches it by text, so a list pays it once per distinct text).
    {
        const QString sql = QStringLiteral("SELECT ユーザーID FROM ユーザー WHERE ") + concat + QStringLiteral(" Like '%ｱｲｳ%'");
        QElapsedTimer t;
        t.start();
        const int n = 200;
        for (int i = 0; i < n; ++i) db::jet::translate(sql, *cn.impl());
        std::printf("%-44s %9.3f ms per translation\n", "translate the 16-column search (uncached)",
                    static_cast<double>(t.nsecsElapsed()) / 1e6 / n);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() >= 3 && args[0] == QLatin1String("generate")) return generate(args.mid(2), args[1]);
        if (args.size() == 2 && args[0] == QLatin1String("run")) return run(args[1]);
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    std::fprintf(stderr, "usage: varlo_bench generate <out.mdb> <schema.sql>... | varlo_bench run <file.mdb>\n");
    return 2;
}
