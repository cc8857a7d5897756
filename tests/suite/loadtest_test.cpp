// tools/loadtest, run as a person runs it, on a build folder of its own: the CMake project
// loadtest/CMakeLists.txt of a few CTest tests (one that passes, one that fails, one whose
// executable is missing, one disabled, one skipped by its rule), and loadtest/fake_tests,
// which stands for a Qt Test executable of two classes, with a desktop kept by a process of
// a group of its own where asked, or of none at all; and this test executable itself, asked
// for a class it does not hold. Few busy loops, one or two rounds: what the rounds' lines
// and the summary name, and that a Ctrl-C ends loadtest only once the round's processes have
// all ended.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <unistd.h>

#include "support/testmain.h"

namespace {

// The processes of a session that have not ended.
QStringList inSession(const QString& session) {
    QStringList left;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray stat = f.readAll();
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 3 && fields[3] == session.toLatin1() && fields[0] != "Z") left << pid;
    }
    return left;
}

// The processes whose command line names `text` (a busy loop of loadtest's names its
// arguments, a test executable its path).
QStringList naming(const QString& text) {
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toLocal8Bit())) found << pid;
    }
    return found;
}

}  // namespace

class LoadtestTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString build_;

    struct Run {
        int exitCode = -1;
        QString out;
    };
    // loadtest with these arguments, in a process group of its own as a terminal's
    // foreground job is, SIGINT at its default as a terminal leaves it.
    void start(QProcess& p, const QStringList& args) {
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setChildProcessModifier([] {
            ::setpgid(0, 0);
            ::signal(SIGINT, SIG_DFL);
        });
        p.start(qEnvironmentVariable("VARLO_SOURCE_DIR") + QStringLiteral("/tools/loadtest"),
                QStringList{QStringLiteral("--no-build"), QStringLiteral("-B"), build_} + args);
        QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
    }
    Run run(const QStringList& args) {
        QProcess p;
        start(p, args);
        p.waitForFinished(-1);
        return {p.exitCode(), QString::fromLocal8Bit(p.readAll())};
    }

