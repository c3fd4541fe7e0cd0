// Lights and sounds of a level in the running game (SDL off-screen, software
// GL, sound through OpenAL Soft's wave writer): a room of one box zone whose
// floor is drawn with the static pattern; a point light that starts off and
// brightens the floor under it once "TurnOn" reaches it; an explosion's
// flash that lights the scene for its play and goes; a projector whose
// frustum the scene's projector pass takes onto the floor, where its spot
// shows, while it is on, and drops at "ToggleLight" and at "DisableDrawing";
// and a silent ambient sound that "FadeIn" 1 brings up over a second in the
// wave output; a sound group's volume set at once and faded back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "audio/sound_system.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "entity/variant.h"
#include "game/game_app.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "level/blast_wave.h"
#include "level/point_lights.h"
#include "level/projector.h"
#include "wave_output.h"
#include "whole_game_helpers.h"
#include "world/drawing/projectors.h"
#include "world/drawing/scene_lights.h"

namespace vk2::game_test {
namespace {

// The same pair sizes the capture and the settings that SetUp writes, so a pixel position worked
// out for the capture fits the frame the game draws.
constexpr int kWidth = 320, kHeight = 240;

// The camera entity looks along +z from behind and above the lamp's spot;
// the projector hangs turned over (its +Y down) beside it.
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="view" Def="CameraEntity" Pos="0 3 -6"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
  <Entity Name="lamp" Def="PointLight" Pos="0 1.5 6" start_off="true" ext_rad="4" int_rad="1"
          diffuse_color="0xFFFFFFFF" specular_color="0xFFFFFFFF"/>
  <Entity Name="spot" Def="Projector" Pos="4 5 6" Rot="1 0 0 0" fov="0.8" near_dist="0.01" far_dist="8"
          width="0.5" height="0.5" enabled="true" base_color="0xFFFFFFFF"/>
  <Entity Name="quiet" Def="EnvSoundGroupVolume" Pos="0 0 0" sound_groups="1" fade_over_time="0"/>
  <Entity Name="slow" Def="EnvSoundGroupVolume" Pos="0 0 0" sound_groups="1" fade_over_time="2"/>
  <Entity Name="hum" Def="AmbientSound" Pos="0 1 0" soundname="vd/ambience/board" max_distance="20" volume="1"
          flags="0" start_silent="true"/>
</EntityContainer></Scene>
)";

// Global because OnPresented, a plain function, fills it while the Capture steps below read it.
FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

// "SPOT <sets> <projectors in them>" of the scene's last projector pass.
std::string SpotState()
{
    // The text starts at SETS and callers put their own label in front, as in "SPOT on: SETS 1
    // PROJECTED 1". With no set at all the loop adds nothing and both numbers read 0.
    const auto& sets = rend::Scene::GetProjectorSets();
    uint32_t projected = 0;
    for (const rend::ProjectorSet& s : sets) projected += s.count;
    return "SETS " + std::to_string(sets.size()) + " PROJECTED " + std::to_string(projected);
}

// The floor point straight below the lamp, 1.5 away from it and so within its ext_rad of 4.
const Vec3 kUnderLamp{0, 0, 6};
const Vec3 kUnderSpot{4, 0, 6};

class LightsRun : public GameRunTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the lines after it write into the tree under root.
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        UseWaveOutput(root, BundledData(), Wave());
        // The new definition is appended to the text already there, so the bundled definitions
        // stay usable beside it.
        WriteFile(root / "data" / "gamedata" / "def" / "main.lua",
                  ReadFile(root / "data" / "gamedata" / "def" / "main.lua") +
                      "\nDef.lights_boom = { class = \"PhysExplosion\", light_minRadius = 1, light_maxRadius = 5,"
                      " light_time = 0.5, light_color = \"255 200 100 255\" }\n");
        // The name must match the "-s levels/work/lights" argument that the test starts the game
        // with.
        WriteFloorRoomLevel(root / "data", "lights", kScene);
    }
    std::string OutPath() const { return (root / "lights.txt").string(); }
    std::string Wave() const { return (root / "out.wav").string(); }
    // The number after "<name> " in the output; NAN when missing.
    double Value(const std::string& name) const
    {
        std::istringstream in(ReadFile(OutPath()));
        // A line counts only if it starts with the name and a space, and the first such line wins.
        // For "FADEIN 12.5000" the parse begins at offset 7, just past the space.
        for (std::string line; std::getline(in, line);)
            if (line.rfind(name + " ", 0) == 0) return std::strtod(line.c_str() + name.size() + 1, nullptr);
        // NAN rather than 0, so that the caller's isfinite check tells a missing line from a real
        // time.
        return NAN;
    }
};

