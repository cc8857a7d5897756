#pragma once
// Controls: Qt widgets with the little the windows need on top.
//
// Index conventions (as the windows are written): list items, list columns, sub-items,
// tree nodes and toolbar buttons count from 1; tab pages count from 0. Positions and
// sizes given to and taken from lists are twips in the list's own coordinates, whose
// origin is the top-left corner of the header.
#include <QColor>
#include <QDate>
#include <QDateEdit>
#include <QHash>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolBar>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/form.h"

class QLineEdit;
class QTimer;

namespace ui {

// The 16-colour palette by number (0 black, 1 dark blue, 2 dark green, ... 9 blue,
// 10 green, 11 cyan, 12 red, ... 15 white). Numbers outside 0..15 give black.
QColor qbColor(int number);

// The menu key, or Shift+F10: the keys that ask a list or tree for its pop-up menu.
bool isMenuKey(int key, Qt::KeyboardModifiers modifiers);

// ============================================================================ ListView
namespace detail {
struct ListRow;
class ListModel;
// The mark of a list or tree that has the focus: a ring in the highlight colour inside
// its rows' area (as the focused push button's ring) and a dotted frame round its current
// row (`row` in viewport coordinates; empty for none), both painted on its viewport after
// the rows; nothing without the focus. Such a view repaints its viewport whole as it scrolls.
void paintFocusRing(QAbstractItemView* view);
void paintCurrentRowMark(QAbstractItemView* view, const QRect& row, bool selected);
}  // namespace detail
class ListView;

// A row of a ListView. A cheap handle: copies name the same row. After the row is
// removed (or the list cleared) the handle is detached: getters return empty values
// and setters do nothing.
class ListItem {
public:
    ListItem() = default;
    bool isNull() const;
    explicit operator bool() const { return !isNull(); }
    bool operator==(const ListItem& o) const { return row_ == o.row_; }

    int index() const;  // 1-based position in the list, 0 when detached
    QString key() const;
    void setKey(const QString& key);  // throws std::runtime_error on a key in use
    QString text() const;
    void setText(const QString& text);
    QString subItem(int i) const;  // i from 1: the text of column i + 1
    void setSubItem(int i, const QString& text);
    bool checked() const;
    void setChecked(bool on);
    QString tag() const;
    void setTag(const QString& tag);
    QColor foreColor() const;               // of the item's own text (column 1)
    void setForeColor(const QColor& c);
    QColor subItemForeColor(int i) const;
    void setSubItemForeColor(int i, const QColor& c);
    void setRowForeColor(const QColor& c);  // the item and every sub-item
    bool selected() const;
    void setSelected();  // makes it the list's selected (and current) item
    void ensureVisible();

private:
    friend class ListView;
    friend class detail::ListModel;
    explicit ListItem(std::shared_ptr<detail::ListRow> row) : row_(std::move(row)) {}
    std::shared_ptr<detail::ListRow> row_;
};

// Report-view list on a model: rows are plain data, no widget per row, and the view
// keeps nothing per row (every row is one list row high), so lists of a million rows
// fill quickly. Single selection, whole rows, no sorting, no type-ahead search. When
// the first row is added to an empty list it becomes the selected item, so a non-empty
// list always has one. A list with the focus shows it (detail::paintFocusMark).
class ListView : public QTableView {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);
    ~ListView() override;

    QHeaderView* header() const { return horizontalHeader(); }

