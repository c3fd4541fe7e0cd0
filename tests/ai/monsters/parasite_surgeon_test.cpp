// The parasite's contact attack, burst and birth, and the surgeon's births,
// attack reach and flight.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/monsters/monster_kinds.h"
#include "ai/monsters/parasite.h"
#include "ai/monsters/surgeon.h"
#include "ai/squad.h"
#include "core/console/cvar_table.h"
#include "entity/action_events.h"
#include "entity/entity_defs.h"
#include "entity/stimulus_list.h"
#include "platform/random.h"
#include "render/model/sequence.h"
#include "ai/monster_fixture.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// Tests how parasites burst and are born, and how a surgeon breeds them, attacks and flees. The
// helpers spawn a squad, a surgeon and a parasite, and the tests then write the enemy, distance
// and flag fields directly and call one state method or choice at a time. Results are read from
// the monster's state, the queue of action events and the stimulus list. The records' names
// matter: the birth test finds the young under "Parasite", and the log checks expect the surgeon
// to be called "doc".
class BreedingTest : public MonsterTest {
protected:
    static constexpr const char* kKindDefs = R"(
        sq_def = { class = 'Squad' },
        surgeon = { class = 'Surgeon', model = 'doctor', damageable = true, health = 100, relationship_group = 1,
                    attack_dist = 3, parasit_born_bone = 'b1', parasit_born_bone2 = 'b2', melee_bone1 = 'b3',
                    melee_bone2 = 'b4', damage = 7 },
        grunt = { class = 'RecordingMonster', model = 'beast', damageable = true, health = 100, relationship_group = 1 },
    )";
    // Kept apart from the other records so that a test can load a different class under the same
    // name.
    static constexpr const char* kParasiteDef = R"(
        Parasite = { class = 'Parasite', model = 'beast', damageable = true, health = 10, damage = 12,
                     relationship_group = 1 },
    )";

    void SetUp() override {
        MonsterTest::SetUp();
        RegisterMonsterKindClasses();
        // b1 and b2, the birth bones, sit 0.5 to either side at height 1; b3 and b4, the melee
        // bones, are higher and 0.5 ahead. The idle track holds b1 at its rest place.
        MakeModel({{-1, {}, {}}, {0, {0.5f, 1, 0}, {}}, {0, {-0.5f, 1, 0}, {}}, {0, {0.4f, 1.5f, -0.5f}, {}},
                   {0, {-0.4f, 1.5f, -0.5f}, {}}},
                  "doctor")
            .Add({"idle", 1, 1.0f, {Slide(1, {0.5f, 1, 0}, {0.5f, 1, 0})}});
        ASSERT_TRUE(PlayerDefs(std::string(kMonsterDefs) + kKindDefs + kParasiteDef));
        plat::SeedRandom(3);
    }
    // The cvar is global and the reach test leaves it at 0, so it is set back to 1 for whatever
    // runs next.
    void TearDown() override {
        cvars::test_surgeonRotAndAttack.SetInt(1);
        MonsterTest::TearDown();
    }
    Squad* MakeSquad() {
        auto* s = Squad::Cast(m_container->SpawnEntityByDefName("sq_def", "sq"));
        EXPECT_NE(s, nullptr);
        return s;
    }
    // A null squad leaves the surgeon outside any squad, which is the case the error message is
    // about.
    Surgeon* Doctor(Squad* squad, const Vec3& at = {0, 0, 0}) {
        auto* s = Surgeon::Cast(m_container->SpawnEntityByDefName("surgeon", "doc"));
        EXPECT_NE(s, nullptr);
        if (!s) return nullptr;
        s->SetPosition(at);
        if (squad) {
            EXPECT_TRUE(squad->AddMember(s));
        }
        return s;
    }
    Parasite* Bug(const Vec3& at) {
        auto* p = Parasite::Cast(m_container->SpawnEntityByDefName("Parasite", nullptr));
        EXPECT_NE(p, nullptr);
        if (p) p->SetPosition(at);
        return p;
    }
    // Counts events waiting in the queue, so it shows how often one was raised, not whether it was
    // carried out. Without a queue the answer is 0.
    static int QueuedOf(const char* action) {
        int n = 0;
        ActionEventQueue* q = GetActionEventQueue();
        for (int i = 0; q && i < q->Count(); ++i)
            if (std::string(static_cast<const char*>(q->At(i)->actionName)) == action) ++n;
        return n;
    }
    // Matches the source's handle as well as the key, so another parasite's burst is not taken for
    // this one. Null means that no such entry exists.
    static const Stimulus* BurstStimulus(const BaseEntity* source) {
        StimulusList* list = StimulusList::Get();
        for (int i = 0; list && i < StimulusList::kCapacity; ++i) {
            const Stimulus& s = list->Entry(i);
            if (s.key == StimulusKey::kParasiteDeath && s.source == source->GetHandle()) return &s;
        }
        return nullptr;
    }
};

