// The one count of characters that boxes, the import and the database layer share,
// and where a text that is too long is cut.
#include "platform/core/characters.h"
#include "support/testmain.h"

namespace {
const QString kYoshi = QString::fromUcs4(U"𠮷");
QString times(const QString& s, int n) { return s.repeated(n); }
// A lone first half of a pair, and a lone second half.
const QString kHigh(QChar(0xD842)), kLow(QChar(0xDFB7));
}  // namespace

class CharactersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A pair counts once; a base and its marks, or the parts of an emoji, count as
    // their code points, as the data file's own check counts them; a cut keeps what
    // the person sees as one character whole or leaves it out whole.
    void countsAndCuts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain") << QStringLiteral("03-1234") << 7 << 5 << QStringLiteral("03-12");
        QTest::newRow("pairs that fit") << times(kYoshi, 200) << 200 << 255 << times(kYoshi, 200);
        QTest::newRow("pairs cut whole") << times(kYoshi, 300) << 300 << 255 << times(kYoshi, 255);
        QTest::newRow("pair after letters") << QStringLiteral("ab") + kYoshi + QStringLiteral("c") << 4 << 3
                                            << QStringLiteral("ab") + kYoshi;
        const QString ga = QStringLiteral("か\u3099");
        QTest::newRow("sound mark kept with its kana") << QStringLiteral("ab") + ga << 4 << 3 << QStringLiteral("ab");
        QTest::newRow("kana and mark that fit") << QStringLiteral("ab") + ga << 4 << 4 << QStringLiteral("ab") + ga;
        const QString variant = QStringLiteral("葛") + QString::fromUcs4(U"\U000E0100");
        QTest::newRow("variation selector kept with its kanji") << variant + variant << 4 << 3 << variant;
        const QString family = QString::fromUcs4(U"👨\u200D👩\u200D👧");
        QTest::newRow("joined emoji left out whole") << QStringLiteral("x") + family << 6 << 4 << QStringLiteral("x");
        QTest::newRow("CR LF not parted") << QStringLiteral("ab\r\n") << 4 << 3 << QStringLiteral("ab");
        QTest::newRow("nothing fits") << kYoshi << 1 << 0 << QString();
        QTest::newRow("lone half counts once") << QStringLiteral("a") + kHigh + QStringLiteral("b") << 3 << 2
                                               << QStringLiteral("a") + kHigh;
    }
    void countsAndCuts() {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(int, limit);
        QFETCH(QString, kept);
        QCOMPARE(core::characterCount(text), count);
        QCOMPARE(core::firstCharacters(text, limit), kept);
        QVERIFY(core::characterCount(kept) <= limit);
    }

    // A half of a pair standing alone is found (its place in characters) and shown as
    // U+FFFD; whole pairs are left as they are.
    void loneHalves_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("replaced");
        const QString r(QChar::ReplacementCharacter);
        QTest::newRow("none") << kYoshi + QStringLiteral("a") << 0 << kYoshi + QStringLiteral("a");
        QTest::newRow("first half at the end") << times(kYoshi, 127) + kHigh << 128 << times(kYoshi, 127) + r;
        QTest::newRow("second half first") << kLow + QStringLiteral("ab") << 1 << r + QStringLiteral("ab");
        QTest::newRow("halves in the wrong order") << QStringLiteral("a") + kLow + kHigh << 2
                                                   << QStringLiteral("a") + r + r;
    }
    void loneHalves() {
        QFETCH(QString, text);
        QFETCH(int, at);
        QFETCH(QString, replaced);
        QCOMPARE(core::loneHalfAt(text), at);
        QCOMPARE(core::withLoneHalvesReplaced(text), replaced);
        QCOMPARE(core::loneHalfAt(replaced), 0);
    }
};
VARLO_TEST(CharactersTest)
#include "characters_test.moc"
