// The gunner's class, descriptor, shields, bolts, aim, choice and states.
#include "ai/monsters/gunner.h"

#include <cmath>
#include <cstddef>

#include "actors/weapons/shield.h"
#include "ai/cover_search.h"
#include "ai/disrupter_projectile.h"
#include "ai/monsters/light_kind_steps.h"
#include "ai/monsters/sparg.h"
#include "core/kernel/logger.h"
#include "entity/class_desc.h"
#include "entity/entity_container.h"
#include "entity/entity_helpers.h"

namespace vk2::ai {

using namespace light_kind;
using namespace monster_math;

// Runs a ranged monster as a state machine over its base class. SelectCombatState picks a state
// from sounds, hits, distance and sight of the enemy; the state handlers then move, turn, shield
// or fire in numbered stages, mostly handing control back for a new choice. SelectActivity keeps
// the aim direction up to date, and a frame command of the firing animation uses it to launch a
// bolt. Two shield entities, bound to bones and held by handle, are raised and lowered by the
// states and removed on death. The field m_findCoverTimeout links a failed search for cover with a
// spell of standing fire.
ClassInfo* Gunner::s_record = nullptr;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr int kStateEstablishLOS = 41;
constexpr int kStateFire = 25;
constexpr int kStateRetreat = 47;
constexpr int kStateTakeCover = 45;
constexpr int kStateChangeShootPos = 50;
// Shared boundary between retreating and shooting: below it the gunner backs off, and the searches
// for a side step are skipped at or below it.
constexpr float kCloseDistance = 5.0f;
constexpr const char* kShieldDef = "GunnerShield";

// Builds the usual state entry, then overwrites its key, so the table can give the script key and
// the member name separately.
ClassDescEntry State(const char* key, const char* member, int id, int (Gunner::*handler)(int&)) {
    ClassDescEntry e = DescState(member, id, handler);
    e.key = key;
    return e;
}

// The position is read from the fourth row of the matrix and the forward axis from the negated
// third row, so an unrotated bone points along -Z.
Vec3 Translation(const Matrix44& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }
Vec3 Forward(const Matrix44& m) {
    Vec3 f{-m.m[2][0], -m.m[2][1], -m.m[2][2]};
    const float l = f.Length();
    // A degenerate matrix with a zero axis yields the plain -Z direction here instead of a
    // division by zero.
    return l > 0.0f ? f * (1.0f / l) : Vec3{0.0f, 0.0f, -1.0f};
}

// GoTo is called only for a spot that was found. A true result therefore means that both the
// search and the start of the move succeeded, which lets callers chain fallbacks on false.
bool StartSpot(BaseMonster& m, const CoverSpot& spot) { return spot.found && GoTo(m, spot.point, 0, spot.node); }

}  // namespace

#define P(member, type) DescProperty(#member, offsetof(Gunner, member), type, kSaveOnly, nullptr)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The table is a function static, built on the first call. It pairs the state ids returned by the
// choice and the handlers with the methods that run them, so a new state needs an entry here as
// well. The parent descriptor is linked in at the end. The warning is silenced because offsetof is
// applied to a class with virtual methods.
const ClassDesc& Gunner::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        State("STATE_APPROACHING", "StateApproaching", MonsterState::kApproaching, &Gunner::StateApproaching),
        State("STATE_ESTABLISH_LINE_OF_FIRE", "StateEstablishLOS", kStateEstablishLOS, &Gunner::StateEstablishLOS),
        State("STATE_RANGE_ATTACK", "StateFire", kStateFire, &Gunner::StateFire),
        State("STATE_RETREAT", "StateRetreat", kStateRetreat, &Gunner::StateRetreat),
        State("STATE_TAKE_COVER", "StateTakeCover", kStateTakeCover, &Gunner::StateTakeCover),
        State("STATE_WAIT_IN_COVER", "StateWaitInCover", MonsterState::kWaitInCover, &Gunner::StateWaitInCover),
        State("STATE_EVADE", "StateEvade", MonsterState::kEvade, &Gunner::StateEvade),
        State("STATE_CHANGE_SHOOT_POSITION", "StateChangeShootPos", kStateChangeShootPos,
              &Gunner::StateChangeShootPos),
        State("STATE_TAKE_COVER_FROM_BEST_SOUND", "StateTakeCoverFromBestSound",
              MonsterState::kTakeCoverFromBestSound, &Gunner::StateTakeCoverFromBestSound),
        State("STATE_PAIN", "StatePain", MonsterState::kPain, &Gunner::StatePain),
        P(m_fireBone, PROP_INT),
        P(m_leftShield, PROP_HANDLE),
        P(m_rightShield, PROP_HANDLE),
        P(m_curAimingDir, PROP_VECTOR),
        P(m_findCoverTimeout, PROP_FLOAT),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Gunner",
                                &BaseMonster::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop
