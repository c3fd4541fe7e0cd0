#pragma once
// Writes "grass.dat" images: the level tool and the tests make their grass
// files through this one writer.
#include <cstdint>
#include <string>
#include <vector>

namespace vk2::rend::grass {

struct Instance {
    float x = 0, y = 0, z = 0;
    float size = 1, yaw = 0, windSlot = 0, shade = 1, zero = 0;
};

struct Area {
    std::string texture;
    float centerX = 0, value1 = 0, centerZ = 0, halfSizeX = 1, value4 = 0, halfSizeZ = 1, angle = 0;
};

struct GrassFile {
    int32_t signature = -65530;
    std::string description;
    std::vector<Area> areas;
    uint32_t kindCount = 0;  // K of the instance table
    // cells[row * kindCount + kind]: the instances of that area row and kind.
    std::vector<std::vector<Instance>> cells;
    // Rows of the table (the areas when 0).
    uint32_t rows = 0;
};

std::vector<uint8_t> BuildGrassFile(const GrassFile& f);

}  // namespace vk2::rend::grass
