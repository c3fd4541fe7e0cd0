#pragma once
// Keeps the OpenGL library and its driver loaded for the rest of the test
// process. Without it the driver is unloaded with the last GL system, and
// the blocks it keeps for the process then look lost to the leak checker
// (their owner's memory is gone); frames of an unloaded library cannot be
// named either, so no suppression could single them out.
#include <memory>

#include "platform/gpu/gpu_device.h"

namespace vk2::test {

inline void KeepGlLibraryLoaded() {
    // Reached from this static for the whole run, so it is no leak.
    static vk2::plat::GpuSystem* held = vk2::plat::CreateGlGpuSystem().release();
    (void)held;
}

}  // namespace vk2::test
