// The colossus's class, descriptor, spawn, save image, damage intake,
// frame commands, per-frame attacks, pose control and navigation step.
#include "ai/monsters/colossus.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "actors/player_character.h"
#include "actors/weapons/turret.h"
#include "ai/disrupter_projectile.h"
#include "ai/monster_math.h"
#include "ai/squad_link.h"
#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "core/kernel/logger.h"
#include "entity/entity_container.h"
#include "entity/entity_helpers.h"
#include "entity/save_game.h"
#include "entity/scene_physics_entity.h"
#include "entity/traces.h"
#include "level/breakable.h"
#include "physics/physics_object.h"
#include "platform/random.h"
#include "render/model/anim_names.h"
#include "script/script_dict.h"
#include "render/model/render_model.h"
#include "render/model/sequence.h"

namespace vk2::ai {

using namespace monster_math;

// Drives a giant monster whose blows come from hit boxes swept along its bones. Spawn fills the
// bones, boxes and tuning from the def table. Animation frame commands then open and close the arm
// swings and launch the bolt, while PostThink moves the open boxes and deals with whatever they
// touch. TakeDamage gathers blast damage into m_needPain, which lasts until the end of the next
// Update. SelectActivity writes the pose parameters and m_curAimingPoint, which FireProjectile
// reads. A bone index of -1 switches off the attack that hangs on it, and m_behavior decides
// whether the feet and the body strike.
ClassInfo* Colossus::s_record = nullptr;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr uint32_t kEventList = DescFlags::kSaved | DescFlags::kEvent;
// Upper limit of a swing in seconds. An arm swing normally ends earlier, by its stop command or a
// state change; a foot swing runs out and is started again.
constexpr float kSwingTime = 1.0f;
constexpr float kAimLimit = 45.0f;
// Degrees per second. At a frame of 0.02 s the aim moves at most 1.2 degrees, so going from centre
// to the 45 degree limit takes 0.75 s.
constexpr float kAimRate = 60.0f;
// Pose parameters the colossus drives.
constexpr int kPoseAimYaw = 4;
constexpr int kPoseAimPitch = 5;
constexpr int kPoseEnemyDistance = 8;
constexpr int kPoseReach = 9;
// First of a run of rend::kMaxLegs consecutive slots, one per leg, so no other parameter may be
// placed in that range.
constexpr int kPoseFirstLeg = 10;
// The trace group and mask of the leg rays (the world).
constexpr uint32_t kLegRayGroup = 3;
constexpr uint32_t kLegRayMask = 3;

// The cast turns a pointer to a T member into the handler type stored in the table. That is valid
// only while the handler is called on an object that really is a T.
template <typename T>
ClassDescEntry Action(const char* member, const char* key, void (T::*fn)(const ActionArgs&)) {
    return DescAction(member, key, static_cast<ActionHandler>(fn), PROP_STRING);
}
// The id ties the table row to the number passed to SetState, so a handler listed under another id
// would run for the wrong state. The key is set afterwards because DescState takes only the member
// name, the id and the handler.
ClassDescEntry State(const char* key, const char* member, int id, int (Colossus::*handler)(int&)) {
    ClassDescEntry e = DescState(member, id, handler);
    e.key = key;
    return e;
}

int Activity(const char* name) { return rend::GetActivityId(name); }
int Command(const char* name) { return rend::GetFrameCommandId(name); }

bool IsMonster(BaseEntity* e) { return BaseMonster::Cast(e) != nullptr; }
bool IsLocalPlayer(BaseEntity* e) { return e && e == PlayerCharacter::s_player; }
bool IsBreakable(BaseEntity* e) {
    return e && BreakableEntity::s_record && e->IsKindOf(*BreakableEntity::s_record);
}
// Counts scene physics as ground only when its body is static or kinematic, so a loose dynamic
// prop does not shake the view when an arm hits it.
bool IsGround(BaseEntity* e) {
    return e && e->IsKindOf(ScenePhysicsEntity::s_classInfo) && e->GetPhysicsObject() &&
           e->GetPhysicsObject()->IsStaticOrKinematic();
}
// Accepts null. Callers test this before Slay, which dereferences its victim and takes the
// victim's health as the damage amount.
bool IsLiving(BaseEntity* e) { return e && !e->HasFlag(EntityFlags::kDead) && e->GetHealth() > 0.0f; }

// Damage as big as the victim's health.
void Slay(BaseEntity* victim, BaseEntity* self, uint32_t type, const Vec3& direction) {
    DamageInfo info;
    info.InitWithDirection(direction, victim->GetCenter(), victim->GetHealth(), self, self, type);
    victim->TakeDamage(info);
}

// Drops the vertical part before normalizing. A vector with no horizontal part gives the zero
// vector instead of a division by zero.
Vec3 FlatUnit(Vec3 v) {
    v.y = 0.0f;
    const float l = v.Length();
    return l > 0.0f ? v * (1.0f / l) : Vec3{};
}

// Steps along the shorter way round the circle: from 170 towards -170 the wrapped difference is
// 20, so a maxStep of 5 gives 175. The result is not wrapped again; UpdateAim clamps it to the aim
// limit.
float MoveToward(float value, float target, float maxStep) {
    const float d = Wrap180(target - value);
    return value + std::clamp(d, -maxStep, maxStep);
}

// Picks the arm for a swing command. Missing text, or text that atoi does not read as 2, means the
// first arm.
bool ParameterIsTwo(const rend::FrameCommand& command) {
    return command.text && std::atoi(command.text) == 2;
}

// The class is looked up once, on the first call, and the result is kept. If no such class is
// found, nothing matches.
bool IsKamikadze(const BaseEntity* e) {
    static const ClassInfo* kamikadze = FindClassInfo("Kamikadze");
    return e && kamikadze && e->IsKindOf(*kamikadze);
}

}  // namespace

