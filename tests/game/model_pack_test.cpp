// The application's model pack slots over the recording device: each pack
// of the tests lists one model of its own, so a released pack shows as its
// model gone from the model manager. The most-recently-used order, refused
// names and slots, name forms, and the chess sets' switch (message 126).
#include <algorithm>

#include "core/console/cvar_table.h"
#include "core/text/path.h"
#include "entity/model_pack.h"
#include "game/game_app.h"
#include "game/model_pack_storage.h"
#include "render/model_fixture.h"
#include "script/script_server.h"

namespace vk2::rend::test {
namespace {

namespace fs = std::filesystem;

class PackStorageTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
            WriteBareModel(std::string("models/") + name, BoxModel());
            WritePack(name, std::string("<model_pack><model f=\"models/") + name + "\"/></model_pack>");
        }
        WritePack("nomodels", "<model_pack/>");
        WritePack("other", "<other/>");
    }
    void WritePack(const std::string& name, const std::string& text)
    {
        const fs::path p = m_dir / "packs" / (name + ".xml");
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
        FileServer::AddFile(p.c_str());
    }
    bool Held(const char* model) { return Manager().Find(model) != nullptr; }
    // The pack names of a slot, entry 0 first ("-" for an empty entry).
    static std::string Slot(const ModelPackStorage& storage, int slot)
    {
        std::string out;
        for (const ai::ModelPack* pack : storage.packs[slot]) {
            if (!out.empty())
                out += ' ';
            out += pack ? PathGetBaseName(pack->path).CStr() : "-";
        }
        return out;
    }
};

TEST_F(PackStorageTest, SlotsKeepTheMostRecentPacks)
{
    ModelPackStorage storage;
    storage.Load("packs/a.xml", 1);
    storage.Load("packs/b.xml", 1);
    EXPECT_EQ(Slot(storage, 1), "b a");
    // Each step: the pack loaded, the slot afterwards, the model released.
    struct Step {
        const char* pack;
        const char* slot;
        const char* released;
    };
    for (const Step& s : {Step{"packs/c.xml", "c b", "models/a"}, Step{"packs/a.xml", "a c", "models/b"},
                          Step{"packs/b.xml", "b a", "models/c"}}) {
        storage.Load(s.pack, 1);
        EXPECT_EQ(Slot(storage, 1), s.slot) << s.pack;
        EXPECT_FALSE(Held(s.released)) << s.pack;
    }
    EXPECT_TRUE(Held("models/a") && Held("models/b"));

    // The pack at entry 0, or at entry 1, is taken from the slot, not read
    // again: its file may be gone.
    ai::ModelPack* b = storage.packs[1][0];
    ai::ModelPack* a = storage.packs[1][1];
    fs::remove(m_dir / "packs" / "a.xml");
    fs::remove(m_dir / "packs" / "b.xml");
    storage.Load("packs/b.xml", 1);
    EXPECT_EQ(storage.packs[1][0], b);
    storage.Load("PACKS\\A.XML", 1);  // case and slash forms name one pack
    EXPECT_EQ(storage.packs[1][0], a);
    EXPECT_EQ(storage.packs[1][1], b);
    EXPECT_TRUE(storage.IsLoaded("Packs/B.xml", 1));
    EXPECT_FALSE(storage.IsLoaded("packs/b.xml", 2));

    // Slot 0 holds one pack.
    storage.Load("packs/d.xml", 0);
    storage.Load("packs/e.xml", 0);
    EXPECT_EQ(Slot(storage, 0), "e -");
    EXPECT_FALSE(Held("models/d"));

    storage.Clear();
    for (const char* model : {"models/a", "models/b", "models/e"})
        EXPECT_FALSE(Held(model)) << model;
    EXPECT_EQ(Slot(storage, 1), "- -");
}

