/*
 * Supplies particle updates with in-place compaction and emitters with random scalars and
 * directions. The cone routines share one local draw, which a frame of four rows then carries into
 * place. No state is kept here beyond that of the random generator.
 */
#include "particles/emission_routines.h"

#include <cmath>

#include "particles/particle_pools.h"
#include "platform/random.h"

namespace vk2::rend {

// Moves each run of survivors down over the gaps and keeps their order. With 2, 3 and 6 dead of 9,
// records 4 and 5 move to 2, then 7 and 8 move to 4, leaving six. The indices must ascend, and
// countBefore is the count before the removal.
void ParticleBlock::RemoveDeadRecords(const DeadList& dead, void* records, uint32_t recordSize, uint32_t countBefore) {
    if (dead.count == 0 || !records) return;
    uint8_t* base = static_cast<uint8_t*>(records);
    uint32_t start = dead.index[0], run = 1, removed = 0;
    auto move = [&](uint32_t from, uint32_t to) {
        // Records [from, to) go down to start - removed.
        if (to > from) std::memmove(base + size_t(start - removed) * recordSize, base + size_t(from) * recordSize,
                                    size_t(to - from) * recordSize);
    };
    for (uint32_t k = 1; k < dead.count; ++k) {
        if (dead.index[k] == start + run) {
            ++run;
            continue;
        }
        move(start + run, dead.index[k]);
        removed += run;
        start = dead.index[k];
        run = 1;
    }
    if (countBefore > start + run) move(start + run, countBefore);
}

float RandomUnit() { return float(plat::Random()) / 32767.0f; }

Vec3 RandomUnitVector() {
    const int a = plat::Random(), b = plat::Random(), c = plat::Random();
    constexpr float k = 2.0f / 32767.0f;
    const Vec3 v(float(c) * k - 1.0f, float(b) * k - 1.0f, float(a) * k - 1.0f);
    // The small term keeps the divisor above 0; draws very near the cube's centre come out shorter
    // than one.
    return v * (1.0f / std::sqrt(v.LengthSq() + 1.1920929e-7f));
}

namespace {

// Rounding lets u x 2s - s pass s: the roots take no negative value.
inline float RootOfNonNegative(float v) { return std::sqrt(v > 0.0f ? v : 0.0f); }

Vec3 ConeLocal(float s) {
    const int a = plat::Random(), b = plat::Random();
    const float p = float(a) * (2.0f * s) / 32767.0f - s;
    const float w = RootOfNonNegative(s * s - p * p);
    const float q = float(b) * (2.0f * w) / 32767.0f - w;
    // The 0.01 keeps h at about 0.1 or more for s up to 1 and makes the length sqrt(1.01),
    // slightly over one. With s = 0.5 and p = 0.3, w is 0.4.
    const float h = RootOfNonNegative(1.0f - p * p - q * q + 0.01f);
    return {p, q, h};
}

}  // namespace

Vec3 RandomPointInCone(const Matrix44& frame, float s) {
    const Vec3 l = ConeLocal(s);
    return frame.GetRow(0) * l.x + frame.GetRow(1) * l.y + frame.GetRow(2) * l.z + frame.GetRow(3);
}

Vec3 RandomConeDirection(const Vec3& x, const Vec3& y, const Vec3& d, float s) {
    Matrix44 frame;
    frame.SetRow(0, x, 0.0f);
    frame.SetRow(1, y, 0.0f);
    frame.SetRow(2, d, 0.0f);
    frame.SetRow(3, Vec3(), 1.0f);
    return RandomPointInCone(frame, s);
}

}  // namespace vk2::rend