// The member's name is turned into the entry's name, so renaming a field also renames its entry in
// the descriptor.
#define P(member, type) DescProperty(#member, offsetof(Colossus, member), type, kSaveOnly, nullptr)
#define ACT(name) Action("Action" #name, #name, &Colossus::Action##name)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The table is built on the first call and shared from then on. The offsets refer to this class's
// own layout, and the last argument links to the base descriptor, so inherited entries are not
// repeated here.
const ClassDesc& Colossus::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_fatalHealthEvent", offsetof(Colossus, m_fatalHealthEvent), PROP_EVENT_LIST, kEventList,
                     "FatalHealth"),
        ACT(SetPursuitBehavior),
        ACT(SetPausePursuitBehavior),
        ACT(SetStandBehavior),
        ACT(SetFinalBattleBehavior),
        State("STATE_MELEE_ATTACK", "StateAttack", MonsterState::kMeleeAttack, &Colossus::StateAttack),
        State("STATE_MELEE_ATTACK2", "StateLowAttack", ColossusState::kLowAttack, &Colossus::StateLowAttack),
        State("STATE_RANGE_ATTACK", "StateFire", ColossusState::kFire, &Colossus::StateFire),
        State("STATE_THROW", "StateThrowAway", ColossusState::kThrowAway, &Colossus::StateThrowAway),
        State("STATE_APPROACHING", "StateApproaching", MonsterState::kApproaching, &Colossus::StateApproaching),
        State("STATE_THREAT", "StateThreat", MonsterState::kThreat, &Colossus::StateThreat),
        State("STATE_PAIN", "StatePain", MonsterState::kPain, &Colossus::StatePain),
        State("STATE_COMBAT_WAIT", "StateIdleWait", MonsterState::kCombatWait, &Colossus::StateIdleWait),
        State("STATE_FACE_ENEMY", "StateRotateToEnemy", MonsterState::kFaceEnemy, &Colossus::StateRotateToEnemy),
        State("STATE_STRAFE", "StateStrafe", ColossusState::kStrafe, &Colossus::StateStrafe),
        P(m_hitBone1, PROP_INT),
        P(m_hitBone2, PROP_INT),
        P(m_footBone1, PROP_INT),
        P(m_footBone2, PROP_INT),
        P(m_fireBone, PROP_INT),
        P(m_attackHeight, PROP_FLOAT),
        P(m_distToAttackNear, PROP_FLOAT),
        P(m_tooCloseDist, PROP_FLOAT),
        P(m_shakeRadius, PROP_FLOAT),
        P(m_shakeAmplitude, PROP_FLOAT),
        P(m_shakeFrequency, PROP_FLOAT),
        P(m_shakeTime, PROP_FLOAT),
        P(m_curAimingPoint, PROP_VECTOR),
        P(m_offsetToEnemy, PROP_FLOAT),
        P(m_fatalHealth, PROP_FLOAT),
        P(m_needPain, PROP_BOOL),
        P(m_painDamageScale, PROP_FLOAT),
        P(m_damageBeforePain, PROP_FLOAT),
        P(m_timeToResetDamage, PROP_FLOAT),
        P(m_damageTimeout, PROP_FLOAT),
        P(m_commulativeDamage, PROP_FLOAT),
        P(m_numHitsToEnemy, PROP_INT),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Colossus",
                                &BaseMonster::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop
