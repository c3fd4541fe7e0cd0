// The mounted gun: spawning from its model's bones and def, thinking
// (return to rest, fire, shake, rumble, sounds), its shells, its quadrant
// turns, the damage it passes on and its save image.
#include "actors/weapons/turret.h"

#include <cmath>
#include <cstddef>

#include "actors/hud_previews.h"
#include "actors/player_character.h"
#include "actors/weapons/bullet_launcher.h"
#include "actors/weapons/hitscan.h"
#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "app/input/controller_rumble.h"
#include "audio/sound_emitter.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/damage_info.h"
#include "entity/effect_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/game_materials.h"
#include "entity/save_game.h"
#include "entity/state_thread.h"
#include "entity/traces.h"
#include "level/tracer.h"
#include "physics/physics_object.h"
#include "script/script_dict.h"
#include "script/script_method_args.h"

namespace vk2::ai {

// Runs a mounted gun that a character mans through SetOwner and that fires from Think while m_fire
// is set. Spawn finds the barrel and joint bones and reads the def; each shot then moves to the
// next barrel, traces a ray, applies the hit and draws a tracer. The aim is made of m_yaw, m_pitch
// and the quadrant turn, which ApplyJointRotations writes into the bones together. Bone indices
// and counts can also come from a save, so LoadRuntime and ClampIndices bring them back into range
// before they index an array.
ClassInfo* Turret::s_record = nullptr;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr uint32_t kEventList = DescFlags::kSaved | DescFlags::kEvent;
constexpr float kDegrees = 0.0174532924f;
// The order matters: shots go round in this order, and Spawn stops at the first name the model
// lacks.
constexpr const char* kBarrelNames[Turret::kMaxBarrels] = {"Fire01", "Fire02", "Fire03", "Fire04"};
constexpr uint32_t kShellDamageType =
    DamageType::kExplosiveBullet | DamageType::kAlwaysGib | DamageType::kIgnoreDamageScale;
// The shell's ray: collision group and mask.
constexpr uint32_t kShellGroup = 3;
constexpr uint32_t kShellMask = 0x83;
constexpr int kImpactAll = 7;  // particle effect, sound and decal
constexpr float kRestEpsilon = 0.01f;
constexpr float kQuadrantEpsilon = 0.0001f;
constexpr float kRumbleTime = 0.2f;
constexpr float kShakeRadius = 2.0f;

const char* DefNameOf(const BaseEntity* e) {
    const char* name = e->GetEntityDefName();
    return name ? name : "";
}

// Points into the def instead of copying the table, and is null both for no def and for a table
// that is not valid.
const ScriptDict* DefTable(const BaseEntity* e) {
    const EntityDef* def = e->GetDef();
    return def && def->table.IsValid() ? &def->table : nullptr;
}

// An empty string counts as missing, so callers need only one null test.
const char* DefString(const BaseEntity* e, const char* key) {
    const ScriptDict* t = DefTable(e);
    const char* out = nullptr;
    return t && t->GetString(key, out) && out && *out ? out : nullptr;
}

// Moves v towards 0 by at most step and stops exactly there: 0.5 with step 0.016 becomes 0.484,
// while 0.01 becomes 0. Without the first test a small value would swing from one side of 0 to the
// other.
float MoveToward(float v, float step) {
    if (std::fabs(v) <= step) return 0.0f;
    return v > 0.0f ? v - step : v + step;
}

// Gives null until the class is registered, and the script functions below then do nothing.
Turret* SelfOf(ScriptMethodArgs* a) { return Turret::s_record ? a->Self<Turret>(*Turret::s_record) : nullptr; }

int ScriptSetQuadrant(ScriptMethodArgs* a) {
    if (Turret* t = SelfOf(a)) t->SetQuadrant(a->GetInt(1));
    return 0;
}
int ScriptTurnRight(ScriptMethodArgs* a) {
    if (Turret* t = SelfOf(a)) t->TurnRight();
    return 0;
}
int ScriptTurnLeft(ScriptMethodArgs* a) {
    if (Turret* t = SelfOf(a)) t->TurnLeft();
    return 0;
}
// The pair of nulls marks the end of the list and must stay last.
const ScriptMethod kMethods[] = {
    {"SetQuadrant", &ScriptSetQuadrant},
    {"TurnRight", &ScriptTurnRight},
    {"TurnLeft", &ScriptTurnLeft},
    {nullptr, nullptr},
};

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Covers the plain fields; the barrel and effect lists and the muzzle flash are written by
// SaveRuntime. Each type tag must match the member at its offset. m_equipedTimeout goes through
// its own serializer, unlike the other times, which are stored as plain floats.
const ClassDesc& Turret::StaticClassDesc() {
    using T = Turret;
    static const ClassDescEntry entries[] = {
        DescProperty("m_owner", offsetof(T, m_owner), PROP_HANDLE, kSaveOnly, nullptr),
        DescProperty("m_equiped", offsetof(T, m_equiped), PROP_BOOL, kSaveOnly, nullptr),
        DescProperty("m_equipedTimeout", offsetof(T, m_equipedTimeout), PROP_SERIALIZED, kSaveOnly, nullptr,
                     &StateTimerSerializer::Instance()),
        DescProperty("m_curBarrel", offsetof(T, m_curBarrel), PROP_INT, kSaveOnly, nullptr),
        DescProperty("m_rotJoint", offsetof(T, m_rotJoint), PROP_INT, kSaveOnly, nullptr),
        DescProperty("m_aimJoint", offsetof(T, m_aimJoint), PROP_INT, kSaveOnly, nullptr),
        DescProperty("m_timeBetweenShots", offsetof(T, m_timeBetweenShots), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_shotDispersion", offsetof(T, m_shotDispersion), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_firingRange", offsetof(T, m_firingRange), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_shellSpeed", offsetof(T, m_shellSpeed), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_shellMass", offsetof(T, m_shellMass), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_shellDamage", offsetof(T, m_shellDamage), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_fire", offsetof(T, m_fire), PROP_BOOL, kSaveOnly, nullptr),
        DescProperty("m_timeFromLastShot", offsetof(T, m_timeFromLastShot), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_minPitch", offsetof(T, m_minPitch), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_maxPitch", offsetof(T, m_maxPitch), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_maxYaw", offsetof(T, m_maxYaw), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_yaw", offsetof(T, m_yaw), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_pitch", offsetof(T, m_pitch), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_shakeAmplitude", offsetof(T, m_shakeAmplitude), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_shakeFrequency", offsetof(T, m_shakeFrequency), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_playEndSound", offsetof(T, m_playEndSound), PROP_BOOL, kSaveOnly, nullptr),
        DescProperty("m_curQuadrant", offsetof(T, m_curQuadrant), PROP_INT, kSaveOnly, nullptr),
        DescProperty("m_quadrantRot", offsetof(T, m_quadrantRot), PROP_QUATERNION, kSaveOnly, nullptr),
        DescProperty("m_quadrantSpeed", offsetof(T, m_quadrantSpeed), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_feedbackForce", offsetof(T, m_feedbackForce), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_equipEvent", offsetof(T, m_equipEvent), PROP_EVENT_LIST, kEventList, "OnEquip"),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Turret",
                                &AnimatedEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

Turret* Turret::Cast(BaseEntity* e) {
    return e && s_record && e->IsKindOf(*s_record) ? static_cast<Turret*>(e) : nullptr;
}

// Registers the class on first use, then sets up the flash and the flags of a gun nobody mans.
// SetOwner is what later switches kNoTarget.
Turret::Turret() {
    if (!s_record) RegisterTurretClasses();
    if (s_record) SetClassInfo(s_record);
    m_flash.minIntensity = 3.5f;
    m_flash.maxIntensity = 5.5f;
    m_flash.radius = 8.0f;
    SetUpdating(true);
    // Inactive (no target) until manned; usable.
    SetFlag(EntityFlags::kNoTarget, true);
    SetFlag(EntityFlags::kUsable, true);
}

Turret::~Turret() {
    m_equipEvent.Clear();
    m_flash.Enable(false);
}

// The owner is held as a handle and looked up on each call, so callers must expect null.
BaseEntity* Turret::Owner() const {
    EntityContainer* c = GetEntityContainer();
    return c ? c->GetEntity(m_owner) : nullptr;
}

void Turret::Spawn(const ScriptDict& def) {
    AnimatedEntity::Spawn(def);
    const char* name = DefNameOf(this);
    if (!GetModel()) {
        VK2_ERROR("%s: model not set", name);
        // Without a model there are no bones to look for, so the turret removes itself before any
        // of the setup below.
        Remove();
        return;
    }
    m_barrelCount = 0;
    for (const char* bone : kBarrelNames) {
        const int index = FindBone(bone);
        // Stops at the first gap: a model with "Fire01" and "Fire03" gets one barrel.
        if (index < 0) break;
        m_barrels[m_barrelCount++] = index;
    }
    // Starts on the last barrel because FireShell advances before it fires. With four barrels, (3
    // + 1) % 4 = 0 makes "Fire01" the first to shoot. With none this is -1.
    m_curBarrel = int32_t(m_barrelCount) - 1;
    if (m_barrelCount == 0) VK2_ERROR("%s: Can't find fire joints ('%s'), turret can't fire", name, kBarrelNames[0]);
    m_rotJoint = FindBone("Rot");
    if (m_rotJoint < 0) VK2_ERROR("%s: Can't find rot joint ('%s'), turret can't turn", name, "Rot");
    m_aimJoint = FindBone("Aim");
    // Without a pitch joint the yaw joint serves both.
    if (m_aimJoint < 0) m_aimJoint = m_rotJoint;

    const bool valid = def.IsValid();
    // Supplies the fallback both for a missing key and for a def that is not valid.
    auto number = [&](const char* key, float fallback) { return valid ? def.GetFloatDefault(key, fallback) : fallback; };
    m_maxPitch = number("max_pitch", 45.0f) * kDegrees;
    m_minPitch = number("min_pitch", -45.0f) * kDegrees;
    // A starting pitch outside the limits is brought to the nearer one.
    if (m_pitch < m_minPitch) m_pitch = m_minPitch;
    if (m_pitch > m_maxPitch) m_pitch = m_maxPitch;
    m_maxYaw = number("max_yaw", 180.0f) * kDegrees;
    // Without a valid def the interval keeps the value the member already has.
    if (valid) ReadFireInterval(def, "firing_rate", name, m_timeBetweenShots);
    m_shotDispersion = number("shot_dispersion", 5.0f) * kDegrees;
    m_firingRange = number("firing_range", 300.0f);
    m_shellSpeed = number("shell_speed", 300.0f);
    m_shellMass = number("shell_mass", 0.01f);
    m_shellDamage = number("shell_damage", 1.0f);
    m_quadrantSpeed = number("quadrant_change_speed", 90.0f);
    m_feedbackForce = number("feedback_force", 0.5f);
    // Written as a negated test so that a NaN also ends up as 0.
    if (!(m_feedbackForce >= 0.0f)) m_feedbackForce = 0.0f;
    if (m_feedbackForce > 1.0f) m_feedbackForce = 1.0f;
    m_shakeAmplitude = number("shake_amplitude", 0.1f);
    m_shakeFrequency = number("shake_frequency", 20.0f);

    const char* effect = DefString(this, "shot_effect");
    m_effectCount = 0;
    // The effects are made in barrel order, so m_effects[i] sits on m_barrels[i] and Think can use
    // the current barrel as index for both. Stopping at the first failure keeps the two lists in
    // step.
    for (uint32_t i = 0; effect && i < m_barrelCount; ++i) {
        EffectEntity* fx = BaseEntity::CreateEffectEntity();
        if (!fx) {
            VK2_ERROR("'%s' Can't spawn shot effects", name);
            break;
        }
        fx->SetFlag(EntityFlags::kSpawnedByParent, true);
        fx->SetEffectByName(effect);
        BaseEntity::BindToBone(m_barrels[i], fx, this);
        m_effects[m_effectCount++] = fx->GetHandle();
    }
}

// Makes the box square around the vertical axis, using the largest horizontal extent, so that it
// still covers the gun after a quarter turn. Bounds of (-1, 0, -2) to (0.5, 1.5, 1) give 2 on each
// side in x and z, with the height left as it was.
bool Turret::PostSpawn() {
    const bool ok = AnimatedEntity::PostSpawn();
    Vec3 min, max;
    GetLocalBounds(min, max);
    float r = std::fabs(min.x);
    for (float v : {max.x, min.z, max.z}) r = std::fabs(v) > r ? std::fabs(v) : r;
    SetLocalBounds({-r, min.y, -r}, {r, max.y, r});
    return ok;
}

void Turret::Remove() {
    // The firing sound loops, so it has to be stopped by hand before the entity goes.
    if (m_soundEmitter) SoundEmitter::StopCue(m_soundEmitter, kLoopCue);
    m_fire = false;
    AnimatedEntity::Remove();
}

// The current player, when not already on a turret, mounts this one.
bool Turret::Use(BaseEntity* user, BaseEntity*, int) {
    PlayerCharacter* player = PlayerCharacter::Cast(user);
    if (player && IsCurrentPlayer(player) && !player->GetTurret()) player->EnterTurret(this);
    // The result is false even when the player has just mounted the gun.
    return false;
}

void Turret::SetOwner(BaseEntity* owner) {
    if (owner) {
        SetFlag(EntityFlags::kNoTarget, false);
        ApplyRelationshipGroup(owner->GetRelationshipGroup());
        // The event fires before the new owner is stored, so during it m_owner and m_equiped still
        // hold their old values.
        m_equipEvent.Fire(Variant{}, owner, this);
        m_owner = owner->GetHandle();
        m_equiped = true;
        return;
    }
    SetFlag(EntityFlags::kNoTarget, true);
    m_fire = false;
    m_equiped = false;
    // m_owner is deliberately left as it is, because TakeDamage needs it until this time has
    // passed. With 2 in the variable, someone who leaves at game time 50 still takes the turret's
    // damage until 52.
    m_equipedTimeout = GameClock::gameTime + cvars::game_turretDamageTimeout.GetFloat();
}

void Turret::TakeDamage(const DamageInfo& info) {
    BaseEntity* owner = Owner();
    if (!owner || owner->IsRemoved()) return;
    // Damage reaches the owner while the gun is manned and for the timeout after that; later hits
    // have no effect.
    if (!m_equiped && !(GameClock::gameTime < m_equipedTimeout)) return;
    float armour = 1.0f;
    if (const ScriptDict* t = DefTable(this)) armour = t->GetFloatDefault("armour", 1.0f);
    if (!std::isfinite(armour)) armour = 1.0f;
    DamageInfo passed = info;
    // The armour value is a plain factor: 0.5 halves the damage and 1, the default, passes it on
    // in full.
    passed.amount *= armour;
    owner->TakeDamage(passed);
}

// Limits the number instead of wrapping it, so 9 gives 3 and -1 gives 0. The two turns below wrap,
// from 3 to 0 and back.
void Turret::SetQuadrant(int n) { m_curQuadrant = n <= 0 ? 0 : (n > 3 ? 3 : n); }
void Turret::TurnRight() { m_curQuadrant = m_curQuadrant >= 3 ? 0 : m_curQuadrant + 1; }
void Turret::TurnLeft() { m_curQuadrant = m_curQuadrant <= 0 ? 3 : m_curQuadrant - 1; }

void Turret::Think() {
    const float dt = GameClock::delta;
    AnimatedEntity::Think();
    UpdateQuadrant();
    // An unmanned gun goes back to rest: the quadrant is reset at once and UpdateQuadrant turns it
    // from the next frame on, while pitch and yaw lose one radian a second.
    if (!m_equiped && (m_curQuadrant != 0 || std::fabs(m_pitch) > kRestEpsilon || std::fabs(m_yaw) > kRestEpsilon)) {
        m_curQuadrant = 0;
        m_pitch = MoveToward(m_pitch, dt);
        m_yaw = MoveToward(m_yaw, dt);
        ApplyJointRotations();
    }
    // Stops counting once a shot is due, so a gun that has been idle does not save up a burst.
    if (m_timeFromLastShot < m_timeBetweenShots) m_timeFromLastShot += dt;
    if (m_fire) {
        if (m_timeFromLastShot >= m_timeBetweenShots) {
            const Vec3 at = FireShell();
            // Subtracts the interval instead of resetting to 0, which keeps the rate steady. With
            // an interval of 0.1, a count of 0.096 grows by 0.016 to 0.112, the shot goes off and
            // 0.012 counts towards the next. At most one shell leaves per Think.
            m_timeFromLastShot -= m_timeBetweenShots;
            // The barrel index also picks the effect, but there may be fewer effects than barrels,
            // or none.
            if (m_curBarrel >= 0 && uint32_t(m_curBarrel) < m_effectCount) {
                EntityContainer* c = GetEntityContainer();
                if (EffectEntity* fx = EffectEntity::Cast(c ? c->GetEntity(m_effects[m_curBarrel]) : nullptr))
                    fx->StartPlaying(false);
            }
            m_flash.Enable(true);
            m_flash.Update(at);
        }
        // Shake and rumble are renewed on each frame the trigger is held, also between two shots.
        GetPlayerView().AddShake(GetPos(), kShakeRadius, m_shakeAmplitude, m_shakeFrequency, m_timeBetweenShots,
                                 GetHandle());
        AddPrimaryControllerRumble2(GetHandle(), m_feedbackForce, kRumbleTime, m_feedbackForce);
        if (!IsSoundPlaying(kLoopCue)) {
            BaseEntity::PlayDefSound("loop_sound", this, kLoopCue, 3);
            // Remembers that a loop was started, so the tail sound plays once after the burst. The
            // flag is saved, so a game loaded in mid-burst still gets its tail.
            m_playEndSound = true;
        }
        return;
    }
    if (m_playEndSound) {
        if (m_soundEmitter) SoundEmitter::StopCue(m_soundEmitter, kLoopCue);
        BaseEntity::PlayDefSound("tail_sound", this, kTailCue, 3);
        m_playEndSound = false;
    }
    m_flash.Enable(false);
}

// Fires one shell from the next barrel and returns the muzzle position, which Think uses for the
// flash. Without barrels it does nothing and returns the zero vector.
Vec3 Turret::FireShell() {
    if (m_barrelCount == 0) return {};
    // The modulo below needs an index in range: adding 1 to a large negative value would give a
    // negative index.
    ClampIndices();
    m_curBarrel = (m_curBarrel + 1) % int32_t(m_barrelCount);
    const Matrix44 barrel = GetBoneTransform(m_barrels[m_curBarrel]);
    const Vec3 origin = barrel.GetTranslation();
    const Vec3 forward = -barrel.GetRow(2).GetNormalized();
    const Vec3 direction = RandomSpreadDirection(forward, m_shotDispersion);
    TraceResult hit;
    // The ray starts at the gun's own muzzle, so the turret itself has to be left out of the
    // trace.
    IgnoreEntityFilter filter(this);
    TraceLine(&filter, origin, origin + direction * m_firingRange, hit, kShellGroup, kShellMask);
    float length = m_firingRange;
    if (hit.entity || hit.object) {
        // The push is mass times speed: with the default 0.01 and 300 it is 3. It goes to whatever
        // body was hit, whether or not damage follows.
        if (hit.object) hit.object->AddForceAtPos(direction * (m_shellMass * m_shellSpeed), hit.point, 1);
        const char* impact = DefString(this, "impact_type");
        if (!impact) {
            VK2_ERROR("'%s': no impact_type", DefNameOf(this));
        } else if (hit.material) {
            const int bone = hit.entity && hit.object ? hit.entity->GetBoneForBody(hit.object) : 0;
            hit.material->PlayImpactEffect(hit.point, hit.normal, impact, hit.entity, bone < 0 ? 0 : bone,
                                           kImpactAll);
        }
        // Friends of the turret take no damage, though the push and the impact effect above have
        // already happened.
        if (hit.entity && !hit.entity->IsRemoved() && !BaseEntity::IsFriend(this, hit.entity)) {
            DamageInfo d;
            d.InitWithDirection(direction, hit.point, m_shellDamage, this, Owner(), kShellDamageType);
            d.body = hit.object;
            hit.entity->TakeDamage(d);
        }
        // Cuts the tracer at the point of impact; a miss leaves it at the full firing range.
        length = hit.distance;
    }
    float speed = m_shellSpeed > 0.0f ? m_shellSpeed : 0.0f;
    // The limit applies to the tracer alone, since the hit is immediate and the push used the full
    // shell speed. A hit at 50 units with speed 300 is drawn at 100 for 0.5 seconds.
    if (speed > 100.0f) speed = 100.0f;
    Matrix44 shot;
    shot.SetFromDirection(direction);
    shot.SetTranslation(origin);
    // A speed of 0 would divide by zero here, so such a gun draws no tracer.
    if (speed > 0.0f) SpawnTracer(DefString(this, "tracer"), shot, speed, length / speed);
    return origin;
}

void Turret::UpdateQuadrant() {
    if (m_rotJoint < 0) return;
    ClampIndices();
    const Quat target = Quat::FromAxisAngle({0.0f, 1.0f, 0.0f}, float(m_curQuadrant) * 90.0f * kDegrees);
    // Comparing w alone is enough to tell the four targets apart: for 0, 90, 180 and 270 degrees
    // it is 1, 0.707, 0 and -0.707. Once the difference is tiny the bones are left alone.
    if (!(std::fabs(target.w - m_quadrantRot.w) > kQuadrantEpsilon)) return;
    // A share of the turn still to go, not a fixed angle: speed 6 with a frame of 0.016 covers
    // about a tenth of it. The limits keep a long frame from turning past the target and make a
    // NaN stand still.
    float f = m_quadrantSpeed * GameClock::delta;
    if (!(f > 0.0f)) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    m_quadrantRot = Quat::Slerp(m_quadrantRot, target, f);
    ApplyJointRotations();
}

void Turret::ApplyJointRotations() {
    if (m_rotJoint < 0 || uint32_t(m_rotJoint) >= GetBoneCount()) return;
    Matrix44 yaw, pitch;
    yaw.SetRotationAxis({0.0f, 1.0f, 0.0f}, m_yaw);
    pitch.SetRotationAxis({1.0f, 0.0f, 0.0f}, m_pitch);
    const Matrix44 quadrant = Matrix44::FromQuat(m_quadrantRot);
    // Replaces the rotation of a bone but keeps its own offset from the parent, which the freshly
    // built matrices do not carry.
    auto write = [this](int bone, Matrix44 m) {
        m.SetTranslation(GetBoneLocalTransform(bone).GetTranslation());
        SetBoneLocalTransform(bone, m);
    };
    // True when Spawn found no "Aim" bone and used the yaw joint for both. Writing the two
    // separately would then let the second write erase the first, so the rotations are combined
    // into one matrix.
    const bool oneJoint = m_aimJoint < 0 || m_aimJoint == m_rotJoint || uint32_t(m_aimJoint) >= GetBoneCount();
    if (oneJoint) {
        write(m_rotJoint, Matrix44::Multiply(quadrant, Matrix44::Multiply(yaw, pitch)));
    } else {
        write(m_aimJoint, pitch);
        write(m_rotJoint, Matrix44::Multiply(quadrant, yaw));
    }
    // Needed after the writes, so that the barrel positions FireShell reads follow the new angles.
    UpdateBoneTransforms();
}

// With no barrels the index is -1, otherwise it falls back to the last barrel, which makes the
// next shot start from the first. A quadrant out of range goes to 0.
void Turret::ClampIndices() {
    if (m_barrelCount == 0) {
        m_curBarrel = -1;
    } else if (m_curBarrel < 0 || m_curBarrel >= int32_t(m_barrelCount)) {
        m_curBarrel = int32_t(m_barrelCount) - 1;
    }
    if (m_curQuadrant < 0 || m_curQuadrant > 3) m_curQuadrant = 0;
}

// Each list is written as a count followed by its entries, with the flash last. LoadRuntime
// depends on this order.
void Turret::SaveRuntime(SaveGame& save) {
    AnimatedEntity::SaveRuntime(save);
    save.WriteUInt(m_barrelCount);
    for (uint32_t i = 0; i < m_barrelCount; ++i) save.WriteUInt(uint32_t(m_barrels[i]));
    save.WriteUInt(m_effectCount);
    for (uint32_t i = 0; i < m_effectCount; ++i) save.WriteUInt(uint32_t(m_effects[i]));
    m_flash.Save(save);
}

void Turret::LoadRuntime(SaveGame& save) {
    AnimatedEntity::LoadRuntime(save);
    // Counts above 4 keep 4; the surplus entries are read past. A bone the
    // model lacks reads as none.
    auto readList = [&save](uint32_t& count, int32_t* out, int32_t none) {
        uint32_t stored = 0;
        // A count that can't be read is treated as 0, so the list comes out empty and its slots
        // are filled with the given value for none.
        if (!save.ReadUInt(stored)) stored = 0;
        count = 0;
        for (uint32_t i = 0; i < stored; ++i) {
            uint32_t v = 0;
            if (!save.ReadUInt(v)) break;
            if (i < kMaxBarrels) out[count++] = int32_t(v);
        }
        for (uint32_t i = count; i < kMaxBarrels; ++i) out[i] = none;
    };
    readList(m_barrelCount, m_barrels, -1);
    // Closes the gaps left by bones that no longer exist: with stored bones 5, 99 and 7 in a model
    // of 40, the list becomes 5, 7 and the count 2. FireShell can then index it without checking.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_barrelCount; ++i)
        if (m_barrels[i] >= 0 && uint32_t(m_barrels[i]) < GetBoneCount()) m_barrels[kept++] = m_barrels[i];
    for (uint32_t i = kept; i < kMaxBarrels; ++i) m_barrels[i] = -1;
    m_barrelCount = kept;
    readList(m_effectCount, m_effects, kNoEntity);
    m_flash.Load(save);
    // The yaw joint is checked first because the pitch joint falls back to it.
    if (m_rotJoint >= 0 && uint32_t(m_rotJoint) >= GetBoneCount()) m_rotJoint = -1;
    if (m_aimJoint >= 0 && uint32_t(m_aimJoint) >= GetBoneCount()) m_aimJoint = m_rotJoint;
    // Comes last, as it depends on the final number of barrels.
    ClampIndices();
}

void RegisterTurretClasses() {
    Turret::s_record = FillEntityClassRecord("Turret", sizeof(Turret), &CreateClassInstance<Turret>, kMethods);
}

// One call for start-up that registers the turret, launcher and preview classes together.
void RegisterTurretLauncherAndPreviewClasses() {
    RegisterTurretClasses();
    RegisterBulletLauncherClasses();
    RegisterHudPreviewClasses();
}

}  // namespace vk2::ai
