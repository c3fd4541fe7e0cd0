/*
 * Runs an animal that idles, follows a path round obstacles and strikes at a vehicle that has
 * touched it. Each Think refreshes the obstacle list, runs the current state, then the base
 * entity's Think, and finally rights the body, so steering works on current obstacles. Contact
 * stores a vehicle's handle; idle and patrol notice it and switch to the attack, which clears it
 * on giving up. Steering remembers its last direction to settle ties. Positions are compared
 * through their nearest wrapped image, because the world repeats across its seam.
 */
#include "level/animal.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "app/clock/game_clock.h"
#include "app/devtools/debug_draw_queue.h"
#include "core/kernel/logger.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_physics.h"
#include "entity/entity_view_world.h"
#include "entity/physics_overlaps.h"
#include "entity/physics_shared.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "platform/random.h"
#include "script/script_dict.h"
#include "world/scene.h"

namespace vk2::ai {

// One record for the class, filled by RegisterAnimalClass or by the first constructor to find it
// null.
ClassInfo* Animal::s_record = nullptr;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kSectorAngle = kTwoPi / 32.0f;  // 11.25 degrees
constexpr float kRadiansToDegrees = 57.29578f;
// The largest float: a sector no obstacle touches compares farther than the target.
constexpr float kEmpty = 3.4028235e38f;
constexpr uint32_t kObstacleKinds = 3;
constexpr uint32_t kObstacleMask = 0x100000;

float Random01() { return static_cast<float>(plat::Random()) / static_cast<float>(plat::kRandMax); }

// Accepts null, and answers false while no class named Vehicle is registered. Derived classes
// count as vehicles.
bool IsVehicle(const BaseEntity* e) {
    const ClassInfo* vehicle = FindClassInfo("Vehicle");
    return e && vehicle && e->IsKindOf(*vehicle);
}

// Signed angle about the up axis from a to b (radians, positive to the
// left of a facing -z: a turn that takes +z toward +x).
float SignedAngle(const Vec3& a, const Vec3& b) {
    // From (0, 0, 1) to (1, 0, 0) the cross term is 1 and the dot 0, giving +90 degrees. The
    // lengths cancel in atan2, so the inputs need not be unit vectors.
    const float cross = a.z * b.x - a.x * b.z;
    return std::atan2(cross, a.x * b.x + a.z * b.z);
}

// Uses the same sign as SignedAngle: +90 degrees takes (0, 0, 1) to (1, 0, 0). Height is left as
// it is.
Vec3 RotateAboutUp(const Vec3& d, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {d.x * c + d.z * s, d.y, -d.x * s + d.z * c};
}

float WrapAngle(float a) {
    while (a > kPi) a -= kTwoPi;
    while (a < -kPi) a += kTwoPi;
    return a;
}

// The remainder of a negative number is negative in C++, so 32 is added: -1 becomes 31, not -1.
int Modulo32(int i) { return ((i % 32) + 32) % 32; }

Vec3 Horizontal(const Vec3& v) { return {v.x, 0.0f, v.z}; }

// Height plays no part: a box 1 wide and 3 long gives 1.5.
float HalfLargerExtent(const Vec3& lo, const Vec3& hi) { return 0.5f * std::max(hi.x - lo.x, hi.z - lo.z); }

}  // namespace

// Sector 16 begins at angle 0 and sector 0 at -180 degrees; +180 degrees comes to 32 and wraps to
// 0. An angle of 0.3 gives 17.5, so 17 here and 18 from the ceiling version.
int SteeringSectorFloor(float angle) {
    return Modulo32(static_cast<int>(std::floor((angle + kPi) / kSectorAngle)));
}
int SteeringSectorCeil(float angle) { return Modulo32(static_cast<int>(std::ceil((angle + kPi) / kSectorAngle))); }

