// The settings rows of both sides: loading with out-of-range values taken as
// their defaults, the writers, and the ORDER BY parts of the six lists.
#include <array>

#include "common/datacore.h"
#include "common/settingsrow.h"
#include "platform/ui/testing.h"
#include "sidetest.h"
#include "support/testmain.h"

using common::Side;

namespace {
// A zeroed vector as long as the side's settings row, indexed by setting number. The writers'
// tests pass it through loadSettings first, while the sort tests fill in just the entries they
// need.
std::vector<qint32> emptyValues(Side s) { return std::vector<qint32>(common::sideSpec(s).settingsSize, 0); }

// Reads the row in the database, not the values vector, so a check made through it shows what was
// really stored and not what a writer left in memory.
db::Value settingCell(db::Connection& cn, const QString& column) {
    return sidetest::cell(cn, common::settingsRowSql(), column);
}

// A ? can stand for a value but not for a column name, so the name goes into the text, in
// brackets, and the value is bound. The stamp in 更新日時 is not touched.
void setSetting(db::Connection& cn, const QString& column, const db::Value& v) {
    cn.execute(QStringLiteral("UPDATE 設定 SET [%1] = ? WHERE 設定ID = 1").arg(column), {v});
}
}  // namespace

// Qt Test pairs a slot with the slot of the same name ending in _data and runs it once per row.
// The tests that need a database open their own OpenFile, then compare the stored row, the values
// vector and the queued messages after a call.
class SettingsRowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each row, so the checks on the size of messages() or on its first entry count
    // from here.
    void init() { ui::testing::reset(); }

    void loadsTheTemplateRow_data() {
        // Has to come before the other columns: a row's values are streamed in column order, and
        // every row here starts with its Side.
        sidetest::addSideColumn();
        QTest::addColumn<QList<int>>("indexes");
        QTest::addColumn<QList<int>>("expected");
        // margins 720, detail boxes 1, preview size, day spans; 39 differs by side
        QTest::newRow("customer") << Side::Customer << QList<int>{11, 14, 24, 26, 30, 31, 37, 38, 39}
                                  << QList<int>{720, 720, 1, 1, 9150, 2085, 7, 7, 0};
        // Entries 38 and 39 both differ from the customer's: 0 and 10 here, against 7 and 0 there.
        QTest::newRow("repair") << Side::Repair << QList<int>{11, 14, 24, 26, 30, 31, 37, 38, 39}
                                << QList<int>{720, 720, 1, 1, 9150, 2085, 7, 0, 10};
    }
    void loadsTheTemplateRow() {
        QFETCH(Side, side);
        QFETCH(QList<int>, indexes);
        QFETCH(QList<int>, expected);
        sidetest::OpenFile f;
        QVERIFY(f.open(side));
        auto values = emptyValues(side);
        // A text the row can't hold, so the later check on the stamp proves that loading replaced
        // it.
        QString stamp = QStringLiteral("before");
        QVERIFY(common::loadSettings(f.cn, common::sideSpec(side), values, stamp));
        for (int i = 0; i < indexes.size(); ++i) QCOMPARE(values[indexes[i]], expected[i]);
        QCOMPARE(stamp, QStringLiteral("2026/01/01"));  // stamped at midnight: the date alone
        QVERIFY(ui::testing::messages().empty());
    }

    void outOfRangeLoadsAsDefault_data() {
        sidetest::addSideColumn();
        QTest::addColumn<QString>("column");
        QTest::addColumn<db::Value>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected");
        for (Side s : {Side::Customer, Side::Repair}) {
            // The side's name starts each row name, which keeps the names apart although both
            // sides run the same cases.
            const QByteArray n = sidetest::sideName(s);
            QTest::newRow(n + " display mode 5") << s << "ログ表示方法" << db::Value(5) << 23 << 0;
            QTest::newRow(n + " display mode 1") << s << "ログ表示方法" << db::Value(1) << 23 << 1;
            // A margin is kept from 0 to 2000. So 2000 loads as it is, while 2001, -5 and Null all
            // load as 720.
            QTest::newRow(n + " margin 2001") << s << "上" << db::Value(2001) << 11 << 720;
            QTest::newRow(n + " margin -5") << s << "下" << db::Value(-5) << 14 << 720;
            QTest::newRow(n + " margin 2000") << s << "左" << db::Value(2000) << 12 << 2000;
            QTest::newRow(n + " margin Null") << s << "右" << db::Value() << 13 << 720;
            QTest::newRow(n + " detail box 2") << s << "ログプレ表示" << db::Value(2) << 26 << 1;
            // This setting and the position below have no range to fall back from: 5 and -300 load
            // unchanged.
            QTest::newRow(n + " on top 5 kept") << s << "ログプレ手前" << db::Value(5) << 27 << 5;
            QTest::newRow(n + " position kept") << s << "ログプレ横位置" << db::Value(-300) << 28 << -300;
            // 並べ05 is the column choice of the third list (index 5); a number beyond its orders
            // loads as 0, the first order.
            QTest::newRow(n + " sort column 99") << s << "並べ05" << db::Value(99) << 5 << 0;
        }
        QTest::newRow("customer days 32") << Side::Customer << "最近更新顧客表示日数" << db::Value(32) << 37 << 7;
        QTest::newRow("customer tab 2") << Side::Customer << "顧客初期ﾀﾌﾞ" << db::Value(2) << 20 << 2;
        // The customer side's last tab is 2, so 3 loads as 0. The repair side's tab is not limited
        // this way: 7 stays 7 in the row below.
        QTest::newRow("customer tab 3") << Side::Customer << "顧客初期ﾀﾌﾞ" << db::Value(3) << 20 << 0;
        QTest::newRow("repair tab 7 kept") << Side::Repair << "修理初期ﾀﾌﾞ" << db::Value(7) << 20 << 7;
        QTest::newRow("repair overdue days 40") << Side::Repair << "超過日数" << db::Value(40) << 39 << 10;
    }
    void outOfRangeLoadsAsDefault() {
        QFETCH(Side, side);
        QFETCH(QString, column);
        QFETCH(db::Value, stored);
        QFETCH(int, index);
        QFETCH(int, expected);
        sidetest::OpenFile f;
        QVERIFY(f.open(side));
        // The value is written before loading, so it is loadSettings that has to correct it. What
        // is checked is the value in memory; nothing is asserted about the row afterwards.
        setSetting(f.cn, column, stored);
        auto values = emptyValues(side);
        QString stamp;
        QVERIFY(common::loadSettings(f.cn, common::sideSpec(side), values, stamp));
        QCOMPARE(values[index], expected);
        // Falling back to a default is silent: the person is not told.
        QVERIFY(ui::testing::messages().empty());
    }

    void windowStateSavedUnlessKeptAsDesigned_data() {
        sidetest::addSideColumn();
        QTest::addColumn<int>("keepLayout");
        for (Side s : {Side::Customer, Side::Repair}) {
            QTest::addRow("%s saves", sidetest::sideName(s)) << s << 0;
            QTest::addRow("%s 前回表示 1", sidetest::sideName(s)) << s << 1;
        }
    }
    void windowStateSavedUnlessKeptAsDesigned() {
        QFETCH(Side, side);
        QFETCH(int, keepLayout);
        sidetest::OpenFile f;
        QVERIFY(f.open(side));
        const auto& sideDef = common::sideSpec(side);
        auto values = emptyValues(side);
        QString stamp;
        QVERIFY(common::loadSettings(f.cn, sideDef, values, stamp));
        // Set in memory alone. saveWindowState goes by the values it is handed, so the row needs
        // no change first.
        values[19] = keepLayout;
        // The parts go to columns 20 to 26 in this order: the tab to 20, the first three flags to
        // 21 to 23, the last three to 24 to 26.
        common::WindowState s{1, {1, 0, 1}, {0, 1, 0}};
        QVERIFY(common::saveWindowState(f.cn, sideDef, values, s));
        // With the flag at 0 the window's state is stored: 1, then 1 0 1, then 0 1 0. With it at 1
        // the state is ignored and fixed values are written instead: 0, then 0 0 0, then 1 1 1.
        const QList<int> expected = keepLayout ? QList<int>{0, 0, 0, 0, 1, 1, 1} : QList<int>{1, 1, 0, 1, 0, 1, 0};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(settingCell(f.cn, common::settingColumnName(sideDef, 20 + i)).toInt(), qint64(expected[i]));
        // Not stamped: the settings form's next save asks nothing.
        QCOMPARE(common::stampText(settingCell(f.cn, QStringLiteral("更新日時"))), stamp);

        // No tab given (the customer window's files tab): the stored tab stays.
        if (!keepLayout) {
            // The display modes change along with the missing tab, so column 21 going from 1 to 0
            // proves that the second save ran, while column 20 keeps its 1.
            s.initialTab.reset();
            s.displayModes = {0, 0, 0};
            QVERIFY(common::saveWindowState(f.cn, sideDef, values, s));
            QCOMPARE(settingCell(f.cn, common::settingColumnName(sideDef, 20)).toInt(), qint64(1));
            QCOMPARE(settingCell(f.cn, common::settingColumnName(sideDef, 21)).toInt(), qint64(0));
        }
    }

    // The same combo number can mean different columns on the two sides: 13 is 件顧詳細表示列位置 for the
    // customer and 修理超過強調 for the repair.
    void formChoicesGoToTheirColumns_data() {
        sidetest::addSideColumn();
        QTest::addColumn<int>("combo");
        QTest::addColumn<QString>("column");
        QTest::newRow("customer Combo9") << Side::Customer << 9 << "予定表示";
        QTest::newRow("customer Combo13") << Side::Customer << 13 << "件顧詳細表示列位置";
        QTest::newRow("customer Combo15") << Side::Customer << 15 << "件名予定強調";
        QTest::newRow("customer Combo7") << Side::Customer << 7 << "前回表示";
        QTest::newRow("repair Combo11") << Side::Repair << 11 << "未収詳細表示列位置";
        QTest::newRow("repair Combo12") << Side::Repair << 12 << "超過日数";
        QTest::newRow("repair Combo13") << Side::Repair << 13 << "修理超過強調";
        QTest::newRow("repair Combo14") << Side::Repair << 14 << "最近更新修理表示日数";
    }
    void formChoicesGoToTheirColumns() {
        QFETCH(Side, side);
        QFETCH(int, combo);
        QFETCH(QString, column);
        sidetest::OpenFile f;
        QVERIFY(f.open(side));
        // Two choices in one call, with different values so that a mix-up between them would show.
        // Combo 3 goes to 並べ03 on both sides.
        QVERIFY(common::saveFormChoices(f.cn, common::sideSpec(side), {{combo, 1}, {3, 2}}));
        QCOMPARE(settingCell(f.cn, column).toInt(), qint64(1));
        QCOMPARE(settingCell(f.cn, QStringLiteral("並べ03")).toInt(), qint64(2));
        // Unlike saveWindowState, this save stamps the row, so the date it started with must be
        // gone.
        QVERIFY(common::stampText(settingCell(f.cn, QStringLiteral("更新日時"))) != QStringLiteral("2026/01/01"));
    }

    void margins_data() {
        sidetest::addSideColumn();
        QTest::addColumn<QStringList>("typed");  // top, left, right, bottom
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<bool>("refused");
        for (Side s : {Side::Customer, Side::Repair}) {
            const QByteArray n = sidetest::sideName(s);
            QTest::newRow(n + " empty boxes keep") << s << QStringList{"500", "", "", "300"}
                                                   << QList<int>{500, 720, 720, 300} << false;
            // 0 and 2000 are the ends of the range, and both are accepted.
            QTest::newRow(n + " all") << s << QStringList{"0", "2000", "15", "1440"}
                                      << QList<int>{0, 2000, 15, 1440} << false;
            // One bad box refuses the whole save: 500 is valid, yet 上 stays at 720 because the
            // left margin is 2001.
            QTest::newRow(n + " too big") << s << QStringList{"500", "2001", "", ""}
                                          << QList<int>{720, 720, 720, 720} << true;
            // The middle character is the letter O, not a zero.
            QTest::newRow(n + " not a number") << s << QStringList{"5O0", "", "", ""}
                                               << QList<int>{720, 720, 720, 720} << true;
        }
    }
    void margins() {
        QFETCH(Side, side);
        QFETCH(QStringList, typed);
        QFETCH(QList<int>, stored);
        QFETCH(bool, refused);
        sidetest::OpenFile f;
        QVERIFY(f.open(side));
        QCOMPARE(common::saveMargins(f.cn, common::sideSpec(side), typed[0], typed[1], typed[2], typed[3]),
                 !refused);
        // The same order as the typed boxes and the expected values: top, left, right, bottom.
        const char* cols[] = {"上", "左", "右", "下"};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(settingCell(f.cn, QString::fromUtf8(cols[i])).toInt(), qint64(stored[i]));
        QCOMPARE(ui::testing::messages().size(), size_t(refused ? 1 : 0));
        // Compares two bools: the old date must still be there when the save was refused, and must
        // be gone when it went through.
        QCOMPARE(common::stampText(settingCell(f.cn, QStringLiteral("更新日時"))) == QStringLiteral("2026/01/01"),
                 refused);
    }

    void positionSavesStampAndFollowInMemory_data() {
        sidetest::addSideColumn();
        QTest::newRow("customer") << Side::Customer;
        QTest::newRow("repair") << Side::Repair;
    }
    void positionSavesStampAndFollowInMemory() {
        QFETCH(Side, side);
        sidetest::OpenFile f;
        QVERIFY(f.open(side));
        const auto& sideDef = common::sideSpec(side);
        auto values = emptyValues(side);
        QString stamp;
        QVERIFY(common::loadSettings(f.cn, sideDef, values, stamp));

        // Fractions are rounded, not cut off: 1500.4 becomes 1500 and 300.6 becomes 301. The new
        // values must reach both the vector and the row, so that later code needs no reload.
        QVERIFY(common::savePreviewPosition(f.cn, sideDef, values, 1500.4, 300.6, 9000, 2100));
        QCOMPARE((std::array<qint32, 4>{values[28], values[29], values[30], values[31]}),
                 (std::array<qint32, 4>{1500, 301, 9000, 2100}));
        QCOMPARE(settingCell(f.cn, QStringLiteral("ログプレ縦位置")).toInt(), qint64(301));
        QVERIFY(common::saveInfoPosition(f.cn, sideDef, values, 45, 60));
        QCOMPARE(values[32], 45);
        QCOMPARE(settingCell(f.cn, common::settingColumnName(sideDef, 33)).toInt(), qint64(60));

        // The row now carries a newer stamp than the settings form loaded: its
        // next save asks before overwriting, and No leaves the row alone.
        ui::testing::setNextAnswers({7});
        // stamp still holds the text from loadSettings, as neither position save was given it to
        // renew. That difference is what makes updateCheck ask.
        QCOMPARE(common::updateCheck(f.cn, common::settingsRowSql(), stamp), 2);
        // The question is the first message since init, so the two saves before it showed none.
        QCOMPARE(ui::testing::messages().front().style, 52);
    }

    // Anything but 0 counts as on. From 5 the first flip gives 0 and the second gives 1, so the 5
    // does not come back.
    void onTopFlips_data() {
        sidetest::addSideColumn();
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        for (Side s : {Side::Customer, Side::Repair}) {
            QTest::addRow("%s from 0", sidetest::sideName(s)) << s << 0 << 1 << 0;
            QTest::addRow("%s from 1", sidetest::sideName(s)) << s << 1 << 0 << 1;
            QTest::addRow("%s from 5", sidetest::sideName(s)) << s << 5 << 0 << 1;
        }
    }
    void onTopFlips() {
        QFETCH(Side, side);
        QFETCH(int, stored);
        QFETCH(int, first);
        QFETCH(int, second);
        sidetest::OpenFile f;
        QVERIFY(f.open(side));
        const auto& sideDef = common::sideSpec(side);
        setSetting(f.cn, QStringLiteral("ログプレ手前"), db::Value(stored));
        auto values = emptyValues(side);
        QString stamp;
        QVERIFY(common::loadSettings(f.cn, sideDef, values, stamp));
        QVERIFY(common::togglePreviewOnTop(f.cn, sideDef, values));
        QCOMPARE(values[27], first);
        QCOMPARE(settingCell(f.cn, QStringLiteral("ログプレ手前")).toInt(), qint64(first));
        // Flipped again without loading in between, so the first flip must have left the values
        // and the row in step.
        QVERIFY(common::togglePreviewOnTop(f.cn, sideDef, values));
        QCOMPARE(settingCell(f.cn, QStringLiteral("ログプレ手前")).toInt(), qint64(second));
    }

    // Without the row, loading and saving both return false and leave the caller's data as it was:
    // 4 and "kept" survive, and entry 32 stays 0 instead of taking the 1. Two messages are left
    // after the two calls.
    void aMissingRowIsReported() {
        sidetest::OpenFile f;
        QVERIFY(f.open(Side::Repair));
        f.cn.execute(QStringLiteral("DELETE FROM 設定"));
        auto values = emptyValues(Side::Repair);
        values[1] = 4;
        QString stamp = QStringLiteral("kept");
        QVERIFY(!common::loadSettings(f.cn, common::repairSide(), values, stamp));
        QCOMPARE(values[1], 4);
        QCOMPARE(stamp, QStringLiteral("kept"));
        QVERIFY(!common::saveInfoPosition(f.cn, common::repairSide(), values, 1, 2));
        QCOMPARE(values[32], 0);
        QCOMPARE(ui::testing::messages().size(), size_t(2));
    }

    // ---- ORDER BY parts ----------------------------------------------------------
    void sortOrders_data() {
        sidetest::addSideColumn();
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("tie");
        // What one list is expected to produce: orders is indexed by the stored column choice, and
        // tie is the ID column that settles the order of equal rows.
        struct L {
            Side side;
            int list;
            QStringList orders;
            QString tie;
        };
        const auto by = [](const QStringList& cols) {
            QStringList out;
            for (const QString& c : cols) out << QStringLiteral(" ORDER BY ") + c;
            return out;
        };
        const L lists[] = {
            {Side::Customer, 0, by({"ユーザー.表示名ﾌﾘｶﾞﾅ", "ユーザー.会社ＴＥＬ", "ユーザー.自宅ＴＥＬ", "ユーザー.[E-MAIL]"}),
             " ,ユーザー.ﾕｰｻﾞｰID"},
            {Side::Customer, 1,
             by({"件名.登録日", "件名.予定日", "ユーザー.表示名", "件名.件名", "件名.備考", "件名.判定"}),
             " ,件名.件名ID"},
            {Side::Customer, 2, by({"登録日", "記録者", "Rログ"}), " ,ログID"},
            {Side::Repair, 0,
             by({"受付日", "お客様名", "自宅TEL", "会社名", "会社TEL", "メーカー名", "品名", "型番", "シリアル", "受付者",
                 "担当者"}),
             " ,修理.修理ID"},
            {Side::Repair, 1,
             by({"受付日", "お客様名", "自宅TEL", "会社名", "会社TEL", "有無償", "仕切", "売値", "担当者"}),
             " ,修理.修理ID"},
            {Side::Repair, 2, by({"記録日", "記録者", "ログ"}), " ,修理ログID"},
        };
        for (const L& l : lists) {
            // Runs from one below the first choice to one past the last; both ends must give the
            // first order. The customer's list 2 has three orders, so -1 and 3 expect 登録日.
            for (int v = -1; v <= l.orders.size(); ++v) {
                const QString order = (v >= 0 && v < l.orders.size()) ? l.orders[v] : l.orders[0];
                for (int dir : {0, 1, 2}) {
                    // Only direction 1 sorts downwards; 0 and 2 both sort upwards. DESC goes on
                    // both parts, since in SQL it applies to a single column: customer list 0 with
                    // choice 1 gives " ORDER BY ユーザー.会社ＴＥＬ DESC" and " ,ユーザー.ﾕｰｻﾞｰID DESC".
                    const QString desc = dir == 1 ? QStringLiteral(" DESC") : QString();
                    QTest::addRow("%s list %d value %d direction %d", sidetest::sideName(l.side), l.list, v, dir)
                        << l.side << l.list << v << dir << order + desc << l.tie + desc;
                }
            }
        }
    }
    void sortOrders() {
        QFETCH(Side, side);
        QFETCH(int, list);
        QFETCH(int, column);
        QFETCH(int, direction);
        QFETCH(QString, order);
        QFETCH(QString, tie);
        auto values = emptyValues(side);
        const auto& l = common::sideSpec(side).sorts[list];
        // Column and direction choices alternate from index 1: list 0 uses 1 and 2, list 1 uses 3
        // and 4, list 2 uses 5 and 6.
        QCOMPARE(l.columnIndex, 1 + 2 * list);
        QCOMPARE(l.directionIndex, 2 + 2 * list);
        values[l.columnIndex] = column;
        values[l.directionIndex] = direction;
        const auto [o, t] = common::sortOrder(l, values);
        QCOMPARE(o, order);
        QCOMPARE(t, tie);
    }

    // The translator accepts every ORDER BY text against the real schema.
    void sortOrdersRunOnTheirLists_data() {
        sidetest::addSideColumn();
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("list");
        // The subjects list sorts by columns of both tables, such as 件名.予定日 and ユーザー.表示名, so its
        // source has to be the join.
        const QString ken = QStringLiteral(
            "SELECT 件名.件名ID, ユーザー.* FROM ユーザー INNER JOIN 件名 ON (ユーザー.ﾕｰｻﾞｰ識別ID = 件名.件名識別ID) "
            "AND (ユーザー.ﾕｰｻﾞｰID = 件名.ﾕｰｻﾞｰID) ");
        QTest::newRow("customers") << Side::Customer << "SELECT ユーザー.* FROM ユーザー" << 0;
        QTest::newRow("subjects") << Side::Customer << ken << 1;
        QTest::newRow("logs") << Side::Customer << "SELECT * FROM ログ " << 2;
        QTest::newRow("repairs") << Side::Repair << "SELECT * FROM 修理" << 0;
        QTest::newRow("unpaid") << Side::Repair << "SELECT * FROM 修理" << 1;
        QTest::newRow("repair logs") << Side::Repair << "SELECT * FROM 修理ログ" << 2;
    }
    void sortOrdersRunOnTheirLists() {
        QFETCH(Side, side);
        QFETCH(QString, from);
        QFETCH(int, list);
        sidetest::OpenFile f;
        QVERIFY(f.open(side));
        const auto& l = common::sideSpec(side).sorts[list];
        auto values = emptyValues(side);
        // Goes through the orders in the side's own definition, not the expected texts above, so
        // an order added there is run here too.
        for (int v = 0; v < l.orders.size(); ++v) {
            values[l.columnIndex] = v;
            // Descending gives the longest text, with DESC after both the order and the tie part.
            values[l.directionIndex] = 1;
            const auto [o, t] = common::sortOrder(l, values);
            db::Recordset rs;
            try {
                rs.open(from + o + t, f.cn);
            } catch (const std::exception& e) {
                // Gives the full SQL text, since the row name tells only the list and not which
                // order failed. QFAIL leaves the function, so the first failing order ends the
                // row.
                QFAIL(qPrintable(common::errorDescription(e) + QStringLiteral(" in ") + from + o + t));
            }
        }
    }
};
VARLO_TEST(SettingsRowTest)
#include "settingsrow_test.moc"
