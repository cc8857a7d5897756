/*
 * Checks the SQL functions jet_like and jet_concat and the JETTEXT collation by running them
 * inside a real SQLite database. QtTest calls init and cleanup around every test function and
 * every data row, so tables made by one test are gone before the next. The _data slots supply the
 * rows that the slot of the same name fetches. Single matches go through a prepared statement in a
 * helper, while the query tests create small tables on the raw handle and compare one scalar
 * result.
 */
#include "dbfixture.h"
#include "support/testmain.h"

using dbtest::scalar;

class SqlFunctionsTest : public QObject {
    Q_OBJECT
    dbtest::TempDb* t = nullptr;

    // Runs one match and reduces the outcome to text, so that a data row can expect "1", "0",
    // "null" or "error" in a single column. Being no slot, it is not run as a test; the slot of
    // the same name calls it with two arguments.
    QString like(const QString& value, const QString& pattern) {
        sqlite3* h = t->cn.handle();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "SELECT jet_like(?1, ?2)", -1, &st, nullptr);
        const QByteArray v = value.toUtf8(), p = pattern.toUtf8();
        // A null QString becomes SQL NULL, while an empty one is bound as text of length 0. The
        // rows "null value" and "any run empty text" depend on this difference.
        if (value.isNull()) sqlite3_bind_null(st, 1);
        else sqlite3_bind_text(st, 1, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        if (pattern.isNull()) sqlite3_bind_null(st, 2);
        else sqlite3_bind_text(st, 2, p.constData(), static_cast<int>(p.size()), SQLITE_TRANSIENT);
        QString out;
        const int rc = sqlite3_step(st);
        // The column type is asked before the value is read, because sqlite3_column_int would turn
        // NULL into 0 and make it look like a failed match.
        if (rc == SQLITE_ROW)
            out = sqlite3_column_type(st, 0) == SQLITE_NULL ? QStringLiteral("null")
                                                             : QString::number(sqlite3_column_int(st, 0));
        else
            out = QStringLiteral("error");
        sqlite3_finalize(st);
        return out;
    }

private Q_SLOTS:
    void init() { t = new dbtest::TempDb; }
    void cleanup() { delete t; }

