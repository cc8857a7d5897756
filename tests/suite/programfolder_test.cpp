// The suite answers the same on any person's checkout: its tests take the catalogue,
// templates and settings file of their program folders from the pristine folder the
// build makes for them (support/fixture.h), never from the program folder build/bin,
// whose catalogue, data folders and settings are the person's once the program has
// run there. Only the programs (the previous version's reader, the SQLite extension,
// the help file) come from the program folder.
//
// Here two copies of a program folder stand in for build/bin (which is never
// touched) while tests that once read it run in child processes: one after a shop's
// use (a settings file with the shop's own password, the catalogue and templates
// made with it as the build makes them, a customer file added, a product added to
// 共通商品) and one with the programs alone (no catalogue, templates or settings).
// They pass on both, and neither copy is changed.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "support/testmain.h"

namespace {

const QString kUsedPassword = QStringLiteral("shop-own-password");

// What a program folder holds: each file (symbolic links as such) and its bytes' hash.
QMap<QString, QByteArray> contents(const QString& folder) {
    QMap<QString, QByteArray> result;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi = it.fileInfo();
        QByteArray what = fi.isSymLink() ? "link " + QFile::encodeName(fi.symLinkTarget()) : QByteArray("dir");
        if (!fi.isSymLink() && fi.isFile()) {
            QFile f(path);
            what = f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()
                                               : QByteArray("unreadable");
        }
        result.insert(QDir(folder).relativeFilePath(path), what);
    }
    return result;
}

// Runs the build's tool that makes a database from the schema's statements, with
// the password of the settings file in `folder`.
QString makeDatabase(const QString& folder, const QString& name, const char* kind) {
    const QString schema = qEnvironmentVariable("VARLO_SOURCE_DIR") + QStringLiteral("/resources/schema/");
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(VARLO_MAKEDB),
               {folder, QDir(folder).filePath(name), schema + QLatin1String(kind) + QStringLiteral("-3.0.0.sql"),
                schema + QLatin1String(kind) + QStringLiteral("-3.1.1.sql")});
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QStringLiteral("varlo_makedb %1: %2").arg(name, QString::fromLocal8Bit(tool.readAll()));
    return {};
}

}  // namespace

class UsedProgramFolderTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QMap<QString, QMap<QString, QByteArray>> before_;

    QString folder(const QString& which) const { return dir_.filePath(which); }

    // The programs of the build's program folder, linked into `to`: everything in it
    // but the person's catalogue, data folders, settings file and the templates made
    // with those settings.
    bool linkPrograms(const QString& to) {
        const QString from = qEnvironmentVariable("VARLO_PROGRAM_DIR");
        const QStringList persons{QStringLiteral("main.mdb"), QStringLiteral("varlo3.ini"), QStringLiteral("Varlo.mdb"),
                                  QStringLiteral("Care.mdb")};
        int linked = 0;
        for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files)) {
            if (persons.contains(fi.fileName())) continue;
            if (!QFile::link(fi.absoluteFilePath(), QDir(to).filePath(fi.fileName()))) return false;
            ++linked;
        }
        return linked > 0;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        for (const char* which : {"used", "programs only"}) {
            QVERIFY(QDir(dir_.path()).mkpath(QLatin1String(which)));
            QVERIFY2(linkPrograms(folder(QLatin1String(which))), qPrintable(qEnvironmentVariable("VARLO_PROGRAM_DIR")));
        }
        // The shop set its own database password before the first build; the build
        // made the catalogue and the templates with it.
        const QString used = folder(QStringLiteral("used"));
        {
            QFile ini(QDir(used).filePath(QStringLiteral("varlo3.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[Database]\nPassword=" + kUsedPassword.toUtf8() + "\nPreviousVersionPassword=shop-old-password\n");
            QVERIFY(ini.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        }
        for (const auto& [name, kind] : {std::pair{"main.mdb", "catalogue"}, std::pair{"Varlo.mdb", "customer"},
                                         std::pair{"Care.mdb", "repair"}}) {
            const QString failed = makeDatabase(used, QLatin1String(name), kind);
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
        // Then it added a customer file with a customer in it, and a product.
        QVERIFY(QDir(used).mkpath(QStringLiteral("Varlo")));
        QVERIFY(QDir(used).mkpath(QStringLiteral("Care")));
        const QString data = QDir(used).filePath(QStringLiteral("Varlo/店A.mdb"));
        QVERIFY(QFile::copy(QDir(used).filePath(QStringLiteral("Varlo.mdb")), data));
        try {
            db::Connection file;
            file.open(data, kUsedPassword);
            file.execute(QStringLiteral("INSERT INTO ユーザー (ユーザーID, 表示名フリガナ, 表示名) VALUES (1, 'ｷｬｸA', '客A')"));
            db::Connection catalogue;
            catalogue.open(QDir(used).filePath(QStringLiteral("main.mdb")), kUsedPassword);
            catalogue.execute(QStringLiteral("INSERT INTO main (種類, データ, 更新日時) VALUES ('顧客管理', '店A', #2026/02/01 10:00:00#)"));
            catalogue.execute(QStringLiteral("INSERT INTO 共通商品 (商品ID, 商品識別ID, メーカー名, 商品名, 型名, 定価, 仕切, 更新日時) "
                                             "VALUES (1, 0, 'メーカーA', '商品A', 'AB-100', 10000, 8000, #2026/02/01 10:00:00#)"));
        } catch (const db::Error& e) {
            QFAIL(qPrintable(e.description()));
        }
        for (const char* which : {"used", "programs only"})
            before_.insert(QLatin1String(which), contents(folder(QLatin1String(which))));
    }

    // Tests that take a program folder of their own, each standing for its kind:
    // adding data files, importing into a new one, a delivery's product, merging, the
    // catalogue's upgrade, the files as the SQLite shell sees them.
    void testsTakeNothingFromIt_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("testClass");
        QTest::addColumn<QString>("function");
        const struct {
            const char* executable;
            const char* testClass;
            const char* function;
        } tests[] = {
            {"shell_tests", "DataFilesTest", "addMakesTheFileFromTheTemplate"},
            {"shell_tests", "DataFilesTest", "deleteAndRenameRefusedWhileInUse"},
            {"shell_tests", "StartupTest", "catalogueUpgradeFrom300"},
            {"conversion_tests", "ImportFrameTest", "takenNameAsksForAnother"},
            {"conversion_tests", "ConvertTest", "customerMergeFromTheForm"},
            {"customer_records_tests", "NohinEditorsTest", "deliveryOfAKnownModelAsksNothing"},
            {"db_tests", "SqliteShellTest", "integrityCheck"},
        };
        for (const char* which : {"used", "programs only"})
            for (const auto& t : tests)
                QTest::addRow("%s: %s::%s", which, t.testClass, t.function)
                    << QString::fromLatin1(which) << QString::fromLatin1(t.executable) << QString::fromLatin1(t.testClass)
                    << QString::fromLatin1(t.function);
    }
    void testsTakeNothingFromIt() {
        QFETCH(QString, which);
        QFETCH(QString, executable);
        QFETCH(QString, testClass);
        QFETCH(QString, function);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VARLO_PROGRAM_DIR"), folder(which));
        env.remove(QStringLiteral("VARLO_TEST_TIMES_DIR"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QDir(QCoreApplication::applicationDirPath()).filePath(executable), {testClass, function});
        if (!child.waitForFinished(240000)) {
            child.kill();
            child.waitForFinished();
        }
        const QString output = QString::fromUtf8(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("PASS   : %1::%2(").arg(testClass, function)) &&
                     !output.contains(QStringLiteral("FAIL!  : ")) && !output.contains(QStringLiteral("SKIP   : ")),
                 qPrintable(output));
        QCOMPARE(contents(folder(which)), before_.value(which));
    }
};
VARLO_TEST(UsedProgramFolderTest)
#include "programfolder_test.moc"