// The steps run inside the child game and hand their findings over as text lines in the output
// file and as sound in the wave file; the checks on both come after the child has ended. The lamp
// stays on once lit, so the later light counts include it.
TEST_F(LightsRun, ALampBrightensTheFloorAProjectorComesAndGoesAndASoundFadesIn)
{
    const std::string out = OutPath();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\" -s levels/work/lights",
        [out, conf = (root / "alsoft.conf").string()]() {
            // Both variables are set before the steps start, because OpenAL Soft looks at them
            // when it is brought up: the first names its configuration file, the second restricts
            // it to the wave writer.
            setenv("ALSOFT_CONF", conf.c_str(), 1);
            setenv("ALSOFT_DRIVERS", "wave", 1);
            // Held through shared pointers because the steps run in later frames, after this
            // lambda has returned. The -1 marks a reading not taken yet.
            auto dark = std::make_shared<double>(-1);
            auto spotLit = std::make_shared<double>(-1);
            auto until = std::make_shared<double>(-1);
            // Makes a step that waits on the audio device's clock, the one the wave file is later
            // measured against. The first call sets the deadline and later calls return false
            // until it passes: hold(0.5) first called at 10.0 finishes at 10.5. Both waits share
            // one deadline, so it goes back to -1 on success; otherwise the second wait would find
            // the old deadline already past and end at once.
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
                      // Besides the level and its entities, the audio clock has to be running,
                      // since the sound steps take their times from it.
                      ai::GameLogic* logic = ai::GetGameLogic();
                      return logic && logic->levelRunning && LevelEntity("lamp") && LevelEntity("spot") && LevelEntity("hum") &&
                             AudioDeviceTime() > 0;
                  }},
                 Frames(20),
                 Capture(g_capture, "the floor unlit",
                         [dark, spotLit] {
                             int x = 0, y = 0;
                             *dark = PatchBrightness(g_capture, kUnderLamp, x, y);
                             // The pixel position and brightness are there for reading a failed
                             // run; the comparison at the end leaves PIX lines out.
                             Reportf("PIX dark %d %d %.1f", x, y, *dark);
                             *spotLit = PatchBrightness(g_capture, kUnderSpot, x, y);
                             Reportf("PIX spot %d %d %.1f", x, y, *spotLit);
                             // A missing lamp is reported as "on", so it fails the expected "LAMP
                             // off" instead of passing unseen.
                             auto* lamp = ai::PointLight::Cast(LevelEntity("lamp"));
                             Reportf("LAMP %s", lamp && !lamp->IsOn() ? "off" : "on");
                             Reportf("SPOT on: %s", SpotState().c_str());
                         }),
                 Do("the lamp on", [] { SendToEntity("lamp", "TurnOn"); }),
                 Frames(5),
                 Capture(g_capture, "the floor lit",
                         [dark] {
                             int x = 0, y = 0;
                             const double lit = PatchBrightness(g_capture, kUnderLamp, x, y);
                             Reportf("PIX lit %d %d %.1f", x, y, lit);
                             // Brighter means more than a fifth above the unlit reading: from 50,
                             // the lit floor must exceed 60. A dark reading of 0 or the initial -1
                             // gives "not brighter".
                             Reportf("FLOOR %s", *dark > 0 && lit > *dark * 1.2 ? "brighter" : "not brighter");
                         }),
                 // An explosion's flash: one more light while it plays, then none.
                 Do("a flash",
                    [] {
                        // Counted before the spawn, so the difference holds just what the
                        // explosion added.
                        const uint32_t before = rend::Scene::CountLights();
                        ai::PhysExplosion* boom = ai::SpawnPhysExplosion("lights_boom", {0, 1, 3});
                        Reportf("FLASH %s, lights %u more", boom ? "spawned" : "missing",
                                rend::Scene::CountLights() - before);
                        // The explosion goes as soon as its light is counted; the next step then
                        // watches for the light entity itself to disappear.
                        if (boom) boom->Remove();
                    }),
                 {"the flash over", 400,
                  [] {
                      ai::EntityContainer* c = ai::GetEntityContainer();
                      // Any point light other than the lamp is taken for the flash and keeps this
                      // step waiting.
                      for (int i = 0; c && i < c->Entities().Count(); ++i)
                          if (ai::BaseEntity* e = c->Entities().At(i); ai::PointLight::Cast(e) && e != LevelEntity("lamp"))
                              return false;
                      Reportf("FLASH over, lights %u", rend::Scene::CountLights());
                      return true;
                  }},
                 Do("the spot toggled", [] { SendToEntity("spot", "ToggleLight"); }),
                 Frames(4),
                 Capture(g_capture, "the spot off",
                         [spotLit] {
                             Reportf("SPOT toggled: %s", SpotState().c_str());
                             int x = 0, y = 0;
                             const double off = PatchBrightness(g_capture, kUnderSpot, x, y);
                             Reportf("PIX spot off %d %d %.1f", x, y, off);
                             // The test runs the other way from the lamp's: the earlier lit
                             // reading must exceed the present one by a fifth. With 90 before and
                             // 60 now, 90 > 72 gives "gone"; with 70 before it would be "kept".
                             Reportf("SPOT light %s", off > 0 && *spotLit > off * 1.2 ? "gone" : "kept");
                         }),
                 Do("the spot toggled back", [] { SendToEntity("spot", "ToggleLight"); }),
                 Frames(4),
                 Do("the spot back", [] { Reportf("SPOT back: %s", SpotState().c_str()); }),
                 Do("the spot undrawn", [] { SendToEntity("spot", "DisableDrawing"); }),
                 Frames(4),
                 Do("the spot gone", [] { Reportf("SPOT disabled: %s", SpotState().c_str()); }),
                 {"quiet before the fade", 100000, hold(0.5)},
                 Do("fade in",
                    [] {
                        // The time is noted just before the event is sent, so the fade cannot
                        // begin ahead of it. The test reads it back with Value to place its
                        // windows in the wave file.
                        Reportf("FADEIN %.4f", AudioDeviceTime());
                        SendToEntity("hum", "FadeIn", "1");
                    }),
                 {"the fade", 100000, hold(2.0)},
                 Do("the end", [] { Reportf("END %.4f", AudioDeviceTime()); }),
                 // A group's volume: at once without a fade time, over it with one.
                 Do("a group faded at once",
                    [] {
                        SendToEntity("quiet", "FadeVolume", "0.25");
                        // Read in the same step as the event, with no frame between, which is what
                        // shows the change to be immediate.
                        Reportf("GROUP at once %.2f", double(SoundSystem::Get()->Group(1).volume));
                    }),
                 Do("a group restored slowly",
                    [] {
                        SendToEntity("slow", "RestoreVolume");
                        const SoundGroup& g = SoundSystem::Get()->Group(1);
                        // Both entities act on group 1, so the restore starts from the 0.25 set by
                        // "quiet". No time has passed since the event, hence the full 2.0 seconds
                        // still left.
                        Reportf("GROUP restoring %.2f to %.2f over %.1f", double(g.volume), double(g.targetVolume),
                                double(g.fadeLeft));
                    })})();
            // Without this hook g_capture would receive no frames and the Capture steps would have
            // nothing to measure.
            GetShellObservers().framePresented = OnPresented;
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    // PIX, FADEIN and END lines carry measured numbers that differ between runs, so they are
    // dropped. The rest is fixed text compared as a whole, which also catches a step that is
    // missing, repeated or out of order.
    std::vector<std::string> lines;
    for (const std::string& line : Lines(ReadFile(out)))
        if (line.rfind("PIX ", 0) != 0 && line.rfind("FADEIN ", 0) != 0 && line.rfind("END ", 0) != 0)
            lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"LAMP off", "SPOT on: SETS 1 PROJECTED 1", "FLOOR brighter",
                                               "FLASH spawned, lights 1 more", "FLASH over, lights 1",
                                               "SPOT toggled: SETS 0 PROJECTED 0", "SPOT light gone", "SPOT back: SETS 1 PROJECTED 1",
                                               "SPOT disabled: SETS 0 PROJECTED 0", "GROUP at once 0.25",
                                               "GROUP restoring 0.25 to 1.00 over 2.0", "DONE"}))
        << ReadFile(out);

    // The sound: nothing before "FadeIn", then a rise over its second to a
    // steady level.
    WaveOutput wave;
    ASSERT_TRUE(wave.Read(ReadFile(Wave()))) << log;
    const double fade = Value("FADEIN");
    // The first window opens half a second before the fade, so an earlier fade would put its start
    // before the beginning of the file.
    ASSERT_TRUE(std::isfinite(fade) && fade > 0.5) << ReadFile(out);
    // The last window ends 1.5 s after the fade; 1.6 leaves a little room. For a fade at 3.0 the
    // windows are 2.5 to 2.98, 3.05 to 3.3, 3.7 to 3.95 and 4.2 to 4.5.
    ASSERT_GT(wave.Seconds(), fade + 1.6) << ReadFile(out);
    const double before = wave.Power(fade - 0.5, fade - 0.02);
    const double early = wave.Power(fade + 0.05, fade + 0.3);
    const double late = wave.Power(fade + 0.7, fade + 0.95);
    const double after = wave.Power(fade + 1.2, fade + 1.5);
    EXPECT_LT(before, 1e-7) << before;
    EXPECT_GT(late, 1e-5) << late;
    // A sound that jumped straight to full volume would have about equal power in both windows;
    // the gap is what shows a gradual rise.
    EXPECT_LT(early, late * 0.6) << early << " " << late;
    // Once the second is over the level must hold, not fall away again.
    EXPECT_GT(after, late * 0.9) << after << " " << late;
    const double onset = wave.FirstLoud(fade - 0.1, 0.001);
    EXPECT_GE(onset, fade - 0.02) << onset << " " << fade;
    // The onset may come well after the event, because a rise from silence needs time to pass the
    // 0.001 threshold.
    EXPECT_LT(onset, fade + 0.6) << onset << " " << fade;

    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
