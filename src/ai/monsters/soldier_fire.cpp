// Placeholder bodies, replaced by the aim and fire code.
#include "ai/monsters/soldier.h"

#include "actors/weapons/weapon_base.h"
#include "entity/entity_helpers.h"

namespace vk2::ai {

WeaponBase* Soldier::GetWeapon() const { return WeaponBase::Cast(GetEntityByHandle(m_rangedWeapon)); }
void Soldier::UpdateAim() {}
void Soldier::StartFiring() {}
void Soldier::StopFiring() {}
void Soldier::RunningFire() {}
void Soldier::TurnToEnemy() {}
bool Soldier::IsClipEmpty() const { return false; }
bool Soldier::IsAmmoLow() const { return false; }
void Soldier::RefillClip() {}
void Soldier::DropWeapon(const DamageInfo& info) { (void)info; }
float Soldier::GetShotAccuracy(int shots) { (void)shots; return m_minAccuracy; }
void Soldier::UpdateAttackFlags() { BaseMonster::UpdateAttackFlags(); }
int Soldier::StateRangeAttack(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}
int Soldier::StateStandAimFire(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}
int Soldier::StateHideAndReload(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}
int Soldier::StateReload(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}

}  // namespace vk2::ai
