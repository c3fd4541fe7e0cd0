// The scene's pass callback on the recording device: the clears of depth
// and colour every frame, the shadow map and its blur, the cubemap faces,
// the skipped empty occlusion pass and the heat-haze target.
#include <cmath>
#include <cstring>

#include "core/lexan/lexan.h"
#include "render/commands/global_params.h"
#include "render/geometry/geometry.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"
#include "render/material/technique.h"
#include "render/commands/tracked_states.h"
#include "render/queue/global_shader_params.h"
#include "render/queue/render_queue.h"
#include "render/texture/render_to_texture.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"
#include "world/drawing/shadow_blur_region.h"
#include "world/scene_pass_callback.h"
#include "world_fixture.h"

namespace vk2::rend::test {
namespace {

using Scene::kPassCubemap;
using Scene::kPassDepth;
using Scene::kPassHeatHaze;
using Scene::kPassOcclusion;
using Scene::kPassOpacity;
using Scene::kPassShadowBlur;
using Scene::kPassShadowMap;
using Scene::kPassSkyDome;

class PassCallbackTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        for (CVar* v : kSettings) v->SetString(v->DefaultText());
        cvars::r_width.SetInt(1024);
        cvars::r_height.SetInt(768);
        ASSERT_TRUE(Scene::InitRender());
        m_system->ClearCalls();
    }
    void TearDown() override {
        RenderToTexEnd();
        Scene::Shutdown();
        for (CVar* v : kSettings) v->SetString(v->DefaultText());
        WorldTest::TearDown();
    }

    static bool Call(int pass, bool begin, int records, int instance = 0) {
        return Scene::PassCallback(pass, instance, 0, begin, records, &GetSceneState());
    }
    // The recorded calls since the last look, and a fresh start.
    std::string Take() {
        std::string text = m_system->CallText();
        m_system->ClearCalls();
        return text;
    }
    static bool Has(const std::string& calls, const std::string& call) {
        return calls.find(call) != std::string::npos;
    }
    // The shadow of a sun straight above a camera at (10, 20, 30).
    static void PublishShadow() {
        SunShadowData& d = GetSceneState().publishedViews.shadow;
        d.shadowMatrix.SetRotationY(0.5f);
        d.shadowMatrix.m[3][0] = 4.0f;
        d.shadowMatrix.m[3][1] = -2.0f;
        d.cameraPosition = Vec3(10, 20, 30);
        d.cameraDirection = Vec3(0, 0, 1);
        d.textureMatrix = d.shadowMatrix;
        d.textureMatrix.m[0][0] = 0.5f;
        d.deltaX = 0.25f;
        d.deltaY = 0.125f;
        d.depthBias = 0.001f;
        d.inverseDepthRange = 0.5f;
        d.inverseDistanceSq = 1.0f / 40000.0f;
        d.maxHeight = 50.0f;
        d.valid = 1;
    }

    static inline CVar* const kSettings[] = {
        &cvars::g_drawShadows,    &cvars::r_shadowTexResolution, &cvars::g_drawCubemap,
        &cvars::g_cubemapResolution, &cvars::g_drawDepthTex,     &cvars::g_backColor,
        &cvars::r_exposureResolveMode, &cvars::r_showOverdraw,   &cvars::r_splitScreenMode,
        &cvars::pe_heatHaze,      &cvars::pe_heatHazeInt,        &cvars::r_width,
        &cvars::r_height};
};

// Every frame of the queue clears depth and colour until the scene shuts
// down: the depth pass to white (the depth image), the opacity pass to the
// background colour over the depth it keeps.
TEST_F(PassCallbackTest, EachFrameClearsDepthAndColourUntilShutdown) {
    ExecuteRenderQueue();
    const int depth = m_system->FindCall("Clear(3, 0xFFFFFFFF, 1, 0)");
    ASSERT_GE(depth, 0) << m_system->CallText();
    EXPECT_GE(m_system->FindCall("Clear(1, 0x00808080, 1, 0)", size_t(depth)), depth) << m_system->CallText();
    EXPECT_EQ(cvars::pe_heatHazeInt.GetInt(), 0);

    Scene::Shutdown();
    m_system->ClearCalls();
    ExecuteRenderQueue();
    EXPECT_EQ(m_system->CountCalls("Clear("), 0u) << m_system->CallText();
}

