// The customer sheet from the data tables to the printed page.
#include <QDir>
#include <QFile>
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

// A customer data file holding one customer, 12 / 0, to which each test adds rows before it calls
// sheet(). sheet() sets that customer on the command and has the job fill the work tables and
// build the document, which the caller writes out. folder is declared before cn so that the
// connection is destroyed before the folder of its file.
struct Shop {
    testsupport::ProgramFolder folder;
    db::Connection cn;
    Shop() {
        cn.open(folder.addDataFile(testsupport::DataKind::Customer, QStringLiteral("店A")), core::databasePassword());
        add("INSERT INTO ユーザー (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 表示名, 表示名ﾌﾘｶﾞﾅ, 自宅住所) VALUES (?, ?, ?, ?, ?)",
            {12, 0, "山田商店", "やまだしょうてん", "東京都\r\n千代田区"});
    }
    void add(const char* sql, std::vector<db::Value> v) { cn.execute(QString::fromUtf8(sql), v); }
    // id serves as 順位 too, so the items rank in ID order. A null content adds no 項目内容 row at all,
    // while an empty string adds a row with an empty text; the full sheet prints the name of the
    // second kind and leaves out the first.
    void item(int id, const char* name, const char* print, const char* content) {
        add("INSERT INTO 自由項目名 (項目ID, 項目識別ID, 項目名, 順位, 通常表示, 印字表示) VALUES (?, 0, ?, ?, 'する', ?)",
            {id, name, id, print});
        if (content)
            add("INSERT INTO 項目内容 (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 項目ID, 内容識別ID, 項目内容) VALUES (12, 0, ?, 0, ?)",
                {id, content});
    }
    // layout is the caller's, so that sections can be hidden before the build. env lives only
    // during this call, so the document returned has to print without it.
    std::unique_ptr<report::Document> sheet(report::Layout& layout) {
        auto env = printing::makeDataEnvironment1(cn);
        // The customer is named twice, as text for the command and as numbers for
        // prepareCustomerSheet below; the two have to name the same one.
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
        // Both leases belong to delivery 2, and the one with the higher ID goes in first. The
        // sheet shows only 先のリース, ID 3, so neither the order of insertion nor the highest ID
        // decides.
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
        // The work tables are checked before the PDF is written, so the document must already hold
        // the rows it prints; were it to read them on printing, they would be gone.
        for (const QString& t : common::customerWorkTables()) {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT * FROM ") + t, f.cn);
            QVERIFY2(rs.eof(), qPrintable(t));
        }
        QTemporaryDir dir;
        const QString text = pdfText(*doc, dir);
        // The order is part of the check: the delivery of 2026/02/01 comes before that of
        // 2025/04/01, and the log of 03/09 before that of 03/02, newest first although both were
        // added oldest first.
        const QString missing = inOrder(
            text, {"ユ ー ザ ー 情 報", "やまだしょうてん", "山田商店", "担当", "佐藤, \"営業\"", "規模", "業種", "小売",
                   "紹介", "田中", "新型複合機", "先のリー", "12000", "旧型複合機", "300000", "2026/04/01(水)",
                   "入替の相談", "新しい記録", "古い記録", "- 終", "了 -"});
        QVERIFY2(missing.isEmpty(), qPrintable(missing + QStringLiteral(" in:\n") + text));
        // A lease name that fits its line has no continuation, nor its caption.
        for (const char* absent : {"北", "地区", "未記入", "後のリース", "印刷しない件名", "項目なし", "納品情報なし", "続き"})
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
        // U+2026 is the ellipsis; its absence shows that no value was cut short with one.
        QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text));
        const auto words = pdftest::pageWords(pdf, 1).words;
        // Gives the usable width in points and the font size of the first field bound to a column.
        // Layout measures are twentieths of a point: a control 1230 wide has (1230 - 30) / 20 = 60
        // pt. An unknown column gives 0 and 0, on which the size checks below fail.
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
            // Width grows in proportion to the font size, so this works out the width at half a
            // point more. In 60 pt of room, a model 58 pt wide at 8 pt would take 58 * 8.5 / 8 =
            // 61.6 pt, which no longer fits, so 8 pt passes as the largest size.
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

    // The longest values of a sheet print whole, none below 7 pt: notes of two lines (the
    // customer's, a delivery's, a lease's, a subject's) smaller on their box's lines, a
    // model and a serial of 30 characters, an address of 40 kept as a free item, and a
    // lease name too long for its line, which continues under the lease's rows while
    // those stay on the lines of the delivery's, after a caption of its own.
    void longValuesWholeAtTheLeastSize() {
        const QString customerNote = "毎月第三水曜日に定期訪問。請求書は経理部宛に郵送のこと。\r\n駐車場なし（近隣のコインパーキングを利用）。";
        const QString deliveryNote = "2階事務所に設置\r\n保守は年1回", leaseNote = "保守契約込み（年2回点検）\r\n中途解約不可",
                      subjectNote = "見積書を送付済み。\r\n来月の訪問時に回答を確認する。";
        const QString model = "LCD-156FHD-N01-JP-WALLMOUNT-KT", serial = "QL820NWB-SN-2024-000123456789X";
        const QString address = "東京都千代田区丸の内1-2-3丸の内第二ビルディング15階東棟受付窓口気付経理課";
        const QString lease = "オフィス複合機・サーバー一式 五年リース（保守込み）";
        // These lengths are what the test is about, so they are pinned: a shorter value put in
        // later might fit without shrinking or wrapping and prove nothing. size() counts UTF-16
        // units, which is one per character here.
        QCOMPARE(model.size(), 30);
        QCOMPARE(serial.size(), 30);
        QCOMPARE(address.size(), 40);
        Shop f;
        f.add("UPDATE ユーザー SET 備考 = ? WHERE ﾕｰｻﾞｰID = 12", {customerNote});
        f.item(1, "設置先", "する", address.toUtf8().constData());
        f.add("INSERT INTO 納品リスト (納品ID, 納品識別ID, ﾕｰｻﾞｰID, 納入日, ﾒｰｶｰ, 品名, 型番, ｼﾘｱﾙ, 定価, 売値, 仕切, 備考) "
              "VALUES (1, 0, 12, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {"2026/12/28(月)", "ＡＢＣ電機株式会社", "液晶ディスプレイ", model, serial, 12345678, 12345678, 12345678,
               deliveryNote});
        f.add("INSERT INTO リースリスト (ﾘｰｽID, ﾘｰｽ識別ID, 納品ID, ﾕｰｻﾞｰID, ﾘｰｽ名, 開始日, 終了日, 月々支払, 備考) "
              "VALUES (1, 0, 1, 12, ?, ?, ?, ?, ?)",
              {lease, "2026/12/28(月)", "2031/12/27(土)", 999999, leaseNote});
        f.add("INSERT INTO 件名 (件名ID, 件名識別ID, ﾕｰｻﾞｰID, 登録日, 件名, 判定, K印字, 備考) VALUES (5, 0, 12, ?, ?, ?, 1, ?)",
              {"2026/03/01(日)", "入替の相談", "続行", subjectNote});
        auto layout = printing::dataReport1();
        auto doc = f.sheet(layout);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
        report::writePdf(*doc, pdf);
        const QString keep = qEnvironmentVariable("VARLO_KEEP_REPORT_PDF_DIR");  // to look at it by hand
        if (!keep.isEmpty()) {
            // QFile::copy does not overwrite, so the file of an earlier run has to go first. The
            // results are ignored, as this copy is no part of the check.
            QFile::remove(QDir(keep).filePath("sheet-long-values.pdf"));
            QFile::copy(pdf, QDir(keep).filePath("sheet-long-values.pdf"));
        }
        // Without whitespace, a value wrapped over several lines reads as one piece again, so the
        // model, the serial and the address can be looked for whole below.
        const QString text = pdftest::fileText(pdf).remove(QRegularExpression("\\s"));
        QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text));
        QCOMPARE(doc->pageCount(), 1);
        const auto words = pdftest::pageWords(pdf, 1).words;
        // The height of a word's box stands in for its font size, so this covers every word on the
        // page, captions included.
        for (const auto& w : words) QVERIFY2(w.box.height() >= 7 - 0.05, qPrintable(QString("%1 at %2 pt").arg(w.text).arg(w.box.height())));
        // Each line of a note whole on a line of its own, smaller than its box's size where
        // two lines of that would not fit, and as large as two lines fit: they fill the
        // box's height (points) nearly.
        const std::vector<std::pair<QString, double>> notes = {
            {customerNote, 400 / 20.0}, {deliveryNote, 330 / 20.0}, {leaseNote, 330 / 20.0}, {subjectNote, 330 / 20.0}};
        for (const auto& [note, box] : notes) {
            const QStringList lines = note.split("\r\n");
            const auto first = pdftest::phrase(words, lines[0]), second = pdftest::phrase(words, lines[1]);
            QVERIFY2(first && second, qPrintable(note + " in:\n" + text));
            const QString seen = QString("%1: %2 pt, %3 of %4 pt high")
                                     .arg(lines[0])
                                     .arg(first->size)
                                     .arg(second->box.bottom() - first->box.top())
                                     .arg(box);
            QVERIFY2(second->box.top() >= first->box.bottom() - 0.5 && qAbs(first->size - second->size) < 0.05,
                     qPrintable(seen));
            // Both lines together must fill at least nine tenths of the box and may pass it by
            // half a point: 14.85 to 17 pt in a box of 16.5, 18 to 20.5 pt in one of 20.
            QVERIFY2(second->box.bottom() - first->box.top() >= 0.9 * box &&
                         second->box.bottom() - first->box.top() <= box + 0.5,
                     qPrintable(seen));
        }
        // Two lines of 15.75 pt would take 31.5 pt of a box 20 pt high, so the note has to come
        // out clearly smaller.
        QVERIFY(pdftest::phrase(words, customerNote.section("\r\n", 0, 0))->size < 15.75 - 0.5);
        // The codes and the address whole, read line after line.
        for (const QString& value : {model, serial, address})
            QVERIFY2(text.contains(value), qPrintable(value + " in:\n" + text));
        // The lease's rows beside the delivery's: start date by delivery date, payment and
        // end date by the product, the lease's note by the model.
        auto label = [&](const char* caption, int nth = 0) -> pdftest::Word {
            // nth counts only words equal to the caption, because && leaves nth-- alone for the
            // others: nth = 1 gives the second match.
            for (const auto& w : words)
                if (w.text == QString::fromUtf8(caption) && nth-- == 0) return w;
            // A caption that is not found gives a word without text, which level() refuses;
            // otherwise two missing captions with equal empty boxes would count as level.
            return {};
        };
        auto level = [](const pdftest::Word& a, const pdftest::Word& b) {
            return !a.text.isEmpty() && !b.text.isEmpty() && qAbs(a.box.bottom() - b.box.bottom()) < 0.5;
        };
        QVERIFY(level(label("開始日"), label("納入日")));
        QVERIFY(level(label("月々支払"), label("品名")));
        QVERIFY(level(label("終了日"), label("品名")));
        const auto noteStart = pdftest::phrase(words, leaseNote.section("\r\n", 0, 0));
        QVERIFY(qAbs(noteStart->box.top() - label("型番").box.top()) < 0.5);
        // The sheet has four notes, the customer's, the delivery's, the lease's and the subject's,
        // and label() cannot tell their captions apart, so it is enough that one 備考 is level with
        // 型番.
        bool captionLevel = false;
        for (int i = 0; i < 4; ++i) captionLevel = captionLevel || level(label("備考", i), label("型番"));
        QVERIFY(captionLevel);
        // The name: its first line after its caption, the rest under the lease's note from
        // under its first line.
        const pdftest::Word caption = label("リース名"), start = label("開始日");
        QString name;
        double nameLeft = start.box.left();
        // Collects the words between the caption and 開始日 on the caption's line and keeps their
        // leftmost edge, where the rest must begin; nameLeft starts at the right-hand limit so
        // that a word found can only lower it.
        for (const auto& w : words)
            if (w.box.left() > caption.box.right() - 0.5 && w.box.right() < start.box.left() + 0.5 &&
                qAbs(w.box.bottom() - caption.box.bottom()) < 0.5) {
                name += w.text;
                nameLeft = std::min(nameLeft, w.box.left());
            }
        const QString whole = QString(lease).remove(' ');
        // A true beginning of the name, not all of it: otherwise nothing would continue and the
        // checks below would have nothing to look at.
        QVERIFY2(!name.isEmpty() && name != whole && whole.startsWith(name), qPrintable(name));
        const auto leaseNoteEnd = pdftest::phrase(words, leaseNote.section("\r\n", 1, 1));
        const double subject = label("判定").box.top();
        std::optional<pdftest::Word> rest;
        // Whatever stands between the lease's note and the subject, from nameLeft rightwards, is
        // taken as the rest, so a foreign text there makes the comparison fail just as a lost or
        // doubled character does.
        for (const auto& w : words)
            if (w.box.left() >= nameLeft - 0.5 && w.box.top() > leaseNoteEnd->box.bottom() - 0.5 &&
                w.box.bottom() < subject) {
                if (!rest) rest = w;
                name += w.text;
            }
        // As name was shorter than whole before the loop, equality also proves that rest was set,
        // which the checks below rely on.
        QCOMPARE(name, whole);
        // The rest's caption says whose it is: level with its first line, left of it, in the
        // lease's part of the row (under the name's caption), right of the delivery's note.
        const pdftest::Word restCaption = label("ﾘｰｽ名(続き)");
        const auto deliveryNoteEnd = pdftest::phrase(words, deliveryNote.section("\r\n", 0, 0));
        QVERIFY2(level(restCaption, *rest), qPrintable(text));
        QVERIFY(restCaption.box.right() <= rest->box.left());
        QVERIFY(qAbs(restCaption.box.left() - caption.box.left()) < 0.5);
        QVERIFY(restCaption.box.left() > deliveryNoteEnd->box.right());
    }

    // The test runs once for each row: hidden holds section numbers, shown the texts expected in
    // that order, and dropped those that must be gone. Section 4 holds the free items, 5 the
    // deliveries, 6 and 7 the subject and its log; hiding 4 or 5 takes its placeholder away too.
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
        // The customer has a subject and a log but no free items and no deliveries, which is what
        // brings up 項目なし and 納品情報なし.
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
