// Decals on the landscape: a leaf that draws a sector ends its decal
// targets with that sector, impact decals and level decals build on the
// terrain's own triangles, and the from-last flag places on the sector only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "render/model/model_writer.h"
#include "world/decals/decals_system.h"
#include "world/decals/level_decals.h"
#include "world/decals/moving_decals.h"
#include "world/decals/scene_decals.h"
#include "world/landscape/land_writer.h"
#include "world/landscape/landscape.h"
#include "world_fixture.h"

namespace vk2::rend::test {
namespace {

// The terrain: 64 x 32 cells of 2 over x -64..64, z -32..32 (two sectors),
// rising along x by 0.02 a column.
float TerrainHeight(float x) { return 0.02f * (x + 64.0f) * 0.5f; }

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
        const int16_t uv[2] = {0, 0};
        const uint8_t* t = reinterpret_cast<const uint8_t*>(uv);
        s.bytes.insert(s.bytes.end(), t, t + 4);
    }
    m.vertexCount = 4;
    m.streams.push_back(std::move(s));
    m.indices = {0, 1, 3, 1, 2, 3};
    return m;
}

class VertexSink : public DecalDrawSink {
public:
    void DrawDecals(const DecalDrawRecord& r) override
    {
        for (uint32_t i = 0; i < r.count; ++i) vertices.push_back(r.vertices[r.first + i]);
    }
    std::vector<DecalVertex> vertices;
};

class LandscapeDecalsTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_TRUE(StartDecals());
        GetDecalsSystem()->Descriptions().LoadText("decals.dat", "scorch { blend alpha }\n", false);
        // Leaf 0 over x < 0 holds the box (no decals), leaf 1 over x > 0 the
        // box and the floor at y 1; each draws the sector under it.
        writer::Model model;
        model.meshes.push_back(writer::MakeBoxMesh({0.5f, 0.5f, 0.5f}));
        model.meshes.push_back(FloorMesh(1.0f));
        TestZone zone = TestZone::Room(1, Box(-64, -10, -32, 64, 10, 32),
                                       {Box(-64, -10, -32, 0, 10, 32), Box(0, -10, -32, 64, 10, 32)});
        zone.leaves[0].parts = {0};
        zone.leaves[1].parts = {0, 1};
        Write("levels/t/t.mdl", zone_writer::BuildZoneModelFile(model, {{5, QuadTreeChunk(zone)}}));
        Write("levels/t/t.mdf", writer::BuildSkinFile({"p0"}));
        land::LandFile f;
        f.width = 64, f.height = 32, f.cellSize = 2.0f;
        f.heights.resize(65 * 33);
        for (uint32_t r = 0; r <= 32; ++r)
            for (uint32_t c = 0; c <= 64; ++c) f.heights[r * 65 + c] = 0.02f * float(c);
        Write("levels/t/t.land", land::BuildLandFile(f));
        ASSERT_TRUE(Scene::Load("levels/t/t")) << m_log.All();
        ASSERT_NE(GetLandscape(), nullptr);
    }
    void TearDown() override
    {
        Scene::Unload();
        RemoveAllDecals();
        StopDecals();
        WorldTest::TearDown();
    }
    static const DecalSource* Targets(QuadTreeNode& leaf) { return static_cast<const DecalSource*>(leaf.decalTargets); }
    static const LandscapeDecalSector* View(const DecalSource& s)
    {
        return static_cast<const LandscapeDecalSector*>(s.landscapeSector);
    }
    // The leaf's receiver seen in this frame's main pass.
    static void See(QuadTreeNode& leaf)
    {
        DecalsSystem* decals = GetDecalsSystem();
        ASSERT_GE(leaf.decalSlot, 0);
        DecalReceiver* r = decals->Receiver(uint32_t(leaf.decalSlot));
        r->visibleFrame = decals->FrameCounter();
        r->passBits = 1;
    }
};

