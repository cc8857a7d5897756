// The customer side's lists: customers with their free items, subjects, the leases
// ending in a month and the schedule, from the data tables to the printed pages.
#include <QTemporaryDir>
#include <QtTest>

#include "common/worktables.h"
#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/report/output.h"
#include "platform/ui/testing.h"
#include "printing/customerenv.h"
#include "printing/customerlayouts.h"
#include "printing/customerprepare.h"
#include "printing/printrun.h"
#include "printing/pdftext.h"
#include "support/fixture.h"
#include "support/testmain.h"

namespace {

using pdftest::inOrder;

// Writes the document to a PDF when constructed and reads its text back on demand. dir is declared
// before path because path's initialiser uses it. The PDF goes away with dir, so a temporary such
// as Pdf(...).all() works because the text is returned as a copy.
struct Pdf {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("list.pdf"));
    explicit Pdf(const report::Document& doc) { report::writePdf(doc, path); }
    QString page(int n) const { return pdftest::fileText(path, n); }
    QString all() const { return pdftest::fileText(path); }
};

// A new customer data file with an open connection and the data environment made from it. The
// order of the members matters: they are destroyed in reverse, so env goes before the connection
// it was made from, and the connection before the folder that holds its file.
struct Shop {
    testsupport::ProgramFolder folder;
    db::Connection cn;
    std::unique_ptr<report::DataEnvironment> env;
    Shop() {
        cn.open(folder.addDataFile(testsupport::DataKind::Customer, QStringLiteral("店A")), core::databasePassword());
        env = printing::makeDataEnvironment1(cn);
    }
    void add(const char* sql, std::vector<db::Value> v) { cn.execute(QString::fromUtf8(sql), v); }
    // print goes into Y印字, the flag the free items list filters on; 0 keeps the customer out of
    // that list.
    void customer(int id, const char* name, const char* kana, int print = 1) {
        add("INSERT INTO ユーザー (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 表示名, 表示名ﾌﾘｶﾞﾅ, Y印字) VALUES (?, 0, ?, ?, ?)",
            {id, name, kana, print});
    }
    bool tablesEmpty() {
        for (const QString& t : common::customerWorkTables()) {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT * FROM ") + t, cn);
            if (!rs.eof()) return false;
        }
        return true;
    }
};

}  // namespace

class CustomerListsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void customerListWithFreeItems() {
        Shop f;
        f.customer(1, "青木商店", "あおきしょうてん");
        f.customer(2, "井上工業", "いのうえこうぎょう");
        f.customer(3, "印字しない客", "うえだ", 0);
        // Both items carry しない in 印字表示, yet their contents are expected on the list: unlike the
        // customer sheet, it prints them all the same.
        f.add("INSERT INTO 自由項目名 (項目ID, 項目識別ID, 項目名, 順位, 印字表示) VALUES (?, 0, ?, ?, 'しない')",
              {1, "担当", 1});
        f.add("INSERT INTO 自由項目名 (項目ID, 項目識別ID, 項目名, 順位, 印字表示) VALUES (?, 0, ?, ?, 'しない')",
              {2, "地区", 2});
        // Customer 3 gets an item as well, so the list must leave out the items of a customer it
        // skips, not just the customer.
        for (auto [owner, item, text] : std::vector<std::tuple<int, int, const char*>>{
                 {1, 1, "青木の担当者"}, {1, 2, "青木の地区"}, {2, 1, "井上の担当者"}, {3, 1, "上田の担当者"}})
            f.add("INSERT INTO 項目内容 (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 項目ID, 内容識別ID, 項目内容) VALUES (?, 0, ?, 0, ?)",
                  {owner, item, text});
        // The condition leaves its parenthesis open. The SHAPE text closes it with the ) before
        // ORDER BY, and prepareCustomerFreeItems takes the same open text, so both work from one
        // condition; closing it here would unbalance the SHAPE text.
        const QString where = QStringLiteral(" WHERE (Y印字 =1 ");
        f.env->command(QStringLiteral("ユーザーリスト"))
            .setText(QStringLiteral("SHAPE {SELECT * FROM ユーザー ") + where +
                     QStringLiteral(") ORDER BY ユーザー.表示名ﾌﾘｶﾞﾅ ,ユーザー.ﾕｰｻﾞｰID }  AS ユーザーリスト APPEND ({SELECT * FROM "
                                    "`２印刷自由項目内容`}  AS 印刷自由項目内容リスト RELATE 'ﾕｰｻﾞｰID' TO "
                                    "'上部連結','ﾕｰｻﾞｰ識別ID' TO '上部連結識別') AS 印刷自由項目内容リスト"));
        auto layout = printing::dataReport2();
        printing::PrintJob job{f.cn, common::customerWorkTables(),
                               [&] { printing::prepareCustomerFreeItems(f.cn, where); }};
        Pdf pdf(*printing::buildPrint(job, layout, *f.env, QStringLiteral("全ユーザー")));
        QVERIFY(f.tablesEmpty());
        const QString text = pdf.all();
        const QString missing = inOrder(text, {"全ユーザー", "青木商店", "青木の担当者", "青木の地区", "井上工業",
                                               "井上の担当者"});
        QVERIFY2(missing.isEmpty(), qPrintable(missing + QStringLiteral(" in:\n") + text));
        QVERIFY(!text.contains(QStringLiteral("上田")));
        QVERIFY(!text.contains(QStringLiteral("項目なし")));
    }

    void subjectListOfOneState() {
        Shop f;
        f.customer(1, "青木商店", "あおき");
        f.add("INSERT INTO 件名 (件名ID, 件名識別ID, ﾕｰｻﾞｰID, 登録日, 件名, 判定, K印字) VALUES (?, 0, 1, ?, ?, ?, ?)",
              {1, "2026/03/01(日)", "続く件名", "続行", 1});
        f.add("INSERT INTO 件名 (件名ID, 件名識別ID, ﾕｰｻﾞｰID, 登録日, 件名, 判定, K印字) VALUES (?, 0, 1, ?, ?, ?, ?)",
              {2, "2026/03/02(月)", "済んだ件名", "完了", 1});
        f.add("INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ﾕｰｻﾞｰID, 登録日, Rログ) VALUES (1, 0, 1, 1, ?, ?)",
              {"2026/03/03(火)", "続く件名の記録"});
        f.env->command(QStringLiteral("件名一覧")).setParameter(QStringLiteral("判定"), QStringLiteral("続行"));
        auto layout = printing::dataReport3();
        // No work tables and no fill step: this list comes straight from the data tables, with the
        // state given as the command's parameter.
        printing::PrintJob job{f.cn, {}};
        const QString shown = Pdf(*printing::buildPrint(job, layout, *f.env, QStringLiteral("続行中の件名"))).all();
        QVERIFY2(inOrder(shown, {"続行中の件名", "青木商店", "続く件名", "続く件名の記録"}).isEmpty(), qPrintable(shown));
        QVERIFY(!shown.contains(QStringLiteral("済んだ件名")));
        // Section 4 prints the logs. The layout is changed after the first build, so the list is
        // built anew from the same job and environment.
        layout.setSectionVisible(4, false);
        const QString noLogs = Pdf(*printing::buildPrint(job, layout, *f.env, QString())).all();
        // The log's text begins with the subject's name, so this check alone would also pass on
        // the log; together with the next one it shows that the subject's own line remains.
        QVERIFY(noLogs.contains(QStringLiteral("続く件名")));
        QVERIFY(!noLogs.contains(QStringLiteral("続く件名の記録")));
    }

    void leasesEndingThisMonth() {
        Shop f;
        f.customer(1, "青木商店", "あおき");
        f.customer(2, "井上工業", "いのうえ");
        const char* delivery =
            "INSERT INTO 納品リスト (納品ID, 納品識別ID, ﾕｰｻﾞｰID, 納入日, 品名, 定価, 売値) VALUES (?, 0, ?, ?, ?, ?, ?)";
        f.add(delivery, {1, 1, "2021/03/01(月)", "複合機A", 500000, nullptr});
        f.add(delivery, {2, 2, "2021/02/01(月)", "複合機B", 300000, 250000});
        const char* lease =
            "INSERT INTO リースリスト (ﾘｰｽID, ﾘｰｽ識別ID, 納品ID, ﾕｰｻﾞｰID, ﾘｰｽ名, 終了日, 月々支払) VALUES (?, 0, ?, ?, ?, ?, ?)";
        f.add(lease, {1, 1, 1, "Aの一回目", "2026/03/31(火)", 12000});
        f.add(lease, {2, 1, 1, "Aの二回目", "2026/03/15(日)", nullptr});
        // The leases of delivery 2 end on the last day before the month and on the first day after
        // it, so customer 2 must not appear at all.
        f.add(lease, {3, 2, 2, "Bの前月", "2026/02/28(土)", 5000});
        f.add(lease, {4, 2, 2, "Bの翌月", "2026/04/01(水)", 5000});
        // The dates are stored as text with the weekday behind, such as 2026/03/31(火), so a month
        // is matched as a prefix. The SHAPE text below spells the same month out and has to change
        // together with this date.
        const QString month = printing::endingLeaseMonth(QDate(2026, 3, 20));
        QCOMPARE(month, QStringLiteral("2026/03/"));
        // DISTINCT makes one row of a customer with several ending leases, here customer 1 with
        // two; the deliveries hang below it through 上部連結 and 上部連結識別.
        f.env->command(QStringLiteral("終了リース"))
            .setText(QStringLiteral(
                "SHAPE {SELECT DISTINCT ユーザー.ユーザーID, ユーザー.ユーザー識別ID, 表示名ﾌﾘｶﾞﾅ , 表示名 FROM リースリスト "
                "LEFT JOIN ユーザー ON (リースリスト.ﾘｰｽ識別ID = ユーザー.ﾕｰｻﾞｰ識別ID) AND (リースリスト.ﾕｰｻﾞｰID = "
                "ユーザー.ﾕｰｻﾞｰID) WHERE リースリスト.終了日 LIKE '2026/03/%' ORDER BY ユーザー.表示名ﾌﾘｶﾞﾅ}  AS 終了リース "
                "APPEND ({SELECT * FROM `３印刷納品`}  AS 終了品 RELATE 'ユーザーID' TO '上部連結','ユーザー識別ID' TO "
                "'上部連結識別') AS 終了品"));
        auto layout = printing::dataReport9();
        printing::PrintJob job{f.cn, printing::endingLeaseTables(), [&] { printing::prepareEndingLeases(f.cn, month); }};
        const QString text = Pdf(*printing::buildPrint(job, layout, *f.env, QStringLiteral("2026年03月の終了リース"))).all();
        QVERIFY(f.tablesEmpty());
        // The delivery appears once for each lease, by end date and not by lease ID: lease 2 of
        // 03/15 comes before lease 1 of 03/31. Null amounts print as ¥0, the first for the
        // delivery and the second for lease 2's payment.
        const QString missing = inOrder(text, {"2026年03月の終了リース", "青木商店", "複合機A", "¥0", "Aの二回目", "¥0",
                                               "複合機A", "Aの一回目", "¥12,000"});
        QVERIFY2(missing.isEmpty(), qPrintable(missing + QStringLiteral(" in:\n") + text));
        QCOMPARE(text.count(QStringLiteral("青木商店")), 1);
        QVERIFY(!text.contains(QStringLiteral("井上工業")));
        QVERIFY(!text.contains(QStringLiteral("Bの")));
    }

    void scheduleOverTwoPages() {
        Shop f;
        // i % 28 runs from 0 to 27, so the dates stay between 2026/03/01 and 2026/03/28, inside
        // the period asked for, and the 60 entries are enough for a second page. For example,
        // entry 28 falls on 03/01 and entry 29 on 03/02.
        for (int i = 1; i <= 60; ++i)
            f.add("INSERT INTO 予定 (予定ID, 日付, 時刻, 予定) VALUES (?, ?, '09:00', ?)",
                  {i, QDate(2026, 3, 1).addDays(i % 28).toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("(x)"),
                   QStringLiteral("用件%1").arg(i, 2, 10, QLatin1Char('0'))});
        f.env->command(QStringLiteral("予定")).setParameter(QStringLiteral("開始日"), QStringLiteral("2026/03/01"));
        f.env->command(QStringLiteral("予定")).setParameter(QStringLiteral("終了日"), QStringLiteral("2026/03/31"));
        auto layout = printing::dataReport10();
        printing::PrintJob job{f.cn, {}};
        Pdf pdf(*printing::buildPrint(job, layout, *f.env, QStringLiteral("2026/03/01～2026/03/31の予定")));
        const QString p1 = pdf.page(1), p2 = pdf.page(2);
        QVERIFY2(p1.contains(QStringLiteral("1 / 2")), qPrintable(p1));
        QVERIFY2(p2.contains(QStringLiteral("2 / 2")), qPrintable(p2));
        // The wave dash may come back from the PDF as another dash of its shape.
        QVERIFY2(inOrder(p1, {"2026/03/01", "2026/03/31の予定"}).isEmpty(), qPrintable(p1));
        // The title stands on the first page alone, while the column captions are repeated on
        // both.
        QVERIFY(!p2.contains(QStringLiteral("の予定")));
        for (const QString& p : {p1, p2}) QVERIFY(p.contains(QStringLiteral("日　　付")) || p.contains(QStringLiteral("日 付")));
        QCOMPARE(pdf.page(3).trimmed(), QString());
    }
};
VARLO_TEST(CustomerListsTest)
#include "customerlists_test.moc"
