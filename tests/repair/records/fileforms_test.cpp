// The repair side's forms belong to the repair file they were opened on: closing the
// repair window (a close event, as its title bar's × sends) or opening another repair
// file first closes them as their own 閉じる does, asking before typed input is
// dropped; and a form left over from a file that is gone saves nothing into the file
// open now. Checked by what the person sees and by what both files hold.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include "common/recordeditor.h"
#include "common/sidefile.h"
#include "platform/ui/msgbox.h"
#include "repair/records/cset.h"
#include "repair/records/johocare.h"
#include "repair/records/upcare.h"
#include "repair/records/upcnaiyo.h"
#include "repair/records/upcrog.h"
#include "repair/window/care_fixture.h"
#include "repair/window/clogpreview.h"
#include "repair/window/module3_core.h"
#include "shell/menu.h"
#include "support/testmain.h"
#include "support/windowtables.h"

using cwin::Shop;

namespace {

const QString kOld = "#2001/02/03 04:05:06#";
const QStringList kTables = {"修理", "修理ログ", "項目内容", "修理詳細", "自由項目名"};
const QString kDrop = "入力した内容を保存せずに閉じますか？";

QString repair(int id, const QString& customer) {
    return QString("INSERT INTO 修理 (修理ID, 修理識別ID, 状況, 区分, 受付日, お客様名, メーカー名, 品名, 見積納期, 仕切, "
                   "売値, 入金, S印字, 更新日時, 最近更新日時) VALUES (%1, 0, '続行', '持込', '2024/01/05(金)', '%2', "
                   "'ﾒｰｶｰ', '品', ' 0 0', 0, 0, '未入', 1, %3, %3)")
        .arg(id)
        .arg(customer, kOld);
}

// 修理B: 斎藤 翔太's repair 222 with a log and the free item 色; 修理A: 木村 さくら's 3035.
struct Files {
    Shop shop;
    QString pathA, pathB;
    Files() {
        const QString item = "INSERT INTO 自由項目名 (項目ID, 項目識別ID, 項目名, 順位, 通常表示, 更新日時) VALUES "
                             "(1, 0, '色', 1, 'する', " + kOld + ")";
        const QString itemTemplate = "INSERT INTO 項目内容 (修理ID, 修理識別ID, 項目ID, 内容識別ID, 項目内容, 更新日時) "
                                     "VALUES (0, 0, 1, 0, '', " + kOld + ")";
        pathA = shop.addRepairFile("修理A", {repair(3035, "木村 さくら"), item, itemTemplate});
        pathB = shop.addRepairFile("修理B", {repair(222, "斎藤 翔太"), repair(223, "小林 陽菜"), item, itemTemplate,
                                             cwin::log(1, 222, 0, "2024/02/01(木)", "山田", "一行目")});
    }
};

int rowOf(ui::ListView* list, int id) {
    for (int i = 1; i <= list->count(); ++i)
        if (list->item(i).key().split('-').value(2) == QString::number(id)) return i;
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
void selectRepair(care& c, int id) { c.ListView1->item(rowOf(c.ListView1, id)).setSelected(); }

QStringList prompts() {
    QStringList p;
    for (const auto& m : ui::testing::messages()) p << m.prompt;
    return p;
}

// A form of the repair window opened on repair 222 as a person opens it, and what
// the person types into it and presses to save it.
struct Opened {
    QPointer<ui::Form> form;
    std::function<void()> type;
    std::function<void()> save;
};

Opened openForm(const QString& name, care& c) {
    Opened o;
    if (name == "修理情報編集(変更)") {
        selectRepair(c, 222);
        QTest::keyClick(c.ListView1, Qt::Key_Return);
        upcare& f = upcare::instance();
        o = {&f, [&f] { common::setFieldText(f.CareText[0], "入力中"); }, [&f] { f.Command1->click(); }};
    } else if (name == "修理情報編集(追加)") {
        QTest::keyClick(c.ListView1, Qt::Key_F5, Qt::ShiftModifier);
        upcare& f = upcare::instance();
        o = {&f, [&f] { common::setFieldText(f.CareText[0], "入力中"); }, [&f] { f.Command1->click(); }};
    } else if (name == "ログ情報編集") {
        selectRepair(c, 222);
        QTest::keyClick(c.ListView1, Qt::Key_F6, Qt::ShiftModifier);
        upcrog& f = upcrog::instance();
        o = {&f, [&f] { f.rogu->setPlainText("入力中"); }, [&f] { f.Command1->click(); }};
    } else if (name == "設定") {
        QTest::keyClick(c.ListView1, Qt::Key_F5);
        cset& f = cset::instance();
        o = {&f, [&f] { f.Combo1->setCurrentIndex(1); }, [&f] { f.Command5->click(); }};
    } else if (name == "自由項目内容編集" || name == "修理情報") {
        c.chksyosai[0]->setChecked(true);
        click(c.ListView1, rowOf(c.ListView1, 222));
        c.Timer1->fireNow();
        johocare& w = johocare::instance();
        o = {&w, [] {}, [] {}};
        if (name == "自由項目内容編集") {
            doubleClick(w.ListView4, 1);
            upcnaiyo& f = upcnaiyo::instance();
            o = {&f, [&f] { f.naiyo->setText("入力中"); }, [&f] { f.Command1->click(); }};
        }
    } else if (name == "ログプレビュー") {
        c.chksyosai[2]->setChecked(true);
        click(c.ListView1, rowOf(c.ListView1, 222));
        click(c.ListView3, 1, 3);
        o = {&clogpreview::instance(), [] {}, [] {}};
    }
    return o;
}

const QList<testsupport::FormOnFile> kForms = {
    {"修理情報編集(変更)", true}, {"修理情報編集(追加)", true}, {"ログ情報編集", true}, {"自由項目内容編集", true},
    {"設定", true},           {"修理情報", false},         {"ログプレビュー", false}};

}  // namespace

class RepairFileFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    // 修理B open, a form of it open, the repair window closed by its title bar's ×.
    // The form closes first (asking before typed input is dropped); 修理B keeps what
    // it held and 修理A, opened next, too. When the person keeps the input, the
    // window and the form stay, and a save goes into 修理B.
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
        care& c = Shop::openRepair("修理B");
        const Opened o = openForm(form, c);
        QVERIFY2(o.form && o.form->isVisible(), qPrintable(form));
        if (typed) o.type();
        ui::testing::reset();
        if (answer != 0) ui::testing::setNextAnswers({answer});

