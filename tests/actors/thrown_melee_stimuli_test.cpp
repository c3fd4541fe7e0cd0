// The stimuli of melee strikes (a noise from the swing's owner at the
// attacker, aimed at the struck entity, at the first strike of a swing) and of grenades (a danger just ahead of the
// grenade once its thrower is no longer ignored).
#include <gtest/gtest.h>

#include "actors/weapons/grenades.h"
#include "actors/weapons/melee_weapon.h"
#include "app/clock/game_clock.h"
#include "entity/stimulus_list.h"
#include "physics/physics_object.h"
#include "weapons_fixture.h"

namespace vk2::ai::test {
namespace {

// Each test starts from an empty stimulus list and a clock fixed at 20, drives one weapon by hand,
// and then reads the single entry that weapon should have left. The melee test moves a blade
// through a box and adds up the strikes; the grenade test lets time pass in steps around the
// moment its thrower stops being ignored.
class ThrownMeleeStimuliTest : public WeaponsTest {
protected:
    void SetUp() override {
        WeaponsTest::SetUp();
        StimulusList::Create()->Clear();
        ASSERT_TRUE(CharacterDefs(R"(
            sword = { class = 'MeleeWeaponBase', model = 'blade', hit_bone = 'b2', tail_bone = 'b1', damage = 40 },
            boom = { class = 'PhysExplosion', apply_shake = false },
            hand = { class = 'HandGrenade', model = 'grenade', countdown = 3, explosion = 'boom' },
        )"));
        // A fixed start makes the expiry times exact: a stimulus lasting 0.3 s from here ends at
        // 20.3.
        GameClock::gameTime = 20.0f;
    }
    void TearDown() override {
        StimulusList::Destroy();
        WeaponsTest::TearDown();
    }
    static StimulusList& List() { return *StimulusList::Get(); }
    // Meaningful only while an entry is active, so the tests assert an ActiveCount of 1 before
    // they call it.
    static const Stimulus& Head() { return List().Entry(List().ActiveHead()); }
};

TEST_F(ThrownMeleeStimuliTest, ASwingsFirstStrikeIsHeardAtTheAttackerAimedAtTheStruck) {
    TestCharacter* hero = Hero({0, 0, 0});
    auto* w = MeleeWeaponBase::Cast(m_container->SpawnEntityByDefName("sword", nullptr));
    ASSERT_TRUE(hero && w);
    w->SetOwner(hero);
    BaseEntity* near = Place("target", {0, 0, -1.5f}, {0.5f, 0.5f, 0.5f});
    ASSERT_NE(near, nullptr);
    Matrix44 at;
    at.SetTranslation({0, 0, 2.0f});
    w->StartSwing(at);
    int struck = 0;
    // The blade goes from z = 1.6 to z = -4.4 in steps of 0.4 and passes the box at z = -1.5
    // between the eighth and ninth steps (-1.2 and -1.6). The strikes are summed because the box
    // must count once in the whole swing, not once per step near it.
    for (int i = 0; i < 16; ++i) {
        Matrix44 m;
        m.SetTranslation({0, 0, 2.0f - 0.4f * float(i + 1)});
        w->SetTransform(m);
        struck += w->UpdateSwing(Matrix44{}, 0.02f, 0, 1.0f);
    }
    EXPECT_EQ(struck, 1);
    ASSERT_EQ(List().ActiveCount(), 1);
    const Stimulus& s = Head();
    EXPECT_EQ(s.kind, StimulusKind::kNoise);
    EXPECT_FLOAT_EQ(s.radius, 20.0f);
    EXPECT_FLOAT_EQ(s.expiry, 20.3f);
    EXPECT_EQ(s.key, 4);
    EXPECT_EQ(s.source, w->GetHandle());  // the swing's owner
    EXPECT_EQ(s.target, near->GetHandle());
    EXPECT_EQ(s.position, hero->GetBoundsCenter());
}

TEST_F(ThrownMeleeStimuliTest, AGrenadeWarnsAheadOfItselfOnceItsThrowerCountsAgain) {
    auto* g = static_cast<HandGrenade*>(m_container->SpawnEntityByDefName("hand", nullptr));
    ASSERT_NE(g, nullptr);
    g->SetPosition({1, 2, 3});
    g->Throw({0, 0, 0}, nullptr);
    ASSERT_NE(g->GetPhysicsObject(), nullptr);
    Step(0.1f);  // the thrower is still ignored
    EXPECT_EQ(List().ActiveCount(), 0);
    // This brings the time since the throw to 0.25 s, so the ignore period has to end somewhere
    // between 0.1 and 0.25 s.
    Step(0.15f);
    ASSERT_EQ(List().ActiveCount(), 1);
    const Stimulus& s = Head();
    EXPECT_EQ(s.kind, StimulusKind::kDanger);
    EXPECT_FLOAT_EQ(s.radius, 4.0f);
    EXPECT_FLOAT_EQ(s.expiry, GameClock::gameTime + 0.3f);
    EXPECT_EQ(s.key, 7);
    EXPECT_EQ(s.source, g->GetHandle());
    PhysicsObject* body = g->GetPhysicsObject();
    Vec3 u = body->IsSleeping() ? Vec3{} : body->GetLinearVelocity();
    // The lead is half a second of travel with the speed capped at 2, so the danger lies at most 1
    // unit ahead: a speed of 6 gives 1 unit, a speed of 1 gives 0.5. A sleeping body gives no
    // lead, which puts the danger on the grenade itself.
    if (u.LengthSq() > 4.0f) u = u.GetNormalized() * 2.0f;
    const Vec3 expected = g->GetPos() + u * 0.5f;
    EXPECT_NEAR(s.position.x, expected.x, 1e-4f);
    EXPECT_NEAR(s.position.y, expected.y, 1e-4f);
    EXPECT_NEAR(s.position.z, expected.z, 1e-4f);
    // Later thinks refresh the one entry.
    Step(0.25f);
    EXPECT_EQ(List().ActiveCount(), 1);
}

}  // namespace
}  // namespace vk2::ai::test