#undef P
#undef ACT

// Gives null for a null entity, for one of another class, and while the class record is not yet
// set.
Colossus* Colossus::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Colossus*>(entity) : nullptr;
}

Colossus::Colossus() {
    if (s_record) SetClassInfo(s_record);
    m_hullType = 6;  // the giant hull
    m_ignoreDormant = true;
    m_glowFadeoutOnDeath = true;
    // Every sweep passes its owner along through this pointer, so a newly added MeleeAttack member
    // must join this list and the one in the destructor.
    for (MeleeAttack* r : {&m_meleeAttack1, &m_meleeAttack2, &m_footMelee1, &m_footMelee2, &m_rootMelee})
        r->owner = this;
    m_meleeAttack1.flags |= MeleeFlags::kQueryStatic | MeleeFlags::kPush;
    m_meleeAttack2.flags |= MeleeFlags::kQueryStatic | MeleeFlags::kPush;
    // The foot boxes are fixed here: Spawn reads keys for the arm and root boxes but none for the
    // feet. Each is a cube of 2 units around the foot bone.
    for (MeleeAttack* foot : {&m_footMelee1, &m_footMelee2}) {
        foot->flags &= static_cast<uint8_t>(~(MeleeFlags::kImpactEffect | MeleeFlags::kSubStep));
        foot->boxMin = {-1, -1, -1};
        foot->boxMax = {1, 1, 1};
    }
    m_rootMelee.flags &=
        static_cast<uint8_t>(~(MeleeFlags::kImpactEffect | MeleeFlags::kNoise | MeleeFlags::kSubStep));
    // A slab 20 wide, 18 high and 4 deep around the entity's origin, used by Trample. The def
    // table can replace both corners.
    m_rootMelee.boxMin = {-10, -3, -2};
    m_rootMelee.boxMax = {10, 15, 2};
    m_meleeAttack1.damage = 10.0f;
    m_meleeAttack1.boxMin = {-1, -1, -7};
    m_meleeAttack1.boxMax = {1, 1, 1};
    m_meleeAttack2.damage = 10.0f;
    m_meleeAttack2.boxMin = {-1, -3, -2};
    m_meleeAttack2.boxMax = {1, 4, 1};
}

Colossus::~Colossus() {
    m_fatalHealthEvent.Clear();
    for (MeleeAttack* r : {&m_meleeAttack1, &m_meleeAttack2, &m_footMelee1, &m_footMelee2, &m_rootMelee})
        r->hitCount = 0;
}

