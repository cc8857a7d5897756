// The schema upgrade of both sides from "3.0.0" to "3.1.1".
#include <QMap>
#include <sqlite3.h>

#include "common/datacore.h"
#include "common/settingsrow.h"
#include "common/upgrade.h"
#include "platform/db/internal.h"
#include "platform/db/transaction.h"
#include "platform/ui/testing.h"
#include "sidetest.h"
#include "support/searchblocks.h"
#include "support/testmain.h"

using common::Side;

namespace {
using Cols = QList<QPair<QString, QString>>;  // table, column

// The first values of the added settings columns, in statement order.
QList<QPair<QString, int>> firstValues(Side s) {
    // The lists name only columns of 設定; those added to other tables are in otherColumns. The
    // customer side adds 15 columns and the repair side 14. A test that finds another number in
    // one of these columns after the upgrade fails, so a changed first value has to be changed
    // here too.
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

// Columns the upgrade adds outside 設定, as pairs of table and column. They have no first value to
// compare, so the tests ask only whether they exist: all of them after a successful upgrade, none
// after a failed one.
Cols otherColumns(Side s) {
    if (s == Side::Customer)
        return {{"ユーザー", "最近更新日時"}, {"件名", "最近更新日時"}, {"件名", "予定日"}, {"４印刷件名", "予定日"}};
    return {{"修理", "最近更新日時"}};
}

QString version(db::Connection& cn) { return common::readVersion(cn); }

// Every index the file holds (but those of the database layer's hidden tables): its
// name and the statement SQLite keeps for it.
QMap<QString, QString> indexesOf(db::Connection& cn) {
    // A QMap keeps its keys sorted, so two files compare equal whatever order their indexes were
    // created in.
    QMap<QString, QString> out;
    sqlite3_stmt* st = nullptr;
    // Indexes SQLite makes by itself for UNIQUE and PRIMARY KEY constraints have a NULL sql and
    // are left out. In LIKE an underscore matches any character, so the two of the hidden tables'
    // prefix are escaped to stand for themselves.
    sqlite3_prepare_v2(cn.handle(), "SELECT name, sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL "
                       "AND tbl_name NOT LIKE '\\_\\_varlo%' ESCAPE '\\'", -1,
                       &st, nullptr);
    // SQLite's text pointers last only until the next step or the finalize, so both strings are
    // copied into QStrings inside the loop.
    while (sqlite3_step(st) == SQLITE_ROW)
        out.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                   QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
    sqlite3_finalize(st);
    return out;
}

// Changes whenever the file's schema is written.
int schemaCookie(db::Connection& cn) {
    sqlite3_stmt* st = nullptr;
    // SQLite raises this number with each schema change, so an equal value before and after an
    // open shows that no index, table or column was made in between. Rows written to tables do not
    // move it.
    sqlite3_prepare_v2(cn.handle(), "PRAGMA schema_version", -1, &st, nullptr);
    const int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    return v;
}

// Counts rows straight through SQLite's handle, which also reaches the hidden __varlo tables. A
// table that does not exist gives -1, not 0, so a check for 0 fails on a missing table as well.
// The name is put in double quotes without escaping and must hold none itself.
long long rawCount(db::Connection& cn, const QString& table) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(cn.handle(), ("SELECT count(*) FROM \"" + table + "\"").toUtf8().constData(), -1, &st, nullptr);
    const long long n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

// Whether every block of every search text reads as a block, none is stale, and every
// 64 rowids holding rows have theirs.
bool blocksWhole(db::Connection& cn, Side side) {
    // The checks run from cheap to detailed and stop at the first failure. A missing stale table
    // counts as -1 and so fails here too.
    for (const db::SearchTextDef& d : common::searchTextDefs(side)) {
        if (!db::hasSearchText(cn, d)) return false;
        if (rawCount(cn, "__varlo_stale_" + d.table) != 0) return false;
        for (const testsupport::BlockRow& r : testsupport::blockRows(cn.handle(), d.table))
            if (!r.readsAsBlock()) return false;
        sqlite3_stmt* st = nullptr;
        const long long made = rawCount(cn, "__varlo_search_" + d.table);
        // Shifting a rowid right by six bits gives its block number: 1 to 63 fall in block 0, 64
        // to 127 in block 1, and 300 in block 4. The number of distinct results is the number of
        // blocks the table needs, so an empty table needs none.
        sqlite3_prepare_v2(cn.handle(),
                           ("SELECT count(DISTINCT rowid >> 6) FROM \"" + d.table.toStdString() + "\"").c_str(), -1,
                           &st, nullptr);
        const long long wanted = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        if (made != wanted) return false;
    }
    return true;
}

// The customer IDs an F6 search of the customers finds, in order.
QStringList customerSearch(db::Connection& cn, const QString& where, const QString& order) {
    // The joined columns the customer search looks through. A caller writes its condition with the
    // word TEXT, as in "TEXT Like '%客0001%'", and each TEXT is replaced by this expression, so the
    // word cannot be used for anything else in a condition.
    static const QString text = QStringLiteral(
        "(表示名ﾌﾘｶﾞﾅ & 表示名 & ﾕｰｻﾞｰ名ﾌﾘｶﾞﾅ & ﾕｰｻﾞｰ名 & 自宅ＴＥＬ & 自宅ＦＡＸ & 自宅住所 & 会社名ﾌﾘｶﾞﾅ "
        "& 会社名 & 部署 & 会社ＴＥＬ & 会社ＦＡＸ & 会社住所 & [E-MAIL] & [URL] & 備考 )");
    QStringList out;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT ユーザー.* FROM ユーザー WHERE ") + QString(where).replace(QStringLiteral("TEXT"), text) +
                QStringLiteral(" ORDER BY ") + order,
            cn);
    // The IDs are collected in the order the recordset delivers them, so comparing two lists
    // checks the sorting as well as the rows found.
    while (!rs.eof()) {
        out << rs.field(QStringLiteral("ユーザーID")).toString();
        rs.moveNext();
    }
    return out;
}

// The 更新日時 of the settings row as text. The test files start with 2026/01/01, so any other value
// shows that the row has been written.
QString settingsStamp(db::Connection& cn) {
    return common::stampText(sidetest::cell(cn, common::settingsRowSql(), QStringLiteral("更新日時")));
}
}  // namespace

