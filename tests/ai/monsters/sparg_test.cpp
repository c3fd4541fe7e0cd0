// The sparg: the fade and what cuts it (damage, bumps), the senses of other
// monsters at full and nearly full invisibility, the render pin, the fade
// out for removal and the aim of its bolts.
#include <cmath>

#include <gtest/gtest.h>

#include "light_kinds_fixture.h"
#include "render/model/sequence.h"

namespace vk2::ai::test {
namespace {

class SpargTest : public LightKindsTest {};

TEST_F(SpargTest, ItFadesAtOnePointTwoFivePerSecondBothWaysWithinZeroAndOne) {
    Sparg* s = Kind<Sparg>("sparg");
    ASSERT_NE(s, nullptr);
    s->m_invisible = true;
    // 0.4 s at 1.25 per second gives 0.5. The next full second would reach 1.75 and is held at 1;
    // fading back for 0.2 s then takes off 0.25.
    s->UpdateInvisibility(0.4f);
    EXPECT_FLOAT_EQ(s->m_invisibleVal, 0.5f);
    s->UpdateInvisibility(1.0f);
    EXPECT_FLOAT_EQ(s->m_invisibleVal, 1.0f) << "held at 1";
    s->m_invisible = false;
    s->UpdateInvisibility(0.2f);
    EXPECT_FLOAT_EQ(s->m_invisibleVal, 0.75f);
    s->UpdateInvisibility(5.0f);
    EXPECT_FLOAT_EQ(s->m_invisibleVal, 0.0f);
}

TEST_F(SpargTest, DamageCutsInvisibilityToPointSevenAndABumpIntoANonFriendToPointEightFive) {
    Sparg* s = Kind<Sparg>("sparg");
    RecordingMonster* stranger = Monster({3, 0, 0}, "stranger");
    RecordingMonster* friendly = Monster({-3, 0, 0}, "monster");
    ASSERT_TRUE(s && stranger && friendly);
    s->m_invisibleVal = 1.0f;
    // The friend bumps first, while the value is still 1, so that a cut caused by it could not
    // hide behind the stranger's.
    s->OnBumpEntity(friendly, {1, 0, 0});
    EXPECT_FLOAT_EQ(s->m_invisibleVal, 1.0f) << "a friend";
    s->OnBumpEntity(stranger, {1, 0, 0});
    EXPECT_FLOAT_EQ(s->m_invisibleVal, 0.85f);
    s->TakeDamage(Hit(5.0f, DamageType::kBullet));
    EXPECT_FLOAT_EQ(s->m_invisibleVal, 0.7f);
    // Starting below the cap tells a limit from an assignment: a hit that simply wrote 0.7 would
    // make the sparg more invisible than it was.
    s->m_invisibleVal = 0.3f;
    s->TakeDamage(Hit(5.0f, DamageType::kBullet));
    EXPECT_FLOAT_EQ(s->m_invisibleVal, 0.3f) << "never raised";
    // Fading out for removal: neither cuts it.
    s->m_invisibleVal = 1.0f;
    s->m_invisibleAndRemove = true;
    s->TakeDamage(Hit(5.0f, DamageType::kBullet));
    s->OnBumpEntity(stranger, {1, 0, 0});
    EXPECT_FLOAT_EQ(s->m_invisibleVal, 1.0f);
}

TEST_F(SpargTest, OtherMonstersIgnoreItOnlyAtExactlyFullInvisibility) {
    Sparg* s = Kind<Sparg>("sparg", {0, 0, -5});
    RecordingMonster* watcher = Monster({0, 0, 0}, "stranger");
    ASSERT_TRUE(s && watcher);
    m_table->Set(2, 1, 2);  // the watcher's group hates the sparg's
    // The watcher has to face the sparg at z = -5, so that being out of view cannot explain the
    // missing memory entry.
    watcher->FaceDirection({0, 0, -1});
    s->m_invisibleVal = 1.0f;
    EXPECT_TRUE(s->IsIgnoredAsTarget());
    Sense(watcher);
    EXPECT_FALSE(watcher->m_targetMemory.IsKnown(s));
    // The smallest step below full invisibility is enough to be noticed; there is no gradual loss
    // of attention.
    s->m_invisibleVal = 0.99f;
    EXPECT_FALSE(s->IsIgnoredAsTarget());
    Advance(1.0f);
    Sense(watcher);
    EXPECT_TRUE(watcher->m_targetMemory.IsKnown(s));
}

TEST_F(SpargTest, InvisibilitySetsPinThirteenToTwoOnceAndBackToZero) {
    Sparg* s = Kind<Sparg>("sparg");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->GetRenderInstance(), nullptr);
    EXPECT_EQ(PinValue(s, rend::kPinUser2), 0u);
    // Empties the shared log after the spawn, so that only pins and parameters written by the fade
    // are counted.
    PinLog::Get() = PinLog{};
    s->m_invisible = true;
    s->UpdateInvisibility(0.1f);
    s->UpdateInvisibility(0.1f);
    EXPECT_EQ(PinValue(s, rend::kPinUser2), 2u);
    int pinCalls = 0;
    // Two updates ran, yet the pin may be written only on the change. The parameter in slot 1 does
    // follow the fade: 0.2 s * 1.25 = 0.25.
    for (auto& [pin, value] : PinLog::Get().pins) pinCalls += pin == rend::kPinUser2 ? 1 : 0;
    EXPECT_EQ(pinCalls, 1) << "set once";
    ASSERT_FALSE(PinLog::Get().params.empty());
    EXPECT_EQ(PinLog::Get().params.back().first, 1);
    EXPECT_FLOAT_EQ(PinLog::Get().params.back().second, 0.25f);
    s->m_invisible = false;
    s->UpdateInvisibility(1.0f);
    EXPECT_EQ(PinValue(s, rend::kPinUser2), 0u);
    // Once the fade is back at zero the last parameter written is 1, not 0, together with the
    // pin's return to 0.
    EXPECT_FLOAT_EQ(PinLog::Get().params.back().second, 1.0f);
    // The low-violence level drives pin 14.
    s->SetPinFlag(1);
    EXPECT_EQ(PinValue(s, rend::kPinUser3), 0u);
    s->SetPinFlag(2);
    EXPECT_EQ(PinValue(s, rend::kPinUser3), 1u);
}

TEST_F(SpargTest, APlacedInvisibleSpargStartsInvisibleAndInvisibleAndRemoveTakesItAtTheNextThink) {
    Sparg* s = Kind<Sparg>("ghost");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->m_startInvisible);
    ASSERT_TRUE(s->PostSpawn());
    // PostSpawn puts the value at 1 straight away, without a fade, so the sparg is ignored from
    // its first moment.
    EXPECT_TRUE(s->m_invisible);
    EXPECT_FLOAT_EQ(s->m_invisibleVal, 1.0f);
    EXPECT_TRUE(s->IsIgnoredAsTarget());
    s->ActionInvisibleAndRemove(ActionArgs{});
    GameClock::delta = 0.05f;
    // The value is already 1, so no fade is left to wait for and a single Think is enough to
    // remove it.
    s->Think();
    EXPECT_TRUE(s->IsRemoved());

