// Decals on the landscape in the running application (SDL off-screen,
// software GL): on the test meadow, with the grass off, an impact decal
// cast onto the terrain ahead of a fixed camera darkens the ground under it
// and leaves the ground beside it as it was.
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "core/console/cvar_table.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "whole_game_helpers.h"
#include "world/decals/decals_system.h"
#include "world/decals/scene_decals.h"
#include "world/landscape/landscape.h"

namespace vk2::game_test {
namespace {

// Compares two captures of the same view, one before the decal and one after it, at two points on
// the ground. In the child process StartMeadowRun sets up the steps, and each tick holds the
// camera in place and then advances them. Their reports go to a text file, which the fixture reads
// back and turns into colours. The captures are comparable only while the camera stays still and
// the window, the capture buffer and the projection share this one size.
constexpr int kWidth = 320, kHeight = 240;
FrameCapture g_frames{kWidth, kHeight};
void OnFramePresented(const char* kind) { g_frames.OnPresented(kind); }

// The camera 2 above the ground at (-70, -100), looking along +z and a
// little down; the decal 6 ahead, the ground beside it 3 to its right.
constexpr float kEyeX = -70.0f, kEyeZ = -100.0f;
// Takes the height from the terrain, so the eye, the decal and the sampled points all follow its
// slope. Without a landscape the height is 0.
Vec3 Ground(float x, float z)
{
    const rend::Landscape* l = rend::GetLandscape();
    return {x, l ? l->HeightAt(x, z) : 0.0f, z};
}

void HoldCamera()
{
    // Until the terrain is loaded Ground() would answer 0 and place the eye at the wrong height.
    if (!rend::GetLandscape()) return;
    rend::Camera* c = rend::GetActiveCamera();
    if (!c) return;
    const Vec3 eye = Ground(kEyeX, kEyeZ) + Vec3(0.0f, 2.0f, 0.0f);
    if (!(c->position == eye)) {
        c->position = eye;
        // The view drops 0.15 per unit ahead: 6 units out its centre is 0.9 below the eye, which
        // is 1.1 above level ground, so the hit appears below the middle of the picture.
        c->target = eye + Vec3(0.0f, -0.15f, 1.0f);
        c->dirty = 1;
    }
}

bool ScreenPoint(const Vec3& p, int& x, int& y) { return PointOnScreen(p, kWidth, kHeight, x, y); }

void ReportGround(const char* tag)
{
    // The second point is 3 to the side, beyond the reach of a decal of size 1.5.
    const std::pair<const char*, Vec3> points[2] = {{"HIT", Ground(kEyeX, kEyeZ + 6.0f)},
                                                     {"BESIDE", Ground(kEyeX + 3.0f, kEyeZ + 6.0f)}};
    for (const auto& [name, p] : points) {
        int x = 0, y = 0;
        // An off-screen line carries no numbers, so Colour() returns -1 for it and the test stops
        // there.
        if (!ScreenPoint(p, x, y))
            Reportf("%s %s off-screen", name, tag);
        else
            Reportf("%s %s %d %d %06x", name, tag, x, y, g_frames.At(x, y));
    }
}

// Lives outside StartMeadowRun because the ticks go on after that function has returned, and the
// tick callback captures nothing.
StepRun* g_run = nullptr;

void StartMeadowRun(const std::string& outPath)
{
    g_out = std::fopen(outPath.c_str(), "w");
    g_run = new StepRun();
    g_run->steps = {
        {"the meadow", 3000, [] { return rend::GetLandscape() && rend::GetActiveCamera() && rend::GetDecalsSystem(); }},
        {"no grass", 1,
         [] {
             // Grass over the sampled points would mix its own colours into the captures.
             cvars::g_drawGrass.SetInt(0);
             return true;
         }},
        Frames(30),
        Capture(g_frames, "bare", [] { ReportGround("bare"); }),
        {"the impact", 1,
         [] {
             rend::DecalsSystem* decals = rend::GetDecalsSystem();
             // The description has to be loaded before AddDecal refers to it by name.
             decals->Descriptions().LoadText(
                 "test", "test_scorch { diffuse { texture \"textures/chess/decal_scorch\" } blend alpha }", true);
             rend::Scene::AddDecal(Ground(kEyeX, kEyeZ + 6.0f), "test_scorch", {0, 1, 0}, {1, 0, 0}, 1.5f);
             // Counted in the same step as the request, before later frames turn it into a live
             // decal.
             Reportf("PENDING %u", decals->PendingCount());
             return true;
         }},
        Frames(10),
        Capture(g_frames, "scorched", [] {
            ReportGround("scorched");
            Reportf("LIVE %u", rend::GetDecalsSystem()->CountLiveDecals());
        }),
    };
    ListenToTicks([] {
        // The camera is put back before the step runs, so each step finds it in place.
        HoldCamera();
        g_run->Tick();
    });
    GetShellObservers().framePresented = OnFramePresented;
}

// Splits rrggbb into its channels: 0x102030 gives 16, 32, 48.
std::array<int, 3> Rgb(uint32_t c) { return {int(c >> 16) & 255, int(c >> 8) & 255, int(c) & 255}; }

class LandscapeDecalsRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
    }
    std::string OutPath() const { return (root / "out.txt").string(); }
    std::string Output() const { return ReadFile(OutPath()); }
    // The colour a line "name tag x y rrggbb" reports, or -1.
    long Colour(const std::string& name) const
    {
        std::istringstream in(Output());
        for (std::string line; std::getline(in, line);) {
            // The name must start the line and be followed by a space, so "HIT bare" matches
            // neither "HIT scorched" nor "BESIDE bare".
            if (line.rfind(name + " ", 0) != 0) continue;
            std::istringstream words(line.substr(name.size() + 1));
            int x = 0, y = 0;
            std::string hex;
            // The colour is read as text and converted in base 16, since reading it as a number
            // would take it as decimal: "405060" means 0x405060.
            if (words >> x >> y >> hex) return long(std::strtoul(hex.c_str(), nullptr, 16));
            return -1;
        }
        return -1;
    }
};

