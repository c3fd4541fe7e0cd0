// The navigation and actor tools among the game's commands, over a fake
// world graph and fake monsters and vehicles: nodes at the point under the
// mouse only while the graph is drawn, the graph's files, monsters sent and
// switched off and on, vehicles driven, and the pick masks they ask for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/game_logic.h"
#include "game/game_commands.h"
#include "game/tool_targets.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

// Stands in for the world graph by recording: points and file requests are kept in call order, the
// other edits only counted. No nodes are stored or removed on delete, so a test reads what a
// command asked for, not what a graph would become.
class FakeGraph : public WorldGraphTarget {
public:
    bool IsValid() const override { return valid; }
    void CreateNode(const Vec3& p) override { nodes.push_back(p); }
    void DeleteNode(const Vec3&, const Vec3&) override { ++deletes; }
    void TestRoute(const Vec3& p) override { routes.push_back(p); }
    void Rebuild() override { ++rebuilds; }
    void Destroy() override { ++destroys; }
    bool SaveText(const char* path) override { return Note("text " + std::string(path)); }
    bool SaveBinary(const char* path) override { return Note("binary " + std::string(path)); }
    bool LoadText(const char* path) override { return Note("load text " + std::string(path)); }
    bool LoadBinary(const char* path) override { return Note("load binary " + std::string(path)); }
    // Backslashes become slashes before the line is kept, so the expected paths hold whichever
    // separator the command used. The result is always true: the load and save commands never see
    // a failure from here.
    bool Note(std::string line)
    {
        for (char& c : line)
            if (c == '\\') c = '/';
        files.push_back(line);
        return true;
    }
    bool valid = true;
    std::vector<Vec3> nodes, routes;
    std::vector<std::string> files;
    int deletes = 0, rebuilds = 0, destroys = 0;
};

// Monsters and vehicles are addressed by their index in the vectors. The finders return the first
// match or -1, and the other methods index without a check, so a caller must rule out -1 first.
class FakeActors : public ActorTargets {
public:
    struct Monster {
        std::string name;
        int32_t id;
        bool active = true;
        uint32_t flags = 0;
        // These starting values differ from the -3 and 0 that SwitchOn writes, which lets a test
        // tell a woken monster from one left alone.
        float updateTime = 0, thinkTimer = 1;
        std::vector<Vec3> goals;
        Vec3 position;
    };
    std::vector<Monster> monsters;
    std::vector<std::string> vehicles = {"car"};
    std::vector<std::pair<Vec3, int>> drives;

    int MonsterCount() const override { return int(monsters.size()); }
    int FindMonsterById(int32_t id) const override
    {
        for (size_t i = 0; i < monsters.size(); ++i)
            if (monsters[i].id == id) return int(i);
        return -1;
    }
    int FindMonsterByName(const char* name) const override
    {
        for (size_t i = 0; i < monsters.size(); ++i)
            if (monsters[i].name == name) return int(i);
        return -1;
    }
    const char* MonsterName(int m) const override { return monsters[size_t(m)].name.c_str(); }
    // The same half unit for every monster: the picked height 2 becomes 2.5 in the goals and
    // positions the tests expect.
    float HullHeightOffset(int) const override { return 0.5f; }
    void GoTo(int m, const Vec3& p) override { monsters[size_t(m)].goals.push_back(p); }
    void SetPosition(int m, const Vec3& p) override { monsters[size_t(m)].position = p; }
    bool IsActive(int m) const override { return monsters[size_t(m)].active; }
    uint32_t StateFlags(int m) const override { return monsters[size_t(m)].flags; }
    void SwitchOff(int m) override
    {
        monsters[size_t(m)].active = false;
        monsters[size_t(m)].flags |= 2u;
    }
    // The timers restart only for a monster the caller reports as inactive before the call. The
    // mask clears just the bit SwitchOff sets, so flags 3 would go back to 1.
    void SwitchOn(int m, bool wasInactive) override
    {
        Monster& monster = monsters[size_t(m)];
        monster.active = true;
        monster.flags &= ~2u;
        if (wasInactive) monster.updateTime = -3.0f, monster.thinkTimer = 0.0f;
    }
    int VehicleCount() const override { return int(vehicles.size()); }
    // No id ever matches, so "car" can be found only by its name.
    int FindVehicleById(int32_t) const override { return -1; }
    int FindVehicleByName(const char* name) const override
    {
        for (size_t i = 0; i < vehicles.size(); ++i)
            if (vehicles[i] == name) return int(i);
        return -1;
    }
    const char* VehicleName(int v) const override { return vehicles[size_t(v)].c_str(); }
    // Keeps the point and the flag but not which vehicle was driven.
    void DriveTo(int, const Vec3& p, int flag) override { drives.push_back({p, flag}); }
};

