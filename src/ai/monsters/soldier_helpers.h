#pragma once
// Small helpers shared by the soldier's source files: its flags by name,
// the state switches, playing activities and the random draws.
#include "ai/monsters/soldier.h"
#include "app/clock/game_clock.h"
#include "entity/entity_container.h"
#include "platform/random.h"
#include "render/model/anim_names.h"

namespace vk2::ai::soldier {

inline float Now() { return GameClock::gameTime; }

inline bool EnemyNoticed(const BaseMonster& m) { return (m.m_flagsC & MonsterFlagC::kEnemyVisible) != 0; }
inline bool EnemySeen(const BaseMonster& m) { return (m.m_flagsC & MonsterFlagC::kEnemySeen) != 0; }
inline bool InAttackReach(const BaseMonster& m) { return (m.m_flagsC & MonsterFlagC::kInAttackReach) != 0; }
inline bool CanRangeAttack(const BaseMonster& m) { return (m.m_flagsC & MonsterFlagC::kCanRangeAttack) != 0; }
inline bool EnemyInFatality(const BaseMonster& m) { return (m.m_flagsC & MonsterFlagC::kEnemyInFatality) != 0; }
inline bool HeardNoise(const BaseMonster& m) { return (m.m_flagsC & MonsterFlagC::kHeardNoise) != 0; }
inline bool HeardDanger(const BaseMonster& m) { return (m.m_flagsD & MonsterFlagD::kHeardDanger) != 0; }
inline bool NewEnemy(const BaseMonster& m) { return (m.m_flagsB & MonsterFlagB::kNewEnemy) != 0; }
inline bool TookDamage(const BaseMonster& m) { return (m.m_flagsB & MonsterFlagB::kTookDamage) != 0; }
inline bool GoalReached(const BaseMonster& m) { return (m.m_flagsB & MonsterFlagB::kGoalReached) != 0; }
inline bool MoveFailed(const BaseMonster& m) { return (m.m_flagsB & MonsterFlagB::kMoveFailed) != 0; }
inline bool MoveEnded(const BaseMonster& m) { return GoalReached(m) || MoveFailed(m); }

// Leaves to the state: the squad slot vacated, the sound lock cleared, the
// queue cleared and the state queued with no delay.
inline int Leave(BaseMonster& m, int stateId) {
    m.VacateSquadSlot();
    m.m_bestSoundLocked = false;
    m.m_stateThread.ClearStates();
    return m.m_stateThread.QueueState(stateId, 0.0f);
}
inline int ToCombat(BaseMonster& m) { return Leave(m, MonsterState::kCombat); }

inline void Stop(BaseMonster& m) { m.StartMoveOrder(MoveOrder(MoveOrderKind::kNone), 1); }

// An activity by name (resolved once per name by the caller's static).
inline int Act(const char* name) { return rend::GetActivityId(name); }
// The weapon's variant of the activity, looped and kept when it plays.
inline void PlayLooped(Soldier& s, int activity) { s.UpdateActivity(s.TranslateActivity(activity), true); }
// The weapon's variant, from its start, once.
inline void PlayOnce(Soldier& s, int activity) { s.PlayActivity(s.TranslateActivity(activity), false, true, false); }

// 0 .. 99.
inline int RandomPercent() { return plat::Random() % 100; }
// 0 .. x (x times the generator's value over its range).
inline float RandomUpTo(float x) { return x * static_cast<float>(plat::Random()) / static_cast<float>(plat::kRandMax); }
inline float RandomBetween(float lo, float hi) { return lo + RandomUpTo(hi - lo); }

// The live entity of the handle, null when none or removed.
inline BaseEntity* Resolve(EntityHandle handle) {
    EntityContainer* c = GetEntityContainer();
    BaseEntity* e = c && handle != kNoEntity ? c->GetEntity(handle) : nullptr;
    return e && !e->IsRemoved() ? e : nullptr;
}

}  // namespace vk2::ai::soldier
