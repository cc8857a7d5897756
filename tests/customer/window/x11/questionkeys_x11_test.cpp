// The customer window on a real desktop (support/xdesktop.h), with the program's own
// editor and message boxes, each waiting in its own event loop as the program does: a
// question in front (the discard question over 顧客情報編集, a message box over the
// customer window), and the person's click inside the customer window behind it. The
// question keeps the keys: the key typed next answers it. The executable runs under each
// window manager and under none.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "customer/window/kokyaku_fixture.h"
#include "platform/ui/activation.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/testing.h"
#include "platform/ui/x11/x11kit.h"
#include "shell/info.h"
#include "support/testmain.h"
#include "support/xdesktop.h"
#include "support/xrecord.h"

namespace {

using x11test::kEscape;
using x11test::kF2;
using x11test::kReturn;
using x11test::waitFor;
constexpr quint32 kShift = 0xffe1;

// Runs `step` once a window that `shown` takes is shown, from the event loop that is
// running then: the one the program waits in while that window is open.
class WhenShown : public QObject {
public:
    WhenShown(std::function<bool(QWidget*)> shown, std::function<void(QWidget*)> step)
        : shown_(std::move(shown)), step_(std::move(step)) {
        qApp->installEventFilter(this);
    }
    ~WhenShown() override {
        if (qApp) qApp->removeEventFilter(this);
    }
    bool ran() const { return ran_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        if (!started_ && e->type() == QEvent::Show && w && w->isWindow() && shown_(w)) {
            started_ = true;
            QPointer<QWidget> window(w);
            QTimer::singleShot(0, this, [this, window] {
                if (window) step_(window);
                ran_ = true;
                // Whatever a step that failed left open goes, so that the program's wait ends.
                if (auto* box = qobject_cast<QMessageBox*>(window.data()); box && box->isVisible()) box->reject();
                if (auto* form = qobject_cast<ui::Form*>(window.data()); form && form->isVisible()) form->unload();
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<bool(QWidget*)> shown_;
    std::function<void(QWidget*)> step_;
    bool started_ = false, ran_ = false;
};

bool isMessageBox(QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }

}  // namespace

class QuestionKeysX11Test : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::XPerson> person;

    // The person clicks inside the customer window, where nothing lies over it, while `box`
    // is in front; what went wrong, if anything: `box` keeps the keys.
    QString clickBehind(QWidget* box, QWidget* window) {
        const QPoint at = person->uncovered(window);
        if (at.isNull()) return QStringLiteral("no part of the customer window is uncovered");
        testsupport::XRecordLog log;
        person->click(at);
        if (!person->settle()) return QStringLiteral("the desktop did not settle after the click");
        if (!waitFor([&] { return box && ui::holdsInputFocus(box) && person->activeWindow() == box->winId(); }, 10000))
            return QStringLiteral("after the click the window manager names 0x%1, the focus on 0x%2 (the customer "
                                  "window 0x%3, the question 0x%4)\n%5")
                .arg(person->activeWindow(), 0, 16)
                .arg(person->inputFocus(), 0, 16)
                .arg(window->winId(), 0, 16)
                .arg(box ? box->winId() : 0, 0, 16)
                .arg(testsupport::XRecordLog::describe(log.stop()));
        return {};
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
    }
    void cleanup() {
        ui::testing::setActive(true);
        if (person) QVERIFY(person->settle());
    }

    // The discard question over 顧客情報編集 (Shift+F2, letters typed, Escape), and the
    // message box over the customer window that a click on its 件名関連ファイル tab shows
    // with no subject listed: a click inside the customer window leaves the question the
    // keys, and the key typed next answers it (n: the editor stays, with the letters; Return:
    // the box closes).
    void aClickBehindTheQuestionLeavesItTheKeys_data() {
        QTest::addColumn<bool>("editor");
        QTest::newRow("the discard question over 顧客情報編集") << true;
        QTest::newRow("a message box over the customer window") << false;
    }
    void aClickBehindTheQuestionLeavesItTheKeys() {
        QFETCH(bool, editor);
        // The file is opened as the tests open it; the person then works with the
        // program's own windows, which wait for the person.
        ui::testing::setActive(true);
        kwin::Shop shop;
        shop.add(QStringLiteral("店"));
        kwin::Shop::openFromMenu(QStringLiteral("店"));
        kokyaku& k = kokyaku::instance();
        if (info::loaded()) info::instance().Label1_Click();
        ui::testing::setActive(false);
        if (person->hasWindowManager()) {
            QVERIFY(person->activate(&k));
        } else {
            // The person clicks into the customer list (empty), where a click does nothing
            // else, and the program takes the keyboard.
            person->click(k.ListView1->mapToGlobal(k.ListView1->rect().center()));
            QVERIFY(person->waitUntilActive(&k));
        }
        QStringList faults;

        if (editor) {
            // In 顧客情報編集: letters, then Escape asks; the person clicks behind it and
            // answers n; the editor stays with the letters, and takes another; then Escape
            // and y close it.
            WhenShown inEditor([](QWidget* w) { return w->inherits("upkokyaku"); }, [&](QWidget* e) {
                QPointer<QWidget> editorWindow(e);
                if (!person->waitUntilActive(e, 10000) || !waitFor([&] { return QApplication::activeWindow() == e; }, 10000)) {
                    faults << QStringLiteral("顧客情報編集 never became active");
                    return;
                }
                QPointer<QWidget> field = QApplication::focusWidget();
                person->type(QStringLiteral("abc"));
                auto text = [&] { return field ? field->property("text").toString() : QString(); };
                if (!waitFor([&] { return text() == QLatin1String("abc"); }, 10000)) {
                    faults << QStringLiteral("the letters did not reach 顧客情報編集 (%1)").arg(text());
                    return;
                }
                WhenShown asked(isMessageBox, [&](QWidget* box) {
                    if (!person->waitUntilActive(box, 10000)) faults << QStringLiteral("the question never became active");
                    else if (const QString why = clickBehind(box, &k); !why.isEmpty()) faults << why;
                    person->type(QStringLiteral("n"));
                    if (!waitFor([&] { return !box->isVisible(); }, 10000)) faults << QStringLiteral("n did not answer the question");
                });
                testsupport::XRecordLog log;
                person->key(kEscape);
                if (!waitFor([&] { return asked.ran(); }, 60000) || !faults.isEmpty()) return;
                if (!waitFor([&] { return QApplication::activeWindow() == e; }, 10000)) {
                    faults << QStringLiteral("顧客情報編集 did not have the keys back: the window manager names 0x%1, the "
                                             "focus on 0x%2, the program's active window %3 (the customer window 0x%4, "
                                             "顧客情報編集 0x%5)\n%6")
                                  .arg(person->activeWindow(), 0, 16)
                                  .arg(person->inputFocus(), 0, 16)
                                  .arg(QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className()
                                                                    : "none")
                                  .arg(k.winId(), 0, 16)
                                  .arg(e->winId(), 0, 16)
                                  .arg(testsupport::XRecordLog::describe(log.stop()));
                    return;
                }
                person->type(QStringLiteral("d"));
                if (!waitFor([&] { return text() == QLatin1String("abcd"); }, 10000))
                    faults << QStringLiteral("the letter after the answer did not reach 顧客情報編集 (%1)").arg(text());
                WhenShown closing(isMessageBox, [&](QWidget* box) {
                    if (!person->waitUntilActive(box, 10000)) faults << QStringLiteral("the second question never became active");
                    person->type(QStringLiteral("y"));
                    if (!waitFor([&] { return !box->isVisible(); }, 10000)) faults << QStringLiteral("y did not answer the question");
                });
                person->key(kEscape);
                // The editor is deleted once it closes.
                if (!waitFor([&] { return closing.ran() && (!editorWindow || !editorWindow->isVisible()); }, 10000))
                    faults << QStringLiteral("Escape and y did not close 顧客情報編集");
            });
            person->key(kShift, kF2);
            QVERIFY2(waitFor([&] { return inEditor.ran(); }), "Shift+F2 did not open 顧客情報編集");
        } else {
            QTabBar* tabs = k.SSTab1->tabBar();
            const QPoint tab = tabs->mapToGlobal(tabs->tabRect(2).center());
            WhenShown box(isMessageBox, [&](QWidget* b) {
                const auto* m = static_cast<QMessageBox*>(b);
                if (m->text() != QStringLiteral("件名が選択されていません。"))
                    faults << QStringLiteral("another message: %1").arg(m->text());
                if (!person->waitUntilActive(b, 10000)) faults << QStringLiteral("the message box never became active");
                else if (const QString why = clickBehind(b, &k); !why.isEmpty()) faults << why;
                person->key(kReturn);
                if (!waitFor([&] { return !b->isVisible(); }, 10000)) faults << QStringLiteral("Return did not close the message box");
            });
            person->click(tab);
            QVERIFY2(waitFor([&] { return box.ran(); }), "the click on the tab showed no message box");
            QVERIFY2(waitFor([&] { return QApplication::activeWindow() == &k; }, 10000),
                     "the customer window did not have the keys back");
        }
        for (const QString& f : faults) qWarning("%s", qPrintable(f));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
};

VARLO_TEST(QuestionKeysX11Test)
#include "questionkeys_x11_test.moc"
