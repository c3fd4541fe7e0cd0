// What the running game does with the services only a level brings, in
// whole runs on the bundled data (SDL off-screen, software GL, 640 x 480):
// the board camera carries the sound listener (a cue at the camera's right
// sounds on the right of OpenAL Soft's wave-file output, one at its left on
// the left); a script's rumble reaches a virtual pad, stops when it runs
// out and is dropped by the next level load; an entity drawn through an
// item of its own takes the scene's light list and, inside a zone, the
// zone's irradiance; a forced draw collects into the scene's draw list; the
// reflection cubemap follows the local player; a saved game that only names
// a level starts it with its physics world; and the first start loads with
// the fade off and announces a load that failed.
#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/input/controller_rumble.h"
#include "core/console/cvar_table.h"
#include "core/kernel/kernel_clock.h"
#include "core/kernel/message_bus.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_render.h"
#include "entity/game_logic.h"
#include "entity/save_game.h"
#include "entity/scene_physics_entity.h"
#include "game/game_app.h"
#include "game/main_window.h"
#include "game_run.h"
#include "physics/physics_world.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "core/registry/class_registry.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "script/script_server.h"
#include "audio/sound_system.h"
#include "chess/virtual_pad.h"
#include "world/scene.h"
#include "render/model/render_entity.h"
#include "world/irradiance.h"
#include "world/scene_item.h"
#include "world/scene_render_bridge.h"
#include "wave_output.h"
#include "whole_game_helpers.h"
#include "world/world_fixture.h"

namespace vk2::game_test {
namespace {

using Clock = std::chrono::steady_clock;

// ---- The child's side ----------------------------------------------------------

bool BoardStands() { return LuaString("Mission and Mission:HumanMayAct()") == "true" && rend::GetActiveCamera(); }

// One step of a run, called on every tick until it answers true; a step
// that takes more than its frames fails the run.
using Step = RunStep;
StepRun* g_driver = nullptr;

void OnTick() { g_driver->Tick(); }

// The fade flag when a level load began, and whether a failed load was
// announced.
int g_fadeAtLoad = -1;
bool g_loadFailed = false;

void OnBusMessage(const BusMessage& message)
{
    if (message.id == 2) OnTick();
    if (message.id == 50002) g_fadeAtLoad = cvars::isFadeShow.GetInt();
    if (message.id == kMsgLevelLoadFailed) g_loadFailed = true;
}

void StartDriver(const std::string& outPath, std::vector<Step> steps)
{
    g_out = std::fopen(outPath.c_str(), "w");
    g_driver = new StepRun();
    g_driver->steps = std::move(steps);
    const int slot = ListenToBus(OnBusMessage);
    MessageBus* bus = GetMessageBus();
    bus->Subscribe(slot, 50002);
    bus->Subscribe(slot, kMsgLevelLoadFailed);
}

// A step that waits for the wall-clock time.
Step Wait(double seconds)
{
    auto until = std::make_shared<Clock::time_point>();
    return {"wait", 100000, [until, seconds] {
                if (*until == Clock::time_point{}) *until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
                return Clock::now() >= *until;
            }};
}

Step WaitForBoard() { return {"the board", 3000, BoardStands}; }

void Post(int32_t id, int32_t a = 0)
{
    if (MessageBus* bus = GetMessageBus()) bus->Post(BusMessage{id, a, 0});
}

// The board's entities that draw a model through an item of their own.
std::vector<ai::BaseEntity*> DrawnEntities()
{
    std::vector<ai::BaseEntity*> out;
    ai::EntityContainer* container = ai::GetEntityContainer();
    if (!container) return out;
    for (int i = 0; i < container->Entities().Count(); ++i) {
        ai::BaseEntity* e = container->Entities().At(i);
        if (e->GetRenderInstance() && e->GetRenderInstance()->renderEntity && e->GetSceneItem() >= rend::kReservedItems)
            out.push_back(e);
    }
    return out;
}

// ---- The parent's side ----------------------------------------------------------

void Put16(std::string& s, uint32_t v)
{
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}
void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// A mono 16-bit tone as a WAV file.
std::string ToneWav(double seconds, double frequency = 440.0)
{
    const uint32_t rate = 44100, frames = uint32_t(seconds * rate);
    std::string data;
    for (uint32_t i = 0; i < frames; ++i)
        Put16(data, uint16_t(int16_t(16000.0 * std::sin(2 * M_PI * frequency * i / rate))));
    std::string out = "RIFF";
    Put32(out, 36 + uint32_t(data.size()));
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, rate);
    Put32(out, rate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out += "data";
    Put32(out, uint32_t(data.size()));
    return out + data;
}


class GameWires : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(640, 480);
    }
    std::string OutPath() const { return (root / "wires.txt").string(); }
    std::string RunOutput() const { return ReadFile(OutPath()); }
};

