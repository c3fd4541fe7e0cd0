// The explorer: the flash band and its visibility gate, the shared cooldown
// (squads, the script's timeout, the save image), the panic, and the
// exploration point choice.
#include <cmath>
#include <limits>
#include <utility>

#include <gtest/gtest.h>

#include "entity/save_game.h"
#include "level/tag_point.h"
#include "light_kinds_fixture.h"

namespace vk2::ai::test {
namespace {

// The two flags the flash needs besides distance, visibility and cooldown. Tests start with both
// set and then take away one condition at a time.
constexpr uint8_t kSeenInSector = MonsterFlagC::kEnemySeen | MonsterFlagC::kEnemyInSector;

// The flash cooldown is a static shared by all explorers and holds an absolute game time, not a
// remaining one. Tests therefore write it directly and compare it with GameClock::gameTime plus a
// number of seconds.
class ExplorerTest : public LightKindsTest {
protected:
    // An explorer at the origin facing +z toward the player d units away,
    // seen by the camera behind the player.
    Explorer* FlashScene(float d, const char* def = "explorer") {
        // The player stands at the origin and the explorer at z -d, so a distance of 5 puts it at
        // (0, 0, -5).
        Explorer* e = Kind<Explorer>(def, {0, 0, -d});
        PlayerCharacter* p = LocalPlayer({0, 0, 0});
        if (!e || !p) return nullptr;
        Face(e, p, kSeenInSector);
        return e;
    }
    // The readiness bit is only as fresh as the last UpdateAttackFlags, so the update runs before
    // every read. It leaves kEnemyInSector as the test set it.
    static bool FlashReady(Explorer* e) {
        e->UpdateAttackFlags();
        return (e->m_flagsC & MonsterFlagC::kCanRangeAttack) != 0;
    }
};

// Both ends belong to the band: 3.0 and 10.0 are ready, while 2.5 and 10.5 are not. The narrow def
// accepts 6.0 but neither 5.5 nor 6.5.
TEST_F(ExplorerTest, TheFlashIsReadyOnlyInsideTheBandOnScreenAndOffCooldown) {
    struct Case {
        const char* def;
        float distance;
        bool ready;
    } cases[] = {
        {"explorer", 2.5f, false},  {"explorer", 3.0f, true},         {"explorer", 10.0f, true},
        {"explorer", 10.5f, false}, {"narrow_explorer", 6.0f, true},  {"narrow_explorer", 5.5f, false},
        {"narrow_explorer", 6.5f, false},
    };
    for (const Case& c : cases) {
        Explorer* e = FlashScene(c.distance, c.def);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(FlashReady(e), c.ready) << c.def << " at " << c.distance;
        // Removes this round's player and explorer before the next scene spawns its own pair.
        m_container->Clear();
    }
    Explorer* e = FlashScene(5.0f);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(FlashReady(e));
    e->m_flagsC = static_cast<uint8_t>(e->m_flagsC & ~MonsterFlagC::kEnemyInSector);
    EXPECT_FALSE(FlashReady(e)) << "not in the facing sector";
    // Each condition is restored before the next is broken, so every refusal has a single cause.
    // The same goes for resetting the cooldown before the camera turns away.
    e->m_flagsC |= MonsterFlagC::kEnemyInSector;
    Explorer::s_flashCooldown = GameClock::gameTime + 1.0f;
    EXPECT_FALSE(FlashReady(e)) << "the shared cooldown runs";
    Explorer::s_flashCooldown = 0.0f;
    LookAway();
    EXPECT_FALSE(FlashReady(e)) << "off screen";
}

TEST_F(ExplorerTest, AFlashBlindsAndStartsTheCooldownOnlyWhenThePlayerSeesIt) {
    PostEffects("7");
    Explorer* e = FlashScene(5.0f);
    ASSERT_NE(e, nullptr);
    LookAway();
    e->Flash();
    EXPECT_EQ(Blinds(), 0);
    EXPECT_EQ(Explorer::s_flashCooldown, 0.0f) << "no cooldown for an unseen flash";

    // Points the camera along -z again, toward the explorer at z -5. The explorer and the player
    // have not moved, so the view is the only difference between the two flashes.
    m_camera.target = m_camera.position + Vec3{0, 0, -10};
    ASSERT_TRUE(e->IsSeenByPlayer());
    e->Flash();
    EXPECT_EQ(Blinds(), 1);
    EXPECT_FLOAT_EQ(Explorer::s_flashCooldown, GameClock::gameTime + 7.0f);
}

TEST_F(ExplorerTest, AFlashBehindAWallNeitherBlindsNorStartsTheCooldown) {
    PostEffects("7");
    Explorer* e = FlashScene(5.0f);
    ASSERT_NE(e, nullptr);
    // Checked before the wall goes up at z -2.5, halfway between the two, so the loss of sight can
    // only come from the wall.
    ASSERT_TRUE(e->IsSeenByPlayer());
    ASSERT_NE(Place("wall", {0, 1, -2.5f}, {3, 3, 0.2f}), nullptr);
    EXPECT_FALSE(e->IsSeenByPlayer());
    EXPECT_FALSE(FlashReady(e));
    // Called although the flash is not ready: Flash makes its own visibility check and does not
    // rely on the caller having looked at the flag.
    e->Flash();
    EXPECT_EQ(Blinds(), 0);
    EXPECT_EQ(Explorer::s_flashCooldown, 0.0f);
}

TEST_F(ExplorerTest, AMissingOrBrokenFlashTimeoutCountsAsTenSeconds) {
    // As Lua values these are a missing number, a NaN and an infinity. An infinite cooldown would
    // never end, and a NaN would make every comparison with the clock false.
    for (const char* timeout : {"nil", "0/0", "1/0"}) {
        PostEffects(timeout);
        Explorer* e = FlashScene(5.0f);
        ASSERT_NE(e, nullptr);
        // The clock does not move between rounds, so the previous round's value would equal the
        // expected one and hide a flash that set nothing.
        Explorer::s_flashCooldown = 0.0f;
        e->Flash();
        EXPECT_FLOAT_EQ(Explorer::s_flashCooldown, GameClock::gameTime + 10.0f) << timeout;
        EXPECT_TRUE(std::isfinite(Explorer::s_flashCooldown));
        m_container->Clear();
    }
    // No table at all: the cooldown still starts.
    ASSERT_TRUE(Run("PostEffects = nil"));
    Explorer* e = FlashScene(5.0f);
    ASSERT_NE(e, nullptr);
    Explorer::s_flashCooldown = 0.0f;
    e->Flash();
    EXPECT_FLOAT_EQ(Explorer::s_flashCooldown, GameClock::gameTime + 10.0f);
}

TEST_F(ExplorerTest, TwoExplorersOfASquadNeverHoldTheFlashTogether) {
    BaseEntity* squad = m_container->SpawnEntityByDefName("Squad", "pack");
    ASSERT_NE(squad, nullptr);
    PlayerCharacter* p = LocalPlayer({0, 0, 0});
    ASSERT_NE(p, nullptr);
    Explorer* a = Kind<Explorer>("explorer", {1, 0, -5});
    Explorer* b = Kind<Explorer>("explorer", {-1, 0, -5});
    ASSERT_TRUE(a && b);
    for (Explorer* e : {a, b}) {
        // JoinSquad takes no argument, so the name must be in place first. It matches the squad
        // entity spawned above.
        e->m_squadName.Assign("pack");
        ASSERT_TRUE(e->JoinSquad());
        Face(e, p, kSeenInSector);
    }
    EXPECT_TRUE(FlashReady(a));
    // Choosing the flash state, 25, also claims the squad slot. The order of these checks matters:
    // if b chose first, it would hold the slot. No flash has run yet, so the shared cooldown is
    // not what stops b.
    EXPECT_EQ(a->SelectCombatState(), 25);
    EXPECT_FALSE(FlashReady(b)) << "slot 3 is the first one's";
    EXPECT_NE(b->SelectCombatState(), 25);
}

TEST_F(ExplorerTest, PanicStartsAfterThePanicDamageAndIsNotExtended) {
    Explorer* e = Kind<Explorer>("explorer");
    ASSERT_NE(e, nullptr);
    // Only pains flagged as a melee or ranged hit count toward panic, so the flag is set for each
    // hit and cleared afterwards. The next pain time is zeroed so that an earlier hit cannot hold
    // this one back.
    auto hurt = [&](float amount) {
        e->m_flagsB |= MonsterFlagB::kRangedHit;
        e->m_nextPainTime = 0.0f;
        e->OnPain(Hit(amount, DamageType::kBullet));
        e->m_flagsB = 0;
    };
    // The allowance starts at 30: 20 leaves 10, and the next 10 uses it up, which starts a 10 s
    // panic and refills the allowance.
    hurt(20.0f);
    EXPECT_FALSE(e->IsPanicking());
    EXPECT_FLOAT_EQ(e->m_panicDamage, 10.0f);
    hurt(10.0f);
    EXPECT_TRUE(e->IsPanicking());
    const float until = e->m_panicTimer;
    EXPECT_FLOAT_EQ(until, GameClock::gameTime + 10.0f);
    EXPECT_FLOAT_EQ(e->m_panicDamage, 30.0f) << "reset for the next panic";
    Advance(5.0f);
    // Five seconds into the panic, 40 damage would exceed the whole allowance, yet neither the
    // timer nor the allowance moves.
    hurt(40.0f);
    EXPECT_FLOAT_EQ(e->m_panicTimer, until) << "damage while panicking does not extend it";
    EXPECT_FLOAT_EQ(e->m_panicDamage, 30.0f);
    // A pain without a melee or ranged hit counts nothing.
    Advance(6.0f);
    e->m_nextPainTime = 0.0f;
    e->OnPain(Hit(50.0f, DamageType::kGeneric));
    EXPECT_FLOAT_EQ(e->m_panicDamage, 30.0f);
}

TEST_F(ExplorerTest, APointWhoseWalkFailedIsSkippedForFiveSeconds) {
    Explorer* e = Kind<Explorer>("explorer");
    ASSERT_NE(e, nullptr);
    BaseEntity* point = m_container->SpawnEntityByDefName("ExplorePoint", "ExplorePoint1");
    ASSERT_NE(point, nullptr);
    point->SetPosition({0, 0, -6});
    e->m_flagsA = static_cast<uint8_t>(e->m_flagsA & ~MonsterFlagA::kLightFrame);
    e->m_failedTargets.Add(point->GetPos(), point);
    int stage = 1;
    // The result names the stage to go on with. Stage 1 looks for a point and continues at 2 when
    // it finds none, or at 4 when it has one to walk to.
    EXPECT_EQ(e->StateExploration(stage), StageResult::kContinueAt + 2) << "the failed point is skipped";
    EXPECT_EQ(e->m_exploreTarget, kNoEntity);
    Advance(5.1f);
    // The stage is passed as a variable, so it is set again before every call.
    stage = 1;
    EXPECT_EQ(e->StateExploration(stage), StageResult::kContinueAt + 4);
    EXPECT_EQ(e->m_exploreTarget, point->GetHandle());
    // The claim is held on both sides: the explorer keeps the point's handle and the point keeps
    // the explorer's. Leaving the state must clear both, or the point would stay marked as taken.
    EXPECT_EQ(TagPoint::Cast(point)->m_locker, e->GetHandle());
    // A state change releases it.
    EXPECT_TRUE(e->SetState(MonsterState::kCombat, true));
    EXPECT_EQ(TagPoint::Cast(point)->m_locker, kNoEntity);
    EXPECT_EQ(e->m_exploreTarget, kNoEntity);
}

// Within a unit of its point it scans, though its route's end (the point
// itself) is not reached; farther off it walks on.
TEST_F(ExplorerTest, ItScansOnceWithinAUnitOfItsPoint) {
    Explorer* e = Kind<Explorer>("explorer");
    ASSERT_NE(e, nullptr);
    BaseEntity* point = m_container->SpawnEntityByDefName("ExplorePoint", "ExplorePoint1");
    ASSERT_NE(point, nullptr);
    point->SetPosition({0, 0, -6});
    e->m_flagsA = static_cast<uint8_t>(e->m_flagsA & ~MonsterFlagA::kLightFrame);
    int stage = 1;
    // Stage 1 runs first so that the explorer claims the point itself before the walking stage is
    // tried.
    ASSERT_EQ(e->StateExploration(stage), StageResult::kContinueAt + 4);
    // With the point at z -6 and x off by 0.3, z -4.5 is about 1.53 away and the walk goes on,
    // while z -5.2 is about 0.85 away and the scan begins.
    for (const auto& [z, next] : {std::pair{-4.5f, StageResult::kWait}, std::pair{-5.2f, StageResult::kContinueAt + 5}}) {
        e->SetPosition({0.3f, 0, z});
        // With the goal flag cleared, only the distance can end the walk.
        e->m_flagsB = static_cast<uint8_t>(e->m_flagsB & ~MonsterFlagB::kGoalReached);
        stage = 4;
        EXPECT_EQ(e->StateExploration(stage), next) << "at z " << z;
    }
    EXPECT_EQ(e->m_exploreTarget, point->GetHandle());
}

TEST_F(ExplorerTest, TheCooldownIsSavedAsTheTimeLeftAndABrokenOneRefusesTheImage) {
    Explorer* e = Kind<Explorer>("explorer");
    ASSERT_NE(e, nullptr);
    Explorer::s_flashCooldown = GameClock::gameTime + 4.0f;
    SaveGame save;
    e->SaveRuntime(save);
    // Moving the clock by 100 s separates the two ways of saving: an absolute time would now be 96
    // s in the past, while a stored remainder of 4 s counts from the new time.
    GameClock::gameTime += 100.0f;
    Explorer::s_flashCooldown = 0.0f;
    save.SetReadPos(0);
    e->LoadRuntime(save);
    EXPECT_FALSE(save.Refused());
    EXPECT_FLOAT_EQ(Explorer::s_flashCooldown, GameClock::gameTime + 4.0f);

    // A passed cooldown saves 0.
    Advance(10.0f);
    SaveGame passed;
    e->SaveRuntime(passed);
    float left = -1.0f;
    // The cooldown is the last float of the explorer's image. A field saved after it would break
    // both this read and the NaN written over the same four bytes below.
    passed.SetReadPos(passed.Size() - 4);
    ASSERT_TRUE(passed.ReadFloat(left));
    EXPECT_EQ(left, 0.0f);

    // A non-finite value in the image.
    std::vector<uint8_t>& bytes = passed.Bytes();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(bytes.data() + bytes.size() - 4, &nan, 4);
    // Kept to show that a refused load leaves the shared cooldown as it was.
    const float before = Explorer::s_flashCooldown;
    passed.SetReadPos(0);
    e->LoadRuntime(passed);
    EXPECT_TRUE(passed.Refused());
    EXPECT_EQ(Explorer::s_flashCooldown, before);
}

TEST_F(ExplorerTest, TheCombatChoiceFollowsPanicReachAndDistance) {
    PlayerCharacter* p = LocalPlayer({0, 0, 0});
    Explorer* e = Kind<Explorer>("explorer", {0, 0, -8});
    ASSERT_TRUE(p && e);
    Explorer::s_flashCooldown = GameClock::gameTime + 100.0f;  // no flash in this table
    Face(e, p, kSeenInSector | MonsterFlagC::kEnemyVisible);
    e->UpdateAttackFlags();
    EXPECT_EQ(e->SelectCombatState(), MonsterState::kApproaching);
    // Yaw, distance and reach are written by hand from here on, and UpdateAttackFlags is not
    // called again because it could replace them.
    e->m_yawToEnemy = 60.0f;
    e->m_distToEnemy2d = 1.5f;
    e->m_flagsC = static_cast<uint8_t>(e->m_flagsC & ~MonsterFlagC::kInAttackReach);
    EXPECT_EQ(e->SelectCombatState(), MonsterState::kFaceEnemy);
    e->m_flagsC |= MonsterFlagC::kInAttackReach;
    EXPECT_EQ(e->SelectCombatState(), MonsterState::kMeleeAttack);
    // Gives back the slot taken with the melee choice, so it cannot influence the choices that
    // follow.
    e->VacateSquadSlot();
    // Panicking: a ranged hit makes it flee (and is used up).
    e->m_panicTimer = GameClock::gameTime + 5.0f;
    e->m_flagsB |= MonsterFlagB::kRangedHit;
    EXPECT_EQ(e->SelectCombatState(), MonsterState::kFlee);
    EXPECT_EQ(e->m_flagsB & MonsterFlagB::kRangedHit, 0);
    // No enemy: a ranged hit sends it for cover.
    e->m_enemy = kNoEntity;
    e->m_flagsB |= MonsterFlagB::kRangedHit;
    EXPECT_EQ(e->SelectCombatState(), MonsterState::kTakeCoverFromDamage);
    e->m_flagsB = 0;
    EXPECT_EQ(e->SelectIdleState(), 65) << "idle explorers explore";
}

}  // namespace
}  // namespace vk2::ai::test
