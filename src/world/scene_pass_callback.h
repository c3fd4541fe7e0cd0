#pragma once
// The scene's pass callback: at the begin and end of each instance of its
// render-queue passes it points the renderer at the scene's own targets and
// cameras (the sun's shadow map and its blur, the reflection cubemap's
// faces, the heat-haze image), clears depth and colour the way the scene
// needs and skips empty occlusion passes. Installed by Scene::InitRender
// with the scene state as context, removed by Scene::Shutdown.
#include <cstdint>

namespace vk2::rend {

namespace Scene {

// The render-queue passes the scene handles.
enum ScenePass : int {
    kPassShadowMap = 0,
    kPassCubemap = 1,
    kPassShadowBlur = 2,
    kPassDepth = 3,
    kPassOpacity = 4,
    kPassOcclusion = 5,
    kPassSkyDome = 9,
    kPassHeatHaze = 11,
};
constexpr int kScenePasses[] = {kPassShadowMap, kPassCubemap, kPassShadowBlur, kPassDepth,
                                kPassOpacity,   kPassOcclusion, kPassSkyDome, kPassHeatHaze};

// (pass, instance: the cube face for the cubemap pass, unused, begin,
// record count, the scene state). At begin, false skips the instance and
// its end call; an end call's result is not used. Other passes: true.
bool PassCallback(int pass, int instance, int unused, bool begin, int recordCount, void* context);

void InstallPassCallback();
void RemovePassCallback();

// The last shadow-map pass kept the map drawn earlier (its begin answered
// false, yet the receivers read that map this frame).
bool ShadowMapKept();

// The opacity pass's clear colour: each byte of g_backColor, quartered when
// r_exposureResolveMode is 0.
uint32_t BackgroundClearColour();

}  // namespace Scene

}  // namespace vk2::rend
