// The customer side's forms belong to the customer file they were opened on: closing
// the customer window (a close event, as its title bar's × sends) or opening another
// customer file first closes them as their own 閉じる does, asking before typed input
// is dropped; and a form left over from a file that is gone saves nothing into the
// file open now. Checked by what the person sees and by what both files hold.
#include <QApplication>
#include <QPointer>

#include "common/recordeditor.h"
#include "common/sidefile.h"
#include "customer/records/johokokyaku.h"
#include "customer/records/kset.h"
#include "customer/records/upknaiyo.h"
#include "customer/records/upknohin.h"
#include "customer/records/upkrisu.h"
#include "customer/window/kokyaku_fixture.h"
#include "customer/window/module2_core.h"
#include "platform/ui/msgbox.h"
#include "shell/menu.h"
#include "support/testmain.h"
#include "support/windowtables.h"

using kwin::Shop;

namespace {

const QString kOld = "#2001/02/03 04:05:06#";
const QStringList kTables = {"ユーザー", "件名", "ログ", "納品リスト", "リースリスト", "項目内容", "自由項目名"};
const QString kDrop = "入力した内容を保存せずに閉じますか？";

QString customer(int id, const QString& name) {
    return QString("INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名, Y印字, 更新日時, 最近更新日時) "
                   "VALUES (%1, 0, 'ｲﾄｳ%1', '%2', 1, %3, %3)")
        .arg(id)
        .arg(name, kOld);
}
QStringList freeItem() {
    return {"INSERT INTO 自由項目名 (項目ID, 項目識別ID, 項目名, 順位, 通常表示, 更新日時) VALUES (1, 0, '色', 1, 'する', " +
                kOld + ")",
            "INSERT INTO 項目内容 (ユーザーID, ユーザー識別ID, 項目ID, 内容識別ID, 項目内容, 更新日時) VALUES (0, 0, 1, 0, '', " +
                kOld + ")"};
}

// 顧客B: 伊藤 健 (1) with a delivery, and 伊藤 次郎 (2); 顧客A: 伊藤 一郎 (1).
struct Files {
    Shop shop;
    QString pathA, pathB;
    Files() {
        pathA = shop.add("顧客A");
        Shop::exec(pathA, QStringList{customer(1, "伊藤 一郎")} + freeItem());
        pathB = shop.add("顧客B");
        Shop::exec(pathB, QStringList{customer(1, "伊藤 健"), customer(2, "伊藤 次郎"),
                                      "INSERT INTO 納品リスト (納品ID, 納品識別ID, ユーザーID, 納入日, メーカー, 品名, 定価, 売値, "
                                      "仕切, 更新日時) VALUES (1, 0, 1, '2024/01/05(金)', 'M社', '複合機', 1000, 900, "
                                      "800, " + kOld + ")"} +
                              freeItem());
    }
};

// The customer window on `name`, its customer list showing every customer.
kokyaku& openFile(const QString& name) {
    Shop::openFromMenu(name);
    Module2::KyakuSqlWhere.clear();
    Module2::KyakuListClose(), Module2::KyakuListQuery(), Module2::KyakuListHyouzi();
    return kokyaku::instance();
}

int rowOf(ui::ListView* list, const QString& text) {
    for (int i = 1; i <= list->count(); ++i)
        if (list->item(i).text() == text) return i;
    return 0;
}
QPoint cell(ui::ListView* list, int row, int column) {
    return list->visualRect(list->model()->index(row - 1, column - 1)).center();
}
void click(ui::ListView* list, int row, int column = 1) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell(list, row, column));
}
void doubleClick(ui::ListView* list, int row, int column = 1) {
    click(list, row, column);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell(list, row, column));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cell(list, row, column));
}

QStringList prompts() {
    QStringList p;
    for (const auto& m : ui::testing::messages()) p << m.prompt;
    return p;
}

// A form of the customer window opened on 伊藤 健 as a person opens it, and what the
// person types into it and presses to save it.
struct Opened {
    QPointer<ui::Form> form;
    std::function<void()> type;
    std::function<void()> save;
};

