/*
 * Steps a Bullet-backed physics world and checks what comes out: sub-step timing, blended poses,
 * contact and touch records, material slots and the rules for calls made in the middle of a step.
 * The world is reached through static functions, so its state is shared, and a test that needs a
 * second fresh world calls TearDown and SetUp itself. Record tests either fill manifolds by hand
 * and collect them without a step, or let a real sub-step produce the contact. The thread tests
 * use a pre-step hook to run code inside World::Step.
 */
#include <functional>
#include <thread>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include "collision_image.h"
#include "physics/collision_model.h"
#include "physics/contact_weight.h"
#include "physics_test_support.h"
#include "script/script_dict.h"
#include "script/script_server.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

using World = PhysicsWorld;

class PhysicsStepTest : public PhysicsTest {};

TEST_F(PhysicsStepTest, SubStepsAccumulatorAndFraction)
{
    // The accumulator is the time left after the whole sub-steps, and the fraction is that rest
    // divided by 1/64: 0.014375 x 64 = 0.92.
    struct Case {
        float frame;
        int subSteps;
        float accumulator;
        float fraction;
    };
    // 0.03 = 1 x 1/64 + 0.014375; 0.2 = 12.8 x 1/64 (no sub-step dropped).
    const Case cases[] = {{0.03f, 1, 0.014375f, 0.92f}, {0.2f, 12, 0.0125f, 0.8f}};
    for (const Case& c : cases) {
        // A new world starts with an empty accumulator. Without it the second case would begin
        // with 0.014375 left over and run 13 sub-steps (0.214375 x 64 = 13.72) instead of 12.
        ASSERT_TRUE(World::CreateWorld());
        World::Step(c.frame);
        EXPECT_EQ(World::SubStepCount(), c.subSteps) << c.frame;
        EXPECT_NEAR(World::Accumulator(), c.accumulator, 1e-6f) << c.frame;
        EXPECT_NEAR(World::InterpolationFraction(), c.fraction, 1e-5f) << c.frame;
    }
    // A paused frame runs no sub-step and keeps the fraction.
    World::Step(0.0f);
    EXPECT_EQ(World::SubStepCount(), 0);
    // 0.8 is left over from the last entry of the table, so reordering the cases changes this
    // value.
    EXPECT_NEAR(World::InterpolationFraction(), 0.8f, 1e-5f);
    EXPECT_FALSE(World::IsStepping());
}

TEST_F(PhysicsStepTest, ShutdownReleasesEverythingAndInitStartsAgain)
{
    World::CreatePlane(1.0f, 0.0f);
    DynamicBox(Vec3(0, 2, 0), Vec3(0.5f, 0.5f, 0.5f));
    World::Step(0.1f);
    // The fixture is taken down before the shutdown and set up again after Init, because Google
    // Test calls TearDown once more when the test body ends and needs a live world to act on.
    TearDown();
    World::Shutdown();
    EXPECT_FALSE(World::HasWorld());
    ASSERT_TRUE(World::Init());
    SetUp();
    PhysicsObject* box = DynamicBox(Vec3(0, 2, 0), Vec3(0.5f, 0.5f, 0.5f));
    ASSERT_NE(box, nullptr);
    // Two objects existed before the shutdown, so id 0 shows that the numbering started over.
    EXPECT_EQ(box->GetId(), 0);
    World::Step(0.1f);
    EXPECT_LT(box->GetLinearVelocity().y, 0.0f);
}

TEST_F(PhysicsStepTest, StepIdsSkipZero)
{
    EXPECT_EQ(World::NextStepId(), 1);
    // Zero never becomes a step id: counting up from -1 would give 0, and the world goes on to 1
    // instead.
    World::SetNextStepId(-1);
    World::Step(World::kSubStep);
    EXPECT_EQ(World::CurrentStepId(), -1);
    EXPECT_EQ(World::NextStepId(), 1);
    World::Step(World::kSubStep);
    EXPECT_EQ(World::CurrentStepId(), 1);
    EXPECT_EQ(World::NextStepId(), 2);
}

