// BaseMonster movement: move orders, turning, the open-direction and ground
// probes, and the scripted orders (run to, patrol, face, play an activity).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/base_monster.h"
#include "ai/monster_math.h"
#include "app/clock/game_clock.h"
#include "app/devtools/debug_draw_queue.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/save_game.h"
#include "entity/traces.h"
#include "level/tag_point.h"
#include "render/model/anim_names.h"
#include "render/model/render_model.h"

namespace vk2::ai {

using namespace monster_math;

namespace {

// Size of the array that ScriptPatrol hands to TagPoint::FindNear, and the limit passed with it.
constexpr int kMaxPatrolPoints = 8;
// A turn beyond this plays the back rotate activity when the model has it.
constexpr float kBackTurnAngle = 100.0f;
// Turns smaller than this start no rotate activity.
constexpr float kMinTurnAngle = 5.0f;
// A probe direction with more free room than this is taken at once.
constexpr float kOpenRoom = 1.5f;
constexpr float kMaxTilt = 45.0f;
// Share of the remaining tilt made up per second of frame time; see the smoothing in
// AlignToGround.
constexpr float kTiltRate = 8.0f;
// Trace group and mask of the probes.
constexpr uint32_t kProbeGroup = 3;
constexpr uint32_t kProbeMask = 3;

// The range test comes before the lookup, so an activity number outside the known ones counts as
// not present.
bool ModelHasActivity(const BaseEntity* e, int activity) {
    const rend::RenderModel* model = e->GetModel();
    return model && activity > kActivityNone && activity < rend::kActivityCount &&
           model->FindSequenceForActivity(activity, nullptr);
}

const ScriptDict* DefTableOf(const BaseEntity* e) {
    const EntityDef* def = e->GetDef();
    return def && def->table.IsValid() ? &def->table : nullptr;
}

// Unlike a check for live entities, this does not look at the removed state; GetPatrolTarget does
// so itself.
BaseEntity* EntityOf(EntityHandle handle) {
    EntityContainer* container = GetEntityContainer();
    return container && handle != kNoEntity ? container->GetEntity(handle) : nullptr;
}

// A local point of the entity in world space.
Vec3 ToWorld(const Matrix44& m, const Vec3& p) {
    // The rows of the matrix are the entity's axes and row 3 is its position.
    return m.GetRow(0) * p.x + m.GetRow(1) * p.y + m.GetRow(2) * p.z + m.GetRow(3);
}

float Clamp(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }

}  // namespace

// --- The move order's save form.

void MoveOrder::Save(SaveGame& save) const {
    // Load reads the same seven values back in this order. A field added to one must be added at
    // the same place in the other.
    save.WriteInt(kind);
    save.WriteVec3(point);
    save.WriteInt(goalNode);
    save.WriteInt(activity);
    save.WriteFloat(distance1);
    save.WriteFloat(distance2);
    save.WriteInt(target);
}

void MoveOrder::Load(SaveGame& save) {
    save.ReadInt(kind);
    save.ReadVec3(point);
    save.ReadInt(goalNode);
    save.ReadInt(activity);
    save.ReadFloat(distance1);
    save.ReadFloat(distance2);
    save.ReadInt(target);
}

// --- Move orders.

bool BaseMonster::StartMoveOrder(const MoveOrder& order, int flags) {
    // The order is copied first and its gaps are filled in the copy, so the caller's order stays
    // as given.
    m_goal = order;
    // An empty order just replaces the old goal: no flags change and no planning starts. The
    // activity actions use this to drop a move.
    if (m_goal.kind == MoveOrderKind::kNone) return true;
    const float radius = GetHullRadius();
    // With a hull radius of 0.5, missing distances become 1.0 and 0.5. Zero counts as missing for
    // distance1 but is a valid distance2.
    if (m_goal.distance1 <= 0.0f) m_goal.distance1 = 2.0f * radius;
    if (m_goal.distance2 < 0.0f) m_goal.distance2 = radius;
    if (m_goal.activity != 0 && !ModelHasActivity(this, m_goal.activity)) {
        const char* name = rend::GetActivityName(m_goal.activity);
        VK2_ERROR("'%s' has not activity '%s'", GetName(), name ? name : "");
        // Cleared so that the next test picks the default, which is running if the model can,
        // otherwise walking.
        m_goal.activity = 0;
    }
    if (m_goal.activity == 0)
        m_goal.activity = ModelHasActivity(this, MonsterActivity::kRun) ? TranslateActivity(MonsterActivity::kRun)
                                                                        : TranslateActivity(MonsterActivity::kWalk);
    if (m_goal.kind == MoveOrderKind::kEnemy) {
        // The goal is where the enemy was last known to be, not where it is now. An enemy handle
        // that no longer resolves is dropped, and the point remains.
        m_goal.point = m_enemyLastKnownPos;
        m_goal.target = EntityOf(m_enemy) ? m_enemy : kNoEntity;
    } else if (m_goal.kind == MoveOrderKind::kEntity && m_goal.point == Vec3{}) {
        // A zero point stands for "not given" here; a point set by the caller, as in ScriptRunTo,
        // is kept.
        if (BaseEntity* target = EntityOf(m_goal.target)) m_goal.point = target->GetBoundsCenter();
    }
    m_memory &= ~(MonsterMemory::kUseGraph | MonsterMemory::kGraphRetry);
    // The results of the previous move must be cleared before planning starts, or they would be
    // taken for results of this one.
    m_flagsB = static_cast<uint8_t>((m_flagsB & ~(MonsterFlagB::kMoveFailed | MonsterFlagB::kGoalReached)) |
                                    MonsterFlagB::kRoutePending);
    return StartPlanning(flags);
}

// --- Turning.

void BaseMonster::RotateToYaw(float yaw) {
    const Matrix44& world = GetWorldTransform();
    const float current = MatrixYaw(world);
    if (current == yaw) return;
    const float step = GetRotationSpeed() * GameClock::delta;
    if (step == 0.0f || !std::isfinite(step)) return;
    // Wrapping picks the shorter way round. From 170 to -170 the raw difference is -340, which
    // wraps to 20; with a step of 5 the monster turns by 5 this frame.
    const float diff = Clamp(Wrap180(yaw - current), -step, step);
    Matrix44 m = world;
    // Turns the three axis rows and leaves row 3 alone, so the monster rotates on the spot.
    for (int r = 0; r < 3; ++r) m.SetRow(r, TurnAboutY(world.GetRow(r), diff), 0.0f);
    SetBoneTransform(0, m);
}

int BaseMonster::GetRotateActivity(float angle) {
    const int first = TranslateActivity(angle >= 0.0f ? MonsterActivity::kRotRight : MonsterActivity::kRotLeft);
    const int second =
        TranslateActivity(angle >= 0.0f ? MonsterActivity::kRotBackRight : MonsterActivity::kRotBackLeft);
    const int current = GetCurrentActivity();
    // A turn already playing on this side is kept, so that it does not switch from the back turn
    // to the plain one as the angle shrinks.
    if (current == first || current == second) return current;
    if (std::fabs(angle) <= kBackTurnAngle) return first;
    // An angle of 120 uses the back turn if the model has it, while 90 was already answered by the
    // line above.
    return ModelHasActivity(this, second) ? second : first;
}

// Returns false when the monster already faces within 5 degrees of m_idealYaw and no turn is
// needed.
bool BaseMonster::StartTurnToIdealYaw() {
    const float diff = Wrap180(MatrixYaw(GetWorldTransform()) - m_idealYaw);
    if (std::fabs(diff) < kMinTurnAngle) return false;
    const int activity = GetRotateActivity(diff);
    if (GetCurrentActivity() == activity) {
        // The right turn is already playing, so its cycle flags are reset for another round and
        // the animation is not started again.
        m_cycled = false;
        m_queuedCycleFlag = false;
    } else {
        PlayActivity(activity, false, true, true);
    }
    return true;
}

float BaseMonster::FindOpenYaw(float yaw) {
    // Tried in this order: straight on, the two sides, further round, then behind. Small changes
    // of direction are therefore preferred.
    static const float kOffsets[] = {0.0f, -60.0f, 60.0f, -120.0f, 120.0f, -180.0f};
    const Vec3 eye = GetEyePosition();
    const float length = m_distToAware;
    float bestYaw = yaw;
    float bestRoom = 0.0f;
    for (float offset : kOffsets) {
        const float a = yaw + offset;
        const Vec3 to = eye + HeadingDirection(a) * length;
        TraceResult hit;
        TraceLineIgnoring(this, eye, to, hit, kProbeGroup, kProbeMask);
        const float room = hit.count > 0 ? hit.distance : length;
        // The first direction with enough room wins, not the roomiest. For yaw 30 with 1.0 free
        // ahead, 1.2 at -30 and 4 at 90, the result is 90. The angle is not wrapped, so 170 + 60
        // comes back as 230.
        if (room > kOpenRoom) return a;
        if (room > bestRoom) {
            bestRoom = room;
            bestYaw = a;
        }
    }
    // Reached when no direction was open enough. It is the one with the most room, or the given
    // yaw if there was no room anywhere.
    return bestYaw;
}

// Probes the ground below three points, one behind and two at the front sides, and eases
// m_tiltPitch and m_tiltRoll toward the plane through the hits. The world matrix itself is not
// changed here.
void BaseMonster::AlignToGround() {
    const ScriptDict* def = DefTableOf(this);
    float length = 1.5f;
    Vec3 local[3] = {{0.0f, 0.6f, 1.05f}, {0.31f, 0.6f, -0.5f}, {-0.31f, 0.6f, -0.5f}};
    if (def) {
        length = def->GetFloatDefault("movePP_length", length);
        def->GetVec3("movePP_back", local[0]);
        def->GetVec3("movePP_left", local[1]);
        def->GetVec3("movePP_right", local[2]);
    }
    const Matrix44 world = GetWorldTransform();
    Vec3 probe[3], ground[3];
    bool hitGround[3] = {};
    IgnoreEntityFilter filter(this);
    const uint32_t mask = static_cast<uint32_t>(m_clipMask) & ~0x40u;
    for (int i = 0; i < 3; ++i) {
        probe[i] = ToWorld(world, local[i]);
        TraceResult hit;
        TraceLine(&filter, probe[i], probe[i] - Vec3{0.0f, length, 0.0f}, hit, kProbeGroup, mask);
        hitGround[i] = hit.count > 0;
        // A probe that meets nothing stands for the monster's own base.
        ground[i] = hitGround[i] ? hit.point : ToWorld(world, Vec3{local[i].x, 0.0f, local[i].z});
    }
    // If one front probe finds ground and the other does not, the missing one takes its
    // neighbour's height, so that an edge under one side does not roll the body over.
    if (hitGround[1] != hitGround[2]) {
        if (hitGround[1]) ground[2].y = ground[1].y;
        else ground[1].y = ground[2].y;
    }
    // With the default points this order of the cross product makes the normal point up on flat
    // ground. Swapping two points would turn it over.
    Vec3 n = (ground[1] - ground[0]).Cross(ground[2] - ground[0]);
    const float len = n.Length();
    // Points on one line give no plane; the tilt then keeps its last values.
    if (len > 1e-6f && std::isfinite(len)) {
        n = n * (1.0f / len);
        // The inner clamp keeps rounding from pushing the argument past 1, where asin returns NaN.
        // A normal with 0.5 along row 2 gives a pitch of -30 degrees.
        const float pitch = Clamp(-std::asin(Clamp(n.Dot(world.GetRow(2)), -1.0f, 1.0f)) * kDegrees, -kMaxTilt, kMaxTilt);
        const float roll = Clamp(-std::asin(Clamp(n.Dot(world.GetRow(0)), -1.0f, 1.0f)) * kDegrees, -kMaxTilt, kMaxTilt);
        // A frame time of 0.05 closes 0.4 of the gap, so a tilt of 0 heading for 10 becomes 4. The
        // limit of 1 prevents overshoot on a long frame.
        const float k = Clamp(kTiltRate * GameClock::delta, 0.0f, 1.0f);
        m_tiltPitch += (pitch - m_tiltPitch) * k;
        m_tiltRoll += (roll - m_tiltRoll) * k;
    }
    if (cvars::npc_dbgMovePP.GetBool()) {
        for (int i = 0; i < 3; ++i) {
            DebugDraw::AddLine(probe[i], probe[(i + 1) % 3], 0.0f, 0xff00ff00u);
            DebugDraw::AddLine(probe[i], ground[i], 0.0f, 0xff00ff00u);
            DebugDraw::AddSphere(ground[i], 0.05f, 0.0f, 0xff00ffffu);
            DebugDraw::AddLine(ground[i], ground[(i + 1) % 3], 0.0f, 0xff00ffffu);
        }
        DebugDraw::AddLine(GetPos(), GetPos() + n, 0.0f, 0xffffff00u);
    }
}

Vec3 BaseMonster::GetNearestRememberedPosition() {
    const Vec3 origin = GetPos();
    Vec3 best = origin;
    // Negative means that nothing has been compared yet. With an empty memory the monster's own
    // position is returned. Distances stay squared, which is enough for comparing.
    float bestDistance = -1.0f;
    for (uint32_t i = 0; i < m_targetMemory.Count(); ++i) {
        const Vec3& p = m_targetMemory.At(i).lastKnownPos;
        const float d = (p - origin).LengthSq();
        if (bestDistance < 0.0f || d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best;
}

Vec3 BaseMonster::GetMoveDirection() {
    // Without pose parameters the movement animation runs along the body,
    // which the yaw offset turns away from the facing.
    if (m_bodyYawOffset != 0.0f) return TurnAboutY(GetDirection(), -m_bodyYawOffset);
    return GetDirection();
}

Vec3 BaseMonster::GetSteeredMoverVelocity() {
    // A body turned toward its facing targets still walks its route: the
    // forward run of the animation goes along the steered direction.
    const Vec3 v = GetMoverVelocity();
    return m_bodyYawOffset != 0.0f ? TurnAboutY(v, -m_bodyYawOffset) : v;
}

// --- Scripted orders.

bool BaseMonster::ScriptRunTo(const char* targetName, BaseEntity* activator, BaseEntity* caller, bool force) {
    if (!targetName || !*targetName) {
        VK2_ERROR("ScriptRunTo: target entity name not specified");
        return false;
    }
    BaseEntity* target = ResolveEventTarget(targetName, activator, caller);
    if (!target) return false;
    // The state change comes first: if it is refused, the current move order is left untouched.
    if (!SetState(MonsterState::kScriptRunTo, force)) return false;
    MoveOrder order(MoveOrderKind::kEntity);
    order.point = target->GetPos();
    order.target = target->GetHandle();
    StartMoveOrder(order, 1);
    // The scripted flag follows the force argument, so an unforced order also clears the flag left
    // by an earlier forced one.
    m_flagsA = static_cast<uint8_t>(force ? (m_flagsA | MonsterFlagA::kScripted)
                                          : (m_flagsA & ~MonsterFlagA::kScripted));
    return true;
}

// Takes a bare point and is forced in every case, so it sets the scripted flag without a choice.
void BaseMonster::ScriptMoveToPoint(const Vec3& point) {
    if (IsDead() || !SetState(MonsterState::kScriptRunTo, true)) return;
    MoveOrder order;
    order.InitToPosition(point);
    StartMoveOrder(order, 1);
    m_flagsA |= MonsterFlagA::kScripted;
}

void BaseMonster::ScriptPatrol(const char* tagPointName) {
    if (!tagPointName || !*tagPointName) {
        VK2_ERROR("ScriptedPatrol: target entity name not specified");
        return;
    }
    TagPoint* points[kMaxPatrolPoints] = {};
    const Vec3 origin = GetPos();
    const int count = TagPoint::FindNear(origin, m_distToAware, kMaxPatrolPoints, points, tagPointName);
    if (count <= 0) {
        VK2_ERROR("ScriptedPatrol: target entity not found (%s)", tagPointName);
        return;
    }
    // The count was checked above, so the first entry exists. The loop then looks for the closest
    // point itself and does not rely on the order of the results.
    TagPoint* nearest = points[0];
    float best = (nearest->GetPos() - origin).LengthSq();
    for (int i = 1; i < count; ++i) {
        const float d = (points[i]->GetPos() - origin).LengthSq();
        if (d < best) {
            best = d;
            nearest = points[i];
        }
    }
    // The patrol target changes only when the state was accepted, so a refused order keeps the old
    // one.
    if (SetState(MonsterState::kScriptPatrol, false)) m_patrolTarget = nearest->GetHandle();
}

TagPoint* BaseMonster::GetPatrolTarget() const {
    BaseEntity* point = EntityOf(m_patrolTarget);
    return point && !point->IsRemoved() ? TagPoint::Cast(point) : nullptr;
}

// Follows numbered names: from "path2" it looks for "path3", and if there is none it returns to
// "path1". Null means that the patrol has nowhere to go on to.
TagPoint* BaseMonster::GetNextPatrolPoint() {
    TagPoint* current = GetPatrolTarget();
    if (!current) return nullptr;
    const char* name = current->GetName();
    if (!name) return nullptr;
    const size_t length = std::strlen(name);
    size_t digits = length;
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    // A name without a number at its end belongs to no series.
    if (digits == length) return nullptr;
    // A number too long to count is no patrol index.
    if (length - digits > 9) return nullptr;
    // At most nine digits are left, so neither the number nor number + 1 can overflow an int.
    // Leading zeros are lost: "path07" leads to "path8".
    const int number = std::atoi(name + digits);
    char stem[kEntityNameLength + 1];
    std::snprintf(stem, sizeof stem, "%.*s", static_cast<int>(digits), name);
    char next[kEntityNameLength + 16];
    std::snprintf(next, sizeof next, "%s%d", stem, number + 1);
    if (TagPoint* point = TagPoint::FindByName(next)) return point;
    // From number 1 the way back would lead to the same point, so null is returned.
    if (number > 1) {
        std::snprintf(next, sizeof next, "%s1", stem);
        return TagPoint::FindByName(next);
    }
    return nullptr;
}

// --- Actions.

void BaseMonster::ActionScriptRunTo(const ActionArgs& args) {
    if (!IsDead()) ScriptRunTo(args.parameter.ToString(), args.activator, args.caller, false);
}

void BaseMonster::ActionForceScriptRunTo(const ActionArgs& args) {
    if (!IsDead()) ScriptRunTo(args.parameter.ToString(), args.activator, args.caller, true);
}

void BaseMonster::ActionScriptRunScaryTo(const ActionArgs& args) {
    if (!IsDead() && ScriptRunTo(args.parameter.ToString(), args.activator, args.caller, true))
        m_goal.activity = MonsterActivity::kRunScary;
}

void BaseMonster::ActionScriptRotateTo(const ActionArgs& args) {
    if (IsDead()) return;
    BaseEntity* target = ResolveEventTarget(args.parameter.ToString(), args.activator, args.caller);
    if (!target) return;
    Vec3 d = target->GetPos() - GetPos();
    // Only the heading matters; a target higher or lower must not tilt the direction.
    d.y = 0.0f;
    FaceDirection(d);
}

void BaseMonster::ActionSetActivity(const ActionArgs& args) {
    if (IsDead() || !SetState(MonsterState::kPlayActivity, false)) return;
    // The empty order removes the old goal, so that the monster does not go on to it while the
    // activity plays.
    StartMoveOrder(MoveOrder(MoveOrderKind::kNone), 1);
    SetActivityByName(args.parameter.ToString(), false);
}

void BaseMonster::ActionSetActivityLooped(const ActionArgs& args) {
    if (IsDead() || !SetState(MonsterState::kPlayActivity, false)) return;
    StartMoveOrder(MoveOrder(MoveOrderKind::kNone), 1);
    SetActivityByName(args.parameter.ToString(), true);
}

void BaseMonster::ActionScriptPatrol(const ActionArgs& args) {
    if (!IsDead()) ScriptPatrol(args.parameter.ToString());
}

}  // namespace vk2::ai
