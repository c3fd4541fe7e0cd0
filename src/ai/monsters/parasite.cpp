// The parasite's class, contact attack, burst, combat choice and states.
#include "ai/monsters/parasite.h"

#include <cmath>
#include <cstddef>

#include "ai/monster_math.h"
#include "app/clock/game_clock.h"
#include "entity/stimulus_list.h"
#include "render/model/anim_names.h"
#include "script/script_dict.h"
#include "render/model/sequence.h"

namespace vk2::ai {

using namespace monster_math;

// Null until set from outside this file; the constructor and Cast both cope with that.
ClassInfo* Parasite::s_record = nullptr;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr float kBurstRadius = 20.0f;
constexpr float kBurstLifetime = 1.0f;
constexpr int kInvestigateSlots = 5;
constexpr int kPlayerBodyGroup = 7;

// DescState fills the entry; only its key is replaced, so the STATE_ name and the handler's member
// name can differ.
ClassDescEntry State(const char* key, const char* member, int id, int (Parasite::*handler)(int&)) {
    ClassDescEntry e = DescState(member, id, handler);
    e.key = key;
    return e;
}

// The common way out of a state. The sound lock and the squad slot are given up first, then the
// thread is emptied, so the new state is the only one queued. A handler returns the result as its
// own.
int Leave(Parasite& p, int state) {
    p.m_bestSoundLocked = false;
    p.VacateSquadSlot();
    p.m_stateThread.ClearStates();
    return p.m_stateThread.QueueState(state, 0.0f);
}

}  // namespace

// The entry takes the member's own name, so renaming a member renames its entry too.
#define P(member, type) DescProperty(#member, offsetof(Parasite, member), type, kSaveOnly, nullptr)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& Parasite::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        State("STATE_APPROACHING", "StateApproaching", MonsterState::kApproaching, &Parasite::StateApproaching),
        State("STATE_BORN", "StateBorn", ParasiteState::kBorn, &Parasite::StateBorn),
        P(m_damage, PROP_FLOAT),
        P(m_paralyzeTime, PROP_FLOAT),
        P(m_genesToInfect, PROP_INT),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Parasite",
                                &BaseMonster::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop
#undef P

// Null for a null entity, for one of another kind, and for any entity while s_record is unset.
Parasite* Parasite::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Parasite*>(entity) : nullptr;
}

Parasite::Parasite() {
    if (s_record) SetClassInfo(s_record);
    m_hullType = 2;  // the tiny hull
    // Its moves also stop at the player's body (group 7), so that running
    // into the player is a contact.
    m_clipMask |= 1 << kPlayerBodyGroup;
}

void Parasite::Spawn(const ScriptDict& defTable) {
    // Without a valid table the members keep their initial values; the base class spawns either
    // way.
    if (defTable.IsValid()) {
        m_damage = defTable.GetFloatDefault("damage", m_damage);
        m_paralyzeTime = defTable.GetFloatDefault("paralyze_time", m_paralyzeTime);
        m_genesToInfect = defTable.GetIntDefault("infect_genes", m_genesToInfect);
    }
    BaseMonster::Spawn(defTable);
}

void Parasite::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    BaseMonster::HandleFrameCommand(command, offset);
    // Despite the command's name this only shows the parasite and never hides it. StateBorn does
    // the same at its end, so a birth animation without the command still ends with a visible
    // parasite.
    if (static_cast<int>(command.command) == rend::GetFrameCommandId("ai_toggle_light")) SetDrawingDisabled(false);
}

void Parasite::StartBorn() {
    Leave(*this, ParasiteState::kBorn);
    SetDrawingDisabled(true);
}

// --- Contact and burst.

void Parasite::OnBumpEntity(BaseEntity* entity, const Vec3& velocity) {
    (void)velocity;
    Touch(entity);
}
void Parasite::OnSteppedOn(BaseEntity* entity) { Touch(entity); }

void Parasite::Touch(BaseEntity* entity) {
    // A burst parasite is gone: later contacts of the same frame hurt nobody.
    if (!entity || IsRemoved() || IsDead() || IsFriend(this, entity)) return;
    // The damage goes out before the burst, because Burst removes the parasite that is named here
    // as inflictor and attacker.
    DamageInfo info;
    info.Init(this, this, m_damage, DamageType::kGeneric);
    entity->TakeDamage(info);
    Burst(false);
}

void Parasite::OnKilled(const DamageInfo& info) {
    (void)info;
    Burst(true);
}

