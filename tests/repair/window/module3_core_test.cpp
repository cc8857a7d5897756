// The repair side's data core through its public names: opening, upgrading and
// loading a file, the sort orders, the selected repair's key, the numbering and
// the notice counts.
#include <QDate>

#include "platform/core/settings.h"
#include "platform/db/error.h"
#include "platform/db/value.h"
#include "platform/ui/testing.h"
#include "repair/window/module3_core.h"
#include "support/fixture.h"
#include "support/sidefilefixture.h"
#include "support/testmain.h"

// Exercises the repair data core without opening a window. Tests that need a file open one through
// side_, which hands the work to Module3::OpenCareDb; their own statements then run on
// Module3::CareCn. The sort-order and key tests open no file and compare text built from plain
// values. Settings and SQL pieces are globals of Module3, so the order of calls matters:
// CareSettei has to be filled before SortOrderSet reads it.
class Module3CoreTest : public QObject {
    Q_OBJECT
    testsupport::SideFileFixture side_{Module3::CareFile(), testsupport::DataKind::Repair, QStringLiteral("修理A"),
                                       [](const QString& name, bool exclusive) {
                                           return Module3::OpenCareDb(name, exclusive);
                                       }};

    bool openFile(bool version300 = false, bool exclusive = false) { return side_.openFile(version300, exclusive); }

private Q_SLOTS:
    void init() { side_.init(); }
    void cleanup() { side_.cleanup(); }

    // The order is open, version check, load, so that SetteiLoad reads a file VersionCheck has
    // already brought up to date.
    void opensUpgradesAndLoads() {
        QVERIFY(openFile(true));
        QVERIFY(Module3::VersionCheck());
        Module3::SetteiLoad();
        QVERIFY(ui::testing::messages().empty());
        QCOMPARE(Module3::CareSettei[39], 10);
        QCOMPARE(Module3::CareSettei[37], 7);
    }

    void exclusiveOpenRefusesOthers() {
        QVERIFY(openFile(false, true));
        // The second connection uses the same path and the program's password, so a wrong password
        // cannot explain the refusal.
        db::Connection other;
        QVERIFY_THROWS_EXCEPTION(db::Error, other.open(Module3::CareDbPath, core::databasePassword()));
    }

    void sortOrders_data() {
        // Three pairs of column number and direction, for repairs, unpaid repairs and logs. With
        // {3, 1, 5, 0, 2, 1} repairs sort by column 3 descending, unpaid ones by 5 ascending and
        // logs by 2 descending. The direction also applies to the ID that breaks ties.
        QTest::addColumn<QList<int>>("settings");  // 並べ01..06
        QTest::addColumn<QString>("care");
        QTest::addColumn<QString>("misyu");
        QTest::addColumn<QString>("rog");
        QTest::newRow("defaults") << QList<int>{0, 0, 0, 0, 0, 0} << " ORDER BY 受付日 ,修理.修理ID"
                                  << " ORDER BY 受付日 ,修理.修理ID" << " ORDER BY 記録日 ,修理ログID";
        QTest::newRow("会社名 desc, 有無償, ログ desc")
            << QList<int>{3, 1, 5, 0, 2, 1} << " ORDER BY 会社名 DESC ,修理.修理ID DESC"
            << " ORDER BY 有無償 ,修理.修理ID" << " ORDER BY ログ DESC ,修理ログID DESC";
        // 担当者 is number 10 for repairs but 8 for unpaid ones, so the two lists number their
        // columns differently. 3 lies past the log columns and falls back to 記録日.
        QTest::newRow("担当者, out of range") << QList<int>{10, 0, 8, 1, 3, 0} << " ORDER BY 担当者 ,修理.修理ID"
                                              << " ORDER BY 担当者 DESC ,修理.修理ID DESC"
                                              << " ORDER BY 記録日 ,修理ログID";
        // A column number too high or negative falls back to the date but keeps its direction.
        // Direction 2 sorts ascending; of the values tried, 1 alone gives DESC.
        QTest::newRow("beyond the lists") << QList<int>{11, 2, 9, 1, -1, 1} << " ORDER BY 受付日 ,修理.修理ID"
                                          << " ORDER BY 受付日 DESC ,修理.修理ID DESC"
                                          << " ORDER BY 記録日 DESC ,修理ログID DESC";
    }
    void sortOrders() {
        QFETCH(QList<int>, settings);
        QFETCH(QString, care);
        QFETCH(QString, misyu);
        QFETCH(QString, rog);
        for (int i = 0; i < 6; ++i) Module3::CareSettei[i + 1] = settings[i];
        Module3::SortOrderSet();
        QCOMPARE(Module3::CareSqlOrder + Module3::CareSqlOrder2, care);
        QCOMPARE(Module3::MisyuSqlOrder + Module3::MisyuSqlOrder2, misyu);
        QCOMPARE(Module3::CareRogSqlOrder + Module3::CareRogSqlOrder2, rog);
    }

