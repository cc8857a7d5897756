// The ends of transactions: whatever fails, a connection is never left inside a
// transaction it did not mean to keep (its later saves would never reach the file,
// and its lock would keep every other user from saving), the caller hears of a
// failed commit, and a private copy that a rollback brings back never stands in for
// the file's table.
#include <QScopeGuard>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "dbfixture.h"
#include "platform/db/internal.h"
#include "platform/db/keysort.h"
#include "platform/db/privatetables.h"
#include "platform/db/recordset.h"
#include "platform/db/searchtext.h"
#include "platform/db/transaction.h"
#include "support/timedreads.h"
#include "support/testmain.h"

using dbtest::errorKindOf;
using dbtest::kPassword;
using dbtest::scalar;

namespace {

constexpr db::ErrorKind kNoError = static_cast<db::ErrorKind>(-1);

const db::SearchTextDef kCustomers{QStringLiteral("顧客"),
                                   {{QStringLiteral("読み"), {}, {}, {}}, {QStringLiteral("名前"), {}, {}, {}}},
                                   {QStringLiteral("読み"), QStringLiteral("顧客更新ID")}};
const QString kSearch = QStringLiteral("SELECT * FROM 顧客 WHERE (読み & 名前) Like '%ｽｽﾞｷ%' ORDER BY 読み, 顧客更新ID");

// Fails the `nth` end of a transaction whose text is `sql` as a commit fails that
// cannot take its lock (the statement is not run); counts the ends it failed.
struct FailingEnd {
    int failed = 0;
    int seen = 0;
    explicit FailingEnd(const QString& sql, int nth = 1) {
        const std::string wanted = sql.toStdString();
        if (wanted.empty()) return;
        db::testing::setTransactionEndHook([this, wanted, nth](const std::string& end) {
            if (end != wanted || ++seen != nth) return SQLITE_OK;
            ++failed;
            return SQLITE_BUSY;
        });
    }
    ~FailingEnd() { db::testing::setTransactionEndHook({}); }
};

// The values of column `column` of the rows of a Jet query, in order.
QStringList rowsOf(db::Connection& cn, const QString& sql, const QString& column) {
    db::Recordset rs;
    rs.open(sql, cn);
    QStringList out;
    for (; !rs.eof(); rs.moveNext()) out << rs.field(column).toString();
    return out;
}

// What the work failing below does.
enum class Work { Commit, CommitInner, RollbackInner, TransactionObject, SelectInto, PackedInsert, RefreshBlocks };

}  // namespace

Q_DECLARE_METATYPE(Work)

class TransactionEndTest : public QObject {
    Q_OBJECT

    // The table the other user and this one save to (a row 'before'), and the customers.
    static void makeTables(dbtest::TempDb& t) {
        t.cn.execute(QStringLiteral("CREATE TABLE t (id COUNTER PRIMARY KEY, s TEXT(20))"));
        t.cn.execute(QStringLiteral("INSERT INTO t (s) VALUES ('before')"));
        t.cn.execute(QStringLiteral("CREATE TABLE 顧客 (顧客更新ID COUNTER PRIMARY KEY, 読み TEXT(50), 名前 TEXT(50))"));
    }