TEST_F(PhysicsStepTest, VelocityIsClampedTo900AfterASubStep)
{
    const struct {
        float speed;
        float expected;
    } cases[] = {{1000.0f, 900.0f}, {500.0f, 500.0f}};
    for (const auto& c : cases) {
        PhysicsObject* ball = World::CreateSphere(Matrix44{}, Vec3(0, 0, 0), 0.5f, 0, Params());
        ASSERT_NE(ball, nullptr);
        // With gravity off, y stays exactly 0 and x changes through the clamp alone.
        NoGravity(ball);
        ball->SetLinearVelocity(Vec3(c.speed, 0, 0));
        World::Step(World::kSubStep);
        const Vec3 v = ball->GetLinearVelocity();
        EXPECT_NEAR(v.x, c.expected, 1e-3f);
        EXPECT_EQ(v.y, 0.0f);
        World::RemoveObject(ball);
        // RemoveObject only marks the ball for deletion, so it is flushed here before the next
        // case puts another one in the same place.
        World::DeletePendingObjects();
    }
}

TEST_F(PhysicsStepTest, ShownTransformBlendsTheLastTwoPoses)
{
    PhysicsObject* ball = World::CreateSphere(Matrix44{}, Vec3(1, 2, 3), 0.5f, 0, Params());
    ASSERT_NE(ball, nullptr);
    NoGravity(ball);
    ball->SetLinearVelocity(Vec3(64, 0, 0));  // one unit per sub-step
    World::Step(0.03f);
    ASSERT_EQ(World::InterpolationCount(), 1);
    EXPECT_EQ(World::InterpolationObject(0), ball);
    Vec3 shown;
    ball->GetPosition(shown);
    // The single sub-step moves the ball from x = 1 to x = 2. GetPosition blends these two poses
    // by the fraction 0.92, giving 1.92, while GetTransform below returns the newer pose
    // unblended.
    EXPECT_NEAR(shown.x, 1.0f + 0.92f, 1e-3f);
    EXPECT_NEAR(shown.y, 2.0f, 1e-5f);
    Matrix44 current;
    ball->GetTransform(current);
    EXPECT_NEAR(current.GetTranslation().x, 2.0f, 1e-4f);
}

// --- Contact and touch records.

