// The explorer's class, descriptor, save image, frame commands, senses,
// choices and states.
#include "ai/monsters/explorer.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "actors/base_character.h"
#include "actors/player_character.h"
#include "ai/cover_search.h"
#include "ai/monsters/light_kind_steps.h"
#include "core/kernel/logger.h"
#include "entity/class_desc.h"
#include "entity/entity_helpers.h"
#include "entity/save_game.h"
#include "entity/traces.h"
#include "level/tag_point.h"
#include "particles/beam_system.h"
#include "physics/physics_object.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"

namespace vk2::ai {

using namespace light_kind;
using namespace monster_math;

ClassInfo* Explorer::s_record = nullptr;
// One game time shared by all explorers: after a flash by one of them, none may flash until it has
// passed.
float Explorer::s_flashCooldown = 0.0f;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr uint32_t kBeamColour = 0x50505050u;
// The group and mask of the characters' sight traces.
constexpr uint32_t kSightGroup = 3;
constexpr uint32_t kSightMask = 3;
// How near an explore point counts as there: where it starts to face the
// scanned spot.
constexpr float kExploreArrival = 1.0f;

// Lets the descriptor save the melee attack as a single member. The pointer has to be that of a
// MeleeAttack, because the casts do not check it. The serializer holds no data, so one instance
// serves all.
class MeleeAttackSerializer : public MemberSerializer {
public:
    void Save(void* member, SaveGame& save) const override { static_cast<MeleeAttack*>(member)->Save(save); }
    void Load(void* member, SaveGame& save) const override { static_cast<MeleeAttack*>(member)->Load(save); }
    static const MeleeAttackSerializer& Instance() {
        static const MeleeAttackSerializer s;
        return s;
    }
};

// DescState makes the entry; the key is then replaced by the one given here, which can differ from
// the handler's name.
ClassDescEntry State(const char* key, const char* member, int id, int (Explorer::*handler)(int&)) {
    ClassDescEntry e = DescState(member, id, handler);
    e.key = key;
    return e;
}

// The local player's character: the local slot's entity when it is a
// character, else the player character (the shooter's player takes no slot).
BaseCharacter* LocalPlayerCharacter() {
    BaseEntity* slot = GetLocalPlayerEntity();
    if (slot && BaseCharacter::s_record && slot->IsKindOf(*BaseCharacter::s_record))
        return static_cast<BaseCharacter*>(slot);
    PlayerCharacter* player = PlayerCharacter::s_player;
    return player && !player->IsRemoved() ? player : nullptr;
}

// A frame command's text argument read as the integer 2.
bool ArgumentIsTwo(const rend::FrameCommand& command) { return command.text && std::atoi(command.text) == 2; }

}  // namespace

#define P(member, type) DescProperty(#member, offsetof(Explorer, member), type, kSaveOnly, nullptr)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& Explorer::StaticClassDesc() {
    // The numbers 25 and 65 are state ids as well: SelectCombatState returns 25 for the flash and
    // SelectIdleState returns 65 for exploring, so the entries and those returns have to change
    // together.
    static const ClassDescEntry entries[] = {
        State("STATE_FLEE", "StateFlee", MonsterState::kFlee, &Explorer::StateFlee),
        State("STATE_TAKE_COVER_FROM_DAMAGE", "StateTakeCoverFromDamage", MonsterState::kTakeCoverFromDamage,
              &Explorer::StateTakeCoverFromDamage),
        State("STATE_MELEE_ATTACK", "StateAttack", MonsterState::kMeleeAttack, &Explorer::StateAttack),
        State("STATE_RANGE_ATTACK", "StateFlashAttack", 25, &Explorer::StateFlashAttack),
        State("STATE_EXPLORATION", "StateExploration", 65, &Explorer::StateExploration),
        P(m_panicTimer, PROP_FLOAT),
        P(m_panicDamage, PROP_FLOAT),
        P(m_firstHitBone, PROP_INT),
        P(m_secondHitBone, PROP_INT),
        P(m_minFlashDist, PROP_FLOAT),
        P(m_maxFlashDist, PROP_FLOAT),
        P(m_curHitBone, PROP_INT),
        P(m_meleeAttackMiss, PROP_BOOL),
        DescProperty("m_meleeAttack", offsetof(Explorer, m_meleeAttack), PROP_SERIALIZED, kSaveOnly, nullptr,
                     &MeleeAttackSerializer::Instance()),
        P(m_scanning, PROP_BOOL),
        P(m_exploreTarget, PROP_HANDLE),
        DescProperty("m_headAimTargets", offsetof(Explorer, m_headAimTargets), PROP_SERIALIZED, kSaveOnly, nullptr,
                     &FacingTargets::Serializer()),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Explorer",
                                &BaseMonster::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop
#undef P

Explorer* Explorer::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Explorer*>(entity) : nullptr;
}