// Each test opens its own data file, brings it into some state, runs common::checkVersion on it as
// an open does, and reads the file back. Outside the file the tests share two things: the
// messages, clock and windows kept by ui::testing, and the switch for using search texts. init and
// cleanup put both back.
class UpgradeTest : public QObject {
    Q_OBJECT
    void sides() {
        sidetest::addSideColumn();
        QTest::newRow("customer") << Side::Customer;
        QTest::newRow("repair") << Side::Repair;
    }

private Q_SLOTS:
    void init() { ui::testing::reset(); }
    void cleanup() {
        ui::testing::reset();
        // damagedSearchBlocksAreMadeAgain turns the search texts off for a while. Should it end
        // before turning them on again, the tests after it would otherwise run without them.
        db::internal::setSearchTextsUsed(true);
    }

    void upgradesOnceWithFirstValues_data() { sides(); }
    void upgradesOnceWithFirstValues() {
        QFETCH(Side, side);
        sidetest::OpenFile f;
        QVERIFY(f.open(side, true));
        QCOMPARE(version(f.cn), QStringLiteral("3.0.0"));
        // The columns must be absent at first; otherwise finding them later would not show that
        // the upgrade added them.
        for (const auto& [name, value] : firstValues(side))
            QVERIFY2(!common::columnExists(f.cn, QStringLiteral("設定"), name), qPrintable(name));

        QVERIFY(common::checkVersion(f.cn, common::sideSpec(side)));
        QVERIFY(ui::testing::messages().empty());
        QCOMPARE(version(f.cn), QStringLiteral("3.1.1"));
        // Value::toInt gives a qint64 and QCOMPARE wants the same type on both sides, hence the
        // cast.
        for (const auto& [name, value] : firstValues(side))
            QCOMPARE(sidetest::cell(f.cn, common::settingsRowSql(), name).toInt(), qint64(value));
        for (const auto& [table, column] : otherColumns(side))
            QVERIFY2(common::columnExists(f.cn, table, column), qPrintable(table + "." + column));
        const QString stamp = settingsStamp(f.cn);
        // Setting the first values must also renew the row's stamp, which was 2026/01/01 in the
        // file.
        QVERIFY(stamp != QStringLiteral("2026/01/01"));

        // The settings load finds every column it reads.
        std::vector<qint32> values(common::sideSpec(side).settingsSize, 0);
        QString loaded;
        QVERIFY(common::loadSettings(f.cn, common::sideSpec(side), values, loaded));
        QCOMPARE(loaded, stamp);
        // 9150 is the first value of ログプレ横幅 on both sides and of no other added column, so finding
        // it in slot 30 shows that the load puts this column in its place.
        QCOMPARE(values[30], 9150);

        // A second open changes nothing.
        f.cn.execute(QStringLiteral("UPDATE 設定 SET ログプレ横幅 = 7000 WHERE 設定ID = 1"));
        // The width was just set to 7000, a value the upgrade would put back to 9150. If the
        // second open ran the statements again, the width or the stamp would change; if it added
        // columns, this list would.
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
        // Adding a column that exists is an error in SQLite, so the upgrade has to pass over this
        // one and carry on. The 5 stored next shows that the first value is still written to a
        // column that was already there: it becomes 9150.
        f.cn.execute(QStringLiteral("ALTER TABLE 設定 ADD COLUMN ログプレ横幅 Long"));
        f.cn.execute(QStringLiteral("UPDATE 設定 SET ログプレ横幅 = 5 WHERE 設定ID = 1"));
        QVERIFY(common::checkVersion(f.cn, common::sideSpec(side)));
        QVERIFY(ui::testing::messages().empty());
        QCOMPARE(version(f.cn), QStringLiteral("3.1.1"));
        QCOMPARE(sidetest::cell(f.cn, common::settingsRowSql(), QStringLiteral("ログプレ横幅")).toInt(), qint64(9150));
        // ログプレ縦幅 comes after ログプレ横幅 in the statement order, so its presence shows that the upgrade
        // did not stop at the existing column.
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
        // Only the opening of the message is compared, up to its first line break; the text after
        // it is free to differ.
        QVERIFY(ui::testing::messages()[0].prompt.startsWith(
            QStringLiteral("データファイルを新しい形式に更新できませんでした。\r\n")));
        // A transaction left open would hold the file and swallow later writes, so a failed
        // upgrade must have ended its own.
        QVERIFY(!f.cn.inTransaction());
        QCOMPARE(version(f.cn), QStringLiteral("3.0.0"));
        // SQLite's schema changes belong to the transaction like any other write, so undoing it
        // must take away the columns already added to other tables along with the version.
        for (const auto& [table, column] : otherColumns(side))
            QVERIFY2(!common::columnExists(f.cn, table, column), qPrintable(table + "." + column));
    }

