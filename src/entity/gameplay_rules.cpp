// The gameplay-rules base, the game-mode table and the creation of each
// level's rules.
#include "entity/gameplay_rules.h"

#include <cstring>
#include <strings.h>

#include "app/clock/game_clock.h"
#include "audio/music_manager.h"
#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "core/kernel/startup_services.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "script/script_server.h"

namespace vk2::ai {

namespace {

GameplayRules* g_rules = nullptr;
MissionRulesFactory g_missionFactory = nullptr;

// Put an entity on the minimap as a racer.
constexpr int32_t kMsgMinimapAdd = 50029;
constexpr int32_t kMinimapRacer = 1;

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
    EntityContainer* container = GetEntityContainer();
    if (!logic || !container || slot < 0 || slot >= GameLogic::kPlayerSlots) return nullptr;
    return container->GetEntity(logic->playerSlots[slot].entity);
}

}  // namespace

GameplayRules::GameplayRules() {
    for (float& t : m_raceTimer) t = -1.0f;
    if (g_scriptServer.IsRunning()) g_scriptServer.CreateTable(m_settings);
}

GameplayRules::~GameplayRules() { m_settings.Release(); }

void GameplayRules::SetGameMode(GameplayType mode) {
    m_gameMode = mode;
    if (g_rules == this) SetGameplayMask(GameplayMaskOf(mode));
}

void GameplayRules::Init() {
    m_started = false;
    m_gpsArrowDisabled = m_settings.GetBoolDefault("disable_gps_arrow", false);
}

void GameplayRules::StartGame() {
    m_startTime = GameClock::realTime;
    OnStart();
}

void GameplayRules::OnStart() {
    if (m_gameMode == kGameplayNone) return;
    if (MusicManager* music = MusicManager::Get()) music->PlayPlaylist("GameMusic");
    cvars::cam_mode.SetInt(2);
    if (!IsLobby() && g_scriptServer.IsRunning()) {
        ScriptDict ui;
        if (ScriptDict::GetGlobalTable(ui, "UI") && ui.BeginMethodCall("ShowHud")) ui.Call();
    }
    for (int slot = 0; slot < kPlayerSlots; ++slot)
        if (BaseEntity* e = SlotEntity(slot)) SendMinimapRacer(e->GetHandle());
    m_started = true;
}

void GameplayRules::OnAddRacer(int slot) {
    if (!ValidSlot(slot)) return;
    m_respawnCountdown[slot] = 0.0f;
    m_raceTimer[slot] = -1.0f;
    GameLogic* logic = GetGameLogic();
    if (logic && logic->playerSlots[slot].entity != kNoEntity && m_started)
        SendMinimapRacer(logic->playerSlots[slot].entity);
    // Freezing the racer's vehicle until the countdown joins with the
    // vehicles and the race states.
}

void GameplayRules::OnRemoveRacer(int slot) {
    if (!ValidSlot(slot)) return;
    m_respawnCountdown[slot] = 0.0f;
    m_raceTimer[slot] = -1.0f;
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
    g_rules = nullptr;
    delete old;
    SetGameplayMask(0xFFFFFFFFu);
}

namespace {

// The multiplayer lobby's rules: no game runs, the local player waits.
class GameplayRules_Lobby : public GameplayRules {
public:
    bool IsLobby() const override { return true; }
    bool OnLevelLoaded() override {
        GameLogic* logic = GetGameLogic();
        if (!logic) return true;
        const char* nick = cvars::net_nickname.GetString();
        return logic->SetupLocalPlayer(nick && nick[0] ? nick : GetSystemUserName(), 0xFFFFFFFFu);
    }
};

}  // namespace

bool CreateGameplayRules(const char* levelName) {
    // The racer tables join with the vehicles.
    DestroyGameplayRules();
    const char* name = levelName ? levelName : "";
    if (strcasecmp(name, "mp_lobby") == 0) {
        g_rules = new GameplayRules_Lobby();
        g_rules->SetLevelName(name);
        g_rules->Init();
        return true;
    }
    if (!g_missionFactory) return true;
    GameplayRules* rules = g_missionFactory();
    if (!rules) return true;
    g_rules = rules;
    rules->SetLevelName(name);
    // The career level is taken once: the next rules find it empty.
    rules->SetCareerLevelName(cvars::sv_careerLevel.GetString());
    cvars::sv_careerLevel.SetString("");
    rules->SetGameMode(kGameplayMissionScript);
    rules->Init();
    return true;
}

// --- The game-mode table.
const char* GetGameplayTypeName(GameplayType type) {
    return type >= 0 && type < kTypeCount ? kTypeNames[type] : "";
}

GameplayType GetGameplayTypeByName(const char* name) {
    if (!name) return kGameplayNone;
    for (int type = 1; type < kTypeCount; ++type)
        if (std::strcmp(kTypeNames[type], name) == 0) return type;
    return kGameplayNone;
}

uint32_t GameplayMaskOf(GameplayType type) {
    if (type >= 1 && type <= 14) return 1u << (type - 1);
    return 0xFFFFFFFFu;
}

}  // namespace vk2::ai
