// The surgeon's class, births, hand blows, combat choice and states.
#include "ai/monsters/surgeon.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "ai/monster_math.h"
#include "ai/monsters/parasite.h"
#include "ai/squad.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_view_world.h"
#include "level/gibs.h"
#include "platform/random.h"
#include "render/model/anim_names.h"
#include "script/script_dict.h"
#include "render/model/model_manager.h"
#include "render/model/sequence.h"

namespace vk2::ai {

using namespace monster_math;

// Runs a monster that breeds parasites from two bones and strikes with two hands.
// SelectCombatState strikes when the enemy is in reach, breeds when the birth timer and squad size
// permit, and otherwise flees; the state handlers play this out in stages and change state through
// Leave. Frame commands from the activities open and close the blows, which PostThink advances on
// their bones. Each successful birth moves m_parasiteBornTimer on, which holds back the next
// choice to breed.
ClassInfo* Surgeon::s_record = nullptr;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr float kSwingTime = 1.0f;
constexpr float kFacingYaw = 40.0f;
constexpr float kTurnTime = 0.5f;

// DescState takes no key, so it is set on the entry afterwards.
ClassDescEntry State(const char* key, const char* member, int id, int (Surgeon::*handler)(int&)) {
    ClassDescEntry e = DescState(member, id, handler);
    e.key = key;
    return e;
}

float Now() { return GameClock::gameTime; }
int Activity(const char* name) { return rend::GetActivityId(name); }
// Both ends can occur: a remainder of 0 gives 0 and 32767 gives exactly 1.
float RandomUnit() { return static_cast<float>(plat::Random() % 32768) / 32767.0f; }

// Gives up the sound lock and the squad slot, then queues the next state. The thread is cleared
// first, since clearing after the call would drop the state just queued. The result goes straight
// back as the handler's stage result.
int Leave(Surgeon& s, int state) {
    s.m_bestSoundLocked = false;
    s.VacateSquadSlot();
    s.m_stateThread.ClearStates();
    return s.m_stateThread.QueueState(state, 0.0f);
}
void Stop(Surgeon& s) { s.StartMoveOrder(MoveOrder(MoveOrderKind::kNone), 1); }

// Turns in the ground plane only, so an enemy on a ledge does not tilt the body. An enemy exactly
// above or below has no direction to normalize and is skipped. The enemy must not be null.
void FaceEnemyWithin(Surgeon& s, BaseEntity* enemy, float seconds) {
    Vec3 to = enemy->GetPos() - s.GetPos();
    to.y = 0.0f;
    if (to.LengthSq() > 0.0f) s.RotateToDirectionSmooth(to.GetNormalized(), seconds);
}

// Null or non-numeric text gives false and so means the first hand.
bool ParameterIsTwo(const rend::FrameCommand& command) {
    return command.text && std::atoi(command.text) == 2;
}

}  // namespace

// Saved member without a key of its own; the property takes the member's name.
#define P(member, type) DescProperty(#member, offsetof(Surgeon, member), type, kSaveOnly, nullptr)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The tables are function statics, so their addresses stay valid for the whole run. The state ids
// here must be the ones that SelectCombatState and Leave hand out.
const ClassDesc& Surgeon::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        State("STATE_BORN", "StateBorn", SurgeonState::kBorn, &Surgeon::StateBorn),
        State("STATE_MELEE_ATTACK", "StateAttack", MonsterState::kMeleeAttack, &Surgeon::StateAttack),
        State("STATE_FLEE", "StateFlee", MonsterState::kFlee, &Surgeon::StateFlee),
        P(m_leftBornBone, PROP_INT),
        P(m_rightBornBone, PROP_INT),
        P(m_parasiteBornTimer, PROP_FLOAT),
        P(m_meleeBone1, PROP_INT),
        P(m_meleeBone2, PROP_INT),
        P(m_meleeAttackTimeout, PROP_FLOAT),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Surgeon",
                                &BaseMonster::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop
#undef P

// Also gives null for as long as s_record has not been set.
Surgeon* Surgeon::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Surgeon*>(entity) : nullptr;
}

