// The grass system: "grass.dat" files and grass descriptions sorted into
// leaf lists, placeholder kinds, fade constants, and the per-frame draw
// into the render queue.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/console/cvar_table.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"
#include "render/model/model_writer.h"
#include "render/queue/render_queue.h"
#include "render/texture_fixture.h"
#include "world/drawing_fixture.h"
#include "world/grass/grass_system.h"
#include "world/grass/grass_writer.h"

namespace vk2::rend::test {
namespace {

// Runs the grass system on files written by the tests and checks what it stores and queues. The
// fixture supplies a material pattern, small box models, two neighbouring leaves and a camera. The
// tests then create a grass system, load files or a description into it, and read its lists, kinds
// and buffers. A drawing test has a fixed order: load, start a frame, mark the leaves seen, empty
// the render queue, draw. The grass system, the scene state, the console variables and the
// material hooks are shared by the whole program, so the fixture sets them up anew around each
// test.
constexpr const char* kGrassPatternText = R"(
vertex XNT
params 8
param InstanceData { float4x128 perInstance }
param BonesTransform { float4x24 perMaterial }
param UserParam0_Float4 { perMaterial }
param UserParam1_Float4 { float4x2 perInstance }
param UserParam2_Float4 { perMaterial }
param ColormapSampler { perInstance }
param LightmapSampler { perInstance }
param DiffuseSampler { perMaterial }
technique main { pass opacity conditions { Type 2 } ps default vs default }
technique blend { pass transparency conditions { Type 1 } ps default vs default }
technique other { pass opacity conditions { Type 3 } ps default vs default }
)";

// Hands out the static pointer by reference, so SetUp can fill it and TearDown can null it. The
// material hook captures nothing and reaches the pattern through this function.
MaterialPattern*& GrassPattern() {
    static MaterialPattern* pattern = nullptr;
    return pattern;
}

// Base of the grass tests. It holds no state of its own: it prepares shared state and offers
// helpers that write files, load them, mark leaves and copy out results.
class GrassTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        GrassPattern() = new MaterialPattern();
        GrassPattern()->Init();
        Lexan lexer;
        ASSERT_TRUE(lexer.OpenMemory(uint32_t(std::strlen(kGrassPatternText)), "grass.mmp", kGrassPatternText, 0));
        ASSERT_TRUE(GrassPattern()->Load("grass", lexer)) << m_log.All();
        // Starts from the hooks already in place and replaces one of them, so the others keep
        // working as the base fixture left them.
        ModelMaterialHooks hooks = GetModelMaterialHooks();
        hooks.createFromPattern = [](const char* name, Lexan& lexer) {
            // Any name but "grass" falls back to the leaf pattern. That makes models/g/plain a
            // model with the wrong material, which ADescriptionEndsAtABadKind needs.
            MaterialPattern* p = std::string(name) == "grass" ? GrassPattern() : LeafPattern();
            Material* m = CreateMaterialFromPattern(p);
            m->ParseDefaults(lexer);
            // The material leaves the hook with one more reference than it was created with.
            m->refCount.fetch_add(1);
            return m;
        };
        SetModelMaterialHooks(hooks);
        // These variables outlive a test, so they return to their defaults here and again in
        // TearDown; the numbers expected below rest on the defaults.
        for (CVar* v : {&cvars::g_drawGrass, &cvars::g_grassMaxDistance, &cvars::g_grassFalloffSoftness})
            v->SetString(v->DefaultText());
        // No description written by these tests names this model, so only the grass system itself
        // could ask for it.
        WriteGrassModel("models/misc/default_grass", "grass", 4);
        WriteGrassModel("models/g/tuft", "grass", 4);
        WriteGrassModel("models/g/flower", "grass", 2);
        WriteGrassModel("models/g/plain", "plain", 4);
        // tuft is alpha-tested and flower is not, so their instances land in alphaTestedLists and
        // blendedLists respectively.
        WriteDescription("levels/g/grass.txt", {{"tuft", "models/g/tuft", true}, {"flower", "models/g/flower", false}});
        // Zone 0: two leaves, x -100..0 and 0..100.
        LoadZones({OpenZone(0, Box(-100, 0, -100, 100, 10, 100),
                            {Box(-100, 0, -100, 0, 10, 100), Box(0, 0, -100, 100, 10, 100)})});
        // Distances are measured from (0, 2, -60) unless a test moves the camera. Grass near z = 0
        // lies about 60 units ahead.
        GetSceneState().ownCamera = Looking({0, 2, -60}, {0, 0, 1});
        GetSceneState().currentCamera = nullptr;
    }
    void TearDown() override {
        // The grass system goes first and the pattern last, after the base teardown, because the
        // materials the hook made for the grass models come from that pattern.
        GrassSystem::Destroy();
        for (CVar* v : {&cvars::g_drawGrass, &cvars::g_grassMaxDistance, &cvars::g_grassFalloffSoftness})
            v->SetString(v->DefaultText());
        DrawingTest::TearDown();
        GrassPattern()->Destroy();
        delete GrassPattern();
        GrassPattern() = nullptr;
    }

    // Writes a one-box model and its skin file. The copies count travels in the mesh's header word
    // and comes back as the kind's maxInstancesPerBatch: tuft is written with 4 and loads with 4.
    void WriteGrassModel(const std::string& name, const std::string& pattern, uint32_t copies) {
        writer::Model m;
        m.meshes.push_back(writer::MakeBoxMesh({0.1f, 0.1f, 0.1f}));
        m.meshes[0].headerWord = copies;
        Write(name + ".mdl", writer::BuildModelFile(m));
        Write(name + ".mdf", writer::BuildSkinFile({pattern}));
    }
    struct KindText {
        std::string name, model;
        bool alphaTested;
        std::string extra = "";
    };
    // Writes one block per kind, for example "grass tuft { model models/g/tuft alpha_test }".
    // Leaving out alpha_test makes the kind blended; extra is pasted in as it stands, for keys
    // such as dist_factor.
    void WriteDescription(const std::string& path, const std::vector<KindText>& kinds) {
        std::string text;
        for (const KindText& k : kinds)
            text += "grass " + k.name + " { model " + k.model + (k.alphaTested ? " alpha_test" : "") + " " + k.extra +
                    " }\n";
        Write(path, text);
    }
    // A fresh grass system over the scene's leaves.
    GrassSystem* Fresh() {
        // Destroying first means each call starts without kinds, areas or lists. A pointer from an
        // earlier call is dead afterwards.
        GrassSystem::Destroy();
        return GrassSystem::Create();
    }
    // Writes the file, then loads it against the zone's two leaves. The order of the leaves
    // matters: an instance on their shared face goes to the earlier one. Nothing is returned, so
    // callers judge the outcome by the log and the lists.
    void Load(GrassSystem* g, const std::string& path, const grass::GrassFile& f) {
        Write(path, grass::BuildGrassFile(f));
        std::vector<QuadTreeNode*> leaves = {&Leaf(0, 0), &Leaf(0, 1)};
        g->LoadFile(path.c_str(), leaves.data(), uint32_t(leaves.size()));
    }
    // Cells run area by area, with one cell per kind: cell = area * kinds + kind. With 2 kinds,
    // cell 5 holds the instances of area 2, kind 1. The areas differ by name alone and share one
    // centre and size.
    static grass::GrassFile File(uint32_t kinds, std::vector<std::vector<grass::Instance>> cells,
                                 const std::string& description = "levels/g/grass.txt", uint32_t areas = 1) {
        grass::GrassFile f;
        f.description = description;
        for (uint32_t a = 0; a < areas; ++a) f.areas.push_back({"textures/area" + std::to_string(a), 0, 0, 0, 50, 0, 25, 0});
        f.kindCount = kinds;
        f.cells = std::move(cells);
        return f;
    }
    static grass::Instance At(float x, float z, float y = 1.0f) {
        grass::Instance i;
        i.x = x, i.y = y, i.z = z;
        return i;
    }
    // Copies the four floats behind parameter 29 of the kind's first material. The result is a
    // snapshot, so a test calls this again after changing a variable.
    static std::vector<float> Fade(const GrassKind& k) {
        const MaterialParamValue* slot = k.model->materialTable[0]->GetParam(29);
        const float* p = static_cast<const float*>(slot->data);
        return {p[0], p[1], p[2], p[3]};
    }
    // One queued draw, copied out of the queue so that it can be compared after the queue changes.
    struct Drawn {
        MaterialInstance* instance;
        uint32_t count;
        float order;
    };
    // Keeps the queue's record order, so neighbouring entries can be compared for draw order.
    static std::vector<Drawn> Draws() {
        std::vector<Drawn> d;
        for (uint32_t i = 0; i < RenderQueueRecordCount(); ++i)
            d.push_back({RenderQueueRecord(i).instance, RenderQueueRecord(i).count, RenderQueueDistance(i)});
        return d;
    }
    // Bit n of the mask stands for image n, so the default marks both leaves in image 0. The frame
    // must be advanced before the marks are made, so that they belong to the frame about to be
    // drawn.
    void SeeBoth(uint32_t bits = 1u) {
        NextFrame();
        See(Leaf(0, 0), bits);
        See(Leaf(0, 1), bits);
    }
};

