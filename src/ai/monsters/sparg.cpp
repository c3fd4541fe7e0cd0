// The sparg's class, descriptor, invisibility, blades and bolts, choices and
// states.
#include "ai/monsters/sparg.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "ai/cover_search.h"
#include "ai/disrupter_projectile.h"
#include "ai/monsters/light_kind_steps.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/class_desc.h"
#include "entity/entity_container.h"
#include "entity/entity_helpers.h"
#include "entity/save_game.h"
#include "entity/slash_tail_draw.h"

namespace vk2::ai {

using namespace light_kind;
using namespace monster_math;

// Drives a monster that fades, strikes with two blades and fires bolts, on top of BaseMonster.
// Think moves m_invisibleVal toward the goal that the states set through m_invisible, and
// ApplyInvisibility passes the result to the material. UpdateAttackFlags and SelectCombatState
// judge the enemy and choose a state, whose handler then steps through numbered stages of moving,
// playing an activity and waiting. Activities act through frame commands: HandleFrameCommand opens
// and closes blade swings, which PostThink advances while m_curHitBone is set, or fires a bolt
// toward the point SelectActivity computed. An accepted state change ends a swing in progress.
ClassInfo* Sparg::s_record = nullptr;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr uint32_t kTrailColour = 0x70101015u;
constexpr int kInvisibilityPin = rend::kPinUser2;
constexpr int kViolencePin = rend::kPinUser3;
constexpr uint32_t kPinInvisible = 2;
constexpr int kInvisibilityParam = 1;
// m_memory's top bit: the material shows its normal look (pin 13 at 0).
constexpr int32_t kVisibleMaterial = static_cast<int32_t>(0x80000000u);
// State ids bound to their handlers in the descriptor and used by the choices below. Both places
// must use the same constant, or a queued id would find no handler here.
constexpr int kStateHide = 69;
constexpr int kStateEstablishLOS = 41;
constexpr int kStateFire = 25;
constexpr int kStateTakeCover = 45;

class MeleeAttackSerializer : public MemberSerializer {
public:
    void Save(void* member, SaveGame& save) const override { static_cast<MeleeAttack*>(member)->Save(save); }
    void Load(void* member, SaveGame& save) const override { static_cast<MeleeAttack*>(member)->Load(save); }
    static const MeleeAttackSerializer& Instance() {
        static const MeleeAttackSerializer s;
        return s;
    }
};
// Loading a trail can fail, and the failure is passed on to the save through Refuse. The melee
// serializer above has no such result to check.
class SlashTailSerializer : public MemberSerializer {
public:
    void Save(void* member, SaveGame& save) const override { static_cast<SlashTail*>(member)->Save(save); }
    void Load(void* member, SaveGame& save) const override {
        if (!static_cast<SlashTail*>(member)->Load(save)) save.Refuse();
    }
    static const SlashTailSerializer& Instance() {
        static const SlashTailSerializer s;
        return s;
    }
};

// DescState takes no key, so the key is put on the finished entry before it goes into the table.
ClassDescEntry State(const char* key, const char* member, int id, int (Sparg::*handler)(int&)) {
    ClassDescEntry e = DescState(member, id, handler);
    e.key = key;
    return e;
}

// Picks the second blade or fire bone. Null text, text without a leading number and numbers other
// than 2 give false, so the first bone is the default.
bool ArgumentIsTwo(const rend::FrameCommand& command) { return command.text && std::atoi(command.text) == 2; }

// Matrices keep their translation in the fourth row, not the fourth column.
Vec3 Translation(const Matrix44& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }
// The bone's forward axis (-z).
Vec3 Forward(const Matrix44& m) {
    Vec3 f{-m.m[2][0], -m.m[2][1], -m.m[2][2]};
    const float l = f.Length();
    // A bone matrix with a zero axis falls back to plain -z, which avoids a division by zero.
    return l > 0.0f ? f * (1.0f / l) : Vec3{0.0f, 0.0f, -1.0f};
}

}  // namespace

