#pragma once
// A growable message buffer addressed by bit, with no alignment between
// fields. Bit n is the bit of value 1 << (n % 8) in byte n / 8; values of
// several bytes go lowest byte first. Messages up to 512 bytes live in the
// object itself; larger ones move to a block of the global heap.
//
// A stream may also be a read-only view of received bytes (the byte
// constructor): it does not own them, and a write first copies them into a
// block of its own.
#include <cstdint>

namespace vk2::net {

class BitStream {
public:
    static constexpr int kInlineBytes = 512;

    BitStream();
    // Read-only view of bytes owned elsewhere: bits used = bits allocated =
    // 8 × byteCount, read position 0.
    BitStream(const uint8_t* bytes, int byteCount);
    ~BitStream();
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    void WriteBit(bool bit);
    void Write0() { WriteBit(false); }
    void Write1() { WriteBit(true); }
    void WriteByte(uint8_t value);
    void WriteInt16(uint16_t value);
    void WriteInt32(uint32_t value);
    void WriteInt64(uint64_t value);
    void WriteFloat(float value);
    // n bits of the buffer: whole bytes first, then the low n % 8 bits of the
    // last byte.
    void WriteBits(const void* buffer, int bitCount);
    // The characters and a zero byte; a non-zero maxLen counts the
    // terminator, so at most maxLen - 1 characters go out.
    void WriteString(const char* text, int maxLen = 0);

    // Past the end: ReadOk() false, result 0, position unchanged.
    bool ReadBit();
    // Sets ReadOk(). With fewer than bitCount bits left it fails and leaves
    // the destination and the position alone; otherwise (bitCount + 7) / 8
    // destination bytes are zeroed and filled.
    bool ReadBits(void* dest, int bitCount);
    // On failure the value is not written.
    bool ReadByte(uint8_t& value);
    bool ReadInt16(uint16_t& value);
    bool ReadInt32(uint32_t& value);
    bool ReadInt64(uint64_t& value);
    bool ReadFloat(float& value);
    // Reads into dest (maxLen bytes, at least 1) up to and including the
    // string's zero byte. A longer string is cut to maxLen - 1 characters and
    // its rest skipped; a string that the data ends in is terminated where it
    // stands. Always reports success (a cut string is not a failure).
    bool ReadString(char* dest, int maxLen);

    // Copies (bits used + 7) / 8 bytes into dest; with dest null a block of
    // that size is taken from the global heap (null for an empty stream) and
    // handed to the caller, who frees it with GlobalHeap().Free. Returns the
    // bits used.
    int CopyData(uint8_t*& dest) const;
    // Makes room for bitCount more bits.
    void Reserve(int bitCount);

    // Back to empty on the current buffer (a view becomes an empty stream of
    // its own inline buffer).
    void Reset();

    int BitsUsed() const { return bitsUsed_; }
    int BytesUsed() const { return (bitsUsed_ + 7) / 8; }
    int BitsAllocated() const { return bitsAllocated_; }
    int ReadPosition() const { return readPos_; }
    void SetReadPosition(int bit) { readPos_ = bit < 0 ? 0 : bit; }
    int BitsLeft() const { return bitsUsed_ > readPos_ ? bitsUsed_ - readPos_ : 0; }
    const uint8_t* Data() const { return data_; }
    bool OwnsData() const { return ownsData_; }
    bool UsesInlineBuffer() const { return data_ == inline_; }
    bool ReadOk() const { return readOk_; }

private:
    void ReleaseBlock();

    int bitsUsed_ = 0;
    int bitsAllocated_ = kInlineBytes * 8;
    int readPos_ = 0;
    uint8_t* data_;
    bool ownsData_ = true;
    uint8_t inline_[kInlineBytes];
    bool readOk_ = true;
};

}  // namespace vk2::net
