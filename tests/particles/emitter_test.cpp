// Emitters at seed 1 and fixed steps: counts, carries, keys, owner speed,
// positions and directions.
#include <cmath>

#include "particles/emission_routines.h"
#include "particles_fixture.h"

namespace vk2::rend::test {
namespace {

// Calls emitters directly and checks the particles they append to a block list owned by the
// fixture. Each call goes through the Emit helper, which passes the template particle and a carry
// that keeps the fraction of a particle left over from one step to the next. Particles accumulate
// across calls, so a test that wants independent cases resets both the list and the carry.
class EmitterTest : public ParticlesTest {
protected:
    // The blocks are given back before the base tear-down runs.
    void TearDown() override {
        m_list.ReleaseAll();
        ParticlesTest::TearDown();
    }
    uint32_t Emit(Emitter& e, float dt, uint16_t time16 = 0, const Matrix44& m = Matrix44{},
                  const Vec3& owner = Vec3()) {
        return e.Emit(m_list, m_tmpl, m_carry, dt, time16, m, 1.0f, owner);
    }
    // A block holds 128 particles, so index 130 is particle 2 of block 1.
    const Particle& At(uint32_t i) const { return m_list.entries[i / 128].particles[i % 128]; }

    ParticleBlockList m_list;
    Particle m_tmpl{.ageRate = 1.0f};
    float m_carry = 0.0f;
};

TEST_F(EmitterTest, DefaultEffectFirstParticle) {
    ai::ParticleEffectInstance r;
    r.Init(reinterpret_cast<const ai::EffectSet*>(m_storage->DefaultEffect()), 0, Matrix44{}, 1000.0f);
    // The first steps may only build up a fraction, so it steps until one particle is out, at most
    // three times.
    for (int i = 0; i < 3 && r.GetParticleCount() == 0; ++i) r.Update(1.0f / 60.0f, Vec3());
    ASSERT_EQ(r.GetParticleCount(), 1u);
    const Particle& p = static_cast<EffectSystems*>(r.systems)->SystemAt(0)->blocks.entries[0].particles[0];
    EXPECT_NEAR(p.velocity.x, 0.57516f, 1e-4f);
    EXPECT_NEAR(p.velocity.y, 2.08888f, 2e-4f);
    EXPECT_NEAR(p.velocity.z, -2.07504f, 2e-4f);
    // Age runs over 65536 units in a lifetime, so this rate means a life of one second.
    EXPECT_EQ(p.ageRate, 65536.0f);
}

TEST_F(EmitterTest, RatesCarryTheirFractionsAndAreBounded) {
    OmniEmitter e;
    e.rate = 20.0f;
    std::vector<int> frames;
    // 20 per second at 60 frames is a third of a particle a frame, so the carry yields one every
    // third frame.
    for (int f = 1; f <= 60; ++f)
        if (Emit(e, 1.0f / 60.0f) == 1) frames.push_back(f);
    // The sum of thirds is rounded, so the twentieth particle may fall just beyond frame 60.
    ASSERT_GE(frames.size(), 19u);
    ASSERT_LE(frames.size(), 20u);
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i] - frames[i - 1], 3) << i;

    struct Case {
        float rate;
        float dt;
        uint32_t count;
    };
    // One call emits at most 64: 10000 * 0.1 = 1000 is cut to that, and so is 1e30. The product of
    // -100 gives 64 as well, while -0.5 and NaN give none.
    const Case cases[] = {
        {10000.0f, 0.1f, 64}, {-1000.0f, 0.1f, 64}, {std::nanf(""), 0.1f, 0}, {1e30f, 1.0f, 64}, {-0.5f, 1.0f, 0},
    };
    for (const Case& c : cases) {
        m_list.Reset(m_tmpl);
        m_carry = 0.0f;
        e.rate = c.rate;
        EXPECT_EQ(Emit(e, c.dt), c.count) << c.rate;
        // The carry feeds the next step, so a NaN or infinity left in it would spoil every later
        // frame.
        EXPECT_TRUE(std::isfinite(m_carry)) << c.rate;
    }
}

TEST_F(EmitterTest, RateKeysAndOwnerSpeed) {
    ParticleEffect* fx = Parse(
        "effect { omni_emitter k { rate 3 rate_animation 3 { 0 10 0 } } omni_emitter one { rate 3 rate_animation 1 "
        "{ 7 } } omni_emitter fast { rate 10 speed_rate_factor 10 3 } omni_emitter stuck { rate 10 "
        "speed_rate_factor 0 2 } }");
    ASSERT_NE(fx, nullptr);
    struct Case {
        int emitter;
        uint16_t time16;
        Vec3 owner;
        uint32_t count;
    };
    // Times are in 65536ths of the effect: 16384 is a quarter, halfway between the first two of
    // three keys, giving 5. Keys replace the plain rate, but a single key is ignored and 3 stays.
    // With a factor of 3 at speed 10, speed 5 gives 10 * (1 + 0.5 * 2) = 20. A reference speed of
    // 0 applies the full factor even at rest.
    const Case cases[] = {
        {0, 16384, {}, 5},   {0, 32768, {}, 10},  {0, 49152, {}, 5},     {1, 0, {}, 3},
        {2, 0, {10, 0, 0}, 30}, {2, 0, {0, 5, 0}, 20}, {2, 0, {}, 10},      {3, 0, {}, 20},
    };
    for (const Case& c : cases) {
        m_list.Reset(m_tmpl);
        m_carry = 0.0f;
        EXPECT_EQ(Emit(*fx->emitters[size_t(c.emitter)], 1.0f, c.time16, Matrix44{}, c.owner), c.count)
            << c.emitter << " " << c.time16;
    }
}

