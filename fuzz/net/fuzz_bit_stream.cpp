// Fuzzes the readers of bit streams: the input is a received message read
// as a plain stream (a script of reads picked by its first bytes) and as a
// delta against a base made of its second half.
#include <cstdint>
#include <cstring>

#include "core/net/bit_stream.h"
#include "core/net/bit_stream_delta.h"

using vk2::net::BitStream;
using vk2::net::BitStreamDelta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    size_t half = size / 2;
    {
        BitStream view(data, int(size));
        char text[32];
        uint64_t wide;
        uint32_t word;
        uint16_t shortValue;
        uint8_t byte;
        float real;
        uint8_t bits[9];
        for (size_t step = 0; step < 64 && view.BitsLeft() > 0; ++step) {
            switch (data[step % size] % 8) {
            case 0: view.ReadBit(); break;
            case 1: view.ReadByte(byte); break;
            case 2: view.ReadInt16(shortValue); break;
            case 3: view.ReadInt32(word); break;
            case 4: view.ReadInt64(wide); break;
            case 5: view.ReadFloat(real); break;
            case 6: view.ReadString(text, 1 + data[step % size] % 31); break;
            default: view.ReadBits(bits, data[step % size] % 72); break;
            }
        }
        // A write after reading copies the received bytes first.
        view.WriteInt32(0xDEADBEEF);
    }
    {
        BitStream base(data + half, int(size - half));
        BitStream in(data, int(half));
        BitStream next;
        BitStreamDelta delta(&base, &next, nullptr, &in);
        vk2::Vec3 v;
        vk2::Quat q;
        uint8_t byte;
        uint16_t word;
        float real;
        bool bit;
        for (int step = 0; step < 64; ++step) {
            bool ok = true;
            switch (step % 6) {
            case 0: ok = delta.ReadByte(byte); break;
            case 1: ok = delta.ReadUInt16(word); break;
            case 2: ok = delta.ReadFloat(real); break;
            case 3: ok = delta.ReadBit(bit); break;
            case 4: ok = delta.ReadVector(v); break;
            default: ok = delta.ReadQuat(q); break;
            }
            if (!ok)
                break;
        }
        BitStream plainIn(data, int(size));
        BitStreamDelta plain(nullptr, nullptr, nullptr, &plainIn);
        while (plain.ReadQuat(q) && plain.ReadVector(v)) {
        }
    }
    return 0;
}