TEST_F(GrassTest, TwoFoldersWithOneDescriptionLoadBoth) {
    GrassSystem* g = Fresh();
    Load(g, "levels/g/a/grass.dat", File(2, {{At(-10, 0), At(10, 0)}, {At(5, 5)}}));
    Load(g, "levels/g/b/grass.dat", File(2, {{At(-20, 0)}, {}}));
    ASSERT_EQ(g->areas.size(), 2u);
    // Each file numbers its areas from 0, so the second file's area 0 becomes area 1 here but
    // keeps its own texture name.
    EXPECT_STREQ(g->areas[1].textureName.CStr(), "textures/area0");
    ASSERT_EQ(g->alphaTestedLists.size(), 3u);  // tuft: a's two leaves, b's one
    EXPECT_EQ(g->alphaTestedLists[0].leaf, &Leaf(0, 0));
    EXPECT_EQ(g->alphaTestedLists[1].leaf, &Leaf(0, 1));
    // The list of the second file points at the shifted area index, 0 + 1.
    EXPECT_EQ(g->alphaTestedLists[2].area, 1u);
    ASSERT_EQ(g->blendedLists.size(), 1u);
    EXPECT_EQ(g->blendedLists[0].area, 0u);
    EXPECT_EQ(g->GetTotalInstanceCount(), 4u);
    // Both files name the same description, so its two kinds are shared and not added twice.
    EXPECT_EQ(g->KindCount(), 2u);
    EXPECT_EQ(g->kinds[0].maxInstancesPerBatch, 4u);

    // Another description, a bad signature, broken files: refused, nothing added.
    WriteDescription("levels/g/other.txt", {{"x", "models/g/tuft", true}});
    // Clearing the log ties the message checked next to this load.
    m_log.Clear();
    Load(g, "levels/g/c/grass.dat", File(1, {{At(1, 1)}}, "levels/g/other.txt"));
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Невозможно объединить файлы травы с различными файлами описаний"));
    grass::GrassFile bad = File(1, {{At(1, 1)}});
    bad.signature = 7;
    Load(g, "levels/g/d/grass.dat", bad);
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Неверная сигнатура файла описания травы levels/g/d/grass.dat"));
    struct Broken {
        const char* what;
        grass::GrassFile f;
    };
    grass::GrassFile manyKinds = File(257, {});
    // Two rows of cells for a single area: a row without an area to belong to.
    grass::GrassFile moreRows = File(1, {{}, {}});
    moreRows.rows = 2;
    grass::GrassFile flat = File(1, {{At(1, 1)}});
    // A half size divides when the area's map rows are made (see AreaMapRows), so zero cannot be
    // accepted.
    flat.areas[0].halfSizeX = 0;
    grass::GrassFile nanArea = File(1, {{At(1, 1)}});
    nanArea.areas[0].angle = std::nanf("");
    for (const Broken& b : {Broken{"K 257", manyKinds}, Broken{"R > A", moreRows}, Broken{"half size 0", flat},
                            Broken{"NaN", nanArea}}) {
        m_log.Clear();
        Load(g, "levels/g/e/grass.dat", b.f);
        EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Grass file 'levels/g/e/grass.dat' corrupted")) << b.what;
    }
    std::vector<uint8_t> cut = grass::BuildGrassFile(File(2, {{At(-10, 0), At(10, 0)}, {At(5, 5)}}));
    // The file now ends 8 bytes before its data does, which the loader has to notice from the
    // size.
    cut.resize(cut.size() - 8);
    Write("levels/g/f/grass.dat", cut);
    m_log.Clear();
    std::vector<QuadTreeNode*> leaves = {&Leaf(0, 0), &Leaf(0, 1)};
    g->LoadFile("levels/g/f/grass.dat", leaves.data(), 2);
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "corrupted"));
    // Seven loads were refused since the last count, and areas and instances still stand at 2 and
    // 4: a refused file leaves no partial data behind.
    EXPECT_EQ(g->areas.size(), 2u);
    EXPECT_EQ(g->GetTotalInstanceCount(), 4u);
}

