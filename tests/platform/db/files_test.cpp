// Data files on disk: renames and deletes only while nobody has the file open,
// journals that travel with their file, leftovers of a killed compaction,
// permissions, and files that are not (or no longer) whole databases.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include "dbfixture.h"
#include "platform/db/files.h"
#include "platform/db/internal.h"
#include "platform/db/openfiles.h"
#include "platform/db/recordset.h"
#include "support/testmain.h"

using dbtest::errorKindOf;
using dbtest::kPassword;

namespace {

// Started as another process by simultaneousNewFilesOfOneName: says "ready",
// waits for a line on its input, copies the template named in the environment to
// the target, and exits 0 when it made the file, 3 when told the name exists, 4
// after another failure. With VARLO_COPY_HOLD set it stops once more, when its copy
// is whole and about to take the target's name: says "naming" and waits for
// another line.
const int copierExit = [] {
    const char* source = std::getenv("VARLO_COPY_SOURCE");
    const char* target = std::getenv("VARLO_COPY_TARGET");
    if (!source || !target) return 0;
    const auto waitForLine = [] {
        char line[16];
        if (!std::fgets(line, sizeof line, stdin)) std::_Exit(5);
    };
    if (std::getenv("VARLO_COPY_HOLD")) {
        db::testing::setFileStepHook([name = QString::fromUtf8(target), waitForLine](const char* step,
                                                                                   const QString& path) {
            if (std::strcmp(step, "rename") == 0 && path == name) {
                std::fputs("naming\n", stdout);
                std::fflush(stdout);
                waitForLine();
            }
            return 0;
        });
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    waitForLine();
    int code = 0;
    try {
        db::copyNewFile(QString::fromUtf8(source), QString::fromUtf8(target));
    } catch (const db::Error& e) {
        code = e.kind() == db::ErrorKind::FileExists ? 3 : 4;
    }
    std::_Exit(code);
}();

// One copier of simultaneousNewFilesOfOneName, as the test drives it.
class Copier {
public:
    Copier(const QString& source, const QString& target, bool hold) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VARLO_COPY_SOURCE"), source);
        env.insert(QStringLiteral("VARLO_COPY_TARGET"), target);
        if (hold) env.insert(QStringLiteral("VARLO_COPY_HOLD"), QStringLiteral("1"));
        p_.setProcessEnvironment(env);
        p_.start(QCoreApplication::applicationFilePath(), {});
    }
    ~Copier() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished();
        }
    }
    // The next line it says (empty when it ended first).
    QByteArray says() {
        while (!p_.canReadLine() && p_.waitForReadyRead(60000)) {
        }
        return p_.readLine();
    }
    void go() {
        p_.write("go\n");
        p_.waitForBytesWritten(60000);
    }
    // Its exit code once it ended; -1 when it did not end normally.
    int result() {
        if (!p_.waitForFinished(60000) || p_.exitStatus() != QProcess::NormalExit) return -1;
        return p_.exitCode();
    }

private:
    QProcess p_;
};

mode_t modeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A file with one table of numbered rows, closed.
QString makeFile(const QString& dir, const QString& name, int rows = 200) {
    const QString path = QDir(dir).filePath(name);
    db::Connection cn;
    cn.create(path, kPassword);
    cn.execute(QStringLiteral("CREATE TABLE t (n Long, s Text(100))"));
    cn.beginTrans();
    for (int i = 0; i < rows; ++i)
        cn.execute(QStringLiteral("INSERT INTO t (n, s) VALUES (?, ?)"), {i, QString(90, QLatin1Char('a'))});
    cn.commitTrans();
    return path;
}