#undef P

// Gives null for a null entity, for another kind, and also while s_record is still unset, so
// callers have to test the result.
Gunner* Gunner::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Gunner*>(entity) : nullptr;
}

Gunner::Gunner() {
    if (s_record) SetClassInfo(s_record);
    m_hullType = 3;
    m_glowFadeoutOnDeath = true;
}

void Gunner::Spawn(const ScriptDict& defTable) {
    BaseMonster::Spawn(defTable);
    m_fireBone = DefBone(*this, defTable, "fire_bone", "Fire_01");
}

// The result is the base class's alone; the two extra definitions do not affect it. The ammo key
// and its default must stay the same as in FireBolt, or the bolt that is fired will not be the one
// prepared here.
bool Gunner::Precache() {
    const bool ok = BaseMonster::Precache();
    if (const ScriptDict* t = DefTable(*this)) PrecacheDef(t->GetStringDefault("ammo_def", "DisrupterProjectile"));
    PrecacheDef(kShieldDef);
    return ok;
}

// --- Shields.

EntityHandle Gunner::SpawnShield(const char* boneName) {
    const int bone = boneName && GetModel() ? FindBone(boneName) : -1;
    // A missing name, model or bone ends in kNoEntity without an error message. The monster then
    // simply goes without this shield, since the shield helpers skip a null one.
    if (bone < 0) return kNoEntity;
    EntityContainer* container = GetEntityContainer();
    BaseEntity* spawned = container ? container->SpawnEntityByDefName(kShieldDef, nullptr) : nullptr;
    Shield* shield = Shield::Cast(spawned);
    if (!shield) {
        // The definition may produce an entity of another class. It is removed here because no
        // handle to it is kept and nothing in this class could remove it later.
        if (spawned) spawned->Remove();
        VK2_ERROR("'%s' Can't spawn shield 'GunnerShield'", GetEntityDefName() ? GetEntityDefName() : GetName());
        return kNoEntity;
    }
    // The shield is attached first and then switched off, so a new gunner starts with lowered
    // shields until a state raises them.
    BindToBone(bone, shield, this);
    shield->Deactivate();
    return shield->GetHandle();
}

void Gunner::SpawnAdditionalEntities() {
    BaseMonster::SpawnAdditionalEntities();
    const ScriptDict* t = DefTable(*this);
    m_leftShield = SpawnShield(t ? t->GetStringDefault("left_shield_bone", "LShield") : "LShield");
    m_rightShield = SpawnShield("RShield");
}

// The handles are resolved again on each call and no pointer is kept between calls. The result can
// be null, which is why the loops below test it.
Shield* Gunner::LeftShield() const { return Shield::Cast(GetEntityByHandle(m_leftShield)); }
Shield* Gunner::RightShield() const { return Shield::Cast(GetEntityByHandle(m_rightShield)); }

void Gunner::RaiseShields() {
    for (Shield* s : {LeftShield(), RightShield()})
        if (s && !s->IsRemoved()) s->Activate();
}
void Gunner::LowerShields() {
    for (Shield* s : {LeftShield(), RightShield()})
        if (s && !s->IsRemoved()) s->Deactivate();
}
void Gunner::HideShields() {
    for (Shield* s : {LeftShield(), RightShield()})
        if (s && !s->IsRemoved()) s->DeactivateImmediately();
}
void Gunner::RemoveShields() {
    for (Shield* s : {LeftShield(), RightShield()})
        if (s && !s->IsRemoved()) s->Remove();
    // Clearing both handles makes later calls to raise, lower or hide the shields do nothing, for
    // instance when they come after death.
    m_leftShield = m_rightShield = kNoEntity;
}

