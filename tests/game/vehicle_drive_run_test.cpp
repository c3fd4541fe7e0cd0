// Driving the shipped test vehicle in the running game (SDL off-screen,
// 0.05 s steps, seeded random): a level of flat landscape written by the
// land writer, "Vehicle_TEST1" on it, and a mission that hands it to the
// player (ControlByPlayer). A virtual pad holds the right trigger: the
// speed passes 20 km/h within 3 s and the spin bones turn; "+veh_left"
// turns the yaw, "veh_headlight" flips the headlight, and camera mode 2's
// chase camera follows the car. No ERROR is logged.
#include <SDL2/SDL.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../chess/virtual_pad.h"
#include "app/cameras/cameras.h"
#include "app/clock/game_clock.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "platform/random.h"
#include "vehicles/vehicle.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// Writes a small level, starts the game on it and walks a list of steps that drive the car and
// report what they saw. SetUp lays down the files under the name "vdrive", which the launch
// arguments must repeat. Inside the game the steps run in order and share one DriveState: an
// earlier step stores a reading, a later one compares with it and writes a verdict line. The test
// body then compares the verdicts as a whole list, while the lines starting with PIX carry
// measured numbers and are not part of it.
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="car" Def="Vehicle_TEST1" Pos="0 1.5 0"/>
</EntityContainer></Scene>
)";

// The name looked up here must be the one in kScene, and Car() uses it too. If the lookup fails,
// nobody drives the car and the first step never gets past IsPlayerDriven().
constexpr const char* kMission = R"(
Mission = sys.new(defaultMission)
function Mission:OnStart()
    local car = SystemGetGlobalObject("EntityContainer"):FindEntityByName("car")
    if car then car:ControlByPlayer(true) end
end
)";

// Looks the car up anew at each call, so no step holds a pointer from an earlier frame. The first
// step checks the result for null; the later ones rely on that.
ai::Vehicle* Car() { return ai::Vehicle::Cast(LevelEntity("car")); }

// The heading in the ground plane, in radians: 0 along +z and about 1.571 along +x. The y part is
// ignored, so pitching on the springs hardly matters.
float Yaw(ai::Vehicle* car)
{
    const Vec3 d = car->GetDirection();
    return std::atan2(d.x, d.z);
}

// The local transform of the front-left spin bone.
Matrix44 SpinBone(ai::Vehicle* car)
{
    // An index of 0 or below counts as no bone and gives a default matrix. Two such readings are
    // equal, so the spin check then reports "still".
    const int bone = car->wheels[ai::kWheelFL].spinBone;
    return bone > 0 ? car->GetBoneLocalTransform(bone) : Matrix44{};
}

// The largest change of a single element in the 3 x 3 part; the fourth row and column are left
// out, so a bone that is only shifted does not count. A turn of 0.02 rad away from identity
// changes an element by about 0.02, above the 0.01 the caller asks for.
float Difference(const Matrix44& a, const Matrix44& b)
{
    float d = 0.0f;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            d = std::fmax(d, std::fabs(a.m[r][c] - b.m[r][c]));
    return d;
}

// Held by a shared_ptr that the step lambdas copy, so it outlives the function that creates it. It
// owns the pad, which has to stay attached from the first trigger pull to the last step.
struct DriveState {
    std::unique_ptr<test::VirtualPad> pad;
    float start = 0.0f;
    float topSpeed = 0.0f;
    Matrix44 bone;
    float yaw = 0.0f;
    bool headlight = false;
    Vec3 camera;
};

class VehicleDriveRun : public GameRunTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first, as the paths below build on root.
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        const fs::path work = root / "data" / "levels" / "work";
        WriteFile(work / "vdrive.mdl", FloorRoomZoneFile());
        WriteFile(work / "vdrive.mdf",
                  "materials\n{\n\tmaterial \"chess/static\"\n\t{\n"
                  "\t\tparam DiffuseSampler { sampler { texture \"textures/chess/table\" } }\n\t}\n}\n");
        WriteFlatLandscape(work, "vdrive", 0.8f, "surface ground { material Default }\n");
        WriteWorkLevel(root, "vdrive", "vdrive", kScene);
        WriteFile(work / "vdrive" / "mission.lua", kMission);
    }
    std::string OutPath() const { return (root / "vdrive.txt").string(); }
};

