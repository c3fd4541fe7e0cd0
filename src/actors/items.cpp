// The pick-up items: the take, the four kinds' gifts, their records.
#include "actors/items.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "actors/player_character.h"
#include "actors/weapons/firearms.h"
#include "actors/weapons/weapon_base.h"
#include "core/kernel/logger.h"
#include "entity/entity_classes.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/variant.h"
#include "physics/physics_object.h"
#include "render/model/model_manager.h"
#include "script/script_dict.h"

namespace vk2::ai {

// Implements items that give something to the player and then vanish. Use leads to Take, which
// checks the taker, calls the kind's ApplyToPlayer and, only if that returns true, fires the touch
// event, plays the effects and removes the item. The kinds differ mainly in ApplyToPlayer, and
// they read their amounts from the entity def at the moment of the take. The static class records
// are filled together, on the first construction of an item if not before.
ClassInfo* ItemBase::s_record = nullptr;
ClassInfo* ItemHealthkit::s_record = nullptr;
ClassInfo* ItemAmmoBox::s_record = nullptr;
ClassInfo* ItemAmmoBoxDynamic::s_record = nullptr;
ClassInfo* ItemGrenadeBox::s_record = nullptr;

namespace {

constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr uint32_t kItemPinBit = 1u << 28;
constexpr int kSoundMode = 3;

// Null when the entity has no def or the def no valid table; DefFloat and DefInt then return their
// fallback.
const ScriptDict* DefTable(const BaseEntity* e) {
    const EntityDef* def = e ? e->GetDef() : nullptr;
    return def && def->table.IsValid() ? &def->table : nullptr;
}

// The upper bound is inclusive, so kAmmoNone passes. For an ammo box without an "ammo_type" the
// result therefore rests with AddAmmo.
bool ValidAmmoType(int type) { return type >= 0 && type <= kAmmoNone; }

}  // namespace

// --- ItemBase.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& ItemBase::StaticClassDesc() {
    using T = ItemBase;
    // Static, because the description keeps a pointer to the entries. It also links to the
    // parent's description, so only the fields added here are listed.
    static const ClassDescEntry entries[] = {
        DescProperty("m_onlyForPlayer", offsetof(T, m_onlyForPlayer), PROP_BOOL, kLevel, "player_only"),
        DescProperty("m_touchedEvent", offsetof(T, m_touchedEvent), PROP_EVENT_LIST,
                     DescFlags::kSaved | DescFlags::kEvent, "OnTouch"),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "ItemBase",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}

const ClassDesc& ItemAmmoBoxDynamic::StaticClassDesc() {
    using T = ItemAmmoBoxDynamic;
    // Saved but without a key: the type is picked in Spawn from the player's weapon, not set by a
    // def.
    static const ClassDescEntry entries[] = {
        DescProperty("m_ammoType", offsetof(T, m_ammoType), PROP_INT, kSaveOnly, nullptr),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])),
                                "ItemAmmoBoxDynamic", &ItemBase::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

ItemBase* ItemBase::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<ItemBase*>(entity) : nullptr;
}

ItemBase::ItemBase() {
    // This constructor runs before those of the derived kinds and registers all five records,
    // which is why theirs only set their own class info.
    if (!s_record) RegisterItemClasses();
    if (s_record) SetClassInfo(s_record);
    // An item does nothing by itself and only reacts to being used.
    SetUpdating(false);
    SetFlag(EntityFlags::kDamageable, false);
    SetFlag(EntityFlags::kUsable, true);
}

ItemBase::~ItemBase() { m_touchedEvent.Clear(); }

float ItemBase::DefFloat(const char* key, float fallback) const {
    const ScriptDict* t = DefTable(this);
    return t ? t->GetFloatDefault(key, fallback) : fallback;
}

int ItemBase::DefInt(const char* key, int fallback) const {
    const ScriptDict* t = DefTable(this);
    return t ? t->GetIntDefault(key, fallback) : fallback;
}