// Splits the circle round the origin into 32 sectors, with sector 16 straight at the target. Each
// sector keeps the distance of the nearest obstacle covering it and is clear when that is beyond
// the target. The search widens from 16 to both sides until it finds a clear one.
Vec3 SteerAround(const Vec3& origin, const Vec3& target, const Vec3& previous, const SteeringObstacle* obstacles,
                 int count) {
    const Vec3 to = Horizontal(rend::Scene::NearestWrappedPosition(target, origin) - origin);
    const float k = to.Length();
    // Standing on the target leaves no direction to compute, so the last one is kept. Written this
    // way, the test also catches a distance that is not a number.
    if (!(k > 0.0f)) return previous;
    const Vec3 d = to * (1.0f / k);
    float sectors[32];
    std::fill(std::begin(sectors), std::end(sectors), kEmpty);
    for (int o = 0; o < count; ++o) {
        const SteeringObstacle& ob = obstacles[o];
        for (int b = 0; b < ob.count; ++b) {
            const ObstacleBox& box = ob.boxes[b];
            const Vec3 centreWorld = ob.world.TransformPoint((box.min + box.max) * 0.5f);
            const Vec3 centre = rend::Scene::NearestWrappedPosition(centreWorld, origin);
            const Vec3 rel = Horizontal(centre - origin);
            // The centre's distance stands for the whole box in every sector it covers.
            const float distance = rel.Length();
            const float centreAngle = SignedAngle(d, rel);
            // The spread is measured from the centre's direction, so it starts at zero and grows
            // to either side.
            float lo = 0.0f, hi = 0.0f;
            for (int c = 0; c < 8; ++c) {
                const Vec3 corner{(c & 1) ? box.max.x : box.min.x, (c & 2) ? box.max.y : box.min.y,
                                  (c & 4) ? box.max.z : box.min.z};
                // The corner beside the centre's image, so that the box
                // stays whole across the world's seam.
                const Vec3 p = centre + (ob.world.TransformPoint(corner) - centreWorld);
                // Wrapping keeps a box behind the animal narrow: with the centre at 175 degrees
                // and a corner at -175, the difference of -350 becomes +10.
                const float a = WrapAngle(SignedAngle(d, Horizontal(p - origin)) - centreAngle);
                lo = std::min(lo, a);
                hi = std::max(hi, a);
            }
            // The range stays unwrapped so that it runs upward; only the array index wraps. A box
            // from 150 to 190 degrees gives 29 to 33, which marks sectors 29, 30, 31, 0 and 1.
            const int first = static_cast<int>(std::floor((centreAngle + lo + kPi) / kSectorAngle));
            int last = static_cast<int>(std::ceil((centreAngle + hi + kPi) / kSectorAngle));
            // A full circle at most, so no sector is visited twice.
            if (last - first >= 32) last = first + 31;
            for (int i = first; i <= last; ++i) {
                float& s = sectors[Modulo32(i)];
                s = std::min(s, distance);
            }
        }
    }
    // Strictly farther: an obstacle exactly as far as the target blocks.
    const auto clear = [&](int sector) { return sectors[sector] > k; };
    // Tries sectors 1 to 31, the straight way first; sector 0, directly behind, is never chosen.
    for (int i = 0; i < 16; ++i) {
        const bool plus = clear(16 + i);
        const bool minus = i > 0 && clear(16 - i);
        if (i == 0 && plus) return d;
        if (!plus && !minus) continue;
        const Vec3 right = RotateAboutUp(d, static_cast<float>(i) * kSectorAngle);
        const Vec3 left = RotateAboutUp(d, -static_cast<float>(i) * kSectorAngle);
        if (plus && !minus) return right;
        if (minus && !plus) return left;
        // Both sides are open at the same angle. The smaller cross product is the one more in line
        // with the previous direction, which keeps the animal from swinging between sides each
        // frame.
        return right.Cross(previous).LengthSq() < left.Cross(previous).LengthSq() ? right : left;
    }
    // Everything is blocked: head straight for the target.
    return d;
}

Animal::Animal() : m_stateThread(this) {
    // The record must exist before SetClassInfo uses it, even if nothing registered the class
    // beforehand.
    if (!s_record) RegisterAnimalClass();
    SetClassInfo(s_record);
    SetUpdating(true);
}

