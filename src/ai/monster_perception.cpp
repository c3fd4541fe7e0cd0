// BaseMonster perception: sight, hearing, the target memory's upkeep, the
// choice of the enemy and its measurement.
#include "ai/base_monster.h"

namespace vk2::ai {

void BaseMonster::UpdateSenses() {}
void BaseMonster::UpdateAttackFlags() {}
int BaseMonster::GetStimulusPriority(const Stimulus& stimulus) {
    (void)stimulus;
    return 0;
}
BaseEntity* BaseMonster::GetEnemy() const { return nullptr; }
void BaseMonster::SetCurrentEnemy(BaseEntity* enemy) { m_enemy = enemy ? enemy->GetHandle() : kNoEntity; }
bool BaseMonster::CanTarget(BaseEntity* target) {
    (void)target;
    return false;
}
bool BaseMonster::HasLineOfSight(BaseEntity* target) {
    (void)target;
    return false;
}
bool BaseMonster::HasLineOfSightTo(const Vec3& point) {
    (void)point;
    return false;
}
void BaseMonster::RememberTarget(BaseEntity* target, const Vec3& position, BaseEntity* source, bool delayed,
                                 bool tellSquad) {
    (void)target;
    (void)position;
    (void)source;
    (void)delayed;
    (void)tellSquad;
}
float BaseMonster::GetYawTo(const Vec3& point) {
    (void)point;
    return 0.0f;
}
void BaseMonster::UpdateSight() {}
void BaseMonster::UpdateHearing() {}
void BaseMonster::SelectEnemy() {}
void BaseMonster::MeasureEnemy() {}
BaseEntity* BaseMonster::ChooseBestTarget() { return nullptr; }
bool BaseMonster::IsAudible(const Stimulus& stimulus) {
    (void)stimulus;
    return false;
}
bool BaseMonster::TestSight(BaseEntity* target, float distanceScale) {
    (void)target;
    (void)distanceScale;
    return false;
}
void BaseMonster::ActionSetEnemy(const ActionArgs& args) { (void)args; }
void BaseMonster::ActionScriptAttack(const ActionArgs& args) { (void)args; }

}  // namespace vk2::ai
