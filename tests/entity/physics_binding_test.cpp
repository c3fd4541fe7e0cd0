// Entity bodies from defs, the body builders, and touch and contact pairs
// turned into entity callbacks.
#include <cmath>
#include <string>
#include <vector>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>

#include "../physics/collision_image.h"
#include "entity/entity_physics.h"
#include "entity/game_materials.h"
#include "entity/physics_shared.h"
#include "entity/scene_physics_entity.h"
#include "entity_fixture.h"
#include "physics/collision_model.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::CollisionImage;
using vk2::test::LogCapture;

// An entity that journals its touch and contact calls.
class Toucher : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    Toucher() { SetClassInfo(&s_classInfo); }
    // Calls are written to one journal shared by all Touchers, so a test can check the order
    // across entities and not just which calls came.
    void StartTouch(BaseEntity* other) override { Journal().push_back(Name() + ".start " + Of(other)); }
    void UpdateFromPhysics() override { Journal().push_back(Name() + ".fromPhysics"); }
    void EndTouch(BaseEntity* other) override { Journal().push_back(Name() + ".end " + Of(other)); }
    // The record comes untyped and is read as a ContactEvent. The journal gets its state and this
    // entity's side; the point is copied so that a test can look at it after the call.
    void OnContact(const void* record, int side) override {
        const auto* ev = static_cast<const ContactEvent*>(record);
        Journal().push_back(Name() + ".contact " + std::to_string(ev->state) + " " + std::to_string(side));
        lastPoint = ev->pointPosition;
    }
    std::string Name() const { return GetName(); }
    static std::string Of(const BaseEntity* e) { return e ? e->GetName() : "null"; }
    // CreatePhysics takes the shape kind and flags from these two fields, so this has to be called
    // before it.
    void SetShape(int kind, uint32_t flags) {
        m_physicsDesc = kind;
        m_physicsFlags = flags;
    }
    Vec3 lastPoint;
};
// With this record the container can make a Toucher from the class name in a def. The last
// argument is the parent class.
ClassInfo Toucher::s_classInfo("Toucher", sizeof(Toucher), &CreateClassInstance<Toucher>, &DestroyClassInstance,
                               &BaseEntity::s_classInfo);

// A class under the registry's "Vehicle" record (its parent is set once the
// registry holds that record).
class TestVehicle : public Toucher {
public:
    static ClassInfo s_classInfo;
    // Runs after Toucher's constructor, which has set its own class info, so the derived record is
    // the one that stays.
    TestVehicle() { SetClassInfo(&s_classInfo); }
};
ClassInfo TestVehicle::s_classInfo("TestVehicle", sizeof(TestVehicle), &CreateClassInstance<TestVehicle>,
                                   &DestroyClassInstance, &Toucher::s_classInfo);

class PhysicsBindingTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        RegisterClassInfo(Toucher::s_classInfo);
        // In C++ the class derives from Toucher, but class checks follow this parent link, so the
        // entity counts as a Vehicle and still journals its calls.
        TestVehicle::s_classInfo.parent = FindClassInfo("Vehicle");
        ASSERT_NE(TestVehicle::s_classInfo.parent, nullptr);
        RegisterClassInfo(TestVehicle::s_classInfo);
        PhysicsWorld::Init();
        // With empty hooks a step hands no pairs on. PairsTest puts its own feeds here afterwards.
        PhysicsWorld::SetHooks(PhysicsWorldHooks{});
        ASSERT_TRUE(PhysicsWorld::CreateWorld());
        for (int g = 0; g < PhysicsWorld::kGroupCount; ++g) PhysicsWorld::SetCollisionGroupMask(g, 0);
        ReservePhysicsEvents();
        GameMaterialManager::Create();
        // The table has to exist before LoadFromGlobals reads it. "Default" is what an unknown
        // material name falls back to.
        ASSERT_TRUE(Run("Materials = { Default = { phys = {} }, mud = { phys = { friction = 0.9 } } }"));
        ASSERT_TRUE(GameMaterialManager::Get()->LoadFromGlobals());
        ASSERT_TRUE(LoadDefs("Def = { T = { class = 'Toucher' }, V = { class = 'TestVehicle' } }"));
    }
    void TearDown() override {
        // The entities go first, while the world and the materials their bodies use still exist.
        // Objects waiting for deletion are then flushed before the world itself is destroyed.
        m_container->Clear();
        FreePhysicsEvents();
        GameMaterialManager::Destroy();
        PhysicsWorld::DeletePendingObjects();
        PhysicsWorld::DestroyWorld();
        EntityTest::TearDown();
    }
    // The cast is unchecked, so the def's class has to derive from Toucher, as both defs loaded in
    // SetUp do.
    Toucher* Make(const char* name, const char* def = "T") {
        return static_cast<Toucher*>(m_container->SpawnEntityByDefName(def, name));
    }
};