        QPointer<care> window(&c);
        c.close();
        QCOMPARE(prompts(), asked ? QStringList{kDrop} : QStringList());
        if (!closes) {
            QVERIFY(window && care::loaded() && c.isVisible());
            QCOMPARE(Module3::CareDataName, QString("修理B"));
            QVERIFY(o.form && o.form->isLoaded());
            // The person goes on and saves: into 修理B, never 修理A (設定 saves into its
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
        care& next = Shop::openRepair("修理A");
        QCOMPARE(next.caption(), QString("修理A"));
        QCOMPARE(testsupport::fileRows(files.pathA, kTables), a);
    }

    // The information window closed by its title bar's × while a form opened from it is
    // open: the form closes first (asking before typed input is dropped), then the
    // information window, and the 修理 window is usable again. When the person keeps the
    // input, the form and the information window stay.
    void closingTheInformationWindowClosesItsFormsFirst_data() {
        testsupport::formOnFileData({{"自由項目内容編集", true}});
    }
    void closingTheInformationWindowClosesItsFormsFirst() {
        QFETCH(QString, form);
        Files files;
        care& c = Shop::openRepair("修理B");
        const Opened o = openForm(form, c);
        QVERIFY2(johocare::loaded(), qPrintable(form));
        testsupport::closeInformationWindowOverForm(johocare::instance(), c, o.form, o.type);
        QVERIFY(care::loaded());
    }

