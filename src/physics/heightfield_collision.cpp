/*
 * Collides a convex body with a heightfield in stages, and separately limits fast motion into it.
 * In a normal pass, processCollision readies the callback, has the heightfield feed it the
 * triangles near the body, then flushes it. processTriangle stores a candidate for a triangle the
 * body penetrates, and Flush looks at the stored set together to drop or move those on seams
 * before adding contacts. The order matters because the search box, wrapper pointers and
 * candidates are shared through that one callback. calculateTimeOfImpact uses none of that state:
 * it sweeps a sphere through the triangles and lowers the body's hit fraction.
 */
#include "physics/heightfield_collision.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btConcaveShape.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btSubSimplexConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <LinearMath/btIDebugDraw.h>

namespace vk2 {

namespace {

// Bullet orders its shape types so that convex ones come before this marker. The static_casts to
// btConvexShape depend on this test.
bool IsConvexType(int type)
{
    return type < CONCAVE_SHAPES_START_HERE;
}

// Both markers are excluded, and compound shapes come after the end marker, so a compound is
// neither convex nor concave here.
bool IsConcaveType(int type)
{
    return type > CONCAVE_SHAPES_START_HERE && type < CONCAVE_SHAPES_END_HERE;
}

}  // namespace

// The callback holds one manifold for its whole life, with the convex body first and the
// heightfield second, whichever way round the pair arrived.
btConvexHeightfieldTriangleCallback::btConvexHeightfieldTriangleCallback(
    btDispatcher* dispatcher, const btCollisionObjectWrapper* convexWrap,
    const btCollisionObjectWrapper* heightfieldWrap)
    : m_convexWrap(convexWrap), m_heightfieldWrap(heightfieldWrap), m_dispatcher(dispatcher)
{
    m_manifold = m_dispatcher->getNewManifold(convexWrap->getCollisionObject(),
                                              heightfieldWrap->getCollisionObject());
    m_dispatcher->clearManifold(m_manifold);
}

// Gives back the manifold taken in the constructor, so the dispatcher must outlive this object.
btConvexHeightfieldTriangleCallback::~btConvexHeightfieldTriangleCallback()
{
    m_dispatcher->clearManifold(m_manifold);
    m_dispatcher->releaseManifold(m_manifold);
}

// Must run before the triangles are processed: it replaces the previous pass's wrappers and
// result, and sets the box that selects the triangles.
void btConvexHeightfieldTriangleCallback::Prepare(btScalar triangleMargin,
                                                  const btDispatcherInfo& dispatchInfo,
                                                  const btCollisionObjectWrapper* convexWrap,
                                                  const btCollisionObjectWrapper* heightfieldWrap,
                                                  btManifoldResult* resultOut)
{
    m_convexWrap = convexWrap;
    m_heightfieldWrap = heightfieldWrap;
    m_dispatchInfo = &dispatchInfo;
    m_triangleMargin = triangleMargin;
    m_resultOut = resultOut;

    // The box is measured in the heightfield's own frame because processAllTriangles expects local
    // coordinates. It grows by the margin so that triangles which touch only through their margin
    // are still visited.
    const btTransform convexInField =
        heightfieldWrap->getWorldTransform().inverse() * convexWrap->getWorldTransform();
    convexWrap->getCollisionShape()->getAabb(convexInField, m_aabbMin, m_aabbMax);
    const btVector3 extra(triangleMargin, triangleMargin, triangleMargin);
    m_aabbMin -= extra;
    m_aabbMax += extra;
}

// Turns one triangle into at most one candidate. Cheap rejections come first, then GJK/EPA decides
// whether there is penetration, then convex casts measure depth. No contact is added here, since
// seams can be judged only once the neighbouring triangles are known.
void btConvexHeightfieldTriangleCallback::processTriangle(btVector3* triangle, int partId,
                                                          int triangleIndex)
{
    const btTransform& fieldTransform = m_heightfieldWrap->getWorldTransform();
    const btTransform& convexTransform = m_convexWrap->getWorldTransform();

    // Drawing comes before the rejections, so the wireframe shows every triangle the heightfield
    // hands over, including those that give no contact.
    if (m_dispatchInfo && m_dispatchInfo->m_debugDraw &&
        (m_dispatchInfo->m_debugDraw->getDebugMode() & btIDebugDraw::DBG_DrawWireframe)) {
        btIDebugDraw* draw = m_dispatchInfo->m_debugDraw;
        const btVector3 yellow(255, 255, 0);
        const btVector3 w0 = fieldTransform(triangle[0]);
        const btVector3 w1 = fieldTransform(triangle[1]);
        const btVector3 w2 = fieldTransform(triangle[2]);
        draw->drawLine(w0, w1, yellow);
        draw->drawLine(w1, w2, yellow);
        draw->drawLine(w2, w0, yellow);
    }

    const btCollisionShape* shape = m_convexWrap->getCollisionShape();
    if (!IsConvexType(shape->getShapeType()))
        return;
    const btConvexShape* convex = static_cast<const btConvexShape*>(shape);

    btTriangleShape triangleShape(triangle[0], triangle[1], triangle[2]);
    triangleShape.setMargin(m_triangleMargin);

    // The triangle's plane in the heightfield's frame; its normal faces up,
    // out of the ground (a heightfield has no faces that look down).
    btVector3 n = (triangle[2] - triangle[0]).cross(triangle[1] - triangle[0]);
    // The cross product's length is twice the triangle's area. A triangle with almost no area has
    // no usable plane, and normalizing its normal would divide by nearly zero.
    if (n.length2() <= SIMD_EPSILON * SIMD_EPSILON)
        return;
    n.normalize();
    const btCollisionShape* fieldShape = m_heightfieldWrap->getCollisionShape();
    // The heightfield may use any axis as up, while other concave shapes fall back to y. The
    // corner order can give a normal of either sign, so the sign along this axis decides whether
    // it is flipped.
    const int upAxis = fieldShape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE
                           ? static_cast<const btHeightfieldTerrainShape*>(fieldShape)->getUpAxis()
                           : 1;
    if (n[upAxis] < 0)
        n = -n;
    // Any corner would give the same constant, as all three lie on the plane.
    const btScalar c = n.dot(triangle[1]);

    // Convex against the plane: the body's deepest point below the surface.
    const btTransform planeInConvex = convexTransform.inverse() * fieldTransform;
    const btTransform convexInPlane = fieldTransform.inverse() * convexTransform;
    // The support direction has to be in the convex shape's frame, so the downward normal is
    // rotated there first, and the vertex found is brought back to the heightfield's frame for
    // measuring.
    const btVector3 support =
        convex->localGetSupportingVertex(planeInConvex.getBasis() * -n);
    const btVector3 supportInPlane = convexInPlane(support);
    // Signed distance from the plane, negative below it. With n = (0, 1, 0), c = 2 and the lowest
    // point at y = 1.9, d is -0.1.
    const btScalar d = n.dot(supportInPlane) - c;

    // Cheap proofs that the body does not reach into the triangle (the
    // query below would find it apart): the body wholly above the
    // triangle's plane, or a box wholly off the triangle along one of its
    // axes. The margin of each test keeps it clear of that query's own
    // tolerance.
    constexpr btScalar kApart = btScalar(0.001);
    if (d > m_triangleMargin + kApart)
        return;
    // The corners are moved into the box's frame, where its faces are axis-aligned. With a half
    // extent of 0.5 and a margin of 0.04, reach is 0.541: corners at x = 0.6, 0.7 and 0.9 rule the
    // triangle out, but corners at -0.6 and 0.6 do not, because they lie on opposite sides.
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        const btVector3 a = convexInPlane.invXform(triangle[0]);
        const btVector3 b = convexInPlane.invXform(triangle[1]);
        const btVector3 e = convexInPlane.invXform(triangle[2]);
        for (int axis = 0; axis < 3; ++axis) {
            const btScalar reach = half[axis] + m_triangleMargin + kApart;
            if ((a[axis] > reach && b[axis] > reach && e[axis] > reach) ||
                (a[axis] < -reach && b[axis] < -reach && e[axis] < -reach))
                return;
        }
    }

