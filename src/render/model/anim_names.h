#pragma once
// The fixed name tables of animation: activities, pose parameters and frame
// commands. Ids are table positions; names compare exactly, case included.
namespace vk2::rend {

constexpr int kActivityCount = 353;       // also "no activity"
constexpr int kActivityTransition = 3;
constexpr int kPoseParameterCount = 24;   // also "no pose parameter"
constexpr int kPoseMoveYaw = 0;
constexpr int kFrameCommandCount = 44;

// The id of a name, or the table's count for an unknown name.
int GetActivityId(const char* name);
int GetPoseParameterId(const char* name);
int GetFrameCommandId(const char* name);
// "" for an id outside the table.
const char* GetActivityName(int id);
const char* GetPoseParameterName(int id);
const char* GetFrameCommandName(int id);

}  // namespace vk2::rend
