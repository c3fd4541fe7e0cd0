// Level entities wired together in the running game (SDL off-screen,
// software GL, sound through OpenAL Soft's wave writer), on a room whose
// floor the static pattern draws: "Use" on a lever opens a door through the
// lever's "OnUsed", and the door's "OnFullyOpen" turns on a lamp, which
// brightens the floor under it; a box dropped through a laser fires the
// laser's "OnTouched" into a projector's "TurnOffLight", and the
// projector's spot leaves the floor; a wall moved before a shining flare
// fades it within a second; a silent ambient sound given "FadeIn" 1 rises
// in the wave output. Nothing logs an error on the way.
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/clock/game_clock.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "entity/variant.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "level/flare.h"
#include "level/point_lights.h"
#include "level/projector.h"
#include "level_run_helpers.h"
#include "wave_output.h"
#include "whole_game_helpers.h"
#include "world/drawing/projectors.h"

namespace vk2::game_test {
namespace {

// The window settings and the frame capture both take their size from here, so the two cannot
// drift apart.
constexpr int kWidth = 320, kHeight = 240;

// SetUp appends this to the game's own definition script, so it has to stay valid Lua. The scene
// refers to these entries by Def name, except chain_wall, which a step spawns while the level
// runs. The door and machine models are written by SetUp.
constexpr const char* kDefs = R"(
Def.chain_door = { class = "SimpleDoor", model = "models/work/door" }
Def.chain_lever = { class = "SwitchLever", model = "models/work/machine", physics = { solid_type = 2, static = true } }
Def.chain_box = { class = "BaseEntity", physics = { solid_type = 2, mass = 10 } }
Def.chain_flare = { class = "Flare", base_size = 2, occl_size = 0.5 }
Def.chain_wall = { class = "AnimatedEntity", model = "models/chess/board" }
)";

// The camera at z -6 looks along +z over the floor (its top at y 0, the
// clip below it holding the box). The lamp hangs over (0, 0, 6), the
// projector, turned over (its +Y down), over (4, 0, 6); the lever and the
// door stand at the far left, the laser runs across x at the far right, 3.5
// above the floor, with the box asleep over it; the flare shines at the
// left.
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="floor" Def="BaseClip" Pos="0 -1 0" clip_type="3" box_size="28 2 28"/>
  <Entity Name="view" Def="CameraEntity" Pos="0 3 -6"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
  <Entity Name="lever" Def="chain_lever" Pos="-11 0 12">
    <ActionList Name="m_usedEvent"><FireAction Target="door" Action="Open"/></ActionList>
  </Entity>
  <Entity Name="door" Def="chain_door" Pos="-11 0 9">
    <ActionList Name="m_fullyOpen"><FireAction Target="lamp" Action="TurnOn"/></ActionList>
  </Entity>
  <Entity Name="lamp" Def="PointLight" Pos="0 1.5 6" start_off="true" ext_rad="4" int_rad="1"
          diffuse_color="0xFFFFFFFF" specular_color="0xFFFFFFFF"/>
  <Entity Name="spot" Def="Projector" Pos="4 5 6" Rot="1 0 0 0" fov="0.8" near_dist="0.01" far_dist="8"
          width="0.5" height="0.5" enabled="true" base_color="0xFFFFFFFF"/>
  <Entity Name="laserEnd" Def="TagPoint" Pos="12 3.5 12"/>
  <Entity Name="laser" Def="EnvBeam" Pos="6 3.5 12" beam_end="laserEnd">
    <ActionList Name="m_touchedEvent"><FireAction Target="spot" Action="TurnOffLight"/></ActionList>
  </Entity>
  <Entity Name="box" Def="chain_box" Pos="9 8 12"/>
  <Entity Name="flare" Def="chain_flare" Pos="-6 3 12"/>
  <Entity Name="hum" Def="AmbientSound" Pos="0 1 0" soundname="vd/ambience/board" max_distance="20" volume="1"
          flags="0" start_silent="true"/>
</EntityContainer></Scene>
)";

// Points on the floor's top (centre y -1, height 2, so y 0) with the x and z of the lamp and the
// projector in kScene. Moving either entity there means moving its point here, or the brightness
// is sampled beside the light.
const Vec3 kUnderLamp{0, 0, 6};
const Vec3 kUnderSpot{4, 0, 6};

// The frame hook is a plain function with no state passed to it, so the capture it feeds sits at
// file scope, where the steps can reach it too.
FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

// Gives -1 when no flare is found, so the wait for a value above 0.5 cannot pass without one.
float FlareVisibility()
{
    ai::Flare* f = ai::Flare::Cast(LevelEntity("flare"));
    return f ? f->m_flares[0].visibility : -1.0f;
}

// A missing projector reads as false too, so the "SPOT on" report of the first capture is what
// shows that it was present and lit before the box falls.
bool SpotEnabled()
{
    ai::Projector* p = ai::Projector::Cast(LevelEntity("spot"));
    return p && p->m_enabled;
}

class LevelChainRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        UseWaveOutput(root, BundledData(), Wave());
        const fs::path models = root / "data" / "models" / "work";
        WriteSlidingBoxModel(models, "door", true);
        WriteSlidingBoxModel(models, "machine", false);
        // The old script is read back and kept in front of kDefs, so the definitions the game
        // already needs stay available.
        WriteFile(root / "data" / "gamedata" / "def" / "main.lua",
                  ReadFile(root / "data" / "gamedata" / "def" / "main.lua") + kDefs);
        // The name and folder must agree with the "-s levels/work/chain" argument of the run.
        WriteFloorRoomLevel(root / "data", "chain", kScene);
    }
    std::string OutPath() const { return (root / "chain.txt").string(); }
    std::string Wave() const { return (root / "out.wav").string(); }
    // The number after "<name> " in the output; NAN when missing.
    double Value(const std::string& name) const
    {
        std::istringstream in(ReadFile(OutPath()));
        // Takes the first line that starts with the name and a space, and parses what follows: for
        // "FADEIN 12.3456" the number starts at offset 7. The space keeps a longer name with the
        // same beginning from matching.
        for (std::string line; std::getline(in, line);)
            if (line.rfind(name + " ", 0) == 0) return std::strtod(line.c_str() + name.size() + 1, nullptr);
        return NAN;
    }
};

// Values one step leaves for a later one. The steps run after the lambda that builds them has
// returned, so they hold this through a shared pointer. The -1 defaults fail the "> 0" tests if a
// measurement was never taken.
struct Seen {
    double dark = -1, spotOn = -1;
    float wallAt = 0;
    ai::BaseEntity* walls[2] = {};
};

