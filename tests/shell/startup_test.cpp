/*
 * Runs the program's start-up, menu and small windows as a user would meet them, and checks what
 * they leave behind. Tests click real buttons or call Module1 directly, then read the outcome from
 * the lists ui::testing records, from the windows loaded, or from main.mdb through a second
 * connection. Windows, recorded lists, Module1's connection and the endRequests counter are shared
 * by the whole process, so init resets the records and cleanup unloads the windows before the next
 * test. Tests that need files work in a ProgramFolder, which has to exist before the catalogue is
 * opened or menu.ini is written.
 */
#include <QDir>
#include <QPushButton>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <unistd.h>

#include "platform/core/codepage.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/core/programfolder.h"
#include "platform/core/settings.h"
#include "platform/ui/clock.h"
#include "platform/ui/shell.h"
#include "platform/ui/testing.h"
#include "shell/login.h"
#include "shell/menu.h"
#include "shell/saiteki.h"
#include "shell/module1.h"
#include "shell/msgboxf.h"
#include "shell/seqinput.h"
#include "shell/top.h"
#include "shell/version.h"
#include "support/fixture.h"
#include "support/testmain.h"

namespace {
// Counts requests to end the program, which arrive through Module1's hook. StartupTest and
// MenuTest share it, and each sets it back to 0 in init.
int endRequests = 0;
void countEnd() { ++endRequests; }

// Writes to the current program folder, so a ProgramFolder must be in place first, and replaces
// any menu.ini there. The text is stored in code page 932. A QVERIFY that fails here marks the
// test as failed but returns only from this helper, not from the test that called it.
void writeMenuIni(const QString& utf8Text) {
    QFile f(QDir(core::programFolder()).filePath("menu.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(core::toCp932(utf8Text));
}

// Clicks a button as a person does, on the test's clock: "click" or "double" (press,
// release, the second press as a double click, release) or "KEY" (a key on keyTarget),
// each with the pause before it in ms: "double 0, click 150".
void clickBursts(QAbstractButton* button, QWidget* keyTarget, const QString& clicks) {
    ui::testing::useTestClock();
    const QPoint at = button->rect().center();
    for (const QString& step : clicks.split(QStringLiteral(", "))) {
        const QStringList parts = step.split(QLatin1Char(' '));
        // The pause is counted from the last press, not from the start of the burst. For "double
        // 0, click 150" the presses fall at 0, 120 and 270 ms.
        ui::testing::advanceClock(parts[1].toInt());
        if (parts[0] == QLatin1String("F1")) {
            QTest::keyClick(keyTarget, Qt::Key_F1);
            continue;
        }
        QTest::mouseClick(button, Qt::LeftButton, {}, at);
        if (parts[0] == QLatin1String("double")) {
            ui::testing::advanceClock(120);
            QTest::mouseDClick(button, Qt::LeftButton, {}, at);
            // mouseDClick stands for the second press alone, so the release has to be sent
            // separately; without it the button would stay down and the second click would never
            // be completed.
            QTest::mouseRelease(button, Qt::LeftButton, {}, at);
        }
        QCoreApplication::processEvents();
    }
}

// Rows shared by the help test and the web and mail test. The calling _data function must first
// add its two columns in this order: the clicks as QString, then the expected starts as int. The
// rows place the limit between one burst and the next somewhere above 200 ms and below 2000 ms,
// without fixing it more closely.
void burstRows() {
    QTest::newRow("a double click") << "double 0" << 1;
    QTest::newRow("a triple click") << "double 0, click 150" << 1;
    QTest::newRow("two clicks a moment apart") << "click 0, click 200" << 1;
    QTest::newRow("two clicks after a pause") << "click 0, click 2000" << 2;
    QTest::newRow("two double clicks after a pause") << "double 0, double 3000" << 2;
}

// Reads the version through a connection of its own, so it sees what is stored in the file and not
// what Module1 holds. Without a row No 5 it gives a null string, which QString compares as equal
// to an empty one.
QString catalogueVersion() {
    db::Connection cn;
    cn.open(core::programPath("main.mdb"), core::databasePassword());
    db::Recordset rs;
    rs.open("SELECT ﾃﾞｰﾀ FROM main WHERE [No] = 5", cn);
    return rs.eof() ? QString() : rs.field("ﾃﾞｰﾀ").toString();
}
}  // namespace

// Start-up: single instance, catalogue, upgrade, splash giving way to the menu.
class StartupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        ui::testing::reset();
        // The process id in the name keeps two test runs at the same time from refusing each
        // other.
        Module1::setInstanceLockName(QStringLiteral("varlo3-test-%1.lock").arg(QCoreApplication::applicationPid()));
        Module1::setEndProgramHook(countEnd);
        endRequests = 0;
    }
    // The order matters: windows go first, with their pending events, because they may still use
    // the catalogue; then the connection is closed, and last the lock is released so that the next
    // test can take it. The tests that never opened the catalogue or took the lock pass through
    // here as well.
    void cleanup() {
        ui::unloadAll();
        QCoreApplication::processEvents();
        Module1::CloseMainDb();
        Module1::releaseInstanceLock();
    }

