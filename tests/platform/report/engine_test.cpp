#include <QDir>
#include <QFile>
#include <QImage>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextLayout>
#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/db/internal.h"
#include "platform/report/document.h"
#include "platform/report/document_p.h"
#include "platform/report/output.h"
#include "platform/report/pdfparts.h"
#include "platform/ui/fonts.h"
#include "reportfixture.h"
#include "support/pdftexts.h"
#include "support/timedreads.h"
#include "support/testmain.h"

Q_DECLARE_METATYPE(db::Value)

using namespace reporttest;

namespace {

QString writeDemo(const QTemporaryDir& out, Shop& shop, const report::Layout& layout, const QString& name) {
    report::DataEnvironment env(shop.cn);
    addDemoCommand(env);
    report::Document doc(layout, env.execute(layout.command), QDateTime(QDate(2026, 4, 1), QTime(9, 5, 7)));
    const QString pdf = out.filePath(name);
    report::writePdf(doc, pdf);
    const QString keep = qEnvironmentVariable("VARLO_KEEP_REPORT_PDF_DIR");  // to look at them by hand
    if (!keep.isEmpty()) QFile::copy(pdf, QDir(keep).filePath(name));
    return pdf;
}

report::Layout demoWithMargins(int top, int left) {
    report::Layout l = demoLayout();
    l.margins = {top, left, 300, 720};
    l.title = QStringLiteral("四月分");
    return l;
}

}  // namespace

class ReportEngineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formats_data() {
        QTest::addColumn<db::Value>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        QTest::newRow("yen") << db::Value(1234567) << report::kYenFormat << QStringLiteral("¥1,234,567");
        QTest::newRow("yen zero") << db::Value(0) << report::kYenFormat << QStringLiteral("¥0");
        QTest::newRow("yen negative") << db::Value(-1234) << report::kYenFormat << QStringLiteral("-¥1,234");
        QTest::newRow("yen of digit text") << db::Value(QStringLiteral("98000")) << report::kYenFormat
                                           << QStringLiteral("¥98,000");
        QTest::newRow("yen rounds") << db::Value(1234.5) << report::kYenFormat << QStringLiteral("¥1,235");
        QTest::newRow("text stays") << db::Value(QStringLiteral("未定")) << report::kYenFormat << QStringLiteral("未定");
        QTest::newRow("null") << db::Value() << report::kYenFormat << QString();
        QTest::newRow("no format") << db::Value(1234) << QString() << QStringLiteral("1234");
        QTest::newRow("decimals") << db::Value(3.14159) << QStringLiteral("#,##0.00") << QStringLiteral("3.14");
        QTest::newRow("escaped suffix") << db::Value(12) << QStringLiteral("0\\円") << QStringLiteral("12円");
    }
    void formats() {
        QFETCH(db::Value, value);
        QFETCH(QString, format);
        QFETCH(QString, shown);
        QCOMPARE(report::formatValue(value, format), shown);
    }

    void captionCodes() {
        report::CaptionContext ctx{QStringLiteral("2026年4月1日"), QStringLiteral("9:05:07"), QStringLiteral("題"), 2, 7};
        QCOMPARE(report::expandCaption(QStringLiteral("%D / %T"), ctx), QStringLiteral("2026年4月1日 / 9:05:07"));
        QCOMPARE(report::expandCaption(QStringLiteral("%p / %P"), ctx), QStringLiteral("2 / 7"));
        QCOMPARE(report::expandCaption(QStringLiteral("[%i] 100%"), ctx), QStringLiteral("[題] 100%"));
    }

    // The stored customer-sheet command reads into its five levels and relations.
    void shapeTextOfTheCustomerSheet() {
        const QString text = QStringLiteral(
            "SHAPE {SELECT * FROM ユーザー WHERE ユーザーID = ? AND ユーザー識別ID = ?}  AS ユーザー APPEND (( SHAPE "
            "{SELECT * FROM `２印刷自由項目内容`}  AS 印刷自由項目内容 APPEND (( SHAPE {SELECT * FROM `３印刷納品`}  AS "
            "印刷納品 APPEND (( SHAPE {SELECT * FROM `４印刷件名`}  AS 印刷件名 APPEND ({SELECT ログ.* FROM ログ ORDER BY "
            "ログ.登録日 DESC}  AS ログ RELATE '下部連結' TO '件名ID','下部連結識別' TO 'ログ識別ID') AS ログ) AS 印刷件名 "
            "RELATE '下部連結' TO '上部連結','下部連結識別' TO '上部連結識別') AS 印刷件名) AS 印刷納品 RELATE '下部連結' TO "
            "'上部連結','下部連結識別' TO '上部連結識別') AS 印刷納品) AS 印刷自由項目内容 RELATE 'ﾕｰｻﾞｰID' TO "
            "'上部連結','ﾕｰｻﾞｰ識別ID' TO '上部連結識別') AS 印刷自由項目内容");
        const report::LevelSpec top = report::parseShape(text, QStringLiteral("ユーザー"));
        QCOMPARE(top.name, QStringLiteral("ユーザー"));
        QCOMPARE(report::countParameterMarkers(top.source), 2);
        QStringList names;
        const report::LevelSpec* l = &top;
        while (!l->children.empty()) {
            QCOMPARE(int(l->children.size()), 1);
            l = &l->children.front();
            names << l->name;
        }
        QCOMPARE(names, (QStringList{QStringLiteral("印刷自由項目内容"), QStringLiteral("印刷納品"),
                                     QStringLiteral("印刷件名"), QStringLiteral("ログ")}));
        QCOMPARE(l->source, QStringLiteral("SELECT ログ.* FROM ログ ORDER BY ログ.登録日 DESC"));
        QCOMPARE(l->relations.size(), std::size_t(2));
        QCOMPARE(l->relations[1].parentColumn, QStringLiteral("下部連結識別"));
        QCOMPARE(l->relations[1].childColumn, QStringLiteral("ログ識別ID"));
        QCOMPARE(top.children.front().relations[0].parentColumn, QStringLiteral("ﾕｰｻﾞｰID"));

        QVERIFY(report::parseShape(QStringLiteral("select * from 予定"), QStringLiteral("予定")).children.empty());
        QString description;
        try {
            report::parseShape(QStringLiteral("SHAPE {SELECT * FROM a} AS a APPEND ({SELECT * FROM b} AS b)"),
                               QStringLiteral("a"));
        } catch (const db::Error& e) {
            description = e.description();
        }
        QVERIFY2(description.contains(QStringLiteral("RELATE")), qPrintable(description));
    }

    // Rows hang under their parents by every pair of the relation; digit texts meet
    // numbers, a Null relates nothing, children keep the child query's order.
    void hierarchyRelations() {
        Shop shop;
        report::DataEnvironment env(shop.cn);
        addDemoCommand(env);
        const auto rows = env.execute(QStringLiteral("客一覧"));
        QCOMPARE(rows->rowCount(), 3);  // origin 0 only: the parameter is bound as text
        const report::RowSet* orders = rows->find(QStringLiteral("注文"));
        const report::RowSet* lines = rows->find(QStringLiteral("明細"));
        QVERIFY(orders && lines);
        const int name = orders->columnIndex(QStringLiteral("注文名"));
        auto ordersOf = [&](int customer) {
            QStringList out;
            for (int r : orders->rowsUnder(customer)) out << orders->value(r, name).toString();
            return out;
        };
        QCOMPARE(ordersOf(0), (QStringList{QStringLiteral("春の注文"), QStringLiteral("夏の注文")}));
        QCOMPARE(ordersOf(1), QStringList{QStringLiteral("大口注文")});
        QCOMPARE(ordersOf(2), QStringList());  // the customer without a number
        const int item = lines->columnIndex(QStringLiteral("品名"));
        QStringList firstOrder;
        for (int r : lines->rowsUnder(orders->rowsUnder(0).front())) firstOrder << lines->value(r, item).toString();
        QCOMPARE(firstOrder, (QStringList{QStringLiteral("机"), QStringLiteral("椅子")}));
        QCOMPARE(rows->columnIndex(QStringLiteral("ﾕｰｻﾞｰ番号")), rows->columnIndex(QStringLiteral("ユーザー番号")));

        // The text of a command can be replaced; a missing relation column is named.
        env.command(QStringLiteral("客一覧"))
            .setText(QStringLiteral("SHAPE {SELECT * FROM 客 WHERE 識別 = ?} AS 客 APPEND ({SELECT * FROM 注文} AS 注文 "
                                    "RELATE 'ﾕｰｻﾞｰ番号' TO '顧客番号') AS 注文"));
        QString description;
        try {
            env.execute(QStringLiteral("客一覧"));
        } catch (const db::Error& e) {
            description = e.description();
        }
        QVERIFY2(description.contains(QStringLiteral("顧客番号")), qPrintable(description));
    }

    // A level below another, its groups' rows scattered through its order and more
    // than it keeps at once (a subject's logs among a large file's, newest first):
    // visiting a group reads that group's rows, not each row's neighbours. Every read
    // of a block goes on to its end here (a piece time longer than the test), so that
    // the rows read are a count no machine's speed changes.
    void scatteredGroupsReadOnce() {
        const testsupport::PieceTime pieceTime{std::chrono::hours(1)};
        Shop shop;
        shop.cn.execute(QStringLiteral("CREATE TABLE 件 (件番号 LONG, 件名 TEXT(50))"));
        shop.cn.execute(QStringLiteral("CREATE TABLE 記録 (件番号 LONG, 日付 LONG, 本文 MEMO)"));
        constexpr int kSubjects = 300, kPerSubject = 10;
        const QString text(1500, QChar(u'記'));
        shop.cn.beginTrans();
        for (int i = 0; i < kSubjects; ++i)
            shop.cn.execute(QStringLiteral("INSERT INTO 件 VALUES (?, ?)"), {i, QStringLiteral("件%1").arg(i)});
        for (int n = 0; n < kSubjects * kPerSubject; ++n)
            shop.cn.execute(QStringLiteral("INSERT INTO 記録 VALUES (?, ?, ?)"),
                            {n % kSubjects, n, text + QString::number(n)});
        shop.cn.commitTrans();
        report::DataEnvironment env(shop.cn);
        env.addCommand(QStringLiteral("件一覧"),
                       QStringLiteral("SHAPE {SELECT * FROM 件 ORDER BY 件番号} AS 件 APPEND ({SELECT * FROM 記録 "
                                      "ORDER BY 日付 DESC} AS 記録 RELATE '件番号' TO '件番号') AS 記録"));
        const auto subjects = env.execute(QStringLiteral("件一覧"));
        const report::RowSet* logs = subjects->find(QStringLiteral("記録"));
        QVERIFY(logs);
        const int number = logs->columnIndex(QStringLiteral("件番号"));
        const int body = logs->columnIndex(QStringLiteral("本文"));
        const long long before = db::Recordset::rowsRead();
        for (int s : subjects->rowsUnder(-1)) {
            const auto rows = logs->rowsUnder(s);
            QCOMPARE(int(rows.size()), kPerSubject);
            for (int r : rows) {
                QCOMPARE(logs->value(r, number).toInt(), s);
                const int n = logs->value(r, body).toString().mid(text.size()).toInt();
                QCOMPARE(n % kSubjects, s);
            }
        }
        // Each log once, and each subject's row.
        const long long read = db::Recordset::rowsRead() - before;
        QCOMPARE(read, kSubjects * kPerSubject + kSubjects);

        // Printed, each page reads its rows of the logs once more: the layout's pass
        // has dropped them (they are more than a level keeps).
        report::Layout layout(QStringLiteral("件一覧"), QStringLiteral("件一覧"), QStringLiteral("件一覧"));
        layout.width = 9000;
        auto& head = layout.add(report::SectionKind::GroupHeader, QStringLiteral("件_Header"), 300, QStringLiteral("件"));
        head.field(0, 0, 3000, 240, QStringLiteral("件名"));
        auto& line = layout.add(report::SectionKind::Detail, QStringLiteral("記録_Detail"), 260, QStringLiteral("記録"));
        line.field(300, 0, 1500, 240, QStringLiteral("日付"));
        line.field(1800, 0, 6000, 240, QStringLiteral("本文"));
        report::Document doc(layout, env.execute(QStringLiteral("件一覧")), QDateTime(QDate(2026, 4, 1), QTime(9, 0)));
        const long long beforePages = db::Recordset::rowsRead();
        for (int p = 0; p < doc.pageCount(); ++p) doc.recordPage(p);
        const long long pagesRead = db::Recordset::rowsRead() - beforePages;
        QCOMPARE(pagesRead, kSubjects * kPerSubject + kSubjects);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("件一覧.pdf"));
        report::writePdf(doc, pdf);
        // The first subject's logs, newest first.
        const QString first = pageText(pdf, 1);
        QVERIFY2(first.contains(QStringLiteral("件0")), qPrintable(first));
        QVERIFY2(first.indexOf(QStringLiteral("2700")) < first.indexOf(QStringLiteral("2400")) &&
                     first.indexOf(QStringLiteral("2400")) >= 0,
                 qPrintable(first));
    }

    // Another user changes rows after the command ran: a customer out of the top
    // level's condition (its origin, which a parameter chooses), an order to another
    // customer and an order line to another order; before the pages are laid out, or
    // after. Each is left out with the rows below it, and out of the totals; the others
    // print, and each page says which of how many it is. The same with the orders read
    // whole (as a print reads its work tables) when their customer's number changes:
    // they are no longer its own. Changed before the pages are laid out, the pages are
    // those of a print made after the change.
    void rowsMeetTheirLevelWhenRead_data() {
        QTest::addColumn<bool>("laidOut");
        QTest::addColumn<QStringList>("whole");    // the tables of the levels read whole
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<int>("millions");         // ¥1,000,000 printed: 机 and its totals
        const QStringList moved = {QStringLiteral("UPDATE 客 SET 識別 = 7 WHERE 名前 = '大きな会社'"),
                                   QStringLiteral("UPDATE 注文 SET 客識別 = 5 WHERE 注文番号 = 11"),
                                   QStringLiteral("UPDATE 明細 SET 注文番号 = 20 WHERE 品名 = '椅子'")};
        const QStringList movedShown = {QStringLiteral("山田商店"), QStringLiteral("春の注文"), QStringLiteral("机"),
                                        QStringLiteral("¥1,000,000"), QStringLiteral("番号なし客"),
                                        QStringLiteral("帳票の終わり")};
        const QStringList movedAbsent = {QStringLiteral("大きな会社"), QStringLiteral("行01"), QStringLiteral("大口注文"),
                                         QStringLiteral("大口品"), QStringLiteral("夏の注文"), QStringLiteral("棚"),
                                         QStringLiteral("椅子"), QStringLiteral("¥34,567"), QStringLiteral("¥1,200,000"),
                                         QStringLiteral("¥1,234,567")};
        const QStringList renumbered = {QStringLiteral("UPDATE 客 SET ユーザー番号 = 3 WHERE 名前 = '山田商店'")};
        const QStringList renumberedShown = {QStringLiteral("山田商店"), QStringLiteral("大きな会社"),
                                             QStringLiteral("大口注文"), QStringLiteral("大口品"),
                                             QStringLiteral("番号なし客"), QStringLiteral("帳票の終わり")};
        const QStringList renumberedAbsent = {QStringLiteral("春の注文"), QStringLiteral("夏の注文"), QStringLiteral("机"),
                                              QStringLiteral("椅子"), QStringLiteral("棚")};
        for (const bool laidOut : {false, true}) {
            const char* when = laidOut ? "after the pages are laid out" : "before the pages are laid out";
            QTest::addRow("%s", when) << laidOut << QStringList() << moved << movedShown << movedAbsent << 3;
            QTest::addRow("orders read whole, %s", when) << laidOut << QStringList{QStringLiteral("注文")} << renumbered
                                                          << renumberedShown << renumberedAbsent << 0;
        }
    }
    void rowsMeetTheirLevelWhenRead() {
        QFETCH(bool, laidOut);
        QFETCH(QStringList, whole);
        QFETCH(QStringList, changes);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        QFETCH(int, millions);
        Shop shop;
        report::DataEnvironment env(shop.cn);
        addDemoCommand(env);
        const report::Layout layout = demoWithMargins(720, 720);
        const QDateTime at(QDate(2026, 4, 1), QTime(9, 5, 7));
        auto rows = env.execute(QStringLiteral("客一覧"), whole);
        std::unique_ptr<report::Document> doc;
        if (laidOut) doc = std::make_unique<report::Document>(layout, std::move(rows), at);
        for (const QString& change : changes) shop.cn.execute(change);
        if (!laidOut) doc = std::make_unique<report::Document>(layout, std::move(rows), at);
        QTemporaryDir out;
        const auto textOf = [&](const report::Document& d, const QString& name) {
            const QString pdf = out.filePath(name);
            report::writePdf(d, pdf);
            const QString keep = qEnvironmentVariable("VARLO_KEEP_REPORT_PDF_DIR");  // to look at them by hand
            if (!keep.isEmpty())
                QFile::copy(pdf, QDir(keep).filePath(QString::fromUtf8(QTest::currentDataTag()) + QLatin1Char(' ') + name));
            QStringList pages;
            for (int p = 1; p <= pdfPages(pdf); ++p) pages << pageText(pdf, p);
            return pages;
        };
        const QStringList pages = textOf(*doc, QStringLiteral("changed.pdf"));
        QCOMPARE(pages.size(), doc->pageCount());
        for (int p = 0; p < pages.size(); ++p)
            QVERIFY2(pages[p].contains(QStringLiteral("%1 / %2").arg(p + 1).arg(pages.size())), qPrintable(pages[p]));
        const QString all = pages.join(QLatin1Char('\f'));
        for (const QString& w : shown) QVERIFY2(all.contains(w), qPrintable(w + QStringLiteral(" missing in:\n") + all));
        for (const QString& w : absent) QVERIFY2(!all.contains(w), qPrintable(w + QStringLiteral(" printed in:\n") + all));
        // With the order moved, the order's and the customer's totals are those of 机 alone.
        QCOMPARE(all.count(QStringLiteral("¥1,000,000")), millions);
        if (laidOut) return;
        const report::Document fresh(layout, env.execute(QStringLiteral("客一覧")), at);
        QCOMPARE(textOf(fresh, QStringLiteral("fresh.pdf")), pages);
    }

    // The demo report on two pages, as pdftotext reads it.
    void demoPdf() {
        Shop shop;
        QTemporaryDir out;
        const QString pdf = writeDemo(out, shop, demoWithMargins(720, 720), QStringLiteral("demo.pdf"));
        QCOMPARE(pdfPages(pdf), 2);
        const QString p1 = pageText(pdf, 1), p2 = pageText(pdf, 2);

        QVERIFY(p1.contains(QStringLiteral("デモ帳票の表紙")));  // report header: page 1 only
        QVERIFY(!p2.contains(QStringLiteral("デモ帳票の表紙")));
        for (const QString& p : {p1, p2}) {  // page header and footer on every page
            QVERIFY(p.contains(QStringLiteral("毎ページの見出し")));
            QVERIFY(p.contains(QStringLiteral("ページの足")));
            QVERIFY(p.contains(QStringLiteral("四月分")));
        }
        QVERIFY2(p1.contains(QStringLiteral("1 / 2")), qPrintable(p1));
        QVERIFY2(p2.contains(QStringLiteral("2 / 2")), qPrintable(p2));
        QVERIFY(p1.indexOf(QStringLiteral("デモ帳票の表紙")) < p1.indexOf(QStringLiteral("毎ページの見出し")));

        // Totals within the current group: per order and per customer.
        QVERIFY(p1.contains(QStringLiteral("¥1,200,000")));
        QVERIFY(p1.contains(QStringLiteral("¥34,567")));
        QVERIFY(p1.contains(QStringLiteral("¥1,234,567")));
        QVERIFY(p1.indexOf(QStringLiteral("机")) < p1.indexOf(QStringLiteral("椅子")));

        // The tall customer band keeps together: all of it on page 2, none on page 1.
        for (const QString& w : {QStringLiteral("大きな会社"), QStringLiteral("行01"), QStringLiteral("行54")}) {
            QVERIFY2(!p1.contains(w), qPrintable(w));
            QVERIFY2(p2.contains(w), qPrintable(w));
        }
        QVERIFY(p2.contains(QStringLiteral("大口品")));

        // No children under a Null relation or another origin.
        const QString all = p1 + p2;
        QVERIFY(!all.contains(QStringLiteral("迷子の注文")));
        QVERIFY(!all.contains(QStringLiteral("別系統の注文")));
        QVERIFY(!all.contains(QStringLiteral("他系統")));
        const int orphan = p2.indexOf(QStringLiteral("番号なし客"));
        QVERIFY(orphan > 0);
        QVERIFY(!p2.mid(orphan).contains(QStringLiteral("注文")));
        QVERIFY(p2.indexOf(QStringLiteral("帳票の終わり")) > orphan);  // report footer after the last row

        // The growing address prints whole and pushes the label below it down.
        const auto words = pageWords(pdf, 1);
        const auto end = findWord(words, QStringLiteral("ここまで住所"));
        const auto below = findWord(words, QStringLiteral("住所の下"));
        const auto name = findWord(words, QStringLiteral("山田商店"));
        QVERIFY(end && below && name);
        QVERIFY2(end->y > name->y + 20, "the address wraps onto further lines");
        QVERIFY2(below->y > end->y + 5, "the label moved below the grown address");
    }

    void hiddenSectionKeepsNestedRows() {
        Shop shop;
        QTemporaryDir out;
        report::Layout l = demoWithMargins(720, 720);
        l.setSectionVisible(4, false);  // the order header
        const QString pdf = writeDemo(out, shop, l, QStringLiteral("hidden.pdf"));
        const QString all = pageText(pdf, 1) + pageText(pdf, 2);
        QVERIFY(!all.contains(QStringLiteral("春の注文")));
        QVERIFY(!all.contains(QStringLiteral("大口注文")));
        for (const QString& w : {QStringLiteral("机"), QStringLiteral("棚"), QStringLiteral("大口品"),
                                 QStringLiteral("¥1,200,000"), QStringLiteral("¥1,234,567")})
            QVERIFY2(all.contains(w), qPrintable(w));
    }

    // Margins move the text by their amount (20 twips are one point).
    void marginsMoveText() {
        Shop shop;
        QTemporaryDir out;
        const QString a = writeDemo(out, shop, demoWithMargins(720, 500), QStringLiteral("a.pdf"));
        const QString b = writeDemo(out, shop, demoWithMargins(1220, 1500), QStringLiteral("b.pdf"));
        const auto wa = findWord(pageWords(a, 1), QStringLiteral("毎ページの見出し"));
        const auto wb = findWord(pageWords(b, 1), QStringLiteral("毎ページの見出し"));
        QVERIFY(wa && wb);
        QVERIFY2(qAbs((wb->x - wa->x) - 50.0) < 0.5, qPrintable(QString::number(wb->x - wa->x)));
        QVERIFY2(qAbs((wb->y - wa->y) - 25.0) < 0.5, qPrintable(QString::number(wb->y - wa->y)));
    }

    void marginsWithoutRoom_data() {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("bottom");
        QTest::newRow("too tall") << 9000 << 720 << 720 << 8000;
        QTest::newRow("too wide") << 720 << 6000 << 6000 << 720;
        QTest::newRow("negative") << -10 << 720 << 720 << 720;
    }
    void marginsWithoutRoom() {
        QFETCH(int, top);
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(int, bottom);
        Shop shop;
        report::DataEnvironment env(shop.cn);
        addDemoCommand(env);
        report::Layout l = demoLayout();
        l.margins = {top, left, right, bottom};
        QString description;
        try {
            report::Document doc(l, env.execute(l.command));
        } catch (const db::Error& e) {
            description = e.description();
        }
        QVERIFY2(description.contains(QStringLiteral("余白")), qPrintable(description));
    }

    // By their kind, values too wide for their boxes: an amount prints whole on its line
    // however small it must be; a code is never cut nor smaller than 7 pt and continues
    // on the next lines, its band growing; a text in a box of one line is cut at 7 pt,
    // one in a box of two lines is whole on them at 7 pt.
    void valuesWholeTextsMarkedCut() {
        Shop shop;
        shop.cn.execute(QStringLiteral("CREATE TABLE 幅 (金額 LONG, 番号 TEXT(40), 名前 TEXT(255), 控 TEXT(255), 次 TEXT(20))"));
        shop.cn.execute(QStringLiteral("INSERT INTO 幅 VALUES (?, ?, ?, ?, ?)"),
                        {12345678, QStringLiteral("SN-2024-ABCDEFGH-000123456789"),
                         QStringLiteral("サンプル電機株式会社東日本支社"), QStringLiteral("サンプル電機株式会社東日本支社"),
                         QStringLiteral("次の行")});
        report::DataEnvironment env(shop.cn);
        env.addCommand(QStringLiteral("幅"), QStringLiteral("SELECT * FROM 幅"));
        report::Layout l(QStringLiteral("幅の帳票"), QStringLiteral("幅"), QStringLiteral("幅"));
        l.margins = {720, 720, 720, 720};
        auto& d = l.add(report::SectionKind::Detail, QStringLiteral("明細"), 270, QStringLiteral("幅"));
        d.field(0, 0, 600, 240, QStringLiteral("金額")).format(report::kYenFormat).rightAligned();
        d.field(1000, 0, 900, 240, QStringLiteral("番号")).asCode();  // 7 pt, on more lines
        d.field(3000, 0, 1000, 240, QStringLiteral("名前"));
        d.field(4100, 0, 1000, 480, QStringLiteral("控"));  // smaller, on the box's lines
        d.label(5200, 0, 1000, 240, QStringLiteral("%D / %T"));
        d.field(6300, 0, 3600, 240, QStringLiteral("番号")).size(9).asCode();  // fits: its own size
        // Below the code's column: moved down as its band grows.
        d.field(1000, 240, 900, 240, QStringLiteral("次"));
        report::Document doc(l, env.execute(l.command), QDateTime(QDate(2026, 4, 1), QTime(9, 5, 7)));
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("wide.pdf"));
        report::writePdf(doc, pdf);
        const auto words = pageWords(pdf, 1);
        const QString text = pageText(pdf, 1).remove(QLatin1Char(' ')).remove(QLatin1Char('\n'));
        for (const QString& whole : {QStringLiteral("¥12,345,678"), QStringLiteral("2026年4月1日/9:05:07")})
            QVERIFY2(text.contains(whole), qPrintable(whole + QStringLiteral(" in ") + text));
        const auto amount = findWord(words, QStringLiteral("¥12,345,678"));
        QVERIFY(amount);
        QVERIFY2(amount->height < 6, qPrintable(QString::number(amount->height)));
        QVERIFY2(amount->xMax <= 36 + 600 / 20.0, qPrintable(QString::number(amount->xMax)));
        // The code whole at 7 pt on lines of its box's width, the rows below it moved down.
        QString code;
        double codeBottom = 0;
        for (const Word& w : words)
            if (w.x < 36 + 1900 / 20.0 && w.x >= 36 + 1000 / 20.0 && w.text != QStringLiteral("次の行")) {
                code += w.text;
                codeBottom = std::max(codeBottom, w.y + w.height);
                QVERIFY2(qAbs(w.height - 7) < 0.05 && w.xMax <= 36 + 1900 / 20.0, qPrintable(w.text));
            }
        QCOMPARE(code, QStringLiteral("SN-2024-ABCDEFGH-000123456789"));
        QVERIFY2(codeBottom > 36 + 240 / 20.0 + 7, "more lines than its box holds");
        const auto next = findWord(words, QStringLiteral("次の行"));
        QVERIFY(next && next->y >= codeBottom - 0.5);
        const auto fits = findWord(words, QStringLiteral("SN-2024-ABCDEFGH-000123456789"));
        QVERIFY(fits && qAbs(fits->height - 9) < 0.05);
        // A cut text shows the cut; the one in a box of two lines is whole on them.
        QCOMPARE(text.count(QStringLiteral("サンプル電機株式会社東日本支社")), 1);
        QCOMPARE(text.count(QStringLiteral("…")), 1);
        for (const Word& w : words) {
            if (w.text.contains(QStringLiteral("サンプル"))) QVERIFY2(w.height >= 7 - 0.05, qPrintable(w.text));
            if (w.text.contains(QStringLiteral("…"))) QVERIFY2(qAbs(w.height - 7) < 0.05, qPrintable(w.text));
        }
    }

    // A text that cannot grow (9 pt, a text unless told): whole in the largest size down
    // to 7 pt that holds it, on one line where that keeps 80 % of its size or is the
    // largest, else wrapped over the lines its box holds at that size; past 7 pt cut on
    // every line the box holds there. A code continues on more lines instead.
    void textsFitTheirBoxes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");   // twips
        QTest::addColumn<int>("height");  // twips
        QTest::addColumn<bool>("code");
        QTest::addColumn<QString>("shown");  // as printed, white space removed
        // "own", "smaller" (on one line, as little as needed), "least", "value" or
        // "lines" (smaller, on the box's lines), "more lines" (at 7 pt, past the box)
        QTest::addColumn<QString>("size");
        const QString company = QStringLiteral("株式会社山田商事 東京本社営業部");
        const QString sentence = QStringLiteral("電源が入らない。基板の交換で直ったが、電源部の劣化が進んでいるので"
                                                "次回の点検で部品の交換を勧める。");
        const QString note = QStringLiteral("毎月第三水曜日に定期訪問。\r\n駐車場なし。");
        QTest::newRow("name that fits") << QStringLiteral("勅使河原 三郎左衛門") << 2400 << 240 << false
                                        << QStringLiteral("勅使河原三郎左衛門") << "own";
        QTest::newRow("name with a space, too wide") << company << 2400 << 240 << false
                                                     << QStringLiteral("株式会社山田商事東京本社営業部") << "smaller";
        QTest::newRow("product, too wide") << QStringLiteral("液晶パネル 15.6型 フルHD") << 1800 << 240 << false
                                           << QStringLiteral("液晶パネル15.6型フルHD") << "smaller";
        QTest::newRow("code, too wide") << QStringLiteral("LCD-156FHD-N01") << 1300 << 240 << true
                                        << QStringLiteral("LCD-156FHD-N01") << "smaller";
        QTest::newRow("too wide even at the least size") << company << 1000 << 240 << false
                                                         << QStringLiteral("株式会社山…") << "least";
        QTest::newRow("short name a little too wide for a box of two lines")
            << QStringLiteral("短期リース") << 760 << 480 << false << QStringLiteral("短期リース") << "smaller";
        QTest::newRow("name too long for a box of two lines")
            << company << 1200 << 480 << false << QStringLiteral("株式会社山田商事東京本社営業部") << "lines";
        QTest::newRow("sentence that fits its lines")
            << sentence.left(20) << 2000 << 480 << false << sentence.left(20).remove(QLatin1Char(' ')) << "own";
        // A text of two lines in a box of one line high that holds two smaller ones.
        QTest::newRow("two lines, smaller in a box of one")
            << note << 4000 << 330 << false << QStringLiteral("毎月第三水曜日に定期訪問。駐車場なし。") << "lines";
        QTest::newRow("sentence too long for its lines even at the least size")
            << sentence << 2000 << 480 << false << QStringLiteral("…") << "least";
        QTest::newRow("two lines in a box of one at the least size")
            << QStringLiteral("一行目の文\r\n二行目の文") << 2000 << 240 << false << QStringLiteral("一行目の文…")
            << "least";
        QTest::newRow("code of 30 characters on the box's two lines")
            << QStringLiteral("QL820NWB-A1B2C3D4E5F6G7H8J9K0") << 1300 << 480 << true
            << QStringLiteral("QL820NWB-A1B2C3D4E5F6G7H8J9K0") << "lines";
        QTest::newRow("code of 30 characters past its box of one line")
            << QStringLiteral("QL820NWB-A1B2C3D4E5F6G7H8J9K0") << 1000 << 240 << true
            << QStringLiteral("QL820NWB-A1B2C3D4E5F6G7H8J9K0") << "more lines";
    }
    void textsFitTheirBoxes() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, code);
        QFETCH(QString, shown);
        QFETCH(QString, size);
        Shop shop;
        shop.cn.execute(QStringLiteral("CREATE TABLE 文 (中身 MEMO)"));
        shop.cn.execute(QStringLiteral("INSERT INTO 文 VALUES (?)"), {text});
        report::DataEnvironment env(shop.cn);
        env.addCommand(QStringLiteral("文"), QStringLiteral("SELECT * FROM 文"));
        report::Layout l(QStringLiteral("文の帳票"), QStringLiteral("文"), QStringLiteral("文"));
        l.margins = {720, 720, 720, 720};
        auto& field = l.add(report::SectionKind::Detail, QStringLiteral("明細"), 600, QStringLiteral("文"))
                          .field(0, 0, width, height, QStringLiteral("中身"))
                          .size(9);
        if (code) field.asCode();
        report::Document doc(l, env.execute(l.command));
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("fit.pdf"));
        report::writePdf(doc, pdf);
        const QString printed = pageText(pdf, 1).remove(QLatin1Char(' ')).remove(QLatin1Char('\n')).remove(QChar(0x0C));
        const auto words = pageWords(pdf, 1);
        QVERIFY(!words.isEmpty());
        double left = words.front().x, right = 0, font = 0, least = 100, top = words.front().y, bottom = 0;
        for (const Word& w : words) {
            left = std::min(left, w.x), right = std::max(right, w.xMax), font = std::max(font, w.height);
            least = std::min(least, w.height), top = std::min(top, w.y), bottom = std::max(bottom, w.y + w.height);
        }
        const QString seen =
            QStringLiteral("%1 at %2 pt, %3 pt wide, %4 pt high").arg(printed).arg(font).arg(right - left).arg(bottom - top);
        if (shown == QStringLiteral("…")) {
            QVERIFY2(printed.endsWith(shown) && printed.size() > 20, qPrintable(seen));
        } else {
            QVERIFY2(printed == shown, qPrintable(seen));
        }
        QVERIFY2(qAbs(least - font) < 0.05, qPrintable(seen));  // one size
        const double room = (width - 30) / 20.0;
        QVERIFY2(right - left <= room + 1, qPrintable(seen));
        const bool inBox = bottom <= 36 + height / 20.0 + 1;
        const bool severalLines = bottom - top > 1.5 * font;
        if (size == QStringLiteral("own")) {
            QVERIFY2(qAbs(font - 9) < 0.05 && inBox, qPrintable(seen));
        } else if (size == QStringLiteral("least")) {
            QVERIFY2(qAbs(font - 7) < 0.05 && inBox, qPrintable(seen));
            // Cut on every line the box holds at that size.
            if (height >= 480) QVERIFY2(severalLines, qPrintable(seen));
        } else if (size == QStringLiteral("lines")) {
            QVERIFY2(font < 9 - 0.05 && font >= 7 - 0.05 && severalLines && inBox, qPrintable(seen));
        } else if (size == QStringLiteral("more lines")) {
            QVERIFY2(qAbs(font - 7) < 0.05 && severalLines && !inBox, qPrintable(seen));
        } else {
            // Smaller on one line, and only as much as it needs: half a point more would not fit.
            QVERIFY2(font < 8.5 && font >= 7 - 0.05 && !severalLines && inBox, qPrintable(seen));
            QVERIFY2((right - left) * (font + 0.5) / font > room, qPrintable(seen));
        }
    }

    // A text wrapped over the lines of its box is printed at the largest size, down to
    // 7 pt, at which it holds there: the size the fitting finds is the one found by laying
    // the text out at every size (in twentieths of a point), in boxes of two to eight
    // lines from 400 to 3000 twips wide. Wrapping drops the spaces that end a line.
    void wrappedTextTakesTheLargestSizeThatHolds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("points");
        QTest::newRow("words between full-width spaces")
            << QStringLiteral("設置場所　保守契約　経理部長　事務所奥　本社二階　年二回点") << 9.0;
        QTest::newRow("words of several lengths between full-width spaces")
            << QStringLiteral("設置場所　本社二階　経理課　事務所奥　保守契約　年二回　担当　鈴木") << 11.25;
        QTest::newRow("words between spaces")
            << QStringLiteral("Head office sales department, second section of the Tokyo branch") << 9.0;
        QTest::newRow("Japanese without spaces")
            << QStringLiteral("東京都千代田区丸の内一丁目二番三号丸の内第二ビルディング十五階東棟") << 9.0;
        QTest::newRow("lines of their own")
            << QStringLiteral("毎月第三水曜日に定期訪問\r\n駐車場なし　裏口から入る") << 9.0;
    }
    void wrappedTextTakesTheLargestSizeThatHolds() {
        QFETCH(QString, text);
        QFETCH(double, points);
        ui::installFontSubstitutions();
        report::detail::Fonts fonts;
        const report::FontSpec wanted{QStringLiteral("ＭＳ Ｐゴシック"), points, false};
        const report::detail::FontEntry& f = fonts.get(wanted);
        const QString shown = report::detail::displayText(text);
        const int size = f.font.pixelSize(), least = 140;
        // Whether the text wrapped at the width holds on the lines the box holds at px.
        const auto holds = [&](int px, double width, int height) {
            report::FontSpec s = wanted;
            s.size = px / 20.0;
            const report::detail::FontEntry& e = fonts.get(s);
            QTextLayout tl(shown, e.font);
            QTextOption opt;
            opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            tl.setTextOption(opt);
            tl.beginLayout();
            int lines = 0;
            for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
                line.setLineWidth(width);
                ++lines;
            }
            tl.endLayout();
            return lines <= std::max(1, static_cast<int>(std::floor((height + 0.5) / e.lineHeight)));
        };
        int checked = 0;
        QStringList wrong;
        for (int height : {330, 480, 570, 720, 960, 1230, 1500}) {
            for (int width = 400; width <= 3000; width += 20) {
                const double inner = width - 2 * report::detail::kTextPad;
                // Too long for one line at four fifths of its size: wrapped, not shrunk on
                // one line.
                if (f.advance(shown.section(QChar::LineSeparator, 0, 0)) * 0.8 <= inner) continue;
                int largest = 0;
                for (int px = size; px >= least && largest == 0; --px)
                    if (holds(px, inner, height)) largest = px;
                if (largest == 0) continue;  // cut at the least size
                const report::detail::FittedText fit = report::detail::fitText(
                    fonts, wanted, f, QRectF(0, 0, inner, height), text, report::ValueKind::Text);
                ++checked;
                if (fit.font->font.pixelSize() != largest)
                    wrong << QStringLiteral("%1 x %2 twips: %3 pt, not %4 pt")
                                 .arg(width)
                                 .arg(height)
                                 .arg(fit.font->font.pixelSize() / 20.0)
                                 .arg(largest / 20.0);
            }
        }
        QVERIFY2(checked >= 100, qPrintable(QString::number(checked)));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    // A code too long for its line breaks after a separator (a hyphen, a slash, a space,
    // ...), else between letters and digits, else between letters, and inside a run of
    // digits only where nothing else fits; never between a letter and its sound mark. In
    // a font of fixed pitch at the least size (a half-width character 70 twips wide), in
    // a box that holds so many characters a line.
    void codesBreakWhereTheyRead_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("characters");  // a line
        QTest::addColumn<QString>("lines");   // as printed, "|" between them
        QTest::newRow("digit groups") << QStringLiteral("SN-2024-0001-2345-6789") << 10
                                      << QStringLiteral("SN-2024-|0001-2345-|6789");
        QTest::newRow("slashes") << QStringLiteral("AB/CD/EFGH/IJKL") << 10 << QStringLiteral("AB/CD/|EFGH/IJKL");
        QTest::newRow("spaces") << QStringLiteral("PN 2024 ABC") << 10 << QStringLiteral("PN 2024|ABC");
        QTest::newRow("the first separator that fits") << QStringLiteral("LCD-156FHD-N01-JP") << 10
                                                       << QStringLiteral("LCD-|156FHD-|N01-JP");
        QTest::newRow("letters and digits") << QStringLiteral("QL820NWB12345678") << 10
                                            << QStringLiteral("QL820NWB|12345678");
        QTest::newRow("digits kept between letters") << QStringLiteral("ABC12345678XYZ") << 10
                                                     << QStringLiteral("ABC|12345678|XYZ");
        QTest::newRow("letters only") << QStringLiteral("ABCDEFGHIJKLMNOP") << 10 << QStringLiteral("ABCDEFGHIJ|KLMNOP");
        QTest::newRow("digits only") << QStringLiteral("1234567890123456") << 10 << QStringLiteral("1234567890|123456");
        QTest::newRow("digits longer than a line") << QStringLiteral("SN-12345678901234-X") << 10
                                                   << QStringLiteral("SN-|1234567890|1234-X");
        QTest::newRow("sound marks") << QStringLiteral("ｶﾞｷﾞｸﾞｹﾞｺﾞﾊﾟ") << 5 << QStringLiteral("ｶﾞｷﾞ|ｸﾞｹﾞ|ｺﾞﾊﾟ");
    }
    void codesBreakWhereTheyRead() {
        QFETCH(QString, code);
        QFETCH(int, characters);
        QFETCH(QString, lines);
        ui::installFontSubstitutions();
        report::detail::Fonts fonts;
        const report::FontSpec wanted{QStringLiteral("ＭＳ ゴシック"), 7, false};
        const report::detail::FontEntry& f = fonts.get(wanted);
        QCOMPARE(f.advance(QStringLiteral("0123456789")), 700.0);
        const report::detail::FittedText fit = report::detail::fitText(
            fonts, wanted, f, QRectF(0, 0, characters * 70 + 35, 240), code, report::ValueKind::Code);
        QCOMPARE(fit.font, &f);
        QCOMPARE(QString(fit.text).replace(QChar::LineSeparator, QLatin1Char('|')), lines);
        QCOMPARE(fit.height, std::max(240.0, lines.count(QLatin1Char('|')) * f.lineHeight + f.lineHeight));
    }

    // Fitting a text costs a few layouts however far it shrinks: a one-line text too long
    // for a box of one line even at the least size is cut without laying it out at each
    // size; a text that holds at a smaller size on the box's lines is found by halves; a
    // text fitted once (the preview, then the PDF) is not fitted again.
    void fittingLaysTheTextOutAFewTimes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("height");  // twips; 9 pt, 1500 twips wide
        QTest::addColumn<bool>("code");
        QTest::addColumn<int>("most");  // layouts
        QTest::newRow("one line, cut at the least size")
            << QStringLiteral("株式会社サンプル電機 東京営業所 12課の分室") << 240 << false << 1;
        QTest::newRow("two lines in a box of one, smaller")
            << QStringLiteral("毎月第三水曜日\r\n駐車場なし") << 300 << false << 6;
        QTest::newRow("sentence cut on the box's lines")
            << QStringLiteral("電源が入らない。基板の交換で直ったが、電源部の劣化が進んでいるので次回の点検で部品の交換を勧める。")
            << 480 << false << 6;
        QTest::newRow("code past its box") << QStringLiteral("QL820NWB-A1B2C3D4E5F6G7H8J9K0") << 240 << true << 2;
    }
    void fittingLaysTheTextOutAFewTimes() {
        QFETCH(QString, text);
        QFETCH(int, height);
        QFETCH(bool, code);
        QFETCH(int, most);
        ui::installFontSubstitutions();
        report::detail::Fonts fonts;
        const report::FontSpec wanted{QStringLiteral("ＭＳ Ｐゴシック"), 9, false};
        const report::detail::FontEntry& f = fonts.get(wanted);
        const auto kind = code ? report::ValueKind::Code : report::ValueKind::Text;
        const QRectF box(0, 0, 1500, height);
        const int before = report::detail::fitLayouts();
        const report::detail::FittedText fit = report::detail::fitText(fonts, wanted, f, box, text, kind);
        const int made = report::detail::fitLayouts() - before;
        QVERIFY2(made <= most, qPrintable(QString::number(made)));
        QVERIFY(fit.font->font.pixelSize() < f.font.pixelSize());
        const report::detail::FittedText again = report::detail::fitText(fonts, wanted, f, box, text, kind);
        QCOMPARE(report::detail::fitLayouts() - before, made);
        QCOMPARE(again.font, fit.font);
        QCOMPARE(again.text, fit.text);
    }

    // A grown text pushes down only what lies below it in its own horizontal span (and
    // through a rule across both columns, what lies below the rule); the band grows to
    // its tallest column.
    void growthStaysInItsColumn() {
        Shop shop;
        report::DataEnvironment env(shop.cn);
        addDemoCommand(env);
        report::Layout l(QStringLiteral("列の帳票"), QStringLiteral("列"), QStringLiteral("客一覧"));
        l.margins = {720, 720, 720, 720};
        auto& c = l.add(report::SectionKind::Detail, QStringLiteral("客"), 900, QStringLiteral("客"));
        c.field(0, 0, 2000, 240, QStringLiteral("住所")).canGrow();
        c.label(0, 300, 2000, 240, QStringLiteral("左の下"));
        c.label(3000, 0, 2000, 240, QStringLiteral("右の上"));
        c.label(3000, 300, 2000, 240, QStringLiteral("右の下"));
        c.rule(0, 600, 6000);
        c.label(3000, 630, 2000, 240, QStringLiteral("線の下"));
        report::Document doc(l, env.execute(l.command));
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("columns.pdf"));
        report::writePdf(doc, pdf);
        const auto words = pageWords(pdf, 1);
        // The first customer's address runs over several lines.
        const auto end = findWord(words, QStringLiteral("総務部気付"));
        const auto left = findWord(words, QStringLiteral("左の下"));
        const auto right = findWord(words, QStringLiteral("右の下"));
        const auto top = findWord(words, QStringLiteral("右の上"));
        const auto below = findWord(words, QStringLiteral("線の下"));
        QVERIFY2(end && left && right && top && below, qPrintable(pageText(pdf, 1)));
        QVERIFY2(end->y > top->y + 20, "the address grew");
        QVERIFY2(left->y > end->y, "pushed down in its column");
        QVERIFY2(qAbs(right->y - (top->y + 15)) < 0.5, qPrintable(QString::number(right->y - top->y)));
        QVERIFY2(below->y > left->y, "pushed through the rule");
        // The next customer starts below the grown band.
        const auto next = findWord(words, QStringLiteral("東京都"));
        QVERIFY(next);
        QVERIFY(end->y > next->y);
    }

    // The band fits between both margins: narrowed when they leave less than its width.
    void rightMarginKept() {
        Shop shop;
        QTemporaryDir out;
        report::Layout l = demoLayout();
        l.margins = {720, 2000, 1500, 720};
        const QString pdf = writeDemo(out, shop, l, QStringLiteral("narrow.pdf"));
        const auto words = pageWords(pdf, 1);
        QVERIFY(!words.isEmpty());
        const double right = 11906 / 20.0 - 1500 / 20.0;
        for (const Word& w : words) {
            QVERIFY2(w.x >= 2000 / 20.0 - 0.5, qPrintable(w.text));
            QVERIFY2(w.xMax <= right + 0.5, qPrintable(w.text + QStringLiteral(" ends at ") + QString::number(w.xMax)));
        }
        const auto page = findWord(words, QStringLiteral("1"));
        QVERIFY(page);
        QVERIFY2(pageText(pdf, 1).contains(QStringLiteral("1 / 2")), "the page number printed whole");
        // Right-aligned at the right margin.
        double rightmost = 0;
        for (const Word& w : words) rightmost = std::max(rightmost, w.xMax);
        QVERIFY2(rightmost > right - 2, qPrintable(QString::number(rightmost)));
    }

    // A band taller than a page goes on over the next pages, cut between lines.
    void bandTallerThanAPageIsSplit() {
        Shop shop;
        QStringList lines;
        for (int i = 1; i <= 160; ++i) lines << QStringLiteral("長文%1").arg(i, 3, 10, QLatin1Char('0'));
        shop.cn.execute(QStringLiteral("UPDATE 客 SET 住所 = ? WHERE 並び = 1"), {lines.join(QLatin1Char('\n'))});
        QTemporaryDir out;
        report::Layout l = demoWithMargins(720, 720);
        const QString pdf = writeDemo(out, shop, l, QStringLiteral("long.pdf"));
        const int pages = pdfPages(pdf);
        QVERIFY(pages >= 3);
        QString all;
        for (int p = 1; p <= pages; ++p) {
            const QString t = pageText(pdf, p);
            QVERIFY(t.contains(QStringLiteral("%1 / %2").arg(p).arg(pages)));
            all += t;
        }
        for (const QString& w : lines) QVERIFY2(all.count(w) == 1, qPrintable(w));  // no line lost or cut twice
        QVERIFY(all.indexOf(QStringLiteral("長文160")) < all.indexOf(QStringLiteral("住所の下")));
    }

    // A band at a page's end, wherever the end falls in it: the report's header, as tall
    // as each case asks, leaves `room` under it. A band of one line between a rule and a
    // bar stays on the page when its rule and line fit, the bar under it printed whole or
    // left out, and goes whole to the next page, rule and bar with it, when they do not;
    // a band of three lines between a rule and a bar is cut only between two of its lines;
    // the rule that closes the report ends with the page above it. Every page after the
    // first prints some of the rows; no line is lost or printed twice.
    void bandsAtAPageEnd() {
        Shop shop;
        shop.cn.execute(QStringLiteral("CREATE TABLE 組 (番号 LONG, 名 TEXT(20))"));
        shop.cn.execute(QStringLiteral("CREATE TABLE 行 (組番号 LONG, 本文 MEMO)"));
        shop.cn.execute(QStringLiteral("INSERT INTO 組 VALUES (1, '一行の組')"));
        shop.cn.execute(QStringLiteral("INSERT INTO 行 VALUES (1, ?)"),
                        {QStringLiteral("三行の1\r\n三行の2\r\n三行の3")});
        report::DataEnvironment env(shop.cn);
        env.addCommand(QStringLiteral("組行"), QStringLiteral("SHAPE {SELECT * FROM 組}  AS 組 APPEND ({SELECT * FROM 行}  "
                                                            "AS 行 RELATE '番号' TO '組番号') AS 行"));
        using report::SectionKind;
        const int body = report::kPageHeight - 2 * 720 - 500 - 300;
        QTemporaryDir out;
        QStringList wrong;
        // Each print written as PDF; the files are read back after the sweep, all at once.
        struct Written {
            QString at, pdf;
            int pages = 0;
        };
        std::vector<Written> written;
        // The one-line band takes 360 twips, the three-line band some 900, the closing rule 60.
        for (int room = 0; room <= 1500; room += 20) {
            report::Layout l(QStringLiteral("端の帳票"), QStringLiteral("端"), QStringLiteral("組行"));
            l.margins = {720, 720, 720, 720};
            l.add(SectionKind::ReportHeader, QStringLiteral("表紙"), body - room).label(0, 0, 3000, 240, QStringLiteral("表紙"));
            l.add(SectionKind::PageHeader, QStringLiteral("頭"), 500).label(0, 0, 3000, 240, QStringLiteral("%p / %P"));
            for (const bool group : {true, false}) {
                auto& band = l.add(group ? SectionKind::GroupHeader : SectionKind::Detail,
                                   group ? QStringLiteral("組_Header") : QStringLiteral("行_Detail"), 360,
                                   group ? QStringLiteral("組") : QStringLiteral("行"));
                band.rule(0, 0, 6000);
                band.field(0, 60, 6000, 240, group ? QStringLiteral("名") : QStringLiteral("本文")).canGrow();
                band.bar(0, 330, 6000);
            }
            l.add(SectionKind::PageFooter, QStringLiteral("足"), 300).label(0, 0, 3000, 240, QStringLiteral("足"));
            l.add(SectionKind::ReportFooter, QStringLiteral("結び"), 60).rule(0, 20, 6000);
            report::Document doc(l, env.execute(l.command));
            const QString pdf = out.filePath(QStringLiteral("ends-%1.pdf").arg(room));
            report::writePdf(doc, pdf);
            const QString at = QStringLiteral("room %1: ").arg(room);
            written.push_back({at, pdf, doc.pageCount()});
            for (int p = 2; p <= doc.pageCount(); ++p) {
                const std::vector<int> sections = doc.sectionsOnPage(p - 1);
                if (std::count(sections.begin(), sections.end(), 6) && sections.size() <= 3)
                    wrong << at + QStringLiteral("page %1 holds the closing rule alone").arg(p);
            }
            int oneLineOn = 0;
            for (int p = 0; p < doc.pageCount(); ++p) {
                const std::vector<int> sections = doc.sectionsOnPage(p);
                oneLineOn += std::count(sections.begin(), sections.end(), 3) > 0;
            }
            if (oneLineOn != 1) wrong << at + QStringLiteral("the band of one line on %1 pages").arg(oneLineOn);
            // Its line ends 300 twips down the band, the bar under it spans 330 to 345.
            for (int p = 0; p < doc.pageCount(); ++p)
                for (const report::Document::PlacedBand& b : doc.bandsOnPage(p)) {
                    if (b.section != 3) continue;
                    if (p != (room >= 300 ? 0 : 1))
                        wrong << at + QStringLiteral("the band of one line on page %1").arg(p + 1);
                    if (b.height > 330 && b.height < 345)
                        wrong << at + QStringLiteral("%1 twips of the bar under the band of one line").arg(b.height - 330);
                }
        }
        QStringList pdfs;
        for (const Written& w : written) pdfs << w.pdf;
        const testsupport::PdfTexts texts = testsupport::pdfTexts(pdfs);
        QVERIFY2(texts.ok(), qPrintable(texts.error));
        for (std::size_t i = 0; i < written.size(); ++i) {
            const Written& w = written[i];
            const QString& all = texts.files[static_cast<qsizetype>(i)];
            const QStringList pages = all.split(QLatin1Char('\f'));
            QVERIFY2(pages.size() > w.pages, qPrintable(w.at + QStringLiteral("%1 pages read of %2").arg(pages.size() - 1).arg(w.pages)));
            for (int p = 2; p <= w.pages; ++p) {
                const QString& text = pages[p - 1];
                if (!text.contains(QStringLiteral("一行の組")) && !text.contains(QStringLiteral("三行の")))
                    wrong << w.at + QStringLiteral("page %1 prints no row").arg(p);
            }
            for (const QString& word : {QStringLiteral("一行の組"), QStringLiteral("三行の1"), QStringLiteral("三行の2"),
                                        QStringLiteral("三行の3")})
                if (all.count(word) != 1) wrong << w.at + QStringLiteral("%1 printed %2 times").arg(word).arg(all.count(word));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // A heading and the band of one line after it, a bar under that line, at a page's
    // foot: both stay on the page when the heading and the line fit there, the bar left
    // out where it has no room, and both go to the next page when they do not.
    void aHeadingStaysWithARowWhoseBarHasNoRoom() {
        Shop shop;
        shop.cn.execute(QStringLiteral("CREATE TABLE 組 (番号 LONG, 名 TEXT(20))"));
        shop.cn.execute(QStringLiteral("CREATE TABLE 行 (組番号 LONG, 本文 MEMO)"));
        shop.cn.execute(QStringLiteral("INSERT INTO 組 VALUES (1, '見出し')"));
        shop.cn.execute(QStringLiteral("INSERT INTO 行 VALUES (1, '合計の行')"));
        report::DataEnvironment env(shop.cn);
        env.addCommand(QStringLiteral("組行"), QStringLiteral("SHAPE {SELECT * FROM 組}  AS 組 APPEND ({SELECT * FROM 行}  "
                                                            "AS 行 RELATE '番号' TO '組番号') AS 行"));
        using report::SectionKind;
        const int body = report::kPageHeight - 2 * 720 - 500 - 300;
        QStringList wrong;
        // The heading takes 300 twips; the line 240 under it, its bar 270 to 285.
        for (int room = 400; room <= 700; room += 5) {
            report::Layout l(QStringLiteral("見出しの帳票"), QStringLiteral("見出し"), QStringLiteral("組行"));
            l.margins = {720, 720, 720, 720};
            l.add(SectionKind::ReportHeader, QStringLiteral("表紙"), body - room).label(0, 0, 3000, 240, QStringLiteral("表紙"));
            l.add(SectionKind::PageHeader, QStringLiteral("頭"), 500).label(0, 0, 3000, 240, QStringLiteral("%p / %P"));
            auto& heading = l.add(SectionKind::GroupHeader, QStringLiteral("組_Header"), 300, QStringLiteral("組"));
            heading.heading = true;
            heading.field(0, 0, 6000, 240, QStringLiteral("名"));
            auto& row = l.add(SectionKind::Detail, QStringLiteral("行_Detail"), 300, QStringLiteral("行"));
            row.field(0, 0, 6000, 240, QStringLiteral("本文"));
            row.bar(0, 270, 6000);
            l.add(SectionKind::PageFooter, QStringLiteral("足"), 300).label(0, 0, 3000, 240, QStringLiteral("足"));
            const report::Document doc(l, env.execute(l.command));
            const int expected = room >= 540 ? 0 : 1;
            for (int p = 0; p < doc.pageCount(); ++p)
                for (const report::Document::PlacedBand& b : doc.bandsOnPage(p)) {
                    if ((b.section == 3 || b.section == 4) && p != expected)
                        wrong << QStringLiteral("room %1: section %2 on page %3").arg(room).arg(b.section).arg(p + 1);
                    if (b.section == 4 && b.height > 270 && b.height < 285)
                        wrong << QStringLiteral("room %1: %2 twips of the bar").arg(room).arg(b.height - 270);
                }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // Group headings go on a page only with the band after them. The page's end falls
    // where each case puts it (the report's header, tall as it is asked, pushes the
    // rest down): the heading of a customer (組) above the heading of an order (子)
    // above its lines (孫); 子二 has no lines. Each word given prints on that page only.
    void headingsGoWithTheirFirstRow_data() {
        QTest::addColumn<int>("room");        // twips page 1 leaves under its headers
        QTest::addColumn<int>("firstLines");  // lines of 孫一's text
        QTest::addColumn<int>("lastLines");   // lines of 孫三's text
        QTest::addColumn<QStringList>("pages");  // "word@page"
        // Page 1 from the top of its body: 組一 0-900, 子一 -1200, 孫一 -1460, 孫二
        // -1720, 子二 -2020, 組二 -2920, 子三 -3220, 孫三 -3480 (lines of one line each).
        QTest::newRow("a chain of headings goes with its first row")
            << 3320 << 1 << 1 << QStringList{"子二@1", "組二@2", "クミニ@2", "子三@2", "孫三の01行@2"};
        QTest::newRow("a heading is never split")
            << 2520 << 1 << 1 << QStringList{"子二@1", "組二@2", "クミニ@2", "子三@2"};
        QTest::newRow("a heading without rows stays at the foot")
            << 2040 << 1 << 1 << QStringList{"孫二@1", "子二@1", "組二@2", "子三@2"};
        QTest::newRow("a heading without rows goes on when it does not fit")
            << 1920 << 1 << 1 << QStringList{"孫二@1", "子二@2", "組二@2"};
        QTest::newRow("a row taller than a page begins under its headings")
            << 5020 << 1 << 100 << QStringList{"組二@1", "子三@1", "孫三の01行@1", "孫三の30行@2"};
        QTest::newRow("a row taller than a page whose first line has no room")
            << 3320 << 1 << 100 << QStringList{"子二@1", "組二@2", "子三@2", "孫三の01行@2", "孫三の100行@3"};
        QTest::newRow("under the report's header, no room for the first row's line")
            << 1300 << 1 << 1 << QStringList{"表紙@1", "組一@2", "子一@2", "孫一の01行@2"};
        QTest::newRow("under the report's header, the first row begins there")
            << 1500 << 3 << 1 << QStringList{"表紙@1", "組一@1", "子一@1", "孫一の01行@1", "孫一の03行@2"};
    }
    void headingsGoWithTheirFirstRow() {
        QFETCH(int, room);
        QFETCH(int, firstLines);
        QFETCH(int, lastLines);
        QFETCH(QStringList, pages);
        Shop shop;
        shop.cn.execute(QStringLiteral("CREATE TABLE 組 (番号 LONG, 名 TEXT(20), 読み TEXT(20))"));
        shop.cn.execute(QStringLiteral("CREATE TABLE 子 (組番号 LONG, 番号 LONG, 名 TEXT(20))"));
        shop.cn.execute(QStringLiteral("CREATE TABLE 孫 (子番号 LONG, 順 LONG, 本文 MEMO)"));
        for (const char* row : {"1, '組一', 'クミイチ'", "2, '組二', 'クミニ'"})
            shop.cn.execute(QStringLiteral("INSERT INTO 組 VALUES (%1)").arg(QString::fromUtf8(row)));
        for (const char* row : {"1, 1, '子一'", "1, 2, '子二'", "2, 3, '子三'"})
            shop.cn.execute(QStringLiteral("INSERT INTO 子 VALUES (%1)").arg(QString::fromUtf8(row)));
        const auto text = [](const QString& name, int lines) {
            QStringList out;
            for (int i = 1; i <= lines; ++i) out << QStringLiteral("%1の%2行").arg(name).arg(i, 2, 10, QLatin1Char('0'));
            return out.join(QStringLiteral("\r\n"));
        };
        const QString line = QStringLiteral("INSERT INTO 孫 VALUES (?, ?, ?)");
        shop.cn.execute(line, {1, 1, text(QStringLiteral("孫一"), firstLines)});
        shop.cn.execute(line, {1, 2, QStringLiteral("孫二")});
        shop.cn.execute(line, {3, 1, text(QStringLiteral("孫三"), lastLines)});
        report::DataEnvironment env(shop.cn);
        env.addCommand(QStringLiteral("見出し"),
                       QStringLiteral("SHAPE {SELECT * FROM 組 ORDER BY 番号}  AS 組 APPEND (( SHAPE {SELECT * FROM 子 "
                                      "ORDER BY 番号}  AS 子 APPEND ({SELECT * FROM 孫 ORDER BY 順}  AS 孫 RELATE '番号' TO "
                                      "'子番号') AS 孫) AS 子 RELATE '番号' TO '組番号') AS 子"));
        using report::SectionKind;
        report::Layout l(QStringLiteral("見出しの帳票"), QStringLiteral("見出し"), QStringLiteral("見出し"));
        l.margins = {720, 720, 720, 720};
        const int body = report::kPageHeight - 2 * 720 - 500 - 300;
        l.add(SectionKind::ReportHeader, QStringLiteral("表紙"), body - room).label(0, 0, 3000, 240, QStringLiteral("表紙"));
        l.add(SectionKind::PageHeader, QStringLiteral("頭"), 500).label(0, 0, 3000, 240, QStringLiteral("%p / %P"));
        auto& customer = l.add(SectionKind::GroupHeader, QStringLiteral("組_Header"), 900, QStringLiteral("組"));
        customer.heading = true;
        customer.field(0, 0, 4000, 300, QStringLiteral("名")).size(12).bold();
        customer.field(0, 600, 4000, 240, QStringLiteral("読み"));
        auto& order = l.add(SectionKind::GroupHeader, QStringLiteral("子_Header"), 300, QStringLiteral("子"));
        order.heading = true;
        order.field(300, 0, 3000, 240, QStringLiteral("名"));
        l.add(SectionKind::Detail, QStringLiteral("孫_Detail"), 260, QStringLiteral("孫"))
            .field(600, 0, 6000, 240, QStringLiteral("本文"))
            .canGrow();
        l.add(SectionKind::PageFooter, QStringLiteral("足"), 300).label(0, 0, 3000, 240, QStringLiteral("ページの足"));
        report::Document doc(l, env.execute(l.command));
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("headings.pdf"));
        report::writePdf(doc, pdf);
        QStringList texts;
        for (int p = 1; p <= doc.pageCount(); ++p) texts << pageText(pdf, p);
        for (const QString& expected : pages) {
            const QString word = expected.section(QLatin1Char('@'), 0, 0);
            QList<int> on;
            for (int p = 0; p < texts.size(); ++p)
                if (texts[p].contains(word)) on << p + 1;
            QVERIFY2(on == QList<int>{expected.section(QLatin1Char('@'), 1).toInt()},
                     qPrintable(QStringLiteral("%1 on the pages %2 of:\n%3")
                                    .arg(word, QString::number(on.value(0)), texts.join(QStringLiteral("\n----\n")))));
        }
    }

    // The PDF is written by threads (each writer every other page, the files joined):
    // its pages are those one painter on one PDF writer makes, word for word and place
    // for place, in the same order.
    void pdfOfThreadsHasThePagesOfOnePainter() {
        Shop shop;
        QStringList lines;
        for (int i = 1; i <= 400; ++i) lines << QStringLiteral("長文%1").arg(i, 3, 10, QLatin1Char('0'));
        shop.cn.execute(QStringLiteral("UPDATE 客 SET 住所 = ? WHERE 並び = 1"), {lines.join(QLatin1Char('\n'))});
        report::DataEnvironment env(shop.cn);
        addDemoCommand(env);
        const report::Layout l = demoWithMargins(720, 720);
        report::Document doc(l, env.execute(l.command), QDateTime(QDate(2026, 4, 1), QTime(9, 5, 7)));
        QVERIFY2(doc.pageCount() >= 7 && doc.pageCount() % 2 == 1, qPrintable(QString::number(doc.pageCount())));
        QTemporaryDir out;
        const QString threaded = out.filePath(QStringLiteral("threads.pdf"));
        report::writePdf(doc, threaded);
        const QString single = out.filePath(QStringLiteral("single.pdf"));
        {
            QPdfWriter pdf(single);
            pdf.setResolution(1440);
            pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
            QPainter p(&pdf);
            for (int page = 0; page < doc.pageCount(); ++page) {
                if (page > 0) pdf.newPage();
                doc.paintPage(p, page);
            }
        }
        QCOMPARE(pdfPages(threaded), doc.pageCount());
        for (int page = 1; page <= doc.pageCount(); ++page) {
            const auto a = pageWords(threaded, page), b = pageWords(single, page);
            QVERIFY2(!a.isEmpty(), qPrintable(QString::number(page)));
            QCOMPARE(a.size(), b.size());
            for (qsizetype i = 0; i < a.size(); ++i) {
                QCOMPARE(a[i].text, b[i].text);
                QCOMPARE(a[i].x, b[i].x);
                QCOMPARE(a[i].y, b[i].y);
                QCOMPARE(a[i].xMax, b[i].xMax);
            }
            QVERIFY(pageText(threaded, page).contains(QStringLiteral("%1 / %2").arg(page).arg(doc.pageCount())));
        }
        // Every page draws with a font embedded in the file.
        const QString fonts = run(QStringLiteral("pdffonts"), {threaded});
        const QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY2(rows.size() >= 2, qPrintable(fonts));
        for (const QString& row : rows) QVERIFY2(row.contains(QStringLiteral(" yes ")), qPrintable(fonts));
    }

    // Parts are joined page by page in turn, for any number of parts and shares that
    // differ by one page.
    void pdfPartsJoinedInTurn_data() {
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("pages");
        QTest::newRow("two, even") << 2 << 6;
        QTest::newRow("two, odd") << 2 << 5;
        QTest::newRow("three") << 3 << 8;
        QTest::newRow("one") << 1 << 3;
    }
    void pdfPartsJoinedInTurn() {
        QFETCH(int, parts);
        QFETCH(int, pages);
        QTemporaryDir out;
        QStringList files;
        for (int k = 0; k < parts; ++k) {
            files << out.filePath(QStringLiteral("part%1.pdf").arg(k));
            QPdfWriter pdf(files.back());
            QPainter p(&pdf);
            p.setFont(QFont(QStringLiteral("IPAGothic"), 24));
            bool first = true;
            for (int page = k; page < pages; page += parts) {
                if (!first) pdf.newPage();
                first = false;
                p.drawText(QPointF(500, 1000), QStringLiteral("第%1頁").arg(page + 1));
            }
        }
        const QString joined = out.filePath(QStringLiteral("joined.pdf"));
        QFile file(joined);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QString why;
        QVERIFY2(report::detail::joinPdfParts(files, pages, file, &why), qPrintable(why));
        file.close();
        QCOMPARE(pdfPages(joined), pages);
        for (int page = 1; page <= pages; ++page)
            QCOMPARE(pageText(joined, page).trimmed(), QStringLiteral("第%1頁").arg(page));
        // A file that is not such a PDF is refused, naming it.
        QFile bad(out.filePath(QStringLiteral("bad.pdf")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("%PDF-1.4\nnot really\n");
        bad.close();
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        QVERIFY(!report::detail::joinPdfParts({files.front(), bad.fileName()}, pages, sink, &why));
        QVERIFY2(why.contains(QStringLiteral("bad.pdf")), qPrintable(why));
    }

    // A PDF that cannot be written is told with the reason and leaves no file behind
    // (%F: the folder the test saves in).
    void unwritablePdfReported_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing folder") << QStringLiteral("nowhere/out.pdf")
                                        << QStringLiteral("フォルダ '%F/nowhere' が見つからないため、ファイル 'out.pdf' を保存できません。");
        QTest::newRow("a folder") << QStringLiteral("folder")
                                  << QStringLiteral("'folder' はファイルではない（フォルダや装置など）ため、PDF ファイルを保存できません。");
    }
    void unwritablePdfReported() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        Shop shop;
        report::DataEnvironment env(shop.cn);
        addDemoCommand(env);
        const report::Layout l = demoWithMargins(720, 720);
        report::Document doc(l, env.execute(l.command));
        QTemporaryDir out;
        QVERIFY(QDir(out.path()).mkdir(QStringLiteral("folder")));
        const QString path = out.filePath(name);
        QString description;
        try {
            report::writePdf(doc, path);
        } catch (const db::Error& e) {
            description = e.description();
        }
        QCOMPARE(description, QString(message).replace(QLatin1String("%F"), QDir::toNativeSeparators(out.path())));
        QVERIFY(!QFileInfo(path).isFile());
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }

    // Texts are drawn as the fonts' glyphs without shaping only where shaping would set
    // them the same: each such text is as wide as the text layout makes it; texts that
    // join, combine, run right to left or need another font are left to the layout.
    void glyphsSetAsShapingSetsThem() {
        ui::installFontSubstitutions();
        report::detail::Fonts fonts;
        const QStringList plain = {QStringLiteral("¥12,345,678"), QStringLiteral("2026/12/14(月)"),
                                   QStringLiteral("R-2024-000123"), QStringLiteral("株式会社サンプル電機 東京営業所"),
                                   QStringLiteral("ﾔﾏﾀﾞ ﾀﾛｳ"), QStringLiteral("AVAWAY To, Ltd. fi ffl"),
                                   QStringLiteral("info@example.co.jp ①―…〜")};
        const QStringList shaped = {QStringLiteral("Cafe\u0301"), QStringLiteral("مرحبا"), QStringLiteral("A😀B"),
                                    QStringLiteral("葛\U000E0100城"), QStringLiteral("a\u200Db")};
        for (const char* family : {"ＭＳ Ｐゴシック", "ＭＳ ゴシック", "ＭＳ 明朝"}) {
            for (bool bold : {false, true}) {
                const report::FontSpec spec{QString::fromUtf8(family), 11.25, bold};
                const report::detail::FontEntry& f = fonts.get(spec);
                for (const QString& t : plain + shaped) {
                    QTextLayout tl(t, f.font);
                    tl.beginLayout();
                    const QTextLine line = tl.createLine();
                    tl.endLayout();
                    const double shapedWidth = line.horizontalAdvance();
                    QVERIFY(shapedWidth > 0);
                    QGlyphRun run;
                    double width = -1;
                    const bool placed = f.placeGlyphs(t, run, width);
                    QVERIFY2(placed == plain.contains(t), qPrintable(QString::fromUtf8(family) + QLatin1Char(' ') + t));
                    if (placed) QCOMPARE(run.glyphIndexes().size(), t.size());
                    QVERIFY2(std::abs(f.advance(t) - shapedWidth) < 0.01,
                             qPrintable(t + QStringLiteral(": %1 / %2").arg(f.advance(t)).arg(shapedWidth)));
                }
            }
        }
    }

    // A value looked at as stored, before a text is made of it (as most rows of a long
    // list are laid out): said to fit on one line exactly where its text is said to, and
    // never for a text with a line break, a character beyond the first plane, or bytes
    // that are not UTF-8, which are laid out as texts.
    void storedTextsFitAsTheirTexts() {
        ui::installFontSubstitutions();
        report::detail::Fonts fonts;
        QList<QByteArray> stored;
        for (const QString& t :
             {QString(), QStringLiteral("03-1234-5678"), QStringLiteral("R-2024-000123-ABCDEFGHIJKLMNOP"),
              QStringLiteral("株式会社サンプル電機　東京営業所"), QStringLiteral("ｶﾌﾞｼｷｶﾞｲｼｬ ﾔﾏﾀﾞ ﾊﾟｰﾂ"),
              QStringLiteral("info@example.co.jp"), QStringLiteral("Cafe\u0301 ｶ\u3099"), QStringLiteral("a\u200Db é ß"),
              QStringLiteral("A😀B"), QStringLiteral("葛\U000E0100城"), QStringLiteral("一行目\n二行目"),
              QStringLiteral("a\r\nb"), QStringLiteral("ab\rc"), QStringLiteral("a\u2028b")})
            stored << t.toUtf8();
        stored << QByteArray("ab\xff" "cd") << QByteArray("\xe6\x97") << QByteArray("\xc0\xae") << QByteArray("\xed\xa0\x80");
        for (const report::FontSpec& wanted : {report::FontSpec{QStringLiteral("ＭＳ Ｐゴシック"), 9, false},
                                               report::FontSpec{QStringLiteral("ＭＳ ゴシック"), 14.25, true}}) {
            const report::detail::FontEntry& f = fonts.get(wanted);
            for (const QByteArray& bytes : stored) {
                const QString text = QString::fromUtf8(bytes);
                const bool plain = text.toUtf8() == bytes && !text.contains(QLatin1Char('\n')) &&
                                   !text.contains(QLatin1Char('\r')) && !text.contains(QChar::LineSeparator) &&
                                   std::none_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
                const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
                for (double width = 1; width < 1e5; width *= 1.05) {
                    const bool expected = plain && f.surelyFits(report::detail::displayText(text), width);
                    QVERIFY2(f.surelyFitsUtf8(view, width) == expected,
                             qPrintable(QStringLiteral("%1 at %2 px: %3").arg(text).arg(width).arg(expected)));
                }
                // What it is for: a short plain value in a wide box is taken as it is.
                if (plain) QVERIFY2(f.surelyFitsUtf8(view, 1e5), qPrintable(text));
            }
        }
    }

    // A name holding characters beyond the first plane (𠮷, emoji) is in the PDF's text
    // whole, as printed, however the file is written: by one writer, by writers whose
    // files are joined, printed into a file. A search of the file finds it, the joiners
    // between the people of the emoji included. (The letter and its accent are drawn as
    // one glyph, é: the text is what is drawn.) The joiners are drawn with the glyph of a
    // space of the emoji's font; a selector of a form of 葛 that the Japanese font does
    // not hold is drawn with the glyph of its spaces, which keep their text.
    void textBeyondTheFirstPlaneInThePdf_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("onePage");
        QTest::newRow("one writer") << "save" << true;
        QTest::newRow("writers joined") << "save" << false;
        QTest::newRow("printed into a file") << "print" << false;
    }
    void textBeyondTheFirstPlaneInThePdf() {
        QFETCH(QString, how);
        QFETCH(bool, onePage);
        const QString name = QString::fromUtf8("𠮷野家👨\u200D👩\u200D👧🇯🇵e\u0301");
        const QString other = QString::fromUtf8("𩸽の𠮷田 葛\U000E0100城");
        Shop shop;
        shop.cn.execute(QStringLiteral("UPDATE 客 SET 名前 = ? WHERE 並び = 1"), {name});
        shop.cn.execute(QStringLiteral("UPDATE 客 SET 名前 = ? WHERE 並び = 3"), {other});
        if (onePage) shop.cn.execute(QStringLiteral("DELETE FROM 客 WHERE 並び = 2"));
        report::DataEnvironment env(shop.cn);
        addDemoCommand(env);
        const report::Layout l = demoWithMargins(720, 720);
        report::Document doc(l, env.execute(l.command), QDateTime(QDate(2026, 4, 1), QTime(9, 5, 7)));
        QCOMPARE(doc.pageCount() == 1, onePage);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("names.pdf"));
        if (how == QLatin1String("save")) {
            report::writePdf(doc, pdf);
        } else {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            QVERIFY(report::printPages(doc, printer));
        }
        const auto texts = testsupport::pdfTexts({pdf});
        QVERIFY2(texts.ok(), qPrintable(texts.error));
        const QString text = texts.files.front();
        QVERIFY2(text.contains(name.normalized(QString::NormalizationForm_C)), qPrintable(text));
        QVERIFY2(text.contains(QString::fromUtf8("𩸽の𠮷田 葛城")), qPrintable(text));
        // Japanese text as it was: the IPA fonts' own text, the page's place in the report.
        QVERIFY2(text.contains(QStringLiteral("毎ページの見出し")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("1 / %1").arg(doc.pageCount())), qPrintable(text));
    }

    // Japanese text in the substituted fonts, embedded; page 1 as an image.
    void fontsEmbeddedAndPageImage() {
        Shop shop;
        QTemporaryDir out;
        const QString pdf = writeDemo(out, shop, demoWithMargins(720, 720), QStringLiteral("fonts.pdf"));
        const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
        const QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY2(!rows.isEmpty(), qPrintable(fonts));
        for (const QString& row : rows) {
            QVERIFY2(row.contains(QStringLiteral("IPA")), qPrintable(fonts));
            QVERIFY2(row.contains(QStringLiteral(" yes ")), qPrintable(fonts));  // embedded
        }
        const QString prefix = out.filePath(QStringLiteral("page"));
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
        QImage page(prefix + QStringLiteral(".png"));
        QVERIFY(!page.isNull());
        int dark = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 100;
        QVERIFY(dark > 500);
        if (qEnvironmentVariableIsSet("VARLO_KEEP_REPORT_PNG"))
            QFile::copy(prefix + QStringLiteral(".png"), qEnvironmentVariable("VARLO_KEEP_REPORT_PNG"));
    }
};

VARLO_TEST(ReportEngineTest)
#include "engine_test.moc"
