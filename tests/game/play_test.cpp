// Whole runs on OpenGL (llvmpipe, off-screen): the presented frames read
// back, the loading icon's squares, the window's close and Escape ending
// the run, the window-size message, the resolution check and the disc
// read error.
#include <cstring>
#include <thread>

#include "core/console/cvar_table.h"
#include "game/loading.h"
#include "game/main_window.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "platform/input/virtual_keys.h"
#include "render/device/render_device.h"
#include "render/queue/render_queue.h"

namespace vk2::game_test {
namespace {

std::string g_framesPath;
bool g_pushClose = false;
bool g_pushEscape = false;
int g_framesSeen = 0;

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int lit = 0;
    uint32_t centre = 0;  // the pixel at the screen's centre (RGB)
};

// Reads the back buffer and returns the box of its lit pixels.
Box ReadBack()
{
    Box box;
    plat::GpuDevice* device = rend::GetDevice();
    uint32_t w = uint32_t(cvars::r_width.GetInt()), h = uint32_t(cvars::r_height.GetInt());
    plat::GpuHandle surface = plat::kNoGpuHandle;
    if (device->CreateOffscreenPlainSurface(w, h, plat::FMT_X8R8G8B8, plat::POOL_SYSTEMMEM, &surface) != plat::GPU_OK)
        return box;
    if (device->GetRenderTargetData(rend::BackBufferSurface(), surface) == plat::GPU_OK) {
        plat::GpuLockedRect lr;
        if (device->LockRect(surface, 0, 0, nullptr, plat::LOCK_READONLY, &lr) == plat::GPU_OK) {
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    uint32_t p;
                    std::memcpy(&p, static_cast<uint8_t*>(lr.bits) + y * uint32_t(lr.pitch) + x * 4, 4);
                    if (x == w / 2 && y == h / 2)
                        box.centre = p & 0xFFFFFFu;
                    if ((p & 0xFFFFFFu) == 0)
                        continue;
                    ++box.lit;
                    box.left = std::min(box.left, int(x));
                    box.right = std::max(box.right, int(x));
                    box.top = std::min(box.top, int(y));
                    box.bottom = std::max(box.bottom, int(y));
                }
            device->UnlockRect(surface, 0, 0);
        }
    }
    device->Release(surface);
    return box;
}

void OnFrame(const char* kind)
{
    Box box = ReadBack();
    if (std::FILE* f = std::fopen(g_framesPath.c_str(), "a")) {
        std::fprintf(f, "%s %d %d %d %d %d %06x\n", kind, box.lit, box.left, box.top, box.right, box.bottom,
                     box.centre);
        std::fclose(f);
    }
    if (std::strcmp(kind, "frame") == 0 && ++g_framesSeen == 3 && GetMainWindow()) {
        if (g_pushClose)
            plat::PushCloseRequest(GetMainWindow()->Native());
        if (g_pushEscape) {
            plat::PushKeyEvent(GetMainWindow()->Native(), plat::kVkEscape, true);
            plat::PushKeyEvent(GetMainWindow()->Native(), plat::kVkEscape, false);
        }
    }
}

// The scene's depth pass begins by clearing the scene colour target to
// this colour (the scene's own pass callback is not there yet).
constexpr uint32_t kSceneColour = 0x3366CCu;
constexpr int kDepthPass = 3;

bool ClearSceneTarget(int, int, int, bool begin, int, void*)
{
    if (begin)
        rend::DeviceClear(0xFF000000u | kSceneColour, 1);
    return true;
}

class PlayTest : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        g_framesPath = (root / "frames.txt").string();
    }
    std::vector<std::string> Frames() const
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(root / "frames.txt"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    ChildResult Play(const std::string& extra, void (*prepare)())
    {
        return Run("-multiCopies -ds \"" + Sources() + "\" " + extra, [prepare] {
            GetShellObservers().framePresented = OnFrame;
            if (prepare)
                prepare();
        });
    }
};

