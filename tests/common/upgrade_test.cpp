// The schema upgrade of both sides from "3.0.0" to "3.1.1".
#include <QMap>
#include <sqlite3.h>

#include "common/datacore.h"
#include "common/settingsrow.h"
#include "common/upgrade.h"
#include "platform/ui/testing.h"
#include "sidetest.h"
#include "support/testmain.h"

using common::Side;

namespace {
using Cols = QList<QPair<QString, QString>>;  // table, column

// The first values of the added settings columns, in statement order.
QList<QPair<QString, int>> firstValues(Side s) {
    if (s == Side::Customer)
        return {{"ログプレ表示", 1},       {"ログプレ手前", 0},           {"ログプレ横位置", 0},
                {"ログプレ縦位置", 0},     {"ログプレ横幅", 9150},        {"ログプレ縦幅", 2085},
                {"顧客詳細横位置", 0},     {"顧客詳細縦位置", 0},         {"顧客詳細表示列位置", 0},
                {"件顧詳細表示列位置", 0}, {"ログプレ表示列位置", 0},     {"最近更新顧客表示日数", 7},
                {"最近更新件名ログ表示日数", 7}, {"件名表示日", 0},       {"件名予定強調", 0}};
    return {{"ログプレ表示", 1},   {"ログプレ手前", 0},       {"ログプレ横位置", 0},     {"ログプレ縦位置", 0},
            {"ログプレ横幅", 9150}, {"ログプレ縦幅", 2085},    {"修理詳細横位置", 0},     {"修理詳細縦位置", 0},
            {"修理詳細表示列位置", 0}, {"未収詳細表示列位置", 0}, {"ログプレ表示列位置", 0},
            {"最近更新修理表示日数", 7}, {"修理超過強調", 0},     {"超過日数", 10}};
}

Cols otherColumns(Side s) {
    if (s == Side::Customer)
        return {{"ユーザー", "最近更新日時"}, {"件名", "最近更新日時"}, {"件名", "予定日"}, {"４印刷件名", "予定日"}};
    return {{"修理", "最近更新日時"}};
}

QString version(db::Connection& cn) { return common::readVersion(cn); }

// Every index the file holds: its name and the statement SQLite keeps for it.
QMap<QString, QString> indexesOf(db::Connection& cn) {
    QMap<QString, QString> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(cn.handle(), "SELECT name, sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL", -1,
                       &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                   QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
    sqlite3_finalize(st);
    return out;
}

// Changes whenever the file's schema is written.
int schemaCookie(db::Connection& cn) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(cn.handle(), "PRAGMA schema_version", -1, &st, nullptr);
    const int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    return v;
}

long long rawCount(db::Connection& cn, const QString& table) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(cn.handle(), ("SELECT count(*) FROM \"" + table + "\"").toUtf8().constData(), -1, &st, nullptr);
    const long long n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

QString settingsStamp(db::Connection& cn) {
    return common::stampText(sidetest::cell(cn, common::settingsRowSql(), QStringLiteral("更新日時")));
}
}  // namespace

