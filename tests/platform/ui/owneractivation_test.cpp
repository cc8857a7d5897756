// A form shown from a window that was shown a moment before first lets that window take
// the activation the window system gives it. What the owner does when it comes may close
// the form being shown: a main window closes its information window when the person comes
// back to it, and on a busy desktop its activation can arrive while the information window
// opened from it is being shown. The form then stays closed, and nothing of it is touched
// after it is gone.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "platform/ui/form.h"
#include "platform/ui/testing.h"
#include "support/testmain.h"

namespace {

class Information : public ui::Form {
public:
    Information() {
        setCaption(QStringLiteral("顧客情報"));
        auto* l = new QVBoxLayout(this);
        l->addWidget(new QLineEdit(this));
        resize(360, 240);
    }
};

// Its activation closes its information window.
class Main : public ui::Form {
public:
    Main() {
        setMainWindow(true);
        setCaption(QStringLiteral("顧客管理"));
        auto* l = new QVBoxLayout(this);
        l->addWidget(new QLineEdit(this));
        resize(700, 500);
    }
    QPointer<Information> information;
    int closedInformation = 0;

protected:
    void Form_Activate() override {
        if (information && isEnabled()) {
            information->unload();
            ++closedInformation;
        }
    }
};

void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

class OwnerActivationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        ui::testing::reset();
        // The wait for the owner's activation, as on a desktop.
        ui::testing::setActive(false);
    }
    void cleanup() {
        ui::unloadAll();
        flushDeletes();
        ui::testing::reset();
    }

    void aFormClosedByItsOwnersActivationWhileShownStaysClosed() {
        Main m;
        m.showModeless();
        QVERIFY(!m.isActiveWindow());  // its activation is on its way
        QPointer<Information> info = new Information;
        m.information = info;
        info->showModeless();
        QVERIFY(m.isActiveWindow());
        QCOMPARE(m.closedInformation, 1);
        QVERIFY2(!info || !info->isVisible(), "the information window was shown after it was closed");
        flushDeletes();
        QVERIFY(!info);
    }
};

VARLO_TEST(OwnerActivationTest)
#include "owneractivation_test.moc"
