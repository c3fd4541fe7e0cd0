// The race's interface in the running application (SDL off-screen, 0.05 s
// steps), on a small stand-in race level the test writes as
// levels/work/race (a flat landscape, a closed road, two gates, four cars,
// a short time limit): at the title the race's throttle is rebound through
// Options to I; Title, Extras, Race start the level; the start lights go
// red, red, amber, green a second apart while the held throttle leaves the
// braked car where it stands, and it drives after go; the panel shows the
// lap, the time and the speed; R's repair counts down as news; Escape
// pauses and Resume goes on; V switches to the cabin view and back; at the
// time limit the final screen lists the four racers by place, "Race again"
// starts the race anew and "Title" goes back to the title, with no ERROR
// logged.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "menu_driving.h"
#include "script/script_server.h"
#include "vehicles/race_gameplay_rules.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 400, kHeight = 300;
// The letters' codes are those of the capitals: 73 is I, 82 is R, 86 is V. The rebinding step
// passes 73 to the script as a literal, so kKeyI and that literal must change together.
constexpr int kEscape = 27, kEnter = 13, kDown = 40, kKeyI = 73, kKeyR = 82, kKeyV = 86;

// car0 is the car the test drives and measures. It starts 10 units to the side of car1, while the
// other three stand 4 units apart. The race file below refers to the road, gates and cars by these
// names.
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="road" Def="PathObject" Pos="0 0 0"><Point p="-30 0 30"/><Point p="-30 0 -30"/><Point p="30 0 -30"/><Point p="30 0 30"/><FollowingPath name="road"/></Entity>
  <Entity Name="g1" Def="CheckpointGate_TEST" Pos="0 0 -30" Rot="0 0.7071068 0 0.7071068"/>
  <Entity Name="g2" Def="CheckpointGate_TEST" Pos="0 0 30" Rot="0 0.7071068 0 0.7071068"/>
  <Entity Name="car0" Def="Vehicle_TEST1" Pos="-44 1.5 14"/>
  <Entity Name="car1" Def="Vehicle_TEST1" Pos="-34 1.5 10"/>
  <Entity Name="car2" Def="Vehicle_TEST1" Pos="-30 1.5 10"/>
  <Entity Name="car3" Def="Vehicle_TEST1" Pos="-26 1.5 10"/>
</EntityContainer></Scene>
)";

// The 20 s limit is what ends both races here, and is why the final screen is expected to show all
// four racers as not finished.
constexpr const char* kRaceFile = R"(
Race = { gates = { "g1", "g2" }, grid = { "car0", "car1", "car2", "car3" }, road = "road", time_limit = 20 }
)";

// Null when there are no rules or when they are not the race's, as may be the case at the title;
// Racing tests this before anything is asked of them.
ai::RaceGameplayRules* Rules() { return dynamic_cast<ai::RaceGameplayRules*>(ai::GetGameplayRules()); }

Vec3 PlayerCar()
{
    // Without the car the position is the origin, so callers should only rely on it once Racing
    // has returned true.
    ai::BaseEntity* car = LevelEntity("car0");
    return car ? car->GetPos() : Vec3{};
}

// Leaves height out, so a car that only settles on its wheels counts as standing still: (3, 5, 4)
// is 5 units from the origin.
float Flat(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, 0.0f, a.z - b.z}.Length(); }

// What the steps carry from one to the next.
struct Seen : FrameWait {
    // Starts equal to the script's word for unlit lights, so the first lit stage shows up as a
    // change.
    std::string lights = "off";
    // Grows in step with times: entry i of one belongs to entry i of the other.
    std::vector<std::string> stages;
    std::vector<float> times;
    // The reference point for both measurements, the one before go and the one after driving.
    Vec3 atFirstLight;
    float movedBeforeGo = 0.0f;
    // The differing repair messages in the order they appeared.
    std::vector<std::string> infos;
    std::string views;
    // Tells which of the final screen's choices have been made: 0 none, 1 "Race again", 2 "Title".
    // It keeps each key sequence from being sent again while a level loads.
    int starts = 0;
};
// The steps' functions capture nothing and reach their shared state through this pointer, so it
// must be set before the first of them runs.
Seen* g_seen = nullptr;

bool Racing()
{
    // The order matters: the logic and the rules are tested for null before use, and the script is
    // asked last. It serves for the first start and the restart, so it can't by itself tell a new
    // race from the old one.
    ai::GameLogic* logic = ai::GetGameLogic();
    return logic && logic->levelRunning && Rules() && Rules()->IsStarted() && LuaString("RaceHud.active") == "true" &&
           LuaString("GetLevelName()") == "race";
}

