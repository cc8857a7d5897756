// Saving a report as PDF never destroys or half-writes the file the user chose: the
// PDF goes into a new hidden file beside it that takes the name only when complete, on
// every file system; that file and the parts the writers fill in the temporary folder
// go with the save, or at the next save when the process that wrote them was killed.
// A save that fails tells the user why, naming the file or the folder. A part whose
// table or trailer is damaged is refused, or joined only into a file readers take whole.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/report/document.h"
#include "platform/report/output.h"
#include "pdftables.h"
#include "reportfixture.h"
#include "support/privatemounts.h"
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

// Every name in a folder, hidden ones and folders included.
QStringList namesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Names of the new files of saves in a folder: hidden, "<name>.varlo-<host>-<pid>-XXXXXX".
QStringList savesIn(const QString& folder, const QString& target, qint64 pid) {
    const QRegularExpression form(QStringLiteral("^\\.%1\\.varlo-[A-Za-z0-9-]+-%2-[A-Za-z0-9]{6}$")
                                      .arg(QRegularExpression::escape(target))
                                      .arg(pid));
    return namesIn(folder).filter(form);
}

// The description of the db::Error a save throws; empty when it saves.
QString saveFailure(const report::Document& doc, const QString& target) {
    try {
        report::writePdf(doc, target);
    } catch (const db::Error& e) {
        return e.description();
    }
    return {};
}

const QString kFolderRefuses = QStringLiteral(
    "フォルダ '%1' には新しいファイルを作成できないため、ファイル '報告.pdf' を保存できません"
    "（上書きする場合も、同じフォルダに新しいファイルを作成する必要があります）。別のフォルダに保存してください。");

// A process that has ended, and its id: no process of this id is running.
qint64 endedProcess() {
    QProcess p;
    p.start(QStringLiteral("true"), {});
    if (!p.waitForStarted()) return 0;
    const qint64 pid = p.processId();
    return p.waitForFinished(30000) ? pid : 0;
}

// The warnings given while it lives, kept; those the save gives of a part it refuses
// are not passed on to the test's log.
class WarningsSeen {
public:
    WarningsSeen() {
        seen_ = this;
        before_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            std::lock_guard lock(seen_->mutex_);
            if (type == QtWarningMsg) seen_->warnings_ << text;
            if (!text.startsWith(QLatin1String("PDF not joined: ")) && before_) before_(type, context, text);
        });
    }
    ~WarningsSeen() {
        qInstallMessageHandler(before_);
        seen_ = nullptr;
    }
    QStringList warnings() {
        std::lock_guard lock(mutex_);
        return warnings_;
    }

private:
    static inline WarningsSeen* seen_ = nullptr;
    static inline QtMessageHandler before_ = nullptr;
    std::mutex mutex_;
    QStringList warnings_;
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

// The child process of aRunningSaveIsKeptWhateverItsName: saves a report to the file
// named, its files named by the process id given (as a process of another process-id
// space names them, or a computer of the same name), and holds the save at the step
// named, saying so, until a line comes on its input; then says "saved <pages>", or why
// it failed.
[[noreturn]] void runHeldSave(const QString& target, qint64 namedPid, const QString& holdAt) {
    Shop shop;
    const auto doc = manyPages(shop, QStringLiteral("子"));
    report::testing::setPdfNameProcessId(namedPid);
    const report::PdfStep step = holdAt == QLatin1String("joining") ? report::PdfStep::Joining : report::PdfStep::PageWritten;
    static std::once_flag held;
    report::testing::setPdfStepHook([step](report::PdfStep reached) {
        if (reached != step) return;
        std::call_once(held, [] {
            const char told[] = "held\n";
            if (::write(STDOUT_FILENO, told, sizeof told - 1) < 0) std::_Exit(4);
            char c = 0;
            while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
            }
        });
    });
    const QString failure = saveFailure(*doc, target);
    const QByteArray out =
        (failure.isEmpty() ? QStringLiteral("saved %1").arg(doc->pageCount()) : failure).toUtf8() + '\n';
    if (::write(STDOUT_FILENO, out.constData(), static_cast<std::size_t>(out.size())) < 0) std::_Exit(4);
    std::_Exit(0);
}

// The child process of readOnlyFolderKeepsTheFile: as the user given (when run as the
// system administrator, whom permissions do not stop), saves a report to the file named
// and prints what the save said.
[[noreturn]] void runSaveAs(const QString& target, const QString& user) {
    if (::geteuid() == 0) {
        const auto id = static_cast<uid_t>(user.toUInt());
        if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) std::_Exit(5);
    }
    QString told;
    {
        Shop shop;
        told = saveFailure(*manyPages(shop, QStringLiteral("新")), target);
    }
    const QByteArray out = (told.isEmpty() ? QStringLiteral("saved") : told).toUtf8() + '\n';
    if (::write(STDOUT_FILENO, out.constData(), static_cast<std::size_t>(out.size())) < 0) std::_Exit(4);
    std::_Exit(0);
}

}  // namespace

class PdfSaveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsSet("VARLO_STOPPED_PDF"))
            runStoppedSave(qEnvironmentVariable("VARLO_STOPPED_PDF"), qEnvironmentVariable("VARLO_PDF_STOP_AT"));
        if (qEnvironmentVariableIsSet("VARLO_HELD_PDF"))
            runHeldSave(qEnvironmentVariable("VARLO_HELD_PDF"), qEnvironmentVariable("VARLO_PDF_NAME_PID").toLongLong(),
                        qEnvironmentVariable("VARLO_PDF_STOP_AT"));
        if (qEnvironmentVariableIsSet("VARLO_PDF_SAVE_AS"))
            runSaveAs(qEnvironmentVariable("VARLO_PDF_SAVE_AS"), qEnvironmentVariable("VARLO_PDF_USER"));
    }
    void cleanup() {
        report::testing::setPdfStepHook({});
        report::testing::setPdfFileFault({});
        report::testing::setPdfNameProcessId(0);
    }

    // A save that fails leaves the PDF saved earlier under that name byte for byte, and
    // nothing else: no new file beside it, no part in the temporary folder; the user is
    // told why (%T: the temporary folder, %F: the target's folder). Then a save that
    // succeeds replaces it, keeping its permissions.
    void failedSaveKeepsTheEarlierFile_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("call");  // the call on a file made to fail, -1 none
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("inParts");  // the call on a part, not on the file beside the target
        QTest::addColumn<QString>("message");  // empty: the test's own exception goes through
        const int none = -1;
        const int create = int(report::PdfFileCall::Create), write = int(report::PdfFileCall::Write),
                  sync = int(report::PdfFileCall::Sync), replace = int(report::PdfFileCall::Replace);
        const QString cannot = QStringLiteral("ため、ファイル '報告.pdf' を保存できません。");
        QTest::newRow("temporary folder missing") << QStringLiteral("no temporary folder") << none << 0 << true
                                                  << QStringLiteral("一時フォルダ '%T/ない' が見つからない") + cannot;
        QTest::newRow("temporary folder is a file") << QStringLiteral("temporary folder is a file") << none << 0 << true
                                                    << QStringLiteral("一時フォルダ '%T/ファイル' がフォルダではない") + cannot;
        QTest::newRow("a writer fails") << QStringLiteral("writing") << none << 0 << false
                                        << QStringLiteral("ファイル '報告.pdf' の PDF を作成中にエラーが発生しました。");
        QTest::newRow("joining fails") << QStringLiteral("joining") << none << 0 << true << QString();
        QTest::newRow("disk full") << QString() << write << ENOSPC << false
                                   << QStringLiteral("保存先のディスクの空き容量が足りない") + cannot;
        QTest::newRow("disk full told at the flush") << QString() << sync << ENOSPC << false
                                                     << QStringLiteral("保存先のディスクの空き容量が足りない") + cannot;
        QTest::newRow("quota reached") << QString() << write << EDQUOT << false
                                       << QStringLiteral("保存先のディスクの使用量が上限（クォータ）に達している") + cannot;
        QTest::newRow("file in use") << QString() << replace << EBUSY << false
                                     << QStringLiteral("ファイル '報告.pdf' は他のプログラムが使用中のため、上書きできません。"
                                                       "そのプログラムでファイルを閉じてからやり直してください。");
        QTest::newRow("replacing not allowed") << QString() << replace << EPERM << false
                                               << QStringLiteral("ファイル '報告.pdf' は読み取り専用か、"
                                                                 "上書きが許可されていないため、保存できません。");
        QTest::newRow("folder takes no new files") << QString() << create << EACCES << false << kFolderRefuses.arg(QStringLiteral("%F"));
        QTest::newRow("read-only drive") << QString() << create << EROFS << false << kFolderRefuses.arg(QStringLiteral("%F"));
        QTest::newRow("input/output error") << QString() << write << EIO << false
                                            << QStringLiteral("ファイル '報告.pdf' の保存中にエラーが発生しました（%1）。")
                                                   .arg(qt_error_string(EIO));
        QTest::newRow("temporary disk full") << QString() << write << ENOSPC << true
                                             << QStringLiteral("一時フォルダ '%T' のディスクの空き容量が足りない") + cannot;
        QTest::newRow("temporary folder not writable") << QString() << create << EACCES << true
                                                       << QStringLiteral("一時フォルダ '%T' に書き込めない") + cannot;
    }
    void failedSaveKeepsTheEarlierFile() {
        QFETCH(QString, failure);
        QFETCH(int, call);
        QFETCH(int, error);
        QFETCH(bool, inParts);
        QFETCH(QString, message);
        if (inParts && QThread::idealThreadCount() < 2)
            QSKIP("one processor: the PDF is written by one writer, without parts");
        Shop shop;
        QTemporaryDir folder, temp;
        const QString target = folder.filePath(QStringLiteral("報告.pdf"));
        report::writePdf(*manyPages(shop, QStringLiteral("前")), target);
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QByteArray earlier = bytesOf(target);
        QVERIFY(earlier.startsWith("%PDF"));

        const auto doc = manyPages(shop, QStringLiteral("新"));
        QFile notFolder(temp.filePath(QStringLiteral("ファイル")));
        QVERIFY(notFolder.open(QIODevice::WriteOnly));
        notFolder.close();
        std::optional<TempFolderAs> tmp;
        tmp.emplace(failure == QLatin1String("no temporary folder") ? temp.filePath(QStringLiteral("ない"))
                    : failure == QLatin1String("temporary folder is a file") ? notFolder.fileName()
                                                                            : temp.path());
        if (failure == QLatin1String("writing") || failure == QLatin1String("joining")) {
            const report::PdfStep step = failure == QLatin1String("joining") ? report::PdfStep::Joining : report::PdfStep::PageWritten;
            report::testing::setPdfStepHook([step](report::PdfStep reached) {
                if (reached == step) throw Failure();
            });
        }
        if (call >= 0)
            report::testing::setPdfFileFault([=](report::PdfFileCall made, const QString& file) {
                const bool part = file.endsWith(QLatin1String(".part"));
                return int(made) == call && part == inParts ? error : 0;
            });
        QString description;
        bool failed = false;
        try {
            report::writePdf(*doc, target);
        } catch (const db::Error& e) {
            failed = true;
            description = e.description();
        } catch (const Failure&) {
            failed = true;
        }
        QVERIFY(failed);
        message.replace(QLatin1String("%T"), QDir::toNativeSeparators(QDir(temp.path()).canonicalPath()));
        message.replace(QLatin1String("%F"), QDir::toNativeSeparators(folder.path()));
        QCOMPARE(description, message);
        QVERIFY(bytesOf(target) == earlier);
        QCOMPARE(namesIn(folder.path()), QStringList{QStringLiteral("報告.pdf")});
        QCOMPARE(partsIn(temp.path()), QStringList{});

        report::testing::setPdfStepHook({});
        report::testing::setPdfFileFault({});
        tmp.reset();
        tmp.emplace(temp.path());
        report::writePdf(*doc, target);
        QVERIFY(bytesOf(target) != earlier);
        QCOMPARE(pdfPages(target), doc->pageCount());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        QCOMPARE(namesIn(folder.path()), QStringList{QStringLiteral("報告.pdf")});
        QCOMPARE(partsIn(temp.path()), QStringList{});
    }

    // A part the writers left with one entry of its table damaged (the information said
    // to begin inside the font program, a font at another object, ...), one entry of
    // its trailer, or a reference: the save is refused, the user told that the
    // temporary folder's work file cannot be read, the warning naming the part and the
    // cause; nothing is left. Where no reader goes by the entry, the file is saved, and
    // qpdf finds nothing wrong in it, and each page has its text.
    void damagedPartTable_data() {
        QTest::addColumn<int>("part");       // 0: the first part joined, 1: the second
        QTest::addColumn<QString>("entry");  // the object whose entry is damaged, or a trailer's key
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("why");    // after the part's name; empty: saved ({object}: its number)
        const char* const misplaced = "not where its table says";
        struct Row {
            int part;
            const char *entry, *damage, *why;
        };
        for (const Row& r : std::initializer_list<Row>{
                 {1, "information", "inside the font program", misplaced},
                 {1, "font", "at the resources", misplaced},
                 {1, "catalog", "the next entry's offset", misplaced},
                 {1, "page tree", "offset 0", misplaced},
                 {1, "page", "into the table", misplaced},
                 {1, "content", "past the end", misplaced},
                 {1, "length", "a few bytes off", misplaced},
                 {1, "font program", "inside the content", misplaced},
                 {0, "information", "offset 0", misplaced},
                 {0, "page tree", "at the catalog", misplaced},
                 {0, "font program", "the next entry's offset", misplaced},
                 {0, "content", "inside the font program", misplaced},
                 {1, "resources", "marked free", "object {page} refers to object {resources}, which the file does not hold"},
                 {1, "resources", "inside a copy in the information", "object {resources} begins inside the object before it"},
                 {1, "resources", "at a copy after the catalog", misplaced},
                 {1, "font", "another generation", "bad xref entry"},
                 {1, "free entry", "an offset", ""},
                 {1, "/Root", "the page tree", "no catalog"},
                 {1, "/Root", "removed", "no catalog"},
                 {1, "/Info", "the resources", "no information dictionary"},
                 {1, "/Info", "an object it does not hold", "/Info names no object"},
                 {1, "/Info", "removed", "no information dictionary"},
                 {0, "/Info", "the page", "no information dictionary"},
                 {1, "/Size", "one less", "/Size not the table's"},
                 {0, "/Size", "one more", "/Size not the table's"},
                 {1, "page's /Resources", "the information",
                  "object {page} refers to object {information}, the part's catalog or information"},
                 {1, "page's /Parent", "the catalog", "page list out of form"},
                 // What PDF reads as a reference, written as Qt's writer does not: the
                 // part's page drawn with its own objects; and a string that a careless
                 // reading takes for one (the title's UTF-16 holds NULs).
                 {1, "page's /Contents", "a NUL inside its reference", ""},
                 {1, "page's /Resources", "a comment inside its reference", ""},
                 {0, "information", "a title like references", ""},
                 {1, "information", "a UTF-16 title with NULs", ""}}) {
            // The entry's own object not where its table says.
            const QString why = r.why == misplaced ? QStringLiteral("object {%1} %2").arg(QLatin1String(r.entry), QLatin1String(r.why))
                                                   : QString::fromLatin1(r.why);
            QTest::addRow("part %d, %s: %s", r.part + 1, r.entry, r.damage)
                << r.part << QString::fromLatin1(r.entry) << QString::fromLatin1(r.damage) << why;
        }
    }
    void damagedPartTable() {
        QFETCH(int, part);
        QFETCH(QString, entry);
        QFETCH(QString, damage);
        QFETCH(QString, why);
        if (QThread::idealThreadCount() < 2) QSKIP("one processor: the PDF is written by one writer, without parts");
        if (!haveQpdf()) QSKIP("qpdf is not installed");
        Shop shop;
        QTemporaryDir folder, temp;
        TempFolderAs tmp(temp.path());
        const auto doc = manyPages(shop, QStringLiteral("新"));
        const QString target = folder.filePath(QStringLiteral("報告.pdf"));
        // The file saved from whole parts, and its pages' text.
        report::writePdf(*doc, target);
        QCOMPARE(qpdfFinds(target), QString());
        const PdfText expected = pdfText(target);
        QCOMPARE(expected.errors, QString());
        QVERIFY(expected.pages.contains(QStringLiteral("新行300")));
        QVERIFY(QFile::remove(target));

        // The parts are joined in the order they are made.
        QStringList made;
        report::testing::setPdfFileFault([&](report::PdfFileCall call, const QString& file) {
            if (call == report::PdfFileCall::Create && file.endsWith(QLatin1String(".part"))) made << file;
            return 0;
        });
        QString damaged;
        report::testing::setPdfStepHook([&](report::PdfStep step) {
            if (step != report::PdfStep::PartsWritten) return;
            QStringList parts;
            for (const QString& p : made)
                if (QFileInfo::exists(p)) parts << p;
            QVERIFY(parts.size() > part);
            damaged = parts[part];
            QByteArray bytes = bytesOf(damaged);
            const std::optional<PdfRoles> first(std::in_place, bytes);
            QVERIFY(first->complete());
            const std::map<QString, int> objects = {
                {QStringLiteral("information"), first->info}, {QStringLiteral("catalog"), first->catalog},
                {QStringLiteral("page tree"), first->pageTree}, {QStringLiteral("page"), first->page},
                {QStringLiteral("resources"), first->resources}, {QStringLiteral("content"), first->content},
                {QStringLiteral("length"), first->length}, {QStringLiteral("font"), first->font},
                {QStringLiteral("font program"), first->program}, {QStringLiteral("free entry"), 0}};
            for (const auto& [name, number] : objects)
                why.replace(QStringLiteral("{%1}").arg(name), QString::number(number));
            // A copy of the resources without fonts, in a string of the information or
            // after the catalog (where the table has no object), which the resources'
            // entry then names.
            const QByteArray copy = QByteArray::number(first->resources) + " 0 obj\n<< /Font << >> >>\nendobj\n";
            std::optional<PdfRoles> copied;
            if (damage == QLatin1String("inside a copy in the information")) {
                bytes = withObject(bytes, first->info, [&](const QByteArray&) {
                    return QByteArray::number(first->info) + " 0 obj\n<<\n/Title (" + copy + ")\n>>\nendobj\n";
                });
                copied.emplace(bytes);
            } else if (damage == QLatin1String("at a copy after the catalog")) {
                bytes = withObject(bytes, first->catalog, [&](const QByteArray& catalog) { return catalog + copy; });
                copied.emplace(bytes);
            }
            const PdfRoles& roles = copied ? *copied : *first;
            auto inside = [&](int number) {
                for (const auto& s : roles.streams)
                    if (s.number == number) return (s.begin + s.end) / 2;
                return qint64(-1);
            };
            const auto at = [&](int number) { return roles.file.offsets[static_cast<std::size_t>(number)]; };
            const int size = static_cast<int>(roles.file.offsets.size());
            QByteArray out;
            if (entry.startsWith(QLatin1Char('/'))) {
                const std::map<QString, QByteArray> values = {
                    {QStringLiteral("the page tree"), QByteArray::number(roles.pageTree) + " 0 R"},
                    {QStringLiteral("the resources"), QByteArray::number(roles.resources) + " 0 R"},
                    {QStringLiteral("the page"), QByteArray::number(roles.page) + " 0 R"},
                    {QStringLiteral("an object it does not hold"), QByteArray::number(size) + " 0 R"},
                    {QStringLiteral("removed"), QByteArray()},
                    {QStringLiteral("one less"), QByteArray::number(size - 1)},
                    {QStringLiteral("one more"), QByteArray::number(size + 1)}};
                out = withTrailer(bytes, entry.toLatin1(), values.at(damage));
            } else if (entry.startsWith(QLatin1String("page's "))) {
                const QByteArray key = entry.mid(7).toLatin1();
                if (damage == QLatin1String("a NUL inside its reference")) {
                    out = withReferenceWritten(bytes, roles.page, key, QByteArray("#\0 0 R", 6));
                } else if (damage == QLatin1String("a comment inside its reference")) {
                    out = withReferenceWritten(bytes, roles.page, key, "# 0 %c\nR");
                } else {
                    const int to = damage == QLatin1String("the information") ? roles.info : roles.catalog;
                    out = withReference(bytes, roles, roles.page, key, to);
                }
            } else {
                const int number = objects.at(entry);
                // The information's title: a string whose nested parentheses and escaped
                // one hold what looks like references, or "11 0 R" in UTF-16.
                const std::map<QString, QByteArray> titles = {
                    {QStringLiteral("a title like references"), QByteArray("(a (b 11 0 R) c\\) 12 0 R)")},
                    {QStringLiteral("a UTF-16 title with NULs"),
                     QByteArray("(\xfe\xff\0" "1\0" "1\0 \0" "0\0 \0R)", 16)}};
                if (const auto title = titles.find(damage); title != titles.end()) {
                    out = withObject(bytes, number, [&](const QByteArray&) {
                        return QByteArray::number(number) + " 0 obj\n<<\n/Title " + title->second + "\n>>\nendobj\n";
                    });
                } else if (damage == QLatin1String("inside the font program")) {
                    out = withEntry(bytes, roles, number, inside(roles.program));
                } else if (damage == QLatin1String("inside the content")) {
                    out = withEntry(bytes, roles, number, inside(roles.content));
                } else if (damage == QLatin1String("at the resources")) {
                    out = withEntry(bytes, roles, number, at(roles.resources));
                } else if (damage == QLatin1String("at the catalog")) {
                    out = withEntry(bytes, roles, number, at(roles.catalog));
                } else if (damage == QLatin1String("inside a copy in the information")) {
                    out = withEntry(bytes, roles, number, bytes.indexOf(copy, at(roles.info)));
                } else if (damage == QLatin1String("at a copy after the catalog")) {
                    out = withEntry(bytes, roles, number, bytes.indexOf(copy, at(roles.catalog)));
                } else if (damage == QLatin1String("another generation")) {
                    out = bytes;
                    out.replace(roles.entries + 20 * number + 11, 5, "00001");
                } else if (damage == QLatin1String("an offset")) {
                    out = withEntry(bytes, roles, number, bytes.size() / 2, 'f');
                } else {
                    for (const auto& [kind, name] : kEntryDamages)
                        if (damage == QLatin1String(name)) out = withDamagedEntry(bytes, roles, number, kind, 0);
                }
            }
            QVERIFY(!out.isEmpty() && out != bytes);
            QFile f(damaged);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(out) == out.size());
        });
        WarningsSeen seen;
        const QString failure = saveFailure(*doc, target);
        QVERIFY(!damaged.isEmpty());
        const QStringList told = seen.warnings().filter(QStringLiteral("PDF not joined: "));
        if (!why.isEmpty()) {
            QCOMPARE(failure, QStringLiteral("一時フォルダ '%1' の作業ファイルを読み取れないため、ファイル '報告.pdf' を保存できません。")
                                  .arg(QDir::toNativeSeparators(QDir(temp.path()).canonicalPath())));
            QCOMPARE(told, QStringList{QStringLiteral("PDF not joined: %1: %2").arg(damaged, why)});
            QCOMPARE(namesIn(folder.path()), QStringList{});
            QCOMPARE(partsIn(temp.path()), QStringList{});
        } else {
            QCOMPARE(failure, QString());
            QCOMPARE(told, QStringList{});
            QCOMPARE(qpdfFinds(target), QString());
            const PdfText text = pdfText(target);
            QCOMPARE(text.errors, QString());
            QCOMPARE(text.pages, expected.pages);
        }
    }

    // A file that may be written, in a folder where no file may be added, is not
    // written over (a save failing half-way would destroy it): the save is refused,
    // saying that the folder takes no new files, and the file stays as it was. The
    // administrator is not stopped by permissions: then the save runs as another user,
    // in folders that user can reach.
    void readOnlyFolderKeepsTheFile() {
        Shop shop;
        QString why;
        const QString place = testsupport::folderOrdinaryUserReaches(&why);
        if (place.isEmpty()) QSKIP(qPrintable(why));
        QTemporaryDir base(place + QStringLiteral("/varlo-XXXXXX"));
        QVERIFY(base.isValid());
        QVERIFY(QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                                       QFile::ExeOther | QFile::WriteOther | QFile::ReadGroup |
                                                       QFile::ExeGroup | QFile::WriteGroup));
        const QString folder = base.filePath(QStringLiteral("共有"));
        const QString childTemp = base.filePath(QStringLiteral("一時"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(childTemp));
        const QString target = QDir(folder).filePath(QStringLiteral("報告.pdf"));
        report::writePdf(*manyPages(shop, QStringLiteral("前")), target);
        const QByteArray earlier = bytesOf(target);
        const bool administrator = ::geteuid() == 0;
        const uid_t user = administrator ? 65534 : ::geteuid();  // nobody
        const gid_t group = administrator ? 65534 : ::getegid();
        for (const QString& path : {folder, childTemp, target})
            QCOMPARE(::chown(QFile::encodeName(path).constData(), user, group), 0);
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0644), 0);
        QCOMPARE(::chmod(QFile::encodeName(childTemp).constData(), 0700), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VARLO_PDF_SAVE_AS"), target);
        env.insert(QStringLiteral("VARLO_PDF_USER"), QString::number(user));
        env.insert(QStringLiteral("TMPDIR"), childTemp);
        env.insert(QStringLiteral("HOME"), childTemp);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), childTemp);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("PdfSaveTest")});
        QVERIFY(child.waitForFinished(120000));
        const QString told = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        QVERIFY2(child.exitCode() == 0, qPrintable(QString::fromUtf8(child.readAllStandardError())));
        QCOMPARE(told.split(QLatin1Char('\n')).constLast(), kFolderRefuses.arg(QDir::toNativeSeparators(folder)));
        QVERIFY(bytesOf(target) == earlier);
        QCOMPARE(namesIn(folder), QStringList{QStringLiteral("報告.pdf")});
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0644));
        QCOMPARE(st.st_uid, user);
    }

    // A save killed (kill -9) while its writers paint or while the parts are joined
    // leaves the earlier file as it was, or no file under the name, and beside it only
    // its own new file, hidden and named by its process, whatever the file system; the
    // next save into that folder removes it, and the next save whatever its file the
    // parts the killed one left in the temporary folder.
    void killedSaveLeavesTheEarlierFile_data() {
        QTest::addColumn<QString>("stopAt");
        QTest::addColumn<bool>("earlier");
        // While the writers paint, the parts may have no name yet (files the system drops
        // with the process); once they are joined they have.
        QTest::newRow("writing, earlier file") << QStringLiteral("writing") << true;
        QTest::newRow("writing, no file before") << QStringLiteral("writing") << false;
        QTest::newRow("joining, earlier file") << QStringLiteral("joining") << true;
        QTest::newRow("joining, no file before") << QStringLiteral("joining") << false;
    }
    void killedSaveLeavesTheEarlierFile() {
        QFETCH(QString, stopAt);
        QFETCH(bool, earlier);
        if (stopAt == QLatin1String("joining") && QThread::idealThreadCount() < 2)
            QSKIP("one processor: the PDF is written without parts");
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
        const qint64 killed = child.processId();
        ::kill(static_cast<pid_t>(killed), SIGKILL);
        QVERIFY(child.waitForFinished(30000));
        QVERIFY2(told.contains("stopped"), told.constData());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        if (earlier) QVERIFY(bytesOf(target) == before);
        else QVERIFY(!QFileInfo::exists(target));
        const QStringList leftBeside = savesIn(folder.path(), QStringLiteral("報告.pdf"), killed);
        QCOMPARE(leftBeside.size(), 1);
        QCOMPARE(namesIn(folder.path()),
                 earlier ? (QStringList{leftBeside.front(), QStringLiteral("報告.pdf")}) : leftBeside);
        if (stopAt == QLatin1String("joining")) QVERIFY2(!left.isEmpty(), "the killed save left its parts");
        QCOMPARE(partsIn(temp.path()), left);

        // The next save, of another file in that folder, removes what the dead save left
        // there and in the temporary folder; its own files go too.
        TempFolderAs tmp(temp.path());
        const auto doc = manyPages(shop, QStringLiteral("次"));
        const QString next = folder.filePath(QStringLiteral("次.pdf"));
        report::writePdf(*doc, next);
        QCOMPARE(pdfPages(next), doc->pageCount());
        QCOMPARE(namesIn(folder.path()), earlier ? (QStringList{QStringLiteral("報告.pdf"), QStringLiteral("次.pdf")})
                                                 : QStringList{QStringLiteral("次.pdf")});
        if (earlier) QVERIFY(bytesOf(target) == before);
        QCOMPARE(partsIn(temp.path()), QStringList{});
    }

    // Another process saving into the same folder whose files' names say this computer
    // and a process that has ended here: a computer of the same name (installed from one
    // image), or a program in a container with its own process ids. Its save, held while
    // its writers paint or while its parts are joined, keeps its files through a save
    // of this process into that folder (they are locked) and completes; what a save that
    // is gone left with the same names, its lock free, is removed.
    void aRunningSaveIsKeptWhateverItsName_data() {
        QTest::addColumn<QString>("holdAt");
        QTest::newRow("writing") << QStringLiteral("writing");
        QTest::newRow("joining") << QStringLiteral("joining");
    }
    void aRunningSaveIsKeptWhateverItsName() {
        QFETCH(QString, holdAt);
        const bool inParts = QThread::idealThreadCount() > 1;
        if (holdAt == QLatin1String("joining") && !inParts) QSKIP("one processor: the PDF is written without parts");
        Shop shop;
        QTemporaryDir folder, temp;
        TempFolderAs tmp(temp.path());
        const qint64 ended = endedProcess();
        QVERIFY(ended > 0);
        const QString childTarget = folder.filePath(QStringLiteral("子.pdf"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VARLO_HELD_PDF"), childTarget);
        env.insert(QStringLiteral("VARLO_PDF_NAME_PID"), QString::number(ended));
        env.insert(QStringLiteral("VARLO_PDF_STOP_AT"), holdAt);
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("PdfSaveTest")});
        QVERIFY(child.waitForStarted());
        const std::unique_ptr<QProcess, void (*)(QProcess*)> stop(&child, [](QProcess* p) {
            if (p->state() == QProcess::NotRunning) return;
            p->kill();
            p->waitForFinished(30000);
        });
        QByteArray told;
        while (!told.contains("held\n") && child.state() == QProcess::Running && child.waitForReadyRead(120000))
            told += child.readAllStandardOutput();
        QVERIFY2(told.contains("held\n"), told.constData());

        const QStringList childFile = savesIn(folder.path(), QStringLiteral("子.pdf"), ended);
        QCOMPARE(childFile.size(), 1);
        const QStringList childParts = partsIn(temp.path());
        QCOMPARE(childParts.isEmpty(), !inParts);
        for (const QString& part : childParts) QVERIFY(part.startsWith(QStringLiteral("varlo-pdf-%1-").arg(ended)));
        const QString host = QRegularExpression(QStringLiteral("\\.varlo-(.+)-\\d+-[A-Za-z0-9]{6}$"))
                                 .match(childFile.front())
                                 .captured(1);
        QVERIFY(!host.isEmpty());
        // What a dead save of the same names left: its lock is free.
        const QString deadFile = QStringLiteral(".古.pdf.varlo-%1-%2-Zz9Zz9").arg(host).arg(ended);
        const QString deadPart = QStringLiteral("varlo-pdf-%1-Zz9Zz9.part").arg(ended);
        for (const QString& path : {folder.filePath(deadFile), temp.filePath(deadPart)}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write("saved part") > 0);
        }

        const auto doc = manyPages(shop, QStringLiteral("親"));
        const QString target = folder.filePath(QStringLiteral("親.pdf"));
        report::writePdf(*doc, target);
        QCOMPARE(pdfPages(target), doc->pageCount());
        QCOMPARE(namesIn(folder.path()), (QStringList{childFile.front(), QStringLiteral("親.pdf")}));
        QCOMPARE(partsIn(temp.path()), childParts);

        QVERIFY(child.write("go\n") == 3);
        QVERIFY(child.waitForBytesWritten(30000));
        QVERIFY(child.waitForFinished(120000));
        told += child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QString result = QString::fromUtf8(told).split(QLatin1Char('\n'), Qt::SkipEmptyParts).constLast();
        QVERIFY2(result.startsWith(QLatin1String("saved ")), qPrintable(result));
        QCOMPARE(pdfPages(childTarget), result.mid(6).toInt());
        QVERIFY(pdfPages(childTarget) > 1);
        QCOMPARE(namesIn(folder.path()), (QStringList{QStringLiteral("子.pdf"), QStringLiteral("親.pdf")}));
        QCOMPARE(partsIn(temp.path()), QStringList{});
    }

    // A file system that takes shorter names than 255 bytes (an encrypted home folder
    // takes 143) and refuses a longer one only when it is made: a target's name it takes,
    // too long with the part the new hidden file adds, is saved through a hidden name
    // that keeps less of it. What a killed save left under such a name is removed by the
    // next save.
    void shorterNamesOfAFileSystem_data() {
        QTest::addColumn<int>("nameMax");
        QTest::addColumn<QString>("name");
        QTest::newRow("143 bytes, a long name") << 143 << QString(40, QChar(u'長')) + QStringLiteral(".pdf");
        QTest::newRow("143 bytes, the longest name") << 143 << QString(46, QChar(u'長')) + QStringLiteral(".pdf");
        QTest::newRow("100 bytes") << 100 << QString(30, QChar(u'長')) + QStringLiteral(".pdf");
    }
    void shorterNamesOfAFileSystem() {
        QFETCH(int, nameMax);
        QFETCH(QString, name);
        QVERIFY(QFile::encodeName(name).size() <= nameMax);
        Shop shop;
        QTemporaryDir folder, temp;
        TempFolderAs tmp(temp.path());
        int refused = 0;
        report::testing::setPdfFileFault([&](report::PdfFileCall call, const QString& file) {
            if (call != report::PdfFileCall::Create || QFile::encodeName(QFileInfo(file).fileName()).size() <= nameMax)
                return 0;
            ++refused;
            return ENAMETOOLONG;
        });
        QStringList seen;
        std::mutex seenLock;
        report::testing::setPdfStepHook([&](report::PdfStep) {
            std::lock_guard lock(seenLock);
            if (seen.isEmpty()) seen = namesIn(folder.path()).filter(QRegularExpression(QStringLiteral("^\\.")));
        });
        const auto doc = manyPages(shop, QStringLiteral("新"));
        const QString target = folder.filePath(name);
        QCOMPARE(saveFailure(*doc, target), QString());
        QVERIFY(refused > 0);
        QCOMPARE(pdfPages(target), doc->pageCount());
        QCOMPARE(namesIn(folder.path()), QStringList{name});
        QCOMPARE(seen.size(), 1);
        const QByteArray hidden = QFile::encodeName(seen.front());
        QVERIFY2(hidden.size() <= nameMax, hidden.constData());
        const auto form = QRegularExpression(QStringLiteral("^\\.(長*)(\\.varlo-.+-)%1(-[A-Za-z0-9]{6})$")
                                                 .arg(QCoreApplication::applicationPid()))
                              .match(seen.front());
        QVERIFY2(form.hasMatch(), hidden.constData());
        QVERIFY(!form.captured(1).isEmpty());

        const qint64 ended = endedProcess();
        QVERIFY(ended > 0);
        const QString left = QStringLiteral(".%1%2%3%4").arg(form.captured(1), form.captured(2)).arg(ended).arg(form.captured(3));
        {
            QFile f(folder.filePath(left));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write("saved part") > 0);
        }
        report::testing::setPdfStepHook({});
        QCOMPARE(saveFailure(*doc, target), QString());
        QCOMPARE(namesIn(folder.path()), QStringList{name});
    }

    // What a running save has beside its target (named by this computer and process,
    // hidden) and in the temporary folder is left alone by other saves, as is anything
    // this program did not make: a file of another form, of another computer, of
    // another user, a folder, a link. Only a file is replaced: a device of that name is
    // refused and kept.
    void onlyDeadSavesFilesAreRemoved() {
        Shop shop;
        QTemporaryDir folder, temp, elsewhere;
        TempFolderAs tmp(temp.path());
        const auto doc = manyPages(shop, QStringLiteral("新"));
        const QString target = folder.filePath(QStringLiteral("報告.pdf"));

        // The name of a running save's file, seen while it writes.
        QStringList seen;
        std::mutex seenLock;  // the writers run in threads of their own
        report::testing::setPdfStepHook([&](report::PdfStep) {
            std::lock_guard lock(seenLock);
            if (seen.isEmpty()) seen = savesIn(folder.path(), QStringLiteral("報告.pdf"), QCoreApplication::applicationPid());
        });
        report::writePdf(*doc, target);
        report::testing::setPdfStepHook({});
        QCOMPARE(seen.size(), 1);
        QCOMPARE(namesIn(folder.path()), QStringList{QStringLiteral("報告.pdf")});
        const auto form = QRegularExpression(QStringLiteral("^(.*\\.varlo-)(.+)-(\\d+)-[A-Za-z0-9]{6}$")).match(seen.front());
        QVERIFY(form.hasMatch());
        const QString head = form.captured(1), host = form.captured(2);

        QProcess running;
        running.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(running.waitForStarted());
        const std::unique_ptr<QProcess, void (*)(QProcess*)> stop(&running, [](QProcess* p) {
            p->kill();
            p->waitForFinished(30000);
        });
        const qint64 ended = endedProcess();
        QVERIFY(ended > 0);
        auto named = [&](const QString& computer, qint64 pid, const QString& tag) {
            return QStringLiteral("%1%2-%3-%4").arg(head, computer, QString::number(pid), tag);
        };
        const QString dead = named(host, ended, QStringLiteral("abcdef"));
        const QString deadOfOther = QStringLiteral(".次.pdf.varlo-%1-%2-ABC123").arg(host).arg(ended);
        QStringList kept = {
            named(host, running.processId(), QStringLiteral("abcdef")),  // a running save's
            named(host + QStringLiteral("x"), ended, QStringLiteral("abcdef")),  // another computer's
            QStringLiteral("報告.pdf.Ab12Cd"),  // another program's way of saving
            QStringLiteral(".報告.pdf.varlo-abcdef"),
            named(host, ended, QStringLiteral("abcdefg")),
        };
        for (const QString& name : kept + QStringList{dead, deadOfOther}) {
            QFile f(folder.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write("saved part") > 0);
        }
        const QString deadFolder = named(host, ended, QStringLiteral("folder"));
        QVERIFY(QDir(folder.path()).mkdir(deadFolder));
        kept << deadFolder;
        const QString linked = elsewhere.filePath(QStringLiteral("大切.pdf"));
        {
            QFile f(linked);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString deadLink = named(host, ended, QStringLiteral("linked"));
        QVERIFY(QFile::link(linked, folder.filePath(deadLink)));
        kept << deadLink;
        if (::geteuid() == 0) {  // another user's (only the administrator can give a file away)
            const QString others = named(host, ended, QStringLiteral("others"));
            QFile f(folder.filePath(others));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            QCOMPARE(::chown(QFile::encodeName(f.fileName()).constData(), 65534, 65534), 0);
            kept << others;
        }
        // Parts in the temporary folder: a running save's, a dead one's, another form.
        const QString alivePart = QStringLiteral("varlo-pdf-%1-abcdef.part").arg(running.processId());
        const QString deadPart = QStringLiteral("varlo-pdf-%1-abcdef.part").arg(ended);
        const QString foreignPart = QStringLiteral("varlo-pdf-abcdef.part");
        for (const QString& name : {alivePart, deadPart, foreignPart}) {
            QFile f(temp.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }

        report::writePdf(*doc, target);
        QCOMPARE(pdfPages(target), doc->pageCount());
        kept << QStringLiteral("報告.pdf");
        kept.sort();
        QCOMPARE(namesIn(folder.path()), kept);
        QVERIFY(QFileInfo::exists(linked));
        if (QThread::idealThreadCount() > 1) QCOMPARE(partsIn(temp.path()), (QStringList{alivePart, foreignPart}));

        QString description = saveFailure(*doc, QStringLiteral("/dev/null"));
        QCOMPARE(description, QStringLiteral("'null' はファイルではない（フォルダや装置など）ため、PDF ファイルを保存できません。"));
        struct stat st {};
        QCOMPARE(::stat("/dev/null", &st), 0);
        QVERIFY(S_ISCHR(st.st_mode));
    }
};
VARLO_TEST(PdfSaveTest)
#include "pdfsave_test.moc"