// The file counts 8 kinds but the description names 5, so kinds 5 to 7 are filled with
// placeholders. Instances refer to kinds by index, and the table must reach every index the file
// uses.
TEST_F(GrassTest, PlaceholderKindsFillTheTable) {
    GrassSystem* g = Fresh();
    std::vector<std::vector<grass::Instance>> cells(8);
    cells[7] = {At(3, 3)};
    WriteDescription("levels/g/five.txt", {{"a", "models/g/tuft", true}, {"b", "models/g/tuft", true},
                                           {"c", "models/g/tuft", true}, {"d", "models/g/tuft", true},
                                           {"e", "models/g/tuft", true}});
    Load(g, "levels/g/a/grass.dat", File(8, cells, "levels/g/five.txt"));
    ASSERT_EQ(g->KindCount(), 8u);
    for (int i = 0; i < 3; ++i) {
        const GrassKind& k = g->kinds[5 + i];
        // Placeholders are numbered from 0 on their own, not by kind index: kind 5 is "deleted_0"
        // and kind 7 is "deleted_2".
        EXPECT_EQ(std::string(k.name.CStr()), "deleted_" + std::to_string(i));
        EXPECT_EQ(k.distFactor, 50.0f);
        EXPECT_EQ(k.windIntensity, 0.0f);
        EXPECT_EQ(k.blended, 0u);
        ASSERT_NE(k.model, nullptr);
        // Two four-bit fields of the pin word, at bits 12 and 20, are checked apart from the rest
        // of the word.
        const uint32_t pins = k.model->materialTable[0]->pinWord;
        EXPECT_EQ((pins >> 12) & 15u, 3u);
        EXPECT_EQ((pins >> 20) & 15u, 1u);
    }
    // The one instance belongs to kind 7, a placeholder, and still gets a list: grass of a missing
    // kind is kept.
    EXPECT_EQ(g->alphaTestedLists.size(), 1u);

    // No block and no lists: one placeholder.
    Write("levels/g/empty.txt", std::string("nothing here\n"));
    // A new system is needed here, as the old one holds kinds from five.txt and refuses files that
    // name another description.
    g = Fresh();
    Load(g, "levels/g/b/grass.dat", File(1, {{}}, "levels/g/empty.txt"));
    ASSERT_EQ(g->KindCount(), 1u);
    EXPECT_STREQ(g->kinds[0].name.CStr(), "deleted_0");
}

