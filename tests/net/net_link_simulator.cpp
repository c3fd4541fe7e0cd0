/*
 * Carries datagrams between hosts in one process. A send is joined into one byte vector, put
 * through the link conditions and placed in the target's inbox with a due time; a receive takes
 * out the earliest one that is due. Due times and the kernel's frame clock read one simulated
 * counter, so a delayed datagram arrives only after a caller advances time. Loss, duplicates and
 * jitter draw from one seeded generator, so the same order of sends gives the same outcome. The
 * pair installs the clock before opening its hosts and removes it after closing them.
 */
#include "net/net_link_simulator.h"

#include <algorithm>

#include "core/kernel/kernel_clock.h"

namespace vk2::net::sim {

namespace {

// One counter serves the whole process and Install sets it back to 0, so a second pair created
// while another lives would rewind the first one's time.
uint64_t g_nanoseconds = 0;

uint64_t ReadSimCounter()
{
    return g_nanoseconds;
}

uint64_t SimFrequency()
{
    return 1000000000ull;
}

}  // namespace

void SimClock::Install()
{
    g_nanoseconds = 0;
    // The source must be in place before the frame clock starts, so that the clock takes its
    // starting point from the simulated counter.
    SetCounterSource(CounterSource{ReadSimCounter, SimFrequency});
    StartFrameClock();
}

void SimClock::Uninstall()
{
    ResetCounterSource();
    StartFrameClock();
}

void SimClock::AdvanceMs(uint32_t ms)
{
    // Widened before multiplying: in 32 bits the product would overflow from 4295 ms on.
    g_nanoseconds += uint64_t(ms) * 1000000ull;
}

uint64_t SimClock::NowMs()
{
    return g_nanoseconds / 1000000ull;
}

int SimEndpoint::Send(const NetAddress& to, const NetBuffer* buffers, uint32_t count)
{
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* data = static_cast<const uint8_t*>(buffers[i].data);
        bytes.insert(bytes.end(), data, data + buffers[i].length);
    }
    if (logSends)
        sentLog.push_back(bytes);
    // The length is read before the bytes are moved away. It is returned even if the network drops
    // the datagram, so the sender cannot tell.
    int length = int(bytes.size());
    m_network->Deliver(m_address, to, std::move(bytes));
    return length;
}

int SimEndpoint::Receive(void* data, uint32_t capacity, NetAddress* from)
{
    uint64_t now = SimClock::NowMs();
    auto best = m_inbox.end();
    // Picks the earliest due time, and the lower order number on a tie. With jitter, a datagram
    // sent at 0 and due at 18 comes out after one sent at 2 and due at 12.
    for (auto it = m_inbox.begin(); it != m_inbox.end(); ++it) {
        if (it->deliverAt > now)
            continue;
        if (best == m_inbox.end() || it->deliverAt < best->deliverAt ||
            (it->deliverAt == best->deliverAt && it->order < best->order))
            best = it;
    }
    if (best == m_inbox.end())
        return 0;
    SimDatagram datagram = std::move(*best);
    // Erased before the size check, so a datagram too large for the buffer is lost with -2 and
    // does not block the inbox.
    m_inbox.erase(best);
    if (datagram.bytes.size() > capacity)
        return -2;
    std::copy(datagram.bytes.begin(), datagram.bytes.end(), static_cast<uint8_t*>(data));
    if (from)
        *from = datagram.from;
    return int(datagram.bytes.size());
}

// Never blocks and ignores the timeout: simulated time stands still during the call, so waiting
// could not make anything due. Sending is reported ready whenever it is asked for.
int SimEndpoint::Wait(uint32_t* conditions, uint32_t)
{
    uint64_t now = SimClock::NowMs();
    bool ready = false;
    for (const auto& datagram : m_inbox)
        ready = ready || datagram.deliverAt <= now;
    uint32_t asked = *conditions;
    *conditions = asked & kNetWaitSend;
    if (ready && (asked & kNetWaitReceive))
        *conditions |= kNetWaitReceive;
    return 0;
}

SimEndpoint* SimNetwork::AddEndpoint(const NetAddress& address)
{
    m_endpoints.push_back(std::make_unique<SimEndpoint>(this, address));
    return m_endpoints.back().get();
}

SimEndpoint* SimNetwork::Find(const NetAddress& to)
{
    // The first match wins, so a broadcast reaches a single endpoint on the port, not all of them.
    for (auto& endpoint : m_endpoints) {
        if (endpoint->m_address.port == to.port &&
            (endpoint->m_address.host == to.host || to.host == kNetHostBroadcast))
            return endpoint.get();
    }
    return nullptr;
}

