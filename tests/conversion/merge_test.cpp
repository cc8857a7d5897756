// Merging one data file into another: customer and repair side, conversion
// numbers, order shifts, parents found again, and a failure that writes nothing.
#include <QDateTime>
#include <sqlite3.h>

#include "conversion/merge.h"
#include "conversiontest.h"
#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "support/fixture.h"
#include "support/testmain.h"

using namespace conversiontest;

namespace {

const QDateTime kStamp(QDate(2020, 5, 6), QTime(7, 8, 9));

struct Files {
    testsupport::ProgramFolder folder;
    QString a, b;
    db::Connection ca, cb;
};

// A: 3 customers, 4 subjects with logs, a delivery with its lease, 2 free-item
// names with contents, 1 saved search. B: 2 customers, 1 subject, its own free
// item at 順位 5 and saved search at 順位 3.
void fillCustomer(Files& f) {
    f.a = f.folder.addDataFile(testsupport::DataKind::Customer, QStringLiteral("店A"));
    f.b = f.folder.addDataFile(testsupport::DataKind::Customer, QStringLiteral("店B"));
    f.ca.open(f.a, core::databasePassword());
    f.cb.open(f.b, core::databasePassword());
    const QStringList user{QStringLiteral("ユーザーID"), QStringLiteral("表示名"), QStringLiteral("備考"),
                           QStringLiteral("更新日時")};
    put(f.ca, QStringLiteral("ユーザー"), user, {1, "山田", "「引用」, 'quote'\r\n二行目", db::Value(kStamp)});
    put(f.ca, QStringLiteral("ユーザー"), user, {2, "佐藤", db::Value(), db::Value(kStamp)});
    put(f.ca, QStringLiteral("ユーザー"), user, {3, "鈴木", "", db::Value(kStamp)});
    const QStringList subject{QStringLiteral("件名ID"), QStringLiteral("ユーザーID"), QStringLiteral("件名"),
                              QStringLiteral("更新日時")};
    const QStringList log{QStringLiteral("ログID"), QStringLiteral("件名ID"), QStringLiteral("ユーザーID"),
                          QStringLiteral("Rログ"), QStringLiteral("更新日時")};
    const int owner[4] = {1, 1, 2, 3};
    for (int s = 1; s <= 4; ++s) {
        put(f.ca, QStringLiteral("件名"), subject, {s, owner[s - 1], QStringLiteral("件名%1").arg(s), db::Value(kStamp)});
        put(f.ca, QStringLiteral("ログ"), log, {s, s, owner[s - 1], QStringLiteral("ログ%1").arg(s), db::Value(kStamp)});
    }
    put(f.ca, QStringLiteral("納品リスト"), {QStringLiteral("納品ID"), QStringLiteral("ユーザーID"), QStringLiteral("定価")},
        {1, 2, 12345});
    put(f.ca, QStringLiteral("リースリスト"), {QStringLiteral("リースID"), QStringLiteral("納品ID"), QStringLiteral("ユーザーID")},
        {1, 1, 2});
    const QStringList item{QStringLiteral("項目ID"), QStringLiteral("項目名"), QStringLiteral("順位")};
    put(f.ca, QStringLiteral("自由項目名"), item, {1, "色", 1});
    put(f.ca, QStringLiteral("自由項目名"), item, {2, "型", 2});
    const QStringList content{QStringLiteral("ユーザーID"), QStringLiteral("項目ID"), QStringLiteral("項目内容")};
    put(f.ca, QStringLiteral("項目内容"), content, {0, 1, ""});
    put(f.ca, QStringLiteral("項目内容"), content, {1, 1, "赤"});
    put(f.ca, QStringLiteral("項目内容"), content, {3, 2, "大"});
    const QStringList search{QStringLiteral("カスタム検索ID"), QStringLiteral("種別"), QStringLiteral("文字列"),
                             QStringLiteral("順位")};
    put(f.ca, QStringLiteral("カスタム検索"), search, {1, 1, "山%", 1});

    put(f.cb, QStringLiteral("ユーザー"), user, {1, "B一", db::Value(), db::Value(kStamp)});
    put(f.cb, QStringLiteral("ユーザー"), user, {2, "B二", db::Value(), db::Value(kStamp)});
    put(f.cb, QStringLiteral("件名"), subject, {1, 1, "B件名", db::Value(kStamp)});
    put(f.cb, QStringLiteral("自由項目名"), item, {9, "B項目", 5});
    put(f.cb, QStringLiteral("カスタム検索"), search, {4, 1, "B%", 3});
}

std::vector<bool> all(size_t n) { return std::vector<bool>(n, true); }

conversion::MergeRequest request(const QString& source, size_t boxes) {
    conversion::MergeRequest r;
    r.sourcePath = source;
    r.password = core::databasePassword();
    r.sourceNo = 7;
    r.sourceName = QStringLiteral("店A");
    r.ticked = all(boxes);
    return r;
}

}  // namespace

class MergeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void customerMergeTwice() {
        Files f;
        QVERIFY2(f.folder.isValid(), qPrintable(f.folder.errorString()));
        fillCustomer(f);
        const QByteArray aBefore = fileHash(f.ca);
        const auto& side = conversion::customerMerge();
        QStringList captions;
        auto r = request(f.a, side.tables.size());
        r.progress = [&](const QString& c) { captions << c; };

        auto res = conversion::mergeDataFile(side, f.cb, r);
        QVERIFY2(res.ok, qPrintable(res.message));
        QCOMPARE(res.conversionNo, 1);
        QCOMPARE(captions.value(0), QStringLiteral("顧客情報をコンバート中"));
        QVERIFY(captions.contains(QStringLiteral("予定情報をコンバート中")));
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
        QCOMPARE(rows(f.cb, "SELECT [文字列], [順位] FROM [カスタム検索] ORDER BY [順位]"), QStringList({"B%|3", "山%|4"}));
        // Every merged child finds its merged parent.
        QCOMPARE(count(f.cb, "SELECT count(*) FROM [件名] k JOIN [ユーザー] u ON u.[ユーザーID] = k.[ユーザーID] "
                             "AND u.[ユーザー識別ID] = k.[件名識別ID] WHERE k.[件名識別ID] = 1"), 4);
        QCOMPARE(count(f.cb, "SELECT count(*) FROM [ログ] l JOIN [件名] k ON k.[件名ID] = l.[件名ID] "
                             "AND k.[件名識別ID] = l.[ログ識別ID] WHERE l.[ログ識別ID] = 1"), 4);
        QCOMPARE(count(f.cb, "SELECT count(*) FROM [リースリスト] r JOIN [納品リスト] d ON d.[納品ID] = r.[納品ID] "
                             "AND d.[納品識別ID] = r.[リース識別ID] WHERE r.[リース識別ID] = 1"), 1);
        QCOMPARE(count(f.cb, "SELECT count(*) FROM [項目内容] c JOIN [自由項目名] i ON i.[項目ID] = c.[項目ID] "
                             "AND i.[項目識別ID] = c.[内容識別ID] WHERE c.[内容識別ID] = 1 AND c.[ユーザー識別ID] = 1"), 3);
        // Numbering: the customer side records the largest row ID.
        QCOMPARE(count(f.cb, "SELECT [ユーザー] FROM [最新発番] WHERE [発番ID] = 1"),
                 count(f.cb, "SELECT max([ユーザー更新ID]) FROM [ユーザー]"));
        QCOMPARE(rows(f.cb, "SELECT [コンバート後識別ID], [コンバート元データNo], [コンバート元データ名] FROM [コンバート情報]"),
                 QStringList({"1|7|店A"}));
        QCOMPARE(fileHash(f.ca), aBefore);