// Reading stops at the first kind that cannot be used: "a" stays, "b" is refused and "c" is not
// reached, although it is valid. LoadDescription still returns true.
TEST_F(GrassTest, ADescriptionEndsAtABadKind) {
    struct Case {
        std::vector<KindText> kinds;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{{"a", "models/g/tuft", true}, {"b", "models/g/plain", true}, {"c", "models/g/tuft", true}},
         "Ошибочный файл модели травы 'models/g/plain'"},
        {{{"a", "models/g/tuft", true}, {"b", "", true}, {"c", "models/g/tuft", true}},
         "В файле описания травы 'levels/g/bad.txt' не указана модель для травы 'b'"},
    };
    for (const Case& c : cases) {
        std::string text;
        // Builds the text by hand, because WriteDescription writes the word "model" even when the
        // name is empty.
        for (const KindText& k : c.kinds) text += "grass " + k.name + " { " + (k.model.empty() ? "" : "model " + k.model) + " }\n";
        Write("levels/g/bad.txt", text);
        m_log.Clear();
        GrassSystem* g = Fresh();
        ASSERT_TRUE(g->LoadDescription("levels/g/bad.txt"));
        EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, c.message)) << m_log.All();
        ASSERT_EQ(g->KindCount(), 1u);
        EXPECT_STREQ(g->kinds[0].name.CStr(), "a");
    }
    // A description that cannot be opened keeps the kinds.
    GrassSystem* g = GetGrassSystem();
    m_log.Clear();
    EXPECT_FALSE(g->LoadDescription("levels/g/none.txt"));
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR,
                               "Can't open grass description file 'levels/g/none.txt'. Can't continue loading grass."));
    EXPECT_EQ(g->KindCount(), 1u);
}

