#pragma once
// Materials and material instances as drawing sees them: a material holds
// its pattern, pin word and per-material value slots; an instance holds the
// material, its own pin word and per-instance value slots, and caches the
// techniques selected for its pins.
#include <cstdint>
#include <vector>

#include "render/material/technique.h"

namespace vk2::rend {

struct Material {
    MaterialPattern* pattern = nullptr;
    uint32_t pinWord = 0;
    std::vector<MaterialParamValue> slots;  // one per per-material declaration
};

struct MaterialInstance {
    std::vector<MaterialParamValue> slots;  // one per per-instance declaration
    uint32_t pinWord = 0;
    Material* material = nullptr;
    MaterialPattern* pattern = nullptr;
    int32_t refCount = 0;
    uint16_t selected[kMaxSelectedTechniques] = {};
    uint8_t selectedCount = 0;
    uint8_t slotCount = 0;
    uint8_t stamp = 255;  // 255: select again at the next use

    // The instance's slot of a common parameter, or null.
    MaterialParamValue* GetParam(uint32_t id);
    // Selects the techniques again when the stamp is not the current one.
    void RefreshTechniques();
    // Selects for the pin word with the mask's pins replaced by the value's.
    int SelectTechniquesMasked(uint32_t mask, uint32_t value, uint16_t* out) const;
};

// The stamp of the current technique selections; moving it on makes every
// instance select again.
uint8_t MaterialSelectionStamp();
void AdvanceMaterialSelectionStamp();
// The instance's pin word with its ViewMode pin taken from r_viewMode.
uint32_t InstanceDrawPins(const MaterialInstance& instance);

}  // namespace vk2::rend
