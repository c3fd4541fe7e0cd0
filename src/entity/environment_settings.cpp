/*
 * The look exists twice: in this entity's members, and live in the console variables and the
 * script table. ApplySettings copies members out and ReadPostEffectParams copies live values back.
 * Fog blends and the fog actions write the variables alone, so the members keep their own fog
 * until a read-back. Each think lets up to two listed fogscapes claim the current place, which may
 * start a blend, and then steps the running blend. Fogscapes are held as handles and are resolved
 * and cast again on each use.
 */
#include "entity/environment_settings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/effect_entity.h"
#include "entity/entity_container.h"
#include "entity/env_fogscape.h"
#include "entity/save_game.h"
#include "render/commands/debug_draw.h"
#include "script/script_method_args.h"
#include "script/lua_api.h"
#include "script/script_server.h"

namespace vk2::ai {
namespace {

// Set by the first constructor to run and cleared by that same object's destructor; a later
// instance never replaces a living one.
EnvironmentSettings* g_environment = nullptr;
constexpr float kDegrees = 57.295776f;
constexpr float kRadians = 0.017453292f;

// The live fog, which in the middle of a blend differs from the settings' members.
FogValues CurrentFog() {
    return {cvars::g_fogColor.GetUInt(), cvars::g_fogNearDist.GetFloat(), cvars::g_fogFarDist.GetFloat(),
            cvars::g_fogPower.GetFloat(), cvars::g_fogThreshold.GetFloat()};
}

void SetFog(const FogValues& v) {
    cvars::g_fogColor.SetUInt(v.color);
    cvars::g_fogNearDist.SetFloat(v.start);
    cvars::g_fogFarDist.SetFloat(v.end);
    cvars::g_fogPower.SetFloat(v.power);
    cvars::g_fogThreshold.SetFloat(v.threshold);
}

// Pushes the global "PostEffects" table; false (nothing pushed) without one.
bool PushPostEffects(lua_State* L) {
    if (!L) return false;
    lua_getglobal(L, "PostEffects");
    if (lua_istable(L, -1)) return true;
    // lua_getglobal pushes a value even when the global is missing, so it has to come off again to
    // keep the stack level.
    lua_pop(L, 1);
    return false;
}

// Expects the table on top of the stack and leaves it there. When the field is not a number, out
// keeps its old value.
bool ReadNumberField(lua_State* L, const char* key, double& out) {
    lua_getfield(L, -1, key);
    // Comparing the type turns away numeric strings, which lua_tonumber would convert.
    const bool ok = lua_type(L, -1) == LUA_TNUMBER;
    if (ok) out = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return ok;
}

int ScriptApply(ScriptMethodArgs* a) {
    if (EnvironmentSettings* e = a->Self<EnvironmentSettings>(EnvironmentSettings::s_classInfo)) e->ApplySettings();
    return 0;
}

const ScriptMethod kEnvironmentScriptMethods[] = {
    {"Apply", ScriptApply},
    {nullptr, nullptr},
};

BaseEntity* ResolveEntity(EntityHandle handle) {
    EntityContainer* container = GetEntityContainer();
    return container ? container->GetEntity(handle) : nullptr;
}

}  // namespace

ClassInfo EnvironmentSettings::s_classInfo("EnvironmentSettings", sizeof(EnvironmentSettings),
                                           &CreateClassInstance<EnvironmentSettings>, &DestroyClassInstance,
                                           &BaseEntity::s_classInfo, kEnvironmentScriptMethods);

EnvironmentSettings* GetEnvironmentSettings() { return g_environment; }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& EnvironmentSettings::StaticClassDesc() {
    using E = EnvironmentSettings;
    constexpr uint32_t k = DescFlags::kSaved | DescFlags::kKeyed;
// Builds name and offset from one member token, so the two cannot drift apart; the key is given
// apart because it follows no single pattern.
#define VK2_ENV_PROP(member, type, key) DescProperty(#member, offsetof(E, member), type, k, key)
    static const ClassDescEntry entries[] = {
        VK2_ENV_PROP(m_fogColor, PROP_COLOR, "fog_color"),
        VK2_ENV_PROP(m_fogPower, PROP_FLOAT, "fog_power"),
        VK2_ENV_PROP(m_fogStart, PROP_FLOAT, "fog_start"),
        VK2_ENV_PROP(m_fogEnd, PROP_FLOAT, "fog_end"),
        VK2_ENV_PROP(m_fogThreshold, PROP_FLOAT, "fog_threshold"),
        VK2_ENV_PROP(m_ambientColor, PROP_COLOR, "ambient_color"),
        VK2_ENV_PROP(m_diffuseColor, PROP_COLOR, "diffuse_color"),
        VK2_ENV_PROP(m_specularColor, PROP_COLOR, "specular_color"),
        VK2_ENV_PROP(m_lightDir, PROP_DIRECTION, "light_dir"),
        VK2_ENV_PROP(m_shadowDir, PROP_FLOAT, "shadow_dir"),
        VK2_ENV_PROP(m_shadowDistance, PROP_FLOAT, "shadow_dist"),
        VK2_ENV_PROP(m_shadowMaxHeight, PROP_FLOAT, "shadow_height"),
        VK2_ENV_PROP(m_remapTinDelta, PROP_COLOR, "remapTinDelta"),
        VK2_ENV_PROP(m_remapBias, PROP_COLOR, "remapBias"),
        VK2_ENV_PROP(m_remapBiasAlpha, PROP_FLOAT, "remapBiasAlpha"),
        VK2_ENV_PROP(m_remapTinLerp, PROP_FLOAT, "remapTinLerp"),
        VK2_ENV_PROP(m_bloomnessFactor, PROP_FLOAT, "bloomnessFactor"),
        VK2_ENV_PROP(m_exposureScale, PROP_FLOAT, "exposureScale"),
        VK2_ENV_PROP(m_windYaw, PROP_FLOAT, "wind_yaw"),
        VK2_ENV_PROP(m_areaEffect, PROP_NAME, "area_effect"),
        VK2_ENV_PROP(m_areaEffect2, PROP_NAME, "area_effect2"),
        VK2_ENV_PROP(m_areaEffectOnSpeed, PROP_NAME, "area_effect_speed"),
        VK2_ENV_PROP(m_areaScreenEffect, PROP_NAME, "area_screen_effect"),
        VK2_ENV_PROP(m_sunFlareSize, PROP_FLOAT, "sunflare_size"),
        VK2_ENV_PROP(m_sunFlareOccl, PROP_FLOAT, "sunflare_occl"),
        VK2_ENV_PROP(m_sunFlareAngle, PROP_FLOAT, "sunflare_angle"),
        VK2_ENV_PROP(m_sunFlareColor, PROP_COLOR, "sunflare_color"),
        VK2_ENV_PROP(m_sunFlareTexture, PROP_STRING, "sunflare_texture"),
        DescAction("ActionSetFogColor", "SetFogColor", static_cast<ActionHandler>(&E::ActionSetFogColor),
                   PROP_COLOR),
        DescAction("ActionSetFogPower", "SetFogPower", static_cast<ActionHandler>(&E::ActionSetFogPower),
                   PROP_FLOAT),
        DescAction("ActionSetFogThreshold", "SetFogThreshold",
                   static_cast<ActionHandler>(&E::ActionSetFogThreshold), PROP_FLOAT),
        DescAction("ActionSetFogStart", "SetFogStart", static_cast<ActionHandler>(&E::ActionSetFogStart),
                   PROP_FLOAT),
        DescAction("ActionSetFogEnd", "SetFogEnd", static_cast<ActionHandler>(&E::ActionSetFogEnd), PROP_FLOAT),
    };
#undef VK2_ENV_PROP
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])),
                                "EnvironmentSettings", &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

