#pragma once
#include <QLabel>
#include <QPushButton>
#include <array>
#include <functional>

#include "platform/ui/form.h"

// The main menu: the hub while no data file is open. Each picture button has a
// one-line description read from menu.ini, shown while it has the focus or the mouse.
class menu : public ui::FormOf<menu> {
    Q_OBJECT
public:
    menu();

    QLabel* Image1;  // title banner
    QLabel* Image2;  // blue gradient behind the buttons
    std::array<QPushButton*, 8> Command{};
    QLabel* Label;   // the description line

    enum Button { Admin, Customer, Repair, Convert, Compact, Help, About, End };

    void Command_Click(int index);
    void Command_GotFocus(int index);
    void Command_MouseMove(int index);
    void Image_MouseMove();
    // The description of button k (its Tag).
    QString tag(int index) const;

protected:
    void Form_Load() override;
    void Form_KeyDown(ui::KeyArgs& key) override;
    void Form_Unload(bool& cancel) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showDescription(int index);
};

namespace shell {
// Loads the main menu (reading menu.ini anew) and shows it.
void showMenu();
// The buttons that make way for another window: unload the menu (the program goes
// on) and show the administrator login, dopen in customer or repair mode, the
// compaction window or the conversion window. All of them need the catalogue: when it
// is not open and cannot be opened now, the menu stays (the cause has been told).
void menuHandOver(int button);
// What the コンバート button opens: the conversion window lives above the shell and
// makes itself known at start-up. Until then the button does nothing.
void setConvertOpener(std::function<void()> open);
bool hasConvertOpener();
}  // namespace shell
