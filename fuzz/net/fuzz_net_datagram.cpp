// Fuzzes a host's datagram path. The first byte picks the form: the rest is
// a payload of commands that goes in the clear, sealed in an envelope under
// the peer's key, prefix-coded, or as raw bytes flagged enciphered or
// compressed. A connected peer with three channels receives it, twice (the
// second time as a replay), and the host is serviced after each.
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/net_host.h"

namespace {

using namespace vk2::net;

class FuzzLink final : public NetLink {
public:
    std::vector<std::vector<uint8_t>> inbox;
    NetAddress from;
    int Send(const NetAddress&, const NetBuffer* buffers, uint32_t count) override
    {
        int total = 0;
        for (uint32_t i = 0; i < count; ++i)
            total += int(buffers[i].length);
        return total;
    }
    int Receive(void* data, uint32_t capacity, NetAddress* sender) override
    {
        if (inbox.empty())
            return 0;
        std::vector<uint8_t> next = std::move(inbox.front());
        inbox.erase(inbox.begin());
        if (next.size() > capacity)
            return -2;
        std::memcpy(data, next.data(), next.size());
        *sender = from;
        return int(next.size());
    }
    int Wait(uint32_t* conditions, uint32_t) override
    {
        *conditions = inbox.empty() ? 0 : kNetWaitReceive;
        return 0;
    }
};

const uint32_t kKey[8] = {0x01020304, 0x05060708, 0x090a0b0c, 0x0d0e0f10, 1, 2, 3, 4};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 9000)
        return 0;
    uint8_t form = data[0] % 5;
    std::vector<uint8_t> payload(data + 1, data + size);

    FuzzLink link;
    link.from = NetAddress{NetHostFromOctets(127, 0, 0, 2), 200};
    NetHost host;
    host.OpenLink(&link, 2, NetAddress{NetHostFromOctets(127, 0, 0, 1), 100});
    NetPeer& peer = host.peers[0];
    peer.state = NetPeerState::Connected;
    peer.channelCount = 3;
    peer.address = link.from;
    peer.sessionId = 0x1234;
    peer.outgoingPeerId = 0;
    uint32_t counts[256];
    for (int i = 0; i < 256; ++i)
        counts[i] = uint32_t(1 + (i * 37) % 101);
    if (form == 2 || form == 4)
        host.InstallTestPrefixCode(counts);
    if (form == 1 || form == 3) {
        std::memcpy(peer.sessionKey, kKey, sizeof kKey);
        peer.keyActive = true;
    }

    std::vector<uint8_t> datagram(8, 0);
    datagram[0] = 0;
    datagram[6] = 0x34;
    datagram[7] = 0x12;
    if (form == 1) {
        // Sealed properly: the parser sees the fuzzed commands.
        datagram[1] = kNetFlagEnciphered;
        std::vector<uint8_t> sealed(payload.size() + 16);
        uint32_t length = NetEnvelopeSeal(kKey, payload.data(), uint32_t(payload.size()), sealed.data());
        datagram.insert(datagram.end(), sealed.begin(), sealed.begin() + length);
    } else if (form == 2) {
        // Prefix-coded properly.
        datagram[1] = kNetFlagCompressed;
        std::vector<uint8_t> coded(payload.size() * 4 + 16);
        size_t length = 0;
        NetPrefixCode code;
        code.Build(counts);
        length = code.Encode(payload.data(), payload.size(), coded.data(), coded.size());
        datagram.insert(datagram.end(), coded.begin(), coded.begin() + long(length));
    } else {
        // Raw bytes, flagged as the form says.
        if (form == 3)
            datagram[1] = kNetFlagEnciphered;
        if (form == 4)
            datagram[1] = kNetFlagCompressed;
        datagram.insert(datagram.end(), payload.begin(), payload.end());
    }
    link.inbox.push_back(datagram);
    link.inbox.push_back(datagram);
    NetEventList events;
    for (int i = 0; i < 4; ++i) {
        host.Service(events, 0);
        events.Clear();
    }
    return 0;
}