Animal::~Animal() { m_stateThread.Release(); }

Animal::StageFn Animal::GetStateHandler(int stateId) {
    switch (stateId) {
    case kStateIdle: return &Animal::StageIdle;
    case kStatePatrol: return &Animal::StagePatrol;
    case kStateRamAttack: return &Animal::StageRamAttack;
    default: return nullptr;
    }
}

void Animal::Spawn(const ScriptDict& defTable) {
    // The wrap flag is read by the animated entity.
    AnimatedEntity::Spawn(defTable);
    // Cleared first, so idle is the only state waiting after a spawn.
    m_stateThread.ClearStates();
    m_stateThread.QueueStateById(kStateIdle);
}

void Animal::AddBoundsObstacle() { AddObstacleBox(m_localMin, m_localMax, 0); }

bool Animal::PostSpawn() {
    AddBoundsObstacle();
    return AnimatedEntity::PostSpawn();
}

void Animal::LoadRuntime(SaveGame& save) {
    AnimatedEntity::LoadRuntime(save);
    // A loaded game runs no PostSpawn: the obstacle box again.
    AddBoundsObstacle();
}

bool Animal::CreatePhysics() {
    Vec3 lo = m_localMin, hi = m_localMax;
    const ScriptDict* def = m_def && m_def->table.IsValid() ? &m_def->table : nullptr;
    Vec3 boxMin, boxMax;
    // The definition's box replaces the bounds only when both corners are given; one alone is
    // ignored.
    if (def && def->GetVec3("phys_box_min", boxMin) && def->GetVec3("phys_box_max", boxMax)) {
        lo = boxMin;
        hi = boxMax;
    }
    // Corners (-1, 0, -2) and (1, 2, 2) give half sizes (1, 1, 2), and the offset below moves the
    // box to its centre (0, 1, 0). Swapped corners give a negative half size and are rejected by
    // the next test.
    const Vec3 half = (hi - lo) * 0.5f;
    if (!(std::isfinite(half.x) && std::isfinite(half.y) && std::isfinite(half.z) && half.x > 0.0f && half.y > 0.0f &&
          half.z > 0.0f && std::isfinite(lo.x + lo.y + lo.z))) {
        VK2_ERROR("%s: bad physics box for Animal def '%s': no body", GetName(),
                  GetEntityDefName() ? GetEntityDefName() : "");
        return false;
    }
    const Matrix44 offset = Matrix44::FromTranslation((lo + hi) * 0.5f);
    const PhysicsShared* params = m_def ? &m_def->physics : nullptr;
    PhysicsObject* body = CreateBoxBody(&offset, params, half, GetWorldTransform(), false, 0);
    if (!body) return false;
    // ScanObstacles finds the entity behind a body through this pointer.
    body->m_owner = this;
    m_physicsObject = body;
    return true;
}

void Animal::MovePhysicsKinematic() { UpdateKinematicPhysics(BoneMask::All()); }

void Animal::UpdateKinematicPhysics(const BoneMask& bones) {
    // There is a single body, tied to bone 0; updates that leave that bone out do not concern it.
    if (!bones.Has(0) || !m_physicsObject) return;
    if ((m_physicsObject->GetFlags() & ObjectFlags::kDynamic) && PhysicsThreadAllowed()) m_physicsObject->WakeUp();
    m_physicsObject->Teleport(GetWorldTransform());
}

// Resolves the stored handle on each call, so a vehicle removed since the contact reads as no
// threat.
BaseEntity* Animal::GetThreat() const {
    EntityContainer* c = GetEntityContainer();
    BaseEntity* e = c && m_threat != kNoEntity ? c->GetEntity(m_threat) : nullptr;
    return e && !e->IsRemoved() ? e : nullptr;
}

