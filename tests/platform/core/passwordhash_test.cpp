/*
 * Hashes each row's password, looks at the stored text, then matches the typed text against it. An
 * empty password is stored as an empty text, which an empty entry matches.
 */
#include "platform/core/passwordhash.h"

#include <algorithm>

#include "support/testmain.h"

class PasswordHashTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matches_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("match");
        QTest::newRow("none, empty typed") << "" << "" << true;
        QTest::newRow("none, typed") << "" << "x" << false;
        QTest::newRow("same") << "鍵Key1" << "鍵Key1" << true;
        QTest::newRow("case") << "Key" << "key" << false;
        // Full-width letters are not folded to ASCII before the match.
        QTest::newRow("width") << "Key" << "Ｋｅｙ" << false;
        QTest::newRow("blank") << "Key" << "Key " << false;
        QTest::newRow("empty typed") << "Key" << "" << false;
    }
    void matches() {
        QFETCH(QString, password);
        QFETCH(QString, typed);
        QFETCH(bool, match);
        const QString stored = core::hashPassword(password);
        QCOMPARE(stored.isEmpty(), password.isEmpty());
        // Checks one side: an empty password must leave a text that hasPassword denies.
        QVERIFY(!password.isEmpty() || !core::hasPassword(stored));
        // Not in clear: checked for a password with a character the stored text cannot
        // hold (a short ASCII one may occur in its encoded salt or hash by chance).
        if (std::any_of(password.begin(), password.end(), [](QChar c) { return c.unicode() > 0x7f; }))
            QVERIFY(!stored.contains(password));
        QCOMPARE(core::passwordMatches(stored, typed), match);
    }
    void saltedEachTime() {
        // Hashing the typed text anew and comparing would therefore fail; passwordMatches has to
        // work from the stored text.
        QVERIFY(core::hashPassword("same") != core::hashPassword("same"));
    }
    void aStoredTextThatIsNoHashMatchesNothing() {
        // Equal texts still fail: there is no fallback to a plain comparison.
        QVERIFY(!core::passwordMatches("plain", "plain"));
    }
};
VARLO_TEST(PasswordHashTest)
#include "passwordhash_test.moc"
