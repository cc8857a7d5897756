// How the customer window's lists and searches reach their rows at a shop's size:
// the plans SQLite makes for the keys query each list runs when it opens (the rows
// themselves are read by key). A list in an order an index holds walks that index;
// a search whose filter no index can serve scans once and sorts what it kept,
// instead of fetching every row at a random place in the order of an index.
#include <array>
#include <sqlite3.h>

#include "common/settingsrow.h"
#include "common/sides.h"
#include "common/upgrade.h"
#include "customer/window/module2_core.h"
#include "customer/window/module2_lists.h"
#include "platform/core/settings.h"
#include "platform/db/connection_impl.h"
#include "support/fixture.h"
#include "support/testmain.h"

namespace {
// Which query of a list: the keys in order, or a search's unsorted scan (whole, or
// one part of the table).
enum class Query { Keys, Scan, Part };

QString planOf(db::Connection& cn, const QString& jetSql, Query q = Query::Keys) {
    const auto tr = cn.impl()->translation(jetSql);
    if (tr->keysSql.empty()) return QStringLiteral("(read whole)");
    std::string sql = "EXPLAIN QUERY PLAN ";
    if (q == Query::Keys) sql += tr->keysSql;
    else if (tr->scanSql.empty()) return QStringLiteral("(no scan)");
    else if (q == Query::Scan) sql += tr->scanSql;
    else if (tr->scanSplit.empty()) return QStringLiteral("(not split)");
    else sql += tr->scanSql + " AND " + tr->scanSplit + " BETWEEN 1 AND 2";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(cn.handle(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(cn.handle()));
    QStringList lines;
    while (sqlite3_step(st) == SQLITE_ROW) lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    return lines.join(QLatin1Char('\n'));
}

QString order(int list, int choice) {
    std::array<qint32, 64> values{};
    const common::SortList& s = common::customerSide().sorts[static_cast<size_t>(list)];
    values[static_cast<size_t>(s.columnIndex)] = choice;
    const auto [o, o2] = common::sortOrder(s, values);
    return o + o2;
}
}  // namespace

class ListPlansTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::ProgramFolder> folder_;
    QString path_;
    db::Connection cn_;

    void expectPlan(const QString& sql, const QStringList& has, const QStringList& hasNot, Query q = Query::Keys) {
        const QString plan = planOf(cn_, sql, q) + QLatin1Char('\n');
        for (const QString& h : has) QVERIFY2(plan.contains(h), qPrintable(sql + QStringLiteral("\n") + plan));
        for (const QString& h : hasNot) QVERIFY2(!plan.contains(h), qPrintable(sql + QStringLiteral("\n") + plan));
    }

private Q_SLOTS:
    void init() {
        folder_ = std::make_unique<testsupport::ProgramFolder>();
        QVERIFY2(folder_->isValid(), qPrintable(folder_->errorString()));
        path_ = folder_->addDataFile(testsupport::DataKind::Customer, QStringLiteral("店A"));
        cn_.open(path_, core::databasePassword());
        Module2::ListSqlStart();
    }
    void cleanup() {
        cn_.close();
        folder_.reset();
    }

