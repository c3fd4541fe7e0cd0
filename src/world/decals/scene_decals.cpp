/*
 * Links the scene to the decal system: occlusion blobs and impact decals are checked here, turned
 * into box placements and queued, and DrawDecals later plays the frame out to a sink or to the
 * renderer held here. StartDecals has to run first, because placing, drawing and removing each
 * look the system up and do nothing without it.
 */
#include "world/decals/scene_decals.h"

#include <cmath>

#include "core/kernel/logger.h"
#include "world/decals/decal_render.h"
#include "world/decals/decals_system.h"
#include "world/decals/level_decals.h"
#include "world/drawing/frame_scratch.h"
#include "world/drawing/scene_lights.h"
#include "world/occlusion_decals.h"
#include "world/scene.h"
#include "world/scene_types.h"
#include "world/zone_queries.h"

namespace vk2::rend {

namespace {

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool ReadSceneLight(uint32_t index, Vec3* position, float* inner, float* outer, uint32_t* colour,
                      float* intensity)
{
    // Checked before the cast to uint8_t, which would turn index 256 into light 0.
    if (index >= kMaxSceneLights)
        return false;
    const LightDesc d = Scene::GetLightDesc(uint8_t(index));
    *position = d.position;
    *inner = d.innerRadius;
    *outer = d.outerRadius;
    *colour = d.diffuseColor;
    *intensity = d.intensity;
    return true;
}

// Hands the decal system frame memory: null for a request over one scratch block, and good only
// until the scratch is rewound.
void* SceneScratch(uint32_t size) { return Scene::AllocFrameScratch(size); }

// Made by the first DrawDecals call without a sink and deleted by StopDecals.
DecalRenderer* g_renderer = nullptr;

}  // namespace

void Scene::PlaceOcclusionDecal(const Vec3& centre, float halfA, float halfB, float alpha1, float alpha0)
{
    DecalsSystem* decals = GetDecalsSystem();
    // Written as !(x > 0) so that a NaN half size is refused along with zero and negative ones.
    if (!decals || !Finite(centre) || !(halfA > 0.0f) || !(halfB > 0.0f) || !std::isfinite(halfA) ||
        !std::isfinite(halfB) || !std::isfinite(alpha1) || !std::isfinite(alpha0))
        return;
    DecalPlacement* p = decals->NextPlacement();
    const DecalDescription* d = decals->FindDescription("occl_base");
    if (!d)
        return;
    MakeDecalBox({0, 0, -1}, {0, 1, 0}, centre, {halfA, halfB, halfA}, p, d);
    p->alpha1 = alpha1;
    p->alpha0 = alpha0;
    const BoundingBox& b = GetSceneState().worldBounds;
    const float box[6] = {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z};
    decals->QueueFrameBoxDecal(*p, box);
}

void Scene::AddDecal(const Vec3& centre, const char* name, const Vec3& direction, const Vec3& uAxis, float size)
{
    DecalsSystem* decals = GetDecalsSystem();
    // The limit is on the squared length, so vectors shorter than 1e-6 are refused before
    // GetNormalized has to divide by their length.
    if (!decals || !name || !Finite(centre) || !Finite(direction) || !Finite(uAxis) || !std::isfinite(size) ||
        !(size > 0.0f) || direction.LengthSq() < 1e-12f || uAxis.LengthSq() < 1e-12f)
        return;
    DecalPlacement* p = decals->NextPlacement();
    const DecalDescription* d = decals->FindDescription(name);
    if (!d)
        return;
    MakeDecalBox(uAxis.GetNormalized(), direction.GetNormalized(), centre, {size, size, 2 * size}, p, d);
    SceneState& s = GetSceneState();
    if (!s.resultList)
        return;
    const Vec3 r{size, size, size};
    // With centre (10, 0, 5) and size 2 the query box runs from (8, -2, 3) to (12, 2, 7).
    const uint32_t n = QueryLeavesByBox({centre - r, centre + r}, s.resultList);
    for (uint32_t i = 0; i < n; ++i) {
        QuadTreeNode* leaf = s.resultList[i];
        if (!leaf->decalTargets || leaf->decalTargetCount == 0)
            continue;
        decals->QueuePendingRequest(LeafDecalReceiver(decals, leaf), *p,
                                    static_cast<const DecalSource*>(leaf->decalTargets), leaf->decalTargetCount);
    }
}

bool StartDecals()
{
    if (!CreateDecalsSystem()) {
        VK2_ERROR("DecalsSystem: can't create the decal system");
        return false;
    }
    // Hooked only once the system exists; a failed start leaves the hook as it was.
    SetOcclusionDecalHook(&Scene::PlaceOcclusionDecal);
    return true;
}

void StopDecals()
{
    // The hook goes first, so no blob is sent to a system being torn down, and the renderer goes
    // before the system it was given in Begin.
    SetOcclusionDecalHook(nullptr);
    delete g_renderer;
    g_renderer = nullptr;
    DestroyDecalsSystem();
}

void DrawDecals(float gameTime, DecalDrawSink* sink)
{
    DecalsSystem* decals = GetDecalsSystem();
    if (!decals)
        return;
    decals->SetGameTime(gameTime);
    if (sink) {
        decals->Draw({&ReadSceneLight, &SceneScratch}, sink);
        return;
    }
    // The game's own draws: to the render queue while there is a device.
    if (!g_renderer)
        g_renderer = new DecalRenderer;
    if (!g_renderer->Ready()) {
        // Without a ready renderer the system still runs its pass, with a null sink.
        decals->Draw({&ReadSceneLight, &SceneScratch}, nullptr);
        return;
    }
    g_renderer->Begin(decals, gameTime);
    decals->Draw({&ReadSceneLight, &SceneScratch}, g_renderer);
    g_renderer->End();
}

const DecalRenderer* GetDecalRenderer() { return g_renderer; }

void RemoveAllDecals()
{
    if (DecalsSystem* decals = GetDecalsSystem())
        decals->RemoveAllDecals();
}

}  // namespace vk2::rend
