// libFuzzer target for the player character's save image. The first byte
// picks the reader:
//   even: the rest follows a valid entity block of the player's parents
//         (BaseCharacter's run-time state) and is read by LoadRuntime: the
//         melee slots, ability levels, ammunition, then the checks that
//         drop what a loaded player may not keep;
//   odd:  the rest is the physics state, read by LoadPhysicsState after
//         CreatePhysics made the capsule.
// Then the player thinks three frames and saves itself again. Nothing may
// read past the input, hang or crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "actors/actor_classes.h"
#include "actors/player_character.h"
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
    g_scriptServer.ExecString("Def = { fuzz_player = { class = 'PlayerCharacter', health = 100, damageable = true } }",
                              "fuzz");
    fuzz::StartEntityWorld("Materials = { Default = { phys = {} } }");
    GameClock::delta = 0.05f;
    return fuzz::EntityWorldReady();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    if (!ready || size < 1 || size > (1u << 20)) return 0;
    EntityContainer* container = GetEntityContainer();
    BaseEntity* entity = container->SpawnEntityByDefName("fuzz_player", "fuzzPlayer");
    PlayerCharacter* player = PlayerCharacter::Cast(entity);
    if (player) {
        SaveGame save;
        save.Begin();
        if (data[0] % 2 == 0) {
            player->BaseCharacter::SaveRuntime(save);
            save.Write(data + 1, size - 1);
            save.SetReadPos(SaveGame::kHeaderSize);
            player->LoadRuntime(save);
        } else {
            player->CreatePhysics();
            save.Write(data + 1, size - 1);
            save.SetReadPos(SaveGame::kHeaderSize);
            player->LoadPhysicsState(save);
            player->TeleportPhysics();
        }
        for (int i = 0; i < 3; ++i) {
            player->Think();
            ++GameClock::frameCount;
        }
        SaveGame again;
        again.Begin();
        player->SaveRuntime(again);
        // The image may have set the removed bit: the entity goes either way.
        player->SetFlag(EntityFlags::kRemoved, false);
        player->Remove();
    }
    GetActionEventQueue()->Clear();
    container->Clear();
    return 0;
}
