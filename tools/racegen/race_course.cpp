// The race's plan (see race_course.h).
#include "race_course.h"

#include <algorithm>
#include <cmath>

namespace racegen {
namespace {

using levelkit::Noise;
using levelkit::Smooth;
using vk2::Vec3;

constexpr uint32_t kCols = kLandCells + 1;
constexpr float kTau = 6.2831853f;

// The centre line's shape: a circle pushed out and in by two waves.
struct Shape {
    float a2, p2, a3, p3;
    Vec3 At(float t, float radius) const {
        const float r = radius * (1.0f + a2 * std::sin(2.0f * t + p2) + a3 * std::sin(3.0f * t + p3));
        return {std::cos(t) * r, 0.0f, std::sin(t) * r};
    }
};

// Resamples the closed line every kStep along it (its length scaled to
// kRoadLength first).
std::vector<Vec3> CentreLine(const Shape& shape) {
    constexpr int kFine = 4096;
    float unit = 0.0f;
    for (int i = 0; i < kFine; ++i)
        unit += (shape.At(kTau * float(i + 1) / kFine, 1.0f) - shape.At(kTau * float(i) / kFine, 1.0f)).Length();
    const float radius = kRoadLength / unit;
    const int count = int(std::lround(kRoadLength / kStep));
    std::vector<Vec3> out;
    float walked = 0.0f;
    Vec3 prev = shape.At(0.0f, radius);
    out.push_back(prev);
    const float step = kRoadLength / float(count);
    for (int i = 1; i <= kFine && int(out.size()) < count; ++i) {
        const Vec3 next = shape.At(kTau * float(i) / kFine, radius);
        const float len = (next - prev).Length();
        while (int(out.size()) < count && walked + len >= step * float(out.size())) {
            const float t = (step * float(out.size()) - walked) / len;
            out.push_back(prev + (next - prev) * t);
        }
        walked += len;
        prev = next;
    }
    return out;
}

// Distance from p to the road's centre line near sample i, and the sample.
float DistanceToLine(const Course& c, const Vec3& p, int& nearest) {
    float best = 1e30f;
    nearest = 0;
    for (int i = 0; i < c.Count(); ++i) {
        const float d = Level(p - c.centre[size_t(i)]).Length();
        if (d < best) best = d, nearest = i;
    }
    float line = best;
    for (int j : {c.Wrap(nearest - 1), nearest}) {
        const Vec3 a = Level(c.centre[size_t(j)]), b = Level(c.centre[size_t(c.Wrap(j + 1))]);
        const Vec3 d = b - a, q = Level(p);
        const float t = std::clamp((q - a).Dot(d) / d.Dot(d), 0.0f, 1.0f);
        line = std::min(line, (q - (a + d * t)).Length());
    }
    return line;
}

}  // namespace

Vec3 Level(const Vec3& v) { return {v.x, 0.0f, v.z}; }

std::string YawToward(const Vec3& dir) {
    const float yaw = std::atan2(-dir.x, -dir.z);
    return levelkit::Num(0.0f) + " " + levelkit::Num(std::sin(yaw * 0.5f)) + " " + levelkit::Num(0.0f) + " " +
           levelkit::Num(std::cos(yaw * 0.5f));
}

Vec3 Course::Left(int i) const {
    const Vec3& t = tangent[size_t(Wrap(i))];
    return {t.z, 0.0f, -t.x};
}

Vec3 Course::Beside(int i, float side) const {
    const Vec3 p = centre[size_t(Wrap(i))] + Left(i) * side;
    return {p.x, GroundAt(p.x, p.z), p.z};
}

float Course::GroundAt(float x, float z) const { return levelkit::GridHeightAt(heights, kLandCells, kCell, x, z); }

std::vector<Block> Course::Blocks() const {
    std::vector<Block> out;
    const Vec3 b = centre[size_t(bridge)], t = tangent[size_t(bridge)], left = Left(bridge);
    const float top = DeckTop();
    // Slot 0 concrete (deck, walls), slot 2 the railings' metal.
    out.push_back({{b.x, top - kDeckThickness * 0.5f, b.z}, t, kDeckHalfLength, kDeckThickness * 0.5f, kDeckHalfWidth, 0});
    for (float side : {-1.0f, 1.0f}) {
        const Vec3 at = b + left * (side * (kDeckHalfWidth - 0.15f));
        out.push_back({{at.x, top + 0.5f, at.z}, t, kDeckHalfLength, 0.5f, 0.15f, 2});
    }
    for (size_t k = 0; k < walls.size(); ++k) {
        const int i = walls[k];
        const Vec3 at = centre[size_t(i)] + Left(i) * (float(wallSides[k]) * 7.0f);
        // From 0.3 m under the ground to 2 m over it: the verge lies lower
        // than the road, and the cars' bodies ride a metre over their
        // wheels' ground, so a lower wall is driven over, not into.
        const float ground = GroundAt(at.x, at.z);
        out.push_back({{at.x, ground + 0.85f, at.z}, tangent[size_t(i)], 9.0f, 1.15f, 0.3f, 0});
    }
    return out;
}

Course BuildCourse(Random& r) {
    Course c;
    const Shape shape{r.Range(0.08f, 0.13f), r.Range(0.0f, kTau), r.Range(0.03f, 0.06f), r.Range(0.0f, kTau)};
    c.centre = CentreLine(shape);
    const int n = c.Count();
    for (int i = 0; i < n; ++i) {
        Vec3 d = Level(c.centre[size_t(c.Wrap(i + 1))] - c.centre[size_t(c.Wrap(i - 1))]);
        c.tangent.push_back(d.GetNormalized());
    }
    // The hills.
    Noise coarse(r, 16), fine(r, 16);
    auto hills = [&](float x, float z) {
        return 2.0f + 24.0f * (0.7f * coarse.At(x / 150.0f, z / 150.0f) + 0.3f * fine.At(x / 50.0f, z / 50.0f));
    };
    // The road's profile: the hills under it, smoothed along it, level
    // round the bridge.
    std::vector<float> h(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) h[size_t(i)] = hills(c.centre[size_t(i)].x, c.centre[size_t(i)].z);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<float> s(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            float sum = 0.0f;
            for (int k = -8; k <= 8; ++k) sum += h[size_t(c.Wrap(i + k))];
            s[size_t(i)] = sum / 17.0f;
        }
        h = s;
    }
    c.bridge = int(float(n) * 0.44f);
    const float deck = h[size_t(c.bridge)];
    for (int k = -20; k <= 20; ++k) {
        const float w = Smooth((float(std::abs(k)) - 12.0f) / 8.0f);
        float& v = h[size_t(c.Wrap(c.bridge + k))];
        v = deck + (v - deck) * w;
    }
    for (int i = 0; i < n; ++i) c.centre[size_t(i)].y = h[size_t(i)];
    // Walls on the outside of three bends: the side away from the loop's
    // middle.
    for (float at : {0.3f, 0.7f, 0.9f}) {
        const int i = int(float(n) * at);
        c.walls.push_back(i);
        c.wallSides.push_back(c.Left(i).Dot(Level(c.centre[size_t(i)])) > 0.0f ? 1 : -1);
    }
    // The ground: the road's height near it, the hills away from it, the lake.
    c.heights.assign(size_t(kCols) * kCols, 0.0f);
    const Vec3 b = c.centre[size_t(c.bridge)], bt = c.tangent[size_t(c.bridge)], bl = c.Left(c.bridge);
    for (uint32_t row = 0; row < kCols; ++row)
        for (uint32_t col = 0; col < kCols; ++col) {
            const float x = float(col) * kCell - kLandHalf, z = float(row) * kCell - kLandHalf;
            int nearest = 0;
            const float d = DistanceToLine(c, {x, 0, z}, nearest);
            const float w = Smooth((d - kFlatEdge) / kBlend);
            float g = h[size_t(nearest)] * (1.0f - w) + hills(x, z) * w;
            const Vec3 rel = Vec3{x, 0, z} - Level(b);
            const float u = rel.Dot(bt) / kLakeAlong, v = rel.Dot(bl) / kLakeAcross;
            const float e = std::sqrt(u * u + v * v);
            if (e < 1.0f) {
                const float bed = deck - kLakeDepth;
                g = std::min(g, bed + (g - bed) * Smooth((e - 0.5f) / 0.5f));
            }
            c.heights[size_t(row) * kCols + col] = g;
        }
    return c;
}

}  // namespace racegen
