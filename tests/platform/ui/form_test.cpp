#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyleHints>
#include <QWindow>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/ui/activation.h"
#include "platform/ui/clock.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/testing.h"
#include "support/testmain.h"

namespace {

// A small entry form: a box, an OK button that keeps the box's text and unloads.
class NameForm : public ui::FormOf<NameForm> {
    Q_OBJECT
public:
    NameForm() {
        auto* l = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        ok = new QPushButton(QStringLiteral("OK"), this);
        timer = new ui::Timer(this);
        timer->setInterval(150);
        l->addWidget(edit);
        l->addWidget(ok);
        connect(ok, &QPushButton::clicked, this, [this] {
            lastAnswer = edit->text();
            unload();
        });
        // The box lets Return go on to the form after it said so.
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            if (closeOnReturn) unload();
        });
    }
    QLineEdit* edit;
    QPushButton* ok;
    ui::Timer* timer;
    bool refuse = false;
    static inline int loads = 0;
    static inline int unloads = 0;
    static inline int queries = 0;
    static inline QString lastAnswer;
    static inline QList<ui::KeyArgs> keysSeen;
    static inline bool swallowKeyDowns = false;
    static inline bool swallowChars = false;
    static inline bool closeOnKey = false;
    static inline bool closeOnReturn = false;
    static inline int lostFocus = 0;

protected:
    void Form_LostFocus() override { ++lostFocus; }
    void Form_Load() override {
        ++loads;
        setCaption(QStringLiteral("名前"));
    }
    void Form_QueryUnload(bool&) override { ++queries; }
    void Form_Unload(bool& cancel) override {
        cancel = refuse;
        if (!cancel) ++unloads;
    }
    void Form_KeyDown(ui::KeyArgs& k) override {
        keysSeen.append(k);
        if (swallowKeyDowns) k.key = 0;
        // As an information window: any key without a modifier closes it.
        if (closeOnKey && !k.anyModifier()) {
            k.key = 0;
            unload();
        }
    }
    void Form_KeyPress(ui::KeyArgs& k) override {
        if (swallowChars) k.text.clear();
    }
};

// What an opener does: show the form modal and use its answer afterwards.
QString askName() {
    NameForm::instance().showModal();
    return NameForm::lastAnswer;
}

void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Handles what is waiting, and what that brought about: an activation the program asks
// for comes back from the window system as an event of its own.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A main window with a list-like box that has the focus; counts the activations
// Form_Activate sees.
class MainForm : public ui::Form {
public:
    MainForm() {
        setMainWindow(true);
        auto* l = new QVBoxLayout(this);
        box = new QLineEdit(this);
        l->addWidget(box);
    }
    QLineEdit* box;
    int activations = 0;

protected:
    void Form_Activate() override { ++activations; }
};

// A main window whose key preview takes F2 (as the main windows take their function keys).
class TakesF2 : public MainForm {
public:
    int taken = 0;

protected:
    void Form_KeyDown(ui::KeyArgs& key) override {
        if (key.key != Qt::Key_F2) return;
        ++taken;
        key.key = 0;
    }
};

// A form that works on something of its opener's: it closes first when that window is
// closed, asking as an editor does (here: kept when `keep` says so).
class BoundForm : public ui::Form {
public:
    explicit BoundForm(QStringList& closed, const QString& name) : closed_(closed), name_(name) {
        setClosesWithOpener(true);
        auto* l = new QVBoxLayout(this);
        box = new QLineEdit(this);
        l->addWidget(box);
        closeButton = new QPushButton(QStringLiteral("閉じる"), this);
        l->addWidget(closeButton);
        connect(closeButton, &QPushButton::clicked, this, [this] { unload(); });
        // As an editor saves and closes on Return in its box, leaving the key to the form.
        connect(box, &QLineEdit::returnPressed, this, [this] {
            if (closeOnReturn) unload();
        });
    }
    bool closeAsPerson() override {
        ++asked;
        return !keep && unload();
    }
    QLineEdit* box;
    QPushButton* closeButton;
    bool keep = false;
    bool closeOnReturn = false;
    int asked = 0;

protected:
    void Form_Unload(bool&) override { closed_ << name_; }

private:
    QStringList& closed_;
    QString name_;
};

// Shows the main window and makes it the active one, its box focused.
void showActive(MainForm& m) {
    m.showModeless();
    m.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m));
    settle();
    m.box->setFocus();
}

// Opens an editor over `owners` (which it greys) and makes it the active window; every
// answer to the showing has come.
void openActive(BoundForm& editor, const QList<QWidget*>& owners) {
    editor.showModeless(owners);
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    settle();
}

// Shows a form over the main window (which it greys) and makes it the active one; every
// answer to the showing has come.
void showActiveOver(NameForm& f, MainForm& main) {
    f.showModeless({&main});
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    settle();
}

// Shows the name form over the main window, the window manager naming it active, and
// closes it by Return on its OK as the person does; the main window has the activation
// back once the first answers to the close have come.
void closeByReturnOverMain(MainForm& main) {
    auto& f = NameForm::instance();
    showActiveOver(f, main);
    ui::testing::setWindowManagerRecord({ui::ActiveRecord::Program, &f});
    settle();
    f.ok->setFocus();
    QTest::keyClick(f.ok, Qt::Key_Return);
    QVERIFY(!NameForm::loaded());
    settle();
    flushDeletes();
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&main));
}

}  // namespace

class FormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        ui::testing::reset();
        NameForm::loads = NameForm::unloads = NameForm::queries = 0;
        NameForm::lastAnswer.clear();
        NameForm::keysSeen.clear();
        NameForm::swallowKeyDowns = NameForm::swallowChars = NameForm::closeOnKey = NameForm::closeOnReturn = false;
        NameForm::lostFocus = 0;
    }
    void cleanup() {
        ui::unloadAll();
        flushDeletes();
    }

    void referringLoadsOnceAndUnloadMakesANewInstance() {
        QVERIFY(!NameForm::loaded());
        NameForm::instance().edit->setText(QStringLiteral("山田"));
        QCOMPARE(NameForm::loads, 1);
        QCOMPARE(NameForm::instance().caption(), QStringLiteral("名前"));
        QCOMPARE(NameForm::instance().edit->text(), QStringLiteral("山田"));
        QCOMPARE(NameForm::loads, 1);
        QVERIFY(ui::isLoaded<NameForm>());

        QVERIFY(NameForm::instance().unload());
        QVERIFY(!NameForm::loaded());
        QCOMPARE(NameForm::unloads, 1);
        flushDeletes();

        // The next reference loads a fresh form with fresh controls.
        QCOMPARE(NameForm::instance().edit->text(), QString());
        QCOMPARE(NameForm::loads, 2);
        QVERIFY(ui::unload<NameForm>());
        QVERIFY(ui::unload<NameForm>());  // not loaded: nothing to do
        QCOMPARE(NameForm::unloads, 2);
    }

    void refusedUnloadKeepsTheFormOpen() {
        auto& f = NameForm::instance();
        f.showModeless();
        f.refuse = true;
        QVERIFY(!f.unload());
        QVERIFY(!f.close());  // the close box asks the same handlers
        QVERIFY(NameForm::loaded());
        QVERIFY(f.isVisible());
        QCOMPARE(NameForm::queries, 2);
        f.refuse = false;
        QVERIFY(f.close());
        QVERIFY(!NameForm::loaded());
        QCOMPARE(NameForm::unloads, 1);
    }

    void unloadStopsTheFormsTimers() {
        auto& f = NameForm::instance();
        f.timer->setEnabled(true);
        ui::Timer* t = f.timer;
        f.unload();
        QVERIFY(!t->enabled());
    }

    void modalShowIsScriptedByTheTest() {
        ui::testing::onModal<NameForm>([](NameForm& f) {
            QVERIFY(f.isVisible());
            QVERIFY(f.isShownModal());
            QTest::keyClicks(f.edit, QStringLiteral("abc"));
            QTest::mouseClick(f.ok, Qt::LeftButton);
        });
        QCOMPARE(askName(), QStringLiteral("abc"));
        QVERIFY(!NameForm::loaded());
        QCOMPARE(ui::testing::modalForms(), QStringList{QStringLiteral("NameForm")});

        // The hook served one showing: the next one returns at once, leaving the form
        // open for the test to drive.
        NameForm::lastAnswer.clear();
        QCOMPARE(askName(), QString());
        QVERIFY(NameForm::loaded());
        QVERIFY(NameForm::instance().isVisible());
        QVERIFY(!NameForm::instance().isShownModal());
    }

    void everyModalHookServesEachShowing() {
        int shown = 0;
        ui::testing::onEveryModal<NameForm>([&](NameForm& f) {
            f.edit->setText(QString::number(++shown));
            f.ok->click();
        });
        QCOMPARE(askName(), QStringLiteral("1"));
        QCOMPARE(askName(), QStringLiteral("2"));
        QCOMPARE(NameForm::loads, 2);
    }

    void realModalWaitsUntilUnloaded() {
        ui::testing::setActive(false);
        auto& f = NameForm::instance();
        bool returnedEarly = true;
        QTimer::singleShot(0, &f, [&] {
            returnedEarly = false;  // the modal loop is running now
            f.edit->setText(QStringLiteral("閉じる"));
            f.ok->click();
        });
        bool safety = false;
        QTimer safetyTimer;
        safetyTimer.setSingleShot(true);
        connect(&safetyTimer, &QTimer::timeout, [&] {
            safety = true;
            if (NameForm::loaded()) NameForm::instance().hide();
        });
        safetyTimer.start(10000);
        f.showModal();
        ui::testing::setActive(true);
        QVERIFY(!safety);
        QVERIFY(!returnedEarly);
        QCOMPARE(NameForm::lastAnswer, QStringLiteral("閉じる"));
        QVERIFY(!NameForm::loaded());
    }

    void ownersAreEnabledAgainOnEveryWayOut_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("unload") << "unload";
        QTest::newRow("close box") << "close";
        QTest::newRow("hidden") << "hide";
        QTest::newRow("destroyed") << "delete";
        QTest::newRow("unload all") << "unloadAll";
    }
    void ownersAreEnabledAgainOnEveryWayOut() {
        QFETCH(QString, way);
        QWidget ownerA, ownerB;
        auto& f = NameForm::instance();
        f.showModeless({&ownerA, &ownerB});
        QVERIFY(!ownerA.isEnabled());
        QVERIFY(!ownerB.isEnabled());
        if (way == "unload") f.unload();
        else if (way == "close") f.close();
        else if (way == "hide") f.hide();
        else if (way == "delete") delete &f;
        else ui::unloadAll();
        QVERIFY(ownerA.isEnabled());
        QVERIFY(ownerB.isEnabled());
    }

    void keyPreviewSeesKeysBeforeTheControls() {
        auto& f = NameForm::instance();
        f.setKeyPreview(true);
        f.showModeless();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.edit->setFocus();

        QTest::keyClick(f.edit, Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(NameForm::keysSeen.size(), 2);  // Shift itself, then Shift+F5, each once
        QCOMPARE(NameForm::keysSeen.last().key, int(Qt::Key_F5));
        QVERIFY(NameForm::keysSeen.last().shift());

        // A swallowed key-down still types its character; a swallowed character does not.
        NameForm::swallowKeyDowns = true;
        QTest::keyClicks(f.edit, QStringLiteral("ab"));
        QCOMPARE(f.edit->text(), QStringLiteral("ab"));
        QTest::keyClick(f.edit, Qt::Key_Backspace);
        QCOMPARE(f.edit->text(), QStringLiteral("a"));
        QTest::keyClick(f.edit, Qt::Key_Home);  // kept from the box: the cursor stays
        QCOMPARE(f.edit->cursorPosition(), 1);
        NameForm::swallowChars = true;
        QTest::keyClicks(f.edit, QStringLiteral("cd"));
        QCOMPARE(f.edit->text(), QStringLiteral("a"));

        // Without preview the form sees nothing.
        f.setKeyPreview(false);
        const int seen = NameForm::keysSeen.size();
        NameForm::swallowChars = false;
        QTest::keyClicks(f.edit, QStringLiteral("e"));
        QCOMPARE(NameForm::keysSeen.size(), seen);
        QCOMPARE(f.edit->text(), QStringLiteral("ae"));
    }

    void escapePressesTheCancelButton_data() {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("cancel button") << false << "shown" << true;
        QTest::newRow("with key preview") << true << "shown" << true;
        QTest::newRow("disabled button") << false << "disabled" << false;
        QTest::newRow("no cancel button") << false << "none" << false;
    }
    void escapePressesTheCancelButton() {
        QFETCH(bool, preview);
        QFETCH(QString, state);
        QFETCH(bool, pressed);
        auto& f = NameForm::instance();
        f.setKeyPreview(preview);
        auto* close = new QPushButton(QStringLiteral("閉じる"), &f);
        f.layout()->addWidget(close);
        int clicks = 0;
        connect(close, &QPushButton::clicked, &f, [&clicks] { ++clicks; });
        if (state != "none") f.setCancelButton(close);
        close->setEnabled(state != "disabled");
        f.showModeless();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.edit->setFocus();
        QTest::keyClicks(f.edit, QStringLiteral("yamada"));
        QTest::keyClick(f.edit, Qt::Key_Escape);
        QCOMPARE(clicks, pressed ? 1 : 0);
        QCOMPARE(f.edit->text(), QStringLiteral("yamada"));  // the box keeps what was typed
    }

    // A form closed by Enter on its button gives the activation back to the window it
    // was opened for, however late the window manager answers the closing: when it
    // names nobody, or a window the program no longer has, after the first look, the
    // look on the clock's 600 ms gives the activation back; a window of the program the
    // person went to keeps it.
    void activationComesBackHoweverLateTheWindowManagerAnswers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("mainActive");
        QTest::newRow("at once") << "" << true;
        QTest::newRow("late, naming nobody") << "nobody" << true;
        QTest::newRow("late, naming a gone window") << "gone window" << true;
        QTest::newRow("the person went to another window") << "other form" << false;
    }
    void activationComesBackHoweverLateTheWindowManagerAnswers() {
        QFETCH(QString, answer);
        QFETCH(bool, mainActive);
        ui::testing::useTestClock();
        MainForm main;
        showActive(main);
        auto& f = NameForm::instance();
        showActiveOver(f, main);
        f.ok->setFocus();
        QTest::keyClick(f.ok, Qt::Key_Return);
        QVERIFY(!NameForm::loaded());
        settle();        // the first look
        flushDeletes();  // the form is gone, as after every unload
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&main));

        // The window manager's answer comes now: a window is named active and goes.
        QWindow gone;
        MainForm other;
        if (answer == "nobody" || answer == "gone window") {
            gone.show();
            gone.requestActivate();
            settle();
            QVERIFY(!QApplication::activeWindow());
            if (answer == "nobody") gone.destroy();
            settle();
        } else if (answer == "other form") {
            showActive(other);
        }
        ui::testing::advanceClock(599);
        settle();
        if (!answer.isEmpty()) QVERIFY(QApplication::activeWindow() != &main);
        ui::testing::advanceClock(1);
        settle();
        QCOMPARE(QApplication::activeWindow() == &main, mainActive);
        if (mainActive) QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(main.box));
    }

    // The window manager may activate the owner of a form just opened a moment after the
    // form (the owner was shown just before it): without a key or click of the person,
    // within 3 s of the clock, the form takes the activation back 200 ms later and has
    // not lost it; after 3 s, or after the person's key, the person left the form.
    void lateActivationOfTheOwnerIsTakenBack_data() {
        QTest::addColumn<int>("after");  // ms of the clock between the showing and the owner's activation
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("takenBack");
        QTest::newRow("at once") << 0 << false << true;
        QTest::newRow("2.9 s later") << 2900 << false << true;
        QTest::newRow("3.1 s later") << 3100 << false << false;
        QTest::newRow("after a key") << 0 << true << false;
    }
    void lateActivationOfTheOwnerIsTakenBack() {
        QFETCH(int, after);
        QFETCH(bool, typed);
        QFETCH(bool, takenBack);
        ui::testing::useTestClock();
        MainForm main;
        showActive(main);
        auto& f = NameForm::instance();
        f.showModeless();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        settle();
        ui::testing::advanceClock(after);
        if (typed) QTest::keyClick(f.edit, Qt::Key_A);
        main.activateWindow();
        settle();
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&main));
        ui::testing::advanceClock(199);
        settle();
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&main));
        ui::testing::advanceClock(1);
        settle();
        QCOMPARE(QApplication::activeWindow() == &f, takenBack);
        QCOMPARE(NameForm::lostFocus, takenBack ? 0 : 1);
    }

    // The window manager's record decides, after a form closed, whether the window below
    // it takes the activation: when it names nobody, the closed form or a disabled window
    // of the program, the window below takes it; when it names another program's window,
    // never (also not on the later looks); when it names another shown window of the
    // program, that window keeps it. A later answer is judged as it comes, whatever Qt
    // names meanwhile: naming the gone form or nobody, the window below takes the
    // activation again; naming another program's window ends the answers, and a later
    // "nobody" takes nothing.
    void theWindowManagersRecordDecidesAfterAClose_data() {
        QTest::addColumn<QString>("atClose");  // what the window manager names as the form closes
        QTest::addColumn<QString>("qtLater");  // then Qt names: another "form" of the program, a window of another "program"
        QTest::addColumn<QString>("later");    // and the window manager's later answers
        QTest::addColumn<QString>("active");   // who is active once every look has run
        QTest::newRow("nobody") << "nobody" << "" << "" << "main";
        QTest::newRow("the closed form") << "closed" << "" << "" << "main";
        QTest::newRow("a disabled window of the program") << "disabled" << "" << "" << "main";
        QTest::newRow("another program's window") << "other program" << "" << "" << "none";
        QTest::newRow("another window of the program") << "other form" << "" << "" << "other form";
        QTest::newRow("late: the gone form, Qt naming another form") << "closed" << "form" << "closed" << "main";
        QTest::newRow("late: nobody, Qt naming another form") << "closed" << "form" << "nobody" << "main";
        QTest::newRow("late: another program, then nobody") << "closed" << "program" << "other program, nobody"
                                                             << "none";
    }
    void theWindowManagersRecordDecidesAfterAClose() {
        QFETCH(QString, atClose);
        QFETCH(QString, qtLater);
        QFETCH(QString, later);
        QFETCH(QString, active);
        ui::testing::useTestClock();
        MainForm otherForm;  // shown first: the form below is the main window
        otherForm.showModeless();
        MainForm grey;  // greyed by something that is no form: nothing to hand on to
        grey.showModeless();
        grey.setEnabled(false);
        MainForm main;
        showActive(main);
        QWindow otherProgram;  // a window Qt has, but not as a window of the program's
        auto record = [&](const QString& what, QWidget* closed) {
            ui::ActiveRecord r;
            if (what == "nobody") r.kind = ui::ActiveRecord::Nobody;
            else if (what == "closed") r = {ui::ActiveRecord::Program, closed};  // hidden by then: gone
            else if (what == "disabled") r = {ui::ActiveRecord::Program, &grey};
            else if (what == "other program") r.kind = ui::ActiveRecord::Other;
            else if (what == "other form") r = {ui::ActiveRecord::Program, &otherForm};
            ui::testing::setWindowManagerRecord(r);
            settle();
        };
        auto qtNames = [&](const QString& what) {
            if (what == "form") {
                otherForm.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&otherForm));
            } else {
                otherProgram.show();
                otherProgram.requestActivate();
                settle();
                QVERIFY(!QApplication::activeWindow());
            }
        };

        auto& f = NameForm::instance();
        showActiveOver(f, main);
        QCOMPARE(f.owner(), static_cast<QWidget*>(&main));
        if (atClose == "other form") qtNames("form");
        else if (atClose == "other program") qtNames("program");
        record(atClose, &f);
        if (atClose.startsWith("other")) {
            f.unload();
        } else {
            f.ok->setFocus();
            QTest::keyClick(f.ok, Qt::Key_Return);
        }
        QVERIFY(!NameForm::loaded());
        settle();
        flushDeletes();
        if (!qtLater.isEmpty()) qtNames(qtLater);
        if (!later.isEmpty())
            for (const QString& answer : later.split(QStringLiteral(", "))) record(answer, nullptr);
        ui::testing::advanceClock(10000);
        settle();
        QWidget* const expected = active == "main"         ? static_cast<QWidget*>(&main)
                                  : active == "other form" ? static_cast<QWidget*>(&otherForm)
                                                           : nullptr;
        QCOMPARE(QApplication::activeWindow(), expected);
        if (active == "main") QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(main.box));
    }

    // Where the X server has the input focus has the last word after a close: on a window
    // of another client (the person went there) the window below never takes the
    // activation, whatever the window manager records or Qt sees, also not on the later
    // looks; on nobody or on a window of the program the record decides, or without one
    // Qt's view (which here names no window of the program: the person's other program
    // is a window Qt has, but not as one of the program's). The focus lost to another
    // client while the answers are followed ends them: a later "nobody" of the window
    // manager, with the focus on nobody by then, takes nothing.
    void theInputFocusHasTheLastWordAfterAClose_data() {
        QTest::addColumn<QString>("record");  // at the close: "nobody", "none kept", "another form"
        QTest::addColumn<QString>("focus");   // "nobody", "program", "other", "unknown" (no X server)
        QTest::addColumn<bool>("lostLater");  // the focus then goes to another client, then to nobody
        QTest::addColumn<bool>("mainActive");
        QTest::newRow("record nobody, focus on nobody") << "nobody" << "nobody" << false << true;
        QTest::newRow("record nobody, focus on the program") << "nobody" << "program" << false << true;
        QTest::newRow("record nobody, focus on another client") << "nobody" << "other" << false << false;
        QTest::newRow("no record, focus on nobody") << "none kept" << "nobody" << false << true;
        QTest::newRow("no record, focus on another client") << "none kept" << "other" << false << false;
        QTest::newRow("no record, no focus to ask") << "none kept" << "unknown" << false << true;
        QTest::newRow("focus lost to another client during the answers") << "another form" << "nobody" << true
                                                                         << false;
    }
    void theInputFocusHasTheLastWordAfterAClose() {
        QFETCH(QString, record);
        QFETCH(QString, focus);
        QFETCH(bool, lostLater);
        QFETCH(bool, mainActive);
        ui::testing::useTestClock();
        MainForm otherForm;  // shown first: the form below is the main window
        otherForm.showModeless();
        MainForm main;
        showActive(main);
        auto& f = NameForm::instance();
        showActiveOver(f, main);
        QCOMPARE(f.owner(), static_cast<QWidget*>(&main));

        QWindow otherProgram;
        otherProgram.show();
        otherProgram.requestActivate();
        settle();
        QVERIFY(!QApplication::activeWindow());
        ui::ActiveRecord r;
        if (record == "nobody") r.kind = ui::ActiveRecord::Nobody;
        else if (record == "another form") r = {ui::ActiveRecord::Program, &otherForm};
        ui::testing::setWindowManagerRecord(r);
        const QHash<QString, ui::InputFocus::Kind> kinds{{"nobody", ui::InputFocus::Nobody},
                                                          {"program", ui::InputFocus::Program},
                                                          {"other", ui::InputFocus::Other}};
        if (focus != "unknown") ui::testing::setInputFocus({kinds.value(focus)});
        settle();
        f.unload();
        QVERIFY(!NameForm::loaded());
        settle();
        flushDeletes();
        if (lostLater) {
            ui::testing::setInputFocus({ui::InputFocus::Other});
            settle();
            ui::testing::setInputFocus({ui::InputFocus::Nobody});
            ui::testing::setWindowManagerRecord({ui::ActiveRecord::Nobody, nullptr});
            settle();
        }
        ui::testing::advanceClock(10000);
        settle();
        QCOMPARE(QApplication::activeWindow() == &main, mainActive);
        if (mainActive) QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(main.box));
    }

    // The window manager's answers to a close are followed only until something else
    // happened: the person's key in the program, or a form shown meanwhile, ends them (a
    // later "nobody" takes nothing, and a form just shown keeps the activation); a window
    // manager that keeps naming the gone form, while the person is elsewhere, gets a few
    // requests and then no more.
    void theAnswersToACloseEnd_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("answers");  // of the window manager after that, each naming the gone form
        QTest::addColumn<QString>("active");
        QTest::newRow("the person's key") << "key" << 1 << "elsewhere";
        QTest::newRow("a form shown") << "form" << 1 << "form";
        QTest::newRow("an answer after the other, for ever") << "" << 20 << "elsewhere";
    }
    void theAnswersToACloseEnd() {
        QFETCH(QString, meanwhile);
        QFETCH(int, answers);
        QFETCH(QString, active);
        ui::testing::useTestClock();
        MainForm main;
        showActive(main);
        closeByReturnOverMain(main);
        if (QTest::currentTestFailed()) return;

        MainForm shown;
        if (meanwhile == "key") {
            QTest::keyClick(main.box, Qt::Key_A);
        } else if (meanwhile == "form") {
            shown.showModeless();
            shown.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&shown));
        }
        // The person goes elsewhere each time, and the window manager answers by naming
        // the gone form.
        QWindow elsewhere;
        const int before = main.activations;
        for (int i = 0; i < answers; ++i) {
            if (meanwhile != "form") {
                elsewhere.show();
                elsewhere.requestActivate();
                settle();
                QVERIFY(!QApplication::activeWindow());
            }
            ui::testing::setWindowManagerRecord({ui::ActiveRecord::Gone, nullptr});
            settle();
        }
        ui::testing::advanceClock(10000);
        settle();
        QWidget* const expected = active == "form" ? static_cast<QWidget*>(&shown) : nullptr;
        QCOMPARE(QApplication::activeWindow(), expected);
        if (answers > 1) QVERIFY2(main.activations - before < answers, "every answer was followed");
    }

    // The window manager's answers to a close are followed for 5 s of the clock: an answer
    // naming nobody within them gives the activation back to the window below the closed
    // form, however late it comes; one after them is no answer to that close (the person
    // left the program and clicked the desktop, say) and takes nothing.
    void theAnswersToACloseAreFollowedForFiveSeconds_data() {
        QTest::addColumn<int>("afterMs");  // of the clock between the close and the answer
        QTest::addColumn<bool>("mainActive");
        QTest::newRow("1.1 s after the close") << 1100 << true;
        QTest::newRow("4.9 s after the close") << 4900 << true;
        QTest::newRow("5.1 s after the close") << 5100 << false;
        QTest::newRow("ten minutes after the close") << 600000 << false;
    }
    void theAnswersToACloseAreFollowedForFiveSeconds() {
        QFETCH(int, afterMs);
        QFETCH(bool, mainActive);
        ui::testing::useTestClock();
        MainForm main;
        showActive(main);
        closeByReturnOverMain(main);
        if (QTest::currentTestFailed()) return;
        ui::testing::setWindowManagerRecord({ui::ActiveRecord::Program, &main});
        settle();
        // The keyboard goes nowhere while the window manager still names the main window;
        // then it names nobody.
        QWindow nowhere;
        nowhere.show();
        nowhere.requestActivate();
        settle();
        QVERIFY(!QApplication::activeWindow());
        ui::testing::advanceClock(afterMs);
        settle();
        QVERIFY(!QApplication::activeWindow());
        ui::testing::setWindowManagerRecord({ui::ActiveRecord::Nobody, nullptr});
        settle();
        QCOMPARE(QApplication::activeWindow() == &main, mainActive);
    }

    // The key that closes a form is not the person's next key, however it goes on after
    // the close: a window that any key closes (its key preview takes the key, and the
    // character goes on to its control alone), or a box that closes the form on Return
    // and leaves the key to the form around it. The form still hands the activation back
    // when the window manager then names the gone window, as a busy one does.
    void theKeyThatClosesAFormIsNotThePersonsNextKey_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("byPreview");  // else the box closes it on Return
        QTest::newRow("a letter its key preview closes it on (its character goes on)") << int(Qt::Key_A) << true;
        QTest::newRow("Escape its key preview closes it on") << int(Qt::Key_Escape) << true;
        QTest::newRow("Return its box closes it on (the key goes on to the form)") << int(Qt::Key_Return) << false;
    }
    void theKeyThatClosesAFormIsNotThePersonsNextKey() {
        QFETCH(int, key);
        QFETCH(bool, byPreview);
        ui::testing::useTestClock();
        MainForm main;
        showActive(main);
        auto& f = NameForm::instance();
        f.setKeyPreview(byPreview);
        NameForm::closeOnKey = byPreview;
        NameForm::closeOnReturn = !byPreview;
        showActiveOver(f, main);
        ui::testing::setWindowManagerRecord({ui::ActiveRecord::Program, &f});
        settle();
        f.edit->setFocus();
        QTest::keyClick(f.edit, Qt::Key(key));
        QVERIFY(!NameForm::loaded());
        settle();
        flushDeletes();
        // Nothing of the program is active (the keyboard is nowhere), and the window
        // manager names the gone form.
        QWindow nowhere;
        nowhere.show();
        nowhere.requestActivate();
        settle();
        QVERIFY(!QApplication::activeWindow());
        ui::testing::setWindowManagerRecord({ui::ActiveRecord::Gone, nullptr});
        settle();
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&main));
    }

    // A greyed window that becomes active (a click on it) hands the activation on at
    // once to the form that keeps it greyed, the last of a chain of them, and does not
    // count as activated itself. The keys typed next are that form's; with a message box in
    // front of that form (a modal window, which blocks every other), the message box's.
    void aGreyedWindowHandsTheActivationOn_data() {
        QTest::addColumn<int>("forms");
        QTest::addColumn<bool>("messageBox");
        QTest::newRow("one form") << 1 << false;
        QTest::newRow("a chain of two") << 2 << false;
        QTest::newRow("a message box over the form") << 1 << true;
        QTest::newRow("a message box over a chain") << 2 << true;
    }
    void aGreyedWindowHandsTheActivationOn() {
        QFETCH(int, forms);
        QFETCH(bool, messageBox);
        MainForm main;
        main.showModeless();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QStringList closed;
        BoundForm first(closed, QStringLiteral("first"));
        BoundForm second(closed, QStringLiteral("second"));
        first.showModeless({&main});
        if (forms == 2) second.showModeless({&first});
        BoundForm& editor = forms == 2 ? second : first;
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        settle();
        QStringList boxClosed;
        BoundForm box(boxClosed, QStringLiteral("box"));
        if (messageBox) {
            box.setWindowModality(Qt::ApplicationModal);
            box.show();
            box.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&box));
            settle();
        }
        BoundForm& holder = messageBox ? box : editor;
        QVERIFY(!main.isEnabled());
        const int activationsBefore = main.activations;

        QWindow elsewhere;
        elsewhere.show();
        elsewhere.requestActivate();
        settle();
        QVERIFY(!QApplication::activeWindow());
        main.activateWindow();
        settle();
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&holder));
        QCOMPARE(main.activations, activationsBefore);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
        QCOMPARE(holder.box->text(), QStringLiteral("ab"));
        QCOMPARE(main.box->text(), QString());
        if (messageBox) QCOMPARE(editor.box->text(), QString());
    }

    // A key that a window's key preview takes before the control (as a main window opens
    // an editor on F2) is still a press of the person's: after a close, a window the window
    // manager activates by itself waits for the person's next key or click, and that key
    // was one.
    void aKeyTheKeyPreviewTakesIsStillThePersons() {
        ui::testing::useTestClock();
        TakesF2 preview;
        preview.showModeless();
        auto& floating = NameForm::instance();
        floating.showModeless();
        MainForm main;
        showActive(main);
        QStringList closed;
        QPointer<BoundForm> editor = new BoundForm(closed, QStringLiteral("editor"));
        openActive(*editor, {&main});
        editor->unload();
        settle();
        flushDeletes();
        QVERIFY(ui::activationIsWindowManagersOwn(&floating));

        // The key preview's filter is installed after the program's watch of the presses.
        preview.setKeyPreview(true);
        QTest::keyClick(preview.box, Qt::Key_F2);
        QCOMPARE(preview.taken, 1);
        QVERIFY2(!ui::activationIsWindowManagersOwn(&floating), "the key taken was not counted as the person's");
    }

    // Forms that belong together: one opened from another is closed first when that one
    // is unloaded, and the forms opened from it before it; one that stays open (the
    // person kept its input) keeps its opener open. A form opened from another window
    // stays, and so does one opened from a window of another kind when that goes.
    void formsClosingWithTheirOpenerCloseFirst_data() {
        QTest::addColumn<bool>("kept");
        QTest::newRow("closed") << false;
        QTest::newRow("kept") << true;
    }
    void formsClosingWithTheirOpenerCloseFirst() {
        QFETCH(bool, kept);
        MainForm main;
        showActive(main);
        QStringList closed;
        QPointer<BoundForm> opener = new BoundForm(closed, QStringLiteral("opener"));
        opener->showModeless({&main});
        settle();
        QPointer<BoundForm> a = new BoundForm(closed, QStringLiteral("a"));
        a->showModeless({opener});
        settle();
        QPointer<BoundForm> b = new BoundForm(closed, QStringLiteral("b"));
        b->showModeless({a});
        settle();
        MainForm elsewhere;
        showActive(elsewhere);
        QPointer<BoundForm> c = new BoundForm(closed, QStringLiteral("c"));
        c->showModeless();
        QCOMPARE(a->owner(), static_cast<QWidget*>(opener.data()));
        QCOMPARE(b->owner(), static_cast<QWidget*>(a.data()));
        QCOMPARE(c->owner(), static_cast<QWidget*>(&elsewhere));
        a->keep = kept;

        QCOMPARE(opener->close(), !kept);
        QCOMPARE(closed, kept ? QStringList()
                              : QStringList({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("opener")}));
        QCOMPARE(a->asked, 1);
        QCOMPARE(bool(a && a->isLoaded()), kept);
        QCOMPARE(bool(b && b->isLoaded()), kept);
        QCOMPARE(bool(opener && opener->isLoaded()), kept);
        QVERIFY(c && c->isLoaded());
        // The kept form is brought to the front with the keys, which go on to the form
        // that greys it.
        settle();
        if (kept) QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(b.data()));
        QVERIFY(elsewhere.close());
        QVERIFY(c && c->isLoaded());
        QCOMPARE(c->asked, 0);
    }

    // While a closed form hands the activation back to the window it was opened from, the
    // window manager may activate another window by itself (a main window below): that is
    // no person's coming to it, and its Form_Activate waits for the person's first key or
    // click in it. An activation after the hand-over is over, or after the person's own
    // key, runs Form_Activate at once.
    void theWindowManagersOwnActivationWaitsForThePerson_data() {
        QTest::addColumn<QString>("before");  // between the close and the main window's activation
        QTest::addColumn<QString>("after");   // then, in the main window
        QTest::addColumn<int>("atOnce");      // Form_Activate runs at the activation
        QTest::addColumn<int>("atEnd");       // and once the person did what `after` says
        QTest::newRow("by itself") << "" << "" << 0 << 0;
        QTest::newRow("by itself, then a click in it") << "" << "click" << 0 << 1;
        QTest::newRow("by itself, then a key in it") << "" << "key" << 0 << 1;
        // A window whose key preview sees its keys first (a main window's function keys)
        // and passes them on: the key is still the person's.
        QTest::newRow("by itself, then a key in it, its key preview on") << "" << "previewKey" << 0 << 1;
        QTest::newRow("once the hand-over is over") << "over" << "" << 1 << 1;
        QTest::newRow("after the person's key") << "key" << "" << 1 << 1;
        QTest::newRow("after a form was shown") << "form" << "" << 1 << 1;
    }
    void theWindowManagersOwnActivationWaitsForThePerson() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, atOnce);
        QFETCH(int, atEnd);
        ui::testing::useTestClock();
        MainForm main;
        main.setKeyPreview(after == "previewKey");
        showActive(main);
        // A window opened from the main window, and an editor opened from that one that
        // keeps both greyed.
        auto& floating = NameForm::instance();
        floating.showModeless();
        floating.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&floating));
        settle();
        QCOMPARE(floating.owner(), static_cast<QWidget*>(&main));
        QStringList closed;
        QPointer<BoundForm> editor = new BoundForm(closed, QStringLiteral("editor"));
        openActive(*editor, {&main, &floating});
        const int activations = main.activations;

        editor->unload();
        settle();
        flushDeletes();
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&floating));
        QPointer<BoundForm> shown;
        if (before == "over") {
            ui::testing::advanceClock(10000);
            settle();
        } else if (before == "key") {
            QTest::keyClick(floating.edit, Qt::Key_A);
        } else if (before == "form") {
            shown = new BoundForm(closed, QStringLiteral("shown"));
            shown->showModeless();
        }
        main.activateWindow();
        settle();
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&main));
        QCOMPARE(main.activations - activations, atOnce);
        if (after == "click") QTest::mouseClick(main.box, Qt::LeftButton);
        else if (after == "key" || after == "previewKey") QTest::keyClick(main.box, Qt::Key_B);
        ui::testing::advanceClock(10000);
        settle();
        QCOMPARE(main.activations - activations, atEnd);
        // A key or click once it ran runs it no more.
        QTest::mouseClick(main.box, Qt::LeftButton);
        QCOMPARE(main.activations - activations, atEnd);
    }

    // The window a closed form hands the activation back to is activated as the person
    // comes to it: its Form_Activate runs at once (only another window the window manager
    // activates by itself meanwhile waits for the person).
    void theWindowAClosedFormReturnsToIsActivatedAtOnce() {
        ui::testing::useTestClock();
        MainForm main;
        showActive(main);
        QStringList closed;
        QPointer<BoundForm> editor = new BoundForm(closed, QStringLiteral("editor"));
        openActive(*editor, {&main});
        const int activations = main.activations;
        editor->closeButton->click();
        settle();
        flushDeletes();
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&main));
        QCOMPARE(main.activations - activations, 1);
    }

    // Each press of the person's counts once, as the person made it: a Return that closes
    // an editor and then goes on to the form around its box is one press (the one that
    // closed it), and the second press of a double click counts also where Qt gives it to
    // a control only as a double click. So a window the window manager activates by itself
    // after the close waits for the person's next press, and runs its Form_Activate at it.
    void eachPressOfThePersonCountsOnce_data() {
        QTest::addColumn<QString>("close");  // "Return" in the editor's box, "click" on its 閉じる
        QTest::addColumn<QString>("then");   // in the main window after it was activated: "", "second press"
        QTest::addColumn<int>("atOnce");     // Form_Activate runs at the activation
        QTest::addColumn<int>("atEnd");
        QTest::newRow("a Return that goes on to the form") << "Return" << "" << 0 << 0;
        QTest::newRow("a click") << "click" << "" << 0 << 0;
        QTest::newRow("a click, its double click's second press in the main window") << "click" << "second press"
                                                                                     << 0 << 1;
    }
    void eachPressOfThePersonCountsOnce() {
        QFETCH(QString, close);
        QFETCH(QString, then);
        QFETCH(int, atOnce);
        QFETCH(int, atEnd);
        ui::testing::useTestClock();
        MainForm main;
        showActive(main);
        auto& floating = NameForm::instance();
        floating.showModeless();
        floating.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&floating));
        settle();
        QStringList closed;
        QPointer<BoundForm> editor = new BoundForm(closed, QStringLiteral("editor"));
        editor->closeOnReturn = true;
        openActive(*editor, {&main, &floating});
        const int activations = main.activations;
        if (close == "Return") {
            editor->box->setFocus();
            QTest::keyClick(editor->box, Qt::Key_Return);
        } else {
            QTest::mouseClick(editor->closeButton, Qt::LeftButton);
        }
        QVERIFY(!editor || !editor->isLoaded());
        settle();
        flushDeletes();
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&floating));
        // The window manager activates the main window by itself.
        main.activateWindow();
        settle();
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&main));
        QCOMPARE(main.activations - activations, atOnce);
        // As a control gets a double click's second press: a double click alone.
        if (then == "second press") QTest::mouseDClick(main.box, Qt::LeftButton);
        settle();
        QCOMPARE(main.activations - activations, atEnd);
    }

    // A window shown by the person's click keeps the activation while the rest of a double
    // click may come: the button clicked made way for it (its window went), and the second
    // press lands where that window was, on the desktop, where a window manager may give
    // the activation to nobody. Within the desktop's double-click interval from the click's
    // press (not from the show: a window slow to come has less of it left) such an answer
    // gives the activation back to the new window; a switch to another program ends it
    // (nobody named after it, still within the interval, brings nothing back), a switch to
    // another window of the program stays, and so does nobody after the interval or after
    // a window a key showed. What the window manager answers before the
    // new window had the activation (it gives the keys for a moment to a window of another
    // program as the menu goes), and a record of another program's window it keeps while
    // the keys are in the new window, answer the menu's going, not the person.
    void aWindowShownByAClickKeepsTheActivationFromTheRestOfADoubleClick_data() {
        QTest::addColumn<QString>("shownBy");     // "click", "key" (Return on the button)
        QTest::addColumn<bool>("otherAtFirst");   // another program has the keys as the menu goes
        QTest::addColumn<bool>("slow");           // the window comes half the interval after the click's press
        QTest::addColumn<int>("fromEnd");         // ms of the clock, from the end of the interval, at the answer
        QTest::addColumn<QString>("goesTo");      // "nobody", "another program", "another window",
                                                  // "another program named, the keys here, then nobody",
                                                  // "another program, then nobody",
                                                  // "another program named, then its keys, then nobody"
        QTest::addColumn<QString>("active");      // "shown", "none", "another window"
        QTest::newRow("nobody at once") << "click" << false << false << -1000000 << "nobody" << "shown";
        QTest::newRow("nobody just within the interval") << "click" << false << false << -1 << "nobody" << "shown";
        QTest::newRow("nobody once the interval is over") << "click" << false << false << 0 << "nobody" << "none";
        QTest::newRow("nobody once the interval from the press is over, the window slow to come")
            << "click" << false << true << 0 << "nobody" << "none";
        QTest::newRow("another program") << "click" << false << false << -1000000 << "another program" << "none";
        QTest::newRow("another program, then nobody within the interval")
            << "click" << false << false << -1000000 << "another program, then nobody" << "none";
        QTest::newRow("another window of the program") << "click" << false << false << -1000000 << "another window"
                                                       << "another window";
        QTest::newRow("nobody, the window shown by a key") << "key" << false << false << -1000000 << "nobody"
                                                           << "none";
        QTest::newRow("another program's keys as the menu goes, then nobody") << "click" << true << false << -1000000
                                                                             << "nobody" << "shown";
        QTest::newRow("another program still named, the keys here, then nobody")
            << "click" << false << false << -1000000 << "another program named, the keys here, then nobody"
            << "shown";
        // The keyboard on another program's window is the person's switch, also while the
        // window manager's record still names a window other than the one shown.
        QTest::newRow("another program still named, then its keys, then nobody within the interval")
            << "click" << false << false << -1000000 << "another program named, then its keys, then nobody"
            << "none";
    }
    void aWindowShownByAClickKeepsTheActivationFromTheRestOfADoubleClick() {
        QFETCH(QString, shownBy);
        QFETCH(bool, otherAtFirst);
        QFETCH(bool, slow);
        QFETCH(int, fromEnd);
        QFETCH(QString, goesTo);
        QFETCH(QString, active);
        ui::testing::useTestClock();
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        const int late = slow ? interval / 2 : 0;
        // A main menu whose button makes way for the next window, as the main menu's do.
        QPointer<MainForm> menu = new MainForm;
        auto* button = new QPushButton(QStringLiteral("管理者"), menu);
        menu->layout()->addWidget(button);
        connect(button, &QPushButton::clicked, menu, [&menu, otherAtFirst, late] {
            menu->unload();
            if (otherAtFirst) {
                ui::testing::setInputFocus({ui::InputFocus::Other});
                ui::testing::setWindowManagerRecord({ui::ActiveRecord::Other, nullptr});
            }
            ui::testing::advanceClock(late);  // the time the next window takes to come
            NameForm::instance().showModeless();
        });
        showActive(*menu);
        if (shownBy == "click") {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Return);
        }
        QVERIFY(NameForm::loaded());
        auto& shown = NameForm::instance();
        QVERIFY(QTest::qWaitForWindowActive(&shown));
        settle();
        flushDeletes();
        QVERIFY(!menu);

        ui::testing::advanceClock(std::max(0, interval - late + fromEnd));
        settle();
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&shown));
        QWindow elsewhere;
        MainForm other;
        if (goesTo == "another window") {
            other.showModeless();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            ui::testing::setInputFocus({ui::InputFocus::Program});
            ui::testing::setWindowManagerRecord({ui::ActiveRecord::Program, &other});
        } else if (goesTo.startsWith("another program named")) {
            ui::testing::setInputFocus({ui::InputFocus::Program});
            ui::testing::setWindowManagerRecord({ui::ActiveRecord::Other, nullptr});
            settle();
            QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&shown));
            elsewhere.show();
            elsewhere.requestActivate();
            settle();
            if (goesTo.contains("then its keys")) {
                QVERIFY(!QApplication::activeWindow());
                ui::testing::setInputFocus({ui::InputFocus::Other});
                ui::testing::setWindowManagerRecord({ui::ActiveRecord::Other, nullptr});
                settle();
            }
            ui::testing::setInputFocus({ui::InputFocus::Nobody});
            ui::testing::setWindowManagerRecord({ui::ActiveRecord::Nobody, nullptr});
        } else if (goesTo == "another program, then nobody") {
            elsewhere.show();
            elsewhere.requestActivate();
            settle();
            QVERIFY(!QApplication::activeWindow());
            // The keys go to another program; the window manager names nobody meanwhile.
            ui::testing::setInputFocus({ui::InputFocus::Other});
            ui::testing::setWindowManagerRecord({ui::ActiveRecord::Nobody, nullptr});
            settle();
            // Then, still within the interval, nobody has them.
            ui::testing::setInputFocus({ui::InputFocus::Nobody});
            ui::testing::setWindowManagerRecord({ui::ActiveRecord::Nobody, nullptr});
        } else {
            elsewhere.show();
            elsewhere.requestActivate();
            settle();
            QVERIFY(!QApplication::activeWindow());
            const bool nobody = goesTo == "nobody";
            ui::testing::setInputFocus({nobody ? ui::InputFocus::Nobody : ui::InputFocus::Other});
            ui::testing::setWindowManagerRecord({nobody ? ui::ActiveRecord::Nobody : ui::ActiveRecord::Other, nullptr});
        }
        settle();
        ui::testing::advanceClock(10000);
        settle();
        QWidget* const expected = active == "shown"            ? static_cast<QWidget*>(&shown)
                                  : active == "another window" ? static_cast<QWidget*>(&other)
                                                               : nullptr;
        QCOMPARE(QApplication::activeWindow(), expected);
        if (active == "shown") QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(shown.edit));
    }

    void busyCursorRestoresThePointer() {
        {
            ui::BusyCursor busy;
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QVERIFY(!QApplication::overrideCursor());
    }
};

VARLO_TEST(FormTest)
#include "form_test.moc"
