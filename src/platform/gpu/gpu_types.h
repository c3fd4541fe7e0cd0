#pragma once
// Numbers and records of the GPU device layer. The render system stores and
// compares these values (result codes, render-state and sampler-state numbers,
// formats, declaration types, lock and usage flags), so they keep the
// publicly documented numbering of the Direct3D 9 interface the render code
// was designed around. The layer itself runs on OpenGL (gl_device) or records
// calls (recording_device).
#include <cstdint>

namespace vk2::plat {

// Object handle: 0 is none. Handles are never reused while the device lives.
using GpuHandle = uint32_t;
constexpr GpuHandle kNoGpuHandle = 0;

// Result codes.
enum GpuResult : uint32_t {
    GPU_OK = 0,
    GPUERR_OUTOFMEMORY = 0x8007000Eu,
    GPUERR_OUTOFVIDEOMEMORY = 0x8876017Cu,
    GPUERR_WRONGTEXTUREFORMAT = 0x88760818u,
    GPUERR_DRIVERINTERNALERROR = 0x88760827u,
    GPUERR_NOTFOUND = 0x88760866u,
    GPUERR_MOREDATA = 0x88760867u,
    GPUERR_DEVICELOST = 0x88760868u,
    GPUERR_DEVICENOTRESET = 0x88760869u,
    GPUERR_NOTAVAILABLE = 0x8876086Au,
    GPUERR_INVALIDCALL = 0x8876086Cu,
    GPU_S_FALSE = 1,  // query result not ready yet
};
inline bool GpuFailed(uint32_t r) { return (r & 0x80000000u) != 0; }

// Render states, numbered 0..209.
enum GpuRenderState : uint32_t {
    RS_ZENABLE = 7,
    RS_FILLMODE = 8,
    RS_SHADEMODE = 9,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_LASTPIXEL = 16,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_DITHERENABLE = 26,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    RS_SPECULARENABLE = 29,
    RS_FOGCOLOR = 34,
    RS_FOGTABLEMODE = 35,
    RS_FOGSTART = 36,
    RS_FOGEND = 37,
    RS_FOGDENSITY = 38,
    RS_RANGEFOGENABLE = 48,
    RS_STENCILENABLE = 52,
    RS_STENCILFAIL = 53,
    RS_STENCILZFAIL = 54,
    RS_STENCILPASS = 55,
    RS_STENCILFUNC = 56,
    RS_STENCILREF = 57,
    RS_STENCILMASK = 58,
    RS_STENCILWRITEMASK = 59,
    RS_TEXTUREFACTOR = 60,
    RS_WRAP0 = 128,
    RS_WRAP1 = 129,
    RS_WRAP2 = 130,
    RS_WRAP3 = 131,
    RS_WRAP4 = 132,
    RS_WRAP5 = 133,
    RS_WRAP6 = 134,
    RS_WRAP7 = 135,
    RS_CLIPPING = 136,
    RS_LIGHTING = 137,
    RS_AMBIENT = 139,
    RS_FOGVERTEXMODE = 140,
    RS_COLORVERTEX = 141,
    RS_LOCALVIEWER = 142,
    RS_NORMALIZENORMALS = 143,
    RS_DIFFUSEMATERIALSOURCE = 145,
    RS_SPECULARMATERIALSOURCE = 146,
    RS_AMBIENTMATERIALSOURCE = 147,
    RS_EMISSIVEMATERIALSOURCE = 148,
    RS_VERTEXBLEND = 151,
    RS_CLIPPLANEENABLE = 152,
    RS_POINTSIZE = 154,
    RS_POINTSIZE_MIN = 155,
    RS_POINTSPRITEENABLE = 156,
    RS_POINTSCALEENABLE = 157,
    RS_POINTSCALE_A = 158,
    RS_POINTSCALE_B = 159,
    RS_POINTSCALE_C = 160,
    RS_MULTISAMPLEANTIALIAS = 161,
    RS_MULTISAMPLEMASK = 162,
    RS_PATCHEDGESTYLE = 163,
    RS_DEBUGMONITORTOKEN = 165,
    RS_POINTSIZE_MAX = 166,
    RS_INDEXEDVERTEXBLENDENABLE = 167,
    RS_COLORWRITEENABLE = 168,
    RS_TWEENFACTOR = 170,
    RS_BLENDOP = 171,
    RS_POSITIONDEGREE = 172,
    RS_NORMALDEGREE = 173,
    RS_SCISSORTESTENABLE = 174,
    RS_SLOPESCALEDEPTHBIAS = 175,
    RS_ANTIALIASEDLINEENABLE = 176,
    RS_MINTESSELLATIONLEVEL = 178,
    RS_MAXTESSELLATIONLEVEL = 179,
    RS_ADAPTIVETESS_X = 180,
    RS_ADAPTIVETESS_Y = 181,
    RS_ADAPTIVETESS_Z = 182,
    RS_ADAPTIVETESS_W = 183,
    RS_ENABLEADAPTIVETESSELLATION = 184,
    RS_TWOSIDEDSTENCILMODE = 185,
    RS_CCW_STENCILFAIL = 186,
    RS_CCW_STENCILZFAIL = 187,
    RS_CCW_STENCILPASS = 188,
    RS_CCW_STENCILFUNC = 189,
    RS_COLORWRITEENABLE1 = 190,
    RS_COLORWRITEENABLE2 = 191,
    RS_COLORWRITEENABLE3 = 192,
    RS_BLENDFACTOR = 193,
    RS_SRGBWRITEENABLE = 194,
    RS_DEPTHBIAS = 195,
    RS_WRAP8 = 198,
    RS_WRAP9 = 199,
    RS_WRAP10 = 200,
    RS_WRAP11 = 201,
    RS_WRAP12 = 202,
    RS_WRAP13 = 203,
    RS_WRAP14 = 204,
    RS_WRAP15 = 205,
    RS_SEPARATEALPHABLENDENABLE = 206,
    RS_SRCBLENDALPHA = 207,
    RS_DESTBLENDALPHA = 208,
    RS_BLENDOPALPHA = 209,
};
constexpr uint32_t kGpuRenderStateCount = 210;
// Name of a render state number without the "RS_" prefix ("CULLMODE"), or
// null for a number that names none.
const char* GetRenderStateName(uint32_t state);

// Sampler states, numbered 1..13 (0 unused).
enum GpuSamplerState : uint32_t {
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_ADDRESSW = 3,
    SAMP_BORDERCOLOR = 4,
    SAMP_MAGFILTER = 5,
    SAMP_MINFILTER = 6,
    SAMP_MIPFILTER = 7,
    SAMP_MIPMAPLODBIAS = 8,
    SAMP_MAXMIPLEVEL = 9,
    SAMP_MAXANISOTROPY = 10,
    SAMP_SRGBTEXTURE = 11,
    SAMP_ELEMENTINDEX = 12,
    SAMP_DMAPOFFSET = 13,
};
constexpr uint32_t kGpuSamplerStateCount = 14;
constexpr uint32_t kGpuSamplerStages = 16;
const char* GetSamplerStateName(uint32_t state);

enum GpuTextureAddress : uint32_t {
    TADDRESS_WRAP = 1,
    TADDRESS_MIRROR = 2,
    TADDRESS_CLAMP = 3,
    TADDRESS_BORDER = 4,
    TADDRESS_MIRRORONCE = 5,
};
enum GpuTextureFilter : uint32_t {
    TEXF_NONE = 0,
    TEXF_POINT = 1,
    TEXF_LINEAR = 2,
    TEXF_ANISOTROPIC = 3,
    TEXF_PYRAMIDALQUAD = 6,
    TEXF_GAUSSIANQUAD = 7,
};

enum GpuBlend : uint32_t {
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRCCOLOR = 3,
    BLEND_INVSRCCOLOR = 4,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
    BLEND_DESTALPHA = 7,
    BLEND_INVDESTALPHA = 8,
    BLEND_DESTCOLOR = 9,
    BLEND_INVDESTCOLOR = 10,
    BLEND_SRCALPHASAT = 11,
    BLEND_BOTHSRCALPHA = 12,
    BLEND_BOTHINVSRCALPHA = 13,
    BLEND_BLENDFACTOR = 14,
    BLEND_INVBLENDFACTOR = 15,
};
enum GpuBlendOp : uint32_t {
    BLENDOP_ADD = 1,
    BLENDOP_SUBTRACT = 2,
    BLENDOP_REVSUBTRACT = 3,
    BLENDOP_MIN = 4,
    BLENDOP_MAX = 5,
};
enum GpuCmpFunc : uint32_t {
    CMP_NEVER = 1,
    CMP_LESS = 2,
    CMP_EQUAL = 3,
    CMP_LESSEQUAL = 4,
    CMP_GREATER = 5,
    CMP_NOTEQUAL = 6,
    CMP_GREATEREQUAL = 7,
    CMP_ALWAYS = 8,
};
// Front faces are the ones wound clockwise on screen; CULL_CCW removes the
// counter-clockwise (back) faces.
enum GpuCull : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum GpuFill : uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum GpuStencilOp : uint32_t {
    STENCILOP_KEEP = 1,
    STENCILOP_ZERO = 2,
    STENCILOP_REPLACE = 3,
    STENCILOP_INCRSAT = 4,
    STENCILOP_DECRSAT = 5,
    STENCILOP_INVERT = 6,
    STENCILOP_INCR = 7,
    STENCILOP_DECR = 8,
};
enum GpuZBufferType : uint32_t { ZB_FALSE = 0, ZB_TRUE = 1, ZB_USEW = 2 };

// Surface and texture formats.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}
enum GpuFormat : uint32_t {
    FMT_UNKNOWN = 0,
    FMT_R8G8B8 = 20,
    FMT_A8R8G8B8 = 21,
    FMT_X8R8G8B8 = 22,
    FMT_R5G6B5 = 23,
    FMT_X1R5G5B5 = 24,
    FMT_A1R5G5B5 = 25,
    FMT_A4R4G4B4 = 26,
    FMT_R3G3B2 = 27,
    FMT_A8 = 28,
    FMT_A8R3G3B2 = 29,
    FMT_X4R4G4B4 = 30,
    FMT_A2B10G10R10 = 31,
    FMT_A8B8G8R8 = 32,
    FMT_X8B8G8R8 = 33,
    FMT_G16R16 = 34,
    FMT_A2R10G10B10 = 35,
    FMT_A16B16G16R16 = 36,
    FMT_A8P8 = 40,
    FMT_P8 = 41,
    FMT_L8 = 50,
    FMT_A8L8 = 51,
    FMT_A4L4 = 52,
    FMT_V8U8 = 60,
    FMT_L6V5U5 = 61,
    FMT_X8L8V8U8 = 62,
    FMT_Q8W8V8U8 = 63,
    FMT_V16U16 = 64,
    FMT_A2W10V10U10 = 67,
    FMT_D16_LOCKABLE = 70,
    FMT_D32 = 71,
    FMT_D15S1 = 73,
    FMT_D24S8 = 75,
    FMT_D24X8 = 77,
    FMT_D24X4S4 = 79,
    FMT_D16 = 80,
    FMT_L16 = 81,
    FMT_D32F_LOCKABLE = 82,
    FMT_D24FS8 = 83,
    FMT_INDEX16 = 101,
    FMT_INDEX32 = 102,
    FMT_Q16W16V16U16 = 110,
    FMT_R16F = 111,
    FMT_G16R16F = 112,
    FMT_A16B16G16R16F = 113,
    FMT_R32F = 114,
    FMT_G32R32F = 115,
    FMT_A32B32G32R32F = 116,
    FMT_DXT1 = MakeFourCC('D', 'X', 'T', '1'),
    FMT_DXT2 = MakeFourCC('D', 'X', 'T', '2'),
    FMT_DXT3 = MakeFourCC('D', 'X', 'T', '3'),
    FMT_DXT4 = MakeFourCC('D', 'X', 'T', '4'),
    FMT_DXT5 = MakeFourCC('D', 'X', 'T', '5'),
    // Not a surface format: asks whether hardware geometry instancing is
    // available (CheckDeviceFormat with it).
    FMT_INST = MakeFourCC('I', 'N', 'S', 'T'),
};
const char* GetFormatName(uint32_t format);
// Bytes per pixel of an uncompressed format, bytes per 4x4 block of a
// compressed one (see IsCompressedFormat), 0 for an unknown format.
uint32_t GetFormatBytes(uint32_t format);
bool IsCompressedFormat(uint32_t format);
bool IsDepthFormat(uint32_t format);
// Bytes in one row of `width` pixels (of blocks for compressed formats) and
// the number of rows of a `height` high image.
uint32_t GetFormatPitch(uint32_t format, uint32_t width);
uint32_t GetFormatRows(uint32_t format, uint32_t height);

// Resource usage flags.
enum GpuUsage : uint32_t {
    USAGE_RENDERTARGET = 0x1,
    USAGE_DEPTHSTENCIL = 0x2,
    USAGE_WRITEONLY = 0x8,
    USAGE_SOFTWAREPROCESSING = 0x10,
    USAGE_DONOTCLIP = 0x20,
    USAGE_POINTS = 0x40,
    USAGE_DYNAMIC = 0x200,
    USAGE_AUTOGENMIPMAP = 0x400,
    USAGE_QUERY_FILTER = 0x20000,
    USAGE_QUERY_SRGBREAD = 0x10000,
    USAGE_QUERY_POSTPIXELSHADER_BLENDING = 0x80000,
};
enum GpuPool : uint32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2, POOL_SCRATCH = 3 };
enum GpuResourceType : uint32_t {
    RTYPE_SURFACE = 1,
    RTYPE_VOLUME = 2,
    RTYPE_TEXTURE = 3,
    RTYPE_VOLUMETEXTURE = 4,
    RTYPE_CUBETEXTURE = 5,
    RTYPE_VERTEXBUFFER = 6,
    RTYPE_INDEXBUFFER = 7,
};
enum GpuLock : uint32_t {
    LOCK_READONLY = 0x10,
    LOCK_NOSYSLOCK = 0x800,
    LOCK_NOOVERWRITE = 0x1000,
    LOCK_DISCARD = 0x2000,
    LOCK_DONOTWAIT = 0x4000,
    LOCK_NO_DIRTY_UPDATE = 0x8000,
};
enum GpuPrimitive : uint32_t {
    PT_POINTLIST = 1,
    PT_LINELIST = 2,
    PT_LINESTRIP = 3,
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6,
};
enum GpuClearFlags : uint32_t { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };
// Sample counts 2..16 are their own numbers.
enum GpuMultisample : uint32_t { MULTISAMPLE_NONE = 0, MULTISAMPLE_NONMASKABLE = 1 };
enum GpuCubeFace : uint32_t {
    CUBEFACE_POSITIVE_X = 0,
    CUBEFACE_NEGATIVE_X = 1,
    CUBEFACE_POSITIVE_Y = 2,
    CUBEFACE_NEGATIVE_Y = 3,
    CUBEFACE_POSITIVE_Z = 4,
    CUBEFACE_NEGATIVE_Z = 5,
};
enum GpuPresentInterval : uint32_t { PRESENT_INTERVAL_DEFAULT = 0, PRESENT_INTERVAL_ONE = 1,
                                     PRESENT_INTERVAL_IMMEDIATE = 0x80000000u };