// Corpses and living monsters follow different rules. For a corpse kAlwaysGib wins outright, then
// an explosion gets one roll and very low health another: an explosion on a corpse at -250 gibs in
// 50% + 50% * 30% = 65% of cases. For a living or just killed monster kNeverGib is tested first
// and so beats kAlwaysGib, and the health limit is -100 instead of -200.
bool HeavyKindShouldGib(const BaseEntity& monster, const DamageInfo& info, bool corpse) {
    if (corpse) {
        if (info.type & DamageType::kAlwaysGib) return true;
        if ((info.type & DamageType::kExplosion) && Percent(50)) return true;
        return monster.GetHealth() < -200.0f && Percent(30);
    }
    if (info.type & DamageType::kNeverGib) return false;
    if (info.type & DamageType::kAlwaysGib) return true;
    return monster.GetHealth() < -100.0f && Percent(30);
}

// Entry for a member that is saved but has no key of its own. The property is named after the
// member, so renaming the member also renames the property. Sparg is not a standard-layout type,
// hence the silenced offsetof warning around the table.
#define P(member, type) DescProperty(#member, offsetof(Sparg, member), type, kSaveOnly, nullptr)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Both tables are function statics, built on the first call and kept at a fixed address, so other
// descriptors can hold pointers to them. The entry count comes from the array size and follows
// added rows by itself. m_startInvisible is the one property with kLevel and a separate key,
// spawn_invisible, which Spawn also looks up in the def table.
const ClassDesc& Sparg::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescAction("ActionInvisibleAndRemove", "InvisibleAndRemove",
                   static_cast<ActionHandler>(&Sparg::ActionInvisibleAndRemove), PROP_STRING),
        State("STATE_APPROACHING", "StateApproaching", MonsterState::kApproaching, &Sparg::StateApproaching),
        State("STATE_MELEE_ATTACK", "StateAttack", MonsterState::kMeleeAttack, &Sparg::StateAttack),
        State("STATE_HIDE", "StateHide", kStateHide, &Sparg::StateHide),
        State("STATE_ESTABLISH_LINE_OF_FIRE", "StateEstablishLOS", kStateEstablishLOS, &Sparg::StateEstablishLOS),
        State("STATE_RANGE_ATTACK", "StateFire", kStateFire, &Sparg::StateFire),
        State("STATE_THREAT", "StateThreat", MonsterState::kThreat, &Sparg::StateThreat),
        State("STATE_TAKE_COVER", "StateTakeCover", kStateTakeCover, &Sparg::StateTakeCover),
        State("STATE_WAIT_IN_COVER", "StateWaitInCover", MonsterState::kWaitInCover, &Sparg::StateWaitInCover),
        DescProperty("m_startInvisible", offsetof(Sparg, m_startInvisible), PROP_BOOL, kLevel, "spawn_invisible"),
        P(m_firstHitBone, PROP_INT),
        P(m_secondHitBone, PROP_INT),
        P(m_firstFireBone, PROP_INT),
        P(m_secondFireBone, PROP_INT),
        P(m_curHitBone, PROP_INT),
        P(m_hitInCombo, PROP_INT),
        DescProperty("m_meleeAttack", offsetof(Sparg, m_meleeAttack), PROP_SERIALIZED, kSaveOnly, nullptr,
                     &MeleeAttackSerializer::Instance()),
        DescProperty("m_slashTail", offsetof(Sparg, m_slashTail), PROP_SERIALIZED, kSaveOnly, nullptr,
                     &SlashTailSerializer::Instance()),
        P(m_meleeAttackMiss, PROP_BOOL),
        P(m_invisibleAndRemove, PROP_BOOL),
        P(m_invisible, PROP_BOOL),
        P(m_invisibleVal, PROP_FLOAT),
        P(m_curAimingPoint, PROP_VECTOR),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Sparg",
                                &BaseMonster::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop
#undef P

// Gives null for a null entity, for another class and also for as long as s_record has not been
// set.
Sparg* Sparg::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Sparg*>(entity) : nullptr;
}

Sparg::Sparg() {
    if (s_record) SetClassInfo(s_record);
    m_meleeAttack.owner = this;
    m_slashTail.Setup(nullptr, nullptr, kTrailColour, 0.3f);
    // The facing limit is kept twice, as an angle and as its cosine (about 0.924 for 22.5
    // degrees). Change both together, or tests on the angle and on the dot product will disagree.
    m_yawToFace = 22.5f;
    m_minDotProductToFace = std::cos(22.5f / kDegrees);
    m_hullType = 3;
    m_glowFadeoutOnDeath = true;
}