// Every key is optional. A missing key, or an invalid table, leaves the value set by the
// constructor or the member initializer, so those act as the defaults.
void Colossus::Spawn(const ScriptDict& defTable) {
    BaseMonster::Spawn(defTable);
    const bool valid = defTable.IsValid();
    auto number = [&](const char* key, float& out) {
        if (valid) out = defTable.GetFloatDefault(key, out);
    };
    auto vector = [&](const char* key, Vec3& out) {
        Vec3 v;
        if (valid && defTable.GetVec3(key, v)) out = v;
    };
    // Gives -1 without a model or with an empty name. The users of these indices test for a
    // negative value and skip the attack, so a def can disable an arm, a foot or the bolt by
    // naming no bone.
    auto bone = [&](const char* key, const char* fallback) {
        const char* name = valid ? defTable.GetStringDefault(key, fallback) : fallback;
        return GetModel() && name && *name ? FindBone(name) : -1;
    };
    number("damage1", m_meleeAttack1.damage);
    m_hitBone1 = bone("hit_bone1", "RWeaponEnd");
    vector("hit_box1_min", m_meleeAttack1.boxMin);
    vector("hit_box1_max", m_meleeAttack1.boxMax);
    number("damage2", m_meleeAttack2.damage);
    m_hitBone2 = bone("hit_bone2", "fing22");
    vector("hit_box2_min", m_meleeAttack2.boxMin);
    vector("hit_box2_max", m_meleeAttack2.boxMax);
    m_fireBone = bone("fire_bone", "Fire_01");
    vector("root_hit_box_min", m_rootMelee.boxMin);
    vector("root_hit_box_max", m_rootMelee.boxMax);
    m_footBone1 = bone("foot_bone1", "LFfoot");
    m_footBone2 = bone("foot_bone2", "RFfoot");
    number("attack_height", m_attackHeight);
    number("attack_dist_near", m_distToAttackNear);
    number("too_close_dist", m_tooCloseDist);
    number("shake_radius", m_shakeRadius);
    number("shake_amplitude", m_shakeAmplitude);
    number("shake_frequency", m_shakeFrequency);
    number("shake_time", m_shakeTime);
    number("pain_damage_scale", m_painDamageScale);
    number("fatal_health", m_fatalHealth);
    number("damage_before_pain", m_damageBeforePain);
    number("time_reset_pain_damage", m_timeToResetDamage);
}

// The bolt's def is loaded up front because FireProjectile spawns it by this same name in the
// middle of a fight; the two strings must stay equal.
bool Colossus::Precache() {
    const bool ok = BaseMonster::Precache();
    BaseEntity::PrecacheDef("ColossusProjectile");
    return ok;
}

// The flag from the constructor is set once more after the base's post-spawn, so it holds whatever
// the base steps did to it.
bool Colossus::PostSpawn() {
    if (!BaseMonster::PostSpawn()) return false;
    m_ignoreDormant = true;
    return true;
}

// --- Save image: the attacked-enemy list.

void Colossus::SaveRuntime(SaveGame& save) {
    BaseMonster::SaveRuntime(save);
    save.WriteUInt(m_attackedCount);
    for (uint32_t i = 0; i < m_attackedCount; ++i) save.WriteUInt(static_cast<uint32_t>(m_attackedEnemies[i]));
}

// Must read in the order SaveRuntime writes: the base's data, the count, then the ids. The count
// is checked before the loop because the array holds only 16 entries. Dropped ids close the gap,
// so the survivors keep their order and m_attackedCount may end below the saved count.
void Colossus::LoadRuntime(SaveGame& save) {
    BaseMonster::LoadRuntime(save);
    m_attackedCount = 0;
    uint32_t count = 0;
    if (!save.ReadUInt(count)) return;
    if (count > kMaxAttackedEnemies) {
        VK2_ERROR("'%s': attacked-enemy list of %u entries (at most %u)", GetName(), count, kMaxAttackedEnemies);
        save.Refuse();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0xffffffffu;
        save.ReadUInt(id);
        const EntityHandle handle = static_cast<EntityHandle>(id);
        // An id of an entity that is gone tells the choice nothing.
        if (handle == kNoEntity || !GetEntityByHandle(handle)) continue;
        m_attackedEnemies[m_attackedCount++] = handle;
    }
}

// --- Damage.

void Colossus::TakeDamage(const DamageInfo& info) {
    DamageInfo copy = info;
    if (!(info.type & DamageType::kIgnoreDamageScale) && GetCurrentStateId() == MonsterState::kPain)
        copy.amount = info.amount * m_painDamageScale;
    const float before = GetHealth();
    BaseMonster::TakeDamage(copy);
    // Comparing health before and after makes this fire on the crossing, not on every hit below
    // the line. With a limit of 100, a drop from 130 to 90 fires it and the next one from 90 to 50
    // does not.
    if (before >= m_fatalHealth && GetHealth() < m_fatalHealth) m_fatalHealthEvent.Fire(Variant(), info.attacker, this);
    // Nothing is gathered while it is already in pain, so hits taken during the reaction do not
    // queue up another one.
    if (!HasFlag(EntityFlags::kDamageable) || IsStunned()) return;
    if (!(info.type & DamageType::kExplosion) && !IsKamikadze(info.attacker)) return;
    const float now = GameClock::gameTime;
    // Each counted hit moves the deadline on, so the total survives as long as the gaps stay
    // short. With 5 s and a limit of 1000, hits of 400 at 10 s, 400 at 14 s and 300 at 18 s add up
    // to 1100 and ask for pain. Had the third come at 19 s, the total would have restarted at 300.
    if (now >= m_damageTimeout) m_commulativeDamage = 0.0f;
    m_damageTimeout = now + m_timeToResetDamage;
    m_commulativeDamage += info.amount;
    if (m_commulativeDamage >= m_damageBeforePain) {
        m_commulativeDamage = 0.0f;
        m_needPain = true;
    }
}

