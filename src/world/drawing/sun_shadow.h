#pragma once
// The sun's shadow for the frame: the camera's view volume nearer than
// g_shadowDistance swept toward the sun gives the caster volume; the scene
// items whose boxes reach into it are made shadow casters (shadow-only when
// the camera does not see them), their clipped faces and the receiving
// corners of the view volume give the points the map must cover, and a
// light-space perspective shadow map is fitted around them into the
// working view set's shadow data.
#include <cstdint>

#include "core/math/vec3.h"

namespace vk2::rend {

constexpr uint32_t kShadowPointLimit = 4047;
constexpr uint32_t kShadowPointCapacity = 4148;

namespace Scene {

// The last step of Scene::Update.
void SetupSunShadow();
// After the casters drew this frame (their bone palettes are this frame's):
// bounds each caster's skinned box in the published shadow map and marks
// where the blur must run. Without it the blur covers the whole map.
void BoundShadowCasters();
// The sun's direction from g_lightDirVert and g_lightDir.
Vec3 SunDirection();
// Points collected by the last setup ("maxCastPts").
uint32_t GetShadowCasterPointCount();
// The collected points of the last setup (for inspection).
const Vec3* GetShadowCasterPoints();

}  // namespace Scene

}  // namespace vk2::rend