// --- Parasite.

TEST_F(BreedingTest, ParasiteSparesFriendsAndBurstsOnceOnAnEnemy) {
    Parasite* p = Bug({0, 0, 0});
    RecordingMonster* mate = Monster({1, 0, 0}, "grunt");
    PlayerCharacter* player = PlayerAt({0, 0, -1});
    ASSERT_NE(p, nullptr);
    ASSERT_NE(mate, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(p->m_damage, 12.0f);
    EXPECT_EQ(p->m_hullType, 2);
    EXPECT_EQ(p->GetCharacterType(), 4);

    // The grunt shares the parasite's relationship group 1, so neither a bump nor a step sets the
    // parasite off.
    p->OnBumpEntity(mate, {1, 0, 0});
    p->OnSteppedOn(mate);
    EXPECT_FLOAT_EQ(mate->GetHealth(), 100.0f);
    EXPECT_FALSE(p->IsRemoved());

    // An action name used nowhere else, so QueuedOf counts just this parasite's death event.
    FireAction* a = p->m_diedEvent.PushFront();
    a->target = "probe";
    a->action = "DiedProbe";
    p->OnBumpEntity(player, {0, 0, -1});
    // The record's damage of 12 is taken once: 100 - 12 = 88.
    EXPECT_FLOAT_EQ(player->GetHealth(), 88.0f);
    // The parasite is marked as removed but can still be read, which the later contacts and
    // BurstStimulus rely on.
    EXPECT_TRUE(p->IsRemoved());
    EXPECT_EQ(QueuedOf("DiedProbe"), 1);
    // Later contacts of the same frame hurt nobody.
    p->OnSteppedOn(player);
    p->OnBumpEntity(player, {0, 0, -1});
    EXPECT_FLOAT_EQ(player->GetHealth(), 88.0f);
    EXPECT_EQ(QueuedOf("DiedProbe"), 1);

    // The burst leaves a stimulus for others to notice, with a radius of 20 and a life of one
    // second of game time.
    const Stimulus* s = BurstStimulus(p);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, 1u);
    EXPECT_FLOAT_EQ(s->radius, 20.0f);
    EXPECT_FLOAT_EQ(s->expiry, GameClock::gameTime + 1.0f);
}

// Damage of 50 against 10 health takes the other way into the burst. Death by damage and the burst
// must still raise one event between them.
TEST_F(BreedingTest, AParasiteKilledByAWeaponBurstsWithOneDeathEvent) {
    Parasite* p = Bug({0, 0, 0});
    ASSERT_NE(p, nullptr);
    FireAction* a = p->m_diedEvent.PushFront();
    a->target = "probe";
    a->action = "DiedProbe";
    p->TakeDamage(Hit(50.0f, DamageType::kBullet));
    EXPECT_TRUE(p->IsRemoved());
    EXPECT_EQ(QueuedOf("DiedProbe"), 1);
    const Stimulus* s = BurstStimulus(p);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->expiry, GameClock::gameTime + 1.0f);
}

// Two things end the hiding: the light command during the birth, or the end of the birth if that
// command never comes.
TEST_F(BreedingTest, ANewbornParasiteStaysHiddenUntilTheLightCommandOrItsBirthEnds) {
    Parasite* p = Bug({0, 0, 0});
    ASSERT_NE(p, nullptr);
    p->StartBorn();
    EXPECT_TRUE(p->HasFlag(EntityFlags::kHidden));
    EXPECT_EQ(p->GetCurrentStateId(), ParasiteState::kBorn);
    rend::FrameCommand light;
    // Frame commands are handled by number, so the name is looked up first.
    light.command = static_cast<uint32_t>(rend::GetFrameCommandId("ai_toggle_light"));
    p->HandleFrameCommand(light, 0.0f);
    EXPECT_FALSE(p->HasFlag(EntityFlags::kHidden));

    // Hides the parasite again, so that the second way out is tested from the same start.
    p->StartBorn();
    int stage = 0;
    p->StateBorn(stage);
    stage = 1;
    p->StateBorn(stage);  // the model has no birth sequence: done at once
    EXPECT_FALSE(p->HasFlag(EntityFlags::kHidden));
    EXPECT_EQ(p->GetCurrentStateId(), MonsterState::kCombat);
    // The birth has no stage 2, and an unknown stage fails.
    stage = 2;
    EXPECT_EQ(p->StateBorn(stage), StageResult::kFailed);
}

