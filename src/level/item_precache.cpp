// Precaching of dropped and carried pick-ups.
#include "level/item_precache.h"

#include "core/kernel/logger.h"
#include "core/registry/class_registry.h"
#include "entity/def_names_check.h"
#include "entity/base_entity.h"
#include "entity/entity_defs.h"
#include "render/model/model_manager.h"
#include "script/script_dict.h"

namespace vk2::ai {

namespace {

// The dynamic ammunition box's two looks: it takes one of them when it
// spawns, by the weapon in the player's hand.
constexpr const char* kDynamicBoxModels[] = {"models/objects/ammo_box/ammo_box",
                                             "models/objects/weapons/ammo/ammo_shotgun"};
constexpr int kListEntries = 26;

void PrecacheModel(const char* name) {
    if (!name || !*name) return;
    if (rend::ModelManager* models = rend::GetModelManager()) models->Precache(name, false);
}

}  // namespace

bool PrecacheItemDef(const char* defName) {
    EntityDefs* defs = GetEntityDefs();
    const EntityDef* def = defs && defName ? defs->Find(defName) : nullptr;
    if (!def) {
        VK2_ERROR("PrecacheItemDef: Failed to find EntityDef '%s'", defName ? defName : "");
        return false;
    }
    // A missing model of the definition is told once when its item spawns.
    if (ModelFileExists(def->model.CStr())) PrecacheModel(def->model.CStr());
    const ClassInfo* dynamicBox = FindClassInfo("ItemAmmoBoxDynamic");
    if (dynamicBox && def->classInfo && IsKindOf(def->classInfo, dynamicBox))
        for (const char* model : kDynamicBoxModels) PrecacheModel(model);
    return true;
}

void PrecacheDefList(const ScriptDict& list) {
    if (!list.IsValid()) return;
    // Entries 1 to 26 of the list (indices from 0 here).
    for (int i = 0; i < kListEntries; ++i) {
        const char* name = nullptr;
        if (list.GetStringAt(i, name) && name && *name) BaseEntity::PrecacheDef(name);
    }
}

}  // namespace vk2::ai
