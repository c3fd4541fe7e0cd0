#pragma once
// The transport's reference-counted packet.
#include <cstdint>

namespace vk2::net {

class BitStream;

constexpr uint8_t kNetPacketReliable = 1;
constexpr uint8_t kNetPacketUnsequenced = 2;

struct NetPacket {
    uint8_t* data = nullptr;
    uint16_t length = 0;
    uint8_t flags = 0;
    int32_t referenceCount = 0;

    // A packet of the length, a copy of source when given (else zeroed);
    // reference count 0. No source and length 0 gives none.
    static NetPacket* Create(const void* source, uint16_t length, uint8_t flags);
    // A packet of the stream's bytes; none for an empty stream or one longer
    // than a packet can hold.
    static NetPacket* CreateFromBitStream(const BitStream& stream, uint8_t flags);
    void AddReference() { ++referenceCount; }
    // Drops one reference; frees the packet when none is left.
    void Release();
};

}  // namespace vk2::net
