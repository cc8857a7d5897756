// The repair side's windows that hold typed input, closed by Escape and by their ×:
// 設定 over the repair window and 修理情報編集 from it.
#include <QApplication>

#include "repair/records/cset.h"
#include "repair/records/upcare.h"
#include "repair/window/care_fixture.h"
#include "support/closeasking.h"
#include "support/testmain.h"

using cwin::Shop;

// Drives one data-driven slot. closeAskingData builds rows from the two window titles, and each
// run opens the named window from the repair window by its key. It then gives closeAsTheRowSays
// the form, one of its text boxes and the repair window behind it.
class CloseBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void escapeAndTheCloseBoxAskAlike_data() {
        testsupport::closeAskingData({QStringLiteral("設定"), QStringLiteral("修理情報編集")});
    }
    void escapeAndTheCloseBoxAskAlike() {
        QFETCH(QString, window);
        Shop shop;
        shop.addRepairFile(QStringLiteral("修理店"), {});
        care& c = Shop::openRepair(QStringLiteral("修理店"));
        c.ListView1->setFocus();
        if (window == QStringLiteral("設定")) {
            QTest::keyClick(c.ListView1, Qt::Key_F5);
            QVERIFY(cset::loaded());
            cset& f = cset::instance();
            f.SSTab1->setTab(3);  // the margins
            testsupport::closeAsTheRowSays(f, f.Text2, c);
        } else {
            // F5 alone opens 設定, so the Shift modifier is what leads to 修理情報編集 here.
            QTest::keyClick(c.ListView1, Qt::Key_F5, Qt::ShiftModifier);
            QVERIFY(upcare::loaded());
            upcare& f = upcare::instance();
            // The first element of the CareText array serves as the text box for this form.
            testsupport::closeAsTheRowSays(f, f.CareText[0], c);
        }
    }
};

VARLO_TEST(CloseBoxTest)
#include "closebox_test.moc"
