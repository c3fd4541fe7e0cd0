// Beams over the recording render device: slots and their owners, the draw
// stamps, the batches and their constants, the tube geometry and the frame
// beams.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "particles/batch_geometry.h"
#include "particles/beam_system.h"
#include "particles/visualizer.h"
#include "particles_fixture.h"
#include "render/geometry/buffers_manager.h"
#include "render/geometry/geometry.h"
#include "render/material/material_instance.h"
#include "render/material/technique.h"
#include "render/material_fixture.h"
#include "render/model/render_scene.h"
#include "render/queue/render_queue.h"

namespace vk2::rend::test {
namespace {

// Drives the beam system through full draws on a recording device and checks what lands in the
// render queue. The fixture writes the four beam materials, installs a scene whose eye is at the
// origin and creates the storage before the beams. A test then takes slots, sets end points,
// stamps the beams for the coming draw and calls Draw, which empties the queue first so that the
// recorded counts belong to that draw alone. Stamps last for one draw, so a beam that should show
// again must be stamped again.
class EyeAtOrigin final : public RenderScene {
public:
    const SceneRenderSlot* RenderSlot(int) override { return nullptr; }
    Vec3 ViewEye(int, int) override { return {0, 0, 0}; }
    const SceneLightRecord* Light(int) override { return nullptr; }
    LightBlock* TakeLightBlock() override { return nullptr; }
    void ReturnLightBlock(LightBlock*) override {}
    void AppendDraw(const SceneDrawRecord&) override {}
};

class BeamTest : public MaterialFixture {
protected:
    // The materials must be on disk before InitMaterials, and the scene items reset before the
    // beam system exists, because each beam owns a scene item that Stamp looks up.
    void SetUp() override {
        MaterialFixture::SetUp();
        const std::string data = "param InstanceData { float4x216 perInstance }\n";
        WriteFile("materials/particles/Default.mmp",
                  PlainPattern(data + "param UserParam0_Float { perInstance default 1 }\n"));
        WriteFile("materials/particles/Trail.mmp", PlainPattern(data));
        WriteFile("materials/LaserBeam.mmp", PlainPattern(data));
        WriteFile("materials/FlatBeam.mmp", PlainPattern(data));
        ASSERT_GE(InitMaterials(), 4);
        Scene::ResetItems();
        cvars::g_drawBeams.SetInt(1);
        SetRenderScene(&m_scene);
        m_storage = ParticlesStorage::Create();
        m_beams = BeamSystem::Create();
        EmptyRenderQueue();
    }
    // Goes down in the reverse of the set-up: beams, then storage, then the scene pointer, which
    // refers to a member of this fixture and must not outlive it. The cvar is global, so it is put
    // back to 1 for tests that follow one that cleared it.
    void TearDown() override {
        BeamSystem::Destroy();
        ParticlesStorage::Destroy();
        SetRenderScene(nullptr);
        Scene::ShutdownItems();
        cvars::g_drawBeams.SetInt(1);
        MaterialFixture::TearDown();
    }
    // A laser from a to b seen in view 0 and stamped for the coming draw.
    int Laser(const Vec3& a, const Vec3& b, uint32_t colour = 0xFFFF0000u) {
        const int slot = m_beams->AddLaserBeam();
        EXPECT_GE(slot, 0);
        m_beams->SetBeam(a, b, 0.5f, slot);
        BeamRecord* r = m_beams->Beam(slot);
        r->color = colour;
        Stamp(slot);
        return slot;
    }
    // A beam is drawn only when all three marks agree: its own stamp equals the current draw
    // counter, its item carries the current frame, and the item's visibility has bit 0, the bit of
    // view 0. Call it after the previous Draw, since drawing makes the stamp stale.
    void Stamp(int slot) {
        BeamRecord* r = m_beams->Beam(slot);
        r->drawStamp = m_beams->DrawCounter();
        SceneItem* item = Scene::GetItem(r->sceneItem);
        item->frameStamp = GetSceneState().frameCounter;
        item->visibility = 1;
    }
    // A new frame of draws: fresh queue and scratch blocks.
    void Draw() {
        EmptyRenderQueue();
        GetParticlePools()->ResetScratch();
        m_beams->Draw();
    }
    // The counts are index counts: a laser adds 216 and a flat beam 6, so dividing by these gives
    // the beams in a batch.
    std::vector<uint32_t> QueuedCounts() const {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < RenderQueueRecordCount(); ++i) out.push_back(RenderQueueRecord(i).count);
        return out;
    }
    static const MaterialParamValue* Data(MaterialInstance* instance) {
        return instance ? instance->GetParam(kInstanceDataParam) : nullptr;
    }