    // The lock belongs to the account's session: another account (another
    // runtime folder) holding its own lock does not stop this one.
    void instanceLockIsPerSession() {
        // The variable belongs to the whole process, so its value is kept for the tests that
        // follow.
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        QTemporaryDir mine, theirs;
        qputenv("XDG_RUNTIME_DIR", theirs.path().toLocal8Bit());
        // The path is worked out anew at each call, so it follows the variable: this lock lies in
        // one folder, and the one taken below in the other. Both are held at the same time, which
        // is the point of the test.
        QLockFile other(Module1::instanceLockPath());
        QVERIFY(other.tryLock(0));
        QVERIFY(Module1::instanceLockPath().startsWith(theirs.path()));
        qputenv("XDG_RUNTIME_DIR", mine.path().toLocal8Bit());
        QVERIFY(Module1::takeInstanceLock());
        QVERIFY(QFileInfo::exists(Module1::instanceLockPath()));
        QVERIFY(Module1::instanceLockPath().startsWith(mine.path()));
        Module1::releaseInstanceLock();
        // Without a session folder: the temporary folder, with the account's number.
        qunsetenv("XDG_RUNTIME_DIR");
        // The temporary folder may be common to several accounts, so the user id goes in front of
        // the name; for user 1000 it begins with "1000-".
        QVERIFY(QFileInfo(Module1::instanceLockPath()).fileName().startsWith(QString::number(::getuid()) + u'-'));
        // A null value means that the variable was not set at all, which differs from set but
        // empty, so it is removed again instead of being set to nothing.
        if (saved.isNull()) qunsetenv("XDG_RUNTIME_DIR");
        else qputenv("XDG_RUNTIME_DIR", saved);
    }

    void secondInstanceIsRefused() {
        testsupport::ProgramFolder folder;
        QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
        // Another running copy in this session holds the lock.
        QLockFile other(Module1::instanceLockPath());
        // The holder is a second QLockFile in this same process; it blocks Main just as a lock
        // held by another process would. The 0 means that tryLock does not wait.
        QVERIFY(other.tryLock(0));
        QVERIFY(!Module1::Main());
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(ui::testing::messages()[0].prompt, QStringLiteral("すでに「ヴァルロ３」は起動されています。"));
        QCOMPARE(ui::testing::messages()[0].style, 16);
        QCOMPARE(ui::testing::messages()[0].title, QStringLiteral("ヴァルロ３"));
        QVERIFY(!Module1::MainCn);  // the catalogue was never opened
        QVERIFY(!top::loaded());
    }

