// GameApp's level operations over a small fixture level: loading and its
// messages, a missing scene, unloading, the first start, and saved games
// (same level, another level, fresh-start files, broken files, failed
// writes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/cameras/cinematics.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/kernel/option_list.h"
#include "core/registry/class_registry.h"
#include "core/text/murmur_hash.h"
#include "entity/base_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/model_pack.h"
#include "entity/game_logic.h"
#include "entity/save_game.h"
#include "game/game_app.h"
#include "physics/physics_world.h"
#include "script/script_server.h"
#include "support/log_capture.h"
#include "world/scene.h"

namespace vk2 {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;

// Keeps only the ids, in the order of delivery, and drops the parameters. Tests compare the whole
// list, its ends or a count, and clear it before the step they measure so that messages of the
// set-up do not mix in.
struct Recorder : BusListener {
    std::vector<int32_t> ids;
    void OnMessage(const BusMessage& m) override { ids.push_back(m.id); }
};

// The data folder each test starts from: the path below "data" and the text. Some levels are
// broken on purpose: "nomap" has a scene but no .map, "badlogic" uses a definition that the Def
// table lacks, and "damaged" starts whole and is overwritten by its test. There is no
// "levels/work/mainmenu", so a plain StartGame(0) ends in a logged scene error; adding that level
// would break several expectations.
const std::map<std::string, std::string> kFiles = {
    {"scripts/vk2sys.lua", "sys = 1"},
    {"scripts/vk2debug.lua", "dbg = 1"},
    {"scripts/vk2network.lua", "net = 1"},
    {"scripts/AI/main.lua", "ai = {}"},
    {"GameData/materials/main.lua", "Materials = { Default = { phys = {} } }"},
    {"GameData/def/main.lua",
     "Def = { ScenePhysicsEntity = { class = 'ScenePhysicsEntity' }, modelPreview = { class = 'BaseEntity' } }"},
    {"models/default_model_pack.xml", "<model_pack/>"},
    {"models/set.xml", "<model_pack/>"},
    {"levels/work/chess1.map", "// one empty scene\n"},
    {"levels/work/chess1/Scene.xml", "<Scene><EntityContainer/></Scene>"},
    {"levels/work/chess2.map", "// another\n"},
    {"levels/work/chess2/Scene.xml", "<Scene><EntityContainer/></Scene>"},
    {"levels/work/nomap/Scene.xml", "<Scene><EntityContainer/></Scene>"},
    {"levels/work/badlogic.map", "\n"},
    {"levels/work/badlogic/Scene.xml",
     "<Scene><EntityContainer><Entity Name=\"x\" Def=\"nosuch\" Pos=\"0 0 0\"/></EntityContainer></Scene>"},
    {"levels/work/room.map", "\n"},
    {"levels/work/room/Scene.xml",
     "<Scene><EntityContainer><Entity Name=\"lamp\" Def=\"modelPreview\" Pos=\"1 2 3\"/></EntityContainer></Scene>"},
    {"levels/work/damaged.map", "\n"},
    {"levels/work/damaged/Scene.xml", "<Scene><EntityContainer/></Scene>"},
};

// Brings up the systems GameApp works on around a private folder, and takes them down after each
// test. Most of that state is global to the process, so whatever a test changes outside `root` and
// `game` must be reset here or in the test itself.
class LevelOpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registered cvars outlive a test, so only the first test of a process registers them.
        if (!AreStaticCVarsRegistered())
            RegisterStaticCVars();
        CreateLogger();
        // TearDown empties the bus but does not destroy it, so later tests in the same process
        // find it here and reuse it.
        if (!GetMessageBus())
            CreateMessageBus();
        // The process id and the test's name keep test processes that run side by side out of each
        // other's files.
        root = fs::temp_directory_path() / ("vk2_level_ops_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by a run that was cut short could carry the
        // same name.
        fs::remove_all(root);
        for (const auto& [name, text] : kFiles) {
            const fs::path p = root / "data" / name;
            // An ofstream creates the file but not its folders, and would fail without a word.
            fs::create_directories(p.parent_path());
            std::ofstream(p) << text;
        }
        // The source list is one line, the absolute path of the data folder. The stream is a
        // temporary, so the list is flushed and closed before Init reads it in the next statement.
        std::ofstream(root / "sources.txt") << (root / "data").string() << "\n";
        ASSERT_TRUE(FileServer::Init((root / "sources.txt").c_str()));
        ASSERT_TRUE(g_scriptServer.Init());
        // The registry is process-wide. It is reset first so that the entity classes are not
        // registered on top of those of the test before.
        ResetClassRegistry();
        ai::RegisterEntityClasses();
        PhysicsWorld::Init();
        // Default hooks replace any that were set earlier in the process.
        PhysicsWorld::SetHooks(PhysicsWorldHooks{});
        ai::GameLogic* logic = ai::CreateGameLogic();
        ASSERT_TRUE(logic && logic->Init());
        MessageBus* bus = GetMessageBus();
        slot = bus->AddListener(&recorder);
        // The recorder is subscribed to these ids alone. A test that expects another message must
        // add its id here, or the list will lack it however the game behaves.
        for (int32_t id : {50001, 50002, 50004, 50007, 50013})
            bus->Subscribe(slot, id);
        // Built with null for both arguments, thus without an option list. Tests that need command
        // line options make a second GameApp of their own.
        game = std::make_unique<GameApp>(nullptr, nullptr);
        SetGameApp(game.get());
        // The cvar keeps its text between tests, so the level name of an earlier test is
        // overwritten here. RestartAndLeave relies on starting without a level.
        cvars::cl_levelName.SetString(" ");
    }
    // Undoes SetUp roughly backwards: the game goes while the systems it uses still stand, and the
    // file server shuts down before its folder is deleted.
    void TearDown() override
    {
        // Cleared before the object is freed, so that the global pointer never refers to a
        // destroyed GameApp.
        SetGameApp(nullptr);
        game.reset();
        // The bus outlives the fixture, and `recorder` is a member of it. Left registered, it
        // would be a dangling listener in the next test.
        GetMessageBus()->RemoveListener(slot);
        GetMessageBus()->Clear();
        // gtest runs TearDown even after a fatal failure in SetUp, so the game logic may not
        // exist. In the same way a test that loaded no level may have no physics world to destroy.
        if (ai::GameLogic* logic = ai::GetGameLogic())
            logic->Shutdown();
        ai::DestroyGameLogic();
        rend::Scene::Unload();
        if (PhysicsWorld::HasWorld())
            PhysicsWorld::DestroyWorld();
        g_scriptServer.Shutdown();
        FileServer::Shutdown();
        fs::remove_all(root);
    }
    // A path directly below `root`, so TearDown removes the file with the rest.
    std::string Save(const char* name) { return (root / name).string(); }

