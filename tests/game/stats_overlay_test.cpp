// The statistics overlay: the frame-rate line and its colours, the column
// layout of the render sections, the grass warning, the blend pairs of the
// memory tables, and the title-safe frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/devtools/devtools_fixture.h"
#include "game/stats_overlay.h"
#include "render/commands/debug_draw.h"

namespace vk2 {
namespace {

class StatsOverlayTest : public test::DevToolsFixture {
protected:
    void TearDown() override
    {
        for (CVar* v : {&cvars::g_showFpsStats, &cvars::r_showStats, &cvars::r_showMemStats, &cvars::g_showGrassStats,
                        &cvars::mem_showStats, &cvars::mem_showTexMemTags, &cvars::mem_showTags})
            v->SetInt(0);
        cvars::r_height.SetInt(768);
        GetStatsFeed() = StatsFeed{};
        DevToolsFixture::TearDown();
    }
    // The overlay at a steady frame rate.
    void DrawAt(float fps)
    {
        SmoothedFps() = fps;
        DrawStatsOverlay(1.0f / fps);
    }
    const test::DrawnText* Find(const std::string& text) const
    {
        for (const test::DrawnText& t : Texts())
            if (t.text == text)
                return &t;
        return nullptr;
    }
};

TEST_F(StatsOverlayTest, FrameRateLines)
{
    cvars::g_showFpsStats.SetInt(1);
    struct Case {
        float fps;
        uint32_t colour;
    };
    for (const Case& c : {Case{40, 0xFFFFFF00u}, Case{50, 0xFF00FF00u}, Case{35, 0xFFFF0000u}}) {
        Texts().clear();
        DrawAt(c.fps);
        ASSERT_EQ(Texts().size(), 1u) << c.fps;
        EXPECT_EQ(Texts()[0].colour, c.colour) << c.fps;
    }
    Texts().clear();
    cvars::g_showFpsStats.SetInt(2);
    DrawAt(40);
    ASSERT_EQ(Texts().size(), 4u);
    EXPECT_EQ(Texts()[0].text, "fps      : 40.0 ");
    EXPECT_EQ(Texts()[1].text, "ms/frame : 25.0");
    EXPECT_EQ(BlendBalance(), 0);
}

TEST_F(StatsOverlayTest, RenderSectionsAndANewColumn)
{
    cvars::r_height.SetInt(300);
    cvars::g_showFpsStats.SetInt(1);
    cvars::r_showStats.SetInt(1);
    cvars::r_showMemStats.SetInt(1);
    DrawAt(60);
    const test::DrawnText* heading = Find("^2Render Stats");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->x, 10.0f);
    EXPECT_EQ(heading->y, 30.0f);
    int renderLines = 0;
    for (const test::DrawnText& t : Texts())
        if (t.x == 10.0f && t.y >= 30.0f)
            ++renderLines;
    EXPECT_EQ(renderLines, 25);
    const test::DrawnText* memory = Find("^2Render Memory");
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->x, 130.0f);
    EXPECT_EQ(memory->y, 10.0f);
    EXPECT_EQ(BlendBalance(), 0);
}

TEST_F(StatsOverlayTest, GrassWarningAndMemoryTables)
{
    cvars::g_showGrassStats.SetInt(1);
    GetStatsFeed().grass.visible = 5192;
    DrawAt(60);
    EXPECT_NE(Find("#instVis 5192 "), nullptr);
    Texts().clear();
    GetStatsFeed().grass.visible = 5193;
    DrawAt(60);
    EXPECT_NE(Find("^1#instVis 5193 "), nullptr);

    // Each table pushes its blend mode once for the one pop of its flush.
    cvars::g_showGrassStats.SetInt(0);
    cvars::mem_showStats.SetInt(1);
    cvars::mem_showTags.SetInt(1);
    cvars::mem_showTexMemTags.SetInt(1);
    DrawAt(60);
    EXPECT_EQ(BlendBalance(), 0);
    EXPECT_NE(Find("^2Textures Tag"), nullptr);
    EXPECT_EQ(Find("^2Textures Tag")->x, 1024.0f - 350.0f);
}

TEST_F(StatsOverlayTest, TitleSafeFrame)
{
    DrawTitleSafeFrame();
    const auto lines = Recorded(rend::kOpPolyline2D);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(uint32_t(lines[0].d), 0xFF00FF00u);
    // Closed: five points, the first again at the end.
    ASSERT_EQ(lines[0].c, 5u);
    const rend::DebugVertex* v = rend::DebugVertices() + lines[0].b;
    const float expected[5][2] = {{76.8f, 57.6f}, {947.2f, 57.6f}, {947.2f, 710.4f}, {76.8f, 710.4f}, {76.8f, 57.6f}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(v[i].x, expected[i][0], 1e-3f) << i;
        EXPECT_NEAR(v[i].y, expected[i][1], 1e-3f) << i;
    }
}

}  // namespace
}  // namespace vk2