    void splashGivesWayToTheMenu() {
        testsupport::ProgramFolder folder;
        QVERIFY(folder.isValid());
        QVERIFY(Module1::Main());
        QCOMPARE(Module1::MsgTitle, QStringLiteral("ヴァルロ３"));
        QVERIFY(Module1::MainCn && Module1::MainCn->isOpen());
        QVERIFY(ui::testing::messages().empty());
        QVERIFY(top::loaded());
        // This is the program's version. The catalogue keeps a number of its own, which the
        // upgrade test below expects to be 3.1.1.
        QCOMPARE(top::instance().Label2->text(), QStringLiteral("バージョン 3.1.2"));
        // Only the range can be checked here; splashColourNumbers covers how a number comes about,
        // with 1 and 15 as the ends.
        const int colour = top::instance().figureColourNumber();
        QVERIFY(colour >= 1 && colour <= 15);
        QVERIFY(!menu::loaded());
        // Firing the timer by hand spares the wait. The events that follow let the splash unload
        // and the menu appear.
        QVERIFY(top::instance().Timer1->fireNow());
        QCoreApplication::processEvents();
        QVERIFY(!top::loaded());
        QVERIFY(menu::loaded());
        QVERIFY(menu::instance().isVisible());
        // The splash closing by itself must not be taken for the user ending the program.
        QCOMPARE(endRequests, 0);
    }

    void missingCatalogueIsReportedAndStartGoesOn() {
        testsupport::ProgramFolder folder;
        QVERIFY(QFile::remove(core::programPath("main.mdb")));
        QVERIFY(Module1::Main());
        QCOMPARE(ui::testing::messages().size(), size_t(1));  // the open's, not the version check's too
        QCOMPARE(ui::testing::messages()[0].style, 0);
        QVERIFY(!ui::testing::messages()[0].prompt.isEmpty());
        QVERIFY(top::loaded());
        QVERIFY(!QFile::exists(core::programPath("main.mdb")));  // never made by opening
    }

    void catalogueUpgradeFrom300() {
        testsupport::ProgramFolder folder;
        // QFile::copy does not overwrite, so the folder's own catalogue has to be removed before
        // the 3.0.0 one can take its place.
        QFile::remove(core::programPath("main.mdb"));
        QVERIFY(QFile::copy(testsupport::ProgramFolder::fixturesDir() + "/main-3.0.0.mdb",
                            core::programPath("main.mdb")));
        // The copy takes over the permissions of its source, so write access is granted
        // explicitly; a read-only fixture would otherwise make the upgrade fail for the wrong
        // reason.
        QFile::setPermissions(core::programPath("main.mdb"), QFile::ReadOwner | QFile::WriteOwner);
        {
            db::Connection cn;
            cn.open(core::programPath("main.mdb"), core::databasePassword());
            QVERIFY(!cn.hasColumn("共通部品", "売値"));
            // A row from before the upgrade is needed to see what existing rows get in the new
            // column. The block then closes this connection before Main opens the same file.
            cn.execute("INSERT INTO 共通部品 (部品ID, 部品識別ID, 名称) VALUES (1, 0, 'ﾈｼﾞ')");
        }
        QCOMPARE(catalogueVersion(), QStringLiteral("3.0.0"));
        QVERIFY(Module1::Main());
        QVERIFY(ui::testing::messages().empty());
        Module1::CloseMainDb();
        QCOMPARE(catalogueVersion(), QStringLiteral("3.1.1"));
        db::Connection cn;
        cn.open(core::programPath("main.mdb"), core::databasePassword());
        db::Recordset rs;
        rs.open("SELECT * FROM 共通部品", cn);
        QVERIFY(!rs.eof());
        // The old row must come out with a price of 0 and a fresh time stamp, not with nulls. Ten
        // minutes is a wide margin for a slow run.
        QCOMPARE(rs.field("売値").toInt(), 0);
        QVERIFY(!rs.field("更新日時").isNull());
        QVERIFY(rs.field("更新日時").toDateTime().secsTo(QDateTime::currentDateTime()) < 600);
    }

