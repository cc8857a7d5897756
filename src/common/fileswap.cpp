/*
 * Switches a window between data files through the caller's callbacks, closing first when the path
 * is the same and opening first when it differs.
 */
#include "common/fileswap.h"

namespace common {

bool openReplacing(const FileSwap& swap, const QString& name, const QString& path, bool exclusive) {
    if (swap.wasOpen && path == swap.openPath) {
        swap.closeOpenFile();
        if (swap.openAndUpgrade(name, path, exclusive)) {
            swap.setUpWindow();
            return true;
        }
        if (swap.openAndUpgrade(swap.openName, path, swap.openExclusive)) swap.setUpWindow();
        else swap.giveUpWindow();
        return false;
    }
    // What is set aside here is put back on failure or released on success.
    if (swap.wasOpen) swap.setAside();
    if (!swap.openAndUpgrade(name, path, exclusive)) {
        if (swap.wasOpen) swap.putBack();
        return false;
    }
    if (swap.wasOpen) swap.releaseAside();
    swap.setUpWindow();
    return true;
}

}  // namespace common
