/*
 * Runs a melee monster that claws, lashes and leaps at enemies and eats corpses when it has none.
 * The two Select...State methods pick a state id, and the matching handler then works through
 * numbered stages, returning kContinueAt plus a number to move on or kWait to stay. Handlers start
 * an animation, its frame commands open and close the swing, and the handler sweeps the swing in
 * between. The attack bone and hit box are shared by all attacks, so they have to be set before
 * the animation plays. SetState drops the current corpse and swing, so data for a new state must
 * be stored after it.
 */
#include "ai/monsters/hunter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "ai/ai_manager.h"
#include "ai/cover_search.h"
#include "ai/monster_math.h"
#include "ai/monsters/kind_melee_serializer.h"
#include "ai/monsters/light_kind_steps.h"
#include "app/clock/game_clock.h"
#include "app/devtools/debug_draw_queue.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "platform/random.h"
#include "render/model/sequence.h"

namespace vk2::ai {

using namespace monster_math;

ClassInfo* Hunter::s_record = nullptr;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr int kSmallHull = 1;
// Command numbers carried by animation frames. HandleFrameCommand matches on them, so they have to
// agree with what the model's sequences send.
constexpr int kFrameStopPull = 22;
constexpr int kFrameSwingStart = 31;
constexpr int kFrameSwingStop = 32;
constexpr int kPoseAimYaw = 4;
constexpr float kCorpseSearchPeriod = 4.0f;
constexpr int kInvestigateSlot = 5;
// Opposite corners of the swept volume. The tongue's box is 0.7 wide in x against 0.2 for the
// claw, so the box has to be switched together with the attack bone.
const MeleeBox kClawBox{{-0.1f, -0.1f, -0.3f}, {0.1f, 0.1f, 0.3f}};
const MeleeBox kTongueBox{{-0.35f, -0.15f, -0.25f}, {0.35f, 0.15f, 0.25f}};

using light_kind::Has;
using light_kind::PlayOnce;
using light_kind::ReturnToCombat;
using light_kind::StandStill;
using light_kind::Switch;

// Gives null for kNoEntity, for a missing container, for a handle that finds nothing and for an
// entity already marked removed, so callers need a single null test.
BaseEntity* Resolve(EntityHandle handle) {
    EntityContainer* c = GetEntityContainer();
    BaseEntity* e = c && handle != kNoEntity ? c->GetEntity(handle) : nullptr;
    return e && !e->IsRemoved() ? e : nullptr;
}

// Null stands for both no definition and an invalid table; StateConsume then falls back to its
// built-in distance.
const ScriptDict* DefTable(const BaseEntity* e) {
    const EntityDef* def = e->GetDef();
    return def && def->table.IsValid() ? &def->table : nullptr;
}

// Whole numbers from 0 to 99, so a test such as "< 30" passes for 30 of the 100 values.
float RandPercent() { return float(plat::Random() % 100); }

}  // namespace