class UpgradeTest : public QObject {
    Q_OBJECT
    void sides() {
        sidetest::addSideColumn();
        QTest::newRow("customer") << Side::Customer;
        QTest::newRow("repair") << Side::Repair;
    }

private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void upgradesOnceWithFirstValues_data() { sides(); }
    void upgradesOnceWithFirstValues() {
        QFETCH(Side, side);
        sidetest::OpenFile f;
        QVERIFY(f.open(side, true));
        QCOMPARE(version(f.cn), QStringLiteral("3.0.0"));
        for (const auto& [name, value] : firstValues(side))
            QVERIFY2(!common::columnExists(f.cn, QStringLiteral("設定"), name), qPrintable(name));

        QVERIFY(common::checkVersion(f.cn, common::sideSpec(side)));
        QVERIFY(ui::testing::messages().empty());
        QCOMPARE(version(f.cn), QStringLiteral("3.1.1"));
        for (const auto& [name, value] : firstValues(side))
            QCOMPARE(sidetest::cell(f.cn, common::settingsRowSql(), name).toInt(), qint64(value));
        for (const auto& [table, column] : otherColumns(side))
            QVERIFY2(common::columnExists(f.cn, table, column), qPrintable(table + "." + column));
        const QString stamp = settingsStamp(f.cn);
        QVERIFY(stamp != QStringLiteral("2026/01/01"));

        // The settings load finds every column it reads.
        std::vector<qint32> values(common::sideSpec(side).settingsSize, 0);
        QString loaded;
        QVERIFY(common::loadSettings(f.cn, common::sideSpec(side), values, loaded));
        QCOMPARE(loaded, stamp);
        QCOMPARE(values[30], 9150);

        // A second open changes nothing.
        f.cn.execute(QStringLiteral("UPDATE 設定 SET ログプレ横幅 = 7000 WHERE 設定ID = 1"));
        const QStringList before = f.cn.columnNames(QStringLiteral("設定"));
        f.cn.close();
        f.cn.open(f.path, core::databasePassword());
        QVERIFY(common::checkVersion(f.cn, common::sideSpec(side)));
        QCOMPARE(f.cn.columnNames(QStringLiteral("設定")), before);
        QCOMPARE(sidetest::cell(f.cn, common::settingsRowSql(), QStringLiteral("ログプレ横幅")).toInt(), qint64(7000));
        QCOMPARE(settingsStamp(f.cn), stamp);
        QVERIFY(ui::testing::messages().empty());
    }

    void columnsAddedBeforeAreNoObstacle_data() { sides(); }
    void columnsAddedBeforeAreNoObstacle() {
        QFETCH(Side, side);
        sidetest::OpenFile f;
        QVERIFY(f.open(side, true));
        f.cn.execute(QStringLiteral("ALTER TABLE 設定 ADD COLUMN ログプレ横幅 Long"));
        f.cn.execute(QStringLiteral("UPDATE 設定 SET ログプレ横幅 = 5 WHERE 設定ID = 1"));
        QVERIFY(common::checkVersion(f.cn, common::sideSpec(side)));
        QVERIFY(ui::testing::messages().empty());
        QCOMPARE(version(f.cn), QStringLiteral("3.1.1"));
        QCOMPARE(sidetest::cell(f.cn, common::settingsRowSql(), QStringLiteral("ログプレ横幅")).toInt(), qint64(9150));
        QVERIFY(common::columnExists(f.cn, QStringLiteral("設定"), QStringLiteral("ログプレ縦幅")));
    }

    void aFailedUpgradeIsReportedAndUndone_data() { sides(); }
    void aFailedUpgradeIsReportedAndUndone() {
        QFETCH(Side, side);
        sidetest::OpenFile f;
        QVERIFY(f.open(side, true));
        f.cn.execute(QStringLiteral("DELETE FROM 設定"));  // the first values have nowhere to go
        QVERIFY(!common::checkVersion(f.cn, common::sideSpec(side)));
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QVERIFY(ui::testing::messages()[0].prompt.startsWith(
            QStringLiteral("データファイルを新しい形式に更新できませんでした。\r\n")));
        QVERIFY(!f.cn.inTransaction());
        QCOMPARE(version(f.cn), QStringLiteral("3.0.0"));
        for (const auto& [table, column] : otherColumns(side))
            QVERIFY2(!common::columnExists(f.cn, table, column), qPrintable(table + "." + column));
    }

    void otherVersionsAreLeftAlone_data() {
        sidetest::addSideColumn();
        QTest::addColumn<QString>("stored");  // "(none)": no version row
        for (Side s : {Side::Customer, Side::Repair})
            for (const char* v : {"3.1.1", "3.0.1", "", "(none)"})
                QTest::addRow("%s '%s'", sidetest::sideName(s), v) << s << QString::fromUtf8(v);
    }
    void otherVersionsAreLeftAlone() {
        QFETCH(Side, side);
        QFETCH(QString, stored);
        sidetest::OpenFile f;
        QVERIFY(f.open(side, true));
        if (stored == QLatin1String("(none)"))
            f.cn.execute(QStringLiteral("DELETE FROM バージョン情報"));
        else
            f.cn.execute(QStringLiteral("UPDATE バージョン情報 SET ﾊﾞｰｼﾞｮﾝ = ? WHERE [No] = 1"), {db::Value(stored)});
        QVERIFY(common::checkVersion(f.cn, common::sideSpec(side)));
        QVERIFY(ui::testing::messages().empty());
        QVERIFY(!common::columnExists(f.cn, QStringLiteral("設定"), QStringLiteral("ログプレ表示")));
        QCOMPARE(settingsStamp(f.cn), QStringLiteral("2026/01/01"));
    }