    // Columns (ColumnHeaders), 1-based. A column is a text column unless fitColumn made
    // it a fixed one. Fixed columns (numbers, dates, codes) are as wide as their widest
    // value needs; the text columns share the width the fixed ones leave by what they
    // hold: each as wide as the widest value among the rows loaded (never narrower than
    // its header or fitted value), what is left over in proportion to that, nothing to an
    // empty column; values that do not all fit cut the widest ones first. So the list
    // shows no empty band on its right and no number is cut; a cut cell shows its whole
    // value as tool tip. The person can drag every
    // column's edge; the list then keeps the widths the person gave, the last column taking
    // any width left over. A column of width 0 is hidden, whatever its header: it only
    // carries values.
    enum class ColumnKind { Text, Fixed };
    int addColumn(const QString& text, int widthTwips, Qt::Alignment align = Qt::AlignLeft);
    void clearColumns();
    int columnCount() const;
    QString columnText(int column) const;
    void setColumnText(int column, const QString& text);
    int columnLeft(int column) const;   // twips, from the list's left edge, unscrolled
    int columnWidth(int column) const;  // twips; 0 for a hidden column
    // The column's design width (0 hides it); a fixed column stays as wide as its values need.
    void setColumnWidth(int column, int widthTwips);
    bool isColumnHidden(int column) const;
    // `widest` is the widest value the column is expected to show whole in the list's
    // font (also after the font changes; the header's text always fits). A fixed column
    // is exactly as wide as that needs; a text column at least as wide.
    void fitColumn(int column, const QString& widest, ColumnKind kind = ColumnKind::Fixed);
    // The width in pixels a cell of the column needs to show `text` whole (its check
    // box included).
    int cellWidthPx(int column, const QString& text) const;
    // True when the column, as wide as it is now, cannot show `text` whole (the cell's
    // tool tip then shows it).
    bool cellIsCut(int column, const QString& text) const;
    // The width in pixels the list needs to show every column's header and widest value
    // (loaded or fitted) whole, its frame and a vertical scroll bar included.
    int columnsWidthPx() const;

    // Rows (ListItems), 1-based.
    ListItem add(const QString& key, const QString& text);  // appends; key may be empty
    ListItem insert(int index, const QString& key, const QString& text);
    int count() const;
    ListItem item(int index) const;        // null when out of range
    ListItem findItem(const QString& key) const;  // null when no row has it
    void remove(int index);
    void remove(const ListItem& item);
    void clear();  // every row; the columns stay

    // `count` rows appended now but filled only when first needed (shown, or asked
    // for by item(), findItem(), selectedItem()...): fill(first, last) must add()
    // exactly the rows first..last (1-based), in order. A row it leaves out stays
    // empty. A long list is shown this way without making every row's texts.
    void addDeferredRows(int count, std::function<void(int first, int last)> fill);

    ListItem selectedItem() const;  // null when none
    void setSelectedItem(const ListItem& item);

    // The row under a point in list coordinates (twips, header included); null for none.
    ListItem hitTest(int xTwips, int yTwips) const;

