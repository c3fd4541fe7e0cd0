// Decal targets of the static scene: a zone's leaves get one target per
// part whose mesh takes decals (XNpTn, XNpApTn, XNpC), and an impact decal
// on the scene builds on them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/model/model_writer.h"
#include "world/decals/decals_system.h"
#include "world/decals/scene_decals.h"
#include "world_fixture.h"

namespace vk2::rend::test {
namespace {

// A square at height y over x, z in 0..10, wound to face up.
writer::Mesh FloorMesh(float y)
{
    writer::Mesh m;
    m.vertexType = FindVertexType("XNpTn");
    writer::MeshStream s;
    s.typeId = m.vertexType;
    const float corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (const auto& c : corners) {
        const float p[3] = {c[0], y, c[1]};
        const uint8_t* b = reinterpret_cast<const uint8_t*>(p);
        s.bytes.insert(s.bytes.end(), b, b + 12);
        const uint8_t n[4] = {128, 255, 128, 0};
        s.bytes.insert(s.bytes.end(), n, n + 4);
        const int16_t uv[2] = {int16_t(c[0] * 3000), int16_t(c[1] * 3000)};
        const uint8_t* t = reinterpret_cast<const uint8_t*>(uv);
        s.bytes.insert(s.bytes.end(), t, t + 4);
    }
    m.vertexCount = 4;
    m.streams.push_back(std::move(s));
    m.indices = {0, 1, 3, 1, 2, 3};
    return m;
}

class CountingSink : public DecalDrawSink {
public:
    void DrawDecals(const DecalDrawRecord& r) override { vertices += r.count; }
    uint32_t vertices = 0;
};

class ProjectedSink : public DecalDrawSink {
public:
    void DrawDecals(const DecalDrawRecord& r) override
    {
        if (r.keyMask == 0x60000000u) keys.push_back(r.key);
    }
    std::vector<uint32_t> keys;
};

class DecalTargetsTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_TRUE(StartDecals());
        GetDecalsSystem()->Descriptions().LoadText("decals.dat", "scorch { blend alpha }\n", false);
    }
    void TearDown() override
    {
        StopDecals();
        WorldTest::TearDown();
    }
};

TEST_F(DecalTargetsTest, LeavesTargetTheirDecalMeshesAndAnImpactBuildsOnThem)
{
    // Mesh 0 a box (XNT: no decals), mesh 1 the floor; leaf 0 holds both,
    // leaf 1 only the box.
    writer::Model model;
    model.meshes.push_back(writer::MakeBoxMesh({0.5f, 0.5f, 0.5f}));
    model.meshes.push_back(FloorMesh(1.0f));
    TestZone zone = TestZone::Room(1, Box(0, 0, 0, 10, 10, 10), {Box(0, 0, 0, 10, 10, 5), Box(0, 0, 5, 10, 10, 10)});
    zone.leaves[0].parts = {0, 1};
    zone.leaves[1].parts = {0};
    Write("levels/t/floor.mdl", zone_writer::BuildZoneModelFile(model, {{5, QuadTreeChunk(zone)}}));
    Write("levels/t/floor.mdf", writer::BuildSkinFile({"p0"}));
    ASSERT_TRUE(Scene::Load("levels/t/floor")) << m_log.All();

    QuadTreeNode& with = Leaf(1, 0);
    ASSERT_EQ(with.decalTargetCount, 1u);
    const auto* target = static_cast<const DecalSource*>(with.decalTargets);
    EXPECT_EQ(target->vertexType, kDecalSourceXNpTn);
    EXPECT_EQ(target->triangleCount, 2u);
    // The farthest corner of a triangle from its centre: (2/3) of the
    // square's half diagonal times two.
    EXPECT_NEAR(target->radius, 10.0f * std::sqrt(5.0f) / 3.0f, 1e-3f);
    EXPECT_FLOAT_EQ(target->centres[1], 1.0f);
    EXPECT_EQ(Leaf(1, 1).decalTargetCount, 0u);

    // A hit on the floor, cast along its normal: one pending request for
    // the leaf with targets, built into a persistent decal once the leaf
    // is seen.
    DecalsSystem* decals = GetDecalsSystem();
    Scene::AddDecal({4, 1, 2}, "scorch", {0, 1, 0}, {1, 0, 0}, 0.5f);
    EXPECT_EQ(decals->PendingCount(), 1u);
    ASSERT_GE(with.decalSlot, 0);
    decals->Receiver(uint32_t(with.decalSlot))->visibleFrame = decals->FrameCounter();
    decals->Receiver(uint32_t(with.decalSlot))->passBits = 1;
    CountingSink sink;
    DrawDecals(1.0f, &sink);
    EXPECT_EQ(decals->CountLiveDecals(), 1u);
    EXPECT_GE(sink.vertices, 3u);
    EXPECT_EQ(sink.vertices % 3, 0u);

    // Projectors lighting the leaf light its decals too: the leaf's
    // receiver takes the set (at most 3) and the next draw adds a projected
    // one.
    float blocks[5 * 16] = {}, colours[5 * 4] = {};
    Texture* textures[5] = {};
    QuadTreeNode::SetProjectorParams(&with, 5, textures, blocks, colours, 77);
    const DecalReceiver* r = decals->Receiver(uint32_t(with.decalSlot));
    EXPECT_EQ(r->projCount, 3u);
    EXPECT_EQ(r->projSetId, 77u);
    EXPECT_EQ(r->projFrame, decals->FrameCounter());
    decals->Receiver(uint32_t(with.decalSlot))->visibleFrame = decals->FrameCounter();
    ProjectedSink projected;
    DrawDecals(1.5f, &projected);
    EXPECT_EQ(projected.keys, std::vector<uint32_t>{0x60000000u});

    // The targets go with the zone.
    Scene::Unload();
    RemoveAllDecals();
    EXPECT_EQ(decals->CountLiveDecals(), 0u);
}

}  // namespace
}  // namespace vk2::rend::test
