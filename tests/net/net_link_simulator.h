#pragma once
// A simulated network for transport tests and benchmarks: hosts in one
// process exchange datagrams through endpoints with loss, duplicates,
// random and fixed delay, total-loss intervals and a seeded generator of
// its own. Time is simulated through the kernel clock's counter source.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "net/net_host.h"
#include "net/net_socket.h"

namespace vk2::net::sim {

// The simulated clock: installs itself as the kernel clock's counter and
// starts at 0 ms.
class SimClock {
public:
    static void Install();
    static void Uninstall();
    static void AdvanceMs(uint32_t ms);
    static uint64_t NowMs();
};

struct LinkConditions {
    uint32_t lossPerMille = 0;       // datagrams dropped
    uint32_t duplicatePerMille = 0;  // datagrams sent twice
    uint32_t delayMs = 0;            // fixed one-way delay
    uint32_t jitterMs = 0;           // extra random delay 0..jitter (reorders)
};

class SimNetwork;

struct SimDatagram {
    uint64_t deliverAt = 0;
    uint64_t order = 0;
    NetAddress from;
    std::vector<uint8_t> bytes;
};

class SimEndpoint final : public NetLink {
public:
    SimEndpoint(SimNetwork* network, const NetAddress& address) : m_network(network), m_address(address) {}
    int Send(const NetAddress& to, const NetBuffer* buffers, uint32_t count) override;
    int Receive(void* data, uint32_t capacity, NetAddress* from) override;
    int Wait(uint32_t* conditions, uint32_t timeoutMs) override;

    const NetAddress& Address() const { return m_address; }
    // Every datagram this endpoint sent, as sent (for replays).
    std::vector<std::vector<uint8_t>> sentLog;
    bool logSends = false;

private:
    friend class SimNetwork;
    SimNetwork* m_network;
    NetAddress m_address;
    std::vector<SimDatagram> m_inbox;
};

class SimNetwork {
public:
    explicit SimNetwork(uint64_t seed) : m_state(seed ? seed : 1) {}
    SimEndpoint* AddEndpoint(const NetAddress& address);
    void SetConditions(const LinkConditions& conditions) { m_conditions = conditions; }
    // While on, every datagram is lost.
    void SetBlackout(bool on) { m_blackout = on; }
    // Puts raw bytes into the endpoint's inbox at once, from any address.
    void Inject(const NetAddress& from, const NetAddress& to, const std::vector<uint8_t>& bytes);
    uint32_t NextRandom();

    uint64_t datagramsSent = 0;
    uint64_t datagramsLost = 0;

private:
    friend class SimEndpoint;
    void Deliver(const NetAddress& from, const NetAddress& to, std::vector<uint8_t> bytes);
    SimEndpoint* Find(const NetAddress& to);

    std::vector<std::unique_ptr<SimEndpoint>> m_endpoints;
    LinkConditions m_conditions;
    bool m_blackout = false;
    uint64_t m_state;
    uint64_t m_order = 0;
};

// Services a host with timeout 0 until it has nothing more, handing every
// event to the callback.
void ServiceAll(NetHost& host, const std::function<void(const NetEvent&)>& onEvent);

// Two hosts over one simulated network: a server and a client with one
// peer slot each... or more.
struct SimPair {
    explicit SimPair(uint64_t seed, uint32_t serverPeers = 2, uint32_t clientPeers = 1);
    ~SimPair();
    // Advances one millisecond at a time, servicing both hosts each step,
    // until done() is true or the time is up; returns done().
    bool RunUntil(const std::function<bool()>& done, uint32_t maxMs);
    void RunFor(uint32_t ms) { RunUntil([] { return false; }, ms); }
    // Connects on the current link; true when both ends saw the connect.
    bool Connect(uint32_t channels = 2, uint32_t maxMs = 5000);

    SimNetwork network;
    SimEndpoint* serverLink;
    SimEndpoint* clientLink;
    NetHost server, client;
    NetPeer* serverPeer = nullptr;  // the server's peer of the client
    NetPeer* clientPeer = nullptr;  // the client's peer of the server
    std::function<void(bool server, const NetEvent&)> onEvent;
    // Called before each host is serviced.
    std::function<void(bool server)> beforeService;
    int serverConnects = 0, clientConnects = 0;
    int serverDisconnects = 0, clientDisconnects = 0;
    uint32_t serverDisconnectData = 0xFFFFFFFFu, clientDisconnectData = 0xFFFFFFFFu;
};

}  // namespace vk2::net::sim