// The saved name is the member's spelling, so renaming a member also renames its saved property.
#define P(member, type) DescProperty(#member, offsetof(Hunter, member), type, kSaveOnly, nullptr)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& Hunter::StaticClassDesc() {
    // DescState fills the entry from the handler's name and id; the STATE_ key is written over it
    // afterwards.
    auto state = [](const char* key, const char* member, int id, int (Hunter::*handler)(int&)) {
        ClassDescEntry e = DescState(member, id, handler);
        e.key = key;
        return e;
    };
    // The cast turns a Hunter method pointer into the handler type shared by the table, so such an
    // entry may only be invoked on a Hunter.
    auto action = [](const char* member, const char* key, void (Hunter::*fn)(const ActionArgs&)) {
        return DescAction(member, key, static_cast<ActionHandler>(fn), PROP_STRING);
    };
    static const ClassDescEntry entries[] = {
        action("ActionConsumeMonster", "ConsumeMonster", &Hunter::ActionConsumeMonster),
        action("ActionJumpAttack", "JumpAndAttack", &Hunter::ActionJumpAttack),
        action("ActionWatchEntity", "WatchEntity", &Hunter::ActionWatchEntity),
        state("STATE_MELEE_ATTACK", "StateAttack", MonsterState::kMeleeAttack, &Hunter::StateAttack),
        state("STATE_AFTER_ATTACK", "StateAfterAttack", HunterState::kAfterAttack, &Hunter::StateAfterAttack),
        state("STATE_JUMP_ATTACK", "StateJumpAttack", HunterState::kJumpAttack, &Hunter::StateJumpAttack),
        state("STATE_CONSUME", "StateConsume", HunterState::kConsume, &Hunter::StateConsume),
        state("STATE_PLAY_ACTIVITY", "StatePlayActivity", MonsterState::kPlayActivity, &Hunter::StatePlayActivity),
        state("STATE_TAKE_COVER", "StateTakeCover", HunterState::kTakeCover, &Hunter::StateTakeCover),
        DescProperty("m_meleeAttack", offsetof(Hunter, m_meleeAttack), PROP_SERIALIZED, kSaveOnly, nullptr,
                     &MeleeAttackSerializer::Instance()),
        P(m_attackBone, PROP_INT),
        P(m_isPullingCorpse, PROP_BOOL),
        P(m_jumpSpeed, PROP_VECTOR),
        P(m_addDisplacement, PROP_VECTOR),
        P(m_rightClawBoneIdx, PROP_INT),
        P(m_leftClawBoneIdx, PROP_INT),
        P(m_tongueBoneIdx, PROP_INT),
        P(m_corpseToConsume, PROP_HANDLE),
        P(m_watchEntity, PROP_HANDLE),
        P(m_pullStartDist, PROP_FLOAT),
        P(m_pullOrigin, PROP_VECTOR),
        P(m_pullDestination, PROP_VECTOR),
        P(m_pullStartTime, PROP_FLOAT),
        P(m_corpseSearchTimer, PROP_FLOAT),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Hunter",
                                &BaseMonster::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop
#undef P

Hunter::Hunter() {
    if (s_record) SetClassInfo(s_record);
    m_hullType = kSmallHull;
    m_glowFadeoutOnDeath = true;
    m_meleeAttack.owner = this;
    m_meleeAttack.SetBox(kClawBox);
}

Hunter::~Hunter() { m_meleeAttack.timeLeft = 0.0f; }

// Bone indices are looked up after the base spawn and become -1 when there is no model. The code
// that reads a bone transform tests for a negative index first, so a model lacking a bone loses
// that attack's hits but still plays its animation. A damage value that is infinite or not a
// number is replaced by 1.
void Hunter::Spawn(const ScriptDict& defTable) {
    BaseMonster::Spawn(defTable);
    const bool valid = defTable.IsValid();
    auto bone = [&](const char* key, const char* fallback) {
        const char* name = valid ? defTable.GetStringDefault(key, fallback) : fallback;
        return GetModel() && name ? FindBone(name) : -1;
    };
    m_rightClawBoneIdx = bone("right_claw", "Rfing");
    m_leftClawBoneIdx = bone("left_claw", "Lfing");
    m_tongueBoneIdx = bone("tongue", "tonque");
    const float damage = valid ? defTable.GetFloatDefault("damage", 1.0f) : 1.0f;
    m_meleeAttack.damage = std::isfinite(damage) ? damage : 1.0f;
}

void Hunter::Remove() {
    // A Hunter gone mid-meal leaves the corpse free for others.
    ReleaseCorpse();
    BaseMonster::Remove();
}

// Clears the claim on the corpse only if this monster holds it, so another eater's claim survives.
// Calling it with no corpse merely resets the two fields.
void Hunter::ReleaseCorpse() {
    if (BaseMonster* corpse = BaseMonster::Cast(Resolve(m_corpseToConsume)))
        if (corpse->GetCorpseUser() == GetHandle()) corpse->SetCorpseUser(kNoEntity);
    m_isPullingCorpse = false;
    m_corpseToConsume = kNoEntity;
}

void Hunter::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    BaseMonster::HandleFrameCommand(command, offset);
    if (command.command == kFrameStopPull) {
        m_isPullingCorpse = false;
    } else if (command.command == kFrameSwingStart) {
        // Starting the swing here is what lets StateAttack leave its waiting stage. With no bone
        // the swing stays closed and that state ends when the animation does.
        if (m_attackBone >= 0) m_meleeAttack.Start(1.0f, GetBoneTransform(m_attackBone));
    } else if (command.command == kFrameSwingStop) {
        EndSwing();
    }
}

