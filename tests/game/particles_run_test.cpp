// Particle effects in the running application (SDL off-screen, software
// GL, 320 x 240): the particle preview (-p) plays a test effect at the
// origin, whose bright sprites thrown upward change the pixels around the
// origin's point on the screen, their centre rising frame by frame, until
// the effect has played out and no particle is left; an unknown name plays
// the default effect and logs it.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/clock/game_clock.h"
#include "core/math/matrix44.h"
#include "app/debug_text/debug_text.h"
#include "core/console/cvar.h"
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

// The texts drawn since the last clear, as "x,y text" (main thread).
std::vector<std::string> g_texts;
void ObserveText(float x, float y, const char* text, int count, uint32_t) {
    g_texts.push_back(std::to_string(int(x)) + "," + std::to_string(int(y)) + " " +
                      std::string(text, strnlen(text, size_t(count))));
}
bool Seen(const std::string& prefix) {
    for (const std::string& t : g_texts)
        if (t.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

struct Shot {
    std::vector<uint32_t> pixels;
};

struct FountainDriver {
    int phase = 0;
    int frame = 0;
    int waited = 0;
    float shotTime = 0;
    std::vector<Shot> shots;
    Vec3 eye, target;
};
FountainDriver* g_driver = nullptr;
// Off: the run ends once particles were seen (a looped effect never ends).
bool g_untilEmpty = true;

void Finish(const std::string& line) {
    Report(line);
    g_driver->phase = 100;
    plat::PushCloseRequest(GetMainWindow()->Native());
}

// The origin's point on the screen, through the camera's view.
bool OriginOnScreen(const rend::Camera& c, float& sx, float& sy) {
    const Vec3 f = (c.target - c.position).GetNormalized();
    const Vec3 r = f.Cross(Vec3(0, 1, 0)).GetNormalized();
    const Vec3 u = r.Cross(f);
    const Vec3 d = Vec3() - c.position;
    const float z = d.Dot(f);
    if (z <= c.nearZ) return false;
    const float t = std::tan(c.fov * 0.5f);
    sx = (1.0f + d.Dot(r) / (z * t)) * 0.5f * kWidth;
    sy = (1.0f - d.Dot(u) / (z * t / c.aspect)) * 0.5f * kHeight;
    sx = kWidth - sx;  // the right vector above points to the screen's left
    return true;
}

void FountainSteps(FountainDriver& d) {
    ++d.frame;
    const uint32_t particles = rend::EffectSystems::TotalParticles();
    switch (d.phase) {
    case 0:
        if (particles == 0 || !rend::GetActiveCamera()) {
            if (d.frame > 2000) Finish("FAIL no particles came");
            return;
        }
        d.phase = 1;
        d.waited = 0;
        g_frames.state = 1;
        return;
    case 1:
        // Three frames read while the sprites fly, a few frames apart.
        if (g_frames.state != 2) return;
        d.shots.push_back({g_frames.pixels});
        d.shotTime = GameClock::gameTime;
        if (d.shots.size() == 3) {
            Reportf("LIVE %u", particles);
            if (!g_untilEmpty) {
                // The script native removes the free-standing effects at once.
                rend::ParticlesStorage* storage = rend::GetParticlesStorage();
                if (storage) storage->SpawnEffectAt(Vec3(), "particles/fountain");
                Reportf("FREE %u", storage ? storage->FreeStandingCount() : 0u);
                Report("CALL " + LuaString("RemoveAllUnattachedEffects()"));
                Reportf("FREE %u", storage ? storage->FreeStandingCount() : 0u);
                Finish("DONE");
                return;
            }
            d.phase = 2;
            return;
        }
        d.phase = 10;
        d.waited = 0;
        return;
    case 10:
        // A loaded machine draws slowly: wait for game time, not frames only.
        if (++d.waited < 8 || GameClock::gameTime - d.shotTime < 0.08f) return;
        g_frames.state = 1;
        d.phase = 1;
        return;
    case 2:
        // The effect plays once: 0.5 s of emission and particles of 1 s.
        if (particles != 0) {
            if (++d.waited > 4000) Finish("FAIL the particles never died");
            return;
        }
        g_frames.state = 1;
        d.phase = 3;
        return;
    case 3: {
        if (g_frames.state != 2) return;
        const std::vector<uint32_t>& empty = g_frames.pixels;
        Reportf("EMPTY %u", particles);
        float ox = -1, oy = -1;
        if (rend::Camera* c = rend::GetActiveCamera()) OriginOnScreen(*c, ox, oy);
        Reportf("ORIGIN %.0f %.0f", ox, oy);
        for (const Shot& s : d.shots) {
            double x = 0, y = 0, lowest = -1;
            int n = 0;
            for (int py = 0; py < kHeight; ++py)
                for (int px = 0; px < kWidth; ++px)
                    if (s.pixels[size_t(py) * kWidth + size_t(px)] != empty[size_t(py) * kWidth + size_t(px)]) {
                        x += px, y += py, ++n;
                        lowest = std::fmax(lowest, py);
                    }
            Reportf("SHOT %d %.1f %.1f %.0f", n, n ? x / n : -1.0, n ? y / n : -1.0, lowest);
        }
        // The statistics lines, now that no frame is read any more.
        if (CVar* v = FindCVar("g_showParticlesStats")) v->SetInt(1);
        if (CVar* v = FindCVar("scene_showStats")) v->SetInt(1);
        g_texts.clear();
        d.waited = 0;
        d.phase = 4;
        return;
    }
    case 4: {
        if (++d.waited < 3) return;
        // The page's heading wherever the overlay places it, its lines
        // below it a line apart.
        int x = -1, y = -1;
        for (const std::string& t : g_texts)
            if (t.find(" ^2Particles Stats") != std::string::npos && t.find(" ^2Particles Stats") == t.find(' '))
                std::sscanf(t.c_str(), "%d,%d", &x, &y);
        bool all = y >= 0;
        for (const char* line : {"number   0", "#instUse 0", "#instAll 0", "#poolUse ", "#poolAll 512",
                                 "#instPool"})
            y += 10, all = all && Seen(std::to_string(x) + "," + std::to_string(y) + " " + line);
        Report(std::string("STATS ") + (all ? "yes" : "no"));
        // The scene's page of the statistics overlay.
        bool scene = false;
        for (const std::string& t : g_texts) scene = scene || t.find(" ^2Scene Stats") != std::string::npos;
        Report(std::string("SCENE ") + (scene ? "yes" : "no"));
        Finish("DONE");
        return;
    }
    default: return;
    }
}

class ParticlesRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        WriteFile(root / "data" / "particles" / "fountain.psys",
                  "effect\n{\n  playback_mode once\n  cycle_time 0.5\n"
                  "  system sparks\n  {\n    lifetime 1\n    move_type free\n    color 0xFFFFFFFF\n    scaleX 1.5\n"
                  "    type sprites { }\n  }\n"
                  "  direct_emitter jet { direction (0 1 0) spread 0.15 velocity 3 rate 120 }\n"
                  "  binders { jet sparks }\n}\n");
        outPath = (root / "out.txt").string();
    }
    std::vector<std::string> Play(const std::string& extra, bool untilEmpty) {
        const std::string path = outPath;
        ChildResult r = Run(
            "-multiCopies -logFull -ds \"" + Sources() + "\" " + extra,
            [path, untilEmpty]() {
                g_untilEmpty = untilEmpty;
                DebugText::SetTextObserver(ObserveText);
                g_out = std::fopen(path.c_str(), "w");
                g_driver = new FountainDriver();
                GetShellObservers().framePresented = OnFrame;
                ListenToTicks([] {
                    if (g_driver) FountainSteps(*g_driver);
                });
            },
            240);
        EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
        return Lines(ReadFile(outPath));
    }
    std::string outPath;
};

