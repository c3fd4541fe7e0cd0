/*
 * Runs a heavy monster that takes only the player as its enemy and fights by shooting, stamping
 * and ramming. UpdateAttackFlags reduces the enemy's position to flag bits, SelectCombatState
 * picks a state from them, and the State methods step through numbered stages that start
 * animations. Those animations send frame commands back to HandleFrameCommand, which fires, stamps
 * or shakes the camera. Body contact is tested separately in PostThink and reaches the charge
 * state through m_ramStruckPlayer and m_staticHited. SelectActivity keeps the aiming point and aim
 * angles that FireProjectile relies on, so a shot is as current as the last call to it.
 */
#include "ai/monsters/annihilator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "actors/player_character.h"
#include "ai/cover_search.h"
#include "ai/disrupter_projectile.h"
#include "ai/monster_math.h"
#include "ai/squad_link.h"
#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/save_game.h"
#include "entity/scene_physics_entity.h"
#include "level/breakable.h"
#include "physics/physics_object.h"
#include "platform/random.h"
#include "render/model/anim_names.h"
#include "render/model/render_model.h"
#include "render/model/sequence.h"
#include "script/script_dict.h"

namespace vk2::ai {

using namespace monster_math;

// While this is null, Cast returns null for every entity and the constructor leaves the class info
// as the base set it.
ClassInfo* Annihilator::s_record = nullptr;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr int kPoseAimYaw = 4;
constexpr int kPoseAimPitch = 5;
constexpr int kPoseStun = 9;
// Degrees per second, multiplied by the frame time in SelectActivity. Swinging the aim from 0 to
// the 45 degree limit takes 0.75 seconds.
constexpr float kAimSpeed = 60.0f;
constexpr float kAimLimit = 45.0f;
constexpr float kAimedCone = 10.0f;  // degrees off the fire bone's axis
constexpr const char* kProjectileDef = "AnnihilatorProjectile";

// Activities and frame commands by name (looked up once).
struct Ids {
    int walk = rend::GetActivityId("WALK");
    int run = rend::GetActivityId("RUN");
    int gallop = rend::GetActivityId("GALLOP");
    int rotLeft = rend::GetActivityId("ROT_LEFT");
    int rotRight = rend::GetActivityId("ROT_RIGHT");
    int standFire = rend::GetActivityId("STAND_FIRE");
    int standAttack = rend::GetActivityId("STAND_ATTACK");
    int threat = rend::GetActivityId("THREAT");
    int stun = rend::GetActivityId("STUN");
    int aggressiveIdle = rend::GetActivityId("AGGRESSIVE_IDLE");
    int attack1 = rend::GetFrameCommandId("ai_attack1");
    int attack2 = rend::GetFrameCommandId("ai_attack2");
    int shake = rend::GetFrameCommandId("screen_shake");
};
// The table is built on the first call, not during program start, so it does not depend on the
// order in which globals are initialised.
const Ids& Id() {
    static const Ids ids;
    return ids;
}

// Adapts MeleeAttack's own Save and Load to the descriptor table. The void pointer must address a
// MeleeAttack, which holds because SER is applied only to the two attack members. The class has no
// data, so one static instance serves both.
class MeleeSerializer : public MemberSerializer {
public:
    void Save(void* member, SaveGame& save) const override { static_cast<MeleeAttack*>(member)->Save(save); }
    void Load(void* member, SaveGame& save) const override { static_cast<MeleeAttack*>(member)->Load(save); }
    static const MeleeSerializer& Instance() {
        static const MeleeSerializer s;
        return s;
    }
};

// DescState fills the entry from the member name, id and handler; the key is then replaced by the
// STATE_ name.
ClassDescEntry State(const char* key, const char* member, int id, int (Annihilator::*handler)(int&)) {
    ClassDescEntry e = DescState(member, id, handler);
    e.key = key;
    return e;
}

// True when at least one bit of the mask is set, not only when all are. StateEstablishLOS relies
// on this when it passes two flags at once.
bool Has(uint8_t flags, uint8_t bit) { return (flags & bit) != 0; }

// Does nothing when the entity has no render instance or the renderer has not installed the hook,
// so callers need not check first.
void SetMaterialParam(BaseEntity* e, int slot, float value) {
    EntityRenderInstance* instance = e->GetRenderInstance();
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (instance && instance->renderEntity && hooks.setMaterialParam)
        hooks.setMaterialParam(instance->renderEntity, slot, value);
}

// Clears the sound lock and the slot, then queues the state alone.
int Leave(BaseMonster& m, int stateId) {
    m.m_bestSoundLocked = false;
    m.VacateSquadSlot();
    m.m_stateThread.ClearStates();
    return m.m_stateThread.QueueState(stateId, 0.0f);
}
void Stop(BaseMonster& m) { m.StartMoveOrder(MoveOrder(MoveOrderKind::kNone), 1); }
void PlayOnce(BaseMonster& m, int activity) { m.PlayActivity(activity, false, true, false); }
bool Running(const BaseMonster& m) { return !m.IsActivityDone(); }

// Drops the height and scales to unit length. A vector with no horizontal part gives zero instead
// of a division by zero, so callers test LengthSq before using the result as a direction.
Vec3 Flat(Vec3 v) {
    v.y = 0.0f;
    const float l = v.Length();
    return l > 0.0f ? v * (1.0f / l) : Vec3{};
}

// Moves toward the target by at most the step.
float Approach(float current, float target, float step) {
    const float d = Wrap180(target - current);
    return current + std::clamp(d, -step, step);
}

// The direction turned 45 degrees toward the side on which the entity lies.
Vec3 TurnTowardSide(BaseMonster& self, const Vec3& direction, BaseEntity* toward) {
    const float side = self.GetYawTo(toward->GetPos());
    return TurnAboutY(direction, side >= 0.0f ? -45.0f : 45.0f);
}

}  // namespace