// An empty depth pass copies its clear into the depth image once: the
// frames after it keep that copy (no full-screen copy each frame) until the
// targets are made again, a frame draws into the pass, or the image is
// switched off and on.
TEST_F(PassCallbackTest, AnEmptyDepthPassCopiesItsClearOnce) {
    cvars::g_drawDepthTex.SetInt(1);
    CreateSceneTargets(true, false);
    // The frame's copies in the depth pass.
    auto copies = [&] {
        m_system->ClearCalls();
        ExecuteRenderQueue();
        const std::string calls = m_system->CallText();
        const size_t begin = calls.find("Depth pass)"), end = calls.find("Opacity pass)");
        EXPECT_NE(begin, std::string::npos);
        EXPECT_NE(end, std::string::npos);
        uint32_t n = 0;
        for (size_t at = calls.find("StretchRect(", begin); at < end; at = calls.find("StretchRect(", at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(copies(), 1u) << m_system->CallText();
    EXPECT_EQ(copies(), 0u);
    EXPECT_EQ(copies(), 0u);
    // Every frame still clears the depth image's target.
    EXPECT_GE(m_system->FindCall("Clear(3, 0xFFFFFFFF, 1, 0)"), 0) << m_system->CallText();
    CreateSceneTargets(true, false);
    EXPECT_EQ(copies(), 1u);
    EXPECT_EQ(copies(), 0u);
    cvars::g_drawDepthTex.SetInt(0);
    EXPECT_EQ(copies(), 0u);
    cvars::g_drawDepthTex.SetInt(1);
    EXPECT_EQ(copies(), 1u);

    // A frame that draws into the depth pass copies, and so does the next.
    MaterialPattern pattern;
    pattern.Init();
    static constexpr const char* kDepthDrawer = R"(
vertex XNT
params 0
technique depth { pass depth ps default vs default }
)";
    Lexan lexer;
    ASSERT_TRUE(lexer.OpenMemory(uint32_t(std::strlen(kDepthDrawer)), "depth.mmp", kDepthDrawer, 0) &&
                pattern.Load("depth", lexer));
    Material* material = CreateMaterialFromPattern(&pattern);
    material->refCount.fetch_add(1);
    MaterialInstance* instance = CreateMaterialInstance(material);
    ASSERT_NE(instance, nullptr);
    AddInstanceRef(instance);
    Geometry mesh;
    const uint32_t mask = 0, value = 0;
    EmptyRenderQueue();
    QueueGeometryDraw(&mask, &mesh, instance, 0, 0, 0.0f, &value, 0, 0, 0);
    EXPECT_GT(RenderQueueWindowEnd(RenderPassWindow(kPassDepth)), RenderQueueWindowBegin(RenderPassWindow(kPassDepth)));
    EXPECT_EQ(copies(), 1u);
    EmptyRenderQueue();
    EXPECT_EQ(copies(), 1u);
    EXPECT_EQ(copies(), 0u);
    ReleaseInstanceRef(instance);
    if (material->refCount.fetch_sub(1) - 1 <= 0) {
        material->Destroy();
        delete material;
    }
    pattern.Destroy();
}

TEST_F(PassCallbackTest, DepthAndColourClearsFollowTheSettings) {
    struct Case {
        const char* depthTex;
        const char* backColor;
        const char* exposureMode;
        const char* depthClear;
        const char* colourClear;
    } cases[] = {
        {"1", "128 128 128 0", "1", "Clear(3, 0xFFFFFFFF, 1, 0)", "Clear(1, 0x00808080, 1, 0)"},
        // Without the depth image only depth is cleared; exposure mode 0
        // quarters every byte of the background, rounded.
        {"0", "51 102 204 255", "0", "Clear(2, 0x00000000, 1, 0)", "Clear(1, 0x400D1A33, 1, 0)"},
        {"1", "0 0 0 0", "2", "Clear(3, 0xFFFFFFFF, 1, 0)", "Clear(1, 0x00000000, 1, 0)"},
    };
    for (const Case& c : cases) {
        cvars::g_drawDepthTex.SetString(c.depthTex);
        cvars::g_backColor.SetString(c.backColor);
        cvars::r_exposureResolveMode.SetString(c.exposureMode);
        EXPECT_TRUE(Call(kPassDepth, true, 0));
        EXPECT_EQ(Take(), std::string(c.depthClear) + "\n") << c.backColor;
        EXPECT_TRUE(Call(kPassOpacity, true, 0));
        EXPECT_EQ(Take(), std::string(c.colourClear) + "\n") << c.backColor;
        // The end calls do nothing.
        EXPECT_TRUE(Call(kPassDepth, false, 0));
        EXPECT_TRUE(Call(kPassOpacity, false, 0));
        EXPECT_EQ(Take(), "");
    }
}

// A sky dome that drew something covers the background, so the next
// opacity pass leaves the colour; overdraw display always clears.
TEST_F(PassCallbackTest, TheSkyDomeDecidesTheNextOpacityClear) {
    struct Case {
        int skyRecords;
        int showOverdraw;
        bool clears;
    } cases[] = {{4, 0, false}, {4, 1, true}, {0, 0, true}};
    for (const Case& c : cases) {
        cvars::r_showOverdraw.SetInt(c.showOverdraw);
        EXPECT_TRUE(Call(kPassSkyDome, true, c.skyRecords));
        EXPECT_TRUE(Call(kPassSkyDome, false, c.skyRecords));
        Take();
        EXPECT_TRUE(Call(kPassOpacity, true, 5));
        EXPECT_EQ(Has(Take(), "Clear(1, "), c.clears) << c.skyRecords << " " << c.showOverdraw;
    }
}

TEST_F(PassCallbackTest, AnEmptyOcclusionPassIsSkipped) {
    for (bool begin : {true, false}) {
        EXPECT_FALSE(Call(kPassOcclusion, begin, 0));
        EXPECT_TRUE(Call(kPassOcclusion, begin, 3));
    }
    // Passes the scene has no row for draw unchanged.
    for (int pass : {6, 7, 8, 10}) EXPECT_TRUE(Call(pass, true, 0)) << pass;
    EXPECT_EQ(Take(), "");
}

// Without a shadow of the frame the shadow-map pass is skipped; the blur
// pass then clears the map to 0 (shadows on) or leaves it alone (off).
TEST_F(PassCallbackTest, WithoutAShadowTheMapIsClearedOrLeftAlone) {
    struct Case {
        int drawShadows;
        bool validShadow;
        int records;
        bool mapCleared;
    } cases[] = {{0, true, 8, false}, {2, false, 8, true}, {2, true, 0, true}, {1, false, 0, true}};
    for (const Case& c : cases) {
        cvars::g_drawShadows.SetInt(c.drawShadows);
        if (c.validShadow) PublishShadow();
        GetSceneState().publishedViews.shadow.valid = c.validShadow ? 1 : 0;
        const uint32_t viewDepth = ViewStack().depth;
        EXPECT_FALSE(Call(kPassShadowMap, true, c.records));
        EXPECT_FALSE(GetSceneState().shadowMapDrawn);
        EXPECT_FALSE(Call(kPassShadowBlur, true, c.records));
        const std::string calls = Take();
        EXPECT_EQ(ViewStack().depth, viewDepth);
        EXPECT_FALSE(RenderToTexActive());
        if (c.mapCleared) {
            // Into the map for the clear only, and back.
            const size_t clear = calls.find("Clear(1, 0x00000000, 1, 0)");
            ASSERT_NE(clear, std::string::npos) << calls;
            EXPECT_NE(calls.find("SetRenderTarget(0, ", clear), std::string::npos) << calls;
            EXPECT_LT(calls.find("SetRenderTarget(0, "), clear) << calls;
        } else {
            EXPECT_EQ(calls, "") << c.drawShadows;
        }
    }
}

// With a shadow of the frame the map is drawn through the shadow matrix
// inside its border ring, then blurred with linear reads; the end calls
// restore the stacks, the target and the filters.
TEST_F(PassCallbackTest, AShadowIsDrawnInsideTheBorderAndBlurred) {
    cvars::g_drawShadows.SetInt(2);
    cvars::r_shadowTexResolution.SetInt(512);
    CreateSceneTargets(false, true);
    PublishShadow();
    const SunShadowData& shadow = GetSceneState().publishedViews.shadow;
    const uint8_t viewDepth = ViewStack().depth, projDepth = ProjStack().depth;
    GlobalParamDirtyBits() = 0;

    ASSERT_TRUE(Call(kPassShadowMap, true, 8));
    EXPECT_TRUE(GetSceneState().shadowMapDrawn);
    EXPECT_TRUE(RenderToTexActive());
    const std::string calls = Take();
    const size_t clear = calls.find("Clear(3, 0x00000000, 1, 0)");
    ASSERT_NE(clear, std::string::npos) << calls;
    EXPECT_NE(calls.find("SetViewport(1, 1, 510, 510, 0, 1)", clear), std::string::npos) << calls;
    const Matrix44 product = Matrix44::Multiply(ViewStack().Top(), ProjStack().Top());
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(product.m[r][k], shadow.shadowMatrix.m[r][k], 1e-4f) << r << k;
    const float* props = GlobalParamRecord(kParamShadowProps).inl.f4;
    EXPECT_FLOAT_EQ(props[0], shadow.depthBias);
    EXPECT_FLOAT_EQ(props[1], shadow.inverseDepthRange);
    EXPECT_FLOAT_EQ(props[2], shadow.inverseDistanceSq);
    EXPECT_FLOAT_EQ(props[3], shadow.maxHeight);
    EXPECT_NE(GlobalParamDirtyBits() & (1u << kParamShadowMatrix), 0u);

    Call(kPassShadowMap, false, 8);
    EXPECT_FALSE(RenderToTexActive());
    EXPECT_EQ(ViewStack().depth, viewDepth);
    EXPECT_EQ(ProjStack().depth, projDepth);
    EXPECT_EQ(GlobalParamDirtyBits() & 0x4217u, 0x4217u);

    auto filter = [](int index) {
        return (SceneTexture(index)->flags & kTexFilterMask) >> kTexFilterShift;
    };
    ASSERT_TRUE(Call(kPassShadowBlur, true, 1));
    EXPECT_EQ(filter(kSceneShadowMap1), uint32_t(kFilterLinear));
    EXPECT_EQ(filter(kSceneShadowMap2), uint32_t(kFilterLinear));
    EXPECT_FALSE(RenderToTexActive());
    Call(kPassShadowBlur, false, 1);
    EXPECT_EQ(filter(kSceneShadowMap1), uint32_t(kFilterAnisotropic));
    EXPECT_EQ(filter(kSceneShadowMap2), uint32_t(kFilterAnisotropic));

    // The next frame without a shadow clears the flag again.
    GetSceneState().publishedViews.shadow.valid = 0;
    EXPECT_FALSE(Call(kPassShadowMap, true, 8));
    EXPECT_FALSE(GetSceneState().shadowMapDrawn);
}

// A skinned shadow caster's material (its palette per instance) and one
// instance of it, given back at the end.
struct CasterMaterial {
    MaterialPattern pattern;
    Material* material = nullptr;
    MaterialInstance* instance = nullptr;

    bool Make() {
        static constexpr const char* kCaster = R"(
vertex XNT
params 1
param BonesTransform { perInstance }
technique shadow { pass shadow conditions { ShadowCast 1 } ps default vs default }
)";
        pattern.Init();
        Lexan lexer;
        if (!lexer.OpenMemory(uint32_t(std::strlen(kCaster)), "caster.mmp", kCaster, 0) || !pattern.Load("caster", lexer))
            return false;
        material = CreateMaterialFromPattern(&pattern);
        material->refCount.fetch_add(1);
        instance = CreateMaterialInstance(material);
        if (!instance) return false;
        AddInstanceRef(instance);
        return true;
    }
    ~CasterMaterial() {
        if (instance) ReleaseInstanceRef(instance);
        if (material && material->refCount.fetch_sub(1) - 1 <= 0) {
            material->Destroy();
            delete material;
        }
        pattern.Destroy();
    }
};

// The blurred map is kept while the fit and every caster's draw stay the
// same; a caster moved past the breathing tolerance, recreated targets or a
// frame without a shadow make the next one draw it again. A new fit keeps
// a map drawn at most two frames before, the receivers reading it through
// the fit it was drawn in.
TEST_F(PassCallbackTest, AnUnchangedShadowKeepsItsMapAndAnyChangeRedrawsIt) {
    CasterMaterial caster;
    ASSERT_TRUE(caster.Make());
    MaterialInstance* instance = caster.instance;
    float palette[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    BorrowMaterialParamFloat4Array(instance->GetParam(kParamBonesTransform), palette, 3);
    Geometry mesh;
    const uint32_t mask = PinMask(kPinShadowCast), value = SetPin(1, kPinShadowCast, 0);

    cvars::g_drawShadows.SetInt(2);
    cvars::r_shadowTexResolution.SetInt(512);
    CreateSceneTargets(false, true);
    PublishShadow();
    // One frame's shadow passes: whether the map was drawn, and blurred.
    auto frame = [&] {
        EmptyRenderQueue();
        QueueGeometryDraw(&mask, &mesh, instance, 0, 0, 0.0f, &value, 0, 0, 0);
        const int records = int(RenderQueueWindowEnd(RenderPassWindow(kPassShadowMap)) -
                                RenderQueueWindowBegin(RenderPassWindow(kPassShadowMap)));
        EXPECT_EQ(records, 1);
        const bool drawn = Call(kPassShadowMap, true, records);
        if (drawn) Call(kPassShadowMap, false, records);
        const bool blurred = Call(kPassShadowBlur, true, 1);
        if (blurred) Call(kPassShadowBlur, false, 1);
        EXPECT_EQ(drawn, blurred);
        // Receivers read this frame's shadow, kept or drawn.
        const SunShadowData& shadow = GetSceneState().publishedViews.shadow;
        EXPECT_FLOAT_EQ(GlobalParamRecord(kParamShadowProps).inl.f4[2], shadow.valid ? shadow.inverseDistanceSq : 0.0f);
        return drawn;
    };
    // The shadow matrix the receivers read: its first element.
    auto receiverMatrix = [] {
        const auto* rows = static_cast<const float*>(GlobalParamRecord(kParamShadowMatrix).data);
        return rows ? rows[0] : -1.0f;
    };
    EXPECT_TRUE(frame());
    Take();
    EXPECT_FALSE(frame());
    EXPECT_FALSE(frame());
    // Kept: not a single call into the maps.
    EXPECT_FALSE(Has(Take(), "SetRenderTarget")) << "kept";
    EXPECT_FALSE(RenderToTexActive());

    palette[3] = 0.05f;  // a bone moved three texels
    EXPECT_TRUE(frame());
    // A new fit right after (the camera turned two degrees): kept twice in
    // the old one (the map is two frames old then), then drawn in the new.
    SunShadowData& shadow = GetSceneState().publishedViews.shadow;
    shadow.cameraPosition.x += 0.5f;
    shadow.cameraDirection = Vec3(0.0349f, 0.0f, 0.99939f);
    shadow.textureMatrix.m[0][0] = 0.75f;
    EXPECT_FALSE(frame());
    EXPECT_FLOAT_EQ(receiverMatrix(), 0.5f);
    EXPECT_FALSE(frame());
    EXPECT_FLOAT_EQ(receiverMatrix(), 0.5f);
    EXPECT_TRUE(frame());
    EXPECT_FLOAT_EQ(receiverMatrix(), 0.75f);
    EXPECT_FALSE(frame());
    EXPECT_FLOAT_EQ(receiverMatrix(), 0.75f);
    shadow.cameraDirection = Vec3(0.0f, 0.0f, 1.0f);
    CreateSceneTargets(false, true);  // targets made again hold nothing
    EXPECT_TRUE(frame());
    EXPECT_FALSE(frame());
    // A camera that turned a tenth of a degree and moved 0.3 (the title's
    // slow orbit) keeps the map as long as breathing does: up to eleven
    // frames after it was drawn.
    shadow.cameraPosition.x += 0.3f;
    shadow.cameraDirection = Vec3(0.0017f, 0.0f, 0.9999986f);
    shadow.textureMatrix.m[0][0] = 0.8f;
    for (int i = 2; i <= 11; ++i) {
        EXPECT_FALSE(frame()) << i;
        EXPECT_FLOAT_EQ(receiverMatrix(), 0.75f);
    }
    EXPECT_TRUE(frame());
    EXPECT_FLOAT_EQ(receiverMatrix(), 0.8f);
    // A frame without a shadow clears the map: the next one draws it.
    shadow.valid = 0;
    EXPECT_FALSE(frame());
    shadow.valid = 1;
    EXPECT_TRUE(frame());
    // Vertices the CPU rewrites are never taken as unchanged.
    mesh.dynamic = 1;
    EXPECT_TRUE(frame());
    EXPECT_TRUE(frame());

    EmptyRenderQueue();
}

// Bones that moved since the map was drawn keep it however long while no
// vertex can have moved a quarter of the map's finest texel (at 510 texels
// and 0.25 of the map a world unit, a texel is 0.0157 and its quarter
// 0.0039; a rotation's change counts 32 a unit for a caster that was not
// bounded), and for at most eleven frames while none moved two texels
// (0.0314): a breathing caster's shadow is drawn at most every twelfth
// frame, one that moves further at once. The drift adds up from the drawn
// palette, not from the last frame's.
TEST_F(PassCallbackTest, BonesThatBarelyMovedKeepTheMapUntilTheirDriftShows) {
    CasterMaterial caster;
    ASSERT_TRUE(caster.Make());
    MaterialInstance* instance = caster.instance;
    // Two frames' palettes in turn, as an animation's double buffer gives.
    float palettes[2][12] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {}};
    int current = 0;
    Geometry mesh;
    const uint32_t mask = PinMask(kPinShadowCast), value = SetPin(1, kPinShadowCast, 0);

    cvars::g_drawShadows.SetInt(2);
    cvars::r_shadowTexResolution.SetInt(512);
    CreateSceneTargets(false, true);
    PublishShadow();
    // The next frame with the bone's row `row`, element `column`, at `v`
    // (the rest as the last frame's): whether the map was drawn.
    float last[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    auto frame = [&](int row, int column, float v) {
        current ^= 1;
        std::memcpy(palettes[current], last, sizeof last);
        palettes[current][row * 4 + column] = v;
        std::memcpy(last, palettes[current], sizeof last);
        BorrowMaterialParamFloat4Array(instance->GetParam(kParamBonesTransform), palettes[current], 3);
        EmptyRenderQueue();
        QueueGeometryDraw(&mask, &mesh, instance, 0, 0, 0.0f, &value, 0, 0, 0);
        const int records = 1;
        const bool drawn = Call(kPassShadowMap, true, records);
        EXPECT_EQ(Scene::ShadowMapKept(), !drawn);
        if (drawn) Call(kPassShadowMap, false, records);
        const bool blurred = Call(kPassShadowBlur, true, 1);
        if (blurred) Call(kPassShadowBlur, false, 1);
        EXPECT_EQ(drawn, blurred);
        return drawn;
    };
    EXPECT_TRUE(frame(0, 0, 1.0f));
    // The same values from the other buffer: kept.
    EXPECT_FALSE(frame(0, 0, 1.0f));
    struct Step {
        int row, column;
        float value;
        bool drawn;
    };
    const Step steps[] = {
        {1, 3, 0.002f, false},   // a bob of 0.002
        {1, 3, 0.0035f, false},  // 0.0035 from the drawn map
        {1, 3, 0.0035f, false},  // still, however long
        {1, 3, 0.0035f, false},
        {1, 3, 0.0035f, false},
        {1, 3, 0.0035f, false},
        {1, 3, 0.0035f, false},
        {1, 3, 0.0035f, false},
        {1, 3, 0.0035f, false},
        {1, 3, 0.0035f, false},  // eleven frames since it was drawn
        {1, 3, 0.0045f, true},   // past 0.0039, and the map is old: drawn again
        {1, 3, 0.02f, false},    // breathing: 0.0155 from the map drawn last
        {1, 3, 0.03f, false},    // 0.0255
        {1, 3, 0.0045f, false},  // and back
        {1, 3, 0.01f, false},
        {1, 3, 0.02f, false},    // the fifth frame kept
        {1, 3, 0.025f, false},
        {1, 3, 0.03f, false},
        {1, 3, 0.035f, false},
        {1, 3, 0.03f, false},
        {1, 3, 0.025f, false},
        {1, 3, 0.02f, false},    // the eleventh frame kept
        {1, 3, 0.02f, true},     // a twelfth is not: drawn again
        {1, 3, 0.06f, true},     // 0.04 is past two texels: at once
        {0, 1, 0.0001f, false},  // a turn: 0.0032 at the models' reach
        {0, 1, 0.0012f, true},   // 0.038
        {2, 3, -0.05f, true},    // any axis, either way
        {2, 3, std::nanf(""), true},
        {2, 3, 0.0f, true},
    };
    for (const Step& s : steps)
        EXPECT_EQ(frame(s.row, s.column, s.value), s.drawn)
            << "row " << s.row << " column " << s.column << " at " << s.value;
    // A fit without a scale keeps the map only for the very same palette.
    GetSceneState().publishedViews.shadow.deltaX = 0.0f;
    GetSceneState().publishedViews.shadow.deltaY = 0.0f;
    EXPECT_TRUE(frame(1, 3, 0.0f));
    EXPECT_FALSE(frame(1, 3, 0.0f));
    EXPECT_TRUE(frame(1, 3, 0.0001f));

    EmptyRenderQueue();
}

// A caster bounded with its model's reach counts a turn of its bones at that
// reach, not at the largest model's: the same turn that a caster of unknown
// reach would redraw the map for keeps it.
TEST_F(PassCallbackTest, ABoundedCastersTurnCountsAtItsOwnModelsReach) {
    CasterMaterial caster;
    ASSERT_TRUE(caster.Make());
    MaterialInstance* instance = caster.instance;
    float palette[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    BorrowMaterialParamFloat4Array(instance->GetParam(kParamBonesTransform), palette, 3);
    Geometry mesh;
    const uint32_t mask = PinMask(kPinShadowCast), value = SetPin(1, kPinShadowCast, 0);
    cvars::g_drawShadows.SetInt(2);
    cvars::r_shadowTexResolution.SetInt(512);
    CreateSceneTargets(false, true);
    PublishShadow();
    auto frame = [&] {
        EmptyRenderQueue();
        QueueGeometryDraw(&mask, &mesh, instance, 0, 0, 0.0f, &value, 0, 0, 0);
        const bool drawn = Call(kPassShadowMap, true, 1);
        if (drawn) Call(kPassShadowMap, false, 1);
        if (Call(kPassShadowBlur, true, 1)) Call(kPassShadowBlur, false, 1);
        return drawn;
    };
    for (const float reach : {-1.0f, 2.0f}) {
        SCOPED_TRACE(reach);
        ShadowBlurRegion& region = GetSceneState().publishedViews.shadow.blurRegion;
        region.Clear();
        region.AddPalette(palette, 12, reach);
        region.rows[0] = 1;
        palette[1] = 0.0f;
        CreateSceneTargets(false, true);
        EXPECT_TRUE(frame());
        EXPECT_FALSE(frame());
        // A turn of 0.002: 0.064 at the largest reach (four texels), 0.004
        // at a reach of 2 (within two texels).
        palette[1] = 0.002f;
        EXPECT_EQ(frame(), reach < 0.0f);
        EXPECT_FALSE(frame());
    }
    GetSceneState().publishedViews.shadow.blurRegion = ShadowBlurRegion::Whole();
    EmptyRenderQueue();
}

// A camera turning round casters wholly in view: while the fit the map was
// drawn in holds every point the new fit covers and they span nine tenths
// of it, the map is kept however long the casters stand still, the
// receivers reading it through its own fit. A caster that walks, a point
// past the map's edge, points that shrank within it, or a turn as far as a
// cut draw it again.
TEST_F(PassCallbackTest, ATurningCameraKeepsTheMapWhileItsFitHoldsTheCasters) {
    CasterMaterial caster;
    ASSERT_TRUE(caster.Make());
    MaterialInstance* instance = caster.instance;
    float palette[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    BorrowMaterialParamFloat4Array(instance->GetParam(kParamBonesTransform), palette, 3);
    Geometry mesh;
    const uint32_t mask = PinMask(kPinShadowCast), value = SetPin(1, kPinShadowCast, 0);
    cvars::g_drawShadows.SetInt(2);
    cvars::r_shadowTexResolution.SetInt(512);
    CreateSceneTargets(false, true);
    PublishShadow();
    SunShadowData& shadow = GetSceneState().publishedViews.shadow;
    // The view `degrees` round the y axis: a fit that maps world units to a
    // tenth of the map across and a twentieth of its depth (turning a
    // little with the view), over the corners of a box of half size `half`,
    // one of them moved out to `outside` on x.
    int views = 0;
    auto view = [&](float degrees, float half, float outside = 0.0f) {
        const float a = degrees * 0.017453292f;
        shadow.cameraDirection = Vec3(std::sin(a), 0.0f, std::cos(a));
        shadow.cameraPosition = Vec3(-20.0f * std::sin(a), 5.0f, -20.0f * std::cos(a));
        shadow.shadowMatrix.SetRotationY(a * 0.01f);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) shadow.shadowMatrix.m[r][k] *= k == 2 ? 0.05f : 0.1f;
        shadow.shadowMatrix.m[3][2] = 0.5f;
        shadow.textureMatrix = shadow.shadowMatrix;
        shadow.textureMatrix.m[0][0] = float(++views);
        shadow.fitPoints.clear();
        for (int k = 0; k < 8; ++k)
            shadow.fitPoints.emplace_back(k & 1 ? half : -half, k & 2 ? half : -half, k & 4 ? half : -half);
        if (outside != 0.0f) shadow.fitPoints[0].x = outside;
    };
    auto frame = [&] {
        EmptyRenderQueue();
        QueueGeometryDraw(&mask, &mesh, instance, 0, 0, 0.0f, &value, 0, 0, 0);
        const bool drawn = Call(kPassShadowMap, true, 1);
        if (drawn) Call(kPassShadowMap, false, 1);
        if (Call(kPassShadowBlur, true, 1)) Call(kPassShadowBlur, false, 1);
        return drawn;
    };
    auto receiverMatrix = [] {
        const auto* rows = static_cast<const float*>(GlobalParamRecord(kParamShadowMatrix).data);
        return rows ? rows[0] : -1.0f;
    };
    view(0.0f, 9.4f);
    ASSERT_TRUE(frame());
    // Twenty frames of a turn of 0.2 degrees each: past the breathing and
    // new-fit frames, far past the degree.
    for (int i = 1; i <= 20; ++i) {
        view(0.2f * float(i), 9.4f);
        EXPECT_FALSE(frame()) << i;
        EXPECT_FLOAT_EQ(receiverMatrix(), 1.0f) << i;
    }
    // A caster that walks three texels: drawn at once, in this frame's fit.
    palette[3] = 0.05f;
    EXPECT_TRUE(frame());
    EXPECT_FLOAT_EQ(receiverMatrix(), float(views));
    struct Step {
        float degrees, half, outside;
        bool drawn;
    };
    const Step steps[] = {
        {4.5f, 9.4f, 0.0f, false},   // turning on
        {5.0f, 9.4f, 0.0f, false},
        {5.5f, 9.4f, 0.0f, false},
        {6.0f, 9.4f, 11.0f, true},   // a point past the map's edge (1.1)
        {6.5f, 9.4f, 0.0f, false},
        {7.0f, 9.4f, 0.0f, false},
        {7.5f, 9.4f, 0.0f, false},
        {8.0f, 5.0f, 0.0f, true},    // the points span half of the map
        {8.5f, 5.0f, 0.0f, false},
        {40.0f, 5.0f, 0.0f, true},   // a cut, the points held as before
        {40.5f, 5.0f, 0.0f, false},
    };
    for (const Step& st : steps) {
        view(st.degrees, st.half, st.outside);
        EXPECT_EQ(frame(), st.drawn) << st.degrees;
    }
    EmptyRenderQueue();
}

// With the casters bounded, both blur directions draw only the region's
// rectangles (the first clearing its target's rest); a shadow draw reading
// a palette that was not bounded blurs the whole map.
TEST_F(PassCallbackTest, TheBlurRunsOverTheCastersRegionOnlyWhenEveryDrawIsBounded) {
    CasterMaterial caster;
    ASSERT_TRUE(caster.Make());
    MaterialInstance* instance = caster.instance;
    float bounded[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    float other[12] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0};
    Geometry mesh;
    const uint32_t mask = PinMask(kPinShadowCast), value = SetPin(1, kPinShadowCast, 0);

    cvars::g_drawShadows.SetInt(2);
    cvars::r_shadowTexResolution.SetInt(512);
    CreateSceneTargets(false, true);
    PublishShadow();
    SunShadowData& shadow = GetSceneState().publishedViews.shadow;
    shadow.blurRegion.Clear();
    AddCasterBox(shadow.blurRegion, Matrix44{}, BoundingBox({-0.9f, 0.5f, 0}, {-0.8f, 0.6f, 1}), 510);
    shadow.blurRegion.AddPalette(bounded, 12);
    BlurRect rects[8];
    const int n = BlurRegionRects(shadow.blurRegion, 510, rects, 8);
    ASSERT_EQ(n, 1);

    // The blur's calls for a frame whose one caster reads `palette`.
    auto blur = [&](float* palette) {
        BorrowMaterialParamFloat4Array(instance->GetParam(kParamBonesTransform), palette, 3);
        palette[3] += 1.0f;  // a moved caster: the map is drawn again
        EmptyRenderQueue();
        QueueGeometryDraw(&mask, &mesh, instance, 0, 0, 0.0f, &value, 0, 0, 0);
        EXPECT_TRUE(Call(kPassShadowMap, true, 1));
        Call(kPassShadowMap, false, 1);
        Take();
        EXPECT_TRUE(Call(kPassShadowBlur, true, 1));
        Call(kPassShadowBlur, false, 1);
        return Take();
    };
    const std::string region = blur(bounded);
    const std::string rect = "SetViewport(" + std::to_string(rects[0].x) + ", " + std::to_string(rects[0].y) + ", " +
                             std::to_string(rects[0].width) + ", " + std::to_string(rects[0].height) + ", 0, 1)";
    const size_t first = region.find(rect);
    ASSERT_NE(first, std::string::npos) << region;
    EXPECT_NE(region.find(rect, first + 1), std::string::npos) << region;
    // The first direction's target is cleared inside the border before it.
    const size_t clear = region.find("Clear(1, 0x00000000");
    EXPECT_LT(clear, first) << region;

    const std::string whole = blur(other);
    EXPECT_EQ(whole.find(rect), std::string::npos) << whole;
    EXPECT_EQ(whole.find("Clear(1, 0x00000000"), std::string::npos) << whole;
    const size_t full = whole.find("SetViewport(1, 1, 510, 510, 0, 1)");
    EXPECT_NE(full, std::string::npos) << whole;

    EmptyRenderQueue();
}

// A face is drawn with its camera into the slice, whose image is then
// copied into every level of that face of the reflection cubemap.
TEST_F(PassCallbackTest, ACubemapFaceIsDrawnAndCopiedIntoEveryLevel) {
    struct Case {
        int drawCubemap;
        int records;
        int face;
        bool drawn;
    } cases[] = {{0, 5, 2, false}, {1, 0, 2, false}, {1, 5, 6, false}, {1, 5, 2, true}};
    SceneState& s = GetSceneState();
    // A cube target with all its levels (128 down to 1) as the reflection.
    Texture* reflection = s.reflectionTexture;
    s.reflectionTexture = s.cubemapSlice2;
    ASSERT_EQ(GetTexMapLevels(s.cubemapSlice2->texMap), 8u);
    s.publishedViews.faces[2].position = Vec3(1, 2, 3);
    s.publishedViews.faces[2].target = Vec3(1, 2, 10);
    for (const Case& c : cases) {
        cvars::g_drawCubemap.SetInt(c.drawCubemap);
        const uint8_t viewDepth = ViewStack().depth;
        EXPECT_EQ(Call(kPassCubemap, true, c.records, c.face), c.drawn) << c.face;
        std::string calls = Take();
        if (!c.drawn) {
            EXPECT_EQ(calls, "");
            EXPECT_EQ(ViewStack().depth, viewDepth);
            continue;
        }
        EXPECT_TRUE(RenderToTexActive());
        EXPECT_TRUE(Has(calls, "Clear(2, 0x00000000, 1, 0)")) << calls;
        Matrix44 view;
        s.publishedViews.faces[2].GetViewMatrix(&view);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(ViewStack().Top().m[r][k], view.m[r][k]);
        Call(kPassCubemap, false, c.records, c.face);
        EXPECT_EQ(m_system->CountCalls("StretchRect("), 8u) << m_system->CallText();
        EXPECT_FALSE(RenderToTexActive());
        EXPECT_EQ(ViewStack().depth, viewDepth);
    }
    s.reflectionTexture = reflection;
}

TEST_F(PassCallbackTest, TheHeatHazeTargetIsPreparedWhenWanted) {
    struct Case {
        int splitScreen;
        int records;
        int heatHaze;
        bool wanted;
    } cases[] = {{0, 0, 1, false}, {0, 3, 0, false}, {0, 3, 1, true}, {1, 0, 0, true}};
    for (const Case& c : cases) {
        cvars::r_splitScreenMode.SetInt(c.splitScreen);
        cvars::pe_heatHaze.SetInt(c.heatHaze);
        cvars::pe_heatHazeInt.SetInt(c.wanted ? 0 : 1);
        SetViewport({100, 50, 800, 600});
        Take();
        EXPECT_EQ(Call(kPassHeatHaze, true, c.records), c.wanted);
        EXPECT_EQ(cvars::pe_heatHazeInt.GetInt(), c.wanted ? 1 : 0);
        if (!c.wanted) {
            EXPECT_EQ(Take(), "");
            continue;
        }
        // The screen's viewport scaled to the half-size target, the colour
        // cleared to no distortion, the scene's depth kept.
        const std::string calls = Take();
        EXPECT_TRUE(Has(calls, "SetViewport(50, 25, 400, 300, 0, 1)")) << calls;
        EXPECT_TRUE(Has(calls, "Clear(1, 0xFF7F7F7F, 1, 0)")) << calls;
        EXPECT_FALSE(Has(calls, "SetDepthStencilSurface(")) << calls;
        EXPECT_TRUE(RenderToTexActive());
        EXPECT_TRUE(Call(kPassHeatHaze, false, c.records));
        EXPECT_FALSE(RenderToTexActive());
        EXPECT_EQ(CurrentViewport().width, 800u);
    }
}

}  // namespace
}  // namespace vk2::rend::test
