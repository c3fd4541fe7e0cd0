// A race level run by the game's own race rules (SDL off-screen, 0.05 s
// steps, seeded): a level whose folder holds race.lua, on a flat landscape,
// with a closed road path, four gates round it and a grid of four cars. The
// first grid car is the player's and stays parked beside the road; the
// three computer cars follow the road for two laps. Each bot passes every
// gate in order, keeps to the road, and finishes; the race ends a minute
// after the first finish (the player never does), SetRaceResults gets four
// rows by place, and the final screen follows. No ERROR is logged.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "core/console/console_commands.h"
#include "entity/entity_container.h"
#include "entity/entity_helpers.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "platform/random.h"
#include "race_run_helpers.h"
#include "script/script_dict.h"
#include "script/script_server.h"
#include "vehicles/race_gameplay_rules.h"
#include "vehicles/vehicle.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// The road: a rounded rectangle, x -30..30, z -40..40, driven down the left
// side (-z), along the bottom (+x), up the right (+z) and back along the top.
std::vector<Vec3> RoadPoints()
{
    // Builds 64 points: 12 and 8 on the long and short sides and 6 in each corner. The first point
    // is not repeated at the end. The order of the eight calls below is the driving order, and
    // each section has to begin where the one before it stops.
    std::vector<Vec3> p;
    const float r = 10.0f;
    // Leaves out b itself, because the next section starts there. The first straight steps 60 / 12
    // = 5 m, so its last point is z -25, and the corner after it supplies z -30.
    const auto straight = [&p](Vec3 a, Vec3 b, int n) {
        for (int i = 0; i < n; ++i)
            p.push_back(a + (b - a) * (float(i) / float(n)));
    };
    // A quarter circle in steps of 15 degrees about the centre, from the angle "from" up to 75
    // degrees past it; the end of the arc is the next straight's first point. For the first
    // corner, from = pi gives (-20 - 10, -30) = (-30, -30), and the arc heads for (-20, -40).
    const auto corner = [&p, r](Vec3 centre, float from) {
        for (int i = 0; i < 6; ++i) {
            const float a = from + 1.5707963f * float(i) / 6.0f;
            p.push_back(centre + Vec3(std::cos(a) * r, 0, std::sin(a) * r));
        }
    };
    straight({-30, 0, 30}, {-30, 0, -30}, 12);
    corner({-20, 0, -30}, 3.14159265f);
    straight({-20, 0, -40}, {20, 0, -40}, 8);
    corner({20, 0, -30}, -1.5707963f);
    straight({30, 0, -30}, {30, 0, 30}, 12);
    corner({20, 0, 30}, 0.0f);
    straight({20, 0, 40}, {-20, 0, 40}, 8);
    corner({-20, 0, 30}, 1.5707963f);
    // The last corner stops at 165 degrees, about (-29.7, 32.6), one short step from the first
    // point (-30, 30), so the loop closes without a duplicate point.
    return p;
}

// The gates are numbered in driving order: bottom, right, top, left. The grid stands at z 10 on
// the left side, where cars head towards -z, so g4 at z 20 lies behind it and is the last gate of
// a lap. Three cars stand abreast round the road line x -30; car0 is 14 m to its side.
std::string Scene()
{
    std::string s = "<Scene><EntityContainer>\n";
    // The path entity sits at the origin, so the points written here are the same positions
    // RoadPoints() later gives the off-road watch.
    s += R"(<Entity Name="road" Def="PathObject" Pos="0 0 0">)";
    for (const Vec3& v : RoadPoints())
        s += "<Point p=\"" + std::to_string(v.x) + " 0 " + std::to_string(v.z) + "\"/>";
    s += R"(<FollowingPath name="road"/></Entity>)";
    s += "\n";
    // The gates across the road; the ones on the bottom and top turned a
    // quarter about y.
    s += R"(<Entity Name="g1" Def="CheckpointGate_TEST" Pos="0 0 -40" Rot="0 0.7071068 0 0.7071068"/>
  <Entity Name="g2" Def="CheckpointGate_TEST" Pos="30 0 0"/>
  <Entity Name="g3" Def="CheckpointGate_TEST" Pos="0 0 40" Rot="0 0.7071068 0 0.7071068"/>
  <Entity Name="g4" Def="CheckpointGate_TEST" Pos="-30 0 20"/>
  <Entity Name="car0" Def="Vehicle_TEST1" Pos="-44 1.5 14"/>
  <Entity Name="car1" Def="Vehicle_TEST1" Pos="-34 1.5 10"/>
  <Entity Name="car2" Def="Vehicle_TEST1" Pos="-30 1.5 10"/>
  <Entity Name="car3" Def="Vehicle_TEST1" Pos="-26 1.5 10"/>
</EntityContainer></Scene>
)";
    return s;
}