    // A visible one fades for 0.8 s first.
    Sparg* v = Kind<Sparg>("sparg");
    ASSERT_NE(v, nullptr);
    v->ActionInvisibleAndRemove(ActionArgs{});
    // Fifteen steps make 0.75 s and a value of 0.9375, just short of full; the sixteenth reaches 1
    // and removes the sparg.
    for (int i = 0; i < 15; ++i) v->UpdateInvisibility(0.05f);
    EXPECT_FALSE(v->IsRemoved());
    v->UpdateInvisibility(0.05f);
    EXPECT_TRUE(v->IsRemoved());
}

TEST_F(SpargTest, ABoltFollowsTheAimWithinThirtyDegreesOfTheBoneAndTheBoneBeyond) {
    Sparg* s = Kind<Sparg>("sparg");
    ASSERT_NE(s, nullptr);
    // The bone index is used right below, so a model without a fire bone has to stop the test
    // here.
    ASSERT_GE(s->m_firstFireBone, 0);
    const Matrix44 bone = s->GetBoneTransform(s->m_firstFireBone);
    // The matrix keeps its translation in row 3; the negated row 2, used further down, is the
    // direction the bone points in.
    const Vec3 origin{bone.m[3][0], bone.m[3][1], bone.m[3][2]};
    rend::FrameCommand fire;
    fire.command = 14;
    struct Case {
        Vec3 aim;
        bool followsAim;
    } cases[] = {
        {origin + Vec3{2, 0, -10}, true},   // 11 degrees off the bone's -z
        {origin + Vec3{10, 0, -10}, false},  // 45 degrees off
        {origin + Vec3{0, 0, 10}, false},    // behind
    };
    for (const Case& c : cases) {
        s->m_curAimingPoint = c.aim;
        // Bolts of earlier cases are still in the world, so the count is compared with the one
        // before the shot and the last entry is taken as the new bolt.
        const size_t before = OfDef("PlasmaProjectileSparg").size();
        s->HandleFrameCommand(fire, 0.0f);
        std::vector<BaseEntity*> bolts = OfDef("PlasmaProjectileSparg");
        ASSERT_EQ(bolts.size(), before + 1);
        BaseEntity* bolt = bolts.back();
        EXPECT_EQ(DisrupterProjectile::Cast(bolt)->m_owner, s->GetHandle());
        // Within the cone the bolt flies from the bone to the aim point; beyond it the aim is
        // dropped entirely and the bolt goes straight along the bone, with no turning to the edge
        // of the cone.
        Vec3 want = c.followsAim ? c.aim - origin : Vec3{-bone.m[2][0], -bone.m[2][1], -bone.m[2][2]};
        want = want * (1.0f / want.Length());
        const Vec3 got = bolt->GetDirection();
        EXPECT_NEAR(got.x, want.x, 1e-3f) << c.aim.x << " " << c.aim.z;
        EXPECT_NEAR(got.z, want.z, 1e-3f) << c.aim.x << " " << c.aim.z;
    }
}

