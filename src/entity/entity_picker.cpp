// The developer picker of the free camera.
#include "entity/entity_picker.h"

#include <cmath>

#include "app/cameras/camera_world.h"
#include "core/console/cvar_table.h"
#include "core/math/ray.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/physics_shared.h"
#include "entity/scene_physics_entity.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/camera/camera_math.h"

namespace vk2::ai {

namespace {

// Turns a held free-camera button into one grab that is picked once, dragged while the button
// stays down and dropped on release. Picking casts the cursor ray: a dynamic body gets a point
// joint to a kinematic anchor, otherwise a bodiless entity whose box the ray meets may be taken.
// Dragging moves the anchor or the entity over a camera-facing plane. A grabbed entity is linked
// with the scene physics entity, and those links must go before the joint, since the held body is
// found through it.
EntityPicker* g_picker = nullptr;

BaseEntity* OwnerOf(const PhysicsObject* object) {
    return object ? static_cast<BaseEntity*>(object->m_owner) : nullptr;
}

void UnlinkFromScene(BaseEntity* entity) {
    ScenePhysicsEntity* scene = GetScenePhysicsEntity();
    if (!entity || !scene || entity->IsRemoved()) return;
    entity->RemoveContactLink(scene);
    scene->RemoveContactLink(entity);
}

// The free camera's feed: a held button grabs on its first frame and drags
// on every frame; the released button lets go.
void FeedFromCamera(bool picking, float x, float y) {
    if (!g_picker) return;
    if (!picking) {
        if (g_picker->IsActive()) g_picker->Release();
        return;
    }
    // Pick does nothing while a grab is active, so calling it on every frame still gives a single
    // grab per press.
    g_picker->Pick({x, y});
    g_picker->Drag({x, y});
}

}  // namespace

EntityPicker* EntityPicker::Get() { return g_picker; }

EntityPicker* EntityPicker::Create() {
    if (!g_picker) g_picker = new EntityPicker();
    SetPickerFeed(&FeedFromCamera);
    return g_picker;
}

// The feed goes first so that the camera has no callback left while the picker is deleted; the
// destructor then lets go of a grab in progress.
void EntityPicker::Destroy() {
    SetPickerFeed(nullptr);
    delete g_picker;
    g_picker = nullptr;
}

EntityPicker::~EntityPicker() {
    if (m_active || m_anchor) Release();
}

// Attach creates the joint with the anchor first and the grabbed body second, so object B is the
// grabbed one.
PhysicsObject* EntityPicker::GetHeldBody() const { return m_joint ? m_joint->GetObjectB() : nullptr; }

// The direction is normalized, so a parameter along the ray is a distance in world units, which
// Drag needs when it compares the hit with the plane.
bool EntityPicker::CursorRay(const Vec2& cursor, Vec3& origin, Vec3& dir) {
    const rend::Camera* camera = rend::GetActiveCamera();
    if (!camera) return false;
    Matrix44 view, projection;
    camera->GetViewMatrix(&view);
    camera->GetProjectionMatrix(&projection);
    origin = camera->position;
    dir = ScreenPointToRayDir(view, cursor, projection.m[0][0], projection.m[1][1],
                              float(cvars::r_width.GetInt()), float(cvars::r_height.GetInt()))
              .GetNormalized();
    return true;
}

void EntityPicker::Pick(const Vec2& cursor) {
    if (m_active) return;
    // Set before the ray is cast: a press that finds nothing stays active and does not search
    // again until Release.
    m_active = 1;
    if (m_anchor) return;
    Vec3 origin, dir;
    if (!CursorRay(cursor, origin, dir)) return;
    const Vec3 end = origin + dir * kRayLength;
    RayHit hit;
    PhysicsObject* body = PhysicsWorld::RayTest(origin, end, hit, kRayKinds, kRayMask);
    if (body && !body->IsStaticOrKinematic()) {
        m_grabPoint = hit.point;
        Attach(body);
        body->WakeUp();
    } else if (cvars::dbg_pickerOnlyPhys.GetInt() == 0) {
        EntityContainer* container = GetEntityContainer();
        const EntityList* list = container ? &container->Entities() : nullptr;
        for (int i = 0; list && i < list->Count(); ++i) {
            BaseEntity* e = list->At(i);
            // The scene physics entity is the partner of every grab, never
            // the grabbed one.
            if (!e || e == GetScenePhysicsEntity() || e->IsRemoved() || e->GetParent() || e->GetPhysicsObject())
                continue;
            // The ray is taken into the entity's local space, where its bounds are an axis-aligned
            // box; the local hit is then taken back to world space.
            Matrix44 inverse;
            rend::MatrixInverse(e->GetWorldTransform(), &inverse);
            BoundingBox box;
            e->GetLocalBounds(box.min, box.max);
            Vec3 localHit;
            if (!RayBoxIntersect(inverse.TransformPoint(origin), inverse.TransformVector(dir), box, localHit))
                continue;
            m_grabPoint = e->GetWorldTransform().TransformPoint(localHit);
            m_grabbedEntity = e;
            BaseEntity::LinkContacts(e, GetScenePhysicsEntity());
            break;
        }
    }
    if (m_joint) {
        BaseEntity* held = OwnerOf(GetHeldBody());
        if (ScenePhysicsEntity* scene = GetScenePhysicsEntity(); held && scene) {
            held->AddContactLink(scene);
            scene->AddContactLink(held);
        }
    }
}

void EntityPicker::DropJoint() {
    if (!m_joint) return;
    PhysicsWorld::RemoveJoint(m_joint);
    m_joint = nullptr;
}

// Expects m_grabPoint to be set already, as both the anchor and the joint are placed there. If the
// anchor cannot be created there is no joint, and Pick then makes no links.
void EntityPicker::Attach(PhysicsObject* body) {
    DropJoint();
    if (m_anchor) {
        m_anchor->Teleport(m_grabPoint);
    } else {
        static const PhysicsShared kDefaultRecord;
        m_anchor = CreateSphereBody(nullptr, &kDefaultRecord, kAnchorRadius, Matrix44::FromTranslation(m_grabPoint),
                                    false, 0);
        if (!m_anchor) return;
        m_anchor->EnableCollision(false);
        m_anchor->SetCollisionGroup(kAnchorGroup);
        m_anchor->SetKinematic(true);
        m_anchor->m_owner = GetScenePhysicsEntity();
    }
    m_joint = CreatePointJointAtPoint(m_anchor, body, m_grabPoint);
}

void EntityPicker::Detach() {
    DropJoint();
    if (m_anchor) {
        m_anchor->m_owner = nullptr;
        PhysicsWorld::RemoveObject(m_anchor);
    }
    m_anchor = nullptr;
}

void EntityPicker::Drag(const Vec2& cursor) {
    if (!m_anchor && !m_grabbedEntity) return;
    Vec3 grab = m_grabPoint;
    if (m_anchor) {
        m_anchor->WakeUp();
        // Where it was last moved to.
        if (const PhysicsMotionState* ms = m_anchor->GetMotionState()) {
            const btVector3& p = ms->m_currentEntityTransform.getOrigin();
            grab = {p.x(), p.y(), p.z()};
        } else {
            grab = m_anchor->GetStoredTransform().GetTranslation();
        }
    }
    Vec3 origin, dir;
    if (!CursorRay(cursor, origin, dir)) return;
    RayHit hit;
    float limit = INFINITY;
    const PhysicsObject* held = GetHeldBody();
    if (PhysicsObject* other = PhysicsWorld::RayTest(origin, origin + dir * kRayLength, hit, kRayKinds, kRayMask)) {
        // A body without an owner counts as another one unless it is the
        // held body itself.
        const bool isHeld = other == held || (OwnerOf(other) && OwnerOf(other) == OwnerOf(held));
        if (!isHeld) limit = hit.distance;
    }
    const rend::Camera* camera = rend::GetActiveCamera();
    const Vec3 facing = camera->GetViewDirection().GetNormalized();
    // The plane passes through the grabbed point, so dragging keeps its depth. With the eye at the
    // origin looking along +Z, a grab at depth 5 and a ray whose z is 0.8 give t = 5 / 0.8 = 6.25.
    // Another body hit at distance 4 is nearer, so its hit point is used instead.
    const float t = RayPlaneIntersect(dir, origin, vk2::Plane(facing, facing.Dot(grab)));
    const Vec3 next = limit < t ? hit.point : origin + dir * t;
    if (m_anchor) {
        m_anchor->MoveKinematic(Matrix44::FromTranslation(next));
        return;
    }
    Matrix44 m = m_grabbedEntity->GetWorldTransform();
    // Moves by the change since the last drag, so the entity keeps its offset from the grabbed
    // point, which is then advanced for the next call.
    m.SetTranslation(m.GetTranslation() + (next - m_grabPoint));
    m_grabbedEntity->MoveTransform(m);
    m_grabPoint = next;
}

void EntityPicker::Rotate(float movement) {
    if (!m_grabbedEntity) return;
    Matrix44 turn;
    turn.SetRotationY(0.01f * movement);
    Matrix44 m = m_grabbedEntity->GetWorldTransform();
    const Vec3 position = m.GetTranslation();
    // The position is taken out for the multiplication and put back after it, so the entity turns
    // in place and is not swung around the world origin.
    m.SetTranslation({0, 0, 0});
    m = Matrix44::Multiply(m, turn);
    m.SetTranslation(position);
    m_grabbedEntity->MoveTransform(m);
}

void EntityPicker::Release() {
    if (m_joint) UnlinkFromScene(OwnerOf(GetHeldBody()));
    UnlinkFromScene(m_grabbedEntity);
    m_active = 0;
    m_grabbedEntity = nullptr;
    if (m_anchor) Detach();
}

}  // namespace vk2::ai