TEST_F(PlayTest, FramesGoFromBlackToTheLoadingIconToTheLoop)
{
    ChildResult r = Play("-concmd \"wait 5; quit\"", nullptr);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> frames = Frames();
    ASSERT_GE(frames.size(), 3u) << ReadFile(root / "frames.txt");
    EXPECT_EQ(frames[0], "black 0 1073741824 1073741824 -1 -1 000000");
    ASSERT_EQ(frames[1].rfind("loading ", 0), 0u) << frames[1];
    int lit, left, top, right, bottom;
    ASSERT_EQ(std::sscanf(frames[1].c_str(), "loading %d %d %d %d %d", &lit, &left, &top, &right, &bottom), 5);
    // The bundled texture through the "misc\ui" material: a ring on the
    // still square and a tail on the turning one, both of half size
    // 320 x 0.025 = 8 about (240, 175). The ring spans most of its square;
    // the turned square reaches at most 8 x sqrt(2) from the centre.
    EXPECT_NEAR((left + right) / 2.0, 240.0, 2.0) << frames[1];
    EXPECT_NEAR((top + bottom) / 2.0, 175.0, 2.0) << frames[1];
    EXPECT_GE(left, 240 - 12) << frames[1];
    EXPECT_LE(right, 240 + 12) << frames[1];
    EXPECT_GE(top, 175 - 12) << frames[1];
    EXPECT_LE(bottom, 175 + 12) << frames[1];
    EXPECT_GE(right - left + 1, 12) << frames[1];
    EXPECT_GE(lit, 40) << frames[1];
    bool sawLoop = false;
    for (size_t i = 2; i < frames.size(); ++i)
        if (frames[i].rfind("frame ", 0) == 0) {
            sawLoop = true;
            // Black but for the first level's status line along the top.
            int lit = 0, left = 0, top = 0, right = 0, bottom = 0;
            unsigned centre = 1;
            ASSERT_EQ(std::sscanf(frames[i].c_str(), "frame %d %d %d %d %d %x", &lit, &left, &top, &right, &bottom,
                                  &centre),
                      6)
                << frames[i];
            EXPECT_EQ(centre, 0u) << frames[i];
            if (lit > 0) EXPECT_LT(bottom, 240 / 8) << frames[i];
        }
    EXPECT_TRUE(sawLoop);
    EXPECT_TRUE(fs::exists(UserFolder() / "user_config.cfg"));
    std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
    // Nothing the render system reports: materials, shaders and textures load.
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find("[ERROR]") != std::string::npos) {
            EXPECT_EQ(line.find("/render/"), std::string::npos) << line;
        }
}

TEST_F(PlayTest, WithoutPostEffectsTheSceneColourTargetReachesTheScreen)
{
    ChildResult r = Play("-concmd \"set g_drawPostEffects 0; wait 5; quit\"", [] {
        GetShellObservers().startupStep = [](const char* step) {
            if (std::strcmp(step, "ready") == 0)
                rend::SetPassCallback(kDepthPass, ClearSceneTarget, nullptr);
        };
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int loops = 0;
    for (const std::string& frame : Frames())
        if (frame.rfind("frame ", 0) == 0) {
            ++loops;
            char expected[64];
            std::snprintf(expected, sizeof expected, "frame %d 0 0 319 239 %06x", 320 * 240, kSceneColour);
            EXPECT_EQ(frame, expected);
        }
    EXPECT_GE(loops, 1);
}

TEST_F(PlayTest, ClosingTheWindowAndEscapeEachEndTheRun)
{
    ChildResult closed = Play("", [] { g_pushClose = true; });
    EXPECT_EQ(closed.exitCode, 0) << closed.output;
    fs::remove(root / "frames.txt");
    ChildResult escaped = Play("", [] { g_pushEscape = true; });
    EXPECT_EQ(escaped.exitCode, 0) << escaped.output;
    EXPECT_TRUE(fs::exists(UserFolder() / "user_config.cfg"));
}

TEST_F(PlayTest, TheWindowSizeMessageSwitchesTheMode)
{
    ChildResult r = Play("-concmd \"wait 3; quit\"", [] {
        GetShellObservers().startupStep = [](const char* step) {
            if (std::strcmp(step, "ready") == 0)
                GetMessageBus()->Send(BusMessage{kMsgWindowSize, 400, 300});
        };
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string saved = ReadFile(UserFolder() / "user_config.cfg");
    EXPECT_NE(saved.find("seta r_width \"400\""), std::string::npos);
    EXPECT_NE(saved.find("seta r_height \"300\""), std::string::npos);
}

TEST_F(PlayTest, AnUnsupportedResolutionFallsBackTo1024By768)
{
    WriteFile(root / "data" / "config.cfg", "set r_fullscreen 0\nset r_width 4000\nset r_height 3000\n");
    ChildResult r = Play("-concmd \"wait 3; quit\"", nullptr);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(ReadFile(UserFolder() / "game.log").find("Unsupported resolution 4000x3000"), std::string::npos);
    std::string saved = ReadFile(UserFolder() / "user_config.cfg");
    EXPECT_NE(saved.find("seta r_width \"1024\""), std::string::npos) << saved;
}

TEST(DiscReadError, TwoThreadsShowOneErrorAndTheProcessEndsWithOne)
{
    ChildResult r = RunInChild([] {
        DiscErrorListener listener;
        std::thread a([&] { listener.OnMessage(BusMessage{kMsgDiscReadError, 0, 0}); });
        std::thread b([&] { listener.OnMessage(BusMessage{kMsgDiscReadError, 0, 0}); });
        a.join();
        b.join();
        return 0;  // never reached: the process ends inside OnMessage
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Count(r.output, "Fatal Error. Cannot start game."), 1) << r.output;
    EXPECT_NE(r.output.find("Disc read error"), std::string::npos);
}

}  // namespace
}  // namespace vk2::game_test
