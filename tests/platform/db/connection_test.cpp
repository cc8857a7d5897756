#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "dbfixture.h"
#include "platform/db/files.h"
#include "platform/db/internal.h"
#include "platform/db/openfiles.h"
#include "platform/db/privatetables.h"
#include "platform/db/recordset.h"
#include "platform/db/searchtext.h"
#include "support/timedreads.h"
#include "support/testmain.h"

using dbtest::errorKindOf;
using dbtest::kPassword;

namespace {
// Started as a second process by the tests below: opens the file named in the
// environment and exits with the error kind (0 when the open succeeded).
const int probeExit = [] {
    const char* path = std::getenv("VARLO_DB_PROBE_PATH");
    if (!path) return 0;
    const bool exclusive = std::getenv("VARLO_DB_PROBE_EXCLUSIVE") != nullptr;
    int code = 0;
    try {
        db::Connection cn;
        cn.open(QString::fromUtf8(path), kPassword,
                exclusive ? db::Connection::Mode::Exclusive : db::Connection::Mode::Shared);
        cn.execute(QStringLiteral("INSERT INTO t (n) VALUES (1)"));
    } catch (const db::Error& e) {
        code = 10 + static_cast<int>(e.kind());
    }
    std::_Exit(code);
}();

int openInOtherProcess(const QString& path, bool exclusive) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARLO_DB_PROBE_PATH"), path);
    if (exclusive) env.insert(QStringLiteral("VARLO_DB_PROBE_EXCLUSIVE"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {});
    p.waitForFinished(30000);
    return p.exitCode();
}
int code(db::ErrorKind k) { return 10 + static_cast<int>(k); }

// The customers' search texts, for the opens below that make stale blocks again.
const db::SearchTextDef kCustomerTexts{QStringLiteral("顧客"),
                                       {{QStringLiteral("読み"), {}, {}, {}}, {QStringLiteral("名前"), {}, {}, {}}},
                                       {QStringLiteral("読み"), QStringLiteral("番号")}};

// Started as another process by the tests of opening a shared file, as the
// environment's VARLO_DB_ROLE says, on the file VARLO_DB_ROLE_PATH; each tells
// where it is by lines on its output.
//  saver:  saves to 保存 and a customer without pause (each a transaction, waiting
//          for the lock as a save does; not waiting for the disk) until the file VARLO_DB_ROLE_STOP is there;
//          "saving" after its first save. Exits 1 when a save failed.
//  opener: opens the file as a user does ("opened", or "refused: " and why), then makes
//          its stale search blocks again as an open does ("stale " and how many; "left
//          for later" when others kept the lock busy), "done".
//  holder: takes SQLite's exclusive lock with raw SQLite ("locked") and keeps it until
//          its input ends.
//  writer: opens the file and adds a row to t (n -1, s 'theirs') without waiting for
//          the lock: "wrote", or "refused" when another user holds it; then, at each
//          line of its input, tries again (waiting as a save does) until it has written.
const int roleExit = [] {
    const char* role = std::getenv("VARLO_DB_ROLE");
    if (!role) return 0;
    const QString path = QString::fromUtf8(std::getenv("VARLO_DB_ROLE_PATH"));
    const auto say = [](const QString& line) {
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    };
    int exit = 0;
    try {
        if (std::strcmp(role, "saver") == 0) {
            const QString stop = QString::fromUtf8(std::getenv("VARLO_DB_ROLE_STOP"));
            db::Connection cn;
            cn.open(path, kPassword);
            // Its commits not waiting for the disk: on a slow disk one save after another
            // holds the lock nearly all the time, and keeps out every other user's saves
            // as well as the opens (that is the disk, not the program).
            sqlite3_exec(cn.handle(), "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
            for (int saved = 0; !QFile::exists(stop); ++saved) {
                cn.beginTrans();
                cn.execute(QStringLiteral("INSERT INTO 保存 (s) VALUES (?)"), {QStringLiteral("保存%1").arg(saved)});
                cn.execute(QStringLiteral("UPDATE 顧客 SET 名前 = ? WHERE 番号 = ?"),
                           {QStringLiteral("保存%1").arg(saved), saved * 37 % 1000 + 1});
                cn.commitTrans();
                if (saved == 0) say(QStringLiteral("saving"));
            }
        } else if (std::strcmp(role, "opener") == 0) {
            db::Connection cn;
            try {
                cn.open(path, kPassword);
                say(QStringLiteral("opened"));
            } catch (const db::Error& e) {
                say(QStringLiteral("refused: ") + e.description());
                std::_Exit(1);
            }
            try {
                db::checkSearchBlocks(cn, kCustomerTexts);
                const long long stale = db::staleSearchBlocks(cn, kCustomerTexts);
                say(QStringLiteral("stale %1").arg(stale));
                if (stale) db::refreshSearchBlocks(cn, kCustomerTexts);
            } catch (const db::Error& e) {
                if (e.kind() != db::ErrorKind::FileInUse) throw;
                say(QStringLiteral("left for later"));
            }
            say(QStringLiteral("done"));
        } else if (std::strcmp(role, "writer") == 0) {
            db::Connection cn;
            cn.open(path, kPassword);
            sqlite3_busy_timeout(cn.handle(), 0);
            for (char line[16];;) {
                try {
                    cn.execute(QStringLiteral("INSERT INTO t (n, s) VALUES (-1, 'theirs')"));
                    say(QStringLiteral("wrote"));
                    break;
                } catch (const db::Error& e) {
                    if (e.kind() != db::ErrorKind::FileInUse) throw;
                    say(QStringLiteral("refused"));
                }
                if (!std::fgets(line, sizeof line, stdin)) std::_Exit(3);
                cn.close();
                cn.open(path, kPassword);
            }
        } else if (std::strcmp(role, "holder") == 0) {
            sqlite3* h = nullptr;
            if (sqlite3_open(path.toUtf8().constData(), &h) != SQLITE_OK ||
                sqlite3_exec(h, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
                std::_Exit(2);
            say(QStringLiteral("locked"));
            char line[16];
            while (std::fgets(line, sizeof line, stdin)) {
            }
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(h);
        }
    } catch (const db::Error& e) {
        say(QStringLiteral("failed: ") + e.description());
        exit = 1;
    }
    std::_Exit(exit);
}();

// Starts this test program as another process in `role` (see roleExit) on `path`.
void startRole(QProcess& p, const char* role, const QString& path, const QString& stop = QString()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARLO_DB_ROLE"), QString::fromLatin1(role));
    env.insert(QStringLiteral("VARLO_DB_ROLE_PATH"), path);
    if (!stop.isEmpty()) env.insert(QStringLiteral("VARLO_DB_ROLE_STOP"), stop);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {});
}

// Waits until the process says `line` (true), or has ended without saying it.
bool waitForLine(QProcess& p, const QByteArray& line, QByteArray* said = nullptr) {
    QByteArray out;
    for (;;) {
        while (p.canReadLine()) {
            const QByteArray l = p.readLine().trimmed();
            out += l + '\n';
            if (l == line) {
                if (said) *said = out;
                return true;
            }
        }
        if (p.state() == QProcess::NotRunning) break;
        p.waitForReadyRead(1000);
    }
    out += p.readAll();
    if (said) *said = out;
    return false;
}

// The next line the process says (trimmed), or what is left once it has ended.
QByteArray nextLine(QProcess& p) {
    while (!p.canReadLine() && p.state() != QProcess::NotRunning) p.waitForReadyRead(1000);
    return p.canReadLine() ? p.readLine().trimmed() : p.readAll().trimmed();
}

// Another program writing to the file (the writer role), ended however the test ends.
struct OtherWriter {
    QProcess p;
    explicit OtherWriter(const QString& path) { startRole(p, "writer", path); }
    ~OtherWriter() {
        p.closeWriteChannel();
        if (!p.waitForFinished(30000)) p.kill();
    }
    QByteArray said() { return nextLine(p); }
    QByteArray triedAgain() {
        p.write("again\n");
        return nextLine(p);
    }
};

// The values of table 値 (owner 客, 系; name and content) packed three to a row of 行.
db::Connection::Packing valuesToRows(bool inPieces = false) {
    return {QStringLiteral("行"),
            {QStringLiteral("上"), QStringLiteral("上識別")},
            QStringLiteral("位"),
            {{QStringLiteral("項1"), QStringLiteral("内1")},
             {QStringLiteral("項2"), QStringLiteral("内2")},
             {QStringLiteral("項3"), QStringLiteral("内3")}},
            inPieces};
}
}  // namespace

class ConnectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openFailures() {
        dbtest::TempDb t;
        t.cn.close();
        db::Connection cn;
        const QString missing = t.dir.filePath(QStringLiteral("none.mdb"));
        QString description;
        QCOMPARE(errorKindOf([&] { cn.open(missing, kPassword); }, &description), db::ErrorKind::FileMissing);
        QVERIFY(description.contains(QStringLiteral("見つかりません")));
        QVERIFY(!QFile::exists(missing));  // opening never makes a file
        QCOMPARE(errorKindOf([&] { cn.open(t.path, QStringLiteral("Shop-secret")); }, &description),
                 db::ErrorKind::WrongPassword);
        QVERIFY(!description.contains(kPassword));
        // An SQLite file the program did not make, and a file that is no database.
        const QString foreign = t.dir.filePath(QStringLiteral("foreign.mdb"));
        sqlite3* h = nullptr;
        sqlite3_open(foreign.toUtf8().constData(), &h);
        sqlite3_exec(h, "CREATE TABLE x (a)", nullptr, nullptr, nullptr);
        sqlite3_close(h);
        QCOMPARE(errorKindOf([&] { cn.open(foreign, kPassword); }), db::ErrorKind::NotDatabase);
        const QString text = t.dir.filePath(QStringLiteral("text.mdb"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        QCOMPARE(errorKindOf([&] { cn.open(text, kPassword); }), db::ErrorKind::NotDatabase);
        QVERIFY(!cn.isOpen());
        cn.open(t.path, kPassword);
        QVERIFY(cn.isOpen());
        QCOMPARE(errorKindOf([&] { db::Connection c2; c2.create(t.path, kPassword); }), db::ErrorKind::Other);
    }

    void sharedAndExclusive() {
        dbtest::TempDb t;
        t.cn.execute(QStringLiteral("CREATE TABLE t (n LONG)"));
        db::Connection second;
        second.open(t.path, kPassword);  // shared beside shared
        second.execute(QStringLiteral("INSERT INTO t (n) VALUES (5)"));
        QCOMPARE(openInOtherProcess(t.path, false), 0);
        t.cn.close();
        second.close();

        db::Connection exclusive;
        exclusive.open(t.path, kPassword, db::Connection::Mode::Exclusive);
        exclusive.execute(QStringLiteral("INSERT INTO t (n) VALUES (6)"));
        db::Connection other;
        QString description;
        QCOMPARE(errorKindOf([&] { other.open(t.path, kPassword); }, &description), db::ErrorKind::FileInUse);
        QVERIFY(description.contains(QStringLiteral("使用")));
        QCOMPARE(errorKindOf([&] { other.open(t.path, kPassword, db::Connection::Mode::Exclusive); }),
                 db::ErrorKind::FileInUse);
        QCOMPARE(openInOtherProcess(t.path, false), code(db::ErrorKind::FileInUse));
        QCOMPARE(openInOtherProcess(t.path, true), code(db::ErrorKind::FileInUse));
        exclusive.close();
        QCOMPARE(openInOtherProcess(t.path, true), 0);
        other.open(t.path, kPassword);
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT count(*) AS c FROM t"), other);
        QCOMPARE(rs.field(QStringLiteral("c")).toInt(), 4);
    }

    // POSIX record locks are the process's, and go with ANY descriptor of the file it
    // closes. While one connection holds a write transaction, another connection of
    // this process (or a check of the file) opens and closes the file: another
    // program trying to write is kept out until the commit, the commit holds, and
    // nothing is lost. Whatever number of connections, the process has one
    // descriptor of the file open (beside SQLite's own), and none once all are closed.
    void anotherConnectionOfTheProcessKeepsTheWritersLocks_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("another connection opened and closed") << "open";
        QTest::newRow("a connection opened and closed twice, one exclusive open refused") << "open twice";
        QTest::newRow("the file's header read") << "header";
        QTest::newRow("a rename refused") << "rename";
        QTest::newRow("a compaction refused") << "compact";
    }
    void anotherConnectionOfTheProcessKeepsTheWritersLocks() {
        QFETCH(QString, meanwhile);
        dbtest::TempDb t;
        t.cn.execute(QStringLiteral("CREATE TABLE t (n LONG, s TEXT(50))"));
        t.cn.close();
        QCOMPARE(db::internal::HeldFile::descriptorsOf(t.path), 0);
        db::Connection writer;
        writer.open(t.path, kPassword);
        writer.beginTrans();
        for (int i = 0; i < 2000; ++i)
            writer.execute(QStringLiteral("INSERT INTO t (n, s) VALUES (?, 'mine')"), {i});
        if (meanwhile.startsWith(QLatin1String("open"))) {
            for (int round = 0; round < (meanwhile == QLatin1String("open twice") ? 2 : 1); ++round) {
                db::Connection other;
                other.open(t.path, kPassword);
                QCOMPARE(db::internal::HeldFile::descriptorsOf(t.path), 1);
                QCOMPARE(other.scalarNative(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
                other.close();
            }
            if (meanwhile == QLatin1String("open twice")) {
                db::Connection exclusive;
                QCOMPARE(errorKindOf([&] { exclusive.open(t.path, kPassword, db::Connection::Mode::Exclusive); }),
                         db::ErrorKind::FileInUse);
            }
        } else if (meanwhile == QLatin1String("header")) {
            QCOMPARE(db::internal::fileShape(t.path), db::internal::FileShape::Sqlite);
        } else if (meanwhile == QLatin1String("rename")) {
            QCOMPARE(errorKindOf([&] { db::renameFile(t.path, t.dir.filePath(QStringLiteral("other.mdb"))); }),
                     db::ErrorKind::FileInUse);
        } else {
            QCOMPARE(errorKindOf([&] { db::compactFile(t.path, kPassword); }), db::ErrorKind::FileInUse);
        }
        QCOMPARE(db::internal::HeldFile::descriptorsOf(t.path), 1);
        // Another program trying to write now is refused: this process still holds the lock.
        OtherWriter other(t.path);
        QCOMPARE(other.said(), QByteArray("refused"));
        writer.commitTrans();
        // After the commit it writes.
        QCOMPARE(other.triedAgain(), QByteArray("wrote"));
        QVERIFY(other.p.waitForFinished(30000));
        QCOMPARE(other.p.exitCode(), 0);
        QCOMPARE(writer.scalarNative(QStringLiteral("SELECT count(*) FROM t WHERE s = 'mine'")).toInt(), 2000);
        QCOMPARE(writer.scalarNative(QStringLiteral("SELECT count(*) FROM t WHERE s = 'theirs'")).toInt(), 1);
        QCOMPARE(writer.scalarNative(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        writer.close();
        QCOMPARE(db::internal::HeldFile::descriptorsOf(t.path), 0);
    }

    // A connection closed while a statement of it is not finalized lives on in SQLite
    // until that statement goes, with its read lock: the file's descriptor stays open
    // with it, so that another connection of the process opening and closing the file
    // leaves that lock in place (another program's write waits for it).
    void aConnectionClosedWithAStatementLeftKeepsItsLock() {
        dbtest::TempDb t;
        t.cn.execute(QStringLiteral("CREATE TABLE t (n LONG, s TEXT(50))"));
        t.cn.execute(QStringLiteral("INSERT INTO t (n, s) VALUES (1, 'mine')"));
        t.cn.close();
        db::Connection reader;
        reader.open(t.path, kPassword);
        sqlite3_stmt* reading = nullptr;
        QCOMPARE(sqlite3_prepare_v2(reader.handle(), "SELECT n FROM t", -1, &reading, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(reading), SQLITE_ROW);
        reader.close();
        {
            db::Connection other;
            other.open(t.path, kPassword);
        }
        QCOMPARE(db::internal::fileShape(t.path), db::internal::FileShape::Sqlite);
        OtherWriter writer(t.path);
        QCOMPARE(writer.said(), QByteArray("refused"));
        sqlite3_finalize(reading);
        QCOMPARE(writer.triedAgain(), QByteArray("wrote"));
        reader.open(t.path, kPassword);
        QCOMPARE(reader.scalarNative(QStringLiteral("SELECT count(*) FROM t")).toInt(), 2);
    }

    // The use lock is counted among the connections of this process, which share one
    // lock: one that closes leaves the others' use in place (another program's
    // exclusive open is still refused), and in this process an exclusive open is
    // refused beside a shared one and a shared one beside an exclusive one.
    void theUseLockIsCountedInTheProcess() {
        dbtest::TempDb t;
        t.cn.execute(QStringLiteral("CREATE TABLE t (n LONG)"));
        t.cn.close();
        {
            db::Connection a, b;
            a.open(t.path, kPassword);
            b.open(t.path, kPassword);
            db::Connection c;
            QCOMPARE(errorKindOf([&] { c.open(t.path, kPassword, db::Connection::Mode::Exclusive); }),
                     db::ErrorKind::FileInUse);
            b.close();
            QCOMPARE(openInOtherProcess(t.path, true), code(db::ErrorKind::FileInUse));
            QCOMPARE(errorKindOf([&] { c.open(t.path, kPassword, db::Connection::Mode::Exclusive); }),
                     db::ErrorKind::FileInUse);
            QCOMPARE(openInOtherProcess(t.path, false), 0);
            a.close();
        }
        QCOMPARE(openInOtherProcess(t.path, true), 0);
        db::Connection exclusive;
        exclusive.open(t.path, kPassword, db::Connection::Mode::Exclusive);
        db::Connection shared;
        QCOMPARE(errorKindOf([&] { shared.open(t.path, kPassword); }), db::ErrorKind::FileInUse);
        QCOMPARE(openInOtherProcess(t.path, false), code(db::ErrorKind::FileInUse));
        exclusive.close();
        shared.open(t.path, kPassword);
        QCOMPARE(openInOtherProcess(t.path, false), 0);
        QCOMPARE(shared.scalarNative(QStringLiteral("SELECT count(*) FROM t")).toInt(), 3);
    }

    // A shared open waits for a lock held by another program as a save does, and is told
    // what a save is told when that runs out; "held exclusively" is said only to an
    // open of a file that a user holds so.
    void anOpenWaitsForTheLockAsASaveDoes() {
        dbtest::TempDb t;
        t.cn.execute(QStringLiteral("CREATE TABLE t (n LONG)"));
        QProcess holder;
        startRole(holder, "holder", t.path);
        auto end = qScopeGuard([&] {
            holder.closeWriteChannel();
            holder.waitForFinished(30000);
        });
        QVERIFY(waitForLine(holder, "locked"));
        QElapsedTimer clock;
        clock.start();
        QString saveSaid, openSaid;
        QCOMPARE(errorKindOf([&] { t.cn.execute(QStringLiteral("INSERT INTO t (n) VALUES (1)")); }, &saveSaid),
                 db::ErrorKind::FileInUse);
        const qint64 saveWaited = clock.restart();
        db::Connection second;
        QCOMPARE(errorKindOf([&] { second.open(t.path, kPassword); }, &openSaid), db::ErrorKind::FileInUse);
        const qint64 openWaited = clock.elapsed();
        QCOMPARE(openSaid, saveSaid);
        QVERIFY2(!openSaid.contains(QStringLiteral("排他モード")), qPrintable(openSaid));
        // The whole busy time-out of a save (5 s), as the save waited: SQLite's busy
        // handler sleeps it through, and a slow machine can only make the wait longer.
        // (The open gave up after 1 s before.)
        qInfo("a save waited %lld ms, an open %lld ms", saveWaited, openWaited);
        QVERIFY2(saveWaited >= 4500 && openWaited >= 4500,
                 qPrintable(QStringLiteral("%1 %2").arg(openWaited).arg(saveWaited)));
        QVERIFY(!second.isOpen());
        // Free again: the open goes through.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));
        QCOMPARE(holder.exitCode(), 0);
        second.open(t.path, kPassword);
        second.execute(QStringLiteral("INSERT INTO t (n) VALUES (2)"));
        second.close();
        // A user holding it exclusively: said so, here and in another process.
        t.cn.close();
        db::Connection exclusive;
        exclusive.open(t.path, kPassword, db::Connection::Mode::Exclusive);
        QCOMPARE(errorKindOf([&] { second.open(t.path, kPassword); }, &openSaid), db::ErrorKind::FileInUse);
        QCOMPARE(openSaid, QStringLiteral("ファイル 'test.mdb' は既に使用されています。他のユーザーが排他モードで開いているか、"
                                          "ロックされています。"));
        QCOMPARE(openInOtherProcess(t.path, false), code(db::ErrorKind::FileInUse));
    }

    // Two users open one file with stale search blocks at the same moment while a third
    // saves without pause, a few times: every open goes through (the blocks made again
    // or left for later), and so does every save. (The saver has saved before the
    // first two open, so they find stale blocks whatever the machine's speed.)
    void twoOpensWhileAnotherSavesGoThrough() {
        dbtest::TempDb t;
        constexpr int kBlocks = 8;
        t.cn.execute(QStringLiteral("CREATE TABLE 保存 (id COUNTER PRIMARY KEY, s TEXT(20))"));
        t.cn.execute(QStringLiteral("CREATE TABLE 顧客 (番号 COUNTER PRIMARY KEY, 読み TEXT(50), 名前 TEXT(50))"));
        t.cn.beginTrans();
        for (int i = 1; i < kBlocks * 64; ++i)
            t.cn.execute(QStringLiteral("INSERT INTO 顧客 (読み, 名前) VALUES ('ﾀﾅｶ', ?)"), {QStringLiteral("客%1").arg(i)});
        t.cn.commitTrans();
        db::makeSearchText(t.cn, kCustomerTexts);
        const QString stop = t.dir.filePath(QStringLiteral("stop"));
        QProcess saver;
        startRole(saver, "saver", t.path, stop);
        auto stopSaving = qScopeGuard([&] {
            QFile f(stop);
            f.open(QIODevice::WriteOnly);
            f.close();
            saver.waitForFinished(60000);
        });
        QVERIFY(waitForLine(saver, "saving"));
        // (Its saves change customers of every block again and again: the opens find
        // stale blocks to make again.)
        int leftForLater = 0, withStale = 0;
        constexpr int kRounds = 3;
        for (int round = 0; round < kRounds; ++round) {
            QProcess a, b;
            startRole(a, "opener", t.path);
            startRole(b, "opener", t.path);
            for (QProcess* p : {&a, &b}) {
                QByteArray said;
                QVERIFY2(waitForLine(*p, "done", &said), said.constData());
                QVERIFY2(said.startsWith("opened\n"), said.constData());
                if (said.contains("left for later")) ++leftForLater;
                if (!said.contains("stale 0\n")) ++withStale;
                QVERIFY(p->waitForFinished(60000));
                QCOMPARE(p->exitCode(), 0);
            }
        }
        stopSaving.dismiss();
        QFile f(stop);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(saver.waitForFinished(60000));
        QVERIFY2(saver.exitCode() == 0, saver.readAll().constData());
        // The saves made blocks stale for the opens to make again.
        QVERIFY(withStale > 0);
        qInfo("opens that found stale blocks: %d of %d, left some for later: %d", withStale, 2 * kRounds,
              leftForLater);
    }

    void numberColumns_data() {
        QTest::addColumn<db::Value>("written");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("digit text") << db::Value("0012") << true << "12";
        QTest::newRow("number") << db::Value(7) << true << "7";
        QTest::newRow("null") << db::Value() << true << "NULL";
        QTest::newRow("empty") << db::Value("") << false << "";
        QTest::newRow("letters") << db::Value("abc") << false << "";
        QTest::newRow("beyond Long: an overflow") << db::Value("2147483648") << false << "overflow";
        QTest::newRow("fraction") << db::Value(1.5) << false << "";
    }
    void numberColumns() {
        QFETCH(db::Value, written);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        dbtest::TempDb t;
        t.cn.execute(QStringLiteral("CREATE TABLE t (ID COUNTER, n LONG, s TEXT(20))"));
        QString description;
        const auto kind = errorKindOf(
            [&] { t.cn.execute(QStringLiteral("INSERT INTO t (n, s) VALUES (?, 'x')"), {written}); }, &description);
        if (accepted) {
            QCOMPARE(static_cast<int>(kind), -1);
            QCOMPARE(dbtest::scalar(t.cn.handle(), "SELECT n FROM t"), stored);
            QCOMPARE(t.cn.lastInsertId(), 1);
        } else {
            const bool overflow = stored == QLatin1String("overflow");
            QCOMPARE(kind, overflow ? db::ErrorKind::Overflow : db::ErrorKind::TypeMismatch);
            QCOMPARE(description, overflow ? QStringLiteral("オーバーフローしました。") : QStringLiteral("型が一致しません。"));
            QCOMPARE(dbtest::scalar(t.cn.handle(), "SELECT count(*) FROM t"), QStringLiteral("0"));
        }
    }

    void transactionsNest() {
        dbtest::TempDb t;
        t.cn.execute(QStringLiteral("CREATE TABLE t (n LONG)"));
        t.cn.beginTrans();
        t.cn.execute(QStringLiteral("INSERT INTO t (n) VALUES (1)"));
        t.cn.beginTrans();
        t.cn.execute(QStringLiteral("INSERT INTO t (n) VALUES (2)"));
        t.cn.rollbackTrans();  // only the inner level
        QVERIFY(t.cn.inTransaction());
        t.cn.commitTrans();
        QVERIFY(!t.cn.inTransaction());
        QCOMPARE(dbtest::scalar(t.cn.handle(), "SELECT group_concat(n) FROM t"), QStringLiteral("1"));
        QCOMPARE(errorKindOf([&] { t.cn.commitTrans(); }), db::ErrorKind::Other);
        t.cn.beginTrans();
        t.cn.execute(QStringLiteral("DELETE FROM t"));
        t.cn.rollbackTrans();
        QCOMPARE(dbtest::scalar(t.cn.handle(), "SELECT count(*) FROM t"), QStringLiteral("1"));
    }

    // SQLite's own SQL across a file attached read-only: rows read, a write to the
    // attached file refused in the layer's words, the transaction the layer's own.
    void nativeSqlOverAReadOnlyAttachment() {
        dbtest::TempDb t, other;
        other.cn.execute(QStringLiteral("CREATE TABLE t (n LONG, s TEXT(10))"));
        other.cn.execute(QStringLiteral("INSERT INTO t (n, s) VALUES (1, 'a''b')"));
        other.cn.close();
        t.cn.execute(QStringLiteral("CREATE TABLE t (n LONG, s TEXT(10))"));
        // A path with characters a URI treats specially is still one file.
        const QString odd = other.dir.filePath(QStringLiteral("a ?#%.mdb"));
        QVERIFY(QFile::rename(other.path, odd));
        t.cn.attachReadOnly(odd, QStringLiteral("src"));
        QCOMPARE(errorKindOf([&] { t.cn.attachReadOnly(odd, QStringLiteral("x; DROP TABLE t")); }), db::ErrorKind::Syntax);
        t.cn.beginTrans();
        QCOMPARE(t.cn.executeNative(QStringLiteral("INSERT INTO main.t (n, s) SELECT n + ?1, s FROM src.t"), {10}), 1);
        const auto rows = t.cn.queryNative(QStringLiteral("SELECT n, s, NULL FROM main.t"));
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0][0].toInt(), 11);
        QCOMPARE(rows[0][1].toString(), QStringLiteral("a'b"));
        QVERIFY(rows[0][2].isNull());
        QCOMPARE(errorKindOf([&] { t.cn.executeNative(QStringLiteral("DELETE FROM src.t")); }), db::ErrorKind::ReadOnly);
        t.cn.rollbackTrans();
        QVERIFY(t.cn.scalarNative(QStringLiteral("SELECT max(n) FROM main.t")).isNull());
        QCOMPARE(t.cn.scalarNative(QStringLiteral("SELECT count(*) FROM src.t")).toInt(), 1);
        t.cn.detach(QStringLiteral("src"));
        QCOMPARE(errorKindOf([&] { t.cn.scalarNative(QStringLiteral("SELECT count(*) FROM src.t")); }),
                 db::ErrorKind::NoSuchTable);
    }

    void schemaHidesOwnTables() {
        dbtest::TempDb t;
        t.cn.execute(QStringLiteral("CREATE TABLE ユーザー (ユーザーID LONG, 会社TEL TEXT(20))"));
        QCOMPARE(t.cn.tableNames(), QStringList{QStringLiteral("ユーザー")});
        QVERIFY(t.cn.hasTable(QStringLiteral("ﾕｰｻﾞｰ")));
        QVERIFY(t.cn.hasColumn(QStringLiteral("ユーザー"), QStringLiteral("会社ＴＥＬ")));
        QVERIFY(!t.cn.hasTable(QStringLiteral("__varlo_meta")));
        QCOMPARE(errorKindOf([&] { t.cn.execute(QStringLiteral("DELETE FROM __varlo_meta")); }),
                 db::ErrorKind::NoSuchTable);
        t.cn.execute(QStringLiteral("ALTER TABLE ユーザー ADD COLUMN 備考 TEXT(50)"));
        QCOMPARE(t.cn.columnNames(QStringLiteral("ﾕｰｻﾞｰ")),
                 (QStringList{QStringLiteral("ユーザーID"), QStringLiteral("会社TEL"), QStringLiteral("備考")}));
    }

    // A private copy stands in for the file's table on its own connection only: the
    // translated Jet SQL, recordsets and schema look-ups find it by any spelling, it
    // compares text as the file's table does, it takes no write lock on the file, and
    // once dropped the file's table (never written) is seen again.
    void privateTablesShadowTheFilesTablesOnTheirConnection() {
        dbtest::TempDb t;
        t.cn.execute(QStringLiteral("CREATE TABLE [2印刷項目] (上部連結 LONG, 印刷項目1 TEXT(255))"));
        t.cn.execute(QStringLiteral("CREATE TABLE [3ラベル] ([No] COUNTER PRIMARY KEY, 項目0 TEXT(255))"));
        t.cn.execute(QStringLiteral("INSERT INTO ２印刷項目 (上部連結, 印刷項目1) VALUES (1, 'ファイルの行')"));
        t.cn.execute(QStringLiteral("INSERT INTO ３ラベル ([No], 項目0) VALUES (1, '見出し')"));
        db::Connection other;
        other.open(t.path, kPassword);
        sqlite3_busy_timeout(other.handle(), 50);
        {
            db::PrivateTables work(t.cn, {QStringLiteral("２印刷項目"), QStringLiteral("３ﾗﾍﾞﾙ")},
                                   {QStringLiteral("３ﾗﾍﾞﾙ")});
            QCOMPARE(work.tables(), (QStringList{QStringLiteral("2印刷項目"), QStringLiteral("3ラベル")}));
            QCOMPARE(dbtest::scalar(t.cn.handle(), "SELECT count(*) FROM [2印刷項目]"), QStringLiteral("0"));
            QCOMPARE(dbtest::scalar(t.cn.handle(), "SELECT 項目0 FROM [3ラベル]"), QStringLiteral("見出し"));
            t.cn.execute(QStringLiteral("INSERT INTO ２印刷項目 (上部連結, 印刷項目1) VALUES (2, 'ｶﾞｽ')"));
            t.cn.execute(QStringLiteral("UPDATE ３ラベル SET 項目0 = '明細' WHERE [No] = 1"));
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT * FROM ２印刷項目 WHERE 印刷項目1 = 'ガス'"), t.cn);
            QCOMPARE(rs.recordCount(), 1);
            rs.setField(QStringLiteral("上部連結"), db::Value(3));
            rs.update();
            rs.close();
            // The other user writes the file meanwhile; it sees only the file's rows.
            other.execute(QStringLiteral("INSERT INTO ２印刷項目 (上部連結, 印刷項目1) VALUES (9, '他の利用者')"));
            QVERIFY(t.cn.hasTable(QStringLiteral("２印刷項目")));
            QCOMPARE(t.cn.columnNames(QStringLiteral("２印刷項目")),
                     (QStringList{QStringLiteral("上部連結"), QStringLiteral("印刷項目1")}));
            QCOMPARE(dbtest::scalar(t.cn.handle(), "SELECT group_concat(上部連結) FROM [2印刷項目]"), QStringLiteral("3"));
            QCOMPARE(dbtest::scalar(other.handle(), "SELECT group_concat(上部連結) FROM [2印刷項目]"),
                     QStringLiteral("1,9"));
        }
        QCOMPARE(dbtest::scalar(t.cn.handle(), "SELECT group_concat(上部連結) FROM [2印刷項目]"), QStringLiteral("1,9"));
        QCOMPARE(dbtest::scalar(t.cn.handle(), "SELECT 項目0 FROM [3ラベル]"), QStringLiteral("見出し"));
        QCOMPARE(t.cn.tableNames(), (QStringList{QStringLiteral("2印刷項目"), QStringLiteral("3ラベル")}));
        QCOMPARE(errorKindOf([&] { db::PrivateTables none(t.cn, {QStringLiteral("ない表")}); }),
                 db::ErrorKind::NoSuchTable);
    }

    // Rows packed three to a row per owner, in the select's order: a new row for each
    // owner and after every third value, numbered over all rows; empty slots and
    // absent values are empty texts.
    void insertPackedFillsRowsInTheSelectsOrder() {
        dbtest::TempDb t;
        t.cn.execute(QStringLiteral("CREATE TABLE 値 (客 LONG, 系 LONG, 順 LONG, 名 TEXT(50), 中身 TEXT(50))"));
        t.cn.execute(QStringLiteral("CREATE TABLE 行 (上 LONG, 上識別 LONG, 位 LONG, 項1 TEXT(50), 内1 TEXT(50), "
                                    "項2 TEXT(50), 内2 TEXT(50), 項3 TEXT(50), 内3 TEXT(50))"));
        const QString add = QStringLiteral("INSERT INTO 値 (客, 系, 順, 名, 中身) VALUES (?, ?, ?, ?, ?)");
        for (int i = 1; i <= 4; ++i) t.cn.execute(add, {7, 0, 5 - i, QStringLiteral("名%1").arg(i), QStringLiteral("客7の%1").arg(i)});
        t.cn.execute(add, {3, 0, 1, "名1", db::Value()});
        t.cn.execute(add, {3, 0, 2, "名2", "客3の2"});
        t.cn.execute(add, {9, 1, 1, "対象外", "x"});
        const db::Connection::Packing packing = valuesToRows();
        QCOMPARE(t.cn.insertPacked(packing,
                                   QStringLiteral("SELECT 客, 系, 名, 中身 FROM 値 WHERE 系 = ? ORDER BY 客 DESC, 順 DESC"),
                                   {0}),
                 3);
        QCOMPARE(dbtest::scalar(t.cn.handle(), "SELECT group_concat(r, ' | ') FROM (SELECT 上 || ',' || 上識別 || ',' || 位 "
                                               "|| ',' || 項1 || ',' || 内1 || ',' || 項2 || ',' || 内2 || ',' || 項3 || "
                                               "',' || 内3 AS r FROM 行 ORDER BY rowid)"),
                 QStringLiteral("7,0,1,名1,客7の1,名2,客7の2,名3,客7の3 | 7,0,2,名4,客7の4,,,, | 3,0,3,名2,客3の2,名1,,,"));
        QCOMPARE(t.cn.insertPacked(packing, QStringLiteral("SELECT 客, 系, 名, 中身 FROM 値 WHERE 系 = 5")), 0);
    }

    // A packed read in pieces while another user saves again and again: a save asked
    // for in the middle of a piece waits for that piece's end (SQLite holds off the
    // next piece once that save waits for the lock), never for the next one. The
    // pieces are numbered as they end; each save is asked for at a row of a piece
    // not asked yet, and the read goes on once the save waits for the lock. No owner's
    // rows are mixed from two reads, and the rows are those one read packs. Owners'
    // numbers have gaps, a negative one and a Null one (never read). A query whose
    // rows do not come in the owner's order is refused, however short the pieces:
    // nothing is written.
    void insertPackedInPiecesKeepsNoSaveWaiting_data() {
        QTest::addColumn<qint64>("pieceUs");  // the piece time
        QTest::addColumn<int>("saves");        // the saves made during the read (-1: at least one)
        QTest::newRow("one piece") << qint64(3600) * 1000 * 1000 << 1;
        // Every seventh row read asks for a save (the row that ends a piece is read
        // again by the next); an owner's rows (3 or 6) are a piece.
        QTest::newRow("one key per piece") << qint64(0) << 51;
        QTest::newRow("the program's piece time") << qint64(db::internal::kPieceTime.count()) << -1;
    }
    void insertPackedInPiecesKeepsNoSaveWaiting() {
        QFETCH(qint64, pieceUs);
        QFETCH(int, saves);
        const testsupport::PieceTime pieceTime{std::chrono::microseconds(pieceUs)};
        dbtest::TempDb t;
        t.cn.execute(QStringLiteral("CREATE TABLE 値 (客 LONG, 系 LONG, 順 LONG, 名 TEXT(50), 中身 TEXT(50))"));
        t.cn.execute(QStringLiteral("CREATE INDEX 値_客 ON 値 (客, 系)"));
        t.cn.execute(QStringLiteral("CREATE TABLE 行 (上 LONG, 上識別 LONG, 位 LONG, 項1 TEXT(50), 内1 TEXT(50), "
                                    "項2 TEXT(50), 内2 TEXT(50), 項3 TEXT(50), 内3 TEXT(50))"));
        QList<long long> owners{-3};
        for (long long o = 1; o <= 80; ++o) owners << o;
        for (long long o = 5000; o <= 5040; o += 2) owners << o;
        owners << 1LL << 40;
        t.cn.beginTrans();
        const QString add = QStringLiteral("INSERT INTO 値 (客, 系, 順, 名, 中身) VALUES (?, ?, ?, ?, ?)");
        for (long long o : owners)
            for (int i = 1; i <= 3; ++i) t.cn.execute(add, {o, o % 2, 4 - i, QStringLiteral("名%1").arg(i), QStringLiteral("元")});
        t.cn.execute(add, {db::Value(), 0, 1, QStringLiteral("持ち主なし"), QStringLiteral("元")});
        t.cn.commitTrans();
        const db::Connection::Packing one = valuesToRows();
        const db::Connection::Packing pieces = valuesToRows(true);
        const QString select =
            QStringLiteral("SELECT 客, 系, 名, 中身 FROM 値 WHERE 順 > ? AND 客 >= ? AND 客 < ? ORDER BY 客, 系, 順");
        const QString rows = QStringLiteral(
            "SELECT group_concat(r, ' | ') FROM (SELECT 上 || ',' || 上識別 || ',' || 位 || ',' || 項1 || ',' || 内1 || "
            "',' || 項2 || ',' || 内2 || ',' || 項3 || ',' || 内3 AS r FROM 行 ORDER BY rowid)");
        // The rows go to a private copy, as a print's do: they take no lock on the file.
        db::PrivateTables work(t.cn, {QStringLiteral("行")});
        const int count = t.cn.insertPacked(one, select, {0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()});
        QCOMPARE(count, owners.size());  // 1 and 40 have six values, two rows each
        const QString inOneRead = dbtest::scalar(t.cn.handle(), rows);
        t.cn.execute(QStringLiteral("DELETE FROM 行"));

        // The other user saves an owner's three values in one transaction when asked,
        // waiting for the lock as long as it takes; each save notes the pieces ended
        // when it first found the lock taken (it then holds off new readers).
        std::atomic<int> ended{0}, asked{0}, saved{0};
        std::atomic<bool> reading{true}, saverFailed{false};
        // Saves done when the piece under way began, and whether one was done while a
        // piece still read (seen by the read itself: the count of pieces ended is made
        // only after a piece has given back the lock, so a save can be done before it).
        int savedWhenPieceBegan = 0;
        bool savedDuringAPiece = false;
        // A piece that ends while a save waits for the lock: the save commits now (the
        // next piece cannot begin before), and the read waits here, holding no lock,
        // until the other user has done it.
        db::testing::setPieceEndHook([&] {
            ++ended;
            while (saved < asked && !saverFailed) std::this_thread::sleep_for(std::chrono::microseconds(200));
            savedWhenPieceBegan = saved;
        });
        db::Connection other;
        other.open(t.path, kPassword);
        struct Waits {
            std::atomic<int> save{0};     // the save being made
            std::atomic<int> waiting{0};  // the last save that found the lock taken
            std::atomic<int>* ended;
            int waitedAt = -1;
            int tries = 0;
        } waits;
        waits.ended = &ended;
        sqlite3_busy_handler(
            other.handle(),
            [](void* p, int) -> int {
                auto* w = static_cast<Waits*>(p);
                if (w->waiting != w->save) {
                    w->waitedAt = w->ended->load();
                    w->tries = 0;
                    w->waiting = w->save.load();
                }
                if (++w->tries > 60000) return 0;  // a minute at least: the read never ended its piece
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return 1;
            },
            &waits);
        QString failure;
        QList<int> waitedAt;  // per save: the pieces ended when it found the lock taken
        std::thread saver([&] {
            try {
                for (int k = 1;; ++k) {
                    while (reading && asked < k) std::this_thread::sleep_for(std::chrono::microseconds(200));
                    if (asked < k) return;
                    waits.save = k;
                    other.beginTrans();
                    other.execute(QStringLiteral("UPDATE 値 SET 中身 = ? WHERE 客 = ?"),
                                  {QStringLiteral("版%1").arg(k), owners[k % owners.size()]});
                    other.commitTrans();
                    waitedAt << (waits.waiting == k ? waits.waitedAt : -1);
                    ++saved;
                }
            } catch (const db::Error& e) {
                failure = e.description();
                saverFailed = true;
            }
        });
        const auto stop = [&] {
            db::testing::setPackedRowHook({});
            db::testing::setPieceEndHook({});
            reading = false;
            if (saver.joinable()) saver.join();
        };
        auto stopped = qScopeGuard(stop);
        // Every seventh row read, in a piece no save was asked for yet, the next save is
        // asked for, and the read waits (holding its lock) until it waits for the lock.
        int rowsRead = 0, askedIn = -1;
        db::testing::setPackedRowHook([&] {
            if (saved != savedWhenPieceBegan) savedDuringAPiece = true;
            if (++rowsRead % 7 != 0 || askedIn == ended || saverFailed) return;
            askedIn = ended;
            const int k = ++asked;
            while (waits.waiting < k && saved < k && !saverFailed)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (saved != savedWhenPieceBegan) savedDuringAPiece = true;
        });
        int inPieces = -1;
        QString readFailure;
        try {
            inPieces = t.cn.insertPacked(pieces, select, {0});
        } catch (const db::Error& e) {
            readFailure = e.description();
        }
        const int piecesRead = ended;
        stop();
        QVERIFY2(readFailure.isEmpty(), qPrintable(readFailure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        qInfo("%d pieces, %d rows read, %d saves", piecesRead, rowsRead, int(saved));
        QCOMPARE(int(saved), int(asked));
        if (saves >= 0) QCOMPARE(int(saved), saves);
        else QVERIFY(saved >= 1);
        // Each save found the lock taken and was done as the piece it waited for ended:
        // not while that piece read, and before the next one began (the end of a piece
        // waits for it).
        for (int at : waitedAt) QVERIFY2(at >= 0, "a save asked for during a piece found the lock free");
        QVERIFY2(!savedDuringAPiece, "a save was done while a piece read");
        if (saves > 1) QVERIFY2(piecesRead > waitedAt.last() + 1, "the last save waited for the whole read");
        QCOMPARE(inPieces, count);
        // Each owner's values from one read: the three of a row are of one version.
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT 内1, 内2, 内3 FROM 行"), t.cn);
        for (; !rs.eof(); rs.moveNext()) {
            const QString v = rs.field(QStringLiteral("内1")).toString();
            QCOMPARE(rs.field(QStringLiteral("内2")).toString(), v);
            QCOMPARE(rs.field(QStringLiteral("内3")).toString(), v);
        }
        rs.close();
        // Unchanged, the rows are those of one read.
        t.cn.execute(QStringLiteral("DELETE FROM 行"));
        t.cn.execute(QStringLiteral("UPDATE 値 SET 中身 = '元'"));
        QCOMPARE(t.cn.insertPacked(pieces, select, {0}), count);
        QCOMPARE(dbtest::scalar(t.cn.handle(), rows), inOneRead);
        // Rows out of the column's order are refused, and nothing is written.
        for (const QString& order : {QStringLiteral("系, 客"), QStringLiteral("客 DESC, 系"), QStringLiteral("名, 客")}) {
            t.cn.execute(QStringLiteral("DELETE FROM 行"));
            QCOMPARE(errorKindOf([&] {
                         t.cn.insertPacked(pieces, QStringLiteral("SELECT 客, 系, 名, 中身 FROM 値 WHERE 客 >= ? AND 客 < ? "
                                                                  "ORDER BY ") + order);
                     }),
                     db::ErrorKind::Other);
            QCOMPARE(dbtest::scalar(t.cn.handle(), "SELECT count(*) FROM 行"), QStringLiteral("0"));
        }
        // The owner's column by its alias is its order.
        QCOMPARE(t.cn.insertPacked(pieces, QStringLiteral("SELECT 客 AS 持ち主, 系, 名, 中身 FROM 値 WHERE 順 > ? AND 客 >= ? "
                                                          "AND 客 < ? ORDER BY 持ち主, 系, 順"),
                                   {0}),
                 count);
        QCOMPARE(dbtest::scalar(t.cn.handle(), rows), inOneRead);
    }

    // Rows of the file copied into private tables of the same names, one lead row (a
    // case) a piece here: the cases of this term and, in the same read, their clients.
    // Another user renames two clients between two pieces, without waiting for the lock:
    // the client whose case was read before keeps the name it had then, the one read
    // again for a later case has the new name. The file's own tables are read (the
    // private ones stand in for them meanwhile) and stay as they were. Refused before
    // anything is copied: a table that is no private one, a select that does not give
    // its table's columns, a lead not in the order of its first column.
    void copyInPiecesCopiesEachPieceInOneRead() {
        dbtest::TempDb t;
        t.cn.execute(QStringLiteral("CREATE TABLE 客 (客更新ID COUNTER PRIMARY KEY, 客ID LONG, 名 TEXT(50))"));
        t.cn.execute(QStringLiteral("CREATE TABLE 件 (件更新ID COUNTER PRIMARY KEY, 客ID LONG, 期 TEXT(10))"));
        for (int c = 1; c <= 3; ++c)
            t.cn.execute(QStringLiteral("INSERT INTO 客 (客ID, 名) VALUES (?, ?)"), {c, QStringLiteral("客%1").arg(c)});
        // Cases 1 to 6 of clients 1, 1, 2, 3, 3, 3; case 2 of another term.
        const int clients[] = {1, 1, 2, 3, 3, 3};
        for (int k = 0; k < 6; ++k)
            t.cn.execute(QStringLiteral("INSERT INTO 件 (客ID, 期) VALUES (?, ?)"),
                         {clients[k], k == 1 ? QStringLiteral("来期") : QStringLiteral("今期")});
        db::PrivateTables work(t.cn, {QStringLiteral("件"), QStringLiteral("客")});
        const QString range = QStringLiteral(" WHERE 件.期 = ? AND 件.件更新ID >= ? AND 件.件更新ID < ?");
        const std::vector<db::Connection::PieceCopy> copies = {
            {QStringLiteral("件"), QStringLiteral("SELECT 件.* FROM 件") + range + QStringLiteral(" ORDER BY 件.件更新ID")},
            {QStringLiteral("客"), QStringLiteral("SELECT 客.* FROM 客 INNER JOIN 件 ON 客.客ID = 件.客ID") + range}};
        db::Connection other;
        other.open(t.path, kPassword);
        sqlite3_busy_timeout(other.handle(), 0);  // a save that meets a lock fails
        QString failure;
        int casesRead = 0;
        bool caseRead = false;
        {
            const testsupport::PieceTime onePerPiece{std::chrono::microseconds(0)};
            db::testing::setPackedRowHook([&] { caseRead = true; });
            db::testing::setPieceEndHook([&] {
                if (!std::exchange(caseRead, false) || ++casesRead != 3) return;  // cases 1, 3 and 4 read
                try {
                    other.execute(QStringLiteral("UPDATE 客 SET 名 = '新しい名' & 客ID WHERE 客ID >= 2"));
                } catch (const db::Error& e) {
                    failure = e.description();
                }
            });
            const auto done = qScopeGuard([] {
                db::testing::setPackedRowHook({});
                db::testing::setPieceEndHook({});
            });
            QCOMPARE(t.cn.copyInPieces(copies, {QStringLiteral("今期")}), 5);
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(casesRead, 5);
        QCOMPARE(dbtest::scalar(t.cn.handle(), "SELECT group_concat(件更新ID) FROM (SELECT 件更新ID FROM temp.件 ORDER BY 1)"),
                 QStringLiteral("1,3,4,5,6"));
        QCOMPARE(dbtest::scalar(t.cn.handle(), "SELECT group_concat(名) FROM (SELECT 名 FROM temp.客 ORDER BY 客ID)"),
                 QStringLiteral("客1,客2,新しい名3"));
        QCOMPARE(dbtest::scalar(other.handle(), "SELECT count(*) FROM 件"), QStringLiteral("6"));
        QCOMPARE(dbtest::scalar(other.handle(), "SELECT group_concat(名) FROM (SELECT 名 FROM 客 ORDER BY 客ID)"),
                 QStringLiteral("客1,新しい名2,新しい名3"));

        t.cn.execute(QStringLiteral("DELETE FROM 件"));
        t.cn.execute(QStringLiteral("DELETE FROM 客"));
        const auto refused = [&](const std::vector<db::Connection::PieceCopy>& c) {
            return errorKindOf([&] { t.cn.copyInPieces(c, {QStringLiteral("今期")}); });
        };
        t.cn.execute(QStringLiteral("CREATE TABLE 控え (件更新ID LONG, 客ID LONG, 期 TEXT(10))"));
        QCOMPARE(refused({{QStringLiteral("控え"), copies[0].select}}), db::ErrorKind::NoSuchTable);
        QCOMPARE(refused({copies[0], {QStringLiteral("客"), QStringLiteral("SELECT 件.* FROM 件") + range}}),
                 db::ErrorKind::Syntax);
        QCOMPARE(refused({{QStringLiteral("件"), QStringLiteral("SELECT 件.* FROM 件") + range +
                                                    QStringLiteral(" ORDER BY 件.客ID")}}),
                 db::ErrorKind::Other);
        QCOMPARE(dbtest::scalar(t.cn.handle(), "SELECT (SELECT count(*) FROM temp.件) + (SELECT count(*) FROM temp.客) + "
                                               "(SELECT count(*) FROM 控え)"),
                 QStringLiteral("0"));
    }

    // SQLite refuses to drop a table while a statement of the connection is stepping.
    // The private copy is then put aside at once (the file's table is read and written
    // again on that connection) and dropped once no statement steps.
    void aPrivateCopyEndsWithItsWorkWhileAStatementSteps() {
        dbtest::TempDb t;
        t.cn.execute(QStringLiteral("CREATE TABLE [2印刷項目] (上部連結 LONG, 印刷項目1 TEXT(255))"));
        t.cn.execute(QStringLiteral("INSERT INTO ２印刷項目 (上部連結, 印刷項目1) VALUES (1, 'ファイルの行')"));
        t.cn.execute(QStringLiteral("CREATE TABLE 客 (n LONG)"));
        for (int i = 0; i < 3; ++i) t.cn.execute(QStringLiteral("INSERT INTO 客 (n) VALUES (?)"), {i});
        sqlite3_stmt* stepping = nullptr;
        QCOMPARE(sqlite3_prepare_v2(t.cn.handle(), "SELECT n FROM 客", -1, &stepping, nullptr), SQLITE_OK);
        {
            db::PrivateTables work(t.cn, {QStringLiteral("２印刷項目")});
            t.cn.execute(QStringLiteral("INSERT INTO ２印刷項目 (上部連結, 印刷項目1) VALUES (2, '印刷の行')"));
            QCOMPARE(sqlite3_step(stepping), SQLITE_ROW);
        }
        const auto seen = [&] {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT 印刷項目1 FROM ２印刷項目 ORDER BY 上部連結"), t.cn);
            QStringList out;
            for (; !rs.eof(); rs.moveNext()) out << rs.field(QStringLiteral("印刷項目1")).toString();
            return out;
        };
        QCOMPARE(seen(), QStringList{QStringLiteral("ファイルの行")});
        t.cn.execute(QStringLiteral("INSERT INTO ２印刷項目 (上部連結, 印刷項目1) VALUES (3, 'あとの行')"));
        db::Connection other;
        other.open(t.path, kPassword);
        QCOMPARE(dbtest::scalar(other.handle(), "SELECT group_concat(印刷項目1) FROM [2印刷項目]"),
                 QStringLiteral("ファイルの行,あとの行"));
        QCOMPARE(t.cn.tableNames(), (QStringList{QStringLiteral("2印刷項目"), QStringLiteral("客")}));
        QCOMPARE(dbtest::scalar(t.cn.handle(), "SELECT count(*) FROM temp.sqlite_master WHERE type = 'table'"),
                 QStringLiteral("1"));  // put aside, still stepped over
        QCOMPARE(sqlite3_step(stepping), SQLITE_ROW);
        while (sqlite3_step(stepping) == SQLITE_ROW) {
        }
        sqlite3_finalize(stepping);
        QCOMPARE(seen(), (QStringList{QStringLiteral("ファイルの行"), QStringLiteral("あとの行")}));
        QCOMPARE(dbtest::scalar(t.cn.handle(), "SELECT count(*) FROM temp.sqlite_master WHERE type = 'table'"),
                 QStringLiteral("0"));
        // A new print's copy starts empty.
        db::PrivateTables again(t.cn, {QStringLiteral("２印刷項目")});
        QCOMPARE(seen(), QStringList{});
    }

    void selectIntoKeepsTypes() {
        dbtest::TempDb t;
        t.cn.execute(QStringLiteral("CREATE TABLE a (ID COUNTER, n LONG, s TEXT(10), d DATETIME)"));
        t.cn.execute(QStringLiteral("INSERT INTO a (n, s, d) VALUES (1, 'ｶﾞ', #2024/01/02 03:04:05#)"));
        QCOMPARE(t.cn.execute(QStringLiteral("SELECT n, s, d INTO b FROM a")), 1);
        QVERIFY(t.cn.hasTable(QStringLiteral("b")));
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM b WHERE s = 'ガ'"), t.cn);
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(rs.field(QStringLiteral("d")).type(), db::Value::Type::DateTime);
        QCOMPARE(errorKindOf([&] { t.cn.execute(QStringLiteral("INSERT INTO b (n) VALUES ('x')")); }),
                 db::ErrorKind::TypeMismatch);
    }

    void compaction() {
        dbtest::TempDb t;
        t.cn.execute(QStringLiteral("CREATE TABLE t (s TEXT(200))"));
        t.cn.beginTrans();
        for (int i = 0; i < 500; ++i)
            t.cn.execute(QStringLiteral("INSERT INTO t (s) VALUES (?)"), {QString(150, QLatin1Char('x'))});
        t.cn.commitTrans();
        t.cn.execute(QStringLiteral("DELETE FROM t WHERE s <> ''"));
        t.cn.execute(QStringLiteral("INSERT INTO t (s) VALUES ('kept')"));
        t.cn.close();
        const qint64 before = QFileInfo(t.path).size();
        QCOMPARE(errorKindOf([&] { db::compactFile(t.path, QStringLiteral("wrong")); }),
                 db::ErrorKind::WrongPassword);
        QCOMPARE(QFileInfo(t.path).size(), before);
        db::compactFile(t.path, kPassword);
        QVERIFY(QFileInfo(t.path).size() < before);
        QCOMPARE(QDir(t.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("test.mdb")});
        db::Connection cn;
        cn.open(t.path, kPassword);
        QCOMPARE(dbtest::scalar(cn.handle(), "SELECT s FROM t"), QStringLiteral("kept"));
        // Held by another opener: the compaction is refused and the file stays.
        QCOMPARE(errorKindOf([&] {
                     db::Connection holder;
                     holder.open(t.path, kPassword, db::Connection::Mode::Exclusive);
                     db::compactFile(t.path, kPassword);
                 }),
                 db::ErrorKind::FileInUse);
    }
};
VARLO_TEST(ConnectionTest)
#include "connection_test.moc"
