#pragma once
// Which zones and quad-tree leaves a box or a sphere touches: the small
// geometric tests, leaf collections of one zone or of all zones, and the
// zone sets reached from a point through portals. The collections allocate
// nothing: they use the scene's traversal queue and write into the caller's
// part of the result list.
#include <cstdint>

#include "core/math/plane.h"
#include "world/scene_types.h"

namespace vk2::rend {

// A box overlaps another when on no axis one's minimum exceeds the other's
// maximum (touching overlaps).
bool BoxesOverlap(const BoundingBox& a, const BoundingBox& b);
// a contains b (closed bounds).
bool BoxContains(const BoundingBox& a, const BoundingBox& b);
bool BoxOverlapsSphere(const BoundingBox& box, const Vec3& centre, float radius);
// 0 the box lies wholly in front of the plane, 1 wholly behind, 2 across.
int ClassifyBoxPlane(const BoundingBox& box, const Polygon& plane);

namespace Scene {

// Leaves of every zone in table order, appended to out (which must hold the
// scene's result capacity).
uint32_t QueryLeavesByBox(const BoundingBox& box, QuadTreeNode** out);
uint32_t QueryLeavesByCellBox(const BoundingBox& box, QuadTreeNode** out);
uint32_t QueryLeavesBySphere(const Vec3& centre, float radius, QuadTreeNode** out, QuadTreeNode** nodeHint);

// Zone sets: bit i for zone slot i.
void ReachSphere(const Vec3& centre, float radius, uint32_t* set);
void ReachSphereOpenZones(const Vec3& centre, float radius, uint32_t* set);
void ReachBox(const BoundingBox& box, const Vec3& referencePoint, uint32_t* set);
void ReachBoxThroughPortals(const BoundingBox& box, const Vec3& referencePoint, uint32_t* set,
                            const Vec3 directions[4]);
void ReachBoxOpenZones(const BoundingBox& box, uint32_t* set);

// The first hull zone whose box and hull hold the point, -1 when none.
int LocateHullZone(const Vec3& point);

}  // namespace Scene

}  // namespace vk2::rend
