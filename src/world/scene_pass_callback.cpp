// The scene's pass callback (see scene_pass_callback.h).
#include "world/scene_pass_callback.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/console/cvar_table.h"
#include "render/commands/global_params.h"
#include "render/commands/tracked_states.h"
#include "render/device/render_device.h"
#include "render/geometry/geometry.h"
#include "render/material/material_instance.h"
#include "render/material/material_param.h"
#include "render/queue/global_shader_params.h"
#include "render/queue/render_queue.h"
#include "render/texture/render_to_texture.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"
#include "world/scene.h"

namespace vk2::rend {

namespace {

// Device clear sets: colour, depth, both.
constexpr uint32_t kClearColour = 1;
constexpr uint32_t kClearDepth = 2;
constexpr uint32_t kClearColourDepth = 3;

// Global-parameter groups changed by drawing into the scene's own targets
// with their own matrices and viewport.
constexpr uint32_t kShadowPassChanges = 0x4217;
constexpr uint32_t kCubemapPassChanges = 0x217;
constexpr uint32_t kShadowBlurChanges = 0x4000;

// Sampler property 0 of a texture: its filter. The blur reads the maps
// linearly; their usual filter is anisotropic.
constexpr uint32_t kSamplerFilter = 0;

// Neutral distortion: no offset in red and green, full alpha.
constexpr uint32_t kNeutralHaze = 0xFF7F7F7Fu;

// The blurred shadow map is kept while nothing it shows changes: the same
// casters drawn the same way (geometry, technique, the values of every
// parameter they read), into the same targets. Bone palettes and the fit
// are the exceptions. The palettes are compared with the ones the map was
// drawn with, within a fraction of a map texel (the pieces' idle animation
// moves their bones a little every frame). A new fit (the camera moved)
// keeps the map for a few frames, drawn in the old fit: the receivers then
// read it through the matrix it was drawn with. The signature of the last
// map drawn (the fit left out), its palettes and its fit, valid only while
// that map is untouched.
struct ShadowMapReuse {
    bool valid = false;
    uint64_t signature = 0;
    std::vector<float> palettes;
    // One a palette row: how far from its origin its model's vertices lie.
    std::vector<float> reaches;
    SunShadowData fit;
    // Frames since the map was drawn.
    uint32_t age = 0;
};
ShadowMapReuse g_shadowReuse;
// This frame reuses the map: no drawing into it and no blur.
bool g_shadowReused = false;
// This frame's casters' palettes, in draw order, and their rows' reaches.
std::vector<float> g_framePalettes;
std::vector<float> g_frameReaches;
// Where this frame's blur runs: the rectangles of the region its casters
// were bounded in, or the whole map when a shadow draw was not bounded.
constexpr int kMaxBlurRects = 64;
BlurRect g_blurRects[kMaxBlurRects];
int g_blurRectCount = 0;
bool g_blurWhole = true;

// How far a caster may have moved since the map was drawn, in texels of
// the map where it is finest, for the map to be kept however long. A
// quarter of a texel is under the map's own sampling error (drawing snaps a
// caster's edge to the nearest texel centre, half a texel either way), and
// the blur spreads each texel over a texel or more either side: a shadow
// that lags its caster by that much cannot be told from one drawn this
// frame.
constexpr float kStillTexels = 0.25f;
// The idle breathing of the pieces moves them by a sixth to a quarter of a
// texel a frame: a map is kept while its casters stay within two texels of
// it (the blur spreads every texel over two and more either side) for at
// most kBreathFrames frames (a fifth of a second at 60 frames a second), so
// that a breathing shadow is drawn at a fraction of the frame rate, once
// its drift reaches two texels, and one that moves further follows at once.
constexpr float kBreathTexels = 2.0f;
constexpr uint32_t kBreathFrames = 12;
// A new fit (the camera turned or moved) keeps the map for at most this many
// frames: the old fit still covers nearly all of the view. A camera that
// has turned less than a degree and moved less than kNearFitDistance since
// the map was drawn keeps it as long as breathing does.
constexpr uint32_t kFitFrames = 3;
constexpr float kNearFitCosine = 0.99985f;
constexpr float kNearFitDistance = 1.5f;
// A map whose fit still holds every point this frame's fit covers (the
// casters' faces in the caster volume) shows every shadow a new map would:
// it is kept as a map of the same fit is, while the points still span
// kCoverFill of it along both axes (so their shadows keep nearly all of
// their texels: a camera turning slowly round a board wholly in view) and
// the camera has not turned or moved as far as a cut. The points may lie a
// tenth of a texel past its edge (the fit's own rounding).
constexpr float kCoverFill = 0.9f;
constexpr float kCoverSlackTexels = 0.1f;
// A camera that turned more than this or moved further than kCutDistance
// since the map was drawn (a cut into another view, or a turn far enough
// for the fit to spread its texels otherwise) redraws it at once.
constexpr float kCutCosine = 0.9962f;  // 5 degrees
constexpr float kCutDistance = 8.0f;
// The farthest a vertex may lie from its model's origin when the caster's
// own model did not say (a draw not bounded): the bundled models stay within
// 26 (the board's frame corners).
constexpr float kModelReach = 32.0f;

struct Signature {
    uint64_t h = 1469598103934665603ull;
    bool reusable = true;
    std::vector<float>* palettes = nullptr;
    std::vector<float>* reaches = nullptr;
    const ShadowBlurRegion* region = nullptr;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void Value(const T& v) {
        Bytes(&v, sizeof v);
    }
    void Param(const MaterialParamValue& slot) {
        Value(slot.id);
        Value(slot.type);
        if (slot.type == kValueFloat4Array && slot.id == kParamBonesTransform && palettes) {
            // Its layout here, its values compared with a tolerance.
            const uint32_t count =
                !slot.data ? 0u : slot.data == slot.inl.array.values ? slot.inl.array.count : slot.borrowedCount;
            Value(count);
            Value(slot.inl.array.stride);
            if (count) {
                const auto* values = static_cast<const float*>(slot.data);
                palettes->insert(palettes->end(), values, values + size_t(count) * 4);
                const float reach = region ? region->Reach(values, kModelReach) : kModelReach;
                reaches->insert(reaches->end(), count, reach);
            }
            return;
        }
        Value(slot.data);
        if (!slot.data) return;
        switch (slot.type) {
            case kValueBool: Bytes(slot.data, 1); break;
            case kValueInt:
            case kValueFloat: Bytes(slot.data, 4); break;
            case kValueFloat4: Bytes(slot.data, 16); break;
            case kValueFloat4Array: {
                const uint32_t count = slot.data == slot.inl.array.values ? slot.inl.array.count : slot.borrowedCount;
                Value(count);
                Value(slot.inl.array.stride);
                Bytes(slot.data, size_t(count) * 16);
                break;
            }
            case kValueTextureArray:
                Value(slot.inl.textures.count);
                if (slot.inl.textures.elements)
                    Bytes(slot.inl.textures.elements, size_t(slot.inl.textures.count) * sizeof(Texture*));
                break;
            case kValueTable: reusable = false; break;  // a value of the clock
            default: break;
        }
    }
};

// The world size of the map's finest texel (one world unit spans at most
// deltaX or deltaY of the map's -1..1 across its viewport). 0 when the fit
// gives no scale.
float TexelDistance(const SunShadowData& shadow) {
    const float unit = std::max(std::fabs(shadow.deltaX), std::fabs(shadow.deltaY));
    const float texels = float(std::max(cvars::r_shadowTexResolution.GetInt() - 2, 0));
    const float texel = unit * texels > 0.0f ? 2.0f / (unit * texels) : 0.0f;
    return std::isfinite(texel) ? texel : 0.0f;
}

// The farthest any vertex the palettes place moved along an axis from where
// the drawn ones placed it: a row (x, y, z, w) moves a vertex p by its change
// dotted with (p, 1), and p lies within the row's reach along each axis.
// Infinite for palettes of another layout or a value that is not a number.
float PalettesMove(const std::vector<float>& now, const std::vector<float>& drawn, const std::vector<float>& reaches) {
    constexpr float kFar = 3.4028235e38f;
    if (now.size() != drawn.size() || reaches.size() * 4 != now.size()) return kFar;
    float most = 0.0f;
    for (size_t i = 0; i + 4 <= now.size(); i += 4) {
        const float turn = std::fabs(now[i] - drawn[i]) + std::fabs(now[i + 1] - drawn[i + 1]) +
                           std::fabs(now[i + 2] - drawn[i + 2]);
        const float move = turn * reaches[i / 4] + std::fabs(now[i + 3] - drawn[i + 3]);
        if (!(move <= kFar)) return kFar;
        most = std::max(most, move);
    }
    return most;
}

bool SameFit(const SunShadowData& a, const SunShadowData& b) {
    return std::memcmp(&a.shadowMatrix, &b.shadowMatrix, sizeof a.shadowMatrix) == 0 &&
           std::memcmp(&a.cameraPosition, &b.cameraPosition, sizeof a.cameraPosition) == 0 &&
           std::memcmp(&a.textureMatrix, &b.textureMatrix, sizeof a.textureMatrix) == 0 && a.deltaX == b.deltaX &&
           a.deltaY == b.deltaY && a.depthBias == b.depthBias && a.inverseDepthRange == b.inverseDepthRange;
}

// The camera of `now` is within a degree and kNearFitDistance of the one
// `drawn` was fitted for.
bool NearFit(const SunShadowData& now, const SunShadowData& drawn) {
    const Vec3 moved = now.cameraPosition - drawn.cameraPosition;
    return now.cameraDirection.Dot(drawn.cameraDirection) >= kNearFitCosine &&
           moved.LengthSq() <= kNearFitDistance * kNearFitDistance;
}

// The camera of `now` turned or moved as far as a cut from the one `drawn`
// was fitted for.
bool CutFit(const SunShadowData& now, const SunShadowData& drawn) {
    const Vec3 moved = now.cameraPosition - drawn.cameraPosition;
    return !(now.cameraDirection.Dot(drawn.cameraDirection) >= kCutCosine) ||
           !(moved.LengthSq() <= kCutDistance * kCutDistance);
}

// Every point `now`'s fit covers lies in the map of `drawn`'s fit (inside
// its square and depth range), and together they span kCoverFill of it
// along both axes.
bool FitCovers(const SunShadowData& now, const SunShadowData& drawn) {
    if (now.fitPoints.empty()) return false;
    const int32_t size = std::max(cvars::r_shadowTexResolution.GetInt() - 2, 1);
    const float edge = 1.0f + 2.0f * kCoverSlackTexels / float(size);
    const Matrix44& m = drawn.shadowMatrix;
    float loX = 2.0f, hiX = -2.0f, loY = 2.0f, hiY = -2.0f;
    for (const Vec3& p : now.fitPoints) {
        const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
        const float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
        const float z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
        const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
        if (!(w > 0.0f)) return false;
        const float px = x / w, py = y / w, pz = z / w;
        // Written so that a value that is not a number fails.
        if (!(std::fabs(px) <= edge) || !(std::fabs(py) <= edge) || !(pz >= 1.0f - edge) || !(pz <= edge))
            return false;
        loX = std::min(loX, px);
        hiX = std::max(hiX, px);
        loY = std::min(loY, py);
        hiY = std::max(hiY, py);
    }
    return hiX - loX >= 2.0f * kCoverFill && hiY - loY >= 2.0f * kCoverFill;
}

// The fit's matrix and properties for the receivers.
void PublishFit(const SunShadowData& fit, const SunShadowData& now) {
    SetShadowMatrix(&fit.textureMatrix.m[0][0]);
    const float props[4] = {fit.depthBias, fit.inverseDepthRange, now.inverseDistanceSq, now.maxHeight};
    SetShadowProps(props);
}

// The casters' draws into the map (the fit is compared apart).
uint64_t ShadowSignature(const SunShadowData& shadow, int instance, int recordCount, bool& reusable,
                         std::vector<float>& palettes, std::vector<float>& reaches) {
    Signature sig;
    palettes.clear();
    reaches.clear();
    sig.palettes = &palettes;
    sig.reaches = &reaches;
    sig.region = &shadow.blurRegion;
    sig.Value(cvars::g_drawShadows.GetInt());
    sig.Value(cvars::r_shadowTexResolution.GetInt());
    sig.Value(SceneTargetsGeneration());
    sig.Value(recordCount);
    const uint32_t w = RenderPassWindow(Scene::kPassShadowMap) + uint32_t(instance);
    const uint16_t* indices = RenderQueueIndices();
    for (uint32_t i = RenderQueueWindowBegin(w); i < RenderQueueWindowEnd(w); ++i) {
        const DrawRecord& r = RenderQueueRecord(indices[i]);
        sig.Value(r.geometry);
        sig.Value(r.instance);
        sig.Value(r.first);
        sig.Value(r.count);
        sig.Value(r.technique);
        sig.Value(r.elementOffset);
        // Vertices rewritten by the CPU may change under the same record.
        if (r.geometry && r.geometry->dynamic) sig.reusable = false;
        if (const MaterialInstance* mi = r.instance) {
            sig.Value(mi->pinWord);
            for (const MaterialParamValue& slot : mi->slots) sig.Param(slot);
            if (const Material* m = mi->material) {
                sig.Value(m->pinWord);
                for (const MaterialParamValue& slot : m->slots) sig.Param(slot);
            }
        }
    }
    reusable = sig.reusable;
    return sig.h;
}

// The shadow map's viewport: a one-texel border ring stays clear.
DeviceViewport ShadowViewport() {
    const int32_t size = std::max(cvars::r_shadowTexResolution.GetInt() - 2, 0);
    return {1, 1, uint32_t(size), uint32_t(size)};
}

// The blur's rectangles for the map about to be drawn: the casters' region
// when every shadow draw reads the palette of a bounded caster, else the
// whole map.
void ChooseBlurRegion(const SunShadowData& shadow, int instance) {
    const ShadowBlurRegion& region = shadow.blurRegion;
    g_blurWhole = true;
    g_blurRectCount = 0;
    if (region.whole) return;
    const uint32_t w = RenderPassWindow(Scene::kPassShadowMap) + uint32_t(instance);
    const uint16_t* indices = RenderQueueIndices();
    for (uint32_t i = RenderQueueWindowBegin(w); i < RenderQueueWindowEnd(w); ++i) {
        const DrawRecord& r = RenderQueueRecord(indices[i]);
        const MaterialParamValue* bones = nullptr;
        if (const MaterialInstance* mi = r.instance)
            for (const MaterialParamValue& slot : mi->slots)
                if (slot.id == kParamBonesTransform) bones = &slot;
        if (!bones || !region.Bounded(bones->data)) return;
    }
    const int32_t size = std::max(cvars::r_shadowTexResolution.GetInt() - 2, 0);
    g_blurRectCount = BlurRegionRects(region, size, g_blurRects, kMaxBlurRects);
    g_blurWhole = false;
}

bool ShadowMapBegin(SceneState& s, int instance, int recordCount) {
    const SunShadowData& shadow = s.publishedViews.shadow;
    Texture* map = SceneTexture(kSceneShadowMap1);
    g_shadowReused = false;
    if (!shadow.valid || recordCount == 0 || cvars::g_drawShadows.GetInt() == 0 || !map) {
        // Receivers read a zero reach as no shadow this frame: the map may
        // hold an old frame's casters, or nothing defined at all.
        static constexpr float kNoShadow[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        SetShadowProps(kNoShadow);
        s.shadowMapDrawn = false;
        return false;
    }
    PublishFit(shadow, shadow);
    bool reusable = false;
    const uint64_t signature =
        ShadowSignature(shadow, instance, recordCount, reusable, g_framePalettes, g_frameReaches);
    ShadowMapReuse& kept = g_shadowReuse;
    if (reusable && kept.valid && kept.signature == signature) {
        const float move = PalettesMove(g_framePalettes, kept.palettes, kept.reaches);
        const float texel = TexelDistance(kept.fit);
        const bool sameFit = SameFit(shadow, kept.fit);
        const uint32_t age = kept.age + 1;
        const bool cut = !sameFit && CutFit(shadow, kept.fit);
        const bool covers = !sameFit && !cut && FitCovers(shadow, kept.fit);
        const bool still = (sameFit || covers) && move <= kStillTexels * texel;
        const bool fitHolds = sameFit || covers || (!cut && (age < kFitFrames || NearFit(shadow, kept.fit)));
        const bool breathing = age < kBreathFrames && move <= kBreathTexels * texel && fitHolds;
        if (still || breathing) {
            // The map already holds this shadow, blurred, in the fit it was
            // drawn with.
            kept.age = age;
            if (!sameFit) PublishFit(kept.fit, shadow);
            g_shadowReused = true;
            s.shadowMapDrawn = false;
            return false;
        }
    }
    g_shadowReuse.valid = false;
    // View and projection together give the shadow matrix.
    PushViewMatrix(Matrix44::FromTranslation(-shadow.cameraPosition));
    PushProjMatrix(Matrix44::Multiply(Matrix44::FromTranslation(shadow.cameraPosition), shadow.shadowMatrix));
    UnbindShadowMapSampler();
    if (!RenderToTexStart(map, true, false)) {
        // Nothing may be drawn into the scene's own target instead.
        PopViewMatrix();
        PopProjMatrix();
        s.shadowMapDrawn = false;
        return false;
    }
    s.shadowMapDrawn = true;
    DeviceClear(0, kClearColourDepth);
    SetViewport(ShadowViewport());
    ChooseBlurRegion(shadow, instance);
    g_shadowReuse.signature = signature;
    g_shadowReuse.palettes.swap(g_framePalettes);
    g_shadowReuse.reaches.swap(g_frameReaches);
    g_shadowReuse.fit = shadow;
    g_shadowReuse.age = 0;
    g_shadowReuse.valid = reusable;
    return true;
}

void ShadowMapEnd() {
    RenderToTexEnd();
    PopViewMatrix();
    PopProjMatrix();
    MarkGlobalParamsDirty(kShadowPassChanges);
}

bool CubemapBegin(SceneState& s, int face, int recordCount) {
    if (cvars::g_drawCubemap.GetInt() == 0 || recordCount == 0 || face < 0 || face > 5 || !s.cubemapSlice)
        return false;
    const Camera& camera = s.publishedViews.faces[face];
    Matrix44 view, projection;
    camera.GetViewMatrix(&view);
    camera.GetProjectionMatrix(&projection);
    PushViewMatrix(view);
    PushProjMatrix(projection);
    if (!RenderToTexStart(s.cubemapSlice, true, false)) {
        PopViewMatrix();
        PopProjMatrix();
        return false;
    }
    DeviceClear(0, kClearDepth);
    return true;
}

void CubemapEnd(SceneState& s, int face) {
    const int32_t resolution = cvars::g_cubemapResolution.GetInt();
    TexMap* target = s.reflectionTexture ? s.reflectionTexture->texMap : nullptr;
    if (target && resolution > 0) {
        // Every level from the full size down to 1 x 1, each copy stretched
        // from the whole slice; a level the texture lacks is left out.
        const uint32_t levels = std::min(uint32_t(std::floor(std::log2(double(resolution)))) + 1,
                                         GetTexMapLevels(target));
        for (uint32_t level = 0; level < levels; ++level)
            CopyRenderTargetToTexMap(target, level, uint32_t(face), 0, 0, resolution, resolution, true);
    }
    RenderToTexEnd();
    PopViewMatrix();
    PopProjMatrix();
    MarkGlobalParamsDirty(kCubemapPassChanges);
}

// One blur direction: a screen quad from the source into the destination,
// over the whole map or each rectangle of the casters' region (the shader
// reads the texel it writes, so a smaller viewport gives the same texels).
// Outside the region the first direction's target is cleared: there the
// blur of the cleared map is the cleared value, and the second direction
// reads a few texels past the region.
void BlurInto(Texture* destination, MaterialInstance* material, Texture* source, float dx, float dy, float step,
              bool clearFirst) {
    if (!material || !RenderToTexStart(destination, false, false)) return;
    SetViewport(ShadowViewport());
    if (clearFirst && !g_blurWhole) DeviceClear(0, kClearColour);
    if (MaterialParamValue* p = material->GetParam(kParamUserParam0Float4)) {
        const float direction[4] = {dx, dy, step, 0.0f};
        SetMaterialParamFloat4(p, direction);
    }
    if (MaterialParamValue* p = material->GetParam(kParamDiffuseSampler)) SetMaterialParamTexture(p, source);
    if (g_blurWhole) {
        DrawFullscreenQuad(material);
    } else {
        for (int i = 0; i < g_blurRectCount; ++i) {
            const BlurRect& r = g_blurRects[i];
            SetViewport({uint32_t(r.x), uint32_t(r.y), uint32_t(r.width), uint32_t(r.height)});
            DrawFullscreenQuad(material);
        }
    }
    RenderToTexEnd();
}

// The screen's viewport while the blur runs in the maps' own.
DeviceViewport g_viewportBeforeBlur;
bool g_blurViewportSaved = false;

bool ShadowBlurBegin(SceneState& s) {
    Texture* map = SceneTexture(kSceneShadowMap1);
    Texture* second = SceneTexture(kSceneShadowMap2);
    if (g_shadowReused) return false;
    if (!s.shadowMapDrawn) {
        g_shadowReuse.valid = false;
        // No shadow this frame: the map holds no stale shadow.
        if (cvars::g_drawShadows.GetInt() != 0 && map && RenderToTexStart(map, false, false)) {
            DeviceClear(0, kClearColour);
            RenderToTexEnd();
        }
        return false;
    }
    if (map) SetTextureSamplerState(map, kSamplerFilter, kFilterLinear);
    if (second) SetTextureSamplerState(second, kSamplerFilter, kFilterLinear);
    g_viewportBeforeBlur = CurrentViewport();
    g_blurViewportSaved = true;
    SetViewport(ShadowViewport());
    UnbindShadowMapSampler();
    const SunShadowData& shadow = s.publishedViews.shadow;
    if (map && second) {
        BlurInto(second, s.shadowBlur[0], map, 1.0f, 0.0f, shadow.deltaX, true);
        BlurInto(map, s.shadowBlur[1], second, 0.0f, 1.0f, shadow.deltaY, false);
    }
    return true;
}

void ShadowBlurEnd() {
    if (Texture* map = SceneTexture(kSceneShadowMap1)) SetTextureSamplerState(map, kSamplerFilter, kFilterAnisotropic);
    if (Texture* second = SceneTexture(kSceneShadowMap2))
        SetTextureSamplerState(second, kSamplerFilter, kFilterAnisotropic);
    // The passes after draw (and clear) the whole screen again.
    if (g_blurViewportSaved) SetViewport(g_viewportBeforeBlur);
    g_blurViewportSaved = false;
    MarkGlobalParamsDirty(kShadowBlurChanges);
}

bool HeatHaze(SceneState& s, bool begin, int recordCount) {
    const bool wanted = cvars::r_splitScreenMode.GetInt() != 0 ||
                        (recordCount != 0 && cvars::pe_heatHaze.GetInt() != 0 && s.heatHaze);
    if (!wanted || !s.heatHaze) {
        cvars::pe_heatHazeInt.SetInt(0);
        return false;
    }
    cvars::pe_heatHazeInt.SetInt(1);
    if (!begin) {
        RenderToTexEnd();
        return true;
    }
    // The screen viewport, scaled to the target's size.
    const DeviceViewport screen = CurrentViewport();
    if (!RenderToTexStart(s.heatHaze, true, true)) return false;
    uint32_t width = 0, height = 0;
    GetTextureSize(s.heatHaze, &width, &height);
    const float sx = float(width) / float(std::max(cvars::r_width.GetInt(), 1));
    const float sy = float(height) / float(std::max(cvars::r_height.GetInt(), 1));
    SetViewport({uint32_t(float(screen.x) * sx), uint32_t(float(screen.y) * sy), uint32_t(float(screen.width) * sx),
                 uint32_t(float(screen.height) * sy)});
    DeviceClear(kNeutralHaze, kClearColour);
    return true;
}

}  // namespace

namespace Scene {

uint32_t BackgroundClearColour() {
    const uint32_t colour = cvars::g_backColor.GetUInt();
    const float scale = cvars::r_exposureResolveMode.GetInt() == 0 ? 0.25f : 1.0f;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float value = float((colour >> shift) & 0xFFu) / 255.0f * scale;
        out |= uint32_t(std::lround(value * 255.0f)) << shift;
    }
    return out;
}

bool PassCallback(int pass, int instance, int, bool begin, int recordCount, void* context) {
    if (!context) return true;
    SceneState& s = *static_cast<SceneState*>(context);
    switch (pass) {
        case kPassShadowMap:
            if (begin) return ShadowMapBegin(s, instance, recordCount);
            ShadowMapEnd();
            return true;
        case kPassCubemap:
            if (begin) return CubemapBegin(s, instance, recordCount);
            CubemapEnd(s, instance);
            return true;
        case kPassShadowBlur:
            if (begin) return ShadowBlurBegin(s);
            ShadowBlurEnd();
            return true;
        case kPassDepth:
            if (begin) {
                if (cvars::g_drawDepthTex.GetInt() != 0)
                    DeviceClear(0xFFFFFFFFu, kClearColourDepth);
                else
                    DeviceClear(0, kClearDepth);
            }
            return true;
        case kPassOpacity:
            if (begin && !s.skyCoversBackground) DeviceClear(BackgroundClearColour(), kClearColour);
            return true;
        case kPassOcclusion: return recordCount != 0;
        case kPassSkyDome:
            if (begin) s.skyCoversBackground = recordCount != 0 && cvars::r_showOverdraw.GetInt() == 0;
            return true;
        case kPassHeatHaze: return HeatHaze(s, begin, recordCount);
        default: return true;
    }
}

void InstallPassCallback() {
    SceneState& s = GetSceneState();
    s.shadowMapDrawn = false;
    g_shadowReuse = {};
    g_shadowReused = false;
    g_blurWhole = true;
    g_blurRectCount = 0;
    s.skyCoversBackground = false;
    for (int pass : kScenePasses) SetPassCallback(pass, PassCallback, &s);
}

bool ShadowMapKept() { return g_shadowReused; }

void RemovePassCallback() {
    for (int pass : kScenePasses) SetPassCallback(pass, nullptr, nullptr);
}

}  // namespace Scene

}  // namespace vk2::rend
