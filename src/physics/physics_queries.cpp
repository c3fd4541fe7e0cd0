// Ray, sweep and overlap queries. Every candidate passes the same filter on
// object kind and collision group instead of Bullet's group words.
#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btConcaveShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include <algorithm>
#include <cmath>

#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "physics/physics_world_state.h"

namespace vk2 {

namespace {

btVector3 ToBt(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

Vec3 ToVec3(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

PhysicsObject* ObjectOf(const btCollisionObject* body)
{
    return body ? static_cast<PhysicsObject*>(body->getUserPointer()) : nullptr;
}

PhysicsMaterial* MaterialOf(const btCollisionObject* body)
{
    const btCollisionShape* shape = body ? body->getCollisionShape() : nullptr;
    return shape ? static_cast<PhysicsMaterial*>(shape->getUserPointer()) : nullptr;
}

bool PhysicsQueryFilter(const btCollisionObject* candidate, uint32_t kinds, uint32_t mask)
{
    const PhysicsObject* object = ObjectOf(candidate);
    if (!object || (object->GetFlags() & ObjectFlags::kCollisionsOff))
        return false;
    const uint32_t kind = candidate->isStaticObject() ? QueryKinds::kStatic : QueryKinds::kMoving;
    if (!(kinds & kind))
        return false;
    return (object->GetGroup() & mask) != 0;
}

const btCollisionObject* ProxyBody(const btBroadphaseProxy* proxy)
{
    return proxy ? static_cast<const btCollisionObject*>(proxy->m_clientObject) : nullptr;
}

bool FilterProxy(const btBroadphaseProxy* proxy, uint32_t kinds, uint32_t mask)
{
    return proxy && PhysicsQueryFilter(static_cast<const btCollisionObject*>(proxy->m_clientObject),
                                       kinds, mask);
}

struct FilteredClosestRay : public btCollisionWorld::ClosestRayResultCallback {
    FilteredClosestRay(const btVector3& from, const btVector3& to, uint32_t kinds, uint32_t mask)
        : ClosestRayResultCallback(from, to), m_kinds(kinds), m_mask(mask)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return FilterProxy(proxy, m_kinds, m_mask);
    }
    uint32_t m_kinds;
    uint32_t m_mask;
};

struct ReportingRay : public btCollisionWorld::RayResultCallback {
    ReportingRay(const btVector3& from, const btVector3& to, RayHitCallback& callback,
                 uint32_t kinds, uint32_t mask)
        : m_from(from), m_to(to), m_callback(callback), m_kinds(kinds), m_mask(mask)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return FilterProxy(proxy, m_kinds, m_mask) && !m_callback.Skips(ObjectOf(ProxyBody(proxy)));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorld) override
    {
        const btScalar f = result.m_hitFraction;
        const btCollisionObject* body = result.m_collisionObject;
        btVector3 normal = normalInWorld ? result.m_hitNormalLocal
                                         : body->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (normal.length2() > 0)
            normal.normalize();
        RayHit hit;
        hit.object = ObjectOf(body);
        hit.material = MaterialOf(body);
        hit.normal = ToVec3(normal);
        hit.point = ToVec3(m_from * (1 - f) + m_to * f);
        hit.distance = static_cast<float>((m_to - m_from).length() * f);
        m_collisionObject = body;
        m_callback.Report(&hit);
        return f;
    }
    btVector3 m_from;
    btVector3 m_to;
    RayHitCallback& m_callback;
    uint32_t m_kinds;
    uint32_t m_mask;
};

// False when the box lies farther from the centre than the reach: a sphere
// swept within that reach cannot touch it. The broadphase passes every box
// whose bounds overlap the sweep's, and a turned box's bounds are much
// larger than the box.
bool BoxOutOfReach(const btCollisionObject* body, const btVector3& centre, btScalar reach)
{
    const btCollisionShape* shape = body ? body->getCollisionShape() : nullptr;
    if (!shape || shape->getShapeType() != BOX_SHAPE_PROXYTYPE)
        return false;
    const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    const btVector3 local = body->getWorldTransform().invXform(centre);
    btVector3 nearest = local;
    nearest.setMax(-half);
    nearest.setMin(half);
    return (nearest - local).length2() > reach * reach;
}

struct ReportingSweep : public btCollisionWorld::ConvexResultCallback {
    ReportingSweep(RayHitCallback& callback, uint32_t kinds, uint32_t mask, const btVector3& from,
                   const btVector3& to, btScalar radius)
        : m_callback(callback), m_kinds(kinds), m_mask(mask), m_centre((from + to) * btScalar(0.5)),
          // The sphere's margin of contact is Bullet's, kept on top.
          m_reach(radius + (to - from).length() * btScalar(0.5) + btScalar(0.05))
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        if (!FilterProxy(proxy, m_kinds, m_mask))
            return false;
        const btCollisionObject* body = ProxyBody(proxy);
        return !BoxOutOfReach(body, m_centre, m_reach) && !m_callback.Skips(ObjectOf(body));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorld) override
    {
        const btCollisionObject* body = result.m_hitCollisionObject;
        const btVector3 normal = normalInWorld
                                     ? result.m_hitNormalLocal
                                     : body->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        RayHit hit;
        hit.object = ObjectOf(body);
        hit.material = MaterialOf(body);
        hit.normal = ToVec3(normal);
        hit.point = ToVec3(result.m_hitPointLocal);
        hit.distance = static_cast<float>(result.m_hitFraction);
        m_callback.Report(&hit);
        // Bullet passes on only hits below this: a hit as near as the
        // collector's best still reaches it (it may take the later of two
        // equal hits), and the bound never reaches 0, where Bullet would
        // stop looking at the other candidates.
        const btScalar bound = std::nextafter(static_cast<btScalar>(m_callback.sweepBound), btScalar(2));
        if (bound < m_closestHitFraction) m_closestHitFraction = bound;
        return result.m_hitFraction;
    }
    RayHitCallback& m_callback;
    uint32_t m_kinds;
    uint32_t m_mask;
    btVector3 m_centre;
    btScalar m_reach;
};

// Broadphase candidates judged by bounding boxes only.
struct SphereBoxCandidates : public btBroadphaseAabbCallback {
    SphereBoxCandidates(const btVector3& centre, btScalar radius, OverlapCallback& callback,
                        uint32_t kinds, uint32_t mask)
        : m_centre(centre), m_radius(radius), m_callback(callback), m_kinds(kinds), m_mask(mask)
    {
    }
    bool process(const btBroadphaseProxy* proxy) override
    {
        // The nearest point of the candidate's box to the centre.
        btVector3 nearest = m_centre;
        nearest.setMax(proxy->m_aabbMin);
        nearest.setMin(proxy->m_aabbMax);
        if ((nearest - m_centre).length2() > m_radius * m_radius)
            return true;
        if (FilterProxy(proxy, m_kinds, m_mask))
            m_callback.Report(ObjectOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
        return true;
    }
    btVector3 m_centre;
    btScalar m_radius;
    OverlapCallback& m_callback;
    uint32_t m_kinds;
    uint32_t m_mask;
};

// Candidates whose shapes really touch the query object; each once.
struct ExactOverlap : public btCollisionWorld::ContactResultCallback {
    ExactOverlap(const btCollisionObject* probe, OverlapCallback& callback, uint32_t kinds,
                 uint32_t mask)
        : m_probe(probe), m_callback(callback), m_kinds(kinds), m_mask(mask)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return FilterProxy(proxy, m_kinds, m_mask);
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int,
                             int, const btCollisionObjectWrapper* wrap1, int, int) override
    {
        if (point.getDistance() > 0)
            return 0;
        const btCollisionObject* other = wrap0->getCollisionObject() == m_probe
                                             ? wrap1->getCollisionObject()
                                             : wrap0->getCollisionObject();
        // Contact points of one candidate arrive together.
        if (other == m_last)
            return 0;
        m_last = other;
        if (PhysicsObject* object = ObjectOf(other))
            m_callback.Report(object);
        return 0;
    }
    const btCollisionObject* m_probe;
    const btCollisionObject* m_last = nullptr;
    OverlapCallback& m_callback;
    uint32_t m_kinds;
    uint32_t m_mask;
};

// Whether two boxes (centres, unit axes as the columns of their bases,
// full half extents) overlap or touch: no separating axis among the faces'
// normals and the edges' cross products leaves a gap.
bool BoxesOverlap(const btTransform& a, const btVector3& halfA, const btTransform& b, const btVector3& halfB)
{
    const btMatrix3x3& ba = a.getBasis();
    const btMatrix3x3& bb = b.getBasis();
    // B's axes and centre in A's frame.
    btScalar r[3][3], absR[3][3];
    const btVector3 d = b.getOrigin() - a.getOrigin();
    btVector3 t;
    for (int i = 0; i < 3; ++i) {
        const btVector3 ai = ba.getColumn(i);
        t[i] = ai.dot(d);
        for (int j = 0; j < 3; ++j) {
            r[i][j] = ai.dot(bb.getColumn(j));
            // Edges near parallel give a cross product near zero: the
            // small term keeps that axis from reporting a false gap.
            absR[i][j] = std::fabs(r[i][j]) + btScalar(1e-6);
        }
    }
    for (int i = 0; i < 3; ++i) {
        const btScalar rb = halfB[0] * absR[i][0] + halfB[1] * absR[i][1] + halfB[2] * absR[i][2];
        if (std::fabs(t[i]) > halfA[i] + rb)
            return false;
    }
    for (int j = 0; j < 3; ++j) {
        const btScalar ra = halfA[0] * absR[0][j] + halfA[1] * absR[1][j] + halfA[2] * absR[2][j];
        const btScalar along = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(along) > ra + halfB[j])
            return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const btScalar ra = halfA[i1] * absR[i2][j] + halfA[i2] * absR[i1][j];
            const btScalar rb = halfB[j1] * absR[i][j2] + halfB[j2] * absR[i][j1];
            if (std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb)
                return false;
        }
    }
    return true;
}

