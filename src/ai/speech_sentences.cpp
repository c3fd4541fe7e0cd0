/*
 * Keeps one table of earliest speaking times, in game time, that all speakers share. ClaimSentence
 * tests a kind's time, moves it on and then delays the whole table through
 * SetSentenceGlobalTimeout. The table outlives a level, so it has to be cleared or loaded when the
 * world changes.
 */
#include "ai/speech_sentences.h"

#include <algorithm>
#include <cmath>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/save_game.h"

namespace vk2::ai {

namespace {

// Indexed by the SentenceKind constants, so the order must match them.
constexpr const char* kNames[kSentenceKindCount] = {
    "COMBAT",
    "ENEMY_DIED",
    "ENEMY_OCCLUDED",
    "PAIN",
    "DEATH",
    "GRENADE_DANGER",
    "EXPLOSIVE_DANGER",
    "INTERESTING_SOUND",
    "THROW_GRENADE",
    "RELOAD",
    "LEFT_ALONE",
    "TEAMMATE_DIED",
    "ENEMY_FOUND",
    "ENEMY_FOUND_PLAYER_MUTANT",
    "ENEMY_FOUND_KAMIKADZE",
    "ENEMY_FOUND_SPARG",
    "ENEMY_FOUND_PERSECUTOR",
    "ENEMY_FOUND_GUNNER",
    "ENEMY_FOUND_TERMINATOR",
};

float g_timeouts[kSentenceKindCount] = {};

bool InTable(int kind) { return kind >= 0 && kind < kSentenceKindCount; }
bool Debugging() { return cvars::ai_debugSentences.GetInt() != 0; }

}  // namespace

const char* GetSentenceKindName(int kind) { return InTable(kind) ? kNames[kind] : kNames[0]; }

float GetSentenceTimeout(int kind) { return InTable(kind) ? g_timeouts[kind] : 0.0f; }

void SetSentenceTimeout(int kind, float time) {
    if (InTable(kind)) g_timeouts[kind] = time;
}

void SetSentenceGlobalTimeout(float pause) {
    const float now = GameClock::gameTime;
    // Pauses add up on times still ahead: at 10 with a pause of 2, a time of 4 becomes 12 and one
    // of 15 becomes 17.
    for (float& t : g_timeouts) t = std::max(t, now) + pause;
    if (Debugging()) ConsolePrintf("Sentence: global timeout = %.1f", pause);
}

bool ClaimSentence(int kind, float delay, float pause) {
    if (!InTable(kind)) return false;
    const float now = GameClock::gameTime;
    if (g_timeouts[kind] > now) return false;
    // Set before the global pause, which is then added on top: at 10 with delay 5 and pause 2 this
    // kind ends at 17.
    g_timeouts[kind] = now + delay;
    if (Debugging()) ConsolePrintf("Sentence: type = %s, timeout = %.1f", kNames[kind], delay);
    SetSentenceGlobalTimeout(pause);
    return true;
}

void ClearSentenceTimeouts() {
    for (float& t : g_timeouts) t = 0.0f;
}

void SaveSentenceTimeouts(SaveGame& save) {
    for (float t : g_timeouts) save.WriteFloat(t);
}

bool LoadSentenceTimeouts(SaveGame& save) {
    if (save.Remaining() < kSentenceBlockBytes) {
        VK2_ERROR("Save: %u bytes left of the %u-byte speech block", save.Remaining(), kSentenceBlockBytes);
        save.Refuse();
        return false;
    }
    // Read into a local copy first, so a bad value halfway leaves the live table whole.
    float loaded[kSentenceKindCount];
    for (float& t : loaded) save.ReadFloat(t);
    for (int i = 0; i < kSentenceKindCount; ++i)
        if (!std::isfinite(loaded[i])) {
            VK2_ERROR("Save: speech pause of '%s' is not a finite time", kNames[i]);
            save.Refuse();
            return false;
        }
    std::copy(loaded, loaded + kSentenceKindCount, g_timeouts);
    return true;
}

}  // namespace vk2::ai
