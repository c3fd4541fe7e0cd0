// A race in the running game (SDL off-screen, 0.05 s steps, seeded random):
// the child installs a race rules class of its own (its OnStart queues the
// ready check, its Active ends once both gates are passed and the car was
// repaired, then Finish), on a flat landscape with the shipped defs: two
// checkpoint gates, a bonus and an artifact on the way, the player's car
// and a bot's car, the first gate as the GPS target. A "UI" table of the
// rules records each call with its game time. The virtual pad drives
// through both gates: the start lights come a second apart, both gates
// report the car, the bonus and the artifact are taken, `veh_repair`
// counts down 3, 2, 1 and the finish says "You_win", the final screen 3 s
// later; the arrow's yellow shows at the cl_gpsArrowPos point; the bot
// stays where it stood. No ERROR is logged.
#include <SDL2/SDL.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../chess/virtual_pad.h"
#include "app/clock/game_clock.h"
#include "core/console/console_commands.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "platform/random.h"
#include "script/script_dict.h"
#include "script/script_server.h"
#include "vehicles/vehicle.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// The car at z 56 facing -z; on its way the bonus, the first gate, the
// artifact and the second gate. The bot's car stands aside.
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="car" Def="Vehicle_TEST1" Pos="0 1.5 56"/>
  <Entity Name="bot" Def="Vehicle_TEST1" Pos="14 1.5 56"/>
  <Entity Name="bonus" Def="Bonus_TEST" Pos="0 1 42"/>
  <Entity Name="gate1" Def="CheckpointGate_TEST" Pos="0 0 28"/>
  <Entity Name="artifact" Def="Artifact_TEST" Pos="0 1 12" start_active="1"/>
  <Entity Name="gate2" Def="CheckpointGate_TEST" Pos="0 0 -6"/>
</EntityContainer></Scene>
)";

ai::BaseEntity* Entity(const char* name) { return LevelEntity(name); }
ai::Vehicle* Car() { return ai::Vehicle::Cast(LevelEntity("car")); }

// The test's race: ready check, countdown, a race through both gates and a
// repair, then the finish.
class TestRaceRules : public ai::GameplayRules {
public:
    StageHandler GetStateHandler(int id) override
    {
        if (id == ai::GameplayState::kActive)
            return static_cast<StageHandler>(&TestRaceRules::Race);
        return GameplayRules::GetStateHandler(id);
    }
    void OnStart() override
    {
        // The recording UI table first: the base's start shows the HUD.
        g_scriptServer.ExecString(R"(
            RaceUiCalls = {}
            UI = {}
            for _, n in ipairs({'ShowHud', 'SvetophoreStart', 'SvetophoreNext', 'SvetophoreHide', 'ShowFinalScreen',
                                'ShowWowMsgById', 'ShowInfoTextById'}) do
                UI[n] = function(self, ...)
                    local line = n
                    for _, a in ipairs({...}) do line = line .. ' ' .. tostring(a) end
                    RaceUiCalls[#RaceUiCalls + 1] = line
                end
            end)",
                                  "race test");
        ai::GameLogic* logic = ai::GetGameLogic();
        ai::PlayerSlot& player = logic->playerSlots[0];
        player.entity = Entity("car")->GetHandle();
        player.state = 4;
        player.kind = 1;
        ai::PlayerSlot& bot = logic->playerSlots[2];
        bot.entity = Entity("bot")->GetHandle();
        bot.state = 4;
        bot.kind = 2;
        bot.flags[ai::kSlotFlagBot] = 1;
        GameplayRules::OnStart();
        SetGpsTarget(Entity("gate1"));
        States().QueueStateById(ai::GameplayState::kReadyCheck);
    }
    void UpdateServer() override
    {
        GameplayRules::UpdateServer();
        ScriptDict calls;
        if (!ScriptDict::GetGlobalTable(calls, "RaceUiCalls"))
            return;
        for (int i = uiSeen; i < calls.GetLength(); ++i) {
            const char* line = nullptr;
            if (calls.GetStringAt(i, line))
                ui.push_back({GameClock::gameTime, line});
        }
        uiSeen = calls.GetLength();
    }
    void OnEnterCheckPoint(ai::BaseEntity* gate, ai::BaseEntity* vehicle) override
    {
        if (vehicle != Entity("car"))
            return;
        Reportf("ENTER %s", gate->GetName());
        if (gate == Entity("gate1") && gates == 0) {
            gates = 1;
            SetGpsTarget(Entity("gate2"));
        } else if (gate == Entity("gate2") && gates == 1) {
            gates = 2;
            SetGpsTarget(nullptr);
        }
    }
    bool OnTouchBonus(ai::BaseEntity* toucher, ai::BaseEntity* bonus) override
    {
        // Reported once per pick-up.
        if (bonus != lastTaken)
            Reportf("TAKEN %s by %s", bonus->GetName(), toucher ? toucher->GetName() : "nobody");
        Reportf("PIX %s asked at %.2f", bonus->GetName(), GameClock::gameTime);
        lastTaken = bonus;
        return true;
    }
    int Race(int&)
    {
        if (gates < 2 || !repaired)
            return ai::StageResult::kWait;
        States().ClearStates();
        States().QueueStateById(ai::GameplayState::kFinish);
        return ai::StageResult::kQueued;
    }