EnvironmentSettings::EnvironmentSettings() {
    SetClassInfo(&s_classInfo);
    ParseCVarColor("200 150 130", m_sunFlareColor);
    m_flags = static_cast<uint16_t>(m_flags | (1u << 9) | (1u << 11));
    SetUpdating(true);
    // The array has no initialiser of its own, and entries past the count are kept at kNoEntity.
    for (EntityHandle& h : m_fogscapes) h = kNoEntity;
    if (!g_environment) g_environment = this;
}

EnvironmentSettings::~EnvironmentSettings() {
    if (g_environment == this) g_environment = nullptr;
}

bool EnvironmentSettings::SetProperty(const char* key, const char* text) {
    const bool result = BaseEntity::SetProperty(key, text);
    // Runs even when the base class refuses the key, and pushes all the settings, not just the
    // changed one.
    ApplySettings();
    return result;
}

void EnvironmentSettings::ApplySettings() {
    cvars::g_fogColor.SetUInt(m_fogColor);
    cvars::g_fogNearDist.SetFloat(m_fogStart);
    cvars::g_fogFarDist.SetFloat(m_fogEnd);
    cvars::g_fogPower.SetFloat(m_fogPower);
    cvars::g_fogThreshold.SetFloat(m_fogThreshold);
    cvars::g_ambientColor.SetUInt(m_ambientColor);
    cvars::g_diffuseColor.SetUInt(m_diffuseColor);
    cvars::g_specularColor.SetUInt(m_specularColor);
    // The direction becomes two angles in degrees: yaw around the y axis, and the angle from
    // straight up. (1, 0, 0) gives 90 and 90; the default (0, -1, 0) gives 0 and 180.
    cvars::g_lightDir.SetFloat(std::atan2(m_lightDir.x, m_lightDir.z) * kDegrees);
    // The clamp keeps acos in its domain: a y slightly beyond 1 from rounding would otherwise give
    // NaN.
    cvars::g_lightDirVert.SetFloat(std::acos(std::clamp(m_lightDir.y, -1.0f, 1.0f)) * kDegrees);
    cvars::mp_poseWindYaw.SetFloat(m_windYaw);
    cvars::g_exposureScale.SetFloat(m_exposureScale);
    cvars::g_sunFlareSize.SetFloat(m_sunFlareSize);
    cvars::g_sunFlareOccl.SetFloat(m_sunFlareOccl);
    cvars::g_sunFlareAngle.SetFloat(m_sunFlareAngle);
    cvars::g_sunFlareColor.SetUInt(m_sunFlareColor);
    PushPostEffectParams();
}

