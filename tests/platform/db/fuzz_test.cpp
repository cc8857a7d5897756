// Bounded fuzzing (a fixed seed, a fixed number of inputs: the same inputs however
// fast the machine, each test well under a second on an idle one) of what reads
// text typed by users: the Jet translator, the Like pattern compiler and matcher,
// and the fold; and of what reads the blocks of search texts a file keeps, damaged in every
// way. No input may crash, hang or read out of bounds (the sanitizer build runs
// these too); every refusal is a db::Error with a description, and a damaged block
// changes no search's rows.
#include <random>

#include "dbfixture.h"
#include "platform/db/fold.h"
#include "platform/db/internal.h"
#include "platform/db/jetsql.h"
#include "platform/db/recordset.h"
#include "platform/db/searchblocks.h"
#include "platform/db/searchtext.h"
#include "platform/db/keysort.h"
#include "platform/db/transaction.h"
#include "support/searchblocks.h"
#include "support/testmain.h"

namespace {

constexpr unsigned kSeed = 20261214;
// The inputs each test tries.
constexpr int kTranslatorRounds = 25000;
constexpr int kLikeRounds = 30000;
constexpr int kFoldRounds = 40000;
constexpr int kBlockReaderRounds = 50000;
constexpr int kDamagedSearchRounds = 24;
constexpr int kBlockLikeRounds = 15000;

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

// A table with a search text of three columns and five kept values of every packed
// kind (a text, the row's own ID, a date/time, a date with its day, a real).
const db::SearchTextDef kBlocksDef{QStringLiteral("顧客"),
                                   {{QStringLiteral("読み"), {}, {}, {}},
                                    {QStringLiteral("名前"), {}, {}, {}},
                                    {QStringLiteral("数"), {}, {}, {}}},
                                   {QStringLiteral("読み"), QStringLiteral("顧客更新ID"), QStringLiteral("日時"),
                                    QStringLiteral("日付"), QStringLiteral("額")}};
const QString kBlocksText = QStringLiteral("(読み & 名前 & 数)");

using testsupport::BlockRow;

std::vector<BlockRow> blockRows(sqlite3* h) { return testsupport::blockRows(h, QStringLiteral("顧客")); }

void putBlockRows(sqlite3* h, const std::vector<BlockRow>& rows) {
    sqlite3_exec(h, "BEGIN; DELETE FROM __varlo_search_顧客; DELETE FROM __varlo_stale_顧客", nullptr, nullptr, nullptr);
    for (const BlockRow& r : rows) testsupport::putBlockRow(h, QStringLiteral("顧客"), r);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

// One damage of a block row, of the kinds a file meets: the texts' count, a row's bit,
// a text's end, bytes of a text, a kept value, the mask, the row cut short or longer,
// its number, the row gone, or bytes at random.
enum Damage { kCount, kBit, kEnd, kTextBytes, kKeptByte, kKeptTag, kMask, kTruncateT, kTruncateK, kLonger,
              kRenumber, kDelete, kRandom, kNullT, kSwapBits, kSwapEnds, kDamages };

void damage(std::mt19937& rng, BlockRow& r, int kind, bool& deleted) {
    std::uniform_int_distribution<int> byte(0, 255);
    const auto anyOf = [&](int n) { return std::uniform_int_distribution<int>(0, std::max(0, n - 1))(rng); };
    const int n = r.t.isEmpty() ? 0 : static_cast<unsigned char>(r.t[0]);
    switch (kind) {
    case kCount: r.t[0] = char(anyOf(4) == 0 ? n + 1 : byte(rng)); break;
    case kBit:
        if (n) r.t[1 + anyOf(n)] = char(anyOf(3) == 0 ? 200 : anyOf(3) == 0 ? 64 : byte(rng) & 63);
        break;
    case kEnd:
        if (n) {
            const int at = 1 + n + 4 * anyOf(n);
            const std::uint32_t v = anyOf(3) == 0 ? 0x7FFFFFFFu : anyOf(2) == 0 ? 0u : std::uint32_t(byte(rng));
            for (int i = 0; i < 4; ++i) r.t[at + i] = char((v >> (8 * i)) & 0xFF);
        }
        break;
    case kTextBytes:
        for (int i = anyOf(3) + 1; i > 0 && r.t.size() > 1 + 5 * n + 8; --i)
            r.t[1 + 5 * n + anyOf(int(r.t.size()) - 1 - 5 * n - 8)] ^= char(1 << anyOf(8));
        break;
    case kKeptByte:
        if (r.k.size() > 1) r.k[1 + anyOf(int(r.k.size()) - 1)] ^= char(1 << anyOf(8));
        break;
    case kKeptTag:
        if (r.k.size() > 1) r.k[anyOf(int(r.k.size()))] = char(byte(rng) % 10);
        break;
    case kMask: r.m = anyOf(2) ? 0 : r.m ^ (qint64(1) << anyOf(64)); break;
    case kTruncateT: r.t.truncate(anyOf(int(r.t.size()))); break;
    case kTruncateK: r.k.truncate(anyOf(int(r.k.size()))); break;
    case kLonger: (anyOf(2) ? r.t : r.k).append(char(byte(rng))); break;
    case kRenumber: r.b = anyOf(2) ? r.b + 1 + anyOf(900) : -1 - anyOf(5); break;
    case kDelete: deleted = true; break;
    case kRandom: {
        QByteArray& x = anyOf(2) ? r.t : r.k;
        x.resize(anyOf(80));
        for (char& c : x) c = char(byte(rng));
        if (!x.isEmpty() && anyOf(2)) x[0] = char(anyOf(4));
        break;
    }
    case kNullT: r.t.clear(); break;
    // Two rows' bits, or two texts' ends, the other way round (the mask and the last
    // end as they were).
    case kSwapBits:
        if (n > 1) {
            const int i = 1 + anyOf(n - 1);
            std::swap(r.t[i], r.t[i + 1]);
        }
        break;
    case kSwapEnds:
        if (n > 2) {
            const int i = anyOf(n - 2);
            for (int b = 0; b < 4; ++b) std::swap(r.t[1 + n + 4 * i + b], r.t[1 + n + 4 * (i + 1) + b]);
        }
        break;
    }
}

// The row given a check that matches it again, as if made so: only its form can
// refuse it then.
void reseal(BlockRow& r) {
    namespace blocks = db::internal::blocks;
    if (r.t.size() < qsizetype(1 + blocks::kCheckBytes)) return;
    const std::size_t body = std::size_t(r.t.size()) - blocks::kCheckBytes;
    const std::uint64_t check =
        blocks::checkOf(r.b, std::uint64_t(r.m), reinterpret_cast<const unsigned char*>(r.t.constData()), body,
                        reinterpret_cast<const unsigned char*>(r.k.constData()), std::size_t(r.k.size()));
    for (std::size_t i = 0; i < blocks::kCheckBytes; ++i) r.t[qsizetype(body + i)] = char((check >> (8 * i)) & 0xFF);
}

}  // namespace

class FuzzTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void translator() {
        std::mt19937 rng(kSeed);
        Schema schema;
        int accepted = 0, refused = 0;
        for (int round = 0; round < kTranslatorRounds; ++round) {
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
        for (int round = 0; round < kLikeRounds; ++round) {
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
                QCOMPARE(db::internal::sqliteError(h, rc).description(), db::internal::malformedLikeText());
            }
        }
        sqlite3_finalize(st);
    }