// Whether a triangle (corners in the box's frame) and the box of half
// extents `half` centred at the origin leave a gap along one of the box's
// axes, the triangle's normal or an edge's cross product with an axis.
bool TriangleApartFromBox(const btVector3* v, const btVector3& half)
{
    for (int axis = 0; axis < 3; ++axis) {
        const btScalar low = std::min({v[0][axis], v[1][axis], v[2][axis]});
        const btScalar high = std::max({v[0][axis], v[1][axis], v[2][axis]});
        if (low > half[axis] || high < -half[axis])
            return true;
    }
    const btVector3 edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    auto apartAlong = [&](const btVector3& axis) {
        const btScalar p0 = axis.dot(v[0]), p1 = axis.dot(v[1]), p2 = axis.dot(v[2]);
        const btScalar r = half.x() * std::fabs(axis.x()) + half.y() * std::fabs(axis.y()) +
                           half.z() * std::fabs(axis.z());
        return std::min({p0, p1, p2}) > r || std::max({p0, p1, p2}) < -r;
    };
    if (apartAlong(edges[0].cross(edges[1])))
        return true;
    for (const btVector3& e : edges) {
        if (apartAlong(btVector3(0, -e.z(), e.y())) || apartAlong(btVector3(e.z(), 0, -e.x())) ||
            apartAlong(btVector3(-e.y(), e.x(), 0)))
            return true;
    }
    return false;
}

