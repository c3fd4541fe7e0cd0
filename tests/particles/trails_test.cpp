// Trails: their points, their one-to-one order with the particles, moves.
#include "particles/trails.h"
#include "particles_fixture.h"

namespace vk2::rend::test {
namespace {

class TrailsTest : public ParticlesTest {
protected:
    void TearDown() override {
        // The record plays its effect through a plain pointer, so it is cleared before the base
        // fixture is taken down.
        m_record.Clear();
        ParticlesTest::TearDown();
    }
    void Play(const std::string& text, const Matrix44& m = Matrix44{}) {
        ParticleEffect* e = Parse(text);
        ASSERT_NE(e, nullptr) << text;
        m_record.Init(reinterpret_cast<const ai::EffectSet*>(e), 0, m, 1000.0f);
    }
    ParticleSystemInstance& System() { return *static_cast<EffectSystems*>(m_record.systems)->SystemAt(0); }
    // The record is searched for by the system's particle blocks on each call, so a test sees the
    // current state and not a pointer from before a restart.
    TrailRecord* Record() { return System().system->trails->FindRecord(System().blocks); }

    ai::ParticleEffectInstance m_record;
};

TEST_F(TrailsTest, APointIsLeftBehindEverySegment) {
    // At 90 units a second, one update of 1/60 s moves the particle 1.5 units. That is more than
    // the segment length of 1, so each update leaves a point behind.
    Play("effect { system s { lifetime 10 move_type free trails { segment_length 1 } particles 1 { 0 (0 0 0) "
         "(90 0 0) } } }");
    m_record.Update(1.0f / 60.0f, Vec3());
    ASSERT_NE(Record(), nullptr);
    ASSERT_EQ(Record()->count, 1u);
    // Born as a short line behind the particle, its first step already
    // passes a segment.
    EXPECT_EQ(Record()->entries[0].used, 2);
    for (int i = 1; i < 6; ++i) m_record.Update(1.0f / 60.0f, Vec3());
    EXPECT_EQ(Record()->entries[0].used, 7);
    m_record.Update(1.0f / 60.0f, Vec3());
    const TrailEntry& t = Record()->entries[0];
    EXPECT_EQ(t.used, 8);
    // The tip is the particle.
    EXPECT_NEAR(t.points[(t.head + 1) & 7][0], 7 * 1.5f, 1e-3f);
    EXPECT_NEAR(t.points[t.head & 7][0], 6 * 1.5f, 1e-3f);
}

TEST_F(TrailsTest, OnlyTheFirstThreeHundredParticlesHaveTrails) {
    Play("effect { system s { lifetime 1.5 lifetime_rrange 1 trails { } } omni_emitter e { rate 640 } "
         "binders { e s } }");
    // Seven updates of 0.1 s at 640 a second give about 448 births, well past the limit of 300
    // trails.
    for (int i = 0; i < 7; ++i) m_record.Update(0.1f, Vec3());
    ASSERT_GE(m_record.GetParticleCount(), 300u);
    EXPECT_EQ(Record()->count, 300u);
    // Deaths past the trails erase none; the entries stay a prefix.
    for (int i = 0; i < 20; ++i) {
        // Two more seconds with varied lifetimes let particles die at many places in the blocks,
        // which is where trails and particles could fall out of step.
        m_record.Update(0.1f, Vec3());
        ASSERT_LE(Record()->count, m_record.GetParticleCount());
        ASSERT_LE(Record()->count, kMaxTrails);
    }
    // Every entry follows its particle: its tip is where the particle is.
    uint32_t index = 0;
    // Trail entries lie in one flat array while particles are split into blocks, so index runs on
    // across the blocks: entry k belongs to the k-th particle in block order.
    for (uint32_t b = 0; b < System().blocks.blockCount; ++b)
        for (uint32_t i = 0; i < System().blocks.entries[b].count && index < Record()->count; ++i, ++index) {
            const TrailEntry& t = Record()->entries[index];
            const Particle& p = System().blocks.entries[b].particles[i];
            ASSERT_EQ(t.points[(t.head + 1) & 7][0], p.position.x) << index;
        }
}

TEST_F(TrailsTest, FreeTrailsStayOnAMoveAndFollowATeleport) {
    Play("effect { system s { lifetime 10 move_type free trails { } particles 1 { 0 (0 0 0) (1 0 0) } } }");
    m_record.Update(0.1f, Vec3());
    const float x = Record()->entries[0].points[0][0];
    // SetTransform leaves the points of a free trail where they were laid, so z stays 0.
    m_record.SetTransform(Matrix44::FromTranslation({0, 0, 10}));
    EXPECT_EQ(Record()->entries[0].points[0][2], 0.0f);
    // Teleport shifts the points by the difference between the two transforms: from z 10 to z 20
    // the point goes from 0 to 10, not to 20.
    m_record.Teleport(Matrix44::FromTranslation({0, 0, 20}));
    EXPECT_FLOAT_EQ(Record()->entries[0].points[0][2], 10.0f);
    EXPECT_FLOAT_EQ(Record()->entries[0].points[0][0], x);
}

TEST_F(TrailsTest, RestartAndClearGiveTheRecordBack) {
    Play("effect { system s { lifetime 10 trails { } particles 1 { 0 (0 0 0) (1 0 0) } } }");
    m_record.Update(0.1f, Vec3());
    EXPECT_EQ(Record()->count, 1u);
    // A restart empties the entries along with the particles. The listed particle is then born
    // again in the next update and takes a new trail.
    m_record.RestartEmitting();
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->count, 0u);
    m_record.Update(0.1f, Vec3());
    EXPECT_EQ(Record()->count, 1u);
}

TEST_F(TrailsTest, HiddenTrailsKeepUpdating) {
    // The cvar may stop only the drawing. If points were not laid while it is 0, trails would have
    // gaps once shown again.
    cvars::g_drawTrails.SetInt(0);
    Play("effect { system s { lifetime 10 trails { } particles 1 { 0 (0 0 0) (90 0 0) } } }");
    for (int i = 0; i < 3; ++i) m_record.Update(1.0f / 60.0f, Vec3());
    // One more point than updates, as when trails are shown: three updates give four.
    EXPECT_EQ(Record()->entries[0].used, 4);
    // The cvar is global, so it is set back for the tests that follow.
    cvars::g_drawTrails.SetInt(1);
}

}  // namespace
}  // namespace vk2::rend::test
