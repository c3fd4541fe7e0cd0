/*
 * Packs values into a byte buffer bit by bit and takes them out again in the same order. Writes
 * reserve room first, then append at bitsUsed_; reads advance readPos_ on their own and stop at
 * bitsUsed_. Nothing in the data marks a field's type or width, so reader and writer must agree on
 * both. The buffer is the inline array, an owned heap block or a borrowed view, and Reserve moves
 * it to the heap when it gets too small.
 */
#include "core/net/bit_stream.h"

#include <climits>
#include <cstring>

#include "core/kernel/heap.h"
#include "core/kernel/logger.h"

namespace vk2::net {

BitStream::BitStream() : data_(inline_) {}

BitStream::BitStream(const uint8_t* bytes, int byteCount) : data_(inline_)
{
    if (!bytes || byteCount <= 0)
        return;
    if (byteCount > INT_MAX / 8)
        byteCount = INT_MAX / 8;
    // The view is never written in place: every write reserves past
    // bitsAllocated_ and so copies the bytes into a block of its own first.
    data_ = const_cast<uint8_t*>(bytes);
    ownsData_ = false;
    bitsUsed_ = bitsAllocated_ = byteCount * 8;
}

BitStream::~BitStream() { ReleaseBlock(); }

// Frees the data only when it is an owned heap block, then points back at the inline array.
// bitsAllocated_ is left as it was, so the caller sets it to match the buffer it ends up with.
void BitStream::ReleaseBlock()
{
    if (ownsData_ && data_ != inline_)
        GlobalHeap().Free(data_);
    data_ = inline_;
    ownsData_ = true;
}

void BitStream::Reset()
{
    if (!ownsData_) {
        ReleaseBlock();
        bitsAllocated_ = kInlineBytes * 8;
    }
    bitsUsed_ = 0;
    readPos_ = 0;
    readOk_ = true;
}

void BitStream::Reserve(int bitCount)
{
    if (bitCount <= 0)
        return;
    const int64_t need64 = int64_t(bitsUsed_) + bitCount;
    // Twice the need must still count in 32 bits.
    if (need64 > INT_MAX / 2) {
        VK2_ERROR("BitStream: %lld bits exceed the largest stream", static_cast<long long>(need64));
        return;
    }
    const int need = static_cast<int>(need64);
    // Compares the byte of the last needed bit with the byte of the last allocated one, since
    // growth may end inside a byte: 8194 allocated bits fill 1025 bytes, so a need of 8200 fits
    // and only raises the count.
    if ((need - 1) / 8 <= (bitsAllocated_ - 1) / 8) {
        if (need > bitsAllocated_)
            bitsAllocated_ = need;
        return;
    }
    // Doubling keeps the number of copies low for a stream that grows by small writes: a full
    // inline buffer of 4096 bits plus one more bit gives 8194 bits, or 1025 bytes.
    const int newBits = 2 * need;
    const size_t newBytes = (size_t(newBits) + 7) / 8;
    if (data_ == inline_ && newBytes <= size_t(kInlineBytes)) {
        bitsAllocated_ = newBits > bitsAllocated_ ? newBits : bitsAllocated_;
        return;
    }
    auto* block = static_cast<uint8_t*>(GlobalHeap().Alloc(newBytes));
    size_t oldBytes = data_ == inline_ ? size_t(kInlineBytes) : (size_t(bitsAllocated_) + 7) / 8;
    if (oldBytes > newBytes)
        oldBytes = newBytes;
    // The copy has to come before ReleaseBlock, which may free the old data.
    std::memcpy(block, data_, oldBytes);
    std::memset(block + oldBytes, 0, newBytes - oldBytes);
    ReleaseBlock();
    data_ = block;
    ownsData_ = true;
    if (newBits > bitsAllocated_)
        bitsAllocated_ = newBits;
}

// The growth check above keeps every write inside the buffer; a write that
// could not get room (a stream past its largest size) is dropped.
#define VK2_BITSTREAM_ROOM(n)                                       \
    do {                                                            \
        Reserve(n);                                                 \
        if (int64_t(bitsUsed_) + (n) > int64_t(bitsAllocated_))      \
            return;                                                 \
    } while (0)

void BitStream::WriteBit(bool bit)
{
    VK2_BITSTREAM_ROOM(1);
    const int byte = bitsUsed_ >> 3;
    const uint8_t mask = uint8_t(1u << (bitsUsed_ & 7));
    // The bit is set or cleared explicitly because Reset leaves earlier contents in the buffer.
    if (bit)
        data_[byte] |= mask;
    else
        data_[byte] &= uint8_t(~mask);
    ++bitsUsed_;
}

void BitStream::WriteByte(uint8_t value)
{
    VK2_BITSTREAM_ROOM(8);
    const int byte = bitsUsed_ >> 3;
    const int shift = bitsUsed_ & 7;
    if (shift == 0) {
        data_[byte] = value;
    } else {
        // Low 8 - shift bits into the top of this byte, the rest into the
        // bottom of the next.
        data_[byte] = uint8_t((data_[byte] & ((1u << shift) - 1)) | (unsigned(value) << shift));
        // Assigns rather than merges, as no used bit lies in that byte yet. With shift 3, bits 0
        // to 4 of the value go into the top of the first byte and bits 5 to 7 land here at 0 to 2.
        data_[byte + 1] = uint8_t(value >> (8 - shift));
    }
    bitsUsed_ += 8;
}

void BitStream::WriteInt16(uint16_t value)
{
    WriteByte(uint8_t(value));
    WriteByte(uint8_t(value >> 8));
}

void BitStream::WriteInt32(uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        WriteByte(uint8_t(value >> (8 * i)));
}

void BitStream::WriteInt64(uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        WriteByte(uint8_t(value >> (8 * i)));
}

void BitStream::WriteFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    WriteInt32(bits);
}

