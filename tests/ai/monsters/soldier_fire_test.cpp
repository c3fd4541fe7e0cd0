// The soldier's aim, the line-of-fire flags, the accuracy of a burst, the
// fire and reload states and the weapon dropped at death.
#include <cmath>

#include <gtest/gtest.h>

#include "ai/monsters/soldier_fixture.h"
#include "entity/entity_list.h"
#include "render/model/anim_names.h"

namespace vk2::ai::test {
namespace {

// Steps a soldier's aiming, firing and reloading by hand and checks the result of each step. SetUp
// puts the soldier at the origin with an enemy ten units ahead along -z. Most tests then pass a
// state handler and a stage number to Run; the handler moves the stage on, and the test changes
// the clock, yaw or flags between calls. A handler that wants to leave its state shows it through
// the queued state. The last test uses the base fixture instead and lets Think drive everything.
class SoldierFireTest : public SoldierTest {
protected:
    void SetUp() override {
        SoldierTest::SetUp();
        m_soldier = MakeSoldier({0, 0, 0}, "s");
        m_foe = Character("foe", {0, 0, -10}, "foe");
        // A fatal failure here keeps the test body from running, so the tests can use both
        // pointers unchecked.
        ASSERT_TRUE(m_soldier && m_foe && m_soldier->GetWeapon());
        GiveEnemy(*m_soldier, *m_foe);
    }
    Soldier* m_soldier = nullptr;
    BaseCharacter* m_foe = nullptr;
};

TEST_F(SoldierFireTest, RangeAttackAimsAtOnceInsideTheAimYawAndTurnsFirstBeyondIt) {
    Soldier& s = *m_soldier;
    ASSERT_FLOAT_EQ(s.m_maxAimYaw, 45.0f);
    int stage = 0;
    // 30 is inside the 45 degree limit, so stage 0 skips the turning stage and goes straight to 2.
    s.m_yawToEnemy = 30.0f;
    Run(s, &Soldier::StateRangeAttack, stage);
    EXPECT_EQ(stage, 2);

    stage = 0;
    s.m_yawToEnemy = 60.0f;
    Run(s, &Soldier::StateRangeAttack, stage);
    EXPECT_EQ(stage, 1);
    // Dropping back under 45 doesn't end the turn: 40 and 23 still wait. It ends at 22.5, half the
    // limit, so a yaw hovering around 45 can't flip the soldier between turning and aiming.
    for (float yaw : {60.0f, 40.0f, 23.0f}) {
        s.m_yawToEnemy = yaw;
        EXPECT_EQ(Run(s, &Soldier::StateRangeAttack, stage), StageResult::kWait) << yaw;
        EXPECT_EQ(s.GetCurrentActivity(), s.TranslateActivity(rend::GetActivityId("AIM_ROT_RIGHT")));
    }
    s.m_yawToEnemy = 22.5f;
    Run(s, &Soldier::StateRangeAttack, stage);
    EXPECT_EQ(stage, 2);
}

TEST_F(SoldierFireTest, AFriendInTheLineOfFireStopsTheBurstAtTheNextUpdate) {
    Soldier& s = *m_soldier;
    BaseCharacter* mate = Character("mate", {0, 0, -4}, "mate");
    ASSERT_NE(mate, nullptr);
    // A body of its own for the ray (the characters' bodies are their hit boxes).
    mate->SetLocalBounds({-0.4f, 0, -0.4f}, {0.4f, 1.8f, 0.4f});
    ASSERT_TRUE(mate->BaseEntity::CreatePhysics());
    s.m_curAimingPoint = Vec3{0, 1.2f, -10};
    s.UpdateAttackFlags();
    EXPECT_TRUE(s.m_weaponBlockedByFriend);
    EXPECT_FALSE(s.m_weaponBlockedByStatic);

    // A burst under way ends, the fire stops and the combat hub chooses again.
    s.m_yawToEnemy = 0.0f;
    // UpdateAttackFlags has just set this flag; it is cleared so that a burst can start at all.
    s.m_weaponBlockedByFriend = false;
    ASSERT_TRUE(s.OccupySquadSlotRange(0, 1));
    int stage = 0;
    Run(s, &Soldier::StateRangeAttack, stage);
    // The jump of one second carries the next call past the aiming stage and into the burst.
    GameClock::gameTime += 1.0f;
    Run(s, &Soldier::StateRangeAttack, stage);
    ASSERT_EQ(stage, 3);
    EXPECT_TRUE(s.GetWeapon()->IsFiring());
    // Set by hand in mid burst, which shows that the handler looks at the flag again on each
    // update.
    s.m_weaponBlockedByFriend = true;
    Run(s, &Soldier::StateRangeAttack, stage);
    EXPECT_FALSE(s.GetWeapon()->IsFiring());
    EXPECT_EQ(QueuedState(s), MonsterState::kCombat);
}

TEST_F(SoldierFireTest, StaticGeometryBlocksOnlyInTheFirstHalfOfTheAimRay) {
    Soldier& s = *m_soldier;
    const Vec3 eye = s.GetEyePosition();
    s.m_curAimingPoint = eye + Vec3{0, 0, -10};
    struct Case {
        float along;
        bool blocked;
    };
    // The ray is 10 long, so its first half ends at 5: the wall at 3 blocks and the one at 7 does
    // not.
    for (const Case& c : {Case{3.0f, true}, Case{7.0f, false}}) {
        BaseEntity* wall = Block(eye + Vec3{0, 0, -c.along}, {2, 2, 0.2f});
        ASSERT_NE(wall, nullptr);
        s.UpdateAttackFlags();
        EXPECT_EQ(s.m_weaponBlockedByStatic, c.blocked) << c.along;
        EXPECT_FALSE(s.m_weaponBlockedByFriend);
        EXPECT_EQ((s.m_flagsC & MonsterFlagC::kCanRangeAttack) != 0, !c.blocked);
        wall->Remove();
        // Remove alone leaves the deletion for later; the wall at 3 must be gone before the one at
        // 7 is tried.
        m_container->DeleteRemovedEntities();
    }
}

TEST_F(SoldierFireTest, AimingTurnsTheBodyOntoTheEnemyAtTheRotationSpeed) {
    Soldier& s = *m_soldier;
    m_foe->SetPosition({-10.0f * std::sin(0.5f), 0, -10.0f * std::cos(0.5f)});  // 28.6 degrees to the left
    GiveEnemy(s, *m_foe);
    // 9 degrees in 0.05 s is a rotation speed of 180 degrees a second.
    GameClock::delta = 0.05f;  // 9 degrees a step
    int stage = 0;
    Run(s, &Soldier::StateRangeAttack, stage);
    ASSERT_EQ(stage, 2);
    // Zero means facing -z, and negative values are to the left, towards -x.
    const auto heading = [&] {
        const Vec3 f = -s.GetWorldTransform().GetRow(2);
        return std::atan2(f.x, -f.z) * 57.29578f;
    };
    Run(s, &Soldier::StateRangeAttack, stage);
    EXPECT_NEAR(heading(), -9.0f, 1e-3f);
    // The heading goes 9, 18, 27 and then takes a last short step to 28.648. The remaining calls
    // check that it stays there without overshooting.
    for (int i = 0; i < 5; ++i) Run(s, &Soldier::StateRangeAttack, stage);
    EXPECT_NEAR(heading(), -28.648f, 1e-2f);
}

TEST_F(SoldierFireTest, AccuracyGrowsFromTheFirstShotToTheMaximumShot) {
    struct Case {
        int shot;
        float accuracy;
    };
    // Shots up to 1, negative ones included, stay at 0.5. From shot 2 the expected value is 0.5 +
    // 0.1 * shot, so 8 gives 1.3, and from 15 on it is held at 2.0.
    for (const Case& c : {Case{-3, 0.5f}, Case{0, 0.5f}, Case{1, 0.5f}, Case{2, 0.7f}, Case{8, 1.3f}, Case{14, 1.9f},
                          Case{15, 2.0f}, Case{40, 2.0f}})
        EXPECT_NEAR(m_soldier->GetShotAccuracy(c.shot), c.accuracy, 1e-5f) << c.shot;
}

TEST_F(SoldierFireTest, TheBodysAimNeverPassesFortyFiveDegreesOfYawOrFortyOfPitch) {
    Soldier& s = *m_soldier;
    GameClock::delta = 0.05f;
    struct Case {
        Vec3 at;
        float yawLimit;
        float pitchLimit;
    };
    // Behind and a little to the right; then high above ahead.
    for (const Case& c : {Case{{3, 1.5f, 10}, 45.0f, 0.0f}, Case{{0, 60, -5}, 0.0f, 40.0f}}) {
        m_foe->SetPosition(c.at);
        GiveEnemy(s, *m_foe);
        // Enough updates to reach the clamp, with the bounds checked after each one so that a
        // passing overshoot fails too.
        for (int i = 0; i < 60; ++i) {
            s.UpdateAim();
            ASSERT_LE(std::fabs(s.m_aimYaw), 45.0f);
            ASSERT_LE(std::fabs(s.m_aimPitch), 40.0f);
        }
        if (c.yawLimit > 0.0f) EXPECT_FLOAT_EQ(std::fabs(s.m_aimYaw), c.yawLimit);
        if (c.pitchLimit > 0.0f) EXPECT_FLOAT_EQ(s.m_aimPitch, c.pitchLimit);
        EXPECT_NEAR(s.m_curAimingDir.Length(), 1.0f, 1e-4f);
        // The weapon and the pose parameters must carry the same aim as the soldier, or the shots
        // and the visible pose would part.
        EXPECT_EQ(s.GetWeapon()->m_npcAimingPoint, s.m_curAimingPoint);
        EXPECT_FLOAT_EQ(s.m_poseParameters[rend::GetPoseParameterId("AimYaw")], s.m_aimYaw);
        EXPECT_FLOAT_EQ(s.m_poseParameters[rend::GetPoseParameterId("AimPitch")], s.m_aimPitch);
    }
}

TEST_F(SoldierFireTest, RangeAttackLeavesOnAnEmptyAutomaticClipAndOnDamageHalfTheTime) {
    Soldier& s = *m_soldier;
    s.m_yawToEnemy = 0.0f;
    s.GetWeapon()->m_ammoLeft = 0;
    int stage = 0;
    Run(s, &Soldier::StateRangeAttack, stage);
    EXPECT_EQ(QueuedState(s), MonsterState::kCombat);
    s.RefillClip();
    EXPECT_EQ(s.GetWeapon()->m_ammoLeft, 30);

    int left = 0;
    constexpr int kTrials = 400;
    for (int i = 0; i < kTrials; ++i) {
        // Drops the state queued by the trial before; otherwise one early exit would be counted in
        // every later trial.
        s.m_stateThread.ClearStates();
        s.m_flagsB |= MonsterFlagB::kTookDamage;
        stage = 0;
        Run(s, &Soldier::StateRangeAttack, stage);
        if (QueuedState(s) == MonsterState::kCombat) ++left;
    }
    // An even chance gives about 200 of 400. The bounds of 140 and 260 lie six standard deviations
    // away, so chance alone hardly ever fails the test.
    EXPECT_GT(left, kTrials * 35 / 100);
    EXPECT_LT(left, kTrials * 65 / 100);
}

TEST_F(SoldierFireTest, StandFireBurstsAndPausesLastTheirDefinedTimes) {
    Soldier& s = *m_soldier;
    s.m_yawToEnemy = 0.0f;
    float shortestBurst = 1e9f, longestBurst = 0.0f, shortestPause = 1e9f, longestPause = 0.0f;
    for (int i = 0; i < 200; ++i) {
        s.m_flagsC |= MonsterFlagC::kCanRangeAttack;
        int stage = 0;
        Run(s, &Soldier::StateStandAimFire, stage);
        ASSERT_EQ(stage, 3);
        GameClock::gameTime += 0.31f;
        const float start = GameClock::gameTime;
        Run(s, &Soldier::StateStandAimFire, stage);
        ASSERT_EQ(stage, 4);
        EXPECT_TRUE(s.GetWeapon()->IsFiring());
        // The timer holds the game time at which the stage ends, not a duration, so the start is
        // subtracted.
        const float burst = s.m_stateTimer - start;
        shortestBurst = std::fmin(shortestBurst, burst);
        longestBurst = std::fmax(longestBurst, burst);
        // The clock lands exactly on the timer, so the stage has to end at equality and not only
        // after it.
        GameClock::gameTime = s.m_stateTimer;
        const float pauseStart = GameClock::gameTime;
        Run(s, &Soldier::StateStandAimFire, stage);
        ASSERT_EQ(stage, 6);
        EXPECT_FALSE(s.GetWeapon()->IsFiring());
        const float pause = s.m_stateTimer - pauseStart;
        shortestPause = std::fmin(shortestPause, pause);
        longestPause = std::fmax(longestPause, pause);
        GameClock::gameTime = s.m_stateTimer;
        Run(s, &Soldier::StateStandAimFire, stage);
        // The cycle returns to stage 1, not to 0.
        EXPECT_EQ(stage, 1);
    }
    EXPECT_GE(shortestBurst, 1.0f);
    EXPECT_LE(longestBurst, 2.5f);
    // The outer bounds give the allowed range; these inner ones show that 200 draws spread over
    // nearly all of it, which a fixed duration would fail.
    EXPECT_LT(shortestBurst, 1.2f);
    EXPECT_GT(longestBurst, 2.3f);
    EXPECT_GE(shortestPause, 0.5f);
    EXPECT_LE(longestPause, 1.0f);
    EXPECT_LT(shortestPause, 0.6f);
    EXPECT_GT(longestPause, 0.9f);
}

TEST_F(SoldierFireTest, BothReloadStatesRefillTheClipAndWaitInCover) {
    Soldier& s = *m_soldier;
    using Handler = int (Soldier::*)(int&);
    for (Handler state : {Handler(&Soldier::StateReload), Handler(&Soldier::StateHideAndReload)}) {
        s.GetWeapon()->m_ammoLeft = 0;
        s.m_enemy = kNoEntity;  // no cover search
        s.m_stateThread.ClearStates();
        int stage = 0;
        // Stops as soon as the wait is queued; the cap of four calls keeps a stuck handler from
        // looping forever.
        for (int i = 0; i < 4 && QueuedState(s) != SoldierState::kWaitInCover; ++i) Run(s, state, stage);
        EXPECT_EQ(QueuedState(s), SoldierState::kWaitInCover);
        EXPECT_EQ(s.GetWeapon()->m_ammoLeft, 30);
    }
}

TEST_F(SoldierFireTest, TheDroppedWeaponFliesByTheKillingDamageAndFadesOut) {
    Soldier& s = *m_soldier;
    struct Case {
        uint32_t type;
        float amount;
        float impulse;
    };
    // The values fit half the damage under a cap: 10 for explosions, so 10 gives 5 and 100 gives
    // 10, and 5 for bullets, so 4 gives 2. Steam gives 1 whatever the amount. With both bits set
    // the bullet cap wins, and kNeverGib changes nothing.
    for (const Case& c : {Case{DamageType::kExplosion, 100, 10}, Case{DamageType::kExplosion, 10, 5},
                          Case{DamageType::kExplosion | DamageType::kNeverGib, 100, 10},
                          Case{DamageType::kSteam, 100, 1}, Case{DamageType::kSteam, 0.5f, 1},
                          Case{DamageType::kBullet, 4, 2}, Case{DamageType::kBullet, 100, 5},
                          Case{DamageType::kBullet | DamageType::kExplosion, 100, 5}}) {
        DamageInfo info;
        info.Init(nullptr, nullptr, c.amount, c.type);
        EXPECT_FLOAT_EQ(s.WeaponThrowImpulse(info), c.impulse) << c.type << " " << c.amount;
    }

    // Kept in a local because GetWeapon returns null once the weapon is dropped.
    WeaponBase* weapon = s.GetWeapon();
    // The list is shared beyond this test, so it is emptied before and after to make the counts
    // start from zero.
    GetAutoFadeRemoveList().Clear();
    DamageInfo blast;
    blast.InitWithDirection({1, 0, 0}, s.GetPos(), 100.0f, nullptr, nullptr, DamageType::kExplosion);
    s.DropWeapon(blast);
    EXPECT_EQ(s.m_rangedWeapon, kNoEntity);
    EXPECT_EQ(s.GetWeapon(), nullptr);
    EXPECT_EQ(weapon->GetOwner(), nullptr);
    ASSERT_EQ(GetAutoFadeRemoveList().Count(), 1);
    EXPECT_EQ(GetAutoFadeRemoveList().At(0).handle, weapon->GetHandle());
    EXPECT_FLOAT_EQ(GetAutoFadeRemoveList().At(0).hideDelay, 40.0f);
    s.DropWeapon(blast);  // nothing left to drop
    EXPECT_EQ(GetAutoFadeRemoveList().Count(), 1);
    GetAutoFadeRemoveList().Clear();

    // Killed, a soldier lets go of its weapon on the way down.
    Soldier* other = MakeSoldier({3, 0, 0}, "other");
    ASSERT_TRUE(other && other->GetWeapon());
    WeaponBase* held = other->GetWeapon();
    other->Killed(blast);
    EXPECT_TRUE(other->IsDead());
    EXPECT_EQ(held->GetOwner(), nullptr);
    EXPECT_EQ(GetAutoFadeRemoveList().Count(), 1);
    GetAutoFadeRemoveList().Clear();
}

TEST_F(SoldierTest, AThinkingSoldierSeesAHostileMonsterAndOpensFire) {
    Soldier* s = MakeSoldier({0, 0, 0}, "s");
    BaseMonster* beast = BaseMonster::Cast(m_container->SpawnEntityByDefName("beast", "beast"));
    ASSERT_TRUE(s && beast && s->GetWeapon());
    beast->SetPosition({0.5f, 0, -8});
    beast->PostSpawn();
    s->m_numGrenades = 0;
    bool ranged = false, fired = false;
    GameClock::delta = 0.02f;
    // At most 200 steps of 0.02 s, which gives the soldier four seconds to notice the beast and
    // fire.
    for (int i = 0; i < 200 && !fired; ++i) {
        GameClock::gameTime += GameClock::delta;
        s->Think();
        // Remembered across steps, since the soldier may already have left the state when the loop
        // ends.
        ranged = ranged || s->GetCurrentStateId() == SoldierState::kRangeAttack;
        // A clip below 30 also catches shots that began and ended within one Think.
        fired = s->GetWeapon() && (s->GetWeapon()->IsFiring() || s->GetWeapon()->m_ammoLeft < 30);
    }
    EXPECT_EQ(s->GetEnemy(), beast);
    EXPECT_TRUE(ranged);
    EXPECT_TRUE(fired);
    EXPECT_FALSE(s->IsDead());
}

}  // namespace
}  // namespace vk2::ai::test