    fs::path root;
    Recorder recorder;
    int slot = -1;
    std::unique_ptr<GameApp> game;
};

TEST_F(LevelOpsTest, LoadLevelSendsItsMessagesAndSetsTheLevel)
{
    ASSERT_TRUE(game->LoadLevel("levels/work/chess1", false, false));
    // The exact sequence matters: 50004 arrives twice, once before 50007 and again after 50001.
    // Comparing the whole list catches a lost, doubled or swapped message, which a count per id
    // would not.
    EXPECT_EQ(recorder.ids, (std::vector<int32_t>{50002, 50004, 50007, 50001, 50004}));
    EXPECT_STREQ(cvars::cl_levelName.GetString(), "levels/work/chess1");
    EXPECT_FALSE(game->noLevel);
    EXPECT_EQ(game->levelStartState, 0);  // reset once started
    EXPECT_TRUE(PhysicsWorld::HasWorld());

    // Unloading resets the camera planes.
    ASSERT_TRUE(game->UnloadLevel());
    EXPECT_EQ(cvars::cam_mode.GetInt(), 1);
    EXPECT_FLOAT_EQ(cvars::cam_farPlane.GetFloat(), 1000.0f);
    EXPECT_FLOAT_EQ(cvars::cam_nearPlane.GetFloat(), 0.2f);
    EXPECT_FALSE(rend::Scene::IsLoaded());
}