Sparg::~Sparg() {
    m_slashTail.ReleaseRenderData();
    EndSwing();
}

// Reads bones, damage and the blade box after the base class has spawned.
void Sparg::Spawn(const ScriptDict& defTable) {
    BaseMonster::Spawn(defTable);
    // Records that the material starts in its normal look, so that the first fade in
    // ApplyInvisibility sees a change and switches the pin.
    m_memory |= kVisibleMaterial;
    m_meleeAttack.damage = DefFloat(defTable, "damage", 30.0f);
    m_firstHitBone = DefBone(*this, defTable, "hit_bone", "RightBB");
    m_secondHitBone = DefBone(*this, defTable, "hit_bone2", "LeftBB");
    m_firstFireBone = DefBone(*this, defTable, "fire_bone", "Fire_01");
    m_secondFireBone = DefBone(*this, defTable, "fire_bone2", "Fire_02");
    // Forward runs along -z, so the default box reaches 1.0 ahead of the bone and 0.2 behind it.
    m_meleeAttack.SetBox({DefVec3(defTable, "hit_box_min", {-0.12f, -0.12f, -1.0f}),
                          DefVec3(defTable, "hit_box_max", {0.12f, 0.12f, 0.2f})});
    // Seeded with the present value and stored only when GetBool succeeds, so a def table without
    // the key leaves the member as it was.
    bool invisible = m_startInvisible;
    if (defTable.GetBool("spawn_invisible", invisible)) m_startInvisible = invisible;
}

bool Sparg::Precache() {
    const bool ok = BaseMonster::Precache();
    // Uses the same key and default as FireBolt, so the projectile prepared here is the one that
    // gets fired. The result of the base class is returned whatever happens here.
    if (const ScriptDict* t = DefTable(*this)) PrecacheDef(t->GetStringDefault("ammo_def", "PlasmaProjectileSparg"));
    return ok;
}

bool Sparg::PostSpawn() {
    if (!BaseMonster::PostSpawn()) return false;
    // A saved game loads its own values over these.
    if (m_startInvisible) {
        m_invisible = true;
        m_invisibleVal = 1.0f;
        ApplyInvisibility();
    }
    return true;
}

void Sparg::Think() {
    BaseMonster::Think();
    // The base think may have removed the monster, in which case the fade must not touch it.
    if (IsRemoved()) return;
    UpdateInvisibility(GameClock::delta);
}

// Moves the fade one step toward its goal. At 1.25 per second a full fade takes 0.8 seconds; a
// think of 0.1 seconds moves it by 0.125. A pending removal counts as a wish to be invisible,
// whatever m_invisible says.
void Sparg::UpdateInvisibility(float dt) {
    const float step = kFadeRate * dt;
    m_invisibleVal += (m_invisible || m_invisibleAndRemove) ? step : -step;
    m_invisibleVal = Clamp(m_invisibleVal, 0.0f, 1.0f);
    ApplyInvisibility();
    // The clamp yields exactly 1.0f at the top, which makes this equality test dependable. The
    // monster is removed only once it can no longer be seen.
    if (m_invisibleAndRemove && m_invisibleVal == 1.0f && !IsRemoved()) Remove();
}

// The kVisibleMaterial bit remembers which look is active, so the pin is written only when the
// look changes, while the parameter follows every step of the fade. At exactly 0 the normal look
// returns and the parameter is set to 1.
void Sparg::ApplyInvisibility() {
    // A NaN would pass through the clamp, since its comparisons are false, and would stay in the
    // sum for good. It is reset to fully visible.
    if (!std::isfinite(m_invisibleVal)) m_invisibleVal = 0.0f;
    if (m_invisibleVal != 0.0f) {
        if (m_memory & kVisibleMaterial) {
            SetRenderPin(*this, kInvisibilityPin, kPinInvisible);
            m_memory &= ~kVisibleMaterial;
        }
        SetMaterialParam(*this, kInvisibilityParam, m_invisibleVal);
    } else if (!(m_memory & kVisibleMaterial)) {
        SetRenderPin(*this, kInvisibilityPin, 0);
        m_memory |= kVisibleMaterial;
        SetMaterialParam(*this, kInvisibilityParam, 1.0f);
    }
}

