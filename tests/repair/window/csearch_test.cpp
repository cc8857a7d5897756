// The repair search dialog, driven from the window's F6 as a person does.
#include "repair/window/care_find_fixture.h"
#include "platform/db/connection_impl.h"
#include "platform/db/jetsql.h"
#include "repair/window/csearch.h"
#include "support/testmain.h"
#include "support/windowtables.h"

using cwin::Shop;
using namespace cfind;

namespace {

// Drives the dialog from opening to search. The handler is registered before F6 is sent, because
// that key opens the dialog modally and the handler must already be waiting. area counts from 1
// and the combo box from 0, so area 4 selects index 3. Combo1_Click is called by hand because Qt
// sends activated for a person's choice, not for setCurrentIndex, and condition 0 may not change
// the index at all.
void searchFor(care& c, int area, const QString& text1, int condition = 0, const QString& text2 = {}) {
    ui::testing::onModal<csearch>([=](csearch& s) {
        s.Combo2->setCurrentIndex(area - 1);
        s.Text1->setText(text1);
        s.Combo1->setCurrentIndex(condition);
        s.Combo1_Click();
        s.Text2->setText(text2);
        s.Command1->click();
    });
    QTest::keyClick(c.ListView1, Qt::Key_F6);
}

// Sorted, so that a comparison does not depend on the order in which the log list shows its days.
QStringList logDays(ui::ListView* list) {
    QStringList out;
    for (int i = 1; i <= list->count(); ++i) out << list->item(i).text();
    out.sort();
    return out;
}

}  // namespace