void EnvironmentSettings::PushPostEffectParams() {
    lua_State* L = g_scriptServer.GetState();
    if (!PushPostEffects(L)) return;
    // The value pushed sits above the table, hence index -2 below; lua_setfield pops it, so the
    // table is on top again for the next field.
    lua_pushinteger(L, static_cast<lua_Integer>(m_remapTinDelta));
    lua_setfield(L, -2, "remapTinDelta");
    lua_pushinteger(L, static_cast<lua_Integer>(m_remapBias));
    lua_setfield(L, -2, "remapBias");
    lua_pushnumber(L, m_remapBiasAlpha);
    lua_setfield(L, -2, "remapBiasAlpha");
    lua_pushnumber(L, m_remapTinLerp);
    lua_setfield(L, -2, "remapTinLerp");
    lua_pushnumber(L, m_bloomnessFactor);
    lua_setfield(L, -2, "bloomnessFactor");
    lua_pop(L, 1);
}

// The shadow values, area effect names and flare texture have no live copy read here, so those
// members stay as they are.
void EnvironmentSettings::ReadPostEffectParams() {
    m_fogColor = cvars::g_fogColor.GetUInt();
    m_fogStart = cvars::g_fogNearDist.GetFloat();
    m_fogEnd = cvars::g_fogFarDist.GetFloat();
    m_fogPower = cvars::g_fogPower.GetFloat();
    m_fogThreshold = cvars::g_fogThreshold.GetFloat();
    m_ambientColor = cvars::g_ambientColor.GetUInt();
    m_diffuseColor = cvars::g_diffuseColor.GetUInt();
    m_specularColor = cvars::g_specularColor.GetUInt();
    const float y = cvars::g_lightDir.GetFloat() * kRadians;
    const float v = cvars::g_lightDirVert.GetFloat() * kRadians;
    // Inverse of the angles in ApplySettings: yaw 90 and vertical 90 give (1, 0, 0) again, up to
    // rounding. The result has unit length whatever the length of the vector that was applied.
    m_lightDir = Vec3(std::sin(v) * std::sin(y), std::cos(v), std::sin(v) * std::cos(y));
    m_windYaw = cvars::mp_poseWindYaw.GetFloat();
    m_exposureScale = cvars::g_exposureScale.GetFloat();
    m_sunFlareSize = cvars::g_sunFlareSize.GetFloat();
    m_sunFlareOccl = cvars::g_sunFlareOccl.GetFloat();
    m_sunFlareAngle = cvars::g_sunFlareAngle.GetFloat();
    m_sunFlareColor = cvars::g_sunFlareColor.GetUInt();
    lua_State* L = g_scriptServer.GetState();
    // Without the table the remap and bloom members keep their values; the fog, light and flare
    // members are already updated.
    if (!PushPostEffects(L)) return;
    double n = 0;
    // Going through int64_t keeps negative numbers defined: -1 becomes 0xFFFFFFFF, while a direct
    // cast of a negative double to uint32_t is undefined.
    if (ReadNumberField(L, "remapTinDelta", n)) m_remapTinDelta = static_cast<uint32_t>(static_cast<int64_t>(n));
    if (ReadNumberField(L, "remapBias", n)) m_remapBias = static_cast<uint32_t>(static_cast<int64_t>(n));
    if (ReadNumberField(L, "remapBiasAlpha", n)) m_remapBiasAlpha = static_cast<float>(n);
    if (ReadNumberField(L, "remapTinLerp", n)) m_remapTinLerp = static_cast<float>(n);
    if (ReadNumberField(L, "bloomnessFactor", n)) m_bloomnessFactor = std::clamp(static_cast<float>(n), 0.0f, 1.0f);
    lua_pop(L, 1);
    // Writes the members back, so the table also receives the clamped bloom factor and values for
    // fields that held no number.
    PushPostEffectParams();
}

