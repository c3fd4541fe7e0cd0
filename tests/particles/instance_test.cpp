// Effect and system instances over fixed steps: the clock, emission,
// ageing, death, moves, the static and distance rules and the two
// attractor passes.
#include <cmath>

#include "particles/attractor.h"
#include "particles_fixture.h"
#include "render/model/render_scene.h"

namespace vk2::rend::test {
namespace {

// Records every application: block, range and step factor.
class TestAttractor final : public Attractor {
public:
    // One entry per Apply call. The block is kept as a bare address, so it identifies the block
    // but does not keep it alive.
    struct Call {
        const ParticleBlockEntry* block;
        uint32_t first, end;
        float k;
    };
    // The range is half open, from first up to but not including end. A full block gives end =
    // 128, which still fits in the 8-bit parameter. The step factor k is recorded as it arrives,
    // so a test can tell a creation pass from an update pass.
    void Apply(ParticleBlockEntry& block, const Matrix44&, uint8_t first, uint8_t end, float, uint16_t,
               float k) override {
        calls.push_back({&block, first, end, k});
        // Marks each particle in the range, so a test can check that the pass reached the stored
        // particles and not just that a call was made.
        for (uint32_t i = first; i < end; ++i) block.particles[i].propPP = 7;
    }
    std::vector<Call> calls;
};

// A scene whose only eye is at the origin.
class OriginScene final : public RenderScene {
public:
    const SceneRenderSlot* RenderSlot(int) override { return nullptr; }
    Vec3 ViewEye(int, int) override { return eye; }
    const SceneLightRecord* Light(int) override { return nullptr; }
    LightBlock* TakeLightBlock() override { return nullptr; }
    void ReturnLightBlock(LightBlock*) override {}
    void AppendDraw(const SceneDrawRecord&) override {}
    Vec3 eye;
};

// Holds one instance record that Play fills again for each effect, so a test may run several cases
// in a loop. The reference Play returns is the same object each time.
class InstanceTest : public ParticlesTest {
protected:
    // The record is cleared while the base fixture's services still exist. The scene pointer is
    // reset because a test may have installed a scene from its own stack, which is gone by the
    // time this runs.
    void TearDown() override {
        m_record.Clear();
        SetRenderScene(nullptr);
        ParticlesTest::TearDown();
    }
    ai::ParticleEffectInstance& Play(const std::string& text, const Matrix44& m = Matrix44{}, uint16_t item = 0,
                                     float distance = 1000.0f) {
        ParticleEffect* e = Parse(text);
        EXPECT_NE(e, nullptr) << text;
        m_effect = e;
        // Init takes its definition as ai::EffectSet, so the parsed effect goes in through a cast.
        // The System helper makes the matching cast on the way out, from the record's systems
        // pointer to EffectSystems.
        m_record.Init(reinterpret_cast<const ai::EffectSet*>(e), item, m, distance);
        return m_record;
    }
    ParticleSystemInstance& System(uint32_t i = 0) {
        return *static_cast<EffectSystems*>(m_record.systems)->SystemAt(i);
    }
    // Turns a flat index into a block and a slot, with 128 particles to a block: index 150 is slot
    // 22 of block 1. It does not check the index against the live count.
    const Particle& At(uint32_t i, uint32_t system = 0) {
        return System(system).blocks.entries[i / 128].particles[i % 128];
    }

