#pragma once
// Small helpers that game code of every kind calls: resolving an entity
// handle (counted on the container), the local player's entity and the pad
// that drives an entity, colour blending and packing, a turn about the
// vertical axis, a random deadline, and acting on a playing sound cue
// through its handle. They keep no state of their own. Main thread only.
// The oriented box of a transformed local box is MakeOrientedBox in
// core/math/shared_math.h.
#include <cstdint>

#include "core/math/vec3.h"
#include "entity/entity_container.h"
#include "entity/entity_list.h"

namespace vk2::ai {

class BaseEntity;

// Null for -1 (the counter does not move) and without a container; else one
// more lookup counted, and the entity when its slot still stores this whole
// handle (a handle of a removed entity whose slot was reused gives null).
inline BaseEntity* GetEntityByHandle(const EntityHandle& handle) {
    if (handle == kNoEntity) return nullptr;
    EntityContainer* container = GetEntityContainer();
    if (!container) return nullptr;
    container->CountLookup();
    return container->GetEntity(handle);
}

// The entity of the local player's slot, resolved as GetEntityByHandle does;
// null without a game logic.
BaseEntity* GetLocalPlayerEntity();

// The pad index (0..3) of the local input record that drives this entity:
// in a network game only the local player's record, else players 0 and 1 in
// order; a record answers when it is bound to the entity's handle and that
// player's entity is this very entity. -1 for null and for no answer.
int GetEntityControllerIndex(const BaseEntity* entity);

// Stores -1 (no entity, no cue) and hands the reference back, for arrays of
// handles built element by element.
inline int32_t& InitHandleNone(int32_t& handle) {
    handle = -1;
    return handle;
}

// A colour as four floats in 0..1.
struct ColorF {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// Per channel of two 0xAARRGGBB colours: a * t + b * (1 - t), truncated to
// 8 bits; t is not clamped (t = 1 gives a, t = 0 gives b).
uint32_t LerpColor(uint32_t a, uint32_t b, float t);
// Each channel * 255, truncated, into 0xAARRGGBB.
uint32_t PackColor(const ColorF& colour);

// The input turned about +Y by the angle in degrees (positive turns +Z
// toward +X), written to out; out may be the input itself.
Vec3& RotateAroundY(Vec3& out, const Vec3& in, float degrees);

// out = game time + lower + rand() * (upper - lower) / 32767: both bounds can
// be drawn.
float& RandomTimeFromNow(float& out, float lower, float upper);

// Acting on a sound cue through its handle; -1, a free slot and a handle
// whose slot now holds another cue act on nothing (answer false).
void SetCuePosition(const int32_t& cue, const Vec3& position);
void PauseCue(const int32_t& cue, bool pause);
bool IsCuePaused(const int32_t& cue);
bool IsCuePlaying(const int32_t& cue);

}  // namespace vk2::ai
