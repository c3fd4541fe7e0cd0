// The prefix code, compressed traffic between two hosts, byte counting and
// packets made from bit streams.
#include <gtest/gtest.h>

#include "core/console/cvar_table.h"
#include "core/net/bit_stream.h"
#include "net/net_prefix_code.h"
#include "net/net_test_helpers.h"

namespace vk2::net {
namespace {

using namespace testing;

// Byte counts with a few heavy values build a prefix code, which is tried alone and then inside
// two connected hosts. The code must give back exactly the bytes put in, and hosts that share it
// must exchange compressed datagrams with and without a key. Separate tests check which sent bytes
// are counted for the frequency table and how a bit stream becomes a reference counted packet.
std::vector<uint32_t> SkewedCounts()
{
    std::vector<uint32_t> counts(256, 1);
    counts[0] = 5000;
    counts['a'] = 3000;
    counts[0x47] = 500;
    return counts;
}

TEST(NetPrefixCode, RoundTripsAndItsPaddingDecodesToNothing)
{
    NetPrefixCode code;
    EXPECT_TRUE(code.IsEmpty());
    auto counts = SkewedCounts();
    code.Build(counts.data());
    // Byte 0 holds 5000 of the 8753 counts, more than half, so its code must be shorter than a
    // plain byte.
    EXPECT_LT(code.CodeLength(0), 8);
    // Varying the length makes the last coded byte end at different bit positions. Decode is told
    // only the number of coded bytes, so leftover bits in the last one must not come out as an
    // extra byte.
    for (int length = 0; length < 40; ++length) {
        std::vector<uint8_t> data(static_cast<size_t>(length), 0);
        // Every third byte is the frequent 'a' and the others are spread out: index 10 gives 290,
        // cut to 34.
        for (int i = 0; i < length; ++i)
            data[size_t(i)] = uint8_t(i % 3 == 0 ? 'a' : i * 29);
        uint8_t coded[128];
        size_t n = code.Encode(data.data(), data.size(), coded, sizeof coded);
        uint8_t decoded[128];
        size_t got = 0;
        ASSERT_TRUE(code.Decode(coded, n, decoded, sizeof decoded, &got));
        ASSERT_EQ(got, data.size()) << length;
        EXPECT_TRUE(std::equal(data.begin(), data.end(), decoded));
    }
    // Decoding past the room given fails.
    std::vector<uint8_t> zeros(64, 0);
    uint8_t coded[64];
    size_t n = code.Encode(zeros.data(), zeros.size(), coded, sizeof coded);
    uint8_t small[10];
    size_t got = 0;
    EXPECT_FALSE(code.Decode(coded, n, small, sizeof small, &got));
    NetPrefixCode empty;
    EXPECT_FALSE(empty.Decode(coded, n, small, sizeof small, &got));
}

TEST(NetCompression, HostsWithACodeExchangeCompressedDatagrams)
{
    const uint32_t p[4] = {0xffffffff, 0xffffffff, 0xffffffff, 0x7fffffff};
    const uint32_t q[4] = {0xffffff61, 0xffffffff, 0xffffffff, 0xffffffff};
    for (bool keyed : {false, true}) {
        sim::SimPair pair{41};
        auto counts = SkewedCounts();
        // Both hosts build from the same counts; with different codes the receiver could not read
        // the sender's bits.
        pair.server.InstallTestPrefixCode(counts.data());
        pair.client.InstallTestPrefixCode(counts.data());
        // Only the server is given the pair, yet the client's own datagrams are the ones checked
        // for the enciphered flag.
        if (keyed)
            ASSERT_TRUE(pair.server.InstallTestKeyPair(p, q));
        std::vector<std::string> got;
        pair.onEvent = [&](bool isServer, const NetEvent& e) {
            if (isServer && e.type == kNetEventReceive)
                got.emplace_back(reinterpret_cast<char*>(e.packet->data), e.packet->length);
        };
        ASSERT_TRUE(pair.Connect(1));
        pair.RunFor(20);
        // Logging starts after the connection is up, so handshake datagrams do not count towards
        // the flags tallied below.
        pair.clientLink->logSends = true;
        std::string text(300, 'a');
        SendText(pair.clientPeer, 0, text, kNetPacketReliable);
        pair.RunFor(50);
        ASSERT_EQ(got.size(), 1u) << keyed;
        EXPECT_EQ(got[0], text);
        int compressed = 0, enciphered = 0;
        for (const auto& datagram : pair.clientLink->sentLog) {
            compressed += (datagram[1] & kNetFlagCompressed) != 0;
            enciphered += (datagram[1] & kNetFlagEnciphered) != 0;
        }
        EXPECT_GT(compressed, 0) << keyed;
        EXPECT_EQ(enciphered > 0, keyed);
        EXPECT_GT(pair.server.receiveCompression.compressedLength, 0u);
        EXPECT_LT(pair.client.sendCompression.lowestRatio, 1.0f);
    }
}

TEST(NetCompression, GatheringCountsTheCommandBytes)
{
    cvars::net_gatherByteFreq.SetInt(1);
    OnePeer one;
    uint8_t ping[kNetMaxCommandSize] = {kCmdPing | kNetCommandAcknowledge, kNetControlChannel};
    one.peer->QueueOutgoingCommand(ping, nullptr, 0, 0);
    one.host.Flush();
    uint32_t total = 0;
    for (uint32_t count : one.host.outgoingByteFrequencies)
        total += count;
    // The ping has no packet and adds four bytes; the datagram header is not counted.
    EXPECT_EQ(total, 4u);
    EXPECT_EQ(one.host.outgoingByteFrequencies[0x46], 1u);
    cvars::net_gatherByteFreq.SetInt(0);
    one.peer->QueueOutgoingCommand(ping, nullptr, 0, 0);
    one.host.Flush();
    EXPECT_EQ(one.host.outgoingByteFrequencies[0x46], 1u);
    // The cvar is shared by the whole process, so it is set to 1 again for tests that run later.
    cvars::net_gatherByteFreq.SetInt(1);
}

TEST(NetPacket, FromABitStream)
{
    BitStream empty;
    EXPECT_EQ(NetPacket::CreateFromBitStream(empty, 0), nullptr);
    BitStream stream;
    stream.WriteInt16(0x1234);
    stream.WriteBit(true);
    NetPacket* packet = NetPacket::CreateFromBitStream(stream, kNetPacketReliable);
    ASSERT_NE(packet, nullptr);
    packet->AddReference();
    // 16 bits and one more make 17, rounded up to three whole bytes; the 16 bit value is stored
    // low byte first.
    EXPECT_EQ(packet->length, 3);
    EXPECT_EQ(packet->data[0], 0x34);
    EXPECT_EQ(packet->data[2] & 1, 1);  // the bits after the last are not defined
    EXPECT_EQ(packet->flags, kNetPacketReliable);
    packet->Release();
}

}  // namespace
}  // namespace vk2::net
