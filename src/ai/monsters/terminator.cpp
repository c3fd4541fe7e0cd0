/*
 * Drives a monster that carries a separate gun entity, and gives it a two-step death. The choosers
 * turn flags into a state id, and the state handlers then advance in stages, moving the body and
 * working the gun. The gun is held by handle and looked up through GetGun on each use, so losing
 * it disables shooting and the swing without stopping the states. m_pain links the damage code to
 * the kneeling state: ScaleDamageByHitBox sets it, the choosers obey it, and StateKneelDown clears
 * it. After death, Think keeps the state thread alive so that StateDissolve can fade and remove
 * the body.
 */
#include "ai/monsters/terminator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "actors/weapons/firearms.h"
#include "ai/cover_search.h"
#include "ai/monster_math.h"
#include "ai/monsters/kind_melee_serializer.h"
#include "ai/monsters/light_kind_steps.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "platform/random.h"
#include "render/material/technique.h"
#include "render/model/sequence.h"

namespace vk2::ai {

using namespace monster_math;

ClassInfo* Terminator::s_record = nullptr;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr int kLargeHull = 4;
// Animation frame commands that open and close the damage window of the gun swing; see
// HandleFrameCommand.
constexpr int kFrameSwingStart = 31;
constexpr int kFrameSwingStop = 32;
constexpr float kAimRate = 60.0f;   // degrees per second
constexpr float kAimLimit = 45.0f;  // degrees either way
constexpr int kPoseAimYaw = 4;
constexpr int kPoseAimPitch = 5;
constexpr int kDissolvePin = rend::kPinUser2;
constexpr int kDissolveParam = 1;

using light_kind::GoalReached;
using light_kind::Has;
using light_kind::MoveFailed;
using light_kind::PlayOnce;
using light_kind::ReturnToCombat;
using light_kind::StandStill;
using light_kind::Switch;

// Null for a null entity, a missing def or an invalid table, so callers need one test before
// reading keys.
const ScriptDict* DefTable(const BaseEntity* e) {
    const EntityDef* def = e ? e->GetDef() : nullptr;
    return def && def->table.IsValid() ? &def->table : nullptr;
}

// Moves an angle by at most maxStep degrees: from 10 toward 40 with a step of 3 gives 13. The
// difference is wrapped but the result is not, so callers clamp it themselves.
float StepToward(float current, float desired, float maxStep) {
    const float diff = Wrap180(desired - current);
    return current + std::clamp(diff, -maxStep, maxStep);
}

// Records the pin in the instance even when no render entity exists yet; the hook call also
// updates one that is already live.
void SetDissolvePin(BaseEntity& e) {
    EntityRenderInstance* instance = e.GetRenderInstance();
    if (!instance) return;
    instance->pinWord = rend::SetPinMasked(&instance->pinMask, 1u, instance->pinWord, kDissolvePin);
    instance->changed = true;
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (instance->renderEntity && hooks.setPin) hooks.setPin(instance->renderEntity, kDissolvePin, 1u);
}
// Nothing is stored in the instance here: the value reaches a live render entity or is dropped. An
// animated value therefore has to be sent again on every step.
void SetDissolveParam(BaseEntity& e, float value) {
    EntityRenderInstance* instance = e.GetRenderInstance();
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (instance && instance->renderEntity && hooks.setMaterialParam)
        hooks.setMaterialParam(instance->renderEntity, kDissolveParam, value);
}

}  // namespace

