// libFuzzer target for the monster kinds' saved records. The first byte
// picks the reader (a kind group's records), the rest is its input. Nothing
// may read past the input, hang or crash.
#include <cstddef>
#include <cstdint>

namespace {

using Reader = void (*)(const uint8_t* data, size_t size);

// The soldier and the marauder.
void ReadSoldierKinds(const uint8_t*, size_t) {}

// The kamikadze, the hunter and the terminator.
void ReadKamikadzeKinds(const uint8_t*, size_t) {}

// The explorer, the sparg and the gunner.
void ReadExplorerKinds(const uint8_t*, size_t) {}

// The sentry gun, the disrupter and the annihilator.
void ReadSentryKinds(const uint8_t*, size_t) {}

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

constexpr const char* kColossusDefs =
    "Def = Def or {}\n"
    "Def.fuzz_colossus = { class = 'Colossus', health = 500, damageable = true, relationship_group = 2 }\n"
    "Def.fuzz_surgeon = { class = 'Surgeon', health = 100, damageable = true, relationship_group = 2 }\n"
    "Def.Parasite = { class = 'Parasite', health = 5, damageable = true, relationship_group = 2 }\n"
    "Def.ColossusProjectile = { class = 'DisrupterProjectile' }\n"
    "Def.fuzz_squad = { class = 'Squad' }\n"
    "Def.fuzz_enemy = { class = 'BaseMonster', health = 100, damageable = true, relationship_group = 3 }\n";

bool SetupColossusKinds() {
    using namespace vk2;
    using namespace vk2::ai;
    if (!GetEntityContainer()) {
        fuzz::StartEntityEngine({RegisterEntityClasses, RegisterLevelClasses, RegisterActorClasses,
                                 RegisterMonsterClasses, RegisterMonsterKindClasses});
        g_scriptServer.ExecString(kColossusDefs, "fuzz");
        fuzz::StartEntityWorld("Materials = { Default = { phys = {} } }");
        if (!fuzz::EntityWorldReady()) return false;
    } else {
        RegisterMonsterKindClasses();
        g_scriptServer.ExecString(kColossusDefs, "fuzz");
        GetEntityDefs()->Load();
    }
    if (!AIManager::Get()) AIManager::Create();
    if (!StimulusList::Get()) StimulusList::Create();
    GameClock::delta = 0.05f;
    GameClock::gameTime = 1.0f;
    return true;
}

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
