// BaseMonster's think loop: dormancy far from the camera, npc_think, the
// perception tick, the state switch under a scripted run, activation and the
// frame commands a monster handles.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/monster_world_fixture.h"
#include "render/model/sequence.h"

namespace vk2::ai::test {
namespace {

using MonsterThinkTest = MonsterWorldTest;

// Dormancy is a countdown in game time, so the test sets the clock and the timer by hand and walks
// across the five-second edge: 245 frames of 0.02 s give 4.9 s, ten more give 5.1 s.
TEST_F(MonsterThinkTest, FarFromTheCameraAMonsterSleepsFiveSecondsAfterItWasNearAndWakesAtOnce) {
    ASSERT_TRUE(MonsterDefs());
    // The camera at the origin, looking down -z; the monster 31 units behind it.
    TestMonster* m = Monster({0, 1, 31});
    ASSERT_NE(m, nullptr);
    GameClock::gameTime = 0.0f;
    m->m_dormantTimer = kDormantDelay;  // last near at time 0
    // Forced into kThreat first, so that finding kIdle later shows that going dormant changed the
    // state.
    m->SetState(MonsterState::kThreat, true);
    Think(m, 245);  // 4.9 s
    EXPECT_FALSE(m->IsDormant());
    Think(m, 10);
    EXPECT_TRUE(m->IsDormant());
    EXPECT_EQ(m->GetCurrentStateId(), MonsterState::kIdle);
    // A dormant monster neither updates nor perceives.
    const int updates = m->updates;
    Think(m, 20);
    EXPECT_EQ(m->updates, updates);

    // At 29 units it wakes in that frame, and its next update is a
    // perception tick.
    m->SetPosition({0, 1, 29});
    // Stamped with the present, so that a rebalance wanted one 0.02 s frame later comes from the
    // waking and not from elapsed time.
    AIManager::Get()->SetLastRebalanceTime(GameClock::gameTime);
    const size_t ticks = m->tickTimes.size();
    Think(m, 1);
    EXPECT_FALSE(m->IsDormant());
    EXPECT_TRUE(AIManager::Get()->NeedsRebalance(GameClock::gameTime));
    Think(m, 1);
    // Two frames have run since the move, but they add a single update between them.
    EXPECT_EQ(m->updates, updates + 1);
    EXPECT_EQ(m->tickTimes.size(), ticks + 1);
    // Near again, the five seconds start over.
    EXPECT_FLOAT_EQ(m->m_dormantTimer, GameClock::gameTime + kDormantDelay);
}

// The three monsters stand 40 units out in different directions, one of them straight ahead of the
// camera. The third has no exemption and is the control that shows the wait was long enough.
TEST_F(MonsterThinkTest, IgnoringDormancyOrAScriptedRunKeepsAFarMonsterAwake) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* a = Monster({0, 1, 40}, "a");
    TestMonster* b = Monster({0, 1, -40}, "b");
    TestMonster* c = Monster({40, 1, 0}, "c");
    ASSERT_TRUE(a && b && c);
    a->m_ignoreDormant = true;
    b->m_flagsA |= MonsterFlagA::kScripted;
    // The global switch has to be off here, or it would keep all three awake and hide the effect
    // of the per-monster flags.
    cvars::npc_ignoreDormant.SetInt(0);
    // Written out instead of calling Think() per monster, because that helper advances the shared
    // clock on each call. Here all three think at the same game time, for 350 * 0.02 = 7 s, well
    // past the five.
    for (int i = 0; i < 350; ++i) {
        GameClock::gameTime += 0.02f;
        GameClock::delta = 0.02f;
        a->Think();
        b->Think();
        c->Think();
    }
    EXPECT_FALSE(a->IsDormant());
    EXPECT_FALSE(b->IsDormant());
    EXPECT_TRUE(c->IsDormant());
    // The switch also works on a monster already asleep: one frame is enough to wake it, though it
    // has not moved any nearer.
    cvars::npc_ignoreDormant.SetInt(1);
    Think(c, 1);
    EXPECT_FALSE(c->IsDormant());
}

TEST_F(MonsterThinkTest, PerceptionTicksComeEveryTenthOfASecond) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* m = Monster({0, 1, -5});
    ASSERT_NE(m, nullptr);
    // With 0.03 s left and frames of 1/60 s the first tick falls on the second frame, at about
    // 0.033 s, and later ones follow about 0.1 s apart. That makes roughly ten in the second, and
    // the bounds of 9 and 11 leave room for frame rounding.
    m->m_perceptionTimer = 0.03f;
    GameClock::gameTime = 0.0f;
    Think(m, 60, 1.0f / 60.0f);  // one second
    EXPECT_EQ(m->updates, 60);
    ASSERT_GE(m->tickTimes.size(), 9u);
    EXPECT_LE(m->tickTimes.size(), 11u);
    // A tick can land only on a frame, so a gap may miss 0.1 s by up to one frame, about 0.083 to
    // 0.117 s; the extra 1e-4 absorbs float error.
    for (size_t i = 1; i < m->tickTimes.size(); ++i)
        EXPECT_NEAR(m->tickTimes[i] - m->tickTimes[i - 1], 0.1f, 1.0f / 60.0f + 1e-4f);
    // A frame longer than the period still ticks at most once and keeps
    // the countdown positive.
    Think(m, 1, 0.35f);
    // The 0.35 s frame spans three and a half periods. Subtracting a single period would leave the
    // countdown negative, so these two bounds pin it to the range above zero and up to one period.
    EXPECT_GT(m->m_perceptionTimer, 0.0f);
    EXPECT_LE(m->m_perceptionTimer, 0.1f + 1e-6f);
    EXPECT_EQ(m->postThinks, m->updates);
}