// Hurts whatever the monster hits while in the falling part of a leap. The speed is passed as the
// strength: a velocity of (3, -4, 0) gives 5 along (0.6, -0.8, 0). A purely vertical fall has no
// sideways push, so the direction is taken from this monster towards the other entity instead. A
// zero-length direction stays zero rather than being divided by its length.
void Hunter::OnBumpEntity(BaseEntity* entity, const Vec3& velocity) {
    if (!entity || GetCurrentActivity() != HunterActivity::kFall || IsDead()) return;
    Vec3 direction = velocity;
    if (velocity.x == 0.0f && velocity.z == 0.0f) direction = entity->GetPos() - GetPos();
    const float length = direction.Length();
    direction = length > 0.0f ? direction * (1.0f / length) : Vec3{};
    DamageInfo blow;
    blow.InitWithDirection(direction, entity->GetPos(), velocity.Length(), this, this,
                           DamageType::kPhysics | DamageType::kCastTargetAway);
    entity->TakeDamage(blow);
}

void Hunter::DrawAIDebugInfo() {
    BaseMonster::DrawAIDebugInfo();
    if (BaseEntity* corpse = Resolve(m_corpseToConsume))
        DebugDraw::AddLine(GetPos(), corpse->GetPos() + Vec3{0.0f, 0.5f, 0.0f}, 0.0f, 0xffff00ffu);
}

void Hunter::OnFatalityStart(BaseEntity* player) {
    (void)player;
    SetState(MonsterState::kConvulsion, true);
    PlayOnce(*this, HunterActivity::kFatality);
    m_flagsA |= MonsterFlagA::kInFatality;
}

// The damage record is built before health is zeroed, so it carries the health that was left.
// Killed runs while kInFatality is still set, which makes GetDeathActivity return 0 if asked
// during it; clearing the flag earlier would allow a knock-down pose. Taking kUsable away also
// keeps other Hunters from eating this body, since FindCorpse and StateConsume both require it.
void Hunter::OnFatalityEnd(BaseEntity* player) {
    DamageInfo info;
    info.Init(player, player, GetHealth(), DamageType::kGeneric | DamageType::kNeverGib);
    m_health = 0.0f;
    Killed(info);
    m_harvestedEvent.Fire(Variant{}, player, this);
    if (GetModel()) {
        SetFlag(EntityFlags::kUsable, false);
        m_corpseUser = kNoEntity;
    }
    m_flagsA = static_cast<uint8_t>(m_flagsA & ~MonsterFlagA::kInFatality);
}

void Hunter::MoveByVelocity(const Vec3& velocity, float dt) {
    // Drops the sideways drift that StateJumpAttack adds while falling, so it does not pile up
    // from one move to the next.
    m_addDisplacement = Vec3{};
    BaseMonster::MoveByVelocity(velocity, dt);
}

// Chooses no activity: it turns the head pose towards the enemy, else the watched entity, else the
// corpse. The angle is taken from the tongue bone, but from the entity's position during the stand
// attacks or without that bone. The attack test is a range check, so the ids from kStandAttack to
// kStandAttack3 must stay contiguous.
void Hunter::SelectActivity() {
    const bool attacking = GetCurrentActivity() >= HunterActivity::kStandAttack &&
                           GetCurrentActivity() <= HunterActivity::kStandAttack3;
    const Vec3 origin = attacking || m_tongueBoneIdx < 0 ? GetPos()
                                                         : GetBoneTransform(m_tongueBoneIdx).GetTranslation();
    BaseEntity* target = GetEnemy();
    if (!target) target = Resolve(m_watchEntity);
    if (!target) target = Resolve(m_corpseToConsume);
    float d = 0.0f;
    if (target) d = Wrap180(MatrixYaw(GetWorldTransform()) - Heading(target->GetPos() - origin));
    // A target more than 90 degrees off recentres the head instead of holding it at the limit: 50
    // becomes 30, but 120 becomes 0. The head then closes in by at most 60 per unit of time, so a
    // delta of 0.05 moves it by up to 3. With no target it drifts back to 0.
    const float desired = std::fabs(d) > 90.0f ? 0.0f : std::clamp(d, -30.0f, 30.0f);
    float& headYaw = m_poseParameters[kPoseAimYaw];
    const float step = 60.0f * GameClock::delta;
    headYaw += std::clamp(desired - headYaw, -step, step);
}

void Hunter::OnEnemyChanged(BaseEntity* enemy) {
    (void)enemy;
    // Watching is meant for times without an enemy; ActionWatchEntity likewise refuses while there
    // is one.
    m_watchEntity = kNoEntity;
}

void Hunter::PlayPain() { PlaySound(this, 0, "monster_persecutor_pain", 0); }