void ItemBase::Spawn(const ScriptDict& defTable) {
    BaseEntity::Spawn(defTable);
    m_onlyForPlayer = defTable.GetBoolDefault("player_only", true);
}

bool ItemBase::Use(BaseEntity* user, BaseEntity*, int) {
    Take(user, this);
    // False is returned whether or not the item was taken, so the result says nothing about
    // success.
    return false;
}

bool ItemBase::CreatePhysics() {
    m_physicsFlags = 0;
    SetFlag(EntityFlags::kNoPhysics, false);
    if (!BaseEntity::CreatePhysics()) return false;
    // The group can only be set now, as the base call is what creates the body.
    if (PhysicsObject* body = GetPhysicsObject()) body->SetCollisionGroup(kItemGroup);
    return true;
}

// The plain base item gives nothing, and the false makes Take leave it in place.
bool ItemBase::ApplyToPlayer(BaseEntity*) { return false; }

void ItemBase::SetPinFlag(int level) {
    EntityRenderInstance* instance = GetRenderInstance();
    if (!instance) return;
    // Level 1 or more sets the bit, anything lower clears it; the other bits keep their value. The
    // mask bit is set in both cases, so that a cleared bit counts as a setting too.
    instance->pinWord = level >= 1 ? (instance->pinWord | kItemPinBit) : (instance->pinWord & ~kItemPinBit);
    instance->pinMask |= kItemPinBit;
    instance->changed = true;
}

void ItemBase::Take(BaseEntity* taker, ItemBase* item) {
    if (!item || item->IsRemoved() || !taker) return;
    if (!BaseCharacter::s_record || !taker->IsKindOf(*BaseCharacter::s_record)) return;
    PlayerCharacter* player = PlayerCharacter::s_player;
    // Without a current player this also turns everyone away, since a non-null taker never equals
    // null.
    if (item->m_onlyForPlayer && taker != player) return;
    // A refused gift ends the take here: no event, no sound, and the item stays for later.
    if (!item->ApplyToPlayer(taker)) return;
    // Fired while the item still exists, so handlers can use it. A handler may remove the item
    // itself, hence the check before Remove at the end.
    item->m_touchedEvent.Fire(Variant(), taker, item);
    if (!(player && player->rageMode)) PlayDefSound("touch_sound", item, 0, kSoundMode);
    PlayDefEffectAt(item->GetPos(), item, "touch_effect");
    if (!item->IsRemoved()) item->Remove();
}

// --- The kinds. Each gives to the current player, whoever took the item.

ItemHealthkit::ItemHealthkit() {
    // Replaces the class info set by the base constructor with that of the actual kind.
    if (s_record) SetClassInfo(s_record);
}

bool ItemHealthkit::ApplyToPlayer(BaseEntity*) {
    PlayerCharacter* player = PlayerCharacter::s_player;
    if (!player) return false;
    const float amount = DefFloat("amount", 10.0f);
    const float old = player->GetHealth();
    // A non-finite amount counts as 0. With health 95, a maximum of 100 and an amount of 10 the
    // result is 100 and the kit is used up; at 100 nothing is gained, so false is returned and the
    // kit stays.
    const float fresh = std::clamp(old + (std::isfinite(amount) ? amount : 0.0f), 0.0f, player->GetMaxHealth());
    bool healed = false;
    if (fresh > old) {
        if (!player->rageMode) PlayDefSound("heal_sound", player, 0, kSoundMode);
        healed = true;
    }
    player->SetHealth(fresh);
    return healed;
}

ItemAmmoBox::ItemAmmoBox() {
    if (s_record) SetClassInfo(s_record);
}

bool ItemAmmoBox::ApplyToPlayer(BaseEntity*) {
    PlayerCharacter* player = PlayerCharacter::s_player;
    const int type = DefInt("ammo_type", kAmmoNone);
    if (!player || !ValidAmmoType(type)) return false;
    // AddAmmo's result decides whether the box is used up.
    return player->AddAmmo(type, DefInt("amount", 30));
}