    // A file of the previous schema, and a current one made before the indexes that
    // the lists' orders walk, both end with exactly the template's indexes; the
    // next open finds nothing missing and writes nothing.
    void filesGainTheMissingIndexesOnce_data() {
        sidetest::addSideColumn();
        QTest::addColumn<bool>("version300");
        for (Side s : {Side::Customer, Side::Repair}) {
            QTest::addRow("%s 3.0.0", sidetest::sideName(s)) << s << true;
            QTest::addRow("%s 3.1.1 without the newer indexes", sidetest::sideName(s)) << s << false;
        }
    }
    void filesGainTheMissingIndexesOnce() {
        QFETCH(Side, side);
        QFETCH(bool, version300);
        sidetest::OpenFile current, old, f;
        QVERIFY(current.open(side, false, QStringLiteral("新")));
        QVERIFY(old.open(side, true, QStringLiteral("旧")));
        const QMap<QString, QString> expected = indexesOf(current.cn);
        const QMap<QString, QString> before = indexesOf(old.cn);
        QVERIFY(expected.size() > before.size());

        QVERIFY(f.open(side, version300));
        if (!version300) {
            for (const QString& name : expected.keys())
                if (!before.contains(name))
                    QCOMPARE(sqlite3_exec(f.cn.handle(), ("DROP INDEX \"" + name.toStdString() + "\"").c_str(), nullptr,
                                          nullptr, nullptr),
                             SQLITE_OK);
            f.cn.close();
            f.cn.open(f.path, core::databasePassword());
        }
        QCOMPARE(indexesOf(f.cn), before);

        for (const db::SearchTextDef& d : common::searchTextDefs(side)) QVERIFY(!db::hasSearchText(f.cn, d));
        QVERIFY(common::checkVersion(f.cn, common::sideSpec(side)));
        QVERIFY(ui::testing::messages().empty());
        QCOMPARE(version(f.cn), QStringLiteral("3.1.1"));
        QCOMPARE(indexesOf(f.cn), expected);
        // And the search texts of every F6 search of the side, made for every row.
        for (const db::SearchTextDef& d : common::searchTextDefs(side)) {
            QVERIFY2(db::hasSearchText(f.cn, d), qPrintable(d.table));
            QCOMPARE(rawCount(f.cn, "__varlo_stale_" + d.table), 0);
            QCOMPARE(rawCount(f.cn, "__varlo_search_" + d.table) > 0, rawCount(f.cn, d.table) > 0);
        }

        const int cookie = schemaCookie(f.cn);
        f.cn.close();
        f.cn.open(f.path, core::databasePassword());
        QVERIFY(common::checkVersion(f.cn, common::sideSpec(side)));
        QCOMPARE(common::ensureIndexes(f.cn, side), 0);
        QCOMPARE(schemaCookie(f.cn), cookie);
        QVERIFY(ui::testing::messages().empty());
    }

    // An index whose column the file lacks (a file of another version that is left
    // as it is) is not made; the rest are, and the open goes on quietly.
    void anIndexOfAMissingColumnIsLeftOut() {
        sidetest::OpenFile f;
        QVERIFY(f.open(Side::Customer, true));
        QVERIFY(common::ensureIndexes(f.cn, Side::Customer) > 0);
        const QMap<QString, QString> made = indexesOf(f.cn);
        QVERIFY(made.contains(QStringLiteral("ユーザー_会社TEL")));
        QVERIFY(!made.contains(QStringLiteral("ユーザー_最近更新日時")));
        QVERIFY(!f.cn.inTransaction());
    }

    void anUnreadableVersionIsReportedAndTheOpenGoesOn() {
        sidetest::OpenFile f;
        QVERIFY(f.open(Side::Repair, true));
        f.cn.execute(QStringLiteral("DROP TABLE バージョン情報"));
        QVERIFY(common::checkVersion(f.cn, common::repairSide()));
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(ui::testing::messages()[0].style, 0);
    }
};
VARLO_TEST(UpgradeTest)
#include "upgrade_test.moc"