class PhysicsRecordTest : public PhysicsTest {
protected:
    // A manifold of our own between two bodies, filled with chosen points.
    btPersistentManifold* Manifold(PhysicsObject* a, PhysicsObject* b)
    {
        // The manifold comes from the world's own dispatcher, so the world finds it among those of
        // its collision detection. It is kept in `manifolds` for TearDown to release.
        btPersistentManifold* m =
            World::GetBulletWorld()->getDispatcher()->getNewManifold(a->GetBody(), b->GetBody());
        // Bullet drops points farther apart than this threshold. 0.5 is the largest distance a
        // test adds, so each chosen point gets into the manifold and the filtering is left to the
        // world.
        m->setContactBreakingThreshold(0.5f);
        manifolds.push_back(m);
        return m;
    }
    // `x` spreads the points out: Bullet takes a new point closer to an old one than the breaking
    // threshold for the same contact and replaces the old one.
    void AddPoint(btPersistentManifold* m, float distance, float weight = 1.0f, float x = 0.0f)
    {
        const btCollisionObject* b0 = m->getBody0();
        const btCollisionObject* b1 = m->getBody1();
        btCollisionObjectWrapper w0(nullptr, b0->getCollisionShape(), b0, b0->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper w1(nullptr, b1->getCollisionShape(), b1, b1->getWorldTransform(), -1, -1);
        // Points go in through the result object and not straight into the manifold, so they take
        // the same path as points found by collision detection, including the handling of the
        // weight.
        PhysicsManifoldResult result(&w0, &w1);
        result.setPersistentManifold(m);
        if (weight == 1.0f)
            result.addContactPoint(btVector3(0, 1, 0), btVector3(x, 0, 0), distance);
        else
            result.addContactPoint(btVector3(0, 1, 0), btVector3(x, 0, 0), distance, weight);
    }
    // Collects and reports the records without World::Step, so no collision detection runs and
    // only the hand-made manifolds count.
    void Fetch()
    {
        World::FetchResult();
        World::DispatchContactEvents();
    }
    void TearDown() override
    {
        // The manifolds go back while the world and its dispatcher still exist; the base TearDown
        // has to come last.
        for (btPersistentManifold* m : manifolds)
            World::GetBulletWorld()->getDispatcher()->releaseManifold(m);
        PhysicsTest::TearDown();
    }
    std::vector<btPersistentManifold*> manifolds;
    RecordCapture capture;
};

TEST_F(PhysicsRecordTest, PointsAreTakenByDistanceAndWeight)
{
    capture.Install();
    PhysicsObject* a = StaticBox(Vec3(0, -1, 0), Vec3(5, 1, 5));
    PhysicsObject* b = DynamicBox(Vec3(0, 0.5f, 0), Vec3(0.5f, 0.5f, 0.5f));

    // Both first points, at 0.05 and 0.3, lie beyond the 0.04 limit, and a pair without a single
    // accepted point gives no record at all.
    btPersistentManifold* far = Manifold(a, b);
    AddPoint(far, 0.05f);
    AddPoint(far, 0.3f, 1.0f, 1.5f);
    Fetch();
    EXPECT_TRUE(capture.contacts.empty()) << "points all farther than 0.04";

    AddPoint(far, 0.04f, 1.0f, 3.0f);     // at the limit: taken
    AddPoint(far, -0.01f, 0.6f, -3.0f);  // weighted: left out
    Fetch();
    ASSERT_EQ(capture.contacts.size(), 1u);
    const ContactRecord& r = capture.contacts[0];
    // Of the four points now in the manifold (0.05, 0.3, 0.04 and -0.01) one passes both tests.
    // The deepest is refused for its weight of 0.6, although its distance would do.
    ASSERT_EQ(r.pointCount, 1);
    EXPECT_FLOAT_EQ(r.points[0].distance, 0.04f);
    EXPECT_EQ(r.points[0].normal, Vec3(0, 1, 0));
}

TEST_F(PhysicsRecordTest, OneRecordPerPairTheLastManifoldWinsLowerIdFirst)
{
    capture.Install();
    PhysicsObject* low = StaticBox(Vec3(0, -1, 0), Vec3(5, 1, 5));
    PhysicsObject* high = DynamicBox(Vec3(0, 0.5f, 0), Vec3(0.5f, 0.5f, 0.5f));
    ASSERT_LT(low->GetId(), high->GetId());

    // Bullet's body 0 is the higher id in the first manifold, the lower in the second.
    btPersistentManifold* first = Manifold(high, low);
    AddPoint(first, -0.01f);
    btPersistentManifold* second = Manifold(low, high);
    AddPoint(second, -0.02f);
    AddPoint(second, -0.03f, 1.0f, 1.5f);
    Fetch();
    ASSERT_EQ(capture.contacts.size(), 1u);
    const ContactRecord& r = capture.contacts[0];
    EXPECT_EQ(r.objects[0], low);
    EXPECT_EQ(r.objects[1], high);
    // The count is 2, from the second manifold alone: adding both up would give 3, and keeping the
    // first would give 1 with a distance of -0.01.
    EXPECT_EQ(r.pointCount, 2);
    EXPECT_FLOAT_EQ(r.points[0].distance, -0.02f);
    EXPECT_EQ(r.transforms[1].GetTranslation(), Vec3(0, 0.5f, 0));
}

TEST_F(PhysicsRecordTest, TriggerGivesATouchRecordWhateverThePoints)
{
    capture.Install();
    PhysicsObject* body = DynamicBox(Vec3(0, 0, 0), Vec3(0.5f, 0.5f, 0.5f));
    PhysicsObject* trigger = StaticBox(Vec3(0, 0, 0), Vec3(1, 1, 1));
    trigger->SetNoContactResponse();
    btPersistentManifold* m = Manifold(body, trigger);
    // 0.5 is far beyond the 0.04 limit for contacts, yet the touch is reported: a trigger pair
    // needs a manifold, not a near point.
    AddPoint(m, 0.5f);
    Fetch();
    EXPECT_TRUE(capture.contacts.empty());
    ASSERT_EQ(capture.touches.size(), 1u);
    // The body was created first and has the lower id, so it comes first here as in contact
    // records.
    EXPECT_EQ(capture.touches[0].objects[0], body);
    EXPECT_EQ(capture.touches[0].objects[1], trigger);
}

TEST_F(PhysicsRecordTest, FallingBoxRecordsVelocitiesBeforeAndAfterTheSolver)
{
    capture.Install();
    World::CreatePlane(1.0f, 0.0f);
    // A sphere of radius 0.5 with its centre at 0.49 starts 0.01 deep in the plane, so the very
    // first sub-step has a contact to record.
    PhysicsObject* box = World::CreateSphere(Matrix44{}, Vec3(0, 0.49f, 0), 0.5f, 0, Params());
    box->SetLinearVelocity(Vec3(0, -3, 0));
    World::Step(World::kSubStep);
    ASSERT_EQ(capture.contacts.size(), 1u);
    const ContactRecord& r = capture.contacts[0];
    // The place in the record follows from the ids, so the test looks it up and does not depend on
    // the creation order.
    const int slot = r.objects[0] == box ? 0 : 1;
    EXPECT_EQ(r.objects[slot], box);
    // Still -3 to within 1e-4, so the value is taken before gravity and the solver change it in
    // this sub-step.
    EXPECT_NEAR(r.velocitiesBefore[slot].y, -3.0f, 1e-4f);
    EXPECT_GT(r.velocitiesAfter[slot].y, -0.5f);
    EXPECT_GT(r.points[0].impulse, 0.0f);
    EXPECT_NEAR(r.points[0].normal.y, 1.0f, 1e-5f);
}

// --- Materials.

class PhysicsMaterialTest : public PhysicsTest {};

TEST_F(PhysicsMaterialTest, SixtyThreeSlotsBesideDefault)
{
    LogCapture log;
    ScriptDict none;
    // Starts from empty slots, since a material left by earlier code would make the loop fail
    // before its 63rd turn.
    World::ResetMaterials();
    for (int i = 0; i < 63; ++i)
        ASSERT_NE(World::CreatePhysicsMaterial("stone", none, nullptr), nullptr) << i;
    // Default and the 63 others fill all 64 slots. One more gives null and a single logged error;
    // equal names do not share a slot.
    EXPECT_EQ(World::CreatePhysicsMaterial("stone", none, nullptr), nullptr);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Failed to create material! Too many materials! Used default material!"), 1);
    // "Default" always has its slot.
    EXPECT_EQ(World::CreatePhysicsMaterial("Default", none, nullptr), World::DefaultMaterial());
    // Slots run from 0 to 63, so 64 is the first index out of range and gives null.
    EXPECT_EQ(World::GetMaterialSlot(64), nullptr);
}

TEST_F(PhysicsMaterialTest, TablesGiveFrictionAndRestitution)
{
    ASSERT_TRUE(g_scriptServer.Init());
    // The restitution is given as a string on purpose: numeric text in a table has to be converted
    // to a number.
    ASSERT_TRUE(g_scriptServer.ExecString("ice = { friction = 0.05, restitution = '0.25' }", "t"));
    ScriptDict ice;
    ASSERT_TRUE(ScriptDict::GetGlobalTable(ice, "ice"));
    int tag = 0;
    PhysicsMaterial* m = World::CreatePhysicsMaterial("ice", ice, &tag);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->friction, 0.05f);
    EXPECT_FLOAT_EQ(m->restitution, 0.25f);
    EXPECT_EQ(m->userValue, &tag);
    EXPECT_EQ(World::GetMaterialSlot(World::MaterialIndex(m)), m);