// For a living monster kNeverGib is tested first and beats kAlwaysGib; for a corpse kNeverGib is
// not consulted. The corpse rolls are separate: at health -250 an explosion gibs in half the
// cases, and the 30 percent roll then applies to the rest, about 65 percent in all. At -150 a
// living monster has the 30 percent chance, while a corpse needs an explosion or kAlwaysGib.
bool Hunter::ShouldGib(const DamageInfo& info, bool corpse) {
    if (!corpse) {
        if (info.type & DamageType::kNeverGib) return false;
        if (info.type & DamageType::kAlwaysGib) return true;
        return GetHealth() < -100.0f && RandPercent() < 30.0f;
    }
    if (info.type & DamageType::kAlwaysGib) return true;
    if ((info.type & DamageType::kExplosion) && RandPercent() < 50.0f) return true;
    return GetHealth() < -200.0f && RandPercent() < 30.0f;
}

// When the base refuses the change, the corpse, swing and gravity are left as they were.
bool Hunter::SetState(int stateId, bool force) {
    if (!BaseMonster::SetState(stateId, force)) return false;
    ReleaseCorpse();
    EndSwing();
    // StateJumpAttack switches gravity off for the take-off. A leap cut short here gets it back
    // along with its last recorded vertical speed; otherwise the monster would stay without
    // gravity.
    if (GetCurrentActivity() == HunterActivity::kStandJump) {
        m_gravityEnabled = true;
        m_verticalSpeed = m_jumpSpeed.y;
        m_elevMemory = Vec3{};
    }
    return true;
}

// A corpse to eat comes before patrolling. Its handle is stored here because StateConsume gives up
// at once if it resolves to nothing.
int Hunter::SelectIdleState() {
    if (!GetEnemy())
        if (BaseMonster* corpse = FindCorpse()) {
            m_corpseToConsume = corpse->GetHandle();
            return HunterState::kConsume;
        }
    return m_patrolTarget != kNoEntity ? MonsterState::kScriptPatrol : MonsterState::kIdle;
}

// The order of the tests is the priority. An enemy in reach is attacked; one not on the failed
// list is approached. Only when approaching has already failed do cover after a ranged hit,
// turning round and plain combat come into question. Noise, damage and remembered targets count
// only without an enemy.
int Hunter::SelectCombatState() {
    if (Has(m_flagsC, MonsterFlagC::kEnemyInFatality) || m_ambush) return MonsterState::kCombat;
    if (BaseEntity* enemy = GetEnemy()) {
        if (Has(m_flagsC, MonsterFlagC::kInAttackReach)) return MonsterState::kMeleeAttack;
        if (!m_failedTargets.Contains(enemy, m_enemyLastKnownPos)) return MonsterState::kApproaching;
        if (Has(m_flagsB, MonsterFlagB::kRangedHit)) return HunterState::kTakeCover;
        if (std::fabs(m_yawToEnemy) > 90.0f) return MonsterState::kFaceEnemy;
        return MonsterState::kCombat;
    }
    if (Has(m_flagsC, MonsterFlagC::kHeardNoise)) {
        // The slot is requested last, so a monster that is not the nearest does not take it and
        // merely turns towards the sound.
        if (IsNearestSquadMember(StimulusList::GetPosition(m_bestSound), true) && OccupySquadSlot(kInvestigateSlot))
            return MonsterState::kInvestigateSound;
        return MonsterState::kFaceBestSound;
    }
    if (Has(m_flagsB, MonsterFlagB::kTookDamage)) return MonsterState::kTakeCoverFromDamage;
    return m_targetMemory.Count() > 0 ? MonsterState::kRoam : MonsterState::kIdle;
}

// Returns 0, no knock-down, for a fatality or for the listed damage types. Otherwise the sign of
// the last hit's x picks the side: (1, 0, 0) gives 90 degrees and the right-hand fall, (-1, 0, 0)
// the left, and (0, 0, -1) gives 0 and so also the left.
int Hunter::GetDeathActivity(const DamageInfo& info) {
    constexpr uint32_t kNoPose = DamageType::kCastTargetAway | DamageType::kExplosion | DamageType::kSteam |
                                 DamageType::kHeat | DamageType::kPhysics | DamageType::kFall;
    if (Has(m_flagsA, MonsterFlagA::kInFatality) || (info.type & kNoPose)) return 0;
    return std::atan2(m_lastDamageDir.x, -m_lastDamageDir.z) > 0.0f ? HunterActivity::kKnockDownRight
                                                                    : HunterActivity::kKnockDownLeft;
}