// Both monsters get the same ten frames with thinking off. The dead flag alone separates them, and
// it sends the corpse to UpdateCorpse() and not to Update().
TEST_F(MonsterThinkTest, NpcThinkOffFreezesTheLivingButCorpsesKeepTheirUpkeep) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* living = Monster({0, 1, -5}, "living");
    TestMonster* corpse = Monster({2, 1, -5}, "corpse");
    ASSERT_TRUE(living && corpse);
    corpse->SetFlag(EntityFlags::kDead, true);
    cvars::npc_think.SetInt(0);
    Think(living, 10);
    Think(corpse, 10);
    EXPECT_EQ(living->updates, 0);
    EXPECT_EQ(living->postThinks, 0);
    EXPECT_EQ(corpse->corpseUpdates, 10);
    EXPECT_EQ(corpse->updates, 0);
    cvars::npc_think.SetInt(1);
    Think(living, 1);
    // Turning the variable back on needs no further call: the very next frame updates the monster.
    EXPECT_EQ(living->updates, 1);
    // Deactivated or with a zero frame time a living monster does nothing.
    living->SetActiveState(false);
    Think(living, 3);
    EXPECT_EQ(living->updates, 1);
    living->SetActiveState(true);
    // The monster is active again here, so the unchanged count is due to the zero frame time
    // alone.
    Think(living, 2, 0.0f);
    EXPECT_EQ(living->updates, 1);
}

TEST_F(MonsterThinkTest, AnUnforcedStateChangeDuringAScriptedRunIsRefused) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* m = Monster({0, 1, -5});
    ASSERT_NE(m, nullptr);
    // The slot is a marker: a refused change must leave it at 2, while an accepted one gives it up
    // and sets -1.
    m->m_squadSlot = 2;
    // Both flags are set directly, so that the forced change below can be seen to clear the
    // scripted run and the dormancy together.
    m->m_flagsA |= MonsterFlagA::kScripted | MonsterFlagA::kDormant;
    EXPECT_FALSE(m->SetState(MonsterState::kThreat, false));
    EXPECT_EQ(m->GetCurrentStateId(), MonsterState::kIdle);
    EXPECT_TRUE(m->IsScripted());
    EXPECT_EQ(m->m_squadSlot, 2);
    EXPECT_TRUE(m->SetState(MonsterState::kThreat, true));
    EXPECT_EQ(m->GetCurrentStateId(), MonsterState::kThreat);
    EXPECT_FALSE(m->IsScripted());
    EXPECT_FALSE(m->IsDormant());
    EXPECT_EQ(m->m_squadSlot, -1);
    // The new state's entry may sit in either count, so the test takes their sum. One after two
    // attempts means that the refused one queued nothing.
    EXPECT_EQ(m->m_stateThread.QueuedCount() + m->m_stateThread.PendingCount(), 1);
}