    // Does the body reach into the triangle at all?
    btVoronoiSimplexSolver simplexSolver;
    btGjkEpaPenetrationDepthSolver epaSolver;
    btGjkPairDetector gjk(convex, &triangleShape, &simplexSolver, &epaSolver);
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    input.m_transformA = convexTransform;
    input.m_transformB = fieldTransform;
    input.m_maximumDistanceSquared = btScalar(1e18);
    btPointCollector collector;
    // The convex is shape A and the triangle shape B, so the reported point lies on the triangle's
    // side. It is in world space, unlike n and d, which belong to the heightfield's frame.
    gjk.getClosestPoints(input, collector, nullptr);
    // Bare touching, with a distance of exactly zero, gives no candidate. Writing the test as a
    // negated "less than" also rejects NaN.
    if (!collector.m_hasResult || !(collector.m_distance < 0))
        return;
    const btVector3 witness = collector.m_pointInWorld;

    m_resultOut->setPersistentManifold(m_manifold);
    // The plane distance has to pass as well as the GJK distance: a point beyond the breaking
    // threshold would not be kept as a contact.
    if (!(d < m_manifold->getContactBreakingThreshold()))
        return;

    // How deep the body reaches at the witness point: a point moves up from
    // 2|d| below the surface to the witness and enters the body at f.
    btSphereShape point(0);
    // With no radius and no margin the cast shape is a true point, so the hit fraction depends on
    // the convex body's surface alone.
    point.setMargin(0);
    btVoronoiSimplexSolver castSimplex;
    btSubsimplexConvexCast cast(&point, convex, &castSimplex);
    btConvexCast::CastResult castResult;
    castResult.m_fraction = btScalar(1e18);
    castResult.m_allowedPenetration = 0;
    btTransform from = btTransform::getIdentity();
    btTransform to = btTransform::getIdentity();
    from.setOrigin(witness + n * (2 * d));
    to.setOrigin(witness);
    // The body is given the same start and end transform, so only the point moves. When it never
    // meets the body there is no depth to record, and the triangle is dropped.
    if (!cast.calcTimeOfImpact(from, to, convexTransform, convexTransform, castResult))
        return;

