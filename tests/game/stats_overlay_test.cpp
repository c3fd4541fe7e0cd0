// The statistics overlay: the frame-rate line and its colours, the pages'
// layout below the status line, the grass warning, the blend pairs of the
// memory tables, and the title-safe frame.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "app/debug_text/debug_text.h"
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

// The pages start below the status line, go down a column and start the
// next one when a page would run past the bottom; no two lines meet.
TEST_F(StatsOverlayTest, PagesStackBelowTheStatusLineWithoutOverlap)
{
    cvars::r_height.SetInt(300);
    cvars::g_showFpsStats.SetInt(1);
    cvars::r_showStats.SetInt(1);
    cvars::r_showMemStats.SetInt(1);
    cvars::g_showGrassStats.SetInt(1);
    cvars::mem_showStats.SetInt(1);
    cvars::mem_showTexMemTags.SetInt(1);
    GetStatsFeed().particles.shown = true;
    DrawAt(60);
    const float top = StatsPagesTop();
    EXPECT_EQ(top, 30.0f);  // the status line's bottom at 300 pixels, and a gap
    const test::DrawnText* fps = Find("fps      : 60.0 ");
    ASSERT_NE(fps, nullptr);
    EXPECT_EQ(fps->x, 10.0f);
    EXPECT_EQ(fps->y, top);
    // Render Stats (25 lines) does not fit under the frame rate: a new column.
    const test::DrawnText* render = Find("^2Render Stats");
    ASSERT_NE(render, nullptr);
    EXPECT_GT(render->x, 10.0f);
    EXPECT_EQ(render->y, top);
    for (const char* heading : {"^2Render Memory", "^2Grass stats", "^2Particles Stats", "^2Stats"})
        EXPECT_NE(Find(heading), nullptr) << heading;
    const float charWidth = DebugText::CharWidth() > 0 ? DebugText::CharWidth() : 8.0f;
    struct Box {
        float x0, y0, x1, y1;
        std::string text;
    };
    std::vector<Box> boxes;
    for (const test::DrawnText& t : Texts()) {
        int shown = 0;
        for (size_t i = 0; i < t.text.size(); ++i) {
            if (t.text[i] == '^' && i + 1 < t.text.size() && std::isdigit(static_cast<unsigned char>(t.text[i + 1]))) {
                ++i;
                continue;
            }
            ++shown;
        }
        boxes.push_back({t.x, t.y, t.x + float(shown) * charWidth, t.y + 10.0f, t.text});
        EXPECT_GE(t.y, top) << t.text;
        EXPECT_LE(t.y + 10.0f, 300.0f) << t.text;
    }
    for (size_t a = 0; a < boxes.size(); ++a)
        for (size_t b = a + 1; b < boxes.size(); ++b) {
            const Box &p = boxes[a], &q = boxes[b];
            EXPECT_FALSE(p.x0 < q.x1 && q.x0 < p.x1 && p.y0 < q.y1 && q.y0 < p.y1)
                << "'" << p.text << "' and '" << q.text << "'";
        }
    // Each page lies on its dark backing.
    EXPECT_GE(Recorded(rend::kOpRect2D).size(), 8u);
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
    EXPECT_NE(Find("^2Textures Tag    texnum  num   mem(Kb)"), nullptr);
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