// A box query against a heightfield's triangles, decided without Bullet's
// per-triangle closest-points algorithm where the answer is clear. Bullet
// finds the field when the box (its core rounded by its margin) comes
// within the field's margin of a triangle: a triangle apart from the core
// widened by both margins (and a little) cannot be found, one that meets
// the core shrunk a little surely is. Between the two the field goes to
// Bullet's own test.
struct BoxAgainstFieldTriangles : public btTriangleCallback {
    enum class Outcome { kApart, kTouching, kUndecided };

    BoxAgainstFieldTriangles(const btTransform& fieldInBox, const btVector3& core, btScalar reach)
        : m_fieldInBox(fieldInBox), m_sure(core - btVector3(kSlack, kSlack, kSlack)),
          m_widened(core + btVector3(reach + kSlack, reach + kSlack, reach + kSlack))
    {
    }
    void processTriangle(btVector3* triangle, int, int) override
    {
        if (m_outcome == Outcome::kTouching)
            return;
        const btVector3 v[3] = {m_fieldInBox * triangle[0], m_fieldInBox * triangle[1], m_fieldInBox * triangle[2]};
        if (TriangleApartFromBox(v, m_widened))
            return;
        const bool flat = (v[1] - v[0]).cross(v[2] - v[0]).length2() <= SIMD_EPSILON;
        if (!flat && m_sure.x() > 0 && m_sure.y() > 0 && m_sure.z() > 0 && !TriangleApartFromBox(v, m_sure))
            m_outcome = Outcome::kTouching;
        else
            m_outcome = Outcome::kUndecided;
    }
    static constexpr btScalar kSlack = btScalar(0.001);
    btTransform m_fieldInBox;
    btVector3 m_sure;
    btVector3 m_widened;
    Outcome m_outcome = Outcome::kApart;
};

