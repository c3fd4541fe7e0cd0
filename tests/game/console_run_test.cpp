// Whole runs with the console window on OpenGL (llvmpipe, off-screen):
// opened by toggleConsole in a -dev run, it slides down over the top 0.4 of
// the screen with its text; without -dev it stays shut.
#include <atomic>
#include <cstring>

#include "app/console/console.h"
#include "app/debug_text/debug_text.h"
#include "core/console/cvar_table.h"
#include "game/main_window.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "render/device/render_device.h"

namespace vk2::game_test {
namespace {

// Carries the measurements from the running game to the test: OnFrame writes this file, and the
// test reads it once Run has returned.
std::string g_resultPath;
// Keeps the report and the close request to one frame; OnFrame returns early once it is set.
std::atomic<bool> g_done{false};

struct Pixels {
    uint32_t inside = 0, outside = 0;
    int ink = 0;
};

// Copies the back buffer into a system-memory surface and samples it there. If creating, copying
// or locking the surface fails, the zeros in Pixels come back, and the test's colour and ink
// checks then fail.
Pixels ReadBack(int consoleHeight)
{
    Pixels out;
    plat::GpuDevice* device = rend::GetDevice();
    uint32_t w = uint32_t(cvars::r_width.GetInt()), h = uint32_t(cvars::r_height.GetInt());
    plat::GpuHandle surface = plat::kNoGpuHandle;
    if (device->CreateOffscreenPlainSurface(w, h, plat::FMT_X8R8G8B8, plat::POOL_SYSTEMMEM, &surface) != plat::GPU_OK)
        return out;
    if (device->GetRenderTargetData(rend::BackBufferSurface(), surface) == plat::GPU_OK) {
        plat::GpuLockedRect lr;
        if (device->LockRect(surface, 0, 0, nullptr, plat::LOCK_READONLY, &lr) == plat::GPU_OK) {
            // Rows are stepped by the surface's pitch, which may be wider than w * 4 bytes. The
            // mask drops the unused X byte so that colours compare equal whatever it holds.
            auto at = [&](uint32_t x, uint32_t y) {
                uint32_t p;
                std::memcpy(&p, static_cast<uint8_t*>(lr.bits) + y * uint32_t(lr.pitch) + x * 4, 4);
                return p & 0xFFFFFFu;
            };
            out.inside = at(w / 2, uint32_t(consoleHeight) / 2);
            // Halfway between the console's lower edge and the bottom of the screen: with a
            // console of 96 on a 240 high screen, row 168, against row 48 for the inside sample.
            out.outside = at(w / 2, (uint32_t(consoleHeight) + h) / 2);
            // Leaves out the console's last two rows. Adding to y, not subtracting from the
            // unsigned height, avoids a wrap when the height is below 2.
            for (uint32_t y = 0; y + 2 < uint32_t(consoleHeight); ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    uint32_t p = at(x, y);
                    // White ink: grey over the blue background.
                    if ((p & 0xFF) > 0x60 && ((p >> 8) & 0xFF) > 0x60 && ((p >> 16) & 0xFF) > 0x60)
                        ++out.ink;
                }
            device->UnlockRect(surface, 0, 0);
        }
    }
    device->Release(surface);
    return out;
}

void OnFrame(const char* kind)
{
    Console* console = GetConsole();
    if (std::strcmp(kind, "frame") != 0 || !console || g_done)
        return;
    // IsOpen alone is not enough: the console slides, so measuring waits until the fraction has
    // reached its full size.
    bool open = console->IsOpen() && console->OpenFraction() >= console->ScreenSize();
    bool hello = false;
    // Looks back over the eight newest lines, as other output may follow the echo. The whole line
    // must equal the word.
    for (int i = 0; i < 8; ++i)
        hello = hello || console->LineText(console->CurrentLine() - i) == "hello";
    if (!open)
        return;
    Pixels p = ReadBack(console->ConsoleHeight());
    if (std::FILE* f = std::fopen(g_resultPath.c_str(), "w")) {
        std::fprintf(f, "open %d height %d hello %d inside %06x outside %06x ink %d font %d %g %g\n", int(open),
                     console->ConsoleHeight(), int(hello), p.inside, p.outside, p.ink, DebugText::Font8(),
                     double(DebugText::CharWidth()), double(DebugText::LineHeight()));

        std::fclose(f);
    }
    g_done = true;
    if (GetMainWindow())
        plat::PushCloseRequest(GetMainWindow()->Native());
}

class ConsoleRunTest : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        g_resultPath = (root / "console.txt").string();
    }
    ChildResult Play(const std::string& extra)
    {
        return Run("-multiCopies -ds \"" + Sources() + "\" " + extra,
                   [] { GetShellObservers().framePresented = OnFrame; });
    }
};

TEST_F(ConsoleRunTest, ADevRunOpensTheConsoleOverTheTopOfTheScreen)
{
    // The closing wait and quit are a fallback. Normally OnFrame's close request ends the run
    // sooner; if the console never opens fully, quit ends it with no report to parse.
    ChildResult r = Play("-dev -concmd \"wait 2; toggleConsole; echo hello; wait 3000; quit\"");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string result = ReadFile(root / "console.txt");
    unsigned inside = 0, outside = 0;
    int open = 0, height = 0, hello = 0, ink = 0;
    // Only the first six fields are parsed; the font values after them just show up in the failure
    // messages.
    ASSERT_EQ(std::sscanf(result.c_str(), "open %d height %d hello %d inside %x outside %x ink %d", &open, &height,
                          &hello, &inside, &outside, &ink),
              6)
        << result << r.output;
    EXPECT_EQ(height, 96);  // 240 x con_screenSize 0.4
    EXPECT_EQ(hello, 1);
    // The translucent blue background inside, the scene below it.
    EXPECT_GT(inside & 0xFF, (inside >> 16) & 0xFF) << result;
    EXPECT_NE(inside, outside) << result;
    EXPECT_GT(ink, 0) << result << r.output;
}

TEST_F(ConsoleRunTest, WithoutDevTheConsoleStaysShut)
{
    ChildResult r = Play("-concmd \"wait 2; toggleConsole; wait 20; quit\"");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // OnFrame creates the report only for a fully open console, so the file's absence is the
    // evidence here.
    EXPECT_FALSE(fs::exists(root / "console.txt"));
}

}  // namespace
}  // namespace vk2::game_test