    // The same measure under the body's deepest point, where an edge
    // contact moves when no face contact takes it over.
    const btVector3 under = supportInPlane - n * d;
    // The plane distance stands when the cast below finds no hit. A miss here therefore keeps the
    // candidate, while a miss at the witness discards it.
    btScalar underDepth = d;
    {
        btVoronoiSimplexSolver underSimplex;
        btSubsimplexConvexCast underCast(&point, convex, &underSimplex);
        btConvexCast::CastResult underResult;
        underResult.m_fraction = btScalar(1e18);
        underResult.m_allowedPenetration = 0;
        const btVector3 underWorld = fieldTransform(under);
        const btVector3 up = fieldTransform.getBasis() * n;
        from.setOrigin(underWorld + up * (2 * d));
        to.setOrigin(underWorld);
        if (underCast.calcTimeOfImpact(from, to, convexTransform, convexTransform, underResult))
            underDepth = d * (1 - underResult.m_fraction);
    }

    Candidate candidate;
    for (int i = 0; i < 3; ++i)
        candidate.corners[i] = triangle[i];
    candidate.normal = n;
    candidate.plane = c;
    candidate.witness = fieldTransform.invXform(witness);
    candidate.support = under;
    candidate.supportDepth = underDepth;
    candidate.witnessDepth = d * (1 - castResult.m_fraction);
    candidate.partId = partId;
    candidate.triangleIndex = triangleIndex;
    // Seam membership starts out unknown and is filled in by Flush, which can compare this
    // triangle with the others.
    candidate.sharedEdge = -1;
    candidate.onSharedEdge = false;
    m_candidates.push_back(candidate);
}

