/*
 * Answers questions about GPU constants from fixed tables: names for logs, format sizes and
 * layout, vertex element sizes and shader attribute locations. The format queries all go through
 * FindFormat, and each turns an unknown format into its own neutral answer, such as null, 0 or
 * false, instead of failing. Messages take a separate path, in which GpuMessage formats the text
 * and passes it to the installed handler or to standard error. That handler pointer is the only
 * state that changes here.
 */
#include "platform/gpu/gpu_types.h"

#include <cstdarg>
#include <cstdio>

#include "platform/gpu/gpu_device.h"

namespace vk2::plat {

namespace {

struct NamedNumber {
    uint32_t number;
    const char* name;
};

// Searched from the front by number, so the order of the entries carries no meaning. A state left
// out of the list simply has no name, and GetRenderStateName returns null for it.
const NamedNumber kRenderStateNames[] = {
    {RS_ZENABLE, "ZENABLE"},
    {RS_FILLMODE, "FILLMODE"},
    {RS_SHADEMODE, "SHADEMODE"},
    {RS_ZWRITEENABLE, "ZWRITEENABLE"},
    {RS_ALPHATESTENABLE, "ALPHATESTENABLE"},
    {RS_LASTPIXEL, "LASTPIXEL"},
    {RS_SRCBLEND, "SRCBLEND"},
    {RS_DESTBLEND, "DESTBLEND"},
    {RS_CULLMODE, "CULLMODE"},
    {RS_ZFUNC, "ZFUNC"},
    {RS_ALPHAREF, "ALPHAREF"},
    {RS_ALPHAFUNC, "ALPHAFUNC"},
    {RS_DITHERENABLE, "DITHERENABLE"},
    {RS_ALPHABLENDENABLE, "ALPHABLENDENABLE"},
    {RS_FOGENABLE, "FOGENABLE"},
    {RS_SPECULARENABLE, "SPECULARENABLE"},
    {RS_FOGCOLOR, "FOGCOLOR"},
    {RS_FOGTABLEMODE, "FOGTABLEMODE"},
    {RS_FOGSTART, "FOGSTART"},
    {RS_FOGEND, "FOGEND"},
    {RS_FOGDENSITY, "FOGDENSITY"},
    {RS_RANGEFOGENABLE, "RANGEFOGENABLE"},
    {RS_STENCILENABLE, "STENCILENABLE"},
    {RS_STENCILFAIL, "STENCILFAIL"},
    {RS_STENCILZFAIL, "STENCILZFAIL"},
    {RS_STENCILPASS, "STENCILPASS"},
    {RS_STENCILFUNC, "STENCILFUNC"},
    {RS_STENCILREF, "STENCILREF"},
    {RS_STENCILMASK, "STENCILMASK"},
    {RS_STENCILWRITEMASK, "STENCILWRITEMASK"},
    {RS_TEXTUREFACTOR, "TEXTUREFACTOR"},
    {RS_WRAP0, "WRAP0"},
    {RS_WRAP1, "WRAP1"},
    {RS_WRAP2, "WRAP2"},
    {RS_WRAP3, "WRAP3"},
    {RS_WRAP4, "WRAP4"},
    {RS_WRAP5, "WRAP5"},
    {RS_WRAP6, "WRAP6"},
    {RS_WRAP7, "WRAP7"},
    {RS_CLIPPING, "CLIPPING"},
    {RS_LIGHTING, "LIGHTING"},
    {RS_AMBIENT, "AMBIENT"},
    {RS_FOGVERTEXMODE, "FOGVERTEXMODE"},
    {RS_COLORVERTEX, "COLORVERTEX"},
    {RS_LOCALVIEWER, "LOCALVIEWER"},
    {RS_NORMALIZENORMALS, "NORMALIZENORMALS"},
    {RS_DIFFUSEMATERIALSOURCE, "DIFFUSEMATERIALSOURCE"},
    {RS_SPECULARMATERIALSOURCE, "SPECULARMATERIALSOURCE"},
    {RS_AMBIENTMATERIALSOURCE, "AMBIENTMATERIALSOURCE"},
    {RS_EMISSIVEMATERIALSOURCE, "EMISSIVEMATERIALSOURCE"},
    {RS_VERTEXBLEND, "VERTEXBLEND"},
    {RS_CLIPPLANEENABLE, "CLIPPLANEENABLE"},
    {RS_POINTSIZE, "POINTSIZE"},
    {RS_POINTSIZE_MIN, "POINTSIZE_MIN"},
    {RS_POINTSPRITEENABLE, "POINTSPRITEENABLE"},
    {RS_POINTSCALEENABLE, "POINTSCALEENABLE"},
    {RS_POINTSCALE_A, "POINTSCALE_A"},
    {RS_POINTSCALE_B, "POINTSCALE_B"},
    {RS_POINTSCALE_C, "POINTSCALE_C"},
    {RS_MULTISAMPLEANTIALIAS, "MULTISAMPLEANTIALIAS"},
    {RS_MULTISAMPLEMASK, "MULTISAMPLEMASK"},
    {RS_PATCHEDGESTYLE, "PATCHEDGESTYLE"},
    {RS_DEBUGMONITORTOKEN, "DEBUGMONITORTOKEN"},
    {RS_POINTSIZE_MAX, "POINTSIZE_MAX"},
    {RS_INDEXEDVERTEXBLENDENABLE, "INDEXEDVERTEXBLENDENABLE"},
    {RS_COLORWRITEENABLE, "COLORWRITEENABLE"},
    {RS_TWEENFACTOR, "TWEENFACTOR"},
    {RS_BLENDOP, "BLENDOP"},
    {RS_POSITIONDEGREE, "POSITIONDEGREE"},
    {RS_NORMALDEGREE, "NORMALDEGREE"},
    {RS_SCISSORTESTENABLE, "SCISSORTESTENABLE"},
    {RS_SLOPESCALEDEPTHBIAS, "SLOPESCALEDEPTHBIAS"},
    {RS_ANTIALIASEDLINEENABLE, "ANTIALIASEDLINEENABLE"},
    {RS_MINTESSELLATIONLEVEL, "MINTESSELLATIONLEVEL"},
    {RS_MAXTESSELLATIONLEVEL, "MAXTESSELLATIONLEVEL"},
    {RS_ADAPTIVETESS_X, "ADAPTIVETESS_X"},
    {RS_ADAPTIVETESS_Y, "ADAPTIVETESS_Y"},
    {RS_ADAPTIVETESS_Z, "ADAPTIVETESS_Z"},
    {RS_ADAPTIVETESS_W, "ADAPTIVETESS_W"},
    {RS_ENABLEADAPTIVETESSELLATION, "ENABLEADAPTIVETESSELLATION"},
    {RS_TWOSIDEDSTENCILMODE, "TWOSIDEDSTENCILMODE"},
    {RS_CCW_STENCILFAIL, "CCW_STENCILFAIL"},
    {RS_CCW_STENCILZFAIL, "CCW_STENCILZFAIL"},
    {RS_CCW_STENCILPASS, "CCW_STENCILPASS"},
    {RS_CCW_STENCILFUNC, "CCW_STENCILFUNC"},
    {RS_COLORWRITEENABLE1, "COLORWRITEENABLE1"},
    {RS_COLORWRITEENABLE2, "COLORWRITEENABLE2"},
    {RS_COLORWRITEENABLE3, "COLORWRITEENABLE3"},
    {RS_BLENDFACTOR, "BLENDFACTOR"},
    {RS_SRGBWRITEENABLE, "SRGBWRITEENABLE"},
    {RS_DEPTHBIAS, "DEPTHBIAS"},
    {RS_WRAP8, "WRAP8"},
    {RS_WRAP9, "WRAP9"},
    {RS_WRAP10, "WRAP10"},
    {RS_WRAP11, "WRAP11"},
    {RS_WRAP12, "WRAP12"},
    {RS_WRAP13, "WRAP13"},
    {RS_WRAP14, "WRAP14"},
    {RS_WRAP15, "WRAP15"},
    {RS_SEPARATEALPHABLENDENABLE, "SEPARATEALPHABLENDENABLE"},
    {RS_SRCBLENDALPHA, "SRCBLENDALPHA"},
    {RS_DESTBLENDALPHA, "DESTBLENDALPHA"},
    {RS_BLENDOPALPHA, "BLENDOPALPHA"},
};

// Indexed directly by state number, so an entry's position matters: a name put in the wrong place
// labels another state. Number 0 has no name and holds the table's place for it.
const char* const kSamplerStateNames[kGpuSamplerStateCount] = {
    nullptr,       "ADDRESSU",      "ADDRESSV",   "ADDRESSW",      "BORDERCOLOR",
    "MAGFILTER",   "MINFILTER",     "MIPFILTER",  "MIPMAPLODBIAS", "MAXMIPLEVEL",
    "MAXANISOTROPY", "SRGBTEXTURE", "ELEMENTINDEX", "DMAPOFFSET",
};

// One row of the format table. The meaning of bytes depends on compressed, so code that sizes an
// image must look at both.
struct FormatInfo {
    uint32_t format;
    const char* name;
    uint32_t bytes;  // per pixel, or per 4x4 block when compressed
    bool compressed;
    bool depth;
};

// Sizes, pitches and offsets in this layer are derived from these rows, so a wrong byte count
// shifts every row of an image after the first. The DXT rows count a block of 16 pixels: 8 bytes
// for DXT1 is half a byte per pixel. The index formats are listed too, which lets GetFormatBytes
// give the size of one index, 2 or 4.
const FormatInfo kFormats[] = {
    {FMT_R8G8B8, "R8G8B8", 3, false, false},
    {FMT_A8R8G8B8, "A8R8G8B8", 4, false, false},
    {FMT_X8R8G8B8, "X8R8G8B8", 4, false, false},
    {FMT_R5G6B5, "R5G6B5", 2, false, false},
    {FMT_X1R5G5B5, "X1R5G5B5", 2, false, false},
    {FMT_A1R5G5B5, "A1R5G5B5", 2, false, false},
    {FMT_A4R4G4B4, "A4R4G4B4", 2, false, false},
    {FMT_R3G3B2, "R3G3B2", 1, false, false},
    {FMT_A8, "A8", 1, false, false},
    {FMT_A8R3G3B2, "A8R3G3B2", 2, false, false},
    {FMT_X4R4G4B4, "X4R4G4B4", 2, false, false},
    {FMT_A2B10G10R10, "A2B10G10R10", 4, false, false},
    {FMT_A8B8G8R8, "A8B8G8R8", 4, false, false},
    {FMT_X8B8G8R8, "X8B8G8R8", 4, false, false},
    {FMT_G16R16, "G16R16", 4, false, false},
    {FMT_A2R10G10B10, "A2R10G10B10", 4, false, false},
    {FMT_A16B16G16R16, "A16B16G16R16", 8, false, false},
    {FMT_A8P8, "A8P8", 2, false, false},
    {FMT_P8, "P8", 1, false, false},
    {FMT_L8, "L8", 1, false, false},
    {FMT_A8L8, "A8L8", 2, false, false},
    {FMT_A4L4, "A4L4", 1, false, false},
    {FMT_V8U8, "V8U8", 2, false, false},
    {FMT_L6V5U5, "L6V5U5", 2, false, false},
    {FMT_X8L8V8U8, "X8L8V8U8", 4, false, false},
    {FMT_Q8W8V8U8, "Q8W8V8U8", 4, false, false},
    {FMT_V16U16, "V16U16", 4, false, false},
    {FMT_A2W10V10U10, "A2W10V10U10", 4, false, false},
    {FMT_D16_LOCKABLE, "D16_LOCKABLE", 2, false, true},
    {FMT_D32, "D32", 4, false, true},
    {FMT_D15S1, "D15S1", 2, false, true},
    {FMT_D24S8, "D24S8", 4, false, true},
    {FMT_D24X8, "D24X8", 4, false, true},
    {FMT_D24X4S4, "D24X4S4", 4, false, true},
    {FMT_D16, "D16", 2, false, true},
    {FMT_L16, "L16", 2, false, false},
    {FMT_D32F_LOCKABLE, "D32F_LOCKABLE", 4, false, true},
    {FMT_D24FS8, "D24FS8", 4, false, true},
    {FMT_INDEX16, "INDEX16", 2, false, false},
    {FMT_INDEX32, "INDEX32", 4, false, false},
    {FMT_Q16W16V16U16, "Q16W16V16U16", 8, false, false},
    {FMT_R16F, "R16F", 2, false, false},
    {FMT_G16R16F, "G16R16F", 4, false, false},
    {FMT_A16B16G16R16F, "A16B16G16R16F", 8, false, false},
    {FMT_R32F, "R32F", 4, false, false},
    {FMT_G32R32F, "G32R32F", 8, false, false},
    {FMT_A32B32G32R32F, "A32B32G32R32F", 16, false, false},
    {FMT_DXT1, "DXT1", 8, true, false},
    {FMT_DXT2, "DXT2", 16, true, false},
    {FMT_DXT3, "DXT3", 16, true, false},
    {FMT_DXT4, "DXT4", 16, true, false},
    {FMT_DXT5, "DXT5", 16, true, false},
};

// A linear search that returns a pointer into the constant table, valid for the whole run, or null
// when the format is not listed. Callers must test for null before reading a field.
const FormatInfo* FindFormat(uint32_t format) {
    for (const FormatInfo& f : kFormats)
        if (f.format == format) return &f;
    return nullptr;
}

// Null stands for the built-in output to standard error.
GpuMessageHandler g_messageHandler = nullptr;

}  // namespace

const char* GetRenderStateName(uint32_t state) {
    for (const NamedNumber& n : kRenderStateNames)
        if (n.number == state) return n.name;
    return nullptr;
}

// The bound is tested before the table is read. Null comes back both for a number past the end and
// for state 0, so callers that print the name must allow for it.
const char* GetSamplerStateName(uint32_t state) {
    return state < kGpuSamplerStateCount ? kSamplerStateNames[state] : nullptr;
}

const char* GetFormatName(uint32_t format) {
    const FormatInfo* f = FindFormat(format);
    return f ? f->name : nullptr;
}

// The unit follows the table: per pixel for plain formats, per 4x4 block for compressed ones. The
// result 0 marks an unknown format, so test it before dividing by it.
uint32_t GetFormatBytes(uint32_t format) {
    const FormatInfo* f = FindFormat(format);
    return f ? f->bytes : 0;
}

// An unknown format counts as not compressed, which sends RectByteOffset and GetFormatRows down
// their per-pixel path.
bool IsCompressedFormat(uint32_t format) {
    const FormatInfo* f = FindFormat(format);
    return f && f->compressed;
}

bool IsDepthFormat(uint32_t format) {
    const FormatInfo* f = FindFormat(format);
    return f && f->depth;
}

// Bytes in one tightly packed row, with no alignment padding: R8G8B8 at width 5 gives 15. For a
// compressed format it is one row of blocks, to be multiplied by GetFormatRows and not by the
// height in pixels. The product is computed in 32 bits.
uint32_t GetFormatPitch(uint32_t format, uint32_t width) {
    const FormatInfo* f = FindFormat(format);
    if (!f) return 0;
    // Rounds up, because a partly covered block is stored whole: DXT1 at width 10 takes 3 blocks,
    // 24 bytes, and the small mip levels of width 2 or 1 still take one block, 8 bytes.
    if (f->compressed) return ((width + 3) / 4) * f->bytes;
    return width * f->bytes;
}

uint32_t GetFormatRows(uint32_t format, uint32_t height) {
    // Rounds up like the pitch: a compressed height of 10 has 3 rows of blocks. An unknown format
    // returns the height unchanged, but its pitch is 0, so pitch times rows still comes to 0.
    return IsCompressedFormat(format) ? (height + 3) / 4 : height;
}

uint32_t GetDeclTypeSize(uint32_t type) {
    // Indexed by declaration type, so the order must follow the numbering of those types. The
    // entries are single bytes, which is why sizeof gives their count in the test below.
    static const uint8_t kSizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8, 0};
    return type < sizeof(kSizes) ? kSizes[type] : 0;
}

