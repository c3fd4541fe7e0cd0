/*
 * Holds the installed world by pointer, without owning it; null selects a static fallback.
 */
#include "app/cameras/view_world.h"

namespace vk2 {

namespace {
ViewWorld g_emptyWorld;
ViewWorld* g_world = &g_emptyWorld;
}  // namespace

ViewWorld& GetViewWorld() { return *g_world; }

void SetViewWorld(ViewWorld* world) { g_world = world ? world : &g_emptyWorld; }

}  // namespace vk2
