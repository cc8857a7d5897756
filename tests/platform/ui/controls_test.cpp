#include <QHeaderView>
#include <QInputMethodEvent>
#include <QTextCursor>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QScrollBar>
#include <QSignalSpy>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionViewItem>
#include <optional>
#include <stdexcept>

#include "platform/core/characters.h"
#include "platform/ui/controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/shell.h"
#include "platform/ui/testing.h"
#include "platform/ui/twips.h"
#include "support/listview.h"
#include "support/testmain.h"

namespace {
// A list of three columns (1500, 3000, 1500 twips = 100, 200, 100 px) with n rows.
void fill(ui::ListView& list, int n) {
    list.addColumn(QStringLiteral("表示名"), 1500);
    list.addColumn(QStringLiteral("自宅TEL"), 3000);
    list.addColumn(QStringLiteral("会社TEL"), 1500, Qt::AlignRight);
    int step = 9, colour = 9;
    for (int i = 1; i <= n; ++i) {
        auto it = list.add(QStringLiteral("%1-0-%1-2024/01/01").arg(i), QStringLiteral("名前%1").arg(i));
        it.setSubItem(1, QStringLiteral("03-%1").arg(i));
        it.setSubItem(2, QStringLiteral("06-%1").arg(i));
        step = -step;
        colour += step;
        it.setRowForeColor(ui::qbColor(colour));
    }
}
QRect rowRect(ui::ListView& list, int index) {
    return list.visualRect(list.model()->index(index - 1, 0));
}

// A form with a one-line box, an editable drop-down and a multi-line box.
class BoxesForm : public ui::Form {
public:
    BoxesForm() {
        line = new QLineEdit(this);
        combo = new QComboBox(this);
        combo->setEditable(true);
        note = new QPlainTextEdit(this);
        line->setGeometry(0, 0, 300, 24);
        combo->setGeometry(0, 30, 300, 24);
        note->setGeometry(0, 60, 300, 80);
    }
    QLineEdit* line;
    QComboBox* combo;
    QPlainTextEdit* note;
};

// Where the cursor of a one-line or multi-line box is, in the coordinates of the widget
// that takes the box's mouse and drops.
QPoint cursorPoint(QWidget* box) {
    if (auto* e = qobject_cast<QLineEdit*>(box)) return e->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    return static_cast<QPlainTextEdit*>(box)->cursorRect().center();
}

// Drops text on a box as a drag from another program would.
void dropText(QWidget* box, const QString& text, std::optional<QPoint> where = std::nullopt) {
    QMimeData data;
    data.setText(text);
    const QPoint at = where.value_or(QPoint(box->width() - 2, box->height() / 2));
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &drop);
}
}  // namespace

class ControlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }
    void cleanup() {
        ui::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A one-line box (and an editable drop-down's box) takes each line break that reaches
    // it, pasted, dropped or put in by the program, as one space; a multi-line box keeps
    // its breaks. The cursor stays after what was pasted.
    void oneLineBoxesTakeLineBreaksAsSpaces_data() {
        QTest::addColumn<QString>("way");  // paste, drop, set before shown, set while shown
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("oneLine");
        const QString lf = QStringLiteral("一行目\n二行目");
        const QString one = QStringLiteral("一行目 二行目");
        for (const char* way : {"paste", "drop", "set before shown", "set while shown"})
            QTest::addRow("%s LF", way) << way << lf << one;
        QTest::newRow("paste CR LF") << "paste" << QStringLiteral("一行目\r\n二行目\r\n") << QStringLiteral("一行目 二行目 ");
        QTest::newRow("paste CR") << "paste" << QStringLiteral("a\rb") << QStringLiteral("a b");
        QTest::newRow("paste an empty line") << "paste" << QStringLiteral("a\n\nb") << QStringLiteral("a  b");
        QTest::newRow("paste other separators")
            << "paste" << QStringLiteral("a\u2028b\u2029c\u000Bd\u000Ce\u0085f") << QStringLiteral("a b c d e f");
        QTest::newRow("paste one line") << "paste" << QStringLiteral("A-1399") << QStringLiteral("A-1399");
    }
    void oneLineBoxesTakeLineBreaksAsSpaces() {
        QFETCH(QString, way);
        QFETCH(QString, text);
        QFETCH(QString, oneLine);
        BoxesForm f;
        QLineEdit* boxes[] = {f.line, f.combo->lineEdit()};
        auto put = [&](QWidget* w, const QString& t) {
            if (way == "paste") {
                ui::setClipboardText(t);
                w->setFocus();
                QTest::keyClick(w, Qt::Key_End);
                QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
            } else if (way == "drop") {
                w->setFocus();
                auto* area = qobject_cast<QAbstractScrollArea*>(w);
                dropText(area ? area->viewport() : w, t);
            } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
                e->setText(QStringLiteral("X-") + t);
            } else {
                static_cast<QPlainTextEdit*>(w)->setPlainText(QStringLiteral("X-") + t);
            }
        };
        const QString start = way.startsWith(QLatin1String("set")) ? QString() : QStringLiteral("X-");
        for (QLineEdit* box : boxes) box->setText(start);
        f.note->setPlainText(start);
        if (way == "set before shown") {
            for (QLineEdit* box : boxes) put(box, text);
            put(f.note, text);
        }
        f.showModeless();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        if (way != "set before shown") {
            for (QLineEdit* box : boxes) put(box, text);
            put(f.note, text);
        }
        for (QLineEdit* box : boxes) {
            QCOMPARE(box->text(), QStringLiteral("X-") + oneLine);
            if (way == "paste") {
                QTest::keyClick(box, Qt::Key_Z);  // typed after what was pasted
                QCOMPARE(box->text(), QStringLiteral("X-") + oneLine + QStringLiteral("z"));
            }
        }
        // The multi-line box keeps a line for each line (in its own form of line break).
        QCOMPARE(f.note->document()->blockCount() > 1, oneLine != text);
        QVERIFY(f.note->toPlainText().startsWith(QStringLiteral("X-") + text.left(1)));
        QCOMPARE(ui::oneLine(text), oneLine);
    }

    // A paste longer than the room a box with a length limit has left puts in what fits
    // and says how much was left out; a paste that fits, and typing past the end, say
    // nothing. A line break counts as the one space it becomes.
    void pasteLongerThanTheBoxSaysWhatWasLeftOut_data() {
        QTest::addColumn<QString>("way");  // Ctrl+V, Shift+Insert, menu
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("message");
        const QString tenThousand(10000, QLatin1Char('8'));
        const QString told = QStringLiteral("貼り付けた %1 文字のうち、%2 文字はこの欄に入りきらないため貼り付けていません。"
                                            "この欄に入るのは %3 文字までです。");
        for (const char* way : {"Ctrl+V", "Shift+Insert", "menu"}) {
            QTest::addRow("%s 10,000 into 255", way)
                << way << 255 << "" << tenThousand << tenThousand.left(255) << told.arg("10,000", "9,745", "255");
            QTest::addRow("%s fits", way) << way << 255 << "03-" << "1234-5678" << "03-1234-5678" << "";
        }
        QTest::newRow("after text") << "Ctrl+V" << 10 << "abcd" << "0123456789" << "abcd012345" << told.arg("10", "4", "10");
        QTest::newRow("over a selection") << "Ctrl+V" << 5 << "[abcde]" << "12345" << "12345" << "";
        QTest::newRow("line breaks fit") << "Ctrl+V" << 5 << "" << "ab\r\ncd" << "ab cd" << "";
        QTest::newRow("line breaks cut") << "Ctrl+V" << 4 << "" << "ab\r\ncd\r\n" << "ab c" << told.arg("6", "2", "4");
        QTest::newRow("into a full box") << "Ctrl+V" << 3 << "abc" << "de" << "abc"
                                         << QStringLiteral("この欄にはすでに上限の 3 文字が入っているため、"
                                                           "貼り付けた 2 文字は貼り付けていません。");
    }
    void pasteLongerThanTheBoxSaysWhatWasLeftOut() {
        QFETCH(QString, way);
        QFETCH(int, limit);
        QFETCH(QString, start);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        BoxesForm f;
        f.showModeless();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // "[...]": the start is selected, so that the paste replaces it.
        const bool selected = start.startsWith(QLatin1Char('['));
        if (selected) start = start.mid(1, start.size() - 2);
        for (QLineEdit* box : {f.line, f.combo->lineEdit()}) {
            ui::testing::reset();
            ui::setCharacterLimit(box, limit);
            box->setText(start);
            box->setFocus();
            if (selected) box->selectAll();
            else box->end(false);
            ui::setClipboardText(pasted);
            if (way == "Ctrl+V") {
                QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            } else if (way == "Shift+Insert") {
                QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
            } else {
                QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
                QCoreApplication::sendEvent(box, &menuKey);
                QMenu* menu = nullptr;
                for (QMenu* m : box->findChildren<QMenu*>())
                    if (m->isVisible()) menu = m;
                QVERIFY(menu);
                QAction* paste = nullptr;
                for (QAction* a : menu->actions())
                    if (a->text().endsWith(QStringLiteral("\t") + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText)))
                        paste = a;
                QVERIFY(paste);
                paste->trigger();
                menu->close();
            }
            QCOMPARE(box->text(), kept);
            QStringList prompts;
            for (const auto& m : ui::testing::messages()) prompts << m.prompt;
            QCOMPARE(prompts, message.isEmpty() ? QStringList() : QStringList{message});
            if (!message.isEmpty()) QCOMPARE(ui::testing::messages().back().style, int(ui::Exclamation));
            // Typing past the end is refused without a word.
            box->end(false);
            QTest::keyClicks(box, QString(limit, QLatin1Char('z')));
            QCOMPARE(box->text().size(), limit);
            QCOMPARE(int(ui::testing::messages().size()), message.isEmpty() ? 0 : 1);
        }
    }

    // Whatever brings a text into a box with a limit (a paste, a drop, the input method's
    // commit, typing) leaves no half of a character and does not part what the person
    // sees as one: what fits goes in at the person's cursor, their own text stays, what
    // was left out is told in characters as the person counts them (𠮷 is one), and
    // Ctrl+Z takes it back. A one-line box, a drop-down's box and a multi-line box alike.
    void textsComeInWholeCharacters_data() {
        QTest::addColumn<QString>("way");    // paste, drop, input method, typed
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("start");  // "|": the cursor
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("message");  // {came} and {not}: the way's own words
        const QString yoshi = QString::fromUcs4(U"𠮷");
        const QString family = QString::fromUcs4(U"👨\u200D👩\u200D👧");
        const QString told = QStringLiteral("{came} %1 文字のうち、%2 文字はこの欄に入りきらないため{not}。"
                                            "この欄に入るのは %3 文字までです。");
        for (const char* way : {"paste", "drop", "input method"}) {
            QTest::addRow("%s: 200 of two units each into 255", way)
                << way << 255 << "|" << yoshi.repeated(200) << yoshi.repeated(200) << "";
            QTest::addRow("%s: 300 of two units each into 255", way)
                << way << 255 << "|" << yoshi.repeated(300) << yoshi.repeated(255) << told.arg("300", "45", "255");
            QTest::addRow("%s: before the person's text", way)
                << way << 10 << "|東京都" << "0123456789" << "0123456東京都" << told.arg("10", "3", "10");
            QTest::addRow("%s: inside the person's text", way)
                << way << 10 << "東京|都" << yoshi.repeated(10) << QStringLiteral("東京") + yoshi.repeated(7) + "都"
                << told.arg("10", "3", "10");
            QTest::addRow("%s: an emoji of five parts where three are left", way)
                << way << 5 << "ab|" << family << "ab"
                << QStringLiteral("{came} 5 文字はこの欄に入りきらないため{not}。この欄に入るのは 5 文字までで、残りは 3 文字です。");
            QTest::addRow("%s: into a full box", way)
                << way << 3 << "abc|" << "de" << "abc"
                << QStringLiteral("この欄にはすでに上限の 3 文字が入っているため、{came} 2 文字は{not}。");
            QTest::addRow("%s: half of a pair", way)
                << way << 10 << "|" << QStringLiteral("a") + QChar(0xD842) + QStringLiteral("b")
                << QStringLiteral("a\uFFFDb") << "";
        }
        QTest::newRow("typed past the end") << "typed" << 3 << "a|" << "bcd" << "abc" << "";
        QTest::newRow("typed past the end, two units each") << "typed" << 3 << "a|" << yoshi.repeated(3)
                                                           << QStringLiteral("a") + yoshi.repeated(2) << "";
    }
    void textsComeInWholeCharacters() {
        QFETCH(QString, way);
        QFETCH(int, limit);
        QFETCH(QString, start);
        QFETCH(QString, incoming);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        message.replace(QStringLiteral("{came}"), way == "paste"  ? QStringLiteral("貼り付けた")
                                                  : way == "drop" ? QStringLiteral("ドロップした")
                                                                  : QStringLiteral("入力した"));
        message.replace(QStringLiteral("{not}"),
                        way == "paste" ? QStringLiteral("貼り付けていません") : QStringLiteral("入れていません"));
        const int cursor = int(start.indexOf(QLatin1Char('|')));
        start.remove(QLatin1Char('|'));
        BoxesForm f;
        f.showModeless();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        for (QWidget* box : {static_cast<QWidget*>(f.line), static_cast<QWidget*>(f.combo), static_cast<QWidget*>(f.note)}) {
            ui::testing::reset();
            ui::setCharacterLimit(box, limit);
            QCOMPARE(ui::characterLimit(box), limit);
            auto* line = box == f.combo ? f.combo->lineEdit() : qobject_cast<QLineEdit*>(box);
            auto text = [&] { return line ? line->text() : f.note->toPlainText(); };
            if (line) {
                line->setText(start);
                line->setCursorPosition(cursor);
            } else {
                f.note->setPlainText(start);
                QTextCursor c = f.note->textCursor();
                c.setPosition(cursor);
                f.note->setTextCursor(c);
            }
            box->setFocus();
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus == box);
            if (way == "paste") {
                ui::setClipboardText(incoming);
                QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
            } else if (way == "drop") {
                QWidget* target = line ? static_cast<QWidget*>(line) : f.note->viewport();
                dropText(target, incoming, cursorPoint(line ? static_cast<QWidget*>(line) : f.note));
            } else if (way == "input method") {
                QInputMethodEvent commit;
                commit.setCommitString(incoming);
                QCoreApplication::sendEvent(QGuiApplication::focusObject(), &commit);
            } else {
                // One key for each character, as a keyboard sends 𠮷 whole.
                for (const char32_t c : incoming.toUcs4())
                    QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
            }
            // The message of a drop or an input method's text comes once that step is over.
            QCoreApplication::sendPostedEvents();
            QCOMPARE(text(), kept);
            QStringList prompts;
            for (const auto& m : ui::testing::messages()) prompts << m.prompt;
            QCOMPARE(prompts, message.isEmpty() ? QStringList() : QStringList{message});
            if (way != "typed") {
                QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
                QCOMPARE(text(), start);
            }
        }
    }

    // A paste is a step of the box's undo of its own: Ctrl+Z after typing and a paste
    // that did not fit takes back the paste and keeps what was typed.
    void undoTakesBackThePasteAlone() {
        BoxesForm f;
        f.showModeless();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        for (QWidget* box : {static_cast<QWidget*>(f.line), static_cast<QWidget*>(f.combo), static_cast<QWidget*>(f.note)}) {
            ui::setCharacterLimit(box, 5);
            box->setFocus();
            QTest::keyClicks(box, QStringLiteral("ab"));
            ui::setClipboardText(QStringLiteral("0123456789"));
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            auto* line = box == f.combo ? f.combo->lineEdit() : qobject_cast<QLineEdit*>(box);
            auto text = [&] { return line ? line->text() : f.note->toPlainText(); };
            QCOMPARE(text(), QStringLiteral("ab012"));
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(text(), QStringLiteral("ab"));
        }
    }

    // A multi-line box with a limit takes no line break past it (Enter, where Enter does
    // not move to the next field, and Ctrl+Enter where it does), nor a typed character.
    void fullMultiLineBoxTakesNoMoreKeys_data() {
        QTest::addColumn<QString>("enterMoves");  // "": never; before or after the box is shown
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("typed");
        QTest::newRow("Enter") << "" << int(Qt::Key_Return) << int(Qt::NoModifier) << "\r";
        QTest::newRow("Ctrl+Enter where Enter moves") << "before" << int(Qt::Key_Return) << int(Qt::ControlModifier) << "\r";
        QTest::newRow("Shift+Enter where Enter moves") << "before" << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "\r";
        // The form's own key handling then sees the key before the box's limit does.
        QTest::newRow("Ctrl+Enter where Enter moves, made so once shown")
            << "after" << int(Qt::Key_Return) << int(Qt::ControlModifier) << "\r";
        QTest::newRow("a letter") << "before" << int(Qt::Key_A) << int(Qt::NoModifier) << "a";
    }
    void fullMultiLineBoxTakesNoMoreKeys() {
        QFETCH(QString, enterMoves);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, typed);
        BoxesForm f;
        if (enterMoves == "before") ui::enterMovesFocus(&f);
        f.showModeless();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        if (enterMoves == "after") ui::enterMovesFocus(&f);
        ui::setCharacterLimit(f.note, 4);
        f.note->setFocus();
        const auto press = [&] {
            QTest::sendKeyEvent(QTest::Click, f.note, Qt::Key(key), typed, Qt::KeyboardModifiers(modifiers));
        };
        QTest::keyClicks(f.note, QStringLiteral("ab"));
        press();  // one character fits: the line break or the letter is typed
        QCOMPARE(core::characterCount(f.note->toPlainText()), 3);
        QTest::keyClicks(f.note, QStringLiteral("c"));
        press();  // the box is full
        QCOMPARE(core::characterCount(f.note->toPlainText()), 4);
        QVERIFY(f.note->hasFocus());
        QVERIFY(f.note->toPlainText().endsWith(QLatin1Char('c')));
        QCOMPARE(int(ui::testing::messages().size()), 0);
    }

    void listViewHoldsAHundredThousandRowsWithoutWidgets() {
        ui::ListView list;  // shown while it fills, as in the windows
        list.resize(600, 400);
        list.show();
        fill(list, 100000);
        QCOMPARE(list.count(), 100000);
        QCOMPARE(list.model()->rowCount(), 100000);
        QVERIFY(list.findChildren<QWidget*>().size() < 50);

        auto last = list.findItem(QStringLiteral("100000-0-100000-2024/01/01"));
        QCOMPARE(last.index(), 100000);
        QCOMPARE(last.text(), QStringLiteral("名前100000"));
        QCOMPARE(last.subItem(2), QStringLiteral("06-100000"));
        // Rows alternate black and blue from the first row, text and sub-items alike.
        QCOMPARE(list.item(1).foreColor(), QColor(0, 0, 0));
        QCOMPARE(list.item(2).subItemForeColor(2), QColor(0, 0, 255));
        const QModelIndex cell = list.model()->index(99999, 1);
        QCOMPARE(cell.data().toString(), QStringLiteral("03-100000"));
        QCOMPARE(cell.data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
        QCOMPARE(list.model()->index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
                 int(Qt::AlignRight));
        // A filled list has a selected row: the first one.
        QCOMPARE(list.selectedItem().index(), 1);

        list.clear();
        QCOMPARE(list.count(), 0);
        QVERIFY(last.isNull());
        QCOMPARE(last.text(), QString());
        QVERIFY(list.selectedItem().isNull());
        QCOMPARE(list.columnCount(), 3);
    }

    void listViewKeysTagsAndRemoval() {
        ui::ListView list;
        fill(list, 5);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, list.add(QStringLiteral("3-0-3-2024/01/01"), "x"));
        auto third = list.item(3);
        third.setTag(QStringLiteral("タグ"));
        list.item(4).setSelected();
        list.remove(4);  // the selected row: the row now at its place is selected
        QCOMPARE(list.count(), 4);
        QCOMPARE(list.selectedItem().text(), QStringLiteral("名前5"));
        QCOMPARE(list.findItem(QStringLiteral("5-0-5-2024/01/01")).index(), 4);
        QVERIFY(list.findItem(QStringLiteral("4-0-4-2024/01/01")).isNull());
        list.remove(1);
        QCOMPARE(third.index(), 2);  // handles follow their row
        QCOMPARE(third.tag(), QStringLiteral("タグ"));
        third.setKey(QStringLiteral("new"));
        QCOMPARE(list.findItem(QStringLiteral("new")), third);
        QVERIFY(list.findItem(QStringLiteral("3-0-3-2024/01/01")).isNull());
        auto inserted = list.insert(1, QString(), QStringLiteral("先頭"));
        QCOMPARE(inserted.index(), 1);
        QCOMPARE(third.index(), 3);
    }

    void listViewColumnsAndHitTestInTwips() {
        ui::ListView list;
        fill(list, 3);
        list.resize(400 + 2 * list.frameWidth(), 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The edges in twips are where the header shows them; the columns fill the list.
        const QHeaderView* h = list.header();
        QCOMPARE(list.columnLeft(1), 0);
        QCOMPARE(list.columnLeft(2), ui::pxToTwips(h->sectionViewportPosition(1)));
        QCOMPARE(list.columnWidth(2), ui::pxToTwips(h->sectionSize(1)));
        QCOMPARE(list.columnLeft(3), list.columnLeft(2) + list.columnWidth(2));
        QCOMPARE(list.columnLeft(3) + list.columnWidth(3), ui::pxToTwips(list.viewport()->width()));
        QCOMPARE(list.columnText(3), QStringLiteral("会社TEL"));
        // The header is one row high; rows are 255 twips each below it.
        QCOMPARE(list.header()->height(), ui::twipsToPx(ui::kListRowTwips));
        QCOMPARE(rowRect(list, 2).height(), ui::twipsToPx(ui::kListRowTwips));
        const int x = 2000;
        QCOMPARE(list.hitTest(x, 255 + 30).index(), 1);
        QCOMPARE(list.hitTest(x, 3 * 255 + 30).index(), 3);
        QVERIFY(list.hitTest(x, 100).isNull());          // on the header
        QVERIFY(list.hitTest(x, 5 * 255 + 30).isNull());  // below the last row
    }

    void listViewMouseAndKeySignals() {
        ui::ListView list;
        fill(list, 3);
        list.resize(600, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QStringList order;
        int upX = -1, upY = -1;
        connect(&list, &ui::ListView::itemClick, [&](ui::ListItem it) { order << "click" + QString::number(it.index()); });
        connect(&list, &ui::ListView::mouseUp, [&](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
            order << (b == Qt::RightButton ? "upR" : "up");
            upX = x;
            upY = y;
        });
        connect(&list, &ui::ListView::dblClick, [&] { order << "dbl"; });
        const QPoint p = rowRect(list, 2).center() + QPoint(150, 0);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, p);
        QCOMPARE(order, (QStringList{"click2", "up"}));
        QCOMPARE(list.selectedItem().index(), 2);
        const QPoint inList = list.viewport()->mapTo(&list, p);
        QCOMPARE(upX, ui::pxToTwips(inList.x()));
        QCOMPARE(upY, ui::pxToTwips(inList.y()));
        QCOMPARE(list.hitTest(upX, upY).index(), 2);

        order.clear();
        QTest::mouseClick(list.viewport(), Qt::RightButton, {}, rowRect(list, 3).center());
        QCOMPARE(order, (QStringList{"click3", "upR"}));
        QCOMPARE(list.selectedItem().index(), 3);
        order.clear();
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rowRect(list, 1).center());
        QVERIFY(order.contains("dbl"));
        order.clear();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(10, 250));  // empty part
        QCOMPARE(order, QStringList{"up"});

        // Enter reaches the key handlers as a character; swallowed letters type nothing.
        int enters = 0;
        connect(&list, &ui::ListView::keyPress, [&](ui::KeyArgs& k) {
            if (k.isEnter()) ++enters;
            k.text.clear();
        });
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Return);
        QTest::keyClick(&list, Qt::Key_Down);  // arrows still move
        QCOMPARE(enters, 1);
        QCOMPARE(list.selectedItem().index(), 2);
    }

    void listViewKeysChooseARowAsAClickDoes_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("chosen");  // 0: no choice (the row stays)
        QTest::newRow("Down") << 3 << int(Qt::Key_Down) << 4;
        QTest::newRow("Up") << 3 << int(Qt::Key_Up) << 2;
        QTest::newRow("End") << 3 << int(Qt::Key_End) << 20;
        QTest::newRow("Home") << 3 << int(Qt::Key_Home) << 1;
        // The row the key lands on is chosen, also when it is the row shown already.
        QTest::newRow("Up on the first row") << 1 << int(Qt::Key_Up) << 1;
    }
    void listViewKeysChooseARowAsAClickDoes() {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, chosen);
        ui::ListView list;
        fill(list, 20);
        list.resize(600, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.item(from).setSelected();
        list.setFocus();
        QList<int> clicks;
        bool byKey = false;
        connect(&list, &ui::ListView::itemClick, [&](ui::ListItem it) {
            clicks << it.index();
            byKey = list.choosingByKey();
        });
        QTest::keyClick(&list, Qt::Key(key));
        QCOMPARE(clicks, chosen ? QList<int>{chosen} : QList<int>{});
        if (chosen) {
            QVERIFY(byKey);
            QCOMPARE(list.selectedItem().index(), chosen);
        }
        QVERIFY(!list.choosingByKey());
        // A mouse press chooses as before, not by key.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowRect(list, 2).center());
        QCOMPARE(clicks.last(), 2);
        QVERIFY(!byKey);
    }

    // Enter opens the selected row where the list opens rows, unless a key handler
    // kept the key; with no row selected nothing is opened.
    void listViewEnterOpensTheSelectedRow() {
        ui::ListView list;
        fill(list, 3);
        list.resize(600, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QList<int> opened;
        connect(&list, &ui::ListView::itemEnter, [&](ui::ListItem it) { opened << it.index(); });
        bool keep = false;
        connect(&list, &ui::ListView::keyDown, [&](ui::KeyArgs& k) {
            if (keep) k.key = 0;
        });
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Down);
        QTest::keyClick(&list, Qt::Key_Down);
        QTest::keyClick(&list, Qt::Key_Return);
        QTest::keyClick(&list, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(opened, (QList<int>{2, 2}));
        QTest::keyClick(&list, Qt::Key_Return, Qt::ShiftModifier);
        keep = true;
        QTest::keyClick(&list, Qt::Key_Return);
        keep = false;
        list.setSelectedItem({});
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(opened, (QList<int>{2, 2}));
    }

    // The menu key and Shift+F10 are a right click on the selected row: chosen, then
    // the right button down and up on it, a menu popped up then opening at the row. On
    // an empty list they are a right click on its top.
    void listViewMenuKeysAreARightClickOnTheRow_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("rows");
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier) << 20;
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << 20;
        QTest::newRow("empty list") << int(Qt::Key_Menu) << int(Qt::NoModifier) << 0;
    }
    void listViewMenuKeysAreARightClickOnTheRow() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, rows);
        ui::ListView list;
        fill(list, rows);
        list.resize(600, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QMenu menu;
        menu.setObjectName(QStringLiteral("menu"));
        menu.addAction(QStringLiteral("項目"));
        QStringList order;
        int upX = -1, upY = -1;
        connect(&list, &ui::ListView::itemClick, [&](ui::ListItem it) { order << "click" + QString::number(it.index()); });
        connect(&list, &ui::ListView::mouseDown, [&](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
            order << (b == Qt::RightButton ? "downR" : "down");
        });
        connect(&list, &ui::ListView::mouseUp, [&](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
            order << (b == Qt::RightButton ? "upR" : "up");
            upX = x;
            upY = y;
            ui::popupMenu(menu);
        });
        QList<int> handlers;  // the keys told the key handlers
        connect(&list, &ui::ListView::keyDown, [&](ui::KeyArgs& k) { handlers << k.key; });
        list.setFocus();
        const int row = rows ? 15 : 0;
        if (rows) list.item(row).setSelected();  // below the rows shown: the list scrolls to it
        QTest::keyClick(&list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(order, rows ? (QStringList{"click15", "downR", "upR"}) : (QStringList{"downR", "upR"}));
        QCOMPARE(int(ui::testing::popups().size()), 1);
        const QPoint at = ui::testing::popups().back().at;
        const QRect r = rows ? rowRect(list, row) : QRect(0, 0, list.viewport()->width(), 0);
        QVERIFY(list.viewport()->rect().intersects(rows ? r : QRect(0, 0, 1, 1)));
        QCOMPARE(at.y(), list.viewport()->mapToGlobal(QPoint(0, r.bottom() + 1)).y());
        QVERIFY(at.x() >= list.mapToGlobal(QPoint(0, 0)).x() && at.x() < list.mapToGlobal(QPoint(list.width(), 0)).x());
        QCOMPARE(list.hitTest(upX, upY).index(), row);
        QVERIFY(!handlers.contains(key));
        // Without Shift, F10 is only a key.
        order.clear();
        QTest::keyClick(&list, Qt::Key_F10);
        QCOMPARE(order, QStringList{});
        QVERIFY(handlers.contains(Qt::Key_F10));
    }

    // A list or tree with the focus shows it: a ring in the highlight colour round it,
    // gone when the focus leaves.
    void listsAndTreesShowTheFocus_data() {
        QTest::addColumn<bool>("tree");
        QTest::newRow("list") << false;
        QTest::newRow("tree") << true;
    }
    void listsAndTreesShowTheFocus() {
        QFETCH(bool, tree);
        QWidget window;
        auto* other = new QLineEdit(&window);
        other->setGeometry(0, 0, 100, 24);
        QAbstractItemView* view = nullptr;
        if (tree) {
            auto* t = new ui::TreeView(&window);
            t->add(QStringLiteral("全顧客"));
            t->add(QStringLiteral("個々"));
            view = t;
        } else {
            auto* l = new ui::ListView(&window);
            fill(*l, 3);
            view = l;
        }
        view->setGeometry(0, 40, 300, 200);
        window.resize(320, 260);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QColor ring = view->palette().color(QPalette::Active, QPalette::Highlight);
        // The rows' area's left, right and bottom edges, halfway along.
        auto edgeColours = [view] {
            const QImage shot = view->grab().toImage();
            QWidget* rows = view->viewport();
            QList<QColor> out;
            for (const QPoint& p : {QPoint(0, rows->height() / 2), QPoint(rows->width() - 1, rows->height() / 2),
                                    QPoint(rows->width() / 2, rows->height() - 1)})
                out << shot.pixelColor(rows->mapTo(view, p));
            return out;
        };
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        for (const QColor& c : edgeColours()) QVERIFY2(c != ring, qPrintable(c.name()));
        view->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(view->hasFocus());
        for (const QColor& c : edgeColours()) QCOMPARE(c.name(), ring.name());
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        for (const QColor& c : edgeColours()) QVERIFY2(c != ring, qPrintable(c.name()));
    }

    void listViewColumnsShowTheirTextsWhole() {
        ui::ListView list;
        list.setCheckBoxes(true);
        // Design widths made for another font: too narrow for the header and the date.
        list.addColumn(QStringLiteral("刷/登録日"), 300);
        list.addColumn(QStringLiteral("件数"), 200, Qt::AlignRight);
        list.addColumn(QStringLiteral("ログ"), 1000);
        list.fitColumn(1, QStringLiteral("2026/12/14(月)"));
        list.fitColumn(2, QStringLiteral("1,000,000"));
        ui::ListItem row = list.add(QString(), QStringLiteral("2026/12/14(月)"));
        row.setSubItem(1, QStringLiteral("1,000,000"));
        row.setSubItem(2, QStringLiteral("短い"));
        list.fitColumn(1, QStringLiteral("2026/1/1"));  // never narrows
        list.resize(700, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QStyleOptionViewItem option;
        option.initFrom(list.viewport());
        option.font = list.font();
        for (int c = 0; c < 3; ++c) {
            const QModelIndex cell = list.model()->index(0, c);
            // The cell is as wide as the item delegate needs to paint its text unelided.
            QVERIFY2(list.itemDelegate()->sizeHint(option, cell).width() <= list.header()->sectionSize(c),
                     qPrintable(QString::number(c)));
            const QString heading = list.columnText(c + 1);
            QVERIFY(list.header()->fontMetrics().horizontalAdvance(heading) < list.header()->sectionSize(c));
        }
        // The last column takes the rest of the width; the person can drag every edge.
        const int last = list.header()->sectionPosition(2) + list.header()->sectionSize(2);
        QCOMPARE(last, list.viewport()->width());
        for (int c = 0; c < 3; ++c) QCOMPARE(list.header()->sectionResizeMode(c), QHeaderView::Interactive);
        list.header()->resizeSection(1, 150);
        QCOMPARE(list.header()->sectionSize(1), 150);
    }

    // A column is as wide as its widest value by width, not by length: a code of wide
    // letters among longer codes of narrow letters, wherever it lies among them, is
    // whole in a fixed column with room, and the width the list asks for holds it.
    void listViewColumnFitsTheWidestValueByWidth_data() {
        QTest::addColumn<int>("narrowCodes");  // how many longer codes of narrow letters
        QTest::addColumn<int>("at");           // where the wide one comes among them (0: first)
        QTest::newRow("fifth among four") << 4 << 4;
        QTest::newRow("first among four") << 4 << 0;
        QTest::newRow("last among two hundred") << 200 << 200;
        QTest::newRow("in the middle of two hundred") << 200 << 77;
    }
    void listViewColumnFitsTheWidestValueByWidth() {
        QFETCH(int, narrowCodes);
        QFETCH(int, at);
        const QString wide = QStringLiteral("MWM-WMW-MWMW");
        ui::ListView list;
        list.addColumn(QStringLiteral("受付日"), 1200);
        list.addColumn(QStringLiteral("型番"), 1200);
        list.addColumn(QStringLiteral("お客様名"), 2000);
        list.fitColumn(1, QStringLiteral("2026/12/14(月)"));
        list.fitColumn(2, QStringLiteral("A-1"));
        QStringList codes;
        for (int i = 0; i < narrowCodes; ++i) codes << QStringLiteral("il1-ilil-1il-%1ili").arg(i % 10) + QString(i / 40, QLatin1Char('i'));
        codes.insert(at, wide);
        for (const QString& code : codes) {
            QVERIFY(code == wide || code.size() > wide.size());
            ui::ListItem row = list.add(QString(), QStringLiteral("2026/12/14(月)"));
            row.setSubItem(1, code);
            row.setSubItem(2, QStringLiteral("山田 太郎"));
        }
        // The premise: the wide code is the widest, though the shortest.
        int narrowest = 0;
        for (const QString& code : codes)
            if (code != wide) narrowest = std::max(narrowest, list.cellWidthPx(2, code));
        QVERIFY2(list.cellWidthPx(2, wide) > narrowest, qPrintable(QString::number(narrowest)));
        list.resize(900, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCoreApplication::processEvents();
        QVERIFY(testsupport::showsWhole(&list, at + 1, 2));
        QCOMPARE(list.header()->sectionSize(1), list.cellWidthPx(2, wide));
        const int asked = 2 * list.frameWidth() + list.verticalScrollBar()->sizeHint().width() +
                          list.cellWidthPx(1, QStringLiteral("2026/12/14(月)")) + list.cellWidthPx(2, wide) +
                          list.cellWidthPx(3, QStringLiteral("山田 太郎"));
        QVERIFY2(list.columnsWidthPx() >= asked, qPrintable(QString("%1 %2").arg(list.columnsWidthPx()).arg(asked)));
        // Asked for at that width, a list shows it whole as well.
        list.resize(list.columnsWidthPx(), 300);
        QCoreApplication::processEvents();
        QVERIFY(testsupport::showsWhole(&list, at + 1, 2));
    }

    // Fixed columns (a date, an amount) get what their widest value needs, no more;
    // the text columns share the rest by what they hold, also when the list is made
    // wider or narrower; a column the person drags keeps its width.
    void listViewTextColumnsShareTheWidthLeft() {
        ui::ListView list;
        list.addColumn(QStringLiteral("受付日"), 600);
        list.addColumn(QStringLiteral("お客様名"), 1000);
        list.addColumn(QStringLiteral("会社名"), 2000);
        list.addColumn(QStringLiteral("仕切"), 3000, Qt::AlignRight);  // far wider than its values
        list.fitColumn(1, QStringLiteral("2026/12/14(月)"));
        list.fitColumn(2, QStringLiteral("山田 太郎"), ui::ListView::ColumnKind::Text);
        list.fitColumn(4, QStringLiteral("99,999,999"));
        ui::ListItem row = list.add(QString(), QStringLiteral("2026/12/14(月)"));
        row.setSubItem(1, QStringLiteral("勅使河原 三郎左衛門"));
        row.setSubItem(2, QStringLiteral("株式会社山田商事 東京本社営業部"));
        row.setSubItem(3, QStringLiteral("99,999,999"));
        QHeaderView* h = list.header();
        const int date = list.cellWidthPx(1, QStringLiteral("2026/12/14(月)"));
        const int amount = list.cellWidthPx(4, QStringLiteral("99,999,999"));
        const int name = list.cellWidthPx(2, row.subItem(1)), company = list.cellWidthPx(3, row.subItem(2));
        auto checkShares = [&](const char* when) {
            const int room = list.viewport()->width();
            const QString at = QString("%1: %2 %3").arg(when).arg(h->sectionSize(1)).arg(h->sectionSize(2));
            QCOMPARE(h->sectionSize(0), date);
            QCOMPARE(h->sectionSize(3), amount);
            QCOMPARE(h->sectionSize(0) + h->sectionSize(1) + h->sectionSize(2) + h->sectionSize(3), room);
            if (name + company <= room - date - amount) {
                // Both whole, what is left over in proportion to what they hold.
                QVERIFY2(h->sectionSize(1) >= name && h->sectionSize(2) >= company, qPrintable(at));
                const double a = double(h->sectionSize(1)) / name, b = double(h->sectionSize(2)) / company;
                QVERIFY2(std::abs(a - b) < 0.02, qPrintable(at));
            } else {
                // The name is cut only once the company is cut to its width.
                QVERIFY2(h->sectionSize(2) < company, qPrintable(at));
                QVERIFY2(h->sectionSize(1) >= name || std::abs(h->sectionSize(1) - h->sectionSize(2)) <= 1, qPrintable(at));
            }
            QVERIFY(!list.horizontalScrollBar()->isVisible());
        };
        list.resize(900, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        checkShares("shown");
        for (int c = 2; c <= 3; ++c) QVERIFY2(testsupport::showsWhole(&list, 1, c), qPrintable(row.subItem(c - 1)));
        list.resize(1200, 200);
        QCoreApplication::processEvents();
        checkShares("wider");
        // Narrower than the texts need: the text columns are cut, the date and amount never.
        list.resize(400, 200);
        QCoreApplication::processEvents();
        checkShares("narrower");
        QVERIFY(list.cellWidthPx(3, row.subItem(2)) > h->sectionSize(2));
        // Narrower still: each text column keeps its header and widest value; the list scrolls.
        list.resize(150, 200);
        QCoreApplication::processEvents();
        QCOMPARE(h->sectionSize(0), date);
        QCOMPARE(h->sectionSize(3), amount);
        QVERIFY(h->sectionSize(1) >= list.cellWidthPx(2, QStringLiteral("山田 太郎")));
        QVERIFY(h->sectionSize(2) >= h->fontMetrics().horizontalAdvance(QStringLiteral("会社名")));

        // The person drags the edge between お客様名 and 会社名: that width stays when
        // the list is made wider, and the last column takes what is left over.
        list.resize(900, 200);
        QCoreApplication::processEvents();
        const int undragged = h->sectionSize(1);
        const int edge = h->sectionViewportPosition(1) + h->sectionSize(1) - 1;
        const int y = h->height() / 2;
        QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
        QMouseEvent move(QEvent::MouseMove, QPointF(edge + 40, y), h->viewport()->mapToGlobal(QPointF(edge + 40, y)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(h->viewport(), &move);
        QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
        const int dragged = h->sectionSize(1);
        QVERIFY2(std::abs(dragged - (undragged + 40)) <= 2, qPrintable(QString("%1 %2").arg(undragged).arg(dragged)));
        const int before = h->sectionSize(2);
        list.resize(1100, 200);
        QCoreApplication::processEvents();
        QCOMPARE(h->sectionSize(1), dragged);
        QCOMPARE(h->sectionSize(2), before);
        QCOMPARE(h->sectionPosition(3) + h->sectionSize(3), list.viewport()->width());
    }

    // A long list whose widest values lie far down: once the person scrolls to them the
    // text columns share the width by what they hold, an empty column takes none; where
    // the list is too narrow for all, the narrow values stay whole and the widest are cut
    // alike, each cut cell showing its whole value as tool tip. Dates and amounts are
    // never cut.
    void listViewColumnsShareByWhatTheRowsHold_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("texts");  // お客様名, 品名, 型番, 備考 of row 2500
        const QStringList realistic{QStringLiteral("勅使河原 三郎左衛門"), QStringLiteral("液晶パネル 15.6型 フルHD"),
                                    QStringLiteral("LCD-156FHD-N01"), QString()};
        QTest::newRow("room for all, no note") << 900 << realistic;
        QTest::newRow("room for all, a note") << 1100 << (QStringList(realistic.mid(0, 3)) << QStringLiteral("至急"));
        QTest::newRow("too narrow: the widest cut") << 560 << realistic;
        QTest::newRow("narrower still") << 480 << realistic;
    }
    void listViewColumnsShareByWhatTheRowsHold() {
        QFETCH(int, width);
        QFETCH(QStringList, texts);
        ui::ListView list;
        const QStringList headers{QStringLiteral("受付日"), QStringLiteral("お客様名"), QStringLiteral("品名"),
                                  QStringLiteral("型番"), QStringLiteral("備考"), QStringLiteral("仕切")};
        for (const QString& c : headers) list.addColumn(c, 1200, c == headers.last() ? Qt::AlignRight : Qt::AlignLeft);
        list.fitColumn(1, QStringLiteral("2026/12/14(月)"));
        list.fitColumn(6, QStringLiteral("99,999,999"));
        constexpr int far = 2500;
        list.addDeferredRows(3000, [&](int first, int last) {
            for (int i = first; i <= last; ++i) {
                ui::ListItem it = list.add(QString(), QStringLiteral("2026/12/14(月)"));
                for (int c = 0; c < 4; ++c) it.setSubItem(c + 1, i == far ? texts[c] : (c == 3 ? QString() : QStringLiteral("甲")));
                it.setSubItem(5, QStringLiteral("1,000"));
            }
        });
        list.resize(width, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTest::keyClick(&list, Qt::Key_End);
        list.item(far).ensureVisible();
        QCoreApplication::processEvents();
        QHeaderView* h = list.header();
        const int room = list.viewport()->width();
        int total = 0;
        for (int c = 0; c < 6; ++c) total += h->sectionSize(c);
        QCOMPARE(total, std::max(room, total));
        QVERIFY(testsupport::showsWhole(&list, far, 1));
        QVERIFY(testsupport::showsWhole(&list, far, 6));
        QVERIFY(!list.horizontalScrollBar()->isVisible() || total > room);
        QList<int> need, got;
        for (int c = 0; c < 4; ++c) {
            need << (texts[c].isEmpty() ? 0 : list.cellWidthPx(c + 2, texts[c]));
            got << h->sectionSize(c + 1);
        }
        const int header = h->fontMetrics().horizontalAdvance(headers[4]) +
                           2 * list.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 4;
        const QString at = QString("widths %1 %2 %3 %4").arg(got[0]).arg(got[1]).arg(got[2]).arg(got[3]);
        if (texts[3].isEmpty()) QVERIFY2(got[3] <= header, qPrintable(at));  // the empty note takes nothing
        int fixedPx = h->sectionSize(0) + h->sectionSize(5), needed = 0;
        for (int c = 0; c < 4; ++c) needed += std::max(need[c], c == 3 ? std::min(got[3], header) : 0);
        if (needed <= room - fixedPx) {
            for (int c = 0; c < 4; ++c) {
                QVERIFY2(testsupport::showsWhole(&list, far, c + 2), qPrintable(at));
                QCOMPARE(testsupport::cellToolTip(&list, far, c + 2), QString());
            }
            return;
        }
        // The cut columns are equally wide, and no whole one wider than they are but for
        // the pixels their sharing left over.
        int level = INT_MAX;
        for (int c = 0; c < 3; ++c)
            if (got[c] < need[c]) level = std::min(level, got[c]);
        QVERIFY2(level > 0 && level < INT_MAX, qPrintable(at));
        for (int c = 0; c < 3; ++c) {
            if (got[c] < need[c]) {
                QVERIFY2(got[c] - level <= 3, qPrintable(at));
                QCOMPARE(testsupport::cellToolTip(&list, far, c + 2), texts[c]);
            } else {
                QVERIFY2(need[c] <= level + 3, qPrintable(at));
                QCOMPARE(testsupport::cellToolTip(&list, far, c + 2), QString());
            }
        }
    }

    // A column the design gives no width only carries values: hidden, whatever its
    // header or widest value, until it is given a width.
    void listViewColumnsOfNoWidthStayHidden_data() {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("widest");
        QTest::newRow("no header") << QString() << QString();
        QTest::newRow("header") << QStringLiteral("ﾕｰｻﾞｰ名") << QString();
        QTest::newRow("header and widest value") << QStringLiteral("会社名") << QStringLiteral("株式会社山田商事");
    }
    void listViewColumnsOfNoWidthStayHidden() {
        QFETCH(QString, heading);
        QFETCH(QString, widest);
        ui::ListView list;
        list.addColumn(heading, 0);
        list.addColumn(heading, 0);
        list.addColumn(QStringLiteral("表示名"), 2400);
        if (!widest.isEmpty()) list.fitColumn(2, widest);
        ui::ListItem row = list.add(QStringLiteral("1-0-1"), QStringLiteral("0-1"));
        row.setSubItem(1, QStringLiteral("03-1234-5678"));
        row.setSubItem(2, QStringLiteral("山田商事株式会社"));
        list.resize(300, 150);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        for (int c = 1; c <= 2; ++c) {
            QVERIFY(list.isColumnHidden(c));
            QCOMPARE(list.columnWidth(c), 0);
            QCOMPARE(list.header()->sectionSize(c - 1), 0);
        }
        QVERIFY(!list.isColumnHidden(3));
        QCOMPARE(list.columnLeft(3), 0);
        QCOMPARE(list.header()->sectionSize(2), list.viewport()->width());
        // The first row's cell under the list's left edge is the visible column's.
        QCOMPARE(list.indexAt(QPoint(5, 5)).column(), 2);
        list.setColumnWidth(2, 1500);  // given a width: shown
        QVERIFY(!list.isColumnHidden(2));
        QVERIFY(list.columnWidth(2) >= 1500 - 15);
        list.setColumnWidth(2, 0);
        QVERIFY(list.isColumnHidden(2));
        QCOMPARE(list.columnLeft(3), 0);
    }

    void listViewKeysMoveBetweenRowsOnly() {
        QWidget form;
        ui::ListView list(&form);
        QLineEdit next(&form);
        fill(list, 50);
        list.setGeometry(0, 0, 120, 200);  // narrower than its columns' headings: it scrolls sideways
        next.setGeometry(0, 210, 100, 20);
        form.resize(300, 240);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        list.setFocus();
        list.item(10).setSelected();
        QTest::keyClick(&list, Qt::Key_End);
        QCOMPARE(list.selectedItem().index(), 50);
        QTest::keyClick(&list, Qt::Key_Home);
        QCOMPARE(list.selectedItem().index(), 1);
        QTest::keyClick(&list, Qt::Key_PageDown);
        QVERIFY(list.selectedItem().index() > 2);
        const int row = list.selectedItem().index();
        QCOMPARE(list.horizontalScrollBar()->value(), 0);
        QTest::keyClick(&list, Qt::Key_Right);
        QCOMPARE(list.selectedItem().index(), row);
        QVERIFY(list.horizontalScrollBar()->value() > 0);
        QCOMPARE(list.currentIndex().column(), 0);
        QTest::keyClick(&list, Qt::Key_Left);
        QCOMPARE(list.horizontalScrollBar()->value(), 0);
        QCOMPARE(list.selectedItem().index(), row);
        // Tab leaves the list for the next control.
        QTest::keyClick(&list, Qt::Key_Tab);
        QVERIFY(next.hasFocus());
        QCOMPARE(list.selectedItem().index(), row);
    }

    void listViewDeferredRowsAreMadeWhenLookedAt() {
        ui::ListView list;
        list.addColumn(QStringLiteral("表示名"), 1500);
        list.add(QStringLiteral("k0"), QStringLiteral("先"));
        QList<QPair<int, int>> asked;
        list.addDeferredRows(5000, [&](int first, int last) {
            asked << qMakePair(first, last);
            for (int i = first; i <= last; ++i)
                if (i <= 4990) list.add(QStringLiteral("k%1").arg(i), QStringLiteral("行%1").arg(i));  // as a result ending early
        });
        QCOMPARE(list.count(), 5001);
        QVERIFY(asked.isEmpty());
        QCOMPARE(list.item(3000).text(), QStringLiteral("行3000"));  // rows are numbered in the list
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first, 3000);  // only the rows from the one looked at
        QCOMPARE(list.item(3002).text(), QStringLiteral("行3002"));
        QCOMPARE(asked.size(), 1);
        QVERIFY(list.item(4995).text().isEmpty());  // rows the fill left out stay empty
        QCOMPARE(list.item(4990).text(), QStringLiteral("行4990"));

        // Inserting and removing fill every row first and keep the order.
        list.insert(2, QStringLiteral("new"), QStringLiteral("挿入"));
        QCOMPARE(list.count(), 5002);
        QCOMPARE(list.item(1).text(), QStringLiteral("先"));
        QCOMPARE(list.item(2).text(), QStringLiteral("挿入"));
        QCOMPARE(list.item(3).text(), QStringLiteral("行2"));
        QCOMPARE(list.item(4991).text(), QStringLiteral("行4990"));
        QVERIFY(list.item(5002).text().isEmpty());
        QCOMPARE(list.findItem(QStringLiteral("k4000")).index(), 4001);
        list.remove(3);
        QCOMPARE(list.item(3).text(), QStringLiteral("行3"));
        QCOMPARE(list.findItem(QStringLiteral("k4000")).index(), 4000);
        for (int i = 1; i <= list.count(); ++i) QCOMPARE(list.item(i).index(), i);

        ui::ListItem kept = list.item(4500);
        list.clear();
        QVERIFY(kept.isNull());
        QCOMPARE(list.count(), 0);
    }

    void listViewCheckBoxesReportThePersonsTick() {
        ui::ListView list;
        fill(list, 2);
        list.setCheckBoxes(true);
        list.item(2).setChecked(true);  // by code: no event
        QSignalSpy spy(&list, &ui::ListView::itemCheck);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(list.model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.item(1).setSelected();
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Space);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<ui::ListItem>().index(), 1);
        QVERIFY(list.item(1).checked());
    }

    void treeViewNodesByIndexInOrderAdded() {
        ui::TreeView tree;
        tree.add(QStringLiteral("全顧客"), QStringLiteral("all"));
        auto kana = tree.add(QStringLiteral("かな"));
        tree.addChild(kana, QStringLiteral("ア"), QStringLiteral("a"));
        tree.addChild(2, QStringLiteral("カ"), QStringLiteral("ka"));
        tree.add(QStringLiteral("個々"));
        QCOMPARE(tree.count(), 5);
        QCOMPARE(tree.node(4).text(), QStringLiteral("カ"));
        QCOMPARE(tree.node(4).parent(), kana);
        QCOMPARE(kana.childCount(), 2);
        QCOMPARE(kana.child(1).key(), QStringLiteral("a"));
        QCOMPARE(tree.findKey(QStringLiteral("ka")).index(), 4);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, tree.add(QStringLiteral("x"), QStringLiteral("a")));
        tree.node(5).setKey(QStringLiteral("1-0-1-2024/01/01"));
        tree.node(5).setTag(QStringLiteral("山田"));
        QCOMPARE(tree.findKey(QStringLiteral("1-0-1-2024/01/01")).tag(), QStringLiteral("山田"));
        tree.remove(kana);  // with its children
        QCOMPARE(tree.count(), 2);
        QCOMPARE(tree.node(2).text(), QStringLiteral("個々"));
        QVERIFY(tree.findKey(QStringLiteral("a")).isNull());

        tree.resize(300, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QSignalSpy spy(&tree, &ui::TreeView::nodeClick);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                          tree.visualItemRect(tree.node(2).widgetItem()).center());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<ui::TreeNode>().index(), 2);
        QCOMPARE(tree.selectedNode().index(), 2);
    }

    // Enter and Space on the current node are its click; the arrows only move; the
    // menu key and Shift+F10 are the right button released on the current node, a menu
    // popped up then opening at it.
    void treeViewKeysClickTheCurrentNode() {
        ui::TreeView tree;
        tree.add(QStringLiteral("全顧客"));
        auto kana = tree.add(QStringLiteral("かな"));
        tree.addChild(kana, QStringLiteral("ア"));
        tree.add(QStringLiteral("個々"));
        tree.resize(300, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QMenu menu;
        menu.addAction(QStringLiteral("全て開く"));
        QList<int> clicked;
        connect(&tree, &ui::TreeView::nodeClick, [&](ui::TreeNode n) { clicked << n.index(); });
        QList<QPoint> ups;
        connect(&tree, &ui::TreeView::mouseUp, [&](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
            if (b == Qt::RightButton) ups << QPoint(x, y);
            ui::popupMenu(menu);
        });
        tree.setCurrentItem(tree.node(1).widgetItem());
        tree.setFocus();
        QTest::keyClick(&tree, Qt::Key_Down);
        QCOMPARE(tree.selectedNode().index(), 2);
        QCOMPARE(clicked, QList<int>{});
        QTest::keyClick(&tree, Qt::Key_Return);
        QTest::keyClick(&tree, Qt::Key_Down);
        QTest::keyClick(&tree, Qt::Key_Space);
        QCOMPARE(clicked, (QList<int>{2, 4}));
        // Space as its character alone, as a window that keeps other keys sends it on.
        QKeyEvent spaceAlone(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(&tree, &spaceAlone);
        QCOMPARE(clicked, (QList<int>{2, 4, 4}));
        QTest::keyClick(&tree, Qt::Key_Menu);
        QTest::keyClick(&tree, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(ups.size(), 2);
        const QRect node = tree.visualItemRect(tree.node(4).widgetItem());
        const QPoint inTree = tree.viewport()->mapTo(&tree, node.center());
        QCOMPARE(ups.first().y(), ui::pxToTwips(inTree.y()));
        QCOMPARE(ui::testing::popups().back().at.y(), tree.viewport()->mapToGlobal(QPoint(0, node.bottom() + 1)).y());
        QCOMPARE(clicked.size(), 3);
    }

    void toolbarButtonsCountSeparators() {
        ui::Toolbar bar;
        QCOMPARE(bar.addButton({}, QStringLiteral("修理管理へ")), 1);
        QCOMPARE(bar.addSeparator(), 2);
        QCOMPARE(bar.addButton({}, QStringLiteral("閉じる")), 3);
        QSignalSpy spy(&bar, &ui::Toolbar::buttonClick);
        bar.click(3);
        bar.click(2);
        bar.button(1)->setEnabled(false);
        bar.click(1);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 3);
        QCOMPARE(bar.button(3)->toolTip(), QStringLiteral("閉じる"));
    }

    void timerRepeatsWhileEnabledAndTestsFireIt() {
        ui::Timer t;
        int fired = 0;
        connect(&t, &ui::Timer::timer, [&] { ++fired; });
        t.setInterval(150);
        QVERIFY(!t.fireNow());  // disabled timers never fire
        t.setEnabled(true);
        QVERIFY(t.fireNow());
        QVERIFY(t.fireNow());
        QCOMPARE(fired, 2);
        // The one-shot use: the handler switches its timer off.
        connect(&t, &ui::Timer::timer, [&] { t.setEnabled(false); });
        QVERIFY(t.fireNow());
        QVERIFY(!t.fireNow());
        QCOMPARE(fired, 3);
    }

    void datePickerShowsJapaneseDateAndStoresText() {
        ui::DatePicker d;
        d.setValue(QDate(2024, 1, 15));
        QCOMPARE(d.text(), QStringLiteral("2024年01月15日 月曜日"));
        QCOMPARE(d.storedText(), QStringLiteral("2024/01/15(月)"));
        QVERIFY(d.setStoredText(QStringLiteral("2024/02/29(木)")));
        QCOMPARE(d.value(), QDate(2024, 2, 29));
        QVERIFY(!d.setStoredText(QStringLiteral("")));
        QCOMPARE(d.value(), QDate(2024, 2, 29));
        QVERIFY(!d.testAttribute(Qt::WA_InputMethodEnabled));
        QCOMPARE(ui::imeMode(&d), ui::ImeMode::Disabled);
    }

    void tabStripReportsThePreviousTab() {
        ui::TabStrip tabs;
        tabs.addPage(QStringLiteral("　顧　客　管　理　"));
        tabs.addPage(QStringLiteral("　件　名　"));
        tabs.addPage(QStringLiteral("　件名関連ファイル　"));
        QSignalSpy spy(&tabs, &ui::TabStrip::click);
        tabs.setTab(2);
        tabs.setTab(1);
        QCOMPARE(tabs.tab(), 1);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toInt(), 0);
        QCOMPARE(spy.at(1).at(0).toInt(), 2);
    }

    void scrollBarChangeFollowsTheValue() {
        ui::ScrollBar bar;
        bar.setMin(1);
        bar.setMax(10);
        bar.setSmallChange(1);
        bar.setLargeChange(3);
        QSignalSpy spy(&bar, &ui::ScrollBar::change);
        bar.setValue(4);
        bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(bar.value(), 7);
        bar.setValue(50);
        QCOMPARE(bar.value(), 10);
        QCOMPARE(spy.count(), 3);
    }

    void twips_data() {
        QTest::addColumn<double>("twips");
        QTest::addColumn<int>("px");
        QTest::newRow("one pixel") << 15.0 << 1;
        QTest::newRow("list row") << 255.0 << 17;
        QTest::newRow("rounds down") << 7.0 << 0;
        QTest::newRow("rounds up") << 8.0 << 1;
        QTest::newRow("window width") << 15240.0 << 1016;
        QTest::newRow("negative") << -30.0 << -2;
    }
    void twips() {
        QFETCH(double, twips);
        QFETCH(int, px);
        QCOMPARE(ui::twipsToPx(twips), px);
        QCOMPARE(ui::pxToTwips(px), px * 15);
    }

    void twipsRects() {
        QCOMPARE(ui::rectFromTwips(2610, 840, 12570, 7770), QRect(174, 56, 838, 518));
        QCOMPARE(ui::rectToTwips(QRect(1, 2, 3, 4)), QRect(15, 30, 45, 60));
    }

    void palette_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("0 black") << 0 << QColor(0, 0, 0);
        QTest::newRow("2 green") << 2 << QColor(0, 128, 0);
        QTest::newRow("7 white") << 7 << QColor(192, 192, 192);
        QTest::newRow("9 blue") << 9 << QColor(0, 0, 255);
        QTest::newRow("12 red") << 12 << QColor(255, 0, 0);
        QTest::newRow("14 yellow") << 14 << QColor(255, 255, 0);
        QTest::newRow("15 bright white") << 15 << QColor(255, 255, 255);
    }
    void palette() {
        QFETCH(int, number);
        QFETCH(QColor, colour);
        QCOMPARE(ui::qbColor(number), colour);
    }
};

VARLO_TEST(ControlsTest)
#include "controls_test.moc"
