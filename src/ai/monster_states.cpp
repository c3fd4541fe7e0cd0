// BaseMonster's default state handlers: each waits, and the state
// selections queue STATE_IDLE. The monster kinds' handlers replace them.
#include "ai/base_monster.h"

namespace vk2::ai {

int BaseMonster::StateIdle(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateCombat(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateApproaching(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateInvestigate(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateRotateToBestSound(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateRotateToEnemy(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateSeek(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateFlee(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateAttack(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StatePain(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateDissolve(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateRoam(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateEvade(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateScriptRunTo(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateThreat(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateCastedAway(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateCombatWait(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateScriptPatrol(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateCoverFromDamage(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateCoverFromBestSound(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateWaitInCover(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StatePlayActivity(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateSwarmIsolateStart(int& stage) {
    (void)stage;
    return StageResult::kWait;
}
int BaseMonster::StateConvulsion(int& stage) {
    (void)stage;
    return StageResult::kWait;
}

void BaseMonster::SelectIdleState() { SetState(MonsterState::kIdle, false); }
void BaseMonster::SelectCombatState() { SetState(MonsterState::kIdle, false); }

}  // namespace vk2::ai