TEST_F(PhysicsBindingTest, ReadPhysicsParams) {
    LogCapture log;
    ASSERT_TRUE(Run("P1 = { mass = 2 } P2 = { material = 'nope', damping = 0.5 } P3 = { material = 'mud' }"));
    struct Case {
        const char* table;
        const char* material;
        float mass, damping, rot;
    };
    // Each table leaves something out: a missing mass becomes 10 and a missing damping 0.1. P1
    // names no material and gets null, while P2 names an unknown one and gets Default.
    for (const Case& c : {Case{"P1", nullptr, 2.0f, 0.1f, 0.1f}, Case{"P2", "Default", 10.0f, 0.5f, 0.1f},
                          Case{"P3", "mud", 10.0f, 0.1f, 0.1f}}) {
        ScriptDict t;
        ASSERT_TRUE(ScriptDict::GetGlobalTable(t, c.table));
        PhysicsShared p;
        ReadPhysicsParams(p, t);
        EXPECT_EQ(p.material, c.material ? GameMaterialManager::Get()->Find(c.material) : nullptr) << c.table;
        EXPECT_EQ(p.mass, c.mass);
        EXPECT_EQ(p.damping, c.damping);
        EXPECT_EQ(p.rotDamping, c.rot);
    }
    // One error for three tables: leaving the material out is no error, naming an unknown one is.
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Specified invalid material name 'material = nope'!"), 1);
    PhysicsShared p;
    ReadPhysicsParams(p, ScriptDict{});
    EXPECT_EQ(p.mass, 10.0f);
}