// The candidates of a box query, as Bullet's contact test visits them;
// boxes take the exact overlap test above, heightfields the triangle tests
// above, every other shape Bullet's contact algorithm.
struct BoxOverlapCandidates : public btBroadphaseAabbCallback {
    BoxOverlapCandidates(PhysicsDynamicsWorld* world, btCollisionObject* probe, const btVector3& half,
                         ExactOverlap& result)
        : m_world(world), m_probe(probe), m_half(half), m_result(result)
    {
    }
    bool process(const btBroadphaseProxy* proxy) override
    {
        btCollisionObject* body = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (body == m_probe || !m_result.needsCollision(body->getBroadphaseHandle()))
            return true;
        const btCollisionShape* shape = body->getCollisionShape();
        if (shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE) {
            const BoxAgainstFieldTriangles::Outcome outcome = AgainstField(body, shape);
            if (outcome == BoxAgainstFieldTriangles::Outcome::kUndecided)
                m_world->contactPairTest(m_probe, body, m_result);
            else if (outcome == BoxAgainstFieldTriangles::Outcome::kTouching)
                if (PhysicsObject* object = ObjectOf(body)) {
                    m_result.m_last = body;
                    m_result.m_callback.Report(object);
                }
            return true;
        }
        if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) {
            m_world->contactPairTest(m_probe, body, m_result);
            return true;
        }
        if (BoxesOverlap(m_probe->getWorldTransform(), m_half, body->getWorldTransform(),
                         static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin()))
            if (PhysicsObject* object = ObjectOf(body)) {
                m_result.m_last = body;
                m_result.m_callback.Report(object);
            }
        return true;
    }
    BoxAgainstFieldTriangles::Outcome AgainstField(const btCollisionObject* body, const btCollisionShape* shape)
    {
        const btBoxShape* box = static_cast<const btBoxShape*>(m_probe->getCollisionShape());
        const btConcaveShape* field = static_cast<const btConcaveShape*>(shape);
        const btScalar reach = box->getMargin() + field->getMargin();
        const btTransform fieldInBox = m_probe->getWorldTransform().inverseTimes(body->getWorldTransform());
        BoxAgainstFieldTriangles triangles(fieldInBox, box->getHalfExtentsWithoutMargin(), reach);
        // The triangles under the box widened by the reach, in the field's frame.
        btVector3 low, high;
        const btVector3 grow(reach + btScalar(0.01), reach + btScalar(0.01), reach + btScalar(0.01));
        btBoxShape wide(m_half + grow);
        wide.getAabb(fieldInBox.inverse(), low, high);
        field->processAllTriangles(&triangles, low, high);
        return triangles.m_outcome;
    }
    PhysicsDynamicsWorld* m_world;
    btCollisionObject* m_probe;
    btVector3 m_half;
    ExactOverlap& m_result;
};

// The first time in [0, 1] at which a point p + d t comes within `reach` of
// a triangle's plane, edge or corner (the sphere swept against the triangle
// widened by the sphere's radius). False when it never does.
constexpr btScalar kNoContact = btScalar(2);

btScalar FirstRoot(btScalar a, btScalar b, btScalar c)
{
    // a t^2 + 2 b t + c = 0 with c > 0 (outside): the entering root.
    if (a <= SIMD_EPSILON || b >= 0)
        return kNoContact;
    const btScalar disc = b * b - a * c;
    if (disc < 0)
        return kNoContact;
    const btScalar t = (-b - std::sqrt(disc)) / a;
    return t >= 0 ? t : kNoContact;
}

btScalar PointContact(const btVector3& p, const btVector3& d, const btVector3& v, btScalar reach)
{
    const btVector3 m = p - v;
    return FirstRoot(d.length2(), m.dot(d), m.length2() - reach * reach);
}

btScalar EdgeContact(const btVector3& p, const btVector3& d, const btVector3& e0, const btVector3& e1,
                     btScalar reach)
{
    const btVector3 e = e1 - e0;
    const btScalar ee = e.length2();
    if (ee <= SIMD_EPSILON)
        return kNoContact;
    // The distance to the edge's line, with the parts along the edge taken out.
    const btVector3 m = p - e0;
    const btVector3 dp = d - e * (d.dot(e) / ee);
    const btVector3 mp = m - e * (m.dot(e) / ee);
    const btScalar t = FirstRoot(dp.length2(), mp.dot(dp), mp.length2() - reach * reach);
    if (t > 1)
        return kNoContact;
    const btScalar along = (m + d * t).dot(e) / ee;
    return along >= 0 && along <= 1 ? t : kNoContact;
}

