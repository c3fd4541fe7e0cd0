#pragma once
// A render entity: one drawable instance of a render model. It holds a
// reference on the model, the chosen skin, one material instance per mesh
// with the instance parameters bound to its own storage (bone palette,
// position, irradiance, transparency, user floats, lights), pin overrides,
// the lights the scene assigned and pending decal hits; once per frame Draw
// queues its meshes into every view that sees it.
#include <cstdint>
#include <vector>

#include "core/math/matrix44.h"

namespace vk2::rend {

class RenderModel;
struct MaterialInstance;
struct LightBlock;

struct DecalHit {
    float point[3];
    float radius;
    float strength;
    int32_t bone;
    int32_t kind;
};

struct Geometry;

// An entity's marks: 4 bytes a vertex of its model's decal surface (dent,
// scratch, blood, spare), and the copies of the model's meshes that draw
// them (the model's stream 0 and indices with a mark stream of their own),
// made at the first hit.
struct DecalBlock {
    uint8_t* masks = nullptr;
    uint8_t* workingMasks = nullptr;
    uint32_t maskVertexCount = 0;
    DecalHit hits[3] = {};
    uint32_t pendingHits = 0;
    std::vector<Geometry*> copies;  // one per model mesh; null for a mesh without marks
};

struct ProjectedLights {
    int count = 0;
    const void* samplers = nullptr;
    const float* matrices = nullptr;  // 4 float4 per light
    const float* colours = nullptr;   // 1 float4 per light
};

class RenderEntity {
public:
    RenderEntity() { Init(); }
    ~RenderEntity() { Release(); }
    RenderEntity(const RenderEntity&) = delete;
    RenderEntity& operator=(const RenderEntity&) = delete;

    void Init();
    void SetModel(RenderModel* model, int skin);
    void SetSkin(int skin);
    void Release();
    void SetPin(int pin, uint32_t value);
    void SetFramePin(int pin, uint32_t value);
    void SetTransparency(float t);
    void SetMaterialParamValue(int slot, float value);
    void AddParamBinding(uint32_t paramId, const float* value);
    void BlendIrradiance(const float coefficients[28]);
    void SetProjectedLights(const ProjectedLights& lights);
    // The scene's light assignment (at most 4 indices into its light table).
    void SetLights(int count, const uint8_t* indices);

    // The save image: 31 bytes appended; the load reads what remains.
    void SaveRuntime(std::vector<uint8_t>* image) const;
    void LoadRuntime(const std::vector<uint8_t>& image, size_t* readPosition);

    // Queues the meshes for every view of the render slot (collect: into the
    // scene's draw list). boneMatrices: one world matrix per bone of the model.
    void Draw(const Matrix44* boneMatrices, int renderSlot, bool collect);
    void DrawIntoCubeMap();
    // Records the meshes of the first level of detail into the render
    // command list (one geometry draw each, with the pins that pick the
    // opaque techniques: no shadow, cube-face, transparent or not-drawn
    // variant), with the bones and parameters bound as Draw binds them. For
    // drawing that must keep its place among other render commands, under
    // the view and projection pushed before it (the interface's model
    // previews). The entity must outlive the frame's command execution.
    void RecordDraw(const Matrix44* boneMatrices);
    // Records a decal hit (at most 3 per frame) on an entity whose model
    // allows decals: a world point, the falloff's radius, the strength and
    // the kind (0 dent, 1 scratch, 2 blood, 3 spare; others, non-finite
    // points and radii <= 0 are dropped). A bone outside the skeleton counts
    // as bone 0. The next Draw paints the frame's hits.
    void AddDecal(const float point[3], float radius, float strength, int bone, int kind);
    // Forgets every mark the hits left (the marked copies go once the
    // render job that may draw them has been waited for).
    void ClearDecals();
    // The geometry that draws mesh i: its marked copy once the entity has
    // been hit, else the model's mesh.
    const Geometry* MeshGeometry(int i) const;

    RenderModel* Model() const { return m_model; }
    int AppliedSkin() const { return m_appliedSkin; }
    int WantedSkin() const { return m_wantedSkin; }
    uint32_t PinWord() const { return m_pinWord; }
    uint32_t PinMask() const { return m_pinMask; }
    // The pins set for one engine frame, and that frame.
    uint32_t FramePinWord() const { return m_framePinWord; }
    uint32_t FramePinMask() const { return m_framePinMask; }
    int32_t FramePinStamp() const { return m_frameStamp; }
    bool PinsDirty() const { return m_pinsDirty; }
    bool ParamsDirty() const { return m_paramsDirty; }
    const float* Transparency() const { return m_transparency; }
    const float* Irradiance() const { return m_irradiance; }
    const float* Palette() const { return m_palette; }
    const float* Position() const { return m_position; }
    int InstanceCount() const { return m_instanceCount; }
    MaterialInstance* Instance(int i) const { return i >= 0 && i < m_instanceCount ? m_instances[i] : nullptr; }
    bool DecalsAllowed() const { return m_decalsAllowed; }
    const DecalBlock* Decals() const { return m_decals; }
    const LightBlock* Lights() const { return m_lightBlock; }

private:
    void ReleaseModelData();
    void ReleaseInstances();
    void ReleaseModelLater(RenderModel* model);
    void ReturnLightBlockLater();
    void ApplySkin();
    void UpdateLights();
    void UpdatePins();
    void BindUserParams();
    void BindInAll(uint32_t paramId, const float* value, uint32_t count);
    bool ValidSkin(int skin) const;
    void PaintPendingHits(const Matrix44* bones);
    // The User1 pin marks a model that carries hit marks (materials keep the
    // marks' colouring for it); lowered once its marks go.
    static constexpr int kMarksPin = 12;  // kPinUser1
    void LowerMarksPin();
    bool MakeMarkedCopies();
    // The palette, lights, pins and parameters for one draw at the bones.
    void PrepareRecordedDraw(const Matrix44* bones);

    RenderModel* m_model = nullptr;
    MaterialInstance** m_instances = nullptr;
    uint16_t m_instanceCount = 0;
    uint16_t m_instanceCapacity = 0;
    float* m_palette = nullptr;  // bone count x 3 float4
    float m_position[4] = {0, 0, 0, 1};
    int32_t m_appliedSkin = -1;
    int32_t m_wantedSkin = 0;
    LightBlock* m_lightBlock = nullptr;
    uint8_t m_lightCount = 0;
    bool m_lightsDirty = false;
    uint8_t m_lightIndices[4] = {};
    float m_irradiance[28] = {};
    float m_irradianceTime = -100.0f;
    uint32_t m_pinWord = 0, m_pinMask = 0;
    uint32_t m_combinedMask = 0;
    uint32_t m_framePinWord = 0, m_framePinMask = 0;
    int32_t m_frameStamp = -1;
    float m_transparency[4] = {1, 0, 0, 1};
    float m_userParams[3] = {};
    float m_requestedUserParams[3] = {};
    uint8_t m_userParamSet[3] = {};
    bool m_paramsDirty = false;
    bool m_pinsDirty = false;
    struct ExtraBinding {
        uint32_t paramId;
        const float* value;
    };
    std::vector<ExtraBinding> m_extra;
    size_t m_extraApplied = 0;
    bool m_decalsAllowed = false;
    bool m_decalStreamsDirty = false;
    DecalBlock* m_decals = nullptr;
    ProjectedLights m_projected;
};

}  // namespace vk2::rend