// The member name serves both as the property name and for the offset, so renaming a member also
// changes the name it is described under.
#define P(member, type) DescProperty(#member, offsetof(Terminator, member), type, kSaveOnly, nullptr)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Built once on first call and shared by all instances. States chosen in this class but not listed
// here, such as kConvulsion or kCombat, have no handler of this class; the description names
// BaseMonster's as its parent. The offsetof on this non-standard-layout class is why the warning
// is silenced around it.
const ClassDesc& Terminator::StaticClassDesc() {
    auto state = [](const char* key, const char* member, int id, int (Terminator::*handler)(int&)) {
        ClassDescEntry e = DescState(member, id, handler);
        e.key = key;
        return e;
    };
    static const ClassDescEntry entries[] = {
        state("STATE_APPROACHING", "StateApproaching", MonsterState::kApproaching, &Terminator::StateApproaching),
        state("STATE_ESTABLISH_LINE_OF_FIRE", "StateEstablishLOS", TerminatorState::kEstablishLineOfFire,
              &Terminator::StateEstablishLOS),
        state("STATE_RANGE_ATTACK", "StateRangeAttack", TerminatorState::kRangeAttack, &Terminator::StateRangeAttack),
        state("STATE_MELEE_ATTACK", "StateMeleeAttack", MonsterState::kMeleeAttack, &Terminator::StateMeleeAttack),
        state("STATE_PAIN", "StateKneelDown", MonsterState::kPain, &Terminator::StateKneelDown),
        state("STATE_DISSOLVE", "StateDissolve", MonsterState::kDissolve, &Terminator::StateDissolve),
        P(m_rangedWeapon, PROP_HANDLE),
        DescProperty("m_meleeAttack", offsetof(Terminator, m_meleeAttack), PROP_SERIALIZED, kSaveOnly, nullptr,
                     &MeleeAttackSerializer::Instance()),
        P(m_isFiring, PROP_BOOL),
        P(m_pain, PROP_BOOL),
        P(m_painTime, PROP_FLOAT),
        P(m_prepareFireTimeout, PROP_FLOAT),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Terminator",
                                &BaseMonster::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop
#undef P

// The owner and the 100 damage set here stand on their own, since Spawn leaves them alone when its
// table is invalid.
Terminator::Terminator() {
    if (s_record) SetClassInfo(s_record);
    m_hullType = kLargeHull;
    m_glowFadeoutOnDeath = true;
    m_meleeAttack.owner = this;
    m_meleeAttack.damage = 100.0f;
}

Terminator::~Terminator() { m_meleeAttack.timeLeft = 0.0f; }

void Terminator::Spawn(const ScriptDict& defTable) {
    BaseMonster::Spawn(defTable);
    if (!defTable.IsValid()) return;
    const float damage = defTable.GetFloatDefault("damage", 100.0f);
    // A NaN or infinite damage falls back to 100. A bad or negative pain_time below keeps the
    // current kneeling time, 4 seconds by default.
    m_meleeAttack.damage = std::isfinite(damage) ? damage : 100.0f;
    const float painTime = defTable.GetFloatDefault("pain_time", m_painTime);
    if (std::isfinite(painTime) && painTime >= 0.0f) m_painTime = painTime;
}

// Once dead, BaseMonster::Think is bypassed and the animation and state thread are run directly;
// without this StateDissolve would never advance.
void Terminator::Think() {
    if (!IsDead()) {
        BaseMonster::Think();
        return;
    }
    // The dead body runs its dissolve.
    AnimatedEntity::Think();
    // The animation step may remove the entity, so this is tested after it and before any state
    // runs.
    if (!IsRemoved()) m_stateThread.RunStates();
}

// Opens the swing at the gun's present transform, which PostThink then follows. A start without a
// gun is ignored, while a stop works regardless.
void Terminator::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    BaseMonster::HandleFrameCommand(command, offset);
    if (command.command == kFrameSwingStart) {
        if (WeaponChainGun* gun = GetGun()) m_meleeAttack.Start(1.0f, gun->GetWorldTransform());
    } else if (command.command == kFrameSwingStop) {
        m_meleeAttack.timeLeft = 0.0f;
    }
}

// Turns a would-be lethal hit into kneeling. With 100 health, a hit of 150 is cut to 99 and sets
// m_pain; a hit of exactly 99 passes unchanged and does not. At one point of health any further
// positive hit is cut to zero unless it meets one of the two exceptions.
int Terminator::ScaleDamageByHitBox(DamageInfo& info) {
    const int box = BaseMonster::ScaleDamageByHitBox(info);
    const float health = GetHealth();
    if (info.amount > health - 1.0f) {
        // Explosion damage kills a Terminator that is already in pain, so the first explosion
        // merely brings it down. A shot carrying both bullet bits kills at any time.
        const bool explosiveKill = m_pain && (info.type & DamageType::kExplosion);
        const bool gibbingShot =
            (info.type & DamageType::kExplosiveBullet) && (info.type & DamageType::kAlwaysGib);
        if (!explosiveKill && !gibbingShot) {
            // Never a heal: a Terminator already below one point keeps what it has.
            info.amount = std::max(health - 1.0f, 0.0f);
            m_pain = true;
        }
    }
    return box;
}

// Needs a living, kneeling victim with the attacker within 60 degrees of its facing and at most
// 0.4 units above or below it.
bool Terminator::CanDoFatality(BaseEntity* attacker) {
    if (!attacker || IsDead() || !m_pain) return false;
    if (std::fabs(GetYawTo(attacker->GetPos())) > 60.0f) return false;
    return std::fabs(attacker->GetPos().y - GetPos().y) <= 0.4f;
}

void Terminator::OnFatalityStart(BaseEntity* player) {
    (void)player;
    // The state goes first: an accepted SetState also silences the gun and ends any swing before
    // the fatality animation starts.
    SetState(MonsterState::kConvulsion, true);
    PlayOnce(*this, TerminatorActivity::kFatality);
    m_flagsA |= MonsterFlagA::kInFatality;
}

// The remaining health is read as the damage amount before it is zeroed. kInFatality is cleared
// last because OnKilled reads it to choose the dissolve over gibbing.
void Terminator::OnFatalityEnd(BaseEntity* player) {
    DamageInfo info;
    info.Init(player, player, GetHealth(), DamageType::kGeneric | DamageType::kNeverGib);
    m_health = 0.0f;
    Killed(info);
    m_harvestedEvent.Fire(Variant{}, player, this);
    m_flagsD |= MonsterFlagD::kAlienDissolve;
    SetFlag(EntityFlags::kUsable, false);
    m_flagsA = static_cast<uint8_t>(m_flagsA & ~MonsterFlagA::kInFatality);
}

// Both tests matter: m_pain is set by the hit before the kneeling state begins, and is cleared
// while that state still plays the rise.
bool Terminator::IsStunned() { return m_pain && GetCurrentStateId() == MonsterState::kPain; }

// Resolves the handle afresh, so a gun that was removed yields null instead of a stale pointer.
// The kind check is what makes the static_cast valid.
WeaponChainGun* Terminator::GetGun() const {
    EntityContainer* container = GetEntityContainer();
    BaseEntity* e = container && m_rangedWeapon != kNoEntity ? container->GetEntity(m_rangedWeapon) : nullptr;
    if (!e || e->IsRemoved() || !WeaponChainGun::s_record || !e->IsKindOf(*WeaponChainGun::s_record)) return nullptr;
    return static_cast<WeaponChainGun*>(e);
}

// Sets m_isFiring, which keeps Update from counting down and cutting the fire off.
void Terminator::FireGun() {
    WeaponChainGun* gun = GetGun();
    if (!gun) return;
    gun->SetFireFlag(true);
    m_isFiring = true;
    m_prepareFireTimeout = 0.0f;
}

// Warms the gun up without firing and leaves m_isFiring false, which starts the countdown in
// Update. If FireGun does not follow in time, the gun is stopped.
void Terminator::SpinGun() {
    WeaponChainGun* gun = GetGun();
    if (!gun) return;
    gun->WarmUp();
    m_isFiring = false;
    // A countdown already running is kept, so repeated calls don't prolong it. A random value of 0
    // gives 3 seconds, 32767 gives 5.
    if (m_prepareFireTimeout <= 0.0f) m_prepareFireTimeout = 3.0f + float(plat::Random()) * 2.0f / 32767.0f;
}

// m_isFiring becomes true here as well: in this class it means that no warm-up countdown is
// pending, not that shots are being fired. Update would otherwise stop the gun again on each pass.
void Terminator::StopGun() {
    WeaponChainGun* gun = GetGun();
    if (!gun) return;
    gun->SetFireFlag(false);
    gun->StopFire();
    m_isFiring = true;
    m_prepareFireTimeout = 0.0f;
}

// The gun is updated from here, after the base update, which may have left the monster dead or
// removed.
void Terminator::Update() {
    BaseMonster::Update();
    if (IsDead() || IsRemoved()) return;
    if (WeaponChainGun* gun = GetGun()) {
        gun->Update();
        if (!m_isFiring) {
            m_prepareFireTimeout -= GameClock::delta;
            if (m_prepareFireTimeout <= 0.0f) StopGun();
        }
    }
}

// Sweeps the melee box along the gun's current transform while a swing is open. A zero time step
// is skipped, so a halted clock does no damage.
void Terminator::PostThink() {
    const float dt = GameClock::delta;
    WeaponChainGun* gun = GetGun();
    if (dt == 0.0f || !gun || !m_meleeAttack.IsActive()) return;
    m_meleeAttack.Update(gun->GetWorldTransform(), dt, DamageType::kClub | DamageType::kCastTargetAway, nullptr,
                         1.0f, this);
}

// Spawns the gun named by the definition, takes ownership, binds it to a bone and derives the
// melee box from it. A missing name, a failed spawn or an entity of another kind ends in an error
// and a Terminator without a gun.
void Terminator::SpawnAdditionalEntities() {
    const ScriptDict* def = DefTable(this);
    const char* weaponDef = def ? def->GetStringDefault("ranged_weapon", nullptr) : nullptr;
    EntityContainer* container = GetEntityContainer();
    BaseEntity* spawned = weaponDef && *weaponDef && container ? container->SpawnEntityByDefName(weaponDef, nullptr)
                                                               : nullptr;
    // An entity of the wrong kind is removed at once; otherwise it would stay in the world with no
    // owner.
    if (spawned && (!WeaponChainGun::s_record || !spawned->IsKindOf(*WeaponChainGun::s_record))) {
        spawned->Remove();
        spawned = nullptr;
    }
    if (!spawned) {
        VK2_ERROR("'%s': Can't spawn weapon", GetName());
        return;
    }
    auto* gun = static_cast<WeaponChainGun*>(spawned);
    m_rangedWeapon = gun->GetHandle();
    WeaponBase::SetOwner(this, gun);
    const ScriptDict* gunDef = DefTable(gun);
    const char* bone = gunDef ? gunDef->GetStringDefault("bind_bone", "LP_left") : "LP_left";
    BindToBone(FindBone(bone), gun, this);
    Vec3 min, max;
    gun->GetLocalBounds(min, max);
    // Lengthens the box by half a unit along the gun's negative z, the direction SelectActivity
    // treats as its forward. Bounds starting at z = -0.8 then start at -1.3.
    min.z -= 0.5f;
    m_meleeAttack.SetBox(MeleeBox{min, max});
}

// The gun is a separate entity, so it has to be hidden and shown along with its carrier.
void Terminator::OnInactiveChanged(bool inactive) {
    if (inactive) StopGun();
    if (WeaponChainGun* gun = GetGun()) gun->SetDrawingDisabled(inactive);
}

// Steers the aim pose and gives the gun its aiming point. Without an enemy the desired angles stay
// zero and the pose eases back to straight ahead.
void Terminator::SelectActivity() {
    WeaponChainGun* gun = GetGun();
    if (!gun) return;
    const float dt = GameClock::delta;
    BaseEntity* enemy = GetEnemy();
    const Vec3 gunPos = gun->GetWorldTransform().GetTranslation();
    float yaw = 0.0f, pitch = 0.0f;
    Vec3 target;
    if (enemy) {
        // Aims at the last known position rather than the real one, raised by the enemy's current
        // offset from its origin to its centre.
        target = m_enemyLastKnownPos + (enemy->GetCenter() - enemy->GetPos());
        Vec3 d = target - gunPos;
        const float length = d.Length();
        if (length > 0.0f && std::isfinite(length)) {
            d = d * (1.0f / length);
            const Matrix44& m = GetWorldTransform();
            // Expresses the direction in the body's own axes, where forward is negative z. A local
            // direction of (0.5, 0, -0.87) gives a yaw of about 30 degrees.
            const Vec3 local{Dot(d, m.GetRow(0)), Dot(d, m.GetRow(1)), Dot(d, m.GetRow(2))};
            pitch = std::asin(std::clamp(local.y, -1.0f, 1.0f)) * kDegrees;
            yaw = std::atan2(local.x, -local.z) * kDegrees;
        }
    }
    // References into the pose array, so each frame continues from the last angle. At a time step
    // of 0.05 seconds the aim turns by at most 3 degrees.
    float& aimYaw = m_poseParameters[kPoseAimYaw];
    float& aimPitch = m_poseParameters[kPoseAimPitch];
    aimYaw = std::clamp(StepToward(aimYaw, yaw, kAimRate * dt), -kAimLimit, kAimLimit);
    aimPitch = std::clamp(StepToward(aimPitch, pitch, kAimRate * dt), -kAimLimit, kAimLimit);
    // The enemy becomes the aiming point once the pose is within 30 degrees of straight ahead.
    // Otherwise the point lies 1000 units along the barrel, so shots go where the gun visibly
    // points.
    if (enemy && m_isFiring && std::fabs(aimYaw) < 30.0f) {
        gun->m_npcAimingPoint = target;
    } else {
        const Matrix44& g = gun->GetWorldTransform();
        gun->m_npcAimingPoint = gunPos - g.GetRow(2).GetNormalized() * 1000.0f;
    }
}

// Outside a fatality, with low violence off, the body gibs and is removed at once. A fatality or
// low violence plays the death sound and dissolves instead.
void Terminator::OnKilled(const DamageInfo& info) {
    if (!Has(m_flagsA, MonsterFlagA::kInFatality) && cvars::lowViolence.GetInt() == 0) {
        StopGun();
        Gib(info);
        // Drops the queued states so that none of them runs on for a body that has been gibbed.
        m_stateThread.ClearStates();
        if (!IsRemoved()) Remove();
        return;
    }
    PlayDefSound("death_sound", this, 0, 3);
    SetState(MonsterState::kDissolve, true);
}

bool Terminator::ShouldGib(const DamageInfo& info, bool corpse) {
    (void)info;
    (void)corpse;
    return true;
}

// Every accepted change silences the gun and closes the swing, so a state must spin or fire the
// gun from its own stages, after the switch. A refused change leaves both as they were.
bool Terminator::SetState(int stateId, bool force) {
    if (!BaseMonster::SetState(stateId, force)) return false;
    StopGun();
    m_meleeAttack.timeLeft = 0.0f;
    return true;
}

int Terminator::SelectIdleState() {
    if (m_pain) return MonsterState::kPain;
    return m_patrolTarget != kNoEntity ? MonsterState::kScriptPatrol : MonsterState::kIdle;
}

// The order sets the priority: kneeling first, then holding back during a fatality or ambush, then
// melee before ranged fire when both are possible. With no enemy the gun is stopped before a noise
// or a remembered target is considered.
int Terminator::SelectCombatState() {
    if (m_pain) return MonsterState::kPain;
    if (Has(m_flagsC, MonsterFlagC::kEnemyInFatality) || m_ambush) return MonsterState::kCombat;
    if (GetEnemy()) {
        if (Has(m_flagsC, MonsterFlagC::kInAttackReach)) return MonsterState::kMeleeAttack;
        if (Has(m_flagsC, MonsterFlagC::kCanRangeAttack)) return TerminatorState::kRangeAttack;
        return TerminatorState::kEstablishLineOfFire;
    }
    StopGun();
    if (Has(m_flagsC, MonsterFlagC::kHeardNoise)) return MonsterState::kFaceBestSound;
    return m_targetMemory.Count() > 0 ? MonsterState::kCombat : MonsterState::kIdle;
}

void Terminator::UpdateAttackFlags() {
    // Both flags are recomputed from scratch on each call; the cast is needed because the
    // complement is an int.
    m_flagsC &= static_cast<uint8_t>(~(MonsterFlagC::kCanRangeAttack | MonsterFlagC::kInAttackReach));
    if (Has(m_flagsC, MonsterFlagC::kEnemySeen) && Has(m_flagsC, MonsterFlagC::kEnemyInSector))
        m_flagsC |= MonsterFlagC::kCanRangeAttack;
    if (m_distToEnemy2d < m_distToAttack && GetEnemy()) m_flagsC |= MonsterFlagC::kInAttackReach;
}

bool Terminator::ReactToDamage(const DamageInfo& info) {
    (void)info;
    StopGun();
    return false;
}

// --- States.

namespace {

// The hold of the approach and the search for a line of fire.
bool ApproachHolds(Terminator& t) {
    // Ends the move as soon as a better choice exists. With a clear shot, an enemy at 15 degrees
    // keeps it moving so it can turn further, while one at 8 degrees ends it.
    return t.GetEnemy() && !Has(t.m_flagsB, MonsterFlagB::kNewEnemy) &&
           !(Has(t.m_flagsC, MonsterFlagC::kCanRangeAttack) && std::fabs(t.m_yawToEnemy) < 10.0f) &&
           !Has(t.m_flagsC, MonsterFlagC::kInAttackReach) && !t.m_pain;
}

int RotateActivity(Terminator& t) { return t.GetRotateActivity(t.m_yawToEnemy); }

}  // namespace

// Stage 0 gives the move order once, and stage 1 then waits on it. The hold is tested before the
// stages, so it can end the state at any point.
int Terminator::StateApproaching(int& stage) {
    if (!ApproachHolds(*this)) return ReturnToCombat(*this);
    BaseEntity* enemy = GetEnemy();
    switch (stage) {
    case 0:
        StartMoveOrder(MoveOrder(MoveOrderKind::kEnemy), 1);
        return StageResult::kContinueAt + 1;
    case 1:
        if (MoveFailed(*this)) {
            // Remembers the spot as unreachable for this enemy before going back to choose again.
            m_failedTargets.Add(m_enemyLastKnownPos, enemy);
            return ReturnToCombat(*this);
        }
        if (GoalReached(*this)) {
            // Arriving without seeing the enemy marks its remembered position as searched.
            if (!Has(m_flagsC, MonsterFlagC::kEnemySeen)) m_targetMemory.SetInvestigated(enemy);
            return ReturnToCombat(*this);
        }
        m_facingTargets.AddPoint(enemy, m_enemyLastKnownPos, 0.8f);
        return StageResult::kWait;
    default:
        return StageResult::kFailed;
    }
}

// Looks for a place to shoot from, trying a side step before a navigation node at least 4 units
// and at most m_distToAware away. When there is none, it approaches the enemy instead.
int Terminator::StateEstablishLOS(int& stage) {
    if (!ApproachHolds(*this)) return ReturnToCombat(*this);
    BaseEntity* enemy = GetEnemy();
    switch (stage) {
    case 0: {
        const CoverSearcher searcher = MakeCoverSearcher(*this);
        CoverSpot spot = FindSideStepFirePosition(searcher, enemy, m_enemyLastKnownPos, 0.0f);
        if (!spot.found) spot = FindFirePositionNode(searcher, enemy, m_enemyLastKnownPos, 4.0f, m_distToAware);
        if (!spot.found) {
            Switch(*this, MonsterState::kApproaching);
            return StageResult::kStop;
        }
        MoveOrder order;
        order.InitToPosition(spot.point);
        order.goalNode = spot.node;
        StartMoveOrder(order, 1);
        // Warms the gun during the walk. This has to happen inside the state, since entering it
        // stopped the gun.
        SpinGun();
        return StageResult::kContinueAt + 1;
    }
    case 1:
        // Arrival and failure end alike: if a shot had opened up, the hold above would already
        // have left this state.
        if (GoalReached(*this) || MoveFailed(*this)) return Switch(*this, MonsterState::kApproaching);
        m_facingTargets.AddPoint(enemy, m_enemyLastKnownPos, 0.8f);
        return StageResult::kWait;
    default:
        return StageResult::kFailed;
    }
}

// Alternates between standing fire in stage 1 and turning in stage 2, with the gun started once in
// stage 0. The gap between the limits prevents flicker: at 25 degrees it stays in whichever stage
// it is in, since turning ends below 10 and begins above 40.
int Terminator::StateRangeAttack(int& stage) {
    if (!GetEnemy() || Has(m_flagsB, MonsterFlagB::kNewEnemy) || Has(m_flagsC, MonsterFlagC::kEnemyInFatality) ||
        !Has(m_flagsC, MonsterFlagC::kCanRangeAttack) || Has(m_flagsC, MonsterFlagC::kInAttackReach) || m_pain)
        return ReturnToCombat(*this);
    switch (stage) {
    case 0:
        StandStill(*this);
        FireGun();
        if (std::fabs(m_yawToEnemy) < 10.0f) {
            UpdateActivity(TerminatorActivity::kStandFire, true);
            return StageResult::kContinueAt + 1;
        }
        UpdateActivity(RotateActivity(*this), true);
        return StageResult::kContinueAt + 2;
    case 1:
        if (std::fabs(m_yawToEnemy) > 40.0f) {
            UpdateActivity(RotateActivity(*this), true);
            return StageResult::kContinueAt + 2;
        }
        return StageResult::kWait;
    case 2:
        if (std::fabs(m_yawToEnemy) < 10.0f) {
            UpdateActivity(TerminatorActivity::kStandFire, true);
            return StageResult::kContinueAt + 1;
        }
        return StageResult::kWait;
    default:
        return StageResult::kFailed;
    }
}

// Plays one swing picked by the enemy's bearing; -120 degrees gives the back left one. The damage
// comes from the animation's frame commands, not from here. Losing the enemy doesn't cut the swing
// short, but pain does.
int Terminator::StateMeleeAttack(int& stage) {
    if (m_pain || Has(m_flagsC, MonsterFlagC::kEnemyInFatality)) {
        m_meleeAttack.timeLeft = 0.0f;
        return ReturnToCombat(*this);
    }
    switch (stage) {
    case 0: {
        StopGun();
        StandStill(*this);
        int activity;
        if (std::fabs(m_yawToEnemy) > 90.0f)
            activity = m_yawToEnemy < 0.0f ? TerminatorActivity::kAttackRotBackLeft
                                           : TerminatorActivity::kAttackRotBackRight;
        else
            activity = m_yawToEnemy < 0.0f ? TerminatorActivity::kAttackRotLeft : TerminatorActivity::kAttackRotRight;
        PlayOnce(*this, activity);
        return StageResult::kContinueAt + 1;
    }
    case 1:
        return IsActivityDone() ? ReturnToCombat(*this) : StageResult::kWait;
    default:
        return StageResult::kFailed;
    }
}

// Goes down, kneels for m_painTime seconds, restores health and rises. An explosion or a fatality
// can end it during the kneeling.
int Terminator::StateKneelDown(int& stage) {
    const float now = GameClock::gameTime;
    switch (stage) {
    case 0:
        StandStill(*this);
        StopGun();
        PlayOnce(*this, TerminatorActivity::kKneeHurtDown);
        PlayDefSound("pain_sound", this, 0, 3);
        return StageResult::kContinueAt + 1;
    case 1:
        if (!IsActivityDone()) return StageResult::kWait;
        PlayActivity(TerminatorActivity::kKneeHurt, true);
        m_stateTimer = now + m_painTime;
        return StageResult::kContinueAt + 2;
    case 2: {
        if (now < m_stateTimer) return StageResult::kWait;
        // Cleared before the rise, or the choosers would send it straight back to its knees.
        m_pain = false;
        const ScriptDict* def = DefTable(this);
        // Half of the maximum health by default: 100 of 200. The result never lowers the current
        // health, and a larger restore_health raises the maximum to match, so 300 makes both 300.
        float restore = def ? def->GetFloatDefault("restore_health", GetMaxHealth() * 0.5f) : GetMaxHealth() * 0.5f;
        if (!std::isfinite(restore)) restore = GetMaxHealth() * 0.5f;
        const float health = std::max(GetHealth(), restore);
        if (health > GetMaxHealth()) m_maxHealth = health;
        m_health = health;
        PlayOnce(*this, TerminatorActivity::kKneeHurtUp);
        return StageResult::kContinueAt + 3;
    }
    case 3:
        return IsActivityDone() ? ReturnToCombat(*this) : StageResult::kWait;
    default:
        return StageResult::kFailed;
    }
}

// Runs on the dead body through Think. With nothing to render there is nothing to fade, so the
// body is removed at once.
int Terminator::StateDissolve(int& stage) {
    if (!GetRenderInstance()) {
        Remove();
        return StageResult::kDone;
    }
    const float now = GameClock::gameTime;
    WeaponChainGun* gun = GetGun();
    switch (stage) {
    case 0:
        PlaySound(this, 0, "alien_dissolve", 0);
        SetDissolvePin(*this);
        SetDissolveParam(*this, -0.1f);
        // The gun has its own render entity and must be given the same effect, or it would stay
        // solid in the fading hand.
        if (gun) {
            SetDissolvePin(*gun);
            SetDissolveParam(*gun, -0.1f);
        }
        m_stateTimer = now + 1.0f;
        return StageResult::kContinueAt + 1;
    case 1:
        if (now >= m_stateTimer) {
            // The gun goes before its owner, which holds the handle it is found by.
            if (gun) gun->Remove();
            Remove();
            return StageResult::kDone;
        }
        // Climbs from 0 to 1 over the second: with 0.75 seconds left the value is 0.25.
        SetDissolveParam(*this, 1.0f - (m_stateTimer - now));
        if (gun) SetDissolveParam(*gun, 1.0f - (m_stateTimer - now));
        return StageResult::kWait;
    default:
        return StageResult::kFailed;
    }
}

}  // namespace vk2::ai
