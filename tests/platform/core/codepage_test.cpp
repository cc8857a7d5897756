/*
 * Checks the byte size of texts in CP932 by a table of cases, then that a mixed text survives
 * encoding and decoding.
 */
#include "platform/core/codepage.h"
#include "support/testmain.h"

class CodePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void byteCounts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("ascii") << "abc'" << 4;
        // The sound mark is a character of its own here, one byte like the kana.
        QTest::newRow("half-width kana") << "ｶﾞ" << 2;
        QTest::newRow("full-width kana and kanji") << "ガ顧客" << 6;
        QTest::newRow("windows extension") << "①髙" << 4;
        // Two UTF-16 units, yet one byte stands for the pair.
        QTest::newRow("not in code page") << "😀" << 1;
    }
    void byteCounts() {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        QCOMPARE(core::toCp932(text).size(), bytes);
    }
    void roundTrip() {
        const QString t = "管理者名,\"顧客,管理\" ｱｲｳ ①";
        QCOMPARE(core::fromCp932(core::toCp932(t)), t);
    }
};
VARLO_TEST(CodePageTest)
#include "codepage_test.moc"
