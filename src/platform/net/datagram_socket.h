#pragma once
// A non-blocking UDP socket over POSIX sockets. Addresses are IPv4 in host
// byte order with a port.
#include <cstdint>

namespace vk2::plat {

struct DatagramAddress {
    uint32_t ip = 0;
    uint16_t port = 0;
};

constexpr uint32_t kLoopbackIp = 0x7F000001u;  // 127.0.0.1
constexpr uint32_t kAnyIp = 0;

// True for 127.0.0.0/8.
inline bool IsLoopbackIp(uint32_t ip) { return (ip >> 24) == 127; }

class DatagramSocket {
public:
    DatagramSocket() = default;
    ~DatagramSocket();
    DatagramSocket(const DatagramSocket&) = delete;
    DatagramSocket& operator=(const DatagramSocket&) = delete;

    // Binds to the address and port (0: any free port); false on failure
    // (LastError tells why).
    bool Open(uint32_t bindIp, uint16_t port);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // The bound port, 0 when closed.
    uint16_t LocalPort() const;

    // Bytes received (> 0), 0 when nothing is waiting, -1 on an error.
    int Receive(DatagramAddress* from, void* data, int capacity);
    // True when every byte went out.
    bool SendTo(const DatagramAddress& to, const void* data, int size);

    // The last error's system code.
    int LastError() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

}  // namespace vk2::plat