// ---- The listener ------------------------------------------------------------------

constexpr double kToneSeconds = 0.4;
constexpr double kCueGap = 0.9;

TEST_F(GameWires, ACueAtTheBoardCamerasRightSoundsOnTheRightAndAtItsLeftOnTheLeft)
{
    WriteFile(root / "data" / "sound" / "vd.fev",
              "vk2-sound-project 1\nproject vd\n"
              "category default\ncategory music\ncategory movies\ncategory voiceover\ncategory ui\ncategory ui_music\n"
              "group tests\n"
              "event tone3d\n  file sound/tone.wav\n  category default\n  mode 3d\n  distance 1 100\n");
    WriteFile(root / "data" / "sound" / "tone.wav", ToneWav(kToneSeconds));
    WriteFile(root / "data" / "sound" / "playlist.lua", "Music = {}\n");
    const std::string wave = (root / "out.wav").string();
    WriteFile(root / "alsoft.conf", "[wave]\nfile = " + wave + "\n");
    const std::string conf = (root / "alsoft.conf").string();

    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
        [&]() {
            setenv("ALSOFT_CONF", conf.c_str(), 1);
            setenv("ALSOFT_DRIVERS", "wave", 1);
            auto still = std::make_shared<int>(0);
            auto last = std::make_shared<Vec3>();
            // A cue 3 units to one side of the camera as it stands now.
            auto cueAtSide = [](float side) {
                return [side] {
                    rend::Camera* c = rend::GetActiveCamera();
                    const Vec3 forward = c->GetViewDirection().GetNormalized();
                    const Vec3 right = c->up.Cross(forward).GetNormalized();
                    SoundSystem* sound = SoundSystem::Get();
                    const int32_t cue =
                        sound ? sound->PlayCue(kCuePositioned, "vd/tests/tone3d", c->position + right * (3.0f * side)) : -1;
                    Reportf("CUE %s %s", side > 0 ? "right" : "left", cue != -1 ? "playing" : "refused");
                    return true;
                };
            };
            StartDriver(OutPath(),
                        {WaitForBoard(),
                         {"a still camera", 3000,
                          [still, last] {
                              const Vec3 p = rend::GetActiveCamera()->position;
                              *still = (p - *last).Length() < 1e-4f ? *still + 1 : 0;
                              *last = p;
                              return *still >= 5;
                          }},
                         {"right", 1, cueAtSide(1.0f)},
                         Wait(kCueGap),
                         {"left", 1, cueAtSide(-1.0f)},
                         Wait(kCueGap)});
        },
        300);
    ASSERT_EQ(r.exitCode, 0) << RunOutput() << OutputTail(r);
    ASSERT_EQ(Lines(RunOutput()), (std::vector<std::string>{"CUE right playing", "CUE left playing", "DONE"}))
        << RunOutput();

    WaveOutput out;
    ASSERT_TRUE(out.Read(ReadFile(wave)));
    const double first = out.FirstLoud(0);
    ASSERT_GE(first, 0);
    // The second cue starts after the first has ended and the gap has begun.
    const double second = out.FirstLoud(first + kToneSeconds + 0.2);
    ASSERT_GT(second, first + kToneSeconds);
    const double a0 = first + 0.05, a1 = first + kToneSeconds - 0.05;
    const double b0 = second + 0.05, b1 = second + kToneSeconds - 0.05;
    EXPECT_GT(out.Rms(out.right, a0, a1), 2 * out.Rms(out.left, a0, a1))
        << "right cue: left " << out.Rms(out.left, a0, a1) << " right " << out.Rms(out.right, a0, a1);
    EXPECT_GT(out.Rms(out.left, b0, b1), 2 * out.Rms(out.right, b0, b1))
        << "left cue: left " << out.Rms(out.left, b0, b1) << " right " << out.Rms(out.right, b0, b1);
}

// ---- Interface sounds ----------------------------------------------------------------

