// Beams in the running game (SDL off-screen, software GL, 320 x 240) on the
// bundled first level: a red laser across the view raises red at its
// projected midpoint in every frame it is stamped for and is gone in the
// first frame it is not; a frame beam shows in exactly one frame; with
// g_drawBeams 0 a stamped laser reddens no pixel. The beams' scene items
// are seen through the level's table zone. Every presented frame is
// read back with the number of the beam draw it was made with, so frames
// and plans match exactly whatever the render thread's timing.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/clock/game_clock.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "particles/beam_system.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "whole_game_helpers.h"
#include "world/scene_item.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 320, kHeight = 240;

// Frames read on the render thread, by the beam draw they come from.
std::mutex g_lock;
bool g_recording = false;
std::map<uint32_t, std::vector<uint32_t>> g_frames;

void OnPresented(const char* kind) {
    if (std::strcmp(kind, "frame") != 0) return;
    rend::BeamSystem* beams = rend::GetBeamSystem();
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (!g_recording || !beams) return;
    }
    // The frame being presented was drawn with the counter before the one
    // the system holds now (it moves only when the next frame is prepared).
    const uint32_t id = beams->DrawCounter() - 1;
    FrameCapture capture{kWidth, kHeight};
    capture.state = 1;
    capture.OnPresented(kind);
    std::lock_guard<std::mutex> guard(g_lock);
    g_frames[id] = capture.pixels;
}

// A world point on the screen, through the camera's view.
bool OnScreen(const rend::Camera& c, const Vec3& p, int& sx, int& sy) {
    const Vec3 f = (c.target - c.position).GetNormalized();
    const Vec3 r = f.Cross(Vec3(0, 1, 0)).GetNormalized();
    const Vec3 u = r.Cross(f);
    const Vec3 d = p - c.position;
    const float z = d.Dot(f);
    if (z <= c.nearZ) return false;
    const float t = std::tan(c.fov * 0.5f);
    const float x = (1.0f + d.Dot(r) / (z * t)) * 0.5f * kWidth;
    const float y = (1.0f - d.Dot(u) / (z * t / c.aspect)) * 0.5f * kHeight;
    sx = int(std::lround(kWidth - x));  // the right vector above points to the screen's left
    sy = int(std::lround(y));
    return sx >= 0 && sx < kWidth && sy >= 0 && sy < kHeight;
}

enum Plan { kNone, kLaser, kUnstamped, kFrameBeam, kOffNone, kOffLaser };

struct Driver {
    int tick = 0;
    int step = -1;
    int laser = -1;
    int lx = 0, ly = 0, fx = 0, fy = 0;
    std::map<uint32_t, Plan> plans;
};
Driver* g_driver = nullptr;

void Finish(const std::string& line) {
    Report(line);
    plat::PushCloseRequest(GetMainWindow()->Native());
}

uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 0xFFu; }

void Analyse(Driver& d) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_recording = false;
    auto pixel = [&](uint32_t id, int x, int y) { return g_frames[id][size_t(y) * kWidth + size_t(x)]; };
    std::vector<uint32_t> base, laser, unstampedFirst, frameBeamShown, off;
    uint32_t firstUnstamped = 0, lastOffNone = 0;
    for (const auto& [id, plan] : d.plans) {
        if (!g_frames.count(id)) continue;
        if (plan == kNone) base.push_back(id);
        if (plan == kLaser) laser.push_back(id);
        if (plan == kUnstamped && !firstUnstamped) firstUnstamped = id;
        if (plan == kOffNone) lastOffNone = id;
        if (plan == kOffLaser) off.push_back(id);
    }
    Reportf("FRAMES %zu %zu %zu", base.size(), laser.size(), off.size());
    if (base.empty() || laser.empty() || !firstUnstamped || off.empty() || !lastOffNone) return Finish("FAIL frames");
    const uint32_t b = pixel(base.back(), d.lx, d.ly);
    bool lit = true;
    for (uint32_t id : laser) {
        const uint32_t p = pixel(id, d.lx, d.ly);
        const bool ok = Channel(p, 16) >= 0xF0 && std::abs(int(Channel(p, 8)) - int(Channel(b, 8))) <= 4 &&
                        std::abs(int(Channel(p, 0)) - int(Channel(b, 0))) <= 4;
        if (!ok) Reportf("DIM %u %06X over %06X", id, p, b);
        lit = lit && ok;
    }
    Report(std::string("LASER ") + (lit ? "yes" : "no"));
    const uint32_t gone = pixel(firstUnstamped, d.lx, d.ly);
    bool same = true;
    for (int s : {0, 8, 16}) same = same && std::abs(int(Channel(gone, s)) - int(Channel(b, s))) <= 4;
    Reportf("GONE %s %06X %06X", same ? "yes" : "no", gone, b);
    // The frame beam: green well above the frames around it.
    int shown = 0;
    const uint32_t fb = pixel(base.back(), d.fx, d.fy);
    for (const auto& [id, frame] : g_frames) {
        if (!d.plans.count(id)) continue;
        const uint32_t p = frame[size_t(d.fy) * kWidth + size_t(d.fx)];
        if (Channel(p, 8) >= Channel(fb, 8) + 0x40) {
            ++shown;
            Reportf("FRAMEBEAM %s", d.plans[id] == kFrameBeam ? "planned" : "other");
        }
    }
    Reportf("SHOWN %d", shown);
    // Beams off: no pixel of the band around the laser turns red the way the
    // laser turns it (red up, green and blue kept) against the frame before;
    // the fighters' idle animation and their shadows move other pixels.
    int changed = 0;
    for (uint32_t id : off)
        for (int y = std::max(0, d.ly - 12); y < std::min(kHeight, d.ly + 12); ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t p = pixel(id, x, y), q = pixel(lastOffNone, x, y);
                changed += int(Channel(p, 16)) >= int(Channel(q, 16)) + 0x40 &&
                           std::abs(int(Channel(p, 8)) - int(Channel(q, 8))) <= 4 &&
                           std::abs(int(Channel(p, 0)) - int(Channel(q, 0))) <= 4;
            }
    Reportf("OFF %d", changed);
    Finish("DONE");
}

