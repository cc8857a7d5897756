// Two administrators changing the data names at the same moment, each in a process
// of its own: every change is one decision under the catalogue's lock, so that the
// entries and the files agree afterwards and each person is told what is true.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

#include "admintest.h"
#include "common/sides.h"
#include "platform/core/programfolder.h"
#include "shell/catalogue.h"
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

// The child: opens the catalogue of the program folder it is given, says "ready",
// then runs one change per line of its input (fields separated by tabs: "add side
// name", "rename side no old new", "delete side no name") and answers with the
// outcome's number and each message shown ("done n", "message text", "end").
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
        const Side side = f[1] == QLatin1String("repair") ? Side::Repair : Side::Customer;
        ui::testing::reset();
        said = false;
        Module1::DataChange::Outcome outcome = Module1::DataChange::Refused;
        if (f[0] == QLatin1String("add")) outcome = Module1::DataAdd(side, f[2], {}).outcome();
        else if (f[0] == QLatin1String("rename") && f.size() == 5)
            outcome = Module1::DataUpdate(side, f[2].toLongLong(), f[3], f[4], {}).outcome();
        else if (f[0] == QLatin1String("delete") && f.size() == 4)
            outcome = Module1::DataDelete(side, f[2].toLongLong(), f[3]).outcome();
        std::printf("done %d\n", int(outcome));
        for (const auto& m : ui::testing::messages())
            std::printf("message %s\n", m.prompt.toUtf8().replace("\r\n", "|").constData());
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
};
VARLO_TEST(DataNamesRaceTest)
#include "datanames_race_test.moc"
