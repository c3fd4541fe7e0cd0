#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>
#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include "physics/physics_world_state.h"
#include "physics_test_support.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

using World = PhysicsWorld;

struct HitList : RayHitCallback {
    void Report(const RayHit* hit) override { hits.push_back(*hit); }
    std::vector<RayHit> hits;
};

struct FoundList : OverlapCallback {
    void Report(PhysicsObject* object) override { found.push_back(object); }
    std::vector<PhysicsObject*> found;
};

class PhysicsQueryTest : public PhysicsTest {};

TEST_F(PhysicsQueryTest, RayOntoTheFloorPlane)
{
    PhysicsObject* floor = World::CreatePlane(1.0f, 0.0f);
    ASSERT_NE(floor, nullptr);
    RayHit hit;
    ASSERT_EQ(World::RayTest(Vec3(0, 10, 0), Vec3(0, -10, 0), hit, QueryKinds::kAll, ~0u), floor);
    EXPECT_NEAR(hit.distance, 10.0f, 1e-4f);
    EXPECT_TRUE(Vec3::IsNear(hit.point, Vec3(0, 0, 0), 1e-4f));
    EXPECT_TRUE(Vec3::IsNear(hit.normal, Vec3(0, 1, 0), 1e-5f));
    EXPECT_EQ(hit.material, World::DefaultMaterial());

    // A miss leaves the hit as it was.
    RayHit untouched;
    untouched.distance = 123.0f;
    EXPECT_EQ(World::RayTest(Vec3(0, 10, 0), Vec3(0, 5, 0), untouched, QueryKinds::kAll, ~0u), nullptr);
    EXPECT_EQ(untouched.distance, 123.0f);
    EXPECT_EQ(untouched.object, nullptr);
}

TEST_F(PhysicsQueryTest, KindsMaskAndCollisionsOffFilterCandidates)
{
    PhysicsObject* floor = StaticBox(Vec3(0, -1, 0), Vec3(5, 1, 5), 1);
    PhysicsObject* crate = DynamicBox(Vec3(0, 2, 0), Vec3(0.5f, 0.5f, 0.5f), 2);
    const struct {
        uint32_t kinds;
        uint32_t mask;
        PhysicsObject* expected;
    } cases[] = {
        {QueryKinds::kAll, ~0u, crate},
        {QueryKinds::kStatic, ~0u, floor},
        {QueryKinds::kMoving, ~0u, crate},
        {0, ~0u, nullptr},
        {QueryKinds::kAll, 1u << 1, floor},  // only group 1
        {QueryKinds::kAll, 0, nullptr},
    };
    for (const auto& c : cases) {
        RayHit hit;
        EXPECT_EQ(World::RayTest(Vec3(0, 10, 0), Vec3(0, -10, 0), hit, c.kinds, c.mask), c.expected)
            << c.kinds << " " << c.mask;
    }
    crate->EnableCollision(false);
    RayHit hit;
    EXPECT_EQ(World::RayTest(Vec3(0, 10, 0), Vec3(0, -10, 0), hit, QueryKinds::kAll, ~0u), floor);
    FoundList found;
    World::QuerySphere(Vec3(0, 2, 0), found, 0.5f, QueryKinds::kAll, ~0u, true);
    EXPECT_TRUE(found.found.empty());
}

TEST_F(PhysicsQueryTest, ObjectsWithoutAPhysicsObjectAreNeverReported)
{
    btSphereShape shape(1.0f);
    btCollisionObject raw;
    raw.setCollisionShape(&shape);
    World::GetBulletWorld()->addCollisionObject(&raw);
    RayHit hit;
    EXPECT_EQ(World::RayTest(Vec3(0, 10, 0), Vec3(0, -10, 0), hit, QueryKinds::kAll, ~0u), nullptr);
    FoundList found;
    World::QuerySphere(Vec3(), found, 2.0f, QueryKinds::kAll, ~0u, false);
    World::QuerySphere(Vec3(), found, 2.0f, QueryKinds::kAll, ~0u, true);
    EXPECT_TRUE(found.found.empty());
    World::GetBulletWorld()->removeCollisionObject(&raw);
}

TEST_F(PhysicsQueryTest, RayTestAllReportsEveryBodyOnce)
{
    PhysicsObject* near = StaticBox(Vec3(0, 0, 2), Vec3(1, 1, 0.5f));
    PhysicsObject* far = StaticBox(Vec3(0, 0, 6), Vec3(1, 1, 0.5f));
    HitList list;
    World::RayTestAll(Vec3(0, 0, 0), Vec3(0, 0, 10), list, QueryKinds::kAll, ~0u);
    ASSERT_EQ(list.hits.size(), 2u);
    int nearCount = 0;
    int farCount = 0;
    for (const RayHit& h : list.hits) {
        nearCount += h.object == near;
        farCount += h.object == far;
        const float expected = h.object == near ? 1.5f : 5.5f;
        EXPECT_NEAR(h.distance, expected, 1e-3f);
        EXPECT_NEAR(h.point.z, expected, 1e-3f);
        EXPECT_TRUE(Vec3::IsNear(h.normal, Vec3(0, 0, -1), 1e-4f));
    }
    EXPECT_EQ(nearCount, 1);
    EXPECT_EQ(farCount, 1);
}