bool Colossus::IsStunned() { return GetCurrentStateId() == MonsterState::kPain; }

// The request for pain is cleared after the base update, so code running inside that update can
// still see it, and a request that went unused does not linger into later frames.
void Colossus::Update() {
    BaseMonster::Update();
    m_needPain = false;
}

// A state change can cut off the animation before its stop command arrives, which would leave an
// arm box striking for the rest of its second. A refused change leaves running swings alone.
bool Colossus::SetState(int stateId, bool force) {
    if (!BaseMonster::SetState(stateId, force)) return false;
    StopArmSwings();
    return true;
}

void Colossus::StopArmSwings() {
    m_meleeAttack1.timeLeft = 0.0f;
    m_meleeAttack2.timeLeft = 0.0f;
}

// The hit count and the offset belong to one enemy, so a new one starts from zero.
void Colossus::OnEnemyChanged(BaseEntity* enemy) {
    BaseMonster::OnEnemyChanged(enemy);
    m_numHitsToEnemy = 0;
    m_offsetToEnemy = 0.0f;
}

// --- Contacts.

void Colossus::PickUpItem(BaseEntity* item) {
    if (IsBreakable(item)) static_cast<BreakableEntity*>(item)->DoBreak();
}

// Only victims whose origin lies less than 2 units above its own are crushed. With the colossus at
// height 10, a character at 11.9 dies and one at 12 is spared.
void Colossus::OnBumpEntity(BaseEntity* entity, const Vec3& velocity) {
    BaseCharacter* victim = entity && BaseCharacter::s_record && entity->IsKindOf(*BaseCharacter::s_record)
                                ? static_cast<BaseCharacter*>(entity)
                                : nullptr;
    if (!victim || !IsLiving(victim) || victim->GetPos().y >= GetPos().y + 2.0f) return;
    Slay(victim, this, DamageType::kPhysics | DamageType::kIgnoreDamageScale | DamageType::kCastTargetAway,
         velocity.GetNormalized());
}

// --- Frame commands.

void Colossus::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    BaseMonster::HandleFrameCommand(command, offset);
    const int kind = static_cast<int>(command.command);
    if (kind == Command("ai_attack2")) {
        FireProjectile();
    } else if (kind == Command("footstep_left") || kind == Command("footstep_right")) {
        ShakeView(GetPos());
    } else if (kind == Command("ai_attack1_start")) {
        const bool second = ParameterIsTwo(command);
        const int bone = second ? m_hitBone2 : m_hitBone1;
        // Start takes the bone's present transform as the beginning of the sweep, so the first
        // Update covers the path from here and not from where the last swing ended.
        if (bone >= 0) (second ? m_meleeAttack2 : m_meleeAttack1).Start(kSwingTime, GetBoneTransform(bone));
    } else if (kind == Command("ai_attack1_stop")) {
        (ParameterIsTwo(command) ? m_meleeAttack2 : m_meleeAttack1).timeLeft = 0.0f;
    }
}

void Colossus::ShakeView(const Vec3& position) {
    GetPlayerView().AddShake(position, m_shakeRadius, m_shakeAmplitude, m_shakeFrequency, m_shakeTime,
                             static_cast<int32_t>(GetHandle()));
}

