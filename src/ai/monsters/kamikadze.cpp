/*
 * Drives a monster whose attack is its own bursting. SelectIdleState and SelectCombatState pick a
 * state, and that state's method then steps through numbered stages over successive calls:
 * kContinueAt + n moves to stage n, kWait stays where it is. Two flags change the rules for the
 * rest of the code: m_hang blocks unforced state changes and moves it without collision, while
 * m_kicked replaces the monster's thinking and physics with those of a plain rigid body. Bumps,
 * death and the end of a kick lead to Burst, which deals the blast and removes the entity, so code
 * that may reach it has to test IsRemoved before going on.
 */
#include "ai/monsters/kamikadze.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "ai/monster_math.h"
#include "ai/monsters/light_kind_steps.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/save_game.h"
#include "physics/physics_object.h"
#include "platform/random.h"

namespace vk2::ai {

using namespace monster_math;

ClassInfo* Kamikadze::s_record = nullptr;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
// Keyed as well as saved, so a level can set the value by its key; m_hang uses this with the key
// "hang".
constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr uint32_t kEventList = DescFlags::kSaved | DescFlags::kEvent;
constexpr int kTinyHull = 2;
constexpr int kRigidSphere = 3;
constexpr float kTwoPi = 6.2831853f;
constexpr float kPi = 3.14159265f;
// The leap's danger alert lives this long.
constexpr float kLeapAlertLifetime = 0.1f;
constexpr uint32_t kDangerStimulus = 4;
// The attack slots of the leapers (at most two at one enemy).
constexpr int kFirstLeapSlot = 0;
constexpr int kLastLeapSlot = 1;
// Taken by the one squad member that goes to look at a noise; the others just turn toward it.
constexpr int kInvestigateSlot = 5;

using light_kind::Has;
using light_kind::PlayOnce;
using light_kind::ReturnToCombat;
using light_kind::StandStill;
using light_kind::Switch;

void Pursue(BaseMonster& m, float arrive) {
    MoveOrder order(MoveOrderKind::kEnemy);
    order.distance1 = arrive;
    m.StartMoveOrder(order, 1);
}
void TurnToward(BaseMonster& m, float yawDelta) { m.UpdateActivity(m.GetRotateActivity(yawDelta), true); }
bool InSector(const BaseMonster& m) { return Has(m.m_flagsC, MonsterFlagC::kEnemyInSector); }
// False on light frames. StateApproaching tests its timer behind this, so a light frame does not
// end the approach.
bool MovementStepRuns(const BaseMonster& m) { return !Has(m.m_flagsA, MonsterFlagA::kLightFrame); }

// Null when there is no definition or its table is invalid, so callers need just one test.
const ScriptDict* DefTable(const BaseEntity* e) {
    const EntityDef* def = e->GetDef();
    return def && def->table.IsValid() ? &def->table : nullptr;
}

// The characters other than k that are not its friends and pass the test.
template <typename Test>
std::vector<BaseEntity*> Strangers(Kamikadze& k, Test test) {
    // Callers get a finished list and act on it after the walk. Burst and MoveByVelocity rely on
    // this, since damage and bumps can remove entities while they are being handled.
    std::vector<BaseEntity*> found;
    EntityContainer* container = GetEntityContainer();
    if (!container || !BaseCharacter::s_record) return found;
    const EntityList& all = container->Entities();
    for (int i = 0; i < all.Count(); ++i) {
        BaseEntity* e = all.At(i);
        // Friendship is asked from k's side. Removed entities and k itself are dropped before the
        // caller's test runs, so the test need not repeat those checks.
        if (!e || e == &k || e->IsRemoved() || !e->IsKindOf(*BaseCharacter::s_record) ||
            BaseEntity::IsFriend(&k, e))
            continue;
        if (test(*e)) found.push_back(e);
    }
    return found;
}

}  // namespace

