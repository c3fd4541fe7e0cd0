// The data precacher: name preparation, the lists' duplicates and bound,
// load flags, the natives' errors and the release at shutdown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/devtools/data_precacher.h"
#include "devtools_fixture.h"
#include "script/script_server.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

// What the fake loaders were asked; handles are counters, never drawn.
struct LoadLog {
    // Names are logged as the loader receives them, after preparation, so the tests compare
    // against lower case and backslashes.
    std::vector<std::string> textures;
    std::vector<uint32_t> flags;
    std::vector<std::string> models;
    // The two counters rise with each reference taken and fall with each release, so zero at the
    // end means that the two balance.
    int textureRefs = 0;
    int modelRefs = 0;
};
// It is global because the fake loaders are lambdas that capture nothing.
LoadLog g_log;
rend::Texture* g_textureHandles = reinterpret_cast<rend::Texture*>(0x1000);

DataPrecacher::Loaders FakeLoaders()
{
    DataPrecacher::Loaders l;
    l.loadTexture = [](const char* name, uint32_t flags) {
        g_log.textures.push_back(name);
        g_log.flags.push_back(flags);
        // A name containing "missing" stands for a failed load and gives null.
        return std::string(name).find("missing") != std::string::npos ? nullptr : g_textureHandles;
    };
    l.addTextureRef = [](rend::Texture*) { ++g_log.textureRefs; };
    l.releaseTexture = [](rend::Texture*) { --g_log.textureRefs; };
    l.loadModel = [](const char* name) {
        g_log.models.push_back(name);
        // Loading a model already counts as taking a reference, while a texture is counted only
        // through the separate addTextureRef call.
        ++g_log.modelRefs;
        return reinterpret_cast<rend::RenderModel*>(0x2000);
    };
    l.releaseModel = [](rend::RenderModel*) { --g_log.modelRefs; };
    return l;
}

class DataPrecacherTest : public test::DevToolsFixture {
protected:
    // The log is emptied for each test, since it would otherwise carry over names and counts from
    // the one before.
    void SetUp() override
    {
        DevToolsFixture::SetUp();
        g_log = LoadLog{};
        precacher_.SetLoaders(FakeLoaders());
    }
    DataPrecacher precacher_;
};

TEST(DataPrecacherNames, LastExtensionOnly)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Names are lowered and slashes turned round, and only the last extension of the file part
    // goes. The dot in "dir.v2/file" belongs to a folder and stays, and ".dds" leaves an empty
    // name.
    const Case cases[] = {
        {"textures/a.dds", "textures\\a"},
        {"textures/a", "textures\\a"},
        {"dir.v2/file", "dir.v2\\file"},
        {"UI/Logo.big.tga", "ui\\logo.big"},
        {".dds", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(DataPrecacher::PrepareName(c.in).CStr(), c.out) << c.in;
}

TEST_F(DataPrecacherTest, TexturesOnceEachWithTheirFlags)
{
    test::LogCapture log;
    precacher_.RequestTexture("textures/a.dds");
    // This prepares to the same name as the line above, so it must not reach the loader again.
    precacher_.RequestTexture("textures/a");
    // The leading ! is removed from the name and changes the load flags from 2 to 0.
    precacher_.RequestTexture("!ui/logo.tga");
    precacher_.RequestTexture(".dds");
    // The loader is asked, but a null result is neither stored nor referenced: three loads, two
    // textures.
    precacher_.RequestTexture("textures/missing.dds");
    EXPECT_EQ(g_log.textures, (std::vector<std::string>{"textures\\a", "ui\\logo", "textures\\missing"}));
    EXPECT_EQ(g_log.flags, (std::vector<uint32_t>{2, 0, 2}));
    EXPECT_EQ(precacher_.TextureCount(), 2);
    EXPECT_EQ(g_log.textureRefs, 2);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"DataPrecache_Texture: empty texture name specified"}));
}

TEST_F(DataPrecacherTest, BoundedListsReleasedAtShutdown)
{
    // With 130 different names for each list, the last one is refused. The model loader is called
    // only 129 times, so the bound is checked before loading.
    for (int i = 0; i < 130; ++i) {
        precacher_.RequestTexture(("t" + std::to_string(i)).c_str());
        precacher_.RequestModel(("m" + std::to_string(i)).c_str());
    }
    // Without its extension this is "m0", which is already listed, so the call loads nothing.
    precacher_.RequestModel("m0.model");
    EXPECT_EQ(precacher_.TextureCount(), 129);
    EXPECT_EQ(precacher_.ModelCount(), 129);
    EXPECT_EQ(g_log.models.size(), 129u);
    EXPECT_EQ(g_log.textureRefs, 129);
    EXPECT_EQ(g_log.modelRefs, 129);
    precacher_.ReleaseAll();
    EXPECT_EQ(precacher_.TextureCount(), 0);
    EXPECT_EQ(precacher_.ModelCount(), 0);
    EXPECT_EQ(g_log.textureRefs, 0);
    EXPECT_EQ(g_log.modelRefs, 0);
    // A second release finds empty lists; if entries had stayed behind, the counters would drop
    // below zero.
    precacher_.ReleaseAll();
    EXPECT_EQ(g_log.textureRefs, 0);
    EXPECT_EQ(g_log.modelRefs, 0);
}

TEST_F(DataPrecacherTest, NativesFromTheStartUpScript)
{
    // The script natives work on this shared object, not on the fixture's own precacher.
    DataPrecacher& shared = DataPrecacher::Get();
    // Init runs the start-up script, which loads at once, so both the fake loaders and the script
    // file must be in place before it.
    shared.SetLoaders(FakeLoaders());
    WriteDataFile("scripts/DataPrecache.lua",
                  "Script_DataPrecache_Texture('textures/board.dds')\n"
                  "Script_DataPrecache_Model('models/chess/king.model')\n");
    shared.Init();
    EXPECT_EQ(g_log.textures, (std::vector<std::string>{"textures\\board"}));
    EXPECT_EQ(g_log.models, (std::vector<std::string>{"models\\chess\\king"}));

    struct Case {
        const char* script;
        const char* error;
    };
    // The natives take exactly one argument: two, or none, make the script fail with the same
    // "empty name" message.
    const Case cases[] = {
        {"Script_DataPrecache_Model('a', 'b')", "DataPrecache_Model: empty model name"},
        {"Script_DataPrecache_Model()", "DataPrecache_Model: empty model name"},
        {"Script_DataPrecache_Texture('a', 'b')", "DataPrecache_Texture: empty texture name"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(RunScript(c.script)) << c.script;
        EXPECT_NE(std::string(g_scriptServer.GetLastError()).find(c.error), std::string::npos)
            << g_scriptServer.GetLastError();
    }
    // The release comes before the loaders are swapped, so the made-up handles go back to the fake
    // functions and never reach the renderer's. The shared object outlives this test and gets its
    // real loaders back.
    shared.ReleaseAll();
    shared.SetLoaders(DataPrecacher::RenderLoaders());
    EXPECT_EQ(g_log.textureRefs, 0);
    EXPECT_EQ(g_log.modelRefs, 0);
}

}  // namespace
}  // namespace vk2
