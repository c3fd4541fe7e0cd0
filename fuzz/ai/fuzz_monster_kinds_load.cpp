// libFuzzer target for the monster kinds' saved records. The first byte
// picks the reader (a kind group's records), the rest is its input. Nothing
// may read past the input, hang or crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ai/monsters/leg_ik.h"
#include "entity/save_game.h"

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
// The sentry gun, the disrupter and the annihilator.
#include "actors/actor_classes.h"
#include "ai/ai_manager.h"
#include "ai/monster_classes.h"
#include "ai/monsters/annihilator.h"
#include "ai/monsters/disrupter.h"
#include "ai/monsters/monster_kinds.h"
#include "ai/monsters/sentry_gun.h"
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

// One world for every group, made at the first input: the engine with all
// the kinds' classes, each group's defs, the AI manager and the stimulus
// list. (A group making its own would reset the class registry under the
// others' entities.)
bool KindsWorldReady() {
    using namespace vk2;
    using namespace vk2::ai;
    static const bool ready = [] {
        fuzz::StartEntityEngine({RegisterEntityClasses, RegisterLevelClasses, RegisterActorClasses,
                                 RegisterMonsterClasses, RegisterMonsterKindClasses});
        g_scriptServer.ExecString(
            "Def = Def or {}\n"
            // The kamikadze, the hunter and the terminator.
            "Def.fuzz_kami = { class = 'Kamikadze', health = 10, damageable = true }\n"
            "Def.fuzz_hunter = { class = 'Hunter', health = 50, damageable = true }\n"
            "Def.fuzz_gun = { class = 'WeaponChainGun' }\n"
            "Def.fuzz_terminator = { class = 'Terminator', health = 100, damageable = true, ranged_weapon = 'fuzz_gun' }\n"
            // The explorer, the sparg and the gunner.
            "Def.fuzz_explorer = { class = 'Explorer', health = 60, damageable = true }\n"
            "Def.fuzz_sparg = { class = 'Sparg', health = 100, damageable = true }\n"
            "Def.fuzz_gunner = { class = 'Gunner', health = 100, damageable = true }\n"
            "Def.GunnerShield = { class = 'Shield' }\n"
            "Def.PlasmaProjectileSparg = { class = 'DisrupterProjectile' }\n"
            "Def.DisrupterProjectile = { class = 'DisrupterProjectile' }\n"
            "Def.ExplorePoint = { class = 'TagPoint' }\n"
            "PostEffects = { flash_timeout = 0/0, StartBlind = function() end }\n"
            // The sentry gun, the disrupter and the annihilator.
            "Def.fuzz_sentry = { class = 'SentryGun', health = 50, damageable = true, physics = { solid_type = 2 } }\n"
            "Def.fuzz_disrupter = { class = 'Disrupter', health = 50, damageable = true, physics = { solid_type = 2 } }\n"
            "Def.fuzz_annihilator = { class = 'Annihilator', health = 100, damageable = true }\n"
            "Def.EffectEntity = { class = 'EffectEntity' }\n"
            // The colossus, the parasite and the surgeon.
            "Def.fuzz_colossus = { class = 'Colossus', health = 500, damageable = true, relationship_group = 2 }\n"
            "Def.fuzz_surgeon = { class = 'Surgeon', health = 100, damageable = true, relationship_group = 2 }\n"
            "Def.Parasite = { class = 'Parasite', health = 5, damageable = true, relationship_group = 2 }\n"
            "Def.ColossusProjectile = { class = 'DisrupterProjectile' }\n"
            "Def.fuzz_squad = { class = 'Squad' }\n"
            "Def.fuzz_enemy = { class = 'BaseMonster', health = 100, damageable = true, relationship_group = 3 }\n",
            "fuzz");
        fuzz::StartEntityWorld("Materials = { Default = { phys = {} } }");
        AIManager::Create();
        StimulusList::Create();
        GameClock::delta = 0.05f;
        GameClock::gameTime = 1.0f;
        return fuzz::EntityWorldReady();
    }();
    return ready;
}

using Reader = void (*)(const uint8_t* data, size_t size);