// For members that are saved but have no level key. A member missing from the table below, such as
// m_burstPending, is not saved through it.
#define P(member, type) DescProperty(#member, offsetof(Kamikadze, member), type, kSaveOnly, nullptr)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& Kamikadze::StaticClassDesc() {
    // Static because desc keeps a pointer to this array. The lambdas exist to set a script key on
    // a state entry, which DescState does not take as an argument here.
    static const ClassDescEntry entries[] = {
        DescProperty("m_onLandingEvent", offsetof(Kamikadze, m_onLandingEvent), PROP_EVENT_LIST, kEventList,
                     "OnLanding"),
        DescAction("ActionJumpDown", "JumpDown", static_cast<ActionHandler>(&Kamikadze::ActionJumpDown), PROP_STRING),
        [] {
            ClassDescEntry e = DescState("StateAttack", MonsterState::kMeleeAttack, &Kamikadze::StateAttack);
            e.key = "STATE_MELEE_ATTACK";
            return e;
        }(),
        [] {
            ClassDescEntry e = DescState("StateApproaching", MonsterState::kApproaching, &Kamikadze::StateApproaching);
            e.key = "STATE_APPROACHING";
            return e;
        }(),
        [] {
            ClassDescEntry e = DescState("StateHang", KamikadzeState::kHang, &Kamikadze::StateHang);
            e.key = "STATE_HANG";
            return e;
        }(),
        [] {
            ClassDescEntry e = DescState("StateFall", KamikadzeState::kFall, &Kamikadze::StateFall);
            e.key = "STATE_FALL";
            return e;
        }(),
        [] {
            ClassDescEntry e = DescState("StateThreat", MonsterState::kThreat, &Kamikadze::StateThreat);
            e.key = "STATE_THREAT";
            return e;
        }(),
        DescProperty("m_hang", offsetof(Kamikadze, m_hang), PROP_BOOL, kLevel, "hang"),
        P(m_damage, PROP_FLOAT),
        P(m_blastDistance, PROP_FLOAT),
        P(m_addDisplacement, PROP_VECTOR),
        P(m_fallVel, PROP_VECTOR),
        P(m_kicked, PROP_BOOL),
        P(m_blowTimeout, PROP_FLOAT),
        P(m_minBlowTimeout, PROP_FLOAT),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Kamikadze",
                                &BaseMonster::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop
#undef P

Kamikadze::Kamikadze() {
    if (s_record) SetClassInfo(s_record);
    m_hullType = kTinyHull;
}

void Kamikadze::Spawn(const ScriptDict& defTable) {
    if (defTable.IsValid()) {
        // The defaults match the field initialisers, so a definition without these keys behaves
        // like an invalid table, which leaves the fields untouched.
        m_blastDistance = defTable.GetFloatDefault("blast_distance", 2.0f);
        m_damage = defTable.GetFloatDefault("damage", 5.0f);
        // A negative reach would pass unnoticed later, because Burst squares it: -2 would act like
        // 2. A NaN would make the distance test fail for everyone. Both fall back to 2.
        if (!std::isfinite(m_blastDistance) || m_blastDistance < 0.0f) m_blastDistance = 2.0f;
        // Negative damage is let through here; Burst then skips the blast, as it asks for more
        // than zero.
        if (!std::isfinite(m_damage)) m_damage = 5.0f;
    }
    BaseMonster::Spawn(defTable);
}

void Kamikadze::Think() {
    // Once kicked, the monster's own think no longer runs, so no states or movement steps compete
    // with the rigid body. What remains is the two timers and the animation.
    if (!m_kicked) {
        BaseMonster::Think();
        return;
    }
    if (IsRemoved()) return;
    // Set by LoadPhysicsState when the body could not be restored. The burst waits until here so
    // that it does not happen in the middle of loading.
    if (m_burstPending) {
        Burst(false);
        return;
    }
    const float dt = GameClock::delta;
    m_blowTimeout -= dt;
    m_minBlowTimeout -= dt;
    // Written as a negated comparison so that a NaN timer also bursts it instead of leaving it
    // rolling forever.
    if (!(m_blowTimeout > 0.0f)) {
        Burst(false);
        return;
    }
    AnimatedEntity::Think();
}

bool Kamikadze::PostSpawn() {
    if (!BaseMonster::PostSpawn()) return false;
    // A kicked one is left out, since its motion belongs to the rigid body.
    if (m_hang && !m_kicked) {
        m_gravityEnabled = false;
        m_verticalSpeed = 0.0f;
        UpdateElevatorVelocity();
        // Forced, because SetState refuses unforced changes while m_hang is set. SetState also
        // switches gravity back on for this state, and stage 0 of StateHang switches it off again.
        SetState(KamikadzeState::kHang, true);
    }
    return true;
}

void Kamikadze::TakeDamage(const DamageInfo& info) {
    // After the kick further hits are ignored; the timers or a contact decide when it bursts.
    if (m_kicked || IsRemoved()) return;
    const bool melee = (info.type & (DamageType::kSword | DamageType::kClub)) != 0;
    // Both a sword or club type and the cast-away flag are needed. The blow then kicks it instead
    // of taking health, so the base damage code is not run for that hit.
    if (melee && (info.type & DamageType::kCastTargetAway) && !IsDead()) {
        Vec3 direction = info.direction;
        // A hit with no horizontal part gives no way to fly, so the line from the attacker to this
        // monster is used instead.
        if (info.attacker && !(direction.x * direction.x + direction.z * direction.z > 0.0f))
            direction = GetPos() - info.attacker->GetPos();
        Kick(direction);
        return;
    }
    BaseMonster::TakeDamage(info);
}

void Kamikadze::Kick(const Vec3& d) {
    // The base version is named outright and runs before m_kicked is set. Once the flag is up, the
    // virtual DestroyPhysics goes to the plain entity's version and the monster's own physics
    // would stay behind.
    BaseMonster::DestroyPhysics();
    m_kicked = true;
    m_blowTimeout = 3.0f;
    m_minBlowTimeout = 0.5f;
    // The slot is given up and the state thread emptied because neither the leap nor any other
    // state will finish now. A kept slot would hold back another leaper.
    VacateSquadSlot();
    m_stateThread.ClearStates();
    // Must be set before CreatePhysics, which builds the body from it.
    m_physicsDesc = kRigidSphere;
    if (!BaseEntity::CreatePhysics()) {
        Burst(false);
        return;
    }
    // The tiny term keeps the root above zero, so a direction with no horizontal part gives a zero
    // h and a flight straight up instead of a division by zero.
    const float horizontal = std::sqrt(d.x * d.x + d.z * d.z + 1.1920929e-7f);
    const Vec3 h{d.x / horizontal, 0.0f, d.z / horizontal};
    // Between 0.5 and about 0.8 for a Random() from 0 to 32767; speed below runs from 8 to about
    // 12. The rise is scaled by speed too: 0.5 at speed 8 gives 4 upward, 0.8 at speed 12 gives
    // 9.6.
    const float up = 0.5f + float(plat::Random()) * 9.155553e-6f;
    const float speed = 8.0f + float(plat::Random()) * 0.000122074f;
    SetVelocity(Vec3{h.x, up, h.z} * speed);
    const float ax = float(plat::Random()) * kTwoPi / 32767.0f;
    const float ay = float(plat::Random()) * kPi / 32767.0f;
    const float az = float(plat::Random()) * kTwoPi / 32767.0f;
    SetAngularVelocity(Vec3{ax, ay, az});
    PlayActivity(KamikadzeActivity::kPain, true);
    PlayDefSound("kicked_sound", this, 0, 3);
}

void Kamikadze::Burst(bool fromDeath) {
    // Several paths can ask for the burst in the same frame, for example a contact and the
    // timeout. The first one removes the entity and later ones stop here.
    if (IsRemoved()) return;
    PlayDefEffectAtMatrix(this, "death_effect", GetWorldTransform(), 100.0f);
    PlayDefSound("death_sound", this, 0, 3);
    if (cvars::lowViolence.GetInt() == 0) {
        ScriptDict blood;
        const ScriptDict* def = DefTable(this);
        if (def && def->GetDict(blood, "blood_splat"))
            ProjectBloodDecal(blood, GetPos() + Vec3{0.0f, 1.0f, 0.0f}, Vec3{0.0f, -1.0f, 0.0f}, 1.0f);
    }
    // The blast: the non-friendly characters within reach take the damage.
    if (m_damage > 0.0f) {
        const Vec3 at = GetPos();
        // Squared once to compare with LengthSq. With a distance of 2 the limit is 4: a character
        // 1.5 away gives 2.25 and is hit, one 2.5 away gives 6.25 and is not. Positions are
        // compared, not boxes, and the damage does not fall off with distance.
        const float reach = m_blastDistance * m_blastDistance;
        const std::vector<BaseEntity*> hit =
            Strangers(*this, [&](BaseEntity& e) { return (e.GetPos() - at).LengthSq() <= reach; });
        for (BaseEntity* e : hit) {
            DamageInfo blast;
            blast.InitWithDirection((e->GetPos() - at).GetNormalized(), e->GetPos(), m_damage, this, this,
                                    DamageType::kExplosion);
            e->TakeDamage(blast);
        }
    }
    // Bursting without being killed first still has to count as a death, so the flag is set and
    // OnDied is told here. With fromDeath this is skipped, or the death would be reported twice.
    if (!fromDeath && !IsDead()) {
        SetFlag(EntityFlags::kDead, true);
        OnDied(this);
    }
    Remove();
}

// --- Physics: a kicked Kamikadze is a plain rigid body.

bool Kamikadze::CreatePhysics() { return m_kicked ? BaseEntity::CreatePhysics() : BaseMonster::CreatePhysics(); }
void Kamikadze::DestroyPhysics() {
    if (m_kicked) BaseEntity::DestroyPhysics();
    else BaseMonster::DestroyPhysics();
}
int Kamikadze::GetPhysicsObjects(PhysicsObject** objects, int capacity) {
    return m_kicked ? BaseEntity::GetPhysicsObjects(objects, capacity)
                    : BaseMonster::GetPhysicsObjects(objects, capacity);
}
int Kamikadze::GetBoneForBody(PhysicsObject* object) {
    return m_kicked ? BaseEntity::GetBoneForBody(object) : BaseMonster::GetBoneForBody(object);
}
void Kamikadze::UpdateFromPhysics() {
    if (m_kicked) BaseEntity::UpdateFromPhysics();
    else BaseMonster::UpdateFromPhysics();
}
void Kamikadze::TeleportPhysics() {
    if (m_kicked) BaseEntity::TeleportPhysics();
    else BaseMonster::TeleportPhysics();
}
void Kamikadze::MovePhysicsKinematic() {
    if (m_kicked) BaseEntity::MovePhysicsKinematic();
    else BaseMonster::MovePhysicsKinematic();
}
void Kamikadze::UpdateKinematicPhysics(const BoneMask& bones) {
    if (m_kicked) BaseEntity::UpdateKinematicPhysics(bones);
    else BaseMonster::UpdateKinematicPhysics(bones);
}

void Kamikadze::SavePhysicsState(SaveGame& save) {
    // Branches on m_kicked just as loading does, so the flag must already hold its loaded value
    // when LoadPhysicsState runs. Otherwise the two would read different layouts.
    if (m_kicked) save.WriteByte(m_physicsObject ? 1 : 0);
    else BaseMonster::SavePhysicsState(save);
}

void Kamikadze::LoadPhysicsState(SaveGame& save) {
    if (!m_kicked) {
        BaseMonster::LoadPhysicsState(save);
        return;
    }
    // Kicked: the body is built again at the loaded placement; an image
    // without it bursts at the next think.
    uint8_t had = 0;
    if (!save.ReadByte(had)) {
        m_burstPending = true;
        return;
    }
    BaseMonster::DestroyPhysics();
    m_physicsDesc = kRigidSphere;
    if (had == 0 || (!m_physicsObject && !BaseEntity::CreatePhysics())) m_burstPending = true;
}

void Kamikadze::OnContact(const void* contactEvent, int side) {
    BaseEntity::OnContact(contactEvent, side);
    // The minimum timer starts at 0.5 and falls in Think, so contacts in the first half second do
    // nothing. Without it, touching the ground it was kicked from could burst it at once.
    if (m_kicked && m_minBlowTimeout < 0.0f) Burst(false);
}

void Kamikadze::OnSteppedOn(BaseEntity* entity) {
    // The setting at 0 turns off bursting both by being stepped on and by bumping.
    if (cvars::game_stepOnKamikadze.GetInt() == 0 || !entity || m_kicked || IsDead()) return;
    if (!IsFriend(this, entity)) Burst(false);
}

void Kamikadze::OnBumpEntity(BaseEntity* entity, const Vec3& velocity) {
    (void)velocity;
    if (cvars::game_stepOnKamikadze.GetInt() == 0 || !entity || m_kicked || IsDead()) return;
    // Walls and props stop it; only a character sets it off.
    if (!BaseCharacter::s_record || !entity->IsKindOf(*BaseCharacter::s_record)) return;
    if (!IsFriend(this, entity)) Burst(false);
}

void Kamikadze::MoveByVelocity(const Vec3& velocity, float dt) {
    // While hanging, the position is moved directly, without the base movement, so the ceiling it
    // hangs from does not stop it.
    if (m_hang) {
        SetPosition(GetPos() + velocity * dt);
        return;
    }
    // StateAttack adds to this during the fall; clearing it at the move keeps it from building up
    // from one move to the next.
    m_addDisplacement = Vec3{};
    BaseMonster::MoveByVelocity(velocity, dt);
    // Characters pass through one another, so the move reports no bump
    // with them: a stranger whose box its own box runs into is one.
    if (IsRemoved() || IsDead() || (velocity.x == 0.0f && velocity.z == 0.0f)) return;
    Vec3 lo, hi;
    GetWorldBounds(lo, hi);
    const std::vector<BaseEntity*> touched = Strangers(*this, [&](BaseEntity& e) {
        // Switched off, dead or hidden ones are not there to run into.
        if (e.HasFlag(EntityFlags::kNoTarget) || e.HasFlag(EntityFlags::kDead)) return false;
        Vec3 elo, ehi;
        e.GetWorldBounds(elo, ehi);
        // The boxes overlap when their ranges meet on all three axes; edges that just touch count.
        // For example, x ranges 0 to 1 and 1 to 2 meet.
        return lo.x <= ehi.x && elo.x <= hi.x && lo.y <= ehi.y && elo.y <= hi.y && lo.z <= ehi.z && elo.z <= hi.z;
    });
    for (BaseEntity* e : touched) {
        OnBumpEntity(e, velocity);
        // The first stranger that sets it off removes it, so the rest of the list is dropped.
        if (IsRemoved()) return;
    }
}

void Kamikadze::OnKilled(const DamageInfo& info) {
    (void)info;
    Burst(true);
}

bool Kamikadze::SetState(int stateId, bool force) {
    // While it hangs, ordinary state changes are refused; PostSpawn and ActionJumpDown get through
    // by forcing them.
    if (m_hang && !force) return false;
    if (!BaseMonster::SetState(stateId, force)) return false;
    // kFall is left out because StateFall keeps it on the ceiling through a random wait and the
    // jump, and turns gravity on itself at the end of that.
    if (m_hang && stateId != KamikadzeState::kFall) {
        m_gravityEnabled = true;
        m_verticalSpeed = 0.0f;
        m_elevMemory = Vec3{};
    }
    // A state change in mid-leap would otherwise leave gravity off, as stage 2 of StateAttack
    // switched it off. The last vertical speed is carried over so that the fall continues the leap
    // smoothly.
    if (GetCurrentActivity() == KamikadzeActivity::kRunJump) {
        m_gravityEnabled = true;
        m_verticalSpeed = m_fallVel.y;
        m_elevMemory = Vec3{};
    }
    return true;
}

int Kamikadze::SelectIdleState() {
    if (m_hang) return KamikadzeState::kHang;
    return m_patrolTarget != kNoEntity ? MonsterState::kScriptPatrol : MonsterState::kIdle;
}

int Kamikadze::SelectCombatState() {
    if (m_ambush) return KamikadzeState::kHang;
    if (m_hang) return KamikadzeState::kFall;
    if (Has(m_flagsC, MonsterFlagC::kEnemyInFatality)) return MonsterState::kCombat;
    if (BaseEntity* enemy = GetEnemy()) {
        // About one choice in four goes to the threat, even within reach of the enemy.
        if (plat::Random() % 100 < 25) return MonsterState::kThreat;
        // In reach, it leaps only if it gets one of the two leap slots; with both taken it waits.
        if (Has(m_flagsC, MonsterFlagC::kInAttackReach))
            return OccupySquadSlotRange(kFirstLeapSlot, kLastLeapSlot) ? MonsterState::kMeleeAttack
                                                                       : MonsterState::kCombatWait;
        // StateApproaching records an enemy here when the route to it fails. Walking again would
        // fail the same way, so it leaps from where it stands if the enemy is in its sector, else
        // waits.
        if (m_failedTargets.Contains(enemy, m_enemyLastKnownPos))
            return InSector(*this) ? MonsterState::kMeleeAttack : MonsterState::kCombatWait;
        return MonsterState::kApproaching;
    }
    if (Has(m_flagsC, MonsterFlagC::kHeardNoise)) {
        // The nearest test comes first, so a member further away does not take the slot from the
        // one that should go.
        if (IsNearestSquadMember(StimulusList::GetPosition(m_bestSound), true) && OccupySquadSlot(kInvestigateSlot))
            return MonsterState::kInvestigateSound;
        return MonsterState::kFaceBestSound;
    }
    return m_targetMemory.Count() > 0 ? MonsterState::kCombat : MonsterState::kIdle;
}

void Kamikadze::ActionJumpDown(const ActionArgs& args) {
    (void)args;
    if (!IsDead() && m_hang) SetState(KamikadzeState::kFall, true);
}

// --- States.

int Kamikadze::StateHang(int& stage) {
    if (Has(m_flagsB, MonsterFlagB::kNewEnemy | MonsterFlagB::kTookDamage) ||
        Has(m_flagsC, MonsterFlagC::kHeardNoise) || m_ambush)
        return ReturnToCombat(*this);
    switch (stage) {
    case 0:
        m_gravityEnabled = false;
        m_verticalSpeed = 0.0f;
        UpdateElevatorVelocity();
        PlayActivity(KamikadzeActivity::kHang, true);
        return StageResult::kContinueAt + 1;
    case 1:
        return StageResult::kWait;
    default:
        return StageResult::kFailed;
    }
}

int Kamikadze::StateFall(int& stage) {
    const float now = GameClock::gameTime;
    switch (stage) {
    case 0:
        // Waits up to about 3 seconds (32767 times 0.0000915555), so that several told to drop
        // together do not fall in step.
        m_stateTimer = now + float(plat::Random()) * 9.15555e-5f;
        return StageResult::kContinueAt + 1;
    case 1:
        if (now < m_stateTimer) return StageResult::kWait;
        PlayOnce(*this, KamikadzeActivity::kStandJump);
        return StageResult::kContinueAt + 2;
    case 2:
        if (!IsActivityDone()) return StageResult::kWait;
        // Cleared only after the jump off the ceiling has played. From here unforced state changes
        // are accepted and moves go through the base movement, which it needs in order to land.
        m_hang = false;
        // The fall starts at the vertical speed the jump had reached, so there is no jerk when
        // gravity takes over.
        m_verticalSpeed = GetMoverVelocity().y;
        m_gravityEnabled = true;
        m_elevMemory = Vec3{};
        PlayActivity(KamikadzeActivity::kFall, true);
        return StageResult::kContinueAt + 3;
    case 3:
        if (!m_standingOnCollision) return StageResult::kWait;
        m_onLandingEvent.Fire(Variant{}, this, this);
        PlayOnce(*this, KamikadzeActivity::kStandLanding);
        return StageResult::kContinueAt + 4;
    case 4:
        if (!IsActivityDone()) return StageResult::kWait;
        return ReturnToCombat(*this);
    default:
        return StageResult::kFailed;
    }
}

int Kamikadze::StateApproaching(int& stage) {
    // Tested on each call before the stages, so the enemy is known to exist below, and coming into
    // reach ends the approach at once to let SelectCombatState pick the attack.
    if (!GetEnemy() || Has(m_flagsB, MonsterFlagB::kNewEnemy) || Has(m_flagsC, MonsterFlagC::kInAttackReach))
        return ReturnToCombat(*this);
    BaseEntity* enemy = GetEnemy();
    const float now = GameClock::gameTime;
    switch (stage) {
    case 0:
        // Gives the run 3 to about 5 seconds before it breaks off for a threat.
        m_stateTimer = now + 3.0f + float(plat::Random()) * 6.1037e-5f;
        // Close but facing away, it turns on the spot first. Turning starts above 10 degrees and
        // ends below 5, so it does not flicker between the two near one limit.
        if (m_distToAttack > m_distToEnemy2d && std::fabs(m_yawToEnemy) > 10.0f) {
            StandStill(*this);
            return StageResult::kContinueAt + 1;
        }
        Pursue(*this, 1.0f);
        return StageResult::kContinueAt + 2;
    case 1:
        if (m_distToEnemy2d > m_distToAttack || std::fabs(m_yawToEnemy) < 5.0f) {
            Pursue(*this, 1.0f);
            return StageResult::kContinueAt + 2;
        }
        TurnToward(*this, m_yawToEnemy);
        return StageResult::kWait;
    case 2:
        if (m_distToEnemy2d < 5.0f) m_facingTargets.AddPoint(enemy, m_enemyLastKnownPos, 1.0f);
        if (Has(m_flagsB, MonsterFlagB::kGoalReached)) {
            // It got to the last known position and sees no one, so the memory is marked as looked
            // into.
            if (!Has(m_flagsC, MonsterFlagC::kEnemySeen)) m_targetMemory.SetInvestigated(enemy);
            return ReturnToCombat(*this);
        }
        if (Has(m_flagsB, MonsterFlagB::kMoveFailed)) {
            m_failedTargets.Add(m_enemyLastKnownPos, enemy);
            return ReturnToCombat(*this);
        }
        if (MovementStepRuns(*this) && now >= m_stateTimer) {
            VacateSquadSlot();
            return Switch(*this, MonsterState::kThreat);
        }
        return StageResult::kWait;
    default:
        return StageResult::kFailed;
    }
}

int Kamikadze::StateThreat(int& stage) {
    switch (stage) {
    case 0:
        StandStill(*this);
        // With the enemy outside its sector, it first turns to an open direction near the enemy's
        // heading, then threatens.
        if (GetEnemy() && !InSector(*this)) {
            m_idealYaw = FindOpenYaw(Heading(m_enemyLastKnownPos - GetPos()));
            return StageResult::kContinueAt + 1;
        }
        PlayOnce(*this, KamikadzeActivity::kThreat);
        return StageResult::kContinueAt + 2;
    case 1:
        if (StartTurnToIdealYaw()) return StageResult::kWait;
        PlayOnce(*this, KamikadzeActivity::kThreat);
        return StageResult::kContinueAt + 2;
    case 2:
        return IsActivityDone() ? ReturnToCombat(*this) : StageResult::kWait;
    default:
        return StageResult::kFailed;
    }
}

int Kamikadze::StateAttack(int& stage) {
    BaseEntity* enemy = GetEnemy();
    switch (stage) {
    case 0:
        StandStill(*this);
        // Cleared so that a speed left from an earlier leap cannot be carried into this one.
        m_fallVel = Vec3{};
        if (std::fabs(m_yawToEnemy) > 5.0f) {
            TurnToward(*this, m_yawToEnemy);
            return StageResult::kContinueAt + 1;
        }
        PlayOnce(*this, KamikadzeActivity::kAttack);
        return StageResult::kContinueAt + 2;
    case 1:
        if (std::fabs(m_yawToEnemy) < 5.0f) {
            PlayOnce(*this, KamikadzeActivity::kAttack);
            return StageResult::kContinueAt + 2;
        }
        TurnToward(*this, m_yawToEnemy);
        return StageResult::kWait;
    case 2:
        if (!IsActivityDone()) return StageResult::kWait;
        if (!enemy) return ReturnToCombat(*this);
        // Checked again after the wind-up, as the enemy may have moved meanwhile. A failed route
        // also allows the leap, to match the choice in SelectCombatState.
        if (InSector(*this) || m_failedTargets.Contains(enemy, m_enemyLastKnownPos)) {
            // The height from its own position to a point 0.25 above the enemy's centre. With the
            // centre at 3 and its own position at 2 this is 1.25.
            m_poseParameters[9] = enemy->GetBoundsCenter().y - GetPos().y + 0.25f;
            PlayOnce(*this, KamikadzeActivity::kRunJump);
            m_fallVel = Vec3{};
            // Gravity stays off while the leap plays, so the height comes from the leap's own
            // motion. The exits of stage 3 and SetState switch it on again.
            m_gravityEnabled = false;
            m_verticalSpeed = 0.0f;
            UpdateElevatorVelocity();
            return StageResult::kContinueAt + 3;
        }
        return ReturnToCombat(*this);
    case 3:
        // Tested before m_fallVel is read again, so the fall starts with the velocity from the
        // last pass of the leap.
        if (IsActivityDone()) {
            m_verticalSpeed = m_fallVel.y;
            m_gravityEnabled = true;
            m_elevMemory = Vec3{};
            PlayActivity(KamikadzeActivity::kRunFall, true);
            VacateSquadSlot();
            return StageResult::kContinueAt + 4;
        }
        m_fallVel = GetMoverVelocity();
        // The downward test matters: at take-off it may still be standing on the ground, which
        // would otherwise count as a landing.
        if (m_fallVel.y < 0.0f && m_standingOnCollision) {
            m_gravityEnabled = true;
            m_verticalSpeed = 0.0f;
            m_elevMemory = Vec3{};
            PlayOnce(*this, KamikadzeActivity::kRunLanding);
            VacateSquadSlot();
            return StageResult::kContinueAt + 5;
        }
        if (StimulusList* stimuli = StimulusList::Get()) {
            const Vec3 ahead = HeadingDirection(MatrixYaw(GetWorldTransform())) * m_blastDistance;
            // Added again on every pass that stays in the leap, because one alert is so
            // short-lived; the warning thus moves along ahead of it.
            stimuli->Add(this, GetPos() + ahead, kDangerStimulus, m_blastDistance, kLeapAlertLifetime, 1, nullptr);
        }
        return StageResult::kWait;
    case 4:
        if (m_standingOnCollision) {
            PlayOnce(*this, KamikadzeActivity::kRunLanding);
            return StageResult::kContinueAt + 5;
        }
        // Carries the leap's horizontal speed through the fall. At 6 units a second and a step of
        // 0.02 seconds this adds 0.12; the vertical part is left to gravity.
        m_addDisplacement.x += m_fallVel.x * GameClock::delta;
        m_addDisplacement.z += m_fallVel.z * GameClock::delta;
        return StageResult::kWait;
    case 5:
        return IsActivityDone() ? ReturnToCombat(*this) : StageResult::kWait;
    default:
        return StageResult::kFailed;
    }
}

}  // namespace vk2::ai
