// Peers and the host: fragmentation, disconnects, service results and how
// datagrams are filled.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/console/cvar_table.h"
#include "net/net_link_simulator.h"
#include "net/net_test_helpers.h"

namespace vk2::net {
namespace {

using namespace testing;

struct PeerHost : ::testing::Test {
    sim::SimPair pair{11};
    std::vector<NetEvent> serverEvents;
    void SetUp() override
    {
        pair.network.SetConditions(sim::LinkConditions{0, 0, 2, 0});
        pair.onEvent = [&](bool isServer, const NetEvent& event) {
            // The copy keeps a null packet, so no test can follow a packet pointer after the
            // callback has ended.
            if (isServer)
                serverEvents.push_back(NetEvent{event.type, event.peer, event.channelId, event.data, nullptr});
        };
    }
    // Logging starts and the event list is emptied only after the handshake and 100 ms of
    // settling, so a test sees just the traffic it causes.
    void ConnectAndSettle()
    {
        ASSERT_TRUE(pair.Connect(2));
        pair.RunFor(100);
        pair.serverLink->logSends = pair.clientLink->logSends = true;
        serverEvents.clear();
    }
    // Commands queued on the client's outgoing reliable queue.
    std::vector<NetOutgoingCommand> QueuedReliable() const
    {
        return {pair.clientPeer->outgoingReliableCommands.begin(), pair.clientPeer->outgoingReliableCommands.end()};
    }
};

TEST_F(PeerHost, PacketsAreFragmentedByTheMtu)
{
    ConnectAndSettle();
    NetPeer* peer = pair.clientPeer;
    ASSERT_EQ(peer->mtu, 1500);
    // At an MTU of 1500 a piece carries 1440 bytes, 60 less. One byte more makes a second piece,
    // and the first command byte changes from 0x47 for a whole packet to 0x4A for a fragment.
    struct Case {
        uint32_t length;
        uint8_t flags;
        std::vector<uint16_t> pieces;
    } cases[] = {
        {1440, kNetPacketReliable, {1440}},
        {1441, kNetPacketReliable, {1440, 1}},
        {1441, 0, {1440, 1}},  // an unreliable packet too large goes as reliable fragments
    };
    for (const auto& c : cases) {
        peer->ResetQueues();
        NetPacket* packet = NetPacket::Create(nullptr, uint16_t(c.length), c.flags);
        // The test's own reference keeps the packet alive after the queues are reset, so its flags
        // can still be read. Each one is paired with a Release.
        packet->AddReference();
        ASSERT_TRUE(peer->Send(0, packet));
        auto queued = QueuedReliable();
        ASSERT_EQ(queued.size(), c.pieces.size()) << c.length;
        for (size_t i = 0; i < queued.size(); ++i) {
            EXPECT_EQ(queued[i].fragmentLength, c.pieces[i]);
            EXPECT_EQ(queued[i].bytes[0], c.pieces.size() == 1 ? 0x47 : 0x4A);
        }
        // Holds for the third case too, which was created without the flag: Send turns the packet
        // reliable when it splits it.
        EXPECT_TRUE(packet->flags & kNetPacketReliable);
        packet->Release();
    }
    peer->ResetQueues();
    NetPacket* largest = NetPacket::Create(nullptr, 65535, kNetPacketReliable);
    largest->AddReference();
    ASSERT_TRUE(peer->Send(0, largest));
    // 65535 / 1440 is 45.5, so 46 pieces.
    EXPECT_EQ(QueuedReliable().size(), 46u);
    peer->ResetQueues();
    peer->mtu = 576;
    // With the same 60 bytes taken off, an MTU of 576 leaves 516 a piece. 65 of them hold 33540
    // bytes, so this length needs a 66th and is refused with nothing left in the queue.
    NetPacket* tooMany = NetPacket::Create(nullptr, 33541, kNetPacketReliable);
    tooMany->AddReference();
    EXPECT_FALSE(peer->Send(0, tooMany));
    EXPECT_TRUE(peer->outgoingReliableCommands.empty());
    EXPECT_FALSE(peer->Send(2, largest));  // no such channel
    tooMany->Release();
    largest->Release();
    peer->mtu = 1500;
    peer->ResetQueues();
}

// The server keeps an unanswered connect apart from its slots; a peer that
// leaves before it is connected sends one unsequenced disconnect.
TEST_F(PeerHost, AnUnansweredConnectHoldsNoSlotAndLeavingSendsOneUnsequencedDisconnect)
{
    pair.network.SetConditions(sim::LinkConditions{0, 0, 5, 0});
    pair.serverLink->logSends = true;
    // Connects directly, since the pair's own Connect would run until both ends are connected.
    pair.clientPeer = pair.client.Connect(pair.serverLink->Address(), 1);
    // Stops once the server has sent its answer. With 5 ms of delay the answer is still under way,
    // so the client leaves before it is connected.
    ASSERT_TRUE(pair.RunUntil([&] { return !pair.serverLink->sentLog.empty(); }, 100));
    ASSERT_EQ(ParseCommands(pair.serverLink->sentLog[0])[0].byte, 0x43);
    for (uint32_t i = 0; i < pair.server.peerCount; ++i)
        EXPECT_EQ(pair.server.peers[i].state, NetPeerState::Disconnected);
    pair.clientLink->logSends = true;
    pair.clientLink->sentLog.clear();
    pair.clientPeer->Disconnect(3);
    // No service call lies between, so Disconnect itself must have sent the datagram.
    ASSERT_EQ(pair.clientLink->sentLog.size(), 1u);
    auto commands = ParseCommands(pair.clientLink->sentLog[0]);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].byte, 0x85);
    EXPECT_EQ(pair.clientPeer->state, NetPeerState::Disconnected);
    // Lets the late answer reach the client that has left, and the disconnect reach the server;
    // neither may raise an event.
    pair.RunFor(50);
    EXPECT_EQ(pair.serverConnects + pair.serverDisconnects + pair.clientConnects + pair.clientDisconnects, 0);
    for (uint32_t i = 0; i < pair.server.peerCount; ++i)
        EXPECT_EQ(pair.server.peers[i].state, NetPeerState::Disconnected);
}

