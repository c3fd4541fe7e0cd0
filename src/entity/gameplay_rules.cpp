// The gameplay-rules base, the game-mode table and the creation of each
// level's rules.
#include "entity/gameplay_rules.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "app/clock/game_clock.h"
#include "audio/music_manager.h"
#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "core/kernel/startup_services.h"
#include "core/net/bit_stream_delta.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_helpers.h"
#include "entity/game_logic.h"
#include "entity/gameplay_tests.h"
#include "entity/profile.h"
#include "entity/race_vehicle.h"
#include "entity/racer_tables.h"
#include "script/script_server.h"

namespace vk2::ai {

namespace {

// Owned here: CreateGameplayRules installs the object and DestroyGameplayRules deletes it. Null is
// a normal state, so callers of GetGameplayRules must test for it.
GameplayRules* g_rules = nullptr;
MissionRulesFactory g_missionFactory = nullptr;

// Put an entity on the minimap as a racer.
constexpr int32_t kMsgMinimapAdd = 50029;
constexpr int32_t kMinimapRacer = 1;

// Indexed by GameplayType, so the order is fixed by the mode numbers: entry 3 is Destruction_Zone
// and entry 15 Mission_Script. Entry 0 is the empty name of the "none" mode.
const char* const kTypeNames[] = {
    "",           "Offroad_Race", "Reversi",     "Destruction_Zone", "Insane",      "Pathfinder",
    "Gate_Hunt",  "Mark_Gate",    "Jamboree",    "Capture_Flag",     "Return_Flag", "Chase_Flag",
    "Greed",      "Time_Attack",  "Knockout_Race", "Mission_Script",
};
constexpr int kTypeCount = sizeof(kTypeNames) / sizeof(kTypeNames[0]);

void SendMinimapRacer(EntityHandle handle) {
    if (MessageBus* bus = GetMessageBus()) bus->Send({kMsgMinimapAdd, handle, kMinimapRacer});
}

// The entity of a player slot, when the handle still names a live one.
BaseEntity* SlotEntity(int slot) {
    GameLogic* logic = GetGameLogic();
    // The bounds test comes before the array access; a missing logic, a bad slot and a dead handle
    // all end as null for the caller.
    if (!logic || slot < 0 || slot >= GameLogic::kPlayerSlots) return nullptr;
    return GetEntityByHandle(logic->playerSlots[slot].entity);
}

// Clamps instead of letting the cast wrap: a place of 300 is sent as 255, not as 44, and a
// negative one as 0.
uint8_t PlaceByte(int32_t place) {
    return static_cast<uint8_t>(place < 0 ? 0 : place > 255 ? 255 : place);
}

}  // namespace

GameplayRules::GameplayRules() {
    // m_raceTimer has no initializer in the class, so it is filled here; -1 is also what
    // GetRaceTimer answers for an invalid slot.
    for (float& t : m_raceTimer) t = -1.0f;
    // Without a running script server no table is created, and m_settings stays as it was
    // default-constructed.
    if (g_scriptServer.IsRunning()) g_scriptServer.CreateTable(m_settings);
}

GameplayRules::~GameplayRules() { m_settings.Release(); }


void GameplayRules::SetGameMode(GameplayType mode) {
    m_gameMode = mode;
    // Only the installed rules may change the shared mask. CreateGameplayRules therefore stores
    // the object in g_rules before it calls SetGameMode; the other way round the mask would keep
    // its old value.
    if (g_rules == this) SetGameplayMask(GameplayMaskOf(mode));
}

// The handlers are non-virtual member functions, so a derived class replaces a state by overriding
// this method and returning its own handler, not by redeclaring StateActive.
GameplayRules::StageHandler GameplayRules::GetStateHandler(int stateId) {
    switch (stateId) {
        case GameplayState::kActive: return &GameplayRules::StateActive;
        case GameplayState::kReadyCheck: return &GameplayRules::StateReadyCheck;
        case GameplayState::kCountDown: return &GameplayRules::StateCountDown;
        case GameplayState::kFinish: return &GameplayRules::StateFinish;
        case GameplayState::kAutotestWait: return &GameplayRules::StateAutotestWait;
        default: return nullptr;
    }
}

int GameplayRules::StateActive(int&) { return StageResult::kDone; }

// Looks at the head of the queue only: an Active state queued behind a countdown does not count,
// and an empty queue gives false.
bool GameplayRules::IsActiveStateFirst() const {
    const auto* head = m_stateThread.QueueHead();
    return head && head->stateId == GameplayState::kActive;
}

void GameplayRules::UpdateServer() {
    // When the test run has moved on, the rest of this update is skipped, so neither the states
    // nor the countdowns advance.
    if (UpdateTestRun()) return;
    m_stateThread.RunStates();
    UpdateRespawnCountdowns();
    UpdateClient();
}

void GameplayRules::Init() {
    // Cleared until OnStart, so that OnAddRacer sends no minimap message for racers who join
    // earlier; OnStart sends one for each occupied slot.
    m_started = false;
    m_gpsArrowDisabled = m_settings.GetBoolDefault("disable_gps_arrow", false);
}

void GameplayRules::StartGame() {
    // Stored before OnStart runs, so an override of it can already read the new start time.
    m_startTime = GameClock::realTime;
    OnStart();
}

void GameplayRules::OnStart() {
    // Mode "none" leaves before m_started is set, so rules in that mode, such as the lobby's,
    // never report themselves as started through this method.
    if (m_gameMode == kGameplayNone) return;
    if (MusicManager* music = MusicManager::Get()) music->PlayPlaylist("GameMusic");
    // A test run watches the first active racer after the local ones.
    if (GameLogic* logic = GetGameLogic(); logic && IsGameplayTestRun()) {
        // The search begins at slot 2 and stops at the first slot in state 4; when there is none,
        // spectatorTarget keeps its value.
        for (int slot = 2; slot < GameLogic::kPlayerSlots; ++slot)
            if (logic->playerSlots[slot].state == 4) {
                logic->spectatorTarget = slot;
                break;
            }
    }
    cvars::cam_mode.SetInt(2);
    if (!IsLobby() && g_scriptServer.IsRunning()) {
        ScriptDict ui;
        if (ScriptDict::GetGlobalTable(ui, "UI") && ui.BeginMethodCall("ShowHud")) ui.Call();
    }
    // Only slots whose handle still names a live entity are announced. m_started is set after this
    // loop, and from then on OnAddRacer announces each newcomer itself.
    for (int slot = 0; slot < kPlayerSlots; ++slot)
        if (BaseEntity* e = SlotEntity(slot)) SendMinimapRacer(e->GetHandle());
    m_started = true;
}

void GameplayRules::OnAddRacer(int slot) {
    if (!ValidSlot(slot)) return;
    // Both values are reset before anything else, so a new racer does not inherit the countdown or
    // timer of the slot's previous user.
    m_respawnCountdown[slot] = 0.0f;
    m_raceTimer[slot] = -1.0f;
    GameLogic* logic = GetGameLogic();
    if (logic && logic->playerSlots[slot].entity != kNoEntity && m_started)
        SendMinimapRacer(logic->playerSlots[slot].entity);
    // No freeze once the Active state heads the queue, nor in the lobby's mode or the scripted
    // mission, where a braked vehicle would not be waiting for a countdown.
    if (IsActiveStateFirst() || m_gameMode == kGameplayNone || m_gameMode == kGameplayMissionScript) return;
    // A racer joining before the race runs waits, braked, for the countdown.
    FreezeRaceVehicle(AsRaceVehicle(SlotEntity(slot)));
}

void GameplayRules::OnRemoveRacer(int slot) {
    if (!ValidSlot(slot)) return;
    m_respawnCountdown[slot] = 0.0f;
    m_raceTimer[slot] = -1.0f;
    // Closes the gap the racer leaves, but only while the race runs; otherwise the remaining
    // places stay as they are.
    if (IsActiveStateFirst()) UpdatePlaces();
}

void GameplayRules::UpdatePlaces() {
    GameLogic* logic = GetGameLogic();
    if (!logic) return;
    PlayerSlot* slots = logic->playerSlots;
    for (int i = 0; i < GameLogic::kPlayerSlots; ++i) {
        if (slots[i].state != 4) continue;
        // A place is one plus the number of better racers. With scores 5, 5, 3 and tie-breaks 12,
        // 10, 0 the places are 2, 1, 3; with equal tie-breaks on the two fives they are 1, 1, 3.
        int place = 1;
        for (int j = 0; j < GameLogic::kPlayerSlots; ++j) {
            if (j == i || slots[j].state != 4) continue;
            const float si = slots[i].values[0], sj = slots[j].values[0];
            if (sj > si || (sj == si && slots[i].values[1] > slots[j].values[1])) ++place;
        }
        // Writing the place inside the loop is harmless, because the comparison reads only state
        // and values, never kind.
        slots[i].kind = place;
    }
}

void GameplayRules::WriteNetState(net::BitStreamDelta& out) {
    GameLogic* logic = GetGameLogic();
    const bool timed = IsTimedGameplay(m_gameMode);
    // Every slot is written, with zeros when there is no game logic, so the layout depends on the
    // mode alone. ReadNetState must use the same order and the same timed test, or all later
    // fields shift.
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const PlayerSlot* s = logic ? &logic->playerSlots[slot] : nullptr;
        out.WriteByte(s ? PlaceByte(s->kind) : 0);
        out.WriteFloat(s ? s->values[0] : 0.0f);
        if (timed) out.WriteFloat(m_raceTimer[slot]);
    }
}