// The point of the triangle nearest to p.
btVector3 NearestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c)
{
    const btVector3 ab = b - a, ac = c - a, ap = p - a;
    const btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    const btVector3 bp = p - b;
    const btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    const btScalar vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    const btVector3 cp = p - c;
    const btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    const btScalar vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    const btScalar va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const btScalar denom = btScalar(1) / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// A sphere swept against the triangles of a concave shape with an exact
// time of impact per triangle, in place of Bullet's iterated convex cast
// (which runs a GJK query for every step of every triangle under the
// sweep). The results follow Bullet's: a sphere within 0.001 of a
// triangle at the start hits it at once when it moves towards it, one that
// moves away is not stopped, a later triangle's hit as near as the best is
// reported too, and the normal points from the triangle to the sphere's
// centre. A centre on the triangle itself (a deep overlap) takes Bullet's
// own cast, whose penetration solver chooses the normal.
ATTRIBUTE_ALIGNED16(class) SphereTriangleSweep : public btTriangleConvexcastCallback {
public:
    SphereTriangleSweep(const btConvexShape* sphere, const btTransform& worldFrom, const btTransform& worldTo,
                        const btVector3& from, const btVector3& to, btScalar margin,
                        const btTransform& toWorld, const btCollisionObject* body,
                        btCollisionWorld::ConvexResultCallback& result)
        : btTriangleConvexcastCallback(sphere, worldFrom, worldTo, toWorld, margin), m_from(from),
          m_move(to - from), m_moveLength(m_move.length()), m_reach(static_cast<const btSphereShape*>(sphere)->getRadius() + margin),
          m_toWorld(toWorld), m_body(body), m_result(result)
    {
        m_hitFraction = result.m_closestHitFraction;
        m_allowedPenetration = 0;
    }

    btScalar reportHit(const btVector3& normal, const btVector3& point, btScalar fraction, int partId,
                       int triangleIndex) override
    {
        if (fraction > m_result.m_closestHitFraction)
            return fraction;
        btCollisionWorld::LocalShapeInfo shapeInfo;
        shapeInfo.m_shapePart = partId;
        shapeInfo.m_triangleIndex = triangleIndex;
        btCollisionWorld::LocalConvexResult hit(m_body, &shapeInfo, normal, point, fraction);
        return m_result.addSingleResult(hit, true);
    }

    void processTriangle(btVector3* corner, int partId, int triangleIndex) override
    {
        const btVector3& a = corner[0];
        const btVector3& b = corner[1];
        const btVector3& c = corner[2];
        btScalar t = kNoContact;
        btVector3 nearest = NearestOnTriangle(m_from, a, b, c);
        btVector3 gap = m_from - nearest;
        const btScalar startDistance = gap.length();
        if (startDistance > m_reach + m_moveLength)
            return;
        if (startDistance < btScalar(0.01)) {
            // The centre on the triangle: Bullet's penetration solver.
            btTriangleConvexcastCallback::processTriangle(corner, partId, triangleIndex);
            return;
        }
        // Moving away: no hit, as in Bullet's cast.
        if (-m_move.dot(gap) <= SIMD_EPSILON * startDistance)
            return;
        gap /= startDistance;
        if (startDistance - m_reach <= btScalar(0.001)) {
            // Touching (within Bullet's tolerance) or overlapping at the
            // start, and moving towards it.
            t = 0;
        } else {
            btVector3 n = (b - a).cross(c - a);
            const btScalar area = n.length();
            if (area > SIMD_EPSILON) {
                n /= area;
                const btScalar s0 = (m_from - a).dot(n);
                const btScalar sd = m_move.dot(n);
                if (std::fabs(s0) >= m_reach && s0 * sd < 0) {
                    const btScalar tf = (s0 > 0 ? m_reach - s0 : -m_reach - s0) / sd;
                    const btVector3 at = m_from + m_move * tf - n * (s0 + sd * tf);
                    if (tf >= 0 && tf <= 1 && Inside(at, a, b, c, n))
                        t = tf;
                }
            }
            if (t == kNoContact) {
                t = std::min({EdgeContact(m_from, m_move, a, b, m_reach),
                              EdgeContact(m_from, m_move, b, c, m_reach),
                              EdgeContact(m_from, m_move, c, a, m_reach),
                              PointContact(m_from, m_move, a, m_reach),
                              PointContact(m_from, m_move, b, m_reach),
                              PointContact(m_from, m_move, c, m_reach)});
                if (t > 1)
                    return;
            }
            const btVector3 centre = m_from + m_move * t;
            nearest = NearestOnTriangle(centre, a, b, c);
            gap = centre - nearest;
            if (gap.length2() <= SIMD_EPSILON * SIMD_EPSILON)
                gap = FaceNormal(a, b, c, -m_move);
            gap.normalize();
        }
        if (t < m_hitFraction)
            reportHit(m_toWorld.getBasis() * gap, m_toWorld * nearest, t, partId, triangleIndex);
    }

private:
    static btVector3 FaceNormal(const btVector3& a, const btVector3& b, const btVector3& c,
                                const btVector3& towards)
    {
        btVector3 n = (b - a).cross(c - a);
        if (n.length2() <= SIMD_EPSILON * SIMD_EPSILON)
            return towards.fuzzyZero() ? btVector3(0, 1, 0) : towards.normalized();
        n.normalize();
        return n.dot(towards) < 0 ? -n : n;
    }

    static bool Inside(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c,
                       const btVector3& n)
    {
        return (b - a).cross(p - a).dot(n) >= 0 && (c - b).cross(p - b).dot(n) >= 0 &&
               (a - c).cross(p - c).dot(n) >= 0;
    }

    btVector3 m_from;
    btVector3 m_move;
    btScalar m_moveLength;
    btScalar m_reach;
    btTransform m_toWorld;
    const btCollisionObject* m_body;
    btCollisionWorld::ConvexResultCallback& m_result;
};

// A sphere swept against a box with an exact time of impact in place of
// Bullet's iterated convex cast, with that cast's results: the box is its
// core rounded by its margin, a sphere within 0.001 of it at the start
// hits at once when it moves towards it, one that moves away is not
// stopped, only a hit nearer than the best is reported, and the normal
// points from the box to the sphere's centre. False when the sphere's
// centre starts inside the core, where Bullet's penetration solver is left
// to choose the normal.
bool SweepSphereAgainstBox(const btVector3& worldFrom, const btVector3& worldTo, btScalar radius,
                           const btCollisionObject* body, const btBoxShape& box,
                           btCollisionWorld::ConvexResultCallback& result)
{
    const btTransform& placed = body->getWorldTransform();
    const btVector3 from = placed.invXform(worldFrom);
    const btVector3 move = placed.invXform(worldTo) - from;
    const btVector3 half = box.getHalfExtentsWithoutMargin();
    const btScalar margin = box.getMargin();
    const btScalar reach = radius + margin;
    auto nearestOnCore = [&half](const btVector3& p) {
        btVector3 q = p;
        q.setMax(-half);
        q.setMin(half);
        return q;
    };
    btVector3 nearest = nearestOnCore(from);
    btVector3 gap = from - nearest;
    const btScalar startDistance = gap.length();
    if (startDistance < btScalar(0.01))
        return false;
    if (startDistance > reach + move.length())
        return true;
    if (-move.dot(gap) <= SIMD_EPSILON * startDistance)
        return true;
    btScalar t = kNoContact;
    if (startDistance - reach <= btScalar(0.001)) {
        t = 0;
        gap /= startDistance;
    } else {
        // The faces, widened by the reach, then the edges and corners.
        for (int axis = 0; axis < 3; ++axis) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            for (btScalar side : {btScalar(-1), btScalar(1)}) {
                const btScalar plane = side * (half[axis] + reach);
                if (side * from[axis] < half[axis] + reach || side * move[axis] >= 0)
                    continue;
                const btScalar tf = (plane - from[axis]) / move[axis];
                if (tf < 0 || tf > 1 || tf >= t)
                    continue;
                const btVector3 at = from + move * tf;
                if (std::fabs(at[u]) <= half[u] && std::fabs(at[v]) <= half[v])
                    t = tf;
            }
        }
        if (t == kNoContact) {
            for (int corner = 0; corner < 8; ++corner) {
                const btVector3 c((corner & 1) ? half.x() : -half.x(), (corner & 2) ? half.y() : -half.y(),
                                  (corner & 4) ? half.z() : -half.z());
                t = std::min(t, PointContact(from, move, c, reach));
                // The three edges from this corner towards the corners
                // above it in each axis (each edge once).
                for (int axis = 0; axis < 3; ++axis) {
                    if (corner & (1 << axis))
                        continue;
                    btVector3 end = c;
                    end[axis] = half[axis];
                    t = std::min(t, EdgeContact(from, move, c, end, reach));
                }
            }
        }
        if (t > 1)
            return true;
        const btVector3 centre = from + move * t;
        nearest = nearestOnCore(centre);
        gap = centre - nearest;
        if (gap.length2() <= SIMD_EPSILON * SIMD_EPSILON)
            return false;
        gap.normalize();
    }
    if (!(t < result.m_closestHitFraction))
        return true;
    btCollisionWorld::LocalConvexResult hit(body, nullptr, placed.getBasis() * gap,
                                            placed * (nearest + gap * margin), t);
    result.addSingleResult(hit, true);
    return true;
}

