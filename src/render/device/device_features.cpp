/*
 * Works out what the graphics device can do, lets a rule file correct the result, and turns it
 * into console variables and a text report. ApplyDeviceFeatures runs the chain: detection fills
 * the identity and features, the parser compares rule conditions with the identity and edits the
 * features, and the settings step derives a quality level from them. WriteDeviceCapsLog reads the
 * same global features, so it has to run after that chain. Its return value tells whether the
 * device is accepted, not whether the report was written.
 */
#include "render/device/device_features.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/console/cvar.h"
#include "core/kernel/logger.h"
#include "core/kernel/startup_services.h"
#include "core/lexan/lexan.h"
#include "platform/fs/file_io.h"
#include "render/device/render_device.h"

namespace vk2::rend {

namespace {

DeviceFeatures g_features;
DeviceIdentity g_identity;
std::string g_capsFolder;
// Set apart from the folder text so that a null folder can bring back the default, the user
// folder.
bool g_capsFolderSet = false;

constexpr const char* kRulesFile = "GameData/DevicesFeatures.dat";
constexpr const char* kParseError = "Can't parse DeviceCompatibility file: ";

// A rule-file problem after which parsing goes on: logged like a lexer
// error, without stopping the source.
void RuleWarning(Lexan& lexer, const char* format, ...) __attribute__((format(printf, 2, 3)));
void RuleWarning(Lexan& lexer, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 511 characters and a terminator.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    VK2_ERROR("%s(%d)Parser: %s", lexer.GetSourceName(), lexer.GetLine(), text);
}

// Ok means a statement or block was read, End that the source ran out at the top level, and Fatal
// that an error was logged and parsing must stop.
enum class Parse { Ok, End, Fatal };

// One line of "DeviceCaps.log": at most 255 characters and CR LF.
void CapsLine(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
void CapsLine(int fd, const char* format, ...) {
    // 255 characters, CR and LF take 257 bytes, so both line-end writes stay inside the buffer.
    char text[258];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, 256, format, args);
    va_end(args);
    if (n < 0) n = 0;
    // vsnprintf returns the length the full text would have had. A line of 300 characters gives n
    // = 300 with only 255 stored, so n is clamped before it is used as an index.
    if (n > 255) n = 255;
    // CR replaces the terminator: the line is written by length, not as a C string.
    text[n] = '\r';
    text[n + 1] = '\n';
    if (fd >= 0) plat::FileWrite(fd, text, size_t(n) + 2);
}

bool ReadNumber(Lexan& lexer, uint32_t* value) {
    LexanToken t;
    if (!lexer.ReadToken(&t)) return false;
    if (t.Kind() != kTokenNumber) {
        // The token goes back so that the caller can read it as the next statement; at the end of
        // the source there is nothing to return.
        lexer.UnreadToken(t);
        return false;
    }
    *value = uint32_t(t.ToInt());
    return true;
}

// Skips the tokens up to and including the next brace-balanced block.
void SkipGuarded(Lexan& lexer) {
    // A failed condition discards whatever stands before its block too, so in "Vendor_id 1
    // Device_id 2 { ... }" a failed vendor test also drops the device test. A condition therefore
    // needs a block after it; without one, the statements up to and including the next block are
    // lost.
    LexanToken t;
    while (lexer.ReadToken(&t)) {
        if (t.IsChar('{')) {
            // Counts nested braces: "{ { } }" takes the depth through 1, 2, 1, 0, and only the
            // last brace ends the skip.
            int depth = 1;
            while (depth > 0 && lexer.ReadToken(&t)) {
                if (t.IsChar('{')) ++depth;
                if (t.IsChar('}')) --depth;
            }
            return;
        }
    }
}

// "Vendor_id" v, or "Vendor_id" n "(" numbers ")": the value equals one of them.
Parse ReadIdCondition(Lexan& lexer, uint32_t actual, const char* what, bool* holds) {
    // The first number is either the id itself or the length of the list, and only the token after
    // it tells which. "Vendor_id 4318" compares with 4318, while "Vendor_id 2 (4098 4318)" accepts
    // either of the two ids.
    uint32_t v = 0;
    if (!ReadNumber(lexer, &v)) {
        lexer.Error("%scan't parse vector of %s values", kParseError, what);
        return Parse::Fatal;
    }
    LexanToken t;
    if (lexer.PeekToken(&t) && t.IsChar('(')) {
        // The count sizes the read into list, so it has to lie in 1..256 before ReadFloatList is
        // called.
        if (v == 0 || v > 256) {
            lexer.Error("%scan't parse vector of %s values", kParseError, what);
            return Parse::Fatal;
        }
        float list[256];
        if (!lexer.ReadFloatList(int(v), list)) {
            lexer.Error("%scan't parse vector of %s values", kParseError, what);
            return Parse::Fatal;
        }
        *holds = false;
        // A float holds whole numbers exactly up to 2^24, which covers 16-bit ids. The step
        // through int64_t gives negative entries a defined conversion to unsigned.
        for (uint32_t i = 0; i < v; ++i)
            if (uint32_t(int64_t(list[i])) == actual) *holds = true;
        return Parse::Ok;
    }
    *holds = actual == v;
    return Parse::Ok;
}

Parse ReadDriverVersion(Lexan& lexer, uint32_t parts[4]) {
    LexanToken t;
    if (!lexer.ReadToken(&t) || t.Kind() != kTokenDotted || t.GetDottedCount() != 4) {
        lexer.Error("%sdriver version has wrong format", kParseError);
        return Parse::Fatal;
    }
    for (int i = 0; i < 4; ++i) parts[i] = uint32_t(t.GetDottedPart(i));
    return Parse::Ok;
}

// Recursive reader for the top level and for each block. Conditions that hold just let reading go
// on, so several in a row before one block act as a logical AND. Statements change f as they are
// read: a later one overrides an earlier one, and changes made before a fatal error stay.
Parse ParseStatements(Lexan& lexer, const DeviceIdentity& id, DeviceFeatures& f, bool inBlock) {
    LexanToken t;
    while (true) {
        if (!lexer.ReadToken(&t)) {
            if (inBlock) {
                lexer.Error("missing closing brace");
                return Parse::Fatal;
            }
            return Parse::End;
        }
        // At the top level a stray closing brace does not end parsing; it falls through to the
        // unknown-token warning.
        if (t.IsChar('}') && inBlock) return Parse::Ok;
        if (t.IsChar('{')) {
            // Reached for a block whose conditions all held and for a block with no condition.
            // Blocks of failed conditions were already consumed by SkipGuarded.
            Parse p = ParseStatements(lexer, id, f, true);
            if (p == Parse::Fatal) return p;
            continue;
        }
        bool isCondition = true, holds = true;
        Parse p = Parse::Ok;
        uint32_t v = 0;
        if (t.Equals("Vendor_id")) {
            p = ReadIdCondition(lexer, id.vendorId, "vendor id", &holds);
        } else if (t.Equals("Device_id")) {
            p = ReadIdCondition(lexer, id.deviceId, "device id", &holds);
        } else if (t.Equals("Vendor_id_max") || t.Equals("Vendor_id_min") || t.Equals("Device_id_max") ||
                   t.Equals("Device_id_min")) {
            bool vendor = t.Equals("Vendor_id_max") || t.Equals("Vendor_id_min");
            bool isMax = t.Equals("Vendor_id_max") || t.Equals("Device_id_max");
            if (!ReadNumber(lexer, &v)) {
                lexer.Error("%scan't parse vector of %s values", kParseError, vendor ? "vendor id" : "device id");
                return Parse::Fatal;
            }
            uint32_t actual = vendor ? id.vendorId : id.deviceId;
            // Both limits are inclusive: an id equal to v passes the max and the min test.
            holds = isMax ? actual <= v : actual >= v;
        } else if (t.Equals("Drivers") || t.Equals("Drivers_max") || t.Equals("Drivers_min")) {
            uint32_t parts[4];
            bool exact = t.Equals("Drivers"), isMax = t.Equals("Drivers_max");
            p = ReadDriverVersion(lexer, parts);
            const uint32_t driver[4] = {id.product, id.version, id.subversion, id.build};
            for (int i = 0; p == Parse::Ok && i < 4; ++i) {
                if (exact && driver[i] != parts[i]) holds = false;
                if (!exact && isMax && driver[i] > parts[i]) holds = false;
                if (!exact && !isMax && driver[i] < parts[i]) holds = false;
            }
        } else {
            isCondition = false;
        }
        if (p == Parse::Fatal) return p;
        // A condition never reaches the statement tests below; its block, if it holds, is picked
        // up by the next turn of the loop.
        if (isCondition) {
            if (!holds) SkipGuarded(lexer);
            continue;
        }
        if (t.Equals("NotSupport")) {
            f.unsupported = 1;
        } else if (t.Equals("Support")) {
            f.unsupported = 0;
        } else if (t.Equals("MaxVertexShader")) {
            // The flags are recomputed together with the number, so a rule can raise or lower what
            // was detected: 20 sets vs11 and vs20 and clears vs30. Without a number the detected
            // values stay.
            if (ReadNumber(lexer, &v)) {
                f.vsVersion = v;
                f.vs11 = v >= 11;
                f.vs20 = v >= 20;
                f.vs30 = v >= 30;
            }
        } else if (t.Equals("MaxPixelShader")) {
            if (ReadNumber(lexer, &v)) {
                f.psVersion = v;
                f.ps11 = v >= 11;
                f.ps14 = v >= 14;
                f.ps20 = v >= 20;
                f.ps30 = v >= 30;
            }
        } else if (t.Equals("Message")) {
            LexanToken text;
            // The text is consumed and dropped; left in the source, it would be read as an unknown
            // statement.
            lexer.ReadToken(&text);
        } else if (t.Equals("DefaultQuality")) {
            if (ReadNumber(lexer, &v)) f.defaultQuality = v;
        } else {
            RuleWarning(lexer, "%scan't analyze '%s' token", kParseError, t.Text().CStr());
        }
    }
}

void SetIntVariable(const char* name, int32_t value) {
    // A variable that is not registered is skipped silently, so settings for absent systems do no
    // harm to the rest.
    if (CVar* v = FindCVar(name)) v->SetInt(value);
}

void SetStringVariable(const char* name, const char* value) {
    if (CVar* v = FindCVar(name)) v->SetString(value);
}

// A mode counts only if the adapter format and the scene depth format both accept the sample count
// and both offer at least the given number of quality levels; the first refusal ends the test.
bool AaSupported(plat::GpuSystem* system, uint32_t samples, bool windowed, uint32_t minimumQualityLevels) {
    for (int slot : {int(kFormatAdapter), int(kFormatSceneDepth)}) {
        uint32_t levels = 0;
        if (system->CheckDeviceMultiSampleType(RenderTargetFormat(slot), windowed, samples, &levels) != plat::GPU_OK ||
            levels < minimumQualityLevels)
            return false;
    }
    return true;
}

}  // namespace

DeviceFeatures& GetDeviceFeatures() { return g_features; }
DeviceIdentity& GetDeviceIdentity() { return g_identity; }

void DetectDeviceFeatures(DeviceIdentity* identity, DeviceFeatures* f) {
    *identity = DeviceIdentity{};
    *f = DeviceFeatures{};
    plat::GpuSystem* system = GetGpuSystem();
    // Without a GPU system both outputs keep the defaults just assigned, so nothing from an
    // earlier detection survives.
    if (!system) return;
    plat::GpuAdapterIdentifier ai;
    if (system->GetAdapterIdentifier(&ai) == plat::GPU_OK) {
        identity->vendorId = ai.vendorId;
        identity->deviceId = ai.deviceId;
        // Each 32-bit half packs two 16-bit parts: a high half of 0x0006000E gives product 6 and
        // version 14.
        identity->product = uint16_t(ai.driverVersionHigh >> 16);
        identity->version = uint16_t(ai.driverVersionHigh);
        identity->subversion = uint16_t(ai.driverVersionLow >> 16);
        identity->build = uint16_t(ai.driverVersionLow);
    }
    plat::GpuCaps caps;
    // If the query fails, empty caps are used, so the shader flags below come out false instead of
    // depending on unset data.
    if (system->GetDeviceCaps(&caps) != plat::GPU_OK) caps = plat::GpuCaps{};
    // Only the low 16 bits carry major and minor: 0xFFFE0300 becomes 0x300, which exceeds 0x2FF
    // and sets vs30, vs20 and vs11 alike.
    uint32_t vs = caps.vertexShaderVersion & 0xFFFF, ps = caps.pixelShaderVersion & 0xFFFF;
    f->vs11 = vs > 0x100;
    f->vs20 = vs > 0x1FF;
    f->vs30 = vs > 0x2FF;
    f->ps11 = ps > 0x100;
    f->ps14 = ps > 0x103;
    f->ps20 = ps > 0x1FF;
    f->ps30 = ps > 0x2FF;
    // The 2_a and 2_b profiles have no counterpart here: GLSL 3.30 stands for 3.0.
    f->psVersion = f->ps30 ? 30 : f->ps2b ? 22 : f->ps2a ? 21 : f->ps20 ? 20 : f->ps14 ? 14 : f->ps11 ? 11 : 0;
    f->vsVersion = f->vs30 ? 30 : f->vs20 ? 20 : f->vs11 ? 11 : 0;
    // Both bits are needed: the power-of-two limit applies, but with a conditional exception.
    f->conditionalNonPow2 = (caps.textureCaps & plat::PTEXTURECAPS_POW2) &&
                            (caps.textureCaps & plat::PTEXTURECAPS_NONPOW2CONDITIONAL);
    f->maxAnisotropy = caps.maxAnisotropy;
    const struct {
        uint32_t samples, bit;
    } modes[] = {{2, kAa2xMsaa}, {4, kAa4xMsaa}, {6, kAa6xMsaa}, {8, kAa8xMsaa}, {16, kAa16xMsaa}};
    // The first pass fills the windowed modes and the second the fullscreen ones. Bits are only
    // added, which relies on the reset at the top of the function.
    for (int w = 0; w < 2; ++w) {
        bool windowed = w == 0;
        uint32_t& bits = windowed ? f->windowedAaModes : f->fullscreenAaModes;
        for (const auto& m : modes)
            if (AaSupported(system, m.samples, windowed, 1)) bits |= m.bit;
        if (identity->vendorId == 0x10DE) {
            // Coverage modes are told apart by the quality levels at 4 samples: 2 or 3 levels give
            // the 8x mode only, 4 or more give both.
            if (AaSupported(system, 4, windowed, 2)) bits |= kAa8xCsaa;
            if (AaSupported(system, 4, windowed, 4)) bits |= kAa16xCsaa;
        }
    }
}

bool ParseDevicesFeatures(Lexan& lexer, const DeviceIdentity& identity, DeviceFeatures& features) {
    return ParseStatements(lexer, identity, features, false) != Parse::Fatal;
}

// Changes f as well as the variables: afterwards defaultQuality is the level in use, 1 to 3.
void ApplyFeatureSettings(const DeviceIdentity& id, DeviceFeatures& f) {
    SetStringVariable("r_vendor", id.vendorId == 0x1002 ? "ATI" : id.vendorId == 0x10DE ? "NVIDIA" : "UNKNOWN");
    SetIntVariable("r_psVersion", int32_t(f.psVersion));
    SetIntVariable("r_vsVersion", int32_t(f.vsVersion));
    const char* vsProfile = f.vs30 ? "3_0" : f.vs20 ? "2_0" : f.vs11 ? "1_1" : nullptr;
    // With no supported profile the variable keeps its earlier value.
    if (vsProfile) SetStringVariable("r_vsProfile", vsProfile);
    const char* psProfile =
        f.ps30 ? "3_0" : f.ps2b ? "2_b" : f.ps2a ? "2_a" : f.ps20 ? "2_0" : f.ps14 ? "1_4" : f.ps11 ? "1_1" : nullptr;
    if (psProfile) SetStringVariable("r_psProfile", psProfile);
    // An explicit quality of 3 or 2 wins; 0 lets the pixel shader version decide. So 0 with
    // version 30 gives level 2, 0 with version 20 gives level 1, and other values such as 1 or 7
    // give level 1.
    int level = 1;
    if (f.defaultQuality == 3)
        level = 3;
    else if (f.defaultQuality == 2 || (f.defaultQuality == 0 && f.psVersion >= 22))
        level = 2;
    f.defaultQuality = uint32_t(level);
    const struct {
        const char* name;
        int values[3];  // levels 1, 2, 3
    } table[] = {
        {"r_msaa", {0, 1, 1}},          {"r_anisoLevel", {2, 4, 8}},    {"g_drawShadows", {0, 1, 2}},
        {"pe_bloom", {1, 1, 1}},        {"pe_bloomQuality", {0, 0, 1}}, {"pe_dofEnabled", {0, 1, 1}},
        {"pe_dofQuality", {0, 0, 1}},   {"pe_heatHaze", {0, 1, 1}},     {"g_softParticles", {0, 1, 1}},
        {"r_shadersQuality", {0, 1, 2}},
    };
    for (const auto& row : table) {
        // Levels count from 1 and the array from 0: level 3 reads values[2], so r_anisoLevel is
        // set to 8.
        SetIntVariable(row.name, row.values[level - 1]);
        if (std::strcmp(row.name, "r_msaa") == 0)
            SetStringVariable("r_msaaMode", level == 3 ? "4xMSAA" : level == 2 ? "2xMSAA" : "0");
    }
    CVar* heat = FindCVar("pe_heatHaze");
    CVar* dof = FindCVar("pe_dofEnabled");
    // Must follow the table loop, because it reads variables the loop has just written. The depth
    // texture is requested as soon as one of heat haze, depth of field or soft particles is on; if
    // heat haze or depth of field is not registered, g_drawDepthTex is left alone.
    if (heat && dof) {
        bool heatOn = heat->Type() == CVarType::Float ? heat->GetFloat() != 0.0f
                      : heat->Type() == CVarType::String ? false
                                                        : heat->GetInt() != 0;
        CVar* soft = FindCVar("g_softParticles");
        SetIntVariable("g_drawDepthTex", (heatOn || dof->GetBool() || (soft && soft->GetBool())) ? 1 : 0);
    }
}

void ApplyDeviceFeatures() {
    // Detection comes first: it resets both structures, and the rules compare with the identity it
    // finds. If the rule file can't be opened, the detected features go to the settings step
    // unchanged.
    DetectDeviceFeatures(&g_identity, &g_features);
    Lexan lexer;
    if (lexer.OpenFile(kRulesFile, kLexanDottedIntegers)) ParseDevicesFeatures(lexer, g_identity, g_features);
    ApplyFeatureSettings(g_identity, g_features);
}

void SetDeviceCapsLogFolder(const char* folder) {
    g_capsFolderSet = folder != nullptr;
    g_capsFolder = folder ? folder : "";
}

bool WriteDeviceCapsLog() {
    std::string path = g_capsFolderSet ? g_capsFolder : std::string(GetSystemFolders().userFolder.CStr());
    // The empty check also protects back(), which is undefined on an empty string.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += "DeviceCaps.log";
    plat::FileError error = plat::FileError::kNone;
    int fd = plat::FileOpen(path.c_str(), plat::kFileWrite, &error);
    plat::GpuSystem* system = GetGpuSystem();
    plat::GpuAdapterIdentifier id;
    plat::GpuCaps c;
    // The null test comes first, so a missing system is never called; in either failure the report
    // shows empty data instead of unset memory.
    if (!system || system->GetAdapterIdentifier(&id) != plat::GPU_OK) id = plat::GpuAdapterIdentifier{};
    if (!system || system->GetDeviceCaps(&c) != plat::GPU_OK) c = plat::GpuCaps{};
    const DeviceFeatures& f = g_features;
    // True if at least one bit of flag is set in bits.
    auto tf = [](uint32_t bits, uint32_t flag) { return (bits & flag) ? "true" : "false"; };
    CapsLine(fd, "Description: %s", id.description);
    CapsLine(fd, "Driver:      %s", id.driver);
    CapsLine(fd, "VendorId:    %X", id.vendorId);
    CapsLine(fd, "DeviceId:    %X", id.deviceId);
    CapsLine(fd, "SubSysId:    %X", id.subSysId);
    CapsLine(fd, "Revision:    %d", int(id.revision));
    CapsLine(fd, "Driver version info:");
    CapsLine(fd, "  Product:    %d", int(id.driverVersionHigh >> 16));
    CapsLine(fd, "  Version:    %d", int(id.driverVersionHigh & 0xFFFF));
    CapsLine(fd, "  SubVersion: %d", int(id.driverVersionLow >> 16));
    CapsLine(fd, "  Build:      %d", int(id.driverVersionLow & 0xFFFF));
    CapsLine(fd, "WHQLLevel:    %d", int(id.whqlLevel));
    CapsLine(fd, "Texture max size: %d x %d", int(c.maxTextureWidth), int(c.maxTextureHeight));
    CapsLine(fd, "Guard band: ( %d, %d, %d, %d )", int(c.guardBandLeft), int(c.guardBandTop), int(c.guardBandRight),
         int(c.guardBandBottom));
    CapsLine(fd, "MaxTextureBlendStages: %d", int(c.maxTextureBlendStages));
    CapsLine(fd, "MaxSimultaneousTextures: %d", int(c.maxSimultaneousTextures));
    CapsLine(fd, "MaxActiveLights: %d", int(c.maxActiveLights));
    CapsLine(fd, "MaxUserClipPlanes: %d", int(c.maxUserClipPlanes));
    CapsLine(fd, "VertexShaderVersion: %X", c.vertexShaderVersion);
    CapsLine(fd, "PixelShaderVersion: %X", c.pixelShaderVersion);
    // These two come from g_features, so they show the versions after the rules; the two lines
    // before them show the raw device values.
    CapsLine(fd, "CurrentVertexShaderVersion: %d", int(f.vsVersion));
    CapsLine(fd, "CurrentPixelShaderVersion: %d", int(f.psVersion));
    // Hardware instancing: part of shader model 3.0; below it, a format query.
    bool instancing = f.vs30;
    if (!instancing && system &&
        system->CheckDeviceFormat(plat::FMT_X8R8G8B8, 0, plat::RTYPE_SURFACE, plat::FMT_INST) == plat::GPU_OK) {
        // Writing the queried format code to the point size state turns instancing on, so
        // producing the report also changes device state. RS_POINTSIZE is the state that
        // kSlotPointSize sets as well.
        SetRenderStateCached(plat::FMT_INST, plat::RS_POINTSIZE);
        instancing = true;
    }
    CapsLine(fd, "Geometry instancing: %s", instancing ? "supported" : "not supported");
    CapsLine(fd, "Depth bias supported: %s", (c.rasterCaps & plat::RASTERCAPS_DEPTHBIAS) ? "yes" : "no");
    CapsLine(fd, "Slope-scale based depth bias supported: %s", (c.rasterCaps & plat::RASTERCAPS_SLOPESCALEDEPTHBIAS) ? "yes" : "no");
    CapsLine(fd, "HwRasterization: %s", tf(c.devCaps, plat::DEVCAPS_HWRASTERIZATION));
    CapsLine(fd, "HwTnL: %s", tf(c.devCaps, plat::DEVCAPS_HWTRANSFORMANDLIGHT));
    CapsLine(fd, "PureDevice: %s", tf(c.devCaps, plat::DEVCAPS_PUREDEVICE));
    CapsLine(fd, "CubeMap: %s", tf(c.textureCaps, plat::PTEXTURECAPS_CUBEMAP));
    CapsLine(fd, "VolumeMap: %s", tf(c.textureCaps, plat::PTEXTURECAPS_VOLUMEMAP));
    CapsLine(fd, "TextureAddressCaps:");
    CapsLine(fd, "\twrap: %s", tf(c.textureAddressCaps, plat::PTADDRESSCAPS_WRAP));
    CapsLine(fd, "\tclamp: %s", tf(c.textureAddressCaps, plat::PTADDRESSCAPS_CLAMP));
    CapsLine(fd, "\tborder: %s", tf(c.textureAddressCaps, plat::PTADDRESSCAPS_BORDER));
    CapsLine(fd, "Projective textures: %s", tf(c.textureCaps, plat::PTEXTURECAPS_PROJECTED));
    CapsLine(fd, "MaxPointSize: %d", int(c.maxPointSize));
    CapsLine(fd, "MaxPrimitiveCount: %d", int(c.maxPrimitiveCount));
    CapsLine(fd, "MaxVertexIndex: %d", int(c.maxVertexIndex));
    CapsLine(fd, "MaxStreams: %d", int(c.maxStreams));
    CapsLine(fd, "MaxStreamsStride: %d", int(c.maxStreamStride));
    CapsLine(fd, "MaxAnisotropy: %d", int(c.maxAnisotropy));
    CapsLine(fd, "MaxVertexBlendMatrices: %d", int(c.maxVertexBlendMatrices));
    CapsLine(fd, "MaxVertexBlendMatrixIndex: %d", int(c.maxVertexBlendMatrixIndex));
    CapsLine(fd, "FullScreenGamma: %s", tf(c.caps2, plat::CAPS2_FULLSCREENGAMMA));
    CapsLine(fd, "COLORWRITEENABLE: %s", tf(c.primitiveMiscCaps, plat::PMISCCAPS_COLORWRITEENABLE));
    CapsLine(fd, "MASKZ: %s", tf(c.primitiveMiscCaps, plat::PMISCCAPS_MASKZ));
    CapsLine(fd, "BLENDOP: %s", tf(c.primitiveMiscCaps, plat::PMISCCAPS_BLENDOP));
    CapsLine(fd, "CLIPPLANESCALEDPOINTS: %s", tf(c.primitiveMiscCaps, plat::PMISCCAPS_CLIPPLANESCALEDPOINTS));
    CapsLine(fd, "CLIPTLVERTS: %s", tf(c.primitiveMiscCaps, plat::PMISCCAPS_CLIPTLVERTS));
    CapsLine(fd, "TSSARGTEMP: %s", tf(c.primitiveMiscCaps, plat::PMISCCAPS_TSSARGTEMP));
    CapsLine(fd, "DIRECTIONALLIGHTS: %s", tf(c.vertexProcessingCaps, plat::VTXPCAPS_DIRECTIONALLIGHTS));
    CapsLine(fd, "LOCALVIEWER: %s", tf(c.vertexProcessingCaps, plat::VTXPCAPS_LOCALVIEWER));
    CapsLine(fd, "POSITIONALLIGHTS: %s", tf(c.vertexProcessingCaps, plat::VTXPCAPS_POSITIONALLIGHTS));
    CapsLine(fd, "TEXGEN: %s", tf(c.vertexProcessingCaps, plat::VTXPCAPS_TEXGEN));
    CapsLine(fd, "TWEENING: %s", tf(c.vertexProcessingCaps, plat::VTXPCAPS_TWEENING));
    CapsLine(fd, "Dp3: %s", tf(c.textureOpCaps, plat::TEXOPCAPS_DOTPRODUCT3));
    CapsLine(fd, "Lerp: %s", tf(c.textureOpCaps, plat::TEXOPCAPS_LERP));
    CapsLine(fd, "MaxNpatchTessellationLevel: %d", int(c.maxNpatchTessellationLevel));
    // Shared exit for a refused device: it logs the reason, closes the file and supplies the false
    // result. The report lines are written before the first test, so a refused device still gets
    // its full report.
    auto refuse = [fd](const char* message) {
        Log(LogLevel::FATAL, "DeviceFeatures", __LINE__, "%s", message);
        if (fd >= 0) plat::FileClose(fd);
        return false;
    };
    // The tests stop at the first reason. The first three use the features after the rules, so
    // "MaxPixelShader 20" gets a 3.0 device refused here; the last one reads the raw caps, which
    // no rule can change.
    if (f.unsupported) return refuse("This device is not supported");
    if (!f.vs11) return refuse("This device does not support shaders");
    if (!f.ps30) return refuse("Device must support pixel shaders version 3.0 and above");
    if (!(c.primitiveMiscCaps & plat::PMISCCAPS_SEPARATEALPHABLEND))
        return refuse("Device must support separate alpha blending");
    if (fd >= 0) plat::FileClose(fd);
    return true;
}

}  // namespace vk2::rend
