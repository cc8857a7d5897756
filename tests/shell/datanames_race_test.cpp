// Two administrators changing the data names at the same moment, each in a process
// of its own: every change is one decision under the catalogue's lock, so that the
// entries and the files agree afterwards and each person is told what is true.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

#include "admintest.h"
#include "common/datacore.h"
#include "common/sides.h"
#include "platform/core/programfolder.h"
#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/files.h"
#include "shell/admin.h"
#include "shell/catalogue.h"
#include "shell/dopen.h"
#include "shell/menu.h"
#include "shell/saiteki.h"
#include "support/testmain.h"

using namespace admintest;
using common::Side;

Q_DECLARE_METATYPE(common::Side)

namespace {

const char* const kChildVariable = "VARLO_DATANAMES_ADMIN";

QString sideWord(Side side) { return side == Side::Customer ? QStringLiteral("customer") : QStringLiteral("repair"); }

// The administrator in a child process waits for the catalogue's lock as long as
// it takes, and says once per change that it waits: the test orders the steps by
// these lines, not by time.
int waitForTheLock(void* saidIt, int count) {
    bool& said = *static_cast<bool*>(saidIt);
    if (!said) {
        said = true;
        std::fputs("waiting\n", stdout);
        std::fflush(stdout);
    }
    ::usleep(1000);
    return count < 600000;  // a child the test forgot ends eventually
}

// Says `what` and waits for a line on the input: where the test holds a child.
void holdHere(const char* what) {
    std::printf("%s\n", what);
    std::fflush(stdout);
    char line[64];
    if (!std::fgets(line, sizeof line, stdin)) std::_Exit(6);
}

// The child: opens the catalogue of the program folder it is given, says "ready",
// then runs one change per line of its input (fields separated by tabs: "add side
// name", "rename side no old new", "delete side no name"), or a list's settling of
// a side's folder ("list side -"), and answers with the outcome's number and each
// message shown ("done n", "message text", "end"). "hold step [name]" makes it stop
// once, in what it is told next, at a step ("holding", then a line to go on):
// before a file takes `name` ("rename"), before a file whose name begins with
// `name` goes ("unlink"), before a commit once the file `name` (in the program's
// folder) is there ("commit"), before a commit once a file is aside in the folder
// `name` ("aside"), or between a change's two looks for the entry's file ("looks").
[[noreturn]] void runAdministrator(const QString& programFolder) {
    core::setProgramFolder(programFolder);
    Module1::MsgTitle = QStringLiteral("ヴァルロ３");
    Module1::OpenMainDb();
    bool said = false;
    sqlite3_busy_handler(Module1::CatalogueConnection().handle(), waitForTheLock, &said);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        const QStringList f = QString::fromUtf8(buffer).trimmed().split(QLatin1Char('\t'));
        if (f.size() < 3) break;
        if (f[0] == QLatin1String("hold")) {
            const QString step = f[1], name = f[2];
            auto once = std::make_shared<bool>(false);
            if (step == QLatin1String("rename"))
                db::testing::setFileStepHook([name, once](const char* s, const QString& path) {
                    if (!*once && std::strcmp(s, "rename") == 0 && QFileInfo(path).fileName() == name) {
                        *once = true;
                        holdHere("holding");
                    }
                    return 0;
                });
            else if (step == QLatin1String("unlink"))
                db::testing::setFileStepHook([name, once](const char* s, const QString& path) {
                    if (!*once && std::strcmp(s, "unlink") == 0 && QFileInfo(path).fileName().startsWith(name)) {
                        *once = true;
                        holdHere("holding");
                    }
                    return 0;
                });
            else if (step == QLatin1String("commit"))
                db::testing::setTransactionEndHook([once, name](const std::string& sql) {
                    if (!*once && sql.rfind("COMMIT", 0) == 0 && QFileInfo::exists(core::programPath(name))) {
                        *once = true;
                        holdHere("holding");
                    }
                    return 0;
                });
            else if (step == QLatin1String("aside"))
                // Before the commit of a change whose file is aside in the folder `name`
                // (holding the catalogue's write lock and the file).
                db::testing::setTransactionEndHook([once, name](const std::string& sql) {
                    if (!*once && sql.rfind("COMMIT", 0) == 0 &&
                        !QDir(core::programPath(name))
                             .entryList({QStringLiteral(".aside-*")}, QDir::Files | QDir::Hidden)
                             .isEmpty()) {
                        *once = true;
                        holdHere("holding");
                    }
                    return 0;
                });
            else if (step == QLatin1String("looks"))
                Module1::testing::setBetweenLooksHook([once] {
                    if (!*once) {
                        *once = true;
                        holdHere("holding");
                    }
                });
            std::fputs("done 0\nend\n", stdout);
            std::fflush(stdout);
            continue;
        }
        const Side side = f[1] == QLatin1String("repair") ? Side::Repair : Side::Customer;
        ui::testing::reset();
        said = false;
        Module1::DataChange::Outcome outcome = Module1::DataChange::Refused;
        QStringList told;
        if (f[0] == QLatin1String("list")) {
            told = Module1::settleDataFolder(side);
            outcome = Module1::DataChange::Done;
        } else if (f[0] == QLatin1String("add")) outcome = Module1::DataAdd(side, f[2], {}).outcome();
        else if (f[0] == QLatin1String("rename") && f.size() == 5)
            outcome = Module1::DataUpdate(side, f[2].toLongLong(), f[3], f[4], {}).outcome();
        else if (f[0] == QLatin1String("delete") && f.size() == 4)
            outcome = Module1::DataDelete(side, f[2].toLongLong(), f[3]).outcome();
        std::printf("done %d\n", int(outcome));
        for (const auto& m : ui::testing::messages()) told << m.prompt;
        for (const QString& m : told) std::printf("message %s\n", m.toUtf8().replace("\r\n", "|").constData());
        std::fputs("end\n", stdout);
        std::fflush(stdout);
    }
    Module1::CloseMainDb();
    std::_Exit(0);
}

