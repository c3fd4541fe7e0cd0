#pragma once
// The rules of every level but the multiplayer lobby: they hold no rules of
// their own and hand each rules event to a method of the global script table
// `Mission`, which the level's "mission.lua" defines (a level without one
// gets a copy of `defaultMission`). A method the table lacks is skipped.
// Main thread only.
#include "entity/gameplay_rules.h"
#include "script/script_dict.h"

namespace vk2 {

class MissionGameplayRules : public ai::GameplayRules {
public:
    static constexpr const char* kMissionFile = "mission.lua";
    static constexpr const char* kPreviewMission = "scripts/modelpreview_mission.lua";

    MissionGameplayRules() = default;
    ~MissionGameplayRules() override;

    bool IsLobby() const override { return false; }
    // Runs the level's mission script and takes its `Mission` table.
    void Init() override;
    bool OnLevelLoaded() override { return true; }
    void Precache() override;
    void StartGame() override;
    void OnStart() override;
    void UpdateServer() override;
    void UpdateClient() override;
    void LogStatistics() override {}
    // Chess levels draw no rules panels.
    void DrawHud() override {}
    void OnAddRacer(int slot) override;
    void OnRemoveRacer(int slot) override;
    bool OnTouchBonus(ai::BaseEntity* toucher, ai::BaseEntity* bonus) override;
    void OnEnterCheckPoint(ai::BaseEntity* gate, ai::BaseEntity* vehicle) override;
    void OnLeaveCheckPoint(ai::BaseEntity* gate, ai::BaseEntity* vehicle) override;
    void OnKillVehicle(ai::BaseEntity* vehicle, const ai::DamageInfo& damage) override;
    bool RequestRespawn(int slot) override { return PlayerWantRespawn(slot); }
    bool PlayerWantRespawn(int slot) override;
    void OnTab(int slot, int direction) override;

    // The `Mission` table, empty until a successful initialisation.
    const ScriptDict& Mission() const { return m_mission; }

    // The cause of a vehicle's death as the mission script is told it.
    static const char* KillCause(const ai::BaseEntity* victim, const ai::DamageInfo& damage);

private:
    // Starts a method call of `Mission` when it has that function.
    bool Begin(const char* method);
    void CallWithNumber(const char* method, float value);
    void CallWithEntities(const char* method, ai::BaseEntity* a, ai::BaseEntity* b);

    ScriptDict m_mission;
};

// Makes the game logic create these rules for every level but the lobby.
void InstallMissionGameplayRules();

}  // namespace vk2
