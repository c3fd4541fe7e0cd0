// The model manager: shared names, the default model, kept models and the
// purge, the registry's limit and the model list command; and saving tuned
// sequence values into a model description.
#include <fstream>

#include "core/console/console_commands.h"
#include "render/material/material_manager.h"
#include "model_fixture.h"
#include "render/model/render_entity.h"

namespace vk2::rend::test {
namespace {

// Follows one model through its life: shared under one name, dropped with its last user, kept by a
// precache, purged, and still in use when everything is unloaded.
TEST_F(ModelTest, NamesDefaultModelAndReleases) {
    WriteDefaultModel();
    WriteBareModel("models/crate", BoxModel());
    // Case and the kind of slash don't matter: both spellings lead to one entry in the registry.
    RenderModel* a = Manager().GetModel("Models/Crate");
    RenderModel* b = Manager().GetModel("models\\crate");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // The default model's files exist but it isn't counted yet, as it is loaded when first needed.
    EXPECT_EQ(Manager().GetCount(), 1);
    EXPECT_FALSE(Manager().WasDefaultModelUsed());

    LogCapture log;
    RenderModel* missing = Manager().GetModel("models/none");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(std::string(missing->name.CStr()), "models\\misc\\no_model");
    EXPECT_EQ(missing, Manager().GetDefaultModel());
    // Handing out the default model adds no reference, so a caller that stores it has to take its
    // own.
    EXPECT_EQ(missing->refCount, 1);  // the manager's own reference
    EXPECT_TRUE(Manager().WasDefaultModelUsed());
    EXPECT_EQ(log.Errors().back(), "Model 'models/none' not found - using default model");
    // Reading the flag doesn't clear it. It describes the latest GetModel, and the successful call
    // below sets it back.
    EXPECT_TRUE(Manager().WasDefaultModelUsed());
    Manager().GetModel("models/crate");
    EXPECT_FALSE(Manager().WasDefaultModelUsed());

    // An unkept model goes with its last user; a kept one waits for the purge.
    {
        // GetModel returns the model with no reference taken. The entity takes the first one, and
        // its end at the closing brace drops the count to zero and unloads the model, so a and b
        // must not be used after this.
        RenderEntity e;
        e.SetModel(a, 0);
    }
    EXPECT_EQ(Manager().Find("models/crate"), nullptr);
    ASSERT_TRUE(Manager().Precache("models/crate", true));
    RenderModel* kept = Manager().Find("MODELS/CRATE");
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->kept);
    {
        RenderEntity e;
        e.SetModel(kept, 0);
    }
    EXPECT_EQ(Manager().Find("models/crate"), kept);
    // Even an explicit release leaves a kept model in place; the count of 2 is this one and the
    // default model.
    Manager().ReleaseModel(kept);
    EXPECT_EQ(Manager().GetCount(), 2);
    Manager().PurgeUnreferenced();
    EXPECT_EQ(Manager().Find("models/crate"), nullptr);
    // The manager's own reference protects the default model from the purge. UnloadAll below
    // removes it as well, which brings the count to 0.
    EXPECT_EQ(Manager().GetCount(), 1);  // the default model stays

