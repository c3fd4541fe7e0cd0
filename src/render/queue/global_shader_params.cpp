/*
 * Keeps the values that many shaders share, such as matrices, clock, fog and lighting, and uploads
 * them to the registers that global.fx assigns. InitGlobalShaderParams must come first: it
 * declares the records and makes small stand-by scene textures. ReadGlobalParamSection then fills
 * the bindings, gives the textures their real size and sets the ready flag, before which the
 * option callbacks do nothing. While drawing, UpdateGlobalShaderParams recomputes the records once
 * a dirty bit is set and uploads those that are marked. All of it works on the one static object
 * behind G().
 */
#include "render/queue/global_shader_params.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/jobs/jobs.h"
#include "core/kernel/kernel_clock.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/lexan/lexan.h"
#include "render/camera/camera_math.h"
#include "render/commands/global_params.h"
#include "render/commands/tracked_states.h"
#include "render/device/render_device.h"
#include "render/material/material_manager.h"
#include "render/queue/render_queue.h"
#include "render/texture/texture.h"

namespace vk2::rend {

namespace {

// There are 17 records but 15 bindings, so the last two records hold values that have no register
// and that UpdateGlobalShaderParams never uploads.
struct GlobalParams {
    MaterialParamValue records[kGlobalParamRecords];
    TechniqueBinding bindings[kGlobalParamBindings];
    // Indexed by SceneTextureIndex. The pointers stay the same for as long as the queue lives,
    // because Recreate rebuilds a texture in place. An entry is null when its creation failed.
    Texture* scene[4] = {};
    bool ready = false;
    // The width, height and shader quality that RestoreSceneTargets last accounted for; it
    // compares them to decide whether the screen targets need rebuilding.
    int32_t savedWidth = 0, savedHeight = 0, savedQuality = 0;
    // CaptureFrameClock's copy of the kernel clock.
    bool clockCaptured = false;
    // Meaningful only while clockCaptured is set; otherwise UpdateGlobalShaderParams asks the
    // kernel clock directly.
    float clockNow = 0.0f;
    uint32_t clockFrames = 0;
};

GlobalParams& G() {
    static GlobalParams g;
    return g;
}

// In the order of SceneTextureIndex, which the type and filter tables of InitGlobalShaderParams
// and the sampler parameter ids follow too.
constexpr const char* kSceneNames[4] = {"depth", "shadowMap1", "shadowMap2", "backBuffer"};

// The parameter's name text is itself parsed as a declaration, so the record's type comes from
// that text. The storage is set even when the parse fails, so a broken record still counts as a
// global one.
void DeclareRecord(uint32_t id) {
    MaterialParamValue& r = G().records[id];
    const char* name = GetCommonShaderParam(id).name;
    Lexan lexer;
    if (!lexer.OpenMemory(uint32_t(std::strlen(name)), "Global params", name, 0) ||
        !ParseMaterialParamDecl(&r, lexer)) {
        VK2_ERROR("Global parameter '%s' could not be declared", name);
    }
    r.storage = kStorageGlobal;
}

// The count is in rows of four floats: 4 for a whole matrix, 3 for the inverse view matrix.
void SetArray(uint32_t id, const float* rows, uint32_t count) {
    SetMaterialParamFloat4Array(&G().records[id], rows, count);
}

void SetVector(uint32_t id, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    SetMaterialParamFloat4(&G().records[id], v);
}

// Null while the record holds no data, so callers need a fallback value.
const float* Float4Of(uint32_t id) {
    const MaterialParamValue& r = G().records[id];
    return r.data ? static_cast<const float*>(r.data) : nullptr;
}

void SendBus(int32_t id) {
    if (MessageBus* bus = GetMessageBus()) bus->Send({id, 0, 0});
}

// Recreates one scene texture in place and sets its sampling.
uint32_t g_targetsGeneration = 0;

// The generation moves on even when the texture is missing or its creation fails. Whoever
// remembered the old number then treats the contents as lost, which at worst costs one extra copy.
// Sampling is set again after the texture has been initialised anew.
bool Recreate(int index, uint32_t w, uint32_t h, uint32_t type, uint32_t filter) {
    Texture* t = G().scene[index];
    ++g_targetsGeneration;
    if (!t) return false;
    bool ok = InitDynamicTexture(t, w, h, type, false);
    SetTextureSamplerState(t, 0, filter);
    SetTextureSamplerState(t, 1, kAddressClamp);
    t->flags |= kTexForceNoAniso;
    return ok;
}

void RequestFullReload() {
    if (MaterialManager* m = GetMaterialManager()) m->RequestReload(true);
}

}  // namespace

// Must run before any other function here that touches a record, since they all expect declared
// records. It ends with every parameter marked dirty, so the first update uploads the whole set.
void InitGlobalShaderParams() {
    GlobalParams& g = G();
    for (uint32_t i = 0; i < kGlobalParamRecords; ++i) {
        ClearMaterialParam(&g.records[i]);
        DeclareRecord(i);
    }
    for (TechniqueBinding& b : g.bindings) b = TechniqueBinding{};
    // Identity matrices and zero shadow properties give the records defined contents until a scene
    // sets its own.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SetArray(kParamViewProjMatrix, identity, 4);
    SetArray(kParamShadowMatrix, identity, 4);
    SetVector(kParamShadowProps, 0, 0, 0, 0);
    // One entry per scene texture: depth, the two shadow maps, back buffer. CreateScreenTargets
    // and CreateSceneTargets pass the same type and filter values, and the two places have to stay
    // in step.
    static const uint32_t kTypes[4] = {8, 3, 3, 7};
    static const uint32_t kFilters[4] = {kFilterPoint, kFilterAnisotropic, kFilterAnisotropic, kFilterLinear};
    for (int i = 0; i < 4; ++i) {
        g.scene[i] = CreateDynamicTexture(kSceneNames[i], 4, 4, kTypes[i], false);
        // A failed texture leaves a null entry and the start goes on; Recreate and SceneTexture's
        // users have to cope with that null.
        if (!g.scene[i]) {
            VK2_ERROR("Scene texture '%s' could not be created", kSceneNames[i]);
            continue;
        }
        SetTextureSamplerState(g.scene[i], 0, kFilters[i]);
        SetTextureSamplerState(g.scene[i], 1, kAddressClamp);
        g.scene[i]->flags |= kTexForceNoAniso;
        // Relies on the four sampler parameters having consecutive ids in the order of the scene
        // textures, starting at the depth sampler.
        SetMaterialParamTexture(&g.records[kParamDepthSampler + uint32_t(i)], g.scene[i]);
    }
    if (g.scene[kSceneBackBuffer]) RemapTextureByName("textures/backbuffer", g.scene[kSceneBackBuffer]);
    // Cleared before the callbacks are installed, so a changed option cannot rebuild targets or
    // reset the device until ReadGlobalParamSection is done.
    g.ready = false;
    MarkGlobalParamsDirty(kAllGlobalParamsDirty);
    InstallRenderOptionCallbacks();
}

// The texture name is unmapped first, while the records still hold the back-buffer texture.
// Clearing the records lets the textures go, and only then are the bare pointers forgotten.
void ShutdownGlobalShaderParams() {
    GlobalParams& g = G();
    if (g.scene[kSceneBackBuffer]) RemapTextureByName("textures/backbuffer", nullptr);
    for (MaterialParamValue& r : g.records) ClearMaterialParam(&r);
    for (Texture*& t : g.scene) t = nullptr;
    for (TechniqueBinding& b : g.bindings) b = TechniqueBinding{};
    g.ready = false;
}

// Looks for entries of the form name : VSPS_REG(vertex, pixel, count). For example "x :
// VSPS_REG(8, 1024, 4)" gives vertex register 8, no pixel register and 4 registers. Bindings of
// parameters the text does not mention keep their earlier values.
void ParseGlobalParamSection(const char* text, uint32_t size) {
    GlobalParams& g = G();
    std::string all(text, size);
    const char* kBegin = "/**BEGIN_GLOBAL_PARAMS**/";
    const char* kEnd = "/**END_GLOBAL_PARAMS**/";
    size_t begin = all.find(kBegin);
    // The end mark is searched from the begin mark onwards, so one that stands earlier in the file
    // does not count.
    size_t end = begin == std::string::npos ? std::string::npos : all.find(kEnd, begin);
    if (begin == std::string::npos || end == std::string::npos) {
        VK2_ERROR("No global parameter section in global.fx; global parameters stay unbound");
        return;
    }
    begin += std::strlen(kBegin);
    std::string section = all.substr(begin, end - begin);
    Lexan lexer;
    if (!lexer.OpenMemory(uint32_t(section.size()), "Global params reading", section.c_str(), 0)) return;
    LexanToken t, previous;
    bool havePrevious = false;
    while (lexer.ReadToken(&t)) {
        // An array size is skipped with its nested brackets and without touching the remembered
        // token. In "name[4] : VSPS_REG(...)" the token before the colon is therefore still the
        // name.
        if (t.IsChar('[')) {
            int depth = 1;
            while (depth > 0 && lexer.ReadToken(&t)) {
                if (t.IsChar('[')) ++depth;
                if (t.IsChar(']')) --depth;
            }
            continue;
        }
        // Every other token is merely remembered, so types, semicolons and the like pass by until
        // a colon shows that the last one was a name.
        if (!t.IsChar(':') || !havePrevious) {
            previous = t;
            havePrevious = true;
            continue;
        }
        FixedString<256> name = previous.Text();
        havePrevious = false;
        uint32_t id = FindCommonShaderParam(previous.begin, previous.Length());
        // Ids from 15 up have no slot in the bindings array. The rest of such an entry is then
        // read as ordinary tokens, so parsing picks up again at the next name.
        if (id >= kGlobalParamBindings) {
            VK2_ERROR("Parameter '%s' from global param section in Global.fx is not global parameter", name.CStr());
            continue;
        }
        LexanToken kind;
        if (!lexer.ReadToken(&kind)) break;
        // The unexpected word may itself be a name: in "a : b : VSPS_REG(...)" the word b is
        // remembered and bound at the second colon.
        if (!kind.Equals("VSPS_REG") && !kind.Equals("VSPS_SAMP")) {
            VK2_ERROR("Expected 'VSPS_REG' or 'VSPS_SAMP' but was '%s'", kind.Text().CStr());
            previous = kind;
            havePrevious = true;
            continue;
        }
        // The skipped tokens are the opening bracket, the two commas and the closing bracket; they
        // are not checked for what they are.
        int a = 0, b = 0, c = 0;
        bool ok = lexer.SkipToken() && lexer.ReadInt(&a) && lexer.SkipToken() && lexer.ReadInt(&b) &&
                  lexer.SkipToken() && lexer.ReadInt(&c) && lexer.SkipToken();
        if (!ok) {
            VK2_ERROR("Global parameter '%s': expected (vertex, pixel, count) in line %d", name.CStr(),
                      lexer.GetLine());
            // After a malformed list the position in the text is unreliable, so reading stops;
            // bindings read up to here stay.
            break;
        }
        TechniqueBinding& binding = g.bindings[id];
        // 1024 in the text means that the stage does not use the parameter. It becomes 0xFFFF for
        // the vertex stage and 0xFF for the pixel stage, the value UnbindShadowMapSampler tests
        // for.
        binding.vertexRegister = a == 1024 ? 0xFFFF : uint16_t(a & 0xFF);
        binding.pixelRegister = b == 1024 ? 0xFF : uint8_t(b & 0xFF);
        binding.registerCount = uint8_t(c & 0xFF);
    }
}

// A missing file or manager only leaves parameters unbound. The targets, the built-ins and both
// ready flags are still set up, so the renderer starts either way.
void ReadGlobalParamSection() {
    GlobalParams& g = G();
    MaterialManager* manager = GetMaterialManager();
    if (manager && manager->IsInitialised()) {
        PathString path;
        path.Printf("%sglobal.fx", manager->ShadersFolder().CStr());
        void* buffer = nullptr;
        uint32_t size = 0;
        if (FileServer::LoadFile(path.CStr(), &buffer, &size)) {
            ParseGlobalParamSection(static_cast<const char*>(buffer), size);
            ReleaseTempBuffer(buffer);
        } else {
            VK2_ERROR("Can't load '%s'; global parameters stay unbound", path.CStr());
        }
    }
    g.savedWidth = cvars::r_width.GetInt();
    g.savedHeight = cvars::r_height.GetInt();
    g.savedQuality = cvars::r_shadersQuality.GetInt();
    g.ready = true;
    // The targets and the queue's built-ins exist before the queue is declared ready. Marking
    // everything dirty makes the next update upload through the bindings just read.
    CreateSceneTargets(true, true);
    CreateRenderQueueBuiltIns();
    SetRenderQueueReady(true);
    MarkGlobalParamsDirty(kAllGlobalParamsDirty);
}

// With the depth texture switched off a 4 x 4 one stands in, so its sampler still has something to
// point at. At 1280 x 720 and split mode 3 the depth texture is 640 x 360, while the back-buffer
// texture keeps the full size.
void CreateScreenTargets(uint32_t w, uint32_t h, uint32_t split) {
    if (!cvars::g_drawDepthTex.GetBool())
        Recreate(kSceneDepth, 4, 4, 8, kFilterPoint);
    else
        Recreate(kSceneDepth, (split & 1) ? w / 2 : w, (split & 2) ? h / 2 : h, 8, kFilterPoint);
    Recreate(kSceneBackBuffer, w, h, 7, kFilterLinear);
}

void CreateSceneTargets(bool screen, bool shadows) {
    if (screen)
        CreateScreenTargets(uint32_t(cvars::r_width.GetInt()), uint32_t(cvars::r_height.GetInt()),
                            uint32_t(cvars::r_splitScreenMode.GetInt()));
    if (shadows) {
        int32_t mode = cvars::g_drawShadows.GetInt();
        if (mode == 0) {
            Recreate(kSceneShadowMap1, 4, 4, 3, kFilterAnisotropic);
            Recreate(kSceneShadowMap2, 4, 4, 3, kFilterAnisotropic);
        } else {
            // The maps hold two moments (1 - depth and its square): two
            // 16-bit channels (type 3) keep them as exactly as four do, at
            // half the memory the clear, the draw, the blur and every lit
            // pixel go through. Four channels (type 2) only where the
            // device cannot draw into two.
            uint32_t r = uint32_t(cvars::r_shadowTexResolution.GetInt());
            // The second map is not attempted when the first fails, and a retry with another type
            // recreates both, so the two maps share one type.
            auto make = [r](uint32_t type) {
                return Recreate(kSceneShadowMap1, r, r, type, kFilterAnisotropic) &&
                       Recreate(kSceneShadowMap2, r, r, type, kFilterAnisotropic);
            };
            // Mode 1 accepts type 3 alone; other non-zero modes try type 2 as well. When nothing
            // works the console variable itself is set to 0, so everything that reads it sees
            // shadows as off.
            if (!make(3) && (mode == 1 || !make(2))) {
                VK2_ERROR("Shadow maps of %u x %u could not be created; shadows are switched off", r, r);
                cvars::g_drawShadows.SetInt(0);
            }
        }
    }
}

// The screen textures are rebuilt only when width, height or shader quality differ from the saved
// values. Shadow maps are left alone, as their size depends on another variable. Occlusion queries
// are recreated on both paths.
void RestoreSceneTargets() {
    GlobalParams& g = G();
    // A restored device keeps no target's contents.
    ++g_targetsGeneration;
    if (!g.ready) {
        RecreateOcclusionQueries();
        return;
    }
    int32_t w = cvars::r_width.GetInt(), h = cvars::r_height.GetInt(), q = cvars::r_shadersQuality.GetInt();
    if (w != g.savedWidth || h != g.savedHeight || q != g.savedQuality) {
        g.savedWidth = w;
        g.savedHeight = h;
        g.savedQuality = q;
        CreateSceneTargets(true, false);
    }
    RecreateOcclusionQueries();
}

// Call it before the render job starts, as the job reads these fields without a lock.
void CaptureFrameClock() {
    GlobalParams& g = G();
    g.clockNow = GetKernelClock().now;
    g.clockFrames = GetKernelClock().frameCount;
    g.clockCaptured = true;
}

void ReleaseFrameClock() { G().clockCaptured = false; }

// One dirty bit is enough to recompute the derived records, but only marked ones are uploaded. A
// changed fog or light variable therefore reaches the shaders no sooner than something marks its
// parameter.
void UpdateGlobalShaderParams() {
    uint32_t& dirty = GlobalParamDirtyBits();
    if (!dirty) return;
    GlobalParams& g = G();
    const Matrix44& view = ViewStack().Top();
    const Matrix44& proj = ProjStack().Top();
    Matrix44 inv;
    MatrixInverse(view, &inv);
    // Three rows carry the rotation part. The fourth row of the inverse, the camera's position,
    // travels in the viewer position below, whose spare w component takes the third shadow
    // property.
    SetArray(kParamViewMatrixInv, &inv.m[0][0], 3);
    Matrix44 vp = Matrix44::Multiply(view, proj);
    SetArray(kParamViewProjMatrix, &vp.m[0][0], 4);
    const float* shadowProps = Float4Of(kParamShadowProps);
    SetVector(kParamViewerPos, inv.m[3][0], inv.m[3][1], inv.m[3][2], shadowProps ? shadowProps[2] : 0.0f);
    float rt = RenderTime();
    const bool captured = g.clockCaptured;
    const float now = captured ? g.clockNow : GetKernelClock().now;
    const uint32_t frames = captured ? g.clockFrames : GetKernelClock().frameCount;
    // The frame count wraps at 4096 (frame 4097 gives 1), which keeps it small.
    SetVector(kParamGlobalTime, now, rt, std::sin(rt), float(frames & 4095));
    const DeviceViewport& vpt = CurrentViewport();
    // With a 1280 x 720 viewport this is 0.00078125 and -0.00138889, followed by the projection's
    // two scale terms. An empty viewport gives zeros instead of a division by zero.
    SetVector(kParamScreenSize, vpt.width ? 1.0f / float(vpt.width) : 0.0f,
              vpt.height ? -1.0f / float(vpt.height) : 0.0f, proj.m[0][0], proj.m[1][1]);
    float nearD = cvars::g_fogNearDist.GetFloat(), farD = cvars::g_fogFarDist.GetFloat();
    float range = farD - nearD;
    // With these two terms x + y * distance runs from 1 at the near distance to 0 at the far one.
    // Near 100 and far 500 give 1.25 and -0.0025, hence 0.5 at 300. Equal distances give zeros.
    SetVector(kParamFogTerm, range != 0 ? farD / range : 0.0f, range != 0 ? -1.0f / range : 0.0f,
              cvars::g_fogPower.GetFloat(), cvars::g_fogThreshold.GetFloat());
    uint32_t fog = cvars::g_fogColor.GetUInt();
    float x = 0.25f * cvars::g_exposure.GetFloat();
    // Automatic exposure squeezes the factor below 1: an exposure of 4 makes x 1, sent as 0.5 with
    // it and as 1 without.
    float e = cvars::g_exposureAuto.GetBool() ? x / (x + 1.0f) : x;
    // The colour's bytes are red, green, blue from bit 16 down, and are doubled: 255 becomes 2.0.
    // The specular colour below stays within 0 to 1 and also uses its top byte.
    SetVector(kParamFogColor, 2.0f * float((fog >> 16) & 0xFF) / 255.0f, 2.0f * float((fog >> 8) & 0xFF) / 255.0f,
              2.0f * float(fog & 0xFF) / 255.0f, e);
    // Both angles are in degrees. The vertical one is measured from the y axis: 0 points along +y,
    // and 90 with a direction of 0 points along +z. The result has unit length.
    float v = cvars::g_lightDirVert.GetFloat() * 0.017453292f, d = cvars::g_lightDir.GetFloat() * 0.017453292f;
    SetVector(kParamLightDir, std::sin(d) * std::sin(v), std::cos(v), std::cos(d) * std::sin(v), 0.0f);
    uint32_t specular = cvars::g_specularColor.GetUInt();
    SetVector(kParamSpecularColor, float((specular >> 16) & 0xFF) / 255.0f, float((specular >> 8) & 0xFF) / 255.0f,
              float(specular & 0xFF) / 255.0f, float(specular >> 24) / 255.0f);
    float f = GlobalFarPlane();
    float p32 = proj.m[3][2];
    // For a perspective projection that puts view depth into w, stored depth * x + y gives 1 /
    // view depth, which lets a shader recover distance from the depth texture.
    SetVector(kParamProjectionData, p32 != 0 ? 1.0f / p32 : 0.0f, p32 != 0 ? -proj.m[2][2] / p32 : 0.0f, f,
              f != 0 ? 1.0f / f : 0.0f);
    float s = cvars::g_falloffStartDist.GetFloat(), c = s < 0 ? 0 : (s > 1 ? 1 : s);
    float dd = cvars::g_falloffDetailDist.GetFloat();
    // The first pair falls from 1 at the start fraction of the far plane to 0 at the far plane:
    // 1000 and 0.8 give -0.005 and 5. The second pair rises from 0 to 1 towards the detail
    // distance: 100 and 0.8 give 0.05 and -4, so 0 at 80 and 1 at 100.
    float fr = f - c * f, dr = dd - s * dd;
    SetVector(kParamFalloffDist, fr != 0 ? -1.0f / fr : 0.0f, fr != 0 ? f / fr : 0.0f, dr != 0 ? 1.0f / dr : 0.0f,
              dr != 0 ? 1.0f - dd / dr : 0.0f);
    for (uint32_t i = 0; i < kGlobalParamBindings; ++i)
        if (dirty & (1u << i)) UploadMaterialParam(g.bindings[i], g.records[i], 0);
    // This is a reference to the shared dirty word, so clearing it makes further calls return
    // early until something is marked again.
    dirty = 0;
}

// Stores the value and marks its own bit; the upload waits for the next UpdateGlobalShaderParams.
void SetShadowProps(const float value[4]) {
    SetMaterialParamFloat4(&G().records[kParamShadowProps], value);
    MarkGlobalParamsDirty(1u << kParamShadowProps);
}

void SetShadowMatrix(const float rows[16]) {
    SetArray(kParamShadowMatrix, rows, 4);
    MarkGlobalParamsDirty(1u << kParamShadowMatrix);
}

// Empties the sampler stage through the cached setter, so the cache knows of it. Nothing happens
// when global.fx gave the sampler no pixel stage.
void UnbindShadowMapSampler() {
    uint8_t stage = G().bindings[kParamShadowMapSampler].pixelRegister;
    if (stage == 0xFF) return;
    SetTextureCached(stage, plat::kNoGpuHandle);
}

bool GlobalParamsReady() { return G().ready; }
void SetGlobalParamsReady(bool ready) { G().ready = ready; }
// An id out of range yields record 0 rather than reading past the array; GlobalParamBinding
// answers with an empty binding instead.
const MaterialParamValue& GlobalParamRecord(uint32_t id) {
    return G().records[id < kGlobalParamRecords ? id : 0];
}
const TechniqueBinding& GlobalParamBinding(uint32_t id) {
    static const TechniqueBinding kNone;
    return id < kGlobalParamBindings ? G().bindings[id] : kNone;
}
Texture* SceneTexture(int index) { return index >= 0 && index < 4 ? G().scene[index] : nullptr; }
uint32_t SceneTargetsGeneration() { return g_targetsGeneration; }

// ---------------------------------------------------------------------------
// Change callbacks

bool OnRenderSettingChanged(CVar* variable, uint32_t) {
    // Target groups are chosen by which variable changed: the depth switch rebuilds the screen
    // targets, the shadow switch the shadow maps. Any other variable gets just the reload and the
    // device claim, which both come before the rebuild.
    if (!G().ready) return true;
    RequestFullReload();
    SendBus(kMsgDeviceClaim);
    CreateSceneTargets(variable == &cvars::g_drawDepthTex, variable == &cvars::g_drawShadows);
    return true;
}

// Debug shading shows colours unaltered: exposure 1, no adaptation and no post effects. Turning it
// off switches the latter two on, whatever they were before, and leaves the exposure value as it
// is.
bool OnDebugShadingChanged(CVar*, uint32_t) {
    if (!G().ready) return true;
    bool on = cvars::r_debugShading.GetInt() != 0;
    if (on) cvars::g_exposure.SetFloat(1.0f);
    cvars::g_exposureAuto.SetBool(!on);
    cvars::g_drawPostEffects.SetBool(!on);
    RequestFullReload();
    return true;
}

bool OnShaderQualityChanged(CVar* variable, uint32_t userData) {
    if (!G().ready) return true;
    OnRenderSettingChanged(variable, userData);
    // After the reset RestoreSceneTargets finds the quality different from the saved one and
    // rebuilds the screen targets, which OnRenderSettingChanged does not do for this variable.
    CreateOrResetDevice(unsigned(cvars::r_width.GetInt()), unsigned(cvars::r_height.GetInt()),
                        cvars::r_fullscreen.GetBool());
    return true;
}

bool OnSplitScreenModeChanged(CVar*, uint32_t) {
    if (!G().ready) return true;
    SendBus(kMsgDeviceClaim);
    if (MessageBus* bus = GetMessageBus()) bus->Post({kMsgSplitScreenChanged, 0, 0});
    // The depth texture's size depends on the split mode; the shadow maps do not, so they are
    // kept.
    CreateSceneTargets(true, false);
    return true;
}

void InstallRenderOptionCallbacks() {
    InstallCVarHook(CVarHook::RenderSetting, OnRenderSettingChanged);
    InstallCVarHook(CVarHook::DebugShading, OnDebugShadingChanged);
    InstallCVarHook(CVarHook::ShaderQuality, OnShaderQualityChanged);
    InstallCVarHook(CVarHook::SplitScreenMode, OnSplitScreenModeChanged);
    InstallCVarHook(CVarHook::ViewMode, OnViewModeChanged);
}

}  // namespace vk2::rend
