// The start's choice of a full-screen mode from the adapter's modes.
#include <gtest/gtest.h>

#include "game/app_main.h"
#include "render/device/render_device.h"

namespace vk2 {
namespace {

TEST(DisplayModes, TheChoiceFollowsTheDesktopAndTheQuality)
{
    rend::DisplayModeList modes;
    const uint32_t sizes[][2] = {{1024, 768}, {1280, 720}, {1280, 1024}, {1600, 900}, {1920, 1080}, {2560, 1440}};
    // The count grows as each size is stored, so the list ends with six modes, all with 60 as the
    // third value.
    for (const auto& s : sizes)
        modes.modes[modes.count++] = {s[0], s[1], 60};
    struct Case {
        int desktopWidth, desktopHeight;
        unsigned quality;
        int width, height;
    };
    // Each row is a desktop size, a quality and the expected mode. At quality 3 a 1920x1080
    // desktop gets its own size, but a 2560x1440 one gets 1920x1080 although its own size is
    // listed. Quality 0 gives the same 1280x720 as quality 1.
    const Case cases[] = {
        {1920, 1080, 1, 1280, 720},  {1920, 1080, 2, 1280, 720}, {1920, 1080, 3, 1920, 1080},
        {2560, 1440, 3, 1920, 1080}, {1280, 1024, 1, 1024, 768}, {1920, 1080, 0, 1280, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.desktopWidth << "x" << c.desktopHeight << " q" << c.quality);
        int w = 0, h = 0;
        ChooseDisplayModeFrom(modes, c.desktopWidth, c.desktopHeight, c.quality, &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

}  // namespace
}  // namespace vk2
