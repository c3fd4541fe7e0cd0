/*
 * Checks the calls game code makes on a single physics object: teleports, velocities, forces and
 * torques, kinematic moves, collision groups and deactivation. Each test makes bodies in the
 * shared world, calls the object, and compares what it reports with the state of the Bullet body
 * underneath. Many effects show at once in the velocities, so a world step is run just where a
 * kinematic body has to pick up its new place. Rejected input is followed through the log as well
 * as through the unchanged body.
 */
#include <cmath>
#include <functional>
#include <limits>

#include "physics_test_support.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

using World = PhysicsWorld;

class PhysicsObjectTest : public PhysicsTest {};

TEST_F(PhysicsObjectTest, NonFiniteArgumentsAreLoggedAndNotApplied)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Matrix44 bad = At(1, 2, 3);
    // The translation stays finite and one rotation element is NaN, so a test of the position
    // alone would let this matrix through.
    bad.m[0][1] = nan;
    PhysicsObject* box = DynamicBox(Vec3(0, 5, 0), Vec3(1, 1, 1));
    // Keeps gravity from adding to the box's motion, as the checks want velocities of exactly
    // zero.
    NoGravity(box);

    // One bad call: the name its log message starts with, the call itself, and how many messages
    // it must give.
    struct Case {
        const char* name;
        std::function<void(PhysicsObject*)> call;
        int messages;
    };
    // AddForceAtPos tests force and position separately: two bad arguments give two messages, one
    // bad position gives one and still stops the finite force from being applied.
    const Case cases[] = {
        {"vk2::PhysicsObject::Teleport", [&](PhysicsObject* o) { o->Teleport(bad); }, 1},
        {"vk2::PhysicsObject::Teleport", [&](PhysicsObject* o) { o->Teleport(Vec3(inf, 0, 0)); }, 1},
        {"vk2::PhysicsObject::SetRealTransform", [&](PhysicsObject* o) { o->SetRealTransform(bad); }, 1},
        {"vk2::PhysicsObject::SetLinearVelocity",
         [&](PhysicsObject* o) { o->SetLinearVelocity(Vec3(0, nan, 0)); }, 1},
        {"vk2::PhysicsObject::SetAngularVelocity",
         [&](PhysicsObject* o) { o->SetAngularVelocity(Vec3(0, 0, -inf)); }, 1},
        {"vk2::PhysicsObject::AddForce", [&](PhysicsObject* o) { o->AddForce(Vec3(nan, 0, 0), 1); }, 1},
        {"vk2::PhysicsObject::AddLocalForce",
         [&](PhysicsObject* o) { o->AddLocalForce(Vec3(nan, 0, 0)); }, 1},
        {"vk2::PhysicsObject::AddForceAtPos",
         [&](PhysicsObject* o) { o->AddForceAtPos(Vec3(nan, 0, 0), Vec3(0, inf, 0), 1); }, 2},
        {"vk2::PhysicsObject::AddForceAtPos",
         [&](PhysicsObject* o) { o->AddForceAtPos(Vec3(1, 0, 0), Vec3(0, inf, 0), 1); }, 1},
        {"vk2::PhysicsObject::AddTorque", [&](PhysicsObject* o) { o->AddTorque(Vec3(nan, 0, 0), 1); }, 1},
        {"vk2::PhysicsObject::AddLocalTorque",
         [&](PhysicsObject* o) { o->AddLocalTorque(Vec3(nan, 0, 0)); }, 1},
        {"vk2::PhysicsObject::UpdateMass", [&](PhysicsObject* o) { o->UpdateMass(nan); }, 1},
    };
    for (const Case& c : cases) {
        // A new capture per case, so that messages of earlier cases do not count.
        LogCapture log;
        // A copy and not a reference, or the comparison after the call would hold by itself.
        const btTransform before = box->GetBody()->getWorldTransform();
        c.call(box);
        EXPECT_EQ(log.Count(LogLevel::ERROR, std::string(c.name) + ": NaN or INF!"), c.messages) << c.name;
        EXPECT_EQ(box->GetBody()->getWorldTransform().getOrigin(), before.getOrigin()) << c.name;
        EXPECT_EQ(box->GetBody()->getLinearVelocity(), btVector3(0, 0, 0)) << c.name;
        EXPECT_EQ(box->GetBody()->getAngularVelocity(), btVector3(0, 0, 0)) << c.name;
        EXPECT_FLOAT_EQ(box->GetMass(), 1.0f) << c.name;
    }

    // Kinematic moves are tested on the converted transform.
    box->SetKinematic(true);
    LogCapture log;
    box->MoveKinematic(bad);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "vk2::PhysicsObject::MoveKinematic: NaN or INF!"), 1);
    Matrix44 shown;
    // The rejected move leaves the reported position where the box was created.
    box->GetTransform(shown);
    EXPECT_EQ(shown.GetTranslation(), Vec3(0, 5, 0));
}

