// Saving a report as PDF never destroys or half-writes the file the user chose: the
// PDF goes into a new file that takes the name only when complete, and the parts the
// writers fill in the temporary folder go with the save, or at the next save when
// the process that wrote them was killed.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/report/document.h"
#include "platform/report/output.h"
#include "reportfixture.h"
#include "support/testmain.h"

using namespace reporttest;

namespace {

// A report of several pages (a customer whose address runs over them).
std::unique_ptr<report::Document> manyPages(Shop& shop, const QString& title) {
    QStringList lines;
    for (int i = 1; i <= 300; ++i) lines << QStringLiteral("%1行%2").arg(title).arg(i, 3, 10, QLatin1Char('0'));
    shop.cn.execute(QStringLiteral("UPDATE 客 SET 住所 = ? WHERE 並び = 1"), {lines.join(QLatin1Char('\n'))});
    report::DataEnvironment env(shop.cn);
    addDemoCommand(env);
    report::Layout l = demoLayout();
    l.margins = {720, 720, 300, 720};
    l.title = title;
    return std::make_unique<report::Document>(l, env.execute(l.command), QDateTime(QDate(2026, 4, 1), QTime(9, 5, 7)));
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList partsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("varlo-pdf-*.part")}, QDir::Files | QDir::Hidden);
}

// The temporary folder for the parts, for the time of a test.
struct TempFolderAs {
    QByteArray before = qgetenv("TMPDIR");
    explicit TempFolderAs(const QString& folder) { qputenv("TMPDIR", QFile::encodeName(folder)); }
    ~TempFolderAs() {
        if (before.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", before);
    }
};

struct Failure : std::runtime_error {
    Failure() : std::runtime_error("the test's failure") {}
};

// The child process of killedSaveLeavesTheEarlierFile: saves a report to the file named
// in the environment and stops, to be killed, at the step named.
[[noreturn]] void runStoppedSave(const QString& target, const QString& stopAt) {
    Shop shop;
    const auto doc = manyPages(shop, QStringLiteral("新"));
    const report::PdfStep step = stopAt == QLatin1String("joining") ? report::PdfStep::Joining : report::PdfStep::PageWritten;
    report::testing::setPdfStepHook([step](report::PdfStep reached) {
        if (reached != step) return;
        const char told[] = "stopped\n";
        if (::write(STDOUT_FILENO, told, sizeof told - 1) < 0) std::_Exit(4);
        for (;;) ::pause();
    });
    try {
        report::writePdf(*doc, target);
    } catch (...) {
    }
    std::_Exit(3);  // the step was never reached
}

}  // namespace

class PdfSaveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsSet("VARLO_STOPPED_PDF"))
            runStoppedSave(qEnvironmentVariable("VARLO_STOPPED_PDF"), qEnvironmentVariable("VARLO_PDF_STOP_AT"));
    }
    void cleanup() { report::testing::setPdfStepHook({}); }

    // A save that fails leaves the PDF saved earlier under that name byte for byte, and
    // nothing else: no new file beside it, no part in the temporary folder. Then a
    // save that succeeds replaces it, keeping its permissions.
    void failedSaveKeepsTheEarlierFile_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("temporary folder missing") << QStringLiteral("no temporary folder");
        QTest::newRow("temporary folder is a file") << QStringLiteral("temporary folder is a file");
        QTest::newRow("a writer fails") << QStringLiteral("writing");
        QTest::newRow("joining fails") << QStringLiteral("joining");
    }
    void failedSaveKeepsTheEarlierFile() {
        QFETCH(QString, failure);
        if (failure != QLatin1String("writing") && QThread::idealThreadCount() < 2)
            QSKIP("one processor: the PDF is written by one writer, without parts");
        Shop shop;
        QTemporaryDir folder, temp;
        const QString target = folder.filePath(QStringLiteral("報告.pdf"));
        report::writePdf(*manyPages(shop, QStringLiteral("前")), target);
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QByteArray earlier = bytesOf(target);
        QVERIFY(earlier.startsWith("%PDF"));

        const auto doc = manyPages(shop, QStringLiteral("新"));
        const bool noFolder = failure.startsWith(QLatin1String("temporary folder")) || failure.startsWith(QLatin1String("no "));
        QFile notFolder(temp.filePath(QStringLiteral("ファイル")));
        QVERIFY(notFolder.open(QIODevice::WriteOnly));
        notFolder.close();
        std::optional<TempFolderAs> tmp;
        tmp.emplace(failure == QLatin1String("no temporary folder") ? temp.filePath(QStringLiteral("ない"))
                    : failure == QLatin1String("temporary folder is a file") ? notFolder.fileName()
                                                                            : temp.path());
        const report::PdfStep step = failure == QLatin1String("joining") ? report::PdfStep::Joining : report::PdfStep::PageWritten;
        if (!noFolder)
            report::testing::setPdfStepHook([step](report::PdfStep reached) {
                if (reached == step) throw Failure();
            });
        bool failed = false;
        try {
            report::writePdf(*doc, target);
        } catch (const db::Error& e) {
            failed = true;
            QCOMPARE(e.description(), QStringLiteral("ファイル '報告.pdf' に書き込めません。"));
        } catch (const Failure&) {
            failed = true;
        }
        QVERIFY(failed);
        QVERIFY(bytesOf(target) == earlier);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("報告.pdf")});
        QCOMPARE(partsIn(temp.path()), QStringList{});

        report::testing::setPdfStepHook({});
        tmp.reset();
        tmp.emplace(temp.path());
        report::writePdf(*doc, target);
        QVERIFY(bytesOf(target) != earlier);
        QCOMPARE(pdfPages(target), doc->pageCount());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("報告.pdf")});
        QCOMPARE(partsIn(temp.path()), QStringList{});
    }

    // A save killed (kill -9) while its writers paint or while the parts are joined
    // leaves the earlier file as it was, or no file under the name; the parts it left
    // are removed by the next save, whatever that save's file.
    void killedSaveLeavesTheEarlierFile_data() {
        QTest::addColumn<QString>("stopAt");
        QTest::addColumn<bool>("earlier");
        // While the writers paint, the parts may have no name yet (files the system drops
        // with the process); once they are joined they have.
        QTest::newRow("writing, earlier file") << QStringLiteral("writing") << true;
        QTest::newRow("joining, earlier file") << QStringLiteral("joining") << true;
        QTest::newRow("joining, no file before") << QStringLiteral("joining") << false;
    }
    void killedSaveLeavesTheEarlierFile() {
        QFETCH(QString, stopAt);
        QFETCH(bool, earlier);
        if (QThread::idealThreadCount() < 2) QSKIP("one processor: the PDF is written without parts");
        Shop shop;
        QTemporaryDir folder, temp;
        const QString target = folder.filePath(QStringLiteral("報告.pdf"));
        QByteArray before;
        if (earlier) {
            report::writePdf(*manyPages(shop, QStringLiteral("前")), target);
            before = bytesOf(target);
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VARLO_STOPPED_PDF"), target);
        env.insert(QStringLiteral("VARLO_PDF_STOP_AT"), stopAt);
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("PdfSaveTest")});
        QVERIFY(child.waitForStarted());
        QByteArray told;
        while (!told.contains("stopped") && child.state() == QProcess::Running && child.waitForReadyRead(60000))
            told += child.readAllStandardOutput();
        const QStringList left = partsIn(temp.path());
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(30000));
        QVERIFY2(told.contains("stopped"), told.constData());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        if (earlier) QVERIFY(bytesOf(target) == before);
        else QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 earlier ? QStringList{QStringLiteral("報告.pdf")} : QStringList{});
        if (stopAt == QLatin1String("joining")) QVERIFY2(!left.isEmpty(), "the killed save left its parts");
        QCOMPARE(partsIn(temp.path()), left);

        // The next save, of another file, removes the dead save's parts; its own go too.
        TempFolderAs tmp(temp.path());
        const auto doc = manyPages(shop, QStringLiteral("次"));
        const QString next = folder.filePath(QStringLiteral("次.pdf"));
        report::writePdf(*doc, next);
        QCOMPARE(pdfPages(next), doc->pageCount());
        QCOMPARE(partsIn(temp.path()), QStringList{});
    }

    // Parts of a save still running (its process alive) are left alone; only a file
    // is replaced: a device of that name is refused and kept.
    void onlyDeadPartsAndFilesAreTouched() {
        Shop shop;
        QTemporaryDir folder, temp;
        TempFolderAs tmp(temp.path());
        const QString alive = QStringLiteral("varlo-pdf-%1-abcdef.part").arg(QCoreApplication::applicationPid());
        const QString dead = QStringLiteral("varlo-pdf-999999999-abcdef.part");
        const QString foreign = QStringLiteral("varlo-pdf-abcdef.part");
        for (const QString& name : {alive, dead, foreign}) {
            QFile f(temp.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const auto doc = manyPages(shop, QStringLiteral("新"));
        report::writePdf(*doc, folder.filePath(QStringLiteral("報告.pdf")));
        QCOMPARE(partsIn(temp.path()), (QStringList{alive, foreign}));

        QString description;
        try {
            report::writePdf(*doc, QStringLiteral("/dev/null"));
        } catch (const db::Error& e) {
            description = e.description();
        }
        QCOMPARE(description, QStringLiteral("ファイル 'null' に書き込めません。"));
        struct stat st {};
        QCOMPARE(::stat("/dev/null", &st), 0);
        QVERIFY(S_ISCHR(st.st_mode));
    }
};
VARLO_TEST(PdfSaveTest)
#include "pdfsave_test.moc"
