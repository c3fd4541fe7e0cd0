#pragma once
// The 16 tracked render states: engine-level states with 8-level push and
// pop stacks, mapped onto device render states through the device's
// render-state cache; and the view and projection matrix stacks from which
// the global shader parameters are computed.
#include <cstdint>

#include "core/math/matrix44.h"

namespace vk2::rend {

struct Technique;

enum TrackedSlot : int {
    kSlotBlend = 0,
    kSlotBlendAlpha = 1,
    kSlotZbState = 2,
    kSlotCull = 3,
    kSlotZFunc = 4,
    kSlotFillMode = 5,
    kSlotZBias = 6,
    kSlotZBiasSlopeScale = 7,
    kSlotPointSize = 8,
    kSlotColorWrite = 9,
    kSlotMsaa = 10,
    kSlotStencilEnable = 11,
    kSlotStencilMask = 12,
    kSlotStencilRef = 13,
    kSlotStencilWriteMask = 14,
    kSlotStencilFunc = 15,
};
constexpr int kTrackedSlots = 16;
constexpr int kStateStackLevels = 8;

struct TrackedStates {
    int32_t stack[kTrackedSlots][kStateStackLevels] = {};
    uint8_t depth[kTrackedSlots] = {};
    // The value each slot had before the applied technique overrode it.
    int32_t current[kTrackedSlots] = {};
    // Slots currently set by the applied technique.
    uint32_t overrideMask = 0;
    const Technique* applied = nullptr;
};

TrackedStates& GetTrackedStates();
// The value a slot takes at ResetTrackedRenderStates.
int32_t TrackedResetValue(int slot);
// Value at the top of a slot's stack.
int32_t TrackedTop(int slot);
void WriteTrackedTop(int slot, int32_t value);

// Sets the device states of the slot through the render-state cache; the
// stacks are not touched, except that ZbState writes the top of zFunc.
void ApplyTrackedRenderState(int slot, int32_t value);
// A push past level 7 replaces the top and a pop below level 0 stays at
// level 0; both are logged.
void PushRenderState(int slot, int32_t value);
void PopRenderState(int slot);
// Applies the value and writes it into the top of the stack.
void SetTrackedRenderState(int slot, int32_t value);
// Every depth 0, level 0 := the reset value, applied to the device.
void ResetTrackedRenderStates();
// Applies the slots a technique sets (writing them into the stack tops),
// restores the slots the previous technique had overridden and this one
// leaves alone, and records this technique's slots as overridden.
void ApplyTechniqueStates(const Technique* tech);

struct MatrixStack {
    Matrix44 levels[kStateStackLevels];
    uint8_t depth = 0;
    Matrix44& Top() { return levels[depth]; }
};
MatrixStack& ViewStack();
MatrixStack& ProjStack();
// Both depths 0 and level 0 the identity.
void ResetMatrixStacks();
// Depth + 1 (a push at level 7 replaces level 7), copy to the top, mark the
// parameters that depend on it dirty.
void PushViewMatrix(const Matrix44& m);
void PushProjMatrix(const Matrix44& m);
void PopViewMatrix();
void PopProjMatrix();

}  // namespace vk2::rend
