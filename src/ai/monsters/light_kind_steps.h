/*
 * Thin inline wrappers over BaseMonster and BaseEntity that a state handler strings together: test
 * a flag, give a move order, start an activity, then leave by queuing the next state. The state
 * exits build on each other, with Switch at the bottom, Leave adding the release of the squad
 * slot, and ReturnToCombat and SwitchAndStop on top of Leave. The header keeps no state of its
 * own; changes land in the monster or in the entity's render instance. The number readers fall
 * back to the caller's default on bad data, and the render setters do nothing for an entity
 * without an instance.
 */
#pragma once
// Small steps the monster kinds share: flag tests, the
// state exits, move orders, random rolls, def reads and the render pins.
#include <cmath>
#include <cstdlib>

#include "ai/base_monster.h"
#include "ai/monster_math.h"
#include "app/clock/game_clock.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/navigation_hulls.h"
#include "platform/random.h"
#include "render/material/technique.h"
#include "render/model/sequence.h"
#include "script/script_dict.h"

namespace vk2::ai::light_kind {

// Activities the three kinds play by number.
constexpr int kActIdle = 1;
constexpr int kActWalk = 9;
constexpr int kActAttack = 14;
constexpr int kActSpecAttack = 16;
constexpr int kActStandAttack = 26;
constexpr int kActStandFire = 34;
constexpr int kActWalkFire = 35;
constexpr int kActPain = 135;
constexpr int kActAggressiveIdle = 145;
constexpr int kActThreat = 146;
constexpr int kActExploration = 175;
constexpr int kActSpargFatality = 187;

// Frame commands (render/model/anim_names.cpp).
constexpr uint32_t kCmdAttack2 = 14;
constexpr uint32_t kCmdTailStart = 29;
constexpr uint32_t kCmdTailStop = 30;
// The same numbers as kFrameCommandAttackStart and kFrameCommandAttackStop in marauder.h, so a
// change here has to be made there too.
constexpr uint32_t kCmdAttackStart = 31;
constexpr uint32_t kCmdAttackStop = 32;

// Pose parameters of the aim.
constexpr int kPoseAimYaw = 4;
constexpr int kPoseAimPitch = 5;
constexpr int kPoseHeadYaw = 6;

// Squad slots: the close strikes, the flash, the sound investigation.
constexpr int kSlotMeleeFirst = 0;
// Inclusive: the close strikes share two slots, 0 and 1.
constexpr int kSlotMeleeLast = 1;
constexpr int kSlotFlash = 3;
constexpr int kSlotInvestigate = 5;

inline float Now() { return GameClock::gameTime; }
inline float Rand01() { return static_cast<float>(plat::Random()) / static_cast<float>(plat::kRandMax); }
// The comparison is strict, so a p of 0 never passes.
inline bool Chance(float p) { return Rand01() < p; }
// With n = 30 the remainders 0 to 29 pass, so n is a whole percentage and not a fraction as in
// Chance.
inline bool Percent(int n) { return plat::Random() % 100 < n; }

// For a mask of several bits one set bit is enough.
inline bool Has(uint8_t flags, uint8_t bit) { return (flags & bit) != 0; }
inline bool HeardDanger(const BaseMonster& m) { return Has(m.m_flagsD, MonsterFlagD::kHeardDanger); }
inline bool HeardNoiseFlag(const BaseMonster& m) { return Has(m.m_flagsC, MonsterFlagC::kHeardNoise); }
inline bool NewEnemy(const BaseMonster& m) { return Has(m.m_flagsB, MonsterFlagB::kNewEnemy); }
inline bool TookDamage(const BaseMonster& m) { return Has(m.m_flagsB, MonsterFlagB::kTookDamage); }
inline bool MeleeHit(const BaseMonster& m) { return Has(m.m_flagsB, MonsterFlagB::kMeleeHit); }
inline bool RangedHit(const BaseMonster& m) { return Has(m.m_flagsB, MonsterFlagB::kRangedHit); }
inline bool EnemySeen(const BaseMonster& m) { return Has(m.m_flagsC, MonsterFlagC::kEnemySeen); }
// Reads kEnemyVisible, a different bit from the kEnemySeen that EnemySeen reads; the two are not
// interchangeable.
inline bool EnemyNoticed(const BaseMonster& m) { return Has(m.m_flagsC, MonsterFlagC::kEnemyVisible); }
inline bool EnemyInSector(const BaseMonster& m) { return Has(m.m_flagsC, MonsterFlagC::kEnemyInSector); }
inline bool EnemyInFatality(const BaseMonster& m) { return Has(m.m_flagsC, MonsterFlagC::kEnemyInFatality); }
inline bool InAttackReach(const BaseMonster& m) { return Has(m.m_flagsC, MonsterFlagC::kInAttackReach); }
inline bool CanRangeAttack(const BaseMonster& m) { return Has(m.m_flagsC, MonsterFlagC::kCanRangeAttack); }
inline bool SwarmIsolated(const BaseMonster& m) { return Has(m.m_flagsC, MonsterFlagC::kSwarmIsolated); }
inline bool MoveFailed(const BaseMonster& m) { return Has(m.m_flagsB, MonsterFlagB::kMoveFailed); }
inline bool GoalReached(const BaseMonster& m) { return Has(m.m_flagsB, MonsterFlagB::kGoalReached); }
inline bool LightFrame(const BaseMonster& m) { return Has(m.m_flagsA, MonsterFlagA::kLightFrame); }
// Takes bits of MonsterFlagC only: the flag bytes are plain uint8_t, so a bit of another group
// would compile and change the wrong flag.
inline void SetFlagC(BaseMonster& m, uint8_t bit, bool on) {
    m.m_flagsC = static_cast<uint8_t>(on ? (m.m_flagsC | bit) : (m.m_flagsC & ~bit));
}

// Clears the queue and queues the state alone (result 2).
inline int Switch(BaseMonster& m, int stateId) {
    // Without this the lock on the best sound would carry over into the next state.
    m.m_bestSoundLocked = false;
    // Clearing has to come before queuing, or it would drop the new state as well.
    m.m_stateThread.ClearStates();
    return m.m_stateThread.QueueState(stateId, 0.0f);
}
// The exit for a state that may hold a squad slot; plain Switch leaves the slot taken.
inline int Leave(BaseMonster& m, int stateId) {
    m.VacateSquadSlot();
    return Switch(m, stateId);
}
inline int ReturnToCombat(BaseMonster& m) { return Leave(m, MonsterState::kCombat); }
// Clears the queue, queues the state and stops this update.
inline int SwitchAndStop(BaseMonster& m, int stateId) {
    // The queue's own result is dropped, since the caller's handler must return kStop here.
    Leave(m, stateId);
    return StageResult::kStop;
}

inline void StandStill(BaseMonster& m) { m.StartMoveOrder(MoveOrder(MoveOrderKind::kNone), 1); }
// False means that the order was not started, so the caller can choose another state.
inline bool Pursue(BaseMonster& m, int activity = 0) {
    MoveOrder order(MoveOrderKind::kEnemy);
    order.activity = activity;
    return m.StartMoveOrder(order, 1);
}
inline bool GoTo(BaseMonster& m, const Vec3& point, int activity = 0, int32_t node = -1, int flags = 1) {
    MoveOrder order;
    order.InitToPosition(point);
    // Set after InitToPosition so that the caller's activity and node stand whatever that call
    // fills in.
    order.activity = activity;
    order.goalNode = node;
    return m.StartMoveOrder(order, flags);
}

inline void PlayOnce(BaseMonster& m, int activity) { m.PlayActivity(activity, false, true, false); }
// The sign and size of yawDelta go to GetRotateActivity, which picks the turn to play; the yaw
// itself is not written here.
inline void TurnToward(BaseMonster& m, float yawDelta, bool looped = true) {
    m.UpdateActivity(m.GetRotateActivity(yawDelta), looped);
}
inline bool ActivityRunning(const BaseMonster& m) { return !m.IsActivityDone(); }

// The level direction at unit length: (3, 5, 4) becomes (0.6, 0, 0.8). A vector with no level part
// gives zero rather than a division by zero, so callers can get a direction of length 0.
inline Vec3 FlatUnit(Vec3 v) {
    v.y = 0.0f;
    const float l = v.Length();
    return l > 0.0f ? v * (1.0f / l) : Vec3{};
}
inline float OwnYaw(BaseMonster& m) { return monster_math::MatrixYaw(m.GetWorldTransform()); }
inline Vec3 RandomDirection() {
    // Maps 0..1 onto -pi..pi: a roll of 0.5 gives angle 0 and the direction (1, 0, 0).
    const float a = Rand01() * 6.2831855f - 3.1415927f;
    return {std::cos(a), 0.0f, std::sin(a)};
}
// The direction in the monster's own frame as a world direction.
inline Vec3 OwnToWorld(BaseMonster& m, const Vec3& local) {
    // The rows are the monster's axes in the world, so local (0, 0, 1) gives row 2. The
    // translation row is left out because this turns directions, not points.
    const Matrix44& w = m.GetWorldTransform();
    return w.GetRow(0) * local.x + w.GetRow(1) * local.y + w.GetRow(2) * local.z;
}

// The monster's hull height (the cylinder or the box).
inline float HullHeight(const BaseMonster& m) { return GetHullSize(m.m_hullType); }
// Measured to the last known enemy position, not the live one, and without a sign: above and below
// count alike. The cast is there because GetPos is not const.
inline float HeightGap(const BaseMonster& m) {
    return std::fabs(m.m_enemyLastKnownPos.y - const_cast<BaseMonster&>(m).GetPos().y);
}

// Def reads that keep the default for a missing or non-finite number.
inline const ScriptDict* DefTable(const BaseEntity& e) {
    // Null covers both a missing def and an invalid table, so callers need one test. The pointer
    // refers into the def and must not outlive it.
    const EntityDef* def = e.GetDef();
    return def && def->table.IsValid() ? &def->table : nullptr;
}
inline float DefFloat(const ScriptDict& t, const char* key, float fallback) {
    float v = fallback;
    if (!t.GetFloat(key, v) || !std::isfinite(v)) return fallback;
    return v;
}
// One non-finite component rejects the whole vector; the default is never mixed in by component.
inline Vec3 DefVec3(const ScriptDict& t, const char* key, const Vec3& fallback) {
    Vec3 v = fallback;
    if (!t.GetVec3(key, v) || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return fallback;
    return v;
}
inline int DefBone(BaseEntity& e, const ScriptDict& t, const char* key, const char* fallback) {
    const char* name = t.GetStringDefault(key, fallback);
    // The fallback may be null for a bone without a default name; that case and an entity without
    // a model give -1.
    if (!name || !e.GetModel()) return -1;
    return e.FindBone(name);
}

// Render pins and material parameters of the instance.
inline void SetRenderPin(BaseEntity& e, int pin, uint32_t value) {
    EntityRenderInstance* instance = e.GetRenderInstance();
    if (!instance) return;
    // The mask goes in by address and the old word by value, so the returned word has to be stored
    // back.
    instance->pinWord = rend::SetPinMasked(&instance->pinMask, value, instance->pinWord, pin);
    instance->changed = true;
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    // The instance keeps the pin even when there is no render entity yet; the hook only passes it
    // on at once.
    if (instance->renderEntity && hooks.setPin) hooks.setPin(instance->renderEntity, pin, value);
}
// Unlike a pin, the value is not kept in the instance: without a render entity or a hook it is
// dropped and has to be set again later.
inline void SetMaterialParam(BaseEntity& e, int slot, float value) {
    EntityRenderInstance* instance = e.GetRenderInstance();
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (instance && instance->renderEntity && hooks.setMaterialParam)
        hooks.setMaterialParam(instance->renderEntity, slot, value);
}

// The approach of an angle toward a goal by at most step degrees.
inline float Approach(float value, float goal, float step) {
    // From 10 toward 25 by 5 gives 15; from 22 it lands on 25 exactly, so there is no overshoot.
    // The difference is not wrapped: 170 toward -170 goes down through 0, so the caller brings
    // both angles into one turn first.
    const float d = goal - value;
    if (std::fabs(d) <= step) return goal;
    return value + (d > 0.0f ? step : -step);
}
// Needs lo <= hi. A NaN passes through, as both comparisons are false for it.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace vk2::ai::light_kind
