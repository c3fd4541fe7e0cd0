/*
 * Wraps one platform datagram socket behind free functions, and converts between the transport's
 * network-order hosts and the platform's host-order ones at that border. SocketBind makes the
 * socket, which then moves into a UdpLink; the link's Send, Receive and Wait forward to the free
 * functions, so a null socket gives -1 there too. The start count is process-wide state without a
 * lock. GetTime stands apart from the sockets and reads the kernel clock.
 */
#include "net/net_socket.h"

#include <bit>

#include "core/kernel/kernel_clock.h"
#include "platform/net/datagram_socket.h"

namespace vk2::net {

namespace {

int g_startCount = 0;

}  // namespace

uint32_t NetHostFromOctets(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return NetHostFromPlatform((uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | d);
}

uint32_t NetHostToPlatform(uint32_t host)
{
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap32(host);
    return host;
}

uint32_t NetHostFromPlatform(uint32_t ip)
{
    // A byte swap undoes itself, so one function serves both directions.
    return NetHostToPlatform(ip);
}

bool Startup()
{
    ++g_startCount;
    return true;
}

void Stop()
{
    // A Stop without a matching Startup leaves the count at zero.
    if (g_startCount > 0)
        --g_startCount;
}

int StartupCount()
{
    return g_startCount;
}

bool SocketBind(NetSocket& socket, const NetAddress* address)
{
    // The assignment destroys a socket the caller already held before the new one is opened.
    socket = std::make_unique<plat::DatagramSocket>();
    plat::DatagramSocketOptions options;
    options.bufferBytes = kNetSocketBufferBytes;
    options.broadcast = true;
    uint32_t ip = address ? NetHostToPlatform(address->host) : plat::kAnyIp;
    uint16_t port = address ? address->port : 0;
    if (!socket->Open(ip, port, options)) {
        socket.reset();
        return false;
    }
    return true;
}

NetAddress SocketLocalAddress(const NetSocket& socket)
{
    NetAddress address;
    if (socket)
        address.port = socket->LocalPort();
    return address;
}

int SocketSend(const NetSocket& socket, const NetAddress* to, const NetBuffer* buffers, uint32_t count)
{
    if (!socket || !to)
        return -1;
    constexpr uint32_t kMaxPieces = 128;
    // The pieces lie in a fixed array on the stack, so a longer list is refused whole rather than
    // sent in part; 128 pieces still pass.
    if (count > kMaxPieces)
        return -1;
    plat::DatagramPiece pieces[kMaxPieces];
    for (uint32_t i = 0; i < count; ++i)
        pieces[i] = plat::DatagramPiece{buffers[i].data, buffers[i].length};
    plat::DatagramAddress destination{NetHostToPlatform(to->host), to->port};
    return socket->SendPieces(destination, pieces, int(count));
}

int SocketReceive(const NetSocket& socket, NetBuffer* buffer, NetAddress* from)
{
    if (!socket || !buffer || !buffer->data)
        return -1;
    plat::DatagramAddress sender;
    // NetBuffer is shared with the send side and holds a const pointer, so the memory passed in
    // here must be writable.
    int n = socket->ReceiveWhole(&sender, const_cast<void*>(buffer->data), int(buffer->length));
    if (n > 0 && from) {
        from->host = NetHostFromPlatform(sender.ip);
        from->port = sender.port;
    }
    return n;
}

int SocketWait(const NetSocket& socket, uint32_t* conditions, uint32_t timeoutMs)
{
    if (!socket || !conditions)
        return -1;
    uint32_t ready = 0;
    // A larger value would turn negative as an int: 0xFFFFFFFF becomes a wait of 2147483647 ms.
    int timeout = timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFF : int(timeoutMs);
    int result = socket->Wait(*conditions, timeout, &ready);
    *conditions = 0;
    // The request is already cleared here, so after a failure the caller finds 0 in *conditions.
    if (result < 0)
        return -1;
    if (ready & plat::kDatagramWaitSend)
        *conditions |= kNetWaitSend;
    if (ready & plat::kDatagramWaitReceive)
        *conditions |= kNetWaitReceive;
    return 0;
}

uint32_t GetTime()
{
    UpdateTime();
    const KernelClock& clock = GetKernelClock();
    // Keeps the divisions below defined when the clock reports a frequency of 0.
    uint64_t frequency = clock.counterFrequency ? clock.counterFrequency : 1;
    // Whole ticks, split so that the product cannot overflow; the float
    // seconds lose milliseconds once the engine has run for an hour or so.
    uint64_t ms = (clock.totalTicks / frequency) * 1000 + (clock.totalTicks % frequency) * 1000 / frequency;
    // At 1000000 ticks a second, 2500000 ticks give 2 * 1000 + 500000 * 1000 / 1000000 = 2500. The
    // 32-bit result wraps after about 49.7 days.
    return uint32_t(ms);
}

bool AddressToHostName(const NetAddress& address, char* out, size_t size)
{
    return plat::AddressToHostName(NetHostToPlatform(address.host), out, size);
}

UdpLink::UdpLink(NetSocket socket) : m_socket(std::move(socket)) {}

UdpLink::~UdpLink() = default;

int UdpLink::Send(const NetAddress& to, const NetBuffer* buffers, uint32_t count)
{
    return SocketSend(m_socket, &to, buffers, count);
}

int UdpLink::Receive(void* data, uint32_t capacity, NetAddress* from)
{
    NetBuffer buffer{capacity, data};
    return SocketReceive(m_socket, &buffer, from);
}

int UdpLink::Wait(uint32_t* conditions, uint32_t timeoutMs)
{
    return SocketWait(m_socket, conditions, timeoutMs);
}

NetAddress UdpLink::LocalAddress() const
{
    return SocketLocalAddress(m_socket);
}

}  // namespace vk2::net
