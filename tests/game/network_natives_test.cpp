// The network and content-package natives: starting and joining games over
// a fake network system, closing with clamped reasons, the ready flags, and
// the content manager's names and lists.
#include "game/natives/network_natives.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/message_bus.h"
#include "entity/content_manager.h"
#include "entity/game_commands.h"
#include "entity/game_logic.h"
#include "game/natives/script_natives.h"
#include "script/script_fixture.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

namespace fs = std::filesystem;

// A network whose state the test sets by hand. Stop only notes the reason and leaves running as it
// is, so several closes can be tried in a row.
class FakeNetwork : public ai::NetworkHooks {
public:
    bool IsConnected() override { return running; }
    bool IsServerConnection() override { return server; }
    void Stop(int reason) override { stops.push_back(reason); }
    void KickClient(int) override {}
    bool StartLanSearch() override { return false; }
    void SendChat(const char*) override {}
    void DumpByteFrequencies() override {}
    bool IsGameRunning() override { return running; }
    bool IsServerSide() override { return server; }
    // Only the address "a" resolves; any other stands for an unknown host.
    bool ResolveHost(const char* address) override { return std::string(address) == "a"; }
    bool running = false, server = false;
    std::vector<int> stops;
};

class NetworkNativesTest : public ScriptTest {
protected:
    void SetUp() override
    {
        m_root = fs::path(::testing::TempDir()) /
                 ("vk2_netnat_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "data" / "levels" / "mp_lobby");
        std::ofstream(m_root / "data" / "levels" / "mp_lobby" / "mp_lobby.map") << "level\n";
        std::ofstream(m_root / "datasources.txt") << (m_root / "data").string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_root / "datasources.txt").c_str()));
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        // A bus is made only when none exists. m_bus stays null for a bus made elsewhere, and
        // TearDown then leaves that one alone.
        m_bus = GetMessageBus() ? nullptr : CreateMessageBus();
        ScriptTest::SetUp();
        ScriptNatives::Register();
        ai::ContentManager::Reset();
    }
    void TearDown() override
    {
        // The hooks point at m_network, a member of this fixture, so they are taken out before the
        // fixture is destroyed.
        ai::SetNetworkHooks(nullptr);
        ai::DestroyGameLogic();
        ai::ContentManager::Reset();
        ScriptTest::TearDown();
        if (m_bus) DestroyMessageBus();
        FileServer::Shutdown();
        // The console variable outlives the test, so the port set by a connect is put back to its
        // default for the next one.
        cvars::net_gamePort.SetString(cvars::net_gamePort.DefaultText());
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    fs::path m_root;
    MessageBus* m_bus = nullptr;
    FakeNetwork m_network;
};

TEST_F(NetworkNativesTest, WithoutANetworkSystem)
{
    LogCapture log;
    EXPECT_EQ(Show("MpStartNetLocator()"), "false");
    EXPECT_TRUE(log.Contains("failed to call MpStartNetLocator!"));
    EXPECT_EQ(Show("MpClientConnect('a', 5000)"), "false");
    EXPECT_EQ(ErrorOf("ServerLuaRpc({'f'}, 1)"), "failed to call ServerLuaRpc!");
    EXPECT_EQ(ErrorOf("ClientLuaRpc({'f'})"), "failed to call ClientLuaRpc!");
    // Without game logic the answer is nil, not false; once the logic exists the same call gives a
    // real flag.
    EXPECT_EQ(Show("MpIsPlayerReady(0)"), "nil");  // no game logic yet

    ai::CreateGameLogic();
    EXPECT_EQ(Show("MpSetPlayerReady(true)"), "nil");
    EXPECT_EQ(Show("MpIsPlayerReady(0)"), "true");
    EXPECT_EQ(Show("MpIsPlayerReady(1)"), "false");
    // Two players only, so 2 is the first index past the end and raises an error instead of
    // returning nil.
    EXPECT_EQ(ErrorOf("MpIsPlayerReady(2)"), "Wrong player idx 2, but must be in range [ 0, 1 ]");
    // A number is not taken as true; the flag must be a real bool. Arguments are counted from 0 in
    // the message.
    EXPECT_EQ(ErrorOf("MpSetPlayerReady(1)"), "Bad #0 argument type: bool expected");
}

