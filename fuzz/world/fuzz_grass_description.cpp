// libFuzzer target: grass descriptions of any content (no model manager:
// every kind lacks its model) read into a grass system and drawn from.
#include <cstddef>
#include <cstdint>

#include "core/kernel/logger.h"
#include "world/grass/grass_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (vk2::CreateLogger(), true);
    (void)ready;
    if (size > 0xFFFFFFu)
        return 0;
    using namespace vk2::rend;
    GrassSystem* g = GrassSystem::Create();
    g->LoadDescriptionText("fuzz.txt", reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
    g->UpdateFadeParams();
    GrassSystem::Destroy();
    return 0;
}
