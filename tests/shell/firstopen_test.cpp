// Several people opening a customer file at the same moment, each in a process of
// its own, while the file still needs what its first open by this version prepares
// (the upgrade of the previous schema, the search texts). One of them prepares it and
// the others wait for that, however long it takes, and then open it; nobody is told of
// a failure that did not happen. Someone who cannot open it is told why, once, and no
// window opens.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>

#include "common/upgrade.h"
#include "customer/window/kokyaku_fixture.h"
#include "platform/db/searchtext.h"
#include "platform/db/transaction.h"
#include "shell/menu.h"
#include "support/testmain.h"

namespace {

const char* const kUserVariable = "VARLO_FIRSTOPEN_USER";
const QString kName = QStringLiteral("店A");
const QString kWaiting = QStringLiteral("他のユーザーがデータファイルを準備しています。しばらくお待ちください…");

// One line to the test at once, from whichever thread says it.
void say(const QByteArray& line) {
    const QByteArray out = line + '\n';
    if (::write(STDOUT_FILENO, out.constData(), size_t(out.size())) != out.size()) std::_Exit(4);
}

// The next line of the input; nothing at its end.
std::optional<QByteArray> readLine() {
    char line[256];
    if (!std::fgets(line, sizeof line, stdin)) return std::nullopt;
    return QByteArray(line).trimmed();
}

// The person in a child process, in the program folder it is given. It says "ready",
// then does what each line of its input says:
// - "open" (or "open exclusive", 他接続不可 ticked): the menu's 顧客管理, the file
//   chosen and データを開く clicked; then "opened 1" or "opened 0" (whether the
//   customer window is there), a line "message ..." for each message shown and
//   "window ..." for each progress window (each counts as shown at once), and "end".
// - "save": another user's save kept open on the file (its write lock held) until the
//   next line; "holding" once it has the lock, "end" once it has let go.
// While its open waits for another user's turn on the file it says "waiting"; the
// first time it writes a block of search texts (its preparation holding the file's
// write lock) it says "preparing" and waits there for a line.
[[noreturn]] void runUser(const QString& programFolder) {
    core::setProgramFolder(programFolder);
    ui::testing::reset();
    Module2::registerKokyakuWindow();
    Module2::registerKokyakuRecords();
    Module1::MainCn = std::make_unique<db::Connection>();
    Module1::MainCn->open(core::programPath(QStringLiteral("main.mdb")), core::databasePassword());
    db::testing::setTurnWaitHook([] { say("waiting"); });
    bool held = false;
    db::testing::setSearchBlockHook([&held] {
        if (held) return;
        held = true;
        say("preparing");
        if (!readLine()) std::_Exit(0);
    });
    say("ready");
    for (;;) {
        const std::optional<QByteArray> read = readLine();
        if (!read) {
            // The person closes the file, as closing its window does.
            Module2::CloseKyakuDb();
            std::_Exit(0);
        }
        const QByteArray& line = *read;
        if (line == "save") {
            db::Connection cn;
            cn.open(shell::dataFilePath(common::Side::Customer, kName), core::databasePassword());
            db::Transaction save(cn);
            cn.execute(QStringLiteral("UPDATE 設定 SET 更新日時 = 更新日時 WHERE 設定ID = 1"));
            say("holding");
            (void)readLine();
            save.rollback();
            say("end");
            continue;
        }
        ui::testing::reset();
        ui::testing::setLongWorkAside(true);
        ui::testing::setLongWorkClock([] { return qint64(60000); });
        shell::openDopenFromMenu(0);
        dopen& d = dopen::instance();
        for (int i = 1; i <= d.ListView1->count(); ++i)
            if (d.ListView1->item(i).text() == kName) d.ListView1->item(i).setSelected();
        d.ChkDB->setChecked(line == "open exclusive");
        d.Command1->click();
        say(kokyaku::loaded() ? "opened 1" : "opened 0");
        for (const auto& m : ui::testing::messages()) say("message " + m.prompt.toUtf8().replace("\r\n", "|"));
        for (const QString& w : ui::testing::longWorkWindows()) say("window " + w.toUtf8());
        say("end");
    }
}

// A person of the test (the child above).
class User {
public:
    bool start(const QString& programFolder) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kUserVariable), programFolder);
        p_.setProcessEnvironment(env);
        p_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("FirstOpenTest")});
        if (!p_.waitForStarted(60000)) return false;
        // After the lines the test runner begins with.
        for (std::optional<QByteArray> l = next(); l; l = next())
            if (*l == "ready") return true;
        return false;
    }
    void send(const QByteArray& line) {
        p_.write(line + '\n');
        p_.waitForBytesWritten(60000);
    }
    // The next line it says; nothing once it has ended.
    std::optional<QByteArray> next() {
        while (!buffer_.contains('\n')) {
            if (p_.state() == QProcess::NotRunning && p_.bytesAvailable() == 0) return std::nullopt;
            p_.waitForReadyRead(100);
            buffer_ += p_.readAllStandardOutput();
        }
        const qsizetype end = buffer_.indexOf('\n');
        const QByteArray out = buffer_.left(end);
        buffer_.remove(0, end + 1);
        return out;
    }
    // Waits until it has said `line` (true) or has ended (what Qt Test says in between,
    // such as its warnings, passed over).
    bool heard(const QByteArray& line) {
        for (std::optional<QByteArray> l = next(); l; l = next())
            if (*l == line) return true;
        return false;
    }
    // A line if one has come by now (waiting a moment for it).
    std::optional<QByteArray> poll() {
        if (!buffer_.contains('\n')) {
            p_.waitForReadyRead(20);
            buffer_ += p_.readAllStandardOutput();
        }
        if (!buffer_.contains('\n')) return std::nullopt;
        return next();
    }
    bool running() const { return p_.state() != QProcess::NotRunning; }
    // Ends it (with whatever it has open).
    void quit() {
        if (!running()) return;
        p_.closeWriteChannel();
        if (!p_.waitForFinished(60000)) p_.kill();
        p_.waitForFinished(60000);
    }
    void kill() {
        p_.kill();
        p_.waitForFinished(60000);
    }
    ~User() { quit(); }