TEST_F(GrassTest, InstancesGoToTheFirstLeafHoldingThem) {
    GrassSystem* g = Fresh();
    // x = 0 lies on both leaves' faces: the first takes it; x = 100 on the
    // second's far face; x = 101 and NaN in none.
    Load(g, "levels/g/a/grass.dat", File(1, {{At(0, 0), At(100, 0), At(101, 0), At(std::nanf(""), 0)}}));
    ASSERT_EQ(g->alphaTestedLists.size(), 2u);
    EXPECT_EQ(g->alphaTestedLists[0].leaf, &Leaf(0, 0));
    EXPECT_EQ(g->alphaTestedLists[0].Count(), 1u);
    EXPECT_EQ(g->alphaTestedLists[1].Count(), 1u);
    // Two of the four instances found no leaf; they are dropped and not counted.
    EXPECT_EQ(g->GetTotalInstanceCount(), 2u);
}

TEST_F(GrassTest, FadeConstantsFollowTheVariables) {
    WriteDescription("levels/g/one.txt", {{"a", "models/g/tuft", true, "dist_factor 1"}});
    GrassSystem* g = Fresh();
    ASSERT_TRUE(g->LoadDescription("levels/g/one.txt"));
    EXPECT_EQ(Fade(g->kinds[0]), (std::vector<float>{10.0f, 0.05f, 0, 0}));
    cvars::g_grassMaxDistance.SetFloat(100.0f);
    // Setting the variable is enough to update the material, with no reload or draw in between.
    // The first constant stays at 10, and 10 / 0.1 gives 100, the distance just set.
    EXPECT_EQ(Fade(g->kinds[0]), (std::vector<float>{10.0f, 0.1f, 0, 0}));
    RenderModel* model = g->kinds[0].model;
    // The extra reference keeps the model and its material alive through Destroy, so the constants
    // can still be read afterwards.
    ++model->refCount;
    GrassSystem::Destroy();
    cvars::g_grassMaxDistance.SetFloat(50.0f);
    const float* p = static_cast<const float*>(model->materialTable[0]->GetParam(29)->data);
    // Still the value for 100: once the system is destroyed, a change of the variable no longer
    // reaches its old models.
    EXPECT_EQ(p[1], 0.1f);
    ReleaseModelReference(model);
}

