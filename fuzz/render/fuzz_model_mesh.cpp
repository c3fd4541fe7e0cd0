// libFuzzer target: mesh file images of any content must load or be refused
// cleanly. Geometry is built by a buffers manager without a device, so the
// whole reader runs; the model is destroyed after each input.
#include <cstddef>
#include <cstdint>

#include "core/kernel/logger.h"
#include "render/geometry/buffers_manager.h"
#include "render/model/render_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (vk2::CreateLogger(), vk2::rend::SetBuffersManager(new vk2::rend::BuffersManager()), true);
    (void)ready;
    if (size > 0xFFFFFFFFu)
        return 0;
    vk2::rend::RenderModel model;
    model.Init(false);
    model.LoadMeshImage("fuzz.mdl", data, static_cast<uint32_t>(size));
    model.Destroy();
    return 0;
}
