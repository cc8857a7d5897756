/*
 * Builds the button and key tables of a main window and turns clicks and key presses into command
 * numbers by looking them up there. fillToolbar lays the bar out in table order and
 * toolButtonCommand maps a position back to its command, so both need the same table.
 * functionKeyDown searches the table from mainFunctionKeys and passes the number it finds to the
 * caller's run. buildPopupMenu stands apart: it creates a menu and stores its actions through the
 * caller's pointers.
 */
#include "common/commandbar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSize>
#include <QString>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace common {

std::vector<ToolButton> mainToolButtons(const ToolButton& switchSide, const FrameCommands& c,
                                        const std::vector<ToolButton>& lists, const std::vector<ToolButton>& adds) {
    const ToolButton separator{0, nullptr, "", ""};
    std::vector<ToolButton> b = {
        switchSide,
        separator,
        {c.close, "tool_close", "閉じる", "閉じる (F2)"},
        {c.openAnother, "tool_open", "開く", "他のデータを開く (F3)"},
        {c.print, "tool_print", "印刷", "印刷 (F4)"},
        {c.settings, "tool_settings", "設定", "設定 (F5)"},
        {c.search, "tool_search", "検索", "検索 (F6)"},
        separator,
        {c.weekBack, "tool_week_back", "前週", "予定表を一週間前へ (F7)"},
        {c.weekNow, "tool_week_now", "今週", "予定表を今週へ (F8)"},
        {c.weekForward, "tool_week_forward", "次週", "予定表を一週間先へ (F9)"},
        separator,
    };
    b.insert(b.end(), lists.begin(), lists.end());
    b.push_back(separator);
    b.insert(b.end(), adds.begin(), adds.end());
    b.push_back(separator);
    b.push_back({c.help, "tool_help", "ヘルプ", "ヘルプ"});
    return b;
}

std::vector<FunctionKey> mainFunctionKeys(int switchSide, const FrameCommands& c, const std::vector<int>& lists,
                                          const std::vector<int>& shifted) {
    // at() throws std::out_of_range when `lists` has fewer than three commands.
    const int plain[12] = {switchSide, c.close,   c.openAnother, c.print,     c.settings,  c.search,
                           c.weekBack, c.weekNow, c.weekForward, lists.at(0), lists.at(1), lists.at(2)};
    std::vector<FunctionKey> keys;
    for (size_t i = 0; i < 12; ++i) {
        // With three shifted commands, Shift+F3 (i = 2) takes shifted[2], while Shift+F5 (i = 4)
        // falls back to plain[4], the settings command.
        const int modified = i < shifted.size() ? shifted[i] : plain[i];
        keys.push_back({Qt::Key_F1 + static_cast<int>(i), plain[i], modified, i == 3});
    }
    return keys;
}

void fillToolbar(ui::Toolbar* bar, const std::vector<ToolButton>& buttons) {
    for (const ToolButton& b : buttons) {
        if (b.command == 0)
            bar->addSeparator();
        else
            bar->addButton(b.picture, QString::fromUtf8(b.toolTip), QString::fromUtf8(b.caption));
    }
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(16, 16));
}

int toolButtonCommand(const std::vector<ToolButton>& buttons, int index) {
    if (index < 1 || index > static_cast<int>(buttons.size())) return 0;
    // Separators take up a position too: in the main bar index 2 is a separator and gives 0, and
    // index 3 gives the close command.
    return buttons[static_cast<size_t>(index - 1)].command;
}

void functionKeyDown(ui::KeyArgs& key, const std::vector<FunctionKey>& keys, const std::function<void()>& close,
                     const std::function<bool(int)>& run) {
    // Other bits, such as Qt's keypad flag, are dropped so that they neither count as a modifier
    // nor spoil the exact comparisons below.
    const Qt::KeyboardModifiers mods = key.modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool modified = mods != Qt::NoModifier;
    // A list or tree with the focus takes the keys that choose (Space) and open its
    // pop-up menu (the menu key, Shift+F10) as well.
    if (qobject_cast<QAbstractItemView*>(QApplication::focusWidget()) &&
        ((key.key == Qt::Key_Space && !modified) || ui::isMenuKey(key.key, key.modifiers)))
        return;
    // The match is exact: Ctrl+Alt+F4 goes on to the table, where shiftOnly leaves its command at
    // 0.
    if (key.key == Qt::Key_F4 && mods == Qt::AltModifier) {
        close();
        return;
    }
    int command = 0;
    for (const FunctionKey& k : keys) {
        if (k.key != key.key) continue;
        if (!modified)
            command = k.plain;
        else if (!k.shiftOnly || mods == Qt::ShiftModifier)
            command = k.modified;
        break;
    }
    // run is called with 0 as well, for keys outside the table, so it has to accept 0; its result
    // then decides whether the key is consumed.
    if (!run(command)) return;
    const bool arrow = key.key == Qt::Key_Left || key.key == Qt::Key_Up || key.key == Qt::Key_Right ||
                       key.key == Qt::Key_Down;
    if (!key.isEnter() && !arrow) key.key = 0;
}

QMenu* buildPopupMenu(QWidget* window, const char* name, std::initializer_list<MenuEntry> entries) {
    // The window is the menu's parent and deletes it, so the action pointers stored below must not
    // be used after the window is gone.
    auto* menu = new QMenu(window);
    menu->setObjectName(QString::fromLatin1(name));
    for (const MenuEntry& e : entries) {
        if (!e.action) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(QString::fromLatin1(e.name));
        *e.action = a;
    }
    return menu;
}

}  // namespace common
