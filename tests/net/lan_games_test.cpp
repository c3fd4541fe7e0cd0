// The LAN game list: the reply window, the script table it fills, a
// loopback server's entry and the pacing of searches.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "net/network_system.h"
#include "net_play_helpers.h"
#include "script/script_fixture.h"

namespace vk2::net {
namespace {

using testing::FreePort;
using testing::TestClock;

// Two network systems in one process, one hosting and one searching, meet over loopback while a
// test clock supplies their time, and the results are read back through script. SetUp readies the
// script side, the level path and the ports before either system starts, then hooks the clock into
// both. A test starts the locator, sends a query and calls RunWindow, which runs both sides until
// the two second reply window is over. After that the list can be read from the script table.
class LanGamesTest : public vk2::test::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        if (!AreStaticCVarsRegistered())
            RegisterStaticCVars();
        // The callback keeps its table in a global, so replied stays nil until the window closes
        // and the list is handed over.
        ASSERT_TRUE(Run("network = {} function network.OnServerReply(t) replied = t end"));
        logic = ai::CreateGameLogic();
        logic->levelPath = "levels/work/mp_lobby/";
        cvars::net_gamePort.SetInt(FreePort());
        cvars::net_locatorPort.SetInt(FreePort());
        cvars::net_nickname.SetString("host");
        TestClock::Now() = 10.0f;
        TestClock::Frame() = 0.5f;
        for (NetworkSystem* s : {server, &searcher}) {
            ASSERT_TRUE(s->Startup());
            s->clock = TestClock::ReadNow;
            s->frameTime = TestClock::ReadFrame;
            s->locator->clock = TestClock::ReadNow;
        }
    }
    void TearDown() override
    {
        // The server is stopped and shut down while its object still exists, and
        // DestroyNetworkSystem comes after; searcher is a plain member and is only shut down.
        server->Stop(kReasonServerClosed);
        server->Shutdown();
        DestroyNetworkSystem();
        searcher.Shutdown();
        ai::DestroyGameplayRules();
        ai::DestroyGameLogic();
        cvars::net_nickname.SetString("");
        ScriptTest::TearDown();
    }
    // Frames of both sides until the reply window closed.
    void RunWindow()
    {
        // Four rounds of 0.5 s move the test clock by 2.0 s, from 10.0 to 12.0 in the first test.
        // The inner frames take zero game time but sleep for real, so datagrams can cross the
        // sockets before the clock moves.
        for (int i = 0; i < 4; ++i) {
            for (int k = 0; k < 20; ++k) {
                TestClock::Frame() = 0.0f;
                server->Update();
                searcher.Update();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            TestClock::Frame() = 0.5f;
            TestClock::Now() += 0.5f;
            server->Update();
            searcher.Update();
        }
    }

    ai::GameLogic* logic = nullptr;
    NetworkSystem* server = CreateNetworkSystem();
    NetworkSystem searcher;
};

TEST_F(LanGamesTest, NoServerGivesAnEmptyListAfterTwoSeconds)
{
    ASSERT_TRUE(searcher.StartNetLocator());
    ASSERT_TRUE(searcher.QueryLanGames());
    EXPECT_EQ(Show("replied"), "nil");
    RunWindow();
    EXPECT_EQ(Show("#replied"), "0");
    // Script tables compare by identity, so the callback must get the very table stored as
    // LANGames and not a copy.
    EXPECT_EQ(Show("replied == network.LANGames"), "true");
}

TEST_F(LanGamesTest, ALoopbackServerIsListedAndSearchesArePaced)
{
    ASSERT_TRUE(ai::CreateGameplayRules("mp_lobby"));
    ASSERT_TRUE(ai::GetGameplayRules()->OnLevelLoaded());
    ASSERT_TRUE(server->StartServer());
    ASSERT_TRUE(searcher.StartNetLocator());
    ASSERT_TRUE(searcher.QueryLanGames());
    TestClock::Now() += 0.5f;
    // Half a second after the first query a second one is refused; the first stays in force and
    // still gives the list.
    EXPECT_FALSE(searcher.QueryLanGames());
    RunWindow();
    ASSERT_EQ(Show("#network.LANGames"), "1");
    EXPECT_EQ(Show("network.LANGames[1].address"), "localhost");
    EXPECT_EQ(Show("network.LANGames[1].port"), std::to_string(cvars::net_gamePort.GetInt()));
    EXPECT_EQ(Show("network.LANGames[1].serverName"), "host");
    EXPECT_EQ(Show("network.LANGames[1].mapName"), "levels/work/mp_lobby/");
    EXPECT_EQ(Show("network.LANGames[1].gameStarted"), "false");
    EXPECT_EQ(Show("network.LANGames[1].curPlayers"), "1");
    EXPECT_EQ(Show("network.LANGames[1].maxPlayers"), "2");
}

// Hosted straight on a level (no lobby has set up the host's slot): the
// host's own player still counts, and the game is listed as started.
TEST_F(LanGamesTest, AServerOnALevelCountsItsOwnPlayer)
{
    // Replaces the lobby path from SetUp and must come before StartServer; no gameplay rules are
    // created here either.
    logic->levelPath = "levels/work/chess/";
    ASSERT_TRUE(server->StartServer());
    ASSERT_TRUE(searcher.StartNetLocator());
    ASSERT_TRUE(searcher.QueryLanGames());
    RunWindow();
    ASSERT_EQ(Show("#network.LANGames"), "1");
    EXPECT_EQ(Show("network.LANGames[1].curPlayers"), "1");
    EXPECT_EQ(Show("network.LANGames[1].gameStarted"), "true");
}

}  // namespace
}  // namespace vk2::net
