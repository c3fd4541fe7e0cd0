/*
 * Picks the fogscape whose fog applies to the scene camera and hands it to the environment
 * settings. PostSpawn puts the entity in their list and Remove takes it out, so the global
 * settings must exist before a fogscape spawns. In between, their Think calls Update, which tests
 * range, sight and distance against the current fogscape and, on a win, starts a blend. Enabling
 * or disabling only flips a flag that the next Update reads.
 */
#include "entity/env_fogscape.h"

#include <cstddef>

#include "core/kernel/logger.h"
#include "entity/environment_settings.h"
#include "entity/traces.h"
#include "render/commands/debug_draw.h"
#include "world/scene.h"

namespace vk2::ai {
namespace {

Vec3 SceneCameraPosition() {
    const rend::SceneState& s = rend::GetSceneState();
    return s.currentCamera ? s.currentCamera->position : s.ownCamera.position;
}

}  // namespace

ClassInfo EnvFogscape::s_classInfo("EnvFogscape", sizeof(EnvFogscape), &CreateClassInstance<EnvFogscape>,
                                   &DestroyClassInstance, &BaseEntity::s_classInfo);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& EnvFogscape::StaticClassDesc() {
    using E = EnvFogscape;
    constexpr uint32_t k = DescFlags::kSaved | DescFlags::kKeyed;
    // m_enabled has no key and is only flagged kSaved, while the fog values carry both flags.
    static const ClassDescEntry entries[] = {
        DescProperty("m_fogColor", offsetof(E, m_fogColor), PROP_COLOR, k, "fog_color"),
        DescProperty("m_fogStart", offsetof(E, m_fogStart), PROP_FLOAT, k, "fog_start"),
        DescProperty("m_fogEnd", offsetof(E, m_fogEnd), PROP_FLOAT, k, "fog_end"),
        DescProperty("m_fogPower", offsetof(E, m_fogPower), PROP_FLOAT, k, "fog_power"),
        DescProperty("m_fogThreshold", offsetof(E, m_fogThreshold), PROP_FLOAT, k, "fog_threshold"),
        DescProperty("m_fadeTime", offsetof(E, m_fadeTime), PROP_FLOAT, k, "lerp_time"),
        DescProperty("m_enabled", offsetof(E, m_enabled), PROP_BOOL, DescFlags::kSaved, nullptr),
        DescAction("ActionEnable", "Enable", static_cast<ActionHandler>(&E::ActionEnable)),
        DescAction("ActionDisable", "Disable", static_cast<ActionHandler>(&E::ActionDisable)),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "EnvFogscape",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

EnvFogscape::EnvFogscape() {
    SetClassInfo(&s_classInfo);
    SetUpdating(false);
    m_flags = static_cast<uint16_t>(m_flags | EntityFlags::kNothingToRender);
}

EnvFogscape* EnvFogscape::Cast(BaseEntity* entity) {
    return entity && entity->IsKindOf(s_classInfo) ? static_cast<EnvFogscape*>(entity) : nullptr;
}

float EnvFogscape::CameraDistanceSq() { return (GetPos() - SceneCameraPosition()).LengthSq(); }

bool EnvFogscape::IsNearCamera(EnvFogscape* f) {
    // Both sides are squared: an offset of (60, 0, 80) gives 3600 + 6400 = 10000, which still
    // counts as near. The range test comes first, so distant fogscapes cost no trace.
    if (!f || f->CameraDistanceSq() > kNearDistanceSq) return false;
    TraceResult trace;
    return TraceLineFromEntity(f, SceneCameraPosition(), trace);
}

void EnvFogscape::Update(EnvFogscape* f) {
    if (!f || !f->m_enabled || !IsNearCamera(f)) return;
    EnvironmentSettings* env = GetEnvironmentSettings();
    if (!env) return;
    EnvFogscape* current = env->GetCurrentFogscape();
    // Stopping here keeps a repeated visit from restarting the blend toward the same fogscape.
    if (current == f) return;
    // The current one holds its place only while enabled, in range and in sight. At 50 units
    // (2500) it beats f at 60 (3600), but once its line of sight is blocked f takes over. If no
    // fogscape qualifies, the last one stays current.
    if (current && current->m_enabled && IsNearCamera(current) &&
        current->CameraDistanceSq() <= f->CameraDistanceSq())
        return;
    // Must precede the blend, which takes its targets from whichever fogscape is current.
    env->SetCurrentFogscape(f);
    env->BlendToFogscape();
}

bool EnvFogscape::PostSpawn() {
    EnvironmentSettings* env = GetEnvironmentSettings();
    if (!env) {
        VK2_ERROR("Could not find global EnvSettings instance while spawning EnvFogscape");
        return false;
    }
    // A full list refuses the entry with an error, yet the spawn still succeeds.
    env->RegisterFogscape(this);
    return true;
}

void EnvFogscape::Remove() {
    // A second Remove skips the list, so the entity is unregistered once.
    if (!IsRemoved()) {
        if (EnvironmentSettings* env = GetEnvironmentSettings()) env->UnregisterFogscape(this);
        else VK2_ERROR("Could not find global EnvSettings instance while removing EnvFogscape");
    }
    BaseEntity::Remove();
}

bool EnvFogscape::SetProperty(const char* key, const char* text) {
    if (!BaseEntity::SetProperty(key, text)) return false;
    // Blends to the current fogscape, which need not be this one; without a current one nothing
    // happens.
    if (EnvironmentSettings* env = GetEnvironmentSettings()) env->BlendToFogscape();
    return true;
}

void EnvFogscape::DrawDebug() {
    const Vec3 p = GetPos();
    rend::DebugDrawPoint(p, 1.0f, 0.6f, m_fogColor);
    EnvironmentSettings* env = GetEnvironmentSettings();
    if (env && env->GetCurrentFogscape() == this) rend::DebugDrawRadius(p, 1.0f, 0xFF00FF00u);
}

}  // namespace vk2::ai