// Reached from a contact or from a death. The removed check makes a second call do nothing. A
// contact has not gone through OnKilled, so OnDied is run here, with the parasite as its own
// killer.
void Parasite::Burst(bool fromDeath) {
    if (IsRemoved()) return;
    Gib(DamageInfo{});
    if (!fromDeath) OnDied(this);
    if (StimulusList* list = StimulusList::Get()) {
        const int i = list->FindOrAlloc(this, StimulusKey::kParasiteDeath);
        // A negative index means there is no entry to fill; the burst then goes on without a
        // stimulus.
        if (i >= 0) {
            Stimulus& s = list->Entry(i);
            s.source = GetHandle();
            s.target = kNoEntity;
            s.radius = kBurstRadius;
            s.kind = 1;
            s.key = StimulusKey::kParasiteDeath;
            s.expiry = GameClock::gameTime + kBurstLifetime;
            s.position = GetPos();
        }
    }
    m_stateThread.ClearStates();
    // Comes last, since the stimulus above still needs the parasite's handle and position.
    Remove();
}

// --- Choice and states.

void Parasite::UpdateAttackFlags() {
    // Both attack flags are cleared, never set, so the parasite hurts only through Touch.
    m_flagsC &= static_cast<uint8_t>(~(MonsterFlagC::kInAttackReach | MonsterFlagC::kCanRangeAttack));
}

// An enemy comes before any noise. An enemy whose last known position already failed is not
// approached again, and falls to kCombat.
int Parasite::SelectCombatState() {
    if ((m_flagsC & MonsterFlagC::kEnemyInFatality) || m_ambush) return MonsterState::kCombat;
    if (BaseEntity* enemy = GetEnemy())
        return m_failedTargets.Contains(enemy, m_enemyLastKnownPos) ? MonsterState::kCombat
                                                                     : MonsterState::kApproaching;
    if (!(m_flagsC & MonsterFlagC::kHeardNoise))
        return m_targetMemory.Count() > 0 ? MonsterState::kCombat : MonsterState::kIdle;
    const bool nearest = IsNearestSquadMember(StimulusList::GetPosition(m_bestSound), true);
    // The slot is asked for only if this is the nearest member, so the others take none. Slots 0
    // to 4 let at most five investigate; the rest just face the sound.
    if (nearest && OccupySquadSlotRange(0, kInvestigateSlots - 1)) return MonsterState::kInvestigateSound;
    return MonsterState::kFaceBestSound;
}

void Parasite::NavigationStep() {
    // The base step runs when there is no next waypoint to turn to yet, or when the parasite
    // already faces it.
    if ((m_flagsB & MonsterFlagB::kRoutePending) || m_route.count <= 1 || IsFacingNextWaypoint()) {
        BaseMonster::NavigationStep();
        return;
    }
    // Turns in place (at its rotation speed) before it runs.
    const Vec3 point = m_route.Next().Position();
    // The wrapped difference picks the turning activity by the short way round: a yaw of 170
    // against a heading of -170 gives 340, which wraps to -20.
    UpdateActivity(GetRotateActivity(Wrap180(MatrixYaw(GetWorldTransform()) - Heading(point - GetPos()))), true);
    RotateToYaw(Heading(point - GetPos()));
}

int Parasite::StateApproaching(int& stage) {
    BaseEntity* enemy = GetEnemy();
    // Checked on each pass, so a lost or changed enemy ends the run at either stage.
    if (!enemy || (m_flagsB & MonsterFlagB::kNewEnemy)) return Leave(*this, MonsterState::kCombat);
    switch (stage) {
    case 0: {
        MoveOrder order(MoveOrderKind::kEnemy);
        order.distance1 = 1.0f;
        StartMoveOrder(order, 1);
        return StageResult::kContinueAt + 1;
    }
    case 1:
        if (m_flagsB & MonsterFlagB::kMoveFailed) {
            // Remembered with the position, which is what SelectCombatState looks up; without it
            // the same failed run would be chosen again.
            m_failedTargets.Add(m_enemyLastKnownPos, enemy);
            return Leave(*this, MonsterState::kCombat);
        }
        if (!(m_flagsB & MonsterFlagB::kGoalReached)) return StageResult::kWait;
        // The place was reached but the enemy is not in sight, so the memory of it is marked as
        // investigated.
        if (!(m_flagsC & MonsterFlagC::kEnemySeen)) m_targetMemory.SetInvestigated(enemy);
        return Leave(*this, MonsterState::kCombat);
    default: return StageResult::kFailed;
    }
}

int Parasite::StateBorn(int& stage) {
    switch (stage) {
    case 0:
        StartMoveOrder(MoveOrder(MoveOrderKind::kNone), 1);
        // Not looped, since stage 1 waits for this activity to finish.
        PlayActivity(rend::GetActivityId("STAND_ATTACK"), false, true, false);
        return StageResult::kContinueAt + 1;
    case 1:
        if (!IsActivityDone()) return StageResult::kWait;
        SetDrawingDisabled(false);
        return Leave(*this, MonsterState::kCombat);
    default: return StageResult::kFailed;
    }
}

}  // namespace vk2::ai