    void otherVersionsAreLeftAlone_data() {
        sidetest::addSideColumn();
        QTest::addColumn<QString>("stored");  // "(none)": no version row
        // Two sides times four stored versions make eight rows. The data function only names the
        // states; the test body puts them into the file.
        for (Side s : {Side::Customer, Side::Repair})
            for (const char* v : {"3.1.1", "3.0.1", "", "(none)"})
                QTest::addRow("%s '%s'", sidetest::sideName(s), v) << s << QString::fromUtf8(v);
    }
    void otherVersionsAreLeftAlone() {
        QFETCH(Side, side);
        QFETCH(QString, stored);
        sidetest::OpenFile f;
        // The file has the old schema in all eight cases, even when it then claims to be "3.1.1".
        // The upgrade therefore has to go by the stored version alone: missing columns are no
        // reason to add them, as the check for ログプレ表示 confirms.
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
        // Three files of one side: `current` shows the indexes to end with, `old` those of the
        // previous schema, and `f` is the one the open works on.
        sidetest::OpenFile current, old, f;
        QVERIFY(current.open(side, false, QStringLiteral("新")));
        QVERIFY(old.open(side, true, QStringLiteral("旧")));
        const QMap<QString, QString> expected = indexesOf(current.cn);
        const QMap<QString, QString> before = indexesOf(old.cn);
        // If both schemas had the same indexes, the comparisons below would hold without anything
        // having been made.
        QVERIFY(expected.size() > before.size());

        QVERIFY(f.open(side, version300));
        // A current file is brought to the same starting point by dropping each index that the old
        // schema lacks. The drops go past the database layer, so the file is then closed and
        // opened again to start from what it really holds.
        if (!version300) {
            for (const QString& name : expected.keys())
                if (!before.contains(name))
                    QCOMPARE(sqlite3_exec(f.cn.handle(), ("DROP INDEX \"" + name.toStdString() + "\"").c_str(), nullptr,
                                          nullptr, nullptr),
                             SQLITE_OK);
            f.cn.close();
            f.cn.open(f.path, core::databasePassword());
        }
        // From here on both cases start with the same indexes and must reach the same end, though
        // only the 3.0.0 file goes through the schema upgrade.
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
            // Both sides of the comparison are booleans: a table with rows must have at least one
            // block, and an empty one must have none.
            QCOMPARE(rawCount(f.cn, "__varlo_search_" + d.table) > 0, rawCount(f.cn, d.table) > 0);
        }

