#pragma once
// What the settings forms of both sides share: the heading bar of a page, the
// Enter chain of the display page, the print margin boxes with their spin bars,
// and the two order tabs (free items, saved searches) on which rows are listed,
// put into a new order and given their new 順位.
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/connection.h"
#include "platform/ui/controls.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace common {

// The white-on-blue bar that repeats a page's caption at its top.
QLabel* settingsHeading(QWidget* page, const QString& caption);

// "0" .. "31", the items of the day-count lists.
QStringList dayCountItems();

// A drop-down list of the display page: the input method is switched off on entry.
void settingsCombo(QComboBox* combo, const QStringList& items);
// Enter in each control of `chain` but the last is swallowed and moves the focus
// to the next one (the last is the page's apply button: focus only, no click).
void enterChain(const QList<QWidget*>& chain);

// A margin box with its spin bar: 0 to 2000 in steps of 10; a change of the spin
// bar (by the person or by code) writes its value into the box. The box takes
// only the digits and Backspace; every other character, Enter included, is
// swallowed. Typing does not move the spin bar.
void marginBox(QLineEdit* box, ui::ScrollBar* spin);
// Shows a stored margin: the box gets the number, then the spin bar the box's
// number (its change writes the same number back).
void showMargin(QLineEdit* box, ui::ScrollBar* spin, qint32 value);

// Which rows an order tab lists and how it writes their new 順位.
struct OrderTabSpec {
    QString listSql;                 // every row, in listing order
    QStringList keyFields;           // joined by "-" into the item key; the last is 更新日時
    QString textField;               // the item's text
    QStringList subFields;           // the editable list's sub-items 1..n
    int positionSubItem = 1;         // where the order list shows "表示順位"
    // The row whose 順位 is written, from the item's key parts.
    std::function<QString(const QStringList& parts)> rowSql;
};

// One order tab: an editable list of every row not yet placed, an order list of
// the rows placed so far (numbered 1, 2, 3 ... in list order) and the buttons
// "→", "←" and "この順位に適用する".
class OrderTab {
public:
    OrderTab(ui::ListView* editable, ui::ListView* order, QPushButton* toOrder, QPushButton* back,
             QPushButton* apply, OrderTabSpec tabDef);

    // Every row back into the editable list, the order list emptied. A failure is
    // reported (the error's description) and the rows read before it stay listed.
    void list(db::Connection& cn);
    // A row of the editable list was clicked: "→" becomes usable.
    void itemClick();
    // "→": the selected row of the editable list to the end of the order list.
    void moveToOrder();
    // "←": the selected row of the order list back to the end of the editable list;
    // the rows placed after it move up by one.
    void moveBack();
    // Writes 順位 := "表示順位" for each row of the order list, first to last, and
    // nothing else (no stamp, no update check). Stops at the first row that cannot
    // be read or written (reported); the rows before it keep their new 順位.
    bool saveOrder(db::Connection& cn);
    // After an editor saved or deleted a row: the lists were refilled, both move
    // buttons are disabled; the apply button keeps its state.
    void editorWrote();
    // Every row listed, in both lists (a new row's 順位 is this plus 1).
    int itemCount() const;
    // The position column of the order list, 1-based sub-item.
    int positionSubItem() const { return tabDef_.positionSubItem; }

private:
    ui::ListView* editable_;
    ui::ListView* order_;
    QPushButton* toOrder_;
    QPushButton* back_;
    QPushButton* apply_;
    OrderTabSpec tabDef_;
};

// ---- the pages both settings forms lay out alike

// A button of a settings form that Enter in another control never clicks.
QPushButton* settingsButton(QWidget* parent, const QString& name, const QString& caption);

// The captions and control names of an order page.
struct OrderPageLayout {
    QString caption;  // the tab's caption, repeated in the heading bar
    QString intro;    // the line above the two lists
    QString editableName, orderName;
    QStringList editableColumns, orderColumns;
    QString addName, addCaption;  // "項目名を追加する" / "検索名を追加する"
    QString toOrderName, backName, applyName;
};
struct OrderPageWidgets {
    ui::ListView* editable;
    ui::ListView* order;
    QPushButton* add;
    QPushButton* toOrder;  // "→"
    QPushButton* back;     // "←"
    QPushButton* apply;    // "この順位に適用する"
};
// Lays out an order page: heading, intro line, the editable list ("編集可能リスト",
// "←ダブルクリックで編集") and the order list ("順位決定リスト") with the arrows
// between them, the add button under the one and the apply button under the other.
OrderPageWidgets buildOrderPage(QWidget* page, const OrderPageLayout& layout);

// The order tab of the free items (every row of 自由項目名 by 順位) and of the saved
// searches (by 識別ID, then 順位, the position in sub-item 2); `rowSql` selects the
// row whose 順位 is written.
OrderTabSpec freeItemOrderSpec(std::function<QString(const QStringList& parts)> rowSql);
OrderTabSpec savedSearchOrderSpec(std::function<QString(const QStringList& parts)> rowSql);

struct MarginPageWidgets {
    QLineEdit *Text2, *Text3, *Text5, *Text4;                // top, left, right, bottom
    ui::ScrollBar *VScroll1, *HScroll1, *HScroll2, *VScroll2;  // their spin bars
    QPushButton* Command6;                                   // "適用する"
};
// Lays out the page "印字余白": the four margin boxes with their spin bars around a
// sheet that carries the printer notice, and the apply button.
MarginPageWidgets buildMarginPage(QWidget* page);

}  // namespace common