TEST_F(PhysicsQueryTest, SweptSphereReportsItsHitFraction)
{
    PhysicsObject* wall = StaticBox(Vec3(10, 0, 0), Vec3(1, 5, 5));
    HitList list;
    World::SweepSphereTest(Vec3(0, 0, 0), Vec3(20, 0, 0), 1.0f, list, QueryKinds::kAll, ~0u);
    ASSERT_EQ(list.hits.size(), 1u);
    EXPECT_EQ(list.hits[0].object, wall);
    EXPECT_NEAR(list.hits[0].distance, 8.0f / 20.0f, 1e-3f);
    EXPECT_NEAR(list.hits[0].normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(list.hits[0].point.x, 9.0f, 1e-2f);
    HitList none;
    World::SweepSphereTest(Vec3(0, 0, 0), Vec3(0, 20, 0), 1.0f, none, QueryKinds::kAll, ~0u);
    EXPECT_TRUE(none.hits.empty());
}

// One sphere sweep of the comparisons below.
struct SweepCase {
    float radius;
    Vec3 start;
    Vec3 move;
};

struct SweepTally {
    int hits = 0, starts = 0, misses = 0;
};

// Runs each case through our sweep and Bullet's convex cast and holds our
// nearest hit to Bullet's. Bullet's cast keeps the later of equal hits on
// one triangle set and the first of equal hits on convex shapes.
SweepTally CompareSweepsWithBullet(int count, const std::function<SweepCase(int)>& next, bool laterOfEqual)
{
    SweepTally tally;
    PhysicsDynamicsWorld* world = PhysicsWorld::GetBulletWorld();
    for (int i = 0; i < count; ++i) {
        const SweepCase c = next(i);
        btSphereShape sphere(c.radius);
        btTransform from = btTransform::getIdentity(), to = btTransform::getIdentity();
        from.setOrigin(btVector3(c.start.x, c.start.y, c.start.z));
        to.setOrigin(btVector3(c.start.x + c.move.x, c.start.y + c.move.y, c.start.z + c.move.z));
        btCollisionWorld::ClosestConvexResultCallback bullet(from.getOrigin(), to.getOrigin());
        world->convexSweepTest(&sphere, from, to, bullet, 0);
        HitList ours;
        PhysicsWorld::SweepSphereTest(c.start, c.move, c.radius, ours, QueryKinds::kAll, ~0u);
        const RayHit* best = nullptr;
        for (const RayHit& h : ours.hits)
            if (!best || h.distance < best->distance || (laterOfEqual && h.distance == best->distance))
                best = &h;
        const float length = c.move.Length();
        if (!bullet.hasHit()) {
            // A graze Bullet's cast gives up on may touch within its
            // tolerance.
            if (best)
                EXPECT_GT(best->distance * length, length - 0.01f) << i;
            tally.misses += !best;
            continue;
        }
        const Vec3 normal = ToVec3(bullet.m_hitNormalWorld.normalized());
        // A move along the face the sphere starts on: Bullet's cast calls
        // it a hit or a miss by the rounding of its normal.
        if (!best && bullet.m_closestHitFraction == 0.0f && std::fabs(Dot(normal, c.move)) < 1e-3f * length)
            continue;
        EXPECT_NE(best, nullptr) << i << " Bullet hits at " << bullet.m_closestHitFraction;
        if (!best)
            continue;
        EXPECT_EQ(best->object, static_cast<PhysicsObject*>(bullet.m_hitCollisionObject->getUserPointer())) << i;
        // Bullet's cast stops within 0.001 of the surface, never past the
        // contact: along a grazing move a few millimetres short of it.
        EXPECT_GE(best->distance * length, bullet.m_closestHitFraction * length - 1e-4f) << i;
        EXPECT_LT(best->distance * length, bullet.m_closestHitFraction * length + 0.03f) << i;
        EXPECT_TRUE(Vec3::IsNear(best->normal, normal, 0.03f)) << i;
        EXPECT_TRUE(Vec3::IsNear(best->point, ToVec3(bullet.m_hitPointWorld), 0.03f)) << i;
        ++tally.hits;
        tally.starts += bullet.m_closestHitFraction == 0.0f;
    }
    return tally;
}

// A small linear congruential generator: the same cases on every run.
struct CaseRandom {
    uint32_t seed;
    float operator()(float low, float high)
    {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * float(seed >> 8) / float(1u << 24);
    }
};

// An 8 by 8 landscape of cells of 2 with slopes and ridges, placed at
// `at`; the field reads its heights from `samples` while it stands.
PhysicsObject* TestLandscape(std::vector<float>& samples, const Matrix44& at)
{
    constexpr int kCells = 8;
    samples.assign((kCells + 1) * (kCells + 1), 0.0f);
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x)
            samples[z * (kCells + 1) + x] = 1.2f * std::sin(0.9f * float(x)) * std::cos(0.7f * float(z)) +
                                            ((x * 7 + z * 3) % 5 == 0 ? 0.8f : 0.0f);
    return World::CreateHeightfield(kCells, kCells, 2.0f, 2.0f, samples.data(), 2.1f, at);
}