TEST_F(LandscapeDecalsTest, LeavesEndTheirTargetsWithTheirSector)
{
    const Landscape* l = GetLandscape();
    ASSERT_EQ(l->sectorCount, 2u);
    QuadTreeNode& west = Leaf(1, 0);
    QuadTreeNode& east = Leaf(1, 1);
    ASSERT_EQ(west.landscapeSector, &l->sectors[0]);
    ASSERT_EQ(east.landscapeSector, &l->sectors[1]);

    ASSERT_EQ(west.decalTargetCount, 1u);
    ASSERT_TRUE(Targets(west)[0].isLandscape);
    ASSERT_NE(View(Targets(west)[0]), nullptr);
    EXPECT_EQ(View(Targets(west)[0])->sector, &l->sectors[0]);
    EXPECT_EQ(View(Targets(west)[0])->originX, 0);

    // The floor first, the sector last.
    ASSERT_EQ(east.decalTargetCount, 2u);
    EXPECT_EQ(Targets(east)[0].vertexType, kDecalSourceXNpTn);
    EXPECT_FALSE(Targets(east)[0].isLandscape);
    ASSERT_TRUE(Targets(east)[1].isLandscape);
    const LandscapeDecalSector* v = View(Targets(east)[1]);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->originX, 32);
    EXPECT_EQ(v->heights, l->sectors[1].sectorHeights);
    EXPECT_EQ(v->gridPositions, l->gridPositions);
    EXPECT_FLOAT_EQ(v->cellSize, 2.0f);
}

// An impact on the terrain builds on the sector's triangles: every vertex
// lies on the slope, inside the decal's square.
TEST_F(LandscapeDecalsTest, AnImpactOnTheTerrainLiesOnItsSlope)
{
    DecalsSystem* decals = GetDecalsSystem();
    const Vec3 hit{-30.3f, TerrainHeight(-30.3f), 5.2f};
    Scene::AddDecal(hit, "scorch", {0, 1, 0}, {1, 0, 0}, 1.5f);
    ASSERT_EQ(decals->PendingCount(), 1u);
    See(Leaf(1, 0));
    VertexSink sink;
    DrawDecals(1.0f, &sink);
    EXPECT_EQ(decals->CountLiveDecals(), 1u);
    ASSERT_GE(sink.vertices.size(), 6u);
    EXPECT_EQ(sink.vertices.size() % 3, 0u);
    for (const DecalVertex& p : sink.vertices) {
        EXPECT_NEAR(p.y, TerrainHeight(p.x), 1e-3f);
        EXPECT_LE(std::fabs(p.x - hit.x), 1.5f + 1e-3f);
        EXPECT_LE(std::fabs(p.z - hit.z), 1.5f + 1e-3f);
    }
}