    // After the failure: the connection is in no transaction, another user saves,
    // and this user's next write is in the file once it is closed and opened again;
    // nothing of the failed work is there.
    void nothingLeftOpen(dbtest::TempDb& t, db::Connection& other) {
        QVERIFY(sqlite3_get_autocommit(t.cn.handle()));
        QVERIFY(!t.cn.inTransaction());
        QCOMPARE(errorKindOf([&] { other.execute(QStringLiteral("INSERT INTO t (s) VALUES ('other')")); }), kNoError);
        t.cn.execute(QStringLiteral("INSERT INTO t (s) VALUES ('saved')"));
        t.cn.close();
        t.cn.open(t.path, kPassword);
        QCOMPARE(scalar(t.cn.handle(), "SELECT group_concat(s) FROM (SELECT s FROM t ORDER BY rowid)"),
                 QStringLiteral("before,other,saved"));
        QCOMPARE(scalar(t.cn.handle(), "SELECT count(*) FROM sqlite_master WHERE name = 'copied'"), QStringLiteral("0"));
    }

private Q_SLOTS:
    // Each end of a transaction of the layer made to fail (as a commit fails while
    // another user reads): the work is undone whole and its caller gets the error.
    void aFailedEndUndoesTheWholeTransaction_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<Work>("work");
        QTest::newRow("commit") << "COMMIT" << Work::Commit;
        QTest::newRow("commit of an inner level") << "RELEASE jet_trans_1" << Work::CommitInner;
        QTest::newRow("rollback of an inner level") << "ROLLBACK TO jet_trans_1" << Work::RollbackInner;
        QTest::newRow("a transaction object's commit") << "COMMIT" << Work::TransactionObject;
        QTest::newRow("select into") << "RELEASE jet_select_into" << Work::SelectInto;
        QTest::newRow("packed insert") << "RELEASE jet_packed" << Work::PackedInsert;
        QTest::newRow("search blocks made again on open") << "COMMIT" << Work::RefreshBlocks;
    }
    void aFailedEndUndoesTheWholeTransaction() {
        QFETCH(QString, end);
        QFETCH(Work, work);
        dbtest::TempDb t;
        makeTables(t);
        t.cn.execute(QStringLiteral("CREATE TABLE packed (o LONG, r LONG, v TEXT(20))"));
        t.cn.execute(QStringLiteral("INSERT INTO 顧客 (読み, 名前) VALUES ('ｽｽﾞｷ', '鈴木')"));
        db::makeSearchText(t.cn, kCustomers);
        t.cn.execute(QStringLiteral("UPDATE 顧客 SET 名前 = '鈴木一郎'"));  // its block stale
        QCOMPARE(db::staleSearchBlocks(t.cn, kCustomers), 1LL);
        db::Connection other;
        other.open(t.path, kPassword);
        sqlite3_busy_timeout(other.handle(), 100);

        const auto lost = [&] { t.cn.execute(QStringLiteral("INSERT INTO t (s) VALUES ('lost')")); };
        FailingEnd failing(end);
        const db::ErrorKind kind = errorKindOf([&] {
            switch (work) {
            case Work::Commit:
                t.cn.beginTrans();
                lost();
                t.cn.commitTrans();
                break;
            case Work::CommitInner:
            case Work::RollbackInner:
                t.cn.beginTrans();
                lost();
                t.cn.beginTrans();
                lost();
                if (work == Work::CommitInner) t.cn.commitTrans();
                else t.cn.rollbackTrans();
                break;
            case Work::TransactionObject: {
                db::Transaction trans(t.cn);
                lost();
                trans.commit();
                break;
            }
            case Work::SelectInto:
                t.cn.execute(QStringLiteral("SELECT s INTO copied FROM t"));
                break;
            case Work::PackedInsert:
                t.cn.insertPacked({QStringLiteral("packed"), {QStringLiteral("o")}, QStringLiteral("r"),
                                   {{QStringLiteral("v")}}},
                                  QStringLiteral("SELECT id, s FROM t"));
                break;
            case Work::RefreshBlocks:
                db::refreshSearchBlocks(t.cn, kCustomers);
                break;
            }
        });
        QCOMPARE(failing.failed, 1);
        QCOMPARE(kind, db::ErrorKind::FileInUse);
        // The levels were undone with the whole: the outer level's commit is refused
        // with the failure, and ends it.
        if (work == Work::CommitInner || work == Work::RollbackInner)
            QCOMPARE(errorKindOf([&] { t.cn.commitTrans(); }), db::ErrorKind::FileInUse);
        QCOMPARE(db::staleSearchBlocks(t.cn, kCustomers), 1LL);
        QCOMPARE(scalar(t.cn.handle(), "SELECT count(*) FROM packed"), QStringLiteral("0"));
        nothingLeftOpen(t, other);
    }

    // A failure that ends the whole transaction under the caller's outer transaction:
    // a full disk (SQLite rolls the transaction back on its own), in the outer level or
    // an inner one, or an inner end that fails. Every later statement, begin and commit
    // is refused with that failure (nothing reaches the file on its own in autocommit),
    // the outer commit names it, and once the outer level is over the connection works
    // again.
    void aFailureEndingTheTransactionRefusesTheRest_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("commitOuter");  // the outer level ends with its commit, else rolled back
        for (const bool commit : {true, false}) {
            const QByteArray end = commit ? ", outer commit" : ", outer rollback";
            QTest::newRow("full disk" + end) << "full" << commit;
            QTest::newRow("full disk in an inner level" + end) << "full inner" << commit;
            QTest::newRow("commit of an inner level fails" + end) << "RELEASE jet_trans_1" << commit;
            QTest::newRow("rollback of an inner level fails" + end) << "ROLLBACK TO jet_trans_1" << commit;
        }
    }
    void aFailureEndingTheTransactionRefusesTheRest() {
        QFETCH(QString, failure);
        QFETCH(bool, commitOuter);
        dbtest::TempDb t;
        t.cn.execute(QStringLiteral("CREATE TABLE t (id COUNTER PRIMARY KEY, s MEMO)"));
        t.cn.execute(QStringLiteral("INSERT INTO t (s) VALUES ('before')"));
        sqlite3* h = t.cn.handle();
        db::Connection other;
        other.open(t.path, kPassword);
        const auto inFile = [&] { return scalar(other.handle(), "SELECT group_concat(s) FROM (SELECT s FROM t ORDER BY id)"); };
        const auto write = [&](const QString& s) { t.cn.execute(QStringLiteral("INSERT INTO t (s) VALUES (?)"), {s}); };
        QString cause;
        {
            auto trans = std::make_optional<db::Transaction>(t.cn);
            write(QStringLiteral("first"));
            if (failure.startsWith(QLatin1String("full"))) {
                const bool inner = failure.endsWith(QLatin1String("inner"));
                if (inner) t.cn.beginTrans();
                write(QStringLiteral("second"));
                // The disk full now: the file may not grow by a page.
                const QString pages = scalar(h, "PRAGMA page_count");
                QCOMPARE(scalar(h, QStringLiteral("PRAGMA max_page_count = %1").arg(pages)), pages);
                QCOMPARE(errorKindOf([&] { write(QString(20000, QLatin1Char('x'))); }, &cause), db::ErrorKind::DiskFull);
                QCOMPARE(cause, QStringLiteral("ディスクの空き容量が足りません。"));
                // SQLite rolled back the whole transaction itself.
                QVERIFY(sqlite3_get_autocommit(h));
                scalar(h, "PRAGMA max_page_count = 1000000");
                // The inner level's rollback (as a transaction object's) ends quietly.
                if (inner) QCOMPARE(errorKindOf([&] { t.cn.rollbackTrans(); }), kNoError);
            } else {
                FailingEnd failing(failure);
                t.cn.beginTrans();
                write(QStringLiteral("second"));
                QCOMPARE(errorKindOf(
                             [&] {
                                 if (failure.startsWith(QLatin1String("RELEASE"))) t.cn.commitTrans();
                                 else t.cn.rollbackTrans();
                             },
                             &cause),
                         db::ErrorKind::FileInUse);
                QCOMPARE(failing.failed, 1);
            }
            QVERIFY(!cause.isEmpty());
            // The caller's transaction is still there to end, and refuses everything.
            QVERIFY(t.cn.inTransaction());
            for (const auto& refused : std::initializer_list<std::function<void()>>{
                     [&] { write(QStringLiteral("after")); },
                     [&] { t.cn.executeNative(QStringLiteral("INSERT INTO t (s) VALUES ('after')")); },
                     [&] { t.cn.scalarNative(QStringLiteral("SELECT count(*) FROM t")); },
                     [&] { rowsOf(t.cn, QStringLiteral("SELECT * FROM t"), QStringLiteral("s")); },
                     [&] { db::Transaction inner(t.cn); }}) {
                QString said;
                QVERIFY(errorKindOf(refused, &said) != kNoError);
                QCOMPARE(said, cause);
            }
            QCOMPARE(inFile(), QStringLiteral("before"));
            if (commitOuter) {
                QString said;
                QVERIFY(errorKindOf([&] { trans->commit(); }, &said) != kNoError);
                QCOMPARE(said, cause);
            }
            trans.reset();
        }
        // Over: nothing of it reached the file, and the connection works again.
        QVERIFY(!t.cn.inTransaction());
        QVERIFY(sqlite3_get_autocommit(h));
        QCOMPARE(inFile(), QStringLiteral("before"));
        {
            db::Transaction trans(t.cn);
            write(QStringLiteral("later"));
            trans.commit();
        }
        write(QStringLiteral("last"));
        QCOMPARE(inFile(), QStringLiteral("before,later,last"));
        QCOMPARE(errorKindOf([&] { other.execute(QStringLiteral("INSERT INTO t (s) VALUES ('other')")); }), kNoError);
    }

    // Stale blocks are made again in short writes, one block each here: when the
    // commit of one of them fails, the connection is left in no transaction, the
    // blocks committed before are made, that one and the rest are still stale (none
    // taken off the list without its texts), and every search finds what folding finds.
    void aFailedCommitOfTheBlocksRemadeLeavesTheRestStale_data() {
        QTest::addColumn<int>("failing");  // the commit that fails, of the 10
        QTest::newRow("the first") << 1;
        QTest::newRow("the third") << 3;
        QTest::newRow("the last") << 10;
    }
    void aFailedCommitOfTheBlocksRemadeLeavesTheRestStale() {
        QFETCH(int, failing);
        dbtest::TempDb t;
        makeTables(t);
        // Ten blocks of customers (rowids 1 to 639).
        t.cn.beginTrans();
        for (int i = 1; i < 640; ++i)
            t.cn.execute(QStringLiteral("INSERT INTO 顧客 (読み, 名前) VALUES ('ﾀﾅｶ', ?)"), {QStringLiteral("客%1").arg(i)});
        t.cn.commitTrans();
        db::makeSearchText(t.cn, kCustomers);
        // One customer of each block renamed: every block stale.
        t.cn.executeNative(QStringLiteral("UPDATE 顧客 SET 読み = 'ｽｽﾞｷ' WHERE 顧客更新ID % 64 = 7"));
        sqlite3* h = t.cn.handle();
        const QString staleList = QStringLiteral("SELECT group_concat(b) FROM (SELECT b FROM __varlo_stale_顧客 ORDER BY b)");
        QCOMPARE(scalar(h, staleList), QStringLiteral("0,1,2,3,4,5,6,7,8,9"));
        db::Connection other;
        other.open(t.path, kPassword);
        sqlite3_busy_timeout(other.handle(), 100);

        const testsupport::PieceTime pieceTime{std::chrono::microseconds(0)};
        {
            FailingEnd failingEnd(QStringLiteral("COMMIT"), failing);
            QCOMPARE(errorKindOf([&] { db::refreshSearchBlocks(t.cn, kCustomers); }), db::ErrorKind::FileInUse);
            QCOMPARE(failingEnd.failed, 1);
        }
        QVERIFY(sqlite3_get_autocommit(h));
        QVERIFY(!t.cn.inTransaction());
        QStringList stillStale;
        for (int b = failing - 1; b < 10; ++b) stillStale << QString::number(b);
        QCOMPARE(scalar(h, staleList), stillStale.join(QLatin1Char(',')));
        // Every block is either stale or made, whole, with its texts.
        QCOMPARE(scalar(h, "SELECT count(*) FROM __varlo_search_顧客 WHERE length(t) > 8 AND b NOT IN "
                           "(SELECT b FROM __varlo_stale_顧客)"),
                 QString::number(failing - 1));
        QCOMPARE(scalar(h, "SELECT count(*) FROM __varlo_search_顧客"), QStringLiteral("10"));
        const auto bothWays = [&] {
            db::internal::setSearchTextsUsed(false);
            const QStringList folded = rowsOf(t.cn, kSearch, QStringLiteral("名前"));
            db::internal::setSearchTextsUsed(true);
            return std::pair{rowsOf(t.cn, kSearch, QStringLiteral("名前")), folded};
        };
        QStringList renamed;
        for (int i = 7; i < 640; i += 64) renamed << QStringLiteral("客%1").arg(i);
        const auto [found, folded] = bothWays();
        QCOMPARE(found, renamed);
        QCOMPARE(folded, renamed);
        nothingLeftOpen(t, other);
        // The next open makes the rest.
        db::refreshSearchBlocks(t.cn, kCustomers);
        QCOMPARE(scalar(t.cn.handle(), staleList), QStringLiteral("NULL"));
        QCOMPARE(rowsOf(t.cn, kSearch, QStringLiteral("名前")), renamed);
    }

    // A search that finds blocks of search texts damaged marks them stale, in a write
    // of its own: when that write cannot be made at once (another user reads), or its
    // end fails, the search still finds the rows and leaves its connection in no
    // transaction, and a later search marks them.
    void aSearchThatCannotMarkItsBlocksLeavesNoTransaction_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("otherReads");
        QTest::addColumn<bool>("marked");
        QTest::newRow("another user reads meanwhile") << QString() << true << false;
        QTest::newRow("the mark cannot be kept") << "RELEASE varlo_mark_stale" << false << false;
        QTest::newRow("the search's read cannot be ended") << "COMMIT" << false << true;
    }
    void aSearchThatCannotMarkItsBlocksLeavesNoTransaction() {
        QFETCH(QString, end);
        QFETCH(bool, otherReads);
        QFETCH(bool, marked);
        dbtest::TempDb t;
        makeTables(t);
        // Rows over two blocks, one of them found.
        t.cn.beginTrans();
        for (int i = 1; i <= 100; ++i)
            t.cn.execute(QStringLiteral("INSERT INTO 顧客 (読み, 名前) VALUES (?, ?)"),
                         {i == 70 ? QStringLiteral("ｽｽﾞｷ") : QStringLiteral("ﾀﾅｶ"), QStringLiteral("客%1").arg(i)});
        t.cn.commitTrans();
        db::makeSearchText(t.cn, kCustomers);
        sqlite3* h = t.cn.handle();
        QCOMPARE(sqlite3_exec(h, "UPDATE __varlo_search_顧客 SET t = x'05'", nullptr, nullptr, nullptr), SQLITE_OK);
        const QString stale = QStringLiteral("SELECT count(*) FROM __varlo_stale_顧客");
        QCOMPARE(scalar(h, stale), QStringLiteral("0"));

        db::Connection other;
        other.open(t.path, kPassword);
        sqlite3_busy_timeout(other.handle(), 100);
        sqlite3_stmt* reading = nullptr;
        if (otherReads) {
            // A long list read of the other user's, under way.
            QCOMPARE(sqlite3_prepare_v2(other.handle(), "SELECT * FROM t", -1, &reading, nullptr), SQLITE_OK);
            QCOMPARE(sqlite3_step(reading), SQLITE_ROW);
        }
        {
            FailingEnd failing(end);
            QCOMPARE(rowsOf(t.cn, kSearch, QStringLiteral("名前")), QStringList{QStringLiteral("客70")});
            QCOMPARE(failing.failed, end.isEmpty() ? 0 : 1);
        }
        QVERIFY(sqlite3_get_autocommit(h));
        QCOMPARE(scalar(h, stale), marked ? QStringLiteral("2") : QStringLiteral("0"));
        sqlite3_finalize(reading);
        nothingLeftOpen(t, other);
        // With nobody reading, the next search marks them.
        QCOMPARE(rowsOf(t.cn, kSearch, QStringLiteral("名前")), QStringList{QStringLiteral("客70")});
        QCOMPARE(scalar(t.cn.handle(), stale), QStringLiteral("2"));
        QVERIFY(sqlite3_get_autocommit(t.cn.handle()));
    }

    // A private copy's drop, or its putting aside while a statement steps, undone by
    // a rollback: the copy is gone again by the next statement, and the file's table
    // is what that statement reads.
    void aPrivateCopyARollbackBringsBackIsDropped_data() {
        QTest::addColumn<bool>("stepping");  // a statement of the connection steps as the copy's work ends
        QTest::addColumn<bool>("endsInside");  // the work ends inside the transaction (else before it)
        QTest::addColumn<int>("levels");  // transactions begun; the innermost is rolled back
        QTest::newRow("put aside, dropped in a transaction rolled back") << true << false << 1;
        QTest::newRow("dropped in a transaction rolled back") << false << true << 1;
        QTest::newRow("put aside in a transaction rolled back") << true << true << 1;
        QTest::newRow("dropped in an inner level rolled back") << false << true << 2;
        QTest::newRow("put aside, dropped in an inner level rolled back") << true << false << 2;
    }
    void aPrivateCopyARollbackBringsBackIsDropped() {
        QFETCH(bool, stepping);
        QFETCH(bool, endsInside);
        QFETCH(int, levels);
        dbtest::TempDb t;
        t.cn.execute(QStringLiteral("CREATE TABLE [2印刷項目] (上部連結 LONG, 印刷項目1 TEXT(255))"));
        t.cn.execute(QStringLiteral("INSERT INTO ２印刷項目 (上部連結, 印刷項目1) VALUES (1, 'ファイルの行')"));
        t.cn.execute(QStringLiteral("CREATE TABLE 客 (n LONG)"));
        for (int i = 0; i < 3; ++i) t.cn.execute(QStringLiteral("INSERT INTO 客 (n) VALUES (?)"), {i});
        const QString read = QStringLiteral("SELECT 印刷項目1 FROM ２印刷項目 ORDER BY 上部連結");
        const QString column = QStringLiteral("印刷項目1");
        const auto copies = [&] {
            return scalar(t.cn.handle(), "SELECT count(*) FROM temp.sqlite_master WHERE type = 'table'");
        };
        const auto begin = [&] {
            for (int i = 0; i < levels; ++i) t.cn.beginTrans();
        };

        auto work = std::make_unique<db::PrivateTables>(t.cn, QStringList{QStringLiteral("２印刷項目")},
                                                        QStringList{QStringLiteral("２印刷項目")});
        t.cn.execute(QStringLiteral("INSERT INTO ２印刷項目 (上部連結, 印刷項目1) VALUES (2, '印刷の行')"));
        QCOMPARE(rowsOf(t.cn, read, column), (QStringList{QStringLiteral("ファイルの行"), QStringLiteral("印刷の行")}));
        if (endsInside) begin();
        sqlite3_stmt* st = nullptr;
        if (stepping) {
            QCOMPARE(sqlite3_prepare_v2(t.cn.handle(), "SELECT n FROM 客", -1, &st, nullptr), SQLITE_OK);
            QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        }
        work.reset();
        sqlite3_finalize(st);
        if (!endsInside) {
            begin();
            // The transaction's first statement drops the copy put aside.
            t.cn.execute(QStringLiteral("INSERT INTO 客 (n) VALUES (9)"));
            QCOMPARE(copies(), QStringLiteral("0"));
        }
        t.cn.rollbackTrans();
        QCOMPARE(rowsOf(t.cn, read, column), QStringList{QStringLiteral("ファイルの行")});
        QCOMPARE(copies(), QStringLiteral("0"));
        QCOMPARE(t.cn.tableNames(), (QStringList{QStringLiteral("2印刷項目"), QStringLiteral("客")}));
        // Writes go to the file's table.
        t.cn.execute(QStringLiteral("INSERT INTO ２印刷項目 (上部連結, 印刷項目1) VALUES (3, 'あとの行')"));
        if (levels > 1) t.cn.commitTrans();
        QVERIFY(sqlite3_get_autocommit(t.cn.handle()));
        QCOMPARE(rowsOf(t.cn, read, column), (QStringList{QStringLiteral("ファイルの行"), QStringLiteral("あとの行")}));
        QCOMPARE(copies(), QStringLiteral("0"));
        db::Connection other;
        other.open(t.path, kPassword);
        QCOMPARE(scalar(other.handle(), "SELECT group_concat(印刷項目1) FROM [2印刷項目]"),
                 QStringLiteral("ファイルの行,あとの行"));
    }
};

VARLO_TEST(TransactionEndTest)
#include "transactions_test.moc"