// The member's name doubles as its key in the table, so renaming a member also changes the key
// under which it is described.
#define P(member, type) DescProperty(#member, offsetof(Annihilator, member), type, kSaveOnly, nullptr)
#define SER(member) \
    DescProperty(#member, offsetof(Annihilator, member), PROP_SERIALIZED, kSaveOnly, nullptr, &MeleeSerializer::Instance())
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The tables are function statics built on the first call, and the descriptor points into the
// entries array, so that array must stay static too. The descriptor chains to BaseMonster's, so
// only what this class adds is listed.
const ClassDesc& Annihilator::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        State("STATE_RANGE_ATTACK", "StateRangeAttack", AnnihilatorState::kRangeAttack,
              &Annihilator::StateRangeAttack),
        State("STATE_MELEE_ATTACK", "StateStampAttack", AnnihilatorState::kStampAttack,
              &Annihilator::StateStampAttack),
        State("STATE_RAM_ATTACK", "StateRamAttack", AnnihilatorState::kRamAttack, &Annihilator::StateRamAttack),
        State("STATE_FLEE", "StateFlee", AnnihilatorState::kFlee, &Annihilator::StateFlee),
        State("STATE_PAIN", "StatePain", AnnihilatorState::kPain, &Annihilator::StatePain),
        State("STATE_THREAT", "StateThreat", AnnihilatorState::kThreat, &Annihilator::StateThreat),
        State("STATE_ESTABLISH_LINE_OF_FIRE", "StateEstablishLOS", AnnihilatorState::kEstablishLineOfFire,
              &Annihilator::StateEstablishLOS),
        SER(m_ramAttack),
        SER(m_hipAttack),
        P(m_ramBone, PROP_INT),
        P(m_hipBone, PROP_INT),
        P(m_fireBone, PROP_INT),
        P(m_fireProbability, PROP_FLOAT),
        P(m_curAimingPoint, PROP_VECTOR),
        P(m_shakeRadius, PROP_FLOAT),
        P(m_shakeAmplitude, PROP_FLOAT),
        P(m_shakeFrequency, PROP_FLOAT),
        P(m_shakeTime, PROP_FLOAT),
        P(m_stampDamage, PROP_FLOAT),
        P(m_stampRadius, PROP_FLOAT),
        P(m_staticHited, PROP_BOOL),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Annihilator",
                                &BaseMonster::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop
#undef P
#undef SER

Annihilator::Annihilator() {
    if (s_record) SetClassInfo(s_record);
    m_hullType = 5;  // WIDE_LOW_HULL
    m_distToFeel = 5.0f;
    m_yawToFace = 20.0f;
    // The cosine of 20 degrees is about 0.94. It mirrors m_yawToFace, so change both together;
    // NavigationStep compares a dot product with it to decide whether to turn in place.
    m_minDotProductToFace = std::cos(20.0f * 0.017453292f);
    m_glowFadeoutOnDeath = true;
    m_ignoreDormant = true;
    // The box is in the ram bone's space and reaches from 1.2 to 3.6 units along its negative z
    // axis.
    m_ramAttack.SetBox({{-0.9f, 0.8f, -3.6f}, {0.9f, 2.4f, -1.2f}});
    // Static geometry has to be queried or m_staticHited could not be set by a wall, and friends
    // have to be hit so that StrikeWithRam can clear other monsters out of the way.
    m_ramAttack.flags = static_cast<uint8_t>((m_ramAttack.flags | MeleeFlags::kQueryStatic | MeleeFlags::kHitFriends) &
                                             ~MeleeFlags::kSubStep);
    m_hipAttack.SetBox({{-1.2f, -1.2f, -0.9f}, {1.2f, 1.2f, 1.5f}});
    // The hip swing carries no damage of its own; StrikeWithHip uses the contact just to throw the
    // player back.
    m_hipAttack.damage = 0.0f;
    m_hipAttack.flags = static_cast<uint8_t>(m_hipAttack.flags & ~MeleeFlags::kSubStep);
    m_ramAttack.owner = this;
    m_hipAttack.owner = this;
}

Annihilator::~Annihilator() {
    m_ramAttack.hitCount = 0;
    m_hipAttack.hitCount = 0;
}

Annihilator* Annihilator::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Annihilator*>(entity) : nullptr;
}

// --- Spawn.