bool EnvironmentSettings::PostSpawn() {
    // A failed base spawn leaves before any effect is made or any setting is applied.
    if (!BaseEntity::PostSpawn()) return false;
    if (!m_areaScreenEffect.IsEmpty()) {
        if (EffectEntity* effect = EffectEntity::Create()) {
            effect->SetEffectByName(m_areaScreenEffect.CStr());
            effect->SetFlag(EntityFlags::kSpawnedByParent, true);
            effect->StartPlaying(true);
            GetPlayerView().AttachScreenEffect(3, effect->GetHandle());
        }
    }
    // Fills in the default only when the level gave no texture.
    if (m_sunFlareTexture.empty()) m_sunFlareTexture = kDefaultSunFlareTexture;
    ApplySettings();
    return true;
}

void EnvironmentSettings::BlendTo(const FogValues& target) {
    // Starts from the live fog, so a blend begun in the middle of another continues from the
    // values on screen without a jump.
    m_blend.Start(CurrentFog(), target, GameClock::gameTime);
}

void EnvironmentSettings::Think() {
    // Two fogscapes a think, in turn.
    const uint32_t n = m_fogscapeCount;
    // An empty list makes no pass, so the modulo by n never divides by zero; a single fogscape is
    // visited once, not twice.
    for (uint32_t visit = 0; visit < std::min(n, 2u); ++visit) {
        // Also brings the cursor back into range after the list has shrunk. With three fogscapes
        // and the cursor at 0, one think visits 0 and 1, the next 2 and 0.
        m_fogscapeCursor %= n;
        if (EnvFogscape* f = GetFogscape(m_fogscapeCursor)) EnvFogscape::Update(f);
        ++m_fogscapeCursor;
    }
    if (m_fogscapeCursor >= n) m_fogscapeCursor = 0;
    // Comes after the visits, so a blend started above is stepped in this same think. The duration
    // is read anew each time, so changing g_fogBlendTime alters a blend already under way.
    if (m_blend.Running()) SetFog(m_blend.Step(GameClock::gameTime, cvars::g_fogBlendTime.GetFloat()));
    // The sun flare's visibility joins with the flare.
}

void EnvironmentSettings::DrawDebug() {
    BaseEntity::DrawDebug();
    const Vec3 p = GetPos();
    // The line ends at the entity and runs along the light's direction.
    rend::DebugDrawLine(p - m_lightDir, p, m_diffuseColor);
}

EnvFogscape* EnvironmentSettings::GetFogscape(uint32_t i) const {
    // Null covers an index past the count, a handle that resolves to nothing and an entity of
    // another class.
    return i < m_fogscapeCount ? EnvFogscape::Cast(ResolveEntity(m_fogscapes[i])) : nullptr;
}

EnvFogscape* EnvironmentSettings::GetCurrentFogscape() const {
    return EnvFogscape::Cast(ResolveEntity(m_currentFogscape));
}

void EnvironmentSettings::SetCurrentFogscape(EnvFogscape* fogscape) {
    m_currentFogscape = fogscape ? fogscape->GetHandle() : kNoEntity;
}

void EnvironmentSettings::RegisterFogscape(EnvFogscape* fogscape) {
    if (!fogscape) return;
    // Must stay ahead of the write below, which would otherwise run past the array. Duplicates are
    // not looked for, so a fogscape should register once.
    if (m_fogscapeCount >= kMaxFogscapes) {
        VK2_ERROR("Too many EnvFogscapes (maximum %d allowed)", static_cast<int>(kMaxFogscapes));
        return;
    }
    m_fogscapes[m_fogscapeCount++] = fogscape->GetHandle();
}