void Gunner::OnInactiveChanged(bool inactive) {
    BaseMonster::OnInactiveChanged(inactive);
    // Only the change to inactive is handled. On waking, the shields stay down until a state
    // raises them in its first stage.
    if (inactive) HideShields();
}

void Gunner::OnDied(BaseEntity* killer) {
    BaseMonster::OnDied(killer);
    // The shields are entities of their own, merely bound to the bones, so they are removed
    // explicitly when their bearer dies.
    RemoveShields();
}

// --- Bolts and aim.

void Gunner::FireBolt() {
    EntityContainer* container = GetEntityContainer();
    const ScriptDict* t = DefTable(*this);
    // Without a fire bone, a container or a definition table there is no shot, and the firing
    // animation just plays on.
    if (m_fireBone < 0 || !container || !t) return;
    BaseEntity* spawned = container->SpawnEntityByDefName(t->GetStringDefault("ammo_def", "DisrupterProjectile"),
                                                          nullptr);
    DisrupterProjectile* bolt = DisrupterProjectile::Cast(spawned);
    if (!bolt) {
        if (spawned) spawned->Remove();
        return;
    }
    bolt->SetOwner(this);
    bolt->ApplyRelationshipGroup(GetRelationshipGroup());
    // The bolt starts at the fire bone but flies along m_curAimingDir, the direction last computed
    // by SelectActivity. The bone's own direction matters only when SelectActivity has copied it
    // there.
    bolt->SetPositionDirection(m_curAimingDir, Translation(GetBoneTransform(m_fireBone)));
}

void Gunner::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    BaseMonster::HandleFrameCommand(command, offset);
    // The shot is timed by the animation: StateFire only plays the activity, and this command
    // releases the bolt. An animation without the command would fire nothing.
    if (command.command == kCmdAttack2) FireBolt();
}

void Gunner::MoveByVelocity(const Vec3& velocity, float dt) { MoveCharacter(velocity * dt, dt); }

void Gunner::SelectActivity() {
    const Matrix44 bone = GetBoneTransform(m_fireBone);
    BaseEntity* enemy = GetEnemy();
    if (enemy) {
        // Aims at the last known position raised by the enemy's offset from origin to centre. An
        // enemy who has slipped away is thus aimed at where it was last noticed, at body height,
        // and not at its real place.
        const Vec3 target = m_enemyLastKnownPos + (enemy->GetCenter() - enemy->GetPos());
        const Vec3 d = target - Translation(bone);
        const float l = d.Length();
        if (l > 0.0f) {
            m_curAimingDir = d * (1.0f / l);
            // Turning by the negative own yaw brings the direction into the monster's frame, where
            // pitch and yaw can be read off directly. A local y of 0.5 gives a pitch of 30
            // degrees. The clamp keeps asin in its domain when rounding pushes y slightly past 1.
            const Vec3 local = TurnAboutY(m_curAimingDir, -OwnYaw(*this));
            m_poseParameters[kPoseAimPitch] = std::asin(Clamp(local.y, -1.0f, 1.0f)) * kDegrees;
            // Limits the turn of the aim to 270 degrees per second. With a frame of 1/30 s the yaw
            // changes by at most 9 degrees, so a swing from -45 to 45 takes a third of a second.
            const float step = 270.0f * GameClock::delta;
            m_poseParameters[kPoseAimYaw] =
                Clamp(Approach(m_poseParameters[kPoseAimYaw], Heading(local), step), -45.0f, 45.0f);
        }
    }
    // This must come after the block above, because it overrides the direction computed there.
    // When no ranged attack is possible, the direction follows the bone, while the pose parameters
    // keep the values already set.
    if (!enemy || !CanRangeAttack(*this)) m_curAimingDir = Forward(bone);
}