// The landscape's sphere sweeps take an exact sphere-triangle sweep; its
// hits must be the ones Bullet's own convex cast finds on the same field:
// falls onto slopes and ridges, runs into hillsides, grazing moves, moves
// that start touching the ground (towards it and away from it), and a
// field placed off the origin with cells of 2.
TEST_F(PhysicsQueryTest, SphereSweepsOnALandscapeMatchBulletsConvexCast)
{
    std::vector<float> samples;
    ASSERT_NE(TestLandscape(samples, At(3.0f, 0.5f, -2.0f)), nullptr);
    CaseRandom next{12345};
    const SweepTally tally = CompareSweepsWithBullet(
        3000,
        [&next](int i) {
            SweepCase c{next(0.3f, 1.6f), Vec3(next(-5.0f, 11.0f), next(-1.0f, 4.5f), next(-10.0f, 6.0f)),
                        Vec3(next(-3.0f, 3.0f), next(-4.0f, 1.5f), next(-3.0f, 3.0f))};
            if (i % 4 == 0)
                c.move = Vec3(0.0f, -next(0.001f, 5.0f), 0.0f);  // a fall
            if (i % 7 == 0)
                c.move = Vec3(c.move.x, 0.0f, c.move.z);  // level
            return c;
        },
        true);
    // The cases cover hits, hits at the start and misses.
    EXPECT_GT(tally.hits, 500);
    EXPECT_GT(tally.starts, 20);
    EXPECT_GT(tally.misses, 200);
}

// A level box, a turned one and a wide flat one (thin when asked: under
// a box shape's margin), as the comparisons with Bullet below place them.
void AddComparisonBoxes(float floorHalfHeight = 0.3f)
{
    Matrix44 placed = Matrix44::FromQuat(Quat::FromAxisAngle(Vec3(0.3f, 1.0f, 0.2f).GetNormalized(), 0.7f));
    placed.SetTranslation(Vec3(6.0f, 1.0f, 0.0f));
    ASSERT_NE(World::CreateStaticBox(nullptr, Vec3(1.0f, 2.0f, 0.5f), At(-4.0f, 0.0f, 0.0f), 0), nullptr);
    ASSERT_NE(World::CreateStaticBox(nullptr, Vec3(1.5f, 0.7f, 1.0f), placed, 0), nullptr);
    ASSERT_NE(World::CreateStaticBox(nullptr, Vec3(6.0f, floorHalfHeight, 2.0f), At(0.0f, -3.0f, 6.0f), 0), nullptr);
}

// Boxes take an exact sphere-box sweep as well; its hits must be those of
// Bullet's cast: onto faces, edges and corners of turned and level boxes,
// from starts touching a box, and from starts inside one.
TEST_F(PhysicsQueryTest, SphereSweepsAgainstBoxesMatchBulletsConvexCast)
{
    AddComparisonBoxes();
    CaseRandom next{777};
    const SweepTally tally = CompareSweepsWithBullet(
        3000,
        [&next](int i) {
            SweepCase c{next(0.2f, 1.2f), Vec3(next(-8.0f, 10.0f), next(-4.0f, 4.0f), next(-4.0f, 9.0f)),
                        Vec3(next(-5.0f, 5.0f), next(-5.0f, 5.0f), next(-5.0f, 5.0f))};
            if (i % 5 == 0)
                c.move = Vec3(0.0f, -next(0.01f, 6.0f), 0.0f);
            return c;
        },
        false);
    EXPECT_GT(tally.hits, 400);
    EXPECT_GT(tally.starts, 20);
    EXPECT_GT(tally.misses, 200);
}

// How far a point lies outside a body's box (below 0 inside it).
float OutsideBox(const btCollisionObject* body, const Vec3& point)
{
    const btVector3 half = static_cast<const btBoxShape*>(body->getCollisionShape())->getHalfExtentsWithMargin();
    const btVector3 local = body->getWorldTransform().invXform(btVector3(point.x, point.y, point.z));
    btVector3 nearest = local;
    nearest.setMax(-half);
    nearest.setMin(half);
    if (nearest != local)
        return (local - nearest).length();
    const btVector3 depth = half - local.absolute();
    return -std::min({depth.x(), depth.y(), depth.z()});
}

// Our hit against Bullet's on the same body: Bullet's cast stops where the
// ray first comes within about 0.01 of the box (along a grazing ray well before
// it enters), never past the surface; ours lies on the surface (or is
// Bullet's for a ray that passes that close without entering), never
// before Bullet's, and its normal is the face entered, which Bullet's
// blends with its neighbours' near an edge.
void ExpectSameRayHit(const btCollisionObject* body, const Vec3& from, const Vec3& to, float theirFraction,
                      const RayHit& ours, int i)
{
    const float length = (to - from).Length();
    const Vec3 theirs = from + (to - from) * theirFraction;
    EXPECT_LT(OutsideBox(body, theirs), 0.02f) << i;
    EXPECT_GE(OutsideBox(body, theirs), -1e-4f) << i;
    EXPECT_GE(ours.distance, theirFraction * length - 1e-4f) << i;
    EXPECT_GT(OutsideBox(body, ours.point), -1e-4f) << i;
    EXPECT_LT(OutsideBox(body, ours.point), 0.02f) << i;
    EXPECT_LT(Dot(ours.normal, to - from), 0.0f) << i;
}

