/*
 * Checks the path a pair of bodies takes through the physics world: broadphase pairing and its
 * filter, the collision algorithm picked for the shapes, the manifolds it fills, and the solver
 * that turns contacts into impulses. Bodies come from PhysicsWorld or the fixture's helpers; a
 * test then runs a bare collision pass or whole steps and reads the outcome from Bullet's own pair
 * cache and manifolds. The world and its debug drawer are shared through static calls, so the
 * tests that build several scenes remove their bodies and delete the pending objects between them.
 * Heightfield tests lean on simple geometry, so that expected normals and depths follow from a few
 * numbers.
 */
#include <cmath>
#include <algorithm>
#include <vector>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/ConstraintSolver/btContactSolverInfo.h>

#include "physics/contact_weight.h"
#include "physics/heightfield_collision.h"
#include "physics/physics_dispatch.h"
#include "physics_test_support.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

using World = PhysicsWorld;

class PhysicsDispatchTest : public PhysicsTest {
protected:
    // True when the broadphase holds the two bodies as a pair, which needs only overlapping bounds
    // and a filter that agrees, not a contact. It runs a collision pass first so that the cache
    // reflects where the bodies stand now.
    bool Paired(PhysicsObject* a, PhysicsObject* b)
    {
        World::GetBulletWorld()->performDiscreteCollisionDetection();
        btOverlappingPairCache* pairs =
            World::GetBulletWorld()->getBroadphase()->getOverlappingPairCache();
        return pairs->findPair(a->GetBody()->getBroadphaseHandle(),
                               b->GetBody()->getBroadphaseHandle()) != nullptr;
    }
    // Every contact point of the pair after one collision pass.
    std::vector<btManifoldPoint> Points(PhysicsObject* a, PhysicsObject* b)
    {
        World::GetBulletWorld()->performDiscreteCollisionDetection();
        // Points are copied out, so a caller may keep them while later passes refresh or drop the
        // manifold's own.
        std::vector<btManifoldPoint> points;
        btDispatcher* dispatcher = World::GetBulletWorld()->getDispatcher();
        for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
            btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
            // Bullet may store a pair's bodies in either order, so both are accepted; a manifold
            // of other bodies fails `ours` and the loop below adds nothing for it.
            const bool ours = (m->getBody0() == a->GetBody() && m->getBody1() == b->GetBody()) ||
                              (m->getBody0() == b->GetBody() && m->getBody1() == a->GetBody());
            for (int p = 0; ours && p < m->getNumContacts(); ++p)
                points.push_back(m->getContactPoint(p));
        }
        return points;
    }
    std::vector<float> FlatSamples(int cells)
    {
        // A field of n cells a side has n + 1 samples a side: 4 cells need 5 x 5 = 25 zeros.
        // Callers keep the vector in a local because the field is built over its data pointer.
        return std::vector<float>(size_t(cells + 1) * (cells + 1), 0.0f);
    }
};

