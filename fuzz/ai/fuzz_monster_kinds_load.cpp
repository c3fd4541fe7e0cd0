// libFuzzer target for the monster kinds' saved records. The first byte
// picks the reader (a kind group's records), the rest is its input. Nothing
// may read past the input, hang or crash.
#include <cstddef>
#include <cstdint>

// The kamikadze, the hunter and the terminator.
#include "actors/actor_classes.h"
#include "ai/ai_manager.h"
#include "ai/monster_classes.h"
#include "ai/monsters/hunter.h"
#include "ai/monsters/kamikadze.h"
#include "ai/monsters/monster_kinds.h"
#include "ai/monsters/terminator.h"
#include "app/clock/game_clock.h"
#include "entity/entity_classes.h"
#include "entity/save_game.h"
#include "entity/stimulus_list.h"
#include "fuzz_entity_world.h"
#include "level/level_classes.h"

namespace {

using Reader = void (*)(const uint8_t* data, size_t size);

// The soldier and the marauder.
void ReadSoldierKinds(const uint8_t*, size_t) {}

// The kamikadze, the hunter and the terminator.
bool SetUpKamikadzeKinds() {
    using namespace vk2;
    using namespace vk2::ai;
    fuzz::StartEntityEngine({RegisterEntityClasses, RegisterLevelClasses, RegisterActorClasses,
                             RegisterMonsterClasses, RegisterMonsterKindClasses});
    g_scriptServer.ExecString(
        "Def = Def or {}\n"
        "Def.fuzz_kami = { class = 'Kamikadze', health = 10, damageable = true }\n"
        "Def.fuzz_hunter = { class = 'Hunter', health = 50, damageable = true }\n"
        "Def.fuzz_gun = { class = 'WeaponChainGun' }\n"
        "Def.fuzz_terminator = { class = 'Terminator', health = 100, damageable = true, ranged_weapon = 'fuzz_gun' }\n",
        "fuzz");
    fuzz::StartEntityWorld("Materials = { Default = { phys = {} } }");
    AIManager::Create();
    StimulusList::Create();
    GameClock::delta = 0.05f;
    GameClock::gameTime = 1.0f;
    return fuzz::EntityWorldReady();
}

// The first byte: the kind (0 kamikadze, 1 hunter, 2 terminator), bit 2 the
// whole image or only the kind's part after a valid block of the parents,
// bit 3 a kicked kamikadze (its physics byte comes from the input). Then
// the kind thinks, takes damage and saves itself again.
void ReadKamikadzeKinds(const uint8_t* data, size_t size) {
    using namespace vk2;
    using namespace vk2::ai;
    static const bool ready = SetUpKamikadzeKinds();
    if (!ready || size < 1) return;
    const char* const defs[] = {"fuzz_kami", "fuzz_hunter", "fuzz_terminator"};
    EntityContainer* container = GetEntityContainer();
    BaseMonster* monster = BaseMonster::Cast(container->SpawnEntityByDefName(defs[(data[0] & 3) % 3], "fuzzKind"));
    if (monster) {
        const bool whole = (data[0] & 4) != 0;
        if ((data[0] & 8) && Kamikadze::s_record && monster->IsKindOf(*Kamikadze::s_record))
            static_cast<Kamikadze*>(monster)->m_kicked = true;
        SaveGame save;
        save.Begin();
        if (!whole) monster->BaseMonster::SaveRuntime(save);
        if (size > 1) save.Write(data + 1, size - 1);
        save.SetReadPos(SaveGame::kHeaderSize);
        monster->LoadRuntime(save);
        monster->SetFlag(EntityFlags::kRemoved, false);
        for (int i = 0; i < 4 && !monster->IsRemoved(); ++i) {
            GameClock::gameTime += GameClock::delta;
            monster->Think();
            ++GameClock::frameCount;
        }
        if (!monster->IsRemoved()) {
            DamageInfo hit;
            hit.Init(nullptr, nullptr, 30.0f, DamageType::kBullet);
            monster->TakeDamage(hit);
            SaveGame again;
            again.Begin();
            monster->SaveRuntime(again);
        }
        monster->SetFlag(EntityFlags::kRemoved, false);
        monster->SetFlag(EntityFlags::kDead, false);
        monster->Remove();
    }
    GetActionEventQueue()->Clear();
    container->Clear();
}

// The explorer, the sparg and the gunner.
}  // namespace
#include "actors/actor_classes.h"
#include "ai/ai_manager.h"
#include "ai/base_monster.h"
#include "ai/monster_classes.h"
#include "ai/monsters/explorer.h"
#include "ai/monsters/gunner.h"
#include "ai/monsters/monster_kinds.h"
#include "ai/monsters/sparg.h"
#include "app/clock/game_clock.h"
#include "entity/entity_classes.h"
#include "entity/save_game.h"
#include "entity/stimulus_list.h"
#include "fuzz_entity_world.h"
#include "level/level_classes.h"
#include "render/model/sequence.h"
#include "script/script_server.h"
namespace {

// The world (made once, or joined when another group made it) with the
// three kinds' defs; the next byte picks the kind and whether the image is
// whole or only the kind's part after a valid block of its parents. The
// monster then thinks, flashes, fades, fires, bumps and saves again.
bool ExplorerKindsReady() {
    static const bool ready = [] {
        using namespace vk2;
        using namespace vk2::ai;
        const bool fresh = GetEntityContainer() == nullptr;
        if (fresh)
            fuzz::StartEntityEngine({RegisterEntityClasses, RegisterLevelClasses, RegisterActorClasses,
                                     RegisterMonsterClasses, RegisterMonsterKindClasses});
        g_scriptServer.ExecString(
            "Def = Def or {}\n"
            "Def.fuzz_explorer = { class = 'Explorer', health = 60, damageable = true }\n"
            "Def.fuzz_sparg = { class = 'Sparg', health = 100, damageable = true }\n"
            "Def.fuzz_gunner = { class = 'Gunner', health = 100, damageable = true }\n"
            "Def.GunnerShield = { class = 'Shield' }\n"
            "Def.PlasmaProjectileSparg = { class = 'DisrupterProjectile' }\n"
            "Def.DisrupterProjectile = { class = 'DisrupterProjectile' }\n"
            "Def.ExplorePoint = { class = 'TagPoint' }\n"
            "PostEffects = { flash_timeout = 0/0, StartBlind = function() end }\n",
            "fuzz");
        if (fresh) {
            fuzz::StartEntityWorld("Materials = { Default = { phys = {} } }");
            AIManager::Create();
            StimulusList::Create();
            GameClock::delta = 0.05f;
            GameClock::gameTime = 1.0f;
            return fuzz::EntityWorldReady();
        }
        return GetEntityDefs()->Load() && GetEntityContainer() != nullptr;
    }();
    return ready;
}

void ReadExplorerKinds(const uint8_t* data, size_t size) {
    using namespace vk2;
    using namespace vk2::ai;
    if (!ExplorerKindsReady() || size < 1) return;
    static const char* const kDefs[] = {"fuzz_explorer", "fuzz_sparg", "fuzz_gunner"};
    EntityContainer* container = GetEntityContainer();
    BaseMonster* monster =
        BaseMonster::Cast(container->SpawnEntityByDefName(kDefs[(data[0] >> 1) % 3], "fuzzKind"));
    BaseEntity* point = container->SpawnEntityByDefName("ExplorePoint", "ExplorePoint1");
    if (point) point->SetPosition({0, 0, -5});
    if (monster) {
        SaveGame save;
        save.Begin();
        if (!(data[0] & 1)) monster->AnimatedEntity::SaveRuntime(save);
        if (size > 1) save.Write(data + 1, size - 1);
        save.SetReadPos(SaveGame::kHeaderSize);
        monster->LoadRuntime(save);
        monster->SetFlag(EntityFlags::kRemoved, false);
        rend::FrameCommand command;
        for (uint32_t kind : {14u, 29u, 31u, 32u, 30u}) {
            command.command = kind;
            monster->HandleFrameCommand(command, 0.0f);
        }
        for (int i = 0; i < 4 && !monster->IsRemoved(); ++i) {
            GameClock::gameTime += GameClock::delta;
            monster->Think();
            ++GameClock::frameCount;
        }
        monster->SetFlag(EntityFlags::kRemoved, false);
        if (Sparg* sparg = Sparg::Cast(monster)) {
            sparg->UpdateInvisibility(GameClock::delta);
            sparg->OnBumpEntity(point, {1, 0, 0});
        }
        if (Gunner* gunner = Gunner::Cast(monster)) {
            gunner->EvadeDirection();
            gunner->RaiseShields();
            gunner->HideShields();
        }
        monster->SelectCombatState();
        monster->UpdateAttackFlags();
        monster->SelectActivity();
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
}

// The sentry gun, the disrupter and the annihilator.
void ReadSentryKinds(const uint8_t*, size_t) {}

// The colossus, the parasite and the surgeon.
void ReadColossusKinds(const uint8_t*, size_t) {}

const Reader kReaders[] = {ReadSoldierKinds, ReadKamikadzeKinds, ReadExplorerKinds, ReadSentryKinds,
                           ReadColossusKinds};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const size_t count = sizeof kReaders / sizeof kReaders[0];
    kReaders[data[0] % count](data + 1, size - 1);
    return 0;
}