TEST_F(EmitterTest, PlacesAlongTheOwnersPathAndOnShells) {
    OmniEmitter e;
    e.rate = 600.0f;
    e.velocity = 1.0f;
    // The owner's path over one frame is speed times this delta: 60 / 60 = 1 unit, ending at x =
    // 10.
    GetKernelClock().frameDelta = 1.0f / 60.0f;
    const Matrix44 at = Matrix44::FromTranslation({10, 0, 0});
    ASSERT_EQ(Emit(e, 1.0f / 60.0f, 0, at, {60, 0, 0}), 10u);
    float lo = 1e9f, hi = -1e9f;
    for (uint32_t i = 0; i < 10; ++i) {
        lo = std::fmin(lo, At(i).position.x);
        hi = std::fmax(hi, At(i).position.x);
        EXPECT_EQ(At(i).position.y, 0.0f);
    }
    // The owner was one unit back one frame ago.
    EXPECT_GE(lo, 9.0f);
    EXPECT_LE(hi, 10.0f);
    EXPECT_LT(hi - lo, 1.0f);
    // Guards against all ten landing on one spot, which the bounds above would accept.
    EXPECT_GT(hi - lo, 0.3f);

    m_list.Reset(m_tmpl);
    m_carry = 0.0f;
    // Places now lie on shells between the two distances around the effect; the owner stands
    // still, so no path is added. 600 * 0.1 = 60 stays below the limit of 64.
    e.minDist = 1.0f;
    e.maxDist = 2.0f;
    e.velocity = 0.0f;
    ASSERT_EQ(Emit(e, 0.1f, 0, at), 60u);
    for (uint32_t i = 0; i < 60; ++i) {
        const float d = (At(i).position - Vec3(10, 0, 0)).Length();
        EXPECT_GE(d, 0.999f);
        EXPECT_LE(d, 2.001f);
        EXPECT_EQ(At(i).velocity, Vec3());
    }
}

TEST_F(EmitterTest, DirectEmittersFollowTheEffectUnlessGlobal) {
    DirectEmitter local, global;
    for (DirectEmitter* d : {&local, &global}) {
        d->rate = 60.0f;
        d->velocity = 1.0f;
        d->direction = {1, 0, 0};
        // Off the turn's axis, so that the global one's place shows it is
        // moved and not turned.
        d->position = {1, 1, 0};
    }
    global.local = false;
    Matrix44 m;
    m.SetRotationY(1.5707963f);
    m.SetTranslation({5, 0, 0});
    const Vec3 turned = m.TransformVector({1, 0, 0});
    // Both emitters append to the same list, so particle 0 is the local one and particle 1 the
    // global one.
    ASSERT_EQ(Emit(local, 1.0f / 60.0f, 0, m), 1u);
    ASSERT_EQ(Emit(global, 1.0f / 60.0f, 0, m), 1u);
    // With no spread the direction comes out longer than given by this factor, so the speeds carry
    // it too.
    const float k = std::sqrt(1.01f);
    EXPECT_NEAR(At(0).velocity.x, turned.x * k, 1e-4f);
    EXPECT_NEAR(At(0).velocity.z, turned.z * k, 1e-4f);
    EXPECT_NEAR(At(1).velocity.x, k, 1e-4f);
    EXPECT_NEAR(At(1).velocity.z, 0.0f, 1e-4f);
    const Vec3 placed = m.TransformPoint({1, 1, 0});
    EXPECT_NEAR(At(0).position.x, placed.x, 1e-4f);
    EXPECT_NEAR(At(0).position.z, placed.z, 1e-4f);
    // Only the translation is applied: (1, 1, 0) + (5, 0, 0).
    EXPECT_EQ(At(1).position, Vec3(6, 1, 0));
}

TEST_F(EmitterTest, LifetimesAreAtLeastOneFrame) {
    OmniEmitter e;
    e.rate = 600.0f;
    e.lifetimeRange = 4.0f;  // bound to a system of lifetime 1: L + uR - R/2 reaches -1
    m_tmpl.ageRate = 1.0f;
    ASSERT_EQ(Emit(e, 0.1f), 60u);
    for (uint32_t i = 0; i < 60; ++i) {
        EXPECT_GT(At(i).ageRate, 0.0f);
        // Lives range from -1 to 3 before the bound. The shortest allowed is 1/60, which makes the
        // rate 65536 * 60; the small factor leaves room for rounding.
        EXPECT_LE(At(i).ageRate, 65536.0f * 60.0f * 1.0001f);
    }
}

}  // namespace
}  // namespace vk2::rend::test
