/*
 * Finds the first drawn surface that a ray meets. PickRenderGeometry tests the zones' triangles
 * with the world ray, then each visible entity in its model's own space, handing the distance
 * found so far to the next test as its limit. Triangle tests end in RayTriangle, and a Nearest
 * carries the best result through the sources. Only the winner's normal is turned and normalised.
 */
#include "game/render_pick.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_render.h"
#include "render/geometry/decal_source.h"
#include "render/model/render_model.h"
#include "world/scene.h"
#include "world/scene_types.h"

namespace vk2 {

namespace {

// The position is the first 12 bytes of a vertex; the type changes only the stride. index must lie
// within the source's vertices.
Vec3 SourcePosition(const rend::DecalSource& s, uint32_t index)
{
    const uint32_t stride = s.vertexType == rend::kDecalSourceXNpApTn ? 24 : 20;
    Vec3 p;
    std::memcpy(&p, static_cast<const uint8_t*>(s.vertices) + size_t(index) * stride, 12);
    return p;
}

// The caller sets distance to the farthest distance still of interest; the corners mean something
// only once found is true.
struct Nearest {
    float distance;
    Vec3 a, b, c;
    bool found = false;
};

// The source's nearest triangle along the ray (positions in the ray's space).
void TestSource(const rend::DecalSource& s, const Vec3& origin, const Vec3& direction, Nearest* best)
{
    if (!s.vertices || !s.indices || s.vertexType == 0)
        return;
    for (uint32_t t = 0; t < s.triangleCount; ++t) {
        const uint16_t* i = s.indices + size_t(t) * 3;
        const Vec3 a = SourcePosition(s, i[0]), b = SourcePosition(s, i[1]), c = SourcePosition(s, i[2]);
        const float d = RayTriangle(origin, direction, a, b, c);
        // The strict comparison keeps the earlier triangle on a tie. A negative result is a miss
        // or a triangle behind the origin.
        if (d >= 0.0f && d < best->distance) {
            best->distance = d;
            best->a = a, best->b = b, best->c = c;
            best->found = true;
        }
    }
}

// The slab test of a box [lo, hi]: the entry distance, or a negative value.
float RayBox(const Vec3& origin, const Vec3& direction, const float lo[3], const float hi[3], int* axis)
{
    // Each axis narrows the stretch of the ray inside the box: with x from 0 to 2, an origin at -3
    // and direction 1, it is 3 to 5. An origin inside returns 0 with axis left at 1; a box behind
    // makes leave negative and fails.
    const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
    float enter = 0.0f, leave = 3.402823466e38f;
    *axis = 1;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(d[k]) < 1e-12f) {
            if (o[k] < lo[k] || o[k] > hi[k]) return -1.0f;
            continue;
        }
        float t0 = (lo[k] - o[k]) / d[k], t1 = (hi[k] - o[k]) / d[k];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) enter = t0, *axis = k;
        leave = std::min(leave, t1);
        if (enter > leave) return -1.0f;
    }
    return enter;
}

// Solves m's rotation-and-scale rows for a world vector (row vectors:
// world = local * R + T); false when the rows are degenerate.
bool Unmap(const Matrix44& m, const Vec3& v, Vec3* out)
{
    const Vec3 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2);
    // The negated comparison below also turns away a NaN determinant.
    const float det = r0.Dot(r1.Cross(r2));
    if (!(std::fabs(det) > 1e-12f))
        return false;
    // local = v * inverse(R): Cramer's rule on the rows.
    *out = Vec3{v.Dot(r1.Cross(r2)), v.Dot(r2.Cross(r0)), v.Dot(r0.Cross(r1))} * (1.0f / det);
    return true;
}

void TestZones(const Vec3& origin, const Vec3& direction, Nearest* best)
{
    const rend::SceneState& scene = rend::GetSceneState();
    for (uint16_t z = 0; z < scene.zoneCount && scene.zones; ++z) {
        const rend::SceneZone* zone = scene.zones[z].zone;
        if (!zone || !zone->decalTargets)
            continue;
        // These vertices meet the unchanged world ray, so they have to be in world space.
        const auto* targets = static_cast<const rend::DecalSource*>(zone->decalTargets);
        for (uint32_t i = 0; i < zone->decalTargetCount; ++i)
            if (!targets[i].isLandscape) TestSource(targets[i], origin, direction, best);
    }
}