// Each search goes through the real window and dialog; the tests then read the lists, the headings
// and the SQL pieces kept in Module3. Those pieces outlive the dialog, so later re-lists are
// checked as well as the first result.
class CsearchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void searchFindsThroughItsArea_data() {
        // 1 searches repairs, 2 free items, 3 parts, 4 unpaid repairs and 5 the logs.
        QTest::addColumn<int>("area");
        QTest::addColumn<QString>("text1");
        QTest::addColumn<int>("condition");  // 0 なし, 1 OR, 2 AND
        QTest::addColumn<QString>("text2");
        QTest::addColumn<QStringList>("rows");  // customers, or the logs' days
        QTest::addColumn<QString>("heading");
        QTest::newRow("quote") << 1 << "O'Neil" << 0 << "" << QStringList{"O'Neil"} << "O'Neil の検索";
        QTest::newRow("empty text") << 1 << "" << 0 << "" << kEveryone << " の検索";
        // 続行 and 持込 are values of separate columns: a match may run from the end of one into the
        // start of the next.
        QTest::newRow("across two values") << 1 << "続行持込" << 0 << "" << QStringList{"客A", "客D"} << "続行持込 の検索";
        QTest::newRow("wildcard typed") << 1 << "客_会社" << 0 << "" << QStringList{"客A", "客C", "客D", "客E"}
                                        << "客_会社 の検索";
        QTest::newRow("OR") << 1 << "客A" << 1 << "客B" << QStringList{"客A", "客B"} << "客A OR 客B の検索";
        QTest::newRow("AND") << 1 << "出張" << 2 << "完了" << QStringList{"客E"} << "出張 AND 完了 の検索";
        // An empty second text matches everything, so AND takes nothing away from 客A, while OR in
        // the next row lets everyone in.
        QTest::newRow("AND empty") << 1 << "客A" << 2 << "" << QStringList{"客A"} << "客A AND  の検索";
        QTest::newRow("OR empty") << 1 << "客A" << 1 << "" << kEveryone << "客A OR  の検索";
        QTest::newRow("free item of its repair") << 2 << "赤" << 0 << "" << QStringList{"客C"} << "自由項目 赤 の検索";
        QTest::newRow("free item of another origin") << 2 << "青" << 0 << "" << QStringList{} << "自由項目 青 の検索";
        QTest::newRow("parts") << 3 << "B-1" << 0 << "" << QStringList{"客A"} << "修理詳細 B-1 の検索";
        QTest::newRow("parts price") << 3 << "900" << 0 << "" << QStringList{"客A"} << "修理詳細 900 の検索";
        QTest::newRow("parts of another origin") << 3 << "ローラー" << 0 << "" << QStringList{} << "修理詳細 ローラー の検索";
        // 客E also has 会社 in its text, as the wildcard row above shows, but drops out here because
        // the unpaid condition still applies.
        QTest::newRow("unpaid by text") << 4 << "会社" << 0 << "" << QStringList{"客A", "客C", "客D"} << "会社 の検索（未収）";
        QTest::newRow("unpaid by parts") << 4 << "ベルト" << 0 << "" << QStringList{"客A"} << "ベルト の検索（未収）";
        QTest::newRow("unpaid by free item") << 4 << "赤い" << 0 << "" << QStringList{"客C"} << "赤い の検索（未収）";
        // The same texts find 客B among all repairs. It must stay out here, so the two OR terms
        // have to be grouped before the unpaid condition joins them; ungrouped, AND would bind
        // tighter than OR.
        QTest::newRow("unpaid OR stays unpaid") << 4 << "客A" << 1 << "客B" << QStringList{"客A"}
                                                << "客A OR 客B の検索（未収）";
        QTest::newRow("unpaid AND") << 4 << "会社" << 2 << "完了" << QStringList{"客C"} << "会社 AND 完了 の検索（未収）";
        QTest::newRow("unpaid, parts of another origin") << 4 << "ローラー" << 0 << "" << QStringList{}
                                                         << "ローラー の検索（未収）";
        QTest::newRow("logs") << 5 << "部品" << 0 << "" << QStringList{"2024/02/01(木)"} << "部品 の検索";
        QTest::newRow("logs OR") << 5 << "部品" << 1 << "佐藤" << QStringList{"2024/02/01(木)", "2024/02/02(金)"}
                                 << "部品 OR 佐藤 の検索";
    }
    void searchFindsThroughItsArea() {
        QFETCH(int, area);
        QFETCH(QString, text1);
        QFETCH(int, condition);
        QFETCH(QString, text2);
        QFETCH(QStringList, rows);
        QFETCH(QString, heading);
        Shop shop;
        care& c = openSample(shop);
        // For areas 1 to 4 the window starts on the opposite list, so the unpaidShown check below
        // passes only if the search itself switched. Area 5 starts on the unpaid list and must
        // leave it showing.
        c.showFrame(area == 4 ? 0 : 1);
        // Switched on beforehand so that both outcomes can be seen: a repair or unpaid search
        // turns it off, a log search leaves it on.
        Module3::CareSpecialOn = true;
        const QStringList repairsBefore = customers(c.ListView1);
        searchFor(c, area, text1, condition, text2);
        QCOMPARE(ui::testing::modalForms(), QStringList{"csearch"});
        QVERIFY(!csearch::loaded());
        QCOMPARE(messagesShown(), QStringList{});
        ui::ListView* list = area <= 3 ? c.ListView1 : area == 4 ? c.ListView2 : c.ListView3;
        QLabel* label = area <= 3 ? c.lblCahyozi : area == 4 ? c.lblMihyozi : c.lblRohyozi;
        QCOMPARE(area == 5 ? logDays(list) : customers(list), sorted(rows));
        QCOMPARE(label->text(), heading);
        QCOMPARE(label->toolTip(), heading);
        QCOMPARE(Module3::CareRogSearchOn, area == 5);
        // The repair and log searches read the rows' folded search texts (in blocks).
        if (area == 1 || area == 5) {
            using namespace Module3;
            // Joined from the pieces the search left in Module3. The right rows alone would not
            // show that the block matcher is used, since matching row by row could find the same
            // ones.
            const QString sql = area == 1 ? CareSqlSelect + CareSqlWhere + CareSqlWhere2 + CareSqlWhere3 + CareSqlOrder + CareSqlOrder2
                                          : CareRogSqlSelect + CareRogSqlWhere + CareRogSqlOrder + CareRogSqlOrder2;
            QVERIFY2(QString::fromStdString(db::jet::translate(sql, *CareCn->impl()).blockSql)
                         .contains(QStringLiteral("jet_block_like(\"__block\".t")),
                     qPrintable(sql));
        }
        if (area == 5) {
            // The other lists and the recent mode stay as they were.
            QVERIFY(Module3::CareSpecialOn);
            QVERIFY(c.unpaidShown());
            QCOMPARE(customers(c.ListView1), repairsBefore);
            return;
        }
        QVERIFY(!Module3::CareSpecialOn);
        QCOMPARE(c.unpaidShown(), area == 4);
        // A later re-list (after an edit, say) repeats the search, each repair once.
        if (area <= 3)
            Module3::CareListClose(), Module3::CareListQuery(), Module3::CareListHyouzi();
        else
            Module3::MisyuListClose(), Module3::MisyuListQuery(), Module3::MisyuListHyouzi();
        QCOMPARE(customers(list), sorted(rows));
        QCOMPARE(messagesShown(), QStringList{});
        // and a node or a status key afterwards makes a working statement of its own.
        c.TreeView1_NodeClick(c.TreeView1->node(3));
        QCOMPARE(customers(c.ListView1), sorted({"客C", "客E", "O'Neil"}));
        QTest::keyClick(c.ListView1, Qt::Key_F10);
        QCOMPARE(messagesShown(), QStringList{});
        QCOMPARE(customers(c.ListView1), (QStringList{"客A", "客B", "客D"}));
    }

    // Repair 1 belongs to 客A and already has a part ベルト; the inserted row gives it a second. A
    // plain join would return the repair twice, so the parts search and the unpaid search must
    // both bring it down to one row.
    void repeatedRepairsShowOnce() {
        Shop shop;
        care& c = openSample(shop, {"INSERT INTO 修理詳細 (詳細ID, 詳細識別ID, 修理ID, 順位, 名称) VALUES (3, 0, 1, 2, 'ベルト')"});
        searchFor(c, 3, "ベルト");
        QCOMPARE(customers(c.ListView1), QStringList{"客A"});
        searchFor(c, 4, "ベルト");
        QCOMPARE(customers(c.ListView2), QStringList{"客A"});
    }

    void malformedPatternChangesNothing_data() { testsupport::malformedPatternData(4, "客"); }
    void malformedPatternChangesNothing() {
        QFETCH(int, area);
        QFETCH(QString, text1);
        QFETCH(int, condition);
        QFETCH(QString, text2);
        Shop shop;
        care& c = openSample(shop);
        const QStringList repairs = customers(c.ListView1), unpaid = customers(c.ListView2);
        // The lists could look unchanged while a broken condition waited for the next re-list, so
        // the WHERE pieces are compared too.
        const QString where = Module3::CareSqlWhere, misyu = Module3::MisyuSqlWhere, rog = Module3::CareRogSqlWhere;
        const QString heading = c.lblCahyozi->text();
        searchFor(c, area, text1, condition, text2);
        QFETCH(QString, says);
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QVERIFY2(ui::testing::messages()[0].prompt.startsWith(says), qPrintable(ui::testing::messages()[0].prompt));
        QVERIFY(csearch::loaded());  // still open with what was typed
        QCOMPARE(csearch::instance().Text1->text(), text1);
        QCOMPARE(customers(c.ListView1), repairs);
        QCOMPARE(customers(c.ListView2), unpaid);
        QCOMPARE(Module3::CareSqlWhere, where);
        QCOMPARE(Module3::MisyuSqlWhere, misyu);
        QCOMPARE(Module3::CareRogSqlWhere, rog);
        QCOMPARE(c.lblCahyozi->text(), heading);
        // A refused search leaves the dialog loaded, unlike a successful one, so the test has to
        // unload it itself.
        csearch::instance().unload();
    }

    // F6's twin, toolbar button 7, opens the dialog in its first state.
    void buttonOpensTheDialog() {
        Shop shop;
        care& c = openSample(shop);
        ui::testing::onModal<csearch>([](csearch& s) {
            QCOMPARE(s.Combo2->currentText(), QString("1：修理"));
            QCOMPARE(s.Combo1->currentText(), QString("なし"));
            QVERIFY(!s.Text2->isEnabled());
            // Return walks the fields: from Text1 to Combo1, then past Text2, which is disabled
            // while the condition is なし, to Command1.
            s.Text1->setFocus();
            QTest::keyClick(s.Text1, Qt::Key_Return);
            QCOMPARE(s.focusWidget(), static_cast<QWidget*>(s.Combo1));
            QTest::keyClick(s.Combo1, Qt::Key_Return);
            QCOMPARE(s.focusWidget(), static_cast<QWidget*>(s.Command1));
            QTest::keyClick(s.Command1, Qt::Key_Escape);  // as 閉じる
        });
        c.Toolbar1->click(7);
        QCOMPARE(ui::testing::modalForms(), QStringList{"csearch"});
        QVERIFY(!csearch::loaded());
    }
};

VARLO_TEST(CsearchTest)
#include "csearch_test.moc"