// Rays against boxes take an exact slab test; the nearest hit and every
// hit of RayTestAll must be Bullet's own ray test's: level and turned
// boxes, a moving one, rays that start on or inside a box, rays along a
// face and grazing an edge, and rays of no length.
TEST_F(PhysicsQueryTest, RaysAgainstBoxesMatchBulletsRayTest)
{
    AddComparisonBoxes();
    ASSERT_NE(DynamicBox(Vec3(1.0f, 2.0f, 3.0f), Vec3(0.4f, 0.4f, 0.4f), 2), nullptr);
    PhysicsDynamicsWorld* world = PhysicsWorld::GetBulletWorld();
    CaseRandom next{4242};
    int hits = 0, misses = 0, several = 0, falseHits = 0;
    for (int i = 0; i < 4000; ++i) {
        Vec3 from(next(-8.0f, 10.0f), next(-4.0f, 4.0f), next(-4.0f, 9.0f));
        Vec3 to(next(-8.0f, 10.0f), next(-4.0f, 4.0f), next(-4.0f, 9.0f));
        if (i % 11 == 0) from = Vec3(-4.0f + next(-1.0f, 1.0f), 2.0f, next(-0.5f, 0.5f));  // on a top face
        if (i % 13 == 0) to = from + Vec3(next(-5.0f, 5.0f), 0.0f, 0.0f);                 // level
        if (i % 17 == 0) from = Vec3(1.0f, 2.0f, 3.0f) + Vec3(next(-0.3f, 0.3f), 0.0f, 0.0f);  // inside
        if (i % 19 == 0) {  // along the floor box's top, grazing its edge
            from = Vec3(next(-5.0f, 5.0f), -2.7f, 3.0f);
            to = from + Vec3(0.0f, 0.0f, 6.0f);
        }
        if (i % 97 == 0) to = from;
        const btVector3 bf(from.x, from.y, from.z), bt(to.x, to.y, to.z);
        btCollisionWorld::ClosestRayResultCallback bullet(bf, bt);
        world->rayTest(bf, bt, bullet);
        RayHit ours;
        PhysicsObject* hit = World::RayTest(from, to, ours, QueryKinds::kAll, ~0u);
        if (!bullet.hasHit()) {
            EXPECT_EQ(hit, nullptr) << i;
            misses += hit == nullptr;
            continue;
        }
        // Bullet's cast now and then reports a ray that moves away from a
        // box as hitting it, at a point well off the box: those are misses.
        const Vec3 theirPoint = from + (to - from) * bullet.m_closestHitFraction;
        if (!hit && OutsideBox(bullet.m_collisionObject, theirPoint) > 0.05f) {
            ++falseHits;
            continue;
        }
        ASSERT_NE(hit, nullptr) << i << " Bullet hits at " << bullet.m_closestHitFraction;
        // Two boxes within Bullet's tolerance of the same point may come
        // in either order.
        if (hit != static_cast<PhysicsObject*>(bullet.m_collisionObject->getUserPointer())) {
            EXPECT_LT(ours.distance - bullet.m_closestHitFraction * (to - from).Length(), 0.02f) << i;
            continue;
        }
        ExpectSameRayHit(bullet.m_collisionObject, from, to, bullet.m_closestHitFraction, ours, i);
        ++hits;

        // Every body on the way, once, in the same order.
        struct AllHits : btCollisionWorld::RayResultCallback {
            btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override
            {
                found.push_back({r.m_collisionObject, r.m_hitFraction});
                return r.m_hitFraction;
            }
            std::vector<std::pair<const btCollisionObject*, btScalar>> found;
        } bulletAll;
        world->rayTest(bf, bt, bulletAll);
        std::erase_if(bulletAll.found, [&](const auto& h) {
            return OutsideBox(h.first, from + (to - from) * h.second) > 0.05f;
        });
        HitList all;
        World::RayTestAll(from, to, all, QueryKinds::kAll, ~0u);
        ASSERT_EQ(all.hits.size(), bulletAll.found.size()) << i;
        several += all.hits.size() > 1;
        for (size_t k = 0; k < all.hits.size(); ++k) {
            const btCollisionObject* body = bulletAll.found[k].first;
            ASSERT_EQ(all.hits[k].object, static_cast<PhysicsObject*>(body->getUserPointer())) << i;
            ExpectSameRayHit(body, from, to, bulletAll.found[k].second, all.hits[k], i);
        }
    }
    EXPECT_GT(hits, 400) << misses << " " << several << " " << falseHits;
    EXPECT_GT(misses, 1000);
    EXPECT_GT(several, 10);
    EXPECT_LT(falseHits, 20);
}