ItemAmmoBoxDynamic::ItemAmmoBoxDynamic() {
    if (s_record) SetClassInfo(s_record);
}

void ItemAmmoBoxDynamic::Spawn(const ScriptDict& defTable) {
    // Calls BaseEntity directly and passes over ItemBase::Spawn, so "player_only" is read again
    // here; a change to one of the two has to be made in the other.
    BaseEntity::Spawn(defTable);
    m_onlyForPlayer = defTable.GetBoolDefault("player_only", true);
    // Set before the early return, so that a box spawned without a player has a defined type.
    m_ammoType = kAmmoNone;
    PlayerCharacter* player = PlayerCharacter::s_player;
    if (!player) {
        const char* name = GetEntityDefName();
        VK2_ERROR("Can't spawn ItemAmmoBoxDynamic EntityDef '%s' when no player", name ? name : "");
        return;
    }
    BaseEntity* weapon = player->RangedWeapon();
    // Decided once, at spawn: changing weapons later doesn't change the box. A player without a
    // ranged weapon gets rifle ammo, and any weapon that is not a WeaponAKM gets shells.
    const bool rifle = !weapon || (WeaponAKM::s_record && weapon->IsKindOf(*WeaponAKM::s_record));
    SetModelByName(nullptr, rifle ? kRifleAmmoModel : kShellsAmmoModel);
    m_ammoType = rifle ? kAmmoRifle : kAmmoShells;
}

bool ItemAmmoBoxDynamic::Precache() {
    // Loads both models, since which one is needed is known only at spawn.
    if (rend::ModelManager* models = rend::GetModelManager()) {
        models->Precache(kRifleAmmoModel, false);
        models->Precache(kShellsAmmoModel, false);
    }
    return true;
}

bool ItemAmmoBoxDynamic::ApplyToPlayer(BaseEntity*) {
    PlayerCharacter* player = PlayerCharacter::s_player;
    if (!player || !ValidAmmoType(m_ammoType)) return false;
    // Each type has its own def key, so one def can give different amounts for the two weapons.
    const int amount = m_ammoType == kAmmoRifle ? DefInt("amount_akm", 30) : DefInt("amount_shotgun", 30);
    return player->AddAmmo(m_ammoType, amount);
}

ItemGrenadeBox::ItemGrenadeBox() {
    if (s_record) SetClassInfo(s_record);
}

bool ItemGrenadeBox::ApplyToPlayer(BaseEntity*) {
    PlayerCharacter* player = PlayerCharacter::s_player;
    return player && player->AddGrenades(DefInt("amount", 1));
}

// Each record pairs a class's size with its creator function, so a new kind needs its own entry
// here, or its Cast and class info have no record to work with.
void RegisterItemClasses() {
    ItemBase::s_record = FillEntityClassRecord("ItemBase", sizeof(ItemBase), &CreateClassInstance<ItemBase>, nullptr);
    ItemHealthkit::s_record = FillEntityClassRecord("ItemHealthkit", sizeof(ItemHealthkit),
                                                    &CreateClassInstance<ItemHealthkit>, nullptr);
    ItemAmmoBox::s_record =
        FillEntityClassRecord("ItemAmmoBox", sizeof(ItemAmmoBox), &CreateClassInstance<ItemAmmoBox>, nullptr);
    ItemAmmoBoxDynamic::s_record = FillEntityClassRecord("ItemAmmoBoxDynamic", sizeof(ItemAmmoBoxDynamic),
                                                         &CreateClassInstance<ItemAmmoBoxDynamic>, nullptr);
    ItemGrenadeBox::s_record = FillEntityClassRecord("ItemGrenadeBox", sizeof(ItemGrenadeBox),
                                                     &CreateClassInstance<ItemGrenadeBox>, nullptr);
}

}  // namespace vk2::ai
