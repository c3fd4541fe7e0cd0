// Fuzz target: bytes as a save file (their checksum recomputed, so that the
// body is reached) through the header check and the body reader, on a small
// set of definitions. Nothing may read past the image, allocate beyond it,
// hang or crash.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/registry/class_registry.h"
#include "core/text/murmur_hash.h"
#include "entity/action_events.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_physics.h"
#include "entity/game_logic.h"
#include "entity/game_materials.h"
#include "physics/physics_world.h"
#include "script/script_server.h"

namespace {

vk2::ai::GameLogic* Setup() {
    using namespace vk2;
    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    CreateLogger();
    g_scriptServer.Init();
    ResetClassRegistry();
    ai::RegisterEntityClasses();
    g_scriptServer.ExecString(
        "Def = { ScenePhysicsEntity = { class = 'ScenePhysicsEntity' }, A = { class = 'BaseEntity' },"
        " B = { class = 'BaseEntity', physics = { solid_type = 2 } } }"
        " Materials = { Default = { phys = {} } }",
        "fuzz");
    PhysicsWorld::Init();
    ai::CreateEntityDefs()->Load();
    ai::GameMaterialManager::Create();
    ai::GameMaterialManager::Get()->LoadFromGlobals();
    ai::ActionEventQueue::Create();
    ai::CreateEntityContainer();
    ai::ReservePhysicsEvents();
    return ai::CreateGameLogic();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vk2::ai::GameLogic* logic = Setup();
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() >= 24) {
        const uint32_t sum = vk2::MurmurHash2(vk2::ai::SaveGame::kBuildNumber, bytes.data() + 24, bytes.size() - 24);
        std::memcpy(bytes.data() + 20, &sum, 4);
    }
    logic->saveImage.Assign(bytes.data(), bytes.size());
    vk2::PathString level;
    uint8_t levelStart = 0;
    if (logic->ReadSaveHeader(level, levelStart) && levelStart == 0) logic->ReadSaveBody();
    vk2::ai::SetSaveReadImage(nullptr);
    logic->ClearWorld();
    vk2::ai::GetAlwaysThinkList().Clear();
    vk2::ai::GetAutoFadeRemoveList().Clear();
    return 0;
}
