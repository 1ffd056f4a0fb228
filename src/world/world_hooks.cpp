/*
 * Hands out one shared, do-nothing hooks object, created on first use.
 */
#include "world/world_hooks.h"

namespace twd {

WorldHooks& WorldHooks::None() {
    static WorldHooks none;
    return none;
}

}  // namespace twd
