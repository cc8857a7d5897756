// The customer sheet from the data tables to the printed page.
#include <QTemporaryDir>
#include <QtTest>

#include "common/worktables.h"
#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/report/output.h"
#include "platform/ui/testing.h"
#include "printing/customerenv.h"
#include "printing/customerlayouts.h"
#include "printing/customerprepare.h"
#include "printing/printrun.h"
#include "printing/pdftext.h"
#include "support/fixture.h"
#include "support/testmain.h"

namespace {

using pdftest::inOrder;
using pdftest::pdfText;

struct Shop {
    testsupport::ProgramFolder folder;
    db::Connection cn;
    Shop() {
        cn.open(folder.addDataFile(testsupport::DataKind::Customer, QStringLiteral("店A")), core::databasePassword());
        add("INSERT INTO ユーザー (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 表示名, 表示名ﾌﾘｶﾞﾅ, 自宅住所) VALUES (?, ?, ?, ?, ?)",
            {12, 0, "山田商店", "やまだしょうてん", "東京都\r\n千代田区"});
    }
    void add(const char* sql, std::vector<db::Value> v) { cn.execute(QString::fromUtf8(sql), v); }
    void item(int id, const char* name, const char* print, const char* content) {
        add("INSERT INTO 自由項目名 (項目ID, 項目識別ID, 項目名, 順位, 通常表示, 印字表示) VALUES (?, 0, ?, ?, 'する', ?)",
            {id, name, id, print});
        if (content)
            add("INSERT INTO 項目内容 (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 項目ID, 内容識別ID, 項目内容) VALUES (12, 0, ?, 0, ?)",
                {id, content});
    }
    std::unique_ptr<report::Document> sheet(report::Layout& layout) {
        auto env = printing::makeDataEnvironment1(cn);
        env->command(QStringLiteral("ユーザー")).setParameter(QStringLiteral("ユーザーID"), QStringLiteral("12"));
        env->command(QStringLiteral("ユーザー")).setParameter(QStringLiteral("ユーザー識別ID"), QStringLiteral("0"));
        printing::PrintJob job{cn, common::customerWorkTables(), [&] {
                                   printing::prepareCustomerSheet(cn, 12, 0,
                                                                  QStringLiteral(" ORDER BY 件名.登録日 ,件名.件名ID"));
                               }};
        return printing::buildPrint(job, layout, *env, QString());
    }
};

}  // namespace

class CustomerSheetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void aFullSheet() {
        Shop f;
        f.item(1, "担当", "する", "佐藤, \"営業\"");
        f.item(2, "地区", "しない", "北");
        f.item(3, "規模", "する", "");
        f.item(4, "業種", "する", "小売");
        f.item(5, "紹介", "する", "田中");
        f.item(6, "未記入", "する", nullptr);
        f.add("INSERT INTO 納品リスト (納品ID, 納品識別ID, ﾕｰｻﾞｰID, 納入日, 品名, 定価, 売値) VALUES (?, 0, 12, ?, ?, ?, ?)",
              {1, "2025/04/01(火)", "旧型複合機", 300000, nullptr});
        f.add("INSERT INTO 納品リスト (納品ID, 納品識別ID, ﾕｰｻﾞｰID, 納入日, 品名, 定価, 売値) VALUES (?, 0, 12, ?, ?, ?, ?)",
              {2, "2026/02/01(日)", "新型複合機", 500000, 450000});
        f.add("INSERT INTO リースリスト (ﾘｰｽID, ﾘｰｽ識別ID, 納品ID, ﾕｰｻﾞｰID, ﾘｰｽ名, 月々支払) VALUES (?, 0, 2, 12, ?, ?)",
              {9, "後のリース", 7000});
        f.add("INSERT INTO リースリスト (ﾘｰｽID, ﾘｰｽ識別ID, 納品ID, ﾕｰｻﾞｰID, ﾘｰｽ名, 月々支払) VALUES (?, 0, 2, 12, ?, ?)",
              {3, "先のリース", 12000});
        f.add("INSERT INTO 件名 (件名ID, 件名識別ID, ﾕｰｻﾞｰID, 登録日, 件名, 判定, K印字, 予定日) VALUES (?, 0, 12, ?, ?, ?, ?, ?)",
              {5, "2026/03/01(日)", "入替の相談", "続行", 1, "2026/04/01(水)"});
        f.add("INSERT INTO 件名 (件名ID, 件名識別ID, ﾕｰｻﾞｰID, 登録日, 件名, 判定, K印字, 予定日) VALUES (?, 0, 12, ?, ?, ?, ?, ?)",
              {6, "2026/03/02(月)", "印刷しない件名", "続行", 0, ""});
        f.add("INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ﾕｰｻﾞｰID, 登録日, 記録者, Rログ) VALUES (?, 0, 5, 12, ?, '鈴木', ?)",
              {1, "2026/03/02(月)", "古い記録"});
        f.add("INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ﾕｰｻﾞｰID, 登録日, 記録者, Rログ) VALUES (?, 0, 5, 12, ?, '鈴木', ?)",
              {2, "2026/03/09(月)", "新しい記録"});

