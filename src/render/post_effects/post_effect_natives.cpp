// The 31 natives of the post-effects script: render targets, material
// instances, parameters and pins, and the recorded draws, copies, clears and
// render-to-texture switches.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/console/cvar_table.h"
#include "core/text/format_temp.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/commands/render_commands.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"
#include "render/material/technique.h"
#include "render/model/render_scene.h"
#include "render/post_effects/post_effects.h"
#include "render/post_effects/post_effects_state.h"
#include "render/queue/global_shader_params.h"
#include "render/queue/render_queue.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"
#include "script/native_args.h"
#include "script/script_server.h"

namespace vk2::rend::PostEffects {

namespace {

// The values are the letters used in the kind strings, so Check can compare a character of "nsn"
// with them directly.
enum ArgKind : char { kNum = 'n', kStr = 's' };

// The count and type tests: n arguments of the kinds given ("nsn").
int Check(const NativeArgs* args, const char* kinds) {
    const int n = int(std::strlen(kinds));
    // This is a lower bound only: extra arguments pass, and the kind string covers the leading
    // ones.
    if (args->count < n) return args->NotEnough(n);
    for (int i = 0; i < n; ++i) {
        const ScriptType t = args->GetType(i);
        if (kinds[i] == kNum && t != kScriptNumber) return args->BadType(i, "float");
        if (kinds[i] == kStr && t != kScriptString) return args->BadType(i, "string");
    }
    return 0;
}

// Arguments count from 0 here and from 1 on the Lua stack. The result stays a double because it
// holds every 32-bit handle or packed word exactly, while a float is exact only up to 16777216.
double Number(const NativeArgs* args, int i) { return lua_tonumber(args->L, i + 1); }

// Handle arguments: 0 is no texture; an unknown or released number raises.
bool TextureArg(const NativeArgs* args, int i, Texture** out, int* result) {
    const double id = Number(args, i);
    if (id == 0) {
        *out = nullptr;
        // This counts as success, so a caller that needs a real texture must test for null itself:
        // DestroyTexture and the sampler natives then do nothing, while SetTexParam passes the
        // null on to its command.
        return true;
    }
    HandleEntry* e = Lookup(id);
    // Textures and material instances share one number space, so the kind must match before the
    // cast; a material's number given as a texture raises here instead of being read as the wrong
    // type.
    if (!e || e->kind != HandleKind::Texture) {
        *result = args->Failf("invalid texture handle %.0f", id);
        return false;
    }
    *out = static_cast<Texture*>(e->object);
    return true;
}

// Unlike TextureArg this has no "none" value: 0 raises too, since Lookup rejects numbers below 1.
// On failure the out pointer stays unset, and the native must return what is left in result.
bool InstanceArg(const NativeArgs* args, int i, MaterialInstance** out, int* result) {
    const double id = Number(args, i);
    HandleEntry* e = Lookup(id);
    if (!e || e->kind != HandleKind::Instance) {
        *result = args->Failf("invalid material handle %.0f", id);
        return false;
    }
    *out = static_cast<MaterialInstance*>(e->object);
    return true;
}

// The common parameter of a name argument; raises "<native>: invalid input
// parameter name '%s'" for other names.
bool ParamArg(const NativeArgs* args, int i, const char* native, uint32_t* out, int* result) {
    const char* name = args->GetString(i);
    *out = FindCommonShaderParam(name, uint32_t(std::strlen(name)));
    // An index at or past the count is the lookup's answer for an unknown name, so it must not
    // reach the parameter commands.
    if (*out >= kCommonShaderParamCount) {
        *result = args->Failf("%s: invalid input parameter name '%s'", native, name);
        return false;
    }
    return true;
}

// Pass owned as true only when the caller has just added a texture reference for the script;
// DestroyTexture later gives that reference back through Unregister. A null texture is pushed as
// 0, the number TextureArg reads as no texture.
void PushTexture(const NativeArgs* args, Texture* texture, bool owned) {
    args->PushUInt(Register(HandleKind::Texture, texture, owned));
}

// Chooses the format from an optional boolean argument: absent or false gives the scene colour
// type, true gives one of two target types by the exposure resolve mode. The index differs between
// callers because RecreateRtTexture takes a handle before the sizes.
uint32_t RtType(const NativeArgs* args, int flagIndex) {
    if (args->count > flagIndex && args->GetBool(flagIndex))
        return cvars::r_exposureResolveMode.GetInt() != 0 ? kDynTexR32FTarget : kDynTexA8R8G8B8Target;
    return kDynTexSceneColour;
}

// The float values of an instance's slot (null when it holds none).
const float* SlotFloats(MaterialInstance* instance, uint32_t id) {
    MaterialParamValue* slot = instance->GetParam(id);
    if (!slot || !slot->data) return nullptr;
    // Other slot types, such as textures, hold something else behind data, so they must not be
    // read as floats. A kValueFloat slot is treated as one float, so callers must look at the type
    // before reading past the first element.
    if (slot->type != kValueFloat && slot->type != kValueFloat4) return nullptr;
    return static_cast<const float*>(slot->data);
}

// Returns from the enclosing native when the test raised, and relies on its parameter being named
// args. The inner r lives only in the loop body, so it does not clash with the r that many natives
// declare next.
#define VK2_CHECK(kinds)                                   \
    do {                                                   \
        if (int r = Check(args, kinds); r == -1) return r; \
    } while (0)

int DrawFullscreen(NativeArgs* args) {
    VK2_CHECK("n");
    MaterialInstance* m;
    int r = 0;
    if (!InstanceArg(args, 0, &m, &r)) return r;
    // The draw goes through the command list with the shared unit quad; the cast is there only
    // because the command takes a non-const geometry.
    CmdDrawGeometry(const_cast<Geometry*>(RenderQueueUnitQuad()), m, 0, 0);
    return 0;
}

int GetBackBufferTexture(NativeArgs* args) {
    Texture* t = SceneTexture(kSceneBackBuffer);
    // Each call adds a reference of its own, so a script that asks for the back buffer repeatedly
    // owes one DestroyTexture per call, even though the number stays the same.
    if (t) AddTextureRef(t);
    PushTexture(args, t, t != nullptr);
    return 1;
}

int CreateFileTexture(NativeArgs* args) {
    VK2_CHECK("s");
    Texture* t = LoadTextureFromFile(args->GetString(0), 0);
    // The return value is the number of results left for the script, so a failed load gives it nil
    // rather than handle 0.
    if (!t) return 0;
    AddTextureRef(t);
    PushTexture(args, t, true);
    return 1;
}

int CreateRtTexture(NativeArgs* args) {
    const int w = args->GetInt(0), h = args->GetInt(1);
    const uint32_t type = RtType(args, 2);
    State& s = S();
    // The counter goes up even when creation fails, so the names run PostEffect_0, PostEffect_1
    // and so on without repeating within one state.
    const char* name = FormatTemp("PostEffect_%d", s.rtCounter++);
    Texture* t = CreateDynamicTexture(name, uint32_t(w), uint32_t(h), type, false);
    // When the wanted size cannot be made, a 32 x 32 texture takes its place under the same name,
    // so the script still gets a usable handle and is not told about the smaller size.
    if (!t) t = CreateDynamicTexture(name, 32, 32, type, false);
    if (!t) return 0;
    // States 2 and 3 are the pair that SetTextureWrapping changes, so a script can override this
    // clamp later.
    SetTextureSamplerState(t, 2, kAddressClamp);
    SetTextureSamplerState(t, 3, kAddressClamp);
    AddTextureRef(t);
    PushTexture(args, t, true);
    return 1;
}

int RecreateRtTexture(NativeArgs* args) {
    args->GetFloat(0);
    const int w = args->GetInt(1), h = args->GetInt(2);
    Texture* t = nullptr;
    int r = 0;
    if (!TextureArg(args, 0, &t, &r)) return r;
    if (!t) return 0;
    // The rebuild keeps the texture's present choice of mips, read from the low two load flag
    // bits; a texture without a map gets none.
    const bool mips = t->texMap && (t->texMap->loadFlags & 3u) != 0;
    // The same Texture object is set up again, so the script's handle stays valid. The format is
    // not carried over: leaving out the fourth argument selects the scene colour type, whatever
    // the texture was made with.
    InitDynamicTexture(t, uint32_t(w), uint32_t(h), RtType(args, 3), mips);
    return 0;
}

int DestroyTexture(NativeArgs* args) {
    VK2_CHECK("n");
    Texture* t;
    int r = 0;
    if (!TextureArg(args, 0, &t, &r)) return r;
    // Gives back one script reference. The number stays valid while others remain, so a texture
    // registered as owned twice needs two calls. The cast is exact because TextureArg has already
    // found this number.
    if (t) Unregister(uint32_t(Number(args, 0)));
    return 0;
}

int CreateMaterial(NativeArgs* args) {
    VK2_CHECK("s");
    MaterialPattern* pattern = FindMaterialPattern(args->GetString(0));
    // An unknown pattern name leaves the instance null, and the script then gets no result.
    MaterialInstance* m = pattern ? CreateMaterialInstance(CreateMaterialFromPattern(pattern)) : nullptr;
    if (!m) return 0;
    // This reference belongs to the script and matches the owned flag in the next line;
    // DestroyMaterial releases it.
    AddInstanceRef(m);
    args->PushUInt(Register(HandleKind::Instance, m, true));
    return 1;
}

int DestroyMaterial(NativeArgs* args) {
    VK2_CHECK("n");
    MaterialInstance* m;
    int r = 0;
    if (!InstanceArg(args, 0, &m, &r)) return r;
    // Once the last script reference is gone the entry is erased, and later use of the number
    // raises as an invalid material handle.
    Unregister(uint32_t(Number(args, 0)));
    return 0;
}

int SetPinNative(NativeArgs* args) {
    VK2_CHECK("nsn");
    MaterialInstance* m;
    int r = 0;
    if (!InstanceArg(args, 0, &m, &r)) return r;
    const int pin = FindPin(args->GetString(1));
    // An unknown pin name is ignored without an error, unlike an unknown parameter name, which
    // raises in ParamArg.
    if (pin < kPinCount) CmdSetPin(m, uint32_t(pin), uint32_t(args->GetInt(2)));
    return 0;
}

int GetPins(NativeArgs* args) {
    VK2_CHECK("n");
    MaterialInstance* m;
    int r = 0;
    if (!InstanceArg(args, 0, &m, &r)) return r;
    // The whole packed word is returned, in the layout SetPins takes apart, so a script can keep
    // it and hand it back later.
    args->PushUInt(m->pinWord);
    return 1;
}

int SetPins(NativeArgs* args) {
    VK2_CHECK("nn");
    MaterialInstance* m;
    int r = 0;
    if (!InstanceArg(args, 0, &m, &r)) return r;
    // The step through a signed 64-bit integer keeps values up to 0xFFFFFFFF whole and lets
    // negative ones wrap, so -1 becomes all bits set; a direct cast of a negative double to
    // unsigned would be undefined.
    const uint32_t word = uint32_t(int64_t(Number(args, 1)));
    for (int pin = 0; pin < kPinCount; ++pin) {
        // These two pins keep their present values, whatever the word holds for them.
        if (pin == kPinCubepass || pin == kPinNotDraw) continue;
        const uint32_t mask = PinMask(pin);
        // A pin without bits in the word has nothing to set, and __builtin_ctz is undefined for 0.
        if (!mask) continue;
        // Moves the field down to bit 0 to get the plain pin value: with mask 0x30 and word 0x25
        // the masked part is 0x20, and a shift by 4 gives 2.
        CmdSetPin(m, uint32_t(pin), (word & mask) >> __builtin_ctz(mask));
    }
    return 0;
}

int SetTexParam(NativeArgs* args) {
    VK2_CHECK("nsn");
    MaterialInstance* m;
    Texture* t;
    uint32_t id;
    int r = 0;
    // The arguments are resolved left to right and the first bad one raises, so no command is
    // recorded unless all three are good.
    if (!InstanceArg(args, 0, &m, &r) || !ParamArg(args, 1, "SetTexParam", &id, &r) || !TextureArg(args, 2, &t, &r))
        return r;
    CmdSetTextureParam(t, m, id);
    return 0;
}

int GetTexParam(NativeArgs* args) {
    VK2_CHECK("ns");
    MaterialInstance* m;
    uint32_t id;
    int r = 0;
    if (!InstanceArg(args, 0, &m, &r) || !ParamArg(args, 1, "GetTexParam", &id, &r)) return r;
    MaterialParamValue* slot = m->GetParam(id);
    if (!slot) return 0;
    // The handle is borrowed: no reference is added, so the script owes no DestroyTexture for it.
    // A missing slot has already returned no result, whereas a slot with a null texture gives 0
    // here.
    PushTexture(args, MaterialParamTexture(*slot), false);
    return 1;
}

int GetTextureName(NativeArgs* args) {
    VK2_CHECK("n");
    Texture* t;
    int r = 0;
    if (!TextureArg(args, 0, &t, &r)) return r;
    // Handle 0 and a texture without a map both give an empty string, so the script always gets a
    // string back.
    args->PushString(t && t->texMap ? t->texMap->name.CStr() : "");
    return 1;
}

int SetFloatParam(NativeArgs* args) {
    VK2_CHECK("nsn");
    MaterialInstance* m;
    uint32_t id;
    int r = 0;
    if (!InstanceArg(args, 0, &m, &r) || !ParamArg(args, 1, "SetFloatParam", &id, &r)) return r;
    CmdSetFloatParam(m, id, args->GetFloat(2));
    return 0;
}

int SetFloat3Param(NativeArgs* args) {
    VK2_CHECK("nsnnn");
    MaterialInstance* m;
    uint32_t id;
    int r = 0;
    if (!InstanceArg(args, 0, &m, &r) || !ParamArg(args, 1, "SetFloat3Param", &id, &r)) return r;
    // The value is stored as four floats, so this also overwrites the fourth component with 0; use
    // SetFloat4Param where that component matters.
    const float v[4] = {args->GetFloat(2), args->GetFloat(3), args->GetFloat(4), 0.0f};
    CmdSetFloat4Param(m, id, v);
    return 0;
}

int SetFloat4Param(NativeArgs* args) {
    VK2_CHECK("nsnnnn");
    MaterialInstance* m;
    uint32_t id;
    int r = 0;
    if (!InstanceArg(args, 0, &m, &r) || !ParamArg(args, 1, "SetFloat4Param", &id, &r)) return r;
    const float v[4] = {args->GetFloat(2), args->GetFloat(3), args->GetFloat(4), args->GetFloat(5)};
    CmdSetFloat4Param(m, id, v);
    return 0;
}

// Shared body of GetFloat3Param and GetFloat4Param; native is the name shown in the error for a
// bad parameter. A slot that is missing, empty or not a float type gives the script no results.
int GetFloatNParam(NativeArgs* args, const char* native, int n) {
    VK2_CHECK("ns");
    MaterialInstance* m;
    uint32_t id;
    int r = 0;
    if (!InstanceArg(args, 0, &m, &r) || !ParamArg(args, 1, native, &id, &r)) return r;
    const float* f = SlotFloats(m, id);
    if (!f) return 0;
    // No null test is needed, because SlotFloats has just found this slot.
    MaterialParamValue* slot = m->GetParam(id);
    const int available = slot->type == kValueFloat ? 1 : 4;
    // Components the slot does not have are given as 0 instead of being read past its end: a
    // single float of 2.5 read through GetFloat3Param comes back as 2.5, 0, 0.
    for (int i = 0; i < n; ++i) args->PushFloat(i < available ? f[i] : 0.0f);
    return n;
}
int GetFloat3Param(NativeArgs* args) { return GetFloatNParam(args, "GetFloat3Param", 3); }
int GetFloat4Param(NativeArgs* args) { return GetFloatNParam(args, "GetFloat4Param", 4); }

int SetColorParam(NativeArgs* args) {
    VK2_CHECK("nsn");
    MaterialInstance* m;
    uint32_t id;
    int r = 0;
    if (!InstanceArg(args, 0, &m, &r) || !ParamArg(args, 1, "SetColorParam", &id, &r)) return r;
    const uint32_t c = uint32_t(int64_t(Number(args, 2)));
    // The colour is packed as 0xAARRGGBB and stored in the order red, green, blue, alpha. For
    // 0x80FF4000 this gives 1.0, 64/255 = 0.251, 0.0 and 128/255 = 0.502.
    const float v[4] = {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f,
                        float(c >> 24) / 255.0f};
    CmdSetFloat4Param(m, id, v);
    return 0;
}

int GetCameraProjScales(NativeArgs* args) {
    Camera* camera = GetActiveCamera();
    if (!camera) return 0;
    Matrix44 p;
    camera->GetProjectionMatrix(&p);
    // The two diagonal elements of the projection are its horizontal and vertical scales. Without
    // an active camera the script gets no results, not zeros.
    args->PushFloat(p.m[0][0]);
    args->PushFloat(p.m[1][1]);
    return 2;
}

int CopyFromRt(NativeArgs* args) {
    VK2_CHECK("n");
    Texture* t;
    int r = 0;
    if (!TextureArg(args, 0, &t, &r)) return r;
    CmdCopyRenderTarget(t);
    return 0;
}

int GetHeatHazeRt(NativeArgs* args) {
    RenderScene* scene = GetRenderScene();
    Texture* t = scene ? scene->HeatHazeTarget() : nullptr;
    // As with the back buffer, each call adds a reference that the script has to give back with
    // DestroyTexture; without a scene or target it gets 0.
    if (t) AddTextureRef(t);
    PushTexture(args, t, t != nullptr);
    return 1;
}

int SetTextureFiltering(NativeArgs* args) {
    VK2_CHECK("nn");
    Texture* t;
    int r = 0;
    if (!TextureArg(args, 0, &t, &r)) return r;
    if (t) SetTextureSamplerState(t, 0, uint32_t(args->GetInt(1)));
    return 0;
}

int SetTextureWrapping(NativeArgs* args) {
    VK2_CHECK("nn");
    Texture* t;
    int r = 0;
    if (!TextureArg(args, 0, &t, &r)) return r;
    if (t) {
        // Both states get the same mode, so a script cannot wrap one direction and clamp the other
        // through this native.
        SetTextureSamplerState(t, 2, uint32_t(args->GetInt(1)));
        SetTextureSamplerState(t, 3, uint32_t(args->GetInt(1)));
    }
    return 0;
}

int StartRenderToTexture(NativeArgs* args) {
    VK2_CHECK("n");
    Texture* t;
    int r = 0;
    if (!TextureArg(args, 0, &t, &r)) return r;
    CmdRenderToTexStart(t);
    return 0;
}

int FinishRenderToTexture(NativeArgs*) {
    // The end command carries no texture and is appended unconditionally, so the script has to
    // keep its starts and finishes in order.
    AppendRenderCommand(kOpRenderToTexEnd);
    return 0;
}

int ClearRtColor(NativeArgs* args) {
    uint32_t colour = 0;
    // The argument is optional and is not checked with an error: anything but exactly one number
    // clears to 0.
    if (args->count == 1 && args->GetType(0) == kScriptNumber) {
        // One grey level is copied into all four bytes, alpha included: 0.5 * 255 = 127.5 rounds
        // to 128, which gives 0x80808080.
        const uint32_t byte = uint32_t(std::lround(Number(args, 0) * 255.0)) & 0xFF;
        colour = byte * 0x01010101u;
    }
    CmdClear(1, colour);
    return 0;
}

int PushBlendMode(NativeArgs* args) {
    VK2_CHECK("n");
    // The script must match each push with a PopBlendMode, as nothing here restores the earlier
    // mode for it.
    CmdPushBlendMode(args->GetInt(0));
    return 0;
}

int PopBlendMode(NativeArgs*) {
    CmdPopBlendMode();
    return 0;
}

int RemapTexture(NativeArgs* args) {
    const char* dest = args->GetString(0);
    // With one argument a null source is passed on. A source file for which the loader returns
    // null ends in the same call, so the script sees no difference between the two.
    if (args->count >= 2)
        RemapTextureByName(dest, LoadTextureFromFile(args->GetString(1), 2));
    else
        RemapTextureByName(dest, nullptr);
    return 0;
}

// One row per script function. The signature and help texts are only handed on at registration;
// what a native really accepts is decided by its own checks.
struct NativeRow {
    const char* name;
    const char* signature;
    const char* help;
    ScriptNativeFn fn;
};

// The first column is the name scripts call and need not equal the C++ one: SetPin is served by
// SetPinNative.
const NativeRow kNatives[] = {
    {"DrawFullscreen", "void DrawFullscreen( material )", "Draw fullscreen rect with input material", DrawFullscreen},
    {"GetBackBufferTexture", "int GetBackBufferTexture()", "", GetBackBufferTexture},
    {"CreateFileTexture", "int CreateFileTexture( filename )", "Load texture from file", CreateFileTexture},
    {"CreateRtTexture", "int CreateRtTexture( width, height )", "Create render target texture with specific dimension",
     CreateRtTexture},
    {"RecreateRtTexture", "void RecreateRtTexture( texture, width, height )",
     "Receate render target texture with specific dimension", RecreateRtTexture},
    {"DestroyTexture", "void DestroyTexture( texture )", "Destroy texture", DestroyTexture},
    {"CreateMaterial", "int CreateMaterial( materialName )", "Create instance of material", CreateMaterial},
    {"DestroyMaterial", "void DestroyMaterial( material )", "Destroy material", DestroyMaterial},
    {"SetPin", "void SetPin( material, pinName, pinValue )", "Set material pin value", SetPinNative},
    {"GetPins", "void GetPins( material )", "Return current pins for specified material", GetPins},
    {"SetPins", "void SetPins( material, pins )", "Set material pins", SetPins},
    {"SetTexParam", "void SetTexParam( material, paramName, texture )", "Set material texture parameter", SetTexParam},
    {"GetTexParam", "texture GetTexParam( material, paramName )", "Return material texture parameter", GetTexParam},
    {"GetTextureName", "string GetTextureName( texture )", "Return texture name", GetTextureName},
    {"SetFloatParam", "void SetFloatParam( material, paramName, float1 )", "Set material float parameter",
     SetFloatParam},
    {"SetFloat3Param", "void SetFloat3Param( material, paramName, float1, float2, float3 )",
     "Set material float3 parameter", SetFloat3Param},
    {"GetFloat3Param", "float1, float2, float3 GetFloat3Param( material, paramName )", "Get material float3 parameter",
     GetFloat3Param},
    {"SetFloat4Param", "void SetFloat4Param( material, paramName, float1, float2, float3, float4 )",
     "Set material float4 parameter", SetFloat4Param},
    {"GetFloat4Param", "float1, float2, float3, float4 GetFloat4Param( material, paramName )",
     "Get material float4 parameter", GetFloat4Param},
    {"SetColorParam", "void SetColorParam( material, paramName, color )",
     "Set material float4 parameter with input color", SetColorParam},
    {"GetCameraProjScales", "float1, float2 GetCameraProjScales()", "Return X and Y scales of active camera",
     GetCameraProjScales},
    {"CopyFromRt", "void CopyFromRt( texture )", "Copy content of render target to texture", CopyFromRt},
    {"GetHeatHazeRt", "void GetHeatHazeRt()", "Return heat-haze render target", GetHeatHazeRt},
    {"SetTextureFiltering", "void SetTextureFiltering( texture, filterMode )", "Setup texture filtering mode",
     SetTextureFiltering},
    {"SetTextureWrapping", "void SetTextureWrapping( texture, wrapMode )", "Setup texture wrapping mode",
     SetTextureWrapping},
    {"StartRenderToTexture", "void StartRenderToTexture( texture )", "Start rendering to texture",
     StartRenderToTexture},
    {"FinishRenderToTexture", "void FinishRenderToTexture( void )", "Finish rendering to texture",
     FinishRenderToTexture},
    {"ClearRtColor", "void ClearRtColor( void )", "Clear back buffer with black color", ClearRtColor},
    {"PushBlendMode", "void PushBlendMode( blendMode )", "Push new blend mode", PushBlendMode},
    {"PopBlendMode", "void PopBlendMode( void )", "Pop old blend mode", PopBlendMode},
    {"RemapTexture", "void RemapTexture( string dest, string src )", "", RemapTexture},
};
// Adding or removing a native means changing this number as well, so a row lost by accident stops
// the build.
static_assert(sizeof(kNatives) / sizeof(kNatives[0]) == 31, "the post-effect natives");

}  // namespace

// Has to run before the effect script is executed, since the script may call these functions at
// once; RegisterNatives keeps that order. With the script server stopped nothing is registered.
void RegisterNativeFunctions() {
    if (!g_scriptServer.IsRunning()) return;
    for (const NativeRow& n : kNatives) g_scriptServer.RegisterNative(n.name, n.signature, n.help, n.fn);
}

}  // namespace vk2::rend::PostEffects