void GameplayRules::ReadNetState(net::BitStreamDelta& in) {
    GameLogic* logic = GetGameLogic();
    const bool timed = IsTimedGameplay(m_gameMode);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        uint8_t place = 0;
        float score = 0.0f, timer = -1.0f;
        // A slot is taken only whole: a cut stream leaves it and the later
        // ones as they were.
        if (!in.ReadByte(place) || !in.ReadFloat(score)) return;
        if (timed && !in.ReadFloat(timer)) return;
        // The fields were already consumed above, so a missing logic or a non-finite number drops
        // the value without putting the stream out of step.
        if (logic) {
            logic->playerSlots[slot].kind = place;
            if (std::isfinite(score)) logic->playerSlots[slot].values[0] = score;
        }
        if (timed && std::isfinite(timer)) m_raceTimer[slot] = timer;
    }
}

bool GameplayRules::OnTouchBonus(BaseEntity*, BaseEntity*) { return true; }
void GameplayRules::OnEnterCheckPoint(BaseEntity*, BaseEntity*) {}
void GameplayRules::OnLeaveCheckPoint(BaseEntity*, BaseEntity*) {}
void GameplayRules::OnVehiclePain(BaseEntity*, const DamageInfo&) {}
void GameplayRules::OnKillVehicle(BaseEntity*, const DamageInfo&) {}
void GameplayRules::OnVehicleContact(BaseEntity*, BaseEntity*) {}
void GameplayRules::OnTab(int, int) {}

