// Fog blends: halfway values, the end, and a zero duration.
#include <gtest/gtest.h>

#include "entity/fog_blend.h"

namespace vk2::ai::test {
namespace {

TEST(FogBlend, BlendsThenEnds) {
    FogValues target{0xD8D8D8D8u, 100.0f, 500.0f, 3.0f, 0.0f};
    struct Case {
        float now, duration;
        uint32_t color;
        float start;
        bool running;
    };
    const Case cases[] = {
        {10.1f, 0.2f, 0x74747474u, 50.0f, true},   // halfway: 16 -> 216 gives 116
        {10.21f, 0.2f, 0xD8D8D8D8u, 100.0f, false},
        {10.0f, 0.0f, 0xD8D8D8D8u, 100.0f, false},  // no duration: the targets at once
    };
    for (const Case& c : cases) {
        FogBlend blend;
        blend.Start(FogValues{}, target, 10.0f);
        const FogValues v = blend.Step(c.now, c.duration);
        EXPECT_EQ(v.color, c.color) << c.now;
        EXPECT_NEAR(v.start, c.start, 1e-3f) << c.now;
        EXPECT_EQ(blend.Running(), c.running) << c.now;
    }
}

}  // namespace
}  // namespace vk2::ai::test