    EyeAtOrigin m_scene;
    ParticlesStorage* m_storage = nullptr;
    BeamSystem* m_beams = nullptr;
};

TEST_F(BeamTest, SlotsAndTheirOwners) {
    EXPECT_EQ(m_beams->DrawCounter(), 1u);
    // An empty table hands out its slots in ascending order from 0, which lets the test name slot
    // 517 without storing it.
    for (uint32_t i = 0; i < kMaxBeams; ++i) ASSERT_EQ(m_beams->AddLaserBeam(), int(i));
    EXPECT_EQ(m_beams->AddLaserBeam(), -1);
    EXPECT_EQ(m_beams->AddBeam(false, 0), -1);
    m_beams->RemoveBeam(517);
    m_beams->RemoveBeam(517);  // not owned any more: nothing
    for (int bad : {-1, 1024, 5000}) m_beams->RemoveBeam(bad);
    m_beams->SetBeam({1, 1, 1}, {2, 2, 2}, 1.0f, 517);  // a free slot: nothing
    EXPECT_EQ(m_beams->Beam(517), nullptr);
    EXPECT_EQ(m_beams->AddLaserBeam(), 517);
    // Exactly one slot came back. Had the second removal freed 517 twice, or had one of the
    // out-of-range numbers freed something, this call would succeed.
    EXPECT_EQ(m_beams->AddLaserBeam(), -1);
    // With every slot taken a frame beam is refused and nothing is written.
    EXPECT_EQ(m_beams->AddFrameBeam({1, 0, 0}, {0, 0, 0}, 1.0f, 0xFFFFFFFFu), -1);
    EXPECT_EQ(m_beams->FrameBeamCount(), 0u);
}

TEST_F(BeamTest, OnlyStampedVisibleBeamsAreDrawn) {
    // Everything but the draw stamp is set by hand here, so an empty queue can be put down to the
    // missing stamp.
    const int never = m_beams->AddLaserBeam();
    m_beams->SetBeam({0, 0, 0}, {1, 0, 0}, 0.5f, never);
    SceneItem* item = Scene::GetItem(m_beams->Beam(never)->sceneItem);
    item->frameStamp = GetSceneState().frameCounter;
    item->visibility = 1;
    Draw();
    EXPECT_TRUE(QueuedCounts().empty());

    const int seen = Laser({0, 0, 0}, {1, 0, 0});
    Draw();
    // One record of 216 means that only the stamped laser is in the batch; the unstamped one would
    // have made it 432.
    EXPECT_EQ(QueuedCounts(), std::vector<uint32_t>{216});
    // Not stamped again: gone without being removed.
    Draw();
    EXPECT_TRUE(QueuedCounts().empty());
    // Stamped but not seen in view 0.
    Stamp(seen);
    // Bit 4 is set and bit 0 is clear, so the item counts as seen, but by another view than view
    // 0.
    Scene::GetItem(m_beams->Beam(seen)->sceneItem)->visibility = 0x10;
    Draw();
    EXPECT_TRUE(QueuedCounts().empty());
    // Stamping again restores bit 0 as well, which leaves the cvar as the only reason for the
    // empty queue.
    Stamp(seen);
    cvars::g_drawBeams.SetInt(0);
    Draw();
    EXPECT_TRUE(QueuedCounts().empty());
}

TEST_F(BeamTest, SeventyOneLasersMakeTwoBatches) {
    // A batch holds 70 lasers: 70 * 216 = 15120 indices, and the 71st opens a second batch with
    // 216.
    for (int i = 0; i < 71; ++i) Laser({float(i), 0, 0}, {float(i), 1, 0});
    Draw();
    EXPECT_EQ(QueuedCounts(), (std::vector<uint32_t>{15120, 216}));
    ASSERT_EQ(m_beams->InstanceCount(kLaserBeam), 2u);
    // Each beam takes three constant vectors, so 70 beams borrow 210 and the single beam of the
    // second batch borrows 3.
    EXPECT_EQ(Data(m_beams->InstanceAt(kLaserBeam, 0))->borrowedCount, 210u);
    EXPECT_EQ(Data(m_beams->InstanceAt(kLaserBeam, 1))->borrowedCount, 3u);
    EXPECT_EQ(RenderQueueRecord(0).geometry, m_beams->TubeGeometry());
}

TEST_F(BeamTest, ConstantsAndSortDistance) {
    const int a = Laser({1, 0, 0}, {3, 0, 0}, 0x80FF4000u);  // midpoint (2, 0, 0): 4
    m_beams->Beam(a)->intensity = 0.75f;
    Laser({4, -1, 0}, {4, 1, 0});  // midpoint (4, 0, 0): 16
    Draw();
    ASSERT_EQ(RenderQueueRecordCount(), 1u);
    // The batch sorts by the mean of the squared distances from the eye to the beam midpoints: (4
    // + 16) / 2 = 10.
    EXPECT_FLOAT_EQ(RenderQueueDistance(0), 10.0f);
    const float* r = static_cast<const float*>(Data(m_beams->InstanceAt(kLaserBeam, 0))->data);
    // Three vectors per beam: start and width, end and intensity, then the colour as red, green,
    // blue, alpha. From 0x80FF4000 the bytes are alpha 0x80, red 0xFF, green 0x40, blue 0, so
    // green is 64 / 255 = 0.2509804 and alpha 128 / 255 = 0.5019608.
    const float want[12] = {1, 0, 0, 0.5f, 3, 0, 0, 0.75f, 1.0f, 0.2509804f, 0.0f, 0.5019608f};
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(r[i], want[i]) << i;
}

TEST_F(BeamTest, TubeGeometry) {
    const Geometry* g = m_beams->TubeGeometry();
    ASSERT_NE(g, nullptr);
    // 70 tubes of 84 vertices. A tube has six segments along its length, and a segment has 14
    // vertices, seven pairs of bottom and top around the ring. Six quads per segment give 6 * 6 *
    // 6 = 216 indices a tube.
    EXPECT_EQ(g->vertexCount, 5880u);
    EXPECT_EQ(g->indexCount, 15120u);
    EXPECT_EQ(g->vertexType, kVertexTypeXNI);
    // Mirrors the 24 bytes of an XNI vertex so that the locked buffer can be read as an array; the
    // stride check below fails if the layout changes.
    struct Vertex {
        float x, y, z;
        int16_t n[4];
        uint8_t index[4];
    };
    static_assert(sizeof(Vertex) == 24);
    ASSERT_EQ(VertexTypeStride(kVertexTypeXNI), sizeof(Vertex));
    const BufferRow* row = GetBuffersManager()->Row(g->vertexRows[0]);
    ASSERT_TRUE(row && row->owner);
    void* p = nullptr;
    // The geometry shares its buffer with others, so the lock begins at the row's offset, counted
    // in vertices and turned into bytes.
    ASSERT_EQ(GetDevice()->LockBuffer(row->owner->buffer, row->offset * uint32_t(sizeof(Vertex)),
                                      g->vertexCount * uint32_t(sizeof(Vertex)), plat::LOCK_READONLY, &p),
              plat::GPU_OK);
    std::vector<Vertex> v(static_cast<const Vertex*>(p), static_cast<const Vertex*>(p) + g->vertexCount);
    GetDevice()->UnlockBuffer(row->owner->buffer);
    for (uint32_t b : {0u, 1u, 69u})
        for (uint32_t k : {0u, 40u, 83u}) {
            const Vertex& x = v[84 * b + k];
            // The first index byte points at the beam's first constant vector, three per beam:
            // beam 69 has 207, which still fits in a byte.
            EXPECT_EQ(x.index[0], 3 * b) << b;
            EXPECT_EQ(x.index[1] | x.index[2] | x.index[3], 0) << b;
        }
    // Vertex 3 is the top of the second pair, 60 degrees round from the z axis at radius 0.5: x =
    // 0.5 * sin 60, z = 0.5 * cos 60, and y is the end of the first of six segments.
    EXPECT_FLOAT_EQ(v[3].x, 0.4330127f);
    EXPECT_FLOAT_EQ(v[3].y, 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(v[3].z, 0.25f);
    EXPECT_NEAR(v[3].n[0] / 32767.0f, 0.8660254f, 1e-4f);
    EXPECT_EQ(v[3].n[1], 0);
    EXPECT_NEAR(v[3].n[2] / 32767.0f, 0.5f, 1e-4f);
    // The top of the last segment of beam 1.
    EXPECT_FLOAT_EQ(v[84 + 83].y, 1.0f);

    const BufferRow* irow = GetBuffersManager()->Row(g->indexRow);
    ASSERT_TRUE(irow && irow->owner);
    ASSERT_EQ(GetDevice()->LockBuffer(irow->owner->buffer, irow->offset * 2u, g->indexCount * 2u,
                                      plat::LOCK_READONLY, &p),
              plat::GPU_OK);
    std::vector<uint16_t> idx(static_cast<const uint16_t*>(p), static_cast<const uint16_t*>(p) + g->indexCount);
    GetDevice()->UnlockBuffer(irow->owner->buffer);
    EXPECT_EQ(std::vector<uint16_t>(idx.begin(), idx.begin() + 6), (std::vector<uint16_t>{1, 2, 0, 1, 3, 2}));
    // Segment 1 of beam 0 starts at vertex 14; beam 1 at 84.
    EXPECT_EQ(idx[36], 15);
    EXPECT_EQ(idx[216], 85);
    // The last segment starts at 5880 - 14 = 5866, its sixth quad at 10 more, and the index
    // pattern ends in 2, which gives 5878.
    EXPECT_EQ(idx[15119], 5880 - 14 + 10 + 2);  // the last quad of the last segment
}

TEST_F(BeamTest, FlatBeamsDrawFromTheSpriteQuads) {
    for (bool variant : {false, true}) {
        const int slot = m_beams->AddBeam(variant, 0);
        m_beams->SetBeam({0, 0, 0}, {0, 2, 0}, 1.0f, slot);
        Stamp(slot);
    }
    Draw();
    // Two records of one quad each: the two kinds have their own materials and are not merged into
    // one batch.
    EXPECT_EQ(QueuedCounts(), (std::vector<uint32_t>{6, 6}));
    EXPECT_EQ(RenderQueueRecord(0).geometry, GetSpriteQuadGeometry());
    ASSERT_NE(m_beams->MaterialOf(kFlatBeamVariant), nullptr);
    // The user pin field sits at bit 16 of the pin word; the variant holds 1 there and the plain
    // material 0.
    EXPECT_EQ((m_beams->MaterialOf(kFlatBeamVariant)->pinWord & PinMask(kPinUser0)) >> 16, 1u);
    EXPECT_EQ(m_beams->MaterialOf(kFlatBeam)->pinWord & PinMask(kPinUser0), 0u);
}

TEST_F(BeamTest, FrameBeamsAreDrawnOnce) {
    cvars::g_drawBeams.SetInt(0);
    // With beams switched off the call is refused outright, so no slot is held for a draw that
    // would not come.
    EXPECT_EQ(m_beams->AddFrameBeam({1, 0, 0}, {0, 0, 0}, 1.0f, 0xFFFFFFFFu), -1);
    cvars::g_drawBeams.SetInt(1);
    std::vector<int> slots;
    for (uint32_t i = 0; i < kMaxFrameBeams; ++i) {
        slots.push_back(m_beams->AddFrameBeam({1, float(i), 0}, {0, float(i), 0}, 0.25f, 0xFF00FF00u));
        ASSERT_GE(slots.back(), 0);
    }
    EXPECT_EQ(m_beams->AddFrameBeam({1, 0, 0}, {0, 0, 0}, 1.0f, 0xFFFFFFFFu), -1);
    Draw();
    // The 128 frame beams were never stamped by the test, yet they are all drawn, split at 70 per
    // batch: 70 and 58.
    EXPECT_EQ(QueuedCounts(), (std::vector<uint32_t>{70 * 6, 58 * 6}));
    // (start, width) of the first: the start is the second point given.
    const float* r = static_cast<const float*>(Data(m_beams->InstanceAt(kFlatBeamVariant, 0))->data);
    EXPECT_EQ(r[0], 0.0f);
    EXPECT_EQ(r[3], 0.25f);
    EXPECT_EQ(r[4], 1.0f);
    EXPECT_EQ(m_beams->FrameBeamCount(), 0u);
    Draw();
    EXPECT_TRUE(QueuedCounts().empty());
    // The slots are free again.
    const int again = m_beams->AddLaserBeam();
    // Other slots have not been used at all, so getting one of the recorded numbers shows that the
    // draw gave the frame beams' slots back.
    EXPECT_NE(std::find(slots.begin(), slots.end(), again), slots.end());
}

}  // namespace
}  // namespace vk2::rend::test
