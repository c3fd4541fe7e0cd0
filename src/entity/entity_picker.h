#pragma once
// The free camera's developer picker: the mouse grabs a dynamic body under
// the cursor and drags it through the world on a point joint to a small
// kinematic anchor, or grabs a bodiless entity by its box and moves it
// directly (and turns it about the vertical axis). The scene physics entity
// owns the anchor and holds contact links with the grabbed entity, so that
// removing either one releases the grab.
#include "core/math/vec2.h"
#include "core/math/vec3.h"

namespace vk2 {
class PhysicsObject;
struct PhysicsJoint;
}  // namespace vk2

namespace vk2::ai {

class BaseEntity;

class EntityPicker {
public:
    // The ray of a grab and its length.
    static constexpr float kRayLength = 100.0f;
    static constexpr uint32_t kRayKinds = 3;
    static constexpr uint32_t kRayMask = 0x7FEFFF73u;
    static constexpr float kAnchorRadius = 0.1f;
    static constexpr int kAnchorGroup = 31;

    ~EntityPicker();

    // While the grab button is held: the first call of a press grabs what
    // lies under the cursor (or nothing until the release).
    void Pick(const Vec2& cursor);
    void Release();
    // Turns a grabbed entity by 0.01 x movement radians about world Y.
    void Rotate(float movement);
    void Drag(const Vec2& cursor);

    bool IsActive() const { return m_active != 0; }
    PhysicsObject* GetAnchor() const { return m_anchor; }
    PhysicsJoint* GetJoint() const { return m_joint; }
    BaseEntity* GetGrabbedEntity() const { return m_grabbedEntity; }
    const Vec3& GetGrabPoint() const { return m_grabPoint; }
    // The body the joint holds, null when none.
    PhysicsObject* GetHeldBody() const;

    // The picker of the session, null when none; the camera manager's free
    // camera feeds it with the cursor.
    static EntityPicker* Get();
    static EntityPicker* Create();
    static void Destroy();

private:
    void Attach(PhysicsObject* body);
    void Detach();
    void DropJoint();
    // The cursor ray from the active camera; false without one.
    static bool CursorRay(const Vec2& cursor, Vec3& origin, Vec3& dir);

    uint8_t m_active = 0;
    PhysicsObject* m_anchor = nullptr;
    PhysicsJoint* m_joint = nullptr;
    BaseEntity* m_grabbedEntity = nullptr;
    Vec3 m_grabPoint;
};

}  // namespace vk2::ai