    void setCheckBoxes(bool on);
    bool checkBoxes() const { return checkBoxes_; }
    // True while itemClick comes from a key rather than the mouse.
    bool choosingByKey() const { return choosingByKey_; }
    // Lets files be dropped on the list (filesDropped).
    void setAcceptFileDrops(bool on);

Q_SIGNALS:
    // A row chosen: pressed with the left or right button, or landed on with the keys
    // (arrows, Page Up/Down, Home, End; also the row already shown when nobody chose it).
    // A row shown selected that nobody chose yet (the first row of a filled list, a row
    // the program selected) is chosen by Space, Enter or the menu key; the first arrow in
    // a filled list where nothing was chosen chooses its first row and stays there (so
    // the only row of a list is chosen by any of these keys). Taking the focus chooses
    // nothing: the row shown stays only shown.
    void itemClick(ui::ListItem item);
    void dblClick();
    // Enter on the selected row when no key handler kept the key: a list whose double
    // click opens a row opens it here too.
    void itemEnter(ui::ListItem item);
    void itemCheck(ui::ListItem item);  // the person ticked or cleared a row's box
    void columnClick(int column);
    // The menu key and Shift+F10 come as a right click on the selected row (chosen
    // first, as a right click chooses it; on the list's top when it has no row), a menu
    // popped up meanwhile opening at that row (MenuPlace).
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int xTwips, int yTwips);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int xTwips, int yTwips);
    // Key handlers (not told the menu keys): set key to 0 to keep the key-down from the
    // list; clear text (keyPress) to swallow the character.
    void keyDown(ui::KeyArgs& key);
    void keyPress(ui::KeyArgs& key);
    void filesDropped(const QStringList& paths, int xTwips, int yTwips);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyboardSearch(const QString&) override {}
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    friend class ListItem;
    // The menu key: a right click on the selected row.
    void menuByKey();
    friend class detail::ListModel;
    QPoint toListTwips(const QPoint& viewportPx) const;
    // The row shown as selected when nobody chose it yet; null when none is selected
    // or it was chosen.
    ListItem unchosenRow() const;
    // Where the first arrow key goes while nothing is chosen: the row the list selected
    // itself when it was filled (the program's own selection counts as a choice), or,
    // with no row selected, the current or first row; null otherwise.
    ListItem firstChoice() const;
    // Selects the row and tells it chosen (itemClick, as by a key).
    void choose(const ListItem& item);
    std::weak_ptr<detail::ListRow> chosen_;        // the row itemClick last told
    std::weak_ptr<detail::ListRow> autoSelected_;  // the first row, selected as the list was filled
    void ensureSelection();
    void refitColumns();
    int columnNeedPx(int column) const;
    int heldPx(int column) const;
    void heldChanged();   // a column's widest loaded values changed
    void flushColumns();  // the columns laid out now when a layout is due
    void shareTextColumns(const std::vector<int>& text, int avail, std::vector<int>& width) const;
    void layoutColumns();
    bool relayoutPending_ = false;
    bool layingOut_ = false;      // the list itself is sizing its columns
    bool draggingHeader_ = false; // a mouse button is down on the header
    bool sizedByPerson_ = false;  // a column was dragged: the person's widths stay
    detail::ListModel* model_;
    bool checkBoxes_ = false;
    bool choosingByKey_ = false;
};

// ============================================================================ TreeView
class TreeView;

// A node of a TreeView; a handle like ListItem.
class TreeNode {
public:
    TreeNode() = default;
    bool isNull() const { return !item_ || !view_; }
    explicit operator bool() const { return !isNull(); }
    bool operator==(const TreeNode& o) const { return item_ == o.item_; }

    int index() const;  // 1-based, in the order the nodes were added
    QString text() const;
    void setText(const QString& text);
    QString key() const;
    void setKey(const QString& key);  // throws std::runtime_error on a key in use
    QString tag() const;
    void setTag(const QString& tag);
    bool expanded() const;
    void setExpanded(bool on);
    bool selected() const;
    void setSelected();
    void setIcon(const QIcon& icon);
    void setForeColor(const QColor& c);
    void setBold(bool on);
    TreeNode parent() const;
    int childCount() const;
    TreeNode child(int i) const;  // i from 1
    QTreeWidgetItem* widgetItem() const { return item_; }

private:
    friend class TreeView;
    TreeNode(TreeView* v, QTreeWidgetItem* i) : view_(v), item_(i) {}
    TreeView* view_ = nullptr;
    QTreeWidgetItem* item_ = nullptr;
};

class TreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TreeView(QWidget* parent = nullptr);

    TreeNode add(const QString& text, const QString& key = {});  // a top-level node
    TreeNode addChild(const TreeNode& parent, const QString& text, const QString& key = {});
    TreeNode addChild(int parentIndex, const QString& text, const QString& key = {});
    int count() const { return static_cast<int>(nodes_.size()); }
    TreeNode node(int index) const;          // 1-based; null when out of range
    TreeNode findKey(const QString& key) const;
    void remove(const TreeNode& node);       // with its descendants; later indexes move up
    void clear();
    TreeNode selectedNode() const;
    // The width, in twips, the tree needs to show the text of every node whole in its
    // own font, collapsed ones included (indentation, picture, frame and the vertical
    // scroll bar counted), so that the width does not change as nodes open and close.
    int textsWidthTwips() const;