// The entity's nearest surface along the ray, in world distance.
bool TestEntity(ai::BaseEntity* e, const Vec3& origin, const Vec3& direction, float limit, RenderPickHit* out)
{
    ai::EntityRenderInstance* instance = e->GetRenderInstance();
    const rend::RenderModel* model = instance ? instance->model : nullptr;
    if (!model)
        return false;
    const Matrix44& world = e->GetWorldTransform();
    Vec3 o, d;
    // The direction must not be normalised here. Under a scale of 2 a unit direction becomes 0.5
    // long, so a parameter of 10 covers 5 local units, which are 10 in the world, and compares
    // directly with limit.
    if (!Unmap(world, origin - world.GetTranslation(), &o) || !Unmap(world, direction, &d))
        return false;
    // The local ray keeps the world's distances as its parameter.
    const float* bounds = model->bounds;
    int axis = 1;
    const float entry = RayBox(o, d, bounds, bounds + 3, &axis);
    if (entry < 0.0f || entry >= limit)
        return false;
    Nearest best{limit};
    TestSource(model->decalSurface.source, o, d, &best);
    for (const rend::ModelDecalMesh& mesh : model->decalMeshes)
        TestSource(mesh.source, o, d, &best);
    // The box stands in only for a model without triangles; passing through the box but missing
    // existing triangles is a miss.
    const bool hasTriangles = model->decalSurface.source.triangleCount > 0 ||
                              std::any_of(model->decalMeshes.begin(), model->decalMeshes.end(),
                                          [](const rend::ModelDecalMesh& m) { return m.source.triangleCount > 0; });
    Vec3 normal;
    float distance;
    if (best.found) {
        distance = best.distance;
        normal = world.TransformVector((best.b - best.a).Cross(best.c - best.a));
    } else if (!hasTriangles) {
        distance = entry;
        normal = world.TransformVector(Vec3{axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f});
    } else {
        return false;
    }
    out->distance = distance;
    out->point = origin + direction * distance;
    out->normal = normal;
    out->entity = e;
    return true;
}

}  // namespace

// The Moller-Trumbore test; u and v are the weights of b and c. For corners (0,0,0), (1,0,0),
// (0,1,0) and a ray from (0.25,0.25,-2) along +z, det is -1, u and v are 0.25 and the distance is
// 2.
float RayTriangle(const Vec3& origin, const Vec3& direction, const Vec3& a, const Vec3& b, const Vec3& c)
{
    const Vec3 e1 = b - a, e2 = c - a;
    const Vec3 p = direction.Cross(e2);
    const float det = e1.Dot(p);
    if (std::fabs(det) < 1e-12f)
        return -1.0f;
    const float inv = 1.0f / det;
    const Vec3 s = origin - a;
    const float u = s.Dot(p) * inv;
    if (u < 0.0f || u > 1.0f)
        return -1.0f;
    const Vec3 q = s.Cross(e1);
    const float v = direction.Dot(q) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return -1.0f;
    return e2.Dot(q) * inv;
}

bool PickRenderGeometry(const Vec3& origin, const Vec3& direction, float length, bool entities,
                        RenderPickHit* out)
{
    RenderPickHit hit;
    hit.distance = length;
    bool found = false;
    Nearest zone{length};
    TestZones(origin, direction, &zone);
    if (zone.found) {
        hit.distance = zone.distance;
        hit.point = origin + direction * zone.distance;
        hit.normal = (zone.b - zone.a).Cross(zone.c - zone.a);
        found = true;
    }
    ai::EntityContainer* container = entities ? ai::GetEntityContainer() : nullptr;
    if (container) {
        const ai::EntityList& all = container->Entities();
        for (int i = 0; i < all.Count(); ++i) {
            ai::BaseEntity* e = all.At(i);
            if (!e || e->IsRemoved() || e->HasFlag(ai::EntityFlags::kHidden))
                continue;
            RenderPickHit candidate;
            // The limit shrinks with each accepted entity; on a tie the zone or earlier entity
            // stays.
            if (TestEntity(e, origin, direction, hit.distance, &candidate) && candidate.distance < hit.distance) {
                hit = candidate;
                found = true;
            }
        }
    }
    if (!found)
        return false;
    // The normal faces back along the ray.
    if (hit.normal.Dot(direction) > 0.0f)
        hit.normal = hit.normal * -1.0f;
    // A triangle with almost no area has no usable normal, so straight up is given instead.
    if (hit.normal.LengthSq() > 1e-20f)
        hit.normal = hit.normal.GetNormalized();
    else
        hit.normal = {0, 1, 0};
    *out = hit;
    return true;
}

}  // namespace vk2
