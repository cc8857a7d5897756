// Who has the activation on a real desktop (an X server and window manager of the
// tests' own, see support/xdesktop.h), with keys and clicks that the window manager
// sees as a person's: after an editor closes the keys reach the window below it; a click
// on a window greyed by an open editor gives the keys to that editor; a switch to
// another program right after a close keeps that program active. The program's delayed
// looks run on the windows layer's test clock, moved on by the test, so that when they
// run depends on the test and never on how fast the machine is; what the window manager
// does is waited for, with a generous limit.
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <functional>

#include "platform/ui/activation.h"
#include "platform/ui/clock.h"
#include "platform/ui/form.h"
#include "platform/ui/testing.h"
#include "support/testmain.h"
#include "support/xdesktop.h"

namespace {
constexpr quint32 kReturn = 0xff0d;

// A main window with a box that has the focus.
class MainWindow : public ui::Form {
public:
    explicit MainWindow(const QString& title) {
        setMainWindow(true);
        setCaption(title);
        auto* l = new QVBoxLayout(this);
        box = new QLineEdit(this);
        l->addWidget(box);
        l->addStretch(1);
        resize(700, 500);
    }
    QLineEdit* box;
};

// An editor: a box; Return in it closes the editor, as saving does.
class Editor : public ui::Form {
public:
    explicit Editor(const QString& title) {
        setCaption(title);
        auto* l = new QVBoxLayout(this);
        box = new QLineEdit(this);
        l->addWidget(box);
        connect(box, &QLineEdit::returnPressed, this, [this] { unload(); });
        resize(260, 120);
    }
    QLineEdit* box;
};

// Polls `done` while the program handles its events; false after the limit.
bool waitFor(const std::function<bool()>& done, int limitMs = 60000) {
    QDeadlineTimer limit(limitMs);
    while (!done()) {
        if (limit.hasExpired()) return false;
        QTest::qWait(10);
    }
    return true;
}

void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

class ActivationX11Test : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::XPerson> person;

    // Shows the main window and activates it as the person does; true once the window
    // manager names it active.
    bool showActive(MainWindow& m) {
        m.showModeless();
        if (!person->activate(&m)) return false;
        m.box->setFocus();
        return true;
    }
    // Opens an editor over `owners` (disabled while it is open) and waits until the
    // window manager names it active.
    bool openEditor(Editor& e, const QList<QWidget*>& owners) {
        e.showModeless(owners);
        return person->waitUntilActive(&e);
    }

private Q_SLOTS:
    void initTestCase() {
        if (!testsupport::xDesktopMissing().isEmpty()) QSKIP(qPrintable(testsupport::xDesktopMissing()));
        person = std::make_unique<testsupport::XPerson>();
        QVERIFY2(person->isReady(), "no connection of the person's to the X server");
        qInfo("window manager: %s", qPrintable(testsupport::xWindowManager()));
    }
    void init() {
        ui::testing::reset();
        ui::testing::useTestClock();
    }
    void cleanup() {
        ui::unloadAll();
        flushDeletes();
        if (person) person->settle();
    }

    // The window manager's record as the program reads it: a shown window of the
    // program, a disabled one, another program's window.
    void theRecordNamesWhatTheWindowManagerActivated() {
        MainWindow m(QStringLiteral("顧客A"));
        QVERIFY(showActive(m));
        ui::ActiveRecord r = ui::windowManagerRecord();
        QCOMPARE(r.kind, ui::ActiveRecord::Program);
        QCOMPARE(r.window.data(), static_cast<QWidget*>(&m));

        // Greyed by nobody's editor: nothing to hand the activation on to.
        MainWindow grey(QStringLiteral("顧客B"));
        QVERIFY(showActive(grey));
        grey.setEnabled(false);
        QVERIFY(person->settle());
        r = ui::windowManagerRecord();
        QCOMPARE(r.kind, ui::ActiveRecord::Disabled);
        QCOMPARE(r.window.data(), static_cast<QWidget*>(&grey));

        const quint32 other = person->otherProgram(QRect(1000, 620, 260, 150));
        QVERIFY(other);
        person->click(person->otherProgramPlace().center());
        QVERIFY(person->waitUntilActive(other));
        QCOMPARE(ui::windowManagerRecord().kind, ui::ActiveRecord::Other);
    }