bool g_hit = true;
std::vector<uint32_t> g_masks;
// The point is written even when g_hit is false, so a command that ignored the result would still
// get usable coordinates and the miss test would catch it. The entity pointer is left untouched.
bool Pick(uint32_t mask, float length, Vec3* hit, ai::BaseEntity**)
{
    EXPECT_EQ(length, 2000.0f);
    g_masks.push_back(mask);
    *hit = Vec3{1, 2, 3};
    return g_hit;
}

class Completions : public CompletionList {
public:
    std::vector<std::string> lines;

protected:
    void AddLine(const char* line) override { lines.push_back(line); }
};

class ToolCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variables outlive a single test, as TearDown does not unregister them, hence the
        // check before registering.
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        CreateLogger();
        // Commands left by the previous test are dropped first, so that registration starts from
        // an empty table each time.
        ClearCommands();
        ASSERT_TRUE(RegisterGameCommands());
        SetWorldGraphTarget(&graph);
        SetActorTargets(&actors);
        SetCursorPick(Pick);
        g_hit = true;
        g_masks.clear();
        // The default graph files are named from this level, as in levels/test/worldgraph.wga.
        cvars::cl_levelName.SetString("levels/test");
    }
    void TearDown() override
    {
        // The targets are members of the fixture and die with it, so the global pointers must be
        // cleared before the next test.
        SetWorldGraphTarget(nullptr);
        SetActorTargets(nullptr);
        SetCursorPick(nullptr);
        cvars::wg_draw.SetInt(0);
        cvars::npc_think.SetInt(1);
        cvars::cl_levelName.SetString("");
    }
    FakeGraph graph;
    FakeActors actors;
    test::LogCapture log;
};

TEST_F(ToolCommandsTest, NodesComeOnlyWhileTheGraphIsDrawnAndSomethingIsHit)
{
    ExecuteCommandLine("wg_createNode");
    EXPECT_TRUE(graph.nodes.empty());
    cvars::wg_draw.SetInt(1);
    g_hit = false;
    ExecuteCommandLine("wg_createNode");
    EXPECT_TRUE(graph.nodes.empty());
    g_hit = true;
    ExecuteCommandLine("wg_createNode");
    ASSERT_EQ(graph.nodes.size(), 1u);
    // The node stands 0.1 above the picked height of 2.
    EXPECT_NEAR(graph.nodes[0].y, 2.1f, 1e-6f);
    // Three commands ran but only two picks were made: with wg_draw at 0 the command stops before
    // asking for a point, while the miss did ask.
    EXPECT_EQ(g_masks, (std::vector<uint32_t>{2306, 2306}));
    // Without a graph nothing happens, whatever wg_draw says.
    SetWorldGraphTarget(nullptr);
    ExecuteCommandLine("wg_rebuild");
    ExecuteCommandLine("wg_destroy");
    ExecuteCommandLine("wg_createNode");
    EXPECT_EQ(graph.rebuilds + graph.destroys, 0);
    EXPECT_EQ(graph.nodes.size(), 1u);
}