TEST_F(PhysicsQueryTest, SphereQueryByBoxesOrExactly)
{
    PhysicsObject* ball = World::CreateStaticSphere(nullptr, 1.0f, Vec3(0, 0, 0), 0);
    // The query sphere reaches the ball's bounding box, not the ball.
    const Vec3 corner(1.5f, 1.5f, 0.0f);
    FoundList byBoxes;
    World::QuerySphere(corner, byBoxes, 0.8f, QueryKinds::kAll, ~0u, false);
    ASSERT_EQ(byBoxes.found.size(), 1u);
    EXPECT_EQ(byBoxes.found[0], ball);
    FoundList exact;
    World::QuerySphere(corner, exact, 0.8f, QueryKinds::kAll, ~0u, true);
    EXPECT_TRUE(exact.found.empty());
    // Touching for real: reported once, though the contact has several points.
    PhysicsObject* crate = StaticBox(Vec3(3, 0, 0), Vec3(1, 1, 1));
    FoundList both;
    World::QuerySphere(Vec3(1.5f, 0, 0), both, 1.0f, QueryKinds::kAll, ~0u, true);
    ASSERT_EQ(both.found.size(), 2u);
    EXPECT_NE(both.found[0], both.found[1]);
    (void)crate;
}

TEST_F(PhysicsQueryTest, ABodyWithBroadphaseSlackIsFoundAsWithout)
{
    // Two kinematic boxes step alike 0.1 a move, 4 apart; one has room in
    // its broadphase leaf. The queries find each where it stands, by its
    // exact bounds, and the slack one's leaf is rebuilt far less often.
    const Vec3 half(0.3f, 0.5f, 0.3f);
    PhysicsObject* plain = DynamicBox(Vec3(0, 0, 0), half, 1);
    PhysicsObject* roomy = DynamicBox(Vec3(0, 0, 4), half, 1);
    ASSERT_TRUE(plain && roomy);
    plain->SetKinematic(true);
    roomy->SetKinematic(true);
    roomy->SetBroadphaseSlack(0.25f);
    auto* broadphase = static_cast<btDbvtBroadphase*>(PhysicsState().broadphase);
    int plainRebuilds = 0, roomyRebuilds = 0;
    for (int step = 1; step <= 30; ++step) {
        const float x = 0.1f * float(step);
        for (PhysicsObject* body : {plain, roomy}) {
            const int before = broadphase->m_updates_done;
            body->Teleport(At(x, 0, body == plain ? 0.0f : 4.0f));
            (body == plain ? plainRebuilds : roomyRebuilds) += broadphase->m_updates_done - before;
        }
        for (const float z : {0.0f, 4.0f}) {
            PhysicsObject* expected = z == 0.0f ? plain : roomy;
            // Just outside the box's bounds ahead and behind, then through it.
            for (const float dx : {-0.45f, 0.45f}) {
                FoundList near;
                World::QuerySphere(Vec3(x + dx, 0, z), near, 0.1f, QueryKinds::kAll, ~0u, false);
                EXPECT_TRUE(near.found.empty()) << "step " << step << " z " << z << " dx " << dx;
                RayHit miss;
                EXPECT_EQ(World::RayTest(Vec3(x + dx, 2, z), Vec3(x + dx, -2, z), miss, QueryKinds::kAll, ~0u),
                          nullptr);
            }
            FoundList on;
            World::QuerySphere(Vec3(x + 0.35f, 0, z), on, 0.1f, QueryKinds::kAll, ~0u, false);
            ASSERT_EQ(on.found.size(), 1u) << "step " << step << " z " << z;
            EXPECT_EQ(on.found[0], expected);
            RayHit hit;
            EXPECT_EQ(World::RayTest(Vec3(x, 2, z), Vec3(x, -2, z), hit, QueryKinds::kAll, ~0u), expected);
            EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
        }
    }
    EXPECT_GE(plainRebuilds, 25);
    EXPECT_LE(roomyRebuilds, 12);
}

TEST_F(PhysicsQueryTest, OrientedBoxQuery)
{
    PhysicsObject* post = StaticBox(Vec3(2.2f, 0, 0), Vec3(0.5f, 3, 0.5f));
    OrientedBox box;
    box.halfExtents = Vec3(2, 0.2f, 0.2f);
    FoundList along;
    World::QueryBox(along, QueryKinds::kAll, box, ~0u);
    ASSERT_EQ(along.found.size(), 1u);
    EXPECT_EQ(along.found[0], post);
    // Turned a quarter about y the long side points along z and misses.
    box.orientation = Quat::FromAxisAngle(Vec3(0, 1, 0), kPi / 2);
    FoundList turned;
    World::QueryBox(turned, QueryKinds::kAll, box, ~0u);
    EXPECT_TRUE(turned.found.empty());
}

class PhysicsFactoryTest : public PhysicsTest {};

// A box as its frame and half extents.
struct PlacedBox {
    btTransform frame;
    btVector3 half;
};

// Whether the segment p q meets the box (a slab test in the box's frame).
bool SegmentMeetsBox(const PlacedBox& box, const btVector3& p, const btVector3& q)
{
    const btVector3 from = box.frame.invXform(p);
    const btVector3 d = box.frame.invXform(q) - from;
    btScalar enter = 0, leave = 1;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(d[axis]) < 1e-9f) {
            if (std::fabs(from[axis]) > box.half[axis])
                return false;
            continue;
        }
        btScalar t0 = (-box.half[axis] - from[axis]) / d[axis];
        btScalar t1 = (box.half[axis] - from[axis]) / d[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    return enter <= leave;
}

