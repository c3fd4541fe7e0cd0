// A network game over a bad link: the transport simulator's link model with
// its own seed, 20 % loss, 10 % duplicates and reordering each way. Every
// move, chat line and offer arrives once and in order, and nobody is
// disconnected.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "entity/game_logic.h"
#include "net/net_game_messages.h"
#include "net/network_system.h"
#include "net_link_simulator.h"
#include "net_play_helpers.h"
#include "script/script_fixture.h"
#include "support/log_capture.h"

namespace vk2::net {
namespace {

using testing::TestClock;

// Joins a bare client host to the real server system over two endpoints of a simulated network, in
// one process and in simulated time. SetUp builds the script tables, the game logic and the
// system, then gives one endpoint to the system and the other to the client host. Step moves the
// clocks and services both sides, RunUntil repeats it until a condition holds, and arriving
// packets collect in one list that the test searches. The test answers the join requests one by
// one, waiting for each before it replies, then sends the traffic and compares what came through.
class RelayTest : public vk2::test::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        if (!AreStaticCVarsRegistered())
            RegisterStaticCVars();
        // Each call appends one string, so an offer with 0 and 11 is stored as "0:11" and the
        // length of the table counts the calls.
        ASSERT_TRUE(Run("network = {} netCallback = {} offers = {}"
                        "function netCallback.EndGameOffer(t, i) offers[#offers + 1] = t .. ':' .. i end"));
        sim::SimClock::Install();
        logic = ai::CreateGameLogic();
        logic->levelPath = "levels/work/chess/";
        logic->state = 3;
        system = CreateNetworkSystem();
        ASSERT_TRUE(system->Startup());
        TestClock::Now() = 1.0f;
        TestClock::Frame() = 0.001f;
        // The system takes its time from these two functions, so this clock moves only when Step
        // adds to Now; the frame time stays at 0.001, the length of one step.
        system->clock = TestClock::ReadNow;
        system->frameTime = TestClock::ReadFrame;
        serverLink = network.AddEndpoint(NetAddress{NetHostFromOctets(127, 0, 0, 2), 14267});
        clientLink = network.AddEndpoint(NetAddress{NetHostFromOctets(127, 0, 0, 3), 5000});
        system->link = serverLink;
        system->linkAddress = serverLink->Address();
        ASSERT_TRUE(peerHost.OpenLink(clientLink, 1, clientLink->Address()));
    }
    void TearDown() override
    {
        // The system goes first, while the game logic and the simulated clock it ran with still
        // exist; the clock is uninstalled only after the peer host has closed too.
        system->Stop(kReasonServerClosed);
        system->Shutdown();
        DestroyNetworkSystem();
        ai::DestroyGameLogic();
        peerHost.Close();
        sim::SimClock::Uninstall();
        ScriptTest::TearDown();
    }
    // One simulated millisecond on both sides.
    void Step()
    {
        sim::SimClock::AdvanceMs(1);
        TestClock::Now() += 0.001f;
        system->Update();
        NetEventList events;
        peerHost.Service(events, 0);
        for (const NetEvent& e : events) {
            if (e.type == kNetEventDisconnect)
                peerDisconnected = true;
            // The bytes are copied because the checks run long after this event list is gone.
            if (e.type == kNetEventReceive && e.packet)
                received.emplace_back(e.packet->data, e.packet->data + e.packet->length);
        }
    }
    template <typename Done>
    bool RunUntil(Done done, int ms = 60000)
    {
        // Steps before it asks, so at least one millisecond passes even if the condition already
        // holds. The default of 60000 steps is one simulated minute.
        for (int i = 0; i < ms; ++i) {
            Step();
            if (done())
                return true;
        }
        return false;
    }
    void Send(const BitStream& s)
    {
        NetPacket* p = NetPacket::CreateFromBitStream(s, kNetPacketReliable);
        // The packet is released here only when the peer refuses it.
        if (!peer->Send(0, p))
            p->Release();
    }
    bool Got(uint8_t id) const
    {
        for (const auto& r : received)
            if (!r.empty() && r[0] == id)
                return true;
        return false;
    }

