#include <QCoreApplication>
#include <QProcess>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>
#include "dbfixture.h"
#include "platform/db/connection_impl.h"
#include "platform/db/keysort.h"
#include "platform/db/openfiles.h"
#include "platform/db/recordset.h"
#include "platform/db/searchtext.h"
#include "support/timedreads.h"
#include "support/testmain.h"

using dbtest::errorKindOf;

namespace {
// The other user's save of the tests below (customer 90 read first, customer 1 last),
// in one transaction waiting for the file's lock as the program lets every user wait.
// `committing` is set once the save only waits for the lock to commit.
void saveReadings(db::Connection& cn, std::atomic<bool>* committing = nullptr) {
    cn.beginTrans();
    cn.execute(QStringLiteral("UPDATE 顧客 SET 表示名フリガナ = 'ｱ' WHERE 番号 = 90"));
    cn.execute(QStringLiteral("UPDATE 顧客 SET 表示名フリガナ = 'ﾝ' WHERE 番号 = 1"));
    if (committing) *committing = true;
    cn.commitTrans();
}
// Started as another process by that test: saves them in the file named in the
// environment, writing the line "committing" once it only has to commit and "saved"
// once it has, and exits 0 when saved.
const int saverExit = [] {
    const char* path = std::getenv("VARLO_DB_SAVER_PATH");
    if (!path) return 0;
    int code = 0;
    try {
        db::Connection cn;
        cn.open(QString::fromUtf8(path), dbtest::kPassword);
        std::atomic<bool> committing{false};
        cn.beginTrans();
        cn.execute(QStringLiteral("UPDATE 顧客 SET 表示名フリガナ = 'ｱ' WHERE 番号 = 90"));
        cn.execute(QStringLiteral("UPDATE 顧客 SET 表示名フリガナ = 'ﾝ' WHERE 番号 = 1"));
        std::fputs("committing\n", stdout);
        std::fflush(stdout);
        cn.commitTrans();
        std::fputs("saved\n", stdout);
        std::fflush(stdout);
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", e.description().toUtf8().constData());
        code = 1;
    }
    std::_Exit(code);
}();
}  // namespace

class RecordsetTest : public QObject {
    Q_OBJECT
    dbtest::TempDb* t = nullptr;

private Q_SLOTS:
    void init() {
        t = new dbtest::TempDb;
        t->cn.execute(QStringLiteral(
            "CREATE TABLE 顧客 (顧客ID COUNTER, 表示名 TEXT(50), 表示名フリガナ TEXT(50), 番号 LONG, "
            "区分 TEXT(10) DEFAULT 'A', 更新日時 DATETIME)"));
        t->cn.beginTrans();
        for (int i = 1; i <= 95; ++i)
            t->cn.execute(QStringLiteral("INSERT INTO 顧客 (表示名, 表示名フリガナ, 番号, 更新日時) VALUES (?, ?, ?, ?)"),
                          {QStringLiteral("顧客%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("ｺｷｬｸ"), i,
                           QDateTime(QDate(2024, 1, 1 + i % 28), QTime(i % 24, 5, 9))});
        t->cn.commitTrans();
    }
    void cleanup() { delete t; }

    void paging() {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM 顧客 ORDER BY 番号"), t->cn);
        QCOMPARE(rs.recordCount(), 95);
        rs.setPageSize(1);
        QCOMPARE(rs.pageCount(), 95);
        rs.setPageSize(10);
        QCOMPARE(rs.pageCount(), 10);
        rs.setAbsolutePage(10);
        QCOMPARE(rs.field(QStringLiteral("番号")).toInt(), 91);
        QCOMPARE(rs.absolutePage(), 10);
        QCOMPARE(rs.absolutePosition(), 91);
        rs.move(4);
        QCOMPARE(rs.field(QStringLiteral("番号")).toInt(), 95);
        rs.moveNext();
        QVERIFY(rs.eof());
        QCOMPARE(errorKindOf([&] { rs.field(QStringLiteral("番号")); }), db::ErrorKind::NoCurrentRow);
        QCOMPARE(errorKindOf([&] { rs.moveNext(); }), db::ErrorKind::NoCurrentRow);
        rs.moveFirst();
        rs.move(-1);
        QVERIFY(rs.bof());
        rs.setAbsolutePosition(3);
        QCOMPARE(rs.field(0).toInt(), 3);
        // The row id that makes the rows updatable is not a field.
        QCOMPARE(rs.fieldCount(), 6);
        QVERIFY(!rs.hasField(QStringLiteral("__rowid__")));
    }

    void emptyResult() {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM 顧客 WHERE 番号 > 1000"), t->cn);
        QVERIFY(rs.eof());
        QVERIFY(rs.bof());
        QCOMPARE(rs.recordCount(), 0);
        QCOMPARE(rs.pageCount(), 0);
        QString description;
        QCOMPARE(errorKindOf([&] { rs.field(QStringLiteral("表示名")); }, &description), db::ErrorKind::NoCurrentRow);
        QVERIFY(description.contains(QStringLiteral("現在のレコードがありません")));
    }

    void fieldsByFoldedName() {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT 表示名 AS 名前, 番号, 番号 + 1 AS 番号 FROM 顧客 WHERE 番号 = 7"), t->cn);
        QCOMPARE(rs.field(QStringLiteral("名前")).toString(), QStringLiteral("顧客007"));
        QCOMPARE(rs.field(QStringLiteral("番号")).toInt(), 7);  // the first of two equal names
        QCOMPARE(rs.fieldName(2), QStringLiteral("番号"));
        rs.open(QStringLiteral("顧客"), t->cn);
        QCOMPARE(rs.field(QStringLiteral("表示名ﾌﾘｶﾞﾅ")).toString(), QStringLiteral("ｺｷｬｸ"));
        QCOMPARE(errorKindOf([&] { rs.field(QStringLiteral("無い")); }), db::ErrorKind::NoSuchColumn);
    }

    void dateTimes() {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT 更新日時, Max(更新日時) AS 最新 FROM 顧客 WHERE 番号 = 3"), t->cn);
        const db::Value d = rs.field(QStringLiteral("更新日時"));
        QCOMPARE(d.type(), db::Value::Type::DateTime);
        QCOMPARE(d.toString(), QStringLiteral("2024/01/04 3:05:09"));
        QCOMPARE(rs.field(QStringLiteral("最新")).type(), db::Value::Type::DateTime);
        rs.open(QStringLiteral("SELECT Max(更新日時) AS 最新 FROM 顧客"), t->cn);
        QCOMPARE(rs.field(QStringLiteral("最新")).toString(), QStringLiteral("2024/01/28 11:05:09"));
    }

    // Read whole (no order) and read by key (ordered): the same editing.
    void updateAndAddNew_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("read whole") << QStringLiteral("SELECT 顧客ID, 表示名, 番号, 区分, 更新日時 FROM 顧客 WHERE 番号 = 5");
        QTest::newRow("read by key")
            << QStringLiteral("SELECT 顧客ID, 表示名, 番号, 区分, 更新日時 FROM 顧客 WHERE 番号 = 5 ORDER BY 表示名");
    }
    void updateAndAddNew() {
        QFETCH(QString, sql);
        db::Recordset rs;
        rs.open(sql, t->cn);
        rs.setField(QStringLiteral("番号"), QStringLiteral("0012"));
        rs.setField(QStringLiteral("更新日時"), QStringLiteral("2025/02/03 4:05:06"));
        QVERIFY(rs.editing());
        rs.update();
        QCOMPARE(rs.field(QStringLiteral("番号")).type(), db::Value::Type::Integer);
        QCOMPARE(rs.field(QStringLiteral("番号")).toInt(), 12);
        QCOMPARE(rs.field(QStringLiteral("更新日時")).toString(), QStringLiteral("2025/02/03 4:05:06"));
        QCOMPARE(dbtest::scalar(t->cn.handle(), "SELECT count(*) FROM 顧客 WHERE 番号 = 12"), QStringLiteral("2"));

        for (const char* bad : {"", "abc", "99999999999"}) {
            rs.setField(QStringLiteral("番号"), QString::fromUtf8(bad));
            QCOMPARE(errorKindOf([&] { rs.update(); }),
                     std::strlen(bad) > 3 ? db::ErrorKind::Overflow : db::ErrorKind::TypeMismatch);
            rs.cancelUpdate();
        }
        // A number beyond the column is refused naming the column and its range.
        for (const db::Value& big : {db::Value(" 99999999999"), db::Value(2147483648LL), db::Value(-2147483649LL)}) {
            rs.setField(QStringLiteral("番号"), big);
            QString said;
            QCOMPARE(errorKindOf([&] { rs.update(); }, &said), db::ErrorKind::Overflow);
            QCOMPARE(said, QStringLiteral("フィールド '番号' には -2147483648 から 2147483647 までの数値しか格納できません"
                                          "（入力は %1）。値を小さくしてください。")
                               .arg(big.toString().trimmed()));
            rs.cancelUpdate();
        }
        rs.setField(QStringLiteral("番号"), db::Value("-2147483648"));  // the range itself fits
        rs.update();
        QCOMPARE(rs.field(QStringLiteral("番号")).toInt(), INT32_MIN);
        rs.setField(QStringLiteral("番号"), db::Value(12));
        rs.update();
        QCOMPARE(rs.field(QStringLiteral("番号")).toInt(), 12);

        rs.addNew();
        rs.setField(QStringLiteral("表示名"), QStringLiteral("新規"));
        rs.update();
        QCOMPARE(rs.recordCount(), 2);
        QCOMPARE(rs.field(QStringLiteral("顧客ID")).toInt(), 96);
        QCOMPARE(rs.field(QStringLiteral("区分")).toString(), QStringLiteral("A"));
        QVERIFY(rs.field(QStringLiteral("番号")).isNull());
        QCOMPARE(t->cn.lastInsertId(), 96);

        rs.moveFirst();
        rs.deleteCurrent();
        QCOMPARE(errorKindOf([&] { rs.field(QStringLiteral("表示名")); }), db::ErrorKind::NoCurrentRow);
        rs.moveNext();
        QCOMPARE(rs.field(QStringLiteral("表示名")).toString(), QStringLiteral("新規"));
        QCOMPARE(dbtest::scalar(t->cn.handle(), "SELECT count(*) FROM 顧客"), QStringLiteral("95"));
    }

