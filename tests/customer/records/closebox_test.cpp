// The customer side's windows that hold typed input, closed by Escape and by their ×:
// 設定 over the customer window, 顧客情報編集 from it, and 納品情報編集 from the
// information window.
#include <QApplication>
#include <QLineEdit>

#include "customer/records/johokokyaku.h"
#include "customer/records/kset.h"
#include "customer/records/upknohin.h"
#include "customer/records/upkokyaku.h"
#include "customer/window/kokyaku_fixture.h"
#include "support/closeasking.h"
#include "support/testmain.h"

using kwin::Shop;

// Each row names a window and a way of closing it. The test opens a shop with one customer,
// reaches the window through the keys or clicks a user would use, and hands it to
// closeAsTheRowSays with a field to type in and the window it was opened from.
class CloseBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Clears what an earlier row left in the ui test state.
    void init() { ui::testing::reset(); }

    void escapeAndTheCloseBoxAskAlike_data() {
        testsupport::closeAskingData({QStringLiteral("設定"), QStringLiteral("顧客情報編集"), QStringLiteral("納品情報編集")});
    }
    void escapeAndTheCloseBoxAskAlike() {
        QFETCH(QString, window);
        Shop shop;
        const QString path = shop.add(QStringLiteral("店"));
        Shop::exec(path, {QStringLiteral("INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名, Y印字, 更新日時, "
                                         "最近更新日時) VALUES (1, 0, 'ｺｳ', '甲', 1, #2001/02/03 04:05:06#, "
                                         "#2001/02/03 04:05:06#)")});
        Shop::openFromMenu(QStringLiteral("店"));
        kokyaku& k = kokyaku::instance();
        // An empty condition lists all customers; closing, querying and showing then fill the list
        // again.
        Module2::KyakuSqlWhere.clear();
        Module2::KyakuListClose(), Module2::KyakuListQuery(), Module2::KyakuListHyouzi();
        // The one customer must be selected and the list focused before the keys are sent, since
        // F5 and Shift+F2 go to the list.
        k.ListView1->setSelectedItem(k.ListView1->item(1));
        k.ListView1->setFocus();

        if (window == QStringLiteral("設定")) {
            QTest::keyClick(k.ListView1, Qt::Key_F5);
            QVERIFY(kset::loaded());
            kset& f = kset::instance();
            f.SSTab1->setTab(3);  // the margins
            testsupport::closeAsTheRowSays(f, f.Text2, k);
        } else if (window == QStringLiteral("顧客情報編集")) {
            QTest::keyClick(k.ListView1, Qt::Key_F2, Qt::ShiftModifier);
            QVERIFY(upkokyaku::loaded());
            upkokyaku& f = upkokyaku::instance();
            testsupport::closeAsTheRowSays(f, f.txtkokyaku[1], k);
        } else {
            // 納品情報編集 is reached through the information window, so that window is its owner here.
            Module2::openKyakuJoho(0);
            QVERIFY(johokokyaku::loaded());
            johokokyaku& w = johokokyaku::instance();
            w.SSTab1->setTab(1);
            QTest::mouseClick(w.Command9, Qt::LeftButton);
            QVERIFY(upknohin::loaded());
            upknohin& f = upknohin::instance();
            testsupport::closeAsTheRowSays(f, f.nohin2, w);
            // Closing the editor must leave the information window open.
            QVERIFY(johokokyaku::loaded());
        }
    }
};

VARLO_TEST(CloseBoxTest)
#include "closebox_test.moc"