// A level decal over the floor and the terrain: one part on each, or with
// the from-last flag (bit 1) the sector's part alone; a frame decal builds
// on the sector as well.
TEST_F(LandscapeDecalsTest, LevelDecalsPlaceOnTheFloorAndTheSector)
{
    LevelDecalRecord record{};
    std::snprintf(record.name, sizeof record.name, "scorch");
    record.centre = {5, 0.85f, 5};
    record.direction = {0, 1, 0};
    record.uAxis = {1, 0, 0};
    record.sizeU = 2, record.sizeV = 2, record.sizeDirection = 2, record.alpha = 1;
    DecalHandle handles[kMaxLevelDecalParts];
    EXPECT_EQ(Scene::PlaceLevelDecal(record, handles), 2u);
    record.flags = 2;
    EXPECT_EQ(Scene::PlaceLevelDecal(record, handles), 1u);
    EXPECT_EQ(GetDecalsSystem()->CountLiveDecals(), 3u);

    See(Leaf(1, 1));
    VertexSink sink;
    DrawDecals(1.0f, &sink);
    int onFloor = 0, onTerrain = 0;
    for (const DecalVertex& p : sink.vertices) {
        if (std::fabs(p.y - 1.0f) < 1e-4f)
            ++onFloor;
        else if (std::fabs(p.y - TerrainHeight(p.x)) < 1e-3f)
            ++onTerrain;
        else
            ADD_FAILURE() << p.x << " " << p.y << " " << p.z;
    }
    EXPECT_GT(onFloor, 0);
    EXPECT_GT(onTerrain, 0);

    // A frame decal on the sector alone.
    DecalsSystem* decals = GetDecalsSystem();
    DecalPlacement* p = decals->NextPlacement();
    MakeDecalBox({1, 0, 0}, {0, 1, 0}, {20, TerrainHeight(20), -3}, {1.5f, 1.5f, 2}, p,
                 decals->FindDescription("scorch"));
    EXPECT_EQ(decals->QueueFrameDecalParts(Targets(Leaf(1, 1)) + 1, *p, 1), 1u);
    DrawDecals(1.1f, &sink);
    ASSERT_GE(decals->FrameVertexCount(), 3u);
    int gridPoints = 0;
    for (uint32_t i = 0; i < decals->FrameVertexCount(); ++i) {
        const DecalVertex& v = decals->FrameVertices()[i];
        EXPECT_NEAR(v.y, TerrainHeight(v.x), 1e-3f);
        EXPECT_NEAR(v.x, 20.0f, 1.5f + 1e-3f);
        // The grid vertex at (20, -4), column 42 of 64 and row 14 of 32 of
        // the whole terrain: its texture coordinate is the terrain's, not
        // the sector's.
        if (std::fabs(v.x - 20.0f) < 1e-4f && std::fabs(v.z + 4.0f) < 1e-4f) {
            ++gridPoints;
            EXPECT_NEAR(v.tn[0], 42.0f / 64.0f * 32767.0f, 2.0f);
            EXPECT_NEAR(v.tn[1], (1.0f - 14.0f / 32.0f) * 32767.0f, 2.0f);
        }
    }
    EXPECT_GT(gridPoints, 0);
}

// A tyre track driven straight over the terrain and ended (the skid stops):
// the ribbon lies on the slope along the wheel's path, and past its fade-in
// it is drawn opaque.
TEST_F(LandscapeDecalsTest, ATyreTrackLiesOnTheTerrainAlongItsPath)
{
    const Vec3 up{0, 1, 0}, ahead{0, 0, 1};
    auto at = [](float z) { return Vec3{-30.0f, TerrainHeight(-30.0f), z}; };
    const int slot = Scene::AddMovingDecal(at(-10.0f), up, ahead, 0.3f, "scorch");
    ASSERT_GE(slot, 0);
    for (float z = -9.75f; z <= 0.0f; z += 0.25f) Scene::UpdateMovingDecal(slot, at(z), up, ahead, false);
    Scene::FadeOutMovingDecal(slot);
    for (float z = 0.25f; z <= 4.0f; z += 0.25f) Scene::UpdateMovingDecal(slot, at(z), up, ahead, false);
    See(Leaf(1, 0));
    VertexSink sink;
    DrawDecals(1.0f, &sink);
    ASSERT_GE(sink.vertices.size(), 6u) << m_log.All();
    float nearZ = 1e9f, farZ = -1e9f, left = 0.0f, right = 0.0f, alphaAtEnd = 0.0f;
    for (const DecalVertex& v : sink.vertices) {
        EXPECT_NEAR(v.y, TerrainHeight(v.x), 1e-3f);
        EXPECT_LE(std::fabs(v.x + 30.0f), 0.15f + 1e-3f);
        nearZ = std::min(nearZ, v.z), farZ = std::max(farZ, v.z);
        left = std::min(left, v.x + 30.0f), right = std::max(right, v.x + 30.0f);
        const float alpha = v.t[1] - 16.0f * std::floor(v.t[1] / 16.0f) - 8.0f;
        if (v.z > -1.0f && v.z < 0.5f) alphaAtEnd = std::max(alphaAtEnd, alpha);
    }
    EXPECT_NEAR(nearZ, -10.0f, 0.3f);
    EXPECT_GT(farZ, 1.0f);
    EXPECT_NEAR(left, -0.15f, 1e-3f);
    EXPECT_NEAR(right, 0.15f, 1e-3f);
    EXPECT_GE(alphaAtEnd, 0.99f);
    Scene::ReleaseMovingDecal(slot);
}

}  // namespace
}  // namespace vk2::rend::test