TEST_F(PeerHost, ZombieIsReportedOnceWithItsData)
{
    ConnectAndSettle();
    pair.clientPeer->Disconnect(77);
    pair.RunFor(500);
    ASSERT_EQ(serverEvents.size(), 1u);
    EXPECT_EQ(serverEvents[0].type, kNetEventDisconnect);
    EXPECT_EQ(serverEvents[0].channelId, kNetControlChannel);
    EXPECT_EQ(serverEvents[0].data, 77u);
    EXPECT_EQ(pair.server.peers[0].state, NetPeerState::Disconnected);
    EXPECT_EQ(pair.clientDisconnects, 1);  // the acknowledged disconnect completes
    EXPECT_EQ(pair.clientDisconnectData, 77u);
}

// A disconnect arriving twice (a duplicate datagram, or a resend crossing
// the acknowledgement), or crossing the host's own disconnect, still ends in
// one disconnect event on the host.
TEST(PeerHostDisconnect, ARepeatedOrCrossingDisconnectIsReportedOnce)
{
    struct Case {
        const char* name;
        uint32_t duplicatePerMille;
        bool serverLeavesToo;
    } cases[] = {
        {"every datagram twice", 1000, false},
        {"both leave at once", 0, true},
        {"both leave at once, every datagram twice", 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pair = std::make_unique<sim::SimPair>(11);
        pair->network.SetConditions(sim::LinkConditions{0, 0, 2, 0});
        ASSERT_TRUE(pair->Connect(2));
        pair->RunFor(100);
        int serverEvents = 0;
        pair->onEvent = [&](bool isServer, const NetEvent& event) {
            if (isServer) {
                EXPECT_EQ(event.type, kNetEventDisconnect);
                ++serverEvents;
            }
        };
        // Duplicates start only after the connect. The draw is 0 to 999, so 1000 per mille doubles
        // every datagram.
        pair->network.SetConditions(sim::LinkConditions{0, c.duplicatePerMille, 2, 0});
        if (c.serverLeavesToo) pair->serverPeer->Disconnect(5);
        pair->clientPeer->Disconnect(77);
        pair->RunFor(2000);
        EXPECT_EQ(serverEvents, 1);
        EXPECT_EQ(pair->server.peers[0].state, NetPeerState::Disconnected);
    }
}

TEST_F(PeerHost, ServiceResults)
{
    ConnectAndSettle();
    NetEventList events;
    EXPECT_EQ(pair.server.Service(events, 0), 0);
    EXPECT_TRUE(events.Empty());

}

TEST_F(PeerHost, OfTwoWaitingDatagramsTheFirstWithAnEventEndsTheCall)
{
    // The client's connect completes with the first datagram (the
    // acknowledgement of its answer); the second ends the connection.
    pair.network.SetConditions(sim::LinkConditions{0, 0, 5, 0});
    pair.clientPeer = pair.client.Connect(pair.serverLink->Address(), 1);
    // Stops soon after the server's connect, while its acknowledgement is still on the 5 ms link,
    // which is why the client is still pending.
    ASSERT_TRUE(pair.RunUntil([&] { return pair.serverConnects > 0; }, 100));
    ASSERT_EQ(pair.clientPeer->state, NetPeerState::ConnectionPending);
    pair.serverPeer->Disconnect(8);
    pair.server.Flush();
    // Time moves past the delay without servicing the client, so both datagrams wait in its inbox
    // and one Service call could read them both.
    sim::SimClock::AdvanceMs(10);
    NetEventList events;
    ASSERT_EQ(pair.client.Service(events, 0), 1);
    ASSERT_EQ(events.Size(), 1u);
    EXPECT_EQ(events[0].type, kNetEventConnect);
    events.Clear();
    ASSERT_EQ(pair.client.Service(events, 0), 1);
    ASSERT_EQ(events.Size(), 1u);
    EXPECT_EQ(events[0].type, kNetEventDisconnect);
    EXPECT_EQ(events[0].data, 8u);
}

TEST_F(PeerHost, FortySmallPacketsGoAsThirtyTwoAndEightInOneSend)
{
    ConnectAndSettle();
    pair.clientLink->sentLog.clear();
    for (int i = 0; i < 40; ++i)
        SendText(pair.clientPeer, 0, "p", kNetPacketReliable);
    pair.client.Flush();
    // Forty one-byte packets would fit in one datagram by size, so it is the count of 32 commands
    // that splits them. The low bits of the second byte hold that count.
    ASSERT_EQ(pair.clientLink->sentLog.size(), 2u);
    EXPECT_EQ(ParseCommands(pair.clientLink->sentLog[0]).size(), 32u);
    EXPECT_EQ(pair.clientLink->sentLog[0][1] & kNetCommandMask, 32);
    EXPECT_EQ(ParseCommands(pair.clientLink->sentLog[1]).size(), 8u);
}

TEST_F(PeerHost, WindowHoldsReliableWhileUnreliableGoes)
{
    ConnectAndSettle();
    pair.clientLink->sentLog.clear();
    // A window of 100 bytes cannot take the 200-byte packet, which stays queued while the
    // unreliable one passes it. Once the window is raised, a flush sends the packet without a new
    // Send call.
    pair.clientPeer->windowSize = 100;
    SendText(pair.clientPeer, 0, std::string(200, 'r'), kNetPacketReliable);
    SendText(pair.clientPeer, 0, "u", 0);
    pair.client.Flush();
    ASSERT_EQ(pair.clientLink->sentLog.size(), 1u);
    auto commands = ParseCommands(pair.clientLink->sentLog[0]);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].byte, 0x08);
    EXPECT_EQ(pair.clientPeer->outgoingReliableCommands.size(), 1u);
    pair.clientPeer->windowSize = kNetWindowMax;
    pair.client.Flush();
    ASSERT_EQ(pair.clientLink->sentLog.size(), 2u);
    EXPECT_EQ(ParseCommands(pair.clientLink->sentLog[1])[0].byte, 0x47);
}

