/*
 * Links each landscape sector to a quad-tree leaf of a scene zone and keeps the surface reload
 * callback in step with the loaded landscape. Leaves store pointers into the landscape's sector
 * array, so the links hold only while that array is not rebuilt.
 */
#include "world/landscape/land_scene.h"

#include <algorithm>

#include "app/config/engine_commands.h"
#include "core/kernel/logger.h"
#include "world/decals/landscape_decals.h"
#include "world/landscape/landscape.h"
#include "world/scene.h"

namespace vk2::rend::Scene {

namespace {

bool HoldsXZ(const BoundingBox& b, float x, float z) {
    return x >= b.min.x && x <= b.max.x && z >= b.min.z && z <= b.max.z;
}

void Grow(BoundingBox& b, const BoundingBox& by) {
    for (int a = 0; a < 3; ++a) b.min[a] = std::min(b.min[a], by.min[a]), b.max[a] = std::max(b.max[a], by.max[a]);
}

void ReloadSurfaces() {
    Landscape* l = GetLandscape();
    if (!l || l->surfaceDescriptionName.IsEmpty()) return;
    // The copy is needed because ParseSurfaces assigns surfaceDescriptionName from the very
    // pointer it is given and goes on using that pointer in its messages.
    const PathString name = l->surfaceDescriptionName;
    l->LoadSurfaceDescription(name.CStr());
}

}  // namespace

void AttachLandscapeSectors() {
    Landscape* l = GetLandscape();
    if (!l) return;
    SceneState& s = GetSceneState();
    for (LandscapeSector& sector : l->sectors) {
        const float x = (sector.bounds.min.x + sector.bounds.max.x) * 0.5f;
        const float z = (sector.bounds.min.z + sector.bounds.max.z) * 0.5f;
        QuadTreeNode* leaf = nullptr;
        for (uint16_t i = 0; i < s.zoneCount && !leaf; ++i) {
            SceneZone& zone = *s.zones[i].zone;
            for (uint32_t n = zone.innerCount; n < zone.nodeCount; ++n) {
                QuadTreeNode& node = zone.nodes[n];
                // Both borders of the cell box count as inside, so a centre on a shared edge fits
                // two leaves and the first free one takes it.
                if (!node.isLeaf || node.landscapeSector || !HoldsXZ(node.cellBox, x, z)) continue;
                leaf = &node;
                break;
            }
        }
        if (!leaf) {
            VK2_ERROR("Landscape sector at (%u, %u) lies in no quad-tree leaf; it is not drawn",
                      unsigned(sector.originX), unsigned(sector.originZ));
            continue;
        }
        leaf->landscapeSector = &sector;
        Grow(leaf->contentBox, sector.bounds);
        Grow(leaf->geometryBox, sector.bounds);
        // Ancestors must enclose the sector too, but only their content boxes grow; the geometry
        // box changes on the leaf alone.
        for (QuadTreeNode* p = leaf->parent; p; p = p->parent) Grow(p->contentBox, sector.bounds);
    }
    // Decals land on the sectors too: each leaf's last decal target.
    AttachLandscapeDecalTargets();
}

void UpdateLandSurfaceReloader() {
    Landscape* l = GetLandscape();
    SetLandSurfaceReloader(l && !l->surfaceDescriptionName.IsEmpty() ? &ReloadSurfaces : nullptr);
}

}  // namespace vk2::rend::Scene
