// Datagrams forged against a connected pair: each is dropped or its command
// rejected and counted; nothing is delivered twice; traffic goes on.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "net/net_test_helpers.h"

namespace vk2::net {
namespace {

using namespace testing;

// Bad datagrams are injected between a connected client and server, one kind per round, and the
// server must count each on the expected counter without delivering its text. After each round a
// genuine message has to arrive, which shows that the connection and its numbering were left
// intact. Two smaller tests work on a single peer: a disconnect repeated within one datagram, and
// sequence numbers at the far edge of the receive windows, which must be taken as new and not as
// repeats.
TEST(NetForged, DatagramsAreDroppedAndCounted)
{
    sim::SimPair pair{31, 2, 1};
    pair.network.SetConditions(sim::LinkConditions{0, 0, 2, 0});
    pair.clientLink->logSends = true;
    // Counts arrivals by text, so a message delivered twice shows up as 2.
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
    // Picks out a datagram the client really sent with the reliable message in it. The server has
    // already delivered it by now, so injecting it again is a true replay.
    for (const auto& datagram : pair.clientLink->sentLog)
        for (const auto& c : ParseCommands(datagram))
            if (c.byte == 0x47)
                captured = datagram;
    ASSERT_FALSE(captured.empty());

    const NetDropCounters& drops = pair.server.drops;
    // Worked out at the time of the call, because the genuine message after each round moves the
    // channel on. With the right next number the forged text would be delivered at once if its
    // datagram were accepted.
    auto next = [&] { return uint16_t(pair.serverPeer->channels[0].incomingReliableSequenceNumber + 1); };
    // Correct in peer id, session, time and number; the cases then spoil one thing, so the counter
    // that moves belongs to that one check.
    auto genuine = [&](uint8_t flags = 0) {
        auto d = Header(pair.clientPeer->outgoingPeerId, pair.clientPeer->sessionId,
                        uint32_t(sim::SimClock::NowMs()), flags);
        Append(d, SendReliableCommand(0, next(), "forged"));
        return d;
    };
    struct Case {
        const char* name;
        // Both are functions so that they run in the case's own round: make needs the current
        // sequence number and counter the current count.
        std::function<std::vector<uint8_t>()> make;
        std::function<uint32_t()> counter;
        // Port 0, the default, means the datagram is sent from the client's own address.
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
             // Claims 100 bytes of data where only the 6 of the text follow.
             Append(d, SendReliableCommand(0, next(), "forged", 100));
             return d;
         },
         [&] { return drops.rejectedCommands; }},
        {"fragment past its total",
         [&] {
             auto d = Header(pair.clientPeer->outgoingPeerId, pair.clientPeer->sessionId, 1);
             // The 6 bytes at offset 8 would end at 14, past the total of 10.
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
        {"command number 13",
         [&] {
             auto d = Header(pair.clientPeer->outgoingPeerId, pair.clientPeer->sessionId, 1);
             // The first number after the valid commands. A well formed message follows it, and
             // that must not be delivered either: the length of an unknown command is not known,
             // so the rest of the datagram cannot be read.
             Append(d, {uint8_t(kCmdCount), 0, 0, 0, 0, 0, 0, 0});
             Append(d, SendReliableCommand(0, next(), "forged"));
             return d;
         },
         [&] { return drops.rejectedCommands; }},
        {"fragment number equal to the count",
         [&] {
             auto d = Header(pair.clientPeer->outgoingPeerId, pair.clientPeer->sessionId, 1);
             // Valid indexes for a count of 2 are 0 and 1. Offset 6 plus 6 bytes fits the total of
             // 12, so the index alone is wrong.
             Append(d, SendFragmentCommand(0, next(), next(), 2, 2, 12, 6, "forged"));
             return d;
         },
         [&] { return drops.rejectedCommands; }},
        {"empty fragment at its total",
         [&] {
             auto d = Header(pair.clientPeer->outgoingPeerId, pair.clientPeer->sessionId, 1);
             // Offset 6 with no bytes does not pass the total of 6, so a check of the end alone
             // would let this through.
             Append(d, SendFragmentCommand(0, next(), next(), 2, 1, 6, 6, ""));
             return d;
         },
         [&] { return drops.rejectedCommands; }},
        {"channel equal to the channel count",
         [&] {
             auto d = Header(pair.clientPeer->outgoingPeerId, pair.clientPeer->sessionId, 1);
             // Channels are numbered from 0, so with two of them 2 is the first invalid one. There
             // is no such channel to take a next number from, hence the plain 1.
             Append(d, SendReliableCommand(2, 1, "forged"));
             return d;
         },
         [&] { return drops.rejectedCommands; }},
    };
    int round = 0;
    for (const auto& c : cases) {
        uint32_t before = c.counter();
        NetAddress from = c.from.port ? c.from : pair.clientLink->Address();
        pair.network.Inject(from, pair.serverLink->Address(), c.make());
        pair.RunFor(5);
        EXPECT_EQ(c.counter(), before + 1) << c.name;
        // count does not add an entry, while the [] operator would leave a zero under this text
        // and break the final loop, which wants 1 for each entry.
        EXPECT_EQ(delivered.count("forged"), 0u) << c.name;
        EXPECT_EQ(pair.serverPeer->state, NetPeerState::Connected) << c.name;
        // A new text each round keeps the count of one round's message apart from the others.
        std::string after = "after " + std::to_string(round++);
        SendText(pair.clientPeer, 0, after, kNetPacketReliable);
        pair.RunFor(50);
        EXPECT_EQ(delivered[after], 1) << c.name;
    }
    // This takes in the captured message too, which was sent once and replayed once.
    for (const auto& [text, count] : delivered)
        EXPECT_EQ(count, 1) << text;
    EXPECT_EQ(pair.serverDisconnects + pair.clientDisconnects, 0);
}

// Two unacknowledged disconnects in one datagram: the first ends the peer,
// the second is a repeat and must not drop the ending's event.
TEST(NetForgedEdges, ADisconnectRepeatedInOneDatagramIsReportedOnce)
{
    OnePeer one;
    std::vector<uint8_t> commands;
    // Neither command carries the acknowledge flag, and both hold the value 9 that the event must
    // report.
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> disconnect(8);
        disconnect[0] = kCmdDisconnect;
        disconnect[1] = kNetControlChannel;
        PutBe32(&disconnect[4], 9);
        Append(commands, disconnect);
    }
    one.Inject(commands);
    std::vector<NetEvent> events;
    // Servicing goes on for several steps so that a second event would be seen even if it came
    // late.
    for (int i = 0; i < 5; ++i) {
        sim::ServiceAll(one.host, [&](const NetEvent& e) { events.push_back(e); });
        sim::SimClock::AdvanceMs(1);
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kNetEventDisconnect);
    EXPECT_EQ(events[0].data, 9u);
    EXPECT_EQ(one.peer->state, NetPeerState::Disconnected);
}

// Numbers at the edges of the receive windows are taken as new.
TEST(NetForgedEdges, NumbersAtTheWindowEdgesAreNew)
{
    {
        SCOPED_TRACE("a fragment just past the wrap, the last delivered 0xF000");
        OnePeer one;
        // Counted across the wrap, 1 lies 0x1001 = 4097 numbers ahead of 0xF000, so it must not be
        // taken for an old number.
        one.peer->channels[0].incomingReliableSequenceNumber = 0xF000;
        one.Inject(SendFragmentCommand(0, 1, 1, 2, 0, 12, 0, "first6"));
        one.Service();
        EXPECT_EQ(one.host.drops.duplicates, 0u);
        // Only the first half of the message has come, 6 of 12 bytes, so the command stays queued
        // and nothing is delivered.
        EXPECT_EQ(one.peer->channels[0].incomingReliableCommands.size(), 1u);
    }
    {
        SCOPED_TRACE("an unsequenced group a whole window ahead");
        OnePeer one;
        one.Inject(SendUnsequencedCommand(0, 0, "group 0"));
        // In a window of 128 groups, 128 and 0 leave the same remainder, so a mark left by group 0
        // must not make group 128 look like a repeat.
        one.Inject(SendUnsequencedCommand(0, 128, "group 128"));
        auto got = one.Service();
        EXPECT_EQ(got, (std::vector<std::string>{"group 0", "group 128"}));
        EXPECT_EQ(one.host.drops.duplicates, 0u);
    }
}

}  // namespace
}  // namespace vk2::net
