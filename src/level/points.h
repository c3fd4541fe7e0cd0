#pragma once
// Places of a level: the teleport point, spawn spots for scripts.
#include "core/math/vec3.h"
#include "core/text/fixed_string.h"
#include "entity/base_entity.h"

namespace vk2::ai {

class PointTeleport : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    PointTeleport();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void DrawDebug() override;

    // Moves the target to the point, facing along the point's direction.
    void ActionTeleport(const ActionArgs& args);

    FixedString<59> m_target;
};

class SpawnSpot : public BaseEntity {
public:
    static constexpr int kMaxSpawnSpots = 32;
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static SpawnSpot* Cast(BaseEntity* entity);

    SpawnSpot();
    ~SpawnSpot() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }

    // 0: the facing direction; 1: a random horizontal turn of it; other
    // values: (0, 0, -1).
    Vec3 GetSpawnDir();
    bool IsVisible() const;
    // Something overlaps a sphere of 2 at the spot.
    bool IsBusy();

    // The registered spots, in creation order.
    static int Count();
    static SpawnSpot* At(int index);

    int32_t m_dirType = 0;
};

}  // namespace vk2::ai