TEST_F(GameWires, AGlobalInterfaceSoundPlaysItsCue)
{
    WriteFile(root / "data" / "sound" / "vd.fev",
              "vk2-sound-project 1\nproject vd\n"
              "category default\ncategory music\ncategory movies\ncategory voiceover\ncategory ui\ncategory ui_music\n"
              "group ui\n"
              "event click\n  file sound/click.wav\n  category ui\n");
    WriteFile(root / "data" / "sound" / "click.wav", ToneWav(0.3, 660.0));
    WriteFile(root / "data" / "sound" / "playlist.lua", "Music = {}\n");
    const std::string wave = (root / "out.wav").string();
    WriteFile(root / "alsoft.conf", "[wave]\nfile = " + wave + "\n");
    const std::string conf = (root / "alsoft.conf").string();
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() +
                            "\" -concmd \"wait 20; scriptRun 'SystemGetGlobalObject([[UiManager]]):PlayGlobalSound("
                            "[[vd/ui/click]], false, true)'; wait 60; quit\"",
                        [&]() {
                            setenv("ALSOFT_CONF", conf.c_str(), 1);
                            setenv("ALSOFT_DRIVERS", "wave", 1);
                        },
                        300);
    ASSERT_EQ(r.exitCode, 0) << OutputTail(r);
    WaveOutput out;
    ASSERT_TRUE(out.Read(ReadFile(wave)));
    const double first = out.FirstLoud(0);
    ASSERT_GE(first, 0) << "no sound in the output";
    // The click's tone: 660 Hz, counted by the left channel's rising zero crossings.
    const size_t a = size_t((first + 0.05) * out.rate), b = size_t((first + 0.25) * out.rate);
    int crossings = 0;
    for (size_t i = a + 1; i < b && i < out.left.size(); ++i) crossings += out.left[i - 1] < 0 && out.left[i] >= 0;
    EXPECT_NEAR(crossings / 0.2, 660.0, 30.0);
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

// The bundled sound project with the synthesised sounds: the board sounds
// a move the player makes, and the title's playlist plays from the start.
TEST_F(GameWires, TheBundledGameSoundsTheMovesAndPlaysItsMusic)
{
    fs::copy(BundledData() / "sound", root / "data" / "sound", fs::copy_options::recursive);
    // Without the board's ambience and the menus' opening sound, so that
    // nothing sounds until a move.
    WriteFile(root / "data" / "sound" / "soundscapes.lua", "Soundscapes = { Board = {} }\n");
    std::string project = ReadFile(root / "data" / "sound" / "vd.fev");
    project.replace(project.find("event open\n"), std::strlen("event open\n"), "event unused_open\n");
    WriteFile(root / "data" / "sound" / "vd.fev", project);
    WriteFile(root / "alsoft.conf", "[wave]\nfile = " + (root / "out.wav").string() + "\n");
    const std::string conf = (root / "alsoft.conf").string();
    auto run = [&](const std::string& commands, WaveOutput& out) {
        fs::remove(root / "out.wav");
        ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\" -concmd \"" + commands + "\"",
                            [&]() {
                                setenv("ALSOFT_CONF", conf.c_str(), 1);
                                setenv("ALSOFT_DRIVERS", "wave", 1);
                            },
                            300);
        ASSERT_EQ(r.exitCode, 0) << OutputTail(r);
        ASSERT_TRUE(out.Read(ReadFile(root / "out.wav")));
        const std::string log = ReadFile(UserFolder() / "game.log");
        EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    };
    // (Settings go after a first wait: the configuration files run after the
    // command line's first commands.)
    // The chess level opens after the title, as New game does.
    const std::string quiet = "wait 1; set s_musicVolume 0; map levels/work/chess; wait 100; wait 60; quit";
    // Music off and nothing played: silence.
    WaveOutput still;
    run(quiet, still);
    EXPECT_LT(still.FirstLoud(0), 0) << "sound without a move";
    // Music off, e2-e4 chosen and played: the board's cues.
    WaveOutput moved;
    run(quiet + "; scriptRun 'select:Target(2, 5)'; chess_action 0; +chess_moveup 0; -chess_moveup 0; "
                "+chess_moveup 0; -chess_moveup 0; chess_action 0; wait 100; wait 60; quit",
        moved);
    EXPECT_GE(moved.FirstLoud(0), 0) << "the move made no sound";
    // Music on (the user configuration kept the 0): the title's playlist
    // sounds on the title level while nothing moves. The mission asks for it through the
    // command buffer, where it waits behind this command line's own waits:
    // the line's rest goes in after it.
    WaveOutput music;
    run("wait 1; set s_musicVolume 0.75; wait 100; scriptRun 'RuleConsole([[wait 200]]) RuleConsole([[quit]])'",
        music);
    const double start = music.FirstLoud(0);
    ASSERT_GE(start, 0) << "no music";
    EXPECT_GT(music.Rms(music.left, start, std::min(start + 1.0, music.left.size() / double(music.rate))), 0.005);
}

