// The shadow blur's region: caster boxes projected into the map's tiles,
// widened by the blur's reach; the rectangles the blur draws; the skinned
// box of a caster's bones.
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "world/drawing/shadow_blur_region.h"

namespace vk2::rend::test {
namespace {

constexpr int32_t kSize = 766;  // a 768 map inside its border ring

// Clip space is world x and y (w = 1): the map spans -1..1.
Matrix44 Flat() { return Matrix44{}; }

bool Covered(const BlurRect* rects, int n, int32_t x, int32_t y) {
    for (int i = 0; i < n; ++i)
        if (x >= rects[i].x && x < rects[i].x + rects[i].width && y >= rects[i].y && y < rects[i].y + rects[i].height)
            return true;
    return false;
}

// The texel (column, row from the top) a flat-map point falls in.
void TexelOf(float x, float y, int32_t* column, int32_t* row) {
    *column = int32_t(std::floor(1.0f + (x + 1.0f) * 0.5f * kSize));
    *row = int32_t(std::floor(1.0f + (1.0f - y) * 0.5f * kSize));
}

// Around any caster, wherever it lands on the tile grid, every texel the
// blur could change (within its reach of the caster's texels) is inside a
// rectangle, and tiles far from it are not.
TEST(ShadowBlurRegionTest, ACastersTexelsAndTheBlursReachAreCovered) {
    const float points[][2] = {{0.0f, 0.0f},      {-0.99f, 0.99f},    {0.99f, -0.99f}, {0.3137f, -0.6f},
                               {-0.5f, 0.25f},    {0.0627f, 0.0627f}, {1.0f, 1.0f},    {-1.0f, -1.0f}};
    for (const auto& p : points) {
        ShadowBlurRegion region;
        const BoundingBox box({p[0] - 0.01f, p[1] - 0.01f, 0.0f}, {p[0] + 0.01f, p[1] + 0.01f, 1.0f});
        AddCasterBox(region, Flat(), box, kSize);
        ASSERT_FALSE(region.whole);
        BlurRect rects[64];
        const int n = BlurRegionRects(region, kSize, rects, 64);
        ASSERT_GT(n, 0);
        int32_t c0, r0, c1, r1;
        TexelOf(box.min.x, box.max.y, &c0, &r0);
        TexelOf(box.max.x, box.min.y, &c1, &r1);
        // The blur reads three texels either way in each direction.
        const int32_t reach = 3;
        for (int32_t y = r0 - 2 * reach; y <= r1 + 2 * reach; ++y)
            for (int32_t x = c0 - 2 * reach; x <= c1 + 2 * reach; ++x) {
                if (x < 1 || y < 1 || x > kSize || y > kSize) continue;
                EXPECT_TRUE(Covered(rects, n, x, y)) << p[0] << ", " << p[1] << " texel " << x << ", " << y;
            }
        for (int i = 0; i < n; ++i) {
            EXPECT_GE(rects[i].x, 1);
            EXPECT_GE(rects[i].y, 1);
            EXPECT_LE(rects[i].x + rects[i].width, 1 + kSize);
            EXPECT_LE(rects[i].y + rects[i].height, 1 + kSize);
            // At most a tile past the reach beyond the caster.
            const int32_t slack = BlurTileSize(kSize) + kShadowBlurReach + 1;
            EXPECT_GE(rects[i].x, c0 - slack);
            EXPECT_LE(rects[i].x + rects[i].width, c1 + 1 + slack);
            EXPECT_GE(rects[i].y, r0 - slack);
            EXPECT_LE(rects[i].y + rects[i].height, r1 + 1 + slack);
        }
    }
}

TEST(ShadowBlurRegionTest, CastersOutsideGiveNothingAndUnboundedOnesTheWholeMap) {
    struct Case {
        const char* what;
        BoundingBox box;
        Matrix44 matrix;
        bool empty, whole;
    };
    Matrix44 perspective;  // w = z
    perspective.m[2][3] = 1.0f;
    perspective.m[3][3] = 0.0f;
    const float nan = std::nanf("");
    const Case cases[] = {
        {"right of the map", BoundingBox({1.2f, -0.5f, 0}, {1.5f, 0.5f, 1}), Flat(), true, false},
        {"below the map", BoundingBox({-0.5f, -3.0f, 0}, {0.5f, -1.1f, 1}), Flat(), true, false},
        {"in front", BoundingBox({-0.1f, -0.1f, 1}, {0.1f, 0.1f, 2}), perspective, false, false},
        {"reaching behind the centre", BoundingBox({-0.1f, -0.1f, -1}, {0.1f, 0.1f, 2}), perspective, false, true},
        {"on the centre's plane", BoundingBox({-0.1f, -0.1f, 0}, {0.1f, 0.1f, 2}), perspective, false, true},
        {"not a number", BoundingBox({nan, 0, 0}, {0.1f, 0.1f, 1}), Flat(), false, true},
        {"infinite", BoundingBox({-INFINITY, 0, 0}, {0.1f, 0.1f, 1}), Flat(), false, true},
    };
    for (const Case& c : cases) {
        ShadowBlurRegion region;
        AddCasterBox(region, c.matrix, c.box, kSize);
        EXPECT_EQ(region.Empty(), c.empty) << c.what;
        EXPECT_EQ(region.whole, c.whole) << c.what;
        BlurRect rects[4];
        const int n = BlurRegionRects(region, kSize, rects, 4);
        if (c.whole) {
            ASSERT_EQ(n, 1) << c.what;
            EXPECT_EQ(rects[0].x, 1);
            EXPECT_EQ(rects[0].width, kSize);
            EXPECT_EQ(rects[0].height, kSize);
        } else if (c.empty) {
            EXPECT_EQ(n, 0) << c.what;
        }
    }
}

// The rectangles cover exactly the marked tiles, once each; more than the
// caller can take give the whole map instead.
TEST(ShadowBlurRegionTest, RectanglesCoverTheMarkedTilesOnce) {
    std::mt19937 random(7);
    const int32_t tile = BlurTileSize(kSize);
    for (int round = 0; round < 20; ++round) {
        ShadowBlurRegion region;
        for (uint32_t& row : region.rows) row = random() & random();
        BlurRect rects[kBlurTileGrid * kBlurTileGrid];
        const int n = BlurRegionRects(region, kSize, rects, kBlurTileGrid * kBlurTileGrid);
        for (int32_t r = 0; r < kBlurTileGrid; ++r)
            for (int32_t c = 0; c < kBlurTileGrid; ++c) {
                const int32_t x = 1 + c * tile, y = 1 + r * tile;
                if (x > kSize || y > kSize) continue;
                int count = 0;
                for (int i = 0; i < n; ++i) count += Covered(rects + i, 1, x, y) ? 1 : 0;
                EXPECT_EQ(count, (region.rows[r] >> c & 1u) ? 1 : 0) << "tile " << c << ", " << r;
            }
        BlurRect few[2];
        if (n > 2) {
            ASSERT_EQ(BlurRegionRects(region, kSize, few, 2), 1);
            EXPECT_EQ(few[0].width, kSize);
            EXPECT_EQ(few[0].height, kSize);
        }
    }
    ShadowBlurRegion region;
    region.AddPalette(nullptr, 0);
    for (int i = 1; i < ShadowBlurRegion::kMaxPalettes; ++i) region.AddPalette(nullptr, 0);
    EXPECT_FALSE(region.whole);
    region.AddPalette(nullptr, 0);
    EXPECT_TRUE(region.whole);
}

// Any blend of a vertex of the bind box over the bones, with weights
// summing to one (or a little under or over, as bytes give), lies in the
// skinned box.
TEST(ShadowBlurRegionTest, TheSkinnedBoxHoldsEveryBlendOfTheBones) {
    const float bind[6] = {-0.5f, 0.0f, -0.5f, 0.5f, 3.0f, 0.5f};
    // Bone 0 in place, bone 1 turned 90 degrees about z and lifted, bone 2
    // shifted sideways.
    const float palette[36] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0,
                               0, -1, 0, 0, 1, 0, 0, 2, 0, 0, 1, 0,
                               1, 0, 0, 1.5f, 0, 1, 0, 0, 0, 0, 1, 0};
    const float position[3] = {10.0f, 0.0f, -4.0f};
    BoundingBox box;
    ASSERT_TRUE(SkinnedBox(bind, palette, 3, position, &box));
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 2000; ++i) {
        const float p[3] = {bind[0] + unit(random) * (bind[3] - bind[0]), bind[1] + unit(random) * (bind[4] - bind[1]),
                            bind[2] + unit(random) * (bind[5] - bind[2])};
        float w[3] = {unit(random), unit(random), unit(random)};
        const float sum = (w[0] + w[1] + w[2]) / (i % 2 ? 1.0f : 1.008f);
        for (float& v : w) v /= sum;
        float world[3] = {position[0], position[1], position[2]};
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 3; ++c) {
                const float* r = palette + 12 * b + 4 * c;
                world[c] += w[b] * (r[0] * p[0] + r[1] * p[1] + r[2] * p[2] + r[3]);
            }
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(world[c], box.min[c]) << i << " axis " << c;
            EXPECT_LE(world[c], box.max[c]) << i << " axis " << c;
        }
    }
    // Bone 1 turns the model on its side: its top reaches x = 10 - 3.
    EXPECT_LE(box.min.x, 7.0f);
    EXPECT_LT(box.max.x, 12.1f);

    float broken[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    broken[7] = std::nanf("");
    EXPECT_FALSE(SkinnedBox(bind, broken, 1, position, &box));
    EXPECT_FALSE(SkinnedBox(bind, palette, 0, position, &box));
    EXPECT_FALSE(SkinnedBox(bind, nullptr, 1, position, &box));
}

}  // namespace
}  // namespace vk2::rend::test
