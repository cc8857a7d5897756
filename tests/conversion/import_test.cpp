// Importing the previous version's customer and repair data files, served by a
// fake installation: what the new file and the catalogue hold afterwards, the
// numbering that follows, and failures that must leave nothing behind.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QDirIterator>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <memory>

#include "common/datacore.h"
#include "conversiontest.h"
#include "common/sides.h"
#include "conversion/import.h"
#include "platform/core/passwordhash.h"
#include "platform/core/programfolder.h"
#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/mdb/reader.h"
#include "shell/catalogue.h"
#include "shell/module1.h"
#include "support/fakemdbreader.h"
#include "support/fixture.h"
#include "support/privatemounts.h"
#include "support/testmain.h"

using conversiontest::count;
using conversiontest::rows;

namespace {

// These two texts are the values of 種類 in the catalogue table main that tell customer files from
// repair files. The SQL in Shop spells the same texts out again, so a change of wording has to
// reach both places.
const QString kCustomer = QStringLiteral("顧客管理");
const QString kRepair = QStringLiteral("修理管理");

// A program folder with its catalogue open and no data file listed.
struct Shop {
    // As a member the folder exists before the constructor body opens main.mdb, and it is
    // destroyed after the destructor body has dropped the connection.
    testsupport::ProgramFolder folder;
    // Module1::MainCn is global and the import writes its catalogue row through it, so a test
    // needs a live Shop before it imports. Deleting both kinds of row first lets a test compare
    // catalogue() with the complete list it expects.
    Shop() {
        Module1::MainCn = std::make_unique<db::Connection>();
        Module1::MainCn->open(core::programPath(QStringLiteral("main.mdb")), core::databasePassword());
        Module1::MainCn->execute(QStringLiteral("DELETE FROM main WHERE 種類 = '顧客管理' OR 種類 = '修理管理'"));
    }
    // The connection has to go before the folder does; otherwise main.mdb would still be open
    // while its directory is being removed.
    ~Shop() { Module1::MainCn.reset(); }