// Only raises a flag; UpdateInvisibility does the fading and the removal in later thinks. From
// fully visible that takes 0.8 seconds. Until then the flag also blocks fatalities and the flicker
// from damage and bumps.
void Sparg::ActionInvisibleAndRemove(const ActionArgs& args) {
    (void)args;
    m_invisibleAndRemove = true;
}

void Sparg::PrepareRender() {
    BaseMonster::PrepareRender();
    if (IsRemoved() || !IsRenderedThisFrame(0xffffu)) return;
    // Built anew for each rendered frame from the current time, whether or not a swing is running,
    // so the trail can outlast its swing for as long as vertices come back.
    std::vector<SlashTailVertex> vertices;
    m_slashTail.BuildVertices(Now(), vertices);
    if (!vertices.empty()) DrawSlashTail(m_slashTail, vertices.data(), static_cast<int>(vertices.size()));
}

void Sparg::TakeDamage(const DamageInfo& info) {
    BaseMonster::TakeDamage(info);
    if (IsDead() || info.amount <= 0.0f || m_invisibleAndRemove) return;
    // A hit makes a hidden monster flicker into view. The minimum never makes a visible one
    // fainter. If m_invisible stays set, the way back from 0.7 to 1 takes 0.3 / 1.25 = 0.24
    // seconds, and during that time IsIgnoredAsTarget is false.
    m_invisibleVal = std::min(m_invisibleVal, 0.7f);
    ApplyInvisibility();
}

void Sparg::Killed(const DamageInfo& info) {
    BaseMonster::Killed(info);
    // With both wishes cleared, any further fade steps lead back to visible, so the body does not
    // stay hidden.
    m_invisible = false;
    m_startInvisible = false;
}

void Sparg::OnBumpEntity(BaseEntity* entity, const Vec3& velocity) {
    BaseMonster::OnBumpEntity(entity, velocity);
    if (IsDead() || !entity || m_invisibleAndRemove || BaseEntity::IsFriend(this, entity)) return;
    m_invisibleVal = std::min(m_invisibleVal, 0.85f);
    ApplyInvisibility();
}

void Sparg::SetPinFlag(int level) {
    BaseMonster::SetPinFlag(level);
    // Levels 0 and 1 clear the pin; 2 and above set it.
    SetRenderPin(*this, kViolencePin, level < 2 ? 0u : 1u);
}

// Needs a weakened monster, an attacker in front of it and nearly level ground. The cvar waives
// only the health limit; the angle and height tests still apply.
bool Sparg::CanDoFatality(BaseEntity* attacker) {
    if (IsDead() || m_invisibleAndRemove || !attacker) return false;
    const ScriptDict* t = DefTable(*this);
    const float fraction = t ? DefFloat(*t, "fatality_health_percent", 0.5f) : 0.5f;
    if (!cvars::dbg_alwaysFatality.GetBool() && GetHealth() > fraction * GetMaxHealth()) return false;
    // The wrap keeps the difference right across the 360 degree seam: a heading of 10 against a
    // yaw of 350 gives -340, which becomes 20 and passes.
    if (std::fabs(Wrap180(Heading(attacker->GetPos() - GetPos()) - OwnYaw(*this))) > 35.0f) return false;
    return std::fabs(attacker->GetPos().y - GetPos().y) <= 0.2f;
}

int Sparg::GetFatalityActivity() { return kActSpargFatality; }

void Sparg::OnFatalityStart(BaseEntity* player) {
    (void)player;
    // Goes through the override of SetState, so a blade caught in mid swing is stopped before the
    // fatality activity starts.
    SetState(MonsterState::kConvulsion, true);
    PlayOnce(*this, kActSpargFatality);
    m_flagsA |= MonsterFlagA::kInFatality;
    m_invisible = false;
    m_startInvisible = false;
}

