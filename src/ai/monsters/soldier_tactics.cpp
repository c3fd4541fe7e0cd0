// Placeholder bodies, replaced by the tactics code.
#include "ai/monsters/soldier.h"

namespace vk2::ai {

int Soldier::SelectCombatState() { return BaseMonster::SelectCombatState(); }
int Soldier::SelectHoldPositionCombatState() { return BaseMonster::SelectCombatState(); }
int Soldier::SelectMobileCombatState() { return BaseMonster::SelectCombatState(); }
bool Soldier::TakeCoverFromEnemy(bool acceptSpot) { (void)acceptSpot; return false; }
bool Soldier::TakeCoverFromOwnPosition() { return false; }
bool Soldier::MoveToFirePosition() { return false; }
bool Soldier::StartRetreat() { return false; }
bool Soldier::IsGoalHiddenFromEnemy() { return true; }
void Soldier::FaceEnemy(float weight) { (void)weight; }
bool Soldier::TryGrenadeFromMemory() { return false; }
int Soldier::StateIdle(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}
int Soldier::StatePatrol(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}
int Soldier::StateEvade(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}
int Soldier::StateMeleeAttack(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}
int Soldier::StateApproaching(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}
int Soldier::StateTakeCover(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}
int Soldier::StateTakeCoverShooting(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}
int Soldier::StateTakeCoverFromDamage(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}
int Soldier::StateTakeCoverFromBestSound(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}
int Soldier::StateWaitInCover(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}
int Soldier::StateEstablishLOS(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}
int Soldier::StatePressAttack(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}
int Soldier::StateReturnToIdle(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}
int Soldier::StateRoam(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}
int Soldier::StateRetreat(int& stage) {
    (void)stage;
    return BaseMonster::StateCombat(stage);
}

}  // namespace vk2::ai
