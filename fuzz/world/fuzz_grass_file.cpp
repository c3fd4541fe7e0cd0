// libFuzzer target: "grass.dat" images of any content must be taken or
// refused cleanly by a grass system over two leaves (no file server: the
// description named inside is not found).
#include <cstddef>
#include <cstdint>

#include "core/kernel/logger.h"
#include "world/grass/grass_system.h"
#include "world/scene_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (vk2::CreateLogger(), true);
    (void)ready;
    if (size > 0xFFFFFFFFu)
        return 0;
    using namespace vk2::rend;
    QuadTreeNode leaves[2];
    leaves[0].cellBox = {{-10, -10, -10}, {0, 10, 10}};
    leaves[1].cellBox = {{0, -10, -10}, {10, 10, 10}};
    QuadTreeNode* list[2] = {&leaves[0], &leaves[1]};
    GrassSystem* g = GrassSystem::Create();
    g->LoadImage("fuzz/grass.dat", data, static_cast<uint32_t>(size), list, 2);
    g->GetTotalInstanceCount();
    GrassSystem::Destroy();
    return 0;
}