TEST_F(LevelChainRun, LeverDoorLampBeamProjectorFlareAndSoundTogether)
{
    const std::string out = OutPath();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\" -s levels/work/chain",
        [out, conf = (root / "alsoft.conf").string()]() {
            // OpenAL Soft reads these variables when it loads its configuration, so they must be
            // set before the game opens its sound device. The final 1 replaces values inherited
            // from the caller.
            setenv("ALSOFT_CONF", conf.c_str(), 1);
            setenv("ALSOFT_DRIVERS", "wave", 1);
            auto seen = std::make_shared<Seen>();
            auto until = std::make_shared<double>(-1);
            // Makes a step condition that waits in audio device time, the clock the wave file is
            // later measured by, not in frames. The first poll sets the deadline: hold(0.5) first
            // polled at 10.0 passes at the first poll at or after 10.5. The deadline is shared
            // between the holds, so it goes back to -1 on passing; otherwise the next hold would
            // find an expired one and pass at once.
            auto hold = [until](double seconds) {
                return [until, seconds] {
                    if (*until < 0) *until = AudioDeviceTime() + seconds;
                    if (AudioDeviceTime() < *until) return false;
                    *until = -1;
                    return true;
                };
            };
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      // The audio clock must be running as well, since the holds and the FADEIN
                      // mark are taken from it.
                      ai::GameLogic* logic = ai::GetGameLogic();
                      return logic && logic->levelRunning && LevelEntity("lever") && LevelEntity("hum") &&
                             AudioDeviceTime() > 0;
                  }},
                 // Two boards back to back, waiting behind the camera.
                 Do("the wall",
                    [seen] {
                        // Spawning happens here, well ahead, so that the timed step has nothing
                        // left to do but move the boards. A failed spawn leaves a null pointer,
                        // which both steps check.
                        for (int i = 0; i < 2; ++i) {
                            seen->walls[i] = ai::GetEntityContainer()->SpawnEntityByDefName("chain_wall", nullptr);
                            if (seen->walls[i]) seen->walls[i]->SetPosition(Vec3{-6, 3, -12});
                        }
                    }),
                 Frames(20),
                 Capture(g_capture, "before",
                         [seen] {
                             int x = 0, y = 0;
                             // The baselines for the later comparisons, taken with the lamp off
                             // and the spot on.
                             seen->dark = PatchBrightness(g_capture, kUnderLamp, x, y);
                             seen->spotOn = PatchBrightness(g_capture, kUnderSpot, x, y);
                             auto* lamp = ai::PointLight::Cast(LevelEntity("lamp"));
                             // A missing lamp is reported as "on" and a missing projector as
                             // "off", so either one breaks the expected line.
                             Reportf("LAMP %s, SPOT %s", lamp && !lamp->IsOn() ? "off" : "on",
                                     SpotEnabled() ? "on" : "off");
                         }),
                 Do("use the lever",
                    [] {
                        ai::BaseEntity* lever = LevelEntity("lever");
                        // Only the lever is touched. The door and the lamp follow through the
                        // scene's action lists, and the next step polls just the lamp, the end of
                        // that chain.
                        if (lever) lever->AcceptEvent("Use", nullptr, nullptr, ai::Variant{});
                    }),
                 {"the lamp on", 1200,
                  [] {
                      auto* lamp = ai::PointLight::Cast(LevelEntity("lamp"));
                      return lamp && lamp->IsOn();
                  }},
                 Frames(5),
                 Capture(g_capture, "the floor lit",
                         [seen] {
                             int x = 0, y = 0;
                             const double lit = PatchBrightness(g_capture, kUnderLamp, x, y);
                             // At least a fifth brighter: a dark value of 50 needs more than 60. A
                             // baseline of 0 or -1 is refused, as a ratio to it says nothing.
                             Reportf("FLOOR %s", seen->dark > 0 && lit > seen->dark * 1.2 ? "brighter" : "not brighter");
                         }),
                 Do("drop the box", [] { SendToEntity("box", "WakeUp"); }),
                 {"the beam touched", 1200, [] { return !SpotEnabled(); }},
                 Frames(5),
                 Capture(g_capture, "the spot gone",
                         [seen] {
                             int x = 0, y = 0;
                             const double off = PatchBrightness(g_capture, kUnderSpot, x, y);
                             Reportf("SPOT %s, projected %zu",
                                     off > 0 && seen->spotOn > off * 1.2 ? "went" : "stayed",
                                     rend::Scene::GetProjectorSets().size());
                         }),
                 {"the flare shines", 400, [] { return FlareVisibility() > 0.5f; }},
                 Do("the wall before the flare",
                    [seen] {
                        for (int i = 0; i < 2; ++i) {
                            // Opposite quarter turns about x stand the two boards upright, facing
                            // opposite ways. At z 9 they are between the camera and the flare: the
                            // line from (0, 3, -6) to (-6, 3, 12) crosses there at x -5, one unit
                            // from their centre.
                            const float s = i == 0 ? 0.70710677f : -0.70710677f;
                            if (seen->walls[i])
                                seen->walls[i]->SetPositionRotation(Quat(s, 0, 0, 0.70710677f), Vec3{-6, 3, 9});
                        }
                        // Real time is noted after the move, so the fade is measured from when the
                        // flare is covered.
                        seen->wallAt = GameClock::realTime;
                    }),
                 {"the flare fades", 400,
                  [seen] {
                      if (!(FlareVisibility() < 0.05f)) return false;
                      // Written once, on the poll that ends the step. A late fade still lets the
                      // run go on, and the comparison of the lines catches it.
                      Reportf("FLARE faded %s", GameClock::realTime - seen->wallAt <= 1.0f ? "within 1 s" : "late");
                      return true;
                  }},
                 {"quiet before the fade", 100000, hold(0.5)},
                 Do("fade in",
                    [] {
                        // The mark is written before the event is sent, so no part of the fade can
                        // come ahead of it. The half second held before it is the silent stretch
                        // measured afterwards, and the two seconds after it let the recording run
                        // past the fade.
                        Reportf("FADEIN %.4f", AudioDeviceTime());
                        SendToEntity("hum", "FadeIn", "1");
                    }),
                 {"the fade", 100000, hold(2.0)}})();
            GetShellObservers().framePresented = OnPresented;
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    std::vector<std::string> lines;
    // The FADEIN time differs from run to run, so it is left out of the exact comparison and read
    // separately through Value.
    for (const std::string& line : Lines(ReadFile(out)))
        if (line.rfind("FADEIN ", 0) != 0) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"LAMP off, SPOT on", "FLOOR brighter", "SPOT went, projected 0",
                                               "FLARE faded within 1 s", "DONE"}))
        << ReadFile(out);

    // The sound: nothing before "FadeIn", then a rise over its second.
    WaveOutput wave;
    ASSERT_TRUE(wave.Read(ReadFile(Wave()))) << log;
    const double fade = Value("FADEIN");
    // Rejects a missing mark (NAN) and one so early that the window starting half a second before
    // it would begin ahead of the file.
    ASSERT_TRUE(std::isfinite(fade) && fade > 0.5) << ReadFile(out);
    ASSERT_GT(wave.Seconds(), fade + 1.6) << ReadFile(out);
    // With the mark at 10.0 the windows are 9.5 to 9.98, 10.05 to 10.3 and 10.7 to 10.95. The gaps
    // around the mark keep a small offset between the clock and the file from mixing silence with
    // sound.
    const double before = wave.Power(fade - 0.5, fade - 0.02);
    const double early = wave.Power(fade + 0.05, fade + 0.3);
    const double late = wave.Power(fade + 0.7, fade + 0.95);
    EXPECT_LT(before, 1e-7) << before;
    EXPECT_GT(late, 1e-5) << late;
    // Comparing the two parts of the fade tells a gradual rise from a sound that jumps straight to
    // its full level, which would give nearly equal powers.
    EXPECT_LT(early, late * 0.6) << early << " " << late;

    // Expectations, not assertions, so one failed run lists all the error lines together.
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
