// Round-trip estimate, windows, throttles and retransmission timeouts.
#include <gtest/gtest.h>

#include "net/net_test_helpers.h"

namespace vk2::net {
namespace {

using namespace testing;

// A simulated clock and hand-made commands drive one peer's flow control, and the results are
// compared with worked numbers. Round trip samples set the timeout of a reliable command, and
// expiries double it up to a limit. Bandwidths set the window size and the throttle that thins out
// unreliable packets. Time moves only as a test advances it, and Flush or Service must run before
// queued commands go out or expire.
std::vector<uint8_t> AcknowledgeCommand(uint8_t channel, uint32_t sentTime, uint16_t number)
{
    // Bytes 2 and 3 stay zero; the echoed send time starts at 4 and the acknowledged number at 8,
    // both big-endian.
    std::vector<uint8_t> out(10);
    out[0] = kCmdAcknowledge;
    out[1] = channel;
    PutBe32(&out[4], sentTime);
    PutBe16(&out[8], number);
    return out;
}

TEST(NetFlow, FirstRoundTripSampleAndUnmatchedAcknowledgements)
{
    OnePeer one;
    uint8_t ping[kNetMaxCommandSize] = {kCmdPing | kNetCommandAcknowledge, kNetControlChannel};
    one.peer->QueueOutgoingCommand(ping, nullptr, 0, 0);
    one.host.Flush();
    uint32_t sent = uint32_t(sim::SimClock::NowMs());
    sim::SimClock::AdvanceMs(100);
    // An acknowledgement of nothing sent leaves the estimate alone.
    one.Inject(AcknowledgeCommand(kNetControlChannel, sent - 50, 9));
    one.Service();
    EXPECT_EQ(one.peer->roundTripTime, 500u);
    EXPECT_EQ(one.host.drops.unmatchedAcknowledgements, 1u);
    one.Inject(AcknowledgeCommand(kNetControlChannel, sent, 1));
    one.Service();
    // The sample is 100 ms: 500 - (500 - 100) / 8 = 450. The variance matches a quarter of the
    // distance left, (450 - 100) / 4 = 87, rounded down.
    EXPECT_EQ(one.peer->roundTripTime, 450u);
    EXPECT_EQ(one.peer->roundTripTimeVariance, 87u);
    EXPECT_TRUE(one.peer->sentReliableCommands.empty());
}

TEST(NetFlow, WindowsFromBandwidths)
{
    struct Case {
        // The window grows by 4096 for each 65536 of bandwidth: 131072 gives 8192, while 589824,
        // nine times 65536, would give 36864 but is held at 32768. Bandwidth 0 gives the minimum.
        uint32_t bandwidth, window;
    } cases[] = {{0, 4096}, {65535, 4096}, {65536, 4096}, {131072, 8192}, {589824, 32768}, {10000000, 32768}};
    for (const auto& c : cases)
        EXPECT_EQ(NetWindowForBandwidth(c.bandwidth), c.window) << c.bandwidth;

    OnePeer one;
    one.host.outgoingBandwidth = 1000000;  // 0 (unlimited) would give the smallest window
    std::vector<uint8_t> limit(12);
    limit[0] = kCmdBandwidthLimit | kNetCommandAcknowledge;
    limit[1] = kNetControlChannel;
    PutBe32(&limit[4], 131072);
    one.Inject(limit);
    one.Service();
    EXPECT_EQ(one.peer->incomingBandwidth, 131072u);
    // The smaller bandwidth decides: 1000000 alone would give the largest window, 131072 gives
    // 8192.
    EXPECT_EQ(one.peer->windowSize, 8192);
}

TEST(NetFlow, UnlimitedBandwidthsLeaveFullWindowAndNoThrottle)
{
    sim::SimPair pair{3};
    pair.network.SetConditions(sim::LinkConditions{0, 0, 5, 0});
    ASSERT_TRUE(pair.Connect(1));
    // 150 rounds of 20 ms make three simulated seconds, longer than the one second period the
    // throttle tests below work with.
    for (int i = 0; i < 150; ++i) {
        SendText(pair.clientPeer, 0, std::string(500, 'x'), 0);
        pair.RunFor(20);
    }
    for (NetPeer* peer : {pair.clientPeer, pair.serverPeer}) {
        EXPECT_EQ(peer->windowSize, kNetWindowMax);
        EXPECT_EQ(peer->packetThrottleLimit, kNetThrottleScale);
    }
}

TEST(NetFlow, HostThrottleLimitsAPeerOverItsShare)
{
    OnePeer one;
    one.peer->incomingBandwidth = 65536;
    one.peer->outgoingDataTotal = 100000;
    // Moving the epoch back a second lets a single Service call run the throttle over a 1000 ms
    // period.
    one.host.bandwidthThrottleEpoch = uint32_t(sim::SimClock::NowMs()) - 1000;
    NetEventList events;
    one.host.Service(events, 0);
    // 65536 of 100000 bytes on a scale of 32 is 20.97, cut to 20.
    EXPECT_EQ(one.peer->packetThrottleLimit, 20u);
    EXPECT_LE(one.peer->packetThrottle, 20u);
}

TEST(NetFlow, HostThrottleProductsDoNotOverflow)
{
    // 10,000,000 bytes/s times a second overflows 32 bits.
    OnePeer one;
    one.peer->incomingBandwidth = 10000000;
    one.peer->outgoingDataTotal = 20000000;
    one.host.bandwidthThrottleEpoch = uint32_t(sim::SimClock::NowMs()) - 1000;
    NetEventList events;
    one.host.Service(events, 0);
    // Half of the 20000000 bytes fit into the second, which is 16 on the scale of 32.
    EXPECT_EQ(one.peer->packetThrottleLimit, 16u);
}

TEST(NetFlow, ALaterCommandRetransmitsAtItsOwnExpiry)
{
    // The front command's timeout has doubled; the one behind it expires
    // first and must not wait for the front.
    OnePeer one;
    one.peer->roundTripTime = 100;
    SendText(one.peer, 0, "first", kNetPacketReliable);
    one.host.Flush();
    sim::SimClock::AdvanceMs(100);
    NetEventList events;
    one.host.Service(events, 0);  // the first goes again, timeout 200
    ASSERT_EQ(one.peer->commandsLost, 1u);
    sim::SimClock::AdvanceMs(10);
    SendText(one.peer, 0, "second", kNetPacketReliable);
    one.host.Flush();  // sent at +110, due at +210; the first is due at +300
    for (int ms = 0; ms < 100; ++ms) {
        sim::SimClock::AdvanceMs(1);
        one.host.Service(events, 0);
    }
    // The loop stops at +210, just when the second falls due and 90 ms ahead of the first, so the
    // extra loss can only be the second's.
    EXPECT_EQ(one.peer->commandsLost, 2u);
    const NetOutgoingCommand* second = nullptr;
    for (const auto& command : one.peer->sentReliableCommands)
        if (command.reliableSequenceNumber == 2)
            second = &command;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->roundTripTimeout, 200u);
}

TEST(NetFlow, ThrottleZeroPassesOneUnreliablePacketInThirtyTwo)
{
    OnePeer one;
    one.peer->packetThrottle = 0;
    for (int i = 0; i < 64; ++i)
        SendText(one.peer, 0, "u", 0);
    one.host.Flush();
    int sent = 0;
    for (const auto& datagram : one.hostLink->sentLog)
        for (const auto& c : ParseCommands(datagram))
            sent += c.byte == kCmdSendUnreliable;
    // Throttle 0 is not a full stop: 64 / 32 = 2 packets still go out.
    EXPECT_EQ(sent, 2);
}

TEST(NetFlow, RetransmissionTimeoutsDoubleUpToTheirLimit)
{
    OnePeer one;  // the remote end never acknowledges
    one.peer->roundTripTime = 20;
    one.peer->roundTripTimeVariance = 5;
    SendText(one.peer, 0, "r", kNetPacketReliable);
    one.host.Flush();
    const NetOutgoingCommand* data = &one.peer->sentReliableCommands.front();
    uint32_t first = data->roundTripTimeout;
    // 20 + 4 * 5 = 40 ms, the round trip plus four times the variance.
    ASSERT_EQ(first, 40u);
    EXPECT_EQ(data->roundTripTimeoutLimit, first * 32);
    std::vector<uint32_t> timeouts;  // of the data command, at each retransmission
    uint32_t lastSent = data->sentTime;
    bool disconnected = false;
    uint64_t quietFrom = 0, disconnectedAt = 0;
    for (int ms = 0; ms < 40000 && !disconnected; ++ms) {
        sim::SimClock::AdvanceMs(1);
        // For 20 s the far end keeps sending something: the link is alive.
        if (ms < 20000 && ms % 200 == 0) {
            // A datagram without commands acknowledges nothing but still counts as a sign of life,
            // so the timeouts can reach their limit without a disconnect.
            one.InjectRaw(one.Datagram({}));
            quietFrom = sim::SimClock::NowMs();
        }
        NetEventList events;
        one.host.Service(events, 0);
        for (const auto& e : events)
            disconnected |= e.type == kNetEventDisconnect;
        if (disconnected)
            disconnectedAt = sim::SimClock::NowMs();
        for (const auto& command : one.peer->sentReliableCommands) {
            // Commands without a packet, such as pings, are skipped. A changed send time marks a
            // retransmission, and the timeout read then is already the new one.
            if (command.packet && command.sentTime != lastSent) {
                lastSent = command.sentTime;
                timeouts.push_back(command.roundTripTimeout);
            }
        }
    }
    ASSERT_GE(timeouts.size(), 8u);
    // Doubling from 40 gives 80, 160, 320, 640 and 1280, so index 2 holds 320 and index 4 holds
    // 1280.
    EXPECT_EQ(timeouts[2], 8 * first);   // three retransmissions
    EXPECT_EQ(timeouts[4], 32 * first);  // five: the limit
    EXPECT_EQ(timeouts[7], 32 * first);  // and no further
    ASSERT_TRUE(disconnected);
    EXPECT_GE(disconnectedAt - quietFrom, 5000u);
    // On top of the 5000 ms of silence two full timeouts of 1280 ms are allowed, so the disconnect
    // must come before 7560 ms.
    EXPECT_LT(disconnectedAt - quietFrom, 5000u + 2 * 32 * first);
}

}  // namespace
}  // namespace vk2::net
