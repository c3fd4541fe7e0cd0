#pragma once
// The reference count of a texture handle, as the render commands and
// material values hold it. The handle's other fields (its texture map,
// sampler settings, name) belong to the texture handles; the device texture
// a handle draws with is kept here so that render commands can reach it.
#include <atomic>
#include <cstdint>

#include "platform/gpu/gpu_types.h"

namespace vk2::rend {

struct Texture {
    std::atomic<int32_t> refCount{0};
    plat::GpuHandle deviceTexture = plat::kNoGpuHandle;
};

// Atomic increment; null is ignored.
void AddTextureRef(Texture* texture);
// Atomic decrement; the handle whose count reaches zero goes to the release
// handler the texture handles install (SetTextureReleaseHandler).
void ReleaseTexture(Texture* texture);
using TextureReleaseHandler = void (*)(Texture* texture);
void SetTextureReleaseHandler(TextureReleaseHandler handler);

}  // namespace vk2::rend