TEST_F(LevelOpsTest, LoadFailures)
{
    {
        LogCapture log;
        // The scene document of this level is well formed; it is the .map beside it that does not
        // exist. The start state must return to 0 after a failure too, as it does after a load
        // that succeeds.
        EXPECT_FALSE(game->LoadLevel("levels/work/nomap", false, false));
        EXPECT_TRUE(log.Has(LogLevel::ERROR, "Failed to load and initialize scene!")) << log.All();
        EXPECT_EQ(game->levelStartState, 0);
    }
    {
        // The game logic's level fails, the load goes on and succeeds.
        LogCapture log;
        // The entity's Def "nosuch" is not in the Def table of the fixture. The error is logged,
        // yet LoadLevel returns true, so callers cannot take true to mean that the entities are
        // there.
        EXPECT_TRUE(game->LoadLevel("levels/work/badlogic", false, false));
        EXPECT_TRUE(log.Has(LogLevel::ERROR,
                            "************** FATAL ERROR !!! - Failed to load map 'levels/work/badlogic' "
                            "**************"))
            << log.All();
    }
    {
        // A name longer than its field is refused, not cut.
        LogCapture log;
        EXPECT_FALSE(game->LoadLevel(std::string(300, 'a').c_str(), false, false));
        EXPECT_GE(log.Count(LogLevel::ERROR, "too long"), 1);
    }
    // Message 121 of a missing level posts 50013.
    cvars::cl_levelName.SetString("levels/work/missing");
    recorder.ids.clear();
    // Both parameters are 0: the level to load comes from cl_levelName, set just before.
    game->OnMessage(BusMessage{kMsgLoadLevel, 0, 0});
    // The failure message is posted, not sent at once, so it reaches the recorder only when the
    // queue is dispatched. Other messages may come before it, hence the check of the last id.
    GetMessageBus()->DispatchQueued();
    ASSERT_FALSE(recorder.ids.empty());
    EXPECT_EQ(recorder.ids.back(), kMsgLevelLoadFailed);
}

TEST_F(LevelOpsTest, ADamagedLevelDocumentIsRefusedAndTheLevelStays)
{
    // This level holds the entity "lamp", which shows below that a refused load left the running
    // level's entities alone.
    ASSERT_TRUE(game->LoadLevel("levels/work/room", false, false));
    auto repeat = [](const char* text, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += text;
        return out;
    };
    // An unfinished document: each case that uses it adds the rest of the attributes and the
    // closing tags, or, for the truncated one, stops inside the Pos value.
    const std::string entity = "<Scene><EntityContainer><Entity Name=\"a\" Def=\"modelPreview\" ";
    // The limits are crossed plainly: 100 nested elements against 64, and 1e39 against a largest
    // float of about 3.4e38. The random bytes hold a zero at index 6, so that string is built with
    // its length, 12; without it, it would end after six bytes.
    const struct {
        const char* what;
        std::string text;
        // Text the error must contain, or null where only the general refusal is checked because
        // the parser's wording for random bytes is not fixed here.
        const char* reason;
    } cases[] = {
        {"truncated", entity + "Pos=\"1 2", " at byte "},
        {"random bytes", std::string("\x8f\x01<\xff\xfe>\x00&&<<\x7f", 12), nullptr},
        {"deeply nested", "<Scene>" + repeat("<a>", 100) + repeat("</a>", 100) + "<EntityContainer/></Scene>",
         "elements nested deeper than 64"},
        {"another root", "<Other/>", "no 'Scene' element"},
        {"no container", "<Scene/>", "no 'EntityContainer' element"},
        {"no name", "<Scene><EntityContainer><Entity Def=\"modelPreview\" Pos=\"0 0 0\"/></EntityContainer></Scene>",
         "entity 0 has no 'Name'"},
        {"no definition", "<Scene><EntityContainer><Entity Name=\"a\" Pos=\"0 0 0\"/></EntityContainer></Scene>",
         "entity 'a' has no 'Def'"},
        {"position past the float range", entity + "Pos=\"1e39 0 0\"/></EntityContainer></Scene>",
         "entity 'a' needs 'Pos' of three finite numbers"},
        {"position of two numbers", entity + "Pos=\"1 2\"/></EntityContainer></Scene>",
         "entity 'a' needs 'Pos' of three finite numbers"},
        {"rotation not a number", entity + "Pos=\"0 0 0\" Rot=\"0 0 x 1\"/></EntityContainer></Scene>",
         "entity 'a' needs 'Rot' of four finite numbers"},
    };
    const fs::path file = root / "data" / "levels" / "work" / "damaged" / "Scene.xml";
    for (const auto& c : cases) {
        // Binary mode keeps the bytes as given, and truncation removes the tail of a longer case
        // before. The temporary stream closes at the end of the statement, so LoadLevel reads the
        // finished file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        LogCapture log;
        recorder.ids.clear();
        // Set to the new level on purpose. The later check for "levels/work/room" then proves that
        // a refusal puts the running level's name back, not merely that nobody wrote to the cvar.
        cvars::cl_levelName.SetString("levels/work/damaged");
        EXPECT_FALSE(game->LoadLevel("levels/work/damaged", false, false)) << c.what;
        EXPECT_EQ(log.Count(LogLevel::ERROR, "Level 'levels/work/damaged' is not loaded: Level document '"), 1)
            << c.what << "\n"
            << log.All();
        if (c.reason)
            EXPECT_TRUE(log.Contains(LogLevel::ERROR, c.reason)) << c.what << "\n" << log.All();
        // Nothing began: the room, its entity and its name stay.
        EXPECT_TRUE(recorder.ids.empty()) << c.what;
        EXPECT_STREQ(cvars::cl_levelName.GetString(), "levels/work/room") << c.what;
        EXPECT_TRUE(rend::Scene::IsLoaded());
        EXPECT_NE(ai::GetEntityContainer()->GetEntityByName("lamp"), nullptr) << c.what;
    }
    // Mended, it loads.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << entity + "Pos=\"1 2 3\"/></EntityContainer></Scene>";
    EXPECT_TRUE(game->LoadLevel("levels/work/damaged", false, false));
    EXPECT_NE(ai::GetEntityContainer()->GetEntityByName("a"), nullptr);

    // Damaged under a running level, a restart reads none of it and says why.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << entity + "Pos=\"1 2";
    LogCapture log;
    game->RestartLevel();
    EXPECT_EQ(log.Count(LogLevel::ERROR, "damaged\\Scene.xml' is damaged: "), 1) << log.All();
    // Here a restart differs from a refused LoadLevel: the running entities are not kept, so "a"
    // is gone once the document cannot be read.
    EXPECT_EQ(ai::GetEntityContainer()->GetEntityByName("a"), nullptr);
}

