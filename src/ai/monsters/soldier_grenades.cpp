// The soldier's grenades: the throw decision, the toss planning, the throw
// states and the scripted throw.
#include "ai/monsters/soldier.h"

#include "entity/entity_helpers.h"

namespace vk2::ai {

namespace {
int BackToCombat(Soldier& s) {
    s.VacateSquadSlot();
    s.m_bestSoundLocked = false;
    s.m_stateThread.ClearStates();
    return s.m_stateThread.QueueState(MonsterState::kCombat, 0.0f);
}
}  // namespace

bool Soldier::CheckGrenadeThrow(bool useMemory) {
    (void)useMemory;
    return false;
}
bool Soldier::PlanGrenadeToss(const Vec3& target) {
    (void)target;
    return false;
}
bool Soldier::PlanDirectToss(const Vec3& eye, const Vec3& target) {
    (void)eye;
    (void)target;
    return false;
}
bool Soldier::PlanHighToss(const Vec3& eye, const Vec3& target) {
    (void)eye;
    (void)target;
    return false;
}
bool Soldier::IsTossPathClear(const Vec3& apex, const Vec3& eye, const Vec3& target) {
    (void)apex;
    (void)eye;
    (void)target;
    return false;
}
void Soldier::ReleaseGrenade() {}
void Soldier::ActionForceGrenade(const ActionArgs& args) { (void)args; }
BaseEntity* Soldier::GetForceGrenadeTarget() const {
    return m_forceGrenadeTarget == kNoEntity ? nullptr : GetEntityByHandle(m_forceGrenadeTarget);
}
int Soldier::StateThrowGrenade(int& stage) {
    (void)stage;
    return BackToCombat(*this);
}
int Soldier::StateForceGrenade(int& stage) {
    (void)stage;
    m_forceGrenadeTarget = kNoEntity;
    return BackToCombat(*this);
}

}  // namespace vk2::ai
