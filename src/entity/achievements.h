#pragma once
// The game's achievements by name and platform identifier, read from
// "GameData/Achievements.lua" (the global table `Achievement`, whose values
// carry an integer "xlastId"), and the queue of the identifiers earned this
// frame, for a platform's achievement service to collect. Nothing here has
// such a service: the application empties the queue every frame.
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace vk2::ai {

constexpr int kAchievementNameChars = 31;
constexpr int kMaxPendingAchievements = 64;

struct AchievementEntry {
    std::string name;
    int32_t xlastId = 0;
};

// (Re)builds the list.
void Achievements_Init();
void Achievements_Shutdown();
// The xlastId of the first entry whose name equals `name` ignoring case;
// -1 when none.
int32_t Achievements_FindByName(const char* name);
// True when the id is queued afterwards (newly or already). Needs a
// signed-in primary user and the profile store.
bool Achievements_Unlock(int32_t id);

const std::vector<AchievementEntry>& Achievements_List();
const std::vector<uint32_t>& Achievements_Pending();
// The frame's collection point: the queue starts empty again.
void Achievements_ClearPending();

}  // namespace vk2::ai
