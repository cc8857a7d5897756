// A run of the tests leaves nothing in the person's home, XDG folders or temporary folder
// (support/privatehome.h). Here a child process of this executable stands for a test
// executable that a person runs with an empty HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME,
// XDG_DATA_HOME, XDG_RUNTIME_DIR and TMPDIR: it writes where tests and Qt write (Qt's file
// dialog its QtProject.conf, the cache, data and runtime folders, the home, folders and
// files under Qt's own temporary names) and ends, or is killed. What a killed run left
// goes with the next run, once no process of that run runs; nothing else in the temporary
// folder is touched.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include <vector>

#include "support/testmain.h"

namespace {

const char* const kRole = "VARLO_TEST_LEFTOVERS_CHILD";  // "end", or "wait" for a line on standard input
const QStringList kHomes{QStringLiteral("HOME"), QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_CACHE_HOME"),
                         QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_RUNTIME_DIR")};
const QStringList kPlaces = kHomes + QStringList{QStringLiteral("TMPDIR")};

bool writeFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

// The child's part: tells its folders, writes, and ends or waits.
void childWrites() {
    std::printf("env VARLO_TEST_HOME=%s\n", qgetenv("VARLO_TEST_HOME").constData());
    for (const QString& place : kPlaces) std::printf("env %s=%s\n", qPrintable(place), qgetenv(qPrintable(place)).constData());
    {
        QFileDialog dialog;  // keeps where it was in the user's QtProject.conf when it goes
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    }
    QStringList wrote{QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/QtProject.conf")};
    const QStringList files{
        QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + QStringLiteral("/.varlo-note"),
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/varlo/cache"),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/varlo/data"),
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/varlo.run")};
    for (const QString& f : files)
        if (writeFile(f)) wrote << f;
    QTemporaryDir dir;  // Qt's own name in the temporary folder, left as a killed test leaves it
    dir.setAutoRemove(false);
    if (writeFile(dir.filePath(QStringLiteral("part")))) wrote << dir.filePath(QStringLiteral("part"));
    QTemporaryFile file;
    file.setAutoRemove(false);
    if (file.open()) wrote << file.fileName();
    for (const QString& w : wrote) std::printf("wrote %s\n", qPrintable(w));
    if (qgetenv(kRole) == "wait") {
        std::printf("ready\n");
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin)) return;
    }
}

// A test function runs the child's part instead when it is the child.
bool isChild() {
    if (!qEnvironmentVariableIsSet(kRole)) return false;
    childWrites();
    return true;
}

// A person's empty folders, named by the variables.
struct Person {
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Person() {
        env.remove(QStringLiteral("VARLO_TEST_HOME"));
        env.remove(QStringLiteral("VARLO_TEST_TIMES_DIR"));
        for (const QString& place : kPlaces) {
            const QString path = dir.filePath(place.toLower());
            QDir().mkdir(path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(place, path);
        }
    }
    QString folder(const QString& place) const { return env.value(place); }
    // What lies in the folders: "TMPDIR/varlo-test-…", one line each, all levels.
    QStringList left(const QStringList& places = kPlaces) const {
        QStringList found;
        for (const QString& place : places) {
            QDirIterator it(folder(place), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) found << place + QLatin1Char('/') + QDir(folder(place)).relativeFilePath(it.next());
        }
        return found;
    }
};

struct Child {
    QProcess process;
    QString output;
    QMap<QString, QString> env;  // what it told of its folders
    QStringList wrote;

    void start(const QProcessEnvironment& base, const char* role, const QMap<QString, QString>& extra = {}) {
        QProcessEnvironment e = base;
        e.insert(QString::fromLatin1(kRole), QString::fromLatin1(role));
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) e.insert(it.key(), it.value());
        process.setProcessEnvironment(e);
        QString function = QString::fromLatin1(QTest::currentTestFunction());
        if (const char* tag = QTest::currentDataTag()) function += QLatin1Char(':') + QString::fromUtf8(tag);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("PrivateHomeTest"), function});
    }
    // Reads until the child waits; false when it ended first.
    bool waitUntilReady() {
        while (!output.contains(QStringLiteral("ready\n")) && process.state() != QProcess::NotRunning &&
               process.waitForReadyRead(120000))
            output += QString::fromUtf8(process.readAllStandardOutput());
        read();
        return output.contains(QStringLiteral("ready\n"));
    }
    // Lets a waiting child end; true when it ended passing.
    bool finish() {
        process.write("go\n");
        process.closeWriteChannel();
        if (!process.waitForFinished(120000)) process.kill();
        process.waitForFinished();
        output += QString::fromUtf8(process.readAllStandardOutput()) + QString::fromUtf8(process.readAllStandardError());
        read();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
               output.contains(QStringLiteral("PASS   : PrivateHomeTest::"));
    }
    void kill() {
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished();
    }
    void read() {
        for (const QString& line : output.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("env ")))
                env.insert(line.mid(4).section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
            else if (line.startsWith(QLatin1String("wrote ")) && !wrote.contains(line.mid(6)))
                wrote << line.mid(6);
        }
    }
};

// A run that writes and ends, with nothing left to wait for.
QString runToEnd(const QProcessEnvironment& env) {
    Child c;
    c.start(env, "end");
    return c.finish() ? QString() : c.output;
}

}  // namespace

class PrivateHomeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The child writes into each of the person's folders; once it ends, or a later run
    // has removed what its killed one left, they are empty.
    void runLeavesNothingBehind_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("ends") << false;
        QTest::newRow("killed") << true;
    }
    void runLeavesNothingBehind() {
        if (isChild()) return;
        QFETCH(bool, killed);
        Person person;
        Child run;
        run.start(person.env, "wait");
        QVERIFY2(run.waitUntilReady(), qPrintable(run.output));
        // All it wrote lies in the folder of its own in the temporary folder.
        const QString own = run.env.value(QStringLiteral("VARLO_TEST_HOME"));
        QCOMPARE(QFileInfo(own).path(), QFileInfo(person.folder(QStringLiteral("TMPDIR"))).canonicalFilePath());
        QVERIFY2(QFileInfo(own).fileName().startsWith(QStringLiteral("varlo-test-%1-").arg(run.process.processId())), qPrintable(own));
        QCOMPARE(run.wrote.size(), 7);
        for (const QString& w : run.wrote) QVERIFY2(w.startsWith(own + QLatin1Char('/')) && QFileInfo::exists(w), qPrintable(w));
        for (const QString& place : kPlaces) QVERIFY2(run.env.value(place).startsWith(own + QLatin1Char('/')), qPrintable(place));
        QCOMPARE(person.left(kHomes), QStringList());
        QCOMPARE(QDir(person.folder(QStringLiteral("TMPDIR"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(own).fileName()});
        if (killed) {
            run.kill();
            QVERIFY(QFileInfo::exists(run.wrote.constLast()));
            const QString next = runToEnd(person.env);
            QVERIFY2(next.isEmpty(), qPrintable(next));
        } else {
            QVERIFY2(run.finish(), qPrintable(run.output));
        }
        QCOMPARE(person.left(), QStringList());
    }

    // A killed run's folder stays while a child of that run still runs; the child's end
    // leaves it to the next run.
    void folderInUseStays() {
        if (isChild()) return;
        Person person;
        Child maker, child;
        maker.start(person.env, "wait");
        QVERIFY2(maker.waitUntilReady(), qPrintable(maker.output));
        const QString own = maker.env.value(QStringLiteral("VARLO_TEST_HOME"));
        child.start(person.env, "wait", maker.env);  // as a test's child starts: with its parent's folders
        QVERIFY2(child.waitUntilReady(), qPrintable(child.output));
        QVERIFY2(child.wrote.constFirst().startsWith(own + QLatin1Char('/')), qPrintable(child.wrote.constFirst()));
        maker.kill();
        QString next = runToEnd(person.env);
        QVERIFY2(next.isEmpty(), qPrintable(next));
        QVERIFY2(QFileInfo::exists(child.wrote.constLast()), qPrintable(person.left().join(QLatin1Char('\n'))));
        QVERIFY2(child.finish(), qPrintable(child.output));
        QVERIFY2(QFileInfo::exists(maker.wrote.constLast()), qPrintable(person.left().join(QLatin1Char('\n'))));
        next = runToEnd(person.env);
        QVERIFY2(next.isEmpty(), qPrintable(next));
        QCOMPARE(person.left(), QStringList());
    }

    // In the temporary folder only the suite's folders of runs that ended go: not one
    // whose maker runs (it may not have locked it yet), not another account's, not a
    // person's of a like name.
    void onlyEndedRunsFoldersGo() {
        if (isChild()) return;
        Person person;
        QFile pidMax(QStringLiteral("/proc/sys/kernel/pid_max"));
        QVERIFY(pidMax.open(QIODevice::ReadOnly));
        const qint64 noProcess = pidMax.readAll().trimmed().toLongLong() + 1;  // a number no process has
        struct Row {
            QString name;
            bool goes;
        };
        std::vector<Row> rows{{QStringLiteral("varlo-test-%1-Ab12Cd").arg(noProcess), true},
                              {QStringLiteral("varlo-test-%1-Ab12Cd").arg(QCoreApplication::applicationPid()), false},
                              {QStringLiteral("varlo-test-notes"), false},
                              {QStringLiteral("varlo-test-%1-notes").arg(noProcess), false}};
        if (::geteuid() == 0) rows.push_back({QStringLiteral("varlo-test-%1-Nb12Cd").arg(noProcess), false});
        const QDir temp(person.folder(QStringLiteral("TMPDIR")));
        for (const Row& r : rows) {
            QVERIFY(writeFile(temp.filePath(r.name + QStringLiteral("/closed/part"))));
            // A folder a test closed and left so.
            QVERIFY(QFile::setPermissions(temp.filePath(r.name + QStringLiteral("/closed")),
                                          QFile::ReadOwner | QFile::ExeOwner));
        }
        if (::geteuid() == 0) QCOMPARE(::chown(qPrintable(temp.filePath(rows.back().name)), 65534, 65534), 0);
        const QString run = runToEnd(person.env);
        QVERIFY2(run.isEmpty(), qPrintable(run));
        for (const Row& r : rows) QVERIFY2(temp.exists(r.name) != r.goes, qPrintable(r.name));
        for (const Row& r : rows)  // the person's folder can go again
            QFile::setPermissions(temp.filePath(r.name + QStringLiteral("/closed")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};
VARLO_TEST(PrivateHomeTest)
#include "privatehome_test.moc"