// Two convex solids meet exactly when an edge of one meets the other.
bool EdgesMeet(const PlacedBox& a, const PlacedBox& b)
{
    for (int corner = 0; corner < 8; ++corner)
        for (int axis = 0; axis < 3; ++axis) {
            if (corner & (1 << axis))
                continue;
            btVector3 c((corner & 1) ? a.half.x() : -a.half.x(), (corner & 2) ? a.half.y() : -a.half.y(),
                        (corner & 4) ? a.half.z() : -a.half.z());
            btVector3 end = c;
            end[axis] = a.half[axis];
            if (SegmentMeetsBox(b, a.frame * c, a.frame * end))
                return true;
        }
    return false;
}

bool BoxesMeet(const PlacedBox& a, PlacedBox b, btScalar grow)
{
    b.half += btVector3(grow, grow, grow);
    return EdgesMeet(a, b) || EdgesMeet(b, a);
}

// A turn about a random axis that leans up.
Quat RandomTurn(CaseRandom& next)
{
    return Quat::FromAxisAngle(Vec3(next(-1.0f, 1.0f), next(0.1f, 1.0f), next(-1.0f, 1.0f)).GetNormalized(),
                               next(-3.0f, 3.0f));
}

// A box query's probe as Bullet's own contact test takes it.
struct BulletBoxProbe {
    explicit BulletBoxProbe(const OrientedBox& box)
        : shape(btVector3(box.halfExtents.x, box.halfExtents.y, box.halfExtents.z))
    {
        body.setCollisionShape(&shape);
        const Quat& q = box.orientation;
        body.setWorldTransform(
            btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(box.centre.x, box.centre.y, box.centre.z)));
    }
    btBoxShape shape;
    btCollisionObject body;
};

// What Bullet's contact test finds touching the probe (contacts at or
// under no distance), each once.
struct BulletTouches : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override
    {
        const btCollisionObject* other =
            a->getCollisionObject() == probe ? b->getCollisionObject() : a->getCollisionObject();
        if (point.getDistance() <= 0 && (found.empty() || found.back() != other))
            found.push_back(other);
        return 0;
    }
    const btCollisionObject* probe = nullptr;
    std::vector<const btCollisionObject*> found;
};

BulletTouches BulletContactTest(PhysicsDynamicsWorld* world, btCollisionObject& probe)
{
    BulletTouches touches;
    touches.probe = &probe;
    world->contactTest(&probe, touches);
    return touches;
}

// Box queries take an exact overlap test against boxes: what they find
// must be what the boxes' edges show (boxes within 0.001 of touching may
// go either way), and what Bullet's contact test finds but for a few
// corner overlaps of a centimetre or so that its closest-points algorithm
// misses: level and turned probes against level, turned and moving boxes
// and a thin box (under the shape's margin); a sphere and a capsule keep
// Bullet's own test.
TEST_F(PhysicsQueryTest, BoxQueriesMatchTheBoxesAndBulletsContactTest)
{
    AddComparisonBoxes(0.02f);
    ASSERT_NE(DynamicBox(Vec3(1.0f, 2.0f, 3.0f), Vec3(0.4f, 0.4f, 0.4f), 2), nullptr);
    PhysicsObject* ball = World::CreateStaticSphere(nullptr, 0.8f, Vec3(-1.0f, 1.0f, 4.0f), 0);
    PhysicsObject* capsule = World::CreateStaticCapsule(nullptr, 0.3f, 1.5f, At(4.0f, -1.0f, 4.0f), 0);
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(capsule, nullptr);
    PhysicsDynamicsWorld* world = PhysicsWorld::GetBulletWorld();
    CaseRandom next{99};
    int found = 0, empty = 0, several = 0, round = 0, bulletMisses = 0;
    for (int i = 0; i < 3000; ++i) {
        OrientedBox box;
        box.centre = Vec3(next(-5.0f, 7.0f), next(-3.5f, 3.0f), next(-1.0f, 7.0f));
        box.halfExtents = Vec3(next(0.05f, 2.0f), next(0.05f, 2.0f), next(0.05f, 2.0f));
        if (i % 3 != 0)
            box.orientation = RandomTurn(next);
        FoundList ours;
        World::QueryBox(ours, QueryKinds::kAll, box, ~0u);

        BulletBoxProbe probe(box);
        const BulletTouches bullet = BulletContactTest(world, probe.body);
        const btBoxShape& shape = probe.shape;

        const PlacedBox probeBox{probe.body.getWorldTransform(), shape.getHalfExtentsWithMargin()};
        for (int k = 0; k < world->getNumCollisionObjects(); ++k) {
            const btCollisionObject* body = world->getCollisionObjectArray()[k];
            PhysicsObject* object = static_cast<PhysicsObject*>(body->getUserPointer());
            const bool ourFind = std::find(ours.found.begin(), ours.found.end(), object) != ours.found.end();
            const bool bulletFind = std::find(bullet.found.begin(), bullet.found.end(), body) != bullet.found.end();
            if (object == ball || object == capsule) {
                EXPECT_EQ(ourFind, bulletFind) << i;
                continue;
            }
            const PlacedBox other{body->getWorldTransform(),
                                  static_cast<const btBoxShape*>(body->getCollisionShape())->getHalfExtentsWithMargin()};
            const bool surely = BoxesMeet(probeBox, other, -1e-3f);
            const bool maybe = BoxesMeet(probeBox, other, 1e-3f);
            if (surely != maybe) {
                ++round;
                continue;
            }
            EXPECT_EQ(ourFind, surely) << i;
            bulletMisses += bulletFind != surely;
        }
        found += !ours.found.empty();
        empty += ours.found.empty();
        several += ours.found.size() > 1;
    }
    EXPECT_GT(found, 800) << empty << " " << several << " " << round << " " << bulletMisses;
    EXPECT_GT(empty, 500);
    EXPECT_GT(several, 60);
    EXPECT_LT(bulletMisses, 30);
}