    void like_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("result");
        QTest::newRow("kana row") << QStringLiteral("ｷﾑﾗ") << QStringLiteral("[ｶ-ｺ]%") << "1";
        QTest::newRow("kana row full-width value") << QStringLiteral("コバヤシ") << QStringLiteral("[ｶ-ｺ]%") << "1";
        QTest::newRow("kana row hiragana value") << QStringLiteral("さとう") << QStringLiteral("[ｶ-ｺ]%") << "0";
        // In half-width text the voiced mark is a character of its own: ｺ, then ﾞ. The voiced
        // sound must still count as inside a range that ends at plain ｺ.
        QTest::newRow("voiced kana in its row") << QStringLiteral("ｺﾞﾄｳ") << QStringLiteral("[ｶ-ｺ]%") << "1";
        QTest::newRow("voiced kana single") << QStringLiteral("ｶﾞﾓｳ") << QStringLiteral("[ｶ]%") << "1";
        QTest::newRow("semi-voiced in ha row") << QStringLiteral("ﾎﾟｰﾙ") << QStringLiteral("[ﾊ-ﾎ]%") << "1";
        QTest::newRow("not a row") << QStringLiteral("ｱｵｷ") << QStringLiteral("[!ｱ-ｵ]%") << "0";
        QTest::newRow("not a row other") << QStringLiteral("ｻｻｷ") << QStringLiteral("[!ｱ-ｵ]%") << "1";
        // ｦ is U+FF66, well before ﾜ (U+FF9C) and ﾝ (U+FF9D), so comparing raw code points would
        // put it outside this range. The range has to follow kana order, where wo lies between wa
        // and n.
        QTest::newRow("wa row holds wo") << QStringLiteral("ｦﾉ") << QStringLiteral("[ﾜ-ﾝ]%") << "1";
        QTest::newRow("small kana row") << QStringLiteral("ｧｲ") << QStringLiteral("[ｧ-ｫ]%") << "1";
        QTest::newRow("letter range lower case") << QStringLiteral("brown") << QStringLiteral("[A-C]%") << "1";
        QTest::newRow("letter range full-width") << QStringLiteral("Ｄｅｌｌ") << QStringLiteral("[A-C]%") << "0";
        QTest::newRow("several ranges") << QStringLiteral("ぉ") << QStringLiteral("[あ-おぁ-ぉｱ-ｵｧ-ｫ]%") << "1";
        QTest::newRow("negated letters") << QStringLiteral("9x") << QStringLiteral("[!A-Z]%") << "1";
        QTest::newRow("any run any text") << QStringLiteral("x") << QStringLiteral("%%") << "1";
        QTest::newRow("any run empty text") << QString("") << QStringLiteral("%%") << "1";
        QTest::newRow("contains") << QStringLiteral("東京都ﾁﾖﾀﾞ区") << QStringLiteral("%ちよだ%") << "1";
        QTest::newRow("contains case") << QStringLiteral("Info@Example.JP") << QStringLiteral("%example%") << "1";
        QTest::newRow("not contained") << QStringLiteral("大阪") << QStringLiteral("%東京%") << "0";
        // Ideographs are looked for as bytes first; those another character folds
        // into (a Kangxi radical, a square era name) must still be found through it.
        QTest::newRow("ideographs contained") << QStringLiteral("電話にて見積を送付") << QStringLiteral("%見積%") << "1";
        QTest::newRow("ideographs apart") << QStringLiteral("見て積む") << QStringLiteral("%見積%") << "0";
        QTest::newRow("ideographs and kana") << QStringLiteral("ﾐﾂﾓﾘ見積") << QStringLiteral("%みつもり見積") << "1";
        QTest::newRow("ideograph from radical") << QStringLiteral("⼭田商事") << QStringLiteral("%山田%") << "1";
        // One character here stands for two in the pattern, so lengths before and after folding
        // differ.
        QTest::newRow("ideographs from square") << QStringLiteral("㍻元年") << QStringLiteral("平成%") << "1";
        QTest::newRow("compatibility ideograph") << QStringLiteral("\uF9DC") << QStringLiteral("%隆%") << "1";
        QTest::newRow("one char") << QStringLiteral("ab") << QStringLiteral("a_") << "1";
        QTest::newRow("one char too few") << QStringLiteral("a") << QStringLiteral("a_") << "0";
        QTest::newRow("escaped percent") << QStringLiteral("50%") << QStringLiteral("50[%]") << "1";
        QTest::newRow("escaped percent literal") << QStringLiteral("500") << QStringLiteral("50[%]") << "0";
        // With % empty, "ab" matches and _ takes "c", but "abd" is left over. The matcher must go
        // back and let % take "abc", so that _ takes the final "d".
        QTest::newRow("backtracking") << QStringLiteral("abcabd") << QStringLiteral("%ab_") << "1";
        QTest::newRow("null value") << QString() << QStringLiteral("%") << "null";
        QTest::newRow("null pattern") << QStringLiteral("a") << QString() << "null";
        QTest::newRow("lone bracket") << QStringLiteral("a") << QStringLiteral("[") << "error";
        // The value is used up before the set begins, yet the malformed pattern must give an error
        // and not a plain "0".
        QTest::newRow("unclosed set") << QStringLiteral("a") << QStringLiteral("a[bc%") << "error";
        QTest::newRow("reversed range") << QStringLiteral("b") << QStringLiteral("[z-a]") << "error";
    }
    void like() {
        QFETCH(QString, value);
        QFETCH(QString, pattern);
        QFETCH(QString, result);
        QCOMPARE(this->like(value, pattern), result);
    }

    // A Null never matches, not even "%": it is left out of Like and of Not Like.
    void likeInQueries() {
        sqlite3* h = t->cn.handle();
        sqlite3_exec(h,
                     "CREATE TABLE k (r TEXT COLLATE JETTEXT);"
                     "INSERT INTO k VALUES ('ｱｲ'),('かき'),('ｶﾞｸ'),(NULL),('ﾜｶ'),('ｦﾘ'),('Abe');",
                     nullptr, nullptr, nullptr);
        QCOMPARE(scalar(h, "SELECT count(*) FROM k WHERE jet_like(r, '%')"), QStringLiteral("6"));
        // NOT NULL is NULL in SQL, so the seventh row drops out here as well.
        QCOMPARE(scalar(h, "SELECT count(*) FROM k WHERE NOT jet_like(r, '%')"), QStringLiteral("0"));
        QCOMPARE(scalar(h, "SELECT group_concat(r, ',') FROM k WHERE jet_like(r, '[ｶ-ｺ]%')"),
                 QStringLiteral("かき,ｶﾞｸ"));
        // The four negated sets leave nothing: ｱｲ falls to the first, かき and ｶﾞｸ to the second, ﾜｶ
        // and ｦﾘ to the third, Abe to the last, and the NULL row satisfies none.
        QCOMPARE(scalar(h, "SELECT count(*) FROM k WHERE jet_like(r, '[!ｱ-ｵ]%') AND jet_like(r, '[!ｶ-ｺ]%')"
                           " AND jet_like(r, '[!ﾜ-ﾝ]%') AND jet_like(r, '[!A-Z]%')"),
                 QStringLiteral("0"));
        QString description;
        // This goes through cn.execute instead of the raw handle, since the error kind and the
        // message are what is being tested.
        const auto kind = dbtest::errorKindOf([&] { t->cn.execute(QStringLiteral("SELECT * FROM k WHERE r Like '['")); },
                                             &description);
        QCOMPARE(kind, db::ErrorKind::Syntax);
        QVERIFY(description.startsWith(QStringLiteral("検索する文字の [ ] の使い方が正しくありません。")));
    }

    void concat_data() {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("result");
        QTest::newRow("texts") << "jet_concat('a', 'b', 'c')" << "abc";
        QTest::newRow("null as empty") << "jet_concat(NULL, 'b', NULL)" << "b";
        // The expected text "NULL" is how a NULL result shows up here, which keeps it apart from
        // the empty string in the next row.
        QTest::newRow("all null") << "jet_concat(NULL, NULL)" << "NULL";
        QTest::newRow("empty text is not null") << "jet_concat(NULL, '')" << "";
        QTest::newRow("integer") << "jet_concat('No.', 12)" << "No.12";
        // SQLite's own text conversion would give "2.0"; jet_concat must drop the fraction of a
        // whole number.
        QTest::newRow("whole real") << "jet_concat(2.0, 'x')" << "2x";
        QTest::newRow("real") << "jet_concat(1.5, NULL)" << "1.5";
        QTest::newRow("negative") << "jet_concat(-3, '-', 4)" << "-3-4";
    }
    void concat() {
        QFETCH(QString, expr);
        QFETCH(QString, result);
        QCOMPARE(scalar(t->cn.handle(), QStringLiteral("SELECT ") + expr), result);
    }

    void collation() {
        sqlite3* h = t->cn.handle();
        sqlite3_exec(h,
                     "CREATE TABLE c (r TEXT COLLATE JETTEXT);"
                     "INSERT INTO c VALUES ('ｶﾞｸ'),('がく'),('ガク'),('ABC'),('ａｂｃ'),('abd'),('ｱ');",
                     nullptr, nullptr, nullptr);
        QCOMPARE(scalar(h, "SELECT count(*) FROM c WHERE r = 'ガク'"), QStringLiteral("3"));
        QCOMPARE(scalar(h, "SELECT count(*) FROM c WHERE r = 'abc'"), QStringLiteral("2"));
        // The seven rows form four groups under the collation: three spellings of gaku, two of
        // abc, then abd and ｱ.
        QCOMPARE(scalar(h, "SELECT count(DISTINCT r) FROM c"), QStringLiteral("4"));
        // Values equal under JETTEXT have no fixed order among themselves, so the binary key
        // breaks ties by UTF-8 bytes: hiragana, full-width katakana, then half-width.
        QCOMPARE(scalar(h, "SELECT group_concat(r, ',') FROM (SELECT r FROM c ORDER BY r, r COLLATE BINARY)"),
                 QStringLiteral("ABC,ａｂｃ,abd,ｱ,がく,ガク,ｶﾞｸ"));
    }
};
VARLO_TEST(SqlFunctionsTest)
#include "sqlfunctions_test.moc"