TEST_F(PhysicsDispatchTest, FloorPlanePairsOnlyWithBodiesThatReachIt)
{
    PhysicsObject* floor = World::CreatePlane(1.0f, 0.0f);
    // The box's bottom is at 0.5 - 0.5 = 0, level with the floor; the lifted one's is at 1.5 - 0.5
    // = 1, clear of it.
    PhysicsObject* resting = DynamicBox(Vec3(0, 0.5f, 0), Vec3(0.5f, 0.5f, 0.5f));
    PhysicsObject* lifted = DynamicBox(Vec3(5, 1.5f, 0), Vec3(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(Paired(floor, resting));
    EXPECT_FALSE(Paired(floor, lifted));
}

TEST_F(PhysicsDispatchTest, PairFilterOnGroupsMasksAndFlags)
{
    struct Case {
        uint32_t groupA, maskA, groupB, maskB;
        bool paired;
    };
    // Both sides must agree: each body's group has to share a bit with the other's mask. In the
    // second case A accepts B (2 & 2) but B refuses A (1 & 2 = 0); in the fourth A's empty mask
    // refuses although B would accept.
    const Case cases[] = {{1, 2, 2, 1, true}, {1, 2, 2, 2, false}, {4, 4, 4, 4, true}, {4, 0, 4, 4, false}};
    PhysicsObject* a = DynamicBox(Vec3(0, 0, 0), Vec3(0.5f, 0.5f, 0.5f));
    PhysicsObject* b = DynamicBox(Vec3(0.5f, 0, 0), Vec3(0.5f, 0.5f, 0.5f));
    const PhysicsPairFilter filter;
    // These proxies are held across the SetGroupAndMask calls below. A call that re-adds a body
    // replaces its proxy, and the handle has to be fetched again from then on.
    btBroadphaseProxy* pa = a->GetBody()->getBroadphaseHandle();
    btBroadphaseProxy* pb = b->GetBody()->getBroadphaseHandle();
    for (const Case& c : cases) {
        a->SetGroupAndMask(c.groupA, c.maskA);
        b->SetGroupAndMask(c.groupB, c.maskB);
        EXPECT_EQ(filter.needBroadphaseCollision(pa, pb), c.paired) << c.groupA << c.maskA;
        // The answer must not depend on which proxy comes first, as the broadphase may hand them
        // over in either order.
        EXPECT_EQ(filter.needBroadphaseCollision(pb, pa), c.paired);
    }
    // Two static bodies never pair; a static one and a body that ignores
    // static bodies neither.
    PhysicsObject* s1 = StaticBox(Vec3(0, 0, 0), Vec3(1, 1, 1));
    PhysicsObject* s2 = StaticBox(Vec3(0, 0, 0), Vec3(1, 1, 1));
    // The last case left `a` with an empty mask, which would refuse everything; opening it leaves
    // the flags as the deciding factor.
    a->SetGroupAndMask(1, ~0u);
    EXPECT_FALSE(filter.needBroadphaseCollision(s1->GetBody()->getBroadphaseHandle(),
                                                s2->GetBody()->getBroadphaseHandle()));
    // The control for the next check: the static box and `a` do pair until the flag is set.
    EXPECT_TRUE(filter.needBroadphaseCollision(s1->GetBody()->getBroadphaseHandle(), pa));
    a->AddFlags(ObjectFlags::kIgnoreStatic);
    EXPECT_FALSE(filter.needBroadphaseCollision(s1->GetBody()->getBroadphaseHandle(), pa));
    // `b` still has mask 4 from the table, which would refuse group 1 of `a`.
    b->SetGroupAndMask(1, ~0u);
    b->SetKinematic(true);  // re-adds the body: a new proxy
    // `a` still carries kIgnoreStatic here, so this also shows that the flag does not cover
    // kinematic bodies.
    EXPECT_TRUE(filter.needBroadphaseCollision(pa, b->GetBody()->getBroadphaseHandle()));
    a->SetIgnoreKinematic();  // re-adds the body: a new proxy
    EXPECT_FALSE(filter.needBroadphaseCollision(a->GetBody()->getBroadphaseHandle(),
                                                b->GetBody()->getBroadphaseHandle()));
}

TEST_F(PhysicsDispatchTest, SleepingBodiesNeverReachTheNearCallback)
{
    PhysicsObject* a = DynamicBox(Vec3(0, 0, 0), Vec3(0.5f, 0.5f, 0.5f));
    // Centres 0.9 apart with half extents of 0.5 each overlap by 0.1, so sleep alone can explain a
    // lack of contacts.
    PhysicsObject* b = DynamicBox(Vec3(0.9f, 0, 0), Vec3(0.5f, 0.5f, 0.5f));
    a->GetBody()->setActivationState(ISLAND_SLEEPING);
    b->GetBody()->setActivationState(ISLAND_SLEEPING);
    EXPECT_TRUE(Points(a, b).empty());
    // Not just an empty manifold but none at all: no algorithm was run for the sleeping pair.
    EXPECT_EQ(World::GetBulletWorld()->getDispatcher()->getNumManifolds(), 0);
    // Waking one of the two is enough for the pair to be handled again.
    b->WakeUp();
    EXPECT_FALSE(Points(a, b).empty());
}

TEST_F(PhysicsDispatchTest, DebugColoursArePackedFromWholeComponents)
{
    // The layout is alpha, red, green, blue from the top byte down, with alpha full. Components
    // count from 0 to 255 rather than 0 to 1, so a red of 1 packs to 0x01 and 128 to 0x80.
    EXPECT_EQ(PackDebugColor(btVector3(255, 0, 0)), 0xFFFF0000u);
    EXPECT_EQ(PackDebugColor(btVector3(1, 0, 0)), 0xFF010000u);
    EXPECT_EQ(PackDebugColor(btVector3(0, 128, 255)), 0xFF0080FFu);

    // Outside steps the drawer writes to buffer 0: a contact is a red point
    // and a green 0.2 line along the normal.
    PhysicsDebugDrawer& drawer = GetPhysicsDebugDrawer();
    ASSERT_EQ(drawer.BufferIndex(), 0);
    // Empties the buffer first, since the counts below are exact.
    World::DebugLists()->ClearBuffer(0);
    // The colour (9, 9, 9) and the distance -0.1 are decoys: the point must come out red, and the
    // line must end at y = 2 + 0.2 = 2.2 whatever the depth.
    drawer.drawContactPoint(btVector3(1, 2, 3), btVector3(0, 1, 0), -0.1f, 3, btVector3(9, 9, 9));
    drawer.drawLine(btVector3(0, 0, 0), btVector3(1, 0, 0), btVector3(0, 0, 255));
    const DebugPrimitiveLists* lists = World::DebugLists();
    ASSERT_EQ(lists->contacts[0].Count(), 1);
    const DebugContact& c = lists->contacts[0][0];
    EXPECT_EQ(c.point, Vec3(1, 2, 3));
    EXPECT_EQ(c.pointColor, 0xFFFF0000u);
    EXPECT_TRUE(Vec3::IsNear(c.to, Vec3(1, 2.2f, 3), 1e-6f));
    EXPECT_EQ(c.lineColor, 0xFF00FF00u);
    ASSERT_EQ(lists->lines[0].Count(), 1);
    EXPECT_EQ(lists->lines[0][0].color, 0xFF0000FFu);

    LogCapture log;
    drawer.reportErrorWarning("bad pair");
    EXPECT_EQ(log.Count(LogLevel::ERROR, "[PHYSICS ERROR] : bad pair"), 1);
}

TEST_F(PhysicsDispatchTest, CompoundBoxReachesDownToItsExtraBox)
{
    // A Bullet compound does not own its children, so a child on the stack works as long as it
    // outlives the compound's use.
    PhysicsCompoundShape compound;
    btBoxShape child(btVector3(1, 0.5f, 2));
    compound.addChildShape(btTransform::getIdentity(), &child);
    compound.m_extraMin.setValue(-1, -1.3f, -1);
    compound.m_extraMax.setValue(1, 0, 1);
    // The extra box was written straight into the fields, so the cached bounds have to be rebuilt
    // before getAabb is asked.
    compound.recalculateLocalAabb();
    btVector3 mn, mx;
    compound.getAabb(btTransform::getIdentity(), mn, mx);
    // The result is the union of both boxes: the extra one gives the bottom at -1.3, the child the
    // top at 0.5 and the z reach of 2.
    EXPECT_NEAR(mn.y(), -1.3f, 1e-4f);
    EXPECT_NEAR(mx.y(), 0.5f, 1e-4f);
    EXPECT_NEAR(mx.z(), 2.0f, 1e-4f);
}

TEST_F(PhysicsDispatchTest, CompoundPairsKeepAManifoldOfTheirOwn)
{
    PhysicsObject* floor = StaticBox(Vec3(0, -1, 0), Vec3(5, 1, 5));
    PhysicsCompoundShape* shape = new PhysicsCompoundShape();
    shape->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(-1, 0, 0)),
                         new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)));
    shape->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(1, 0, 0)),
                         new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)));
    // At height 0.49 the two child boxes reach down to -0.01, just into the floor whose top is at
    // 0, so both touch it.
    PhysicsMotionState* ms = new PhysicsMotionState(btTransform::getIdentity(),
                                                    btTransform(btQuaternion::getIdentity(), btVector3(0, 0.49f, 0)));
    btRigidBody* body = CreateRigidBody(ms, nullptr, shape, 1.0f);
    PhysicsObject* pair = PhysicsObject::Create(0, body);
    ASSERT_NE(pair, nullptr);

    btDispatcher* dispatcher = World::GetBulletWorld()->getDispatcher();
    // The pair has an algorithm to look at only after a pass has dispatched it.
    World::GetBulletWorld()->performDiscreteCollisionDetection();
    btBroadphasePair* found = World::GetBulletWorld()->getBroadphase()->getOverlappingPairCache()->findPair(
        floor->GetBody()->getBroadphaseHandle(), body->getBroadphaseHandle());
    ASSERT_NE(found, nullptr);
    // The cast proves that the dispatcher picked the project's compound algorithm and not Bullet's
    // stock one.
    auto* algorithm = dynamic_cast<PhysicsCompoundAlgorithm*>(found->m_algorithm);
    ASSERT_NE(algorithm, nullptr);
    ASSERT_NE(algorithm->OwnManifold(), nullptr);
    // The contacts sit in the children's manifolds; the algorithm's own one exists but stays empty
    // here.
    EXPECT_EQ(algorithm->OwnManifold()->getNumContacts(), 0);
    // One manifold per child, plus the algorithm's own.
    EXPECT_EQ(dispatcher->getNumManifolds(), 3);

    // Two manifolds of one pair give one record.
    RecordCapture capture;
    // Installed before the events are dispatched, or the record would go by unseen.
    capture.Install();
    World::FetchResult();
    World::DispatchContactEvents();
    EXPECT_EQ(capture.contacts.size(), 1u);

    World::RemoveObject(pair);
    // Removing the body must also release the children's manifolds and the algorithm's own; a
    // leaked one would show in this count.
    EXPECT_EQ(dispatcher->getNumManifolds(), 0);
}

