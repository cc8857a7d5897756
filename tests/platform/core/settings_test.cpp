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
};
VARLO_TEST(SettingsTest)
#include "settings_test.moc"