    // The fold never fails; the comparison built on it agrees with it and is antisymmetric.
    void foldAndCompare() {
        std::mt19937 rng(kSeed + 2);
        for (int round = 0; round < kFoldRounds; ++round) {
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

    // The reader of blocks itself: random rows and every damage of a real one; what it
    // accepts lies within its bytes (the sanitizer build checks every read).
    void blockReader() {
        std::mt19937 rng(kSeed + 3);
        dbtest::TempDb t;
        makeBlocksTable(t, rng, 150);
        const std::vector<BlockRow> made = blockRows(t.cn.handle());
        QCOMPARE(int(made.size()), 3);
        for (const BlockRow& r : made) QVERIFY(r.readsAsBlock());
        int accepted = 0, refused = 0, keptRead = 0;
        for (int round = 0; round < kBlockReaderRounds; ++round) {
            BlockRow r = made[std::size_t(round) % made.size()];
            bool deleted = false;
            if (round % 7 == 0) {
                r.t = QByteArray::fromStdString(randomBytes(rng, 90));
                r.k = QByteArray::fromStdString(randomBytes(rng, 30));
            } else {
                damage(rng, r, int(round % kDamages), deleted);
            }
            if (deleted) continue;
            // Every other row sealed again: its form alone must refuse it.
            if (round % 2) reseal(r);
            db::internal::blocks::Block b;
            const bool ok = b.read(r.b, std::uint64_t(r.m), r.t.isNull() ? nullptr : r.t.constData(), std::size_t(r.t.size()),
                                   r.k.isNull() ? nullptr : r.k.constData(), std::size_t(r.k.size()));
            if (!ok) {
                ++refused;
                continue;
            }
            ++accepted;
            // Rows in ascending order of their bits, each text after the one before and
            // within the texts.
            std::uint64_t mask = 0;
            for (int i = 0; i < b.n; ++i) {
                QVERIFY(b.bits[i] < 64 && (i == 0 || b.bits[i] > b.bits[i - 1]));
                QVERIFY(b.start(i) <= b.end(i) && b.end(i) <= b.size);
                mask |= std::uint64_t(1) << b.bits[i];
            }
            QCOMPARE(b.n ? b.end(b.n - 1) : 0, b.size);
            QCOMPARE(mask, std::uint64_t(r.m));
            // The kept values, each row's or some rows' (read to the last of them): each
            // value read is of its form, or none is used.
            std::vector<db::internal::blocks::Kept> kept(std::size_t(b.n * b.keptColumns) + 1);
            const std::uint64_t wanted = round % 3 ? ~std::uint64_t(0) : std::uint64_t(r.m) & (std::uint64_t(r.m) >> 1);
            if (db::internal::blocks::readKeptRows(b.number, b.mask, reinterpret_cast<const unsigned char*>(r.k.constData()),
                                                   std::size_t(r.k.size()), b.keptColumns, kept.data(), wanted)) {
                for (int i = 0; i < b.n; ++i)
                    for (int v = 0; v < b.keptColumns && (wanted >> b.bits[i]) & 1; ++v) {
                        const db::internal::blocks::Kept& x = kept[std::size_t(i * b.keptColumns + v)];
                        QVERIFY(x.tag <= db::internal::blocks::kBlob);
                        if (x.tag == db::internal::blocks::kText || x.tag == db::internal::blocks::kBlob)
                            QVERIFY(x.p == x.date || (x.p >= r.k.constData() && x.p + x.n <= r.k.constData() + r.k.size()));
                    }
                ++keptRead;
            }
        }
        // A damaged row passes only where the damage changed nothing (a bit set to itself),
        // or where sealed again it is still in the form (an end moved between its neighbours).
        QVERIFY(refused > accepted * 2);
        QVERIFY(keptRead > 0 && keptRead < accepted);
        qInfo("block reader: %d accepted (kept values read in %d), %d refused", accepted, keptRead, refused);
    }

    // Searches over damaged blocks, on one connection and in parts: the rows and order
    // folding finds, every damaged block marked stale, and whole again once made again.
    void searchesOverDamagedBlocks() {
        std::mt19937 rng(kSeed + 4);
        dbtest::TempDb t;
        makeBlocksTable(t, rng, 300);
        sqlite3* h = t.cn.handle();
        const std::vector<BlockRow> made = blockRows(h);
        QCOMPARE(int(made.size()), 5);
        const QStringList searches = {
            QStringLiteral("SELECT * FROM 顧客 WHERE %1 Like '%ﾔﾏ%' ORDER BY 読み, 顧客更新ID"),
            QStringLiteral("SELECT * FROM 顧客 WHERE %1 Like '%ﾏ_%3%' ORDER BY 日時 DESC, 日付, 顧客更新ID"),
            QStringLiteral("SELECT * FROM 顧客 WHERE %1 Not Like '%山%' ORDER BY 額, 顧客更新ID"),
            QStringLiteral("SELECT * FROM 顧客 WHERE %1 Like '%a%' Or %1 Like '[ｱ-ｵ]%' ORDER BY 名前, 顧客更新ID"),
            QStringLiteral("SELECT * FROM 顧客 WHERE %1 Like '%3%' And Not %1 Like '%4%' ORDER BY 読み, 顧客更新ID")};
        const auto ids = [&](const QString& sql) {
            QStringList out;
            db::Recordset rs;
            rs.open(sql, t.cn);
            while (!rs.eof()) {
                out << rs.field(QStringLiteral("顧客更新ID")).toString();
                rs.moveNext();
            }
            return out;
        };
        std::vector<QStringList> expected;
        db::internal::setSearchTextsUsed(false);
        for (const QString& s : searches) expected.push_back(ids(s.arg(kBlocksText)));
        db::internal::setSearchTextsUsed(true);
        for (std::size_t i = 0; i < expected.size(); ++i) QVERIFY2(!expected[i].isEmpty(), qPrintable(searches[int(i)]));
        // Every damage once first, then damages drawn at random.
        static_assert(kDamagedSearchRounds >= kDamages);
        int rounds = 0;
        for (; rounds < kDamagedSearchRounds; ++rounds) {
            const bool parts = rounds % 3 == 2;
            db::internal::setScanSplitMinimum(parts ? 4 : 50000);
            db::internal::setScanParts(parts ? 3 : 0);
            std::vector<BlockRow> rows = made;
            std::vector<BlockRow> kept;
            const int damaged = std::uniform_int_distribution<int>(0, int(rows.size()) - 1)(rng);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                bool deleted = false;
                if (int(i) == damaged || std::uniform_int_distribution<int>(0, 5)(rng) == 0) {
                    const int kind = rounds < kDamages ? rounds : std::uniform_int_distribution<int>(0, kDamages - 1)(rng);
                    damage(rng, rows[i], kind, deleted);
                    // Damage of the form, sealed again now and then: the form alone refuses it.
                    const bool ofForm = kind == kCount || kind == kBit || kind == kMask || kind == kTruncateT ||
                                        kind == kTruncateK || kind == kLonger || kind == kSwapBits || kind == kSwapEnds;
                    if (ofForm && rounds % 2) reseal(rows[i]);
                }
                if (!deleted && std::none_of(kept.begin(), kept.end(), [&](const BlockRow& k) { return k.b == rows[i].b; }))
                    kept.push_back(rows[i]);
            }
            putBlockRows(h, kept);
            for (int s = 0; s < searches.size(); ++s) {
                const QString sql = searches[s].arg(kBlocksText);
                QCOMPARE(ids(sql), expected[std::size_t(s)]);
            }
            // Marked stale: every row that does not read as a block, where the search reads.
            const QString stale = QStringLiteral("SELECT count(*) FROM __varlo_stale_顧客 WHERE b = %1");
            for (const BlockRow& r : kept)
                if (!r.readsAsBlock() && r.b >= 0 && r.b <= made.back().b)
                    QCOMPARE(dbtest::scalar(h, stale.arg(r.b)), QStringLiteral("1"));
            for (const BlockRow& r : made)
                if (std::none_of(kept.begin(), kept.end(), [&](const BlockRow& k) { return k.b == r.b; }))
                    QCOMPARE(dbtest::scalar(h, stale.arg(r.b)), QStringLiteral("1"));
            // As an open does: the blocks lost are found, the stale ones made again.
            if (rounds % 4 == 0) {
                db::checkSearchBlocks(t.cn, kBlocksDef);
                db::refreshSearchBlocks(t.cn, kBlocksDef);
                QCOMPARE(dbtest::scalar(h, QStringLiteral("SELECT count(*) FROM __varlo_stale_顧客")), QStringLiteral("0"));
                const std::vector<BlockRow> again = blockRows(h);
                QCOMPARE(int(again.size()), int(made.size()));
                for (std::size_t i = 0; i < again.size(); ++i) {
                    QVERIFY(again[i].readsAsBlock());
                    QCOMPARE(again[i].t, made[i].t);
                    QCOMPARE(again[i].k, made[i].k);
                }
                for (int s = 0; s < searches.size(); ++s) QCOMPARE(ids(searches[s].arg(kBlocksText)), expected[std::size_t(s)]);
            }
        }
        db::internal::setScanSplitMinimum(50000);
        db::internal::setScanParts(0);
        qInfo("searches over damaged blocks: %d rounds", rounds);
    }

    // jet_block_like as the sqlite3 shell may call it: any values, never a crash; Null
    // unless the row reads as a block.
    void blockLikeOnAnyValues() {
        std::mt19937 rng(kSeed + 5);
        dbtest::TempDb t;
        makeBlocksTable(t, rng, 70);
        sqlite3* h = t.cn.handle();
        const std::vector<BlockRow> made = blockRows(h);
        QCOMPARE(dbtest::scalar(h, QStringLiteral("SELECT jet_block_like(X'020001F0FFFF7F0100000061', 'b%')")),
                 QStringLiteral("ERROR: wrong number of arguments to function jet_block_like()"));
        QCOMPARE(dbtest::scalar(h, QStringLiteral("SELECT jet_block_like(X'020001F0FFFF7F0100000061', X'05', 0, 3, 'b%')")),
                 QStringLiteral("NULL"));
        QCOMPARE(dbtest::scalar(h, QStringLiteral("SELECT jet_block_like(X'01C80100000061', X'00', 0, 256, '%a%')")),
                 QStringLiteral("NULL"));
        QCOMPARE(dbtest::scalar(h, QStringLiteral("SELECT jet_block_like('text', 1, 'b', NULL, '%a%')")), QStringLiteral("NULL"));
        sqlite3_stmt* st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(h, "SELECT jet_block_like(?1, ?2, ?3, ?4, '%ﾔﾏ%')", -1, &st, nullptr), SQLITE_OK);
        for (int round = 0; round < kBlockLikeRounds; ++round) {
            BlockRow r = made[std::size_t(round) % made.size()];
            bool deleted = false;
            damage(rng, r, round % kDamages, deleted);
            sqlite3_reset(st);
            sqlite3_bind_blob(st, 1, r.t.constData(), int(r.t.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(st, 2, r.k.constData(), int(r.k.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 3, r.b);
            sqlite3_bind_int64(st, 4, r.m);
            QCOMPARE(sqlite3_step(st), SQLITE_ROW);
            QCOMPARE(sqlite3_column_type(st, 0) == SQLITE_NULL, !r.readsAsBlock());
            if (sqlite3_column_type(st, 0) != SQLITE_NULL) QCOMPARE(sqlite3_column_int64(st, 0) & ~r.m, 0);
        }
        sqlite3_finalize(st);
    }

private:
    // `rows` rows with texts the searches above find in part, Nulls among them, and kept
    // values of every kind, and their blocks.
    static void makeBlocksTable(dbtest::TempDb& t, std::mt19937& rng, int rows) {
        // Many rounds of writes to a file of the test's own: none waits for the disk.
        sqlite3_exec(t.cn.handle(), "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        t.cn.execute(QStringLiteral("CREATE TABLE 顧客 (顧客更新ID COUNTER PRIMARY KEY, 読み TEXT(255), 名前 TEXT(255), "
                                    "数 LONG, 日時 DATETIME, 日付 TEXT(20), 額 DOUBLE)"));
        static const char* const kReadings[] = {"ﾔﾏﾀﾞ", "ﾔﾏﾓﾄ", "ｱｵｷ", "ｴﾝﾄﾞｳ", "abc", "ｶﾄｳ", "ﾀﾞｲ"};
        static const char* const kNames[] = {"山田", "山本", "青木", "遠藤", "Abe", "加藤", ""};
        static const char* const kDays[] = {"日", "月", "火", "水", "木", "金", "土"};
        std::uniform_int_distribution<int> pick(0, 6), num(0, 30);
        db::Transaction trans(t.cn);
        for (int i = 0; i < rows; ++i) {
            const int a = pick(rng), b = pick(rng);
            const bool none = num(rng) == 0;  // a row without a text
            t.cn.execute(QStringLiteral("INSERT INTO 顧客 (読み, 名前, 数, 日時, 日付, 額) VALUES (?, ?, ?, ?, ?, ?)"),
                         {none ? db::Value() : db::Value(QString::fromUtf8(kReadings[a])),
                          none ? db::Value() : db::Value(QString::fromUtf8(kNames[b])),
                          none || pick(rng) == 0 ? db::Value() : db::Value(qint64(num(rng))),
                          db::Value(QStringLiteral("2024/0%1/1%2 1%3:00:00").arg(1 + pick(rng) % 3).arg(pick(rng)).arg(pick(rng))),
                          pick(rng) == 0 ? db::Value(QStringLiteral("x")) :
                              db::Value(QStringLiteral("2024/01/1%1(%2)").arg(pick(rng)).arg(QString::fromUtf8(kDays[pick(rng)]))),
                          db::Value(num(rng) * 0.5)});
        }
        trans.commit();
        db::makeSearchText(t.cn, kBlocksDef);
    }
};
VARLO_TEST(FuzzTest)
#include "fuzz_test.moc"
