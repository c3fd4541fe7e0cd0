// The landscape inside a scene: zone loading makes and drops it, its
// sectors go to leaves that draw them, and it sets the world's bounds and
// the looping world's height step.
#include <gtest/gtest.h>

#include "app/config/engine_commands.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "render/queue/render_queue.h"
#include "world/drawing_fixture.h"
#include "world/landscape/land_writer.h"
#include "world/landscape/landscape.h"

namespace vk2::rend::test {
namespace {

// Builds on DrawingTest so each test can load a level whose ".land" file lies beside the zone
// file; the landscape is then made by the scene load rather than by the test.
class LandscapeSceneTest : public DrawingTest {
protected:
    void TearDown() override {
        // The cvar is global and outlives the test, so a test that sets it to 0 would leave later
        // ones without sector draws.
        cvars::g_drawLandscape.SetString(cvars::g_drawLandscape.DefaultText());
        DrawingTest::TearDown();
        // Checked after the base teardown: by then no landscape may be left for the next test.
        EXPECT_EQ(GetLandscape(), nullptr);
    }
    // 64 x 32 cells of 2 (two sectors side by side), heights -4..6.
    void WriteLand(const std::string& path, float wrap = 1.5f) {
        land::LandFile f;
        f.width = 64, f.height = 32, f.cellSize = 2.0f, f.wrapHeightStep = wrap;
        // Heights are per vertex, one more than the cells each way. Both odd heights are in row 0:
        // column 3 belongs to sector 0 (columns 0..32), column 60 to sector 1 (32..64).
        f.heights.assign(65 * 33, 0.0f);
        f.heights[3] = -4.0f;
        f.heights[60] = 6.0f;
        const std::vector<uint8_t> bytes = land::BuildLandFile(f);
        Write(path + ".land", bytes);
    }
    // Zone 0 of two leaves over the landscape's halves, y 0..10.
    void LoadLevel() {
        WriteLand("levels/d/d");
        // The leaves split at x = 0, where the sectors meet: 32 columns of 2 from -64. That gives
        // each leaf exactly one sector.
        LoadZones({OpenZone(0, Box(-64, 0, -32, 64, 10, 32), {Box(-64, 0, -32, 0, 10, 32), Box(0, 0, -32, 64, 10, 32)})});
    }
};

TEST_F(LandscapeSceneTest, SectorsGoToLeavesAndSetTheBounds) {
    LoadLevel();
    Landscape* l = GetLandscape();
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->sectorCount, 2u);
    EXPECT_EQ(Leaf(0, 0).landscapeSector, &l->sectors[0]);
    EXPECT_EQ(Leaf(0, 1).landscapeSector, &l->sectors[1]);
    // The leaf's content box grows to hold its sector.
    EXPECT_EQ(Leaf(0, 0).contentBox.min.y, -4.0f);
    // Sector 1 reaches only y 6, so the leaf keeps its own top of 10.
    EXPECT_EQ(Leaf(0, 1).contentBox.max.y, 10.0f);
    const SceneState& s = GetSceneState();
    EXPECT_EQ(s.worldBounds.min.x, -64.0f);
    EXPECT_EQ(s.worldBounds.max.z, 32.0f);
    EXPECT_EQ(s.worldBounds.min.y, -4.0f);
    EXPECT_EQ(s.worldBounds.max.y, 10.0f);  // grown by zone 0's y
    EXPECT_EQ(s.wrapHeightStep, 1.5f);
    // An x wrap moves the position by the step.
    const Vec3 wrapped = Scene::WrapPosition({64.5f, 2.0f, 0.0f});
    // 64.5 lies past the east bound of 64, so the wrap takes one step of 1.5 off the height: 2.0 -
    // 1.5 = 0.5.
    EXPECT_FLOAT_EQ(wrapped.y, 0.5f);

    // Unload and load again: the same sectors in the same leaves.
    Scene::Unload();
    EXPECT_EQ(GetLandscape(), nullptr);
    EXPECT_EQ(GetSceneState().wrapHeightStep, 0.0f);
    ASSERT_TRUE(Scene::Load("levels/d/d")) << m_log.All();
    l = GetLandscape();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(Leaf(0, 0).landscapeSector, &l->sectors[0]);
    EXPECT_EQ(Leaf(0, 1).landscapeSector, &l->sectors[1]);
}

TEST_F(LandscapeSceneTest, ASectorWithoutALeafIsLoggedAndUndrawn) {
    WriteLand("levels/d/d");
    // The zone covers x < 0 only, so sector 1 over x 0..64 finds no leaf. That is logged as an
    // error, but the landscape stays loaded and sector 0 is still assigned.
    LoadZones({OpenZone(0, Box(-64, 0, -32, 0, 10, 32), {Box(-64, 0, -32, 0, 10, 32)})});
    Landscape* l = GetLandscape();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(Leaf(0, 0).landscapeSector, &l->sectors[0]);
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "lies in no quad-tree leaf")) << m_log.All();
}

