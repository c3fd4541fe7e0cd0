#pragma once
// A monster's (and a squad's) small fixed memories of what it perceived:
// the target memory (who was seen or heard, where and when), the facing
// targets (what to turn towards while walking; the player's head-look list
// too), the failed-target memory (spots a move could not reach) and the
// sound memory (recent sounds of entities). Fixed arrays, no allocation.
// Main thread only; times are game time.
#include <cstdint>

#include "core/math/vec3.h"
#include "entity/class_desc.h"
#include "entity/entity_list.h"

namespace vk2::ai {

class BaseEntity;
class SaveGame;

// The lowest float: "never seen".
constexpr float kNeverSeen = -3.4028235e38f;

struct TargetEntry {
    uint8_t pinned = 0;        // never forgotten by age
    uint8_t investigated = 0;  // its last known position was visited in vain
    float updateTime = 0.0f;
    float lastSeenTime = kNeverSeen;
    float acquiredTime = 0.0f;  // from when the target counts as known
    Vec3 lastKnownPos;
    Vec3 lastSeenPos;
    EntityHandle entity = kNoEntity;
};

// Up to 16 targets, sorted by entity handle.
class TargetMemory {
public:
    static constexpr uint32_t kCapacity = 16;
    // An entry's size in the save image.
    static constexpr uint32_t kEntryImageBytes = 42;

    void Clear() { m_count = 0; }
    // Reports a target at a position (seen or heard; a delayed first report
    // makes it known 0.5 s later). A seventeenth target is ignored.
    void Remember(const Vec3& position, const BaseEntity* entity, bool seen, bool delayed);
    // Drops gone and dead targets and, unless pinned, those not reported
    // for 60 s; targets seen within the last second follow their entity.
    void Update();
    bool IsKnown(const BaseEntity* entity) const { return Find(entity) >= 0; }
    TargetEntry* GetEntry(const BaseEntity* entity);
    const TargetEntry* GetEntry(const BaseEntity* entity) const;
    float GetLastSeenTime(const BaseEntity* entity) const;
    Vec3 GetLastSeenPosition(const BaseEntity* entity) const;
    void Pin(const BaseEntity* entity);
    void SetInvestigated(const BaseEntity* entity);
    bool IsInvestigated(const BaseEntity* entity) const;
    // The entry reported last (null when no update time is positive).
    const TargetEntry* GetMostRecent() const;

    void Save(SaveGame& save) const;
    // Refuses (logged, image refused) a count above 16; entries are sorted
    // by handle after reading.
    bool Load(SaveGame& save);

    uint32_t Count() const { return m_count; }
    const TargetEntry& At(uint32_t i) const { return m_entries[i]; }
    TargetEntry& At(uint32_t i) { return m_entries[i]; }

private:
    // Index of the entity's entry (its handle must still resolve to it).
    int Find(const BaseEntity* entity) const;

    uint32_t m_count = 0;
    TargetEntry m_entries[kCapacity];
};

struct FacingTarget {
    int32_t kind = 0;  // 0 follows the entity, 2 a fixed point used once
    Vec3 position;
    EntityHandle entity = kNoEntity;
    float expiry = 0.0f;
    float weight = 0.0f;
};

// Up to 4 directions to face, blended by weight.
class FacingTargets {
public:
    static constexpr uint32_t kCapacity = 4;
    static constexpr int32_t kFollowEntity = 0;
    static constexpr int32_t kFixedPoint = 2;

    void Clear() { m_count = 0; }
    // Follows the entity's bounding-box centre for lifetime seconds.
    void AddEntity(BaseEntity* entity, float weight, float lifetime);
    // A point for one evaluation (the entity keys the entry; may be null).
    void AddPoint(const BaseEntity* entity, const Vec3& point, float weight);
    // The blended direction from a position and the combined weight
    // 1 - prod(1 - w); drops expired entries after use and gone entities.
    void Evaluate(const Vec3& from, Vec3& direction, float& weight);

    // Count, then per entry kind, position, entity, expiry, weight.
    void Save(SaveGame& save) const;
    // Refuses (logged, image refused) a count above 4.
    bool Load(SaveGame& save);

    uint32_t Count() const { return m_count; }
    const FacingTarget& At(uint32_t i) const { return m_entries[i]; }

    // The save handler of a reflected FacingTargets member.
    static const MemberSerializer& Serializer();

private:
    void RemoveEntity(EntityHandle handle);
    void RemoveAt(uint32_t index);
    void Push(const FacingTarget& t);

    uint32_t m_count = 0;
    FacingTarget m_entries[kCapacity];
};

struct FailedTarget {
    Vec3 position;
    float expiry = 0.0f;
    EntityHandle entity = kNoEntity;
};

// The last 8 positions a move toward an entity failed to reach, each for 5 s.
class FailedTargetMemory {
public:
    static constexpr int32_t kCapacity = 8;
    static constexpr float kLifetime = 5.0f;
    static constexpr float kRadius = 5.0f;

    void Clear();
    void Add(const Vec3& position, const BaseEntity* entity);
    // An unexpired entry of the entity less than 5 units from the position.
    bool Contains(const BaseEntity* entity, const Vec3& position) const;

    // Write index, then per entry entity, expiry, position.
    void Save(SaveGame& save) const;
    // Refuses (logged, image refused) a write index outside 0..7.
    bool Load(SaveGame& save);

    int32_t WriteIndex() const { return m_writeIndex; }
    const FailedTarget& At(int i) const { return m_entries[i]; }

private:
    FailedTarget m_entries[kCapacity];
    int32_t m_writeIndex = 0;
};

struct HeardSound {
    EntityHandle source = kNoEntity;
    float expiry = 0.0f;
    Vec3 position;
};

// The sounds of entities heard lately (8 entries).
class SoundMemory {
public:
    static constexpr uint32_t kCapacity = 8;
    static constexpr float kRadius = 5.0f;

    void Clear();
    // Records a sound of an entity for lifetime seconds: refreshes the
    // entity's entry, else fills a free one, else replaces the soonest to end.
    void Add(EntityHandle source, const Vec3& position, float lifetime);
    // An unexpired entry of the entity within 5 units of the point.
    bool Contains(EntityHandle source, const Vec3& point) const;

    // Count, then all 8 entries (source, expiry, position).
    void Save(SaveGame& save) const;
    // Refuses (logged, image refused) a count above 8.
    bool Load(SaveGame& save);

    uint32_t Count() const { return m_count; }
    const HeardSound& At(uint32_t i) const { return m_entries[i]; }

private:
    uint32_t m_count = 0;
    HeardSound m_entries[kCapacity];
};

}  // namespace vk2::ai
