// The frame both main windows are built on: the toolbar and the schedule pane's box
// at the top, the detail timers, the three paged lists with their option groups, the
// twips each control was placed at, and the window filling the screen. Each side
// gives its own controls and procedures; the frame wires them alike.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QHash>
#include <QList>
#include <QRectF>

#include "common/listengine.h"
#include "common/settingsrow.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QRadioButton;
class QWidget;

namespace ui {
class ListView;
class ScrollBar;
class Timer;
class Toolbar;
class TreeView;
}  // namespace ui

namespace common {

class SideFile;

using PlaceTwips = std::function<void(QWidget*, double, double, double, double)>;

// Geometry in twips as the layout set it; the widget's own geometry until then.
QRectF placedTwips(const QHash<const QWidget*, QRectF>& placed, const QWidget* w);

// The width an index tree takes in the layout: the design's width, wider when a node's
// text (the days of 最近一週間, say) would not show whole in the real font, up to half
// again the design's width; a still wider text scrolls sideways in the tree.
double indexTreeWidth(const ui::TreeView* tree, double designTwips);

// The window at the top left, as wide as the screen and as high as it less the task bar.
void fillScreen(QWidget* window);

// The toolbar (Toolbar1) along the top and the schedule pane's box (Frame4) below it
// with its date label (hizuke), each into the member of the window that `into` names.
struct FrameTop {
    ui::Toolbar*& toolbar;
    QFrame*& pane;
    QLabel*& date;
};
void buildFrameTop(QWidget* window, const PlaceTwips& place, const FrameTop& into);

// The hidden data-name box and the two detail timers (150 ms); a timer that fires
// stops and runs its procedure.
struct DetailTimers {
    QComboBox* names;
    ui::Timer* first;
    ui::Timer* second;
};
DetailTimers buildDetailTimers(QWidget* window, std::function<void()> first, std::function<void()> second);

// One of a window's three paged lists: its controls and its side's procedures.
struct ListWiring {
    ui::ListView* list;
    ui::ScrollBar* scroll;
    std::array<QRadioButton*, 2> opt;  // 全体, ページ
    QLabel* current;
    QLabel* pages;
    QLabel* total;
    long* pageSize;
    bool* busy;
    ListRowSpec row;
    std::function<void()> requery;
    std::function<void()> afterArrow;
};

// Groups each list's options (全体 chosen), and puts the lists on the shared engine over
// the side's file; a list's height is the twips the layout gave it.
void buildPagedLists(QWidget* window, std::array<ListWiring, 3> wiring, SideFile* file, bool fillWritesCurrentLabel,
                     const std::function<QRectF(const QWidget*)>& twips, std::array<QButtonGroup*, 3>& groups,
                     std::array<std::unique_ptr<PagedList>, 3>& lists);

// The choices a window keeps for each of its three lists between openings: its
// 全体/ページ options and its 詳細 box.
struct ListChoices {
    std::array<std::array<QRadioButton*, 2>*, 3> opt;
    std::array<QCheckBox*, 3>* detail;
    // Raised while the options are set, so that no list is queried meanwhile.
    std::array<bool*, 3> busy;
};
// Sets the options and boxes from a stored window state.
void applyListChoices(const ListChoices& c, const WindowState& state);
// The options as stored (0 when 全体 is chosen, else 1) and the boxes (1 ticked).
WindowState listChoices(const ListChoices& c);

// The order of Tab in a main window: the controls a person works in, in the order given
// (the index tree and its list, the log list, then each list's options), before every
// other control; the window opens with the focus in `start` (its list).
void orderTabStops(const QList<QWidget*>& order, QWidget* start);

}  // namespace common
