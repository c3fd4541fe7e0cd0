#pragma once
// Ray and sphere-sweep questions in entity terms: the nearest hit through an
// entity filter, line of sight, and one hit per entity along a ray or sweep.
// Hits carry the game material of the surface they struck.
#include <cstdint>

#include "core/math/vec3.h"
#include "physics/physics_types.h"

namespace vk2::ai {

class BaseEntity;
class GameMaterial;

struct TraceResult {
    BaseEntity* entity = nullptr;
    PhysicsObject* object = nullptr;
    GameMaterial* material = nullptr;
    float distance = 0.0f;
    Vec3 point;
    Vec3 normal;
    int32_t count = 0;
};

struct SweepResult : TraceResult {
    float fraction = 1.0f;
};

class TraceFilter {
public:
    virtual ~TraceFilter() = default;
    virtual bool IsIgnored(BaseEntity* entity) const {
        (void)entity;
        return false;
    }
};

class IgnoreEntityFilter : public TraceFilter {
public:
    explicit IgnoreEntityFilter(const BaseEntity* entity) : m_entity(entity) {}
    bool IsIgnored(BaseEntity* entity) const override { return entity == m_entity; }

private:
    const BaseEntity* m_entity;
};

// Only entities that block sight count, and never the given one.
class SightBlockersFilter : public TraceFilter {
public:
    explicit SightBlockersFilter(const BaseEntity* entity) : m_entity(entity) {}
    bool IsIgnored(BaseEntity* entity) const override;

private:
    const BaseEntity* m_entity;
};

// Ignores the reference entity, its ancestors and hidden entities.
class IgnoreOwnerAndHiddenFilter : public TraceFilter {
public:
    explicit IgnoreOwnerAndHiddenFilter(const BaseEntity* entity) : m_entity(entity) {}
    bool IsIgnored(BaseEntity* entity) const override;

private:
    const BaseEntity* m_entity;
};

struct TraceLineAllResult {
    static constexpr int kCapacity = 32;
    const TraceFilter* filter = nullptr;
    int count = 0;
    TraceResult entries[kCapacity];
};

struct SweepAllResult {
    static constexpr int kCapacity = 32;
    SweepAllResult() = default;
    // Runs SweepSphereAll into the new result.
    SweepAllResult(const Vec3& from, float radius, const Vec3& displacement, const TraceFilter* filter);
    const TraceFilter* filter = nullptr;
    int count = 0;
    SweepResult entries[kCapacity];
};

void TraceLine(const TraceFilter* filter, const Vec3& from, const Vec3& to, TraceResult& out, uint32_t group,
               uint32_t mask);
void TraceLineIgnoring(const BaseEntity* entity, const Vec3& from, const Vec3& to, TraceResult& out,
                       uint32_t group, uint32_t mask);
bool TraceLineOfSight(const Vec3& from, const Vec3& to, TraceResult& out);
bool TraceLineFromEntity(BaseEntity* entity, const Vec3& point, TraceResult& out);
void TraceLineAll(const TraceFilter* filter, const Vec3& from, const Vec3& to, TraceLineAllResult& result);
void SweepSphere(const TraceFilter* filter, const Vec3& from, float radius, const Vec3& displacement,
                 SweepResult& out, uint32_t mask, uint32_t group);
void SweepSphereIgnoring(const BaseEntity* entity, const Vec3& from, float radius, const Vec3& displacement,
                         SweepResult& out, uint32_t mask, uint32_t group);
void SweepSphereAll(const Vec3& from, const TraceFilter* filter, SweepAllResult& result, float radius,
                    const Vec3& displacement);

// Query counters: TraceLine, TraceLineOfSight, TraceLineAll.
struct TraceStats {
    uint32_t traceLine = 0;
    uint32_t lineOfSight = 0;
    uint32_t lineAll = 0;
};
TraceStats& GetTraceStats();

// The physics queries the traces ask; the default is the physics world.
struct TraceQueryHooks {
    void (*rayAll)(const Vec3& from, const Vec3& to, RayHitCallback& cb, uint32_t kinds, uint32_t mask) = nullptr;
    PhysicsObject* (*ray)(const Vec3& from, const Vec3& to, RayHit& hit, uint32_t kinds, uint32_t mask) = nullptr;
    void (*sweep)(const Vec3& from, const Vec3& displacement, float radius, RayHitCallback& cb, uint32_t kinds,
                  uint32_t mask) = nullptr;
};
void SetTraceQueryHooks(const TraceQueryHooks* hooks);  // null: the physics world

}  // namespace vk2::ai
