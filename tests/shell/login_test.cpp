// The administrator's login and account page.
#include "admintest.h"
#include "platform/core/passwordhash.h"
#include "shell/admin.h"
#include "shell/login.h"
#include "shell/menu.h"
#include "support/testmain.h"

using namespace admintest;

namespace {
// Drives the administrator's login window and account page through their own widgets: text is
// typed into the boxes, buttons are clicked, and the outcome is read from the recorded messages
// and from which windows are loaded. tryLogin is the shared step, and changeAccount builds on it
// to reach the account page and save there. Each test opens a Catalogue before it shows a window,
// because the account is checked against what is stored there. Recorded messages stay until
// ui::testing::reset(), so a test that looks at several steps resets between them.
const QString kRefused = QStringLiteral("管理者名 または パスワードが違います。");

// Opens the login window and tries name and password with the ログイン button.
login& tryLogin(const QString& name, const QString& password) {
    login& f = login::instance();
    f.showModeless();
    type(f.loginText[0], name);
    type(f.loginText[1], password);
    // The check runs inside the click, so a caller can read prompts() as soon as this returns.
    // After a login that passes, the window unloads once events are processed; the returned
    // reference is for the refused case.
    f.Command12->click();
    return f;
}

// Logs in and changes the account on its page.
void changeAccount(const QString& loginName, const QString& loginPassword, const QString& newName,
                   const QString& newPassword) {
    tryLogin(loginName, loginPassword);
    // A failing QVERIFY leaves only this helper: the calling test is marked failed but carries on
    // with its next line.
    QVERIFY(admin::loaded());
    admin& a = admin::instance();
    a.Combo1->setCurrentIndex(admin::Account);
    QVERIFY(a.PictureA[0]->isVisible());
    QCOMPARE(a.adminText[1]->text(), QString());  // no stored password comes back into a box
    type(a.adminText[0], newName);
    type(a.adminText[1], newPassword);
    a.Command1->click();
    // The page hides its panel once the change is stored, so a panel still showing means the
    // change did not go through.
    QVERIFY(!a.PictureA[0]->isVisible());
    a.exit->click();
    QCoreApplication::processEvents();
}
}  // namespace

class LoginTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }
    void cleanup() {
        // Runs after the test function has returned, so windows a test left open are unloaded here
        // and do not reach the next one.
        ui::unloadAll();
        QCoreApplication::processEvents();
    }

    void deliveredAccount_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("passes");
        // The delivered account has an empty password. The next three rows differ from it in one
        // respect each (case, width, a trailing blank), so the name has to match exactly.
        QTest::newRow("as delivered") << "Admin" << "" << true;
        QTest::newRow("lower case") << "admin" << "" << false;
        QTest::newRow("full width") << "Ａｄｍｉｎ" << "" << false;
        QTest::newRow("trailing blank") << "Admin " << "" << false;
        // An empty stored password matches only an empty box, not whatever is typed.
        QTest::newRow("typed password, none stored") << "Admin" << "x" << false;
    }
    void deliveredAccount() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, passes);
        Catalogue cat;
        QVERIFY(cat.open());
        login& f = tryLogin(name, password);
        QCoreApplication::processEvents();
        if (passes) {
            QVERIFY(ui::testing::messages().empty());
            QVERIFY(!login::loaded());
            QVERIFY(admin::loaded() && admin::instance().isVisible());
            QCOMPARE(admin::instance().caption(), QStringLiteral("管理者メニュー"));
            QCOMPARE(admin::instance().Combo1->currentText(), QStringLiteral("選択して下さい"));
            for (QFrame* p : admin::instance().PictureA) QVERIFY(!p->isVisible());
        } else {
            // A wrong name and a wrong password give the same text, so the message does not tell
            // which of the two failed.
            QCOMPARE(prompts(), QStringList{kRefused});
            QCOMPARE(lastStyle(), 16);
            QCOMPARE(ui::testing::messages()[0].title, QStringLiteral("ヴァルロ３"));
            QVERIFY(login::loaded() && f.isVisible());
            QCOMPARE(f.loginText[0]->text(), name);
            QCOMPARE(f.loginText[1]->text(), password);
            QCOMPARE(f.focusWidget(), f.loginText[0]);
            QVERIFY(!admin::loaded());
        }
    }

    // The catalogue cannot be read just now (another user's change holds it longer than
    // a read waits): the person is told that, and only that; the name and password were
    // not found wrong. Once the catalogue is free the same ログイン goes in.
    void aCheckThatCannotBeMadeIsNoWrongPassword() {
        Catalogue cat;
        QVERIFY(cat.open());
        CatalogueReader writer;
        QVERIFY(writer.hold());
        login& f = tryLogin(QStringLiteral("Admin"), QString());
        QCOMPARE(prompts(), QStringList{QStringLiteral("ファイルは他のユーザーが使用中です。しばらく待ってからやり直すか、"
                                                       "他のユーザーが閉じるまでお待ちください。")});
        QVERIFY(login::loaded() && f.isVisible());
        QVERIFY(!admin::loaded());
        QVERIFY(writer.end());
        // Clears the message about the busy file, so the empty list expected below speaks for the
        // second click alone.
        ui::testing::reset();
        // The boxes still hold what tryLogin typed, so the button is enough.
        f.Command12->click();
        QCoreApplication::processEvents();
        QCOMPARE(prompts(), QStringList{});
        QVERIFY(admin::loaded());
    }

    void hintAndEnterKeys() {
        Catalogue cat;
        QVERIFY(cat.open());
        login& f = login::instance();
        f.showModeless();
        QCOMPARE(f.Label->text(), QStringLiteral("管理者用ログイン\n初期値は管理者名：｢Admin｣ ﾊﾟｽﾜｰﾄﾞ：｢｣"));
        QCOMPARE(f.loginText[1]->echoMode(), QLineEdit::Password);
        f.loginText[0]->setFocus();
        type(f.loginText[0], QStringLiteral("Admin"));
        QTest::keyClick(f.loginText[0], Qt::Key_Return);
        QCOMPARE(f.focusWidget(), f.loginText[1]);
        QTest::keyClick(f.loginText[1], Qt::Key_Return);
        QCOMPARE(f.focusWidget(), f.Command12);
        QVERIFY(login::loaded());  // moved to the button, not pressed
        QTest::keyClick(f.Command12, Qt::Key_Return);
        QVERIFY(admin::loaded());
    }

    void closingShowsTheMenuAgain() {
        Catalogue cat;
        QVERIFY(cat.open());
        login::instance().showModeless();
        login::instance().Command2->click();
        QCoreApplication::processEvents();
        QVERIFY(!login::loaded());
        QVERIFY(!admin::loaded());
        // The test never opens the menu itself; closing the login window brings it up.
        QVERIFY(menu::loaded());
    }

    void accountChangeTakesEffectAtNextLogin() {
        Catalogue cat;
        QVERIFY(cat.open());
        changeAccount("Admin", "", "店長", "Pw1");
        QCOMPARE(prompts(), QStringList{"管理者名が 『 Admin 』 から 『 店長 』 に変更されました。"});
        QCOMPARE(lastStyle(), 64);
        const QString stored = cell("Select * From main Where 種類 = '管理者'", "ﾊﾟｽﾜｰﾄﾞ").toString();
        QVERIFY2(stored.startsWith("$argon2"), qPrintable(stored));  // never the password itself
        QVERIFY(core::passwordMatches(stored, "Pw1"));

        ui::testing::reset();
        tryLogin("Admin", "");
        QCOMPARE(prompts(), QStringList{kRefused});
        ui::unloadAll();
        QCoreApplication::processEvents();
        // Wrong case, full-width letters and no password at all: once a password is stored, the
        // empty one that used to pass is refused too.
        for (const QString& wrong : {QStringLiteral("pw1"), QStringLiteral("Ｐｗ１"), QString()}) {
            ui::testing::reset();
            tryLogin("店長", wrong);
            QCOMPARE(prompts(), QStringList{kRefused});
        }
        ui::unloadAll();
        QCoreApplication::processEvents();

        // An empty password box keeps the stored password.
        ui::testing::reset();
        changeAccount("店長", "Pw1", "店長", "");
        QCOMPARE(prompts(), QStringList{"管理者名が 『 店長 』 から 『 店長 』 に変更されました。"});
        // The text must be identical, not merely match Pw1: hashing the same password again would
        // use a new salt and give another string.
        QCOMPARE(cell("Select * From main Where 種類 = '管理者'", "ﾊﾟｽﾜｰﾄﾞ").toString(), stored);
        ui::testing::reset();
        tryLogin("店長", "Pw1");
        QVERIFY(ui::testing::messages().empty());
        QVERIFY(admin::loaded());
    }
};
VARLO_TEST(LoginTest)
#include "login_test.moc"