TEST_F(PhysicsBindingTest, BodiesByShapeKind) {
    struct Case {
        int kind;
        bool isStatic;
        int shape;  // Bullet shape type
        float a, b;  // box: unused; sphere: radius; cylinders: radius, half height
        Vec3 at;
    };
    const Vec3 origin{0, 0, 0}, centre{1, 2, 3};
    // The bounds set below run from 0 to (2, 4, 6), so the half extents are (1, 2, 3) and also the
    // centre. Dynamic bodies are placed at that centre and static ones at the entity's origin.
    const std::vector<Case> cases = {
        {2, true, BOX_SHAPE_PROXYTYPE, 0, 0, origin},      {2, false, BOX_SHAPE_PROXYTYPE, 0, 0, centre},
        {3, true, SPHERE_SHAPE_PROXYTYPE, 3, 0, origin},   {3, false, SPHERE_SHAPE_PROXYTYPE, 1.998f, 0, centre},
        {4, true, CYLINDER_SHAPE_PROXYTYPE, 3, 1, origin}, {5, false, CYLINDER_SHAPE_PROXYTYPE, 3, 2, centre},
        {6, true, CYLINDER_SHAPE_PROXYTYPE, 2, 3, origin},
    };
    int n = 0;
    for (const Case& c : cases) {
        Toucher* e = Make(("b" + std::to_string(n++)).c_str());
        e->SetLocalBounds(Vec3{0, 0, 0}, Vec3{2, 4, 6});
        e->SetShape(c.kind, c.isStatic ? 1u : 0u);
        ASSERT_TRUE(e->CreatePhysics()) << c.kind;
        PhysicsObject* o = e->GetPhysicsObject();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->m_owner, e);
        const btCollisionShape* shape = o->GetBody()->getCollisionShape();
        EXPECT_EQ(shape->getShapeType(), c.shape) << c.kind << " " << c.isStatic;
        const btVector3 p = o->GetBody()->getWorldTransform().getOrigin();
        EXPECT_NEAR(p.x(), c.at.x, 1e-4f) << c.kind << " " << c.isStatic;
        EXPECT_NEAR(p.y(), c.at.y, 1e-4f);
        EXPECT_NEAR(p.z(), c.at.z, 1e-4f);
        if (c.shape == BOX_SHAPE_PROXYTYPE) {
            // Bullet keeps a box's half extents without its collision margin. The "WithMargin"
            // value is the full size, which is what must match the bounds.
            const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            EXPECT_NEAR(h.x(), 1.0f, 1e-4f);
            EXPECT_NEAR(h.y(), 2.0f, 1e-4f);
            EXPECT_NEAR(h.z(), 3.0f, 1e-4f);
        } else if (c.shape == SPHERE_SHAPE_PROXYTYPE) {
            EXPECT_NEAR(static_cast<const btSphereShape*>(shape)->getRadius(), c.a, 1e-4f);
        } else {
            const auto* cyl = static_cast<const btCylinderShape*>(shape);
            const btVector3 h = cyl->getHalfExtentsWithMargin();
            const int up = cyl->getUpAxis();
            // Kinds 4, 5 and 6 are cylinders along x, y and z. The half height is the half extent
            // on that axis and the radius the larger of the other two: kind 4 has half height 1
            // and radius 3, kind 6 has 3 and 2.
            EXPECT_EQ(up, c.kind - 4);
            EXPECT_NEAR(cyl->getRadius(), c.a, 1e-4f) << c.kind;
            EXPECT_NEAR(h[up], c.b, 1e-4f) << c.kind;
        }
    }
}

TEST_F(PhysicsBindingTest, BodyFlagsAndFailures) {
    struct Case {
        uint32_t flags;
        bool noResponse, collides, kinematic;
    };
    int n = 0;
    // One flag at a time: 0x2 keeps contacts but without response, 0x4 turns collisions off, 0x8
    // makes the body kinematic. The other two properties must stay as they are by default.
    for (const Case& c : {Case{0x2, true, true, false}, Case{0x4, false, false, false}, Case{0x8, false, true, true}}) {
        Toucher* e = Make(("f" + std::to_string(n++)).c_str());
        e->SetShape(2, c.flags);
        ASSERT_TRUE(e->CreatePhysics());
        PhysicsObject* o = e->GetPhysicsObject();
        EXPECT_EQ(o->IsNoContactResponse(), c.noResponse) << c.flags;
        EXPECT_EQ(o->IsKinematic(), c.kinematic) << c.flags;
        EXPECT_EQ((o->GetFlags() & ObjectFlags::kCollisionsOff) == 0, c.collides) << c.flags;
    }
    LogCapture log;
    Toucher* e = Make("nomodel");
    // Kind 1 takes its shape from the def's collision model, and def T has none. The first error
    // gives the reason, the second says that the set-up as a whole failed.
    e->SetShape(1, 0);
    EXPECT_FALSE(e->CreatePhysics());
    EXPECT_EQ(e->GetPhysicsObject(), nullptr);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"nomodel: No collision model for entity def 'T'",
                                                       "nomodel: Failed to initialize physics for entity def 'T'"}));
    Toucher* none = Make("none");
    none->SetShape(0, 0);
    // Kind 0 asks for no body, which counts as success. A true result therefore does not promise a
    // physics object.
    EXPECT_TRUE(none->CreatePhysics());
    EXPECT_EQ(none->GetPhysicsObject(), nullptr);
}

