// Render entities: skins, pins, transparency, irradiance, lights, the save
// image, and drawing into the render queue through a scene of the test's
// own (views, distances, levels of detail, fade, hidden meshes, palette,
// collect mode, cube map, decal hits).
#include <cstring>
#include <memory>

#include "model_fixture.h"
#include "render/commands/render_commands.h"
#include "render/geometry/buffers_manager.h"
#include "render/geometry/geometry.h"
#include "render/geometry/vertex_types.h"
#include "render/material/material_manager.h"
#include "render/model/render_entity.h"
#include "render/model/render_scene.h"
#include "render/queue/deferred_release.h"
#include "render/queue/render_queue.h"

namespace vk2::rend::test {
namespace {

constexpr const char* kPatternText = R"(
vertex XNT
params 4
param BonesTransform { float4x3 perInstance default ((1 0 0 0) (0 1 0 0) (0 0 1 0)) }
param WorldPosition { perInstance }
param Transparency { perInstance }
param UserParam1_Float { float perInstance }
technique near { pass opacity conditions { NotDraw 0 Transparent 0 } ps default vs default }
technique far { pass transparency conditions { NotDraw 0 Transparent 1 } ps default vs default }
technique cube { pass cubemap_processing conditions { Cubepass 1 } ps default vs default }
)";

class FakeScene : public RenderScene {
public:
    const SceneRenderSlot* RenderSlot(int slot) override {
        return slot >= 0 && size_t(slot) < slots.size() ? &slots[size_t(slot)] : nullptr;
    }
    Vec3 ViewEye(int camera, int view) override { return eyes[camera][view]; }
    const SceneLightRecord* Light(int index) override {
        return index >= 0 && size_t(index) < lights.size() ? &lights[size_t(index)] : nullptr;
    }
    LightBlock* TakeLightBlock() override {
        blocks.push_back(std::make_unique<LightBlock>());
        ++taken;
        return blocks.back().get();
    }
    void ReturnLightBlock(LightBlock*) override { ++returned; }
    void AppendDraw(const SceneDrawRecord& r) override { draws.push_back(r); }
    // Marks every vertex of the source's triangles within the radius (the
    // falloff itself is the decal system's).
    void PaintVertexMask(const DecalSource& source, const Vec3& point, uint32_t channel, float radius,
                         const uint8_t* src, uint8_t* dst, float strength) override {
        paints.push_back(point);
        const auto* base = static_cast<const uint8_t*>(source.vertices);
        for (uint32_t t = 0; t < source.triangleCount * 3; ++t) {
            Vec3 p;
            std::memcpy(&p, base + size_t(source.indices[t]) * 20, 12);
            const size_t at = size_t(source.colourIndices[t]) * 4 + channel;
            if ((p - point).LengthSq() < radius * radius)
                dst[at] = uint8_t(std::min(255.0f, float(src[at]) + 255.0f * strength));
        }
    }