TEST_F(PhysicsObjectTest, StaticBodiesIgnoreMotion)
{
    PhysicsObject* wall = World::CreateStaticSphere(nullptr, 1.0f, Vec3(1, 2, 3), 0);
    ASSERT_NE(wall, nullptr);
    EXPECT_FALSE(wall->GetFlags() & ObjectFlags::kDynamic);
    EXPECT_TRUE(wall->IsStaticOrKinematic());
    // A static body reports the largest float as its mass, not Bullet's 0.
    EXPECT_EQ(wall->GetMass(), 3.4028235e38f);
    // All three calls must be harmless no-ops on a static body; even the teleport leaves it at (1,
    // 2, 3).
    wall->Teleport(Vec3(9, 9, 9));
    wall->AddForce(Vec3(1, 0, 0), 1);
    wall->SetLinearVelocity(Vec3(1, 0, 0));
    EXPECT_EQ(wall->GetLinearVelocity(), Vec3());
    Matrix44 t;
    wall->GetTransform(t);
    EXPECT_EQ(t.GetTranslation(), Vec3(1, 2, 3));
    EXPECT_EQ(t.GetRow(0), Vec3(1, 0, 0));
    EXPECT_EQ(t.GetRow(1), Vec3(0, 1, 0));
    EXPECT_EQ(wall->GetMaterial(), World::DefaultMaterial());
}

TEST_F(PhysicsObjectTest, ForceModes)
{
    // A mass of 2 makes an impulse differ from a velocity change, so the modes can be told apart.
    PhysicsObject* box = DynamicBox(Vec3(0, 0, 0), Vec3(1, 1, 1), 0, 2.0f);
    NoGravity(box);
    // AddForce mode 2 does nothing; AddForceAtPos mode 2 is a velocity change.
    box->AddForce(Vec3(10, 0, 0), 2);
    EXPECT_EQ(box->GetLinearVelocity(), Vec3());
    // Applied at the body's centre, so it adds 3 to the speed without any spin.
    box->AddForceAtPos(Vec3(3, 0, 0), Vec3(0, 0, 0), 2);
    EXPECT_NEAR(box->GetLinearVelocity().x, 3.0f, 1e-5f);
    // 4 / 2 = 2 on top of the 3 from before gives 5.
    box->AddForce(Vec3(4, 0, 0), 1);  // impulse on 2 kg
    EXPECT_NEAR(box->GetLinearVelocity().x, 5.0f, 1e-5f);
    // An upward push at x = 1 gives a torque of (1, 0, 0) x (0, 1, 0) = (0, 0, 1). It does not
    // touch the speed along x.
    box->AddForceAtPos(Vec3(0, 1, 0), Vec3(1, 0, 0), 1);  // off-centre: spins about z
    EXPECT_GT(box->GetAngularVelocity().z, 0.0f);
    // Modes not used above; the x speed must still read 5 afterwards.
    box->AddTorque(Vec3(1, 0, 0), 7);
    box->AddForce(Vec3(1, 0, 0), 3);
    EXPECT_NEAR(box->GetLinearVelocity().x, 5.0f, 1e-5f);
}

TEST_F(PhysicsObjectTest, LocalForceIsARotatedVelocityChange)
{
    Matrix44 turned;
    turned.SetRotationY(kPi / 2);
    turned.SetTranslation(Vec3(0, 0, 0));
    PhysicsObject* box = World::CreateBox(Matrix44{}, turned, Vec3(1, 1, 1), 0, Params());
    NoGravity(box);
    box->AddLocalForce(Vec3(1, 0, 0));
    // The expected value comes from the same matrix, so the test does not fix the turn's direction
    // by hand. A quarter turn about y takes x onto the z axis, hence the length of 1 along z
    // below.
    const Vec3 expected = turned.TransformVector(Vec3(1, 0, 0));
    const Vec3 v = box->GetLinearVelocity();
    EXPECT_NEAR(v.x, expected.x, 1e-5f);
    EXPECT_NEAR(v.z, expected.z, 1e-5f);
    EXPECT_NEAR(std::fabs(v.z), 1.0f, 1e-5f);
    // Likewise the local z axis ends up along world x, the component compared.
    box->AddLocalTorque(Vec3(0, 0, 2));
    const Vec3 w = box->GetAngularVelocity();
    const Vec3 expectedW = turned.TransformVector(Vec3(0, 0, 2));
    EXPECT_NEAR(w.x, expectedW.x, 1e-5f);
}

