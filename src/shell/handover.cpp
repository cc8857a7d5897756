#include "shell/dopen.h"
#include "shell/login.h"
#include "shell/menu.h"
#include "shell/module1.h"
#include "shell/saiteki.h"

namespace shell {

namespace {
std::function<void()>& convertOpener() {
    static std::function<void()> open;
    return open;
}
}  // namespace

void setConvertOpener(std::function<void()> open) { convertOpener() = std::move(open); }
bool hasConvertOpener() { return static_cast<bool>(convertOpener()); }

void menuHandOver(int button) {
    // Each of these windows works on the catalogue: one that could not be opened is
    // opened now, and where it still cannot be, the menu stays with the one message
    // that says why (not a window whose every step would say it is not open).
    if (!Module1::CatalogueReady()) return;
    // The program goes on while the menu makes room for the next window.
    Module1::QuitOnMenuClose = false;
    ui::unload<menu>();
    switch (button) {
    case menu::Admin: login::instance().showModeless(); break;
    case menu::Customer: openDopenFromMenu(0); break;
    case menu::Repair: openDopenFromMenu(1); break;
    case menu::Compact: saiteki::instance().showModeless(); break;
    case menu::Convert:
        if (convertOpener()) convertOpener()();
        break;
    default: break;
    }
}

}  // namespace shell