// --- The current rules.
void SetMissionRulesFactory(MissionRulesFactory factory) { g_missionFactory = factory; }

GameplayRules* GetGameplayRules() { return g_rules; }

void DestroyGameplayRules() {
    GameplayRules* old = g_rules;
    // Cleared before the delete, so code reached from the destructor finds no current rules
    // instead of a half-destroyed object.
    g_rules = nullptr;
    delete old;
    SetGameplayMask(0xFFFFFFFFu);
}

namespace {

// The multiplayer lobby's rules: no game runs, the local player waits.
class GameplayRules_Lobby : public GameplayRules {
public:
    bool IsLobby() const override { return true; }
    // The racers and the next game's settings, whatever cl_drawGameplayInfo says.
    void DrawHud() override {
        DrawScoreTable();
        DrawLevelSummary();
    }
    bool OnLevelLoaded() override {
        GameLogic* logic = GetGameLogic();
        if (!logic) return true;
        return logic->SetupLocalPlayer(GetLocalRacerNickname(), FindFreeRacerColor());
    }
    // The lobby has no racer state to share.
    void WriteNetState(net::BitStreamDelta&) override {}
    // Reading is empty because writing is; giving only one of them a body would put the stream out
    // of step.
    void ReadNetState(net::BitStreamDelta&) override {}
};

// The current profile (slot 0 of the store), null without one.
ProfileSlot* CurrentProfile() {
    Profile* store = GetProfile();
    return store ? &store->Slot(0) : nullptr;
}

// The local racer from the current profile: its unique name, its vehicle,
// the vehicle's upgrades and skin.
void LoadLocalRacer() {
    GameLogic* logic = GetGameLogic();
    if (!logic || logic->localSlot < 0 || logic->localSlot >= GameLogic::kPlayerSlots) return;
    const int slot = logic->localSlot;
    PlayerSlot& s = logic->playerSlots[slot];
    // The old vehicle, skin and upgrade grades are cleared first, since the upgrade block below
    // may be skipped and would otherwise leave them in the slot.
    s.definitionName.Clear();
    s.text.Clear();
    s.info[0] = s.info[1] = s.info[2] = 0;
    ProfileSlot* profile = CurrentProfile();
    s.name = MakeUniqueRacerName(profile ? profile->name.c_str() : "", slot);
    // Null covers both a missing profile and an invalid table, so the lines below need one test to
    // fall back on the default vehicle.
    const ScriptDict* data = profile && profile->table.IsValid() ? &profile->table : nullptr;
    s.definitionName = data ? data->GetStringDefault("current_vehicle", "Vehicle_TEST1") : "Vehicle_TEST1";
    ScriptDict upgrades;
    if (data && data->GetDict(upgrades, "current_vehicle_upgrades") && upgrades.IsValid()) {
        const char* const keys[3] = {"body", "engine", "chassis"};
        for (int i = 0; i < 3; ++i) s.info[i] = static_cast<uint8_t>(upgrades.GetIntDefault(keys[i], 0));
        s.text = upgrades.GetStringDefault("skin", "");
    }
}

}  // namespace

