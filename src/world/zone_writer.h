#pragma once
// Writes level zone files: a model file (the zone's geometry parts) whose
// chunk list goes on with the zone's quad-tree chunk (type 5) and the
// portal chunk (type 6), in the layout Scene::LoadZone reads. The data tool
// writes the bundled level's zone with it, the world tests their fixtures.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/plane.h"
#include "render/model/model_writer.h"
#include "world/scene_types.h"

namespace vk2::rend::zone_writer {

constexpr uint32_t kQuadTreeChunk = 5;
constexpr uint32_t kPortalsChunk = 6;

struct Inner {
    BoundingBox content, cell;
    std::vector<int32_t> refs;  // children: n >= 0 an inner node, -2 - k leaf k; -1 appended when fewer than 4
};

struct Leaf {
    BoundingBox box;              // content, cell and geometry box
    std::vector<uint32_t> parts;  // mesh indices of the zone's model
};

struct Zone {
    std::string name = "zone";
    uint32_t index = 0;
    std::vector<Inner> inner;
    std::vector<Leaf> leaves;
    std::vector<HullPlane> hull;  // none: an open zone
    uint32_t headerSize = 92;
    int32_t leafBlockDelta = 0;  // the leaf block's stored length off by this much (refused files)
};

struct Portal {
    uint32_t zone, other;
    std::vector<Vec3> points;
    uint8_t occluder = 0;
};

struct Chunk {
    uint32_t type;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> BuildQuadTreeChunk(const Zone& zone);
std::vector<uint8_t> BuildPortalChunk(const std::vector<Portal>& portals, uint32_t version = 4,
                                      int32_t headerDelta = 0);
// The model file of the meshes with the chunks after its own.
std::vector<uint8_t> BuildZoneModelFile(const writer::Model& model, const std::vector<Chunk>& chunks);

}  // namespace vk2::rend::zone_writer
