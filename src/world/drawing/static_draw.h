#pragma once
// The scene's static draw of a frame: the reflection redirect, the
// published view set, the projector pass and the zones' visible leaves
// queued once per view that saw them; and the developer statistics page.
#include <cstdint>

namespace vk2::rend {

constexpr float kStaticSortDistance = 1000000.0f;
// Both technique words of a cube-face draw: cube pass and not-drawn pins.
constexpr uint32_t kCubeFaceQueueWord = 0x80000100u;

namespace Scene {

// Once per frame, after Scene::Update, before the entities draw.
void DrawStatic();
// A frame not drawn still empties the projector list.
void SkipStaticDraw();
// The statistics page at y (with scene_showStats non-zero); the y below it.
float DrawStats(float y);
// Reflection redirect state: redirected at all, and to the dynamic cubemap.
bool ReflectionRedirected();
bool ReflectionDynamic();
void ResetReflectionRedirect();

}  // namespace Scene

}  // namespace vk2::rend