enum GpuSwapEffect : uint32_t { SWAPEFFECT_DISCARD = 1, SWAPEFFECT_FLIP = 2, SWAPEFFECT_COPY = 3 };
enum GpuStretchFilter : uint32_t { STRETCH_POINT = 1, STRETCH_LINEAR = 2 };
enum GpuQueryType : uint32_t { QUERY_EVENT = 8, QUERY_OCCLUSION = 9 };
enum GpuIssue : uint32_t { ISSUE_END = 1, ISSUE_BEGIN = 2 };

// Vertex declarations.
enum GpuDeclType : uint8_t {
    DECLTYPE_FLOAT1 = 0,
    DECLTYPE_FLOAT2 = 1,
    DECLTYPE_FLOAT3 = 2,
    DECLTYPE_FLOAT4 = 3,
    DECLTYPE_D3DCOLOR = 4,
    DECLTYPE_UBYTE4 = 5,
    DECLTYPE_SHORT2 = 6,
    DECLTYPE_SHORT4 = 7,
    DECLTYPE_UBYTE4N = 8,
    DECLTYPE_SHORT2N = 9,
    DECLTYPE_SHORT4N = 10,
    DECLTYPE_USHORT2N = 11,
    DECLTYPE_USHORT4N = 12,
    DECLTYPE_UDEC3 = 13,
    DECLTYPE_DEC3N = 14,
    DECLTYPE_FLOAT16_2 = 15,
    DECLTYPE_FLOAT16_4 = 16,
    DECLTYPE_UNUSED = 17,
};
enum GpuDeclUsage : uint8_t {
    DECLUSAGE_POSITION = 0,
    DECLUSAGE_BLENDWEIGHT = 1,
    DECLUSAGE_BLENDINDICES = 2,
    DECLUSAGE_NORMAL = 3,
    DECLUSAGE_PSIZE = 4,
    DECLUSAGE_TEXCOORD = 5,
    DECLUSAGE_TANGENT = 6,
    DECLUSAGE_BINORMAL = 7,
    DECLUSAGE_TESSFACTOR = 8,
    DECLUSAGE_POSITIONT = 9,
    DECLUSAGE_COLOR = 10,
    DECLUSAGE_FOG = 11,
    DECLUSAGE_DEPTH = 12,
    DECLUSAGE_SAMPLE = 13,
};
enum GpuDeclMethod : uint8_t { DECLMETHOD_DEFAULT = 0 };
struct GpuVertexElement {
    uint16_t stream;  // 0xFF closes the list
    uint16_t offset;
    uint8_t type;     // GpuDeclType
    uint8_t method;
    uint8_t usage;    // GpuDeclUsage
    uint8_t usageIndex;
};
constexpr GpuVertexElement kGpuDeclEnd = {0xFF, 0, DECLTYPE_UNUSED, 0, 0, 0};
constexpr uint32_t kGpuMaxStreams = 16;
// Bytes of one element of a declaration type (0 for UNUSED).
uint32_t GetDeclTypeSize(uint32_t type);

