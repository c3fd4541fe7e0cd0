// The elevator: its definition values, the Toggle action and the travel
// step that moves its kinematic body and publishes the frame's velocity.
#include "ai/elevator.h"

#include <cmath>
#include <cstddef>

#include "app/clock/game_clock.h"
#include "app/devtools/debug_draw_queue.h"
#include "core/kernel/logger.h"
#include "entity/entity_classes.h"
#include "entity/entity_defs.h"
#include "physics/physics_object.h"
#include "render/model/anim_names.h"
#include "script/script_dict.h"

namespace vk2::ai {

// Stays null until RegisterMonsterClasses fills it at start-up. The constructor and Cast both test
// for null, so neither depends on that having happened.
ClassInfo* Elevator::s_record = nullptr;

namespace {

// Properties with this level carry a key name in the table below. Those marked with kSaveOnly pass
// a null key and hold running state.
constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr float kMinValue = 0.01f;
constexpr float kDefaultDist = 1.0f;
constexpr float kDefaultSpeed = 0.1f;
constexpr int kDefaultAxis = 1;

// [0.01, largest float]; a value that is not finite becomes the fallback
// (the clamps would let NaN through and make infinity the largest float).
float ClampTravel(float value, float fallback) {
    // NaN gives the fallback, while a finite 0.005 or -3 is raised to 0.01 by the next line.
    if (!std::isfinite(value)) return fallback;
    return value < kMinValue ? kMinValue : value;
}
// Decides whether Spawn logs a value. It accepts what ClampTravel would return unchanged.
bool IsValidTravel(float value) { return std::isfinite(value) && value >= kMinValue; }

// The result goes into a %s format, where a null pointer would be undefined behaviour, hence the
// empty string.
const char* DefName(const BaseEntity* e) {
    const char* name = e->GetEntityDefName();
    return name ? name : "";
}

// An index other than 0 or 1 reads z, so callers pass AxisIndex(), which stays within 0 to 2.
float Component(const Vec3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
void SetComponent(Vec3& v, int axis, float value) { (axis == 0 ? v.x : (axis == 1 ? v.y : v.z)) = value; }

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& Elevator::StaticClassDesc() {
    using E = Elevator;
    // The table is a function static because its entries use offsets into this class. A member
    // that is renamed, or has its type changed, must be changed here too, since PROP_FLOAT and the
    // like are not checked against the member.
    static const ClassDescEntry entries[] = {
        DescProperty("m_dist", offsetof(E, m_dist), PROP_FLOAT, kLevel, "distace"),
        DescProperty("m_speed", offsetof(E, m_speed), PROP_FLOAT, kLevel, "speed"),
        DescProperty("m_axis", offsetof(E, m_axis), PROP_INT, kLevel, "axis"),
        DescProperty("m_finish", offsetof(E, m_finish), PROP_BOOL, kLevel, "finish"),
        DescProperty("m_delta", offsetof(E, m_delta), PROP_VECTOR, kSaveOnly, nullptr),
        DescProperty("m_frameVelocity", offsetof(E, m_frameVelocity), PROP_VECTOR, kSaveOnly, nullptr),
        DescProperty("m_current", offsetof(E, m_current), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_target", offsetof(E, m_target), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_velocity", offsetof(E, m_velocity), PROP_VECTOR, kSaveOnly, nullptr),
        DescAction("ActionToggle", "Toggle", static_cast<ActionHandler>(&E::ActionToggle)),
    };
    // The count comes from the array's size, so a new entry needs no second edit. The last field
    // links to the parent class's description.
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Elevator",
                                &AnimatedEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

Elevator::Elevator() {
    if (s_record) SetClassInfo(s_record);
}

// Gives null for a null entity, for an entity of another class and before the class record exists.
// The static_cast is reached after IsKindOf has confirmed the type.
Elevator* Elevator::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Elevator*>(entity) : nullptr;
}

// Axis 1 gives (0, 1, 0) and true; axis 5 gives (1, 0, 0) and false. The output is written in both
// cases, so a caller may go on with X after logging.
bool Elevator::UnitAxis(int axis, Vec3& out) {
    out = Vec3{axis == 0 || axis < 0 || axis > 2 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f};
    return axis >= 0 && axis <= 2;
}

// Taking the magnitude first makes the sign depend on the flag alone. The sign is the direction of
// the last trip: negative at rest at the start, positive at rest at the far end, so that one flip
// in ActionToggle points the elevator the right way.
void Elevator::SetVelocity(const Vec3& unit, bool positive) {
    m_velocity = unit * m_speed;
    const int a = AxisIndex();
    const float magnitude = std::fabs(Component(m_velocity, a));
    SetComponent(m_velocity, a, positive ? magnitude : -magnitude);
}

void Elevator::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    m_wrapWorldTransform = def.GetBoolDefault("wrap_world_transform", false);
    m_dist = def.GetFloatDefault("travel_dist", kDefaultDist);
    m_axis = def.GetIntDefault("travel_axis", kDefaultAxis);
    m_speed = def.GetFloatDefault("travel_speed", kDefaultSpeed);
    // Travel is counted from the placed position: m_current 0 is the start and m_dist the far end.
    // Equal current and target mean standing still.
    m_delta = m_frameVelocity = Vec3{};
    m_current = m_target = 0.0f;
    // The checks come before the clamps so that the message shows the value as the definition gave
    // it.
    if (!IsValidTravel(m_dist))
        VK2_ERROR("Invalid 'travel_dist' value '%.3f' for elevator def '%s'!", m_dist, DefName(this));
    if (!IsValidTravel(m_speed))
        VK2_ERROR("Invalid 'travel_speed' value '%.3f' for elevator def '%s'!", m_speed, DefName(this));
    m_dist = ClampTravel(m_dist, kDefaultDist);
    m_speed = ClampTravel(m_speed, kDefaultSpeed);
    Vec3 unit;
    if (!UnitAxis(m_axis, unit)) {
        VK2_ERROR("Invalid 'travel_axis' value for elevator def '%s'!", DefName(this));
        // Stored as 0 to agree with the X vector that UnitAxis has just written.
        m_axis = 0;
    }
    SetVelocity(unit, false);
    // A standing elevator needs no updates; ActionToggle switches them back on.
    SetUpdating(false);
    PlayActivity(rend::GetActivityId("OPEN"), true, true, true);
}

// Checks speed, distance and axis again, because the property table lets level keys set them
// besides the definition, and then rebuilds m_velocity from the final values.
bool Elevator::PostSpawn() {
    const bool ok = AnimatedEntity::PostSpawn();
    if (!std::isfinite(m_speed))
        VK2_ERROR("Invalid 'travel_speed' value '%.3f' for elevator def '%s'!", m_speed, DefName(this));
    m_speed = ClampTravel(m_speed, kDefaultSpeed);
    // The distance may come from the level's "distace" key; only a value
    // that is no number is replaced, since it would keep the lift moving.
    if (!std::isfinite(m_dist)) {
        VK2_ERROR("Invalid 'travel_dist' value '%.3f' for elevator def '%s'!", m_dist, DefName(this));
        m_dist = kDefaultDist;
    }
    Vec3 unit;
    if (!UnitAxis(m_axis, unit)) {
        VK2_ERROR("Invalid axis value for elevator '%s'!", GetName());
        m_axis = 0;
    }
    SetVelocity(unit, false);
    // Starts at the far end. With m_dist 3 on axis 1, an elevator placed at y 10 is moved to y 13
    // with current and target both 3. The velocity is made positive, so the first toggle turns it
    // negative and heads back to 0.
    if (m_finish) {
        Matrix44 m = GetWorldTransform();
        m.SetTranslation(m.GetTranslation() + unit * m_dist);
        SetTransform(m);
        m_current = m_target = m_dist;
        SetVelocity(unit, true);
    }
    return ok;
}

// Swaps the target between the two ends: with m_dist 3, |0 - 3| gives 3 and |3 - 3| gives 0.
// Target and velocity sign must change together. Toggled at 1.2 on the way up, the elevator turns
// and covers just the 1.2 back.
void Elevator::ActionToggle(const ActionArgs&) {
    m_target = std::fabs(m_target - m_dist);
    const int a = AxisIndex();
    SetComponent(m_velocity, a, -Component(m_velocity, a));
    SetUpdating(true);
}

void Elevator::Think() {
    // Values no level writes (a broken saved game): it stays where it is.
    if (!std::isfinite(m_dist) || !std::isfinite(m_current) || !std::isfinite(m_target) ||
        !std::isfinite(m_velocity.x) || !std::isfinite(m_velocity.y) || !std::isfinite(m_velocity.z)) {
        VK2_ERROR("Elevator '%s' has travel values that are not finite; it stops", GetName());
        m_current = m_target = 0.0f;
    }
    // Exact comparison works because the clamp below stores precisely 0 or m_dist on arrival, the
    // same values the target takes. The frame after arrival ends here, which clears the published
    // velocity; otherwise riders would go on being carried.
    if (m_current == m_target) {
        m_delta = m_frameVelocity = Vec3{};
        SetUpdating(false);
        return;
    }
    AnimatedEntity::Think();
    const float dt = GameClock::delta;
    const int a = AxisIndex();
    Vec3 step = m_velocity * dt;
    const float old = m_current;
    const float moved = old + Component(step, a);
    // Limits the travel to its two ends. From 2.95 with m_dist 3 and a step of 0.2, moved is 3.15
    // and m_current becomes 3.
    m_current = moved < 0.0f ? 0.0f : (moved > m_dist ? m_dist : moved);
    const float e = std::fabs(m_current - old);
    const float s = Component(step, a);
    // Cuts the world step down to the distance really gained, here 0.05 and not 0.2, keeping its
    // sign. Without it the body would overshoot the end while m_current said it had arrived.
    SetComponent(step, a, s < -e ? -e : (s > e ? e : s));

    const Matrix44& world = GetWorldTransform();
    Matrix44 target = world;
    target.SetTranslation(world.GetTranslation() + step);
    // Measured before the move below, while the world transform is still the old one.
    m_delta = target.GetTranslation() - GetWorldTransform().GetTranslation();
    // The game clock's reciprocal is 0 for a zero frame time.
    m_frameVelocity = m_delta * GameClock::invDelta;
    // The physics carries the entity along with its body; one without a
    // body moves itself.
    if (PhysicsObject* body = GetPhysicsObject()) body->MoveKinematic(target);
    else SetBoneTransformAndChildren(target, 0);
}

// The flags are changed before the base call so that the body is built with them.
bool Elevator::CreatePhysics() {
    // A static body would be one the kinematic move ignores.
    m_physicsFlags = (m_physicsFlags & ~DefPhysicsFlags::kStatic) | DefPhysicsFlags::kKinematic;
    return AnimatedEntity::CreatePhysics();
}

void Elevator::DrawDebugInfo(bool enabled, uint32_t, uint32_t, float alpha) {
    if (!enabled || !DebugDraw::Get()) return;
    const float a = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    // Puts the alpha in the top byte above magenta: 0.5 becomes 127, giving 0x7FFF00FF. The clamp
    // above keeps the product within 32 bits.
    const uint32_t colour = static_cast<uint32_t>(a * 255.0f) * 0x1000000u + 0xFF00FFu;
    Vec3 unit;
    // The result is ignored, since an unknown axis is drawn along X, just as it travels.
    UnitAxis(m_axis, unit);
    Matrix44 far = GetWorldTransform();
    const Vec3 from = far.GetTranslation();
    far.SetTranslation(from + unit * m_dist);
    DebugDraw::AddTransformedBox(far, m_localMin, m_localMax, colour, 0.0f);
    DebugDraw::AddLine(from, far.GetTranslation(), 0.0f, colour);
}

// Cast accepts null, so the hook may be called with no entity and then yields zero.
Vec3 ElevatorFrameVelocity(BaseEntity* entity) {
    Elevator* elevator = Elevator::Cast(entity);
    return elevator ? elevator->GetFrameVelocity() : Vec3{};
}

}  // namespace vk2::ai