// Box queries against a landscape decide most triangles themselves; what
// they find must be what Bullet's contact test finds on the same field:
// level and turned boxes of all sizes (some under the box shape's margin)
// above, grazing, half sunk into and deep under slopes and ridges.
TEST_F(PhysicsQueryTest, BoxQueriesOnALandscapeMatchBulletsContactTest)
{
    std::vector<float> samples;
    PhysicsObject* land = TestLandscape(samples, At(3.0f, 0.5f, -2.0f));
    ASSERT_NE(land, nullptr);
    PhysicsDynamicsWorld* world = PhysicsWorld::GetBulletWorld();
    CaseRandom next{4242};
    int found = 0, missed = 0;
    for (int i = 0; i < 4000; ++i) {
        OrientedBox box;
        box.centre = Vec3(next(-2.0f, 8.0f), 0.0f, next(-7.0f, 3.0f));
        box.halfExtents = Vec3(next(0.02f, 1.5f), next(0.02f, 1.0f), next(0.02f, 1.5f));
        // Near the ground under the centre: mostly within a few centimetres.
        RayHit ground;
        if (!World::RayTest(box.centre + Vec3(0, 10, 0), box.centre - Vec3(0, 10, 0), ground, QueryKinds::kAll, ~0u))
            continue;
        const float off = i % 3 == 0 ? next(-2.0f, 2.0f) : next(-0.1f, 0.1f);
        box.centre.y = ground.point.y + box.halfExtents.y + off;
        if (i % 4 != 0)
            box.orientation = RandomTurn(next);
        FoundList ours;
        World::QueryBox(ours, QueryKinds::kAll, box, ~0u);
        BulletBoxProbe probe(box);
        const BulletTouches bullet = BulletContactTest(world, probe.body);
        const bool ourFind = std::find(ours.found.begin(), ours.found.end(), land) != ours.found.end();
        const bool bulletFind = std::find(bullet.found.begin(), bullet.found.end(), land->GetBody()) != bullet.found.end();
        EXPECT_EQ(ourFind, bulletFind) << i;
        EXPECT_LE(ours.found.size(), 1u) << i;
        found += ourFind;
        missed += !ourFind;
    }
    EXPECT_GT(found, 800);
    EXPECT_GT(missed, 600);
}

TEST_F(PhysicsFactoryTest, CylinderAxes)
{
    const struct {
        int axis;
        int shapeUp;
        Vec3 half;
    } cases[] = {{0, 0, Vec3(2, 0.5f, 0.5f)}, {1, 1, Vec3(0.5f, 2, 0.5f)},
                 {2, 2, Vec3(0.5f, 0.5f, 2)}, {7, 1, Vec3(0.5f, 2, 0.5f)}};
    for (const auto& c : cases) {
        PhysicsObject* post = World::CreateStaticCylinder(nullptr, 0.5f, 2.0f, Matrix44{}, c.axis, 0);
        ASSERT_NE(post, nullptr);
        const btCylinderShape* shape =
            static_cast<const btCylinderShape*>(post->GetBody()->getCollisionShape());
        EXPECT_EQ(shape->getUpAxis(), c.shapeUp) << c.axis;
        EXPECT_TRUE(Vec3::IsNear(ToVec3(shape->getHalfExtentsWithMargin()), c.half, 1e-5f)) << c.axis;
        World::RemoveObject(post);
    }
    World::DeletePendingObjects();
}

TEST_F(PhysicsFactoryTest, StaticSphereIgnoresTheCallersRotation)
{
    PhysicsObject* ball = World::CreateStaticSphere(nullptr, 0.5f, Vec3(1, 2, 3), 4);
    const btTransform& t = ball->GetBody()->getWorldTransform();
    EXPECT_EQ(ToVec3(t.getOrigin()), Vec3(1, 2, 3));
    EXPECT_EQ(t.getBasis(), btMatrix3x3::getIdentity());
    EXPECT_EQ(ball->GetCollisionGroup(), 4);
}

