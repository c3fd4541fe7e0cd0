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
    uint32_t corner = 0;  // the four corner pixels' colour (RGB); 0x1000000 when they differ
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
                    const bool cornerPixel = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
                    if (cornerPixel && x == 0 && y == 0)
                        box.corner = p & 0xFFFFFFu;
                    else if (cornerPixel && box.corner != (p & 0xFFFFFFu))
                        box.corner = 0x1000000u;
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
        std::fprintf(f, "%s %d %d %d %d %d %06x %06x\n", kind, box.lit, box.left, box.top, box.right, box.bottom,
                     box.centre, box.corner);
        std::fclose(f);
    }
    if (std::strcmp(kind, "frame") == 0 && ++g_framesSeen == 3 && GetMainWindow()) {
        if (g_pushClose)
            plat::PushCloseRequest(GetMainWindow()->Native());
    }
    // Escape on the title asks first; "Yes" (below "No") quits.
    if (std::strcmp(kind, "frame") == 0 && g_pushEscape && GetMainWindow()) {
        const int key = g_framesSeen == 3 ? plat::kVkEscape : g_framesSeen == 8 ? plat::kVkDown
                        : g_framesSeen == 13 ? plat::kVkReturn : 0;
        if (key) {
            plat::PushKeyEvent(GetMainWindow()->Native(), key, true);
            plat::PushKeyEvent(GetMainWindow()->Native(), key, false);
        }
    }
}

// The scene's background: g_backColor's default ("128 128 128 0"), which
// the scene's opacity pass clears the colour target to.
constexpr uint32_t kBackground = 0x808080u;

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
    EXPECT_EQ(frames[0], "black 0 1073741824 1073741824 -1 -1 000000 000000");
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
    // The loop shows the scene: its background fills the screen around the
    // board, which covers the centre.
    bool sawLoop = false;
    for (size_t i = 2; i < frames.size(); ++i)
        if (frames[i].rfind("frame ", 0) == 0) {
            sawLoop = true;
            unsigned centre = 0, corner = 0;
            ASSERT_EQ(std::sscanf(frames[i].c_str(), "frame %d %d %d %d %d %x %x", &lit, &left, &top, &right, &bottom,
                                  &centre, &corner),
                      7)
                << frames[i];
            EXPECT_EQ(lit, 320 * 240) << frames[i];
            EXPECT_EQ(corner, kBackground) << frames[i];
            EXPECT_NE(centre, kBackground) << frames[i];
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
    // The scene clears its colour target to the background colour; copied
    // as it stands, that colour is what the screen shows around the board.
    WriteFile(root / "data" / "config.cfg",
              "set r_fullscreen 0\nset r_width 320\nset r_height 240\nset g_backColor \"51 102 204 0\"\n");
    ChildResult r = Play("-concmd \"set g_drawPostEffects 0; wait 5; quit\"", nullptr);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int loops = 0;
    for (const std::string& frame : Frames())
        if (frame.rfind("frame ", 0) == 0) {
            ++loops;
            char expected[64];
            std::snprintf(expected, sizeof expected, "frame %d 0 0 319 239", 320 * 240);
            EXPECT_EQ(frame.rfind(expected, 0), 0u) << frame;
            EXPECT_EQ(frame.substr(frame.size() - 6), "3366cc") << frame;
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
