// The product and part pages of the administrator window, and the search-or-add
// services the delivery and parts-line editors call.
#include "admintest.h"
#include "shell/admin.h"
#include "shell/masters.h"
#include "support/testmain.h"

using namespace admintest;
using Module1::MasterFields;

namespace {
// Checks the product and part masters at two levels: the first tests click through the
// administrator's pages, the later ones call the Module1 search and check-and-add services
// directly. Most page tests run once per kind, and Page hides which widgets are meant, so one body
// serves both. Five values travel in a fixed order that differs by kind: index 3 is the list price
// of a product but the selling price of a part. A test opens its Catalogue first, then seeds rows,
// then opens the page, so that the list is filled from the seeded table.
const int kProduct = Module1::kProductMaster;
const int kPart = Module1::kPartMaster;

// The parts of a master page that both kinds have in common. The pointers refer to the
// administrator window's own widgets and own nothing, so a Page is good only while that window is
// loaded. The boxes follow the value order described at seed.
struct Page {
    ui::ListView* list;
    QPushButton *add, *up, *del, *run;
    QFrame* panel;
    std::array<QLineEdit*, 5> boxes;
};

Page openPage(int kind) {
    admin& a = admin::instance();
    a.showModeless();
    a.Combo1->setCurrentIndex(kind == kProduct ? admin::Products : admin::Parts);
    // The braces fill Page by position, and add, up, del and run share one type: two of them
    // swapped would still compile and press the wrong button.
    if (kind == kProduct)
        return {a.ListView2, a.syohinAdd, a.syohinUp, a.syohinDel, a.syohinRun, a.PictureA[4], a.syohin};
    return {a.ListView3, a.buhinAdd, a.buhinUp, a.buhinDel, a.buhinRun, a.PictureA[6], a.buhin};
}

void fill(const Page& p, const QStringList& values) {
    // value(i) gives an empty string past the end of the list, so a short list empties the
    // remaining boxes instead of failing.
    for (int i = 0; i < 5; ++i) type(p.boxes[i], values.value(i));
}

QString tableOf(int kind) { return kind == kProduct ? "共通商品" : "共通部品"; }

// Counts the whole table, so an expected number is what the test seeded plus what it added; a new
// Catalogue starts with none.
int rowCount(int kind) { return count("SELECT count(*) AS n FROM " + tableOf(kind)); }

// Inserts master rows directly: product (maker, name, model, list, trade) or part
// (name, number, list, sale, trade).
void seed(int kind, const QList<QStringList>& rowsToAdd) {
    for (const QStringList& r : rowsToAdd) {
        MasterFields f;
        for (int i = 0; i < 5; ++i) f[i] = r.value(i);
        QVERIFY(Module1::MasterAdd(kind, f));
        // MasterIdSet is given only the kind and not the row, so it is called straight after each
        // insert, before the next row goes in. It gives the row its IDs; a result that is not
        // positive fails the seed.
        QVERIFY(Module1::MasterIdSet(kind) > 0);
    }
}
}  // namespace

class MastersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void addOnThePage_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("listed");
        // The quote in AB'C has to survive both the insert and the message. The product message
        // names maker, name and model but no prices, while the part message below lists all five
        // values.
        QTest::newRow("product") << kProduct << QStringList{"AB'C", "複合機", "MX-1", "1000", "700"}
                                 << "ﾒｰｶｰ名 『 AB'C 』\r\n品名 『 複合機 』\r\n型番 『 MX-1 』\r\n　　　が追加されました。"
                                 << "AB'C|複合機|MX-1|1000|700";
        QTest::newRow("part") << kPart << QStringList{"ローラー", "R-2", "300", "250", "-5"}
                              << "名称 『 ローラー 』\r\n部番 『 R-2 』\r\n定価 『 300 』\r\n売値 『 250 』\r\n"
                                 "仕切 『 -5 』\r\n　　　が追加されました。"
                              << "ローラー|R-2|300|250|-5";
    }
    void addOnThePage() {
        QFETCH(int, kind);
        QFETCH(QStringList, values);
        QFETCH(QString, message);
        QFETCH(QString, listed);
        Catalogue cat;
        QVERIFY(cat.open());
        seed(kind, {{"ZZ", "ZZ", "1", "1", "1"}});  // another row before it
        const Page p = openPage(kind);
        p.add->click();
        QVERIFY(p.panel->isVisible());
        // The same panel and run button serve adding and changing; the caption tells which one a
        // click will do (変更 in changeAndDelete).
        QCOMPARE(p.run->text(), QStringLiteral("追加"));
        // The price boxes start at 0 and the others empty. Prices begin at index 3 for a product
        // and at index 2 for a part, which has three of them.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(p.boxes[i]->text(), i >= (kind == kProduct ? 3 : 2) ? QStringLiteral("0") : QString());
        fill(p, values);
        p.run->click();
        QCOMPARE(prompts(), QStringList{message});
        QCOMPARE(lastStyle(), 64);
        QVERIFY(!p.panel->isVisible());
        QVERIFY2(rows(*p.list).contains(listed), qPrintable(rows(*p.list).join(" / ")));
        // Business ID = update ID, origin from the column default; the key shows all three.
        const QString upd = kind == kProduct ? "商品更新ID" : "部品更新ID";
        const QString bus = kind == kProduct ? "商品ID" : "部品ID";
        const QString org = kind == kProduct ? "商品識別ID" : "部品識別ID";
        // The row just added has the highest update ID, so Max finds it and not the ZZ row seeded
        // before it.
        const qint64 id = cell("SELECT Max(" + upd + ") AS m FROM " + tableOf(kind), "m").toInt();
        const QString sql = "SELECT * FROM " + tableOf(kind) + " WHERE " + upd + " = " + QString::number(id);
        QCOMPARE(cell(sql, bus).toInt(), id);
        QCOMPARE(cell(sql, org).toInt(), qint64(0));
        QVERIFY(!cell(sql, "更新日時").isNull());
        // indexOf counts from 0 and item() from 1, hence the + 1: a row listed second has index 1
        // and is item(2). With ID 2 its key would be 2-2-0. The contains check above rules out an
        // index of -1.
        QCOMPARE(p.list->item(rows(*p.list).indexOf(listed) + 1).key(),
                 QString::number(id) + "-" + QString::number(id) + "-0");
        QCOMPARE(cell(sql, kind == kProduct ? "ﾒｰｶｰ名" : "名称").toString(), values[0]);
    }

    void refusals_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("style");
        const QString productEmpty = "ﾒｰｶｰ名・品名は空白禁止です。";
        const QString partNumber = "定価・売値・仕切：数値認識エラーです。";
        QTest::newRow("product without maker") << kProduct << QStringList{"", "n", "m", "1", "1"} << productEmpty << 16;
        QTest::newRow("product without name") << kProduct << QStringList{"a", "", "m", "1", "1"} << productEmpty << 16;
        // An empty message in this table means the wording is not fixed: the test then asks only
        // that some text was shown.
        QTest::newRow("product empty price") << kProduct << QStringList{"a", "n", "m", "", "1"}
                                             << QString() << 0;  // the database's own refusal
        QTest::newRow("part without name") << kPart << QStringList{"", "b", "1", "1", "1"} << "名称は空白禁止です。" << 16;
        QTest::newRow("part empty price") << kPart << QStringList{"n", "b", "1", "", "1"} << partNumber << 16;
        // A part price may be negative, so a lone minus can be typed into the box; it is the check
        // on the run button that turns it down.
        QTest::newRow("part minus only") << kPart << QStringList{"n", "b", "1", "1", "-"} << partNumber << 16;
    }
    void refusals() {
        QFETCH(int, kind);
        QFETCH(QStringList, values);
        QFETCH(QString, message);
        QFETCH(int, style);
        Catalogue cat;
        QVERIFY(cat.open());
        const Page p = openPage(kind);
        p.add->click();
        fill(p, values);
        p.run->click();
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(lastStyle(), style);
        if (!message.isEmpty()) QCOMPARE(prompts()[0], message);
        else QVERIFY(!prompts()[0].isEmpty());
        QCOMPARE(rowCount(kind), 0);
        // A refusal keeps the panel open with everything as typed, so the person can correct one
        // box without entering the rest again.
        QVERIFY(p.panel->isVisible());
        for (int i = 0; i < 5; ++i) QCOMPARE(p.boxes[i]->text(), values[i]);
    }

    void priceBoxesTakeDigitsOnly_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::newRow("product") << kProduct << "12";
        // Of the keys -1a2x. a product price keeps 12 and a part price -12: letters and the point
        // are dropped in both, and only the part box takes the minus.
        QTest::newRow("part") << kPart << "-12";
    }
    void priceBoxesTakeDigitsOnly() {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        Catalogue cat;
        QVERIFY(cat.open());
        const Page p = openPage(kind);
        p.add->click();
        QLineEdit* price = p.boxes[4];
        // The box starts at 0, which would otherwise stay in front of the typed digits.
        price->clear();
        QTest::keyClicks(price, "-1a2x.");
        QCOMPARE(price->text(), typed);
        QTest::keyClick(price, Qt::Key_Backspace);
        // Editing keys must still get through the filter: Backspace turns 12 into 1 and -12 into
        // -1.
        QCOMPARE(price->text(), typed.chopped(1));
        QTest::keyClicks(p.boxes[1], "a-1");
        QVERIFY(p.boxes[1]->text().endsWith("a-1"));
        QTest::keyClick(price, Qt::Key_Return);  // box 4 hands over to the run button
        QCOMPARE(admin::instance().focusWidget(), p.run);
    }

    void changeAndDelete_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("question");
        // The message is compared to the letter, uneven wording included: no が after ﾒｰｶｰ名, no
        // space before に in the last line, and 品名 here but 商品名 in the delete question. Changed
        // prices are not mentioned for a product.
        QTest::newRow("product") << kProduct << QStringList{"B社", "新名", "M2", "1200", ""}
                                 << "ﾒｰｶｰ名 『 A社 』 から 『 B社 』 に変更されました。\r\n"
                                    "品名が 『 旧名 』 から 『 新名 』 に変更されました。\r\n"
                                    "型番が 『 M1 』 から 『 M2 』に変更されました。"
                                 << "ﾒｰｶｰ名 『 B社 』\r\n商品名 『 新名 』\r\n型番 『 M2 』\r\n　　　を削除しますか？";
        // The part message lists all five fields whether they changed or not, so the selling price
        // reads from 0 to 0.
        QTest::newRow("part") << kPart << QStringList{"B部品", "P2", "1200", "0", "3"}
                              << "名称が 『 A部品 』 から 『 B部品 』 に変更されました。\r\n"
                                 "部番が 『 P1 』 から 『 P2 』 に変更されました。\r\n"
                                 "定価が 『 1000 』 から 『 1200 』 に変更されました。\r\n"
                                 "売値が 『 0 』 から 『 0 』 に変更されました。\r\n"
                                 "仕切が 『 700 』 から 『 3 』 に変更されました。"
                              << "名称 『 B部品 』\r\n部番 『 P2 』\r\n　　　を削除しますか？";
    }
    void changeAndDelete() {
        QFETCH(int, kind);
        QFETCH(QStringList, changed);
        QFETCH(QString, message);
        QFETCH(QString, question);
        Catalogue cat;
        QVERIFY(cat.open());
        // The second row is a bystander: it must still be there when the first has been changed
        // and deleted.
        if (kind == kProduct) seed(kind, {{"A社", "旧名", "M1", "1000", "700"}, {"C社", "他", "X", "1", "1"}});
        else seed(kind, {{"A部品", "P1", "1000", "0", "700"}, {"C部品", "X", "1", "1", "1"}});
        // A part whose selling price is empty (as the upgrade may leave it) shows "0" in the box.
        if (kind == kPart) Module1::MainCn->execute("UPDATE 共通部品 SET 売値 = Null WHERE 名称 = 'A部品'");
        const Page p = openPage(kind);
        QVERIFY(!p.up->isEnabled() && !p.del->isEnabled());
        QVERIFY(clickRow(*p.list, kind == kProduct ? "A社" : "A部品"));
        QVERIFY(p.up->isEnabled() && p.del->isEnabled());
        p.up->click();
        QCOMPARE(p.run->text(), QStringLiteral("変更"));
        QCOMPARE(p.boxes[kind == kProduct ? 3 : 2]->text(), QStringLiteral("1000"));
        if (kind == kPart) QCOMPARE(p.boxes[3]->text(), QStringLiteral("0"));
        fill(p, changed);
        p.run->click();
        QCOMPARE(prompts(), QStringList{message});
        QCOMPARE(lastStyle(), 64);
        // An emptied product price is stored as 0 and shows so; the part page refuses it.
        const QString emptied = kind == kProduct ? "仕切" : "売値";
        // The two kinds reach 0 by different ways: the product's trade price box was emptied,
        // while the part's selling price was Null in the table and 0 was typed.
        QCOMPARE(p.boxes[kind == kProduct ? 4 : 3]->text(), QStringLiteral("0"));
        // Looks the row up by its new name, so the cell checks below also show that the name was
        // stored.
        const QString sql = "SELECT * FROM " + tableOf(kind) + " WHERE " + (kind == kProduct ? "ﾒｰｶｰ名" : "名称") +
                            " = '" + changed[0] + "'";
        QCOMPARE(cell(sql, emptied).toInt(), qint64(0));
        QCOMPARE(cell(sql, "定価").toInt(), qint64(1200));
        QVERIFY(!p.panel->isVisible());
        QVERIFY(!p.up->isEnabled());

        ui::testing::reset();
        // Saving has switched the change button off again, so a row must be clicked anew before it
        // can be deleted.
        QVERIFY(clickRow(*p.list, changed[0]));
        // Answers are used up in order: the first click on delete gets No and must leave both rows
        // and the button as they were, the second gets Yes.
        ui::testing::setNextAnswers({ui::No, ui::Yes});
        p.del->click();
        QCOMPARE(rowCount(kind), 2);
        QVERIFY(p.del->isEnabled());
        p.del->click();
        QCOMPARE(prompts(), (QStringList{question, question}));
        QCOMPARE(lastStyle(), 52);
        QCOMPARE(rowCount(kind), 1);
        QCOMPARE(p.list->count(), 1);
        QVERIFY(!p.up->isEnabled() && !p.del->isEnabled());
    }

    void clickingARowClosesTheEditPanel() {
        Catalogue cat;
        QVERIFY(cat.open());
        seed(kProduct, {{"A社", "品", "M", "1", "1"}});
        const Page p = openPage(kProduct);
        p.add->click();
        // The name boxes take at most their catalogue columns' 255 characters.
        QCOMPARE(ui::characterLimit(p.boxes[0]), 255);
        QCOMPARE(ui::characterLimit(p.boxes[2]), 255);
        // Text is waiting in an unfinished entry when the row is clicked; the panel closes all the
        // same.
        type(p.boxes[0], "typed");
        QVERIFY(clickRow(*p.list, "A社"));
        QVERIFY(!p.panel->isVisible());
        admin::instance().Combo1->setCurrentIndex(admin::None);
        for (QFrame* f : admin::instance().PictureA) QVERIFY(!f->isVisible());
    }

    // ---- services

    void productSearch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // Half-width ｴｲ finds full-width エイ社, so the search does not tell the two widths apart.
        QTest::newRow("maker") << "ｴｲ" << QStringList{"エイ社|機A|A-1|1000|700"};
        // 00 is in 1000, 700 and 2500, so both products are found. The second ends in an empty
        // column because its trade price is set to Null below.
        QTest::newRow("price through its text") << "00" << QStringList{"エイ社|機A|A-1|1000|700", "ビー社|O'K|B'2|2500|"};
        QTest::newRow("single quote") << "'" << QStringList{"ビー社|O'K|B'2|2500|"};
        // The underscore stands for any one character, as in an SQL LIKE pattern, so A_1 finds
        // A-1.
        QTest::newRow("wildcard") << "A_1" << QStringList{"エイ社|機A|A-1|1000|700"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void productSearch() {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        Catalogue cat;
        QVERIFY(cat.open());
        seed(kProduct, {{"エイ社", "機A", "A-1", "1000", "700"}, {"ビー社", "O'K", "B'2", "2500", "0"}});
        Module1::MainCn->execute("UPDATE 共通商品 SET 仕切 = Null WHERE 型名 = 'B''2'");
        ui::ListView list;
        for (const char* h : {"ﾒｰｶｰ", "商品名", "型名", "定価", "仕切"}) list.addColumn(h, 1000);
        // Left over from an earlier search: it must be gone after the load, or it would turn up
        // among the rows found.
        list.add({}, "old row");
        Module1::SyohinSearchLoad(text, list);
        QStringList got = rows(list);
        // The order of the product search is not under test, so the rows are sorted here, and the
        // expected lists in the table have to be in sorted order too.
        got.sort();
        QCOMPARE(got, found);
        QVERIFY(ui::testing::messages().empty());
        // An empty text finds every product. Two rows and not more also shows that this load
        // replaced the earlier result.
        Module1::SyohinSearchLoad("", list);
        QCOMPARE(list.count(), 2);
    }

    void partSearchIsOrdered() {
        Catalogue cat;
        QVERIFY(cat.open());
        seed(kPart, {{"ベルト", "B-9", "10", "8", "5"}, {"ギア", "G-1", "20", "7", "9"}, {"アーム", "X-ベ", "1", "1", "1"}});
        ui::ListView list;
        for (const char* h : {"名称", "部番", "定価", "売値", "仕切"}) list.addColumn(h, 1000);
        Module1::BuhinSearchLoad("ﾍﾞ", list);
        // ﾍﾞ is found in the name of one part and in the number of the other. ベルト was seeded first
        // but comes second, so the order is not that of insertion.
        QCOMPARE(rows(list), (QStringList{"アーム|X-ベ|1|1|1", "ベルト|B-9|10|8|5"}));
        // Were prices searched, ベルト with its list price of 10 would appear as well; only the
        // number G-1 contains a 1.
        Module1::BuhinSearchLoad("1", list);  // prices are not searched
        QCOMPARE(rows(list), (QStringList{"ギア|G-1|20|7|9"}));
    }

    void productCheckAdd_data() {
        QTest::addColumn<QStringList>("delivery");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("added");
        // The model number alone decides whether a product is known: a different maker, name and
        // prices raise no question and add nothing.
        QTest::newRow("model known under another maker") << QStringList{"別社", "別名", "A-1", "5", "5"} << 0
                                                        << QString() << 0;
        QTest::newRow("new model, yes") << QStringList{"シー社", "機C", "C'3", "900", "600"} << int(ui::Yes)
                                        << "共通商品リストに型名 C'3 は,ありません。新しく追加しますか？" << 1;
        QTest::newRow("new model, no") << QStringList{"シー社", "機C", "C-3", "900", "600"} << int(ui::No)
                                       << "共通商品リストに型名 C-3 は,ありません。新しく追加しますか？" << 0;
    }
    void productCheckAdd() {
        QFETCH(QStringList, delivery);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(int, added);
        Catalogue cat;
        QVERIFY(cat.open());
        seed(kProduct, {{"エイ社", "機A", "A-1", "1000", "700"}});
        // An answer of 0 stands for no question expected, so nothing is queued.
        if (answer) ui::testing::setNextAnswers({answer});
        MasterFields f;
        for (int i = 0; i < 5; ++i) f[i] = delivery[i];
        // The service returns true only when it has added a row: a known model and a No both give
        // false.
        QCOMPARE(Module1::SyohinCheckAdd(f), added == 1);
        QCOMPARE(prompts(), question.isEmpty() ? QStringList{} : QStringList{question});
        if (!question.isEmpty()) QCOMPARE(lastStyle(), 52);
        QCOMPARE(rowCount(kProduct), 1 + added);
        if (added) {
            const QString sql = "SELECT * FROM 共通商品 WHERE 型名 = ?";
            // The model is bound as a parameter, so the quote in C'3 needs no doubling as it does
            // in the UPDATE of productSearch.
            const std::vector<db::Value> model{delivery[2]};
            db::Recordset rs;
            rs.open(sql, *Module1::MainCn, model);
            QCOMPARE(rs.field("商品識別ID").toInt(), qint64(0));
            QCOMPARE(rs.field("商品ID").toInt(), rs.field("商品更新ID").toInt());
            QCOMPARE(rs.field("ﾒｰｶｰ名").toString(), delivery[0]);
            QCOMPARE(rs.field("仕切").toInt(), qint64(600));
            QVERIFY(!rs.field("更新日時").isNull());
        }
    }

    void partCheckAdd_data() {
        QTest::addColumn<QStringList>("line");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("added");
        QTest::newRow("equal in all five") << QStringList{"ベルト", "B-9", "10", "8", "5"} << QStringList{} << 0;
        // For a part all five values count, not the number alone: a list price of 11 instead of 10
        // makes it a new one, and the question shows every value.
        QTest::newRow("another list price") << QStringList{"ベルト", "B-9", "11", "8", "5"}
                                            << QStringList{"共通部品リストに\r\n名称 『 ベルト 』\r\n部番 『 B-9 』\r\n"
                                                           "定価 『 11 』\r\n売値 『 8 』\r\n仕切 『 5 』\r\n"
                                                           "は,ありません。新しく追加しますか？"}
                                            << 1;
        // The price is not a number, so the service must report an error and never get as far as
        // asking.
        QTest::newRow("price not a number") << QStringList{"ベルト", "B-9", "1' OR '1'='1", "8", "5"}
                                            << QStringList{"?"} << 0;
    }
    void partCheckAdd() {
        QFETCH(QStringList, line);
        QFETCH(QStringList, shown);
        QFETCH(int, added);
        Catalogue cat;
        QVERIFY(cat.open());
        seed(kPart, {{"ベルト", "B-9", "10", "8", "5"}});
        // Yes is queued even for rows that expect no question: one asked by mistake would then add
        // a part and upset the row count.
        ui::testing::setNextAnswers({ui::Yes});
        MasterFields f;
        for (int i = 0; i < 5; ++i) f[i] = line[i];
        QCOMPARE(Module1::BuhinCheckAdd(f), added == 1);
        if (shown == QStringList{"?"}) {  // the error's description, no question
            QCOMPARE(ui::testing::messages().size(), size_t(1));
            QCOMPARE(lastStyle(), 0);
            // The queued Yes is still there, which shows that the one message was not a question.
            QCOMPARE(ui::testing::pendingAnswers(), 1);
        } else {
            QCOMPARE(prompts(), shown);
        }
        QCOMPARE(rowCount(kPart), 1 + added);
        if (added)
            QCOMPARE(count("SELECT count(*) AS n FROM 共通部品 WHERE 部品ID = 部品更新ID AND 部品識別ID = 0 AND 定価 = 11"), 1);
    }
};
VARLO_TEST(MastersTest)
#include "masters_test.moc"