// What a writer killed in the middle of a transaction leaves: the file with some
// pages already overwritten, and the journal that can put them back. Made by
// copying both while a real writer is in that state.
void leaveKilledWriter(const QString& source, const QString& target) {
    sqlite3* h = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(source).constData(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_exec(h, "PRAGMA cache_size=2; BEGIN; UPDATE t SET n = n + 1000000", nullptr, nullptr, nullptr);
    QVERIFY(QFileInfo::exists(source + QStringLiteral("-journal")));
    QVERIFY(QFile::copy(source, target));
    QVERIFY(QFile::copy(source + QStringLiteral("-journal"), target + QStringLiteral("-journal")));
    sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

// Runs `sql` on `path` in a child process with a tiny page cache (so pages of
// the file are overwritten before the commit), then kills it (SIGKILL) at that
// point: what a writer that died leaves.
void killWriterAfter(const QString& path, const char* sql) {
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const QByteArray file = QFile::encodeName(path);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(ready[0]);
        ::alarm(30);  // never outlives a test that failed before killing it
        sqlite3* h = nullptr;
        const bool ok = sqlite3_open_v2(file.constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                        sqlite3_exec(h, "PRAGMA cache_size=2", nullptr, nullptr, nullptr) == SQLITE_OK &&
                        sqlite3_exec(h, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        const char answer = ok ? 'y' : 'n';
        if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    const bool told = ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY(told);
    QCOMPARE(answer, 'y');
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

QString sumOf(const QString& path) {
    db::Connection cn;
    cn.open(path, kPassword);
    return dbtest::scalar(cn.handle(), QStringLiteral("SELECT sum(n) FROM t"));
}

}  // namespace

class FilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Held open in this process (shared or exclusive) or by another program in a
    // transaction: rename and delete are refused and change nothing.
    void renameAndDeleteRefusedWhileInUse_data() {
        QTest::addColumn<QString>("holder");
        QTest::newRow("shared connection") << QStringLiteral("shared");
        QTest::newRow("exclusive connection") << QStringLiteral("exclusive");
        QTest::newRow("another program") << QStringLiteral("process");
    }
    void renameAndDeleteRefusedWhileInUse() {
        QFETCH(QString, holder);
        QTemporaryDir dir;
        const QString path = makeFile(dir.path(), QStringLiteral("a.mdb"));
        const QString to = dir.filePath(QStringLiteral("b.mdb"));
        const QStringList before = filesIn(dir.path());
        {
            db::Connection cn;
            QProcess other;
            if (holder == QLatin1String("process")) {
                other.start(QStringLiteral("sqlite3"), {path});
                QVERIFY(other.waitForStarted());
                other.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
                QVERIFY(other.waitForReadyRead(120000));
                QCOMPARE(other.readAllStandardOutput().trimmed(), QByteArray("held"));
            } else {
                cn.open(path, kPassword,
                        holder == QLatin1String("shared") ? db::Connection::Mode::Shared : db::Connection::Mode::Exclusive);
            }
            QString text;
            QCOMPARE(errorKindOf([&] { db::renameFile(path, to); }, &text), db::ErrorKind::FileInUse);
            QVERIFY(text.contains(QStringLiteral("使用されています")));
            QCOMPARE(errorKindOf([&] { db::removeFile(path); }), db::ErrorKind::FileInUse);
            QCOMPARE(filesIn(dir.path()), before);
            if (other.state() != QProcess::NotRunning) {
                other.write("ROLLBACK;\n.quit\n");
                other.closeWriteChannel();
                QVERIFY(other.waitForFinished(120000));
            }
        }
        // Once nobody holds it, both work.
        db::renameFile(path, to);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("b.mdb")});
        QCOMPARE(sumOf(to), QString::number(199 * 200 / 2));
        db::removeFile(to);
        QVERIFY(filesIn(dir.path()).isEmpty());
    }

    // A killed writer's journal: a rename takes the file with what the journal
    // holds (the file comes back whole under its new name), the old name keeps no
    // journal, and while a journal is left under a name no new file is made there.
    void journalOfKilledWriterGoesWithTheFile() {
        QTemporaryDir dir;
        const QString source = makeFile(dir.path(), QStringLiteral("source.mdb"));
        const QString crashed = dir.filePath(QStringLiteral("crashed.mdb"));
        leaveKilledWriter(source, crashed);
        const QString renamed = dir.filePath(QStringLiteral("renamed.mdb"));
        db::renameFile(crashed, renamed);
        QVERIFY(db::companionFiles(crashed).isEmpty());
        QVERIFY(!QFileInfo::exists(crashed));
        QCOMPARE(sumOf(renamed), QString::number(199 * 200 / 2));  // the half-done update is undone
        {
            db::Connection cn;
            cn.open(renamed, kPassword);
            QCOMPARE(dbtest::scalar(cn.handle(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        }

        // A journal alone under a name: no new file may take that name.
        const QString left = dir.filePath(QStringLiteral("left.mdb"));
        QVERIFY(QFile::copy(renamed, dir.filePath(QStringLiteral("x.mdb"))));
        leaveKilledWriter(dir.filePath(QStringLiteral("x.mdb")), left);
        QVERIFY(QFile::remove(left));
        QString text;
        QCOMPARE(errorKindOf([&] { db::copyNewFile(source, left); }, &text), db::ErrorKind::Other);
        QVERIFY2(text.contains(QStringLiteral("left.mdb-journal")), qPrintable(text));
        QVERIFY(!QFileInfo::exists(left));
        QCOMPARE(errorKindOf([&] { db::renameFile(source, left); }), db::ErrorKind::Other);
        QVERIFY(QFileInfo::exists(source));
    }

    // A writer killed at any point: a rename puts the file right and leaves the
    // renamed file alone, with no journal beside it under either name; a delete
    // and a compaction leave no journal either.
    void renameAfterKilledWriterLeavesOnlyTheRenamedFile_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<qint64>("added");  // to every n by what the file keeps
        QTest::newRow("in a transaction") << "BEGIN; UPDATE t SET n = n + 1000000" << qint64(0);
        QTest::newRow("exclusive, in a transaction")
            << "PRAGMA locking_mode=EXCLUSIVE; BEGIN; UPDATE t SET n = n + 1000000" << qint64(0);
        QTest::newRow("exclusive, after its commit")
            << "PRAGMA locking_mode=EXCLUSIVE; BEGIN; UPDATE t SET n = n + 1000000; COMMIT" << qint64(1000000);
    }
    void renameAfterKilledWriterLeavesOnlyTheRenamedFile() {
        QFETCH(QString, writer);
        QFETCH(qint64, added);
        QTemporaryDir dir;
        const QString path = makeFile(dir.path(), QStringLiteral("店X.mdb"));
        killWriterAfter(path, writer.toUtf8().constData());
        QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral("店X.mdb"), QStringLiteral("店X.mdb-journal")}));
        const QString renamed = dir.filePath(QStringLiteral("店Y.mdb"));
        db::renameFile(path, renamed);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("店Y.mdb")});
        QCOMPARE(sumOf(renamed), QString::number(199 * 200 / 2 + 200 * added));
        db::Connection cn;
        cn.open(renamed, kPassword);
        QCOMPARE(dbtest::scalar(cn.handle(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        cn.close();
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("店Y.mdb")});

        // The same for a delete: nothing of the file is left.
        killWriterAfter(renamed, writer.toUtf8().constData());
        db::removeFile(renamed);
        QVERIFY(filesIn(dir.path()).isEmpty());
        // And for a compaction, which replaces the file while holding it.
        const QString compacted = makeFile(dir.path(), QStringLiteral("店Z.mdb"));
        killWriterAfter(compacted, writer.toUtf8().constData());
        db::compactFile(compacted, kPassword);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("店Z.mdb")});
        QCOMPARE(sumOf(compacted), QString::number(199 * 200 / 2 + 200 * added));
    }

    // Data files whose names look like a compaction's copy (a data file's name
    // ends in ".mdb", a copy's in its process number) outlive the cleaning that
    // opening or compacting another file of their folder does, however old they are.
    void dataFilesNamedLikeCopiesSurvive() {
        QTemporaryDir dir;
        const QString path = makeFile(dir.path(), QStringLiteral("a.mdb"), 5);
        const QStringList lookalikes{QStringLiteral(".店.compact-1.mdb"), QStringLiteral(".a.mdb.compact-1.mdb"),
                                     QStringLiteral(".a.mdb.compact-.mdb"), QStringLiteral(".x.compact-2-journal.mdb"),
                                     QStringLiteral(".a.mdb.compact-1x")};
        for (const QString& name : lookalikes) {
            makeFile(dir.path(), name, 3);
            const struct utimbuf old {1000000000, 1000000000};
            ::utime(QFile::encodeName(dir.filePath(name)).constData(), &old);
        }
        const QString stale = dir.filePath(QStringLiteral(".a.mdb.compact-999999"));
        QVERIFY(QFile::copy(path, stale));
        const struct utimbuf old {1000000000, 1000000000};
        ::utime(QFile::encodeName(stale).constData(), &old);
        QStringList expected = lookalikes;
        expected << QStringLiteral("a.mdb");
        expected.sort();
        {
            db::Connection cn;
            cn.open(path, kPassword);
        }
        QCOMPARE(filesIn(dir.path()), expected);  // the real leftover is gone, the data files stay
        db::compactFile(path, kPassword);
        QCOMPARE(filesIn(dir.path()), expected);
        for (const QString& name : lookalikes) QCOMPARE(sumOf(dir.filePath(name)), QStringLiteral("3"));
    }

    // A compaction killed half-way leaves its hidden copy: the next open or
    // compaction in the folder removes it, but never a copy a running compaction holds.
    void staleCompactionTemporaryRemoved() {
        QTemporaryDir dir;
        const QString path = makeFile(dir.path(), QStringLiteral("a.mdb"));
        const QString stale = dir.filePath(QStringLiteral(".a.mdb.compact-999999"));
        const QString held = dir.filePath(QStringLiteral(".b.mdb.compact-1"));
        for (const QString& f : {stale, stale + QStringLiteral("-journal"), held}) {
            QVERIFY(QFile::copy(path, f));
            const struct utimbuf old {1000000000, 1000000000};
            ::utime(QFile::encodeName(f).constData(), &old);
        }
        int fd = db::internal::takeUseLock(held, false);  // as a running compaction holds its copy
        QVERIFY(fd >= 0);
        {
            db::Connection cn;
            cn.open(path, kPassword);
        }
        QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral(".b.mdb.compact-1"), QStringLiteral("a.mdb")}));
        db::internal::releaseUseLock(fd);
        db::compactFile(path, kPassword);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("a.mdb")});
    }

    // A new file built under its hidden name: held while it is built (a cleaner
    // leaves it alone), named only by publish(), removed when it is not published.
    // What a killed build left (unheld) goes at the next open of the folder; other
    // hidden files, a compaction's copy among them, are not a build's.
    void hiddenBuilds() {
        QTemporaryDir dir;
        const QString tmpl = makeFile(dir.path(), QStringLiteral("template.db"), 3);
        const QString a = dir.filePath(QStringLiteral("a.mdb"));
        {
            db::NewFileBuild build(tmpl, a);
            QVERIFY(QFileInfo(build.path()).fileName().startsWith(QStringLiteral(".a.mdb.building-")));
            db::removeStaleBuilds(dir.path());
            QVERIFY(QFileInfo::exists(build.path()));
            {
                db::Connection cn;
                cn.open(build.path(), kPassword, db::Connection::Mode::Exclusive);
                cn.execute(QStringLiteral("INSERT INTO t (n) VALUES (7)"));
            }
            QVERIFY(!QFileInfo::exists(a));
            build.publish();
        }
        QCOMPARE(sumOf(a).toInt(), 0 + 1 + 2 + 7);
        {
            db::NewFileBuild dropped(tmpl, dir.filePath(QStringLiteral("b.mdb")));
        }
        QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral("a.mdb"), QStringLiteral("template.db")}));
        QVERIFY_THROWS_EXCEPTION(db::Error, db::NewFileBuild(tmpl, a));

        // Leftovers of a killed build (with its journal), and names that are no build's.
        const QString killed = dir.filePath(QStringLiteral(".c.mdb.building-4242"));
        leaveKilledWriter(a, killed);
        const QStringList others{QStringLiteral(".c.mdb.building-x"), QStringLiteral(".d.mdb.compact-5"),
                                 QStringLiteral(".e.building-1.mdb")};
        for (const QString& o : others) QVERIFY(QFile::copy(tmpl, dir.filePath(o)));
        {
            db::Connection cn;
            cn.open(a, kPassword);
        }
        QStringList expected = others;
        expected << QStringLiteral("a.mdb") << QStringLiteral("template.db");
        expected.sort();
        QStringList found = filesIn(dir.path());
        found.sort();
        QCOMPARE(found, expected);
    }

    // A file set aside while its entry changes: refused while in use, a killed
    // writer's journal played back first, held while set aside (a look for
    // leftovers leaves it), back under its name when not settled, and given a new
    // name or removed. What a program that died left (unheld, a journal beside
    // it) is found with its key and takes a name with its journal.
    void setAsideFiles() {
        QTemporaryDir dir;
        const QString a = makeFile(dir.path(), QStringLiteral("a.mdb"));
        const QString sum = sumOf(a);
        {
            db::Connection user;
            user.open(a, kPassword);
            QCOMPARE(errorKindOf([&] { db::SetAsideFile aside(a, 7); }), db::ErrorKind::FileInUse);
        }
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("a.mdb")});
        QCOMPARE(errorKindOf([&] { db::SetAsideFile aside(dir.filePath(QStringLiteral("none.mdb")), 7); }),
                 db::ErrorKind::FileMissing);

        killWriterAfter(a, "BEGIN; UPDATE t SET n = n + 1000000");
        {
            db::SetAsideFile aside(a, 7);
            QVERIFY2(QFileInfo(aside.path()).fileName().startsWith(QStringLiteral(".aside-7-")),
                     qPrintable(aside.path()));
            QCOMPARE(aside.key(), qint64(7));
            QCOMPARE(filesIn(dir.path()), QStringList{QFileInfo(aside.path()).fileName()});
            QVERIFY(db::SetAsideFile::leftovers(dir.path()).empty());
        }
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("a.mdb")});
        QCOMPARE(sumOf(a), sum);  // the half-done update was undone before the file moved

        const QString b = dir.filePath(QStringLiteral("b.mdb"));
        {
            db::SetAsideFile aside(a, 8);
            QVERIFY(QFile::copy(aside.path(), b));
            QCOMPARE(errorKindOf([&] { aside.moveTo(b); }), db::ErrorKind::FileExists);
            QVERIFY(QFile::remove(b));
            aside.moveTo(b);
        }
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("b.mdb")});
        QCOMPARE(sumOf(b), sum);
        {
            db::SetAsideFile aside(b, 9);
            aside.remove();
        }
        QVERIFY(filesIn(dir.path()).isEmpty());

        // Left by a program that died while a writer's journal was beside the file.
        const QString source = makeFile(dir.path(), QStringLiteral("source.mdb"));
        const QString left = dir.filePath(QStringLiteral(".aside-12-4242-abcDE9"));
        leaveKilledWriter(source, left);
        const QStringList others{QStringLiteral(".aside-12-4242-abc"), QStringLiteral(".aside-x-1-abcdef"),
                                 QStringLiteral(".a.mdb.aside-12-1-abcdef")};
        for (const QString& o : others) QVERIFY(QFile::copy(source, dir.filePath(o)));
        auto found = db::SetAsideFile::leftovers(dir.path());
        QCOMPARE(found.size(), size_t(1));
        QCOMPARE(found[0]->path(), left);
        QCOMPARE(found[0]->key(), qint64(12));
        QVERIFY(db::SetAsideFile::leftovers(dir.path()).empty());  // held by this look now
        const QString c = dir.filePath(QStringLiteral("c.mdb"));
        found[0]->moveTo(c);
        found.clear();
        QVERIFY(QFileInfo::exists(c + QStringLiteral("-journal")));
        QCOMPARE(sumOf(c), sumOf(source));  // the journal put it right
        QStringList expected = others;
        expected << QStringLiteral("c.mdb") << QStringLiteral("source.mdb");
        expected.sort();
        QStringList now = filesIn(dir.path());
        now.sort();
        QCOMPARE(now, expected);
    }

    // A committed set-aside never goes back to the name its entry gave up: it stays
    // aside for the next look, which finds it. While held it tells a change under
    // way for its key; a look for leftovers does not take it.
    void committedSetAsideStaysAside() {
        QTemporaryDir dir;
        const QString a = makeFile(dir.path(), QStringLiteral("a.mdb"));
        const QString sum = sumOf(a);
        QString aside;
        {
            db::SetAsideFile file(a, 21);
            aside = file.path();
            QVERIFY(db::SetAsideFile::changeUnderWay(dir.path(), 21));
            QVERIFY(!db::SetAsideFile::changeUnderWay(dir.path(), 2));
            QVERIFY(db::SetAsideFile::leftovers(dir.path()).empty());
            file.committed();
        }
        QCOMPARE(filesIn(dir.path()), QStringList{QFileInfo(aside).fileName()});
        QVERIFY(!db::SetAsideFile::changeUnderWay(dir.path(), 21));
        auto found = db::SetAsideFile::leftovers(dir.path());
        QCOMPARE(found.size(), size_t(1));
        QCOMPARE(found[0]->key(), qint64(21));
        QVERIFY(db::SetAsideFile::changeUnderWay(dir.path(), 21));  // now this look holds it
        found.clear();  // adopted and left unsettled: stays aside
        QCOMPARE(filesIn(dir.path()), QStringList{QFileInfo(aside).fileName()});
        QCOMPARE(sumOf(aside), sum);
    }

    // A new file is held by its maker from its copy until the object ends, also once
    // named; withdraw() takes the named file away again.
    void newFileHeldUntilItsMakerIsDone() {
        QTemporaryDir dir;
        const QString tmpl = makeFile(dir.path(), QStringLiteral("template.db"), 3);
        const QString a = dir.filePath(QStringLiteral("a.mdb"));
        {
            db::NewFileBuild build(tmpl, a);
            QVERIFY(db::heldByItsMaker(build.path()));
            build.publish();
            QVERIFY(db::heldByItsMaker(a));
        }
        QVERIFY(!db::heldByItsMaker(a));
        QVERIFY(!db::heldByItsMaker(tmpl));
        const QString b = dir.filePath(QStringLiteral("b.mdb"));
        {
            db::NewFileBuild build(tmpl, b);
            build.publish();
            build.withdraw();
            QVERIFY(!QFileInfo::exists(b));
        }
        QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral("a.mdb"), QStringLiteral("template.db")}));
    }

    // Another process's file takes the name at the last moment before a file is
    // renamed into place: the one step that decides tells "exists", the other file
    // stays as it is, and the file being named keeps its old place (or, being new,
    // is not left behind).
    void aNameTakenAtTheLastMomentIsReportedAsExisting_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("rename") << QStringLiteral("rename");
        QTest::newRow("new file") << QStringLiteral("new file");
        QTest::newRow("set-aside file") << QStringLiteral("set aside");
    }
    void aNameTakenAtTheLastMomentIsReportedAsExisting() {
        QFETCH(QString, way);
        QTemporaryDir dir;
        const QString source = makeFile(dir.path(), QStringLiteral("source.mdb"), 3);
        const QString target = dir.filePath(QStringLiteral("target.mdb"));
        struct Hook {
            ~Hook() { db::testing::setFileStepHook({}); }
        } restore;
        db::testing::setFileStepHook([&](const char* step, const QString& path) {
            if (std::strcmp(step, "rename") == 0 && path == target && !QFileInfo::exists(target)) {
                QFile theirs(target);
                if (theirs.open(QIODevice::WriteOnly)) theirs.write("theirs");
            }
            return 0;
        });
        std::unique_ptr<db::SetAsideFile> aside;
        if (way == QLatin1String("set aside")) aside = std::make_unique<db::SetAsideFile>(source, 3);
        QString text;
        const db::ErrorKind kind = errorKindOf(
            [&] {
                if (way == QLatin1String("rename")) db::renameFile(source, target);
                else if (aside) aside->moveTo(target);
                else db::copyNewFile(source, target);
            },
            &text);
        QCOMPARE(kind, db::ErrorKind::FileExists);
        QVERIFY2(text.contains(QStringLiteral("既に存在します")), qPrintable(text));
        QFile theirs(target);
        QVERIFY(theirs.open(QIODevice::ReadOnly));
        QCOMPARE(theirs.readAll(), QByteArray("theirs"));
        if (aside) QVERIFY(QFileInfo::exists(aside->path()));
        aside.reset();  // not committed: back under its name
        QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral("source.mdb"), QStringLiteral("target.mdb")}));
        QCOMPARE(sumOf(source), QStringLiteral("3"));
    }

    // Two processes make a new file of one name from a template: whichever way their
    // steps meet, exactly one makes it, whole (it opens and holds the template's
    // rows), the other is told the name exists, and no hidden copy is left in the
    // folder. The copiers are held at their steps so that each meeting happens as
    // the row says, whatever the machine's speed; the one where both copies are
    // whole and both take the name at once is the race itself, tried a few times.
    void simultaneousNewFilesOfOneName_data() {
        QTest::addColumn<QString>("meeting");
        QTest::addColumn<int>("rounds");
        QTest::newRow("both copies whole, both take the name at once") << QStringLiteral("together") << 3;
        QTest::newRow("named while the other copies") << QStringLiteral("while copying") << 1;
        QTest::newRow("named before the other begins") << QStringLiteral("before") << 1;
    }
    void simultaneousNewFilesOfOneName() {
        QFETCH(QString, meeting);
        QFETCH(int, rounds);
        QTemporaryDir dir;
        const QString tmpl = makeFile(dir.path(), QStringLiteral("template.db"));
        const QString sum = sumOf(tmpl);
        QStringList expected{QStringLiteral("template.db")};
        for (int round = 0; round < rounds; ++round) {
            const QString target = dir.filePath(QStringLiteral("店%1.mdb").arg(round));
            const bool together = meeting == QLatin1String("together");
            // The first is held with its copy whole; the second is held too only
            // when both are to take the name at once.
            Copier first(tmpl, target, meeting != QLatin1String("before")), second(tmpl, target, together);
            QCOMPARE(first.says(), QByteArray("ready\n"));
            QCOMPARE(second.says(), QByteArray("ready\n"));
            int codes[2] = {-1, -1};
            if (together) {
                first.go();
                second.go();
                QCOMPARE(first.says(), QByteArray("naming\n"));
                QCOMPARE(second.says(), QByteArray("naming\n"));
                // Both told at once (a write waits in the process's buffer until flushed).
                first.go();
                second.go();
                codes[0] = first.result();
                codes[1] = second.result();
            } else if (meeting == QLatin1String("while copying")) {
                first.go();
                QCOMPARE(first.says(), QByteArray("naming\n"));
                second.go();
                codes[1] = second.result();
                QCOMPARE(codes[1], 0);
                first.go();
                codes[0] = first.result();
            } else {
                first.go();
                codes[0] = first.result();
                QCOMPARE(codes[0], 0);
                second.go();
                codes[1] = second.result();
            }
            // Whoever was told it succeeded left a whole file; then exactly one did.
            if (codes[0] == 0 || codes[1] == 0) {
                QString opened;
                try {
                    opened = sumOf(target);
                } catch (const db::Error& e) {
                    opened = e.description();
                }
                QCOMPARE(opened, sum);
            }
            QList<int> sorted{codes[0], codes[1]};
            std::sort(sorted.begin(), sorted.end());
            QCOMPARE(sorted, (QList<int>{0, 3}));
            expected << QFileInfo(target).fileName();
            expected.sort();
            QCOMPARE(filesIn(dir.path()), expected);
        }
    }

    // Asking whether a running program holds a file as the one it makes leaves
    // nothing open: twenty questions about a file this process holds (as its maker
    // and through a connection), and about one nobody holds, and the process has as
    // many descriptors as before.
    void askingWhoHoldsAFileLeavesNoDescriptor() {
        QTemporaryDir dir;
        const QString tmpl = makeFile(dir.path(), QStringLiteral("template.db"), 5);
        const QString target = dir.filePath(QStringLiteral("店.mdb"));
        const auto descriptors = [] {
            return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot).size();
        };
        db::NewFileBuild build(tmpl, target);
        build.publish();
        {
            db::Connection cn;
            cn.open(target, kPassword);
            const auto before = descriptors();
            for (int i = 0; i < 20; ++i) {
                QVERIFY(db::heldByItsMaker(target));
                QVERIFY(!db::heldByItsMaker(tmpl));
            }
            QCOMPARE(descriptors(), before);
            QCOMPARE(db::internal::HeldFile::descriptorsOf(target), 1);
        }
    }

    // New files are owner-only; in a folder a group shares (setgid, group-writable)
    // the group may read and write them. A compaction keeps the file's mode.
    void permissions() {
        const mode_t saved = ::umask(022);
        QTemporaryDir dir;
        const QString path = makeFile(dir.path(), QStringLiteral("a.mdb"), 5);
        QCOMPARE(modeOf(path), mode_t(0600));
        db::compactFile(path, kPassword);
        QCOMPARE(modeOf(path), mode_t(0600));
        ::chmod(QFile::encodeName(path).constData(), 0640);
        db::compactFile(path, kPassword);
        QCOMPARE(modeOf(path), mode_t(0640));

        const QString shared = dir.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkdir(shared));
        ::chmod(QFile::encodeName(shared).constData(), 02770);
        const QString inShared = makeFile(shared, QStringLiteral("b.mdb"), 5);
        QCOMPARE(modeOf(inShared), mode_t(0660));
        db::copyNewFile(path, QDir(shared).filePath(QStringLiteral("c.mdb")));
        QCOMPARE(modeOf(QDir(shared).filePath(QStringLiteral("c.mdb"))), mode_t(0660));
        db::copyNewFile(path, dir.filePath(QStringLiteral("d.mdb")));
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("d.mdb"))), mode_t(0600));
        ::umask(077);  // the account's umask still has the last word
        QCOMPARE(modeOf(makeFile(shared, QStringLiteral("e.mdb"), 1)), mode_t(0600));
        ::umask(saved);
    }

    // A file that is not (or no longer) a whole database of ours: refused with
    // what it is, and not a byte written to it.
    void filesThatAreNotWhole_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("empty") << QStringLiteral("empty") << int(db::ErrorKind::NotDatabase)
                               << QStringLiteral("データベースではありません");
        QTest::newRow("text") << QStringLiteral("text") << int(db::ErrorKind::NotDatabase)
                              << QStringLiteral("データベースではありません");
        QTest::newRow("truncated") << QStringLiteral("truncated") << int(db::ErrorKind::Damaged)
                                   << QStringLiteral("破損");
        QTest::newRow("pages overwritten") << QStringLiteral("garbled") << int(db::ErrorKind::Damaged)
                                           << QStringLiteral("破損");
    }
    void filesThatAreNotWhole() {
        QFETCH(QString, shape);
        QFETCH(int, kind);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString good = makeFile(dir.path(), QStringLiteral("good.mdb"));
        const QString path = dir.filePath(QStringLiteral("f.mdb"));
        QByteArray bytes;
        {
            QFile g(good);
            QVERIFY(g.open(QIODevice::ReadOnly));
            bytes = g.readAll();
        }
        if (shape == QLatin1String("empty")) bytes.clear();
        else if (shape == QLatin1String("text")) bytes = "name,phone\n";
        else if (shape == QLatin1String("truncated")) bytes.truncate(bytes.size() / 2);
        else bytes.replace(1024, bytes.size() - 1024, QByteArray(bytes.size() - 1024, '\xA5'));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        for (const auto mode : {db::Connection::Mode::Shared, db::Connection::Mode::Exclusive}) {
            db::Connection cn;
            QString text;
            QCOMPARE(int(errorKindOf([&] { cn.open(path, kPassword, mode); }, &text)), kind);
            QVERIFY2(text.contains(says), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("f.mdb")));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), bytes);
            QVERIFY(db::companionFiles(path).isEmpty());
        }
    }
};
VARLO_TEST(FilesTest)
#include "files_test.moc"