TEST_F(LevelOpsTest, StartGameLoadsTheMainMenuWithoutALoadingScreen)
{
    LogCapture log;
    game->StartGame(0);
    EXPECT_STREQ(cvars::cl_levelName.GetString(), "levels/work/mainmenu");
    // The bundled data has no main menu level: a logged error, no crash.
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Failed to load and initialize scene!"));
    EXPECT_EQ(std::count(recorder.ids.begin(), recorder.ids.end(), kMsgLoadingScreen), 0);

    // GameApp receives a pointer to the list, so the list is declared first and destroyed last.
    OptionList options("-noMenu");
    GameApp noMenu(nullptr, &options);
    recorder.ids.clear();
    SetGameApp(&noMenu);
    noMenu.StartGame(0);
    // The fixture's game becomes the global one again before `noMenu` goes out of scope, or the
    // global pointer would outlive its object.
    SetGameApp(game.get());
    EXPECT_EQ(cvars::g_exposureAuto.GetInt(), 0);
    EXPECT_EQ(cvars::cam_mode.GetInt(), 0);
    EXPECT_FLOAT_EQ(cvars::cam_farPlane.GetFloat(), 300.0f);
    EXPECT_FLOAT_EQ(cvars::cam_nearPlane.GetFloat(), 0.005f);
    EXPECT_EQ(cvars::scene_drawAll.GetInt(), 1);
    ASSERT_FALSE(recorder.ids.empty());
    // In contrast to the main menu start above, this start announces the loading screen, and does
    // so before any other recorded message.
    EXPECT_EQ(recorder.ids.front(), kMsgLoadingScreen);
    EXPECT_EQ(std::count(recorder.ids.begin(), recorder.ids.end(), 50001), 1);
}

TEST_F(LevelOpsTest, PreviewsAndModelPacks)
{
    // The main menu loads no model packs.
    game->StartGame(0);
    // The first index is the slot and the second the place within it; slot 0 is where the default
    // pack of a level goes.
    EXPECT_EQ(game->modelPacks.packs[0][0], nullptr);

    // A model preview: the preview entity at the origin, the grid shown.
    OptionList options("-m models/box");
    GameApp preview(nullptr, &options);
    SetGameApp(&preview);
    // A value other than the expected 1.0, so the check after the start proves that the preview
    // set the exposure itself.
    cvars::g_exposure.SetFloat(0.5f);
    preview.StartGame(0);
    SetGameApp(game.get());
    EXPECT_EQ(cvars::g_showGrid.GetInt(), 1);
    EXPECT_FLOAT_EQ(cvars::g_exposure.GetFloat(), 1.0f);
    int previews = 0;
    const ai::EntityList& entities = ai::GetEntityContainer()->Entities();
    for (int i = 0; i < entities.Count(); ++i) {
        ai::BaseEntity* e = entities.At(i);
        // Counted by definition and not by entity name; an entity may have no definition, so the
        // pointer is tested first. Exactly one preview must exist at the end, since a loop that
        // found none would otherwise pass.
        if (e->GetDef() && e->GetDef()->name == "modelPreview") {
            ++previews;
            EXPECT_EQ(e->GetPos().x, 0.0f);
            EXPECT_EQ(e->GetPos().y, 0.0f);
            EXPECT_EQ(e->GetPos().z, 0.0f);
        }
    }
    EXPECT_EQ(previews, 1);

    // A level: the default pack in slot 0, then the prototype's list (only
    // pairs of a name and a slot above 0).
    ASSERT_TRUE(g_scriptServer.ExecString(
        "prototype = {}\n"
        "function prototype:GetGameModelPacks()\n"
        "  return { {'models/set.xml', 2}, {'', 1}, {'models/set.xml', 0}, 'models/set.xml', {'Models/Set.xml', 3} }\n"
        "end",
        "t"));
    ASSERT_TRUE(game->LoadLevel("levels/work/chess1", false, false));
    ASSERT_NE(game->modelPacks.packs[0][0], nullptr);
    EXPECT_STREQ(game->modelPacks.packs[0][0]->path.CStr(), "models\\default_model_pack.xml");
    // Traced through the list: the first pair loads into slot 2; the empty name leaves slot 1
    // empty; the pair for slot 0 and the bare string are skipped; "Models/Set.xml" loads into slot
    // 3.
    EXPECT_EQ(game->modelPacks.packs[1][0], nullptr);
    EXPECT_TRUE(game->modelPacks.IsLoaded("models/set.xml", 2));
    // Listed as "Models/Set.xml" but asked for in lower case, so the lookup must ignore case.
    EXPECT_TRUE(game->modelPacks.IsLoaded("models/set.xml", 3));
    // A level unload keeps them.
    ASSERT_TRUE(game->UnloadLevel());
    EXPECT_TRUE(game->modelPacks.IsLoaded("models/set.xml", 2));
    ASSERT_TRUE(g_scriptServer.ExecString("prototype = nil", "t"));
}

