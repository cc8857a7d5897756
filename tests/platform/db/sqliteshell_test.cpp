// The standard sqlite3 shell, with the extension built beside the program,
// checks and reads the program's files as the program does.
#include <QDir>
#include <QFile>
#include <QProcess>

#include "dbfixture.h"
#include "platform/db/recordset.h"
#include "support/fixture.h"
#include "support/testmain.h"

namespace {

// The extension lies in the program folder; the files are taken as the build makes
// them, from the tests' pristine folder (the program folder's catalogue is the person's).
QString extension() { return QDir(qEnvironmentVariable("VARLO_PROGRAM_DIR")).filePath(QStringLiteral("varlo3sqlite")); }

// Runs the shell on `file` with `sql`, the extension loaded or not; stdout, or
// "ERROR: " and stderr when it failed.
QString shell(const QString& file, const QString& sql, bool load = true) {
    QProcess p;
    QStringList args{QStringLiteral("-bail"), QStringLiteral("-batch")};
    if (load) args << QStringLiteral("-cmd") << QStringLiteral(".load \"") + extension() + QLatin1Char('"');
    args << file << sql;
    p.start(QStringLiteral("sqlite3"), args);
    if (!p.waitForFinished(30000)) return QStringLiteral("ERROR: timeout");
    if (p.exitCode() != 0) return QStringLiteral("ERROR: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace

class SqliteShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void integrityCheck_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("catalogue") << QStringLiteral("main.mdb");
        QTest::newRow("customer file") << QStringLiteral("Varlo.mdb");
        QTest::newRow("repair file") << QStringLiteral("Care.mdb");
    }
    void integrityCheck() {
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString copy = dir.filePath(file);
        QVERIFY(QFile::copy(QDir(testsupport::ProgramFolder::pristineDir()).filePath(file), copy));
        // Without the extension the shell cannot even check it ...
        QVERIFY(shell(copy, QStringLiteral("PRAGMA integrity_check;"), false).contains(QStringLiteral("JETTEXT")));
        // ... with it the check passes and the indexes are used.
        QCOMPARE(shell(copy, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        QVERIFY(!shell(copy, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index';")).startsWith("ERROR"));
    }

    // A sorted query, a Like and a & in the shell give what the program gives.
    void sameOrderAndFunctions() {
        dbtest::TempDb t;
        t.cn.execute(QStringLiteral("CREATE TABLE 顧客 (ID Long, 読み Text(20), 電話 Text(20))"));
        t.cn.execute(QStringLiteral("CREATE INDEX 読み順 ON 顧客 (読み)"));
        const char* names[] = {"ｶﾄｳ", "かとう", "アベ", "abe", "ABC", "がっこう", "ｶﾞｯｺｳ", "1ばん", "ﾜﾀﾞ", "をだ"};
        int id = 0;
        for (const char* n : names)
            t.cn.execute(QStringLiteral("INSERT INTO 顧客 (ID, 読み, 電話) VALUES (?, ?, ?)"),
                         {++id, QString::fromUtf8(n), id % 2 ? db::Value() : db::Value("03")});
        QStringList program;
        {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT ID FROM 顧客 ORDER BY 読み, ID"), t.cn);
            for (; !rs.eof(); rs.moveNext()) program << rs.field("ID").toString();
        }
        t.cn.close();
        QCOMPARE(shell(t.path, QStringLiteral("SELECT group_concat(ID, ',') FROM (SELECT ID FROM 顧客 ORDER BY 読み, ID);")),
                 program.join(QLatin1Char(',')));
        QCOMPARE(shell(t.path, QStringLiteral("SELECT group_concat(ID, ',') FROM 顧客 WHERE jet_like(読み, '[ｶ-ｺ]%');")),
                 QStringLiteral("1,2,6,7"));
        QCOMPARE(shell(t.path, QStringLiteral("SELECT jet_concat(電話, '-', ID) FROM 顧客 WHERE ID = 1;")),
                 QStringLiteral("-1"));
        QCOMPARE(shell(t.path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    }
};
VARLO_TEST(SqliteShellTest)
#include "sqliteshell_test.moc"