TEST_F(GrassTest, NothingIsDrawnWhenSwitchedOff) {
    GrassSystem* g = Fresh();
    Load(g, "levels/g/a/grass.dat", File(2, {{At(-10, 0)}, {At(10, 0)}}));
    SeeBoth();
    // Each variable alone must stop the drawing, so each is put back to its default before the
    // next is tried. The leaves stay marked throughout, as no new frame begins.
    for (auto [name, value] : {std::pair{&cvars::g_drawGrass, "0"}, {&cvars::g_grassMaxDistance, "0"}}) {
        name->SetString(value);
        EmptyRenderQueue();
        g->Draw();
        EXPECT_EQ(RenderQueueRecordCount(), 0u);
        name->SetString(name->DefaultText());
    }
    // The same scene with both variables restored gives two draws, one per kind, which shows that
    // the empty queues came from the variables.
    EmptyRenderQueue();
    g->Draw();
    EXPECT_EQ(RenderQueueRecordCount(), 2u);
    EXPECT_EQ(g->drawCount, 2u);
    EXPECT_EQ(g->GetVisibleInstanceCount(), 2u);
}

// The camera distances are about 100, 90, 80, 70 and 60, with the kinds taking turns f, g, f, g,
// f. The kinds also sit in different leaves, so the sort has to work across lists. A change of
// kind ends a batch, which gives five batches although f could hold 2 instances and g 4.
TEST_F(GrassTest, BlendedInstancesGoFarToNearInAlternatingBatches) {
    GrassSystem* g = Fresh();
    WriteDescription("levels/g/two.txt", {{"f", "models/g/flower", false}, {"g", "models/g/tuft", false}});
    // Distances from the camera at z = -60: kinds interleave by distance.
    Load(g, "levels/g/a/grass.dat",
         File(2, {{At(-1, 40), At(-1, 20), At(-1, 0)}, {At(1, 30), At(1, 10)}}, "levels/g/two.txt"));
    SeeBoth();
    EmptyRenderQueue();
    g->Draw();
    const std::vector<Drawn> d = Draws();
    ASSERT_EQ(d.size(), 5u);
    // Each batch is one instance here; their orders fall.
    for (size_t i = 1; i < d.size(); ++i) EXPECT_GT(d[i - 1].order, d[i].order);
    EXPECT_EQ(g->kinds[0].usedDrawInstances, 3u);
    EXPECT_EQ(g->kinds[1].usedDrawInstances, 2u);
    // The buffer holds them far to near.
    EXPECT_EQ(g->instanceBuffer[2], 40.0f);
    EXPECT_EQ(g->instanceBuffer[8 + 2], 30.0f);
    EXPECT_EQ(g->instanceBuffer[4 * 8 + 2], 0.0f);
    EXPECT_FLOAT_EQ(d[0].order, 1.0f + 1.0f + 100.0f * 100.0f);  // the batch mean of d²

    // A second frame makes no new material instance.
    const size_t made = g->kinds[0].drawInstances.size();
    SeeBoth();
    EmptyRenderQueue();
    g->Draw();
    EXPECT_EQ(g->kinds[0].drawInstances.size(), made);
}

TEST_F(GrassTest, BatchesHoldAtMostTheModelsCopies) {
    GrassSystem* g = Fresh();
    std::vector<grass::Instance> many;
    // All x are negative, which keeps the ten instances in the first leaf and so in one list.
    for (int i = 0; i < 10; ++i) many.push_back(At(-1.0f - float(i), float(i)));
    Load(g, "levels/g/a/grass.dat", File(1, {many}));
    SeeBoth();
    EmptyRenderQueue();
    g->Draw();
    const std::vector<Drawn> d = Draws();
    ASSERT_EQ(d.size(), 3u);  // 4 + 4 + 2
    const uint32_t perInstance = g->kinds[0].indicesPerInstance;
    // A batch is drawn by index count: its number of instances times the indices of one copy.
    EXPECT_EQ(d[0].count, 4 * perInstance);
    EXPECT_EQ(d[2].count, 2 * perInstance);
}

