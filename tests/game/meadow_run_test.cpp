// The test meadow in the running application (SDL off-screen, software
// GL): "map levels/test/meadow" loads the generated level with its
// landscape and grass, logging no error; from a fixed camera 2 above the
// ground the lower half of the screen is terrain, the grass changes it,
// and the wind moves the grass and nothing else.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/clock/game_clock.h"
#include "app/debug_text/debug_text.h"
#include "core/console/cvar_table.h"
#include "game/game_app.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "whole_game_helpers.h"
#include "world/grass/grass_system.h"
#include "world/landscape/landscape.h"
#include "world/scene.h"

namespace vk2::game_test {
namespace {

struct MeadowDriver {
    int frame = 0;
    int loadedAt = -1;
    bool statsReported = false;
};
MeadowDriver* g_meadow = nullptr;

// The statistics overlay's grass lines drawn since the last look (main thread).
std::vector<std::string> g_meadowTexts;
void ObserveMeadowText(float, float, const char* text, int count, uint32_t) {
    g_meadowTexts.emplace_back(text, strnlen(text, size_t(count)));
}

void MeadowSteps(MeadowDriver& d) {
    ++d.frame;
    const rend::Landscape* land = rend::GetLandscape();
    const rend::GrassSystem* grass = rend::GetGrassSystem();
    if (d.loadedAt < 0) {
        if (land && grass && grass->KindCount() > 0) {
            d.loadedAt = d.frame;
            uint32_t drawn = 0;
            const rend::SceneState& s = rend::GetSceneState();
            for (uint16_t i = 0; i < s.zoneCount; ++i) {
                const rend::SceneZone& z = *s.zones[i].zone;
                for (uint32_t n = z.innerCount; n < z.nodeCount; ++n) drawn += z.nodes[n].landscapeSector != nullptr;
            }
            Reportf("LAND %u %u %u %u", land->sectorCount, drawn, unsigned(land->surfaceCount),
                    unsigned(land->gameMaterialIds[0] != land->gameMaterialIds[1]));
            Reportf("GRASS %u %u %zu %zu", grass->GetTotalInstanceCount(), grass->KindCount(),
                    grass->alphaTestedLists.size(), grass->blendedLists.size());
            if (CVar* v = FindCVar("g_showGrassStats")) v->SetInt(1);
            g_meadowTexts.clear();
        } else if (d.frame > 3000) {
            Report("FAIL the meadow did not load");
            d.frame = -100000;
        }
    } else if (!d.statsReported && d.frame > d.loadedAt + 5) {
        // The overlay's grass page shows the level's grass system.
        d.statsReported = true;
        std::string all = "none", models = "none";
        for (const std::string& t : g_meadowTexts) {
            if (t.rfind("#instAll", 0) == 0) all = t;
            if (t.rfind("#models", 0) == 0) models = t;
        }
        Report("STATS " + all + " / " + models);
    }
}

class MeadowRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        outPath = (root / "out.txt").string();
    }
    std::string outPath;
};

