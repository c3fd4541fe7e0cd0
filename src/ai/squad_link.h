#pragma once
// What a monster asks of the squad it belongs to, without seeing the squad
// class: the squad entity implements it. A squad keeps at most 16 members
// and, per enemy (and one entry for no enemy, handle -1), a 32-bit mask of
// the attack slots its members hold against that enemy.
#include <cstdint>

#include "core/math/vec3.h"
#include "entity/entity_list.h"

namespace vk2::ai {

class BaseEntity;
class BaseMonster;

class SquadLink {
public:
    static constexpr int kMaxMembers = 16;
    static constexpr int kMaxEnemies = 16;

    // Joins the monster: it leaves its previous squad first (not as a
    // death); a 17th member is refused (logged, m_squad stays -1); else the
    // squad sets the monster's m_squad and the new member learns the first
    // member's targets. Joining again changes nothing. False when refused.
    virtual bool AddMember(BaseMonster* monster) = 0;
    // The monster leaves; as a death, the squad's member-death events fire
    // and the other members hear of it (OnSquadMemberDied).
    virtual void RemoveMember(BaseMonster* monster, bool death) = 0;
    // Every other member remembers the target (not seen, delayed, not
    // passed on).
    virtual void ShareTarget(BaseMonster* from, BaseEntity* target, const Vec3& position) = 0;
    // Takes the lowest free slot in [first, last] against the enemy for the
    // monster, which holds `slot` now (-1 none): true (and slot set) when the
    // held slot already lies in the range or a free one was taken; false
    // when no entry is left for the enemy, the range is empty or full.
    virtual bool TakeSlot(EntityHandle enemy, int first, int last, int32_t& slot) = 0;
    // Clears the slot's bit in the enemy's mask.
    virtual void ReleaseSlot(EntityHandle enemy, int slot) = 0;
    // Whether every slot in [first, last] is taken against the enemy (true
    // for last < first; false when the squad keeps no entry for it, which
    // is not created).
    virtual bool IsSlotRangeTaken(EntityHandle enemy, int first, int last) = 0;
    // The enemy's mask, 0 when the squad keeps no entry for it.
    virtual uint32_t GetEnemySlotMask(EntityHandle enemy) = 0;
    // Members that are alive and active.
    virtual int CountActiveMembers() = 0;
    // The member nearest to the point, null when none.
    virtual BaseMonster* GetNearestMember(const Vec3& point) = 0;

protected:
    ~SquadLink() = default;
};

// The entity as a squad, or null when it is none.
SquadLink* CastToSquad(BaseEntity* entity);

}  // namespace vk2::ai
