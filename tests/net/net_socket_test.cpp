// The socket layer, the clock and two hosts over real loopback sockets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/kernel/kernel_clock.h"
#include "net/net_host.h"
#include "net/net_socket.h"
#include "platform/net/datagram_socket.h"

namespace vk2::net {
namespace {

const uint32_t kLoopback = NetHostFromOctets(127, 0, 0, 1);

NetAddress LocalTo(const NetSocket& socket)
{
    return NetAddress{kLoopback, SocketLocalAddress(socket).port};
}

int ReceiveSoon(const NetSocket& socket, uint8_t* data, uint32_t capacity, NetAddress* from)
{
    for (int i = 0; i < 200; ++i) {
        uint32_t conditions = kNetWaitReceive;
        SocketWait(socket, &conditions, 10);
        NetBuffer buffer{capacity, data};
        int n = SocketReceive(socket, &buffer, from);
        if (n != 0)
            return n;
    }
    return 0;
}

TEST(NetSocket, BindsEphemeralWithBroadcastAndSendsPiecesAsOneDatagram)
{
    NetSocket a, b;
    ASSERT_TRUE(SocketBind(a, nullptr));
    NetAddress loopbackAny{kLoopback, 0};
    ASSERT_TRUE(SocketBind(b, &loopbackAny));
    EXPECT_NE(SocketLocalAddress(a).port, 0);
    // Broadcast sends are allowed (tests send only to loopback, so the
    // option is read back rather than used).
    EXPECT_TRUE(a->BroadcastEnabled());

    uint8_t first[8], second[20];
    for (int i = 0; i < 8; ++i)
        first[i] = uint8_t(i);
    for (int i = 0; i < 20; ++i)
        second[i] = uint8_t(100 + i);
    NetBuffer buffers[3] = {{8, first}, {20, second}, {0, second}};
    NetAddress to = LocalTo(b);
    ASSERT_EQ(SocketSend(a, &to, buffers, 3), 28);
    uint8_t got[64];
    NetAddress from;
    ASSERT_EQ(ReceiveSoon(b, got, sizeof got, &from), 28);
    EXPECT_EQ(std::memcmp(got, first, 8), 0);
    EXPECT_EQ(std::memcmp(got + 8, second, 20), 0);
    EXPECT_EQ(from.host, kLoopback);
    EXPECT_EQ(from.port, SocketLocalAddress(a).port);
}

TEST(NetSocket, RefusedSendReadsAsNothingAndLongDatagramIsReported)
{
    NetSocket a, closed;
    ASSERT_TRUE(SocketBind(a, nullptr));
    ASSERT_TRUE(SocketBind(closed, nullptr));
    NetAddress gone = LocalTo(closed);
    closed.reset();
    uint8_t byte = 7;
    NetBuffer buffer{1, &byte};
    SocketSend(a, &gone, &buffer, 1);
    uint8_t data[16];
    for (int i = 0; i < 5; ++i) {
        uint32_t conditions = kNetWaitReceive;
        ASSERT_EQ(SocketWait(a, &conditions, 10), 0);
        NetBuffer into{sizeof data, data};
        EXPECT_EQ(SocketReceive(a, &into, nullptr), 0);
    }

    NetSocket b;
    ASSERT_TRUE(SocketBind(b, nullptr));
    std::vector<uint8_t> big(100, 1);
    NetBuffer bigBuffer{100, big.data()};
    NetAddress to = LocalTo(b);
    ASSERT_EQ(SocketSend(a, &to, &bigBuffer, 1), 100);
    EXPECT_EQ(ReceiveSoon(b, data, sizeof data, nullptr), -2);
}

TEST(NetSocket, WaitOfZeroReturnsAtOnceAndStartupCounts)
{
    NetSocket a;
    ASSERT_TRUE(SocketBind(a, nullptr));
    uint32_t conditions = kNetWaitReceive | kNetWaitSend;
    ASSERT_EQ(SocketWait(a, &conditions, 0), 0);
    EXPECT_EQ(conditions, kNetWaitSend);  // writable, nothing to read

    int before = StartupCount();
    EXPECT_TRUE(Startup());
    EXPECT_TRUE(Startup());
    Stop();
    EXPECT_EQ(StartupCount(), before + 1);
    Stop();
    EXPECT_EQ(StartupCount(), before);

    char name[64];
    ASSERT_TRUE(AddressToHostName(NetAddress{kLoopback, 0}, name, sizeof name));
    EXPECT_GT(std::strlen(name), 0u);
    char tiny[4];
    ASSERT_TRUE(AddressToHostName(NetAddress{NetHostFromOctets(127, 0, 0, 1), 0}, tiny, sizeof tiny));
    EXPECT_EQ(std::strlen(tiny), 3u);
}

uint64_t g_counter = 0;

TEST(NetClock, MillisecondsComeFromTheTickCount)
{
    SetCounterSource(CounterSource{[] { return g_counter; }, [] { return uint64_t(1000000000); }});
    g_counter = 0;
    StartFrameClock();
    g_counter = 1500000000ull;
    EXPECT_EQ(GetTime(), 1500u);
    g_counter = 100000003000000ull;
    EXPECT_EQ(GetTime(), 100000003u);
    // The float seconds have lost the last milliseconds by then.
    EXPECT_EQ(uint32_t(uint64_t(GetKernelClock().now * 1000.0)), 100000000u);
    ResetCounterSource();
    StartFrameClock();
}

TEST(NetHostLoopback, TwoHostsConnectExchangeAndDisconnect)
{
    NetHost server, client;
    NetAddress bind{kLoopback, 0};
    ASSERT_TRUE(server.Open(&bind, 4));
    ASSERT_TRUE(client.Open(&bind, 1));
    ASSERT_NE(server.address.port, 0);
    NetPeer* toServer = client.Connect(server.address, 2);
    ASSERT_NE(toServer, nullptr);

    NetEventList events;
    NetPeer* toClient = nullptr;
    bool clientConnected = false;
    std::vector<std::string> received;
    uint32_t reason = 0;
    bool disconnected = false;
    auto pump = [&](auto done) {
        for (int i = 0; i < 500 && !done(); ++i) {
            for (NetHost* host : {&server, &client}) {
                while (host->Service(events, 2) > 0) {
                    for (const auto& e : events) {
                        if (e.type == kNetEventConnect && host == &server)
                            toClient = e.peer;
                        if (e.type == kNetEventConnect && host == &client)
                            clientConnected = true;
                        if (e.type == kNetEventReceive)
                            received.emplace_back(reinterpret_cast<char*>(e.packet->data), e.packet->length);
                        if (e.type == kNetEventDisconnect && host == &server) {
                            reason = e.data;
                            disconnected = true;
                        }
                    }
                    events.Clear();
                }
            }
        }
    };
    pump([&] { return toClient && clientConnected; });
    ASSERT_TRUE(toClient);
    ASSERT_TRUE(clientConnected);

    std::string big(5000, 'x');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);
    struct Item {
        std::string text;
        uint8_t flags;
    } items[] = {{"reliable", kNetPacketReliable}, {"unreliable", 0}, {big, 0}};
    for (const auto& item : items) {
        NetPacket* packet = NetPacket::Create(item.text.data(), uint16_t(item.text.size()), item.flags);
        packet->AddReference();
        EXPECT_TRUE(toServer->Send(1, packet));
        packet->Release();
    }
    pump([&] { return received.size() >= 3; });
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0], "reliable");
    EXPECT_EQ(received[1], "unreliable");
    EXPECT_EQ(received[2], big);

    toServer->Disconnect(4321);
    pump([&] { return disconnected && toServer->state == NetPeerState::Disconnected; });
    EXPECT_TRUE(disconnected);
    EXPECT_EQ(reason, 4321u);
}

}  // namespace
}  // namespace vk2::net
