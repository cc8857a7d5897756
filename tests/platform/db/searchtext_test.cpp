// Search texts: a Like on the columns a table keeps folded gives the same rows in
// the same order as joining and folding the columns, whatever the texts, the
// patterns and the writes since the texts were made.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <utility>

#include "dbfixture.h"
#include "platform/db/internal.h"
#include "platform/db/jetsql.h"
#include "platform/db/keysort.h"
#include "platform/db/connection_impl.h"
#include "platform/db/recordset.h"
#include "platform/db/searchtext.h"
#include "support/searchblocks.h"
#include "support/timedreads.h"
#include "support/testmain.h"

using dbtest::scalar;

namespace {

const db::SearchTextDef kCustomers{QStringLiteral("顧客"),
                                   {{QStringLiteral("読み"), {}, {}, {}},
                                    {QStringLiteral("名前"), {}, {}, {}},
                                    {QStringLiteral("数"), {}, {}, {}},
                                    {QStringLiteral("備考"), {}, {}, {}}},
                                   {QStringLiteral("読み"), QStringLiteral("顧客更新ID"), QStringLiteral("日時"),
                                    QStringLiteral("額")}};
const db::SearchTextDef kCases{QStringLiteral("案件"),
                               {{QStringLiteral("日付"), {}, {}, {}},
                                {QStringLiteral("名前"), QStringLiteral("顧客"),
                                 {QStringLiteral("顧客ID"), QStringLiteral("案件識別ID")},
                                 {QStringLiteral("顧客ID"), QStringLiteral("識別ID")}},
                                {QStringLiteral("件名"), {}, {}, {}},
                                {QStringLiteral("判定"), {}, {}, {}}},
                               {QStringLiteral("日付"), QStringLiteral("案件ID")}};

// The same texts a row each (without kept values).
const db::SearchTextDef kCustomerRows{kCustomers.table, kCustomers.parts};

const QString kCustomerText = QStringLiteral("(読み & 名前 & 数 & 備考)");
const QString kCaseText = QStringLiteral("(案件.日付 & 顧客.名前 & 案件.件名 & 案件.判定)");

// Pieces that fold into each other, expand, combine across the joins, or are
// Like's own characters.
const QStringList kPieces = {
    QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("ａ"), QStringLiteral("Ｚ"), QStringLiteral("z"),
    QStringLiteral("か"), QStringLiteral("カ"), QStringLiteral("ｶ"), QStringLiteral("ﾞ"), QStringLiteral("ｶﾞ"),
    QStringLiteral("が"), QStringLiteral("ガ"), QString(QChar(0x3099)), QStringLiteral("ゃ"), QStringLiteral("ャ"),
    QStringLiteral("ﾔﾏﾀﾞ"), QStringLiteral("山田"), QStringLiteral("見"), QStringLiteral("積"), QStringLiteral("1"),
    QStringLiteral("１"), QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("["), QStringLiteral("]"),
    QStringLiteral("-"), QStringLiteral("!"), QStringLiteral("ﬁ"), QStringLiteral("㍻"), QStringLiteral("平成"),
    QStringLiteral(" "), QStringLiteral("ｰ"), QStringLiteral("Ⅳ"), QStringLiteral("iv"), QStringLiteral("'")};

QString randomText(QRandomGenerator& r, int most) {
    QString s;
    const int n = r.bounded(most + 1);
    for (int i = 0; i < n; ++i) s += kPieces[r.bounded(kPieces.size())];
    return s;
}

// A value for SQL: Null now and then, else the text quoted.
QString literal(QRandomGenerator& r) {
    if (r.bounded(6) == 0) return QStringLiteral("Null");
    QString t = randomText(r, 4);
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// What the search dialogs make of a typed text: "%text%", quotes doubled.
QString typedPattern(QRandomGenerator& r) {
    QString t = randomText(r, 3);
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

// Another user's saves to the file `path`, one each time `next` says so (until it
// says no more): each adds a row to 保存 and, with `customers`, changes a customer's
// 備考 too, in one transaction that waits for the file's lock as long as it takes
// (a minute at least: past that, the lock was never given back). `waiting` is called
// when a save first finds the lock taken, `saved` once it has saved. Returns why a
// save failed (empty when none did).
QString saveWhenAsked(const QString& path, bool customers, const std::function<bool()>& next,
                      const std::function<void()>& waiting, const std::function<void()>& saved) {
    struct Wait {
        const std::function<void()>* waiting;
        int tries = 0;
    } wait{&waiting};
    int count = 0;
    try {
        db::Connection cn;
        cn.open(path, dbtest::kPassword);
        sqlite3_busy_handler(
            cn.handle(),
            [](void* p, int) -> int {
                auto* w = static_cast<Wait*>(p);
                if (w->tries++ == 0) (*w->waiting)();
                if (w->tries > 60000) return 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return 1;
            },
            &wait);
        while (next()) {
            wait.tries = 0;
            cn.beginTrans();
            cn.execute(QStringLiteral("INSERT INTO 保存 (s) VALUES (?)"), {QStringLiteral("保存%1").arg(count)});
            if (customers)
                cn.execute(QStringLiteral("UPDATE 顧客 SET 備考 = ? WHERE 顧客更新ID = ?"),
                           {QStringLiteral("保存%1").arg(count), count * 37 % 3000 + 1});
            cn.commitTrans();
            ++count;
            saved();
        }
    } catch (const db::Error& e) {
        return QStringLiteral("save %1: ").arg(count) + e.description();
    }
    return {};
}
// Started as another process by the test of that: saves as above in the file the
// environment names, once for each line "save" it reads, answering "waiting" and
// "saved"; exits 0 at the end of its input when every save went through.
const int saverExit = [] {
    const char* path = std::getenv("VARLO_BLOCK_SAVER_PATH");
    if (!path) return 0;
    const auto say = [](const char* line) {
        std::fputs(line, stdout);
        std::fflush(stdout);
    };
    const QString failure = saveWhenAsked(
        QString::fromUtf8(path), std::getenv("VARLO_BLOCK_SAVER_CUSTOMERS") != nullptr,
        [] {
            char line[64];
            return std::fgets(line, sizeof line, stdin) != nullptr && std::strcmp(line, "save\n") == 0;
        },
        [&] { say("waiting\n"); }, [&] { say("saved\n"); });
    if (!failure.isEmpty()) std::fprintf(stderr, "%s\n", failure.toUtf8().constData());
    std::_Exit(failure.isEmpty() ? 0 : 1);
}();

}  // namespace

class SearchTextTest : public QObject {
    Q_OBJECT
    dbtest::TempDb* t = nullptr;

    void customerTable() {
        t->cn.execute(QStringLiteral("CREATE TABLE 顧客 (顧客更新ID COUNTER PRIMARY KEY, 顧客ID LONG, 識別ID LONG, "
                                     "読み TEXT(255), 名前 TEXT(255), 数 LONG, 備考 MEMO, 日時 DATETIME, 額 DOUBLE)"));
    }
    void schema() {
        db::Connection& cn = t->cn;
        customerTable();
        cn.execute(QStringLiteral("CREATE TABLE 案件 (案件更新ID COUNTER PRIMARY KEY, 案件ID LONG, 顧客ID LONG, "
                                  "案件識別ID LONG, 日付 TEXT(13), 件名 TEXT(255), 判定 TEXT(10))"));
    }

    void addCustomer(QRandomGenerator& r) {
        // Few dates and amounts, so that rows tie on them.
        const QString date = r.bounded(5) ? QStringLiteral("#2024/0%1/0%2 1%3:00:00#").arg(r.bounded(1, 4)).arg(r.bounded(1, 4)).arg(r.bounded(3))
                                          : QStringLiteral("Null");
        const QString amount = r.bounded(5) ? QString::number(r.bounded(-3, 4) * 0.5) : QStringLiteral("Null");
        t->cn.execute(QStringLiteral("INSERT INTO 顧客 (顧客ID, 識別ID, 読み, 名前, 数, 備考, 日時, 額) VALUES (%1, %2, %3, %4, %5, %6, %7, %8)")
                          .arg(r.bounded(1, 12))
                          .arg(r.bounded(2))
                          .arg(literal(r), literal(r), r.bounded(4) ? QString::number(r.bounded(100)) : QStringLiteral("Null"),
                               literal(r), date, amount));
    }
    void addCase(QRandomGenerator& r, int id) {
        // Dates as the lists write them, now and then with a day that is none.
        static const QStringList days = {QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("火"),
                                         QStringLiteral("水"), QStringLiteral("木"), QStringLiteral("金"),
                                         QStringLiteral("土"), QStringLiteral("x")};
        const QString date = r.bounded(2) ? QStringLiteral("'2024/01/1%1(%2)'")
                                                .arg(r.bounded(2))
                                                .arg(days[r.bounded(days.size())])
                                          : literal(r);
        t->cn.execute(QStringLiteral("INSERT INTO 案件 (案件ID, 顧客ID, 案件識別ID, 日付, 件名, 判定) VALUES (%1, %2, %3, %4, %5, %6)")
                          .arg(id)
                          .arg(r.bounded(1, 12))
                          .arg(r.bounded(2))
                          .arg(date, literal(r), literal(r)));
    }

    // Some writes of every kind the triggers must follow.
    void write(QRandomGenerator& r, int& nextCase) {
        db::Connection& cn = t->cn;
        for (int i = 0; i < 6; ++i) {
            switch (r.bounded(8)) {
            case 0: addCustomer(r); break;
            case 1: addCase(r, ++nextCase); break;
            case 2:
                cn.execute(QStringLiteral("UPDATE 顧客 SET 名前 = %1 WHERE 顧客ID = %2").arg(literal(r)).arg(r.bounded(1, 12)));
                break;
            case 3:
                cn.execute(QStringLiteral("UPDATE 顧客 SET 顧客ID = %1 WHERE 顧客ID = %2").arg(r.bounded(1, 12)).arg(r.bounded(1, 12)));
                break;
            case 4:
                cn.execute(QStringLiteral("UPDATE 案件 SET 件名 = %1, 顧客ID = %2 WHERE 案件ID = %3")
                               .arg(literal(r))
                               .arg(r.bounded(1, 12))
                               .arg(r.bounded(1, nextCase + 1)));
                break;
            case 5: cn.execute(QStringLiteral("DELETE FROM 顧客 WHERE 顧客ID = %1").arg(r.bounded(1, 12))); break;
            case 6: cn.execute(QStringLiteral("DELETE FROM 案件 WHERE 案件ID = %1").arg(r.bounded(1, nextCase + 1))); break;
            case 7:
                cn.execute(QStringLiteral("UPDATE 顧客 SET 備考 = %1, 数 = %2 WHERE 顧客ID = %3")
                               .arg(literal(r))
                               .arg(r.bounded(100))
                               .arg(r.bounded(1, 12)));
                break;
            }
        }
    }

    // The key column of every row of the query, in order; "error" when it fails.
    QStringList rows(const QString& sql, const QString& key) {
        QStringList out;
        try {
            db::Recordset rs;
            rs.open(sql, t->cn);
            while (!rs.eof()) {
                out << rs.field(key).toString();
                rs.moveNext();
            }
        } catch (const db::Error&) {
            out = QStringList{QStringLiteral("error")};
        }
        return out;
    }

    QStringList both(const QString& sql, const QString& key, QStringList* old) {
        db::internal::setSearchTextsUsed(false);
        *old = rows(sql, key);
        db::internal::setSearchTextsUsed(true);
        return rows(sql, key);
    }

    // Whether the search reads the blocks of texts alone (the sort values kept in them).
    bool readsBlocksAlone(const QString& sql) {
        t->cn.impl()->checkSchemaVersion();
        const db::jet::Translation tr = db::jet::translate(sql, *t->cn.impl());
        return !tr.blockSql.empty() && tr.termSql.empty();
    }

    bool usesTexts(const QString& sql) {
        t->cn.impl()->checkSchemaVersion();
        const db::jet::Translation tr = db::jet::translate(sql, *t->cn.impl());
        return !tr.blockSql.empty() || QString::fromStdString(tr.scanSql).contains(QStringLiteral("jet_search_like"));
    }

private Q_SLOTS:
    void init() {
        t = new dbtest::TempDb;
        schema();
    }
    void cleanup() {
        db::internal::setSearchTextsUsed(true);
        db::internal::setScanParts(0);
        db::internal::setScanSplitMinimum(50000);
        delete t;
    }

    // Random files and searches, each row with its own seed: one connection in three
    // rows of four rounds, so that no row runs long under the sanitizer on a busy machine.
    void sameRowsAsFolding_data() {
        QTest::addColumn<bool>("parts");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("one connection") << false << quint32(815);
        QTest::newRow("one connection, second seed") << false << quint32(816);
        QTest::newRow("one connection, third seed") << false << quint32(817);
        QTest::newRow("in parts") << true << quint32(4711);
    }
    void sameRowsAsFolding() {
        QFETCH(bool, parts);
        QFETCH(quint32, seed);
        if (parts) {
            db::internal::setScanSplitMinimum(4);
            db::internal::setScanParts(3);
        }
        QRandomGenerator r(seed);
        // Customers over several blocks of texts.
        for (int i = 0; i < 150; ++i) addCustomer(r);
        int nextCase = 0;
        for (int i = 0; i < 60; ++i) addCase(r, ++nextCase);
        db::makeSearchText(t->cn, kCustomers);
        db::makeSearchText(t->cn, kCases);
        QVERIFY(db::hasSearchText(t->cn, kCustomers));
        QVERIFY(db::hasSearchText(t->cn, kCases));

        const QString caseFrom = QStringLiteral("SELECT 案件.*, 顧客.名前 FROM 顧客 INNER JOIN 案件 ON "
                                                "(顧客.識別ID = 案件.案件識別ID) AND (顧客.顧客ID = 案件.顧客ID) WHERE ");
        int compared = 0, matched = 0;
        // Each search in parts opens connections of its own: fewer rounds of them.
        const int rounds = parts ? 3 : 4;
        for (int round = 0; round < rounds; ++round) {
            write(r, nextCase);
            // Searched with blocks made stale by the writes, and with them made again.
            if (r.bounded(2)) db::refreshSearchBlocks(t->cn, kCustomers);
            for (int k = 0; k < 25; ++k) {
                const QString a = typedPattern(r), b = typedPattern(r);
                const QString word = r.bounded(2) ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
                const QString customerWhere = kCustomerText + QStringLiteral(" Like '") + a + QStringLiteral("'") +
                                              (r.bounded(2) ? word + kCustomerText + QStringLiteral(" Like '") + b + QStringLiteral("'")
                                                            : QString());
                const QString customers = QStringLiteral("SELECT * FROM 顧客 WHERE ") + customerWhere +
                                          QStringLiteral(" ORDER BY 読み, 顧客更新ID");
                const QString notLike = QStringLiteral("SELECT * FROM 顧客 WHERE ") + kCustomerText +
                                        QStringLiteral(" Not Like '") + a + QStringLiteral("' ORDER BY 名前, 顧客更新ID");
                const QString notEither = QStringLiteral("SELECT * FROM 顧客 WHERE Not (") + kCustomerText +
                                          QStringLiteral(" Like '") + a + QStringLiteral("' OR ") + kCustomerText +
                                          QStringLiteral(" Like '") + b + QStringLiteral("') ORDER BY 日時 DESC, 額, 顧客更新ID");
                const QString cases = caseFrom + kCaseText + QStringLiteral(" Like '") + a + QStringLiteral("'") +
                                      word + kCaseText + QStringLiteral(" Like '") + b +
                                      QStringLiteral("' ORDER BY 案件.日付, 案件.案件ID");
                const QString casesByName = caseFrom + kCaseText + QStringLiteral(" Like '") + a +
                                            QStringLiteral("' ORDER BY 顧客.名前, 案件.案件更新ID");
                // The dialogs refuse a text with a "[" left open before they search.
                if (!db::internal::likePatternValid(a.toStdString()) || !db::internal::likePatternValid(b.toStdString()))
                    continue;
                for (const auto& [sql, key] : {std::pair{customers, QStringLiteral("顧客更新ID")},
                                               std::pair{notLike, QStringLiteral("顧客更新ID")},
                                               std::pair{notEither, QStringLiteral("顧客更新ID")},
                                               std::pair{cases, QStringLiteral("案件更新ID")},
                                               std::pair{casesByName, QStringLiteral("案件更新ID")}}) {
                    QVERIFY2(usesTexts(sql), qPrintable(sql));
                    // Sorted by the kept columns (the subjects joined to their customer
                    // only on the text's keys), the rows are found in the blocks alone.
                    QCOMPARE(readsBlocksAlone(sql), sql == customers || sql == notEither || sql == cases);
                    QStringList old;
                    const QStringList now = both(sql, key, &old);
                    QVERIFY2(now == old, qPrintable(sql + QStringLiteral("\nstored: ") + now.join(QLatin1Char(',')) +
                                                    QStringLiteral("\nfolded: ") + old.join(QLatin1Char(','))));
                    // And each with the customer it was joined to.
                    if (key == QStringLiteral("案件更新ID")) {
                        const QStringList names = both(sql, QStringLiteral("名前"), &old);
                        QCOMPARE(names, old);
                    }
                    ++compared;
                    matched += now.isEmpty() ? 0 : 1;
                }
            }
        }
        // The random texts and patterns found rows often enough to compare something.
        QVERIFY(compared > rounds * 60);
        QVERIFY(matched > compared / 4);
        QVERIFY(matched < compared);
    }

    // A text taking a value from another table's row: writing that row marks the
    // blocks of the rows it belongs to, and a row without exactly one such row keeps
    // its block stale (a search joins and folds it, as without texts).
    void othersRowsMarkTheirBlocks() {
        t->cn.execute(QStringLiteral("INSERT INTO 顧客 (顧客ID, 識別ID, 名前) VALUES (1, 0, '本田')"));
        t->cn.execute(QStringLiteral("INSERT INTO 顧客 (顧客ID, 識別ID, 名前) VALUES (2, 0, '上田')"));
        // One date with every day of the week: sorted by it, the rows' order is the days'.
        const QStringList days = {QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
                                  QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土")};
        for (int i = 1; i <= 70; ++i)
            t->cn.execute(QStringLiteral("INSERT INTO 案件 (案件ID, 顧客ID, 案件識別ID, 件名, 日付) VALUES (%1, %2, 0, '見積', "
                                         "'2024/01/10(%3)')")
                              .arg(i)
                              .arg(i < 64 ? 1 : 2)  // rowids 64 on: the second block
                              .arg(days[i % 7]));
        db::makeSearchText(t->cn, kCases);
        sqlite3* h = t->cn.handle();
        const QString stale = QStringLiteral("SELECT count(*) FROM __varlo_stale_案件");
        QCOMPARE(scalar(h, stale), QStringLiteral("0"));
        const auto found = [&](const QString& text) {
            const QString sql = QStringLiteral("SELECT 案件.*, 顧客.名前 FROM 顧客 INNER JOIN 案件 ON (顧客.識別ID = "
                                               "案件.案件識別ID) AND (顧客.顧客ID = 案件.顧客ID) WHERE ") +
                                kCaseText + QStringLiteral(" Like '%") + text + QStringLiteral("%' ORDER BY 案件.日付, 案件.案件ID");
            [&] { QVERIFY2(usesTexts(sql), qPrintable(sql)); }();
            QStringList old;
            const QStringList now = both(sql, QStringLiteral("案件ID"), &old);
            [&] { QCOMPARE(now, old); }();
            return now.size();
        };
        QCOMPARE(found(QStringLiteral("本田見積")), 63);
        QCOMPARE(found(QStringLiteral("上田見積")), 7);
        // The name of customer 2 changed: only the block of its subjects (the second).
        t->cn.execute(QStringLiteral("UPDATE 顧客 SET 名前 = '植田' WHERE 顧客ID = 2"));
        QCOMPARE(scalar(h, stale), QStringLiteral("1"));
        QCOMPARE(found(QStringLiteral("上田")), 0);
        QCOMPARE(found(QStringLiteral("植田見積")), 7);
        db::refreshSearchBlocks(t->cn, kCases);
        QCOMPARE(scalar(h, stale), QStringLiteral("0"));
        QCOMPARE(found(QStringLiteral("植田見積")), 7);
        // A second customer 1: its subjects are found once for each, by their columns.
        t->cn.execute(QStringLiteral("INSERT INTO 顧客 (顧客ID, 識別ID, 名前) VALUES (1, 0, '本多')"));
        db::refreshSearchBlocks(t->cn, kCases);
        QCOMPARE(scalar(h, stale), QStringLiteral("1"));
        QCOMPARE(found(QStringLiteral("見積")), 133);
        QCOMPARE(found(QStringLiteral("本多見積")), 63);
        // Back to one: the block is made again.
        t->cn.execute(QStringLiteral("DELETE FROM 顧客 WHERE 名前 = '本田'"));
        db::refreshSearchBlocks(t->cn, kCases);
        QCOMPARE(scalar(h, stale), QStringLiteral("0"));
        QCOMPARE(found(QStringLiteral("本多見積")), 63);
        QCOMPARE(found(QStringLiteral("本田")), 0);
    }

    // Texts in blocks: a write marks its block stale, a search reads that block's rows
    // from the table until the block is made again, and finds what folding finds.
    void blocksFollowEveryWrite() {
        QRandomGenerator r(99);
        for (int i = 0; i < 100; ++i) addCustomer(r);
        db::makeSearchText(t->cn, kCustomers);
        sqlite3* h = t->cn.handle();
        const QString stale = QStringLiteral("SELECT count(*) FROM __varlo_stale_顧客");
        QCOMPARE(scalar(h, stale), QStringLiteral("0"));
        QCOMPARE(scalar(h, QStringLiteral("SELECT count(*) FROM __varlo_search_顧客")), QStringLiteral("2"));
        const auto search = [&](const QString& pattern, const QString& order) {
            const QString sql = QStringLiteral("SELECT * FROM 顧客 WHERE ") + kCustomerText + QStringLiteral(" Like '") +
                                pattern + QStringLiteral("' ORDER BY ") + order;
            [&] { QVERIFY2(usesTexts(sql), qPrintable(sql)); }();
            QStringList old;
            const QStringList now = both(sql, QStringLiteral("顧客ID"), &old);
            [&] { QCOMPARE(now, old); }();
            return now;
        };
        const QString byKept = QStringLiteral("読み, 顧客更新ID"), byName = QStringLiteral("名前, 顧客更新ID");
        // Each step: the search before and after the blocks are made again (sorted by
        // kept values, and by another column, as folding finds them).
        const auto check = [&](const QString& pattern, const QStringList& expected) {
            for (int made = 0; made < 2; ++made) {
                QCOMPARE(search(pattern, byKept), expected);
                QCOMPARE(search(pattern, byName).size(), expected.size());
                if (!made) db::refreshSearchBlocks(t->cn, kCustomers);
            }
            QCOMPARE(scalar(h, stale), QStringLiteral("0"));
        };
        t->cn.execute(QStringLiteral("INSERT INTO 顧客 (顧客ID, 識別ID, 読み, 名前) VALUES (50, 0, 'ﾎﾝﾀﾞ', '本田')"));
        QCOMPARE(scalar(h, stale), QStringLiteral("1"));
        check(QStringLiteral("%ホンダ本田%"), {QStringLiteral("50")});
        t->cn.execute(QStringLiteral("UPDATE 顧客 SET 名前 = 'ｽｽﾞｷ', 数 = 7 WHERE 顧客ID = 50"));
        check(QStringLiteral("%ﾎﾝﾀﾞｽｽﾞｷ7%"), {QStringLiteral("50")});
        check(QStringLiteral("%ホンダ本田%"), {});
        // A kept value changed: the block's sort value follows.
        t->cn.execute(QStringLiteral("INSERT INTO 顧客 (顧客ID, 識別ID, 読み, 名前) VALUES (51, 0, 'ｱｱ', 'ｽｽﾞｷ')"));
        check(QStringLiteral("%ｽｽﾞｷ%"), {QStringLiteral("51"), QStringLiteral("50")});
        t->cn.execute(QStringLiteral("UPDATE 顧客 SET 読み = 'ﾜﾀﾞ' WHERE 顧客ID = 51"));
        check(QStringLiteral("%ｽｽﾞｷ%"), {QStringLiteral("50"), QStringLiteral("51")});
        t->cn.execute(QStringLiteral("DELETE FROM 顧客 WHERE 顧客ID = 50"));
        check(QStringLiteral("%ｽｽﾞｷ%"), {QStringLiteral("51")});
        // A row with nothing to search has no text: neither Like nor Not Like finds it.
        t->cn.execute(QStringLiteral("INSERT INTO 顧客 (顧客ID, 識別ID) VALUES (52, 0)"));
        for (int made = 0; made < 2; ++made) {
            const QString sql = QStringLiteral("SELECT * FROM 顧客 WHERE ") + kCustomerText +
                                QStringLiteral(" Not Like '%ｽｽﾞｷ%' ORDER BY 読み, 顧客更新ID");
            QVERIFY(readsBlocksAlone(sql));
            QStringList old;
            const QStringList now = both(sql, QStringLiteral("顧客ID"), &old);
            QCOMPARE(now, old);
            QVERIFY(!now.contains(QStringLiteral("52")));
            QVERIFY(!now.contains(QStringLiteral("51")));
            db::refreshSearchBlocks(t->cn, kCustomers);
        }
        // A block damaged outside the program is not read: its rows are found as a stale
        // block's are, and it is marked stale, to be made again.
        t->cn.execute(QStringLiteral("DELETE FROM 顧客 WHERE 顧客ID = 52"));
        db::refreshSearchBlocks(t->cn, kCustomers);
        QVERIFY(sqlite3_exec(h, "UPDATE __varlo_search_顧客 SET t = x'05'", nullptr, nullptr, nullptr) == SQLITE_OK);
        QCOMPARE(search(QStringLiteral("%ｽｽﾞｷ%"), byKept), QStringList{QStringLiteral("51")});
        QVERIFY(!search(QStringLiteral("%a%"), byName).isEmpty());
        QCOMPARE(scalar(h, stale), QStringLiteral("2"));
        check(QStringLiteral("%ｽｽﾞｷ%"), {QStringLiteral("51")});
        QCOMPARE(scalar(h, QStringLiteral("SELECT count(*) FROM __varlo_search_顧客 WHERE length(t) > 1")), QStringLiteral("2"));
        // The tables are not among the file's tables.
        QVERIFY(!t->cn.tableNames().contains(QStringLiteral("__varlo_stale_顧客")));
        QVERIFY(!t->cn.tableNames().contains(QStringLiteral("__varlo_search_顧客")));
    }

    // Many stale blocks made again on open, in short writes (a block each here), while
    // another user saves, again and again: a save begun while a write holds the lock
    // waits for that write only, and the remake goes on after it; every save goes
    // through, and afterwards every block is made and the searches find the rows
    // changed before and meanwhile as folding finds them.
    void remakingBlocksLetsAnotherUserSave_data() {
        QTest::addColumn<bool>("process");    // the other user saves from a process of its own
        QTest::addColumn<bool>("customers");  // and changes customers (rows of the blocks) too
        QTest::newRow("another connection saving other rows") << false << false;
        QTest::newRow("another connection saving customers") << false << true;
        QTest::newRow("another process saving customers") << true << true;
    }
    void remakingBlocksLetsAnotherUserSave() {
        QFETCH(bool, process);
        QFETCH(bool, customers);
        constexpr int kBlocks = 48;
        t->cn.execute(QStringLiteral("CREATE TABLE 保存 (id COUNTER PRIMARY KEY, s TEXT(20))"));
        t->cn.beginTrans();
        for (int i = 1; i < kBlocks * 64; ++i)
            t->cn.execute(QStringLiteral("INSERT INTO 顧客 (顧客ID, 識別ID, 読み, 名前) VALUES (?, 0, 'ﾀﾅｶ', ?)"),
                          {i, QStringLiteral("客%1").arg(i)});
        t->cn.commitTrans();
        db::makeSearchText(t->cn, kCustomers);
        // A row of every block changed since.
        t->cn.executeNative(QStringLiteral("UPDATE 顧客 SET 名前 = '変更' || 顧客ID WHERE 顧客ID % 64 = 5"));
        QCOMPARE(db::staleSearchBlocks(t->cn, kCustomers), static_cast<long long>(kBlocks));
        // Opened as a user opens it (with the others' saves in view).
        t->cn.close();
        t->cn.open(t->path, dbtest::kPassword);
        // Its commits not waiting for the disk: a slow disk makes every write hold the
        // lock longer (the other user's as well), which is not what this is about.
        QCOMPARE(sqlite3_exec(t->cn.handle(), "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr), SQLITE_OK);
        // A write for each block.
        std::optional<testsupport::PieceTime> pieceTime;
        pieceTime.emplace(std::chrono::microseconds(0));

        // The other user saves when asked: ask() asks for a save, waiting() waits until
        // it finds the lock taken (false: it saved at once), saved() until it has saved.
        std::function<void()> ask;
        std::function<bool()> waiting, saved;
        QString failure;
        std::thread saver;
        QProcess p;
        std::atomic<int> asked{0}, waited{0}, done{0};
        std::atomic<bool> stop{false};
        bool savedAlready = false;
        if (process) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VARLO_BLOCK_SAVER_PATH"), t->path);
            if (customers) env.insert(QStringLiteral("VARLO_BLOCK_SAVER_CUSTOMERS"), QStringLiteral("1"));
            p.setProcessEnvironment(env);
            p.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(p.waitForStarted(-1));
            // The next line it answers ("waiting" or "saved"); empty once it has ended.
            const auto answer = [&p]() -> QByteArray {
                while (!p.canReadLine() && p.state() != QProcess::NotRunning) p.waitForReadyRead(100);
                return p.canReadLine() ? p.readLine().trimmed() : QByteArray();
            };
            ask = [&p] { p.write("save\n"); };
            waiting = [answer, &savedAlready] {
                const QByteArray a = answer();
                savedAlready = a == "saved";
                return a == "waiting";
            };
            saved = [answer, &savedAlready] {
                if (std::exchange(savedAlready, false)) return true;
                for (QByteArray a = answer(); !a.isEmpty(); a = answer())
                    if (a == "saved") return true;
                return false;
            };
        } else {
            saver = std::thread([&] {
                int n = 0;
                failure = saveWhenAsked(
                    t->path, customers,
                    [&] {
                        while (asked == n && !stop) std::this_thread::sleep_for(std::chrono::microseconds(200));
                        return asked > n++;
                    },
                    [&] { waited = n; }, [&] { done = n; });
                done = std::numeric_limits<int>::max();  // no more saves
            });
            ask = [&] { ++asked; };
            waiting = [&] {
                while (waited < asked && done < asked) std::this_thread::sleep_for(std::chrono::microseconds(200));
                return waited == asked;
            };
            saved = [&] {
                while (done < asked) std::this_thread::sleep_for(std::chrono::microseconds(200));
                return done == asked;
            };
        }
        const auto stopSaving = [&] {
            db::testing::setSearchBlockHook({});
            db::testing::setPieceEndHook({});
            pieceTime.reset();
            if (process && p.state() != QProcess::NotRunning) {
                p.closeWriteChannel();
                p.waitForFinished(-1);
                if (p.exitCode() != 0) failure = QStringLiteral("the other process: ") + QString::fromUtf8(p.readAllStandardError());
            }
            stop = true;
            if (saver.joinable()) saver.join();
        };
        auto stopped = qScopeGuard(stopSaving);
        const QString savedRows = QStringLiteral("SELECT count(*) FROM 保存");
        // The other user saves at all.
        ask();
        QVERIFY(saved());
        QCOMPARE(scalar(t->cn.handle(), savedRows), QStringLiteral("1"));

        // While each write holds the lock, the other user begins a save, which waits for
        // the lock; once the write has ended, the remake waits (holding no lock) until
        // that save is done.
        int made = 0, found = 0, savedAfter = 0;
        bool pending = false;
        db::testing::setSearchBlockHook([&] {
            ++made;
            if (pending) return;
            pending = true;
            ask();
            if (waiting()) ++found;
        });
        db::testing::setPieceEndHook([&] {
            if (!pending) return;
            pending = false;
            if (saved()) ++savedAfter;
        });
        const db::ErrorKind kind = dbtest::errorKindOf([&] { db::refreshSearchBlocks(t->cn, kCustomers); });
        db::testing::setSearchBlockHook({});
        db::testing::setPieceEndHook({});
        const int during = scalar(t->cn.handle(), savedRows).toInt() - 1;
        stopSaving();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(kind, static_cast<db::ErrorKind>(-1));
        QCOMPARE(made, kBlocks);
        // A save during each write, which found the lock taken and was done once the
        // write had ended.
        QCOMPARE(found, kBlocks);
        QCOMPARE(savedAfter, kBlocks);
        QCOMPARE(during, kBlocks);
        QVERIFY(sqlite3_get_autocommit(t->cn.handle()));

        const auto search = [&](const QString& text) {
            const QString sql = QStringLiteral("SELECT * FROM 顧客 WHERE ") + kCustomerText + QStringLiteral(" Like '%") +
                                text + QStringLiteral("%' ORDER BY 読み, 顧客更新ID");
            QStringList old;
            const QStringList now = both(sql, QStringLiteral("顧客ID"), &old);
            [&] { QCOMPARE(now, old); }();
            return now;
        };
        const QString changedBySaver = QStringLiteral("SELECT count(*) FROM 顧客 WHERE 備考 Like '保存%'");
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(search(QStringLiteral("ﾀﾅｶ変更")).size(), kBlocks);
            QCOMPARE(search(QStringLiteral("ﾀﾅｶ変更5")).first(), QStringLiteral("5"));
            QCOMPARE(QString::number(search(QStringLiteral("保存")).size()), scalar(t->cn.handle(), changedBySaver));
            // The customers the other user changed after their blocks were made are
            // marked again (searched from the table until the next open makes them).
            if (round == 0 && customers) db::refreshSearchBlocks(t->cn, kCustomers);
            QCOMPARE(db::staleSearchBlocks(t->cn, kCustomers), 0LL);
        }
        QVERIFY(scalar(t->cn.handle(), changedBySaver).toInt() > 0 || !customers);
    }

    // Without its triggers (the table dropped and made again) a text is not used.
    // A search read in pieces (in 3 parts, or on one connection) over blocks that do
    // not read as blocks, blocks lost and stale blocks: every row it finds once, the
    // rows and order of a search on one thread in one read.
    void damagedBlocksReadInPiecesListEachRowOnce_data() {
        QTest::addColumn<int>("parts");            // 0: one connection, in pieces
        QTest::addColumn<QList<int>>("changed");   // blocks with one byte changed
        QTest::addColumn<QList<int>>("lost");      // blocks missing
        QTest::addColumn<QList<int>>("stale");     // blocks whose rows were written since
        const QList<int> none;
        for (const int parts : {3, 0}) {
            const QByteArray where = parts ? " in 3 parts" : " on one connection";
            QTest::newRow("a byte of a block changed" + where) << parts << QList<int>{5} << none << none;
            QTest::newRow("bytes of blocks changed in every part" + where)
                << parts << QList<int>{1, 2, 8, 15, 19} << none << none;
            QTest::newRow("a block missing" + where) << parts << none << QList<int>{7} << none;
            QTest::newRow("a run of blocks missing" + where) << parts << none << QList<int>{9, 10, 11, 12} << none;
            QTest::newRow("the first and last blocks missing" + where) << parts << none << QList<int>{0, 19} << none;
            QTest::newRow("stale runs" + where) << parts << none << none << QList<int>{3, 4, 13, 14, 15};
            QTest::newRow("all of them" + where)
                << parts << QList<int>{2, 6, 17} << QList<int>{9, 10, 18} << QList<int>{4, 5, 13};
        }
    }
    void damagedBlocksReadInPiecesListEachRowOnce() {
        QFETCH(int, parts);
        QFETCH(QList<int>, changed);
        QFETCH(QList<int>, lost);
        QFETCH(QList<int>, stale);
        constexpr int kBlocks = 20;
        auto restore = qScopeGuard([] {
            db::internal::setScanParts(0);
            db::internal::setScanSplitMinimum(50000);
        });
        // Rowids 1 to kBlocks * 64 - 1: blocks 0 to kBlocks - 1.
        t->cn.beginTrans();
        for (int i = 1; i < kBlocks * 64; ++i)
            t->cn.execute(QStringLiteral("INSERT INTO 顧客 (顧客ID, 識別ID, 読み, 名前, 数) VALUES (?, 0, ?, ?, ?)"),
                          {i, QStringLiteral("ﾀ%1").arg(i % 97, 2, 10, QLatin1Char('0')),
                           (i % 3 ? QStringLiteral("田中") : QStringLiteral("山本")) + QString::number(i), i % 7});
        t->cn.commitTrans();
        db::makeSearchText(t->cn, kCustomers);
        sqlite3* h = t->cn.handle();
        for (const int b : stale)
            t->cn.execute(QStringLiteral("UPDATE 顧客 SET 名前 = '田村' & 顧客ID WHERE 顧客更新ID = ?"), {b * 64 + 7});
        const std::vector<testsupport::BlockRow> made = testsupport::blockRows(h, QStringLiteral("顧客"));
        QCOMPARE(int(made.size()), kBlocks);
        QCOMPARE(scalar(h, QStringLiteral("SELECT count(*) FROM __varlo_stale_顧客")), QString::number(stale.size()));
        // The blocks as made, then damaged as the row says (a search marks what it finds
        // damaged stale: each search meets the damage afresh).
        const auto damage = [&] {
            QCOMPARE(sqlite3_exec(h, "BEGIN; DELETE FROM __varlo_search_顧客", nullptr, nullptr, nullptr), SQLITE_OK);
            for (testsupport::BlockRow r : made) {
                if (lost.contains(int(r.b))) continue;
                if (changed.contains(int(r.b))) {
                    r.t[r.t.size() / 2] = char(r.t[r.t.size() / 2] ^ 0x01);
                    QVERIFY(!r.readsAsBlock());
                }
                testsupport::putBlockRow(h, QStringLiteral("顧客"), r);
            }
            QStringList kept = {QStringLiteral("-1")};
            for (const int b : stale) kept << QString::number(b);
            const QByteArray sql = QStringLiteral("DELETE FROM __varlo_stale_顧客 WHERE b NOT IN (%1); COMMIT")
                                       .arg(kept.join(QLatin1Char(',')))
                                       .toUtf8();
            QCOMPARE(sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            QCOMPARE(scalar(h, QStringLiteral("SELECT count(*) FROM __varlo_search_顧客")),
                     QString::number(kBlocks - lost.size()));
        };
        const auto keys = [&](const QString& sql, bool inPieces) {
            QStringList out;
            db::Recordset rs;
            if (inPieces && parts) rs.setSearchKeysInPieces(true);
            else if (inPieces) rs.setKeysInPieces(true);
            rs.open(sql, t->cn);
            while (!rs.eof()) {
                out << rs.field(QStringLiteral("顧客更新ID")).toString();
                rs.moveNext();
            }
            return out;
        };
        // Sorted by kept values (rows found in the blocks alone), and by another column
        // (each block's rows looked up).
        for (const QString& order : {QStringLiteral("読み, 顧客更新ID"), QStringLiteral("名前 DESC, 顧客更新ID")}) {
            const QString sql = QStringLiteral("SELECT * FROM 顧客 WHERE ") + kCustomerText +
                                QStringLiteral(" Like '%田%' ORDER BY ") + order;
            QVERIFY(usesTexts(sql));
            // One thread, one read.
            damage();
            const QStringList one = keys(sql, false);
            QVERIFY(one.size() > kBlocks * 64 / 2);
            QCOMPARE(QSet<QString>(one.begin(), one.end()).size(), one.size());
            db::internal::setSearchTextsUsed(false);
            QCOMPARE(keys(sql, false), one);
            db::internal::setSearchTextsUsed(true);
            // In pieces of one block each, several to a part.
            damage();
            db::internal::setScanParts(parts);
            db::internal::setScanSplitMinimum(parts ? 1 : 50000);
            QStringList pieces;
            {
                const testsupport::PieceTime pieceTime{std::chrono::microseconds(0)};
                pieces = keys(sql, true);
            }
            db::internal::setScanParts(0);
            db::internal::setScanSplitMinimum(50000);
            QCOMPARE(pieces.size(), one.size());
            QCOMPARE(pieces, one);
            // What it found damaged or lost is marked to be made again.
            for (const int b : changed + lost)
                QCOMPARE(scalar(h, QStringLiteral("SELECT count(*) FROM __varlo_stale_顧客 WHERE b = %1").arg(b)),
                         QStringLiteral("1"));
        }
    }

    void textsWithoutTriggersAreNotUsed() {
        QRandomGenerator r(5);
        for (int i = 0; i < 5; ++i) addCustomer(r);
        db::makeSearchText(t->cn, kCustomers);
        const QString sql = QStringLiteral("SELECT * FROM 顧客 WHERE ") + kCustomerText + QStringLiteral(" Like '%a%' ORDER BY 名前");
        QVERIFY(usesTexts(sql));
        t->cn.execute(QStringLiteral("DROP TABLE 顧客"));
        customerTable();
        t->cn.execute(QStringLiteral("INSERT INTO 顧客 (顧客ID, 識別ID, 読み, 名前) VALUES (1, 0, 'a', 'b')"));
        QVERIFY(!usesTexts(sql));
        QVERIFY(!db::hasSearchText(t->cn, kCustomers));
        QCOMPARE(rows(sql, QStringLiteral("顧客ID")), QStringList{QStringLiteral("1")});
        // Made again, it is used again.
        db::makeSearchText(t->cn, kCustomers);
        QVERIFY(usesTexts(sql));
        QCOMPARE(rows(sql, QStringLiteral("顧客ID")), QStringList{QStringLiteral("1")});
        // Other columns, or the same in another order, are read and folded as before.
        QVERIFY(!usesTexts(QStringLiteral("SELECT * FROM 顧客 WHERE (名前 & 読み & 数 & 備考) Like '%a%' ORDER BY 名前")));
        QVERIFY(!usesTexts(QStringLiteral("SELECT * FROM 顧客 WHERE (読み & 名前) Like '%a%' ORDER BY 名前")));
        // A subject's text holds its customer's name: only where the two are joined on the keys.
        db::makeSearchText(t->cn, kCases);
        const QString cases = QStringLiteral("SELECT 案件.* FROM 顧客 INNER JOIN 案件 ON %1 WHERE ") + kCaseText +
                              QStringLiteral(" Like '%a%' ORDER BY 案件.日付");
        QVERIFY(usesTexts(cases.arg(QStringLiteral("(顧客.識別ID = 案件.案件識別ID) AND (顧客.顧客ID = 案件.顧客ID)"))));
        QVERIFY(!usesTexts(cases.arg(QStringLiteral("(顧客.識別ID = 案件.案件識別ID)"))));
        QVERIFY(!usesTexts(cases.arg(QStringLiteral("(顧客.識別ID = 案件.案件識別ID) AND (顧客.顧客ID = 案件.案件ID)"))));
    }
};

VARLO_TEST(SearchTextTest)
#include "searchtext_test.moc"