void Annihilator::Spawn(const ScriptDict& def) {
    BaseMonster::Spawn(def);
    const bool valid = def.IsValid();
    // An invalid definition yields the fallback for every key, so the monster still gets a full
    // set of values.
    auto number = [&](const char* key, float fallback) { return valid ? def.GetFloatDefault(key, fallback) : fallback; };
    // Gives -1 when there is no model or no name. A bone index below 0 switches off what depends
    // on it: no projectile, no ram swing or no hip swing.
    auto bone = [&](const char* key, const char* fallback) {
        const char* name = valid ? def.GetStringDefault(key, fallback) : fallback;
        return GetModel() && name ? FindBone(name) : -1;
    };
    m_fireBone = bone("fire_bone", "Fire_01");
    m_ramBone = bone("hit_bone", "Root");
    m_hipBone = bone("hip_bone", "Hip");
    m_ramAttack.damage = number("ram_damage", 1.0f);
    m_stampDamage = number("stamp_damage", 100.0f);
    m_stampRadius = number("stamp_radius", 4.0f);
    m_fireProbability = number("fire_probability", 0.8f);
    m_shakeRadius = number("shake_radius", 20.0f);
    m_shakeAmplitude = number("shake_amplitude", 1.0f);
    m_shakeFrequency = number("shake_frequency", 4.0f);
    m_shakeTime = number("shake_time", 0.5f);
    m_monsterGibProbability = number("monster_gib_probability", 0.3f);
    m_damageLevel = 0.0f;
    if (GetRenderInstance()) SetMaterialParam(this, 0, 0.0f);
}

bool Annihilator::Precache() {
    const bool ok = BaseMonster::Precache();
    PrecacheDef(kProjectileDef);
    return ok;
}

bool Annihilator::PostSpawn() {
    if (!BaseMonster::PostSpawn()) return false;
    // Set again after the base class has run, so the value holds whatever the base PostSpawn does
    // with it.
    m_ignoreDormant = true;
    return true;
}

// --- Damage display and pain.

void Annihilator::OnPain(const DamageInfo& info) {
    // Decided before the base call, since the base handler may move m_nextPainTime and the test
    // would then no longer describe this hit.
    const bool due = !IsDead() && GameClock::gameTime >= m_nextPainTime;
    BaseMonster::OnPain(info);
    if (!due) return;
    // Each counted hit during the stun animation adds a third to the stun pose, capped at 1.
    // SelectActivity drains it by 1 per second, so a single hit fades in about 0.33 seconds.
    if (GetCurrentActivity() == Id().stun)
        m_poseParameters[kPoseStun] = std::min(1.0f, m_poseParameters[kPoseStun] + 0.33f);
    const float maximum = GetMaxHealth();
    // Maps lost health onto a scale from 0 to 4: with 25 of 100 health left the level is (1 -
    // 0.25) * 4 = 3. A maximum of zero or less gives 0 and avoids the division.
    m_damageLevel = maximum > 0.0f ? (1.0f - GetHealth() / maximum) * 4.0f : 0.0f;
    SetMaterialParam(this, 0, m_damageLevel);
}

bool Annihilator::IsStunned() { return GetCurrentStateId() == AnnihilatorState::kPain; }

// Both arguments are ignored, so neither the kind of damage nor whether the body is already a
// corpse makes a difference.
bool Annihilator::ShouldGib(const DamageInfo& info, bool corpse) {
    (void)info;
    (void)corpse;
    return true;
}

// The speed factor is reset only when the base accepts the change. This keeps the charge's extra
// speed, up to 1.5, from carrying over into the next state.
bool Annihilator::SetState(int stateId, bool force) {
    if (!BaseMonster::SetState(stateId, force)) return false;
    m_speedFactor = 1.0f;
    return true;
}

// --- Frame commands.

void Annihilator::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    BaseMonster::HandleFrameCommand(command, offset);
    const int kind = static_cast<int>(command.command);
    // Shots and shakes are driven by the animation alone and work in any state. The stamp also
    // requires the stamp state, so the same command in another state's animation hurts nobody.
    if (kind == Id().attack2) {
        FireProjectile();
    } else if (kind == Id().shake) {
        ShakeCamera();
    } else if (kind == Id().attack1 && GetCurrentStateId() == AnnihilatorState::kStampAttack) {
        Stamp();
    }
}

void Annihilator::FireProjectile() {
    if (m_fireBone < 0) return;
    EntityContainer* container = GetEntityContainer();
    BaseEntity* spawned = container ? container->SpawnEntityByDefName(kProjectileDef, nullptr) : nullptr;
    if (!spawned) return;
    // The definition is looked up by name and could produce another class. Such an entity is
    // removed again, otherwise it would stay in the level unowned and unlaunched.
    DisrupterProjectile* bolt = DisrupterProjectile::Cast(spawned);
    if (!bolt) {
        spawned->Remove();
        return;
    }
    // Owner and relationship group are set before the projectile gets its position and direction,
    // so it already knows its side when it is launched.
    bolt->SetOwner(this);
    bolt->ApplyRelationshipGroup(GetRelationshipGroup());
    const Matrix44 at = GetBoneTransform(m_fireBone);
    const Vec3 start = at.GetTranslation();
    const Vec3 forward = at.TransformVector({0.0f, 0.0f, -1.0f}).GetNormalized();
    const Vec3 zero{};
    // A zero aiming point means that SelectActivity found no enemy.
    if (!(m_curAimingPoint == zero)) {
        const Vec3 aimed = (m_curAimingPoint - start).GetNormalized();
        // Within the cone the bolt flies exactly at the enemy's centre instead of along the gun,
        // which hides small errors in the pose.
        if (IsAimedWithinCone(forward, aimed)) {
            bolt->SetPositionDirection(aimed, start);
            return;
        }
    }
    // Without a target, or with one outside the cone, the bolt simply follows the fire bone.
    bolt->SetTransform(at);
}

