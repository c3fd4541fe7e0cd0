/*
 * Registers the flare, beam and tracer classes and ties their shared systems to the entity
 * container: the lens flare system starts when a container is created, and its destruction clears
 * the tracer list, shuts the flares down and frees the tracer pool.
 */
#include "entity/entity_container.h"
#include "level/beams.h"
#include "level/flare.h"
#include "level/lens_flare.h"
#include "level/level_register.h"
#include "level/tracer.h"

namespace vk2::ai {

namespace {

void OnContainerCreated(EntityContainer*) { LensFlare::InitSystem(); }

// The flares, beams and tracers went with the container.
void OnContainerDestroyed(EntityContainer*) {
    ClearTracerList();
    LensFlare::ShutdownSystem();
    FreeTracerPool();
}

void InstallFlareHooks() {
    EntityContainerLifeHooks hooks;
    hooks.created = &OnContainerCreated;
    hooks.destroyed = &OnContainerDestroyed;
    AddEntityContainerLifeHooks(hooks);
}

}  // namespace

void RegisterFlareBeamClasses() {
    RegisterFlareClass();
    RegisterBeamClasses();
    RegisterTracerClass();
    InstallFlareHooks();
}

}  // namespace vk2::ai
