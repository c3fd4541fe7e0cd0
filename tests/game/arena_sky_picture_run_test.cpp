// The arena's sky and lights on screen (llvmpipe, 800 x 600, the generated
// level "levels/work/arena"): a camera in the yard looking at the horizon
// sees the sky dome over the top of the frame, one in room 2 looking the
// same way sees none of it; a thunderbolt brightens the yard's sky by a
// fifth or more (it gives near two fifths); a rifle's muzzle flash by room
// 1's west wall lights the wall beside it by a quarter or more.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/weapons/firearms.h"
#include "app/clock/game_clock.h"
#include "arena_run_helpers.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level/sky_dome.h"
#include "level_run_helpers.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 800, kHeight = 600;
FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

// The sky's blue: the dome's texture runs from (40, 80, 170) at the zenith
// to (175, 205, 235) at the horizon.
bool SkyBlue(uint32_t p) {
    const int r = int((p >> 16) & 255), g = int((p >> 8) & 255), b = int(p & 255);
    return b > r + 30 && b >= g && b > 100;
}

struct Sky {
    std::vector<bool> blue;  // the top half's pixels of the sky's colour
    int count = 0;
    double brightness = 0;  // their mean channel sum
};
Sky g_yard;

Sky MeasureSky(const std::vector<bool>* where) {
    Sky s;
    s.blue.assign(size_t(kWidth) * kHeight / 2, false);
    double sum = 0;
    for (int y = 0; y < kHeight / 2; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t p = g_capture.At(x, y);
            const size_t i = size_t(y) * kWidth + x;
            const bool counted = where ? (*where)[i] : SkyBlue(p);
            if (!counted) continue;
            s.blue[i] = true;
            ++s.count;
            sum += double((p >> 16) & 255) + double((p >> 8) & 255) + double(p & 255);
        }
    s.brightness = s.count ? sum / s.count : 0;
    return s;
}

// The frame kept as a picture when ARENA_SKY_FRAMES names a folder.
void Dump(const char* name) { KeepFramePicture(g_capture, "ARENA_SKY_FRAMES", name); }

// The camera at the eye, looking at the point (it looks along its +z).
void Aim(const Vec3& eye, const Vec3& at) {
    if (ai::BaseEntity* view = LevelEntity("view")) view->SetPositionDirection(eye - at, eye);
    // One command a line: the line is not split at ";".
    ExecuteCommandLine("set cam_mode 3");
    ExecuteCommandLine("cam_set view");
}

// The wall's inner face and the muzzle beside it (room 1's west wall is
// at x = -18, 0.4 thick).
const Vec3 kWallPoint{-17.79f, 1.3f, 16.0f};
const Vec3 kMuzzle{-17.2f, 1.3f, 16.0f};
double g_wallDark = 0;
double g_wallLit = 0;

class ArenaSkyPicture : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
#ifndef VK2_ARENA_DATA_DIR
        GTEST_SKIP() << "the build wrote no arena";
#else
        UseBundledSettings(kWidth, kHeight);
        MountArenaData(root);
#endif
    }
};

