#pragma once
// Named points of a level kept in the container's name-sorted tag-point
// list, so that monsters, spawners and weather effects find them by name,
// name prefix and distance. Tag points come from a pool of 32 KB pages that
// lives as long as the entity container.
#include "core/math/vec3.h"
#include "entity/base_entity.h"

namespace vk2::ai {

class TagPoint : public BaseEntity {
public:
    static constexpr int kMaxExplorePoints = 8;
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static TagPoint* Cast(BaseEntity* entity);

    TagPoint();
    ~TagPoint() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    bool Precache() override;
    void Remove() override;
    void DrawDebug() override;

    // The tag point of exactly this name, or null.
    static TagPoint* FindByName(const char* name);
    // A random one among those whose names begin with prefix (all for null
    // or empty), or null when there is none.
    static TagPoint* GetRandom(const char* prefix);
    // The tag points of the prefix range (all for null), in list order, whose
    // squared distance from position is below radius squared; at most
    // maxCount written to out. The count.
    static int FindNear(const Vec3& position, float radius, int maxCount, TagPoint** out, const char* prefix);
    // The "ExplorePoint" tag points farther than 2 and nearer than radius,
    // in list order, at most kMaxExplorePoints. The count.
    static int FindExplorePoints(const Vec3& position, float radius, TagPoint** out);
    // Reserves the point for the entity (null: nobody).
    static void SetLocker(BaseEntity* entity, TagPoint* point);

    int32_t m_type = 0;
    EntityHandle m_locker = kNoEntity;
};

// The page pool's life with the entity container (installed at start-up).
void InstallTagPointPoolHooks();
// Live tag points in the pool (tests).
size_t LiveTagPoints();

}  // namespace vk2::ai