        res = conversion::mergeDataFile(side, f.cb, r);
        QVERIFY2(res.ok, qPrintable(res.message));
        QCOMPARE(res.conversionNo, 2);
        QCOMPARE(count(f.cb, "SELECT count(*) FROM [ユーザー] WHERE [ユーザー識別ID] = 2"), 3);
        QCOMPARE(rows(f.cb, "SELECT [順位] FROM [自由項目名] ORDER BY [順位]"), QStringList({"5", "6", "7", "8", "9"}));
        QCOMPARE(count(f.cb, "SELECT count(*) FROM [コンバート情報]"), 2);
        QCOMPARE(fileHash(f.ca), aBefore);
    }

    void failureMidwayWritesNothing() {
        Files f;
        QVERIFY2(f.folder.isValid(), qPrintable(f.folder.errorString()));
        fillCustomer(f);
        // The destination's log table refuses every row.
        QCOMPARE(sqlite3_exec(f.cb.handle(),
                              "CREATE TRIGGER refuse BEFORE INSERT ON [ログ] BEGIN SELECT RAISE(ABORT, '拒否'); END",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        const QByteArray before = fileHash(f.cb);
        const auto res = conversion::mergeDataFile(conversion::customerMerge(), f.cb,
                                                   request(f.a, conversion::customerMerge().tables.size()));
        QVERIFY(!res.ok);
        QCOMPARE(res.failedTable, QStringLiteral("ログ"));
        QVERIFY2(res.message.contains(QStringLiteral("「ログ」")) && res.message.contains(QStringLiteral("拒否")),
                 qPrintable(res.message));
        QCOMPARE(fileHash(f.cb), before);
        // The connection is usable again, with the source detached.
        QCOMPARE(count(f.cb, "SELECT count(*) FROM pragma_database_list"), 1);
    }

    void refusedOrEmptyMergesWriteNothing() {
        Files f;
        QVERIFY2(f.folder.isValid(), qPrintable(f.folder.errorString()));
        fillCustomer(f);
        const QByteArray before = fileHash(f.cb);
        const auto& side = conversion::customerMerge();

        auto same = conversion::mergeDataFile(side, f.cb, request(f.b, side.tables.size()));
        QVERIFY(!same.ok);
        QCOMPARE(same.message, QStringLiteral("同じデータにコンバートできません。"));

        auto wrong = request(f.a, side.tables.size());
        wrong.password = QStringLiteral("違う") + wrong.password;
        QVERIFY(!conversion::mergeDataFile(side, f.cb, wrong).ok);

        auto none = request(f.a, 0);
        QVERIFY(conversion::mergeDataFile(side, f.cb, none).ok);
        QCOMPARE(fileHash(f.cb), before);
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
        put(ca, QStringLiteral("修理"), repair, {10, "客十", db::Value(kStamp)});
        put(ca, QStringLiteral("修理"), repair, {11, "客十一", db::Value(kStamp)});
        put(cb, QStringLiteral("修理"), repair, {10, "B客", db::Value(kStamp)});
        const QStringList part{QStringLiteral("詳細ID"), QStringLiteral("修理ID"), QStringLiteral("順位"), QStringLiteral("名称")};
        put(ca, QStringLiteral("修理詳細"), part, {1, 10, 1, "部品"});
        put(ca, QStringLiteral("修理詳細"), part, {2, 11, 2, "部品2"});
        put(ca, QStringLiteral("担当者"), {QStringLiteral("担当ID"), QStringLiteral("担当者")}, {3, "田中"});
        cb.execute(QStringLiteral("UPDATE [自社] SET [自社名] = 'B社', [自社URL] = 'http://b' WHERE [自社ID] = 1"));
        ca.execute(QStringLiteral("UPDATE [自社] SET [自社名] = 'A社', [自社URL] = Null WHERE [自社ID] = 1"));

        const auto& side = conversion::repairMerge();
        auto r = request(a, side.tables.size() + 1);
        const auto res = conversion::mergeDataFile(side, cb, r);
        QVERIFY2(res.ok, qPrintable(res.message));
        QCOMPARE(res.conversionNo, 1);
        QCOMPARE(rows(cb, "SELECT [修理ID], [修理識別ID], [お客様名] FROM [修理] ORDER BY [修理識別ID], [修理ID]"),
                 QStringList({"10|0|B客", "10|1|客十", "11|1|客十一"}));
        QCOMPARE(count(cb, "SELECT count(*) FROM [修理詳細] d JOIN [修理] s ON s.[修理ID] = d.[修理ID] "
                           "AND s.[修理識別ID] = d.[詳細識別ID] WHERE d.[詳細識別ID] = 1"), 2);
        QCOMPARE(rows(cb, "SELECT [順位] FROM [修理詳細] ORDER BY [詳細ID]"), QStringList({"1", "2"}));
        // The repair side records the largest business number.
        QCOMPARE(rows(cb, "SELECT [修理], [詳細], [担当者] FROM [最新発番] WHERE [発番ID] = 1"),
                 QStringList({"11|2|3"}));
        QCOMPARE(rows(cb, "SELECT [自社名], [自社URL] FROM [自社] WHERE [自社ID] = 1"), QStringList({"A社|"}));
        QCOMPARE(count(cb, "SELECT count(*) FROM [コンバート情報] WHERE [コンバート後識別ID] = 1"), 1);
    }
};

VARLO_TEST(MergeTest)
#include "merge_test.moc"
