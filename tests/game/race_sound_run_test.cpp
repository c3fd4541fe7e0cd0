// A race as a player hears it, in OpenAL Soft's wave-file output (SDL
// off-screen, the game's own clock so that game and sound keep pace): a
// level whose folder holds race.lua, a long straight with two gates, the
// player's car on the grid with the race cars' motor loops (a table the
// test appends, bands as the race cars' tables lay them out). The race's
// playlist starts with the race; idling on the grid and speeding up after
// "go", the note heard is the motor's rpm / 20 Hz and rises with it; the
// countdown's cues "speech_one", "speech_two", "speech_three" and
// "speech_go" and, once the pad has driven the car through the first gate
// (the motor switched off by then), "speech_checkpoint" each start within
// 0.5 s of their event. The child stamps its events and the cues the sound
// system starts with the audio device's clock, the wave file's time line.
// No ERROR is logged.
#include <AL/alc.h>
#include <AL/alext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../chess/virtual_pad.h"
#include "audio/music_manager.h"
#include "audio/sound_system.h"
#include "core/console/console_commands.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "platform/audio/sound_events.h"
#include "platform/random.h"
#include "script/script_dict.h"
#include "script/script_server.h"
#include "vehicles/race_gameplay_rules.h"
#include "vehicles/vehicle.h"
#include "wave_output.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// The straight runs along -z from the grid at z 170; the first gate stands
// at z 20, the second behind the grid.
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="road" Def="PathObject" Pos="0 0 0"><Point p="0 0 175"/><Point p="0 0 0"/><Point p="0 0 -175"/><FollowingPath name="road"/></Entity>
  <Entity Name="g1" Def="RaceSound_Gate" Pos="0 0 20"/>
  <Entity Name="g2" Def="RaceSound_Gate" Pos="0 0 182"/>
  <Entity Name="car0" Def="Vehicle_TEST1" Pos="0 1.5 170"/>
</EntityContainer></Scene>
)";

// The start lights count into a global, which the child stamps.
constexpr const char* kRaceFile = R"(
Race = { gates = { "g1", "g2" }, grid = { "car0" }, road = "road", time_limit = 300 }
UI = UI or {}
RaceLights = {}
UI.SvetophoreStart = function(self) RaceLights[#RaceLights + 1] = "start" end
UI.SvetophoreNext = function(self) RaceLights[#RaceLights + 1] = "next" end
)";

// The race cars' motor loops on the test car, its rpm shown as it is
// (0..7000), and wide gates.
constexpr const char* kMotor = R"(
RaceSound_Motor = {
    min_rpm = 0, max_rpm = 7000,
    def_gear_up_lower = 2500,
    gear_up_lower_1_2 = 3000, gear_up_lower_2_3 = 3500, gear_up_lower_3_4 = 3800, gear_up_lower_4_5 = 4000,
    gear_up = 6000,
    on_load = {
        { sample = "vd/vehicle/race_on_low", start = 500, length = 3000, natural = 2000 },
        { sample = "vd/vehicle/race_on_mid", start = 3000, length = 2500, natural = 4000 },
        { sample = "vd/vehicle/race_on_high", start = 5000, length = 2500, natural = 6200 },
    },
    off_load = {
        { sample = "vd/vehicle/race_idle", start = 500, length = 2500, natural = 900 },
        { sample = "vd/vehicle/race_coast", start = 2500, length = 5000, natural = 4000 },
    },
}
Def.Vehicle_TEST1.motor_snd = "RaceSound_Motor"
-- Gates whose trigger spans the whole straight, so that a car that drifts
-- off the middle still passes them.
Def.RaceSound_Gate = {}
for k, v in pairs(Def.CheckpointGate_TEST) do Def.RaceSound_Gate[k] = v end
Def.RaceSound_Gate.trigger_box_min = Vec3(-80, 0, -1.5)
Def.RaceSound_Gate.trigger_box_max = Vec3(80, 5, 1.5)
)";

// ---- The child's side ----------------------------------------------------------

ai::RaceGameplayRules* Rules() { return dynamic_cast<ai::RaceGameplayRules*>(ai::GetGameplayRules()); }
ai::Vehicle* Car() { return ai::Vehicle::Cast(LevelEntity("car0")); }

struct Watch {
    std::set<int32_t> seenCues;
    int lights = 0;
    int gates = 0;
    bool musicStopped = false;
    double lastRpm = -1;
    double goAt = -1;  // the device time of the go signal
};
Watch g_watch;

void Event(const char* what) { Reportf("EVENT %.4f %s", AudioDeviceTime(), what); }