void Animal::OnContact(const void* contactEvent, int side) {
    AnimatedEntity::OnContact(contactEvent, side);
    const ContactEvent* ev = static_cast<const ContactEvent*>(contactEvent);
    // The first vehicle is kept while it exists; later contacts cannot replace it.
    if (!ev || GetThreat()) return;
    BaseEntity* other = side ? ev->a : ev->b;
    // Should the side point at the animal itself, the other party is taken.
    if (other == this) other = side ? ev->b : ev->a;
    if (IsVehicle(other)) m_threat = other->GetHandle();
}

float Animal::YawTo(const Vec3& direction) {
    return SignedAngle(Horizontal(GetDirection()), Horizontal(direction)) * kRadiansToDegrees;
}

// Takes the same sign as YawTo, so turning by YawTo's result faces that direction. The facing is
// flattened first, which drops any pitch.
void Animal::Turn(float degrees) {
    const Vec3 facing = Horizontal(GetDirection());
    SetPositionDirection(RotateAboutUp(facing, degrees / kRadiansToDegrees), GetPos());
}

void Animal::DropReachedWaypoints() {
    // Reach is half the larger horizontal extent, but the distance includes height. Several
    // waypoints can go in one call.
    const float reach = HalfLargerExtent(m_localMin, m_localMax);
    const Vec3 at = GetPos();
    while (!m_path.Empty()) {
        const Vec3 next = rend::Scene::NearestWrappedPosition(m_path.Next().Position(), at);
        if ((next - at).Length() >= reach) break;
        m_path.PopPoint();
    }
}

void Animal::ScanObstacles() {
    EntityContainer* container = GetEntityContainer();
    if (GameClock::gameTime >= m_nextScanTime) {
        // A full scan comes every 2 to 3 units of game time, and the random part spreads the scans
        // of many animals over different frames.
        m_nextScanTime = GameClock::gameTime + 2.0f + Random01();
        m_obstacleCount = 0;
        OverlapResults found;
        PhysicsQuerySphere(GetPos(), found, kScanRadius, kObstacleKinds, kObstacleMask);
        for (int i = 0; i < found.count && m_obstacleCount < kMaxObstacles; ++i) {
            BaseEntity* owner = found.objects[i] ? static_cast<BaseEntity*>(found.objects[i]->m_owner) : nullptr;
            if (!owner || owner->IsAncestorOf(this)) continue;
            const EntityHandle h = owner->GetHandle();
            // An entity with several bodies in the sphere is listed once.
            if (std::find(m_obstacles, m_obstacles + m_obstacleCount, h) != m_obstacles + m_obstacleCount) continue;
            m_obstacles[m_obstacleCount++] = h;
        }
        return;
    }
    // Between scans, vanished entities are squeezed out in place; the order of the rest is kept.
    int kept = 0;
    for (int i = 0; i < m_obstacleCount; ++i) {
        BaseEntity* e = container ? container->GetEntity(m_obstacles[i]) : nullptr;
        if (e && !e->IsRemoved()) m_obstacles[kept++] = m_obstacles[i];
    }
    m_obstacleCount = kept;
}

Vec3 Animal::SteerToward(const Vec3& point) {
    EntityContainer* container = GetEntityContainer();
    std::vector<ObstacleBox> boxes;
    std::vector<SteeringObstacle> obstacles;
    std::vector<std::pair<size_t, int>> spans;
    for (int i = 0; i < m_obstacleCount; ++i) {
        BaseEntity* e = container ? container->GetEntity(m_obstacles[i]) : nullptr;
        if (!e) continue;
        ObstacleBox own[8];
        const int n = e->GetObstacleBoxes(own, 8);
        if (n <= 0) continue;
        SteeringObstacle ob;
        ob.world = e->GetWorldTransform();
        ob.count = n;
        // Offsets are noted instead of pointers, because the vector may move its contents as it
        // grows.
        spans.emplace_back(boxes.size(), n);
        boxes.insert(boxes.end(), own, own + n);
        obstacles.push_back(ob);
    }
    // Safe to point into the vector now that it no longer grows.
    for (size_t i = 0; i < obstacles.size(); ++i) obstacles[i].boxes = boxes.data() + spans[i].first;
    m_steerDirection = SteerAround(GetPos(), point, m_steerDirection, obstacles.data(),
                                   static_cast<int>(obstacles.size()));
    return m_steerDirection;
}

