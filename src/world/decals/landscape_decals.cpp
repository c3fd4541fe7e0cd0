/*
 * Gives a leaf that draws a landscape sector an extra decal target, so that decals reach the
 * ground through the same target runs as the meshes. One builder view per sector is made first and
 * kept in a file-wide list; then a zone whose target count changes gets a new array, filled leaf
 * by leaf with the sector's target last in its run. Targets hold bare pointers into that list and
 * views point back at the landscape, so both must outlive the targets' use.
 */
#include "world/decals/landscape_decals.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/kernel/logger.h"
#include "render/geometry/decal_source.h"
#include "world/landscape/landscape.h"
#include "world/scene.h"
#include "world/scene_types.h"

namespace vk2::rend {

namespace {

// One view per sector of the loaded landscape; targets point into it.
std::vector<LandscapeDecalSector> g_views;

// Reached through the view's gatherTriangles pointer; the view carries its landscape and sector
// untyped, so they are cast back here. Returns the number of indices written, 0 when a pointer is
// missing.
uint32_t GatherCells(const LandscapeDecalSector& view, float minX, float minZ, float maxX, float maxZ,
                     uint16_t* out, uint32_t room)
{
    const auto* landscape = static_cast<const Landscape*>(view.landscape);
    const auto* sector = static_cast<const LandscapeSector*>(view.sector);
    if (!landscape || !sector || !out)
        return 0;
    const float box[6] = {minX, 0.0f, minZ, maxX, 0.0f, maxZ};
    uint16_t all[512];
    const uint32_t n = landscape->GatherSectorTriangles(all, box, *sector);
    // The limit is rounded down to whole triangles: room 100 gives 100 - 1 = 99 indices, so the
    // cut cannot split a triangle.
    const uint32_t kept = std::min(n, room - room % 3);
    std::memcpy(out, all, kept * sizeof(uint16_t));
    return kept;
}

}  // namespace

// The view stores the addresses of both arguments, so it must not outlive them.
LandscapeDecalSector MakeLandscapeDecalSector(const Landscape& landscape, const LandscapeSector& sector)
{
    LandscapeDecalSector v;
    v.gridPositions = landscape.gridPositions;
    v.heights = sector.sectorHeights;
    v.vertexBlock = sector.vertexBlock;
    v.gridTexCoords = landscape.gridTexCoords;
    v.originX = sector.originX;
    v.originZ = sector.originZ;
    v.cellSize = landscape.cellSize;
    v.invWidth = landscape.invWidth;
    v.invHeight = landscape.invHeight;
    v.landscape = &landscape;
    v.sector = &sector;
    v.gatherTriangles = &GatherCells;
    return v;
}

void Scene::AttachLandscapeDecalTargets()
{
    g_views.clear();
    const Landscape* l = GetLandscape();
    if (!l)
        return;
    g_views.reserve(l->sectors.size());
    for (const LandscapeSector& sector : l->sectors) g_views.push_back(MakeLandscapeDecalSector(*l, sector));
    SceneState& s = GetSceneState();
    for (uint16_t z = 0; z < s.zoneCount; ++z) {
        SceneZone& zone = *s.zones[z].zone;
        // Landscape targets from an earlier run are left out and one is counted per leaf with a
        // sector, so repeated calls do not pile them up: 3 meshes and a sector give 4.
        uint32_t total = 0;
        for (uint32_t n = zone.innerCount; n < zone.nodeCount; ++n) {
            const QuadTreeNode& leaf = zone.nodes[n];
            const auto* run = static_cast<const DecalSource*>(leaf.decalTargets);
            for (uint32_t k = 0; run && k < leaf.decalTargetCount; ++k) total += run[k].isLandscape ? 0 : 1;
            total += leaf.landscapeSector ? 1 : 0;
        }
        if (total == zone.decalTargetCount)
            continue;
        auto* targets = new (std::nothrow) DecalSource[total];
        // On failure the zone keeps its old array and its leaves' old runs.
        if (!targets) {
            VK2_ERROR("DecalsSystem: no memory for the landscape's decal targets of zone %u", unsigned(zone.index));
            continue;
        }
        uint32_t at = 0;
        for (uint32_t n = zone.innerCount; n < zone.nodeCount; ++n) {
            QuadTreeNode& leaf = zone.nodes[n];
            const auto* run = static_cast<const DecalSource*>(leaf.decalTargets);
            const uint32_t first = at;
            for (uint32_t k = 0; run && k < leaf.decalTargetCount; ++k)
                if (!run[k].isLandscape)
                    targets[at++] = run[k];
            if (leaf.landscapeSector) {
                // Views were pushed in sector order, so a sector's index is also its view's index.
                const size_t i = size_t(leaf.landscapeSector - l->sectors.data());
                DecalSource& t = targets[at++];
                t = DecalSource{};
                t.isLandscape = 1;
                t.landscapeSector = i < g_views.size() ? &g_views[i] : nullptr;
            }
            leaf.decalTargets = at > first ? targets + first : nullptr;
            leaf.decalTargetCount = at - first;
        }
        // Freed only now, because the leaf runs copied above were read from this array; by this
        // point the leaves point into the new one.
        delete[] static_cast<DecalSource*>(zone.decalTargets);
        zone.decalTargets = targets;
        zone.decalTargetCount = total;
    }
}

}  // namespace vk2::rend
