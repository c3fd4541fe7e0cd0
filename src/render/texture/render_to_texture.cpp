/*
 * Swaps the device's render target, depth surface and viewport for those of a texture and later
 * puts the old ones back. What has to be restored stays in one shared state between
 * RenderToTexStart and RenderToTexEnd, so the two calls form a pair that cannot nest: a second
 * start is refused and an end without a start does nothing. The surface handles in that state own
 * references, given back at the end, while the cached depth surfaces live on until
 * ReleaseRenderToTexResources.
 */
#include "render/texture/render_to_texture.h"

#include <algorithm>

#include "core/kernel/logger.h"
#include "render/commands/tracked_states.h"
#include "render/device/render_device.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"

namespace vk2::rend {

namespace {

using plat::GpuHandle;
using plat::kNoGpuHandle;

struct RenderToTexState {
    bool active = false;
    bool withDepth = false, keepDepth = false;
    GpuHandle savedTarget = kNoGpuHandle, savedDepth = kNoGpuHandle;
    GpuHandle dest = kNoGpuHandle, depthInUse = kNoGpuHandle;
    DeviceViewport savedViewport;
    GpuHandle cache[kRenderToTexDepthClasses] = {};
    uint32_t cacheWidth[kRenderToTexDepthClasses] = {}, cacheHeight[kRenderToTexDepthClasses] = {};
};

RenderToTexState g_rtt;

// The handle is cleared even when there is no device, so dropping it twice is harmless.
void Drop(GpuHandle* h) {
    if (*h)
        if (plat::GpuDevice* d = GetDevice()) d->Release(*h);
    *h = kNoGpuHandle;
}

// Width 32 gives 31 - 26 - 5 = 0 and 2047 gives 5; 16 gives -1 and 2048 gives 6, both outside the
// cache. Zero is caught first because __builtin_clz(0) is undefined.
int WidthClass(uint32_t width) {
    if (width == 0) return -1;
    int log2 = 31 - __builtin_clz(width);
    return log2 - 5;
}

}  // namespace

bool RenderToTexStart(Texture* texture, bool withDepth, bool keepDepth) {
    if (g_rtt.active) {
        VK2_ERROR("RenderToTexStart:: Cannot setup multiple RT");
        return false;
    }
    uint32_t w = 0, h = 0;
    GetTextureSize(texture, &w, &h);
    bool ownDepth = withDepth && !keepDepth;
    int cls = WidthClass(w);
    if (ownDepth && (cls < 0 || cls >= kRenderToTexDepthClasses)) {
        VK2_FATAL("RenderToTexStart:: Rt is too large for %d x %d", int(w), int(h));
        return false;
    }
    plat::GpuDevice* d = GetDevice();
    if (!d) return false;
    RenderToTexState& s = g_rtt;
    DeviceLastResult() = d->GetRenderTarget(0, &s.savedTarget);
    // With keepDepth the bound depth surface is neither read here nor set again in RenderToTexEnd.
    if (!keepDepth && d->GetDepthStencilSurface(&s.savedDepth) != plat::GPU_OK) s.savedDepth = kNoGpuHandle;
    const TexMap* map = texture ? texture->texMap : nullptr;
    if (map && map->kind <= kTexMapRenderTarget)
        s.dest = GetTexMapSurface(map, 0);
    else if (map && IsCubeKind(map->kind))
        s.dest = GetTexMapCubeSurface(map, 0, 0);
    if (!s.dest) VK2_FATAL("RenderToTexStart:: Cannot get destination surface");
    if (ownDepth) {
        if (s.cache[cls] && (s.cacheWidth[cls] < w || s.cacheHeight[cls] < h)) Drop(&s.cache[cls]);
        if (!s.cache[cls]) {
            // The sizes outlive the dropped surface, so the new one covers both: 512x256 cached
            // and 600x128 asked for, both class 4, gives 600x256.
            uint32_t cw = std::max(w, s.cacheWidth[cls]), ch = std::max(h, s.cacheHeight[cls]);
            uint32_t r = d->CreateDepthStencilSurface(cw, ch, RenderTargetFormat(kFormatTargetDepth),
                                                      plat::MULTISAMPLE_NONE, 0, true, &s.cache[cls]);
            DeviceLastResult() = r;
            if (r != plat::GPU_OK) {
                s.cache[cls] = kNoGpuHandle;
                VK2_ERROR("RenderToTexStart:: Cannot create zsurface :%s", GetDeviceErrorText(r));
            } else {
                s.cacheWidth[cls] = cw;
                s.cacheHeight[cls] = ch;
            }
        }
        if (s.cache[cls]) {
            // This second reference is the one RenderToTexEnd drops; without it the end would
            // release the cache's own.
            d->AddRef(s.cache[cls]);
            s.depthInUse = s.cache[cls];
        }
    }
    uint32_t r = d->SetRenderTarget(0, s.dest);
    DeviceLastResult() = r;
    if (r != plat::GPU_OK) VK2_FATAL("RenderToTexStart:: Cannot set rt");
    if (!keepDepth) {
        r = d->SetDepthStencilSurface(withDepth ? s.depthInUse : kNoGpuHandle);
        DeviceLastResult() = r;
        if (r != plat::GPU_OK) VK2_FATAL("RenderToTexStart:: Cannot set depth stencil surface");
    }
    s.savedViewport = CurrentViewport();
    if (!withDepth) PushRenderState(kSlotZbState, 0);
    s.withDepth = withDepth;
    s.keepDepth = keepDepth;
    SetViewport({0, 0, w, h});
    s.active = true;
    return true;
}

void RenderToTexEnd() {
    RenderToTexState& s = g_rtt;
    if (!s.active) return;
    if (plat::GpuDevice* d = GetDevice()) {
        if (s.savedTarget) DeviceLastResult() = d->SetRenderTarget(0, s.savedTarget);
        if (!s.keepDepth) DeviceLastResult() = d->SetDepthStencilSurface(s.savedDepth);
    }
    Drop(&s.dest);
    Drop(&s.savedTarget);
    Drop(&s.savedDepth);
    Drop(&s.depthInUse);
    SetViewport(s.savedViewport);
    s.active = false;
    // Pops what RenderToTexStart pushed, so it tests the stored withDepth, which must not change
    // in between.
    if (!s.withDepth) PopRenderState(kSlotZbState);
}

// Ending first gives back the reference held in depthInUse. The sizes are zeroed too, so that the
// next surface of a class starts from its texture's size and not from the old maximum.
void ReleaseRenderToTexResources() {
    RenderToTexEnd();
    for (int i = 0; i < kRenderToTexDepthClasses; ++i) {
        Drop(&g_rtt.cache[i]);
        g_rtt.cacheWidth[i] = g_rtt.cacheHeight[i] = 0;
    }
}

bool RenderToTexActive() { return g_rtt.active; }
GpuHandle RenderToTexDepthSurface(int c) { return c >= 0 && c < kRenderToTexDepthClasses ? g_rtt.cache[c] : kNoGpuHandle; }

}  // namespace vk2::rend
