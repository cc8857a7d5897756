#pragma once
// The data tables that the tests of both main windows run alike: each side's test
// runs every row of a table on its own window, with its own names and checks.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <QtTest>
#include <functional>

#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/testing.h"
#include "platform/ui/valuelabel.h"

namespace testsupport {

// The arrow keys on a paged list: fifteen rows in a list six rows high (pages 1 to
// 3, the last with three rows), the row `row` of page `page` selected, then `key`
// with `modifiers`; the page and row selected afterwards.
inline void pagingKeysData() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expPage");
    QTest::addColumn<int>("expRow");
    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    QTest::newRow("down leaves page 1") << 1 << 6 << int(Qt::Key_Down) << none << 2 << 1;
    QTest::newRow("up leaves page 2") << 2 << 1 << int(Qt::Key_Up) << none << 1 << 6;
    QTest::newRow("down within page") << 1 << 2 << int(Qt::Key_Down) << none << 1 << 3;
    QTest::newRow("shift down to the short page") << 2 << 5 << int(Qt::Key_Down) << shift << 3 << 3;
    QTest::newRow("shift up keeps the row") << 2 << 4 << int(Qt::Key_Up) << shift << 1 << 4;
    QTest::newRow("down on the last row") << 3 << 3 << int(Qt::Key_Down) << none << 3 << 3;
    QTest::newRow("up on the first row") << 1 << 1 << int(Qt::Key_Up) << none << 1 << 1;
    QTest::newRow("shift up on page 1") << 1 << 3 << int(Qt::Key_Up) << shift << 1 << 3;
    QTest::newRow("ctrl down as down") << 1 << 6 << int(Qt::Key_Down) << ctrl << 2 << 1;
    QTest::newRow("right is swallowed") << 1 << 2 << int(Qt::Key_Right) << none << 1 << 2;
    QTest::newRow("page down moves nothing") << 1 << 2 << int(Qt::Key_PageDown) << none << 1 << 2;
}

// Where an information window opens: at the place saved in the settings row (left,
// top in twips; 0, 0 is none saved), or with none over the list it is opened from.
inline void infoWindowPlaceData() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::newRow("no place saved") << 0 << 0;
    QTest::newRow("saved place") << 3000 << 1800;
}