// Calls Killed directly with damage equal to the remaining health, and kNeverGib keeps the body
// whole. kInFatality is cleared last, so Killed and the handlers of the harvested event still see
// the fatality as running.
void Sparg::OnFatalityEnd(BaseEntity* player) {
    DamageInfo info;
    info.Init(player, player, GetHealth(), DamageType::kGeneric | DamageType::kNeverGib);
    Killed(info);
    m_harvestedEvent.Fire(Variant{}, player, this);
    m_flagsA = static_cast<uint8_t>(m_flagsA & ~MonsterFlagA::kInFatality);
}

void Sparg::MoveByVelocity(const Vec3& velocity, float dt) { MoveCharacter(velocity * dt, dt); }

// m_curHitBone at -1 is what stops PostThink from advancing the blow. The slash trail is left
// alone here; the stop command ends it separately.
void Sparg::EndSwing() {
    m_curHitBone = -1;
    m_meleeAttack.timeLeft = 0.0f;
}

// Spawns the ammunition from the def table at a fire bone. A missing bone, container or def table
// means no shot.
void Sparg::FireBolt(bool second) {
    const int bone = second ? m_secondFireBone : m_firstFireBone;
    EntityContainer* container = GetEntityContainer();
    const ScriptDict* t = DefTable(*this);
    if (bone < 0 || !container || !t) return;
    BaseEntity* spawned = container->SpawnEntityByDefName(t->GetStringDefault("ammo_def", "PlasmaProjectileSparg"),
                                                          nullptr);
    DisrupterProjectile* bolt = DisrupterProjectile::Cast(spawned);
    if (!bolt) {
        // The def may name an entity of another class; it is removed so that it does not stay
        // behind in the level.
        if (spawned) spawned->Remove();
        return;
    }
    bolt->SetOwner(this);
    const Matrix44 at = GetBoneTransform(bone);
    const Vec3 origin = Translation(at);
    const Vec3 toward = m_curAimingPoint - origin;
    const float l = toward.Length();
    // A zero vector means that SelectActivity had no enemy to aim at.
    const bool aimed = !(m_curAimingPoint == Vec3{}) && l > 0.0f;
    // The bolt is steered at the target only within 30 degrees of the bone's forward axis. Outside
    // that cone it leaves along the bone, so a shot does not go sideways out of the arm.
    if (aimed && Dot(toward * (1.0f / l), Forward(at)) >= std::cos(30.0f / kDegrees))
        bolt->SetPositionDirection(toward * (1.0f / l), origin);
    else
        bolt->SetTransform(at);
}

void Sparg::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    BaseMonster::HandleFrameCommand(command, offset);
    switch (command.command) {
    case kCmdAttack2: FireBolt(ArgumentIsTwo(command)); break;
    case kCmdAttackStart:
        m_curHitBone = ArgumentIsTwo(command) ? m_secondHitBone : m_firstHitBone;
        // A start command whose bone was not found falls through and is handled as a stop, so no
        // swing is left half open.
        if (m_curHitBone >= 0) {
            m_meleeAttack.Start(1.0f, GetBoneTransform(m_curHitBone));
            m_slashTail.Start(Now());
            // Counts swings begun, not hits landed; StateAttack uses it to know that at least one
            // blow has been thrown.
            ++m_hitInCombo;
            break;
        }
        [[fallthrough]];
    case kCmdAttackStop: {
        BaseEntity* enemy = GetEnemy();
        // The hit record is read before EndSwing closes the blow. A miss, or having no enemy,
        // makes StateAttack drop the rest of the combo.
        m_meleeAttackMiss = !enemy || !m_meleeAttack.WasHit(enemy);
        EndSwing();
        m_slashTail.Stop();
        break;
    }
    default: break;
    }
}

void Sparg::PostThink() {
    const float dt = GameClock::delta;
    // Nothing moves without a swing or without elapsed time; the blade and the trail both work
    // from dt.
    if (m_curHitBone < 0 || dt == 0.0f) return;
    const Matrix44 at = GetBoneTransform(m_curHitBone);
    m_meleeAttack.Update(at, dt, DamageType::kSword, nullptr, 1.0f, this);
    const Vec3 base = Translation(at);
    // The trail spans one unit, from the bone out along its forward axis.
    m_slashTail.Update(base + Forward(at), base, Now(), dt);
}