// Fixed shader attribute locations: a vertex shader reads the element of a
// usage and usage index at this location (VK2_ATTR_* in the shader prologue).
// -1 when the layer has no location for it.
int GetAttributeLocation(uint32_t usage, uint32_t usageIndex);

// Shader constant register files.
constexpr uint32_t kVertexFloatRegisters = 256;
constexpr uint32_t kPixelFloatRegisters = 224;
constexpr uint32_t kIntRegisters = 16;
constexpr uint32_t kBoolRegisters = 16;

// Behaviour flags of device creation.
enum GpuCreateFlags : uint32_t {
    CREATE_FPU_PRESERVE = 0x2,
    CREATE_MULTITHREADED = 0x4,
    CREATE_PUREDEVICE = 0x10,
    CREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
    CREATE_HARDWARE_VERTEXPROCESSING = 0x40,
};

class Window;

struct GpuPresentParams {
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    uint32_t backBufferFormat = FMT_X8R8G8B8;
    uint32_t backBufferCount = 1;
    uint32_t multiSampleType = MULTISAMPLE_NONE;
    uint32_t multiSampleQuality = 0;
    uint32_t swapEffect = SWAPEFFECT_DISCARD;
    Window* deviceWindow = nullptr;  // none: the device opens a hidden window of its own
    bool windowed = true;
    bool enableAutoDepthStencil = true;
    uint32_t autoDepthStencilFormat = FMT_D24X8;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRate = 0;
    uint32_t presentationInterval = PRESENT_INTERVAL_IMMEDIATE;
};

