/*
 * Translates surface format numbers into what GL needs to store and sample them: an internal
 * format, the client layout for transfers, a swizzle and a few capability flags. Everything sits
 * in one constant table, and FindFormatMap searches it and hands out pointers into it. The adapter
 * queries in gl_system.cpp judge formats by these flags, so changing a flag here also changes
 * which formats are reported as available.
 */
#include "platform/gpu/gl_formats.h"

#include "platform/gpu/gpu_types.h"

namespace vk2::plat::gl {

namespace {

// The byte layouts: A8R8G8B8 is B, G, R, A in memory (BGRA bytes); the
// packed 16-bit and 10-bit formats list their fields from the high bits.
#define NOSW {0, 0, 0, 0}
// With a _REV type the first component takes the lowest bits, so GL_BGRA with 1_5_5_5_REV puts
// blue in bits 0-4, red in 10-14 and alpha in 15: 0x7C00 is pure red. The X formats share storage
// with their A twins and force alpha to one, as their spare bits may hold anything. The L rows
// spread red over three channels: an L8 byte of 255 samples as (1, 1, 1, 1). Compressed rows have
// no data format or type, because their blocks are uploaded by byte size.
const FormatMap kMaps[] = {
    {FMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, NOSW, false, true, false, false, 0},
    {FMT_X8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false, true, false, false, 0},
    {FMT_R8G8B8, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, NOSW, false, false, false, false, 0},
    {FMT_A8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, NOSW, false, true, false, false, 0},
    {FMT_X8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false, true, false, false, 0},
    {FMT_R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, NOSW, false, true, false, false, 0},
    {FMT_A1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, NOSW, false, true, false, false, 0},
    {FMT_X1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false, true, false, false, 0},
    {FMT_A4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, NOSW, false, true, false, false, 0},
    {FMT_X4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false, true, false, false, 0},
    {FMT_A2R10G10B10, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, NOSW, false, true, false, false, 0},
    {FMT_A2B10G10R10, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, NOSW, false, true, false, false, 0},
    {FMT_G16R16, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, NOSW, false, true, false, false, 0},
    {FMT_A16B16G16R16, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, NOSW, false, true, false, false, 0},
    {FMT_A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, false, false, false, false, 0},
    {FMT_L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}, false, false, false, false, 0},
    {FMT_A8L8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_GREEN}, false, false, false, false, 0},
    {FMT_L16, GL_R16, GL_RED, GL_UNSIGNED_SHORT, {GL_RED, GL_RED, GL_RED, GL_ONE}, false, false, false, false, 0},
    {FMT_V8U8, GL_RG8_SNORM, GL_RG, GL_BYTE, NOSW, false, false, false, false, 0},
    {FMT_Q8W8V8U8, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, NOSW, false, false, false, false, 0},
    {FMT_V16U16, GL_RG16_SNORM, GL_RG, GL_SHORT, NOSW, false, false, false, false, 0},
    {FMT_Q16W16V16U16, GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, NOSW, false, false, false, false, 0},
    {FMT_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT, NOSW, false, true, false, false, 0},
    {FMT_G16R16F, GL_RG16F, GL_RG, GL_HALF_FLOAT, NOSW, false, true, false, false, 0},
    {FMT_A16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, NOSW, false, true, false, false, 0},
    {FMT_R32F, GL_R32F, GL_RED, GL_FLOAT, NOSW, false, true, false, false, 0},
    {FMT_G32R32F, GL_RG32F, GL_RG, GL_FLOAT, NOSW, false, true, false, false, 0},
    {FMT_A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, NOSW, false, true, false, false, 0},
    {FMT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, NOSW, true, false, false, false, 0},
    {FMT_DXT2, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, NOSW, true, false, false, false, 0},
    {FMT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, NOSW, true, false, false, false, 0},
    {FMT_DXT4, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, NOSW, true, false, false, false, 0},
    {FMT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, NOSW, true, false, false, false, 0},
    {FMT_D16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, NOSW, false, false, true, false, 16},
    {FMT_D16_LOCKABLE, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, NOSW, false, false, true, false, 16},
    {FMT_D24X8, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, NOSW, false, false, true, false, 24},
    {FMT_D24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, NOSW, false, false, true, true, 24},
    {FMT_D24X4S4, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, NOSW, false, false, true, true, 24},
    {FMT_D15S1, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, NOSW, false, false, true, true, 24},
    {FMT_D32, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, NOSW, false, false, true, false, 32},
    {FMT_D32F_LOCKABLE, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, NOSW, false, false, true, false, 24},
    {FMT_D24FS8, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, NOSW, false, false, true, true, 24},
};
#undef NOSW

}  // namespace

// The search is linear and the first match wins, so a second row for the same format would have no
// effect. The pointer refers to static storage: it stays valid for the life of the program and the
// caller must not free it. DXT2 and DXT3 give different rows with the same internal format, so
// rows can't be told apart by that field.
const FormatMap* FindFormatMap(uint32_t format) {
    for (const FormatMap& m : kMaps)
        if (m.format == format) return &m;
    // Callers have to test for this before reading any field, as the format checks in
    // gl_system.cpp do.
    return nullptr;
}

}  // namespace vk2::plat::gl
