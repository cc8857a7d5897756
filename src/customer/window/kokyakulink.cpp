/*
 * Holds the one link object, built on the first call and shared by its callers.
 */
#include "customer/window/kokyakulink.h"

namespace Module2 {

KokyakuLink& kokyakuLink() {
    static KokyakuLink link;
    return link;
}

}  // namespace Module2
