// Irradiance interpolation over cells with missing corners, and the looping
// world's wrap operations.
#include <gtest/gtest.h>

#include "world/irradiance.h"
#include "world/scene.h"

namespace vk2::rend {
namespace {

// Eight probes holding the field x + 2y + 4z of their corner.
class IrradianceCells : public ::testing::Test {
protected:
    // The corner order is not a binary count: probe 3 is +z, 4 is x+y, 5 is y+z and 6 is x+z. The
    // field gives each corner its own value from 0 to 7, and since it is linear, a full
    // interpolation returns it exactly.
    void SetUp() override {
        static const int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                          {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
        for (int k = 0; k < 8; ++k) {
            const float v = float(kCorner[k][0] + 2 * kCorner[k][1] + 4 * kCorner[k][2]);
            for (auto& vec : probes[k].v)
                for (float& c : vec) c = v;
        }
        zone.irradiance.probes = probes;
        zone.irradiance.probeCount = 8;
    }
    // The zone only borrows the fixture's array, so the pointer is dropped before the zone is
    // destroyed.
    void TearDown() override { zone.irradiance.probes = nullptr; }

    // Interpolates a cell of all eight corners with these flags; NaN when false.
    float At(uint32_t flags, float fx, float fy, float fz, bool* ok = nullptr) {
        IrradianceCell cell{flags, {0, 1, 2, 3, 4, 5, 6, 7}};
        // No corner holds -100, so finding it afterwards means that the output was not written.
        IrradianceProbe out = Probe(-100.0f);
        const bool r = SceneZone::InterpolateCell(zone, cell, fx, fy, fz, &out);
        if (ok) *ok = r;
        // Every component of a probe holds the same value, so one of them is enough.
        return out.v[3][2];
    }
    static IrradianceProbe Probe(float v) {
        IrradianceProbe p;
        for (auto& vec : p.v)
            for (float& c : vec) c = v;
        return p;
    }

    IrradianceProbe probes[8];
    SceneZone zone;
};

TEST_F(IrradianceCells, Configurations) {
    struct Case {
        uint32_t flags;
        float expected;
    } cases[] = {
        {8, 4.25f},           {7, 4.25f},           {6 | 0x2000, 4.25f}, {6 | 0x4000, 4.25f},
        {6 | 0x8000, 4.25f},  {7 | 0x200, 4.75f},   {3 | 0x2000, 5.25f}, {1, 7.0f},
    };
    // The field at this point is 0.25 + 2 * 0.5 + 4 * 0.75 = 4.25. The last case, with flags 1,
    // gives 7, the value of probe 7.
    for (const Case& c : cases) EXPECT_NEAR(At(c.flags, 0.25f, 0.5f, 0.75f), c.expected, 1e-5f) << std::hex << c.flags;
    bool ok = true;
    At(0, 0.5f, 0.5f, 0.5f, &ok);
    EXPECT_FALSE(ok);
    At(9, 0.5f, 0.5f, 0.5f, &ok);
    EXPECT_FALSE(ok);
    // A true result does not promise that the output was written, so a caller has to fill it
    // beforehand.
    EXPECT_EQ(At(6, 0.5f, 0.5f, 0.5f, &ok), -100.0f);  // no selector: true, out unchanged
    EXPECT_TRUE(ok);
    EXPECT_NEAR(At(8, 1, 1, 1), 7.0f, 1e-6f);
}

TEST_F(IrradianceCells, Sampling) {
    IrradianceCell cell{8, {0, 1, 2, 3, 4, 5, 6, 7}};
    // A grid of a single cell with unit size, so a position is also its fraction within the cell.
    zone.irradiance.cells = &cell;
    zone.irradiance.nx = zone.irradiance.ny = zone.irradiance.nz = 1;
    zone.irradiance.invCellSize = {1, 1, 1};
    IrradianceProbe out = Probe(-100.0f);
    ASSERT_TRUE(SceneZone::SampleIrradiance(zone, {0, 0, 0}, &out));
    EXPECT_EQ(out.v[0][0], 0.0f);  // the origin: P0
    // -0.5 is cut towards zero to cell 0 and keeps its negative fraction, while -1 below falls in
    // cell -1 and is refused.
    ASSERT_TRUE(SceneZone::SampleIrradiance(zone, {-0.5f, 0, 0}, &out));
    EXPECT_NEAR(out.v[0][0], -0.5f, 1e-6f);  // extrapolated below the origin
    out = Probe(-100.0f);
    EXPECT_FALSE(SceneZone::SampleIrradiance(zone, {-1, 0, 0}, &out));
    // 1e30 is far beyond any cell index, and it has to be refused without touching the output.
    EXPECT_FALSE(SceneZone::SampleIrradiance(zone, {0.5f, 1e30f, 0}, &out));
    EXPECT_EQ(out.v[0][0], -100.0f);
    zone.irradiance.cells = nullptr;

    // A zone without probes still succeeds and gives a fixed light: the first three vectors are
    // (0, 0.4, 0, 0.5), the others zero.
    SceneZone empty;
    ASSERT_TRUE(SceneZone::SampleIrradiance(empty, {5, 5, 5}, &out));
    for (int v = 0; v < 7; ++v) {
        const bool tinted = v < 3;
        EXPECT_EQ(out.v[v][0], 0.0f);
        EXPECT_EQ(out.v[v][1], tinted ? 0.4f : 0.0f);
        EXPECT_EQ(out.v[v][2], 0.0f);
        EXPECT_EQ(out.v[v][3], tinted ? 0.5f : 0.0f);
    }
}

TEST(LoopingWorld, Wraps) {
    SceneState& s = GetSceneState();
    const SceneState saved = {};
    (void)saved;
    // Before any level: sizes and limits are zero, every operation returns its input.
    s.worldSize = {};
    s.wrapMinX = s.wrapMaxX = s.wrapMinZ = s.wrapMaxZ = s.wrapHeightStep = 0.0f;
    EXPECT_EQ(Scene::WrapPosition({3, 4, -5}), Vec3(3, 4, -5));
    EXPECT_EQ(Scene::NearestWrappedPosition({3, 4, -5}, {100, 0, 100}), Vec3(3, 4, -5));
    // With a world size of 0 this is a plain midpoint, (9 - 9) / 2 = 0.
    EXPECT_EQ(Scene::LerpWrappedPosition({9, 0, 0}, {-9, 0, 0}, 0.5f), Vec3(0, 0, 0));

    s.worldBounds = {{-10, -10, -10}, {10, 10, 10}};
    // Bounds of -10 to 10 give a world 20 wide. Crossing the upper x limit takes 20 from x and one
    // height step from y; crossing the lower one adds both.
    Scene::SetWrapFromBounds();
    s.wrapHeightStep = 2.0f;
    struct Case {
        Vec3 in, out;
    } cases[] = {
        {{10, 0, 0}, {-10, -2, 0}},   // the upper limit wraps
        {{-10, 0, 0}, {-10, 0, 0}},   // the lower does not
        {{-11, 0, 0}, {9, 2, 0}},
        {{0, 0, 10}, {0, 0, -10}},    // z keeps y
        {{0, 0, -12}, {0, 0, 8}},
        {{35, 0, 0}, {15, -2, 0}},    // one step only
    };
    for (const Case& c : cases) EXPECT_EQ(Scene::WrapPosition(c.in), c.out) << c.in.x << " " << c.in.z;
    EXPECT_EQ(Scene::NearestWrappedPosition({10, 0, 0}, {0, 0, 0}), Vec3(10, 0, 0));  // exactly half
    // 11 is more than half the width away, so the copy at 11 - 20 = -9 is nearer, one height step
    // down.
    EXPECT_EQ(Scene::NearestWrappedPosition({11, 0, 0}, {0, 0, 0}), Vec3(-9, -2, 0));
    // The short way from 9 leads to the copy of -9 at (11, 2). The midpoint (10, 1) is on the
    // upper limit and wraps to (-10, -1).
    EXPECT_EQ(Scene::LerpWrappedPosition({9, 0, 0}, {-9, 0, 0}, 0.5f), Vec3(-10, -1, 0));
    EXPECT_EQ(Scene::LerpWrappedPosition({9, 0, 0}, {-9, 0, 0}, 0.0f), Vec3(9, 0, 0));
    // The end is reached at (11, 2) and wraps back to exactly (-9, 0).
    EXPECT_EQ(Scene::LerpWrappedPosition({9, 0, 0}, {-9, 0, 0}, 1.0f), Vec3(-9, 0, 0));
    s.wrapHeightStep = 0.0f;
    EXPECT_EQ(Scene::LerpWrappedPosition({9, 0, 0}, {-9, 0, 0}, 0.5f), Vec3(-10, 0, 0));
    // The scene state is shared by the whole program, so the bounds and wrap limits are cleared
    // for whatever runs next.
    s.worldBounds = {};
    Scene::SetWrapFromBounds();
}

}  // namespace
}  // namespace vk2::rend