TEST_F(VehicleDriveRun, ThePadDrivesTheShippedCarTheKeysSteerAndTheCameraFollows)
{
    const std::string out = OutPath();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "vdrive"),
        [out]() {
            // A fixed seed, together with the fixed time step, keeps the drive repeatable from run
            // to run.
            plat::SeedRandom(1);
            auto st = std::make_shared<DriveState>();
            StartSteps(
                out,
                {{"the level and the player's car", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      ai::Vehicle* car = Car();
                      return logic && logic->levelRunning && car && car->GetPhysicsVehicle() &&
                             car->IsPlayerDriven();
                  }},
                 Do("a pad",
                    [st] {
                        // The joystick subsystem must be up before a virtual pad can be attached.
                        SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
                        st->pad = std::make_unique<test::VirtualPad>("car pad");
                        for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis)
                            st->pad->Axis(axis, 0);
                        // A trigger rests at -32768, not at 0: left at 0 by the loop above, both
                        // would read as half pulled and the car would get throttle and brake at
                        // once.
                        st->pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
                        st->pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
                        Reportf("PAD %s", st->pad->ok() ? "attached" : "missing");
                        Reportf("PIX record %d", ai::GetGameLogic()->controllers[0].vehicle == Car()->GetHandle());
                    }),
                 // The car settles on its wheels.
                 {"on its wheels", 200, [] { return Car()->wheelsInContact == 4; }},
                 Frames(10),
                 Do("the right trigger",
                    [st] {
                        // The bone is read before the trigger is pulled, so the later comparison
                        // starts from the standing wheel.
                        ai::Vehicle* car = Car();
                        st->bone = SpinBone(car);
                        Reportf("BONE %s", car->wheels[ai::kWheelFL].spinBone > 0 ? "found" : "missing");
                        st->pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
                        st->start = GameClock::gameTime;
                    }),
                 {"20 km/h within 3 s", 200,
                  [st] {
                      ai::Vehicle* car = Car();
                      st->topSpeed = std::fmax(st->topSpeed, car->GetForwardSpeedKmh());
                      // The step ends on speed or on time, whichever comes first. At 0.05 s a
                      // frame, 3 s are 60 frames, well inside the limit of 200, so a slow car ends
                      // as the verdict "below 20" and not as a step that never finished.
                      if (st->topSpeed <= 20.0f && GameClock::gameTime < st->start + 3.0f) return false;
                      Reportf("PIX speed %.1f after %.2f s", st->topSpeed, GameClock::gameTime - st->start);
                      Reportf("SPEED %s", st->topSpeed > 20.0f ? "above 20" : "below 20");
                      Reportf("SPIN %s", Difference(SpinBone(car), st->bone) > 0.01f ? "turned" : "still");
                      // The heading is taken right before the key goes down, so the turn measured
                      // 20 frames later is the steering's.
                      st->yaw = Yaw(car);
                      ExecuteCommandLine("+veh_left");
                      return true;
                  }},
                 Frames(20),
                 Do("the left key let go",
                    [st] {
                        ai::Vehicle* car = Car();
                        // The remainder brings the difference into -pi to pi. Going from 3.1 to
                        // -3.1 gives -6.2 raw but about 0.083 wrapped, which rightly counts as
                        // straight.
                        const float turned = std::remainder(Yaw(car) - st->yaw, 6.2831853f);
                        Reportf("PIX yaw turned %.3f", turned);
                        Reportf("YAW %s", std::fabs(turned) > 0.1f ? "turned" : "straight");
                        ExecuteCommandLine("-veh_left");
                        // Saved before the command flips it, so the check works whichever state
                        // the light started in.
                        st->headlight = car->m_headlight;
                        ExecuteCommandLine("veh_headlight");
                    }),
                 Frames(6),
                 Do("the chase camera",
                    [st] {
                        Reportf("HEADLIGHT %s", Car()->m_headlight != st->headlight ? "flipped" : "unchanged");
                        cvars::cam_mode.SetInt(2);
                    }),
                 Frames(10),
                 Do("the camera near the car",
                    [st] {
                        Cameras* cameras = GetCameras();
                        const bool chase = cameras && cameras->ActiveCamera() == &cameras->vehicleCamera1;
                        // Without the chase camera the distance is -1 and the verdict is "away".
                        // The lower bound of 0.5 rejects a camera sitting on the car's origin.
                        const float d = chase ? (cameras->vehicleCamera1.position - Car()->GetPos()).Length() : -1;
                        Reportf("PIX camera %.2f from the car", d);
                        Reportf("CAMERA %s", chase && d > 0.5f && d < 30.0f ? "near" : "away");
                        st->camera = cameras ? cameras->vehicleCamera1.position : Vec3();
                    }),
                 Frames(20),
                 Do("the camera moved with it",
                    [st] {
                        Cameras* cameras = GetCameras();
                        const float moved = cameras ? (cameras->vehicleCamera1.position - st->camera).Length() : 0;
                        const float d = cameras ? (cameras->vehicleCamera1.position - Car()->GetPos()).Length() : -1;
                        Reportf("PIX camera moved %.2f, %.2f from the car", moved, d);
                        // Both parts are needed: a camera left behind would fail the first, one
                        // that flies off the second. Without cameras, moved is 0 and the answer is
                        // "no".
                        Reportf("FOLLOW %s", moved > 1.0f && d < 30.0f ? "yes" : "no");
                        st->pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
                        // The pad is detached here, while the game still runs, and not whenever
                        // the last lambda lets go of the state.
                        st->pad.reset();
                    })})();
        },
        240);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r);
    const std::vector<std::string> lines = LinesWithoutPixels(ReadFile(OutPath()));
    // A missing, additional or reordered verdict fails the comparison, and the whole output,
    // measured numbers included, is printed with it.
    EXPECT_EQ(lines, (std::vector<std::string>{"PAD attached", "BONE found", "SPEED above 20", "SPIN turned",
                                               "YAW turned", "HEADLIGHT flipped", "CAMERA near", "FOLLOW yes",
                                               "DONE"}))
        << ReadFile(OutPath());
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log;
}

}  // namespace
}  // namespace vk2::game_test