    // Each close of an editor on Return: the window manager names the main window and
    // the next letters reach its box, ten closes in a row.
    void keysReachTheMainWindowAfterEachClose() {
        MainWindow m(QStringLiteral("顧客A"));
        QVERIFY(showActive(m));
        int reached = 0;
        QStringList lost;
        for (int i = 0; i < 10; ++i) {
            QPointer<Editor> e = new Editor(QStringLiteral("件名情報編集"));
            if (!openEditor(*e, {&m})) {
                lost << QStringLiteral("%1: the editor never became active").arg(i);
                continue;
            }
            person->type(QStringLiteral("x"));
            if (!waitFor([&] { return e && e->box->text() == QLatin1String("x"); })) {
                lost << QStringLiteral("%1: the editor did not take the letter").arg(i);
                continue;
            }
            person->key(kReturn);
            if (!waitFor([&] { return !e; })) {
                lost << QStringLiteral("%1: Return did not close the editor").arg(i);
                continue;
            }
            ui::testing::advanceClock(600);
            const QString before = m.box->text();
            if (!person->waitUntilActive(&m)) {
                lost << QStringLiteral("%1: the window manager named 0x%2").arg(i).arg(person->activeWindow(), 0, 16);
                continue;
            }
            person->type(QStringLiteral("a"));
            if (waitFor([&] { return m.box->text() == before + QLatin1Char('a'); })) ++reached;
            else lost << QStringLiteral("%1: the letter went nowhere").arg(i);
        }
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QStringLiteral("; "))));
        QCOMPARE(reached, 10);
    }

    // A click on the greyed main window while an editor is open: the editor has the
    // activation again at once, and the letters typed next are the editor's. With a
    // second editor opened over the first (which it greys), the last of the chain has
    // them.
    void clickOnAGreyedWindowGivesTheKeysToItsEditor_data() {
        QTest::addColumn<int>("editors");
        QTest::newRow("one editor") << 1;
        QTest::newRow("an editor over an editor") << 2;
    }
    void clickOnAGreyedWindowGivesTheKeysToItsEditor() {
        QFETCH(int, editors);
        MainWindow m(QStringLiteral("修理B"));
        QVERIFY(showActive(m));
        Editor first(QStringLiteral("修理情報編集"));
        QVERIFY(openEditor(first, {&m}));
        Editor second(QStringLiteral("部品情報編集"));
        if (editors == 2) QVERIFY(openEditor(second, {&first}));
        Editor& last = editors == 2 ? second : first;
        QVERIFY(!m.isEnabled());

        for (int click = 0; click < 3; ++click) {
            person->click(testsupport::XPerson::uncovered(&m));
            QVERIFY(person->settle());
            QVERIFY2(person->waitUntilActive(&last),
                     qPrintable(QStringLiteral("click %1: the window manager names 0x%2")
                                    .arg(click)
                                    .arg(person->activeWindow(), 0, 16)));
            const QString expected = last.box->text() + QStringLiteral("ab");
            person->type(QStringLiteral("ab"));
            QVERIFY(waitFor([&] { return last.box->text() == expected; }));
        }
        QCOMPARE(last.box->text(), QStringLiteral("ababab"));
        QCOMPARE(m.box->text(), QString());
        if (editors == 2) QCOMPARE(first.box->text(), QString());
    }

    // The person closes an editor and at once switches to another program: the program
    // never takes the activation back from it, whatever its looks after the close find
    // (they run when the test's clock has moved past all of them), ten times in ten.
    void aSwitchToAnotherProgramRightAfterACloseKeepsIt() {
        MainWindow m(QStringLiteral("顧客A"));
        QVERIFY(showActive(m));
        const quint32 other = person->otherProgram(QRect(1000, 620, 260, 150));
        QVERIFY(other);
        const QRect otherPlace = person->otherProgramPlace();
        QVERIFY2(!m.frameGeometry().intersects(otherPlace), "the other program's window lies over the main window");
        int kept = 0;
        QStringList taken;
        for (int i = 0; i < 10; ++i) {
            QVERIFY(person->activate(&m));
            QPointer<Editor> e = new Editor(QStringLiteral("件名情報編集"));
            QVERIFY(openEditor(*e, {&m}));
            person->key(kReturn);
            QVERIFY(waitFor([&] { return !e; }));
            // What the program asked for at the close has reached the window manager (a
            // person's click comes a good while after the key).
            QVERIFY(person->settle());
            person->click(otherPlace.center());
            const QByteArray where = "switch " + QByteArray::number(i) + ": the program took the activation back";
            QVERIFY2(person->waitUntilActive(other), where.constData());
            // The program has taken in that it lost the activation (to Qt, none of its
            // windows is active), as it has by the time its late looks come.
            QVERIFY2(waitFor([] { return !QApplication::activeWindow(); }), where.constData());
            ui::testing::advanceClock(10000);
            QCoreApplication::processEvents();
            QVERIFY(person->settle());
            if (person->activeWindow() == other) ++kept;
            else taken << QString::number(i);
        }
        QVERIFY2(taken.isEmpty(), qPrintable(QStringLiteral("taken back after the switches ") + taken.join(',')));
        QCOMPARE(kept, 10);
    }
};

VARLO_TEST(ActivationX11Test)
#include "activation_x11_test.moc"