void EnvironmentSettings::UnregisterFogscape(EnvFogscape* fogscape) {
    if (!fogscape) return;
    const EntityHandle handle = fogscape->GetHandle();
    if (m_currentFogscape == handle) m_currentFogscape = kNoEntity;
    // Empty entries hold kNoEntity too, so searching for that handle would drop one of them.
    if (handle == kNoEntity) return;
    for (uint32_t i = 0; i < m_fogscapeCount; ++i) {
        if (m_fogscapes[i] != handle) continue;
        // Closes the gap: removing B from A, B, C moves C to index 1, and the count falls to 2
        // with index 2 cleared.
        for (uint32_t j = i + 1; j < m_fogscapeCount; ++j) m_fogscapes[j - 1] = m_fogscapes[j];
        m_fogscapes[--m_fogscapeCount] = kNoEntity;
        return;
    }
}

void EnvironmentSettings::BlendToFogscape() {
    // Copies the values into the blend, so later changes to the fogscape have no effect until a
    // new blend starts.
    if (EnvFogscape* current = GetCurrentFogscape()) BlendTo(current->GetFogValues());
}

// LoadRuntime reads in this same order, so the two must change together. The live fog is stored as
// it stands; the blend and the current fogscape are not written here.
void EnvironmentSettings::SaveRuntime(SaveGame& save) {
    BaseEntity::SaveRuntime(save);
    save.WriteUInt(m_fogscapeCount);
    // A dead entry is still written, as kNoEntity, so the number of handles matches the count
    // before them.
    for (uint32_t i = 0; i < m_fogscapeCount; ++i) save.WriteInt(GetFogscape(i) ? m_fogscapes[i] : kNoEntity);
    save.WriteUInt(cvars::g_fogColor.GetUInt());
    save.WriteFloat(cvars::g_fogNearDist.GetFloat());
    save.WriteFloat(cvars::g_fogFarDist.GetFloat());
    save.WriteFloat(cvars::g_fogPower.GetFloat());
    save.WriteFloat(cvars::g_fogThreshold.GetFloat());
}

void EnvironmentSettings::LoadRuntime(SaveGame& save) {
    BaseEntity::LoadRuntime(save);
    uint32_t count = 0;
    if (!save.ReadUInt(count)) return;
    // A stored count of 0 leaves the present list untouched.
    if (count > 0) {
        // At most the list's room and the handles the image still holds.
        count = std::min({count, kMaxFogscapes, save.Remaining() / 4u});
        // Each handle takes 4 bytes: a count of 200 with 40 bytes left gives min(200, 128, 10) =
        // 10.
        m_fogscapeCount = count;
        for (uint32_t i = 0; i < count; ++i) {
            BaseEntity* entity = nullptr;
            save.ReadEntityRef(entity);
            // A handle that names no fogscape becomes an empty entry.
            EnvFogscape* f = EnvFogscape::Cast(entity);
            m_fogscapes[i] = f ? f->GetHandle() : kNoEntity;
        }
        for (uint32_t i = count; i < kMaxFogscapes; ++i) m_fogscapes[i] = kNoEntity;
        m_fogscapeCursor = 0;
    }
    // Starting from the live fog gives each field a defined value even if a read does not fill it.
    FogValues v = CurrentFog();
    save.ReadUInt(v.color);
    save.ReadFloat(v.start);
    save.ReadFloat(v.end);
    save.ReadFloat(v.power);
    save.ReadFloat(v.threshold);
    SetFog(v);
}

// The fog actions change the live variable and not the member, so the next ApplySettings restores
// the member's value. While a blend runs, its next step overwrites what an action has set.
void EnvironmentSettings::ActionSetFogColor(const ActionArgs& a) { cvars::g_fogColor.SetUInt(a.parameter.AsUInt()); }
void EnvironmentSettings::ActionSetFogPower(const ActionArgs& a) { cvars::g_fogPower.SetFloat(a.parameter.AsFloat()); }
void EnvironmentSettings::ActionSetFogThreshold(const ActionArgs& a) {
    cvars::g_fogThreshold.SetFloat(a.parameter.AsFloat());
}
void EnvironmentSettings::ActionSetFogStart(const ActionArgs& a) {
    cvars::g_fogNearDist.SetFloat(a.parameter.AsFloat());
}
void EnvironmentSettings::ActionSetFogEnd(const ActionArgs& a) { cvars::g_fogFarDist.SetFloat(a.parameter.AsFloat()); }

}  // namespace vk2::ai