TEST_F(PhysicsFactoryTest, PlanesBoxesCoverTheirSolidSide)
{
    PhysicsObject* floor = World::CreatePlane(1.0f, 2.0f);
    PhysicsObject* ceiling = World::CreatePlane(-1.0f, -7.0f);
    btVector3 mn, mx;
    floor->GetBody()->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
    EXPECT_FLOAT_EQ(mx.y(), 2.0f);
    EXPECT_LT(mn.y(), -1e17f);
    ceiling->GetBody()->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
    EXPECT_FLOAT_EQ(mn.y(), 7.0f);
    EXPECT_GT(mx.y(), 1e17f);
    EXPECT_EQ(floor->GetCollisionGroup(), 0);
}

TEST_F(PhysicsFactoryTest, HeightfieldTakesOneMoreSampleEachWay)
{
    std::vector<float> samples(33 * 33, 0.0f);
    samples[33 * 33 - 1] = 3.0f;
    PhysicsObject* land =
        World::CreateHeightfield(32, 32, 2.0f, 1.0f, samples.data(), 4.0f, At(100, 0, 0));
    ASSERT_NE(land, nullptr);
    const auto* shape =
        static_cast<const btHeightfieldTerrainShape*>(land->GetBody()->getCollisionShape());
    btVector3 mn, mx;
    shape->getAabb(btTransform::getIdentity(), mn, mx);
    EXPECT_NEAR(mx.y(), 4.01f, 1e-4f);
    EXPECT_NEAR(mn.y(), -4.01f, 1e-4f);
    EXPECT_NEAR(mx.x(), 32.0f, 1e-4f);  // 32 cells of 2 across, centred
    EXPECT_NEAR(mx.z(), 16.0f, 1e-4f);
    btVector3 corner;
    shape->getVertex(32, 32, corner);
    EXPECT_FLOAT_EQ(corner.y(), 3.0f);  // the last of 33 x 33 samples
    EXPECT_EQ(land->GetCollisionGroup(), 1);
    EXPECT_FLOAT_EQ(land->GetBody()->getRestitution(), 0.1f);
}

TEST_F(PhysicsFactoryTest, PointJointPinsToTheWorld)
{
    PhysicsObject* lamp = World::CreateBox(At(0, 1, 0), At(3, 4, 5), Vec3(0.5f, 0.5f, 0.5f), 0, Params());
    PhysicsJoint* joint = World::CreatePointJoint(Vec3(0, 2, 0), Vec3(), lamp, nullptr);
    ASSERT_NE(joint, nullptr);
    ASSERT_NE(joint->constraint, nullptr);
    auto* p2p = static_cast<btPoint2PointConstraint*>(joint->constraint);
    EXPECT_EQ(&p2p->getRigidBodyB(), World::FixedBody());
    EXPECT_EQ(ToVec3(p2p->getPivotInA()), Vec3(0, 1, 0));  // in the body's own frame
    EXPECT_EQ(ToVec3(p2p->getPivotInB()), Vec3(3, 6, 5));  // where it is in the world
    EXPECT_EQ(joint->GetWorldPivot(), Vec3(3, 6, 5));
    EXPECT_EQ(joint->GetFrameA().GetTranslation(), Vec3(0, 2, 0));
    EXPECT_EQ(joint->GetObjectB(), nullptr);
    EXPECT_EQ(World::GetBulletWorld()->getNumConstraints(), 1);
    World::RemoveJoint(joint);
    EXPECT_EQ(World::GetBulletWorld()->getNumConstraints(), 0);
    World::DeletePendingObjects();

    LogCapture log;
    EXPECT_EQ(World::CreatePointJoint(Vec3(), Vec3(), nullptr, nullptr), nullptr);
    EXPECT_EQ(World::CreateConeTwistJoint(Matrix44{}, nullptr, nullptr, Matrix44{}, 1, 1, 1, 1, 1, 1),
              nullptr);
    EXPECT_EQ(log.Errors().size(), 2u);
}

TEST_F(PhysicsFactoryTest, ConeTwistSpansInTheirOrder)
{
    PhysicsObject* a = DynamicBox(Vec3(0, 0, 0), Vec3(0.5f, 0.5f, 0.5f));
    PhysicsObject* b = DynamicBox(Vec3(0, 2, 0), Vec3(0.5f, 0.5f, 0.5f));
    PhysicsJoint* joint =
        World::CreateConeTwistJoint(At(0, 1, 0), a, b, At(0, -1, 0), 0.5f, 0.3f, 0.2f, 0.9f, 0.3f, 1.0f);
    ASSERT_NE(joint, nullptr);
    auto* cone = static_cast<btConeTwistConstraint*>(joint->constraint);
    EXPECT_FLOAT_EQ(cone->getSwingSpan1(), 0.2f);
    EXPECT_FLOAT_EQ(cone->getSwingSpan2(), 0.3f);
    EXPECT_FLOAT_EQ(cone->getTwistSpan(), 0.5f);
    EXPECT_EQ(joint->GetObjectB(), b);
    EXPECT_EQ(joint->GetWorldPivot(), Vec3(0, 1, 0));
    EXPECT_EQ(joint->GetFrameB().GetTranslation(), Vec3(0, -1, 0));
    World::RemoveJoint(joint);
}

}  // namespace
}  // namespace vk2::test