TEST_F(ParticlesRun, APlayedOnceEffectRisesFromTheOriginThenIsGone) {
    const std::vector<std::string> lines = Play("-p particles/fountain", true);
    ASSERT_EQ(lines.size(), 9u) << ReadFile(outPath);
    unsigned live = 0, left = 1;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "LIVE %u", &live), 1) << lines[0];
    EXPECT_GT(live, 0u);
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "EMPTY %u", &left), 1) << lines[1];
    EXPECT_EQ(left, 0u);
    float ox = 0, oy = 0;
    ASSERT_EQ(std::sscanf(lines[2].c_str(), "ORIGIN %f %f", &ox, &oy), 2) << lines[2];
    double previous = 1e9;
    for (int i = 0; i < 3; ++i) {
        int n = 0;
        double x = 0, y = 0, lowest = 0;
        ASSERT_EQ(std::sscanf(lines[size_t(3 + i)].c_str(), "SHOT %d %lf %lf %lf", &n, &x, &y, &lowest), 4);
        EXPECT_GT(n, 20) << lines[size_t(3 + i)];
        // The sprites start at the origin and fly up: the lowest changed
        // pixel stays near the origin's point, their centre rises.
        EXPECT_NEAR(x, ox, 40.0) << lines[size_t(3 + i)];
        EXPECT_LT(y, previous) << lines[size_t(3 + i)];
        EXPECT_NEAR(lowest, oy, 30.0) << lines[size_t(3 + i)];
        previous = y;
    }
    EXPECT_EQ(lines[6], "STATS yes");
    EXPECT_EQ(lines[7], "SCENE yes");
    EXPECT_EQ(lines[8], "DONE");
    EXPECT_EQ(Count(ReadFile(UserFolder() / "game.log"), "[ERROR]"), 0) << ReadFile(UserFolder() / "game.log");
}

TEST_F(ParticlesRun, AnUnknownNamePlaysTheDefaultEffect) {
    const std::vector<std::string> lines = Play("-p particles/nowhere", false);
    ASSERT_GE(lines.size(), 1u) << ReadFile(outPath);
    unsigned live = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "LIVE %u", &live), 1) << lines[0];
    EXPECT_GT(live, 0u);
    ASSERT_GE(lines.size(), 4u) << ReadFile(outPath);
    EXPECT_EQ(lines[1], "FREE 1");
    EXPECT_EQ(lines[2], "CALL nil");
    EXPECT_EQ(lines[3], "FREE 0");
    EXPECT_EQ(Count(ReadFile(UserFolder() / "game.log"), "Effect 'particles/nowhere' unavailable"), 1);
}

}  // namespace
}  // namespace vk2::game_test
