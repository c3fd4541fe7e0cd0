// libFuzzer target: portal chunks of any content must be appended or refused
// cleanly; the portal array is emptied after each input.
#include <cstddef>
#include <cstdint>

#include "core/kernel/logger.h"
#include "world/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (vk2::CreateLogger(), true);
    (void)ready;
    if (size > 0xFFFFFFFFu)
        return 0;
    using namespace vk2::rend;
    Scene::LoadPortals(data, static_cast<uint32_t>(size), "fuzz.mdl");
    // No zone is loaded: linking drops every portal.
    Scene::LinkPortals();
    Scene::Unload();
    return 0;
}
