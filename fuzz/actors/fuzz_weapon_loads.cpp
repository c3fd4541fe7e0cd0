// libFuzzer target for the weapons' saved blocks. The first byte picks the
// class (its value modulo 5: WeaponBase, WeaponAKM, WeaponShotgun, WeaponPM,
// WeaponChainGun) and, by bit 3, the reader: clear, the rest is the
// property block read by LoadProperties; set, the rest is a muzzle flash
// record read by MuzzleFlash::Load. Then the weapon fires for three frames
// with its trigger held and saves itself again. Nothing may read past the
// input, hang or crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "actors/actor_classes.h"
#include "actors/weapons/firearms.h"
#include "app/clock/game_clock.h"
#include "entity/action_events.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/save_game.h"
#include "level/level_classes.h"
#include "level/tracer.h"
#include "script/script_server.h"

#include "fuzz_entity_world.h"

namespace {

using namespace vk2;
using namespace vk2::ai;

const char* const kDefs[] = {"fuzz_base", "fuzz_akm", "fuzz_shotgun", "fuzz_pm", "fuzz_chaingun"};

bool Setup() {
    fuzz::StartEntityEngine({RegisterEntityClasses, RegisterLevelClasses, RegisterActorClasses});
    g_scriptServer.ExecString(
        "Def = { fuzz_base = { class = 'WeaponBase' }, fuzz_akm = { class = 'WeaponAKM', fire_rate = 600 },"
        " fuzz_shotgun = { class = 'WeaponShotgun' }, fuzz_pm = { class = 'WeaponPM' },"
        " fuzz_chaingun = { class = 'WeaponChainGun', fire_rate = 600 }, Tracer = { class = 'Tracer' } }",
        "fuzz");
    fuzz::StartEntityWorld("Materials = { Default = { phys = {}, common_bullet = {} } }");
    GameClock::delta = 0.05f;
    return fuzz::EntityWorldReady();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    if (!ready || size < 1 || size > (1u << 20)) return 0;
    EntityContainer* container = GetEntityContainer();
    BaseEntity* entity = container->SpawnEntityByDefName(kDefs[data[0] % 5], "fuzzWeapon");
    if (WeaponBase* weapon = WeaponBase::Cast(entity)) {
        SaveGame save;
        save.Begin();
        save.Write(data + 1, size - 1);
        save.SetReadPos(SaveGame::kHeaderSize);
        MuzzleFlash flash;
        if (data[0] & 0x08)
            flash.Load(save);
        else
            weapon->LoadProperties(save);
        weapon->SetFire(true);
        if (auto* gun = dynamic_cast<WeaponChainGun*>(weapon)) gun->SetFireFlag(true);
        for (int i = 0; i < 3; ++i) {
            weapon->Update();
            GameClock::gameTime += GameClock::delta;
            ++GameClock::frameCount;
        }
        SaveGame again;
        again.Begin();
        weapon->SaveProperties(again);
        flash.Save(again);
        weapon->SetFlag(EntityFlags::kRemoved, false);
        weapon->Remove();
    }
    GetActionEventQueue()->Clear();
    container->Clear();
    ClearTracerList();
    return 0;
}
