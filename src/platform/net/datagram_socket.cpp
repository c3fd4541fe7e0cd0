#include "platform/net/datagram_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vk2::plat {

DatagramSocket::~DatagramSocket()
{
    Close();
}

bool DatagramSocket::Open(uint32_t bindIp, uint16_t port)
{
    Close();
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(bindIp);
    address.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        m_error = errno;
        close(fd);
        return false;
    }
    m_fd = fd;
    m_error = 0;
    return true;
}

void DatagramSocket::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

uint16_t DatagramSocket::LocalPort() const
{
    if (m_fd < 0)
        return 0;
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

int DatagramSocket::Receive(DatagramAddress* from, void* data, int capacity)
{
    if (m_fd < 0 || capacity <= 0)
        return 0;
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    ssize_t n = recvfrom(m_fd, data, size_t(capacity), 0, reinterpret_cast<sockaddr*>(&address), &length);
    if (n < 0) {
        m_error = errno;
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

}  // namespace vk2::plat