// Without a failed target the parasite would approach. Once the player and its place are in
// m_failedTargets, the choice falls back to combat.
TEST_F(BreedingTest, AParasiteWhoseEnemyFailedStaysInTheHub) {
    Parasite* p = Bug({0, 0, 0});
    PlayerCharacter* player = PlayerAt({0, 0, -8});
    ASSERT_NE(p, nullptr);
    ASSERT_NE(player, nullptr);
    p->SetCurrentEnemy(player);
    p->m_enemyLastKnownPos = player->GetPos();
    EXPECT_EQ(p->SelectCombatState(), MonsterState::kApproaching);
    p->m_failedTargets.Add(player->GetPos(), player);
    EXPECT_EQ(p->SelectCombatState(), MonsterState::kCombat);
    // Both flags are set by hand first, so that their clearing by UpdateAttackFlags can be seen.
    p->m_flagsC |= MonsterFlagC::kInAttackReach | MonsterFlagC::kCanRangeAttack;
    p->UpdateAttackFlags();
    EXPECT_EQ(p->m_flagsC & (MonsterFlagC::kInAttackReach | MonsterFlagC::kCanRangeAttack), 0);
}

// --- Surgeon.

TEST_F(BreedingTest, BirthsFillTheSquadUpToFive) {
    // The surgeon counts toward the five: with 2 others there are 3 members and room for 2 births,
    // with 3 others room for 1, with 4 others none.
    struct Case {
        int others;
        size_t born;
    } cases[] = {{2, 2}, {3, 1}, {4, 0}};
    for (const Case& k : cases) {
        Squad* squad = MakeSquad();
        ASSERT_NE(squad, nullptr);
        Surgeon* doc = Doctor(squad);
        ASSERT_NE(doc, nullptr);
        for (int i = 0; i < k.others; ++i) {
            RecordingMonster* m = Monster({5.0f + i, 0, 5}, "grunt");
            ASSERT_NE(m, nullptr);
            ASSERT_TRUE(squad->AddMember(m));
        }
        PlayerCharacter* player = PlayerAt({0, 0, -10});
        ASSERT_NE(player, nullptr);
        doc->SetCurrentEnemy(player);
        // Ten units is beyond the attack_dist of 3, and the cleared flags leave no attack in
        // reach, so the choice is between birth and flight.
        doc->m_distToEnemy = 10.0f;
        doc->m_flagsC = 0;
        const int choice = doc->SelectCombatState();
        if (k.born == 0) {
            EXPECT_EQ(choice, MonsterState::kFlee);
        } else {
            EXPECT_EQ(choice, SurgeonState::kBorn);
            // Enters at the stage that delivers the young, without playing through the earlier
            // ones.
            int stage = 2;
            doc->StateBorn(stage);
            std::vector<BaseEntity*> born = OfDef("Parasite");
            ASSERT_EQ(born.size(), k.born) << k.others;
            for (size_t i = 0; i < born.size(); ++i) {
                Parasite* p = Parasite::Cast(born[i]);
                ASSERT_NE(p, nullptr);
                // Names are numbered from 1, and each case expects the numbering to start afresh.
                EXPECT_EQ(std::string(p->GetName()), "Parasite" + std::to_string(i + 1));
                // The young take the surgeon's group and squad, and begin hidden in their own
                // birth state.
                EXPECT_EQ(p->GetRelationshipGroup(), doc->GetRelationshipGroup());
                EXPECT_EQ(p->GetCurrentStateId(), ParasiteState::kBorn);
                EXPECT_TRUE(p->HasFlag(EntityFlags::kHidden));
                EXPECT_TRUE(squad->IsMember(p));
            }
            EXPECT_FLOAT_EQ(doc->m_parasiteBornTimer, GameClock::gameTime + 5.0f);
            // No second birth before the timer.
            EXPECT_NE(doc->SelectCombatState(), SurgeonState::kBorn);
        }
        // Empties the world so that the next case counts its own parasites and can use the names
        // "sq" and "doc" again.
        m_container->Clear();
    }
}

// Lack of a squad is logged but does not fail PostSpawn. With the enemy far off, the surgeon flees
// where it would otherwise breed.
TEST_F(BreedingTest, ASurgeonWithoutASquadNeverBreedsAndSaysSo) {
    LogCapture log;
    Surgeon* doc = Doctor(nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->PostSpawn());
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "'doc' must be in squad"));
    PlayerCharacter* player = PlayerAt({0, 0, -10});
    ASSERT_NE(player, nullptr);
    doc->SetCurrentEnemy(player);
    doc->m_distToEnemy = 10.0f;
    EXPECT_EQ(doc->SelectCombatState(), MonsterState::kFlee);
}

