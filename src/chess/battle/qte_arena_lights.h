#pragma once
// The quick-time arena's lighting: a few point lights placed in the arena's
// frame while a fight runs, so that the two fighters stand out from the
// board, and taken away when it ends. The lights come from the fight's
// settings ("arena_lights": a list of tables, see Read).
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/vec3.h"

namespace vk2 {
class ScriptDict;
}

namespace vk2::ai {

// One light of the arena: its place in the arena's frame (x across the
// fight toward the camera's side, y up, z along the fight), its reach and
// its colour.
struct ArenaLight {
    Vec3 offset{0.0f, 0.0f, 0.0f};
    float innerRadius = 0.0f;
    float outerRadius = 0.0f;
    uint32_t color = 0xFFFFFFFFu;  // ARGB
    float intensity = 1.0f;
};

class ArenaLights {
public:
    // A drawn item takes at most four lights.
    static constexpr int kMaxLights = 4;

    // Reads the list: each entry {offset = Vec3, inner, outer, color (ARGB
    // as a number or text), intensity}. An entry that does not hold together
    // (not a table, no offset, outer not above inner, a radius out of
    // 0..100, an intensity out of 0..8, a bad colour) is logged and left
    // out; entries past the fourth are left out with one line. Returns the
    // count written to out.
    static int Read(const ScriptDict& list, ArenaLight* out);

    // Adds the lights to the scene in the arena's frame (rows 0..2 its
    // axes, row 3 its origin); lights already up go first.
    void Light(const Matrix44& arena, const ArenaLight* lights, int count);
    // Takes the lights away again; a light the scene no longer holds as
    // ours is left alone.
    void Restore();
    int Count() const { return m_count; }
    // The scene index of light i, 255 for none.
    uint8_t Index(int i) const { return i >= 0 && i < m_count ? m_indices[i] : 255; }

private:
    uint8_t m_indices[kMaxLights] = {};
    Vec3 m_positions[kMaxLights];
    int m_count = 0;
};

}  // namespace vk2::ai
