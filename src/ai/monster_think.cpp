// BaseMonster's think loop: dormancy far from the camera, the perception
// tick, the AI update, the state switch, activation and the frame commands
// a monster handles.
#include "ai/base_monster.h"

namespace vk2::ai {

void BaseMonster::Think() { BaseCharacter::Think(); }
void BaseMonster::Update() {}
bool BaseMonster::SetState(int stateId, bool force) {
    (void)stateId;
    (void)force;
    return false;
}
void BaseMonster::SetActiveState(bool active) { (void)active; }
void BaseMonster::UpdateDormancy(bool near) { (void)near; }
int BaseMonster::GetCurrentStateId() const { return 0; }
void BaseMonster::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    BaseCharacter::HandleFrameCommand(command, offset);
}

}  // namespace vk2::ai
