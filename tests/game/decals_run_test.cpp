// The decal system in the running game: the bundled descriptions (two
// marks, four tyre tracks and the action game's eleven bullet holes, blood
// and scorch marks) load at start-up and a short run with a level logs no
// decal error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "game/game_run.h"

namespace vk2::game_test {
namespace {

class DecalsRunTest : public GameRunTest {};

TEST_F(DecalsRunTest, TheBundledDescriptionsLoadWithoutDecalErrors)
{
    UseBundledSettings(320, 240);
    const ChildResult r = Run("-multiCopies -logFull -skiplogos -ds \"" + Sources() + "\" -concmd \"wait 150; quit\"");
    ASSERT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_NE(log.find("DecalsSystem: 21 decal descriptions"), std::string::npos) << log;
    for (const std::string& line : Lines(log)) {
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (lower.find("[error]") != std::string::npos) {
            EXPECT_EQ(lower.find("decal"), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace vk2::game_test
