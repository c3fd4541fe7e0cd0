#pragma once
// Irradiance probes: the zone's grid of probes sampled at a point, and the
// way a scene item hands the sample to its render entity.
#include <cstdint>

#include "world/scene_types.h"

namespace vk2::rend {

// The corners (bit k: corner k) a cell of this configuration reads; 0 for
// a cell that yields nothing.
uint32_t IrradianceUsedCorners(uint32_t flags);

// The default coefficients of a zone without probes.
IrradianceProbe DefaultIrradiance();

}  // namespace vk2::rend