// ---- Rumble ------------------------------------------------------------------------

// A virtual game controller whose motors the test reads.
struct RumblePad {
    std::unique_ptr<test::VirtualPad> pad;
    std::atomic<uint32_t> low{0}, high{0};
    // The first speeds other than zero (a short effect may end within a
    // slow frame).
    std::atomic<uint32_t> firstLow{0}, firstHigh{0};
    std::atomic<bool> started{false};
    static int Rumble(void* self, Uint16 low, Uint16 high)
    {
        auto* pad = static_cast<RumblePad*>(self);
        pad->low = low;
        pad->high = high;
        if ((low || high) && !pad->started) {
            pad->firstLow = low;
            pad->firstHigh = high;
            pad->started = true;
        }
        return 0;
    }
    bool Attach()
    {
        pad = std::make_unique<test::VirtualPad>("rumble test pad", &RumblePad::Rumble, this);
        return pad->ok();
    }
};
RumblePad* g_pad = nullptr;

TEST_F(GameWires, AScriptsRumbleDrivesThePadUntilItEndsAndALevelLoadDropsIt)
{
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
        [&]() {
            SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
            g_pad = new RumblePad();
            const bool attached = g_pad->Attach();
            auto script = [](const char* text) {
                return [text] {
                    if (!g_scriptServer.ExecString(text, "game_wires_test"))
                        Reportf("FAIL %s: %s", text, g_scriptServer.GetLastError());
                    return true;
                };
            };
            auto motors = [](uint32_t low, uint32_t high) {
                return [low, high] { return g_pad->low == low && g_pad->high == high; };
            };
            StartDriver(OutPath(),
                        {{"the pad", 1,
                          [attached] {
                              if (!attached) Reportf("FAIL no virtual pad: %s", SDL_GetError());
                              return true;
                          }},
                         WaitForBoard(),
                         // Short: full left motor, half right, 0.3 s.
                         {"short rumble", 1, script("AddGamepadRumble(0.3, 1.0, 0.5)")},
                         {"motors on", 300, [] { return g_pad->started.load(); }},
                         {"on", 1, [] {
                              Reportf("RUMBLE %u %u", g_pad->firstLow.load(), g_pad->firstHigh.load());
                              return true;
                          }},
                         {"motors off", 600, motors(0, 0)},
                         {"off", 1, [] { Reportf("ENDED %u %u", g_pad->low.load(), g_pad->high.load()); return true; }},
                         // Long: a minute, then the level is loaded again.
                         {"long rumble", 1, script("AddGamepadRumble(60, 0.5, 0.5)")},
                         {"long motors on", 300, motors(32767, 32767)},
                         {"load", 1, [] { Post(kMsgLoadLevel); return true; }},
                         Wait(0.5),
                         WaitForBoard(),
                         Wait(0.5),
                         {"after", 1, [] {
                              Reportf("AFTER LOAD %u %u effects %d", g_pad->low.load(), g_pad->high.load(),
                                      GetRumbleEffectCount(0));
                              return true;
                          }}});
        },
        300);
    ASSERT_EQ(r.exitCode, 0) << RunOutput() << OutputTail(r);
    EXPECT_EQ(Lines(RunOutput()),
              (std::vector<std::string>{"RUMBLE 65535 32767", "ENDED 0 0", "AFTER LOAD 0 0 effects 0", "DONE"}))
        << RunOutput();
}

// ---- Light lists, forced draws, the cubemap and a level save --------------------------

// Counts the drawn entities whose items carry a light list.
std::string LitCount()
{
    const std::vector<ai::BaseEntity*> drawn = DrawnEntities();
    int lit = 0;
    for (ai::BaseEntity* e : drawn) {
        const rend::SceneItem* item = rend::Scene::GetItem(e->GetSceneItem());
        lit += item && item->lights ? 1 : 0;
    }
    return std::to_string(lit) + " of " + std::to_string(drawn.size());
}