// The rows go to a global the test reads; the final screen is noted.
constexpr const char* kRaceFile = R"(
Race = { gates = { "g1", "g2", "g3", "g4" }, grid = { "car0", "car1", "car2", "car3" },
         road = "road", time_limit = 300 }
UI = UI or {}
UI.SetRaceResults = function(self, rows) RaceResults = rows end
UI.ShowFinalScreen = function(self) FinalScreen = {} end
)";

// Can be null until the race level is up, so the waiting steps test it; the steps after them use
// it directly.
ai::RaceGameplayRules* Rules() { return RaceRules(); }

// Both tests share this set-up. The second one adds a level of its own on the same floor and
// landscape.
class RaceRulesRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        const fs::path work = root / "data" / "levels" / "work";
        WriteFloorRoom(root, "loop", kTableFloorSkin);
        WriteFlatLandscape(work, "loop", 5.0f, "surface ground { material Default }\n");
        WriteWorkLevel(root, "loop", "loop", Scene());
        WriteFile(work / "loop" / "race.lua", kRaceFile);
    }
    // The child run writes its report here and the test reads it back afterwards. The lambdas
    // capture the path by value as "out".
    std::string OutPath() const { return (root / "race_rules.txt").string(); }
};

TEST_F(RaceRulesRun, ComputerCarsDriveTwoLapsThroughTheGatesInOrderAndTheRaceEnds)
{
    const std::string out = OutPath();
    // The lap count comes from sv_lapCount, since race.lua names none: 2 laps of 4 gates give the
    // 8 gates expected for each bot. The fixed step makes game time independent of how fast the
    // machine runs.
    const std::string args = "-multiCopies -logFull -ds \"" + Sources() +
                             "\" -concmd \"set timer_fixedstep 1; set timer_fixedvalue 0.05; set sv_lapCount 2\"";
    ChildResult r = Run(
        args,
        [out]() {
            plat::SeedRandom(1);
            // Shared by two steps: "the race" updates it at each poll and "the results" reads the
            // totals, so both lambdas hold the same object.
            auto watch = std::make_shared<OffRoadWatch>();
            StartSteps(
                out,
                {{"the title", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      return logic && logic->levelRunning;
                  }},
                 Do("the race level", [] { AppendCommandText("map levels/work/loop\n"); }),
                 {"the race rules and the grid", 3000,
                  [] {
                      // levelRunning was already true at the title, so it cannot tell the two
                      // levels apart; the started race rules are what show that the new level is
                      // up.
                      ai::GameLogic* logic = ai::GetGameLogic();
                      return logic && logic->levelRunning && Rules() && Rules()->IsStarted();
                  }},
                 Do("the grid",
                    [] {
                        ai::GameLogic* logic = ai::GetGameLogic();
                        const ai::PlayerSlot* s = logic->playerSlots;
                        bool bots = true, colours = true;
                        // Checks the three bot slots and compares each colour with all lower
                        // slots, the player's slot 0 included, which covers all six pairs. One
                        // failure leaves its flag false for the rest of the loop.
                        for (int i = 1; i < 4; ++i) {
                            bots = bots && s[i].state == 4 && s[i].flags[ai::kSlotFlagBot] == 1 && !s[i].name.IsEmpty();
                            for (int j = 0; j < i; ++j)
                                colours = colours && s[i].colour != s[j].colour;
                        }
                        const ai::BaseEntity* car0 = LevelEntity("car0");
                        // Handles are compared, so slot 0 must hold this very entity and not
                        // merely some car.
                        Reportf("GRID player %s, bots %s, colours %s",
                                car0 && s[0].entity == car0->GetHandle() && s[0].state == 4 ? "car0" : "missing",
                                bots ? "in slots 1-3" : "missing", colours ? "distinct" : "shared");
                        Reportf("RULES %d gates, road %s, mode %s", Rules()->GateCount(), Rules()->RoadName().c_str(),
                                ai::GetGameplayTypeName(Rules()->GetGameMode()));
                    }),
                 {"the race", 4000,
                  [watch] {
                      ai::RaceGameplayRules* rules = Rules();
                      ai::GameLogic* logic = ai::GetGameLogic();
                      if (!rules || !logic)
                          return false;
                      // Must come before the results are looked up: this step is polled until they
                      // exist, and each poll adds a sample of the cars' distance from the road.
                      watch->Update(RoadPoints(), GameClock::gameTime);
                      ScriptDict results;
                      // race.lua sets this global only inside SetRaceResults, so its presence
                      // means the race has ended and the rows were handed over.
                      return ScriptDict::GetGlobalTable(results, "RaceResults");
                  }},
                 Do("the results",
                    [watch] {
                        ai::RaceGameplayRules* rules = Rules();
                        for (int slot = 1; slot < 4; ++slot)
                            Reportf("BOT %d: %s, %d laps, %d gates", slot,
                                    rules->HasFinished(slot) ? "finished" : "racing", rules->Lap(slot),
                                    rules->GatesPassed(slot));
                        Reportf("PLAYER %s", rules->HasFinished(0) ? "finished" : "parked");
                        // The measured figures go on a PIX line, which the comparison below leaves
                        // out; the ROAD line carries the verdict. A longest excursion of 4.95 s
                        // still counts as kept, 5.00 s does not.
                        Reportf("PIX off the road at most %.2f s, farthest %.2f m", watch->longest,
                                watch->farthest);
                        Reportf("ROAD %s", watch->longest < 5.0f ? "kept" : "left");
                        ScriptDict rows;
                        ScriptDict::GetGlobalTable(rows, "RaceResults");
                        std::string places;
                        int timed = 0;
                        // Places are joined in row order, so the expected "1 2 3 4" checks the
                        // sorting as well as the values. A row that cannot be read leaves a gap in
                        // the places while the row count stays the same.
                        for (int i = 0; i < rows.GetLength(); ++i) {
                            ScriptDict row;
                            if (!rows.GetDictAt(row, i))
                                continue;
                            places += " " + std::to_string(row.GetIntDefault("place", 0));
                            // A missing time reads as -1 and is not counted. The parked player
                            // never finishes, hence 3 times for 4 rows.
                            const float t = row.GetFloatDefault("time", -1.0f);
                            if (t > 0.0f)
                                ++timed;
                            row.Release();
                        }
                        Reportf("RESULTS %d rows, places%s, %d with times", rows.GetLength(), places.c_str(), timed);
                        rows.Release();
                    }),
                 {"the final screen", 200,
                  [] {
                      // The table is empty; only its existence matters, as the sign that
                      // ShowFinalScreen was called.
                      ScriptDict shown;
                      return ScriptDict::GetGlobalTable(shown, "FinalScreen");
                  }}})();
        },
        300);
    // Stops here if the child failed, showing its partial report and output, which say more than a
    // mismatch of lines would.
    ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r);
    const std::vector<std::string> lines = LinesWithoutPixels(ReadFile(OutPath()));
    // The whole report is compared, order included. No step reports DONE itself; it follows the
    // last step, so a run that stalls earlier fails here.
    EXPECT_EQ(lines, (std::vector<std::string>{"GRID player car0, bots in slots 1-3, colours distinct",
                                               "RULES 4 gates, road road, mode Offroad_Race",
                                               "BOT 1: finished, 2 laps, 8 gates", "BOT 2: finished, 2 laps, 8 gates",
                                               "BOT 3: finished, 2 laps, 8 gates", "PLAYER parked", "ROAD kept",
                                               "RESULTS 4 rows, places 1 2 3 4, 3 with times", "DONE"}))
        << ReadFile(OutPath());
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log;
}

}  // namespace
}  // namespace vk2::game_test

