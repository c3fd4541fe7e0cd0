#include "render/texture/texture_ref.h"

#include "render/texture/texture.h"

namespace vk2::rend {

namespace {
TextureReleaseHandler g_releaseHandler = nullptr;
}

plat::GpuHandle TextureDeviceHandle(const Texture* texture) {
    return texture && texture->texMap ? texture->texMap->texture : plat::kNoGpuHandle;
}

void AddTextureRef(Texture* texture) {
    if (texture) texture->refCount.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseTexture(Texture* texture) {
    if (!texture) return;
    if (texture->refCount.fetch_sub(1, std::memory_order_acq_rel) <= 1 && g_releaseHandler) g_releaseHandler(texture);
}

void SetTextureReleaseHandler(TextureReleaseHandler handler) { g_releaseHandler = handler; }

}  // namespace vk2::rend