    void failedUpgradeLeavesTheCatalogueAsItWas() {
        testsupport::ProgramFolder folder;
        QFile::remove(core::programPath("main.mdb"));
        QVERIFY(QFile::copy(testsupport::ProgramFolder::fixturesDir() + "/main-3.0.0.mdb",
                            core::programPath("main.mdb")));
        QFile::setPermissions(core::programPath("main.mdb"), QFile::ReadOwner | QFile::WriteOwner);
        {
            // The version row is not where the upgrade writes it.
            db::Connection cn;
            cn.open(core::programPath("main.mdb"), core::databasePassword());
            cn.execute("UPDATE main SET [No] = 99 WHERE [No] = 5");
        }
        // A failed upgrade is reported but does not stop the start, so Main still returns true.
        QVERIFY(Module1::Main());
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QVERIFY(ui::testing::messages()[0].prompt.contains("3.1.1"));
        Module1::CloseMainDb();
        db::Connection cn;
        cn.open(core::programPath("main.mdb"), core::databasePassword());
        // The column must be gone along with the version change: the upgrade takes effect as a
        // whole or not at all.
        QVERIFY(!cn.hasColumn("共通部品", "売値"));
        db::Recordset rs;
        // The row now has No 99, so catalogueVersion, which looks for No 5, would not find it; it
        // is looked up by its kind instead.
        rs.open("SELECT ﾃﾞｰﾀ FROM main WHERE 種類 = 'ﾊﾞｰｼﾞｮﾝ'", cn);
        QCOMPARE(rs.field("ﾃﾞｰﾀ").toString(), QStringLiteral("3.0.0"));
    }

    void otherVersionsAreLeftAlone_data() {
        QTest::addColumn<QString>("versionText");
        QTest::newRow("current") << "3.1.1";
        // The trailing space matters: the version has to match exactly, so "3.0.0 " is not
        // upgraded.
        QTest::newRow("other text") << "3.0.0 ";
        QTest::newRow("empty") << "";
    }
    void otherVersionsAreLeftAlone() {
        QFETCH(QString, versionText);
        testsupport::ProgramFolder folder;
        QFile::remove(core::programPath("main.mdb"));
        QVERIFY(QFile::copy(testsupport::ProgramFolder::fixturesDir() + "/main-3.0.0.mdb",
                            core::programPath("main.mdb")));
        QFile::setPermissions(core::programPath("main.mdb"), QFile::ReadOwner | QFile::WriteOwner);
        {
            db::Connection cn;
            cn.open(core::programPath("main.mdb"), core::databasePassword());
            cn.execute("UPDATE main SET ﾃﾞｰﾀ = ? WHERE [No] = 5", {versionText});
        }
        QVERIFY(Module1::Main());
        Module1::CloseMainDb();
        db::Connection cn;
        cn.open(core::programPath("main.mdb"), core::databasePassword());
        // The file still has the 3.0.0 layout even in the row that says 3.1.1, so a column missing
        // afterwards shows that the version text alone decides and the tables are not examined.
        QVERIFY(!cn.hasColumn("共通部品", "売値"));
        QCOMPARE(catalogueVersion(), versionText);
    }
};
VARLO_TEST(StartupTest)