TEST_F(PhysicsBindingTest, ModelBodiesRefuseWhatASimpleBodyCannotUse) {
    struct Case {
        const char* name;
        CollisionImage image;
        bool isStatic;
        const char* message;  // null: made
    };
    CollisionImage twoBodies = CollisionImage::OneBox();
    twoBodies.bodies.push_back(CollisionImage::Body());
    // The second body refers to the same shape as the first, so the image holds two bodies with
    // one shape between them.
    twoBodies.bodies.back().first = 0;
    CollisionImage joints = CollisionImage::OneBox();
    // Used below with a static body, which shows that joints are refused there too and not just
    // for dynamic bodies.
    joints.joints = 1;
    CollisionImage twoShapes = CollisionImage::OneBox();
    twoShapes.bodies[0].count = 2;
    twoShapes.shapes.push_back(CollisionImage::Box(1, 1, 1));
    CollisionImage mesh;
    mesh.bodies.push_back(CollisionImage::Body());
    CollisionImage::Shape tri;
    tri.type = 6;
    // The smallest mesh, three corners and one triangle. The same image is tried as dynamic and as
    // static, so the refusal depends on the kind of body and not on the data.
    tri.block = CollisionImage::MeshBlock({0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 1, 2});
    mesh.shapes.push_back(tri);
    const std::vector<Case> cases = {
        {"two bodies", twoBodies, false, "Invalid model! For simple dynamic physics only one body allowed!"},
        {"joints", joints, true, "Invalid model! For simple dynamic physics joint not allowed!"},
        {"two shapes", twoShapes, false, "Invalid model! To many shapes for bullet! Use only one shape!"},
        {"dynamic mesh", mesh, false, "Invalid model! Invalid shape type for dynamic object!"},
        {"static mesh", mesh, true, nullptr},
        {"dynamic box", CollisionImage::OneBox(), false, nullptr},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = c.image.Build();
        CollisionModel model;
        // Loading must succeed for every image, so that a refusal can come from CreateModelBody
        // alone.
        ASSERT_TRUE(model.Load(bytes.data(), static_cast<uint32_t>(bytes.size()))) << c.name;
        LogCapture log;
        PhysicsObject* o = CreateModelBody(nullptr, model, Matrix44{}, c.isStatic);
        if (c.message) {
            EXPECT_EQ(o, nullptr) << c.name;
            EXPECT_EQ(log.Errors(), std::vector<std::string>{c.message}) << c.name;
        } else {
            EXPECT_NE(o, nullptr) << c.name << log.All();
            // No entity owns this body, so the test removes it, and does so while the collision
            // model it was made from is still in scope.
            if (o) PhysicsWorld::RemoveObject(o);
        }
    }
}