TEST_F(GameWires, EntitiesTakeTheScenesLightsTheCubemapFollowsThePlayerAndALevelSaveHasItsWorld)
{
    // A saved game that only names the board's level.
    ai::SaveGame image;
    ASSERT_TRUE(image.Begin());
    image.WriteByte(1);
    image.WriteCString("levels/work/chess");
    ASSERT_TRUE(image.Finish());
    fs::create_directories(UserFolder() / "Saves");
    ASSERT_TRUE(image.WriteFile((UserFolder() / "Saves" / "test.sav").c_str()));

    // A pawn that is drawn through an item of its own, as every entity but
    // the always-visible markers is (the board and its 32 pieces too).
    WriteFile(root / "data" / "gamedata" / "def" / "main.lua",
              ReadFile(root / "data" / "gamedata" / "def" / "main.lua") +
                  "\nDef.wires_probe = { class = \"AnimatedEntity\", model = \"models/chess/pawn\", skin = \"white\" }\n");

    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
        [&]() {
            auto player = std::make_shared<Vec3>();
            auto spawn = [] {
                ai::EntityContainer* c = ai::GetEntityContainer();
                ai::BaseEntity* e = c ? c->SpawnEntityByDefName("wires_probe", "wires_probe") : nullptr;
                if (!e) return Reportf("FAIL the probe entity"), true;
                e->SetPosition(Vec3{3, 0, 3});
                return true;
            };
            auto world = [] {
                ai::EntityContainer* c = ai::GetEntityContainer();
                ai::BaseEntity* e = c ? c->GetEntityByName(ai::GameLogic::kSceneEntityName) : nullptr;
                auto* scene = e ? ClassCast<ai::ScenePhysicsEntity>(e, ai::ScenePhysicsEntity::s_classInfo)
                                : nullptr;
                RayHit hit;
                const bool below = PhysicsWorld::HasWorld() &&
                                   PhysicsWorld::RayTest({0, 50, 0}, {0, -1000, 0}, hit, QueryKinds::kAll, ~0u);
                Reportf("WORLD %s scene bodies %zu ray %s", PhysicsWorld::HasWorld() ? "yes" : "no",
                        scene ? scene->SceneBodies().size() : size_t(0), below ? "hits" : "misses");
                return true;
            };
            StartDriver(OutPath(),
                        {WaitForBoard(),
                         {"spawn", 1, spawn},
                         {"lights", 1, [] { Reportf("LIT %s", LitCount().c_str()); return true; }},
                         {"forced draw", 1,
                          [] {
                              std::vector<ai::BaseEntity*> drawn = DrawnEntities();
                              if (drawn.empty()) return Reportf("FAIL nothing drawn"), true;
                              const size_t before = rend::GetSceneRenderBridge().Draws().size();
                              drawn.front()->ForceUpdateRenderMatrices();
                              const size_t after = rend::GetSceneRenderBridge().Draws().size();
                              Reportf("FORCED %s", after > before ? "collected" : "queued");
                              return true;
                          }},
                         {"a local player", 1,
                          [player] {
                              ai::GameLogic* logic = ai::GetGameLogic();
                              std::vector<ai::BaseEntity*> drawn = DrawnEntities();
                              if (drawn.empty()) return Reportf("FAIL nothing drawn"), true;
                              ai::BaseEntity* e = drawn.back();
                              logic->playerSlots[logic->localSlot].entity = e->GetHandle();
                              *player = e->GetPos();
                              return true;
                          }},
                         Wait(0.2),
                         {"the cubemap", 1,
                          [player] {
                              const rend::SceneState& s = rend::GetSceneState();
                              const bool above = (s.cubemapOrigin - (*player + Vec3{0, 1, 0})).Length() < 1e-4f;
                              const bool recent = s.cubemapStamp + 1 >= GetKernelClock().frameCount &&
                                                  s.cubemapStamp <= GetKernelClock().frameCount;
                              Reportf("CUBEMAP %s %s", above ? "above the player" : "elsewhere",
                                      recent ? "this frame" : "stale");
                              ai::GameLogic* logic = ai::GetGameLogic();
                              logic->playerSlots[logic->localSlot].entity = ai::kNoEntity;
                              return true;
                          }},
                         {"load the save", 1, [] { Post(kMsgLoadGame, 0); return true; }},
                         Wait(0.5),
                         WaitForBoard(),
                         {"the world", 1, world},
                         {"spawn again", 1, spawn},
                         {"lights again", 1, [] { Reportf("LIT %s", LitCount().c_str()); return true; }}});
        },
        300);
    ASSERT_EQ(r.exitCode, 0) << RunOutput() << OutputTail(r);
    EXPECT_EQ(Lines(RunOutput()), (std::vector<std::string>{"LIT 34 of 34", "FORCED collected",
                                                            "CUBEMAP above the player this frame",
                                                            "WORLD yes scene bodies 2 ray hits", "LIT 34 of 34", "DONE"}))
        << RunOutput();
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("Failed to load game"), std::string::npos) << log;
}