TEST_F(LandscapeDecalsRun, AnImpactOnTheTerrainDarkensTheGroundUnderIt)
{
    const std::string out = OutPath();
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\" -concmd \"wait 3; map levels/test/meadow\"",
                        [out] { StartMeadowRun(out); }, 240);
    ASSERT_EQ(r.exitCode, 0) << Output() << OutputTail(r);
    ASSERT_NE(Output().find("DONE"), std::string::npos) << Output();
    // One pending request (the leaf under the hit), one decal built on its
    // sector.
    EXPECT_NE(Output().find("PENDING 1"), std::string::npos) << Output();
    EXPECT_NE(Output().find("LIVE 1"), std::string::npos) << Output();

    const long bare = Colour("HIT bare"), scorched = Colour("HIT scorched");
    const long besideBare = Colour("BESIDE bare"), besideScorched = Colour("BESIDE scorched");
    // Black is 0 and a valid colour, so only negative values count as missing.
    ASSERT_TRUE(bare >= 0 && scorched >= 0 && besideBare >= 0 && besideScorched >= 0) << Output();
    const auto b = Rgb(uint32_t(bare)), s = Rgb(uint32_t(scorched));
    const auto bb = Rgb(uint32_t(besideBare)), bs = Rgb(uint32_t(besideScorched));
    for (int i = 0; i < 3; ++i) {
        // Each channel must lose at least 40 percent: 100 may become 60 at most. Beside the decal
        // a difference of 3 levels is allowed.
        EXPECT_LE(double(s[i]), double(b[i]) * 0.6) << Output();
        EXPECT_LE(std::abs(bs[i] - bb[i]), 3) << Output();
    }
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log;
}

}  // namespace
}  // namespace vk2::game_test