Surgeon::Surgeon() {
    if (s_record) SetClassInfo(s_record);
    m_hullType = 4;  // the large hull
    m_clipMask = 0x1943;
    m_glowFadeoutOnDeath = true;
    m_melee1.owner = this;
    m_melee2.owner = this;
    // The two boxes mirror each other along x, one for each hand. They and the damage are defaults
    // that Spawn may replace.
    m_melee1.boxMin = {-0.8f, -0.1f, -0.2f};
    m_melee1.boxMax = {0.7f, 0.1f, 0.2f};
    m_melee2.boxMin = {-0.7f, -0.1f, -0.2f};
    m_melee2.boxMax = {0.8f, 0.1f, 0.2f};
    m_melee1.damage = m_melee2.damage = 10.0f;
}

Surgeon::~Surgeon() {
    m_melee1.hitCount = 0;
    m_melee2.hitCount = 0;
}

void Surgeon::Spawn(const ScriptDict& defTable) {
    BaseMonster::Spawn(defTable);
    const bool valid = defTable.IsValid();
    // Gives -1 without a model or a name, and the blow code skips a hand whose bone is negative.
    // An invalid def table still yields the fallback names.
    auto bone = [&](const char* key, const char* fallback) {
        const char* name = valid ? defTable.GetStringDefault(key, fallback) : fallback;
        return GetModel() && name && *name ? FindBone(name) : -1;
    };
    // Writes only when the key is present, so the boxes from the constructor survive a def table
    // that leaves them out.
    auto vector = [&](const char* key, Vec3& out) {
        Vec3 v;
        if (valid && defTable.GetVec3(key, v)) out = v;
    };
    m_leftBornBone = bone("parasit_born_bone", "LParasitBorn");
    m_rightBornBone = bone("parasit_born_bone2", "RParasitBorn");
    m_meleeBone1 = bone("melee_bone1", "LF22");
    m_meleeBone2 = bone("melee_bone2", "RF22");
    vector("melee_box1_min", m_melee1.boxMin);
    vector("melee_box1_max", m_melee1.boxMax);
    vector("melee_box2_min", m_melee2.boxMin);
    vector("melee_box2_max", m_melee2.boxMax);
    const float damage = valid ? defTable.GetFloatDefault("damage", 10.0f) : 10.0f;
    m_melee1.damage = m_melee2.damage = damage;
}

// Prepares the model and gibs of the parasites, which are otherwise first needed at a birth in the
// middle of play. A missing def is logged but does not fail the precache; the base result is
// returned.
bool Surgeon::Precache() {
    const bool ok = BaseMonster::Precache();
    const EntityDefs* defs = GetEntityDefs();
    const EntityDef* def = defs ? defs->Find("Parasite") : nullptr;
    if (!def || !def->table.IsValid()) {
        VK2_ERROR("PrecacheDef: Failed to find EntityDef '%s'", "Parasite");
        return ok;
    }
    const char* model = nullptr;
    if (def->table.GetString("model", model) && model && *model)
        if (rend::ModelManager* models = rend::GetModelManager()) models->Precache(model, false);
    PrecacheGibs(def->table);
    return ok;
}

bool Surgeon::PostSpawn() {
    if (!BaseMonster::PostSpawn()) return false;
    // Being without a squad is reported but does not stop the spawn. Such a surgeon still strikes
    // and flees, but SelectCombatState does not choose breeding for it.
    if (m_squad == kNoEntity && !GetEntityViewWorld().IsEditor()) VK2_ERROR("'%s' must be in squad", GetName());
    return true;
}

void Surgeon::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    BaseMonster::HandleFrameCommand(command, offset);
    const int kind = static_cast<int>(command.command);
    if (kind == rend::GetFrameCommandId("ai_attack1_start")) {
        const bool second = ParameterIsTwo(command);
        const int bone = second ? m_meleeBone2 : m_meleeBone1;
        // Opens a blow of at most kSwingTime from where the hand is now. The stop command zeroes
        // the time of its own hand only, so the two blows can overlap.
        if (bone >= 0) (second ? m_melee2 : m_melee1).Start(kSwingTime, GetBoneTransform(bone));
    } else if (kind == rend::GetFrameCommandId("ai_attack1_stop")) {
        (ParameterIsTwo(command) ? m_melee2 : m_melee1).timeLeft = 0.0f;
    }
}

