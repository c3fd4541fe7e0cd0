#pragma once
// The rules of a race level: a level whose folder holds "race.lua" names its
// gates in lap order, the four vehicles of its start grid, the road path the
// computer's cars follow and a time limit:
//   Race = { gates = { "gate1", ... }, grid = { "car1", ... },
//            road = "road", time_limit = 600 }
// The first grid car is the local player's, the others the bots'. After the
// ready check and the countdown the race runs: a gate counts only as the
// racer's next one, a lap is every gate once, sv_lapCount laps finish. The
// race ends when every racer has finished, a minute after the first did, or
// at the time limit; the "UI" table's SetRaceResults gets the rows by place.
// Main thread only.
#include <string>
#include <vector>

#include "entity/entity_list.h"
#include "entity/gameplay_rules.h"

namespace vk2::ai {

class RaceGameplayRules : public GameplayRules {
public:
    static constexpr int kGridSize = 4;
    static constexpr const char* kRaceFile = "race.lua";
    // Seconds the others have once the first racer has finished.
    static constexpr float kFinishGrace = 60.0f;

    StageHandler GetStateHandler(int stateId) override;
    void Init() override;
    bool OnLevelLoaded() override;
    void OnStart() override;
    // The base's HUD, then the race HUD's frame ("UI" UpdateRaceHud).
    void UpdateClient() override;
    void OnEnterCheckPoint(BaseEntity* gate, BaseEntity* vehicle) override;

    // What tests and the HUD read.
    int GateCount() const { return int(m_gates.size()); }
    int GatesPassed(int slot) const { return ValidSlot(slot) ? m_passed[slot] : 0; }
    int Lap(int slot) const;
    bool HasFinished(int slot) const { return ValidSlot(slot) && m_finished[slot]; }
    float TimeLimit() const { return m_timeLimit; }
    const std::string& RoadName() const { return m_roadName; }
    // The gate the racer must pass next; null once finished or with no gates.
    BaseEntity* NextGate(int slot) const;

private:
    int StateRace(int& stage);
    // Each bot on the road path from its nearest point, its AI on.
    void StartBots();
    void FinishRacer(int slot, float now);
    // Whether every racer in the game has finished.
    bool AllFinished() const;
    void SendResults();
    // Hands the HUD the local racer's car (nil without one).
    void SendPlayerVehicle();

    std::vector<std::string> m_gateNames;
    std::string m_gridNames[kGridSize];
    std::string m_roadName;
    float m_timeLimit = 600.0f;
    std::vector<EntityHandle> m_gates;
    int m_laps = 1;
    float m_raceStart = 0.0f;
    float m_firstFinish = -1.0f;
    int m_passed[kPlayerSlots] = {};
    bool m_finished[kPlayerSlots] = {};
    float m_finishTime[kPlayerSlots] = {};
};

// The rules for the level being loaded: a race's when its folder holds
// race.lua, else null (the caller makes its own).
GameplayRules* MakeRaceRulesForLevel();

}  // namespace vk2::ai
