#pragma once
// The frame-wide values the global shader parameters are computed from:
// their dirty bits (one per parameter group, set when a matrix stack top,
// the viewport or the frame changes) and the far-plane distance of the last
// camera applied. The parameters themselves are uploaded by the scene's
// global-parameter code, which reads and clears these bits.
#include <cstdint>

namespace vk2::rend {

constexpr uint32_t kGlobalParamGroups = 15;
constexpr uint32_t kAllGlobalParamsDirty = (1u << kGlobalParamGroups) - 1;

// Dirty bits of the global shader parameters (bit 4: ScreenSize).
uint32_t& GlobalParamDirtyBits();
inline void MarkGlobalParamsDirty(uint32_t bits) { GlobalParamDirtyBits() |= bits; }
// Far plane of the last applied camera; 100 before any.
float& GlobalFarPlane();

}  // namespace vk2::rend