TEST_F(BreedingTest, ABirthOfAnotherClassIsRemovedAndLogged) {
    // The usual Parasite record has to go first; the reload then gives that name to a plain
    // entity.
    GetEntityDefs()->Clear();
    ASSERT_TRUE(PlayerDefs(std::string(kMonsterDefs) + kKindDefs + "Parasite = { class = 'BaseEntity' },"));
    Squad* squad = MakeSquad();
    Surgeon* doc = Doctor(squad);
    ASSERT_NE(doc, nullptr);
    LogCapture log;
    // The entity does spawn, but it is not a parasite, so the birth reports failure and must leave
    // nothing behind.
    EXPECT_FALSE(doc->GiveBirth(doc->m_leftBornBone));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "'doc' Can't spawn parasite"));
    EXPECT_TRUE(OfDef("Parasite").empty());
    // A failed birth does not start the pause before the next one.
    EXPECT_FLOAT_EQ(doc->m_parasiteBornTimer, 0.0f);
}

TEST_F(BreedingTest, WithoutTurnAndAttackAnEnemyBehindIsNotInReach) {
    Surgeon* doc = Doctor(MakeSquad());
    PlayerCharacter* player = PlayerAt({0, 0, 2});
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(player, nullptr);
    doc->SetCurrentEnemy(player);
    // Two units is inside the attack_dist of 3, so the angle alone decides the cases below.
    doc->m_distToEnemy = 2.0f;
    struct Case {
        int cvar;
        float yaw;
        bool reach;
    } cases[] = {{1, 180.0f, true}, {0, 180.0f, false}, {0, 30.0f, true}, {0, -45.0f, false}};
    for (const Case& k : cases) {
        cvars::test_surgeonRotAndAttack.SetInt(k.cvar);
        doc->m_yawToEnemy = k.yaw;
        doc->UpdateAttackFlags();
        EXPECT_EQ((doc->m_flagsC & MonsterFlagC::kInAttackReach) != 0, k.reach) << k.cvar << " " << k.yaw;
    }
    // Set by hand because the last case left it clear.
    doc->m_flagsC |= MonsterFlagC::kInAttackReach;
    EXPECT_EQ(doc->SelectCombatState(), MonsterState::kMeleeAttack);
}

TEST_F(BreedingTest, AfterAnAttackTheFlightLastsThreeToFiveSecondsUnlessTheEnemyStaysInReach) {
    Surgeon* doc = Doctor(MakeSquad());
    PlayerCharacter* player = PlayerAt({0, 0, -2});
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(player, nullptr);
    doc->SetCurrentEnemy(player);
    // The length is random, so 19 seeds are tried and each must fall between 3 and 5 seconds.
    for (int seed = 1; seed < 20; ++seed) {
        plat::SeedRandom(static_cast<uint32_t>(seed));
        int stage = 1;
        doc->StateAttack(stage);  // no sequence plays: the blow is over
        // The field holds a point in game time, so the present time is taken off to get the
        // length.
        const float timeout = doc->m_meleeAttackTimeout - GameClock::gameTime;
        EXPECT_GE(timeout, 3.0f);
        EXPECT_LE(timeout, 5.0f);
        const int next = doc->GetCurrentStateId();
        EXPECT_TRUE(next == MonsterState::kCombat || next == MonsterState::kFlee) << next;
    }
    // Within reach before the timeout: the flight goes on; after it, it ends.
    doc->m_flagsC |= MonsterFlagC::kInAttackReach;
    // The attacks above left states queued; they are cleared so that flight is the current one.
    doc->m_stateThread.ClearStates();
    doc->m_stateThread.QueueState(MonsterState::kFlee, 0.0f);
    int stage = 2;
    // Keeps the state's own timer 4 seconds ahead, so that it cannot be what ends the flight.
    doc->m_stateTimer = GameClock::gameTime + 4.0f;
    doc->m_flagsB = 0;
    ASSERT_NE(doc->GetEnemy(), nullptr);
    // Guards the next check: waiting proves something only while the timeout is still ahead.
    EXPECT_LT(GameClock::gameTime, doc->m_meleeAttackTimeout);
    EXPECT_EQ(doc->StateFlee(stage), StageResult::kWait);
    // Longer than the longest pause of 5 seconds, so the timeout has passed whatever was drawn.
    // The 4 second timer has run out too and is renewed below.
    Advance(5.5f);
    doc->m_stateTimer = GameClock::gameTime + 4.0f;
    doc->StateFlee(stage);
    EXPECT_EQ(doc->GetCurrentStateId(), MonsterState::kCombat);
    doc->m_flagsC = 0;
    stage = 4;
    EXPECT_EQ(doc->StateFlee(stage), StageResult::kFailed);
}

}  // namespace
}  // namespace vk2::ai::test