TEST_F(PhysicsDispatchTest, HeightfieldContactsUseFaceNormalsOnly)
{
    std::vector<float> samples = FlatSamples(4);
    PhysicsObject* land = World::CreateHeightfield(4, 4, 1.0f, 1.0f, samples.data(), 1.0f, Matrix44{});
    // A box sunk slightly, turned so that it spans a cell's diagonal.
    Matrix44 turned = Matrix44::FromQuat(Quat::FromAxisAngle(Vec3(0, 1, 0), kPi / 4));
    // The field is centred on the origin, so (0.5, 0.5) is the middle of the cell from 0 to 1. The
    // bottom lies at 0.45 - 0.5 = -0.05, a little under the ground.
    turned.SetTranslation(Vec3(0.5f, 0.45f, 0.5f));
    PhysicsObject* box = World::CreateBox(Matrix44{}, turned, Vec3(0.5f, 0.5f, 0.5f), 0, Params());
    std::vector<btManifoldPoint> points;
    // The manifold persists between passes and can gather points over several of them, so only the
    // last pass's points are judged.
    for (int pass = 0; pass < 4; ++pass)
        points = Points(box, land);
    ASSERT_GE(points.size(), 2u);
    for (const btManifoldPoint& p : points) {
        EXPECT_NEAR(p.m_normalWorldOnB.x(), 0.0f, 1e-5f);
        EXPECT_NEAR(p.m_normalWorldOnB.y(), 1.0f, 1e-5f);
        EXPECT_NEAR(p.m_normalWorldOnB.z(), 0.0f, 1e-5f);
        EXPECT_LT(p.getDistance(), 0.0f);
    }
    // Both triangles of the cell contribute.
    bool triangles[2] = {false, false};
    for (const btManifoldPoint& p : points) {
        const int index = p.m_index1 >= 0 ? p.m_index1 : p.m_index0;
        // The side that holds the triangle has part and index numbers of 0 or more and the box's
        // side has -1, so this finds the triangle's part whichever body came first. Its low bit
        // tells the cell's two triangles apart.
        const int part = p.m_partId1 >= 0 ? p.m_partId1 : p.m_partId0;
        (void)index;
        triangles[part & 1] = true;
    }
    EXPECT_TRUE(triangles[0] && triangles[1]);
}