namespace {

// Projects p on the line through a and b and clamps it to the ends. With a = (0, 0, 0), b = (4, 0,
// 0) and p = (5, 1, 0), t is 1.25 and clamps to 1, giving a distance of about 1.41 from b. A
// zero-length segment uses t = 0, the distance to a, and so avoids dividing by zero.
btScalar DistanceToSegment(const btVector3& p, const btVector3& a, const btVector3& b)
{
    const btVector3 ab = b - a;
    const btScalar len2 = ab.length2();
    btScalar t = len2 > 0 ? (p - a).dot(ab) / len2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return (a + ab * t - p).length();
}

bool SamePoint(const btVector3& a, const btVector3& b)
{
    // The limit is on the squared length, so points up to 0.0001 apart count as one.
    return (a - b).length2() <= btScalar(1e-8);
}

// Corners are compared by position and in any order, so neighbours are recognised even when they
// list a common edge in opposite directions.
bool HasCorner(const btVector3 (&corners)[3], const btVector3& p)
{
    return SamePoint(corners[0], p) || SamePoint(corners[1], p) || SamePoint(corners[2], p);
}

// Planes that agree: a flat or smoothly bending heightfield.
bool PlanesAgree(const btVector3& n0, const btVector3& n1)
{
    // For unit normals the dot product is the cosine of the angle between them, so 0.999 allows a
    // bend of roughly 2.5 degrees. Sharper creases keep separate contacts.
    return n0.dot(n1) >= btScalar(0.999);
}

}  // namespace

// Works in two passes, because the second asks whether a neighbour's witness is on a seam and
// needs that answer settled for the whole set. Say two coplanar triangles share a diagonal: if one
// witness is inside its face and the other on the diagonal, the second is dropped. If both are on
// the diagonal, neither absorbs the other and both move under the deepest point.
void btConvexHeightfieldTriangleCallback::Flush()
{
    const int count = m_candidates.size();
    // The witness can sit off the triangle's bare edge by the margin, so the search allows that
    // much plus a small rounding slack.
    const btScalar edgeReach = m_triangleMargin + btScalar(1e-4);
    // Which witnesses lie on an edge shared with another touched triangle
    // whose plane agrees.
    for (int i = 0; i < count; ++i) {
        Candidate& ci = m_candidates[i];
        for (int e = 0; e < 3 && !ci.onSharedEdge; ++e) {
            const btVector3& a = ci.corners[e];
            // Edge e runs from corner e to the next one, wrapping round, so edge 2 joins corners 2
            // and 0. The second pass rebuilds the edge in the same way.
            const btVector3& b = ci.corners[(e + 1) % 3];
            if (DistanceToSegment(ci.witness, a, b) > edgeReach)
                continue;
            for (int j = 0; j < count; ++j) {
                const Candidate& cj = m_candidates[j];
                if (j == i || !PlanesAgree(ci.normal, cj.normal))
                    continue;
                if (HasCorner(cj.corners, a) && HasCorner(cj.corners, b)) {
                    ci.onSharedEdge = true;
                    ci.sharedEdge = e;
                    break;
                }
            }
        }
    }

    const btTransform& fieldTransform = m_heightfieldWrap->getWorldTransform();
    for (int i = 0; i < count; ++i) {
        const Candidate& ci = m_candidates[i];
        btVector3 pointInField = ci.witness;
        btScalar depth = ci.witnessDepth;
        if (ci.onSharedEdge) {
            // Merged into the neighbour's face contact when it has one.
            const btVector3& a = ci.corners[ci.sharedEdge];
            const btVector3& b = ci.corners[(ci.sharedEdge + 1) % 3];
            bool merged = false;
            for (int j = 0; j < count && !merged; ++j) {
                const Candidate& cj = m_candidates[j];
                // Only a neighbour whose own witness is off the seams can absorb this one.
                // Accepting another seam candidate could make two drop each other and leave the
                // body with no contact.
                merged = j != i && !cj.onSharedEdge && PlanesAgree(ci.normal, cj.normal) &&
                         HasCorner(cj.corners, a) && HasCorner(cj.corners, b);
            }
            if (merged)
                continue;
            // Otherwise the point under the body's deepest point.
            pointInField = ci.support;
            depth = ci.supportDepth;
        }
        // The triangle's ids must go to whichever side of the result holds the heightfield, and
        // that side depends on the pair's order.
        if (m_resultOut->getBody0Internal() == m_heightfieldWrap->getCollisionObject())
            m_resultOut->setShapeIdentifiersA(ci.partId, ci.triangleIndex);
        else
            m_resultOut->setShapeIdentifiersB(ci.partId, ci.triangleIndex);
        // The normal is a direction and takes just the rotation, while the point takes the full
        // transform.
        m_resultOut->addContactPoint(fieldTransform.getBasis() * ci.normal,
                                     fieldTransform(pointInField), depth);
    }
    // The candidates must not survive into the next pass, or they would be added again as stale
    // contacts.
    m_candidates.resize(0);
}

