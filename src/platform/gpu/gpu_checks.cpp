/*
 * Works out mip chains, rectangle offsets, level descriptions and reset rules purely from the
 * arguments. Nothing here keeps state or calls a device. Block and pixel sizes come from the
 * format table, and RectByteOffset counts on a rectangle that IsRectWithin would accept.
 */
#include "platform/gpu/gpu_checks.h"

#include <algorithm>

namespace vk2::plat {

uint32_t MipLevelCount(uint32_t requested, uint32_t width, uint32_t height) {
    uint32_t full = 1;
    while (width > 1 || height > 1) {
        // Integer halving takes 1 to 0, so the shorter side is held at 1 while the longer one goes
        // on: 256 x 64 passes 4 x 1 and ends with 9 levels.
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++full;
    }
    return (requested == 0 || requested > full) ? full : requested;
}

uint32_t MipLevelCount3(uint32_t requested, uint32_t width, uint32_t height, uint32_t depth) {
    uint32_t full = 1;
    while (width > 1 || height > 1 || depth > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        depth = std::max(1u, depth / 2);
        ++full;
    }
    return (requested == 0 || requested > full) ? full : requested;
}

bool IsRectWithin(const GpuRect& rect, uint32_t width, uint32_t height) {
    // Right and bottom are exclusive, so right == width is still inside.
    return rect.left >= 0 && rect.top >= 0 && rect.right <= int32_t(width) && rect.bottom <= int32_t(height) &&
           rect.left < rect.right && rect.top < rect.bottom;
}

size_t RectByteOffset(uint32_t format, uint32_t pitch, const GpuRect& rect) {
    bool compressed = IsCompressedFormat(format);
    // Counts rows of blocks, not of pixels: DXT1 at left 8, top 4 with pitch 128 gives 1 * 128 + 2
    // * 8 = 144.
    uint32_t row = compressed ? uint32_t(rect.top) / 4 : uint32_t(rect.top);
    uint32_t col = compressed ? (uint32_t(rect.left) / 4) * GetFormatBytes(format)
                              : uint32_t(rect.left) * GetFormatBytes(format);
    return size_t(row) * pitch + col;
}

GpuResourceDesc LevelSurfaceDesc(const GpuResourceDesc& texture, uint32_t level) {
    GpuResourceDesc d = texture;
    d.kind = GpuObjectKind::Surface;
    // Level 3 of a 256 x 4 texture is 32 x 1, since 4 >> 3 is 0. The shift needs a level below 32.
    d.width = std::max(1u, texture.width >> level);
    d.height = std::max(1u, texture.height >> level);
    d.levels = 1;
    return d;
}

bool IsVertexElementValid(const GpuVertexElement& element) {
    return element.type < DECLTYPE_UNUSED && element.stream < kGpuMaxStreams;
}

bool BlocksReset(const GpuResourceDesc& desc, bool implicit, uint32_t refs, bool isTextureLevel) {
    // The device's own reference is the one allowed. This comes before the pool test, which could
    // otherwise refuse a surface nobody else holds.
    if (implicit) return refs > 1;
    if (isTextureLevel) return false;
    switch (desc.kind) {
        case GpuObjectKind::VertexBuffer:
        case GpuObjectKind::IndexBuffer:
        case GpuObjectKind::Texture:
        case GpuObjectKind::CubeTexture:
        case GpuObjectKind::VolumeTexture:
        case GpuObjectKind::Surface: return desc.pool == POOL_DEFAULT;
        case GpuObjectKind::Query: return true;
        default: return false;
    }
}

}  // namespace vk2::plat