    void selectedRepairKey_data() {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("name");
        QTest::newRow("company") << "山田商店" << "山田" << "山田商店";
        QTest::newRow("no company") << "" << "山田" << "山田";
        QTest::newRow("neither") << "" << "" << "";
    }
    void selectedRepairKey() {
        QFETCH(QString, company);
        QFETCH(QString, customer);
        QFETCH(QString, name);
        QStringList parts;
        // The key splits at its hyphens into four parts, and the date stays whole because it is
        // written with slashes. The name is the company, else the customer, else empty.
        QCOMPARE(Module3::CareSelKeyGet(QStringLiteral("57-0-57-2024/05/01 9:30:00"), company, customer, parts), name);
        QCOMPARE(parts, (QStringList{"57", "0", "57", "2024/05/01 9:30:00"}));
    }

    void numbersAnInsertedRepair() {
        QVERIFY(openFile());
        Module3::CareCn->execute(QStringLiteral("INSERT INTO 修理 (修理識別ID, お客様名) VALUES (0, 'a')"));
        const qint64 n = Module3::HatsubanSet(1);
        QVERIFY(n > 0);
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM 最新発番 WHERE 発番ID = 1"), *Module3::CareCn);
        // Compared with the number just returned, not a fixed one, so the test does not depend on
        // where the numbering starts.
        QCOMPARE(rs.field(QStringLiteral("修理")).toInt(), n);
    }

    void counts() {
        QVERIFY(openFile());
        db::Connection& cn = *Module3::CareCn;
        const auto repair = [&](const char* state, const char* kind, const db::Value& paid) {
            cn.execute(QStringLiteral("INSERT INTO 修理 (状況, 区分, 入金) VALUES (?, ?, ?)"),
                       {db::Value(state), db::Value(kind), paid});
        };
        repair("続行", "持込", db::Value("未入"));
        repair("続行", "出張", db::Value(""));  // no payment state yet: not unpaid
        repair("続行", "引取", db::Value("未入"));  // open, but neither brought in nor on site
        // A null payment still counts as open and as brought in, but not as unpaid.
        repair("続行", "持込", db::Value());
        repair("完了", "持込", db::Value("未入"));  // completed and unpaid
        repair("完了", "出張", db::Value("済"));
        // The first four rows are open; of these the first and fourth were brought in and the
        // second is on site. Unpaid takes the first, third and fifth, open or completed.
        QCOMPARE(Module3::ZokkoCareCount(), 4);
        QCOMPARE(Module3::ZokkoMotikomiCount(), 2);
        QCOMPARE(Module3::ZokkoSyuttyoCount(), 1);
        QCOMPARE(Module3::MisyuCount(), 3);

        const QDate today = QDate::currentDate();
        for (const QDate& d : {today, today.addDays(-1), today.addDays(1)})
            cn.execute(QStringLiteral("INSERT INTO 予定 (日付) VALUES (?)"), {db::Value(db::dateText(d))});
        QCOMPARE(Module3::YoteiTodayCount(), 1);
        // A failing count also returns a number, 0, and differs from a true one by its message.
        QVERIFY(ui::testing::messages().empty());
    }

    void aFailingCountIsReportedAsZero() {
        QVERIFY(openFile());
        // Without its table the count's query fails. The caller gets 0 and one message, not an
        // exception.
        Module3::CareCn->execute(QStringLiteral("DROP TABLE 予定"));
        QCOMPARE(Module3::YoteiTodayCount(), 0);
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(ui::testing::messages()[0].style, 0);
    }
};
VARLO_TEST(Module3CoreTest)
#include "module3_core_test.moc"
