// The soldier's grenades: the throw distances and the squad mate rule, the
// direct toss and the lob under a ceiling, the refused plans, the check
// timers, the grenade count, the release and the forced throw.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../monster_fixture.h"
#include "ai/monsters/monster_kinds.h"
#include "ai/monsters/soldier.h"
#include "ai/speech_sentences.h"
#include "physics/physics_world.h"

namespace vk2::ai::test {
namespace {

// Tests the soldier's grenade throw piece by piece: the check, the planning of the toss, the
// release and the throw states are called directly, without running the soldier's thread. SetUp
// lays a flat ground, and a test adds boxes as walls or ceilings where the path matters. EnemyAt
// places the point to aim at, a plan leaves its result in m_vecTossVelocity, and the release uses
// that velocity and spends a grenade. The check timer links the steps: a check that ran moves it
// ahead, so a test must zero it or advance the clock before the next check counts.
class SoldierGrenadeTest : public MonsterTest {
protected:
    void SetUp() override {
        MonsterTest::SetUp();
        RegisterMonsterKindClasses();
        // The grenade_def of dud_soldier names a def that exists but whose class is no grenade, so
        // its test meets the wrong class and not a missing def.
        ASSERT_TRUE(PlayerDefs(std::string(kMonsterDefs) + R"(
            soldier = { class = 'Soldier', model = 'beast', health = 100, damageable = true, relationship_group = 1,
                        ranged_weapon = '', eye_offset = 1.6, grenade_def = 'test_grenade' },
            dud_soldier = { class = 'Soldier', model = 'beast', health = 100, relationship_group = 1,
                            ranged_weapon = '', grenade_def = 'not_a_grenade' },
            test_grenade = { class = 'HandGrenade', physics = { solid_type = 1, mass = 7 }, countdown = 3 },
            not_a_grenade = { class = 'BaseEntity' },
            squad = { class = 'Squad' },
        )"));
        // The sentence pauses are shared by the whole process, so they are cleared before and
        // after each test.
        ClearSentenceTimeouts();
        // The ground's top at -0.5: targets at height 0 float above it.
        Box({0, -1.0f, 0}, {60, 0.5f, 60});
    }
    void TearDown() override {
        // The switch is global too: left on, it would keep the grenade count of later tests from
        // falling.
        cvars::npc_dbgGrenade.SetInt(0);
        ClearSentenceTimeouts();
        MonsterTest::TearDown();
    }
    // A static level box (group 1).
    static void Box(const Vec3& centre, const Vec3& half) {
        Matrix44 at;
        at.SetTranslation(centre);
        // The size is given as half extents: the ground's centre at -1 and half height of 0.5 put
        // its top at -0.5. A failed assert leaves this helper but not the calling test.
        ASSERT_NE(PhysicsWorld::CreateStaticBox(PhysicsWorld::DefaultMaterial(), half, at, 1), nullptr);
    }
    Soldier* Spawn(const Vec3& at = {}, const char* def = "soldier") {
        Soldier* s = Soldier::Cast(m_container->SpawnEntityByDefName(def, nullptr));
        EXPECT_NE(s, nullptr);
        if (s) s->SetPosition(at);
        return s;
    }
    // The enemy (the player, far off) last known at the point; the check's
    // target is 0.5 above it.
    void EnemyAt(Soldier* s, const Vec3& target) {
        // One player serves the whole test. It stands far from the targets, which shows that the
        // check goes by the last known position and not by where the enemy is.
        if (!m_player) m_player = PlayerAt({40, 0, 40});
        // Comes before the position is written, so that nothing it does to the last known position
        // can replace the test's value.
        s->SetCurrentEnemy(m_player);
        s->m_enemyLastKnownPos = target - Vec3{0, 0.5f, 0};
    }
    PlayerCharacter* m_player = nullptr;
};

TEST_F(SoldierGrenadeTest, OnlyTargetsFromThreeToTwentyFiveUnitsAreAimedAt) {
    Soldier* s = Spawn();
    ASSERT_NE(s, nullptr);
    struct Case {
        float distance;
        bool thrown;
    };
    // Both limits belong to the range: 3.0 and 25.0 pass. The distance is not taken from the eye:
    // from 1.6 up, a target 2.9 away would measure about 3.3 and be accepted.
    for (const Case c : {Case{2.9f, false}, Case{25.1f, false}, Case{25.0f, true}, Case{3.0f, true}}) {
        s->m_grenadeCheckTimer = 0.0f;
        EnemyAt(s, {0, 0, -c.distance});
        EXPECT_EQ(s->CheckGrenadeThrow(false), c.thrown) << c.distance;
        // The timer moves a second ahead whether the throw was accepted or refused.
        EXPECT_FLOAT_EQ(s->m_grenadeCheckTimer, GameClock::gameTime + 1.0f) << c.distance;
    }
    // No grenades left, no enemy: no check at all.
    s->m_grenadeCheckTimer = 0.0f;
    // Without grenades the check returns before it writes the timer, which therefore stays at 0.
    s->m_numGrenades = 0;
    EXPECT_FALSE(s->CheckGrenadeThrow(false));
    EXPECT_FLOAT_EQ(s->m_grenadeCheckTimer, 0.0f);
}

TEST_F(SoldierGrenadeTest, ASquadMateNearTheTargetPreventsTheThrow) {
    BaseEntity* squad = m_container->SpawnEntityByDefName("squad", "sq");
    ASSERT_NE(squad, nullptr);
    Soldier* s = Spawn();
    // 4.9 to the side of the target at (0, 0, -10), just inside the distance of 5 that the rule
    // keeps free; 5.1 below is just outside.
    Soldier* mate = Spawn({4.9f, 0, -10});
    ASSERT_TRUE(s && mate);
    for (Soldier* m : {s, mate}) {
        // The name has to be set before JoinSquad, and the squad entity has to exist by then.
        m->m_squadName = "sq";
        ASSERT_TRUE(m->JoinSquad());
    }
    EnemyAt(s, {0, 0, -10});
    EXPECT_FALSE(s->CheckGrenadeThrow(false));
    mate->SetPosition({5.1f, 0, -10});
    // The refusal above set the timer a second ahead; without this reset the next check would fail
    // on time alone.
    s->m_grenadeCheckTimer = 0.0f;
    EXPECT_TRUE(s->CheckGrenadeThrow(false));
    // The remembered position serves with the memory.
    s->m_grenadeCheckTimer = 0.0f;
    // The remembered point is 0.1 from the mate at 5.1, while the last known position is still 5.1
    // away. The refusal therefore shows that the argument true makes the check use the memory.
    s->m_targetMemory.Remember({5.0f, -0.5f, -10.0f}, m_player, true, false);
    EXPECT_FALSE(s->CheckGrenadeThrow(true));
}

TEST_F(SoldierGrenadeTest, OpenGroundGetsADirectTossAtTwelveAlongTheChord) {
    Soldier* s = Spawn();
    ASSERT_NE(s, nullptr);
    const Vec3 target{6, 0, -8};
    ASSERT_TRUE(s->PlanGrenadeToss(target));
    const Vec3 chord = target - s->GetEyePosition();
    // The flight time is the chord's length at a speed of 12. With the eye 1.6 up, the chord to
    // (6, 0, -8) is about 10.13 long, so t is about 0.84 s.
    const float t = chord.Length() / 12.0f;
    // The toss is the chord velocity with half the fall taken off in advance. Adding gravity times
    // t / 2 back gives the mean velocity, which must be 12 and point along the chord.
    const Vec3 alongChord = s->m_vecTossVelocity + PhysicsWorld::Gravity() * (0.5f * t);
    EXPECT_NEAR(alongChord.Length(), 12.0f, 1e-3f);
    EXPECT_NEAR(alongChord.GetNormalized().Dot(chord.GetNormalized()), 1.0f, 1e-5f);
    // The flight lands on the target after t.
    const Vec3 landed = s->GetEyePosition() + s->m_vecTossVelocity * t + PhysicsWorld::Gravity() * (0.5f * t * t);
    EXPECT_TRUE(NearVec(landed, target, 1e-3f));
    // A chord too short to aim along is refused.
    s->m_vecTossVelocity = Vec3{};
    EXPECT_FALSE(s->PlanDirectToss({0, 1, 0}, {0, 1.05f, 0}));
    // The velocity was zeroed before the call, so this shows that a refused plan, here over a
    // chord of 0.05, writes nothing.
    EXPECT_TRUE(NearVec(s->m_vecTossVelocity, Vec3{}));
}

TEST_F(SoldierGrenadeTest, BehindAWallUnderALowCeilingTheLobPeaksJustBelowIt) {
    Soldier* s = Spawn();
    ASSERT_NE(s, nullptr);
    // The straight line from an eye at 1.6 to the target is about 0.5 high at z = -7, well under
    // the wall's top, so a direct toss is blocked.
    Box({0, 0.5f, -7}, {3, 1.0f, 0.2f});    // the wall, top at 1.5
    Box({0, 4.25f, -5}, {3, 0.25f, 3.0f});  // the ceiling, bottom at 4
    const Vec3 target{0, 0, -10};
    ASSERT_FALSE(s->HasLineOfSightTo(target));
    ASSERT_TRUE(s->PlanGrenadeToss(target));
    const float g = -PhysicsWorld::Gravity().y;
    // The peak follows from the upward speed alone: it lies v * v / (2g) above the eye.
    const float apex = s->GetEyePosition().y + s->m_vecTossVelocity.y * s->m_vecTossVelocity.y / (2.0f * g);
    // The lob keeps 0.3 clear of the ceiling: its underside at 4 gives a peak of 3.7.
    EXPECT_NEAR(apex, 4.0f - 0.3f, 1e-3f);
    EXPECT_LT(s->m_vecTossVelocity.z, 0.0f);
}

TEST_F(SoldierGrenadeTest, ALobRisingUnderATenthOfASecondIsRefused) {
    Soldier* s = Spawn();
    ASSERT_NE(s, nullptr);
    const Vec3 eye{0, 2.0f, 20}, target{0, 1.9f, 14};
    Box({0, 2.58f, 17}, {2, 0.25f, 2});  // bottom 2.33 over the middle: the apex 0.03 above the eye
    // The underside at 2.33 less the gap of 0.3 leaves 2.03, a rise of 0.03 above the eye. At a
    // pull of about 9.8 that takes sqrt(0.06 / 9.8), about 0.08 s, less than the tenth needed.
    EXPECT_FALSE(s->PlanHighToss(eye, target));
    // Ten units to the side, so that the first ceiling is not above this path.
    const Vec3 eye2{10, 2.0f, 20}, target2{10, 1.9f, 14};
    Box({10, 2.75f, 17}, {2, 0.25f, 2});  // bottom 2.5: a rise of 0.2 s
    EXPECT_TRUE(s->PlanHighToss(eye2, target2));
    // A pull that is not downward gives no lob.
    Vec3& gravity = const_cast<Vec3&>(PhysicsWorld::Gravity());
    // A copy and not a reference, since the world's own vector is overwritten below. The checks in
    // between are EXPECTs, so a failure still reaches the line that restores it.
    const Vec3 saved = gravity;
    gravity = Vec3{0, 0, 0};
    // The rise time divides by the pull and takes a root, so zero and an upward pull have no
    // usable answer.
    EXPECT_FALSE(s->PlanHighToss(eye2, target2));
    gravity = Vec3{0, 9.8f, 0};
    EXPECT_FALSE(s->PlanHighToss(eye2, target2));
    gravity = saved;
}

TEST_F(SoldierGrenadeTest, TheReleaseThrowsFromTheHandAndSpendsAGrenade) {
    Soldier* s = Spawn();
    ASSERT_NE(s, nullptr);
    s->m_numGrenades = 2;
    // Set by hand: the release uses the stored velocity and plans nothing itself.
    s->m_vecTossVelocity = {0, 4, -8};
    s->ReleaseGrenade();
    EXPECT_EQ(OfDef("test_grenade").size(), 1u);
    EXPECT_EQ(s->m_numGrenades, 1);
    // A release sets a longer wait, 5 s, than the single second of a check.
    EXPECT_FLOAT_EQ(s->m_grenadeCheckTimer, GameClock::gameTime + 5.0f);
    // A failed check waits a second; within it there is no new plan.
    s->m_grenadeCheckTimer = 0.0f;
    // One unit away is under the least distance of 3, so this check fails and starts the
    // one-second wait.
    EnemyAt(s, {0, 0, -1});
    EXPECT_FALSE(s->CheckGrenadeThrow(false));
    EnemyAt(s, {0, 0, -10});
    // The target is now in range, so the refusal can come from the timer alone. The next step
    // brings the wait to 1.1 s, past its end.
    Advance(0.5f);
    EXPECT_FALSE(s->CheckGrenadeThrow(false));
    Advance(0.6f);
    EXPECT_TRUE(s->CheckGrenadeThrow(false));
}

TEST_F(SoldierGrenadeTest, ADefThatIsNoGrenadeStillCostsOne) {
    LogCapture log;
    Soldier* s = Spawn({}, "dud_soldier");
    ASSERT_NE(s, nullptr);
    s->m_numGrenades = 1;
    s->ReleaseGrenade();
    // The grenade is spent and the long wait set even though no grenade was thrown, so a bad def
    // cannot make the soldier try again at once.
    EXPECT_EQ(s->m_numGrenades, 0);
    EXPECT_FLOAT_EQ(s->m_grenadeCheckTimer, GameClock::gameTime + 5.0f);
    EXPECT_TRUE(OfDef("not_a_grenade").empty());
    EXPECT_TRUE(log.Contains("is no grenade"));
}

TEST_F(SoldierGrenadeTest, WithTheDebugSwitchTheCountNeverFalls) {
    cvars::npc_dbgGrenade.SetInt(1);
    Soldier* s = Spawn();
    ASSERT_NE(s, nullptr);
    // Zero grenades would normally stop the check; the switch lifts that too, and the two releases
    // leave the count at 0, not at -2.
    s->m_numGrenades = 0;
    EnemyAt(s, {0, 0, -10});
    EXPECT_TRUE(s->CheckGrenadeThrow(false));
    s->ReleaseGrenade();
    s->ReleaseGrenade();
    EXPECT_EQ(s->m_numGrenades, 0);
    EXPECT_EQ(OfDef("test_grenade").size(), 2u);
}

TEST_F(SoldierGrenadeTest, AForcedThrowAtATargetDeletedOnTheWayEndsInCombat) {
    Soldier* s = Spawn();
    // Forty units is beyond the 25 of the normal check, yet the action accepts the target: a
    // forced throw is not held to that range when ordered.
    BaseEntity* target = Place("target", {0, 0.5f, -40}, {0.5f, 0.5f, 0.5f}, "far_target");
    ASSERT_TRUE(s && target);
    ActionArgs args;
    args.parameter.SetString("far_target");
    s->ActionForceGrenade(args);
    EXPECT_EQ(s->m_forceGrenadeTarget, target->GetHandle());
    EXPECT_EQ(s->GetCurrentStateId(), SoldierState::kForceGrenade);
    target->Remove();
    // Enters the handler at a later stage, as if the earlier ones had run while the target still
    // existed.
    int stage = 2;
    EXPECT_EQ(s->StateForceGrenade(stage), StageResult::kQueued);
    // The handle is cleared on the way out, so no later forced throw starts with a stale target.
    EXPECT_EQ(s->m_forceGrenadeTarget, kNoEntity);
    EXPECT_EQ(s->GetCurrentStateId(), MonsterState::kCombat);
}

TEST_F(SoldierGrenadeTest, TheThrowStateTurnsFirstWhenTheTossIsBehind) {
    Soldier* s = Spawn();
    ASSERT_NE(s, nullptr);
    // Facing -z; a toss toward +z lies 180 degrees off.
    s->m_vecTossVelocity = {0, 4, 8};
    int stage = 0;
    // Stage 1 is the turn: the handler asks to be called again there, and the throw animation has
    // not started.
    EXPECT_EQ(s->StateThrowGrenade(stage), StageResult::kContinueAt + 1);
    EXPECT_NE(s->GetCurrentActivity(), rend::GetActivityId("THROW"));
    // Ahead: the throw at once.
    s->m_vecTossVelocity = {0, 4, -8};
    stage = 0;
    ClearSentenceTimeouts();
    // Goes straight to stage 2. The pauses were cleared just before, so a throw sentence pause
    // ahead of the clock shows that this very call spoke it.
    EXPECT_EQ(s->StateThrowGrenade(stage), StageResult::kContinueAt + 2);
    EXPECT_GT(GetSentenceTimeout(SentenceKind::kThrowGrenade), GameClock::gameTime);
}

}  // namespace
}  // namespace vk2::ai::test