void Surgeon::PostThink() {
    BaseMonster::PostThink();
    if (IsDead()) return;
    const float dt = GameClock::delta;
    const uint32_t type = DamageType::kClub | DamageType::kCastTargetAway;
    // Each hand is advanced by itself on its own bone, so a missing bone disables one hand and not
    // the other.
    if (m_meleeBone1 >= 0) m_melee1.Update(GetBoneTransform(m_meleeBone1), dt, type, nullptr, 1.0f, this);
    if (m_meleeBone2 >= 0) m_melee2.Update(GetBoneTransform(m_meleeBone2), dt, type, nullptr, 1.0f, this);
}

// --- Births.

uint32_t Surgeon::SquadSize() const {
    const Squad* squad = Squad::Cast(GetSquadEntity());
    return squad ? squad->MemberCount() : 0;
}

// Spawns one parasite at the given bone and returns whether it worked. Whatever was spawned is
// removed again on failure, before it could join the squad.
bool Surgeon::GiveBirth(int bone) {
    EntityContainer* container = GetEntityContainer();
    if (!container) return false;
    const char* name = container->MakeUniqueName("Parasite");
    BaseEntity* spawned = container->SpawnEntityByDefName("Parasite", name);
    Parasite* parasite = Parasite::Cast(spawned);
    if (!parasite) {
        VK2_ERROR("'%s' Can't spawn parasite", GetName());
        if (spawned && !spawned->IsRemoved()) spawned->Remove();
        return false;
    }
    const Matrix44 at = GetBoneTransform(bone);
    // Placed before its physics is created, so that the body starts at the bone.
    parasite->SetPositionRotation(at.GetQuat(), at.GetTranslation());
    if (!parasite->CreatePhysics()) {
        parasite->Remove();
        VK2_ERROR("'%s' Can't create physics for parasite", GetName());
        return false;
    }
    // Takes over the mother's relationships before it starts its birth and joins her squad.
    parasite->ApplyRelationshipGroup(GetRelationshipGroup());
    parasite->StartBorn();
    if (SquadLink* squad = GetSquad()) squad->AddMember(parasite);
    // Moved on only after success, so a failed birth leaves the next one still due.
    m_parasiteBornTimer = Now() + kBirthInterval;
    return true;
}

// --- Choice and states.

void Surgeon::UpdateAttackFlags() {
    m_flagsC &= static_cast<uint8_t>(~(MonsterFlagC::kInAttackReach | MonsterFlagC::kCanRangeAttack));
    if (!GetEnemy() || !(m_distToEnemy < m_distToAttack)) return;
    if (cvars::test_surgeonRotAndAttack.GetInt() == 0 && !(std::fabs(m_yawToEnemy) < kFacingYaw)) return;
    m_flagsC |= MonsterFlagC::kInAttackReach;
}

int Surgeon::SelectCombatState() {
    if ((m_flagsC & MonsterFlagC::kEnemyInFatality) || m_ambush) return MonsterState::kCombat;
    if (!GetEnemy()) {
        if (m_flagsC & MonsterFlagC::kHeardNoise) return MonsterState::kFaceBestSound;
        return m_targetMemory.Count() > 0 ? MonsterState::kCombat : MonsterState::kIdle;
    }
    // Striking comes before breeding, so an enemy in reach holds births back. Fleeing is what
    // remains when neither applies.
    if (m_flagsC & MonsterFlagC::kInAttackReach) return MonsterState::kMeleeAttack;
    if (m_squad != kNoEntity && Now() >= m_parasiteBornTimer && SquadSize() < kBreedingSquadLimit)
        return SurgeonState::kBorn;
    return MonsterState::kFlee;
}

