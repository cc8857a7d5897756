// The customer side's data core through its public names: opening, upgrading
// and loading a file, the sort orders, the numbering and the notice counts.
#include <QDate>

#include "customer/window/module2_core.h"
#include "platform/core/settings.h"
#include "platform/db/error.h"
#include "platform/db/value.h"
#include "platform/ui/testing.h"
#include "support/fixture.h"
#include "support/sidefilefixture.h"
#include "support/testmain.h"

namespace {
// Gives the named field of the query's first row, or an empty Value when the query finds no row.
// It reads through the module's own connection, so it sees what the calls under test have just
// written, but a file must be open first.
db::Value cell(const QString& sql, const QString& column) {
    db::Recordset rs;
    rs.open(sql, *Module2::KyakuCn);
    return rs.eof() ? db::Value() : rs.field(column);
}
}  // namespace

// The fixture opens a customer file through the module's own open function, so the tests and the
// functions under test share one connection, KyakuCn. Settings, sort strings and the file path are
// globals of Module2 as well. Each test therefore opens its own file, and those that read settings
// load them before they look at the values.
class Module2CoreTest : public QObject {
    Q_OBJECT
    testsupport::SideFileFixture side_{Module2::KyakuFile(), testsupport::DataKind::Customer, QStringLiteral("店A"),
                                       [](const QString& name, bool exclusive) {
                                           return Module2::OpenKyakuDb(name, exclusive);
                                       }};

    bool openFile(bool version300 = false) { return side_.openFile(version300); }

private Q_SLOTS:
    void init() { side_.init(); }
    void cleanup() { side_.cleanup(); }

    // The order of the calls matters: the file is opened in its older form, VersionCheck brings it
    // up to date, and SetteiLoad then reads the settings from the upgraded file. No message may be
    // shown on the way.
    void opensUpgradesLoadsAndSorts() {
        QVERIFY(openFile(true));
        QVERIFY(Module2::VersionCheck());
        Module2::SetteiLoad();
        QVERIFY(ui::testing::messages().empty());
        QCOMPARE(Module2::SetteiValues[31], 2085);
        QCOMPARE(Module2::KenListFirstHeader(), QStringLiteral("刷/登録日"));

        // Overwrites the loaded settings in memory and has SortOrderSet rebuild all three order
        // strings from them. Slot 4 is not written here and keeps what the file gave.
        Module2::SetteiValues[1] = 1;
        Module2::SetteiValues[2] = 1;
        Module2::SetteiValues[3] = 1;
        Module2::SetteiValues[5] = 7;  // not a column: the default, ascending
        Module2::SetteiValues[6] = 0;
        Module2::SortOrderSet();
        // The record number closes the order as a tie-break and takes the direction of the main
        // column: both parts are DESC here, and both ascending in the two orders below.
        QCOMPARE(Module2::KyakuSqlOrder + Module2::KyakuSqlOrder2,
                 QStringLiteral(" ORDER BY ユーザー.会社ＴＥＬ DESC ,ユーザー.ﾕｰｻﾞｰID DESC"));
        QCOMPARE(Module2::KenSqlOrder + Module2::KenSqlOrder2, QStringLiteral(" ORDER BY 件名.予定日 ,件名.件名ID"));
        QCOMPARE(Module2::RogSqlOrder + Module2::RogSqlOrder2, QStringLiteral(" ORDER BY 登録日 ,ログID"));
    }

    void exclusiveOpenRefusesOthers() {
        QVERIFY(side_.openFile(false, true));
        // The path is copied while the file is open, so the last open does not depend on what
        // closing does to KyakuDbPath.
        const QString path = Module2::KyakuDbPath;
        db::Connection other;
        QVERIFY_THROWS_EXCEPTION(db::Error, other.open(path, core::databasePassword()));
        Module2::CloseKyakuDb();
        other.open(path, core::databasePassword());
        QVERIFY(other.isOpen());
    }

    // Saves twice and loads again, so the values compared come from the file. The first save
    // stores tab 1, the second passes tab 2: the stored tab stays 1, while the display modes of
    // the second call, 0 1 0, replace 1 1 0. With slot 19 set to 1 no state is given back at all.
    void windowStateAtClose() {
        QVERIFY(openFile());
        Module2::SetteiLoad();
        QVERIFY(Module2::HyouziSetteiSave(1, {1, 1, 0}, {0, 0, 1}));
        QVERIFY(Module2::HyouziSetteiSave(2, {0, 1, 0}, {0, 0, 1}));  // the files tab is not kept
        Module2::SetteiLoad();
        const auto s = Module2::KokyakuSetteiState();
        QVERIFY(s.has_value());
        QCOMPARE(*s->initialTab, 1);
        QCOMPARE(s->displayModes, (std::array<int, 3>{0, 1, 0}));
        Module2::SetteiValues[19] = 1;
        QVERIFY(!Module2::KokyakuSetteiState().has_value());
    }

