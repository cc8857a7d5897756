#include "common/commandbar.h"

#include <QSize>
#include <QString>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace common {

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
    return buttons[static_cast<size_t>(index - 1)].command;
}

void functionKeyDown(ui::KeyArgs& key, const std::vector<FunctionKey>& keys, const std::function<void()>& close,
                     const std::function<bool(int)>& run) {
    const Qt::KeyboardModifiers mods = key.modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool modified = mods != Qt::NoModifier;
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
    if (!run(command)) return;
    const bool arrow = key.key == Qt::Key_Left || key.key == Qt::Key_Up || key.key == Qt::Key_Right ||
                       key.key == Qt::Key_Down;
    if (!key.isEnter() && !arrow) key.key = 0;
}

}  // namespace common
