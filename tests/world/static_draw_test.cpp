// The static draw: leaves queued per view and per cube face, the zone
// filter, g_drawStatic, the published view set, the reflection redirect and
// the statistics page.
#include <string>
#include <vector>

#include "app/debug_text/debug_text.h"
#include "drawing_fixture.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"
#include "render/texture/texture_ref.h"
#include "render/texture_fixture.h"

namespace vk2::rend::test {
namespace {

// Marks chosen leaves as seen, runs the static draw and reads back what landed in the render
// queue. The fixture loads four zones, and its helpers turn queue records back into parts, image
// indices and zone numbers. Seen marks count for one frame, so a test steps to a new frame, marks
// its leaves, empties the queue and then draws. The reflection and statistics tests use the same
// scene state but look at texture maps and printed text instead of the queue.
constexpr int kOpacityPass = 4;
constexpr int kCubemapPass = 1;

// The queued draws of a window of set 0: (instance, image index).
std::vector<std::pair<MaterialInstance*, int>> Window(uint32_t w) {
    std::vector<std::pair<MaterialInstance*, int>> out;
    for (uint32_t i = RenderQueueWindowBegin(w); i < RenderQueueWindowEnd(w); ++i) {
        // A window is a range of positions in the index list, not of records, so each position has
        // to go through that list to find its record.
        const DrawRecord& r = RenderQueueRecord(RenderQueueIndices()[i]);
        out.push_back({r.instance, r.order});
    }
    return out;
}

class StaticDrawTest : public DrawingTest {
protected:
    // Open zones 1, 3, 5 and 7, one leaf of two parts each.
    void LoadFour() {
        std::vector<TestZone> zones;
        for (uint32_t i : {1u, 3u, 5u, 7u}) {
            // Zone i spans x from 10i to 10i + 10: zone 1 is 10 to 20, zone 3 is 30 to 40. The
            // gaps keep the zones from touching, and the even numbers stay unloaded.
            const float x = float(i) * 10.0f;
            zones.push_back(OpenZone(i, Box(x, 0, 0, x + 10, 10, 10), {}, {0, 1}));
        }
        LoadZones(zones);
    }
    // Every zone's leaf seen in view 0 this frame.
    void SeeAll() {
        // The frame has to advance before the marks are set, as marks from an earlier frame no
        // longer count.
        NextFrame();
        for (uint32_t i : {1u, 3u, 5u, 7u}) See(Leaf(i), 1);
    }
    // The zones whose leaves were queued, in queue order (one entry per part).
    std::vector<int> QueuedZones() {
        std::vector<int> out;
        for (const auto& [instance, image] : Window(RenderPassWindow(kOpacityPass)))
            for (uint32_t i : {1u, 3u, 5u, 7u})
                if (Leaf(i).instances[0] == instance || Leaf(i).instances[1] == instance) out.push_back(int(i));
        // Either part matches its leaf, so a zone drawn once is listed twice, and one drawn twice
        // is listed four times.
        return out;
    }
};

TEST_F(StaticDrawTest, LeavesQueueOncePerViewAndCubeFace) {
    LoadFour();
    QuadTreeNode& leaf = Leaf(3);
    NextFrame();
    // Bits 0 and 2 stand for images 0 and 2. Both parts are queued for image 0 and then both for
    // image 2, which makes four records.
    See(leaf, (1u << 0) | (1u << 2));
    EmptyRenderQueue();
    QuadTreeNode::Draw(Slot(3).zone->root);
    using Draws = std::vector<std::pair<MaterialInstance*, int>>;
    MaterialInstance* p0 = leaf.instances[0];
    MaterialInstance* p1 = leaf.instances[1];
    ASSERT_NE(p0, nullptr);
    EXPECT_EQ(Window(RenderPassWindow(kOpacityPass)), (Draws{{p0, 0}, {p1, 0}, {p0, 2}, {p1, 2}}));
    ASSERT_EQ(RenderQueueRecordCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(RenderQueueDistance(i), 1000000.0f);
    // Nothing in set 1.
    EXPECT_EQ(RenderQueueWindowEnd(kWindowsPerSet + RenderPassWindow(kOpacityPass)),
              RenderQueueWindowBegin(kWindowsPerSet + RenderPassWindow(kOpacityPass)));

    // Seen only by the +Y cube face: once, in the face's window, with the
    // cube and not-drawn pins.
    NextFrame();
    // The cube faces use the top six bits, 26 to 31. Bit 28 is therefore face 28 - 26 = 2, and its
    // draws land two windows after the cubemap pass's first one.
    See(leaf, 1u << 28);
    EmptyRenderQueue();
    QuadTreeNode::Draw(Slot(3).zone->root);
    EXPECT_TRUE(Window(RenderPassWindow(kOpacityPass)).empty());
    EXPECT_EQ(Window(RenderPassWindow(kCubemapPass) + 2), (Draws{{p0, 0}, {p1, 0}}));
    EXPECT_EQ(RenderQueueRecordCount(), 2u);
    EXPECT_EQ(RenderQueueCubeFaceOffset(), 0u);
    EXPECT_EQ(leaf.queueWords[0], 0u);

    // A node not seen this frame queues nothing.
    NextFrame();
    EmptyRenderQueue();
    QuadTreeNode::Draw(Slot(3).zone->root);
    EXPECT_EQ(RenderQueueRecordCount(), 0u);
}

TEST_F(StaticDrawTest, ZoneFilterDrawStaticAndThePublishedViews) {
    LoadFour();
    // Each number that names a loaded zone draws it, and a repeated number draws it again. Zones 2
    // and 9999 are not loaded and x is no number, so only the quoted 5 is left of that list. A
    // leading dash draws all zones, even with a number behind it.
    struct Case {
        const char* only;
        std::vector<int> zones;  // one entry per queued part
    } cases[] = {{"3 7", {3, 3, 7, 7}},      {"3 3", {3, 3, 3, 3}}, {"", {}},
                 {"-", {1, 1, 3, 3, 5, 5, 7, 7}}, {"x 2 '5' 9999", {5, 5}}, {"-3", {1, 1, 3, 3, 5, 5, 7, 7}}};
    for (const Case& c : cases) {
        cvars::scene_drawOnlyZone.SetString(c.only);
        SeeAll();
        EmptyRenderQueue();
        Scene::DrawStatic();
        EXPECT_EQ(QueuedZones(), c.zones) << '"' << c.only << '"';
    }
    // Back to drawing all zones, so that the empty queue below is due to g_drawStatic and not to
    // the filter.
    cvars::scene_drawOnlyZone.SetString("-");

    // g_drawStatic 0: no zone, no projector pass, and the list still empties.
    cvars::g_drawStatic.SetInt(0);
    Matrix44 identity;
    ASSERT_EQ(Scene::AddProjector(nullptr, identity, {15, 5, 0}, 1.0f, 1.0f, 1.0f, 10.0f, 0xFFFFFFFFu), 0);
    const ProjectorCounters before = Scene::GetProjectorCounters();
    SeeAll();
    EmptyRenderQueue();
    // Marker values written to the working views must turn up in the published ones, which shows
    // that publishing does not depend on g_drawStatic. Both are exact in binary, so they can be
    // compared with plain equality.
    GetSceneState().workingViews.shadow.depthBias = 0.125f;
    GetSceneState().workingViews.imageOffsets[2][1] = 7.0f;
    Scene::DrawStatic();
    EXPECT_EQ(RenderQueueRecordCount(), 0u);
    EXPECT_TRUE(Scene::GetProjectors().empty());
    EXPECT_EQ(Scene::GetProjectorCounters().total, before.total);
    EXPECT_EQ(GetSceneState().publishedViews.shadow.depthBias, 0.125f);
    EXPECT_EQ(GetSceneState().publishedViews.imageOffsets[2][1], 7.0f);

    // A frame that is not drawn empties the list as well.
    Scene::AddProjector(nullptr, identity, {15, 5, 0}, 1.0f, 1.0f, 1.0f, 10.0f, 0xFFFFFFFFu);
    Scene::SkipStaticDraw();
    EXPECT_TRUE(Scene::GetProjectors().empty());
}

TEST_F(StaticDrawTest, TheReflectionIsRedirectedOncePerChange) {
    for (const char* name : {"textures/misc/no_texture.dds", "textures/default_reflection.dds",
                             "textures/cubemaps/reflection_for_dynamics.dds"})
        Write(name, MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
    ASSERT_TRUE(Scene::InitRender());
    SceneState& s = GetSceneState();
    ASSERT_NE(s.reflectionTexture, nullptr);
    Texture* reflection = LoadTextureFromFile("textures/default_reflection", kTexLoadSynchronous);
    ASSERT_NE(reflection, nullptr);
    AddTextureRef(reflection);
    // A redirect changes the map behind the texture and leaves the handle alone, so the maps are
    // compared and not the Texture pointers.
    auto shows = [&](Texture* t) { return t && reflection->texMap == t->texMap; };

    // Without the origin of this frame nothing is remapped.
    cvars::g_drawCubemap.SetInt(1);
    Scene::DrawStatic();
    EXPECT_FALSE(Scene::ReflectionRedirected());
    EXPECT_FALSE(shows(s.cubemapSlice2));

    struct Step {
        int cubemap;
        Texture* shown;
    } steps[] = {{1, s.cubemapSlice2}, {0, s.reflectionTexture}, {1, s.cubemapSlice2}};
    for (const Step& step : steps) {
        // The origin counts only for the frame it was set in, so the frame number goes up first
        // and the origin is set after it.
        ++GetKernelClock().frameCount;
        Scene::SetCubemapOrigin({0, 1, 0});
        cvars::g_drawCubemap.SetInt(step.cubemap);
        Scene::DrawStatic();
        EXPECT_TRUE(shows(step.shown)) << step.cubemap;
        EXPECT_EQ(Scene::ReflectionDynamic(), step.cubemap == 1);
        // The same setting again remaps nothing: a redirect made by someone
        // else stays.
        RemapTextureByName("textures/default_reflection", step.cubemap ? s.reflectionTexture : s.cubemapSlice2);
        Scene::DrawStatic();
        EXPECT_FALSE(shows(step.shown)) << step.cubemap;
    }
    RemapTextureByName("textures/default_reflection", nullptr);
    // Gives back the reference taken with AddTextureRef above, before the scene shuts down.
    ReleaseTexture(reflection);
    cvars::g_drawCubemap.SetInt(0);
    Scene::Shutdown();
}

struct Line {
    float x, y;
    std::string text;
    uint32_t colour;
};
// Global because the observer lambda captures nothing and has no other place to put the lines.
std::vector<Line> g_lines;

TEST_F(StaticDrawTest, StatisticsPage) {
    LoadFour();
    DebugText::SetTextObserver([](float x, float y, const char* text, int count, uint32_t colour) {
        // The text comes with a length, so the string is built from exactly that many characters.
        g_lines.push_back({x, y, std::string(text, size_t(count)), colour});
    });
    g_lines.clear();
    cvars::scene_showStats.SetInt(0);
    EXPECT_EQ(Scene::DrawStats(40.0f), 40.0f);
    EXPECT_TRUE(g_lines.empty());

    cvars::scene_showStats.SetInt(1);
    // The light and the item both lie in zone 1, whose leaf is not marked. They count as lights 1
    // and items 1, while visItems stays 0.
    Scene::AddLight(Light({15, 5, 5}, 1, 2));
    Item(Box(11, 1, 1, 12, 2, 2));
    NextFrame();
    See(Leaf(3), 1);
    See(Leaf(5), 1);
    Camera camera = Looking({-50, 5, 5}, {1, 0, 0});  // outside every zone
    GetSceneState().currentCamera = &camera;
    // The first line sits 10 below the given 40, and 20 lines of 10 each follow: 40 + 10 + 200 =
    // 250, the position where the next page can start. With the page switched off, the 40 came
    // back unchanged.
    EXPECT_EQ(Scene::DrawStats(40.0f), 250.0f);
    // The camera is a local of this test, so the shared state must not keep pointing at it.
    GetSceneState().currentCamera = nullptr;
    DebugText::SetTextObserver(nullptr);
    // Labels are padded to 12 characters before the value, which is why visRendItems and
    // useLitArrays, already that long, run straight into their 0.
    const char* texts[20] = {"^2Scene Stats",     "camera zone 100000", "zones       4",  "nodes       8",
                             "leafs       4",     "portals     0",      "visZones    2",  "visNodes    2",
                             "visLeafs    2",     "items       1",      "visItems    0",  "visRendItems0",
                             "lights      1",     "useLitArrays0",      "prjTotal    0",  "prjVisible  0",
                             "prjLeafs    0",     "prjItems    0",      "maxCastPts  0",  "skidmarks   0"};
    // Stops the test on a wrong count, since the loop reads 20 entries by index.
    ASSERT_EQ(g_lines.size(), 20u);
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(g_lines[i].text, texts[i]) << i;
        EXPECT_EQ(g_lines[i].x, 10.0f);
        EXPECT_EQ(g_lines[i].y, 50.0f + 10.0f * float(i));
        EXPECT_EQ(g_lines[i].colour, 0xFF00FFFFu);
    }
}

}  // namespace
}  // namespace vk2::rend::test
