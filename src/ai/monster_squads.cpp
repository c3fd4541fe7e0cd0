// BaseMonster's side of squads: joining and leaving, the attack slots
// against the current enemy, and the squad queries. A monster without a
// squad answers as one that may always attack.
#include "ai/base_monster.h"

#include "ai/squad_link.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/entity_container.h"

namespace vk2::ai {

// A null entity and one of another class both come back as null, so callers have one test to make.
SquadLink* CastToSquad(BaseEntity* entity) { return entity ? dynamic_cast<SquadLink*>(entity) : nullptr; }

BaseEntity* BaseMonster::GetSquadEntity() const {
    EntityContainer* container = GetEntityContainer();
    return container && m_squad != kNoEntity ? container->GetEntity(m_squad) : nullptr;
}

SquadLink* BaseMonster::GetSquad() const { return CastToSquad(GetSquadEntity()); }

bool BaseMonster::OccupySquadSlot(int slot) { return OccupySquadSlotRange(slot, slot); }

// A monster without a squad gets true and m_squadSlot stays as it was, since there is no slot to
// hold.
bool BaseMonster::OccupySquadSlotRange(int first, int last) {
    SquadLink* squad = GetSquad();
    if (!squad) return true;
    // Slots are bits of a 32-bit mask.
    if (first < 0) first = 0;
    // The range is cut to bits 0 to 31, so 28 to 40 is tried as 28 to 31.
    if (last > 31) last = 31;
    return squad->TakeSlot(m_enemy, first, last, m_squadSlot);
}

void BaseMonster::VacateSquadSlot() {
    // Slots are kept per enemy, so the release passes m_enemy along with the slot. -1 means no
    // slot is held, which makes a second call harmless.
    if (m_squadSlot != -1)
        if (SquadLink* squad = GetSquad()) squad->ReleaseSlot(m_enemy, m_squadSlot);
    m_squadSlot = -1;
}

bool BaseMonster::IsSquadSlotTaken(int slot) {
    SquadLink* squad = GetSquad();
    // The bounds also guard the shift below, which is undefined for 32 or more.
    if (!squad || slot < 0 || slot > 31) return false;
    return (squad->GetEnemySlotMask(m_enemy) & (1u << slot)) != 0;
}

bool BaseMonster::IsNearestSquadMember(const Vec3& point, bool defaultAnswer) {
    SquadLink* squad = GetSquad();
    if (!squad) return defaultAnswer;
    return squad->GetNearestMember(point) == this;
}

int BaseMonster::GetActiveSquadMemberCount() {
    if (SquadLink* squad = GetSquad()) return squad->CountActiveMembers();
    if (IsDeactivated()) return 0;
    return cvars::npc_think.GetBool() ? 1 : 0;
}

bool BaseMonster::JoinSquad() {
    EntityContainer* container = GetEntityContainer();
    BaseEntity* entity = container ? container->GetEntityByName(m_squadName.CStr()) : nullptr;
    SquadLink* squad = CastToSquad(entity);
    if (!squad) {
        VK2_ERROR("'%s': Unknown squad name '%s'", GetName(), m_squadName.CStr());
        return false;
    }
    // A monster already in this squad succeeds without being added twice.
    if (entity->GetHandle() == m_squad) return true;
    return squad->AddMember(this);
}

void BaseMonster::LeaveSquad(bool death) {
    // The slot goes first, because releasing it finds the squad through m_squad, which is cleared
    // below.
    VacateSquadSlot();
    if (SquadLink* squad = GetSquad()) squad->RemoveMember(this, death);
    m_squad = kNoEntity;
}

}  // namespace vk2::ai
