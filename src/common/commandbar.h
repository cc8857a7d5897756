// The command frame both main windows share: a toolbar built from a table of buttons
// and function keys read through a table of commands. Each side names its commands
// with its own numbers (0 is "none": a separator on the bar, a key that does nothing)
// and runs them itself; the frame only turns clicks and keys into those numbers.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include <Qt>

class QAction;
class QMenu;
class QWidget;

namespace ui {
class Toolbar;
struct KeyArgs;
}

namespace common {

struct ToolButton {
    int command;          // 0: a separator
    const char* picture;  // one of the program's pictures
    const char* caption;
    const char* toolTip;
};

// F1 to F12: the command with no modifier, with any modifier, and whether the
// modified command needs Shift alone (with Ctrl or Alt it is then none).
struct FunctionKey {
    int key;  // Qt::Key
    int plain;
    int modified;
    bool shiftOnly = false;
};

// The commands every main window's bar has, in their side's numbers.
struct FrameCommands {
    int close, openAnother, print, settings, search, weekBack, weekNow, weekForward, help;
};

// A main window's bar: the switch to the other side, the frame's file and week buttons,
// the side's three list buttons and its add buttons, help last; separators between.
std::vector<ToolButton> mainToolButtons(const ToolButton& switchSide, const FrameCommands& c,
                                        const std::vector<ToolButton>& lists, const std::vector<ToolButton>& adds);

// A main window's F1 to F12: with no modifier, the switch to the other side, the
// frame's file and week commands (F2 to F9) and the side's three list commands
// (F10 to F12); with a modifier, the side's `shifted` commands from F1 on, and the
// unmodified command for the keys after them. F4 takes Shift alone (Alt+F4 closes).
std::vector<FunctionKey> mainFunctionKeys(int switchSide, const FrameCommands& c, const std::vector<int>& lists,
                                          const std::vector<int>& shifted);

// Fills the bar from the table: pictures only, one small row high (420 twips), the
// words in the tool tips.
void fillToolbar(ui::Toolbar* bar, const std::vector<ToolButton>& buttons);

// The command of the 1-based button index, 0 when out of range.
int toolButtonCommand(const std::vector<ToolButton>& buttons, int index);

// A main window's key-down: Alt+F4 closes (the key stays as it was); a key in the table
// runs its command through run (false: it needed rows there are not, and the key stays
// as it was); otherwise the key is consumed unless it is Enter or an arrow, so that the
// lists and boxes see only those. A list or tree with the focus also gets Space and its
// menu keys (the menu key, Shift+F10), which then run no command.
void functionKeyDown(ui::KeyArgs& key, const std::vector<FunctionKey>& keys, const std::function<void()>& close,
                     const std::function<bool(int)>& run);

// One entry of a list's pop-up menu: the window's member that keeps the action,
// its object name and its caption. An entry without a member is a separator.
struct MenuEntry {
    QAction** action;
    const char* name;
    const char* caption;
};
// The pop-up menu `name` of a window, its entries in order.
QMenu* buildPopupMenu(QWidget* window, const char* name, std::initializer_list<MenuEntry> entries);

}  // namespace common