// Works out the aiming point and the two aiming pose angles. The point is the last known position
// raised by the enemy's centre offset, so an unseen enemy is aimed at where it was last noticed.
void Sparg::SelectActivity() {
    BaseEntity* enemy = GetEnemy();
    if (!enemy) {
        m_curAimingPoint = Vec3{};
        return;
    }
    m_curAimingPoint = m_enemyLastKnownPos + (enemy->GetCenter() - enemy->GetPos());
    Vec3 d = m_curAimingPoint - GetPos();
    const float l = d.Length();
    if (l <= 0.0f) return;
    // Turning by the negative yaw brings the direction into the monster's own frame, so the angles
    // are relative to the body. A unit direction with y of 0.5 gives a pitch of 30 degrees. The
    // clamp keeps rounding from pushing asin outside its range.
    d = TurnAboutY(d * (1.0f / l), -OwnYaw(*this));
    m_poseParameters[kPoseAimPitch] = std::asin(Clamp(d.y, -1.0f, 1.0f)) * kDegrees;
    m_poseParameters[kPoseAimYaw] = Heading(d);
}

bool Sparg::ShouldGib(const DamageInfo& info, bool corpse) { return HeavyKindShouldGib(*this, info, corpse); }

// A refused change leaves the present swing running; an accepted one closes it, because the stop
// command of an interrupted activity may not arrive.
bool Sparg::SetState(int stateId, bool force) {
    if (!BaseMonster::SetState(stateId, force)) return false;
    EndSwing();
    return true;
}

float Sparg::GetRotationSpeed() { return GetCurrentActivity() == kActWalk ? 180.0f : 360.0f; }

// Rewrites both flags from scratch, and both are false without an enemy. Firing needs the enemy
// seen and within 45 degrees to either side. Striking needs it near, within 30 degrees and less
// than one hull height above or below.
void Sparg::UpdateAttackFlags() {
    const bool enemy = GetEnemy() != nullptr;
    SetFlagC(*this, MonsterFlagC::kCanRangeAttack, enemy && std::fabs(m_yawToEnemy) < 45.0f && EnemySeen(*this));
    SetFlagC(*this, MonsterFlagC::kInAttackReach,
             enemy && m_distToEnemy2d < m_distToAttack && EnemyInSector(*this) && std::fabs(m_yawToEnemy) < 30.0f &&
                 HeightGap(*this) < HullHeight(*this));
}

// Tests run from most to least pressing: a fatality or ambush, an enemy in reach, retreat,
// pursuit, and only without an enemy a noise or the memory of targets.
int Sparg::SelectCombatState() {
    if (EnemyInFatality(*this) || m_ambush) return MonsterState::kCombat;
    if (BaseEntity* enemy = GetEnemy()) {
        if (InAttackReach(*this)) return MonsterState::kMeleeAttack;
        if (EnemyNoticed(*this)) {
            const float max = GetMaxHealth();
            const float fraction = max > 0.0f ? GetHealth() / max : 1.0f;
            // The lower the health, the likelier a retreat. At half health the roll must exceed
            // 0.8, about one time in five; from 70% upward it cannot succeed.
            if (Rand01() - 0.3f > fraction) return kStateHide;
        }
        // StateApproaching records positions it failed to reach. For those, a firing position is
        // sought instead of trying the same path again.
        return m_failedTargets.Contains(enemy, m_enemyLastKnownPos) ? kStateEstablishLOS : MonsterState::kApproaching;
    }
    if (HeardNoiseFlag(*this)) {
        // In a squad the member nearest the noise goes; a lone monster goes unless it was placed
        // invisible. The slot is asked for only after that test, so a member that stays behind
        // does not take it.
        const bool nearest = GetSquad() ? IsNearestSquadMember(StimulusList::GetPosition(m_bestSound), true)
                                        : !m_startInvisible;
        if (nearest && OccupySquadSlot(kSlotInvestigate)) {
            if (!m_startInvisible) m_invisible = false;
            return MonsterState::kInvestigateSound;
        }
        m_invisible = true;
        return MonsterState::kFaceBestSound;
    }
    if (!m_startInvisible) m_invisible = false;
    return m_targetMemory.Count() > 0 ? MonsterState::kCombat : MonsterState::kIdle;
}

// --- States.