// Only a requested run can be changed. The limits differ by current gait so that it does not
// flicker: with the goal 3.5 away on level ground, a running monster keeps running while a walking
// one keeps walking. A path bending by 30 degrees works the same way. A goal 2 or more above or
// below does not count as near.
int Hunter::ChooseGait(int activity, bool running, float goalDistance, float goalHeight, float yawAhead) {
    if (activity != MonsterActivity::kRun) return activity;
    const float near = running ? 3.0f : 4.0f;
    if (goalDistance < near && std::fabs(goalHeight) < 2.0f) return MonsterActivity::kWalk;
    if (std::fabs(yawAhead) > (running ? 40.0f : 20.0f)) return MonsterActivity::kWalk;
    return activity;
}

void Hunter::NavigationStep() {
    if (Has(m_flagsB, MonsterFlagB::kRoutePending)) {
        if (m_memory & MonsterMemory::kGraphRetry) UpdateActivity(HunterActivity::kAggressiveIdle, true);
        return;
    }
    if (m_route.Empty()) return;
    const Vec3 at = GetPos();
    const Vec3 next = m_route.Next().Position();
    const float ownYaw = MatrixYaw(GetWorldTransform());
    // Turning on the spot comes before any movement; the gait is not chosen until the next
    // waypoint is faced.
    if (!IsFacingNextWaypoint()) {
        UpdateActivity(GetRotateActivity(Wrap180(ownYaw - Heading(next - at))), true);
        return;
    }
    const Vec3 goal = GetGoalPosition();
    const float dx = goal.x - at.x, dz = goal.z - at.z;
    // Looking 5 units along the route, rather than at the next waypoint, lets ChooseGait slow down
    // before a bend.
    const Vec3 ahead = m_route.PositionAtDistance(at, 5.0f);
    const float yawAhead = Wrap180(ownYaw - Heading(ahead - at));
    const bool running = GetCurrentActivity() == MonsterActivity::kRun;
    const int activity = ChooseGait(m_goal.activity, running, std::sqrt(dx * dx + dz * dz), goal.y - at.y, yawAhead);
    UpdateActivity(activity, true);
    Vec3 d{next.x - at.x, 0.0f, next.z - at.z};
    const float length = d.Length();
    // Standing directly above or below the waypoint gives a flat length of 0, which cannot be
    // normalised, so steering is skipped.
    if (length > 0.0f) SteerTowards(d * (1.0f / length));
}

// Running turns at a third of the other rate, so when ChooseGait drops to a walk for a sharp bend,
// the monster also turns faster.
float Hunter::GetRotationSpeed() { return GetCurrentActivity() == MonsterActivity::kRun ? 90.0f : 270.0f; }

BaseMonster* Hunter::FindCorpse() {
    const float now = GameClock::gameTime;
    // A light frame returns before the timer is renewed, so it does not use up the search period.
    if (now < m_corpseSearchTimer || Has(m_flagsA, MonsterFlagA::kLightFrame)) return nullptr;
    m_corpseSearchTimer = now + kCorpseSearchPeriod;
    AIManager* manager = AIManager::Get();
    if (!manager) return nullptr;
    BaseMonster* near[32] = {};
    // The result is capped at the array's size, which keeps the loops below inside it.
    const int count = std::min(manager->FindMonstersNear(GetPos(), near), 32);
    // Random order: a shuffle of the found list.
    for (int i = count - 1; i > 0; --i) std::swap(near[i], near[plat::Random() % (i + 1)]);
    for (int i = 0; i < count; ++i) {
        BaseMonster* m = near[i];
        // A candidate must be a dead, usable monster other than this one. It also needs a chest
        // bone, because StateConsume walks to the chest, and must be neither claimed by another
        // eater nor a friend. StateConsume puts unreachable corpses on the failed list, so they
        // are passed over here.
        if (!m || m == this || !m->IsDead() || !m->HasFlag(EntityFlags::kUsable)) continue;
        if (m->m_corpseChestBone == -1 || m->GetCorpseUserEntity() || IsFriend(this, m)) continue;
        if (m_failedTargets.Contains(m, m->GetPos())) continue;
        if (std::fabs(m->GetPos().y - GetPos().y) > 5.0f) continue;
        return m;
    }
    return nullptr;
}

