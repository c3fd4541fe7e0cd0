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
#include "entity/state_thread.h"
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
// The timed modes show and network the racers' race timers.
bool IsTimedGameplay(GameplayType type);

// The player slot flags the rules read: flags[0] ready, flags[1] bot,
// flags[2] nickname visible.
constexpr int kSlotFlagReady = 0;
constexpr int kSlotFlagBot = 1;
constexpr int kSlotFlagNickVisible = 2;

// The ids of the rules' states.
namespace GameplayState {
constexpr int kActive = 13;
constexpr int kReadyCheck = 89;
constexpr int kCountDown = 90;
constexpr int kFinish = 91;
constexpr int kAutotestWait = 92;
}  // namespace GameplayState

class GameplayRules {
public:
    static constexpr int kPlayerSlots = 10;

    using StageHandler = int (GameplayRules::*)(int& stage);

    GameplayRules();
    virtual ~GameplayRules();
    GameplayRules(const GameplayRules&) = delete;
    GameplayRules& operator=(const GameplayRules&) = delete;

    // The virtual operations, in their fixed order. The HUD panels and the
    // race states other than Active join with the races.
    // The handler of a state id: Active (13), which ends at once (a rules
    // class that runs a race gives its own), ReadyCheck, CountDown, Finish
    // and AutotestWait (89..92); null for other ids.
    virtual StageHandler GetStateHandler(int stateId);
    virtual bool IsLobby() const { return false; }
    virtual void Init();
    virtual bool OnLevelLoaded() { return true; }
    virtual void Precache() { IsLobby(); }
    virtual void StartGame();
    virtual void OnStart();
    // The test run's clock, the state thread, the repair countdowns, then
    // UpdateClient.
    virtual void UpdateServer();
    // The nicknames' visibility, then the race timers of the views.
    virtual void UpdateClient();
    virtual void LogStatistics() {}
    // The score table when cl_drawGameplayInfo is set, then the nicknames
    // when cl_showNickNames is (the lobby: the table and the next game's
    // settings). The frame calls it in the player camera mode.
    virtual void DrawHud();
    virtual void OnAddRacer(int slot);
    virtual void OnRemoveRacer(int slot);
    virtual bool OnTouchBonus(BaseEntity* toucher, BaseEntity* bonus);
    virtual void OnEnterCheckPoint(BaseEntity* gate, BaseEntity* vehicle);
    virtual void OnLeaveCheckPoint(BaseEntity* gate, BaseEntity* vehicle);
    virtual void OnVehiclePain(BaseEntity* vehicle, const DamageInfo& damage);
    virtual void OnKillVehicle(BaseEntity* vehicle, const DamageInfo& damage);
    virtual void OnVehicleContact(BaseEntity* vehicle, BaseEntity* other);
    // A racer asks for a repair: at once in the lobby; while the race runs,
    // announced and after sv_respawnTime seconds (false when one is already
    // running, the race does not run or the slot has no vehicle).
    virtual bool RequestRespawn(int slot);
    virtual bool PlayerWantRespawn(int slot) { return RequestRespawn(slot); }
    virtual void OnTab(int slot, int direction);
    // Each active racer's place from the scores (higher first) and, on equal
    // scores, the tie-breaks (lower first); equal pairs share a place, other
    // slots keep theirs.
    virtual void UpdatePlaces();
    // The racers' state: per slot its place (a byte), its score and, in the
    // timed modes, its race timer, each through the delta coder. The reader
    // stops at a cut stream (later slots keep their values) and keeps the old
    // score or timer for one that is not finite.
    virtual void WriteNetState(net::BitStreamDelta& out);
    virtual void ReadNetState(net::BitStreamDelta& in);

    GameplayType GetGameMode() const { return m_gameMode; }
    // A racer's vehicle lost a wheel: event 28 for its racer, here only.
    void AnnounceWheelBroken(BaseEntity* vehicle);

    // --- Race flow (race_states.cpp).
    // Puts the racer's vehicle back on its track, repaired; handed back to
    // its driver while the race runs (or in the lobby), frozen otherwise.
    void RespawnRacer(int slot);

