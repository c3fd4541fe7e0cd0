// Debug text on the recording GPU backend with a font source of the test's
// own: colour codes, blanks, glyph quads, the flush, the quad limit, cell
// colours, the projection after a reset and a font that is not there.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/debug_text/debug_text.h"
#include "app/debug_text/quad2d_buffer.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "platform/gpu/recording_device.h"
#include "render/commands/render_commands.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"

namespace vk2 {
namespace {

// Every printable byte has a glyph: A = -1.5, B = 5, C = 2, and a texture
// rectangle from the byte's code.
class FakeFonts : public DebugFontSource {
public:
    // Hands out 3, 4 and 5 for heights 8, 16 and 6. A wrong face, code page or height gives -1, so
    // the handles checked later also prove what was asked for.
    int CreateFont(const char* face, int codePage, float height) override
    {
        if (std::string(face) != DebugText::kFontFace || codePage != 1251)
            return -1;
        return height == 8.0f ? 3 : height == 16.0f ? 4 : height == 6.0f ? 5 : -1;
    }
    // An unknown handle returns false and leaves the outputs unwritten; the test that selects font
    // 42 relies on this.
    bool GetMetrics(int font, float* height, float* width) override
    {
        if (font < 3 || font > 5)
            return false;
        *height = font == 4 ? 16.0f : 8.0f;
        *width = 8.0f;
        return true;
    }
    // Codes below 33, the space among them, have no glyph. A, B and C add up to 5.5, unlike the
    // cell width of 8, so the tests can tell which of the two moves the pen.
    bool GetGlyph(int, unsigned char c, DebugGlyph* out) override
    {
        if (c < 33)
            return false;
        *out = DebugGlyph{-1.5f, 5.0f, 2.0f, c / 256.0f, 0.25f, (c + 1) / 256.0f, 0.5f};
        return true;
    }
    rend::Texture* GetTexture(int) override { return nullptr; }
};

class DebugTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These registrations and services outlast a single test, so each is created only when it
        // is not there yet.
        if (!AreStaticCVarsRegistered())
            RegisterStaticCVars();
        if (!GetLogger())
            CreateLogger();
        if (!GetMessageBus())
            CreateMessageBus();
        cvars::r_msaa.SetInt(0);
        cvars::r_fullscreen.SetInt(0);
        rend::SetDeviceCapsLogFolder(std::filesystem::temp_directory_path().c_str());
        // The factory has to be in place before the device is created, or the device would not be
        // built on the recording backend.
        rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
        ASSERT_TRUE(rend::InitDeviceGlobals());
        ASSERT_TRUE(rend::CreateDevice(64, 64, false));
        ASSERT_TRUE(DebugText::CreateBuffers());
        // The size variables differ from the 64 by 64 device on purpose: the projection is
        // expected to follow the variables.
        cvars::r_width.SetInt(1024);
        cvars::r_height.SetInt(768);
        // Init asks the source for its fonts, so the source must be set first.
        SetDebugFontSource(&fonts_);
        DebugText::Init();
        DebugText::TextColour() = 0xFF123456u;
    }
    void TearDown() override
    {
        DebugText::Shutdown();
        // The source is a member of this fixture, so the global pointer is cleared before the
        // object goes away.
        SetDebugFontSource(nullptr);
        DebugText::DestroyBuffers();
        rend::DestroyDevice();
        rend::SetGpuSystemFactory(nullptr);
    }
    static const Quad2DVertex* Quads() { return GetQuad2DBuffer().vertices; }
    static uint32_t Count() { return GetQuad2DBuffer().count; }
    FakeFonts fonts_;
};

TEST_F(DebugTextTest, FontsAndMetrics)
{
    EXPECT_EQ(DebugText::Font8(), 3);
    EXPECT_EQ(DebugText::Font16(), 4);
    EXPECT_EQ(DebugText::Font6(), 5);
    EXPECT_EQ(DebugText::CurrentFont(), 3);
    EXPECT_FLOAT_EQ(DebugText::LineHeight(), 8.0f);
    EXPECT_FLOAT_EQ(DebugText::CharWidth(), 8.0f);
    DebugText::SetFont(42);  // unknown: no font current, nothing drawn
    EXPECT_EQ(DebugText::CurrentFont(), -1);
    DebugText::Printf(0, 0, "abc");
    EXPECT_EQ(Count(), 0u);
}

