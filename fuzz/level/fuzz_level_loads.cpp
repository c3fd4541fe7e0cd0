// libFuzzer target for the level entity classes. The first byte picks the
// reader:
//   even: the rest is "Scene.xml" text whose entities name a level class as
//         their def (one def a class, named as the class): read, bound
//         (PostSpawn), given bodies, written back and cleared;
//   odd:  the rest is the run-time state of a hurt trigger after a valid
//         entity block, read back by LoadRuntime and thought on.
// Classes join by name as their records are filled; nothing may read past
// the input, hang or crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <pugixml.hpp>

#include "app/clock/game_clock.h"
#include "core/console/cvar.h"
#include "core/kernel/logger.h"
#include "core/registry/class_registry.h"
#include "entity/action_events.h"
#include "entity/base_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_physics.h"
#include "entity/game_materials.h"
#include "entity/save_game.h"
#include "level/level_classes.h"
#include "level/reverb_volumes.h"
#include "physics/physics_world.h"
#include "script/script_server.h"

namespace {

using namespace vk2;
using namespace vk2::ai;

// The classes of the level library, by record name.
const char* const kClasses[] = {
    "Touchable", "TriggerBase", "Location", "TriggerRemove", "CheckPoint", "BaseFilter", "FilterClass",
    "FilterName", "FilterPlayer", "FilterPlayerVehicle", "TriggerHurt", "BaseClip", "LogicBase", "LogicCounter",
    "LogicTimer", "LogicMapLoad", "LogicRelay", "LogicBranch", "LogicHudMessage", "LogicConsoleCommand",
    "LogicEvalScript", "LogicChangeRelationship", "LogicChangeLevel", "LogicAutoSave", "LogicCorpseManager",
    "LogicLevelRules", "TagPoint", "SpawnSpot", "CameraEntity", "PathObject",
};

bool Setup() {
    CreateLogger();
    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    ResetClassRegistry();
    RegisterEntityClasses();
    RegisterLevelClasses();
    g_scriptServer.Init();
    std::string defs = "Def = {";
    for (const char* name : kClasses) defs += std::string(" ") + name + " = { class = '" + name + "' },";
    defs += " }";
    g_scriptServer.ExecString(defs.c_str(), "fuzz");
    g_scriptServer.ExecString("Materials = { Default = { phys = {} }, Water = { phys = {} } }", "fuzz");
    CreateEntityDefs()->Load();
    CreateEntityContainer();
    ActionEventQueue::Create();
    GameMaterialManager::Create();
    GameMaterialManager::Get()->LoadFromGlobals();
    PhysicsWorld::Init();
    PhysicsWorld::CreateWorld();
    ReservePhysicsEvents();
    GameClock::delta = 0.125f;
    // The container goes before the statics do: the pools its life hooks
    // filled are given back through it, not left to the leak check.
    std::atexit([] { DestroyEntityContainer(); });
    return GetEntityContainer() != nullptr;
}

void ReadScene(const uint8_t* data, size_t size) {
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size)) return;
    EntityContainer* container = GetEntityContainer();
    const pugi::xml_node scene = doc.child("Scene");
    container->ReadEntities(scene.child("EntityContainer"));
    for (int i = 0; i < container->GetNumEntities(); ++i) container->Entities().At(i)->PostSpawn();
    for (int i = 0; i < container->GetNumEntities(); ++i) container->Entities().At(i)->CreatePhysics();
    ReverbVolumeList::LevelAt(Vec3{0, 0, 0});
    for (int i = 0; i < 3; ++i) {
        container->Think(GameClock::delta);
        ++GameClock::frameCount;
    }
    pugi::xml_document out;
    container->WriteEntities(out.append_child("Scene").append_child("EntityContainer"));
    for (int i = 0; i < container->GetNumEntities(); ++i) {
        SaveGame save;
        save.Begin();
        container->Entities().At(i)->SaveRuntime(save);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    if (!ready || size < 1 || size > (1u << 20)) return 0;
    EntityContainer* container = GetEntityContainer();
    if (data[0] % 2 == 0) {
        ReadScene(data + 1, size - 1);
    } else if (BaseEntity* hurt = container->SpawnEntityByDefName("TriggerHurt", "fuzzHurt")) {
        SaveGame save;
        save.Begin();
        hurt->BaseEntity::SaveRuntime(save);
        save.Write(data + 1, size - 1);
        save.SetReadPos(SaveGame::kHeaderSize);
        hurt->LoadRuntime(save);
        for (int i = 0; i < 3; ++i) {
            hurt->Think();
            ++GameClock::frameCount;
        }
        // The image may have set the removed bit: the entity goes either way.
        hurt->SetFlag(EntityFlags::kRemoved, false);
        hurt->Remove();
    }
    GetActionEventQueue()->Clear();
    container->Clear();
    ReverbVolumeList::Clear();
    return 0;
}
