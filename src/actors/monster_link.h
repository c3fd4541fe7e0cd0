#pragma once
// What the characters' and weapons' code asks of a monster without seeing
// the monster AI: the monster class implements it. An entity whose class
// is-a "BaseMonster" is cast to it (AsMonsterLink).
#include <cstdint>

#include "core/math/vec3.h"
#include "entity/entity_list.h"

namespace vk2::ai {

class BaseEntity;

class MonsterLink {
public:
    // The accuracy of the next shot after that many shots of the burst
    // (0.5 unless a monster kind says otherwise); divides the spread.
    virtual float GetShotAccuracy(int shots) {
        (void)shots;
        return 0.5f;
    }

    // --- The corpse, as a harvester sees it.
    // The soul the corpse holds (its def's "corpse_charge").
    virtual float GetCorpseCharge() { return 0.0f; }
    // The chest bone's world position; false (out untouched) without one.
    virtual bool GetCorpseChestPosition(Vec3& out) {
        (void)out;
        return false;
    }
    // The character harvesting the corpse, kNoEntity when none.
    virtual EntityHandle GetCorpseUser() { return kNoEntity; }
    virtual void SetCorpseUser(EntityHandle user) { (void)user; }
    // The harvest ended: the corpse's harvested event, the harvester its
    // activator.
    virtual void OnHarvested(BaseEntity* harvester) { (void)harvester; }
    // The genes the corpse can give (its def's "corpse_genes").
    virtual int GetCorpseGenes() { return 0; }

    // --- Fatalities.
    // The player's activity that finishes this monster; kActivityNone (0)
    // when it has none.
    virtual int GetFatalityActivity() { return 0; }
    virtual void OnFatalityStart(BaseEntity* player) { (void)player; }
    virtual void OnFatalityEnd(BaseEntity* player) { (void)player; }
    // Whether the attacker may finish this monster now.
    virtual bool CanDoFatality(BaseEntity* attacker) {
        (void)attacker;
        return false;
    }
    // The finisher's place in the monster's frame (its def's
    // "fatality_disp").
    virtual Vec3 GetFatalityDisplacement() { return Vec3{0.0f, 0.0f, -1.5535f}; }
    // The chance (0..1) that a melee attack on it starts a fatality.
    virtual float GetAutoFatalityProb() { return 0.0f; }

    // The id of the monster's current state, 0 when none.
    virtual int GetCurrentStateId() { return 0; }

protected:
    ~MonsterLink() = default;
};

// The entity as a monster, or null when its class is not a "BaseMonster"
// (or the monster class does not implement the link).
MonsterLink* AsMonsterLink(BaseEntity* entity);

}  // namespace vk2::ai
