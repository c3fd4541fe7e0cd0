// The bundled chess effects in the running application (SDL off-screen,
// software GL, 320 x 240), each played beside a copy of itself without the
// feature it shows off, in the same frames: the capture's sparks with their
// trails against the same sparks without, the fall's embers with the lift
// that draws them up against embers left to drift, and the chosen piece's
// glow with its ramps over the motes' life against plain motes. The preview
// (-p) plays an empty stage effect so that the camera looks at the origin.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/clock/game_clock.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "particles/particles_storage.h"
#include "particles/system_instance.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 320, kHeight = 240;

FrameCapture g_frames{kWidth, kHeight};
void OnFrame(const char* kind) { g_frames.OnPresented(kind); }

struct Plan {
    const char* bundled;  // "particles/<name>"
    float apart;          // the two copies stand at x = -apart and x = +apart
    float height;         // and this high
    int shots;
    float interval;       // game seconds between shots, the first one after a half interval
};
Plan g_plan;

struct Driver {
    int phase = 0;
    int frame = 0;
    float next = 0;
    int ax = 0, ay = 0, bx = 0, by = 0;
    std::vector<uint32_t> empty;
    std::vector<std::vector<uint32_t>> shots;
};
Driver* g_driver = nullptr;

void Finish(const std::string& line) {
    Report(line);
    g_driver->phase = 100;
    plat::PushCloseRequest(GetMainWindow()->Native());
}

// The pixels of one side of the screen that differ from the empty frame:
// how many, their mean row and colour.
std::string Measure(const std::vector<uint32_t>& shot, const std::vector<uint32_t>& empty, int from, int to) {
    double y = 0, r = 0, g = 0, b = 0;
    int n = 0;
    for (int py = 0; py < kHeight; ++py)
        for (int px = from; px < to; ++px) {
            const size_t i = size_t(py) * kWidth + size_t(px);
            const uint32_t p = shot[i], e = empty[i];
            const int d = std::abs(int((p >> 16) & 255) - int((e >> 16) & 255)) +
                          std::abs(int((p >> 8) & 255) - int((e >> 8) & 255)) + std::abs(int(p & 255) - int(e & 255));
            if (d <= 24) continue;
            y += py, ++n;
            r += (p >> 16) & 255, g += (p >> 8) & 255, b += p & 255;
        }
    char text[96];
    std::snprintf(text, sizeof text, " %d %.1f %.0f %.0f %.0f", n, n ? y / n : -1.0, n ? r / n : 0.0,
                  n ? g / n : 0.0, n ? b / n : 0.0);
    return text;
}

void Steps(Driver& d) {
    ++d.frame;
    switch (d.phase) {
    case 0: {
        // The stage is up and the camera settled; then an empty frame.
        rend::Camera* camera = rend::GetActiveCamera();
        if (!camera || d.frame < 60 || GameClock::gameTime < 1.0f) {
            if (d.frame > 4000) Finish("FAIL no camera");
            return;
        }
        const Vec3 a(-g_plan.apart, g_plan.height, 0), b(g_plan.apart, g_plan.height, 0);
        if (!PointOnScreen(a, kWidth, kHeight, d.ax, d.ay) || !PointOnScreen(b, kWidth, kHeight, d.bx, d.by)) {
            Reportf("FAIL off screen %d %d %d %d", d.ax, d.ay, d.bx, d.by);
            return Finish("DONE");
        }
        g_frames.state = 1;
        d.phase = 1;
        return;
    }
    case 1: {
        if (g_frames.state != 2) return;
        d.empty = g_frames.pixels;
        rend::ParticlesStorage* storage = rend::GetParticlesStorage();
        if (!storage) return Finish("FAIL no storage");
        storage->SpawnEffectAt(Vec3(-g_plan.apart, g_plan.height, 0), g_plan.bundled);
        storage->SpawnEffectAt(Vec3(g_plan.apart, g_plan.height, 0), "particles/plain");
        d.next = GameClock::gameTime + g_plan.interval * 0.5f;
        d.phase = 2;
        return;
    }
    case 2:
        if (GameClock::gameTime < d.next) return;
        g_frames.state = 1;
        d.phase = 3;
        return;
    case 3:
        if (g_frames.state != 2) return;
        d.shots.push_back(g_frames.pixels);
        d.next += g_plan.interval;
        d.phase = int(d.shots.size()) < g_plan.shots ? 2 : 4;
        return;
    case 4: {
        Reportf("POINTS %d %d %d %d", d.ax, d.ay, d.bx, d.by);
        // The screen is split half-way between the two copies.
        const int mid = (d.ax + d.bx) / 2;
        const bool bundledLeft = d.ax < d.bx;
        for (size_t i = 0; i < d.shots.size(); ++i) {
            const std::string left = Measure(d.shots[i], d.empty, 0, mid);
            const std::string right = Measure(d.shots[i], d.empty, mid, kWidth);
            Report("SHOT " + std::to_string(i) + (bundledLeft ? left + right : right + left));
        }
        Finish("DONE");
        return;
    }
    default: return;
    }
}

// One side's measure of a shot.
struct Side {
    int n = 0;
    double y = 0, r = 0, g = 0, b = 0;
};
struct Shot {
    Side bundled, plain;
};

class BundledEffectsRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        WriteFile(root / "data" / "particles" / "stage.psys", "effect\n{\n}\n");
        outPath = (root / "out.txt").string();
    }

    // The bundled effect's text without the given lines (each must be there);
    // a line that opens a block ("trails") goes with its whole block.
    std::string Without(const std::string& name, const std::vector<std::string>& lines) {
        std::string text = ReadFile(BundledData() / "particles" / (name + ".psys"));
        for (const std::string& line : lines) {
            const size_t at = text.find(line);
            EXPECT_NE(at, std::string::npos) << line;
            if (at == std::string::npos) continue;
            size_t end = at + line.size();
            // A block: up to the brace that closes it.
            const size_t open = text.find_first_not_of(" \n", end);
            if (open != std::string::npos && text[open] == '{') {
                int depth = 0;
                for (end = open; end < text.size(); ++end) {
                    depth += text[end] == '{' ? 1 : text[end] == '}' ? -1 : 0;
                    if (depth == 0) break;
                }
                end = std::min(text.size(), end + 2);  // the brace and its line's end
            }
            text.erase(at, end - at);
        }
        return text;
    }

    // Plays the bundled effect and the plain copy side by side; the shots' measures.
    std::vector<Shot> Play(const Plan& plan, const std::string& plainText) {
        WriteFile(root / "data" / "particles" / "plain.psys", plainText);
        const std::string path = outPath;
        ChildResult r = Run(
            "-multiCopies -logFull -ds \"" + Sources() + "\" -p particles/stage",
            [path, plan]() {
                g_plan = plan;
                g_out = std::fopen(path.c_str(), "w");
                g_driver = new Driver();
                GetShellObservers().framePresented = OnFrame;
                ListenToTicks([] {
                    if (g_driver) Steps(*g_driver);
                });
            },
            240);
        EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
        out = ReadFile(outPath);
        EXPECT_EQ(Count(ReadFile(UserFolder() / "game.log"), "[ERROR]"), 0) << ReadFile(UserFolder() / "game.log");
        std::vector<Shot> shots;
        for (const std::string& line : Lines(out)) {
            Shot s;
            int index = 0;
            if (std::sscanf(line.c_str(), "SHOT %d %d %lf %lf %lf %lf %d %lf %lf %lf %lf", &index, &s.bundled.n,
                            &s.bundled.y, &s.bundled.r, &s.bundled.g, &s.bundled.b, &s.plain.n, &s.plain.y,
                            &s.plain.r, &s.plain.g, &s.plain.b) == 11)
                shots.push_back(s);
        }
        EXPECT_EQ(shots.size(), size_t(plan.shots)) << out;
        EXPECT_NE(out.find("DONE"), std::string::npos) << out;
        return shots;
    }

    // The screen row of the copies' origin.
    int OriginRow() const {
        int ax = 0, ay = -1, bx = 0, by = 0;
        const size_t at = out.find("POINTS ");
        if (at != std::string::npos) std::sscanf(out.c_str() + at, "POINTS %d %d %d %d", &ax, &ay, &bx, &by);
        return ay;
    }

    std::string outPath, out;
};

TEST_F(BundledEffectsRun, TheCapturesSparksDrawTrailsOfTheirGold) {
    const std::vector<Shot> shots =
        Play({"particles/capture", 3.0f, 0.0f, 3, 0.12f},
             Without("capture", {"        trails\n"}));
    ASSERT_FALSE(shots.empty());
    int bundled = 0, plain = 0;
    for (const Shot& s : shots) {
        bundled += s.bundled.n, plain += s.plain.n;
        EXPECT_GT(s.bundled.n, 5) << out;
        // Gold: red and green well above blue, trails and streaks alike.
        EXPECT_GT(s.bundled.r, s.bundled.b + 40) << out;
        EXPECT_GT(s.bundled.g, s.bundled.b + 20) << out;
    }
    // The trails light pixels the streaks alone do not.
    EXPECT_GT(plain, 30) << out;
    EXPECT_GT(bundled, plain * 13 / 10) << out;
}

TEST_F(BundledEffectsRun, TheFallsEmbersAreDrawnUp) {
    const std::vector<Shot> shots = Play({"particles/death_dust", 2.5f, 0.0f, 4, 0.3f},
                                         Without("death_dust", {"        lift embers\n"}));
    ASSERT_EQ(shots.size(), 4u);
    const int origin = OriginRow();
    // Once the emission is under way: embers, red well above blue.
    for (size_t i = 1; i < shots.size(); ++i) {
        EXPECT_GT(shots[i].bundled.n, 8) << out;
        EXPECT_GT(shots[i].bundled.r, shots[i].bundled.b + 30) << out;
    }
    // Screen rows grow downwards: the lifted embers climb away from their
    // origin and above the ones left to drift.
    EXPECT_LT(shots.back().bundled.y, shots.front().bundled.y - 3.0) << out;
    EXPECT_LT(shots.back().bundled.y, shots.back().plain.y - 3.0) << out;
    EXPECT_LT(shots.back().bundled.y, double(origin) - 6.0) << out;
}

TEST_F(BundledEffectsRun, TheChosenPiecesGlowSwellsThroughItsRamps) {
    const std::vector<Shot> shots =
        Play({"particles/selection_glow", 2.5f, 0.0f, 4, 0.4f},
             Without("selection_glow", {"        breathe puffs\n", "        swell puffs\n"}));
    ASSERT_EQ(shots.size(), 4u);
    int bundled = 0, plain = 0;
    for (size_t i = 1; i < shots.size(); ++i) {  // the first motes are still fading in
        bundled += shots[i].bundled.n, plain += shots[i].plain.n;
        EXPECT_GT(shots[i].bundled.n, 10) << out;
        EXPECT_GT(shots[i].bundled.b, shots[i].bundled.r + 30) << out;
    }
    // The motes swell as they rise (the scale ramp): the glow spreads over
    // more pixels than the same motes at their first size.
    EXPECT_GT(plain, 60) << out;
    EXPECT_GT(bundled, plain * 13 / 10) << out;
}

}  // namespace
}  // namespace vk2::game_test