int Animal::StageIdle(int& stage) {
    // Set up once per entry into the state; the wait lasts 3 to 5 units of game time.
    if (stage == 0) {
        m_decisionTimer = GameClock::gameTime + 3.0f + 2.0f * Random01();
        UpdateActivity(kActivityIdle, true);
        stage = 1;
    }
    if (GetThreat()) {
        m_stateThread.SwitchStateById(kStateRamAttack);
        return StageResult::kDone;
    }
    if (GameClock::gameTime >= m_decisionTimer) {
        m_stateThread.SwitchStateById(kStatePatrol);
        return StageResult::kDone;
    }
    return StageResult::kWait;
}

int Animal::StagePatrol(int& stage) {
    stage = 1;
    if (GetThreat()) {
        m_stateThread.SwitchStateById(kStateRamAttack);
        return StageResult::kDone;
    }
    DropReachedWaypoints();
    // Tested after the reached points are dropped, so arriving at the last one ends the patrol in
    // the same run.
    if (m_path.Empty()) {
        m_stateThread.SwitchStateById(kStateIdle);
        return StageResult::kDone;
    }
    const Vec3 steer = SteerToward(m_path.Next().Position());
    const float d = YawTo(steer);
    // Within 20 degrees it walks and bends its course by at most 45 degrees per unit of game time:
    // 0.9 at a delta of 0.02. Beyond that it plays a turning activity and leaves Turn alone.
    if (std::fabs(d) < 20.0f) {
        UpdateActivity(kActivityWalk, true);
        const float most = 45.0f * GameClock::delta;
        Turn(std::clamp(d, -most, most));
    } else {
        UpdateActivity(d > 0.0f ? kActivityRotLeft : kActivityRotRight, true);
    }
    return StageResult::kWait;
}

int Animal::StageRamAttack(int& stage) {
    BaseEntity* threat = GetThreat();
    if (!threat) {
        // Clears the stale handle before going idle.
        m_threat = kNoEntity;
        m_stateThread.SwitchStateById(kStateIdle);
        return StageResult::kDone;
    }
    Vec3 tlo, thi;
    threat->GetLocalBounds(tlo, thi);
    // For an animal 1 by 3 and a vehicle 2 by 4 this is 1.65 + 1.5 = 3.15.
    const float r = 1.1f * HalfLargerExtent(m_localMin, m_localMax) + 0.25f * ((thi.x - tlo.x) + (thi.z - tlo.z));
    const Vec3 at = GetPos();
    const Vec3 toThreat = rend::Scene::NearestWrappedPosition(threat->GetPos(), at) - at;
    const float a = YawTo(toThreat);
    const bool facing = std::fabs(a) < 10.0f;
    const bool inRange = toThreat.LengthSq() <= r * r && facing;
    // Lets a stage hand over to another within one run. The longest chain, 3 to 0 to 1, takes
    // three passes, so the limit is never what ends it.
    for (int calls = 0; calls < 4; ++calls) {
        switch (stage) {
        case 0:
            if (inRange) {
                PlayActivity(kActivityStandAttack, false);
                stage = 2;
                return StageResult::kWait;
            }
            if (facing) {
                m_decisionTimer = GameClock::gameTime + 3.0f + 2.0f * Random01();
                UpdateActivity(kActivityAggressiveIdle, true);
                stage = 4;
                return StageResult::kWait;
            }
            stage = 1;
            continue;
        case 1:
            if (inRange) {
                PlayActivity(kActivityStandAttack, false);
                stage = 2;
                return StageResult::kWait;
            }
            UpdateActivity(a > 0.0f ? kActivityRotLeft : kActivityRotRight, true);
            return StageResult::kWait;
        case 2:
            if (!IsActivityDone()) return StageResult::kWait;
            // After the strike, stage 0 judges range and facing afresh on the next run.
            stage = 0;
            return StageResult::kWait;
        case 3: stage = 0; continue;
        case 4:
            if (GameClock::gameTime >= m_decisionTimer) {
                // The handle must be cleared here, or idle would see the threat and switch
                // straight back to the attack.
                m_threat = kNoEntity;
                m_stateThread.SwitchStateById(kStateIdle);
                return StageResult::kDone;
            }
            UpdateActivity(kActivityAggressiveIdle, true);
            return StageResult::kWait;
        default: stage = 0; continue;
        }
    }
    return StageResult::kWait;
}