private:
    QProcess p_;
    QByteArray buffer_;
};

// What one person's open came to.
struct Outcome {
    bool waited = false, prepared = false, killed = false;
    bool ended = false;  // it said all it had to say ("end")
    bool gone = false;   // it ended without that
    bool opened = false;
    QStringList messages, windows;
};

// Has every user but `but` waited for the turn or ended?
bool othersStand(const std::vector<Outcome>& outcomes, size_t but) {
    for (size_t i = 0; i < outcomes.size(); ++i)
        if (i != but && !outcomes[i].waited && !outcomes[i].ended && !outcomes[i].gone && !outcomes[i].killed)
            return false;
    return true;
}

// `users` open the file at `path` at once. The one preparing it is let go on (or,
// `kill`, killed there, the first time) only once every other one waits for its turn or
// has ended: so the preparation takes longer than any wait of the others for a lock
// could. `halfDone` tells whether the one killed was in the middle of its write (its
// transaction's journal there).
std::vector<Outcome> openAtOnce(std::vector<std::unique_ptr<User>>& users, bool kill, const QString& path,
                                bool& halfDone) {
    std::vector<Outcome> out(users.size());
    for (auto& u : users) u->send("open");
    std::optional<size_t> preparer;
    bool killedOne = false;
    for (;;) {
        bool allEnded = true;
        for (size_t i = 0; i < users.size(); ++i) {
            Outcome& o = out[i];
            if (o.ended || o.gone || o.killed) continue;
            allEnded = false;
            const std::optional<QByteArray> line = users[i]->poll();
            if (!line) {
                if (!users[i]->running()) o.gone = true;
                continue;
            }
            if (*line == "waiting") o.waited = true;
            else if (*line == "preparing") o.prepared = true, preparer = i;
            else if (line->startsWith("opened ")) o.opened = line->endsWith('1');
            else if (line->startsWith("message ")) o.messages << QString::fromUtf8(line->mid(8)).replace('|', "\r\n");
            else if (line->startsWith("window ")) o.windows << QString::fromUtf8(line->mid(7));
            else if (*line == "end") o.ended = true;
        }
        if (preparer && othersStand(out, *preparer)) {
            if (kill && !killedOne) {
                halfDone = QFile::exists(path + QStringLiteral("-journal"));
                users[*preparer]->kill();
                out[*preparer].killed = killedOne = true;
            } else {
                users[*preparer]->send("go");
            }
            preparer.reset();
        }
        if (allEnded) return out;
    }
}

qint64 customersOf(db::Connection& cn) {
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT count(*) AS n FROM ユーザー"), cn);
    return rs.field(QStringLiteral("n")).toInt();
}

}  // namespace

class FirstOpenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsSet(kUserVariable)) runUser(qEnvironmentVariable(kUserVariable));
    }
    void init() { ui::testing::reset(); }

    void severalOpenAtOnce_data() {
        QTest::addColumn<bool>("previous");   // a file of the previous version, else a new one
        QTest::addColumn<QString>("before");  // another user before: "save" kept open, "exclusive" use
        QTest::addColumn<int>("users");       // who then open it at once
        QTest::addColumn<bool>("kill");       // the first to prepare it killed there
        QTest::addColumn<QString>("told");    // what each of them is told; empty: it opens
        QTest::addColumn<int>("preparers");   // how many of them prepared
        QTest::newRow("a file of the previous version, five at once") << true << "" << 5 << false << "" << 1;
        QTest::newRow("a new file, five at once, the one preparing killed")
            << false << "" << 5 << true << "" << 2;
        QTest::newRow("a new file, another user's save held past the busy time-out")
            << false << "save" << 2 << false
            << "ファイルは他のユーザーが使用中です。しばらく待ってからやり直すか、他のユーザーが閉じるまでお待ちください。"
            << 0;
        QTest::newRow("a new file held exclusively")
            << false << "exclusive" << 2 << false
            << "''店Aファイル '店A.mdb' は既に使用されています。他のユーザーが排他モードで開いているか、ロックされています。"
            << 0;
    }
    void severalOpenAtOnce() {
        QFETCH(bool, previous);
        QFETCH(QString, before);
        QFETCH(int, users);
        QFETCH(bool, kill);
        QFETCH(QString, told);
        QFETCH(int, preparers);
        kwin::Shop shop;
        shop.add(kName, QStringLiteral("顧客管理"), {}, false);
        const QString path = shop.folder.addDataFile(testsupport::DataKind::Customer, kName, previous);
        QVERIFY(!path.isEmpty());
        // Three blocks of customers: the preparation writes the first while the rest wait.
        QStringList customers;
        for (int i = 1; i <= 150; ++i)
            customers << QStringLiteral("INSERT INTO ユーザー (ユーザーID, 表示名) VALUES (%1, '客%1')").arg(i);
        kwin::Shop::exec(path, customers);

        User other;
        if (!before.isEmpty()) {
            QVERIFY(other.start(shop.folder.path()));
            if (before == QLatin1String("save")) {
                other.send("save");
                QVERIFY(other.heard("holding"));
            } else {
                other.send("open exclusive");
                QVERIFY(other.heard("preparing"));
                other.send("go");
                QVERIFY(other.heard("opened 1"));
            }
        }
        std::vector<std::unique_ptr<User>> people;
        for (int i = 0; i < users; ++i) {
            people.push_back(std::make_unique<User>());
            QVERIFY(people.back()->start(shop.folder.path()));
        }
        bool halfDone = false;
        const std::vector<Outcome> outcomes = openAtOnce(people, kill, path, halfDone);
        QCOMPARE(halfDone, kill);

        int prepared = 0;
        for (size_t i = 0; i < outcomes.size(); ++i) {
            const Outcome& o = outcomes[i];
            prepared += o.prepared ? 1 : 0;
            if (o.killed) continue;
            const QString who = QStringLiteral("user %1").arg(i);
            QVERIFY2(o.ended, qPrintable(who));
            QCOMPARE(o.messages, told.isEmpty() ? QStringList{} : QStringList{told});
            QCOMPARE(o.opened, told.isEmpty());
            // Each one that did not prepare first saw the program wait for the one who did.
            if (before.isEmpty() && !(o.prepared && !o.waited))
                QVERIFY2(o.windows.contains(kWaiting), qPrintable(who + ": " + o.windows.join(", ")));
        }
        QCOMPARE(prepared, preparers);
        people.clear();

        // The file as everyone left it: prepared whole, or, where nobody could, untouched.
        if (before == QLatin1String("save")) {
            other.send("done");
            QVERIFY(other.heard("end"));
        }
        other.quit();
        db::Connection cn;
        cn.open(path, core::databasePassword());
        QCOMPARE(common::readVersion(cn), common::currentVersion());
        for (const db::SearchTextDef& d : common::searchTextDefs(common::Side::Customer)) {
            QCOMPARE(db::hasSearchText(cn, d), told.isEmpty() || before == QLatin1String("exclusive"));
            QCOMPARE(db::staleSearchBlocks(cn, d), 0);
        }
        QCOMPARE(customersOf(cn), qint64(150));
        QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
    }
};
VARLO_TEST(FirstOpenTest)
#include "firstopen_test.moc"