TEST_F(PeerHost, UnreliableLargerThanTheMtuLeftGoesInTheNextDatagram)
{
    ConnectAndSettle();
    pair.clientLink->sentLog.clear();
    SendText(pair.clientPeer, 0, std::string(1000, 'r'), kNetPacketReliable);
    SendText(pair.clientPeer, 0, std::string(1000, 'u'), 0);
    pair.client.Flush();
    // Two packets of 1000 bytes exceed the MTU of 1500 together, so the unreliable one is not
    // dropped but opens a second datagram within the same flush.
    ASSERT_EQ(pair.clientLink->sentLog.size(), 2u);
    EXPECT_EQ(ParseCommands(pair.clientLink->sentLog[0])[0].byte, 0x47);
    EXPECT_EQ(ParseCommands(pair.clientLink->sentLog[1])[0].byte, 0x08);
    pair.RunFor(50);
}

TEST_F(PeerHost, DisconnectingPeerRetransmitsItsDisconnect)
{
    ConnectAndSettle();
    // No acknowledgement can arrive, so the peer has to keep repeating. The endpoint logs a
    // datagram before the network drops it, so the repeats can still be counted.
    pair.network.SetBlackout(true);
    pair.clientLink->sentLog.clear();
    pair.clientPeer->Disconnect(1);
    EXPECT_EQ(pair.clientPeer->state, NetPeerState::Disconnecting);
    pair.RunFor(4000);
    int disconnects = 0;
    for (const auto& datagram : pair.clientLink->sentLog)
        for (const auto& c : ParseCommands(datagram))
            disconnects += c.byte == 0x45;
    EXPECT_GE(disconnects, 3);
}

TEST(NetHostDump, ZeroFrequenciesMakeTwoLinesOf256)
{
    NetHost host;
    // An entry takes 12 characters: 0x, a field of eight and the separator. Two lines of 256 need
    // 6144 at most, and the 16 spare bytes leave room for the line break and the ending zero.
    std::string text(2 * 256 * 12 + 16, '\0');
    host.DumpByteFrequencies(text.data(), text.size());
    // Cuts the unused zeros off the buffer; with them the comparison below would fail on length.
    text.resize(std::strlen(text.c_str()));
    std::string line;
    for (int i = 0; i < 256; ++i)
        line += std::string(i ? ", " : "") + "0x       0";
    EXPECT_EQ(text, line + "\n" + line);
    // Eight bytes hold seven characters and the ending zero, so the output must stop in the middle
    // of the first entry and still be terminated.
    char cut[8];
    host.DumpByteFrequencies(cut, sizeof cut);
    EXPECT_STREQ(cut, "0x     ");
}

}  // namespace
}  // namespace vk2::net
