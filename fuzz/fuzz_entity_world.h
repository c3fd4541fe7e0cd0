#pragma once
// The start-up the entity load targets share: the engine's logger, console
// variables and class registry with the caller's classes, the script server,
// then (once the caller's Def table is in) the defs, the entity container,
// the action queue, the materials and a physics world.
#include <cstdlib>
#include <initializer_list>

#include "core/console/cvar.h"
#include "core/kernel/logger.h"
#include "core/registry/class_registry.h"
#include "entity/action_events.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_physics.h"
#include "entity/game_materials.h"
#include "physics/physics_world.h"
#include "script/script_server.h"

namespace vk2::fuzz {

// The logger, the console variables, a fresh class registry filled by each
// of `registerClasses` in turn, and the script server.
inline void StartEntityEngine(std::initializer_list<void (*)()> registerClasses) {
    CreateLogger();
    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    ResetClassRegistry();
    for (void (*registerSome)() : registerClasses) registerSome();
    g_scriptServer.Init();
}

// Runs the `materials` script, loads the defs from the Def table the caller
// set, and makes the container, the action queue, the materials and the
// physics world.
inline void StartEntityWorld(const char* materials) {
    using namespace vk2::ai;
    g_scriptServer.ExecString(materials, "fuzz");
    CreateEntityDefs()->Load();
    CreateEntityContainer();
    ActionEventQueue::Create();
    GameMaterialManager::Create();
    GameMaterialManager::Get()->LoadFromGlobals();
    PhysicsWorld::Init();
    PhysicsWorld::CreateWorld();
    ReservePhysicsEvents();
}

// True when the container stands. The container goes before the statics do:
// the pools its life hooks filled are given back through it, not left to the
// leak check.
inline bool EntityWorldReady() {
    using namespace vk2::ai;
    std::atexit([] { DestroyEntityContainer(); });
    return GetEntityContainer() != nullptr;
}

}  // namespace vk2::fuzz