    ai::ParticleEffectInstance m_record;
    ParticleEffect* m_effect = nullptr;
};

// A single particle born at time 0 at the origin, moving at 1 unit per second along x and living
// for 1 second. Its x therefore equals its age in seconds.
const char* kOneParticle = "effect { system s { lifetime 1 particles 1 { 0 (0 0 0) (1 0 0) } } }";

TEST_F(InstanceTest, PlayedOnceStopsWhenTheTimeReachesTheCycle) {
    // Three steps of 0.5 leave the clock at 1.5. The fourth reaches the cycle time of 2, which
    // stops the effect and puts the clock back to zero.
    auto& r = Play("effect { playback_mode once cycle_time 2 system s { lifetime 1.2 } omni_emitter e { rate 10 } "
                   "binders { e s } }");
    Step(r, 3, 0.5f);
    EXPECT_TRUE(r.playing);
    EXPECT_FLOAT_EQ(r.time, 1.5f);
    r.Update(0.5f, Vec3());
    EXPECT_FALSE(r.playing);
    EXPECT_EQ(r.time, 0.0f);
    // Stopping ends emission but leaves live particles alone. Three more steps add up to 1.5
    // seconds, more than the lifetime of 1.2, so the last of them has died by then.
    EXPECT_GT(r.GetParticleCount(), 0u);
    Step(r, 3, 0.5f);
    EXPECT_EQ(r.GetParticleCount(), 0u);
}

TEST_F(InstanceTest, AgesFromTheEmittingUpdate) {
    auto& r = Play(kOneParticle);
    r.Update(0.25f, Vec3());
    ASSERT_EQ(r.GetParticleCount(), 1u);
    // Age is a fraction of the lifetime in 65536 steps: 0.25 of 1 second gives 16384. The particle
    // has aged and moved in the same update that emitted it.
    EXPECT_EQ(At(0).age, 16384);
    EXPECT_FLOAT_EQ(At(0).position.x, 0.25f);
    // At 0.75 seconds the particle still lives. The next quarter brings its age to the full
    // lifetime, and it dies in that update.
    Step(r, 2, 0.25f);
    EXPECT_EQ(r.GetParticleCount(), 1u);
    r.Update(0.25f, Vec3());
    EXPECT_EQ(r.GetParticleCount(), 0u);
    EXPECT_EQ(System().blocks.blockCount, 1u);
}

TEST_F(InstanceTest, StartTimeIsAFractionOfTheCycle) {
    struct Case {
        const char* start;
        std::vector<bool> emits;  // per update of a quarter cycle: the clock runs before emission
    };
    // With a start of 0.5 the clock reads 0.25, 0.5, 0.75, then wraps to 0 at the fourth update,
    // so emission pauses until the sixth brings it back to 0.5. A start of 1.0 is expected to hold
    // nothing back.
    const Case cases[] = {{"0.5", {false, true, true, false, false, true}}, {"1.0", {true, true, true, true}}};
    for (const Case& c : cases) {
        auto& r = Play(std::string("effect { system s { lifetime 10 start_time ") + c.start +
                       " } omni_emitter e { rate 4 } binders { e s } }");
        for (size_t q = 0; q < c.emits.size(); ++q) {
            // Rate 4 over a quarter second is one particle per update, and none dies within the
            // test at lifetime 10. A larger count therefore means that this update emitted.
            const uint32_t before = r.GetParticleCount();
            r.Update(0.25f, Vec3());
            EXPECT_EQ(r.GetParticleCount() > before, c.emits[q]) << c.start << " " << q;
        }
    }
}

TEST_F(InstanceTest, InitialParticlesComeAgainAfterAStopAndARestart) {
    // Both particles are due at time 0 and live for 10 seconds, so the count changes only by
    // emission or by an explicit kill.
    auto& r = Play("effect { system s { lifetime 10 particles 2 { 0 (0 0 0) (0 0 0) 0 (1 0 0) (0 0 0) } } }");
    r.Update(0.1f, Vec3());
    EXPECT_EQ(r.GetParticleCount(), 2u);
    r.Update(0.1f, Vec3());
    EXPECT_EQ(r.GetParticleCount(), 2u);
    // Stop and start rewind the initial list without touching the living: the old 2 and a new 2
    // make 4. RestartEmitting below removes the living at once, so the next update leaves just 2.
    r.StopEmitting();
    r.StartEmitting();
    r.Update(0.1f, Vec3());
    EXPECT_EQ(r.GetParticleCount(), 4u);
    r.RestartEmitting();
    EXPECT_EQ(r.GetParticleCount(), 0u);
    r.Update(0.1f, Vec3());
    EXPECT_EQ(r.GetParticleCount(), 2u);
    // A pause keeps them and emits none.
    r.PauseEmitting();
    // Had this sequence let the initial list run again, the update would bring the count to 4.
    r.StopEmitting();
    r.PauseEmitting();
    r.Update(0.1f, Vec3());
    EXPECT_EQ(r.GetParticleCount(), 2u);
}

TEST_F(InstanceTest, MovesByMoveType) {
    struct Case {
        const char* moveType;
        bool teleport;
        Vec3 expected;  // the particle at (1, 0, 0) after the effect goes to (0, 0, 5) turned 90 degrees about y
    };
    Matrix44 to;
    to.SetRotationY(1.5707963f);
    to.SetTranslation({0, 0, 5});
    // The rigid result is computed by the matrix itself, so the expectation does not depend on
    // which way a positive turn goes.
    const Vec3 rigid = to.TransformPoint({1, 0, 0});
    // A teleport carries even a free particle along. With SetTransform the move type decides:
    // inherit_position adds the translation alone, (1, 0, 0) + (0, 0, 5) = (1, 0, 5), while
    // full_inherit applies the turn as well.
    const Case cases[] = {
        {"free", true, rigid},
        {"free", false, {1, 0, 0}},
        {"velocity_inherit", false, {1, 0, 0}},
        {"inherit_position", false, {1, 0, 5}},
        {"full_inherit", false, rigid},
    };
    for (const Case& c : cases) {
        auto& r = Play(std::string("effect { system s { lifetime 10 move_type ") + c.moveType +
                       " particles 1 { 0 (1 0 0) (0 0 0) } } }");
        // A step of zero emits the particle without ageing it, so it exists before the effect is
        // moved.
        r.Update(0.0f, Vec3());
        if (c.teleport)
            r.Teleport(to);
        else
            r.SetTransform(to);
        EXPECT_NEAR(At(0).position.x, c.expected.x, 1e-4f) << c.moveType << c.teleport;
        EXPECT_NEAR(At(0).position.z, c.expected.z, 1e-4f) << c.moveType << c.teleport;
        EXPECT_EQ(r.world.GetTranslation(), Vec3(0, 0, 5));
    }
}

TEST_F(InstanceTest, EmptiedBlocksGoBackButOneStays) {
    auto& r = Play("effect { system s { lifetime 0.5 } omni_emitter e { rate 640 } binders { e s } }");
    ParticlePools* pools = GetParticlePools();
    // Taken after Play, so the count already includes the block the instance holds from the start.
    // That is why it matches again at the end with one block kept.
    const uint32_t inUseBefore = pools->BlocksInUse();
    r.Update(0.1f, Vec3());
    r.Update(0.1f, Vec3());
    r.Update(0.1f, Vec3());
    r.Update(0.1f, Vec3());
    ASSERT_EQ(r.GetParticleCount(), 256u);
    EXPECT_EQ(System().blocks.blockCount, 2u);
    r.StopEmitting();
    r.Update(0.02f, Vec3());  // the first 128 live a little longer than the rest: the first block empties first
    Step(r, 30, 0.1f);
    EXPECT_EQ(r.GetParticleCount(), 0u);
    EXPECT_EQ(System().blocks.blockCount, 1u);
    EXPECT_EQ(pools->BlocksInUse(), inUseBefore);
}

TEST_F(InstanceTest, DrawEffectsZeroFreezesEverything) {
    auto& r = Play(kOneParticle);
    r.Update(0.25f, Vec3());
    // The variable is global, so it is set back to 1 at the end for the tests that follow. Ten
    // steps of 0.25 would otherwise outlast the particle's lifetime of 1.
    cvars::g_drawEffects.SetInt(0);
    Step(r, 10, 0.25f);
    EXPECT_FLOAT_EQ(r.time, 0.25f);
    EXPECT_EQ(r.GetParticleCount(), 1u);
    EXPECT_EQ(At(0).age, 16384);
    cvars::g_drawEffects.SetInt(1);
}

TEST_F(InstanceTest, UnseenStaticLoopedEffectsWait) {
    // A fresh item has no current frame stamp and counts as unseen. Stamping it with the current
    // frame and a visibility of 1 below lets the effect start, from time zero.
    const uint16_t item = Scene::AllocItem(0, false);
    auto& r = Play(kOneParticle, Matrix44{}, item);
    r.staticBehavior = true;
    Step(r, 3, 0.25f);
    EXPECT_EQ(r.time, 0.0f);
    EXPECT_EQ(r.GetParticleCount(), 0u);
    SceneItem* s = Scene::GetItem(item);
    s->frameStamp = GetSceneState().frameCounter;
    s->visibility = 1;
    r.Update(0.25f, Vec3());
    EXPECT_EQ(r.GetParticleCount(), 1u);
    Scene::FreeItem(item);
}

TEST_F(InstanceTest, FarEffectsStopExceptOnReservedItems) {
    OriginScene scene;
    SetRenderScene(&scene);
    // Both effects stand 150 away with a limit of 100. Item 0 stops, while item 2 plays on; the
    // last case shows item 0 playing at 50.
    for (uint16_t item : {uint16_t(0), uint16_t(2)}) {
        auto& r = Play(kOneParticle, Matrix44::FromTranslation({150, 0, 0}), item, 100.0f);
        r.Update(0.1f, Vec3());
        EXPECT_EQ(r.playing, item == 2) << item;
    }
    auto& r = Play(kOneParticle, Matrix44::FromTranslation({50, 0, 0}), 0, 100.0f);
    r.Update(0.1f, Vec3());
    EXPECT_TRUE(r.playing);
}

TEST_F(InstanceTest, CreationAndUpdatePasses) {
    // Rate 1000 over 0.1 seconds asks for 100 particles, yet 64 appear in each update, so the
    // number per update is capped.
    auto& r = Play("effect { system s { lifetime 100 } omni_emitter e { rate 1000 } binders { e s } }");
    TestAttractor creation, update;
    ParticleSystem& def = *m_effect->systems[0];
    def.creation[def.creationCount++] = &creation;
    def.update[def.updateCount++] = &update;
    r.Update(0.1f, Vec3());  // 64 new in block 0
    r.Update(0.1f, Vec3());  // 64 more: 0..127 of block 0
    r.Update(0.1f, Vec3());  // 64 more: block 1, 0..63
    // The creation pass covers just the new particles, with a factor of 1: slots 0 to 63, 64 to
    // 127, then 0 to 63 of block 1.
    ASSERT_EQ(creation.calls.size(), 3u);
    EXPECT_EQ(creation.calls[1].first, 64u);
    EXPECT_EQ(creation.calls[1].end, 128u);
    EXPECT_EQ(creation.calls[2].first, 0u);
    EXPECT_EQ(creation.calls[2].end, 64u);
    EXPECT_EQ(creation.calls[2].k, 1.0f);
    // The update pass visits each block that has particles, new or old: one call in each of the
    // first two updates and two in the third. Its factor is the step in thirtieths of a second,
    // about 3 for 0.1.
    ASSERT_EQ(update.calls.size(), 1u + 1u + 2u);
    EXPECT_EQ(update.calls[3].first, 0u);
    EXPECT_EQ(update.calls[3].end, 64u);
    EXPECT_FLOAT_EQ(update.calls[3].k, 0.1f * 29.999998f);
    EXPECT_EQ(At(150).propPP, 7);
    // The definition holds plain pointers to this test's local attractors, so both counts return
    // to zero before those go out of scope.
    def.creationCount = def.updateCount = 0;
}

TEST_F(InstanceTest, ResetLeavesItEmptyStoppedAndAtTimeZero) {
    auto& r = Play(kOneParticle);
    Step(r, 2, 0.25f);
    r.killAfterPlay = true;
    r.Reset();
    EXPECT_EQ(r.GetParticleCount(), 0u);
    EXPECT_FALSE(r.playing);
    EXPECT_FALSE(r.killAfterPlay);
    EXPECT_EQ(r.time, 0.0f);
    EXPECT_EQ(System().blocks.blockCount, 1u);
    // Reset leaves the effect stopped, so a later update emits nothing, and the bounds of the
    // empty effect collapse to the origin.
    r.Update(0.25f, Vec3());
    EXPECT_EQ(r.GetParticleCount(), 0u);
    Vec3 lo, hi;
    static_cast<EffectSystems*>(r.systems)->GetBounds(lo, hi);
    EXPECT_EQ(lo, Vec3());
    EXPECT_EQ(hi, Vec3());
}

}  // namespace
}  // namespace vk2::rend::test
