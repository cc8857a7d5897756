// The repair report from the repair window's F4: the customer's copy and the shop's
// copy of the selected repair, as the print form prepares, reads and prints them.
#include <QRegularExpression>

#include "support/testmain.h"
#include "common/worktables.h"
#include "printing/cprint_fixture.h"
#include "printing/otheruser.h"
#include "printing/printrun.h"
#include "printing/repairlayouts.h"

using cprinttest::inOrder;
using cprinttest::rows;
using cprinttest::Shop;

namespace {

const QString kStamp = cwin::kStamp;

QStringList repairFile() {
    QStringList sql = {
        cwin::insert({1, "続行", "持込", "2024/01/05(金)", "客A", "会社A"}),
        cwin::insert({2, "続行", "持込", "2024/01/04(木)", "客B", ""}),
        cwin::insert({3, "続行", "持込", "2024/01/03(水)", "客C", "会社C"}),
        "UPDATE 修理 SET 故障内容 = '電源が入らない', 処置内容 = '基板交換', 自宅住所 = '東京都千代田区' WHERE 修理ID = 1",
        "UPDATE 自社 SET 自社名 = 'ヴァルロ修理店', 自社TEL = '03-1111-2222', 自社URL = 'https://example.jp/'",
    };
    const auto part = [&](int repair, int origin, int rank, const char* name, const char* no, int list, int sell,
                          int cost) {
        sql << QString("INSERT INTO 修理詳細 (詳細ID, 詳細識別ID, 修理ID, 順位, 名称, 部番, 部品定価, 部品売値, 部品仕切, "
                       "更新日時) VALUES (%1, %2, %3, %4, '%5', '%6', %7, %8, %9, %10)")
                   .arg(sql.size())
                   .arg(origin)
                   .arg(repair)
                   .arg(rank)
                   .arg(QString::fromUtf8(name), QString::fromUtf8(no))
                   .arg(list)
                   .arg(sell)
                   .arg(cost)
                   .arg(kStamp);
    };
    part(1, 0, 2, "基板", "B-200", 12000, 10000, 7000);
    part(1, 0, 1, "ヒューズ", "F-1", 500, 400, 200);
    part(2, 0, 1, "他の修理の部品", "X-1", 1, 1, 1);
    part(1, 7, 1, "他系統の部品", "X-2", 1, 1, 1);
    const auto item = [&](int id, const char* name, const char* print, const char* content) {
        sql << QString("INSERT INTO 自由項目名 (項目ID, 項目識別ID, 項目名, 順位, 通常表示, 印字表示, 更新日時) "
                       "VALUES (%1, 0, '%2', %1, 'する', '%3', %4)")
                   .arg(id)
                   .arg(QString::fromUtf8(name), QString::fromUtf8(print), kStamp);
        sql << QString("INSERT INTO 項目内容 (修理ID, 修理識別ID, 項目ID, 内容識別ID, 項目内容, 更新日時) "
                       "VALUES (1, 0, %1, 0, '%2', %3)")
                   .arg(id)
                   .arg(QString::fromUtf8(content), kStamp);
    };
    item(1, "担当営業", "する", "佐藤");
    item(2, "保証", "する", "あり");
    item(3, "引取", "する", "店頭");
    item(4, "社内メモ", "しない", "内緒");
    item(5, "備品", "する", "箱");
    sql << cwin::log(1, 1, 0, "2024/02/03(土)", "山田", "後の記録") << cwin::log(2, 1, 0, "2024/02/01(木)", "山田", "先の記録")
        << cwin::log(3, 1, 0, "2024/02/01(木)", "鈴木", "同日の記録") << cwin::log(4, 1, 7, "2024/02/02(金)", "他", "他系統ログ");
    return sql;
}

void select(ui::ListView* list, const QString& customer) {
    for (int i = 1; i <= list->count(); ++i)
        if (list->item(i).subItem(3) == customer) list->item(i).setSelected();
}

// The repair report button with the given choices.
std::function<void(cprint&)> repairReport(bool shopCopy, bool freeItems = true) {
    return [=](cprint& f) {
        f.Option3[shopCopy ? 1 : 0]->click();
        f.Check4->setChecked(freeItems);
        f.Command3->click();
    };
}

// The room a field's text has in a layout, in points (its box less the text's margins
// at both sides), and the font size it prints at when its text fits.
struct Room {
    double width = 0;
    double size = 0;
};
Room roomOf(const report::Layout& layout, const QString& column) {
    for (const auto& sec : layout.sections())
        for (const auto& c : sec.controls)
            if (c.kind == report::ControlKind::Field && c.column == column) return {(c.width - 30) / 20.0, c.font.size};
    return {};
}

QString label(const char* table, const char* column) {
    return cwin::cell(QString("SELECT * FROM %1 WHERE [No] = 1").arg(QString::fromUtf8(table)), QString::fromUtf8(column))
        .toString();
}

void checkWorkTablesEmpty() {
    for (const QString& t : common::repairReportWorkTables()) QVERIFY2(rows(t) == 0, qPrintable(t));
}

}  // namespace

class RepairReportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void theTwoCopies_data() {
        QTest::addColumn<bool>("shopCopy");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<QStringList>("absent");
        const QStringList repair = {"客A", "会社A", "東京都千代田区", "電源が入らない", "基板交換"};
        const QStringList items = {"担当営業", "佐藤", "保証", "あり", "引取", "店頭", "備品", "箱"};
        QTest::newRow("customer's copy")
            << false << "修理レポート印刷"
            << repair + items +
                   QStringList{"明", "名称", "部番", "価格", "ヒューズ", "F-1", "400", "基板", "B-200", "10,000",
                               "合計", "10,400", "ヴァルロ修理店", "03-1111-2222", "https://example.jp/"}
            << QStringList{"12,000", "7,000", "12,500", "7,200", "社内メモ", "内緒", "他の修理", "他系統", "先の記録",
                           "定価", "仕切"};
        QTest::newRow("shop's copy")
            << true << "修理レポート（控）印刷"
            << repair + items +
                   QStringList{"ロ", "先の記録", "同日の記録", "後の記録", "明", "名称", "部番", "定価", "売値", "仕切",
                               "ヒューズ", "500", "400", "200", "基板", "12,000", "10,000", "7,000", "合計", "12,500",
                               "10,400", "7,200"}
            << QStringList{"ヴァルロ修理店", "社内メモ", "内緒", "他の修理", "他系統", "ログ情報なし", "項目なし"};
    }
    void theTwoCopies() {
        QFETCH(bool, shopCopy);
        QFETCH(QString, caption);
        QFETCH(QStringList, wanted);
        QFETCH(QStringList, absent);
        Shop shop;
        shop.addRepairFile("修理店", repairFile());
        care& c = Shop::openRepair("修理店");
        select(c.ListView1, "客A");
        const cprinttest::Shown shown = shop.print(c, repairReport(shopCopy));
        QVERIFY(ui::testing::messages().empty());
        QCOMPARE(shown.previews, 1);
        QCOMPARE(shown.caption, caption);
        QVERIFY(shown.hiddenSections.empty());
        const QString missing = inOrder(shown.text, wanted);
        QVERIFY2(missing.isEmpty(), qPrintable(missing + " in:\n" + shown.text));
        for (const QString& a : absent) QVERIFY2(!shown.text.contains(a), qPrintable(a + " in:\n" + shown.text));
        QVERIFY(!cprint::loaded());
        checkWorkTablesEmpty();
        QCOMPARE(Module1::KeyParts.value(2), QString("1"));
    }

    // The widest names print whole on both copies: a company too wide for its box in the
    // largest smaller font that holds it (half a point more would not fit), the names
    // that fit at their own size, and amounts of eight digits whole.
    void namesPrintWholeInTheFontTheyNeed_data() {
        QTest::addColumn<bool>("shopCopy");
        QTest::newRow("customer's copy") << false;
        QTest::newRow("shop's copy") << true;
    }
    void namesPrintWholeInTheFontTheyNeed() {
        QFETCH(bool, shopCopy);
        const QString company = "株式会社山田商事 東京本社営業部", person = "勅使河原 三郎左衛門";
        Shop shop;
        shop.addRepairFile(
            "修理店", repairFile() << QString("UPDATE 修理 SET お客様名 = '%1', 会社名 = '%2', 会社住所 = "
                                              "'大阪府大阪市北区梅田二丁目四番九号 サンプルタワー三十八階', "
                                              "メーカー名 = 'ＡＢＣ電機株式会社', 型番 = 'LCD-156FHD-N01', "
                                              "受付番号 = 'R-2024-000123' WHERE 修理ID = 1")
                                          .arg(person, company)
                                   << "UPDATE 修理詳細 SET 部品定価 = 12345678, 部品売値 = 12345678, 部品仕切 = 12345678 "
                                      "WHERE 名称 = '基板'");
        care& c = Shop::openRepair("修理店");
        select(c.ListView1, person);
        const cprinttest::Shown shown = shop.print(c, repairReport(shopCopy));
        QCOMPARE(shown.previews, 1);
        QVERIFY2(!shown.text.contains(QChar(0x2026)), qPrintable(shown.text));
        // The line and the parts' total (with the fuse's 400) of the selling prices.
        const QLocale digits(QLocale::English);
        for (const QString& amount : {digits.toString(12345678), digits.toString(12345678 + 400)})
            QVERIFY2(shown.text.contains(amount), qPrintable(amount + " in:\n" + shown.text));
        const auto words = pdftest::pageWords(shown.pdf, 1).words;
        const report::Layout layout = shopCopy ? printing::dataReport5() : printing::dataReport4();
        const Room room = roomOf(layout, "会社名");
        QVERIFY(room.width > 0);
        for (const char* name : {"勅使河原 三郎左衛門", "ＡＢＣ電機株式会社", "LCD-156FHD-N01", "R-2024-000123"}) {
            const auto fits = pdftest::phrase(words, name);
            QVERIFY2(fits, name);
            QVERIFY2(qAbs(fits->size - roomOf(layout, "お客様名").size) < 0.05, qPrintable(QString::number(fits->size)));
        }
        const auto shrunk = pdftest::phrase(words, company);
        QVERIFY2(shrunk, qPrintable(shown.text));
        const QString sizes = QString("%1 pt, %2 of %3 pt wide").arg(shrunk->size).arg(shrunk->box.width()).arg(room.width);
        QVERIFY2(shrunk->size < room.size - 0.5, qPrintable(sizes));
        QVERIFY2(shrunk->box.width() <= room.width + 1, qPrintable(sizes));
        QVERIFY2(shrunk->box.width() * (shrunk->size + 0.5) / shrunk->size > room.width, qPrintable(sizes));
        // On the line of its neighbours: the baseline kept.
        const auto neighbour = pdftest::phrase(words, person);
        QVERIFY(qAbs(shrunk->box.bottom() - neighbour->box.bottom()) < 1);
    }

    // A repair with nothing below it still prints its placeholders and the parts
    // heading; with the free items switched off their section is hidden and the
    // blocks nested below them still print.
    void placeholders_data() {
        QTest::addColumn<bool>("shopCopy");
        QTest::addColumn<bool>("freeItems");
        QTest::newRow("customer's copy") << false << true;
        QTest::newRow("customer's copy without free items") << false << false;
        QTest::newRow("shop's copy") << true << true;
        QTest::newRow("shop's copy without free items") << true << false;
    }
    void placeholders() {
        QFETCH(bool, shopCopy);
        QFETCH(bool, freeItems);
        Shop shop;
        shop.addRepairFile("修理店", repairFile());
        care& c = Shop::openRepair("修理店");
        select(c.ListView1, "客C");
        const cprinttest::Shown shown = shop.print(c, repairReport(shopCopy, freeItems));
        QCOMPARE(shown.previews, 1);
        QCOMPARE(shown.hiddenSections, freeItems ? std::vector<int>{} : std::vector<int>{4});
        QCOMPARE(shown.text.contains("項目なし"), freeItems);
        QStringList wanted = {"客C"};
        if (shopCopy) wanted << "ログ情報なし";
        wanted << "名称" << "部番" << "合計";
        const QString missing = inOrder(shown.text, wanted);
        QVERIFY2(missing.isEmpty(), qPrintable(missing + " in:\n" + shown.text));
        for (const char* a : {"担当営業", "ヒューズ", "先の記録"}) QVERIFY2(!shown.text.contains(a), a);
        checkWorkTablesEmpty();
    }

    // Each repair report prints the captions it prepared in its own copies of the
    // caption tables; the file's caption rows are never written and keep what the
    // file holds.
    void eachRepairReportPrintsItsOwnCaptions() {
        Shop shop;
        shop.addRepairFile("修理店", repairFile());
        care& c = Shop::openRepair("修理店");
        const QString file1 = label("３印刷ラベル１", "項目0"), file2 = label("５印刷ラベル２", "項目0");
        select(c.ListView1, "客A");
        cprinttest::Shown shown = shop.print(c, repairReport(false));
        QCOMPARE(shown.previews, 1);
        QVERIFY2(inOrder(shown.text, {"明", "名称", "部番", "価格"}).isEmpty(), qPrintable(shown.text));
        QVERIFY(!shown.text.contains("仕切"));

        select(c.ListView1, "客B");
        shown = shop.print(c, repairReport(true), true);
        QCOMPARE(shown.previews, 1);
        QVERIFY2(inOrder(shown.text, {"ロ", "明", "名称", "部番", "定価", "売値", "仕切"}).isEmpty(), qPrintable(shown.text));

        select(c.ListView1, "客A");
        shown = shop.print(c, repairReport(false));
        QVERIFY2(inOrder(shown.text, {"明", "名称", "部番", "価格"}).isEmpty(), qPrintable(shown.text));
        QVERIFY(!shown.text.contains("仕切"));
        QCOMPARE(label("３印刷ラベル１", "項目0"), file1);
        QCOMPARE(label("３印刷ラベル１", "上部連結"), QString("0"));
        QCOMPARE(label("５印刷ラベル２", "項目0"), file2);
        QCOMPARE(label("５印刷ラベル２", "上部連結"), QString("0"));
        checkWorkTablesEmpty();
        QVERIFY(ui::testing::messages().empty());
    }

    // Another user moves logs between repairs once the shop's copy of 客A's repair has
    // prepared its rows, before it reads the repair: one of its own to 客B's repair, one
    // of 客B's to it. The copy lists the logs the repair has after the move, in their
    // order, as the copy printed then does.
    void theShopsCopyListsTheLogsTheRepairHasWhenLogsMove() {
        Shop shop;
        QStringList sql = repairFile();
        sql << cwin::log(5, 2, 0, "2024/02/02(金)", "山田", "移った記録");
        const QString path = shop.addRepairFile("修理店", sql);
        care& c = Shop::openRepair("修理店");
        select(c.ListView1, "客A");
        printtest::OtherUser other(path, core::databasePassword());
        QVERIFY2(other.ready(), other.told().constData());
        bool asked = false;
        other.saveAfterPreparation({"UPDATE 修理ログ SET 修理ID = 2 WHERE 修理ログID = 3",
                                    "UPDATE 修理ログ SET 修理ID = 1 WHERE 修理ログID = 5"},
                                   asked);
        const cprinttest::Shown shown = shop.print(c, repairReport(true));
        printing::testing::setAfterPreparation({});
        QVERIFY(asked);
        QCOMPARE(ui::testing::messages().size(), std::size_t(0));
        QCOMPARE(shown.previews, 1);
        const QStringList logs = {"先の記録", "移った記録", "後の記録"};
        const QString missing = inOrder(shown.text, logs);
        QVERIFY2(missing.isEmpty(), qPrintable(missing + " in:\n" + shown.text));
        for (const QString& log : logs) QCOMPARE(shown.text.count(log), 1);
        QVERIFY2(!shown.text.contains("同日の記録"), qPrintable(shown.text));
        checkWorkTablesEmpty();
        const cprinttest::Shown fresh = shop.print(c, repairReport(true));
        // The same pages but for the date and time of printing in their heading, which
        // the second print may give a second later (the hour has one digit before ten).
        const QRegularExpression printedAt(QStringLiteral("\\d+年\\d+月\\d+日 / \\d{1,2}:\\d\\d:\\d\\d"));
        QVERIFY(shown.text.contains(printedAt));
        QCOMPARE(QString(fresh.text).replace(printedAt, QStringLiteral("(printed at)")),
                 QString(shown.text).replace(printedAt, QStringLiteral("(printed at)")));
    }

    void theUnpaidListsSelectedRepair() {
        Shop shop;
        QStringList sql = repairFile();
        sql << "UPDATE 修理 SET 入金 = '済み' WHERE 修理ID <> 2";
        shop.addRepairFile("修理店", sql);
        care& c = Shop::openRepair("修理店");
        select(c.ListView1, "客A");
        c.showFrame(1);
        Module3::MisyuListHyouzi();
        QCOMPARE(c.ListView2->count(), 1);
        c.ListView2->item(1).setSelected();
        const cprinttest::Shown shown = shop.print(c, repairReport(false));
        QVERIFY2(shown.text.contains("客B") && !shown.text.contains("客A"), qPrintable(shown.text));
    }

    // A file held for exclusive use prints through its own connection; a repair not
    // marked for printing gives a report without it.
    void exclusiveFileAndUnmarkedRepair() {
        Shop shop;
        shop.addRepairFile("修理店", repairFile() << "UPDATE 修理 SET S印字 = 0 WHERE 修理ID = 2");
        shell::openDopenFromMenu(1);
        dopen& d = dopen::instance();
        d.ListView1->item(1).setSelected();
        d.ChkDB->setChecked(true);
        d.Command1->click();
        care& c = care::instance();
        QVERIFY(Module3::CareFile().exclusive);
        select(c.ListView1, "客A");
        cprinttest::Shown shown = shop.print(c, repairReport(true));
        QVERIFY(ui::testing::messages().empty());
        QCOMPARE(shown.previews, 1);
        QVERIFY2(shown.text.contains("客A") && shown.text.contains("同日の記録"), qPrintable(shown.text));

        select(c.ListView1, "客B");
        shown = shop.print(c, repairReport(false));
        QCOMPARE(shown.previews, 1);
        QVERIFY2(!shown.text.contains("客B") && !shown.text.contains("項目なし"), qPrintable(shown.text));
        checkWorkTablesEmpty();
    }

    void nothingToPrintOrAnEmptyMargin() {
        Shop shop;
        shop.addRepairFile("修理店", repairFile() << "UPDATE 修理 SET 入金 = '済み'");
        care& c = Shop::openRepair("修理店");
        // The unpaid list is shown and empty: nothing is prepared, the form stays open.
        c.showFrame(1);
        Module3::MisyuListHyouzi();
        QCOMPARE(c.ListView2->count(), 0);
        bool stillOpen = false;
        cprinttest::Shown shown = shop.print(c, [&](cprint& f) {
            f.Command3->click();
            stillOpen = cprint::loaded();
            f.Command5->click();
        });
        QVERIFY(stillOpen);
        QCOMPARE(shown.previews, 0);
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(ui::testing::messages()[0].prompt, QString("修理を選択してください"));
        QCOMPARE(ui::testing::messages()[0].style, int(ui::Exclamation));
        QVERIFY(!cprint::loaded());

        // An empty margin: one message with the failure's description, no report, and
        // the work tables are as empty as before.
        ui::testing::reset();
        c.showFrame(0);
        select(c.ListView1, "客A");
        Module3::CareCn->execute("UPDATE 設定 SET 左 = NULL WHERE 設定ID = 1");
        shown = shop.print(c, repairReport(true));
        QCOMPARE(shown.previews, 0);
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(ui::testing::messages()[0].prompt, QString("型が一致しません。"));
        QCOMPARE(ui::testing::messages()[0].style, int(ui::OkOnly));
        checkWorkTablesEmpty();
        QVERIFY(!Module3::CareCn->inTransaction());
    }

    // A print that fails after its work tables were filled (or while filling them) is
    // shown once, leaves the tables empty and keeps the form open with the choices
    // made, so the person can change them and print again from the same form.
    void aFailedPrintKeepsTheFormAndItsChoices_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("sabotage");
        QTest::addColumn<QString>("named");  // the message names what failed
        QTest::newRow("shop's copy") << 3 << "DROP TABLE 修理詳細" << "修理詳細";
        QTest::newRow("unpaid list") << 4 << "DROP TABLE 自由項目名" << "自由項目名";
        QTest::newRow("schedule") << 7 << "DROP TABLE 予定" << "予定";
    }
    void aFailedPrintKeepsTheFormAndItsChoices() {
        QFETCH(int, button);
        QFETCH(QString, sabotage);
        QFETCH(QString, named);
        Shop shop;
        shop.addRepairFile("修理店", repairFile());
        care& c = Shop::openRepair("修理店");
        select(c.ListView1, "客A");
        Module3::CareCn->execute(sabotage);
        bool printedAgain = false;
        const cprinttest::Shown shown = shop.print(c, [&](cprint& f) {
            if (button == 3) {
                f.Option3[1]->click();
                f.Check4->setChecked(false);
                f.Command3->click();
            } else if (button == 4) {
                f.SSTab2->setTab(1);
                f.Option5[1]->click();
                f.Option4[1]->click();
                f.Command4->click();
            } else {
                f.SSTab2->setTab(2);
                f.Option6[2]->click();
                f.DTPicker1->setValue(QDate(2024, 5, 1));
                f.DTPicker2->setValue(QDate(2024, 5, 7));
                f.Command7->click();
            }
            QCOMPARE(ui::testing::messages().size(), size_t(1));
            QCOMPARE(ui::testing::messages()[0].style, int(ui::OkOnly));
            QVERIFY2(ui::testing::messages()[0].prompt.contains(named), qPrintable(ui::testing::messages()[0].prompt));
            QVERIFY(cprint::loaded());
            QVERIFY(f.isVisible());
            checkWorkTablesEmpty();
            QVERIFY(!Module3::CareCn->inTransaction());
            if (button == 3) {
                QVERIFY(f.Option3[1]->isChecked() && !f.Check4->isChecked());
            } else if (button == 4) {
                QCOMPARE(f.SSTab2->tab(), 1);
                QVERIFY(f.Option5[1]->isChecked() && f.Option4[1]->isChecked() && f.Check5->isChecked());
                QCOMPARE(f.Combo1->currentText(), QString("持込"));
            } else {
                QCOMPARE(f.SSTab2->tab(), 2);
                QVERIFY(f.Option6[2]->isChecked() && f.DTPicker1->isEnabled());
                QCOMPARE(f.DTPicker1->value(), QDate(2024, 5, 1));
                QCOMPARE(f.DTPicker2->value(), QDate(2024, 5, 7));
            }
            // Another print from the same form: the list without its free items, else
            // the maker list.
            if (button == 4) {
                f.Check5->setChecked(false);
                f.Command4->click();
            } else {
                f.SSTab2->setTab(2);
                f.Option6[0]->click();
                f.Command7->click();
            }
            printedAgain = true;
        });
        QVERIFY(printedAgain);
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(shown.previews, 1);
        QCOMPARE(shown.title, button == 4 ? QString("未収リスト") : QString("メーカー一覧"));
        QVERIFY(!cprint::loaded());
        checkWorkTablesEmpty();
    }
};
VARLO_TEST(RepairReportTest)
#include "repairreport_test.moc"