// isSwapped means that body0 is the heightfield. The wrappers are put in order here so that the
// callback receives the convex first.
btConvexHeightfieldCollisionAlgorithm::btConvexHeightfieldCollisionAlgorithm(
    const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0Wrap,
    const btCollisionObjectWrapper* body1Wrap, bool isSwapped)
    : btActivatingCollisionAlgorithm(ci, body0Wrap, body1Wrap),
      m_isSwapped(isSwapped),
      m_callback(ci.m_dispatcher1, isSwapped ? body1Wrap : body0Wrap,
                 isSwapped ? body0Wrap : body1Wrap)
{
}

btConvexHeightfieldCollisionAlgorithm::~btConvexHeightfieldCollisionAlgorithm() = default;

void btConvexHeightfieldCollisionAlgorithm::processCollision(
    const btCollisionObjectWrapper* body0Wrap, const btCollisionObjectWrapper* body1Wrap,
    const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut)
{
    const btCollisionObjectWrapper* convexWrap = m_isSwapped ? body1Wrap : body0Wrap;
    const btCollisionObjectWrapper* fieldWrap = m_isSwapped ? body0Wrap : body1Wrap;
    // These checks guard the casts that follow. A pair of other shape types leaves without
    // contacts, before the callback is touched.
    if (!IsConcaveType(fieldWrap->getCollisionShape()->getShapeType()) ||
        !IsConvexType(convexWrap->getCollisionShape()->getShapeType()))
        return;
    const btConcaveShape* field = static_cast<const btConcaveShape*>(fieldWrap->getCollisionShape());

    resultOut->setPersistentManifold(m_callback.m_manifold);
    m_callback.Prepare(field->getMargin(), dispatchInfo, convexWrap, fieldWrap, resultOut);
    m_callback.m_manifold->setBodies(convexWrap->getCollisionObject(),
                                     fieldWrap->getCollisionObject());
    // The heightfield calls processTriangle for the triangles in the box. Flush must follow while
    // the wrappers are still set, since it reads the heightfield's transform.
    field->processAllTriangles(&m_callback, m_callback.AabbMin(), m_callback.AabbMax());
    m_callback.Flush();
    resultOut->setPersistentManifold(m_callback.m_manifold);
    // The manifold keeps its points between passes and is not cleared here, so the refresh is what
    // removes points whose bodies have since moved apart.
    if (m_callback.m_manifold->getNumContacts())
        resultOut->refreshContactPoints();
    m_callback.ClearWrappers();
}

namespace {

// Casts the body's swept sphere against each triangle in the swept box.
struct SweptSphereTriangleCallback : public btTriangleCallback {
    btTransform m_from;
    btTransform m_to;
    btScalar m_radius;
    btScalar m_hitFraction;

    SweptSphereTriangleCallback(const btTransform& from, const btTransform& to, btScalar radius,
                                btScalar hitFraction)
        : m_from(from), m_to(to), m_radius(radius), m_hitFraction(hitFraction)
    {
    }

    // The triangle stays still at identity because the sweep is already in the heightfield's
    // frame. Only an earlier hit replaces the stored fraction, so the earliest one remains
    // whatever order the triangles come in.
    void processTriangle(btVector3* triangle, int, int) override
    {
        const btTransform identity = btTransform::getIdentity();
        btConvexCast::CastResult result;
        result.m_fraction = m_hitFraction;
        btSphereShape sphere(m_radius);
        btTriangleShape triangleShape(triangle[0], triangle[1], triangle[2]);
        btVoronoiSimplexSolver simplex;
        btSubsimplexConvexCast cast(&sphere, &triangleShape, &simplex);
        if (cast.calcTimeOfImpact(m_from, m_to, identity, identity, result) &&
            result.m_fraction < m_hitFraction)
            m_hitFraction = result.m_fraction;
    }
};

}  // namespace

