// Datagrams forged against a connected pair: each is dropped or its command
// rejected and counted; nothing is delivered twice; traffic goes on.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "net/net_test_helpers.h"

namespace vk2::net {
namespace {

using namespace testing;

TEST(NetForged, DatagramsAreDroppedAndCounted)
{
    sim::SimPair pair{31, 2, 1};
    pair.network.SetConditions(sim::LinkConditions{0, 0, 2, 0});
    pair.clientLink->logSends = true;
    std::map<std::string, int> delivered;
    pair.onEvent = [&](bool isServer, const NetEvent& e) {
        if (isServer && e.type == kNetEventReceive)
            ++delivered[std::string(reinterpret_cast<char*>(e.packet->data), e.packet->length)];
    };
    ASSERT_TRUE(pair.Connect(2));
    pair.RunFor(50);
    SendText(pair.clientPeer, 0, "captured", kNetPacketReliable);
    pair.RunFor(50);
    std::vector<uint8_t> captured;
    for (const auto& datagram : pair.clientLink->sentLog)
        for (const auto& c : ParseCommands(datagram))
            if (c.byte == 0x47)
                captured = datagram;
    ASSERT_FALSE(captured.empty());

    const NetDropCounters& drops = pair.server.drops;
    auto next = [&] { return uint16_t(pair.serverPeer->channels[0].incomingReliableSequenceNumber + 1); };
    auto genuine = [&](uint8_t flags = 0) {
        auto d = Header(pair.clientPeer->outgoingPeerId, pair.clientPeer->sessionId,
                        uint32_t(sim::SimClock::NowMs()), flags);
        Append(d, SendReliableCommand(0, next(), "forged"));
        return d;
    };
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> make;
        std::function<uint32_t()> counter;
        NetAddress from = {};
    } cases[] = {
        {"wrong session id", [&] { auto d = genuine(); d[6] ^= 0x5A; return d; }, [&] { return drops.sessionId; }},
        {"peer id above the count", [&] { auto d = genuine(); d[0] = 5; return d; }, [&] { return drops.slot; }},
        {"peer id of a free slot", [&] { auto d = genuine(); d[0] = 1; return d; }, [&] { return drops.slot; }},
        {"another IP", [&] { return genuine(); }, [&] { return drops.address; },
         NetAddress{NetHostFromOctets(127, 0, 0, 66), 40000}},
        {"seven bytes", [&] { auto d = genuine(); d.resize(7); return d; }, [&] { return drops.shortDatagram; }},
        {"data length past the end",
         [&] {
             auto d = Header(pair.clientPeer->outgoingPeerId, pair.clientPeer->sessionId, 1);
             Append(d, SendReliableCommand(0, next(), "forged", 100));
             return d;
         },
         [&] { return drops.rejectedCommands; }},
        {"fragment past its total",
         [&] {
             auto d = Header(pair.clientPeer->outgoingPeerId, pair.clientPeer->sessionId, 1);
             Append(d, SendFragmentCommand(0, next(), next(), 2, 0, 10, 8, "forged"));
             return d;
         },
         [&] { return drops.rejectedCommands; }},
        {"fragment total above 65535",
         [&] {
             auto d = Header(pair.clientPeer->outgoingPeerId, pair.clientPeer->sessionId, 1);
             Append(d, SendFragmentCommand(0, next(), next(), 2, 0, 70000, 0, "forged"));
             return d;
         },
         [&] { return drops.rejectedCommands; }},
        {"enciphered without a key", [&] { return genuine(kNetFlagEnciphered); }, [&] { return drops.envelope; }},
        {"compressed without a table", [&] { return genuine(kNetFlagCompressed); },
         [&] { return drops.compression; }},
        {"above 8000 bytes", [&] { auto d = genuine(); d.resize(8001); return d; }, [&] { return drops.oversized; }},
        {"a replay", [&] { return captured; }, [&] { return drops.duplicates; }},
    };
    int round = 0;
    for (const auto& c : cases) {
        uint32_t before = c.counter();
        NetAddress from = c.from.port ? c.from : pair.clientLink->Address();
        pair.network.Inject(from, pair.serverLink->Address(), c.make());
        pair.RunFor(5);
        EXPECT_EQ(c.counter(), before + 1) << c.name;
        EXPECT_EQ(delivered.count("forged"), 0u) << c.name;
        EXPECT_EQ(pair.serverPeer->state, NetPeerState::Connected) << c.name;
        std::string after = "after " + std::to_string(round++);
        SendText(pair.clientPeer, 0, after, kNetPacketReliable);
        pair.RunFor(50);
        EXPECT_EQ(delivered[after], 1) << c.name;
    }
    for (const auto& [text, count] : delivered)
        EXPECT_EQ(count, 1) << text;
    EXPECT_EQ(pair.serverDisconnects + pair.clientDisconnects, 0);
}

}  // namespace
}  // namespace vk2::net
