#pragma once
// The soft "occl_base" blob under an object (the chess pieces' contact
// shadows), placed for the current frame. The decal system serves it through
// a hook; while none is set the blobs place nothing.
#include "core/math/vec3.h"

namespace vk2::rend {

using OcclusionDecalFn = void (*)(const Vec3& centre, float halfA, float halfB, float alpha1, float alpha0);
void SetOcclusionDecalHook(OcclusionDecalFn hook);

namespace Scene {
void AddOcclusionDecal(const Vec3& centre, float halfA, float halfB, float alpha1, float alpha0);
}

}  // namespace vk2::rend
