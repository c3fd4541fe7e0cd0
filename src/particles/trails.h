#pragma once
// Particle trails: a ribbon of up to eight points behind each of the first
// 300 particles of a system instance, with the particle's colour and width.
// The definition (ParticleTrails) belongs to a system; the points of one
// instance are its TrailRecord, taken from the storage. Entry i follows the
// i-th live particle counting through the blocks in order; the entries stay
// a prefix of the particles.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/vec3.h"
#include "particles/visualizer.h"

namespace vk2 {
class Lexan;
}
namespace vk2::ai {
class SaveGame;
}

namespace vk2::rend {

struct DeadList;
struct Material;
struct MaterialInstance;
struct ParticleBlockList;

constexpr uint32_t kMaxTrails = 300;
constexpr uint32_t kTrailsPerBatch = 24;

struct TrailEntry {
    float points[8][3];
    uint8_t head;
    uint8_t used;
    uint16_t width;
    float fraction;
    uint32_t color;
};
static_assert(sizeof(TrailEntry) == 108);

struct TrailRecord {
    const ParticleBlockList* list = nullptr;
    uint32_t count = 0;
    TrailEntry entries[kMaxTrails];
    TrailRecord* next = nullptr;
};

class ParticleTrails {
public:
    ParticleTrails() = default;
    ~ParticleTrails() { Release(); }
    ParticleTrails(const ParticleTrails&) = delete;
    ParticleTrails& operator=(const ParticleTrails&) = delete;

    bool Parse(Lexan& lexer);
    void Release();

    // Takes a record for the list and puts it at the head of the records.
    TrailRecord* AttachRecord(const ParticleBlockList& list);
    // Gives the list's record back to the storage.
    void DetachRecord(const ParticleBlockList& list);
    TrailRecord* FindRecord(const ParticleBlockList& list) const;
    // The list's entries in the save image: T, then T entries as they lie
    // in memory. LoadRecord answers false when T is above 300 or the
    // list's total, an entry's points in use lie outside 1 .. 8, or the
    // list has no record to take them.
    void SaveRecord(const ParticleBlockList& list, ai::SaveGame& save) const;
    bool LoadRecord(const ParticleBlockList& list, ai::SaveGame& save);

    void Spawn(const ParticleBlockList& list, uint32_t n);
    void RemoveDead(const ParticleBlockList& list, const DeadList& dead, uint32_t baseIndex);
    void Update(const ParticleBlockList& list);
    void Transform(const Matrix44& m, const Matrix44& old, const ParticleBlockList& list, bool teleport);
    void Draw(const ParticleBlockList& list, const VisualizerDrawContext& context);
    void ResetBatches() { m_batchCounter = 0; }

    uint32_t moveType = 3;
    float segmentLength = 1.0f;
    float invSegmentLength = 1.0f;
    uint32_t BatchCounter() const { return m_batchCounter; }
    Material* GetMaterial() const { return m_material; }
    MaterialInstance* InstanceAt(uint32_t i) const { return i < m_instanceCount ? m_instances[i] : nullptr; }

private:
    TrailRecord* m_records = nullptr;
    Material* m_material = nullptr;
    uint32_t m_batchCounter = 0;
    uint32_t m_instanceCount = 0;
    MaterialInstance* m_instances[kMaxVisualizerBatches] = {};
};

// The storage's free list of trail records.
TrailRecord* AllocTrailRecord();
void FreeTrailRecord(TrailRecord* record);
void FreeTrailRecordPool();

}  // namespace vk2::rend