// Every tick: the cues the sound system started (once each), the lights and
// gates as they come, the car's motor rpm; the race's music is stopped
// once it has started, so that the motor is heard alone.
void OnTick() {
    SoundSystem* s = SoundSystem::Get();
    if (!s) return;
    const double now = AudioDeviceTime();
    for (int i = 0; i < kMaxSoundCues; ++i) {
        const SoundCue& c = SoundCueSlot(i);
        if (!c.inUse || !c.event || g_watch.seenCues.count(c.handle)) continue;
        g_watch.seenCues.insert(c.handle);
        const char* name = nullptr;
        int32_t position = 0, length = 0;
        c.event->GetInfo(&name, &position, &length);
        Reportf("CUE %.4f %s", now, name ? name : "?");
        if (name && std::string(name) == "vd/music/race" && !g_watch.musicStopped) {
            g_watch.musicStopped = true;
            if (MusicManager* m = MusicManager::Get()) m->Stop();
        }
    }
    ScriptDict lights;
    const int n = g_scriptServer.IsRunning() && ScriptDict::GetGlobalTable(lights, "RaceLights") ? lights.GetLength() : 0;
    for (; g_watch.lights < n; ++g_watch.lights) {
        Reportf("EVENT %.4f light%d", now, g_watch.lights);
        if (g_watch.lights == 3) g_watch.goAt = now;
    }
    if (ai::RaceGameplayRules* rules = Rules())
        for (; g_watch.gates < rules->GatesPassed(0); ++g_watch.gates) Reportf("EVENT %.4f gate%d", now, g_watch.gates);
    // Once for each step of the device's clock (frames come faster).
    ai::Vehicle* car = Car();
    if (car && now > g_watch.lastRpm) {
        g_watch.lastRpm = now;
        const ai::MotorSound& m = car->motor;
        const float rpm = std::clamp(m.minRpm + (m.maxRpm - m.minRpm) * m.rpmFraction, m.minRpm, m.maxRpm);
        Reportf("RPM %.4f %.0f %d %.1f", now, double(rpm), int(m.onLoad), double(car->GetPos().z));
    }
}

// ---- The parent's side ---------------------------------------------------------

struct Stamp {
    double time;
    std::string name;
};
struct Rpm {
    double time, rpm;
};

class RaceSoundRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        UseWaveOutput(root, BundledData(), Wave());
        const fs::path work = root / "data" / "levels" / "work";
        WriteFloorRoom(root, "racesnd", kTableFloorSkin);
        WriteFlatLandscape(work, "racesnd", 12.0f, "surface ground { material Default }\n");
        WriteWorkLevel(root, "racesnd", "racesnd", kScene);
        WriteFile(work / "racesnd" / "race.lua", kRaceFile);
        AppendToDataFile(root, "gamedata/def/vehicles.lua", kMotor);
    }
    std::string Wave() const { return (root / "out.wav").string(); }
    std::string OutPath() const { return (root / "race_sound.txt").string(); }
};

