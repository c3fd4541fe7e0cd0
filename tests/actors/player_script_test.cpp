// The player character's script methods, its accuracy and the crosshair.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/crosshair.h"
#include "actors/weapon_fixture.h"
#include "app/clock/game_clock.h"

namespace vk2::ai::test {
namespace {

// Checks what scripts can read from the player and how the player's accuracy turns into the
// crosshair on screen. Accuracy follows from pain, movement and aim; BuildCrosshair smooths it
// over frames into a value shared by all players, and the spread of the ticks follows that value.
// The tests therefore clear the shared value and run many frames before they measure anything.
// Colour and visibility are checked separately through the target, the melee mode, blocking and
// death.
class PlayerScriptTest : public WeaponTest {
protected:
    // In a Lua script 0/0 is not an error but a NaN, which gives BrokenAim an accuracy that is not
    // a finite number.
    static constexpr const char* kOwnDefs = R"(
        Weapons_AKM = { class = 'WeaponAKM', model = 'gun', clip_size = 30 },
        BrokenAim = { class = 'PlayerCharacter', model = 'human', aim_accuracy = 0/0 },
    )";
    void SetUp() override {
        WeaponTest::SetUp();
        ASSERT_TRUE(WeaponDefs(kOwnDefs));
        // The smoothed accuracy is static and outlives the player, so a value from an earlier test
        // would leak into this one.
        PlayerCharacter::s_crosshairAccuracySet = false;
        // A late clock leaves room for pain times in the past: -10 is 110 s ago and no longer
        // counts.
        GameClock::gameTime = 100.0f;
    }
    // The crosshair after enough frames for the smoothed value to settle.
    CrosshairLines Settled(PlayerCharacter& p, int width = 1024, int height = 768) {
        CrosshairLines lines;
        PlayerCharacter::s_crosshairAccuracySet = false;
        // 200 steps of 0.05 s make 10 s, long enough for the smoothing to reach its target. Only
        // the lines of the last frame are returned.
        for (int i = 0; i < 200; ++i) BuildCrosshair(p, 0.05f, width, height, lines);
        return lines;
    }
    // Ranged mode with a rifle in hand.
    PlayerCharacter* Gunner() {
        PlayerCharacter* p = SpawnPlayer();
        // The helper returns null instead of asserting, so each caller has to check the pointer
        // before using it.
        if (!p) return nullptr;
        p->EquipRangedWeapon(Weapon("Weapons_AKM"));
        return p;
    }
};

TEST_F(PlayerScriptTest, TheScriptMethodsAnswerFromTheMembers) {
    PlayerCharacter* p = Gunner();
    ASSERT_NE(p, nullptr);
    // The numbers differ from one another, so a method that answers from the wrong member shows
    // up.
    p->m_maxEnergy = 80;
    p->m_energy = 30;
    p->m_curWeaponIdx = 2;
    p->m_prevWeaponIdx = 1;
    // 0x5 has bits 0 and 2 set, so ability 2 is allowed and 1 is not. Number 34 wraps to bit 2, as
    // 34 - 32 = 2, and is allowed too, while -30 is refused although its low five bits also give
    // 2.
    p->m_alowedAbilities = 0x5;
    p->m_wouldBeUsedEntity = 42;
    p->m_weaponEnergy = 40;
    p->m_weaponMaxEnergy = 90;
    p->m_grenadeCount = 3;
    p->m_maxGrenadeCount = 7;
    p->m_rollGrenade = true;
    // The cost of 50 is above both the energy of 30 and the weapon energy of 40, so a rolling
    // grenade cannot be paid for.
    p->m_rollGrenadeEnergy = 50;
    p->m_alreadyHadGrenades = true;
    // The script looks the player up by name and keeps it in a global, which the calls below
    // share.
    ASSERT_TRUE(Run("P = SystemGetGlobalObject('EntityContainer'):FindEntityByName('Player')"));
    struct Case {
        const char* call;
        const char* shown;
    };
    for (const Case& c : {Case{"P:GetMaxEnergy()", "80"}, Case{"P:GetEnergy()", "30"},
                          Case{"P:GetRangedWeapon() ~= nil", "true"}, Case{"P:GetMeleeWeapon()", "nil"},
                          Case{"P:GetCurWeapon()", "2"}, Case{"P:GetPrevWeapon()", "1"},
                          Case{"P:IsAbilityAllowed(2)", "true"}, Case{"P:IsAbilityAllowed(1)", "false"},
                          Case{"P:IsAbilityAllowed(34)", "true"}, Case{"P:IsAbilityAllowed(-30)", "false"},
                          Case{"P:IsInRageMode()", "false"}, Case{"P:GetUseableEntity()", "42"},
                          Case{"P:GetWeaponEnergy()", "40"}, Case{"P:GetWeaponMaxEnergy()", "90"},
                          Case{"P:GetGrenadeCount()", "3"}, Case{"P:GetMaxGrenadeCount()", "7"},
                          Case{"P:UseRollingGrenades()", "true"}, Case{"P:EnoughEnergyForRollingGrenade()", "false"},
                          Case{"P:IsAlreadyHadGrenade()", "true"}})
        EXPECT_EQ(Show(c.call), c.shown) << c.call;
    ASSERT_TRUE(Run("P:OnHarvestPuzzleComplete(0, true)"));
    EXPECT_TRUE(p->m_harvestPuzzleComplete);
    // Ability 7 and above: nothing, not even for an allowed bit.
    p->m_alowedAbilities = 0xff;
    // The 3 is a marker: it must survive the two refused numbers and is overwritten only by the
    // valid call for ability 0.
    p->m_abilityLevels1[0] = 3;
    ASSERT_TRUE(Run("P:UpdateAbility(7) P:UpdateAbility(-1)"));
    EXPECT_EQ(p->m_abilityLevels1[0], 3);
    ASSERT_TRUE(Run("P:UpdateAbility(0)"));
    EXPECT_EQ(p->m_abilityLevels1[0], 0) << "no puzzle script: no genes";
}

TEST_F(PlayerScriptTest, TheTickDistanceFollowsTheAim) {
    PlayerCharacter* p = Gunner();
    ASSERT_NE(p, nullptr);
    // Recent pain would lower the accuracy and widen the ticks in every row.
    p->m_lastPainTime = -10.0f;
    struct Case {
        bool aim;
        bool walk;
        int ticks;
    };
    // The rows stand for accuracies of 2.0, 1.0 and 0.6: the better the aim, the closer the ticks
    // are to the centre.
    for (const Case& c : {Case{true, false, 11}, Case{false, false, 21}, Case{false, true, 35}}) {
        p->m_wantAim = c.aim;
        p->SetMoveKey(0, 1, c.walk);
        const CrosshairLines lines = Settled(*p);
        ASSERT_EQ(lines.count, 12);
        EXPECT_EQ(CrosshairTickDistance(PlayerCharacter::s_crosshairAccuracy), c.ticks);
        // The left tick's upper stroke is centred at c.x - g.
        const CrosshairLine& left = lines.lines[4];
        // Half of 1024 is 512, so the left tick is centred at 501 when aiming and moves out to 477
        // when walking.
        EXPECT_FLOAT_EQ((left.a.x + left.b.x) / 2.0f, 512.0f - static_cast<float>(c.ticks)) << c.ticks;
    }
}

TEST_F(PlayerScriptTest, TheCrosshairIsCentredOnOddScreens) {
    PlayerCharacter* p = Gunner();
    ASSERT_NE(p, nullptr);
    const CrosshairLines lines = Settled(*p, 1023, 767);
    ASSERT_EQ(lines.count, 12);
    // The centre cross: columns 511 and 510, rows 383 and 382.
    EXPECT_FLOAT_EQ(lines.lines[0].a.x, 511.0f);
    // The upright stroke reaches two pixels either side of row 383, the whole half of 767.
    EXPECT_FLOAT_EQ(lines.lines[0].a.y, 381.0f);
    EXPECT_FLOAT_EQ(lines.lines[0].b.y, 385.0f);
    EXPECT_FLOAT_EQ(lines.lines[1].a.x, 510.0f);
    EXPECT_FLOAT_EQ(lines.lines[2].a.y, 383.0f);
    EXPECT_FLOAT_EQ(lines.lines[3].a.y, 382.0f);
}

TEST_F(PlayerScriptTest, TheCrosshairTakesTheColourOfItsTarget) {
    PlayerCharacter* p = Gunner();
    auto* monster = static_cast<TestMonster*>(m_container->SpawnEntityByDefName("monster", nullptr));
    ASSERT_TRUE(p && monster);
    // The crosshair takes its colour from the entity behind this handle, so no aiming or tracing
    // is needed here.
    p->m_aimingEntity = monster->GetHandle();
    struct Case {
        int relation;  // 1 friend, 2 enemy
        bool dead;
        uint32_t rgb;
    };
    for (const Case& c : {Case{1, false, 0x00FF00u}, Case{2, false, 0xFF0000u}, Case{2, true, 0xFFFFFFu}}) {
        // Sharing the player's group makes a friend; group 3 becomes an enemy through the two
        // table entries below.
        monster->ApplyRelationshipGroup(c.relation == 1 ? p->GetRelationshipGroup() : 3);
        // The relation is entered both ways, so the result does not depend on which side is asked
        // about the other.
        m_table->Set(p->GetRelationshipGroup(), 3, 2);
        m_table->Set(3, p->GetRelationshipGroup(), 2);
        monster->SetFlag(EntityFlags::kDead, c.dead);
        const CrosshairLines lines = Settled(*p);
        ASSERT_EQ(lines.count, 12);
        // The top byte is masked off, because only the colour is under test and it must be the
        // same for all twelve lines.
        for (int i = 0; i < lines.count; ++i) EXPECT_EQ(lines.lines[i].colour & 0xFFFFFFu, c.rgb) << i;
    }
}

TEST_F(PlayerScriptTest, TheCrosshairIsHiddenInMeleeModeUnlessBlocking) {
    PlayerCharacter* p = SpawnPlayer();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->m_meleeMode);
    CrosshairLines lines;
    EXPECT_FALSE(BuildCrosshair(*p, 0.05f, 1024, 768, lines));
    // A hidden crosshair has to leave the list empty, so that a caller drawing it anyway draws
    // nothing.
    EXPECT_EQ(lines.count, 0);
    p->m_isBlockActive = true;
    EXPECT_TRUE(BuildCrosshair(*p, 0.05f, 1024, 768, lines));
    EXPECT_EQ(lines.count, 12);
    // The block is still active here, so this shows that death hides the crosshair even then.
    p->SetFlag(EntityFlags::kDead, true);
    EXPECT_FALSE(BuildCrosshair(*p, 0.05f, 1024, 768, lines));
    p->SetFlag(EntityFlags::kDead, false);
}

