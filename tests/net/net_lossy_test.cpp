// Two hosts over a lossy simulated link: reliable delivery whole, once and
// in order; unreliable at most once and never older; outages and dead links.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "net/net_test_helpers.h"

namespace vk2::net {
namespace {

using namespace testing;

// Lays out a kind byte, a four-byte id, a four-byte length and then a filler letter chosen by the
// id, 'b' for id 27. Anything shorter than the nine header bytes is raised to 9.
std::string Message(char kind, uint32_t id, size_t length)
{
    std::string text(std::max<size_t>(length, 9), char('a' + id % 26));
    text[0] = kind;
    std::memcpy(&text[1], &id, 4);
    uint32_t size = uint32_t(text.size());
    std::memcpy(&text[5], &size, 4);
    return text;
}

// Accepts a packet only if its kind, its stored length and every filler byte agree, so cut packets
// and most mixed-up fragments are caught. The id is written before the length is checked, so it
// counts only when the result is true.
bool Whole(const NetPacket* packet, char kind, uint32_t* id)
{
    if (packet->length < 9 || packet->data[0] != uint8_t(kind))
        return false;
    uint32_t size;
    std::memcpy(id, packet->data + 1, 4);
    std::memcpy(&size, packet->data + 5, 4);
    if (size != packet->length)
        return false;
    for (uint32_t i = 9; i < size; ++i)
        if (packet->data[i] != uint8_t('a' + *id % 26))
            return false;
    return true;
}

struct LossyCase {
    const char* name;
    uint64_t seed;
    sim::LinkConditions link;
};

class NetLossy : public ::testing::TestWithParam<LossyCase> {};

TEST_P(NetLossy, ReliableArriveWholeOnceInOrderAndUnreliableAtMostOnce)
{
    const LossyCase& c = GetParam();
    sim::SimPair pair{c.seed};
    // The connect and 200 ms of settling run on a link without loss, so the case's conditions act
    // on the messages and not on the handshake.
    pair.network.SetConditions(sim::LinkConditions{0, 0, 10, 0});
    ASSERT_TRUE(pair.Connect(2));
    pair.RunFor(200);
    pair.network.SetConditions(c.link);

    constexpr uint32_t kReliable = 2000, kBig = 50;
    uint32_t nextReliable = 0, bigSent = 0, unreliableSent = 0, unsequencedSent = 0;
    std::vector<uint32_t> reliableGot;
    uint32_t bigGot = 0;
    // Signed and starting at -1, so that the first id, 0, counts as newer.
    int64_t lastUnreliable = -1;
    std::set<uint32_t> unreliableGot, unsequencedGot;
    bool bad = false;
    pair.onEvent = [&](bool isServer, const NetEvent& e) {
        if (!isServer || e.type != kNetEventReceive)
            return;
        uint32_t id = 0;
        // A packet of another kind fails on its first byte and falls through to the next test. One
        // that matches no kind, or is damaged, ends in the last branch and fails the run.
        if (Whole(e.packet, 'R', &id)) {
            reliableGot.push_back(id);
        } else if (Whole(e.packet, 'B', &id)) {
            reliableGot.push_back(id);
            ++bigGot;
        } else if (Whole(e.packet, 'U', &id)) {
            // An unreliable packet must be newer than the last one seen, so a late one is an error
            // even if it is new. Unsequenced ones below may come late, but not twice.
            bad |= int64_t(id) <= lastUnreliable || !unreliableGot.insert(id).second;
            lastUnreliable = id;
        } else if (Whole(e.packet, 'S', &id)) {
            bad |= !unsequencedGot.insert(id).second;
        } else {
            bad = true;
        }
    };
    uint32_t id = 0;  // one numbering for the reliable and the big ones
    // Sending takes about four seconds of simulated time: 2000 small messages at one per 2 ms, and
    // 50 big ones at one per 80 ms. The shared numbering ends at 2050.
    for (uint32_t ms = 0; nextReliable < kReliable || bigSent < kBig; ++ms) {
        if (ms % 2 == 0 && nextReliable < kReliable) {
            ASSERT_TRUE(SendText(pair.clientPeer, 0, Message('R', id++, 20), kNetPacketReliable));
            ++nextReliable;
        }
        if (ms % 80 == 0 && bigSent < kBig) {
            // 5000 bytes do not fit in one datagram, so these cross the lossy link as fragments
            // and must still keep their place among the small messages.
            ASSERT_TRUE(SendText(pair.clientPeer, 0, Message('B', id++, 5000), kNetPacketReliable));
            ++bigSent;
        }
        if (ms % 10 == 0) {
            SendText(pair.clientPeer, 0, Message('U', unreliableSent++, 30), 0);
            SendText(pair.clientPeer, 1, Message('S', unsequencedSent++, 30), kNetPacketUnsequenced);
        }
        pair.RunFor(1);
    }
    // Waits for the client's two reliable queues as well: arrival of the last message is not
    // enough, its acknowledgement must also have come back.
    bool done = pair.RunUntil([&] {
        return reliableGot.size() >= id && pair.clientPeer->sentReliableCommands.empty() &&
               pair.clientPeer->outgoingReliableCommands.empty();
    }, 60000);
    EXPECT_TRUE(done) << c.name << ": " << reliableGot.size() << " of " << id;
    EXPECT_EQ(pair.serverDisconnects + pair.clientDisconnects, 0) << c.name;
    ASSERT_EQ(reliableGot.size(), size_t(id)) << c.name;
    // With the count already equal, finding i at each index proves that nothing is missing,
    // repeated or out of order.
    for (uint32_t i = 0; i < id; ++i)
        ASSERT_EQ(reliableGot[i], i) << c.name;
    EXPECT_EQ(bigGot, kBig);
    EXPECT_FALSE(bad) << c.name;
    EXPECT_GT(unreliableGot.size(), 0u);
    EXPECT_GT(unsequencedGot.size(), 0u);
    // Guards the test itself: a link that dropped nothing would prove little.
    EXPECT_GT(pair.network.datagramsLost, 0u);
}

// Conditions are per mille, so 200 is 20%. The tests are named by index because the case names
// hold spaces and percent signs, which GoogleTest does not allow in test names.
INSTANTIATE_TEST_SUITE_P(Links, NetLossy,
                         ::testing::Values(LossyCase{"20% loss, 10% duplicates, reordering", 1001, {200, 100, 10, 10}},
                                           LossyCase{"40% loss", 2002, {400, 0, 10, 0}},
                                           LossyCase{"40% loss, duplicates, reordering", 3003, {400, 100, 10, 10}}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(NetOutage, TrafficBothWaysSurvivesASecondOfTotalLoss)
{
    sim::SimPair pair{77};
    pair.network.SetConditions(sim::LinkConditions{0, 0, 10, 0});
    ASSERT_TRUE(pair.Connect(1));
    pair.RunFor(200);
    std::vector<uint32_t> serverGot, clientGot;
    pair.onEvent = [&](bool isServer, const NetEvent& e) {
        uint32_t id = 0;
        if (e.type == kNetEventReceive && Whole(e.packet, 'R', &id))
            (isServer ? serverGot : clientGot).push_back(id);
    };
    uint32_t sent = 0;
    // Each side sends 200 messages, and the last 100 fall in the blackout that starts at 1000 ms.
    // Those can only arrive by being sent again after the link returns.
    for (uint32_t ms = 0; ms < 2000; ++ms) {
        if (ms == 1000)
            pair.network.SetBlackout(true);
        if (ms % 10 == 0) {
            SendText(pair.clientPeer, 0, Message('R', sent, 40), kNetPacketReliable);
            SendText(pair.serverPeer, 0, Message('R', sent, 40), kNetPacketReliable);
            ++sent;
        }
        pair.RunFor(1);
    }
    pair.network.SetBlackout(false);
    uint64_t back = sim::SimClock::NowMs();
    uint32_t sentByReturn = sent;
    ASSERT_TRUE(pair.RunUntil([&] { return serverGot.size() >= sentByReturn && clientGot.size() >= sentByReturn; },
                              1500))
        << serverGot.size() << " " << clientGot.size() << " of " << sentByReturn;
    EXPECT_LE(sim::SimClock::NowMs() - back, 1500u);
    for (const auto* got : {&serverGot, &clientGot})
        for (uint32_t i = 0; i < got->size(); ++i)
            ASSERT_EQ((*got)[i], i);
    EXPECT_EQ(pair.serverDisconnects + pair.clientDisconnects, 0);
}

TEST(NetOutage, DeadLinkDisconnectsBothEndsAfterFiveSeconds)
{
    sim::SimPair pair{78};
    pair.network.SetConditions(sim::LinkConditions{0, 0, 10, 0});
    ASSERT_TRUE(pair.Connect(1));
    // A message each 20 ms each way for 2 s: both ends know the round trip.
    for (int i = 0; i < 100; ++i) {
        SendText(pair.clientPeer, 0, Message('R', uint32_t(i), 40), kNetPacketReliable);
        SendText(pair.serverPeer, 0, Message('R', uint32_t(i), 40), kNetPacketReliable);
        pair.RunFor(20);
    }
    pair.network.SetBlackout(true);
    uint64_t died = sim::SimClock::NowMs();
    // Zero means not yet disconnected, which works because the simulated clock is past 2000 ms by
    // now.
    uint64_t serverAt = 0, clientAt = 0;
    pair.onEvent = [&](bool isServer, const NetEvent& e) {
        if (e.type == kNetEventDisconnect)
            (isServer ? serverAt : clientAt) = sim::SimClock::NowMs();
    };
    // The limit is twice the largest time accepted below, so a late disconnect is measured and not
    // cut off.
    pair.RunUntil([&] { return serverAt && clientAt; }, 20000);
    ASSERT_TRUE(serverAt && clientAt);
    // The pair starts these fields at 0xFFFFFFFF, so 0 shows that a disconnect event did set them.
    EXPECT_EQ(pair.serverDisconnectData, 0u);
    EXPECT_EQ(pair.clientDisconnectData, 0u);
    for (uint64_t at : {serverAt, clientAt}) {
        EXPECT_GT(at - died, 5000u);
        EXPECT_LT(at - died, 10000u);
    }
}

}  // namespace
}  // namespace vk2::net
