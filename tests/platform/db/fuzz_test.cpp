// Bounded fuzzing (a fixed seed, about a second each) of what reads text typed
// by users: the Jet translator, the Like pattern compiler and matcher, and the
// fold. No input may crash, hang or read out of bounds (the sanitizer build
// runs these too); every refusal is a db::Error with a description.
#include <QElapsedTimer>
#include <random>

#include "dbfixture.h"
#include "platform/db/fold.h"
#include "platform/db/internal.h"
#include "platform/db/jetsql.h"
#include "platform/db/recordset.h"
#include "support/testmain.h"

namespace {

constexpr unsigned kSeed = 20261214;
constexpr qint64 kBudgetMs = 1500;
constexpr int kMaxRounds = 200000;

// Pieces SQL of the program is made of, so that random text gets deep.
const char* const kSqlPieces[] = {
    "SELECT", "DISTINCT", "*", "FROM", "WHERE", "ORDER BY", "DESC", "UNION", "ALL", "INSERT INTO", "VALUES",
    "UPDATE", "SET", "DELETE", "DROP TABLE", "ALTER TABLE", "ADD COLUMN", "CREATE TABLE", "INTO", "INNER JOIN",
    "LEFT JOIN", "RIGHT JOIN", "ON", "AND", "OR", "NOT", "Like", "Between", "Is Null", "Is Not Null", "AS",
    "Max(", "Count(*)", "Long", "Text(50)", "date", "(", ")", ",", ".", "=", "<>", "<", ">=", "&", "+", "-",
    "?", "'", "''", "#", "#2024/05/05 10:00:00#", "[", "]", "`", ";", "ﾕｰｻﾞｰ", "ユーザー", "ﾕｰｻﾞｰID",
    "表示名", "[表示名ﾌﾘｶﾞﾅ]", "件名", "件名.件名ID", "'[ｶ-ｺ]%'", "'%ﾔﾏﾀﾞ%'", "'[!'", "12", "0012", "-1",
    "2147483648", "1e308", "True", "Null", "\"", "\\", "\n", " ", "\xef\xbc\x88", "\xf0\x9f\x98\x80"};

QString randomText(std::mt19937& rng, int maxLen) {
    std::uniform_int_distribution<int> len(0, maxLen), kind(0, 9);
    QString out;
    const int n = len(rng);
    for (int i = 0; i < n; ++i) {
        switch (kind(rng)) {
        case 0: out += QChar(char16_t(std::uniform_int_distribution<int>(0xD800, 0xDFFF)(rng))); break;  // lone surrogates
        case 1: out += QChar(char16_t(std::uniform_int_distribution<int>(0xFF61, 0xFF9F)(rng))); break;  // half-width kana
        case 2: out += QChar(char16_t(std::uniform_int_distribution<int>(0x3040, 0x30FF)(rng))); break;  // kana
        case 3: out += QChar(char16_t(std::uniform_int_distribution<int>(0x3099, 0x309C)(rng))); break;  // sound marks
        case 4: out += QChar(char16_t(std::uniform_int_distribution<int>(1, 0xFFFF)(rng))); break;
        default: out += QLatin1Char("%_[]!-aZ09 ,'"[std::uniform_int_distribution<int>(0, 13)(rng)]);
        }
    }
    return out;
}

std::string randomBytes(std::mt19937& rng, int maxLen) {
    std::uniform_int_distribution<int> len(0, maxLen), byte(0, 255);
    std::string s(size_t(len(rng)), '\0');
    for (char& c : s) c = char(byte(rng));
    return s;
}

QString randomSql(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(1, 24), pick(0, int(std::size(kSqlPieces)) - 1), noise(0, 15);
    QString sql;
    const int n = count(rng);
    for (int i = 0; i < n; ++i) {
        if (noise(rng) == 0) sql += randomText(rng, 4);
        else sql += QString::fromUtf8(kSqlPieces[pick(rng)]);
        sql += QLatin1Char(' ');
    }
    return sql;
}

// A fixed schema for the translator.
struct Schema : db::jet::SchemaLookup {
    std::optional<QString> table(const QString& name) const override {
        for (const QString& t : {QStringLiteral("ユーザー"), QStringLiteral("件名")})
            if (db::fold(name) == db::fold(t)) return t;
        return std::nullopt;
    }
    std::optional<QString> column(const QString& table, const QString& name) const override {
        for (const QString& c : columns(table))
            if (db::fold(name) == db::fold(c)) return c;
        return std::nullopt;
    }
    QStringList columns(const QString& table) const override {
        if (table == QLatin1String("件名")) return {QStringLiteral("件名ID"), QStringLiteral("ユーザーID"), QStringLiteral("件名")};
        return {QStringLiteral("ユーザーID"), QStringLiteral("表示名"), QStringLiteral("表示名フリガナ")};
    }
};

}  // namespace

class FuzzTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void translator() {
        std::mt19937 rng(kSeed);
        Schema schema;
        QElapsedTimer clock;
        clock.start();
        int accepted = 0, refused = 0;
        for (int round = 0; round < kMaxRounds && clock.elapsed() < kBudgetMs; ++round) {
            const QString sql = round % 4 ? randomSql(rng) : randomText(rng, 60);
            try {
                const db::jet::Translation t = db::jet::translate(sql, schema);
                QVERIFY(!t.sql.empty() || !t.selectSql.empty());
                ++accepted;
            } catch (const db::Error& e) {
                QVERIFY2(!e.description().isEmpty(), qPrintable(sql));
                ++refused;
            }
        }
        QVERIFY(refused > 0);
        qInfo("translator: %d accepted, %d refused", accepted, refused);
    }

    // Patterns and values through SQLite as the program runs them: a match, no
    // match, Null, or the malformed-pattern error; compile() agrees with it.
    void likePatterns() {
        std::mt19937 rng(kSeed + 1);
        dbtest::TempDb t;
        sqlite3* h = t.cn.handle();
        sqlite3_stmt* st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(h, "SELECT jet_like(?1, ?2)", -1, &st, nullptr), SQLITE_OK);
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < kMaxRounds && clock.elapsed() < kBudgetMs; ++round) {
            const std::string pattern = round % 3 ? randomText(rng, 12).toStdString() : randomBytes(rng, 12);
            const std::string value = round % 5 ? randomText(rng, 16).toStdString() : randomBytes(rng, 16);
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, value.data(), int(value.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, pattern.data(), int(pattern.size()), SQLITE_TRANSIENT);
            const int rc = sqlite3_step(st);
            const bool valid = db::internal::likePatternValid(pattern);
            if (valid) {
                QCOMPARE(rc, SQLITE_ROW);
                const int r = sqlite3_column_int(st, 0);
                QVERIFY(r == 0 || r == 1);
            } else {
                QCOMPARE(rc, SQLITE_ERROR);
                QVERIFY(db::internal::sqliteError(h, rc).description().startsWith(QStringLiteral("Like のパターン")));
            }
        }
        sqlite3_finalize(st);
    }

    // The fold never fails; the comparison built on it agrees with it and is antisymmetric.
    void foldAndCompare() {
        std::mt19937 rng(kSeed + 2);
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < kMaxRounds && clock.elapsed() < kBudgetMs; ++round) {
            const QString text = randomText(rng, 24);
            QVERIFY(db::fold(text).size() <= 18 * text.size() + 1);
            const std::string a = round % 2 ? text.toStdString() : randomBytes(rng, 24);
            const std::string b = round % 3 ? randomText(rng, 24).toStdString() : randomBytes(rng, 24);
            QCOMPARE(db::compareText(a, a), 0);
            const int ab = db::compareText(a, b), ba = db::compareText(b, a);
            QVERIFY((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0));
            QCOMPARE(db::compareText(a, b) == 0, db::foldUtf8(a) == db::foldUtf8(b));
        }
    }
};
VARLO_TEST(FuzzTest)
#include "fuzz_test.moc"
