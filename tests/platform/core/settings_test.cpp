#include <QFile>
#include <QTemporaryDir>

#include "platform/core/programfolder.h"
#include "platform/core/settings.h"
#include "support/testmain.h"

class SettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newFileHasDefaultsAndIsPrivate() {
        QTemporaryDir dir;
        core::setProgramFolder(dir.path());
        core::ensureSettingsFile();
        QCOMPARE(core::databasePassword(), core::defaultDatabasePassword());
        const auto perms = QFile::permissions(core::settingsFilePath());
        QVERIFY(!(perms & (QFile::ReadGroup | QFile::ReadOther)));
    }
    void existingFileIsNeverOverwritten() {
        QTemporaryDir dir;
        core::setProgramFolder(dir.path() + "/");
        QFile f(core::settingsFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Database]\nPassword=shop-secret\n");
        f.close();
        core::ensureSettingsFile();
        QCOMPARE(core::databasePassword(), QStringLiteral("shop-secret"));
        QCOMPARE(core::programPath("\\Varlo\\a.mdb"), dir.path() + "/Varlo/a.mdb");
    }

    // A settings file that exists but gives no password: the built-in one is
    // used, the person is told once, and the file stays exactly as it was.
    void unusableFileFallsBackAndIsKept_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no password") << QByteArray("[Database]\nPreviousVersionPassword=old\n");
        QTest::newRow("empty password") << QByteArray("[Database]\nPassword=\n");
        QTest::newRow("binary garbage") << QByteArray("\x00\xff[\x81\x40=\n\x1a", 8);
    }
    void unusableFileFallsBackAndIsKept() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        core::setProgramFolder(dir.path());
        QFile f(core::settingsFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        core::ensureSettingsFile();
        QCOMPARE(core::databasePassword(), core::defaultDatabasePassword());
        const QString notice = core::settingsFallbackNotice();
        QVERIFY2(notice.contains(QStringLiteral("varlo3.ini")) && notice.contains(QStringLiteral("既定")),
                 qPrintable(notice));
        QCOMPARE(core::databasePassword(), core::defaultDatabasePassword());
        QVERIFY(core::settingsFallbackNotice().isEmpty());  // once
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }
};
VARLO_TEST(SettingsTest)
#include "settings_test.moc"