// The broadphase's walk along a move as Bullet's own ray and sweep tests
// set it up, and the candidates' first checks: nothing comes before a hit
// at the start, and the rest pass the result's filter.
template <class Result>
struct AlongMove : public btBroadphaseRayCallback {
    AlongMove(const btVector3& move, Result& result) : m_result(result)
    {
        const btVector3 dir = move.fuzzyZero() ? btVector3(0, 0, 0) : move.normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(move);
    }
    bool process(const btBroadphaseProxy* proxy) final
    {
        if (m_result.m_closestHitFraction == btScalar(0))
            return false;
        btCollisionObject* body = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (m_result.needsCollision(body->getBroadphaseHandle()))
            Test(body, body->getCollisionShape());
        return true;
    }
    // One candidate that passed.
    virtual void Test(btCollisionObject* body, const btCollisionShape* shape) = 0;
    Result& m_result;
};

// The candidates of a sphere sweep, as Bullet's own sweep visits them; the
// landscape's heightfields and boxes take the exact sweeps above.
struct SphereSweepCandidates : public AlongMove<btCollisionWorld::ConvexResultCallback> {
    SphereSweepCandidates(const btSphereShape& sphere, const btTransform& from, const btTransform& to,
                          btCollisionWorld::ConvexResultCallback& result)
        : AlongMove(to.getOrigin() - from.getOrigin(), result), m_sphere(sphere), m_from(from), m_to(to)
    {
    }

