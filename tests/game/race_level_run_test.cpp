// The generated race level "levels/work/race" run by the game's race rules
// (SDL off-screen, 0.05 s steps, seeded), three laps: the player's car is
// parked off the road before the start and the three computer cars drive
// the whole race unattended. Each finishes within six minutes of the start,
// passes the gates in order (each lap's count goes up at the gate that is
// next), never stays off the road for 5 s, and one pushed nose first into a
// wall beside the road backs out and drives on to its next gate. The cars
// cross the lake on the bridge's deck, not through the water.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "entity/road_map.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "platform/random.h"
#include "arena_run_helpers.h"
#include "race_run_helpers.h"
#include "vehicles/vehicle.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kGates = 8;
constexpr float kRaceSeconds = 360.0f;

struct RaceWatch {
    std::vector<Vec3> road;
    OffRoadWatch offRoad;
    Vec3 gridAt[4];
    float start = -1.0f;
    float finishedAt[4] = {-1, -1, -1, -1};
    int seen[4] = {};
    int outOfOrder = 0;
    // The push into the wall.
    float pushedAt = -1.0f;
    int pushedGates = 0;
    bool sawStuck = false;
    float unstuckAt = -1.0f;
    // The road over the lake, and the lowest a bot came there below it.
    Vec3 bridge;
    float lowestOnBridge = 1e9f;
};

class RaceLevelRun : public GeneratedRaceRun {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        SetUpRace(320, 240);
    }
};

