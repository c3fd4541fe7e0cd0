// The game logic runs the level's per-frame hook (the reverb volumes) while
// a level runs, and its clear hook when the world is cleared.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../entity/entity_fixture.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "entity/game_logic.h"
#include "level/level_classes.h"
#include "level/reverb_volumes.h"
#include "level/triggers.h"
#include "physics/physics_world.h"

namespace vk2::ai::test {
namespace {

namespace fs = std::filesystem;

// The hook lambdas capture nothing, so their counters live at namespace scope. SetUp resets both.
int g_updates = 0;
int g_clears = 0;

// A small but complete data tree is written to disk, because the level is loaded through the real
// file and script servers.
class LevelHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration outlives a single test, so it is skipped when an earlier one has done it.
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        // The process id keeps test processes running at the same time out of each other's folder.
        // Leftovers under the same name are deleted first.
        m_root = fs::temp_directory_path() / ("vk2_level_hooks_" + std::to_string(getpid()));
        fs::remove_all(m_root);
        // Keys are paths below the data folder. The scene holds one Location with a reverb volume,
        // the entry the test later counts.
        const std::map<std::string, std::string> files = {
            {"scripts/vk2sys.lua", "sys = 1"},
            {"scripts/vk2debug.lua", "dbg = 1"},
            {"scripts/vk2network.lua", "net = 1"},
            {"scripts/AI/main.lua", "ai = {}"},
            {"GameData/materials/main.lua", "Materials = { Default = { phys = {} } }"},
            {"GameData/def/main.lua",
             "Def = { ScenePhysicsEntity = { class = 'ScenePhysicsEntity' }, Location = { class = 'Location' } }"},
            {"levels/work/room/Scene.xml",
             "<Scene><EntityContainer><Entity Name='cave' Def='Location' Pos='0 0 0' reverb_volume='true'/>"
             "</EntityContainer></Scene>"},
        };
        for (const auto& [name, text] : files) {
            const fs::path p = m_root / "data" / name;
            // An ofstream does not create folders, so the parents must exist first.
            fs::create_directories(p.parent_path());
            // The temporary stream closes at the end of the statement, so the text is on disk
            // before anything reads it.
            std::ofstream(p) << text;
        }
        // This list points the file server at the data folder and has to be written before
        // FileServer::Init opens it.
        std::ofstream(m_root / "sources.txt") << (m_root / "data").string() << "\n";
        PhysicsWorld::Init();
        PhysicsWorld::SetHooks(PhysicsWorldHooks{});
        ASSERT_TRUE(FileServer::Init((m_root / "sources.txt").c_str()));
        ASSERT_TRUE(g_scriptServer.Init());
        // The registry is emptied before both sets of classes are registered again, so entries
        // from an earlier test do not remain.
        ResetClassRegistry();
        RegisterEntityClasses();
        RegisterLevelClasses();
        g_updates = g_clears = 0;
        // The first lambda is the per-frame hook, the second the clear hook. The second also
        // empties the reverb list, which is why the list's count falls to 0 in the test.
        SetGameLogicLevelHooks({[] { ++g_updates; }, [] {
                                    ++g_clears;
                                    ReverbVolumeList::Clear();
                                }});
    }
    void TearDown() override {
        // The logic shuts down while the physics world, scripts and files are still up. Both this
        // and the world check below allow for a SetUp or test that stopped early.
        if (GameLogic* logic = GetGameLogic()) logic->Shutdown();
        DestroyGameLogic();
        SetGameLogicLevelHooks({});
        ReverbVolumeList::Clear();
        if (PhysicsWorld::HasWorld()) PhysicsWorld::DestroyWorld();
        g_scriptServer.Shutdown();
        FileServer::Shutdown();
        fs::remove_all(m_root);
    }
    fs::path m_root;
};

TEST_F(LevelHooksTest, TheFrameRunsTheLevelHookAndClearingTheWorldItsClear) {
    GameLogic* logic = CreateGameLogic();
    ASSERT_TRUE(logic->Init());
    // The level is given with backslashes while the file was written with the platform's own
    // separators, so the load also covers the path conversion.
    ASSERT_TRUE(logic->LoadLevel("levels\\work\\room\\", false, false, false, false));
    EXPECT_EQ(ReverbVolumeList::Count(), 1);  // the Location's PostSpawn
    GameClock::delta = 0.1f;
    logic->Update();
    EXPECT_EQ(g_updates, 0);  // not before the level starts
    logic->StartLevel(false);
    logic->Update();
    logic->Update();
    EXPECT_EQ(g_updates, 2);
    // Earlier calls may have cleared the world too, so only the difference made by this one is
    // checked.
    const int clearsBefore = g_clears;
    logic->ClearWorld();
    EXPECT_EQ(g_clears, clearsBefore + 1);
    EXPECT_EQ(ReverbVolumeList::Count(), 0);
}

}  // namespace
}  // namespace vk2::ai::test