    // A model still in use at shutdown is reported and destroyed.
    ++Manager().GetModel("models/crate")->refCount;  // a user that never lets go
    Manager().UnloadAll();
    EXPECT_EQ(Manager().GetCount(), 0);
    bool reported = false;
    // Looks through the whole log, since the line need not be the last one written during the
    // unloading.
    for (const std::string& line : log.Errors()) reported = reported || line == "Model 'models\\crate' has references (1)";
    EXPECT_TRUE(reported);
}

// The flag is set although there is nothing to fall back on, so it tells that the requested model
// failed and not that the returned pointer can be used.
TEST_F(ModelTest, WithoutTheDefaultModelAMissingModelIsNull) {
    LogCapture log;
    EXPECT_EQ(Manager().GetModel("models/none"), nullptr);
    EXPECT_TRUE(Manager().WasDefaultModelUsed());
    EXPECT_EQ(Manager().GetDefaultModel(), nullptr);
}

TEST_F(ModelTest, ListCommandAndTheRegistryLimit) {
    LogCapture log;
    ASSERT_TRUE(ExecuteCommandLine("cl_listModels"));
    std::vector<std::string> lines = log.Console();
    ASSERT_GE(lines.size(), 2u);
    // The listing is checked from its end, where the rule and the total stand, so lines captured
    // ahead of it don't matter.
    EXPECT_EQ(lines[lines.size() - 2], "^5" + std::string(68, '-'));
    EXPECT_EQ(lines.back(), "Total number of models:         0");

    writer::Model tiny;
    tiny.meshes.push_back(writer::MakeSquareMesh(1.0f));
    const std::vector<uint8_t> mdl = writer::BuildModelFile(tiny);
    const std::string mdf = writer::BuildSkinFile({"p"});
    // One pair of files more than the registry holds: with a limit of 512 this writes m0 to m512.
    // The last model has sound files, so the limit is the reason for its refusal.
    for (int i = 0; i <= ModelManager::kMaxModels; ++i) {
        Write("models/many/m" + std::to_string(i) + ".mdl", mdl);
        Write("models/many/m" + std::to_string(i) + ".mdf", mdf);
    }
    for (int i = 0; i < ModelManager::kMaxModels; ++i)
        ASSERT_TRUE(Manager().Precache(("models/many/m" + std::to_string(i)).c_str(), false)) << i;
    EXPECT_FALSE(Manager().Precache("models/many/m512", false));
    EXPECT_EQ(log.Errors().back(), "Model 'models\\many\\m512' not loaded: the registry holds 512 models already");
    ASSERT_TRUE(ExecuteCommandLine("cl_listModels"));
    lines = log.Console();
    // The third line from the end is the last model's row, ahead of the rule and the total. The
    // refused m512 has left no row behind.
    EXPECT_EQ(lines[lines.size() - 3], " 0 models\\many\\m511");
    EXPECT_EQ(lines.back(), "Total number of models:         512");
}

// Prepares a mesh, a skin file and an animation for a description that each test writes itself.
// The animation's length of 2 seconds enters into the frame numbers that are saved.
class SaveModelTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        Write("models/t/t.mdl", writer::BuildModelFile(BoxModel(1)));
        Write("models/t/s.mdf", writer::BuildSkinFile({"p"}));
        writer::Animation a;
        a.length = 2.0f;
        a.tracks = {writer::Track{0, 1, {{0.0f, {}, {}}}}};
        Write("models/t/w.anim", writer::BuildAnimationFile(a));
    }
};

// Tuned values go back into the text of the description. The comparison covers the whole file, so
// order, tabs and untouched lines have to survive the save.
TEST_F(SaveModelTest, RewritesValuesInPlaceAndAddsMissingLines) {
    const std::string text =
        "mesh t\nskin default s\n"
        "anim run\n{\n\tfile w\n\tspeed 1.0\n\tblendFramesTo WALK 6\n\tfc\n\t{\n\t\tframe 12 sound a\n\t}\n}\n"
        "anim idle\n{\n\tfile w\n}\n";
    Write("models/t/t.model", text);
    RenderModel* m = Manager().GetModel("models/t/t");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->sequences.size(), 2u);
    m->sequences[0]->speed = 1.5f;
    // Kept in seconds but written in frames: 0.5 seconds becomes 12 frames, at 24 frames a second.
    m->sequences[0]->blendTimes[0].seconds = 0.5f;
    // A position is a fraction of the whole animation. 0.75 of 2 seconds is 1.5 seconds, or frame
    // 36; the new speed of 1.5 has no part in it.
    m->sequences[0]->frameCommands[0].position = 0.75f;
    m->sequences[1]->speed = 0.5f;
    // The idle block has neither a speed nor a defaultBlendTime line, so both are added ahead of
    // its closing brace. For run, the existing lines are changed where they stand.
    m->sequences[1]->defaultBlendTime = 0.2f;
    ASSERT_TRUE(m->SaveModelFile());
    EXPECT_EQ(Read("models/t/t.model"),
              "mesh t\nskin default s\n"
              "anim run\n{\n\tfile w\n\tspeed 1.500\n\tblendFramesTo WALK 12.000\n\tfc\n\t{\n\t\tframe 36.000 sound a\n"
              "\t}\n}\n"
              "anim idle\n{\n\tfile w\n\tspeed 0.500\n\tdefaultBlendTime 0.200\n}\n");
    // No temporary file may stay behind next to the saved description.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "models/t/t.model.tmp"));
}

