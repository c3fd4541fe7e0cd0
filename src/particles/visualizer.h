#pragma once
// Visualizers turn the live particles of a system instance into draws: each
// particle is packed into two or three float4 constants of a scratch block,
// the block goes to a material instance as its InstanceData array, and one
// draw of the shared quad geometry (or a model's instanced geometry) is
// queued per view and world image that sees the effect. One visualizer
// belongs to a system definition and serves all its instances; its batch
// counter, reset every frame, picks a fresh material instance per batch.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/quat.h"
#include "core/math/vec3.h"
#include "core/text/fixed_string.h"

namespace vk2 {
class Lexan;
}

namespace vk2::rend {

struct Material;
struct MaterialInstance;
struct Geometry;
struct Particle;
struct ParticleBlockList;
struct RenderModel;

constexpr uint32_t kMaxVisualizerBatches = 128;
constexpr uint32_t kSpritesPerBatch = 108;
constexpr uint32_t kStreaksPerBatch = 72;
constexpr uint32_t kMaxModelCopies = 108;
constexpr uint32_t kInstanceDataParam = 17;
// Position, normal, texture coordinate and the particle's first register:
// the vertices of a model's instanced copies.
constexpr uint32_t kVertexTypeXNTI = 15;

enum class VisualizerKind : uint8_t {
    kSprites = 0,
    kStreaks = 1,
    kSpritesRotation = 2,
    kSpritesSizable = 3,
    kSpritesRotationSizable = 4,
    kModels = 5,
    kAnimSprites = 6,
    kAnimSpritesRotation = 7,
    kAnimSpritesSizable = 8,
    kAnimSpritesRotationSizable = 9,
    kSpritesVelRotated = 10,
    kAnimSpritesVelRotated = 11,
};

// The shader kind of a type name; false for a name no kind has.
bool FindVisualizerKind(const char* name, VisualizerKind& kind);
uint32_t VisualizerRegisters(VisualizerKind kind);
bool IsAnimatedKind(VisualizerKind kind);
// Packs one particle into its registers (out: 4 floats a register).
// effectRotation: the effect's rotation (models) at emission or now.
void PackParticle(VisualizerKind kind, const Particle& p, float* out, uint16_t frameMask, float tailSize,
                  const Quat& effectRotation);

// How many copies of a mesh of that many vertices and indices one
// instanced geometry holds (0 for an empty mesh).
uint32_t ModelInstanceCopies(uint32_t vertices, uint32_t indices);
// The model's instanced copies of its first mesh, built on first need and
// kept with the model (instancedCopies tells how many); null, logged,
// when none can be built, and null without a render device.
Geometry* GetModelInstancedGeometry(RenderModel* model);

// Where the batches go: the storage's sprite quads, the scene's views.
struct VisualizerDrawContext {
    uint32_t visibility = 0;  // bit 4 view + image
    uint8_t lightCount = 0;
    Vec3 position;
    const Quat* orientations = nullptr;  // one per record of every block, or null
    const Matrix44* transform = nullptr;
};

class ParticleVisualizer {
public:
    // A record of that kind name (moveType: the system's move type when
    // "type" is read); null for an unknown name.
    static ParticleVisualizer* Create(const char* name, uint32_t moveType);
    ~ParticleVisualizer();
    ParticleVisualizer(const ParticleVisualizer&) = delete;
    ParticleVisualizer& operator=(const ParticleVisualizer&) = delete;

    bool Parse(Lexan& lexer);
    bool UsesParticleOrientation() const { return m_kind == VisualizerKind::kModels && m_orientationStore; }
    void Draw(const ParticleBlockList& list, const VisualizerDrawContext& context);
    void ResetBatches() { m_batchCounter = 0; }

    VisualizerKind Kind() const { return m_kind; }
    Material* GetMaterial() const { return m_material; }
    uint32_t BatchCounter() const { return m_batchCounter; }
    uint32_t InstanceCount() const { return m_instanceCount; }
    MaterialInstance* InstanceAt(uint32_t i) const { return i < m_instanceCount ? m_instances[i] : nullptr; }
    uint8_t FrameCount() const { return m_frameCount; }
    uint16_t FrameMask() const { return m_frameMask; }
    uint32_t PerBatch() const { return m_perBatch; }
    // The material of a pattern (its own default when the pattern is
    // unknown), with one reference.
    static Material* MaterialFromPattern(const char* name);

private:
    ParticleVisualizer(VisualizerKind kind, bool orientationStore);
    bool ParseKey(const char* token, Lexan& lexer);
    void SetShaderKind();
    void ReserveInstances(uint32_t n);
    float* BeginBatch();
    void SubmitBatch(uint32_t n, const VisualizerDrawContext& context);

    VisualizerKind m_kind;
    bool m_orientationStore;
    Material* m_material = nullptr;
    uint32_t m_instanceCount = 0;
    MaterialInstance* m_instances[kMaxVisualizerBatches] = {};
    uint32_t m_batchCounter = 0;
    uint8_t m_frameCount = 1;
    uint16_t m_frameMask = 0;
    float m_tailSize = 1.0f;
    RenderModel* m_model = nullptr;
    Geometry* m_modelGeometry = nullptr;
    uint32_t m_modelIndices = 0;
    uint32_t m_perBatch = kSpritesPerBatch;
    float* m_block = nullptr;
};

// The material a visualizer or trails block without "material" draws with.
extern const char* const kDefaultParticleMaterial;
extern const char* const kDefaultTrailMaterial;

}  // namespace vk2::rend
