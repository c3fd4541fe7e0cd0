#pragma once
// The per-frame visibility pass: from the camera's zone through the
// portals, each portal narrowing the screen rectangle and the view volume
// for the zone behind it, occluders hiding what lies behind them; open zones
// culled against the whole view volume; the extra images of the looping
// world and the six cubemap faces traced the same way.
#include <cstdint>

#include "world/scene_types.h"

namespace vk2::rend {

class Camera;

namespace Scene {

void Update();
// The slot of the zone holding the point (hull zones first), -1 when none.
int LocateZone(const Vec3& point);
void VisibilityFromZone(Camera& camera, uint32_t slot, uint32_t bits);
void UpdateCubemapVisibility();
// The destination becomes a base camera with the source's values.
void CopyCamera(Camera& destination, const Camera& source);
// The camera position of the traversal in progress.
Vec3 TraversalCameraPosition();

// Sees every zone entered by the traversal: its slot, screen rectangle
// {min x, min y, max x, max y} and depth. For developer views and tests.
using TraversalObserver = void (*)(uint32_t slot, const float rect[4], int depth, void* context);
void SetTraversalObserver(TraversalObserver observer, void* context);

}  // namespace Scene

}  // namespace vk2::rend