void Animal::ApplyRightingTorques() {
    PhysicsObject* body = m_physicsObject;
    // Torques are for a body the simulation moves; others are left alone.
    if (!body || !(body->GetFlags() & ObjectFlags::kDynamic) || body->IsKinematic()) return;
    Matrix44 t;
    body->GetTransform(t);
    // Gravity in the body's own axes, which is what AddLocalTorque needs.
    const Vec3 g = Matrix44::InvertRigid(t).TransformVector(PhysicsWorld::Gravity());
    // Upside down (the local point (0, 1, 0) below -0.5): a stronger push
    // about the side axis, whose sign the local point (1, 0, 0) gives.
    Vec3 torque;
    if (t.TransformPoint(Vec3{0.0f, 1.0f, 0.0f}).y < -0.5f) {
        const float side = t.TransformPoint(Vec3{1.0f, 0.0f, 0.0f}).y >= 0.0f ? 4.0f : -4.0f;
        torque = Vec3{side, 0.0f, 0.0f}.Cross(g * 0.04f);
    } else {
        // Acts like a weight hung below the body. Upright, gravity is parallel to the arm and the
        // torque is zero; with local gravity (5, -8, 0) it is (0, 0, 0.4), and it grows with the
        // lean.
        torque = Vec3{0.0f, -4.0f, 0.0f}.Cross(g * 0.02f);
    }
    body->AddLocalTorque(torque);
    // The spin's drag. On a light body the torque over one physics step
    // would turn the spin round and grow it every step until the body's
    // state is no number: there the drag stops the spin, which is the most
    // the torque can mean.
    const Vec3 spin = body->GetAngularVelocity();
    const Vec3 drag = spin * -4000.0f;
    if (btRigidBody* rb = body->GetBody()) {
        // The change in spin that the drag would cause over one physics step.
        const btVector3 change = rb->getInvInertiaTensorWorld() * btVector3(drag.x, drag.y, drag.z) * PhysicsWorld::kSubStep;
        const float along = -(change.x() * spin.x + change.y() * spin.y + change.z() * spin.z);
        // True when that change would cancel or reverse the spin. For a spin of 2, a change of -3
        // gives 6 against 4 and stops it; a change of -1 gives 2, and the drag is applied as
        // usual.
        if (along >= spin.LengthSq()) {
            body->SetAngularVelocity(Vec3{});
            return;
        }
    }
    body->AddTorque(drag, 0);
}

void Animal::Think() {
    // In the editor nothing below runs, the base entity's Think included.
    if (GetEntityViewWorld().IsEditor()) return;
    ScanObstacles();
    m_stateThread.RunStates();
    AnimatedEntity::Think();
    ApplyRightingTorques();
}

void Animal::DrawDebug() {
    BaseEntity::DrawDebug();
    if (m_path.Empty() || !DebugDraw::Get()) return;
    const Vec3 at = GetPos();
    // Drawn to the waypoint's nearest image, so the line does not run across the whole world at
    // the seam.
    DebugDraw::AddLine(at, rend::Scene::NearestWrappedPosition(m_path.Next().Position(), at), 0.0f, 0xFFFFFF00u);
    DebugDraw::AddLine(at, at + m_steerDirection * 5.0f, 0.0f, 0xFF00FF00u);
    m_path.DebugDraw(0xFFFFFF00u);
}

void RegisterAnimalClass() {
    Animal::s_record = FillEntityClassRecord("Animal", sizeof(Animal), &CreateClassInstance<Animal>, nullptr);
}

}  // namespace vk2::ai