TEST_F(RaceLevelRun, ComputerCarsDriveThreeLapsUnattendedAndGetOutOfAWall)
{
    const std::string out = (root / "race_level.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "race", "set sv_lapCount 3; "),
        [out]() {
            SeedOnFirstTick(1);
            auto w = std::make_shared<RaceWatch>();
            StartSteps(
                out,
                {{"the race rules and the grid", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      return logic && logic->levelRunning && RaceRules() && RaceRules()->IsStarted();
                  }},
                 Do("the grid",
                    [w] {
                        ai::RaceGameplayRules* rules = RaceRules();
                        w->road = LevelRoadPoints("road_1");
                        ai::GameLogic* logic = ai::GetGameLogic();
                        int bots = 0;
                        for (int slot = 1; slot < 4; ++slot)
                            bots += logic->playerSlots[slot].flags[ai::kSlotFlagBot] == 1 && RacerCar(slot);
                        for (int slot = 0; slot < 4; ++slot)
                            if (ai::BaseEntity* car = RacerCar(slot)) w->gridAt[slot] = car->GetPos();
                        Reportf("RULES %d gates, road %s, %d bots", rules->GateCount(), rules->RoadName().c_str(), bots);
                        ai::RoadMap* roads = ai::GetRoadMap();
                        Reportf("ROAD MAP %d paths, %s", roads ? roads->PathCount() : 0,
                                w->road.size() > 300 ? "round the loop" : "short");
                        Reportf("PIX road of %zu points", w->road.size());
                        if (ai::BaseEntity* lake = LevelEntity("lake_water"))
                            for (const Vec3& p : w->road)
                                if (Flat(p - lake->GetPos()).Length() < Flat(w->bridge - lake->GetPos()).Length())
                                    w->bridge = p;
                        // The grid faces along the road.
                        int facing = 0;
                        for (int slot = 0; slot < 4; ++slot) {
                            ai::BaseEntity* car = RacerCar(slot);
                            if (!car || w->road.empty()) continue;
                            size_t near = 0;
                            for (size_t i = 0; i < w->road.size(); ++i)
                                if (Flat(w->road[i] - car->GetPos()).Length() < Flat(w->road[near] - car->GetPos()).Length())
                                    near = i;
                            facing += Flat(car->GetDirection()).GetNormalized().Dot(RoadTangent(w->road, near)) > 0.9f;
                        }
                        Reportf("GRID %d cars facing along the road", facing);
                        // The player's car parked 25 m inside the loop.
                        if (ai::BaseEntity* player = RacerCar(0)) {
                            const Vec3 at = player->GetPos();
                            const Vec3 in = Flat(at).GetNormalized() * -25.0f;
                            PlaceCar(player, at + in, player->GetDirection());
                        }
                    }),
                 {"the race", int((kRaceSeconds + 30.0f) / 0.05f),
                  [w] {
                      ai::RaceGameplayRules* rules = RaceRules();
                      if (!rules || w->road.empty()) return false;
                      const float now = GameClock::gameTime;
                      w->offRoad.Update(w->road, now);
                      bool all = true;
                      for (int slot = 1; slot < 4; ++slot) {
                          ai::BaseEntity* car = RacerCar(slot);
                          if (!car) return false;
                          if (w->start < 0.0f && Flat(car->GetPos() - w->gridAt[slot]).Length() > 1.0f) w->start = now;
                          // Each gate counted is the one due, and the car is at it.
                          const int passed = rules->GatesPassed(slot);
                          for (; w->seen[slot] < passed; ++w->seen[slot]) {
                              const std::string due = "gate_" + std::to_string(w->seen[slot] % kGates + 1);
                              ai::BaseEntity* gate = LevelEntity(due.c_str());
                              if (!gate || Flat(gate->GetPos() - car->GetPos()).Length() > 12.0f) ++w->outOfOrder;
                          }
                          if (rules->HasFinished(slot) && w->finishedAt[slot] < 0.0f) w->finishedAt[slot] = now;
                          if (Flat(car->GetPos() - w->bridge).Length() < 10.0f)
                              w->lowestOnBridge = std::min(w->lowestOnBridge, car->GetPos().y - w->bridge.y);
                          all = all && rules->HasFinished(slot);
                      }
                      // Once the second bot has passed gate 2, it is put nose first against the
                      // wall on the outside of the bend that follows.
                      ai::BaseEntity* pushed = RacerCar(2);
                      if (w->pushedAt < 0.0f && rules->GatesPassed(2) == 2) {
                          const size_t i = size_t(float(w->road.size()) * 0.3f);
                          const Vec3 t = RoadTangent(w->road, i), left{t.z, 0.0f, -t.x};
                          const float side = left.Dot(Flat(w->road[i])) > 0.0f ? 1.0f : -1.0f;
                          PlaceCar(pushed, w->road[i] + left * (side * 4.6f), left * side);
                          w->pushedAt = now;
                          w->pushedGates = rules->GatesPassed(2);
                      }
                      if (w->pushedAt >= 0.0f && w->unstuckAt < 0.0f) {
                          if (auto* v = dynamic_cast<ai::Vehicle*>(pushed)) w->sawStuck = w->sawStuck || v->stuck;
                          if (rules->GatesPassed(2) > w->pushedGates) w->unstuckAt = now;
                      }
                      return all;
                  }},
                 Do("the results", [w] {
                     ai::RaceGameplayRules* rules = RaceRules();
                     float last = 0.0f;
                     for (int slot = 1; slot < 4; ++slot) {
                         Reportf("BOT %d: %s, %d laps, %d gates", slot, rules->HasFinished(slot) ? "finished" : "racing",
                                 rules->Lap(slot), rules->GatesPassed(slot));
                         last = std::max(last, w->finishedAt[slot] - w->start);
                     }
                     Reportf("PIX the last finished %.1f s after the start", last);
                     Reportf("TIME %s", last <= kRaceSeconds ? "within six minutes" : "over six minutes");
                     Reportf("ORDER %s", w->outOfOrder == 0 ? "kept" : "broken");
                     Reportf("PIX off the road at most %.2f s, farthest %.2f m", w->offRoad.longest, w->offRoad.farthest);
                     Reportf("ROAD %s", w->offRoad.longest < 5.0f ? "kept" : "left");
                     // The water lies 2.8 m below the road's points there.
                     Reportf("PIX lowest on the bridge %.2f m below the road", -w->lowestOnBridge);
                     Reportf("BRIDGE %s", w->lowestOnBridge > -1.5f && w->lowestOnBridge < 1e8f ? "crossed" : "not crossed");
                     Reportf("PIX back at a gate %.1f s after the push", w->unstuckAt - w->pushedAt);
                     Reportf("WALL %s, %s", w->sawStuck ? "stuck" : "never stuck",
                             w->unstuckAt > 0.0f && w->unstuckAt - w->pushedAt < 30.0f ? "out again" : "still there");
                     Reportf("PLAYER %s", rules->HasFinished(0) ? "finished" : "parked");
                 })})();
        },
        580);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r);
    EXPECT_EQ(LinesWithoutPixels(ReadFile(out)),
              (std::vector<std::string>{"RULES 8 gates, road road_1, 3 bots", "ROAD MAP 8 paths, round the loop",
                                        "GRID 4 cars facing along the road",
                                        "BOT 1: finished, 3 laps, 24 gates", "BOT 2: finished, 3 laps, 24 gates",
                                        "BOT 3: finished, 3 laps, 24 gates", "TIME within six minutes", "ORDER kept",
                                        "ROAD kept", "BRIDGE crossed", "WALL stuck, out again", "PLAYER parked", "DONE"}))
        << ReadFile(out);
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log.substr(0, 20000);
}

}  // namespace
}  // namespace vk2::game_test