    std::vector<SceneRenderSlot> slots = std::vector<SceneRenderSlot>(2);
    Vec3 eyes[2][4] = {};
    std::vector<SceneLightRecord> lights;
    std::vector<std::unique_ptr<LightBlock>> blocks;
    std::vector<SceneDrawRecord> draws;
    std::vector<Vec3> paints;
    int taken = 0, returned = 0;
};

MaterialPattern* g_pattern = nullptr;

class EntityTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        g_pattern = new MaterialPattern();
        g_pattern->Init();
        Lexan lexer;
        ASSERT_TRUE(lexer.OpenMemory(uint32_t(std::strlen(kPatternText)), "test.mmp", kPatternText, 0));
        ASSERT_TRUE(g_pattern->Load("test", lexer)) << ::testing::PrintToString(m_log.Errors());
        ModelMaterialHooks hooks = EngineMaterialHooks();
        hooks.createFromPattern = [](const char*, Lexan& lexer) {
            Material* m = CreateMaterialFromPattern(g_pattern);
            m->ParseDefaults(lexer);
            m->refCount.fetch_add(1);
            return m;
        };
        SetModelMaterialHooks(hooks);
        SetRenderScene(&m_scene);
        EmptyRenderQueue();
    }
    void TearDown() override {
        m_entity.Release();
        SetRenderScene(nullptr);
        SetGameTimeSource(nullptr);
        EmptyRenderQueue();
        ModelTest::TearDown();
        if (g_pattern) {
            g_pattern->Destroy();
            delete g_pattern;
            g_pattern = nullptr;
        }
    }

    // "models/e/e": three meshes, bones b0 b1, skins "all" and "two"
    // (materialsID 0 1), optional LODs.
    RenderModel* MakeModel(const writer::Model& m) {
        Write("models/e/e.mdl", writer::BuildModelFile(m));
        Write("models/e/s.mdf", writer::BuildSkinFile({"any"}));
        Write("models/e/e.model", std::string("mesh e\nskin all s\nskin two s materialsID 0 1\n"));
        RenderModel* model = Manager().GetModel("models/e/e");
        EXPECT_FALSE(Manager().WasDefaultModelUsed());
        return model;
    }
    RenderModel* ThreeMeshes() { return MakeModel(BoxModel(2, 3)); }

    // Queued records of set 0: (mesh index, technique) in queue order.
    std::vector<std::pair<int, int>> Queued() const {
        std::vector<std::pair<int, int>> out;
        for (uint32_t i = 0; i < RenderQueueRecordCount(); ++i) {
            const DrawRecord& r = RenderQueueRecord(i);
            int mesh = -1;
            for (int k = 0; k < int(m_entity.Model()->meshCount); ++k)
                if (m_entity.Model()->meshes[k] == r.geometry) mesh = k;
            out.push_back({mesh, r.technique});
        }
        return out;
    }
    void DrawAt(const Vec3& entity, const Vec3& eye, uint32_t mask = 1) {
        EmptyRenderQueue();
        m_scene.eyes[0][0] = eye;
        m_scene.slots[0].viewMask = mask;
        m_bones[0] = Matrix44::FromTranslation(entity);
        m_bones[1] = Matrix44::FromTranslation(entity + Vec3(1, 0, 0));
        m_entity.Draw(m_bones, 0, false);
    }

    FakeScene m_scene;
    RenderEntity m_entity;
    Matrix44 m_bones[2];
};

using Queue = std::vector<std::pair<int, int>>;

TEST_F(EntityTest, SkinsPinsAndTransparency) {
    RenderModel* model = ThreeMeshes();
    ASSERT_NE(model, nullptr);
    m_entity.SetModel(model, 1);
    EXPECT_EQ(model->refCount, 1);
    EXPECT_EQ(m_entity.WantedSkin(), 1);
    m_entity.SetSkin(-1);
    m_entity.SetSkin(2);
    EXPECT_EQ(m_log.Errors().back(), "Render model 'models\\e\\e': Invalid skin index 2");
    EXPECT_EQ(m_entity.WantedSkin(), 1);

    const uint32_t transparent = PinMask(kPinTransparent);
    m_entity.SetTransparency(0.5f);
    EXPECT_EQ(m_entity.PinMask(), transparent);
    EXPECT_EQ(m_entity.PinWord(), transparent);
    DrawAt({0, 0, 0}, {0, 0, 5}, 0);
    EXPECT_FALSE(m_entity.PinsDirty());
    m_entity.SetTransparency(0.7f);
    EXPECT_FALSE(m_entity.PinsDirty());  // already below 1: set once
    EXPECT_EQ(m_entity.Transparency()[3], 0.7f);
    m_entity.SetTransparency(1.0f);
    EXPECT_TRUE(m_entity.PinsDirty());
    EXPECT_EQ(m_entity.PinWord() & transparent, 0u);
    EXPECT_EQ(m_entity.PinMask() & transparent, transparent);

    // User parameters: dirty only on the first set of a slot.
    DrawAt({0, 0, 0}, {0, 0, 5}, 0);
    m_entity.SetMaterialParamValue(1, 0.25f);
    EXPECT_TRUE(m_entity.ParamsDirty());
    DrawAt({0, 0, 0}, {0, 0, 5}, 0);
    m_entity.SetMaterialParamValue(1, 0.5f);
    EXPECT_FALSE(m_entity.ParamsDirty());
    DrawAt({0, 0, 0}, {0, 0, 5}, 0);
    MaterialParamValue* slot = m_entity.Instance(0)->GetParam(36);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*static_cast<const float*>(slot->data), 0.5f);
    // Parameter 1 above 0 raises the User4 pin on the instances (the
    // dissolving variants); at 0 or below it is lowered; other slots leave
    // it alone.
    const uint32_t user4 = PinMask(kPinUser4);
    EXPECT_EQ(m_entity.Instance(0)->pinWord & user4, user4);
    m_entity.SetMaterialParamValue(1, 0.75f);
    EXPECT_FALSE(m_entity.PinsDirty());  // raised already
    m_entity.SetMaterialParamValue(1, -0.1f);
    DrawAt({0, 0, 0}, {0, 0, 5}, 0);
    EXPECT_EQ(m_entity.Instance(0)->pinWord & user4, 0u);
    m_entity.SetMaterialParamValue(2, 3.0f);
    DrawAt({0, 0, 0}, {0, 0, 5}, 0);
    EXPECT_EQ(m_entity.Instance(0)->pinWord & user4, 0u);
    m_entity.SetMaterialParamValue(1, 0.5f);
    DrawAt({0, 0, 0}, {0, 0, 5}, 0);
    EXPECT_EQ(m_entity.Instance(0)->pinWord & user4, user4);
    // The instance's position and palette point into the entity.
    EXPECT_EQ(m_entity.Instance(0)->GetParam(19)->data, m_entity.Position());
    EXPECT_EQ(m_entity.Instance(0)->GetParam(18)->data, m_entity.Palette());
    m_entity.Release();  // the last user of an unkept model: it is destroyed
    EXPECT_EQ(Manager().Find("models/e/e"), nullptr);
}

