#include "entity/entity_container.h"
#include "level/beams.h"
#include "level/flare.h"
#include "level/lens_flare.h"
#include "level/level_register.h"
#include "level/tracer.h"

namespace vk2::ai {

namespace {

// The life hooks installed before ours; ours run them first.
EntityContainerLifeHooks g_earlierHooks;

void OnContainerCreated(EntityContainer* container) {
    if (g_earlierHooks.created) g_earlierHooks.created(container);
    LensFlare::InitSystem();
}

// The flares, beams and tracers went with the container.
void OnContainerDestroyed(EntityContainer* container) {
    if (g_earlierHooks.destroyed) g_earlierHooks.destroyed(container);
    ClearTracerList();
    LensFlare::ShutdownSystem();
    FreeTracerPool();
}

// Once a process: a second install would put ours behind itself. The
// registration runs before the blasts' so that theirs, installed on top,
// finds itself on top at every later registration.
void InstallFlareHooks() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    g_earlierHooks = GetEntityContainerLifeHooks();
    EntityContainerLifeHooks hooks;
    hooks.created = &OnContainerCreated;
    hooks.destroyed = &OnContainerDestroyed;
    SetEntityContainerLifeHooks(hooks);
}

}  // namespace

void RegisterFlareBeamClasses() {
    RegisterFlareClass();
    RegisterBeamClasses();
    RegisterTracerClass();
    InstallFlareHooks();
}

}  // namespace vk2::ai
