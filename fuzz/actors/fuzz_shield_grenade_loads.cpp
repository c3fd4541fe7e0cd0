// libFuzzer target for the save images of the shield, the grenades and the
// melee weapon. The first byte picks the reader, the rest is the input:
//   0: the shield's pending return shots, after a valid entity block
//      (Shield::LoadRuntime); the shield then thinks, fires what is due
//      and saves itself again;
//   1: the rolling grenade's two physics bytes (LoadPhysicsState);
//   2: the melee weapon's property block (swing and trail records);
//   3: the hand grenade's property block (its three entries and the base's
//      four), then a throw and a few frames.
// Nothing may read past the input, hang or crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "actors/actor_classes.h"
#include "actors/weapons/grenades.h"
#include "actors/weapons/melee_weapon.h"
#include "actors/weapons/shield.h"
#include "app/clock/game_clock.h"
#include "entity/action_events.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/save_game.h"
#include "level/level_classes.h"
#include "script/script_server.h"

#include "fuzz_entity_world.h"

namespace {

using namespace vk2;
using namespace vk2::ai;

bool Setup() {
    fuzz::StartEntityEngine({RegisterEntityClasses, RegisterLevelClasses, RegisterActorClasses});
    g_scriptServer.ExecString(
        "Def = { fuzz_shield = { class = 'Shield' }, fuzz_roller = { class = 'RollingGrenade', countdown = 0.1 },"
        " fuzz_sword = { class = 'MeleeWeaponBase' }, fuzz_grenade = { class = 'HandGrenade', countdown = 0.1 },"
        " EffectEntity = { class = 'EffectEntity' } }",
        "fuzz");
    fuzz::StartEntityWorld("Materials = { Default = { phys = {} } }");
    GameClock::delta = 0.05f;
    return fuzz::EntityWorldReady();
}

void Frames(BaseEntity* e) {
    for (int i = 0; i < 3 && !e->IsRemoved(); ++i) {
        GameClock::gameTime += GameClock::delta;
        e->Think();
        ++GameClock::frameCount;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    if (!ready || size < 1 || size > (1u << 20)) return 0;
    EntityContainer* container = GetEntityContainer();
    SaveGame save;
    save.Begin();
    const uint8_t pick = data[0] % 4;
    BaseEntity* entity = nullptr;
    if (pick == 0) {
        Shield* shield = Shield::Cast(container->SpawnEntityByDefName("fuzz_shield", "fuzzShield"));
        entity = shield;
        if (shield) {
            shield->BaseEntity::SaveRuntime(save);
            save.Write(data + 1, size - 1);
            save.SetReadPos(SaveGame::kHeaderSize);
            shield->LoadRuntime(save);
            Frames(shield);
            SaveGame again;
            again.Begin();
            shield->SaveRuntime(again);
        }
    } else if (pick == 1) {
        auto* roller = static_cast<RollingGrenade*>(container->SpawnEntityByDefName("fuzz_roller", "fuzzRoller"));
        entity = roller;
        if (roller) {
            save.Write(data + 1, size - 1);
            save.SetReadPos(SaveGame::kHeaderSize);
            roller->LoadPhysicsState(save);
            SaveGame again;
            again.Begin();
            roller->SavePhysicsState(again);
        }
    } else {
        entity = container->SpawnEntityByDefName(pick == 2 ? "fuzz_sword" : "fuzz_grenade", "fuzzWeapon");
        if (entity) {
            save.Write(data + 1, size - 1);
            save.SetReadPos(SaveGame::kHeaderSize);
            entity->LoadProperties(save);
            if (MeleeWeaponBase* sword = MeleeWeaponBase::Cast(entity)) {
                sword->Update(0, 1.0f);
                sword->StopSwing();
            } else if (BaseGrenade* grenade = BaseGrenade::Cast(entity)) {
                grenade->Throw({0, 0, -1}, nullptr);
                Frames(grenade);
            }
            SaveGame again;
            again.Begin();
            entity->SaveProperties(again);
        }
    }
    if (entity) {
        // The image may have set the removed bit: the entity goes either way.
        entity->SetFlag(EntityFlags::kRemoved, false);
        entity->Remove();
    }
    GetActionEventQueue()->Clear();
    container->Clear();
    return 0;
}
