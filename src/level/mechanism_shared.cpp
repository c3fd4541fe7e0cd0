/*
 * Writes pin and material values into an entity's render instance and reads texts from its def. A
 * null entity, or one without an instance or def, ends the call quietly.
 */
#include "level/mechanism_shared.h"

#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "script/script_dict.h"

namespace vk2::ai {

void SetMechanismPin(BaseEntity* entity, int pin, uint32_t fieldMask, uint32_t fieldValue, uint32_t pinValue) {
    EntityRenderInstance* instance = entity ? entity->GetRenderInstance() : nullptr;
    if (!instance) return;
    // Bits outside fieldMask stay, and stray bits of fieldValue are cut: word 0xF0, mask 0x0F and
    // value 0x35 give 0xF5.
    instance->pinWord = (instance->pinWord & ~fieldMask) | (fieldValue & fieldMask);
    instance->pinMask |= fieldMask;
    instance->changed = true;
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    // Without a render entity the words above still hold the new pin.
    if (instance->renderEntity && hooks.setPin) hooks.setPin(instance->renderEntity, pin, pinValue);
}

void SetMechanismMaterialParam(BaseEntity* entity, int slot, float value) {
    EntityRenderInstance* instance = entity ? entity->GetRenderInstance() : nullptr;
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (instance && instance->renderEntity && hooks.setMaterialParam)
        hooks.setMaterialParam(instance->renderEntity, slot, value);
}

const char* MechanismDefText(const BaseEntity* entity, const char* key) {
    const EntityDef* def = entity ? entity->GetDef() : nullptr;
    const char* text = nullptr;
    return def && def->table.IsValid() && def->table.GetString(key, text) && text && *text ? text : nullptr;
}

}  // namespace vk2::ai