Q_SIGNALS:
    // A node clicked with the mouse, or Enter or Space pressed on the current node. The
    // arrows only move: a node's click may read a whole file, too slow to run for
    // every node passed over.
    void nodeClick(ui::TreeNode node);
    // Also the menu key and Shift+F10, as a right button released on the current node
    // (a menu popped up meanwhile opening there).
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int xTwips, int yTwips);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    friend class TreeNode;
    static constexpr int KeyRole = Qt::UserRole + 1;
    static constexpr int TagRole = Qt::UserRole + 2;
    TreeNode make(QTreeWidgetItem* parent, const QString& text, const QString& key);
    std::vector<QTreeWidgetItem*> nodes_;
    QHash<QString, QTreeWidgetItem*> keys_;
};

// ============================================================================ Toolbar
// Buttons by 1-based index; a separator takes an index too.
class Toolbar : public QToolBar {
    Q_OBJECT
public:
    explicit Toolbar(QWidget* parent = nullptr);
    int addButton(const QIcon& icon, const QString& toolTip, const QString& caption = {});
    // A button with one of the program's pictures (picture()).
    int addButton(const char* pictureName, const QString& toolTip, const QString& caption = {});
    int addSeparator();
    int count() const { return static_cast<int>(buttons_.size()); }
    QAction* button(int index) const;  // null when out of range
    void click(int index);             // as the person clicking it
Q_SIGNALS:
    void buttonClick(int index);

private:
    std::vector<QAction*> buttons_;
};

// One of the program's pictures by name ("tool_close" ...), from the pictures built
// into the program (":/pictures/<name>.png", with "<name>@2x.png" for larger sizes
// when present). A name with no picture gives a null icon.
QIcon picture(const QString& name);
// Registers the pictures built into the program (safe to call more than once; picture()
// calls it).
void initPictures();

// ============================================================================ DatePicker
// Date and time boxes take typed digits as the Windows date picker does: a click or the
// focus selects the section (year, month, day, hour, minute) under the cursor, digits
// fill it, and once it is complete (four digits of a year, two of the others, or a digit
// that cannot start a longer number) the next section is selected (the last section
// keeps such a digit typed, so that a second one makes "45" or "60", refused like any
// date or time that does not exist, not a new start); Left/Right, "/" and
// ":" move between sections; Up/Down step the selected one. A separator ("/", "-", ".",
// ":") ends the section being typed; one typed right after a section its digits ended
// moves no further. A year ended after one or two digits is the year ending in them
// nearest today's (ui::today(); the earlier of two equally near): in 2026 "25/9/9" is
// 2025/09/09 and "98/1/2" 1998/01/02. A date or time typed that does not exist
// ("2026/02/30", "24:00"), or a date outside the box's range ("1000/12/14"), is shown
// as typed but never becomes the box's value: leaving the box names it in a message
// (for a date out of range, with the range and the year's four-digit form) and keeps
// the focus there until it is corrected.
void typeBySections(QDateTimeEdit* box);
// True when every date and time box under `form` holds what was typed in it; otherwise
// the first whose typed date or time does not exist is named in a message, gets the
// focus, and the result is false (a save checks this before it reads the boxes).
bool typedDatesAccepted(QWidget* form);
// The typed date or time of `box` that does not exist, as typed; empty when none.
QString typedDateRefused(const QDateTimeEdit* box);

// A date box with a calendar drop-down, showing "yyyy年MM月dd日 dddd" (Japanese weekday).
// The input method is detached from it, so typing never composes into it.
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);
    QDate value() const { return date(); }
    void setValue(const QDate& d);  // also drops a typed date that does not exist
    // "yyyy/mm/dd(aaa)", the form in which dates are stored.
    QString storedText() const;
    // Takes the first 10 characters of a stored text ("yyyy/mm/dd"); false when not a date.
    bool setStoredText(const QString& text);
};

// A time box "HH:mm" that takes typed digits like the date box; no input method.
class TimePicker : public QTimeEdit {
    Q_OBJECT
public:
    explicit TimePicker(QWidget* parent = nullptr);
};

