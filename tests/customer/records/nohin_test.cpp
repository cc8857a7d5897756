// The delivery and lease editors driven as a person drives them, opened the way
// the information window's deliveries page opens them: typing, Enter, clicks,
// the answers to the questions; checked by the messages, the rows of the
// customer file and of the product master, and the page's refills.
#include "common/datacore.h"
#include "common/recordeditor.h"
#include "customer/records/module2_nohin.h"
#include "customer/records/nohinopen.h"
#include "customer/records/upknohin.h"
#include "customer/records/upkrisu.h"
#include "editorfixture.h"
#include "platform/ui/msgbox.h"
#include "shell/module1.h"
#include "support/testmain.h"
#include "support/windowtables.h"

using editortest::CustomerFile;

namespace {
// Gathers the texts of the recorded message boxes in the order they were shown. Tests compare the
// whole list, so an unexpected extra message fails them just as a missing one does.
QStringList prompts() {
    QStringList p;
    for (const auto& m : ui::testing::messages()) p << m.prompt;
    return p;
}

// Sends one key click per character with the text attached and no real key code, so Japanese text
// can be typed as well. The widget's own key filtering applies, which setText would bypass.
// Nothing is cleared first: a box that already holds "0" needs selectAll before the call if the
// text is to replace it.
void type(QWidget* w, const QString& text) {
    w->setFocus();
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Brings up the single instance of an editor and waits until its window is active, since the focus
// checks depend on that. A form that is already visible is not shown a second time.
template <class T>
T& shown() {
    T& f = T::instance();
    if (!f.isVisible()) f.show();
    f.activateWindow();
    // QVERIFY contains a plain return, which cannot compile in a function that returns a
    // reference, so it sits in a lambda. A failed wait is recorded as a test failure, but this
    // function still goes on and hands the form back.
    [&] { QVERIFY(QTest::qWaitForWindowActive(&f)); }();
    return f;
}

// Turns a row and column counted from 1 into the centre of that cell. The model counts from 0,
// hence the two subtractions. The point is in viewport coordinates, which is what doubleClick
// expects.
QPoint cell(ui::ListView* list, int row, int column) {
    return list->visualRect(list->model()->index(row - 1, column - 1)).center();
}
// Sends a full click, then the double click and its release. The events go to the viewport because
// that is the widget of an item view that receives mouse input; sent to the list itself, the
// positions from cell() would not fit.
void doubleClick(ui::ListView* list, const QPoint& at) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
}

// A customer file with the catalogue open, a customer (ID 7, origin 0) selected in
// the customer list, and a stand-in for the information window's deliveries page:
// its delivery list (keys as the page makes them), the lease on show, and a record
// of its refills.
struct NohinFile : CustomerFile {
    // Plays the page's delivery list. The selected row's key is read through the page link when an
    // editor asks for it, so a test must pick a row before opening a change or a lease.
    ui::ListView deliveries;
    // Set by the test itself in the form update ID, origin, lease ID, stamp, joined by hyphens. It
    // stays empty in tests that put no lease on show.
    QString leaseKey;
    QStringList refilledFor;  // KeyParts parts 2 and 1 at each delivery refill
    // Counts the page's requests to show the lease again. Tests expect exactly 1 after a
    // successful write and 0 after a refused one.
    int leaseShows = 0;
    QWidget owner;            // the information window, disabled by an add

