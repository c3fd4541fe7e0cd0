#pragma once
// Small helpers the level mechanisms share (doors, levers, valves, buttons,
// generators): activity ids, the static-body creation, pins and material
// parameters of the render instance, and def texts.
#include <cstdint>

#include "entity/base_entity.h"

namespace vk2::ai {

constexpr int kActivityOpen = 7;
constexpr int kActivityClose = 8;

// Sets a pin field of the entity's render instance: the values and the mask
// of the field's bits, the changed flag, and the render entity's pin.
void SetMechanismPin(BaseEntity* entity, int pin, uint32_t fieldMask, uint32_t fieldValue, uint32_t pinValue);
// Material parameter 0..2 of the entity's render instance.
void SetMechanismMaterialParam(BaseEntity* entity, int slot, float value);
// The def's non-empty text under key, or null.
const char* MechanismDefText(const BaseEntity* entity, const char* key);

}  // namespace vk2::ai
