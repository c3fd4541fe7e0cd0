// libFuzzer target: quad-tree chunks of any content must load or be refused
// cleanly; a loaded tree is walked by the leaf collections and freed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/kernel/logger.h"
#include "world/scene.h"
#include "world/zone_queries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (vk2::CreateLogger(), true);
    (void)ready;
    if (size > 0xFFFFFFFFu)
        return 0;
    using namespace vk2::rend;
    SceneZone* zone = new SceneZone();
    uint16_t counter = 0;
    if (SceneZone::LoadQuadTree(*zone, data, static_cast<uint32_t>(size), "fuzz.mdl", &counter)) {
        SceneState& s = GetSceneState();
        std::vector<QuadTreeNode*> queue(zone->nodeCount + 1), out(zone->nodeCount + 1);
        s.traversalStack = queue.data();
        s.traversalCapacity = static_cast<uint32_t>(queue.size());
        QuadTreeNode* hint = nullptr;
        QuadTreeNode::CollectLeavesByCellBox(zone->root, zone->box, out.data(), &hint);
        QuadTreeNode::CollectLeavesBySphere(zone->root, zone->box.min, 10.0f, out.data(), &hint);
        s.traversalStack = nullptr;
        s.traversalCapacity = 0;
    }
    Scene::DestroyZone(zone);
    return 0;
}