    struct Call {
        float time;
        std::string line;
    };
    std::vector<Call> ui;
    int uiSeen = 0;
    ai::BaseEntity* lastTaken = nullptr;
    int gates = 0;
    bool repaired = false;
};

// The window is 320 x 240; the run sets cl_gpsArrowPos to "0.5 0.2 10",
// the point (160, 48).
FrameCapture g_capture{320, 240};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

// The pixels near the point that show the arrow's yellow (its texture
// 0xF0D020, lit) with the arrow and differ without it.
int ArrowPixels(const std::vector<uint32_t>& with, const std::vector<uint32_t>& without, int cx, int cy)
{
    int n = 0;
    for (int y = cy - 10; y <= cy + 10; ++y)
        for (int x = cx - 10; x <= cx + 10; ++x) {
            const size_t i = size_t(y) * 320u + size_t(x);
            if (i >= with.size() || i >= without.size() || with[i] == without[i])
                continue;
            const int r = int(with[i] >> 16) & 255, g = int(with[i] >> 8) & 255, b = int(with[i]) & 255;
            if (r > b + 40 && g > b + 30)
                ++n;
        }
    return n;
}

TestRaceRules* Rules() { return static_cast<TestRaceRules*>(ai::GetGameplayRules()); }

// The time of the n-th UI call with this line, -1 when none.
float CallTime(const std::string& line, int n = 0)
{
    for (const auto& c : Rules()->ui)
        if (c.line == line && n-- == 0)
            return c.time;
    return -1.0f;
}

struct RaceState {
    std::unique_ptr<test::VirtualPad> pad;
    Vec3 botStart;
    std::vector<uint32_t> withArrow;
};

class RaceRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        const fs::path work = root / "data" / "levels" / "work";
        WriteFloorRoom(root, "race", kTableFloorSkin);
        WriteFlatLandscape(work, "race", 4.0f, "surface ground { material Default }\n");
        WriteWorkLevel(root, "race", "race", kScene);
    }
    std::string OutPath() const { return (root / "race.txt").string(); }
};

