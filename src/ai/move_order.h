#pragma once
// A monster's move order: where to go (an entity, the enemy, a point), the
// movement activity and the two distances the planner and the steering use.
// The monster keeps its current order in m_goal; the navigation plans and
// follows it.
#include <cstdint>

#include "core/math/vec3.h"
#include "entity/entity_list.h"

namespace vk2::ai {

class SaveGame;

namespace MoveOrderKind {
constexpr int32_t kNone = 0;      // stop
constexpr int32_t kEntity = 1;    // go to the target entity
constexpr int32_t kEnemy = 2;     // go to the enemy's last known position
constexpr int32_t kPosition = 3;  // go to the point
}  // namespace MoveOrderKind

struct MoveOrder {
    // The save form's size: the seven fields, four bytes each (the point three).
    static constexpr uint32_t kSaveSize = 36;

    int32_t kind = MoveOrderKind::kNone;
    Vec3 point;
    int32_t goalNode = -1;   // world-graph node of the goal; -1: the node nearest the point
    int32_t activity = 0;    // 0: RUN, or WALK when the model has no RUN
    float distance1 = -1.0f; // arrive distance; 0 or less: twice the hull radius
    float distance2 = -1.0f; // waypoint radius; below 0: the hull radius
    EntityHandle target = kNoEntity;

    MoveOrder() = default;
    explicit MoveOrder(int32_t orderKind) : kind(orderKind) {}

    // A kind 3 order to the point, the other fields at their defaults.
    void InitToPosition(const Vec3& position) {
        *this = MoveOrder(MoveOrderKind::kPosition);
        point = position;
    }

    // Kind, point, goal node, activity, both distances, target (36 bytes).
    void Save(SaveGame& save) const;
    // The same order, each field only while the image holds its bytes.
    void Load(SaveGame& save);
};

}  // namespace vk2::ai