TEST_F(PlayerScriptTest, ANonFiniteAccuracyLeavesTheSmoothedValueAlone) {
    PlayerCharacter* p = SpawnPlayer("BrokenAim");
    ASSERT_NE(p, nullptr);
    // This player has no weapon in hand, so ranged mode is set directly to make the crosshair
    // appear.
    p->m_meleeMode = false;
    p->m_lastPainTime = -10.0f;
    // The lines are not needed, only the side effect: the shared value has settled at the 1.0 of
    // standing without aim.
    Settled(*p);
    EXPECT_FLOAT_EQ(PlayerCharacter::s_crosshairAccuracy, 1.0f);
    // Only aiming brings in the broken value; without it the accuracy is finite, as the end of the
    // test shows.
    p->m_wantAim = true;
    EXPECT_FALSE(std::isfinite(p->GetAccuracy()));
    CrosshairLines lines;
    EXPECT_FALSE(BuildCrosshair(*p, 0.05f, 1024, 768, lines));
    // A NaN mixed into the smoothed value would stay there, since every later step builds on the
    // one before. The frame is skipped and the old value kept.
    EXPECT_FLOAT_EQ(PlayerCharacter::s_crosshairAccuracy, 1.0f);
    p->m_wantAim = false;
    EXPECT_TRUE(BuildCrosshair(*p, 0.05f, 1024, 768, lines));
    EXPECT_TRUE(std::isfinite(PlayerCharacter::s_crosshairAccuracy));
}

TEST_F(PlayerScriptTest, AccuracyByPainMovementAndAim) {
    PlayerCharacter* p = Gunner();
    ASSERT_NE(p, nullptr);
    struct Case {
        bool pain, walk, aim;
        float accuracy;
    };
    // Pain outweighs aim, and pain while walking costs no more than either alone: both give 0.6.
    // Walking while aiming gives 1.3, midway between 0.6 and 2.0.
    for (const Case& c : {Case{false, false, false, 1.0f}, Case{false, false, true, 2.0f},
                          Case{false, true, true, 1.3f}, Case{false, true, false, 0.6f},
                          Case{true, false, true, 0.6f}, Case{true, true, false, 0.6f}}) {
        // Half a second ago still counts as recent pain.
        p->m_lastPainTime = c.pain ? GameClock::gameTime - 0.5f : -10.0f;
        p->SetMoveKey(0, 1, c.walk);
        p->m_wantAim = c.aim;
        EXPECT_FLOAT_EQ(p->GetAccuracy(), c.accuracy) << c.pain << c.walk << c.aim;
    }
}

}  // namespace
}  // namespace vk2::ai::test