TEST_F(ArenaSkyPicture, SkyInTheYardOnlyFlashBrightensItMuzzleLightsTheWall) {
    const std::string out = (root / "arena_sky.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "arena"),
        [out]() {
            std::vector<RunStep> steps;
            steps.push_back({"the level", 3000, [] {
                                 ai::GameLogic* logic = ai::GetGameLogic();
                                 if (!logic || !logic->levelRunning || !ai::PlayerCharacter::s_player) return false;
                                 ai::EntityContainer* c = ai::GetEntityContainer();
                                 if (!c || !c->SpawnEntityByDefName("CameraEntity", "view")) return Reportf("NO CAMERA"), true;
                                 // The monsters hold still and the weather's own
                                 // lightning stays away.
                                 ExecuteCommandLine("set npc_think 0");
                                 return true;
                             }});
            // The mission hands the view to the character camera a few
            // frames into play; the test's camera takes over after that.
            steps.push_back({"the character camera", 600, [] { return cvars::cam_mode.GetInt() == 6; }});
            steps.push_back(Frames(5));
            steps.push_back(Do("the yard", [] { Aim({0, 1.8f, -30}, {0, 6, 0}); }));
            steps.push_back(Frames(20));
            steps.push_back(Capture(g_capture, "the yard's sky", [] {
                ai::SkyDome* sky = ai::SkyDome::Registered();
                Dump("yard");
                Reportf("PIX cam_mode %d", cvars::cam_mode.GetInt());
                g_yard = MeasureSky(nullptr);
                Reportf("PIX yard sky %d pixels brightness %.1f", g_yard.count, g_yard.brightness);
                Reportf("YARD %s", g_yard.count > kWidth * kHeight / 2 / 3 ? "under the sky" : "without sky");
                if (sky) sky->StartFlash(2);
            }));
            // 0.1 to 0.25 s into the flash its brightness is near the top.
            steps.push_back(Frames(8));
            steps.push_back(Capture(g_capture, "the flash", [] {
                const Sky lit = MeasureSky(&g_yard.blue);
                Reportf("PIX flash brightness %.1f of %.1f", lit.brightness, g_yard.brightness);
                Reportf("FLASH %s", lit.brightness > 1.2 * g_yard.brightness ? "brightens the sky" : "shows nothing");
            }));
            steps.push_back(Frames(90));
            steps.push_back(Do("room 2", [] { Aim({0, 1.8f, 12}, {0, 3.5f, 21}); }));
            steps.push_back(Frames(20));
            steps.push_back(Capture(g_capture, "room 2", [] {
                Dump("room");
                const Sky room = MeasureSky(nullptr);
                Reportf("PIX room sky %d pixels", room.count);
                Reportf("ROOM %s", room.count < kWidth * kHeight / 2 / 50 ? "without sky" : "under the sky");
            }));
            steps.push_back(Do("the wall", [] {
                Aim({-13, 1.6f, 16}, kWallPoint);
                ai::EntityContainer* c = ai::GetEntityContainer();
                if (ai::BaseEntity* gun = c ? c->SpawnEntityByDefName("Weapons_AKM", "rifle") : nullptr)
                    gun->SetPosition(kMuzzle + Vec3{0.4f, 0, 0});
            }));
            steps.push_back(Frames(20));
            steps.push_back(Capture(g_capture, "the dark wall", [] {
                int x = 0, y = 0;
                g_wallDark = PatchBrightness(g_capture, kWallPoint, x, y);
                Reportf("PIX wall %.1f at %d %d", g_wallDark, x, y);
            }));
            // The flash flickers: the wall's brightest of three frames
            // under it, each after the flash is kept on for a few frames.
            for (int shot = 0; shot < 3; ++shot) {
                steps.push_back({"the flash on", 12, [] {
                                     static int frames = 0;
                                     if (auto* gun = dynamic_cast<ai::WeaponAKM*>(LevelEntity("rifle")))
                                         gun->GetMuzzleFlash().Update(kMuzzle);
                                     return ++frames % 4 == 0;
                                 }});
                steps.push_back(Capture(g_capture, "the lit wall", [shot] {
                    int x = 0, y = 0;
                    g_wallLit = std::max(g_wallLit, PatchBrightness(g_capture, kWallPoint, x, y));
                    if (shot < 2) return;
                    Reportf("PIX lit wall %.1f of %.1f", g_wallLit, g_wallDark);
                    Reportf("MUZZLE %s", g_wallLit > 1.25 * g_wallDark + 4 ? "lights the wall" : "leaves the wall dark");
                    if (auto* gun = dynamic_cast<ai::WeaponAKM*>(LevelEntity("rifle"))) gun->GetMuzzleFlash().Enable(false);
                }));
            }
            StartSteps(out, steps)();
            GetShellObservers().framePresented = OnPresented;
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    EXPECT_EQ(LinesWithoutPixels(ReadFile(out)),
              (std::vector<std::string>{"YARD under the sky", "FLASH brightens the sky", "ROOM without sky",
                                        "MUZZLE lights the wall", "DONE"}))
        << ReadFile(out) << log;
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
