// Overlap queries for game code over the world's sphere and box queries,
// repeated at the copies of the volume across the looping world's borders.
#include "entity/physics_overlaps.h"

#include <cmath>

#include "core/console/cvar_table.h"
#include "core/math/matrix44.h"
#include "physics/physics_world.h"
#include "render/commands/debug_draw.h"
#include "world/scene.h"

namespace vk2::ai {

namespace {

// Runs each query on the volume as given and, for the wrapped queries, again at up to three
// shifted copies, gathering the hits in one list owned by the caller. The list is cleared once
// before the first query and the copies only append to it. OffsetsFor decides which borders the
// volume crosses, and ForEachCopy turns that into shifts. The plain box query and the yes-or-no
// sphere test look at the given volume alone.
constexpr uint32_t kVehicleKinds = 2;
constexpr uint32_t kVehicleMask = 1u << 13;

int Visualize() { return cvars::ai_visualizeOverlaps.GetInt(); }

class HitTest : public OverlapCallback {
public:
    void Report(PhysicsObject*) override { hit = true; }
    bool hit = false;
};

// The offsets of the copies of a volume spanning [lo, hi] in x and z.
struct WrapOffsets {
    float dx = 0.0f, dy = 0.0f, dz = 0.0f;
};

// The comparisons are strict, so a volume that just touches a border gets no copy. At most one
// shift is set per axis, the low border being tested first. With wrapMinX 0 and worldSize.x 1000,
// a sphere at x 3 with radius 5 starts at -2, so dx becomes 1000 and the copy lies at x 1003.
// Height changes only with a crossing in x.
WrapOffsets OffsetsFor(float loX, float hiX, float loZ, float hiZ) {
    const rend::SceneState& s = rend::GetSceneState();
    WrapOffsets o;
    if (s.wrapMinX > loX) {
        o.dx = s.worldSize.x;
        o.dy = s.wrapHeightStep;
    } else if (s.wrapMaxX < hiX) {
        o.dx = -s.worldSize.x;
        o.dy = -s.wrapHeightStep;
    }
    if (s.wrapMinZ > loZ)
        o.dz = s.worldSize.z;
    else if (s.wrapMaxZ < hiZ)
        o.dz = -s.worldSize.z;
    return o;
}

// Calls query(offset) for each copy the offsets ask for.
template <class Query>
void ForEachCopy(const WrapOffsets& o, Query query) {
    // A volume over a corner needs the diagonal copy besides the two straight ones. A zero shift
    // means no copy on that axis.
    if (o.dx != 0.0f) query(Vec3{o.dx, o.dy, 0.0f});
    if (o.dz != 0.0f) query(Vec3{0.0f, 0.0f, o.dz});
    if (o.dx != 0.0f && o.dz != 0.0f) query(Vec3{o.dx, o.dy, o.dz});
}

void DrawBox(const OrientedBox& box, uint32_t colour) {
    rend::DebugDrawOrientedBox({box.centre, box.halfExtents, box.orientation}, colour);
}

}  // namespace

void OverlapResults::Report(PhysicsObject* object) {
    if (count < kCapacity) objects[count++] = object;
}

void PhysicsQuerySphereNoWrap(const Vec3& centre, OverlapResults& results, float radius, uint32_t kinds,
                              uint32_t mask) {
    results.Clear();
    PhysicsWorld::QuerySphere(centre, results, radius, kinds, mask, false);
    if (Visualize() != 0) rend::DebugDrawSphere(centre, radius, kOverlapVolumeColour);
}

void PhysicsQuerySphere(const Vec3& centre, OverlapResults& results, float radius, uint32_t kinds,
                        uint32_t mask) {
    // This call also clears the list, so it has to come before the copies are queried.
    PhysicsQuerySphereNoWrap(centre, results, radius, kinds, mask);
    const WrapOffsets o = OffsetsFor(centre.x - radius, centre.x + radius, centre.z - radius, centre.z + radius);
    const bool drawCopies = Visualize() == 2;
    ForEachCopy(o, [&](const Vec3& d) {
        const Vec3 c = centre + d;
        PhysicsWorld::QuerySphere(c, results, radius, kinds, mask, false);
        if (drawCopies) rend::DebugDrawSphere(c, radius, kOverlapCopyColour);
    });
}

void PhysicsQueryBox(uint32_t mask, uint32_t kinds, OverlapResults& results, const OrientedBox& box) {
    results.Clear();
    PhysicsWorld::QueryBox(results, kinds, box, mask);
}

void PhysicsQueryVehiclesInBox(OverlapResults& results, const OrientedBox& box) {
    OrientedBox moved = box;
    // The query, the bounds and the copies all start from the wrapped centre, so the border tests
    // below see the box where it lies inside the world.
    moved.centre = rend::Scene::WrapPosition(box.centre);
    results.Clear();
    PhysicsWorld::QueryBox(results, kVehicleKinds, moved, kVehicleMask);
    const PhysicsAabb bounds = OrientedBoxBounds(moved);
    if (Visualize() != 0) {
        DrawBox(moved, kOverlapVolumeColour);
        rend::DebugDrawBox({bounds.min, bounds.max}, Matrix44{}, kOverlapBoundsColour);
    }
    const WrapOffsets o = OffsetsFor(bounds.min.x, bounds.max.x, bounds.min.z, bounds.max.z);
    const bool drawCopies = Visualize() == 2;
    ForEachCopy(o, [&](const Vec3& d) {
        OrientedBox copy = moved;
        copy.centre = moved.centre + d;
        PhysicsWorld::QueryBox(results, kVehicleKinds, copy, kVehicleMask);
        if (drawCopies) DrawBox(copy, kOverlapCopyColour);
    });
}

bool PhysicsTestSphere(bool exact, uint32_t kinds, uint32_t mask, const Vec3& centre, float radius) {
    HitTest test;
    PhysicsWorld::QuerySphere(centre, test, radius, kinds, mask, exact);
    if (Visualize() != 0)
        rend::DebugDrawSphere(centre, radius, test.hit ? kOverlapHitColour : kOverlapVolumeColour);
    return test.hit;
}

// Sums each half extent times the absolute rotation entry per world axis, so opposite signs cannot
// cancel out. Half extents (2, 1, 1) turned a quarter about y give (1, 1, 2).
PhysicsAabb OrientedBoxBounds(const OrientedBox& box) {
    const Matrix44 r = Matrix44::FromQuat(box.orientation);
    const float h[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
    float e[3] = {0.0f, 0.0f, 0.0f};
    // Rows of the matrix are the box axes in world space.
    for (int axis = 0; axis < 3; ++axis)
        for (int world = 0; world < 3; ++world) e[world] += std::fabs(r.m[axis][world]) * h[axis];
    const Vec3 ext{e[0], e[1], e[2]};
    return {box.centre - ext, box.centre + ext};
}

}  // namespace vk2::ai