    // Adds a catalogue row and creates no file, so a name clash met after this call comes from the
    // catalogue alone.
    void list(const QString& kind, const QString& name) {
        Module1::MainCn->execute(QStringLiteral("INSERT INTO main (種類, ﾃﾞｰﾀ) VALUES (?, ?)"), {kind, name});
    }
    // The catalogue's data rows as "kind|name|password".
    QStringList catalogue() {
        // A null password is printed as "<null>", so an import without a lock password reads
        // "顧客管理|店A|<null>". That keeps "no password stored" apart from an empty text.
        return rows(*Module1::MainCn, QStringLiteral("SELECT 種類, データ, パスワード FROM main WHERE 種類 IN "
                                                        "('顧客管理', '修理管理') ORDER BY [No]"));
    }
    // Every file in a data folder.
    static QStringList files(common::Side side) {
        // Hidden files are included because an unfinished import keeps its data under a hidden
        // name. A listing without QDir::Hidden would call such a folder empty. Sorting by name
        // lets the result be compared with a fixed list.
        return QDir(Module1::dataFolder(side)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

// The previous version's customer table with its free items 01 to 05.
const QStringList kOldUserColumns{
    "ユーザーID", "表示ふりがな", "表示名", "ユーザー名フリガナ", "ユーザー名", "自宅TEL", "自宅FAX", "自宅住所",
    "会社名フリガナ", "会社名", "部署", "会社TEL", "会社FAX", "会社住所", "E-MAIL", "URL", "備考",
    "自由項目01", "自由項目02", "自由項目03", "自由項目04", "自由項目05"};

// The values stand in the order of kOldUserColumns: 17 fixed ones, then the five free items, so a
// column added there needs a value here. The company name is built from the name, so a name of 300
// characters gives a company name of 304, and both then exceed a 255-character column.
QStringList oldUser(const QString& id, const QString& name, const QStringList& free = {}) {
    QStringList r{id, "ﾔﾏﾀﾞ", name, "ﾀﾛｳ", "太郎", "03-1", "03-2", "東京都", "ｶﾌﾞ", "株式会社" + name, "営業",
                  "03-3", "03-4", "千代田区", "a@b.jp", "http://a", QString()};
    // QStringList::value gives a null string past the end of the list, so oldUser("5", "五") ends
    // in five null free items and {"A1", "A2"} would leave the last three null.
    for (int k = 0; k < 5; ++k) r << free.value(k);
    return r;
}

// A customer file "店A" of the previous version: customers 9, 3 and 5 (stored out
// of order), subjects and logs with orphans of both, five free-item names.
void fillCustomerFile(testsupport::FakeMdbReader& f) {
    // Customers are stored as 9, 3, 5 so that a reader which merely copies the stored order fails
    // the ordering checks. Customer 3 has free items 1, 2 and 4 filled and a null between them,
    // which shows whether item numbers follow the column or are counted up.
    f.table("ユーザー", kOldUserColumns,
            {oldUser("9", "九", {QString(), QString(), QString(), QString(), ""}),
             oldUser("3", "三", {"A1", "A2", QString(), "A4", ""}), oldUser("5", "五")});
    // Subject 2 is stored before subject 1 to test sorting within one customer. Subject 5 belongs
    // to customer 7, who is not in the customer table, so it has no parent to follow.
    f.table("件名", {"ユーザーID", "件名ID", "登録日", "件名", "備考", "判定"},
            {{"3", "2", "2003/04/05", "二件目", "b", "完了"},
             {"3", "1", "2003/04/01", "一件目", QString(), "続行"},
             {"9", "4", "2004/01/01", "九の件", "", "続行"},
             {"7", "5", "2004/02/02", "親なし", "", "続行"}});
    // The two orphans differ: log 4 names a subject that is in the old file but is itself left out
    // with its missing customer, while log 5 names an existing customer and a subject 99 that is
    // nowhere. Logs 1, 2 and 3 are what should arrive.
    f.table("ログ", {"ユーザーID", "件名ID", "ログID", "登録日", "記録者", "ログ"},
            {{"3", "1", "2", "2003/04/02", "田中", "二行\r\n目"},
             {"3", "1", "1", "2003/04/01", "田中", "最初"},
             {"9", "4", "3", "2004/01/02", "鈴木", "九"},
             {"7", "5", "4", "2004/02/03", "鈴木", "件名が親なし"},
             {"3", "99", "5", "2004/02/03", "鈴木", "件名なし"}});
    // The old version keeps the free-item names side by side in one row. The new file has one row
    // per name, numbered by column position, so 型 in the fourth column becomes item 4.
    f.table("設定", {"項目01", "項目02", "項目03", "項目04", "項目05"}, {{"色", "", QString(), "型", "メモ"}});
}

const QStringList kOldRepairColumns{
    "修理ID", "判定", "受付日", "お客様名", "会社名", "会社TEL", "会社住所", "自宅TEL", "自宅住所", "メーカー名",
    "型番", "ｼﾘｱﾙ", "付属品", "担当者", "見積納期", "故障内容", "メーカー受付番号", "修理処置内容", "交換部品",
    "有償無償", "仕切", "売値", "入金", "自由項目01", "自由項目02", "自由項目03"};

// A repair file "修A": repairs 9, 1, 5, their logs and an orphan log, three
// free-item names, one destination and the shop's details.
void fillRepairFile(testsupport::FakeMdbReader& f) {
    // Repair 1 carries a part, a cost of 1200 and a price of 1800.5, the values that the new 修理
    // table receives as text in 備考. In repair 9 those three are null, and its second free item
    // holds "x". The stored order 9, 1, 5 again differs from the numeric one.
    f.table("修理", kOldRepairColumns,
            {{"9", "続行", "2005/01/09", "客九", "九社", "06-1", "大阪", "06-2", "堺", "メーカーX", "M9", "S9", "箱",
              "佐藤", "7", "壊れた", "R9", "交換", QString(), "有償", QString(), QString(), "未入", QString(), "x", ""},
             {"1", "完了", "2005/01/01", "客一", "", "", "", "", "", "メーカーY", "M1", "S1", "", "佐藤", "", "",
              "", "", "ベルト", "無償", "1200", "1800.5", "済み", QString(), QString(), QString()},
             {"5", "続行", "2005/01/05", "客五", "", "", "", "", "", "", "", "", "", "", "", "", "", "", QString(),
              "", QString(), QString(), "", QString(), QString(), QString()}});
    // Log 4 names repair 4, which does not exist, so three of the four logs have a parent. Logs 2
    // and 1 of repair 1 are stored in reverse.
    f.table("修理ログ", {"修理ID", "修理ログID", "記録日", "記録者", "ログ"},
            {{"1", "2", "2005/01/03", "佐藤", "部品待ち"},
             {"1", "1", "2005/01/02", "佐藤", "受付"},
             {"9", "3", "2005/01/10", "鈴木", "見積"},
             {"4", "4", "2005/01/11", "鈴木", "親なし"}});
    f.table("設定", {"項目01", "項目02", "項目03"}, {{"a", "b", ""}});
    f.table("修理先", {"修理先ID", "メーカー名", "住所", "TEL", "FAX", "E-MAIL", "担当者", "処理方法", "決済方法", "備考"},
            {{"7", "メーカーX", "横浜", "045-1", "045-2", "x@y.jp", "山本", "引取", "振込", "メモ"}});
    f.table("自社", {"自社名", "自社住所", "自社TEL", "自社FAX", "自社MAIL", "自社URL"},
            {{"旧店", "旧住所", "011", "012", "old@shop.jp", QString()}});
}

// The status and progress callbacks stay unset here, so tests that do not set them also check that
// the import runs without listeners. A request without a lock password carries a null string,
// which ends up as a null in the catalogue.
conversion::ImportRequest request(common::Side side, const QString& folder, const QString& oldName,
                                  const QString& newName, const QString& lock = {}) {
    conversion::ImportRequest r;
    r.side = side;
    r.installFolder = folder;
    r.oldDataName = oldName;
    r.newDataName = newName;
    r.oldLockPassword = lock;
    return r;
}

// What importing "店A" (with its orphans) leaves in the data folder.
const QStringList kImportedA{QStringLiteral("店A.mdb"), QStringLiteral("店A_コンバート一覧.txt")};

// The child process of killedImportLeavesNoTrace: imports "店A" into the program
// folder it is given and kills itself (kill -9) when the import reaches the step
// named; "" is the very end, after the catalogue row.
[[noreturn]] void runKilledImport(const QString& programFolder, const QString& killAt) {
    // The child builds no Shop, because that would create a folder of its own. It works in the
    // parent's folder, where the parent has already cleared the catalogue rows and will look at
    // the result.
    core::setProgramFolder(programFolder);
    Module1::MainCn = std::make_unique<db::Connection>();
    Module1::MainCn->open(core::programPath(QStringLiteral("main.mdb")), core::databasePassword());
    // No destructor of this object runs, whether the process dies by SIGKILL or leaves through
    // _Exit. Its files remain on disk until the parent's folder, which holds the TMPDIR of this
    // process, is removed.
    testsupport::FakePreviousInstallation old;
    fillCustomerFile(old.customerFile(QStringLiteral("店A")));
    auto r = request(common::Side::Customer, old.folder(), QStringLiteral("店A"), QStringLiteral("店A"));
    // This is a made-up step name and not a status text of the import. The moment after the last
    // row and before the commit sends no status of its own, so it is recognised in the progress
    // callback instead.
    const QString lastRows = QStringLiteral("最後の行");
    QString table;
    // Keeps the latest status text so that the progress callback knows which table its numbers
    // belong to. The comparison is exact, so the killAt texts of the test data must match the
    // import's status texts character for character.
    r.status = [&](const QString& s) {
        table = s;
        if (s == killAt) ::kill(::getpid(), SIGKILL);
    };
    // The free-item names are the last table written, so its final progress report marks the end
    // of all rows. Asking for value > 0 keeps a report of 0 out of 0 from passing as the last row.
    r.progress = [&](int value, int maximum) {
        // The last row of the last table: written, not yet committed.
        if (killAt == lastRows && table.contains(QStringLiteral("自由項目名")) && value == maximum && value > 0)
            ::kill(::getpid(), SIGKILL);
    };
    conversion::importPreviousVersion(r);
    // A normal exit, unlike a kill, makes the parent's check for CrashExit fail. A status text
    // that was reworded is therefore noticed instead of quietly testing a finished import.
    std::_Exit(3);  // the step named was never reached
}

}  // namespace

// Qt Test calls the private slots in the order of their declaration and feeds a test once per row
// of the function with the same name plus _data. The tests that import or ask for names build
// their own Shop, and since a Shop sets the global Module1::MainCn, two of them must not be alive
// at the same time.
class ImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the first test. In the child started by killedImportLeavesNoTrace
    // the variable is set, and runKilledImport never returns, so no test runs there; in an
    // ordinary run the variable is absent and nothing happens.
    void initTestCase() {
        if (qEnvironmentVariableIsSet("VARLO_KILLED_IMPORT"))
            runKilledImport(qEnvironmentVariable("VARLO_KILLED_IMPORT"), qEnvironmentVariable("VARLO_KILL_AT"));
    }

    // An import killed at any moment leaves either nothing that stays (the hidden
    // file it was building goes at the next open of the folder, and the name can be
    // used) or the whole file with its catalogue row.
    void killedImportLeavesNoTrace_data() {
        QTest::addColumn<QString>("killAt");
        QTest::addColumn<QStringList>("visible");  // what the folder shows right after the kill
        QTest::addColumn<bool>("leftover");        // a hidden file of the import is there too
        const QStringList none, named{QStringLiteral("店A.mdb")};
        // The rows follow the import from its first step to its last. Their first value is the
        // status text at which the child kills itself, apart from 最後の行, which runKilledImport
        // recognises by progress.
        QTest::newRow("reading the old file") << "データを読み込み中" << none << false;
        QTest::newRow("before the file is made") << "データを作成中" << none << false;
        // From here until the file gets its name, the data lies under a hidden name: the plain
        // listing is empty although something is left on disk.
        QTest::newRow("file made, nothing written") << "データを書き込み中（ユーザー）" << none << true;
        QTest::newRow("writing subjects") << "データを書き込み中（件名）" << none << true;
        QTest::newRow("every row written, not committed") << "最後の行" << none << true;
        // The file takes its final name before the catalogue row is written. A kill between the
        // two leaves 店A.mdb in sight with no row, and a hidden file still beside it.
        QTest::newRow("named, not registered") << "データを登録中" << named << true;
        QTest::newRow("at the end") << "" << kImportedA << false;
    }
    void killedImportLeavesNoTrace() {
        QFETCH(QString, killAt);
        QFETCH(QStringList, visible);
        QFETCH(bool, leftover);
        Shop shop;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The value doubles as the switch that initTestCase looks for and as the path of the
        // folder the child has to import into.
        env.insert(QStringLiteral("VARLO_KILLED_IMPORT"), shop.folder.path());
        env.insert(QStringLiteral("VARLO_KILL_AT"), killAt);
        // What the killed child cannot clean up (its fake installation) lies in ours.
        QVERIFY(QDir(shop.folder.path()).mkpath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("TMPDIR"), shop.folder.path() + QStringLiteral("/tmp"));
        child.setProcessEnvironment(env);
        // Starts this same test program again; the variables set above turn it into the import
        // that gets killed.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("ImportTest")});
        QVERIFY(child.waitForFinished(30000));
        // Death by signal is reported as CrashExit. The _Exit(3) of a child that missed its step
        // is a NormalExit and stops the test here.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QString folder = Module1::dataFolder(common::Side::Customer);
        // Hidden files are left out on purpose. Shop::files counts them too, so the difference
        // between the two listings shows whether a hidden file was left behind.
        const QStringList shown = QDir(folder).entryList(QDir::Files);
        QCOMPARE(shown, visible);
        // The last data row is the one that expects both the data file and the list. A catalogue
        // row may exist in that case and in no other, not even when 店A.mdb already has its name.
        const bool complete = visible == kImportedA;
        QCOMPARE(shop.catalogue(), complete ? QStringList{QStringLiteral("顧客管理|店A|<null>")} : QStringList());
        QCOMPARE(Shop::files(common::Side::Customer).size() > shown.size(), leftover);
        // After a finished import there is nothing to clear away, and the name 店A is taken, so the
        // second import below would be refused.
        if (complete) return;

        // The next open of a file of the folder takes a half-built file away.
        const QString other = shop.folder.addDataFile(testsupport::DataKind::Customer, QStringLiteral("他"));
        db::Connection cn;
        // Nothing cleans up when the process dies; opening a data file of the same folder is what
        // triggers the removal.
        cn.open(other, core::databasePassword());
        QVERIFY(Shop::files(common::Side::Customer).filter(QStringLiteral(".building-")).isEmpty());
        // The exact list can be compared when no named file was visible. In the case that was
        // named but not registered, 店A.mdb is still in the folder beside 他.mdb and goes with the
        // next import.
        if (visible.isEmpty()) QCOMPARE(Shop::files(common::Side::Customer), QStringList{QStringLiteral("他.mdb")});
        cn.close();
        // The helper file has to go again, because the folder is compared below with exactly the
        // two files of a finished import.
        QFile::remove(other);

        // The name is free for the next import, which also takes away a file that
        // never got its catalogue row.
        testsupport::FakePreviousInstallation old;
        fillCustomerFile(old.customerFile(QStringLiteral("店A")));
        // After the kill before registration, 店A.mdb still exists without a catalogue row, and the
        // import must nevertheless succeed. In newNameIsCheckedFirst an unlisted Stray.MDB must
        // block its name. A change to the name check has to keep both: leftovers of an import give
        // way, foreign files do not.
        const auto res = conversion::importPreviousVersion(
            request(common::Side::Customer, old.folder(), QStringLiteral("店A"), QStringLiteral("店A")));
        QVERIFY2(res.ok, qPrintable(res.message));
        QCOMPARE(Shop::files(common::Side::Customer), kImportedA);
        QCOMPARE(shop.catalogue(), QStringList{QStringLiteral("顧客管理|店A|<null>")});
    }

    // Imports the whole sample file, then reads the new file back with plain SQL, table by table,
    // and finally adds rows to see which numbers they get. The expected values follow from
    // fillCustomerFile, so the two have to be changed together.
    void customerImportKeepsNumbersAndLinks() {
        Shop shop;
        QVERIFY2(shop.folder.isValid(), qPrintable(shop.folder.errorString()));
        testsupport::FakePreviousInstallation old;
        fillCustomerFile(old.customerFile(QStringLiteral("店A")));
        auto r = request(common::Side::Customer, old.folder(), QStringLiteral("店A"), QStringLiteral("店A"));
        QStringList statuses;
        int lastValue = -1, lastMax = -1;
        r.status = [&](const QString& s) { statuses << s; };
        r.progress = [&](int v, int m) { lastValue = v, lastMax = m; };

        const auto res = conversion::importPreviousVersion(r);
        QVERIFY2(res.ok, qPrintable(res.message));
        QCOMPARE(res.path, Module1::dataFilePath(common::Side::Customer, QStringLiteral("店A")));
        QCOMPARE(shop.catalogue(), QStringList{QStringLiteral("顧客管理|店A|<null>")});
        QVERIFY(statuses.contains(QStringLiteral("データを書き込み中（ユーザー）")));
        QVERIFY(statuses.contains(QStringLiteral("データを書き込み中（自由項目名）")));
        // The last status clears the text, so a window showing it is not left with the name of a
        // finished step.
        QCOMPARE(statuses.last(), QString());
        QCOMPARE(lastValue, 5);  // the five free-item names were the last table
        QCOMPARE(lastMax, 5);

        db::Connection cn;
        cn.open(res.path, core::databasePassword());
        // Sorting by ユーザー更新ID instead of ユーザーID makes this a check of the order of numbering as
        // well: the old file stores 9, 3, 5 and the new one must number them 3, 5, 9. The null 備考
        // arrives as empty text, since rows() would print a null as "<null>".
        QCOMPARE(rows(cn, "SELECT ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名, 会社名, 備考, Y印字 "
                             "FROM ユーザー ORDER BY ユーザー更新ID"),
                 QStringList({"3|0|ﾔﾏﾀﾞ|三|株式会社三||1", "5|0|ﾔﾏﾀﾞ|五|株式会社五||1",
                              "9|0|ﾔﾏﾀﾞ|九|株式会社九||1"}));
        // Subjects and logs follow their parents in order; orphans stay behind.
        QCOMPARE(rows(cn, "SELECT ユーザーID, 件名ID, 件名識別ID, 登録日, 件名, 備考, 判定 FROM 件名 ORDER BY 件名更新ID"),
                 QStringList({"3|1|0|2003/04/01|一件目||続行", "3|2|0|2003/04/05|二件目|b|完了",
                              "9|4|0|2004/01/01|九の件||続行"}));
        // The old column ログ becomes Rログ, and the line break inside log 2 must survive. Logs 4 and
        // 5 are missing because their subjects were not brought over.
        QCOMPARE(rows(cn, "SELECT ユーザーID, 件名ID, ログID, ログ識別ID, 記録者, Rログ FROM ログ ORDER BY ログ更新ID"),
                 QStringList({"3|1|1|0|田中|最初", "3|1|2|0|田中|二行\r\n目", "9|4|3|0|鈴木|九"}));
        // Contents of the non-empty free items only, then one template row per item.
        QCOMPARE(rows(cn, "SELECT ユーザーID, ユーザー識別ID, 項目ID, 内容識別ID, 項目内容 FROM 項目内容 "
                             "ORDER BY 項目内容更新ID"),
                 QStringList({"3|0|1|0|A1", "3|0|2|0|A2", "3|0|4|0|A4", "0|0|1|0|", "0|0|2|0|", "0|0|3|0|",
                              "0|0|4|0|", "0|0|5|0|"}));
        // Items without a name keep their row, so items 4 and 5 keep their numbers and the
        // contents stored under them still match. The position 順位 starts out equal to the item
        // number.
        QCOMPARE(rows(cn, "SELECT 項目ID, 項目識別ID, 項目名, 順位, 通常表示, 印字表示 FROM 自由項目名 ORDER BY 項目更新ID"),
                 QStringList({"1|0|色|1|する|する", "2|0||2|する|する", "3|0||3|する|する", "4|0|型|4|する|する",
                              "5|0|メモ|5|する|する"}));
        QCOMPARE(count(cn, "SELECT count(*) FROM ユーザー WHERE 更新日時 IS NULL"), 0);
        // The counters hold the highest imported number and not the number of rows: three
        // customers were imported, yet the first counter is 9. Items from orphans do not count, so
        // the log counter is 3 although the old file went up to 5.
        QCOMPARE(rows(cn, "SELECT ユーザー, 件名, ログ, 納品, リース, ユーザー関連, 件名関連, 自由項目名, 予定, カスタム検索 "
                             "FROM 最新発番 WHERE 発番ID = 1"),
                 QStringList{"9|4|3|0|0|0|0|5|0|0"});

        // The next customer, subject and log entered number above every imported one.
        cn.execute(QStringLiteral("INSERT INTO ユーザー (表示名) VALUES ('新客')"));
        // The last argument selects the level: 1 for customers, 2 for subjects, 3 for logs. The
        // counter stood at 9, so the new customer becomes 10, and the rows inserted below refer to
        // that number.
        QCOMPARE(common::numberNewRow(cn, common::customerSide(), 1), 10);
        cn.execute(QStringLiteral("INSERT INTO 件名 (ユーザーID, 件名) VALUES (10, '新件')"));
        // The counter stood at 4, so the result is 5. The old file had a subject 5 as well, but it
        // was an orphan and left out, which makes the number free.
        QCOMPARE(common::numberNewRow(cn, common::customerSide(), 2), 5);
        cn.execute(QStringLiteral("INSERT INTO ログ (ユーザーID, 件名ID) VALUES (10, 5)"));
        QCOMPARE(common::numberNewRow(cn, common::customerSide(), 3), 4);
        // No placeholder row was left anywhere.
        QCOMPARE(count(cn, "SELECT count(*) FROM ユーザー WHERE ユーザーID = 0 OR ユーザーID IS NULL"), 0);
    }

    // Covers the repair side, where columns are renamed, merged into 備考 or filled with defaults.
    // The new name 修理A differs from the old name 修A, so a mix-up of the two would show in the
    // catalogue and in the file names.
    void repairImportMapsAndComposes() {
        Shop shop;
        QVERIFY2(shop.folder.isValid(), qPrintable(shop.folder.errorString()));
        // The installation's folders come in other letter cases from a Windows disk.
        testsupport::FakePreviousInstallation old(QStringLiteral("VARLT"), QStringLiteral("Care"),
                                                  QStringLiteral("MAIN.MDB"));
        fillRepairFile(old.repairFile(QStringLiteral("修A")));
        const auto res = conversion::importPreviousVersion(
            request(common::Side::Repair, old.folder(), QStringLiteral("修A"), QStringLiteral("修理A")));
        QVERIFY2(res.ok, qPrintable(res.message));
        QCOMPARE(shop.catalogue(), QStringList{QStringLiteral("修理管理|修理A|<null>")});
        // The list is here because log 4 of the sample has no repair and was left out. It takes
        // its name from the new data file, not from the old one.
        QCOMPARE(Shop::files(common::Side::Repair),
                 QStringList({QStringLiteral("修理A.mdb"), QStringLiteral("修理A_コンバート一覧.txt")}));

        db::Connection cn;
        cn.open(res.path, core::databasePassword());
        // メーカー受付番号 becomes 受付番号 and 修理処置内容 becomes 処置内容. 区分 has no old counterpart and is 持込 for
        // these rows. Repair 1 had a cost of 1200, yet 仕切 reads 0 here: the old amounts go as text
        // into 備考.
        QCOMPARE(rows(cn, "SELECT 修理ID, 修理識別ID, 区分, 状況, 受付日, 受付者, お客様名, 品名, 型番, シリアル, 担当者, "
                             "受付番号, 有無償, 処置内容, 入金, 仕切, 売値 FROM 修理 ORDER BY 修理更新ID"),
                 QStringList({"1|0|持込|完了|2005/01/01||客一||M1|S1|佐藤||無償||済み|0|0",
                              "5|0|持込|続行|2005/01/05||客五|||||||||0|0",
                              "9|0|持込|続行|2005/01/09||客九||M9|S9|佐藤|R9|有償|交換|未入|0|0"}));
        QCOMPARE(rows(cn, "SELECT 会社名, 会社TEL, 会社住所, 自宅TEL, 自宅住所, メーカー名, 付属品, 見積納期, 故障内容 "
                             "FROM 修理 WHERE 修理ID = 9"),
                 QStringList{"九社|06-1|大阪|06-2|堺|メーカーX|箱|7|壊れた"});
        // Parts text, cost and price survive as three labelled lines, also when empty.
        QCOMPARE(rows(cn, "SELECT 備考 FROM 修理 ORDER BY 修理ID"),
                 QStringList({"交換部品:ベルト\r\n仕切:1200\r\n売値:1800.5", "交換部品:\r\n仕切:\r\n売値:",
                              "交換部品:\r\n仕切:\r\n売値:"}));
        // The old parts text is not split into detail rows; it stays in 備考, so this table must
        // remain empty.
        QCOMPARE(count(cn, "SELECT count(*) FROM 修理詳細"), 0);
        QCOMPARE(rows(cn, "SELECT 修理ID, 修理ログID, 修理ログ識別ID, 記録日, ログ FROM 修理ログ ORDER BY 修理ログ更新ID"),
                 QStringList({"1|1|0|2005/01/02|受付", "1|2|0|2005/01/03|部品待ち", "9|3|0|2005/01/10|見積"}));
        // The sole filled free item is the "x" of repair 9 in the second column, hence item 2. The
        // three rows under repair 0 are the templates, one for each free-item name.
        QCOMPARE(rows(cn, "SELECT 修理ID, 修理識別ID, 項目ID, 項目内容 FROM 項目内容 ORDER BY 項目内容更新ID"),
                 QStringList({"9|0|2|x", "0|0|1|", "0|0|2|", "0|0|3|"}));
        QCOMPARE(rows(cn, "SELECT 項目ID, 項目名, 順位, 通常表示, 印字表示 FROM 自由項目名 ORDER BY 項目更新ID"),
                 QStringList({"1|a|1|する|する", "2|b|2|する|する", "3||3|する|する"}));
        // The destination keeps its old number 7 instead of being renumbered from 1, and the last
        // counter of 最新発番 below has to follow it.
        QCOMPARE(rows(cn, "SELECT 修理先ID, 修理先識別ID, メーカー名, 住所, TEL, FAX, [E-MAIL], 担当者, 処理方法, 決済方法, 備考 "
                             "FROM 修理先"),
                 QStringList{"7|0|メーカーX|横浜|045-1|045-2|x@y.jp|山本|引取|振込|メモ"});
        // The old 自社 table has no number column, so its single row is given number 1. The null URL
        // arrives as empty text.
        QCOMPARE(rows(cn, "SELECT 自社ID, 自社名, 自社住所, 自社TEL, 自社FAX, 自社MAIL, 自社URL FROM 自社"),
                 QStringList{"1|旧店|旧住所|011|012|old@shop.jp|"});
        // Again highest numbers, not row counts: repair 9, log 3, three free-item names, and 7 for
        // the one destination.
        QCOMPARE(rows(cn, "SELECT 修理, ログ, 詳細, 修理関連, 自由項目名, 予定, カスタム検索, 担当者, 修理先 FROM 最新発番"),
                 QStringList{"9|3|0|0|3|0|0|0|7"});

        cn.execute(QStringLiteral("INSERT INTO 修理 (お客様名) VALUES ('新客')"));
        QCOMPARE(common::numberNewRow(cn, common::repairSide(), 1), 10);
    }

    // The window runs the import on a worker thread (ui::runLongWork), with the
    // catalogue connection made on the window's thread.
    void runsOnAWorkerThread() {
        Shop shop;
        testsupport::FakePreviousInstallation old;
        fillCustomerFile(old.customerFile(QStringLiteral("店A")));
        auto r = request(common::Side::Customer, old.folder(), QStringLiteral("店A"), QStringLiteral("店A"));
        QStringList statuses;
        r.status = [&](const QString& s) { statuses << s; };
        conversion::ImportResult res;
        // The lambda holds references to res and r, and the status callback appends to statuses on
        // the worker thread. None of them is locked; they may be read below because wait() has
        // returned by then.
        std::unique_ptr<QThread> worker(QThread::create([&] { res = conversion::importPreviousVersion(r); }));
        worker->start();
        QVERIFY(worker->wait(60000));
        QVERIFY2(res.ok, qPrintable(res.message));
        QVERIFY(statuses.contains(QStringLiteral("データを書き込み中（ログ）")));
        QCOMPARE(shop.catalogue(), QStringList{QStringLiteral("顧客管理|店A|<null>")});
        db::Connection cn;
        cn.open(res.path, core::databasePassword());
        QCOMPARE(count(cn, "SELECT count(*) FROM ログ"), 3);
    }

    void lockPasswordIsStoredAsItsHash() {
        // Follows the lock password from the request into the catalogue row: the clear text must
        // not appear there, the right password must match what is stored, and the same letters in
        // another case must not.
        Shop shop;
        testsupport::FakePreviousInstallation old;
        fillCustomerFile(old.customerFile(QStringLiteral("店A")));
        const QString lock = QStringLiteral("Kagi01");
        QVERIFY(conversion::importPreviousVersion(
                    request(common::Side::Customer, old.folder(), QStringLiteral("店A"), QStringLiteral("店A"), lock))
                    .ok);
        const QString stored = rows(*Module1::MainCn, "SELECT パスワード FROM main WHERE データ = '店A'").value(0);
        QVERIFY(!stored.contains(lock));
        QVERIFY(core::passwordMatches(stored, lock));
        QVERIFY(!core::passwordMatches(stored, QStringLiteral("kagi01")));
    }

    // Whatever fails, the new file, its journal and its catalogue row are gone and
    // the message says what failed. An old folder this account may not enter hides
    // the file: it is named, and the file is not said to be missing.
    void failureLeavesNothing_data() {
        // Each row names a way to break the old installation and a part of the message it has to
        // produce. The test function turns the name into the actual damage.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("says");
        QTest::newRow("old file missing") << "missing" << "前のバージョンのデータファイルが見つかりません。";
        QTest::newRow("old folder not entered")
            << "closed" << "/varlt' は開くことが許可されていないため、その中のファイルを使用できません。";
        QTest::newRow("old file damaged") << "damaged" << "ファイルが壊れているか";
        QTest::newRow("other database password") << "password" << "データベースのパスワードが違う";
        // A file that lacks a table or a column the import reads is named, not what it lacks.
        const QString notCustomer = QStringLiteral("「店A.mdb」は前のバージョンの顧客管理のデータファイルではありません。");
        QTest::newRow("old column missing") << "noItemNames" << notCustomer;
        QTest::newRow("a repair file in the customer folder") << "repairFile" << notCustomer;
    }
    void failureLeavesNothing() {
        QFETCH(QString, fault);
        QFETCH(QString, says);
        // File modes stop every account but the system administrator's (see
        // support/privatemounts.h).
        VARLO_IN_CHILD_WHEN("ImportTest", "failureLeavesNothing", fault == "closed" && ::geteuid() == 0, false);
        Shop shop;
        testsupport::FakePreviousInstallation old;
        // The installation folder carries its trailing separator, which is why the subfolder name
        // can be appended directly.
        const QString closed = old.folder() + QStringLiteral("varlt");
        if (fault == "closed") {
            // The file has to be written while the folder is still open; once its permissions are
            // gone, the fixture could not get in either.
            fillCustomerFile(old.customerFile(QStringLiteral("店A")));
            // The old installation is the account's own, its customer folder closed to it.
            if (::geteuid() == 0) {
                // The administrator gives the entire tree, including the top folder, to account
                // 65534. This must happen before the privileges are dropped, because an ordinary
                // account cannot give files away. lchown changes a symbolic link itself and not
                // its target.
                QStringList paths{old.folder()};
                for (QDirIterator it(old.folder(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                     QDirIterator::Subdirectories);
                     it.hasNext();)
                    paths << it.next();
                for (const QString& p : paths) QCOMPARE(::lchown(QFile::encodeName(p).constData(), 65534, 65534), 0);
            }
            VARLO_BECOME_ORDINARY_USER(shop.folder.path());
            // With no permission bits left, even the owner cannot enter the folder. The process
            // must already be an ordinary user here, since file modes do not stop the
            // administrator.
            QVERIFY(QFile::setPermissions(closed, {}));
        } else if (fault == "damaged") {
            old.addDamagedFile(QStringLiteral("varlt/店A.mdb"));
        } else if (fault != "missing" && fault != "repairFile") {
            // The remaining faults start from a complete, readable customer file and spoil one
            // thing. "missing" creates no file at all, and "repairFile" gets its table further
            // down.
            auto& f = old.customerFile(QStringLiteral("店A"));
            fillCustomerFile(f);
            if (fault == "password") old.setDatabasePassword(QStringLiteral("別のパスワード"));
            // Defining a table again replaces the one from fillCustomerFile, so 設定 exists but
            // lacks the columns 項目01 to 項目05.
            if (fault == "noItemNames") f.table("設定", {"別"}, {{"x"}});
        }
        // The file bears the right name in the customer folder but contains a repair table, so it
        // can be recognised by its content alone.
        if (fault == "repairFile") old.customerFile(QStringLiteral("店A")).table("修理", {"修理ID", "判定"}, {{"1", "続行"}});
        const auto res = conversion::importPreviousVersion(
            request(common::Side::Customer, old.folder(), QStringLiteral("店A"), QStringLiteral("店A"), "k"));
        QVERIFY(!res.ok);
        QVERIFY2(res.message.startsWith(QStringLiteral("コンバートできませんでした。")), qPrintable(res.message));
        QVERIFY2(res.message.contains(says), qPrintable(res.message));
        // Wording that something was not found is reserved for the file that is really absent. For
        // the closed folder in particular it would send the person looking for a file that is
        // there.
        QVERIFY2(!res.message.contains(QStringLiteral("見つかりません")) || fault == "missing", qPrintable(res.message));
        QCOMPARE(Shop::files(common::Side::Customer), QStringList());
        QCOMPARE(shop.catalogue(), QStringList());
        // The folder needs its permissions back so that the fake installation can be deleted at
        // the end of the test.
        if (fault == "closed") QVERIFY(QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // A real old file read by a reader that cannot run: the import says the
    // installation is incomplete and names what is missing, not that the person's
    // file is damaged; one that libmdb refuses is the file's. Nothing is left behind.
    void readerThatCannotRunIsNamed_data() {
        QTest::addColumn<QByteArray>("script");  // the reader's stand-in (null: none)
        QTest::addColumn<QString>("says");
        QTest::addColumn<bool>("fileBlamed");
        const QString reader = QStringLiteral("前のバージョンのファイルを読むプログラム（varlo3-jetread）");
        // A null script means that no program is created under the given path, which is different
        // from a program that runs and fails.
        QTest::newRow("reader missing") << QByteArray() << reader + "が見つかりません。インストールが不完全です。"
                                        << false;
        QTest::newRow("a library missing")
            << QByteArray("echo \"$0: error while loading shared libraries: libmdb.so.3: cannot open shared object "
                          "file: No such file or directory\" >&2; exit 127")
            << reader + "に必要なライブラリ（libmdb.so.3）が見つかりません。インストールが不完全です。" << false;
        // Here the reader starts and ends with status 2. That counts as a verdict on the file, so
        // this is the one row in which the message blames the file.
        QTest::newRow("libmdb refuses the file")
            << QByteArray("exit 2")
            << QStringLiteral("前のバージョンのデータファイルを読み込めません。ファイルが壊れているか、形式が違います。（店A.mdb）")
            << true;
    }
    void readerThatCannotRunIsNamed() {
        QFETCH(QByteArray, script);
        QFETCH(QString, says);
        QFETCH(bool, fileBlamed);
        Shop shop;
        // A real file is used instead of the fake installation so that the import goes through the
        // external reader program, the part under test.
        QTemporaryDir old;
        QVERIFY(QDir(old.path()).mkpath(QStringLiteral("varlt")));
        QVERIFY(QFile::copy(qEnvironmentVariable("VARLO_SOURCE_DIR") + QStringLiteral("/tests/data/mdb/DateTestDatabase.mdb"),
                            old.filePath(QStringLiteral("varlt/店A.mdb"))));
        QTemporaryDir programs;
        const QString fake = programs.filePath(QStringLiteral("varlo3-jetread"));
        if (!script.isNull()) {
            QFile f(fake);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n" + script + "\n");
            // The script must be closed before it is started: Linux refuses to execute a file that
            // is still open for writing.
            f.close();
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QString previous = mdb::testing::setReaderProgram(fake);
        const auto restore = qScopeGuard([previous] { mdb::testing::setReaderProgram(previous); });
        const auto res = conversion::importPreviousVersion(
            request(common::Side::Customer, old.path() + QLatin1Char('/'), QStringLiteral("店A"), QStringLiteral("店A")));
        QVERIFY(!res.ok);
        QCOMPARE(res.message, QStringLiteral("コンバートできませんでした。新しいデータは作成していません。\r\n") + says);
        QCOMPARE(res.message.contains(QStringLiteral("壊れて")), fileBlamed);
        QCOMPARE(Shop::files(common::Side::Customer), QStringList());
        QCOMPARE(shop.catalogue(), QStringList());
    }

    // Odd values of real old files: the import goes on, brings a value over in a
    // nearby form or leaves the row out, and lists each such row beside the file.
    void oddValuesAreFittedOrLeftOut() {
        Shop shop;
        testsupport::FakePreviousInstallation old;
        auto& f = old.customerFile(QStringLiteral("店A"));
        // The full sample goes in first and three tables are then replaced, so 設定 with its five
        // names remains from the sample.
        fillCustomerFile(f);
        const QString longName = QString(300, QChar(u'長'));
        const QString longItem = QString(300, QChar(u'項'));
        // One customer is usable, one has a null ID and one has the text "x" where a number
        // belongs. The usable one has a name of 300 characters, a company name of 304 and a free
        // item of 300, all above the limit of 255.
        f.table("ユーザー", kOldUserColumns,
                {oldUser("3", longName, {longItem}), oldUser(QString(), "IDなし"), oldUser("x", "文字ID")});
        f.table("件名", {"ユーザーID", "件名ID", "登録日", "件名", "備考", "判定"},
                {{"3", "1", "2003/04/01 12:30:00", "時刻つき", "", "続行"}, {"3", QString(), "", "件名IDなし", "", ""}});
        // Log 1 has a date written with hyphens and a time, one log has "x" as its number, and log
        // 5 points to subject 99, which does not exist.
        f.table("ログ", {"ユーザーID", "件名ID", "ログID", "登録日", "記録者", "ログ"},
                {{"3", "1", "1", "2003-04-02 08:00", "", "残る"}, {"3", "1", "x", "", "", "ID文字"},
                 {"3", "99", "5", "", "", "親なし"}});
        const auto res = conversion::importPreviousVersion(
            request(common::Side::Customer, old.folder(), QStringLiteral("店A"), QStringLiteral("店A")));
        QVERIFY2(res.ok, qPrintable(res.message));

        db::Connection cn;
        cn.open(res.path, core::databasePassword());
        // Both long texts (the fixture's company name holds the name too) are kept whole in 備考.
        QCOMPARE(rows(cn, "SELECT ユーザーID, length(表示名), length(会社名) FROM ユーザー"), QStringList{"3|255|255"});
        QCOMPARE(rows(cn, "SELECT 備考 FROM ユーザー"),
                 QStringList{"表示名:" + longName + "\r\n会社名:株式会社" + longName});
        // A long free item is cut to 255 characters without a copy in 備考; its full text survives
        // in the list beside the file.
        QCOMPARE(rows(cn, "SELECT ユーザーID, length(項目内容) FROM 項目内容 WHERE ユーザーID = 3"), QStringList{"3|255"});
        QCOMPARE(rows(cn, "SELECT 件名ID, 登録日, 件名 FROM 件名"), QStringList{"1|2003/04/01|時刻つき"});
        QCOMPARE(rows(cn, "SELECT ログID, 登録日, Rログ FROM ログ"), QStringList{"1|2003/04/02|残る"});

        // One message with the counts and the list, which names every such row.
        QCOMPARE(res.listPath, Module1::dataFolder(common::Side::Customer) + QStringLiteral("/店A_コンバート一覧.txt"));
        QVERIFY2(res.message.startsWith(QStringLiteral("コンバートが完了しました。")), qPrintable(res.message));
        // The five are two customers, one subject and two logs that were left out: three for a
        // missing or non-numeric number in the first two tables, one for the log "x" and one for
        // the log without a subject.
        QVERIFY2(res.message.contains(QStringLiteral("取り込まなかった行：5件")), qPrintable(res.message));
        // Rows are counted, not values: customer 3, subject 1, log 1 and the free item make four.
        // Customer 3 had both its name and its company name cut, which is why the list below has
        // five lines for these four rows.
        QVERIFY2(res.message.contains(QStringLiteral("うち値を直した行：4件")), qPrintable(res.message));
        QVERIFY2(res.message.contains(QDir::toNativeSeparators(res.listPath)), qPrintable(res.message));
        QFile list(res.listPath);
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(list.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // The fields are separated by tabs: table, old number, column, old value and what was
        // done. Rows left out come first and altered values follow. The old value is given in
        // full, even where it has 300 characters.
        const QStringList expected{
            "テーブル\t旧ID\t列\t旧の値\t処置",
            "ユーザー\t\tユーザーID\t\tIDが空のため取り込みませんでした",
            "ユーザー\tx\tユーザーID\tx\tIDが数値でないため取り込みませんでした",
            "件名\t\t件名ID\t\tIDが空のため取り込みませんでした",
            "ログ\tx\tログID\tx\tIDが数値でないため取り込みませんでした",
            "ログ\t5\t件名ID\t99\t件名がないため取り込みませんでした",
            "ユーザー\t3\t表示名\t" + longName + "\t255文字に切り、全文を「備考」に残しました",
            "ユーザー\t3\t会社名\t株式会社" + longName + "\t255文字に切り、全文を「備考」に残しました",
            "件名\t1\t登録日\t2003/04/01 12:30:00\t日付だけにしました（2003/04/01）",
            "ログ\t1\t登録日\t2003-04-02 08:00\t日付だけにしました（2003/04/02）",
            "項目内容\t3\t項目内容\t" + longItem + "\t255文字に切りました"};
        QCOMPARE(lines, expected);
    }

    // The previous version counted UTF-16 units and kept whatever it was given, so an
    // old file may hold half of a character where its own box cut a text (𠮷 takes two
    // units): the half comes over as U+FFFD and is listed. A text longer than its new
    // column is cut in characters as a person counts them, never inside one.
    void oldTextsComeOverInWholeCharacters() {
        Shop shop;
        testsupport::FakePreviousInstallation old;
        auto& f = old.customerFile(QStringLiteral("店A"));
        fillCustomerFile(f);
        const QString yoshi = QString::fromUcs4(U"𠮷");
        // The character lies outside the basic plane and takes two UTF-16 units, so 300 of them
        // are 600 units. A cut at 255 units would split the 128th character; the cut expected here
        // keeps 255 characters, which is 510 units.
        QStringList user = oldUser("3", yoshi.repeated(300));
        // oldUser would have built a company name longer than 255 characters from this name. A
        // short one keeps the list to the two values this test is about.
        user[kOldUserColumns.indexOf("会社名")] = QStringLiteral("株式会社");
        // 127 characters make 254 units, and the single high surrogate fills unit 255: the half
        // character that a box limited to 255 units leaves behind. It is within the new limit, so
        // it is replaced but nothing is cut.
        user[kOldUserColumns.indexOf("自宅FAX")] = yoshi.repeated(127) + QChar(0xD842);
        f.table("ユーザー", kOldUserColumns, {user});
        f.table("件名", {"ユーザーID", "件名ID", "登録日", "件名", "備考", "判定"}, {});
        f.table("ログ", {"ユーザーID", "件名ID", "ログID", "登録日", "記録者", "ログ"}, {});
        const auto res = conversion::importPreviousVersion(
            request(common::Side::Customer, old.folder(), QStringLiteral("店A"), QStringLiteral("店A")));
        QVERIFY2(res.ok, qPrintable(res.message));
        db::Connection cn;
        cn.open(res.path, core::databasePassword());
        QCOMPARE(rows(cn, "SELECT 表示名, 自宅FAX, 備考 FROM ユーザー"),
                 QStringList{yoshi.repeated(255) + "|" + yoshi.repeated(127) + QChar::ReplacementCharacter + "|表示名:" +
                             yoshi.repeated(300)});
        // One row was altered although two of its values were, so the count is 1 while the list
        // has two lines. The emptied subject and log tables contribute nothing.
        QVERIFY2(res.message.contains(QStringLiteral("うち値を直した行：1件")), qPrintable(res.message));
        QFile list(res.listPath);
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(list.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines, QStringList({"テーブル\t旧ID\t列\t旧の値\t処置",
                                     "ユーザー\t3\t表示名\t" + yoshi.repeated(300) + "\t255文字に切り、全文を「備考」に残しました",
                                     "ユーザー\t3\t自宅FAX\t" + yoshi.repeated(127) + QChar::ReplacementCharacter +
                                         "\t文字の半分だけのデータを「\uFFFD」にしました"}));
    }

    void oddRepairValues() {
        Shop shop;
        testsupport::FakePreviousInstallation old;
        auto& f = old.repairFile(QStringLiteral("修A"));
        fillRepairFile(f);
        // Builds a repair from the few values that matter and pads the rest with nulls up to the
        // number of old columns. The due date is placed by its column name, so it stays right if
        // columns are moved.
        auto repair = [](const QString& id, const QString& due, const QString& date) {
            QStringList r{id, "続行", date, "客"};
            while (r.size() < kOldRepairColumns.size()) r << QString();
            r[kOldRepairColumns.indexOf("見積納期")] = due;
            return r;
        };
        // The new 見積納期 holds four characters, and both texts have five: "False" becomes "Fals" and
        // "1週間程度" becomes "1週間程". The third repair has a null number and cannot be brought over.
        f.table("修理", kOldRepairColumns,
                {repair("1", "False", "2005/01/01 09:15:00"), repair("2", "1週間程度", "2005/01/02"),
                 repair(QString(), "7", "2005/01/03")});
        f.table("修理ログ", {"修理ID", "修理ログID", "記録日", "記録者", "ログ"},
                {{"1", "1", "2005/01/02 10:00:00", "", "受付"}, {"3", "2", "", "", "親なし"}});
        const auto res = conversion::importPreviousVersion(
            request(common::Side::Repair, old.folder(), QStringLiteral("修A"), QStringLiteral("修A")));
        QVERIFY2(res.ok, qPrintable(res.message));
        db::Connection cn;
        cn.open(res.path, core::databasePassword());
        // The full due date is appended to 備考 as a fourth labelled line, after the three for
        // parts, cost and price that are written in any case.
        QCOMPARE(rows(cn, "SELECT 修理ID, 受付日, 見積納期, 備考 FROM 修理 ORDER BY 修理ID"),
                 QStringList({"1|2005/01/01|Fals|交換部品:\r\n仕切:\r\n売値:\r\n見積納期:False",
                              "2|2005/01/02|1週間程|交換部品:\r\n仕切:\r\n売値:\r\n見積納期:1週間程度"}));
        QCOMPARE(rows(cn, "SELECT 修理ログID, 記録日 FROM 修理ログ"), QStringList{"1|2005/01/02"});
        // Left out are the repair without a number and log 2, whose repair 3 does not exist.
        QCOMPARE(res.leftOut, 2);
        // Repair 1 counts once although both its date and its due date were altered; repair 2 and
        // log 1 make it three.
        QCOMPARE(res.changed, 3);
    }

    void newNameIsCheckedFirst_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("problem");
        QTest::newRow("free") << "新店" << int(conversion::NameProblem::None);
        // 修B is listed as a repair file while the check asks for the customer side. The two kinds
        // have separate names, so this is no clash.
        QTest::newRow("same name as a repair file") << "修B" << int(conversion::NameProblem::None);
        QTest::newRow("empty") << "" << int(conversion::NameProblem::Empty);
        QTest::newRow("path separator") << "a/b" << int(conversion::NameProblem::Characters);
        QTest::newRow("backslash") << "a\\b" << int(conversion::NameProblem::Characters);
        QTest::newRow("dots alone") << ".." << int(conversion::NameProblem::Characters);
        QTest::newRow("listed") << "店B" << int(conversion::NameProblem::Clash);
        // The catalogue holds SHOP. Names that differ in letter case alone count as the same, for
        // catalogue rows and, in the next row, for files on disk.
        QTest::newRow("listed, other letter case") << "shop" << int(conversion::NameProblem::Clash);
        QTest::newRow("unlisted file on disk") << "stray" << int(conversion::NameProblem::Clash);
        // A journal blocks the name even though no data file of that name exists.
        QTest::newRow("unlisted journal on disk") << "left" << int(conversion::NameProblem::Clash);
    }
    void newNameIsCheckedFirst() {
        QFETCH(QString, name);
        QFETCH(int, problem);
        Shop shop;
        shop.list(kCustomer, QStringLiteral("店B"));
        shop.list(kCustomer, QStringLiteral("SHOP"));
        shop.list(kRepair, QStringLiteral("修B"));
        const QString folder = Module1::dataFolder(common::Side::Customer);
        // Both files are absent from the catalogue, so the disk itself has to be searched to find
        // them. Their content "keep" shows at the end whether one of them was overwritten.
        for (const char* f : {"Stray.MDB", "left.mdb-journal"}) {
            QFile file(folder + QLatin1Char('/') + QString::fromUtf8(f));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep");
        }
        QCOMPARE(int(conversion::checkNewDataName(common::Side::Customer, name)), problem);
        // For a free name the import would go through, and the checks below are about refusals.
        if (problem == int(conversion::NameProblem::None)) return;

        // The import refuses the name before anything is made or replaced.
        testsupport::FakePreviousInstallation old;
        fillCustomerFile(old.customerFile(QStringLiteral("店A")));
        const auto res = conversion::importPreviousVersion(
            request(common::Side::Customer, old.folder(), QStringLiteral("店A"), name));
        QVERIFY(!res.ok);
        // The old file is sound, so the name is the sole cause of the refusal. The message is
        // exactly the text for that problem, without the opening line that other failures get.
        QCOMPARE(res.message, conversion::nameProblemText(conversion::NameProblem(problem)));
        // Upper-case letters sort before lower-case ones here, which puts Stray.MDB ahead of
        // left.mdb-journal.
        QCOMPARE(Shop::files(common::Side::Customer), QStringList({"Stray.MDB", "left.mdb-journal"}));
        QFile kept(folder + QStringLiteral("/Stray.MDB"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep"));
        QCOMPARE(shop.catalogue().size(), 3);
    }

    void previousCatalogueListsDataFiles() {
        Shop shop;
        testsupport::FakePreviousInstallation old(QStringLiteral("varlt"), QStringLiteral("care"),
                                                  QStringLiteral("Main.mdb"));
        // The old catalogue keeps customer files in 使用者 and repair files in 修理, each with its own
        // column names. The customer rows are stored as 2, 1, 3 to show that the stored order is
        // kept.
        old.catalogue()
            .table("使用者", {"使用者No", "使用者名", "ﾊﾟｽﾜｰﾄﾞ"},
                   {{"2", "店B", "abcdefghijKL"}, {"1", "店A", QString()}, {"3", "店C", ""}})
            .table("修理", {"修理No", "修理名", "ﾊﾟｽﾜｰﾄﾞ"}, {{"1", "修A", "Pw"}});
        const auto customers = conversion::previousDataFiles(common::Side::Customer, old.folder());
        QCOMPARE(customers.size(), size_t(3));
        QCOMPARE(customers[0].no, QStringLiteral("2"));
        QCOMPARE(customers[0].name, QStringLiteral("店B"));
        // The stored password has twelve characters, "abcdefghijKL", and the last two are dropped.
        QCOMPARE(customers[0].lockPassword, QStringLiteral("abcdefghij"));  // the first ten characters
        QCOMPARE(customers[1].lockPassword, QString(""));
        QCOMPARE(customers[2].lockPassword, QString(""));
        const auto repairs = conversion::previousDataFiles(common::Side::Repair, old.folder());
        QCOMPARE(repairs.size(), size_t(1));
        QCOMPARE(repairs[0].name, QStringLiteral("修A"));
        QCOMPARE(repairs[0].lockPassword, QStringLiteral("Pw"));

        // A folder without the catalogue says so.
        QTemporaryDir empty;
        // Unlike importPreviousVersion, which reports trouble in its result, this function throws
        // db::Error, so a caller has to catch it. QFAIL is reached if nothing was thrown.
        try {
            conversion::previousDataFiles(common::Side::Customer, empty.path() + QLatin1Char('/'));
            QFAIL("listed a folder without a catalogue");
        } catch (const db::Error& e) {
            QVERIFY2(e.description().contains(QStringLiteral("main.mdb")), qPrintable(e.description()));
        }
    }
};

VARLO_TEST(ImportTest)
#include "import_test.moc"
