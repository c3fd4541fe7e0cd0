// The sun shadow setup: the sun's direction, the caster selection with its
// skips and point limit, the fitted map and its degenerate inputs.
#include <cmath>

#include "core/kernel/kernel_clock.h"
#include "drawing_fixture.h"
#include "render/material/technique.h"

namespace vk2::rend::test {
namespace {

struct Vec4 {
    float x, y, z, w;
};
Vec4 Apply(const Matrix44& m, const Vec3& p) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2],
            p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3]};
}

const uint32_t kCastPins = PinMask(kPinShadowCast) | PinMask(kPinNotDraw);

class SunShadowTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        cvars::scene_useZones.SetInt(1);
        m_camera = Looking({0, 10, -30}, Vec3(0, -10, 30).GetNormalized());
        PublishActiveCamera(&m_camera);
    }
    void TearDown() override {
        PublishActiveCamera(nullptr);
        DrawingTest::TearDown();
    }
    // One open zone of one leaf around the ground.
    void LoadGround() { LoadZones({OpenZone(1, Box(-100, -10, -100, 100, 80, 100), {})}); }
    void Frame() {
        ++GetKernelClock().frameCount;
        Scene::Update();
    }
    RenderEntity& Entity(uint16_t item) { return *Scene::GetItem(item)->renderEntity; }
    bool Casts(uint16_t item) {
        RenderEntity& e = Entity(item);
        return e.FramePinStamp() == int32_t(GetKernelClock().frameCount) &&
               (e.FramePinWord() & PinMask(kPinShadowCast)) != 0;
    }
    SunShadowData& Shadow() { return GetSceneState().workingViews.shadow; }
    Camera m_camera;
};

TEST_F(SunShadowTest, TheSunsDirectionAndTheSwitch) {
    const Vec3 L = Scene::SunDirection();
    EXPECT_NEAR(L.x, 0.27165f, 1e-5f);
    EXPECT_NEAR(L.y, -0.90631f, 1e-5f);
    EXPECT_NEAR(L.z, 0.32374f, 1e-5f);

    LoadGround();
    Item(Box(-1, 0, -1, 1, 2, 1));
    cvars::g_drawShadows.SetInt(0);
    Shadow().valid = 7;
    Shadow().depthBias = 0.5f;
    Frame();
    EXPECT_EQ(Shadow().valid, 7);
    EXPECT_EQ(Shadow().depthBias, 0.5f);
    EXPECT_EQ(Scene::GetShadowCasterPointCount(), 0u);
}

TEST_F(SunShadowTest, CastersFitIntoTheMap) {
    LoadGround();
    const uint16_t front = Item(Box(-1, 0, -1, 1, 2, 1));
    // Behind the camera, high between the sun and the ground in view.
    const uint16_t behind = Item(Box(-19, 59, -37, -17, 61, -35));
    Frame();
    ASSERT_EQ(Shadow().valid, 1);
    EXPECT_TRUE(Casts(front));
    EXPECT_TRUE(Casts(behind));
    EXPECT_EQ(Entity(front).FramePinWord() & PinMask(kPinNotDraw), 0u);  // seen: drawn as well
    EXPECT_EQ(Entity(behind).FramePinWord() & kCastPins, kCastPins);   // not seen: shadow only
    EXPECT_EQ(Entity(behind).FramePinMask() & kCastPins, kCastPins);
    EXPECT_TRUE(Scene::IsItemVisible(behind, 0xF));
    EXPECT_EQ(Scene::GetItem(behind)->visibility & 0xFu, 0xFu);
    const uint32_t n = Scene::GetShadowCasterPointCount();
    EXPECT_GE(n, 48u);  // both boxes' faces
    const Vec3* points = Scene::GetShadowCasterPoints();
    for (uint32_t i = 0; i < n; ++i) {
        const Vec4 p = Apply(Shadow().shadowMatrix, points[i]);
        ASSERT_GT(p.w, 0.0f) << i;
        EXPECT_GE(p.x / p.w, -1.0001f) << i;
        EXPECT_LE(p.x / p.w, 1.0001f) << i;
        EXPECT_GE(p.y / p.w, -1.0001f) << i;
        EXPECT_LE(p.y / p.w, 1.0001f) << i;
        EXPECT_GE(p.z / p.w, -0.0001f) << i;
        EXPECT_LE(p.z / p.w, 1.0001f) << i;
        // The texture matrix: half scale, y flipped, offset by half a texel.
        const Vec4 t = Apply(Shadow().textureMatrix, points[i]);
        EXPECT_NEAR(t.x / t.w, 0.5f * p.x / p.w + 0.500651f, 1e-4f) << i;
        EXPECT_NEAR(t.y / t.w, -0.5f * p.y / p.w + 0.500651f, 1e-4f) << i;
        EXPECT_NEAR(t.z / t.w, p.z / p.w, 1e-4f) << i;
    }
    EXPECT_GE(Shadow().depthBias, 1e-7f);
    EXPECT_LE(Shadow().depthBias, 0.001f);
    EXPECT_FLOAT_EQ(Shadow().inverseDistanceSq, 2.5e-5f);
    EXPECT_EQ(Shadow().maxHeight, 50.0f);
    EXPECT_TRUE(std::isfinite(Shadow().inverseDepthRange));
    EXPECT_EQ(Shadow().cameraPosition.z, -30.0f);

    // The sun along the view direction still gives a finite map.
    cvars::g_lightDirVert.SetFloat(180.0f - std::atan2(10.0f, 30.0f) * 57.29578f);
    cvars::g_lightDir.SetFloat(0.0f);
    Frame();
    if (Shadow().valid)
        for (const auto& row : Shadow().shadowMatrix.m)
            for (float v : row) EXPECT_TRUE(std::isfinite(v));
}