// Sends the bolt straight at the aiming point when that lies within 45 degrees of the bone's
// forward axis, its local -Z; otherwise it leaves along the bone. UpdateAim stores a zero vector
// when there is no enemy, so zero length here means nothing to aim at.
void Colossus::FireProjectile() {
    if (m_fireBone < 0) return;
    EntityContainer* container = GetEntityContainer();
    if (!container) return;
    BaseEntity* spawned = container->SpawnEntityByDefName("ColossusProjectile", nullptr);
    DisrupterProjectile* bolt = DisrupterProjectile::Cast(spawned);
    if (!bolt) {
        // The def may have produced an entity of another class; it is removed so that it does not
        // stay behind in the level.
        if (spawned && !spawned->IsRemoved()) spawned->Remove();
        return;
    }
    // The owner's relationship group comes with it.
    bolt->SetOwner(this);
    const Matrix44 bone = GetBoneTransform(m_fireBone);
    const Vec3 from = bone.GetTranslation();
    const Vec3 forward = bone.TransformVector({0, 0, -1}).GetNormalized();
    const Vec3 toAim = m_curAimingPoint - from;
    const bool aimed = m_curAimingPoint.LengthSq() > 0.0f && toAim.LengthSq() > 0.0f &&
                       Dot(toAim.GetNormalized(), forward) >= std::cos(45.0f * 0.017453292f);
    if (aimed)
        bolt->SetPositionDirection(toAim.GetNormalized(), from);
    else
        bolt->SetPositionRotation(bone.GetQuat(), from);
}

// --- Per-frame attacks.

void Colossus::PostThink() {
    BaseMonster::PostThink();
    if (IsDead()) return;
    const float dt = GameClock::delta;
    if (m_hitBone1 >= 0) {
        uint32_t type = DamageType::kSword;
        // The low random bit decides anew each frame whether the first arm's blow also throws its
        // target.
        if (plat::Random() & 1) type |= DamageType::kCastTargetAway;
        const Matrix44 bone = GetBoneTransform(m_hitBone1);
        const int hits = m_meleeAttack1.Update(bone, dt, type, nullptr, 1.0f, this);
        for (int i = 0; i < hits; ++i) {
            BaseEntity* hit = m_meleeAttack1.GetNewHit(i);
            if (IsGround(hit)) {
                ShakeView(bone.GetTranslation());
            } else if (IsMonster(hit) && IsLiving(hit)) {
                // Monsters take a second hit worth their whole health on top of the swing's own
                // damage, and are gibbed. The player gets only the swing's damage.
                Slay(hit, this,
                     DamageType::kSword | DamageType::kAlwaysGib | DamageType::kIgnoreDamageScale |
                         DamageType::kCastTargetAway,
                     m_meleeAttack1.sweepDirection);
            }
        }
    }
    if (m_hitBone2 >= 0) {
        const Matrix44 bone = GetBoneTransform(m_hitBone2);
        const int hits =
            m_meleeAttack2.Update(bone, dt, DamageType::kClub | DamageType::kCastTargetAway, nullptr, 1.0f, this);
        for (int i = 0; i < hits; ++i) {
            BaseEntity* hit = m_meleeAttack2.GetNewHit(i);
            if (IsLocalPlayer(hit))
                ShakeView(bone.GetTranslation());
            else if (IsBreakable(hit))
                static_cast<BreakableEntity*>(hit)->DoBreak();
        }
    }
    // Standing still ends both foot swings at once. On leaving this mode FootSweep finds no time
    // left and starts afresh from the current foot position, not from a stale one.
    if (m_behavior == ColossusMode::kStand) {
        m_footMelee1.timeLeft = 0.0f;
        m_footMelee2.timeLeft = 0.0f;
    } else {
        if (m_footBone1 >= 0) FootSweep(m_footMelee1, m_footBone1, dt);
        if (m_footBone2 >= 0) FootSweep(m_footMelee2, m_footBone2, dt);
    }
    if (m_behavior == ColossusMode::kPursuit) Trample(dt);
}

// Sweeps first and restarts second, so a new swing begins at the foot's present place and first
// strikes on the next frame. The restart, about once a second, also clears the record of entities
// already hit, which lets the same one be struck again.
void Colossus::FootSweep(MeleeAttack& foot, int bone, float dt) {
    const Matrix44 m = GetBoneTransform(bone);
    if (foot.timeLeft > 0.0f) {
        const int hits = foot.Update(m, dt, DamageType::kSword, nullptr, 1.0f, this);
        for (int i = 0; i < hits; ++i) {
            BaseEntity* hit = foot.GetNewHit(i);
            if (!hit) continue;
            if (IsBreakable(hit)) {
                static_cast<BreakableEntity*>(hit)->DoBreak();
            } else if (IsMonster(hit)) {
                if (IsLiving(hit))
                    Slay(hit, this, DamageType::kClub | DamageType::kCastTargetAway, foot.sweepDirection);
            } else if (IsLocalPlayer(hit)) {
                // Thrown back, unharmed.
                DamageInfo info;
                // Zero damage with kCastTargetAway carries only the push. The direction is
                // flattened, so it points level and away from the colossus's origin.
                info.InitWithDirection(FlatUnit(hit->GetPos() - GetPos()), hit->GetCenter(), 0.0f, this, this,
                                       DamageType::kClub | DamageType::kCastTargetAway);
                hit->TakeDamage(info);
            }
        }
    }
    if (foot.timeLeft <= 0.0f) foot.Start(kSwingTime, m);
}

