#pragma once
// A non-blocking UDP socket over POSIX sockets. Addresses are IPv4 in host
// byte order with a port.
#include <cstddef>
#include <cstdint>

namespace vk2::plat {

// One piece of a datagram sent from several buffers.
struct DatagramPiece {
    const void* data;
    size_t size;
};

// Socket settings applied before binding.
struct DatagramSocketOptions {
    int bufferBytes = 0;     // receive and send buffer sizes; 0 keeps the system's
    bool broadcast = false;  // allow sends to the limited broadcast address
};

// Conditions of DatagramSocket::Wait.
constexpr uint32_t kDatagramWaitSend = 1;
constexpr uint32_t kDatagramWaitReceive = 2;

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
    bool Open(uint32_t bindIp, uint16_t port, const DatagramSocketOptions& options);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // The bound port, 0 when closed.
    uint16_t LocalPort() const;

    // Bytes received (> 0), 0 when nothing is waiting, -1 on an error.
    int Receive(DatagramAddress* from, void* data, int capacity);
    // True when every byte went out.
    bool SendTo(const DatagramAddress& to, const void* data, int size);

    // The transport's receive: the datagram's length, 0 when nothing is
    // waiting (also when an earlier send was refused by the far end), -1 on
    // an error, -2 when the datagram was longer than the buffer (it is gone).
    int ReceiveWhole(DatagramAddress* from, void* data, int capacity);
    // Sends the pieces back to back as one datagram (no copy); the byte
    // count sent, -1 when fewer went out or the send failed.
    int SendPieces(const DatagramAddress& to, const DatagramPiece* pieces, int count);
    // Waits up to timeoutMs for the conditions asked; 0 with *ready set to
    // the conditions met (possibly none), -1 when the wait failed.
    int Wait(uint32_t conditions, int timeoutMs, uint32_t* ready);

    // Whether broadcast sends are allowed on the socket.
    bool BroadcastEnabled() const;

    // The last error's system code.
    int LastError() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

// The host name of an address by reverse look-up, else its dotted text, cut
// to the buffer; false only when neither could be written.
bool AddressToHostName(uint32_t ip, char* out, size_t size);
// The IPv4 address (host order) of a dotted text or of a name that resolves
// to one; false when neither.
bool ResolveHostName(const char* name, uint32_t& ip);

}  // namespace vk2::plat