    // Declared before peerHost, so it is destroyed after the host that uses one of its endpoints.
    sim::SimNetwork network{0x5EED1234u};
    sim::SimEndpoint* serverLink = nullptr;
    sim::SimEndpoint* clientLink = nullptr;
    NetHost peerHost;
    NetPeer* peer = nullptr;
    bool peerDisconnected = false;
    std::vector<std::vector<uint8_t>> received;
    vk2::test::LogCapture log;
    ai::GameLogic* logic = nullptr;
    NetworkSystem* system = nullptr;
};

TEST_F(RelayTest, EveryMessageArrivesOnceAndInOrder)
{
    ASSERT_TRUE(system->StartServer());
    // 200 and 100 are thousandths, the 20 % loss and 10 % duplicates. Set before connecting, so
    // the join exchange crosses the bad link as well.
    network.SetConditions({200, 100, 5, 30});
    peer = peerHost.Connect(serverLink->Address(), 3);
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Got(kNetMsgHello); }));
    BitStream reply;
    reply.WriteByte(kNetMsgHelloReply);
    reply.WriteInt16(kNetProtocolVersion);
    reply.WriteByte(0);
    reply.WriteInt32(system->ExecutableHash());
    reply.WriteInt32(0);
    reply.WriteInt32(0);
    reply.Write0();
    reply.WriteInt32(0);
    Send(reply);
    ASSERT_TRUE(RunUntil([&] { return Got(kNetMsgSettingIndices); }));
    BitStream indices;
    indices.WriteByte(kNetMsgSettingIndicesReply);
    for (int i = 0; i < 3; ++i)
        indices.WriteInt32(0);
    Send(indices);
    ASSERT_TRUE(RunUntil([&] { return Got(kNetMsgLevel); }));
    BitStream info;
    info.WriteByte(kNetMsgClientInfo);
    info.WriteString("joiner", 17);
    Send(info);
    ASSERT_TRUE(RunUntil([&] { return system->slots[1].state == kSlotPlaying; }));
    logic->isNetworkGame = true;

    // The host's moves and the joiner's chat lines and offers, interleaved.
    constexpr int kCount = 12;
    // i serves as a serial number: move i starts with i, the chat reads "line i" and the offer
    // carries i, so a loss, repeat or swap shows in the comparisons.
    for (int i = 0; i < kCount; ++i) {
        SendMove(0, ChessMove(uint8_t(i), 1, uint8_t(i + 16), 0));
        BitStream chat;
        chat.WriteByte(kNetMsgGameMessage);
        chat.WriteByte(kGameMsgChat);
        chat.WriteByte(1);
        chat.WriteString(("line " + std::to_string(i)).c_str(), 1024);
        Send(chat);
        BitStream offer;
        offer.WriteByte(kNetMsgGameMessage);
        offer.WriteByte(kGameMsgEndGameOffer);
        offer.WriteByte(0);
        offer.WriteInt32(uint32_t(i));
        Send(offer);
        for (int k = 0; k < 20; ++k)
            Step();
    }
    auto moves = [&] {
        std::vector<int> out;
        // In these seven bytes r[3] is the first argument given to ChessMove, which is the serial
        // number.
        for (const auto& r : received)
            if (r.size() == 7 && r[0] == kNetMsgGameMessages && r[1] == kGameMsgMove)
                out.push_back(r[3]);
        return out;
    };
    ASSERT_TRUE(RunUntil([&] {
        return int(moves().size()) >= kCount && log.Count(LogLevel::CONSOLE, "from 'joiner': line ") >= kCount &&
               Show("#offers") == std::to_string(kCount);
    }));
    // Two more simulated seconds, so that a late second copy of a move or chat line would still be
    // counted below.
    RunUntil([] { return false; }, 2000);
    std::vector<int> expected;
    for (int i = 0; i < kCount; ++i)
        expected.push_back(i);
    EXPECT_EQ(moves(), expected);
    std::vector<std::string> lines;
    for (const std::string& l : log.Console())
        if (l.rfind("from 'joiner': line ", 0) == 0)
            lines.push_back(l.substr(20));
    ASSERT_EQ(int(lines.size()), kCount);
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(lines[size_t(i)], std::to_string(i));
    EXPECT_EQ(Show("offers[1] .. ',' .. offers[12]"), "0:0,0:11");
    EXPECT_FALSE(peerDisconnected);
    EXPECT_EQ(system->slots[1].state, kSlotPlaying);
    // Shows that the link really dropped something; without a loss the checks above would prove
    // little.
    EXPECT_GT(network.datagramsLost, 0u);
}

}  // namespace
}  // namespace vk2::net
