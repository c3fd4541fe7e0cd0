/*
 * Blends the global fog console variables towards the values held by a fog entity.
 * ApplyFogSettings takes the current variables as the starting point and switches updating on;
 * Think then writes an interpolated set on each call and switches updating off when the blend has
 * ended. The updating flag thus doubles as the mark of a running blend, and both steps take their
 * time from GameClock::gameTime.
 */
#include "entity/env_fog.h"

#include <cstddef>

#include "app/clock/game_clock.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"

namespace vk2::ai {

ClassInfo EnvFog::s_classInfo("EnvFog", sizeof(EnvFog), &CreateClassInstance<EnvFog>, &DestroyClassInstance,
                              &BaseEntity::s_classInfo);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& EnvFog::StaticClassDesc() {
    constexpr uint32_t k = DescFlags::kSaved | DescFlags::kKeyed;
    static const ClassDescEntry entries[] = {
        DescProperty("m_fogColor", offsetof(EnvFog, m_fogColor), PROP_COLOR, k, "fog_color"),
        DescProperty("m_fogStart", offsetof(EnvFog, m_fogStart), PROP_FLOAT, k, "fog_start"),
        DescProperty("m_fogEnd", offsetof(EnvFog, m_fogEnd), PROP_FLOAT, k, "fog_end"),
        DescProperty("m_fogPower", offsetof(EnvFog, m_fogPower), PROP_FLOAT, k, "fog_power"),
        DescProperty("m_fogThreshold", offsetof(EnvFog, m_fogThreshold), PROP_FLOAT, k, "fog_threshold"),
        DescProperty("m_fadeTime", offsetof(EnvFog, m_fadeTime), PROP_FLOAT, k, "lerp_time"),
        DescAction("ActionApplyFogSettings", "ApplyFogSettings",
                   static_cast<ActionHandler>(&EnvFog::ActionApplyFogSettings)),
    };
    // The count must equal the number of entries above: six properties and one action.
    static const ClassDesc desc{entries, 7, "EnvFog", &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

EnvFog::EnvFog() {
    SetClassInfo(&s_classInfo);
    SetUpdating(false);
    m_flags = static_cast<uint16_t>(m_flags | (1u << 6) | (1u << 9));
    m_blend.startTime = 0.0f;
}

void EnvFog::ApplyFogSettings() {
    // A request during a blend is dropped, not queued.
    if (m_flags & EntityFlags::kUpdating) return;  // a blend runs
    SetUpdating(true);
    // Both lists are filled by position, so they must keep the same order: color, start, end,
    // power, threshold.
    m_blend.Start({cvars::g_fogColor.GetUInt(), cvars::g_fogNearDist.GetFloat(), cvars::g_fogFarDist.GetFloat(),
                   cvars::g_fogPower.GetFloat(), cvars::g_fogThreshold.GetFloat()},
                  {m_fogColor, m_fogStart, m_fogEnd, m_fogPower, m_fogThreshold}, GameClock::gameTime);
}

void EnvFog::Think() {
    // The target is read again on each call, so changing a property during a blend redirects it.
    m_blend.to = {m_fogColor, m_fogStart, m_fogEnd, m_fogPower, m_fogThreshold};
    const FogValues v = m_blend.Step(GameClock::gameTime, m_fadeTime);
    // Tested after the step, so the final values are still written below before updating stops.
    if (!m_blend.Running()) SetUpdating(false);
    cvars::g_fogColor.SetUInt(v.color);
    cvars::g_fogNearDist.SetFloat(v.start);
    cvars::g_fogFarDist.SetFloat(v.end);
    cvars::g_fogPower.SetFloat(v.power);
    cvars::g_fogThreshold.SetFloat(v.threshold);
}

}  // namespace vk2::ai