TEST_F(GameWires, AnEntityInAZoneTakesTheZonesIrradiance)
{
    // A level of one box zone without probes, which lights what it holds
    // with its default irradiance, and the pawn standing in it.
    using namespace rend::test;
    WriteFile(root / "data" / "gamedata" / "def" / "main.lua",
              ReadFile(root / "data" / "gamedata" / "def" / "main.lua") +
                  "\nDef.wires_probe = { class = \"AnimatedEntity\", model = \"models/chess/pawn\", skin = \"white\" }\n");
    const std::vector<uint8_t> zone = ZoneModelFile({{5, QuadTreeChunk(TestZone::Room(1, Box(0, 0, 0, 10, 10, 10)))}});
    WriteFile(root / "data" / "levels" / "work" / "lit.mdl", std::string(zone.begin(), zone.end()));
    WriteFile(root / "data" / "levels" / "work" / "lit.mdf", rend::writer::BuildSkinFile({"p0"}));
    WriteFile(root / "data" / "levels" / "work" / "lit" / "Scene.xml",
              "<Scene><EntityContainer><Entity Name=\"wires_probe\" Def=\"wires_probe\" Pos=\"5 2 5\"/>"
              "</EntityContainer></Scene>\n");

    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\" -s levels/work/lit",
        [&]() {
            StartDriver(OutPath(),
                        {{"the level", 3000,
                          [] {
                              ai::GameLogic* logic = ai::GetGameLogic();
                              ai::EntityContainer* c = ai::GetEntityContainer();
                              return logic && logic->levelRunning && c && c->GetEntityByName("wires_probe");
                          }},
                         {"irradiance", 1, [] {
                              ai::BaseEntity* e = ai::GetEntityContainer()->GetEntityByName("wires_probe");
                              const auto* render = e->GetRenderInstance()
                                                       ? static_cast<const rend::RenderEntity*>(
                                                             e->GetRenderInstance()->renderEntity)
                                                       : nullptr;
                              const rend::IrradianceProbe expected = rend::DefaultIrradiance();
                              const bool lit = render && std::memcmp(render->Irradiance(), &expected.v[0][0],
                                                                     sizeof expected) == 0;
                              Reportf("ZONES %u IRRADIANCE %s", unsigned(rend::GetSceneState().zoneCount),
                                      lit ? "the zone's" : "none");
                              return true;
                          }}});
        },
        300);
    ASSERT_EQ(r.exitCode, 0) << RunOutput() << OutputTail(r);
    EXPECT_EQ(Lines(RunOutput()), (std::vector<std::string>{"ZONES 1 IRRADIANCE the zone's", "DONE"}))
        << ReadFile(UserFolder() / "game.log");
}

// ---- The first start ------------------------------------------------------------------

TEST_F(GameWires, TheFirstStartLoadsWithoutTheFadeAndAFailedOneIsAnnounced)
{
    for (const char* scene : {"", "levels/work/missing"}) {
        SCOPED_TRACE(scene);
        const std::string option = *scene ? std::string(" -s ") + scene : "";
        ChildResult r = Run(
            "-multiCopies -logFull -ds \"" + Sources() + "\"" + option,
            [&]() {
                StartDriver(OutPath(), {Wait(1.0), {"report", 1, [] {
                                            Reportf("FADE %d AT LOAD, %d AFTER; FAILED %s", g_fadeAtLoad,
                                                    cvars::isFadeShow.GetInt(), g_loadFailed ? "yes" : "no");
                                            return true;
                                        }}});
            },
            300);
        ASSERT_EQ(r.exitCode, 0) << RunOutput() << OutputTail(r);
        EXPECT_EQ(Lines(RunOutput()), (std::vector<std::string>{std::string("FADE 0 AT LOAD, 1 AFTER; FAILED ") +
                                                                    (*scene ? "yes" : "no"),
                                                                "DONE"}));
        const std::string log = ReadFile(UserFolder() / "game.log");
        EXPECT_EQ(log.find("Failed to start level 'levels/work/missing'") != std::string::npos, *scene != 0) << log;
    }
}

}  // namespace
}  // namespace vk2::game_test