Explorer::Explorer() {
    if (s_record) SetClassInfo(s_record);
    m_meleeAttack.owner = this;
    m_glowFadeoutOnDeath = true;
}

Explorer::~Explorer() {
    m_headAimTargets.Clear();
    EndSwing();
}

void Explorer::Spawn(const ScriptDict& defTable) {
    BaseMonster::Spawn(defTable);
    m_meleeAttack.damage = DefFloat(defTable, "damage", 1.0f);
    m_firstHitBone = DefBone(*this, defTable, "hit_bone", "Rwrist");
    m_secondHitBone = DefBone(*this, defTable, "hit_bone2", "Lwrist");
    m_minFlashDist = DefFloat(defTable, "flash_dist_min", 3.0f);
    // The minimum is held at 1 or more and the maximum at the minimum or more, so the flash band
    // cannot be turned inside out. A definition with 0.5 and 0.8 ends up as 1 and 1.
    if (m_minFlashDist < 1.0f) m_minFlashDist = 1.0f;
    m_maxFlashDist = DefFloat(defTable, "flash_dist_max", 10.0f);
    if (m_maxFlashDist < m_minFlashDist) m_maxFlashDist = m_minFlashDist;
    // This is the damage still to be taken before panic; OnPain counts it down.
    m_panicDamage = DefFloat(defTable, "panic_damage", 100.0f);
    m_meleeAttack.SetBox({DefVec3(defTable, "hit_box_min", {-0.1f, -0.15f, -0.15f}),
                          DefVec3(defTable, "hit_box_max", {0.35f, 0.15f, 0.15f})});
}

// The member is used up by hits, so the full amount is read again from the definition, with 100 if
// there is no table.
float Explorer::DefPanicDamage() const {
    const ScriptDict* t = DefTable(*this);
    return t ? DefFloat(*t, "panic_damage", 100.0f) : 100.0f;
}
float Explorer::DefPanicTimeout() const {
    const ScriptDict* t = DefTable(*this);
    return t ? DefFloat(*t, "panic_timeout", 10.0f) : 10.0f;
}

// --- The save image: the shared cooldown as the time left.

void Explorer::SaveRuntime(SaveGame& save) {
    BaseMonster::SaveRuntime(save);
    // The time left is written because the game time may be different after loading. With the
    // cooldown at 130 and the clock at 118, 12 is saved; loaded at 40 it becomes 52. A cooldown
    // already over is written as 0.
    const float left = s_flashCooldown - Now();
    save.WriteFloat(std::isfinite(left) && left > 0.0f ? left : 0.0f);
}

void Explorer::LoadRuntime(SaveGame& save) {
    BaseMonster::LoadRuntime(save);
    float left = 0.0f;
    // An image with too little data left counts as no cooldown, so the flash is ready at once.
    if (save.Remaining() >= 4) save.ReadFloat(left);
    if (!std::isfinite(left)) {
        VK2_ERROR("Explorer '%s': the saved flash cooldown is not a number", GetName());
        save.Refuse();
        return;
    }
    // Every explorer's image carries the shared value, so the last one loaded decides it.
    s_flashCooldown = Now() + left;
    // Values only the image could break.
    if (!std::isfinite(m_panicTimer)) m_panicTimer = 0.0f;
    if (!std::isfinite(m_panicDamage)) m_panicDamage = DefPanicDamage();
    // The same limits as in Spawn, applied again because the loaded members replace the ones set
    // there. The minimum has to be right before the maximum is held against it.
    if (!std::isfinite(m_minFlashDist) || m_minFlashDist < 1.0f) m_minFlashDist = 1.0f;
    if (!std::isfinite(m_maxFlashDist) || m_maxFlashDist < m_minFlashDist) m_maxFlashDist = m_minFlashDist;
}

