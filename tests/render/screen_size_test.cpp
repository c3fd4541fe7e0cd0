// Screen sizes the device cannot make targets for: the largest size it can
// of the same shape instead, with one warning line.
#include <string>
#include <vector>

#include "render/render_fixture.h"
#include "support/log_capture.h"

namespace vk2::rend::test {
namespace {

using vk2::test::LogCapture;

// Bytes a pixel of the screen-sized targets takes with that many samples.
double PerPixel(uint32_t samples) { return 12.0 * samples + 20.0; }

TEST(FitScreenTargetSize, KeepsWhatFitsAndShrinksTheRestKeepingItsShape) {
    struct Case {
        unsigned width, height;
        uint32_t side;
        uint64_t memory;
        uint32_t samples;
        bool shrinks;
    } cases[] = {
        {1024, 768, 16384, 0, 4, false},
        {128, 128, 16384, 0, 16, false},
        {16384, 16384, 16384, 0, 4, true},    // the budget
        {16384, 8192, 8192, 0, 1, true},      // the largest side
        {2560, 1440, 16384, 64u << 20, 1, true},  // the device's memory
        {1920, 1080, 16384, 64u << 20, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        plat::GpuCaps caps;
        caps.maxTextureWidth = caps.maxTextureHeight = 16384;
        caps.maxRenderTargetSize = c.side;
        caps.renderTargetMemory = c.memory;
        unsigned w = c.width, h = c.height;
        EXPECT_EQ(FitScreenTargetSize(&w, &h, caps, c.samples), c.shrinks);
        if (!c.shrinks) {
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
            continue;
        }
        EXPECT_LE(w, c.side);
        EXPECT_LE(h, c.side);
        const uint64_t budget = c.memory ? std::min<uint64_t>(c.memory, kScreenTargetBudget) : kScreenTargetBudget;
        EXPECT_LE(double(w) * h * PerPixel(c.samples), double(budget));
        // The largest: one more pixel a side would not fit, the shape stays.
        EXPECT_TRUE(w + 1 > c.side || h + 1 > c.side || double(w + 1) * (h + 1) * PerPixel(c.samples) > double(budget));
        EXPECT_NEAR(double(w) / h, double(c.width) / c.height, 0.01);
    }
}

using ScreenSizeTest = RecordingDeviceFixture;

TEST_F(ScreenSizeTest, AWindowOfTheVariablesLargestSizeFallsBackWithOneLine) {
    LogCapture log;
    ASSERT_TRUE(SetVideoMode(16384, 16384, false));
    const unsigned w = unsigned(cvars::r_width.GetInt()), h = unsigned(cvars::r_height.GetInt());
    EXPECT_LT(w, 16384u);
    EXPECT_EQ(w, h);
    // The settings the device took (its features may lower the samples asked).
    EXPECT_LE(double(w) * h * PerPixel(std::max(DeviceSampleCount(), 1u)), double(kScreenTargetBudget))
        << w << "x" << h;
    EXPECT_EQ(DevicePresentParams().backBufferWidth, w);
    EXPECT_EQ(DevicePresentParams().backBufferHeight, h);
    std::vector<std::string> warnings = log.Lines(LogLevel::WARNING);
    ASSERT_EQ(warnings.size(), 1u) << (warnings.empty() ? "" : warnings[0]);
    EXPECT_NE(warnings[0].find("16384x16384"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(std::to_string(w) + "x" + std::to_string(h)), std::string::npos) << warnings[0];
    // The scene surfaces were made at the size that fits.
    EXPECT_NE(SceneColourSurface(), plat::kNoGpuHandle);
    EXPECT_NE(SceneDepthSurface(), plat::kNoGpuHandle);
}

TEST_F(ScreenSizeTest, AOnePixelWindowTakesTheSmallestSizeWithoutALine) {
    LogCapture log;
    ASSERT_TRUE(SetVideoMode(1, 1, false));
    EXPECT_EQ(cvars::r_width.GetInt(), 128);
    EXPECT_EQ(cvars::r_height.GetInt(), 128);
    EXPECT_EQ(DevicePresentParams().backBufferWidth, 128u);
    EXPECT_TRUE(log.Lines(LogLevel::WARNING).empty());
    EXPECT_NE(SceneColourSurface(), plat::kNoGpuHandle);
}

}  // namespace
}  // namespace vk2::rend::test