// Stands still, turns to the enemy for up to half a second, gives birth and waits for the activity
// to end. Without an enemy the turn is skipped and the birth follows in the same call.
int Surgeon::StateBorn(int& stage) {
    BaseEntity* enemy = GetEnemy();
    switch (stage) {
    case 0:
        Stop(*this);
        if (IsActivityDone()) PlayActivity(kActivityIdle, false, true, false);
        m_stateTimer = Now() + kTurnTime;
        return StageResult::kContinueAt + 1;
    case 1:
        if (Now() < m_stateTimer && enemy) {
            if (IsActivityDone()) PlayActivity(kActivityIdle, false, true, false);
            // Passes the time that is left, not the full half second, so repeated calls still
            // finish the turn on schedule.
            FaceEnemyWithin(*this, enemy, m_stateTimer - Now());
            return StageResult::kWait;
        }
        [[fallthrough]];
    case 2:
        PlayActivity(Activity("SPEC_ATTACK"), false, true, false);
        // At four members only one parasite is born, from a random side, which makes five. At
        // other sizes both bones give birth, so three also become five. The timer is not tested
        // between the two, so the first birth does not block the second.
        if (SquadSize() == 4) {
            GiveBirth((plat::Random() & 1) ? m_leftBornBone : m_rightBornBone);
        } else {
            GiveBirth(m_leftBornBone);
            GiveBirth(m_rightBornBone);
        }
        stage = 3;
        return StageResult::kContinueAt + 3;
    case 3: return IsActivityDone() ? Leave(*this, MonsterState::kCombat) : StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int Surgeon::StateAttack(int& stage) {
    switch (stage) {
    case 0:
        Stop(*this);
        PlayActivity(Activity("STAND_ATTACK"), false, true, false);
        return StageResult::kContinueAt + 1;
    case 1:
        if (!IsActivityDone()) {
            BaseEntity* enemy = GetEnemy();
            if (cvars::test_surgeonRotAndAttack.GetInt() != 0 && enemy) {
                // Time already played: with a duration of 2, a speed factor of 2 and a local time
                // of 0.25 it is 0.25 seconds, which leaves 0.25 of the half second for the turn. A
                // missing sequence or a speed of zero counts as just started and avoids the
                // division.
                const float t = m_sequence && m_speedFactor > 0.0f
                                    ? m_sequence->duration / m_speedFactor * m_localTime
                                    : 0.0f;
                if (t < kTurnTime) FaceEnemyWithin(*this, enemy, kTurnTime - t);
            }
            return StageResult::kWait;
        }
        // For 3 to 5 seconds StateFlee ignores an enemy in reach, so a surgeon that has just
        // struck can get away.
        m_meleeAttackTimeout = Now() + 3.0f + 2.0f * RandomUnit();
        return Leave(*this, (plat::Random() & 1) ? MonsterState::kCombat : MonsterState::kFlee);
    default: return StageResult::kFailed;
    }
}

// Stage 0 sets the time limit and starts a move, 1 starts another under the same limit, 2 waits
// for the move, and 3 turns toward the enemy when no move could be started.
int Surgeon::StateFlee(int& stage) {
    BaseEntity* enemy = GetEnemy();
    const bool attackDue = (m_flagsC & MonsterFlagC::kInAttackReach) && Now() >= m_meleeAttackTimeout;
    if (!enemy || attackDue) return Leave(*this, MonsterState::kCombat);
    auto wander = [&]() {
        // Away from where the enemy was last noticed, in the ground plane only.
        Vec3 away = GetPos() - m_enemyLastKnownPos;
        away.y = 0.0f;
        if (StartWanderMove(m_distToFlee, away.GetNormalizedXZ())) return StageResult::kContinueAt + 2;
        Stop(*this);
        return StageResult::kContinueAt + 3;
    };
    switch (stage) {
    case 0: m_stateTimer = Now() + 3.0f + 2.0f * RandomUnit(); return wander();
    case 1: return wander();
    case 2:
        if (Now() >= m_stateTimer) return Leave(*this, MonsterState::kCombat);
        // Arrival and failure are treated alike: look toward the enemy and wander on from stage 1,
        // which leaves the timer as it is.
        if (m_flagsB & (MonsterFlagB::kMoveFailed | MonsterFlagB::kGoalReached)) {
            m_facingTargets.AddEntity(enemy, 1.0f, 1.0f);
            return StageResult::kContinueAt + 1;
        }
        return StageResult::kWait;
    case 3:
        // Turning ends within 5 degrees of the enemy. This stage does not look at the timer, only
        // at the angle.
        if (std::fabs(m_yawToEnemy) < 5.0f) return Leave(*this, MonsterState::kCombat);
        UpdateActivity(GetRotateActivity(m_yawToEnemy), true);
        // The body turns toward the enemy at the rotation speed.
        if (Vec3 to = m_enemyLastKnownPos - GetPos(); to.x != 0.0f || to.z != 0.0f) RotateToYaw(Heading(to));
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

}  // namespace vk2::ai