Opened openForm(const QString& name, kokyaku& k) {
    if (name == "設定") {
        QTest::keyClick(k.ListView1, Qt::Key_F5);
        kset& f = kset::instance();
        return {&f, [&f] { f.Combo1->setCurrentIndex(1); }, [&f] { f.Command5->click(); }};
    }
    // The information window of 伊藤 健, as a click with its 詳細 box ticked opens it.
    k.chksyosai[0]->setChecked(true);
    click(k.ListView1, rowOf(k.ListView1, "伊藤 健"));
    k.Timer1->fireNow();
    johokokyaku& w = johokokyaku::instance();
    if (name == "顧客情報") return {&w, [] {}, [] {}};
    if (name == "自由項目内容編集") {
        doubleClick(w.ListView4, 1);
        upknaiyo& f = upknaiyo::instance();
        return {&f, [&f] { f.naiyo->setText("入力中"); }, [&f] { f.Command1->click(); }};
    }
    w.SSTab1->setTab(1);
    if (name == "リース情報編集(追加)") {
        click(w.ListView5, 1);
        w.Command10->click();
        upkrisu& f = upkrisu::instance();
        return {&f, [&f] { f.risu1->setText("入力中"); }, [&f] { f.Command1->click(); }};
    }
    if (name == "納品情報編集(変更)") doubleClick(w.ListView5, 1);
    else w.Command9->click();
    upknohin& f = upknohin::instance();
    return {&f,
            [&f] {
                f.nohin1->setText("入力中");
                f.nohin2->setText("入力中");
            },
            [&f] {
                ui::testing::setNextAnswers({ui::No});  // the product master's offer
                f.Command1->click();
            }};
}

const QList<testsupport::FormOnFile> kForms = {{"納品情報編集(追加)", true}, {"納品情報編集(変更)", true},
                                               {"リース情報編集(追加)", true}, {"自由項目内容編集", true},
                                               {"設定", true},               {"顧客情報", false}};

}  // namespace

class CustomerFileFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    // 顧客B open, a form of it open, the customer window closed by its title bar's ×.
    // The form closes first (asking before typed input is dropped); 顧客B keeps what
    // it held and 顧客A, opened next, too. When the person keeps the input, the
    // window and the form stay, and a save goes into 顧客B.
    void closingTheWindowClosesItsFormsFirst_data() { testsupport::formOnFileData(kForms); }
    void closingTheWindowClosesItsFormsFirst() {
        QFETCH(QString, form);
        QFETCH(bool, typed);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closes);
        Files files;
        const QStringList a = testsupport::fileRows(files.pathA, kTables);
        const QStringList b = testsupport::fileRows(files.pathB, kTables);
        kokyaku& k = openFile("顧客B");
        const Opened o = openForm(form, k);
        QVERIFY2(o.form && o.form->isVisible(), qPrintable(form));
        if (typed) o.type();
        ui::testing::reset();
        if (answer != 0) ui::testing::setNextAnswers({answer});

        QPointer<kokyaku> window(&k);
        k.close();
        QCOMPARE(prompts(), asked ? QStringList{kDrop} : QStringList());
        if (!closes) {
            QVERIFY(window && kokyaku::loaded() && k.isVisible());
            QCOMPARE(Module2::DataName, QString("顧客B"));
            QVERIFY(o.form && o.form->isLoaded());
            // The person goes on and saves: into 顧客B, never 顧客A (設定 saves into its
            // own table, which the window writes as it closes).
            const QStringList saved = form == "設定" ? QStringList{"設定"} : kTables;
            const QStringList before = testsupport::fileRows(files.pathB, saved);
            o.save();
            QCOMPARE(testsupport::fileRows(files.pathA, kTables), a);
            QVERIFY(testsupport::fileRows(files.pathB, saved) != before);
            return;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window && !o.form);
        QVERIFY(menu::loaded());
        QCOMPARE(testsupport::fileRows(files.pathB, kTables), b);
        kokyaku& next = openFile("顧客A");
        QCOMPARE(next.caption(), QString("顧客A"));
        QCOMPARE(testsupport::fileRows(files.pathA, kTables), a);
    }

    // The information window closed by its title bar's × while a form opened from it is
    // open: the form closes first (asking before typed input is dropped), then the
    // information window, and the 顧客 window is usable again. When the person keeps the
    // input, the form and the information window stay.
    void closingTheInformationWindowClosesItsFormsFirst_data() {
        testsupport::formOnFileData({{"納品情報編集(追加)", true}, {"リース情報編集(追加)", true}, {"自由項目内容編集", true}});
    }
    void closingTheInformationWindowClosesItsFormsFirst() {
        QFETCH(QString, form);
        Files files;
        kokyaku& k = openFile("顧客B");
        const Opened o = openForm(form, k);
        QVERIFY2(johokokyaku::loaded(), qPrintable(form));
        testsupport::closeInformationWindowOverForm(johokokyaku::instance(), k, o.form, o.type);
        QVERIFY(kokyaku::loaded());
    }

    // Another customer file opened from the open dialog (F3) in place of 顧客B closes
    // 顧客B's forms first; when the person keeps typed input, 顧客B stays open and
    // the dialog stays for another choice.
    void openingAnotherFileClosesTheFormsFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("input dropped") << int(ui::Yes);
        QTest::newRow("input kept") << int(ui::No);
    }
    void openingAnotherFileClosesTheFormsFirst() {
        QFETCH(int, answer);
        Files files;
        const QStringList a = testsupport::fileRows(files.pathA, kTables);
        kokyaku& k = openFile("顧客B");
        const Opened o = openForm("納品情報編集(追加)", k);
        o.type();
        shell::openDopenFromWindow(common::Side::Customer, true);
        dopen& d = dopen::instance();
        for (int i = 1; i <= d.ListView1->count(); ++i)
            if (d.ListView1->item(i).text() == "顧客A") d.ListView1->item(i).setSelected();
        ui::testing::reset();
        ui::testing::setNextAnswers({answer});
        d.Command1->click();
        QCOMPARE(prompts(), QStringList{kDrop});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(Module2::DataName, answer == ui::Yes ? QString("顧客A") : QString("顧客B"));
        QCOMPARE(bool(o.form), answer == ui::No);
        QCOMPARE(dopen::loaded(), answer == ui::No);
        QCOMPARE(testsupport::fileRows(files.pathA, kTables), a);
    }

    // Should the file go from under a form anyway (closed, and 顧客A opened in its
    // place without closing the form), the form's save is refused with a message
    // naming its file; 顧客A and 顧客B stay as they were.
    void aFormWhoseFileIsGoneSavesNothing_data() {
        testsupport::formNameData({"納品情報編集(追加)", "納品情報編集(変更)", "リース情報編集(追加)", "自由項目内容編集", "設定"});
    }
    void aFormWhoseFileIsGoneSavesNothing() {
        QFETCH(QString, form);
        Files files;
        const QStringList a = testsupport::fileRows(files.pathA, kTables);
        const QStringList b = testsupport::fileRows(files.pathB, kTables);
        kokyaku& k = openFile("顧客B");
        const Opened o = openForm(form, k);
        o.type();
        common::SideFile other(common::Side::Customer);
        QVERIFY(other.open("顧客A", files.pathA, false));
        Module2::KyakuFile().swap(other);
        other.close();
        ui::testing::reset();
        o.save();
        QCOMPARE(prompts().value(0), QString("データ 『 顧客B 』 は閉じられたため、この画面からは保存できません。"));
        QVERIFY(o.form && o.form->isLoaded());
        QCOMPARE(testsupport::fileRows(files.pathA, kTables), a);
        QCOMPARE(testsupport::fileRows(files.pathB, kTables), b);
        QCOMPARE(kwin::cell("SELECT * FROM 設定 WHERE 設定ID = 1", "並べ01").toInt(), 0);
    }

    // A delivery is added for the customer the editor was opened for (伊藤 健), whatever
    // the customer window has selected by the time 追　加 is pressed.
    void aDeliveryGoesToTheCustomerItWasOpenedFor() {
        Files files;
        kokyaku& k = openFile("顧客B");
        const Opened o = openForm("納品情報編集(追加)", k);
        o.type();
        k.ListView1->item(rowOf(k.ListView1, "伊藤 次郎")).setSelected();
        o.save();
        QCOMPARE(kwin::cell("SELECT * FROM 納品リスト WHERE メーカー = '入力中'", "ユーザーID").toInt(), 1);
    }
};

VARLO_TEST(CustomerFileFormsTest)
#include "fileforms_test.moc"
