// The gunner: its shields (bones, the missing def, death and deactivation),
// the combat choice under fire, the fire state's break-off and the evade's
// side direction in the world.
#include <cmath>

#include <gtest/gtest.h>

#include "actors/weapons/shield.h"
#include "ai/monster_math.h"
#include "ai/world_graph.h"
#include "ai/world_graph_fixture.h"
#include "light_kinds_fixture.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

class GunnerTest : public LightKindsTest {
protected:
    Gunner* Facing(float distance, PlayerCharacter** player = nullptr) {
        Gunner* g = Kind<Gunner>("gunner", {0, 0, -distance});
        PlayerCharacter* p = PlayerAt({0, 0, 0});
        if (!g || !p) return nullptr;
        Face(g, p, MonsterFlagC::kEnemySeen | MonsterFlagC::kEnemyVisible | MonsterFlagC::kEnemyInSector);
        if (player) *player = p;
        return g;
    }
};

TEST_F(GunnerTest, ShieldsAreBoundToTheirBonesAndLowered) {
    Gunner* g = Kind<Gunner>("gunner");
    ASSERT_NE(g, nullptr);
    Shield* left = g->LeftShield();
    Shield* right = g->RightShield();
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->GetParentHandle(), g->GetHandle());
    EXPECT_EQ(left->GetBoneIndex(), g->FindBone("LShield"));
    EXPECT_EQ(right->GetBoneIndex(), g->FindBone("RShield"));
    EXPECT_FALSE(left->IsActive());
    EXPECT_FALSE(right->IsActive());
    g->RaiseShields();
    EXPECT_TRUE(left->IsActive() && right->IsActive());
    g->LowerShields();
    EXPECT_FALSE(left->IsActive() || right->IsActive());

    // "left_shield_bone" moves only the left one.
    Gunner* other = Kind<Gunner>("left_gunner");
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->LeftShield() && other->RightShield());
    EXPECT_EQ(other->LeftShield()->GetBoneIndex(), other->FindBone("LArm"));
    EXPECT_EQ(other->RightShield()->GetBoneIndex(), other->FindBone("RShield"));
}

// A "GunnerShield" def that makes no shield.
class GunnerWithoutShieldsTest : public GunnerTest {
protected:
    const char* ShieldClass() const override { return "BaseEntity"; }
};

TEST_F(GunnerWithoutShieldsTest, AShieldDefOfAnotherClassIsLoggedAndTheGunnerGoesOnWithout) {
    LogCapture errors;
    Gunner* g = Kind<Gunner>("gunner");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_leftShield, kNoEntity);
    EXPECT_EQ(g->m_rightShield, kNoEntity);
    int logged = 0;
    for (const std::string& line : errors.Lines())
        logged += line.find("'gunner' Can't spawn shield 'GunnerShield'") != std::string::npos ? 1 : 0;
    EXPECT_EQ(logged, 2);
    g->RaiseShields();  // nothing to raise, nothing breaks
    EXPECT_TRUE(OfDef("GunnerShield").empty()) << "the wrong entities are discarded";
}

TEST_F(GunnerTest, DeathRemovesTheShieldsAndDeactivationHidesThem) {
    Gunner* g = Kind<Gunner>("gunner");
    ASSERT_NE(g, nullptr);
    Shield* left = g->LeftShield();
    ASSERT_NE(left, nullptr);
    g->RaiseShields();
    g->OnInactiveChanged(true);
    EXPECT_FALSE(left->IsActive());
    EXPECT_TRUE(left->HasFlag(EntityFlags::kHidden));
    EXPECT_FALSE(left->IsRemoved());
    g->TakeDamage(Hit(500.0f, DamageType::kBullet));
    EXPECT_TRUE(g->IsDead());
    EXPECT_TRUE(left->IsRemoved());
    EXPECT_EQ(g->m_leftShield, kNoEntity);
    EXPECT_EQ(g->m_rightShield, kNoEntity);
}

