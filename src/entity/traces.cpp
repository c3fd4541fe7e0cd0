// Trace and sweep queries folded into entity hits.
#include "entity/traces.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "core/kernel/logger.h"
#include "entity/base_entity.h"
#include "entity/game_materials.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "world/landscape/landscape.h"
#include "world/scene.h"

namespace vk2::ai {

namespace {

// These stand in for a null filter and ignore nothing, so the collectors can call their filter
// without a null test.
const TraceFilter g_defaultTraceFilter;
const TraceFilter g_defaultSweepFilter;
TraceStats g_stats;

// Without a physics world the three wrappers report no hit, and each query then returns its result
// for a miss.
void WorldRayAll(const Vec3& from, const Vec3& to, RayHitCallback& cb, uint32_t kinds, uint32_t mask) {
    if (PhysicsWorld::HasWorld()) PhysicsWorld::RayTestAll(from, to, cb, kinds, mask);
}
PhysicsObject* WorldRay(const Vec3& from, const Vec3& to, RayHit& hit, uint32_t kinds, uint32_t mask) {
    return PhysicsWorld::HasWorld() ? PhysicsWorld::RayTest(from, to, hit, kinds, mask) : nullptr;
}
void WorldSweep(const Vec3& from, const Vec3& d, float radius, RayHitCallback& cb, uint32_t kinds, uint32_t mask) {
    if (PhysicsWorld::HasWorld()) PhysicsWorld::SweepSphereTest(from, d, radius, cb, kinds, mask);
}

const TraceQueryHooks kWorldHooks = {WorldRayAll, WorldRay, WorldSweep};
// Never null, since SetTraceQueryHooks turns null into the default; the queries call through it
// unchecked.
const TraceQueryHooks* g_hooks = &kWorldHooks;

float Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Null means the hit has no entity, which the filters must accept. The cast is unchecked, so
// m_owner has to point to a BaseEntity or be null.
BaseEntity* OwnerOf(const PhysicsObject* object) {
    return object ? static_cast<BaseEntity*>(object->m_owner) : nullptr;
}

// The entity and game material of one physics hit.
struct Converted {
    BaseEntity* entity;
    GameMaterial* material;
};
// Falls back to the physics material of the hit when the landscape, the material manager or the
// surface map's material is missing.
Converted Convert(const RayHit& hit) {
    // Landscape hits take their material from the landscape's surface map,
    // at the point brought back into the world.
    if (hit.object && (hit.object->m_ownerFlags & OwnerFlags::kLandscape)) {
        const rend::Landscape* land = rend::GetLandscape();
        GameMaterialManager* materials = GameMaterialManager::Get();
        if (land && materials) {
            // The wrapped point serves this lookup alone; the collectors report hit.point as it
            // came.
            const Vec3 p = rend::Scene::WrapPosition(hit.point);
            if (GameMaterial* m = materials->At(land->GetGameMaterialAt(p.x, p.z)))
                return Converted{OwnerOf(hit.object), m};
        }
    }
    return Converted{OwnerOf(hit.object), GameMaterialManager::FromPhysics(hit.material)};
}

// Keeps the nearest hit that passes the filter, starting from the limit given as best. On a tie
// the first report stays. The count rises only when a hit is kept: reports at 8, 5 and 6 leave
// distance 5 and count 2.
class ClosestRay : public RayHitCallback {
public:
    ClosestRay(const TraceFilter* f, float best) : filter(f) { result.distance = best; }
    bool Skips(const PhysicsObject* object) const override { return filter->IsIgnored(OwnerOf(object)); }
    void Report(const RayHit* hit) override {
        // The filter is asked again here, so the result does not depend on Skips having been
        // called for the object.
        if (filter->IsIgnored(OwnerOf(hit->object)) || !(hit->distance < result.distance)) return;
        // The material only of a hit that is kept (a landscape's is looked
        // up in its surface map, and a ray meets many of its triangles).
        const Converted c = Convert(*hit);
        result.entity = c.entity;
        result.object = hit->object;
        result.material = c.material;
        result.distance = hit->distance;
        result.point = hit->point;
        result.normal = hit->normal;
        ++result.count;
    }
    const TraceFilter* filter;
    TraceResult result;
};

// Finds the entity's entry or appends one, which gives each entity a single entry; hits without an
// entity share one under null. In a full result the entities already listed can still get nearer
// hits, while a new one is logged and dropped.
template <typename Result, typename Entry>
Entry* EntryFor(Result& r, BaseEntity* entity, const char* overflow) {
    for (int i = 0; i < r.count; ++i)
        if (r.entries[i].entity == entity) return &r.entries[i];
    if (r.count >= Result::kCapacity) {
        VK2_ERROR("%s", overflow);
        return nullptr;
    }
    Entry* e = &r.entries[r.count++];
    *e = Entry{};
    e->entity = entity;
    // Infinity lets the first finite hit pass the caller's nearer-than test. Sweeps compare
    // fraction instead of distance, so that has to be raised as well.
    e->distance = INFINITY;
    if constexpr (std::is_same_v<Entry, SweepResult>) e->fraction = INFINITY;
    return e;
}

class AllRay : public RayHitCallback {
public:
    explicit AllRay(TraceLineAllResult& r) : result(r) {}
    bool Skips(const PhysicsObject* object) const override { return result.filter->IsIgnored(OwnerOf(object)); }
    void Report(const RayHit* hit) override {
        BaseEntity* entity = OwnerOf(hit->object);
        if (result.filter->IsIgnored(entity)) return;
        TraceResult* e = EntryFor<TraceLineAllResult, TraceResult>(result, entity, "'TraceLineAllFilter' overflow");
        // Tested before Convert, so a farther hit costs no material lookup.
        if (!e || hit->distance >= e->distance) return;
        e->object = hit->object;
        e->material = Convert(*hit).material;
        e->distance = hit->distance;
        e->point = hit->point;
        e->normal = hit->normal;
    }
    TraceLineAllResult& result;
};

// For a sweep, hit->distance is a fraction of the displacement, from 0 to 1. Unlike ClosestRay,
// this counts each hit that passes the filter, kept or not, and on a tie the later report wins.
class ClosestSweep : public RayHitCallback {
public:
    explicit ClosestSweep(const TraceFilter* f) : filter(f) {}
    bool Skips(const PhysicsObject* object) const override { return filter->IsIgnored(OwnerOf(object)); }
    void Report(const RayHit* hit) override {
        BaseEntity* entity = OwnerOf(hit->object);
        if (filter->IsIgnored(entity)) return;
        ++result.count;
        // The fraction starts at 1, so equality is needed to accept a contact at the very end of
        // the sweep.
        if (hit->distance <= result.fraction) {
            // The material only of a hit that is kept (a landscape's is
            // looked up in its surface map).
            const Converted c = Convert(*hit);
            result.entity = c.entity;
            result.object = hit->object;
            result.material = c.material;
            result.point = hit->point;
            result.normal = hit->normal;
            result.fraction = hit->distance;
            // The bound is only ever lowered, so it never lies beyond the hit kept so far.
            if (result.fraction < sweepBound) sweepBound = result.fraction;
        }
    }
    const TraceFilter* filter;
    SweepResult result;
};

// Keeps the nearest hit per entity by fraction and derives the distance from it: 0.25 of a sweep 8
// long is 2.
class AllSweep : public RayHitCallback {
public:
    AllSweep(SweepAllResult& r, float len) : result(r), length(len) {}
    bool Skips(const PhysicsObject* object) const override { return result.filter->IsIgnored(OwnerOf(object)); }
    void Report(const RayHit* hit) override {
        BaseEntity* entity = OwnerOf(hit->object);
        if (result.filter->IsIgnored(entity)) return;
        SweepResult* e = EntryFor<SweepAllResult, SweepResult>(result, entity, "'ISweepAllFilter' overflow");
        if (!e || hit->distance >= e->fraction) return;
        e->object = hit->object;
        e->material = Convert(*hit).material;
        e->fraction = hit->distance;
        e->distance = length * hit->distance;
        e->point = hit->point;
        e->normal = hit->normal;
    }
    SweepAllResult& result;
    float length;
};

template <typename Result>
void SortByDistance(Result& r) {
    // Being stable, the sort leaves entries at equal distance in the order in which their entities
    // were first reported.
    std::stable_sort(r.entries, r.entries + r.count,
                     [](const auto& a, const auto& b) { return a.distance < b.distance; });
}

}  // namespace

bool SightBlockersFilter::IsIgnored(BaseEntity* entity) const {
    // The null test guards HasFlag, as a hit may have no entity.
    return entity == m_entity || (entity && !entity->HasFlag(EntityFlags::kBlocksSight));
}

bool IgnoreOwnerAndHiddenFilter::IsIgnored(BaseEntity* entity) const {
    // A hit without an entity has neither ancestry nor flags to test, so it always counts.
    if (!entity) return false;
    if (m_entity && entity->IsAncestorOf(m_entity)) return true;
    return entity->HasFlag(EntityFlags::kHidden);
}

TraceStats& GetTraceStats() { return g_stats; }
// The pointer is kept, not a copy, so the hooks must outlive their use, and all three functions
// must be set.
void SetTraceQueryHooks(const TraceQueryHooks* hooks) { g_hooks = hooks ? hooks : &kWorldHooks; }

void TraceLine(const TraceFilter* filter, const Vec3& from, const Vec3& to, TraceResult& out, uint32_t group,
               uint32_t mask) {
    const float len = Length(to - from);
    // The extra unit lets a hit exactly at the end pass the strict comparison in ClosestRay. It
    // also shows in a miss: a ray 10 long that meets nothing returns distance 11, count 0 and no
    // entity.
    ClosestRay collector(filter ? filter : &g_defaultTraceFilter, len + 1.0f);
    g_hooks->rayAll(from, to, collector, group, mask);
    out = collector.result;
    ++g_stats.traceLine;
}

void TraceLineIgnoring(const BaseEntity* entity, const Vec3& from, const Vec3& to, TraceResult& out,
                       uint32_t group, uint32_t mask) {
    // A filter on the stack is enough, because TraceLine uses it only until it returns.
    IgnoreEntityFilter filter(entity);
    TraceLine(&filter, from, to, out, group, mask);
}

// True means the way is clear. There is no filter, so whichever object the ray query returns
// decides the answer.
bool TraceLineOfSight(const Vec3& from, const Vec3& to, TraceResult& out) {
    out = TraceResult{};
    const Vec3 d = to - from;
    const float len = Length(d);
    out.distance = len;
    // Points this close count as visible without a query, and the call is not added to the
    // statistics. The normal is the reversed offset, not scaled to unit length.
    if (len < 0.01f) {
        out.point = from;
        out.normal = Vec3{-d.x, -d.y, -d.z};
        return true;
    }
    RayHit hit;
    PhysicsObject* object = g_hooks->ray(from, to, hit, QueryKinds::kAll, 2);
    ++g_stats.lineOfSight;
    if (!object) {
        out.point = to;
        return true;
    }
    const Converted c = Convert(hit);
    out.entity = c.entity;
    out.object = object;
    out.material = c.material;
    out.distance = hit.distance;
    out.point = hit.point;
    out.normal = hit.normal;
    out.count = 1;
    // A hit beyond the end does not block, though out still describes it; one exactly at the end
    // does. With a length of 10, a hit at 4 gives false.
    return hit.distance > len;
}

bool TraceLineFromEntity(BaseEntity* entity, const Vec3& point, TraceResult& out) {
    if (!entity) return false;
    // The ray runs from point towards the entity, so out.distance is measured from point. Without
    // a render instance the entity's position serves as the target.
    const Vec3 centre = entity->GetRenderInstance() ? entity->GetBoundsCenter() : entity->GetPos();
    return TraceLineOfSight(point, centre, out);
}

void TraceLineAll(const TraceFilter* filter, const Vec3& from, const Vec3& to, TraceLineAllResult& result) {
    // The result keeps this pointer after the call, so it is valid only as long as the caller's
    // filter is.
    result.filter = filter ? filter : &g_defaultTraceFilter;
    // Only the count is reset; entries at or past it may hold values from an earlier query and
    // must not be read.
    result.count = 0;
    AllRay collector(result);
    g_hooks->rayAll(from, to, collector, QueryKinds::kAll, 4275);
    ++g_stats.lineAll;
    SortByDistance(result);
}

void SweepSphere(const TraceFilter* filter, const Vec3& from, float radius, const Vec3& displacement,
                 SweepResult& out, uint32_t mask, uint32_t group) {
    ClosestSweep collector(filter ? filter : &g_defaultSweepFilter);
    // This function takes mask before group, but the hook takes the group first. Both are
    // uint32_t, so a swap would compile silently.
    g_hooks->sweep(from, displacement, radius, collector, group, mask);
    out = collector.result;
    // A miss leaves the fraction at 1, so the distance is then the full length, with count 0 and
    // no entity.
    out.distance = out.fraction * Length(displacement);
}

void SweepSphereIgnoring(const BaseEntity* entity, const Vec3& from, float radius, const Vec3& displacement,
                         SweepResult& out, uint32_t mask, uint32_t group) {
    IgnoreEntityFilter filter(entity);
    SweepSphere(&filter, from, radius, displacement, out, mask, group);
}

void SweepSphereAll(const Vec3& from, const TraceFilter* filter, SweepAllResult& result, float radius,
                    const Vec3& displacement) {
    result.filter = filter ? filter : &g_defaultSweepFilter;
    result.count = 0;
    // The length is needed up front, as AllSweep turns each kept fraction into a distance and the
    // sort below goes by distance.
    AllSweep collector(result, Length(displacement));
    g_hooks->sweep(from, displacement, radius, collector, QueryKinds::kAll, 4275);
    SortByDistance(result);
}

SweepAllResult::SweepAllResult(const Vec3& from, float radius, const Vec3& displacement, const TraceFilter* f) {
    // The member defaults are already in place here, so the sweep fills a fully initialised
    // result.
    SweepSphereAll(from, f, *this, radius, displacement);
}

}  // namespace vk2::ai
