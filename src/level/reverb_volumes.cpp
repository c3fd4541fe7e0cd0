/*
 * Keeps a fixed array of entity handles and works out from it whether a point lies in a reverb
 * volume. The list is file-level state behind static methods, filled and emptied by the register
 * and unregister calls. Update passes the listener's position to LevelAt and hands the resulting 0
 * or 1 to the sound system. Entities are looked up by handle for every test, so a handle whose
 * entity is gone reads as null and is dropped when LevelAt meets it.
 */
#include "level/reverb_volumes.h"

#include "audio/sound_system.h"
#include "core/kernel/logger.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"

namespace vk2::ai {

namespace {

int g_count = 0;
EntityHandle g_volumes[ReverbVolumeList::kMaxVolumes];

BaseEntity* Resolve(EntityHandle handle) {
    EntityContainer* container = GetEntityContainer();
    BaseEntity* e = container ? container->GetEntity(handle) : nullptr;
    return e && !e->IsRemoved() ? e : nullptr;
}

// Closes the gap in order, so the next entry now sits at the same index; LevelAt therefore does
// not advance after a removal.
void RemoveAt(int index) {
    for (int i = index + 1; i < g_count; ++i) g_volumes[i - 1] = g_volumes[i];
    --g_count;
}

// The point in the volume's frame lies within its local bounds.
bool Contains(BaseEntity* volume, const Vec3& point) {
    const Matrix44& m = volume->GetWorldTransform();
    const Vec3 d{point.x - m.m[3][0], point.y - m.m[3][1], point.z - m.m[3][2]};
    // Dotting the offset with the matrix rows undoes the rotation, which needs rows of unit length
    // at right angles. For an unrotated volume at x = 10, a point at x = 12 gives local x = 2.
    const Vec3 local{d.x * m.m[0][0] + d.y * m.m[0][1] + d.z * m.m[0][2],
                     d.x * m.m[1][0] + d.y * m.m[1][1] + d.z * m.m[1][2],
                     d.x * m.m[2][0] + d.y * m.m[2][1] + d.z * m.m[2][2]};
    Vec3 min, max;
    volume->GetLocalBounds(min, max);
    return local.x >= min.x && local.x <= max.x && local.y >= min.y && local.y <= max.y && local.z >= min.z &&
           local.z <= max.z;
}

}  // namespace

void ReverbVolumeList::RegisterVolume(BaseEntity* volume) {
    if (!volume) return;
    for (int i = 0; i < g_count; ++i)
        if (Resolve(g_volumes[i]) == volume) return;
    if (g_count >= kMaxVolumes) {
        VK2_ERROR("ReverbVolumeList::RegisterVolume: too many volumes (max %d), ignoring volume '%s'", kMaxVolumes,
                  volume->GetName());
        return;
    }
    g_volumes[g_count++] = volume->GetHandle();
}

void ReverbVolumeList::UnregisterVolume(BaseEntity* volume) {
    if (!volume) return;
    // A volume already flagged as removed resolves to null and is not found here, so unregister it
    // before that.
    for (int i = 0; i < g_count; ++i) {
        if (Resolve(g_volumes[i]) != volume) continue;
        RemoveAt(i);
        return;
    }
    VK2_ERROR("ReverbVolumeList::UnregisterVolume: could not find volume '%s'", volume->GetName());
}

float ReverbVolumeList::LevelAt(const Vec3& point) {
    for (int i = 0; i < g_count;) {
        BaseEntity* volume = Resolve(g_volumes[i]);
        if (!volume) {
            RemoveAt(i);
            continue;
        }
        if (Contains(volume, point)) return 1.0f;
        ++i;
    }
    return 0.0f;
}

void ReverbVolumeList::Update() {
    SoundSystem* sound = SoundSystem::Get();
    if (!sound) return;
    sound->SetReverbLevel(LevelAt(sound->ListenerPosition()));
}

void ReverbVolumeList::Clear() { g_count = 0; }

int ReverbVolumeList::Count() { return g_count; }

EntityHandle ReverbVolumeList::At(int index) { return index >= 0 && index < g_count ? g_volumes[index] : kNoEntity; }

}  // namespace vk2::ai
