/*
 * Checks that text folding maps width, kana, letter case and composed forms to one spelling, and
 * that the comparisons agree with it. Two tests are tables: Qt Test runs each `_data` slot first,
 * then the slot of the same name once per row. The last test draws random strings and takes
 * `db::fold` plus a plain code point comparison as the reference for the UTF-8 functions.
 */
#include <QRandomGenerator>

#include "platform/db/fold.h"
#include "support/testmain.h"

namespace {
int sign(int v) { return (v > 0) - (v < 0); }
// Compares whole code points, because QString's own operator< goes by UTF-16 units and would put a
// surrogate pair below U+FF76.
int cpCompare(const QString& a, const QString& b) {
    const auto x = a.toUcs4(), y = b.toUcs4();
    for (qsizetype i = 0; i < x.size() && i < y.size(); ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    // With a common prefix the shorter string sorts first: sizes 3 and 4 give -1.
    return sign(static_cast<int>(x.size() - y.size()));
}
}  // namespace

class FoldTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void foldForms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("half-width voiced") << QStringLiteral("ｶﾞｯｺｳ") << QStringLiteral("ガッコウ");
        QTest::newRow("hiragana") << QStringLiteral("がっこう") << QStringLiteral("ガッコウ");
        QTest::newRow("full-width letters") << QStringLiteral("ＡＢＣ１２３") << QStringLiteral("abc123");
        QTest::newRow("small kana stay small") << QStringLiteral("ｧぁァ") << QStringLiteral("ァァァ");
        QTest::newRow("semi-voiced") << QStringLiteral("ﾊﾟﾝ") << QStringLiteral("パン");
        QTest::newRow("ideographic space") << QStringLiteral("山田　太郎") << QStringLiteral("山田 太郎");
        QTest::newRow("latin") << QStringLiteral("E-MAIL") << QStringLiteral("e-mail");
        QTest::newRow("wo and n") << QStringLiteral("ｦﾝ") << QStringLiteral("ヲン");
    }
    void foldForms() {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(db::fold(text), folded);
        QCOMPARE(QString::fromStdString(db::foldUtf8(text.toStdString())), folded);
    }

    void compare_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("folded");
        // `folded` is the expected sign of compareText, `ordered` that of compareTextOrdered. They
        // differ only where the folds are equal but the texts are not; there `ordered` follows the
        // unfolded code points, as in the next row, where U+FF76 is above U+30AC.
        QTest::addColumn<int>("ordered");
        QTest::newRow("width") << QStringLiteral("ｶﾞ") << QStringLiteral("ガ") << 0 << 1;
        QTest::newRow("kana") << QStringLiteral("が") << QStringLiteral("ガ") << 0 << -1;
        QTest::newRow("case") << QStringLiteral("ABC") << QStringLiteral("abc") << 0 << -1;
        QTest::newRow("full-width case") << QStringLiteral("ＡＢＣ") << QStringLiteral("abc") << 0 << 1;
        QTest::newRow("ascii order") << QStringLiteral("abd") << QStringLiteral("ABC") << 1 << 1;
        QTest::newRow("prefix") << QStringLiteral("abc") << QStringLiteral("ABCD") << -1 << -1;
        QTest::newRow("kana order") << QStringLiteral("ｱｲ") << QStringLiteral("かき") << -1 << -1;
        QTest::newRow("voiced after plain") << QStringLiteral("ｶﾞ") << QStringLiteral("ｶｷ") << 1 << 1;
        // The accent joins its letter before comparing: é is U+00E9, above f at U+0066. Comparing
        // the bare e first would give -1.
        QTest::newRow("combining after ascii") << QStringLiteral("e\u0301") << QStringLiteral("f") << 1 << 1;
        QTest::newRow("composed equals") << QStringLiteral("e\u0301") << QStringLiteral("\u00C9") << 0 << -1;
        QTest::newRow("empty") << QString() << QStringLiteral("a") << -1 << -1;
        QTest::newRow("equal") << QStringLiteral("山田") << QStringLiteral("山田") << 0 << 0;
    }
    void compare() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, folded);
        QFETCH(int, ordered);
        const std::string x = a.toStdString(), y = b.toStdString();
        QCOMPARE(sign(db::compareText(x, y)), folded);
        // Swapping the arguments must flip the sign, and equal texts must stay 0.
        QCOMPARE(sign(db::compareText(y, x)), -folded);
        QCOMPARE(sign(db::compareTextOrdered(x, y)), ordered);
        QCOMPARE(sign(db::compareTextOrdered(y, x)), -ordered);
    }

    // The table-driven fast path must agree with ICU's fold on every mixture.
    void fastPathAgreesWithIcu() {
        // Characters are drawn by UTF-16 unit, so each one here must fit in a single unit. Sound
        // marks are units of their own and can land first or after any character.
        const QString pool = QStringLiteral(
            "aZz09 -_%ｱｶﾞﾊﾟｯｧｰﾞﾟｦﾝかがぱゝゞカガヴヷﾞ゛\u3099\u309AＡｚ０！￥ー・、。「」山田①㈱é\u0301ßİ\u302A");
        auto* rng = QRandomGenerator::global();
        for (int round = 0; round < 4000; ++round) {
            QString a, b;
            const int la = rng->bounded(7), lb = rng->bounded(7);
            for (int i = 0; i < la; ++i) a += pool[rng->bounded(pool.size())];
            // b starts with 0 to la characters of a, so differences often fall after a shared
            // prefix, even between a letter and its mark. The + 1 is needed because bounded()
            // excludes its limit.
            b = a.left(rng->bounded(la + 1));
            for (int i = 0; i < lb; ++i) b += pool[rng->bounded(pool.size())];
            const QString fa = db::fold(a), fb = db::fold(b);
            QCOMPARE(QString::fromStdString(db::foldUtf8(a.toStdString())), fa);
            const int got = sign(db::compareText(a.toStdString(), b.toStdString()));
            if (got != cpCompare(fa, fb))
                QFAIL(qPrintable(QStringLiteral("'%1' vs '%2': %3").arg(a, b).arg(got)));
        }
    }
};
VARLO_TEST(FoldTest)
#include "fold_test.moc"
