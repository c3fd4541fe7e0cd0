#pragma once
// Rendering into a texture and back: one redirection at a time, level 0 of
// the texture (face 0 of a cube) as render target, an optional depth
// surface from a cache of six by width class (class = floor(log2(width)) -
// 5, widths 32 to 2047), the viewport set to the texture's size and all of
// it restored at the end.
//
// A cached depth surface is made for the first texture of its class and
// grows to the largest target of the class that used it since: a depth
// surface smaller than its target would clip the drawing on GL.
#include <cstdint>

#include "platform/gpu/gpu_types.h"

namespace vk2::rend {

struct Texture;

constexpr int kRenderToTexDepthClasses = 6;

bool RenderToTexStart(Texture* texture, bool withDepth, bool keepCurrentDepth);
void RenderToTexEnd();
// End, then the cached depth surfaces go (before a reset, at destruction).
void ReleaseRenderToTexResources();
bool RenderToTexActive();
// The cached depth surface of a width class (none while not made).
plat::GpuHandle RenderToTexDepthSurface(int widthClass);

}  // namespace vk2::rend