// --- Render, pain, frame commands.

void Explorer::PrepareRender() {
    BaseMonster::PrepareRender();
    // The beam belongs to a single frame, so it is added at each render for as long as the scan
    // lasts and the explorer is not hidden.
    if (HasFlag(EntityFlags::kHidden) || !m_scanning) return;
    rend::BeamSystem* beams = rend::GetBeamSystem();
    if (!beams) return;
    const Matrix44 eye = GetBoneTransform(m_eyeBone);
    // Row 3 of the bone matrix is its position and row 0 the axis along which the beam runs, from
    // 0.15 to 4 units in front of the eye. The axis is scaled to unit length first, and a zero
    // axis draws nothing.
    const Vec3 origin{eye.m[3][0], eye.m[3][1], eye.m[3][2]};
    Vec3 axis{eye.m[0][0], eye.m[0][1], eye.m[0][2]};
    const float l = axis.Length();
    if (l <= 0.0f) return;
    axis = axis * (1.0f / l);
    beams->AddFrameBeam(origin + axis * 4.0f, origin + axis * 0.15f, 1.0f, kBeamColour);
}

bool Explorer::IsPanicking() const { return Now() < m_panicTimer; }

void Explorer::OnPain(const DamageInfo& info) {
    BaseMonster::OnPain(info);
    // Only melee and ranged hits wear the explorer down, and hits during a panic count for nothing
    // toward the next.
    if (IsPanicking() || !(MeleeHit(*this) || RangedHit(*this))) return;
    m_panicDamage -= info.amount;
    // With 100 to spend, hits of 40, 40 and 30 leave 60, 20 and -10, and the third starts the
    // panic. The full amount is then restored; the 10 too many are not carried over.
    if (m_panicDamage <= 0.0f) {
        m_panicTimer = Now() + DefPanicTimeout();
        m_panicDamage = DefPanicDamage();
    }
}

// Tells whether the player can see the explorer. Three tests have to pass: its position lies in
// the camera's view, the view ray from the player's eye to its centre is free, and the characters'
// sight trace along the same line is free. Without a camera or a player the answer is no.
bool Explorer::IsSeenByPlayer() {
    rend::Camera* camera = rend::GetActiveCamera();
    BaseCharacter* player = LocalPlayerCharacter();
    if (!camera || !player) return false;
    // The frustum is brought up to date before it is tested.
    camera->UpdateFrustum();
    const Vec3 at = GetPos();
    // The box has no size, so it is the explorer's position that is tested and not its whole body.
    if (camera->frustum.ClassifyBox(BoundingBox(at, at)) == kBoxOutside) return false;
    const Vec3 eye = player->GetEyePosition(), centre = GetCenter();
    TraceResult trace;
    // A ray stopped by the explorer itself has found it, so only another obstacle counts as
    // blocking.
    if (!TraceLineOfSight(eye, centre, trace) && trace.entity != this) return false;
    // The characters' sight trace too: it meets the bodies the view ray
    // passes (clips, static boxes).
    TraceResult sight;
    TraceLineIgnoring(player, eye, centre, sight, kSightGroup, kSightMask);
    // The trace may report an entity or only a physics object, whose owner is then taken. An
    // object without an owner still blocks: struck is null, but sight.object is not.
    BaseEntity* struck = sight.entity;
    if (!struck && sight.object) struck = static_cast<BaseEntity*>(sight.object->m_owner);
    return (!sight.entity && !sight.object) || struck == this;
}