TEST_F(PhysicsDispatchTest, SphereOnASlopeKeepsTheFaceNormalAcrossEdges)
{
    // A plane of slope 0.5 along x, split into coplanar triangles: every
    // edge between them lies in the face, so no contact may take a normal
    // that leans towards an edge (that would kick a rolling ball upward).
    const int cells = 4;
    const float slope = 0.5f;
    // Heights run from 0.5 x (0 - 2) = -1 to 0.5 x (4 - 2) = 1, within the limit of 1.5 passed to
    // CreateHeightfield, and the surface passes through y = 0 at x = 0.
    std::vector<float> samples(size_t(cells + 1) * (cells + 1));
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            samples[size_t(z) * (cells + 1) + x] = slope * float(x - cells / 2);
    PhysicsObject* land =
        World::CreateHeightfield(cells, cells, 1.0f, 1.0f, samples.data(), 1.5f, Matrix44{});
    ASSERT_NE(land, nullptr);
    // A surface y = 0.5 x has the upward normal (-0.5, 1, 0), about (-0.447, 0.894, 0) once
    // normalized.
    const Vec3 face = Vec3(-slope, 1.0f, 0.0f).GetNormalized();
    // Points on the surface just beside a cell edge or a cell diagonal.
    const struct {
        float x, z;
    } spots[] = {{0.05f, 0.5f},  {-0.05f, 0.5f}, {0.5f, 0.05f},  {0.5f, -0.05f},
                 {0.55f, 0.45f}, {0.45f, 0.55f}, {0.55f, 0.55f}, {0.45f, 0.45f}};
    for (const auto& spot : spots) {
        const Vec3 onSurface(spot.x, slope * spot.x, spot.z);
        // With radius 1 and its centre 0.8 from the surface along the normal, the ball is sunk by
        // 0.2 at each spot and has to give a contact.
        PhysicsObject* ball =
            World::CreateSphere(Matrix44{}, onSurface + face * 0.8f, 1.0f, 0, Params());
        const std::vector<btManifoldPoint> points = Points(ball, land);
        EXPECT_FALSE(points.empty()) << spot.x << ", " << spot.z;
        for (const btManifoldPoint& p : points)
            EXPECT_TRUE(Vec3::IsNear(ToVec3(p.m_normalWorldOnB), face, 1e-4f))
                << spot.x << ", " << spot.z << ": " << p.m_normalWorldOnB.x() << " "
                << p.m_normalWorldOnB.y() << " " << p.m_normalWorldOnB.z();
        // Each spot starts with just the field in the world, so no earlier ball can touch the
        // next.
        World::RemoveObject(ball);
        World::DeletePendingObjects();
    }
}