TEST_F(EntityTest, IrradianceBlendsOncePerFrameTime) {
    static float now = 5.0f;
    SetGameTimeSource([] { return now; });
    float a[28], b[28], c[28];
    for (int i = 0; i < 28; ++i) a[i] = 1.0f, b[i] = 2.0f, c[i] = 4.0f;
    m_entity.BlendIrradiance(a);  // the first call copies
    EXPECT_EQ(m_entity.Irradiance()[0], 1.0f);
    m_entity.BlendIrradiance(b);  // same time: copies outright
    EXPECT_EQ(m_entity.Irradiance()[27], 2.0f);
    now = 5.05f;  // f = 0.6
    m_entity.BlendIrradiance(c);
    EXPECT_NEAR(m_entity.Irradiance()[3], 2.0f + 0.6f * 2.0f, 1e-4f);
}

TEST_F(EntityTest, SaveImageOf31BytesAndShortReads) {
    RenderModel* model = ThreeMeshes();
    m_entity.SetModel(model, 1);
    m_entity.SetTransparency(0.25f);
    m_entity.SetMaterialParamValue(2, 7.0f);
    std::vector<uint8_t> image = {9};
    m_entity.SaveRuntime(&image);
    ASSERT_EQ(image.size(), 32u);

    RenderEntity other;
    other.SetModel(model, 0);
    size_t at = 1;
    other.LoadRuntime(image, &at);
    EXPECT_EQ(at, 32u);
    EXPECT_EQ(other.WantedSkin(), 1);
    EXPECT_EQ(other.Transparency()[3], 0.25f);
    EXPECT_EQ(other.PinWord(), PinMask(kPinTransparent));

    // Eight bytes: the skin and the pin word; the rest stays.
    RenderEntity shortRead;
    shortRead.SetModel(model, 0);
    std::vector<uint8_t> head(image.begin() + 1, image.begin() + 9);
    at = 0;
    shortRead.LoadRuntime(head, &at);
    EXPECT_EQ(at, 8u);
    EXPECT_EQ(shortRead.WantedSkin(), 1);
    EXPECT_EQ(shortRead.PinMask(), 0u);
    EXPECT_EQ(shortRead.Transparency()[3], 1.0f);
    // A skin the model does not have is reported and not used.
    std::vector<uint8_t> bad(4);
    const int32_t five = 5;
    std::memcpy(bad.data(), &five, 4);
    at = 0;
    shortRead.LoadRuntime(bad, &at);
    EXPECT_EQ(shortRead.WantedSkin(), 1);
    EXPECT_EQ(m_log.Errors().back(), "Render model 'models\\e\\e': Invalid skin index 5");
}