void Explorer::Flash() {
    // Tested again at the moment of the flash, since the player may have turned away after the
    // attack was chosen. In that case nothing happens and the shared cooldown does not start.
    if (!IsSeenByPlayer()) return;
    float timeout = kDefaultFlashTimeout;
    ScriptDict effects;
    if (ScriptDict::GetGlobalTable(effects, "PostEffects")) {
        ScriptDict fn;
        // The blinding is done by the script function. If it or its table is missing, the cooldown
        // still starts with the default time.
        if (effects.GetFunction(fn, "StartBlind") && effects.BeginCall("StartBlind")) effects.Call();
        float value = kDefaultFlashTimeout;
        // A broken number would make the cooldown NaN and stop every flash.
        if (effects.GetFloat("flash_timeout", value) && std::isfinite(value)) timeout = value;
    }
    s_flashCooldown = Now() + timeout;
}

// A bone of -1 is the mark for no swing; PostThink tests it before it moves the hit box.
void Explorer::EndSwing() {
    m_curHitBone = -1;
    m_meleeAttack.timeLeft = 0.0f;
}

void Explorer::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    BaseMonster::HandleFrameCommand(command, offset);
    switch (command.command) {
    // The flash goes off on the animation's command, not when StateFlashAttack begins.
    case kCmdAttack2: Flash(); break;
    case kCmdTailStart: m_scanning = true; break;
    case kCmdTailStop: m_scanning = false; break;
    case kCmdAttackStart:
        m_curHitBone = ArgumentIsTwo(command) ? m_secondHitBone : m_firstHitBone;
        // A bone that was not found is negative, and then no swing starts.
        if (m_curHitBone >= 0) m_meleeAttack.Start(1.0f, GetBoneTransform(m_curHitBone));
        break;
    case kCmdAttackStop:
        // The result is taken before the swing is closed. StateAttack reads the miss and ends
        // early on it; without an enemy the flag keeps its value.
        if (BaseEntity* enemy = GetEnemy()) m_meleeAttackMiss = !m_meleeAttack.WasHit(enemy);
        EndSwing();
        break;
    default: break;
    }
}

void Explorer::MoveByVelocity(const Vec3& velocity, float dt) { MoveCharacter(velocity * dt, dt); }

void Explorer::PostThink() {
    // While a swing is open, the hit box is moved along with its bone here.
    if (m_curHitBone < 0) return;
    m_meleeAttack.Update(GetBoneTransform(m_curHitBone), GameClock::delta, DamageType::kSword, nullptr, 1.0f, this);
}

void Explorer::SelectActivity() {
    const float dt = GameClock::delta;
    // Without elapsed time nothing can turn, so the pose stays as it is.
    if (dt == 0.0f) return;
    const float yaw = OwnYaw(*this);
    Vec3 look = HeadingDirection(yaw);
    // An enemy more than 100 degrees to the side is not followed with the head; the explorer then
    // looks straight ahead.
    if (GetEnemy() && std::fabs(m_yawToEnemy) < 100.0f) {
        const Vec3 toward = FlatUnit(m_enemyLastKnownPos - GetPos());
        if (toward.LengthSq() > 0.0f) look = toward;
    }
    Vec3 target;
    float w = 0.0f;
    m_headAimTargets.Evaluate(GetEyePosition(), target, w);
    if (w > 0.0f) {
        // The weight decides how far the head targets replace the base direction: at 0.8 a fifth
        // of it remains. Opposite directions can cancel out, and then the base direction is kept.
        Vec3 blend = look * (1.0f - w) + target * w;
        if (blend.LengthSq() > 0.0f) look = blend * (1.0f / blend.Length());
    }
    const float step = 360.0f * dt;
    // Wrapping picks the short way round: a look heading of 170 with a body yaw of -170 differs by
    // 340, which becomes -20.
    const float head = Wrap180(Heading(look) - yaw);
    // The head turns at up to 360 degrees a second and stays within 90 of the body. The aim below
    // moves at the same rate but stops at 45, and goes back to 0 without an enemy.
    m_poseParameters[kPoseHeadYaw] = Clamp(Approach(m_poseParameters[kPoseHeadYaw], head, step), -90.0f, 90.0f);
    const float aim = GetEnemy() ? m_yawToEnemy : 0.0f;
    m_poseParameters[kPoseAimYaw] = Clamp(Approach(m_poseParameters[kPoseAimYaw], aim, step), -45.0f, 45.0f);
}

