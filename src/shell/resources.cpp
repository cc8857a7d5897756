/*
 * Forwards the registration of the pictures to the platform's ui layer.
 */
#include "shell/resources.h"

#include "platform/ui/controls.h"

namespace shell {
void initResources() { ui::initPictures(); }
}  // namespace shell
