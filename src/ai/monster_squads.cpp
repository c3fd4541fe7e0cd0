// BaseMonster's side of squads: joining and leaving, the attack slots
// against the current enemy, and the squad queries.
#include "ai/base_monster.h"
#include "ai/squad_link.h"

namespace vk2::ai {

SquadLink* CastToSquad(BaseEntity* entity) { return entity ? dynamic_cast<SquadLink*>(entity) : nullptr; }

SquadLink* BaseMonster::GetSquad() const { return nullptr; }
BaseEntity* BaseMonster::GetSquadEntity() const { return nullptr; }
bool BaseMonster::OccupySquadSlot(int slot) {
    (void)slot;
    return true;
}
bool BaseMonster::OccupySquadSlotRange(int first, int last) {
    (void)first;
    (void)last;
    return true;
}
void BaseMonster::VacateSquadSlot() { m_squadSlot = -1; }
bool BaseMonster::IsSquadSlotTaken(int slot) {
    (void)slot;
    return false;
}
bool BaseMonster::IsNearestSquadMember(const Vec3& point, bool defaultAnswer) {
    (void)point;
    return defaultAnswer;
}
int BaseMonster::GetActiveSquadMemberCount() { return 1; }
bool BaseMonster::JoinSquad() { return false; }
void BaseMonster::LeaveSquad(bool death) { (void)death; }

}  // namespace vk2::ai
