// Merging one data file into another: customer and repair side, conversion
// numbers, order shifts, parents found again, and a failure that writes nothing.
#include <QDateTime>
#include <map>
#include <sqlite3.h>

#include "conversion/merge.h"
#include "conversiontest.h"
#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "support/fixture.h"
#include "support/testmain.h"

using namespace conversiontest;

namespace {

// A fixed time rather than the clock, so the stored rows are the same on each run and can be
// compared as text.
const QDateTime kStamp(QDate(2020, 5, 6), QTime(7, 8, 9));

// Two data files with a connection to each. Members are destroyed in reverse order, so the
// connections go before the folder that holds their files; keep the folder first.
struct Files {
    testsupport::ProgramFolder folder;
    QString a, b;
    db::Connection ca, cb;
};

// A: 3 customers, 4 subjects with logs, a delivery with its lease, 2 free-item
// names with contents, 1 saved search. B: 2 customers, 1 subject, its own free
// item at 順位 5 and saved search at 順位 3.
void fillCustomer(Files& f) {
    // Both connections stay open after filling. A merge names A by its path while ca still has it
    // open, and ca is read again afterwards to compare rows and hashes.
    f.a = f.folder.addDataFile(testsupport::DataKind::Customer, QStringLiteral("店A"));
    f.b = f.folder.addDataFile(testsupport::DataKind::Customer, QStringLiteral("店B"));
    f.ca.open(f.a, core::databasePassword());
    f.cb.open(f.b, core::databasePassword());
    const QStringList user{QStringLiteral("ユーザーID"), QStringLiteral("表示名"), QStringLiteral("備考"),
                           QStringLiteral("更新日時")};
    // The three 備考 values are a text with both kinds of quotes and a line break, a null and an
    // empty string, so a merge that rebuilt texts into SQL carelessly would show up when the rows
    // are compared.
    put(f.ca, QStringLiteral("ユーザー"), user, {1, "山田", "「引用」, 'quote'\r\n二行目", db::Value(kStamp)});
    put(f.ca, QStringLiteral("ユーザー"), user, {2, "佐藤", db::Value(), db::Value(kStamp)});
    put(f.ca, QStringLiteral("ユーザー"), user, {3, "鈴木", "", db::Value(kStamp)});
    const QStringList subject{QStringLiteral("件名ID"), QStringLiteral("ユーザーID"), QStringLiteral("件名"),
                              QStringLiteral("更新日時")};
    const QStringList log{QStringLiteral("ログID"), QStringLiteral("件名ID"), QStringLiteral("ユーザーID"),
                          QStringLiteral("Rログ"), QStringLiteral("更新日時")};
    // Subject s belongs to customer owner[s - 1]: 1 and 2 to customer 1, 3 to customer 2, 4 to
    // customer 3. Each log has its subject's number, so the joins after the merge must find four
    // pairs.
    const int owner[4] = {1, 1, 2, 3};
    for (int s = 1; s <= 4; ++s) {
        put(f.ca, QStringLiteral("件名"), subject, {s, owner[s - 1], QStringLiteral("件名%1").arg(s), db::Value(kStamp)});
        put(f.ca, QStringLiteral("ログ"), log, {s, s, owner[s - 1], QStringLiteral("ログ%1").arg(s), db::Value(kStamp)});
    }
    // Delivery 1 belongs to customer 2, and the lease below names both, giving one pair for the
    // lease join.
    put(f.ca, QStringLiteral("納品リスト"), {QStringLiteral("納品ID"), QStringLiteral("ユーザーID"), QStringLiteral("定価")},
        {1, 2, 12345});
    put(f.ca, QStringLiteral("リースリスト"), {QStringLiteral("リースID"), QStringLiteral("納品ID"), QStringLiteral("ユーザーID")},
        {1, 1, 2});
    const QStringList item{QStringLiteral("項目ID"), QStringLiteral("項目名"), QStringLiteral("順位")};
    put(f.ca, QStringLiteral("自由項目名"), item, {1, "色", 1});
    put(f.ca, QStringLiteral("自由項目名"), item, {2, "型", 2});
    const QStringList content{QStringLiteral("ユーザーID"), QStringLiteral("項目ID"), QStringLiteral("項目内容")};
    // This row has user ID 0, which no customer in the file has. It must still be merged: the
    // content count of 3 in customerMergeTwice includes it, since that join goes by item and not
    // by customer.
    put(f.ca, QStringLiteral("項目内容"), content, {0, 1, ""});
    put(f.ca, QStringLiteral("項目内容"), content, {1, 1, "赤"});
    put(f.ca, QStringLiteral("項目内容"), content, {3, 2, "大"});
    const QStringList search{QStringLiteral("カスタム検索ID"), QStringLiteral("種別"), QStringLiteral("文字列"),
                             QStringLiteral("順位")};
    put(f.ca, QStringLiteral("カスタム検索"), search, {1, 1, "山%", 1});

    // B's customers use the numbers 1 and 2 that A uses too. After a merge only the origin number
    // tells them apart: 0 for B's own, 1 for A's.
    put(f.cb, QStringLiteral("ユーザー"), user, {1, "B一", db::Value(), db::Value(kStamp)});
    put(f.cb, QStringLiteral("ユーザー"), user, {2, "B二", db::Value(), db::Value(kStamp)});
    put(f.cb, QStringLiteral("件名"), subject, {1, 1, "B件名", db::Value(kStamp)});
    // One item at 順位 5 shows that merged items go after the highest 順位 and not after the row
    // count: A's 1 and 2 must become 6 and 7, not 2 and 3.
    put(f.cb, QStringLiteral("自由項目名"), item, {9, "B項目", 5});
    put(f.cb, QStringLiteral("カスタム検索"), search, {4, 1, "B%", 3});
}

// With n = 0 the list is empty, which refusedOrEmptyMergesWriteNothing uses to tick nothing.
std::vector<bool> all(size_t n) { return std::vector<bool>(n, true); }

// Builds a request with the first `boxes` tables ticked. The number 7 and the name 店A are fixed
// whatever the path, and customerMergeTwice expects to read them back from コンバート情報; a caller that
// needs another name sets it afterwards.
conversion::MergeRequest request(const QString& source, size_t boxes) {
    conversion::MergeRequest r;
    r.sourcePath = source;
    r.password = core::databasePassword();
    r.sourceNo = 7;
    r.sourceName = QStringLiteral("店A");
    r.ticked = all(boxes);
    return r;
}

// The tables one side's chain test fills: the parent with its name column and the
// child that names it by business number and carries its origin number.
struct ChainSide {
    testsupport::DataKind kind;
    // A pointer to the function that returns the merge side, so that it is called only when the
    // test needs it.
    const conversion::MergeSide& (*side)();
    // These point at string literals, which live as long as the program, so returning the struct
    // by value is fine. The child names its parent in a column called the same as parentId, so
    // there is no separate field for it.
    const char *parent, *parentId, *parentOrigin, *name, *child, *childId, *childOrigin, *childText;
};

// The initializers go by position and most are plain strings, so swapping two still compiles. Keep
// them in the order of the fields: parent, its ID, its origin number, its name, then the child's
// four.
ChainSide chainSide(bool customer) {
    if (customer)
        return {testsupport::DataKind::Customer, &conversion::customerMerge, "ユーザー", "ユーザーID", "ユーザー識別ID",
                "表示名", "件名", "件名ID", "件名識別ID", "件名"};
    return {testsupport::DataKind::Repair, &conversion::repairMerge, "修理", "修理ID", "修理識別ID", "お客様名",
            "修理ログ", "修理ログID", "修理ログ識別ID", "ログ"};
}

}  // namespace