namespace vk2::game_test {
namespace {

// A race.lua naming a gate and a car the level lacks, and no road: each is
// logged and left out, the level starts, and the race ends at its limit.
TEST_F(RaceRulesRun, MissingGatesCarsAndRoadAreLoggedAndTheRaceEndsAtItsLimit)
{
    // The unnamed namespace reopened here is the same one as above, so the fixture and Rules() are
    // visible.
    const fs::path work = root / "data" / "levels" / "work";
    WriteWorkLevel(root, "bare", "loop",
                   R"(<Scene><EntityContainer><Entity Name="car1" Def="Vehicle_TEST1" Pos="0 1.5 0"/></EntityContainer></Scene>)");
    // Only one of the two grid names exists in the scene, and nobody can finish without gates or a
    // road, so time_limit alone ends this race.
    WriteFile(work / "bare" / "race.lua", R"(
Race = { gates = { "nowhere" }, grid = { "ghost", "car1" }, road = "lost", time_limit = 6 }
UI = UI or {}
UI.SetRaceResults = function(self, rows) RaceResults = rows end
)");
    const std::string out = OutPath();
    const std::string args = "-multiCopies -logFull -ds \"" + Sources() +
                             "\" -concmd \"set timer_fixedstep 1; set timer_fixedvalue 0.05\"";
    ChildResult r = Run(
        args,
        [out]() {
            StartSteps(out, {{"the title", 3000,
                              [] {
                                  ai::GameLogic* logic = ai::GetGameLogic();
                                  return logic && logic->levelRunning;
                              }},
                             Do("the level", [] { AppendCommandText("map levels/work/bare\n"); }),
                             {"the rules", 3000, [] { return Rules() && Rules()->IsStarted(); }},
                             Do("started", [] { Reportf("START at %.2f", GameClock::gameTime); }),
                             {"the results", 600,
                              [] {
                                  ScriptDict results;
                                  return ScriptDict::GetGlobalTable(results, "RaceResults");
                              }},
                             Do("ended", [] {
                                 Reportf("PIX ended at %.2f", GameClock::gameTime);
                                 Reportf("GATES %d", Rules()->GateCount());
                             })})();
        },
        120);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r);
    const std::vector<std::string> lines = Lines(ReadFile(OutPath()));
    // Guards the indexing below: START, PIX, GATES and the closing line. Lines() is used here
    // because the PIX line holds the end time.
    ASSERT_EQ(lines.size(), 4u) << ReadFile(OutPath());
    EXPECT_EQ(lines[2], "GATES 0");
    // Countdown (4 s) and the 6 s limit after the start.
    float start = 0, end = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "START at %f", &start), 1);
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "PIX ended at %f", &end), 1);
    // The tolerance of 0.5 s is ten steps of 0.05 s, room for the polls that notice the start and
    // the end. A start at 12.00 and an end at 22.05 give 10.05, which passes.
    EXPECT_NEAR(end - start, 10.0f, 0.5f);
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "the gate 'nowhere' is not in the level"), 1) << log;
    EXPECT_EQ(Count(log, "the grid vehicle 'ghost' is not in the level"), 1) << log;
    EXPECT_EQ(Count(log, "Race: the level has no gates and no road path"), 1) << log;
    // Three messages are expected but only two errors, so one of the three is logged at another
    // level. Any further error in the run fails the test.
    EXPECT_EQ(Count(log, "[ERROR]"), 2) << log;
}

}  // namespace
}  // namespace vk2::game_test
