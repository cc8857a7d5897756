// The import frames of the conversion window as a person works them: choosing the
// previous installation, picking a data file behind its lock password, the name
// prompt when the name is taken, the progress of a run and its closing message.
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>

#include "conversion/convert.h"
#include "conversion/importframe.h"
#include "conversiontest.h"
#include "platform/core/passwordhash.h"
#include "shell/admintest.h"
#include "shell/catalogue.h"
#include "support/fakemdbreader.h"
#include "support/testmain.h"

using conversiontest::choose;

namespace {

const common::Side kCustomer = common::Side::Customer;
const common::Side kRepair = common::Side::Repair;

convert& openForm(int mode) {
    convert& f = convert::instance();
    f.showModeless();
    if (!QTest::qWaitForWindowExposed(&f)) qWarning("the conversion window was not exposed");
    choose(f.Combo1, f.Combo1->itemText(mode));
    return f;
}

// An installation with a customer catalogue of three files, one of them locked
// with a password longer than the ten characters the previous version checked.
void fillInstallation(testsupport::FakePreviousInstallation& old) {
    old.catalogue()
        .table("使用者", {"使用者No", "使用者名", "ﾊﾟｽﾜｰﾄﾞ"},
               {{"1", "店A", QString()}, {"2", "店B", "Secret9876543"}, {"3", "壊", ""}})
        .table("修理", {"修理No", "修理名", "ﾊﾟｽﾜｰﾄﾞ"}, {{"1", "修A", "Rp"}});
    for (const char* name : {"店A", "店B"}) {
        old.customerFile(QString::fromUtf8(name))
            .table("ユーザー", {"ユーザーID", "表示ふりがな", "表示名", "ユーザー名フリガナ", "ユーザー名", "自宅TEL",
                                "自宅FAX", "自宅住所", "会社名フリガナ", "会社名", "部署", "会社TEL", "会社FAX",
                                "会社住所", "E-MAIL", "URL", "備考", "自由項目01", "自由項目02", "自由項目03",
                                "自由項目04", "自由項目05"},
                   {{"4", "ﾔﾏ", "山"}, {"2", "ｶﾜ", "川"}})
            .table("件名", {"ユーザーID", "件名ID", "登録日", "件名", "備考", "判定"})
            .table("ログ", {"ユーザーID", "件名ID", "ログID", "登録日", "記録者", "ログ"})
            .table("設定", {"項目01", "項目02", "項目03", "項目04", "項目05"}, {{"一"}});
    }
    old.addDamagedFile(QStringLiteral("varlt/壊.mdb"));
    old.repairFile(QStringLiteral("修A"))
        .table("修理", {"修理ID", "判定", "受付日", "お客様名", "会社名", "会社TEL", "会社住所", "自宅TEL", "自宅住所",
                        "メーカー名", "型番", "ｼﾘｱﾙ", "付属品", "担当者", "見積納期", "故障内容", "メーカー受付番号",
                        "修理処置内容", "交換部品", "有償無償", "仕切", "売値", "入金", "自由項目01", "自由項目02",
                        "自由項目03"},
               {{"3", "続行", "2005/01/01", "客"}})
        .table("修理ログ", {"修理ID", "修理ログID", "記録日", "記録者", "ログ"})
        .table("設定", {"項目01", "項目02", "項目03"}, {{"a", "b", "c"}})
        .table("修理先", {"修理先ID", "メーカー名", "住所", "TEL", "FAX", "E-MAIL", "担当者", "処理方法", "決済方法",
                          "備考"})
        .table("自社", {"自社名", "自社住所", "自社TEL", "自社FAX", "自社MAIL", "自社URL"});
}

QString lastMessage() {
    const auto& m = ui::testing::messages();
    return m.empty() ? QString() : m.back().prompt;
}

// 選択 in a frame with the data list main.mdb of `old` chosen in the dialog.
void chooseInstallation(QPushButton* select, const testsupport::FakePreviousInstallation& old) {
    ui::testing::setNextFiles({{old.folder() + QStringLiteral("main.mdb")}});
    select->click();
}

}  // namespace

class ImportFrameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        ui::testing::reset();
        conversion::registerPreviousVersionImport();
    }

    // A stalling old catalogue is listed apart from the window: its events go on
    // (it is painted), the status line names the step, and the list fills after.
    void listingAStallingCatalogueKeepsTheWindowPainted() {
        testsupport::FakePreviousInstallation old;
        fillInstallation(old);
        // The catalogue's read goes on only once the window has handled timer events
        // (three) and shown the busy cursor meanwhile: however slow the machine, the
        // list is read while the window's events go on, or the stall runs out and the
        // counts below say the events stopped.
        std::atomic<bool> released{false};
        old.catalogue().stallOn(QStringLiteral("使用者"), [&] { return released.load(); });
        convert& f = openForm(convert::ImportCustomer);
        conversiontest::StatusWatch watch(f.Label);
        ui::testing::setLongWorkAside(true);
        int ticks = 0;
        bool busy = false;
        QTimer timer;
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            busy = busy || QApplication::overrideCursor() != nullptr;
            if (ticks >= 3 && busy) released = true;
        });
        timer.start();
        chooseInstallation(f.Command3, old);
        timer.stop();
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        QVERIFY(busy);
        QVERIFY2(watch.seen.contains(QStringLiteral("データ一覧を読み込み中")), qPrintable(watch.seen.join(',')));
        QCOMPARE(f.Label->text(), QString());
        QCOMPARE(f.ListView1->count(), 3);
    }
    void cleanup() {
        ui::unloadAll();
        QCoreApplication::processEvents();
        convert::hooks() = convert::Hooks{};
    }

    void installationListsItsDataFiles() {
        admintest::Catalogue cat;
        QVERIFY(cat.open());
        testsupport::FakePreviousInstallation old(QStringLiteral("VarLT"), QStringLiteral("CARE"),
                                                  QStringLiteral("MAIN.MDB"));
        fillInstallation(old);
        convert& f = openForm(convert::ImportCustomer);
        // The dialog shows the data list main.mdb the folder holds, from the home folder
        // (not the program's, whose main.mdb is this version's); Cancel changes nothing.
        f.Command3->click();
        QCOMPARE(ui::testing::fileRequests().size(), size_t(1));
        QCOMPARE(ui::testing::fileRequests().back().directory, QDir::homePath());
        QCOMPARE(ui::testing::fileRequests().back().caption, QStringLiteral("ヴァルロ２のフォルダの main.mdb を選択して下さい"));
        QCOMPARE(ui::testing::fileRequests().back().filter, QStringLiteral("前のバージョンのデータ一覧 (main.mdb)"));
        QCOMPARE(f.ListView1->count(), 0);

        chooseInstallation(f.Command3, old);
        QCOMPARE(admintest::rows(*f.ListView1),
                 QStringList({"店A|ﾊﾟｽﾜｰﾄﾞ保護なし", "店B|ﾊﾟｽﾜｰﾄﾞ保護あり", "壊|ﾊﾟｽﾜｰﾄﾞ保護なし"}));
        QCOMPARE(f.ListView1->selectedItem().text(), QStringLiteral("店A"));
        // The list never holds a password, not even in its keys.
        for (int i = 1; i <= f.ListView1->count(); ++i) QVERIFY(!f.ListView1->item(i).key().contains("Secret"));
        QVERIFY(!f.Command4->isEnabled());
        QVERIFY(ui::testing::messages().empty());

        // The repair frame lists the repair files of the same kind of catalogue; its
        // dialog opens where the data list was found.
        QVERIFY(choose(f.Combo1, "Vur2から修理管理コンバート"));
        chooseInstallation(f.Command5, old);
        QCOMPARE(QDir(ui::testing::fileRequests().back().directory), QDir(old.folder()));
        QCOMPARE(admintest::rows(*f.ListView2), QStringList{"修A|ﾊﾟｽﾜｰﾄﾞ保護あり"});

        // A folder without the previous version's catalogue says so; the list stays.
        QTemporaryDir empty;
        ui::testing::setNextFiles({{empty.path() + QStringLiteral("/main.mdb")}});
        f.Command5->click();
        QCOMPARE(lastMessage(), QStringLiteral("指定されたフォルダに前のバージョンのデータ一覧（main.mdb）がありません。"));
        QCOMPARE(f.ListView2->count(), 1);
        // A pick from the list still shown imports from the folder it was listed from.
        ui::testing::setNextInputs({QStringLiteral("Rp")});
        QVERIFY(admintest::clickRow(*f.ListView2, "修A"));
        f.Command6->click();
        QCOMPARE(lastMessage(), QStringLiteral("コンバートが完了しました。"));
    }

    // A main.mdb that is not the previous version's data list (a data file, a list
    // without the side's table or column, this version's files, anything else) is
    // named as such, not by the table it lacks nor as a damaged file; this version's
    // own data list, the likeliest wrong pick, is named as that. The list shown stays.
    // The program file still shows the folder.
    void fileThatIsNotTheDataListIsNamedAsSuch_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("thisVersions");  // told as this version's data list
        QTest::newRow("a customer data file") << "data file" << int(convert::ImportCustomer) << false;
        QTest::newRow("no repair table") << "customers only" << int(convert::ImportRepair) << false;
        QTest::newRow("no name column") << "no name column" << int(convert::ImportCustomer) << false;
        QTest::newRow("random bytes") << "random bytes" << int(convert::ImportCustomer) << false;
        QTest::newRow("an empty file") << "empty" << int(convert::ImportRepair) << false;
        QTest::newRow("this version's data file") << "new data file" << int(convert::ImportCustomer) << false;
        QTest::newRow("a copy of this version's data list") << "new list copy" << int(convert::ImportRepair) << true;
        QTest::newRow("this version's own data list") << "own list" << int(convert::ImportCustomer) << true;
    }
    void fileThatIsNotTheDataListIsNamedAsSuch() {
        QFETCH(QString, kind);
        QFETCH(int, mode);
        QFETCH(bool, thisVersions);
        admintest::Catalogue cat;
        QVERIFY(cat.open());
        convert& f = openForm(mode);
        QPushButton* select = mode == convert::ImportCustomer ? f.Command3 : f.Command5;
        ui::ListView* list = mode == convert::ImportCustomer ? f.ListView1 : f.ListView2;
        {
            testsupport::FakePreviousInstallation good;
            fillInstallation(good);
            ui::testing::setNextFiles({{good.folder() + QStringLiteral("ヴァルロ.exe")}});
            select->click();
        }
        const int listed = list->count();
        QVERIFY(listed > 0);
        ui::testing::reset();
        std::optional<testsupport::FakePreviousInstallation> wrong;
        QTemporaryDir real;
        QString chosen = real.path() + QStringLiteral("/main.mdb");
        if (kind == "data file" || kind == "customers only" || kind == "no name column") {
            wrong.emplace();
            chosen = wrong->folder() + QStringLiteral("main.mdb");
            if (kind == "data file")
                wrong->catalogue().table("ユーザー", {"ユーザーID", "表示名"}, {{"1", "山"}});
            else if (kind == "customers only")
                wrong->catalogue().table("使用者", {"使用者No", "使用者名", "ﾊﾟｽﾜｰﾄﾞ"}, {{"1", "店A", ""}});
            else
                wrong->catalogue().table("使用者", {"使用者No", "ﾊﾟｽﾜｰﾄﾞ"}, {{"1", ""}});
        } else if (kind == "own list") {
            chosen = core::programPath(QStringLiteral("main.mdb"));
        } else if (kind == "new list copy" || kind == "new data file") {
            QVERIFY(QFile::copy(core::programPath(kind == "new list copy" ? "main.mdb" : "Varlo.mdb"), chosen));
        } else {
            QFile file(chosen);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QRandomGenerator bytes(20240901);
            for (int i = 0; kind == "random bytes" && i < 4096; ++i) file.putChar(char(bytes.bounded(256)));
        }
        ui::testing::setNextFiles({{chosen}});
        select->click();
        const QString which = QStringLiteral("ヴァルロ２がインストールされているフォルダの main.mdb を選択して下さい。（") +
                              QDir::toNativeSeparators(chosen) + QStringLiteral("）");
        QCOMPARE(admintest::prompts(),
                 QStringList{(thisVersions ? QStringLiteral("選択された main.mdb はこのバージョン（ヴァルロ３）のデータ一覧です。")
                                           : QStringLiteral("選択された main.mdb は前のバージョンのデータ一覧ではありません。")) +
                             which});
        QCOMPARE(list->count(), listed);
        // The program's catalogue is as it was and still answers.
        QStringList names;
        Module1::readDataEntries({kCustomer, kRepair}, [&](const Module1::DataEntry& e) { names << e.name; });
        QCOMPARE(names, QStringList{});
        QVERIFY(Module1::DataAdd(kCustomer, QStringLiteral("店X"), {}));
    }

    void pickBehindLockPassword_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("refused");
        QTest::newRow("first ten characters") << std::optional<QString>("Secret9876") << true << false;
        QTest::newRow("whole longer password") << std::optional<QString>("Secret9876543") << false << true;
        QTest::newRow("letter case") << std::optional<QString>("secret9876") << false << true;
        QTest::newRow("empty") << std::optional<QString>("") << false << true;
        QTest::newRow("cancel") << std::optional<QString>() << false << false;
    }
    void pickBehindLockPassword() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, accepted);
        QFETCH(bool, refused);
        admintest::Catalogue cat;
        QVERIFY(cat.open());
        testsupport::FakePreviousInstallation old;
        fillInstallation(old);
        convert& f = openForm(convert::ImportCustomer);
        chooseInstallation(f.Command3, old);
        // An unlocked file enables the start at once.
        QVERIFY(admintest::clickRow(*f.ListView1, "店A"));
        QVERIFY(f.Command4->isEnabled());
        QVERIFY(ui::testing::inputs().empty());

        ui::testing::setNextInputs({answer});
        QVERIFY(admintest::clickRow(*f.ListView1, "店B"));
        QCOMPARE(ui::testing::inputs().size(), size_t(1));
        QCOMPARE(ui::testing::inputs().back().prompt,
                 QStringLiteral("ﾊﾟｽﾜｰﾄﾞﾛｯｸされています,ﾊﾟｽﾜｰﾄﾞを入力して下さい。"));
        QVERIFY(ui::testing::inputs().back().masked);
        QCOMPARE(f.Command4->isEnabled(), accepted);
        QCOMPARE(lastMessage() == QStringLiteral("ﾊﾟｽﾜｰﾄﾞが違います。"), refused);
        if (refused) QCOMPARE(ui::testing::messages().back().style, int(ui::OkOnly | ui::Critical));
        if (!accepted) return;

        // The import carries the lock over as its hash.
        f.Command4->click();
        QCOMPARE(lastMessage(), QStringLiteral("コンバートが完了しました。"));
        const QString stored =
            admintest::cell("SELECT ﾊﾟｽﾜｰﾄﾞ FROM main WHERE ﾃﾞｰﾀ = '店B'", "ﾊﾟｽﾜｰﾄﾞ").toString();
        QVERIFY(!stored.contains(QStringLiteral("Secret")));
        QVERIFY(core::passwordMatches(stored, QStringLiteral("Secret9876")));
    }

    void importRunsToItsCompletionMessage() {
        admintest::Catalogue cat;
        QVERIFY(cat.open());
        testsupport::FakePreviousInstallation old;
        fillInstallation(old);
        convert& f = openForm(convert::ImportRepair);
        chooseInstallation(f.Command5, old);
        ui::testing::setNextInputs({QStringLiteral("Rp")});
        QVERIFY(admintest::clickRow(*f.ListView2, "修A"));
        QVERIFY(f.Command6->isEnabled());
        // What the person sees while it runs: each step in the status line, the bar moving.
        conversiontest::StatusWatch status(f.Label);
        int barMoves = 0;
        bool barShown = true;
        QObject::connect(f.ProgressBar1, &QProgressBar::valueChanged, &f, [&](int) {
            ++barMoves;
            barShown = barShown && f.ProgressBar1->isVisible();
        });
        f.Command6->click();
        QVERIFY(barMoves > 0);
        QVERIFY(barShown);
        QCOMPARE(status.seen.filter(QStringLiteral("書き込み中")),
                 (QStringList{"データを書き込み中（修理）", "データを書き込み中（ログ）",
                              "データを書き込み中（項目内容）", "データを書き込み中（自由項目名）",
                              "データを書き込み中（修理先（メーカ））", "データを書き込み中（自社）"}));
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(ui::testing::messages().back().prompt, QStringLiteral("コンバートが完了しました。"));
        QCOMPARE(ui::testing::messages().back().style, int(ui::OkOnly | ui::Information));
        QCOMPARE(f.Combo1->currentIndex(), 0);
        QVERIFY(!f.Frame[2]->isVisible());
        QVERIFY(!f.ProgressBar1->isVisible());
        QVERIFY(f.Label->text().isEmpty());
        QCOMPARE(admintest::count("SELECT count(*) AS n FROM main WHERE 種類 = '修理管理' AND ﾃﾞｰﾀ = '修A'"), 1);
        db::Connection cn;
        cn.open(Module1::dataFilePath(kRepair, "修A"), core::databasePassword());
        QCOMPARE(conversiontest::rows(cn, "SELECT 修理ID, 区分, お客様名 FROM 修理"), QStringList{"3|持込|客"});
    }

    void takenNameAsksForAnother_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("said");       // the message after the answer ("" none)
        QTest::addColumn<bool>("stillEnabled");
        QTest::addColumn<QString>("made");       // the data name imported ("" none)
        QTest::newRow("free name") << std::optional<QString>("新店") << "コンバートが完了しました。" << false << "新店";
        QTest::newRow("cancel") << std::optional<QString>() << "" << false << "";
        QTest::newRow("empty") << std::optional<QString>("") << "データ名は空白禁止です。" << false << "";
        QTest::newRow("taken too") << std::optional<QString>("店a") << "同じデータ名が存在します。終了します。" << true
                                   << "";
        QTest::newRow("path characters") << std::optional<QString>("店/A")
                                         << Module1::dataNameCharactersText() << false << "";
    }
    void takenNameAsksForAnother() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, said);
        QFETCH(bool, stillEnabled);
        QFETCH(QString, made);
        admintest::Catalogue cat;
        QVERIFY(cat.open());
        QVERIFY(Module1::DataAdd(kCustomer, "店A", {}));
        testsupport::FakePreviousInstallation old;
        fillInstallation(old);
        convert& f = openForm(convert::ImportCustomer);
        chooseInstallation(f.Command3, old);
        QVERIFY(admintest::clickRow(*f.ListView1, "店A"));
        ui::testing::setNextInputs({answer});
        f.Command4->click();
        QCOMPARE(ui::testing::inputs().back().prompt,
                 QStringLiteral("同じデータ名が存在します、別の名前を入力して下さい。"));
        QCOMPARE(lastMessage(), said);
        if (!made.isEmpty()) {
            QCOMPARE(f.Combo1->currentIndex(), 0);
            QCOMPARE(admintest::count("SELECT count(*) AS n FROM main WHERE ﾃﾞｰﾀ = ?", {made}), 1);
            return;
        }
        QCOMPARE(f.Command4->isEnabled(), stillEnabled);
        QCOMPARE(admintest::count("SELECT count(*) AS n FROM main WHERE 種類 = '顧客管理'"), 1);
        QCOMPARE(QDir(Module1::dataFolder(kCustomer)).entryList(QDir::Files), QStringList{"店A.mdb"});
    }

    // Odd old values: the run completes with one message that counts the rows and
    // names the list saved beside the new file.
    void oddValuesEndInOneMessageNamingTheList() {
        admintest::Catalogue cat;
        QVERIFY(cat.open());
        testsupport::FakePreviousInstallation old;
        fillInstallation(old);
        auto& file = old.customerFile(QStringLiteral("店A"));
        file.table("件名", {"ユーザーID", "件名ID", "登録日", "件名", "備考", "判定"},
                   {{"4", "1", "2004/01/01 09:00:00", "時刻つき", "", ""}, {"4", QString(), "", "IDなし", "", ""}});
        convert& f = openForm(convert::ImportCustomer);
        chooseInstallation(f.Command3, old);
        QVERIFY(admintest::clickRow(*f.ListView1, "店A"));
        f.Command4->click();
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        const QString list = QDir::toNativeSeparators(Module1::dataFolder(kCustomer) + "/店A_コンバート一覧.txt");
        QCOMPARE(lastMessage(), QStringLiteral("コンバートが完了しました。\r\n取り込んだ行：13件（うち値を直した行：1件）\r\n"
                                               "取り込まなかった行：1件\r\n直した行と取り込まなかった行の一覧：\r\n") +
                                    list);
        QCOMPARE(ui::testing::messages().back().style, int(ui::OkOnly | ui::Information));
        QCOMPARE(QDir(Module1::dataFolder(kCustomer)).entryList(QDir::Files),
                 QStringList({"店A.mdb", "店A_コンバート一覧.txt"}));
    }

    void failedImportSaysSoAndLeavesNothing() {
        admintest::Catalogue cat;
        QVERIFY(cat.open());
        testsupport::FakePreviousInstallation old;
        fillInstallation(old);
        convert& f = openForm(convert::ImportCustomer);
        chooseInstallation(f.Command3, old);
        QVERIFY(admintest::clickRow(*f.ListView1, "壊"));
        f.Command4->click();
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QVERIFY2(lastMessage().startsWith(QStringLiteral("コンバートできませんでした。")), qPrintable(lastMessage()));
        QVERIFY(!lastMessage().contains(QStringLiteral("コンバートが完了しました。")));
        QVERIFY(!f.ProgressBar1->isVisible());
        QCOMPARE(f.Combo1->currentIndex(), int(convert::ImportCustomer));
        QCOMPARE(admintest::count("SELECT count(*) AS n FROM main WHERE 種類 = '顧客管理'"), 0);
        QCOMPARE(QDir(Module1::dataFolder(kCustomer)).entryList(QDir::Files), QStringList());
    }
};

VARLO_TEST(ImportFrameTest)
#include "import_frame_test.moc"
