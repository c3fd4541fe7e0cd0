// libFuzzer target for the turret's save image: the input follows a valid
// block of the turret's parents (AnimatedEntity's run-time state) and is
// read by Turret::LoadRuntime: the barrel list, the shot-effect list and
// the muzzle flash's floats. Then the turret is manned, fires and thinks
// three frames, and saves itself again. Nothing may read past the input,
// hang or crash, whatever counts and indices the image holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "actors/actor_classes.h"
#include "actors/weapons/turret.h"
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
    g_scriptServer.ExecString("Def = { fuzz_turret = { class = 'Turret', impact_type = 'common_bullet' } }", "fuzz");
    fuzz::StartEntityWorld("Materials = { Default = { phys = {} } }");
    GameClock::delta = 0.05f;
    return fuzz::EntityWorldReady();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    if (!ready || size > (1u << 20)) return 0;
    EntityContainer* container = GetEntityContainer();
    Turret* turret = Turret::Cast(container->SpawnEntityByDefName("fuzz_turret", "fuzzTurret"));
    if (turret) {
        SaveGame save;
        save.Begin();
        turret->AnimatedEntity::SaveRuntime(save);
        save.Write(data, size);
        save.SetReadPos(SaveGame::kHeaderSize);
        turret->LoadRuntime(save);
        turret->m_fire = true;
        turret->m_equiped = true;
        turret->FireShell();
        for (int i = 0; i < 3; ++i) {
            turret->Think();
            ++GameClock::frameCount;
        }
        turret->UpdateQuadrant();
        turret->ApplyJointRotations();
        SaveGame again;
        again.Begin();
        turret->SaveRuntime(again);
        // The image may have set the removed bit: the entity goes either way.
        turret->SetFlag(EntityFlags::kRemoved, false);
        turret->Remove();
    }
    GetActionEventQueue()->Clear();
    container->Clear();
    return 0;
}