TEST_F(EntityTest, ViewsLevelsOfDetailAndHiddenMeshes) {
    RenderModel* model = ThreeMeshes();
    m_entity.SetModel(model, 0);
    m_scene.slots[0].maxViewDistanceSq = 1e6f;
    DrawAt({0, 0, 0}, {0, 0, 5}, 0);
    EXPECT_TRUE(Queued().empty());  // view mask 0
    DrawAt({0, 0, 0}, {0, 0, 5});
    EXPECT_EQ(Queued(), (Queue{{0, 0}, {1, 0}, {2, 0}}));
    DrawAt({0, 0, 0}, {0, 0, 0});  // at the eye: drawn whole as well
    EXPECT_EQ(Queued().size(), 3u);
    // Camera 1, views 0 and 2.
    m_scene.eyes[1][2] = {0, 0, 3};
    DrawAt({0, 0, 0}, {0, 0, 5}, (1u << 4) | (1u << 6));
    const Queue both = Queued();
    ASSERT_EQ(both.size(), 6u);
    EXPECT_EQ(RenderQueueRecord(0).order, 0);
    EXPECT_EQ(RenderQueueRecord(3).order, 2);

    // The skin "two" hides mesh 2.
    m_entity.SetSkin(1);
    DrawAt({0, 0, 0}, {0, 0, 5});
    EXPECT_EQ(Queued(), (Queue{{0, 0}, {1, 0}}));
    m_entity.Release();

    writer::Model lod = BoxModel(2, 3);
    const uint16_t boundaries[4] = {2, 1, 0, 0};
    const float distances[4] = {100, 25, 0, 0};
    std::memcpy(lod.lodBoundaries, boundaries, sizeof boundaries);
    std::memcpy(lod.lodDistances, distances, sizeof distances);
    model = MakeModel(lod);
    m_entity.SetModel(model, 0);
    struct {
        float z;
        int mesh;
    } cases[] = {{2, 0}, {6, 1}, {20, 2}};
    for (const auto& c : cases) {
        DrawAt({0, 0, 0}, {0, 0, c.z});
        EXPECT_EQ(Queued(), (Queue{{c.mesh, 0}})) << c.z;
    }
}

TEST_F(EntityTest, RecordedDrawPutsTheOpaqueMeshesIntoTheCommandList) {
    RenderModel* model = ThreeMeshes();
    m_entity.SetModel(model, 0);
    m_entity.SetSkin(1);  // hides mesh 2
    InitRenderCommandLists();
    m_bones[0] = Matrix44::FromTranslation({0, 1000, 0});
    m_entity.RecordDraw(m_bones);
    EXPECT_TRUE(Queued().empty());  // nothing into the scene's queue
    ASSERT_EQ(RecordingCommandCount(), 2u);
    const uint32_t mask = PinMask(kPinShadowCast) | PinMask(kPinTransparent) | PinMask(kPinCubepass) |
                          PinMask(kPinNotDraw);
    for (uint32_t i = 0; i < 2; ++i) {
        const RenderCommand& c = RecordingCommands()[i];
        EXPECT_EQ(c.opcode, uint32_t(kOpDrawGeometryPins));
        EXPECT_EQ(reinterpret_cast<const Geometry*>(c.a), m_entity.MeshGeometry(int(i)));
        EXPECT_EQ(reinterpret_cast<MaterialInstance*>(c.b), m_entity.Instance(int(i)));
        uint32_t words[4];
        std::memcpy(words, RecordingFloat4(uint32_t(c.c))->v, sizeof words);
        EXPECT_EQ(words[0], 0u);  // the whole mesh
        EXPECT_EQ(words[1], 0u);
        EXPECT_EQ(words[2], 0u);  // no shadow, transparent, cube-face or hidden variant
        EXPECT_EQ(words[3], mask);
    }
    // Bound as for a queued draw: the position and the palette.
    EXPECT_EQ(m_entity.Position()[1], 1000.0f);
    EXPECT_EQ(m_entity.Instance(0)->GetParam(18)->data, m_entity.Palette());
    // The near technique (opaque, not transparent) is what the pins select.
    uint16_t picked[kMaxSelectedTechniques];
    EXPECT_EQ(m_entity.Instance(0)->SelectTechniquesMasked(mask, 0, picked), 1);
    EXPECT_EQ(picked[0], 0);
    ShutdownRenderCommandLists();
}

