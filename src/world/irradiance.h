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

// How scene items reach their render entity's irradiance. The render
// entity of the models side installs these; while none are installed, items
// sample nothing.
struct ItemIrradianceSink {
    // Blends the entity's coefficients toward the sample.
    void (*blend)(const IrradianceProbe& sample, void* renderEntity) = nullptr;
    // Only stamps the entity's last blend time (the item is outside the grid).
    void (*stamp)(void* renderEntity, float gameTime) = nullptr;
};
void SetItemIrradianceSink(const ItemIrradianceSink& sink);
const ItemIrradianceSink& GetItemIrradianceSink();

}  // namespace vk2::rend