TEST_F(NetworkNativesTest, StartingJoiningAndClosing)
{
    ai::SetNetworkHooks(&m_network);
    EXPECT_EQ(Show("MpServerStart()"), "true");
    // With no argument the lobby level is chosen, written with backslashes and without an
    // extension.
    EXPECT_STREQ(cvars::cl_levelName.GetString(), "levels\\mp_lobby\\mp_lobby");
    EXPECT_EQ(ErrorOf("MpServerStart(5)"), "Bad #0 argument type: string expected");

    LogCapture log;
    cvars::net_gamePort.SetInt(14267);
    // One above the highest port. The call is refused before the port variable is touched, so it
    // still holds 14267, while 65535 is accepted and stored.
    EXPECT_EQ(Show("MpClientConnect('a', 65536)"), "false");
    EXPECT_TRUE(log.Contains("Invalid port specified (1 to 65535)!"));
    EXPECT_EQ(cvars::net_gamePort.GetInt(), 14267);
    EXPECT_EQ(Show("MpClientConnect('a', 65535)"), "true");
    EXPECT_EQ(cvars::net_gamePort.GetInt(), 65535);
    // This host does not resolve, which gives false even though the port may be left out.
    EXPECT_EQ(Show("MpClientConnect('b')"), "false");
    EXPECT_EQ(Show("MpClientConnect('a', 1, 2)"), "false");
    EXPECT_TRUE(log.Contains("MpClientConnect: bad arguments"));

    m_network.running = m_network.server = true;
    // Reasons are clamped to 0 through 14 and default to 7: -5 becomes 0, 99 becomes 14 and no
    // argument gives 7. The disconnect adds no fourth entry, because the fake reports the server
    // side.
    Show("MpServerClose(-5)");
    Show("MpServerClose(99)");
    Show("MpServerClose()");
    Show("MpClientDisconnect()");  // a server: not the client side
    EXPECT_EQ(m_network.stops, (std::vector<int>{0, 14, 7}));
    // The fake still reports a running game after the stops, so a second start is refused.
    EXPECT_EQ(Show("MpServerStart()"), "false");
    EXPECT_TRUE(log.Contains("Cannot start server! Close active mp game fisrt!"));
}

TEST_F(NetworkNativesTest, ContentNames)
{
    fs::create_directories(m_root / "pack" / "data");
    std::ofstream(m_root / "pack" / "content_desc.gcd") << "name packA\n";
    ASSERT_TRUE(ai::ContentManager::LoadContent((m_root / "pack").c_str()));
    EXPECT_EQ(Show("DLC_GetNameByIdx(0)"), "packA");
    // Index 1 is accepted but holds no package and gives an empty name, while 20 and -1 are out of
    // range and give nil.
    EXPECT_EQ(Show("DLC_GetNameByIdx(1)"), "");
    EXPECT_EQ(Show("DLC_GetNameByIdx(20)"), "nil");
    EXPECT_EQ(Show("DLC_GetNameByIdx(-1)"), "nil");
    EXPECT_EQ(Show("DLC_IsLoaded('packA')"), "true");
    EXPECT_EQ(Show("DLC_IsLoaded('other')"), "false");
    // The repeated and the empty name are dropped, leaving one "x". The name is taken although no
    // package called x was loaded.
    EXPECT_EQ(Show("DLC_SetUsingDLC({ 'x', 'x', '' })"), "nil");
    EXPECT_EQ(ai::ContentManager::UsedContent(), std::vector<std::string>{"x"});
    // The length operator would raise an error on nil, so 0 shows that an empty list is returned
    // when nothing is needed.
    EXPECT_EQ(Show("#DLC_GetNeededDLC()"), "0");
    EXPECT_EQ(ErrorOf("DLC_GetNeededDLC(1)"), "Wrong arguments count: 0 expected, but got 1");
}

}  // namespace
}  // namespace vk2::test