TEST_F(EntityTest, DistanceFade) {
    RenderModel* model = ThreeMeshes();
    m_entity.SetModel(model, 0);
    m_scene.slots[0].maxViewDistanceSq = 100.0f;  // A = 64
    DrawAt({0, 0, 0}, {0, 0, 8});  // d2 = A: no override
    EXPECT_NEAR(m_entity.Transparency()[1], -1.0f / 36.0f, 1e-7f);
    EXPECT_NEAR(m_entity.Transparency()[2], 64.0f / 36.0f + 1.0f, 1e-6f);
    EXPECT_NEAR(m_entity.Transparency()[1] * 64 + m_entity.Transparency()[2], 1.0f, 1e-6f);
    EXPECT_NEAR(m_entity.Transparency()[1] * 100 + m_entity.Transparency()[2], 0.0f, 1e-6f);
    EXPECT_EQ(Queued(), (Queue{{0, 0}, {1, 0}, {2, 0}}));
    DrawAt({0, 0, 0}, {0, 0, 8.01f});  // beyond A: Transparent forced on
    EXPECT_EQ(Queued(), (Queue{{0, 1}, {1, 1}, {2, 1}}));
    EXPECT_NEAR(RenderQueueDistance(0), 8.01f * 8.01f, 1e-3f);
}

TEST_F(EntityTest, PaletteRowsAndLights) {
    RenderModel* model = ThreeMeshes();
    m_entity.SetModel(model, 0);
    SceneLightRecord light = {1, 2, 3, 1.0f, 3.0f, 0xFF804020u, 0x00FF0000u, 2.0f, {}};
    m_scene.lights = {light};
    DrawAt({0.5f, 0, 0}, {0, 0, 5});
    EXPECT_EQ(m_scene.taken, 0);  // no lights assigned: no block
    EXPECT_EQ(m_entity.Instance(0)->pinWord & PinMask(kPinLight), 0u);

    // Bone 1 at (3, 0, 0) rotated a quarter turn about z; its bind pose is at (1, 0, 0).
    m_bones[0] = Matrix44::FromTranslation({0.5f, 0, 0});
    m_bones[1] = Matrix44::FromQuat(Quat::FromAxisAngle({0, 0, 1}, 1.5707964f));
    m_bones[1].SetTranslation({3, 0, 0});
    const uint8_t index = 0;
    m_entity.SetLights(1, &index);
    EmptyRenderQueue();
    m_entity.Draw(m_bones, 0, false);
    const Matrix44 m = Matrix44::Multiply(model->skeleton.bones[1].inverseBind, m_bones[1]);
    const float* row = m_entity.Palette() + 12;
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(row[4 * c + 0], m.m[0][c], 1e-6f);
        EXPECT_NEAR(row[4 * c + 1], m.m[1][c], 1e-6f);
        EXPECT_NEAR(row[4 * c + 2], m.m[2][c], 1e-6f);
        EXPECT_NEAR(row[4 * c + 3], m.m[3][c] - m_entity.Position()[c], 1e-6f);
    }
    EXPECT_NEAR(row[3], 2.5f, 1e-6f);  // the bone's translation (3) minus its bind x (1) minus x (0.5)
    EXPECT_EQ(m_entity.Palette()[3], 0.0f);
    ASSERT_EQ(m_scene.taken, 1);
    const LightBlock* block = m_entity.Lights();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->lightsPos[0][3], 9.0f);
    EXPECT_NEAR(block->lightsColors[0][0], 128.0f * 2 / 255, 1e-6f);
    EXPECT_NEAR(block->lightsColors[1][0], 255.0f * 2 / 255, 1e-6f);  // second colour after the count
    EXPECT_EQ(block->lightsSize[0][0], 0.5f);
    EXPECT_EQ(block->lightsSize[0][3], -0.5f);
    EXPECT_EQ(m_entity.Instance(0)->pinWord & PinMask(kPinLight), SetPin(1, kPinLight, 0));
}

