/*
 * Five kinds of level entity share one pattern here: a descriptor names their saved fields, level
 * keys and actions, the constructor attaches a class record, and actions do the work later. The
 * shake and the fade check their stored settings and pass them to the player view, while the
 * pusher acts at once on up to four named bodies. The decal only goes on the update list when it
 * is due, projects in its next Think and then removes itself. The shield is the one that thinks
 * continuously: m_active is the wanted state, and Think moves m_renderValue towards it, taking
 * glow, hidden pin and hum along.
 */
#include "level/env_effects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "app/devtools/debug_draw_queue.h"
#include "audio/sound_emitter.h"
#include "audio/sound_system.h"
#include "core/kernel/logger.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/entity_view_world.h"
#include "entity/game_logic.h"
#include "entity/save_game.h"
#include "entity/traces.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "platform/random.h"
#include "script/script_dict.h"

namespace vk2::ai {

// The records stay null until RegisterEnvEffectClasses runs; the constructors test for that.
ClassInfo* EnvShake::s_record = nullptr;
ClassInfo* EnvFade::s_record = nullptr;
ClassInfo* PhysPusher::s_record = nullptr;
ClassInfo* BloodSplatDecal::s_record = nullptr;
ClassInfo* StaticShield::s_record = nullptr;

namespace {

// kLevel marks fields that are saved and can also be set by a level key; kSave is for fields with
// no key, whose rows pass nullptr as the key name.
constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr uint32_t kSave = DescFlags::kSaved;
constexpr float kPi = 3.14159265f;

// Clamped into [lo, hi]; NaN becomes lo.
float Clamp(float v, float lo, float hi) { return v >= lo ? (v <= hi ? v : hi) : lo; }

// Both operands are cast first, since an integer division would give 0 for every draw below the
// maximum.
float Random01() { return static_cast<float>(plat::Random()) / static_cast<float>(plat::kRandMax); }

// The entity's own settings-like role: off the update list, no body, and
// (unless it is drawn) nothing to render.
void MakeSettingsEntity(BaseEntity* e, bool render) {
    e->SetUpdating(false);
    if (!render) e->SetFlag(EntityFlags::kNothingToRender, true);
    e->SetFlag(EntityFlags::kNoPhysics, true);
}

// Folds "no definition" and "definition without a valid table" into one null, so the caller has a
// single pointer to test.
const ScriptDict* DefTable(const BaseEntity* e) {
    const EntityDef* def = e->GetDef();
    return def && def->table.IsValid() ? &def->table : nullptr;
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& EnvShake::StaticClassDesc() {
    // An action row names a value type only when its handler reads the parameter: SetAmplitude
    // takes a float, StartShake takes nothing.
    static const ClassDescEntry entries[] = {
        DescProperty("m_amplitude", offsetof(EnvShake, m_amplitude), PROP_FLOAT, kLevel, "amplitude"),
        DescProperty("m_frequency", offsetof(EnvShake, m_frequency), PROP_FLOAT, kLevel, "frequency"),
        DescProperty("m_radius", offsetof(EnvShake, m_radius), PROP_FLOAT, kLevel, "radius"),
        DescProperty("m_duration", offsetof(EnvShake, m_duration), PROP_FLOAT, kLevel, "duration"),
        DescProperty("m_playerOriented", offsetof(EnvShake, m_playerOriented), PROP_BOOL, kLevel,
                     "player_oriented"),
        DescAction("ActionStartShake", "StartShake", static_cast<ActionHandler>(&EnvShake::ActionStartShake)),
        DescAction("ActionSetAmplitude", "SetAmplitude", static_cast<ActionHandler>(&EnvShake::ActionSetAmplitude),
                   PROP_FLOAT),
        DescAction("ActionSetFrequency", "SetFrequency", static_cast<ActionHandler>(&EnvShake::ActionSetFrequency),
                   PROP_FLOAT),
        DescAction("ActionSetRadius", "SetRadius", static_cast<ActionHandler>(&EnvShake::ActionSetRadius),
                   PROP_FLOAT),
        DescAction("ActionSetDuration", "SetDuration", static_cast<ActionHandler>(&EnvShake::ActionSetDuration),
                   PROP_FLOAT),
    };
    // The count comes from the array itself, so a new row needs no second edit. The last argument
    // links to the base class's descriptor.
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "EnvShake",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}

const ClassDesc& EnvFade::StaticClassDesc() {
    // The colour has two forms: the field is a packed PROP_COLOR, while the SetFadeColor action
    // takes a vector of channels that ColorFromChannels packs.
    static const ClassDescEntry entries[] = {
        DescProperty("m_color", offsetof(EnvFade, m_color), PROP_COLOR, kLevel, "fade_color"),
        DescProperty("m_alpha", offsetof(EnvFade, m_alpha), PROP_FLOAT, kLevel, "fade_alpha"),
        DescProperty("m_fadeTime", offsetof(EnvFade, m_fadeTime), PROP_FLOAT, kLevel, "fade_time"),
        DescAction("ActionSetColor", "SetFadeColor", static_cast<ActionHandler>(&EnvFade::ActionSetColor),
                   PROP_VECTOR),
        DescAction("ActionSetAlpha", "SetFadeAlpha", static_cast<ActionHandler>(&EnvFade::ActionSetAlpha),
                   PROP_FLOAT),
        DescAction("ActionSetTime", "SetFadeTime", static_cast<ActionHandler>(&EnvFade::ActionSetTime), PROP_FLOAT),
        DescAction("ActionStart", "StartFade", static_cast<ActionHandler>(&EnvFade::ActionStart)),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "EnvFade",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}

const ClassDesc& PhysPusher::StaticClassDesc() {
    // Level keys need not match field names: m_impactMode is set by "mode". Renaming a key here
    // would cut off level data that uses it.
    static const ClassDescEntry entries[] = {
        DescProperty("m_impactMode", offsetof(PhysPusher, m_impactMode), PROP_INT, kLevel, "mode"),
        DescProperty("m_target1", offsetof(PhysPusher, m_target1), PROP_NAME, kLevel, "target1"),
        DescProperty("m_target2", offsetof(PhysPusher, m_target2), PROP_NAME, kLevel, "target2"),
        DescProperty("m_target3", offsetof(PhysPusher, m_target3), PROP_NAME, kLevel, "target3"),
        DescProperty("m_target4", offsetof(PhysPusher, m_target4), PROP_NAME, kLevel, "target4"),
        DescProperty("m_value", offsetof(PhysPusher, m_value), PROP_FLOAT, kLevel, "value"),
        DescProperty("m_atPos", offsetof(PhysPusher, m_atPos), PROP_BOOL, kLevel, "at_pos"),
        DescAction("ActionTrigger", "Trigger", static_cast<ActionHandler>(&PhysPusher::ActionTrigger)),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "PhysPusher",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}

const ClassDesc& BloodSplatDecal::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_maxSize", offsetof(BloodSplatDecal, m_maxSize), PROP_FLOAT, kLevel, "max_size"),
        DescProperty("m_projectOnStart", offsetof(BloodSplatDecal, m_projectOnStart), PROP_BOOL, kLevel,
                     "project_on_start"),
        DescAction("ActionProject", "ProjectDecal", static_cast<ActionHandler>(&BloodSplatDecal::ActionProject)),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "BloodSplatDecal",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}

const ClassDesc& StaticShield::StaticClassDesc() {
    // m_renderValue and m_onlyShield have no level key. The first is saved so that a half-finished
    // fade can go on after a load, the second is set from the definition in Spawn.
    static const ClassDescEntry entries[] = {
        DescProperty("m_active", offsetof(StaticShield, m_active), PROP_BOOL, kLevel, "active"),
        DescProperty("m_width", offsetof(StaticShield, m_width), PROP_FLOAT, kLevel, "width"),
        DescProperty("m_renderValue", offsetof(StaticShield, m_renderValue), PROP_FLOAT, kSave, nullptr),
        DescProperty("m_onlyShield", offsetof(StaticShield, m_onlyShield), PROP_BOOL, kSave, nullptr),
        DescAction("ActionActivate", "Activate", static_cast<ActionHandler>(&StaticShield::ActionActivate)),
        DescAction("ActionDeactivate", "Deactivate", static_cast<ActionHandler>(&StaticShield::ActionDeactivate)),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "StaticShield",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

// --- EnvShake.

EnvShake::EnvShake() {
    // One call fills all five records, so whichever of these classes is built first registers the
    // others too.
    if (!s_record) RegisterEnvEffectClasses();
    SetClassInfo(s_record);
    MakeSettingsEntity(this, false);
}

void EnvShake::Spawn(const ScriptDict& defTable) {
    BaseEntity::Spawn(defTable);
    // Without a valid table the fields stay as they are, which for a fresh shaker means 0.8, 80,
    // 30 and 5 from the header.
    if (!defTable.IsValid()) return;
    defTable.GetFloat("amplitude", m_amplitude);
    defTable.GetFloat("frequency", m_frequency);
    defTable.GetFloat("radius", m_radius);
    defTable.GetFloat("duration", m_duration);
    defTable.GetBool("player_oriented", m_playerOriented);
}

// Evaluated once, when StartShake fires, so the centre is where the player or the shaker stands at
// that moment. Missing game logic or a missing player falls back to the shaker's own position.
Vec3 EnvShake::ShakeCentre() {
    GameLogic* logic = GetGameLogic();
    BaseEntity* player = m_playerOriented && logic ? logic->GetPlayerEntity(0) : nullptr;
    return player ? player->GetPos() : GetPos();
}

void EnvShake::ActionStartShake(const ActionArgs&) {
    // Level values are not clamped; one that is not a number would carry
    // into the camera.
    if (!std::isfinite(m_amplitude) || !std::isfinite(m_frequency) || !std::isfinite(m_radius) ||
        !std::isfinite(m_duration)) {
        VK2_ERROR("EnvShake '%s': settings are not finite numbers, no shake", GetName());
        return;
    }
    GetPlayerView().AddShake(ShakeCentre(), m_radius, m_amplitude, m_frequency, m_duration, -1);
}
// The four setters limit what an action may store: an amplitude of 35 becomes 20, and a NaN
// becomes 0. Values set this way therefore pass the finite test in ActionStartShake.
void EnvShake::ActionSetAmplitude(const ActionArgs& a) { m_amplitude = Clamp(a.parameter.AsFloat(), 0.0f, 20.0f); }
void EnvShake::ActionSetFrequency(const ActionArgs& a) { m_frequency = Clamp(a.parameter.AsFloat(), 0.0f, 200.0f); }
void EnvShake::ActionSetRadius(const ActionArgs& a) { m_radius = Clamp(a.parameter.AsFloat(), 0.0f, 1000.0f); }
void EnvShake::ActionSetDuration(const ActionArgs& a) { m_duration = Clamp(a.parameter.AsFloat(), 0.0f, 360.0f); }

// --- EnvFade.

EnvFade::EnvFade() {
    if (!s_record) RegisterEnvEffectClasses();
    SetClassInfo(s_record);
    MakeSettingsEntity(this, false);
}

uint32_t EnvFade::ColorFromChannels(const Vec3& rgb) {
    // Clamped before the conversion: no out-of-range float reaches it.
    const auto byte = [](float c) { return static_cast<uint32_t>(Clamp(c, 0.0f, 1.0f) * 255.0f); };
    // Packed as alpha, red, green, blue from the top byte down. Channels (1, 0.5, 0) become 255,
    // 127 and 0, giving 0xFFFF7F00. The top byte is always FF; the fade's real opacity is m_alpha.
    return 0xFF000000u | (byte(rgb.x) << 16) | (byte(rgb.y) << 8) | byte(rgb.z);
}

void EnvFade::Spawn(const ScriptDict& defTable) {
    BaseEntity::Spawn(defTable);
    // With no table the colour and alpha are left alone and only the time is set.
    if (!defTable.IsValid()) {
        m_fadeTime = 2.0f;
        return;
    }
    // A vector value or a table of three numbers.
    Vec3 rgb;
    ScriptDict channels;
    // The vector form wins if it can be read. In the table form all three numbers, indexed from 0,
    // must be present before m_color is touched, so a short table leaves the old colour in place
    // even though rgb may be partly filled.
    if (defTable.GetVec3("fade_color", rgb)) {
        m_color = ColorFromChannels(rgb);
    } else if (defTable.GetDict(channels, "fade_color") && channels.GetFloatAt(0, rgb.x) &&
               channels.GetFloatAt(1, rgb.y) && channels.GetFloatAt(2, rgb.z)) {
        m_color = ColorFromChannels(rgb);
    }
    defTable.GetFloat("fade_alpha", m_alpha);
    defTable.GetFloat("fade_time", m_fadeTime);
}

// Colour channels are clamped on the way in; alpha and time are stored as given, which is why
// ActionStart tests those two.
void EnvFade::ActionSetColor(const ActionArgs& a) { m_color = ColorFromChannels(a.parameter.AsVec3()); }
void EnvFade::ActionSetAlpha(const ActionArgs& a) { m_alpha = a.parameter.AsFloat(); }
void EnvFade::ActionSetTime(const ActionArgs& a) { m_fadeTime = a.parameter.AsFloat(); }

void EnvFade::ActionStart(const ActionArgs&) {
    // Tests only that the numbers are finite. The colour needs no test, being an integer.
    if (!std::isfinite(m_alpha) || !std::isfinite(m_fadeTime)) {
        VK2_ERROR("EnvFade '%s': alpha or time is not a finite number, no fade", GetName());
        return;
    }
    // Undoes the packing of ColorFromChannels: 0xFFFF7F00 gives red 1, green 127/255 or about
    // 0.498, and blue 0. The packed alpha byte is ignored.
    FadeColor c;
    c.r = static_cast<float>((m_color >> 16) & 0xFF) / 255.0f;
    c.g = static_cast<float>((m_color >> 8) & 0xFF) / 255.0f;
    c.b = static_cast<float>(m_color & 0xFF) / 255.0f;
    c.a = m_alpha;
    GetPlayerView().FadeScreen(c, m_fadeTime);
}

// --- PhysPusher.

PhysPusher::PhysPusher() {
    if (!s_record) RegisterEnvEffectClasses();
    SetClassInfo(s_record);
    MakeSettingsEntity(this, false);
}

// Pushes along row 2 of the pusher's world transform. With that axis at (0, 0, 1) and m_value 500,
// v is (0, 0, 500), and every target gets the same vector whatever its own position or facing.
void PhysPusher::ActionTrigger(const ActionArgs& args) {
    const Matrix44& m = GetWorldTransform();
    const Vec3 d = m.GetRow(2);
    const Vec3 at = m.GetTranslation();
    const Vec3 v = d * m_value;
    // Targets are handled independently: an empty slot is skipped silently, and a name that can't
    // be resolved or has no body is logged without stopping the others.
    for (const EntityName* name : {&m_target1, &m_target2, &m_target3, &m_target4}) {
        if (name->IsEmpty()) continue;
        BaseEntity* target = ResolveEventTarget(name->CStr(), args.activator, args.caller);
        if (!target) {
            VK2_ERROR("Could not find target '%s' for PhysPusher '%s'", name->CStr(), GetName());
            continue;
        }
        PhysicsObject* body = target->GetPhysicsObject();
        if (!body) {
            VK2_ERROR("Target '%s' for PhysPusher '%s' has no physics", name->CStr(), GetName());
            continue;
        }
        // Woken before the push, so that a body at rest is being simulated when the force or
        // velocity reaches it.
        body->WakeUp();
        // Modes 0 and 1 share these calls and differ only in the mode number handed on. With
        // m_atPos the force acts at the pusher's position, so it can turn the body as well as move
        // it.
        if (m_impactMode == 0 || m_impactMode == 1) {
            if (m_atPos) body->AddForceAtPos(v, at, m_impactMode);
            else body->AddForce(v, m_impactMode);
        } else if (m_impactMode == 2) {
            // Replaces the velocity the body had, so m_value is a speed here and m_atPos plays no
            // part.
            body->SetLinearVelocity(v);
        }
        // Runs for any mode, even one that matched no branch above. The spin is set, not added:
        // 7.853982 radians a second about the push axis is 1.25 turns a second, whatever m_value
        // is.
        body->SetAngularVelocity(d * kSpin);
    }
}

void PhysPusher::DrawDebug() {
    BaseEntity::DrawDebug();
    if (!DebugDraw::Get()) return;
    const Matrix44& m = GetWorldTransform();
    // Shows one length of the axis that ActionTrigger pushes along.
    DebugDraw::AddLine(m.GetTranslation(), m.GetTranslation() + m.GetRow(2), 0.0f, 0xFFFFFF00u);
}

// --- BloodSplatDecal.

BloodSplatDecal::BloodSplatDecal() {
    if (!s_record) RegisterEnvEffectClasses();
    SetClassInfo(s_record);
    // Passing true leaves kNothingToRender unset, unlike in the shake, fade and pusher.
    MakeSettingsEntity(this, true);
}

bool BloodSplatDecal::PostSpawn() {
    if (!BaseEntity::PostSpawn()) return false;
    // Think removes the entity, so in the editor it must stay off the update list or the placed
    // decal would vanish. With project_on_start off it waits for the ProjectDecal action.
    SetUpdating(m_projectOnStart && !GetEntityViewWorld().IsEditor());
    return true;
}

// Only schedules the work; the trace and the decal happen in the next Think.
void BloodSplatDecal::ActionProject(const ActionArgs&) { SetUpdating(true); }

// Runs once per entity. Whether the ray hits, misses or the size is refused, the end is the same:
// updating off and the entity removed.
void BloodSplatDecal::Think() {
    static const char* const kNames[3] = {"man_blood_01", "man_blood_02", "man_blood_03"};
    const Matrix44& m = GetWorldTransform();
    const Vec3 from = m.GetTranslation();
    TraceResult hit;
    // The ray starts at the entity and reaches kRayLength times row 2, so 10 units for an axis of
    // length 1.
    TraceLine(nullptr, from, from + m.GetRow(2) * kRayLength, hit, 3, 2);
    // A bad size is reported only if there was a surface to mark; a miss passes silently. The
    // negated form also catches NaN, for which a plain "<= 0" test would be false.
    if (hit.entity && !(std::isfinite(m_maxSize) && m_maxSize > 0.0f)) {
        VK2_ERROR("BloodSplatDecal '%s': bad max_size %g, no decal", GetName(), double(m_maxSize));
    } else if (hit.entity) {
        const Vec3 n = hit.normal.GetNormalized();
        // Any direction across the surface, then turned about its normal.
        const Vec3 helper = std::fabs(n.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
        // The helper must not be parallel to the normal, or the cross product would be zero and
        // have no direction. A floor normal of (0, 1, 0) fails the 0.9 test, so the helper is (1,
        // 0, 0) and the tangent comes out as (0, 0, -1).
        const Vec3 tangent = n.Cross(helper).GetNormalized();
        // Spreads 0..1 over a full turn: a draw of 0.75 gives 90 degrees, about 1.571 radians.
        const float angle = (Random01() * 360.0f - 180.0f) * (kPi / 180.0f);
        const Vec3 turned = Matrix44::FromQuat(Quat::FromAxisAngle(n, angle)).TransformVector(tangent);
        // Between half of m_maxSize and all of it: with 2 and a draw of 0.5 the size is 1.5.
        const float size = m_maxSize * 0.5f * (1.0f + Random01());
        // The 3 must match the length of kNames; adding a name means changing both.
        const char* name = kNames[plat::Random() % 3];
        // The body that was hit is mapped to its bone, so the decal is tied to the part of the
        // entity that the ray struck.
        hit.entity->AddDecal(name, hit.point, n, turned, size, hit.entity->GetBoneForBody(hit.object));
    }
    SetUpdating(false);
    Remove();
}

void BloodSplatDecal::DrawDebugInfo(bool, uint32_t, uint32_t, float alpha) {
    if (!DebugDraw::Get()) return;
    const Matrix44& m = GetWorldTransform();
    // Clamped so that the value fits in eight bits before the shift: alpha 0.5 gives 127 and the
    // colour 0x7FFF0000.
    const uint32_t a = static_cast<uint32_t>(Clamp(alpha, 0.0f, 1.0f) * 255.0f);
    DebugDraw::AddLine(m.GetTranslation(), m.GetTranslation() + m.GetRow(2), 0.0f, (a << 24) | 0x00FF0000u);
}

// --- StaticShield.

StaticShield::StaticShield() {
    if (!s_record) RegisterEnvEffectClasses();
    SetClassInfo(s_record);
    // The shield needs Think every frame for its fade and hum, so it doesn't go through
    // MakeSettingsEntity, which would take it off the update list.
    SetUpdating(true);
}

void StaticShield::SetParam(int slot, float value) {
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    // Without a render entity or a hook the value is dropped, not kept for later, so it has to be
    // sent again once something can show it.
    if (m_renderInstance && m_renderInstance->renderEntity && hooks.setMaterialParam)
        hooks.setMaterialParam(m_renderInstance->renderEntity, slot, value);
}

void StaticShield::SetPin(int pin, uint32_t value) {
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (m_renderInstance && m_renderInstance->renderEntity && hooks.setPin)
        hooks.setPin(m_renderInstance->renderEntity, pin, value);
}

void StaticShield::StopHum() {
    // No emitter yet: nothing ever played.
    if (SoundEmitter* emitter = GetSoundEmitter()) SoundEmitter::StopCue(emitter, kHumCue);
}

void StaticShield::ShowIntensity() {
    // The material gets twice the intensity: 0.25 is sent as 0.5, full glow as 2. Think uses the
    // same scale, so the two must change together.
    SetParam(0, 2.0f * m_renderValue);
    SetPin(kHiddenPin, m_renderValue <= 0.0f ? 1u : 0u);
}

void StaticShield::Spawn(const ScriptDict& defTable) {
    BaseEntity::Spawn(defTable);
    // Slot 1 holds a random value drawn per shield. It isn't stored in a field, so LoadRuntime
    // draws a new one.
    SetParam(1, Random01());
    bool only = false;
    if (defTable.IsValid() && defTable.GetBool("only_shield", only)) m_onlyShield = only;
}

void StaticShield::SetWidth(float width) {
    if (m_onlyShield) return;
    // The clamped width is stored before the model test, so m_width is in range even when there
    // are no joints to move yet. A width of 30 becomes 20, which puts the joints at -10 and 10.
    m_width = Clamp(width, 2.0f, 20.0f);
    if (!GetModel()) return;
    const float half = m_width * 0.5f;
    // A joint the model lacks is skipped: bone -1 would stand for the entity.
    const struct {
        const char* name;
        float x;
    } joints[2] = {{"joint_left", -half}, {"joint_right", half}};
    for (const auto& j : joints) {
        const int bone = FindBone(j.name);
        if (bone < 0) continue;
        Matrix44 local = GetBoneLocalTransform(bone);
        // Row 3 holds the translation. Only x is replaced, so each joint keeps its height, depth
        // and rotation.
        local.m[3][0] = j.x;
        SetBoneLocalTransform(bone, local);
    }
    // Only the x extent follows the width; y and z keep the bounds the entity already had.
    Vec3 lo = m_localMin, hi = m_localMax;
    lo.x = -half;
    hi.x = half;
    SetLocalBounds(lo, hi);
}

bool StaticShield::Load(xml::Node node) {
    if (!BaseEntity::Load(node)) return false;
    // Comes after the base load because the steps from here on read m_width and m_active, both of
    // which have level keys.
    SetWidth(m_width);
    m_renderValue = m_active ? 0.0f : 1.0f;
    SetParam(0, m_active ? 2.0f : 0.0f);
    if (!m_active) SetPin(kHiddenPin, 1);
    return true;
}

void StaticShield::LoadRuntime(SaveGame& save) {
    BaseEntity::LoadRuntime(save);
    SetParam(1, Random01());
    // A fully lit shield is at rest, so Think would never send its glow again and it has to be
    // sent here. A shield caught in mid-fade needs nothing, as the next Think sends its value.
    if (m_active && m_renderValue >= 1.0f) {
        SetParam(0, 2.0f);
        SetPin(kHiddenPin, 0);
    }
}

PhysicsObject* StaticShield::Collider() const {
    if (m_onlyShield) return m_physicsObject;
    return m_shieldBody ? m_shieldBody : m_physicsObject;
}

void StaticShield::SetActive(bool on) {
    m_active = on;
    PhysicsObject* collider = Collider();
    // m_active has already changed, so a shield without a body still fades in and out.
    if (!collider) return;
    if (on) {
        if (PhysicsThreadAllowed()) collider->EnableCollision(true);
    } else {
        collider->EnableCollision(false);
    }
}

void StaticShield::Think() {
    // A think function set on the entity runs first, before this frame's fade.
    if (ThinkFn think = GetThink()) (this->*think)();
    // At 0.5 a second a full fade takes two seconds; a frame of 0.1 seconds moves the intensity by
    // 0.05.
    const float step = kFadeRate * GameClock::delta;
    if (m_active && m_renderValue < 1.0f) {
        m_renderValue = Clamp(m_renderValue + step, 0.0f, 1.0f);
        SetParam(0, 2.0f * m_renderValue);
        // The pin is cleared from the first step of fading in but set only at the end of fading
        // out, so the glow is visible for the whole of both fades.
        SetPin(kHiddenPin, 0);
        SetSoundVolume(kHumCue, m_renderValue);
    } else if (!m_active && m_renderValue > 0.0f) {
        m_renderValue = Clamp(m_renderValue - step, 0.0f, 1.0f);
        SetParam(0, 2.0f * m_renderValue);
        SetSoundVolume(kHumCue, m_renderValue);
        // Clamp returns exactly 0 at the end, so this is reached once per fade-out; afterwards
        // neither branch runs until the state changes.
        if (m_renderValue <= 0.0f) {
            SetPin(kHiddenPin, 1);
            StopHum();
        }
    }
    SoundSystem* sound = SoundSystem::Get();
    // Compares squared lengths to avoid a square root: 400 means within 20 units of the bounds'
    // centre. With no sound system near is false.
    const bool near = sound && (sound->ListenerPosition() - GetBoundsCenter()).LengthSq() < kHumRangeSq;
    if (near && m_renderValue > 0.0f) {
        const ScriptDict* def = DefTable(this);
        const char* hum = nullptr;
        // The playing test keeps the hum from being restarted every frame. A definition without a
        // "sound" entry leaves the shield silent.
        if (!IsSoundPlaying(kHumCue) && def && def->GetString("sound", hum) && hum)
            PlaySound(this, kHumCue, hum, 1);
    } else {
        StopHum();
    }
}

bool StaticShield::SetProperty(const char* key, const char* text) {
    const bool result = BaseEntity::SetProperty(key, text);
    if (!key) return result;
    // The base call has handled the text by now, so m_active is read back here. A property edit
    // jumps straight to full or no glow, while the actions let Think fade it.
    if (std::strcmp(key, "active") == 0) {
        SetActive(m_active);
        m_renderValue = m_active ? 1.0f : 0.0f;
        ShowIntensity();
    } else if (std::strcmp(key, "width") == 0) {
        SetWidth(m_width);
    }
    return result;
}

void StaticShield::ActionActivate(const ActionArgs&) {
    // Activating an active shield does nothing, so the sound isn't played twice; ActionDeactivate
    // mirrors this.
    if (m_active) return;
    PlayDefSound("activate_sound", this, 0, 3);
    SetActive(true);
}

void StaticShield::ActionDeactivate(const ActionArgs&) {
    if (!m_active) return;
    PlayDefSound("deactivate_sound", this, 0, 3);
    SetActive(false);
}

// No body is made here, so Collider() can come back null and SetActive has to test for it.
bool StaticShield::CreatePhysics() { return false; }

void StaticShield::DestroyPhysics() {
    if (m_shieldBody) {
        // The owner is cleared before the body goes, so it no longer points at this entity.
        // Nulling the pointer afterwards keeps Collider() from returning a removed body and makes
        // a second call harmless.
        m_shieldBody->m_owner = nullptr;
        PhysicsWorld::RemoveObject(m_shieldBody);
        m_shieldBody = nullptr;
    }
    BaseEntity::DestroyPhysics();
}

// Writes exactly the one byte that LoadPhysicsState reads; if the two differed, everything after
// it in the save would be read from the wrong place.
void StaticShield::SavePhysicsState(SaveGame& save) { save.WriteByte(m_physicsObject ? 1 : 0); }

void StaticShield::LoadPhysicsState(SaveGame& save) {
    // The byte is read and dropped: the shield builds no body of its own.
    uint8_t had = 0;
    save.ReadByte(had);
}

// Can run more than once, from a constructor that finds no record and from RegisterEnvFxClasses;
// each run assigns all five records again.
void RegisterEnvEffectClasses() {
    EnvShake::s_record = FillEntityClassRecord("EnvShake", sizeof(EnvShake), &CreateClassInstance<EnvShake>, nullptr);
    EnvFade::s_record = FillEntityClassRecord("EnvFade", sizeof(EnvFade), &CreateClassInstance<EnvFade>, nullptr);
    PhysPusher::s_record =
        FillEntityClassRecord("PhysPusher", sizeof(PhysPusher), &CreateClassInstance<PhysPusher>, nullptr);
    BloodSplatDecal::s_record = FillEntityClassRecord("BloodSplatDecal", sizeof(BloodSplatDecal),
                                                      &CreateClassInstance<BloodSplatDecal>, nullptr);
    StaticShield::s_record =
        FillEntityClassRecord("StaticShield", sizeof(StaticShield), &CreateClassInstance<StaticShield>, nullptr);
}

}  // namespace vk2::ai