    // The row goes in without a customer number. HatsubanSet returns the number it gave, and the
    // row found by that value in ユーザー更新ID must carry the same value in ユーザーID.
    void numbersAnInsertedCustomer() {
        QVERIFY(openFile());
        Module2::KyakuCn->execute(QStringLiteral("INSERT INTO ﾕｰｻﾞｰ (ﾕｰｻﾞｰ識別ID, 表示名) VALUES (0, 'a')"));
        const qint64 n = Module2::HatsubanSet(1);
        QVERIFY(n > 0);
        QCOMPARE(cell(QStringLiteral("SELECT * FROM ユーザー WHERE ユーザー更新ID = ") + QString::number(n),
                      QStringLiteral("ユーザーID"))
                     .toInt(),
                 n);
    }

    void counts() {
        QVERIFY(openFile());
        db::Connection& cn = *Module2::KyakuCn;
        const auto customer = [&](int id, int origin) {
            cn.execute(QStringLiteral("INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名) VALUES (?, ?, 'x')"),
                       {db::Value(id), db::Value(origin)});
        };
        // Each subject gets the number 1, so the count cannot lean on distinct subject numbers.
        // The values are bound in the order of the SQL columns, origin before customer, which is
        // not the order of the lambda's parameters.
        const auto subject = [&](int customerId, int origin, const char* state) {
            cn.execute(QStringLiteral("INSERT INTO 件名 (件名ID, 件名識別ID, ユーザーID, 判定) VALUES (1, ?, ?, ?)"),
                       {db::Value(origin), db::Value(customerId), db::Value(state)});
        };
        customer(1, 0);
        customer(2, 0);
        customer(1, 5);  // merged from another file: same number, other origin
        subject(1, 0, "続行");  // counted
        subject(1, 0, "完了");
        subject(3, 0, "続行");  // its customer is gone
        subject(2, 7, "続行");  // no customer 2 of origin 7
        subject(1, 5, "続行");  // counted: the merged customer
        // A subject counts when it is still 続行 and a customer with both its number and its origin
        // exists. Of the five rows that leaves the first and the last.
        QCOMPARE(Module2::ZokkoKenCount(), 2);

        const QDate today = QDate::currentDate();
        const QDate first(today.year(), today.month(), 1);
        // The first and last day of this month count, the days just outside it do not. In a March
        // these are 1 and 31 March against 1 April and the last day of February.
        for (const QDate& d : {first, first.addMonths(1).addDays(-1), first.addMonths(1), first.addDays(-1)})
            cn.execute(QStringLiteral("INSERT INTO リースリスト (終了日) VALUES (?)"), {db::Value(db::dateText(d))});
        // An empty end date and a row written without one must not be taken for a date of this
        // month, so the count stays at 2.
        cn.execute(QStringLiteral("INSERT INTO リースリスト (終了日) VALUES ('')"));
        cn.execute(QStringLiteral("INSERT INTO リースリスト (ﾘｰｽ識別ID) VALUES (0)"));
        QCOMPARE(Module2::RisuEndCount(), 2);

        // Two entries on the same day are counted one by one; yesterday and tomorrow fall outside,
        // which gives 2.
        for (const QDate& d : {today, today, today.addDays(-1), today.addDays(1)})
            cn.execute(QStringLiteral("INSERT INTO 予定 (日付) VALUES (?)"), {db::Value(db::dateText(d))});
        QCOMPARE(Module2::YoteiTodayCount(), 2);
        QVERIFY(ui::testing::messages().empty());
    }

    // With no rows to count, each function gives 0 and shows no message.
    void emptyFileCountsZero() {
        QVERIFY(openFile());
        QCOMPARE(Module2::ZokkoKenCount(), 0);
        QCOMPARE(Module2::RisuEndCount(), 0);
        QCOMPARE(Module2::YoteiTodayCount(), 0);
        QVERIFY(ui::testing::messages().empty());
    }
};
VARLO_TEST(Module2CoreTest)
#include "module2_core_test.moc"
