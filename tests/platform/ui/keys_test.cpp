/*
 * Sends key events to a window of mixed fields and checks where the focus, text and check marks
 * end up. Editor builds the window and installs both window-wide key behaviours, and the focus
 * tests each create a fresh one on the stack, show it, set the focus and then press keys. Waiting
 * for activation comes first because Qt reports a focus widget only in an active window. The last
 * test needs no window and reads the input-method settings straight from an unshown box.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include "platform/ui/controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/testing.h"
#include "support/testmain.h"

namespace {

// An editor-like window: fields in tab order, a disabled one, a check box and a button.
struct Editor {
    // Parent of the widgets named below, so it deletes them when the Editor goes out of scope; the
    // pointers own nothing.
    QWidget window;
    QLineEdit* name;
    QPlainTextEdit* address;
    QComboBox* staff;
    ui::DatePicker* date;
    QLineEdit* disabled;
    QCheckBox* renzo;
    QPushButton* command1;
    int clicks = 0;

    Editor() {
        auto* l = new QVBoxLayout(&window);
        name = new QLineEdit(&window);
        address = new QPlainTextEdit(&window);
        staff = new QComboBox(&window);
        staff->setEditable(true);
        date = new ui::DatePicker(&window);
        disabled = new QLineEdit(&window);
        disabled->setEnabled(false);
        renzo = new QCheckBox(QStringLiteral("連続して入力"), &window);
        command1 = new QPushButton(QStringLiteral("追　加"), &window);
        QObject::connect(command1, &QPushButton::clicked, [this] { ++clicks; });
        // Sets only the vertical placing. Qt's tab order follows the order in which the children
        // were constructed, so a new field must be inserted at the same position in both.
        for (QWidget* w : std::initializer_list<QWidget*>{name, address, staff, date, disabled, renzo, command1})
            l->addWidget(w);
        ui::enterMovesFocus(&window);
        ui::fullWidthSpaceToggles(&window);
    }
    // False when the window does not become active within Qt Test's default wait, so callers stop
    // there instead of failing later on a null focus widget.
    bool show() {
        window.show();
        return QTest::qWaitForWindowActive(&window);
    }
};

// Sends one press, with no release, straight to w whether or not it has the focus. The key is
// Key_unknown, so a handler can recognise the character only by its text. QTest's own key
// functions take a plain char, which cannot hold kana or U+3000.
void typeChar(QWidget* w, QChar c) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
}

}  // namespace

class KeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test and again before each data row.
    void init() { ui::testing::reset(); }

    void enterWalksTheFieldsAndClicksTheButton() {
        Editor e;
        QVERIFY(e.show());
        e.name->setFocus();
        QCOMPARE(QApplication::focusWidget(), e.name);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), e.address);
        e.address->setPlainText(QStringLiteral("東京都"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(e.address->toPlainText(), QStringLiteral("東京都"));  // no line break
        QCOMPARE(QApplication::focusWidget()->window(), &e.window);
        // An editable combo box contains a line edit, and the date picker may hold inner widgets
        // too, so focus on the field or on a descendant counts.
        QVERIFY(QApplication::focusWidget() == e.staff || e.staff->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);  // the keypad's Enter too
        QVERIFY(QApplication::focusWidget() == e.date || e.date->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), e.renzo);  // the disabled box is skipped
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), e.command1);
        // The Enter that brought the focus here must not also click the button; that takes a
        // second one.
        QCOMPARE(e.clicks, 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(e.clicks, 1);
    }

    void aFieldsOwnHandlerRunsFirst() {
        Editor e;
        QVERIFY(e.show());
        int enters = 0;
        // Added after the window's own Enter handling, yet it must run before it. Both handlers
        // edit the KeyArgs in place and hold the counters by reference.
        ui::onKeyPress(e.name, [&](ui::KeyArgs& k) {
            if (k.isEnter()) {
                ++enters;
                k.text.clear();  // handled here: stay
            }
        });
        int ups = 0;
        ui::onKeyDown(e.name, [&](ui::KeyArgs& k) {
            if (k.key == Qt::Key_Up) {
                ++ups;
                k.key = 0;
            }
        });
        e.name->setFocus();
        QTest::keyClick(e.name, Qt::Key_Return);
        QTest::keyClick(e.name, Qt::Key_Up);
        // Four presses, since the half-width sound mark is a character of its own. None is Enter,
        // so the handler leaves their text alone and enters stays 1.
        for (QChar c : QStringLiteral("ﾔﾏﾀﾞ")) typeChar(e.name, c);
        QCOMPARE(enters, 1);
        QCOMPARE(ups, 1);
        QCOMPARE(QApplication::focusWidget(), e.name);
        QCOMPARE(e.name->text(), QStringLiteral("ﾔﾏﾀﾞ"));
    }

    void ctrlOrShiftEnterTypesALineBreakInAMultiLineBox_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("lineBreak");
        QTest::newRow("Enter moves on") << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl+Enter") << int(Qt::ControlModifier) << true;
        QTest::newRow("Shift+Enter") << int(Qt::ShiftModifier) << true;
    }
    void ctrlOrShiftEnterTypesALineBreakInAMultiLineBox() {
        QFETCH(int, modifiers);
        QFETCH(bool, lineBreak);
        Editor e;
        QVERIFY(e.show());
        e.address->setFocus();
        QTest::keyClicks(e.address, QStringLiteral("tokyo"));
        QTest::keyClick(e.address, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
        // Typed wherever the focus now is: after Ctrl+Enter that is still address, giving two
        // lines, while after plain Enter it is the next field and address keeps only "tokyo".
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("minato"));
        if (lineBreak) {
            QCOMPARE(e.address->toPlainText(), QStringLiteral("tokyo\nminato"));
            QCOMPARE(QApplication::focusWidget(), e.address);
        } else {
            QCOMPARE(e.address->toPlainText(), QStringLiteral("tokyo"));
            QVERIFY(QApplication::focusWidget() != e.address);
        }
        // A one-line box never takes a line break: Shift+Enter moves on there.
        e.name->setFocus();
        QTest::keyClick(e.name, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), e.address);
    }

    void aCheckBoxReachedWithEnterShowsItsFocusFrame() {
        Editor e;
        QVERIFY(e.show());
        QTest::mouseClick(e.name, Qt::LeftButton);  // a click: no keyboard focus frame
        e.date->setFocus(Qt::MouseFocusReason);
        // Cleared by hand so that the flag checked at the end can come only from the Enter press.
        e.window.setAttribute(Qt::WA_KeyboardFocusChange, false);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), e.renzo);
        QStyleOptionButton option;
        // initFrom takes State_KeyboardFocusChange from the attribute of the box's window, not
        // from the box itself.
        option.initFrom(e.renzo);
        QVERIFY(option.state & QStyle::State_HasFocus);
        QVERIFY(option.state & QStyle::State_KeyboardFocusChange);  // what the style draws the frame by
    }

    void fullWidthSpaceTogglesACheckBoxButTypesInABox() {
        Editor e;
        QVERIFY(e.show());
        e.renzo->setFocus();
        typeChar(e.renzo, QChar(0x3000));
        QVERIFY(e.renzo->isChecked());
        typeChar(e.renzo, QChar(0x3000));
        QVERIFY(!e.renzo->isChecked());
        e.renzo->setCheckState(Qt::PartiallyChecked);  // any other value becomes ticked
        typeChar(e.renzo, QChar(0x3000));
        QCOMPARE(e.renzo->checkState(), Qt::Checked);
        // Setting PartiallyChecked also made the box tristate, where Space steps to (state + 1) %
        // 3: from Checked, 2, that gives 0, Unchecked.
        QTest::keyClick(e.renzo, Qt::Key_Space);  // the half-width space as usual
        QVERIFY(!e.renzo->isChecked());

        e.name->setFocus();
        // The same window-wide handler sees this press too and must let it through to a text
        // field.
        typeChar(e.name, QChar(0x3000));
        QCOMPARE(e.name->text(), QString(QChar(0x3000)));
    }

    void imeModes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("property");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("latin");
        QTest::newRow("hiragana") << int(ui::ImeMode::Hiragana) << "hiragana" << true << false;
        // Off keeps the input method enabled and only hints at Latin input; Disabled switches the
        // method off and carries no hint.
        QTest::newRow("off") << int(ui::ImeMode::Off) << "off" << true << true;
        QTest::newRow("half katakana") << int(ui::ImeMode::HalfKatakana) << "halfKatakana" << true << false;
        QTest::newRow("disabled") << int(ui::ImeMode::Disabled) << "disabled" << false << false;
    }
    void imeModes() {
        QFETCH(int, mode);
        QFETCH(QString, property);
        QFETCH(bool, enabled);
        QFETCH(bool, latin);
        QLineEdit box;
        // Leaves the Latin hint set, so the rows expecting latin false also prove that the second
        // call removes it.
        ui::setImeMode(&box, ui::ImeMode::Off);  // a later mode replaces an earlier one
        ui::setImeMode(&box, static_cast<ui::ImeMode>(mode));
        QCOMPARE(box.property("imeMode").toString(), property);
        QCOMPARE(int(ui::imeMode(&box)), mode);
        QCOMPARE(box.testAttribute(Qt::WA_InputMethodEnabled), enabled);
        QCOMPARE(bool(box.inputMethodHints() & Qt::ImhPreferLatin), latin);
    }
};

VARLO_TEST(KeysTest)
#include "keys_test.moc"
