// Where the keys go while a window of the program stands in front of others that it
// blocks, on a real desktop (support/xdesktop.h), whatever the person does to reach a
// window behind it: a click inside the blocked window, a click on its title bar, a pick
// in the taskbar, the window manager's switch from the keyboard, a click inside an editor
// greyed under a message box, and, as the control, a click on the window in front itself.
// The arrangements are those of the program: a dialog of the main window, a message box
// over an editor that greys the main window, an editor over an editor, and a window that
// blocks every other and belongs to none. Each round: the letters typed next reach the
// window in front, Escape closes it, and the keys are then where the person expects them
// (the editor below, or the main window, whose F3 works once it is free). What the program
// asked of the X server meanwhile is read from the server's record: at most one request
// for the keys per gesture, never one for a window that a window in front blocks, each
// with the time of the input that led to it.
#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/ui/activation.h"
#include "platform/ui/desktop.h"
#include "platform/ui/form.h"
#include "platform/ui/testing.h"
#include "platform/ui/x11/x11kit.h"
#include "support/testmain.h"
#include "support/xdesktop.h"
#include "support/xrecord.h"

namespace {
using namespace x11test;
using E = testsupport::XRecordEntry;

// The windows of one arrangement, from the main window to the one in front.
struct Arrangement {
    QList<QPointer<ui::Form>> windows;  // the main window first; each one blocks those before it
    ui::Form* front() const { return windows.isEmpty() ? nullptr : windows.last().data(); }
    QLineEdit* boxOf(ui::Form* w) const {
        if (auto* m = dynamic_cast<MainWindow*>(w)) return m->box;
        if (auto* e = dynamic_cast<Editor*>(w)) return e->box;
        return nullptr;
    }
};

QString hex(quint64 w) { return QStringLiteral("0x%1").arg(w, 0, 16); }
}  // namespace

