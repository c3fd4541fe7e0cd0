// BaseMonster movement: move orders, turning, the open-direction and ground
// probes, and the scripted orders (run to, patrol, face, play an activity).
#include "ai/base_monster.h"

#include "entity/save_game.h"

namespace vk2::ai {

void MoveOrder::Save(SaveGame& save) const {
    save.WriteInt(kind);
    save.WriteVec3(point);
    save.WriteInt(goalNode);
    save.WriteInt(activity);
    save.WriteFloat(distance1);
    save.WriteFloat(distance2);
    save.WriteInt(target);
}

void MoveOrder::Load(SaveGame& save) {
    save.ReadInt(kind);
    save.ReadVec3(point);
    save.ReadInt(goalNode);
    save.ReadInt(activity);
    save.ReadFloat(distance1);
    save.ReadFloat(distance2);
    save.ReadInt(target);
}

bool BaseMonster::StartMoveOrder(const MoveOrder& order, int flags) {
    (void)flags;
    m_goal = order;
    return true;
}
void BaseMonster::UpdateRoute() {}
void BaseMonster::NavigationStep() {}
void BaseMonster::RotateToYaw(float yaw) { (void)yaw; }
int BaseMonster::GetRotateActivity(float angle) { return angle >= 0.0f ? 13 : 12; }
bool BaseMonster::StartTurnToIdealYaw() { return false; }
float BaseMonster::FindOpenYaw(float yaw) { return yaw; }
void BaseMonster::AlignToGround() {}
Vec3 BaseMonster::GetNearestRememberedPosition() { return GetPos(); }
Vec3 BaseMonster::GetMoveDirection() { return GetDirection(); }
bool BaseMonster::ScriptRunTo(const char* targetName, BaseEntity* activator, BaseEntity* caller, bool force) {
    (void)targetName;
    (void)activator;
    (void)caller;
    (void)force;
    return false;
}
void BaseMonster::ScriptMoveToPoint(const Vec3& point) { (void)point; }
void BaseMonster::ScriptPatrol(const char* tagPointName) { (void)tagPointName; }
TagPoint* BaseMonster::GetNextPatrolPoint() { return nullptr; }
TagPoint* BaseMonster::GetPatrolTarget() const { return nullptr; }
void BaseMonster::ActionScriptRunTo(const ActionArgs& args) { (void)args; }
void BaseMonster::ActionForceScriptRunTo(const ActionArgs& args) { (void)args; }
void BaseMonster::ActionScriptRunScaryTo(const ActionArgs& args) { (void)args; }
void BaseMonster::ActionScriptRotateTo(const ActionArgs& args) { (void)args; }
void BaseMonster::ActionSetActivity(const ActionArgs& args) { (void)args; }
void BaseMonster::ActionSetActivityLooped(const ActionArgs& args) { (void)args; }
void BaseMonster::ActionScriptPatrol(const ActionArgs& args) { (void)args; }

}  // namespace vk2::ai
