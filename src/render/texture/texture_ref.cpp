#include "render/texture/texture_ref.h"

#include "render/queue/deferred_release.h"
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
    if (texture->refCount.fetch_sub(1, std::memory_order_acq_rel) > 1 || !g_releaseHandler) return;
    // The render job may still sample it: the handle and its map go once
    // the job has been waited for, unless someone took it up again.
    TextureReleaseHandler handler = g_releaseHandler;
    ReleaseAfterRenderJob([texture, handler] {
        if (texture->refCount.load(std::memory_order_acquire) <= 0) handler(texture);
    });
}

void SetTextureReleaseHandler(TextureReleaseHandler handler) { g_releaseHandler = handler; }

}  // namespace vk2::rend
