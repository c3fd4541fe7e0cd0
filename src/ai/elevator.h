#pragma once
// A platform that travels along one world axis between its placed position
// and a point a fixed distance away. Each Toggle sends it to the other end
// (or back from where it is while it still moves). It moves its body
// kinematically and, each moving frame, publishes that frame's displacement
// as a velocity that characters standing on it add to their own movement.
// It is on the update list only while it moves.
#include "core/math/vec3.h"
#include "entity/animated_entity.h"

namespace vk2::ai {

class Elevator : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    Elevator();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& def) override;
    void Think() override;
    bool PostSpawn() override;
    // When enabled: the box at the far end and a line to it, magenta.
    void DrawDebugInfo(bool enabled, uint32_t word0, uint32_t word1, float alpha) override;
    // The body is built kinematic so that the travel step can move it.
    bool CreatePhysics() override;

    void ActionToggle(const ActionArgs& args);

    // The entity as an elevator, or null.
    static Elevator* Cast(BaseEntity* entity);

    bool IsMoving() const { return m_current != m_target; }
    const Vec3& GetFrameVelocity() const { return m_frameVelocity; }

    float m_dist = 1.0f;
    float m_speed = 0.1f;
    int32_t m_axis = 1;
    bool m_finish = false;
    Vec3 m_delta;
    Vec3 m_frameVelocity;
    float m_current = 0.0f;
    float m_target = 0.0f;
    Vec3 m_velocity;

private:
    // The unit vector of m_axis; an unknown axis is X (the caller logs).
    static bool UnitAxis(int axis, Vec3& out);
    int AxisIndex() const { return m_axis >= 0 && m_axis <= 2 ? m_axis : 0; }
    // m_velocity from the axis and the speed, its axis component with the
    // sign given.
    void SetVelocity(const Vec3& unit, bool positive);
};

// The velocity of this frame of an elevator (zero for any other entity):
// the characters' velocity hook.
Vec3 ElevatorFrameVelocity(BaseEntity* entity);

}  // namespace vk2::ai