TEST_F(LandscapeSceneTest, VisibleLeavesDrawTheirSectorUnlessSwitchedOff) {
    LoadLevel();
    QuadTreeNode& leaf = Leaf(0, 1);
    const Landscape* l = GetLandscape();
    // Counts records with either geometry of sector 1, so the result doesn't depend on the viewing
    // distance. It scans the whole queue, which is why the queue is emptied before each draw.
    auto sectorDraws = [&] {
        int n = 0;
        for (uint32_t i = 0; i < RenderQueueRecordCount(); ++i) {
            const Geometry* g = RenderQueueRecord(i).geometry;
            n += g == l->sectors[1].nearGeometry || g == l->sectors[1].farGeometry;
        }
        return n;
    };
    NextFrame();
    See(leaf, 1u);
    EmptyRenderQueue();
    QuadTreeNode::Draw(Slot(0).zone->root);
    EXPECT_GT(sectorDraws(), 0);
    cvars::g_drawLandscape.SetInt(0);
    EmptyRenderQueue();
    // The same leaf in the same frame, still marked as seen: the cvar alone makes the difference.
    QuadTreeNode::Draw(Slot(0).zone->root);
    EXPECT_EQ(sectorDraws(), 0);
}

TEST_F(LandscapeSceneTest, AFileSetWithoutALandscapeDropsTheEarlierOne) {
    WriteLand("levels/a/a");
    WriteZoneFile("levels/a/a", Chunks({OpenZone(0, Box(-64, 0, -32, 64, 10, 32), {Box(-64, 0, -32, 64, 10, 32)})}));
    WriteZoneFile("levels/b/b", Chunks({OpenZone(1, Box(100, 0, 0, 110, 10, 10), {Box(100, 0, 0, 110, 10, 10)})}));
    // Only a/a has a ".land" file. Zone b/b comes later in the map and has none, so no landscape
    // is left once both are loaded.
    Write("levels/l.map", std::string("zone a/a\nzone b/b\n"));
    ASSERT_TRUE(Scene::Load("levels/l")) << m_log.All();
    EXPECT_EQ(GetLandscape(), nullptr);
}

TEST_F(LandscapeSceneTest, TheSurfaceReloadCommandRereadsTheLoadedDescription) {
    // Commands live in a table shared by the whole process, so they are registered only if an
    // earlier test hasn't done it.
    if (!FindCommand("r_reloadLandSurfaces")) RegisterEngineCommands();
    Write("levels/s/surfaces.txt", std::string("surface a { mud_color 1 2 3 }\n"));
    land::LandFile f;
    f.width = f.height = 32;
    f.cellSize = 2.0f;
    f.description = "levels/s/surfaces.txt";
    Write("levels/s/s.land", land::BuildLandFile(f));
    WriteZoneFile("levels/s/s", Chunks({OpenZone(0, Box(-32, 0, -32, 32, 10, 32), {Box(-32, 0, -32, 32, 10, 32)})}));
    ASSERT_TRUE(Scene::Load("levels/s/s")) << m_log.All();
    ASSERT_NE(GetLandscape(), nullptr);
    // Colours are packed as alpha, red, green, blue: 1 2 3 gives 0xFF010203.
    EXPECT_EQ(GetLandscape()->mudColors[0], 0xFF010203u);
    Write("levels/s/surfaces.txt", std::string("surface a { mud_color 4 5 6 }\nsurface b { }\n"));
    ExecuteCommandLine("r_reloadLandSurfaces");
    EXPECT_EQ(GetLandscape()->mudColors[0], 0xFF040506u);
    EXPECT_EQ(GetLandscape()->surfaceCount, 2u);
    // Unloaded: the command finds no landscape and does nothing.
    Scene::Unload();
    ExecuteCommandLine("r_reloadLandSurfaces");
    EXPECT_EQ(GetLandscape(), nullptr);
}

}  // namespace
}  // namespace vk2::rend::test