        // Taken after the first open has made everything. The second open must leave it unchanged,
        // which is stricter than comparing the indexes: dropping and remaking an equal index would
        // also move it.
        const int cookie = schemaCookie(f.cn);
        f.cn.close();
        f.cn.open(f.path, core::databasePassword());
        QVERIFY(common::checkVersion(f.cn, common::sideSpec(side)));
        QCOMPARE(common::ensureIndexes(f.cn, side), 0);
        QCOMPARE(schemaCookie(f.cn), cookie);
        QVERIFY(ui::testing::messages().empty());
    }

    // Blocks of a customer file damaged as changing them outside the program, or a
    // damaged disk, leaves them: every search finds the rows folding finds, in the same
    // order, and the next open makes every block whole again.
    void damagedSearchBlocksAreMadeAgain_data() {
        QTest::addColumn<QString>("damage");
        for (const char* d : {"end past the texts", "end zero", "bit 200", "mask zeroed", "row deleted", "renumbered to 900",
                              "text bytes flipped", "kept value changed"})
            QTest::newRow(d) << QString::fromLatin1(d);
    }
    void damagedSearchBlocksAreMadeAgain() {
        QFETCH(QString, damage);
        sidetest::OpenFile f;
        QVERIFY(f.open(Side::Customer));
        {
            // 300 customers, every third named 客0001 (100 of them), over five blocks.
            db::Transaction trans(f.cn);
            for (int i = 1; i <= 300; ++i) {
                // i = 4 leaves remainder 1 and is named 客0001, while i = 5 becomes 客0005. Odd rows
                // carry 山田商事, so the Not Like search has rows to leave out. The readings and dates
                // repeat every seven and nine rows, so the orders need the customer ID to settle
                // ties. A remainder by nine also keeps the day to one digit.
                const QString name = QStringLiteral("客%1").arg(i % 3 == 1 ? 1 : i, 4, 10, QLatin1Char('0'));
                f.cn.execute(QStringLiteral("INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名, 会社名, 更新日時) "
                                            "VALUES (?, 0, ?, ?, ?, ?)"),
                             {i, QStringLiteral("ｷｬｸ%1").arg(i % 7), name, i % 2 ? QStringLiteral("山田商事") : QString(),
                              QStringLiteral("2024/05/0%1 10:00:00").arg(1 + i % 9)});
            }
            trans.commit();
        }
        QVERIFY(common::checkVersion(f.cn, common::sideSpec(Side::Customer)));
        QVERIFY(blocksWhole(f.cn, Side::Customer));
        // The second search has a wildcard inside its text and also finds names such as 客0011 and
        // 客0021. The third wants rows that lack the text, so a block wrongly passed over would
        // lose rows. The last repeats the first condition in descending date order.
        const QList<QPair<QString, QString>> searches = {
            {QStringLiteral("TEXT Like '%客0001%'"), QStringLiteral("ユーザー.表示名ﾌﾘｶﾞﾅ ,ユーザー.ﾕｰｻﾞｰID")},
            {QStringLiteral("TEXT Like '%客00_1%'"), QStringLiteral("ユーザー.表示名ﾌﾘｶﾞﾅ ,ユーザー.ﾕｰｻﾞｰID")},
            {QStringLiteral("TEXT Not Like '%山田%'"), QStringLiteral("ユーザー.表示名ﾌﾘｶﾞﾅ ,ユーザー.ﾕｰｻﾞｰID")},
            {QStringLiteral("TEXT Like '%客0001%'"), QStringLiteral("ユーザー.更新日時 DESC, ユーザー.ﾕｰｻﾞｰID")}};
        std::vector<QStringList> expected;
        // With the search texts off, the results cannot depend on any block. They are taken before
        // the damage and serve as the measure for everything below.
        db::internal::setSearchTextsUsed(false);
        for (const auto& [where, order] : searches) expected.push_back(customerSearch(f.cn, where, order));
        db::internal::setSearchTextsUsed(true);
        QCOMPARE(expected[0].size(), 100);

        std::vector<testsupport::BlockRow> made = testsupport::blockRows(f.cn.handle(), QStringLiteral("ユーザー"));
        QCOMPARE(int(made.size()), 5);
        // A copy, so made[2] keeps the whole block for the comparison at the end. Block 2 covers
        // rowids 128 to 191 and lies between others, so a fault spreading to its neighbours would
        // show.
        testsupport::BlockRow r = made[2];
        // The offsets used below give the layout of t: one byte with the number of rows n, n bytes
        // with one per row, n four-byte ends, then the texts. With n = 64 the ends start at byte
        // 65 and the texts at 321.
        const int n = static_cast<unsigned char>(r.t[0]);
        // Writes the end of one row's text, lowest byte first. For row 1 with n = 64 that is bytes
        // 69 to 72.
        const auto setEnd = [&](int row, quint32 v) {
            for (int i = 0; i < 4; ++i) r.t[1 + n + 4 * row + i] = char((v >> (8 * i)) & 0xFF);
        };
        // The damages fall into two kinds: some break the structure, such as an end far beyond the
        // data or a position of 200 in a block of 64, while others alter only bytes of the texts
        // or kept values. Each XOR uses a nonzero number, so the byte is sure to change.
        if (damage == QLatin1String("end past the texts")) setEnd(1, 0x7FFFFFFF);
        else if (damage == QLatin1String("end zero")) setEnd(n - 1, 0);
        else if (damage == QLatin1String("bit 200")) r.t[1 + 5] = char(200);
        else if (damage == QLatin1String("mask zeroed")) r.m = 0;
        else if (damage == QLatin1String("renumbered to 900")) r.b = 900;
        else if (damage == QLatin1String("text bytes flipped"))
            for (int at : {1 + 5 * n + 10, 1 + 5 * n + 200, 1 + 5 * n + 500}) r.t[at] = char(r.t[at] ^ 0x21);
        else if (damage == QLatin1String("kept value changed")) r.k[r.k.size() - 1] = char(r.k[r.k.size() - 1] ^ 1);
        // A deleted row has nothing to write back and is removed directly. The 2 is passed apart
        // from r because r.b is already 900 in the renumbered case.
        if (damage == QLatin1String("row deleted"))
            QCOMPARE(sqlite3_exec(f.cn.handle(), "DELETE FROM __varlo_search_ユーザー WHERE b = 2", nullptr, nullptr, nullptr),
                     SQLITE_OK);
        else
            testsupport::putBlockRow(f.cn.handle(), QStringLiteral("ユーザー"), r, 2);
        // The damage has to be visible to blocksWhole, or its success after the next open would
        // prove nothing.
        QVERIFY(!blocksWhole(f.cn, Side::Customer));

        // Each search twice: the first finds the damage, the second reads what it marked.
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = 0; i < std::size_t(searches.size()); ++i)
                QCOMPARE(customerSearch(f.cn, searches[int(i)].first, searches[int(i)].second), expected[i]);

        f.cn.close();
        f.cn.open(f.path, core::databasePassword());
        QVERIFY(common::checkVersion(f.cn, common::sideSpec(Side::Customer)));
        QVERIFY(ui::testing::messages().empty());
        QVERIFY(blocksWhole(f.cn, Side::Customer));
        const std::vector<testsupport::BlockRow> again = testsupport::blockRows(f.cn.handle(), QStringLiteral("ユーザー"));
        QCOMPARE(int(again.size()), 5);
        // The texts must come back byte for byte as they were before the damage; a block that
        // merely reads as valid is not enough.
        for (std::size_t i = 0; i < again.size(); ++i) QCOMPARE(again[i].t, made[i].t);
        for (std::size_t i = 0; i < std::size_t(searches.size()); ++i)
            QCOMPARE(customerSearch(f.cn, searches[int(i)].first, searches[int(i)].second), expected[i]);
    }

    // Blocks lost or left without rows where no search has looked: the open finds them.
    void openFindsBlocksLostOutsideTheProgram() {
        sidetest::OpenFile f;
        QVERIFY(f.open(Side::Customer));
        // Rowids 1 to 200 need four blocks, 0 to 3.
        for (int i = 1; i <= 200; ++i)
            f.cn.execute(QStringLiteral("INSERT INTO ユーザー (ユーザーID, 表示名) VALUES (?, ?)"), {i, QStringLiteral("客%1").arg(i)});
        QVERIFY(common::checkVersion(f.cn, common::sideSpec(Side::Customer)));
        QVERIFY(blocksWhole(f.cn, Side::Customer));
        const std::vector<testsupport::BlockRow> made = testsupport::blockRows(f.cn.handle(), QStringLiteral("ユーザー"));
        // Removes block 1, moves block 3 to number 77 and adds a copy of block 0 as number 40.
        // Four blocks remain, as many as the rows need, so counting them does not reveal the
        // damage.
        QCOMPARE(sqlite3_exec(f.cn.handle(),
                              "DELETE FROM __varlo_search_ユーザー WHERE b = 1; "
                              "UPDATE __varlo_search_ユーザー SET b = 77 WHERE b = 3; "
                              "INSERT INTO __varlo_search_ユーザー SELECT 40, m, t, k FROM __varlo_search_ユーザー WHERE b = 0",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QVERIFY(!blocksWhole(f.cn, Side::Customer));
        f.cn.close();
        f.cn.open(f.path, core::databasePassword());
        QVERIFY(common::checkVersion(f.cn, common::sideSpec(Side::Customer)));
        QVERIFY(blocksWhole(f.cn, Side::Customer));
        const std::vector<testsupport::BlockRow> again = testsupport::blockRows(f.cn.handle(), QStringLiteral("ユーザー"));
        QCOMPARE(int(again.size()), int(made.size()));
        for (std::size_t i = 0; i < again.size(); ++i) {
            // The numbers are compared along with the texts: 40 and 77 must be gone, and 1 and 3
            // must be back in their places.
            QCOMPARE(again[i].b, made[i].b);
            QCOMPARE(again[i].t, made[i].t);
        }
    }

    // The window of an open's preparing comes up when the work has taken more than a
    // second, whatever the file's size (a test's clock says how long it has taken).
    void preparingShowsItsWindowAfterASecond_data() {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no time") << qint64(0) << false;
        // 1000 and 1001 milliseconds pin the limit: exactly one second does not yet show the
        // window.
        QTest::newRow("a second") << qint64(1000) << false;
        QTest::newRow("more than a second") << qint64(1001) << true;
        QTest::newRow("a minute") << qint64(60000) << true;
    }
    void preparingShowsItsWindowAfterASecond() {
        QFETCH(qint64, elapsed);
        QFETCH(bool, shown);
        sidetest::OpenFile f;
        QVERIFY(f.open(Side::Customer));
        // This first open makes the blocks before the clock is set, so the timed open below has
        // only the three new rows to deal with.
        QVERIFY(common::checkVersion(f.cn, common::sideSpec(Side::Customer)));
        // Three customers: rows written since the blocks were made.
        for (int i = 1; i <= 3; ++i)
            f.cn.execute(QStringLiteral("INSERT INTO ユーザー (ユーザーID, 表示名) VALUES (?, ?)"), {i, QStringLiteral("客%1").arg(i)});
        // Rowids 1 to 3 all lie in block 0, so three inserts leave a single stale entry.
        QCOMPARE(rawCount(f.cn, QStringLiteral("__varlo_stale_ユーザー")), 1);
        ui::testing::setLongWorkAside(true);
        // The clock gives the same reading however long the work really takes, so the outcome does
        // not depend on the speed of the machine.
        ui::testing::setLongWorkClock([elapsed] { return elapsed; });
        QVERIFY(common::checkVersion(f.cn, common::sideSpec(Side::Customer)));
        // Copied before the reset, which clears what ui::testing has recorded. The reset comes
        // before the comparison so that the set clock is gone even if that fails.
        const QStringList windows = ui::testing::longWorkWindows();
        ui::testing::reset();
        QCOMPARE(windows, shown ? QStringList{QStringLiteral("データファイルを準備しています。しばらくお待ちください…")}
                                : QStringList{});
        QVERIFY(blocksWhole(f.cn, Side::Customer));
    }

    // An index whose column the file lacks (a file of another version that is left
    // as it is) is not made; the rest are, and the open goes on quietly.
    void anIndexOfAMissingColumnIsLeftOut() {
        sidetest::OpenFile f;
        QVERIFY(f.open(Side::Customer, true));
        // Called directly, without checkVersion, so the file keeps its old schema and still lacks
        // the columns of otherColumns.
        QVERIFY(common::ensureIndexes(f.cn, Side::Customer) > 0);
        const QMap<QString, QString> made = indexesOf(f.cn);
        QVERIFY(made.contains(QStringLiteral("ユーザー_会社TEL")));
        // ユーザー.最近更新日時 comes only with the upgrade, so its index cannot be made here, while the one
        // on 会社TEL can.
        QVERIFY(!made.contains(QStringLiteral("ユーザー_最近更新日時")));
        QVERIFY(!f.cn.inTransaction());
    }

    void anUnreadableVersionIsReportedAndTheOpenGoesOn() {
        sidetest::OpenFile f;
        QVERIFY(f.open(Side::Repair, true));
        // Without the table the version cannot be read at all, which is reported. A table that
        // merely has no row is passed over quietly, as otherVersionsAreLeftAlone shows. Unlike a
        // failed upgrade, this does not make checkVersion return false.
        f.cn.execute(QStringLiteral("DROP TABLE バージョン情報"));
        QVERIFY(common::checkVersion(f.cn, common::repairSide()));
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(ui::testing::messages()[0].style, 0);
    }
};
VARLO_TEST(UpgradeTest)
#include "upgrade_test.moc"