// A model whose sequence blends by the aim's yaw turns its head, and the
// fire bone with it, toward the target. One without that blend keeps the
// bone straight ahead however far the aim has turned, so its gun's axis is
// the bone's turned by the tracked aim yaw, measured across the ground (the
// head's own tilt is not the aim's); without that turn every shot within the
// firing sector but off the bone's line flew past the target.
bool Annihilator::IsAimedWithinCone(const Vec3& forward, const Vec3& aimed) const {
    const float cone = std::cos(kAimedCone * 0.017453292f);
    // The sequence may blend by yaw on either of its two pose axes, so both are checked.
    const bool posed = m_sequence && (m_sequence->poseX == kPoseAimYaw || m_sequence->poseY == kPoseAimYaw);
    // With a posed bone the full three-dimensional angle counts. The cosine of 10 degrees is about
    // 0.985, and a larger dot product means a smaller angle.
    if (posed) return aimed.Dot(forward) > cone;
    // The yaw is negated because TurnAboutY turns the other way. With the tracked aim at 30
    // degrees, a target at yaw 35 is 5 degrees off this axis and passes, while one at 45 is 15
    // degrees off and fails.
    const Vec3 axis = monster_math::TurnAboutY(Vec3{forward.x, 0.0f, forward.z}, -m_poseParameters[kPoseAimYaw]);
    const Vec3 across{aimed.x, 0.0f, aimed.z};
    const float la = axis.Length(), lb = across.Length();
    // Rejects a bone pointing straight up or down and a target directly above or below, where
    // there is no horizontal direction to compare.
    if (!(la > 0.0f && lb > 0.0f)) return false;
    const float elevation = std::atan2(std::fabs(aimed.y), lb) * monster_math::kDegrees;
    // The horizontal comparison says nothing about height, so the elevation is limited separately
    // to the same 45 degrees as the pitch.
    return axis.Dot(across) / (la * lb) > cone && elevation <= kAimLimit;
}

void Annihilator::ShakeCamera() {
    GetPlayerView().AddShake(GetPos(), m_shakeRadius, m_shakeAmplitude, m_shakeFrequency, m_shakeTime,
                             GetHandle());
}

// The stamp hurts each living, non-friendly character within its reach,
// thrown horizontally away.
void Annihilator::Stamp() {
    EntityContainer* container = GetEntityContainer();
    if (!container || !BaseCharacter::s_record || !(m_stampDamage > 0.0f)) return;
    const Vec3 at = GetPos();
    const EntityList& list = container->Entities();
    // Targets are gathered before any is hurt, because TakeDamage may change the entity list while
    // the loop is still walking it.
    std::vector<BaseEntity*> struck;
    for (int i = 0; i < list.Count(); ++i) {
        BaseEntity* e = list.At(i);
        if (!e || e == this || e->IsRemoved() || e->HasFlag(EntityFlags::kDead)) continue;
        if (!e->IsKindOf(*BaseCharacter::s_record) || IsFriend(this, e)) continue;
        // The distance is measured in three dimensions between entity positions, so height counts
        // and the target's size does not.
        if ((e->GetPos() - at).Length() > m_stampRadius) continue;
        struck.push_back(e);
    }
    for (BaseEntity* e : struck) {
        Vec3 away = Flat(e->GetPos() - at);
        // A target standing on exactly the same spot has no direction away, so it is thrown the
        // way the monster faces.
        if (away.LengthSq() == 0.0f) away = GetDirection();
        DamageInfo info;
        info.InitWithDirection(away, e->GetCenter(), m_stampDamage, this, this, DamageType::kClub);
        e->TakeDamage(info);
    }
}

// --- Ram and hip.

void Annihilator::PostThink() { UpdateSwings(GameClock::delta); }

