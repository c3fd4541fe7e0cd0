// The models visualizer over the recording render device: the instanced
// copies of a model's first mesh (vertices and indices as written), the
// batches they bound, the packed placement, and the model's references.
#include <cmath>
#include <cstring>

#include "particles/particle_encoding.h"
#include "particles/visualizer.h"
#include "particles_fixture.h"
#include "render/geometry/buffers_manager.h"
#include "render/geometry/geometry.h"
#include "render/geometry/vertex_types.h"
#include "render/material/material_instance.h"
#include "render/material/technique.h"
#include "render/material_fixture.h"
#include "render/model/model_manager.h"
#include "render/model/model_writer.h"
#include "render/model/render_scene.h"
#include "render/queue/render_queue.h"

namespace vk2::rend::test {
namespace {

// The number of copies is the smallest of three limits: 108 particles to a batch, vertices that
// 16-bit indices can reach, and the room in the index buffer. A mesh that does not fit once, or
// has no vertices or no indices, gets 0.
TEST(ModelCopies, BoundedByBatchIndicesAndIndexBuffer) {
    struct Case {
        uint32_t vertices, indices, copies;
    };
    // 1000 vertices with 1200 indices give 65536 / 1000 = 65 copies. With 3000 indices, 43 copies
    // (129000 indices) fit and 44 (132000) do not; with 5000, 26 copies make 130000. A mesh of
    // exactly 65536 vertices fits once, one vertex more not at all.
    for (const Case& c : {Case{24, 36, 108}, Case{606, 3000, 43}, Case{1000, 5000, 26}, Case{1000, 1200, 65},
                          Case{65536, 3, 1}, Case{65537, 3, 0}, Case{4, 0, 0}, Case{0, 0, 0}})
        EXPECT_EQ(ModelInstanceCopies(c.vertices, c.indices), c.copies) << c.vertices << " " << c.indices;
}

// The shader's reading of the placement registers.
TEST(ModelPacking, ScaleAndRotationDecode) {
    // scaleX in the whole part (1/64 steps), scaleY in the fraction.
    for (uint16_t sx : {uint16_t(0), uint16_t(1024), uint16_t(1023), uint16_t(2047), uint16_t(65535)}) {
        // For scaleX 1024 the whole part is 4096 + 64, and 64 steps of 1/64 make a scale of 1. For
        // scaleY -1024 the fraction is 992 / 2048. Between 4096 and 8192 a float has exactly 11
        // bits left for the fraction, so those 2048 steps survive without loss.
        const float m = PackM(sx, int16_t(-1024));
        EXPECT_EQ(uint32_t(std::floor(m - 4096.0f)), uint32_t(sx >> 4)) << sx;
        EXPECT_EQ(uint32_t(std::lround((m - std::floor(m)) * 2048.0f)), uint32_t((32768 - 1024) >> 5)) << sx;
    }
    // Undoes the packing of two values from -1 to 1 in one float. The whole part above 2048 holds
    // the first in steps of 1/1024, the fraction holds the second in steps of 1/2048. A whole part
    // of 1024 decodes to 1024 * 32 / 32768 - 1 = 0.
    auto decode = [](float p, float& a, float& b) {
        const float v = p - 2048.0f, whole = std::floor(v);
        a = whole * 32.0f / 32768.0f - 1.0f;
        b = std::floor((v - whole) * 4096.0f + 0.5f) * 16.0f / 32768.0f - 1.0f;
    };
    Particle p{};
    float r[8];
    Quat e;
    // A turn of 1.2 about y gives x = z = 0, y = sin 0.6 = 0.565 and w = cos 0.6 = 0.825. As y and
    // w differ from each other and from zero, swapped components would show.
    e.SetAxisAngle(Vec3(0, 1, 0), 1.2f);
    PackParticle(VisualizerKind::kModels, p, r, 0, 1.0f, e);
    float qx, qz, qy, qw;
    // The pairs are not in sequence: register float 6 carries x and z, float 7 carries y and w.
    decode(r[6], qx, qz);
    decode(r[7], qy, qw);
    // The tolerance is twice the coarser step of 1/1024, so it admits rounding in either half.
    EXPECT_NEAR(qx, e.x, 1.0f / 512);
    EXPECT_NEAR(qy, e.y, 1.0f / 512);
    EXPECT_NEAR(qz, e.z, 1.0f / 512);
    EXPECT_NEAR(qw, e.w, 1.0f / 512);
}

// Supplies an eye at z = -10 and no render slots, lights or draws. These tests look at the queued
// records, not at an image.
class OneEyeScene final : public RenderScene {
public:
    const SceneRenderSlot* RenderSlot(int) override { return nullptr; }
    Vec3 ViewEye(int, int) override { return {0, 0, -10}; }
    const SceneLightRecord* Light(int) override { return nullptr; }
    LightBlock* TakeLightBlock() override { return nullptr; }
    void ReturnLightBlock(LightBlock*) override {}
    void AppendDraw(const SceneDrawRecord&) override {}
};

// Built from a pair of iterators, so zero bytes inside a binary model file do not cut the string
// short.
std::string Bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Writes its own small materials and models to disk, and owns the effects and records that a test
// creates. Tests then compare what reached the buffers and the render queue with the source
// meshes.
class ModelsDrawTest : public MaterialFixture {
protected:
    void SetUp() override {
        MaterialFixture::SetUp();
        // The pattern files must exist before InitMaterials runs. InstanceData has 216 registers
        // and each particle takes two, which gives the limit of 108 particles per batch.
        WriteFile("materials/particles/Default.mmp",
                  PlainPattern("param InstanceData { float4x216 perInstance }\n"
                               "param UserParam0_Float { perInstance default 1 }\n"
                               "param DiffuseSampler { perMaterial }\n"));
        WriteFile("materials/particles/Trail.mmp", PlainPattern("param InstanceData { float4x216 perInstance }\n"));
        WriteFile("materials/defaultmaterial.mmp", PlainPattern(""));
        ASSERT_GE(InitMaterials(), 3);
        m_box = writer::MakeBoxMesh({0.5f, 0.25f, 1.0f});
        WriteModel("models/test/box", m_box);
        // The square that stands in for a model that cannot be found: 4 vertices and 6 indices,
        // numbers the unknown-model test relies on.
        WriteModel("models/misc/no_model", writer::MakeSquareMesh(1.0f));
        std::vector<std::pair<float, float>> profile;
        for (int i = 0; i < 10; ++i) profile.push_back({1.0f, float(i)});
        // 10 profile points around 99 segments give 10 x 100 = 1000 vertices, one column more than
        // there are segments. That is enough to push the copies below the batch limit.
        m_lathe = writer::MakeLatheMesh(profile, 99);
        WriteModel("models/test/lathe", m_lathe);
        ModelManager::Create();
        Scene::ResetItems();
        cvars::g_drawEffects.SetInt(1);
        SetRenderScene(&m_scene);
        m_storage = ParticlesStorage::Create();
        // Starts each test from an empty queue, so record numbers count from 0.
        EmptyRenderQueue();
    }
    // Records refer to effects, and effects hold references to models, so they are released in
    // that order while the storage and the model manager still exist.
    void TearDown() override {
        for (auto& r : m_records) r->Clear();
        m_records.clear();
        m_owned.clear();
        ParticlesStorage::Destroy();
        ModelManager::Destroy();
        SetRenderScene(nullptr);
        Scene::ShutdownItems();
        MaterialFixture::TearDown();
    }
    // Writes the model and its skin file as a pair under one name. The single mesh uses
    // defaultmaterial, whose pattern SetUp has written.
    void WriteModel(const std::string& name, const writer::Mesh& mesh) {
        writer::Model m;
        m.meshes.push_back(mesh);
        WriteFile(name + ".mdl", Bytes(writer::BuildModelFile(m)));
        WriteFile(name + ".mdf", writer::BuildSkinFile({"defaultmaterial"}));
    }
    // The fixture owns the effect until m_owned is cleared; the caller gets a plain pointer. It
    // stays valid when more effects are added, since the vector moves the owning pointers and not
    // the effects. On a parse error the test is marked failed and null is returned.
    ParticleEffect* Effect(const std::string& text) {
        ParticleEffect* e = ParseEffectText(text);
        EXPECT_NE(e, nullptr) << text;
        if (e) m_owned.emplace_back(e);
        return e;
    }
    // Each record has its own allocation, so a returned reference survives growth of the vector.
    // The item is stamped as seen in the current frame, which lets Draw queue the effect.
    ai::ParticleEffectInstance& Record(ParticleEffect* e) {
        m_records.push_back(std::make_unique<ai::ParticleEffectInstance>());
        ai::ParticleEffectInstance& r = *m_records.back();
        const uint16_t item = Scene::AllocItem(0, false);
        SceneItem* s = Scene::GetItem(item);
        s->frameStamp = GetSceneState().frameCounter;
        s->visibility = 1;
        r.Init(reinterpret_cast<const ai::EffectSet*>(e), item, Matrix44{}, 1000.0f);
        return r;
    }
    // Puts particles directly into the blocks, without emission or ageing. Particle i sits at x =
    // i with unit scale, so a position found in the packed data names the particle it came from.
    static void Fill(ai::ParticleEffectInstance& r, uint32_t n) {
        ParticleSystemInstance& s = *static_cast<EffectSystems*>(r.systems)->SystemAt(0);
        for (uint32_t i = 0; i < n; ++i) {
            Particle* p = s.blocks.NextSlot(s.tmpl);
            ASSERT_NE(p, nullptr);
            p->position = {float(i), 0, 0};
            p->scaleX = 1024;
        }
    }
    // The bytes of a geometry's row as the device holds them.
    static std::vector<uint8_t> RowBytes(uint16_t rowId, uint32_t elementSize, uint32_t count) {
        const BufferRow* row = GetBuffersManager()->Row(rowId);
        EXPECT_TRUE(row && row->owner);
        // EXPECT_TRUE records a failure but does not return, so this guard keeps a missing row
        // from being dereferenced. The caller then sees an empty vector.
        if (!row || !row->owner) return {};
        void* p = nullptr;
        // A row is a part of a larger buffer and its offset counts elements, so both the offset
        // and the length are multiplied by the element size to get bytes.
        EXPECT_EQ(GetDevice()->LockBuffer(row->owner->buffer, row->offset * elementSize, count * elementSize,
                                          plat::LOCK_READONLY, &p),
                  plat::GPU_OK);
        // Copied while the lock is held, as the mapped pointer must not be used after
        // UnlockBuffer.
        std::vector<uint8_t> out(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + count * elementSize);
        GetDevice()->UnlockBuffer(row->owner->buffer);
        return out;
    }