// Adapter identity. Names are zero-terminated.
struct GpuAdapterIdentifier {
    char driver[512] = {};
    char description[512] = {};
    char deviceName[32] = {};
    uint32_t driverVersionHigh = 0;  // product << 16 | version
    uint32_t driverVersionLow = 0;   // subversion << 16 | build
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t subSysId = 0;
    uint32_t revision = 0;
    uint32_t whqlLevel = 0;
};

// Capability bits.
enum GpuDevCaps : uint32_t {
    DEVCAPS_HWTRANSFORMANDLIGHT = 0x10000,
    DEVCAPS_HWRASTERIZATION = 0x80000,
    DEVCAPS_PUREDEVICE = 0x100000,
};
enum GpuPrimitiveMiscCaps : uint32_t {
    PMISCCAPS_MASKZ = 0x2,
    PMISCCAPS_CULLNONE = 0x10,
    PMISCCAPS_CULLCW = 0x20,
    PMISCCAPS_CULLCCW = 0x40,
    PMISCCAPS_COLORWRITEENABLE = 0x80,
    PMISCCAPS_CLIPPLANESCALEDPOINTS = 0x100,
    PMISCCAPS_CLIPTLVERTS = 0x200,
    PMISCCAPS_TSSARGTEMP = 0x400,
    PMISCCAPS_BLENDOP = 0x800,
    PMISCCAPS_INDEPENDENTWRITEMASKS = 0x4000,
    PMISCCAPS_SEPARATEALPHABLEND = 0x20000,
    PMISCCAPS_MRTINDEPENDENTBITDEPTHS = 0x40000,
    PMISCCAPS_MRTPOSTPIXELSHADERBLENDING = 0x80000,
};
enum GpuRasterCaps : uint32_t {
    RASTERCAPS_ZTEST = 0x10,
    RASTERCAPS_ANISOTROPY = 0x20000,
    RASTERCAPS_SCISSORTEST = 0x1000000,
    RASTERCAPS_SLOPESCALEDEPTHBIAS = 0x2000000,
    RASTERCAPS_DEPTHBIAS = 0x4000000,
};
enum GpuTextureCaps : uint32_t {
    PTEXTURECAPS_POW2 = 0x2,
    PTEXTURECAPS_ALPHA = 0x4,
    PTEXTURECAPS_NONPOW2CONDITIONAL = 0x100,
    PTEXTURECAPS_PROJECTED = 0x400,
    PTEXTURECAPS_CUBEMAP = 0x800,
    PTEXTURECAPS_VOLUMEMAP = 0x2000,
    PTEXTURECAPS_MIPMAP = 0x4000,
};
enum GpuTextureAddressCaps : uint32_t {
    PTADDRESSCAPS_WRAP = 0x1,
    PTADDRESSCAPS_MIRROR = 0x2,
    PTADDRESSCAPS_CLAMP = 0x4,
    PTADDRESSCAPS_BORDER = 0x8,
    PTADDRESSCAPS_MIRRORONCE = 0x20,
};
enum GpuCaps2 : uint32_t { CAPS2_FULLSCREENGAMMA = 0x20000, CAPS2_CANAUTOGENMIPMAP = 0x40000000 };
enum GpuCursorCaps : uint32_t { CURSORCAPS_COLOR = 0x1, CURSORCAPS_LOWRES = 0x2 };
enum GpuVertexProcessingCaps : uint32_t {
    VTXPCAPS_TEXGEN = 0x1,
    VTXPCAPS_MATERIALSOURCE7 = 0x2,
    VTXPCAPS_DIRECTIONALLIGHTS = 0x8,
    VTXPCAPS_POSITIONALLIGHTS = 0x10,
    VTXPCAPS_LOCALVIEWER = 0x20,
    VTXPCAPS_TWEENING = 0x40,
};
enum GpuTextureOpCaps : uint32_t { TEXOPCAPS_DOTPRODUCT3 = 0x800000, TEXOPCAPS_LERP = 0x2000000 };