// An included animation becomes a sequence like any other, but its text isn't in the description.
// The save is refused as a whole, and the file keeps its old content.
TEST_F(SaveModelTest, AnIncludedAnimLeavesTheFileUntouched) {
    Write("models/t/more.inc", std::string("anim more\n{\n\tfile w\n\tspeed 1\n}\n"));
    const std::string text = "mesh t\nskin default s\n#include <more.inc>\n";
    Write("models/t/t.model", text);
    RenderModel* m = Manager().GetModel("models/t/t");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->sequences.size(), 1u) << ::testing::PrintToString(m_log.Errors());
    m->sequences[0]->speed = 2.0f;
    LogCapture log;
    EXPECT_FALSE(m->SaveModelFile());
    EXPECT_EQ(Read("models/t/t.model"), text);
    // The refusal must be explained in the log, as the return value alone doesn't tell the user
    // which animation stands in the way.
    EXPECT_NE(log.Errors().back().find("comes from an included file"), std::string::npos);
}

}  // namespace
}  // namespace vk2::rend::test

namespace vk2::rend::test {
namespace {

// The bundled data: the default model loads with the default material.
class BundledModelTest : public RecordingDeviceFixture {
protected:
    // Mounts the bundled data and installs no material hooks, so models get real materials here
    // and not the counted ones of ModelTest.
    void SetUp() override {
        RecordingDeviceFixture::SetUp();
        // The process id in the name keeps test runs side by side from sharing one list file.
        m_list = std::filesystem::path(::testing::TempDir()) /
                 ("vk2_bundled_models_" + std::to_string(::getpid()) + ".txt");
        std::ofstream(m_list) << VK2_FIXTURES_DIR "/../../data\n";
        ASSERT_TRUE(FileServer::Init(m_list.c_str()));
        ModelManager::Create();
    }
    void TearDown() override {
        // Goes first because the models were made on the device and from the file server, both of
        // which are shut down after it.
        ModelManager::Destroy();
        FileServer::Shutdown();
        std::filesystem::remove(m_list);
        RecordingDeviceFixture::TearDown();
    }
    std::filesystem::path m_list;
};

TEST_F(BundledModelTest, DefaultModelStandsInForAMissingOne) {
    RenderModel* model = GetModelManager()->GetModel("models/not_there");
    ASSERT_NE(model, nullptr) << ::testing::PrintToString(m_log.Errors());
    EXPECT_TRUE(GetModelManager()->WasDefaultModelUsed());
    EXPECT_EQ(std::string(model->name.CStr()), "models\\misc\\no_model");
    ASSERT_EQ(model->meshCount, 1);
    ASSERT_EQ(model->skinCount, 1);
    Material* material = model->skins[0].materials[0];
    ASSERT_NE(material, nullptr);
    // Shows that the skin's material is the material manager's default one, and not just some
    // material that isn't null.
    EXPECT_EQ(material->pattern, GetMaterialManager()->DefaultPattern());
    // The largest x of the model, which tells the bundled mesh from an empty one.
    EXPECT_EQ(model->bounds[3], 0.25f);
}

}  // namespace
}  // namespace vk2::rend::test
