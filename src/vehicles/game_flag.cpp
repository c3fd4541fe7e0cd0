// GameFlag: a flag in the level with a random skin and a hidden onboard copy
// of itself (shown on a vehicle that carries it).
#include <cstring>

#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_helpers.h"
#include "entity/gameplay_rules.h"
#include "render/model/model_manager.h"
#include "script/script_dict.h"
#include "vehicles/race_entities.h"
#include "vehicles/vehicle.h"

namespace vk2::ai {

// Sets up a flag that vehicles can take, together with a second model for carrying. Spawn picks a
// skin and creates the hidden onboard copy as a child, PostSpawn picks again and passes the skin
// on to the copy, and StartTouch removes the flag's physics once the rules accept the toucher. The
// copy is held by handle and looked up when needed.
ClassInfo* GameFlag::s_record = nullptr;

GameFlag* GameFlag::Cast(BaseEntity* e) {
    return e && s_record && e->IsKindOf(*s_record) ? static_cast<GameFlag*>(e) : nullptr;
}

GameFlag::GameFlag() {
    if (s_record) SetClassInfo(s_record);
}

void GameFlag::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    const bool valid = def.IsValid();
    if (valid) {
        bool wrap = false;
        if (def.GetBool("wrap_world_transform", wrap)) m_wrapWorldTransform = wrap;
    }
    gpsName = valid ? def.GetStringDefault("gps_name", "") : "";
    PlayActivity(1, true);
    // A model without skins keeps the one it has.
    SetRandomSkin();
    const char* model = valid ? def.GetStringDefault("model", "") : "";
    const char* onboard = valid ? def.GetStringDefault("onboard_model", nullptr) : nullptr;
    // No copy is made if the definition names no onboard model or names the flag's own model
    // again.
    if (!onboard || !*onboard || std::strcmp(onboard, model ? model : "") == 0) return;
    EntityContainer* container = GetEntityContainer();
    BaseEntity* e = container ? container->SpawnEntityByDefName("AnimatedEntity", nullptr) : nullptr;
    if (!e) return;
    // The kind is checked before the cast below. An entity of another kind is removed, so that it
    // does not stay behind in the level.
    if (!e->IsKindOf(AnimatedEntity::s_classInfo)) {
        e->Remove();
        return;
    }
    AnimatedEntity* copy = static_cast<AnimatedEntity*>(e);
    // The skin must have been chosen by now, as the copy takes over the flag's current one.
    copy->SetModelByName(GetSkinName(), onboard);
    copy->SetUpdating(false);
    copy->SetFlag(EntityFlags::kSpawnedByParent, true);
    copy->SetHiddenFlag(true);
    copy->PlayActivity(1, true);
    AddChild(copy);
    onboardModel = copy->GetHandle();
}

bool GameFlag::Precache() {
    const bool ok = BaseEntity::Precache();
    const EntityDef* def = GetDef();
    rend::ModelManager* models = rend::GetModelManager();
    if (def && def->table.IsValid() && models) {
        const char* model = def->table.GetStringDefault("model", "");
        const char* onboard = def->table.GetStringDefault("onboard_model", nullptr);
        // The condition matches the one in Spawn, so an onboard model is precached just when a
        // copy will use it.
        if (onboard && *onboard && std::strcmp(onboard, model ? model : "") != 0) models->Precache(onboard, false);
    }
    return ok;
}

const char* GameFlag::GetName() const { return gpsName.IsEmpty() ? "Flag" : gpsName.CStr(); }

bool GameFlag::PostSpawn() {
    // This may choose another skin than Spawn did, so the copy is given the new one; otherwise the
    // two could differ in colour.
    SetRandomSkin();
    if (BaseEntity* copy = GetEntityByHandle(onboardModel))
        if (const char* skin = GetSkinName()) copy->SetSkinByName(skin);
    return AnimatedEntity::PostSpawn();
}

void GameFlag::StartTouch(BaseEntity* other) {
    if (!Vehicle::Cast(other)) return;
    GameplayRules* rules = GetGameplayRules();
    if (rules && !rules->OnTouchBonus(other, this)) return;
    // Without physics the flag cannot be touched a second time. A refusal by the rules returns
    // earlier and leaves it ready for the next vehicle.
    DestroyPhysics();
}

}  // namespace vk2::ai