    // The record editors add through a recordset on the bare table: the add reads
    // none of the table's rows; visiting rows afterwards finds them all, the new
    // one current.
    void addOnTableReadsNoRows() {
        const long long before = db::Recordset::rowsRead();
        db::Recordset rs;
        rs.open(QStringLiteral("[顧客]"), t->cn);
        rs.addNew();
        rs.setField(QStringLiteral("表示名"), QStringLiteral("新規"));
        rs.setField(QStringLiteral("番号"), 500);
        rs.update();
        QCOMPARE(rs.field(QStringLiteral("顧客ID")).toInt(), 96);
        QCOMPARE(rs.field(QStringLiteral("区分")).toString(), QStringLiteral("A"));
        QCOMPARE(db::Recordset::rowsRead() - before, 0);
        QCOMPARE(rs.recordCount(), 96);
        QCOMPARE(rs.absolutePosition(), 96);
        QCOMPARE(rs.field(QStringLiteral("表示名")).toString(), QStringLiteral("新規"));
        rs.moveFirst();
        QCOMPARE(rs.field(QStringLiteral("番号")).toInt(), 1);
        rs.moveLast();
        QCOMPARE(rs.field(QStringLiteral("番号")).toInt(), 500);
        // An update through the table recordset reads only the rows visited.
        rs.setField(QStringLiteral("番号"), 501);
        rs.update();
        QCOMPARE(dbtest::scalar(t->cn.handle(), "SELECT count(*) FROM 顧客 WHERE 番号 = 501"), QStringLiteral("1"));
    }

