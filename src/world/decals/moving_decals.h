#pragma once
// Moving decals: ribbons such as tyre tracks that follow an owner, grow as
// it moves (a preview redrawn every frame), commit segments when it turns,
// and fade in and out. A table of 128 slots; -1 is no slot.
#include <cstdint>

#include "core/math/vec3.h"
#include "world/decals/decal_types.h"

namespace vk2::rend {

constexpr int kMaxMovingDecals = 128;

struct MovingDecal {
    Vec3 lastPosition, lastNormal, lastDirection;
    Vec3 segmentStart, segmentEnd;
    Vec3 position, normal, direction;
    const DecalDescription* description = nullptr;
    float textureOffset = 0.0f;
    float halfWidth = 0.0f;
    float fade = 0.0f;
    uint8_t active = 0, fadingOut = 0, fadingIn = 0;
    uint8_t inUse = 0;
};

namespace Scene {
int AddMovingDecal(const Vec3& position, const Vec3& normal, const Vec3& direction, float width, const char* name);
void UpdateMovingDecal(int slot, const Vec3& position, const Vec3& normal, const Vec3& direction, bool force);
void FadeOutMovingDecal(int slot);
void FadeInMovingDecal(int slot);
void ReleaseMovingDecal(int slot);
// Empties the table (level unload and decal reset).
void ResetMovingDecals();
// The slot's record; null for -1, unused or released slots.
const MovingDecal* GetMovingDecal(int slot);
// Slots in use.
int CountMovingDecals();
}  // namespace Scene

}  // namespace vk2::rend