// Keeps two contact volumes running for as long as the current activity allows them. A swing is
// updated first and restarted once its time has run out, so a new one covers the rest of the
// activity. On the frame a swing starts there is no earlier bone position to sweep from, and hits
// are collected from the next update on.
void Annihilator::UpdateSwings(float dt) {
    const Ids& id = Id();
    const int act = GetCurrentActivity();
    const bool moving = act == id.walk || act == id.run || act == id.gallop;
    const bool turning = act == id.rotLeft || act == id.rotRight;
    // The ram is active while moving or turning and the hip whenever the monster is not moving.
    // Both therefore run during a turn in place, and only the hip while it stands.
    const bool ram = (moving || turning) && m_ramBone >= 0;
    const bool hip = !moving && m_hipBone >= 0;
    // Cancelling the time here makes the next eligible activity start a fresh swing from the
    // bone's current place, not continue a stale one.
    if (!ram) m_ramAttack.timeLeft = 0.0f;
    if (!hip) m_hipAttack.timeLeft = 0.0f;
    if (ram) {
        const Matrix44 t = GetBoneTransform(m_ramBone);
        if (m_ramAttack.timeLeft > 0.0f) {
            const int n = m_ramAttack.Update(t, dt, DamageType::kClub | DamageType::kCastTargetAway, nullptr, 1.0f,
                                             this);
            // Copied into a flag that stays set until the next charge begins, so StateRamAttack
            // still learns of the contact after the swing has been restarted below.
            if (m_ramAttack.playerStruck) m_ramStruckPlayer = true;
            // Handles are kept instead of pointers, because striking one entity can break or kill
            // another. Each handle is resolved again just before its strike, and those that are
            // gone are skipped.
            std::vector<EntityHandle> hits;
            for (int i = 0; i < n; ++i)
                if (BaseEntity* e = m_ramAttack.GetNewHit(i)) hits.push_back(e->GetHandle());
            EntityContainer* c = GetEntityContainer();
            for (EntityHandle h : hits)
                if (BaseEntity* e = c ? c->GetEntity(h) : nullptr) StrikeWithRam(e);
        }
        if (m_ramAttack.timeLeft <= 0.0f) m_ramAttack.Start(GetTimeLeft(), t);
    }
    // The ram strikes above can have consequences for this monster too, so it checks that it has
    // not been removed before it uses its bones again.
    if (hip && !IsRemoved()) {
        const Matrix44 t = GetBoneTransform(m_hipBone);
        if (m_hipAttack.timeLeft > 0.0f) {
            const int n = m_hipAttack.Update(t, dt, DamageType::kSword, nullptr, 1.0f, this);
            for (int i = 0; i < n; ++i)
                if (BaseEntity* e = m_hipAttack.GetNewHit(i)) StrikeWithHip(e);
        }
        if (m_hipAttack.timeLeft <= 0.0f) m_hipAttack.Start(GetTimeLeft(), t);
    }
}

// The order of the checks decides the outcome. Breakables shatter and return early, so they never
// set m_staticHited and do not stop a charge. Monsters are killed, the player is only thrown, and
// what remains is tested for being a solid obstacle.
void Annihilator::StrikeWithRam(BaseEntity* hit) {
    if (!hit || hit->IsRemoved()) return;
    const bool galloping = GetCurrentActivity() == Id().gallop;
    Vec3 direction = m_ramAttack.sweepDirection;
    // A swing that has not travelled has no sweep direction, so the facing direction stands in for
    // it.
    if (direction.LengthSq() == 0.0f) direction = GetDirection();
    if (BreakableEntity::s_record && hit->IsKindOf(*BreakableEntity::s_record)) {
        static_cast<BreakableEntity*>(hit)->DoBreak();
        return;
    }
    if (BaseMonster* monster = BaseMonster::Cast(hit)) {
        uint32_t type = DamageType::kClub | DamageType::kIgnoreDamageScale | DamageType::kCastTargetAway;
        // With the default chance of 0.3, a draw of 9830 gives 0.299997 and adds the gib flag,
        // while 9831 gives 0.300027 and does not.
        if (static_cast<float>(plat::Random()) / 32767.0f < m_monsterGibProbability) type |= DamageType::kAlwaysGib;
        // In a gallop the victim is thrown 45 degrees to the side it stands on, which clears the
        // path instead of pushing it along in front.
        const Vec3 way = galloping ? TurnTowardSide(*this, direction, monster) : direction;
        DamageInfo info;
        // The damage equals the victim's current health, and the type flag bypasses damage scaling
        // that could leave it alive.
        info.InitWithDirection(way, monster->GetCenter(), monster->GetHealth(), this, this, type);
        monster->TakeDamage(info);
        return;
    }
    if (hit == PlayerCharacter::s_player) {
        // Walking or turning into the player adds no throw; only a gallop does. The zero damage
        // makes this call a pure push.
        if (!galloping) return;
        DamageInfo info;
        info.InitWithDirection(TurnTowardSide(*this, direction, hit), hit->GetCenter(), 0.0f, this, this,
                               DamageType::kClub | DamageType::kCastTargetAway);
        hit->TakeDamage(info);
        return;
    }
    const PhysicsObject* body = hit->GetPhysicsObject();
    // Can also be set by a wall brushed while walking. StateRamAttack therefore clears it right
    // before the gallop and reads it only during the charge.
    if (hit->IsKindOf(ScenePhysicsEntity::s_classInfo) || (body && body->IsStaticOrKinematic())) m_staticHited = true;
}

void Annihilator::StrikeWithHip(BaseEntity* hit) {
    if (!hit || hit != PlayerCharacter::s_player) return;
    // The push starts at the hip bone, not at the monster's origin, so a player at its flank or
    // rear is driven outward. UpdateSwings calls this only with a valid hip bone.
    Vec3 away = Flat(hit->GetPos() - GetBoneTransform(m_hipBone).GetTranslation());
    if (away.LengthSq() == 0.0f) away = GetDirection();
    DamageInfo info;
    info.InitWithDirection(away, hit->GetCenter(), 0.0f, this, this, DamageType::kClub | DamageType::kCastTargetAway);
    hit->TakeDamage(info);
}

// --- Aim.

