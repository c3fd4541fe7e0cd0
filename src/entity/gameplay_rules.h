#pragma once
// The gameplay rules: the one object that knows the level's game mode and
// answers what the level's entities and vehicles report (a bonus touched, a
// checkpoint entered, a vehicle killed, a respawn asked for). A new object is
// made at every level load; the mission-script rules of the chess game derive
// from this base and live above this library, which makes them through a
// factory that their owner installs.
// Main thread only.
#include <cstdint>

#include "core/math/vec3.h"
#include "core/text/fixed_string.h"
#include "entity/entity_list.h"
#include "script/script_dict.h"

namespace vk2::net {
class BitStreamDelta;
}

namespace vk2::ai {

class BaseEntity;
struct DamageInfo;

// The game mode: 1..14 the race modes, 15 the scripted mission, 0 none.
using GameplayType = int32_t;
constexpr GameplayType kGameplayNone = 0;
constexpr GameplayType kGameplayMissionScript = 15;

class GameplayRules {
public:
    static constexpr int kPlayerSlots = 10;

    GameplayRules();
    virtual ~GameplayRules();
    GameplayRules(const GameplayRules&) = delete;
    GameplayRules& operator=(const GameplayRules&) = delete;

    // The virtual operations, in their fixed order. The race flow's state
    // thread and its handlers, the network state and the HUD panels join
    // with the vehicles.
    virtual bool IsLobby() const { return false; }
    virtual void Init();
    virtual bool OnLevelLoaded() { return true; }
    virtual void Precache() { IsLobby(); }
    virtual void StartGame();
    virtual void OnStart();
    virtual void UpdateServer() { UpdateClient(); }
    virtual void UpdateClient() {}
    virtual void LogStatistics() {}
    virtual void DrawHud() {}
    virtual void OnAddRacer(int slot);
    virtual void OnRemoveRacer(int slot);
    virtual bool OnTouchBonus(BaseEntity* toucher, BaseEntity* bonus);
    virtual void OnEnterCheckPoint(BaseEntity* gate, BaseEntity* vehicle);
    virtual void OnLeaveCheckPoint(BaseEntity* gate, BaseEntity* vehicle);
    virtual void OnVehiclePain(BaseEntity* vehicle, const DamageInfo& damage);
    virtual void OnKillVehicle(BaseEntity* vehicle, const DamageInfo& damage);
    virtual void OnVehicleContact(BaseEntity* vehicle, BaseEntity* other);
    // The repair request joins with the race states.
    virtual bool RequestRespawn(int) { return false; }
    virtual bool PlayerWantRespawn(int slot) { return RequestRespawn(slot); }
    virtual void OnTab(int slot, int direction);
    virtual void UpdatePlaces() {}
    // The rules' network state through the delta coder (nothing until the
    // race rules write theirs).
    virtual void WriteNetState(net::BitStreamDelta&) {}
    virtual void ReadNetState(net::BitStreamDelta&) {}

    GameplayType GetGameMode() const { return m_gameMode; }
    // The current rules' mode also sets the container's gameplay mask.
    void SetGameMode(GameplayType mode);
    const char* GetLevelName() const { return m_levelName.CStr(); }
    void SetLevelName(const char* name) { m_levelName = name ? name : ""; }
    const char* GetCareerLevelName() const { return m_careerLevelName.CStr(); }
    void SetCareerLevelName(const char* name) { m_careerLevelName = name ? name : ""; }
    ScriptDict& Settings() { return m_settings; }
    bool IsStarted() const { return m_started; }
    bool IsGpsArrowDisabled() const { return m_gpsArrowDisabled; }
    float GetRaceTimer(int slot) const { return ValidSlot(slot) ? m_raceTimer[slot] : -1.0f; }
    float GetRespawnCountdown(int slot) const { return ValidSlot(slot) ? m_respawnCountdown[slot] : 0.0f; }
    float GetStartTime() const { return m_startTime; }

protected:
    static bool ValidSlot(int slot) { return slot >= 0 && slot < kPlayerSlots; }

    FixedString<59> m_levelName;
    FixedString<59> m_careerLevelName;
    ScriptDict m_settings;
    GameplayType m_gameMode = kGameplayNone;
    float m_countdownStageTime = 0.0f;
    float m_finishTime = 0.0f;
    bool m_started = false;
    bool m_gpsArrowDisabled = false;
    float m_respawnCountdown[kPlayerSlots] = {};
    EntityHandle m_gpsArrow = kNoEntity;
    EntityHandle m_gpsTarget = kNoEntity;
    Vec3 m_arrowDirection{0.0f, 0.0f, -1.0f};
    int32_t m_speechCue = -1;
    float m_lastCheckpointSpeech = 0.0f;
    float m_raceTimer[kPlayerSlots];
    bool m_timerShown[2] = {false, false};
    // Real time when the game started (for timed test runs).
    float m_startTime = 0.0f;
};

// The rules of every level but the multiplayer lobby come from this factory
// (the chess game installs it); without one those levels run with no rules.
using MissionRulesFactory = GameplayRules* (*)();
void SetMissionRulesFactory(MissionRulesFactory factory);

// Replaces the current rules by the level's: the lobby's for "mp_lobby" (none
// yet: they come with the multiplayer lobby), the mission rules for any other
// name. Sets the container's gameplay mask to the new rules' mask.
bool CreateGameplayRules(const char* levelName);
// Destroys the current rules, if any; the container's mask becomes all bits.
void DestroyGameplayRules();
// The current rules, null when none.
GameplayRules* GetGameplayRules();

// "Offroad_Race" .. "Mission_Script" for 1..15; "" for any other number.
const char* GetGameplayTypeName(GameplayType type);
// The first type 1..15 whose name equals the text exactly; 0 when none.
GameplayType GetGameplayTypeByName(const char* name);
// The entity mask of a game mode: bit mode - 1 for the race modes 1..14,
// all bits for none and for the scripted mission. The container's
// GetGameplayMask answers this for the current rules (all bits when none).
uint32_t GameplayMaskOf(GameplayType type);

}  // namespace vk2::ai