constexpr uint32_t GpuShaderVersion(uint32_t major, uint32_t minor) {
    return (major << 8) | minor;
}
constexpr uint32_t kVertexShaderVersionTag = 0xFFFE0000u;
constexpr uint32_t kPixelShaderVersionTag = 0xFFFF0000u;

struct GpuCaps {
    uint32_t caps2 = 0;
    uint32_t cursorCaps = 0;
    uint32_t devCaps = 0;
    uint32_t primitiveMiscCaps = 0;
    uint32_t rasterCaps = 0;
    uint32_t textureCaps = 0;
    uint32_t textureAddressCaps = 0;
    uint32_t textureOpCaps = 0;
    uint32_t vertexProcessingCaps = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxAnisotropy = 0;
    float guardBandLeft = 0, guardBandTop = 0, guardBandRight = 0, guardBandBottom = 0;
    uint32_t maxTextureBlendStages = 0;
    uint32_t maxSimultaneousTextures = 0;
    uint32_t maxActiveLights = 0;
    uint32_t maxUserClipPlanes = 0;
    uint32_t maxVertexBlendMatrices = 0;
    uint32_t maxVertexBlendMatrixIndex = 0;
    float maxPointSize = 0;
    uint32_t maxPrimitiveCount = 0;
    uint32_t maxVertexIndex = 0;
    uint32_t maxStreams = 0;
    uint32_t maxStreamStride = 0;
    uint32_t vertexShaderVersion = 0;  // kVertexShaderVersionTag | major << 8 | minor
    uint32_t maxVertexShaderConst = 0;
    uint32_t pixelShaderVersion = 0;   // kPixelShaderVersionTag | major << 8 | minor
    float maxNpatchTessellationLevel = 0;
    uint32_t numSimultaneousRTs = 0;
    // The largest side of a render target or depth surface (0: as the
    // largest texture).
    uint32_t maxRenderTargetSize = 0;
    // Memory the device can give render targets: for a rasterizer on the
    // processor, a quarter of the machine's memory; 0 when not known.
    uint64_t renderTargetMemory = 0;
};

