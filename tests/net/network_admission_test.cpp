// The listen server against hostile peers over loopback: unanswered
// connects, joiners that stop half-way through joining, and datagrams
// forged from another port; the real joiner still gets and keeps its seat.
#include <gtest/gtest.h>

#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "entity/game_logic.h"
#include "net/network_system.h"
#include "net_play_helpers.h"
#include "script/script_fixture.h"
#include "support/log_capture.h"

namespace vk2::net {
namespace {

using testing::FreePort;
using testing::Loopback;
using testing::ScriptedPeer;
using testing::TestClock;

// A raw UDP socket on a port of its own, writing transport datagrams by hand.
struct RawSender {
    RawSender()
    {
        NetAddress at = Loopback(0);
        EXPECT_TRUE(SocketBind(socket, &at));
    }
    void Send(uint16_t port, const std::vector<uint8_t>& datagram)
    {
        NetBuffer buffer{uint32_t(datagram.size()), datagram.data()};
        NetAddress to = Loopback(port);
        SocketSend(socket, &to, &buffer, 1);
    }
    // A Connect with three channels, as a client's first datagram.
    static std::vector<uint8_t> Connect(uint16_t session)
    {
        std::vector<uint8_t> d(8 + 32);
        d[0] = kNetNoPeerId;
        PutLe16(&d[6], session);
        uint8_t* c = &d[8];
        c[0] = kCmdConnect | kNetCommandAcknowledge;
        c[1] = kNetControlChannel;
        PutBe16(c + 2, 1);
        PutBe16(c + 5, 1500);
        PutBe16(c + 7, 32768);
        c[9] = 3;
        PutBe32(c + 18, 5000);
        PutBe32(c + 22, 2);
        PutBe32(c + 26, 2);
        PutBe16(c + 30, session);
        return d;
    }
    NetSocket socket;
};

class NetworkAdmissionTest : public vk2::test::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        if (!AreStaticCVarsRegistered())
            RegisterStaticCVars();
        ASSERT_TRUE(Run("network = {} netCallback = {}"));
        if (!GetMessageBus())
            CreateMessageBus();
        logic = ai::CreateGameLogic();
        logic->levelPath = "levels/work/mainmenu/";
        logic->state = 3;
        system = CreateNetworkSystem();
        ASSERT_TRUE(system->Startup());
        TestClock::Now() = 1.0f;
        TestClock::Frame() = 0.01f;
        system->clock = TestClock::ReadNow;
        system->frameTime = TestClock::ReadFrame;
        port = FreePort();
        cvars::net_gamePort.SetInt(port);
        cvars::net_locatorPort.SetInt(FreePort());
        cvars::net_checkVersion.SetInt(0);
        ASSERT_TRUE(system->StartServer());
    }
    void TearDown() override
    {
        system->Stop(kReasonServerClosed);
        system->Shutdown();
        DestroyNetworkSystem();
        ai::DestroyGameLogic();
        ScriptTest::TearDown();
    }
    template <typename Done>
    bool Pump(ScriptedPeer& peer, Done done, int rounds = 400)
    {
        for (int i = 0; i < rounds; ++i) {
            system->Update();
            peer.Service();
            if (done())
                return true;
        }
        return false;
    }
    // Steps of joining: connect and wait for the hello, then answer it,
    // then the setting indices, then the player's name.
    void JoinTo(ScriptedPeer& peer, int steps)
    {
        ASSERT_TRUE(peer.ConnectTo(port));
        ASSERT_TRUE(Pump(peer, [&] { return !peer.WithId(kNetMsgHello).empty(); }));
        if (steps < 2)
            return;
        BitStream hello;
        hello.WriteByte(kNetMsgHelloReply);
        hello.WriteInt16(kNetProtocolVersion);
        hello.WriteByte(0);
        hello.WriteInt32(system->ExecutableHash());
        hello.WriteInt32(0);
        hello.WriteInt32(0);
        hello.Write0();
        hello.WriteInt32(0);
        peer.Send(hello);
        ASSERT_TRUE(Pump(peer, [&] { return !peer.WithId(kNetMsgSettingIndices).empty(); }));
        if (steps < 3)
            return;
        BitStream indices;
        indices.WriteByte(kNetMsgSettingIndicesReply);
        for (int i = 0; i < 3; ++i)
            indices.WriteInt32(0);
        peer.Send(indices);
        ASSERT_TRUE(Pump(peer, [&] { return !peer.WithId(kNetMsgLevel).empty(); }));
        if (steps < 4)
            return;
        BitStream info;
        info.WriteByte(kNetMsgClientInfo);
        info.WriteString("joiner", 17);
        peer.Send(info);
        ASSERT_TRUE(Pump(peer, [&] { return system->slots[1].state == kSlotPlaying; }));
    }
    int UsedPeerSlots() const
    {
        int used = 0;
        for (uint32_t i = 0; i < system->host->peerCount; ++i)
            used += system->host->peers[i].state != NetPeerState::Disconnected;
        return used;
    }

