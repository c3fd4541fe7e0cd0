#pragma once
// The entity world the benchmarks stand their scenes in: the script server
// with a fresh class registry, the defs of a Materials and a Def table, the
// container, and a physics world with the game's collision groups and the
// materials' physics. Each step returns false (or null) when it fails, so a
// benchmark skips with an error rather than measuring half a world.
#include <cstdint>
#include <initializer_list>

#include "core/console/cvar.h"
#include "core/registry/class_registry.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_physics.h"
#include "entity/game_logic.h"
#include "entity/game_materials.h"
#include "physics/physics_world.h"
#include "script/script_server.h"

namespace vk2::bench {

// The classes of `registerClasses`, the script server and the defs read from
// `defs`; the new container, or null.
inline ai::EntityContainer* StartEntityDefs(std::initializer_list<void (*)()> registerClasses, const char* defs) {
    using namespace vk2::ai;
    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    ResetClassRegistry();
    for (void (*registerSome)() : registerClasses) registerSome();
    if (!g_scriptServer.Init()) return nullptr;
    CreateEntityDefs();
    if (!g_scriptServer.ExecString(defs, "bench") || !GetEntityDefs()->Load()) return nullptr;
    return CreateEntityContainer();
}

// The physics world with the game's collision group masks, its event
// buffers, and the materials with their physics.
inline bool StartPhysicsAndMaterials() {
    using namespace vk2::ai;
    PhysicsWorld::Init();
    if (!PhysicsWorld::CreateWorld()) return false;
    uint32_t masks[32];
    FillCollisionGroupMasks(masks);
    for (int g = 0; g < 22; ++g) PhysicsWorld::SetCollisionGroupMask(g, masks[g]);
    ReservePhysicsEvents();
    GameMaterialManager::Create();
    if (!GameMaterialManager::Get()->LoadFromGlobals()) return false;
    GameMaterialManager::Get()->InitPhysics();
    return true;
}

inline void StopPhysicsAndMaterials() {
    using namespace vk2::ai;
    FreePhysicsEvents();
    if (GameMaterialManager::Get()) {
        GameMaterialManager::Get()->ReleasePhysics();
        GameMaterialManager::Destroy();
    }
    PhysicsWorld::DeletePendingObjects();
    PhysicsWorld::DestroyWorld();
}

// The container, then `afterContainer` (what was made after it), the defs
// and the script server.
inline void StopEntityDefs(void (*afterContainer)() = nullptr) {
    using namespace vk2::ai;
    DestroyEntityContainer();
    if (afterContainer) afterContainer();
    DestroyEntityDefs();
    g_scriptServer.Shutdown();
}

// A body of `def` at `at` with bounds of half size `half`.
inline ai::BaseEntity* PlaceBody(ai::EntityContainer* container, const char* def, const Vec3& at, const Vec3& half) {
    ai::BaseEntity* e = container->SpawnEntityByDefName(def, nullptr);
    e->SetPosition(at);
    e->SetLocalBounds(-half, half);
    e->CreatePhysics();
    return e;
}

}  // namespace vk2::bench