// Sets bone and box together and returns the animation that goes with them. Within 15 degrees half
// the rolls give the tongue; the rest go by side, negative yaw to the right claw and zero or more
// to the left. So a yaw of 10 with a roll of 70 gives the left claw, and -40 gives the right one
// whatever the roll.
int Hunter::ChooseAttack() {
    if (std::fabs(m_yawToEnemy) < 15.0f && plat::Random() % 100 < 50) {
        m_attackBone = m_tongueBoneIdx;
        m_meleeAttack.SetBox(kTongueBox);
        return HunterActivity::kStandAttack3;
    }
    m_meleeAttack.SetBox(kClawBox);
    if (m_yawToEnemy < 0.0f) {
        m_attackBone = m_rightClawBoneIdx;
        return HunterActivity::kStandAttack2;
    }
    m_attackBone = m_leftClawBoneIdx;
    return HunterActivity::kStandAttack;
}

void Hunter::UpdateSwing(bool leap) {
    const float dt = GameClock::delta;
    // With no time passed there is no motion to sweep, so the swing is left untouched.
    if (m_attackBone < 0 || dt == 0.0f) return;
    const uint32_t type = leap ? DamageType::kSword | DamageType::kNeverGib | DamageType::kCastTargetAway
                               : DamageType::kSword;
    m_meleeAttack.Update(GetBoneTransform(m_attackBone), dt, type, nullptr, leap ? 4.0f : 1.0f, this);
}

// --- Actions.

void Hunter::ActionConsumeMonster(const ActionArgs& args) {
    if (IsDead()) return;
    const char* name = args.parameter.Type() == VALUE_NONE ? nullptr : args.parameter.ToString();
    EntityContainer* container = GetEntityContainer();
    BaseMonster* corpse = BaseMonster::Cast(name && container ? container->GetEntityByName(name) : nullptr);
    // The corpse is checked before the state changes, so a wrong name leaves the monster doing
    // what it did.
    if (!corpse || !corpse->GetModel() || corpse->m_corpseChestBone == -1) return;
    // SetState calls ReleaseCorpse, which clears this handle, so it has to be written afterwards.
    if (SetState(HunterState::kConsume, true)) m_corpseToConsume = corpse->GetHandle();
}

void Hunter::ActionJumpAttack(const ActionArgs& args) {
    (void)args;
    if (IsDead()) return;
    SetState(HunterState::kJumpAttack, true);
    // StateJumpAttack clears this flag once the landing animation is done.
    m_flagsA |= MonsterFlagA::kScripted;
}

void Hunter::ActionWatchEntity(const ActionArgs& args) {
    if (IsDead() || GetEnemy()) return;
    const char* name = args.parameter.Type() == VALUE_NONE ? nullptr : args.parameter.ToString();
    EntityContainer* container = GetEntityContainer();
    BaseEntity* e = name && container ? container->GetEntityByName(name) : nullptr;
    // A missing or unknown name clears the watched entity, which is also how a script can end the
    // watching.
    m_watchEntity = e ? e->GetHandle() : kNoEntity;
}

// --- States.

int Hunter::StateAttack(int& stage) {
    switch (stage) {
    case 0:
        StandStill(*this);
        PlayOnce(*this, ChooseAttack());
        return StageResult::kContinueAt + 1;
    case 1:
        // Covers an animation that finishes without a swing ever being seen, which would otherwise
        // hold the state here.
        if (IsActivityDone()) {
            EndSwing();
            return ReturnToCombat(*this);
        }
        return m_meleeAttack.IsActive() ? StageResult::kContinueAt + 2 : StageResult::kWait;
    case 2:
        if (!IsActivityDone() && m_meleeAttack.IsActive()) {
            UpdateSwing(false);
            return StageResult::kWait;
        }
        EndSwing();
        // Half the attacks end in the follow-up state. The squad slot is given up first, so it is
        // not held while the monster backs off or threatens.
        if (plat::Random() % 100 < 50) {
            VacateSquadSlot();
            return Switch(*this, HunterState::kAfterAttack);
        }
        return ReturnToCombat(*this);
    default:
        return StageResult::kFailed;
    }
}

