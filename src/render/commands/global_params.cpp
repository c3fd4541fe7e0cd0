/*
 * Holds the dirty mask, with every group set at start, and the far plane.
 */
#include "render/commands/global_params.h"

namespace vk2::rend {

namespace {
uint32_t g_dirtyBits = kAllGlobalParamsDirty;
float g_farPlane = 100.0f;
}  // namespace

uint32_t& GlobalParamDirtyBits() { return g_dirtyBits; }
float& GlobalFarPlane() { return g_farPlane; }

}  // namespace vk2::rend
