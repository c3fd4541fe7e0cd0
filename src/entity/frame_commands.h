#pragma once
// The frame commands an animated entity handles itself (the numbers index
// the frame-command name table), and the seams to the subsystems that serve
// some of them: free-standing particle effects and the chess battle's
// quick-time attack. A seam left unset does nothing.
#include <cstdint>

#include "core/math/matrix44.h"

namespace vk2::ai {

class AnimatedEntity;

namespace FrameCommandKind {
constexpr uint32_t kEvent = 0;
constexpr uint32_t kSound = 1;
constexpr uint32_t kEffect = 2;
constexpr uint32_t kEffectRotFree = 3;
constexpr uint32_t kEffectRotRoot = 4;
constexpr uint32_t kViolenceEffect = 5;
constexpr uint32_t kLoopEffect = 6;
constexpr uint32_t kStopEffect = 7;
constexpr uint32_t kChildSound = 8;
constexpr uint32_t kChildEffect = 9;
constexpr uint32_t kSetSkin = 10;
constexpr uint32_t kLegIkDisable = 20;
constexpr uint32_t kPlayGesture = 41;
constexpr uint32_t kScriptRun = 42;
constexpr uint32_t kQteAttack = 43;
}  // namespace FrameCommandKind

// Flags of the sound a frame command plays.
constexpr int32_t kFrameCommandSoundFlags = 3;
// Scale of the free-standing effects frame commands spawn.
constexpr float kFrameCommandEffectScale = 100.0f;

struct FrameCommandHooks {
    // Spawns a free-standing effect at the matrix (the particle system).
    void (*spawnEffect)(const Matrix44& placement, const char* effectName, float scale) = nullptr;
    // The quick-time attack of a battle piece (the chess battle).
    void (*qteAttack)(AnimatedEntity* entity) = nullptr;
};

void SetFrameCommandHooks(const FrameCommandHooks& hooks);
const FrameCommandHooks& GetFrameCommandHooks();

}  // namespace vk2::ai
