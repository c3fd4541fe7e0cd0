/*
 * Checks a bit stream that appends values at any bit position and reads them back through a
 * separate read position. Bits fill a byte from the lowest up, and wider integers go low byte
 * first. Storage starts as an inline buffer and moves to the heap when that overflows, while a
 * stream built over outside bytes borrows them until its first write. Failed reads are reported
 * without moving the read position.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/kernel/heap.h"
#include "core/net/bit_stream.h"

namespace vk2::net {
namespace {

TEST(BitStream, FreshStreamAndBitOrder)
{
    BitStream s;
    EXPECT_EQ(s.BitsUsed(), 0);
    EXPECT_EQ(s.BitsAllocated(), 4096);
    EXPECT_TRUE(s.UsesInlineBuffer());
    EXPECT_TRUE(s.ReadOk());

    // 0xAB after three bits: bits 3..10.
    s.Write1();
    s.Write0();
    s.Write1();
    s.WriteByte(0xAB);
    EXPECT_EQ(s.BitsUsed(), 11);
    // The bits 1, 0, 1 give 0x05, and the low five bits of 0xAB, 0x0B, move up by three to 0x58,
    // so the byte is 0x5D. The top three bits of 0xAB open the next byte.
    EXPECT_EQ(s.Data()[0], uint8_t(0x05 | ((0xAB & 0x1f) << 3)));
    EXPECT_EQ(s.Data()[1] & 0x07, 0xAB >> 5);

    BitStream w;
    w.WriteInt16(0x1234);
    EXPECT_EQ(w.Data()[0], 0x34);
    EXPECT_EQ(w.Data()[1], 0x12);
}

TEST(BitStream, ValuesRoundTripAtAnyOffset)
{
    // Offsets 0 to 7 cover each position within a byte at which a value can start.
    for (int offset = 0; offset < 8; ++offset) {
        BitStream s;
        for (int i = 0; i < offset; ++i)
            s.WriteBit(i & 1);
        s.WriteByte(0xC3);
        s.WriteInt16(0xBEEF);
        s.WriteInt32(0xDEADBEEFu);
        s.WriteInt64(0x0123456789ABCDEFull);
        s.WriteFloat(-2.5f);
        const uint8_t tail[2] = {0xFF, 0x15};
        s.WriteBits(tail, 13);  // 0xFF, then the low 5 bits of 0x15
        s.WriteString("knight");
        // The string takes 7 bytes: six letters and the ending zero.
        EXPECT_EQ(s.BitsUsed(), offset + 8 + 16 + 32 + 64 + 32 + 13 + 7 * 8);

        for (int i = 0; i < offset; ++i)
            EXPECT_EQ(s.ReadBit(), bool(i & 1));
        uint8_t b = 0;
        uint16_t h = 0;
        uint32_t w = 0;
        uint64_t q = 0;
        float f = 0;
        EXPECT_TRUE(s.ReadByte(b));
        EXPECT_TRUE(s.ReadInt16(h));
        EXPECT_TRUE(s.ReadInt32(w));
        EXPECT_TRUE(s.ReadInt64(q));
        EXPECT_TRUE(s.ReadFloat(f));
        // The 0xAA fill shows that a partial last byte is cleared above the bits read. If its top
        // three bits survived, the second byte would be 0xB5, not 0x15.
        uint8_t bits[2] = {0xAA, 0xAA};
        EXPECT_TRUE(s.ReadBits(bits, 13));
        char name[16];
        EXPECT_TRUE(s.ReadString(name, sizeof name));
        EXPECT_EQ(b, 0xC3);
        EXPECT_EQ(h, 0xBEEF);
        EXPECT_EQ(w, 0xDEADBEEFu);
        EXPECT_EQ(q, 0x0123456789ABCDEFull);
        EXPECT_EQ(f, -2.5f);
        EXPECT_EQ(bits[0], 0xFF);
        EXPECT_EQ(bits[1], 0x15);
        EXPECT_STREQ(name, "knight");
        EXPECT_EQ(s.BitsLeft(), 0);
    }
}

TEST(BitStream, StringLimits)
{
    const char* twenty = "abcdefghijklmnopqrst";
    BitStream s;
    // The limit caps the bytes written: the 20 letters and the zero would take 21, but only 17 go
    // out.
    s.WriteString(twenty, 17);
    EXPECT_EQ(s.BitsUsed(), 17 * 8);

    BitStream full;
    full.WriteString(twenty);
    full.WriteByte(0x5A);
    char dest[17];
    // The destination keeps 16 letters and a terminator, yet the read consumes the string through
    // its zero, so the next value is still found.
    EXPECT_TRUE(full.ReadString(dest, 17));
    EXPECT_STREQ(dest, "abcdefghijklmnop");
    EXPECT_EQ(full.ReadPosition(), 21 * 8);  // after the zero byte

    full.SetReadPosition(0);
    // A one-byte destination has room for the terminator only, and the whole string is skipped all
    // the same.
    char one[1];
    EXPECT_TRUE(full.ReadString(one, 1));
    EXPECT_STREQ(one, "");
    uint8_t marker = 0;
    EXPECT_TRUE(full.ReadByte(marker));
    EXPECT_EQ(marker, 0x5A);

    // Data ending inside a string: terminated where it stands, still ok.
    const uint8_t cut[3] = {'a', 'b', 'c'};
    BitStream view(cut, 3);
    char out[8];
    EXPECT_TRUE(view.ReadString(out, 8));
    EXPECT_TRUE(view.ReadOk());
    EXPECT_STREQ(out, "abc");
}

TEST(BitStream, ReadsPastTheEndFailWithoutMoving)
{
    BitStream s;
    s.WriteInt16(0xFFFF);
    s.WriteInt16(0x7FFF);
    s.ReadBit();  // 31 left
    uint32_t value = 0x11111111u;
    uint8_t raw[4] = {1, 2, 3, 4};
    EXPECT_FALSE(s.ReadInt32(value));
    EXPECT_FALSE(s.ReadOk());
    EXPECT_EQ(value, 0x11111111u);
    EXPECT_FALSE(s.ReadBits(raw, 32));
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(s.ReadPosition(), 1);
    // The failure flag covers only the latest read, and a later success sets it back. Code that
    // checks once after several reads can miss a failure.
    EXPECT_TRUE(s.ReadBit());
    EXPECT_TRUE(s.ReadOk());

    BitStream empty;
    // ReadBit returns false both for a zero bit and for a failed read; only ReadOk tells them
    // apart.
    EXPECT_FALSE(empty.ReadBit());
    EXPECT_FALSE(empty.ReadOk());
    EXPECT_EQ(empty.ReadPosition(), 0);
}

TEST(BitStream, GrowthMovesToTheHeapOnce)
{
    BitStream s;
    for (int i = 0; i < 512; ++i)
        s.WriteByte(uint8_t(i * 7));
    EXPECT_TRUE(s.UsesInlineBuffer());
    EXPECT_EQ(s.BitsAllocated(), 4096);
    s.Write1();  // bit 4097
    EXPECT_FALSE(s.UsesInlineBuffer());
    // Growth doubles the needed size: 4097 * 2 = 8194 bits, which round up to 1025 bytes.
    EXPECT_EQ(s.BitsAllocated(), 8194);
    EXPECT_EQ(BlockSize(s.Data()), 1025u);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(s.Data()[i], uint8_t(i * 7)) << i;

    uint8_t* copy = nullptr;
    // CopyData returns a bit count and hands over a new block that the caller frees on the global
    // heap. The 4097 bits occupy 513 bytes.
    EXPECT_EQ(s.CopyData(copy), 4097);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, s.Data(), 513), 0);
    GlobalHeap().Free(copy);

    uint8_t* none = nullptr;
    BitStream empty;
    EXPECT_EQ(empty.CopyData(none), 0);
    EXPECT_EQ(none, nullptr);
}

TEST(BitStream, ViewOfReceivedBytesCopiesBeforeWriting)
{
    const uint8_t bytes[2] = {0x34, 0x12};
    BitStream view(bytes, 2);
    EXPECT_FALSE(view.OwnsData());
    EXPECT_EQ(view.BitsUsed(), 16);
    EXPECT_EQ(view.BitsAllocated(), 16);
    uint16_t v = 0;
    EXPECT_TRUE(view.ReadInt16(v));
    EXPECT_EQ(v, 0x1234);

    // The first write moves the view to storage of its own and appends after the 16 existing bits,
    // so the new byte is at index 2 and the source array stays unchanged.
    view.WriteByte(0x77);
    EXPECT_TRUE(view.OwnsData());
    EXPECT_NE(view.Data(), bytes);
    EXPECT_EQ(bytes[0], 0x34);
    EXPECT_EQ(view.Data()[0], 0x34);
    EXPECT_EQ(view.Data()[2], 0x77);
}

}  // namespace
}  // namespace vk2::net