void Annihilator::SelectActivity() {
    const float dt = GameClock::delta;
    BaseEntity* enemy = GetEnemy();
    m_curAimingPoint = enemy ? enemy->GetCenter() : Vec3{};
    float yaw = 0.0f, pitch = 0.0f;
    if (enemy) {
        const float toward = GetYawTo(m_curAimingPoint);
        if (std::fabs(toward) <= 90.0f) {
            yaw = std::clamp(toward, -kAimLimit, kAimLimit);
            // The offset is brought into the monster's own frame, so the pitch stays right on
            // sloping ground. A centre 3 units up at a distance of 6 gives asin(0.5), or 30
            // degrees.
            Vec3 local = Matrix44::InvertRigid(GetWorldTransform()).TransformVector(m_curAimingPoint - GetPos());
            const float l = local.Length();
            // The inner clamp guards asin against a ratio pushed slightly past 1 by rounding,
            // which would give NaN.
            if (l > 0.0f) pitch = std::clamp(std::asin(std::clamp(local.y / l, -1.0f, 1.0f)) * kDegrees,
                                             -kAimLimit, kAimLimit);
        }
    }
    m_poseParameters[kPoseAimYaw] = Approach(m_poseParameters[kPoseAimYaw], yaw, kAimSpeed * dt);
    m_poseParameters[kPoseAimPitch] = Approach(m_poseParameters[kPoseAimPitch], pitch, kAimSpeed * dt);
    m_poseParameters[kPoseStun] = std::clamp(m_poseParameters[kPoseStun] - dt, 0.0f, 1.0f);
}

// The faster the gait, the slower the turn, so a gallop can be sidestepped. The final value covers
// standing and turning in place.
float Annihilator::GetRotationSpeed() {
    const Ids& id = Id();
    const int act = GetCurrentActivity();
    if (act == id.walk) return 45.0f;
    if (act == id.run) return 25.0f;
    if (act == id.gallop) return 10.0f;
    return 90.0f;
}

// --- Senses and the combat choice.

void Annihilator::UpdateSenses() {
    PlayerCharacter* player = PlayerCharacter::s_player;
    // Once the player is known, its true position is stored on every call whether or not it is in
    // view, and shared with the squad. The base then works from the fresh memory.
    if (player && !player->IsRemoved() && m_targetMemory.IsKnown(player)) {
        m_targetMemory.Remember(player->GetPos(), player, true, false);
        if (SquadLink* squad = GetSquad()) squad->ShareTarget(this, player, player->GetPos());
    }
    BaseMonster::UpdateSenses();
}

// Returns null when neither argument is the player, so other characters are never taken as
// enemies.
BaseEntity* Annihilator::ChooseEnemy(BaseEntity* best, BaseEntity* candidate) {
    BaseEntity* player = PlayerCharacter::s_player;
    if (player && (candidate == player || best == player)) return player;
    return nullptr;
}

void Annihilator::UpdateAttackFlags() {
    // Both bits are cleared first and then earned again, so neither can linger from an earlier
    // update. The cast is needed because the complement is computed as an int.
    m_flagsC &= static_cast<uint8_t>(~(MonsterFlagC::kInAttackReach | MonsterFlagC::kCanRangeAttack));
    BaseEntity* enemy = GetEnemy();
    // Reach uses m_stampRadius, the same distance that Stamp checks, so a stamp is chosen only
    // where it can land. The enemy must also be seen.
    if (enemy && Has(m_flagsC, MonsterFlagC::kEnemySeen) && (enemy->GetPos() - GetPos()).Length() <= m_stampRadius)
        m_flagsC |= MonsterFlagC::kInAttackReach;
    if (Has(m_flagsC, MonsterFlagC::kEnemyInSector)) m_flagsC |= MonsterFlagC::kCanRangeAttack;
}

// The first matching rule wins, so the order sets the priorities. With the default stamp radius of
// 4, a seen enemy at 3 units is stamped, one at 6 makes the monster back off, and one at 12 but 40
// degrees off its heading makes it turn first.
int Annihilator::SelectCombatState() {
    if (Has(m_flagsC, MonsterFlagC::kEnemyInFatality)) return MonsterState::kCombat;
    if (!GetEnemy()) {
        if (Has(m_flagsC, MonsterFlagC::kHeardNoise)) return MonsterState::kFaceBestSound;
        return m_targetMemory.Count() > 0 ? MonsterState::kCombat : MonsterState::kIdle;
    }
    if (Has(m_flagsC, MonsterFlagC::kInAttackReach)) return AnnihilatorState::kStampAttack;
    // An enemy within stamp radius that is not seen also ends up here, because the reach flag
    // requires sight.
    if (m_distToEnemy < 8.0f) return AnnihilatorState::kFlee;
    if (std::fabs(m_yawToEnemy) > 25.0f) return MonsterState::kFaceEnemy;
    const int r = plat::Random();
    if (!Has(m_flagsC, MonsterFlagC::kCanRangeAttack))
        return (r & 1) ? AnnihilatorState::kEstablishLineOfFire : AnnihilatorState::kThreat;
    // With the default probability of 0.8, a draw of 20000 gives 0.61 and shoots, while 30000
    // gives 0.92 and charges.
    return static_cast<float>(r) / 32767.0f < m_fireProbability ? AnnihilatorState::kRangeAttack
                                                                 : AnnihilatorState::kRamAttack;
}

// --- Navigation: turn in place first; a run becomes a walk near the goal
// or before a bend.