// An administrator's page in another process (the child above).
class Administrator {
public:
    bool start(const QString& programFolder) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), programFolder);
        p_.setProcessEnvironment(env);
        p_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("DataNamesRaceTest")});
        if (!p_.waitForStarted(60000)) return false;
        // After the lines the test runner begins with.
        for (QByteArray l = line(); !l.isEmpty(); l = line())
            if (l == "ready") return true;
        return false;
    }
    void send(const QStringList& fields) {
        p_.write((fields.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
        p_.waitForBytesWritten(60000);
    }
    // The next line the child says; empty when it says nothing more.
    QByteArray line() {
        while (!buffer_.contains('\n')) {
            if (!p_.waitForReadyRead(120000)) return {};
            buffer_ += p_.readAllStandardOutput();
        }
        const qsizetype end = buffer_.indexOf('\n');
        const QByteArray out = buffer_.left(end);
        buffer_.remove(0, end + 1);
        return out;
    }
    // The outcome of the change sent last and the messages it showed (after any
    // "waiting" line); the outcome is -1 when the child said something else.
    std::pair<int, QStringList> result() {
        QByteArray l = line();
        if (l == "waiting") l = line();
        if (!l.startsWith("done ")) return {-1, {QString::fromUtf8(l)}};
        const int outcome = l.mid(5).toInt();
        QStringList messages;
        while ((l = line()).startsWith("message "))
            messages << QString::fromUtf8(l.mid(8)).replace(QLatin1Char('|'), QStringLiteral("\r\n"));
        return {l == "end" ? outcome : -1, messages};
    }
    // Killed (SIGKILL) wherever it is.
    void kill() {
        p_.kill();
        p_.waitForFinished(60000);
    }
    ~Administrator() {
        if (p_.state() == QProcess::NotRunning) return;
        p_.closeWriteChannel();
        if (!p_.waitForFinished(60000)) p_.kill();
        p_.waitForFinished(60000);
    }

private:
    QProcess p_;
    QByteArray buffer_;
};

// The entries of a side and the files of its folder (hidden ones too).
QStringList entryNames(Side side) {
    QStringList out;
    Module1::readDataEntries({side}, [&](const Module1::DataEntry& e) { out << e.name; });
    out.sort();
    return out;
}

QStringList folderFiles(Side side) {
    return QDir(Module1::dataFolder(side)).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// From now on every wait of this program's catalogue connection for a lock is counted
// in `waits` and refused at once (until a busy time-out is set again).
void countCatalogueWaits(int& waits) {
    sqlite3_busy_handler(
        Module1::CatalogueConnection().handle(),
        [](void* counter, int) {
            ++*static_cast<int*>(counter);
            return 0;
        },
        &waits);
}

}  // namespace

class DataNamesRaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsSet(kChildVariable)) runAdministrator(qEnvironmentVariable(kChildVariable));
    }
    void init() { ui::testing::reset(); }

    // Two administrators add one data name at the same moment, 50 times: one gets
    // the entry and the file, the other is told the name exists; never two entries
    // for one file.
    void twoAddsOfOneName() {
        Catalogue cat;
        QVERIFY(cat.open());
        Administrator a, b;
        QVERIFY(a.start(cat.folder.path()));
        QVERIFY(b.start(cat.folder.path()));
        QStringList made[2];
        for (int round = 0; round < 50; ++round) {
            const Side side = round % 2 ? Side::Repair : Side::Customer;
            const QString name = QStringLiteral("店%1").arg(round);
            a.send({QStringLiteral("add"), sideWord(side), name});
            b.send({QStringLiteral("add"), sideWord(side), name});
            const auto ra = a.result();
            const auto rb = b.result();
            const auto& winner = ra.first == Module1::DataChange::Done ? ra : rb;
            const auto& loser = ra.first == Module1::DataChange::Done ? rb : ra;
            QCOMPARE(winner.first, int(Module1::DataChange::Done));
            QCOMPARE(winner.second, QStringList{});
            QCOMPARE(loser.first, int(Module1::DataChange::Outdated));
            QCOMPARE(loser.second, QStringList{QStringLiteral("同じデータ名が存在します。")});
            QCOMPARE(count("SELECT count(*) AS n FROM main WHERE 種類 = ? AND ﾃﾞｰﾀ = ?",
                           {Module1::dataKindText(side), name}),
                     1);
            QStringList& files = made[side == Side::Repair];
            files << name + QStringLiteral(".mdb");
            files.sort();
            QCOMPARE(folderFiles(side), files);
            QCOMPARE(bytes(Module1::dataFilePath(side, name)), bytes(Module1::templatePath(side)));
        }
    }

    // A's change of an entry waits for its commit while a third program reads the
    // catalogue; B changes the same entry as its list showed it meanwhile. B waits
    // for A, then finds the entry changed and is told so; afterwards every entry
    // names its file and every file has its entry.
    void twoChangesOfOneEntryWhileTheCatalogueIsRead_data() {
        QTest::addColumn<Side>("side");
        QTest::addColumn<QStringList>("first");   // A's change
        QTest::addColumn<QStringList>("second");  // B's change
        QTest::addColumn<QString>("told");        // B's message
        QTest::addColumn<QStringList>("after");   // the entries, and so the files
        const QString renamed = QStringLiteral("\r\nデータ名 『 店A 』 は他のユーザーが 『 店Z 』 に変更しました。"
                                               "データの一覧を表示し直します。");
        const QString deleted = QStringLiteral("\r\nデータ名 『 店A 』 は他のユーザーが削除しました。"
                                               "データの一覧を表示し直します。");
        QTest::newRow("rename, then delete")
            << Side::Customer << QStringList{"rename", "店A", "店Z"} << QStringList{"delete", "店A"}
            << QStringLiteral("データ名 『 店A 』 を削除できませんでした。") + renamed << QStringList{"店Z"};
        QTest::newRow("rename, then rename")
            << Side::Repair << QStringList{"rename", "店A", "店Z"} << QStringList{"rename", "店A", "店Y"}
            << QStringLiteral("データ名を 『 店A 』 から 『 店Y 』 に変更できませんでした。") + renamed
            << QStringList{"店Z"};
        QTest::newRow("delete, then rename")
            << Side::Customer << QStringList{"delete", "店A"} << QStringList{"rename", "店A", "店Y"}
            << QStringLiteral("データ名を 『 店A 』 から 『 店Y 』 に変更できませんでした。") + deleted
            << QStringList{};
    }
    void twoChangesOfOneEntryWhileTheCatalogueIsRead() {
        QFETCH(Side, side);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, told);
        QFETCH(QStringList, after);
        Catalogue cat;
        QVERIFY(cat.open());
        QVERIFY(Module1::DataAdd(side, QStringLiteral("店A"), {}));
        QVERIFY(Module1::DataAdd(side, QStringLiteral("店B"), {}));
        const QByteArray content = bytes(Module1::dataFilePath(side, QStringLiteral("店A")));
        const QString no = cell("SELECT * FROM main WHERE 種類 = ? AND ﾃﾞｰﾀ = '店A'", "No",
                                {Module1::dataKindText(side)})
                               .toString();
        const auto command = [&](QStringList change) {
            change.insert(1, sideWord(side));
            change.insert(2, no);
            return change;
        };
        Administrator a, b;
        QVERIFY(a.start(cat.folder.path()));
        QVERIFY(b.start(cat.folder.path()));

        CatalogueReader reader;
        QVERIFY(reader.begin());
        a.send(command(first));
        QCOMPARE(a.line(), QByteArray("waiting"));  // its commit waits for the reader
        b.send(command(second));
        QCOMPARE(b.line(), QByteArray("waiting"));  // its change waits for A's
        QVERIFY(reader.end());

        const auto ra = a.result();
        QCOMPARE(ra.first, int(Module1::DataChange::Done));
        QCOMPARE(ra.second, QStringList{});
        const auto rb = b.result();
        QCOMPARE(rb.second, QStringList{told});
        QCOMPARE(rb.first, int(Module1::DataChange::Outdated));

        QStringList names = after + QStringList{QStringLiteral("店B")};
        names.sort();
        QCOMPARE(entryNames(side), names);
        for (QString& name : names) name += QStringLiteral(".mdb");
        QCOMPARE(folderFiles(side), names);
        if (!after.isEmpty()) QCOMPARE(bytes(Module1::dataFilePath(side, after.first())), content);
        QCOMPARE(ui::testing::messages().size(), size_t(0));  // nothing was left to settle
    }

    // Another user's step on the entry's file forced between an administrator's two
    // looks for it (not at its name, then whether a change of it is under way): a
    // list settling what a killed change left aside, or a committed rename moving
    // the file to its new name. The settle holds the catalogue's lock, so the
    // administrator's change waits for it; the rename's last step ends before the
    // change looks again. Either way the change finds the file: entry and file
    // agree afterwards, and nobody is told the file is missing.
    void anotherStepBetweenTheTwoLooks_data() {
        QTest::addColumn<QString>("other");   // "settle" or "last step"
        QTest::addColumn<QString>("change");  // the administrator's: "delete" or "rename"
        QTest::addColumn<QStringList>("after");
        QTest::newRow("a list's settle, then a delete") << "settle" << "delete" << QStringList{};
        QTest::newRow("a list's settle, then a rename") << "settle" << "rename" << QStringList{"店Z"};
        QTest::newRow("a rename's last step, then a delete") << "last step" << "delete" << QStringList{};
        QTest::newRow("a rename's last step, then a rename") << "last step" << "rename" << QStringList{"店Z"};
    }
    void anotherStepBetweenTheTwoLooks() {
        QFETCH(QString, other);
        QFETCH(QString, change);
        QFETCH(QStringList, after);
        const Side side = Side::Customer;
        Catalogue cat;
        QVERIFY(cat.open());
        QVERIFY(Module1::DataAdd(side, QStringLiteral("店A"), {}));
        const QString file = Module1::dataFilePath(side, QStringLiteral("店A"));
        const QByteArray content = bytes(file);
        const QString no = cell("SELECT * FROM main WHERE 種類 = ? AND ﾃﾞｰﾀ = '店A'", "No",
                                {Module1::dataKindText(side)}).toString();
        Administrator admin, them;
        QVERIFY(admin.start(cat.folder.path()));
        QVERIFY(them.start(cat.folder.path()));
        QString current = QStringLiteral("店A");
        if (other == QLatin1String("settle")) {
            // What a change killed half-way left: the file aside, nobody holding it.
            QVERIFY(QFile::rename(file, Module1::dataFolder(side) + QStringLiteral("/.aside-%1-4242-abcdef").arg(no)));
            them.send({"hold", "rename", "店A.mdb"});
            QCOMPARE(them.result().first, 0);
            them.send({"list", sideWord(side), "-"});
        } else {
            them.send({"hold", "rename", "店Y.mdb"});
            QCOMPARE(them.result().first, 0);
            them.send({"rename", sideWord(side), no, "店A", "店Y"});
            current = QStringLiteral("店Y");
        }
        QCOMPARE(them.line(), QByteArray("holding"));  // the file taken, about to take its name
        admin.send({"hold", "looks", "-"});
        QCOMPARE(admin.result().first, 0);
        admin.send(change == QLatin1String("delete") ? QStringList{"delete", sideWord(side), no, current}
                                                     : QStringList{"rename", sideWord(side), no, current, "店Z"});
        const QByteArray first = admin.line();
        // Waiting for the settle's lock, or between its looks: the other step goes on.
        QVERIFY2(first == "waiting" || first == "holding", first.constData());
        them.send({"go"});
        const auto theirs = them.result();
        QCOMPARE(theirs.second, QStringList{});
        QCOMPARE(theirs.first, int(Module1::DataChange::Done));
        if (first == "holding") admin.send({"go"});
        const auto mine = admin.result();
        QCOMPARE(mine.second, QStringList{});
        QCOMPARE(mine.first, int(Module1::DataChange::Done));
        QCOMPARE(entryNames(side), after);
        QStringList files = after;
        for (QString& f : files) f += QStringLiteral(".mdb");
        QCOMPARE(folderFiles(side), files);
        for (const QString& f : files) QCOMPARE(bytes(Module1::dataFolder(side) + "/" + f), content);
    }

    // An add killed between its file taking the name and the commit of its entry
    // (or just after the commit) leaves nothing the next list does not settle: the
    // file it made goes when its entry was never committed, and then the name is
    // free for a rename and for an add. A file put there by hand since, and the file
    // of an add still running, stay.
    void aKilledAddIsSettledAtTheNextList_data() {
        QTest::addColumn<QString>("at");       // where the add is held: "commit", or "unlink" (its mark, after the commit)
        QTest::addColumn<QString>("then");     // "kill", "replace" (killed, then a file put there by hand), "alive"
        QTest::addColumn<bool>("entry");       // the entry there after the list
        QTest::addColumn<QByteArray>("file");  // what 店K.mdb holds after the list ("template": the add's copy)
        QTest::newRow("killed before its commit") << "commit" << "kill" << false << QByteArray();
        QTest::newRow("killed after its commit") << "unlink" << "kill" << true << QByteArray("template");
        QTest::newRow("killed, then a file put there by hand")
            << "commit" << "replace" << false << QByteArray("the shop's own file");
        QTest::newRow("still running") << "unlink" << "alive" << true << QByteArray("template");
    }
    void aKilledAddIsSettledAtTheNextList() {
        QFETCH(QString, at);
        QFETCH(QString, then);
        QFETCH(bool, entry);
        QFETCH(QByteArray, file);
        const Side side = Side::Repair;
        Catalogue cat;
        QVERIFY(cat.open());
        QVERIFY(Module1::DataAdd(side, QStringLiteral("店A"), {}));
        const QString path = Module1::dataFilePath(side, QStringLiteral("店K"));
        const QByteArray made = bytes(Module1::templatePath(side));
        Administrator adder;
        QVERIFY(adder.start(cat.folder.path()));
        adder.send({"hold", at, at == QLatin1String("unlink") ? ".店K.mdb.adding-" : "Care/店K.mdb"});
        QCOMPARE(adder.result().first, 0);
        adder.send({"add", sideWord(side), "店K"});
        QCOMPARE(adder.line(), QByteArray("holding"));
        QCOMPARE(bytes(path), made);  // named already
        if (then != QLatin1String("alive")) adder.kill();
        if (then == QLatin1String("replace")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));  // over the same file, as a copy by hand writes it
            f.write("the shop's own file");
        }
        // The next list.
        const QStringList listed = entryNames(side);
        QCOMPARE(listed.contains(QStringLiteral("店K")), entry);
        if (file.isEmpty()) QVERIFY(!QFileInfo::exists(path));
        else QCOMPARE(bytes(path), file == "template" ? made : file);
        QStringList expected{QStringLiteral("店A.mdb")};
        if (!file.isEmpty()) expected << QStringLiteral("店K.mdb");
        if (then == QLatin1String("alive")) {
            // Its mark stays while it runs; then it ends as it would have.
            QCOMPARE(folderFiles(side).size(), 3);
            adder.send({"go"});
            const auto r = adder.result();
            QCOMPARE(r.first, int(Module1::DataChange::Done));
            QCOMPARE(entryNames(side), (QStringList{"店A", "店K"}));
        }
        QCOMPARE(folderFiles(side), expected);
        if (then != QLatin1String("kill") || entry) return;
        // The name is free: another entry takes it, and an add of it makes a new file.
        const qint64 no = cell("SELECT * FROM main WHERE 種類 = ? AND ﾃﾞｰﾀ = '店A'", "No",
                               {Module1::dataKindText(side)}).toInt();
        ui::testing::reset();
        QVERIFY(Module1::DataUpdate(side, no, QStringLiteral("店A"), QStringLiteral("店K"), {}));
        QCOMPARE(prompts(), QStringList{});
        QCOMPARE(folderFiles(side), QStringList{"店K.mdb"});
        QVERIFY(Module1::DataAdd(side, QStringLiteral("店A"), {}));
        QCOMPARE(folderFiles(side), (QStringList{"店A.mdb", "店K.mdb"}));
    }

    // Opening a data name whose file another administrator's change holds aside says
    // that another user is changing that data name, not that the file is missing; so
    // does the compaction's open. A delete whose commit waits for a third program
    // reading the catalogue holds the file aside from its old name; a committed rename
    // whose last move is held holds it on its way to the new name, which the entry
    // has already. Where only the catalogue could tell that (the new name) and a third
    // program's transaction holds it, the open says that another user is changing the
    // data names, never that the file is missing; where nothing is held aside, the
    // catalogue is not asked and a missing file is told as such. Neither waits for the
    // catalogue's lock. Once the change is done, the deleted file is missing and the
    // renamed one opens under its new name, its bytes as they were.
    void openingANameWhoseFileAChangeHoldsAside_data() {
        QTest::addColumn<QString>("change");  // "delete", "rename" or "none"
        QTest::addColumn<QString>("opened");  // the data name opened meanwhile
        QTest::addColumn<bool>("held");       // the catalogue held by a third program's transaction meanwhile
        QTest::addColumn<QString>("told");    // "being changed", "busy" or "missing"
        QTest::newRow("a delete, the old name") << "delete" << "店A" << false << "being changed";
        QTest::newRow("a rename, the old name") << "rename" << "店A" << false << "being changed";
        QTest::newRow("a committed rename, the new name") << "rename" << "店Z" << false << "being changed";
        QTest::newRow("a rename, the old name, the catalogue held") << "rename" << "店A" << true << "being changed";
        QTest::newRow("a committed rename, the new name, the catalogue held") << "rename" << "店Z" << true << "busy";
        QTest::newRow("no change, a missing file, the catalogue held") << "none" << "店Y" << true << "missing";
    }
    void openingANameWhoseFileAChangeHoldsAside() {
        QFETCH(QString, change);
        QFETCH(QString, opened);
        QFETCH(bool, held);
        QFETCH(QString, told);
        const Side side = Side::Customer;
        Catalogue cat;
        QVERIFY(cat.open());
        QVERIFY(Module1::DataAdd(side, QStringLiteral("店A"), {}));
        const QString path = Module1::dataFilePath(side, opened);
        const QByteArray content = bytes(Module1::dataFilePath(side, QStringLiteral("店A")));
        const QString no = cell("SELECT * FROM main WHERE 種類 = ? AND ﾃﾞｰﾀ = '店A'", "No",
                                {Module1::dataKindText(side)}).toString();
        Administrator admin;
        QVERIFY(admin.start(cat.folder.path()));
        CatalogueReader reader, holder;
        if (change == QLatin1String("delete")) {
            QVERIFY(reader.begin());
            admin.send({"delete", sideWord(side), no, "店A"});
            QCOMPARE(admin.line(), QByteArray("waiting"));  // its commit waits, the file aside
        } else if (change == QLatin1String("rename")) {
            admin.send({"hold", "rename", "店Z.mdb"});
            QCOMPARE(admin.result().first, 0);
            admin.send({"rename", sideWord(side), no, "店A", "店Z"});
            QCOMPARE(admin.line(), QByteArray("holding"));  // committed, the file aside
            QCOMPARE(entryNames(side), QStringList{"店Z"});
        }
        if (held) QVERIFY(holder.hold());
        QVERIFY(!QFileInfo::exists(path));

        // Any wait for the catalogue's lock is counted, and refused at once.
        int waits = 0;
        countCatalogueWaits(waits);
        const QString missing = QStringLiteral("ファイル '") + QDir::toNativeSeparators(path) + QStringLiteral("' が見つかりません。");
        const QString busy = QStringLiteral("他のユーザーがデータ名を変更しているところです。しばらく待ってからやり直して下さい。");
        db::Connection cn;
        ui::testing::reset();
        QVERIFY(!common::openDataFile(cn, path, opened, false));
        if (told == QLatin1String("being changed"))
            QCOMPARE(prompts(), QStringList{QStringLiteral("データ名 『 ") + opened +
                                            QStringLiteral(" 』 は、他のユーザーが名前の変更か削除をしているところです。"
                                                           "しばらく待ってからやり直して下さい。")});
        else
            QCOMPARE(prompts(), QStringList{"''" + opened + (told == QLatin1String("busy") ? busy : missing)});
        QString said;
        db::ErrorKind kind = db::ErrorKind::Other;
        try {
            db::compactFile(path, core::databasePassword());
        } catch (const db::Error& e) {
            kind = e.kind();
            said = e.description();
        }
        if (told == QLatin1String("being changed")) {
            QCOMPARE(kind, db::ErrorKind::BeingChanged);
            QVERIFY2(said.contains(QStringLiteral("他のユーザーがデータ名の変更か削除をしているところです")), qPrintable(said));
        } else {
            QCOMPARE(kind, told == QLatin1String("busy") ? db::ErrorKind::NamesBusy : db::ErrorKind::FileMissing);
            QCOMPARE(said, told == QLatin1String("busy") ? busy : missing);
        }
        QCOMPARE(waits, 0);
        sqlite3_busy_timeout(Module1::CatalogueConnection().handle(), 5000);

        if (held) QVERIFY(holder.end());
        if (change == QLatin1String("delete")) QVERIFY(reader.end());
        else if (change == QLatin1String("rename")) admin.send({"go"});
        if (change != QLatin1String("none")) QCOMPARE(admin.result().first, int(Module1::DataChange::Done));
        ui::testing::reset();
        const bool opens = opened == QStringLiteral("店Z");
        QCOMPARE(common::openDataFile(cn, path, opened, false), opens);
        if (opens) QCOMPARE(prompts(), QStringList{});
        else QCOMPARE(prompts(), QStringList{"''" + opened + missing});
        cn.close();
        // The entries, the folder's files and the file's bytes are those of the change.
        const QString now = change == QLatin1String("rename") ? QStringLiteral("店Z") : QStringLiteral("店A");
        if (change == QLatin1String("delete")) {
            QCOMPARE(entryNames(side), QStringList{});
            QCOMPARE(folderFiles(side), QStringList{});
        } else {
            QCOMPARE(entryNames(side), QStringList{now});
            QCOMPARE(folderFiles(side), QStringList{now + QStringLiteral(".mdb")});
            QVERIFY(bytes(Module1::dataFilePath(side, now)) == content);
        }
    }

    // While another program's change is stuck between setting its file aside and its
    // commit (holding the file and the catalogue's write lock), every list of data
    // names is shown at once: nothing there is free to settle, so no list asks for the
    // catalogue's lock (its wait for the lock is never entered). The list shows the
    // entries as committed. Once that program is gone (killed there), the next list
    // puts the file back under its name.
    void aListDoesNotWaitForAChangeUnderWay() {
        const Side side = Side::Customer;
        Catalogue cat;
        QVERIFY(cat.open());
        QVERIFY(Module1::DataAdd(side, QStringLiteral("店A"), {}));
        const QString path = Module1::dataFilePath(side, QStringLiteral("店A"));
        const QByteArray content = bytes(path);
        const QString no = cell("SELECT * FROM main WHERE 種類 = ? AND ﾃﾞｰﾀ = '店A'", "No",
                                {Module1::dataKindText(side)}).toString();
        Administrator changer;
        QVERIFY(changer.start(cat.folder.path()));
        changer.send({"hold", "aside", "Varlo"});
        QCOMPARE(changer.result().first, 0);
        changer.send({"rename", sideWord(side), no, "店A", "店Z"});
        QCOMPARE(changer.line(), QByteArray("holding"));
        QVERIFY(!QFileInfo::exists(path));

        // Any wait for the catalogue's lock is counted, and refused at once.
        int waits = 0;
        countCatalogueWaits(waits);
        ui::testing::reset();
        shell::openDopenFromMenu(0);
        QCOMPARE(rows(*dopen::instance().ListView1), QStringList{"店A"});
        dopen::instance().unload();
        ::admin& page = ::admin::instance();
        page.showModeless();
        page.Combo1->setCurrentIndex(::admin::CustomerFiles);
        QCOMPARE(rows(*page.ListView1), QStringList{"店A|"});
        page.unload();
        saiteki& compaction = saiteki::instance();
        compaction.showModeless();
        QCOMPARE(rows(*compaction.ListView1), QStringList{"店A|顧客管理"});
        compaction.unload();
        QCoreApplication::processEvents();
        QCOMPARE(waits, 0);
        QCOMPARE(prompts(), QStringList{});
        QCOMPARE(folderFiles(side).size(), 1);  // still aside, still held
        QVERIFY(folderFiles(side).first().startsWith(QStringLiteral(".aside-") + no + QLatin1Char('-')));

        changer.kill();  // before its commit: the rename never happened
        sqlite3_busy_timeout(Module1::CatalogueConnection().handle(), 5000);
        QCOMPARE(entryNames(side), QStringList{"店A"});
        QCOMPARE(folderFiles(side), QStringList{"店A.mdb"});
        QCOMPARE(bytes(path), content);
        QCOMPARE(prompts(), QStringList{});
    }
};
VARLO_TEST(DataNamesRaceTest)
#include "datanames_race_test.moc"