class ModalKeysX11Test : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::XPerson> person;
    KeyOpener opener;

    // The person opens `form` with F2 in the window that has the keys; empty once the window
    // manager (or, without one, the X server's focus) names it active, else what went wrong.
    QString open(ui::Form& form, const QList<QWidget*>& owners, bool modal, QWidget* over) {
        opener.next(&form, owners, modal, over);
        person->key(kF2);
        if (!waitFor([&] { return form.isVisible(); }))
            return QStringLiteral("F2 did not show %1 (the focus on %2)").arg(form.caption(), hex(person->inputFocus()));
        if (!person->waitUntilActive(&form))
            return QStringLiteral("%1 never became active: %2 is").arg(form.caption(), hex(person->activeWindow()));
        return {};
    }

    // Opens the arrangement `kind` over `m`, as the person does, with keys.
    QString arrange(const QString& kind, MainWindow& m, Arrangement& a) {
        a.windows = {&m};
        // Each window a little below and to the right of the one it is opened over, so
        // that a part of each is uncovered.
        auto editor = [&](const QString& title, ui::Form* over) {
            auto* e = new Editor(title);
            e->moveFrame(over->frameGeometry().topLeft() + QPoint(90, 110));
            a.windows << e;
            return open(*e, {over}, false, nullptr);
        };
        auto modal = [&](const QString& title, ui::Form* over) {
            auto* e = new Editor(title);
            a.windows << e;
            return open(*e, {}, true, over);
        };
        if (kind == "dialog") return modal(QStringLiteral("印刷"), &m);
        if (kind == "message box over an editor") {
            if (QString why = editor(QStringLiteral("顧客情報編集"), &m); !why.isEmpty()) return why;
            return modal(QStringLiteral("確認"), a.windows.last());
        }
        if (kind == "editor over an editor") {
            if (QString why = editor(QStringLiteral("件名情報編集"), &m); !why.isEmpty()) return why;
            return editor(QStringLiteral("部品情報編集"), a.windows.last());
        }
        return modal(QStringLiteral("お知らせ"), nullptr);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(testsupport::xDesktopFault().isEmpty(), qPrintable(testsupport::xDesktopFault()));
        if (!testsupport::xDesktopMissing().isEmpty()) return;
        person = std::make_unique<testsupport::XPerson>();
        QVERIFY2(person->isReady(), "no connection of the person's to the X server");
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

    void theWindowInFrontKeepsTheKeys_data() {
        QTest::addColumn<QString>("arrangement");
        QTest::addColumn<QString>("gesture");
        const bool wm = person && person->hasWindowManager();
        for (const char* arrangement :
             {"dialog", "message box over an editor", "editor over an editor", "modal of no window"}) {
            QStringList gestures{QStringLiteral("click inside the main window"),
                                 QStringLiteral("click inside the main window, coming from another program")};
            if (wm)
                gestures << QStringLiteral("click on the main window's title bar")
                         << QStringLiteral("pick of the main window in the taskbar")
                         << QStringLiteral("keyboard switch");
            if (QByteArray(arrangement).contains("over an editor"))
                gestures << QStringLiteral("click inside the greyed editor");
            gestures << QStringLiteral("click inside the window in front");
            for (const QString& g : gestures)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(arrangement), g)))
                    << QString::fromLatin1(arrangement) << g;
        }
    }
    void theWindowInFrontKeepsTheKeys() {
        QFETCH(QString, arrangement);
        QFETCH(QString, gesture);
        // The other program's window is there, as on a person's desktop: the window
        // manager's switch lists it.
        QVERIFY(person->otherProgram(QRect(1000, 620, 260, 150)));
        MainWindow m(QStringLiteral("顧客A"));
        m.moveFrame(QPoint(60, 60));
        m.showModeless();
        QVERIFY(person->activate(&m));
        m.box->setFocus();
        QStringList lost;
        for (int round = 0; round < 2 && lost.isEmpty(); ++round) {
            QVERIFY(person->activate(&m));
            Arrangement a;
            const QString notOpened = arrange(arrangement, m, a);
            QVERIFY2(notOpened.isEmpty(), qPrintable(notOpened));
            QVERIFY(person->settle());
            QPointer<ui::Form> front = a.front();
            const auto frontId = static_cast<quint32>(front->winId());
            // What the person chooses (for the window manager's switch, the window it
            // switches to: any of the program's).
            QWidget* chosen = &m;
            if (gesture.contains("greyed editor")) chosen = a.windows.at(1);
            else if (gesture.contains("in front")) chosen = front;
            const auto chosenId = static_cast<quint32>(chosen->winId());

            if (gesture.contains("keyboard") || gesture.contains("another program")) {
                // The person went to another program, and comes back (with the window
                // manager's switch, which lists the windows by their last activation: some
                // list a window that a modal window blocks with it, or not at all).
                QVERIFY(person->switchToOtherProgram());
                QVERIFY(person->settle());
                QVERIFY(person->waitUntilActive(person->otherProgram({})));
            }
            auto log = std::make_unique<testsupport::XRecordLog>();
            QVERIFY(log->isRecording());
            if (gesture.startsWith("click inside")) {
                const QPoint at = person->uncovered(chosen);
                QVERIFY2(!at.isNull(), "no part of the chosen window is uncovered");
                person->click(at);
            } else if (gesture.contains("title bar")) {
                QVERIFY2(person->clickTitleBar(&m), "no title bar of the main window to click");
            } else if (gesture.contains("taskbar")) {
                QVERIFY(person->pickInTaskbar(&m));
            } else {
                person->switchWithKeyboard(1);
            }
            QVERIFY(person->settle());
            auto record = [&](const QList<E>& entries) {
                QStringList names;
                for (const QPointer<ui::Form>& w : a.windows)
                    if (w) names << QStringLiteral("%1 %2").arg(w->caption(), hex(w->winId()));
                return QStringLiteral("; the window manager names %1, the focus on %2 (%3)\n%4")
                    .arg(hex(person->activeWindow()), hex(person->inputFocus()), names.join(QStringLiteral(", ")),
                         testsupport::XRecordLog::describe(entries));
            };
            if (!person->waitUntilActive(front.data(), 10000)) {
                lost << QStringLiteral("round %1: %2 did not keep the keys%3").arg(round).arg(front->caption(), record(log->stop()));
                break;
            }
            QLineEdit* frontBox = a.boxOf(front);
            person->type(QStringLiteral("ab"));
            if (!waitFor([&] { return front && frontBox->text() == QLatin1String("ab"); }, 10000)) {
                lost << QStringLiteral("round %1: the letters did not reach %2 (its box: %3)%4")
                            .arg(round)
                            .arg(front ? front->caption() : QString(), front ? frontBox->text() : QString(),
                                 record(log->stop()));
                break;
            }
            const QList<E> gestureLog = log->stop();
            // What the gesture brought about: at most one request for the keys, for the
            // window in front, with the time of the input that led to it.
            QStringList faults = unwarranted(gestureLog);
            const auto requests = std::count_if(gestureLog.begin(), gestureLog.end(),
                                                [](const E& e) { return e.isProgramsActivation(); });
            if (requests > 1) faults << QStringLiteral("%1 requests for one gesture").arg(requests);
            for (const E& e : gestureLog)
                if (e.isProgramsActivation() && e.window != frontId)
                    faults << QStringLiteral("a request for a window the window in front blocks: %1").arg(e.describe());
            // The gesture reached what it names: the person's click, the pager's request for
            // the chosen window, the window manager's switch to a window of the program; and
            // it ended on no other program.
            const bool reached = std::any_of(gestureLog.begin(), gestureLog.end(), [&](const E& e) {
                if (gesture.contains("taskbar")) return e.who == E::Person && e.kind == E::Activate && e.window == chosenId;
                if (gesture.contains("keyboard"))
                    return e.who == E::WindowManager && e.kind == E::Record && e.programsWindow;
                return e.who == E::Person && e.kind == E::Button;
            });
            const bool elsewhere = std::any_of(gestureLog.begin(), gestureLog.end(), [&](const E& e) {
                return e.who == E::WindowManager && e.kind == E::Record && e.window != 0 && !e.programsWindow;
            });
            if (!reached || elsewhere)
                faults << QStringLiteral("the gesture did not reach %1 (%2)")
                              .arg(hex(chosenId), reached ? QStringLiteral("another program was activated")
                                                          : QStringLiteral("not in the record"));
            if (!faults.isEmpty()) {
                lost << QStringLiteral("round %1: %2%3").arg(round).arg(faults.join(QStringLiteral("; ")), record(gestureLog));
                break;
            }

            // Escape closes each window in turn; the one below has the keys again.
            log = std::make_unique<testsupport::XRecordLog>();
            for (qsizetype i = a.windows.size() - 1; i > 0 && lost.isEmpty(); --i) {
                QPointer<ui::Form> closing = a.windows.at(i);
                ui::Form* below = a.windows.at(i - 1);
                person->key(kEscape);
                if (!waitFor([&] { return !closing || !closing->isVisible(); }, 10000) ||
                    !waitFor([&] { return QApplication::activeWindow() == below; }, 10000)) {
                    lost << QStringLiteral("round %1: Escape did not close %2 back to %3%4")
                                .arg(round)
                                .arg(closing ? closing->caption() : QStringLiteral("it"), below->caption(),
                                     record(log->stop()));
                    break;
                }
                if (below == &m) {
                    const int before = m.f3;
                    person->key(kF3);
                    if (!waitFor([&] { return m.f3 == before + 1; }, 10000))
                        lost << QStringLiteral("round %1: F3 did not reach the main window%2").arg(round).arg(record(log->stop()));
                } else {
                    QLineEdit* box = a.boxOf(below);
                    const QString expected = box->text() + QLatin1Char('c');
                    person->type(QStringLiteral("c"));
                    if (!waitFor([&] { return box->text() == expected; }, 10000))
                        lost << QStringLiteral("round %1: the letter did not reach %2%3")
                                    .arg(round)
                                    .arg(below->caption(), record(log->stop()));
                }
            }
            if (!lost.isEmpty()) break;
            const QList<E> closeLog = log->stop();
            if (const QStringList f = unwarranted(closeLog); !f.isEmpty())
                lost << QStringLiteral("round %1: as the windows closed the program asked %2%3")
                            .arg(round)
                            .arg(f.join(QStringLiteral("; ")), record(closeLog));
            for (const QPointer<ui::Form>& w : a.windows)
                if (w && w != &m) w->unload();
            flushDeletes();
        }
        for (const QString& l : lost) qWarning("%s", qPrintable(l));
        QVERIFY2(lost.isEmpty(), qPrintable(lost.value(0).section(QLatin1Char('\n'), 0, 0)));
    }

    // The progress window of long work (the program's own, modal, shown while the work runs
    // on another thread) has the keys while it stands; once the work is done and it goes,
    // the window the work was started from has them again, and the person's next letter
    // reaches it.
    void theKeysComeBackWhenTheProgressWindowGoes() {
        MainWindow m(QStringLiteral("顧客A"));
        m.showModeless();
        QVERIFY(person->activate(&m));
        m.box->setFocus();
        // The person's key starts the work, as a button or a function key does in the program.
        person->type(QStringLiteral("x"));
        QVERIFY(waitFor([&] { return m.box->text() == QLatin1String("x"); }));
        ui::testing::setActive(false);
        std::atomic<bool> done{false};
        QString fault;
        QTimer::singleShot(0, [&] {
            QWidget* progress = QApplication::activeModalWidget();
            if (!progress) fault = QStringLiteral("no progress window");
            else if (!person->waitUntilActive(progress, 10000)) fault = QStringLiteral("the progress window never had the keys");
            done = true;
        });
        ui::runLongWork(QStringLiteral("最適化"), QStringLiteral("最適化しています"), [&] {
            // Until the person has seen the window (bounded: the wait above is).
            while (!done) QThread::msleep(10);
        });
        ui::testing::setActive(true);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY2(waitFor([&] { return ui::holdsInputFocus(&m); }, 10000),
                 qPrintable(QStringLiteral("the keys did not come back to the main window: the focus on %1")
                                .arg(hex(person->inputFocus()))));
        person->type(QStringLiteral("a"));
        QVERIFY(waitFor([&] { return m.box->text() == QLatin1String("xa"); }, 10000));
    }
};

VARLO_TEST(ModalKeysX11Test)
#include "modalkeys_x11_test.moc"
