// The delivery and lease editors reached the way a person reaches them: the
// customer window, its information window's deliveries tab, its buttons.
#include "customer/records/johokokyaku.h"
#include "customer/records/upknohin.h"
#include "customer/records/upkrisu.h"
#include "customer/window/kokyaku_fixture.h"
#include "platform/ui/msgbox.h"
#include "support/testmain.h"

using kwin::Shop;

namespace {
QPoint cell(ui::ListView* list, int row, int column) {
    return list->visualRect(list->model()->index(row - 1, column - 1)).center();
}
void click(ui::ListView* list, int row) { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell(list, row, 1)); }

qint64 count(const QString& sql) {
    db::Recordset rs;
    rs.open(sql, *Module2::KyakuCn);
    return rs.field(QStringLiteral("v")).toInt();
}
}  // namespace

class NohinWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void deliveryAndLeaseFromTheInformationWindow() {
        Shop shop;
        const QString path = shop.add(QStringLiteral("店"));
        Shop::exec(path, {QStringLiteral("INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名, Y印字, 更新日時, "
                                         "最近更新日時) VALUES (1, 0, 'ｺｳ', '甲', 1, #2001/02/03 04:05:06#, "
                                         "#2001/02/03 04:05:06#)")});
        Shop::openFromMenu(QStringLiteral("店"));
        kokyaku& k = kokyaku::instance();
        Module2::KyakuSqlWhere.clear();
        Module2::KyakuListClose(), Module2::KyakuListQuery(), Module2::KyakuListHyouzi();
        k.ListView1->setSelectedItem(k.ListView1->item(1));
        Module2::openKyakuJoho(0);
        QVERIFY(johokokyaku::loaded());
        johokokyaku& w = johokokyaku::instance();
        w.SSTab1->setTab(1);
        QCOMPARE(w.ListView5->count(), 0);

        // "追加": the delivery editor, with both windows disabled while it is open.
        w.Command9->click();
        QVERIFY(upknohin::loaded());
        upknohin& n = upknohin::instance();
        QCOMPARE(n.Label->text(), QStringLiteral("甲 の納品情報追加"));
        QVERIFY(!k.isEnabled() && !w.isEnabled());
        n.nohin1->setText(QStringLiteral("A社"));
        n.nohin2->setText(QStringLiteral("複合機"));
        n.nohin3->setText(QStringLiteral("MX-9"));
        ui::testing::setNextAnswers({ui::No});
        n.Command1->click();
        QVERIFY(!upknohin::loaded());
        QVERIFY(k.isEnabled() && w.isEnabled());
        QCOMPARE(w.ListView5->count(), 1);
        QCOMPARE(w.ListView5->item(1).subItem(2), QStringLiteral("複合機"));

        // "ﾘｰｽ情報" for the clicked delivery, then the lease on show.
        click(w.ListView5, 1);
        QVERIFY(w.Command10->isEnabled());
        w.Command10->click();
        QVERIFY(upkrisu::loaded());
        upkrisu& r = upkrisu::instance();
        QCOMPARE(r.Label->text(), QStringLiteral("複合機 のリース情報"));
        r.risu1->setText(QStringLiteral("5年"));
        r.risu2->setText(QStringLiteral("3000"));
        r.Command1->click();
        QVERIFY(!upkrisu::loaded());
        QCOMPARE(w.risu[0]->text(), QStringLiteral("5年"));
        QVERIFY(!w.Command10->isEnabled() && w.Command11->isEnabled());
        QCOMPARE(count(QStringLiteral("SELECT count(*) as v FROM リースリスト WHERE 月々支払 = 3000 AND ユーザーID = 1")), 1);

        // "編集" and "削　除": the lease goes, the display empties.
        ui::testing::onModal<upkrisu>([](upkrisu& f) {
            ui::testing::setNextAnswers({ui::Yes});
            f.Command2->click();
        });
        w.Command11->click();
        QCOMPARE(count(QStringLiteral("SELECT count(*) as v FROM リースリスト")), 0);
        QCOMPARE(w.risu[0]->text(), QString());
        QVERIFY(w.Command10->isEnabled() && !w.Command11->isEnabled());
    }
};

VARLO_TEST(NohinWindowTest)
#include "nohin_window_test.moc"
