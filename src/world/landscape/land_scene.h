#pragma once
// The landscape's joins with the scene: each sector goes to one quad-tree
// leaf that draws it, and the surface reload command follows the loaded
// landscape.
namespace vk2::rend::Scene {

// Gives every sector of the landscape to the first leaf (zone table order,
// then leaf order) whose cell box holds the sector's x-z centre and that
// has no sector yet; the leaf's content box grows to hold the sector. A
// sector without a leaf is logged and not drawn.
void AttachLandscapeSectors();
// Installs r_reloadLandSurfaces' reloader while a landscape with a surface
// description is loaded, removes it otherwise.
void UpdateLandSurfaceReloader();

}  // namespace vk2::rend::Scene