void BitStream::WriteBits(const void* buffer, int bitCount)
{
    if (!buffer || bitCount <= 0)
        return;
    // Reserves for the whole run, so one that does not fit is dropped entirely instead of in part.
    VK2_BITSTREAM_ROOM(bitCount);
    const auto* src = static_cast<const uint8_t*>(buffer);
    const int whole = bitCount / 8;
    for (int i = 0; i < whole; ++i)
        WriteByte(src[i]);
    const int rest = bitCount % 8;
    for (int b = 0; b < rest; ++b)
        WriteBit((src[whole] >> b) & 1u);
}

void BitStream::WriteString(const char* text, int maxLen)
{
    if (!text)
        text = "";
    size_t len = std::strlen(text);
    if (maxLen > 0 && len >= size_t(maxLen))
        len = size_t(maxLen - 1);
    if (len > size_t(INT_MAX / 16))
        len = size_t(INT_MAX / 16);
    VK2_BITSTREAM_ROOM(int(len + 1) * 8);
    for (size_t i = 0; i < len; ++i)
        WriteByte(uint8_t(text[i]));
    WriteByte(0);
}

#undef VK2_BITSTREAM_ROOM

bool BitStream::ReadBit()
{
    if (readPos_ >= bitsUsed_) {
        readOk_ = false;
        return false;
    }
    readOk_ = true;
    const bool bit = (data_[readPos_ >> 3] >> (readPos_ & 7)) & 1u;
    ++readPos_;
    return bit;
}

bool BitStream::ReadBits(void* dest, int bitCount)
{
    readOk_ = true;
    if (bitCount <= 0)
        return true;
    // The sum is taken in 64 bits because SetReadPosition accepts positions far past the end,
    // where adding in int could overflow.
    if (!dest || int64_t(bitsUsed_) < int64_t(readPos_) + bitCount) {
        readOk_ = false;
        return false;
    }
    auto* out = static_cast<uint8_t*>(dest);
    std::memset(out, 0, (size_t(bitCount) + 7) / 8);
    int left = bitCount;
    for (int i = 0; left > 0; ++i) {
        const int take = left < 8 ? left : 8;
        const int byte = readPos_ >> 3;
        const int shift = readPos_ & 7;
        unsigned v = unsigned(data_[byte]) >> shift;
        // The next byte is touched only when the piece crosses into it. At shift 5, 8 bits take 3
        // from this byte and 5 from the next, while 3 bits end here, so a read at the end of the
        // data stays inside it.
        if (shift + take > 8)
            v |= unsigned(data_[byte + 1]) << (8 - shift);
        out[i] = uint8_t(v & ((1u << take) - 1));
        readPos_ += take;
        left -= take;
    }
    return true;
}

bool BitStream::ReadByte(uint8_t& value)
{
    uint8_t v;
    if (!ReadBits(&v, 8))
        return false;
    value = v;
    return true;
}

bool BitStream::ReadInt16(uint16_t& value)
{
    uint8_t b[2];
    if (!ReadBits(b, 16))
        return false;
    value = uint16_t(b[0] | (b[1] << 8));
    return true;
}

bool BitStream::ReadInt32(uint32_t& value)
{
    uint8_t b[4];
    if (!ReadBits(b, 32))
        return false;
    value = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
}

bool BitStream::ReadInt64(uint64_t& value)
{
    uint8_t b[8];
    if (!ReadBits(b, 64))
        return false;
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[i];
    value = v;
    return true;
}

bool BitStream::ReadFloat(float& value)
{
    uint32_t bits;
    if (!ReadInt32(bits))
        return false;
    std::memcpy(&value, &bits, 4);
    return true;
}

bool BitStream::ReadString(char* dest, int maxLen)
{
    if (!dest || maxLen < 1) {
        // Nowhere to store: the string is still consumed.
        uint8_t c;
        while (ReadByte(c) && c != 0) {
        }
        // Running out of data cleared the flag inside ReadByte, yet the result here is success.
        readOk_ = true;
        return true;
    }
    int stored = 0;
    for (;;) {
        uint8_t c;
        if (!ReadByte(c)) {
            dest[stored < maxLen ? stored : maxLen - 1] = '\0';
            break;
        }
        if (c == 0) {
            dest[stored] = '\0';
            break;
        }
        dest[stored++] = char(c);
        // The character just stored took the terminator's place, so it is overwritten. With maxLen
        // 4, "abcdef" leaves abc and the loop skips past the zero byte; "abc" ends in the branch
        // above and fits.
        if (stored >= maxLen) {
            dest[maxLen - 1] = '\0';
            while (ReadByte(c) && c != 0) {
            }
            break;
        }
    }
    readOk_ = true;
    return true;
}

// A dest passed in must have room for BytesUsed() bytes; its size is not checked.
int BitStream::CopyData(uint8_t*& dest) const
{
    const size_t bytes = (size_t(bitsUsed_) + 7) / 8;
    if (!dest) {
        if (bytes == 0)
            return bitsUsed_;
        dest = static_cast<uint8_t*>(GlobalHeap().Alloc(bytes));
    }
    if (bytes)
        std::memcpy(dest, data_, bytes);
    return bitsUsed_;
}

}  // namespace vk2::net