private Q_SLOTS:
    void initTestCase() {
        for (const char* tool : {"cmake", "ctest", "ninja"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
        QVERIFY(dir_.isValid());
        const QString here = qEnvironmentVariable("VARLO_SOURCE_DIR") + QStringLiteral("/tests/suite/loadtest");
        build_ = dir_.filePath(QStringLiteral("build"));
        QVERIFY(QDir().mkpath(build_ + QStringLiteral("/tests")));
        QVERIFY(QFile::copy(here + QStringLiteral("/fake_tests"), build_ + QStringLiteral("/tests/fake_tests")));
        QProcess cmake;
        cmake.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VARLO_LOADTEST_READY"), dir_.filePath(QStringLiteral("ready-ctest")));
        cmake.setProcessEnvironment(env);
        cmake.start(QStringLiteral("cmake"), {QStringLiteral("-S"), here,
                                              QStringLiteral("-B"), build_, QStringLiteral("-G"), QStringLiteral("Ninja")});
        QVERIFY(cmake.waitForFinished(-1));
        QVERIFY2(cmake.exitCode() == 0, cmake.readAll().constData());
    }

    // Every outcome CTest gives is named in each round's line and in the summary, with
    // CTest's word and why; a test that could not run fails the run; a function that
    // skipped in two data rows counts once.
    void namesEveryOutcomeWithCTestsWord() {
        const Run r = run({QStringLiteral("-n"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("0"),
                           QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("-R"),
                           QStringLiteral("^(good|bad|gone|off|skipper)$")});
        QCOMPARE(r.exitCode, 1);
        const QString said = QStringLiteral("failed: bad (Failed), gone (Not Run: Unable to find executable); "
                                            "did not run: off (Disabled), skipper (Skipped: SKIP_REGULAR_EXPRESSION_MATCHED); "
                                            "functions skipped: skipper (2 functions, 3 data rows)");
        QCOMPARE(r.out.count(said), 2);
        for (const QString& line :
             {QStringLiteral("failed tests (rounds, CTest's word):"), QStringLiteral("  2/2  bad (Failed)"),
              QStringLiteral("  2/2  gone (Not Run: Unable to find executable)"),
              QStringLiteral("tests that did not run (rounds, CTest's word):"), QStringLiteral("  2/2  off (Disabled)"),
              QStringLiteral("  2/2  skipper (Skipped: SKIP_REGULAR_EXPRESSION_MATCHED)"),
              QStringLiteral("tests that passed in every round: good"),
              QStringLiteral("  2/2  skipper (2 functions, 3 data rows): no tool")})
            QVERIFY2(r.out.contains(line + QLatin1Char('\n')), qPrintable(line + QStringLiteral("\nnot in:\n") + r.out));
    }

    // Run directly, an executable's round gives the totals of all its classes.
    void directRunsTotalEveryClass() {
        const Run r = run({QStringLiteral("-n"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("0"),
                           QStringLiteral("--"), QStringLiteral("fake_tests")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("round 1/1: passed - Totals of 2 classes: 4 passed, 0 failed, 3 skipped, "
                                               "0 blacklisted, 12ms")),
                 qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("functions skipped: fake_tests (2 functions, 3 data rows)")), qPrintable(r.out));
    }

    // A round that ran no test is no pass: a test executable asked for a class it does not
    // hold (a typing slip, or a function named where the class goes) fails, naming what
    // was asked and the classes it holds, and an executable that runs nothing and exits 0
    // fails its round all the same. The real executable here is this one.
    void aRoundThatRanNoTestIsNotPassed_data() {
        QTest::addColumn<QStringList>("args");  // after "--"
        QTest::addColumn<int>("status");        // the executable's
        QTest::addColumn<QString>("said");      // the start of a line of the executable's; empty: it says nothing
        QTest::newRow("a class slipped") << QStringList{QStringLiteral("suite_tests"), QStringLiteral("LoadtestTset")} << 1
                                         << QStringLiteral("suite_tests: no test class \"LoadtestTset\"; its classes: ");
        QTest::newRow("a function where the class goes")
            << QStringList{QStringLiteral("suite_tests"), QStringLiteral("directRunsTotalEveryClass")} << 1
            << QStringLiteral("suite_tests: no test class \"directRunsTotalEveryClass\"; its classes: ");
        QTest::newRow("an executable that runs nothing and exits 0")
            << QStringList{QStringLiteral("fake_tests"), QStringLiteral("nothing")} << 0 << QString();
    }
    void aRoundThatRanNoTestIsNotPassed() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, said);
        const QString self = build_ + QStringLiteral("/tests/suite_tests");
        QVERIFY(QFile::exists(self) || QFile::link(QCoreApplication::applicationFilePath(), self));
        const QString logs = dir_.filePath(QStringLiteral("logs-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
        const Run r = run(QStringList{QStringLiteral("-n"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("0"),
                                      QStringLiteral("--logs"), logs, QStringLiteral("--")} +
                          args);
        QCOMPARE(r.exitCode, 1);
        const QString failed = QStringLiteral("; failed: %1 (exit status %2, ran no test)").arg(args.join(QLatin1Char(' '))).arg(status);
        QVERIFY2(r.out.contains(QRegularExpression(QStringLiteral("^round 1/1: FAILED - ran no test \\(load average [0-9.]+\\)") +
                                                   QRegularExpression::escape(failed) + QLatin1Char('$'),
                                                   QRegularExpression::MultilineOption)),
                 qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("  1/1  %1 (exit status %2, ran no test)\n").arg(args.join(QLatin1Char(' '))).arg(status)),
                 qPrintable(r.out));
        QFile log(logs + QStringLiteral("/round-1.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (said.isEmpty()) {
            QCOMPARE(lines, QStringList());
        } else {
            // One line, naming the classes it holds, this one among them.
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines[0].startsWith(said), qPrintable(lines[0]));
            const QStringList classes = lines[0].mid(said.size()).section(QStringLiteral(" ("), 0, 0).split(QStringLiteral(", "));
            QVERIFY2(classes.contains(QStringLiteral("LoadtestTest")) && classes.contains(QStringLiteral("XDesktopStartTest")),
                     qPrintable(lines[0]));
        }
    }

    // A Ctrl-C while a test with a desktop runs: loadtest ends after the test and the
    // desktop its keeper ends, and the test was stopped without its debugger.
    void ctrlCEndsAfterTheTestAndItsDesktop_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("ready");
        QTest::newRow("CTest") << QStringList{QStringLiteral("-R"), QStringLiteral("^desktop$")}
                               << dir_.filePath(QStringLiteral("ready-ctest"));
        QTest::newRow("direct") << QStringList{QStringLiteral("--"), QStringLiteral("fake_tests"), QStringLiteral("wait"),
                                               dir_.filePath(QStringLiteral("ready-direct"))}
                                << dir_.filePath(QStringLiteral("ready-direct"));
    }
    void ctrlCEndsAfterTheTestAndItsDesktop() {
        QFETCH(QStringList, args);
        QFETCH(QString, ready);
        QProcess p;
        start(p, QStringList{QStringLiteral("-n"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1")} + args);
        while (!QFile::exists(ready) && p.state() != QProcess::NotRunning) p.waitForFinished(100);
        QVERIFY2(QFile::exists(ready), p.readAll().constData());
        QFile f(ready);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString session = QString::fromLatin1(f.readAll().trimmed());
        QVERIFY(!inSession(session).isEmpty());
        ::kill(-static_cast<pid_t>(p.processId()), SIGINT);
        p.waitForFinished(-1);
        QCOMPARE(p.exitCode(), 130);
        QCOMPARE(inSession(session), QStringList());
        QCOMPARE(naming(dir_.path()), QStringList());
        QVERIFY(!QFile::exists(ready + QStringLiteral(".signals")));
    }
};
VARLO_TEST(LoadtestTest)
#include "loadtest_test.moc"
