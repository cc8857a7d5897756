// A refused open or change of a data file names its true cause, whichever window it
// comes from: a file or folder this account may not write, a file it may not read, a
// folder it may not enter, a read-only drive, a full disk, another user's lock.
// Nothing is changed or lost by any of them.
//
// Read-only and unreadable files and folders are made with file modes, which stop every account but
// the system administrator's: run as that, the test's body runs in a child process
// that gives itself up to the account "nobody" once the files are made. A full disk
// and a read-only drive are file systems of the child's own (support/privatemounts.h).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "admintest.h"
#include "common/datacore.h"
#include "common/sides.h"
#include "customer/window/kokyaku.h"
#include "customer/window/module2_core.h"
#include "customer/window/module2_lists.h"
#include "customer/records/kokyakuconnect.h"
#include "platform/db/transaction.h"
#include "shell/admin.h"
#include "shell/catalogue.h"
#include "shell/dopen.h"
#include "shell/login.h"
#include "shell/menu.h"
#include "shell/saiteki.h"
#include "shell/top.h"
#include "support/privatemounts.h"
#include "support/testmain.h"

using namespace admintest;
using common::Side;

namespace {

const char* const kHolderVariable = "VARLO_REFUSALS_HOLDER";

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList folderFiles() {
    return QDir(Module1::dataFolder(Side::Customer)).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList entryNames() {
    QStringList out;
    Module1::readDataEntries({Side::Customer}, [&](const Module1::DataEntry& e) { out << e.name; });
    return out;
}

// The other user: a process of this executable that opens the file for exclusive
// use (他接続不可), says "holding" and keeps it until its input ends.
[[noreturn]] void runHolder(const QString& path) {
    db::Connection cn;
    try {
        cn.open(path, core::databasePassword(), db::Connection::Mode::Exclusive);
    } catch (const std::exception& e) {
        std::printf("failed %s\n", e.what());
        std::fflush(stdout);
        std::_Exit(3);
    }
    std::fputs("holding\n", stdout);
    std::fflush(stdout);
    char line[16];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    cn.close();
    std::_Exit(0);
}

// Starts the other user holding `path` as runHolder does; what it said (holding, or why
// it could not).
QByteArray startHolder(QProcess& holder, const QString& path) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHolderVariable), path);
    holder.setProcessEnvironment(env);
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("RefusalsTest")});
    QByteArray said;
    while (!said.contains("holding\n") && holder.waitForReadyRead(120000)) said += holder.readAllStandardOutput();
    return said;
}

// The administrator's data-file page.
admin& filesPage() {
    admin& a = admin::instance();
    a.showModeless();
    a.Combo1->setCurrentIndex(admin::CustomerFiles);
    return a;
}

// What the person is told, and nothing else, by one step through a window.
QStringList act(const QString& path) {
    ui::testing::reset();
    if (path == QLatin1String("open")) {
        shell::openDopenFromMenu(0);
        dopen& d = dopen::instance();
        if (!clickRow(*d.ListView1, QStringLiteral("店A"))) return {QStringLiteral("(no row)")};
        d.Command1->click();
    } else if (path == QLatin1String("add")) {
        admin& a = filesPage();
        a.kokyakuAdd->click();
        type(a.kokyaku[0], QStringLiteral("店N"));
        a.kokyakuRun->click();
    } else if (path == QLatin1String("rename") || path == QLatin1String("delete")) {
        admin& a = filesPage();
        if (!clickRow(*a.ListView1, QStringLiteral("店A"))) return {QStringLiteral("(no row)")};
        if (path == QLatin1String("delete")) {
            ui::testing::setNextAnswers({ui::Yes});
            a.kokyakuDel->click();
        } else {
            a.kokyakuUp->click();
            type(a.kokyaku[0], QStringLiteral("店Z"));
            a.kokyakuRun->click();
        }
    } else if (path == QLatin1String("compact")) {
        saiteki& f = saiteki::instance();
        f.showModeless();
        if (!clickRow(*f.ListView1, QStringLiteral("店A"))) return {QStringLiteral("(no row)")};
        f.Command1->click();
    } else if (path == QLatin1String("save")) {
        // A record saved in the open file, as an editor's save writes it.
        try {
            db::Transaction t(*Module2::KyakuCn);
            Module2::KyakuCn->execute(QStringLiteral("INSERT INTO ユーザー (表示名, 更新日時) VALUES ('新しい客', ?)"),
                                      {db::nowStamp()});
            t.commit();
        } catch (const std::exception& e) {
            ui::msgBox(common::errorDescription(e), ui::OkOnly, QStringLiteral("ヴァルロ３"));
        }
    }
    QCoreApplication::processEvents();
    // A delete's refusal comes in place of its question (はい above, were it asked).
    return prompts();
}

}  // namespace

class RefusalsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsSet(kHolderVariable)) runHolder(qEnvironmentVariable(kHolderVariable));
    }
    void init() { ui::testing::reset(); }
    void cleanup() {
        ui::unloadAll();
        QCoreApplication::processEvents();
        Module1::CloseMainDb();
        Module1::releaseInstanceLock();
    }

    // Each cause on each path that meets it: what the person is told (%F: the data
    // folder), and afterwards the entries, the folder's files and the data file are
    // as they were (a save adds no row).
    void eachCauseIsNamed_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("told");
        const QString fileRO = QStringLiteral("ファイル '店A.mdb' は読み取り専用のため、変更できません。");
        const QString folderRO = QStringLiteral("フォルダ '%F' は読み取り専用のため、ファイルを作成、変更、削除できません。");
        const QString unreadable = QStringLiteral("ファイル '店A.mdb' は読み取りが許可されていないため、使用できません。");
        const QString closed = QStringLiteral("フォルダ '%F' は開くことが許可されていないため、その中のファイルを使用できません。");
        const QString full = QStringLiteral("ディスクの空き容量が足りません。");
        const QString inUse = QStringLiteral("ファイル '店A.mdb' は既に使用されています。"
                                             "他のユーザーが排他モードで開いているか、ロックされています。");
        const QString cannotAdd = QStringLiteral("データ名 『 店N 』 のデータファイルを作成できませんでした。\r\n");
        const QString cannotCompact = QStringLiteral("「 店A 」を最適化できませんでした。\r\n");
        const QString asItWas = QStringLiteral("\r\nデータファイルとデータ名は元のままです。\r\n");
        const QString cannotRename = QStringLiteral("データ名を 『 店A 』 から 『 店Z 』 に変更できませんでした。");
        const QString cannotDelete = QStringLiteral("データ名 『 店A 』 を削除できませんでした。");
        const struct {
            const char* cause;
            const char* path;
            QString told;
        } rows[] = {
            {"read-only file", "open", "''店A" + fileRO},
            {"read-only file", "rename", fileRO},
            {"read-only file", "delete", fileRO},
            {"read-only file", "compact", cannotCompact + fileRO},
            {"read-only folder", "add", cannotAdd + folderRO},
            {"read-only folder", "rename", folderRO},
            {"read-only folder", "delete", folderRO},
            {"read-only folder", "compact", cannotCompact + folderRO},
            {"read-only folder", "save", folderRO},
            {"unreadable file", "open", "''店A" + unreadable},
            {"unreadable file", "rename", unreadable},
            {"unreadable file", "delete", unreadable},
            {"unreadable file", "compact", cannotCompact + unreadable},
            {"folder not entered", "open", "''店A" + closed},
            {"folder not entered", "add", cannotAdd + closed},
            {"folder not entered", "rename", closed},
            {"folder not entered", "delete", closed},
            {"folder not entered", "compact", cannotCompact + closed},
            {"folder not entered", "save", closed},
            {"read-only drive", "open", "''店A" + fileRO},
            {"read-only drive", "add", cannotAdd + folderRO},
            {"read-only drive", "rename", fileRO},
            {"read-only drive", "delete", fileRO},
            {"read-only drive", "compact", cannotCompact + fileRO},
            {"full disk", "add", cannotAdd + full},
            {"full disk", "rename", cannotRename + asItWas + full},
            {"full disk", "delete", cannotDelete + asItWas + full},
            {"full disk", "compact", cannotCompact + full},
            {"full disk", "save", full},
            {"another user's lock", "open", "''店A" + inUse},
            {"another user's lock", "rename", inUse},
            {"another user's lock", "delete", inUse},
            {"another user's lock", "compact", QStringLiteral("「 店A 」は使用中の可能性があります。終了させてから実行して下さい。")},
        };
        for (const auto& r : rows)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(r.cause), QLatin1String(r.path))))
                << QString::fromLatin1(r.cause) << QString::fromLatin1(r.path) << r.told;
    }
    void eachCauseIsNamed() {
        QFETCH(QString, cause);
        QFETCH(QString, path);
        QFETCH(QString, told);
        const bool mounts = cause == QLatin1String("full disk") || cause == QLatin1String("read-only drive");
        const bool modes = cause.startsWith(QLatin1String("read-only f")) || cause == QLatin1String("unreadable file") ||
                           cause == QLatin1String("folder not entered");
        VARLO_IN_CHILD_WHEN("RefusalsTest", "eachCauseIsNamed", mounts || (modes && ::geteuid() == 0), mounts);
        QString disk, why;
        if (mounts) {
            // The program folder on a file system of its own (a copy of the templates
            // and the catalogue fits in 16 MiB).
            disk = testsupport::mountSmallDisk(16 * 1024, &why);
            QVERIFY2(!disk.isEmpty(), qPrintable(why));
        }
        std::optional<Catalogue> cat(std::in_place);
        QVERIFY(cat->open());
        Module2::registerKokyakuWindow();
        Module2::registerKokyakuRecords();
        QVERIFY(Module1::DataAdd(Side::Customer, QStringLiteral("店A"), {}));
        const QString file = Module1::dataFilePath(Side::Customer, QStringLiteral("店A"));
        const QString folder = Module1::dataFolder(Side::Customer);
        if (path == QLatin1String("save")) {
            QCOMPARE(act(QStringLiteral("open")), QStringList{});
            QVERIFY(kokyaku::loaded());
        }
        const QByteArray content = bytes(file);
        const QStringList files = folderFiles();

        QProcess holder;
        if (cause == QLatin1String("read-only file")) {
            VARLO_BECOME_ORDINARY_USER(cat->folder.path());
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadUser));
        } else if (cause == QLatin1String("read-only folder")) {
            VARLO_BECOME_ORDINARY_USER(cat->folder.path());
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser));
        } else if (cause == QLatin1String("unreadable file")) {
            VARLO_BECOME_ORDINARY_USER(cat->folder.path());
            QVERIFY(QFile::setPermissions(file, {}));
        } else if (cause == QLatin1String("folder not entered")) {
            VARLO_BECOME_ORDINARY_USER(cat->folder.path());
            QVERIFY(QFile::setPermissions(folder, {}));
        } else if (cause == QLatin1String("read-only drive")) {
            QVERIFY2(testsupport::mountReadOnly(folder, &why), qPrintable(why));
        } else if (cause == QLatin1String("full disk")) {
            QVERIFY(testsupport::fillDisk(disk, QStringLiteral("filler")));
        } else if (cause == QLatin1String("another user's lock")) {
            const QByteArray said = startHolder(holder, file);
            QVERIFY2(said.contains("holding\n"), said.constData());
        }

        QCOMPARE(act(path), QStringList{QString(told).replace(QStringLiteral("%F"), QDir::toNativeSeparators(folder))});

        // Nothing changed: the entry, the folder's files, the file's bytes.
        if (cause == QLatin1String("read-only folder") || cause == QLatin1String("folder not entered"))
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (cause == QLatin1String("unreadable file"))
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(entryNames(), QStringList{QStringLiteral("店A")});
        QCOMPARE(folderFiles(), files);
        if (path == QLatin1String("save")) {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT count(*) AS n FROM ユーザー WHERE 表示名 = '新しい客'"), *Module2::KyakuCn);
            QCOMPARE(rs.field(QStringLiteral("n")).toInt(), 0);
        } else {
            QVERIFY(bytes(file) == content);
        }
        if (holder.state() != QProcess::NotRunning) {
            holder.closeWriteChannel();
            QVERIFY(holder.waitForFinished(120000));
        }
        ui::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Module2::CloseKyakuDb();
        Module2::KyakuDbPath.clear();
        Module2::DataName.clear();
        cat.reset();
        Module1::BackToMenu = false;
    }

    // A catalogue the program cannot open is told once at the start, by its cause: not
    // as another user's exclusive use or a file that is not the program's database, and
    // not again as a catalogue that is not open. The splash and the menu follow; each
    // menu button whose window needs the catalogue tells the cause again and keeps the
    // menu, until the cause is gone and the button opens its window.
    void aCatalogueItCannotOpenIsToldOnce_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("told");
        QTest::newRow("missing") << "missing" << QStringLiteral("ファイル '%P' が見つかりません。");  // %P: its path
        QTest::newRow("read-only") << "read-only"
                                   << QStringLiteral("ファイル 'main.mdb' は読み取り専用のため、変更できません。");
        QTest::newRow("unreadable") << "unreadable"
                                    << QStringLiteral("ファイル 'main.mdb' は読み取りが許可されていないため、使用できません。");
        QTest::newRow("another user's exclusive use")
            << "exclusive use"
            << QStringLiteral("ファイル 'main.mdb' は既に使用されています。"
                              "他のユーザーが排他モードで開いているか、ロックされています。");
        QTest::newRow("another user's write")
            << "write" << QStringLiteral("ファイルは他のユーザーが使用中です。しばらく待ってからやり直すか、"
                                         "他のユーザーが閉じるまでお待ちください。");
    }
    void aCatalogueItCannotOpenIsToldOnce() {
        QFETCH(QString, cause);
        QFETCH(QString, told);
        const bool modes = cause == QLatin1String("read-only") || cause == QLatin1String("unreadable");
        VARLO_IN_CHILD_WHEN("RefusalsTest", "aCatalogueItCannotOpenIsToldOnce", modes && ::geteuid() == 0, false);
        testsupport::ProgramFolder folder;
        QVERIFY(folder.isValid());
        if (modes) VARLO_BECOME_ORDINARY_USER(folder.path());
        Module1::setInstanceLockName(QStringLiteral("varlo3-test-%1.lock").arg(QCoreApplication::applicationPid()));
        const QString catalogue = core::programPath(QStringLiteral("main.mdb"));
        told.replace(QStringLiteral("%P"), QDir::toNativeSeparators(catalogue));
        const QByteArray before = bytes(catalogue);
        QProcess holder;
        CatalogueReader writer;
        if (cause == QLatin1String("missing")) {
            QVERIFY(QFile::remove(catalogue));
        } else if (modes) {
            QVERIFY(QFile::setPermissions(catalogue, cause == QLatin1String("read-only")
                                                         ? QFile::ReadOwner | QFile::ReadUser
                                                         : QFile::Permissions()));
        } else if (cause == QLatin1String("exclusive use")) {
            const QByteArray said = startHolder(holder, catalogue);
            QVERIFY2(said.contains("holding\n"), said.constData());
        } else {
            QVERIFY(writer.hold());
        }

        QVERIFY(Module1::Main());
        QCOMPARE(prompts(), QStringList{told});
        QVERIFY(!Module1::MainCn->isOpen());
        QVERIFY(top::loaded());
        QVERIFY(top::instance().Timer1->fireNow());
        QCoreApplication::processEvents();
        QVERIFY(menu::loaded() && menu::instance().isVisible());
        QCOMPARE(prompts(), QStringList{told});
        for (const int button : {menu::Admin, menu::Customer, menu::Repair, menu::Compact}) {
            ui::testing::reset();
            menu::instance().Command[button]->click();
            QCoreApplication::processEvents();
            QCOMPARE(prompts(), QStringList{told});
            QVERIFY(menu::loaded() && menu::instance().isVisible());
            QVERIFY(!login::loaded() && !dopen::loaded() && !saiteki::loaded());
        }
        if (cause == QLatin1String("missing")) QVERIFY(!QFile::exists(catalogue));  // never made by opening
        else if (modes) QVERIFY(QFile::setPermissions(catalogue, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(bytes(catalogue), cause == QLatin1String("missing") ? QByteArray() : before);

        // The cause gone, the button opens its window.
        if (cause == QLatin1String("missing")) {
            QFile f(catalogue);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
        } else if (holder.state() != QProcess::NotRunning) {
            holder.closeWriteChannel();
            QVERIFY(holder.waitForFinished(120000));
        } else if (cause == QLatin1String("write")) {
            QVERIFY(writer.end());
        }
        ui::testing::reset();
        menu::instance().Command[menu::Admin]->click();
        QCoreApplication::processEvents();
        QCOMPARE(prompts(), QStringList{});
        QVERIFY(Module1::MainCn->isOpen());
        QVERIFY(login::loaded() && login::instance().isVisible());
    }
};
VARLO_TEST(RefusalsTest)
#include "refusals_test.moc"