// Each test builds its own files in a temporary folder, so the tests do not depend on their order.
// They share one pattern: fill the files, call mergeDataFile with the destination's open
// connection and the source's path, then read the destination back through SQL. Where a file must
// stay as it was, its hash is taken just before the merge and compared after it.
class MergeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Merges the same A into B twice. The second run must add A's records again under number 2
    // instead of matching them with those of the first.
    void customerMergeTwice() {
        Files f;
        QVERIFY2(f.folder.isValid(), qPrintable(f.folder.errorString()));
        fillCustomer(f);
        const QByteArray aBefore = fileHash(f.ca);
        const auto& side = conversion::customerMerge();
        QStringList captions;
        auto r = request(f.a, side.tables.size());
        // The callback writes to captions by reference, and r is used for the second merge too, so
        // captions must stay in scope until then.
        r.progress = [&](const QString& c) { captions << c; };

        auto res = conversion::mergeDataFile(side, f.cb, r);
        QVERIFY2(res.ok, qPrintable(res.message));
        QCOMPARE(res.conversionNo, 1);
        // value(0) gives an empty string if no caption came, so the test fails with a comparison
        // instead of stopping on a bad index.
        QCOMPARE(captions.value(0), QStringLiteral("顧客情報をコンバート中"));
        QVERIFY(captions.contains(QStringLiteral("予定情報をコンバート中")));
        // B's 2 customers and A's 3 make 5; in the next line B's 1 subject and A's 4 also make 5.
        QCOMPARE(count(f.cb, "SELECT count(*) FROM [ユーザー]"), 5);
        QCOMPARE(count(f.cb, "SELECT count(*) FROM [件名]"), 5);
        // Business IDs kept, origin numbers raised by 1; texts arrive as stored.
        QCOMPARE(rows(f.cb, "SELECT [ユーザーID], [ユーザー識別ID], [表示名], [備考], [更新日時] FROM [ユーザー] "
                            "WHERE [ユーザー識別ID] = 1 ORDER BY [ユーザーID]"),
                 rows(f.ca, "SELECT [ユーザーID], [ユーザー識別ID] + 1, [表示名], [備考], [更新日時] FROM [ユーザー] "
                            "ORDER BY [ユーザーID]"));
        // Free-item names and saved searches follow B's own.
        QCOMPARE(rows(f.cb, "SELECT [項目名], [順位], [項目識別ID] FROM [自由項目名] ORDER BY [順位]"),
                 QStringList({"B項目|5|0", "色|6|1", "型|7|1"}));
        // A's search had 順位 1 and B's highest is 3, so it lands at 4.
        QCOMPARE(rows(f.cb, "SELECT [文字列], [順位] FROM [カスタム検索] ORDER BY [順位]"), QStringList({"B%|3", "山%|4"}));
        // Every merged child finds its merged parent.
        QCOMPARE(count(f.cb, "SELECT count(*) FROM [件名] k JOIN [ユーザー] u ON u.[ユーザーID] = k.[ユーザーID] "
                             "AND u.[ユーザー識別ID] = k.[件名識別ID] WHERE k.[件名識別ID] = 1"), 4);
        // The log's origin number must rise by the same amount as its subject's, or the pair would
        // no longer join.
        QCOMPARE(count(f.cb, "SELECT count(*) FROM [ログ] l JOIN [件名] k ON k.[件名ID] = l.[件名ID] "
                             "AND k.[件名識別ID] = l.[ログ識別ID] WHERE l.[ログ識別ID] = 1"), 4);
        QCOMPARE(count(f.cb, "SELECT count(*) FROM [リースリスト] r JOIN [納品リスト] d ON d.[納品ID] = r.[納品ID] "
                             "AND d.[納品識別ID] = r.[リース識別ID] WHERE r.[リース識別ID] = 1"), 1);
        // A content row carries two origin numbers, its own, which matches the item's, and the
        // customer's. Both must be 1, and all three rows must qualify, the one for user ID 0 among
        // them.
        QCOMPARE(count(f.cb, "SELECT count(*) FROM [項目内容] c JOIN [自由項目名] i ON i.[項目ID] = c.[項目ID] "
                             "AND i.[項目識別ID] = c.[内容識別ID] WHERE c.[内容識別ID] = 1 AND c.[ユーザー識別ID] = 1"), 3);
        // Numbering: the customer side records the largest row ID.
        QCOMPARE(count(f.cb, "SELECT [ユーザー] FROM [最新発番] WHERE [発番ID] = 1"),
                 count(f.cb, "SELECT max([ユーザー更新ID]) FROM [ユーザー]"));
        QCOMPARE(rows(f.cb, "SELECT [コンバート後識別ID], [コンバート元データNo], [コンバート元データ名] FROM [コンバート情報]"),
                 QStringList({"1|7|店A"}));
        // The source is only read: its hash is the one taken before the merge.
        QCOMPARE(fileHash(f.ca), aBefore);

        // B now holds A's records under number 1, so this run must take 2.
        res = conversion::mergeDataFile(side, f.cb, r);
        QVERIFY2(res.ok, qPrintable(res.message));
        QCOMPARE(res.conversionNo, 2);
        QCOMPARE(count(f.cb, "SELECT count(*) FROM [ユーザー] WHERE [ユーザー識別ID] = 2"), 3);
        // The highest 順位 is now 7 from the first run, so A's 1 and 2 become 8 and 9.
        QCOMPARE(rows(f.cb, "SELECT [順位] FROM [自由項目名] ORDER BY [順位]"), QStringList({"5", "6", "7", "8", "9"}));
        QCOMPARE(count(f.cb, "SELECT count(*) FROM [コンバート情報]"), 2);
        QCOMPARE(fileHash(f.ca), aBefore);
    }

    // A trigger in the destination makes the insert into ログ fail. A has four logs, so the trigger
    // is sure to fire, and whatever the merge wrote to other tables before that must be taken
    // back.
    void failureMidwayWritesNothing() {
        Files f;
        QVERIFY2(f.folder.isValid(), qPrintable(f.folder.errorString()));
        fillCustomer(f);
        // The destination's log table refuses every row.
        QCOMPARE(sqlite3_exec(f.cb.handle(),
                              "CREATE TRIGGER refuse BEFORE INSERT ON [ログ] BEGIN SELECT RAISE(ABORT, '拒否'); END",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // Taken after the trigger is created, since the trigger is itself a change to the file.
        const QByteArray before = fileHash(f.cb);
        const auto res = conversion::mergeDataFile(conversion::customerMerge(), f.cb,
                                                   request(f.a, conversion::customerMerge().tables.size()));
        QVERIFY(!res.ok);
        QCOMPARE(res.failedTable, QStringLiteral("ログ"));
        // The message must name the table in 「」 and pass on SQLite's own text, here the word the
        // trigger raised.
        QVERIFY2(res.message.contains(QStringLiteral("「ログ」")) && res.message.contains(QStringLiteral("拒否")),
                 qPrintable(res.message));
        QCOMPARE(fileHash(f.cb), before);
        // The connection is usable again, with the source detached.
        QCOMPARE(count(f.cb, "SELECT count(*) FROM pragma_database_list"), 1);
    }

    // Three merges run against one starting hash, compared once at the end, so a write by any of
    // them fails the test.
    void refusedOrEmptyMergesWriteNothing() {
        Files f;
        QVERIFY2(f.folder.isValid(), qPrintable(f.folder.errorString()));
        fillCustomer(f);
        const QByteArray before = fileHash(f.cb);
        const auto& side = conversion::customerMerge();

        // The source path is the very file that cb has open.
        auto same = conversion::mergeDataFile(side, f.cb, request(f.b, side.tables.size()));
        QVERIFY(!same.ok);
        QCOMPARE(same.message, QStringLiteral("同じデータにコンバートできません。"));

        auto wrong = request(f.a, side.tables.size());
        // Putting text in front of the real password makes it differ whatever the real one is.
        wrong.password = QStringLiteral("違う") + wrong.password;
        QVERIFY(!conversion::mergeDataFile(side, f.cb, wrong).ok);

        // Nothing ticked counts as success and writes nothing, not even a conversion number. That
        // differs from emptyMergeRecordsItsNumber, where tables are ticked but hold no rows.
        auto none = request(f.a, 0);
        QVERIFY(conversion::mergeDataFile(side, f.cb, none).ok);
        QCOMPARE(fileHash(f.cb), before);
    }

    // A into B, B into C, D into C: A's and D's record 1 reach C through different
    // paths, and must stay two records, each with its own child.
    void chainedMergesKeepRecordsApart_data() {
        QTest::addColumn<bool>("customer");
        QTest::newRow("customer") << true;
        QTest::newRow("repair") << false;
    }
    void chainedMergesKeepRecordsApart() {
        QFETCH(bool, customer);
        const ChainSide cs = chainSide(customer);
        testsupport::ProgramFolder folder;
        QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
        std::map<QString, QString> path;
        for (const char* name : {"A", "B", "C", "D"}) path[name] = folder.addDataFile(cs.kind, name);
        // A and D get a parent and a child with the same number 1, while B and C start empty. Only
        // the origin number can keep the two pairs apart once both are in C.
        for (const char* name : {"A", "D"}) {
            db::Connection cn;
            cn.open(path[name], core::databasePassword());
            const QString who = QString::fromUtf8(name);
            put(cn, cs.parent, {cs.parentId, cs.name}, {1, who + "の客"});
            put(cn, cs.child, {cs.childId, cs.parentId, cs.childText}, {1, 1, who + "の記録"});
        }
        const conversion::MergeSide& side = cs.side();
        // Opens the destination anew for each merge and returns the conversion number as text, or
        // the message on failure, so a failed comparison prints the reason.
        auto merge = [&](const char* from, const char* to) {
            db::Connection cn;
            cn.open(path[to], core::databasePassword());
            auto r = request(path[from], side.tables.size());
            r.sourceName = QString::fromUtf8(from);
            const auto res = conversion::mergeDataFile(side, cn, r);
            return res.ok ? QString::number(res.conversionNo) : res.message;
        };
        QCOMPARE(merge("A", "B"), QStringLiteral("1"));
        // C has had no merge, so the number is 1, but A's record already has origin 1 in B and
        // arrives as 1 + 1 = 2.
        QCOMPARE(merge("B", "C"), QStringLiteral("1"));
        // C's records already carry origin number 2 (A's via B): D's must go above.
        QCOMPARE(merge("D", "C"), QStringLiteral("3"));

        db::Connection c;
        c.open(path["C"], core::databasePassword());
        // %6 is used on both sides of the join because parent and child name that column alike. If
        // both pairs had the same origin number, each parent would match both children and four
        // rows would come back instead of two.
        QCOMPARE(rows(c, QStringLiteral("SELECT p.[%1], p.[%2], k.[%3] FROM [%4] p JOIN [%5] k ON k.[%6] = p.[%6] "
                                        "AND k.[%7] = p.[%2] ORDER BY p.[%1]")
                             .arg(cs.name, cs.parentOrigin, cs.childText, cs.parent, cs.child, cs.parentId, cs.childOrigin)),
                 QStringList({"Aの客|2|Aの記録", "Dの客|3|Dの記録"}));
        // C records its own merges only, so A into B has no row here, and the 2 that was skipped
        // does not appear.
        QCOMPARE(rows(c, "SELECT [コンバート後識別ID] FROM [コンバート情報] ORDER BY 1"), QStringList({"1", "3"}));
    }

    // A destination at the previous schema is brought to the current one inside the
    // merge; a source at the previous schema is refused before anything is written.
    void previousSchemaVersion() {
        testsupport::ProgramFolder folder;
        QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
        const QString current = folder.addDataFile(testsupport::DataKind::Customer, QStringLiteral("新"));
        // The last argument asks for a file at the previous schema.
        const QString old = folder.addDataFile(testsupport::DataKind::Customer, QStringLiteral("旧"), true);
        const QString oldSource = folder.addDataFile(testsupport::DataKind::Customer, QStringLiteral("旧元"), true);
        db::Connection cn, co;
        cn.open(current, core::databasePassword());
        co.open(old, core::databasePassword());
        // This file is the destination of the first merge, which is refused, and the source of the
        // later ones. Its rows must therefore come through the refusal unchanged.
        put(cn, QStringLiteral("ユーザー"), {QStringLiteral("ユーザーID")}, {1});
        put(cn, QStringLiteral("件名"), {QStringLiteral("件名ID"), QStringLiteral("ユーザーID"), QStringLiteral("予定日")},
            {1, 1, "2026/12/14"});
        const auto& side = conversion::customerMerge();

        const QByteArray before = fileHash(cn);
        const auto refused = conversion::mergeDataFile(side, cn, request(oldSource, side.tables.size()));
        QVERIFY(!refused.ok);
        QVERIFY2(refused.message.contains(QStringLiteral("古い形式")), qPrintable(refused.message));
        QCOMPARE(fileHash(cn), before);

        // A destination of a version this program does not know is refused, unchanged.
        co.execute(QStringLiteral("UPDATE [バージョン情報] SET [バージョン] = '9.9.9' WHERE [No] = 1"));
        // Taken after the version was altered, so the hash covers the file as the merge finds it.
        const QByteArray unknownBefore = fileHash(co);
        const auto unknown = conversion::mergeDataFile(side, co, request(current, side.tables.size()));
        QVERIFY(!unknown.ok);
        QVERIFY2(unknown.message.contains(QStringLiteral("コンバート先のデータの形式（9.9.9）")), qPrintable(unknown.message));
        QCOMPARE(fileHash(co), unknownBefore);
        // Puts back the previous schema's version, so the last merge meets a file it can bring up
        // to date.
        co.execute(QStringLiteral("UPDATE [バージョン情報] SET [バージョン] = '3.0.0' WHERE [No] = 1"));

        const auto res = conversion::mergeDataFile(side, co, request(current, side.tables.size()));
        QVERIFY2(res.ok, qPrintable(res.message));
        // The version goes from 3.0.0 to 3.1.1 within the merge, and the subject written at the
        // current schema arrives with its 予定日 and origin number 1.
        QCOMPARE(rows(co, "SELECT [バージョン] FROM [バージョン情報] WHERE [No] = 1"), QStringList({"3.1.1"}));
        QCOMPARE(rows(co, "SELECT [件名ID], [件名識別ID], [予定日] FROM [件名]"),
                 QStringList({"1|1|2026/12/14"}));
    }

    // A merge whose ticked tables are all empty still records its number.
    void emptyMergeRecordsItsNumber() {
        // fillCustomer is not called and ca is never opened; the merge needs only the source's
        // path.
        Files f;
        QVERIFY2(f.folder.isValid(), qPrintable(f.folder.errorString()));
        f.a = f.folder.addDataFile(testsupport::DataKind::Customer, QStringLiteral("空"));
        f.b = f.folder.addDataFile(testsupport::DataKind::Customer, QStringLiteral("先"));
        f.cb.open(f.b, core::databasePassword());
        const auto& side = conversion::customerMerge();
        const auto res = conversion::mergeDataFile(side, f.cb, request(f.a, side.tables.size()));
        QVERIFY2(res.ok, qPrintable(res.message));
        QCOMPARE(rows(f.cb, "SELECT [コンバート後識別ID] FROM [コンバート情報]"), QStringList({"1"}));
    }

    void repairMerge() {
        testsupport::ProgramFolder folder;
        QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
        const QString a = folder.addDataFile(testsupport::DataKind::Repair, QStringLiteral("修A"));
        const QString b = folder.addDataFile(testsupport::DataKind::Repair, QStringLiteral("修B"));
        db::Connection ca, cb;
        ca.open(a, core::databasePassword());
        cb.open(b, core::databasePassword());
        const QStringList repair{QStringLiteral("修理ID"), QStringLiteral("お客様名"), QStringLiteral("更新日時")};
        // A's repair 10 has the same number as B's, so number 10 must end up twice, with origin 0
        // and origin 1.
        put(ca, QStringLiteral("修理"), repair, {10, "客十", db::Value(kStamp)});
        put(ca, QStringLiteral("修理"), repair, {11, "客十一", db::Value(kStamp)});
        put(cb, QStringLiteral("修理"), repair, {10, "B客", db::Value(kStamp)});
        const QStringList part{QStringLiteral("詳細ID"), QStringLiteral("修理ID"), QStringLiteral("順位"), QStringLiteral("名称")};
        put(ca, QStringLiteral("修理詳細"), part, {1, 10, 1, "部品"});
        put(ca, QStringLiteral("修理詳細"), part, {2, 11, 2, "部品2"});
        put(ca, QStringLiteral("担当者"), {QStringLiteral("担当ID"), QStringLiteral("担当者")}, {3, "田中"});
        // B has a URL and A has Null, so the check at the end shows whether a null also replaces a
        // value that was there.
        cb.execute(QStringLiteral("UPDATE [自社] SET [自社名] = 'B社', [自社URL] = 'http://b' WHERE [自社ID] = 1"));
        ca.execute(QStringLiteral("UPDATE [自社] SET [自社名] = 'A社', [自社URL] = Null WHERE [自社ID] = 1"));

        const auto& side = conversion::repairMerge();
        // The only request with one tick more than the side has tables, in the only test that
        // looks at 自社 afterwards.
        auto r = request(a, side.tables.size() + 1);
        const auto res = conversion::mergeDataFile(side, cb, r);
        QVERIFY2(res.ok, qPrintable(res.message));
        QCOMPARE(res.conversionNo, 1);
        QCOMPARE(rows(cb, "SELECT [修理ID], [修理識別ID], [お客様名] FROM [修理] ORDER BY [修理識別ID], [修理ID]"),
                 QStringList({"10|0|B客", "10|1|客十", "11|1|客十一"}));
        QCOMPARE(count(cb, "SELECT count(*) FROM [修理詳細] d JOIN [修理] s ON s.[修理ID] = d.[修理ID] "
                           "AND s.[修理識別ID] = d.[詳細識別ID] WHERE d.[詳細識別ID] = 1"), 2);
        // B had no parts of its own, so 順位 1 and 2 arrive as they were.
        QCOMPARE(rows(cb, "SELECT [順位] FROM [修理詳細] ORDER BY [詳細ID]"), QStringList({"1", "2"}));
        // The repair side records the largest business number.
        QCOMPARE(rows(cb, "SELECT [修理], [詳細], [担当者] FROM [最新発番] WHERE [発番ID] = 1"),
                 QStringList({"11|2|3"}));
        // A's row replaces B's whole: the name is A社, and the Null URL, shown as empty text, takes
        // the place of B's.
        QCOMPARE(rows(cb, "SELECT [自社名], [自社URL] FROM [自社] WHERE [自社ID] = 1"), QStringList({"A社|"}));
        QCOMPARE(count(cb, "SELECT count(*) FROM [コンバート情報] WHERE [コンバート後識別ID] = 1"), 1);
    }
};

VARLO_TEST(MergeTest)
#include "merge_test.moc"