// Returns the fraction of the step the convex may travel before its swept sphere hits, or 1 when
// nothing shortens it. The sphere stands in for the real shape, and the heightfield is treated as
// motionless during the step.
btScalar btConvexHeightfieldCollisionAlgorithm::calculateTimeOfImpact(
    btCollisionObject* body0, btCollisionObject* body1, const btDispatcherInfo&,
    btManifoldResult*)
{
    btCollisionObject* convex = m_isSwapped ? body1 : body0;
    btCollisionObject* field = m_isSwapped ? body0 : body1;

    const btScalar motionSq = (convex->getInterpolationWorldTransform().getOrigin() -
                               convex->getWorldTransform().getOrigin())
                                  .length2();
    // Both sides are squared lengths. With a motion threshold of 0.5, a move of 0.4 compares 0.16
    // with 0.25 and skips the sweep.
    if (motionSq < convex->getCcdSquareMotionThreshold())
        return 1;
    const btCollisionShape* fieldShape = field->getCollisionShape();
    if (!IsConcaveType(fieldShape->getShapeType()))
        return 1;

    const btTransform fieldInverse = field->getWorldTransform().inverse();
    const btTransform from = fieldInverse * convex->getWorldTransform();
    const btTransform to = fieldInverse * convex->getInterpolationWorldTransform();
    const btScalar radius = convex->getCcdSweptSphereRadius();

    // The box covers both ends of the path, widened by the radius: moving from x = 1 to x = 4 with
    // radius 0.5 searches 0.5 to 4.5.
    btVector3 boxMin = from.getOrigin();
    btVector3 boxMax = from.getOrigin();
    boxMin.setMin(to.getOrigin());
    boxMax.setMax(to.getOrigin());
    const btVector3 grow(radius, radius, radius);
    boxMin -= grow;
    boxMax += grow;

    SweptSphereTriangleCallback callback(from, to, radius, convex->getHitFraction());
    static_cast<const btConcaveShape*>(fieldShape)->processAllTriangles(&callback, boxMin, boxMax);
    // The search began from the body's current hit fraction, so a nearer hit already found against
    // another object is not overwritten by a later one.
    if (callback.m_hitFraction < convex->getHitFraction()) {
        convex->setHitFraction(callback.m_hitFraction);
        return callback.m_hitFraction;
    }
    return 1;
}

void btConvexHeightfieldCollisionAlgorithm::getAllContactManifolds(btManifoldArray& manifoldArray)
{
    if (m_callback.m_manifold)
        manifoldArray.push_back(m_callback.m_manifold);
}

namespace {

// An algorithm in the dispatcher's own memory; null when it has none left.
btCollisionAlgorithm* NewHeightfieldAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                              const btCollisionObjectWrapper* body0Wrap,
                                              const btCollisionObjectWrapper* body1Wrap, bool swapped)
{
    // The size must be that of the class built by the placement new below, as the object lives in
    // the dispatcher's memory and not on the ordinary heap.
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(
        sizeof(btConvexHeightfieldCollisionAlgorithm));
    if (!mem)
        return nullptr;
    return new (mem) btConvexHeightfieldCollisionAlgorithm(ci, body0Wrap, body1Wrap, swapped);
}

}  // namespace

btCollisionAlgorithm* btConvexHeightfieldCollisionAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0Wrap,
    const btCollisionObjectWrapper* body1Wrap)
{
    return NewHeightfieldAlgorithm(ci, body0Wrap, body1Wrap, false);
}

btCollisionAlgorithm*
btConvexHeightfieldCollisionAlgorithm::SwappedCreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0Wrap,
    const btCollisionObjectWrapper* body1Wrap)
{
    return NewHeightfieldAlgorithm(ci, body0Wrap, body1Wrap, true);
}

}  // namespace vk2