TEST_F(PhysicsBindingTest, JointsVelocitiesAndPlanes) {
    PhysicsBodyParams params;
    PhysicsObject* a = PhysicsWorld::CreateBox(Matrix44{}, Matrix44::FromTranslation(Vec3{1, 2, 3}), Vec3{1, 1, 1},
                                               0, params);
    PhysicsObject* fixed = PhysicsWorld::CreateStaticBox(nullptr, Vec3{1, 1, 1}, Matrix44{}, 0);
    ASSERT_NE(a, nullptr);
    // A body cannot be joined to itself; the call answers with null.
    EXPECT_EQ(CreatePointJointAtPoint(a, a, Vec3{}), nullptr);
    Matrix44 t;
    a->GetTransform(t);
    // The body stands at (1, 2, 3) unrotated, so the world's origin seen from it is (-1, -2, -3).
    // The translation is in row 3 of the matrix.
    const Matrix44 frame = FrameInBody(t, Matrix44{});
    EXPECT_NEAR(frame.m[3][0], -1.0f, 1e-5f);
    EXPECT_NEAR(frame.m[3][1], -2.0f, 1e-5f);
    EXPECT_NEAR(frame.m[3][2], -3.0f, 1e-5f);
    // (2, 2, 2) less the body's position (1, 2, 3) gives (1, 0, -1).
    const Vec3 pivot = PointInBody(t, Vec3{2, 2, 2});
    EXPECT_NEAR(pivot.x, 1.0f, 1e-5f);
    EXPECT_NEAR(pivot.z, -1.0f, 1e-5f);

    // A speed other than zero, so that the zeroing below can be seen.
    a->SetLinearVelocity(Vec3{5, 5, 5});
    PhysicsObject* bodies[2] = {a, fixed};
    const Vec3 p0[2] = {Vec3{0, 0, 0}, Vec3{0, 0, 0}}, p1[2] = {Vec3{1, 0, 0}, Vec3{1, 0, 0}};
    // 0.7071068 is the sine and cosine of 45 degrees, half the angle, so the first body's second
    // pose is turned by 90 degrees about y.
    const Quat q0[2] = {Quat{}, Quat{}}, q1[2] = {Quat{0, 0.7071068f, 0, 0.7071068f}, Quat{}};
    // With no time between the poses a speed would mean dividing by zero, so velocities are set to
    // 0 instead. The static body in the list must be accepted too.
    SetVelocitiesFromPoses(p0, p1, 0.0f, 2, bodies, q0, q1, 1.0f);
    EXPECT_EQ(a->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(a->GetAngularVelocity().y, 0.0f);
    EXPECT_EQ(fixed->GetLinearVelocity().x, 0.0f);
    // One unit in x over half a second gives 2. The count is 1, so only the first body is handled.
    SetVelocitiesFromPoses(p0, p1, 0.5f, 1, bodies, q0, q1, 1.0f);
    EXPECT_NEAR(a->GetLinearVelocity().x, 2.0f, 1e-5f);
    // conj(second) * first turns by -90 degrees about y, over half a second.
    EXPECT_NEAR(a->GetAngularVelocity().y, -3.14159265f, 1e-4f);
    // Two equal rotations have an angle of 0 and no axis. Normalising that axis would give NaN, so
    // a zero vector has to come back.
    const Vec3 still = RotationVector(Quat{}, Quat{});
    EXPECT_EQ(still.x, 0.0f);
    EXPECT_FALSE(std::isnan(still.y));

    // The normal is the cross product of the edges to the second and third points: (1,0,0) x
    // (0,0,1) = (0,-1,0). Swapping those two points would turn it round. The plane passes through
    // the origin, so d is 0.
    const Plane plane = PlaneFromPoints(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1});
    EXPECT_NEAR(plane.normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(plane.normal.y, -1.0f, 1e-6f);
    EXPECT_NEAR(plane.normal.z, 0.0f, 1e-6f);
    EXPECT_EQ(plane.d, 0.0f);
}

// --- Pairs, fed through the world's hooks sub-step by sub-step.
std::vector<ContactRecord> g_touchFeed, g_contactFeed;
// What the world found itself is ignored and the global list is passed on. The list stays until a
// test changes it, so the same pairs are reported again in each sub-step.
void FeedTouches(int, const ContactRecord*) { RecordTouches(static_cast<int>(g_touchFeed.size()), g_touchFeed.data()); }
// The arguments come the other way round from the touch feed: records first, then the count.
void FeedContacts(const ContactRecord*, int) {
    RecordContacts(g_contactFeed.data(), static_cast<int>(g_contactFeed.size()));
}

class PairsTest : public PhysicsBindingTest {
protected:
    void SetUp() override {
        PhysicsBindingTest::SetUp();
        PhysicsWorldHooks hooks;
        hooks.collectTouches = FeedTouches;
        hooks.collectContacts = FeedContacts;
        PhysicsWorld::SetHooks(hooks);
        // The lists are global and may still point to objects the previous test has deleted.
        g_touchFeed.clear();
        g_contactFeed.clear();
        // a is made before b, which gives it the lower handle. The calls expected below follow
        // that order, a first, and not the order of the objects in a record.
        a = Make("a");
        b = Make("b");
        for (int i = 0; i < 3; ++i) {
            // These objects are never put into the world. They serve as the ends of fed pairs,
            // where the owner is what counts.
            objects.push_back(new PhysicsObject());
            objects.back()->m_owner = i == 2 ? static_cast<BaseEntity*>(a) : b;
        }
        extra = new PhysicsObject();
        extra->m_owner = a;
    }
    void TearDown() override {
        for (PhysicsObject* o : objects) delete o;
        delete extra;
        PhysicsBindingTest::TearDown();
    }
    static ContactRecord Record(PhysicsObject* first, PhysicsObject* second) {
        ContactRecord r;
        r.objects[0] = first;
        r.objects[1] = second;
        return r;
    }
    void SubStep() {
        // Steps by exactly one sub-step, so the feeds run once per call and a test can count
        // sub-steps by its calls.
        PhysicsWorld::Step(PhysicsWorld::kSubStep);
    }
    Toucher* a = nullptr;
    Toucher* b = nullptr;
    std::vector<PhysicsObject*> objects;  // 0, 1 of b; 2 of a
    PhysicsObject* extra = nullptr;       // another of a
};

TEST_F(PairsTest, TouchesBeginOnceEndAndBeginAgain) {
    // Three pairs of objects, all between the same two entities. They have to merge into one
    // entity pair with one start call for each side.
    g_touchFeed = {Record(objects[0], objects[2]), Record(objects[1], objects[2]), Record(objects[0], extra)};
    SubStep();
    EXPECT_EQ(TouchPairCount(), 1);
    ProcessTouchEvents();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.start b", "b.start a"}));
    EXPECT_EQ(TouchLinkCount(a, b), 1);
    Journal().clear();
    // The touch goes on and adds no event; the empty sub-step after it ends the touch. Events are
    // collected over both and delivered by ProcessTouchEvents.
    SubStep();
    g_touchFeed.clear();
    SubStep();
    ProcessTouchEvents();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.end b", "b.end a"}));
    EXPECT_EQ(TouchPairCount(), 0);
    Journal().clear();
    g_touchFeed = {Record(objects[0], objects[2])};
    SubStep();
    ProcessTouchEvents();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.start b", "b.start a"}));
    // Removing a touching entity ends the touch, the partner first.
    Journal().clear();
    // The end calls come from Remove itself, without a sub-step or ProcessTouchEvents.
    b->Remove();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.end b", "b.end a"}));
    EXPECT_EQ(TouchLinkCount(a, b), 0);
    // The feed would go on reporting a touch with the removed entity, so it is emptied before the
    // next sub-step.
    g_touchFeed.clear();
    SubStep();
    EXPECT_EQ(TouchPairCount(), 0);
}

TEST_F(PairsTest, ContactsBeginGoOnAndEnd) {
    ContactRecord r = Record(objects[0], objects[2]);
    // The event carries the point with the smallest distance. Points 1 and 2 tie at 0.25 and the
    // first of them wins, hence x = 1 below.
    r.pointCount = 3;
    r.points[0].distance = 1.5f;
    r.points[0].position = Vec3{9, 0, 0};
    r.points[1].distance = 0.25f;
    r.points[1].position = Vec3{1, 0, 0};
    r.points[2].distance = 0.25f;
    r.points[2].position = Vec3{2, 0, 0};
    g_contactFeed = {r};
    // Three sub-steps give three states: 20 when the contact begins, 22 while it goes on and 21
    // when it ends. One ProcessTouchEvents call delivers them in that order.
    SubStep();
    SubStep();
    g_contactFeed.clear();
    SubStep();
    ProcessTouchEvents();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.contact 20 0", "b.contact 20 1", "a.contact 22 0",
                                                   "b.contact 22 1", "a.contact 21 0", "b.contact 21 1"}));
    // Each contact call overwrites lastPoint, so this value comes from the end event, which still
    // carries a point.
    EXPECT_EQ(a->lastPoint.x, 1.0f);
    EXPECT_FALSE(HasContactPartner(a, b));
    EXPECT_EQ(ContactPairCount(), 0);
}

