// A vehicle's timed effects, brake and reverse lights, exhaust rate, the
// follow effect's blend, and the alarm without a sound.
#include <vector>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/effect_entity.h"
#include "physics/physics_vehicle.h"
#include "vehicle_fixture.h"

namespace vk2::ai::test {
namespace {

// A log of material parameter writes as slot and value pairs, in the order they arrive. The hook
// that fills it is a lambda without captures, so it reaches the log through the static instance.
struct Params {
    std::vector<std::pair<int, float>> set;
    static Params& Get() {
        static Params p;
        return p;
    }
    // Walks from the newest write back, so a slot written several times gives its latest value. A
    // slot without a write gives -1, which matches neither 0 nor 1, so a missing write fails the
    // light checks.
    float Last(int slot) const {
        for (auto it = set.rbegin(); it != set.rend(); ++it)
            if (it->first == slot) return it->second;
        return -1.0f;
    }
};

class VehicleEffectsTest : public VehicleWorldTest {
protected:
    void SetUp() override {
        VehicleWorldTest::SetUp();
        // The static log outlives the fixture, so the writes of an earlier test are dropped here.
        Params::Get() = Params{};
        // Starts from the hooks the base fixture installed and replaces one, so the instance
        // create and release hooks stay in place for the spawn below.
        EntityRenderHooks hooks = GetEntityRenderHooks();
        hooks.setMaterialParam = [](void*, int slot, float v) { Params::Get().set.push_back({slot, v}); };
        SetEntityRenderHooks(hooks);
        m_car = SpawnVehicle("car");
        ASSERT_NE(m_car, nullptr);
        if (!m_car->GetPhysicsObject()) m_car->CreatePhysics();
        ASSERT_NE(m_car->GetPhysicsVehicle(), nullptr);
        // Ten updates make one second, and the loop counts in the tests rest on this.
        GameClock::delta = 0.1f;
    }
    Vehicle* m_car = nullptr;
};

TEST_F(VehicleEffectsTest, AFifthTimedEffectRemovesTheFirstAndAShorterTimeDoesNotShorten) {
    const char* names[5] = {"fx_a", "fx_b", "fx_c", "fx_d", "fx_e"};
    for (int i = 0; i < 4; ++i) m_car->AddTimedEffect(names[i], 5.0f);
    ASSERT_EQ(m_car->timedEffectCount, 4);
    // The handle is kept rather than a pointer, because the fifth effect removes this entity.
    const EntityHandle first = m_car->timedEffects[0].effect;
    // A name already in the list refreshes its entry and keeps the longer time: 1 against 5 leaves
    // 5, then 9 against 5 gives 9.
    m_car->AddTimedEffect("fx_b", 1.0f);
    EXPECT_EQ(m_car->timedEffectCount, 4);
    EXPECT_FLOAT_EQ(m_car->timedEffects[1].secondsLeft, 5.0f);
    m_car->AddTimedEffect("fx_b", 9.0f);
    EXPECT_FLOAT_EQ(m_car->timedEffects[1].secondsLeft, 9.0f);
    m_car->AddTimedEffect(names[4], 5.0f);
    EXPECT_EQ(m_car->timedEffectCount, 4);
    // Removal may have finished or only be flagged, so both an unresolved handle and a removed
    // entity pass.
    BaseEntity* gone = GetEntityByHandle(first);
    EXPECT_TRUE(!gone || gone->IsRemoved());
    // With the first entry gone the others move down, so the list reads b, c, d, e and the newest
    // is at index 3.
    EffectEntity* last = EffectEntity::Cast(GetEntityByHandle(m_car->timedEffects[3].effect));
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->GetEffectName(), "fx_e");
    m_car->AddTimedEffect("", 3.0f);
    EXPECT_EQ(m_car->timedEffectCount, 4);
    // Each think takes the frame time off; an expired entry is dropped.
    for (int i = 0; i < 52; ++i) m_car->UpdateLightsAndEffects();
    // 52 updates take off 5.2 seconds. The three entries of 5 seconds run out, while fx_b, raised
    // to 9, has about 3.8 left.
    EXPECT_EQ(m_car->timedEffectCount, 1);
}

TEST_F(VehicleEffectsTest, BrakeAndReverseLightsFollowTheThrottleAgainstTheWheelSpin) {
    // The brake light needs throttle and spin of opposite signs, and the reverse light needs both
    // negative. Spin 10 with throttle -1 brakes, while spin -5 with the same throttle reverses.
    struct Case {
        float spin, throttle;
        float brake, reverse;
    } cases[] = {
        {10.0f, 1.0f, 0.0f, 0.0f},   // driving on
        {10.0f, -1.0f, 1.0f, 0.0f},  // braking while rolling forward
        {-5.0f, -1.0f, 0.0f, 1.0f},  // reversing
        {0.0f, 0.0f, 0.0f, 0.0f},    // no throttle
    };
    for (const Case& c : cases) {
        m_car->wheelSpinSum = c.spin;
        m_car->throttle = c.throttle;
        // The engine above idle for the brake light.
        m_car->GetPhysicsVehicle()->engineSpeed = 300.0f;
        m_car->UpdateLights();
        EXPECT_FLOAT_EQ(Params::Get().Last(kBrakeLightParam), c.brake) << c.spin << " " << c.throttle;
        EXPECT_FLOAT_EQ(Params::Get().Last(kReverseLightParam), c.reverse) << c.spin << " " << c.throttle;
    }
}

TEST_F(VehicleEffectsTest, TheExhaustRunsAtTheRpmFractionAndTheFollowEffectBlendsToItsPlace) {
    m_car->GetPhysicsVehicle()->engineSpeed = m_car->GetPhysicsVehicle()->maxEngineSpeed * 0.5f;
    m_car->UpdateLightsAndEffects();
    for (EntityHandle h : m_car->exhaustEffects) {
        EffectEntity* e = EffectEntity::Cast(GetEntityByHandle(h));
        // Handles that do not resolve to an effect are passed over, so the rate is checked on the
        // exhausts that exist.
        if (!e) continue;
        EXPECT_TRUE(e->IsPlaying());
        EXPECT_NEAR(e->Instance().rate, m_car->GetEngineRpm() / m_car->GetEngineMaxRpm(), 1e-4f);
    }
    EffectEntity* follow = BaseEntity::CreateEffectEntity();
    ASSERT_NE(follow, nullptr);
    // Starts the effect ten units off, which leaves the blend a distance to cover.
    follow->SetPosition(m_car->GetPos() + Vec3(10.0f, 0.0f, 0.0f));
    m_car->AttachFollowEffect(follow);
    EXPECT_EQ(m_car->followEffect, follow->GetHandle());
    EXPECT_FLOAT_EQ(m_car->followBlendLeft, cvars::veh_followEffectBlendTime.GetFloat());
    Vec3 lo, hi;
    m_car->GetLocalBounds(lo, hi);
    // The centre of the local bounds, raised by half their diagonal plus 2. Bounds from (-1, -1,
    // -2) to (1, 1, 2) have a diagonal of about 4.9, so the target is (0, 4.45, 0) in the car's
    // space.
    const Vec3 target = (lo + hi) * 0.5f + Vec3(0.0f, (hi - lo).Length() * 0.5f + 2.0f, 0.0f);
    m_car->UpdateLightsAndEffects();
    // One update of 0.1 seconds must not bring the effect to its place at once.
    EXPECT_GT((follow->GetLocalTransform().GetTranslation() - target).Length(), 0.1f);
    // Together with the update above this makes 1.3 seconds, which has to cover
    // veh_followEffectBlendTime. A longer blend time needs more updates here.
    for (int i = 0; i < 12; ++i) m_car->UpdateLightsAndEffects();
    EXPECT_LT((follow->GetLocalTransform().GetTranslation() - target).Length(), 1e-4f);
    // Attaching none lets it go.
    m_car->AttachFollowEffect(nullptr);
    EXPECT_EQ(m_car->followEffect, kNoEntity);
}

}  // namespace
}  // namespace vk2::ai::test
