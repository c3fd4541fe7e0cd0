#pragma once
// How each surface format is stored in OpenGL. Internal to src/platform/gpu.
#include <GL/glcorearb.h>

#include <cstdint>

namespace vk2::plat::gl {

struct FormatMap {
    uint32_t format;      // GpuFormat
    GLenum internal;      // internal format
    GLenum dataFormat;    // client data layout matching the format's bytes
    GLenum dataType;
    GLint swizzle[4];     // 0 for the identity swizzle
    bool compressed;
    bool renderable;      // as a colour target
    bool depth, stencil;
    uint32_t depthBits;   // for depth-bias units
};

// Null when the format has no GL storage here.
const FormatMap* FindFormatMap(uint32_t format);

}  // namespace vk2::plat::gl
