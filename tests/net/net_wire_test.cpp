// The wire, byte for byte, and the receiver's parsing rules.
#include <gtest/gtest.h>

#include <cstring>

#include "core/console/cvar_table.h"
#include "net/net_link_simulator.h"
#include "net/net_security.h"
#include "net/net_test_helpers.h"

namespace vk2::net {
namespace {

using namespace testing;

std::vector<WireCommand> AllCommands(const sim::SimEndpoint* link)
{
    std::vector<WireCommand> all;
    for (const auto& datagram : link->sentLog)
        for (auto& command : ParseCommands(datagram))
            all.push_back(command);
    return all;
}

struct Connected : ::testing::Test {
    sim::SimPair pair{7};
    std::vector<std::string> serverGot;
    void SetUp() override
    {
        cvars::net_gatherByteFreq.SetInt(1);
        pair.network.SetConditions(sim::LinkConditions{0, 0, 2, 0});
        pair.serverLink->logSends = pair.clientLink->logSends = true;
        pair.onEvent = [&](bool isServer, const NetEvent& event) {
            if (isServer && event.type == kNetEventReceive)
                serverGot.emplace_back(reinterpret_cast<char*>(event.packet->data), event.packet->length);
        };
        ASSERT_TRUE(pair.Connect(2));
        pair.RunFor(100);
    }
    // A datagram as the client would send it to the server.
    std::vector<uint8_t> FromClient() const
    {
        return Header(pair.clientPeer->outgoingPeerId, pair.clientPeer->sessionId, uint32_t(sim::SimClock::NowMs()));
    }
    uint16_t NextReliable(uint8_t channel) const
    {
        return uint16_t(pair.serverPeer->channels[channel].incomingReliableSequenceNumber + 1);
    }
    void Inject(const std::vector<uint8_t>& datagram, NetAddress from = {})
    {
        if (from.port == 0)
            from = pair.clientLink->Address();
        pair.network.Inject(from, pair.serverLink->Address(), datagram);
    }
};

TEST(NetWire, CommandSizesChecksumAndEnvelopes)
{
    const uint32_t sizes[] = {0, 10, 32, 84, 68, 8, 4, 6, 8, 8, 24, 12, 16};
    for (int i = 0; i < kCmdCount; ++i)
        EXPECT_EQ(kNetCommandSizes[i], sizes[i]) << i;
    EXPECT_EQ(NetChecksum(nullptr, 0), 0u);
    uint8_t zero = 0;
    EXPECT_EQ(NetChecksum(&zero, 1), 217u);

    const uint32_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        uint32_t payload, padding, sealed;
    } cases[] = {{3, 7, 16}, {2, 0, 8}, {10, 0, 16}, {0, 2, 8}, {100, 6, 112}};
    for (const auto& c : cases) {
        EXPECT_EQ(NetEnvelopePadding(c.payload), c.padding) << c.payload;
        uint8_t data[128];
        uint8_t original[128];
        for (uint32_t i = 0; i < c.payload; ++i)
            original[i] = uint8_t(i * 37 + 1);
        std::memcpy(data, original, c.payload);
        ASSERT_EQ(NetEnvelopeSeal(key, data, c.payload, data), c.sealed);
        uint32_t opened = 0;
        ASSERT_TRUE(NetEnvelopeOpen(key, data, c.sealed, &opened));
        ASSERT_EQ(opened, c.payload);
        EXPECT_EQ(std::memcmp(data, original, c.payload), 0);
        // One changed bit fails the checksum.
        NetEnvelopeSeal(key, original, c.payload, data);
        data[c.sealed - 1] ^= 1;
        EXPECT_FALSE(NetEnvelopeOpen(key, data, c.sealed, &opened));
    }
    uint8_t bad[12] = {};
    uint32_t opened = 0;
    EXPECT_FALSE(NetEnvelopeOpen(key, bad, 12, &opened));
    EXPECT_FALSE(NetEnvelopeOpen(key, bad, 0, &opened));
    // An empty payload without a buffer seals to one block and opens empty.
    uint8_t sealed[8];
    ASSERT_EQ(NetEnvelopeSeal(key, nullptr, 0, sealed), 8u);
    ASSERT_TRUE(NetEnvelopeOpen(key, sealed, 8, &opened));
    EXPECT_EQ(opened, 0u);
}

TEST_F(Connected, CommandsGoOutAsTheirBytes)
{
    // Header fields of the Connect datagram: sent time big-endian, session
    // id little-endian; the Connect is control number 1.
    const auto& first = pair.clientLink->sentLog.front();
    ASSERT_GE(first.size(), 8u + 32u);
    EXPECT_EQ(first[0], kNetNoPeerId);
    EXPECT_EQ(GetLe16(&first[6]), pair.clientPeer->sessionId);
    auto connect = ParseCommands(first);
    ASSERT_EQ(connect.size(), 1u);
    EXPECT_EQ(connect[0].byte, 0x42);
    EXPECT_EQ(connect[0].channel, kNetControlChannel);
    EXPECT_EQ(connect[0].sequence, 1);
    EXPECT_EQ(GetBe16(&connect[0].bytes[30]), pair.clientPeer->sessionId);

    pair.clientLink->sentLog.clear();
    SendText(pair.clientPeer, 0, "reliable", kNetPacketReliable);
    SendText(pair.clientPeer, 0, "unreliable", 0);
    SendText(pair.clientPeer, 1, "unsequenced", kNetPacketUnsequenced);
    SendText(pair.clientPeer, 1, std::string(2000, 'f'), kNetPacketReliable);
    pair.RunFor(600);  // long enough for a ping
    pair.clientPeer->Disconnect(9);
    pair.RunFor(100);
    auto sent = AllCommands(pair.clientLink);
    auto has = [&](uint8_t byte) {
        for (const auto& c : sent)
            if (c.byte == byte)
                return true;
        return false;
    };
    for (uint8_t byte : {0x01, 0x47, 0x08, 0x89, 0x4A, 0x46, 0x45})
        EXPECT_TRUE(has(byte)) << std::hex << int(byte);
    ASSERT_EQ(serverGot.size(), 4u);
    EXPECT_EQ(serverGot[0], "reliable");
}

TEST(NetWire, HandshakeCommandsAndBandwidthLimit)
{
    sim::SimPair fresh{9};
    fresh.clientLink->logSends = fresh.serverLink->logSends = true;
    ASSERT_TRUE(fresh.Connect(1));
    fresh.RunFor(1100);  // the host throttle pass sends BandwidthLimit
    auto server = AllCommands(fresh.serverLink);
    auto client = AllCommands(fresh.clientLink);
    auto find = [](const std::vector<WireCommand>& list, uint8_t byte) -> const WireCommand* {
        for (const auto& c : list)
            if (c.byte == byte)
                return &c;
        return nullptr;
    };
    const WireCommand* verify = find(server, 0x43);
    const WireCommand* answer = find(client, 0x44);
    ASSERT_TRUE(verify && answer);
    EXPECT_EQ(verify->channel, kNetControlChannel);
    EXPECT_EQ(verify->sequence, 1);
    // No key pair: 36 zero bytes at +30 and 32 at +20 of the answer.
    for (int i = 30; i < 66; ++i)
        EXPECT_EQ(verify->bytes[i], 0) << i;
    for (int i = 20; i < 52; ++i)
        EXPECT_EQ(answer->bytes[i], 0) << i;
    EXPECT_EQ(std::memcmp(&answer->bytes[4], &verify->bytes[66], 16), 0);
    EXPECT_TRUE(find(server, 0x4B) || find(client, 0x4B));
    for (const auto* link : {fresh.serverLink, fresh.clientLink})
        for (const auto& datagram : link->sentLog)
            EXPECT_EQ(datagram[1] & kNetFlagEnciphered, 0);
}

TEST_F(Connected, HeaderOnlyAndOneBytePayloadsChangeOnlyStatistics)
{
    uint32_t received = pair.serverPeer->totalBytesReceived;
    size_t acks = pair.serverPeer->acknowledgements.size();
    Inject(FromClient());
    auto withByte = FromClient();
    withByte.push_back(0x47);
    Inject(withByte);
    pair.RunFor(1);
    EXPECT_EQ(pair.serverPeer->totalBytesReceived, received + 8 + 9);
    EXPECT_EQ(pair.serverPeer->acknowledgements.size(), acks);
    EXPECT_EQ(pair.serverPeer->state, NetPeerState::Connected);
    EXPECT_TRUE(serverGot.empty());
}

TEST_F(Connected, ParsingStopsAtBadCommandsAndEarlierOnesStand)
{
    // 0x0D ends parsing: the SendReliable before it is delivered, the one
    // after it is not.
    auto datagram = FromClient();
    Append(datagram, SendReliableCommand(0, NextReliable(0), "before"));
    Append(datagram, {0x0D, 0, 0, 0});
    Append(datagram, SendReliableCommand(0, uint16_t(NextReliable(0) + 1), "after"));
    Inject(datagram);
    pair.RunFor(5);
    ASSERT_EQ(serverGot.size(), 1u);
    EXPECT_EQ(serverGot[0], "before");

    // A data length one past the end: rejected, not acknowledged.
    uint32_t rejected = pair.server.drops.rejectedCommands;
    pair.clientLink->sentLog.clear();
    pair.serverLink->sentLog.clear();
    auto longer = FromClient();
    uint16_t number = NextReliable(0);
    Append(longer, SendReliableCommand(0, number, "cut", 1));
    Inject(longer);
    pair.RunFor(5);
    EXPECT_EQ(pair.server.drops.rejectedCommands, rejected + 1);
    EXPECT_EQ(serverGot.size(), 1u);
    for (const auto& c : AllCommands(pair.serverLink))
        EXPECT_FALSE(c.byte == 0x01 && c.channel == 0 && GetBe16(&c.bytes[8]) == number);
}

// Another port of the peer's address: its data is delivered, but it
// neither moves the peer nor acts on the connection.
TEST_F(Connected, AnotherPortOfThePeersAddressGivesDataButNoControl)
{
    NetAddress own = pair.clientLink->Address();
    NetAddress moved = own;
    moved.port = 40001;
    auto datagram = FromClient();
    Append(datagram, SendReliableCommand(0, NextReliable(0), "moved"));
    Inject(datagram, moved);
    pair.RunFor(1);
    ASSERT_EQ(serverGot.size(), 1u);
    EXPECT_EQ(pair.serverPeer->address.port, own.port);

    // A disconnect (acknowledged or not) with the peer's id and session.
    for (uint8_t byte : {uint8_t(0x05), uint8_t(0x45)}) {
        auto forged = FromClient();
        std::vector<uint8_t> disconnect(8);
        disconnect[0] = byte;
        disconnect[1] = kNetControlChannel;
        PutBe32(&disconnect[4], 8);
        Append(forged, disconnect);
        uint32_t before = pair.server.drops.address;
        Inject(forged, moved);
        pair.RunFor(50);
        EXPECT_EQ(pair.server.drops.address, before + 1);
        EXPECT_EQ(pair.serverPeer->state, NetPeerState::Connected);
    }
    EXPECT_EQ(pair.serverDisconnects + pair.clientDisconnects, 0);
    EXPECT_EQ(pair.clientPeer->state, NetPeerState::Connected);
}

}  // namespace
}  // namespace vk2::net
