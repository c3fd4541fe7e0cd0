#include "platform/os/clipboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace vk2::plat {
namespace {

TEST(Clipboard, UnavailableBeforeVideoStarts) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "video already running";
    std::string text;
    bool has = true;
    EXPECT_FALSE(GetClipboardText(text, has));
    EXPECT_FALSE(has);
    EXPECT_FALSE(SetClipboardText("x"));
}

TEST(Clipboard, SdlRoundTrip) {
    // The test starts SDL's video itself; the engine's window does this in the game.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    ASSERT_TRUE(SetClipboardText("round trip \xc3\xa9"));
    std::string text;
    bool has = false;
    ASSERT_TRUE(GetClipboardText(text, has));
    EXPECT_TRUE(has);
    EXPECT_EQ(text, "round trip \xc3\xa9");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace vk2::plat
