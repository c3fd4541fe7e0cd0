#include "render/material/material_instance.h"

#include "core/console/cvar_table.h"

namespace vk2::rend {

namespace {
uint8_t g_stamp = 0;
}

uint8_t MaterialSelectionStamp() { return g_stamp; }

void AdvanceMaterialSelectionStamp() {
    // 255 marks a fresh instance, so the stamp never takes it.
    g_stamp = uint8_t((g_stamp + 1) % 255);
}

uint32_t InstanceDrawPins(const MaterialInstance& instance) {
    uint32_t viewMode = uint32_t(cvars::r_viewMode.GetInt()) & 1u;
    return (instance.pinWord & ~(1u << 5)) | (viewMode << 5);
}

MaterialParamValue* MaterialInstance::GetParam(uint32_t id) {
    if (!pattern || id >= kCommonShaderParamCount) return nullptr;
    uint8_t slot = pattern->slotMap[id].instanceSlot;
    if (slot == 0xFF || slot >= slots.size()) return nullptr;
    return &slots[slot];
}

void MaterialInstance::RefreshTechniques() {
    if (stamp == g_stamp) return;
    stamp = g_stamp;
    selectedCount = pattern ? uint8_t(SelectTechniques(*pattern, InstanceDrawPins(*this), selected,
                                                       kMaxSelectedTechniques))
                            : 0;
}

int MaterialInstance::SelectTechniquesMasked(uint32_t mask, uint32_t value, uint16_t* out) const {
    if (!pattern) return 0;
    uint32_t pins = (InstanceDrawPins(*this) & ~mask) | (mask & value);
    return SelectTechniques(*pattern, pins, out, kMaxSelectedTechniques);
}

}  // namespace vk2::rend