TEST_F(GunnerTest, TheCombatChoiceUnderFire) {
    struct Case {
        float distance;
        uint8_t hit;
        bool noticed;
        int state;
    } cases[] = {
        {3.0f, MonsterFlagB::kRangedHit, true, 45},  // close and shot: cover
        {3.0f, 0, true, 47},                         // close, unhit: retreat
        {8.0f, MonsterFlagB::kMeleeHit, true, 26},   // struck: pain
        {8.0f, 0, false, 41},                        // not noticed: a firing spot
    };
    for (const Case& c : cases) {
        Gunner* g = Facing(c.distance);
        ASSERT_NE(g, nullptr);
        if (!c.noticed) g->m_flagsC = static_cast<uint8_t>(g->m_flagsC & ~MonsterFlagC::kEnemyVisible);
        g->m_flagsB = c.hit | MonsterFlagB::kTookDamage;
        EXPECT_EQ(g->SelectCombatState(), c.state) << c.distance << " " << int(c.hit);
        EXPECT_EQ(g->m_flagsB & MonsterFlagB::kTookDamage, 0) << "cleared first";
        m_container->Clear();
    }
    // Shot from afar: cover on about 20 % of the choices, else evade.
    Gunner* g = Facing(8.0f);
    ASSERT_NE(g, nullptr);
    int cover = 0, evade = 0;
    for (int i = 0; i < 500; ++i) {
        g->m_flagsB = MonsterFlagB::kRangedHit;
        const int s = g->SelectCombatState();
        cover += s == 45 ? 1 : 0;
        evade += s == MonsterState::kEvade ? 1 : 0;
    }
    EXPECT_EQ(cover + evade, 500);
    EXPECT_GT(cover, 60);
    EXPECT_LT(cover, 140);
    // Holding its ground after a failed cover search: it fires.
    g->m_findCoverTimeout = GameClock::gameTime + 5.0f;
    g->m_flagsB = MonsterFlagB::kRangedHit;
    EXPECT_EQ(g->SelectCombatState(), 25);
    Advance(5.0f);
    g->m_flagsB = MonsterFlagB::kRangedHit;
    EXPECT_NE(g->SelectCombatState(), 25);
    EXPECT_EQ(g->m_findCoverTimeout, 0.0f);
}

TEST_F(GunnerTest, FiringBreaksOffOnMostHitUpdatesUnlessHoldingGround) {
    Gunner* g = Facing(8.0f);
    ASSERT_NE(g, nullptr);
    int broke = 0;
    for (int i = 0; i < 500; ++i) {
        g->m_flagsB = MonsterFlagB::kTookDamage;
        int stage = 2;
        g->PlayActivity(34, true);
        broke += g->StateFire(stage) != StageResult::kWait ? 1 : 0;
    }
    EXPECT_GT(broke, 360);
    EXPECT_LT(broke, 440);
    g->m_findCoverTimeout = GameClock::gameTime + 5.0f;
    for (int i = 0; i < 50; ++i) {
        g->m_flagsB = MonsterFlagB::kTookDamage;
        int stage = 2;
        g->PlayActivity(34, true);
        EXPECT_EQ(g->StateFire(stage), StageResult::kWait);
    }
}

TEST_F(GunnerTest, TheEvadeSideIsTheHitsPerpendicularTurnedIntoTheWorld) {
    struct Case {
        float yaw;       // the gunner's heading
        Vec3 hitLocal;   // the last hit's direction in its own frame
        Vec3 sideWorld;  // (z, 0, -x) of the hit, in the world
    } cases[] = {
        {0.0f, {1, 0, 0}, {0, 0, -1}},
        {90.0f, {1, 0, 0}, {1, 0, 0}},
        {180.0f, {0, 0, 1}, {-1, 0, 0}},
        {-90.0f, {0, 0, -1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        Gunner* g = Kind<Gunner>("gunner");
        ASSERT_NE(g, nullptr);
        g->FaceDirection(monster_math::HeadingDirection(c.yaw));
        g->m_lastDamageDir = c.hitLocal;
        const Vec3 side = g->EvadeDirection();
        EXPECT_NEAR(side.x, c.sideWorld.x, 1e-4f) << c.yaw;
        EXPECT_NEAR(side.z, c.sideWorld.z, 1e-4f) << c.yaw;
        m_container->Clear();
    }
}


// A graph of one way off to each side of the line to the enemy, of the
// given length: the repositioning's wander follows it.
class GunnerRouteTest : public GunnerTest {
protected:
    void SetUp() override {
        GunnerTest::SetUp();
        m_graph = CreateWorldGraph();
        SetWorldGraphWalker(&m_walker);
    }
    void TearDown() override {
        SetWorldGraphWalker(nullptr);
        DestroyWorldGraph();
        GunnerTest::TearDown();
    }
    // The stage the repositioning goes on with after its first stage.
    int RepositionOver(float length) {
        BuildTestGraph(*m_graph, {{0, 0, -5}, {length, 0, -5}, {-length, 0, -5}}, {{0, 1}, {0, 2}});
        // 5 from the enemy: no side step is tried first.
        Gunner* g = Facing(5.0f);
        if (!g) return -1;
        g->m_flagsA = static_cast<uint8_t>(g->m_flagsA & ~MonsterFlagA::kLightFrame);
        int stage = 0;
        const int result = g->StateChangeShootPos(stage);
        m_container->Clear();
        return result;
    }
    WorldGraph* m_graph = nullptr;
    ScriptedWalker m_walker;
};

TEST_F(GunnerRouteTest, ALongRepositioningRouteIsWalkedWithoutFacingTheEnemy) {
    EXPECT_EQ(RepositionOver(12.0f), StageResult::kContinueAt + 2) << "over 10: walked unfaced";
    EXPECT_EQ(RepositionOver(6.0f), StageResult::kContinueAt + 1) << "a short one faces the enemy";
}

}  // namespace
}  // namespace vk2::ai::test
