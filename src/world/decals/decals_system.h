#pragma once
// The decal system: descriptions, the frame's placement ring, pending
// receiver requests (persistent decals that expire after 46 s), immediate
// persistent decals by handle, and frame decals rebuilt every frame. Draw
// builds what was asked, ages the blocks and hands its draws to a sink.
// Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/geometry/decal_source.h"
#include "world/decals/decal_builders.h"
#include "world/decals/decal_descriptions.h"
#include "world/scene_item.h"

namespace vk2::rend {

using DecalHandle = uint32_t;

constexpr uint32_t kDecalRingSize = 128;
constexpr uint32_t kMaxPendingDecals = 32;
constexpr uint32_t kMaxFrameDecals = 128;
constexpr uint32_t kDecalBlockVertices = 96;
constexpr uint32_t kDecalBlockSlots = 8;
constexpr uint32_t kDecalInitialBlocks = 16;
constexpr uint32_t kDecalScratchVertices = 4096;
constexpr uint32_t kMaxDecalBatches = 256;
constexpr uint32_t kMaxFrameDecalBatches = 31;
constexpr float kDecalLifetime = 46.0f;
constexpr float kDecalNoExpiry = 3.402823466e38f;

struct DecalReceiver {
    uint32_t visibleFrame = 0;
    uint32_t passBits = 0;
    LightIndexList lights;
    // Projectors lighting the receiver this frame (frame scratch arrays of
    // the scene's projector set): at most 3.
    uint32_t projCount = 0;
    uint32_t projSetId = 0;
    uint32_t projFrame = 0;
    Texture* const* projSamplers = nullptr;  // projCount textures
    const float* projMatrices = nullptr;     // projCount blocks of 16 floats
    const float* projColours = nullptr;      // projCount float4
};

struct DecalFloat4 {
    float x = 0, y = 0, z = 0, w = 0;
};

// Light constants of one block's lit draws (frame scratch memory).
struct DecalLightParams {
    const DecalFloat4* positions = nullptr;
    const DecalFloat4* colours = nullptr;
    const DecalFloat4* attenuation = nullptr;
    uint32_t sets = 0, maxLights = 0, half = 0;
};

// Projector constants of one block's projector-lit draws (frame scratch):
// per set 3 blocks of 16 floats, 3 float4 colours and 3 textures.
struct DecalProjectorParams {
    const float* matrices = nullptr;
    const float* colours = nullptr;
    Texture* const* samplers = nullptr;
    uint32_t sets = 0;
};

// One queued draw: a block range (blockId != 0) or a range of the frame
// geometry (blockId 0).
struct DecalDrawRecord {
    uint16_t blockId = 0;
    uint32_t batch = 0;
    const DecalVertex* vertices = nullptr;  // the block's or the frame's vertices
    uint32_t first = 0, count = 0;
    uint32_t key = 0, keyMask = 0;
    uint32_t setIndex = 0, passGroup = 0, pass = 0;
    DecalLightParams lights;
    DecalProjectorParams projectors;
};

class DecalDrawSink {
public:
    virtual ~DecalDrawSink() = default;
    virtual void DrawDecals(const DecalDrawRecord& record) = 0;
};

// What the draw reads from the scene: light records and frame scratch.
struct DecalSceneView {
    bool (*light)(uint32_t index, Vec3* position, float* inner, float* outer, uint32_t* colour,
                  float* intensity) = nullptr;
    void* (*allocScratch)(uint32_t size) = nullptr;
};

struct DecalStats {
    uint32_t slotsDrawn = 0, draws = 0;
    uint32_t maxFrameRequests = 0, maxPendingRequests = 0;
    float meanVertices = 0.0f;
    uint32_t persistentBuilt = 0;
};

class DecalsSystem {
public:
    DecalsSystem();
    ~DecalsSystem();
    DecalsSystem(const DecalsSystem&) = delete;
    DecalsSystem& operator=(const DecalsSystem&) = delete;

    DecalDescriptions& Descriptions() { return m_descriptions; }
    const DecalDescription* FindDescription(const char* name) const { return m_descriptions.Find(name); }
    uint32_t DescriptionCount() const { return m_descriptions.Count(); }

    DecalPlacement* NextPlacement();
    uint32_t AddReceiver(const LightIndexList& lights);
    DecalReceiver* Receiver(uint32_t id) { return id < m_receivers.size() ? &m_receivers[id] : nullptr; }
    uint32_t ReceiverCount() const { return uint32_t(m_receivers.size()); }
    // The projectors lighting a receiver in this frame (the static draw's
    // projector pass); setId is nonzero, the arrays stay valid this frame.
    void SetReceiverProjectors(uint32_t id, uint32_t count, Texture* const* textures, const float* blocks,
                               const float* colours, uint32_t setId);

    // Queues copy the placement.
    bool QueuePendingRequest(uint32_t receiverId, const DecalPlacement& placement, const DecalSource* sources,
                             uint32_t count);
    uint32_t QueueFrameDecalParts(const DecalSource* sources, const DecalPlacement& placement, uint32_t count);
    bool QueueFrameBoxDecal(const DecalPlacement& placement, const float box[6]);
    uint32_t PendingCount() const { return uint32_t(m_pending.size()); }
    uint32_t FrameRequestCount() const { return uint32_t(m_frame.size()); }