bool Explorer::ShouldGib(const DamageInfo& info, bool corpse) {
    if (corpse) {
        if (info.type & DamageType::kAlwaysGib) return true;
        if ((info.type & DamageType::kExplosion) && Percent(50)) return true;
        // Here the health has to be below minus half the maximum: with 100 that means under -50,
        // and even then only 30 times in 100. Of the damage flags, kNeverGib is not looked at for
        // a corpse.
        return GetHealth() < -0.5f * GetMaxHealth() && Percent(30);
    }
    // For a living explorer kNeverGib is tested first, so it beats kAlwaysGib when both are set.
    if (info.type & DamageType::kNeverGib) return false;
    if (info.type & DamageType::kAlwaysGib) return true;
    return Percent(5);
}

TagPoint* Explorer::ExploreTarget() const { return TagPoint::Cast(GetEntityByHandle(m_exploreTarget)); }

void Explorer::ReleaseExploreTarget() {
    if (TagPoint* point = ExploreTarget()) {
        // The lock is lifted only if it is still this explorer's own, as another may have taken
        // the point since. The handle is cleared in either case.
        if (point->m_locker == GetHandle()) TagPoint::SetLocker(nullptr, point);
    }
    m_exploreTarget = kNoEntity;
}

bool Explorer::SetState(int stateId, bool force) {
    // The cleanup follows only an accepted change. A refused one leaves the present state running,
    // and that state still needs its point, its beam and its swing.
    if (!BaseMonster::SetState(stateId, force)) return false;
    ReleaseExploreTarget();
    m_scanning = false;
    EndSwing();
    return true;
}

int Explorer::SelectIdleState() {
    // A patrol takes precedence over the ambush, and exploring is what remains when neither is
    // set.
    if (m_patrolTarget != kNoEntity) return MonsterState::kScriptPatrol;
    if (m_ambush) return MonsterState::kIdle;
    return 65;
}

// An explorer isolated by the swarm loses the bit of value 4 from its hearing mask.
int Explorer::GetHearingMask() { return SwarmIsolated(*this) ? 1 : 5; }

float Explorer::GetRotationSpeed() {
    const int a = GetCurrentActivity();
    return a == kActWalk || a == kActSpecAttack ? 180.0f : 270.0f;
}

// Decides which attacks are possible now; SelectCombatState and the states read the two flags.
// Both attacks need the enemy in the sector and a height gap smaller than the hull's height.
void Explorer::UpdateAttackFlags() {
    const float gap = HeightGap(*this);
    const bool level = gap < HullHeight(*this);
    BaseEntity* enemy = GetEnemy();
    bool flash = false;
    // Only the local player's character can be flashed. IsSeenByPlayer is called last because it
    // runs two traces, and it is skipped when a cheaper test has already failed.
    if (enemy && enemy == LocalPlayerCharacter() && Now() >= s_flashCooldown && EnemyInSector(*this) &&
        m_distToEnemy2d >= m_minFlashDist && m_distToEnemy2d <= m_maxFlashDist && !IsSquadSlotTaken(kSlotFlash) &&
        level)
        flash = IsSeenByPlayer();
    SetFlagC(*this, MonsterFlagC::kCanRangeAttack, flash);
    SetFlagC(*this, MonsterFlagC::kInAttackReach,
             enemy && m_distToEnemy2d < m_distToAttack && EnemyInSector(*this) && level);
}

