#pragma once
// Paths: a polyline placed in a level (its points are child elements of the
// entity's level-file node, not descriptor members, and are read again from
// the level file after a saved game loads), and an entity that travels from
// waypoint to waypoint of a named path.
#include <vector>

#include "core/math/vec3.h"
#include "core/text/fixed_string.h"
#include "entity/base_entity.h"

namespace vk2::ai {

struct PathPoint {
    Vec3 position;
    float leftBorder = -1.0f;   // -1: not given
    float rightBorder = -1.0f;  // -1: not given
    float distance = 0.0f;      // along the path from the first point
};

class PathObject : public BaseEntity {
public:
    static constexpr int kMaxFollowingPaths = 4;
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static PathObject* Cast(BaseEntity* entity);

    PathObject();
    ~PathObject() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    bool Save(xml::Node node) override;
    bool Load(xml::Node node) override;
    bool PostSpawn() override;
    void LoadRuntime(SaveGame& save) override;
    void BindToSavedParent() override;
    void DrawDebug() override;

    // (0, 0, 0) for an index out of range.
    Vec3 GetWayPoint(int index) const;
    // Point index + 1; past the last point one unit on along the last
    // segment; a path of one point gives that point.
    Vec3 GetSegmentEnd(int index) const;
    // The nearest place on the path as a fraction of its length, 0..1; 0 for
    // fewer than two points or a length of 0.
    float GetPointDistAlong(const Vec3& position) const;
    // The place at a fraction of the length.
    Vec3 GetPointAlong(float fraction) const;
    int GetNum() const { return static_cast<int>(m_points.size()); }
    float GetFullLength() const { return m_points.empty() ? 0.0f : m_points.back().distance; }
    const std::vector<PathPoint>& Points() const { return m_points; }
    int FollowingCount() const { return m_followingCount; }
    EntityHandle Following(int i) const { return i >= 0 && i < m_followingCount ? m_following[i] : kNoEntity; }

    float m_defRadius = 5.0f;
    int32_t m_pathType = 0;
    bool m_unidirectionalRoad = false;

private:
    // The "Point" and "FollowingPath" children; false at the first bad one.
    bool ReadChildren(xml::Node node);
    // Bounds and distances from the points read.
    void FinishPoints();
    bool ResolveFollowing();

    std::vector<PathPoint> m_points;
    EntityHandle m_following[kMaxFollowingPaths] = {kNoEntity, kNoEntity, kNoEntity, kNoEntity};
    int m_followingCount = 0;
    std::vector<FixedString<59>> m_pendingNames;
    bool m_awaitsSavedDocument = false;
};

class PathTrackedEntity : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    PathTrackedEntity();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
    bool PostSpawn() override;

    void ActionSetPath(const ActionArgs& args);
    int NextWaypoint() const { return m_nextWaypoint; }
    float TimeLeft() const { return m_timeLeft; }

    FixedString<59> m_pathName;
    float m_timeBetweenWaypoints = 10.0f;
    EntityHandle m_path = kNoEntity;

private:
    int m_nextWaypoint = 0;
    float m_timeLeft = 10.0f;
};

}  // namespace vk2::ai