    // Builds the whole starting state and returns false as soon as a database does not open, so
    // callers wrap it in QVERIFY. It has to come before the add and pick helpers, which need the
    // open files and the list's columns.
    bool openAll() {
        if (!open()) return false;
        Module1::MsgTitle = QStringLiteral("ヴァルロ３");
        // The product master is reached through this second connection, separate from the customer
        // file. The pointer is tested before isOpen() because it may still be null after the call.
        Module1::OpenMainDb();
        if (!Module1::MainCn || !Module1::MainCn->isOpen()) return false;
        addCustomer(7, 0, QStringLiteral("山田商店"));
        // The customer was inserted straight into the database, so the lists are read again before
        // row 1 of the customer tab can be selected.
        requeryAll();
        select(0, 1);
        Module2::NohinPageLink& page = Module2::nohinPageLink();
        // The link is shared by the whole program, so it is emptied before the callbacks are set.
        // Those callbacks capture this fixture, which therefore has to stay in place until the
        // destructor clears the link again.
        page = {};
        // Evaluated at each call, so it follows the current selection. Without a selected row it
        // returns an empty key.
        page.deliveryKey = [this] {
            const ui::ListItem i = deliveries.selectedItem();
            return i ? i.key() : QString();
        };
        page.leaseKey = [this] { return leaseKey; };
        // Notes whom the refill is for before doing it, so the tests can check both the number of
        // refills and their target. For customer 7 with origin 0 the entry reads "7/0".
        page.nohinListHyouzi = [this] {
            refilledFor << Module1::KeyParts.value(2) + u'/' + Module1::KeyParts.value(1);
            fillDeliveries(Module1::KeyParts.value(2), Module1::KeyParts.value(1));
        };
        page.risuHyouzi = [this] { ++leaseShows; };
        // Nine columns: the delivery date as the row's own text, plus the eight sub-items that
        // fillDeliveries sets and rowTexts reads back.
        for (int c = 0; c < 9; ++c) deliveries.addColumn(QString::number(c), 1000);
        return true;
    }
    // The link goes first so that nothing can call back into this object while the forms are
    // unloaded. Unloading matters because several tests end with an editor still open, and its
    // single instance would carry over into the next test. The main database closes after the
    // forms, which use it.
    ~NohinFile() {
        Module2::nohinPageLink() = {};
        ui::unloadAll();
        Module1::CloseMainDb();
    }
    // Rebuilds the list from the customer file. Both arguments are pasted into the SQL, so they
    // must be numeric text. Dates are stored as text with the year first, so descending text order
    // puts the newest first; deliveries of the same date come in no fixed order.
    void fillDeliveries(const QString& customer, const QString& origin) {
        deliveries.clear();
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * From 納品リスト WHERE ﾕｰｻﾞｰID =") + customer + QStringLiteral(" and 納品識別ID=") +
                    origin + QStringLiteral(" ORDER BY 納入日 DESC"),
                cn());
        for (; !rs.eof(); rs.moveNext()) {
            QString key;
            // Each of the four IDs is followed by a hyphen and the stamp comes last, as in
            // 5-0-7-4-stamp for update ID 5, origin 0, customer 7, delivery 4. The stamp is the
            // one valid at this fill, so a later change to the record leaves the key out of date.
            for (const char* c : {"納品更新ID", "納品識別ID", "ﾕｰｻﾞｰID", "納品ID"}) key += rs.field(c).toString() + u'-';
            key += common::stampText(rs.field(QStringLiteral("更新日時")));
            ui::ListItem i = deliveries.add(key, rs.field(QStringLiteral("納入日")).toString());
            // Sub-items count from 1 because the date is the row's own text. The order of the
            // names below must stay the same as the order in which the change editor takes its
            // texts.
            int s = 1;
            for (const char* c : {"ﾒｰｶｰ", "品名", "型番", "ｼﾘｱﾙ", "定価", "売値", "仕切", "備考"})
                i.setSubItem(s++, rs.field(c).toString());
        }
    }
    // Inserts a delivery for customer 7 directly, past the editor, so the customer is not touched
    // and no number is drawn. The default old stamp and the fixed texts (prices 1000, 900 and 700)
    // are what the change tests later look for.
    qint64 addDelivery(int id, const QString& model, const QDateTime& stamp = editortest::oldStamp()) {
        return insert(QStringLiteral("INSERT INTO 納品リスト (納品ID, 納品識別ID, ユーザーID, 納入日, メーカー, 品名, 型番, "
                                     "シリアル, 定価, 売値, 仕切, 備考, 更新日時) VALUES (?, 0, 7, '2024/04/01(月)', "
                                     "'A社', '複合機', ?, 'S1', 1000, 900, 700, '', ?)"),
                      {db::Value(id), db::Value(model), db::Value(stamp)});
    }
    // Inserts a lease of customer 7 tied to the given delivery ID. The returned value serves
    // leaseChangeAndDelete as the update ID at the start of the lease key.
    qint64 addLease(int id, int deliveryId) {
        return insert(QStringLiteral("INSERT INTO リースリスト (リースID, リース識別ID, 納品ID, ユーザーID, リース名, 開始日, "
                                     "終了日, 月々支払, 備考, 更新日時) VALUES (?, 0, ?, 7, 'L', '2024/04/01(月)', "
                                     "'2029/03/31(土)', 5000, '', ?)"),
                      {db::Value(id), db::Value(deliveryId), db::Value(editortest::oldStamp())});
    }
    // Writes to the main database, not to the customer file. `list` goes into 定価 and `trade` into
    // 仕切, the two prices a double click in the product list later copies.
    void addProduct(const QString& maker, const QString& name, const QString& model, int list, int trade) {
        Module1::MainCn->execute(QStringLiteral("INSERT INTO 共通商品 (商品ID, 商品識別ID, ﾒｰｶｰ名, 商品名, 型名, 定価, 仕切) "
                                                "VALUES (0, 0, ?, ?, ?, ?, ?)"),
                                 {db::Value(maker), db::Value(name), db::Value(model), db::Value(list),
                                  db::Value(trade)});
    }
    // Counts the products of the main database that match a condition. The default 1=1 is true for
    // every row and so counts the whole table; a given condition is pasted in as SQL, so quotes
    // inside its literals must be doubled.
    qint64 products(const QString& where = QStringLiteral("1=1")) {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT count(*) as v FROM 共通商品 WHERE ") + where, *Module1::MainCn);
        return rs.field(QStringLiteral("v")).toInt();
    }
    // Reads one stamp of customer 7. The tests use two columns: 最近更新日時 moves when a delivery or
    // lease of the customer is written, while 更新日時 must keep its value.
    QDateTime customerStamp(const char* column) {
        return cell(QStringLiteral("SELECT * FROM ユーザー WHERE ユーザーID = 7"), QString::fromUtf8(column)).toDateTime();
    }
    // Shows the delivery list's row `row` as selected (its key is what the editors read).
    void pickDelivery(int row = 1) {
        // Filling afresh gives the key the record's present stamp, so a test that wants an
        // outdated key must alter the record after this call. It bypasses the page link, and
        // refilledFor stays empty.
        fillDeliveries(QStringLiteral("7"), QStringLiteral("0"));
        deliveries.setSelectedItem(deliveries.item(row));
    }
    // Returns the row as nine texts, the date at index 0. Apart from the date, the index is the
    // number of the editor's field: index 3, the model, shows up in nohin3 and index 6, the
    // selling price, in nohin6.
    QStringList rowTexts(int row = 1) {
        const ui::ListItem i = deliveries.item(row);
        QStringList t{i.text()};
        for (int s = 1; s <= 8; ++s) t << i.subItem(s);
        return t;
    }
};

// %1 takes the typed model. The text is kept in one place because one test expects the question
// and another expects its absence; a differing copy would let the second pass for no reason.
const QString kAskModel = QStringLiteral("共通商品リストに型名 %1 は,ありません。新しく追加しますか？");
}  // namespace

class NohinEditorsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every test and every data row, so the message list starts empty and
    // the first recorded message is at index 0.
    void init() { ui::testing::reset(); }

    // ---------------------------------------------------------------- deliveries

    void deliveryNeedsMakerAndName_data() {
        // Each field is left empty alone and then both together, since one shared message covers
        // all three cases.
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("name");
        QTest::newRow("no name") << QStringLiteral("A社") << QString();
        QTest::newRow("no maker") << QString() << QStringLiteral("複合機");
        QTest::newRow("neither") << QString() << QString();
    }
    void deliveryNeedsMakerAndName() {
        QFETCH(QString, maker);
        QFETCH(QString, name);
        NohinFile file;
        QVERIFY(file.openAll());
        Module2::openDeliveryAdd(QStringLiteral("山田商店 の納品情報追加"), {&file.owner});
        upknohin& f = shown<upknohin>();
        type(f.nohin1, maker);
        type(f.nohin2, name);
        // The serial number is not needed for the refusal. It is typed so that the check after the
        // click can show that the input survives.
        type(f.nohin4, QStringLiteral("SN9"));
        f.Command1->click();
        QCOMPARE(prompts(), QStringList{QStringLiteral("ﾒｰｶｰ・品名は空白禁止です。")});
        QCOMPARE(ui::testing::messages()[0].style, int(ui::Critical));
        // The refusal must come before any write, and the form must stay open with its owner still
        // disabled, as the add has not ended.
        QCOMPARE(file.count(QStringLiteral("納品リスト")), 0);
        QVERIFY(upknohin::loaded());
        QCOMPARE(f.nohin4->text(), QStringLiteral("SN9"));
        QVERIFY(!file.owner.isEnabled());
    }

    // An add stores the delivery for the selected customer, numbers it, marks the
    // customer as changed (its list key stays valid), offers an unknown model to the
    // product master, refills the page, closes and gives the owners back.
    void deliveryAddNumbersTouchesAndOffersTheModel_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<qint64>("productsAfter");
        QTest::newRow("yes") << int(ui::Yes) << qint64(1);
        QTest::newRow("no") << int(ui::No) << qint64(0);
    }
    void deliveryAddNumbersTouchesAndOffersTheModel() {
        QFETCH(int, answer);
        QFETCH(qint64, productsAfter);
        NohinFile file;
        QVERIFY(file.openAll());
        Module2::openDeliveryAdd(QStringLiteral("山田商店 の納品情報追加"), {&file.owner});
        upknohin& f = shown<upknohin>();
        QCOMPARE(f.Label->text(), QStringLiteral("山田商店 の納品情報追加"));
        QVERIFY(!file.owner.isEnabled());
        // The price boxes start with "0", which is why each one is selected in full before typing;
        // otherwise the digits would be added to the zero.
        QCOMPARE(f.nohin5->text(), QStringLiteral("0"));
        f.DTPicker3->setValue(QDate(2024, 5, 6));
        type(f.nohin1, QStringLiteral("A社"));
        type(f.nohin2, QStringLiteral("複合機"));
        // The apostrophe checks that the model is passed to the database as data. It has to come
        // through unharmed in the question, the delivery record and the product master.
        type(f.nohin3, QStringLiteral("MX'1"));
        type(f.nohin4, QStringLiteral("SN9"));
        f.nohin5->selectAll();
        // Characters other than digits are dropped while typing, so "12a.3" is stored as 123
        // below, and "-80" in nohin7 as 80.
        type(f.nohin5, QStringLiteral("12a.3"));
        f.nohin6->selectAll();
        type(f.nohin6, QStringLiteral("110"));
        f.nohin7->selectAll();
        type(f.nohin7, QStringLiteral("-80"));
        type(f.nohin8, QStringLiteral("設置済"));
        // The question is asked inside the click, so its answer has to be queued beforehand.
        ui::testing::setNextAnswers({answer});
        f.Command1->click();

        QCOMPARE(prompts(), QStringList{kAskModel.arg(QStringLiteral("MX'1"))});
        QCOMPARE(ui::testing::messages()[0].style, int(ui::YesNo + ui::Exclamation));
        const QString row = QStringLiteral("SELECT * FROM 納品リスト");
        QCOMPARE(file.count(QStringLiteral("納品リスト")), 1);
        // A new record's delivery ID equals its update ID, and the same number must be left in
        // 最新発番 as the last one issued for deliveries.
        const qint64 id = file.cell(row, QStringLiteral("納品更新ID")).toInt();
        QCOMPARE(file.cell(row, QStringLiteral("納品ID")).toInt(), id);
        QCOMPARE(file.cell(QStringLiteral("SELECT 納品 as v FROM 最新発番")).toInt(), id);
        QCOMPARE(file.cell(row, QStringLiteral("納品識別ID")).toInt(), qint64(0));
        QCOMPARE(file.cell(row, QStringLiteral("ﾕｰｻﾞｰID")).toInt(), qint64(7));
        QCOMPARE(file.cell(row, QStringLiteral("納入日")).toString(), QStringLiteral("2024/05/06(月)"));
        QCOMPARE(file.cell(row, QStringLiteral("型番")).toString(), QStringLiteral("MX'1"));
        QCOMPARE(file.cell(row, QStringLiteral("定価")).toString(), QStringLiteral("123"));
        QCOMPARE(file.cell(row, QStringLiteral("売値")).toString(), QStringLiteral("110"));
        QCOMPARE(file.cell(row, QStringLiteral("仕切")).toString(), QStringLiteral("80"));
        QCOMPARE(file.cell(row, QStringLiteral("備考")).toString(), QStringLiteral("設置済"));
        // The customer was touched; its own stamp (its list key) stays.
        QVERIFY(file.customerStamp("最近更新日時") > editortest::oldStamp());
        QCOMPARE(file.customerStamp("更新日時"), editortest::oldStamp());
        QCOMPARE(file.products(), productsAfter);
        if (productsAfter == 1) {
            // The doubled apostrophe is the SQL spelling of MX'1. The new product takes maker,
            // name, model and the two prices 123 and 80 from the form, but not the selling price
            // 110, and gets a number of its own above 0.
            QCOMPARE(file.products(QStringLiteral("型名 = 'MX''1' AND ﾒｰｶｰ名 = 'A社' AND 商品名 = '複合機' AND 定価 = 123 "
                                                  "AND 仕切 = 80 AND 商品ID > 0 AND 商品識別ID = 0")),
                     qint64(1));
        }
        QCOMPARE(file.refilledFor, QStringList{QStringLiteral("7/0")});
        QCOMPARE(file.deliveries.count(), 1);
        QCOMPARE(file.leaseShows, 1);
        QVERIFY(!upknohin::loaded());
        QVERIFY(file.owner.isEnabled());
    }

    void deliveryOfAKnownModelAsksNothing() {
        NohinFile file;
        QVERIFY(file.openAll());
        // The stored product has the same model but another maker and name. That no question
        // follows shows that the model alone decides whether a product is known.
        file.addProduct(QStringLiteral("B社"), QStringLiteral("別名"), QStringLiteral("MX-1"), 1, 1);
        Module2::openDeliveryAdd(QStringLiteral("h"), {});
        upknohin& f = shown<upknohin>();
        type(f.nohin1, QStringLiteral("A社"));
        type(f.nohin2, QStringLiteral("複合機"));
        type(f.nohin3, QStringLiteral("MX-1"));
        f.Command1->click();
        // Prints the messages themselves on failure, so the log shows which question came up.
        QVERIFY2(prompts().isEmpty(), qPrintable(prompts().join('|')));
        QCOMPARE(file.count(QStringLiteral("納品リスト")), 1);
        QCOMPARE(file.products(), qint64(1));
    }

    // From the subject tab the delivery goes to the customer of the selected subject.
    void deliveryFromTheSubjectTabBelongsToTheSubjectsCustomer() {
        NohinFile file;
        QVERIFY(file.openAll());
        file.addCustomer(8, 3, QStringLiteral("鈴木"));
        file.addSubject(1, 3, 8, QStringLiteral("案件"));
        file.requeryAll();
        file.select(0, 1);  // 山田商店 on the customer tab ...
        file.select(1, 1);  // ... but the subject tab is in front
        // Both tabs now have a selected row, so the result depends on which tab is in front. The
        // customer list alone would give 7/0 where 8/3 is expected below.
        file.tab = 1;
        Module2::openDeliveryAdd(QStringLiteral("h"), {});
        upknohin& f = shown<upknohin>();
        type(f.nohin1, QStringLiteral("A社"));
        type(f.nohin2, QStringLiteral("複合機"));
        ui::testing::setNextAnswers({ui::No});
        f.Command1->click();
        QCOMPARE(file.count(QStringLiteral("納品リスト"), QStringLiteral("ユーザーID = 8 AND 納品識別ID = 3")), 1);
        QCOMPARE(file.refilledFor, QStringList{QStringLiteral("8/3")});
        QVERIFY(file.cell(QStringLiteral("SELECT * FROM ユーザー WHERE ユーザーID = 8"), QStringLiteral("最近更新日時"))
                    .toDateTime() > editortest::oldStamp());
    }

    void deliveryOfADeletedCustomerIsRefused() {
        NohinFile file;
        QVERIFY(file.openAll());
        // The customer vanishes after being selected, so the list still offers a key whose record
        // is gone. The editor can notice this only against the file, at the moment of saving.
        file.cn().execute(QStringLiteral("DELETE FROM ユーザー"));
        Module2::openDeliveryAdd(QStringLiteral("h"), {});
        upknohin& f = shown<upknohin>();
        type(f.nohin1, QStringLiteral("A社"));
        type(f.nohin2, QStringLiteral("複合機"));
        f.Command1->click();
        QCOMPARE(prompts().size(), 1);
        // Compares just the beginning, as the message goes on after this sentence. The single
        // message also shows that the question about the model is not reached.
        QVERIFY(prompts()[0].startsWith(QStringLiteral("追加しようしているデータ元がみつかりません。")));
        QCOMPARE(file.count(QStringLiteral("納品リスト")), 0);
        QVERIFY(upknohin::loaded());
    }

    void continuousEntryKeepsTheDialogForTheNextDelivery() {
        NohinFile file;
        QVERIFY(file.openAll());
        Module2::openDeliveryAdd(QStringLiteral("h"), {&file.owner});
        upknohin& f = shown<upknohin>();
        f.chkrenzo->setChecked(true);
        type(f.Text17, QStringLiteral("検索語"));
        // The second round starts from what the first one left behind, so it shows that the
        // cleared form can really be used again without reopening.
        for (int i = 0; i < 2; ++i) {
            // A date far from today and the 5 typed for a price below make the reset visible; with
            // the starting values the checks would pass even if nothing were cleared.
            f.DTPicker3->setValue(QDate(2020, 1, 1));
            type(f.nohin1, QStringLiteral("A社"));
            type(f.nohin2, QStringLiteral("品") + QString::number(i));
            f.nohin6->setText(QStringLiteral("5"));
            ui::testing::setNextAnswers({ui::No});
            f.Command1->click();
            QVERIFY(upknohin::loaded());
            QCOMPARE(f.nohin1->text(), QString());
            QCOMPARE(f.nohin6->text(), QStringLiteral("0"));
            QCOMPARE(f.DTPicker3->value(), QDate::currentDate());
            QCOMPARE(f.Command1->text(), QStringLiteral("追　加"));
            QVERIFY(f.chkrenzo->isChecked());
            // The focus returns to the date, the first field of the Enter order, so the next
            // delivery can be typed at once.
            QCOMPARE(editortest::focusedField(), QStringLiteral("DTPicker3"));
        }
        // The search text is not part of the delivery, so clearing for the next entry must leave
        // it alone.
        QCOMPARE(f.Text17->text(), QStringLiteral("検索語"));
        QCOMPARE(file.count(QStringLiteral("納品リスト"), QStringLiteral("納品ID = 納品更新ID")), 2);
        // Two saved deliveries have not released the owner; only closing the form with Command3
        // does so here.
        QVERIFY(!file.owner.isEnabled());
        f.Command3->click();
        QVERIFY(file.owner.isEnabled());
    }

    void enterWalksTheFieldsToTheButtons_data() {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("afterRemark");
        QTest::newRow("add") << true << QStringLiteral("chkrenzo");
        QTest::newRow("change") << false << QStringLiteral("Command1");
    }
    void enterWalksTheFieldsToTheButtons() {
        QFETCH(bool, adding);
        QFETCH(QString, afterRemark);
        NohinFile file;
        QVERIFY(file.openAll());
        file.addDelivery(1, QStringLiteral("M"));
        file.pickDelivery();
        if (adding) Module2::openDeliveryAdd(QStringLiteral("h"), {});
        else {
            // The change editor runs modally. The empty handler lets that call return with the
            // form still loaded, and the Enter walk is then done outside it on the same instance.
            ui::testing::onModal<upknohin>([](upknohin&) {});
            Module2::openDeliveryChange(QStringLiteral("h"), file.rowTexts());
        }
        upknohin& f = shown<upknohin>();
        f.DTPicker3->setFocus();
        const QStringList order = {"nohin1", "nohin2", "nohin3", "nohin4", "nohin5", "nohin6", "nohin7", "nohin8"};
        for (const QString& next : order) {
            editortest::pressEnter();
            QCOMPARE(editortest::focusedField(), next);
        }
        // From the remark an add goes on to the box for continuous entry. In a change that box is
        // disabled, so Enter moves straight to the save button.
        editortest::pressEnter();
        QCOMPARE(editortest::focusedField(), afterRemark);
        QVERIFY(prompts().isEmpty());
    }

    // Price boxes take digits only; one left with a text that is not a whole number
    // (pasted decimals and exponents too; these boxes take no minus) gets the message,
    // "0" and the focus back.
    void priceBoxesKeepNumbersOnly_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("refused");
        // An empty box is refused too, since it is no number. The decimal and the exponent are
        // valid numbers in general but not whole ones written in digits.
        QTest::newRow("empty") << QString() << QStringLiteral("0") << true;
        QTest::newRow("letters") << QStringLiteral("12円") << QStringLiteral("0") << true;
        QTest::newRow("decimal") << QStringLiteral("1.5") << QStringLiteral("0") << true;
        QTest::newRow("exponent") << QStringLiteral("1e3") << QStringLiteral("0") << true;
        QTest::newRow("minus") << QStringLiteral("-5") << QStringLiteral("0") << true;
        QTest::newRow("whole number") << QStringLiteral("1200") << QStringLiteral("1200") << false;
    }
    void priceBoxesKeepNumbersOnly() {
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        QFETCH(bool, refused);
        NohinFile file;
        QVERIFY(file.openAll());
        Module2::openDeliveryAdd(QStringLiteral("h"), {});
        upknohin& f = shown<upknohin>();
        f.nohin6->setFocus();
        f.nohin6->selectAll();
        // The letter, the minus and the point are swallowed key by key, which leaves "45".
        type(f.nohin6, QStringLiteral("4x-.5"));
        QCOMPARE(f.nohin6->text(), QStringLiteral("45"));
        // setText puts the text in without key events, as pasting does, so only the check on
        // leaving the box can catch it. Enter then triggers that check.
        f.nohin6->setText(pasted);
        editortest::pressEnter();
        QCOMPARE(f.nohin6->text(), after);
        if (refused) {
            QCOMPARE(prompts(), QStringList{QStringLiteral("数字のみ入力して下さい。")});
            QCOMPARE(ui::testing::messages()[0].style, int(ui::Exclamation));
            QCOMPARE(editortest::focusedField(), QStringLiteral("nohin6"));
        } else {
            QVERIFY(prompts().isEmpty());
            QCOMPARE(editortest::focusedField(), QStringLiteral("nohin7"));
        }
    }

    // A price the file cannot hold is reported and loses nothing.
    void aPriceTheFileCannotHoldKeepsTheDialog() {
        NohinFile file;
        QVERIFY(file.openAll());
        Module2::openDeliveryAdd(QStringLiteral("h"), {});
        upknohin& f = shown<upknohin>();
        type(f.nohin1, QStringLiteral("A社"));
        type(f.nohin2, QStringLiteral("複合機"));
        // The box is filled without ever being left, so the check on leaving does not run and 1.5
        // reaches the save itself. One message must follow, and the input, the file and the page
        // must all stay as they were.
        f.nohin5->setText(QStringLiteral("1.5"));
        f.Command1->click();
        QCOMPARE(prompts().size(), 1);
        QCOMPARE(file.count(QStringLiteral("納品リスト")), 0);
        QVERIFY(upknohin::loaded());
        QCOMPARE(f.nohin5->text(), QStringLiteral("1.5"));
        QVERIFY(file.refilledFor.isEmpty());
    }

    void productSearchAndDoubleClickFillTheProductFields() {
        NohinFile file;
        QVERIFY(file.openAll());
        file.addProduct(QStringLiteral("A社"), QStringLiteral("複合機"), QStringLiteral("MX-1"), 1000, 700);
        file.addProduct(QStringLiteral("B社"), QStringLiteral("印刷機"), QStringLiteral("PR-2"), 2000, 1500);
        Module2::openDeliveryAdd(QStringLiteral("h"), {});
        upknohin& f = shown<upknohin>();
        // The selling price and the serial number do not come from the product master. They are
        // filled in first so that the end of the test can show that the copy leaves them alone.
        f.nohin6->setText(QStringLiteral("950"));
        f.nohin4->setText(QStringLiteral("SN"));
        f.Command5->click();  // an empty text lists every product
        QCOMPARE(f.ListView2->count(), 2);
        QCOMPARE(editortest::focusedField(), QStringLiteral("ListView2"));
        // A pasted control character is refused before the search, the list kept.
        f.Text17->setText(QStringLiteral("pr") + QChar(0));
        f.Command5->click();
        QCOMPARE(prompts(), QStringList{testsupport::controlCharacterMessage("制御文字")});
        QCOMPARE(f.ListView2->count(), 2);
        QCOMPARE(editortest::focusedField(), QStringLiteral("Text17"));
        // Forgets the expected refusal, so that the check at the end can demand that the rest of
        // the test shows no message.
        ui::testing::reset();
        f.Text17->clear();
        // Lower-case "pr" has to find the model PR-2, so the search ignores case and accepts part
        // of a text.
        type(f.Text17, QStringLiteral("pr"));
        f.Command5->click();
        QCOMPARE(f.ListView2->count(), 1);
        // A double click below the rows copies nothing.
        doubleClick(f.ListView2, QPoint(20, f.ListView2->viewport()->height() - 5));
        QCOMPARE(f.nohin1->text(), QString());
        // The hit is in the second column, yet the whole product is copied: the row counts, not
        // the cell.
        doubleClick(f.ListView2, cell(f.ListView2, 1, 2));
        QCOMPARE(f.nohin1->text(), QStringLiteral("B社"));
        QCOMPARE(f.nohin2->text(), QStringLiteral("印刷機"));
        QCOMPARE(f.nohin3->text(), QStringLiteral("PR-2"));
        QCOMPARE(f.nohin5->text(), QStringLiteral("2000"));
        QCOMPARE(f.nohin7->text(), QStringLiteral("1500"));
        QCOMPARE(f.nohin6->text(), QStringLiteral("950"));
        QCOMPARE(f.nohin4->text(), QStringLiteral("SN"));
        QVERIFY(prompts().isEmpty());
    }

    void deliveryChangeWritesUnderTheUpdateCheck_data() {
        QTest::addColumn<bool>("changedMeanwhile");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("written");
        // No answer is queued for the unchanged record because no question is due. The other two
        // rows answer the overwrite question with yes and no.
        QTest::newRow("unchanged") << false << QList<int>{} << true;
        QTest::newRow("changed, overwrite") << true << QList<int>{ui::Yes} << true;
        QTest::newRow("changed, keep") << true << QList<int>{ui::No} << false;
    }
    void deliveryChangeWritesUnderTheUpdateCheck() {
        QFETCH(bool, changedMeanwhile);
        QFETCH(QList<int>, answers);
        QFETCH(bool, written);
        NohinFile file;
        QVERIFY(file.openAll());
        file.addDelivery(1, QStringLiteral("M"));
        file.pickDelivery();
        // Gives the record a new stamp after its key was made, as a second user saving in between
        // would. The key still holds the old stamp, and that difference brings up the question.
        if (changedMeanwhile)
            file.cn().execute(QStringLiteral("UPDATE 納品リスト SET 更新日時 = ?"),
                              {db::Value(QDateTime(QDate(2010, 1, 1), QTime(1, 2, 3)))});
        // The handler runs while openDeliveryChange is waiting in its modal loop, so it must be
        // registered before that call. It works on the live form and captures the test's data by
        // reference.
        ui::testing::onModal<upknohin>([&](upknohin& f) {
            QCOMPARE(f.Label->text(), QStringLiteral("山田商店 の納品情報編集"));
            QVERIFY(!f.chkrenzo->isEnabled());
            QCOMPARE(f.DTPicker3->storedText(), QStringLiteral("2024/04/01(月)"));
            QCOMPARE(f.nohin3->text(), QStringLiteral("M"));
            QCOMPARE(f.nohin6->text(), QStringLiteral("900"));
            f.nohin6->setText(QStringLiteral("850"));
            f.nohin8->setText(QStringLiteral("値引"));
            ui::testing::setNextAnswers(answers);
            f.Command1->click();
        });
        Module2::openDeliveryChange(QStringLiteral("山田商店 の納品情報編集"), file.rowTexts());
        const QString row = QStringLiteral("SELECT * FROM 納品リスト");
        // With the answer no, the record keeps 900 and its empty remark, the customer stays
        // untouched, the page is not refilled and the form stays open, so the edits are not lost.
        QCOMPARE(file.cell(row, QStringLiteral("売値")).toString(), written ? QStringLiteral("850") : QStringLiteral("900"));
        QCOMPARE(file.cell(row, QStringLiteral("備考")).toString(), written ? QStringLiteral("値引") : QString());
        QCOMPARE(file.customerStamp("最近更新日時") > editortest::oldStamp(), written);
        QCOMPARE(upknohin::loaded(), !written);
        QCOMPARE(file.refilledFor, written ? QStringList{QStringLiteral("7/0")} : QStringList{});
        // A change never offers the model to the master.
        QCOMPARE(file.products(), qint64(0));
        QVERIFY(!prompts().contains(kAskModel.arg(QStringLiteral("M"))));
    }

    void deliveryDeleteTakesItsLease_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("yes") << int(ui::Yes) << true;
        QTest::newRow("no") << int(ui::No) << false;
    }
    void deliveryDeleteTakesItsLease() {
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        NohinFile file;
        QVERIFY(file.openAll());
        // Two deliveries, each with a lease of its own, so the test can tell whether the right
        // lease goes and the other one stays.
        file.addDelivery(1, QStringLiteral("M1"));
        file.addDelivery(2, QStringLiteral("M2"));
        file.addLease(1, 1);
        file.addLease(2, 2);
        file.pickDelivery();
        // Both deliveries have the same date, so which one is in row 1 is not fixed. The model in
        // sub-item 3 tells which ID was picked, and the later counts go by that.
        QString picked = file.deliveries.selectedItem().subItem(3);
        const int deliveryId = picked == QStringLiteral("M1") ? 1 : 2;
        ui::testing::onModal<upknohin>([&](upknohin& f) {
            ui::testing::setNextAnswers({answer});
            f.Command2->click();
        });
        Module2::openDeliveryChange(QStringLiteral("h"), file.rowTexts());
        // value(0) yields an empty text when no message was shown, so the comparison fails
        // properly instead of reading past the end of the list.
        QCOMPARE(prompts().value(0), QStringLiteral("削除しますか？"));
        QCOMPARE(file.count(QStringLiteral("納品リスト")), deleted ? 1 : 2);
        QCOMPARE(file.count(QStringLiteral("リースリスト")), deleted ? 1 : 2);
        // Counts the leases of the picked delivery. After yes there are none, while the total of 1
        // above shows that the other delivery's lease is still there.
        QCOMPARE(file.count(QStringLiteral("リースリスト"), QStringLiteral("納品ID = ") + QString::number(deliveryId)),
                 deleted ? 0 : 1);
        QCOMPARE(file.customerStamp("最近更新日時") > editortest::oldStamp(), deleted);
        QCOMPARE(upknohin::loaded(), !deleted);
        if (deleted) {
            QCOMPARE(file.deliveries.count(), 1);
            QCOMPARE(file.leaseShows, 1);
        }
    }

    // ---------------------------------------------------------------- leases

    void leaseAddNeedsANameThenNumbersAndTouches() {
        NohinFile file;
        QVERIFY(file.openAll());
        file.addDelivery(4, QStringLiteral("M"));
        file.pickDelivery();
        Module2::openLeaseAdd(QStringLiteral("複合機 のリース情報"), {&file.owner});
        upkrisu& f = shown<upkrisu>();
        // The lease editor has no box for continuous entry, so the pointer is null here and must
        // not be used.
        QVERIFY(!f.chkrenzo);
        QVERIFY(!file.owner.isEnabled());
        QCOMPARE(f.risu2->text(), QStringLiteral("0"));
        f.Command1->click();
        QCOMPARE(prompts(), QStringList{QStringLiteral("ﾘｰｽ名は空白禁止です。")});
        QCOMPARE(file.count(QStringLiteral("リースリスト")), 0);
        QVERIFY(upkrisu::loaded());

        type(f.risu1, QStringLiteral("5年リース"));
        f.DTPicker4->setValue(QDate(2024, 4, 1));
        f.DTPicker5->setValue(QDate(2023, 3, 31));  // an end before the start is taken
        f.risu2->selectAll();
        // The comma is dropped while typing, so 5500 is stored.
        type(f.risu2, QStringLiteral("5,500"));
        type(f.risu3, QStringLiteral("保守込"));
        f.Command1->click();
        // The count is still 1, the earlier refusal. The second save asks nothing, not even about
        // the end date lying before the start.
        QCOMPARE(prompts().size(), 1);
        const QString row = QStringLiteral("SELECT * FROM リースリスト");
        const qint64 id = file.cell(row, QStringLiteral("リース更新ID")).toInt();
        QCOMPARE(file.cell(row, QStringLiteral("ﾘｰｽID")).toInt(), id);
        QCOMPARE(file.cell(QStringLiteral("SELECT リース as v FROM 最新発番")).toInt(), id);
        // The lease is tied to the delivery ID 4 of the picked row and takes its origin and
        // customer from there as well, 0 and 7.
        QCOMPARE(file.cell(row, QStringLiteral("納品ID")).toInt(), qint64(4));
        QCOMPARE(file.cell(row, QStringLiteral("ﾘｰｽ識別ID")).toInt(), qint64(0));
        QCOMPARE(file.cell(row, QStringLiteral("ﾕｰｻﾞｰID")).toInt(), qint64(7));
        QCOMPARE(file.cell(row, QStringLiteral("開始日")).toString(), QStringLiteral("2024/04/01(月)"));
        QCOMPARE(file.cell(row, QStringLiteral("終了日")).toString(), QStringLiteral("2023/03/31(金)"));
        QCOMPARE(file.cell(row, QStringLiteral("月々支払")).toString(), QStringLiteral("5500"));
        QCOMPARE(file.cell(row, QStringLiteral("備考")).toString(), QStringLiteral("保守込"));
        QVERIFY(file.customerStamp("最近更新日時") > editortest::oldStamp());
        QCOMPARE(file.leaseShows, 1);
        QVERIFY(!upkrisu::loaded());
        QVERIFY(file.owner.isEnabled());
    }

    void leaseOfADeletedDeliveryIsRefused() {
        NohinFile file;
        QVERIFY(file.openAll());
        file.addDelivery(4, QStringLiteral("M"));
        file.pickDelivery();
        // Deleted after the pick, so the page's key points to a delivery that no longer exists.
        // Saving must find this out and write no lease without a parent.
        file.cn().execute(QStringLiteral("DELETE FROM 納品リスト"));
        Module2::openLeaseAdd(QStringLiteral("h"), {});
        upkrisu& f = shown<upkrisu>();
        type(f.risu1, QStringLiteral("L"));
        f.Command1->click();
        QVERIFY(prompts().value(0).startsWith(QStringLiteral("追加しようしているデータ元がみつかりません。")));
        QCOMPARE(file.count(QStringLiteral("リースリスト")), 0);
        QVERIFY(upkrisu::loaded());
        QCOMPARE(file.leaseShows, 0);
    }

    void leaseChangeAndDelete_data() {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("goneMeanwhile");
        QTest::newRow("change") << false << false;
        QTest::newRow("delete") << true << false;
        QTest::newRow("change of a deleted lease") << false << true;
        QTest::newRow("delete of a deleted lease") << true << true;
    }
    void leaseChangeAndDelete() {
        QFETCH(bool, remove);
        QFETCH(bool, goneMeanwhile);
        NohinFile file;
        QVERIFY(file.openAll());
        file.addDelivery(4, QStringLiteral("M"));
        // The returned number goes to the front of the key below, followed by origin 0, lease ID 9
        // and the stamp. The stamp has to equal the one addLease stored; otherwise the save would
        // meet the update check as well.
        const qint64 lease = file.addLease(9, 4);
        file.pickDelivery();
        file.leaseKey = QString::number(lease) + QStringLiteral("-0-9-") + common::stampText(db::Value(editortest::oldStamp()));
        if (goneMeanwhile) file.cn().execute(QStringLiteral("DELETE FROM リースリスト"));
        // The fields are checked even when the lease has already been deleted: the editor shows
        // the texts handed to it by the page and does not need the record for that.
        ui::testing::onModal<upkrisu>([&](upkrisu& f) {
            QCOMPARE(f.Label->text(), QStringLiteral("複合機 のリース情報編集"));
            QCOMPARE(f.Command2->text(), QStringLiteral("削　除"));
            QCOMPARE(f.risu1->text(), QStringLiteral("L"));
            QCOMPARE(f.DTPicker5->storedText(), QStringLiteral("2029/03/31(土)"));
            QCOMPARE(f.risu2->text(), QStringLiteral("5000"));
            f.risu1->setText(QStringLiteral("再リース"));
            if (remove) {
                ui::testing::setNextAnswers({ui::Yes});
                f.Command2->click();
            } else {
                f.Command1->click();
            }
        });
        // The five texts are name, start, end, monthly payment and remark, in that order, the same
        // values that addLease stores.
        Module2::openLeaseChange(QStringLiteral("複合機 のリース情報編集"),
                                 {QStringLiteral("L"), QStringLiteral("2024/04/01(月)"), QStringLiteral("2029/03/31(土)"),
                                  QStringLiteral("5000"), QString()});
        // last() is used because a delete first asks for confirmation, so the refusal is its
        // second message; for a change it is the first. After a refusal the form stays open, and
        // neither the customer nor the page changes.
        if (goneMeanwhile) {
            QVERIFY(prompts().last().startsWith(QStringLiteral("データが削除されている為、更新できません。")));
            QVERIFY(upkrisu::loaded());
            QCOMPARE(file.customerStamp("最近更新日時"), editortest::oldStamp());
            QCOMPARE(file.leaseShows, 0);
            return;
        }
        if (remove) QCOMPARE(file.count(QStringLiteral("リースリスト")), 0);
        else QCOMPARE(file.cell(QStringLiteral("SELECT * FROM リースリスト"), QStringLiteral("ﾘｰｽ名")).toString(),
                      QStringLiteral("再リース"));
        QVERIFY(file.customerStamp("最近更新日時") > editortest::oldStamp());
        QCOMPARE(file.leaseShows, 1);
        QVERIFY(!upkrisu::loaded());
    }

    void leaseClearEmptiesTheFieldsWhereTheFocusIs() {
        NohinFile file;
        QVERIFY(file.openAll());
        file.addDelivery(4, QStringLiteral("M"));
        file.pickDelivery();
        Module2::openLeaseAdd(QStringLiteral("h"), {});
        upkrisu& f = shown<upkrisu>();
        type(f.risu1, QStringLiteral("L"));
        type(f.risu3, QStringLiteral("x"));
        f.DTPicker5->setValue(QDate(2030, 1, 1));
        // The focus is put on the last field on purpose. click() does not move it, so the check
        // below can show that clearing leaves the focus where it was.
        f.risu3->setFocus();
        // In an add this button clears the form, while in a change the same button deletes the
        // lease. Clearing writes nothing and asks nothing.
        f.Command2->click();
        QCOMPARE(f.risu1->text(), QString());
        QCOMPARE(f.risu3->text(), QString());
        QCOMPARE(f.DTPicker5->value(), QDate::currentDate());
        QCOMPARE(file.count(QStringLiteral("リースリスト")), 0);
        QCOMPARE(editortest::focusedField(), QStringLiteral("risu3"));
        QVERIFY(prompts().isEmpty());
    }
};

// The test class with Q_OBJECT is defined in this source file and not in a header, so the
// generated moc code has to be included here, after the class.
VARLO_TEST(NohinEditorsTest)
#include "nohin_test.moc"
