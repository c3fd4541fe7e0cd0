// The cameras' view of the entities, over the entity container, the game
// logic, the game materials and the environment settings.
#include "entity/entity_view_world.h"

#include "entity/action_events.h"
#include "entity/base_entity.h"
#include "entity/effect_entity.h"
#include "entity/entity_container.h"
#include "entity/environment_settings.h"
#include "entity/game_logic.h"
#include "entity/game_materials.h"
#include "entity/player_input.h"
#include "entity/traces.h"
#include "entity/variant.h"

namespace vk2::ai {

// Created on the first call and shared by all callers, including the text buffer behind
// GetAimObject.
EntityViewWorld& GetEntityViewWorld() {
    static EntityViewWorld world;
    return world;
}

// The common way from an id to an entity. The result is null without a container, so each query
// below has an answer of its own for that case, and commands do nothing.
BaseEntity* EntityViewWorld::Find(EntityId id) {
    EntityContainer* container = GetEntityContainer();
    return container ? container->GetEntity(id) : nullptr;
}

EffectEntity* EntityViewWorld::FindEffect(EntityId id) { return EffectEntity::Cast(Find(id)); }

// --- Entities.

bool EntityViewWorld::IsValid(EntityId id) const { return Find(id) != nullptr; }

EntityId EntityViewWorld::FindByName(const char* name) const {
    EntityContainer* container = GetEntityContainer();
    return container ? container->GetIdByName(name) : kNoEntityId;
}

// Never returns null: a missing entity or name gives an empty string, so the result can be used as
// text directly.
const char* EntityViewWorld::GetName(EntityId id) const {
    BaseEntity* e = Find(id);
    const char* name = e ? e->GetName() : nullptr;
    return name ? name : "";
}

Vec3 EntityViewWorld::GetPos(EntityId id) const {
    BaseEntity* e = Find(id);
    return e ? e->GetPos() : Vec3{};
}

// A missing entity gives the identity rotation, which is still a valid one to compute with.
Quat EntityViewWorld::GetRot(EntityId id) const {
    BaseEntity* e = Find(id);
    return e ? e->GetRot() : Quat::Identity();
}

// For an entity without an active body this is the velocity of an ancestor it is bound to, if one
// has such a body.
Vec3 EntityViewWorld::GetVelocity(EntityId id) const {
    BaseEntity* e = Find(id);
    return e ? e->GetVelocity() : Vec3{};
}

int EntityViewWorld::GetBoneCount(EntityId id) const {
    BaseEntity* e = Find(id);
    return e ? static_cast<int>(e->GetBoneCount()) : 0;
}

// Returns -1 for a missing entity as well as for an unknown joint. Check for it before calling
// GetBoneTransform, which answers -1 with a default matrix and not with the root's.
int EntityViewWorld::GetBoneIndex(EntityId id, const char* joint) const {
    BaseEntity* e = Find(id);
    return e ? e->FindBone(joint) : -1;
}

Matrix44 EntityViewWorld::GetBoneTransform(EntityId id, int bone) const {
    BaseEntity* e = Find(id);
    return e ? e->GetBoneTransform(bone) : Matrix44{};
}

const char* EntityViewWorld::GetAimObject(EntityId id) const {
    // Cleared first, so a missing entity or a property of another type gives an empty string and
    // not the text of the previous call.
    m_aimObject.clear();
    BaseEntity* e = Find(id);
    Variant value;
    if (e && e->GetProperty("aimObj", value) && value.Type() == VALUE_STRING) {
        const char* text = value.ToString();
        // The text is copied into the member because value is gone once the function returns. The
        // returned pointer is good until the next call, which reuses the same buffer, whatever id
        // it is given.
        m_aimObject = text ? text : "";
    }
    return m_aimObject.c_str();
}

EntityId EntityViewWorld::GetLocalPlayer() const {
    GameLogic* logic = GetGameLogic();
    BaseEntity* player = logic ? logic->GetPlayerEntity(0) : nullptr;
    // Without an entity of its slot, the local player is the vehicle its
    // input record drives (the chase camera follows it).
    if (!player)
        player = GetLocalDrivenVehicle();
    return player ? player->GetHandle() : kNoEntityId;
}

// Places the entity with its children and teleports their physics; MoveTransform below moves the
// bodies kinematically instead.
void EntityViewWorld::SetTransform(EntityId id, const Matrix44& m) {
    if (BaseEntity* e = Find(id)) e->SetTransform(m);
}

void EntityViewWorld::MoveTransform(EntityId id, const Matrix44& m) {
    if (BaseEntity* e = Find(id)) e->MoveTransform(m);
}

void EntityViewWorld::UpdateRenderSlot(EntityId id) {
    if (BaseEntity* e = Find(id)) e->UpdateRenderSlot();
}

void EntityViewWorld::SetFlags(EntityId id, uint32_t flags) {
    // Just the low 16 bits get through: 0x10004 sets flag 0x0004. Flags are added here and none
    // can be cleared.
    if (BaseEntity* e = Find(id)) e->SetFlag(static_cast<uint16_t>(flags), true);
}

void EntityViewWorld::Remove(EntityId id) {
    if (BaseEntity* e = Find(id)) e->Remove();
}

// --- Effect entities.

EntityId EntityViewWorld::CreateEffectEntity() {
    EffectEntity* e = EffectEntity::Create();
    return e ? e->GetHandle() : kNoEntityId;
}

// Like the other effect calls, this does nothing when the id does not yield an effect entity.
void EntityViewWorld::SetEffectByName(EntityId id, const char* name) {
    if (EffectEntity* e = FindEffect(id)) e->SetEffectByName(name);
}

void EntityViewWorld::StartPlaying(EntityId id, bool killAfterPlay) {
    if (EffectEntity* e = FindEffect(id)) e->StartPlaying(killAfterPlay);
}

void EntityViewWorld::StopPlaying(EntityId id) {
    if (EffectEntity* e = FindEffect(id)) e->StopPlaying();
}

const char* EntityViewWorld::GetEffectName(EntityId id) const {
    EffectEntity* e = FindEffect(id);
    const char* name = e ? e->GetEffectName() : nullptr;
    return name ? name : "";
}

void EntityViewWorld::ClearEffectParticles(EntityId id) {
    EffectEntity* e = FindEffect(id);
    if (!e) return;
    // The order matters: the restart comes first and the stop last, so the instance is left with
    // emitting stopped.
    e->Instance().RestartEmitting();
    e->Instance().StopEmitting();
}

// --- Game logic.

bool EntityViewWorld::TraceLine(EntityId ignore, const Vec3& from, const Vec3& to, int group, uint32_t mask,
                                int* material) const {
    TraceResult out;
    // Without an entity to ignore no filter: an ignore filter of null would
    // skip every body that has no owner.
    BaseEntity* ignored = Find(ignore);
    IgnoreEntityFilter filter(ignored);
    // The ai:: qualifier is needed, because inside this class the plain name would find the member
    // function. The filter object is built in either case but passed on just when there is an
    // entity to ignore.
    ai::TraceLine(ignored ? &filter : nullptr, from, to, out, static_cast<uint32_t>(group), mask);
    const bool hit = out.count > 0;
    // The index is -1 both for a miss and for a hit without a material, so the return value is
    // what tells the two apart.
    if (material) *material = hit && out.material ? out.material->GetIndex() : -1;
    return hit;
}

// Returns null, not an empty string, when the material or the key is missing, so a caller can tell
// "not set" from "set to nothing".
const char* EntityViewWorld::GetGameMaterialString(int index, const char* key) const {
    GameMaterialManager* materials = GameMaterialManager::Get();
    GameMaterial* m = materials && key ? materials->At(index) : nullptr;
    const char* text = nullptr;
    if (!m || !m->GetTable().GetString(key, text)) return nullptr;
    return text;
}

bool EntityViewWorld::GetEnvironmentEffects(EnvironmentEffects* out) const {
    EnvironmentSettings* env = GetEnvironmentSettings();
    if (!env) return false;
    // A null out turns the call into a test for whether environment settings exist.
    if (out) {
        out->areaEffect = env->m_areaEffect.CStr();
        out->areaEffect2 = env->m_areaEffect2.CStr();
        out->areaEffectSpeed = env->m_areaEffectOnSpeed.CStr();
    }
    return true;
}

// Sends an action to an entity given by handle, by name or both; the two are passed on as they
// come. Null texts become empty strings, and the parameter is always sent as a string.
void EntityViewWorld::DispatchAction(EntityId target, const char* targetName, const char* action,
                                     const char* parameter) {
    ActionEvent event;
    event.target = target;
    event.targetName = targetName ? targetName : "";
    event.actionName = action ? action : "";
    event.param.SetString(parameter ? parameter : "");
    event.Dispatch();
}

}  // namespace vk2::ai
