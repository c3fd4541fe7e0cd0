// The wg_ commands over the level's real world graph: the files they write
// and read, and the edits, with the graph or without one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ai/walk_sweep.h"
#include "ai/world_graph.h"
#include "core/console/console_commands.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "entity/game_logic.h"
#include "game/game_commands.h"
#include "game/world_graph_target.h"
#include "script/script_server.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

namespace fs = std::filesystem;

// Stands in for the cursor's pick: it always hits (3, 0, 4) and leaves the entity untouched. The
// height of 0 lets the tests read directly how far a command lifts the point.
bool PickAhead(uint32_t, float, Vec3* hit, ai::BaseEntity**)
{
    *hit = Vec3{3, 0, 4};
    return true;
}

// Each test gets its own file tree, script state, game logic and a small valid graph, and drives
// them through console command lines.
class WorldGraphTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The console variables outlive a single test, so they are registered only once per
        // process.
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        CreateLogger();
        ClearCommands();
        ASSERT_TRUE(RegisterGameCommands());
        // The process id keeps runs side by side apart, and remove_all clears what an earlier run
        // with the same id left.
        m_root = fs::temp_directory_path() / ("vk2_wg_target_" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "data" / "levels" / "test");
        // The stream is a temporary, closed at the end of this statement, so the list is on disk
        // before FileServer::Init reads it.
        std::ofstream(m_root / "sources.txt") << (m_root / "data").string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_root / "sources.txt").c_str()));
        ASSERT_TRUE(g_scriptServer.Init());
        ASSERT_NE(ai::CreateGameLogic(), nullptr);
        InstallWorldGraphTarget();
        SetCursorPick(PickAhead);
        // wg_save without a name takes its folder from here: levels/test/worldgraph.
        cvars::cl_levelName.SetString("levels/test");
        graph = ai::CreateWorldGraph();
        // Two nodes joined both ways, valid.
        for (float x : {0.0f, 4.0f}) {
            ai::WorldGraphNode n;
            n.x = x;
            n.acceptedHulls = 0x7F;
            n.links = 1;
            // Taken before the node is added, so node 0 starts at link 0 and node 1 at link 1.
            // This matches the order in which the links are added below.
            n.firstLink = int32_t(graph->nodes.size());
            graph->nodes.push_back(n);
        }
        for (int i = 0; i < 2; ++i) {
            ai::WorldGraphLink l;
            l.src = i;
            // Link 0 leads from node 0 to 1 and link 1 from 1 to 0.
            l.dest = 1 - i;
            for (int32_t& m : l.moves) m = 1;
            graph->links.push_back(l);
        }
        // The zones are computed once nodes and links are both in place.
        graph->ComputeZones();
        graph->valid = true;
        graph->PrepareScratch();
    }
    // The hooks are taken out before the graph and the game logic go, so that nothing installed
    // refers to them afterwards. The console variables are reset because the next test shares
    // them.
    void TearDown() override
    {
        SetWorldGraphTarget(nullptr);
        ai::SetWorldGraphWalker(nullptr);
        SetCursorPick(nullptr);
        cvars::wg_draw.SetInt(0);
        cvars::cl_levelName.SetString("");
        ai::DestroyWorldGraph();
        ai::DestroyGameLogic();
        g_scriptServer.Shutdown();
        FileServer::Shutdown();
        fs::remove_all(m_root);
    }
    fs::path Data(const char* name) const { return m_root / "data" / name; }
    // Files saved during a test appear after the file server has started, so they are entered by
    // hand before wg_load. The ASSERT leaves only this helper, not the calling test.
    void Enter(const char* name) { ASSERT_TRUE(FileServer::AddFile(Data(name).c_str())) << name; }

    // Not owned: it dangles once ai::DestroyWorldGraph has run.
    ai::WorldGraph* graph = nullptr;
    fs::path m_root;
    test::LogCapture log;
};

TEST_F(WorldGraphTargetTest, InstalledWithTheWalkSweep)
{
    EXPECT_EQ(GetWorldGraphTarget(), &GetLevelWorldGraphTarget());
    EXPECT_EQ(ai::GetWorldGraphWalker(), &ai::GetWalkSweepWalker());
}

