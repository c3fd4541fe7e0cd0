// The race's sky on screen (llvmpipe, 320 x 240, the generated level
// "levels/work/race"): a camera above the road point farthest from the
// level's origin, looking 35 degrees up in four directions round it, sees
// sky over the whole band above the frame's centre every time. The course runs well
// beyond the sky model's radius, so the sky has to be drawn round the camera
// wherever it is.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arena_run_helpers.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "race_run_helpers.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 320, kHeight = 240;
FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

// The sky's blue, from the zenith's (40, 80, 170) to the horizon's
// (175, 205, 235).
bool SkyBlue(uint32_t p)
{
    const int r = int((p >> 16) & 255), g = int((p >> 8) & 255), b = int(p & 255);
    return b > r + 30 && b >= g && b > 100;
}

// The camera "view" at the eye, looking at the point.
void Aim(const Vec3& eye, const Vec3& at)
{
    if (ai::BaseEntity* view = LevelEntity("view")) view->SetPositionDirection(eye - at, eye);
    ExecuteCommandLine("set cam_mode 3");
    ExecuteCommandLine("cam_set view");
}

struct Lookout {
    Vec3 eye;
    Vec3 out;  // level, away from the origin
};

class RaceSkyPicture : public GeneratedRaceRun {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        SetUpRace(kWidth, kHeight);
    }
};

TEST_F(RaceSkyPicture, SkyFillsTheViewFarOutOnTheCourse)
{
    const std::string out = (root / "race_sky.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "race"),
        [out]() {
            auto at = std::make_shared<Lookout>();
            std::vector<RunStep> steps;
            steps.push_back({"the race", 3000, [] {
                                 ai::GameLogic* logic = ai::GetGameLogic();
                                 return logic && logic->levelRunning && RaceRules() && RaceRules()->IsStarted();
                             }});
            steps.push_back(Frames(10));
            steps.push_back(Do("the farthest road point", [at] {
                const std::vector<Vec3> road = LevelRoadPoints("road_1");
                Vec3 far{0, 0, 0};
                for (const Vec3& p : road)
                    if (Flat(p).Length() > Flat(far).Length()) far = p;
                Reportf("PIX road of %zu points, farthest %.1f m out", road.size(), Flat(far).Length());
                Reportf("ROAD %s", Flat(far).Length() > 250.0f ? "far out" : "near the origin");
                at->eye = far + Vec3{0, 2.0f, 0};
                at->out = Flat(far).GetNormalized();
                ai::EntityContainer* c = ai::GetEntityContainer();
                if (!c || !c->SpawnEntityByDefName("CameraEntity", "view")) Reportf("NO CAMERA");
            }));
            const char* names[4] = {"outwards", "left", "inwards", "right"};
            for (int k = 0; k < 4; ++k) {
                steps.push_back(Do(names[k], [at, k] {
                    const float yaw = float(k) * 1.5707964f;
                    const float c = std::cos(yaw), s = std::sin(yaw);
                    const Vec3 level{at->out.x * c - at->out.z * s, 0.0f, at->out.x * s + at->out.z * c};
                    Aim(at->eye, at->eye + level + Vec3{0, std::tan(35.0f * 3.1415927f / 180.0f), 0});
                }));
                steps.push_back(Frames(10));
                steps.push_back(Capture(g_capture, names[k], [k, names] {
                    KeepFramePicture(g_capture, "RACE_SKY_FRAMES", names[k]);
                    // The band above the frame's centre, below the race's
                    // panels at the top.
                    int sky = 0;
                    for (int y = kHeight / 4; y < kHeight / 2; ++y)
                        for (int x = 0; x < kWidth; ++x) sky += SkyBlue(g_capture.At(x, y));
                    const int all = kWidth * (kHeight / 2 - kHeight / 4);
                    Reportf("PIX %s: cam_mode %d, sky %d of %d, corner %06x", names[k], cvars::cam_mode.GetInt(), sky,
                            all, g_capture.At(0, 0));
                    Reportf("%s %s", names[k], sky >= all * 98 / 100 ? "under the sky" : "holes in the sky");
                }));
            }
            StartSteps(out, steps)();
            GetShellObservers().framePresented = OnPresented;
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    EXPECT_EQ(LinesWithoutPixels(ReadFile(out)),
              (std::vector<std::string>{"ROAD far out", "outwards under the sky", "left under the sky",
                                        "inwards under the sky", "right under the sky", "DONE"}))
        << ReadFile(out);
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log.substr(0, 20000);
}

}  // namespace
}  // namespace vk2::game_test