TEST_F(LevelOpsTest, MessagesOfTheSaveFolderAndTheHud)
{
    // 123 without a name reads "Saves/test.sav" of the user folder.
    {
        LogCapture log;
        game->OnMessage(BusMessage{kMsgLoadGame, 0, 0});
        EXPECT_TRUE(log.Contains(LogLevel::CONSOLE, "^1Failed to read file '")) << log.All();
        EXPECT_TRUE(log.Contains(LogLevel::CONSOLE, "Saves/test.sav'")) << log.All();
    }
    // 124 while a cinematic holds the player writes nothing.
    ASSERT_TRUE(game->LoadLevel("levels/work/chess1", false, false));
    Cinematics::Create();
    // A cinematic standing at time 0 is enough to count as holding the player.
    GetCinematics()->currentTime = 0.0f;
    // This save would go to the user folder and not below `root`, so the process id keeps it apart
    // from real saves and from other runs.
    const std::string name = "vk2_level_ops_" + std::to_string(getpid());
    {
        LogCapture log;
        // A message carries numbers only, so the name is registered first and its number travels
        // as the first parameter. The refusal is silent: nothing at all may reach the console.
        game->OnMessage(BusMessage{kMsgSaveGame, RegisterSaveName(name.c_str()), 0});
        EXPECT_TRUE(log.Console().empty()) << log.All();
    }
    Cinematics::Destroy();
    PathString path;
    ASSERT_TRUE(GameApp::SaveGamePath(name.c_str(), path));
    EXPECT_FALSE(fs::exists(path.CStr()));
    // The parent is the folder of this one save name, not "Saves" itself. Removing a folder that
    // does not exist is no error.
    fs::remove_all(fs::path(path.CStr()).parent_path());

    // 50034 leaves the level and calls UI:HideHud with the table first.
    ASSERT_TRUE(g_scriptServer.ExecString("UI = {}\nfunction UI:HideHud() hudHidden = (self == UI) end", "t"));
    game->OnMessage(BusMessage{kMsgLeaveLevel, 0, 0});
    EXPECT_TRUE(game->noLevel);
    // A failed Lua assert is a script error, which makes ExecString return false. It fails both
    // when HideHud was not called and when it was called without UI as self.
    EXPECT_TRUE(g_scriptServer.ExecString("assert(hudHidden == true)", "t")) << g_scriptServer.GetLastError();
    ASSERT_TRUE(g_scriptServer.ExecString("UI = nil", "t"));
}

