// Attractors in the running application (SDL off-screen, software GL,
// 320 x 240): the particle preview (-p) plays a test effect that throws
// sprites up under gravity and colours them red on creation. The pixels the
// sprites change are red-dominant; their centre rises, then falls below
// where it started.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/clock/game_clock.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "particles/system_instance.h"
#include "render/camera/active_camera.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// The width also turns a pixel index into a row in phase 4, so it must match the width of the
// captured frames.
constexpr int kWidth = 320, kHeight = 240;
constexpr int kShots = 9;

FrameCapture g_frames{kWidth, kHeight};
void OnFrame(const char* kind) { g_frames.OnPresented(kind); }

// State kept between ticks. The phase goes from 0 to 1, then alternates between 1 and 2 until
// kShots frames are stored, then goes through 3 and 4; 100 means finished.
struct Driver {
    int phase = 0;
    int frame = 0;
    float start = 0, next = 0;
    std::vector<std::vector<uint32_t>> shots;
};
Driver* g_driver = nullptr;

// Phase 100 lands in the default case of Steps, so ticks that still arrive before the window
// closes report nothing more.
void Finish(const std::string& line) {
    Report(line);
    g_driver->phase = 100;
    plat::PushCloseRequest(GetMainWindow()->Native());
}

void Steps(Driver& d) {
    ++d.frame;
    const uint32_t particles = rend::EffectSystems::TotalParticles();
    switch (d.phase) {
    case 0:
        // Time zero of the test is the first tick that has both a live particle and an active
        // camera.
        if (particles == 0 || !rend::GetActiveCamera()) {
            if (d.frame > 2000) Finish("FAIL no particles came");
            return;
        }
        d.start = GameClock::gameTime;
        // Shots fall due 0.15, 0.40, ... 2.15 s after the start (0.15 + 8 * 0.25), so the last one
        // still comes within the 2.4 s lifetime of the sprites.
        d.next = d.start + 0.15f;
        d.phase = 1;
        return;
    case 1:
        // A shot every quarter of a second of game time.
        if (GameClock::gameTime < d.next) return;
        // Writing 1 requests a capture; the pixels are read only once the state has become 2.
        g_frames.state = 1;
        d.phase = 2;
        return;
    case 2:
        if (g_frames.state != 2) return;
        d.shots.push_back(g_frames.pixels);
        // Stepping from the previous due time, not from the current clock, keeps a late frame from
        // delaying all later shots.
        d.next += 0.25f;
        d.phase = int(d.shots.size()) < kShots ? 1 : 3;
        return;
    case 3:
        // The reference picture must hold no sprites, so it is taken after the last particle is
        // gone.
        if (particles != 0) {
            if (++d.frame > 20000) Finish("FAIL the particles never died");
            return;
        }
        g_frames.state = 1;
        d.phase = 4;
        return;
    case 4: {
        if (g_frames.state != 2) return;
        const std::vector<uint32_t>& empty = g_frames.pixels;
        for (const std::vector<uint32_t>& s : d.shots) {
            double y = 0, r = 0, g = 0, b = 0;
            int n = 0;
            for (size_t i = 0; i < s.size(); ++i) {
                const uint32_t p = s[i], e = empty[i];
                const int dr = int((p >> 16) & 255) - int((e >> 16) & 255);
                const int dg = int((p >> 8) & 255) - int((e >> 8) & 255);
                const int db = int(p & 255) - int(e & 255);
                // Small differences count as background: channel changes of 10, 8 and 6 add up to
                // 24 and are skipped, while 25 would count.
                if (std::abs(dr) + std::abs(dg) + std::abs(db) <= 24) continue;
                // Integer division gives the row: at width 320, indices 3200 to 3519 are all row
                // 10.
                y += double(i / kWidth), ++n;
                // The averages use the colour in the shot itself, not its difference from the
                // empty frame.
                r += (p >> 16) & 255, g += (p >> 8) & 255, b += p & 255;
            }
            // A shot without changed pixels still prints a line, with n = 0 and y = -1, so the
            // line count stays fixed.
            Reportf("SHOT %d %.1f %.0f %.0f %.0f", n, n ? y / n : -1.0, n ? r / n : 0.0, n ? g / n : 0.0,
                    n ? b / n : 0.0);
        }
        Finish("DONE");
        return;
    }
    default: return;
    }
}

class AttractorsRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        // The system colour is white, so any red must come from the on_creation binding. Emission
        // plays once for 0.3 s, which lets the particle count return to zero for phase 3. If force
        // acts as plain acceleration, speed 8 against 10 peaks after 0.8 s and is back at launch
        // height after 1.6 s, well before the last shot.
        WriteFile(root / "data" / "particles" / "thrown.psys",
                  "effect\n{\n  playback_mode once\n  cycle_time 0.3\n"
                  "  system sparks\n  {\n    lifetime 2.4\n    move_type free\n    color 0xFFFFFFFF\n    scaleX 1.5\n"
                  "    type sprites\n    {\n      material \"particles/Default\"\n"
                  "      { param DiffuseSampler { sampler { texture \"textures/misc/no_model.dds\" } } }\n"
                  "    }\n  }\n"
                  "  direct_emitter jet { direction (0 1 0) spread 0.1 velocity 8 rate 120 }\n"
                  "  gravity fall { force 10 }\n"
                  "  color_value_value_value red { x { value 1 } y { value 0 } z { value 0 } }\n"
                  "  binders\n  {\n    jet sparks\n    fall sparks\n    red sparks on_creation\n  }\n}\n");
        outPath = (root / "out.txt").string();
    }
    std::string outPath;
};

TEST_F(AttractorsRun, ThrownSpritesRiseAndFallRed) {
    const std::string path = outPath;
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\" -p particles/thrown",
        [path]() {
            // The output file and the driver are set up before the tick listener is registered,
            // since Steps reports through the one and changes the other.
            g_out = std::fopen(path.c_str(), "w");
            g_driver = new Driver();
            GetShellObservers().framePresented = OnFrame;
            ListenToTicks([] {
                if (g_driver) Steps(*g_driver);
            });
        },
        240);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::string out = ReadFile(outPath);
    const std::vector<std::string> lines = Lines(out);
    // A full run writes nine SHOT lines and DONE. A FAIL line ends the run early, so the count
    // differs and the message shows the output.
    ASSERT_EQ(lines.size(), size_t(kShots) + 1) << out;
    EXPECT_EQ(lines.back(), "DONE");
    std::vector<double> ys;
    for (int i = 0; i < kShots; ++i) {
        int n = 0;
        double y = 0, red = 0, green = 0, blue = 0;
        ASSERT_EQ(std::sscanf(lines[size_t(i)].c_str(), "SHOT %d %lf %lf %lf %lf", &n, &y, &red, &green, &blue), 5)
            << out;
        if (n == 0) continue;  // all of them off the screen
        EXPECT_GT(red, green + 40) << lines[size_t(i)];
        EXPECT_GT(red, blue + 40) << lines[size_t(i)];
        ys.push_back(y);
    }
    // Skipped shots shorten the list, so a minimum is required before front and back are compared
    // as a path.
    ASSERT_GE(ys.size(), 4u) << out;
    // Screen y grows downwards: first up (smaller), then down past the start.
    double highest = ys[0];
    for (double y : ys) highest = std::min(highest, y);
    // The rise must exceed five rows: from a start at row 120, the highest mean has to be above
    // row 115.
    EXPECT_LT(highest, ys.front() - 5.0) << out;
    EXPECT_GT(ys.back(), ys.front()) << out;
    EXPECT_EQ(Count(ReadFile(UserFolder() / "game.log"), "[ERROR]"), 0) << ReadFile(UserFolder() / "game.log");
}

}  // namespace
}  // namespace vk2::game_test