uint32_t SimNetwork::NextRandom()
{
    // xorshift64*: the same sequence on every platform.
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    return uint32_t((m_state * 2685821657736338717ull) >> 32);
}

void SimNetwork::Deliver(const NetAddress& from, const NetAddress& to, std::vector<uint8_t> bytes)
{
    ++datagramsSent;
    SimEndpoint* target = Find(to);
    if (!target)
        return;
    // The draw is 0 to 999, so 0 per mille never drops and 1000 always does. A blackout skips the
    // draw and leaves the generator where it was.
    if (m_blackout || NextRandom() % 1000 < m_conditions.lossPerMille) {
        ++datagramsLost;
        return;
    }
    int copies = NextRandom() % 1000 < m_conditions.duplicatePerMille ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
        SimDatagram datagram;
        // The modulus is one above the limit, so a jitter of 10 gives 0 to 10 ms. Each copy draws
        // its own, so duplicates can arrive apart.
        uint32_t jitter = m_conditions.jitterMs ? NextRandom() % (m_conditions.jitterMs + 1) : 0;
        datagram.deliverAt = SimClock::NowMs() + m_conditions.delayMs + jitter;
        datagram.order = m_order++;
        datagram.from = from;
        datagram.bytes = bytes;
        target->m_inbox.push_back(std::move(datagram));
    }
}

// Skips the conditions, the blackout and the counters; the datagram is due in the current
// millisecond.
void SimNetwork::Inject(const NetAddress& from, const NetAddress& to, const std::vector<uint8_t>& bytes)
{
    SimEndpoint* target = Find(to);
    if (!target)
        return;
    SimDatagram datagram;
    datagram.deliverAt = SimClock::NowMs();
    datagram.order = m_order++;
    datagram.from = from;
    datagram.bytes = bytes;
    target->m_inbox.push_back(std::move(datagram));
}

void ServiceAll(NetHost& host, const std::function<void(const NetEvent&)>& onEvent)
{
    NetEventList events;
    // The bound keeps a host that reports a positive result every time from hanging the test.
    for (int guard = 0; guard < 1000; ++guard) {
        int result = host.Service(events, 0);
        for (const auto& event : events)
            onEvent(event);
        events.Clear();
        if (result <= 0)
            break;
    }
}

SimPair::SimPair(uint64_t seed, uint32_t serverPeers, uint32_t clientPeers) : network(seed)
{
    SimClock::Install();
    NetAddress serverAddress{NetHostFromOctets(127, 0, 0, 1), 14267};
    NetAddress clientAddress{NetHostFromOctets(127, 0, 0, 2), 40000};
    serverLink = network.AddEndpoint(serverAddress);
    clientLink = network.AddEndpoint(clientAddress);
    server.OpenLink(serverLink, serverPeers, serverAddress);
    client.OpenLink(clientLink, clientPeers, clientAddress);
}

SimPair::~SimPair()
{
    server.Close();
    client.Close();
    SimClock::Uninstall();
}

bool SimPair::RunUntil(const std::function<bool()>& done, uint32_t maxMs)
{
    for (uint32_t t = 0; t < maxMs; ++t) {
        if (done())
            return true;
        // Time moves first, then the server is serviced before the client. On a link without delay
        // the client sees the server's datagram in the same step, while its answer waits for the
        // next.
        SimClock::AdvanceMs(1);
        for (int side = 0; side < 2; ++side) {
            bool isServer = side == 0;
            if (beforeService)
                beforeService(isServer);
            ServiceAll(isServer ? server : client, [&](const NetEvent& event) {
                if (event.type == kNetEventConnect) {
                    if (isServer) {
                        ++serverConnects;
                        serverPeer = event.peer;
                    } else {
                        ++clientConnects;
                    }
                } else if (event.type == kNetEventDisconnect) {
                    if (isServer) {
                        ++serverDisconnects;
                        serverDisconnectData = event.data;
                    } else {
                        ++clientDisconnects;
                        clientDisconnectData = event.data;
                    }
                }
                if (onEvent)
                    onEvent(isServer, event);
            });
        }
    }
    return done();
}

bool SimPair::Connect(uint32_t channels, uint32_t maxMs)
{
    clientPeer = client.Connect(serverLink->Address(), channels);
    if (!clientPeer)
        return false;
    return RunUntil([&] { return serverConnects > 0 && clientConnects > 0; }, maxMs);
}

}  // namespace vk2::net::sim