    // Creating "Default" changes the existing default material in place, and removing it restores
    // friction 0.5 and restitution 0 without giving up the slot. That is why `d` can still be read
    // after the removal.
    PhysicsMaterial* d = World::CreatePhysicsMaterial("Default", ice, nullptr);
    EXPECT_FLOAT_EQ(d->friction, 0.05f);
    World::RemovePhysicsMaterial(d);
    EXPECT_FLOAT_EQ(d->friction, 0.5f);
    EXPECT_FLOAT_EQ(d->restitution, 0.0f);
    // The table is released while the script server it came from is still running.
    ice.Release();
    g_scriptServer.Shutdown();
}

TEST_F(PhysicsMaterialTest, RemovingAMaterialInUseMovesItsUsersToDefault)
{
    LogCapture log;
    ScriptDict none;
    PhysicsMaterial* mud = World::CreatePhysicsMaterial("mud", none, nullptr);
    ASSERT_NE(mud, nullptr);
    // The friction is set before the boxes are made, because they take it over into their Bullet
    // bodies on creation.
    mud->friction = 0.9f;
    PhysicsObject* a = World::CreateStaticBox(mud, Vec3(1, 1, 1), Matrix44{}, 0);
    PhysicsObject* b = World::CreateStaticBox(mud, Vec3(1, 1, 1), At(5, 0, 0), 0);
    EXPECT_FLOAT_EQ(a->GetBody()->getFriction(), 0.9f);
    World::RemovePhysicsMaterial(mud);
    // One error for the whole removal, though two shapes use the material.
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Shape is referenced on removing material!"), 1);
    for (PhysicsObject* o : {a, b}) {
        EXPECT_EQ(o->GetMaterial(), World::DefaultMaterial());
        EXPECT_FLOAT_EQ(o->GetBody()->getFriction(), 0.5f);
    }
    EXPECT_EQ(World::GetMaterialSlot(World::MaterialIndex(mud)), nullptr);
}