    vk2::test::LogCapture log;
    ai::GameLogic* logic = nullptr;
    NetworkSystem* system = nullptr;
    uint16_t port = 0;
};

TEST_F(NetworkAdmissionTest, UnansweredConnectsDoNotKeepTheJoinerOut)
{
    // Five senders, each with more connects than the host has peer slots,
    // repeated while the joiner joins; none is ever answered.
    std::vector<std::unique_ptr<RawSender>> attackers;
    for (int i = 0; i < 5; ++i)
        attackers.push_back(std::make_unique<RawSender>());
    uint16_t session = 0x4000;
    auto attack = [&] {
        for (auto& a : attackers)
            for (int k = 0; k < 6; ++k)
                a->Send(port, RawSender::Connect(session++));
    };
    attack();
    ScriptedPeer joiner;
    ASSERT_TRUE(joiner.ConnectTo(port));
    ASSERT_TRUE(Pump(joiner, [&] {
        attack();
        return !joiner.WithId(kNetMsgHello).empty();
    }));
    EXPECT_EQ(system->slots[1].state, kSlotHelloSent);
    // Only the joiner holds a transport slot.
    EXPECT_EQ(UsedPeerSlots(), 1);
    EXPECT_GT(system->host->drops.pendingReplaced, 0u);
}

TEST_F(NetworkAdmissionTest, AJoinerThatStopsJoiningLosesTheSeat)
{
    struct Case {
        const char* what;
        int steps;      // of JoinTo
        float kept;     // seconds it still holds the seat
        float dropped;  // seconds after which it has lost it
    } cases[] = {
        {"never answers the hello", 1, 9.5f, 10.5f},
        {"never answers the setting indices", 2, 9.5f, 10.5f},
        {"never says it loaded the level", 3, 110.0f, 121.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestClock::Now() = 1.0f;
        ScriptedPeer stalled;
        JoinTo(stalled, c.steps);
        const int stage = system->slots[1].state;
        TestClock::Now() = 1.0f + c.kept;
        Pump(stalled, [] { return false; }, 20);
        EXPECT_EQ(system->slots[1].state, stage);
        TestClock::Now() = 1.0f + c.dropped;
        ASSERT_TRUE(Pump(stalled, [&] { return stalled.disconnected; }));
        EXPECT_EQ(stalled.reason, kReasonTimeout);
        EXPECT_EQ(system->slots[1].state, kSlotFree);
        EXPECT_TRUE(log.Contains("did not complete joining"));
        // The seat is there for the next joiner.
        ScriptedPeer next;
        JoinTo(next, 4);
        EXPECT_EQ(system->slots[1].state, kSlotPlaying);
        // Once playing, time alone does not end the game.
        TestClock::Now() += 500.0f;
        Pump(next, [] { return false; }, 20);
        EXPECT_EQ(system->slots[1].state, kSlotPlaying);
        EXPECT_FALSE(next.disconnected);
        next.peer->Disconnect(kReasonDisconnected);
        ASSERT_TRUE(Pump(next, [&] { return system->slots[1].state == kSlotFree; }));
    }
}

TEST_F(NetworkAdmissionTest, ADisconnectFromAnotherPortDoesNotDropTheJoiner)
{
    ScriptedPeer joiner;
    JoinTo(joiner, 4);
    RawSender forger;
    for (uint8_t byte : {uint8_t(kCmdDisconnect), uint8_t(kCmdDisconnect | kNetCommandAcknowledge)}) {
        std::vector<uint8_t> d(8 + 8);
        d[0] = joiner.peer->outgoingPeerId;
        PutLe16(&d[6], joiner.peer->sessionId);
        d[8] = byte;
        d[9] = kNetControlChannel;
        PutBe32(&d[12], kReasonDisconnected);
        forger.Send(port, d);
    }
    const uint32_t before = system->host->drops.address;
    Pump(joiner, [&] { return system->host->drops.address >= before + 2; });
    EXPECT_EQ(system->host->drops.address, before + 2);
    Pump(joiner, [] { return false; }, 50);
    EXPECT_EQ(system->slots[1].state, kSlotPlaying);
    EXPECT_FALSE(joiner.disconnected);
    // The joiner's own disconnect still ends its game.
    joiner.peer->Disconnect(kReasonDisconnected);
    EXPECT_TRUE(Pump(joiner, [&] { return system->slots[1].state == kSlotFree; }));
}

}  // namespace
}  // namespace vk2::net