TEST_F(EntityTest, CollectModeCubeMapAndDecalHits) {
    RenderModel* model = ThreeMeshes();
    m_entity.SetModel(model, 0);
    m_bones[0] = Matrix44{};
    m_bones[1] = Matrix44{};
    m_entity.Draw(m_bones, 0, true);
    ASSERT_EQ(m_scene.draws.size(), 3u);
    EXPECT_EQ(m_scene.draws[1].geometry, model->meshes[1]);
    EXPECT_EQ(m_scene.draws[1].instance, m_entity.Instance(1));
    EXPECT_EQ(RenderQueueRecordCount(), 0u);

    m_entity.DrawIntoCubeMap();
    EXPECT_EQ(RenderQueueRecordCount(), 18u);
    for (uint32_t i = 0; i < RenderQueueRecordCount(); ++i) EXPECT_EQ(RenderQueueRecord(i).technique, 2);
    EXPECT_EQ(RenderQueueCubeFaceOffset(), 0u);

    // One stream per mesh: no decals.
    const float p[3] = {0, 0, 0};
    m_entity.AddDecal(p, 1, 1, 0, 0);
    EXPECT_EQ(m_entity.Decals(), nullptr);
    m_entity.Release();

    writer::Model two = BoxModel(2, 1);
    writer::Mesh& mesh = two.meshes[0];
    mesh.vertexType = ParseVertexType("0XNT_1C");
    mesh.streams.push_back({FindVertexType("C"), std::vector<uint8_t>(size_t(mesh.vertexCount) * 4)});
    m_entity.SetModel(MakeModel(two), 0);
    ASSERT_TRUE(m_entity.DecalsAllowed());
    for (int i = 0; i < 4; ++i) m_entity.AddDecal(p, 1, 1, 0, i);
    ASSERT_NE(m_entity.Decals(), nullptr);
    EXPECT_EQ(m_entity.Decals()->pendingHits, 3u);
    EXPECT_EQ(m_entity.Decals()->hits[2].kind, 2);
    m_entity.Draw(m_bones, 0, false);
    EXPECT_EQ(m_entity.Decals()->pendingHits, 0u);
}

// Hits mark the model's decal surface where the bones hold the entity: a
// hit on an entity moved to (10, 0, 0) and turned a quarter about y marks
// the vertices near it in the model's own space, hits of a frame add up,
// and the entity draws copies of its marked meshes (the model's positions
// and indices, a mark stream of its own). Broken hits are dropped.
TEST_F(EntityTest, HitsMarkTheVerticesUnderThemInTheModelsSpace) {
    writer::Model two = BoxModel(1, 2);
    for (int i = 0; i < 2; ++i) {
        writer::Mesh& mesh = two.meshes[size_t(i)];
        mesh.vertexType = ParseVertexType("0XNT_1C");
        mesh.streams.push_back({FindVertexType("C"), std::vector<uint8_t>(size_t(mesh.vertexCount) * 4)});
        mesh.firstVertex = i ? two.meshes[0].vertexCount : 0;
    }
    const uint32_t n = two.meshes[0].vertexCount;
    RenderModel* model = MakeModel(two);
    m_entity.SetModel(model, 0);
    ASSERT_TRUE(m_entity.DecalsAllowed());
    ASSERT_EQ(model->decalSurface.vertexCount, 2 * n);

    const float bad[3] = {std::nanf(""), 0, 0};
    const float top[3] = {10.0f, 0.5f, 0.0f};
    m_entity.AddDecal(bad, 1, 1, 0, 0);
    m_entity.AddDecal(top, 0, 1, 0, 0);
    m_entity.AddDecal(top, 1, 1, 0, 4);
    m_entity.AddDecal(top, 1, 1, 0, -1);
    EXPECT_EQ(m_entity.Decals(), nullptr);
    // Local +x lies along world -z after the turn: a hit on the world's -z
    // side marks the local +x vertices; the second hit (bone 7: bone 0)
    // adds into the same channel.
    const float side[3] = {10.0f, 0.0f, -0.5f};
    m_entity.AddDecal(side, 0.9f, 0.25f, 0, 1);
    m_entity.AddDecal(side, 0.9f, 0.25f, 7, 1);
    ASSERT_EQ(m_entity.Decals()->pendingHits, 2u);
    m_bones[0] = Matrix44::Multiply(Matrix44::FromQuat(Quat::FromAxisAngle({0, 1, 0}, 1.5707964f)),
                                    Matrix44::FromTranslation({10, 0, 0}));
    m_scene.slots[0].viewMask = 1;
    EmptyRenderQueue();
    m_entity.Draw(m_bones, 0, false);
    ASSERT_EQ(m_scene.paints.size(), 2u);
    EXPECT_NEAR(m_scene.paints[0].x, 0.5f, 1e-4f);
    EXPECT_NEAR(m_scene.paints[0].y, 0.0f, 1e-4f);
    EXPECT_NEAR(m_scene.paints[0].z, 0.0f, 1e-4f);
    const DecalBlock* d = m_entity.Decals();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->pendingHits, 0u);
    ASSERT_EQ(d->maskVertexCount, 2 * n);
    const std::vector<Vec3> positions = two.meshes[0].Positions();
    int marked = 0;
    for (uint32_t v = 0; v < 2 * n; ++v) {
        const Vec3& p = positions[v % n];
        const bool near = std::fabs(p.x - 0.5f) < 1e-4f;
        EXPECT_EQ(d->masks[4 * v + 1], near ? 2 * 63 : 0) << v;
        EXPECT_EQ(d->masks[4 * v], 0) << v;
        marked += near ? 1 : 0;
    }
    EXPECT_GT(marked, 0);

    // Both meshes draw their copies, which share the model's positions and
    // indices and hold marks of their own.
    for (int i = 0; i < 2; ++i) {
        const Geometry* copy = m_entity.MeshGeometry(i);
        const Geometry* mesh = model->meshes[i];
        ASSERT_NE(copy, mesh);
        EXPECT_EQ(copy->vertexRows[0], mesh->vertexRows[0]);
        EXPECT_EQ(copy->indexRow, mesh->indexRow);
        EXPECT_NE(copy->vertexRows[1], mesh->vertexRows[1]);
        EXPECT_EQ(copy->vertexCount, mesh->vertexCount);
    }
    ASSERT_EQ(RenderQueueRecordCount(), 2u);
    EXPECT_EQ(RenderQueueRecord(0).geometry, m_entity.MeshGeometry(0));
    // A marked model draws with the variants that colour its marks (the
    // User1 pin) from the frame of its first hit; once its marks go, with
    // those that leave that work out.
    const uint32_t marksPin = PinMask(kPinUser1);
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(RenderQueueRecord(i).instance->pinWord & marksPin, SetPin(1, kPinUser1, 0)) << i;
    m_entity.ClearDecals();
    EmptyRenderQueue();
    m_entity.Draw(m_bones, 0, false);
    ASSERT_EQ(RenderQueueRecordCount(), 2u);
    EXPECT_EQ(RenderQueueRecord(0).geometry, model->meshes[0]);
    EXPECT_EQ(RenderQueueRecord(0).instance->pinWord & marksPin, 0u);
}

