#pragma once
// The transport's socket layer: addresses, the start count, binding, sends
// from several buffers, receives, waits, the millisecond clock and host
// names. Over the platform's datagram socket; nothing here logs.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/net/datagram_socket.h"

namespace vk2::net {

// An IPv4 address: host in network byte order (as the socket delivers it),
// port in host order.
struct NetAddress {
    uint32_t host = 0;
    uint16_t port = 0;
};

constexpr uint32_t kNetHostAny = 0;
constexpr uint32_t kNetHostBroadcast = 0xFFFFFFFFu;

// The host value of a.b.c.d (network order).
uint32_t NetHostFromOctets(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
// Network-order host <-> the platform's host-order value.
uint32_t NetHostToPlatform(uint32_t host);
uint32_t NetHostFromPlatform(uint32_t ip);

// One piece of a datagram.
struct NetBuffer {
    uint32_t length = 0;
    const void* data = nullptr;
};

constexpr uint32_t kNetWaitSend = 1;
constexpr uint32_t kNetWaitReceive = 2;

// Socket buffer sizes of the transport.
constexpr int kNetSocketBufferBytes = 6176;

// The start count, shared by every user of the transport in the process.
// Startup always succeeds; each call needs its own Stop.
bool Startup();
void Stop();
int StartupCount();

// The transport's socket, owned by whoever bound it.
using NetSocket = std::unique_ptr<plat::DatagramSocket>;

// Makes a socket: non-blocking, 6176-byte buffers, broadcast on, bound to
// the address (any address and an ephemeral port without one). On failure
// the socket is released (null) and false returned.
bool SocketBind(NetSocket& socket, const NetAddress* address);
// The address the socket is bound to (host 0 for any).
NetAddress SocketLocalAddress(const NetSocket& socket);
// Sends the buffers back to back as one datagram; the byte count, or -1 when
// fewer went out or the send failed.
int SocketSend(const NetSocket& socket, const NetAddress* to, const NetBuffer* buffers, uint32_t count);
// One datagram into the buffer: its length, 0 when nothing was pending (or
// an earlier send was refused), -1 on an error, -2 when it was longer than
// the buffer (dropped).
int SocketReceive(const NetSocket& socket, NetBuffer* buffer, NetAddress* from);
// Waits for the conditions in *conditions; 0 with *conditions replaced by the
// ready ones, -1 when the wait failed.
int SocketWait(const NetSocket& socket, uint32_t* conditions, uint32_t timeoutMs);

// Milliseconds since engine start from the kernel clock's tick count (after
// refreshing it), low 32 bits.
uint32_t GetTime();

// The host name of the address, or its dotted text; false when neither.
bool AddressToHostName(const NetAddress& address, char* out, size_t size);

// The host's way to its socket; the tests' network simulator implements it
// too.
class NetLink {
public:
    virtual ~NetLink() = default;
    virtual int Send(const NetAddress& to, const NetBuffer* buffers, uint32_t count) = 0;
    // As SocketReceive.
    virtual int Receive(void* data, uint32_t capacity, NetAddress* from) = 0;
    // As SocketWait.
    virtual int Wait(uint32_t* conditions, uint32_t timeoutMs) = 0;
};

// A link over a bound socket.
class UdpLink final : public NetLink {
public:
    explicit UdpLink(NetSocket socket);
    ~UdpLink() override;
    int Send(const NetAddress& to, const NetBuffer* buffers, uint32_t count) override;
    int Receive(void* data, uint32_t capacity, NetAddress* from) override;
    int Wait(uint32_t* conditions, uint32_t timeoutMs) override;
    NetAddress LocalAddress() const;

private:
    NetSocket m_socket;
};

}  // namespace vk2::net