TEST_F(RaceRun, ThePadDrivesThroughBothGatesTheRepairCountsDownAndTheRaceIsWon)
{
    const std::string out = OutPath();
    const std::string args = "-multiCopies -logFull -ds \"" + Sources() +
                             "\" -concmd \"set timer_fixedstep 1; set timer_fixedvalue 0.05\"";
    ChildResult r = Run(
        args,
        [out]() {
            plat::SeedRandom(1);
            GetShellObservers().framePresented = OnPresented;
            auto st = std::make_shared<RaceState>();
            StartSteps(
                out,
                {{"the title", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      return logic && logic->levelRunning;
                  }},
                 Do("the race level",
                    [] {
                        ai::SetMissionRulesFactory([]() -> ai::GameplayRules* { return new TestRaceRules(); });
                        AppendCommandText("map levels/work/race\n");
                    }),
                 {"the level and the player's car", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      ai::Vehicle* car = Car();
                      return logic && logic->levelRunning && car && car->GetPhysicsVehicle() &&
                             ai::GetGameplayRules() && ai::GetGameplayRules()->IsStarted();
                  }},
                 Do("a pad holding the throttle",
                    [st] {
                        SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
                        st->pad = std::make_unique<test::VirtualPad>("race pad");
                        for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis)
                            st->pad->Axis(axis, 0);
                        st->pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
                        st->pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
                        st->botStart = Entity("bot")->GetPos();
                        ExecuteCommandLine("set cl_gpsArrowPos \"0.5 0.2 10\"");
                        Reportf("PAD %s", st->pad->ok() ? "attached" : "missing");
                    }),
                 // While the car waits for the go signal: a frame with the arrow, one without.
                 {"the first light", 200, [] { return CallTime("SvetophoreStart") >= 0.0f; }},
                 Capture(g_capture, "the arrow",
                         [st] {
                             st->withArrow = g_capture.pixels;
                             ExecuteCommandLine("set cl_gpsArrow 0");
                         }),
                 Frames(2),
                 Capture(g_capture, "no arrow",
                         [st] {
                             const int n = ArrowPixels(st->withArrow, g_capture.pixels, 160, 48);
                             Reportf("PIX %d arrow pixels at the point", n);
                             Reportf("ARROW %s", n >= 20 ? "shown at cl_gpsArrowPos" : "missing");
                             ExecuteCommandLine("set cl_gpsArrow 1");
                         }),
                 {"the go signal", 200, [] { return CallTime("SvetophoreHide") >= 0.0f; }},
                 Do("the lights",
                    [] {
                        const float t0 = CallTime("SvetophoreStart");
                        bool apart = t0 >= 0.0f;
                        for (int i = 0; i < 3; ++i)
                            apart = apart && std::fabs(CallTime("SvetophoreNext", i) - (t0 + float(i + 1))) < 0.06f;
                        apart = apart && std::fabs(CallTime("SvetophoreHide") - (t0 + 3.0f)) < 0.06f;
                        Reportf("PIX lights from %.2f", t0);
                        Reportf("LIGHTS %s", apart ? "a second apart" : "off");
                        Reportf("GPS %s", ai::GetGameplayRules()->GetGpsTarget() == Entity("gate1")->GetHandle()
                                              ? "gate1"
                                              : "other");
                    }),
                 {"both gates", 600, [] { return Rules()->gates == 2; }},
                 Do("the repair",
                    [st] {
                        st->pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
                        ExecuteCommandLine("veh_repair");
                    }),
                 {"the repair countdown", 200,
                  [] {
                      ai::GameplayRules* rules = ai::GetGameplayRules();
                      if (CallTime("ShowInfoTextById Repair_in_1_sec") < 0.0f || rules->GetRespawnCountdown(0) > 0.0f)
                          return false;
                      Rules()->repaired = true;
                      return true;
                  }},
                 {"the final screen", 200, [] { return CallTime("ShowFinalScreen") >= 0.0f; }},
                 Do("the end",
                    [st] {
                        for (const auto& c : Rules()->ui)
                            if (c.line.rfind("Svetophore", 0) != 0 && c.line != "ShowHud")
                                Reportf("UI %s", c.line.c_str());
                        const float won = CallTime("ShowWowMsgById You_win");
                        Reportf("PIX won at %.2f, final screen at %.2f", won, CallTime("ShowFinalScreen"));
                        Reportf("FINAL %s", std::fabs(CallTime("ShowFinalScreen") - won - 3.0f) < 0.06f
                                                ? "3 s later"
                                                : "off");
                        Vec3 moved3 = Entity("bot")->GetPos() - st->botStart;
                        moved3.y = 0.0f;  // it settles on its springs
                        const float moved = moved3.Length();
                        Reportf("PIX bot moved %.3f", moved);
                        Reportf("BOT %s", moved < 0.2f ? "still" : "moved");
                        st->pad.reset();
                    })})();
        },
        240);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r);
    const std::vector<std::string> lines = LinesWithoutPixels(ReadFile(OutPath()));
    EXPECT_EQ(lines, (std::vector<std::string>{"PAD attached", "ARROW shown at cl_gpsArrowPos",
                                               "LIGHTS a second apart", "GPS gate1",
                                               "TAKEN bonus by car", "ENTER gate1", "TAKEN artifact by car",
                                               "ENTER gate2", "UI ShowInfoTextById Repair_in_3_sec",
                                               "UI ShowInfoTextById Repair_in_2_sec",
                                               "UI ShowInfoTextById Repair_in_1_sec", "UI ShowWowMsgById You_win",
                                               "UI ShowFinalScreen", "FINAL 3 s later", "BOT still", "DONE"}))
        << ReadFile(OutPath());
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log;
}

}  // namespace
}  // namespace vk2::game_test