// A window's frame placed over `list`: it starts below the list's column headers and
// covers none of the band title bars `bands`.
inline void checkClearOf(const QRect& frame, QWidget* list, const QList<QWidget*>& bands) {
    auto* view = qobject_cast<QAbstractScrollArea*>(list);
    const int rowsTop = view ? view->viewport()->mapToGlobal(QPoint(0, 0)).y() : list->mapToGlobal(QPoint(0, 0)).y();
    QVERIFY2(frame.top() >= rowsTop, qPrintable(QString("window top %1, rows top %2").arg(frame.top()).arg(rowsTop)));
    for (QWidget* band : bands) {
        const QRect r(band->mapToGlobal(QPoint(0, 0)), band->size());
        QVERIFY2(!frame.intersects(r), qPrintable(QString("window %1,%2 %3x%4 over the band title at %5,%6 %7x%8")
                                                      .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                                                      .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
    }
}

// The information window `info` opened from `list` of the main window `main`, whose
// toolbar is `toolbar`, with the saved place left, top (twips): with none saved it lies
// whole on the screen, below the toolbar, over the list's rows, clear of the title bars
// of the list's band and the next one (`bands`); else at the saved place.
inline void checkInfoWindowPlace(QWidget* info, QWidget* main, QWidget* toolbar, QWidget* list, int left, int top,
                                 const QList<QWidget*>& bands = {}) {
    const QRect frame = info->frameGeometry();
    if (left != 0 || top != 0) {
        QCOMPARE(info->pos(), QPoint(left / 15, top / 15));
        return;
    }
    const QRect screen = info->screen()->availableGeometry();
    QVERIFY2(screen.contains(frame), qPrintable(QString("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    const int toolbarBottom = toolbar->mapToGlobal(QPoint(0, toolbar->height())).y();
    QVERIFY2(frame.top() >= toolbarBottom, qPrintable(QString("window top %1, toolbar bottom %2").arg(frame.top()).arg(toolbarBottom)));
    const QRect listRect(list->mapToGlobal(QPoint(0, 0)), list->size());
    QVERIFY(frame.intersects(listRect));
    QVERIFY(main->frameGeometry().contains(frame.topLeft()));
    checkClearOf(frame, list, bands);
}

// The screens and lists an information window is opened from with the widest values:
// the screen's size and the list (0 the side's first list, 1 its second).
inline void infoWindowScreensData(const QString& first, const QString& second) {
    QTest::addColumn<QSize>("screenSize");
    QTest::addColumn<int>("list");
    for (const QSize size : {QSize(1024, 768), QSize(1280, 800), QSize(1600, 1000)})
        for (int list : {0, 1})
            QTest::addRow("%dx%d %s", size.width(), size.height(), qPrintable(list == 0 ? first : second))
                << size << list;
}

// Every value label the window shows on its current page shows its whole text (no "…",
// the height of all its lines) and lies whole inside every view it is in, or where a
// view cuts it, inside what that view's scroll bars reach. `what` names the page.
inline void checkValuesWholeOrReachable(QWidget* window, const QString& what) {
    const auto values = window->findChildren<ui::ValueLabel*>();
    int seen = 0;
    for (ui::ValueLabel* v : values) {
        if (!v->isVisibleTo(window) || v->text().isEmpty()) continue;
        ++seen;
        const QString name = what + " " + v->objectName() + " 「" + v->text().left(20) + "」";
        QVERIFY2(!v->isElided(), qPrintable(name + QString(" cut: %1x%2").arg(v->width()).arg(v->height())));
        QVERIFY2(v->contentsRect().height() >= v->fontMetrics().height(),
                 qPrintable(name + QString(" %1 px high").arg(v->height())));
        // No line begins with a half-width sound mark or a combining mark.
        const QStringList lines = v->lines();
        for (int i = 1; i < lines.size(); ++i) {
            const char32_t first = lines[i].toUcs4().value(0);
            QVERIFY2(first != 0xFF9E && first != 0xFF9F && !QChar::isMark(first),
                     qPrintable(name + QString(" line %1 「%2」 begins with a mark").arg(i + 1).arg(lines[i])));
        }
        // Up through its parents: what each shows of it, or reaches by scrolling.
        QRect r = v->rect();
        const QWidget* w = v;
        while (w != window) {
            const QWidget* parent = w->parentWidget();
            QVERIFY(parent);
            r.translate(w->pos());
            const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
            if (area && area->viewport() == parent) {
                // Inside a view: where it reaches beyond, its scroll bar must reach it.
                const QRect shown = parent->rect();
                const QRect content = area->viewport()->childrenRect().united(shown);
                QVERIFY2(content.contains(r), qPrintable(name + " outside its view's content"));
                if (r.bottom() > shown.bottom() || r.top() < shown.top()) {
                    const QScrollBar* bar = area->verticalScrollBar();
                    QVERIFY2(bar->isVisibleTo(area) && bar->maximum() - bar->minimum() >= content.height() - shown.height(),
                             qPrintable(name + QString(" cut by its view (%1..%2 of %3..%4), no scroll bar reaching it")
                                                   .arg(r.top()).arg(r.bottom()).arg(shown.top()).arg(shown.bottom())));
                }
                if (r.right() > shown.right() || r.left() < shown.left()) {
                    const QScrollBar* bar = area->horizontalScrollBar();
                    QVERIFY2(bar->isVisibleTo(area) && bar->maximum() - bar->minimum() >= content.width() - shown.width(),
                             qPrintable(name + " cut sideways by its view, no scroll bar reaching it"));
                }
                // What shows of it is the view.
                r = QRect(area->viewport()->pos(), area->viewport()->size());
                w = area;
                continue;
            }
            QVERIFY2(parent->rect().contains(r),
                     qPrintable(name + QString(" cut by %1: %2,%3 %4x%5 in %6x%7")
                                           .arg(parent->objectName().isEmpty() ? parent->metaObject()->className()
                                                                               : parent->objectName())
                                           .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                                           .arg(parent->width()).arg(parent->height())));
            w = parent;
        }
    }
    QVERIFY2(seen > 0, qPrintable(what + ": no value on show"));
}

// The page of the tab on show fits the window's width: the page is as wide as what its
// box shows of it (no sideways scroll bar), that box lies whole inside the window, and
// every control on the page (values, captions, buttons, lists) lies inside that width,
// so that nothing of it is reached only by scrolling sideways. `what` names the page.
inline void checkPageFitsWidth(QWidget* window, QTabWidget* tabs, const QString& what) {
    QWidget* tab = tabs->currentWidget();
    QVERIFY(tab);
    QAbstractScrollArea* box = nullptr;
    for (auto* area : tab->findChildren<QAbstractScrollArea*>())
        if (area->objectName().startsWith(QLatin1String("PageScroll"))) box = area;
    QVERIFY2(box, qPrintable(what + ": no page box"));
    QWidget* view = box->viewport();
    QWidget* page = view->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(page);
    const QString size = QString(" (page %1 px, shown %2 px, window %3 px)").arg(page->width()).arg(view->width()).arg(window->width());
    QVERIFY2(!box->horizontalScrollBar()->isVisibleTo(box), qPrintable(what + ": the page scrolls sideways" + size));
    QCOMPARE(page->width(), view->width());
    const QRect shown(view->mapTo(window, QPoint(0, 0)), view->size());
    QVERIFY2(window->rect().contains(shown), qPrintable(what + ": the page's box reaches beyond the window" + size));
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page) || qobject_cast<QScrollBar*>(w)) continue;
        // A control inside another's box (a note's label, a list's own parts) is that box's.
        bool inBox = false;
        for (QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(p)) inBox = true;
        if (inBox) continue;
        const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
        QVERIFY2(r.left() >= 0 && r.right() < page->width(),
                 qPrintable(QString("%1: %2 「%3」 at x %4..%5 beyond the page's %6 px")
                                .arg(what, w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName())
                                .arg(w->property("text").toString().left(20))
                                .arg(r.left()).arg(r.right()).arg(page->width())));
    }
}

// Clicks through the tabs of an information window (its tab strip `tabs`) as a person
// does, the first again last; on each, after `onTab`, the window lies whole on `screen`,
// clear of the band titles `bands` around `list`, its page fits the window's width, and
// on the pages other than the linked files' every value shows whole or is scrolled to.
inline void checkEveryTab(QWidget* info, QTabWidget* tabs, QScreen* screen, QWidget* list,
                          const QList<QWidget*>& bands, const std::function<void(int)>& onTab = {}) {
    for (int tab : {0, 1, 2, 0}) {
        const QString what = QString("tab %1").arg(tab);
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
        QCOMPARE(tabs->currentIndex(), tab);
        if (onTab) onTab(tab);
        QCoreApplication::processEvents();
        info->grab();
        QVERIFY2(screen->availableGeometry().contains(info->frameGeometry()), qPrintable(what));
        checkClearOf(info->frameGeometry(), list, bands);
        if (QTest::currentTestFailed()) return;
        checkPageFitsWidth(info, tabs, what);
        if (QTest::currentTestFailed()) return;
        if (tab != 2) checkValuesWholeOrReachable(info, what);
        if (QTest::currentTestFailed()) return;
    }
}

// The row of the whole list shown at `row` of `page`.
inline int pagedRow(int page, int row) { return (page - 1) * 6 + row; }

// A print mark ticked on the listed row `id` of `table` (its ID column
// `idColumn`) after another user left the row as it was, changed it (the person
// then overwrites or declines) or deleted it. `stored`: the mark column afterwards
// as a number, `kept` when the declined mark stays as it was, `gone` when the row
// was deleted; `ticked`: the box afterwards.
inline void printMarkData(const QString& table, const QString& idColumn, int id, int kept, int gone) {
    QTest::addColumn<QString>("otherUser");  // what another user did first
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("ticked");
    const QString row = " WHERE " + idColumn + " = " + QString::number(id);
    const QString changed = "UPDATE " + table + " SET 更新日時 = #2024/05/05 05:05:05#" + row;
    QTest::newRow("unchanged") << "" << QList<int>{} << 1 << true;
    QTest::newRow("changed, overwrite") << changed << QList<int>{ui::Yes} << 1 << true;
    QTest::newRow("changed, declined") << changed << QList<int>{ui::No} << kept << false;
    QTest::newRow("deleted") << "DELETE FROM " + table + row << QList<int>{} << gone << false;
}

// A search whose Like pattern is malformed: in the first text of search area 1, in
// the second text (condition 1) of `secondArea` after `firstText`, and in the log
// search (area 5); or whose text holds a control character (pasted: a NUL in each
// area, a tab, a DEL, a NUL in the second text). The one message shown says `says`;
// the dialog stays open and the lists are as they were. A character is named as a
// person names it (タブ, and 制御文字 for the others), never by its code.
inline QString controlCharacterMessage(const QString& name) {
    return QStringLiteral("検索する文字に使えない文字（%1）が含まれています。取り除いてから検索して下さい。").arg(name);
}
inline void malformedPatternData(int secondArea, const QString& firstText) {
    QTest::addColumn<int>("area");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<int>("condition");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<QString>("says");
    const QString like = QStringLiteral("検索する文字の [ ] の使い方が正しくありません。"
                                        "[ ] を取り除くか、[ と ] を組にしてから検索して下さい。");
    QTest::newRow("lone [") << 1 << "[" << 0 << "" << like;
    QTest::newRow("second text") << secondArea << firstText << 1 << "a[b" << like;
    QTest::newRow("logs") << 5 << "[!" << 0 << "" << like;
    const QString nul(QChar(0));
    for (int area = 1; area <= 5; ++area)
        QTest::addRow("NUL in area %d", area) << area << firstText + nul << 0 << "" << controlCharacterMessage("制御文字");
    QTest::newRow("tab") << 1 << "a\tb" << 0 << "" << controlCharacterMessage("タブ");
    QTest::newRow("DEL") << 5 << "\x7f" << 0 << "" << controlCharacterMessage("制御文字");
    QTest::newRow("NUL in the second text") << secondArea << firstText << 2 << nul + "x" << controlCharacterMessage("制御文字");
}

// Escape on an editor: with nothing changed it closes at once; after a change it
// asks first (はい／いいえ, いいえ the default, also when the box is closed without
// an answer), いいえ keeps the editor with what was typed, はい closes it. Nothing is
// stored either way. `answer` 0: none scripted.
inline void escapeOnEditorData() {
    QTest::addColumn<bool>("change");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("unchanged") << false << 0 << true;
    QTest::newRow("changed, いいえ") << true << int(ui::No) << false;
    QTest::newRow("changed, はい") << true << int(ui::Yes) << true;
    QTest::newRow("changed, the default") << true << 0 << false;
}
// The index tree worked from the keyboard: the tree focused on a node, Down to the node
// the side names, then `key` (0: none). Enter and Space do what a click on that node
// does (`lists`: the list shows that node's rows); the arrows alone only move.
inline void treeKeysData() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("lists");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
    QTest::newRow("the arrow alone") << 0 << int(Qt::NoModifier) << false;
}

// The keys that open a list's pop-up menu from the keyboard.
inline void menuKeysData() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
}

