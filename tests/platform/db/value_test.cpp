/*
 * Pins down how db::Value and the stamp helpers turn values into text and text back into dates and
 * numbers. The text, stamp and number checks are data-driven: each _data slot fills a table, and
 * QtTest runs the slot of the same name once per row. No row needs a database, so the expected
 * strings alone fix the formats.
 */
#include "platform/db/error.h"
#include "platform/db/value.h"
#include "dbfixture.h"
#include "support/testmain.h"

class ValueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void text_data() {
        QTest::addColumn<db::Value>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << db::Value() << QString();
        // The number rows carry no padding or trailing zeros: 3.0 gives "3", while 1.25 keeps its
        // decimals.
        QTest::newRow("int") << db::Value(42) << QStringLiteral("42");
        QTest::newRow("negative") << db::Value(-7LL) << QStringLiteral("-7");
        QTest::newRow("whole real") << db::Value(3.0) << QStringLiteral("3");
        QTest::newRow("real") << db::Value(1.25) << QStringLiteral("1.25");
        QTest::newRow("stamp") << db::Value(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)))
                               << QStringLiteral("2024/03/05 9:07:03");
        // A time of exactly 0:00:00 is left out of the text, so midnight reads as a bare date.
        QTest::newRow("midnight") << db::Value(QDateTime(QDate(2024, 12, 31), QTime(0, 0)))
                                  << QStringLiteral("2024/12/31");
        QTest::newRow("true") << db::Value(true) << QStringLiteral("-1");
    }
    void text() {
        QFETCH(db::Value, value);
        QFETCH(QString, text);
        // QCOMPARE treats a null and an empty QString as equal, so the null row accepts either.
        QCOMPARE(value.toString(), text);
    }

    void stampRoundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("afternoon") << QStringLiteral("2023/11/02 23:59:59");
        QTest::newRow("morning") << QStringLiteral("2023/01/09 0:00:01");
        QTest::newRow("date only") << QStringLiteral("2023/01/09");
    }
    void stampRoundTrip() {
        QFETCH(QString, text);
        const QDateTime t = db::Value(text).toDateTime();
        // Checked first, so text that fails to parse shows up here and not as a puzzling text
        // mismatch below.
        QVERIFY(t.isValid());
        QCOMPARE(db::stampText(t), text);
        QCOMPARE(db::Value(t).toString(), text);
    }

    void numbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        QTest::newRow("digits") << QStringLiteral("0012") << true << qint64(12);
        QTest::newRow("blanks") << QStringLiteral(" 7 ") << true << qint64(7);
        QTest::newRow("negative") << QStringLiteral("-3") << true << qint64(-3);
        // A half goes to the even neighbour: 2.5 gives 2, where rounding half up would give 3.
        QTest::newRow("half even") << QStringLiteral("2.5") << true << qint64(2);
        // Empty text is a type mismatch, not zero; the 0 in the failing rows is never compared.
        QTest::newRow("empty") << QString() << false << qint64(0);
        QTest::newRow("letters") << QStringLiteral("abc") << false << qint64(0);
        QTest::newRow("hex") << QStringLiteral("0x10") << false << qint64(0);
    }
    void numbers() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        if (ok) {
            QCOMPARE(db::Value(text).toInt(), value);
        } else {
            try {
                db::Value(text).toInt();
                QFAIL("converted");
            } catch (const db::Error& e) {
                QCOMPARE(e.kind(), db::ErrorKind::TypeMismatch);
                QCOMPARE(e.description(), QStringLiteral("型が一致しません。"));
            }
        }
    }

    void dateTextHasJapaneseWeekday() {
        const QLocale saved;
        // With an English default locale, the weekday can only come out Japanese if the helpers
        // ignore the default.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(db::dateText(QDate(2024, 1, 7)), QStringLiteral("2024/01/07(日)"));
        QCOMPARE(db::dateText(QDate(2024, 1, 13)), QStringLiteral("2024/01/13(土)"));
        QCOMPARE(db::weekdayText(QDate(2024, 1, 10)), QStringLiteral("水"));
        QLocale::setDefault(saved);
        // Stamps tell two saves apart even within one millisecond; their text keeps the second.
        const QDateTime a = db::nowStamp(), b = db::nowStamp();
        // The declarators above are initialised left to right, so a is the earlier stamp, and
        // equal stamps would fail here.
        QVERIFY(b > a);
        QVERIFY(!db::stampText(b).contains(QLatin1Char('.')));
    }
};
VARLO_TEST(ValueTest)
#include "value_test.moc"