// The pointer belongs to the variable, the profile or the system call's storage; copy the text to
// keep it. An empty nickname or profile name falls through to the next source.
const char* GetLocalRacerNickname() {
    const char* nick = cvars::net_nickname.GetString();
    if (nick && nick[0]) return nick;
    if (ProfileSlot* profile = CurrentProfile(); profile && !profile->name.empty()) return profile->name.c_str();
    const char* user = GetSystemUserName();
    return user ? user : "";
}

bool CreateGameplayRules(const char* levelName) {
    LoadBotNickNames();
    LoadRacerColors();
    LoadVehicleClassification();
    // The old rules go before the new ones are chosen, so the paths below that return early leave
    // no current rules and a mask of all bits.
    DestroyGameplayRules();
    const char* name = levelName ? levelName : "";
    if (strcasecmp(name, "mp_lobby") == 0) {
        g_rules = new GameplayRules_Lobby();
        g_rules->SetLevelName(name);
        g_rules->SetGameMode(kGameplayNone);
        g_rules->Init();
        LoadLocalRacer();
        return true;
    }
    // Having no factory, or one that returns null, is not a failure: the level runs without rules
    // and the result is still true.
    if (!g_missionFactory) return true;
    GameplayRules* rules = g_missionFactory();
    if (!rules) return true;
    g_rules = rules;
    rules->SetLevelName(name);
    // The career level is taken once: the next rules find it empty.
    rules->SetCareerLevelName(cvars::sv_careerLevel.GetString());
    cvars::sv_careerLevel.SetString("");
    rules->SetGameMode(kGameplayMissionScript);
    // Init comes last, when the names and the mode are set, so an override can rely on them.
    rules->Init();
    return true;
}

// --- The game-mode table.
const char* GetGameplayTypeName(GameplayType type) {
    return type >= 0 && type < kTypeCount ? kTypeNames[type] : "";
}

// Case matters here, unlike in the lobby test above. The search starts at 1, so an empty name
// matches nothing and gives "none".
GameplayType GetGameplayTypeByName(const char* name) {
    if (!name) return kGameplayNone;
    for (int type = 1; type < kTypeCount; ++type)
        if (std::strcmp(kTypeNames[type], name) == 0) return type;
    return kGameplayNone;
}

// Also decides whether a timer is in the network state, so changing this list changes the stream
// layout for both sides.
bool IsTimedGameplay(GameplayType type) { return type == 1 || type == 2 || type == 13 || type == 14; }

int GetPlayerSlotOfEntity(EntityHandle handle) {
    GameLogic* logic = GetGameLogic();
    // The "no entity" handle is refused first, because a slot without an entity holds that same
    // value and would match.
    if (!logic || handle == kNoEntity) return -1;
    for (int slot = 0; slot < GameLogic::kPlayerSlots; ++slot)
        if (logic->playerSlots[slot].entity == handle) return slot;
    return -1;
}

uint32_t GameplayMaskOf(GameplayType type) {
    // Mode 1 gives bit 0 and mode 3 gives 1 << 2 = 4. The range test also keeps the shift count
    // within 0..13.
    if (type >= 1 && type <= 14) return 1u << (type - 1);
    return 0xFFFFFFFFu;
}

}  // namespace vk2::ai
