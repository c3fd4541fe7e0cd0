#pragma once
// A level entity without a model that groups monsters: its members share
// what they perceive, split attack slots around each enemy and report their
// deaths to the level logic. Monsters join it by its name ("squad_name");
// other code adds members directly.
#include <cstdint>

#include "ai/squad_link.h"
#include "entity/action_events.h"
#include "entity/base_entity.h"

namespace vk2::ai {

class Squad : public BaseEntity, public SquadLink {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    // The entity as a squad, null for another class.
    static Squad* Cast(BaseEntity* entity);

    struct SlotMask {
        EntityHandle enemy = kNoEntity;
        uint32_t mask = 0;
    };

    Squad();
    ~Squad() override;

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    // CheckHostility every 3 seconds while it thinks.
    void Think() override;
    void DrawDebug() override;
    // When enabled: a line from every monster naming the squad to it.
    void DrawDebugInfo(bool enabled, uint32_t word0, uint32_t word1, float alpha) override;
    void SaveRuntime(SaveGame& save) override;
    // A member or enemy count above 16 refuses the image (logged).
    void LoadRuntime(SaveGame& save) override;

    // --- SquadLink.
    bool AddMember(BaseMonster* monster) override;
    void RemoveMember(BaseMonster* monster, bool death) override;
    void ShareTarget(BaseMonster* from, BaseEntity* target, const Vec3& position) override;
    bool TakeSlot(EntityHandle enemy, int first, int last, int32_t& slot) override { return OccupySlotRange(last, first, enemy, slot); }
    void ReleaseSlot(EntityHandle enemy, int slot) override;
    bool IsSlotRangeTaken(EntityHandle enemy, int first, int last) override { return AreSlotsTaken(enemy, first, last); }
    uint32_t GetEnemySlotMask(EntityHandle enemy) override;
    int CountActiveMembers() override;
    BaseMonster* GetNearestMember(const Vec3& point) override { return NearestMember(point); }

    // --- The slot tables.
    // The enemy's entry (-1: the no-enemy entry), else the first used entry
    // whose mask is empty taken over, else a new one; null when full.
    SlotMask* FindOrAddSlotMask(EntityHandle enemy);
    // The enemy's entry without adding one; null when none.
    SlotMask* FindSlotMask(EntityHandle enemy);
    // The lowest free slot of [first, last] for the slot variable (a slot
    // already inside the range is kept).
    bool OccupySlotRange(int last, int first, EntityHandle enemy, int32_t& slot);
    // False without an entry for the enemy; true for last < first; else
    // whether every slot of the range is taken.
    bool AreSlotsTaken(EntityHandle enemy, int first, int last);

    // --- Member queries (none, or 0, while npc_think is 0).
    BaseMonster* NearestMember(const Vec3& point);
    // The first member within 5 units horizontally.
    BaseMonster* FindMemberNear(const Vec3& point);
    void CheckHostility();
    bool IsMember(const BaseMonster* monster) const;

    void ActionActivateAllMembers(const ActionArgs& args);
    void ActionDeactivateAllMembers(const ActionArgs& args);

    uint32_t MemberCount() const { return m_memberCount; }
    EntityHandle MemberHandle(uint32_t i) const { return m_members[i]; }
    uint32_t SlotMaskCount() const { return m_slotMaskCount; }
    const SlotMask& SlotMaskAt(uint32_t i) const { return m_slotMasks[i]; }
    const SlotMask& NoEnemySlotMask() const { return m_noEnemyMask; }

    ActionList m_memberDie;
    ActionList m_lastMemberDie;

private:
    // The member as a live monster, null when gone.
    BaseMonster* MemberAt(uint32_t i) const;
    void Empty();

    uint32_t m_memberCount = 0;
    EntityHandle m_members[kMaxMembers];
    uint32_t m_slotMaskCount = 0;
    SlotMask m_slotMasks[kMaxEnemies];
    SlotMask m_noEnemyMask;
};

}  // namespace vk2::ai
