// libFuzzer target for the run-time blocks of the squad (Squad::LoadRuntime:
// the member table, the per-enemy slot masks and the no-enemy mask) and of
// the plasma bolt (DisrupterProjectile::LoadRuntime: the descriptor's saved
// members with its think function). Bit 1 of the first byte picks the bolt,
// bit 0 whether the rest is the whole image or only the class's part after a
// valid block of BaseEntity. Then the squad hands out and takes back slots,
// answers its queries, loses a member and saves itself; the bolt flies and
// burns out a few frames and saves itself. Nothing may read past the input,
// hang or crash, whatever counts, handles and numbers the image holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "actors/actor_classes.h"
#include "ai/ai_manager.h"
#include "ai/base_monster.h"
#include "ai/disrupter_projectile.h"
#include "ai/monster_classes.h"
#include "ai/squad.h"
#include "app/clock/game_clock.h"
#include "entity/action_events.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/save_game.h"
#include "entity/stimulus_list.h"
#include "level/level_classes.h"
#include "script/script_server.h"
#include "world/drawing/scene_lights.h"

#include "fuzz_entity_world.h"

namespace {

using namespace vk2;
using namespace vk2::ai;

bool Setup() {
    fuzz::StartEntityEngine(
        {RegisterEntityClasses, RegisterLevelClasses, RegisterActorClasses, RegisterMonsterClasses});
    g_scriptServer.ExecString("Def = { fuzz_monster = { class = 'BaseMonster', health = 100, damageable = true },"
                              " fuzz_squad = { class = 'Squad' },"
                              " fuzz_bolt = { class = 'DisrupterProjectile', radius = 0.2 },"
                              " fuzz_wall = { class = 'BaseEntity', physics = { solid_type = 2, static = true } } }",
                              "fuzz");
    fuzz::StartEntityWorld("Materials = { Default = { phys = {} } }");
    AIManager::Create();
    StimulusList::Create();
    GameClock::delta = 0.05f;
    GameClock::gameTime = 1.0f;
    return fuzz::EntityWorldReady();
}

void LoadInto(BaseEntity* entity, bool whole, const uint8_t* data, size_t size) {
    SaveGame save;
    save.Begin();
    if (!whole) entity->BaseEntity::SaveRuntime(save);
    if (size > 1) save.Write(data + 1, size - 1);
    save.SetReadPos(SaveGame::kHeaderSize);
    entity->LoadRuntime(save);
    entity->SetFlag(EntityFlags::kRemoved, false);
}

void RunSquad(EntityContainer* container, bool whole, const uint8_t* data, size_t size) {
    Squad* squad = Squad::Cast(container->SpawnEntityByDefName("fuzz_squad", "fuzzSquad"));
    BaseMonster* a = BaseMonster::Cast(container->SpawnEntityByDefName("fuzz_monster", "fuzzA"));
    BaseMonster* b = BaseMonster::Cast(container->SpawnEntityByDefName("fuzz_monster", "fuzzB"));
    if (!squad || !a || !b) return;
    squad->AddMember(a);
    LoadInto(squad, whole, data, size);
    squad->AddMember(b);
    for (uint32_t i = 0; i < squad->SlotMaskCount(); ++i) {
        const EntityHandle enemy = squad->SlotMaskAt(i).enemy;
        int32_t slot = -1;
        squad->TakeSlot(enemy, 0, 31, slot);
        squad->IsSlotRangeTaken(enemy, 0, 31);
        squad->ReleaseSlot(enemy, slot);
    }
    a->m_enemy = b->GetHandle();
    a->OccupySquadSlotRange(0, 3);
    a->IsSquadSlotTaken(a->m_squadSlot);
    a->VacateSquadSlot();
    squad->NearestMember(Vec3{});
    squad->FindMemberNear(Vec3{});
    squad->CountActiveMembers();
    squad->CheckHostility();
    squad->ShareTarget(a, b, Vec3{1, 0, 1});
    squad->DrawDebugInfo(true, 0, 0, 0.5f);
    squad->RemoveMember(b, true);
    SaveGame again;
    again.Begin();
    squad->SaveRuntime(again);
}

void RunBolt(EntityContainer* container, bool whole, const uint8_t* data, size_t size) {
    BaseEntity* wall = container->SpawnEntityByDefName("fuzz_wall", nullptr);
    if (wall) {
        wall->SetPosition(Vec3{0, 1, -3});
        wall->SetLocalBounds(Vec3{-2, -2, -0.5f}, Vec3{2, 2, 0.5f});
        wall->CreatePhysics();
    }
    DisrupterProjectile* bolt = DisrupterProjectile::Cast(container->SpawnEntityByDefName("fuzz_bolt", nullptr));
    if (!bolt) return;
    bolt->SetPositionDirection(Vec3{0, 0, -1}, Vec3{0, 1, 0});
    LoadInto(bolt, whole, data, size);
    for (int i = 0; i < 8 && !bolt->IsRemoved(); ++i) {
        GameClock::gameTime += GameClock::delta;
        bolt->Think();
        ++GameClock::frameCount;
    }
    if (!bolt->IsRemoved()) {
        SaveGame again;
        again.Begin();
        bolt->SaveRuntime(again);
        bolt->Remove();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    if (!ready || size > (1u << 20)) return 0;
    EntityContainer* container = GetEntityContainer();
    const uint8_t mode = size > 0 ? data[0] : 0;
    const bool whole = (mode & 1) != 0;
    if (mode & 2)
        RunBolt(container, whole, data, size);
    else
        RunSquad(container, whole, data, size);
    GetActionEventQueue()->Clear();
    container->Clear();
    rend::Scene::ResetLights();
    return 0;
}