// A removed entity's pairs die at once; once the entity has been deleted,
// the next step drops the dead pair without reading its entities (an
// AddressSanitizer build reports a read of the deleted entity otherwise).
TEST_F(PairsTest, ADeadPairOfADeletedEntityIsDroppedUnread) {
    Toucher* c = Make("c");
    PhysicsObject co;
    co.m_owner = c;
    g_contactFeed = {Record(&co, objects[2])};
    SubStep();
    ProcessTouchEvents();
    ASSERT_EQ(ContactPairCount(), 1);
    // The partner is listed once the contact has begun, so its absence after Remove is caused by
    // Remove.
    ASSERT_TRUE(HasContactPartner(a, c));
    c->Remove();
    EXPECT_FALSE(HasContactPartner(a, c));
    // Two passes are needed, as deletion runs one pass behind removal. The name lookup below
    // confirms that the entity is gone.
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();
    ASSERT_EQ(m_container->GetEntityByName("c"), nullptr);
    Journal().clear();
    g_contactFeed.clear();
    SubStep();
    ProcessTouchEvents();
    // The contact ends without an end call to either side: the pair is dropped quietly.
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(ContactPairCount(), 0);
}

TEST_F(PairsTest, AVehicleIsCalledFirst) {
    LogCapture log;
    Toucher* v = Make("v", "V");
    ASSERT_NE(v, nullptr) << log.All();
    // By handle order a would be called first. This makes sure the test can tell the vehicle rule
    // from that order.
    ASSERT_GT(v->GetHandle(), a->GetHandle());
    PhysicsObject vo;
    vo.m_owner = v;
    g_contactFeed = {Record(&vo, objects[2])};
    SubStep();
    ProcessTouchEvents();
    // The vehicle rule changes who is called first, not the sides: v keeps side 1 and a side 0.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"v.contact 20 1", "a.contact 20 0"}));
    // The question gives the same answer with the two entities in either order.
    EXPECT_TRUE(HasContactPartner(a, v));
    EXPECT_TRUE(HasContactPartner(v, a));
    v->Remove();
    EXPECT_FALSE(HasContactPartner(a, v));
}