// The menu's descriptions, its buttons and the end of the program.
class MenuTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::ProgramFolder> folder;
private Q_SLOTS:
    // Opens the catalogue directly rather than through Main, so no instance lock is taken and no
    // splash appears. The folder must exist before OpenMainDb, which looks for the catalogue in
    // it.
    void init() {
        ui::testing::reset();
        folder = std::make_unique<testsupport::ProgramFolder>();
        Module1::setEndProgramHook(countEnd);
        endRequests = 0;
        Module1::OpenMainDb();
    }
    // The folder goes last, once no window or connection uses its files. CloseMainDb may run for
    // the second time here, since ending the program from the menu has already closed the
    // catalogue.
    void cleanup() {
        ui::unloadAll();
        QCoreApplication::processEvents();
        Module1::CloseMainDb();
        folder.reset();
    }

    void descriptionsFollowMenuIni_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("eight lines") << "一\r\n二\r\n三\r\n四\r\n五\r\n六\r\n七\r\n八\r\n"
                                     << QStringList{"一", "二", "三", "四", "五", "六", "七", "八"};
        // Buttons beyond the last item get an empty description, not a null entry or an error.
        QTest::newRow("fewer items") << "管理者です。\r\n顧客です。\r\n"
                                     << QStringList{"管理者です。", "顧客です。", "", "", "", "", "", ""};
        // Commas separate items as line ends do, except inside quotes, and blanks before an item
        // are dropped. The two lines therefore give three items: the quoted one whole, then 顧客 and
        // 修理.
        QTest::newRow("quoted with commas, blanks skipped")
            << "\"管理者名、A,B,C\"\r\n   顧客,修理\n" << QStringList{"管理者名、A,B,C", "顧客", "修理", "", "", "", "", ""};
        // Ten items for eight buttons: 9 and 10 are ignored.
        QTest::newRow("more items than buttons")
            << "1,2,3,4,5,6,7,8,9,10\r\n" << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
    }
    void descriptionsFollowMenuIni() {
        QFETCH(QString, ini);
        QFETCH(QStringList, tags);
        // The file has to be written before the window is first made, so that the menu finds it
        // when it loads.
        writeMenuIni(ini);
        auto& m = menu::instance();
        m.showModeless();
        for (int k = 0; k < 8; ++k) QCOMPARE(m.tag(k), tags[k]);
        // Focus on each button shows its description; one without empties the line.
        for (int k = 0; k < 8; ++k) {
            m.Command_GotFocus(k);
            QCOMPARE(m.Label->text(), tags[k]);
        }
    }

    void missingMenuIniShowsNothing() {
        QFile::remove(core::programPath("menu.ini"));
        auto& m = menu::instance();
        m.showModeless();
        // A missing menu.ini is not an error for the user: no message appears, and the buttons
        // simply have no description.
        QVERIFY(ui::testing::messages().empty());
        m.Command_MouseMove(2);
        QCOMPARE(m.Label->text(), QString());
    }

    void mouseOverPicturesEmptiesTheLine() {
        writeMenuIni("管理者\r\n顧客\r\n");
        auto& m = menu::instance();
        m.showModeless();
        QTest::mouseMove(m.Command[1]);
        QCoreApplication::processEvents();
        m.Command_MouseMove(1);
        QCOMPARE(m.Label->text(), QStringLiteral("顧客"));
        // The event goes straight to the picture, wherever the real pointer is. sendEvent returns
        // after the picture has handled it, so the label can be checked at once.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m.Image2, &move);
        QCOMPARE(m.Label->text(), QString());
        m.Command_MouseMove(0);
        QCOMPARE(m.Label->text(), QStringLiteral("管理者"));
    }

    void endButtonAndCloseBoxEndTheProgram_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("終　了") << false;
        QTest::newRow("close box") << true;
    }
    void endButtonAndCloseBoxEndTheProgram() {
        QFETCH(bool, closeBox);
        auto& m = menu::instance();
        m.showModeless();
        if (closeBox) m.close();
        else m.Command[menu::End]->click();
        QCoreApplication::processEvents();
        // Exactly one request: unloading the menu after the button was clicked must not ask for
        // the end a second time.
        QCOMPARE(endRequests, 1);
        QVERIFY(!Module1::MainCn);  // the catalogue was closed
        QVERIFY(!menu::loaded());
    }

    void buttonsHandOverToTheirWindows() {
        menu::instance().showModeless();
        menu::instance().Command[menu::Admin]->click();
        QCoreApplication::processEvents();
        QVERIFY(!menu::loaded());
        // The menu unloads here as it does at the end of the program, but handing over to another
        // window must not count as ending it.
        QCOMPARE(endRequests, 0);  // the program goes on
        QVERIFY(login::loaded() && login::instance().isVisible());
        login::instance().unload();  // closing the login brings the menu back
        QCoreApplication::processEvents();
        QVERIFY(menu::loaded());
        menu::instance().Command[menu::Compact]->click();
        QCoreApplication::processEvents();
        QVERIFY(saiteki::loaded() && saiteki::instance().isVisible());
        QCOMPARE(endRequests, 0);
    }

    // A double click on ヘルプ, or clicks a moment apart, start the viewer once; a click
    // after a pause starts it again. The clicks are the mouse's own: press, release,
    // the second press as a double click, release.
    void helpStartsOncePerBurstOfClicks_data() {
        QTest::addColumn<QString>("clicks");  // see clickBursts
        QTest::addColumn<int>("starts");
        burstRows();
        // Key repeats 30 ms apart must start the viewer once, so F1 is held to the same limit as
        // the mouse.
        QTest::newRow("F1 held down") << "F1 0, F1 30, F1 30, F1 30" << 1;
    }
    void helpStartsOncePerBurstOfClicks() {
        QFETCH(QString, clicks);
        QFETCH(int, starts);
        auto& m = menu::instance();
        m.showModeless();
        clickBursts(m.Command[menu::Help], &m, clicks);
        // QStringList(starts, path) holds the path that many times, so this checks both the number
        // of starts and the file opened.
        QCOMPARE(ui::testing::helpFiles(), QStringList(starts, core::programPath("ヴァルロ３ヘルプ.chm")));
    }

    void helpAndAboutKeepTheMenu() {
        auto& m = menu::instance();
        m.showModeless();
        m.Command[menu::Help]->click();
        QCOMPARE(ui::testing::helpFiles(), QStringList{core::programPath("ヴァルロ３ヘルプ.chm")});
        // The handler is set before the click, because the click opens the box modally and does
        // not return until it is closed. Command3 in the handler closes it.
        ui::testing::onModal<version>([](version& v) {
            QCOMPARE(v.Label5->text(), QStringLiteral("３．１．２"));
            v.Command3->click();
        });
        m.Command[menu::About]->click();
        QCoreApplication::processEvents();
        QCOMPARE(ui::testing::modalForms(), QStringList{"version"});
        QVERIFY(!version::loaded());
        QVERIFY(menu::loaded());
        QCOMPARE(endRequests, 0);
    }
};
VARLO_TEST(MenuTest)