// Does a whole swing within one call: it starts the box one facing vector behind the body, sweeps
// it to the present place, then closes it. Movement is not needed for a hit, and since every frame
// is a new swing, nothing carries over from the last one.
void Colossus::Trample(float dt) {
    const Matrix44 world = GetWorldTransform();
    const Vec3 facing = GetDirection();
    Matrix44 back = world;
    back.SetTranslation(world.GetTranslation() - facing);
    m_rootMelee.Start(kSwingTime, back);
    const int hits = m_rootMelee.Update(world, dt, DamageType::kSword, nullptr, 1.0f, this);
    for (int i = 0; i < hits; ++i) {
        BaseEntity* hit = m_rootMelee.GetNewHit(i);
        if ((IsMonster(hit) || IsLocalPlayer(hit)) && IsLiving(hit))
            Slay(hit, this, DamageType::kClub | DamageType::kCastTargetAway, facing);
    }
    m_rootMelee.timeLeft = 0.0f;
}

// --- Senses and navigation.

void Colossus::UpdateSenses() {
    PlayerCharacter* player = PlayerCharacter::s_player;
    if (player && m_targetMemory.IsKnown(player)) {
        m_targetMemory.Remember(player->GetPos(), player, false, false);
        if (SquadLink* squad = GetSquad()) squad->ShareTarget(this, player, player->GetPos());
    }
    BaseMonster::UpdateSenses();
}

// A stored turret handle alone is not enough: it must still resolve to an entity, so a player
// whose turret is gone counts as being on foot.
bool Colossus::EnemyOnTurret() {
    BaseEntity* enemy = GetEnemy();
    if (!enemy) return false;
    if (Turret::s_record && enemy->IsKindOf(*Turret::s_record)) return true;
    PlayerCharacter* player = PlayerCharacter::s_player;
    return enemy == player && player->m_turret != kNoEntity && GetEntityByHandle(player->m_turret) != nullptr;
}

void Colossus::NavigationStep() {
    // While a route is still being worked out there is nothing to follow, so it stays put, and
    // plays the idle only when the graph search is to be retried.
    if (m_flagsB & MonsterFlagB::kRoutePending) {
        if (m_memory & MonsterMemory::kGraphRetry) UpdateActivity(Activity("AGGRESSIVE_IDLE"), true);
        return;
    }
    // The count test must come first: with one waypoint or none there is no next point to face,
    // and the turning code below calls Next().
    if (m_route.count <= 1 || IsFacingNextWaypoint()) {
        BaseMonster::NavigationStep();
        return;
    }
    // The giant turns in place (at its rotation speed) before it walks.
    const Vec3 point = m_route.Next().Position();
    // The turn animation is chosen by the signed angle, wrapped to the half circle, so it takes
    // the shorter side.
    UpdateActivity(GetRotateActivity(Wrap180(MatrixYaw(GetWorldTransform()) - Heading(point - GetPos()))), true);
    RotateToYaw(Heading(point - GetPos()));
}

// --- Pose control.

void Colossus::SelectActivity() {
    BaseMonster::SelectActivity();
    UpdateAim(GameClock::delta);
    UpdateLegs();
    // The reach of the first swing follows a triangle over the blow.
    float reach = 0.0f;
    BaseEntity* enemy = GetEnemy();
    if (enemy && m_sequence && GetCurrentActivity() == Activity("STAND_ATTACK")) {
        const float t = std::clamp(m_localTime, 0.0f, 1.0f);
        const float h = enemy->GetCenter().y - GetPos().y;
        // Rises to the full height difference at mid-blow and falls back to zero. For an enemy
        // centre 4 units up, the times 0, 0.25, 0.5, 0.75 and 1 give 0, 2, 4, 2 and 0. Both halves
        // meet at t = 0.5, so the arm does not jump.
        reach = t < 0.5f ? 2.0f * h * t : h - 2.0f * h * (t - 0.5f);
    }
    m_poseParameters[kPoseReach] = reach;
}

