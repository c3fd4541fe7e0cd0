#pragma once
// The decals' way to the screen: the draws the decal system hands over in
// a frame are copied into one dynamic geometry and queued into the render
// queue's decal pass with a material of the "Decals" pattern per
// description (its texture and blend) and an instance per draw (the
// receiver's lights). Main thread only; needs the render device.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "world/decals/decals_system.h"

namespace vk2::rend {

struct Geometry;
struct Material;
struct MaterialInstance;

class DecalRenderer final : public DecalDrawSink {
public:
    static constexpr uint32_t kVertexCapacity = 16384;
    static constexpr uint32_t kMaxDraws = 2048;

    DecalRenderer() = default;
    ~DecalRenderer() override;
    DecalRenderer(const DecalRenderer&) = delete;
    DecalRenderer& operator=(const DecalRenderer&) = delete;

    // Makes the geometry on first use; false (one ERROR) without the
    // "Decals" pattern, false silently without a device.
    bool Ready();
    // Starts a frame of the system's draws at that game time.
    void Begin(const DecalsSystem* system, float gameTime);
    void DrawDecals(const DecalDrawRecord& record) override;
    // Uploads the frame's vertices and queues its draws.
    void End();
    // Drops the materials, instances and geometry.
    void Release();

    uint32_t QueuedDraws() const { return m_queued; }
    uint32_t QueuedVertices() const { return m_vertexCount; }

private:
    struct Draw {
        uint32_t first, count;
        MaterialInstance* instance;
        uint32_t key, keyMask, windowSet, order;
    };
    struct MaterialEntry {
        Material* material = nullptr;
        std::vector<MaterialInstance*> instances;
        uint32_t used = 0;
    };
    MaterialEntry* EntryFor(const DecalDescription* description);

    const DecalsSystem* m_system = nullptr;
    float m_gameTime = 0.0f;
    Geometry* m_geometry = nullptr;
    bool m_patternMissing = false;
    std::vector<DecalVertex> m_vertices;
    uint32_t m_vertexCount = 0;
    std::vector<Draw> m_draws;
    uint32_t m_queued = 0;
    std::unordered_map<const DecalDescription*, MaterialEntry> m_materials;
};

// The blend's value of the Type pin (0 alpha, 4 modulate, 5 twice, 6 add).
uint32_t DecalBlendPin(uint32_t blend);

}  // namespace vk2::rend
