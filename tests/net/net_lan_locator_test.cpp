// The LAN locator: the query and reply layouts, the query pacing, which
// datagrams count, and answering over loopback sockets.
#include <atomic>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "net/net_lan_locator.h"
#include "net_play_helpers.h"

namespace vk2::net {
namespace {

using testing::FreePort;
using testing::Loopback;
using testing::TestClock;

// The fixture holds two locators that read the test clock, so pacing and latency follow the values
// a test assigns. The sockets are real, so waiting for a datagram still takes real time.
class LanLocatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(net::Startup());
        TestClock::Now() = 0.0f;
        client.clock = TestClock::ReadNow;
        server.clock = TestClock::ReadNow;
    }
    void TearDown() override { net::Stop(); }

    // Polls until a datagram was handled or the rounds run out.
    static int PollSome(NetLANLocator& l)
    {
        // With 2 ms of sleep a round, an idle locator is polled for at least 400 ms before 0 comes
        // back. Tests that expect 0 pay that whole wait.
        for (int i = 0; i < 200; ++i) {
            if (int n = l.Poll())
                return n;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return 0;
    }
    // Builds a reply without sockets. BuildReply gets the four time bytes as they would stand in a
    // query, so the reply answers a query sent at that time.
    static std::vector<uint8_t> Reply(const NetLANLocator& from, float time)
    {
        uint8_t query[4];
        std::memcpy(query, &time, 4);
        uint8_t r[kLanReplySize];
        from.BuildReply(r, query);
        return {r, r + kLanReplySize};
    }
    static std::vector<uint8_t> Query(float time)
    {
        std::vector<uint8_t> q = {0xAD, 0xDE, 0xBA, 0xBA, 9, 0, 0, 0, 0};
        std::memcpy(&q[5], &time, 4);
        return q;
    }

    NetLANLocator client, server;
};

TEST_F(LanLocatorTest, QueryAndReplyLayouts)
{
    // 1.5f is 0x3FC00000, and memcpy keeps the host's byte order, so 00 00 C0 3F holds on a
    // little-endian host.
    EXPECT_EQ(Query(1.5f), (std::vector<uint8_t>{0xAD, 0xDE, 0xBA, 0xBA, 0x09, 0x00, 0x00, 0xC0, 0x3F}));
    server.gamePort = 14267;
    // The 60-letter name is longer than its field: the checks below expect 55 letters and a zero
    // after them. The time of 300 does not fit in one byte, so it shows that more than the low
    // byte is stored.
    server.SetServerInfo(std::string(60, 'n').c_str(), "levels/work/mainmenu", "next", 3, 1, 2, false, 4, 5, 6, 7,
                         8, 300);
    const std::vector<uint8_t> r = Reply(server, 1.5f);
    EXPECT_EQ(r[0], 0xBA);
    EXPECT_EQ(r[3], 0xAB);
    EXPECT_EQ(r[4], 193);
    // The port goes low byte first: 14267 is 0x37BB, so 0xBB comes before 0x37.
    EXPECT_EQ(r[lan::kPort], 0xBB);
    EXPECT_EQ(r[lan::kPort + 1], 0x37);
    char name[kLanTextSize];
    LanReadText(&r[lan::kServerName], name);
    EXPECT_EQ(std::string(name), std::string(55, 'n'));
    EXPECT_EQ(r[lan::kServerName + 55], 0);
    EXPECT_EQ(r[lan::kGameType], 0);
    EXPECT_EQ(r[lan::kGameMode], 3);
    EXPECT_EQ(r[lan::kCurPlayers], 1);
    EXPECT_EQ(r[lan::kGameStarted], 0);
    EXPECT_EQ(r[lan::kTimerType], 8);
    int32_t time = 0;
    std::memcpy(&time, &r[lan::kGameTime], 4);
    EXPECT_EQ(time, 300);
}

TEST_F(LanLocatorTest, RepliesCountOnlyForTheLastQuery)
{
    // Setting the time by hand stands in for a sent query. The reply is handled 0.25 s later and
    // the expected latency is half of that, 125 ms. Both times are exact in a float, so no
    // rounding enters.
    client.lastQueryTime = 2.0f;
    TestClock::Now() = 2.25f;
    const NetAddress from = Loopback(5000);
    struct Case {
        const char* what;
        std::vector<uint8_t> datagram;
        int entries;
    };
    std::vector<uint8_t> otherTime = Reply(server, 2.0f);
    // Flipping the lowest bit of the first time byte gives the nearest other float, so this case
    // fails if times are compared with a tolerance instead of bit for bit.
    otherTime[lan::kTime] ^= 1;
    std::vector<uint8_t> cut = Reply(server, 2.0f);
    cut.resize(150);
    // Three stray bytes move the reply off the start of the datagram, so it is found only by
    // searching forward.
    std::vector<uint8_t> noise = {1, 2, 3};
    for (uint8_t b : Reply(server, 2.0f))
        noise.push_back(b);
    const Case cases[] = {
        {"a reply to the query", Reply(server, 2.0f), 1},
        {"a time that differs in a bit", otherTime, 0},
        {"cut to 150 bytes", cut, 0},
        {"after stray bytes", noise, 1},
    };
    for (const Case& c : cases) {
        client.replies.clear();
        EXPECT_EQ(client.HandleDatagram(c.datagram.data(), int(c.datagram.size()), from), c.entries) << c.what;
        ASSERT_EQ(int(client.replies.size()), c.entries) << c.what;
        if (c.entries)
            EXPECT_EQ(client.replies[0].latency, 125) << c.what;
    }
    // At most 64 entries per query, however many a datagram holds.
    std::vector<uint8_t> many;
    // The 80 replies are identical and come from one address, yet they fill the list to its limit,
    // so the limit is what stops them and not a check for duplicates.
    for (int i = 0; i < 80; ++i)
        for (uint8_t b : Reply(server, 2.0f))
            many.push_back(b);
    client.replies.clear();
    client.HandleDatagram(many.data(), int(many.size()), from);
    EXPECT_EQ(client.replies.size(), size_t(kLanMaxReplies));
}

TEST_F(LanLocatorTest, QueriesArePacedAndEmptyTheList)
{
    const uint16_t port = FreePort();
    ASSERT_TRUE(client.StartupClient(false));
    // Placeholder entries make the emptying visible, as no server runs in this test to fill the
    // list.
    client.replies.resize(3);
    TestClock::Now() = 1.0f;
    EXPECT_TRUE(client.SendQuery(port, false));
    EXPECT_TRUE(client.replies.empty());
    client.replies.resize(2);
    TestClock::Now() = 1.5f;
    // 0.5 s after the first query is too soon, yet the list is emptied all the same. The refusal
    // leaves the query time at 1.0, so 1.7 counts as 0.7 s later and passes; had it moved to 1.5,
    // only 0.2 s would have gone by.
    EXPECT_FALSE(client.SendQuery(port, false));
    EXPECT_TRUE(client.replies.empty());
    EXPECT_FLOAT_EQ(client.lastQueryTime, 1.0f);
    TestClock::Now() = 1.7f;
    EXPECT_TRUE(client.SendQuery(port, false));
}

TEST_F(LanLocatorTest, AServerAnswersOverLoopbackButNotItsOwnQuery)
{
    const uint16_t port = FreePort();
    ASSERT_TRUE(server.StartupServer(port, false));
    ASSERT_TRUE(client.StartupClient(false));
    server.gamePort = 14267;
    server.SetServerInfo("host", "levels/work/mainmenu", "", 0, 1, 2, false, 0, 0, 0, 0, 0, 0);
    TestClock::Now() = 3.0f;
    ASSERT_TRUE(client.SendQuery(port, false));
    EXPECT_EQ(PollSome(server), 1);
    EXPECT_EQ(PollSome(client), 1);
    ASSERT_EQ(client.replies.size(), 1u);
    EXPECT_EQ(client.replies[0].host, NetHostFromOctets(127, 0, 0, 1));
    EXPECT_EQ(client.replies[0].reply[lan::kPort], 0xBB);

    // The same locator with both sockets does not answer its own query.
    ASSERT_TRUE(server.StartupClient(false));
    TestClock::Now() = 5.0f;
    ASSERT_TRUE(server.SendQuery(port, false));
    EXPECT_EQ(PollSome(server), 0);
}

TEST_F(LanLocatorTest, OneAnswerPerDatagramAndPerSenderInHalfASecond)
{
    const uint16_t port = FreePort();
    ASSERT_TRUE(server.StartupServer(port, false));
    server.lastQueryTime = 9.0f;
    TestClock::Now() = 1.0f;
    const NetAddress from = Loopback(FreePort());
    // A query and a reply to the locator's own query in one datagram: one
    // answer and one entry.
    std::vector<uint8_t> both = Query(0.25f);
    for (uint8_t b : Reply(server, 9.0f))
        both.push_back(b);
    // The result counts the answer sent and the entry added, hence 2. The entry counts because the
    // reply carries 9.0, the server's own last query time.
    EXPECT_EQ(server.HandleDatagram(both.data(), int(both.size()), from), 2);
    EXPECT_EQ(server.replies.size(), 1u);
    // Queries within 0.5 s from the same sender are not answered again, and
    // a datagram full of queries buys one answer.
    TestClock::Now() = 1.2f;
    std::vector<uint8_t> q = Query(0.5f);
    // 0.2 s after the answer is too soon. The refused query must not restart the wait: 1.6 is 0.6
    // s after the answer but only 0.4 s after the refusal.
    EXPECT_EQ(server.HandleDatagram(q.data(), int(q.size()), from), 0);
    TestClock::Now() = 1.6f;
    std::vector<uint8_t> lots;
    for (int i = 0; i < 20; ++i)
        for (uint8_t b : Query(0.5f))
            lots.push_back(b);
    EXPECT_EQ(server.HandleDatagram(lots.data(), int(lots.size()), from), 1);
}

// A sender flooding the server with queries (about 10,000 a second) is
// answered a few times a second; searches from other sockets are answered.
TEST_F(LanLocatorTest, ASearchIsAnsweredDuringAQueryFlood)
{
    const uint16_t port = FreePort();
    ASSERT_TRUE(server.StartupServer(port, false));
    server.SetServerInfo("host", "levels/work/mainmenu", "", 0, 1, 2, false, 0, 0, 0, 0, 0, 0);
    // These two atomics are all that the threads share while both run; the server and the test
    // clock are touched by the test thread alone.
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread flood([&] {
        NetSocket socket;
        NetAddress at = Loopback(0);
        if (!SocketBind(socket, &at))
            return;
        const NetAddress to = Loopback(port);
        std::vector<uint8_t> q = Query(0.75f);
        NetBuffer buffer{uint32_t(q.size()), q.data()};
        while (!stop) {
            for (int i = 0; i < 10; ++i)
                SocketSend(socket, &to, &buffer, 1);
            sent += 10;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The game polls once a frame.
    auto frame = [&] {
        server.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    // Waits until the flood is under way. The limit of 2000 frames ends the wait if the thread
    // could not bind and sends nothing.
    for (int i = 0; i < 2000 && sent < 2000; ++i)
        frame();
    // The flood goes on through the searches.
    const int before = sent;
    int answered = 0;
    for (int search = 0; search < 20; ++search) {
        NetLANLocator searcher;
        searcher.clock = TestClock::ReadNow;
        ASSERT_TRUE(searcher.StartupClient(false));
        // Each search gets its own time, one second after the last, and the clock stands still
        // while it runs.
        TestClock::Now() = 10.0f + float(search);
        ASSERT_TRUE(searcher.SendQuery(port, false));
        // At least ten frames run even after an answer has come, so a second answer to the same
        // search would show and spoil the count of exactly one.
        for (int i = 0; i < 10 || (i < 200 && searcher.replies.empty()); ++i) {
            frame();
            searcher.Poll();
        }
        answered += searcher.replies.size() == 1;
    }
    // The flag must be set before the join, since the thread loops until it sees it.
    stop = true;
    flood.join();
    EXPECT_GT(sent.load(), before + 500);
    EXPECT_EQ(answered, 20);
}

}  // namespace
}  // namespace vk2::net
