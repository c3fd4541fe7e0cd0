#pragma once
// Pick-up items: a health kit, an ammunition box (a fixed type, or one
// that takes the type of the weapon the player holds when it spawns) and a
// grenade box. Used or touched by a character, an item that has something
// for the current player character gives it, fires "OnTouch", plays its
// touch sound and effect and goes.
#include <cstdint>

#include "entity/action_events.h"
#include "entity/base_entity.h"

namespace vk2::ai {

class PlayerCharacter;

// The collision group of an item's body (the mover's pick-up group).
constexpr int kItemGroup = 5;

class ItemBase : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static ItemBase* Cast(BaseEntity* entity);

    ItemBase();
    ~ItemBase() override;

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    // Takes the item for the user; never answers true (the use is done).
    bool Use(BaseEntity* user, BaseEntity* caller, int how) override;
    bool CreatePhysics() override;

    // --- Operations added by the items, in this order.
    virtual void OnItemNothing() {}
    // Gives the current player what the item holds; false when it has
    // nothing to give (the item then stays).
    virtual bool ApplyToPlayer(BaseEntity* taker);
    // Bit 28 of the render pins for level 1 or more.
    virtual void SetPinFlag(int level);

    // The pick-up by a character: nothing for another taker, or for any
    // but the current player while "player_only" holds.
    static void Take(BaseEntity* taker, ItemBase* item);

    bool m_onlyForPlayer = true;
    ActionList m_touchedEvent;

protected:
    // The def's value under key, or the fallback.
    float DefFloat(const char* key, float fallback) const;
    int DefInt(const char* key, int fallback) const;
};

class ItemHealthkit : public ItemBase {
public:
    static ClassInfo* s_record;
    ItemHealthkit();
    bool ApplyToPlayer(BaseEntity* taker) override;
};

class ItemAmmoBox : public ItemBase {
public:
    static ClassInfo* s_record;
    ItemAmmoBox();
    bool ApplyToPlayer(BaseEntity* taker) override;
};

class ItemAmmoBoxDynamic : public ItemBase {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static constexpr const char* kRifleAmmoModel = "models/objects/ammo_box/ammo_box";
    static constexpr const char* kShellsAmmoModel = "models/objects/weapons/ammo/ammo_shotgun";

    ItemAmmoBoxDynamic();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    bool Precache() override;
    bool ApplyToPlayer(BaseEntity* taker) override;

    int32_t m_ammoType = 3;
};

class ItemGrenadeBox : public ItemBase {
public:
    static ClassInfo* s_record;
    ItemGrenadeBox();
    bool ApplyToPlayer(BaseEntity* taker) override;
};

// Fills the five item records.
void RegisterItemClasses();

}  // namespace vk2::ai
