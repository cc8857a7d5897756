// The conversion window as a person works it: modes and frames, the data files of
// the catalogue, lock passwords, the option boxes, and merges started from it.
#include <QFile>
#include <QGroupBox>
#include <unistd.h>

#include "conversion/convert.h"
#include "platform/core/programfolder.h"
#include "conversiontest.h"
#include "shell/admintest.h"
#include "shell/catalogue.h"
#include "shell/menu.h"
#include "support/privatemounts.h"
#include "support/testmain.h"

using conversiontest::count;
using conversiontest::fileHash;
using conversiontest::put;
using conversiontest::rows;
using conversiontest::StatusWatch;

using conversiontest::choose;

namespace {

const common::Side kCustomer = common::Side::Customer;
const common::Side kRepair = common::Side::Repair;

// Gives the texts in list order, with the leading prompt or empty entry included, so expected
// lists have to begin with it.
QStringList entries(const QComboBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
    return out;
}

// Gives 0 when no frame shows, the frame's number when one does, and -1 when several do: with
// frames 1 and 3 visible, shown becomes 1 and then -1. A widget counts as visible only while its
// window is shown, so the form must be open first.
int visibleFrame(const convert& f) {
    int shown = 0;
    for (int i = 1; i <= 4; ++i)
        if (f.Frame[i]->isVisible()) shown = shown ? -1 : i;
    return shown;
}

// The boxes of a frame as text: "x" ticked and enabled, "-" unticked and disabled,
// "o" unticked but enabled, "!" ticked yet disabled (never expected).
QString boxes(const std::array<QCheckBox*, 11>& b) {
    // The character at position k stands for box k, so an expected text always has eleven
    // characters and can be read against the index lists in boxRules_data().
    QString s;
    for (QCheckBox* c : b) s += c->isChecked() ? (c->isEnabled() ? u'x' : u'!') : (c->isEnabled() ? u'o' : u'-');
    return s;
}

// Returns the connection it was given, so that a call can stand inside another one, as in
// fileHash(openFile(cn, ...)). The caller owns the connection and decides when it closes.
db::Connection& openFile(db::Connection& cn, common::Side side, const QString& name) {
    cn.open(Module1::dataFilePath(side, name), core::databasePassword());
    return cn;
}

convert& openForm() {
    // StatusWatch notes a text only when the label is painted, so tests that compare the status
    // steps depend on this wait. If the window is not exposed there is only a warning, and the
    // test goes on.
    convert& f = convert::instance();
    f.showModeless();
    // Painted once, so that the status line's repaints reach the screen as they do for a person.
    if (!QTest::qWaitForWindowExposed(&f)) qWarning("the conversion window was not exposed");
    return f;
}

}  // namespace