TEST_F(LevelOpsTest, SaveAndLoadOnTheSameLevelKeepsTheScene)
{
    ASSERT_TRUE(game->LoadLevel("levels/work/chess1", false, false));
    // Values to recognise after loading. They are overwritten with others after the save, so
    // finding y = 2 and 0.75 again can only come from the file.
    game->cameraPoint = Vec3{1, 2, 3};
    game->viewFov = 0.75f;
    const std::string path = (root / "user" / "Saves" / "slot" / "test.sav").string();
    ASSERT_TRUE(game->SaveGameToFile(path.c_str()));  // makes the folders
    ASSERT_TRUE(fs::exists(path));
    // The sealed image takes no more script writes: a native called after
    // the save fails instead of growing it.
    EXPECT_EQ(ai::GetSaveWriteImage(), nullptr);
    // The size is compared after the refused write, so that an error which still appended its
    // integer would be noticed.
    const size_t sealed = ai::GetGameLogic()->saveImage.Size();
    EXPECT_FALSE(g_scriptServer.ExecString("SaveGame_WriteInt(7)", "t"));
    EXPECT_NE(std::strstr(g_scriptServer.GetLastError(), "No save image is open for writing"), nullptr)
        << g_scriptServer.GetLastError();
    EXPECT_EQ(ai::GetGameLogic()->saveImage.Size(), sealed);
    game->cameraPoint = Vec3{0, 0, 0};
    game->viewFov = 1.0f;
    // Loading a save of the level that is already open must not build the scene a second time; an
    // unchanged zone count shows that no zones were added or lost.
    const uint32_t zonesBefore = rend::GetSceneState().zoneCount;
    recorder.ids.clear();
    ASSERT_TRUE(game->LoadGameFromFile(path.c_str()));
    EXPECT_TRUE(rend::Scene::IsLoaded());
    EXPECT_EQ(rend::GetSceneState().zoneCount, zonesBefore);
    EXPECT_FLOAT_EQ(game->cameraPoint.y, 2.0f);
    EXPECT_FLOAT_EQ(game->viewFov, 0.75f);
    EXPECT_EQ(std::count(recorder.ids.begin(), recorder.ids.end(), 50001), 1);
    EXPECT_TRUE(PhysicsWorld::HasWorld());

    // Another level's save loads that level's scene.
    ASSERT_TRUE(game->LoadLevel("levels/work/chess2", false, false));
    ASSERT_TRUE(game->LoadGameFromFile(path.c_str()));
    // The name comes from the file, where it is stored with backslashes, and not from the text
    // with slashes that was given to LoadLevel.
    EXPECT_STREQ(cvars::cl_levelName.GetString(), "levels\\work\\chess1");
}