int Sparg::StateApproaching(int& stage) {
    BaseEntity* enemy = GetEnemy();
    if (!enemy || NewEnemy(*this) || InAttackReach(*this)) return ReturnToCombat(*this);
    switch (stage) {
    case 0:
        if (m_distToEnemy2d < m_distToAttack) {
            StandStill(*this);
            TurnToward(*this, m_yawToEnemy);
            return StageResult::kContinueAt + 1;
        }
        Pursue(*this);
        return StageResult::kContinueAt + 2;
    case 1:
        if (m_distToEnemy2d > m_distToAttack) {
            Pursue(*this);
            return StageResult::kContinueAt + 2;
        }
        if (EnemySeen(*this)) {
            TurnToward(*this, m_yawToEnemy);
            return StageResult::kWait;
        }
        // The enemy is near but unseen, so its position is marked as investigated before a new
        // choice is made. The same happens when a pursuit arrives without seeing it.
        m_targetMemory.SetInvestigated(enemy);
        return ReturnToCombat(*this);
    case 2:
        if (GoalReached(*this) && !EnemySeen(*this)) {
            m_targetMemory.SetInvestigated(enemy);
            return ReturnToCombat(*this);
        }
        if (MoveFailed(*this)) {
            m_failedTargets.Add(m_enemyLastKnownPos, enemy);
            return ReturnToCombat(*this);
        }
        // Only a long way is covered invisibly; with 4 units or less to go a visible monster stays
        // visible.
        if (!m_invisible && m_route.DistanceToGoal(GetPos()) > 4.0f) m_invisible = true;
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int Sparg::StateAttack(int& stage) {
    switch (stage) {
    case 0:
        StandStill(*this);
        // An attack reveals the monster and also drops its placement wish, so from then on
        // SelectCombatState may make it visible once the enemy is gone.
        m_invisible = m_startInvisible = m_meleeAttackMiss = false;
        m_hitInCombo = 0;
        // Closer than 1.0 it is always the standing attack; farther out either activity is equally
        // likely.
        PlayOnce(*this, (m_distToEnemy2d < 1.0f || Chance(0.5f)) ? kActStandAttack : kActAttack);
        return StageResult::kContinueAt + 1;
    case 1: {
        BaseEntity* enemy = GetEnemy();
        bool healthier = false;
        if (enemy) {
            const float own = GetMaxHealth() > 0.0f ? GetHealth() / GetMaxHealth() : 0.0f;
            const float their = enemy->GetMaxHealth() > 0.0f ? enemy->GetHealth() / enemy->GetMaxHealth() : 0.0f;
            healthier = own > their;
        }
        const bool swung = m_hitInCombo > 0;
        // A new enemy breaks the combo only after a first swing. Damage does so only when the
        // monster has no larger share of its health left than the enemy, and only between swings,
        // so a running blow is not cut off.
        const bool breakOff =
            (NewEnemy(*this) && swung) || (!healthier && TookDamage(*this) && swung && m_curHitBone < 0);
        if (ActivityRunning(*this) && !m_meleeAttackMiss && !breakOff) return StageResult::kWait;
        return Leave(*this, Chance(0.33f) ? kStateHide : kStateEstablishLOS);
    }
    default: return StageResult::kFailed;
    }
}

int Sparg::StateEstablishLOS(int& stage) {
    BaseEntity* enemy = GetEnemy();
    if (!enemy || NewEnemy(*this)) return ReturnToCombat(*this);
    switch (stage) {
    case 0: {
        if (Chance(0.5f)) m_invisible = true;
        const CoverSpot spot =
            FindFirePositionNode(MakeCoverSearcher(*this), enemy, m_enemyLastKnownPos, 8.0f, m_distToAware);
        // With no usable firing position it tries cover, and StateTakeCover in turn falls back to
        // kCombat.
        if (!spot.found || !GoTo(*this, spot.point, 0, spot.node)) return SwitchAndStop(*this, kStateTakeCover);
        return StageResult::kContinueAt + 1;
    }
    case 1:
        // A failed move is treated like an arrival: if the enemy can be shot from here, that is
        // good enough.
        if (GoalReached(*this) || MoveFailed(*this))
            return Leave(*this, CanRangeAttack(*this) ? kStateFire : MonsterState::kCombat);
        m_facingTargets.AddPoint(nullptr, m_enemyLastKnownPos, 0.8f);
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int Sparg::StateFire(int& stage) {
    if (!GetEnemy() || NewEnemy(*this) || EnemyInFatality(*this)) return ReturnToCombat(*this);
    switch (stage) {
    case 0:
        StandStill(*this);
        m_invisible = m_startInvisible = false;
        PlayOnce(*this, kActStandFire);
        return StageResult::kContinueAt + 1;
    case 1:
        if (!IsActivityDone()) return StageResult::kWait;
        // Two rolls in a row: about 66% hide. With the enemy in the sector the remaining 34% split
        // evenly, 17% to a threat and 17% to a new choice.
        if (Chance(0.66f)) return Leave(*this, kStateHide);
        if (EnemyInSector(*this) && Chance(0.5f)) return Leave(*this, MonsterState::kThreat);
        return ReturnToCombat(*this);
    default: return StageResult::kFailed;
    }
}

int Sparg::StateThreat(int& stage) {
    // Taunting is for an enemy in front and out of striking distance; this is tested at every
    // stage, so one that comes close cuts the taunt short.
    if (!GetEnemy() || NewEnemy(*this) || m_distToEnemy2d < m_distToAttack || !EnemyInSector(*this))
        return ReturnToCombat(*this);
    switch (stage) {
    case 0:
        StandStill(*this);
        m_invisible = m_startInvisible = false;
        PlayOnce(*this, kActThreat);
        return StageResult::kContinueAt + 1;
    case 1: return IsActivityDone() ? ReturnToCombat(*this) : StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

// Goes invisible before looking for cover, so the way there is hidden too. Arrival leads to
// StateWaitInCover, while a failed search or move leads back to combat.
int Sparg::StateTakeCover(int& stage) {
    BaseEntity* enemy = GetEnemy();
    if (!enemy || NewEnemy(*this)) return ReturnToCombat(*this);
    switch (stage) {
    case 0: {
        m_invisible = true;
        const CoverSpot spot =
            FindCoverNodeFromEntity(enemy, m_enemyLastKnownPos, MakeCoverSearcher(*this), 3.0f, 0.8f * m_distToAware);
        if (!spot.found || !GoTo(*this, spot.point, 0, spot.node)) return SwitchAndStop(*this, MonsterState::kCombat);
        return StageResult::kContinueAt + 1;
    }
    case 1:
        if (GoalReached(*this)) return Leave(*this, MonsterState::kWaitInCover);
        if (MoveFailed(*this)) return ReturnToCombat(*this);
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int Sparg::StateHide(int& stage) {
    if (!GetEnemy() || NewEnemy(*this)) return ReturnToCombat(*this);
    switch (stage) {
    case 0:
        m_invisible = true;
        // Hiding needs no cover spot, just a wander move of 10 in a random direction.
        if (!StartWanderMove(10.0f, RandomDirection())) return SwitchAndStop(*this, MonsterState::kCombat);
        return StageResult::kContinueAt + 1;
    case 1:
        if (GoalReached(*this)) return Leave(*this, MonsterState::kWaitInCover);
        if (MoveFailed(*this)) return ReturnToCombat(*this);
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int Sparg::StateWaitInCover(int& stage) {
    // Damage, a new enemy or a chance to attack ends the wait at once, before any stage runs.
    if (NewEnemy(*this) || TookDamage(*this) || InAttackReach(*this) || CanRangeAttack(*this))
        return ReturnToCombat(*this);
    switch (stage) {
    case 0:
        StandStill(*this);
        if (Chance(0.33f)) m_invisible = true;
        // Waits between 1 and 3 seconds.
        m_stateTimer = Now() + 1.0f + Rand01() * 2.0f;
        return StageResult::kContinueAt + 1;
    case 1:
        if (Now() >= m_stateTimer) return ReturnToCombat(*this);
        // Turns only beyond the 22.5 degrees set in the constructor, so small movements of the
        // enemy do not make it shuffle.
        if (std::fabs(m_yawToEnemy) > m_yawToFace) TurnToward(*this, m_yawToEnemy);
        else UpdateActivity(kActAggressiveIdle, true);
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

}  // namespace vk2::ai