// --- Thread rule, ids and deferred deletion.

class PhysicsThreadTest : public PhysicsTest {
protected:
    // The hook takes no arguments, so it finds the running test through this pointer, which must
    // be set before the step.
    static PhysicsThreadTest* current;
    static void PreStep() { current->OnPreStep(); }
    // Runs inside World::Step on the stepping thread. The helper thread is joined before anything
    // is read, so its results are complete and the calls do not overlap.
    void OnPreStep()
    {
        std::thread other([this] {
            ball->SetLinearVelocity(Vec3(5, 0, 0));
            otherJoint = World::CreatePointJoint(Vec3(), Vec3(), ball, nullptr);
        });
        other.join();
        // Read straight from the Bullet body, before the stepping thread sets its own value: 0
        // means the other thread's 5 was ignored.
        velocityFromOther = ball->GetBody()->getLinearVelocity().x();
        ball->SetLinearVelocity(Vec3(7, 0, 0));
        // Creating a body is refused during a step even on the stepping thread, unlike setting a
        // velocity.
        bodyDuringStep = World::CreateSphere(Matrix44{}, Vec3(), 1.0f, 0, Params());
        staticDuringStep = World::CreatePlane(1.0f, -10.0f);
        for (const auto& factory : bodyFactories)
            if (factory.make())
                madeDuringStep.push_back(factory.name);
    }
    // Every body factory, each making a small body far from the ball.
    struct Factory {
        const char* name;
        std::function<PhysicsObject*()> make;
    };
    void MakeFactories()
    {
        image = CollisionImage::OneBox().Build();
        ASSERT_TRUE(model.Load(image.data(), static_cast<uint32_t>(image.size())));
        // The factories run after this function has returned, so what they reach by reference or
        // through `this` has to live in fixture members such as `model` and `samples`.
        const CollisionBodyRecord& body = model.Body(0);
        const Matrix44 far = At(50, 0, 0);
        bodyFactories = {
            {"CreateStaticBox", [=] { return World::CreateStaticBox(nullptr, Vec3(1, 1, 1), far, 0); }},
            {"CreateStaticSphere", [] { return World::CreateStaticSphere(nullptr, 1.0f, Vec3(50, 0, 0), 0); }},
            {"CreateStaticCapsule", [=] { return World::CreateStaticCapsule(nullptr, 0.5f, 1.0f, far, 0); }},
            {"CreateStaticCylinder", [=] { return World::CreateStaticCylinder(nullptr, 0.5f, 1.0f, far, 1, 0); }},
            {"CreateStaticModel", [=, &body] { return World::CreateStaticModel(nullptr, body, far, 0); }},
            {"CreateHeightfield", [=, this] { return World::CreateHeightfield(2, 2, 1.0f, 1.0f, samples, 1.0f, far); }},
            {"CreateBox", [=] { return World::CreateBox(Matrix44{}, far, Vec3(1, 1, 1), 0, Params()); }},
            {"CreateCylinder", [=] { return World::CreateCylinder(Matrix44{}, far, 0.5f, 1.0f, 0, Params(), 1); }},
            {"CreateModel", [=, &body] { return World::CreateModel(body, far, Params()); }},
        };
    }
    std::vector<Factory> bodyFactories;
    std::vector<const char*> madeDuringStep;
    std::vector<uint8_t> image;
    CollisionModel model;
    float samples[9] = {};
    PhysicsObject* ball = nullptr;
    PhysicsJoint* otherJoint = nullptr;
    // These start as impossible pointers, so a null afterwards proves that the hook ran and the
    // creation was refused. The -1 in velocityFromOther does the same job.
    PhysicsObject* bodyDuringStep = reinterpret_cast<PhysicsObject*>(1);
    PhysicsObject* staticDuringStep = reinterpret_cast<PhysicsObject*>(1);
    float velocityFromOther = -1.0f;
};
PhysicsThreadTest* PhysicsThreadTest::current = nullptr;

