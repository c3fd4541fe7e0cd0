// The Hunter: its combat choice, attacks by yaw, its gait, the leap's fall
// blow, devouring corpses, the scripted loop, the fatality and gibbing.
#include <cmath>

#include "close_kinds_fixture.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

namespace vk2::ai::test {
namespace {

// Each test runs with npc_ignoreDormant at 1 and puts it back to 0 afterwards. The cvar is global,
// so a test that left it set would change the ones run after it.
class HunterTest : public CloseKindsTest {
protected:
    void SetUp() override {
        CloseKindsTest::SetUp();
        cvars::npc_ignoreDormant.SetInt(1);
    }
    void TearDown() override {
        cvars::npc_ignoreDormant.SetInt(0);
        CloseKindsTest::TearDown();
    }
    // A dead, harvestable corpse with a chest bone.
    RecordingMonster* Corpse(const Vec3& at, const char* name = "corpse") {
        RecordingMonster* c = Monster(at, "corpse", name);
        if (!c) return nullptr;
        // Death is set as a flag and not dealt as damage, so no damage handling runs and the
        // monster stays in place as a corpse.
        c->SetFlag(EntityFlags::kDead, true);
        c->SetFlag(EntityFlags::kUsable, true);
        // A body of its own: the manager's near search lists only those.
        PhysicsObject* body =
            PhysicsWorld::CreateStaticBox(nullptr, {0.3f, 0.3f, 0.3f}, Matrix44::FromTranslation(at), 0);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a pointer.
        EXPECT_TRUE(body && c->AddHitBox(body, 0, 1.0f));
        return c;
    }
};

// One hunter goes through the whole table, so enemy, flags, yaw and failed targets are written
// anew before each choice. Nothing is updated in between; the choice sees just these fields.
TEST_F(HunterTest, CombatChoiceTable) {
    PlayerCharacter* player = PlayerAt({0, 0, -5});
    Hunter* h = Kind<Hunter>("hunter", {0, 0, 0});
    ASSERT_NE(h, nullptr);
    struct Case {
        const char* name;
        bool enemy, reach, failed;
        uint8_t hits;  // flags B
        float yaw;
        bool heard;
        int expected;
    };
    // The three failed rows part by hit and yaw: a ranged hit gives 45, while a melee hit gives 20
    // with the enemy at 120 degrees and 16 with it at 30. With no enemy, damage taken gives 43 and
    // no damage gives 1.
    const Case cases[] = {
        {"in reach attacks", true, true, false, 0, 0, false, 23},
        {"reachable approaches", true, false, false, 0, 0, false, 17},
        {"unreachable and shot takes cover", true, false, true, MonsterFlagB::kRangedHit, 0, false, 45},
        {"unreachable behind faces it", true, false, true, MonsterFlagB::kMeleeHit, 120, false, 20},
        {"unreachable ahead waits", true, false, true, MonsterFlagB::kMeleeHit, 30, false, 16},
        {"hurt by no one seen hides", false, false, false, MonsterFlagB::kTookDamage, 0, false, 43},
        {"nothing", false, false, false, 0, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h->m_enemy = c.enemy ? player->GetHandle() : kNoEntity;
        h->m_enemyLastKnownPos = player->GetPos();
        h->m_flagsC = c.reach ? MonsterFlagC::kInAttackReach : 0;
        h->m_flagsB = c.hits;
        h->m_yawToEnemy = c.yaw;
        // Without the clearing, a player marked as failed in one row would still be failed in the
        // next.
        h->m_failedTargets.Clear();
        if (c.failed) h->m_failedTargets.Add(player->GetPos(), player);
        EXPECT_EQ(h->SelectCombatState(), c.expected);
    }
}

TEST_F(HunterTest, AttacksByTheYawToTheEnemy) {
    Hunter* h = Kind<Hunter>("hunter", {0, 0, 0});
    ASSERT_NE(h, nullptr);
    struct Case {
        float yaw;
        uint32_t seed;
    };
    for (const Case c : {Case{-40, 1}, Case{40, 1}, Case{5, 1}, Case{5, 2}, Case{-5, 3}, Case{-5, 4}}) {
        SCOPED_TRACE(c.yaw);
        h->m_yawToEnemy = c.yaw;
        plat::SeedRandom(c.seed);
        // Foretells the roll: the same seed is set again before ChooseAttack, which must therefore
        // draw this number first. At 40 or -40 degrees the && stops before the draw and a claw is
        // certain. At 5 degrees a draw of 49 means the tongue and 50 the left claw; at -5 degrees
        // 50 means the right claw.
        const bool tongue = std::fabs(c.yaw) < 15.0f && plat::Random() % 100 < 50;
        plat::SeedRandom(c.seed);
        const int attack = h->ChooseAttack();
        if (tongue) {
            EXPECT_EQ(attack, HunterActivity::kStandAttack3);
            EXPECT_EQ(h->m_attackBone, h->m_tongueBoneIdx);
            EXPECT_FLOAT_EQ(h->m_meleeAttack.boxMax.x, 0.35f);
        } else {
            EXPECT_EQ(attack, c.yaw < 0 ? HunterActivity::kStandAttack2 : HunterActivity::kStandAttack);
            EXPECT_EQ(h->m_attackBone, c.yaw < 0 ? h->m_rightClawBoneIdx : h->m_leftClawBoneIdx);
            EXPECT_FLOAT_EQ(h->m_meleeAttack.boxMax.z, 0.3f);
        }
    }
    // Pins the three bones to different, real indices. If all lookups had failed with one common
    // value, the comparisons of m_attackBone above would still pass.
    EXPECT_EQ(h->m_rightClawBoneIdx, 1);
    EXPECT_EQ(h->m_leftClawBoneIdx, 2);
    EXPECT_EQ(h->m_tongueBoneIdx, 3);
}

TEST_F(HunterTest, RunsUntilTheGoalIsNearOrTheRouteTurnsAway) {
    constexpr int kRun = MonsterActivity::kRun, kWalk = MonsterActivity::kWalk;
    struct Case {
        bool running;
        float distance, height, yawAhead;
        int expected;
    };
    // Keeping up a run is easier than starting one. At 3.5 away, or at 10 with a turn of 30
    // degrees, a running hunter goes on running but a walking one does not start; at 10 with a
    // turn of 10 degrees it does. A runner drops to a walk at 2.5, unless the goal is 3 higher,
    // and at a turn of -45 degrees.
    const Case cases[] = {
        {true, 2.5f, 0, 0, kWalk},   {false, 2.5f, 0, 0, kWalk}, {true, 3.5f, 0, 0, kRun},
        {false, 3.5f, 0, 0, kWalk},  {true, 2.5f, 3, 0, kRun},   {true, 10, 0, 30, kRun},
        {false, 10, 0, 30, kWalk},   {true, 10, 0, -45, kWalk},  {false, 10, 0, 10, kRun},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hunter::ChooseGait(kRun, c.running, c.distance, c.height, c.yawAhead), c.expected)
            << c.running << " " << c.distance << " " << c.height << " " << c.yawAhead;
    // A wanted walk is not turned into a run, even 100 away, straight ahead and already running.
    EXPECT_EQ(Hunter::ChooseGait(kWalk, true, 100, 0, 0), kWalk);
}

TEST_F(HunterTest, FallingFromALeapItHitsWhatItRunsIntoByTheSpeed) {
    RecordingMonster* target = Monster({1, 0, 0}, "stranger");
    ASSERT_NE(target, nullptr);
    Hunter* h = Kind<Hunter>("hunter", {0, 0, 0});
    ASSERT_NE(h, nullptr);
    const float before = target->GetHealth();
    h->PlayActivity(HunterActivity::kStandLanding, false);
    // The same bump does nothing during the landing, so the activity decides and not the speed. In
    // the fall below, {6, -8, 0} has the length 10 (36 + 64 = 100), which is the health lost.
    h->OnBumpEntity(target, {6, -8, 0});
    EXPECT_FLOAT_EQ(target->GetHealth(), before);
    h->PlayActivity(HunterActivity::kFall, true);
    h->OnBumpEntity(target, {6, -8, 0});
    EXPECT_FLOAT_EQ(target->GetHealth(), before - 10.0f);
}

TEST_F(HunterTest, OfTwoHuntersAtOneCorpseTheSecondLeaves) {
    RecordingMonster* corpse = Corpse({3, 0, 0});
    ASSERT_NE(corpse, nullptr);
    Hunter* first = Kind<Hunter>("hunter", {0, 0, 0}, "h1");
    Hunter* second = Kind<Hunter>("hunter", {0, 0, 1}, "h2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both found it.
    EXPECT_EQ(first->FindCorpse(), corpse);
    // Both searches must come before either hunter starts to eat, since a corpse in use is no
    // longer found.
    EXPECT_EQ(second->FindCorpse(), corpse);
    for (Hunter* h : {first, second}) {
        h->SetState(HunterState::kConsume, true);
        h->m_corpseToConsume = corpse->GetHandle();
    }
    // Stage 3 is entered directly, without the walk to the corpse. The stage is passed by
    // reference and may be changed by the call, so it is set again for the second hunter.
    int stage = 3;
    first->StateConsume(stage);
    EXPECT_EQ(corpse->GetCorpseUser(), first->GetHandle());
    EXPECT_EQ(first->GetCurrentActivity(), HunterActivity::kDevour);
    stage = 3;
    second->StateConsume(stage);
    // The loser drops its target and goes back to combat, and the first hunter's claim is left as
    // it was.
    EXPECT_EQ(second->m_corpseToConsume, kNoEntity);
    EXPECT_EQ(second->GetCurrentStateId(), MonsterState::kCombat);
    EXPECT_EQ(corpse->GetCorpseUser(), first->GetHandle());
    // A taken corpse is found by no one else.
    Hunter* third = Kind<Hunter>("hunter", {0, 0, -1}, "h3");
    // The third stands as far from the corpse as the second did, the root of 10 or about 3.2, so
    // its empty result comes from the claim and not from the distance.
    EXPECT_EQ(third->FindCorpse(), nullptr);
}

TEST_F(HunterTest, AHunterGoneMidMealFreesTheCorpse) {
    RecordingMonster* corpse = Corpse({3, 0, 0});
    Hunter* eater = Kind<Hunter>("hunter", {0, 0, 0}, "eater");
    ASSERT_NE(corpse, nullptr);
    ASSERT_NE(eater, nullptr);
    eater->SetState(HunterState::kConsume, true);
    eater->m_corpseToConsume = corpse->GetHandle();
    int stage = 3;
    eater->StateConsume(stage);
    ASSERT_EQ(corpse->GetCorpseUser(), eater->GetHandle());
    // Gibbed mid-meal: the corpse is free again.
    eater->TakeDamage(Hit(1000, DamageType::kExplosion | DamageType::kAlwaysGib));
    // Read before DeleteRemovedEntities, after which the pointer is no longer valid. The corpse
    // must be free already at removal, not first at deletion.
    EXPECT_TRUE(eater->IsRemoved());
    EXPECT_EQ(corpse->GetCorpseUser(), kNoEntity);
    m_container->DeleteRemovedEntities();
    // A user handle left over from before counts as none.
    corpse->SetCorpseUser(12345);
    Hunter* next = Kind<Hunter>("hunter", {0, 0, 1}, "next");
    GameClock::gameTime += 5.0f;
    EXPECT_EQ(next->FindCorpse(), corpse);
}

TEST_F(HunterTest, AScriptedCustomStartHoldsItsLoopUntilTheStateChanges) {
    Hunter* h = Kind<Hunter>("hunter", {0, 0, 0});
    ASSERT_NE(h, nullptr);
    h->SetState(MonsterState::kPlayActivity, true);
    h->PlayActivity(HunterActivity::kCustom1Start, false);
    // Two seconds let the start play out. The test never asks for the loop: the hunter's own
    // update has to move on to it while the state stays the same.
    Run(h, 2.0f);
    EXPECT_EQ(h->GetCurrentActivity(), HunterActivity::kCustom1Loop);
    EXPECT_EQ(h->GetCurrentStateId(), MonsterState::kPlayActivity);
    h->SetState(MonsterState::kCombat, true);
    Run(h, 0.2f);
    EXPECT_NE(h->GetCurrentStateId(), MonsterState::kPlayActivity);
}

TEST_F(HunterTest, FatalityAndGibRules) {
    PlayerCharacter* player = PlayerAt({0, 0, -1});
    Hunter* h = Kind<Hunter>("hunter", {0, 0, 0});
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetFatalityActivity(), 183);
    h->OnFatalityStart(player);
    EXPECT_EQ(h->GetCurrentActivity(), HunterActivity::kFatality);
    EXPECT_EQ(h->GetCurrentStateId(), MonsterState::kConvulsion);
    // The end of the fatality kills without a TakeDamage call and also takes kUsable away, the
    // flag that Corpse() sets on a body meant for eating.
    h->OnFatalityEnd(player);
    EXPECT_TRUE(h->IsDead());
    EXPECT_FALSE(h->HasFlag(EntityFlags::kUsable));

    Hunter* g = Kind<Hunter>("hunter", {2, 0, 0});
    ASSERT_NE(g, nullptr);
    struct Case {
        const char* name;
        bool corpse;
        float health;
        uint32_t type;
        int gibs;  // of 200 tries
    };
    // Damage type goes before health: kNeverGib wins over kAlwaysGib even at -500. A bullet needs
    // health far below zero, and further for a corpse: -150 is enough for a living one, while a
    // corpse at -100 stays whole and one at -250 may gib.
    const Case cases[] = {
        {"always", false, 10, DamageType::kAlwaysGib, 200},
        {"never wins", false, -500, DamageType::kNeverGib | DamageType::kAlwaysGib, 0},
        {"healthy", false, -50, DamageType::kBullet, 0},
        {"torn apart", false, -150, DamageType::kBullet, 60},
        {"corpse always", true, 0, DamageType::kAlwaysGib, 200},
        {"corpse explosion", true, 0, DamageType::kExplosion, 100},
        {"corpse bullet", true, -100, DamageType::kBullet, 0},
        {"corpse torn apart", true, -250, DamageType::kBullet, 60},
    };
    for (const Case& c : cases) {
        g->SetHealth(c.health);
        int gibs = 0;
        // Only the question is asked and no damage is dealt, so one hunter serves the whole table.
        for (int i = 0; i < 200; ++i) gibs += g->ShouldGib(Hit(10, c.type), c.corpse) ? 1 : 0;
        // Sure outcomes are compared exactly. For a chance of 30 %, 200 tries give 60 with a
        // standard deviation of about 6.5, so a margin of 30 is more than four deviations and a
        // chance failure is very rare.
        if (c.gibs == 0 || c.gibs == 200) EXPECT_EQ(gibs, c.gibs) << c.name;
        else EXPECT_NEAR(gibs, c.gibs, 30) << c.name;
    }
}

}  // namespace
}  // namespace vk2::ai::test
