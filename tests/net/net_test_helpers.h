#pragma once
// Building and reading transport datagrams in tests.
#include <cstdint>
#include <string>
#include <vector>

#include "net/net_host.h"
#include "net/net_protocol.h"

namespace vk2::net::testing {

struct WireCommand {
    uint8_t byte = 0;
    uint8_t channel = 0;
    uint16_t sequence = 0;
    std::vector<uint8_t> bytes;  // fixed part and data
};

// The commands of a clear datagram, by their sizes and data lengths.
inline std::vector<WireCommand> ParseCommands(const std::vector<uint8_t>& datagram)
{
    std::vector<WireCommand> commands;
    size_t at = kNetHeaderSize;
    while (at + 4 <= datagram.size()) {
        uint8_t number = datagram[at] & kNetCommandMask;
        if (number == 0 || number >= kCmdCount)
            break;
        size_t size = kNetCommandSizes[number];
        if (number >= kCmdSendReliable && number <= kCmdSendFragment)
            size += GetBe16(&datagram[at + 4]);
        if (at + size > datagram.size())
            break;
        WireCommand command;
        command.byte = datagram[at];
        command.channel = datagram[at + 1];
        command.sequence = GetBe16(&datagram[at + 2]);
        command.bytes.assign(datagram.begin() + long(at), datagram.begin() + long(at + size));
        commands.push_back(command);
        at += size;
    }
    return commands;
}

// A datagram header for the peer (its peer id and session id as the far
// side writes them).
inline std::vector<uint8_t> Header(uint8_t peerId, uint16_t session, uint32_t sentTime, uint8_t flags = 0)
{
    std::vector<uint8_t> out(kNetHeaderSize);
    out[0] = peerId;
    out[1] = flags;
    PutBe32(&out[2], sentTime);
    PutLe16(&out[6], session);
    return out;
}

inline void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

inline std::vector<uint8_t> SendReliableCommand(uint8_t channel, uint16_t sequence, const std::string& data,
                                                int lengthExtra = 0)
{
    std::vector<uint8_t> out(6);
    out[0] = kCmdSendReliable | kNetCommandAcknowledge;
    out[1] = channel;
    PutBe16(&out[2], sequence);
    PutBe16(&out[4], uint16_t(data.size() + lengthExtra));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline std::vector<uint8_t> SendUnreliableCommand(uint8_t channel, uint16_t reliable, uint16_t unreliable,
                                                  const std::string& data)
{
    std::vector<uint8_t> out(8);
    out[0] = kCmdSendUnreliable;
    out[1] = channel;
    PutBe16(&out[2], reliable);
    PutBe16(&out[4], uint16_t(data.size()));
    PutBe16(&out[6], unreliable);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline std::vector<uint8_t> SendUnsequencedCommand(uint8_t channel, uint16_t group, const std::string& data)
{
    std::vector<uint8_t> out(8);
    out[0] = kCmdSendUnsequenced | kNetCommandUnsequenced;
    out[1] = channel;
    PutBe16(&out[4], uint16_t(data.size()));
    PutBe16(&out[6], group);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline std::vector<uint8_t> SendFragmentCommand(uint8_t channel, uint16_t sequence, uint16_t start, uint32_t count,
                                                uint32_t number, uint32_t total, uint32_t offset,
                                                const std::string& data)
{
    std::vector<uint8_t> out(24);
    out[0] = kCmdSendFragment | kNetCommandAcknowledge;
    out[1] = channel;
    PutBe16(&out[2], sequence);
    PutBe16(&out[4], uint16_t(data.size()));
    PutBe32(&out[6], count);
    PutBe32(&out[10], number);
    PutBe32(&out[14], total);
    PutBe32(&out[18], offset);
    PutBe16(&out[22], start);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline NetPacket* MakePacket(const std::string& text, uint8_t flags)
{
    return NetPacket::Create(text.data(), uint16_t(text.size()), flags);
}

// Sends through the peer with the caller's reference taken around it.
inline bool SendText(NetPeer* peer, uint8_t channel, const std::string& text, uint8_t flags)
{
    NetPacket* packet = MakePacket(text, flags);
    packet->AddReference();
    bool ok = peer->Send(channel, packet);
    packet->Release();
    return ok;
}

}  // namespace vk2::net::testing

#include "net/net_link_simulator.h"

namespace vk2::net::testing {

// A host with one peer slot set up as connected to a scripted remote end
// whose datagrams the test writes itself.
struct OnePeer {
    sim::SimNetwork network{5};
    NetAddress hostAddress{NetHostFromOctets(127, 0, 0, 1), 100};
    NetAddress remoteAddress{NetHostFromOctets(127, 0, 0, 2), 200};
    sim::SimEndpoint* hostLink;
    sim::SimEndpoint* remoteLink;
    NetHost host;
    NetPeer* peer;
    static constexpr uint16_t kSession = 0x1234;

    OnePeer()
    {
        sim::SimClock::Install();
        sim::SimClock::AdvanceMs(1000);
        hostLink = network.AddEndpoint(hostAddress);
        remoteLink = network.AddEndpoint(remoteAddress);
        hostLink->logSends = true;
        host.OpenLink(hostLink, 2, hostAddress);
        peer = &host.peers[0];
        peer->state = NetPeerState::Connected;
        peer->channelCount = 2;
        peer->address = remoteAddress;
        peer->sessionId = kSession;
        peer->outgoingPeerId = 0;
        peer->lastReceiveTime = uint32_t(sim::SimClock::NowMs());  // no ping yet
    }
    ~OnePeer()
    {
        host.Close();
        sim::SimClock::Uninstall();
    }
    std::vector<uint8_t> Datagram(const std::vector<uint8_t>& commands, uint8_t flags = 0) const
    {
        auto d = Header(peer->incomingPeerId, kSession, uint32_t(sim::SimClock::NowMs()), flags);
        Append(d, commands);
        return d;
    }
    void Inject(const std::vector<uint8_t>& commands) { network.Inject(remoteAddress, hostAddress, Datagram(commands)); }
    void InjectRaw(const std::vector<uint8_t>& datagram, NetAddress from = {})
    {
        network.Inject(from.port ? from : remoteAddress, hostAddress, datagram);
    }
    // Services the host and returns the packets delivered, as text.
    std::vector<std::string> Service()
    {
        std::vector<std::string> got;
        sim::ServiceAll(host, [&](const NetEvent& event) {
            if (event.type == kNetEventReceive)
                got.emplace_back(reinterpret_cast<char*>(event.packet->data), event.packet->length);
        });
        return got;
    }
};

}  // namespace vk2::net::testing