struct GpuDisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
    uint32_t format = FMT_UNKNOWN;
};

struct GpuViewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

// Left, top inclusive; right, bottom exclusive. Row 0 is the top.
struct GpuRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct GpuLockedRect {
    int32_t pitch = 0;
    void* bits = nullptr;
};

// One level of a volume texture: rows rowPitch bytes apart, slices
// slicePitch bytes apart.
struct GpuLockedBox {
    int32_t rowPitch = 0;
    int32_t slicePitch = 0;
    void* bits = nullptr;
};

struct GpuGammaRamp {
    uint16_t red[256];
    uint16_t green[256];
    uint16_t blue[256];
};

// What a handle names.
enum class GpuObjectKind : uint8_t {
    None,
    VertexBuffer,
    IndexBuffer,
    Texture,
    CubeTexture,
    Surface,
    VertexDeclaration,
    VertexShader,
    PixelShader,
    Query,
    VolumeTexture,
};

struct GpuResourceDesc {
    GpuObjectKind kind = GpuObjectKind::None;
    uint32_t format = FMT_UNKNOWN;
    uint32_t usage = 0;
    uint32_t pool = POOL_DEFAULT;
    uint32_t size = 0;  // bytes of a buffer
    uint32_t width = 0, height = 0, levels = 0;
    uint32_t depth = 1;  // slices of level 0 of a volume texture
    uint32_t multiSampleType = MULTISAMPLE_NONE;
    uint32_t multiSampleQuality = 0;
};

// The description of a new texture of any kind (depth 1 unless a volume).
inline GpuResourceDesc TextureDesc(GpuObjectKind kind, uint32_t width, uint32_t height, uint32_t depth,
                                   uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool) {
    GpuResourceDesc d;
    d.kind = kind;
    d.width = width;
    d.height = height;
    d.depth = depth;
    d.levels = levels;
    d.usage = usage;
    d.format = format;
    d.pool = pool;
    return d;
}

}  // namespace vk2::plat