bool Gunner::ShouldGib(const DamageInfo& info, bool corpse) { return HeavyKindShouldGib(*this, info, corpse); }

// The two masks differ by one bit: 5 is 4 + 1, so an isolated gunner loses bit 4 and keeps bit 1.
int Gunner::GetHearingMask() { return SwarmIsolated(*this) ? 1 : 5; }

void Gunner::UpdateAttackFlags() {
    // The 45 degrees equal the yaw limit of the aim pose in SelectActivity, so the attack is
    // allowed only where the pose can still point at the enemy.
    SetFlagC(*this, MonsterFlagC::kCanRangeAttack,
             GetEnemy() && std::fabs(m_yawToEnemy) < 45.0f && EnemySeen(*this));
    SetFlagC(*this, MonsterFlagC::kInAttackReach, false);
}

int Gunner::SelectCombatState() {
    // The damage flag is consumed by the choice, so the chosen state starts with it clear. The
    // order of the tests below is the order of priority: danger sounds come first, then fatality
    // or ambush, then the enemy.
    m_flagsB = static_cast<uint8_t>(m_flagsB & ~MonsterFlagB::kTookDamage);
    if (HeardDanger(*this) && m_bestSound.kind == StimulusKind::kDanger) return MonsterState::kTakeCoverFromBestSound;
    if (EnemyInFatality(*this) || m_ambush) return MonsterState::kCombat;
    if (GetEnemy()) {
        // After a failed search for cover the gunner holds its ground. While this time runs and
        // the enemy is noticed, it fires ahead of the reactions to hits and closeness below. If
        // the enemy is not noticed, the normal tests still apply.
        if (Now() < m_findCoverTimeout) {
            if (EnemyNoticed(*this)) return kStateFire;
        } else {
            m_findCoverTimeout = 0.0f;
        }
        if (MeleeHit(*this)) return MonsterState::kPain;
        // A ranged hit at less than 5 units leads straight to cover. Farther away the roll picks
        // cover in about 20 cases out of 100 and evasion in the other 80.
        if (RangedHit(*this))
            return (m_distToEnemy2d < kCloseDistance || Percent(20)) ? kStateTakeCover : MonsterState::kEvade;
        if (!EnemyNoticed(*this)) return kStateEstablishLOS;
        // Reached only with a noticed enemy and no fresh hit. At 4 units it retreats; at 8 it may
        // threaten, if the sector test and the roll agree, and otherwise it fires.
        if (m_distToEnemy2d < kCloseDistance) return kStateRetreat;
        if (EnemyInSector(*this) && Percent(33)) return MonsterState::kThreat;
        return kStateFire;
    }
    LowerShields();
    if (HeardNoiseFlag(*this)) {
        // The slot is requested only after the nearest-member test has passed. Swapping the two
        // would let a distant member occupy the slot without investigating.
        if (IsNearestSquadMember(StimulusList::GetPosition(m_bestSound), true) && OccupySquadSlot(kSlotInvestigate))
            return MonsterState::kInvestigateSound;
        return MonsterState::kFaceBestSound;
    }
    return m_targetMemory.Count() > 0 ? MonsterState::kRoam : MonsterState::kIdle;
}

int Gunner::MoveActivity() { return CanRangeAttack(*this) ? kActWalkFire : kActWalk; }

// Swapping x and z with one sign changed gives a vector at right angles to the damage direction:
// (0, 0, 1) becomes (1, 0, 0). It picks one fixed side, and StateEvade flips it at random.
Vec3 Gunner::EvadeDirection() {
    // (x, z) -> (z, 0, -x) in the own frame, then into the world.
    const Vec3 side{m_lastDamageDir.z, 0.0f, -m_lastDamageDir.x};
    return FlatUnit(OwnToWorld(*this, side));
}

// --- States.

