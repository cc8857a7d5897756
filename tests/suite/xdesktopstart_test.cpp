// The X desktop tests tell the truth about their desktop: only an X server or window
// manager that is not installed makes them skip; one that is installed and ends before it
// comes up fails them, naming it, so that a run never counts a desktop that did not come
// up as passed. Here the X desktop tests run in a child with a stand-in for Xvfb or the
// window manager first on its PATH.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/testmain.h"

class XDesktopStartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aDesktopThatDoesNotComeUpFailsNamingIt_data() {
        QTest::addColumn<QString>("standIn");   // the program stood in for
        QTest::addColumn<QString>("script");    // what it does
        QTest::addColumn<bool>("skips");
        QTest::addColumn<QString>("told");
        QTest::newRow("the window manager exits at once")
            << "openbox" << "exit 3" << false << "the window manager openbox exited with status 3 before it came up";
        QTest::newRow("the window manager cannot be run")
            << "openbox" << "exec /nonexistent/openbox" << false << "the window manager openbox could not be run";
        QTest::newRow("the X server exits at once")
            << "Xvfb" << "echo broken >&2; exit 1" << false << "Xvfb exited with status 1 before it took connections";
        // The pipe closes as a server ends, a moment before its end can be collected; here
        // the moment is long.
        QTest::newRow("the X server closes its pipe and ends a moment later")
            << "Xvfb" << "eval \"exec $2>&-\"; sleep 1; exit 4" << false
            << "Xvfb exited with status 4 before it took connections";
        QTest::newRow("the window manager is not installed")
            << "" << "" << true << "the window manager openbox is not installed";
    }
    void aDesktopThatDoesNotComeUpFailsNamingIt() {
        QFETCH(QString, standIn);
        QFETCH(QString, script);
        QFETCH(bool, skips);
        QFETCH(QString, told);
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is not installed (Debian: xvfb)");
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        QString path = bin.path();
        if (!standIn.isEmpty()) {
            QFile f(bin.filePath(standIn));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n" + script.toUtf8() + "\n");
            f.close();
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            path += QLatin1Char(':') + qEnvironmentVariable("PATH");
        } else {
            // Xvfb alone of the desktop's programs is on this PATH.
            QVERIFY(QFile::link(QStandardPaths::findExecutable(QStringLiteral("Xvfb")), bin.filePath(QStringLiteral("Xvfb"))));
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), path);
        env.insert(QStringLiteral("VARLO_TEST_X_WM"), QStringLiteral("openbox"));
        child.setProcessEnvironment(env);
        child.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ui_x11_tests")),
                    {QStringLiteral("ActivationX11Test"), QStringLiteral("theRecordNamesWhatTheWindowManagerActivated")});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForFinished(-1));
        const QString output = QString::fromUtf8(child.readAll());
        QVERIFY2(output.contains(told), qPrintable(output));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        if (skips) {
            QCOMPARE(child.exitCode(), 0);
            QVERIFY2(output.contains(QStringLiteral("SKIP   : ")), qPrintable(output));
        } else {
            QVERIFY2(child.exitCode() != 0, qPrintable(output));
            QVERIFY2(!output.contains(QStringLiteral("SKIP   : ")), qPrintable(output));
            QVERIFY2(output.contains(QStringLiteral("FAIL!  : ActivationX11Test::initTestCase()")), qPrintable(output));
        }
    }
};

VARLO_TEST(XDesktopStartTest)
#include "xdesktopstart_test.moc"
