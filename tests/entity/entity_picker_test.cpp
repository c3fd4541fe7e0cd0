// The developer picker: what a click grabs, the anchor and its joint, the
// drag against walls, and the releases the scene physics entity makes.
#include <cmath>

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>

#include "app/cameras/camera_world.h"
#include "core/console/cvar_table.h"
#include "entity/entity_picker.h"
#include "entity/entity_physics.h"
#include "entity/game_materials.h"
#include "entity/physics_shared.h"
#include "entity/scene_physics_entity.h"
#include "entity_fixture.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"

namespace vk2::ai::test {
namespace {

// An entity with a box body of its local bounds, or none.
class Grabbable : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    Grabbable() { SetClassInfo(&s_classInfo); }
    // Only stores the two values. CreatePhysics builds the body, so this has to be called before
    // it.
    void SetShape(int kind, uint32_t flags) {
        m_physicsDesc = kind;
        m_physicsFlags = flags;
    }
};
// The definition's class name leads to this record, whose functions create and destroy the
// instances.
ClassInfo Grabbable::s_classInfo("Grabbable", sizeof(Grabbable), &CreateClassInstance<Grabbable>,
                                 &DestroyClassInstance, &BaseEntity::s_classInfo);

// Bits for the flags that SetShape stores. With neither set, the body is dynamic.
constexpr uint32_t kStaticFlag = 1, kKinematicFlag = 8;

class PickerTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        // Must follow the base SetUp, which resets the class registry, and come before the
        // definitions that name the class.
        RegisterClassInfo(Grabbable::s_classInfo);
        PhysicsWorld::Init();
        PhysicsWorld::SetHooks(PhysicsWorldHooks{});
        ASSERT_TRUE(PhysicsWorld::CreateWorld());
        // Lets every group collide with every other, so that no result here depends on group
        // filtering.
        for (int g = 0; g < PhysicsWorld::kGroupCount; ++g) PhysicsWorld::SetCollisionGroupMask(g, 0xFFFFFFFFu);
        ReservePhysicsEvents();
        GameMaterialManager::Create();
        ASSERT_TRUE(Run("Materials = { Default = { phys = {} } }"));
        ASSERT_TRUE(GameMaterialManager::Get()->LoadFromGlobals());
        ASSERT_TRUE(LoadDefs("Def = { G = { class = 'Grabbable' }, S = { class = 'ScenePhysicsEntity' } }"));
        // The scene entity has to exist before a grab, because it becomes the owner of the anchor.
        m_scene = static_cast<ScenePhysicsEntity*>(m_container->SpawnEntityByDefName("S", "scene"));
        ASSERT_NE(m_scene, nullptr);
        // With 800 by 600 pixels the point (400, 300) is the exact middle, so its ray runs
        // straight from the camera toward the target of Look.
        cvars::r_width.SetInt(800);
        cvars::r_height.SetInt(600);
        Look({0, 1, 10}, {0, 1, 0});
        rend::PublishActiveCamera(&m_camera);
        m_picker = EntityPicker::Create();
    }
    void TearDown() override {
        // The picker goes first, while the bodies and the world that its anchor and joint belong
        // to still exist. The entities are cleared next, then waiting physics objects are deleted,
        // and the world goes after them.
        EntityPicker::Destroy();
        rend::PublishActiveCamera(nullptr);
        // The variable outlives the test, so it is set back for the next one.
        cvars::dbg_pickerOnlyPhys.SetInt(0);
        m_container->Clear();
        FreePhysicsEvents();
        GameMaterialManager::Destroy();
        PhysicsWorld::DeletePendingObjects();
        PhysicsWorld::DestroyWorld();
        EntityTest::TearDown();
    }
    void Look(const Vec3& from, const Vec3& at) {
        m_camera.position = from;
        m_camera.target = at;
        m_camera.dirty = 1;
    }
    static constexpr Vec2 kCentre{400, 300};
    // A box entity at `at` with half size 0.5; kind 0 has no body.
    Grabbable* Box(const char* name, const Vec3& at, int kind = 2, uint32_t flags = 0) {
        auto* e = static_cast<Grabbable*>(m_container->SpawnEntityByDefName("G", name));
        // Bounds and transform come before CreatePhysics, as the body takes its shape and place
        // from them.
        e->SetLocalBounds({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
        e->MoveTransform(Matrix44::FromTranslation(at));
        e->SetShape(kind, flags);
        // Succeeds for kind 0 too, although no body results.
        EXPECT_TRUE(e->CreatePhysics());
        // Without a body there is no object to adjust, and static or kinematic bodies are skipped.
        // Dynamic ones lose their gravity so that they would not fall out of the ray.
        if (PhysicsObject* o = e->GetPhysicsObject(); o && !o->IsStaticOrKinematic())
            o->GetBody()->setGravity(btVector3(0, 0, 0));
        return e;
    }
    Vec3 AnchorTarget() const {
        // Reads the motion state instead of the body: Bullet takes the position of a kinematic
        // body from there when it steps, and these tests do not step the world. Needs a held
        // anchor.
        const btVector3& p = m_picker->GetAnchor()->GetMotionState()->m_currentEntityTransform.getOrigin();
        return {p.x(), p.y(), p.z()};
    }

    rend::Camera m_camera;
    ScenePhysicsEntity* m_scene = nullptr;
    EntityPicker* m_picker = nullptr;
};

// A press that hits nothing still counts as a press. The crate that appears under the cursor is
// therefore ignored until Release ends it, and Drag has nothing to move meanwhile.
TEST_F(PickerTest, AClickOnNothingStaysActiveUntilTheRelease) {
    m_picker->Pick(kCentre);
    EXPECT_TRUE(m_picker->IsActive());
    Grabbable* crate = Box("crate", {0, 1, 0});
    m_picker->Pick(kCentre);  // the same press: nothing more happens
    EXPECT_EQ(m_picker->GetAnchor(), nullptr);
    EXPECT_EQ(m_picker->GetGrabbedEntity(), nullptr);
    m_picker->Drag(kCentre);
    m_picker->Release();
    EXPECT_FALSE(m_picker->IsActive());
    m_picker->Pick(kCentre);
    ASSERT_NE(m_picker->GetAnchor(), nullptr);
    EXPECT_EQ(m_picker->GetHeldBody(), crate->GetPhysicsObject());
}

TEST_F(PickerTest, DynamicBodiesHangOnAnAnchorOwnedByTheSceneEntity) {
    Grabbable* crate = Box("crate", {0, 1, 0});
    m_picker->Pick(kCentre);
    PhysicsObject* anchor = m_picker->GetAnchor();
    ASSERT_NE(anchor, nullptr);
    ASSERT_NE(m_picker->GetJoint(), nullptr);
    EXPECT_EQ(m_picker->GetGrabbedEntity(), nullptr);
    // The ray comes from z = 10 and meets the near face of the box, centred at 0 with half size
    // 0.5, at z = 0.5. The anchor starts at that very point.
    EXPECT_TRUE(Vec3::IsNear(m_picker->GetGrabPoint(), {0, 1, 0.5f}, 1e-3f));
    EXPECT_TRUE(Vec3::IsNear(anchor->GetStoredTransform().GetTranslation(), {0, 1, 0.5f}, 1e-3f));
    EXPECT_EQ(anchor->GetBody()->getCollisionShape()->getShapeType(), SPHERE_SHAPE_PROXYTYPE);
    EXPECT_NEAR(static_cast<const btSphereShape*>(anchor->GetBody()->getCollisionShape())->getRadius(), 0.1f, 1e-5f);
    EXPECT_EQ(anchor->GetGroup(), 1u << 31);
    EXPECT_TRUE(anchor->IsKinematic());
    // The anchor only carries the joint; with collisions off it cannot push the bodies it passes
    // through.
    EXPECT_NE(anchor->GetFlags() & ObjectFlags::kCollisionsOff, 0u);
    EXPECT_EQ(anchor->m_owner, m_scene);
    // The link runs both ways, so the removal of either entity can lead to the release of the
    // grab.
    EXPECT_TRUE(crate->HasContactLink(m_scene));
    EXPECT_TRUE(m_scene->HasContactLink(crate));

    m_picker->Release();
    EXPECT_EQ(m_picker->GetAnchor(), nullptr);
    EXPECT_EQ(m_picker->GetJoint(), nullptr);
    EXPECT_FALSE(crate->HasContactLink(m_scene));
    EXPECT_FALSE(m_scene->HasContactLink(crate));
    PhysicsWorld::DeletePendingObjects();
}

// A wall neither gets grabbed nor shields what is behind it: the ghost at z = -5 is picked through
// it when entities without a body are allowed.
TEST_F(PickerTest, StaticAndKinematicBodiesAreNeverGrabbed) {
    for (uint32_t flags : {kStaticFlag, kKinematicFlag}) {
        Grabbable* wall = Box(flags == kStaticFlag ? "wall" : "mover", {0, 1, 0}, 2, flags);
        Grabbable* ghost = Box("ghost", {0, 1, -5}, 0);  // no body, behind the wall
        for (int onlyPhys : {1, 0}) {
            cvars::dbg_pickerOnlyPhys.SetInt(onlyPhys);
            m_picker->Pick(kCentre);
            EXPECT_EQ(m_picker->GetAnchor(), nullptr) << flags;
            EXPECT_EQ(m_picker->GetGrabbedEntity(), onlyPhys ? nullptr : ghost) << flags << onlyPhys;
            // The link with the scene entity lasts exactly as long as the ghost is grabbed.
            EXPECT_EQ(ghost->HasContactLink(m_scene), onlyPhys == 0);
            m_picker->Release();
            EXPECT_FALSE(ghost->HasContactLink(m_scene));
        }
        wall->Remove();
        ghost->Remove();
        // Deletes both entities, so that the next flag starts with a clear view.
        Frame();
    }
    // A dynamic body in front wins over the box behind it.
    Box("ghost2", {0, 1, -5}, 0);
    // The loop ended with the setting at 0, so the ghost could be picked here, yet the dynamic
    // body wins.
    Grabbable* crate = Box("crate", {0, 1, 0});
    m_picker->Pick(kCentre);
    EXPECT_EQ(m_picker->GetHeldBody(), crate->GetPhysicsObject());
    EXPECT_EQ(m_picker->GetGrabbedEntity(), nullptr);
}

TEST_F(PickerTest, DragFollowsTheCursorPlaneAndStopsAtWalls) {
    Box("crate", {0, 1, 0});
    m_picker->Pick(kCentre);
    ASSERT_NE(m_picker->GetAnchor(), nullptr);
    // Turn the view toward (5, 1, 0.5): the cursor ray leaves the grab plane
    // (perpendicular to the view through the anchor) at origin + dir * t.
    Look({0, 1, 10}, {5, 1, 0.5f});
    const Vec3 dir = Vec3{5, 0, -9.5f}.GetNormalized();
    // The distance is the camera-to-anchor vector projected on the view direction: 90.25 / 10.74
    // is about 8.41, which puts the target near (3.92, 1, 2.56).
    const float t = Vec3{0, 0, -9.5f}.Dot(dir);
    m_picker->Drag(kCentre);
    const Vec3 moved = AnchorTarget();
    EXPECT_TRUE(Vec3::IsNear(moved, Vec3{0, 1, 10} + dir * t, 1e-3f));
    // Back: the ray meets the held body itself, which limits nothing.
    Look({0, 1, 10}, {0, 1, 0});
    m_picker->Drag(kCentre);
    // The plane passes through the anchor's latest position, so the depth stays at about 2.56 and
    // does not return to the 0.5 of the first grab.
    EXPECT_TRUE(Vec3::IsNear(AnchorTarget(), {0, 1, moved.z}, 1e-3f));
    // A wall standing in the way stops the anchor at its surface.
    PhysicsWorld::CreateStaticBox(nullptr, {0.5f, 5, 6}, Matrix44::FromTranslation({3, 1, 0}), 0);
    Look({0, 1, 10}, {5, 1, 0.5f});
    m_picker->Drag(kCentre);
    const Vec3 stop = AnchorTarget();
    // The wall's near side is at x = 3 - 0.5 = 2.5. The ray gets there halfway to (5, 1, 0.5), at
    // z = 5.25, before it reaches the drag plane at about x = 3.07.
    EXPECT_NEAR(stop.x, 2.5f, 1e-3f);
    EXPECT_NEAR(stop.z, 10.0f - 9.5f * 0.5f, 1e-3f);
}

// Without a body there is no anchor or joint, and Drag and Rotate write the entity's transform
// themselves.
TEST_F(PickerTest, BodilessEntitiesMoveAndTurnDirectly) {
    Grabbable* ghost = Box("ghost", {0, 1, 0}, 0);
    m_picker->Pick(kCentre);
    ASSERT_EQ(m_picker->GetGrabbedEntity(), ghost);
    Look({2, 1, 10}, {2, 1, 0});  // a sideways step of the camera
    m_picker->Drag(kCentre);
    // The camera moved 2 along x with its direction unchanged, so the ghost moves by the same 2
    // and keeps its depth.
    EXPECT_TRUE(Vec3::IsNear(ghost->GetPos(), {2, 1, 0}, 1e-3f));
    // One unit of input turns by 0.01 radians, so 157.07963 gives 1.5707963, a quarter turn.
    m_picker->Rotate(157.07963f);  // 90 degrees
    const Matrix44& m = ghost->GetWorldTransform();
    // Accepts either direction of turn; the checks below require that the up axis and the position
    // stay as they were.
    EXPECT_TRUE(Vec3::IsNear(m.GetRow(0), {0, 0, -1}, 1e-4f) || Vec3::IsNear(m.GetRow(0), {0, 0, 1}, 1e-4f));
    EXPECT_NEAR(m.GetRow(1).y, 1.0f, 1e-5f);
    EXPECT_TRUE(Vec3::IsNear(ghost->GetPos(), {2, 1, 0}, 1e-4f));
}

TEST_F(PickerTest, RemovalsReleaseTheGrab) {
    // The grabbed entity goes.
    Grabbable* crate = Box("crate", {0, 1, 0});
    m_picker->Pick(kCentre);
    ASSERT_NE(m_picker->GetJoint(), nullptr);
    crate->Remove();
    // The grab ends inside Remove itself, before Frame deletes the entity, so the picker does not
    // keep a joint to a deleted body.
    EXPECT_FALSE(m_picker->IsActive());
    EXPECT_EQ(m_picker->GetAnchor(), nullptr);
    EXPECT_EQ(m_picker->GetJoint(), nullptr);
    Frame();
    PhysicsWorld::DeletePendingObjects();

    // The scene entity goes while a body is held.
    Grabbable* second = Box("second", {0, 1, 0});
    m_picker->Pick(kCentre);
    ASSERT_NE(m_picker->GetJoint(), nullptr);
    m_scene->Remove();
    EXPECT_FALSE(m_picker->IsActive());
    EXPECT_EQ(m_picker->GetAnchor(), nullptr);
    // Has to come before Frame, which deletes the entity m_scene points to.
    EXPECT_FALSE(second->HasContactLink(m_scene));
    Frame();
    PhysicsWorld::DeletePendingObjects();
    // Losing the anchor's owner costs the held entity its link but not its body.
    EXPECT_NE(second->GetPhysicsObject(), nullptr);
}

TEST_F(PickerTest, TheFreeCameraFeedsThePicker) {
    Grabbable* crate = Box("crate", {0, 1, 0});
    // The flag tells whether the button is down: true picks, and false releases.
    GetCameraWorld().FeedPicker(true, kCentre.x, kCentre.y);
    EXPECT_EQ(m_picker->GetHeldBody(), crate->GetPhysicsObject());
    GetCameraWorld().FeedPicker(false, kCentre.x, kCentre.y);
    EXPECT_FALSE(m_picker->IsActive());
    EntityPicker::Destroy();
    // The pointer is stale after Destroy. TearDown calls Destroy once more, so a second call has
    // to be harmless.
    m_picker = nullptr;
    GetCameraWorld().FeedPicker(true, kCentre.x, kCentre.y);  // no picker: nothing
    EXPECT_EQ(GetPickerFeed(), nullptr);
}

}  // namespace
}  // namespace vk2::ai::test
