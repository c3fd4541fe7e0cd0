// Text forms of vectors and quaternions.
#include "core/math/quat.h"
#include "core/math/vec3.h"
#include "core/text/format_temp.h"
#include "core/text/text_parse.h"

namespace vk2 {

const char* Vec3::ToText() const { return FormatTemp("%.3f %.3f %.3f", x, y, z); }

const char* Quat::ToText() const { return FormatTemp("%.3f %.3f %.3f %.3f", x, y, z, w); }

namespace {

// True only when the text holds exactly n numbers.
bool ParseExactly(const char* text, float* out, int n) {
    if (!text) return false;
    float buf[5];
    // Asking for n + 1 numbers exposes surplus input: "1 2 3 4" with n = 3 must fail, not lose its
    // last value. buf therefore limits n to 4, and out stays untouched on failure.
    if (ParseFloats(text, buf, n + 1) != n) return false;
    for (int i = 0; i < n; ++i) out[i] = buf[i];
    return true;
}

}  // namespace

// ToText keeps three decimals, so a round trip is lossy: 0.12345 comes back as 0.123.
bool ParseVec3(const char* text, Vec3& out) {
    float v[3];
    if (!ParseExactly(text, v, 3)) return false;
    out = {v[0], v[1], v[2]};
    return true;
}

bool ParseVec4(const char* text, float out[4]) { return ParseExactly(text, out, 4); }

bool ParseVec4(const char* text, Quat& out) {
    float v[4];
    if (!ParseExactly(text, v, 4)) return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

}  // namespace vk2