// A caster whose box does not reach into the caster volume is left out of
// the map: not pinned to cast and, unseen, not queued for the shadow pass.
TEST_F(SunShadowTest, CastersOutsideTheVolumeAreLeftOut) {
    LoadGround();
    const uint16_t front = Item(Box(-1, 0, -1, 1, 2, 1));
    const uint16_t far = Item(Box(60, 0, -99, 61, 1, -98));  // behind the camera, off the sun's way
    Frame();
    ASSERT_EQ(Shadow().valid, 1);
    EXPECT_TRUE(Casts(front));
    EXPECT_FALSE(Casts(far));
    EXPECT_EQ(Entity(far).FramePinWord() & kCastPins, 0u);
    EXPECT_FALSE(Scene::IsItemVisible(far, 0xF));
    // Only the front box's faces fit the map.
    const uint32_t n = Scene::GetShadowCasterPointCount();
    const Vec3* points = Scene::GetShadowCasterPoints();
    for (uint32_t i = 0; i < n; ++i) EXPECT_LE(std::fabs(points[i].x), 1.0001f) << i;
}

TEST_F(SunShadowTest, SkippedItemsAndNoCaster) {
    LoadZones({OpenZone(1, Box(-100, -10, -100, 100, 80, 100), {}), OpenZone(2, Box(500, 0, 500, 510, 10, 510), {})});
    const BoundingBox inView = Box(-1, 0, -1, 1, 2, 1);
    const uint16_t off = Item(inView, false);
    const uint16_t bare = Item(inView);
    Scene::GetItem(bare)->renderEntity = nullptr;
    const uint16_t hidden = Item(Box(502, 1, 502, 503, 2, 503));  // in a zone no view sees
    SceneItem& reserved = *Scene::GetItem(1);
    RenderEntity reservedEntity;
    reserved.renderEntity = &reservedEntity;
    reserved.shadowCaster = 1;
    reserved.bounds = inView;
    Shadow().valid = 1;
    Frame();
    EXPECT_EQ(Shadow().valid, 0);
    EXPECT_EQ(Scene::GetShadowCasterPointCount(), 0u);
    for (uint16_t i : {off, hidden}) EXPECT_FALSE(Casts(i)) << i;
    EXPECT_EQ(reservedEntity.FramePinWord() & kCastPins, 0u);
    reserved.renderEntity = nullptr;
    reserved.shadowCaster = 0;

    // A caster whose faces lie wholly outside the caster volume: no shadow.
    const uint16_t far = Item(Box(60, 0, -99, 61, 1, -98));
    Frame();
    EXPECT_EQ(Shadow().valid, 0);
    (void)far;
}

TEST_F(SunShadowTest, WithoutZonesEveryItemAndThePointLimit) {
    // No level: every item may cast.
    const uint16_t one = Item(Box(-1, 0, -1, 1, 2, 1));
    Frame();
    EXPECT_TRUE(Casts(one));
    EXPECT_EQ(Shadow().valid, 1);

    // 200 boxes of 24 points or more each: casters stop once past 4047.
    std::vector<uint16_t> many;
    for (int i = 0; i < 200; ++i) {
        const float x = float(i % 20) - 10.0f, z = float(i / 20) - 5.0f;
        many.push_back(Item(Box(x, 0, z, x + 0.5f, 0.5f, z + 0.5f)));
    }
    Frame();
    const uint32_t n = Scene::GetShadowCasterPointCount();
    EXPECT_GT(n, kShadowPointLimit);
    EXPECT_LE(n, kShadowPointCapacity);
    EXPECT_TRUE(Casts(many.front()));
    EXPECT_FALSE(Casts(many.back()));
}

// Degenerate inputs clear the valid flag or give a finite map, never a
// division by zero.
TEST_F(SunShadowTest, DegenerateInputs) {
    struct Case {
        const char* what;
        BoundingBox box;
        int valid;  // -1: either
    } cases[] = {{"a flat box", Box(-1, 0, -1, 1, 0, 1), 1},
                 {"a point: equal bounds", Box(0, 0, 0, 0, 0, 0), 0},
                 {"a line", Box(0, 0, 0, 0, 0, 1), -1}};
    for (const Case& c : cases) {
        const uint16_t item = Item(c.box);
        Frame();
        if (c.valid >= 0) EXPECT_EQ(Shadow().valid, c.valid) << c.what;
        if (Shadow().valid) {
            for (const auto& row : Shadow().shadowMatrix.m)
                for (float v : row) EXPECT_TRUE(std::isfinite(v)) << c.what;
            EXPECT_TRUE(std::isfinite(Shadow().inverseDepthRange)) << c.what;
        }
        Scene::FreeItem(item);
    }
}

}  // namespace
}  // namespace vk2::rend::test
