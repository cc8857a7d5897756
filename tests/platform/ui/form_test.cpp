#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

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

protected:
    void Form_Load() override {
        ++loads;
        setCaption(QStringLiteral("名前"));
    }
    void Form_QueryUnload(bool& cancel, ui::UnloadMode) override { ++queries; }
    void Form_Unload(bool& cancel) override {
        cancel = refuse;
        if (!cancel) ++unloads;
    }
    void Form_KeyDown(ui::KeyArgs& k) override {
        keysSeen.append(k);
        if (swallowKeyDowns) k.key = 0;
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

}  // namespace

class FormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        ui::testing::reset();
        NameForm::loads = NameForm::unloads = NameForm::queries = 0;
        NameForm::lastAnswer.clear();
        NameForm::keysSeen.clear();
        NameForm::swallowKeyDowns = NameForm::swallowChars = false;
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
