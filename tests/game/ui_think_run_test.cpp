// The status panel's thinking light in the running application on the
// bundled data (SDL off-screen, software GL, 640 x 480), against the
// strongest computer: while it thinks, two pictures some frames apart show
// the dot's own colour inside the panel at two places and the glow's pixels
// changed; once the human is on turn again no dot pixel is left. The run
// logs no ERROR.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/game_app.h"
#include "game/main_window.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "render/camera/active_camera.h"
#include "script/script_server.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// A tick-driven state machine plays one move in the launched game and samples the presented
// frames. The lambda given to Run hooks OnPresented and a tick listener; each tick calls Step,
// which moves Driver::phase from 0 to 6 and gets its pictures from g_capture through Captured.
// Results leave as text lines through Report, and the test body reads them back from out.txt after
// the run. Finish writes the last line and parks the machine, so a wait that runs out gives a FAIL
// line that the comparisons reject.
constexpr int kWidth = 640, kHeight = 480;
// The panel's place in window pixels: (24, 16, 976, 40) of 1024 x 768.
constexpr int kPanelX0 = 15, kPanelY0 = 10, kPanelX1 = 625, kPanelY1 = 35;
constexpr uint32_t kDot = 0x20E0B0;

FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

// Rendered colours need not match exactly, so a difference of 4 still passes and 5 does not.
bool Near(uint32_t a, uint32_t b) { return MaxChannelDifference(a, b) <= 4; }

// Dot pixels inside the panel and their mean x; -1 without any.
int DotPixels(const std::vector<uint32_t>& p, float& meanX)
{
    int n = 0;
    double sum = 0;
    // Both limits are inclusive: 611 columns by 26 rows, all within 640 x 480, so the index stays
    // in range as long as p holds a full frame.
    for (int y = kPanelY0; y <= kPanelY1; ++y)
        for (int x = kPanelX0; x <= kPanelX1; ++x)
            if (Near(p[size_t(y) * kWidth + size_t(x)], kDot)) ++n, sum += x;
    // The guard avoids a division by zero. Dot pixels at x 100, 101 and 102 give n 3, sum 303 and
    // a mean of 101.
    meanX = n ? float(sum / n) : -1.0f;
    return n;
}

// The frame member counts ticks since its last reset, so the limits in Step apply to the current
// wait and not to the whole run. The first picture and its mean x are carried from phase 3 to
// phase 4 here.
struct Driver {
    int phase = 0, frame = 0;
    std::vector<uint32_t> first;
    float firstX = -1;
};
Driver* g_driver = nullptr;

void Finish(const std::string& line)
{
    Report(line);
    // No case matches 100, so later ticks fall to the default and nothing more is reported while
    // the window closes.
    g_driver->phase = 100;
    plat::PushCloseRequest(GetMainWindow()->Native());
}

// Polled once a tick: it arms the capture when the given number of ticks has passed, then answers
// false until the state is 2. Success sets state and frame back to 0, so the next wait counts from
// this picture.
bool Captured(Driver& d, int after)
{
    if (g_capture.state == 0 && d.frame >= after) g_capture.state = 1;
    if (g_capture.state != 2) return false;
    g_capture.state = 0;
    d.frame = 0;
    return true;
}

