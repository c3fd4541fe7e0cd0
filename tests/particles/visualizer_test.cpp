// Visualizers and trails over the recording render device: the packed
// constants, the batches, the queued draws and the shared geometries.
#include <cstring>

#include "particles/batch_geometry.h"
#include "particles/particle_encoding.h"
#include "particles/trails.h"
#include "particles/visualizer.h"
#include "particles_fixture.h"
#include "render/geometry/buffers_manager.h"
#include "render/geometry/vertex_types.h"
#include "render/material/material_instance.h"
#include "render/material/technique.h"
#include "render/material_fixture.h"
#include "render/model/render_scene.h"
#include "render/queue/render_queue.h"

namespace vk2::rend::test {
namespace {

TEST(ParticlePacking, SpriteRegisters) {
    Particle p{};
    p.position = {1, 2, 3};
    p.color = 0xFF804020u;
    p.scaleX = 1024;
    float r[12] = {};
    PackParticle(VisualizerKind::kSprites, p, r, 0, 1.0f, Quat::Identity());
    EXPECT_EQ(r[0], 1.0f);
    EXPECT_EQ(r[1], 2.0f);
    EXPECT_EQ(r[2], 3.0f);
    // These floats carry integers in their mantissa bits, so they are compared by bits. The color
    // 0xFF804020 is split over two of them: bytes 80 and 20 here, 40 and FF in the next. The size
    // 1024 appears as 0x400 in r[6].
    EXPECT_EQ(BitsOfFloat(r[4]), 0x47008020u);
    EXPECT_EQ(BitsOfFloat(r[5]), 0x470040FFu);
    EXPECT_EQ(BitsOfFloat(r[6]), 0x46000400u);
}

TEST(ParticlePacking, EncodingsByValue) {
    // The mask keeps the top two bits of the frame: 0x7FFF & 0xC000 is 0x4000, a quarter of
    // 0x10000, added to a base of 128.
    EXPECT_FLOAT_EQ(PackF(0x7FFF, 0xC000), 128.25f);
    EXPECT_FLOAT_EQ(PackP(0x80, 0x20), 32768.0f + float(0x8020) / 256.0f);
    EXPECT_FLOAT_EQ(PackS(512), 8192.5f);
    // A negative value shows up through its low 15 bits: -512 becomes 32256, and 32256 / 1024 is
    // 31.5 above the base of 8192.
    EXPECT_FLOAT_EQ(PackT(-512), 8223.5f);
    EXPECT_FLOAT_EQ(PackV(3, 256), 16387.5f);
    // 16-bit size 1024 and frame 0x7FFF under mask 0xC000: fraction 32/128.
    EXPECT_FLOAT_EQ(PackG(1024, 0x7FFF, 0xC000), 65536.0f + 1024.0f + 32.0f / 128.0f);
    // The first size adds 1024 / 16 = 64 to the base. The second gives (1024 + 32768) >> 5 = 1056,
    // and 1056 / 2048 is the fraction 0.515625.
    EXPECT_FLOAT_EQ(PackM(1024, 1024), 4096.0f + 64.0f + float((1024 + 32768) >> 5) / 2048.0f);
}

TEST(ParticlePacking, VelocityKindsPointUpAtRest) {
    Particle p{};
    p.scaleY = 1024;
    float r[12] = {};
    PackParticle(VisualizerKind::kSpritesVelRotated, p, r, 0, 1.0f, Quat::Identity());
    // Each word holds high * 512 + low above 0x46800000. In an axis part 256 stands for 0, 512 for
    // +1 and 0 for -1, so a particle without velocity gets the axis (0, 1, 0) and no division by a
    // zero length shows.
    EXPECT_EQ(BitsOfFloat(r[6]), 0x46800000u + 512u * 256u + 512u);  // (ax, ay) = (256, 512)
    EXPECT_EQ(BitsOfFloat(r[7]), 0x46800000u + 512u * 256u + 256u);  // (scaleY / 4, az)
    // A speed of 5 along -z gives an az of 0, the code for -1, so the direction is packed at unit
    // length.
    p.velocity = {0, 0, -5};
    PackParticle(VisualizerKind::kSpritesVelRotated, p, r, 0, 1.0f, Quat::Identity());
    EXPECT_EQ(BitsOfFloat(r[7]), 0x46800000u + 512u * 256u + 0u);
}

// An eye for each view and image: view g, image i at (10 g + i, 0, 0).
class GridScene final : public RenderScene {
public:
    const SceneRenderSlot* RenderSlot(int) override { return nullptr; }
    Vec3 ViewEye(int g, int i) override { return {float(10 * g + i), 0, 0}; }
    const SceneLightRecord* Light(int) override { return nullptr; }
    LightBlock* TakeLightBlock() override { return nullptr; }
    void ReturnLightBlock(LightBlock*) override {}
    void AppendDraw(const SceneDrawRecord&) override {}
};

class DrawTest : public MaterialFixture {
protected:
    void SetUp() override {
        MaterialFixture::SetUp();
        // The 216 registers set the batch sizes checked below: 108 sprites at two registers each,
        // or 24 trail chains at nine.
        const std::string params =
            "param InstanceData { float4x216 perInstance }\nparam UserParam0_Float { perInstance default 1 }\n";
        // Both patterns must be on disk before InitMaterials reads them, and the materials must be
        // ready before effects are parsed, since visualizers and trails take their material from
        // there.
        WriteFile("materials/particles/Default.mmp", PlainPattern(params));
        WriteFile("materials/particles/Trail.mmp", PlainPattern("param InstanceData { float4x216 perInstance }\n"));
        ASSERT_GE(InitMaterials(), 2);
        Scene::ResetItems();
        cvars::g_drawEffects.SetInt(1);
        cvars::g_drawTrails.SetInt(1);
        SetRenderScene(&m_scene);
        m_storage = ParticlesStorage::Create();
        // The tests count queue records, so the queue has to start empty.
        EmptyRenderQueue();
    }
    void TearDown() override {
        // Records play effects by pointer, so they are cleared first, while the effects, the
        // storage and the scene items still exist.
        for (auto& r : m_records) r->Clear();
        m_records.clear();
        m_owned.clear();
        ParticlesStorage::Destroy();
        SetRenderScene(nullptr);
        Scene::ShutdownItems();
        MaterialFixture::TearDown();
    }
    // The parsed effect belongs to the fixture and not to the storage, so a storage update does
    // not reset its batch counters.
    ParticleEffect* Effect(const std::string& text) {
        ParticleEffect* e = ParseEffectText(text);
        EXPECT_NE(e, nullptr) << text;
        if (e) m_owned.emplace_back(e);
        return e;
    }
    // A record of the effect seen through the visibility bits.
    ai::ParticleEffectInstance& Record(ParticleEffect* e, uint32_t visibility = 1) {
        // Records are held through pointers, so a reference returned earlier stays valid when the
        // vector grows.
        m_records.push_back(std::make_unique<ai::ParticleEffectInstance>());
        ai::ParticleEffectInstance& r = *m_records.back();
        const uint16_t item = Scene::AllocItem(0, false);
        SceneItem* s = Scene::GetItem(item);
        // The item is stamped with the current frame, so that its visibility bits count as this
        // frame's.
        s->frameStamp = GetSceneState().frameCounter;
        s->visibility = visibility;
        r.Init(reinterpret_cast<const ai::EffectSet*>(e), item, Matrix44{}, 1000.0f);
        return r;
    }
    // n particles at rest in system 0 of the record.
    static void Fill(ai::ParticleEffectInstance& r, uint32_t n) {
        ParticleSystemInstance& s = *static_cast<EffectSystems*>(r.systems)->SystemAt(0);
        for (uint32_t i = 0; i < n; ++i) {
            // Slots are taken directly from the blocks, without emitter or update, so the particle
            // count is exactly n.
            Particle* p = s.blocks.NextSlot(s.tmpl);
            ASSERT_NE(p, nullptr);
            p->position = {0, 0, float(i % 7)};
        }
    }
    // Counts the queue records that use one of this visualizer's material instances, which leaves
    // out draws made by others.
    static uint32_t DrawsOf(const ParticleVisualizer* v) {
        uint32_t n = 0;
        for (uint32_t i = 0; i < RenderQueueRecordCount(); ++i)
            for (uint32_t k = 0; k < v->InstanceCount(); ++k) n += RenderQueueRecord(i).instance == v->InstanceAt(k);
        return n;
    }