TEST_F(LevelOpsTest, BrokenSavesLeaveTheLevelAndFailedWritesKeepTheOldFile)
{
    ASSERT_TRUE(game->LoadLevel("levels/work/chess1", false, false));
    const std::string path = Save("test.sav");
    ASSERT_TRUE(game->SaveGameToFile(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), {});
    // Makes sure the cuts below fall inside the file; with fewer than 10 bytes, size() - 10 would
    // wrap round to a huge length.
    ASSERT_GT(good.size(), 20u);

    struct Case {
        const char* what;
        std::string bytes;
        const char* console;
    };
    std::string badSum = good;
    // XOR with a value other than zero is certain to change the byte, whatever it was, while the
    // length stays the same.
    badSum[badSum.size() / 2] ^= 0x5A;
    const std::vector<Case> cases = {
        {"empty", "", "^1Failed to load game from '"},
        {"header only", good.substr(0, 8), "^1Failed to load game from '"},
        {"cut body", good.substr(0, good.size() - 10), "^1Failed to load game from '"},
        {"bad checksum", badSum, "^1Failed to load game from '"},
    };
    for (const Case& c : cases) {
        std::ofstream(Save("broken.sav"), std::ios::binary) << c.bytes;
        LogCapture log;
        EXPECT_FALSE(game->LoadGameFromFile(Save("broken.sav").c_str())) << c.what;
        EXPECT_TRUE(log.Contains(LogLevel::CONSOLE, c.console)) << c.what << log.All();
        EXPECT_TRUE(rend::Scene::IsLoaded()) << c.what;
        EXPECT_STREQ(cvars::cl_levelName.GetString(), "levels/work/chess1") << c.what;
    }
    // Files from elsewhere carry a checksum that fits whatever they hold:
    // cut anywhere, too long, or naming a level longer than its field.
    const auto sealed = [](std::string bytes) {
        if (bytes.size() >= ai::SaveGame::kHeaderSize) {
            const uint32_t sum = MurmurHash2(ai::SaveGame::kBuildNumber, bytes.data() + ai::SaveGame::kHeaderSize,
                                             bytes.size() - ai::SaveGame::kHeaderSize);
            std::memcpy(&bytes[20], &sum, 4);
        }
        return bytes;
    };
    // For a file of 1000 bytes the cuts are 0 to 63 one by one, then 64, 101, 138 and so on in
    // steps of 37 up to 619, and from there each byte to 999. The cut at 924 is skipped, because
    // 924 + 76 = 1000.
    std::vector<std::pair<std::string, std::string>> sealedCases;
    // Every cut through the header and the level name, through the last
    // bytes (the camera's state and the camera values), and a spread of the
    // body between.
    // A cut of exactly 76 bytes is left out: the image's 76-byte block of
    // speech timeouts is optional, and what remains is a whole shorter image.
    for (size_t cut = 0; cut < good.size(); cut += (cut < 64 || cut + 400 >= good.size()) ? 1 : 37)
        if (cut + 76 != good.size())
            sealedCases.push_back({"cut at " + std::to_string(cut), sealed(good.substr(0, cut))});
    // Data left over after a complete image is refused just like data that ends too soon.
    sealedCases.push_back({"four bytes more", sealed(good + "abcd")});
    {
        // Rebuilds the start of the body by hand: the header, a start byte of 0 (a saved state,
        // not a fresh start), a four-byte length of 300 and that many letters. Length and text
        // agree, so the name's size is the only thing wrong.
        std::string longName = good.substr(0, ai::SaveGame::kHeaderSize);
        longName += '\0';
        const uint32_t length = 300;
        longName.append(reinterpret_cast<const char*>(&length), 4);
        longName += std::string(300, 'a');
        // The length of the real name, read just behind the start byte. It is needed to skip that
        // name: with a stored length of 18, the rest of the good body begins at kHeaderSize + 23.
        uint32_t stored = 0;
        std::memcpy(&stored, good.data() + ai::SaveGame::kHeaderSize + 1, 4);
        sealedCases.push_back({"long level name", sealed(longName + good.substr(ai::SaveGame::kHeaderSize + 5 + stored))});
    }
    for (const auto& [what, bytes] : sealedCases) {
        std::ofstream(Save("sealed.sav"), std::ios::binary) << bytes;
        LogCapture log;
        EXPECT_FALSE(game->LoadGameFromFile(Save("sealed.sav").c_str())) << what;
        EXPECT_TRUE(log.Contains(LogLevel::CONSOLE, "^1Failed to load game from '")) << what << log.All();
        EXPECT_GE(log.Count(LogLevel::ERROR, ""), 1) << what;
        EXPECT_TRUE(rend::Scene::IsLoaded()) << what;
        EXPECT_TRUE(PhysicsWorld::HasWorld()) << what;
    }
    {
        LogCapture log;
        EXPECT_FALSE(game->LoadGameFromFile(Save("missing.sav").c_str()));
        // A file that cannot be read has a message of its own, "read file" instead of "load game
        // from", so a wrong path can be told from a damaged save.
        EXPECT_TRUE(log.Contains(LogLevel::CONSOLE, "^1Failed to read file '"));
        EXPECT_TRUE(rend::Scene::IsLoaded());
    }
    // A write that cannot finish (its temporary name is a folder) keeps the
    // previous file byte for byte.
    fs::create_directories(path + ".tmp");
    {
        LogCapture log;
        EXPECT_FALSE(game->SaveGameToFile(path.c_str()));
        EXPECT_TRUE(log.Contains(LogLevel::CONSOLE, "^1Failed to save game to '"));
    }
    std::ifstream again(path, std::ios::binary);
    // Compared against the bytes read before the broken cases, so even a partly overwritten save
    // would show.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), good);
}

TEST_F(LevelOpsTest, AFileNamingALevelStartsItFresh)
{
    ai::SaveGame image;
    ASSERT_TRUE(image.Begin());
    // The leading byte 1 means that only a level name follows and the level starts fresh. The
    // calls must keep this order: Begin, the writes in the order they are read, Finish, then
    // WriteFile.
    image.WriteByte(1);
    image.WriteCString("levels\\work\\chess2");
    ASSERT_TRUE(image.Finish());
    ASSERT_TRUE(image.WriteFile(Save("fresh.sav").c_str()));
    recorder.ids.clear();
    ASSERT_TRUE(game->LoadGameFromFile(Save("fresh.sav").c_str()));
    EXPECT_STREQ(cvars::cl_levelName.GetString(), "levels\\work\\chess2");
    EXPECT_EQ(std::count(recorder.ids.begin(), recorder.ids.end(), 50001), 1);
}