// The soldier and the marauder: the leg IK record; what was read must stay
// within four legs and write back to no more than it held.
void ReadSoldierKinds(const uint8_t* data, size_t size) {
    vk2::ai::SaveGame save;
    save.Write(data, size);
    save.SetReadPos(0);
    vk2::ai::LegIK ik;
    ik.Load(save);
    if (ik.count < 0 || ik.count > vk2::ai::LegIK::kMaxLegs) std::abort();
    ik.SetPlanted(-1, true);
    ik.SetPlanted(ik.count, false);
    vk2::ai::SaveGame out;
    ik.Save(out);
    if (out.Size() != 4u + 17u * static_cast<uint32_t>(ik.count)) std::abort();
}

// The kamikadze, the hunter and the terminator.
bool SetUpKamikadzeKinds() { return KindsWorldReady(); }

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
bool ExplorerKindsReady() { return KindsWorldReady(); }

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
// The first byte picks the kind (0 sentry, 1 disrupter, 2 annihilator) and,
// by bit 2, whether the rest is the whole run-time image or follows a valid
// block of the parents; the last input byte, when there is one, is also the
// physics-state byte (bit 3: read after a body was built). Each then thinks
// a few frames, folds or fires, and saves itself again.
bool StartSentryKinds() { return KindsWorldReady(); }

void ReadSentryKinds(const uint8_t* data, size_t size) {
    using namespace vk2;
    using namespace vk2::ai;
    static const bool ready = StartSentryKinds();
    if (!ready || size < 1) return;
    EntityContainer* container = GetEntityContainer();
    const char* const defs[] = {"fuzz_sentry", "fuzz_disrupter", "fuzz_annihilator"};
    auto* monster = BaseMonster::Cast(container->SpawnEntityByDefName(defs[(data[0] & 3) % 3], nullptr));
    if (!monster) return;
    const bool whole = (data[0] & 4) != 0;
    SaveGame save;
    save.Begin();
    if (!whole) monster->AnimatedEntity::SaveRuntime(save);
    if (size > 1) save.Write(data + 1, size - 1);
    save.SetReadPos(SaveGame::kHeaderSize);
    monster->LoadRuntime(save);
    monster->SetFlag(EntityFlags::kRemoved, false);
    monster->SetFlag(EntityFlags::kDead, false);
    // The physics byte, alone, with or without a body first.
    if (data[0] & 8) monster->CreatePhysics();
    SaveGame physics;
    physics.Begin();
    if (size > 1) physics.WriteByte(data[size - 1]);
    physics.SetReadPos(SaveGame::kHeaderSize);
    monster->LoadPhysicsState(physics);
    monster->LoadPhysicsState(physics);  // nothing left: nothing changes
    for (int i = 0; i < 6; ++i) {
        GameClock::gameTime += GameClock::delta;
        monster->Think();
        ++GameClock::frameCount;
    }
    if (auto* gun = SentryGun::Cast(monster)) {
        gun->SwitchGun(!gun->m_gunActive);
        gun->TrackTarget();
        gun->TurnStep();
        gun->UpdateBurstSounds();
    } else if (auto* disrupter = Disrupter::Cast(monster)) {
        disrupter->UpdateAttackFlags();
        disrupter->SelectActivity();
        disrupter->FireProjectile();
    } else if (auto* rammer = Annihilator::Cast(monster)) {
        rammer->UpdateSwings(GameClock::delta);
        rammer->SelectActivity();
        rammer->SelectCombatState();
        rammer->FireProjectile();
    }
    SaveGame again;
    again.Begin();
    monster->SaveRuntime(again);
    monster->SavePhysicsState(again);
    monster->SetFlag(EntityFlags::kRemoved, false);
    monster->SetFlag(EntityFlags::kDead, false);
    monster->Remove();
    GetActionEventQueue()->Clear();
    container->Clear();
}

// The colossus, the parasite and the surgeon.
}  // namespace

#include "actors/actor_classes.h"
#include "ai/ai_manager.h"
#include "ai/monster_classes.h"
#include "ai/monsters/colossus.h"
#include "ai/monsters/monster_kinds.h"
#include "ai/monsters/parasite.h"
#include "ai/monsters/surgeon.h"
#include "ai/squad.h"
#include "app/clock/game_clock.h"
#include "entity/entity_classes.h"
#include "entity/save_game.h"
#include "entity/stimulus_list.h"
#include "level/level_classes.h"
#include "fuzz_entity_world.h"