TEST_F(RaceSoundRun, TheCuesComeWithTheirEventsAndTheMotorsNoteFollowsItsRpm) {
    const std::string out = OutPath();
    const std::string args = "-multiCopies -logFull -ds \"" + Sources() + "\" -concmd \"set s_logEmit 1\"";
    ChildResult r = Run(
        args,
        [out, conf = (root / "alsoft.conf").string()]() {
            setenv("ALSOFT_CONF", conf.c_str(), 1);
            setenv("ALSOFT_DRIVERS", "wave", 1);
            plat::SeedRandom(1);
            ListenToTicks(OnTick);
            auto pad = std::make_shared<std::unique_ptr<test::VirtualPad>>();
            StartSteps(out,
                       {{"the title", 3000,
                         [] {
                             ai::GameLogic* logic = ai::GetGameLogic();
                             return logic && logic->levelRunning;
                         }},
                        Do("the race level", [] { AppendCommandText("map levels/work/racesnd\n"); }),
                        {"the race and the car", 3000,
                         [] {
                             ai::GameLogic* logic = ai::GetGameLogic();
                             return logic && logic->levelRunning && Rules() && Rules()->IsStarted() && Car() &&
                                    Car()->GetPhysicsVehicle();
                         }},
                        Do("a pad",
                           [pad] {
                               SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
                               *pad = std::make_unique<test::VirtualPad>("race sound pad");
                               for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis) (*pad)->Axis(axis, 0);
                               (*pad)->Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
                               (*pad)->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
                           }),
                        // The throttle once "go" is spoken, so that the motor's
                        // rise does not stand in for the word's onset.
                        {"the go signal", 30000,
                         [] { return g_watch.goAt >= 0 && AudioDeviceTime() > g_watch.goAt + 0.7; }},
                        Do("full throttle", [pad] { (*pad)->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767); }),
                        // The motor falls silent before the gate, so that the
                        // checkpoint's cue is heard alone.
                        {"near the gate", 30000, [] { return Car()->GetPos().z < 80.0f; }},
                        Do("the motor off",
                           [] {
                               Reportf("PIX car at x %.2f", double(Car()->GetPos().x));
                               Event("motor_off");
                               ExecuteCommandLine("set veh_motorSndEnable 0");
                           }),
                        {"the gate", 30000, [] { return g_watch.gates >= 1; }},
                        Frames(60),
                        Do("stop", [pad] {
                            (*pad)->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
                            pad->reset();
                        })})();
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    const std::string report = ReadFile(out);
    ASSERT_EQ(r.exitCode, 0) << report << OutputTail(r) << log;
    ASSERT_NE(report.find("DONE"), std::string::npos) << report << log;

    std::map<std::string, double> events = EventStamps(report);
    std::vector<Stamp> cues;
    std::vector<Rpm> rpms;
    for (const std::string& line : Lines(report)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "CUE") {
            Stamp c;
            in >> c.time >> c.name;
            cues.push_back(c);
        } else if (kind == "RPM") {
            Rpm p;
            in >> p.time >> p.rpm;
            rpms.push_back(p);
        }
    }
    WaveOutput wave;
    ASSERT_TRUE(wave.Read(ReadFile(Wave()))) << "no wave output";
    auto cueAfter = [&cues](const std::string& name, double from) -> const Stamp* {
        for (const Stamp& c : cues)
            if (c.name == name && c.time >= from - 0.001 && c.time <= from + 0.5) return &c;
        return nullptr;
    };

    // The race's playlist started with the race.
    EXPECT_TRUE(std::any_of(cues.begin(), cues.end(), [](const Stamp& c) { return c.name == "vd/music/race"; }))
        << report;

    // The countdown and the checkpoint: each cue starts with its event, and
    // its sound begins in the output within 0.5 s.
    const std::pair<const char*, const char*> spoken[] = {{"light0", "vd/announcer/speech_one"},
                                                          {"light1", "vd/announcer/speech_two"},
                                                          {"light2", "vd/announcer/speech_three"},
                                                          {"light3", "vd/announcer/speech_go"},
                                                          {"gate0", "vd/announcer/speech_checkpoint"}};
    for (const auto& [event, cue] : spoken) {
        SCOPED_TRACE(event);
        ASSERT_TRUE(events.count(event)) << report;
        const double at = events[event];
        ASSERT_NE(cueAfter(cue, at), nullptr) << "no cue " << cue << " after the event\n" << report;
        // Spoken words swell in gently, so the onset is where the output
        // first rises well above its level just before the event (the idle
        // motor on the grid, nothing at the gate).
        const double before = wave.Power(at - 0.3, at - 0.02);
        double onset = -1;
        for (double t = at - 0.02; t < at + 0.5 && onset < 0; t += 0.002)
            if (wave.Power(t, t + 0.01) > 4 * before + 1e-5) onset = t;
        ASSERT_GE(onset, 0.0) << "nothing starts within 0.5 s of " << at << " (power there " << wave.Power(at, at + 0.5)
                              << ", before " << before << ")\n"
                              << report;
        EXPECT_LE(onset - at, 0.5);
    }
    // The countdown's lights came about a second apart on the sound's clock
    // too (the game keeps pace with it).
    EXPECT_NEAR(events["light3"] - events["light0"], 3.0, 0.3);

    // The motor, idling on the grid and speeding up after "go", until it is
    // switched off: in each 0.2 s stretch where no cue is spoken and the shown
    // rpm holds within 6 %, the note heard (by its harmonics) is rpm / 20 Hz.
    std::vector<std::pair<double, double>> speech;
    for (const Stamp& c : cues)
        if (c.name.rfind("vd/announcer/", 0) == 0) speech.push_back({c.time, c.time + 1.0});
    const double to = events["motor_off"];
    const std::vector<float> mono = wave.Mono();
    struct Window {
        double rpm, heard;
    };
    std::vector<Window> windows;
    double from = to;
    for (const Stamp& c : cues)
        if (c.name.rfind("vd/vehicle/race_", 0) == 0) from = std::min(from, c.time + 0.1);
    for (double t = from; t + 0.2 < to; t += 0.2) {
        if (std::any_of(speech.begin(), speech.end(),
                        [t](const auto& s) { return t + 0.25 > s.first && t < s.second; }))
            continue;
        double lo = 1e9, hi = 0, sum = 0;
        int n = 0;
        for (const Rpm& p : rpms)
            if (p.time >= t && p.time <= t + 0.2) lo = std::min(lo, p.rpm), hi = std::max(hi, p.rpm), sum += p.rpm, ++n;
        if (n < 2 || hi > 1.06 * lo) continue;
        const double mean = sum / n;
        // The output lags the tick that set the pitch by a mixing period.
        const double heard = Pitch(mono, wave.At(t + 0.02), wave.At(t + 0.22) - wave.At(t + 0.02), wave.rate);
        windows.push_back({mean, heard});
    }
    ASSERT_GE(windows.size(), 5u) << report;
    int matching = 0;
    std::ostringstream seen;
    for (const Window& w : windows) {
        seen << " " << int(w.rpm) << "rpm:" << int(w.heard) << "Hz";
        if (std::fabs(w.heard - w.rpm / 20) <= 0.08 * w.rpm / 20) ++matching;
    }
    EXPECT_GE(matching * 10, int(windows.size()) * 8) << seen.str();
    // The rpm range the windows cover, and the note rising with it.
    const auto [low, high] = std::minmax_element(windows.begin(), windows.end(),
                                                 [](const Window& a, const Window& b) { return a.rpm < b.rpm; });
    EXPECT_GT(high->rpm, 1.5 * low->rpm) << seen.str();
    EXPECT_GT(high->heard, 1.3 * low->heard) << seen.str();

    for (const std::string& line : Lines(r.output + log))
        EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