std::string HudLine(int layer)
{
    // Asks the script for the window's text on the given layer. The layers read here are 1 for the
    // lap, 2 for the time, 3 for the speed and 4 for the boost.
    return LuaString("UI.RaceHud.w:GetText(" + std::to_string(layer) + ", 0):ToMultiByte()");
}

// The lights' changes with their game times until go; the car held by the
// throttle key meanwhile.
RunStep Countdown()
{
    // Looks at the lights on each call and records only changes, so a stage lit for many frames
    // counts once. It ends at the fourth stage, green.
    return {"the countdown", 400, [] {
                Seen& s = *g_seen;
                const std::string now = LuaString("RaceHud.lights");
                // "off" is never stored as a stage, so the stages start with the first red light.
                if (now != s.lights && now != "off") {
                    // The position is taken just before the throttle goes down, so any movement
                    // the key causes is measured from here.
                    if (s.stages.empty()) {
                        s.atFirstLight = PlayerCar();
                        // The rebound throttle, held through the countdown.
                        plat::PushKeyEvent(GetMainWindow()->Native(), kKeyI, true);
                    }
                    s.stages.push_back(now);
                    s.times.push_back(GameClock::gameTime);
                    // The third stage is amber, the last change before go. Measuring here keeps
                    // the drive after green out of the result.
                    if (s.stages.size() == 3) s.movedBeforeGo = Flat(PlayerCar(), s.atFirstLight);
                }
                s.lights = now;
                return s.stages.size() >= 4;
            }};
}

