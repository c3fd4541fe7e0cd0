#pragma once
// Argument and state rules that every GPU backend applies the same way, so
// the GL device and the recording device accept and refuse the same calls.
#include <cstddef>
#include <cstdint>

#include "platform/gpu/gpu_types.h"

namespace vk2::plat {

// Elements a vertex declaration may hold before its end marker.
constexpr size_t kGpuMaxVertexElements = 64;

// Mip levels of a width x height texture: the whole chain down to 1x1 when
// `requested` is 0 or longer than that chain, else `requested`.
uint32_t MipLevelCount(uint32_t requested, uint32_t width, uint32_t height);
// The same for a volume texture.
uint32_t MipLevelCount3(uint32_t requested, uint32_t width, uint32_t height, uint32_t depth);

// The rectangle is not empty and lies inside a width x height image.
bool IsRectWithin(const GpuRect& rect, uint32_t width, uint32_t height);

// Bytes from the start of an image of this format and row pitch to the
// rectangle's top-left corner; compressed formats address whole 4x4 blocks.
size_t RectByteOffset(uint32_t format, uint32_t pitch, const GpuRect& rect);

// The description of a texture's level seen as a surface.
GpuResourceDesc LevelSurfaceDesc(const GpuResourceDesc& texture, uint32_t level);

// A declaration element of a known type on a stream the device has.
bool IsVertexElementValid(const GpuVertexElement& element);

// Whether a live object keeps Reset from going ahead: the device's own
// surfaces while someone else holds them, default-pool resources and
// queries. A texture level is counted with its texture.
bool BlocksReset(const GpuResourceDesc& desc, bool implicit, uint32_t refs, bool isTextureLevel);

}  // namespace vk2::plat
