#pragma once
// Constants of the ".pak" file layout shared by the reader and the writer.
//
// Layout (32-bit little-endian integers; "align" moves to the next multiple
// of 4 from the start of the file):
//   "QPAK", version, reserved, entry count N,
//   name register unpacked size, packed size P1, P1 bytes of raw deflate
//     (first 32-bit word XORed with N), align,
//   N sorted indices, file table unpacked size (N*16), packed size P2,
//     P2 bytes of raw deflate (first word XORed with N + P2), align,
//   block count B, B block records {offset, unpacked, packed}, align,
//   data (all offsets count from here).
// File table entry: {size, offset, name offset, u16 block count,
//   u16 first block}. The name register holds N records {length, text,
//   zero}; the name offset points at the text.
#include <cstdint>

namespace vk2 {

constexpr uint32_t kPackMagic = 0x4B415051;  // "QPAK" read as a little-endian word
constexpr uint32_t kPackVersion = 0x00060000;
constexpr uint32_t kPackHeaderSize = 16;
constexpr uint32_t kPackEntrySize = 16;
constexpr uint32_t kPackBlockSize = 12;

// Constants of the name scramble: byte j of record i, whose name has L
// characters, is XORed with the low 8 bits of
//   i + (L mod kPackScrambleModulus) + L * kPackScrambleLengthFactor
//     + j * kPackScramblePositionFactor.
constexpr uint32_t kPackScrambleModulus = 11;
constexpr uint32_t kPackScrambleLengthFactor = 7;
constexpr uint32_t kPackScramblePositionFactor = 3;

inline uint8_t PackNameMask(uint32_t record, uint32_t length, uint32_t position)
{
    return static_cast<uint8_t>(record + length % kPackScrambleModulus +
                                length * kPackScrambleLengthFactor +
                                position * kPackScramblePositionFactor);
}

// Whether a stored entry name is a safe relative name in the normal key form:
// not empty, no leading separator, no drive prefix, no empty, "." or ".."
// component, no capitals, slashes or leading and trailing blanks. Pack::Open
// leaves out entries with other names; PackWriter refuses them.
bool IsPackEntryName(const char* name);

inline uint32_t PackAlign(uint32_t position)
{
    return (position + 3u) & ~3u;
}

}  // namespace vk2