bool Annihilator::KeepsRunning() {
    const Vec3 at = GetPos();
    const bool walking = GetCurrentActivity() == Id().walk;
    const Vec3 goal = GetGoalPosition();
    Vec3 flat = goal - at;
    const float vertical = std::fabs(flat.y);
    flat.y = 0.0f;
    // A goal 2 or more units above or below does not count as near, however close it is
    // horizontally.
    if (flat.Length() < (walking ? 7.0f : 5.0f) && vertical < 2.0f) return false;
    // Looks 9 units along the route, so the slowdown begins before the bend is reached.
    const Vec3 ahead = m_route.PositionAtDistance(at, 9.0f);
    const Vec3 d = Flat(ahead - at);
    if (d.LengthSq() > 0.0f) {
        const float off = std::fabs(Wrap180(Heading(d) - Heading(GetDirection())));
        if (off > (walking ? 20.0f : 40.0f)) return false;
    }
    return true;
}

void Annihilator::NavigationStep() {
    if (Has(m_flagsB, MonsterFlagB::kRoutePending)) {
        // While a route is being worked out the monster keeps its current activity, and changes to
        // the idle only if the graph search has to be retried.
        if (m_memory & MonsterMemory::kGraphRetry) UpdateActivity(Id().aggressiveIdle, true);
        return;
    }
    if (m_route.Empty()) return;
    const Vec3 at = GetPos();
    const Vec3 p = m_route.Next().Position();
    const Vec3 d = Flat(p - at);
    // The last point counts as ahead whatever its direction, so the monster curves onto it instead
    // of stopping to turn beside its goal.
    const bool ahead = m_route.count == 1 || d.Dot(Flat(GetDirection())) > m_minDotProductToFace;
    if (!ahead) {
        UpdateActivity(GetRotateActivity(GetYawTo(p)), true);
        return;
    }
    int activity = m_goal.activity;
    // Only a run is slowed down; any other activity requested by the goal is played as it is.
    if (activity == Id().run && !KeepsRunning()) activity = Id().walk;
    UpdateActivity(activity, true);
    if (d.LengthSq() > 0.0f) SteerTowards(d);
}

// --- States.

int Annihilator::StateRangeAttack(int& stage) {
    if (Has(m_flagsC, MonsterFlagC::kInAttackReach)) return Leave(*this, MonsterState::kCombat);
    switch (stage) {
        case 0: Stop(*this); PlayOnce(*this, Id().standFire); return StageResult::kContinueAt + 1;
        case 1: return Running(*this) ? StageResult::kWait : Leave(*this, MonsterState::kCombat);
        default: return StageResult::kFailed;
    }
}

// Unlike the other attacks it has no early exit, so the stamp is finished even if the enemy steps
// back. The damage comes from the ai_attack1 command, and the monster then retreats.
int Annihilator::StateStampAttack(int& stage) {
    switch (stage) {
        case 0: Stop(*this); PlayOnce(*this, Id().standAttack); return StageResult::kContinueAt + 1;
        case 1: return Running(*this) ? StageResult::kWait : Leave(*this, AnnihilatorState::kFlee);
        default: return StageResult::kFailed;
    }
}

// Stage 0 threatens, 1 turns to the enemy and launches, 2 gallops and speeds up, 3 runs out after
// a miss, and 4 follows through after striking the player. A wall ends the charge in the pain
// state from stages 2, 3 and 4.
int Annihilator::StateRamAttack(int& stage) {
    const float now = GameClock::gameTime;
    const float dt = GameClock::delta;
    // The player is checked before the wall. If both were hit in one frame, stage 4 still finds
    // m_staticHited set and goes on to the pain state.
    auto hitPlayerOrWall = [&](int& result) {
        if (m_ramAttack.playerStruck || m_ramStruckPlayer) {
            m_stateTimer = now + 1.0f;
            m_speedFactor = 1.0f;
            result = StageResult::kContinueAt + 4;
            return true;
        }
        if (m_staticHited) {
            m_speedFactor = 1.0f;
            result = Leave(*this, AnnihilatorState::kPain);
            return true;
        }
        return false;
    };
    switch (stage) {
        case 0: Stop(*this); PlayOnce(*this, Id().threat); return StageResult::kContinueAt + 1;
        case 1: {
            const Vec3 toward = Flat(m_enemyLastKnownPos - GetPos());
            // The turn is spread over the time left in the threat animation, so the monster faces
            // the last known position as the gallop begins.
            if (toward.LengthSq() > 0.0f) RotateToDirectionSmooth(toward, GetTimeLeft());
            if (Running(*this)) return StageResult::kWait;
            if (Has(m_flagsC, MonsterFlagC::kEnemyInFatality)) return Leave(*this, MonsterState::kCombat);
            PlayActivity(Id().gallop, true, true, false);
            m_speedFactor = 1.0f;
            // Ending the current swing forces a new one for the gallop, and the flags are cleared
            // so that contacts from before the charge do not end it at once.
            m_ramAttack.timeLeft = 0.0f;
            m_ramAttack.playerStruck = false;
            m_ramStruckPlayer = false;
            m_staticHited = false;
            return StageResult::kContinueAt + 2;
        }
        case 2: {
            int result = 0;
            if (hitPlayerOrWall(result)) return result;
            const Vec3 toward = Flat(m_enemyLastKnownPos - GetPos());
            if (toward.LengthSq() > 0.0f) RotateToDirection(toward, 15.0f);
            // More than 90 degrees means that the enemy is now behind, so the charge has missed.
            // It runs on for 1.5 seconds without steering.
            if (Has(m_flagsC, MonsterFlagC::kEnemyInFatality) || std::fabs(m_yawToEnemy) > 90.0f) {
                m_stateTimer = now + 1.5f;
                return StageResult::kContinueAt + 3;
            }
            // Gains 0.5 per second, so the speed goes from 1.0 to the 1.5 limit in one second.
            // Stage 3 loses it at the same rate.
            m_speedFactor = std::min(1.5f, m_speedFactor + 0.5f * dt);
            return StageResult::kWait;
        }
        case 3: {
            int result = 0;
            if (hitPlayerOrWall(result)) return result;
            if (now < m_stateTimer) {
                m_speedFactor = std::max(1.0f, m_speedFactor - 0.5f * dt);
                return StageResult::kWait;
            }
            m_speedFactor = 1.0f;
            return Leave(*this, MonsterState::kCombat);
        }
        case 4:
            if (m_staticHited) {
                m_speedFactor = 1.0f;
                return Leave(*this, AnnihilatorState::kPain);
            }
            return now >= m_stateTimer ? Leave(*this, AnnihilatorState::kFlee) : StageResult::kWait;
        default: return StageResult::kFailed;
    }
}