    OneEyeScene m_scene;
    ParticlesStorage* m_storage = nullptr;
    writer::Mesh m_box, m_lathe;
    std::vector<std::unique_ptr<ParticleEffect>> m_owned;
    std::vector<std::unique_ptr<ai::ParticleEffectInstance>> m_records;
};

TEST_F(ModelsDrawTest, CopiesOfTheFirstMeshCarryTheirRegister) {
    ParticleEffect* e = Effect("effect { system s { type models { model_name models/test/box } } }");
    const ParticleVisualizer* v = e->systems[0]->visualizer;
    // Fails on errors that mention the model, its mesh or its copies; an error line without these
    // words passes here.
    for (const std::string& line : m_log.Errors())
        for (const char* word : {"Model", "mesh", "copies"}) EXPECT_EQ(line.find(word), std::string::npos) << line;
    RenderModel* model = GetModelManager()->Find("models/test/box");
    ASSERT_NE(model, nullptr);
    const Geometry* g = model->instancedGeometry;
    ASSERT_NE(g, nullptr);
    const uint32_t nv = m_box.vertexCount, ni = uint32_t(m_box.indices.size());
    EXPECT_EQ(v->PerBatch(), 108u);
    EXPECT_EQ(model->instancedCopies, 108u);
    // The source layout XNT with one more element, the register index that tells the shader which
    // particle a vertex belongs to.
    EXPECT_EQ(GetVertexTypeName(g->vertexType), "XNTI");
    EXPECT_EQ(g->vertexCount, 108u * nv);
    EXPECT_EQ(g->indexCount, 108u * ni);

    // Mirrors the vertex in the buffer: 12 bytes of position, 8 of normal, 8 of texture coordinate
    // and 4 of index make 32. The source vertex lacks the index and has 28, so the copies cannot
    // be compared as one run of bytes.
    struct Vertex {
        float x, y, z;
        int16_t n[4];
        float u, v;
        uint8_t index[4];
    };
    static_assert(sizeof(Vertex) == 32);
    ASSERT_EQ(VertexTypeStride(kVertexTypeXNTI), sizeof(Vertex));
    const std::vector<uint8_t> vb = RowBytes(g->vertexRows[0], sizeof(Vertex), g->vertexCount);
    const std::vector<uint8_t> ib = RowBytes(g->indexRow, 2, g->indexCount);
    ASSERT_EQ(vb.size(), size_t(g->vertexCount) * sizeof(Vertex));
    ASSERT_EQ(ib.size(), size_t(g->indexCount) * 2);
    const auto* vertices = reinterpret_cast<const Vertex*>(vb.data());
    const auto* indices = reinterpret_cast<const uint16_t*>(ib.data());
    // The source mesh's own vertices ("XNT": position, normal, texture coordinate).
    struct Source {
        float x, y, z;
        int16_t n[4];
        float u, v;
    };
    ASSERT_EQ(m_box.streams[0].bytes.size(), size_t(nv) * sizeof(Source));
    const auto* source = reinterpret_cast<const Source*>(m_box.streams[0].bytes.data());
    // Samples the first two copies, one in the middle and the last, where an error in the stride
    // or the offset would have grown largest.
    for (uint32_t c : {0u, 1u, 57u, 107u}) {
        for (uint32_t k = 0; k < nv; ++k) {
            const Vertex& q = vertices[c * nv + k];
            // The index is the first of the particle's two registers: copy 57 reads from 114. The
            // last copy has 214, which still fits in a byte.
            EXPECT_EQ(q.index[0], 2 * c) << c;
            EXPECT_EQ(q.x, source[k].x);
            EXPECT_EQ(q.y, source[k].y);
            EXPECT_EQ(q.z, source[k].z);
            // Normals may differ by one step because they can be rounded when packed again, while
            // positions and texture coordinates must match exactly.
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(q.n[i], source[k].n[i], 1) << k;
            EXPECT_EQ(q.u, source[k].u);
            EXPECT_EQ(q.v, source[k].v);
        }
        // Indices are moved by the vertices of the copies before: copy 2 adds 2 * nv to each
        // source index. Without that shift all copies would draw the vertices of copy 0.
        for (uint32_t i = 0; i < ni; ++i) EXPECT_EQ(indices[c * ni + i], m_box.indices[i] + c * nv) << c;
    }
}

TEST_F(ModelsDrawTest, LargerMeshesGetFewerCopies) {
    ParticleEffect* e = Effect("effect { system s { type models { model_name models/test/lathe } } }");
    const uint32_t copies = ModelInstanceCopies(m_lathe.vertexCount, uint32_t(m_lathe.indices.size()));
    ASSERT_EQ(m_lathe.vertexCount, 1000u);
    // Makes sure this mesh really meets a limit other than the batch size; otherwise the test
    // would repeat the box case.
    EXPECT_LT(copies, 108u);
    EXPECT_EQ(e->systems[0]->visualizer->PerBatch(), copies);
    const Geometry* g = GetModelManager()->Find("models/test/lathe")->instancedGeometry;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->vertexCount, copies * 1000u);
    // The last copy's indices stay within 16 bits and point at its own vertices.
    const std::vector<uint8_t> ib = RowBytes(g->indexRow, 2, g->indexCount);
    const auto* indices = reinterpret_cast<const uint16_t*>(ib.data());
    const uint32_t ni = uint32_t(m_lathe.indices.size());
    // Were the sum above 65535, the stored 16-bit index would wrap and differ from this 32-bit
    // expectation.
    EXPECT_EQ(indices[(copies - 1) * ni], m_lathe.indices[0] + (copies - 1) * 1000u);
}

TEST_F(ModelsDrawTest, BatchesQueueTheCopiesWithThePlacement) {
    ParticleEffect* e =
        Effect("effect { system s { lifetime 10 color 0xFF804020 type models { model_name models/test/box } } }");
    ParticleVisualizer* v = e->systems[0]->visualizer;
    ASSERT_NE(v->GetMaterial(), nullptr);
    EXPECT_EQ((v->GetMaterial()->pinWord & PinMask(kPinType)) >> 12, 5u);
    m_storage->Update(0.0f);
    ai::ParticleEffectInstance& r = Record(e);
    // 200 particles need two batches, 108 + 92. They also cross a block boundary at 128, so the
    // first batch is drawn from both blocks.
    Fill(r, 200);
    r.Draw();
    const Geometry* g = GetModelManager()->Find("models/test/box")->instancedGeometry;
    const uint32_t ni = uint32_t(m_box.indices.size());
    ASSERT_EQ(RenderQueueRecordCount(), 2u);
    EXPECT_EQ(RenderQueueRecord(0).geometry, g);
    // One record draws as many copies as there are particles in the batch, so the partly filled
    // second batch uses just the first 92 copies of the shared geometry.
    EXPECT_EQ(RenderQueueRecord(0).count, 108u * ni);
    EXPECT_EQ(RenderQueueRecord(1).count, 92u * ni);
    EXPECT_EQ(v->BatchCounter(), 2u);
    const MaterialParamValue* data = v->InstanceAt(1)->GetParam(kInstanceDataParam);
    ASSERT_NE(data, nullptr);
    // Two registers for each of the 92 particles, 184 in all, and not the full 216 of the
    // parameter.
    EXPECT_EQ(data->borrowedCount, 92u * 2u);
    // Blocks and particles go last to first: the second batch's first
    // particle is number 91, at x = 91, of unit size, unturned.
    const float* regs = static_cast<const float*>(data->data);
    // The first batch takes particles 199 down to 92, which leaves 91 as the first of the second
    // batch.
    EXPECT_EQ(regs[0], 91.0f);
    // The scale word holds 1024 >> 4 = 64 above its base of 4096, which stands for a scale of 1.
    EXPECT_EQ(std::floor(regs[3] - 4096.0f), 64.0f);
    // As a float this is 32768 + 128 + 32 / 256, which carries the bytes 0x80 and 0x20 of the
    // colour 0xFF804020. Comparing bits demands an exact match.
    EXPECT_EQ(BitsOfFloat(regs[4]), 0x47008020u);
    // Float 7 holds y and w of the rotation, 0 and 1 for a particle that is not turned.
    EXPECT_FLOAT_EQ(regs[7], PackQ(0.0f, 1.0f));
}

TEST_F(ModelsDrawTest, AnUnknownModelDrawsTheDefaultOne) {
    ParticleEffect* e = Effect("effect { system s { type models { model_name models/test/none } } }");
    // A missing model is logged as an error, but the effect still parses and its visualizer goes
    // on with the default model.
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Can't initialize ParticleVisModels 'test' with model 'models/test/none'"));
    RenderModel* fallback = GetModelManager()->GetDefaultModel();
    ASSERT_NE(fallback, nullptr);
    ASSERT_NE(fallback->instancedGeometry, nullptr);
    // The fallback gets instanced copies of its own, 108 of the square's 4 vertices. Three
    // particles then draw 3 x 6 indices from it.
    EXPECT_EQ(fallback->instancedGeometry->vertexCount, 108u * 4u);
    m_storage->Update(0.0f);
    ai::ParticleEffectInstance& r = Record(e);
    Fill(r, 3);
    r.Draw();
    ASSERT_EQ(RenderQueueRecordCount(), 1u);
    EXPECT_EQ(RenderQueueRecord(0).geometry, fallback->instancedGeometry);
    EXPECT_EQ(RenderQueueRecord(0).count, 3u * 6u);
}

TEST_F(ModelsDrawTest, VisualizersShareTheModelAndLetItGo) {
    ParticleEffect* a = Effect("effect { system s { type models { model_name models/test/box } } }");
    ParticleEffect* b = Effect(
        "effect { system s { type models { model_name models/test/box } } system t { type models { "
        "model_name models/test/box model_name models/test/lathe } } }");
    ASSERT_TRUE(a && b);
    RenderModel* box = GetModelManager()->Find("models/test/box");
    ASSERT_NE(box, nullptr);
    // Three systems name the box but two references remain. In system t the later model_name
    // replaces the earlier one and drops its reference, leaving one to a's system and one to s.
    EXPECT_EQ(box->refCount, 2);
    EXPECT_EQ(GetModelManager()->Find("models/test/lathe")->refCount, 1);
    // Both counts are taken before the effects go, so the checks below measure just what their
    // release frees and do not depend on what else is loaded, such as the default model.
    const int models = GetModelManager()->GetCount();
    const int geometries = GeometryCount();
    m_owned.clear();
    // The last user released each model and its instanced copies with it.
    EXPECT_EQ(GetModelManager()->Find("models/test/box"), nullptr);
    EXPECT_EQ(GetModelManager()->Find("models/test/lathe"), nullptr);
    EXPECT_EQ(GetModelManager()->GetCount(), models - 2);
    EXPECT_EQ(GeometryCount(), geometries - 4);  // two meshes, two instanced geometries
}

}  // namespace
}  // namespace vk2::rend::test