void Steps(Driver& d) {
    ++d.tick;
    rend::BeamSystem* beams = rend::GetBeamSystem();
    rend::Camera* camera = rend::GetActiveCamera();
    if (d.step < 0) {
        // The level is up and the camera still.
        if (!beams || !camera || d.tick < 120 || GameClock::gameTime < 2.0f) {
            if (d.tick > 4000) Finish("FAIL no level");
            return;
        }
        if (!OnScreen(*camera, Vec3(0, 1, 0), d.lx, d.ly) || !OnScreen(*camera, Vec3(0, 3, 0), d.fx, d.fy)) {
            Reportf("FAIL off screen %d %d %d %d", d.lx, d.ly, d.fx, d.fy);
            return Finish("DONE");
        }
        Reportf("POINTS %d %d %d %d", d.lx, d.ly, d.fx, d.fy);
        d.laser = beams->AddLaserBeam();
        beams->SetBeam(Vec3(-8, 1, 0), Vec3(8, 1, 0), 0.5f, d.laser);
        beams->Beam(d.laser)->color = 0xFFFF0000u;
        std::lock_guard<std::mutex> guard(g_lock);
        g_recording = true;
        d.step = 0;
        return;
    }
    const uint32_t frame = beams->DrawCounter();
    const int s = d.step++;
    Plan plan = kNone;
    if (s < 6) {
        plan = kNone;
    } else if (s < 16) {
        plan = kLaser;
    } else if (s < 20) {
        plan = kUnstamped;
    } else if (s == 20) {
        plan = kFrameBeam;
        beams->AddFrameBeam(Vec3(8, 3, 0), Vec3(-8, 3, 0), 0.5f, 0xFF00FF00u);
    } else if (s < 26) {
        plan = kNone;
    } else if (s < 30) {
        cvars::g_drawBeams.SetInt(0);
        plan = kOffNone;
    } else if (s < 36) {
        plan = kOffLaser;
    } else if (s < 40) {
        cvars::g_drawBeams.SetInt(1);
        plan = kNone;
        if (s == 39) return Analyse(d);
    }
    if (plan == kLaser && s == 8)
        Reportf("SEEN %d", int(rend::Scene::IsItemVisible(beams->Beam(d.laser)->sceneItem, 0xFu)));
    if (plan == kLaser || plan == kOffLaser) {
        beams->SetBeam(Vec3(-8, 1, 0), Vec3(8, 1, 0), 0.5f, d.laser);
        beams->Beam(d.laser)->drawStamp = frame;
    }
    // The counter moves only in the frame's beam draw: while the device is
    // not ready (no draw) a plan is made once.
    if (!d.plans.count(frame)) d.plans[frame] = plan;
}

class BeamsRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        outPath = (root / "out.txt").string();
    }
    std::string outPath;
};

TEST_F(BeamsRun, LasersAndFrameBeamsOnTheFirstLevel) {
    const std::string path = outPath;
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
        [path]() {
            g_out = std::fopen(path.c_str(), "w");
            g_driver = new Driver();
            GetShellObservers().framePresented = OnPresented;
            ListenToTicks([] {
                if (g_driver) Steps(*g_driver);
            });
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::string out = ReadFile(outPath);
    const std::vector<std::string> lines = Lines(out);
    ASSERT_FALSE(lines.empty()) << OutputTail(r);
    EXPECT_EQ(lines.back(), "DONE") << out;
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("FAIL", 0), std::string::npos) << out;
    auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    EXPECT_TRUE(has("LASER yes")) << out;
    bool gone = false;
    for (const std::string& l : lines) gone = gone || l.rfind("GONE yes", 0) == 0;
    EXPECT_TRUE(gone) << out;
    EXPECT_TRUE(has("SHOWN 1")) << out;
    EXPECT_TRUE(has("FRAMEBEAM planned")) << out;
    EXPECT_TRUE(has("OFF 0")) << out;
}

}  // namespace
}  // namespace vk2::game_test