TEST_F(PackStorageTest, RefusedNamesAndSlotsChangeNothing)
{
    ModelPackStorage storage;
    storage.Load("packs/a.xml", 3);
    struct Case {
        const char* name;
        int slot;
        const char* error;
    };
    const std::string longName = "packs/" + std::string(260, 'x') + ".xml";
    const std::vector<Case> cases = {
        {"packs/b.xml", 4, "Can not load model pack packs/b.xml, because slot 4 does not exists"},
        {"packs/b.xml", -1, "Can not load model pack packs/b.xml, because slot -1 does not exists"},
        {"", 3, "Bad model pack name"},
        {nullptr, 3, "Bad model pack name"},
        {longName.c_str(), 3, "Model pack name too long"},
        {"packs/other.xml", 3, "Failed to load model pack 'packs\\other.xml'"},
        {"packs/missing.xml", 3, "Failed to load model pack 'packs\\missing.xml'"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        storage.Load(c.name, c.slot);
        EXPECT_EQ(log.Count(LogLevel::ERROR, c.error), 1) << c.error;
        EXPECT_EQ(Slot(storage, 3), "a -") << c.error;
        EXPECT_FALSE(storage.IsLoaded(c.name, c.slot)) << c.error;
    }
    // A pack that cannot be read logs its own reason first.
    LogCapture log;
    storage.Load("packs/other.xml", 3);
    const std::vector<std::string> errors = log.Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "ModelPack::Load: could not find <model_pack> tag");
    EXPECT_EQ(errors[1], "Failed to load model pack 'packs\\other.xml'");
    EXPECT_EQ(ModelPackStorage::LoadPackFile("packs\\other.xml"), nullptr);
    EXPECT_TRUE(Held("models/a"));
}

class ChessSetPacksTest : public PackStorageTest {
protected:
    void SetUp() override
    {
        PackStorageTest::SetUp();
        ASSERT_TRUE(g_scriptServer.Init());
        slot = GetMessageBus()->AddListener(&recorder);
        GetMessageBus()->Subscribe(slot, kMsgLoadingScreen);
        game = std::make_unique<GameApp>(nullptr, nullptr);
        SetGameApp(game.get());
    }
    void TearDown() override
    {
        SetGameApp(nullptr);
        game.reset();
        GetMessageBus()->RemoveListener(slot);
        g_scriptServer.Shutdown();
        PackStorageTest::TearDown();
    }
    BusRecorder recorder;
    int slot = -1;
    std::unique_ptr<GameApp> game;
};

TEST_F(ChessSetPacksTest, TheThreeSetsLoadOnceThroughTheirMessage)
{
    ASSERT_TRUE(g_scriptServer.ExecString(
        "prototype = { sets = { [0] = {'packs/a.xml', 1}, [1] = {'packs/b.xml', 2}, [2] = {'packs/c.xml', 3},"
        "                       [3] = {'packs/d.xml', 1}, [4] = {'', 2}, [5] = {'packs/e.xml', -1} } }\n"
        "function prototype:GetModelPack(set) return self.sets[set] end",
        "prototype"));
    cvars::chess_flatSet.SetInt(0);
    cvars::chess_classicSet.SetInt(1);
    cvars::chess_animSet.SetInt(2);
    game->OnMessage(BusMessage{kMsgChangeModelPacks, 0, 0});
    EXPECT_EQ(Slot(game->modelPacks, 1), "a -");
    EXPECT_EQ(Slot(game->modelPacks, 2), "b -");
    EXPECT_EQ(Slot(game->modelPacks, 3), "c -");
    EXPECT_EQ(recorder.Count(kMsgLoadingScreen), 2);  // opened and closed

    // All three in their slots already: no loading screen.
    recorder.ids.clear();
    game->LoadModelPacks(0, 1, 2);
    EXPECT_TRUE(recorder.ids.empty());
    game->LoadModelPacks(3, 1, 2);
    EXPECT_EQ(Slot(game->modelPacks, 1), "d a");

    // An empty name or a negative slot loads nothing.
    for (int bad : {4, 5, 9}) {
        LogCapture log;
        game->LoadModelPacks(0, bad, 2);
        EXPECT_TRUE(log.Has(LogLevel::ERROR, "Can not loading packs for flatSet: 0, classicSet: " +
                                                 std::to_string(bad) + ", animSet: 2"))
            << bad;
    }
    EXPECT_EQ(Slot(game->modelPacks, 1), "d a");
    EXPECT_EQ(Slot(game->modelPacks, 2), "b -");

    // The packs go with the application.
    game.reset();
    SetGameApp(nullptr);
    for (const char* model : {"models/a", "models/b", "models/c", "models/d"})
        EXPECT_FALSE(Held(model)) << model;
}

}  // namespace
}  // namespace vk2::rend::test
