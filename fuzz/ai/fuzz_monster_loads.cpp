// libFuzzer target for the monster's save image, read by
// BaseMonster::LoadRuntime: either the whole image (the parents' run-time
// state with the descriptor's saved members, then the flag bytes, the last
// damage, the target memory, the sound memory and the best sound) or only
// the monster's own part after a valid block of the parents. Then the monster thinks a
// few frames awake and asleep, takes an attack slot, turns, probes, starts
// a move order, draws its label and saves itself again. Nothing may read
// past the input, hang or crash, whatever counts, slots and handles the
// image holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "actors/actor_classes.h"
#include "ai/ai_manager.h"
#include "ai/base_monster.h"
#include "ai/monster_classes.h"
#include "app/clock/game_clock.h"
#include "entity/action_events.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/save_game.h"
#include "entity/stimulus_list.h"
#include "level/level_classes.h"
#include "script/script_server.h"

#include "fuzz_entity_world.h"

namespace {

using namespace vk2;
using namespace vk2::ai;

bool Setup() {
    fuzz::StartEntityEngine(
        {RegisterEntityClasses, RegisterLevelClasses, RegisterActorClasses, RegisterMonsterClasses});
    g_scriptServer.ExecString("Def = { fuzz_monster = { class = 'BaseMonster', health = 100, damageable = true },"
                              " fuzz_squad_point = { class = 'TagPoint' } }",
                              "fuzz");
    fuzz::StartEntityWorld("Materials = { Default = { phys = {} } }");
    AIManager::Create();
    StimulusList::Create();
    GameClock::delta = 0.05f;
    GameClock::gameTime = 1.0f;
    return fuzz::EntityWorldReady();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    if (!ready || size > (1u << 20)) return 0;
    EntityContainer* container = GetEntityContainer();
    BaseMonster* monster = BaseMonster::Cast(container->SpawnEntityByDefName("fuzz_monster", "fuzzMonster"));
    BaseEntity* point = container->SpawnEntityByDefName("fuzz_squad_point", "wp1");
    if (monster) {
        // An odd first byte: the rest is the whole image, the descriptor's
        // members (slots, orders, distances, the state thread) among it;
        // else the rest follows a valid block of the parents.
        const bool whole = size > 0 && (data[0] & 1) != 0;
        SaveGame save;
        save.Begin();
        if (!whole) monster->AnimatedEntity::SaveRuntime(save);
        if (size > 1) save.Write(data + 1, size - 1);
        save.SetReadPos(SaveGame::kHeaderSize);
        monster->LoadRuntime(save);
        monster->SetFlag(EntityFlags::kRemoved, false);
        if (point) monster->m_patrolTarget = point->GetHandle();
        for (int i = 0; i < 4; ++i) {
            GameClock::gameTime += GameClock::delta;
            monster->Think();
            ++GameClock::frameCount;
        }
        monster->OccupySquadSlotRange(0, 3);
        monster->VacateSquadSlot();
        monster->IsSquadSlotTaken(monster->m_squadSlot);
        monster->GetNextPatrolPoint();
        monster->GetNearestRememberedPosition();
        monster->StartTurnToIdealYaw();
        monster->RotateToYaw(monster->m_idealYaw);
        monster->FindOpenYaw(monster->m_idealYaw);
        monster->AlignToGround();
        monster->StartMoveOrder(monster->m_goal, 1);
        monster->DrawAIDebugInfo();
        monster->SetState(MonsterState::kIdle, true);
        SaveGame again;
        again.Begin();
        monster->SaveRuntime(again);
        monster->SetFlag(EntityFlags::kRemoved, false);
        monster->SetFlag(EntityFlags::kDead, false);
        monster->Remove();
    }
    GetActionEventQueue()->Clear();
    container->Clear();
    return 0;
}