    // Every order the settings offer for the customer list is walked along an index.
    void customerListOrders_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("index");
        QTest::newRow("reading") << 0 << QStringLiteral("ユーザー_表示名フリガナ");
        QTest::newRow("company phone") << 1 << QStringLiteral("ユーザー_会社TEL");
        QTest::newRow("home phone") << 2 << QStringLiteral("ユーザー_自宅TEL");
        QTest::newRow("mail") << 3 << QStringLiteral("ユーザー_E-MAIL");
    }
    void customerListOrders() {
        QFETCH(int, choice);
        QFETCH(QString, index);
        expectPlan(Module2::KyakuSqlSelect + order(0, choice), {QStringLiteral("SCAN ユーザー USING COVERING INDEX ") + index},
                   {QStringLiteral("TEMP B-TREE")});
    }

    // A file made before the order indexes sorts the list in memory until its open
    // adds them; then every order walks its index as in a new file.
    void anOldFileGainsTheOrderIndexesOnOpen() {
        for (const char* name : {"ユーザー_会社TEL", "ユーザー_自宅TEL", "ユーザー_E-MAIL", "ユーザー_表示名", "件名_件名", "件名_備考"})
            QCOMPARE(sqlite3_exec(cn_.handle(), (std::string("DROP INDEX \"") + name + "\"").c_str(), nullptr, nullptr,
                                  nullptr),
                     SQLITE_OK);
        cn_.close();
        cn_.open(path_, core::databasePassword());
        expectPlan(Module2::KyakuSqlSelect + order(0, 1), {QStringLiteral("TEMP B-TREE FOR ORDER BY")}, {});

        QVERIFY(common::checkVersion(cn_, common::customerSide()));
        const QStringList indexes{QStringLiteral("ユーザー_表示名フリガナ"), QStringLiteral("ユーザー_会社TEL"),
                                  QStringLiteral("ユーザー_自宅TEL"), QStringLiteral("ユーザー_E-MAIL")};
        for (int choice = 0; choice < indexes.size(); ++choice)
            expectPlan(Module2::KyakuSqlSelect + order(0, choice),
                       {QStringLiteral("SCAN ユーザー USING COVERING INDEX ") + indexes[choice]},
                       {QStringLiteral("TEMP B-TREE FOR ORDER BY")});
    }

    // The open subjects: the status index gives them in date order with the columns
    // that join them to their customers, reading no subject's row; other orders of the
    // subject list walk their own index (the customer's name: the customers by name).
    void subjectListOrders_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("index");
        QTest::newRow("date") << 0 << QStringLiteral("SEARCH 件名 USING COVERING INDEX 件名_判定一覧 (判定=?)");
        QTest::newRow("due date") << 1 << QStringLiteral("件名_");
        QTest::newRow("subject") << 3 << QStringLiteral("件名_");
    }
    void subjectListOrders() {
        QFETCH(int, choice);
        QFETCH(QString, index);
        const QString sql = Module2::KenSqlSelect + Module2::KenSqlJoin + Module2::KenSqlHantei + order(1, choice);
        QStringList never{QStringLiteral("SCAN ユーザー\n")};
        if (choice == 0) never << QStringLiteral("TEMP B-TREE");  // the index holds the whole order
        expectPlan(sql, {index, QStringLiteral("ユーザー_ユーザーID")}, never);
    }

    // A large file's open subjects are found in parts of the subjects: each part
    // walks the status index and joins only its own subjects to their customers.
    void openSubjectsInParts() {
        expectPlan(Module2::KenSqlSelect + Module2::KenSqlJoin + Module2::KenSqlHantei + order(1, 0),
                   {QStringLiteral("SEARCH 件名 USING COVERING INDEX 件名_判定一覧 (判定=?)"),
                    QStringLiteral("SEARCH ユーザー USING COVERING INDEX ユーザー_ユーザーID")},
                   {QStringLiteral("TEMP B-TREE"), QStringLiteral("SCAN")}, Query::Part);
    }

    // Searches filter with Like over several columns: one pass over the rows (a
    // subject search joins each customer's subjects through their index), sorted
    // afterwards by the caller; no index is walked for the order. A large table is
    // searched in parts, each reading only its range of rows.
    void searchesScanThenSort_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("scan");
        QTest::addColumn<QStringList>("part");
        const QString range = QStringLiteral(" USING INTEGER PRIMARY KEY (rowid>? AND rowid<?)");
        QTest::newRow("customers")
            << Module2::KyakuSqlSelect +
                   QStringLiteral(" WHERE (表示名ﾌﾘｶﾞﾅ & 表示名 & ﾕｰｻﾞｰ名ﾌﾘｶﾞﾅ & ﾕｰｻﾞｰ名 & 自宅ＴＥＬ & 自宅ＦＡＸ & 自宅住所 & "
                                  "会社名ﾌﾘｶﾞﾅ & 会社名 & 部署 & 会社ＴＥＬ & 会社ＦＡＸ & 会社住所 & [E-MAIL] & [URL] & 備考 ) "
                                  "Like '%ﾔﾏﾀﾞ%' ") +
                   order(0, 0)
            << QStringList{QStringLiteral("SCAN ユーザー\n")} << QStringList{QStringLiteral("SEARCH ユーザー") + range};
        const QString viaIndex = QStringLiteral("SEARCH 件名 USING INDEX 件名_ユーザーID");
        QTest::newRow("subjects") << Module2::KenSqlSelect +
                                         QStringLiteral("WHERE (件名.登録日 & ユーザー.表示名 & 件名.件名 & 件名.備考 & "
                                                        "件名.判定) Like '%見積%' ") +
                                         order(1, 0)
                                  << QStringList{QStringLiteral("SCAN ユーザー\n"), viaIndex}
                                  << QStringList{QStringLiteral("SEARCH ユーザー") + range, viaIndex};
        QTest::newRow("logs") << Module2::RogSqlSelect + QStringLiteral(" WHERE (登録日 & 記録者 & Rログ) Like '%見積%' ") +
                                     order(2, 0)
                              << QStringList{QStringLiteral("SCAN ログ\n")} << QStringList{QStringLiteral("SEARCH ログ") + range};
    }
    void searchesScanThenSort() {
        QFETCH(QString, sql);
        QFETCH(QStringList, scan);
        QFETCH(QStringList, part);
        const QStringList never{QStringLiteral("USING COVERING INDEX"), QStringLiteral("FOR RIGHT PART"),
                                QStringLiteral("TEMP B-TREE")};
        expectPlan(sql, scan, never, Query::Scan);
        expectPlan(sql, part, never, Query::Part);
    }

    // A subject's logs come through the subject index and are sorted (a handful of rows).
    void logListOfASubject() {
        expectPlan(Module2::RogSqlSelect + QStringLiteral(" WHERE 件名ID = 12 ") + order(2, 0),
                   {QStringLiteral("SEARCH ログ USING INDEX ログ_件名ID")}, {});
    }
};
VARLO_TEST(ListPlansTest)
#include "listplans_test.moc"
