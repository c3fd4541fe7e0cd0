#pragma once
// Straight beams between two points: lasers drawn as six-sided tubes (a
// unit tube the laser shader stretches from start to end) and flat beams as
// camera-facing quads. Owners take a slot, write its points every frame and
// stamp it with the draw counter in each frame it should be seen; a frame
// beam is drawn once and then released. Beams are drawn in batches of 70,
// three float4 constants a beam in a scratch block: (start, width),
// (end, intensity), (red, green, blue, alpha) / 255.
#include <cstdint>

#include "core/math/vec3.h"

namespace vk2::rend {

struct Geometry;
struct Material;
struct MaterialInstance;

constexpr uint32_t kMaxBeams = 1024;
constexpr uint32_t kMaxFrameBeams = 128;
constexpr uint32_t kBeamsPerBatch = 70;
constexpr uint32_t kMaxBeamBatches = 16;
constexpr uint32_t kBeamKinds = 3;
constexpr uint32_t kTubeIndicesPerBeam = 216;
constexpr uint32_t kVertexTypeXNI = 26;

enum BeamKind : uint32_t { kLaserBeam = 0, kFlatBeam = 1, kFlatBeamVariant = 2 };

struct BeamRecord {
    uint32_t kind = kLaserBeam;
    Vec3 start, end;
    float width = 0.0f;
    float intensity = 1.0f;
    uint32_t color = 0;      // 0xAARRGGBB
    uint32_t drawStamp = 0;  // drawn when it equals the draw counter
    uint16_t sceneItem = 0;
};

class BeamSystem {
public:
    // The one beam system (materials and the tube geometry when a render
    // device runs); Destroy releases the frame beams and everything made.
    static BeamSystem* Create();
    static void Destroy();

    // A laser slot (kind 0, a scene item of its own), or -1 when all slots
    // are taken.
    int AddLaserBeam();
    // A flat slot (kind 2 with the variant, else 1); scene item kind 0 a
    // new item, another kind that reserved item.
    int AddBeam(bool variant, uint8_t sceneItemKind);
    // Gives an owned slot back; a slot not owned is left alone.
    void RemoveBeam(int slot);
    // The points and width of an owned slot, its scene box grown by the
    // width; any other slot is left alone.
    void SetBeam(const Vec3& start, const Vec3& end, float width, int slot);
    // A flat beam drawn in the coming draw only; -1 (nothing made) when
    // beams are off, 128 frame beams exist or no slot is free.
    int AddFrameBeam(const Vec3& end, const Vec3& start, float width, uint32_t colour);
    // Queues the stamped, visible beams; releases the frame beams.
    void Draw();

    // The record of an owned or frame slot (null otherwise); owners write
    // its intensity, colour and draw stamp.
    BeamRecord* Beam(int slot);
    uint32_t DrawCounter() const { return m_drawCounter; }
    uint32_t FrameBeamCount() const { return m_frameCount; }
    const Geometry* TubeGeometry() const { return m_tube; }
    uint32_t InstanceCount(uint32_t kind) const { return kind < kBeamKinds ? m_instanceCount[kind] : 0; }
    MaterialInstance* InstanceAt(uint32_t kind, uint32_t i) const {
        return kind < kBeamKinds && i < m_instanceCount[kind] ? m_instances[kind][i] : nullptr;
    }
    const Material* MaterialOf(uint32_t kind) const { return kind < kBeamKinds ? m_materials[kind] : nullptr; }

private:
    BeamSystem();
    ~BeamSystem();
    BeamSystem(const BeamSystem&) = delete;
    BeamSystem& operator=(const BeamSystem&) = delete;
    int AllocSlot();
    void FreeSlot(int slot);

    enum SlotState : uint8_t { kFree = 0, kOwned = 1, kFrame = 2 };

    Material* m_materials[kBeamKinds] = {};
    uint32_t m_instanceCount[kBeamKinds] = {};
    MaterialInstance* m_instances[kBeamKinds][kMaxBeamBatches] = {};
    Geometry* m_tube = nullptr;
    uint32_t m_drawCounter = 1;
    uint32_t m_slotsUsed = 0;
    BeamRecord m_beams[kMaxBeams];
    uint8_t m_state[kMaxBeams] = {};
    uint32_t m_freeCount = 0;
    uint16_t m_free[kMaxBeams] = {};
    uint32_t m_frameCount = 0;
    uint16_t m_frame[kMaxFrameBeams] = {};
};

// The running beam system (null outside its life).
BeamSystem* GetBeamSystem();

}  // namespace vk2::rend