    // Another repair file opened from the open dialog (F3) in place of 修理B closes
    // 修理B's forms first; when the person keeps typed input, 修理B stays open, the
    // dialog stays for another choice and the form saves into 修理B.
    void openingAnotherFileClosesTheFormsFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("input dropped") << int(ui::Yes);
        QTest::newRow("input kept") << int(ui::No);
    }
    void openingAnotherFileClosesTheFormsFirst() {
        QFETCH(int, answer);
        Files files;
        const QStringList a = testsupport::fileRows(files.pathA, kTables);
        care& c = Shop::openRepair("修理B");
        const Opened o = openForm("修理情報編集(変更)", c);
        o.type();
        shell::openDopenFromWindow(common::Side::Repair, true);
        dopen& d = dopen::instance();
        for (int i = 1; i <= d.ListView1->count(); ++i)
            if (d.ListView1->item(i).text() == "修理A") d.ListView1->item(i).setSelected();
        ui::testing::reset();
        ui::testing::setNextAnswers({answer});
        d.Command1->click();
        QCOMPARE(prompts(), QStringList{kDrop});
        if (answer == ui::Yes) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!o.form);
            QCOMPARE(Module3::CareDataName, QString("修理A"));
            QCOMPARE(care::instance().caption(), QString("修理A"));
            QCOMPARE(testsupport::fileRows(files.pathA, kTables), a);
            return;
        }
        QVERIFY(dopen::loaded());
        QCOMPARE(Module3::CareDataName, QString("修理B"));
        QVERIFY(o.form && o.form->isLoaded());
        d.Command3->click();
        o.save();
        QCOMPARE(cwin::cell("SELECT * FROM 修理 WHERE 修理ID = 222", "お客様名").toString(), QString("入力中"));
        QCOMPARE(testsupport::fileRows(files.pathA, kTables), a);
    }

    // Should the file go from under a form anyway (closed, and 修理A opened in its
    // place without closing the form), the form's save is refused with a message
    // naming its file; 修理A and 修理B stay as they were.
    void aFormWhoseFileIsGoneSavesNothing_data() {
        testsupport::formNameData({"修理情報編集(変更)", "修理情報編集(追加)", "ログ情報編集", "自由項目内容編集", "設定"});
    }
    void aFormWhoseFileIsGoneSavesNothing() {
        QFETCH(QString, form);
        Files files;
        const QStringList a = testsupport::fileRows(files.pathA, kTables);
        const QStringList b = testsupport::fileRows(files.pathB, kTables);
        care& c = Shop::openRepair("修理B");
        const Opened o = openForm(form, c);
        o.type();
        common::SideFile other(common::Side::Repair);
        QVERIFY(other.open("修理A", files.pathA, false));
        Module3::CareFile().swap(other);
        other.close();
        ui::testing::reset();
        o.save();
        QCOMPARE(prompts(), QStringList{"データ 『 修理B 』 は閉じられたため、この画面からは保存できません。"});
        QVERIFY(o.form && o.form->isLoaded());
        QCOMPARE(testsupport::fileRows(files.pathA, kTables), a);
        QCOMPARE(testsupport::fileRows(files.pathB, kTables), b);
        QCOMPARE(cwin::cell("SELECT * FROM 設定 WHERE 設定ID = 1", "並べ01").toInt(), 0);
    }

    // The repair editor changes the repair it was opened for, whatever the window's
    // list has selected by the time 変更 is pressed; its parts lines belong to it too.
    void theEditorChangesTheRepairItWasOpenedFor() {
        Files files;
        care& c = Shop::openRepair("修理B");
        const Opened o = openForm("修理情報編集(変更)", c);
        o.type();
        selectRepair(c, 223);
        o.save();
        QVERIFY(!o.form || !o.form->isLoaded());
        QCOMPARE(cwin::cell("SELECT * FROM 修理 WHERE 修理ID = 222", "お客様名").toString(), QString("入力中"));
        QCOMPARE(cwin::cell("SELECT * FROM 修理 WHERE 修理ID = 223", "お客様名").toString(), QString("小林 陽菜"));
    }
};

VARLO_TEST(RepairFileFormsTest)
#include "fileforms_test.moc"