TEST_F(PhysicsThreadTest, OtherThreadsAreIgnoredDuringAStep)
{
    ball = World::CreateSphere(Matrix44{}, Vec3(), 0.5f, 0, Params());
    NoGravity(ball);
    MakeFactories();
    current = this;
    PhysicsWorldHooks hooks;
    hooks.preStep = PreStep;
    World::SetHooks(hooks);
    World::Step(World::kSubStep);
    // The hook is cleared so that later steps do not call into a fixture that is gone.
    World::SetHooks(PhysicsWorldHooks{});

    EXPECT_EQ(velocityFromOther, 0.0f);
    EXPECT_NEAR(ball->GetLinearVelocity().x, 7.0f, 1e-5f);
    EXPECT_EQ(bodyDuringStep, nullptr);
    EXPECT_EQ(staticDuringStep, nullptr);
    // The message is evaluated only on failure, when the list has an entry, so front() is never
    // called on an empty list.
    EXPECT_TRUE(madeDuringStep.empty()) << madeDuringStep.front() << " made a body during a step";
    // Outside the step the same calls make their bodies.
    for (const auto& factory : bodyFactories)
        EXPECT_NE(factory.make(), nullptr) << factory.name;
    // A joint asked for by another thread during a step still yields an object, but one without a
    // Bullet constraint. The caller has to remove it as usual.
    ASSERT_NE(otherJoint, nullptr);
    EXPECT_EQ(otherJoint->constraint, nullptr);
    EXPECT_EQ(World::GetBulletWorld()->getNumConstraints(), 0);
    World::RemoveJoint(otherJoint);
}

TEST_F(PhysicsThreadTest, IdsAreReusedLastReturnedFirst)
{
    PhysicsObject* a = DynamicBox(Vec3(0, 0, 0), Vec3(1, 1, 1));
    PhysicsObject* b = DynamicBox(Vec3(5, 0, 0), Vec3(1, 1, 1));
    const int32_t idA = a->GetId();
    const int32_t idB = b->GetId();
    EXPECT_EQ(idA, 0);
    EXPECT_EQ(idB, 1);
    // Returned ids form a stack: 0 goes back first and 1 second, so the next objects get 1, then
    // 0, and then the unused 2.
    World::RemoveObject(a);
    World::RemoveObject(b);
    EXPECT_TRUE(a->IsRemovalPending());
    // Bullet loses the bodies at once, but the objects stay readable until DeletePendingObjects.
    EXPECT_EQ(World::GetBulletWorld()->getNumCollisionObjects(), 0);
    World::DeletePendingObjects();
    EXPECT_EQ(DynamicBox(Vec3(), Vec3(1, 1, 1))->GetId(), idB);
    EXPECT_EQ(DynamicBox(Vec3(), Vec3(1, 1, 1))->GetId(), idA);
    EXPECT_EQ(DynamicBox(Vec3(), Vec3(1, 1, 1))->GetId(), 2);
    // Every world numbers its objects from 0 again.
    TearDown();
    SetUp();
    EXPECT_EQ(DynamicBox(Vec3(), Vec3(1, 1, 1))->GetId(), 0);
}

TEST_F(PhysicsThreadTest, RemovedObjectsLeaveTheInterpolationList)
{
    PhysicsObject* a = DynamicBox(Vec3(0, 5, 0), Vec3(1, 1, 1));
    PhysicsObject* b = DynamicBox(Vec3(5, 5, 0), Vec3(1, 1, 1));
    World::Step(World::kSubStep);
    ASSERT_EQ(World::InterpolationCount(), 2);
    World::RemoveObject(a);
    // The list shrinks on removal and does not wait for the next step, and the remaining object
    // moves to index 0. The step after it does not bring the removed one back.
    EXPECT_EQ(World::InterpolationCount(), 1);
    EXPECT_EQ(World::InterpolationObject(0), b);
    World::Step(World::kSubStep);
    EXPECT_EQ(World::InterpolationCount(), 1);
}

}  // namespace
}  // namespace vk2::test