// Drives the real form through its lists, boxes and buttons, and reads the outcome from the
// recorded messages, the widgets and the data files. Tests that need files make a temporary
// catalogue, add data files to it and, where contents matter, put rows in before the form is used.
// Questions and password boxes are answered from values set just before the click or choice that
// raises them. Where nothing may be written, a hash of the data file taken beforehand is compared
// with one taken afterwards.
class ConvertTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Several tests expect an exact number of messages or none at all, so the record has to start
    // afresh each time.
    void init() {
        ui::testing::reset();
        Module1::setEndProgramHook([] {});
    }
    void cleanup() {
        // The form and the menu are reached through instance(), so a window left loaded would
        // carry its state into the next test. Events still queued are run here as well.
        ui::unloadAll();
        QCoreApplication::processEvents();
    }

    void theMenuOpensItAndClosingShowsTheMenu() {
        admintest::Catalogue cat;
        QVERIFY(cat.open());
        // Only this test reaches the window through the menu and therefore registers it; the
        // others open it themselves with openForm().
        conversion::registerConvertWindow();
        menu& m = menu::instance();
        m.showModeless();
        m.Command[menu::Convert]->click();
        // Lets events queued by the click run before asking which windows are loaded.
        QCoreApplication::processEvents();
        QVERIFY(!menu::loaded());
        QVERIFY(convert::loaded());
        convert& f = convert::instance();
        QVERIFY(f.isVisible());
        QCOMPARE(f.caption(), QStringLiteral("データコンバート"));
        QCOMPARE(f.Combo1->currentIndex(), 0);
        // Entry 0 is the prompt to choose, so no frame belongs to it.
        QCOMPARE(visibleFrame(f), 0);
        QVERIFY(f.Label->text().isEmpty());
        QVERIFY(!f.ProgressBar1->isVisible());
        f.exit->click();
        QCoreApplication::processEvents();
        QVERIFY(!convert::loaded());
        QVERIFY(menu::loaded());
        QVERIFY(menu::instance().isVisible());
    }

    void modesShowTheirFrame() {
        admintest::Catalogue cat;
        QVERIFY(cat.open());
        convert& f = openForm();
        QCOMPARE(entries(f.Combo1), (QStringList{"選択して下さい", "Vur2から顧客管理コンバート", "Vur2から修理管理コンバート",
                                                 "顧客管理から顧客管理", "修理管理から修理管理"}));
        // The entry's index is also the number of its frame. The order goes through all four, back
        // to none, and then from none to a frame again.
        for (int mode : {1, 2, 3, 4, 0, 4}) {
            QVERIFY(choose(f.Combo1, f.Combo1->itemText(mode)));
            QCOMPARE(visibleFrame(f), mode);
        }
        QCOMPARE(f.Frame[1]->title(), QStringLiteral("Vur2から顧客管理コンバート"));
        QCOMPARE(f.Frame[3]->title(), QStringLiteral("顧客管理データコンバート"));
        QCOMPARE(f.Frame[4]->title(), QStringLiteral("修理管理データコンバート"));
        // The last mode chosen is 4, and with no file picked in its two lists the start button
        // must be off.
        QVERIFY(!f.Command10->isEnabled());

        // An import frame starts again with an empty list and its start button off.
        QVERIFY(choose(f.Combo1, "Vur2から顧客管理コンバート"));
        QCOMPARE(f.Label2->text(), QStringLiteral("ヴァルロ２のフォルダの main.mdb を選択して下さい。"));
        QCOMPARE(f.ListView1->columnText(1), QStringLiteral("データ名"));
        QCOMPARE(f.ListView1->columnText(2), QStringLiteral("パスワード保護"));
        // Stands in for what an earlier reading would leave behind: one entry in the list and an
        // enabled start button. Going to another mode and back must clear both.
        f.ListView1->add(QStringLiteral("1@"), QStringLiteral("旧データ"));
        f.Command4->setEnabled(true);
        QVERIFY(choose(f.Combo1, "修理管理から修理管理"));
        QVERIFY(choose(f.Combo1, "Vur2から顧客管理コンバート"));
        QCOMPARE(f.ListView1->count(), 0);
        QVERIFY(!f.Command4->isEnabled());
        // Until the import is attached its buttons do nothing.
        f.Command3->click();
        QVERIFY(ui::testing::messages().empty());
        QVERIFY(ui::testing::fileRequests().empty());
    }

    void mergeListsComeFromTheCatalogue() {
        admintest::Catalogue cat;
        QVERIFY(cat.open());
        // 店B is added before 店A, yet the lists must show 店A first, so they are sorted and not
        // simply in the order of entry.
        QVERIFY(Module1::DataAdd(kCustomer, "店B", {}));
        QVERIFY(Module1::DataAdd(kCustomer, "店A", "Abc"));
        QVERIFY(Module1::DataAdd(kRepair, "修A", {}));
        // The number is read back from the catalogue instead of being assumed; each list entry
        // must carry it as its data.
        const qint64 noA = admintest::cell("SELECT [No] FROM main WHERE [ﾃﾞｰﾀ] = '店A'", "No").toInt();
        // Kept only to compare addresses. Once the form has reopened the catalogue this connection
        // may be gone, so the pointer must not be followed.
        db::Connection* before = Module1::MainCn.get();
        convert& f = openForm();

        QVERIFY(choose(f.Combo1, "顧客管理から顧客管理"));
        QCOMPARE(entries(f.Combo2), (QStringList{"", "店A", "店B"}));
        QCOMPARE(entries(f.Combo3), entries(f.Combo2));
        QCOMPARE(f.Combo2->itemData(1).toLongLong(), noA);
        QCOMPARE(f.Combo3->itemData(1).toLongLong(), noA);
        // The empty entry carries no number at all, which keeps it apart from every real file.
        QVERIFY(!f.Combo2->itemData(0).isValid());
        // The hidden lists keep the lock as the catalogue stores it, never the password.
        QCOMPARE(f.Combo5->count(), 3);
        // Combo5 runs parallel to Combo2: index 0 is the empty entry, index 1 the locked 店A with
        // its stored lock, and index 2 the unlocked 店B with an empty text. A shift between the two
        // lists would check a password against the wrong file.
        QVERIFY(!f.Combo5->itemText(1).isEmpty());
        QVERIFY(!f.Combo5->itemText(1).contains("Abc"));
        QVERIFY(f.Combo5->itemText(2).isEmpty());
        QVERIFY(!f.Combo5->isVisible());
        QCOMPARE(f.Combo2->currentIndex(), 0);
        QVERIFY(!f.Command9->isEnabled());
        // The catalogue was opened afresh and the program goes on with it.
        QVERIFY(Module1::MainCn && Module1::MainCn->isOpen());
        QVERIFY(Module1::MainCn.get() != before);

        QVERIFY(choose(f.Combo1, "修理管理から修理管理"));
        QCOMPARE(entries(f.Combo9), (QStringList{"", "修A"}));
        QCOMPARE(entries(f.Combo4), (QStringList{"", "修A"}));

        // A catalogue without files of the kind: only the empty entry, never a start.
        QVERIFY(admintest::count("SELECT count(*) AS n FROM main") > 0);
        // The two customer files stay in the catalogue, so the empty list that follows comes from
        // the missing kind and not from an empty catalogue.
        QVERIFY(Module1::MainExecute("DELETE FROM main WHERE [種類] = '修理管理'"));
        QVERIFY(choose(f.Combo1, "修理管理から修理管理"));
        QCOMPARE(entries(f.Combo9), QStringList{""});
        QVERIFY(choose(f.Combo9, ""));
        QVERIFY(!f.Command10->isEnabled());
        QVERIFY(ui::testing::messages().empty());
    }

    void aCatalogueThatCannotBeOpenedIsReported() {
        admintest::Catalogue cat;
        QVERIFY(cat.open());
        QVERIFY(Module1::DataAdd(kCustomer, "店A", {}));
        convert& f = openForm();
        QVERIFY(choose(f.Combo1, "顧客管理から顧客管理"));
        QCOMPARE(entries(f.Combo2), (QStringList{"", "店A"}));
        db::Connection* kept = Module1::MainCn.get();
        // The first choice of a mode has already worked, so the form holds a good connection.
        // Moving the file away makes only the next opening fail.
        QVERIFY(QFile::rename(core::programPath("main.mdb"), core::programPath("main.bak")));
        QVERIFY(choose(f.Combo1, "修理管理から修理管理"));
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QVERIFY2(admintest::prompts()[0].contains("main.mdb"), qPrintable(admintest::prompts()[0]));
        QCOMPARE(admintest::lastStyle(), int(ui::OkOnly));
        // Although mode 4 was asked for, neither its frame nor the earlier frame 3 may remain on
        // view.
        QCOMPARE(visibleFrame(f), 0);
        // The program goes on with the catalogue it had.
        QCOMPARE(Module1::MainCn.get(), kept);
        QVERIFY(Module1::MainCn->isOpen());
    }

    void lockPasswords_data() {
        // An answer without a value is a cancelled box, which is not the same as confirming an
        // empty text: cancelling ends without a message, while the empty text is refused as a
        // wrong password. Hence accepted and refused are separate columns, both false for the
        // cancel.
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("refused");  // "ﾊﾟｽﾜｰﾄﾞが違います。" shown
        QTest::newRow("right") << std::optional<QString>("Abc1") << true << false;
        // This row and the next show that the password is compared exactly: neither letter case
        // nor full-width forms are evened out.
        QTest::newRow("letter case") << std::optional<QString>("abc1") << false << true;
        QTest::newRow("full width") << std::optional<QString>("Ａｂｃ１") << false << true;
        QTest::newRow("empty") << std::optional<QString>("") << false << true;
        QTest::newRow("cancel") << std::optional<QString>() << false << false;
    }
    void lockPasswords() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, accepted);
        QFETCH(bool, refused);
        admintest::Catalogue cat;
        QVERIFY(cat.open());
        QVERIFY(Module1::DataAdd(kCustomer, "鍵", "Abc1"));
        QVERIFY(Module1::DataAdd(kCustomer, "開", {}));
        convert& f = openForm();
        QVERIFY(choose(f.Combo1, "顧客管理から顧客管理"));

        // Source first, without a destination: the button waits for the other list.
        ui::testing::setNextInputs({answer});
        QVERIFY(choose(f.Combo2, "鍵"));
        QCOMPARE(ui::testing::inputs().size(), size_t(1));
        QCOMPARE(ui::testing::inputs()[0].prompt, QStringLiteral("ﾊﾟｽﾜｰﾄﾞﾛｯｸされています,ﾊﾟｽﾜｰﾄﾞを入力して下さい。"));
        QCOMPARE(ui::testing::inputs()[0].title, QStringLiteral("ヴァルロ３"));
        QVERIFY(ui::testing::inputs()[0].masked);
        QVERIFY(!f.Command9->isEnabled());
        // After a wrong or cancelled password the list itself goes back to the empty entry, so a
        // locked file is never left showing as chosen.
        QCOMPARE(f.Combo2->currentText(), accepted ? QStringLiteral("鍵") : QString());
        QCOMPARE(admintest::prompts(), refused ? QStringList{"ﾊﾟｽﾜｰﾄﾞが違います。"} : QStringList{});
        // The style is looked at only where a message was shown; after a cancel there is none to
        // ask about.
        if (refused) QCOMPARE(admintest::lastStyle(), int(ui::Critical));

        // The unlocked destination asks nothing; the button comes on only after a right answer.
        QVERIFY(choose(f.Combo3, "開"));
        QCOMPARE(ui::testing::inputs().size(), size_t(1));
        // Both lists must hold a file. After a refusal the source list is empty again, so choosing
        // the destination alone leaves the button off.
        QCOMPARE(f.Command9->isEnabled(), accepted);

        // A locked file asks each time it is chosen; a later failure takes the choice back.
        ui::testing::setNextInputs({answer});
        QVERIFY(choose(f.Combo2, "鍵"));
        // The index may not have changed, but choose() sends activated() all the same, and the
        // form has to ask again on that signal rather than remember the earlier answer.
        QCOMPARE(ui::testing::inputs().size(), size_t(2));
        QCOMPARE(f.Command9->isEnabled(), accepted);
        // In the "right" row this cancel follows two accepted answers, and the file still has to
        // be given up.
        ui::testing::setNextInputs({std::nullopt});
        QVERIFY(choose(f.Combo2, "鍵"));
        QVERIFY(!f.Command9->isEnabled());
        QCOMPARE(f.Combo2->currentIndex(), 0);
        // Only the list whose password failed is set back; the choice in the other one stays.
        QCOMPARE(f.Combo3->currentText(), QStringLiteral("開"));
        // Back to the empty entry: off again.
        QVERIFY(choose(f.Combo3, ""));
        QVERIFY(!f.Command9->isEnabled());
    }

    void sameFileInBothListsEnablesButIsRefused() {
        admintest::Catalogue cat;
        QVERIFY(cat.open());
        QVERIFY(Module1::DataAdd(kRepair, "修A", {}));
        db::Connection cn;
        // This connection stays open until the end of the test, so the same file can be hashed
        // again after the refusal.
        const QByteArray before = fileHash(openFile(cn, kRepair, "修A"));
        convert& f = openForm();
        QVERIFY(choose(f.Combo1, "修理管理から修理管理"));
        QVERIFY(choose(f.Combo9, "修A"));
        QVERIFY(!f.Command10->isEnabled());
        QVERIFY(choose(f.Combo4, "修A"));
        // The form does not compare the two choices while they are being made; the refusal comes
        // at the click.
        QVERIFY(f.Command10->isEnabled());
        f.Command10->click();
        // The list holds this one text only, so the refusal comes before the question whether to
        // start.
        QCOMPARE(admintest::prompts(), QStringList{"同じデータにコンバートできません。"});
        QCOMPARE(admintest::lastStyle(), int(ui::Critical));
        QCOMPARE(fileHash(cn), before);
        QCOMPARE(visibleFrame(f), 4);
    }

    // The clicks are made in turn from the state with every box ticked. Unticking a box unticks
    // and disables those that depend on it; ticking it again enables its direct dependants but
    // leaves them unticked. The same index means a different box on each side.
    void boxRules_data() {
        QTest::addColumn<bool>("repair");
        QTest::addColumn<QList<int>>("clicks");  // box indexes clicked in turn
        QTest::addColumn<QString>("expected");
        using L = QList<int>;
        // Customer: 0 顧客 1 件名 2 ログ 3 納品 4 リース 5 関連(顧客) 6 関連(件名) 7 自由項目名 8 項目内容 9 カスタム検索 10 予定
        QTest::newRow("customer: all ticked") << false << L{} << "xxxxxxxxxxx";
        QTest::newRow("customer: 顧客 off") << false << L{0} << "o------x-xx";
        // Ticking 顧客 again enables 1, 3, 5 and 8 without ticking them. Boxes 2 and 6 hang on 件名
        // and box 4 on 納品, which are still unticked, so these three stay disabled.
        QTest::newRow("customer: 顧客 off and on") << false << L{0, 0} << "xo-o-o-xoxx";
        QTest::newRow("customer: 件名 off") << false << L{1} << "xo-xxx-xxxx";
        QTest::newRow("customer: 納品 off") << false << L{3} << "xxxo-xxxxxx";
        // 項目内容 needs both 顧客 and 自由項目名. With box 7 off, bringing 顧客 back is not enough, and
        // position 8 stays "-".
        QTest::newRow("customer: 自由項目名 off, 顧客 off and on") << false << L{7, 0, 0} << "xo-o-o-o-xx";
        QTest::newRow("customer: 自由項目名 off and on") << false << L{7, 7} << "xxxxxxxxoxx";
        QTest::newRow("customer: 件名 off and on") << false << L{1, 1} << "xxoxxxoxxxx";
        // Repair: 0 修理 1 ログ 2 修理部品 3 関連 4 担当者 5 修理先 6 自由項目名 7 項目内容 8 カスタム検索 9 予定 10 自社
        QTest::newRow("repair: 修理 off") << true << L{0} << "o---xxx-xxx";
        QTest::newRow("repair: 修理 off and on") << true << L{0, 0} << "xoooxxxoxxx";
        QTest::newRow("repair: 自由項目名 off, then on") << true << L{6, 6} << "xxxxxxxoxxx";
        // The same double condition on the repair side: 項目内容 (7) needs 修理 (0) as well as 自由項目名
        // (6).
        QTest::newRow("repair: 自由項目名 off, 修理 off and on") << true << L{6, 0, 0} << "xoooxxo-xxx";
        // 自社 has no dependants, so only its own position changes.
        QTest::newRow("repair: 自社 off") << true << L{10} << "xxxxxxxxxxo";
    }
    void boxRules() {
        QFETCH(bool, repair);
        QFETCH(QList<int>, clicks);
        QFETCH(QString, expected);
        admintest::Catalogue cat;
        QVERIFY(cat.open());
        convert& f = openForm();
        QVERIFY(choose(f.Combo1, repair ? "修理管理から修理管理" : "顧客管理から顧客管理"));
        auto& b = repair ? f.Check2 : f.Check1;
        for (int k : clicks) {
            // A click on a disabled box does nothing, so without this check a wrong sequence in
            // the data would pass unnoticed or fail with a misleading text.
            QVERIFY2(b[k]->isEnabled(), qPrintable(QString::number(k)));
            b[k]->click();
        }
        QCOMPARE(boxes(b), expected);
        // Choosing the mode again ticks and enables every box.
        QVERIFY(choose(f.Combo1, repair ? "修理管理から修理管理" : "顧客管理から顧客管理"));
        QCOMPARE(boxes(b), QStringLiteral("xxxxxxxxxxx"));
    }

    void customerMergeFromTheForm() {
        admintest::Catalogue cat;
        QVERIFY(cat.open());
        QVERIFY(Module1::DataAdd(kCustomer, "店A", {}));
        QVERIFY(Module1::DataAdd(kCustomer, "店B", {}));
        const qint64 noA = admintest::cell("SELECT [No] FROM main WHERE [ﾃﾞｰﾀ] = '店A'", "No").toInt();
        {
            // The connections live only in this block, so the form meets both files without a test
            // connection still on them.
            db::Connection a, b;
            openFile(a, kCustomer, "店A");
            openFile(b, kCustomer, "店B");
            const QStringList user{"ユーザーID", "表示名", "更新日時"};
            // A's customer 1 has the same ユーザーID as B's, so the merge has to keep two customers
            // with one number apart.
            for (int i = 1; i <= 3; ++i) put(a, "ユーザー", user, {i, QStringLiteral("A%1").arg(i), db::nowStamp()});
            put(a, "件名", {"件名ID", "ユーザーID", "件名"}, {1, 2, "A件名"});
            // Put into the source on purpose: its absence from the destination later shows that
            // the unticked box was obeyed.
            put(a, "カスタム検索", {"カスタム検索ID", "文字列", "順位"}, {1, "A%", 1});
            put(b, "ユーザー", user, {1, "B1", db::nowStamp()});
        }
        convert& f = openForm();
        QVERIFY(choose(f.Combo1, "顧客管理から顧客管理"));
        QVERIFY(choose(f.Combo2, "店A"));
        QVERIFY(choose(f.Combo3, "店B"));
        f.Check1[9]->click();  // カスタム検索 stays out
        StatusWatch status(f.Label);

        // いいえ writes nothing and leaves the form as it is.
        db::Connection b;
        openFile(b, kCustomer, "店B");
        const QByteArray before = fileHash(b);
        // Closed before the click and opened again afterwards, so the hash is read from the file
        // as the form left it.
        b.close();
        ui::testing::setNextAnswers({ui::No});
        f.Command9->click();
        QCOMPARE(admintest::prompts(), QStringList{"コンバート開始しますか？"});
        QCOMPARE(admintest::lastStyle(), int(ui::YesNo | ui::Question));
        // The answer is kept as text, and 7 is the number of the No button in Windows message
        // boxes.
        QCOMPARE(Module1::MsgAnswer, QStringLiteral("7"));
        openFile(b, kCustomer, "店B");
        QCOMPARE(fileHash(b), before);
        b.close();
        // No status text was painted, so the work does not begin before the question is answered.
        QVERIFY(status.seen.isEmpty());

        ui::testing::setNextAnswers({ui::Yes});
        f.Command9->click();
        QCOMPARE(admintest::prompts().last(), QStringLiteral("コンバートが完了しました。"));
        QCOMPARE(admintest::lastStyle(), int(ui::Information));
        // The complete sequence in order. The step for カスタム検索 is missing because its box is off,
        // and the closing empty text is the label being cleared.
        QCOMPARE(status.seen, (QStringList{"前処理中", "顧客情報をコンバート中", "件名情報をコンバート中",
                                           "ログ情報をコンバート中", "納品情報をコンバート中", "リース情報をコンバート中",
                                           "ユーザー関連ファイル情報をコンバート中", "件名関連ファイル情報をコンバート中",
                                           "自由項目名情報をコンバート中", "自由項目内容情報をコンバート中",
                                           "予定情報をコンバート中", "終了処理中", ""}));
        // Back to the start.
        QCOMPARE(f.Combo1->currentIndex(), 0);
        QCOMPARE(visibleFrame(f), 0);
        QVERIFY(f.Label->text().isEmpty());

        openFile(b, kCustomer, "店B");
        // A row is identified by its ID together with its 識別ID. B's own customer stays 1/0 while
        // A's three keep their IDs under 識別ID 1, so 1|0|B1 and 1|1|A1 stand side by side.
        QCOMPARE(rows(b, "SELECT [ユーザーID], [ユーザー識別ID], [表示名] FROM [ユーザー] ORDER BY [ユーザー識別ID], [ユーザーID]"),
                 (QStringList{"1|0|B1", "1|1|A1", "2|1|A2", "3|1|A3"}));
        // The subject keeps ユーザーID 2, and 件名識別ID 1 marks it as coming from this merge.
        QCOMPARE(rows(b, "SELECT [件名ID], [件名識別ID], [ユーザーID] FROM [件名]"), QStringList{"1|1|2"});
        QCOMPARE(count(b, "SELECT count(*) FROM [カスタム検索]"), 0);
        // The merge leaves one record of itself: the 識別ID it gave out, and the source's catalogue
        // number and name.
        QCOMPARE(rows(b, "SELECT [コンバート後識別ID], [コンバート元データNo], [コンバート元データ名] FROM [コンバート情報]"),
                 QStringList{QStringLiteral("1|%1|店A").arg(noA)});
    }

    void lockedOrFailingFilesWriteNothing_data() {
        QTest::addColumn<QString>("held");      // the file another user holds exclusively
        QTest::addColumn<QString>("message");   // the start of what the person is told
        QTest::newRow("destination held") << "店B" << "コンバート先のデータを開けません。\nファイル '店B.mdb' は既に使用されています。";
        QTest::newRow("source held") << "店A" << "コンバート元のデータを開けません。\nファイル '店A.mdb' は既に使用されています。";
        // Nothing is held here, so both files open and the failure comes from the trigger in the
        // middle of the merge.
        QTest::newRow("a table refuses") << "" << "「ログ」のコンバートに失敗しました。何も書き込んでいません。";
        // Refusals of the system, each named by its cause (run in a child process:
        // see support/privatemounts.h).
        QTest::newRow("destination read-only") << "read-only"
                                               << "コンバート先のデータを開けません。\nファイル '店B.mdb' は読み取り専用のため、変更できません。";
        QTest::newRow("source unreadable")
            << "unreadable" << "コンバート元のデータを開けません。\nファイル '店A.mdb' は読み取りが許可されていないため、使用できません。";
        QTest::newRow("full disk") << "full disk" << "コンバートに失敗しました。何も書き込んでいません。\nディスクの空き容量が足りません。";
    }
    void lockedOrFailingFilesWriteNothing() {
        QFETCH(QString, held);
        QFETCH(QString, message);
        // These three words in the held column describe a condition; any other text that is not
        // empty is the name of a data file to lock.
        const bool refusal = held == QLatin1String("read-only") || held == QLatin1String("unreadable") ||
                             held == QLatin1String("full disk");
        const bool mounts = held == QLatin1String("full disk");
        // Root is not bound by file permissions, so the two permission rows need a child process
        // that can give up its rights when the tests run as root. An ordinary user can run them in
        // place. The full disk needs a mount whoever runs it.
        VARLO_IN_CHILD_WHEN("ConvertTest", "lockedOrFailingFilesWriteNothing", refusal && (mounts || ::geteuid() == 0),
                            mounts);
        QString disk, why;
        if (mounts) {
            // Mounted before the catalogue is made, because the data files have to lie on this
            // disk when it fills up.
            disk = testsupport::mountSmallDisk(16 * 1024, &why);
            QVERIFY2(!disk.isEmpty(), qPrintable(why));
        }
        admintest::Catalogue cat;
        QVERIFY(cat.open());
        QVERIFY(Module1::DataAdd(kCustomer, "店A", {}));
        QVERIFY(Module1::DataAdd(kCustomer, "店B", {}));
        QByteArray before;
        {
            db::Connection a, b;
            openFile(a, kCustomer, "店A");
            openFile(b, kCustomer, "店B");
            put(a, "ユーザー", {"ユーザーID", "表示名"}, {1, "A1"});
            put(a, "件名", {"件名ID", "ユーザーID"}, {1, 1});
            put(a, "ログ", {"ログID", "件名ID", "ユーザーID"}, {1, 1, 1});
            // The source has one customer, one subject and one log row, and the trigger refuses
            // only the log. The merge reaches ログ after the other two, so an equal hash at the end
            // means that rows already written were taken back.
            QCOMPARE(sqlite3_exec(b.handle(),
                                  "CREATE TRIGGER refuse BEFORE INSERT ON [ログ] BEGIN SELECT RAISE(ABORT, '拒否'); END",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            before = fileHash(b);
        }
        db::Connection other;
        if (held == QLatin1String("read-only")) {
            // The rights are given up before the permission bits change, since the bits would not
            // stop root. The files were made before this, while nothing stood in the way.
            VARLO_BECOME_ORDINARY_USER(cat.folder.path());
            QVERIFY(QFile::setPermissions(Module1::dataFilePath(kCustomer, "店B"), QFile::ReadOwner | QFile::ReadUser));
        } else if (held == QLatin1String("unreadable")) {
            VARLO_BECOME_ORDINARY_USER(cat.folder.path());
            QVERIFY(QFile::setPermissions(Module1::dataFilePath(kCustomer, "店A"), {}));
        } else if (mounts) {
            // The disk is filled only after the data files and their rows exist, as the
            // preparation needs space itself.
            QVERIFY(testsupport::fillDisk(disk, QStringLiteral("filler")));
        } else if (!held.isEmpty()) {
            // An exclusive connection plays the other user and stays open throughout the click.
            other.open(Module1::dataFilePath(kCustomer, held), core::databasePassword(), db::Connection::Mode::Exclusive);
        }
        convert& f = openForm();
        QVERIFY(choose(f.Combo1, "顧客管理から顧客管理"));
        QVERIFY(choose(f.Combo2, "店A"));
        QVERIFY(choose(f.Combo3, "店B"));
        ui::testing::setNextAnswers({ui::Yes});
        f.Command9->click();
        // The question whether to start and one failure message, nothing more.
        QCOMPARE(admintest::prompts().size(), 2);
        // A refusal by the system may show at the opening or only later in the merge. The message
        // must therefore either start as expected, or end with the same cause, which is the text
        // after the first line break, and say that nothing was written.
        QVERIFY2(admintest::prompts().last().startsWith(message) ||
                     (refusal && admintest::prompts().last().endsWith(message.section(QLatin1Char('\n'), 1)) &&
                      admintest::prompts().last().contains(QStringLiteral("何も書き込んでいません"))),
                 qPrintable(admintest::prompts().last()));
        QCOMPARE(admintest::lastStyle(), int(ui::OkOnly));
        // The form stays as it was for another try.
        QCOMPARE(visibleFrame(f), 3);
        // Mode, choices and button remain, so the person can try again once the cause is gone.
        QVERIFY(f.Command9->isEnabled());
        QVERIFY(f.Label->text().isEmpty());
        // The exclusive hold has to end before 店B is opened again below, or the check itself would
        // be shut out.
        other.close();
        // Only 店B is read again, so the source of the "unreadable" row does not need its
        // permissions back.
        if (held == QLatin1String("read-only"))  // to be read here as before
            QVERIFY(QFile::setPermissions(Module1::dataFilePath(kCustomer, "店B"), QFile::ReadOwner | QFile::WriteOwner));
        db::Connection b;
        openFile(b, kCustomer, "店B");
        QCOMPARE(fileHash(b), before);
    }

    void repairMergeFromTheForm() {
        admintest::Catalogue cat;
        QVERIFY(cat.open());
        QVERIFY(Module1::DataAdd(kRepair, "修A", "pw"));
        QVERIFY(Module1::DataAdd(kRepair, "修B", {}));
        {
            db::Connection a;
            openFile(a, kRepair, "修A");
            put(a, "修理", {"修理ID", "お客様名"}, {10, "客十"});
            // A new repair file already has its 自社 row with ID 1, so that row is changed in place
            // instead of a second one being put in.
            a.execute("UPDATE [自社] SET [自社名] = 'A社' WHERE [自社ID] = 1");
        }
        convert& f = openForm();
        QVERIFY(choose(f.Combo1, "修理管理から修理管理"));
        // The answer has to be waiting before the choice, because choosing the locked 修A raises
        // the password box at once.
        ui::testing::setNextInputs({QStringLiteral("pw")});
        QVERIFY(choose(f.Combo9, "修A"));
        QVERIFY(choose(f.Combo4, "修B"));
        QVERIFY(f.Command10->isEnabled());
        StatusWatch status(f.Label);
        ui::testing::setNextAnswers({ui::Yes});
        f.Command10->click();
        QCOMPARE(admintest::prompts().last(), QStringLiteral("コンバートが完了しました。"));
        const auto repairs = status.seen.indexOf(QStringLiteral("修理情報をコンバート中"));
        // indexOf() gives -1 for a text that is not found, and the two comparisons below would
        // then hold for any step found, so the step has to be proved present first.
        QVERIFY(repairs >= 0);
        QVERIFY(status.seen.indexOf(QStringLiteral("予定情報をコンバート中")) > repairs);
        QVERIFY(status.seen.indexOf(QStringLiteral("自社情報をコンバート中")) > repairs);
        // Unlike the customer merge, the repair merge shows no preparation step.
        QVERIFY(!status.seen.contains(QStringLiteral("前処理中")));
        QVERIFY(!f.ProgressBar1->isVisible());
        QCOMPARE(f.Combo1->currentIndex(), 0);
        db::Connection b;
        openFile(b, kRepair, "修B");
        QCOMPARE(rows(b, "SELECT [修理ID], [修理識別ID], [お客様名] FROM [修理]"), QStringList{"10|1|客十"});
        // A single row with A's name: the destination's own 自社 row takes over the contents and no
        // second one is added.
        QCOMPARE(rows(b, "SELECT [自社名] FROM [自社]"), QStringList{"A社"});
    }
};

VARLO_TEST(ConvertTest)
#include "convert_test.moc"
