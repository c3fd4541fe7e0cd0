#pragma once
// The reverb volumes of the level: Location boxes flagged "reverb_volume".
// Once a frame the sound reverb is switched on while the sound listener
// stands inside one of them (faces included) and off otherwise.
#include <cstdint>

#include "core/math/vec3.h"
#include "entity/entity_list.h"

namespace vk2::ai {

class BaseEntity;

class ReverbVolumeList {
public:
    static constexpr int kMaxVolumes = 64;

    // Appends the volume's handle; one already listed is not added again,
    // a 65th is refused (logged).
    static void RegisterVolume(BaseEntity* volume);
    // Drops the first entry of the volume; logs when none is listed.
    static void UnregisterVolume(BaseEntity* volume);
    // Sets the reverb level from the sound system's listener position.
    static void Update();
    // 1 when a live listed volume contains the point, else 0; entries whose
    // entity is gone leave the list on the way.
    static float LevelAt(const Vec3& point);
    // Forgets every volume (the world is cleared).
    static void Clear();

    static int Count();
    static EntityHandle At(int index);
};

}  // namespace vk2::ai
