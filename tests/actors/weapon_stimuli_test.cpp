// The stimuli weapons leave for the monsters: a volley's noise at the mean
// impact point, the shot's noise at the weapon for its holder (automatic
// fire and single shots), refreshed in place.
#include <gtest/gtest.h>

#include "actors/weapon_fixture.h"
#include "app/clock/game_clock.h"
#include "entity/stimulus_list.h"
#include "entity/traces.h"
#include "physics/physics_types.h"

namespace vk2::ai::test {
namespace {

class WeaponStimuliTest : public WeaponTest {
protected:
    void SetUp() override {
        WeaponTest::SetUp();
        StimulusList::Create()->Clear();
        ASSERT_TRUE(WeaponDefs());
    }
    void TearDown() override {
        StimulusList::Destroy();
        WeaponTest::TearDown();
    }
    static StimulusList& List() { return *StimulusList::Get(); }
    static const Stimulus& Head() { return List().Entry(List().ActiveHead()); }
};

struct Expected {
    uint32_t kind;
    float radius;
    float lifetime;
    int32_t key;
};

void ExpectStimulus(const Stimulus& s, const Expected& e, EntityHandle source, const Vec3& at) {
    EXPECT_EQ(s.kind, e.kind);
    EXPECT_FLOAT_EQ(s.radius, e.radius);
    EXPECT_FLOAT_EQ(s.expiry, GameClock::gameTime + e.lifetime);
    EXPECT_EQ(s.key, e.key);
    EXPECT_EQ(s.source, source);
    EXPECT_EQ(s.target, kNoEntity);
    EXPECT_NEAR(s.position.x, at.x, 1e-4f);
    EXPECT_NEAR(s.position.y, at.y, 1e-4f);
    EXPECT_NEAR(s.position.z, at.z, 1e-4f);
}

// Traces that land the volley's bullets, in turn, at the points a test
// gives (on the body it gives), or miss with no points.
struct LandingRays {
    static std::vector<Vec3>& Points() {
        static std::vector<Vec3> p;
        return p;
    }
    static PhysicsObject*& Body() {
        static PhysicsObject* b = nullptr;
        return b;
    }
    static size_t& Next() {
        static size_t n = 0;
        return n;
    }
    static void Install(PhysicsObject* body, std::vector<Vec3> points) {
        Points() = std::move(points);
        Body() = body;
        Next() = 0;
        static const TraceQueryHooks hooks{
            [](const Vec3& from, const Vec3&, RayHitCallback& cb, uint32_t, uint32_t) {
                if (Points().empty()) return;
                RayHit hit;
                hit.object = Body();
                hit.point = Points()[Next()++ % Points().size()];
                hit.normal = {0, 0, 1};
                hit.distance = (hit.point - from).Length();
                cb.Report(&hit);
            },
            [](const Vec3&, const Vec3&, RayHit&, uint32_t, uint32_t) -> PhysicsObject* { return nullptr; },
            [](const Vec3&, const Vec3&, float, RayHitCallback&, uint32_t, uint32_t) {},
        };
        SetTraceQueryHooks(&hooks);
    }
};

TEST_F(WeaponStimuliTest, AVolleyIsHeardAtTheMeanOfItsHits) {
    ShotTarget* target = Target({1, 0, -10}, {3, 1, 0.2f});
    auto* shooter = SpawnAs<TestMonster>("monster");
    ASSERT_TRUE(target && shooter);
    LandingRays::Install(target->GetPhysicsObject(), {{0, 0, 0}, {2, 0, 0}});
    FireBullets(m_impact, Volley(shooter, 2));
    ASSERT_EQ(List().ActiveCount(), 1);
    ExpectStimulus(Head(), {1, 20.0f, 0.3f, 3}, shooter->GetHandle(), {1, 0, 0});
    // The shooter's next volley refreshes its entry.
    LandingRays::Install(target->GetPhysicsObject(), {{4, 0, 0}});
    GameClock::gameTime += 0.1f;
    FireBullets(m_impact, Volley(shooter, 3));
    ASSERT_EQ(List().ActiveCount(), 1);
    ExpectStimulus(Head(), {1, 20.0f, 0.3f, 3}, shooter->GetHandle(), {4, 0, 0});
    // Without a shooter each volley takes an entry of its own.
    FireBullets(m_impact, Volley(nullptr, 1));
    FireBullets(m_impact, Volley(nullptr, 1));
    ASSERT_EQ(List().ActiveCount(), 3);
    ExpectStimulus(Head(), {1, 20.0f, 0.3f, 3}, kNoEntity, {4, 0, 0});
    // A volley that hits nothing leaves nothing.
    List().Clear();
    LandingRays::Install(nullptr, {});
    FireBullets(m_impact, Volley(shooter, 3));
    EXPECT_EQ(List().ActiveCount(), 0);
}

TEST_F(WeaponStimuliTest, ShotsAreHeardAtTheWeaponForTheirHolder) {
    auto* holder = SpawnAs<TestMonster>("monster");
    ASSERT_NE(holder, nullptr);
    WeaponBase* w = Weapon("plain", {3, 1, 0});
    WeaponBase::SetOwner(holder, w);
    w->SetPosition({3, 1, 0});
    GameClock::delta = 0.05f;
    ASSERT_TRUE(w->SetFire(true));
    w->Update();
    ASSERT_EQ(List().ActiveCount(), 1);
    ExpectStimulus(Head(), {1, 20.0f, 0.5f, 2}, holder->GetHandle(), w->GetPos());
    // The next shots refresh the same entry.
    GameClock::gameTime += 0.2f;
    for (int i = 0; i < 4; ++i) w->Update();
    EXPECT_EQ(List().ActiveCount(), 1);
    EXPECT_FLOAT_EQ(Head().expiry, GameClock::gameTime + 0.5f);
    // A single shot of the same holder, too.
    w->SetFire(false);
    GameClock::gameTime += 1.0f;
    WeaponBase::FireOnce(w);
    EXPECT_EQ(List().ActiveCount(), 1);
    ExpectStimulus(Head(), {1, 20.0f, 0.5f, 2}, holder->GetHandle(), w->GetPos());
    // An ownerless single shot takes a free entry.
    WeaponBase* loose = Weapon("plain", {0, 0, 5});
    WeaponBase::FireOnce(loose);
    EXPECT_EQ(List().ActiveCount(), 2);
    ExpectStimulus(Head(), {1, 20.0f, 0.5f, 2}, kNoEntity, loose->GetPos());
}

}  // namespace
}  // namespace vk2::ai::test