void Colossus::UpdateAim(float dt) {
    const int activity = GetCurrentActivity();
    const float t = m_sequence ? m_localTime : 0.0f;
    // Early in a blow the aim still follows the enemy; past this time yaw, pitch and aiming point
    // all freeze. The strike is then committed, and a bolt fired during it goes to where the enemy
    // was.
    const bool held = (activity == Activity("STAND_ATTACK") && t > 0.15f) ||
                      ((activity == Activity("STAND_ATTACK3") || activity == Activity("STAND_ATTACK4")) && t > 0.1f);
    BaseEntity* enemy = GetEnemy();
    if (!held) {
        m_yawToEnemy = std::clamp(m_yawToEnemy, -kAimLimit, kAimLimit);
        const float step = kAimRate * dt;
        const float yawTarget = enemy ? m_yawToEnemy : 0.0f;
        m_poseParameters[kPoseAimYaw] =
            std::clamp(MoveToward(m_poseParameters[kPoseAimYaw], yawTarget, step), -kAimLimit, kAimLimit);
        m_curAimingPoint = enemy ? enemy->GetCenter() : Vec3{};
        float pitchTarget = 0.0f;
        if (enemy) {
            const Matrix44& m = GetWorldTransform();
            const Vec3 d = m_curAimingPoint - GetPos();
            // The dot products with the matrix rows turn the world offset into the body's own
            // axes. Once normalized, its y is the sine of the elevation: a point 10 ahead and 5 up
            // gives about 0.447, or 26.6 degrees. The clamp before asin guards against rounding
            // just past 1.
            const Vec3 local = Vec3{Dot(d, m.GetRow(0)), Dot(d, m.GetRow(1)), Dot(d, m.GetRow(2))}.GetNormalized();
            pitchTarget = std::clamp(std::asin(std::clamp(local.y, -1.0f, 1.0f)) * kDegrees, -kAimLimit, kAimLimit);
        }
        m_poseParameters[kPoseAimPitch] =
            std::clamp(MoveToward(m_poseParameters[kPoseAimPitch], pitchTarget, step), -kAimLimit, kAimLimit);
    }
    // This is a pose input, not the true distance: a turret adds 5, so an enemy at 6 reads as 11,
    // and having no enemy reads as 20.
    m_poseParameters[kPoseEnemyDistance] = enemy ? m_distToEnemy2d + (EnemyOnTurret() ? 5.0f : 0.0f) : 20.0f;
}

void Colossus::UpdateLegs() {
    const rend::RenderModel* model = GetModel();
    // All leg slots are cleared first, so standing mode, a missing model and legs without a foot
    // bone leave a zero offset and not last frame's value.
    for (int i = 0; i < rend::kMaxLegs; ++i) m_poseParameters[kPoseFirstLeg + i] = 0.0f;
    if (m_behavior == ColossusMode::kStand || !model) return;
    const float height = GetPos().y;
    for (int i = 0; i < std::min<int>(model->legCount, rend::kMaxLegs); ++i) {
        const int bone = model->legs[i].foot;
        if (bone < 0) continue;
        Vec3 foot = GetBoneTransform(bone).GetTranslation();
        const Vec3 top{foot.x, height + 10.0f, foot.z};
        const Vec3 bottom{foot.x, height - 10.0f, foot.z};
        TraceResult hit;
        TraceLineIgnoring(this, top, bottom, hit, kLegRayGroup, kLegRayMask);
        // The offset is the ground height under the foot relative to the body's origin. With the
        // body at 50 and ground at 51.5 the leg gets 1.5. A ray that hits nothing counts as its
        // lower end, so a foot over a gap gets -10.
        const float y = hit.entity || hit.object ? hit.point.y : bottom.y;
        m_poseParameters[kPoseFirstLeg + i] = y - height;
    }
}

}  // namespace vk2::ai