int Hunter::StateAfterAttack(int& stage) {
    // Shared by stage 0, when there is no need to back off, and stage 1, once the evade has
    // played.
    auto afterEvade = [this]() {
        if (GetEnemy() && Has(m_flagsC, MonsterFlagC::kEnemyInSector)) {
            PlayOnce(*this, HunterActivity::kThreat);
            return StageResult::kContinueAt + 2;
        }
        return ReturnToCombat(*this);
    };
    switch (stage) {
    case 0:
        StandStill(*this);
        // Closer than the attack distance, for example 1.5 with a distance of 2, the monster
        // evades before anything else.
        if (m_distToAttack > m_distToEnemy2d) {
            PlayOnce(*this, HunterActivity::kEvade);
            return StageResult::kContinueAt + 1;
        }
        return afterEvade();
    case 1:
        return IsActivityDone() ? afterEvade() : StageResult::kWait;
    case 2:
        return IsActivityDone() ? ReturnToCombat(*this) : StageResult::kWait;
    default:
        return StageResult::kFailed;
    }
}

int Hunter::StateJumpAttack(int& stage) {
    switch (stage) {
    case 0:
        StandStill(*this);
        m_attackBone = m_tongueBoneIdx;
        m_meleeAttack.SetBox(kTongueBox);
        m_jumpSpeed = Vec3{};
        // Gravity stays off while the jump animation plays, and is restored at its end or by
        // SetState if the leap is interrupted.
        m_gravityEnabled = false;
        m_verticalSpeed = 0.0f;
        UpdateElevatorVelocity();
        PlayOnce(*this, HunterActivity::kStandJump);
        return StageResult::kContinueAt + 1;
    case 1:
        if (!IsActivityDone()) {
            // Recorded on every pass, so the last value before the animation ends is the speed the
            // fall continues with.
            m_jumpSpeed = GetMoverVelocity();
            if (!IsScripted() && GetEnemy()) {
                // Turning towards the enemy is confined to the first 0.2 of the animation: at
                // local time 0.05 the turn has 0.15 left, and after 0.2 the direction is fixed.
                const float t = 0.2f - GetLocalTime();
                if (t > 0.0f) RotateToDirectionSmooth(m_enemyLastKnownPos - GetPos(), t);
            }
            UpdateSwing(true);
            return StageResult::kWait;
        }
        m_gravityEnabled = true;
        m_elevMemory = Vec3{};
        if (m_standingOnCollision) {
            PlayOnce(*this, HunterActivity::kStandLanding);
            m_verticalSpeed = 0.0f;
            return StageResult::kContinueAt + 3;
        }
        // The fall takes over the vertical speed here, while stage 2 adds the x and z parts itself
        // on each pass.
        m_verticalSpeed = m_jumpSpeed.y;
        PlayActivity(HunterActivity::kFall, true);
        return StageResult::kContinueAt + 2;
    case 2:
        if (m_standingOnCollision) {
            PlayOnce(*this, HunterActivity::kStandLanding);
            return StageResult::kContinueAt + 3;
        }
        m_addDisplacement.x += m_jumpSpeed.x * GameClock::delta;
        m_addDisplacement.z += m_jumpSpeed.z * GameClock::delta;
        return StageResult::kWait;
    case 3:
        if (!IsActivityDone()) return StageResult::kWait;
        m_flagsA = static_cast<uint8_t>(m_flagsA & ~MonsterFlagA::kScripted);
        return ReturnToCombat(*this);
    default:
        return StageResult::kFailed;
    }
}