TEST_F(PairsTest, MovedObjectsHandTheirTransformsInListOrder) {
    PhysicsBodyParams params;
    Toucher* c = Make("c");
    PhysicsObject* first = PhysicsWorld::CreateBox(Matrix44{}, Matrix44{}, Vec3{1, 1, 1}, 0, params);
    PhysicsObject* second = PhysicsWorld::CreateBox(Matrix44{}, Matrix44::FromTranslation(Vec3{10, 0, 0}),
                                                    Vec3{1, 1, 1}, 0, params);
    PhysicsObject* skipped = PhysicsWorld::CreateBox(Matrix44{}, Matrix44::FromTranslation(Vec3{20, 0, 0}),
                                                     Vec3{1, 1, 1}, 0, params);
    first->m_owner = b;
    second->m_owner = a;
    skipped->m_owner = c;
    // c's box moves in the world like the others, but this flag keeps its transform from being
    // handed to c, so c must not appear in the journal.
    skipped->m_ownerFlags = OwnerFlags::kNoTransformUpdate;
    g_touchFeed = {Record(objects[0], objects[2])};
    SubStep();
    Journal().clear();
    UpdateEntitiesFromPhysics();
    // The touch calls come before the transforms, so an entity has heard of a new touch by the
    // time its position is updated.
    std::vector<std::string> expected = {"a.start b", "b.start a"};
    // The order of the world's list is not fixed by this test, so the expected calls are built by
    // walking the same list.
    for (int i = 0; i < PhysicsWorld::InterpolationCount(); ++i) {
        PhysicsObject* o = PhysicsWorld::InterpolationObject(i);
        if (o == first) expected.push_back("b.fromPhysics");
        if (o == second) expected.push_back("a.fromPhysics");
    }
    // Two touch calls and two transforms. Without this check, a list lacking both boxes would
    // still match the journal.
    EXPECT_GE(expected.size(), 4u);
    EXPECT_EQ(Journal(), expected);
    // Their owners were set by hand and the entities do not hold these bodies, so the test has to
    // remove them.
    for (PhysicsObject* o : {first, second, skipped}) PhysicsWorld::RemoveObject(o);
}