TEST_F(PhysicsObjectTest, KinematicOnAndOffStaysAwake)
{
    PhysicsObject* box = DynamicBox(Vec3(0, 0, 0), Vec3(1, 1, 1));
    box->SetKinematic(true);
    EXPECT_TRUE(box->IsKinematic());
    EXPECT_TRUE(box->GetFlags() & ObjectFlags::kKinematic);
    // Leaving kinematic mode must not bring the sleeping rules back: the body stays barred from
    // deactivation.
    box->SetKinematic(false);
    EXPECT_FALSE(box->IsKinematic());
    EXPECT_EQ(box->GetBody()->getActivationState(), DISABLE_DEACTIVATION);

    // A kinematic body follows its motion state at the next step.
    box->SetKinematic(true);
    box->MoveKinematic(At(3, 0, 0));
    World::Step(World::kSubStep);
    EXPECT_NEAR(box->GetBody()->getWorldTransform().getOrigin().x(), 3.0f, 1e-5f);
}

TEST_F(PhysicsObjectTest, TeleportMovesBodyAndKeepsVelocity)
{
    // The first matrix is the body's offset within the object, half a unit up; the second places
    // the object itself.
    PhysicsObject* box = World::CreateBox(At(0, 0.5f, 0), At(0, 0, 0), Vec3(1, 1, 1), 0, Params());
    box->SetLinearVelocity(Vec3(1, 0, 0));
    box->Teleport(At(4, 4, 4));
    // The offset is added to the target: 4 + 0.5 = 4.5. The box's lowest point is then 4.5 - 1 =
    // 3.5, which the bounds below must already show without a step.
    EXPECT_EQ(ToVec3(box->GetBody()->getWorldTransform().getOrigin()), Vec3(4, 4.5f, 4));
    EXPECT_EQ(box->GetLinearVelocity(), Vec3(1, 0, 0));
    Vec3 motion;
    // The motion state still holds the place of creation; Teleport moves the body alone.
    box->GetMotionPosition(motion);
    EXPECT_EQ(motion, Vec3(0, 0.5f, 0));
    const PhysicsAabb aabb = box->GetWorldAabb();
    EXPECT_NEAR(aabb.min.y, 3.5f, 1e-4f);
}

TEST_F(PhysicsObjectTest, CollisionGroups)
{
    PhysicsObject* box = DynamicBox(Vec3(), Vec3(1, 1, 1));
    {
        // An object without a body has all group bits set, yet reports collision group 0.
        PhysicsObject fresh;
        EXPECT_EQ(fresh.GetGroup(), 0xFFFFFFFFu);
        EXPECT_EQ(fresh.GetCollisionGroup(), 0);
    }
    EXPECT_EQ(box->GetCollisionGroup(), 0);
    // Set before the box joins the group, because SetCollisionGroup gives the body the mask stored
    // for that group. 0x24 is bits 2 and 5.
    World::SetCollisionGroupMask(5, 0x24u);
    EXPECT_TRUE(box->SetCollisionGroup(5));
    EXPECT_EQ(box->GetCollisionGroup(), 5);
    EXPECT_EQ(box->GetMask(), 0x24u);
    LogCapture log;
    // Groups run from 0 to 31, so -1 and 32 are the nearest values outside. Each is refused with
    // one error and the old group stays.
    for (int bad : {-1, 32, 1000}) {
        EXPECT_FALSE(box->SetCollisionGroup(bad)) << bad;
        EXPECT_EQ(box->GetCollisionGroup(), 5);
    }
    EXPECT_EQ(log.Errors().size(), 3u);
    // Re-adding keeps a body's own gravity.
    box->GetBody()->setGravity(btVector3(0, -20, 0));
    box->EnableCollision(false);
    EXPECT_TRUE(box->GetFlags() & ObjectFlags::kCollisionsOff);
    EXPECT_EQ(box->GetBody()->getGravity().y(), -20.0f);
}

TEST_F(PhysicsObjectTest, DeactivateAllBodiesLeavesStaticAndAwakeOnesAlone)
{
    PhysicsObject* resting = DynamicBox(Vec3(0, 0, 0), Vec3(1, 1, 1));
    PhysicsObject* kept = DynamicBox(Vec3(5, 0, 0), Vec3(1, 1, 1));
    // This state is a standing request to stay awake, which the call below has to respect.
    kept->GetBody()->setActivationState(DISABLE_DEACTIVATION);
    PhysicsObject* wall = StaticBox(Vec3(10, 0, 0), Vec3(1, 1, 1));
    // Recorded rather than assumed, as the test only claims that the wall's state does not change.
    const int wallState = wall->GetBody()->getActivationState();
    World::DeactivateAllBodies();
    // The body is only marked as ready to sleep; it is not asleep yet.
    EXPECT_EQ(resting->GetBody()->getActivationState(), WANTS_DEACTIVATION);
    EXPECT_EQ(kept->GetBody()->getActivationState(), DISABLE_DEACTIVATION);
    EXPECT_EQ(wall->GetBody()->getActivationState(), wallState);
}

}  // namespace
}  // namespace vk2::test