    void Test(btCollisionObject* body, const btCollisionShape* shape) override
    {
        if (shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE) {
            const btTransform& placed = body->getWorldTransform();
            const btTransform toLocal = placed.inverse();
            const btVector3 fromLocal = toLocal * m_from.getOrigin();
            const btVector3 toLocalEnd = toLocal * m_to.getOrigin();
            const btConcaveShape* field = static_cast<const btConcaveShape*>(shape);
            btVector3 boxMin, boxMax;
            m_sphere.getAabb(btTransform(toLocal.getBasis() * m_to.getBasis()), boxMin, boxMax);
            btVector3 low = fromLocal, high = fromLocal;
            low.setMin(toLocalEnd);
            high.setMax(toLocalEnd);
            SphereTriangleSweep sweep(&m_sphere, m_from, m_to, fromLocal, toLocalEnd, field->getMargin(), placed,
                                      body, m_result);
            field->processAllTriangles(&sweep, low + boxMin, high + boxMax);
            return;
        }
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE &&
            SweepSphereAgainstBox(m_from.getOrigin(), m_to.getOrigin(), m_sphere.getRadius(), body,
                                  *static_cast<const btBoxShape*>(shape), m_result))
            return;
        btCollisionWorld::objectQuerySingle(&m_sphere, m_from, m_to, body, shape, body->getWorldTransform(),
                                            m_result, 0);
    }

    const btSphereShape& m_sphere;
    const btTransform& m_from;
    const btTransform& m_to;
};

// Where a ray p + d t, t in [0, 1], enters a box of half extents `half`
// centred at the origin: false when it misses; `axis` the face's axis, -1
// when p lies inside.
bool RayEntersBox(const btVector3& p, const btVector3& d, const btVector3& half, btScalar& enter, int& axisIn)
{
    enter = 0;
    axisIn = -1;
    btScalar leave = 1;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(d[axis]) <= SIMD_EPSILON) {
            if (std::fabs(p[axis]) > half[axis])
                return false;
            continue;
        }
        const btScalar inverse = btScalar(1) / d[axis];
        btScalar t0 = (-half[axis] - p[axis]) * inverse;
        btScalar t1 = (half[axis] - p[axis]) * inverse;
        if (t0 > t1)
            std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            axisIn = axis;
        }
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    return true;
}

// A ray against a box with an exact slab test in place of Bullet's
// iterated convex cast. Bullet's cast hits where the ray first comes within
// about 0.01 of the box (its full extents, the margin inside them); a ray
// that enters the box hits it there too, a ray that never comes within
// 0.05 misses it, and both are answered here: the entry point, the face
// entered as the normal, and only a hit nearer than the best reported
// (Bullet's cast now and then calls a ray that leaves a box a hit; here it
// misses). False for the rest (a ray that passes within 0.05 without
// entering, or starts within 0.05 of the box or inside it), where Bullet's
// cast is left to decide.
bool RayAgainstBox(const btVector3& worldFrom, const btVector3& worldTo, const btCollisionObject* body,
                   const btBoxShape& box, btCollisionWorld::RayResultCallback& result)
{
    constexpr btScalar kTolerance = btScalar(0.05);
    const btTransform& placed = body->getWorldTransform();
    const btVector3 from = placed.invXform(worldFrom);
    const btVector3 move = placed.invXform(worldTo) - from;
    const btVector3 half = box.getHalfExtentsWithMargin();
    btScalar enter;
    int axisIn;
    if (!RayEntersBox(from, move, half + btVector3(kTolerance, kTolerance, kTolerance), enter, axisIn))
        return true;
    if (axisIn < 0 || !RayEntersBox(from, move, half, enter, axisIn) || axisIn < 0 ||
        enter * move.length() < kTolerance)
        return false;
    if (!(enter < result.m_closestHitFraction))
        return true;
    btVector3 normal(0, 0, 0);
    normal[axisIn] = move[axisIn] > 0 ? btScalar(-1) : btScalar(1);
    btCollisionWorld::LocalRayResult hit(body, nullptr, placed.getBasis() * normal, enter);
    result.addSingleResult(hit, true);
    return true;
}

// The candidates of a ray, as Bullet's own ray test visits them; boxes take
// the exact test above, every other shape Bullet's.
struct RayCandidates : public AlongMove<btCollisionWorld::RayResultCallback> {
    RayCandidates(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result)
        : AlongMove(to - from, result), m_from(from), m_to(to)
    {
        m_fromFrame.setIdentity();
        m_fromFrame.setOrigin(from);
        m_toFrame.setIdentity();
        m_toFrame.setOrigin(to);
    }

    void Test(btCollisionObject* body, const btCollisionShape* shape) override
    {
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE &&
            RayAgainstBox(m_from, m_to, body, *static_cast<const btBoxShape*>(shape), m_result))
            return;
        btCollisionWorld::rayTestSingle(m_fromFrame, m_toFrame, body, shape, body->getWorldTransform(), m_result);
    }

    btVector3 m_from;
    btVector3 m_to;
    btTransform m_fromFrame;
    btTransform m_toFrame;
};

