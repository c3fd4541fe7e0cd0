/*
 * Keeps two lists: the achievements read from the script, and the ids waiting to be collected.
 * Init fills the first, and FindByName turns a name into an id that Unlock can queue in the
 * second. Queued ids stay until ClearPending drops them; Init and Shutdown leave that list's
 * contents alone.
 */
#include "entity/achievements.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "app/input/platform_user_state.h"
#include "core/kernel/logger.h"
#include "entity/profile.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2::ai {

namespace {

#define ACHIEVEMENTS_ERROR(...) ::vk2::Log(::vk2::LogLevel::ERROR, "AchievementSystem", __LINE__, __VA_ARGS__)

std::vector<AchievementEntry> g_list;
std::vector<uint32_t> g_pending;

}  // namespace

void Achievements_Init()
{
    g_list.clear();
    g_list.shrink_to_fit();
    if (!g_scriptServer.ExecFile("GameData/Achievements.lua"))
        ACHIEVEMENTS_ERROR("Script error: %s", g_scriptServer.GetLastError());
    ScriptDict table;
    if (!ScriptDict::GetGlobalTable(table, "Achievement") || table.CountEntries() == 0) return;
    ScriptDictIterator it(table);
    if (!it.Begin()) return;
    do {
        const char* name = nullptr;
        ScriptDict value;
        // A continue here still runs it.Next(), so an entry that is skipped does not stop the
        // walk.
        if (!it.GetKeyString(name) || !name || !it.GetValueDict(value)) continue;
        if (std::strlen(name) > size_t(kAchievementNameChars)) {
            ACHIEVEMENTS_ERROR("Achievement '%s' has to long name (maximum alowed %d)", name, kAchievementNameChars);
            continue;
        }
        int id = 0;
        if (!value.GetInt("xlastId", id)) continue;
        // An id met twice keeps the name it had first; later names for it are not added.
        if (std::any_of(g_list.begin(), g_list.end(), [&](const AchievementEntry& e) { return e.xlastId == id; }))
            continue;
        g_list.push_back({name, id});
    } while (it.Next());
    it.End();
}

void Achievements_Shutdown()
{
    if (!g_pending.empty()) ACHIEVEMENTS_ERROR("Achievements_Shutdown: there are some pending achivements!");
    g_list.clear();
    g_list.shrink_to_fit();
}

int32_t Achievements_FindByName(const char* name)
{
    if (!name) return -1;
    for (const AchievementEntry& e : g_list)
        if (strcasecmp(e.name.c_str(), name) == 0) return e.xlastId;
    return -1;
}

bool Achievements_Unlock(int32_t id)
{
    const PlatformUserState& user = GetPlatformUserState();
    // -1 is what FindByName returns for an unknown name, so its result can be passed in unchecked.
    if (id == -1 || !user.IsPrimarySignedIn() || !GetProfile()) return false;
    const uint32_t value = uint32_t(id);
    // Looked up before the size check, so an id already queued reports true even when all 64
    // places are taken.
    if (std::find(g_pending.begin(), g_pending.end(), value) != g_pending.end()) return true;
    if (int(g_pending.size()) >= kMaxPendingAchievements) {
        ACHIEVEMENTS_ERROR("Achievements_Unlock: too many pending achievements, ignoring %u", value);
        return false;
    }
    g_pending.push_back(value);
    return true;
}

const std::vector<AchievementEntry>& Achievements_List() { return g_list; }
const std::vector<uint32_t>& Achievements_Pending() { return g_pending; }
void Achievements_ClearPending() { g_pending.clear(); }

}  // namespace vk2::ai