namespace {


bool SetupColossusKinds() { return KindsWorldReady(); }

// The kind's save image (byte 0: the kind, bit 2 whole image or only the
// kind's part after a valid block of BaseMonster's), then a few thinks,
// the combat choice and each own state at a stage of the input, and a save.
void ReadColossusKinds(const uint8_t* data, size_t size) {
    using namespace vk2;
    using namespace vk2::ai;
    static const bool ready = SetupColossusKinds();
    if (!ready || size < 1) return;
    EntityContainer* container = GetEntityContainer();
    const char* defs[3] = {"fuzz_colossus", "fuzz_surgeon", "Parasite"};
    const int kind = data[0] % 3;
    Squad* squad = Squad::Cast(container->SpawnEntityByDefName("fuzz_squad", "fuzzSquad"));
    BaseMonster* enemy = BaseMonster::Cast(container->SpawnEntityByDefName("fuzz_enemy", "fuzzEnemy"));
    BaseMonster* monster = BaseMonster::Cast(container->SpawnEntityByDefName(defs[kind], "fuzzKind"));
    if (monster) {
        if (squad) squad->AddMember(monster);
        SaveGame save;
        save.Begin();
        if (!(data[0] & 4)) monster->BaseMonster::SaveRuntime(save);
        if (size > 1) save.Write(data + 1, size - 1);
        save.SetReadPos(SaveGame::kHeaderSize);
        monster->LoadRuntime(save);
        monster->SetFlag(EntityFlags::kRemoved, false);
        monster->SetFlag(EntityFlags::kDead, false);
        if (enemy) {
            enemy->SetPosition({0, 0, -6});
            monster->SetCurrentEnemy(enemy);
        }
        for (int i = 0; i < 4 && !monster->IsRemoved(); ++i) {
            GameClock::gameTime += GameClock::delta;
            monster->Think();
            ++GameClock::frameCount;
        }
        const int stage = size > 1 ? data[1] % 5 : 0;
        if (!monster->IsRemoved()) {
            monster->UpdateAttackFlags();
            monster->SelectCombatState();
            int s = stage;
            if (Colossus* c = Colossus::Cast(monster)) {
                c->m_behavior = size > 2 ? data[2] % 5 : 0;
                c->ChooseEnemy(enemy, monster);
                int (Colossus::*states[])(int&) = {
                    &Colossus::StateAttack,      &Colossus::StateLowAttack, &Colossus::StateFire,
                    &Colossus::StateThrowAway,   &Colossus::StateApproaching, &Colossus::StateThreat,
                    &Colossus::StatePain,        &Colossus::StateIdleWait,  &Colossus::StateRotateToEnemy,
                    &Colossus::StateStrafe};
                for (auto state : states) {
                    s = stage;
                    (c->*state)(s);
                }
                c->PostThink();
                c->SelectActivity();
                c->NoteAttackedEnemy();
            } else if (Surgeon* doc = Surgeon::Cast(monster)) {
                for (auto state : {&Surgeon::StateBorn, &Surgeon::StateAttack, &Surgeon::StateFlee}) {
                    s = stage;
                    (doc->*state)(s);
                }
                doc->PostThink();
            } else if (Parasite* p = Parasite::Cast(monster)) {
                for (auto state : {&Parasite::StateApproaching, &Parasite::StateBorn}) {
                    s = stage;
                    (p->*state)(s);
                }
                if (enemy && size > 3 && (data[3] & 1)) p->Touch(enemy);
            }
        }
        if (!monster->IsRemoved()) {
            SaveGame again;
            again.Begin();
            monster->SaveRuntime(again);
            monster->SetFlag(EntityFlags::kDead, false);
            monster->Remove();
        }
    }
    GetActionEventQueue()->Clear();
    container->Clear();
}

const Reader kReaders[] = {ReadSoldierKinds, ReadKamikadzeKinds, ReadExplorerKinds, ReadSentryKinds,
                           ReadColossusKinds};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const size_t count = sizeof kReaders / sizeof kReaders[0];
    kReaders[data[0] % count](data + 1, size - 1);
    return 0;
}