// The about box, the program's own OK/Cancel box and the full-width test.
class SmallWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // No program folder or catalogue is set up, so what is tested in this class has to work
    // without them.
    void init() { ui::testing::reset(); }
    void cleanup() {
        ui::unloadAll();
        QCoreApplication::processEvents();
    }

    void mailButtonAddsMailtoOnce_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        QTest::newRow("plain") << "shop@example.jp" << "mailto:shop@example.jp";
        QTest::newRow("lower") << "mailto:shop@example.jp" << "mailto:shop@example.jp";
        // The prefix is recognised in any case and passed on as typed, neither doubled nor put
        // into small letters.
        QTest::newRow("capitals") << "MAILTO:shop@example.jp" << "MAILTO:shop@example.jp";
    }
    void mailButtonAddsMailtoOnce() {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        auto& v = version::instance();
        v.Text2->setText(address);
        v.Command2->click();
        // The list keeps the order of the clicks, so the mail address comes before the web
        // address. The second button works at once although the other was clicked just before.
        v.Command1->click();
        QCOMPARE(ui::testing::shellTargets(), (QStringList{opened, v.Text1->text()}));
    }

    // A double click on ホームページへ行く or メールを送る starts the browser or the mail
    // program once, as on ヘルプ; a click on the other button right after starts that one.
    void webAndMailStartOncePerBurstOfClicks_data() {
        QTest::addColumn<QString>("clicks");  // see clickBursts
        QTest::addColumn<int>("starts");
        burstRows();
    }
    void webAndMailStartOncePerBurstOfClicks() {
        QFETCH(QString, clicks);
        QFETCH(int, starts);
        auto& v = version::instance();
        v.Text2->setText(QStringLiteral("shop@example.jp"));
        v.showModeless();
        const QString web = v.Text1->text();
        clickBursts(v.Command1, &v, clicks);
        QCOMPARE(ui::testing::shellTargets(), QStringList(starts, web));
        clickBursts(v.Command2, &v, clicks);
        // The record is not cleared between the two bursts, so the web starts still stand in front
        // of the mail ones. For two double clicks after a pause that makes two of each.
        QCOMPARE(ui::testing::shellTargets(),
                 QStringList(starts, web) + QStringList(starts, QStringLiteral("mailto:shop@example.jp")));
    }

    void okCancelBox() {
        // "7" is neither of the box's answers, so the result below must have been set by the box
        // itself.
        Module1::MsgAnswer = "7";
        ui::testing::onModal<msgboxf>([](msgboxf& f) { f.Command1->click(); });
        msgboxf::instance().Label->setText("a.txt ショートカットを削除しますか？");
        msgboxf::instance().showModal();
        QCoreApplication::processEvents();
        QCOMPARE(Module1::MsgAnswer, QStringLiteral("1"));
        // A second use starts again from "0"; the close box leaves it there.
        ui::testing::onModal<msgboxf>([](msgboxf& f) { f.close(); });
        msgboxf::instance().showModal();
        QCoreApplication::processEvents();
        // The first use left "1" behind, so a "0" after the close box proves that the answer is
        // reset each time the box is shown.
        QCOMPARE(Module1::MsgAnswer, QStringLiteral("0"));
        ui::testing::onModal<msgboxf>([](msgboxf& f) { f.Command2->click(); });
        msgboxf::instance().showModal();
        QCOMPARE(Module1::MsgAnswer, QStringLiteral("0"));
    }

    void hasZenkaku_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("zenkaku");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("quote") << "'" << false;
        QTest::newRow("full-width letter") << "Ａ" << true;
        QTest::newRow("kana") << "か" << true;
        QTest::newRow("kanji") << "顧" << true;
        QTest::newRow("half-width katakana") << "ｶ" << false;
        QTest::newRow("mixed") << "abcｱ客" << true;
        // The expected values fit a comparison of the UTF-16 length with the length in code page
        // 932: ｶ is 1 and 1, 客 is 1 and 2, and the mixed text is 5 and 6. Here the lengths are 2
        // and 1, so any difference counts, not just more bytes than units.
        QTest::newRow("not in code page") << "😀" << true;  // two UTF-16 units, one byte
    }
    void hasZenkaku() {
        QFETCH(QString, text);
        QFETCH(bool, zenkaku);
        QCOMPARE(Module1::HasZenkaku(text), zenkaku);
    }

    void splashColourNumbers_data() {
        QTest::addColumn<double>("r");
        QTest::addColumn<int>("number");
        QTest::newRow("0") << 0.0 << 1;
        QTest::newRow("just below 1") << 0.9999 << 15;
        // The expected numbers follow r * 14 + 1, rounded with halves going to the even neighbour.
        // 0.5 / 14 gives 1.5 and so 2, 1.5 / 14 gives 2.5 and again 2, and 13.5 / 14 gives 14.5
        // and so 14. Rounding halves up would give 3 and 15 in the last two. At 0.9999 the value
        // is 14.9986, which gives 15.
        QTest::newRow("1.5 to even") << 0.5 / 14 << 2;
        QTest::newRow("2.5 to even") << 1.5 / 14 << 2;
        QTest::newRow("14.5 to even") << 13.5 / 14 << 14;
    }
    void splashColourNumbers() {
        QFETCH(double, r);
        QFETCH(int, number);
        QCOMPARE(top::colourNumberFor(r), number);
    }
};
VARLO_TEST(SmallWindowsTest)
#include "startup_test.moc"