int Annihilator::StateFlee(int& stage) {
    // Tested at every stage. Written as a negated comparison, so a NaN distance also ends the
    // retreat. With m_distToAware at 30, it stops once the enemy is farther than 24.
    if (!GetEnemy() || !(m_distToEnemy <= 0.8f * m_distToAware)) return Leave(*this, MonsterState::kCombat);
    const float now = GameClock::gameTime;
    switch (stage) {
        // The deadline is set just once. Stage 2 goes back to stage 1 for a new destination, not
        // to 0, so the 4 seconds cover the whole retreat however many moves it takes.
        case 0: m_stateTimer = now + 4.0f; [[fallthrough]];
        case 1: {
            Vec3 preferred;
            // About half of the moves prefer the direction away from the enemy; the rest pass a
            // zero vector, which makes the path less predictable.
            if (plat::Random() % 100 < 50) preferred = Flat(GetPos() - m_enemyLastKnownPos);
            if (!StartWanderMove(0.4f * m_distToAware, preferred)) return Leave(*this, MonsterState::kCombat);
            return StageResult::kContinueAt + 2;
        }
        case 2:
            if (now >= m_stateTimer) return Leave(*this, MonsterState::kCombat);
            // Arriving and failing are treated alike: both pick another destination until the time
            // is up.
            if (Has(m_flagsB, MonsterFlagB::kMoveFailed) || Has(m_flagsB, MonsterFlagB::kGoalReached))
                return StageResult::kContinueAt + 1;
            return StageResult::kWait;
        default: return StageResult::kFailed;
    }
}

// IsStunned is true for as long as this state lasts, and hits taken during its animation deepen
// the stun pose through OnPain. An enemy in stamp reach cuts it short.
int Annihilator::StatePain(int& stage) {
    if (Has(m_flagsC, MonsterFlagC::kInAttackReach)) return Leave(*this, MonsterState::kCombat);
    switch (stage) {
        case 0: Stop(*this); PlayOnce(*this, Id().stun); return StageResult::kContinueAt + 1;
        case 1: return Running(*this) ? StageResult::kWait : Leave(*this, MonsterState::kCombat);
        default: return StageResult::kFailed;
    }
}

int Annihilator::StateThreat(int& stage) {
    if (Has(m_flagsC, MonsterFlagC::kInAttackReach)) return Leave(*this, MonsterState::kCombat);
    switch (stage) {
        case 0: Stop(*this); PlayOnce(*this, Id().threat); return StageResult::kContinueAt + 1;
        case 1: return Running(*this) ? StageResult::kWait : Leave(*this, MonsterState::kCombat);
        default: return StageResult::kFailed;
    }
}

int Annihilator::StateEstablishLOS(int& stage) {
    BaseEntity* enemy = GetEnemy();
    // The move has served its purpose as soon as a shot is possible, and is pointless if the enemy
    // is gone, has changed or is already within stamp reach.
    if (!enemy || Has(m_flagsB, MonsterFlagB::kNewEnemy) ||
        Has(m_flagsC, MonsterFlagC::kInAttackReach | MonsterFlagC::kCanRangeAttack))
        return Leave(*this, MonsterState::kCombat);
    switch (stage) {
        case 0: {
            // Puts the node search off to a later frame; the stage is not advanced, so it is tried
            // again.
            if (Has(m_flagsA, MonsterFlagA::kLightFrame)) return StageResult::kWait;
            const CoverSpot spot =
                FindFirePositionNode(MakeCoverSearcher(*this), enemy, m_enemyLastKnownPos, 4.0f, m_distToAware);
            if (!spot.found) return Leave(*this, MonsterState::kCombat);
            MoveOrder order;
            order.InitToPosition(spot.point);
            order.activity = Id().walk;
            StartMoveOrder(order, 1);
            return StageResult::kContinueAt + 1;
        }
        case 1:
            // Arrival and failure both hand back to the combat state, where the choice is made
            // anew from the current flags.
            if (Has(m_flagsB, MonsterFlagB::kMoveFailed) || Has(m_flagsB, MonsterFlagB::kGoalReached))
                return Leave(*this, MonsterState::kCombat);
            return StageResult::kWait;
        default: return StageResult::kFailed;
    }
}

}  // namespace vk2::ai