    // --- Announcer (race_announcer.cpp). racer 0..9, or 10 for none.
    // Plays the announcement here and, on a network server, sends it to
    // every client.
    void Announce(int racer, int event, float value);
    // The event's messages and speech for this machine's views; events
    // outside 0..38 and 9, 10, 30 do nothing.
    void PlayAnnouncement(int event, int racer, float value);
    // Stops the previous speech and plays this cue.
    void PlaySpeech(const char* cue);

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
    StateThread<GameplayRules>& States() { return m_stateThread; }
    void SetRaceTimer(int slot, float seconds) {
        if (ValidSlot(slot)) m_raceTimer[slot] = seconds;
    }
    bool IsTimerShown(int view) const { return view >= 0 && view < 2 && m_timerShown[view]; }

    // --- HUD panels.
    // All slots not in state 0, by place, as a debug-text table above the
    // screen's bottom edge.
    void DrawScoreTable();
    // The next game's settings (the sv_ variables), bottom right.
    void DrawLevelSummary();
    void UpdateNicknameVisibility();

    // --- GPS arrow.
    // Sets (spawning the arrow) or, with null, clears the local GPS target;
    // posts 50031 with the target. A failed spawn keeps the old target.
    void SetGpsTarget(BaseEntity* target);
    // The local slot's target is cleared here; another racer's through its
    // client, when this side serves a network game.
    void ClearRacerGpsTarget(int slot);
    // Places the arrow in front of the camera, turns it toward the target
    // and draws it over the scene with the target's name and distance.
    void DrawGpsArrow();
    EntityHandle GetGpsTarget() const { return m_gpsTarget; }
    EntityHandle GetGpsArrow() const { return m_gpsArrow; }
    const Vec3& GetArrowDirection() const { return m_arrowDirection; }
    // Whether the first queued state of the thread is Active.
    bool IsActiveStateFirst() const;

protected:
    static bool ValidSlot(int slot) { return slot >= 0 && slot < kPlayerSlots; }
    // The race timer of one view (0 the viewed racer, 1 slot 1).
    void UpdateViewTimer(int view, float timer);
    // The base Active state: done at once.
    int StateActive(int& stage);
    // The race states of race_states.cpp.
    int StateReadyCheck(int& stage);
    int StateCountDown(int& stage);
    int StateFinish(int& stage);
    int StateAutotestWait(int& stage);
    // UpdateServer's first step: true when a timed-out test run moved on.
    bool UpdateTestRun();
    // UpdateServer's third step.
    void UpdateRespawnCountdowns();

    FixedString<59> m_levelName;
    FixedString<59> m_careerLevelName;
    ScriptDict m_settings;
    GameplayType m_gameMode = kGameplayNone;
    float m_countdownStageTime = 0.0f;
    float m_finishTime = 0.0f;
    bool m_started = false;
    bool m_gpsArrowDisabled = false;
    StateThread<GameplayRules> m_stateThread{this, "Gameplay"};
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

// The layout of the score table for n listed racers on a screen `height`
// pixels high: its top and the rectangle's two rows.
struct ScoreTableLayout {
    float top = 0.0f;
    float rectTop = 0.0f;
    float rectBottom = 0.0f;
};
ScoreTableLayout GetScoreTableLayout(int racers, float height);

// Spawns an entity of a def through the container: null (and removed)
// when it is not a BaseEntity or the spawn fails.
BaseEntity* SpawnEntityByDef(const char* defName);
// Turns `stored` toward `wanted` (both unit) by at most maxAngle radians
// about their normalised cross product; parallel vectors keep `stored`.
Vec3 TurnDirectionToward(const Vec3& stored, const Vec3& wanted, float maxAngle);
// Reads "x y d" of cl_gpsArrowPos; false unless exactly three numbers.
bool ParseGpsArrowPos(const char* text, float& x, float& y, float& d);

// The rules of every level but the multiplayer lobby come from this factory
// (the chess game installs it); without one those levels run with no rules.
using MissionRulesFactory = GameplayRules* (*)();
void SetMissionRulesFactory(MissionRulesFactory factory);

// Replaces the current rules by the level's, after loading the racer tables:
// the lobby's for "mp_lobby" in any case (they load the local racer from the
// current profile), the mission rules for any other name. Sets the
// container's gameplay mask to the new rules' mask.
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

// The player slot 0..9 whose entity handle is this one; -1 for -1 and no
// match. The form taking the entity is in player_input.h.
int GetPlayerSlotOfEntity(EntityHandle handle);
// The local nickname: net_nickname when set, else the current profile's
// name, else the system user name.
const char* GetLocalRacerNickname();

}  // namespace vk2::ai
