#pragma once
// The texture handle: a small reference-counted record with the sampler
// settings of one use of a texture, pointing at the shared texture map (the
// device texture itself, texture.h). Render commands and material values
// hold handles by reference; the last release returns the handle to its
// pool through the handler the texture module installs.
#include <atomic>
#include <cstdint>

#include "platform/gpu/gpu_types.h"

namespace vk2::rend {

struct TexMap;

// Sampler flag word of a handle.
enum TextureFlagBits : uint32_t {
    kTexAddressUMask = 0x3,
    kTexAddressVShift = 2,
    kTexAddressVMask = 0x3u << 2,
    kTexFilterShift = 4,
    kTexFilterMask = 0x7u << 4,
    kTexSrgb = 1u << 7,
    kTexLoadFlagsShift = 8,
    kTexLoadFlagsMask = 0xFFu << 8,
    kTexMipModeMask = 0x3u << 8,
    kTexNoNeedAlpha = 1u << 10,
    kTexForceNoAniso = 1u << 11,
    kTexLoadSync = 1u << 13,
};

enum TextureAddress : uint32_t { kAddressWrap = 0, kAddressClamp = 1, kAddressMirror = 2, kAddressBorder = 3 };
enum TextureFilter : uint32_t {
    kFilterPoint = 0,
    kFilterLinear = 1,
    kFilterBilinear = 2,
    kFilterTrilinear = 3,
    kFilterAnisotropic = 4,
};

// Address Wrap/Wrap, filter Trilinear, sRGB off, load flags 0.
constexpr uint32_t kTextureInitialFlags = kFilterTrilinear << kTexFilterShift;

struct Texture {
    std::atomic<int32_t> refCount{0};
    float lodBias = 0.0f;
    uint32_t flags = kTextureInitialFlags;
    TexMap* texMap = nullptr;
};

// The device texture the handle draws with, read through its map (none
// without a map or while the map is not loaded).
plat::GpuHandle TextureDeviceHandle(const Texture* texture);

// Atomic increment; null is ignored.
void AddTextureRef(Texture* texture);
// Atomic decrement; a handle whose count falls to zero or below goes to the
// release handler the texture module installs (SetTextureReleaseHandler).
void ReleaseTexture(Texture* texture);
using TextureReleaseHandler = void (*)(Texture* texture);
void SetTextureReleaseHandler(TextureReleaseHandler handler);

}  // namespace vk2::rend
