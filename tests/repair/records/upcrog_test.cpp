// The repair log editor as a person uses it from the repair window: adding logs to
// the selected repair (with and without continuous entry), changing and deleting
// a log of the log list, and the guards against rows changed by someone else;
// checked by what the person sees and what the repair file holds.
#include <QLineEdit>

#include "platform/ui/keys.h"
#include "repair/records/upcrog.h"
#include "repair/window/care_fixture.h"
#include "support/dropdown.h"
#include "support/testmain.h"

using cwin::Shop;

namespace {

QStringList prompts() {
    QStringList p;
    for (const auto& m : ui::testing::messages()) p << m.prompt;
    return p;
}

QString focused() {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) return w->objectName();
    return {};
}

void type(QWidget* w, const QString& text) {
    w->setFocus();
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void activate(QWidget& w) {
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

int rowOf(ui::ListView* list, int id) {
    for (int i = 1; i <= list->count(); ++i)
        if (list->item(i).key().split('-').value(2) == QString::number(id)) return i;
    return 0;
}

// A row selected and clicked, as the person picks a repair: its logs are listed.
void pickRepair(care& c, int id) {
    c.ListView1->item(rowOf(c.ListView1, id)).setSelected();
    Module3::RogListForSelectedRepair();
    Module3::CareRogSearchOn = false;
}

// The row of the log list whose 記録者 is `who`, selected and opened with Enter.
void openLog(care& c, const QString& who) {
    for (int i = 1; i <= c.ListView3->count(); ++i)
        if (c.ListView3->item(i).subItem(1) == who) c.ListView3->item(i).setSelected();
    QTest::keyClick(c.ListView3, Qt::Key_Return);
}

QString stampOf(int repair) {
    const db::Value v = cwin::cell(QString("SELECT * FROM 修理 WHERE 修理ID = %1").arg(repair), "最近更新日時");
    return v.isNull() ? QString() : v.toString();
}

int count(const QString& table) { return cwin::cell("SELECT count(*) as n FROM " + table, "n").toInt(); }

care& openShop(Shop& shop, const QStringList& more = {}) {
    QStringList rows = {
        cwin::insert({1, "続行", "持込", "2024/01/05(金)", "客A", "会社A"}),
        cwin::insert({2, "続行", "出張", "2024/01/06(土)", "客B", ""}),
        cwin::log(1, 1, 0, "2024/02/01(木)", "山田", "一行目"),
        cwin::log(2, 2, 0, "2024/02/03(土)", "鈴木", "三件目"),
    };
    shop.add("本店");
    shop.add("支店", "顧客管理", {}, false);
    shop.addRepairFile("修理店", rows + more);
    return Shop::openRepair("修理店");
}

}  // namespace

class RepairLogEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void addToTheSelectedRepair_data() {
        QTest::addColumn<QString>("customerFile");
        QTest::newRow("customer file open") << "本店";
        QTest::newRow("no customer file") << "";
    }
    void addToTheSelectedRepair() {
        QFETCH(QString, customerFile);
        Shop shop;
        care& c = openShop(shop);
        Module2::DataName = customerFile;  // the data name of the open customer file
        pickRepair(c, 1);
        QCOMPARE(c.ListView3->count(), 1);
        QTest::keyClick(c.ListView1, Qt::Key_F6, Qt::ShiftModifier);
        QVERIFY(upcrog::loaded());
        upcrog& f = upcrog::instance();
        activate(f);
        QCOMPARE(f.windowTitle(), QString("ログ情報編集"));
        QCOMPARE(f.Label->text(), QString("会社A ログを追加"));
        QCOMPARE(f.Command1->text(), QString("追　加"));
        QCOMPARE(f.Command2->text(), QString("初期化"));
        QVERIFY(f.chkrenzo->isEnabled());
        QVERIFY(!f.chkrenzo->isChecked());
        QCOMPARE(f.DTPicker2->value(), QDate::currentDate());
        QCOMPARE(f.Combo2->currentText(), customerFile);
        // Every customer file's data name, in the repair window's order.
        QCOMPARE(c.cboSiyo->count(), 2);
        QCOMPARE(f.Combo2->count(), 2);
        for (int i = 0; i < 2; ++i) QCOMPARE(f.Combo2->itemText(i), c.cboSiyo->itemText(i));
        QVERIFY(f.Combo2->findText("本店") >= 0 && f.Combo2->findText("支店") >= 0);
        QCOMPARE(f.rogu->toPlainText(), QString());

        // Continuous entry: stored, listed, and the fields start again.
        f.DTPicker2->setValue(QDate(2030, 1, 7));
        f.Combo2->setEditText("修理担当");
        type(f.rogu, "部品発注");
        f.chkrenzo->setChecked(true);
        f.Command1->click();
        QVERIFY(upcrog::loaded());
        QCOMPARE(prompts(), QStringList());
        QCOMPARE(f.DTPicker2->value(), QDate::currentDate());
        QCOMPARE(f.Combo2->currentText(), customerFile);
        QCOMPARE(f.rogu->toPlainText(), QString());
        QCOMPARE(focused(), QString("DTPicker2"));
        const QString row = "SELECT * FROM 修理ログ WHERE ログ = '部品発注'";
        QCOMPARE(cwin::cell(row, "記録日").toString(), QString("2030/01/07(月)"));
        QCOMPARE(cwin::cell(row, "記録者").toString(), QString("修理担当"));
        QCOMPARE(cwin::cell(row, "修理ID").toInt(), 1);
        QCOMPARE(cwin::cell(row, "修理ログ識別ID").toInt(), 0);
        const int id = cwin::cell(row, "修理ログ更新ID").toInt();
        QCOMPARE(cwin::cell(row, "修理ログID").toInt(), id);
        QCOMPARE(cwin::cell("SELECT * FROM 最新発番", "ログ").toInt(), id);
        QCOMPARE(c.ListView3->count(), 2);
        // The repair is marked as recently changed; its own stamp (its list key) stays.
        QVERIFY(!stampOf(1).isEmpty());
        QVERIFY(stampOf(2).isEmpty());
        QCOMPARE(cwin::cell("SELECT * FROM 修理 WHERE 修理ID = 1", "更新日時").toString(),
                 cwin::cell("SELECT * FROM 修理 WHERE 修理ID = 2", "更新日時").toString());

        // Without continuous entry an empty note is stored too, and the editor closes.
        f.chkrenzo->setChecked(false);
        f.Command1->click();
        QVERIFY(!upcrog::loaded());
        QCOMPARE(count("修理ログ"), 4);
        const QString last = "SELECT * FROM 修理ログ ORDER BY 修理ログ更新ID DESC";
        QCOMPARE(cwin::cell(last, "ログ").toString(), QString());
        QCOMPARE(cwin::cell(last, "記録者").toString(), customerFile);
        QCOMPARE(c.ListView3->count(), 3);
    }

    // 記録者 shows the customer file's name selected as the list drops: the first key
    // typed replaces it, Enter keeps what was typed; Tab and Shift+Tab leave the open
    // list keeping the text.
    void writerTypedOverTheDataName_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QString>("stored");
        QTest::newRow("entered by Enter") << "Enter" << "山田 太郎" << "Enter" << "山田 太郎";
        QTest::newRow("entered by Shift+Tab") << "Shift+Tab" << "山田 太郎" << "Enter" << "山田 太郎";
        QTest::newRow("left open by Tab") << "Enter" << "支" << "Tab" << "支";
        QTest::newRow("left open by Shift+Tab") << "Enter" << "" << "Shift+Tab" << "本店";
        QTest::newRow("no name begins with it, left by Shift+Tab") << "Enter" << "x" << "Shift+Tab" << "x";
    }
    void writerTypedOverTheDataName() {
        QFETCH(QString, entry);
        QFETCH(QString, typed);
        QFETCH(QString, leave);
        QFETCH(QString, stored);
        Shop shop;
        care& c = openShop(shop);
        Module2::DataName = "本店";
        pickRepair(c, 1);
        QTest::keyClick(c.ListView1, Qt::Key_F6, Qt::ShiftModifier);
        QVERIFY(upcrog::loaded());
        upcrog& f = upcrog::instance();
        activate(f);
        QCOMPARE(f.Combo2->currentText(), QString("本店"));
        // Entered from the field before it (Enter) or after it (Shift+Tab).
        (entry == "Enter" ? static_cast<QWidget*>(f.DTPicker2) : f.rogu)->setFocus();
        testsupport::pressMoveKey(entry);
        QCOMPARE(focused(), QString("Combo2"));
        QVERIFY(f.Combo2->view()->isVisible());
        QCOMPARE(f.Combo2->lineEdit()->selectedText(), QString("本店"));
        for (const QChar ch : typed)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
        const bool matches = typed.isEmpty() || f.Combo2->findText(typed, Qt::MatchStartsWith) >= 0;
        QCOMPARE(f.Combo2->view()->isVisible(), matches);
        testsupport::pressMoveKey(leave);
        QVERIFY(!f.Combo2->view()->isVisible());
        QCOMPARE(f.Combo2->currentText(), stored);
        QCOMPARE(focused(), QString(leave == "Shift+Tab" ? "DTPicker2" : "rogu"));
        if (leave == "Shift+Tab") {
            // Back by Tab: the whole list drops again, the text kept selected; Enter
            // keeps it and goes on.
            testsupport::pressMoveKey("Tab");
            QCOMPARE(focused(), QString("Combo2"));
            QCOMPARE(testsupport::itemsSeen(f.Combo2), testsupport::items(f.Combo2));
            QCOMPARE(f.Combo2->lineEdit()->selectedText(), stored);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(focused(), QString("rogu"));
        }
        type(f.rogu, "部品発注");
        f.Command1->click();
        QVERIFY(!upcrog::loaded());
        QCOMPARE(prompts(), QStringList());
        QCOMPARE(cwin::cell("SELECT * FROM 修理ログ WHERE ログ = '部品発注'", "記録者").toString(), stored);
    }

    // 記録者 with a name the list lacks: the list opened in the box (F4, Alt+Down) keeps
    // it on Enter; an item moved to with Down is taken.
    void writerListOpenedInTheBoxKeepsTheName_data() {
        QTest::addColumn<QString>("open");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("stored");
        QTest::newRow("F4") << "F4" << 0 << "x";
        QTest::newRow("Alt+Down") << "Alt+Down" << 0 << "x";
        QTest::newRow("F4, Down") << "F4" << 1 << "FIRST";
    }
    void writerListOpenedInTheBoxKeepsTheName() {
        QFETCH(QString, open);
        QFETCH(int, downs);
        QFETCH(QString, stored);
        Shop shop;
        care& c = openShop(shop);
        Module2::DataName = "本店";
        pickRepair(c, 1);
        QTest::keyClick(c.ListView1, Qt::Key_F6, Qt::ShiftModifier);
        QVERIFY(upcrog::loaded());
        upcrog& f = upcrog::instance();
        activate(f);
        if (stored == "FIRST") stored = f.Combo2->itemText(0);
        f.DTPicker2->setFocus();
        testsupport::pressMoveKey("Enter");
        QCOMPARE(focused(), QString("Combo2"));
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, "x", Qt::NoModifier);
        QVERIFY(!f.Combo2->view()->isVisible());  // no name begins with it
        if (open == "F4") QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
        else QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
        QVERIFY(f.Combo2->view()->isVisible());
        for (int i = 0; i < downs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!f.Combo2->view()->isVisible());
        QCOMPARE(f.Combo2->currentText(), stored);
        QCOMPARE(focused(), QString("rogu"));
        type(f.rogu, "部品発注");
        f.Command1->click();
        QVERIFY(!upcrog::loaded());
        QCOMPARE(prompts(), QStringList());
        QCOMPARE(cwin::cell("SELECT * FROM 修理ログ WHERE ログ = '部品発注'", "記録者").toString(), stored);
    }

    void changeAndDeleteStampTheLogsOwnRepair() {
        Shop shop;
        care& c = openShop(shop);
        pickRepair(c, 1);
        // A log search lists logs of both repairs.
        Module3::CareRogSqlWhere.clear();
        Module3::RogListClose(), Module3::RogListQuery(), Module3::RogListHyouzi();
        Module3::CareRogSearchOn = true;
        QCOMPARE(c.ListView3->count(), 2);
        openLog(c, "鈴木");
        QVERIFY(upcrog::loaded());
        upcrog& f = upcrog::instance();
        activate(f);
        QCOMPARE(f.Label->text(), QString("ログ情報を編集"));
        QCOMPARE(f.Command1->text(), QString("変　更"));
        QVERIFY(!f.chkrenzo->isEnabled());
        QCOMPARE(f.DTPicker2->storedText(), QString("2024/02/03(土)"));
        QCOMPARE(f.Combo2->currentText(), QString("鈴木"));
        QCOMPARE(f.rogu->toPlainText(), QString("三件目"));
        // Enter in the note never breaks the line: it goes straight to the save button.
        f.rogu->setFocus();
        QTest::keyClick(f.rogu, Qt::Key_Return);
        QCOMPARE(focused(), QString("Command1"));
        QCOMPARE(f.rogu->toPlainText(), QString("三件目"));
        f.rogu->setPlainText("一行\n二行");
        f.Command1->click();
        QVERIFY(!upcrog::loaded());
        QCOMPARE(cwin::cell("SELECT * FROM 修理ログ WHERE 修理ログID = 2", "ログ").toString(), QString("一行\n二行"));
        QVERIFY(!stampOf(2).isEmpty());
        QVERIFY(stampOf(1).isEmpty());
        QCOMPARE(c.ListView3->count(), 2);

        // Deleting asks first; No keeps the row and the editor.
        openLog(c, "山田");
        upcrog& g = upcrog::instance();
        QCOMPARE(g.Command2->text(), QString("削　除"));
        ui::testing::setNextAnswers({ui::No});
        g.Command2->click();
        QVERIFY(upcrog::loaded());
        QCOMPARE(count("修理ログ"), 2);
        ui::testing::setNextAnswers({ui::Yes});
        g.Command2->click();
        QVERIFY(!upcrog::loaded());
        QCOMPARE(count("修理ログ WHERE 修理ログID = 1"), 0);
        QCOMPARE(c.ListView3->count(), 1);
        QVERIFY(!stampOf(1).isEmpty());
        QCOMPARE(prompts(), QStringList({"削除しますか？", "削除しますか？"}));
    }

    void rowsGoneElsewhereWriteNothing_data() {
        QTest::addColumn<bool>("add");
        QTest::newRow("repair gone before an add") << true;
        QTest::newRow("log gone before a change") << false;
    }
    void rowsGoneElsewhereWriteNothing() {
        QFETCH(bool, add);
        Shop shop;
        care& c = openShop(shop);
        pickRepair(c, 1);
        if (add) QTest::keyClick(c.ListView1, Qt::Key_F6, Qt::ShiftModifier);
        else openLog(c, "山田");
        QVERIFY(upcrog::loaded());
        upcrog& f = upcrog::instance();
        Module3::CareCn->execute(add ? "DELETE FROM 修理 WHERE 修理ID = 1" : "DELETE FROM 修理ログ");
        f.rogu->setPlainText("入力したまま");
        f.Command1->click();
        QVERIFY(upcrog::loaded());
        QCOMPARE(f.rogu->toPlainText(), QString("入力したまま"));
        QCOMPARE(count("修理ログ"), add ? 2 : 0);
        QCOMPARE(prompts().size(), 1);
        QVERIFY(prompts().first().startsWith(add ? "追加しようしているデータ元がみつかりません。"
                                                 : "データが削除されている為、更新できません。"));
        QCOMPARE(cwin::cell("SELECT * FROM 最新発番", "ログ").toInt(), 0);
    }

    void logWithoutADateDoesNotOpen() {
        Shop shop;
        care& c = openShop(shop, {cwin::log(3, 1, 0, "", "日付なし", "x")});
        pickRepair(c, 1);
        openLog(c, "日付なし");
        QVERIFY(!upcrog::loaded());
        QCOMPARE(prompts(), QStringList{"型が一致しません。"});
    }
};

VARLO_TEST(RepairLogEditorTest)
#include "upcrog_test.moc"