TEST_F(SpargTest, TheCombatChoiceHidesTheWeakAndKeepsAPlacedInvisibleOneHidden) {
    Sparg* s = Kind<Sparg>("sparg", {0, 0, -6});
    PlayerCharacter* p = PlayerAt({0, 0, 0});
    ASSERT_TRUE(s && p);
    Face(s, p, MonsterFlagC::kEnemySeen | MonsterFlagC::kEnemyVisible | MonsterFlagC::kEnemyInSector);
    s->m_flagsC |= MonsterFlagC::kInAttackReach;
    EXPECT_EQ(s->SelectCombatState(), MonsterState::kMeleeAttack);
    // The reach bit has to go, because an enemy in reach leads to a melee attack. The cast is
    // needed since the masking is done in int.
    s->m_flagsC = static_cast<uint8_t>(s->m_flagsC & ~MonsterFlagC::kInAttackReach);
    // Healthy: u - 0.3 never beats 1, so it always approaches.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(s->SelectCombatState(), MonsterState::kApproaching);
    // Badly hurt: hiding wins on about 1 - 0.3 - fraction of the rolls.
    s->SetHealth(10.0f);
    int hides = 0;
    // Taking 10 as a tenth of full health, hiding (state 69) wins about 1 - 0.3 - 0.1 = 0.6 of the
    // rolls, or 240 of 400, which lies inside the bounds below.
    for (int i = 0; i < 400; ++i) hides += s->SelectCombatState() == 69 ? 1 : 0;
    EXPECT_GT(hides, 200);
    EXPECT_LT(hides, 320);
    // A failed target sends it for a firing spot.
    s->SetHealth(100.0f);
    s->m_failedTargets.Add(s->m_enemyLastKnownPos, p);
    EXPECT_EQ(s->SelectCombatState(), 41);

    // No enemy: going idle shows a placed visible one and keeps a placed
    // invisible one hidden.
    s->m_enemy = kNoEntity;
    s->m_invisible = true;
    EXPECT_EQ(s->SelectCombatState(), MonsterState::kIdle);
    EXPECT_FALSE(s->m_invisible);
    // The placed flag is the only thing that differs from the round above: the choice is idle both
    // times, but this time m_invisible must be left alone.
    s->m_startInvisible = true;
    s->m_invisible = true;
    EXPECT_EQ(s->SelectCombatState(), MonsterState::kIdle);
    EXPECT_TRUE(s->m_invisible);
}

}  // namespace
}  // namespace vk2::ai::test