// Picks the next state in order of urgency: danger, then an ambush or a fatality, then the case
// without an enemy, then panic, and last the ordinary attacks and movement.
int Explorer::SelectCombatState() {
    if (HeardDanger(*this) && m_bestSound.kind == StimulusKind::kDanger) return MonsterState::kTakeCoverFromBestSound;
    if (EnemyInFatality(*this) || m_ambush) return MonsterState::kCombat;
    if (!GetEnemy()) {
        if (RangedHit(*this)) return MonsterState::kTakeCoverFromDamage;
        if (HeardNoiseFlag(*this)) return MonsterState::kFaceBestSound;
        return m_targetMemory.Count() > 0 ? MonsterState::kCombat : MonsterState::kIdle;
    }
    if (IsPanicking() && !SwarmIsolated(*this)) {
        if (RangedHit(*this)) {
            // The flag is cleared so that one ranged hit causes one flight; at the next choice an
            // attack can come up again.
            m_flagsB = static_cast<uint8_t>(m_flagsB & ~MonsterFlagB::kRangedHit);
            return MonsterState::kFlee;
        }
        // The slot is asked for only when the flash is possible, because the call occupies it. If
        // another holds the slot, the choice goes on to the next option.
        if (CanRangeAttack(*this) && OccupySquadSlot(kSlotFlash)) return 25;
        if (InAttackReach(*this) && OccupySquadSlotRange(kSlotMeleeFirst, kSlotMeleeLast))
            return MonsterState::kMeleeAttack;
        // A panicking explorer calms down when the enemy has not noticed it and is far enough
        // away. Otherwise it flees, also when its attack found no free slot.
        if (!EnemyNoticed(*this) && m_distToEnemy >= m_distToFlee)
            return m_targetMemory.Count() > 0 ? MonsterState::kCombat : MonsterState::kIdle;
        return MonsterState::kFlee;
    }
    if (CanRangeAttack(*this) && OccupySquadSlot(kSlotFlash)) return 25;
    if (InAttackReach(*this) && OccupySquadSlotRange(kSlotMeleeFirst, kSlotMeleeLast))
        return MonsterState::kMeleeAttack;
    // The enemy may also be near but out of the sector or at another height; then it is faced if
    // more than 45 degrees to the side, and otherwise the hub is kept.
    if (m_distToEnemy2d > m_distToAttack) return MonsterState::kApproaching;
    if (std::fabs(m_yawToEnemy) > 45.0f) return MonsterState::kFaceEnemy;
    return MonsterState::kCombat;
}

// --- States.