// The bytes of a geometry's vertex row as the device holds them.
std::vector<uint8_t> RowBytes(uint16_t rowId, uint32_t elementSize, uint32_t count) {
    const BufferRow* row = GetBuffersManager()->Row(rowId);
    EXPECT_TRUE(row && row->owner);
    if (!row || !row->owner) return {};
    void* p = nullptr;
    EXPECT_EQ(GetDevice()->LockBuffer(row->owner->buffer, row->offset * elementSize, count * elementSize,
                                      plat::LOCK_READONLY, &p),
              plat::GPU_OK);
    if (!p) return {};
    std::vector<uint8_t> out(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + count * elementSize);
    GetDevice()->UnlockBuffer(row->owner->buffer);
    return out;
}

// Each marked copy's mark stream on the device holds the entity's marks of
// its own mesh's run (from the mesh's first vertex of the decal surface),
// and a skin that hides a mesh still draws the copies of the others; a
// mesh without a mark stream keeps the model's geometry.
TEST_F(EntityTest, MarkStreamsHoldEachMeshsRunAndHiddenSkinsDrawCopies) {
    // Mesh 1 is a smaller box than mesh 0: a hit marks their runs apart.
    writer::Model three = BoxModel(1, 3);
    three.meshes[1] = writer::MakeBoxMesh({0.25f, 0.25f, 0.25f});
    uint32_t first = 0;
    for (int i = 0; i < 2; ++i) {
        writer::Mesh& mesh = three.meshes[size_t(i)];
        mesh.vertexType = ParseVertexType("0XNT_1C");
        mesh.streams.push_back({FindVertexType("C"), std::vector<uint8_t>(size_t(mesh.vertexCount) * 4)});
        mesh.firstVertex = first;
        first += mesh.vertexCount;
    }
    const uint32_t n = three.meshes[0].vertexCount;
    RenderModel* model = MakeModel(three);
    m_entity.SetModel(model, 1);  // "two": mesh 2 hidden
    ASSERT_TRUE(m_entity.DecalsAllowed());
    ASSERT_EQ(model->decalSurface.vertexCount, 2 * n);

    // A dent on the +x side: mesh 0's +x half, the whole of mesh 1.
    const float side[3] = {0.5f, 0.0f, 0.0f};
    m_entity.AddDecal(side, 0.9f, 1.0f, 0, 0);
    m_bones[0] = Matrix44::FromTranslation({0, 0, 0});
    m_scene.slots[0].viewMask = 1;
    EmptyRenderQueue();
    m_entity.Draw(m_bones, 0, false);
    const DecalBlock* d = m_entity.Decals();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->copies.size(), 3u);
    EXPECT_EQ(d->copies[2], nullptr);
    EXPECT_EQ(m_entity.MeshGeometry(2), model->meshes[2]);

    // The hidden skin queues the two copies, not the model's meshes.
    ASSERT_EQ(RenderQueueRecordCount(), 2u);
    EXPECT_EQ(RenderQueueRecord(0).geometry, d->copies[0]);
    EXPECT_EQ(RenderQueueRecord(1).geometry, d->copies[1]);

    int marked[2] = {};
    for (int i = 0; i < 2; ++i) {
        const Geometry* copy = d->copies[size_t(i)];
        ASSERT_NE(copy, nullptr);
        const std::vector<uint8_t> stream = RowBytes(copy->vertexRows[1], 4, n);
        ASSERT_EQ(stream.size(), size_t(4 * n));
        const uint32_t at = model->meshInfos[i].firstVertex;
        EXPECT_EQ(at, i ? n : 0u);
        for (uint32_t v = 0; v < 4 * n; ++v) EXPECT_EQ(stream[v], d->masks[4 * at + v]) << i << " " << v;
        for (uint32_t v = 0; v < n; ++v) marked[i] += stream[4 * v] == 255 ? 1 : 0;
    }
    EXPECT_EQ(marked[0], int(n) / 2);
    EXPECT_EQ(marked[1], int(n));

    // A later hit rewrites the streams from the new marks.
    const float blood[3] = {0.0f, 0.0f, 0.0f};
    m_entity.AddDecal(blood, 10.0f, 1.0f, 0, 2);
    EmptyRenderQueue();
    m_entity.Draw(m_bones, 0, false);
    for (int i = 0; i < 2; ++i) {
        const std::vector<uint8_t> stream = RowBytes(d->copies[size_t(i)]->vertexRows[1], 4, n);
        ASSERT_EQ(stream.size(), size_t(4 * n));
        for (uint32_t v = 0; v < n; ++v) EXPECT_EQ(stream[4 * v + 2], 255) << i << " " << v;
    }
}

