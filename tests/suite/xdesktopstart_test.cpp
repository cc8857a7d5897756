// The X desktop tests tell the truth about their desktop: only an X server or window
// manager that is not installed makes them skip; one that is installed and ends before it
// comes up fails them, naming it and what it said, so that a run never counts a desktop
// that did not come up as passed. A start that goes on is told at a pace, whatever it
// waits for, and so is an X server that stops answering later. Whatever a run of them starts ends with it, also when it is killed; they
// run from a temporary folder of any length, and their log holds what the desktop's
// programs said. Here the X desktop tests run in a child, with the desktop's programs or
// stand-ins for them first on its PATH.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "support/keeper.h"
#include "support/testmain.h"

namespace {

// Why a test of the desktop `wm` cannot run here (its programs are not installed), empty
// when it can.
QString missingFor(const QString& wm) {
    QStringList programs{QStringLiteral("Xvfb")};
    if (wm != QLatin1String("none")) programs << wm;
    if (wm == QLatin1String("xfwm4")) programs << QStringLiteral("dbus-daemon");
    for (const QString& p : programs)
        if (QStandardPaths::findExecutable(p).isEmpty()) return QStringLiteral("%1 is not installed").arg(p);
    return {};
}

// Programs stood in for by scripts, first on the child's PATH.
struct StandIns {
    QTemporaryDir bin;
    bool add(const QString& name, const QString& script) {
        QFile f(bin.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write("#!/bin/sh\n" + script.toUtf8() + "\n") > 0 &&
               f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path() const { return bin.path() + QLatin1Char(':') + qEnvironmentVariable("PATH"); }
};

// The X desktop tests (`args`: a class and a function) on the desktop `wm`, in a process
// group of their own, with `env` added; or the tests of another executable there.
void startXTests(QProcess& child, const QString& wm, const QStringList& args, const QStringList& env = {},
                 const QString& executable = QStringLiteral("ui_x11_tests")) {
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("VARLO_TEST_X_WM"), wm);
    for (const QString& v : env) e.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
    child.setProcessEnvironment(e);
    child.setChildProcessModifier([] { ::setpgid(0, 0); });
    child.start(QDir(QCoreApplication::applicationDirPath()).filePath(executable), args);
}

// In a test executable run on an X desktop of its own (VARLO_TEST_STOP_X_SERVER set): a
// test that stops the desktop's X server, then makes the program's next X call, a round
// trip on Qt's connection, which waits for the server with no limit of its own.
[[noreturn]] void stopTheXServerAndCallIt() {
    for (const pid_t keeper : testsupport::childrenOf(::getpid()))
        for (const pid_t kept : testsupport::childrenOf(keeper))
            if (testsupport::commandOf(kept) == QLatin1String("Xvfb")) ::kill(kept, SIGSTOP);
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* qt = x11->connection();
        std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
    }
    std::fprintf(stderr, "the program's X call was answered\n");
    std::_Exit(3);
}

// What the watch of the X server says of a question the server has not answered.
const QString kUnanswered = QStringLiteral("has not answered a question of the harness's for");

const QStringList kOneFunction{QStringLiteral("ActivationX11Test"),
                               QStringLiteral("theRecordNamesWhatTheWindowManagerActivated")};

// Reads the child's output into `output` until `enough` holds or the child ends; false
// when the limit came first.
bool readUntil(QProcess& child, QString& output, const std::function<bool()>& enough, int limitMs = 120000) {
    QDeadlineTimer limit(limitMs);
    while (!enough()) {
        if (child.state() == QProcess::NotRunning || limit.hasExpired()) return false;
        child.waitForReadyRead(100);
        output += QString::fromUtf8(child.readAll());
    }
    return true;
}

// While it lives this process is the "subreaper" of what its children start: a process
// whose parent ends becomes this one's child, not init's, so that what a killed test
// executable left is seen here. The processes left at its end are killed (after the test
// executable, which goes first), so that a test that failed leaves none to the next.
class LeftProcesses {
public:
    LeftProcesses() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~LeftProcesses() {
        testsupport::killChildren();
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    // Waits until no process is left to this one (those that end are collected); the
    // ones still there after the limit, named.
    QStringList leftAfter(int limitMs) const {
        QDeadlineTimer limit(limitMs);
        for (;;) {
            while (::waitpid(-1, nullptr, WNOHANG) > 0) {}
            QStringList left;
            for (const pid_t p : testsupport::childrenOf(::getpid()))
                left << QStringLiteral("%1 (process %2)").arg(testsupport::commandOf(p)).arg(p);
            if (left.isEmpty() || limit.hasExpired()) return left;
            QTest::qWait(20);
        }
    }
};

// What runs below `pid`: the names of its children, theirs, and so on.
QStringList descendantNames(pid_t pid) {
    QStringList names;
    for (const pid_t c : testsupport::childrenOf(pid)) names << testsupport::commandOf(c) << descendantNames(c);
    return names;
}

QString withReal(const QString& text, const QString& real) {
    return QString(text).replace(QStringLiteral("$REAL"), real);
}

}  // namespace

class XDesktopStartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsSet("VARLO_TEST_STOP_X_SERVER")) stopTheXServerAndCallIt();
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is not installed (Debian: xvfb)");
    }

    void aDesktopThatDoesNotComeUpFailsNamingIt_data() {
        QTest::addColumn<QString>("wm");
        QTest::addColumn<QString>("standIn");  // the program stood in for
        QTest::addColumn<QString>("script");   // what it does ($REAL: the real program)
        QTest::addColumn<bool>("skips");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("the window manager exits at once")
            << "openbox" << "openbox" << "echo 'no theme' >&2; exit 3" << false
            << QStringList{"the window manager openbox exited with status 3 before it came up; it said: no theme"};
        QTest::newRow("the window manager cannot be run")
            << "openbox" << "openbox" << "exec /nonexistent/openbox" << false
            << QStringList{"the window manager openbox could not be run"};
        QTest::newRow("the X server exits at once")
            << "openbox" << "Xvfb" << "echo broken >&2; exit 1" << false
            << QStringList{"Xvfb exited with status 1 before it took connections; it said: broken"};
        // The pipe closes as a server ends, a moment before its end can be collected; here
        // the moment is long.
        QTest::newRow("the X server closes its pipe and ends a moment later")
            << "openbox" << "Xvfb" << "eval \"exec $2>&-\"; sleep 1; exit 4" << false
            << QStringList{"Xvfb exited with status 4 before it took connections"};
        // The bus refuses an address longer than a socket's name can be, as it did when it
        // listened in a long temporary folder: the bus is named, with its words, and not
        // the window manager it was started for.
        QTest::newRow("the session bus cannot start")
            << "xfwm4" << "dbus-daemon"
            << "exec $REAL \"$@\" --address=unix:path=/" + QString(120, QLatin1Char('x')) << false
            << QStringList{"the session bus (dbus-daemon) exited with status 1 before it took connections; it said: ",
                           "Failed to start message bus: Socket name too long"};
        QTest::newRow("the window manager is not installed")
            << "openbox" << "" << "" << true << QStringList{"the window manager openbox is not installed"};
    }
    void aDesktopThatDoesNotComeUpFailsNamingIt() {
        QFETCH(QString, wm);
        QFETCH(QString, standIn);
        QFETCH(QString, script);
        QFETCH(bool, skips);
        QFETCH(QStringList, told);
        StandIns bin;
        QVERIFY(bin.bin.isValid());
        QString path = bin.path();
        if (!standIn.isEmpty()) {
            if (const QString missing = missingFor(wm); !missing.isEmpty()) QSKIP(qPrintable(missing));
            const QString real = QStandardPaths::findExecutable(standIn);
            QVERIFY(bin.add(standIn, withReal(script, real)));
        } else {
            // Xvfb alone of the desktop's programs is on this PATH.
            QVERIFY(QFile::link(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                                bin.bin.filePath(QStringLiteral("Xvfb"))));
            path = bin.bin.path();
        }
        QProcess child;
        startXTests(child, wm, kOneFunction, {QStringLiteral("PATH=") + path});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForFinished(-1));
        const QString output = QString::fromUtf8(child.readAll());
        for (const QString& t : told) QVERIFY2(output.contains(t), qPrintable(output));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        if (skips) {
            QCOMPARE(child.exitCode(), 0);
            QVERIFY2(output.contains(QStringLiteral("SKIP   : ")), qPrintable(output));
        } else {
            QVERIFY2(child.exitCode() != 0, qPrintable(output));
            QVERIFY2(!output.contains(QStringLiteral("SKIP   : ")), qPrintable(output));
            QVERIFY2(output.contains(QStringLiteral("FAIL!  : ActivationX11Test::initTestCase()")), qPrintable(output));
            // The part that failed is the one named first.
            if (standIn != wm) QVERIFY2(!output.contains(QStringLiteral("the window manager ") + wm), qPrintable(output));
        }
    }

    // A start that goes on, or an X server that stops answering once the harness has
    // connected (while the desktop starts, or while a test runs), is waited for as long as
    // CTest lets the test run, and told at a pace: one line in each interval at the most
    // (the interval is shortened here) of each thing waited for, never a flood, and again
    // and again, not once.
    void aWaitThatGoesOnIsToldOncePerInterval_data() {
        QTest::addColumn<QString>("wm");
        QTest::addColumn<QStringList>("standIns");  // a program, then what it does ($REAL: the real program), ...
        QTest::addColumn<bool>("stoppedInATest");   // the X server stopped by a test, the desktop up
        QTest::addColumn<QString>("waiting");       // what each line says
        const QString never = QStringLiteral("exec sleep 600");
        QTest::newRow("the X server never tells its display")
            << "openbox" << QStringList{"Xvfb", never} << false << "has not told its display";
        QTest::newRow("the window manager never comes up")
            << "openbox" << QStringList{"openbox", never} << false << "has not come up";
        QTest::newRow("the session bus never tells its address")
            << "xfwm4" << QStringList{"dbus-daemon", never} << false << "the session bus (dbus-daemon, its keeper process";
        // The server is stopped once it has told its display: the kernel takes the
        // connection in its socket's backlog, and the server's answer never comes. The
        // harness connects to it first where no window manager runs, and once the window
        // manager is started where one does.
        const QString stopsAnswering = QStringLiteral(R"(fd=$2; shift 2
told="$(dirname "$0")/display"
mkfifo "$told" || exit 1
$REAL -displayfd 3 "$@" 3>"$told" &
read number < "$told"
kill -STOP $!
eval "echo $number >&$fd"
wait)");
        for (const char* wm : {"none", "openbox"})
            QTest::newRow(qPrintable(QStringLiteral("the X server stops answering once it has told its display, %1")
                                         .arg(QLatin1String(wm))))
                << wm << QStringList{"Xvfb", stopsAnswering} << false << "has not answered the harness's connection";
        // Stopped once it has answered the harness's connection: by the window manager's
        // stand-in, as the desktop starts (the harness then waits for its next connection),
        // or by a test once the desktop is up (the program then waits for its X call).
        const QString tellsItsProcess = QStringLiteral(R"sh(fd=$2; shift 2
here="$(dirname "$0")"
mkfifo "$here/display" || exit 1
$REAL -displayfd 3 "$@" 3>"$here/display" &
echo $! > "$here/xvfb.pid"
read number < "$here/display"
eval "echo $number >&$fd"
wait)sh");
        const QString stopsTheServer = QStringLiteral(R"sh(kill -STOP "$(cat "$(dirname "$0")/xvfb.pid")" || exit 1
exec $REAL "$@")sh");
        QTest::newRow("the X server stops once it has answered, as the desktop starts, openbox")
            << "openbox" << QStringList{"Xvfb", tellsItsProcess, "openbox", stopsTheServer} << false << kUnanswered;
        for (const char* wm : {"none", "openbox"})
            QTest::newRow(qPrintable(QStringLiteral("the X server stops while a test runs, %1").arg(QLatin1String(wm))))
                << wm << QStringList() << true << kUnanswered;
    }
    void aWaitThatGoesOnIsToldOncePerInterval() {
        QFETCH(QString, wm);
        QFETCH(QStringList, standIns);
        QFETCH(bool, stoppedInATest);
        QFETCH(QString, waiting);
        if (const QString missing = missingFor(wm); !missing.isEmpty()) QSKIP(qPrintable(missing));
        constexpr int kIntervalMs = 100;
        constexpr int kLines = 5;
        StandIns bin;
        QVERIFY(bin.bin.isValid());
        for (qsizetype i = 0; i + 1 < standIns.size(); i += 2)
            QVERIFY(bin.add(standIns[i], withReal(standIns[i + 1], QStandardPaths::findExecutable(standIns[i]))));
        LeftProcesses left;
        QProcess child;
        QElapsedTimer elapsed;
        elapsed.start();
        const QStringList env{QStringLiteral("PATH=") + bin.path(), QStringLiteral("VARLO_TEST_X_TELL_MS=%1").arg(kIntervalMs)};
        if (stoppedInATest)
            startXTests(child, wm, {QStringLiteral("XDesktopStartTest")}, env + QStringList{QStringLiteral("VARLO_TEST_STOP_X_SERVER=1")},
                        QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        else
            startXTests(child, wm, kOneFunction, env);
        QVERIFY(child.waitForStarted());
        QString output;
        auto linesOf = [&](const QString& text) {
            return output.split(QLatin1Char('\n')).filter(QStringLiteral("still waiting")).filter(text);
        };
        const bool told = readUntil(child, output, [&] { return linesOf(waiting).size() >= kLines; });
        ::kill(-static_cast<pid_t>(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(-1));
        const qint64 ms = elapsed.elapsed();
        output += QString::fromUtf8(child.readAll());
        QVERIFY2(told, qPrintable(QStringLiteral("fewer than %1 lines told the wait:\n%2").arg(kLines).arg(output)));
        // Each line came at least an interval after the one before it (the first an
        // interval after the start), and all within the child's life; what came before
        // (the X server's start, say) told too. The watch of the X server tells its waits
        // beside the start's own.
        QStringList watch, start;
        for (const QString& line : linesOf(QString())) (line.contains(kUnanswered) ? watch : start) << line;
        for (const QStringList& lines : {watch, start})
            QVERIFY2(lines.size() <= ms / kIntervalMs,
                     qPrintable(QStringLiteral("%1 lines in %2 ms: %3 ...").arg(lines.size()).arg(ms).arg(lines.value(lines.size() - 1))));
        if (stoppedInATest) QVERIFY2(!output.contains(QStringLiteral("X call was answered")), qPrintable(output));
        // The stand-in went with the killed run.
        const QStringList stayed = left.leftAfter(60000);
        QVERIFY2(stayed.isEmpty(), qPrintable(stayed.join(QStringLiteral(", "))));
    }

    // A window manager may map a window it has taken in in its own time: the harness waits
    // for it, saying what it counts meanwhile (the questions it has asked the window
    // manager since, and how many of them were answered), and asks them all about one
    // window of its own: the window manager, which answers each, is asked about no other,
    // and the windows the harness has on the root, by the X server's own list, stay as
    // many. The window manager here takes windows in and never maps them.
    void aWindowTakenInAndNotMappedIsAskedAboutOneWindowAndToldInWords() {
        constexpr int kLines = 5;    // lines telling the wait
        constexpr int kAnswers = 5;  // questions answered in it
        StandIns bin;
        QVERIFY(bin.bin.isValid());
        QVERIFY(bin.add(QStringLiteral("openbox"), QStringLiteral("exec '%1'").arg(QStringLiteral(VARLO_X_WM_NEVER_MAPS))));
        const QString log = bin.bin.filePath(QStringLiteral("x.log"));
        LeftProcesses left;
        QProcess child;
        startXTests(child, QStringLiteral("openbox"), kOneFunction,
                    {QStringLiteral("PATH=") + bin.path(), QStringLiteral("VARLO_TEST_X_TELL_MS=100"),
                     QStringLiteral("VARLO_TEST_X_LOG=") + log});
        QVERIFY(child.waitForStarted());
        static const QRegularExpression told(QStringLiteral(
            R"(^X desktop: the window manager openbox is still to map a window it has taken in, which it does in its )"
            R"(own time; it has answered (\d+) of the (\d+) questions the harness has asked it since; still waiting$)"));
        // What the window manager answered once it had taken the window in.
        static const QRegularExpression answer(
            QStringLiteral(R"(answered a question about window (0x[0-9a-f]+); its client has (\d+) windows on the root)"));
        auto answersAfterTakingIn = [&] {
            QFile f(log);
            QStringList lines;
            if (f.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            QList<QRegularExpressionMatch> found;
            bool takenIn = false;
            for (const QString& line : lines) {
                takenIn = takenIn || line.contains(QStringLiteral("took in window 0x"));
                if (const QRegularExpressionMatch m = answer.match(line); takenIn && m.hasMatch()) found << m;
            }
            return found;
        };
        QString output;
        auto toldLines = [&] {
            QList<QRegularExpressionMatch> found;
            for (const QString& line : output.split(QLatin1Char('\n')))
                if (const QRegularExpressionMatch m = told.match(line); m.hasMatch()) found << m;
            return found;
        };
        const bool enough = readUntil(
            child, output, [&] { return toldLines().size() >= kLines && answersAfterTakingIn().size() >= kAnswers; });
        ::kill(-static_cast<pid_t>(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(-1));
        output += QString::fromUtf8(child.readAll());
        QVERIFY2(enough, qPrintable(output));
        // Each line counts what it says: no more questions answered than asked.
        for (const QRegularExpressionMatch& m : toldLines())
            QVERIFY2(m.captured(1).toInt() <= m.captured(2).toInt() && m.captured(2).toInt() >= 1,
                     qPrintable(m.captured(0)));
        const QList<QRegularExpressionMatch> answers = answersAfterTakingIn();
        QSet<QString> asked;
        for (const QRegularExpressionMatch& a : answers) {
            asked << a.captured(1);
            QVERIFY2(a.captured(2) == answers.first().captured(2),
                     qPrintable(QStringLiteral("%1 after %2").arg(a.captured(0), answers.first().captured(0))));
        }
        QVERIFY2(asked.size() == 1, qPrintable(QStringList(asked.begin(), asked.end()).join(QStringLiteral(", "))));
        const QStringList stayed = left.leftAfter(60000);
        QVERIFY2(stayed.isEmpty(), qPrintable(stayed.join(QStringLiteral(", "))));
    }

    // A run killed with its process group (as CTest's limit, or a person, kills it) leaves
    // no process: the X server, the window manager and its session bus and settings daemon
    // end with it. The next run passes, and removes the killed run's folder.
    void aKilledRunLeavesNoProcess_data() {
        QTest::addColumn<QString>("wm");
        QTest::addColumn<QStringList>("running");  // what runs below the test executable
        QTest::newRow("openbox") << "openbox" << QStringList{"Xvfb", "openbox"};
        QTest::newRow("xfwm4") << "xfwm4" << QStringList{"Xvfb", "dbus-daemon", "xfwm4", "xfconfd"};
        QTest::newRow("metacity") << "metacity" << QStringList{"Xvfb", "metacity"};
        QTest::newRow("none") << "none" << QStringList{"Xvfb"};
    }
    void aKilledRunLeavesNoProcess() {
        QFETCH(QString, wm);
        QFETCH(QStringList, running);
        if (const QString missing = missingFor(wm); !missing.isEmpty()) QSKIP(qPrintable(missing));
        QString output;
        pid_t killed = 0;
        {
            LeftProcesses left;
            QProcess child;
            // A class of tests that runs for a while: it is killed in its first test.
            startXTests(child, wm, {QStringLiteral("ActivationX11Test")});
            QVERIFY(child.waitForStarted());
            killed = static_cast<pid_t>(child.processId());
            QVERIFY2(readUntil(child, output,
                               [&] { return output.contains(QStringLiteral("PASS   : ActivationX11Test::initTestCase()")); }),
                     qPrintable(output));
            // What the run started runs below the test executable, where a kill of its
            // process tree (CTest's at its limit) reaches it too: nothing left its tree
            // (which would have made it a child of this process).
            const QStringList below = descendantNames(killed);
            for (const QString& r : running)
                QVERIFY2(below.contains(r), qPrintable(QStringLiteral("below the test executable: ") +
                                                       below.join(QStringLiteral(", "))));
            QStringList outside;
            for (const pid_t c : testsupport::childrenOf(::getpid()))
                if (c != killed) outside << testsupport::commandOf(c) << descendantNames(c);
            QVERIFY2(outside.isEmpty(), qPrintable(QStringLiteral("outside the test executable: ") +
                                                   outside.join(QStringLiteral(", "))));
            ::kill(-killed, SIGKILL);
            QVERIFY(child.waitForFinished(-1));
            const QStringList stayed = left.leftAfter(60000);
            QVERIFY2(stayed.isEmpty(),
                     qPrintable(QStringLiteral("left by the killed run: ") + stayed.join(QStringLiteral(", "))));
        }
        QProcess next;
        startXTests(next, wm, kOneFunction);
        QVERIFY(next.waitForStarted());
        QVERIFY(next.waitForFinished(-1));
        output = QString::fromUtf8(next.readAll());
        QVERIFY2(next.exitStatus() == QProcess::NormalExit && next.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("Totals: 3 passed, 0 failed, 0 skipped")), qPrintable(output));
        const QStringList folders =
            QDir::temp().entryList({QStringLiteral("varlo-test-%1-*").arg(killed)}, QDir::Dirs | QDir::Hidden);
        QVERIFY2(folders.isEmpty(), qPrintable(folders.join(QStringLiteral(", "))));
    }

    // A temporary folder of 90 characters or more holds the desktop: nothing of it is
    // limited by a path's length (a socket's name is). With VARLO_TEST_X_LOG the log holds
    // what the desktop's programs said, the window manager's debugging output with it.
    void aDesktopRunsFromALongTemporaryFolderAndLogsItsOutput_data() {
        QTest::addColumn<QString>("wm");
        QTest::addColumn<QString>("logged");  // a line the log holds
        QTest::newRow("openbox") << "openbox" << R"(^openbox\[\d+\]: Openbox-Debug: )";
        // xfwm4 as Debian builds it has no debugging output of its own: GLib's.
        QTest::newRow("xfwm4") << "xfwm4" << R"(^xfwm4\[\d+\]: \(xfwm4:\d+\): [A-Za-z-]+-DEBUG: )";
        QTest::newRow("metacity") << "metacity" << R"(^metacity\[\d+\]: FOCUS: )";
        // No window manager: the X server's start.
        QTest::newRow("none") << "none" << R"(^X desktop: Xvfb started as process \d+: Xvfb )";
    }
    void aDesktopRunsFromALongTemporaryFolderAndLogsItsOutput() {
        QFETCH(QString, wm);
        QFETCH(QString, logged);
        if (const QString missing = missingFor(wm); !missing.isEmpty()) QSKIP(qPrintable(missing));
        QTemporaryDir here;
        QVERIFY(here.isValid());
        const QString longFolder =
            here.filePath(QString(std::max<qsizetype>(1, 90 - here.path().size() - 1), QLatin1Char('t')));
        QVERIFY(longFolder.size() >= 90);
        QVERIFY(QDir().mkpath(longFolder));
        const QString log = here.filePath(QStringLiteral("x.log"));
        QProcess child;
        startXTests(child, wm, kOneFunction,
                    {QStringLiteral("TMPDIR=") + longFolder, QStringLiteral("VARLO_TEST_X_LOG=") + log});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForFinished(-1));
        const QString output = QString::fromUtf8(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("Totals: 3 passed, 0 failed, 0 skipped")), qPrintable(output));
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY2(QRegularExpression(logged, QRegularExpression::MultilineOption).match(text).hasMatch(),
                 qPrintable(text.left(4000)));
        // The run left nothing in the long folder.
        QVERIFY2(QDir(longFolder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 qPrintable(QDir(longFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                .join(QStringLiteral(", "))));
    }
};

VARLO_TEST(XDesktopStartTest)
#include "xdesktopstart_test.moc"
