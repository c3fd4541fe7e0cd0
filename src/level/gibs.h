#pragma once
// Gibs: a torn body's def "gibs" list turned into flying physics pieces, one
// SimpleGib per entry, placed at a bone of the body, thrown outwards and
// faded out after 10 to 15 s; with a splatter on the screen near the viewer.
#include <cstddef>

#include "core/text/fixed_string.h"
#include "entity/base_entity.h"

namespace vk2::ai {

class SimpleGib : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    // Instances come from the class pool of 32 KB pages.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    SimpleGib();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& def) override;
    bool CreatePhysics() override;
    void OnContact(const void*, int) override {}

    FixedString<59> m_bounceSound;
    bool m_leaveDecals = true;
    float m_nextBounceSoundTime = 0.0f;
};

// The gibs of the entity's def thrown along or against the unit direction;
// the number that got a physics body (written to out when given, which then
// holds room for maxCount).
int SpawnGibs(BaseEntity* entity, const Vec3& direction, int maxCount, BaseEntity** out = nullptr);
void PrecacheGibs(const ScriptDict& def);
// One random decal of the {"decal", "size"} list on the surface within 5
// units along the direction.
void ProjectRandomDecal(const ScriptDict& list, const Vec3& origin, const Vec3& direction, float scale);
Vec3 RandomVectorInRange(float upper, float lower);
// The screen-effect slot the next splatter takes (0..3).
int NextSplatterSlot();
void ResetSplatterSlot();

void FreeGibPool();
size_t LiveGibs();
void RegisterGibClass();

}  // namespace vk2::ai