TEST_F(ToolCommandsTest, TheGraphsFiles)
{
    // Destroyed by hand at the end. The checks in between are EXPECTs, which do not leave the test
    // early, so that call is reached.
    ai::GameLogic* logic = ai::CreateGameLogic();
    ASSERT_NE(logic, nullptr);
    graph.valid = false;
    ExecuteCommandLine("wg_save");
    EXPECT_EQ(log.Count(LogLevel::ERROR, "World Graph is invalid. It need br rebuiled before save"), 1);
    EXPECT_TRUE(graph.files.empty());
    graph.valid = true;
    ExecuteCommandLine("wg_save");
    ExecuteCommandLine("wg_save graph.txt");
    // Neither two names nor a path climbing out with ".." reaches the graph: the expected list has
    // no entry for these two lines.
    ExecuteCommandLine("wg_save a b");
    ExecuteCommandLine("wg_save ../graph");
    ExecuteCommandLine("wg_load x.WGB");
    ExecuteCommandLine("wg_load x.wgb");
    // A save writes both forms and swaps the given extension, graph.txt giving graph.wga and
    // graph.wgb. A load chooses by extension with case counting: x.WGB is read as text, x.wgb as
    // binary.
    EXPECT_EQ(graph.files, (std::vector<std::string>{"text levels/test/worldgraph.wga",
                                                     "binary levels/test/worldgraph.wgb", "text graph.wga",
                                                     "binary graph.wgb", "load text x.WGB", "load binary x.wgb"}));
    ExecuteCommandLine("wg_load");
    EXPECT_EQ(log.Count(LogLevel::CONSOLE, "usage: wg_load <filename>"), 1);
    ai::DestroyGameLogic();
}

TEST_F(ToolCommandsTest, MonstersAreSentByIdOrNameAndSwitchedOffAndOn)
{
    // The first monster's name is the second one's id, so "npc_go 0" shows which wins: the goal
    // goes to the monster named "0", not to grunt.
    actors.monsters = {{"0", 7}, {"grunt", 0}, {"sleeper", 9}};
    actors.monsters[2].flags = 1;  // kept as it is
    ExecuteCommandLine("npc_go 0");
    ASSERT_EQ(actors.monsters[0].goals.size(), 1u);
    EXPECT_EQ(actors.monsters[0].goals[0], (Vec3{1, 2.5f, 3}));
    ExecuteCommandLine("npc_go 7");
    EXPECT_EQ(actors.monsters[0].goals.size(), 2u);
    ExecuteCommandLine("npc_go");
    EXPECT_EQ(log.Count(LogLevel::CONSOLE, "usage: npc_go <npc id|name>"), 1);
    ExecuteCommandLine("npc_teleport grunt");
    EXPECT_EQ(actors.monsters[1].position, (Vec3{1, 2.5f, 3}));

    ExecuteCommandLine("npc_deactivateAll");
    EXPECT_FALSE(actors.monsters[0].active);
    EXPECT_FALSE(actors.monsters[1].active);
    EXPECT_TRUE(actors.monsters[2].active);
    ExecuteCommandLine("npc_activateAll");
    EXPECT_TRUE(actors.monsters[0].active);
    EXPECT_EQ(actors.monsters[0].updateTime, -3.0f);
    EXPECT_EQ(actors.monsters[0].thinkTimer, 0.0f);
    // The sleeper, with flag 1, was passed over by both commands and keeps its starting timer.
    EXPECT_EQ(actors.monsters[2].thinkTimer, 1.0f);

    Completions list;
    CommandArgs typed;
    typed.TokenizeLine("npc_go");
    FindCommand("npc_go")->complete(typed, list);
    // The sleeper is not offered either, though it is active.
    EXPECT_EQ(list.lines, (std::vector<std::string>{"npc_go 0", "npc_go grunt"}));
}

TEST_F(ToolCommandsTest, VehiclesDriveToThePointWithTheirOwnMask)
{
    ExecuteCommandLine("veh_drive car");
    ASSERT_EQ(actors.drives.size(), 1u);
    // Vehicles aim one unit above the hit, 2 becoming 3, where monsters use their hull offset.
    EXPECT_EQ(actors.drives[0].first, (Vec3{1, 3, 3}));
    EXPECT_EQ(actors.drives[0].second, 1);
    EXPECT_EQ(g_masks, (std::vector<uint32_t>{2}));
    ExecuteCommandLine("veh_drive car nobody");
    // An unknown pursuit target cancels the whole command: the car exists, yet no second drive is
    // recorded.
    EXPECT_EQ(actors.drives.size(), 1u);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Can not find target entity 'nobody'"), 1);
    ExecuteCommandLine("veh_drive");
    EXPECT_EQ(log.Count(LogLevel::CONSOLE, "usage: veh_drive <vehicle id|name> [pursuit target]"), 1);
}

}  // namespace
}  // namespace vk2
