// Model packs over the recording device: the models, textures and sound bank
// a pack file lists, in document order, held until the pack is unloaded;
// repeated and overlong lists, repeated and incomplete banks, files the
// pack cannot use.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio/audio_banks.h"
#include "audio/sound_system.h"
#include "core/files/async_reads.h"
#include "core/jobs/jobs.h"
#include "entity/model_pack.h"
#include "render/model_fixture.h"
#include "render/texture_fixture.h"

namespace vk2::rend::test {
namespace {

namespace fs = std::filesystem;

// The sound layer opens OpenAL Soft's wave-file output; its configuration
// is read at the first OpenAL call, so it is set here, at static
// initialisation, in a folder of this process's own.
struct WaveOutput {
    fs::path folder = fs::temp_directory_path() / ("vk2_model_pack_audio_" + std::to_string(::getpid()));
    WaveOutput()
    {
        fs::create_directories(folder);
        std::ofstream(folder / "alsoft.conf") << "[wave]\nfile = " << (folder / "out.wav").string() << "\n";
        ::setenv("ALSOFT_CONF", (folder / "alsoft.conf").c_str(), 1);
        ::setenv("ALSOFT_DRIVERS", "wave", 1);
    }
    // The error_code overload is used because an exception leaving a destructor would end the
    // process; a folder that can't be removed is ignored.
    ~WaveOutput()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};
WaveOutput g_waveOutput;

// An environment's TearDown runs once, after the last test, so the worker threads serve all tests
// and are stopped before the process leaves main.
class StopJobThreads : public ::testing::Environment {
public:
    void TearDown() override { StopWorkerThreads(); }
};
// The initialiser registers the environment before main runs the tests. GoogleTest takes ownership
// of the object, so nothing here deletes it.
const auto* const g_stopJobThreads = ::testing::AddGlobalTestEnvironment(new StopJobThreads);

// The smallest project text these tests use: a header line, the project's name and one category.
std::string Project(const std::string& name)
{
    return "vk2-sound-project 1\nproject " + name + "\ncategory default\n";
}

// Adds two box models, a texture and sound projects to the model fixture, and a running sound
// system. The tests write pack files that refer to these by name.
class ModelPackTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // The default model must exist, because a pack that lists a missing model is given this
        // one in its place.
        WriteDefaultModel();
        WriteBareModel("models/tree", BoxModel());
        WriteBareModel("models/rock", BoxModel());
        WriteRaw("textures/misc/no_texture.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
        WriteRaw("textures/bark.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
        WriteText("sound/vd.fev", Project("vd"));
        WriteText("sound/birds.fev", Project("birds"));
        WriteText("sound/wind.fev", Project("wind"));
        SoundSystem::Create();
        // A failed assertion in SetUp keeps the test body from running, so no test works on a
        // sound system that did not open.
        ASSERT_TRUE(SoundSystem::Get()->Init()) << "the wave-file output did not open";
    }
    void TearDown() override
    {
        // The sound system goes before the base fixture it was created on top of.
        SoundSystem::Destroy();
        ModelTest::TearDown();
    }
    void WriteRaw(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        const fs::path p = m_dir / relative;
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the file server is told about the file.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        FileServer::AddFile(p.c_str());
    }
    void WriteText(const std::string& relative, const std::string& text)
    {
        WriteRaw(relative, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // A pack file of the given children.
    std::string WritePack(const std::string& name, const std::string& children)
    {
        // The children are pasted in as they are, so the caller supplies well-formed XML, or
        // malformed on purpose. The path returned is relative, in the form Load takes.
        WriteText("packs/" + name, "<?xml version=\"1.0\"?>\n<model_pack>\n" + children + "</model_pack>\n");
        return "packs/" + name;
    }
    // The texture reads queued by a load run to their end.
    static void FinishReads()
    {
        // Starts the queued reads, then hands out their callbacks until none are left. The short
        // sleep lets the reading threads get on between rounds.
        StartAsyncLoading(nullptr);
        while (DispatchAsyncLoadCallbacks())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

TEST_F(ModelPackTest, LoadsItsListInDocumentOrderAndReleasesItOnUnload)
{
    // Only three of these entries besides the bank count: the texture, rock and the last tree. The
    // tags Model and mesh, the model without a file and the comment are passed over without an
    // error.
    const std::string path = WritePack("level.xml",
                                       "  <texture f=\"Textures/Bark.DDS\"/>\n"
                                       "  <model f=\"models/rock.mdl\"/>\n"
                                       "  <Model f=\"models/tree\"/>\n"  // names are case-sensitive
                                       "  <mesh f=\"models/tree\"/>\n"
                                       "  <model/>\n"
                                       "  <!-- a comment -->\n"
                                       "  <model f=\"Models/Tree.MDL\"/>\n"
                                       "  <sound_project bank=\"birds\" f=\"sound/birds.fev\"/>\n");
    ai::ModelPack pack;
    LogCapture log;
    ASSERT_TRUE(pack.Load(path.c_str()));
    // The texture is only queued by Load, so its read is finished before the results are checked.
    FinishReads();
    EXPECT_STREQ(pack.path.CStr(), path.c_str());
    ASSERT_EQ(pack.modelCount, 2);
    // Names are stored in one form: lower case, backslashes, no extension. So "Models/Tree.MDL"
    // becomes "models\tree".
    EXPECT_STREQ(pack.models[0]->name.CStr(), "models\\rock");
    EXPECT_STREQ(pack.models[1]->name.CStr(), "models\\tree");
    // A count of 1 shows that the pack holds the sole reference, which is why Unload below makes
    // the model disappear.
    EXPECT_EQ(pack.models[0]->refCount, 1);
    ASSERT_EQ(pack.textureCount, 1);
    EXPECT_STREQ(pack.textures[0]->texMap->name.CStr(), "textures\\bark");
    EXPECT_EQ(pack.textures[0]->refCount.load(), 1);
    EXPECT_STREQ(pack.bankName.CStr(), "birds");
    ASSERT_NE(Fmod_FindBank("birds"), nullptr);
    EXPECT_TRUE(Fmod_FindBank("birds")->ready);
    // The streamed part runs only if the check fails, so front() isn't called on an empty list.
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();

    pack.Unload();
    EXPECT_EQ(pack.modelCount, 0);
    EXPECT_EQ(pack.textureCount, 0);
    EXPECT_TRUE(pack.bankName.IsEmpty());
    // With the pack's references gone, the models, the texture and the bank can no longer be
    // found, not merely detached from the pack.
    EXPECT_EQ(Manager().Find("models/rock"), nullptr);
    EXPECT_EQ(Manager().Find("models/tree"), nullptr);
    EXPECT_EQ(FindTexMapByName("textures\\bark"), nullptr);
    EXPECT_EQ(Fmod_FindBank("birds"), nullptr);
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

// Bank names match without regard to case: "Birds" finds the bank loaded as "birds". Each pack
// holds its own claim on it, so the first Unload leaves the bank in place and the second removes
// it.
TEST_F(ModelPackTest, ABankTwoPacksNameStaysUntilTheLastOfThemIsUnloaded)
{
    const std::string a = WritePack("a.xml", "  <sound_project bank=\"birds\" f=\"sound/birds.fev\"/>\n");
    const std::string b = WritePack("b.xml", "  <sound_project bank=\"Birds\" f=\"sound/birds.fev\"/>\n");
    ai::ModelPack first, second;
    ASSERT_TRUE(first.Load(a.c_str()));
    ASSERT_TRUE(second.Load(b.c_str()));
    ASSERT_NE(Fmod_FindBank("birds"), nullptr);
    second.Unload();
    EXPECT_NE(Fmod_FindBank("birds"), nullptr);
    first.Unload();
    EXPECT_EQ(Fmod_FindBank("birds"), nullptr);
}

// A repeated model is reported as an error but still takes a slot and a reference, so that Unload
// can release one reference per slot.
TEST_F(ModelPackTest, AModelListedTwiceHoldsTwoReferences)
{
    // "Models/Tree.MDL" and "models\tree" name one model.
    const std::string path = WritePack("twice.xml",
                                       "  <model f=\"Models/Tree.MDL\"/>\n"
                                       "  <model f=\"models\\tree\"/>\n");
    ai::ModelPack pack;
    LogCapture log;
    ASSERT_TRUE(pack.Load(path.c_str()));
    ASSERT_EQ(pack.modelCount, 2);
    EXPECT_EQ(pack.models[0], pack.models[1]);
    RenderModel* tree = pack.models[0];
    EXPECT_EQ(tree->refCount, 2);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "ModelPack::Load: model 'models\\tree' already loaded"), 1);

    pack.Unload();
    // The two slots are released in turn: the first release leaves one reference and logs this
    // message, the second brings the count to 0.
    EXPECT_EQ(log.Count(LogLevel::ERROR, "ModelPack::Unload: model 'models\\tree' is still referenced"), 1);
    EXPECT_EQ(Manager().Find("models/tree"), nullptr);  // gone with the second reference
}

TEST_F(ModelPackTest, LimitsAndRefusedEntries)
{
    std::string many;
    // 300 entries against a limit of 256: the next one past the limit stops the reading, so the
    // message appears once and not 44 times.
    for (int i = 0; i < 300; ++i)
        many += "  <model f=\"models/tree\"/>\n";
    many += "  <texture f=\"textures/bark\"/>\n";  // after the stop: not read
    {
        ai::ModelPack pack;
        LogCapture log;
        // Reaching the limit is not a failure; Load returns true and the pack keeps what it took.
        EXPECT_TRUE(pack.Load(WritePack("many.xml", many).c_str()));
        EXPECT_EQ(pack.modelCount, 256);
        // All slots hold the same model, one reference for each of the 256.
        EXPECT_EQ(pack.models[255]->refCount, 256);
        EXPECT_EQ(pack.textureCount, 0);
        EXPECT_EQ(log.Count(LogLevel::ERROR, "ModelPack::Load: too many models in pack 'packs/many.xml'"), 1);
        pack.Unload();
        EXPECT_EQ(Manager().Find("models/tree"), nullptr);
    }
    struct Case {
        const char* what;
        std::string children;
        const char* error;
        const char* bank;  // the bank the pack holds afterwards
    };
    // Each case is a bad entry that costs one error but doesn't make Load fail. With two banks the
    // first is kept; a bank without a file, or a file without a name, is dropped.
    const std::vector<Case> cases = {
        {"second bank",
         "  <sound_project bank=\"birds\" f=\"sound/birds.fev\"/>\n"
         "  <sound_project bank=\"wind\" f=\"sound/wind.fev\"/>\n",
         "ModelPack::Load: too many <sound_project> tags, only one allowed", "birds"},
        {"no file", "  <sound_project bank=\"wind\"/>\n", "ModelPack::Load: empty <sound_project> tag", ""},
        {"no bank", "  <sound_project f=\"sound/wind.fev\"/>\n", "ModelPack::Load: empty <sound_project> tag", ""},
        {"missing project", "  <sound_project bank=\"none\" f=\"sound/none.fev\"/>\n",
         "ModelPack::Load: Async_LoadAudioProject() for 'sound/none.fev' failed", ""},
        {"missing model", "  <model f=\"models/none\"/>\n", "Model 'models\\none' not found - using default model", ""},
    };
    for (const Case& c : cases) {
        ai::ModelPack pack;
        LogCapture log;
        // The same file name is rewritten for each case, so each Load must read the file afresh.
        EXPECT_TRUE(pack.Load(WritePack("case.xml", c.children).c_str())) << c.what;
        EXPECT_EQ(log.Count(LogLevel::ERROR, c.error), 1) << c.what;
        EXPECT_STREQ(pack.bankName.CStr(), c.bank) << c.what;
        pack.Unload();
        // Both banks are looked up whatever the case was, so neither a refused bank nor one left
        // from the case before can linger.
        EXPECT_EQ(Fmod_FindBank("wind"), nullptr) << c.what;
        EXPECT_EQ(Fmod_FindBank("birds"), nullptr) << c.what;
    }
}

// Unlike a bad entry, a file that can't be used makes Load return false and leaves the pack empty.
TEST_F(ModelPackTest, UnreadableFilesFail)
{
    // Well-formed XML, but with the wrong root tag, so it is refused after parsing and has an
    // error of its own.
    WriteText("packs/other.xml", "<?xml version=\"1.0\"?>\n<models><model f=\"models/tree\"/></models>\n");
    // Cut off inside a tag, so parsing itself fails; it gives the same kind of message as a file
    // that doesn't exist.
    WriteText("packs/broken.xml", "<model_pack><model f=\"models/tree\"");
    struct Case {
        const char* path;
        const char* error;
    };
    for (const Case& c : {Case{"packs/other.xml", "ModelPack::Load: could not find <model_pack> tag"},
                          Case{"packs/broken.xml", "ModelPack::Load: failed to read file 'packs/broken.xml'"},
                          Case{"packs/missing.xml", "ModelPack::Load: failed to read file 'packs/missing.xml'"}}) {
        ai::ModelPack pack;
        LogCapture log;
        EXPECT_FALSE(pack.Load(c.path)) << c.path;
        // The fallback to an empty string is needed because indexing an empty error list would be
        // undefined.
        EXPECT_TRUE(log.Has(LogLevel::ERROR, c.error)) << c.path << ": " << (log.Errors().empty() ? "" : log.Errors()[0]);
        EXPECT_EQ(pack.modelCount, 0);
    }
    // Both written files list this model, so its absence shows that no entry was loaded before the
    // refusal.
    EXPECT_EQ(Manager().Find("models/tree"), nullptr);
}

}  // namespace
}  // namespace vk2::rend::test
