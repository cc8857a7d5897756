#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // The file holds the database passwords: it must never be readable by anyone
    // but its owner, not even for a moment between its creation and a chmod.
    // Every change in the folder is watched: the file appears whole under its
    // name with its final mode, and no file there has its permissions changed
    // after a byte was written to it.
    void newFileIsNeverReadableByOthers_data() {
        QTest::addColumn<int>("umask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 002") << 002;
    }
    void newFileIsNeverReadableByOthers() {
        QFETCH(int, umask);
        QTemporaryDir dir;
        core::setProgramFolder(dir.path());
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(),
                                    IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB) >= 0);
        const mode_t saved = ::umask(mode_t(umask));
        core::ensureSettingsFile();
        struct stat st {};
        const int statResult = ::stat(QFile::encodeName(core::settingsFilePath()).constData(), &st);
        ::umask(saved);
        QCOMPARE(statResult, 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));

        QStringList written;  // names a byte was written to, in order
        QStringList events;
        alignas(struct inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const struct inotify_event*>(p);
                const QString name = e->len ? QFile::decodeName(e->name) : QString();
                if (e->mask & IN_MODIFY) written << name;
                if (e->mask & IN_ATTRIB) {
                    QVERIFY2(!written.contains(name), qPrintable(name + " changed its mode after being written"));
                    QVERIFY2(name != QLatin1String("varlo3.ini"), "varlo3.ini changed its mode");
                }
                if (name == QLatin1String("varlo3.ini")) events << QString::number(e->mask, 16);
                p += sizeof(struct inotify_event) + e->len;
            }
        }
        ::close(watch);
        QVERIFY2(!written.contains(QStringLiteral("varlo3.ini")), "varlo3.ini was written under its own name");
        QVERIFY(!events.isEmpty());  // it did appear while watched
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("varlo3.ini")});
        QCOMPARE(core::databasePassword(), core::defaultDatabasePassword());
        QCOMPARE(core::previousVersionPassword(), core::defaultPreviousVersionPassword());
        QVERIFY(core::settingsFallbackNotice().isEmpty());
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
