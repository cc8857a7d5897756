#pragma once
// The floating information window of both sides (a customer, a repair): one form
// that each side configures with its fields and tabs. It has three tabs, the first
// two the side's own (their pages filled by the side), the third the record's
// linked files; a free-item list the side places on a page; the pop-up menu over
// its value fields (copy one field to the clipboard, save the window's position);
// its keys (any key without Shift, Ctrl or Alt closes the window; F6 opens the
// side's search dialog) and the stepping through the main window's list from the
// window's tab strip. The window can be resized; its values take further lines
// where they may, and a page taller or wider than the window scrolls to them.
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <array>
#include <functional>
#include <limits>

#include "common/freeitems.h"
#include "common/linkedfiles.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/valuelabel.h"

class QAction;
class QMenu;
class QScreen;

namespace common {

class PagedList;

struct FieldCopyConfig {
    QString menuName;  // the menu's object name (KyakuJohoCopy, CareJohoCopy)
    QString copyName;  // the copy item's object name (KyakuCopy, CareCopy)
    QString copyCaption;  // its caption until the first showing
    // Stores the window's left and top edges (twips) in the settings row and in memory.
    std::function<bool(double left, double top)> savePosition;
};

// The field menu of an information window: a right press on value label i shows
// the item caption(i) & " の内容をコピー" and "位置保存".
class FieldCopyMenu : public QObject {
    Q_OBJECT
public:
    FieldCopyMenu(QWidget* window, FieldCopyConfig config);

    // Value label `value` is field `index`; its name on the menu comes from `caption`.
    void attach(int index, QLabel* value, QLabel* caption);

    QMenu* menu;
    QAction* copy;  // "... の内容をコピー"
    QAction* ichi;  // "位置保存"
    int JohoCopyIndex = -1;

    // A right press on field `index` (other buttons do nothing).
    void mouseDown(int index, Qt::MouseButton button);
    void copy_Click();
    void ichi_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* window_;
    FieldCopyConfig cfg_;
    QList<QLabel*> values_, captions_;
};

// The window's key preview: a key without Shift, Ctrl and Alt unloads the window;
// F6 then opens the search dialog (also with a modifier, the window staying open).
// The key is kept from the control when the window closed.
void infoWindowKeyDown(ui::Form& window, ui::KeyArgs& key, const std::function<void()>& openSearch);

// Up or Down with a modifier on the window's tab strip: steps the main window's
// list as its own arrow keys do, without the list's own follow-up (detail timers).
// True when the window must follow the new selection (also when nothing moved);
// false when the key is no step (another key, an empty list, Shift alone on a list
// shown whole).
bool infoWindowStep(PagedList* list, const ui::KeyArgs& key);

// What a side gives its information window.
struct InfoWindowConfig {
    FieldCopyConfig copy;
    // The free items (ListView4) and the linked files (ListView6): the side's tables
    // and SQL; the question before a removal, the title and the buttons are the
    // window's own.
    FreeItemListConfig items;
    LinkedFilesConfig files;
    // The side's main window: disabled with this one while a removal asks.
    std::function<QWidget*()> mainWindow;
    // The program's OK/キャンセル question; true after OK.
    std::function<bool(const QString& text)> ask;
    // F6: the side's search dialog.
    std::function<void()> openSearch;
};

class InfoWindow : public ui::Form {
    Q_OBJECT
public:
    // How a value gives way when the window is short of width: the label's fits
    // (ValueLabel), and Note: as many lines as it has, in a box of a few lines at most
    // that scrolls for the rest.
    enum Kind { Cut, Whole, Lines, Wrap, Separators, Note };

    ~InfoWindow() override;

    // The record on show: its update ID, origin ID and ID joined by "-".
    QString Tag;

    ui::TabStrip* SSTab1;
    std::array<QLabel*, 3> Tab2{};     // each page's heading
    std::array<QWidget*, 3> pages{};  // the pages' bodies, below their headings
    ui::ListView* ListView4;           // the free items, placed by the side

    // tab 2: linked files
    QLabel* Label29;  // the record's title over its files
    QLabel* Label5;   // the hint
    ui::ListView* ListView6;
    QPushButton* Command4;  // 追加
    QPushButton* Command5;  // 削除

    FieldCopyMenu* fieldMenu() const { return fieldMenu_; }
    FreeItemList* freeItems() const { return freeItems_; }
    LinkedFiles* linkedFiles() const { return files_; }

    virtual void SSTab1_Click(int previousTab) = 0;
    virtual void SSTab1_KeyDown(ui::KeyArgs& key) = 0;

    // Places the window for its showing: at its saved place (twips), or, with none saved
    // (0, 0), over the right end of the list it is opened from, whole on the screen and
    // clear of the main window's title bar and toolbar, and no lower than the title of
    // the band below the list, also when it grows later.
    void placeAt(double leftTwips, double topTwips, const QWidget* list);

    // A label's text with the same text as tool tip (a heading that may be cut).
    static void heading(QLabel* label, const QString& text);
    // The windows' type: the design's proportional Gothic at a size and weight.
    static QFont fieldFont(double points, bool bold);

protected:
    // captions: the tabs; titles: the headings over their pages; colours: the pages'
    // backgrounds (invalid: the window's own).
    InfoWindow(const std::array<QString, 3>& captions, const std::array<QString, 3>& titles,
               const std::array<QColor, 3>& colours = {});

    // A value label of field `index` (the menu copies it) with its caption label.
    // widest: the widest value expected, which the window makes room for.
    ui::ValueLabel* field(int index, const QString& caption, QWidget* on, const QFont& captionFont,
                          const QFont& valueFont, const QString& widest, Kind kind = Cut);
    QLabel* fieldCaption(int index) const { return captions_.value(index); }
    ui::ValueLabel* fieldValue(int index) const { return values_.value(index); }
    // What the page's layout holds for field `index`: its label, or a note's box.
    QWidget* fieldCell(int index) const;

    // After the side built its pages: the menu, the free items, the linked files, the
    // handlers, and a size that shows the widest values (the design's size at least,
    // the screen's at most).
    void finish(InfoWindowConfig config, QSize designSize);

    void Form_KeyDown(ui::KeyArgs& key) override;

public:
    // After the side put a record's values in: the window grows to show them, up to the
    // room its screen has and, placed over a list, no lower than the band below it
    // (never narrower or lower while on show, so that it keeps still while the person
    // steps through the list), and stays whole on the screen. Short of width, the values
    // that may take further lines give way first; what it cannot show, its page scrolls to.
    void fitValues();

private:
    QSize room() const;
    QScreen* onScreen() const;
    void buildFilesPage();
    FieldCopyMenu* fieldMenu_ = nullptr;
    FreeItemList* freeItems_ = nullptr;
    LinkedFiles* files_ = nullptr;
    std::function<void()> openSearch_;
    QList<QLabel*> captions_;
    QList<ui::ValueLabel*> values_;
    QSize designSize_;
    // The lowest screen row the frame may take as it grows on show: the row above the
    // title of the band below the list it was placed over.
    int bottomLimit_ = std::numeric_limits<int>::max();
    std::function<QWidget*()> mainWindow_;
};

// Gives an information window class T its default instance (T::instance(), T::loaded()).
template <class T>
class InfoWindowOf : public InfoWindow {
public:
    using InfoWindow::InfoWindow;
    static T& instance() { return ui::defaultInstance<T>(); }
    static bool loaded() { return ui::isLoaded<T>(); }
};

}  // namespace common
