/*
 * Creates and frees packets whose lifetime is a reference count starting at 0, so the first holder
 * has to add its own reference.
 */
#include "net/net_packet.h"

#include <cstring>

#include "core/net/bit_stream.h"

namespace vk2::net {

NetPacket* NetPacket::Create(const void* source, uint16_t length, uint8_t flags)
{
    if (!source && length == 0)
        return nullptr;
    auto* packet = new NetPacket;
    // At least one byte is allocated, so data is not null even for length 0.
    packet->data = new uint8_t[length ? length : 1];
    if (source)
        std::memcpy(packet->data, source, length);
    else
        std::memset(packet->data, 0, length);
    packet->length = length;
    packet->flags = flags;
    return packet;
}

NetPacket* NetPacket::CreateFromBitStream(const BitStream& stream, uint8_t flags)
{
    int bytes = stream.BytesUsed();
    if (bytes <= 0 || bytes > 0xFFFF)
        return nullptr;
    return Create(stream.Data(), uint16_t(bytes), flags);
}

void NetPacket::Release()
{
    // Releasing a fresh packet takes the count to -1 and frees it too.
    if (--referenceCount < 1) {
        delete[] data;
        delete this;
    }
}

}  // namespace vk2::net