TEST_F(MeadowRun, TheLevelLoadsItsLandscapeAndGrassWithoutErrors) {
    const std::string path = outPath;
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() +
            "\" -concmd \"wait 3; map levels/test/meadow; wait 20; wait 20; quit\"",
        [path]() {
            g_out = std::fopen(path.c_str(), "w");
            g_meadow = new MeadowDriver();
            DebugText::SetTextObserver(ObserveMeadowText);
            ListenToTicks([] {
                if (g_meadow) MeadowSteps(*g_meadow);
            });
        },
        240);
    ASSERT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> lines = Lines(ReadFile(outPath));
    ASSERT_EQ(lines.size(), 3u) << ReadFile(outPath);
    EXPECT_EQ(lines[0], "LAND 16 16 3 1");
    EXPECT_EQ(lines[1], "GRASS 3840 2 16 16");
    EXPECT_EQ(lines[2], "STATS #instAll 3840  / #models  2    ");
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log;
    EXPECT_EQ(Count(log, "[FATAL]"), 0) << log;
}

}  // namespace
namespace {

constexpr int kShotWidth = 320, kShotHeight = 240;
FrameCapture g_shots{kShotWidth, kShotHeight};
void OnShot(const char* kind) { g_shots.OnPresented(kind); }

// Captures five frames from a camera 2 above the ground at (-70, -100) looking
// along +z: grass on (A), grass off, grass off with every sector drawn as
// far away (the base alone, without the surface layers), neither landscape
// nor grass (the background), and grass on again at least 0.5 s of game
// time after A (B). A pixel of the near ground that the layers leave at
// the base's own colour is a hole in them.
struct ViewDriver {
    int phase = 0, waited = 0;
    float timeA = 0.0f, detailDistance = 0.0f;
    std::vector<uint32_t> a, noGrass, baseOnly, background, b;
};
ViewDriver* g_view = nullptr;

void Close() { plat::PushCloseRequest(GetMainWindow()->Native()); }

void ViewSteps(ViewDriver& d) {
    const rend::Landscape* land = rend::GetLandscape();
    auto capture = [&](int next) {
        if (++d.waited < 6) return;
        if (g_shots.state == 0) g_shots.state = 1;
        if (g_shots.state != 2) return;
        d.waited = 0;
        d.phase = next;
    };
    // The view camera stays where the test puts it, whatever moves it.
    if (d.phase > 0 && land) {
        if (rend::Camera* c = rend::GetActiveCamera()) {
            const Vec3 eye(-70.0f, land->HeightAt(-70.0f, -100.0f) + 2.0f, -100.0f);
            if (!(c->position == eye)) {
                c->position = eye;
                c->target = eye + Vec3(0.0f, -0.15f, 1.0f);
                c->dirty = 1;
            }
        }
    }
    // The settings below change between captures; the render job of the
    // frame before reads them, so it ends first (as a console command's
    // render sync does).
    if (d.phase == 2 || d.phase == 4 || d.phase == 11 || d.phase == 6) WaitRenderJobs();
    switch (d.phase) {
    case 0:
        if (!land || !rend::GetGrassSystem() || !rend::GetActiveCamera()) return;
        d.phase = 1;
        return;
    case 1: capture(2); return;
    case 2:
        d.a = g_shots.pixels;
        d.timeA = GameClock::gameTime;
        g_shots.state = 0;
        cvars::g_drawGrass.SetInt(0);
        d.phase = 3;
        return;
    case 3: capture(4); return;
    case 4:
        d.noGrass = g_shots.pixels;
        g_shots.state = 0;
        d.detailDistance = cvars::g_falloffDetailDist.GetFloat();
        cvars::g_falloffDetailDist.SetFloat(-1.0f);
        d.phase = 10;
        return;
    case 10: capture(11); return;
    case 11:
        d.baseOnly = g_shots.pixels;
        g_shots.state = 0;
        cvars::g_falloffDetailDist.SetFloat(d.detailDistance);
        cvars::g_drawLandscape.SetInt(0);
        d.phase = 5;
        return;
    case 5: capture(6); return;
    case 6:
        d.background = g_shots.pixels;
        g_shots.state = 0;
        cvars::g_drawLandscape.SetInt(1);
        cvars::g_drawGrass.SetInt(1);
        d.phase = 7;
        return;
    case 7:
        if (GameClock::gameTime - d.timeA < 0.5f) return;
        capture(8);
        return;
    case 8: {
        d.b = g_shots.pixels;
        int lower = 0, terrain = 0, grass = 0, moved = 0, outside = 0, total = 0, holes = 0;
        for (int y = 0; y < kShotHeight; ++y)
            for (int x = 0; x < kShotWidth; ++x) {
                const size_t i = size_t(y) * kShotWidth + size_t(x);
                const bool grassA = d.a[i] != d.noGrass[i], grassB = d.b[i] != d.noGrass[i];
                if (y >= kShotHeight / 2) {
                    ++lower;
                    terrain += d.noGrass[i] != d.background[i];
                    holes += d.noGrass[i] == d.baseOnly[i];
                    grass += grassA;
                }
                ++total;
                if (d.a[i] != d.b[i]) {
                    ++moved;
                    outside += !(grassA || grassB);
                }
            }
        Reportf("TERRAIN %.4f", double(terrain) / lower);
        Reportf("GRASS %.4f", double(grass) / lower);
        Reportf("WIND %.4f %d", double(moved) / total, outside);
        Reportf("HOLES %d", holes);
        d.phase = 9;
        Close();
        return;
    }
    default: return;
    }
}

}  // namespace

struct ViewNumbers {
    float terrain = 0, grass = 0, wind = 0;
    int outside = -1, holes = -1;
};

class MeadowView : public MeadowRun {
protected:
    ViewNumbers View() {
        const std::string path = outPath;
        ChildResult r = Run(
            "-multiCopies -logFull -ds \"" + Sources() + "\" -concmd \"wait 3; map levels/test/meadow\"",
            [path]() {
                g_out = std::fopen(path.c_str(), "w");
                g_view = new ViewDriver();
                GetShellObservers().framePresented = OnShot;
                ListenToTicks([] {
                    if (g_view) ViewSteps(*g_view);
                });
            },
            240);
        EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
        const std::vector<std::string> lines = Lines(ReadFile(outPath));
        ViewNumbers n;
        EXPECT_EQ(lines.size(), 4u) << ReadFile(outPath);
        if (lines.size() != 4u) return n;
        EXPECT_EQ(std::sscanf(lines[0].c_str(), "TERRAIN %f", &n.terrain), 1) << lines[0];
        EXPECT_EQ(std::sscanf(lines[1].c_str(), "GRASS %f", &n.grass), 1) << lines[1];
        EXPECT_EQ(std::sscanf(lines[2].c_str(), "WIND %f %d", &n.wind, &n.outside), 2) << lines[2];
        EXPECT_EQ(std::sscanf(lines[3].c_str(), "HOLES %d", &n.holes), 1) << lines[3];
        const std::string log = ReadFile(UserFolder() / "game.log");
        EXPECT_EQ(Count(log, "[ERROR]"), 0) << log;
        return n;
    }
};

TEST_F(MeadowView, TheGroundFillsTheViewAndOnlyTheGrassMovesInTheWind) {
    const ViewNumbers n = View();
    EXPECT_GE(n.terrain, 0.9f);
    EXPECT_GE(n.grass, 0.03f);
    EXPECT_GE(n.wind, 0.005f);
    EXPECT_EQ(n.outside, 0);
    // The surface layers cover the near ground whole.
    EXPECT_EQ(n.holes, 0);
}

TEST_F(MeadowView, AStillWindLeavesTheFramesEqual) {
    WriteFile(root / "data" / "gamedata" / "wind.dat",
              "MaxBendAngle 0\nBranchOscillationX_LaLsHaHs 0 1 0 1\nBranchOscillationY_LaLsHaHs 0 1 0 1\n");
    const ViewNumbers n = View();
    EXPECT_GE(n.grass, 0.03f);
    EXPECT_EQ(n.wind, 0.0f);
}

}  // namespace vk2::game_test
