// The window shrunk to a pixel in the running game (OpenGL, off-screen):
// the mode takes the smallest size the settings allow and the frames keep
// coming, with every pixel of the back buffer drawn.
#include <cstdio>
#include <cstring>
#include <sstream>

#include "core/console/cvar_table.h"
#include "game/main_window.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "render/device/render_device.h"

namespace vk2::game_test {
namespace {

std::string g_framesPath;
int g_frames = 0;

// Each frame: its number and the back buffer's size.
void OnFrame(const char* kind)
{
    if (std::strcmp(kind, "frame") != 0)
        return;
    ++g_frames;
    if (std::FILE* f = std::fopen(g_framesPath.c_str(), "a")) {
        const plat::GpuPresentParams& p = rend::DevicePresentParams();
        std::fprintf(f, "%d %u %u\n", g_frames, p.backBufferWidth, p.backBufferHeight);
        std::fclose(f);
    }
}

class WindowExtremesTest : public GameRunTest {};

TEST_F(WindowExtremesTest, AOnePixelWindowKeepsTheFramesComing)
{
    g_framesPath = (root / "frames.txt").string();
    ChildResult r = Run("-multiCopies -ds \"" + Sources() + "\" -concmd \"wait 8; quit\"", [] {
        GetShellObservers().framePresented = OnFrame;
        // Once the game is up, the window becomes a pixel.
        GetShellObservers().startupStep = [](const char* step) {
            if (std::strcmp(step, "ready") == 0)
                GetMessageBus()->Send(BusMessage{kMsgWindowSize, 1, 1});
        };
    });
    ASSERT_EQ(r.exitCode, 0) << OutputTail(r);
    std::istringstream in(ReadFile(root / "frames.txt"));
    int n = 0;
    unsigned w = 0, h = 0, lastW = 0, lastH = 0;
    int frames = 0;
    while (in >> n >> w >> h) {
        ++frames;
        lastW = w;
        lastH = h;
    }
    EXPECT_GE(frames, 4);
    EXPECT_EQ(lastW, 128u);
    EXPECT_EQ(lastH, 128u);
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
    EXPECT_EQ(log.find("Switch fail"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
