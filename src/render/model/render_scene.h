#pragma once
// What render entities read of the world: the render slots with their view
// masks and view distances, the scene's cameras and view eyes, its lights,
// the light-block pool, the draw list of collect mode and the vertex-mask
// painter of decals. The world fills this interface when it runs; without
// one an entity is in no view and has no lights.
#include <cstdint>

#include "core/math/vec3.h"
#include "render/geometry/decal_source.h"

namespace vk2::rend {

struct Geometry;
struct MaterialInstance;
struct Texture;

struct SceneRenderSlot {
    uint32_t viewMask = 0;  // bit 4 x camera + view
    float reserved[3] = {};
    float maxViewDistanceSq = 0.0f;
};

struct SceneLightRecord {
    float x, y, z;
    float innerRadius, outerRadius;
    uint32_t colour1, colour2;  // ARGB
    float intensity;
    uint8_t reserved[8];
};
static_assert(sizeof(SceneLightRecord) == 40);

struct LightBlock {
    float lightsPos[4][4];     // position, outer radius squared
    float lightsSize[2][4];    // attenuation terms
    float lightsColors[8][4];  // first colours, then second colours
    LightBlock* next;          // free-list link
};

struct SceneDrawRecord {
    uint32_t zero = 0;
    const Geometry* geometry = nullptr;
    MaterialInstance* instance = nullptr;
    uint32_t a = 0, b = 0;
};

// Fills a light-constant block from up to 4 light records (null records
// leave their slots zero): positions {x, y, z, w} with w the outer radius
// squared or 0, range vectors A and B (1 / (outer - inner), at least
// 1 / 0.001, and -inner times it), then the first and the second colours
// (ARGB bytes / 255 x intensity).
void FillLightBlock(LightBlock& block, const SceneLightRecord* const* lights, int count, bool outerSquaredInW);
// Points the instance's light position, colour and range parameters at the
// block's 4, 8 and 2 float4 (parameters the pattern lacks are skipped).
void BindLightBlock(MaterialInstance* instance, LightBlock* block);

class RenderScene {
public:
    virtual ~RenderScene() = default;
    // Null for a slot the scene does not have.
    virtual const SceneRenderSlot* RenderSlot(int slot) = 0;
    // The eye of view v of camera c: camera position minus the view's offset.
    virtual Vec3 ViewEye(int camera, int view) = 0;
    virtual const SceneLightRecord* Light(int index) = 0;
    virtual LightBlock* TakeLightBlock() = 0;
    virtual void ReturnLightBlock(LightBlock* block) = 0;
    virtual void AppendDraw(const SceneDrawRecord& record) = 0;
    // The scene's heat-haze render target; null when it has none.
    virtual Texture* HeatHazeTarget() { return nullptr; }
    // Adds a hit's radial falloff (255 x strength at the point, none from
    // the radius on) into byte `channel` of each mark the source's
    // triangles near the point number, from src into dst (4 bytes a mark,
    // at most 255). Without a decal system nothing is painted.
    virtual void PaintVertexMask(const DecalSource&, const Vec3&, uint32_t, float, const uint8_t*, uint8_t*,
                                 float) {}
};

void SetRenderScene(RenderScene* scene);
RenderScene* GetRenderScene();

// The game time irradiance blending runs on; the frame clock's until the
// game installs its clock.
using GameTimeSource = float (*)();
void SetGameTimeSource(GameTimeSource source);
float CurrentGameTime();

}  // namespace vk2::rend
