/*
 * Turns a script list into at most four checked point lights, and puts them into the scene and
 * takes them out again. Read drops unusable entries and returns a dense array; Light converts each
 * offset from the arena's frame to the world and remembers the scene index and position. Restore
 * needs both, because an index alone does not prove that the light there is still the one added
 * here.
 */
#include "chess/battle/qte_arena_lights.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/kernel/logger.h"
#include "script/script_dict.h"
#include "world/drawing/scene_lights.h"

namespace vk2::ai {
namespace {

// The finite test turns away NaN and infinities before the range is compared.
bool InRange(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// An ARGB colour: a number, or its text in decimal or 0x hexadecimal, whole.
bool ReadArgb(const char* text, uint32_t& out)
{
    // A minus sign is refused first, because strtoull would accept it and wrap the value round.
    if (!text || !*text || *text == '-') return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it, so an old error would otherwise
    // reject a good number.
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (errno != 0 || !end || *end || v > 0xFFFFFFFFull) return false;
    out = uint32_t(v);
    return true;
}

// Why entry i can not be used, or null when it is sound.
const char* ReadOne(const ScriptDict& list, int i, ArenaLight& out)
{
    ScriptDict t;
    if (!list.GetDictAt(t, i)) return "not a table";
    if (!t.GetVec3("offset", out.offset)) return "no offset";
    if (!std::isfinite(out.offset.x) || !std::isfinite(out.offset.y) || !std::isfinite(out.offset.z))
        return "the offset is not finite";
    out.innerRadius = t.GetFloatDefault("inner", 0.0f);
    out.outerRadius = t.GetFloatDefault("outer", 0.0f);
    if (!InRange(out.innerRadius, 0.0f, 100.0f) || !InRange(out.outerRadius, 0.0f, 100.0f))
        return "a radius is out of 0..100";
    if (!(out.outerRadius > out.innerRadius)) return "the outer radius is not above the inner one";
    out.intensity = t.GetFloatDefault("intensity", 1.0f);
    if (!InRange(out.intensity, 0.0f, 8.0f)) return "the intensity is out of 0..8";
    out.color = 0xFFFFFFFFu;
    if (t.GetFieldType("color") != kScriptNil) {
        const char* text = nullptr;
        if (!t.GetString("color", text) || !text || !ReadArgb(text, out.color)) return "the colour is not ARGB";
    }
    return nullptr;
}

}  // namespace

int ArenaLights::Read(const ScriptDict& list, ArenaLight* out)
{
    if (!list.IsValid()) return 0;
    const int length = list.GetLength();
    int count = 0;
    for (int i = 0; i < length; ++i) {
        // Tested before the entry is read, so the message about extra lights appears at most once.
        if (count == kMaxLights) {
            VK2_ERROR("QTE_Prepare: only %d arena lights are used (%d given)", kMaxLights, length);
            break;
        }
        ArenaLight light;
        if (const char* why = ReadOne(list, i, light)) {
            VK2_ERROR("QTE_Prepare: arena light %d is left out (%s)", i + 1, why);
            continue;
        }
        out[count++] = light;
    }
    return count;
}

void ArenaLights::Light(const Matrix44& arena, const ArenaLight* lights, int count)
{
    // Empties the arrays first, since new lights are written from index 0 upward.
    Restore();
    for (int i = 0; i < count && i < kMaxLights; ++i) {
        const ArenaLight& l = lights[i];
        rend::LightDesc d;
        d.position = arena.GetRow(0) * l.offset.x + arena.GetRow(1) * l.offset.y + arena.GetRow(2) * l.offset.z +
                     arena.GetTranslation();
        d.innerRadius = l.innerRadius;
        d.outerRadius = l.outerRadius;
        d.diffuseColor = d.specularColor = l.color;
        d.intensity = l.intensity;
        const uint8_t index = rend::Scene::AddLight(d);
        if (index == rend::kNoLight) break;  // the scene said why
        m_indices[m_count] = index;
        // Kept as the exact value given to the scene, which is why Restore can compare with ==.
        m_positions[m_count] = d.position;
        ++m_count;
    }
}

void ArenaLights::Restore()
{
    for (int i = 0; i < m_count; ++i) {
        const rend::SceneLight* l = rend::Scene::GetLight(m_indices[i]);
        // A scene emptied meanwhile may have given the index to another light.
        if (l && l->record.x == m_positions[i].x && l->record.y == m_positions[i].y &&
            l->record.z == m_positions[i].z)
            rend::Scene::RemoveLight(m_indices[i]);
    }
    m_count = 0;
}

}  // namespace vk2::ai
