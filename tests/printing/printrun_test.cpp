// One customer print through the customer reports' data environment: the work
// tables are prepared, read and emptied on the file's own connection before the
// preview opens, and a failure leaves them empty.
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>
#include <thread>

#include "common/worktables.h"
#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/report/output.h"
#include "platform/ui/testing.h"
#include "printing/customerenv.h"
#include "printing/printrun.h"
#include "printing/pdftext.h"
#include "support/fixture.h"
#include "support/testmain.h"

namespace {

using pdftest::pdfText;

// Counts by walking the recordset to its end, so an empty table gives 0. The name goes into the
// SQL as it stands, so pass a plain table name. The connection matters, as work table rows are
// private to it.
qint64 rows(db::Connection& cn, const QString& table) {
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM ") + table, cn);
    qint64 n = 0;
    for (; !rs.eof(); rs.moveNext()) ++n;
    return n;
}

// One customer with a subject and log entries, plus look-alikes from another origin. The member
// order matters: path is made through folder, and cn, declared last, is destroyed before the
// folder that holds its file.
struct CustomerFile {
    testsupport::ProgramFolder folder;
    QString path = folder.addDataFile(testsupport::DataKind::Customer, QStringLiteral("店A"));
    db::Connection cn;
    CustomerFile() {
        cn.open(path, core::databasePassword());
        const auto run = [&](const char* sql) { cn.execute(QString::fromUtf8(sql)); };
        // Two customers share ID 12 and are told apart by ﾕｰｻﾞｰ識別ID, 0 and 7. A query matching the
        // ID alone would also bring in 他系統の客.
        run("INSERT INTO ユーザー (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 表示名) VALUES (12, 0, '山田商店')");
        run("INSERT INTO ユーザー (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 表示名) VALUES (12, 7, '他系統の客')");
        run("INSERT INTO 件名 (件名ID, 件名識別ID, ﾕｰｻﾞｰID, 登録日, 件名, 判定, K印字) "
            "VALUES (5, 0, 12, '2026/03/01(日)', '複合機の入替', '続行', 1)");
        // The older entry goes in first, yet the sheet test expects 新しい記録 before 古い記録, so
        // insertion order alone cannot satisfy it.
        run("INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ﾕｰｻﾞｰID, 登録日, Rログ) "
            "VALUES (1, 0, 5, 12, '2026/03/02(月)', '古い記録')");
        run("INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ﾕｰｻﾞｰID, 登録日, Rログ) "
            "VALUES (2, 0, 5, 12, '2026/03/09(月)', '新しい記録')");
        // Same subject, customer and date as entry 2; its ログ識別ID 7 is what marks it as not
        // belonging on the sheet for origin 0.
        run("INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ﾕｰｻﾞｰID, 登録日, Rログ) "
            "VALUES (3, 7, 5, 12, '2026/03/09(月)', '他系統の記録')");
    }

    // What the customer sheet's preparation writes for this customer: one free-item
    // row, a delivery placeholder, the subject; each level linked on its last row.
    void prepareSheet() {
        using V = db::Value;
        // 上部連結 12 with 上部連結識別 0 is the customer's key pair, which ties the row to the level above.
        // The comma and quotes in the content must come out unchanged on the page.
        common::addWorkRow(cn, QStringLiteral("２印刷自由項目内容"),
                           {{QStringLiteral("上部連結"), V(12)}, {QStringLiteral("上部連結識別"), V(0)},
                            {QStringLiteral("順位"), V(1)}, {QStringLiteral("印刷項目1"), V("担当")},
                            {QStringLiteral("印刷内容1"), V("佐藤, \"営業\"")}});
        common::linkLastRow(cn, QStringLiteral("２印刷自由項目内容"), 12, 0);
        common::addWorkRow(cn, QStringLiteral("３印刷納品"),
                           {{QStringLiteral("上部連結"), V(12)}, {QStringLiteral("上部連結識別"), V(0)},
                            {QStringLiteral("順位"), V(0)}, {QStringLiteral("納入日"), V("納品情報なし")}});
        common::linkLastRow(cn, QStringLiteral("３印刷納品"), 12, 0);
        // No linkLastRow follows: the row carries its lower link itself, 下部連結 5 with 下部連結識別 0, the
        // key of the subject whose log entries form the detail level.
        common::addWorkRow(cn, QStringLiteral("４印刷件名"),
                           {{QStringLiteral("上部連結"), V(12)}, {QStringLiteral("上部連結識別"), V(0)},
                            {QStringLiteral("件名"), V("複合機の入替")}, {QStringLiteral("下部連結"), V(5)},
                            {QStringLiteral("下部連結識別"), V(0)}});
    }
};

// A plain layout over every level of the customer sheet's command.
report::Layout sheetLayout() {
    using report::SectionKind;
    report::Layout r(QStringLiteral("Sheet"), QStringLiteral("顧客"), QStringLiteral("ユーザー"));
    // The last argument of each section names the level it prints. The add calls run from the
    // customer down to the log entries, the order in which the sheet test expects the texts.
    r.add(SectionKind::GroupHeader, QStringLiteral("客"), 300, QStringLiteral("ユーザー"))
        .field(0, 0, 4000, 240, QStringLiteral("表示名"));
    auto& items = r.add(SectionKind::GroupHeader, QStringLiteral("項目"), 300, QStringLiteral("印刷自由項目内容"));
    items.field(0, 0, 2000, 240, QStringLiteral("印刷項目1"));
    items.field(2000, 0, 4000, 240, QStringLiteral("印刷内容1"));
    r.add(SectionKind::GroupHeader, QStringLiteral("納品"), 300, QStringLiteral("印刷納品"))
        .field(0, 0, 4000, 240, QStringLiteral("納入日"));
    r.add(SectionKind::GroupHeader, QStringLiteral("件名"), 300, QStringLiteral("印刷件名"))
        .field(0, 0, 4000, 240, QStringLiteral("件名"));
    r.add(SectionKind::Detail, QStringLiteral("ログ"), 300, QStringLiteral("ログ"))
        .field(300, 0, 4000, 240, QStringLiteral("Rログ"));
    return r;
}

}  // namespace

class PrintRunTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void customerSheetReadsEveryLevelAndLeavesTheTablesEmpty() {
        CustomerFile f;
        auto env = printing::makeDataEnvironment1(f.cn);
        env->command(QStringLiteral("ユーザー")).setParameter(QStringLiteral("ユーザーID"), QStringLiteral("12"));
        env->command(QStringLiteral("ユーザー")).setParameter(QStringLiteral("ユーザー識別ID"), QStringLiteral("0"));
        auto layout = sheetLayout();
        // The preparation is handed over as a callback and runs during buildPrint. It captures f
        // by reference, so f has to outlive the job.
        printing::PrintJob job{f.cn, common::customerWorkTables(), [&] { f.prepareSheet(); }};
        auto doc = printing::buildPrint(job, layout, *env, QStringLiteral("題"));
        for (const QString& t : common::customerWorkTables()) QCOMPARE(rows(f.cn, t), qint64(0));
        QVERIFY(!f.cn.inTransaction());
        QCOMPARE(layout.margins.top, 720);

        QTemporaryDir dir;
        const QString text = pdfText(*doc, dir);  // painted after the rows were deleted
        const QStringList wanted = {QStringLiteral("山田商店"), QStringLiteral("佐藤, \"営業\""),
                                    QStringLiteral("納品情報なし"), QStringLiteral("複合機の入替"),
                                    QStringLiteral("新しい記録"), QStringLiteral("古い記録")};
        int at = -1;
        for (const QString& w : wanted) {
            // A missing text gives -1, which is never greater than at, since at starts at -1 and
            // then holds found positions. One comparison thus catches both a missing text and a
            // wrong order.
            const int next = text.indexOf(w);
            QVERIFY2(next > at, qPrintable(w + QStringLiteral(" in ") + text));
            at = next;
        }
        QVERIFY(!text.contains(QStringLiteral("他系統")));
    }

    void aFailedPreparationIsShownAndEmptiesTheTables() {
        CustomerFile f;
        auto env = printing::makeDataEnvironment1(f.cn);
        auto layout = sheetLayout();
        // The error is thrown after prepareSheet has written its rows. Thrown earlier, it would
        // let the checks below pass on tables that had never been filled.
        printing::PrintJob job{f.cn, common::customerWorkTables(), [&] {
                                   f.prepareSheet();
                                   throw db::Error(db::ErrorKind::Other, QStringLiteral("ディスクがいっぱいです。"));
                               }};
        QVERIFY(!printing::showFormPrint(layout, {job, *env}, QString()));
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(ui::testing::messages()[0].style, 0);
        QCOMPARE(ui::testing::messages()[0].prompt, QStringLiteral("ディスクがいっぱいです。"));
        for (const QString& t : common::customerWorkTables()) QCOMPARE(rows(f.cn, t), qint64(0));
        QVERIFY(!f.cn.inTransaction());
    }

    // A second user prints from the same file while the first one's rows are in its
    // work tables: each print fills and reads copies of the tables private to its own
    // connection, so the second neither waits for the first nor sees its rows.
    void twoConnectionsPreparingAtOnceEachReadTheirOwnRows() {
        CustomerFile f;
        db::Connection other;
        other.open(f.path, core::databasePassword());
        auto envA = printing::makeDataEnvironment1(f.cn);
        auto envB = printing::makeDataEnvironment1(other);
        // Connection A asks for customer 12 of origin 0, connection B for customer 12 of origin 7:
        // the two rows that share an ID.
        for (auto [env, origin] : {std::pair{envA.get(), "0"}, std::pair{envB.get(), "7"}}) {
            env->command(QStringLiteral("ユーザー")).setParameter(QStringLiteral("ユーザーID"), QStringLiteral("12"));
            env->command(QStringLiteral("ユーザー")).setParameter(QStringLiteral("ユーザー識別ID"), QString::fromUtf8(origin));
        }
        printing::PrintJob jobB{other, common::customerWorkTables(), [&] {
                                    common::addWorkRow(other, QStringLiteral("２印刷自由項目内容"),
                                                       {{QStringLiteral("上部連結"), db::Value(12)},
                                                        {QStringLiteral("上部連結識別"), db::Value(7)},
                                                        {QStringLiteral("順位"), db::Value(1)},
                                                        {QStringLiteral("印刷項目1"), db::Value("他系統の担当")}});
                                }};
        // Declared outside the thread because the thread writes them and the test reads them after
        // join, which makes the writes visible without a lock.
        std::unique_ptr<report::RowSet> rowsB;
        QString failureB;
        printing::PrintJob jobA{f.cn, common::customerWorkTables(), [&] {
                                    f.prepareSheet();
                                    // The second print runs from start to end while the first
                                    // one's rows are in its tables.
                                    std::thread b([&] {
                                        // An exception leaving the thread's function would end the
                                        // whole program, so its text is carried out in failureB
                                        // and checked on the main thread.
                                        try {
                                            rowsB = printing::readPrint(jobB, *envB, QStringLiteral("ユーザー"));
                                        } catch (const std::exception& e) {
                                            failureB = QString::fromUtf8(e.what());
                                        }
                                    });
                                    // Joining inside the preparation keeps A's rows in place until
                                    // B has finished. If B had to wait for A's print to end,
                                    // neither could go on, as A waits here.
                                    b.join();
                                }};
        auto rowsA = printing::readPrint(jobA, *envA, QStringLiteral("ユーザー"));
        QVERIFY2(failureB.isEmpty(), qPrintable(failureB));
        QVERIFY(rowsB);
        const auto items = [](const report::RowSet& top) {
            QStringList out;
            const report::RowSet* level = top.find(QStringLiteral("印刷自由項目内容"));
            // A null level ends the loop at once and leaves the list empty, so the comparison
            // below fails instead of a null pointer being read.
            for (int r = 0; level && r < level->rowCount(); ++r)
                out << level->value(r, level->columnIndex(QStringLiteral("印刷項目1"))).toString();
            return out;
        };
        // Each list must hold exactly its own item: seeing the other print's row would give two
        // entries, losing its own would give none.
        QCOMPARE(items(*rowsA), QStringList{"担当"});
        QCOMPARE(items(*rowsB), QStringList{"他系統の担当"});
        for (const QString& t : common::customerWorkTables()) QCOMPARE(rows(f.cn, t), qint64(0));
    }

    void scheduleBetweenTwoDays() {
        CustomerFile f;
        const QString add = QStringLiteral("INSERT INTO 予定 (予定ID, 日付, 時刻, 予定) VALUES (?, ?, ?, ?)");
        // The days are inserted latest first, so 朝礼 before 点検 on the page cannot come from
        // insertion order. This entry lies one day past the end date.
        f.cn.execute(add, {3, "2026/03/03(火)", "09:00", "範囲外"});
        f.cn.execute(add, {2, "2026/03/02(月)", "09:00", "点検"});
        f.cn.execute(add, {1, "2026/03/01(日)", "10:00", "朝礼"});
        auto env = printing::makeDataEnvironment1(f.cn);
        // The dates are text with the weekday. Both bounds equal a stored value, so the first and
        // the last day have to be included.
        env->command(QStringLiteral("予定")).setParameter(QStringLiteral("開始日"), QStringLiteral("2026/03/01(日)"));
        env->command(QStringLiteral("予定")).setParameter(QStringLiteral("終了日"), QStringLiteral("2026/03/02(月)"));
        report::Layout layout(QStringLiteral("S"), QStringLiteral("予定"), QStringLiteral("予定"));
        // The %i is to give way to the title passed to the print: 予定表 is looked for in the page
        // text below and stands in no row.
        layout.add(report::SectionKind::PageHeader, QStringLiteral("H"), 300).label(0, 0, 4000, 240, QStringLiteral("%i"));
        layout.add(report::SectionKind::Detail, QStringLiteral("D"), 300, QStringLiteral("予定"))
            .field(0, 0, 4000, 240, QStringLiteral("予定"));
        printing::PrintJob job{f.cn, {}};
        QVERIFY(printing::showFormPrint(layout, {job, *env}, QStringLiteral("予定表")));
        QVERIFY(ui::testing::messages().empty());
        // showFormPrint returns a bool and no document, so the same job, layout and environment
        // are run again to get one to read. The parameters set above still apply.
        auto doc = printing::buildPrint(job, layout, *env, QStringLiteral("予定表"));
        QTemporaryDir dir;
        const QString text = pdfText(*doc, dir);
        QVERIFY(text.contains(QStringLiteral("予定表")));
        // The >= 0 test is needed, since a missing 朝礼 would give -1 and pass as the earlier one. A
        // missing 点検 fails by itself, as no found position is below -1.
        QVERIFY(text.indexOf(QStringLiteral("朝礼")) >= 0 && text.indexOf(QStringLiteral("朝礼")) < text.indexOf(QStringLiteral("点検")));
        QVERIFY(!text.contains(QStringLiteral("範囲外")));
    }
};
VARLO_TEST(PrintRunTest)
#include "printrun_test.moc"
