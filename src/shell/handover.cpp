#include "shell/menu.h"
#include "shell/module1.h"

namespace shell {

void menuHandOver(int button) {
    (void)button;
}

}  // namespace shell