TEST_F(GrassTest, ALeafSeenInImagesOneAndTwoDrawsInImageOne) {
    GrassSystem* g = Fresh();
    Load(g, "levels/g/a/grass.dat", File(1, {{At(10, 0)}}));
    // Image 1 shows the world shifted by (200, 3, 0). The camera moves to x = 200 as well, so the
    // shifted grass is in front of it.
    float* o = GetSceneState().publishedViews.imageOffsets[1];
    o[0] = 200.0f, o[1] = 3.0f, o[2] = 0.0f;
    GetSceneState().ownCamera = Looking({200, 2, -60}, {0, 0, 1});
    NextFrame();
    See(Leaf(0, 1), (1u << 1) | (1u << 2));
    EmptyRenderQueue();
    g->Draw();
    // Two image bits are set, yet the leaf is drawn once.
    ASSERT_EQ(RenderQueueRecordCount(), 1u);
    // The buffer holds shifted positions: 10 + 200 = 210, and below 1 + 3 = 4.
    EXPECT_EQ(g->instanceBuffer[0], 210.0f);
    EXPECT_EQ(g->instanceBuffer[1], 4.0f);
}

TEST_F(GrassTest, TheSortAndInstanceBuffersBoundTheFrame) {
    GrassSystem* g = Fresh();
    WriteDescription("levels/g/mix.txt", {{"f", "models/g/flower", false}, {"t", "models/g/tuft", true}});
    // Lays n instances in rows of 20, 0.1 apart in x. Every row used here stays on one side of x =
    // 0, so each cell becomes a single list.
    auto row = [](int n, float x0) {
        std::vector<grass::Instance> v;
        for (int i = 0; i < n; ++i) v.push_back(At(x0 + float(i % 20) * 0.1f, float(i / 20) * 0.05f));
        return v;
    };
    // Area 0: 2,100 blended (past the sort buffer: not taken); area 1: 2,000
    // blended (taken, 4,000 float4); area 2: an alpha-tested list of 2,100
    // (past the instance buffer: skipped whole) and area 3 one of 10 (drawn).
    grass::GrassFile f = File(2, {row(2100, -5), {}, row(2000, -3), {}, {}, row(2100, 1), {}, row(10, 3)},
                              "levels/g/mix.txt", 4);
    Load(g, "levels/g/a/grass.dat", f);
    // Loading stores all of them, 2100 + 2000 + 2100 + 10; the buffer bounds apply when drawing.
    ASSERT_EQ(g->GetTotalInstanceCount(), 6210u);
    SeeBoth();
    EmptyRenderQueue();
    g->Draw();
    // A list is taken whole or left out, and one that is left out does not end the pass: area 1
    // follows the refused area 0, and area 3 the refused area 2.
    EXPECT_EQ(g->kinds[0].visibleInstances, 2000u);
    EXPECT_EQ(g->kinds[1].visibleInstances, 10u);
}

TEST_F(GrassTest, AreaMapRows) {
    GrassSystem* g = Fresh();
    grass::GrassFile f = File(2, {{}, {At(12, 0)}});
    f.areas[0] = {"textures/area0", 10, 0, -20, 50, 0, 25, 0};
    // The maps must exist before the load, since the area finds them by its texture name and
    // colorMap is checked right after it.
    Write("textures/area0.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
    Write("textures/area0_lm.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
    Load(g, "levels/g/a/grass.dat", f);
    ASSERT_NE(g->areas[0].colorMap, nullptr);
    SeeBoth();
    EmptyRenderQueue();
    g->Draw();
    ASSERT_EQ(g->kinds[1].drawInstances.size(), 1u);
    const MaterialParamValue* slot = g->kinds[1].drawInstances[0]->GetParam(30);
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(slot->data, nullptr);
    const float* p = static_cast<const float*>(slot->data);
    const std::vector<float> rows(p, p + 8);
    // The rows map world x and z to the area's 0..1 range, scaled by 1 / (2 * half size): 1 / 100
    // and 1 / 50. At the centre (10, -20), 0.01 * 10 + 0.4 = 0.5 and -0.02 * -20 + 0.1 = 0.5. The
    // second row is negative, so that coordinate falls as z grows.
    const std::vector<float> want = {0.01f, 0, 0.4f, 0, 0, -0.02f, 0.1f, 0};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(rows[i], want[i], 1e-6f) << i;
}

}  // namespace
}  // namespace vk2::rend::test