// ============================================================================ TabStrip
// Tab pages with captions; tab() counts from 0. click(previous) follows every change of
// page, by the person or by setTab().
class TabStrip : public QTabWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);
    QWidget* addPage(const QString& caption);  // returns the page to put controls on
    int tab() const { return currentIndex(); }
    void setTab(int index) { setCurrentIndex(index); }
Q_SIGNALS:
    void click(int previousTab);

private:
    int previous_ = -1;
};

// ============================================================================ ScrollBar
// Min/Max/Value/SmallChange/LargeChange; change() fires when the value settles (after a
// click, a key, a setValue, or the end of a thumb drag), not during a drag.
class ScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ScrollBar(Qt::Orientation o = Qt::Horizontal, QWidget* parent = nullptr);
    int min() const { return minimum(); }
    void setMin(int v) { setMinimum(v); }
    int max() const { return maximum(); }
    void setMax(int v) { setMaximum(v); }
    int smallChange() const { return singleStep(); }
    void setSmallChange(int v) { setSingleStep(v); }
    int largeChange() const { return pageStep(); }
    void setLargeChange(int v) { setPageStep(v); }
Q_SIGNALS:
    void change();
};

// ============================================================================ TextBox
// A one-line text box (QLineEdit, and the box of an editable drop-down) keeps its text
// on one line: a line break pasted, dropped, committed by the input method or put in by
// the program becomes one space (CR LF one space, like a lone CR or LF, a vertical tab,
// a form feed, NEL and the Unicode line and paragraph separators). Every one-line box
// of the program's forms gets this when it is first shown, except the boxes of date
// and time pickers, which read their own text; a box that was given a value before it
// was shown has that value put on one line then, so that what a save stores is what
// the person sees (the box shows a line break as a space). Multi-line boxes keep their
// line breaks. A validator the box has already is asked after the line breaks are gone.
QString oneLine(const QString& text);
void keepOnOneLine(QLineEdit* box);

// The most characters a text box takes, counted as core::characterCount counts them (a
// column's length): for a one-line box, the box of an editable drop-down (give either)
// and a multi-line box; 0 takes it away. Typing past it is refused silently. A paste
// (Ctrl+V, Shift+Insert, the box's menu, the middle button), a drop, or a text the input
// method commits, that is longer than the room left puts in the part that fits, never
// half of a character nor part of what is seen as one, and a message tells how many
// characters were left out and how many the box takes: the person's own text stays, and
// Ctrl+Z takes the paste back. A half of a pair standing alone in such a text comes in
// as U+FFFD. A one-line box of a form without a limit of its own takes 32,767 characters.
void setCharacterLimit(QWidget* box, int characters);
int characterLimit(const QWidget* box);  // 0 when none was set
// Puts text at the cursor of a one-line or multi-line box as typing does: refused
// silently when it does not fit the box's limit.
void typeText(QWidget* box, const QString& text);
// A character that cannot be seen, as a message names it for a person: "タブ", "改行"
// (a line break of any kind), and "制御文字" for the rare others, never by its code.
QString characterName(QChar c);
namespace detail {
// Makes every one-line box that is shown from now on keep its text on one line (forms
// call it once).
void keepEveryBoxOnOneLine();
}  // namespace detail

// ============================================================================ Timer
// Fires timer() every interval milliseconds while enabled; enabling (again) or changing
// the interval starts the count anew. A handler that wants one firing disables the timer.
// While testing (testing.h) the clock never fires it: tests call fireNow().
class Timer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled)
public:
    explicit Timer(QObject* parent = nullptr);
    int interval() const { return interval_; }
    void setInterval(int ms);
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Runs timer() now if the timer is enabled; returns whether it ran.
    bool fireNow();
Q_SIGNALS:
    void timer();

private:
    void restart();
    QTimer* clock_;
    int interval_ = 0;
    bool enabled_ = false;
};

}  // namespace ui
