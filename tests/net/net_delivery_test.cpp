// Ordering, duplicates and reassembly of received data commands.
#include <gtest/gtest.h>

#include "core/console/cvar_table.h"
#include "net/net_test_helpers.h"

namespace vk2::net {
namespace {

using namespace testing;

// Hand-made datagrams are injected into a host with one peer, and the texts it delivers are
// compared with what the sequence rules allow. A table covers ordering, wrapping, repeats and
// fragments, each case on a fresh peer whose last delivered number is set first. Further tests
// look at the acknowledgement of a repeat, the delay added by the fake lag setting and the limit
// on bytes waiting for delivery.
struct DeliveryCase {
    const char* name;
    uint16_t lastDelivered;
    std::vector<std::vector<uint8_t>> datagrams;  // each injected and serviced in turn
    std::vector<std::string> delivered;
};

TEST(NetDelivery, CasesInOrder)
{
    // Fragment arguments run channel, own number, first number, count, index, total, offset,
    // bytes. A message of two fragments uses two reliable numbers: with 5 delivered last,
    // fragments 6 and 7 complete abcd and the channel moves to 7, which leaves u6 behind. In the
    // wrap case 0x0000 arrives first and waits until 0xFFFF fills the gap after 0xFFFE.
    const DeliveryCase cases[] = {
        {"unreliable behind a delivered reliable is dropped on arrival", 7,
         {SendUnreliableCommand(0, 6, 1, "old"), SendReliableCommand(0, 8, "new")},
         {"new"}},
        {"unreliable left behind by a reliable packet is dropped when received", 5,
         {SendUnreliableCommand(0, 6, 1, "u6"), SendFragmentCommand(0, 6, 6, 2, 0, 4, 0, "ab"),
          SendFragmentCommand(0, 7, 6, 2, 1, 4, 2, "cd")},
         {"abcd"}},
        {"numbers wrap in order", 0xFFFE,
         {SendReliableCommand(0, 0x0000, "second"), SendReliableCommand(0, 0xFFFF, "first")},
         {"first", "second"}},
        {"a number far behind is old", 3,
         {SendReliableCommand(0, 0xF005, "old"), SendReliableCommand(0, 4, "next")},
         {"next"}},
        {"unsequenced window moves and rejects the old group", 0,
         {SendUnsequencedCommand(0, 5, "g5"), SendUnsequencedCommand(0, 130, "g130"),
          SendUnsequencedCommand(0, 5, "again")},
         {"g5", "g130"}},
        {"a fragment past its total is rejected, a repeat not copied", 0,
         {SendFragmentCommand(0, 1, 1, 2, 0, 4, 3, "xy"), SendFragmentCommand(0, 1, 1, 2, 0, 4, 0, "ab"),
          SendFragmentCommand(0, 1, 1, 2, 0, 4, 0, "zz"), SendFragmentCommand(0, 2, 1, 2, 1, 4, 2, "cd")},
         {"abcd"}},
        {"fragments in reverse are delivered once", 0,
         {SendFragmentCommand(0, 2, 1, 2, 1, 4, 2, "cd"), SendFragmentCommand(0, 1, 1, 2, 0, 4, 0, "ab"),
          SendFragmentCommand(0, 2, 1, 2, 1, 4, 2, "cd")},
         {"abcd"}},
        {"unsequenced waits behind a waiting unreliable", 5,
         {SendUnreliableCommand(0, 6, 1, "u"), SendUnsequencedCommand(0, 1, "s"), SendReliableCommand(0, 6, "r6")},
         {"r6", "u", "s"}},
        {"a repeated reliable is delivered once", 0,
         {SendReliableCommand(0, 1, "one"), SendReliableCommand(0, 1, "one")},
         {"one"}},
        {"an unreliable numbered like the last delivered one is dropped", 0,
         {SendUnreliableCommand(0, 0, 1, "u1"), SendUnreliableCommand(0, 0, 1, "u1"),
          SendUnreliableCommand(0, 0, 2, "u2")},
         {"u1", "u2"}},
        {"an unreliable behind the last delivered one is dropped", 0,
         {SendUnreliableCommand(0, 0, 2, "u2"), SendUnreliableCommand(0, 0, 1, "u1")},
         {"u2"}},
    };
    for (const auto& c : cases) {
        OnePeer one;
        one.peer->channels[0].incomingReliableSequenceNumber = c.lastDelivered;
        std::vector<std::string> got;
        // Servicing after each datagram matters: a packet that is ready goes out before the next
        // datagram arrives, so got records the order across services.
        for (const auto& datagram : c.datagrams) {
            one.Inject(datagram);
            for (auto& text : one.Service())
                got.push_back(text);
        }
        EXPECT_EQ(got, c.delivered) << c.name;
    }
}

TEST(NetDelivery, DeliveredFragmentRepeatIsAcknowledgedAndDropped)
{
    OnePeer one;
    one.Inject(SendFragmentCommand(0, 1, 1, 2, 0, 4, 0, "ab"));
    one.Inject(SendFragmentCommand(0, 2, 1, 2, 1, 4, 2, "cd"));
    ASSERT_EQ(one.Service(), std::vector<std::string>{"abcd"});
    // Cleared so that an acknowledgement of the first arrival cannot pass for that of the repeat.
    one.hostLink->sentLog.clear();
    uint32_t duplicates = one.host.drops.duplicates;
    one.Inject(SendFragmentCommand(0, 2, 1, 2, 1, 4, 2, "cd"));
    sim::SimClock::AdvanceMs(1);
    EXPECT_TRUE(one.Service().empty());
    EXPECT_EQ(one.host.drops.duplicates, duplicates + 1);
    // The repeat must be answered even though its data is dropped, or a sender that lost the first
    // acknowledgement would keep retransmitting.
    bool acknowledged = false;
    for (const auto& datagram : one.hostLink->sentLog)
        for (const auto& c : ParseCommands(datagram))
            acknowledged |= c.byte == kCmdAcknowledge && GetBe16(&c.bytes[8]) == 2;
    EXPECT_TRUE(acknowledged);
}

TEST(NetDelivery, FakeLagHoldsPacketsUntilTwiceTheLagLessTheRoundTrip)
{
    OnePeer one;
    one.peer->roundTripTime = 50;
    cvars::net_fakeLag.SetInt(100);
    one.Inject(SendReliableCommand(0, 1, "late"));
    uint64_t arrived = sim::SimClock::NowMs();
    uint64_t deliveredAt = 0;
    // Zero stands for not delivered yet. The expected wait is 2 * 100 - 50 = 150 ms, well inside
    // the 300 ms bound.
    for (int ms = 0; ms < 300 && !deliveredAt; ++ms) {
        if (!one.Service().empty())
            deliveredAt = sim::SimClock::NowMs();
        else
            sim::SimClock::AdvanceMs(1);
    }
    // Put back before the check, since the cvar outlives this test.
    cvars::net_fakeLag.SetInt(0);
    EXPECT_EQ(deliveredAt - arrived, 150u);
}

TEST(NetDelivery, IncomingQueuesAreBounded)
{
    OnePeer one;
    // Reliable numbers far ahead never deliver; past 1 MB they are refused.
    uint32_t rejected = one.host.drops.rejectedCommands;
    // Each datagram carries 1000 bytes but declares a total of 65000. Twenty of them hold just
    // 20000 real bytes while the declared totals come to 1300000, so the limit is reached through
    // the declared size.
    for (int i = 0; i < 20; ++i) {
        auto fragment = SendFragmentCommand(0, uint16_t(100 + i * 2), uint16_t(100 + i * 2), 65, 0, 65000, 0,
                                            std::string(1000, 'f'));
        one.Inject(fragment);
        one.Service();
    }
    EXPECT_GT(one.host.drops.rejectedCommands, rejected);
    EXPECT_LE(one.peer->incomingQueuedBytes, kNetMaxIncomingQueued);
}

}  // namespace
}  // namespace vk2::net