// The previous frame's render job may still draw an entity's instances
// with the palette and light block they are bound to: a model change or a
// release during the update keeps all of it (and the model) until the job
// has been waited for. Without a job outstanding they go at once.
TEST_F(EntityTest, ARenderJobInFlightKeepsTheStorageItDraws) {
    RenderModel* model = ThreeMeshes();
    RenderEntity other;
    other.SetModel(model, 0);  // keeps the model alive to be counted
    for (bool outstanding : {true, false}) {
        m_entity.SetModel(model, 0);
        const uint8_t index = 0;
        m_scene.lights = {SceneLightRecord{1, 2, 3, 1.0f, 3.0f, 0xFF804020u, 0x00FF0000u, 2.0f, {}}};
        m_entity.SetLights(1, &index);
        DrawAt({0, 0, 0}, {0, 0, 5});
        ASSERT_NE(m_entity.Lights(), nullptr);
        MaterialInstance* instance = m_entity.Instance(0);
        ASSERT_NE(instance, nullptr);
        const int refs = model->refCount, instanceRefs = instance->refCount.load(), returned = m_scene.returned;
        SetRenderJobOutstanding(outstanding);
        m_entity.Release();
        EXPECT_EQ(model->refCount, outstanding ? refs : refs - 1) << outstanding;
        EXPECT_EQ(m_scene.returned, outstanding ? returned : returned + 1);
        EXPECT_EQ(DeferredReleaseCount() > 0, outstanding);
        if (outstanding) EXPECT_EQ(instance->refCount.load(), instanceRefs);
        SetRenderJobOutstanding(false);
        RunDeferredReleases();
        EXPECT_EQ(model->refCount, refs - 1);
        EXPECT_EQ(m_scene.returned, returned + 1);
        EXPECT_EQ(DeferredReleaseCount(), 0u);
    }
    other.Release();
}

}  // namespace
}  // namespace vk2::rend::test
