// The debug drawing records on the GL device: a world line, a box's edges
// and a screen line show in their colours through the "misc\debug"
// instance, and records not drawn leave the frame alone.
#include <filesystem>
#include <fstream>

#include "core/files/file_server.h"
#include "render/commands/debug_draw.h"
#include "render/commands/debug_lines.h"
#include "render/commands/render_commands.h"
#include "render/gl_fixture.h"
#include "render/material/material_manager.h"
#include "render/queue/render_queue.h"
#include "render/render_fixture.h"
#include "support/gl_library.h"

namespace vk2::rend::test {
namespace {

constexpr unsigned kSize = 128;

class DebugLinesGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineServices();
        ::vk2::test::KeepGlLibraryLoaded();
        m_list = TestFolder() + "/datasources.txt";
        std::ofstream(m_list) << std::filesystem::canonical(VK2_FIXTURES_DIR "/../../data").string() << "\n";
        ASSERT_TRUE(FileServer::Init(m_list.c_str()));
        ASSERT_NO_FATAL_FAILURE(m_gl.Open("debug lines test", kSize));
        ASSERT_GE(InitMaterialManager(), 3);
        StartRenderer();
        ASSERT_TRUE(RenderQueueDebugInstance()) << "the bundled misc\\debug pattern";
        ASSERT_NO_FATAL_FAILURE(m_gl.CreateReadback(kSize));
        cvars::r_width.SetInt(int(kSize));
        cvars::r_height.SetInt(int(kSize));
    }
    void TearDown() override {
        m_gl.Close();
        FileServer::Shutdown();
        SetDeviceCapsLogFolder(nullptr);
        RemoveTestFolder();
    }
    // Whether any pixel within one of (x, y) has the colour.
    bool Near(unsigned x, unsigned y, uint32_t colour) {
        for (unsigned dy = y - 1; dy <= y + 1; ++dy)
            for (unsigned dx = x - 1; dx <= x + 1; ++dx)
                if (m_gl.Pixel(dx, dy) == colour) return true;
        return false;
    }
    std::string m_list;
    test::GlWindowDevice m_gl;
    LogCapture m_log;
};

TEST_F(DebugLinesGlTest, LinesBoxesAndScreenLinesShowInTheirColours) {
    // Identity view and projection: world points are clip points.
    CmdClear(1, 0xFF000000u);
    CmdPushProjMatrix(Matrix44{});
    CmdPushViewMatrix(Matrix44{});
    DebugDrawLine(Vec3{-0.9f, 0.5f, 0.5f}, Vec3{0.9f, 0.5f, 0.5f}, 0xFFFF0000u);
    DebugDrawBox(DebugBox{Vec3{-0.5f, -0.75f, 0.1f}, Vec3{0.5f, 0.25f, 0.2f}}, Matrix44{}, 0xFF00FF00u);
    CmdPopViewMatrix();
    CmdPopProjMatrix();
    DrawLine2D(Vec2(10, 120), Vec2(118, 120), 0xFF0000FFu);
    ASSERT_NO_FATAL_FAILURE(RunGlFrame(true));
    // y = 0.5 is row 32; the box's sides at x = 32 and 96.
    EXPECT_TRUE(Near(64, 32, 0xFF0000u)) << std::hex << m_gl.Pixel(64, 32);
    EXPECT_TRUE(Near(32, 80, 0x00FF00u)) << std::hex << m_gl.Pixel(32, 80);
    EXPECT_TRUE(Near(96, 80, 0x00FF00u)) << std::hex << m_gl.Pixel(96, 80);
    EXPECT_TRUE(Near(64, 120, 0x0000FFu)) << std::hex << m_gl.Pixel(64, 120);
    EXPECT_EQ(m_gl.Pixel(64, 64), 0u);
    EXPECT_TRUE(m_log.Errors().empty());

    // The next frame records nothing: the lines are gone.
    CmdClear(1, 0xFF000000u);
    ASSERT_NO_FATAL_FAILURE(RunGlFrame(true));
    EXPECT_EQ(m_gl.Pixel(64, 32), 0u);
}

TEST(DebugLines, RecordsBecomeLines) {
    // A sphere is three circles, axes three coloured lines, a point a cross.
    std::vector<DebugVertex> out;
    bool screen = true;
    const Float4 sphere{{1, 2, 3, 0.5f}};
    RenderCommand c{kOpDebugSphere, 0, 0xFFFFFFFFu, 0, 0};
    ASSERT_TRUE(AppendDebugRecordLines(c, &sphere, 1, nullptr, 0, out, screen));
    EXPECT_FALSE(screen);
    EXPECT_EQ(out.size(), 3u * 16u * 2u);
    out.clear();
    Float4 axes[4] = {{{2, 0, 0, 0}}, {{0, 3, 0, 0}}, {{0, 0, 4, 0}}, {{1, 1, 1, 1}}};
    ASSERT_TRUE(AppendDebugRecordLines(RenderCommand{kOpDebugAxes, 0, 0, 0, 0}, axes, 4, nullptr, 0, out, screen));
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0].colour, 0xFFFF0000u);
    EXPECT_EQ(out[1].x, 3.0f);
    EXPECT_EQ(out[3].colour, 0xFF00FF00u);
    EXPECT_EQ(out[5].colour, 0xFF0000FFu);
    EXPECT_EQ(out[5].z, 5.0f);
    out.clear();
    const Float4 point{{0, 0, 0, 2}};
    ASSERT_TRUE(AppendDebugRecordLines(RenderCommand{kOpDebugPoint, 0, 0xFF123456u, 0, 0}, &point, 1, nullptr, 0, out,
                                       screen));
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0].x, -2.0f);
    // A record pointing past the pool draws nothing.
    out.clear();
    EXPECT_FALSE(AppendDebugRecordLines(RenderCommand{kOpDebugSphere, 0, 0, 5, 0}, &sphere, 1, nullptr, 0, out, screen));
    const DebugVertex strip[3] = {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}};
    EXPECT_TRUE(AppendDebugRecordLines(RenderCommand{kOpPolyline2D, 0, 0, 3, 0xFF00FF00u}, nullptr, 0, strip, 3, out,
                                       screen));
    EXPECT_TRUE(screen);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[3].colour, 0xFF00FF00u);
    out.clear();
    EXPECT_FALSE(AppendDebugRecordLines(RenderCommand{kOpPolyline2D, 0, 2, 3, 0}, nullptr, 0, strip, 3, out, screen));
}

}  // namespace
}  // namespace vk2::rend::test
