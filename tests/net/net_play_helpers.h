#pragma once
// Shared pieces of the network play tests: free loopback ports, a settable
// clock, a recorder of bus messages and a scripted peer (a bare transport
// host that the test drives byte by byte).
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/kernel/message_bus.h"
#include "core/net/bit_stream.h"
#include "net/net_host.h"
#include "net/net_socket.h"

namespace vk2::net::testing {

// A loopback UDP port nobody holds right now.
inline uint16_t FreePort()
{
    NetSocket s;
    NetAddress at{NetHostFromOctets(127, 0, 0, 1), 0};
    if (!SocketBind(s, &at))
        return 0;
    return SocketLocalAddress(s).port;
}

inline NetAddress Loopback(uint16_t port) { return NetAddress{NetHostFromOctets(127, 0, 0, 1), port}; }

struct TestClock {
    static float& Now()
    {
        static float now = 0.0f;
        return now;
    }
    static float& Frame()
    {
        static float frame = 0.0f;
        return frame;
    }
    static float ReadNow() { return Now(); }
    static float ReadFrame() { return Frame(); }
};

// Records the bus messages of the given ids, sent or posted.
class BusRecorder : public BusListener {
public:
    explicit BusRecorder(std::vector<int32_t> ids)
    {
        MessageBus* bus = GetMessageBus();
        if (!bus)
            bus = CreateMessageBus();
        m_slot = bus->AddListener(this);
        for (int32_t id : ids)
            bus->Subscribe(m_slot, id);
    }
    ~BusRecorder() override
    {
        if (MessageBus* bus = GetMessageBus())
            bus->RemoveListener(m_slot);
    }
    void OnMessage(const BusMessage& m) override { messages.push_back(m); }
    // Delivers what was posted.
    void Flush()
    {
        if (MessageBus* bus = GetMessageBus())
            bus->DispatchQueued();
    }
    bool Has(int32_t id, int32_t a, int32_t b) const
    {
        for (const BusMessage& m : messages)
            if (m.id == id && m.a == a && m.b == b)
                return true;
        return false;
    }
    std::vector<BusMessage> messages;

private:
    int m_slot = -1;
};

struct Received {
    uint8_t channel = 0;
    std::vector<uint8_t> bytes;
};

// A bare transport host standing for the other game.
class ScriptedPeer {
public:
    explicit ScriptedPeer(uint32_t peers = 1)
    {
        NetAddress at = Loopback(0);
        EXPECT_TRUE(host.Open(&at, peers));
    }
    bool Listen(uint16_t port)
    {
        host.Close();
        NetAddress at = Loopback(port);
        return host.Open(&at, 2);
    }
    NetPeer* ConnectTo(uint16_t port) { return peer = host.Connect(Loopback(port), 3); }
    // One service round; keeps what arrived.
    void Service()
    {
        NetEventList events;
        host.Service(events, 1);
        for (const NetEvent& e : events) {
            if (e.type == kNetEventConnect) {
                connected = true;
                if (!peer)
                    peer = e.peer;
            } else if (e.type == kNetEventDisconnect) {
                disconnected = true;
                reason = int(e.data);
            } else if (e.type == kNetEventReceive && e.packet) {
                received.push_back({uint8_t(e.channelId), std::vector<uint8_t>(e.packet->data,
                                                                             e.packet->data + e.packet->length)});
            }
        }
    }
    void Send(const BitStream& s, uint8_t channel = 0, bool reliable = true)
    {
        NetPacket* p = NetPacket::CreateFromBitStream(s, reliable ? kNetPacketReliable : 0);
        ASSERT_TRUE(p);
        if (!peer || !peer->Send(channel, p))
            p->Release();
        host.Flush();
    }
    // The received packets whose first byte is id.
    std::vector<Received> WithId(uint8_t id) const
    {
        std::vector<Received> out;
        for (const Received& r : received)
            if (!r.bytes.empty() && r.bytes[0] == id)
                out.push_back(r);
        return out;
    }

    NetHost host;
    NetPeer* peer = nullptr;
    bool connected = false;
    bool disconnected = false;
    int reason = -1;
    std::vector<Received> received;
};

inline std::vector<uint8_t> Bytes(const BitStream& s) { return {s.Data(), s.Data() + s.BytesUsed()}; }

}  // namespace vk2::net::testing
