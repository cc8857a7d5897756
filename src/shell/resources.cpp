#include "shell/resources.h"

#include <QtGlobal>

static void registerPictures() { Q_INIT_RESOURCE(pictures); }

namespace shell {
void initResources() {
    static bool done = false;
    if (done) return;
    done = true;
    registerPictures();
}
}  // namespace shell