    // A sorted query over tables opens with its keys and reads the rows when they are
    // visited; it gives the same rows, values and order as the same query read whole
    // (a parameter makes a query read whole).
    void byKeyAsWhole_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("parts");  // a search split among that many connections however small (0: not)
        QTest::newRow("one table") << QStringLiteral("SELECT * FROM 顧客 WHERE 番号 > %1 ORDER BY 表示名フリガナ, 番号 DESC")
                                   << 95 << 0;
        QTest::newRow("join") << QStringLiteral("SELECT 件.*, 顧客.表示名 FROM 顧客 INNER JOIN 件 ON 顧客.顧客ID = 件.顧客ID "
                                                "WHERE 件.件ID > %1 ORDER BY 件.名, 件.件ID")
                              << 150 << 0;
        QTest::newRow("left join, missing side")
            << QStringLiteral("SELECT 顧客.番号, 件.名 FROM 顧客 LEFT JOIN 件 ON 顧客.顧客ID = 件.顧客ID "
                              "WHERE 顧客.番号 > %1 ORDER BY 件.名, 顧客.番号, 件.件ID")
            << 95 - 50 + 150 << 0;
        // A search (a filter no index narrows) is sorted after the rows are found.
        QTest::newRow("search, texts folded")
            << QStringLiteral("SELECT * FROM 件 WHERE (名 & 値) Like '%' AND 件ID + 0 > %1 ORDER BY 名 DESC, 値") << 150 << 0;
        QTest::newRow("search, numbers and Null")
            << QStringLiteral("SELECT * FROM 件 WHERE 件ID + 0 > %1 ORDER BY 値 DESC, 名, 顧客ID DESC") << 150 << 0;
        QTest::newRow("search in 3 parts")
            << QStringLiteral("SELECT * FROM 件 WHERE (名 & 値) Like '%' AND 件ID + 0 > %1 ORDER BY 名 DESC, 値") << 150
            << 3;
        QTest::newRow("search in 8 parts, some without a row")
            << QStringLiteral("SELECT * FROM 件 WHERE (名 & 値) Like '%' AND 件ID + 0 > %1 "
                              "AND (件ID + 0 < 20 OR 件ID + 0 > 140) ORDER BY 名 DESC, 値") << 29 << 8;
        QTest::newRow("indexed filter in parts")
            << QStringLiteral("SELECT 件.*, 顧客.表示名 FROM 顧客 INNER JOIN 件 ON 顧客.顧客ID = 件.顧客ID "
                              "WHERE 件.件ID > %1 ORDER BY 件.名 DESC, 件.件ID")
            << 150 << 2;
        QTest::newRow("search in parts, join")
            << QStringLiteral("SELECT 件.*, 顧客.表示名 FROM 顧客 INNER JOIN 件 ON 顧客.顧客ID = 件.顧客ID "
                              "WHERE 件.件ID + 0 > %1 ORDER BY 件.名, 件.値 DESC, 件.件ID")
            << 150 << 5;
    }
    void byKeyAsWhole() {
        QFETCH(QString, sql);
        QFETCH(int, rows);
        QFETCH(int, parts);
        db::internal::setScanSplitMinimum(parts > 0 ? 1 : std::numeric_limits<long long>::max());
        db::internal::setScanParts(parts);
        auto restore = qScopeGuard([] {
            db::internal::setScanSplitMinimum(50000);
            db::internal::setScanParts(0);
        });
        t->cn.execute(QStringLiteral("CREATE TABLE 件 (件ID COUNTER, 顧客ID LONG, 名 TEXT(20), 値 DOUBLE)"));
        // Names whose folded order is not their byte order, that fold alike, that share
        // their first bytes, or are Null.
        const QStringList names = {QStringLiteral("ｶｽ"), QStringLiteral("キス"), QStringLiteral("ガス"),
                                   QStringLiteral("ｶﾞｽ"), QStringLiteral("共通の長い名前その二"),
                                   QStringLiteral("共通の長い名前その一"),
                                   QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("山田A"),
                                   QStringLiteral("山田a"), QString(), QStringLiteral("")};
        for (int i = 1; i <= 150; ++i)
            t->cn.execute(QStringLiteral("INSERT INTO 件 (顧客ID, 名, 値) VALUES (?, ?, ?)"),
                          {1 + i % 50, names[i % names.size()],
                           i % 9 == 0 ? db::Value() : db::Value(i % 5 == 0 ? double(i % 4) : (i % 4) + 0.5)});
        db::Recordset keyed, whole;
        const long long before = db::Recordset::rowsRead();
        keyed.open(sql.arg(0), t->cn);
        QCOMPARE(db::Recordset::rowsRead() - before, rows);  // the keys alone
        whole.open(sql.arg(QStringLiteral("?")), t->cn, {0});
        QCOMPARE(keyed.recordCount(), rows);
        QCOMPARE(whole.recordCount(), rows);
        QCOMPARE(keyed.fieldCount(), whole.fieldCount());
        // From the last page backwards, then every row forwards.
        keyed.setPageSize(10);
        whole.setPageSize(10);
        keyed.setAbsolutePage(keyed.pageCount());
        whole.setAbsolutePage(whole.pageCount());
        QCOMPARE(keyed.field(0), whole.field(0));
        for (keyed.moveFirst(), whole.moveFirst(); !whole.eof(); keyed.moveNext(), whole.moveNext()) {
            QVERIFY(!keyed.eof());
            for (int f = 0; f < whole.fieldCount(); ++f) {
                QCOMPARE(keyed.field(f), whole.field(f));
                QCOMPARE(keyed.fieldText(f), whole.field(f).toString());
            }
        }
        QVERIFY(keyed.eof());
    }

    // Keys read in pieces (a report's levels): each piece a read of its own, one split
    // value at a time here. Another user's save, begun while a piece is read (once the
    // parts' first pieces, which hold customer 1, are read), commits when that piece
    // ends: the read waits at the end of its piece until the other user has saved
    // (holding no lock), the parts not waiting there wait for their turn. Every row is
    // found once: the row saved before its piece was read where its new reading puts
    // it, the one saved after its piece where it was; each row shows its values.
    void keysInPiecesLetAnotherUserSave_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("parts");    // split among that many connections (0: not)
        QTest::addColumn<bool>("blocks");  // found in the search text's blocks
        QTest::addColumn<bool>("process");  // the other user saves from a process of its own
        QTest::addColumn<bool>("searchOnly");  // setSearchKeysInPieces (a window's list)
        QTest::addColumn<bool>("indexed");  // an index on 区分 narrows the search
        const QString search = QStringLiteral("SELECT * FROM 顧客 WHERE 番号 + 0 > 0 ORDER BY 表示名フリガナ, 番号");
        QTest::newRow("search") << search << 0 << false << false << false << false;
        QTest::newRow("search in 3 parts") << search << 3 << false << false << false << false;
        // SQLite's lock taken to save holds off another process's new readers only: the
        // parts, each on a connection of this process, must end their pieces together.
        QTest::newRow("search in 3 parts, another process saving") << search << 3 << false << true << false << false;
        QTest::newRow("without a filter")
            << QStringLiteral("SELECT 番号, 表示名フリガナ FROM 顧客 ORDER BY 表示名フリガナ, 番号") << 0 << false << false << false << false;
        QTest::newRow("search in blocks")
            << QStringLiteral("SELECT * FROM 顧客 WHERE (表示名フリガナ & 表示名) Like '%顧客%' ORDER BY 表示名フリガナ, 番号")
            << 0 << true << false << false << false;
        // A window's list reads only a search split in parts in pieces.
        QTest::newRow("search in 3 parts, a window's list") << search << 3 << false << false << true << false;
        QTest::newRow("search in 3 parts, a window's list, another process saving")
            << search << 3 << false << true << true << false;
        // A report's level with a parameter, over an outer join (a subject list with
        // its customers): split on the table that is in every row.
        const QString joined = QStringLiteral(
            "SELECT 顧客.*, 担当.名前 FROM 顧客 LEFT JOIN 担当 ON 顧客.番号 = 担当.番号 "
            "WHERE 顧客.区分 = ? AND 顧客.番号 + 0 > 0 ORDER BY 表示名フリガナ, 顧客.番号");
        QTest::newRow("parameter, outer join") << joined << 0 << false << false << false << false;
        QTest::newRow("parameter, outer join, in 3 parts, another process saving")
            << joined << 3 << false << true << false << false;
        QTest::newRow("parameter an index narrows, outer join, in 3 parts")
            << joined << 3 << false << false << false << true;
    }
    void keysInPiecesLetAnotherUserSave() {
        QFETCH(QString, sql);
        QFETCH(int, parts);
        QFETCH(bool, blocks);
        QFETCH(bool, process);
        QFETCH(bool, searchOnly);
        QFETCH(bool, indexed);
        db::internal::setScanSplitMinimum(parts > 0 ? 1 : std::numeric_limits<long long>::max());
        db::internal::setScanParts(parts);
        const testsupport::PieceTime pieceTime{std::chrono::microseconds(0)};
        auto restore = qScopeGuard([] {
            db::testing::setKeyRowHook({});
            db::testing::setPieceEndHook({});
            db::internal::setScanSplitMinimum(50000);
            db::internal::setScanParts(0);
        });
        for (int i = 1; i <= 95; ++i)
            t->cn.execute(QStringLiteral("UPDATE 顧客 SET 表示名フリガナ = ? WHERE 番号 = ?"),
                          {QStringLiteral("ｶ%1").arg(i, 3, 10, QLatin1Char('0')), i});
        if (blocks) {
            const db::SearchTextDef text{QStringLiteral("顧客"),
                                         {{QStringLiteral("表示名フリガナ"), {}, {}, {}}, {QStringLiteral("表示名"), {}, {}, {}}}};
            db::makeSearchText(t->cn, text);
        }
        std::vector<db::Value> params;
        if (sql.contains(QLatin1Char('?'))) {
            params.emplace_back(QStringLiteral("A"));
            t->cn.execute(QStringLiteral("CREATE TABLE 担当 (番号 LONG, 名前 TEXT(20))"));
            for (int i : {1, 50, 90})
                t->cn.execute(QStringLiteral("INSERT INTO 担当 (番号, 名前) VALUES (?, ?)"), {i, QStringLiteral("担当%1").arg(i)});
            // Customers of another kind, which the parameter leaves out.
            for (int i = 96; i <= 99; ++i)
                t->cn.execute(QStringLiteral("INSERT INTO 顧客 (表示名, 表示名フリガナ, 番号, 区分) VALUES ('他', 'ｶ', ?, 'B')"),
                              {i});
            if (indexed) t->cn.execute(QStringLiteral("CREATE INDEX 区分 ON 顧客 (区分)"));
            const auto tr = t->cn.impl()->translation(sql);
            QVERIFY(!tr->scanSplit.empty());
            QCOMPARE(!tr->scanSplitCount.empty(), indexed);
        }
        QCOMPARE(!t->cn.impl()->translation(sql)->blockSql.empty(), blocks);

        db::Connection other;
        other.open(t->path, dbtest::kPassword);
        std::thread saver;
        QString failure;
        std::atomic<int> piecesEnded{0}, keysRead{0}, keysWhenSaved{-1};
        std::atomic<bool> started{false}, committing{false}, saved{false}, waited{false};
        const auto waitFor = [](const std::atomic<bool>& flag) {
            while (!flag) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        // A piece read while the parts' first pieces are over (customer 1 was read in
        // the first; in blocks, the first block holds both): the save is begun, and the
        // read goes on once the save only waits to commit. Each key read a little
        // slowly, so that the parts' reads overlap.
        const int firstPieces = blocks ? 0 : std::max(parts, 1);
        db::testing::setKeyRowHook([&] {
            ++keysRead;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (piecesEnded < firstPieces || started.exchange(true)) return;
            if (process) {
                saver = std::thread([&] {
                    QProcess p;
                    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                    env.insert(QStringLiteral("VARLO_DB_SAVER_PATH"), t->path);
                    p.setProcessEnvironment(env);
                    p.start(QCoreApplication::applicationFilePath(), {});
                    QByteArray out;
                    const auto line = [&](const QByteArray& wanted) {
                        while (!out.contains(wanted) && p.state() != QProcess::NotRunning) {
                            p.waitForReadyRead(100);
                            out += p.readAllStandardOutput();
                        }
                        out += p.readAllStandardOutput();
                        return out.contains(wanted);
                    };
                    if (line("committing\n")) committing = true;
                    if (line("saved\n")) keysWhenSaved = keysRead.load();
                    p.waitForFinished(-1);
                    if (p.exitCode() != 0 || keysWhenSaved < 0)
                        failure = QStringLiteral("the other process did not save: ") +
                                  QString::fromUtf8(p.readAllStandardError());
                    committing = true;
                    saved = true;
                });
            } else {
                saver = std::thread([&] {
                    try {
                        saveReadings(other, &committing);
                        keysWhenSaved = keysRead.load();
                    } catch (const db::Error& e) {
                        failure = e.description();
                    }
                    committing = true;
                    saved = true;
                });
            }
            waitFor(committing);
        });
        // The first piece to end after that waits, holding no lock, until the other user
        // has saved.
        db::testing::setPieceEndHook([&] {
            ++piecesEnded;
            if (started && !waited.exchange(true)) waitFor(saved);
        });
        db::Recordset rs;
        if (searchOnly) rs.setSearchKeysInPieces(true);
        else rs.setKeysInPieces(true);
        rs.open(sql, t->cn, params);
        db::testing::setKeyRowHook({});
        db::testing::setPieceEndHook({});
        if (saver.joinable()) saver.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(waited);
        // Saved while the keys were read: the keys read after it are most of them.
        qInfo("%d pieces, %d keys read, %d of them when the other user had saved", int(piecesEnded), int(keysRead),
              int(keysWhenSaved));
        QVERIFY2(keysWhenSaved >= 0 && keysWhenSaved < keysRead / 2,
                 qPrintable(QStringLiteral("%1 of %2").arg(keysWhenSaved).arg(keysRead)));
        QList<int> expected{90};
        for (int i = 1; i <= 95; ++i)
            if (i != 90) expected << i;
        QList<int> seen;
        QStringList readings;
        for (; !rs.eof(); rs.moveNext()) {
            seen << static_cast<int>(rs.field(QStringLiteral("番号")).toInt());
            readings << rs.field(QStringLiteral("表示名フリガナ")).toString();
            if (!params.empty()) {
                const int n = seen.last();
                QCOMPARE(rs.field(QStringLiteral("名前")).toString(),
                         n == 1 || n == 50 || n == 90 ? QStringLiteral("担当%1").arg(n) : QString());
            }
        }
        QCOMPARE(seen, expected);
        QCOMPARE(readings.first(), QStringLiteral("ｱ"));
        QCOMPARE(readings[1], QStringLiteral("ﾝ"));
        QCOMPARE(readings.last(), QStringLiteral("ｶ095"));
        // Read again (nobody saving), the keys are those of one read.
        db::Recordset again, one;
        again.setKeysInPieces(true);
        again.open(sql, t->cn, params);
        one.open(sql, t->cn, params);
        QCOMPARE(again.recordCount(), one.recordCount());
        for (; !one.eof(); one.moveNext(), again.moveNext())
            QCOMPARE(again.field(QStringLiteral("番号")), one.field(QStringLiteral("番号")));
    }

    // A search inside a transaction, or on a file held exclusively, finds what its own
    // connection sees: the rows added and changed in the transaction, none deleted.
    void searchSeesItsOwnChanges_data() {
        QTest::addColumn<bool>("exclusive");
        QTest::newRow("transaction") << false;
        QTest::newRow("held exclusively, transaction") << true;
    }
    void searchSeesItsOwnChanges() {
        QFETCH(bool, exclusive);
        db::internal::setScanSplitMinimum(1);
        auto restore = qScopeGuard([] { db::internal::setScanSplitMinimum(50000); });
        if (exclusive) {
            const QString path = t->path;
            t->cn.close();
            t->cn.open(path, dbtest::kPassword, db::Connection::Mode::Exclusive);
        }
        t->cn.beginTrans();
        t->cn.execute(QStringLiteral("INSERT INTO 顧客 (表示名, 表示名フリガナ, 番号) VALUES ('新規', 'ｱｱｱ', 500)"));
        t->cn.execute(QStringLiteral("UPDATE 顧客 SET 表示名フリガナ = 'ﾝﾝﾝ' WHERE 番号 = 7"));
        t->cn.execute(QStringLiteral("DELETE FROM 顧客 WHERE 番号 = 8"));
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM 顧客 WHERE (表示名 & 番号) Like '%' ORDER BY 表示名フリガナ, 番号"), t->cn);
        QCOMPARE(rs.recordCount(), 95);
        QCOMPARE(rs.field(QStringLiteral("番号")), db::Value(500));
        rs.moveLast();
        QCOMPARE(rs.field(QStringLiteral("番号")), db::Value(7));
        t->cn.rollbackTrans();
    }

    // A page visited reads its rows (a block from it), not the rows before it; a row
    // deleted after the open reads as Null, keeps its place and says it is gone, also
    // when read again.
    void rowsReadWhenVisited() {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT 番号, 表示名 FROM 顧客 ORDER BY 番号"), t->cn);
        t->cn.execute(QStringLiteral("DELETE FROM 顧客 WHERE 番号 = 92"));
        const long long before = db::Recordset::rowsRead();
        rs.setPageSize(10);
        rs.setAbsolutePage(10);
        QCOMPARE(rs.field(0).toInt(), 91);
        QCOMPARE(db::Recordset::rowsRead() - before, 4);  // 91, 93, 94, 95
        QVERIFY(!rs.rowGone());
        rs.moveNext();
        QVERIFY(rs.field(0).isNull());
        QVERIFY(rs.fieldText(1).isEmpty());
        QVERIFY(rs.rowGone());
        rs.moveNext();
        QCOMPARE(rs.field(0).toInt(), 93);
        QVERIFY(!rs.rowGone());
        QCOMPARE(rs.recordCount(), 95);
        QCOMPARE(db::Recordset::rowsRead() - before, 4);
        rs.setColumnsRead({1});  // the rows held are dropped and read again
        rs.setAbsolutePosition(92);
        QVERIFY(rs.rowGone());
        rs.setAbsolutePosition(1);
        QVERIFY(!rs.rowGone());
        QCOMPARE(rs.field(1).toString(), QStringLiteral("顧客001"));
    }

    // A row visited reads its block of rows by key in the keys' order, which is not the
    // list's: the row asked for comes last here (the list runs backwards). Another
    // user's save begun during the block's read waits for the lock the read holds; the
    // read ends at its piece time (0 here: at once) and gives the lock back, so that
    // the save is done before the rest of the block is read: a row of the block shows
    // the saved value. Both wait for the lock as long as it takes: the order of
    // events, not a time-out, tells.
    void blockReadLetsAnotherUserSave() {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT 番号, 表示名 FROM 顧客 ORDER BY 番号 DESC"), t->cn);
        db::Connection other;
        other.open(t->path, dbtest::kPassword);
        const auto waitLong = [](void* found, int) -> int {
            if (found) static_cast<std::atomic<bool>*>(found)->store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 1;
        };
        // The other user notes when it first finds the lock taken.
        std::atomic<bool> found{false}, saved{false};
        sqlite3_busy_handler(other.handle(), waitLong, &found);
        const int readerWait = dbtest::scalar(t->cn.handle(), QStringLiteral("PRAGMA busy_timeout")).toInt();
        sqlite3_busy_handler(t->cn.handle(), waitLong, nullptr);
        std::thread saver;
        QString failure;
        int rowsRead = 0;
        const testsupport::PieceTime pieceTime{std::chrono::microseconds(0)};
        db::testing::setBlockRowHook([&] {
            if (++rowsRead > 1) return;
            saver = std::thread([&] {
                try {
                    other.beginTrans();
                    other.execute(QStringLiteral("UPDATE 顧客 SET 表示名 = '保存済' WHERE 番号 = 90"));
                    other.commitTrans();
                } catch (const db::Error& e) {
                    failure = e.description();
                }
                saved = true;
            });
            // The read goes on once the save waits for the lock it holds.
            while (!found && !saved) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        auto restore = qScopeGuard([&] {
            db::testing::setBlockRowHook({});
            if (saver.joinable()) saver.join();
            sqlite3_busy_timeout(t->cn.handle(), readerWait);
        });
        QCOMPARE(rs.field(QStringLiteral("番号")).toInt(), 95);
        saver.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(found, "the save found the lock free");
        db::testing::setBlockRowHook({});
        for (int n = 95; n >= 1; --n, rs.moveNext()) {
            QCOMPARE(rs.field(QStringLiteral("番号")).toInt(), n);
            QCOMPARE(rs.field(QStringLiteral("表示名")).toString(),
                     n == 90 ? QStringLiteral("保存済") : QStringLiteral("顧客%1").arg(n, 3, 10, QLatin1Char('0')));
        }
        QVERIFY(rs.eof());
    }

    // Reading a few columns: the rows read hold those columns' values as a full read
    // gives them and Null for the others; back to every column, each row reads whole
    // again (none kept from the narrow reading). Two columns of one name (a join) are
    // read whole, as are rows read whole at the open.
    void someColumnsRead_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<bool>("narrowed");
        QTest::newRow("table") << QStringLiteral("顧客") << QList<int>{1, 5} << true;
        QTest::newRow("query with an expression")
            << QStringLiteral("SELECT 番号, 表示名 & '様' AS 宛名, 更新日時, 区分 FROM 顧客 WHERE 番号 > 3 ORDER BY 表示名フリガナ, 番号 DESC")
            << QList<int>{1, 2} << true;
        QTest::newRow("join, two names alike")
            << QStringLiteral("SELECT 顧客.番号, 顧客.表示名, 別.番号 FROM 顧客 INNER JOIN 顧客 AS 別 ON 顧客.番号 = 別.番号 "
                              "ORDER BY 顧客.番号")
            << QList<int>{1} << false;
    }
    void someColumnsRead() {
        QFETCH(QString, sql);
        QFETCH(QList<int>, columns);
        QFETCH(bool, narrowed);
        db::Recordset full, some;
        full.openWhole(sql, t->cn);
        some.open(sql, t->cn);
        some.setColumnsRead(std::vector<int>(columns.begin(), columns.end()));
        auto compare = [&](bool all) {
            QCOMPARE(some.recordCount(), full.recordCount());
            for (full.moveFirst(), some.moveFirst(); !full.eof(); full.moveNext(), some.moveNext()) {
                for (int f = 0; f < full.fieldCount(); ++f) {
                    if (all || columns.contains(f) || !narrowed) QCOMPARE(some.field(f), full.field(f));
                    else QVERIFY(some.field(f).isNull());
                }
            }
        };
        compare(false);
        const long long narrowBytes = some.heldBytes();
        some.setColumnsRead({});
        if (narrowed) QVERIFY(some.heldBytes() == 0 && narrowBytes > 0);
        compare(true);
    }

    // Rows read by key with the query's condition, as a report's levels read them: a
    // row changed after the keys were read so that it no longer meets the WHERE reads
    // as gone, Null in every column, as a deleted one does, and stays gone when it meets
    // it again; the others read once each, with their values. Parameters of the
    // condition bind in those reads as well. A row whose join no longer holds is gone
    // in any case; without the condition (a window's list) a changed row reads with its
    // new values.
    void rowsMeetTheirConditionWhenRead_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("change");  // made after the keys were read
        QTest::addColumn<QString>("undo");
        QTest::addColumn<bool>("condition");  // setRowsMeetCondition
        QTest::addColumn<QList<int>>("gone");  // 番号 of the rows that read as gone
        const QString kind = QStringLiteral("SELECT 番号, 表示名, 区分 FROM 顧客 WHERE 区分 = 'A' ORDER BY 番号");
        const QString toB = QStringLiteral("UPDATE 顧客 SET 区分 = 'B' WHERE 番号 = 2 OR 番号 = 50 OR 番号 = 94");
        const QString toA = QStringLiteral("UPDATE 顧客 SET 区分 = 'A'");
        QTest::newRow("where") << kind << QStringList() << toB << toA << true << QList<int>{2, 50, 94};
        QTest::newRow("where, not read again") << kind << QStringList() << toB << toA << false << QList<int>{};
        QTest::newRow("parameters")
            << QStringLiteral("SELECT 番号, 表示名, 区分 FROM 顧客 WHERE 区分 = ? AND 番号 BETWEEN ? AND ? "
                              "ORDER BY 番号 DESC")
            << QStringList{QStringLiteral("A"), QStringLiteral("95"), QStringLiteral("1")} << toB << toA << true
            << QList<int>{2, 50, 94};
        const QString join = QStringLiteral("SELECT 顧客.番号, 顧客.表示名, 注文.状態 FROM 顧客 INNER JOIN 注文 ON "
                                            "顧客.番号 = 注文.番号 ");
        QTest::newRow("condition on the joined table")
            << join + QStringLiteral("WHERE 注文.状態 = '続行' ORDER BY 顧客.表示名") << QStringList()
            << QStringLiteral("UPDATE 注文 SET 状態 = '完了' WHERE 番号 = 3 OR 番号 = 51")
            << QStringLiteral("UPDATE 注文 SET 状態 = '続行'") << true << QList<int>{3, 51};
        QTest::newRow("join no longer holds")
            << join + QStringLiteral("ORDER BY 顧客.表示名") << QStringList()
            << QStringLiteral("UPDATE 注文 SET 番号 = 番号 + 1000 WHERE 番号 = 3 OR 番号 = 51")
            << QStringLiteral("UPDATE 注文 SET 番号 = 番号 - 1000 WHERE 番号 > 1000") << false << QList<int>{3, 51};
    }
    void rowsMeetTheirConditionWhenRead() {
        QFETCH(QString, sql);
        QFETCH(QStringList, params);
        QFETCH(QString, change);
        QFETCH(QString, undo);
        QFETCH(bool, condition);
        QFETCH(QList<int>, gone);
        // Every block read to its end: the rows read are a count no machine's speed changes.
        const testsupport::PieceTime pieceTime{std::chrono::hours(1)};
        t->cn.execute(QStringLiteral("CREATE TABLE 注文 (注文ID COUNTER, 番号 LONG, 状態 TEXT(10))"));
        t->cn.beginTrans();
        for (int i = 1; i <= 95; ++i)
            t->cn.execute(QStringLiteral("INSERT INTO 注文 (番号, 状態) VALUES (?, '続行')"), {i});
        t->cn.commitTrans();
        std::vector<db::Value> values;
        for (const QString& p : params) values.emplace_back(p);
        db::Recordset before;  // the rows as they were, in the list's order
        before.openWhole(sql, t->cn, values);
        QCOMPARE(before.recordCount(), 95);

        db::Recordset rs;
        rs.setKeysInPieces(true);
        rs.setRowsMeetCondition(condition);
        rs.open(sql, t->cn, values);
        QCOMPARE(rs.recordCount(), 95);
        t->cn.execute(change);
        const long long readBefore = db::Recordset::rowsRead();
        QList<int> seenGone;
        QString changedTo = QStringLiteral("B");
        const auto walk = [&] {
            seenGone.clear();
            for (rs.moveFirst(), before.moveFirst(); !rs.eof(); rs.moveNext(), before.moveNext()) {
                const int n = static_cast<int>(before.field(0).toInt());
                if (rs.rowGone()) {
                    seenGone << n;
                    for (int f = 0; f < rs.fieldCount(); ++f) QVERIFY(rs.field(f).isNull());
                    continue;
                }
                QCOMPARE(rs.field(0).toInt(), n);
                QCOMPARE(rs.field(1), before.field(1));
                if (!condition && gone.isEmpty() && QList<int>{2, 50, 94}.contains(n))
                    QCOMPARE(rs.field(2).toString(), changedTo);  // as the table holds it now
                else
                    QCOMPARE(rs.field(2), before.field(2));
            }
            std::sort(seenGone.begin(), seenGone.end());
        };
        walk();
        QCOMPARE(seenGone, gone);
        QCOMPARE(db::Recordset::rowsRead() - readBefore, 95 - gone.size());
        // Meeting the condition again, the rows dropped and read again: still gone.
        t->cn.execute(undo);
        changedTo = QStringLiteral("A");
        rs.setColumnsRead({0});
        rs.setColumnsRead({});
        walk();
        QCOMPARE(seenGone, gone);
    }

    // A row of a join read again by key is the row of its own table (the first one in
    // every row), joined as the join finds it at that read: an order moved to another
    // customer (a subject's customer corrected) reads with that customer, not as gone,
    // as a list shows it and a report prints it; the query's condition decides, on the
    // joined row as well. Where the join gives a row of its own table several times (a
    // customer with two orders), the joined rows' keys tell them apart: one whose order
    // went reads as gone, and no row reads as another's. Each row reads as a fresh read
    // after the change gives it, or as gone.
    void aJoinedRowReadsAsItsOwnRowJoinsNow_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("condition");  // setRowsMeetCondition (a report's level)
        QTest::addColumn<QString>("change");  // made after the keys were read; tab between statements
        QTest::addColumn<QList<int>>("gone"); // 注文ID of the rows that read as gone
        const QString orders = QStringLiteral("SELECT 注文.注文ID, 顧客.表示名, 顧客.区分, 注文.状態 FROM 注文 ");
        const QString inner = orders + QStringLiteral("INNER JOIN 顧客 ON 注文.番号 = 顧客.番号 ");
        const QString open = QStringLiteral("WHERE 注文.状態 = '続行' ORDER BY 注文.注文ID");
        const QString moved = QStringLiteral("UPDATE 注文 SET 番号 = 番号 + 1 WHERE 注文ID = 3 OR 注文ID = 51");
        const QString away = QStringLiteral("UPDATE 注文 SET 番号 = 番号 + 1000 WHERE 注文ID = 3 OR 注文ID = 51");
        QTest::newRow("moved to another customer") << inner + open << true << moved << QList<int>{};
        QTest::newRow("moved, a window's list") << inner + open << false << moved << QList<int>{};
        QTest::newRow("moved to no customer, outer join")
            << orders + QStringLiteral("LEFT JOIN 顧客 ON 注文.番号 = 顧客.番号 ") + open + QStringLiteral(" DESC")
            << true << away << QList<int>{};
        QTest::newRow("moved to no customer, inner join") << inner + open << true << away << QList<int>{3, 51};
        QTest::newRow("moved to a customer out of the condition")
            << inner + QStringLiteral("WHERE 顧客.区分 = 'A' ORDER BY 顧客.表示名") << true
            << QStringLiteral("UPDATE 顧客 SET 区分 = 'B' WHERE 番号 = 10\tUPDATE 注文 SET 番号 = 10 WHERE 注文ID = 3")
            << QList<int>{3, 10, 105};
        QTest::newRow("a customer's orders, one gone, one moved")
            << QStringLiteral("SELECT 注文.注文ID, 顧客.表示名, 注文.状態 FROM 顧客 INNER JOIN 注文 ON 顧客.番号 = 注文.番号 "
                              "ORDER BY 顧客.番号 DESC, 注文.注文ID")
            << true << QStringLiteral("DELETE FROM 注文 WHERE 注文ID = 5\tUPDATE 注文 SET 番号 = 8 WHERE 注文ID = 7")
            << QList<int>{5, 7};
    }
    void aJoinedRowReadsAsItsOwnRowJoinsNow() {
        QFETCH(QString, sql);
        QFETCH(bool, condition);
        QFETCH(QString, change);
        QFETCH(QList<int>, gone);
        // Every block read to its end, at a size no machine's speed changes.
        const testsupport::PieceTime pieceTime{std::chrono::hours(1)};
        // Two orders for each customer: 注文ID n and 95 + n for customer n.
        t->cn.execute(QStringLiteral("CREATE TABLE 注文 (注文ID COUNTER, 番号 LONG, 状態 TEXT(10))"));
        t->cn.beginTrans();
        for (int i = 1; i <= 190; ++i)
            t->cn.execute(QStringLiteral("INSERT INTO 注文 (番号, 状態) VALUES (?, '続行')"), {(i - 1) % 95 + 1});
        t->cn.commitTrans();
        db::Recordset before;  // the rows' 注文ID in the list's order
        before.openWhole(sql, t->cn);
        db::Recordset rs;
        rs.setKeysInPieces(true);
        rs.setRowsMeetCondition(condition);
        rs.open(sql, t->cn);
        QCOMPARE(rs.recordCount(), before.recordCount());
        for (const QString& statement : change.split(QLatin1Char('\t'))) t->cn.execute(statement);
        QHash<qint64, QList<db::Value>> now;  // a fresh read's rows by 注文ID
        db::Recordset fresh;
        fresh.openWhole(sql, t->cn);
        for (; !fresh.eof(); fresh.moveNext()) {
            QList<db::Value> values;
            for (int f = 0; f < fresh.fieldCount(); ++f) values << fresh.field(f);
            now.insert(fresh.field(0).toInt(), values);
        }
        QList<int> seenGone;
        QSet<qint64> seen;
        for (rs.moveFirst(), before.moveFirst(); !rs.eof(); rs.moveNext(), before.moveNext()) {
            const qint64 id = before.field(0).toInt();
            if (rs.rowGone()) {
                seenGone << static_cast<int>(id);
                continue;
            }
            QCOMPARE(rs.field(0).toInt(), id);
            QVERIFY2(!seen.contains(id), qPrintable(QString::number(id)));
            seen.insert(id);
            QVERIFY2(now.contains(id), qPrintable(QString::number(id)));
            for (int f = 0; f < rs.fieldCount(); ++f) QCOMPARE(rs.field(f), now[id][f]);
        }
        std::sort(seenGone.begin(), seenGone.end());
        QCOMPARE(seenGone, gone);
    }

    // A connection whose recordsets read their rows by key closes whole, the recordsets
    // still open: no statement of their reads is left to keep its file held.
    void readsByKeyLeaveNothingOpenAtClose() {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT 番号, 表示名 FROM 顧客 WHERE 区分 = 'A' ORDER BY 番号 DESC"), t->cn);
        rs.setColumnsRead({0});
        for (; !rs.eof(); rs.moveNext()) QVERIFY(!rs.rowGone());
        rs.setColumnsRead({});
        rs.moveFirst();
        QCOMPARE(rs.field(1).toString(), QStringLiteral("顧客095"));
        QCOMPARE(db::internal::HeldFile::descriptorsOf(t->path), 1);
        t->cn.close();
        QCOMPARE(db::internal::HeldFile::descriptorsOf(t->path), 0);
    }

    // Opened whole, every row is read at the open, in one pass, and stays as read: a
    // row deleted or changed afterwards, even the table dropped, changes nothing of it.
    void openWholeKeepsTheRowsAsRead_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("table") << QStringLiteral("顧客");
        QTest::newRow("query") << QStringLiteral("SELECT 番号, 表示名 FROM 顧客 WHERE 番号 > 0 ORDER BY 番号 DESC");
    }
    void openWholeKeepsTheRowsAsRead() {
        QFETCH(QString, source);
        db::Recordset rs;
        const long long before = db::Recordset::rowsRead();
        rs.openWhole(source, t->cn);
        QCOMPARE(db::Recordset::rowsRead() - before, 95);
        t->cn.execute(QStringLiteral("UPDATE 顧客 SET 表示名 = '変更後' WHERE 番号 = 50"));
        t->cn.execute(QStringLiteral("DELETE FROM 顧客 WHERE 番号 = 51"));
        t->cn.execute(QStringLiteral("DROP TABLE 顧客"));
        QCOMPARE(rs.recordCount(), 95);
        const bool descending = source.contains(QStringLiteral("DESC"));
        QStringList seen;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) seen << rs.field(QStringLiteral("表示名")).toString();
        QCOMPARE(seen.size(), 95);
        for (int n : {50, 51})
            QCOMPARE(seen.at(descending ? 95 - n : n - 1), QStringLiteral("顧客%1").arg(n, 3, 10, QLatin1Char('0')));
        QCOMPARE(db::Recordset::rowsRead() - before, 95);
    }

    // Rows announced before they are visited (what a list shows next) are read
    // together and no further; visits not announced read blocks that grow and run past
    // them. An announcement beyond the last row stops at it.
    void readAheadReadsTheRowsAnnounced() {
        t->cn.execute(QStringLiteral("CREATE TABLE 件 (件ID COUNTER, 名 TEXT(20))"));
        for (int i = 1; i <= 600; ++i) t->cn.execute(QStringLiteral("INSERT INTO 件 (名) VALUES ('%1')").arg(i % 13));
        const QString sql = QStringLiteral("SELECT * FROM 件 ORDER BY 名, 件ID");
        const auto visit = [](db::Recordset& rs, int n) {
            QStringList seen;
            for (int i = 0; i < n && !rs.eof(); ++i, rs.moveNext()) seen << rs.fieldText(0);
            return seen;
        };
        db::Recordset announced, plain;
        announced.open(sql, t->cn);
        plain.open(sql, t->cn);

        long long before = db::Recordset::rowsRead();
        announced.setAbsolutePosition(11);
        announced.readAhead(200);
        const QStringList a = visit(announced, 200);
        QCOMPARE(db::Recordset::rowsRead() - before, 200);

        before = db::Recordset::rowsRead();
        plain.setAbsolutePosition(11);
        QCOMPARE(visit(plain, 200), a);
        QVERIFY(db::Recordset::rowsRead() - before > 200);

        before = db::Recordset::rowsRead();
        announced.setAbsolutePosition(551);
        announced.readAhead(1000);
        QCOMPARE(visit(announced, 1000).size(), 50);
        QCOMPARE(db::Recordset::rowsRead() - before, 50);
    }

    // A long list walked end to end keeps no more row values than its budget; rows
    // dropped read again, right, when visited; a row edited through the recordset
    // reads as it did right after the edit once it has been dropped and visited
    // again (an expression's value too); a row deleted elsewhere reads as Null.
    void boundedWhileWalking_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("columns") << QStringLiteral("SELECT 番号, 表示名, 更新日時 FROM 顧客 ORDER BY 番号 DESC");
        QTest::newRow("with an expression")
            << QStringLiteral("SELECT 番号, 表示名, 表示名 & '様' AS 宛名, 更新日時 FROM 顧客 ORDER BY 番号 DESC");
    }
    void boundedWhileWalking() {
        QFETCH(QString, sql);
        constexpr int kRows = 6000;
        constexpr long long kBudget = 256 * 1024;
        const auto nameOf = [](int n) {
            return QStringLiteral("顧客%1").arg(n) + QString(40, QChar(u'長'));
        };
        t->cn.beginTrans();
        for (int i = 96; i <= kRows; ++i)
            t->cn.execute(QStringLiteral("INSERT INTO 顧客 (表示名, 番号, 更新日時) VALUES (?, ?, ?)"),
                          {nameOf(i), i, QDateTime(QDate(2024, 2, 1), QTime(9, 0, i % 60))});
        t->cn.commitTrans();

        db::Recordset rs;
        rs.setRowBudget(kBudget);
        rs.open(sql, t->cn);
        QCOMPARE(rs.recordCount(), kRows);
        // Edit the 10th row (番号 5991) and remember it as it reads now.
        rs.setAbsolutePosition(10);
        rs.setField(QStringLiteral("表示名"), QStringLiteral("編集後"));
        rs.update();
        QStringList edited;
        for (int f = 0; f < rs.fieldCount(); ++f) edited << rs.fieldText(f);
        QCOMPARE(edited.at(1), QStringLiteral("編集後"));
        t->cn.execute(QStringLiteral("DELETE FROM 顧客 WHERE 番号 = 5000"));

        const long long before = db::Recordset::rowsRead();
        for (int pass = 0; pass < 2; ++pass) {
            int n = kRows;
            for (rs.moveFirst(); !rs.eof(); rs.moveNext(), --n) {
                if (n == 5991) {
                    QStringList now;
                    for (int f = 0; f < rs.fieldCount(); ++f) now << rs.fieldText(f);
                    QCOMPARE(now, edited);
                } else if (n == 5000) {
                    QVERIFY(rs.field(0).isNull());
                } else {
                    QCOMPARE(rs.field(0).toInt(), n);
                    if (n > 95) QCOMPARE(rs.fieldText(1), nameOf(n));
                }
                QVERIFY2(rs.heldBytes() <= kBudget, qPrintable(QString::number(rs.heldBytes())));
            }
            QCOMPARE(n, 0);
        }
        // The second walk read the rows again: what the first read was dropped.
        QVERIFY(db::Recordset::rowsRead() - before > 3 * kRows / 2);
        // Going back to the edited row after the walks.
        rs.setAbsolutePosition(10);
        QCOMPARE(rs.field(0).toInt(), 5991);
        QCOMPARE(rs.fieldText(1), QStringLiteral("編集後"));
        QCOMPARE(rs.fieldText(rs.fieldCount() - 1), edited.last());
    }

    // Stamps as text without building a date/time: the same text Value gives.
    void stampTexts() {
        t->cn.execute(QStringLiteral("UPDATE 顧客 SET 更新日時 = #2024/03/04 00:00:00# WHERE 番号 = 1"));
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT 番号, 更新日時 FROM 顧客 WHERE 番号 = 1 OR 番号 = 2 OR 番号 = 15 ORDER BY 番号"), t->cn);
        const QStringList expected = {QStringLiteral("2024/03/04"), QStringLiteral("2024/01/03 2:05:09"),
                                      QStringLiteral("2024/01/16 15:05:09")};
        for (const QString& e : expected) {
            QCOMPARE(rs.fieldText(1), e);
            QCOMPARE(rs.field(1).toString(), e);
            rs.moveNext();
        }
    }

    // A text's stored bytes, read without making a value of them: the text field() gives,
    // whether the rows are read by key or whole; nothing for Null, a number, a date, a
    // position past the rows or a column the recordset lacks, nor while the row is edited.
    void textBytesAsStored() {
        const QString stored = QStringLiteral("ｶﾞｯｺｳ 学校 \U00020BB7\n二行目");
        t->cn.execute(QStringLiteral("UPDATE 顧客 SET 表示名 = ? WHERE 番号 = 1"), {stored});
        t->cn.execute(QStringLiteral("UPDATE 顧客 SET 表示名 = NULL WHERE 番号 = 2"));
        const QString sql = QStringLiteral("SELECT 番号, 表示名, 更新日時 FROM 顧客 WHERE 番号 <= 3 ORDER BY 番号");
        for (const bool whole : {false, true}) {
            db::Recordset rs;
            whole ? rs.openWhole(sql, t->cn) : rs.open(sql, t->cn);
            const auto text = [&](long long position, int index) {
                const auto bytes = rs.textBytesAt(position, index);
                return bytes ? QString::fromUtf8(bytes->data(), static_cast<qsizetype>(bytes->size())) : QStringLiteral("<none>");
            };
            QCOMPARE(text(1, 1), stored);
            QCOMPARE(text(3, 1), rs.fieldAt(3, 1).toString());
            QCOMPARE(text(3, 1), QStringLiteral("顧客003"));
            for (const auto& [position, index] : {std::pair{2, 1}, {1, 0}, {1, 2}, {0, 1}, {4, 1}, {1, 3}, {1, -1}})
                QCOMPARE(text(position, index), QStringLiteral("<none>"));
            rs.setAbsolutePosition(1);
            rs.setField(QStringLiteral("表示名"), QStringLiteral("編集中"));
            QCOMPARE(text(1, 1), QStringLiteral("<none>"));
            rs.cancelUpdate();
            QCOMPARE(text(1, 1), stored);
        }
    }

    void notUpdatable() {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT DISTINCT 表示名フリガナ FROM 顧客"), t->cn);
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(errorKindOf([&] { rs.setField(QStringLiteral("表示名フリガナ"), QStringLiteral("x")); }),
                 db::ErrorKind::Other);
    }
};
VARLO_TEST(RecordsetTest)
#include "recordset_test.moc"
