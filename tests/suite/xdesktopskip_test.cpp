// An X desktop test whose X server or window manager is not installed skips every
// function of every class of its executable, each saying why, so that a run counts what
// did not run. Qt Test runs nothing of the classes after one whose initTestCase skipped,
// and says nothing of them either: the classes skip function by function. Here the X
// desktop tests run in a child whose PATH lacks the program.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/testmain.h"

class XDesktopSkipTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyClassSkipsEachFunctionSayingWhy_data() {
        QTest::addColumn<bool>("withXvfb");  // Xvfb on the child's PATH
        QTest::addColumn<QString>("told");
        QTest::newRow("the window manager is not installed") << true << "the window manager openbox is not installed";
        QTest::newRow("the X server is not installed") << false << "Xvfb is not installed (Debian: xvfb)";
    }
    void everyClassSkipsEachFunctionSayingWhy() {
        QFETCH(bool, withXvfb);
        QFETCH(QString, told);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        if (withXvfb) {
            const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
            if (xvfb.isEmpty()) QSKIP("Xvfb is not installed (Debian: xvfb)");
            QVERIFY(QFile::link(xvfb, bin.filePath(QStringLiteral("Xvfb"))));
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), bin.path());
        env.insert(QStringLiteral("VARLO_TEST_X_WM"), QStringLiteral("openbox"));
        child.setProcessEnvironment(env);
        child.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ui_x11_tests")), QStringList());
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForFinished(-1));
        const QString output = QString::fromUtf8(child.readAll());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(output));

        // Each class's report: "Start testing of C" up to its totals.
        static const QRegularExpression classes(
            QStringLiteral(R"(\*+ Start testing of (\w+) \*+\n(.*?)\nTotals: (\d+) passed, (\d+) failed, (\d+) skipped)"),
            QRegularExpression::DotMatchesEverythingOption);
        int seen = 0;
        for (const QRegularExpressionMatch& m : classes.globalMatch(output)) {
            ++seen;
            const QString name = m.captured(1), report = m.captured(2);
            const int passed = m.captured(3).toInt(), failed = m.captured(4).toInt(), skipped = m.captured(5).toInt();
            const QString what = name + QStringLiteral(":\n") + report;
            QVERIFY2(failed == 0, qPrintable(what));
            // Only initTestCase and cleanupTestCase pass; every function between skips.
            QVERIFY2(passed == 2, qPrintable(what));
            QVERIFY2(skipped > 0, qPrintable(what));
            // Each skip on a line of its own, naming the function and why.
            const auto lines = [&report](const QString& pattern) {
                int n = 0;
                const QRegularExpression re(pattern, QRegularExpression::MultilineOption);
                for (auto it = re.globalMatch(report); it.hasNext(); it.next()) ++n;
                return n;
            };
            QVERIFY2(lines(QStringLiteral("^SKIP   : ")) == skipped, qPrintable(what));
            QVERIFY2(lines(QStringLiteral(R"(^SKIP   : %1::\w+\([^\n]*\) %2$)").arg(name, QRegularExpression::escape(told))) == skipped,
                     qPrintable(what));
        }
        // The executable holds more than one class: a class after the first is what a
        // skip in the first's initTestCase would leave unrun.
        QVERIFY2(seen >= 2, qPrintable(output));
    }
};

VARLO_TEST(XDesktopSkipTest)
#include "xdesktopskip_test.moc"