TEST_F(DebugTextTest, ColourCodesBlanksAndGlyphQuads)
{
    DebugText::Printf(10.25f, 20.75f, "a^1b^9c");
    // ^1 is a colour code and draws nothing, but ^9 is not one and comes out as two characters.
    // That leaves a, b, ^, 9 and c, with four vertices each.
    ASSERT_EQ(Count(), 5u * 4u);
    const uint32_t expected[5] = {0xFF123456u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};
    const char chars[5] = {'a', 'b', '^', '9', 'c'};
    for (int q = 0; q < 5; ++q) {
        const Quad2DVertex* v = Quads() + q * 4;
        EXPECT_EQ(v[0].colour, expected[q]) << q;
        // Texture coordinates are stored as integers scaled by 2048: 'a' is 97, and 97 / 256 *
        // 2048 is 776.
        EXPECT_EQ(v[0].u, int16_t(chars[q] / 256.0f * 2048.0f)) << q;
    }
    // The pen moves 8 per character, codes take no room.
    const Quad2DVertex* a = Quads();
    // The left edge is snapped to a half pixel: 10.25 - 1.5 is 8.75, its floor is 8, and the
    // result is 8.5.
    EXPECT_FLOAT_EQ(a[0].x, std::floor(10.25f - 1.5f) + 0.5f);
    EXPECT_FLOAT_EQ(a[1].x, a[0].x + 5.0f + 0.0f + 2.0f);
    EXPECT_FLOAT_EQ(a[0].y, 20.5f);
    EXPECT_FLOAT_EQ(a[2].y, 28.5f);
    EXPECT_EQ(a[0].v, 512);
    EXPECT_EQ(a[2].v, 1024);
    // The second glyph starts from 10.25 + 8 = 18.25 and snaps to 16.5; the colour code between
    // the two letters did not move the pen.
    EXPECT_FLOAT_EQ(Quads()[4].x, std::floor(18.25f - 1.5f) + 0.5f);

    uint32_t before = Count();
    DebugText::Printf(0, 0, "        ");
    EXPECT_EQ(Count(), before);
    DebugText::PrintfRaw(0, 0, "^1x");
    // The raw form reads no colour codes, so ^, 1 and x are three quads, or 12 vertices.
    EXPECT_EQ(Count(), before + 12);
}

TEST_F(DebugTextTest, FlushDrawsThenPops)
{
    uint32_t before = rend::RecordingCommandCount();
    DebugText::Flush();
    ASSERT_EQ(rend::RecordingCommandCount(), before + 1);
    EXPECT_EQ(rend::RecordingCommands()[before].opcode, 9u);
    EXPECT_EQ(rend::RecordingCommands()[before].a, 0u);
}

TEST_F(DebugTextTest, CellsAndTheQuadLimit)
{
    // The low byte of a cell is the character and the high byte its colour index. The middle cell
    // is a space, so only two quads come out.
    const uint16_t cells[3] = {uint16_t('x' | 2 << 8), 0x0720, uint16_t('y' | 1 << 8)};
    DebugText::DrawCells(cells, 0, 0, 3, 127);
    ASSERT_EQ(Count(), 8u);
    // The last argument is the alpha: 127 becomes 0x7F in front of the green of index 2 and the
    // red of index 1.
    EXPECT_EQ(Quads()[0].colour, 0x7F00FF00u);
    EXPECT_EQ(Quads()[4].colour, 0x7FFF0000u);

    // These glyphs would need 32768 vertices on top of the 8 already queued; the surplus is
    // dropped and the count stops exactly at the limit.
    std::string line(8192, 'z');
    DebugText::DrawText(0, 0, line.c_str(), int(line.size()), false);
    EXPECT_EQ(Count(), Quad2DBuffer::kMaxVertices);
}

TEST_F(DebugTextTest, ProjectionFollowsTheReset)
{
    EXPECT_FLOAT_EQ(DebugText::Projection()[0], 2.0f / 1024.0f);
    cvars::r_width.SetInt(800);
    cvars::r_height.SetInt(600);
    GetMessageBus()->Send(BusMessage{107, 0, 0});
    EXPECT_FLOAT_EQ(DebugText::Projection()[0], 2.0f / 800.0f);
    // The vertical scale is negative because text coordinates grow downwards while clip space
    // grows upwards.
    EXPECT_FLOAT_EQ(DebugText::Projection()[1], -2.0f / 600.0f);
    EXPECT_FLOAT_EQ(DebugText::Projection()[2], 0.0f);
    cvars::r_width.SetInt(1024);
    cvars::r_height.SetInt(768);
}

}  // namespace
}  // namespace vk2
