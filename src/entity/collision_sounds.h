#pragma once
// Collision and break sound requests of a frame, worked off once a frame:
// only the few nearest the camera play.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vec3.h"

namespace vk2::ai {

// How sounds are found and played; the default asks the sound system.
struct SoundPlayHooks {
    // False while no sound plays at all (no device): requests are dropped
    // without a word. Unset counts as available.
    bool (*available)() = nullptr;
    bool (*exists)(const char* name) = nullptr;
    bool (*play)(const char* name, const Vec3& position) = nullptr;
    Vec3 (*listener)() = nullptr;
};
void SetSoundPlayHooks(const SoundPlayHooks& hooks);
// Restores the sound system's hooks.
void ResetSoundPlayHooks();

class CollisionSoundsList {
public:
    static constexpr int kMaxRequests = 64;
    static constexpr int kPlayPerFrame = 4;

    // Resolves every game material's collision sounds.
    static void Init();
    static void PlaySound(const Vec3& position, const char* name);
    static void Update();
    static void Clear();
    // Frees the per-material table (game-logic shutdown).
    static void Free();
    // The game time each played sound was last started (by name).
    static float LastPlayed(const char* name);
};

class BreakSoundsList {
public:
    static constexpr int kMaxRequests = 16;
    static void PlaySound(const char* name, const Vec3& position);
    static void Update();
    static void Clear();
};

}  // namespace vk2::ai