    GridScene m_scene;
    ParticlesStorage* m_storage = nullptr;
    std::vector<std::unique_ptr<ParticleEffect>> m_owned;
    std::vector<std::unique_ptr<ai::ParticleEffectInstance>> m_records;
};

TEST_F(DrawTest, SharedGeometries) {
    Geometry* sprites = GetSpriteQuadGeometry();
    Geometry* trails = GetTrailChainGeometry();
    ASSERT_NE(sprites, nullptr);
    ASSERT_NE(trails, nullptr);
    // 864 vertices are 216 quads of four, with six indices each. The trail geometry has 24 chains
    // of six segments: 144 quads, so 576 vertices and 864 indices.
    EXPECT_EQ(sprites->vertexCount, 864u);
    EXPECT_EQ(sprites->indexCount, 1296u);
    EXPECT_EQ(sprites->vertexType, kVertexTypeX2I2);
    EXPECT_EQ(trails->vertexCount, 576u);
    EXPECT_EQ(trails->indexCount, 864u);

    // The vertices as written: a corner (two floats), then the particle's
    // registers (two shorts).
    struct Vertex {
        float x, y;
        int16_t a, b;
    };
    static_assert(sizeof(Vertex) == 12);
    // The buffer is read through a cast to Vertex, so the struct must match the stride exactly.
    ASSERT_EQ(VertexTypeStride(kVertexTypeX2I2), sizeof(Vertex));
    auto vertices = [](const Geometry* g, std::vector<Vertex>& out) {
        const BufferRow* row = GetBuffersManager()->Row(g->vertexRows[0]);
        ASSERT_TRUE(row && row->owner);
        void* p = nullptr;
        // The row's offset counts vertices, so it is multiplied by the vertex size to get the byte
        // offset for the lock.
        ASSERT_EQ(GetDevice()->LockBuffer(row->owner->buffer, row->offset * uint32_t(sizeof(Vertex)),
                                          g->vertexCount * uint32_t(sizeof(Vertex)), plat::LOCK_READONLY, &p),
                  plat::GPU_OK);
        // The vertices are copied out because the mapped pointer is valid only until the unlock.
        out.assign(static_cast<const Vertex*>(p), static_cast<const Vertex*>(p) + g->vertexCount);
        GetDevice()->UnlockBuffer(row->owner->buffer);
    };
    std::vector<Vertex> v;
    vertices(sprites, v);
    // Quad 107 is the last one a full batch of 108 sprites uses, and 215 is the last in the
    // buffer. Each quad stores its first register twice, for particles of two registers (2 * i)
    // and of three (3 * i).
    for (uint32_t i : {0u, 1u, 107u, 215u})
        for (uint32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(v[4 * i + k].a, int16_t(2 * i)) << i;
            EXPECT_EQ(v[4 * i + k].b, int16_t(3 * i)) << i;
        }
    EXPECT_EQ(v[5].x, -0.5f);
    EXPECT_EQ(v[5].y, 0.5f);
    vertices(trails, v);
    // Chain 1, segment 2: points 9 + 4 and 9 + 5, header 9.
    const Vertex* q = &v[4 * (6 + 2)];
    EXPECT_EQ(q[0].a, 13);
    EXPECT_EQ(q[1].a, 13);
    EXPECT_EQ(q[2].a, 14);
    EXPECT_EQ(q[3].a, 14);
    EXPECT_EQ(q[3].b, 9);
    EXPECT_EQ(q[2].x, 1.0f);
}

TEST_F(DrawTest, BatchesOfOneHundredAndEight) {
    ParticleEffect* e = Effect("effect { system s { lifetime 10 type sprites { } } }");
    ParticleVisualizer* v = e->systems[0]->visualizer;
    ASSERT_NE(v->GetMaterial(), nullptr);
    EXPECT_EQ((v->GetMaterial()->pinWord & PinMask(kPinType)) >> 12, 0u);
    struct Case {
        uint32_t particles, batches;
    };
    // The cases sit on both sides of a full batch, and an empty system must queue nothing at all.
    for (const Case& c : {Case{108, 1}, Case{109, 2}, Case{1, 1}, Case{0, 0}}) {
        EmptyRenderQueue();
        v->ResetBatches();  // a new frame (the storage resets only its own effects)
        ai::ParticleEffectInstance& r = Record(e);
        Fill(r, c.particles);
        r.Draw();
        EXPECT_EQ(v->BatchCounter(), c.batches) << c.particles;
        EXPECT_EQ(DrawsOf(v), c.batches) << c.particles;
        r.Clear();
    }
}

TEST_F(DrawTest, BatchesAreBoundedPerVisualizerAndFrame) {
    ParticleEffect* e = Effect("effect { system s { lifetime 10 type sprites { } } }");
    const ParticleVisualizer* v = e->systems[0]->visualizer;
    m_storage->Update(0.0f);
    std::vector<uint32_t> batches;
    for (int i = 0; i < 5; ++i) {
        ai::ParticleEffectInstance& r = Record(e);
        Fill(r, 4000);
        const uint32_t before = v->BatchCounter();
        r.Draw();
        batches.push_back(v->BatchCounter() - before);
    }
    // 4000 particles need 38 batches of 108. Three records use 114 of the 128 a visualizer gets in
    // a frame, the fourth gets the last 14, and the fifth draws nothing.
    EXPECT_EQ(batches, (std::vector<uint32_t>{38, 38, 38, 14, 0}));
    uint32_t sprites = 0;
    for (uint32_t i = 0; i < RenderQueueRecordCount(); ++i) sprites += RenderQueueRecord(i).count / 6;
    // Three whole records of 4000 and 14 full batches of 108 make 12000 + 1512 sprites.
    EXPECT_EQ(sprites, 13512u);
}

TEST_F(DrawTest, QueuedOncePerViewAndImageThatSeesIt) {
    ParticleEffect* e = Effect("effect { system s { lifetime 10 type sprites { } } }");
    m_storage->Update(0.0f);
    ai::ParticleEffectInstance& r = Record(e, 1u << 2);  // view 0, image 2
    r.Teleport(Matrix44::FromTranslation({0, 3, 0}));
    Fill(r, 200);
    r.Draw();
    ASSERT_EQ(RenderQueueRecordCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        // One visibility bit is set, so each of the two batches is queued once, with the image
        // number as its order.
        EXPECT_EQ(RenderQueueRecord(i).order, 2);
        // The eye of view 0 through image 2 is (2, 0, 0).
        EXPECT_FLOAT_EQ(RenderQueueDistance(i), 4.0f + 9.0f);
    }
    // The 200 particles split into a full batch of 108 and a rest of 92, with six indices to a
    // sprite.
    EXPECT_EQ(RenderQueueRecord(0).count, 108u * 6u);
    EXPECT_EQ(RenderQueueRecord(1).count, 92u * 6u);
}

TEST_F(DrawTest, PackedConstantsAndTheLightCount) {
    ParticleEffect* e = Effect(
        "effect { system s { lifetime 10 color 0xFF804020 type anim_sprites { num_frames 4 } } }");
    ParticleVisualizer* v = e->systems[0]->visualizer;
    m_storage->Update(0.0f);
    ai::ParticleEffectInstance& r = Record(e);
    Fill(r, 2);
    ParticleSystemInstance& s = *static_cast<EffectSystems*>(r.systems)->SystemAt(0);
    // Particle and light values are set before Draw, which is where they are packed and chosen.
    // Frame 0x7FFF with four frames falls in the second quarter.
    s.blocks.entries[0].particles[1].frameIdx = 0x7FFF;
    static_cast<EffectSystems*>(r.systems)->Lights().count = 3;
    r.Draw();
    MaterialInstance* instance = v->InstanceAt(0);
    ASSERT_NE(instance, nullptr);
    // The light count is part of the pin word, from bit 9 up, so it selects a variant of the
    // material.
    EXPECT_EQ((instance->pinWord & PinMask(kPinLight)) >> 9, 3u);
    const MaterialParamValue* data = instance->GetParam(kInstanceDataParam);
    ASSERT_NE(data, nullptr);
    // Counted in registers of four floats: two particles at two registers each.
    EXPECT_EQ(data->borrowedCount, 4u);
    const float* regs = static_cast<const float*>(data->data);
    // The last particle comes first; its frame is the second of four.
    EXPECT_FLOAT_EQ(regs[7], 128.25f);
    EXPECT_EQ(BitsOfFloat(regs[4]), 0x47008020u);
    // The second parameter of the pattern, default 1, receives the width of one frame: 1 / 4 for
    // num_frames 4.
    EXPECT_FLOAT_EQ(instance->slots[1].inl.f4[0], 0.25f);
}

TEST_F(DrawTest, TrailsDrawInChainsOfTwentyFour) {
    // 25 particles born at time 0 are one more than a batch of 24 chains holds.
    ParticleEffect* e = Effect("effect { system s { lifetime 10 trails { } particles 25 { " +
                               [] {
                                   std::string p;
                                   for (int i = 0; i < 25; ++i) p += "0 (0 0 0) (0 1 0) ";
                                   return p;
                               }() +
                               "} } }");
    ParticleTrails* t = e->systems[0]->trails;
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->GetMaterial(), nullptr);
    m_storage->Update(0.0f);
    ai::ParticleEffectInstance& r = Record(e);
    // The update gives birth to the particles and their trails; before it there would be nothing
    // to draw.
    r.Update(0.1f, Vec3());
    cvars::g_drawTrails.SetInt(0);
    r.Draw();
    EXPECT_EQ(RenderQueueRecordCount(), 0u);
    cvars::g_drawTrails.SetInt(1);
    r.Draw();
    ASSERT_EQ(RenderQueueRecordCount(), 2u);
    // A chain has six segments of six indices, so 36 for each trail.
    EXPECT_EQ(RenderQueueRecord(0).count, 24u * 36u);
    EXPECT_EQ(RenderQueueRecord(1).count, 36u);
    EXPECT_EQ(RenderQueueRecord(0).geometry, GetTrailChainGeometry());
    // The counter stands at two after both Draw calls, so the hidden one used up no batches.
    EXPECT_EQ(t->BatchCounter(), 2u);
}

}  // namespace
}  // namespace vk2::rend::test
