// The console's drawing on the recording GPU backend with a font source of
// the test's own (8 pixels wide and high): the bottom edge, the typed part
// and a cycled suggestion of the edit line, and the scroll-back row.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "app/console/console.h"
#include "app/debug_text/debug_text.h"
#include "app/debug_text/quad2d_buffer.h"
#include "core/console/cvar_table.h"
#include "platform/gpu/recording_device.h"
#include "render/commands/render_commands.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "test_support.h"

namespace vk2 {
namespace {

namespace fs = std::filesystem;

// Offers one font, number 0, and only for a height of exactly 8. Every character cell is 8 by 8,
// so the expected positions in the tests are plain multiples of 8.
class EightPixelFont : public DebugFontSource {
public:
    int CreateFont(const char*, int, float height) override { return height == 8.0f ? 0 : -1; }
    bool GetMetrics(int font, float* height, float* width) override
    {
        if (font != 0)
            return false;
        *height = 8.0f;
        *width = 8.0f;
        return true;
    }
    // Spaces and control characters have no glyph, so they should leave no quad and the tests
    // count visible characters.
    bool GetGlyph(int, unsigned char c, DebugGlyph* out) override
    {
        if (c < 33)
            return false;
        *out = DebugGlyph{0.0f, 6.0f, 2.0f, 0, 0, 0.1f, 0.1f};
        return true;
    }
    rend::Texture* GetTexture(int) override { return nullptr; }
};

// The first vertex of a drawn quad, taken as its left top corner, and that vertex's colour.
struct Quad {
    float left, top;
    uint32_t colour;
};

// Brings up a device on the recording backend, then the debug text with the test font, then a
// console opened to 0.4 of a 1024 by 768 screen.
class ConsoleDrawTest : public test::InputFixture {
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        if (!GetLogger())
            CreateLogger();
        cvars::r_msaa.SetInt(0);
        cvars::r_fullscreen.SetInt(0);
        rend::SetDeviceCapsLogFolder(fs::temp_directory_path().c_str());
        // Has to be set before the device is created, or CreateDevice would not use the recording
        // backend.
        rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
        ASSERT_TRUE(rend::InitDeviceGlobals());
        ASSERT_TRUE(rend::CreateDevice(64, 64, false));
        ASSERT_TRUE(DebugText::CreateBuffers());
        cvars::r_width.SetInt(1024);
        cvars::r_height.SetInt(768);
        // The font source goes in before DebugText::Init and before the console's Init; a console
        // that starts without a font measures its characters as one pixel.
        SetDebugFontSource(&font_);
        DebugText::Init();
        history_ = fs::temp_directory_path() / ("ConsoleDrawTest_" + std::to_string(getpid()) + ".txt");
        console_ = std::make_unique<Console>();
        console_->SetHistoryPath(history_.c_str());
        console_->ClearHistory();
        console_->Init(1024, 768);
        cvars::con_screenSize.SetString("0.4");
        console_->SetScreenSize(0.4f);
        console_->Show(true);
        // One second is ample: the console opens by 3 screen heights per second, so it reaches 0.4
        // well before that.
        console_->Slide(1.0f);
    }
    // Takes things down in reverse order of SetUp, so the console goes while the debug text and
    // device it draws with still exist.
    void TearDown() override
    {
        console_.reset();
        fs::remove(history_);
        DebugText::Shutdown();
        SetDebugFontSource(nullptr);
        DebugText::DestroyBuffers();
        rend::DestroyDevice();
        rend::SetGpuSystemFactory(nullptr);
        InputFixture::TearDown();
    }
    std::vector<Quad> DrawnQuads()
    {
        // Empties the buffer first, so what is read back comes from this one Draw.
        GetQuad2DBuffer().count = GetQuad2DBuffer().submitted = 0;
        console_->Draw();
        std::vector<Quad> quads;
        const Quad2DVertex* v = GetQuad2DBuffer().vertices;
        // Four vertices make a quad, so stepping by 4 visits the first vertex of each.
        for (uint32_t i = 0; i < GetQuad2DBuffer().count; i += 4)
            quads.push_back({v[i].x, v[i].y, v[i].colour});
        return quads;
    }
    void Type(const char* text)
    {
        for (const char* p = text; *p; ++p)
            console_->OnInputEvent(BusMessage{kMsgConsoleChar, *p, 0});
    }
    EightPixelFont font_;
    fs::path history_;
    std::unique_ptr<Console> console_;
};

TEST_F(ConsoleDrawTest, TheBottomEdgeSpansTheScreenAboveRow307)
{
    // The recording already holds commands from earlier, so the search starts at the present
    // count.
    uint32_t before = rend::RecordingCommandCount();
    console_->Draw();
    // 0.4 x 768 = 307.2, cut to whole pixels.
    EXPECT_EQ(console_->ConsoleHeight(), 307);
    bool found = false;
    for (uint32_t i = before; i < rend::RecordingCommandCount(); ++i) {
        const rend::RenderCommand& c = rend::RecordingCommands()[i];
        if (c.opcode != rend::kOpTwoColourRect2D)
            continue;
        // Tries the command's four words in turn as an index into the recorded float vectors.
        // Words beyond the count are something else and are skipped; a match is decided by the
        // values found.
        for (rend::CommandWord w : {c.a, c.b, c.c, c.d}) {
            if (w >= rend::RecordingFloat4Count())
                continue;
            const float* r = rend::RecordingFloat4(uint32_t(w))->v;
            // Left 0, top 305, width 1024, height 2: the edge covers rows 305 and 306.
            if (r[0] == 0.0f && r[1] == 305.0f && r[2] == 1024.0f && r[3] == 2.0f)
                found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(ConsoleDrawTest, TheTypedPartIsWhiteAndTheSuggestionGreen)
{
    Type("/co");
    // Tab extends "/co" to the shared prefix "con_" and proposes the first name, so the edit line
    // has a typed and a suggested part.
    console_->OnInputEvent(BusMessage{kMsgKeyDown, 9, 0});
    ASSERT_STREQ(console_->EditLine(), "/con_drawNotify");
    // Two 8 pixel rows above the bottom: 291, plus the half pixel that the quads are shifted by.
    // Halves are exact in a float, so comparing with != works.
    float editTop = std::floor(307.0f - 16.0f) + 0.5f;
    std::vector<float> white, green;
    for (const Quad& q : DrawnQuads()) {
        if (q.top != editTop)
            continue;
        if (q.colour == 0xFFFFFFFFu)
            white.push_back(q.left);
        else if (q.colour == 0xFF00FF00u)
            green.push_back(q.left);
    }
    // "/con_" from x = 8, "drawNotify" from (4 + 2) x 8.
    ASSERT_EQ(white.size(), 5u);
    // Five characters at 8, 16 and so on, with the same half pixel shift across.
    EXPECT_FLOAT_EQ(white.front(), 8.5f);
    ASSERT_EQ(green.size(), 10u);
    EXPECT_FLOAT_EQ(green.front(), 48.5f);
}

TEST_F(ConsoleDrawTest, ScrolledBackARedRowOfCaretsEveryFourthColumn)
{
    // 307 - 24 + 4 = 287, so the row is looked for at 287.5.
    float rowTop = std::floor(307.0f - 24.0f + 4.0f) + 0.5f;
    auto carets = [&] {
        std::vector<float> lefts;
        for (const Quad& q : DrawnQuads())
            if (q.top == rowTop && q.colour == 0xFFFF0000u)
                lefts.push_back(q.left);
        return lefts;
    };
    EXPECT_TRUE(carets().empty()) << "no row while the newest line shows";
    console_->ScrollUp(3);
    std::vector<float> row = carets();
    // The width is 1024 / 8 - 2 = 126 columns.
    ASSERT_EQ(row.size(), 32u);  // columns 0, 4, ... 124 of 126
    for (size_t i = 0; i < row.size(); ++i)
        EXPECT_FLOAT_EQ(row[i], 8.5f + float(i) * 32.0f);
}

}  // namespace
}  // namespace vk2