    DecalHandle BuildPersistentDecal(uint32_t receiverId, const DecalPlacement& placement, const DecalSource& source,
                                     bool immediate);
    DecalHandle BuildPersistentBoxDecal(uint32_t receiverId, const DecalPlacement& placement, const float box[6]);
    void RemoveDecal(DecalHandle handle);
    void RemoveAllDecals();

    void Draw(const DecalSceneView& scene, DecalDrawSink* sink);

    void SetGameTime(float t) { m_gameTime = t; }
    float GameTime() const { return m_gameTime; }
    uint32_t FrameCounter() const { return m_frameCounter; }
    uint32_t CountLiveDecals() const;
    uint32_t CountBlocks() const { return m_blockCount; }
    uint32_t BlocksInBatches() const;
    uint32_t BatchCount() const { return uint32_t(m_keys.size()); }
    // The description that opened a batch (its group's textures, blend and
    // material), or null.
    const DecalDescription* BatchDescription(uint32_t batch) const
    {
        return batch < m_keys.size() ? m_keys[batch].description : nullptr;
    }
    const DecalStats& Stats() const { return m_stats; }
    // Frame geometry of the last draw.
    const DecalVertex* FrameVertices() const { return m_frameVertices.data(); }
    uint32_t FrameVertexCount() const { return m_frameVertexCount; }
    uint32_t FrameBatchRuns() const { return m_frameRunCount; }

private:
    struct Slot {
        uint16_t first = 0, count = 0;
    };
    struct OwnerSet {
        uint32_t receiverId = 0;
        uint32_t mask = 0;
    };
    struct Block {
        std::array<DecalVertex, kDecalBlockVertices> vertices{};
        uint16_t id = 0;
        uint16_t count = 0;
        Slot slots[kDecalBlockSlots];
        float spawnTime[kDecalBlockSlots];
        std::vector<OwnerSet> owners;  // head first
        Block* next = nullptr;
    };
    struct BatchKey {
        const void* texMap;
        uint8_t materialByte;
        uint16_t group;
        uint8_t immediate;
        const DecalDescription* description;
    };
    struct Batch {
        Block* first = nullptr;
        Block* last = nullptr;
    };
    struct FrameRequest {
        DecalPlacement placement;
        const DecalSource* source;
        bool hasBox;
        float box[6];
    };
    struct PendingRequest {
        uint32_t receiverId;
        DecalPlacement placement;
        const DecalSource* sources;
        uint32_t count;
    };
    struct FrameEntry {
        uint32_t first = 0, count = 0;
    };

    int FindOrCreateBatch(const DecalDescription* description, const DecalSource* source, bool immediate);
    DecalHandle CommitDecal(const DecalPlacement& placement, uint32_t n, uint32_t receiverId,
                            const DecalSource* source, bool immediate);
    Block* AllocBlock();
    void FreeBlock(Block* block);
    void UnlinkBlock(Batch& batch, Block* prev, Block* block);
    void ProcessPendingRequests();
    void BuildFrameDecals();
    void DrawLit(const DecalSceneView& scene, DecalDrawSink* sink, uint32_t batch, Block* block);
    void DrawProjected(const DecalSceneView& scene, DecalDrawSink* sink, uint32_t batch, Block* block);
    void QueueRuns(DecalDrawSink* sink, uint32_t batch, const Block* block, uint32_t slots, uint32_t passBits,
                   DecalDrawRecord rec, bool countSlots);
    bool ViolenceRefused(const DecalPlacement& placement) const;
    void BatchOverflow();

    DecalDescriptions m_descriptions;
    std::vector<std::unique_ptr<Block>> m_allBlocks;
    std::vector<Block*> m_spare;
    uint32_t m_blockCount = 0;
    uint16_t m_nextBlockId = 1;
    std::vector<BatchKey> m_keys;
    std::vector<Batch> m_batches;
    std::vector<DecalReceiver> m_receivers;
    std::vector<DecalVertex> m_scratch;
    std::vector<PendingRequest> m_pending;
    std::vector<FrameRequest> m_frame;
    std::vector<FrameEntry> m_frameEntries;
    std::vector<DecalVertex> m_frameVertices;
    uint32_t m_frameVertexCount = 0;
    uint8_t m_frameRuns[kMaxFrameDecalBatches] = {};
    uint32_t m_frameRunCount = 0;
    DecalStats m_stats;
    uint32_t m_frameCounter = 1;
    uint32_t m_ringCounter = 0;
    std::array<DecalPlacement, kDecalRingSize> m_ring{};
    float m_gameTime = 0.0f;
    bool m_batchOverflowLogged = false;
};

// The system the running game uses (null while absent).
DecalsSystem* GetDecalsSystem();
// Creates it and loads "GameData\decals.dat" (textures loaded).
DecalsSystem* CreateDecalsSystem();
void DestroyDecalsSystem();

// Splits a slot mask into runs {length, first}; all 32 bits are one run.
uint32_t MaskToRuns(uint32_t mask, uint8_t runs[][2]);

// Paints a vertex mask: every vertex of triangles near the point gains
// (1 - min(1, d^2 / r^2)) * strength * 255 in the channel, at most 255.
void PaintSourceVertices(const DecalSource& source, const Vec3& point, uint32_t channel, float radius,
                         const uint8_t* src, uint8_t* dst, float strength);

}  // namespace vk2::rend