void Step(Driver& d)
{
    ++d.frame;
    switch (d.phase) {
    case 0:
        // The leading "Mission and" keeps the query from indexing a nil Mission while the level
        // script is not there yet.
        if (LuaString("Mission and Mission:HumanMayAct()") != "true" || !rend::GetActiveCamera()) {
            if (d.frame > 3000) Finish("FAIL the board never came");
            return;
        }
        g_scriptServer.ExecString("Mission:ChangeDifficulty(1000) Mission:NewGame(game.nextFen)", "ui_think_run_test");
        d.frame = 0;
        d.phase = 1;
        return;
    case 1:
        // HumanMayAct() was already true on the previous board, so the first 30 ticks are waited
        // out before its answer counts for the new game.
        if (d.frame < 30 || LuaString("Mission:HumanMayAct()") != "true") {
            if (d.frame > 3000) Finish("FAIL no new game");
            return;
        }
        // 1. h2-h4 by the selection square: a move the opening book does not
        // answer, so the computer searches.
        g_scriptServer.ExecString("Mission:Select(2, 8) Mission:Action() Mission:Select(4, 8) Mission:Action()",
                                  "ui_think_run_test");
        d.frame = 0;
        d.phase = 2;
        return;
    case 2:
        if (LuaString("Mission.thinkingShown") != "true") {
            if (d.frame > 600) Finish("FAIL the computer never thought");
            return;
        }
        d.frame = 0;
        d.phase = 3;
        return;
    case 3: {
        if (!Captured(d, 2)) return;
        d.first = g_capture.pixels;
        DotPixels(d.first, d.firstX);
        d.phase = 4;
        return;
    }
    case 4: {
        if (!Captured(d, 12)) return;
        // Asked once the second picture is in, so "true" shows that the thinking had not ended
        // before it.
        const bool still = LuaString("Mission.thinkingShown") == "true";
        float x = -1;
        const int n = DotPixels(g_capture.pixels, x);
        int changed = 0;
        for (int y = kPanelY0; y <= kPanelY1; ++y)
            for (int px = kPanelX0; px <= kPanelX1; ++px) {
                const size_t i = size_t(y) * kWidth + size_t(px);
                // Pixels that have the dot's colour in either picture are left out; otherwise the
                // moving dot alone would raise the count and pass for a glow.
                changed += d.first[i] != g_capture.pixels[i] && !Near(d.first[i], kDot) &&
                           !Near(g_capture.pixels[i], kDot);
            }
        // Means of 100.0 and 104.5 differ by 4.5 and count as moved; 100.0 and 102.0 do not. A
        // negative firstX means the first picture had no dot.
        char line[160];
        std::snprintf(line, sizeof line, "THINK still %s dots %s moved %s glow %s", still ? "yes" : "no",
                      d.firstX >= 0 && n > 0 ? "yes" : "no", std::abs(x - d.firstX) >= 3.0f ? "yes" : "no",
                      changed >= 10 ? "yes" : "no");
        Report(line);
        d.phase = 5;
        return;
    }
    case 5:
        if (LuaString("Mission.thinkingShown") != "false" || LuaString("Mission:HumanMayAct()") != "true") {
            if (d.frame > 6000) Finish("FAIL the computer never answered");
            return;
        }
        d.frame = 0;
        d.phase = 6;
        return;
    case 6: {
        if (!Captured(d, 5)) return;
        float x = -1;
        Finish("REST dots " + std::to_string(DotPixels(g_capture.pixels, x)));
        return;
    }
    default: return;
    }
}

class UiThinkRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        AnyDebugServerPort();
        outPath = (root / "out.txt").string();
    }
    std::string outPath;
};

TEST_F(UiThinkRun, TheDotRunsAndGlowsWhileTheComputerThinks)
{
    const std::string path = outPath;
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
                        [path]() {
                            // The output file and the driver come first because the callbacks
                            // installed below use them.
                            g_out = std::fopen(path.c_str(), "w");
                            g_driver = new Driver();
                            GetShellObservers().framePresented = OnPresented;
                            ListenToTicks([] {
                                if (g_driver) Step(*g_driver);
                            });
                        },
                        240);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> lines = Lines(ReadFile(outPath));
    // The two lines are indexed below, hence ASSERT. A timeout in phases 0 to 2 leaves one line
    // and stops here; one in phase 5 leaves two and fails on lines[1].
    ASSERT_EQ(lines.size(), 2u) << ReadFile(outPath);
    EXPECT_EQ(lines[0], "THINK still yes dots yes moved yes glow yes");
    EXPECT_EQ(lines[1], "REST dots 0");
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos)
        << log.substr(log.find("[ERROR]") == std::string::npos ? 0 : log.find("[ERROR]"), 600);
}

}  // namespace
}  // namespace vk2::game_test
