#pragma once
// The arena's scene ("levels/work/arena/Scene.xml": its entities, their
// wiring and the relationship table) and the world graph's nodes
// ("levels/work/arena/worldgraph.wga", unlinked: the build links them in
// the running game and saves the level's worldgraph.wgb).
#include <string>
#include <vector>

#include "arena_geometry.h"

namespace arenagen {

std::string SceneXml(const Terrain& terrain, Random& r);

// The node positions: a grid over the yard and over each room, and one on
// each side of every doorway, half a unit above the ground.
std::vector<vk2::Vec3> GraphNodes(const Terrain& terrain);

std::string GraphNodesText(const std::vector<vk2::Vec3>& nodes);

}  // namespace arenagen
