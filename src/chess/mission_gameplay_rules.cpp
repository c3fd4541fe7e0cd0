/*
 * Forwards the rules events of a level to the script table held in m_mission. Init runs one
 * mission script and fetches the table; later events open a method call through Begin, push their
 * arguments in order and finish with a call. While the table is empty Begin fails, so an event is
 * dropped or falls back on a default answer. PlayerWantRespawn is the exception: it asks a global
 * script function and needs no table.
 */
#include "chess/mission_gameplay_rules.h"

#include <string>

#include "app/clock/game_clock.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "entity/base_entity.h"
#include "entity/damage_info.h"
#include "entity/game_logic.h"
#include "script/script_server.h"

namespace vk2 {

namespace {
// The level's default mission: a copy of the table the start-up scripts define.
constexpr const char* kDefaultMission = "Mission = sys.new( defaultMission )";
}  // namespace

MissionGameplayRules::~MissionGameplayRules() { m_mission.Release(); }

void MissionGameplayRules::Init() {
    // Dropping the old table first means that a failed Init leaves no table, and later events are
    // skipped instead of reaching the previous mission.
    m_mission.Release();
    if (!g_scriptServer.IsRunning()) return;
    ai::GameLogic* logic = ai::GetGameLogic();
    const char* folder = logic ? logic->levelPath.CStr() : "";
    // The folder and file name are joined without a separator, so levelPath has to end in one. An
    // empty path selects the preview script.
    const std::string path = *folder ? std::string(folder) + kMissionFile : std::string(kPreviewMission);
    if (FileServer::FileExists(path.c_str())) {
        // A mission file that exists but fails does not fall back on the default mission.
        if (!g_scriptServer.ExecFile(path.c_str())) {
            VK2_ERROR("Failed to load mission script: %s", g_scriptServer.GetLastError());
            return;
        }
    } else {
        // A failure here is logged by the script server.
        g_scriptServer.ExecString(kDefaultMission, "mission");
    }
    if (!ScriptDict::GetGlobalTable(m_mission, "Mission")) {
        VK2_ERROR("Failed to acquire global script table 'Mission'!");
        return;
    }
    if (Begin("OnInit")) m_mission.Call();
}

// True means a call is open: the caller must push the arguments and then finish with Call or
// CallGetBool.
bool MissionGameplayRules::Begin(const char* method) {
    return m_mission.IsValid() && m_mission.BeginMethodCall(method);
}

void MissionGameplayRules::CallWithNumber(const char* method, float value) {
    if (!Begin(method)) return;
    m_mission.PushFloat(value);
    m_mission.Call();
}

void MissionGameplayRules::CallWithEntities(const char* method, ai::BaseEntity* a, ai::BaseEntity* b) {
    if (!Begin(method)) return;
    m_mission.PushObject(a);
    m_mission.PushObject(b);
    m_mission.Call();
}

void MissionGameplayRules::Precache() {
    if (Begin("OnPrecache")) m_mission.Call();
}

void MissionGameplayRules::StartGame() { OnStart(); }

void MissionGameplayRules::OnStart() {
    if (Begin("OnStart")) m_mission.Call();
}

void MissionGameplayRules::UpdateServer() { CallWithNumber("OnUpdate", GameClock::delta); }
void MissionGameplayRules::UpdateClient() { CallWithNumber("OnUpdate", GameClock::delta); }

// The slot travels as a float, which is exact for whole numbers up to 16777216.
void MissionGameplayRules::OnAddRacer(int slot) { CallWithNumber("OnAddRacer", float(slot)); }
void MissionGameplayRules::OnRemoveRacer(int slot) { CallWithNumber("OnRemoveRacer", float(slot)); }

bool MissionGameplayRules::OnTouchBonus(ai::BaseEntity* toucher, ai::BaseEntity* bonus) {
    // A mission without this method lets the bonus act.
    if (!Begin("OnTouchBonus")) return true;
    m_mission.PushObject(toucher);
    m_mission.PushObject(bonus);
    bool answer = true;
    // Anything but a boolean answer (or a failed call) lets the bonus act.
    if (!m_mission.CallGetBool(answer)) return true;
    return answer;
}

void MissionGameplayRules::OnEnterCheckPoint(ai::BaseEntity* gate, ai::BaseEntity* vehicle) {
    CallWithEntities("OnEnterCheckPoint", gate, vehicle);
}

void MissionGameplayRules::OnLeaveCheckPoint(ai::BaseEntity* gate, ai::BaseEntity* vehicle) {
    CallWithEntities("OnLeaveCheckPoint", gate, vehicle);
}

const char* MissionGameplayRules::KillCause(const ai::BaseEntity* victim, const ai::DamageInfo& damage) {
    // A kill with neither victim nor attacker is no suicide.
    if (damage.attacker && damage.attacker == victim) return "suicide";
    // The order of tests decides mixed cases: plasma together with club gives "plasma", and one's
    // own plasma has already returned "suicide".
    if (damage.type & ai::DamageType::kPlasma) return "plasma";
    if ((damage.type & ai::DamageType::kClub) || !damage.inflictor) return "crash";
    return "unknown";
}

void MissionGameplayRules::OnKillVehicle(ai::BaseEntity* vehicle, const ai::DamageInfo& damage) {
    if (!Begin("OnKillVehicle")) return;
    m_mission.PushObject(vehicle);
    // The attacker goes over as an integer handle, kNoEntity when there is none, unlike the
    // vehicle, which is pushed as an object.
    m_mission.PushInt(damage.attacker ? damage.attacker->GetHandle() : ai::kNoEntity);
    m_mission.PushString(KillCause(vehicle, damage));
    m_mission.PushVec3(damage.point);
    m_mission.PushFloat(damage.amount);
    m_mission.Call();
}

// The slot is ignored. Any failure means no respawn, the opposite default to OnTouchBonus.
bool MissionGameplayRules::PlayerWantRespawn(int) {
    if (!g_scriptServer.IsRunning()) return false;
    ScriptDict globals;
    g_scriptServer.GetGlobals(globals);
    if (!globals.BeginCall("PlayerWantRespawn")) return false;
    bool answer = false;
    if (!globals.CallGetBool(answer)) return false;
    return answer;
}

void MissionGameplayRules::OnTab(int slot, int direction) {
    ai::GameLogic* logic = ai::GetGameLogic();
    // Only the local player's key reaches the script.
    if (!logic || slot != logic->localSlot) return;
    if (!Begin("OnTab")) return;
    m_mission.PushBool(direction != 0);
    m_mission.Call();
}

void InstallMissionGameplayRules() {
    ai::SetMissionRulesFactory([]() -> ai::GameplayRules* { return new MissionGameplayRules(); });
}

}  // namespace vk2