// A save naming a level outside the game's folders (an absolute path, a
// climb out) is refused and the running level stays.
TEST_F(LevelOpsTest, ASaveNamingALevelOutsideTheGamesFoldersIsRefused)
{
    ASSERT_TRUE(game->LoadLevel("levels/work/chess1", false, false));
    // Next to `root` and not below it, so it lies outside the data folder, and TearDown does not
    // remove it. The .map really exists there, so a refusal cannot be put down to a file that was
    // not found.
    const fs::path outside = fs::temp_directory_path() / ("vk2_outside_" + std::to_string(getpid()));
    fs::create_directories(outside / "lvl");
    std::ofstream(outside / "lvl.map") << "// a level outside\n";
    for (const std::string& name : {(outside / "lvl").string(), std::string("..\\..\\lvl")}) {
        // Both kinds of save are tried, the fresh start (1) and the saved state (0). With 0
        // nothing follows the name, so the expected message also shows that the name is judged
        // before the state is read.
        for (uint8_t start : {uint8_t(1), uint8_t(0)}) {
            ai::SaveGame image;
            ASSERT_TRUE(image.Begin());
            image.WriteByte(start);
            image.WriteCString(name.c_str());
            ASSERT_TRUE(image.Finish());
            ASSERT_TRUE(image.WriteFile(Save("outside.sav").c_str()));
            LogCapture log;
            EXPECT_FALSE(game->LoadGameFromFile(Save("outside.sav").c_str())) << name;
            EXPECT_TRUE(log.Contains(LogLevel::ERROR, "outside the game's folders; refused")) << name << log.All();
            EXPECT_STREQ(cvars::cl_levelName.GetString(), "levels/work/chess1") << name;
            EXPECT_TRUE(rend::Scene::IsLoaded()) << name;
        }
    }
    fs::remove_all(outside);
}

TEST_F(LevelOpsTest, CampaignBank)
{
    // Filled beforehand, so that an empty bank afterwards proves the call cleared it.
    game->campaignBank = "old";
    game->OnLoadCampaign();  // no "campaign" table
    EXPECT_TRUE(game->campaignBank.IsEmpty());

    game->campaignBank = "old";
    // A bank is named but the campaign is not active, so the name must be ignored.
    ASSERT_TRUE(g_scriptServer.ExecString("campaign = { active = false, voiceovers = 'a' }", "t"));
    game->OnLoadCampaign();
    EXPECT_TRUE(game->campaignBank.IsEmpty());

    // Without a sound system the load cannot start.
    ASSERT_TRUE(g_scriptServer.ExecString("campaign = { active = true, voiceovers = 'sound/vo' }", "t"));
    LogCapture log;
    game->OnLoadCampaign();
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "OnLoadCampaign: Async_LoadAudioProject() for 'sound/vo' failed"));
    EXPECT_TRUE(game->campaignBank.IsEmpty());
    ASSERT_TRUE(g_scriptServer.ExecString("campaign = nil", "t"));
}

TEST_F(LevelOpsTest, RestartAndLeave)
{
    {
        // No level: a restart is the first start (the main menu, missing here).
        LogCapture log;
        game->RestartLevel();
        EXPECT_STREQ(cvars::cl_levelName.GetString(), "levels/work/mainmenu");
        EXPECT_TRUE(log.Has(LogLevel::ERROR, "Failed to load and initialize scene!"));
    }
    ASSERT_TRUE(game->LoadLevel("levels/work/chess1", false, false));
    recorder.ids.clear();
    game->RestartLevel();
    EXPECT_TRUE(rend::Scene::IsLoaded());
    EXPECT_TRUE(PhysicsWorld::HasWorld());
    // A restart begins with the same message as LoadLevel, and the count below checks that the
    // level starts once, not twice.
    EXPECT_EQ(recorder.ids.front(), 50002);
    EXPECT_EQ(std::count(recorder.ids.begin(), recorder.ids.end(), 50001), 1);

    game->OnMessage(BusMessage{kMsgLeaveLevel, 0, 0});
    EXPECT_TRUE(game->noLevel);
    EXPECT_FALSE(rend::Scene::IsLoaded());
    EXPECT_EQ(cvars::cam_mode.GetInt(), 1);
}

TEST_F(LevelOpsTest, SaveNamesAndMessages)
{
    PathString path;
    ASSERT_TRUE(GameApp::SaveGamePath("", path));
    EXPECT_NE(std::string(path.CStr()).find("Saves/test.sav"), std::string::npos);
    ASSERT_TRUE(GameApp::SaveGamePath("one", path));
    EXPECT_NE(std::string(path.CStr()).find("Saves/one/test.sav"), std::string::npos);
    // A save name must be a single folder name. ".." would leave "Saves", "." would end at the
    // same file as the empty name, and a separator of either kind would reach into another folder.
    for (const char* bad : {"..", ".", "a/b", "a\\b"}) {
        LogCapture log;
        EXPECT_FALSE(GameApp::SaveGamePath(bad, path)) << bad;
    }
}

}  // namespace
}  // namespace vk2
