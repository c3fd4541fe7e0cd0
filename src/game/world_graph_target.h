#pragma once
// The world graph commands' target over the level's graph (ai::GetWorldGraph;
// every operation does nothing while none exists).
#include "game/tool_targets.h"

namespace vk2 {

WorldGraphTarget& GetLevelWorldGraphTarget();
// Installs the target and the walk sweep as the graph's walker.
void InstallWorldGraphTarget();

}  // namespace vk2