int Gunner::StateApproaching(int& stage) {
    BaseEntity* enemy = GetEnemy();
    // These tests run on each call, ahead of the stage switch, so the state can be left at either
    // stage. The other handlers that open with such a test work the same way.
    if (!enemy || NewEnemy(*this) || TookDamage(*this) || HeardDanger(*this) || EnemyNoticed(*this))
        return ReturnToCombat(*this);
    switch (stage) {
    case 0:
        RaiseShields();
        Pursue(*this, kActWalk);
        return StageResult::kContinueAt + 1;
    case 1:
        if (m_distToEnemy2d < kCloseDistance) m_facingTargets.AddPoint(nullptr, m_enemyLastKnownPos, 1.0f);
        // A failed move records the position as unreachable, and a completed one marks the enemy
        // as investigated. Either way the outcome is stored before the new choice, as nobody was
        // noticed on the way.
        if (MoveFailed(*this)) {
            m_failedTargets.Add(m_enemyLastKnownPos, enemy);
            ReturnToCombat(*this);
            return StageResult::kStop;
        }
        if (GoalReached(*this)) {
            m_targetMemory.SetInvestigated(enemy);
            ReturnToCombat(*this);
            return StageResult::kStop;
        }
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int Gunner::StateEstablishLOS(int& stage) {
    BaseEntity* enemy = GetEnemy();
    if (!enemy || NewEnemy(*this) || EnemyNoticed(*this) || HeardDanger(*this)) return ReturnToCombat(*this);
    switch (stage) {
    case 0: {
        const CoverSearcher searcher = MakeCoverSearcher(*this);
        bool found = false;
        // The side step is tried only inside the band between 5 units and one unit short of the
        // awareness distance. Outside it, or if the search fails, a fire position node is sought
        // between 5 units and three quarters of that distance, such as 5 to 30 for 40.
        if (m_distToEnemy2d > kCloseDistance && m_distToEnemy < m_distToAware - 1.0f)
            found = StartSpot(*this, FindSideStepFirePosition(searcher, enemy, m_enemyLastKnownPos, 0.0f));
        if (!found)
            found = StartSpot(*this, FindFirePositionNode(searcher, enemy, m_enemyLastKnownPos, kCloseDistance,
                                                          0.75f * m_distToAware));
        if (!found) return SwitchAndStop(*this, MonsterState::kApproaching);
        if (Percent(51)) LowerShields();
        else RaiseShields();
        m_goal.activity = kActWalk;
        return StageResult::kContinueAt + 1;
    }
    case 1:
        // Arriving without noticing the enemy means that the position gave no view, since the test
        // at the top would have ended the state. A failed move is treated alike, and both go on to
        // approach.
        if (GoalReached(*this) || MoveFailed(*this)) return Leave(*this, MonsterState::kApproaching);
        m_facingTargets.AddPoint(nullptr, m_enemyLastKnownPos, 0.8f);
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int Gunner::StateFire(int& stage) {
    if (!GetEnemy() || NewEnemy(*this) || EnemyInFatality(*this) || HeardDanger(*this)) return ReturnToCombat(*this);
    // Under fire it breaks off most of the time, unless it holds its ground.
    if (TookDamage(*this) && Percent(80) && Now() >= m_findCoverTimeout) return ReturnToCombat(*this);
    switch (stage) {
    case 0:
        StandStill(*this);
        RaiseShields();
        // Turning starts above 20 degrees but, once begun, lasts until the error is below 10. At
        // 15 degrees a fresh state fires at once, while a turn in progress goes on.
        if (std::fabs(m_yawToEnemy) > 20.0f) {
            TurnToward(*this, m_yawToEnemy);
            return StageResult::kContinueAt + 1;
        }
        PlayOnce(*this, kActStandFire);
        return StageResult::kContinueAt + 2;
    case 1:
        if (!EnemyNoticed(*this)) return ReturnToCombat(*this);
        if (std::fabs(m_yawToEnemy) < 10.0f) {
            PlayOnce(*this, kActStandFire);
            return StageResult::kContinueAt + 2;
        }
        TurnToward(*this, m_yawToEnemy);
        return StageResult::kWait;
    case 2:
        // Sight of the enemy is not checked in this stage, so a started shot runs to its end if
        // the enemy merely hides. The tests at the top can still cut it short.
        if (!IsActivityDone()) return StageResult::kWait;
        return Leave(*this, Percent(33) ? kStateChangeShootPos : MonsterState::kCombat);
    default: return StageResult::kFailed;
    }
}

int Gunner::StateRetreat(int& stage) {
    // Retreat is chosen below 5 units but ends only above 6. The gap keeps the gunner from
    // switching back and forth at the boundary.
    if (!GetEnemy() || NewEnemy(*this) || HeardDanger(*this) || MeleeHit(*this) || m_distToEnemy2d > 6.0f)
        return ReturnToCombat(*this);
    switch (stage) {
    case 0:
        if (!StartWanderMove(5.0f, FlatUnit(GetPos() - m_enemyLastKnownPos)))
            return SwitchAndStop(*this, kStateTakeCover);
        RaiseShields();
        m_goal.activity = MoveActivity();
        return StageResult::kContinueAt + 1;
    case 1:
        m_facingTargets.AddPoint(nullptr, m_enemyLastKnownPos, 1.0f);
        // The activity is chosen again on each call, because the ability to attack can change
        // during the walk; the gunner switches between walking and walking fire accordingly.
        m_goal.activity = MoveActivity();
        if (GoalReached(*this) || MoveFailed(*this)) return ReturnToCombat(*this);
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int Gunner::StateTakeCover(int& stage) {
    BaseEntity* enemy = GetEnemy();
    if (!enemy || NewEnemy(*this) || HeardDanger(*this)) return ReturnToCombat(*this);
    switch (stage) {
    case 0: {
        LowerShields();
        const CoverSpot spot =
            FindCoverNodeFromEntity(enemy, m_enemyLastKnownPos, MakeCoverSearcher(*this), 1.0f, 10.0f);
        // The move is also checked for failure right after it starts, so a bad route to the cover
        // node still falls through to plain movement away from the enemy.
        bool found = spot.found && GoTo(*this, spot.point, 0, spot.node, 2) && !MoveFailed(*this);
        if (!found) found = StartWanderMove(7.0f, FlatUnit(GetPos() - m_enemyLastKnownPos));
        if (found) return StageResult::kContinueAt + 1;
        // Nowhere to go: it stands and fires for a while.
        m_findCoverTimeout = Now() + 5.0f;
        // Without the timeout set just above, the next choice could pick cover again and fail the
        // same way. A failure at time 100 makes it prefer firing until 105, as long as it notices
        // the enemy.
        return SwitchAndStop(*this, MonsterState::kCombat);
    }
    case 1:
        if (GoalReached(*this)) return Leave(*this, MonsterState::kWaitInCover);
        if (MoveFailed(*this)) return ReturnToCombat(*this);
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int Gunner::StateWaitInCover(int& stage) {
    // Unlike most of the combat states this one does not test for a missing enemy; the one-second
    // timer ends the wait in that case.
    if (NewEnemy(*this) || TookDamage(*this) || EnemyNoticed(*this) || HeardDanger(*this))
        return ReturnToCombat(*this);
    switch (stage) {
    case 0:
        StandStill(*this);
        RaiseShields();
        m_stateTimer = Now() + 1.0f;
        return StageResult::kContinueAt + 1;
    case 1:
        if (Now() >= m_stateTimer) return ReturnToCombat(*this);
        if (std::fabs(m_yawToEnemy) > 5.0f) TurnToward(*this, m_yawToEnemy);
        else UpdateActivity(kActAggressiveIdle, true);
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int Gunner::StateEvade(int& stage) {
    BaseEntity* enemy = GetEnemy();
    if (!enemy || NewEnemy(*this) || MeleeHit(*this) || HeardDanger(*this)) return ReturnToCombat(*this);
    switch (stage) {
    case 0: {
        bool found = false;
        if (m_distToEnemy2d > kCloseDistance && m_distToEnemy < m_distToAware - 1.0f)
            found = StartSpot(*this,
                              FindSideStepFirePosition(MakeCoverSearcher(*this), enemy, m_enemyLastKnownPos, 1.5f));
        if (!found) {
            // The fallback steps across the line of the last damage. The random flip makes both
            // sides possible, so the dodge cannot be predicted from the direction of the hit.
            Vec3 side = EvadeDirection();
            if (plat::Random() & 1) side = side * -1.0f;
            found = StartWanderMove(4.0f, side);
        }
        if (!found) return SwitchAndStop(*this, MonsterState::kCombat);
        RaiseShields();
        m_goal.activity = MoveActivity();
        return StageResult::kContinueAt + 1;
    }
    case 1:
        m_facingTargets.AddPoint(nullptr, m_enemyLastKnownPos, 1.0f);
        m_goal.activity = MoveActivity();
        if (GoalReached(*this) || MoveFailed(*this)) return ReturnToCombat(*this);
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int Gunner::StateChangeShootPos(int& stage) {
    BaseEntity* enemy = GetEnemy();
    if (!enemy || NewEnemy(*this) || EnemyInFatality(*this) || MeleeHit(*this) || HeardDanger(*this) ||
        m_distToEnemy2d < kCloseDistance)
        return ReturnToCombat(*this);
    switch (stage) {
    case 0: {
        bool found = false;
        // The extra roll sends about one attempt in five to the plain sideways walk even when the
        // distance suits a searched position.
        if (m_distToEnemy2d > kCloseDistance && m_distToEnemy < m_distToAware - 1.0f && Percent(80))
            found = StartSpot(*this,
                              FindSideStepFirePosition(MakeCoverSearcher(*this), enemy, m_enemyLastKnownPos, 2.0f));
        if (!found) {
            const Vec3 d = m_enemyLastKnownPos - GetPos();
            // A right angle to the line to the enemy: d = (0, 0, 10) gives (10, 0, 0), which
            // becomes the unit vector (1, 0, 0) before the random flip.
            Vec3 side = FlatUnit({d.z, 0.0f, -d.x});
            if (plat::Random() & 1) side = side * -1.0f;
            found = StartWanderMove(4.0f, side);
        }
        if (!found) return SwitchAndStop(*this, MonsterState::kCombat);
        RaiseShields();
        m_goal.activity = MoveActivity();
        // A long route is walked without turning to the enemy.
        return StageResult::kContinueAt + (m_route.DistanceToGoal(GetPos()) > 10.0f ? 2 : 1);
    }
    // Stages 1 and 2 share the movement checks and differ only in this facing target. The
    // fallthrough is needed, since stage 1 would otherwise not notice that the move has ended.
    case 1: m_facingTargets.AddPoint(nullptr, m_enemyLastKnownPos, 1.0f); [[fallthrough]];
    case 2:
        m_goal.activity = MoveActivity();
        if (GoalReached(*this) || MoveFailed(*this)) return ReturnToCombat(*this);
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int Gunner::StateTakeCoverFromBestSound(int& stage) {
    switch (stage) {
    case 0: {
        // The sound is read only at the start, so a later one does not redirect the move. The
        // distance to run is the sound's own radius, directed away from its source.
        const Vec3 sound = StimulusList::GetPosition(m_bestSound);
        if (!StartWanderMove(m_bestSound.radius, FlatUnit(GetPos() - sound)))
            return SwitchAndStop(*this, kStateTakeCover);
        return StageResult::kContinueAt + 2;
    }
    // Stage 0 jumps directly here, and there is no stage 1; resuming at 1 would end in the failure
    // branch.
    case 2:
        if (GoalReached(*this)) return Leave(*this, MonsterState::kWaitInCover);
        if (MoveFailed(*this)) return ReturnToCombat(*this);
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int Gunner::StatePain(int& stage) {
    // No tests precede the switch, so this handler does not cut the pain animation short for a new
    // enemy or sound. Once it has played, the gunner goes for cover without a new choice.
    switch (stage) {
    case 0:
        StandStill(*this);
        PlayOnce(*this, kActPain);
        return StageResult::kContinueAt + 1;
    case 1:
        if (!IsActivityDone()) return StageResult::kWait;
        return SwitchAndStop(*this, kStateTakeCover);
    default: return StageResult::kFailed;
    }
}

}  // namespace vk2::ai
