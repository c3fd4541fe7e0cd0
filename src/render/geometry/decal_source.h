#pragma once
// One receiver part that decals are projected onto: a mesh's triangle list
// (vertex types XNpTn, XNpApTn or XNpC) or a landscape sector. Plain data
// filled by the geometry's owner; the decal builders only read it.
#include <cstdint>

namespace vk2::rend {

struct Texture;

constexpr uint32_t kDecalSourceXNpTn = 6;
constexpr uint32_t kDecalSourceXNpApTn = 20;
constexpr uint32_t kDecalSourceXNpC = 21;

struct DecalSource {
    uint32_t vertexType = 0;
    const void* vertices = nullptr;           // stream-0 bytes of that layout
    const uint16_t* indices = nullptr;        // three per triangle
    const uint16_t* colourIndices = nullptr;  // three per triangle (vertex painting)
    const float* centres = nullptr;           // three floats per triangle
    float radius = 0.0f;                      // bound of every triangle's reach from its centre
    uint32_t triangleCount = 0;
    Texture* texture = nullptr;
    uint8_t materialByte = 0;
    uint8_t isLandscape = 0;
    const void* landscapeSector = nullptr;  // the sector view of a landscape source
};

}  // namespace vk2::rend
