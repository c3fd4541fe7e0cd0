// The frame commands one think's window of a sequence fires, with offsets.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entity/frame_command_window.h"

namespace vk2::ai::test {
namespace {

TEST(FrameCommandWindow, WhichCommandsFireAndTheirOffsets) {
    std::vector<rend::FrameCommand> commands(5);
    const float times[] = {0.0f, 0.05f, 0.2f, 0.5f, 0.95f};
    for (size_t i = 0; i < commands.size(); ++i) {
        commands[i].position = times[i];
        commands[i].command = static_cast<uint32_t>(i);
    }
    struct Fired {
        uint32_t command;
        float offset;
    };
    struct Case {
        float from, to;
        std::vector<Fired> fired;
    };
    // Length 2 s at speed 1 (0.5 for the last case).
    const Case cases[] = {
        {0.2f, 0.5f, {{2, 0.6f}}},                  // the start fires, the end waits
        {0.9f, 0.1f, {{0, 0.2f}, {1, 0.1f}, {4, 0.3f}}},  // wrapped
        {0.3f, 0.3f, {}},
        {0.0f, 0.1f, {{0, 0.2f}, {1, 0.1f}}},       // a command at 0 in a cycle's first think
        {0.01f, 0.1f, {{1, 0.1f}}},                 // a random start above 0 skips it
    };
    for (const Case& c : cases) {
        std::vector<Fired> got;
        ForEachFrameCommandInWindow(commands, c.from, c.to, 2.0f, 1.0f,
                                    [&](const rend::FrameCommand& cmd, float offset) {
                                        got.push_back({cmd.command, offset});
                                    });
        ASSERT_EQ(got.size(), c.fired.size()) << c.from << " " << c.to;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].command, c.fired[i].command);
            EXPECT_NEAR(got[i].offset, c.fired[i].offset, 1e-5f);
        }
    }
    float offset = -1;
    ForEachFrameCommandInWindow(commands, 0.4f, 0.6f, 2.0f, 0.5f,
                                [&](const rend::FrameCommand&, float o) { offset = o; });
    EXPECT_NEAR(offset, 0.4f, 1e-5f);  // (0.6 - 0.5) x 2 / 0.5
}

}  // namespace
}  // namespace vk2::ai::test
