// PhysBonus: a pick-up dropped into the level under a parachute, with a
// flare; the first vehicle that hits it takes it for good.
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/text/text_parse.h"
#include "entity/effect_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_helpers.h"
#include "entity/entity_physics.h"
#include "entity/gameplay_rules.h"
#include "level/flare.h"
#include "script/script_dict.h"
#include "vehicles/race_entities.h"
#include "vehicles/vehicle.h"

namespace vk2::ai {

// While this is null, Cast returns null for every entity and the constructor sets no class info.
ClassInfo* PhysBonus::s_record = nullptr;

namespace {

// Without a message bus the message is dropped silently.
void SendMinimap(int32_t id, EntityHandle handle, int32_t kind) {
    if (MessageBus* bus = GetMessageBus()) bus->Send({id, handle, kind});
}

// A null or empty name yields null, so the flare and parachute keys can be left out of a
// definition.
BaseEntity* SpawnByDef(const char* defName) {
    EntityContainer* container = GetEntityContainer();
    return container && defName && *defName ? container->SpawnEntityByDefName(defName, nullptr) : nullptr;
}

}  // namespace

PhysBonus* PhysBonus::Cast(BaseEntity* e) {
    return e && s_record && e->IsKindOf(*s_record) ? static_cast<PhysBonus*>(e) : nullptr;
}

PhysBonus::PhysBonus() {
    if (s_record) SetClassInfo(s_record);
    // Think is empty in this class, so the bonus has no need of updating.
    SetFlag(EntityFlags::kUpdating, false);
}

void PhysBonus::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    SetUpdating(false);
    const bool valid = def.IsValid();
    gpsName = valid ? def.GetStringDefault("gps_name", "") : "";
    const char* colour = valid ? def.GetStringDefault("minimap_color", nullptr) : nullptr;
    if (colour) {
        uint32_t parsed = 0;
        // An unreadable colour is only logged, and minimapColour keeps the value it had, by
        // default 0xFF00FF00.
        if (ParseColor(colour, parsed)) minimapColour = parsed;
        else VK2_ERROR("'%s': Can't read color", GetEntityDefName() ? GetEntityDefName() : "");
    }
    if (EffectEntity* fx = CreateDefEffect(this, "work_effect", false)) {
        AddChild(fx);
        fx->SetFlag(EntityFlags::kSpawnedByParent, true);
        // Places the effect at the centre of the bounds instead of the entity's origin: an origin
        // at height 10 and a centre at 12 give an offset of 2.
        fx->SetLocalOffset(GetBoundsCenter() - GetPos());
    }
    if (!valid) {
        // A bonus without a valid table still goes on the minimap, matching the hide message
        // Remove sends.
        SendMinimap(kMsgMinimapShow, GetHandle(), kMinimapKindBonus);
        return;
    }
    if (BaseEntity* f = SpawnByDef(def.GetStringDefault("flare_def", nullptr))) {
        // A definition of the wrong class is removed again, and the flare handle stays unset.
        if (!Flare::Cast(f)) {
            f->Remove();
        } else {
            flare = f->GetHandle();
            f->SetFlag(EntityFlags::kSpawnedByParent, true);
            const char* bone = def.GetStringDefault("flare_bone", nullptr);
            // A missing bone name, or one FindBone answers with a negative index, falls back to
            // bone 0.
            const int index = bone && *bone ? FindBone(bone) : 0;
            BindToBone(index < 0 ? 0 : index, f, this);
        }
    }
    // A parachute that still exists is kept, so spawning again does not add a second one.
    if (!GetEntityByHandle(parachute)) {
        if (BaseEntity* p = SpawnByDef(def.GetStringDefault("parachute_def", nullptr))) {
            const ClassInfo* animated = &AnimatedEntity::s_classInfo;
            // This check is what makes the static_cast to AnimatedEntity below valid.
            if (!p->IsKindOf(*animated)) {
                p->Remove();
            } else {
                p->SetFlag(EntityFlags::kSpawnedByParent, true);
                BindToBone(0, p, this);
                parachute = p->GetHandle();
                static_cast<AnimatedEntity*>(p)->PlayActivity(1, true);
            }
        }
    }
    SendMinimap(kMsgMinimapShow, GetHandle(), kMinimapKindBonus);
}

bool PhysBonus::Precache() {
    // The result is the base class's alone; the flare and parachute requests do not affect it.
    const bool ok = BaseEntity::Precache();
    if (const EntityDef* def = GetDef()) {
        if (def->table.IsValid()) {
            for (const char* key : {"parachute_def", "flare_def"}) {
                const char* name = def->table.GetStringDefault(key, nullptr);
                if (name && *name) PrecacheDef(name);
            }
        }
    }
    return ok;
}

const char* PhysBonus::GetName() const { return gpsName.IsEmpty() ? "Bonus" : gpsName.CStr(); }

void PhysBonus::Remove() {
    // Sent before the base removal and only while the bonus is not yet removed, so a repeated call
    // sends no second hide.
    if (!IsRemoved()) SendMinimap(kMsgMinimapHide, GetHandle(), 0);
    BaseEntity::Remove();
}

void PhysBonus::OnContact(const void* contactEvent, int side) {
    const ContactEvent* ev = static_cast<const ContactEvent*>(contactEvent);
    if (!ev || IsRemoved()) return;
    // A non-zero side means this bonus is the contact's b, so the other entity is a.
    BaseEntity* other = side ? ev->a : ev->b;
    if (!Vehicle::Cast(other)) return;
    GameplayRules* rules = GetGameplayRules();
    // When the rules refuse, the bonus stays in place and a later contact asks again. Without
    // rules, the first vehicle to touch it takes it.
    if (rules && !rules->OnTouchBonus(other, this)) return;
    Remove();
}

}  // namespace vk2::ai