int Explorer::StateFlee(int& stage) {
    // An enemy in reach ends the flight only outside a panic, but a chance to flash ends it in
    // both cases.
    if (!GetEnemy() || HeardDanger(*this) || CanRangeAttack(*this) || (InAttackReach(*this) && !IsPanicking()))
        return ReturnToCombat(*this);
    const Vec3 away = FlatUnit(GetPos() - m_enemyLastKnownPos);
    switch (stage) {
    // The flight lasts 3 to 5 seconds in all. Later legs come back in at stage 1, so the timer is
    // not set again.
    case 0: m_stateTimer = Now() + 3.0f + Rand01() * 2.0f; [[fallthrough]];
    case 1:
        // A wander move away from the enemy is tried first. If none can be started, it heads 5
        // units straight away, and stage 3 watches for that move to fail.
        if (StartWanderMove(m_distToFlee, away)) return StageResult::kContinueAt + 4;
        GoTo(*this, GetPos() + away * 5.0f);
        return StageResult::kContinueAt + 3;
    case 3:
        // With the straight move failed too it is cornered, so it stops and turns to the enemy in
        // stage 5.
        if (MoveFailed(*this)) {
            StandStill(*this);
            return StageResult::kContinueAt + 5;
        }
        [[fallthrough]];
    case 4:
        if (Now() >= m_stateTimer) return ReturnToCombat(*this);
        // A leg that ends before the time is up leads to another one, with the body set to face
        // the enemy meanwhile.
        if (GoalReached(*this) || MoveFailed(*this)) {
            if (BaseEntity* enemy = GetEnemy()) m_facingTargets.AddEntity(enemy, 1.0f, 0.0f);
            return StageResult::kContinueAt + 1;
        }
        return StageResult::kWait;
    case 5:
        if (std::fabs(m_yawToEnemy) < 5.0f) return ReturnToCombat(*this);
        TurnToward(*this, m_yawToEnemy);
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int Explorer::StateTakeCoverFromDamage(int& stage) {
    if (EnemyNoticed(*this) || NewEnemy(*this) || InAttackReach(*this) || CanRangeAttack(*this) ||
        HeardDanger(*this)) {
        m_flagsB = static_cast<uint8_t>(m_flagsB & ~MonsterFlagB::kTookDamage);
        return ReturnToCombat(*this);
    }
    switch (stage) {
    case 0: {
        // The cover search is put off until a frame that LightFrame does not claim.
        if (LightFrame(*this)) return StageResult::kWait;
        const Vec3 at = GetPos();
        const CoverSpot spot = FindCoverNode(MakeCoverSearcher(*this), at, at, 0.0f, 16.0f);
        // The wander move is tried if no cover was found or the way there could not be started.
        // Both go on in stage 2, so the end of a wander also leads to waiting in cover.
        if ((spot.found && GoTo(*this, spot.point, 0, spot.node)) || StartWanderMove(3.0f, RandomDirection()))
            return StageResult::kContinueAt + 2;
        return SwitchAndStop(*this, MonsterState::kCombat);
    }
    case 2:
        if (GoalReached(*this)) return Leave(*this, MonsterState::kWaitInCover);
        if (MoveFailed(*this)) return ReturnToCombat(*this);
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int Explorer::StateAttack(int& stage) {
    if (HeardDanger(*this)) {
        // An attack cut short here may not reach its stop command, so the swing is closed by hand.
        EndSwing();
        return ReturnToCombat(*this);
    }
    switch (stage) {
    case 0:
        StandStill(*this);
        // Cleared before the animation starts, otherwise a miss from the last attack would end
        // this one at once.
        m_meleeAttackMiss = false;
        PlayOnce(*this, kActStandAttack);
        return StageResult::kContinueAt + 1;
    case 1:
        // The animation is cut short once the swing has closed without hitting the enemy, or when
        // the enemy enters a fatality.
        if (ActivityRunning(*this) && !m_meleeAttackMiss && !EnemyInFatality(*this)) return StageResult::kWait;
        EndSwing();
        return ReturnToCombat(*this);
    default: return StageResult::kFailed;
    }
}

int Explorer::StateFlashAttack(int& stage) {
    if (HeardDanger(*this)) return ReturnToCombat(*this);
    switch (stage) {
    case 0:
        StandStill(*this);
        PlayOnce(*this, kActSpecAttack);
        return StageResult::kContinueAt + 1;
    case 1: {
        if (!ActivityRunning(*this)) return ReturnToCombat(*this);
        // Head and body keep turning to the enemy's last known position while the animation runs;
        // the flash itself comes from its frame command.
        m_headAimTargets.AddPoint(nullptr, m_enemyLastKnownPos, 1.0f);
        RotateToYaw(Heading(m_enemyLastKnownPos - GetPos()));
        return StageResult::kWait;
    }
    default: return StageResult::kFailed;
    }
}

int Explorer::StateExploration(int& stage) {
    if (GetEnemy() || HeardNoiseFlag(*this) || HeardDanger(*this) || RangedHit(*this)) {
        // The point is unlocked and the beam switched off before leaving, so that other explorers
        // can use the point.
        ReleaseExploreTarget();
        m_scanning = false;
        return ReturnToCombat(*this);
    }
    const bool light = LightFrame(*this);
    switch (stage) {
    case 0:
        StandStill(*this);
        UpdateActivity(kActIdle, true);
        m_stateTimer = Now() + 3.0f + Rand01() * 3.0f;
        return StageResult::kContinueAt + 6;
    case 6:
        if (Now() < m_stateTimer) return StageResult::kWait;
        // After a pause of 3 to 6 seconds it is an even chance whether it looks for an explore
        // point or just wanders.
        return StageResult::kContinueAt + ((plat::Random() & 1) ? 1 : 2);
    case 1: {
        if (light) {
            UpdateActivity(kActIdle, true);
            return StageResult::kWait;
        }
        TagPoint* found[TagPoint::kMaxExplorePoints];
        const int count = TagPoint::FindExplorePoints(GetPos(), m_distToAware, found);
        // Shuffles the points so that each order is equally likely and the first usable one is a
        // random choice. With three points, the second swaps with itself or the first, then the
        // third with one of the three.
        for (int i = 1; i < count; ++i) {
            const int j = plat::Random() % (i + 1);
            TagPoint* t = found[i];
            found[i] = found[j];
            found[j] = t;
        }
        TagPoint* pick = nullptr;
        for (int i = 0; i < count && !pick; ++i) {
            TagPoint* p = found[i];
            if (m_failedTargets.Contains(p, p->GetPos())) continue;
            // A lock counts only while another entity that still exists holds it; one left by a
            // vanished entity is ignored.
            if (p->m_locker != kNoEntity && p->m_locker != GetHandle() && GetEntityByHandle(p->m_locker)) continue;
            pick = p;
        }
        if (!pick) return StageResult::kContinueAt + 2;
        // Locked before the walk begins, so that no other explorer sets out for the same point.
        TagPoint::SetLocker(this, pick);
        m_exploreTarget = pick->GetHandle();
        MoveOrder order;
        order.InitToPosition(pick->GetPos());
        order.activity = kActWalk;
        // It arrives where it starts to face the scanned spot, so that the
        // turn does not walk it round the point.
        order.distance1 = kExploreArrival;
        StartMoveOrder(order, 1);
        return StageResult::kContinueAt + 4;
    }
    case 2:
        if (light) {
            UpdateActivity(kActIdle, true);
            return StageResult::kWait;
        }
        if (StartWanderMove(5.0f, RandomDirection())) {
            // The walk is set after the call, because the wander move itself takes no activity.
            m_goal.activity = kActWalk;
            return StageResult::kContinueAt + 4;
        }
        [[fallthrough]];
    case 3: {
        if (light) {
            UpdateActivity(kActIdle, true);
            return StageResult::kWait;
        }
        // With no wander move available it walks 5 units in a random direction, with the angle
        // between -pi and pi.
        const float a = Rand01() * 6.2831855f - 3.1415927f;
        GoTo(*this, GetPos() + Vec3{std::cos(a), 0.0f, std::sin(a)} * 5.0f, kActWalk);
        return StageResult::kContinueAt + 4;
    }
    case 4: {
        // Null for the wander moves, which share this stage; that decides below between a scan and
        // a plain pause.
        TagPoint* point = ExploreTarget();
        // Within the arrival distance of its point it has arrived, though
        // the route's end may lie closer: the turn to face the scanned spot
        // can keep it circling just outside the route's own end.
        bool arrived = GoalReached(*this);
        if (point && !arrived) {
            // Height is ignored here, so a point above or below the floor can still be reached.
            Vec3 d = m_goal.point - GetPos();
            d.y = 0.0f;
            arrived = d.Length() < kExploreArrival;
        }
        if (arrived) {
            StandStill(*this);
            if (point) {
                PlayOnce(*this, kActExploration);
                return StageResult::kContinueAt + 5;
            }
            UpdateActivity(kActIdle, true);
            m_stateTimer = Now() + 3.0f + Rand01() * 3.0f;
            return StageResult::kContinueAt + 6;
        }
        if (MoveFailed(*this)) {
            StandStill(*this);
            // A failed wander tries another wander. A failed point is noted and unlocked, and
            // stage 1 then picks among the others.
            if (!point) return StageResult::kContinueAt + 2;
            m_failedTargets.Add(point->GetPos(), point);
            ReleaseExploreTarget();
            return StageResult::kContinueAt + 1;
        }
        if (point) {
            const Vec3 goal = m_goal.point;
            // The spot to scan lies 10 units from the point in the direction the point faces.
            const Vec3 look = goal + point->GetDirection() * 10.0f;
            Vec3 d = goal - GetPos();
            d.y = 0.0f;
            const float dist = d.Length();
            // The turn begins at 1.5 units, before the arrival at 1, so that the explorer already
            // faces the spot when it stops. The head gets a weight of 0.8 and so follows the spot
            // only in part.
            if (dist < 1.5f) {
                m_facingTargets.AddPoint(point, look, 1.0f);
                m_headAimTargets.AddPoint(point, look, 0.8f);
            }
        }
        return StageResult::kWait;
    }
    case 5:
        if (!IsActivityDone()) return StageResult::kWait;
        // The beam is switched off here as well, in case the animation ended without its stop
        // command. Then it wanders off before the next pause.
        m_scanning = false;
        ReleaseExploreTarget();
        return StageResult::kContinueAt + 2;
    default: return StageResult::kFailed;
    }
}

}  // namespace vk2::ai
