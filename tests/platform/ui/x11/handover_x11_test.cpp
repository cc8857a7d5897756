// A floating window opened from a main window, whose activation closes it (as the
// customer and repair windows close their information windows), and an editor opened
// from that floating window, on a real desktop (support/xdesktop.h): after the editor
// closes, whatever the window manager then activates by itself, the floating window
// stays; a person's click on the main window closes it. The program's delayed looks run
// on the windows layer's test clock, moved on by the test.
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "platform/ui/activation.h"
#include "platform/ui/clock.h"
#include "platform/ui/form.h"
#include "platform/ui/testing.h"
#include "support/testmain.h"
#include "support/xdesktop.h"
#include "support/xrecord.h"
#include "platform/ui/x11/x11kit.h"

namespace {
using x11test::kEscape;
using x11test::kReturn;

// The floating window: a box.
class Floating : public ui::Form {
public:
    Floating() {
        setCaption(QStringLiteral("顧客情報"));
        auto* l = new QVBoxLayout(this);
        box = new QLineEdit(this);
        l->addWidget(box);
        setKeyPreview(true);
        resize(360, 240);
    }
    QLineEdit* box;

protected:
    // The person opens the editor from here with F2.
    void Form_KeyDown(ui::KeyArgs& key) override {
        if (x11test::KeyOpener::take(key)) key.key = 0;
    }
};

// The main window: its activation closes the floating window, unless an editor keeps it
// greyed.
class Main : public ui::Form {
public:
    Main() {
        setMainWindow(true);
        setCaption(QStringLiteral("顧客管理"));
        auto* l = new QVBoxLayout(this);
        box = new QLineEdit(this);
        l->addWidget(box);
        l->addStretch(1);
        resize(700, 500);
    }
    QLineEdit* box;
    QPointer<Floating> floating;
    int closedFloating = 0;

protected:
    void Form_Activate() override {
        if (floating && isEnabled()) {
            floating->unload();
            ++closedFloating;
        }
    }
};

using x11test::flushDeletes;
using x11test::waitFor;

}  // namespace

class HandOverX11Test : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::XPerson> person;
    x11test::KeyOpener opener;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(testsupport::xDesktopFault().isEmpty(), qPrintable(testsupport::xDesktopFault()));
        // Not installed: each function skips (init). A skip here would also stop the
        // executable's later classes, which Qt Test then runs as having nothing to run.
        if (!testsupport::xDesktopMissing().isEmpty()) return;
        person = std::make_unique<testsupport::XPerson>();
        QVERIFY2(person->isReady(), "no connection of the person's to the X server");
        qInfo("window manager: %s", qPrintable(testsupport::xWindowManager()));
    }
    void init() {
        if (!testsupport::xDesktopMissing().isEmpty()) QSKIP(qPrintable(testsupport::xDesktopMissing()));
        ui::testing::reset();
        ui::testing::useTestClock();
    }
    void cleanup() {
        ui::unloadAll();
        flushDeletes();
        if (person) QVERIFY(person->settle());
    }

    // Ten editors in a row opened from the floating window (greying it and the main
    // window) and closed by Return or Escape, with or without a click on the greyed main
    // window while each is open: the floating window stays every time, once everything the
    // window manager did after the close has come and the program's looks have run. Then
    // the person clicks in the main window, and the floating window goes.
    void theFloatingWindowStaysAfterItsEditorCloses_data() {
        QTest::addColumn<quint32>("closeKey");
        QTest::addColumn<bool>("greyClick");
        QTest::newRow("Return") << kReturn << false;
        QTest::newRow("Return, after a click on the greyed main window") << kReturn << true;
        QTest::newRow("Escape") << kEscape << false;
        QTest::newRow("Escape, after a click on the greyed main window") << kEscape << true;
    }
    void theFloatingWindowStaysAfterItsEditorCloses() {
        QFETCH(quint32, closeKey);
        QFETCH(bool, greyClick);
        Main m;
        m.showModeless();
        QVERIFY(person->activate(&m));
        QPointer<Floating> f = new Floating;
        m.floating = f;
        f->showModeless();
        QCOMPARE(f->owner(), static_cast<QWidget*>(&m));
        QStringList lost;
        for (int i = 0; i < 10 && f; ++i) {
            // The person works in the floating window (opens the editor from its button).
            QVERIFY(person->activate(f.data()));
            QVERIFY(waitFor([&] { return QApplication::activeWindow() == f.data(); }));
            testsupport::XRecordLog log;
            QPointer<x11test::Editor> e = new x11test::Editor(QStringLiteral("納品情報編集"));
            opener.next(e.data(), {&m, f.data()});
            person->key(x11test::kF2);
            QVERIFY(waitFor([&] { return e && e->isVisible(); }));
            auto notActive = [&](const char* when) {
                return QStringLiteral("%1: the editor 0x%2 is not active; the window manager names 0x%3\n%4")
                    .arg(QLatin1String(when))
                    .arg(e ? e->winId() : 0, 0, 16)
                    .arg(person->activeWindow(), 0, 16)
                    .arg(testsupport::XRecordLog::describe(log.stop()));
            };
            if (!person->waitUntilActive(e.data())) {
                qWarning("%s", qPrintable(notActive("shown")));
                QFAIL("the editor shown by F2 did not become active");
            }
            if (greyClick) {
                const QPoint at = person->uncovered(&m);
                QVERIFY2(!at.isNull(), "no part of the greyed main window is uncovered");
                person->click(at);
                QVERIFY(person->settle());
                if (!person->waitUntilActive(e.data())) {
                    qWarning("%s", qPrintable(notActive("after the click on the greyed main window")));
                    QFAIL("the editor did not have the activation again after the click on the greyed main window");
                }
            }
            log.stop();
            person->key(closeKey);
            QVERIFY(waitFor([&] { return !e; }));
            QVERIFY(person->settle());
            ui::testing::advanceClock(10000);
            QCoreApplication::processEvents();
            QVERIFY(person->settle());
            QCoreApplication::processEvents();
            flushDeletes();
            if (!f) lost << QStringLiteral("%1: closed with the editor (the window manager named 0x%2)")
                                .arg(i)
                                .arg(person->activeWindow(), 0, 16);
        }
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QStringLiteral("; "))));
        QCOMPARE(m.closedFloating, 0);

        QVERIFY(person->settle());
        const QPoint at = person->uncovered(&m);
        QVERIFY2(!at.isNull(), "no part of the main window is uncovered");
        person->click(at);
        QVERIFY(waitFor([&] {
            flushDeletes();
            return !f;
        }));
        QCOMPARE(m.closedFloating, 1);
    }
};

VARLO_TEST(HandOverX11Test)
#include "handover_x11_test.moc"