TEST(PairKeys, KeyAndBucket) {
    EXPECT_EQ(PairKey(1, 2), 0x00010002);
    EXPECT_EQ(PairBucket(0x00010002), 1291);
    // A key holds the low 16 bits of each number, the first in the upper half: 0x12345 gives
    // 0x2345 and 0x6789A gives 0x789A. Numbers that differ only above bit 15 therefore share a
    // key.
    EXPECT_EQ(PairKey(0x12345, 0x6789A), static_cast<int32_t>(0x2345789Au));
}

}  // namespace
}  // namespace vk2::ai::test

namespace vk2::ai::test {
namespace {

TEST_F(PhysicsBindingTest, SceneBodiesByShapeMaterial) {
    ASSERT_TRUE(Run("Materials = { Default = { phys = {} }, Water = { phys = { friction = 0.2 } } }"));
    ASSERT_TRUE(GameMaterialManager::Get()->LoadFromGlobals());
    GameMaterialManager::Get()->InitPhysics();
    ASSERT_TRUE(LoadDefs("Def = { S = { class = 'ScenePhysicsEntity' } }"));
    auto* scene = static_cast<ScenePhysicsEntity*>(m_container->SpawnEntityByDefName("S", "scene"));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(GetScenePhysicsEntity(), scene);
    CollisionImage image;
    // "__VEHICLE_CLIP" gets group 18 and "stone" the ordinary group 1. "WaterMuddy" lands in group
    // 21 like "Water", but as no material has that name it takes the default one.
    const char* materials[] = {"__VEHICLE_CLIP", "Water", "WaterMuddy", "stone"};
    for (const char* m : materials) {
        image.bodies.push_back(CollisionImage::Body());
        // The index is taken before the shape is added, so each body points to the one shape
        // pushed right after it.
        image.bodies.back().first = static_cast<int32_t>(image.shapes.size());
        image.shapes.push_back(CollisionImage::Box(1, 1, 1));
        image.shapes.back().material = m;
    }
    image.bodies.push_back(CollisionImage::Body());
    image.bodies.back().name = "pair";
    // This body spans shapes 0 and 1, which makes it a compound. It is logged and left out while
    // the other four are still made, and the call as a whole returns true.
    image.bodies.back().first = 0;
    image.bodies.back().count = 2;
    const std::vector<uint8_t> bytes = image.Build();
    CollisionModel model;
    ASSERT_TRUE(model.Load(bytes.data(), static_cast<uint32_t>(bytes.size())));
    LogCapture log;
    EXPECT_TRUE(scene->AddSceneBodies(model));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"ScenePhysicsEntity: Compound scene body 'pair'! Skipped!"});
    const auto& bodies = scene->SceneBodies();
    ASSERT_EQ(bodies.size(), 4u);
    PhysicsMaterial* water = GameMaterialManager::Get()->FindPhysicsMaterial("Water");
    PhysicsMaterial* fallback = GameMaterialManager::Get()->GetDefault()->GetPhysicsMaterial();
    struct Expect {
        int group;
        PhysicsMaterial* material;
    };
    const Expect expected[] = {{18, fallback}, {21, water}, {21, fallback}, {1, fallback}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bodies[i]->GetCollisionGroup(), expected[i].group) << materials[i];
        EXPECT_EQ(bodies[i]->GetMaterial(), expected[i].material) << materials[i];
        EXPECT_EQ(bodies[i]->m_ownerFlags, OwnerFlags::kSceneGeometry);
        EXPECT_EQ(bodies[i]->m_owner, scene);
    }
    CollisionModel empty;  // no bodies
    // The compound error is still in the capture, so it is cleared to let the next check stand for
    // the empty model alone.
    log.Clear();
    EXPECT_FALSE(scene->AddSceneBodies(empty));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "ScenePhysicsEntity: Empty physics model for scene!"));
    EXPECT_TRUE(ScenePhysicsEntity::BuildLandscapeCollision(scene));
    EXPECT_FALSE(ScenePhysicsEntity::BuildLandscapeCollision(nullptr));
    scene->Remove();
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();
    // The global pointer to the scene entity has to be cleared with the entity; otherwise later
    // callers would get a deleted one.
    EXPECT_EQ(GetScenePhysicsEntity(), nullptr);
}

}  // namespace
}  // namespace vk2::ai::test