inline QString closeUnsavedQuestion() { return QStringLiteral("入力した内容を保存せずに閉じますか？"); }
inline int closeUnsavedStyle() { return ui::YesNo + ui::Question + ui::DefaultButton2; }

// How a person closes an editor after typing into it: Escape and はい to the question,
// its 閉じる button, or a save by Enter on 追加.
enum EditorClose { CloseByEscapeYes = 0, CloseByButton, CloseBySave };
inline void editorCloseData() {
    QTest::addColumn<int>("way");
    QTest::newRow("Escape, はい") << int(CloseByEscapeYes);
    QTest::newRow("閉じる") << int(CloseByButton);
    QTest::newRow("save by Enter on 追加") << int(CloseBySave);
}
// Closes the editor whose buttons are `close` and `save` the way `way`, with the
// focus in one of its fields.
inline void closeEditor(int way, QAbstractButton* close, QAbstractButton* save) {
    switch (way) {
    case CloseByEscapeYes:
        ui::testing::setNextAnswers({ui::Yes});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        break;
    case CloseByButton:
        QTest::mouseClick(close, Qt::LeftButton);
        break;
    default:
        save->setFocus(Qt::TabFocusReason);
        QTest::keyClick(save, Qt::Key_Return);
        break;
    }
}

// A form open on a side's file when the file's main window is closed (a close event,
// as the title bar's × sends) or another file of the side is opened in its place: each
// form closes as its own 閉じる does first. A form that asks before it drops typed input
// (an editor, 設定) asks, and いいえ keeps it, its window and its file; the others close
// without a word. Rows, for each form (its name, and whether it asks): nothing typed,
// typed and dropped, typed and kept.
struct FormOnFile {
    QString name;
    bool asks;
};
inline void formOnFileData(const QList<FormOnFile>& forms) {
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closes");
    for (const FormOnFile& f : forms) {
        const QByteArray name = f.name.toUtf8();
        QTest::addRow("%s, nothing typed", name.constData()) << f.name << false << 0 << false << true;
        if (f.asks) {
            QTest::addRow("%s, typed, dropped", name.constData()) << f.name << true << int(ui::Yes) << true << true;
            QTest::addRow("%s, typed, kept", name.constData()) << f.name << true << int(ui::No) << true << false;
        } else {
            QTest::addRow("%s, typed", name.constData()) << f.name << true << 0 << false << true;
        }
    }
}
// The information window `info` closed by its title bar's × while `form`, opened from it
// on the main window `window`, is open; `type` is what the person typed into it (run
// when the row says typed). The row's answer is queued for the question. The form closes
// first, asking when input was typed, then the information window, and the main window
// is usable again; when the person keeps the input, both stay.
inline void closeInformationWindowOverForm(ui::Form& info, QWidget& window, const QPointer<ui::Form>& form,
                                           const std::function<void()>& type) {
    QFETCH(bool, typed);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closes);
    QVERIFY(form && form->isVisible());
    QCOMPARE(form->owner(), static_cast<QWidget*>(&info));
    QVERIFY(!info.isEnabled() && !window.isEnabled());
    if (typed) type();
    ui::testing::reset();
    if (answer != 0) ui::testing::setNextAnswers({answer});
    QPointer<ui::Form> infoLeft(&info);
    info.close();
    QStringList prompts;
    for (const auto& m : ui::testing::messages()) prompts << m.prompt;
    QCOMPARE(prompts, asked ? QStringList{QStringLiteral("入力した内容を保存せずに閉じますか？")} : QStringList());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(bool(form), !closes);
    QCOMPARE(bool(infoLeft && infoLeft->isLoaded()), !closes);
    QVERIFY(window.isVisible());
    QCOMPARE(window.isEnabled(), closes);
}

// One row per form name.
inline void formNameData(const QStringList& forms) {
    QTest::addColumn<QString>("form");
    for (const QString& f : forms) QTest::newRow(f.toUtf8().constData()) << f;
}

// What a data file holds in `tables`, read on a connection of its own: one line per
// row, every column.
inline QStringList fileRows(const QString& path, const QStringList& tables) {
    QStringList out;
    db::Connection cn;
    cn.open(path, core::databasePassword());
    for (const QString& t : tables) {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM ") + t, cn);
        for (; !rs.eof(); rs.moveNext()) {
            QStringList row{t};
            for (int i = 0; i < rs.fieldCount(); ++i) row << rs.fieldText(i);
            out << row.join(QLatin1Char('|'));
        }
        rs.close();
    }
    cn.close();
    return out;
}

}  // namespace testsupport
