// The list box that drops its list when the focus comes to it, on a small form of
// its own: a text box before it, the box, a text box after it. Driven with the keys a
// person uses (Tab, Shift+Tab, Enter, typing, Down) and checked by what the person
// sees: the open list, its items, the box's text and selection, the focus.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <memory>

#include "common/recordeditor.h"
#include "platform/ui/keys.h"
#include "platform/ui/testing.h"
#include "support/dropdown.h"
#include "support/testmain.h"

namespace {

const QStringList kNames = {QStringLiteral("sakura"), QStringLiteral("店A"), QStringLiteral("店B")};

struct Form {
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    QComboBox* box = new QComboBox(&window);
    QLineEdit* after = new QLineEdit(&window);

    Form(bool editable, const QStringList& items, const QString& shown) {
        auto* column = new QVBoxLayout(&window);
        for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(box), static_cast<QWidget*>(after)})
            column->addWidget(w);
        before->setObjectName(QStringLiteral("before"));
        box->setObjectName(QStringLiteral("box"));
        after->setObjectName(QStringLiteral("after"));
        box->setEditable(editable);
        if (editable) box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(items);
        common::dropDownOnFocus(box);
        if (editable) box->setEditText(shown);
        else box->setCurrentIndex(box->findText(shown));
        ui::enterMovesFocus(&window);
        window.resize(320, 120);
        window.show();
        window.activateWindow();
    }
    bool ready() { return QTest::qWaitForWindowActive(&window); }
    bool listShown() const { return box->view()->isVisible(); }
    QStringList itemsSeen() const { return testsupport::itemsSeen(box); }
    QString selected() const { return box->lineEdit() ? box->lineEdit()->selectedText() : QString(); }
};

QString focused() {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) return w->objectName();
    return {};
}

// Keys go where a person's keys go: to the focus (the open list while it is up).
void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, mods);
    QCoreApplication::processEvents();
}
void typeText(const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCoreApplication::processEvents();
}
void shiftTab() { testsupport::pressMoveKey(QStringLiteral("Shift+Tab")); }

// The box entered from the field before it (Tab or Enter) or after it (Shift+Tab).
void enter(Form& f, const QString& how) {
    (how == QLatin1String("Shift+Tab") ? f.after : f.before)->setFocus();
    testsupport::pressMoveKey(how);
}

}  // namespace

class DropDownTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    // A box entered by a key has its whole text selected, whether its list opens or
    // not: the first character typed replaces the text shown.
    void typingReplacesTheTextShown_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("kept");
        QTest::newRow("Tab, a new name") << kNames << "Tab" << "山田 太郎" << 0 << "山田 太郎";
        QTest::newRow("Enter, a new name") << kNames << "Enter" << "山田 太郎" << 0 << "山田 太郎";
        QTest::newRow("Shift+Tab, a new name") << kNames << "Shift+Tab" << "山田 太郎" << 0 << "山田 太郎";
        QTest::newRow("Tab, the start of an item") << kNames << "Tab" << "店" << 0 << "店";
        QTest::newRow("Tab, the start of an item, then Down") << kNames << "Tab" << "店" << 2 << "店B";
        QTest::newRow("Tab, an item's own text") << kNames << "Tab" << "sakura" << 0 << "sakura";
        QTest::newRow("Tab, no list to drop") << QStringList() << "Tab" << "山田 太郎" << 0 << "山田 太郎";
        QTest::newRow("Enter, no list to drop") << QStringList() << "Enter" << "山田 太郎" << 0 << "山田 太郎";
    }
    void typingReplacesTheTextShown() {
        QFETCH(QStringList, items);
        QFETCH(QString, entry);
        QFETCH(QString, typed);
        QFETCH(int, downs);
        QFETCH(QString, kept);
        Form f(true, items, QStringLiteral("sakura"));
        QVERIFY(f.ready());
        enter(f, entry);
        QCOMPARE(focused(), QStringLiteral("box"));
        QCOMPARE(f.listShown(), !items.isEmpty());
        QCOMPARE(f.itemsSeen(), items);
        QCOMPARE(f.selected(), QStringLiteral("sakura"));
        typeText(typed.left(1));
        QCOMPARE(f.box->currentText(), typed.left(1));
        typeText(typed.mid(1));
        QCOMPARE(f.box->currentText(), typed);
        for (int i = 0; i < downs; ++i) press(Qt::Key_Down);
        press(Qt::Key_Return);
        QVERIFY(!f.listShown());
        QCOMPARE(f.box->currentText(), kept);
        QCOMPARE(focused(), QStringLiteral("after"));
    }

    // A list closed because no item begins with the typed text is whole when it opens
    // again: every item seen, in a list of real height.
    void aListClosedForNoMatchOpensWhole_data() {
        QTest::addColumn<QString>("reopen");
        QTest::newRow("Shift+Tab, then Tab") << "Shift+Tab, Tab";
        QTest::newRow("Tab, then Shift+Tab") << "Tab, Shift+Tab";
        QTest::newRow("F4 in the box") << "F4";
    }
    void aListClosedForNoMatchOpensWhole() {
        QFETCH(QString, reopen);
        Form f(true, kNames, QStringLiteral("sakura"));
        QVERIFY(f.ready());
        enter(f, QStringLiteral("Tab"));
        QCOMPARE(f.itemsSeen(), kNames);
        typeText(QStringLiteral("x"));
        QVERIFY(!f.listShown());
        QCOMPARE(f.box->currentText(), QStringLiteral("x"));
        QCOMPARE(focused(), QStringLiteral("box"));
        if (reopen == QLatin1String("F4")) {
            press(Qt::Key_F4);
        } else {
            for (const QString& k : reopen.split(QStringLiteral(", "))) {
                if (k == QLatin1String("Tab")) press(Qt::Key_Tab);
                else shiftTab();
            }
        }
        QCOMPARE(focused(), QStringLiteral("box"));
        QVERIFY(f.listShown());
        QVERIFY(f.box->view()->height() > 0);
        QCOMPARE(f.itemsSeen(), kNames);
        QCOMPARE(f.box->currentText(), QStringLiteral("x"));
        // The person picks from what is seen: over the text selected on entry, or
        // after erasing it.
        if (reopen == QLatin1String("F4")) press(Qt::Key_Backspace);
        else QCOMPARE(f.selected(), QStringLiteral("x"));
        typeText(QStringLiteral("sak"));
        QCOMPARE(f.itemsSeen(), QStringList{QStringLiteral("sakura")});
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QCOMPARE(f.box->currentText(), QStringLiteral("sakura"));
    }

    // A list the person opens in the box (F4, Alt+Down, a click on its arrow) marks the
    // item equal to the text, or none: Enter keeps the text as it is, as Tab does, and
    // only an item moved to with the arrows is taken.
    void aListOpenedInTheBoxTakesOnlyAnItemMovedTo_data() {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("marked");  // the item marked as the list opens
        QTest::addColumn<QString>("arrows");  // "Down", "Up", each once
        QTest::addColumn<QString>("kept");
        const QStringList one{QStringLiteral("店A")};
        QTest::newRow("F4, no item equal") << true << kNames << "佐藤" << "F4" << "" << "" << "佐藤";
        QTest::newRow("Alt+Down, no item equal") << true << kNames << "佐藤" << "Alt+Down" << "" << "" << "佐藤";
        QTest::newRow("a click, no item equal") << true << kNames << "佐藤" << "click" << "" << "" << "佐藤";
        QTest::newRow("F4, empty") << true << kNames << "" << "F4" << "" << "" << "";
        QTest::newRow("F4, Down") << true << kNames << "佐藤" << "F4" << "" << "Down" << "sakura";
        QTest::newRow("Alt+Down, Down") << true << kNames << "佐藤" << "Alt+Down" << "" << "Down" << "sakura";
        QTest::newRow("F4, an item's text") << true << kNames << "店A" << "F4" << "店A" << "" << "店A";
        QTest::newRow("F4, an item's text, Down") << true << kNames << "店A" << "F4" << "店A" << "Down" << "店B";
        QTest::newRow("Alt+Down, an item's text, Up") << true << kNames << "店A" << "Alt+Down" << "店A" << "Up" << "sakura";
        QTest::newRow("one item, F4") << true << one << "佐藤" << "F4" << "" << "" << "佐藤";
        QTest::newRow("one item, F4, Down") << true << one << "佐藤" << "F4" << "" << "Down" << "店A";
        QTest::newRow("choice only, F4") << false << kNames << "店B" << "F4" << "店B" << "" << "店B";
        QTest::newRow("choice only, Alt+Down, Up") << false << kNames << "店B" << "Alt+Down" << "店B" << "Up" << "店A";
    }
    void aListOpenedInTheBoxTakesOnlyAnItemMovedTo() {
        QFETCH(bool, editable);
        QFETCH(QStringList, items);
        QFETCH(QString, shown);
        QFETCH(QString, open);
        QFETCH(QString, marked);
        QFETCH(QString, arrows);
        QFETCH(QString, kept);
        Form f(editable, items, shown);
        QVERIFY(f.ready());
        enter(f, QStringLiteral("Tab"));
        QVERIFY(f.listShown());
        press(Qt::Key_Escape);  // the list dropped on entry closed: the box keeps its text
        QVERIFY(!f.listShown());
        QCOMPARE(focused(), QStringLiteral("box"));
        QCOMPARE(f.box->currentText(), shown);
        if (open == QLatin1String("F4")) {
            press(Qt::Key_F4);
        } else if (open == QLatin1String("Alt+Down")) {
            press(Qt::Key_Down, Qt::AltModifier);
        } else {
            QStyleOptionComboBox option;
            option.initFrom(f.box);
            option.editable = editable;
            const QRect arrow =
                f.box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, f.box);
            QTest::mousePress(f.box, Qt::LeftButton, {}, arrow.center());
            QCoreApplication::processEvents();
        }
        QVERIFY(f.listShown());
        if (editable) QCOMPARE(f.itemsSeen(), items);
        // What the person sees marked in the list: the item equal to the text, or none.
        QStringList highlighted;
        for (const QModelIndex& i : f.box->view()->selectionModel()->selectedIndexes()) highlighted << i.data().toString();
        QCOMPARE(highlighted, marked.isEmpty() ? QStringList() : QStringList{marked});
        QCOMPARE(f.box->view()->currentIndex().data().toString(), marked);
        QCOMPARE(f.box->currentText(), shown);
        if (arrows == QLatin1String("Down")) press(Qt::Key_Down);
        else if (arrows == QLatin1String("Up")) press(Qt::Key_Up);
        press(Qt::Key_Return);
        QVERIFY(!f.listShown());
        QCOMPARE(f.box->currentText(), kept);
        QCOMPARE(focused(), QStringLiteral("after"));
    }

    // Tab and Shift+Tab on an open list close it, keep the box's text and move on.
    void tabLeavesAnOpenList_data() {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("to");
        QTest::newRow("Tab, text untouched") << true << "" << "Tab" << "sakura" << "after";
        QTest::newRow("Shift+Tab, text untouched") << true << "" << "Shift+Tab" << "sakura" << "before";
        QTest::newRow("Tab after typing") << true << "店" << "Tab" << "店" << "after";
        QTest::newRow("Shift+Tab after typing") << true << "店" << "Shift+Tab" << "店" << "before";
        QTest::newRow("choice only, Tab") << false << "" << "Tab" << "sakura" << "after";
        QTest::newRow("choice only, Shift+Tab") << false << "" << "Shift+Tab" << "sakura" << "before";
    }
    void tabLeavesAnOpenList() {
        QFETCH(bool, editable);
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(QString, kept);
        QFETCH(QString, to);
        Form f(editable, kNames, QStringLiteral("sakura"));
        QVERIFY(f.ready());
        enter(f, QStringLiteral("Tab"));
        typeText(typed);
        QVERIFY(f.listShown());
        testsupport::pressMoveKey(key);
        QVERIFY(!f.listShown());
        QCOMPARE(f.box->currentText(), kept);
        QCOMPARE(focused(), to);
        // Back in the box, the text kept is there to type over.
        if (to == QLatin1String("after")) shiftTab();
        else press(Qt::Key_Tab);
        QCOMPARE(focused(), QStringLiteral("box"));
        QVERIFY(f.listShown());
        QCOMPARE(f.box->currentText(), kept);
        if (editable) QCOMPARE(f.selected(), kept);
    }
};

VARLO_TEST(DropDownTest)
#include "dropdown_test.moc"
