// The repair print form's lists: the repair list of one kind and state and the unpaid
// list in the order the repair window lists them, with or without free items, and the
// maker, staff and schedule lists of the repair file.
#include "platform/core/settings.h"
#include "platform/db/recordset.h"
#include "printing/cprint_fixture.h"
#include "printing/otheruser.h"
#include "printing/printrun.h"
#include "support/testmain.h"

using cprinttest::inOrder;
using cprinttest::Shop;

namespace {

// The SQL that fills a test repair file: repairs, sort settings, makers, staff, free items with
// contents, and schedule entries. The expected lists below are worked out from these rows, so
// changing one can change several tests.
QStringList repairFile() {
    // 客D is the one repair given an eighth value, "0". It shows in both lists of the repair window
    // but is expected in neither printed list. 客F and 客G, marked 済み, are absent from the unpaid
    // list.
    QStringList sql = {
        cwin::insert({1, "続行", "持込", "2024/01/05(金)", "客A", "会社A"}),
        cwin::insert({2, "続行", "出張", "2024/01/04(木)", "客B", ""}),
        cwin::insert({3, "続行", "持込", "2024/01/03(水)", "客C", ""}),
        cwin::insert({4, "続行", "持込", "2024/01/06(土)", "客D", "", "未入", "0"}),
        cwin::insert({5, "完了", "出張", "2024/01/02(火)", "客E", ""}),
        cwin::insert({6, "完了", "持込", "2024/01/01(月)", "客F", "", "済み"}),
        cwin::insert({7, "続行", "持込", "2024/01/07(日)", "客G", "", "済み"}),
        // The repair list by お客様名 descending, the unpaid list by お客様名 ascending.
        "UPDATE 設定 SET 並べ01 = 1, 並べ02 = 1, 並べ03 = 1, 並べ04 = 0 WHERE 設定ID = 1",
        "INSERT INTO 修理先 (修理先ID, メーカー名, 住所, TEL, 処理方法) VALUES (1, 'ゼータ工業', '大阪府', '06-0000', '送付')",
        "INSERT INTO 修理先 (修理先ID, メーカー名, 住所, TEL, 処理方法) VALUES (2, 'アルファ電機', '京都府', '075-0000', '持参')",
        "INSERT INTO 担当者 (担当ID, 担当者, TEL, [E-MAIL]) VALUES (1, 'ヤマダ', '090-1', 'yamada@example.jp')",
        "INSERT INTO 担当者 (担当ID, 担当者, TEL, [E-MAIL]) VALUES (2, 'アオキ', '090-2', 'aoki@example.jp')",
    };
    // The ID fills %1 in both places, so it is also the 順位: item 2 becomes (2, 0, '項目二', 2, 'する',
    // 'しない'). Both texts go in by one arg call, so a percent sign in the first could not be taken
    // for a placeholder.
    const auto item = [&](int id, const char* name, const char* print) {
        sql << QString("INSERT INTO 自由項目名 (項目ID, 項目識別ID, 項目名, 順位, 通常表示, 印字表示) VALUES (%1, 0, '%2', %1, "
                       "'する', '%3')")
                   .arg(id)
                   .arg(QString::fromUtf8(name), QString::fromUtf8(print));
    };
    // 項目二 has 印字表示 しない, yet the repair list is expected to show it, so that setting does not
    // decide what this list prints.
    item(1, "項目一", "する"), item(2, "項目二", "しない"), item(3, "項目三", "する"), item(4, "項目四", "する");
    const auto content = [&](int repair, int id, const char* text) {
        sql << QString("INSERT INTO 項目内容 (修理ID, 修理識別ID, 項目ID, 内容識別ID, 項目内容) VALUES (%1, 0, %2, 0, '%3')")
                   .arg(repair)
                   .arg(id)
                   .arg(QString::fromUtf8(text));
    };
    // 客A has two items and 客C all four, while 客B and 客G have none and are expected with just their
    // names. The item of 客D checks that a repair left out takes its contents with it.
    content(1, 1, "A一"), content(1, 2, "A二");
    content(3, 1, "C一"), content(3, 2, "C二"), content(3, 3, "C三"), content(3, 4, "C四");
    content(5, 1, "E一"), content(4, 1, "D一");
    const auto plan = [&](int id, const char* day, const char* text) {
        sql << QString("INSERT INTO 予定 (予定ID, 日付, 時刻, 予定) VALUES (%1, '%2', '10:00', '%3')")
                   .arg(id)
                   .arg(QString::fromUtf8(day), QString::fromUtf8(text));
    };
    // One entry on each end day of the range 2024/05/01 to 2024/05/07 and one just outside each,
    // so that a bound off by a day shows up.
    plan(1, "2024/04/30(火)", "前日の予定"), plan(2, "2024/05/01(水)", "初日の予定");
    plan(3, "2024/05/07(火)", "最終日の予定"), plan(4, "2024/05/08(水)", "翌日の予定");
    return sql;
}

// The repairs and free items a printed list shows, and its page marks, page by page.
QList<QStringList> listedByPage(const QString& text) {
    // Picks these out in the order they stand, marks such as "2 / 5" included, and drops the rest.
    // It wants digits after 客, so it suits 客100 to 客399 but not 客A.
    static const QRegularExpression shown(QStringLiteral("客\\d+|内容\\d+|\\d+ / \\d+"));
    return printtest::listedByPage(text, shown);
}

// List items count from 1, hence the loop up to and including count(). Sub-item 3 holds the
// customer's name.
QStringList customers(ui::ListView* list) {
    QStringList out;
    for (int i = 1; i <= list->count(); ++i) out << list->item(i).subItem(3);
    return out;
}

}  // namespace

class RepairListsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void repairAndUnpaidLists_data() {
        QTest::addColumn<bool>("unpaid");
        QTest::addColumn<int>("kind");   // Combo1's entry
        QTest::addColumn<int>("state");  // Option4: 0 続行, 1 完了
        QTest::addColumn<bool>("freeItems");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<QStringList>("absent");
        // Descending by name: 客G, 客C, 客A. 客B is 出張, 客E and 客F are 完了. The order within wanted
        // counts, as inOrder looks for each text after the one before it.
        QTest::newRow("brought in, open")
            << false << 0 << 0 << true << "持込-続行の修理リスト"
            << QStringList{"客G", "客C", "項目一", "C一", "項目二", "C二", "項目三", "C三", "項目四", "C四", "客A", "A一",
                           "A二"}
            << QStringList{"客B", "客D", "客E", "客F", "D一", "E一"};
        QTest::newRow("without free items") << false << 0 << 0 << false << "持込-続行の修理リスト"
                                            << QStringList{"客G", "客C", "客A"}
                                            << QStringList{"項目一", "C一", "A一", "客B", "客D"};
        // 客F is 完了 too, but 持込, so its absence shows that kind and state both apply. The unpaid
        // row below uses the same 1 and 1 and still expects open repairs of both kinds.
        QTest::newRow("on site, done") << false << 1 << 1 << true << "出張-完了の修理リスト"
                                       << QStringList{"客E", "項目一", "E一"}
                                       << QStringList{"客A", "客B", "客C", "客D", "客F", "客G", "A一", "C一"};
        // Whatever 区分 and 状況 are chosen.
        QTest::newRow("unpaid") << true << 1 << 1 << true << "未収リスト"
                                << QStringList{"客A", "A一", "A二", "客B", "客C", "C一", "C四", "客E", "E一"}
                                << QStringList{"客D", "客F", "客G", "D一"};
    }
    void repairAndUnpaidLists() {
        QFETCH(bool, unpaid);
        QFETCH(int, kind);
        QFETCH(int, state);
        QFETCH(bool, freeItems);
        QFETCH(QString, title);
        QFETCH(QStringList, wanted);
        QFETCH(QStringList, absent);
        Shop shop;
        shop.addRepairFile("修理店", repairFile());
        care& c = Shop::openRepair("修理店");
        // The window's own order, which the printed list follows.
        QCOMPARE(customers(c.ListView1), (QStringList{"客G", "客D", "客C", "客B", "客A"}));
        Module3::MisyuListHyouzi();
        // 客D is in the window's unpaid list although the printed one leaves it out, so the two
        // lists are not meant to be equal.
        QCOMPARE(customers(c.ListView2), (QStringList{"客A", "客B", "客C", "客D", "客E"}));
        const cprinttest::Shown shown = shop.print(c, [&](cprint& f) {
            // The tab is chosen first because coming to it resets its choices, as
            // tabsResetTheirChoices shows; anything set before would be lost.
            f.SSTab2->setTab(1);
            QCOMPARE(f.Combo1->currentText(), QString("持込"));
            f.Option5[unpaid ? 1 : 0]->click();
            f.Combo1->setCurrentIndex(kind);
            f.Option4[static_cast<std::size_t>(state)]->click();
            f.Check5->setChecked(freeItems);
            f.Command4->click();
        });
        QVERIFY(ui::testing::messages().empty());
        QCOMPARE(shown.previews, 1);
        QCOMPARE(shown.caption, QString("修理リスト"));
        QCOMPARE(shown.title, title);
        QCOMPARE(Module1::ReportTitle, title);
        // The title is put in front, so it has to come before the customers. inOrder returns the
        // first text it cannot find in sequence, which the failure message then names.
        const QString missing = inOrder(shown.text, QStringList{title} + wanted);
        QVERIFY2(missing.isEmpty(), qPrintable(missing + " in:\n" + shown.text));
        for (const QString& a : absent) QVERIFY2(!shown.text.contains(a), qPrintable(a + " in:\n" + shown.text));
        QCOMPARE(cprinttest::rows("２印刷自由項目内容"), qint64(0));
        // Command4 closes the form before the preview opens, unlike Command7 in otherLists.
        QVERIFY(!shown.formUnderPreview);
        QVERIFY(!cprint::loaded());
    }

    // Another user completes repairs (状況 完了) while the list of open repairs prints:
    // after the print has read which repairs it lists, before it reads them; or after
    // the pages are laid out, before they are written. A completed repair is left out
    // with its free items, never printed with its new state; each page says which of how
    // many it is, as many as there are. Completed before they are read, the list is the
    // one printed afterwards.
    void aRepairNoLongerOpenIsLeftOut_data() {
        QTest::addColumn<bool>("laidOut");  // completed after the pages were laid out
        QTest::newRow("completed before the repairs are read") << false;
        QTest::newRow("completed after the pages are laid out") << true;
    }
    void aRepairNoLongerOpenIsLeftOut() {
        QFETCH(bool, laidOut);
        // Listed by お客様名 descending: 客399 first, 客100 last.
        QStringList sql{"UPDATE 設定 SET 並べ01 = 1, 並べ02 = 1, 並べ03 = 1, 並べ04 = 0 WHERE 設定ID = 1",
                        "INSERT INTO 自由項目名 (項目ID, 項目識別ID, 項目名, 順位, 通常表示, 印字表示) VALUES "
                        "(1, 0, '項目一', 1, 'する', 'する')"};
        // With three digits throughout, sorting the names as text gives the numeric order, and
        // counting 客100 cannot hit part of a longer number.
        for (int id = 100; id < 400; ++id) {
            sql << cwin::insert({id, "続行", "持込", "2024/01/05(金)", QString("客%1").arg(id), ""});
            sql << QString("INSERT INTO 項目内容 (修理ID, 修理識別ID, 項目ID, 内容識別ID, 項目内容) VALUES "
                           "(%1, 0, 1, 0, '内容%1')").arg(id);
        }
        // 100 repairs beyond the first rows the print reads in one go (laying the pages
        // out, showing the first page), which are read before the other user can commit.
        QList<int> completed;
        QStringList statements;
        // Even IDs from 100 to 298, 100 in all. In descending order the first 100 repairs, 客399 to
        // 客300, stay untouched; after them every second one drops out.
        for (int id = 100; id < 300; id += 2) {
            completed << id;
            statements << QString("UPDATE 修理 SET 状況 = '完了' WHERE 修理ID = %1").arg(id);
        }
        Shop shop;
        const QString path = shop.addRepairFile("修理店", sql);
        care& c = Shop::openRepair("修理店");
        printtest::OtherUser other(path, core::databasePassword());
        QVERIFY2(other.ready(), other.told().constData());
        bool asked = false;
        // Arranges the save for the moment laidOut selects. asked has to be true after the print,
        // or that moment never came and the remaining checks would prove nothing.
        other.saveDuringPrint(statements, laidOut, shop.beforeSaving, asked);
        const auto printOpenRepairs = [&] {
            return shop.print(c, [](cprint& f) {
                f.SSTab2->setTab(1);
                f.Option5[0]->click();
                f.Combo1->setCurrentIndex(0);
                f.Option4[0]->click();
                f.Check5->setChecked(true);
                f.Command4->click();
            });
        };
        const cprinttest::Shown shown = printOpenRepairs();
        // The hooks are cleared before the first check, because a failing QVERIFY returns at once
        // and would leave them set for later tests. The second print below must also run without
        // them.
        db::testing::setBlockRowHook({});
        printing::testing::setAfterPreparation({});
        shop.beforeSaving = {};
        QVERIFY(asked);
        QVERIFY2(other.heard("done"), other.told().constData());
        QCOMPARE(ui::testing::messages().size(), std::size_t(0));
        QCOMPARE(shown.previews, 1);
        // The argument carries its own WHERE. 300 repairs less 100 completed leaves 200, which
        // confirms that the other user's statements reached the file.
        QCOMPARE(cprinttest::rows("修理 WHERE 状況 = '続行'"), qint64(300 - completed.size()));

        QStringList order;
        // Builds the expected sequence 客399, 内容399, 客397 or 客398 and so on while counting: a
        // repair still open stands exactly once with its content, a completed one not at all.
        for (int id = 399; id >= 100; --id) {
            const int times = completed.contains(id) ? 0 : 1;
            QCOMPARE(shown.text.count(QString("客%1").arg(id)), times);
            QCOMPARE(shown.text.count(QString("内容%1").arg(id)), times);
            if (times) order << QString("客%1").arg(id) << QString("内容%1").arg(id);
        }
        QVERIFY2(inOrder(shown.text, order).isEmpty(), qPrintable(shown.text));
        const QList<QStringList> pages = listedByPage(shown.text);
        QCOMPARE(pages.size(), shown.pages);
        QVERIFY(pages.size() > 2);
        // Every repair of a page is followed by its free item.
        const QString wrong = printtest::pagesWrong(pages, "客", "内容");
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // Pages laid out with all 300 repairs have breaks that a fresh list of 200 need not share,
        // so the comparison is made just for the other case.
        if (laidOut) return;
        // The list printed now, nobody changing it: the same pages.
        QCOMPARE(listedByPage(printOpenRepairs().text), pages);
    }

    void otherLists_data() {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<QStringList>("absent");
        // Makers and staff are stored in the reverse of the order wanted: ゼータ工業 has ID 1 but
        // follows アルファ電機, so a list by ID would fail.
        QTest::newRow("makers") << 0 << "メーカー一覧" << "メーカー一覧"
                                << QStringList{"アルファ電機", "京都府", "075-0000", "持参", "ゼータ工業", "大阪府", "送付"}
                                << QStringList{};
        QTest::newRow("staff") << 1 << "担当者" << "担当者名一覧"
                               << QStringList{"アオキ", "090-2", "aoki@example.jp", "ヤマダ", "090-1", "yamada@example.jp"}
                               << QStringList{};
        QTest::newRow("schedule") << 2 << "予定" << "2024/05/01(水)～2024/05/07(火)の予定"
                                  << QStringList{"2024/05/01(水)", "初日の予定", "2024/05/07(火)", "最終日の予定"}
                                  << QStringList{"前日の予定", "翌日の予定"};
    }
    void otherLists() {
        QFETCH(int, option);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        QFETCH(QStringList, wanted);
        QFETCH(QStringList, absent);
        Shop shop;
        shop.addRepairFile("修理店", repairFile());
        care& c = Shop::openRepair("修理店");
        const cprinttest::Shown shown = shop.print(
            c,
            [&](cprint& f) {
                f.SSTab2->setTab(2);
                f.Option6[static_cast<std::size_t>(option)]->click();
                QCOMPARE(f.DTPicker1->isEnabled(), option == 2);
                // The dates are set in every case, also where the picker is disabled; makers and
                // staff are expected in full regardless.
                f.DTPicker1->setValue(QDate(2024, 5, 1));
                f.DTPicker2->setValue(QDate(2024, 5, 7));
                f.Command7->click();
            },
            true);
        QVERIFY(ui::testing::messages().empty());
        QCOMPARE(shown.previews, 1);
        QCOMPARE(shown.caption, caption);
        QCOMPARE(shown.title, title);
        const QString missing = inOrder(shown.text, QStringList{title} + wanted);
        QVERIFY2(missing.isEmpty(), qPrintable(missing + " in:\n" + shown.text));
        for (const QString& a : absent) QVERIFY2(!shown.text.contains(a), qPrintable(a + " in:\n" + shown.text));
        // This button closes the form only after the preview.
        QVERIFY(shown.formUnderPreview);
        QVERIFY(!cprint::loaded());
    }

    // Leaving a tab and coming back has to restore its starting choices. No print button is
    // pressed here; the callback ends by closing the form with Escape.
    void tabsResetTheirChoices() {
        Shop shop;
        shop.addRepairFile("修理店", repairFile());
        care& c = Shop::openRepair("修理店");
        shop.print(c, [](cprint& f) {
            QCOMPARE(f.Combo1->currentIndex(), -1);
            QVERIFY(f.Option3[0]->isChecked() && f.Check4->isChecked() && f.Check5->isChecked());
            f.SSTab2->setTab(1);
            // Entry 1 is 出張, so finding 持込 after the way over tab 0 can only come from a reset.
            f.Combo1->setCurrentIndex(1);
            f.SSTab2->setTab(0);
            f.SSTab2->setTab(1);
            QCOMPARE(f.Combo1->currentText(), QString("持込"));
            f.SSTab2->setTab(2);
            f.DTPicker1->setValue(QDate(2020, 1, 1));
            f.SSTab2->setTab(1);
            f.SSTab2->setTab(2);
            QCOMPARE(f.DTPicker1->value(), QDate::currentDate());
            QCOMPARE(f.DTPicker2->value(), QDate::currentDate());
            QVERIFY(!f.DTPicker1->isEnabled());
            f.Option6[2]->click();
            QVERIFY(f.DTPicker1->isEnabled() && f.DTPicker2->isEnabled());
            // Going back to another list checks the other direction: the pickers follow the chosen
            // option and do not stay enabled once the schedule was picked.
            f.Option6[1]->click();
            QVERIFY(!f.DTPicker1->isEnabled() && !f.DTPicker2->isEnabled());
            // The key goes to an option button, so Escape has to close the form while one of its
            // controls has the focus.
            QTest::keyClick(f.Option6[1], Qt::Key_Escape);  // as 閉じる
        });
        QVERIFY(!cprint::loaded());
        QCOMPARE(ui::testing::modalForms(), QStringList{"cprint"});
    }
};
VARLO_TEST(RepairListsTest)
#include "repairlists_test.moc"