int Hunter::StateConsume(int& stage) {
    BaseMonster* corpse = BaseMonster::Cast(Resolve(m_corpseToConsume));
    // Checked on every pass before the stage: an enemy, or a corpse that is gone or no longer
    // usable, ends the meal at any point. Only this monster's own claim is undone.
    if (GetEnemy() || !corpse || !corpse->HasFlag(EntityFlags::kUsable)) {
        if (corpse && corpse->GetCorpseUser() == GetHandle()) corpse->SetCorpseUser(kNoEntity);
        StandStill(*this);
        m_corpseToConsume = kNoEntity;
        return ReturnToCombat(*this);
    }
    const float now = GameClock::gameTime;
    switch (stage) {
    case 0:
        UpdateActivity(HunterActivity::kAggressiveIdle, true);
        m_stateTimer = now + 1.0f;
        return StageResult::kContinueAt + 1;
    case 1: {
        if (now < m_stateTimer) return StageResult::kWait;
        MoveOrder order;
        order.InitToPosition(corpse->GetCorpseChestPosition());
        order.activity = MonsterActivity::kWalk;
        const ScriptDict* def = DefTable(this);
        order.distance1 = def ? def->GetFloatDefault("consume_dist", 1.5f) : 1.5f;
        StartMoveOrder(order, 1);
        return StageResult::kContinueAt + 2;
    }
    case 2: {
        const Vec3 tongue = m_tongueBoneIdx >= 0 ? GetBoneTransform(m_tongueBoneIdx).GetTranslation() : GetPos();
        const Vec3 goal = m_goal.point;
        // Arrival is measured from the tongue, so the mouth and not the feet ends up at the chest.
        // The flat limit is squared: an offset of (0.3, 0.3) gives 0.18 and passes, (0.4, 0.3)
        // gives 0.25 and does not.
        const float dx = tongue.x - goal.x, dz = tongue.z - goal.z;
        if (Has(m_flagsB, MonsterFlagB::kGoalReached) ||
            (dx * dx + dz * dz < 0.2f && std::fabs(tongue.y - goal.y) < 0.5f)) {
            StandStill(*this);
            return StageResult::kContinueAt + 3;
        }
        if (Has(m_flagsB, MonsterFlagB::kMoveFailed)) {
            // Remembering the corpse with its position keeps FindCorpse from choosing it again
            // straight away.
            m_failedTargets.Add(corpse->GetPos(), corpse);
            m_corpseToConsume = kNoEntity;
            return ReturnToCombat(*this);
        }
        return StageResult::kWait;
    }
    case 3:
        // A user that no longer resolves counts as none.
        if (BaseEntity* user = corpse->GetCorpseUserEntity(); user && user != this) {
            m_corpseToConsume = kNoEntity;
            return ReturnToCombat(*this);
        }
        // The claim is made on arrival, not at the start of the walk, which is why another user
        // has to be ruled out just before.
        corpse->SetCorpseUser(GetHandle());
        PlayOnce(*this, HunterActivity::kDevour);
        return StageResult::kContinueAt + 4;
    case 4:
        if (IsActivityDone()) {
            // Taking kUsable away marks the corpse as eaten, so it will not be picked again.
            corpse->SetFlag(EntityFlags::kUsable, false);
            corpse->SetCorpseUser(kNoEntity);
            m_corpseToConsume = kNoEntity;
            return ReturnToCombat(*this);
        }
        m_isPullingCorpse = false;
        return StageResult::kWait;
    default:
        return StageResult::kFailed;
    }
}

int Hunter::StatePlayActivity(int& stage) {
    (void)stage;
    if (!IsActivityDone()) return StageResult::kWait;
    // The start animation leads into the loop, and the loop has no exit here: it lasts until
    // something else changes the state. Other activities end the state when they finish.
    if (GetCurrentActivity() == HunterActivity::kCustom1Start) {
        PlayActivity(HunterActivity::kCustom1Loop, true);
        return StageResult::kWait;
    }
    if (GetCurrentActivity() == HunterActivity::kCustom1Loop) return StageResult::kWait;
    m_flagsA = static_cast<uint8_t>(m_flagsA & ~MonsterFlagA::kScripted);
    return ReturnToCombat(*this);
}

int Hunter::StateTakeCover(int& stage) {
    const float now = GameClock::gameTime;
    switch (stage) {
    case 0: {
        // Puts the cover search off to a full frame by waiting in the same stage.
        if (Has(m_flagsA, MonsterFlagA::kLightFrame)) return StageResult::kWait;
        BaseEntity* enemy = GetEnemy();
        if (!enemy) return ReturnToCombat(*this);
        const CoverSpot spot = FindCoverNodeFromEntity(enemy, m_enemyLastKnownPos, MakeCoverSearcher(*this), 2.0f, 15.0f);
        if (!spot.found) {
            ReturnToCombat(*this);
            return StageResult::kStop;
        }
        MoveOrder order;
        order.InitToPosition(spot.point);
        order.goalNode = spot.node;
        StartMoveOrder(order, 1);
        // Bounds the run to cover; if it is not reached within 5 units of game time, the monster
        // returns to combat.
        m_stateTimer = now + 5.0f;
        return StageResult::kContinueAt + 1;
    }
    case 1:
        // Tested before the time limit, so arriving on the very pass when time runs out still
        // counts as reaching cover.
        if (Has(m_flagsB, MonsterFlagB::kGoalReached)) {
            VacateSquadSlot();
            return Switch(*this, MonsterState::kWaitInCover);
        }
        if (Has(m_flagsB, MonsterFlagB::kMoveFailed) || now >= m_stateTimer) return ReturnToCombat(*this);
        return StageResult::kWait;
    default:
        return StageResult::kFailed;
    }
}

}  // namespace vk2::ai
