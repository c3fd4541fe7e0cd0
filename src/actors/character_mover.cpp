// BaseCharacter::MoveCharacter: the mover that carries a character through
// the level. The character is swept as the sphere of its hull's radius that
// rests on its origin (the feet); what the sphere runs into it slides along.
#include <cmath>

#include "actors/base_character.h"
#include "core/console/cvar_table.h"
#include "entity/entity_physics.h"
#include "entity/game_materials.h"
#include "entity/navigation_hulls.h"
#include "entity/physics_overlaps.h"
#include "entity/traces.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

namespace vk2::ai {

namespace {

constexpr int kSlidePasses = 4;
// The collision group of the trigger volumes (touchables).
constexpr int kTriggerVolumeGroup = 3;
// Kept between the sphere and what it stopped at, so that the next sweep
// does not start inside it.
constexpr float kContactGap = 0.01f;
// Moves shorter than this are not swept.
constexpr float kMinMove = 1e-5f;

bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The mover never runs into itself or what it carries.
class MoverFilter : public TraceFilter {
public:
    explicit MoverFilter(const BaseEntity* mover) : m_mover(mover) {}
    bool IsIgnored(BaseEntity* entity) const override {
        return entity && (entity == m_mover || m_mover->IsAncestorOf(entity));
    }

private:
    const BaseEntity* m_mover;
};

// Each entity is told once per move.
struct Reported {
    static constexpr int kCapacity = 8;
    BaseEntity* entities[kCapacity] = {};
    int count = 0;
    // True the first time the entity is seen.
    bool Add(BaseEntity* entity) {
        for (int i = 0; i < count; ++i)
            if (entities[i] == entity) return false;
        if (count < kCapacity) entities[count++] = entity;
        return true;
    }
};

BaseCharacter* AsCharacter(BaseEntity* entity) {
    return entity && BaseCharacter::s_record ? ClassCast<BaseCharacter>(entity, *BaseCharacter::s_record) : nullptr;
}

int MaterialId(const GameMaterial* material) { return material ? material->GetIndex() : 0; }

}  // namespace

void BaseCharacter::MoveCharacter(const Vec3& displacement, float dt) {
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    if (!std::isfinite(m_verticalSpeed)) m_verticalSpeed = 0.0f;
    if (!IsFinite(m_elevMemory)) m_elevMemory = Vec3{};
    const Vec3 wanted = IsFinite(displacement) ? displacement : Vec3{};

    // Standing on an elevator, the character rides it: its velocity of this
    // frame (zero without an elevator underfoot). In the air the velocity
    // taken at the take-off stays.
    const bool riding = m_standingOnCollision && m_elevator != kNoEntity;
    if (m_standingOnCollision) UpdateElevatorVelocity();
    const Vec3 carried = m_elevMemory * dt;
    if (m_gravityEnabled) m_verticalSpeed += PhysicsWorld::Gravity().y * dt;
    // The rise of a ridden elevator is added after the ground probe: the
    // probe finds the platform where its body is now, before it moves on.
    const float carriedUp = riding ? carried.y : 0.0f;
    Vec3 move = wanted + carried + Vec3{0.0f, m_verticalSpeed * dt - carriedUp, 0.0f};
    // A move that rises by the character's own doing (a jump's take-off)
    // leaves the ground it started on; the elevator's part does not.
    const bool rising = wanted.y + m_verticalSpeed * dt > kMinMove;
    const Vec3 velocity = dt > 0.0f ? move * (1.0f / dt) : Vec3{};
    const Vec3 start = GetPos();
    Vec3 position = start;

    if (!m_collisionEnabled) {
        SetPosition(position + move + Vec3{0.0f, carriedUp, 0.0f});
        m_standingOnCollision = false;
        m_sliding = false;
        return;
    }

    const float radius = GetHullRadius();
    const Vec3 lift{0.0f, radius, 0.0f};
    const uint32_t mask = static_cast<uint32_t>(m_clipMask);
    MoverFilter filter(this);
    Reported bumped, steppedOn;

    // The slide passes: up to the first thing in the way, then along it.
    for (int pass = 0; pass < kSlidePasses; ++pass) {
        const float length = move.Length();
        if (length < kMinMove) break;
        SweepResult hit;
        SweepSphere(&filter, position + lift, radius, move, hit, mask, QueryKinds::kAll);
        if (hit.count == 0 || hit.fraction >= 1.0f || !IsFinite(hit.normal)) {
            position = position + move;
            break;
        }
        const float travelled = std::fmax(0.0f, hit.fraction * length - kContactGap);
        position = position + move * (travelled / length);
        Vec3 normal = hit.normal.GetNormalized();
        // A hit that the sphere moves away from does not stop it.
        if (Dot(normal, move) >= 0.0f) {
            position = position + move * ((length - travelled) / length);
            break;
        }
        // What is run into hears of it; what is landed on is ground (the
        // probe below), and a character there is stepped on.
        if (hit.entity) {
            if (normal.y < kWalkableNormalY) {
                if (bumped.Add(hit.entity)) OnBumpEntity(hit.entity, velocity);
            } else if (BaseCharacter* below = AsCharacter(hit.entity)) {
                if (steppedOn.Add(below)) below->OnSteppedOn(this);
            }
        }
        // Floors stop the fall, ceilings the rise; steeper ground keeps the
        // part of the fall along it.
        if (normal.y >= kWalkableNormalY && m_verticalSpeed < 0.0f) m_verticalSpeed = 0.0f;
        else if (normal.y < 0.0f && m_verticalSpeed > 0.0f) m_verticalSpeed = 0.0f;
        else if (normal.y > 0.0f && m_verticalSpeed < 0.0f) m_verticalSpeed *= 1.0f - normal.y * normal.y;
        const Vec3 rest = move * ((length - travelled) / length);
        move = rest - normal * Dot(rest, normal);
    }

    // The ground probe: what lies within the skin width below the feet.
    const float skin = cvars::char_skinWidth.GetFloat();
    SweepResult ground;
    const Vec3 down{0.0f, -std::fmax(skin, kMinMove), 0.0f};
    SweepSphere(&filter, position + lift, radius, down, ground, mask, QueryKinds::kAll);
    const bool touching = ground.count > 0 && ground.fraction < 1.0f && IsFinite(ground.normal);
    const Vec3 groundNormal = touching ? ground.normal.GetNormalized() : Vec3{};
    if (touching && groundNormal.y >= kWalkableNormalY && m_verticalSpeed <= 0.0f && !rising) {
        // Stand on it: down to the ground, no more falling.
        position.y -= std::fmax(0.0f, ground.fraction * -down.y - kContactGap);
        m_standingOnCollision = true;
        m_sliding = false;
        m_verticalSpeed = 0.0f;
        SetElevator(ground.entity, groundNormal, MaterialId(ground.material));
        m_footMaterial = ground.material ? ground.material->GetIndex() : -1;
        position.y += carriedUp;
        if (BaseCharacter* below = AsCharacter(ground.entity))
            if (steppedOn.Add(below)) below->OnSteppedOn(this);
    } else {
        m_standingOnCollision = false;
        m_sliding = touching && groundNormal.y < kWalkableNormalY && groundNormal.y > 0.0f;
        SetElevator(nullptr, Vec3{}, 0);
        m_footMaterial = -1;
        position.y += carriedUp;
    }
    SetPosition(position);
    // The steps count what the character walked, not what carried it.
    const Vec3 walked = position - start - Vec3{carried.x, 0.0f, carried.z};
    CountStride(std::sqrt(walked.x * walked.x + walked.z * walked.z));

    // Pick-ups touched: the bodies of their group around the hull.
    const float halfHeight = std::fmax(GetHullSize(m_hullType) * 0.5f, radius);
    OverlapResults touched;
    PhysicsQuerySphere(position + Vec3{0.0f, halfHeight, 0.0f}, touched, halfHeight, QueryKinds::kAll,
                       1u << kPickUpGroup);
    Reported picked;
    for (int i = 0; i < touched.count; ++i) {
        PhysicsObject* object = touched.objects[i];
        BaseEntity* item = object ? static_cast<BaseEntity*>(object->m_owner) : nullptr;
        if (!item || item == this || item->IsRemoved() || !picked.Add(item)) continue;
        PickUpItem(item);
    }

    // Trigger volumes the hull stands in: the character has no body for the
    // physics step to pair with them.
    OverlapResults inTriggers;
    const Vec3 centre = position + Vec3{0.0f, halfHeight, 0.0f};
    PhysicsQueryBox(1u << kTriggerVolumeGroup, QueryKinds::kAll, inTriggers,
                    OrientedBox{centre, Vec3{radius, halfHeight, radius}, Quat{}});
    std::vector<BaseEntity*> triggers;
    for (int i = 0; i < inTriggers.count; ++i) {
        PhysicsObject* object = inTriggers.objects[i];
        if (object && !(object->GetFlags() & ObjectFlags::kCollisionsOff))
            triggers.push_back(static_cast<BaseEntity*>(object->m_owner));
    }
    SetHullTouches(this, triggers);
}

}  // namespace vk2::ai