TEST_F(WorldGraphTargetTest, SavesOnlyAValidGraphAndLoadsByTheExactExtension)
{
    // Only the flag is cleared; the nodes and links are still there, so the refusal comes from the
    // flag alone.
    graph->valid = false;
    ExecuteCommandLine("wg_save");
    EXPECT_EQ(log.Count(LogLevel::ERROR, "World Graph is invalid. It need br rebuiled before save"), 1);
    EXPECT_FALSE(fs::exists(Data("levels/test/worldgraph.wga")));
    EXPECT_FALSE(fs::exists(Data("levels/test/worldgraph.wgb")));

    graph->valid = true;
    ExecuteCommandLine("wg_save");
    EXPECT_TRUE(fs::is_regular_file(Data("levels/test/worldgraph.wga")));
    EXPECT_TRUE(fs::is_regular_file(Data("levels/test/worldgraph.wgb")));
    // The given extension is replaced, so graph.txt yields graph.wga and graph.wgb.
    ExecuteCommandLine("wg_save graph.txt");
    ASSERT_TRUE(fs::is_regular_file(Data("graph.wga")));
    ASSERT_TRUE(fs::is_regular_file(Data("graph.wgb")));
    EXPECT_FALSE(fs::exists(Data("graph.txt")));

    // The binary form, then the text form under an upper-case "WGB".
    Enter("graph.wgb");
    // Emptied first, so that the two nodes counted afterwards can only come from the file.
    graph->Destroy();
    ExecuteCommandLine("wg_load graph.wgb");
    EXPECT_EQ(graph->NodeCount(), 2);
    EXPECT_EQ(graph->links.size(), 2u);
    EXPECT_TRUE(graph->valid);
    // The extension is compared with its case: "WGB" is not "wgb", so the file is read as text,
    // and a copy of the .wga loads.
    fs::copy_file(Data("graph.wga"), Data("x.WGB"));
    Enter("x.WGB");
    graph->Destroy();
    ExecuteCommandLine("wg_load x.WGB");
    EXPECT_EQ(graph->NodeCount(), 2);
    EXPECT_TRUE(graph->valid);
    // A binary file under that name is no script: refused, the graph empty.
    fs::copy_file(Data("graph.wgb"), Data("y.WGB"));
    Enter("y.WGB");
    // The graph is not emptied beforehand: it still holds the two nodes from x.WGB, so a count of
    // 0 shows that a failed load clears it.
    ExecuteCommandLine("wg_load y.WGB");
    EXPECT_EQ(graph->NodeCount(), 0);
}

TEST_F(WorldGraphTargetTest, EditsReachTheGraph)
{
    cvars::wg_draw.SetInt(1);
    ExecuteCommandLine("wg_createNode");
    ASSERT_EQ(graph->NodeCount(), 3);
    // The pick's height of 0 plus a lift of 0.1. The new node accepts no hulls yet, and adding it
    // makes the graph invalid until a rebuild.
    EXPECT_FLOAT_EQ(graph->nodes[2].y, 0.1f);
    EXPECT_EQ(graph->nodes[2].acceptedHulls, 0u);
    EXPECT_FALSE(graph->valid);
    // The first test-route pick stores its start.
    ExecuteCommandLine("wg_testRoute");
    // The route's start is lifted by 0.2, twice as much as a node.
    EXPECT_FLOAT_EQ(graph->testStart.y, 0.2f);
    ExecuteCommandLine("wg_destroy");
    EXPECT_EQ(graph->NodeCount(), 0);
    EXPECT_EQ(graph->testStart.LengthSq(), 0.0f);
    // A build with nothing under the nodes drops them all; still valid.
    ExecuteCommandLine("wg_createNode");
    // The graph holds one node at this point, and the test has no level geometry to support it.
    ExecuteCommandLine("wg_rebuild");
    EXPECT_EQ(graph->NodeCount(), 0);
    EXPECT_TRUE(graph->valid);

    // Without a graph every command does nothing.
    ai::DestroyWorldGraph();
    for (const char* line : {"wg_createNode", "wg_deleteNode", "wg_rebuild", "wg_destroy", "wg_testRoute",
                             "wg_save", "wg_load graph.wgb"})
        ExecuteCommandLine(line);
    // Checked through the getter, since the fixture's own pointer is no longer usable here.
    EXPECT_EQ(ai::GetWorldGraph(), nullptr);
    EXPECT_FALSE(GetLevelWorldGraphTarget().IsValid());
    // The folder is new for each test, so a file here could only come from the wg_save above.
    EXPECT_FALSE(fs::exists(Data("levels/test/worldgraph.wga")));
}

}  // namespace
}  // namespace vk2