int GetAttributeLocation(uint32_t usage, uint32_t usageIndex) {
    switch (usage) {
        case DECLUSAGE_POSITION:
        // Both kinds of position share slot 0, so one declaration can feed only one of them to a
        // shader.
        case DECLUSAGE_POSITIONT: return usageIndex == 0 ? 0 : -1;
        case DECLUSAGE_BLENDWEIGHT: return usageIndex == 0 ? 1 : -1;
        case DECLUSAGE_BLENDINDICES: return usageIndex == 0 ? 2 : -1;
        case DECLUSAGE_NORMAL: return usageIndex == 0 ? 3 : -1;
        case DECLUSAGE_TANGENT: return usageIndex == 0 ? 4 : -1;
        case DECLUSAGE_BINORMAL: return usageIndex == 0 ? 5 : -1;
        // Colours 0 to 3 take slots 6 to 9, right below the texture coordinates; a fifth colour
        // would run into slot 10.
        case DECLUSAGE_COLOR: return usageIndex < 4 ? 6 + int(usageIndex) : -1;
        // Texture coordinates 0 to 5 take slots 10 to 15: index 2 gives 12, and index 6 gives -1.
        case DECLUSAGE_TEXCOORD: return usageIndex < 6 ? 10 + int(usageIndex) : -1;
        default: return -1;
    }
}

// Replaces the previous handler without returning it; passing null goes back to standard error.
void SetGpuMessageHandler(GpuMessageHandler handler) { g_messageHandler = handler; }

void GpuMessage(int level, const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    // Cuts text longer than 2047 characters and still ends it with a zero, so a long shader log
    // arrives shortened.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // A handler receives every level and does its own filtering, while the fallback prints only
    // from level 4 up, dropping debug and info. The text lives on this call's stack, so a handler
    // that keeps it must copy it.
    if (g_messageHandler)
        g_messageHandler(level, text);
    else if (level >= 4)
        std::fprintf(stderr, "gpu: %s\n", text);
}

}  // namespace vk2::plat