// The world's ray test over the candidates above.
void CastRay(PhysicsDynamicsWorld* world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& result)
{
    // A ray of no length has no direction and meets nothing (Bullet's own
    // test finds nothing either).
    if ((to - from).length2() <= SIMD_EPSILON * SIMD_EPSILON)
        return;
    RayCandidates candidates(from, to, result);
    world->getBroadphase()->rayTest(from, to, candidates);
}

}  // namespace

PhysicsObject* PhysicsWorld::RayTest(const Vec3& start, const Vec3& end, RayHit& hit,
                                     uint32_t kinds, uint32_t mask)
{
    PhysicsDynamicsWorld* world = PhysicsState().world;
    if (!world)
        return nullptr;
    const btVector3 from = ToBt(start);
    const btVector3 to = ToBt(end);
    FilteredClosestRay result(from, to, kinds, mask);
    CastRay(world, from, to, result);
    if (!result.hasHit())
        return nullptr;
    btVector3 normal = result.m_hitNormalWorld;
    if (normal.length2() > 0)
        normal.normalize();
    hit.object = ObjectOf(result.m_collisionObject);
    hit.material = MaterialOf(result.m_collisionObject);
    hit.normal = ToVec3(normal);
    hit.point = ToVec3(result.m_hitPointWorld);
    hit.distance = static_cast<float>((to - from).length() * result.m_closestHitFraction);
    return hit.object;
}

void PhysicsWorld::RayTestAll(const Vec3& start, const Vec3& end, RayHitCallback& callback,
                              uint32_t kinds, uint32_t mask)
{
    PhysicsDynamicsWorld* world = PhysicsState().world;
    if (!world)
        return;
    ReportingRay result(ToBt(start), ToBt(end), callback, kinds, mask);
    CastRay(world, result.m_from, result.m_to, result);
}

void PhysicsWorld::SweepSphereTest(const Vec3& start, const Vec3& displacement, float radius,
                                   RayHitCallback& callback, uint32_t kinds, uint32_t mask)
{
    PhysicsDynamicsWorld* world = PhysicsState().world;
    if (!world)
        return;
    btSphereShape sphere(radius);
    btTransform from = btTransform::getIdentity();
    btTransform to = btTransform::getIdentity();
    from.setOrigin(ToBt(start));
    to.setOrigin(ToBt(start + displacement));
    ReportingSweep result(callback, kinds, mask, from.getOrigin(), to.getOrigin(), radius);
    SphereSweepCandidates candidates(sphere, from, to, result);
    btVector3 boxMin, boxMax;
    sphere.getAabb(btTransform::getIdentity(), boxMin, boxMax);
    if ((to.getOrigin() - from.getOrigin()).length() <= radius) {
        // A short sweep: the box around it is about as tight as the ray's
        // tube and cheaper to walk the tree with. The extra candidates
        // cannot be hit, and the tree gives the rest in the same order.
        btVector3 low = from.getOrigin(), high = from.getOrigin();
        low.setMin(to.getOrigin());
        high.setMax(to.getOrigin());
        world->getBroadphase()->aabbTest(low + boxMin, high + boxMax, candidates);
        return;
    }
    world->getBroadphase()->rayTest(from.getOrigin(), to.getOrigin(), candidates, boxMin, boxMax);
}

void PhysicsWorld::QuerySphere(const Vec3& centre, OverlapCallback& callback, float radius,
                               uint32_t kinds, uint32_t mask, bool exact)
{
    PhysicsDynamicsWorld* world = PhysicsState().world;
    if (!world)
        return;
    const btVector3 c = ToBt(centre);
    if (!exact) {
        SphereBoxCandidates candidates(c, radius, callback, kinds, mask);
        const btVector3 r(radius, radius, radius);
        world->getBroadphase()->aabbTest(c - r, c + r, candidates);
        return;
    }
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    btTransform t = btTransform::getIdentity();
    t.setOrigin(c);
    probe.setWorldTransform(t);
    ExactOverlap result(&probe, callback, kinds, mask);
    world->contactTest(&probe, result);
}

void PhysicsWorld::QueryBox(OverlapCallback& callback, uint32_t kinds, const OrientedBox& box,
                            uint32_t mask)
{
    PhysicsDynamicsWorld* world = PhysicsState().world;
    if (!world)
        return;
    btBoxShape shape(ToBt(box.halfExtents));
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    const Quat& q = box.orientation;
    probe.setWorldTransform(btTransform(btQuaternion(q.x, q.y, q.z, q.w), ToBt(box.centre)));
    ExactOverlap result(&probe, callback, kinds, mask);
    btVector3 low, high;
    shape.getAabb(probe.getWorldTransform(), low, high);
    BoxOverlapCandidates candidates(world, &probe, shape.getHalfExtentsWithMargin(), result);
    world->getBroadphase()->aabbTest(low, high, candidates);
}

}  // namespace vk2