std::vector<RunStep> Steps()
{
    return {
        {"title", 3000, [] { return Shown() == "Title"; }},
        Do("rebind the throttle",
           [] {
               // Names the first race action as the one waiting for a key and hands the script the
               // key directly, without walking through the Options menu. The countdown's key press
               // depends on this binding.
               g_scriptServer.ExecString("OptionsMenu.capturing = OptionsMenu.RACE_ACTIONS[1] "
                                         "OptionsMenu.Captured(73)",
                                         "race_hud_run_test");
               Reportf("OPTIONS throttle %s", LuaString("OptionsMenu.KeysText(OptionsMenu.RACE_ACTIONS[1])").c_str());
           }),
        {"to extras", 200,
         [] {
             // Returns false until the whole key sequence has been sent; only then is the menu's
             // label read.
             if (!g_seen->Keys(TitleKeysTo(kTitleExtras), 5, 10)) return false;
             Reportf("EXTRAS %s", LuaString("UI.Menu_Extras_Race.w:GetText(1, 0):ToMultiByte()").c_str());
             return true;
         }},
        {"race", 100, [] { return g_seen->Keys({kDown, kDown, kEnter}, 5, 5); }},
        {"the race level", 3000, Racing},
        Countdown(),
        Do("go",
           [] {
               const Seen& s = *g_seen;
               std::string stages;
               for (const std::string& st : s.stages) stages += (stages.empty() ? "" : " / ") + st;
               Reportf("LIGHTS %s", stages.c_str());
               bool apart = true;
               // Changes are seen only once per 0.05 s step, so a gap may be a step or two off:
               // 1.10 s passes, 1.15 s does not.
               for (size_t i = 1; i < s.times.size(); ++i) apart = apart && std::fabs(s.times[i] - s.times[i - 1] - 1.0f) < 0.11f;
               Reportf("LIGHTS one second apart %s", apart ? "yes" : "no");
               // The exact distance is for the reader only, as PIX lines are left out of the
               // comparison; the next line carries the verdict.
               Reportf("PIX moved before go %.3f", double(s.movedBeforeGo));
               Reportf("BEFORE GO the car %s", s.movedBeforeGo < 0.3f ? "stays" : "moves");
           }),
        Frames(40),
        Do("driving",
           [] {
               // Still measured from the first light. The 40 frames before this give the car 2 s
               // to cover more than one unit.
               Reportf("AFTER GO the car %s", Flat(PlayerCar(), g_seen->atFirstLight) > 1.0f ? "drives" : "stays");
               // Text that is not a number, such as "nil", becomes 0, and the speed is then not
               // accepted as shown.
               const int speed = std::atoi(LuaString("RaceHud.speed").c_str());
               // Values that vary from run to run are turned into fixed words when they have the
               // right form. Otherwise the raw text is printed, so a failed comparison shows what
               // the panel really said. The speed must match the script's number exactly.
               Reportf("HUD %s / %s / speed %s / %s", HudLine(1).c_str(),
                       HudLine(2).rfind("Time: 0:0", 0) == 0 ? "time running" : HudLine(2).c_str(),
                       speed > 0 && HudLine(3) == "Speed: " + std::to_string(speed) + " km/h" ? "shown" : HudLine(3).c_str(),
                       HudLine(4).rfind("Boost: ", 0) == 0 ? "boost shown" : HudLine(4).c_str());
               // Lets go of the key pressed in the countdown; the two calls belong together though
               // they sit in different steps.
               plat::PushKeyEvent(GetMainWindow()->Native(), kKeyI, false);
           }),
        // R asks for a repair: its countdown shows as news by id.
        {"repair", 200,
         [] {
             Seen& s = *g_seen;
             // R goes down once: the counter is 0 only on the first call, and once a message has
             // been stored it is no longer looked at.
             if (s.infos.empty() && s.wait++ == 0) Key(kKeyR);
             const std::string info = LuaString("RaceHud.info");
             // "nil" is the script's text for no message. Comparing with the last entry keeps a
             // message that stays up for many frames from being stored twice.
             if (info != "nil" && (s.infos.empty() || s.infos.back() != info)) s.infos.push_back(info);
             if (info != "Repair in 1 s") return false;
             // The counter is shared by the steps, and later ones expect to begin at 0, so it is
             // put back after its use here.
             s.wait = 0;
             std::string seen;
             for (const std::string& i : s.infos) seen += (seen.empty() ? "" : " / ") + i;
             Reportf("REPAIR %s", seen.c_str());
             return true;
         }},
        {"escape pauses", 60,
         [] {
             if (!g_seen->KeyPress(kEscape)) return false;
             // The menu and the timer's pause variable are reported together, since a menu could
             // open without stopping the game.
             Reportf("PAUSE %s paused %s", Shown().c_str(), LuaString("GetCvarValue('timer_uiPause')").c_str());
             return true;
         }},
        {"resume", 60,
         [] {
             // Enter alone resumes, without a move through the menu first.
             if (!g_seen->KeyPress(kEnter)) return false;
             Reportf("RESUMED menu %s paused %s", Shown().c_str(), LuaString("GetCvarValue('timer_uiPause')").c_str());
             // One known id and one unknown. The unknown one comes back as its own name and logs a
             // single message, which the test counts at the end.
             Reportf("TEXTS %s / %s", LuaString("RaceHud.TextOf('Rival_Finish_3')").c_str(),
                     LuaString("RaceHud.TextOf('No_Such_Text')").c_str());
             // Rows as the rules give them, out of order: shown by place.
             Reportf("ROWS %s", LuaString("(function() UI:SetRaceResults({ { name = 'B', place = 2, time = -1 }, "
                                          "{ name = 'A', place = 1, time = 65.304 } }) local l = RaceHud.ResultLines() "
                                          "RaceHud.results = nil return table.concat(l, ' | ') end)()")
                                    .c_str());
             return true;
         }},
        {"cabin view", 40,
         [] {
             Seen& s = *g_seen;
             // One counter drives the step: at 0 note the view and press V, at 9 note the view, at
             // 10 press V again, at 19 note it once more. Each note comes 9 frames after its
             // press, and the result "2 7 2" means out and back.
             if (s.wait == 0) s.views = std::to_string(cvars::cam_mode.GetInt());
             if (s.wait == 0 || s.wait == 10) Key(kKeyV);
             if (s.wait == 9 || s.wait == 19) s.views += " " + std::to_string(cvars::cam_mode.GetInt());
             if (!s.After(20)) return false;
             Reportf("VIEWS %s", s.views.c_str());
             return true;
         }},
        {"the final screen", 1000,
         [] {
             // No key is sent here: the race runs on until the time limit brings up the screen.
             if (Shown() != "RaceOver") return false;
             std::string rows;
             // Layers 2 to 5 hold the four racers' rows. Only the first three characters and the
             // kind of result are kept, so "1. " followed by a name and "did not finish" becomes
             // "1. dnf", whoever is in that place.
             for (int i = 2; i <= 5; ++i) {
                 const std::string line =
                     LuaString("UI.Menu_RaceOver.w:GetText(" + std::to_string(i) + ", 0):ToMultiByte()");
                 rows += "|" + line.substr(0, 3) + (line.find("did not finish") != std::string::npos ? "dnf" : "time");
             }
             // The last message (gone by now): the race's end.
             const std::string said = LuaString("RaceHud.messageId");
             // Either closing message will do, since which one comes depends on the player's
             // place.
             Reportf("END said %s", said == "Game_over" || said == "You_win" ? "the end" : said.c_str());
             Reportf("FINAL %s rows %s hud %s", LuaString("#RaceHud.results").c_str(), rows.c_str(),
                     UiWindow("UI.RaceHud") && UiWindow("UI.RaceHud")->IsOnScreen() ? "shown" : "hidden");
             return true;
         }},
        {"race again", 3000,
         [] {
             Seen& s = *g_seen;
             // The keys are sent only while starts is 0; later calls just wait for the new race.
             if (s.starts == 0) {
                 if (!s.Keys({kEnter}, 5, 5)) return false;
                 s.starts = 1;
             }
             // The finished race may still satisfy Racing for a while, so lap 0 and a cleared
             // "over" are needed to know the new one. Racing comes first because it guarantees
             // that Rules is not null.
             if (!Racing() || Rules()->Lap(0) != 0 || LuaString("RaceHud.over") != "nil") return false;
             Reportf("AGAIN %s lights %s", LuaString("GetLevelName()").c_str(), LuaString("RaceHud.lights").c_str());
             return true;
         }},
        {"the final screen again", 1500, [] { return Shown() == "RaceOver"; }},
        {"title", 3000,
         [] {
             Seen& s = *g_seen;
             // The previous restart left starts at 1. Down and Enter choose the second entry, and
             // 2 then stops them from being sent again.
             if (s.starts == 1) {
                 if (!s.Keys({kDown, kEnter}, 5, 5)) return false;
                 s.starts = 2;
             }
             // Both are needed: the main menu's level must be loaded and its title menu showing.
             if (LuaString("GetLevelName()") != "mainmenu" || Shown() != "Title") return false;
             Reportf("BACK ON THE %s race hud %s", Shown().c_str(), LuaString("RaceHud.active").c_str());
             return true;
         }},
    };
}

class RaceHudRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        const fs::path work = root / "data" / "levels" / "work";
        // Room, landscape and level all use the name "race" because the menu entry starts
        // levels/work/race; under another name the game would not find them.
        WriteFloorRoom(root, "race", kTableFloorSkin);
        WriteFlatLandscape(work, "race", 5.0f, "surface ground { material Default }\n");
        WriteWorkLevel(root, "race", "race", kScene);
        WriteFile(work / "race" / "race.lua", kRaceFile);
    }
};

TEST_F(RaceHudRun, TitleExtrasRaceLightsHudFinalScreenRaceAgainAndTitle)
{
    const std::string out = (root / "race_hud.txt").string();
    // No level is named on the command line, so the game comes up at the title. The lap count of 2
    // is the source of "Lap: 1 / 2" in the expected report.
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() +
            "\" -concmd \"set timer_fixedstep 1; set timer_fixedvalue 0.05; set sv_lapCount 2\"",
        [out]() {
            // Made inside the child, before the steps start, as they all use it.
            g_seen = new Seen();
            StartSteps(out, Steps())();
        },
        300);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r);
    EXPECT_EQ(LinesWithoutPixels(ReadFile(out)),
              (std::vector<std::string>{
                  "OPTIONS throttle I", "EXTRAS Race",
                  "LIGHTS red off off / red red off / amber amber amber / green green green",
                  "LIGHTS one second apart yes", "BEFORE GO the car stays", "AFTER GO the car drives",
                  "HUD Lap: 1 / 2 / time running / speed shown / boost shown",
                  "REPAIR Repair in 3 s / Repair in 2 s / Repair in 1 s", "PAUSE RacePause paused 1",
                  "RESUMED menu nil paused 0", "TEXTS A rival finishes in place 3 / No_Such_Text",
                  "ROWS 1.  A   1:05.30 | 2.  B   did not finish", "VIEWS 2 7 2",
                  "END said the end", "FINAL 4 rows |1. dnf|2. dnf|3. dnf|4. dnf hud hidden", "AGAIN race lights off",
                  "BACK ON THE Title race hud nil", "DONE"}))
        << ReadFile(out);
    const std::string log = ReadFile(UserFolder() / "game.log");
    // The two messages tell the two starts apart: this one is from "Race again", the next from the
    // Extras menu. Exactly one of each shows that neither choice was made twice.
    EXPECT_EQ(Count(log, "RaceHud: starting levels/work/race"), 1) << log;
    EXPECT_EQ(Count(log, "Title: starting levels/work/race"), 1) << log;
    EXPECT_EQ(Count(log, "RaceHud: no text for 'No_Such_Text'"), 1) << log;
    // Looks through the child's own output as well as the log file, line by line, so that each
    // error is reported separately.
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