TEST_F(MonsterThinkTest, DeactivationHidesAndSilencesAndActivationAsksForARebalance) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* m = Monster({0, 1, -5});
    ASSERT_NE(m, nullptr);
    m->AcceptEvent("DeactivateMonster", m, m, Variant());
    EXPECT_TRUE(m->IsDeactivated());
    EXPECT_TRUE(m->HasFlag(EntityFlags::kNoTarget));
    EXPECT_EQ(m->GetCurrentActivity(), kActivityNone);
    // Fatal on a wrong size because the next line indexes the vector. The two hooks report the
    // same change with opposite values: inactive is true where active is false.
    ASSERT_EQ(m->inactiveCalls.size(), 1u);
    EXPECT_TRUE(m->inactiveCalls[0]);
    ASSERT_EQ(m->activeCalls.size(), 1u);
    EXPECT_FALSE(m->activeCalls[0]);

    GameClock::gameTime = 10.0f;
    AIManager::Get()->SetLastRebalanceTime(GameClock::gameTime);
    // A leftover of 0.07 s makes the reset to zero on activation visible.
    m->m_perceptionTimer = 0.07f;
    m->AcceptEvent("ActivateMonster", m, m, Variant());
    EXPECT_FALSE(m->IsDeactivated());
    EXPECT_FALSE(m->HasFlag(EntityFlags::kNoTarget));
    EXPECT_EQ(m->m_perceptionTimer, 0.0f);
    EXPECT_TRUE(AIManager::Get()->NeedsRebalance(GameClock::gameTime));
    EXPECT_FALSE(m->inactiveCalls.back());
    EXPECT_TRUE(m->activeCalls.back());

    // A corpse ignores the actions; the script method does not ask.
    m->SetFlag(EntityFlags::kDead, true);
    m->AcceptEvent("DeactivateMonster", m, m, Variant());
    EXPECT_FALSE(m->IsDeactivated());
    // SetActiveState() deactivates even the dead, so the check for a corpse belongs to the event
    // path and callers of the method must make their own.
    m->SetActiveState(false);
    EXPECT_TRUE(m->IsDeactivated());
}

// A monster placed inactive waits hidden and untargeted from its first body
// until it is activated; a later body does not put it back to sleep.
TEST_F(MonsterThinkTest, APlacedInactiveMonsterWaitsUntilActivated) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* m = Monster({0, 1, -5});
    ASSERT_NE(m, nullptr);
    // The start flag is applied when a body is created, so the body from spawning has to go before
    // the flag is set and a new one built.
    m->DestroyPhysics();
    m->m_startInactive = true;
    m->CreatePhysics();
    EXPECT_TRUE(m->IsDeactivated());
    EXPECT_TRUE(m->HasFlag(EntityFlags::kNoTarget));
    EXPECT_EQ(m->GetCurrentActivity(), kActivityNone);

    m->AcceptEvent("ActivateMonster", m, m, Variant());
    EXPECT_FALSE(m->IsDeactivated());
    EXPECT_FALSE(m->HasFlag(EntityFlags::kNoTarget));
    m->DestroyPhysics();
    // The test leaves m_startInactive alone between the two bodies, so it is the monster that must
    // not apply it twice.
    m->CreatePhysics();
    EXPECT_FALSE(m->IsDeactivated());
}

TEST_F(MonsterThinkTest, FrameCommandsSwitchDamageReceptionAndGravity) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* m = Monster({0, 1, -5});
    ASSERT_NE(m, nullptr);
    auto command = [&](uint32_t kind) {
        rend::FrameCommand c;
        c.command = kind;
        m->HandleFrameCommand(c, 0.0f);
    };
    EXPECT_STREQ(rend::GetFrameCommandName(kFrameCommandEnableDamage), "ai_enable_dmg_rcv");
    EXPECT_STREQ(rend::GetFrameCommandName(kFrameCommandDisableDamage), "ai_disable_dmg_rcv");
    EXPECT_STREQ(rend::GetFrameCommandName(kFrameCommandGravityDisable), "ai_gravity_disable");
    EXPECT_STREQ(rend::GetFrameCommandName(kFrameCommandGravityEnable), "ai_gravity_enable");
    command(kFrameCommandDisableDamage);
    // Damage reception is kept in two places with opposite sense, kNoDamage on the monster and
    // kDamageable on the entity. Each command has to change both, or they would disagree.
    EXPECT_TRUE(m->m_flagsA & MonsterFlagA::kNoDamage);
    EXPECT_FALSE(m->HasFlag(EntityFlags::kDamageable));
    command(kFrameCommandEnableDamage);
    EXPECT_FALSE(m->m_flagsA & MonsterFlagA::kNoDamage);
    EXPECT_TRUE(m->HasFlag(EntityFlags::kDamageable));

    m->m_verticalSpeed = -3.0f;
    m->m_elevMemory = {1, 2, 3};
    command(kFrameCommandGravityDisable);
    EXPECT_FALSE(m->m_gravityEnabled);
    EXPECT_EQ(m->m_verticalSpeed, 0.0f);
    EXPECT_EQ(m->m_elevMemory, Vec3{});  // no elevator under it
    // Filled again because the disable command has just cleared both values; without this the
    // checks after the enable command would pass even if it did nothing.
    m->m_verticalSpeed = -3.0f;
    m->m_elevMemory = {1, 2, 3};
    command(kFrameCommandGravityEnable);
    EXPECT_TRUE(m->m_gravityEnabled);
    EXPECT_EQ(m->m_verticalSpeed, 0.0f);
    EXPECT_EQ(m->m_elevMemory, Vec3{});
}

}  // namespace
}  // namespace vk2::ai::test
