/*
 * Wraps one IPv4 UDP socket and offers two ways to use it: plain Receive and SendTo, and a
 * stricter pair, ReceiveWhole and SendPieces, that reports oversized datagrams and gathers several
 * buffers. Open must succeed before traffic can flow, and the object owns the descriptor until
 * Close or destruction. Addresses are swapped to network order only at the system calls. Calls
 * never block on the socket except Wait, which sleeps up to its timeout. The two free functions
 * translate between addresses and host names and need no socket.
 */
#include "platform/net/datagram_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace vk2::plat {

DatagramSocket::~DatagramSocket()
{
    Close();
}

bool DatagramSocket::Open(uint32_t bindIp, uint16_t port)
{
    return Open(bindIp, port, DatagramSocketOptions{});
}

bool DatagramSocket::Open(uint32_t bindIp, uint16_t port, const DatagramSocketOptions& options)
{
    // Any earlier socket goes first, so a failed Open leaves the object closed rather than on its
    // old port.
    Close();
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    // Failures of the settings leave the system's values.
    if (options.bufferBytes > 0) {
        int bytes = options.bufferBytes;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    }
    if (options.broadcast) {
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(bindIp);
    address.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Saved before close, which may overwrite errno.
        m_error = errno;
        close(fd);
        return false;
    }
    // The descriptor is stored only once bound, so IsOpen implies a successful bind.
    m_fd = fd;
    m_error = 0;
    return true;
}

void DatagramSocket::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    // Resetting the descriptor makes a second Close harmless and keeps it from closing a number
    // the system has since reused.
    m_fd = -1;
}

uint16_t DatagramSocket::LocalPort() const
{
    if (m_fd < 0)
        return 0;
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    // Asks the system, because a socket opened with port 0 learns its real port only from the
    // bind.
    if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// A datagram longer than capacity is cut to fit without notice; ReceiveWhole reports that case. An
// empty datagram also returns 0, but fills in from.
int DatagramSocket::Receive(DatagramAddress* from, void* data, int capacity)
{
    if (m_fd < 0 || capacity <= 0)
        return 0;
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    ssize_t n = recvfrom(m_fd, data, size_t(capacity), 0, reinterpret_cast<sockaddr*>(&address), &length);
    if (n < 0) {
        m_error = errno;
        // m_error is set even when nothing was waiting, so LastError means a failure only after
        // -1.
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
    }
    if (from) {
        from->ip = ntohl(address.sin_addr.s_addr);
        from->port = ntohs(address.sin_port);
    }
    return int(n);
}

bool DatagramSocket::SendTo(const DatagramAddress& to, const void* data, int size)
{
    if (m_fd < 0 || size < 0)
        return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(to.ip);
    address.sin_port = htons(to.port);
    ssize_t n = sendto(m_fd, data, size_t(size), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (n < 0)
        m_error = errno;
    return n == size;
}

int DatagramSocket::ReceiveWhole(DatagramAddress* from, void* data, int capacity)
{
    if (m_fd < 0 || capacity <= 0)
        return -1;
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    // MSG_TRUNC makes Linux report the datagram's real length.
    ssize_t n = recvfrom(m_fd, data, size_t(capacity), MSG_TRUNC, reinterpret_cast<sockaddr*>(&address),
                         &length);
    if (n < 0) {
        m_error = errno;
        // A refused earlier send shows here as ECONNREFUSED: nothing arrived.
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED) ? 0 : -1;
    }
    // With capacity 512 and a 700-byte datagram, n is 700: the first 512 bytes are in data, from
    // is not filled, and the result is -2.
    if (n > capacity) {
        m_error = EMSGSIZE;
        return -2;
    }
    if (from) {
        from->ip = ntohl(address.sin_addr.s_addr);
        from->port = ntohs(address.sin_port);
    }
    return int(n);
}

// At most 128 pieces, the size of the array on the stack; more are refused with -1 before anything
// is sent. A count of 0 sends an empty datagram and returns 0.
int DatagramSocket::SendPieces(const DatagramAddress& to, const DatagramPiece* pieces, int count)
{
    constexpr int kMaxPieces = 128;
    if (m_fd < 0 || count < 0 || count > kMaxPieces || (count > 0 && !pieces))
        return -1;
    iovec vectors[kMaxPieces];
    size_t total = 0;
    for (int i = 0; i < count; ++i) {
        // iovec has no const form; sendmsg only reads from the buffers.
        vectors[i].iov_base = const_cast<void*>(pieces[i].data);
        vectors[i].iov_len = pieces[i].size;
        total += pieces[i].size;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(to.ip);
    address.sin_port = htons(to.port);
    msghdr message = {};
    message.msg_name = &address;
    message.msg_namelen = sizeof address;
    message.msg_iov = vectors;
    message.msg_iovlen = size_t(count);
    ssize_t n = sendmsg(m_fd, &message, 0);
    if (n < 0) {
        m_error = errno;
        return -1;
    }
    return size_t(n) == total ? int(n) : -1;
}

int DatagramSocket::Wait(uint32_t conditions, int timeoutMs, uint32_t* ready)
{
    if (ready)
        *ready = 0;
    if (m_fd < 0)
        return -1;
    pollfd entry = {};
    entry.fd = m_fd;
    if (conditions & kDatagramWaitSend)
        entry.events |= POLLOUT;
    if (conditions & kDatagramWaitReceive)
        entry.events |= POLLIN;
    // poll takes a negative timeout as "wait forever"; here it becomes an immediate check instead.
    int n = poll(&entry, 1, timeoutMs < 0 ? 0 : timeoutMs);
    if (n < 0) {
        m_error = errno;
        // A signal ends the wait early and looks like a timeout: 0 with no condition set.
        return errno == EINTR ? 0 : -1;
    }
    // poll reports errors unasked, so the receive condition can be set even when only sending was
    // requested.
    if (n > 0 && ready) {
        if (entry.revents & POLLOUT)
            *ready |= kDatagramWaitSend;
        // An error queued on the socket (a refused send) is read as nothing
        // by the next receive, so it counts as readable.
        if (entry.revents & (POLLIN | POLLERR))
            *ready |= kDatagramWaitReceive;
    }
    return 0;
}

bool DatagramSocket::BroadcastEnabled() const
{
    int on = 0;
    socklen_t length = sizeof on;
    return m_fd >= 0 && getsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, &length) == 0 && on != 0;
}

bool AddressToHostName(uint32_t ip, char* out, size_t size)
{
    if (!out || size == 0)
        return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(ip);
    char name[NI_MAXHOST];
    // NI_NAMEREQD makes the look-up fail when there is no name, so the dotted form is produced
    // only by the fallback. The look-up may wait on a name server.
    if (getnameinfo(reinterpret_cast<sockaddr*>(&address), sizeof address, name, sizeof name, nullptr, 0,
                    NI_NAMEREQD) != 0) {
        if (!inet_ntop(AF_INET, &address.sin_addr, name, sizeof name))
            return false;
    }
    std::snprintf(out, size, "%s", name);
    return true;
}

bool ResolveHostName(const char* name, uint32_t& ip)
{
    if (!name || !name[0])
        return false;
    in_addr dotted = {};
    if (inet_pton(AF_INET, name, &dotted) == 1) {
        ip = ntohl(dotted.s_addr);
        return true;
    }
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
        return false;
    bool ok = false;
    // The first IPv4 result wins; ip keeps its old value if none is found.
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr) {
            ip = ntohl(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
            ok = true;
            break;
        }
    }
    freeaddrinfo(found);
    return ok;
}

}  // namespace vk2::plat