        auto layout = printing::dataReport1();
        auto doc = f.sheet(layout);
        for (const QString& t : common::customerWorkTables()) {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT * FROM ") + t, f.cn);
            QVERIFY2(rs.eof(), qPrintable(t));
        }
        QTemporaryDir dir;
        const QString text = pdfText(*doc, dir);
        const QString missing = inOrder(
            text, {"ユ ー ザ ー 情 報", "やまだしょうてん", "山田商店", "担当", "佐藤, \"営業\"", "規模", "業種", "小売",
                   "紹介", "田中", "新型複合機", "先のリー", "12000", "旧型複合機", "300000", "2026/04/01(水)",
                   "入替の相談", "新しい記録", "古い記録", "- 終", "了 -"});
        QVERIFY2(missing.isEmpty(), qPrintable(missing + QStringLiteral(" in:\n") + text));
        for (const char* absent : {"北", "地区", "未記入", "後のリース", "印刷しない件名", "項目なし", "納品情報なし"})
            QVERIFY2(!text.contains(QString::fromUtf8(absent)), absent);
    }

    // The delivery block prints its widest values whole: the model in the largest smaller
    // font its box holds (half a point more would not fit), the maker, a product of two
    // parts, the dates, the prices and the monthly payment at the block's size.
    void deliveryBlockPrintsWhole() {
        Shop f;
        const QString maker = "ＡＢＣ電機株式会社", product = "サーバーラック一式（ＵＰＳ・無停電電源装置付き）",
                      model = "LCD-156FHD-N01";
        f.add("INSERT INTO 納品リスト (納品ID, 納品識別ID, ﾕｰｻﾞｰID, 納入日, ﾒｰｶｰ, 品名, 型番, ｼﾘｱﾙ, 定価, 売値, 仕切) "
              "VALUES (1, 0, 12, ?, ?, ?, ?, ?, ?, ?, ?)",
              {"2026/12/28(月)", maker, product, model, "SN12345678", 12345678, 12345678, 12345678});
        f.add("INSERT INTO リースリスト (ﾘｰｽID, ﾘｰｽ識別ID, 納品ID, ﾕｰｻﾞｰID, ﾘｰｽ名, 開始日, 終了日, 月々支払) "
              "VALUES (1, 0, 1, 12, ?, ?, ?, ?)",
              {"複合機", "2026/12/28(月)", "2031/12/27(土)", 999999});
        auto layout = printing::dataReport1();
        auto doc = f.sheet(layout);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
        report::writePdf(*doc, pdf);
        const QString text = pdftest::fileText(pdf);
        QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text));
        const auto words = pdftest::pageWords(pdf, 1).words;
        auto room = [&](const char* column) {
            for (const auto& sec : layout.sections())
                for (const auto& c : sec.controls)
                    if (c.kind == report::ControlKind::Field && c.column == QString::fromUtf8(column))
                        return std::pair{(c.width - 30) / 20.0, c.font.size};
            return std::pair{0.0, 0.0};
        };
        const auto date = pdftest::phrase(words, "2026/12/28(月)");
        QVERIFY(date);
        {
            const auto [width, size] = room("型番");
            const auto p = pdftest::phrase(words, model);
            QVERIFY2(p, qPrintable(model + " in:\n" + text));
            const QString sizes = QString("%1: %2 pt, %3 of %4 pt wide").arg(model).arg(p->size).arg(p->box.width()).arg(width);
            QVERIFY2(p->size < size - 0.5 && p->size >= 7 - 0.05, qPrintable(sizes));
            QVERIFY2(p->box.width() <= width + 1, qPrintable(sizes));
            QVERIFY2(p->box.width() * (p->size + 0.5) / p->size > width, qPrintable(sizes));
        }
        // The maker on the delivery date's line, the product on the line below.
        const auto onMaker = pdftest::phrase(words, maker), onProduct = pdftest::phrase(words, product);
        QVERIFY2(onMaker && onProduct, qPrintable(text));
        QVERIFY(qAbs(onMaker->box.bottom() - date->box.bottom()) < 1);
        QVERIFY(onProduct->box.top() > onMaker->box.bottom());
        // The values that fit print at the block's size, the monthly payment among them.
        for (const QString& value : {QString("2026/12/28(月)"), QString("12345678"), QString("999999"),
                                     QString("2031/12/27(土)"), QString("複合機"), maker, product}) {
            const auto p = pdftest::phrase(words, value);
            QVERIFY2(p, qPrintable(value));
            QVERIFY2(qAbs(p->size - room("月々支払").second) < 0.05, qPrintable(QString("%1: %2 pt").arg(value).arg(p->size)));
        }
    }

    void placeholdersAndHiddenSections_data() {
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("dropped");
        QTest::newRow("all") << QList<int>{} << QStringList{"項目なし", "納品情報なし", "ひとつの件名", "- 終", "了 -"}
                             << QStringList{};
        QTest::newRow("no free items") << QList<int>{4} << QStringList{"納品情報なし", "ひとつの件名"}
                                       << QStringList{"項目なし"};
        QTest::newRow("no deliveries") << QList<int>{5} << QStringList{"項目なし", "ひとつの件名"}
                                       << QStringList{"納品情報なし"};
        QTest::newRow("no subjects") << QList<int>{6, 7} << QStringList{"項目なし", "納品情報なし", "- 終", "了 -"}
                                     << QStringList{"ひとつの件名", "唯一の記録"};
    }
    void placeholdersAndHiddenSections() {
        QFETCH(QList<int>, hidden);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, dropped);
        Shop f;
        f.add("INSERT INTO 件名 (件名ID, 件名識別ID, ﾕｰｻﾞｰID, 登録日, 件名, 判定, K印字) VALUES (5, 0, 12, ?, ?, '続行', 1)",
              {"2026/03/01(日)", "ひとつの件名"});
        f.add("INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ﾕｰｻﾞｰID, 登録日, Rログ) VALUES (1, 0, 5, 12, ?, ?)",
              {"2026/03/02(月)", "唯一の記録"});
        auto layout = printing::dataReport1();
        for (int i : hidden) layout.setSectionVisible(i, false);
        auto doc = f.sheet(layout);
        QTemporaryDir dir;
        const QString text = pdfText(*doc, dir);
        const QString missing = inOrder(text, shown);
        QVERIFY2(missing.isEmpty(), qPrintable(missing + QStringLiteral(" in:\n") + text));
        for (const QString& d : dropped) QVERIFY2(!text.contains(d), qPrintable(d));
    }
};
VARLO_TEST(CustomerSheetTest)
#include "customersheet_test.moc"