TEST_F(PhysicsDispatchTest, SunkSphereDepthMeasuresTheBodyAtTheWitness)
{
    std::vector<float> samples = FlatSamples(4);
    PhysicsObject* land = World::CreateHeightfield(4, 4, 1.0f, 1.0f, samples.data(), 1.0f, Matrix44{});
    // The centre above the middle of a triangle, 0.2 into the ground.
    PhysicsObject* ball = World::CreateSphere(Matrix44{}, Vec3(0.3f, 0.8f, 0.6f), 1.0f, 0, Params());
    const std::vector<btManifoldPoint> points = Points(ball, land);
    ASSERT_FALSE(points.empty());
    // Several points may exist; the deepest has the smallest distance, as penetration is negative.
    const btManifoldPoint* deepest = &points[0];
    for (const btManifoldPoint& p : points) {
        EXPECT_NEAR(p.m_normalWorldOnB.y(), 1.0f, 1e-5f);
        if (p.getDistance() < deepest->getDistance())
            deepest = &p;
    }
    // The ball's lowest point is 1 - 0.8 = 0.2 under the surface, yet the expected distance is
    // -0.1, half of that. The point on the field lies on the surface straight below the centre.
    EXPECT_NEAR(deepest->getDistance(), -0.1f, 1e-3f);
    EXPECT_TRUE(Vec3::IsNear(ToVec3(deepest->getPositionWorldOnB()), Vec3(0.3f, 0, 0.6f), 1e-3f));

    // The swapped algorithm (heightfield first) gives the same contact.
    btCollisionObject* fieldBody = land->GetBody();
    btCollisionObject* ballBody = ball->GetBody();
    // A wrapper without a parent and with -1 for part and index stands for a whole body rather
    // than a child shape or triangle.
    btCollisionObjectWrapper fieldWrap(nullptr, fieldBody->getCollisionShape(), fieldBody,
                                       fieldBody->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper ballWrap(nullptr, ballBody->getCollisionShape(), ballBody,
                                      ballBody->getWorldTransform(), -1, -1);
    btDispatcher* dispatcher = World::GetBulletWorld()->getDispatcher();
    // No shared manifold is passed in, so the algorithm has to supply its own, which is fetched
    // from it below.
    btCollisionAlgorithm* swapped =
        dispatcher->findAlgorithm(&fieldWrap, &ballWrap, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    auto* ours = dynamic_cast<btConvexHeightfieldCollisionAlgorithm*>(swapped);
    ASSERT_NE(ours, nullptr);
    EXPECT_TRUE(ours->IsSwapped());
    // The result names the bodies in the order the algorithm was created with, field first.
    PhysicsManifoldResult result(&fieldWrap, &ballWrap);
    ours->processCollision(&fieldWrap, &ballWrap, World::GetBulletWorld()->getDispatchInfo(), &result);
    btManifoldArray manifolds;
    ours->getAllContactManifolds(manifolds);
    ASSERT_EQ(manifolds.size(), 1);
    ASSERT_GE(manifolds[0]->getNumContacts(), 1);
    float deepestSwapped = 0.0f;
    for (int i = 0; i < manifolds[0]->getNumContacts(); ++i) {
        const btManifoldPoint& p = manifolds[0]->getContactPoint(i);
        EXPECT_NEAR(p.m_normalWorldOnB.y(), 1.0f, 1e-5f);
        deepestSwapped = std::min(deepestSwapped, float(p.getDistance()));
    }
    EXPECT_NEAR(deepestSwapped, -0.1f, 1e-3f);
    // Although the field was passed first, the manifold keeps the ball as body 0. That is why the
    // normal on B still points up, out of the ground.
    EXPECT_EQ(manifolds[0]->getBody0(), ballBody);
    // The algorithm lives in the dispatcher's memory: its destructor runs first, then the
    // dispatcher takes the block back. A plain delete would be wrong here.
    swapped->~btCollisionAlgorithm();
    dispatcher->freeCollisionAlgorithm(swapped);
}

TEST_F(PhysicsDispatchTest, BodyCloseToButClearOfTheGroundGetsNoContact)
{
    std::vector<float> samples = FlatSamples(4);
    PhysicsObject* land = World::CreateHeightfield(4, 4, 1.0f, 1.0f, samples.data(), 1.0f, Matrix44{});
    // The ball's bottom is 1.01 - 1 = 0.01 above the ground. Even a point with a small positive
    // distance would fail the test.
    PhysicsObject* ball = World::CreateSphere(Matrix44{}, Vec3(0.3f, 1.01f, 0.6f), 1.0f, 0, Params());
    EXPECT_TRUE(Points(ball, land).empty());
}

TEST_F(PhysicsDispatchTest, WireframeDebugViewDrawsTheTrianglesUnderTheBody)
{
    std::vector<float> samples = FlatSamples(4);
    PhysicsObject* land = World::CreateHeightfield(4, 4, 1.0f, 1.0f, samples.data(), 1.0f, Matrix44{});
    PhysicsObject* ball = World::CreateSphere(Matrix44{}, Vec3(0.5f, 0.25f, 0.5f), 0.3f, 0, Params());
    // The drawer is shared, so the mode is on for just this one step and reset before anything is
    // checked.
    GetPhysicsDebugDrawer().setDebugMode(btIDebugDraw::DBG_DrawWireframe);
    World::Step(World::kSubStep);
    GetPhysicsDebugDrawer().setDebugMode(0);
    // Lines drawn during this step are read from buffer 2, unlike those drawn outside steps.
    const PhysicsArray<DebugLine>& lines = World::DebugLists()->lines[2];
    int yellow = 0;
    for (const DebugLine& line : lines)
        yellow += line.color == 0xFFFFFF00u;
    // Two triangles of three edges each make 6 lines; triangles of neighbouring cells may add
    // more.
    EXPECT_GE(yellow, 6);  // both triangles of the cell under the ball
    (void)land;
    (void)ball;
}

// The solver takes a weighted contact at its weight's strength.
TEST_F(PhysicsDispatchTest, WeightedContactsAreSofterAndFrictionless)
{
    // Solves one hand-made contact of the given weight and returns its normal impulse. Each call
    // builds and clears its own bodies and manifold, so no impulse cached by one run can
    // warm-start the next.
    auto impulse = [&](float weight, float* friction) {
        PhysicsObject* ground = StaticBox(Vec3(0, -1, 0), Vec3(5, 1, 5));
        PhysicsObject* box = DynamicBox(Vec3(0, 0.5f, 0), Vec3(0.5f, 0.5f, 0.5f));
        // The box moves into the ground at 2 per second; without that approach there would be no
        // impulse to compare.
        box->SetLinearVelocity(Vec3(0, -2, 0));
        btRigidBody* a = box->GetBody();
        btRigidBody* b = ground->GetBody();
        btDispatcher* dispatcher = World::GetBulletWorld()->getDispatcher();
        btPersistentManifold* m = dispatcher->getNewManifold(a, b);
        btCollisionObjectWrapper wa(nullptr, a->getCollisionShape(), a, a->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper wb(nullptr, b->getCollisionShape(), b, b->getWorldTransform(), -1, -1);
        PhysicsManifoldResult result(&wa, &wb);
        result.setPersistentManifold(m);
        // Weight 1 goes through the overload without a weight, so the reference is an ordinary
        // contact, which must still read back as weight 1 further down.
        if (weight == 1.0f)
            result.addContactPoint(btVector3(0, 1, 0), btVector3(0, 0, 0), 0.0f);
        else
            result.addContactPoint(btVector3(0, 1, 0), btVector3(0, 0, 0), 0.0f, weight);
        // Refused like Bullet's: deeper than the breaking threshold.
        result.addContactPoint(btVector3(0, 1, 0), btVector3(2, 0, 0), 1.0f, weight);
        EXPECT_EQ(m->getNumContacts(), 1);
        *friction = m->getContactPoint(0).m_combinedFriction;

        PhysicsConstraintSolver solver;
        btContactSolverInfo info;
        // A single iteration, so that the impulse read is that of one pass and not what later ones
        // build on top.
        info.m_numIterations = 1;
        info.m_splitImpulse = false;
        info.m_timeStep = World::kSubStep;
        btCollisionObject* bodies[2] = {a, b};
        btPersistentManifold* manifolds[1] = {m};
        solver.solveGroup(bodies, 2, manifolds, 1, nullptr, 0, info, nullptr, dispatcher);
        // Read before releaseManifold, which gives the contact points back to the dispatcher.
        const float applied = m->getContactPoint(0).getAppliedImpulse();
        EXPECT_FLOAT_EQ(GetContactWeight(m->getContactPoint(0)), weight);
        dispatcher->releaseManifold(m);
        World::RemoveObject(box);
        World::RemoveObject(ground);
        World::DeletePendingObjects();
        return applied;
    };
    // Both start at values the checks below reject, so a friction that was not written cannot
    // pass.
    float fullFriction = 0;
    float weightedFriction = 1;
    const float full = impulse(1.0f, &fullFriction);
    const float weighted = impulse(0.6f, &weightedFriction);
    // Guards the division in the next check and makes sure the plain contact pushed at all.
    ASSERT_GT(full, 0.0f);
    EXPECT_NEAR(weighted / full, 0.6f, 1e-4f);
    EXPECT_FLOAT_EQ(fullFriction, 0.25f);  // 0.5 x 0.5
    EXPECT_EQ(weightedFriction, 0.0f);
}


// Drops a sphere of radius 0.5 from rest onto the ground; its centre's
// height above the surface after 5 s, and whether it has come to rest.
struct RestResult {
    // The centre above the surface, so close to the radius of 0.5 for a ball at rest.
    float height;
    float speed;
};

RestResult DropSphere(const Vec3& from, float surface, float damping)
{
    PhysicsBodyParams params;
    params.mass = 1.0f;
    params.linearDamping = damping;
    params.angularDamping = damping;
    PhysicsObject* ball = PhysicsWorld::CreateSphere(Matrix44{}, from, 0.5f, 0, params);
    // Keeps the ball from being put to sleep, so a low speed at the end is the contact's doing and
    // not that of deactivation.
    ball->GetBody()->setActivationState(DISABLE_DEACTIVATION);
    // 5 x 64 = 320 steps of 1/64 s make the 5 s.
    for (int k = 0; k < 5 * 64; ++k)
        PhysicsWorld::Step(1.0f / 64.0f);
    const btRigidBody* body = ball->GetBody();
    // Taken by value before the ball is removed, as the body goes with it.
    const RestResult result{body->getWorldTransform().getOrigin().y() - surface,
                            body->getLinearVelocity().length()};
    PhysicsWorld::RemoveObject(ball);
    PhysicsWorld::DeletePendingObjects();
    return result;
}

TEST_F(PhysicsDispatchTest, SphereComesToRestOnAFlatHeightfieldAsOnABox)
{
    // For each damping and height, one drop on a box sets the reference and 25 drops on a flat
    // field at the same height are held to it.
    for (float damping : {0.0f, 0.1f}) {
        for (int h = 1; h <= 5; ++h) {
            const float surface = static_cast<float>(h);
            // With a half height of 0.5 and its centre 0.5 under `surface`, the box's top lies
            // exactly at `surface`.
            PhysicsObject* box = World::CreateStaticBox(nullptr, Vec3(4, 0.5f, 4),
                                                        At(0, surface - 0.5f, 0), 0);
            const RestResult onBox = DropSphere(Vec3(0.3f, surface + 0.8f, 0.6f), surface, damping);
            // The box has to go before the field is made, or the balls could rest on it instead.
            World::RemoveObject(box);
            World::DeletePendingObjects();
            // A reference that is still moving would make the comparison below meaningless.
            ASSERT_LT(onBox.speed, 0.01f);

            std::vector<float> samples(5 * 5, surface);
            PhysicsObject* land =
                World::CreateHeightfield(4, 4, 1.0f, 1.0f, samples.data(), surface, Matrix44{});
            int resting = 0;
            for (int i = 0; i < 5; ++i) {
                for (int j = 0; j < 5; ++j) {
                    // Offsets 0.1, 0.3, 0.5, 0.7 and 0.9 both ways cover one cell, including spots
                    // on its diagonals. The ball starts with a gap of 0.8 - 0.5 = 0.3.
                    const Vec3 from(0.1f + 0.2f * i, surface + 0.8f, 0.1f + 0.2f * j);
                    const RestResult r = DropSphere(from, surface, damping);
                    // At rest means slow and within 2 % of the height on the box, about 0.01 for a
                    // centre near 0.5.
                    const bool still = r.speed < 0.01f &&
                                       std::fabs(r.height - onBox.height) <= 0.02f * onBox.height;
                    resting += still ? 1 : 0;
                    EXPECT_TRUE(still) << "damping " << damping << ", height " << h << ", at "
                                       << from.x << ", " << from.z << ": speed " << r.speed
                                       << ", centre " << r.height << " (on a box "
                                       << onBox.height << ")";
                }
            }
            // Sums up how many of the 25 spots passed, next to the single failures reported above.
            EXPECT_EQ(resting, 25) << "damping " << damping << ", height " << h;
            World::RemoveObject(land);
            World::DeletePendingObjects();
        }
    }
}

}  // namespace
}  // namespace vk2::test
