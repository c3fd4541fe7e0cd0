/*
 * Forwards each blob request unchanged to one hook held in a file-local pointer; a null hook drops
 * it.
 */
#include "world/occlusion_decals.h"

namespace vk2::rend {
namespace {
OcclusionDecalFn g_hook = nullptr;
}

void SetOcclusionDecalHook(OcclusionDecalFn hook) { g_hook = hook; }

void Scene::AddOcclusionDecal(const Vec3& centre, float halfA, float halfB, float alpha1, float alpha0)
{
    if (g_hook)
        g_hook(centre, halfA, halfB, alpha1, alpha0);
}

}  // namespace vk2::rend
