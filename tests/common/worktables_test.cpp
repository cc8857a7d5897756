// The print work tables: present in every data file, even one made before they
// existed, and filled, chained and emptied by the one shared mechanism.
#include "common/upgrade.h"
#include "common/worktables.h"
#include "platform/ui/testing.h"
#include "sidetest.h"
#include "support/testmain.h"

using common::Side;

namespace {
// Walks the rows through db::Recordset instead of asking SQL for a count; an empty table is at its
// end at once and gives 0. The name goes into the SQL without brackets, which works for the work
// tables because SQLite takes non-ASCII characters, such as their leading full-width digits, as
// letters of a name.
qint64 count(db::Connection& cn, const QString& table) {
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM ") + table, cn);
    qint64 n = 0;
    for (; !rs.eof(); rs.moveNext()) ++n;
    return n;
}
}  // namespace

// Each test opens a fresh data file and works on it directly through the common functions. The
// first two drop work tables and let checkVersion() make them again; the last one fills, links and
// empties the tables of a complete file.
class WorkTablesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void missingTablesAreMadeOnOpen_data() {
        QTest::addColumn<bool>("version300");
        QTest::addColumn<QStringList>("dropped");
        const QStringList all = common::customerWorkTables();
        QTest::newRow("3.1.1 without any") << false << all;
        // The dropped table is picked by its position in customerWorkTables(), so a change of
        // order there changes what this row and the next one test.
        QTest::newRow("3.1.1 without the subjects") << false << QStringList{all[2]};
        QTest::newRow("3.0.0 without the subjects") << true << QStringList{all[2]};
        QTest::newRow("3.1.1 complete") << false << QStringList{};
    }
    void missingTablesAreMadeOnOpen() {
        QFETCH(bool, version300);
        QFETCH(QStringList, dropped);
        sidetest::OpenFile f;
        QVERIFY(f.open(Side::Customer, version300));
        for (const QString& t : dropped) f.cn.execute(QStringLiteral("DROP TABLE ") + t);
        // Proves that the drops took effect; otherwise the checks after checkVersion() could pass
        // on tables that had been there all along.
        for (const QString& t : dropped) QVERIFY(!common::tableExists(f.cn, t));

        QVERIFY(common::checkVersion(f.cn, common::customerSide()));
        QVERIFY(ui::testing::messages().empty());
        // Holds for every row of data: a 3.0.0 file has been raised and a 3.1.1 file has kept its
        // version.
        QCOMPARE(common::readVersion(f.cn), QStringLiteral("3.1.1"));
        for (const QString& t : common::customerWorkTables()) {
            QVERIFY2(common::tableExists(f.cn, t), qPrintable(t));
            QVERIFY(common::columnExists(f.cn, t, QStringLiteral("上部連結識別")));
            QVERIFY(common::columnExists(f.cn, t, QStringLiteral("下部連結識別")));
            QCOMPARE(count(f.cn, t), qint64(0));
        }
        QVERIFY(common::columnExists(f.cn, QStringLiteral("４印刷件名"), QStringLiteral("予定日")));
        QVERIFY(common::columnExists(f.cn, QStringLiteral("３印刷納品"), QStringLiteral("ﾘｰｽ名")));
        QVERIFY(!f.cn.inTransaction());
    }

    // A repair file gets its five tables, the two label tables with their fixed row.
    void missingRepairTablesAreMadeOnOpen_data() {
        QTest::addColumn<bool>("version300");
        QTest::addColumn<QStringList>("dropped");
        QStringList all;
        // The repair names come from the side's own table list, and the row for the labels picks
        // them from it by position (1 and 3).
        for (const common::WorkTable& w : common::repairSide().workTables) all << w.name;
        QTest::newRow("3.1.1 without any") << false << all;
        QTest::newRow("3.0.0 without the labels") << true << QStringList{all[1], all[3]};
        QTest::newRow("3.1.1 complete") << false << QStringList{};
    }
    void missingRepairTablesAreMadeOnOpen() {
        QFETCH(bool, version300);
        QFETCH(QStringList, dropped);
        sidetest::OpenFile f;
        QVERIFY(f.open(Side::Repair, version300));
        for (const QString& t : dropped) f.cn.execute(QStringLiteral("DROP TABLE ") + t);
        QVERIFY(common::checkVersion(f.cn, common::repairSide()));
        QVERIFY(ui::testing::messages().empty());
        // Fixes the number of tables, so the loop below cannot pass by running over a short or
        // empty list.
        QCOMPARE(common::repairSide().workTables.size(), size_t(5));
        for (const common::WorkTable& w : common::repairSide().workTables) {
            QVERIFY2(common::tableExists(f.cn, w.name), qPrintable(w.name));
            QVERIFY(common::columnExists(f.cn, w.name, QStringLiteral("下部連結識別")));
            // A table counts as a label table by its name alone. It must hold exactly one row, No
            // 1, whose 項目0 reads as empty text; the other tables must hold none.
            const bool label = w.name.contains(QStringLiteral("ラベル"));
            QCOMPARE(count(f.cn, w.name), qint64(label ? 1 : 0));
            if (label)
                QCOMPARE(sidetest::cell(f.cn, QStringLiteral("SELECT * FROM ") + w.name + QStringLiteral(" WHERE [No] = 1"),
                                        QStringLiteral("項目0"))
                             .toString(),
                         QString());
        }
        QVERIFY(common::columnExists(f.cn, QStringLiteral("５印刷ラベル２"), QStringLiteral("項目5")));
        QVERIFY(common::columnExists(f.cn, QStringLiteral("４印刷ログ"), QStringLiteral("記録者")));
        for (const QString& t : common::repairReportWorkTables()) QVERIFY(common::tableExists(f.cn, t));
    }

    void rowsKeepTheirValuesAndTheHighestRankCarriesTheLink() {
        sidetest::OpenFile f;
        QVERIFY(f.open(Side::Customer));
        const QString table = QStringLiteral("３印刷納品");
        // Double quotes, a comma, a line break and an apostrophe: text that would come back
        // changed if it were pasted into SQL or split at separators on the way.
        const QString odd = QStringLiteral("\"引用\", 句読点\r\n二行目,'");
        // Written out of order: rank 11 must win over rank 9 as a number.
        for (int rank : {3, 9, 11, 1, 10, 2, 4, 5, 6, 7, 8})
            common::addWorkRow(f.cn, table,
                               {{QStringLiteral("上部連結"), db::Value(12)},
                                {QStringLiteral("上部連結識別"), db::Value(0)},
                                {QStringLiteral("順位"), db::Value(rank)},
                                {QStringLiteral("納入日"), db::Value(QString::number(rank))},
                                {QStringLiteral("備考"), db::Value(odd)}});
        // Eleven rows share the upper link 12/0. Only the one with rank 11 may receive 12/0 as its
        // lower link; compared as text, "9" would come after "11" and win.
        common::linkLastRow(f.cn, table, 12, 0);

        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM ３印刷納品 WHERE 下部連結 = 12 AND 下部連結識別 = 0"), f.cn);
        QVERIFY(!rs.eof());
        QCOMPARE(rs.field(QStringLiteral("順位")).toInt(), qint64(11));
        QCOMPARE(rs.field(QStringLiteral("備考")).toString(), odd);
        // Moving on must reach the end: a second linked row would be a failure too.
        rs.moveNext();
        QVERIFY(rs.eof());
        rs.close();
        rs.open(QStringLiteral("SELECT * FROM ３印刷納品 WHERE 下部連結 Is Null"), f.cn);
        qint64 unlinked = 0;
        for (; !rs.eof(); rs.moveNext()) ++unlinked;
        rs.close();
        // Eleven rows written less the one linked leaves ten whose lower link is still Null.
        QCOMPARE(unlinked, qint64(10));

        // A subject without a planned date keeps it Null.
        common::addWorkRow(f.cn, QStringLiteral("４印刷件名"),
                           {{QStringLiteral("上部連結"), db::Value(12)}, {QStringLiteral("件名"), db::Value(odd)}});
        QVERIFY(sidetest::cell(f.cn, QStringLiteral("SELECT * FROM ４印刷件名"), QStringLiteral("予定日")).isNull());

        // The row in ４印刷件名 and the eleven in ３印刷納品 must all go, so the emptying is tested on more
        // than one filled table.
        common::emptyWorkTables(f.cn, common::customerWorkTables());
        for (const QString& t : common::customerWorkTables()) QCOMPARE(count(f.cn, t), qint64(0));
        common::linkLastRow(f.cn, table, 1, 1);  // an empty table: nothing to link, no failure
        QCOMPARE(count(f.cn, table), qint64(0));
    }
};
VARLO_TEST(WorkTablesTest)
#include "worktables_test.moc"
