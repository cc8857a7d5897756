// The delivery and lease editors reached the way a person reaches them: the
// customer window, its information window's deliveries tab, its buttons.
#include <QApplication>

#include "customer/records/johokokyaku.h"
#include "customer/records/upknohin.h"
#include "customer/records/upkrisu.h"
#include "customer/window/kokyaku_fixture.h"
#include "platform/ui/clock.h"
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

// Handles what is waiting, and what that brought about (an activation asked for comes
// back from the window system as an event of its own).
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void makeActive(QWidget& w) {
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    settle();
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

    // The delivery editor closes (by Escape, by 追加, by 変更), with or without a click on
    // the greyed customer window while it was open; the window manager then activates the
    // customer window by itself, as some do after a close. The information window the
    // editor was opened from stays, with its list, until the person clicks in the
    // customer window.
    void theInformationWindowStaysAfterItsEditorCloses_data() {
        QTest::addColumn<QString>("close");
        QTest::addColumn<bool>("greyClick");
        for (const char* close : {"Escape", "追加", "変更"})
            for (bool grey : {false, true}) {
                // A change is shown modal: nothing is greyed then.
                if (grey && QString::fromUtf8(close) == QStringLiteral("変更")) continue;
                QTest::newRow(qPrintable(QString::fromUtf8(close) + (grey ? QStringLiteral(", after a click on the greyed window")
                                                                             : QString())))
                    << QString::fromUtf8(close) << grey;
            }
    }
    void theInformationWindowStaysAfterItsEditorCloses() {
        QFETCH(QString, close);
        QFETCH(bool, greyClick);
        Shop shop;
        const QString path = shop.add(QStringLiteral("店"));
        Shop::exec(path, {QStringLiteral("INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名, Y印字, 更新日時, "
                                         "最近更新日時) VALUES (1, 0, 'ｺｳ', '甲', 1, #2001/02/03 04:05:06#, "
                                         "#2001/02/03 04:05:06#)"),
                          QStringLiteral("INSERT INTO 納品リスト (納品ID, 納品識別ID, ユーザーID, 納入日, メーカー, 品名, 定価, 売値, 仕切, "
                                         "更新日時) VALUES (1, 0, 1, '2024/01/01(月)', 'M社', '旧機', 1000, 900, 800, "
                                         "#2001/02/03 04:05:06#)")});
        Shop::openFromMenu(QStringLiteral("店"));
        ui::testing::useTestClock();
        kokyaku& k = kokyaku::instance();
        Module2::KyakuSqlWhere.clear();
        Module2::KyakuListClose(), Module2::KyakuListQuery(), Module2::KyakuListHyouzi();
        k.ListView1->setSelectedItem(k.ListView1->item(1));
        makeActive(k);
        Module2::openKyakuJoho(0);
        QVERIFY(johokokyaku::loaded());
        johokokyaku& w = johokokyaku::instance();
        makeActive(w);
        w.SSTab1->setTab(1);
        QCOMPARE(w.ListView5->count(), 1);

        if (close == QStringLiteral("変更")) {
            ui::testing::onModal<upknohin>([](upknohin&) {});  // the person works in it below
            click(w.ListView5, 1);
            QTest::mouseDClick(w.ListView5->viewport(), Qt::LeftButton, {}, cell(w.ListView5, 1, 1));
            QTest::mouseRelease(w.ListView5->viewport(), Qt::LeftButton, {}, cell(w.ListView5, 1, 1));
        } else {
            QTest::mouseClick(w.Command9, Qt::LeftButton);
        }
        QVERIFY(upknohin::loaded());
        upknohin& n = upknohin::instance();
        makeActive(n);
        if (greyClick) {
            // The window manager activates the greyed window the person clicked: the
            // editor takes the activation back.
            QTest::mouseClick(k.ListView1->viewport(), Qt::LeftButton, {}, cell(k.ListView1, 1, 1));
            k.activateWindow();
            settle();
            QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&n));
        }
        if (close == QStringLiteral("Escape")) {
            QTest::keyClick(n.nohin1, Qt::Key_Escape);
        } else {
            if (n.nohin1->text().isEmpty()) n.nohin1->setText(QStringLiteral("N社"));
            n.nohin2->setFocus();
            n.nohin2->setText(QStringLiteral("新機"));
            ui::testing::setNextAnswers({ui::No});  // not into the product master
            QTest::mouseClick(n.Command1, Qt::LeftButton);
        }
        QStringList shown;
        for (const auto& m : ui::testing::messages()) shown << m.prompt;
        QVERIFY2(!upknohin::loaded(), qPrintable(shown.join(QStringLiteral(" / "))));
        settle();
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&w));
        const int deliveries = close == QStringLiteral("追加") ? 2 : 1;
        QCOMPARE(w.ListView5->count(), deliveries);

        // The window manager's own activation of the customer window, and its later answers.
        k.activateWindow();
        settle();
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&k));
        ui::testing::advanceClock(6000);
        settle();
        QVERIFY(johokokyaku::loaded());
        QVERIFY(w.isVisible());
        QCOMPARE(w.ListView5->count(), deliveries);
        QCOMPARE(count(QStringLiteral("SELECT count(*) as v FROM 納品リスト WHERE 品名 = '新機'")),
                 close == QStringLiteral("Escape") ? 0 : 1);

        // The person's click in the customer window: the information window goes.
        QTest::mouseClick(k.ListView1->viewport(), Qt::LeftButton, {}, cell(k.ListView1, 1, 1));
        settle();
        QVERIFY(!johokokyaku::loaded());
    }
};

VARLO_TEST(NohinWindowTest)
#include "nohin_window_test.moc"
